// A long reports box at start: read beside the window, and a new report put in as its own bytes.
#include "Language.h"
#include "ListFile.h"
#include "NotificationCenter.h"
#include "PlistArrayFile.h"
#include "PlistList.h"
#include "SmsArrivalRecords.h"
#include "SmsRecord.h"
#include "SmsTabFixture.h"
#include "StallWatch.h"
#include "WordingOperation.h"

#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <algorithm>

namespace {

class LargeReportBox : public SmsStuck {
protected:
  // Some 25 MB, as years of sent messages with reports leave it; a quarter of that under the
  // sanitizers, which read it several times slower.
  static constexpr int kReports = testsupport::kUnderAsan ? 20000 : 80000;
  // As the program reads its lists: beside the window.
  void SetUp() override {
    smsSettings.insert("isHaveDeliveryReportBox", true);
    SmsService::setLoadsPcListsInBackground(true);
  }
  void TearDown() override {
    SmsStuck::TearDown();
    SmsService::setLoadsPcListsInBackground(false);
  }
  QString boxPath() const { return modemList() + QStringLiteral("/smsReportsBoxData.plist"); }
  // Where reports that came while the box was read wait for it.
  QString asidePath() const { return boxPath() + QStringLiteral(".arrived"); }
  QByteArray boxBytes() const {
    QFile f(boxPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void writeBox() {
    QDir().mkpath(modemList());
    QVariantList reports;
    reports.reserve(kReports);
    const QDateTime first(QDate(2021, 1, 1), QTime(8, 0), QTimeZone::utc());
    for (int i = 0; i < kReports; ++i) {
      const QString number = QStringLiteral("+4930%1").arg(i % 20000, 8, 10, QLatin1Char('0'));
      reports << QVariantMap{{"messagetext", QStringLiteral("Successful to send message(s) to:") + number},
                             {"mobilephone", number},
                             {"RESULT", 1},
                             {"stat", 1},
                             {"username", QStringLiteral("Contact %1 of the long address book").arg(i % 20000)},
                             {"date", first.addSecs(qint64(kReports - i) * 600)}};
    }
    ASSERT_TRUE(Plist::writeFile(boxPath(), reports));
    // One number written as no whole write of the box writes it: it stays only when the rest of
    // the file is copied as it lies.
    QByteArray text = boxBytes();
    const qsizetype at = text.lastIndexOf("<integer>1</integer>");
    ASSERT_GT(at, 0);
    text.replace(at, 20, "<integer>01</integer>");
    QFile f(boxPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(text), text.size());
  }
  // A delivery report as the modem sends one.
  static SmsDeliveryReportRecord reportFor(const QString &number, int result) {
    SmsDeliveryReportRecord report;
    report.result = result;
    report.number = number;
    report.stamp = QStringLiteral("26121209000000");
    return report;
  }
  // The box on disk took the reports `newestFirst` at its end where it lay: the bytes before are
  // those it had, and read as the start reads it the new reports come first.
  void expectPutAtTheEnd(const QByteArray &before, const ListFile::Identity &file, const QStringList &newestFirst) {
    // Written beside the window.
    c()->waitForDeliveryReportWrites();
    const QByteArray closing = "</array>\n</plist>\n";
    const QByteArray after = boxBytes();
    ASSERT_TRUE(before.endsWith(closing));
    EXPECT_TRUE(after.startsWith(before.chopped(closing.size()))) << "the reports before lie where they lay";
    EXPECT_LT(after.size() - before.size(), 600 * newestFirst.size());
    EXPECT_EQ(ListFile::identityOf(boxPath()).inode, file.inode);
    QVariant onDisk;
    ASSERT_EQ(Plist::readList(boxPath(), &onDisk), Plist::ListRead::Read);
    const QVariantList box = PlistArrayFile::newestFirst(onDisk.toList());
    ASSERT_EQ(box.size(), kReports + newestFirst.size());
    for (qsizetype i = 0; i < newestFirst.size(); ++i)
      EXPECT_EQ(box.at(i).toMap().value("mobilephone").toString(), newestFirst.at(i)) << i;
  }
};

// Mend: the box is read beside the window (a 40 MB box held the main thread 13-22 s at start),
// the counts and the box fill when it is in, and a report that arrives then goes in front of the
// file as its own bytes, the rest copied unread.
TEST_F(LargeReportBox, IsReadBesideTheWindowAndANewReportCostsOneRecord) {
  writeBox();
  ASSERT_GT(QFileInfo(boxPath()).size(), qint64(kReports) * 250);
  testsupport::LoadingWatch loading([&] { return c() && c()->deliveryReportsLoading(); });
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_EQ(SMSController::deliveryReportBoxPath(), boxPath());
  parts.window->show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->deliveryReportsLoading(); }, 120000));
  loading.stop();
  EXPECT_GT(loading.turns(), 0) << "the window waited for the box";
  // How long the main thread's steps took is the benchmark's to tell (a clock read here measured
  // the machine's load too: a start's first paint under the sanitizers, beside other tests, held
  // it longer than the read took). That the window turned while the read ran is what is asked here.
  ASSERT_TRUE(ready());
  // The counts follow the read, without a look at the reports.
  const QString reportsRow =
      page()
          ->msgBoxSelectAt->item(c()->getBoxDisplayOrderWithBox(DELIVERY_REPORTBOX, page()->msgBoxSelectAt->count()))
          ->text();
  EXPECT_TRUE(reportsRow.endsWith(QStringLiteral("(%1)").arg(kReports))) << reportsRow.toStdString();
  choose(AT_PC, DELIVERY_REPORTBOX);
  // A long box's rows are made beside the window: the table is filled once they are in.
  ASSERT_TRUE(testsupport::waitUntil([&] { return table()->rowCount() == kReports; }));

