// Changes to the reports box made in the window (a report arriving, a read mark, a delete): in the
// box held and the table's rows at once, written beside the window where each report lies, and a
// run ended in the middle of a write losing nothing.
#include "ListFile.h"
#include "PlistArrayFile.h"
#include "PlistList.h"
#include "SafeFile.h"
#include "SmsArrivalRecords.h"
#include "SmsTabFixture.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <atomic>
#include <functional>
#include <mutex>

namespace {

// A report as the file holds it, and as the box held says it: what a fresh load must give back.
QString describe(const QVariantMap &m) {
  return QStringLiteral("%1 %2 %3 %4 %5")
      .arg(m.value("mobilephone").toString(), m.value("RESULT").toString(), m.value("stat").toString(),
           m.value("date").toDateTime().toUTC().toString(Qt::ISODate), m.value("messagetext").toString());
}

// The disk refuses the next write (a full disk for a moment).
struct OneFault {
  static inline std::atomic<int> left{0};
  static int take(qint64) { return left.exchange(0) > 0 ? ENOSPC : 0; }
};

class ReportBoxChanges : public SmsStuck {
protected:
  void SetUp() override { smsSettings.insert("isHaveDeliveryReportBox", true); }
  QString boxPath() const { return modemList() + QStringLiteral("/smsReportsBoxData.plist"); }
  // `count` reports as the program writes them, every third unread, newest first.
  void writeBox(int count) {
    QDir().mkpath(modemList());
    QVariantList reports;
    const QDateTime first(QDate(2025, 1, 1), QTime(8, 0), QTimeZone::utc());
    for (int i = 0; i < count; ++i) {
      const QString number = QStringLiteral("+4930%1").arg(i, 6, 10, QLatin1Char('0'));
      reports << QVariantMap{{"messagetext", QStringLiteral("Successful to send message(s) to:") + number},
                             {"mobilephone", number},
                             {"RESULT", 1 + i % 3},
                             {"stat", i % 3 == 0 ? 0 : 1},
                             {"username", QStringLiteral("Contact %1").arg(i)},
                             {"date", first.addSecs(qint64(count - i) * 600)}};
    }
    ASSERT_TRUE(Plist::writeFile(boxPath(), reports));
  }
  static SmsDeliveryReportRecord reportFor(int n) {
    SmsDeliveryReportRecord report;
    report.result = 1 + n % 3;
    report.number = QStringLiteral("+1555%1").arg(n, 4, 10, QLatin1Char('0'));
    report.stamp = QStringLiteral("26121209%1").arg(n % 60, 2, 10, QLatin1Char('0')) + QStringLiteral("0000");
    return report;
  }
  // The box as a fresh load of `bytes` (the file's text) gives it, newest first.
  static QStringList freshLoad(const QByteArray &bytes, bool *read = nullptr) {
    QVariant root;
    bool ok = Plist::fromData(QByteArray(bytes), &root) || PlistArrayFile::readRepaired(bytes, &root);
    ok = ok && root.typeId() == QMetaType::QVariantList;
    if (read)
      *read = ok;
    QStringList out;
    for (const QVariant &r : PlistArrayFile::newestFirst(root.toList()))
      out << describe(r.toMap());
    return out;
  }
  QByteArray boxBytes() const {
    QFile f(boxPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The box the controller holds, and the table's rows when it shows it.
  QStringList held() const {
    QStringList out;
    const QELMessageModelManager *m = QELMessageModelManager::sharedQELMessageModelManagerInstance();
    for (const QELMessageDeliveryReport &r : c()->deliveryReports())
      out << describe(m->deliveryReportFileStructWithQELMessageDeliveryReport(r));
    return out;
  }
  QStringList shown() const {
    QStringList out;
    for (const QVariant &row : table()->rows())
      out << describe(row.toMap());
    return out;
  }
  // The table's first unread row at or after `from`.
  int unreadRow(int from) const {
    const auto &reports = c()->deliveryReports();
    for (size_t i = 0; i < reports.size(); ++i) {
      const size_t at = (size_t(from) + i) % reports.size();
      if (reports.at(at).status().toInt() == 0)
        return int(at);
    }
    return -1;
  }
  void click(int row) {
    page()->msgBoxList->selectionModel()->setCurrentIndex(table()->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                                      QItemSelectionModel::Rows);
  }
  bool startOnTheBox() {
    if (!start())
      return false;
    parts.window->show();
    if (!testsupport::waitUntil([&] { return !c()->deliveryReportsLoading(); }))
      return false;
    choose(AT_PC, DELIVERY_REPORTBOX);
    return table()->rowCount() == int(c()->deliveryReports().size());
  }
};

// a: a report arrives, r: an unread report clicked (read), d: one deleted, D: ten spread over the
// box deleted, w: the writes waited for, x: the file written whole by someone else (the next
// change cannot go where the reports lie: the box is written whole, once), f: the disk refuses the
// next write once. Whatever the order, the box held, the table's rows and a fresh load of the file
// are the same reports, the table never reset, and changes go where the reports lie.
TEST_F(ReportBoxChanges, ArrivalsReadMarksAndDeletesInAnyOrderEqualAFreshLoad) {
  const char *const runs[] = {"a",     "r",  "d",  "D",  "ar",   "ra", "ad", "da", "rdra",    "aDwa",
                              "dwrwa", "xa", "xr", "xd", "axrd", "fa", "fr", "fd", "rDadDraw"};
  writeBox(200);
  if (!startOnTheBox())
    GTEST_SKIP() << "no session bus";
  int n = 0, k = 0;
  for (const char *run : runs) {
    SCOPED_TRACE(run);
    QSignalSpy resets(table(), &QAbstractItemModel::modelReset);
    const qint64 wholeBefore = c()->deliveryReportWholeWrites();
    const qint64 inPlaceBefore = c()->deliveryReportWritesInPlace();
    bool outside = false;
    for (const char *step = run; *step; ++step) {
      const int size = int(c()->deliveryReports().size());
      switch (*step) {
      case 'a':
        c()->receiveReport(reportFor(++n));
        ASSERT_EQ(table()->rowCount(), size + 1);
        break;
      case 'r': {
        const int row = unreadRow(7 * ++k);
        ASSERT_GE(row, 0);
        click(row);
        ASSERT_EQ(c()->deliveryReports().at(size_t(row)).status().toInt(), 1) << "held at once";
        break;
      }
      case 'd':
        c()->deleteDeliveryReportRows({(11 * ++k) % size});
        ASSERT_EQ(table()->rowCount(), size - 1);
        break;
      case 'D':
        c()->deleteDeliveryReportRows({0, 3, 4, 5, 17, 40, 41, size / 2, size - 2, size - 1});
        ASSERT_EQ(table()->rowCount(), size - 10);
        break;
      case 'w':
        c()->waitForDeliveryReportWrites();
        break;
      case 'x': {
        c()->waitForDeliveryReportWrites();
        const QByteArray bytes = boxBytes();
        ASSERT_TRUE(SafeFile::writeAtomically(boxPath(), bytes));
        outside = true;
        break;
      }
      case 'f':
        c()->waitForDeliveryReportWrites();
        OneFault::left = 1;
        SafeFile::setWriteFaultForTesting(&OneFault::take);
        outside = true;
        break;
      }
      EXPECT_EQ(shown(), held()) << "the table shows the box held";
    }
    c()->waitForDeliveryReportWrites();
    SafeFile::setWriteFaultForTesting(nullptr);
    EXPECT_EQ(resets.count(), 0) << "the table was reset";
    EXPECT_EQ(freshLoad(boxBytes()), held()) << "a fresh load of the file";
    EXPECT_EQ(shown(), held());
    // Written whole only once the file was no longer as the program left it, then where it lies.
    EXPECT_EQ(c()->deliveryReportWholeWrites() - wholeBefore, outside ? 1 : 0);
    EXPECT_TRUE(outside || c()->deliveryReportWritesInPlace() > inPlaceBefore) << "nothing written where it lies";
  }
  // And the next start reads it so.
  const QStringList before = held();
  SmsStuck::TearDown();
  ASSERT_TRUE(startOnTheBox());
  EXPECT_EQ(held(), before);
  EXPECT_EQ(shown(), before);
  EXPECT_TRUE(QDir(modemList()).entryList({QStringLiteral("smsReportsBoxData.plist.*")}, QDir::Files).isEmpty());
}

// The file as a run killed just before each of the writer's writes would leave it: taken on the
// writer's thread from the disk-write seam (every write in place and every whole write passes
// it).
struct KillPoints {
  static inline QString path;
  static inline std::mutex lock;
  static inline QList<QByteArray> files;
  static int take(qint64) {
    QFile f(path);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    std::lock_guard<std::mutex> held(lock);
    files.append(bytes);
    return 0;
  }
  static QList<QByteArray> taken() {
    std::lock_guard<std::mutex> held(lock);
    return std::exchange(files, {});
  }
};

// A run killed (or the machine going down) in the middle of a reports-box write: at every write
// of each step (a report, a read mark, a delete of one and of several, a whole write after the file
// changed elsewhere), what the file holds then reads as the box, holds every report the box held
// before the step and still held after it (none lost), and nothing else than the box before or after.
// A quit in the middle of the writes waits for them: the file is the box held.
TEST_F(ReportBoxChanges, ARunEndedInTheMiddleOfAWriteLosesNothing) {
  writeBox(60);
  if (!startOnTheBox())
    GTEST_SKIP() << "no session bus";
  KillPoints::path = boxPath();
  SafeFile::setWriteFaultForTesting(&KillPoints::take);
  const struct {
    const char *what;
    std::function<void()> step;
  } steps[] = {
      {"a report", [&] { c()->receiveReport(reportFor(1)); }},
      {"two reports",
       [&] {
         c()->receiveReport(reportFor(2));
         c()->receiveReport(reportFor(3));
       }},
      {"a read mark", [&] { click(unreadRow(5)); }},
      {"a delete", [&] { c()->deleteDeliveryReportRows({4}); }},
      {"a delete of twelve",
       [&] {
         c()->deleteDeliveryReportRows({0, 1, 2, 3, 8, 9, 10, 20, 21, 30, 31, 40});
       }},
      {"a report after the file changed elsewhere",
       [&] {
         SafeFile::setWriteFaultForTesting(nullptr);
         ASSERT_TRUE(SafeFile::writeAtomically(boxPath(), boxBytes()));
         SafeFile::setWriteFaultForTesting(&KillPoints::take);
         c()->receiveReport(reportFor(4));
       }},
  };
  int points = 0;
  for (const auto &s : steps) {
    SCOPED_TRACE(s.what);
    c()->waitForDeliveryReportWrites();
    (void)KillPoints::taken();
    const QStringList before = held();
    s.step();
    c()->waitForDeliveryReportWrites();
    const QStringList after = held();
    const QList<QByteArray> killed = KillPoints::taken();
    EXPECT_FALSE(killed.isEmpty()) << "no write passed the seam";
    for (qsizetype i = 0; i < killed.size(); ++i) {
      SCOPED_TRACE(i);
      bool read = false;
      const QStringList box = freshLoad(killed.at(i), &read);
      ASSERT_TRUE(read) << "the file left does not read";
      for (const QString &r : before) {
        EXPECT_TRUE(!after.contains(r) || box.contains(r)) << "lost: " << r.toStdString();
      }
      for (const QString &r : box)
        EXPECT_TRUE(before.contains(r) || after.contains(r)) << "neither before nor after: " << r.toStdString();
      ++points;
    }
    EXPECT_EQ(freshLoad(boxBytes()), after);
  }
  EXPECT_GE(points, int(std::size(steps)));

  // A quit while writes are handed over: they are in the file before the end.
  c()->receiveReport(reportFor(5));
  click(unreadRow(0));
  c()->deleteDeliveryReportRows({2});
  c()->saveBeforeQuit();
  EXPECT_FALSE(c()->deliveryReportWritesPending());
  EXPECT_EQ(freshLoad(boxBytes()), held());
  SafeFile::setWriteFaultForTesting(nullptr);
}

} // namespace
