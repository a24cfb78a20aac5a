// Reading messages changes those records alone: in the held lists at once, in the file beside the
// main thread, and the next arrival is still taken as one record. After read marks (one, a
// selection, all), arrivals and changes in other boxes in any order, the file, the held lists and
// the table equal a fresh load.
#include "SafeFile.h"
#include "SmsPcListFixture.h"
#include "SmsRecord.h"
#include "TestSupport.h"
#include "WriterGate.h"

#include <QFileInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <condition_variable>
#include <mutex>

#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>

namespace {

// A record as another writer may store it: with the keys the reader sets itself (its place, the
// shown name) already in it.
QVariantMap withReadersKeys(QVariantMap record) {
  record.insert("index", 999);
  QVariantMap summary = record.value("concatSmsInfo").toMap();
  summary.insert("username", "Somebody");
  record.insert("concatSmsInfo", summary);
  return record;
}

class ReadMarks : public SmsPcListFixture {
protected:
  // An unread InBox of both forms with a long message and a flat one among them, and an
  // ImportantBox, which comes before the InBox in the file's text.
  void writeList(int count) {
    SmsPcListFixture::writeList(
        count, [](int i) { return i % 10 == 3 || i % 4 != 1; },
        {{"ImportantBox", QVariantList{records::single("kept", "+1444", 0), records::single("kept too", "+1445", 0)}},
         {"OutBox", QVariantList{records::single("sent", "+1999", 1)}}},
        [](int i, QVariantMap record) { return i % 10 == 5 ? withReadersKeys(record) : record; });
  }

  // Reads the held records of `box` at `places` that are unread, as the tab does.
  int read(int box, const QList<int> &places) {
    QList<QPair<QVariantMap, QVariantMap>> changes;
    const QVariantList list = service->pcList(box);
    for (int at : places) {
      QVariantMap record = list.value(at).toMap();
      const QVariantMap held = record;
      if (SMSController::readNewMessage(record))
        changes.append({held, record});
    }
    return service->changePcRecords(box, changes);
  }

  void arrive(int n) {
    ASSERT_TRUE(ListFile::prepend(pcPath(), "InBox", arrivalRecord(n)));
    // One record read, not the list.
    EXPECT_EQ(service->takePcInBoxArrival(), 1) << "arrival " << n;
  }