  const QByteArray before = boxBytes();
  const ListFile::Identity file = ListFile::identityOf(boxPath());
  backend->control("DeliverReport", {QStringLiteral("+15550071"), 1});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->deliveryReports().size() == size_t(kReports) + 1; }));
  expectPutAtTheEnd(before, file, {QStringLiteral("+15550071")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return table()->rowCount() == kReports + 1; }));
  EXPECT_TRUE(QDir(modemList()).entryList({QStringLiteral("smsReportsBoxData.plist.damaged*")}, QDir::Files).isEmpty());
}

// A report that comes while the box is still being read (the read waits for the window's first
// paint) neither waits for the read nor rewrites the box: it is shown at once, and put at the
// file's end once the read is in, as is the next.
TEST_F(LargeReportBox, AReportDuringTheReadDoesNotWaitForIt) {
  writeBox();
  const QByteArray before = boxBytes();
  const ListFile::Identity file = ListFile::identityOf(boxPath());
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(c()->deliveryReportsLoading());
  SmsDeliveryReportRecord report = reportFor(QStringLiteral("+15550072"), 1);
  c()->receiveReport(report);
  EXPECT_TRUE(c()->deliveryReportsLoading()) << "the report waited for the box's read";
  EXPECT_EQ(boxBytes(), before);
  parts.window->show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->deliveryReportsLoading(); }, 120000));
  ASSERT_EQ(c()->deliveryReports().size(), size_t(kReports) + 1);
  EXPECT_EQ(c()->deliveryReports().front().receiveMobilephone(), QStringLiteral("+15550072"));
  expectPutAtTheEnd(before, file, {QStringLiteral("+15550072")});
  EXPECT_FALSE(QFileInfo::exists(asidePath())) << "the box holds the report; nothing waits beside it";
  report.number = QStringLiteral("+15550073");
  c()->receiveReport(report);
  expectPutAtTheEnd(before, file, {QStringLiteral("+15550073"), QStringLiteral("+15550072")});
  EXPECT_EQ(c()->deliveryReports().front().receiveMobilephone(), QStringLiteral("+15550073"));
}

