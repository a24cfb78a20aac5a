// The Record page while calls end through the simulated modem: the main window with the page open
// on a log of every kind, and each call's row drawn at once as one row (the row of the older record
// it replaces taken away as one row), at its sorted place, with the user's selection and first
// row on screen kept, in English and in German after a switch; the log file holds the call.
#include "Bundle.h"
#include "CallRecordController.h"
#include "CallRecordModel.h"
#include "CallRecordPage.h"
#include "CallRecordStore.h"
#include "CocoaExt.h"
#include "CompoundCallController.h"
#include "MainWindowFixture.h"
#include "ModemCallers.h"
#include "Neighbourhood.h"
#include "NoWaitingAlertInHandlers.h"
#include "NotificationCenter.h"
#include "NotificationTables.h"
#include "PhonebookNeighbour.h"
#include "Plist.h"
#include "ShippedWording.h"
#include "SimulatorControl.h"
#include "TestSupport.h"
#include "TokenListReader.h"
#include "WordGlobe.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCollator>
#include <QDBusArgument>
#include <QDateTime>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::waitUntil;

constexpr int kPerKind = 60;
const QStringList kKinds = {QStringLiteral("missedCall"), QStringLiteral("recivedCall"), QStringLiteral("dialedCall")};
// Numbers with an older record in the log, one per kind: a call of one replaces it when the log
// keeps one record per number.
const QString kMissedNumber = QStringLiteral("5550777");
const QString kReceivedNumber = QStringLiteral("5550300");
const QString kDialledNumber = QStringLiteral("5550100");
const QString kContactName = QStringLiteral("Carol Example");

class RecordPageArrivals : public ModemWindowFixture, public ::testing::WithParamInterface<bool> {
protected:
  NoWaitingAlertInHandlers noWaitingAlerts;

  bool sameNumberOnce() const { return GetParam(); }
  QVariantMap settingsOverrides() const override {
    return {{"RecordSamePhoneOnce", sameNumberOnce()},
            {"Call", QVariantMap{{"SupportMultipleCall", false}, {"SupportCallWait", false}}}};
  }

  CompoundCallController *call() const { return g_CompoundCallController; }
  CallRecordController *log() const { return g_CallRecordController; }
  CallRecordPage *page() const { return log()->page; }
  QTableView *view() const { return page()->callRecordView; }
  QAbstractItemModel *model() const { return view()->model(); }
  QString logPath() const { return dir.filePath(QStringLiteral("ModemList/callRecordData.plist")); }