  void arriveTold(int n) {
    SmsPcListFixture::arriveTold(arrivalRecord(n), QStringLiteral("+1777%1").arg(n),
                                 QStringLiteral("arrival %1").arg(n));
  }
};

TEST_F(ReadMarks, ReadsAndArrivalsInAnyOrderEqualAFreshLoadAndArrivalsStayOneRecord) {
  // r: read some, R: read all, a: an arrival, i: a change in the ImportantBox, w: the writes
  // done before going on.
  const char *const runs[] = {"ra", "ar", "rrra", "rarara", "Ra", "aRa", "ia", "iraa", "raia", "rwa", "raRwa"};
  for (const char *run : runs) {
    SCOPED_TRACE(run);
    writeList(60);
    startService();
    int n = 0, k = 0;
    for (const char *step = run; *step; ++step) {
      switch (*step) {
      case 'r':
        // Three neighbours hold an unread message at least; the last is read on a later run too.
        EXPECT_GT(read(InBox, {3 * k, 3 * k + 1, 3 * k + 2, 58}), 0);
        ++k;
        break;
      case 'R': {
        QList<int> all;
        for (int i = 0; i < service->pcList(InBox).size(); ++i)
          all << i;
        read(InBox, all);
        EXPECT_EQ(service->pcUnreadCount(InBox), 0);
        break;
      }
      case 'a':
        arrive(++n);
        break;
      case 'i':
        EXPECT_EQ(read(ImportantBox, {0, 1}), 2);
        break;
      case 'w':
        service->waitForPcWrites();
        break;
      }
    }
    expectSameAsFreshLoad(run);
    // After the writes, one more arrival is still one record.
    arrive(++n);
    expectSameAsFreshLoad(std::string(run) + " and one more arrival");
  }
}

// A record the lists no longer hold as given (read already, another record at its place) is not
// changed; the file written by another writer in between is read whole, and the change is found
// by its content there.
TEST_F(ReadMarks, AChangeFollowsItsRecordThroughOtherWriters) {
  writeList(30);
  startService();
  const QVariantMap held = service->pcList(InBox).at(4).toMap();
  QVariantMap changed = held;
  ASSERT_TRUE(SMSController::readNewMessage(changed));
  QVariantMap stranger = held;
  stranger.insert("index", 5);
  EXPECT_EQ(service->changePcRecords(InBox, {{stranger, changed}}), 0);
  // Another writer put two messages in front, and the lists have not seen them yet.
  ASSERT_TRUE(ListFile::update(pcPath(), [](QVariantMap &d) {
    QVariantList in = d.value("InBox").toList();
    in.prepend(arrivalRecord(1));
    in.prepend(arrivalRecord(2));
    d.insert("InBox", in);
    return true;
  }));
  EXPECT_EQ(service->changePcRecords(InBox, {{held, changed}}), 1);
  service->waitForPcWrites();
  QVariantMap dict;
  ASSERT_EQ(ListFile::read(pcPath(), &dict), ListFile::ReadState::Read);
  EXPECT_FALSE(SmsRecord::isUnread(dict.value("InBox").toList().at(6).toMap()));
  // The lists were not made from that file: it is read whole, and holds the change.
  EXPECT_EQ(service->takePcInBoxArrival(), -1);
  service->loadBoxinPCList();
  expectSameAsFreshLoad("after the other writer");
  EXPECT_EQ(service->pcList(InBox).size(), 32);
}

// A read of the whole list beside the main thread that began before a change was written gets
// the change all the same.
TEST_F(ReadMarks, AReadUnderWayKeepsTheChangesMadeMeanwhile) {
  writeList(200);
  startService();
  // Another writer: the list is read again beside the main thread; meanwhile a message is read.
  ASSERT_TRUE(ListFile::prepend(pcPath(), "OutBox", arrivalRecord(9)));
  service->startLoadingPcLists();
  EXPECT_EQ(read(InBox, {0, 2, 150}), 3);
  while (service->pcListsLoading())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  for (int at : {0, 2, 150})
    EXPECT_FALSE(SmsRecord::isUnread(service->pcList(InBox).at(at).toMap())) << at;
  expectSameAsFreshLoad("after the read under way");
  arrive(1);
  expectSameAsFreshLoad("after an arrival");
}

// Select all while a read of the whole list is under way and another writer has put many
// messages in front: the read takes every change, though the records changed lie far from the
// places they had, and its counts follow what changed.
TEST_F(ReadMarks, AReadUnderWayTakesEveryChangeOfRecordsMovedFarFromTheirPlaces) {
  constexpr int kHeld = 300, kPutInFront = 150;
  writeList(kHeld);
  startService();
  ASSERT_TRUE(ListFile::update(pcPath(), [](QVariantMap &d) {
    QVariantList in = d.value("InBox").toList();
    for (int n = 0; n < kPutInFront; ++n)
      in.prepend(arrivalRecord(n));
    d.insert("InBox", in);
    return true;
  }));
  service->startLoadingPcLists();
  QList<int> all;
  for (int i = 0; i < kHeld; ++i)
    all << i;
  EXPECT_GT(read(InBox, all), 0);
  while (service->pcListsLoading())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  ASSERT_EQ(service->pcList(InBox).size(), kHeld + kPutInFront);
  // Only the messages put in front are still unread.
  EXPECT_EQ(service->pcUnreadCount(InBox), kPutInFront);
  for (int at = kPutInFront; at < kHeld + kPutInFront; ++at)
    EXPECT_FALSE(SmsRecord::isUnread(service->pcList(InBox).at(at).toMap())) << at;
  expectSameAsFreshLoad("after the read under way");
}

using ReadMarksTab = ReadMarks;

// Ctrl+A and clicks in the PC InBox: every chosen message is read in the table, the lists and the
// file, and arrivals between them come in as one row each (no reset of the table).
TEST_F(ReadMarksTab, SelectAllClicksAndArrivalsKeepTheTableTheListsAndTheFileEqual) {
  writeList(120);
  startTab();
  SmsTableModel *model = sms->tableModel();
  ASSERT_EQ(model->rowCount(), 120);
  int resets = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QTableView *view = page.msgBoxList;

  view->selectRow(0);
  EXPECT_FALSE(SmsRecord::isUnread(model->rows().at(0).toMap()));
  arriveTold(1);
  expectTableIsTheFile("a click, then an arrival");

  view->setFocus();
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(view->selectionModel()->selectedRows().size(), 121);
  EXPECT_EQ(service->pcUnreadCount(InBox), 0);
  EXPECT_EQ(SmsRecord::unreadCount(model->rows()), 0);
  arriveTold(2);
  arriveTold(3);
  expectTableIsTheFile("select all, then two arrivals");
  // What the reader sets itself stays in the file as it was.
  QVariantMap dict;
  ASSERT_EQ(ListFile::read(pcPath(), &dict), ListFile::ReadState::Read);
  const QVariantMap fifth = dict.value("InBox").toList().at(3 + 5).toMap();
  EXPECT_EQ(SmsRecord::text(fifth), QStringLiteral("message 5"));
  EXPECT_FALSE(SmsRecord::isUnread(fifth));
  EXPECT_EQ(fifth.value("index").toInt(), 999);
  EXPECT_EQ(fifth.value("concatSmsInfo").toMap().value("username").toString(), QStringLiteral("Somebody"));
  EXPECT_EQ(service->pcUnreadCount(InBox), 2);

  // The arrivals are read by a click while their write may still be under way.
  view->selectRow(1);
  view->selectRow(0);
  arriveTold(4);
  expectTableIsTheFile("two clicks, then an arrival");
  EXPECT_EQ(service->pcUnreadCount(InBox), 1);
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(model->rowCount(), 124);
}

// Ctrl+A over a box read in slices takes its rows from the row numbers made beside the window
// (shared, never written): an arrival in the middle of the reads comes in as one row, and every
// message is read in the table, the counters and the file.
TEST_F(ReadMarksTab, SelectAllOfALongBoxWithAnArrivalInTheMiddleKeepsTheTableTheListsAndTheFileEqual) {
  constexpr int kHeld = SMSController::kReadAtOnce * 2;
  writeList(kHeld);
  startTab();
  SmsTableModel *model = sms->tableModel();
  ASSERT_EQ(model->rowCount(), kHeld);
  ASSERT_TRUE(testsupport::waitUntil([] { return SMSController::rowNumbersMadeFor(kHeld); }));
  int resets = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QTableView *view = page.msgBoxList;
  view->setFocus();
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(sms->readsPending());
  arriveTold(1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->readsPending(); }));
  EXPECT_EQ(resets, 0);
  ASSERT_EQ(model->rowCount(), kHeld + 1);
  // The arrival alone is unread and not chosen; the rows chosen moved down by it.
  EXPECT_EQ(view->selectionModel()->selectedRows().size(), kHeld);
  EXPECT_FALSE(view->selectionModel()->isRowSelected(0));
  EXPECT_TRUE(SmsRecord::isUnread(model->rows().at(0).toMap()));
  EXPECT_EQ(service->pcUnreadCount(InBox), 1);
  EXPECT_EQ(SmsRecord::unreadCount(model->rows()), 1);
  expectTableIsTheFile("select all of a long box with an arrival in the middle");
  // Chosen again after it: the same rows, and the arrival read.
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->readsPending(); }));
  EXPECT_EQ(service->pcUnreadCount(InBox), 0);
  expectTableIsTheFile("select all again");
}

