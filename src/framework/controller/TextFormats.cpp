/*
 * Expands three kinds of template strings by copying text through character by character until a
 * '%' starts a directive. fillWebLinkTemplate puts percent-encoded values into link templates,
 * fillWordedFormat fills printf-like conversions with values as text, and formatCalendarDate
 * expands strftime-like directives, calling itself for %c, %x and %X. dateLocale chooses between
 * the wording's locale and the system's, and systemDateTimeString writes a short date and a time
 * with seconds in that locale. No state is shared: each function builds a new string from its
 * arguments.
 */
#include "TextFormats.h"

#include "WordGlobe.h"

#include <QLocale>
#include <QTimeZone>
#include <QUrl>

QString fillWebLinkTemplate(const QString &format, const QStringList &values) {
  QString out;
  out.reserve(format.size() + 64);
  int next = 0;
  // An index out of range, negative included, gives an empty string. Encoding escapes '/', '?',
  // '&' and '#' in a value, so they cannot act as link syntax.
  auto value = [&values](int index) {
    return index >= 0 && index < values.size() ? QString::fromLatin1(QUrl::toPercentEncoding(values.at(index)))
                                               : QString();
  };
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    // A '%' that ends the template is copied as it stands.
    if (c != QLatin1Char('%') || i + 1 >= format.size()) {
      out.append(c);
      continue;
    }
    const QChar d = format.at(i + 1);
    if (d == QLatin1Char('%')) {
      out.append(QLatin1Char('%'));
      ++i;
    } else if (d == QLatin1Char('@')) {
      // Only "%@" advances the counter, not positional forms: "%2$@/%@" with {a, b} gives "b/a".
      out.append(value(next++));
      ++i;
    } else if (d >= QLatin1Char('1') && d <= QLatin1Char('9') && i + 3 < format.size() &&
               format.at(i + 2) == QLatin1Char('$') && format.at(i + 3) == QLatin1Char('@')) {
      out.append(value(d.digitValue() - 1));
      i += 3;
    } else {
      // Only the '%' is copied here; the next character is handled on the next pass, so "%20"
      // stays "%20".
      out.append(c);
    }
  }
  return out;
}

QString formatCalendarDate(const QDateTime &date, const QString &format) {
  // Month and day names in the language the window is worded in, as the rest of the date's
  // line is.
  const QLocale c = WordGlobe::locale();
  const QDate day = date.date();
  const QTime time = date.time();
  QString out;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar ch = format.at(i);
    if (ch != QLatin1Char('%') || i + 1 >= format.size()) {
      out.append(ch);
      continue;
    }
    // The increment consumes the directive character. A character outside Latin-1 becomes 0 and
    // falls to the default case.
    const char d = format.at(++i).toLatin1();
    switch (d) {
    case 'Y':
      out += QString::number(day.year());
      break;
    case 'y':
      out += QStringLiteral("%1").arg(day.year() % 100, 2, 10, QLatin1Char('0'));
      break;
    case 'm':
      out += QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'));
      break;
    case 'd':
      out += QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0'));
      break;
    case 'e':
      out += QString::number(day.day());
      break;
    case 'H':
      out += QStringLiteral("%1").arg(time.hour(), 2, 10, QLatin1Char('0'));
      break;
    case 'I':
      // Hour 0 becomes 12 and hour 13 becomes "01".
      out += QStringLiteral("%1").arg(time.hour() % 12 == 0 ? 12 : time.hour() % 12, 2, 10, QLatin1Char('0'));
      break;
    case 'M':
      out += QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
      break;
    case 'S':
      out += QStringLiteral("%1").arg(time.second(), 2, 10, QLatin1Char('0'));
      break;
    case 'F':
      out += QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
      break;
    case 'p':
      // The marker is always English, whatever the locale.
      out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
      break;
    case 'j':
      out += QStringLiteral("%1").arg(day.dayOfYear(), 3, 10, QLatin1Char('0'));
      break;
    case 'A':
      out += c.dayName(day.dayOfWeek(), QLocale::LongFormat);
      break;
    case 'a':
      out += c.dayName(day.dayOfWeek(), QLocale::ShortFormat);
      break;
    case 'B':
      out += c.monthName(day.month(), QLocale::LongFormat);
      break;
    case 'b':
      out += c.monthName(day.month(), QLocale::ShortFormat);
      break;
    case 'Z':
      out += date.timeZoneAbbreviation();
      break;
    case 'z': {
      // The offset is in minutes. For example, -5400 seconds gives -90, written as "-0130".
      const int offset = date.offsetFromUtc() / 60;
      out += QStringLiteral("%1%2%3")
                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                 .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                 .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
      break;
    }
    case 'c':
      // These fixed patterns contain no %c, %x or %X, so the recursion stops after one level.
      out += formatCalendarDate(date, QStringLiteral("%a %b %d %H:%M:%S %Z %Y"));
      break;
    case 'x':
      out += formatCalendarDate(date, QStringLiteral("%m/%d/%y"));
      break;
    case 'X':
      out += formatCalendarDate(date, QStringLiteral("%H:%M:%S"));
      break;
    case '%':
      out += QLatin1Char('%');
      break;
    default:
      out += QLatin1Char('%');
      out += format.at(i);
      break;
    }
  }
  return out;
}