  // A log of every kind, `kPerKind` each with numbers of their own ("0301000NN" missed, "0302000NN"
  // received, "0303000NN" dialled), and first an older record of each rung number.
  void writeLog() const {
    const QDateTime start(QDate(2024, 3, 1), QTime(9, 0), QTimeZone::utc());
    QVariantList records;
    const QStringList rung = {kMissedNumber, kReceivedNumber, kDialledNumber};
    for (int kind = 0; kind < 3; ++kind)
      records << QVariantMap{{"mobilephone", rung.at(kind)},
                             {"date", start.addSecs(kind)},
                             {"calltime", QStringLiteral("00:00:07")},
                             {"callType", kKinds.at(kind)}};
    for (int i = 0; i < kPerKind; ++i)
      for (int kind = 0; kind < 3; ++kind)
        records << QVariantMap{{"mobilephone", QStringLiteral("030") + QString::number(kind + 1) +
                                                   QStringLiteral("000") +
                                                   QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))},
                               {"date", start.addSecs(3600 + i * 60 + kind)},
                               {"calltime", QStringLiteral("00:01:%1").arg(i, 2, 10, QLatin1Char('0'))},
                               {"callType", kKinds.at(kind)}};
    Plist::writeFile(logPath(), records);
    // A PC contact for the received calls' number: its rows are named.
    const QVariantList group = {QVariantMap{{"groupname", "Friends"}},
                                QVariantMap{{"username", kContactName}, {"mobilephone", kReceivedNumber}}};
    Plist::writeFile(dir.filePath(QStringLiteral("ModemList/phoneBook.plist")), QVariantList{QVariant(group)});
  }

  bool control(const char *method, const QVariantList &args = {}) {
    return backend->control(QLatin1String(method), args).value(0).toBool();
  }
  int callerCount() const {
    const QList<SimCaller> list = calltest::callersOf(*backend);
    return int(list.size());
  }
  bool stageBecomes(int stage) {
    return waitUntil([this, stage] { return call()->callStage() == stage; });
  }

  // The window up on the Record page, the log read, the modem's voice and SIM ready.
  bool start() {
    writeLog();
    Bundle::setMainBundlePath(testsupport::buildBundlePath()); // the plug-in's list of every kind
    if (!launch(QStringLiteral("sim-ready")))
      return false;
    parts.window->resize(900, 600);
    parts.window->show();
    parts.tabs->setCurrentIndex(NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, QStringLiteral("Record")));
    return waitUntil([this] {
      return call()->isVoiceOverUsbEnabled() && call()->isSimReady() && !log()->isLoadingRecords() &&
             page()->isVisible() && log()->searchUser(kReceivedNumber) == kContactName;
    });
  }

  // Calls ending through the modem, as the log names them.
  void missedCall(const QString &number) {
    ASSERT_TRUE(control("Ring", {number}));
    ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
    ASSERT_TRUE(control("RemoteHangup", {0}));
    ASSERT_TRUE(stageBecomes(0));
  }
  void receivedCall(const QString &number) {
    ASSERT_TRUE(control("Ring", {number}));
    ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
    call()->answerCall();
    ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
    ASSERT_TRUE(control("RemoteHangup", {0}));
    ASSERT_TRUE(stageBecomes(0));
  }
  void dialledCall(const QString &number) {
    call()->page->dialNumber->setText(number);
    call()->selectDialCallStyle(call()->page->dial);
    ASSERT_TRUE(waitUntil([this] { return callerCount() == 1; }));
    ASSERT_TRUE(control("RemoteAnswer"));
    ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
    call()->hangClicked();
    ASSERT_TRUE(stageBecomes(0));
  }

  void showKind(int kind) {
    page()->recordAtPos->button(kind)->click();
    QCoreApplication::processEvents();
  }
  std::string cell(int row, int column) const { return model()->index(row, column).data().toString().toStdString(); }
  // The texts the table draws in one row.
  std::string rowTexts(int row) const {
    QStringList cells;
    for (int column = 0; column < model()->columnCount(); ++column)
      cells << model()->index(row, column).data().toString();
    return cells.join(QStringLiteral(" | ")).toStdString();
  }
  // Which record a row draws, whatever the language: its number and duration.
  std::string recordOf(int row) const { return cell(row, 1) + " " + cell(row, 3); }
  std::vector<std::string> drawnRows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < model()->rowCount(); ++row)
      rows.push_back(rowTexts(row));
    return rows;
  }
  QList<int> selectedRows() const {
    QList<int> rows;
    for (const QModelIndex &index : view()->selectionModel()->selectedRows())
      rows << index.row();
    return rows;
  }
  std::string headers() const {
    QStringList out;
    for (int column = 0; column < model()->columnCount(); ++column)
      out << model()->headerData(column, Qt::Horizontal).toString();
    return out.join(QStringLiteral(" | ")).toStdString();
  }
  // The records of the log file with this number and kind.
  int onDisk(const QString &number, const QString &kind) const {
    log()->waitForLogWritten(); // the log is written beside the window
    QVariant root;
    Plist::readFile(logPath(), &root);
    int count = 0;
    for (const QVariant &r : root.toList())
      count += r.toMap().value("mobilephone").toString() == number && r.toMap().value("callType").toString() == kind;
    return count;
  }
  int plugInRows() const {
    auto *list = page()->findChild<QListView *>(QStringLiteral("CallRecordBundleList"));
    return list ? list->model()->rowCount() : -1;
  }

  // The user's place in the list: a row chosen and the list scrolled so that it is not at its
  // start. Answers the chosen row's texts and the first row on screen's.
  std::pair<std::string, std::string> choosePlace(int selected, int firstShown) {
    view()->selectRow(selected);
    view()->verticalScrollBar()->setValue(firstShown);
    QCoreApplication::processEvents();
    EXPECT_GT(view()->verticalScrollBar()->value(), 0) << "the list is long enough to scroll";
    return {recordOf(selected), recordOf(view()->rowAt(0))};
  }
  // The same place after the change: the chosen row's record still chosen, alone, and the same
  // record first on screen.
  void expectPlaceKept(const std::pair<std::string, std::string> &place, const char *what) {
    const QList<int> rows = selectedRows();
    ASSERT_EQ(rows.size(), 1) << what;
    EXPECT_EQ(recordOf(rows.first()), place.first) << what << ": the selection";
    EXPECT_EQ(recordOf(view()->rowAt(0)), place.second) << what << ": the first row on screen";
    EXPECT_TRUE(page()->deleteBtn->isEnabled()) << what;
  }
};