// Every row of a long box chosen (select all), then arrivals: in the box's own order each comes
// in front (told by the backend, or taken with a load of the lists), sorted by a column each goes
// where the order puts it. The messages chosen stay chosen and the new ones are not, in the
// controller and the view, and the rows chosen are read from the very row numbers the select all
// took: an arrival costs its row, not a copy of a selection of every row.
TEST_F(ReadMarksTab, ArrivalsDuringASelectionOfEveryRowOfALongBoxKeepItsMessagesChosenWithoutCopyingIt) {
  constexpr int kLarge = testsupport::kUnderAsan ? 20000 : 100000;
  SmsPcListFixture::writeList(kLarge, [](int) { return false; }, {});
  startTab();
  SmsTableModel *model = sms->tableModel();
  QTableView *view = page.msgBoxList;
  ASSERT_EQ(model->rowCount(), kLarge);
  ASSERT_TRUE(testsupport::waitUntil([] { return SMSController::rowNumbersMadeFor(kLarge); }));
  const auto selectAll = [&] {
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->readsPending(); }));
    ASSERT_EQ(sms->chosenRows().size(), model->rowCount());
  };
  // The messages chosen: every one the table showed before the arrivals, none of the new ones.
  const auto expectChosen = [&](const QSet<QString> &arrived, const std::string &when) {
    SCOPED_TRACE(when);
    const QVariantList &rows = model->rows();
    ASSERT_EQ(sms->chosenRows().size(), rows.size() - arrived.size());
    int last = -1;
    for (int row : sms->chosenRows()) {
      ASSERT_GT(row, last);
      ASSERT_LT(row, rows.size());
      ASSERT_FALSE(arrived.contains(SmsRecord::text(rows.at(row).toMap()))) << row;
      last = row;
    }
    for (qsizetype row = 0; row < rows.size(); ++row)
      if (arrived.contains(SmsRecord::text(rows.at(row).toMap()))) {
        EXPECT_FALSE(view->selectionModel()->isRowSelected(int(row))) << row;
      }
    EXPECT_TRUE(view->selectionModel()->isRowSelected(sms->chosenRows().constFirst()));
    EXPECT_TRUE(view->selectionModel()->isRowSelected(sms->chosenRows().at(sms->chosenRows().size() - 1)));
  };

  ASSERT_NO_FATAL_FAILURE(selectAll());
  const QList<int> every = sms->chosenRows().sharedRows();
  arriveTold(1);
  ASSERT_EQ(model->rowCount(), kLarge + 1);
  arriveTold(2);
  // Taken by a load of the lists, as a change elsewhere does.
  arrive(3);
  sms->loadSmsList();
  ASSERT_EQ(model->rowCount(), kLarge + 3);
  expectChosen({"arrival 1", "arrival 2", "arrival 3"}, "in the box's own order");
  EXPECT_TRUE(sms->chosenRows().sharedRows().isSharedWith(every));

  // Sorted by the number (beside the window): the arrivals go among the rows chosen.
  sms->didClickTableColumn(QStringLiteral("mobilephone"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->sortsBeside(); }));
  ASSERT_NO_FATAL_FAILURE(selectAll());
  const QList<int> sorted = sms->chosenRows().sharedRows();
  for (const char *number : {"+155550", "+1555123"}) {
    const QString text = QStringLiteral("arrival %1").arg(QLatin1String(number));
    SmsPcListFixture::arriveTold(records::single(text, QLatin1String(number), 0), QLatin1String(number), text);
  }
  const QVariantList &shown = model->rows();
  for (const char *text : {"arrival +155550", "arrival +1555123"}) {
    const auto at = std::find_if(shown.cbegin(), shown.cend(),
                                 [&](const QVariant &r) { return SmsRecord::text(r.toMap()) == QLatin1String(text); });
    ASSERT_NE(at, shown.cend()) << text;
    EXPECT_GT(at - shown.cbegin(), 0) << text;
    EXPECT_LT(at - shown.cbegin(), shown.size() - 1) << text;
  }
  ASSERT_EQ(model->rowCount(), kLarge + 5);
  expectChosen({"arrival +155550", "arrival +1555123"}, "sorted");
  EXPECT_TRUE(sms->chosenRows().sharedRows().isSharedWith(sorted));
  expectSameAsFreshLoad("arrivals during a selection of every row");
}

