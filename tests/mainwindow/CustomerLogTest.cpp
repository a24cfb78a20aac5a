// The customer log's day files on a folder of the test's own with a fixed clock, and the
// controller's events from the backend's reports.
#include "CustomerLogController.h"
#include "SafeFile.h"
#include "SignalFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
using namespace signaltest;

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens with Truncate, so reusing a path (as the loop at 366 does) leaves only the new bytes, not
// the previous round's.
void writeAll(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Each test gets a fresh temporary folder; the book writes under its CSVLog subfolder, which a
// write only creates when something is queued.
class CustomerLog : public ::testing::Test {
protected:
  QTemporaryDir dir;
  // 8 Dec 2026 09:30:05 gives the day file 08122026.csv and line stamps 08/12/26;09:30:05.
  QDateTime clock{QDate(2026, 12, 8), QTime(9, 30, 5)};
  // Declared after dir because members are built in declaration order; dir must exist before its
  // filePath is taken here.
  CustomerLogBook book{dir.filePath(QStringLiteral("CSVLog"))};

  void SetUp() override {
    book.setHeader(QStringLiteral("Date;Time;PCID;Event;RSSI;RAT;LAC;CELLID;RNC;Up;Down"));
    book.setPcId(QStringLiteral("alice"));
    // The lambda reads the member at each call, so reassigning clock in a test moves the book's
    // time without calling setClock again.
    book.setClock([this] { return clock; });
  }
  QString file(const char *name) const { return dir.filePath(QStringLiteral("CSVLog/") + QLatin1String(name)); }
  QStringList files() const { return QDir(dir.filePath(QStringLiteral("CSVLog"))).entryList(QDir::Files, QDir::Name); }
};

TEST_F(CustomerLog, TheFirstWriteOfADayPutsTheHeaderLaterOnesAppend) {
  // An empty queue counts as a successful write.
  EXPECT_TRUE(book.write()); // nothing queued: no file
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("CSVLog"))));
  CustomerLogBook::Values v;
  book.add(QStringLiteral("PLUG IN MODEM"), v);
  ASSERT_TRUE(book.write());
  EXPECT_EQ(book.queued(), 0);
  // 09:30:05 plus 60 s gives the 09:31:05 stamp on the RSSI line below.
  clock = clock.addSecs(60);
  v.rssi = QStringLiteral("-75");
  // The ';' and the two line-break characters each become a space, so "UMTS;HSPA\r\n" is written
  // as "UMTS HSPA" followed by two spaces.
  v.rat = QStringLiteral("UMTS;HSPA\r\n"); // separator and line breaks never split a line
  book.add(QStringLiteral("RSSI"), v);
  ASSERT_TRUE(book.write());
  // Fields left unset in Values are written as 0, "No Service" and "0.00 Kbps"; the header appears
  // only once, above the first line of the day.
  EXPECT_EQ(readAll(file("08122026.csv")),
            QByteArray("Date;Time;PCID;Event;RSSI;RAT;LAC;CELLID;RNC;Up;Down\r\n"
                       "08/12/26;09:30:05;alice;PLUG IN MODEM;0;No Service;0;0;0;0.00 Kbps;0.00 Kbps\r\n"
                       "08/12/26;09:31:05;alice;RSSI;-75;UMTS HSPA  ;0;0;0;0.00 Kbps;0.00 Kbps\r\n"));

  // Events queued before midnight go to the file of the day of the write.
  book.add(QStringLiteral("LATE"), v);
  // LATE keeps its 09:31:05 stamp from 8 Dec but lands in the 9 Dec file, which starts with its
  // own header.
  clock = QDateTime(QDate(2026, 12, 9), QTime(0, 0, 30));
  ASSERT_TRUE(book.write());
  const QByteArray next = readAll(file("09122026.csv"));
  EXPECT_TRUE(next.startsWith("Date;Time;"));
  EXPECT_TRUE(next.contains("08/12/26;09:31:05;alice;LATE;"));
}

TEST_F(CustomerLog, OldContentIsKeptByteForByteAndAnUpperCaseFileIsTakenOver) {
  QDir().mkpath(dir.filePath(QStringLiteral("CSVLog")));
  // No final line break plus bytes that are not valid UTF-8, so any re-encoding or re-ending of
  // the old text would show in the startsWith check.
  const QByteArray old("header\r\nno final line break \xC3\xA9\xFF");
  writeAll(file("08122026.CSV"), old);
  book.add(QStringLiteral("E"), {});
  ASSERT_TRUE(book.write());
  EXPECT_TRUE(readAll(file("08122026.csv")).startsWith(old));
  EXPECT_FALSE(QFileInfo::exists(file("08122026.CSV")));
}