QLocale dateLocale() {
  // The style of the language the window is worded in, where the wording has one: a German
  // window writes German dates whatever the system's own language.
  // The system's own style stays where it writes that language already (the C locale writes
  // English).
  const QLocale worded = WordGlobe::locale(), system;
  // C is counted as English, so an English wording over a C system locale keeps the system locale.
  const auto languageOf = [](const QLocale &l) { return l.language() == QLocale::C ? QLocale::English : l.language(); };
  return worded.language() == QLocale::C || languageOf(worded) == languageOf(system) ? system : worded;
}

QString systemDateTimeString(const QDateTime &date) {
  const QLocale locale = dateLocale();
  QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
  // Medium style shows seconds; the short pattern lacks them.
  if (!timeFormat.contains(QLatin1Char('s'))) {
    // "HH:mm" becomes "HH:mm:ss". Without an "mm" the time stays without seconds.
    const qsizetype m = timeFormat.lastIndexOf(QLatin1String("mm"));
    if (m >= 0)
      timeFormat.insert(m + 2, QStringLiteral(":ss"));
  }
  // The fields of the moment in the local zone, whatever zone the date carries.
  const QDateTime local = date.toLocalTime();
  return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(local.time(), timeFormat);
}

QString fillWordedFormat(const QString &format, const QVariantList &values) {
  QString out;
  int next = 0;
  const int n = int(format.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = format.at(i);
    if (c != QLatin1Char('%') || i + 1 >= n) {
      out += c;
      continue;
    }
    if (format.at(i + 1) == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    // %[flags][width][.precision][length]conversion
    int j = i + 1;
    bool zero = false, left = false;
    // Only the '0' and '-' flags change the output; the other flags are skipped.
    while (j < n && QStringLiteral("-+ #0").contains(format.at(j))) {
      zero = zero || format.at(j) == QLatin1Char('0');
      left = left || format.at(j) == QLatin1Char('-');
      ++j;
    }
    int width = 0;
    // Digits stop counting once width reaches 100, so the width is at most 999. For "%123456d" the
    // width is 123.
    while (j < n && format.at(j).isDigit() && width < 100)
      width = width * 10 + format.at(j++).digitValue();
    while (j < n && format.at(j).isDigit())
      ++j; // an absurd width is capped
    // The precision is skipped and has no effect.
    if (j < n && format.at(j) == QLatin1Char('.')) {
      ++j;
      while (j < n && format.at(j).isDigit())
        ++j;
    }
    while (j < n && QStringLiteral("hlqLjzt").contains(format.at(j)))
      ++j;
    // Only the '%' is written and i is not moved to j, so "%y" comes out as "%y".
    if (j >= n || !QStringLiteral("diouxXeEfgGcsSp@").contains(format.at(j))) {
      out += c; // not a conversion: kept as text
      continue;
    }
    const QChar conversion = format.at(j);
    // Past the end of values this gives an invalid QVariant, and the text stays empty, padded with
    // spaces up to the width.
    const QVariant value = values.value(next++);
    QString text;
    if (value.isValid()) {
      if (QStringLiteral("diu").contains(conversion))
        text = QString::number(value.toLongLong());
      else if (conversion == QLatin1Char('x') || conversion == QLatin1Char('X'))
        text = QString::number(value.toLongLong(), 16);
      else
        text = value.toString();
      // 255 becomes "ff" and then "FF".
      if (conversion == QLatin1Char('X'))
        text = text.toUpper();
    }
    if (text.size() < width) {
      // Zeros are used only with the '0' flag, no '-' flag, a value present and no leading minus.
      // "%02d" with 7 gives "07", but "%05d" with -3 gives "   -3".
      const QString pad(width - text.size(), zero && !left && value.isValid() && !text.startsWith(QLatin1Char('-'))
                                                 ? QLatin1Char('0')
                                                 : QLatin1Char(' '));
      text = left ? text + pad : pad + text;
    }
    out += text;
    // The loop's ++i then resumes right after the conversion character.
    i = j;
  }
  return out;
}