// The program's way: the list is read beside the window.
class ReadMarksBeside : public ReadMarks {
protected:
  std::shared_ptr<WriterGate> gate = std::make_shared<WriterGate>();

  void SetUp() override {
    ReadMarks::SetUp();
    SmsService::setLoadsPcListsInBackground(true);
  }
  void TearDown() override {
    gate->open();
    ReadMarks::TearDown();
    SmsService::setPcWriterGateForTesting(nullptr);
    SmsService::setLoadsPcListsInBackground(false);
  }
};

// Select all over a box, then another writer changes the file and messages arrive while the
// writer still has the read marks to write: the window never waits for the writer. The list is
// read after the writes, beside the window, and the table takes it without a reset: its rows,
// selection and scroll position stay, the new messages come in front, and the table, the lists
// and the file end equal.
TEST_F(ReadMarksBeside, ArrivalsWhileTheWriterIsBusyNeitherWaitForItNorResetTheTable) {
  constexpr int kHeld = 300;
  writeList(kHeld);
  startTab();
  page.resize(900, 300);
  SmsTableModel *model = sms->tableModel();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->pcListsLoading() && model->rowCount() == kHeld; }));
  int resets = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QTableView *view = page.msgBoxList;
  QScrollBar *scroll = view->verticalScrollBar();
  // The view lays its rows out after the model has them.
  ASSERT_TRUE(testsupport::waitUntil([&] { return scroll->maximum() > 40; })) << scroll->maximum();
  scroll->setValue(40);

  SmsService::setPcWriterGateForTesting([gate = gate] { gate->pass(); });
  view->setFocus();
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(testsupport::waitUntil([&] { return gate->reached() && !sms->readsPending(); }));
  EXPECT_EQ(service->pcUnreadCount(InBox), 0);
  // Another writer puts two messages in front without a word of it: only a whole read tells.
  ASSERT_TRUE(ListFile::update(pcPath(), [](QVariantMap &d) {
    QVariantList in = d.value("InBox").toList();
    in.prepend(arrivalRecord(90));
    in.prepend(arrivalRecord(91));
    d.insert("InBox", in);
    return true;
  }));
  service->loadBoxinPCList();
  arriveTold(1);
  arriveTold(2);
  EXPECT_FALSE(gate->openedAlone()) << "the window waited for the writer";
  EXPECT_TRUE(service->pcWritesPending());
  // Nothing shown has moved meanwhile.
  EXPECT_EQ(model->rowCount(), kHeld);
  EXPECT_EQ(view->selectionModel()->selectedRows().size(), kHeld);
  EXPECT_EQ(scroll->value(), 40);

  gate->open();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->pcListsLoading() && !service->pcWritesPending(); }));
  EXPECT_FALSE(gate->openedAlone());
  EXPECT_EQ(resets, 0);
  ASSERT_EQ(model->rowCount(), kHeld + 4);
  // The rows chosen are chosen still, moved down with their messages; the new ones are not.
  const QModelIndexList chosen = view->selectionModel()->selectedRows();
  EXPECT_EQ(chosen.size(), kHeld);
  for (const QModelIndex &row : chosen)
    EXPECT_GE(row.row(), 4);
  EXPECT_EQ(scroll->value(), 40);
  EXPECT_EQ(service->pcUnreadCount(InBox), 4);
  EXPECT_EQ(SmsRecord::unreadCount(model->rows()), 4);
  expectTableIsTheFile("arrivals while the writer was busy");
  // And the next arrival is one row again.
  arriveTold(3);
  expectTableIsTheFile("one more arrival");
  EXPECT_EQ(model->rowCount(), kHeld + 5);
  EXPECT_EQ(resets, 0);
}