TEST_F(CustomerLog, AnUnreadableDayFileIsKeptWithTheEvents) {
  // A folder where the day file should be makes the write fail; the event stays queued and the
  // folder is left alone.
  QDir().mkpath(file("08122026.csv")); // a folder in the file's place cannot be read
  book.add(QStringLiteral("E"), {});
  EXPECT_FALSE(book.write());
  EXPECT_EQ(book.queued(), 1);
  EXPECT_TRUE(QFileInfo(file("08122026.csv")).isDir());
}

TEST_F(CustomerLog, AFailedWriteKeepsTheQueueForTheNextMinute) {
  bool fail = true;
  // The writer replaces the file output; returning false makes the book treat the minute as
  // failed.
  book.setWriter([&](const QString &, const QByteArray &) { return !fail; });
  book.add(QStringLiteral("A"), {});
  EXPECT_FALSE(book.write());
  EXPECT_EQ(book.queued(), 1);
  fail = false;
  book.add(QStringLiteral("B"), {});
  // Both A (kept from the failed write) and B go out together, leaving the queue empty.
  EXPECT_TRUE(book.write());
  EXPECT_EQ(book.queued(), 0);
}

// Fault hook for SafeFile: reports a full disk for any requested size.
int diskFull(qint64) {
  return ENOSPC;
}

// The minute's lines go to the end of the day file as it lies: the lines already there are neither
// read nor written again, however long the day grew; a full disk keeps them for the next minute.
TEST_F(CustomerLog, TheMinutesLinesGoToTheEndOfTheDayFileAsItLies) {
  QDir().mkpath(dir.filePath(QStringLiteral("CSVLog")));
  const QString path = file("08122026.csv");
  const QByteArray line = "08/12/26;09:30:05;alice;E;0;No Service;0;0;0;0.00 Kbps;0.00 Kbps\r\n";
  // A short day, and one longer than any file the program reads whole by default.
  for (const qsizetype lines : {qsizetype(3), qsizetype(33 * 1024 * 1024 / line.size() + 1)}) {
    SCOPED_TRACE(lines);
    QByteArray day = "Date;Time;PCID;Event\r\n";
    for (qsizetype i = 0; i < lines; ++i)
      day += line;
    writeAll(path, day);
    // Comparing inodes before and after shows the lines were appended in place rather than the
    // file being replaced by a new one.
    struct stat was {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &was), 0);
    book.add(QStringLiteral("E"), {});
    book.add(QStringLiteral("E"), {});
    ASSERT_TRUE(book.write());
    EXPECT_EQ(book.queued(), 0);
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino) << "the day file was written anew";
    const QByteArray after = readAll(path);
    EXPECT_TRUE(after.startsWith(day));
    // With a fixed clock and empty values, both queued events produce the same line.
    EXPECT_EQ(after.mid(day.size()), line + line);
  }
  const QByteArray before = readAll(path);
  SafeFile::setWriteFaultForTesting(diskFull);
  book.add(QStringLiteral("E"), {});
  // The failed write must leave the file byte-for-byte as it was and keep the event for the next
  // attempt.
  EXPECT_FALSE(book.write());
  SafeFile::setWriteFaultForTesting(nullptr);
  EXPECT_EQ(book.queued(), 1);
  EXPECT_EQ(readAll(path), before);
  // Once the fault is cleared, the kept event is appended as a single line.
  ASSERT_TRUE(book.write());
  EXPECT_EQ(readAll(path), before + line);
}