// A report held while the box is read is written before the program ends, read or not.
TEST_F(LargeReportBox, AReportHeldDuringTheReadIsWrittenBeforeTheEnd) {
  writeBox();
  const QByteArray before = boxBytes();
  const ListFile::Identity file = ListFile::identityOf(boxPath());
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(c()->deliveryReportsLoading());
  c()->receiveReport(reportFor(QStringLiteral("+15550074"), 2));
  ASSERT_EQ(boxBytes(), before);
  c()->saveBeforeQuit();
  expectPutAtTheEnd(before, file, {QStringLiteral("+15550074")});
  EXPECT_FALSE(QFileInfo::exists(asidePath())) << "the box holds the report; nothing waits beside it";
}

// A report that comes while the box is read is on disk at once, beside the box, and not only in
// memory until the read is in: a run that ends then (killed, crashed: the controller goes without
// the read's end and without the end's save) loses none, and the next start puts it into the box
// once.
TEST_F(LargeReportBox, AReportDuringTheReadOutlivesARunThatEndsBeforeTheReadIsIn) {
  writeBox();
  const QByteArray before = boxBytes();
  const ListFile::Identity file = ListFile::identityOf(boxPath());
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(c()->deliveryReportsLoading());
  c()->receiveReport(reportFor(QStringLiteral("+15550075"), 1));
  c()->receiveReport(reportFor(QStringLiteral("+15550076"), 3));
  ASSERT_TRUE(c()->deliveryReportsLoading());
  QVariant aside;
  ASSERT_EQ(Plist::readList(asidePath(), &aside), Plist::ListRead::Read) << "the reports are kept only in memory";
  ASSERT_EQ(aside.toList().size(), 2);
  EXPECT_EQ(aside.toList().at(0).toMap().value("mobilephone").toString(), QStringLiteral("+15550076"));
  EXPECT_EQ(aside.toList().at(1).toMap().value("mobilephone").toString(), QStringLiteral("+15550075"));
  EXPECT_EQ(boxBytes(), before);
  SmsStuck::TearDown();
  ASSERT_EQ(boxBytes(), before);

  // The next start: the box takes them at its end, each once, and the side file goes.
  ASSERT_TRUE(start());
  parts.window->show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->deliveryReportsLoading(); }, 120000));
  ASSERT_EQ(c()->deliveryReports().size(), size_t(kReports) + 2);
  EXPECT_EQ(c()->deliveryReports().front().receiveMobilephone(), QStringLiteral("+15550076"));
  expectPutAtTheEnd(before, file, {QStringLiteral("+15550076"), QStringLiteral("+15550075")});
  EXPECT_FALSE(QFileInfo::exists(asidePath()));
  choose(AT_PC, DELIVERY_REPORTBOX);
  // A long box's rows are made beside the window: the table is filled once they are in.
  ASSERT_TRUE(testsupport::waitUntil([&] { return table()->rowCount() == kReports + 2; }));
}

// A run that put the kept reports into the box and ended before it took the side file away: the
// next start finds them in both and puts none in twice; one kept that the box lacks still goes in.
TEST_F(LargeReportBox, AReportKeptBesideTheBoxAndInItIsNotPutInTwice) {
  writeBox();
  const QDateTime when(QDate(2026, 12, 12), QTime(9, 0), QTimeZone::utc());
  const auto keptReport = [&](const QString &number, int minutes) {
    return QVariantMap{{"messagetext", QStringLiteral("Successful to send message(s) to:") + number},
                       {"mobilephone", number},
                       {"RESULT", 1},
                       {"stat", 0},
                       {"username", QString()},
                       {"date", when.addSecs(60 * minutes)}};
  };
  ListFile::Identity file = ListFile::identityOf(boxPath());
  ASSERT_TRUE(PlistArrayFile::append(boxPath(), {PlistArrayFile::laterMark(), keptReport("+15550077", 0)}, file));
  const QByteArray before = boxBytes();
  file = ListFile::identityOf(boxPath());
  ASSERT_TRUE(Plist::writeFile(asidePath(), QVariantList{keptReport("+15550078", 1), keptReport("+15550077", 0)}));
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->deliveryReportsLoading(); }, 120000));
  const auto &reports = c()->deliveryReports();
  ASSERT_EQ(reports.size(), size_t(kReports) + 2);
  EXPECT_EQ(reports.at(0).receiveMobilephone(), QStringLiteral("+15550078"));
  EXPECT_EQ(reports.at(1).receiveMobilephone(), QStringLiteral("+15550077"));
  c()->waitForDeliveryReportWrites();
  EXPECT_FALSE(QFileInfo::exists(asidePath()));
  QVariant onDisk;
  ASSERT_EQ(Plist::readList(boxPath(), &onDisk), Plist::ListRead::Read);
  const QVariantList box = PlistArrayFile::newestFirst(onDisk.toList());
  ASSERT_EQ(box.size(), kReports + 2);
  EXPECT_EQ(box.at(0).toMap().value("mobilephone").toString(), QStringLiteral("+15550078"));
  EXPECT_EQ(box.at(1).toMap().value("mobilephone").toString(), QStringLiteral("+15550077"));
  EXPECT_TRUE(boxBytes().startsWith(before.chopped(18))) << "the box was written whole";
}