// Each kind of call ending while its kind is shown: one row more at the end (the older row of its
// number gone when the log keeps one), the place kept, the row's texts those of the log, the file
// holding the call; and a call of another kind draws nothing new on the page.
TEST_P(RecordPageArrivals, ACallEndingWhileItsKindIsShownIsOneRowAtOnce) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  struct Case {
    const char *what;
    int shown;
    std::function<void()> call;
    QString number;
    QString kind; // of the record made
    // Rows of the shown kind the call adds; and takes away when the log keeps one per number.
    int added, replacedWhenOnce;
  };
  const QList<Case> cases{
      {"a missed call", 0, [this] { missedCall(kMissedNumber); }, kMissedNumber, kKinds.at(0), 1, 1},
      {"a received call", 1, [this] { receivedCall(kReceivedNumber); }, kReceivedNumber, kKinds.at(1), 1, 1},
      {"a dialled call", 2, [this] { dialledCall(kDialledNumber); }, kDialledNumber, kKinds.at(2), 1, 1},
      {"a missed call while the dialled calls are shown", 2, [this] { missedCall(QStringLiteral("5550901")); },
       QStringLiteral("5550901"), kKinds.at(0), 0, 0},
      // Not missed either: it replaces the number's dialled record, whose row goes.
      {"a received call of a dialled number while the dialled calls are shown", 2,
       [this] { receivedCall(kDialledNumber); }, kDialledNumber, kKinds.at(1), 0, 1},
  };
  for (const Case &c : cases) {
    showKind(c.shown);
    const int before = model()->rowCount();
    const int logBefore = int(log()->recordList().size());
    const int sameBefore = onDisk(c.number, c.kind);
    const auto place = choosePlace(20, 10);
    QSignalSpy inserted(model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
    c.call();
    ASSERT_FALSE(HasFatalFailure()) << c.what;
    const int replaced = sameNumberOnce() ? c.replacedWhenOnce : 0;
    EXPECT_EQ(reset.count(), 0) << c.what << ": no reset of the whole list";
    EXPECT_EQ(inserted.count(), c.added) << c.what;
    EXPECT_EQ(removed.count(), replaced) << c.what;
    for (const QList<QVariant> &rows : inserted) {
      EXPECT_EQ(rows.at(1).toInt(), rows.at(2).toInt()) << c.what << ": one row";
    }
    ASSERT_EQ(model()->rowCount(), before + c.added - replaced) << c.what;
    expectPlaceKept(place, c.what);
    if (c.added) {
      const int last = model()->rowCount() - 1;
      EXPECT_EQ(cell(last, 0), (c.number == kReceivedNumber ? kContactName : c.number).toStdString())
          << c.what << ": the contact's name, or the number without one";
      EXPECT_EQ(cell(last, 1), c.number.toStdString()) << c.what;
      EXPECT_FALSE(cell(last, 2).empty()) << c.what;
      EXPECT_EQ(cell(last, 3).substr(0, 6), "00:00:") << c.what;
      // Drawn: brought into view, the row is on screen.
      const QModelIndex index = model()->index(model()->rowCount() - 1, 1);
      view()->scrollTo(index);
      QCoreApplication::processEvents();
      EXPECT_TRUE(view()->viewport()->rect().intersects(view()->visualRect(index))) << c.what;
    }
    // What is drawn is what the log holds: the kind picked again draws the same rows.
    const std::vector<std::string> drawn = drawnRows();
    showKind(c.shown);
    EXPECT_TRUE(drawn == drawnRows()) << c.what;
    // The file and the plug-in's list of every kind hold the call.
    const int sameReplaced = sameNumberOnce() && sameBefore > 0 ? 1 : 0;
    EXPECT_EQ(onDisk(c.number, c.kind), sameBefore + 1 - sameReplaced) << c.what;
    EXPECT_EQ(int(log()->recordList().size()), logBefore + 1 - (sameNumberOnce() ? c.replacedWhenOnce : 0)) << c.what;
    EXPECT_EQ(plugInRows(), int(log()->recordList().size())) << c.what;
  }
}