// The usage alert's expiry reads the usage messages still unread as a click reads them: at once in
// the held lists and the table, their records alone written beside the window (the whole list was
// read and written on the main thread); the other unread messages stay unread.
class UsageExpiryBeside : public ReadMarksBeside {
protected:
  QVariantMap settings() const override {
    return {{"SMS", QVariantMap{{"SMS_FlowValueSMSJudegeConditions",
                                 QVariantMap{{"FlowValueSMS_PhoneNumber", "10086"},
                                             {"FLowValueSMS_Bandbreite", "volume"},
                                             {"FlowValueSMS_SeventyFivePercentKey", "75%"},
                                             {"FlowValueSMS_OneHundredPercentKey1", "100%"},
                                             {"FlowValueSMS_OneHundredPercentKey2", "used up"}}}}}};
  }
};

TEST_F(UsageExpiryBeside, TheUsageMessagesAreReadARecordAtATimeBesideTheWindow) {
  constexpr int kHeld = 300;
  // Every 50th message is from the usage number: unread at either level, one read already, and
  // one from it that is no usage message.
  SmsPcListFixture::writeList(
      kHeld, [](int i) { return i != 100; }, {},
      [](int i, QVariantMap record) {
        if (i % 50 != 0)
          return record;
        const char *text = i % 100 == 0 ? "Your volume is 75% used" : "Your volume is 100% used";
        return records::single(i == 250 ? QStringLiteral("hello") : QString::fromLatin1(text), "10086",
                               i == 100 ? 1 : 0);
      });
  startTab();
  SmsTableModel *model = sms->tableModel();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->pcListsLoading() && model->rowCount() == kHeld; }));
  const int unreadBefore = service->pcUnreadCount(InBox);
  const ListFile::Identity file = ListFile::identityOf(pcPath());
  SmsService::setPcWriterGateForTesting([gate = gate] { gate->pass(); });
  sms->doWithPcUnreadFlowValueSMSAndRefreshStatusWhenFlowAlertOverTime();
  // Four usage messages unread (0, 50, 150, 200), each read at once where it is held and shown.
  EXPECT_EQ(ListFile::identityOf(pcPath()), file) << "the list was written on the main thread";
  EXPECT_EQ(service->pcUnreadCount(InBox), unreadBefore - 4);
  EXPECT_EQ(SmsRecord::unreadCount(model->rows()), unreadBefore - 4);
  for (int at : {0, 50, 150, 200})
    EXPECT_FALSE(SmsRecord::isUnread(model->rows().at(at).toMap())) << at;
  EXPECT_TRUE(SmsRecord::isUnread(model->rows().at(250).toMap()));
  gate->open();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->pcWritesPending(); }));
  EXPECT_FALSE(gate->openedAlone());
  EXPECT_GE(gate->reached(), 1);
  expectTableIsTheFile("after the expiry");
}

