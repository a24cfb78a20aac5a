/*
 * Converts a connection record between the loose QVariantMap that a records file yields and the
 * compact typed fields of DialRecord. fromMap sends each known key of an accepted type to a field
 * or setter, and puts every other entry into extra. toMap starts from extra and lays the typed
 * fields over it, so whatever extra holds comes back unchanged. Amounts in the exact "%0.2f" text
 * form are held as a double and rebuilt by appendHundredths; any other amount is kept as given in
 * extra, with its float value kept beside it for the sums. Local addresses work the same way, with
 * an integer form and a dotted-quad form.
 */
#include "DialRecord.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

// Built once on first use; the order here must match RecordFileHeaderTitles index for index, since
// each title labels the key at the same position.
const QStringList &RecordFileHeaderKeys() {
  static const QStringList keys{kRecordConnectName, kRecordStartTime,   kRecordDisconnectTime,
                                kRecordConnectTime, kRecordReceiveByte, kRecordSendByte};
  return keys;
}

const QStringList &RecordFileHeaderTitles() {
  static const QStringList titles{QStringLiteral("Connect Name"),    QStringLiteral("Start Time"),
                                  QStringLiteral("Disconnect Time"), QStringLiteral("Duration"),
                                  QStringLiteral("Data Receive"),    QStringLiteral("Data Transport")};
  return titles;
}

// Numeric types, and bool (as 1 or 0), convert directly; a text is read by its leading number; any
// other type gives 0.
double recordAmountValue(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::LongLong:
  case QMetaType::Int:
  case QMetaType::ULongLong:
  case QMetaType::UInt:
  case QMetaType::Bool:
    return value.toDouble();
  case QMetaType::QString: {
    // As a float value of a text would: the leading decimal, spaces before it allowed.
    const QString text = value.toString().trimmed();
    // end grows to the length of the longest prefix that can be read: an optional sign, then ASCII
    // digits with at most one dot. For example "12.5kB" stops at 4 and reads as 12.5.
    int end = 0;
    if (end < text.size() && (text[end] == u'+' || text[end] == u'-'))
      ++end;
    bool dot = false, digits = false;
    for (; end < text.size(); ++end) {
      const QChar c = text[end];
      if (c.isDigit() && c.unicode() < 128)
        digits = true;
      else if (c == u'.' && !dot)
        dot = true;
      else
        break;
    }
    if (!digits)
      return 0;
    // An exponent counts only when at least one digit follows it, so "2e+" reads as 2 and "3e2"
    // reads as 300.
    if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
      int e = end + 1;
      if (e < text.size() && (text[e] == u'+' || text[e] == u'-'))
        ++e;
      const int expStart = e;
      while (e < text.size() && text[e].isDigit() && text[e].unicode() < 128)
        ++e;
      if (e > expStart)
        end = e;
    }
    bool ok = false;
    const double v = text.left(end).toDouble(&ok);
    // A prefix that does not parse or is not finite, such as a huge exponent, gives 0 rather than
    // infinity.
    return ok && qIsFinite(v) ? v : 0;
  }
  default:
    return 0;
  }
}

namespace {

// A dotted quad without leading zeros ("10.0.0.2"), as 32 bits.
bool dottedQuad(QStringView text, qint64 *out) {
  quint32 value = 0;
  int parts = 0;
  qsizetype i = 0;
  while (parts < 4) {
    const qsizetype begin = i;
    uint part = 0;
    while (i < text.size() && i - begin < 3 && text[i] >= u'0' && text[i] <= u'9')
      part = part * 10 + (text[i++].unicode() - '0');
    if (i == begin || part > 255 || (i - begin > 1 && text[begin] == u'0'))
      return false;
    value = value << 8 | part;
    // A dot must follow each of the first three parts; after the fourth, any remaining text fails
    // the check below.
    if (++parts < 4 && (i >= text.size() || text[i++] != u'.'))
      return false;
  }
  if (i != text.size())
    return false;
  *out = value;
  return true;
}

} // namespace

QString DialRecord::hundredthsText(double kb) {
  return QString::fromLatin1(hundredthsBytes(kb));
}

QByteArray DialRecord::hundredthsBytes(double kb) {
  QByteArray out;
  appendHundredths(out, kb);
  return out;
}

