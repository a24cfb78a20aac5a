/*
 * Turns numbers, durations, transfer amounts and dial records into display text. fillNumberPattern
 * walks a printf-style pattern and hands each d, i, u, f or F conversion to convert, taking values
 * from the list in order. wordedNumber fills a worded pattern using the decimal mark of the
 * current language. formatTransferData picks KB, MB, GB or TB by dividing by 1024 at each step.
 * recordFieldText renders one record field, and recordsAsText and recordsAsCsv write a header line
 * followed by one line per record.
 */
#include "RecordFormats.h"

#include "ConfigService.h"
#include "WordGlobe.h"

#include <QTimeZone>
#include <cmath>

namespace {

// One printf conversion of a number, done by Qt.
QString convert(QChar conversion, const QString &flags, int width, int precision, double value, QChar mark) {
  // A "-" flag overrides "0". Widths are capped at 64. For example, "%08.2f" of -3.5 gives sign
  // "-", body "3.50" and three zeros of padding: "-0003.50".
  const bool leftAlign = flags.contains(u'-');
  const bool zeroPad = flags.contains(u'0') && !leftAlign;
  QString body;
  bool negative = false;
  if (conversion == u'f' || conversion == u'F') {
    if (!std::isfinite(value)) {
      body = std::isnan(value) ? QStringLiteral("nan") : QStringLiteral("inf");
      negative = value < 0;
    } else {
      // Negative zero is not counted as negative, so -0.0 prints as "0.00", with no sign.
      negative = std::signbit(value) && value != 0;
      // With no precision given, six decimals are used, as in printf; larger precisions are capped
      // at 30.
      body = QString::number(std::fabs(value), 'f', precision < 0 ? 6 : std::min(precision, 30));
      if (mark != u'.')
        body.replace(u'.', mark);
    }
  } else {
    // Integer conversions take the value's integer part, as a cast would.
    const double clamped = std::isfinite(value) ? std::clamp(value, -9.2e18, 9.2e18) : 0.0;
    qint64 v = qint64(clamped);
    if (conversion == u'u' && v < 0)
      v = qint64(quint32(qint32(v)));
    negative = v < 0;
    // The magnitude is taken as unsigned: v = -5 gives -(-4) + 1 = 5.
    body = QString::number(negative ? -(v + 1) + 1ULL : quint64(v));
    // A precision on an integer pads with leading digits: "%.3d" of 7 gives "007".
    if (precision >= 0 && body.size() < precision)
      body = QString(precision - body.size(), u'0') + body;
  }
  // A "+" flag outranks a space flag; a negative value always shows "-".
  QString sign = negative               ? QStringLiteral("-")
                 : flags.contains(u'+') ? QStringLiteral("+")
                 : flags.contains(u' ') ? QStringLiteral(" ")
                                        : QString();
  const int padding = std::max(0, std::min(width, 64) - int(sign.size() + body.size()));
  if (leftAlign)
    return sign + body + QString(padding, u' ');
  if (zeroPad)
    return sign + QString(padding, u'0') + body;
  return QString(padding, u' ') + sign + body;
}

} // namespace

// Values are used in order, and values left over are ignored. "%%" becomes "%". Width and
// precision read ASCII digits only, each capped at 1000, and l or h length letters are skipped.
QString fillNumberPattern(const QString &pattern, const QList<double> &values, QChar decimalMark) {
  QString out;
  int next = 0;
  const int n = int(pattern.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = pattern[i];
    if (c != u'%') {
      out.append(c);
      continue;
    }
    if (i + 1 < n && pattern[i + 1] == u'%') {
      out.append(u'%');
      ++i;
      continue;
    }
    int j = i + 1;
    QString flags;
    // The flag "0" in "%0.2f" is taken here, so there is no width and the precision is 2. With
    // 1.666 and mark "," this gives "1,67".
    while (j < n && QStringLiteral("0-+ #").contains(pattern[j]))
      flags.append(pattern[j++]);
    int width = 0;
    while (j < n && pattern[j].isDigit() && pattern[j].unicode() < 128)
      width = std::min(width * 10 + pattern[j++].digitValue(), 1000);
    int precision = -1;
    if (j < n && pattern[j] == u'.') {
      ++j;
      precision = 0;
      while (j < n && pattern[j].isDigit() && pattern[j].unicode() < 128)
        precision = std::min(precision * 10 + pattern[j++].digitValue(), 1000);
    }
    while (j < n && (pattern[j] == u'l' || pattern[j] == u'h'))
      ++j;
    if (j < n && QStringLiteral("diufF").contains(pattern[j])) {
      // A conversion with no value left writes nothing but still uses up a slot.
      if (next < values.size())
        out.append(convert(pattern[j], flags, width, precision, values[next], decimalMark));
      ++next;
      i = j;
      continue;
    }
    // Only the "%" is copied and i is not moved on, so "%s" comes out as "%s" unchanged.
    out.append(c); // not a conversion we fill: the text stays as it stands
  }
  return out;
}