// A read mark whose message another writer took out before it was written had nothing left to
// change: not told as a refusal of the list (which asks the user to make room or allow writing),
// and the lists are read again as the file holds them. A refusal is still told.
TEST_F(ReadMarksBeside, AMessageTakenOutByAnotherWriterBeforeItsReadMarkIsNoRefusal) {
  writeList(40);
  startService();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->pcListsLoading(); }));
  QSignalSpy refused(service.get(), &SmsService::pcWriteRefused);
  const QVariantList held = service->pcList(InBox);
  int place = -1;
  for (int i = 0; i < held.size() && place < 0; ++i)
    if (SmsRecord::isUnread(held.at(i).toMap()))
      place = i;
  ASSERT_GE(place, 0);

  SmsService::setPcWriterGateForTesting([gate = gate] { gate->pass(); });
  ASSERT_EQ(read(InBox, {place}), 1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return gate->reached() > 0; }));
  ASSERT_TRUE(ListFile::update(pcPath(), [place](QVariantMap &d) {
    QVariantList in = d.value("InBox").toList();
    in.removeAt(place);
    d.insert("InBox", in);
    return true;
  }));
  gate->open();
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return !service->pcWritesPending() && !service->pcListsLoading() && service->pcList(InBox).size() == 39;
  }));
  EXPECT_EQ(refused.count(), 0);
  expectSameAsFreshLoad("the message taken out before its read mark");
}

