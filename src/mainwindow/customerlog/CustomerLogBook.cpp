/*
 * Writes queued customer-log events to one semicolon-separated file per day in the book's folder.
 * add stamps each event with the clock's date and time and the PC id, snapshots the given values
 * and queues it. write later turns the whole queue into lines with lineOf, removes day files
 * outside this month and the previous one, and appends to today's file; the worded header goes
 * first only when the file is new. The queue is cleared only after a successful append, so a
 * failed write keeps every event for the next call.
 */
#include "CustomerLogBook.h"

#include "AppendFile.h"
#include "SafeFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

CustomerLogBook::CustomerLogBook(QString folder) : folder_(std::move(folder)) {}

QString CustomerLogBook::dayFileName(const QDate &day) {
  // Pads to two digits, so 5 becomes "05".
  const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  // 5 March 2024 gives "05" + "03" + "20" + "24" + ".csv" = "05032024.csv"; the first two year
  // digits are always written as "20".
  return two(day.day()) + two(day.month()) + QStringLiteral("20") + two(day.year() % 100) + QStringLiteral(".csv");
}

QString CustomerLogBook::cleanValue(const QString &value) {
  QString out = value;
  // Characters are replaced one for one, so the length is unchanged and no value can split a field
  // or end a line early.
  for (QChar &c : out)
    if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
      c = QLatin1Char(' ');
  return out;
}

void CustomerLogBook::add(const QString &message, const Values &values) {
  const QDateTime at = now();
  Event e;
  e.date = at.toString(QStringLiteral("dd/MM/yy"));
  e.time = at.toString(QStringLiteral("HH:mm:ss"));
  e.pcid = pcid_;
  e.message = message;
  e.values = values;
  queue_.append(e);
}

QByteArray CustomerLogBook::lineOf(const Event &e) {
  // Eleven fields in a fixed order: date, time, pc id and message, then the seven current values.
  const QStringList fields = {e.date,        e.time,          e.pcid,           e.message,
                              e.values.rssi, e.values.rat,    e.values.lac,     e.values.cellId,
                              e.values.rnc,  e.values.upLink, e.values.downLink};
  QString line;
  for (int i = 0; i < fields.size(); ++i) {
    line += cleanValue(fields.at(i));
    // Every field but the last is followed by ';' and the last by CR LF, so an event gives exactly
    // one line.
    line += i + 1 < fields.size() ? QStringLiteral(";") : QStringLiteral("\r\n");
  }
  return line.toUtf8();
}

bool CustomerLogBook::isExpiredDayFile(const QString &name, const QDate &today) {
  // Matches only the ddMMyyyy form with a lower- or upper-case extension; the day digits are
  // captured but never checked.
  static const QRegularExpression dayFile(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})\\.(csv|CSV)$"));
  const QRegularExpressionMatch m = dayFile.match(name);
  if (!m.hasMatch())
    return false;
  const int month = m.captured(2).toInt();
  const int year = m.captured(3).toInt();
  // addMonths crosses the year, so on 15 Jan 2024 the previous month is Dec 2023: "10122023.csv"
  // is kept, "10112023.csv" is expired, and "notes.csv" never matches and is never removed.
  const QDate previous = today.addMonths(-1);
  const bool current = month == today.month() && year == today.year();
  const bool before = month == previous.month() && year == previous.year();
  return !current && !before;
}

void CustomerLogBook::removeExpired(const QDate &today) const {
  const QDir dir(folder_);
  // Hidden and system entries are listed too; a file that cannot be removed simply stays.
  for (const QString &name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden))
    if (isExpiredDayFile(name, today))
      QFile::remove(dir.filePath(name));
}

bool CustomerLogBook::write() {
  if (queue_.isEmpty())
    return true;
  // With no folder, or one that cannot be made, the queue is kept and false is returned.
  if (folder_.isEmpty() || !SafeFile::makeFolder(folder_, 0700))
    return false;
  const QDate today = now().date();
  const QString name = dayFileName(today);
  // Old files are dropped on every write, before today's file is touched.
  removeExpired(today);

  const QDir dir(folder_);
  const QString path = dir.filePath(name);
  QString upper = name;
  upper.replace(QStringLiteral(".csv"), QStringLiteral(".CSV"));
  const QString upperPath = dir.filePath(upper);
  // A day file of upper-case name goes on under the lower-case one.
  if (!QFileInfo::exists(path) && QFileInfo::exists(upperPath) && !QFile::rename(upperPath, path)) {
    qWarning() << "CustomerLogBook: cannot take over" << upperPath << "- keeping it and the events";
    return false;
  }
  // The day's lines go to its end: a long day costs its new lines, never a read and a rewrite.
  QByteArray lines;
  for (const Event &e : queue_)
    lines += lineOf(e);
  const QByteArray header = header_.toUtf8() + "\r\n";
  bool ok = false;
  // The writer seam gets the header only when today's file does not exist yet.
  if (writer_) {
    ok = writer_(path, QFileInfo::exists(path) ? lines : header + lines);
  } else {
    // The header is handed over together with the lines; any result other than Appended keeps the
    // queue.
    const AppendFile::Result added = AppendFile::append(path, lines, {}, header);
    if (added == AppendFile::Result::NotAFile)
      // The day's lines are not thrown away because they cannot be added now.
      qWarning() << "CustomerLogBook: cannot add to" << path << "- keeping it and the events";
    ok = added == AppendFile::Result::Appended;
  }
  if (!ok)
    return false;
  // Clearing only after success means a later retry sends the same events again and loses none.
  queue_.clear();
  return true;
}