// Digits are written right to left into a buffer that holds any qint64 with its dot and two
// decimals. For example, 12.5 rounds to 1250 and is written as "12.50", and 0.05 becomes "0.05". A
// negative value that rounds to zero is written as "0.00", with no sign.
void DialRecord::appendHundredths(QByteArray &out, double kb) {
  // Only values read from such a text (or set from one) are held this way: at most 15 digits,
  // so the rounded hundredths are the digits that were read.
  qint64 n = qRound64(kb * 100);
  if (n < 0) {
    out.append('-');
    n = -n;
  }
  char buffer[24];
  int at = sizeof buffer;
  const int cents = int(n % 100);
  n /= 100;
  buffer[--at] = char('0' + cents % 10);
  buffer[--at] = char('0' + cents / 10);
  buffer[--at] = '.';
  do {
    buffer[--at] = char('0' + n % 10);
    n /= 10;
  } while (n > 0);
  out.append(buffer + at, int(sizeof buffer) - at);
}

namespace {
// Shared by both text views. n counts the characters after any sign: 4 is the shortest form
// ("0.00"), and 16 allows 15 digits plus the dot. A leading zero is allowed only in "0.xx". For
// example, "-12.50" gives -12.5, while "012.50" and "1.5" are rejected.
template <typename Text> bool hundredthsOf(Text text, double *kb) {
  // Digits, a dot, two digits; no leading zero, at most 15 digits in all; a minus sign before a
  // value other than zero.
  const bool negative = !text.isEmpty() && text[0].unicode() == u'-';
  if (negative)
    text = text.sliced(1);
  const qsizetype n = text.size();
  if (n < 4 || n > 16 || text[n - 3].unicode() != u'.' || (text[0].unicode() == u'0' && n != 4))
    return false;
  qint64 hundredths = 0;
  for (qsizetype i = 0; i < n; ++i) {
    if (i == n - 3)
      continue;
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9')
      return false;
    hundredths = hundredths * 10 + (c - u'0');
  }
  // "-0.00" is rejected because appendHundredths writes zero without a sign, so that text could
  // not be rebuilt as it was read.
  if (negative && hundredths == 0)
    return false;
  *kb = double(negative ? -hundredths : hundredths) / 100.0;
  return true;
}
} // namespace

bool DialRecord::isHundredthsText(QStringView text, double *kb) {
  return hundredthsOf(text, kb);
}

bool DialRecord::isHundredthsText(QLatin1StringView text, double *kb) {
  return hundredthsOf(text, kb);
}

// Hundredths rebuilds the text from kb, Extra returns the value kept in extra, and None returns an
// invalid QVariant.
QVariant DialRecord::amount(Form form, double kb, const QString &key) const {
  switch (form) {
  case Form::Hundredths:
    return hundredthsText(kb);
  case Form::Extra:
    return extra.value(key);
  case Form::None:
    break;
  }
  return {};
}

namespace {
// What one record may hold, whatever its file says: a petabyte each way and ten years online.
// A damaged or hand-made record stays within what the totals, the limits and the page can show.
constexpr double kMaxRecordKB = 1e12;
constexpr qint64 kMaxRecordSeconds = qint64(10) * 366 * 24 * 3600;
} // namespace

// The key is removed from extra first, so an earlier Extra value never lingers after the form
// changes. Only a QString that passes isHundredthsText becomes Hundredths; any other valid value
// keeps its original QVariant in extra, and its clamped float value goes into kb for the sums.
void DialRecord::setAmount(const QVariant &value, const QString &key, double *kb, Form *form) {
  extra.remove(key);
  if (!value.isValid()) {
    *kb = 0;
    *form = Form::None;
    return;
  }
  if (value.typeId() == QMetaType::QString && isHundredthsText(value.toString(), kb)) {
    *kb = std::clamp(*kb, -kMaxRecordKB, kMaxRecordKB);
    *form = Form::Hundredths;
    return;
  }
  *kb = std::clamp(recordAmountValue(value), -kMaxRecordKB, kMaxRecordKB);
  *form = Form::Extra;
  extra.insert(key, value);
}

// Dotted rebuilds the four bytes from the low 32 bits; with no typed form, the value kept in extra
// is returned, or an invalid QVariant when there is none.
QVariant DialRecord::localAddr() const {
  switch (addressForm) {
  case AddressForm::Integer:
    return localAddress;
  case AddressForm::Dotted:
    return QStringLiteral("%1.%2.%3.%4")
        .arg(localAddress >> 24 & 0xFF)
        .arg(localAddress >> 16 & 0xFF)
        .arg(localAddress >> 8 & 0xFF)
        .arg(localAddress & 0xFF);
  case AddressForm::None:
    break;
  }
  return extra.value(kRecordLocalAddr);
}