// Sorted by a column, a new row goes to its sorted place, above the rows on screen: the rows stay
// sorted and the user still sees and has chosen the same records.
TEST_P(RecordPageArrivals, ANewRowGoesToItsSortedPlace) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  showKind(1);
  emit view()->horizontalHeader()->sectionClicked(1); // by number
  ASSERT_EQ(cell(0, 1), "030200000");
  const auto place = choosePlace(45, 35);
  QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
  QSignalSpy inserted(model(), &QAbstractItemModel::rowsInserted);
  const QString number = QStringLiteral("03020003055"); // after 030200030, before 030200031
  receivedCall(number);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(reset.count(), 0);
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted.first().at(1).toInt(), 31);
  EXPECT_EQ(cell(31, 1), number.toStdString());
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  for (int row = 1; row < model()->rowCount(); ++row) {
    EXPECT_LE(collator.compare(model()->index(row - 1, 1).data().toString(), model()->index(row, 1).data().toString()),
              0)
        << row;
  }
  expectPlaceKept(place, "sorted");
  EXPECT_EQ(onDisk(number, kKinds.at(1)), 1);
}

// After a switch to German while the page is open: the headers in German, the same rows and the
// user's place kept, and a missed call drawn as its row.
TEST_P(RecordPageArrivals, AfterASwitchToGermanTheRowsAndThePlaceStayAndACallIsDrawn) {
  testsupport::WordsPutBack putBack;
  if (!start())
    GTEST_SKIP() << "no session bus";
  showKind(0);
  const std::string english = headers();
  EXPECT_EQ(english, "Name | Phone Number | Date/Time | Call Duration");
  const auto place = choosePlace(20, 10);
  const std::vector<std::string> before = drawnRows();
  const std::string englishDate = cell(0, 2);
  TokenListReader::Result german;
  const QString list = testsupport::sourcePath(QStringLiteral("resources/German.lproj/LanguageTokenList.txt"));
  ASSERT_TRUE(TokenListReader::readFile(list, &german));
  ASSERT_TRUE(Word_Globe_Init(list));
  NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kUpdateLanguage));
  QStringList germanHeaders;
  for (const char *key : {"Name", "Phone Number", "Date/Time", "Call Duration"})
    germanHeaders << german.table.value(QLatin1String(key));
  EXPECT_EQ(headers(), germanHeaders.join(QStringLiteral(" | ")).toStdString());
  EXPECT_NE(headers(), english);
  ASSERT_EQ(size_t(model()->rowCount()), before.size());
  EXPECT_EQ(recordOf(0), kMissedNumber.toStdString() + " 00:00:07") << "the same rows";
  EXPECT_NE(cell(0, 2), englishDate) << "the dates are worded again";
  expectPlaceKept(place, "after the switch");
  QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
  missedCall(QStringLiteral("5550902"));
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(reset.count(), 0);
  ASSERT_EQ(size_t(model()->rowCount()), before.size() + 1);
  EXPECT_EQ(cell(model()->rowCount() - 1, 1), "5550902");
  expectPlaceKept(place, "a call after the switch");
  EXPECT_EQ(onDisk(QStringLiteral("5550902"), kKinds.at(0)), 1);
  // What is drawn is what the log holds in German: the kind picked again draws the same rows.
  const std::vector<std::string> drawn = drawnRows();
  showKind(0);
  EXPECT_TRUE(drawn == drawnRows());
}

// A phonebook that gains a name for a shown number (read again after someone wrote it): the rows
// of that number are named where they are, the selection and place kept, the list not reset.
TEST_P(RecordPageArrivals, ANameArrivingNamesTheShownRowsInPlace) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  showKind(0);
  ASSERT_EQ(cell(0, 1), kMissedNumber.toStdString());
  ASSERT_EQ(cell(0, 0), kMissedNumber.toStdString());
  const auto place = choosePlace(20, 10);
  QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
  QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
  const QVariantList group = {QVariantMap{{"groupname", "Friends"}},
                              QVariantMap{{"username", "Dave Example"}, {"mobilephone", kMissedNumber}}};
  Plist::writeFile(dir.filePath(QStringLiteral("ModemList/phoneBook.plist")), QVariantList{QVariant(group)});
  ASSERT_NE(Neighbourhood::phonebook(), nullptr);
  Neighbourhood::phonebook()->reloadPCPhoneList();
  ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; })) << "the view is told to draw the names again";
  EXPECT_EQ(cell(0, 0), "Dave Example");
  EXPECT_EQ(reset.count(), 0);
  expectPlaceKept(place, "a name arriving");
}

