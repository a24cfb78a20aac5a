/*
 * Reads the keys of the [Desktop Entry] group of a desktop entry file and undoes the format's
 * escapes in their values, and splits an Exec value into argument words. read passes each kept
 * value through unescapeString; execWords works on its own input with its own quoting and drops
 * field codes.
 */
#include "DesktopEntry.h"

#include <QFile>

namespace desktopentry {

namespace {
// \s, \n, \t and \r become their characters, and any other escaped character is kept without its
// backslash; a backslash at the very end stays as it is.
QString unescapeString(const QString &value) {
  QString out;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value.at(i);
    if (c != QLatin1Char('\\') || i + 1 == value.size()) {
      out += c;
      continue;
    }
    switch (value.at(++i).toLatin1()) {
    case 's':
      out += QLatin1Char(' ');
      break;
    case 'n':
      out += QLatin1Char('\n');
      break;
    case 't':
      out += QLatin1Char('\t');
      break;
    case 'r':
      out += QLatin1Char('\r');
      break;
    default:
      out += value.at(i);
      break;
    }
  }
  return out;
}
} // namespace

QMap<QString, QString> read(const QString &path) {
  QFile file(path);
  QMap<QString, QString> keys;
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return keys;
  bool inMainGroup = false;
  for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    if (line.startsWith(QLatin1Char('['))) {
      // Each group header switches the state, so only keys between [Desktop Entry] and the next
      // header are kept; a repeated key keeps its last value.
      inMainGroup = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // eq > 0 skips lines with no '=' and lines with an empty key.
    if (inMainGroup && eq > 0)
      keys.insert(line.left(eq).trimmed(), unescapeString(line.mid(eq + 1).trimmed()));
  }
  return keys;
}

QStringList execWords(const QString &exec) {
  QStringList words;
  QString word;
  bool inWord = false;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    if (quoted) {
      if (c == QLatin1Char('"'))
        quoted = false;
      else if (c == QLatin1Char('\\') && i + 1 < exec.size())
        word += exec.at(++i);
      else
        word += c;
    } else if (c == QLatin1Char('"')) {
      // Setting inWord here keeps an empty quoted word such as "" as an argument.
      quoted = inWord = true;
    } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
      if (inWord)
        words << word;
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // An unclosed quote makes the whole line invalid and gives an empty list.
  if (quoted)
    return {};
  if (inWord)
    words << word;
  QStringList out;
  // Field codes are dropped only as whole words and %% becomes %, so app "a b" %U 100%% gives app,
  // a b and 100%.
  static const QStringList fieldCodes = {"%f", "%F", "%u", "%U", "%i", "%c", "%k", "%d", "%D", "%n", "%N", "%v", "%m"};
  for (const QString &w : words)
    if (!fieldCodes.contains(w))
      out << QString(w).replace(QLatin1String("%%"), QLatin1String("%"));
  return out;
}

} // namespace desktopentry