// Looks up the pattern worded for `key` and uses the first character of the language's decimal
// point as the mark.
QString wordedNumber(const QString &key, const QList<double> &values) {
  // Shown figures take the decimal mark of the words' language ("1,67 MB" in German).
  return fillNumberPattern(Map_Name_Item_of_IndexString(key), values, WordGlobe::locale().decimalPoint().front());
}

QString durationText(qint64 t) {
  // Hours are not wrapped at 24: 3725 gives "01:02:05", and 90000 gives "25:00:00".
  return fillNumberPattern(QStringLiteral("%02d:%02d:%02d"), {double(t / 3600), double(t % 3600 / 60), double(t % 60)});
}

QString formatTransferData(double value, const QStringList &unitFormats) {
  // Negative values, or fewer than three formats, give an empty string.
  if (value < 0 || unitFormats.size() < 3)
    return QString("");
  // k is the value in thousands (1024 units). For example, 1,750,000 gives k ≈ 1708.98, which is
  // 1024 or more, so the result is 1.67 in the second format.
  const double k = value / 1024;
  if (k < 1024)
    return wordedNumber(unitFormats[0], {k});
  if (k < 1048576)
    return wordedNumber(unitFormats[1], {k / 1024});
  // Past a thousand and more gigabytes the figure goes on to terabytes, as the records' total
  // does: the fourth format, or the third's G as a T ("GB" "TB", "Gb/s" "Tb/s").
  if (k < 1073741824.0)
    return wordedNumber(unitFormats[2], {k / 1048576});
  QString tera = unitFormats.value(3);
  // With no fourth format, the last "G" of the third format is turned into "T".
  if (tera.isEmpty()) {
    tera = unitFormats[2];
    if (const qsizetype g = tera.lastIndexOf(QLatin1Char('G')); g >= 0)
      tera[g] = QLatin1Char('T');
  }
  return wordedNumber(tera, {k / 1073741824.0});
}

QString formatTransferData(double bytes) {
  // With DataWithMB set, every amount is shown in megabytes with a bare "%0.2f" and no unit word.
  if (ConfigService::readValue(QStringLiteral("Internet"), QStringLiteral("DataWithMB")).toBool())
    return wordedNumber(QStringLiteral("%0.2f"), {bytes / 1048576});
  if (ConfigService::readValue(QStringLiteral("Internet"), QStringLiteral("dataType")).toString() ==
      QLatin1String("Kb"))
    return formatTransferData(bytes * 8,
                              {QStringLiteral("%0.2f Kb"), QStringLiteral("%0.2f Mb"), QStringLiteral("%0.2f Gb")});
  return formatTransferData(bytes,
                            {QStringLiteral("%0.2f KB"), QStringLiteral("%0.2f MB"), QStringLiteral("%0.2f GB")});
}

QString autoChangeKBDataToMBGBUnit(double kb) {
  // Past a thousand gigabytes the figure would run to many digits: terabytes then.
  if (kb < 0)
    return wordedNumber(QStringLiteral("%0.2f KB"), {kb});
  return formatTransferData(kb * 1024, {QStringLiteral("%0.2f KB"), QStringLiteral("%0.2f MB"),
                                        QStringLiteral("%0.2f GB"), QStringLiteral("%0.2f TB")});
}