// An unplug while the page is open: the rows are the log's still, the selection kept; what needs
// the modem is greyed, Delete is not.
TEST_P(RecordPageArrivals, AnUnplugKeepsTheRowsAndTheSelection) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  showKind(2);
  const std::vector<std::string> before = drawnRows();
  view()->selectRow(3);
  ASSERT_TRUE(page()->DialVoBtn->isEnabled());
  const std::string chosen = recordOf(3);
  QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(waitUntil([this] { return !call()->isDeviceOnline(); }));
  ASSERT_TRUE(waitUntil([this] { return !page()->DialVoBtn->isEnabled(); }));
  EXPECT_TRUE(drawnRows() == before);
  EXPECT_EQ(reset.count(), 0);
  const QList<int> rows = selectedRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(recordOf(rows.first()), chosen);
  EXPECT_FALSE(page()->SMSBtn->isEnabled());
  EXPECT_TRUE(page()->deleteBtn->isEnabled());
}

// A call into the log costs its own record: no list the log keeps is shared with the page, the
// plug-in or anyone the log's list was posted to, so adding one never copies the whole log on the
// main thread. The page shows it as one row more and the plug-in's list, its own, as one more.
TEST_P(RecordPageArrivals, ACallCopiesNoListOfTheLog) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  showKind(0);
  // What others were handed (the plug-in's list among them) is held, as they hold it.
  QVariantList held;
  NotificationCenter::defaultCenter().addObserver(
      &owner, QStringLiteral("readCallRecords"), nullptr,
      [&held](const Notification &n) { held = n.userInfo.value(QStringLiteral("readCallRecords")).toList(); });
  log()->loadCallRecords(); // posts the log to the plug-in again
  ASSERT_FALSE(held.isEmpty());
  showKind(0);
  const CallRecordStore &store = log()->store();
  EXPECT_TRUE(store.records().isDetached()) << "the log's list is shared with a list handed out";
  EXPECT_TRUE(store.kindList(kKinds.at(0)).isDetached()) << "the missed calls' list is shared with the page";
  const qsizetype rowsBefore = model()->rowCount(), heldBefore = held.size(), plugInBefore = plugInRows();
  QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
  QSignalSpy inserted(model(), &QAbstractItemModel::rowsInserted);
  missedCall(QStringLiteral("5550903"));
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(model()->rowCount(), rowsBefore + 1);
  EXPECT_EQ(cell(int(rowsBefore), 1), "5550903");
  EXPECT_EQ(held.size(), heldBefore) << "a list handed out is its holder's";
  EXPECT_EQ(plugInRows(), plugInBefore + 1);
  EXPECT_TRUE(store.records().isDetached());
  EXPECT_TRUE(store.kindList(kKinds.at(0)).isDetached());
}