// A table sorted by a column finds each selected record by its number all the same.
TEST_F(ReadMarksTab, ASortedTableReadsTheRecordsChosen) {
  writeList(40);
  startTab();
  sms->didClickTableColumn(QStringLiteral("mobilephone"));
  sms->didClickTableColumn(QStringLiteral("mobilephone"));
  SmsTableModel *model = sms->tableModel();
  QList<int> rows;
  for (int row = 0; row < model->rowCount(); row += 3)
    rows << row;
  // Each opened in turn (several chosen at once open only the first).
  for (int row : rows)
    sms->selectionDidChange({row});
  service->waitForPcWrites();
  const QVariantList shown = model->rows();
  const QVariantList held = service->pcList(InBox);
  for (int row : rows) {
    const int index = shown.at(row).toMap().value("index").toInt();
    EXPECT_FALSE(SmsRecord::isUnread(held.at(index).toMap())) << row;
    EXPECT_EQ(SmsRecord::text(held.at(index).toMap()), SmsRecord::text(shown.at(row).toMap()));
  }
  expectSameAsFreshLoad("sorted");
}

// The memory card's list: reading messages changes their text in the file and nothing else (the
// other records keep their bytes as they lie), a message another writer moved down is found near
// its place, and reads and arrivals in any order leave the list a fresh read gives.
TEST_F(ReadMarks, ACardListsReadMarkChangesItsRecordsAlone) {
  const QString card = dir.filePath("card/SMS/SmsList_TCARD.plist");
  QDir().mkpath(QFileInfo(card).absolutePath());
  QVariantList inBox;
  for (int i = 0; i < 40; ++i)
    inBox << records::single(QStringLiteral("card %1").arg(i), QStringLiteral("+1888%1").arg(i), 0);
  ASSERT_TRUE(Plist::writeFile(card, QVariantMap{{"InBox", inBox}}));
  QByteArray text;
  ASSERT_TRUE(SafeFile::readRegularFile(card, &text));
  // A spelling no writer of ours uses: a list written out whole would lose it.
  text.replace("<integer>0</integer>", "<integer>00</integer>");
  ASSERT_TRUE(SafeFile::writeAtomically(card, text));
  // As the tab holds them: numbered, named.
  const auto shown = [&](int at) {
    QVariantMap record = inBox.at(at).toMap();
    record.insert("index", at);
    QVariantMap summary = record.value("concatSmsInfo").toMap();
    summary.insert("username", "Somebody");
    record.insert("concatSmsInfo", summary);
    SMSController::readNewMessage(record);
    return record;
  };
  ASSERT_TRUE(SMSController::markReadInListFile(card, {shown(3), shown(30)}));
  QByteArray after;
  ASSERT_TRUE(SafeFile::readRegularFile(card, &after));
  const qsizetype perRecord = text.count("<integer>00</integer>") / 40;
  ASSERT_GT(perRecord, 0);
  EXPECT_EQ(after.count("<integer>00</integer>"), 38 * perRecord);
  // Another writer put two messages in front; then reads and an arrival in turn.
  ASSERT_TRUE(ListFile::prepend(card, "InBox", arrivalRecord(1)));
  ASSERT_TRUE(ListFile::prepend(card, "InBox", arrivalRecord(2)));
  ASSERT_TRUE(SMSController::markReadInListFile(card, {shown(5)}));
  ASSERT_TRUE(ListFile::prepend(card, "InBox", arrivalRecord(3)));
  ASSERT_TRUE(SMSController::markReadInListFile(card, {shown(39), shown(0)}));
  EXPECT_FALSE(SMSController::markReadInListFile(card, {records::single("gone", "+1000", 1)}));
  QVariantMap dict;
  ASSERT_EQ(ListFile::read(card, &dict), ListFile::ReadState::Read);
  QVariantList expected{arrivalRecord(3), arrivalRecord(2), arrivalRecord(1)};
  for (int i = 0; i < 40; ++i) {
    QVariantMap record = inBox.at(i).toMap();
    if (i == 0 || i == 3 || i == 5 || i == 30 || i == 39)
      SMSController::readNewMessage(record);
    expected << record;
  }
  EXPECT_EQ(dict.value("InBox").toList(), expected);
}

} // namespace