TEST_F(CustomerLog, OnlyThisMonthsAndThePreviousMonthsDayFilesAreKept) {
  struct Case {
    QDate today;
    QStringList present, kept;
  };
  // On 15 Jan 2027, December 2026 and January 2027 files stay while November 2026 and January 2026
  // go; names that are not eight digits plus .csv are untouched; 15012027.csv is created by the
  // write. On 2 Mar 2026, March 2025 is removed even though the month matches, because the year
  // differs.
  const QList<Case> cases = {
      {QDate(2027, 1, 15),
       {"01122026.csv", "31122026.CSV", "01112026.csv", "02012026.csv", "03012027.csv", "notes.csv", "1512026.csv"},
       {"01122026.csv", "03012027.csv", "15012027.csv", "1512026.csv", "31122026.CSV", "notes.csv"}},
      {QDate(2026, 3, 2),
       {"01022026.csv", "28022025.csv", "01032025.csv", "15012026.csv", "05032026.csv"},
       {"01022026.csv", "02032026.csv", "05032026.csv"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.today.toString().toStdString());
    // Each case starts from an empty folder so files from the previous case cannot leak into the
    // listing.
    QDir(dir.filePath(QStringLiteral("CSVLog"))).removeRecursively();
    QDir().mkpath(dir.filePath(QStringLiteral("CSVLog")));
    for (const QString &name : c.present)
      writeAll(dir.filePath(QStringLiteral("CSVLog/") + name), "x\r\n");
    clock = QDateTime(c.today, QTime(12, 0));
    book.add(QStringLiteral("E"), {});
    ASSERT_TRUE(book.write());
    EXPECT_EQ(files(), c.kept);
  }
}

TEST_F(CustomerLog, DayFileNames) {
  // Day, month and four-digit year, each zero-padded, then .csv.
  EXPECT_EQ(CustomerLogBook::dayFileName(QDate(2026, 12, 8)), QStringLiteral("08122026.csv"));
  EXPECT_EQ(CustomerLogBook::dayFileName(QDate(2031, 1, 31)), QStringLiteral("31012031.csv"));
}

// The controller: which reports queue an event, with the values the line carries.
class CustomerLogEvents : public SignalFixture {
protected:
  CustomerLogController *log = nullptr;
  void SetUp() override {
    SignalFixture::SetUp();
    log = g_CustomerLogController;
    ASSERT_NE(log, nullptr);
    // A fixed clock so queued events do not depend on when the test runs.
    log->book().setClock([] { return QDateTime(QDate(2026, 12, 8), QTime(10, 0)); });
  }
  QStringList events() const {
    QStringList out;
    for (const CustomerLogBook::Event &e : log->book().queue())
      out << e.message;
    return out;
  }
  // A 28-byte zero buffer with the LAC text at offset 4 and the cell text at offset 14.
  static QByteArray roamInfo(const char *lac, const char *cell) {
    QByteArray data(28, '\0');
    data.replace(4, int(qstrlen(lac)), lac);
    data.replace(14, int(qstrlen(cell)), cell);
    return data;
  }
  // A 108-byte zero buffer with the network type text at offset 40.
  static QByteArray netInfo(const char *type) {
    QByteArray data(108, '\0');
    data.replace(40, int(qstrlen(type)), type);
    return data;
  }
};

TEST_F(CustomerLogEvents, OnlyChangedValuesQueueEventsCarryingTheNewValue) {
  EXPECT_TRUE(log->isTimerRunning());
  log->dealWithMsgOfGetRssi(package(7, 36, {17}));
  log->dealWithMsgOfGetRssi(package(7, 36, {17}));
  log->dealWithMsgOfNetInf(textPackage(7, 37, netInfo("UMTS")));
  log->dealWithMsgOfGetLacAndCellID(textPackage(7, 39, roamInfo("1A2B", "00C3")));
  log->dealWithMsgOfGetLacAndCellID(textPackage(7, 39, roamInfo("1A2B", "00C3"))); // the same cell
  log->dealWithMsgOfGetLacAndCellID(textPackage(7, 39, roamInfo("0000", "0000"))); // zero: nothing
  // The LAC is unchanged here, so only a CELLID event is queued.
  log->dealWithMsgOfGetLacAndCellID(textPackage(7, 39, roamInfo("1A2B", "ABCDEF")));
  EXPECT_EQ(events(), QStringList({"RSSI", "RAT", "LAC", "CELLID", "CELLID"}));
  const auto &q = log->book().queue();
  EXPECT_EQ(q.at(0).values.rssi, QStringLiteral("17"));
  EXPECT_EQ(q.at(1).values.rat, QStringLiteral("UMTS"));
  EXPECT_EQ(q.at(2).values.lac, QStringLiteral("1a2b"));
  // Cell "00C3" is read as hex and logged in decimal (0xC3 = 195); the RNC is its lower-case hex.
  EXPECT_EQ(q.at(3).values.cellId, QStringLiteral("195"));
  EXPECT_EQ(q.at(3).values.rnc, QStringLiteral("c3"));
  // Only "ABCD" of "ABCDEF" is used, giving 0xABCD = 43981.
  EXPECT_EQ(q.at(4).values.cellId, QString::number(0xABCD)); // the first four characters
}

TEST_F(CustomerLogEvents, SpeedsAreLoggedOnlyWithTheSwitchButAlwaysCarried) {
  const auto speed = [](const char *up, const char *down) {
    NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("SendSpeedData"), nullptr,
        {{QStringLiteral("UpSpeed"), QLatin1String(up)}, {QStringLiteral("DownSpeed"), QLatin1String(down)}});
  };
  // Without the SpeedLog switch no event is queued, but the current up and down speeds are still
  // updated.
  speed("1.00 Kbps", "2.00 Kbps");
  EXPECT_TRUE(events().isEmpty());
  EXPECT_EQ(log->current().upLink, QStringLiteral("1.00 Kbps"));
  setSwitch(QStringLiteral("SetCregATCmd"), QStringLiteral("SpeedLog"), true);
  // Only the down speed changed, so only DOWNLINK is queued.
  speed("1.00 Kbps", "3.00 Kbps");
  EXPECT_EQ(events(), QStringList({"DOWNLINK"}));
  init()->notifyDevicePlugin();
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("ConnectFailed"));
  EXPECT_EQ(events(), QStringList({"DOWNLINK", "PLUG IN MODEM", "CONNECTION FAILED"}));
  // Events queued after the speed report carry the last known down speed.
  EXPECT_EQ(log->book().queue().last().values.downLink, QStringLiteral("3.00 Kbps"));
}

} // namespace