void DialRecord::setLocalAddr(const QVariant &value) {
  extra.remove(kRecordLocalAddr);
  addressForm = AddressForm::None;
  localAddress = 0;
  if (value.typeId() == QMetaType::LongLong) {
    localAddress = value.toLongLong();
    addressForm = AddressForm::Integer;
  } else if (value.typeId() == QMetaType::QString && dottedQuad(value.toString(), &localAddress)) {
    addressForm = AddressForm::Dotted;
  } else if (value.isValid()) {
    extra.insert(kRecordLocalAddr, value);
  }
}

// id is not compared.
bool DialRecord::sameContent(const DialRecord &o) const {
  // Each value has one way of being held, so equal content means equal fields.
  return hasName == o.hasName && connectName == o.connectName && hasStart == o.hasStart && startMs == o.startMs &&
         hasDisconnect == o.hasDisconnect && disconnectMs == o.disconnectMs && hasConnectTime == o.hasConnectTime &&
         connectTime == o.connectTime && receiveForm == o.receiveForm && sendForm == o.sendForm &&
         (receiveForm != Form::Hundredths || receiveKB == o.receiveKB) &&
         (sendForm != Form::Hundredths || sendKB == o.sendKB) && addressForm == o.addressForm &&
         localAddress == o.localAddress && extra == o.extra;
}

// Typed fields overwrite any entry of the same key in extra. Dates are written as UTC QDateTime
// values, and Extra amounts are already present in the copied map.
QVariantMap DialRecord::toMap() const {
  QVariantMap map = extra;
  if (hasName)
    map.insert(kRecordConnectName, connectName);
  if (hasStart)
    map.insert(kRecordStartTime, QDateTime::fromMSecsSinceEpoch(startMs, QTimeZone::utc()));
  if (hasDisconnect)
    map.insert(kRecordDisconnectTime, QDateTime::fromMSecsSinceEpoch(disconnectMs, QTimeZone::utc()));
  if (hasConnectTime)
    map.insert(kRecordConnectTime, connectTime);
  if (receiveForm == Form::Hundredths)
    map.insert(kRecordReceiveByte, receiveByte());
  if (sendForm == Form::Hundredths)
    map.insert(kRecordSendByte, sendByte());
  if (addressForm != AddressForm::None)
    map.insert(kRecordLocalAddr, localAddr());
  return map;
}

namespace {
// Only a valid QDateTime is accepted; a date given as text or an invalid date falls through to
// extra in fromMap.
bool dateValue(const QVariant &v, qint64 *ms) {
  if (v.typeId() != QMetaType::QDateTime || !v.toDateTime().isValid())
    return false;
  *ms = v.toDateTime().toMSecsSinceEpoch();
  return true;
}
} // namespace

// A known key with a type it does not accept, such as a numeric connect name, is kept as given in
// extra. A connect time is clamped to ten years and then truncated toward zero by the cast, so
// "90.7" becomes 90.
DialRecord DialRecord::fromMap(const QVariantMap &map) {
  DialRecord r;
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    const QString &key = it.key();
    const QVariant &v = it.value();
    if (key == kRecordConnectName && v.typeId() == QMetaType::QString) {
      r.connectName = v.toString();
      r.hasName = true;
    } else if (key == kRecordStartTime && dateValue(v, &r.startMs)) {
      r.hasStart = true;
    } else if (key == kRecordDisconnectTime && dateValue(v, &r.disconnectMs)) {
      r.hasDisconnect = true;
    } else if (key == kRecordConnectTime && (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
                                             v.typeId() == QMetaType::Double || v.typeId() == QMetaType::QString)) {
      // A text or a real reads as its integer value, as the sums read it.
      r.connectTime = qint64(std::clamp(recordAmountValue(v), double(-kMaxRecordSeconds), double(kMaxRecordSeconds)));
      r.hasConnectTime = true;
    } else if (key == kRecordReceiveByte) {
      r.setReceiveByte(v);
    } else if (key == kRecordSendByte) {
      r.setSendByte(v);
    } else if (key == kRecordLocalAddr) {
      r.setLocalAddr(v);
    } else {
      r.extra.insert(key, v);
    }
  }
  return r;
}