// Mend: with the box on view, every report made a row of every report again (and named each) on
// the main thread. A report is now one row put in front: no reset, the user's row stays chosen
// and in sight, and the new row is worded as the window is, in English and after a switch to
// German; reading it marks that one row.
TEST_F(LargeReportBox, AReportWithTheBoxOnViewIsOneRowInFront) {
  writeBox();
  const QString tokensBefore = WordGlobe::currentTokenListPath();
  const auto restoreWords = qScopeGuard([&] {
    if (tokensBefore.isEmpty())
      WordGlobe::reset();
    else
      Word_Globe_Init(tokensBefore);
  });
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(showOnSmsTab());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->deliveryReportsLoading(); }, 120000));
  ASSERT_TRUE(ready());
  choose(AT_PC, DELIVERY_REPORTBOX);
  // A long box's rows are made beside the window: the table is filled once they are in.
  ASSERT_TRUE(testsupport::waitUntil([&] { return table()->rowCount() == kReports; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return page()->isVisible(); }));
  QTableView *view = page()->msgBoxList;
  const int phone = int(SmsTableModel::columnIds().indexOf(QStringLiteral("mobilephone")));
  const int state = int(SmsTableModel::columnIds().indexOf(QStringLiteral("stat")));
  const int date = int(SmsTableModel::columnIds().indexOf(QStringLiteral("date")));

  // The user's report far down, in sight.
  int chosen = kReports / 2;
  const QString chosenNumber = cell(chosen, "mobilephone");
  view->selectionModel()->setCurrentIndex(table()->index(chosen, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->scrollTo(table()->index(chosen, 0), QAbstractItemView::PositionAtCenter);
  ASSERT_TRUE(layoutSettled(parts.window));

  QSignalSpy resets(table(), &QAbstractItemModel::modelReset);
  QSignalSpy inserted(table(), &QAbstractItemModel::rowsInserted);
  const auto arrive = [&](const QString &number, const char *road) {
    SCOPED_TRACE(road);
    resets.clear();
    inserted.clear();
    const qint64 made = c()->deliveryReportRowsMade();
    const int rows = table()->rowCount();
    backend->control("DeliverReport", {number, 1});
    ASSERT_TRUE(testsupport::waitUntil([&] { return table()->rowCount() == rows + 1; }));
    ASSERT_TRUE(layoutSettled(parts.window));
    EXPECT_EQ(c()->deliveryReportRowsMade() - made, 1) << "rows made for one report";
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 0);
    ++chosen;
    QList<int> selected;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
      selected << index.row();
    EXPECT_EQ(selected, QList<int>{chosen});
    EXPECT_EQ(view->currentIndex().row(), chosen);
    EXPECT_EQ(cell(chosen, "mobilephone"), chosenNumber);
    EXPECT_EQ(SmsRecord::number(c()->currentSMSRecord()), chosenNumber);
    EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(table()->index(chosen, phone))))
        << "the chosen row went out of sight";
    EXPECT_EQ(cell(0, "mobilephone"), number);
    EXPECT_EQ(cell(0, "username"), number) << "no contact has the number";
    EXPECT_EQ(cell(0, "stat"),
              WordingOperation::getDisplayWordingValueByWordingKey(QStringLiteral("SMS_tableColumnStat_NewSmsState")));
    EXPECT_EQ(table()->data(table()->index(0, date), Qt::DisplayRole).toString(),
              c()->tableModel()->context().dateText(c()->deliveryReports().at(0).date()));
    EXPECT_FALSE(cell(0, "date").isEmpty());
  };
  arrive(QStringLiteral("+15550091"), "in English");
  const QString englishNew = cell(0, "stat");

  // German while the window runs: the rows are worded anew where they are, none made again.
  const qint64 madeBefore = c()->deliveryReportRowsMade();
  ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/German.lproj/LanguageTokenList.txt"))));
  c()->updateLanguages(Notification());
  ASSERT_TRUE(layoutSettled(parts.window));
  EXPECT_EQ(c()->deliveryReportRowsMade(), madeBefore);
  EXPECT_NE(cell(0, "stat"), englishNew);
  EXPECT_EQ(view->currentIndex().row(), chosen);
  arrive(QStringLiteral("+15550092"), "in German");
  EXPECT_EQ(cell(1, "stat"), cell(0, "stat"));

  // The new report read: its row says so, and so do the box held and its file.
  view->scrollToTop();
  const qint64 madeBeforeRead = c()->deliveryReportRowsMade();
  view->selectionModel()->setCurrentIndex(table()->index(0, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->deliveryReports().at(0).status().toInt() == 1; }));
  EXPECT_EQ(c()->deliveryReports().at(1).status().toInt(), 0);
  EXPECT_NE(cell(0, "stat"), cell(1, "stat"));
  EXPECT_EQ(cell(0, "stat"),
            c()->tableModel()->context().showReadStatus ? c()->tableModel()->context().readWord : QString());
  EXPECT_EQ(c()->deliveryReportRowsMade(), madeBeforeRead);
  EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(table()->index(0, state))));
  c()->waitForDeliveryReportWrites();
  QVariant onDisk;
  ASSERT_EQ(Plist::readList(boxPath(), &onDisk), Plist::ListRead::Read);
  const QVariantList box = PlistArrayFile::newestFirst(onDisk.toList());
  ASSERT_EQ(box.size(), kReports + 2);
  EXPECT_EQ(box.at(0).toMap().value("mobilephone").toString(), QStringLiteral("+15550092"));
  EXPECT_EQ(box.at(0).toMap().value("stat").toInt(), 1);
  EXPECT_EQ(box.at(1).toMap().value("mobilephone").toString(), QStringLiteral("+15550091"));
  EXPECT_EQ(box.at(1).toMap().value("stat").toInt(), 0);
}