// At the main window's default width (800 px, the side list beside the log) every column shows its
// whole header and its texts, a long number among them, with no sideways scroll bar: in English,
// in German and after the switch back. The font is a desktop's usual one, a point larger than the
// bare default, as the window meets it.
// The number column keeps room for any thirteen-digit number whatever the rows hold, the measured
// columns take no more than their header and texts need, and the name takes the rest. Under
// openbox the same window leaves the table 9 px less than here: when the name and number shared
// the rest, and the duration was widened to the number's header, "+4917012345678" was cut there.
TEST_P(RecordPageArrivals, AtTheDefaultWidthEveryColumnShowsItsWholeText) {
  testsupport::WordsPutBack putBack;
  const QFont appFont = QApplication::font();
  const auto fontBack = qScopeGuard([&appFont] { QApplication::setFont(appFont); });
  QFont desktop = appFont;
  desktop.setPointSize(10);
  QApplication::setFont(desktop);
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->resize(800, 600);
  const QString longNumber = QStringLiteral("+4917012345678");
  missedCall(longNumber);
  ASSERT_FALSE(HasFatalFailure());
  showKind(0);
  const auto check = [this, &longNumber](const char *language) {
    SCOPED_TRACE(language);
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([this] { return view()->width() < 700; })) << "the window is 800 px wide";
    QHeaderView *header = view()->horizontalHeader();
    const QFontMetrics metrics(view()->font());
    // A cell draws its text inside a margin of 3 px on each side.
    const auto room = [&metrics](const QString &text) { return metrics.horizontalAdvance(text) + 6; };
    int widestNumber = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
      widestNumber = qMax(widestNumber, room(QLatin1Char('+') + QString(13, QLatin1Char(digit))));
    EXPECT_GE(view()->columnWidth(1), widestNumber) << "a thirteen-digit number is cut";
    int sum = 0;
    bool longNumberSeen = false;
    for (int column = 0; column < model()->columnCount(); ++column) {
      const int width = view()->columnWidth(column);
      sum += width;
      EXPECT_GE(width, header->sectionSizeHint(column))
          << column << ": the header \"" << model()->headerData(column, Qt::Horizontal).toString().toStdString()
          << "\" is cut";
      int needed = qMax(header->sectionSizeHint(column), column == 1 ? widestNumber : 0);
      for (int row = 0; row < model()->rowCount(); ++row) {
        const QString text = model()->index(row, column).data().toString();
        longNumberSeen = longNumberSeen || text == longNumber;
        needed = qMax(needed, room(text));
        EXPECT_GE(width, room(text)) << column << ": " << text.toStdString();
        if (width < room(text))
          break;
      }
      // The date may hold a longer month's name than the rows show; the number and duration
      // give what they do not need to the name.
      if (column == 1 || column == 3) {
        EXPECT_LE(width, needed + 3) << column << ": wider than its header and texts need";
      }
    }
    EXPECT_TRUE(longNumberSeen);
    EXPECT_LE(sum, view()->viewport()->width()) << "the columns run past the table";
    EXPECT_GE(sum, view()->viewport()->width() - 1) << "the name leaves part of the table empty";
    EXPECT_FALSE(view()->horizontalScrollBar()->isVisible());
  };
  check("English");
  const auto switchTo = [](const char *language) {
    ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(
        QStringLiteral("resources/%1.lproj/LanguageTokenList.txt").arg(QLatin1String(language)))));
    NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kUpdateLanguage));
  };
  switchTo("German");
  check("German");
  switchTo("English");
  check("English after German");
}

// A hostile log: a call from a number of 200,000 digits leaves the table's columns, the table and
// the side list as wide as a log of the longest ordinary numbers does; the number is elided in its cells
// and rows. The side list used to take the whole number's width as its least width and pushed the
// table aside.
TEST_P(RecordPageArrivals, AHostileNumberWidensNoColumnNorTheSideList) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->resize(800, 600);
  ASSERT_TRUE(waitUntil([this] { return parts.window->width() == 800; }));
  const auto record = [](const QString &number) {
    return QVariantMap{{"mobilephone", number},
                       {"date", QDateTime::currentDateTimeUtc()},
                       {"calltime", QStringLiteral("00:00:00")},
                       {"callType", QStringLiteral("missedCall")}};
  };
  auto *list = page()->findChild<QListView *>(QStringLiteral("CallRecordBundleList"));
  ASSERT_NE(list, nullptr);
  const auto columns = [this] {
    QList<int> out;
    for (int column = 0; column < model()->columnCount(); ++column)
      out << view()->columnWidth(column);
    return out;
  };
  // The longest number a network hands over: a plus and twenty digits, whole.
  log()->addCallRecord(record(QLatin1Char('+') + QString(20, QLatin1Char('8'))));
  showKind(0);
  QCoreApplication::processEvents();
  const QList<int> saneColumns = columns();
  const int saneTable = view()->width(), saneList = list->minimumWidth();
  log()->addCallRecord(record(QString(200000, QLatin1Char('7'))));
  showKind(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(columns(), saneColumns);
  // The side list's row ends in a mark where the number was cut short: a few pixels at most.
  EXPECT_NEAR(list->minimumWidth(), saneList, 4);
  EXPECT_NEAR(view()->width(), saneTable, 4);
  EXPECT_LE(parts.window->minimumSizeHint().width(), 800);
}