QString formatWordsForCSV(const QString &text) {
  // A null input stays null and is not turned into an empty string.
  if (text.isNull())
    return QString();
  QString out = text;
  out.replace(u'"', QStringLiteral("\"\""));
  // Quotes are doubled first, then the text is wrapped only when it holds a comma or a quote: a"b
  // becomes "a""b".
  if (out.contains(u',') || out.contains(u'"'))
    out = u'"' + out + u'"';
  return out;
}

namespace {

QString anyText(const QVariant &v) {
  if (v.typeId() == QMetaType::QDateTime)
    return v.toDateTime().toString(Qt::ISODate);
  return v.toString();
}

QString dateText(qint64 ms, const RecordFieldFormats &formats) {
  // The stored milliseconds are read as UTC and shown in local time. Without a date callback, the
  // date is written as ISO text.
  const QDateTime date = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toLocalTime();
  return formats.date ? formats.date(date) : date.toString(Qt::ISODate);
}

// The field as the exports write it; `amountsFormatted` picks the table's form of the amounts.
QString exportField(const DialRecord &r, const QString &key, const RecordFieldFormats &formats, bool amountsFormatted) {
  // A missing amount gives an empty field. Unformatted exports write the stored value as it is.
  if (key == kRecordReceiveByte || key == kRecordSendByte) {
    const QVariant stored = key == kRecordReceiveByte ? r.receiveByte() : r.sendByte();
    if (!stored.isValid())
      return QString("");
    if (!amountsFormatted)
      return anyText(stored);
  }
  return recordFieldText(r, key, formats);
}

QString wordOf(const RecordFieldFormats &formats, const QString &key) {
  // The caller's word callback is used when set; otherwise the usual lookup.
  return formats.word ? formats.word(key) : Map_Name_Item_of_IndexString(key);
}

} // namespace

QString recordFieldText(const DialRecord &r, const QString &key, const RecordFieldFormats &formats) {
  // Each known key gives an empty string when its record lacks the value. Unknown keys are read
  // from `extra` and come out empty when absent.
  if (key == kRecordConnectName)
    return r.hasName ? r.connectName : QString("");
  if (key == kRecordConnectTime)
    return r.hasConnectTime ? durationText(r.connectTime) : QString("");
  if (key == kRecordStartTime)
    return r.hasStart ? dateText(r.startMs, formats) : QString("");
  if (key == kRecordDisconnectTime)
    return r.hasDisconnect ? dateText(r.disconnectMs, formats) : QString("");
  // Amounts are kept in KB and multiplied by 1024 for the transferData callback, so that callback
  // must be set whenever a record has an amount.
  if (key == kRecordReceiveByte)
    return r.receiveForm != DialRecord::Form::None ? formats.transferData(r.receiveKB * 1024) : QString("");
  if (key == kRecordSendByte)
    return r.sendForm != DialRecord::Form::None ? formats.transferData(r.sendKB * 1024) : QString("");
  if (key == kRecordLocalAddr)
    return anyText(r.localAddr());
  return anyText(r.extra.value(key));
}

QString recordsAsText(const DialRecordList &records, const RecordFieldFormats &formats, bool amountsFormatted) {
  // Two tabs follow every field, including the last, so each line ends with the separator before
  // the newline.
  const QString separator = QStringLiteral("\t\t");
  QString out;
  for (const QString &title : RecordFileHeaderTitles())
    out += wordOf(formats, title) + separator;
  out += u'\n';
  for (const DialRecord &r : records) {
    for (const QString &key : RecordFileHeaderKeys())
      out += exportField(r, key, formats, amountsFormatted) + separator;
    out += u'\n';
  }
  return out;
}

// Amounts are always formatted here. A comma follows every field, including the last one on each
// line.
QString recordsAsCsv(const DialRecordList &records, const RecordFieldFormats &formats) {
  QString out;
  for (const QString &title : RecordFileHeaderTitles())
    out += wordOf(formats, title) + u',';
  out += u'\n';
  for (const DialRecord &r : records) {
    for (const QString &key : RecordFileHeaderKeys()) {
      QString field = exportField(r, key, formats, true);
      // Names, and dates whose text holds a comma (a date style may), must not split the line.
      if (key == kRecordConnectName || key == kRecordStartTime || key == kRecordDisconnectTime)
        field = formatWordsForCSV(field);
      out += field + u',';
    }
    out += u'\n';
  }
  return out;
}