// Mend: each switch to the long box made a row (and a name) of every report again, and each
// switch away freed them, on the main thread. The rows made are kept: a switch away and back makes
// none, and a report that came meanwhile is its one row in front.
TEST_F(LargeReportBox, ASwitchAwayAndBackMakesNoRowsAgain) {
  writeBox();
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(showOnSmsTab());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->deliveryReportsLoading(); }, 120000));
  ASSERT_TRUE(ready());
  choose(AT_PC, DELIVERY_REPORTBOX);
  // A long box's rows are made beside the window: the table is filled once they are in.
  ASSERT_TRUE(testsupport::waitUntil([&] { return table()->rowCount() == kReports; }));
  const qint64 made = c()->deliveryReportRowsMade();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    choose(AT_PC, InBox);
    EXPECT_FALSE(c()->isPcDeliveryReportBox());
    if (round == 1) {
      backend->control("DeliverReport", {QStringLiteral("+15550093"), 1});
      ASSERT_TRUE(testsupport::waitUntil([&] { return c()->deliveryReports().size() == size_t(kReports + 1); }));
    }
    choose(AT_PC, DELIVERY_REPORTBOX);
    ASSERT_EQ(table()->rowCount(), kReports + round);
    EXPECT_EQ(c()->deliveryReportRowsMade() - made, round) << "rows made again for a switch";
  }
  EXPECT_EQ(cell(0, "mobilephone"), QStringLiteral("+15550093"));
  EXPECT_EQ(cell(1, "mobilephone"), SmsRecord::number(c()->deliveryReportRows().at(1).toMap()));
}

} // namespace