// Delete on a sorted page while a call ends during its question: the call's row lands above the
// chosen one, and OK deletes the record chosen when the user was asked, not the one that moved
// into its row; every other record stays, the new call among them, in the log file too.
TEST_P(RecordPageArrivals, DeleteActsOnTheRecordChosenWhenAsked) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  struct Case {
    const char *what;
    int column;     // the header clicked
    QString caller; // sorts above every row shown in that column
  };
  const QList<Case> cases{
      {"sorted by number", 1, QStringLiteral("0100100")},
      {"sorted by duration (a missed call lasts nothing)", 3, QStringLiteral("5550911")},
  };
  const auto fileRecords = [this] {
    log()->waitForLogWritten();
    QVariant root;
    Plist::readFile(logPath(), &root);
    QStringList out;
    for (const QVariant &r : root.toList())
      out << r.toMap().value("mobilephone").toString() + QLatin1Char(' ') + r.toMap().value("callType").toString() +
                 QLatin1Char(' ') + r.toMap().value("calltime").toString();
    std::sort(out.begin(), out.end());
    return out;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    showKind(0);
    emit view()->horizontalHeader()->sectionClicked(c.column);
    QCoreApplication::processEvents();
    const int chosenRow = 5;
    view()->selectRow(chosenRow);
    QCoreApplication::processEvents();
    const std::string chosen = recordOf(chosenRow);
    const QString chosenNumber = model()->index(chosenRow, 1).data().toString();
    QStringList expected = fileRecords();
    ASSERT_EQ(expected.removeAll(chosenNumber + QStringLiteral(" missedCall ") +
                                 model()->index(chosenRow, 3).data().toString()),
              1);
    bool rung = false;
    answers.reset(); // the old script restores the windows as it goes
    answers = std::make_unique<ScriptedAnswers>([&](const ModalQuestion &question) {
      // Only the delete question brings the call; anything the call itself asks is answered OK.
      if (rung || !question.message.contains(QStringLiteral("delete the selected call")))
        return int(ModalQuestions::kDefaultAnswer);
      rung = true;
      // The end of a missed call as the call page hands it to the log (the modem's packages are
      // not taken while a scripted answer runs).
      log()->addCallRecord({{"mobilephone", c.caller},
                            {"date", QDateTime::currentDateTimeUtc()},
                            {"calltime", QStringLiteral("00:00:00")},
                            {"callType", kKinds.at(0)}});
      // The call's row is drawn above the chosen one while the question is open: the chosen
      // record moved down, another now lies in its row. (Rows of equal duration keep no order
      // among themselves, so the call's row is found, not taken from the top.)
      int callRow = -1;
      for (int row = 0; row < model()->rowCount() && callRow < 0; ++row)
        if (cell(row, 1) == c.caller.toStdString())
          callRow = row;
      EXPECT_GE(callRow, 0);
      EXPECT_LT(callRow, chosenRow);
      EXPECT_NE(recordOf(chosenRow), chosen) << "the chosen record still in its row";
      return 1;
    });
    const int rows = model()->rowCount();
    log()->deleteRecords();
    ASSERT_TRUE(rung);
    EXPECT_EQ(model()->rowCount(), rows) << "one row came, one went";
    for (int row = 0; row < model()->rowCount(); ++row)
      ASSERT_NE(recordOf(row), chosen) << "the chosen record is still shown";
    EXPECT_EQ(onDisk(chosenNumber, kKinds.at(0)), 0) << "the chosen record is still in the file";
    QStringList after = fileRecords();
    // The whole entry matches (a list's indexOf takes only an exact match): the call's duration
    // is whatever the page wrote.
    const qsizetype call = after.indexOf(QRegularExpression(c.caller + QStringLiteral(" missedCall .*")));
    ASSERT_GE(call, 0) << "the call that ended is in the file; the file differs by: " << [&] {
      QStringList odd;
      for (const QString &r : after)
        if (!expected.contains(r))
          odd << QStringLiteral("+") + r;
      for (const QString &r : expected)
        if (!after.contains(r))
          odd << QStringLiteral("-") + r;
      return odd.join(QStringLiteral(", ")).toStdString();
    }();
    after.removeAt(call);
    EXPECT_EQ(after, expected) << "every other record stays";
  }
}

INSTANTIATE_TEST_SUITE_P(SamePhoneOnce, RecordPageArrivals, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return info.param ? std::string("OneRecordPerNumber") : std::string("EveryCall");
                         });

} // namespace
