// Messages deleted or moved out of a PC box: out of the held lists and the table's rows at once,
// the file changed beside the window where it lies, and a write the lock refused tried again
// rather than the list read whole.
#include "SmsPcListFixture.h"
#include "SmsRecord.h"
#include "TestSupport.h"
#include "WriterGate.h"

#include <QCoreApplication>
#include <QFutureWatcherBase>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

class TakeOut : public SmsPcListFixture {
protected:
  void writeList(int count) {
    SmsPcListFixture::writeList(count, [](int i) { return i % 3 == 0; },
                                {{"DeletedBox", QVariantList{records::single("deleted before", "+1444", 1)}},
                                 {"OutBox", QVariantList{records::single("sent", "+1999", 1)}}});
  }
  // The records held at `places` of `box` moved to `to` (-1: gone), as the tab does it.
  int take(int box, const QList<int> &places, int to) {
    QVariantList chosen;
    const QVariantList list = service->pcList(box);
    for (int at : places)
      chosen << list.value(at);
    return SMSController::movePcRecords(pcPath(), box, chosen, QList<int>(chosen.size(), to));
  }
  void arrive(int n) {
    ASSERT_TRUE(ListFile::prepend(pcPath(), "InBox", arrivalRecord(n)));
    EXPECT_EQ(service->takePcInBoxArrival(), 1) << "arrival " << n << " is one record";
  }
  int read(const QList<int> &places) {
    QList<QPair<QVariantMap, QVariantMap>> changes;
    const QVariantList list = service->pcList(InBox);
    for (int at : places) {
      QVariantMap record = list.value(at).toMap();
      const QVariantMap held = record;
      if (SMSController::readNewMessage(record))
        changes.append({held, record});
    }
    return service->changePcRecords(InBox, changes);
  }
};

// d: one into the DeletedBox, D: five spread over the box, g: one gone for good from the
// DeletedBox, i: one into the ImportantBox, r: a read mark, a: an arrival, w: the writes done.
TEST_F(TakeOut, DeletesMovesReadsAndArrivalsInAnyOrderEqualAFreshLoad) {
  const char *const runs[] = {"d", "da", "ad", "dDa", "rdra", "dwga", "idgad", "DDDw", "adadad", "dgigdg"};
  for (const char *run : runs) {
    SCOPED_TRACE(run);
    writeList(60);
    startService();
    int n = 0, k = 0;
    for (const char *step = run; *step; ++step) {
      const int size = int(service->pcList(InBox).size());
      switch (*step) {
      case 'd':
        EXPECT_EQ(take(InBox, {(7 * ++k) % size}, DeletedBox), 1);
        break;
      case 'D':
        EXPECT_EQ(take(InBox, {1, 9, 10, 30, size - 1}, DeletedBox), 5);
        break;
      case 'g':
        EXPECT_EQ(take(DeletedBox, {0}, -1), 1);
        break;
      case 'i':
        EXPECT_EQ(take(InBox, {2}, ImportantBox), 1);
        break;
      case 'r':
        EXPECT_GT(read({3 * k, 3 * k + 1, 3 * k + 2}), 0);
        ++k;
        break;
      case 'a':
        arrive(++n);
        break;
      case 'w':
        service->waitForPcWrites();
        break;
      }
      EXPECT_EQ(service->pcList(InBox).size(), size -
                                                   (*step == 'd' || *step == 'i' ? 1
                                                    : *step == 'D'               ? 5
                                                                                 : 0) +
                                                   (*step == 'a' ? 1 : 0))
          << "held at once";
    }
    expectSameAsFreshLoad(run);
    arrive(++n);
    expectSameAsFreshLoad(std::string(run) + " and one more arrival");
  }
}

// Taken out of a long box and put into one that has room behind its records, the file is changed
// where it lies: the same file, the same length.
TEST_F(TakeOut, ADeleteIsWrittenWhereTheListLies) {
  writeList(400);
  startService();
  // The first delete into the DeletedBox copies the list once, leaving room behind its records.
  ASSERT_EQ(take(InBox, {5}, DeletedBox), 1);
  service->waitForPcWrites();
  const ListFile::Identity before = ListFile::identityOf(pcPath());
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(take(InBox, {10 * i + 3}, DeletedBox), 1);
  ASSERT_EQ(take(InBox, {40, 41, 42}, -1), 3);
  ASSERT_EQ(take(DeletedBox, {1}, -1), 1);
  service->waitForPcWrites();
  const ListFile::Identity after = ListFile::identityOf(pcPath());
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.size, before.size);
  expectSameAsFreshLoad("deletes in place");
}

// Another writer holds the list's lock for longer than a write waits for it: the writer tries
// again until it is free. The change gets into the file, the lists are not read whole again and
// the next arrival is still one record.
TEST_F(TakeOut, AWriteRefusedForTheLockIsTriedAgainNotAnsweredByAWholeRead) {
  writeList(80);
  startService();
  static std::atomic<int> refused{0};
  refused = 0;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
    if (m.contains(QStringLiteral("locked by another writer")))
      ++refused;
  });
  const int lockFd = ::open(QFile::encodeName(pcPath() + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lockFd, 0);
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  const quint64 generation = service->pcListsGeneration();
  EXPECT_GT(read({0, 3}), 0);
  ASSERT_EQ(take(InBox, {10}, DeletedBox), 1);
  EXPECT_TRUE(testsupport::waitUntil([] { return refused > 0; })) << "the writer met the lock";
  ::flock(lockFd, LOCK_UN);
  ::close(lockFd);
  service->waitForPcWrites();
  qInstallMessageHandler(previous);
  // Taken out at once (one generation), never read again.
  EXPECT_EQ(service->pcListsGeneration(), generation + 1);
  expectSameAsFreshLoad("after the lock was let go of");
  arrive(1);
  EXPECT_EQ(service->pcListsGeneration(), generation + 1);
}

// In the tab: deleting rows of the PC InBox removes those rows (no reset): the others keep their
// places, the table, the lists and the file agree once the write is in.
TEST_F(TakeOut, DeletedRowsAreRemovedFromTheTableWithoutAReset) {
  writeList(120);
  startTab();
  SmsTableModel *model = sms->tableModel();
  ASSERT_EQ(model->rowCount(), 120);
  int resets = 0, removed = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                   [&](const QModelIndex &, int first, int last) { removed += last - first + 1; });
  const QVariantMap sixth = model->rows().at(6).toMap();
  QTableView *view = page.msgBoxList;
  const QList<QList<int>> selections = {{5}, {7, 8, 9}, {0, 50, 100}};
  int rows = 120;
  for (const QList<int> &chosen : selections) {
    view->clearSelection();
    for (int row : chosen)
      view->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QVariantList selected = sms->getSelectedMessages();
    ASSERT_EQ(selected.size(), chosen.size());
    SMSController::movePcRecords(pcPath(), InBox, selected, QList<int>(selected.size(), DeletedBox));
    sms->reFreshPCBox();
    rows -= int(chosen.size());
    EXPECT_EQ(model->rowCount(), rows);
  }
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(removed, 7);
  EXPECT_EQ(SmsRecord::text(model->rows().at(4).toMap()), SmsRecord::text(sixth))
      << "row 6 moved up by the two in front";
  expectTableIsTheFile("after three deletes");
  EXPECT_EQ(service->pcList(DeletedBox).size(), 8);
}

// A delete in the tab closes the box up where it lies: the table's rows follow at once, told as
// rows removed (the others keep their selection), and the search index, made beside the window,
// loses the records taken out rather than being made again; a search finds what a walk finds.
TEST_F(TakeOut, ADeleteKeepsTheChosenRowsAndTheSearchIndex) {
  SMSController::setSearchIndexBuildForTesting(10);
  writeList(120);
  startTab();
  SmsTableModel *model = sms->tableModel();
  ASSERT_TRUE(testsupport::waitUntil([&] { return sms->searchIndexReady(InBox); }));
  int resets = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QTableView *view = page.msgBoxList;
  view->selectionModel()->select(model->index(60, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const QString chosen = SmsRecord::text(model->rows().at(60).toMap());
  const QString gone = SmsRecord::text(model->rows().at(8).toMap());
  ASSERT_EQ(take(InBox, {5, 7, 8, 9, 119}, DeletedBox), 5);
  // Before anything reads the lists again.
  EXPECT_EQ(model->rowCount(), 115);
  EXPECT_TRUE(model->rows().isSharedWith(service->pcList(InBox)));
  const QModelIndexList selected = view->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.first().row(), 56);
  EXPECT_EQ(SmsRecord::text(model->rows().at(56).toMap()), chosen);
  EXPECT_TRUE(sms->searchIndexReady(InBox)) << "the index was not made again";
  for (const QString &key : {gone, chosen, QStringLiteral("message")})
    EXPECT_EQ(sms->searchMessagesFromCurrentBox(service->pcList(InBox), key),
              sms->scanMessages(service->pcList(InBox), key))
        << key.toStdString();
  for (const QVariant &found : sms->searchMessagesFromCurrentBox(service->pcList(InBox), gone))
    EXPECT_NE(SmsRecord::text(found.toMap()), gone);
  sms->reFreshPCBox();
  EXPECT_EQ(model->rowCount(), 115);
  EXPECT_EQ(resets, 0);
  expectTableIsTheFile("after the delete");
  SMSController::setSearchIndexBuildForTesting(-1);
}

// Select all over a box long enough to be read a slice at a time, a message arriving while the
// slices go on, then a delete of every message chosen with another arriving before the writes are
// in: the table loses exactly the rows chosen (no reset), the DeletedBox holds them, the table,
// the lists and the file end equal, and a search through the index kept over the delete finds
// what a walk finds (nothing of the messages deleted).
TEST_F(TakeOut, SelectAllThenDeleteOfALongBoxWithArrivalsInTheMiddleEqualsTheFile) {
  constexpr int kHeld = 2 * SMSController::kReadAtOnce + 100;
  SMSController::setSearchIndexBuildForTesting(10);
  writeList(kHeld);
  startTab();
  SmsTableModel *model = sms->tableModel();
  ASSERT_EQ(model->rowCount(), kHeld);
  ASSERT_TRUE(testsupport::waitUntil([&] { return sms->searchIndexReady(InBox); }));
  int resets = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QTableView *view = page.msgBoxList;
  view->setFocus();
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(sms->readsPending()) << "the selection is read in slices";
  arriveTold(arrivalRecord(1), QStringLiteral("+17771"), QStringLiteral("arrival 1"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->readsPending(); }));
  EXPECT_EQ(service->pcUnreadCount(InBox), 1) << "the arrival alone is unread";
  expectTableIsTheFile("select all with an arrival in the middle");
  // The index was kept over the reads; a search puts the arrival into it.
  sms->searchMessagesFromCurrentBox(service->pcList(InBox), QStringLiteral("arrival"));
  ASSERT_TRUE(sms->searchIndexReady(InBox));

  const QVariantList selected = sms->getSelectedMessages();
  ASSERT_EQ(selected.size(), kHeld);
  ASSERT_EQ(SMSController::movePcRecords(pcPath(), InBox, selected, QList<int>(selected.size(), DeletedBox)), kHeld);
  sms->reFreshPCBox();
  EXPECT_EQ(model->rowCount(), 1);
  arriveTold(arrivalRecord(2), QStringLiteral("+17772"), QStringLiteral("arrival 2"));
  expectTableIsTheFile("the delete with an arrival before its writes");
  EXPECT_EQ(model->rowCount(), 2);
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(service->pcList(DeletedBox).size(), kHeld + 1);
  for (const QString &key : {QStringLiteral("message 5"), QStringLiteral("arrival"), QStringLiteral("+1555")})
    EXPECT_EQ(sms->searchMessagesFromCurrentBox(service->pcList(InBox), key),
              sms->scanMessages(service->pcList(InBox), key))
        << key.toStdString();
  EXPECT_TRUE(sms->searchMessagesFromCurrentBox(service->pcList(InBox), QStringLiteral("message 5")).isEmpty());
  SMSController::setSearchIndexBuildForTesting(-1);
}

// Runs `act` once, on the main thread, when the first end of work beside it is about to be told
// there, after that work is over on its own thread: what `act` does comes between the two.
class BeforeTheEndIsTaken : public QObject {
public:
  explicit BeforeTheEndIsTaken(std::function<void(QFutureWatcherBase *)> act) : act_(std::move(act)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~BeforeTheEndIsTaken() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool acted() const { return acted_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *watcher = qobject_cast<QFutureWatcherBase *>(watched);
    if (acted_ || event->type() != QEvent::FutureCallOut || !watcher)
      return false;
    acted_ = true;
    // Its thread ends it now or soon; the main thread takes no event meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kBusyCeilingMs);
    while (watcher->isRunning() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    act_(watcher);
    return false;
  }

private:
  std::function<void(QFutureWatcherBase *)> act_;
  bool acted_ = false;
};

// The search index of a long box is made to its end beside the window, and a select all stops the
// build before the main thread has taken its end (the select all's reads wait for no build): the
// build is taken as one that did not end, the reads go on, the index is made again, and a search
// finds what a walk finds.
TEST_F(TakeOut, ASelectAllStoppingABuildThatEndedHasTheIndexMadeAgain) {
  constexpr int kHeld = 2 * SMSController::kReadAtOnce + 100;
  auto gate = std::make_shared<WriterGate>();
  SMSController::setSearchIndexBuildForTesting(10, [gate] { gate->pass(); });
  writeList(kHeld);
  startTab();
  SmsTableModel *model = sms->tableModel();
  ASSERT_EQ(model->rowCount(), kHeld);
  // The build after the load is held before it begins, until the tab is still.
  ASSERT_TRUE(testsupport::waitUntil([&] { return gate->reached() > 0; }));
  QCoreApplication::processEvents();
  ASSERT_FALSE(sms->searchIndexReady(InBox));
  QTableView *view = page.msgBoxList;
  view->setFocus();
  bool stoppedAfterItsEnd = false;
  {
    BeforeTheEndIsTaken selectAll([&](QFutureWatcherBase *build) {
      QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
      stoppedAfterItsEnd = !build->isRunning() && build->isCanceled();
    });
    gate->open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return selectAll.acted(); }));
  }
  EXPECT_TRUE(stoppedAfterItsEnd) << "the select all stopped the build after it ended";
  EXPECT_FALSE(gate->openedAlone());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->readsPending(); })) << "the reads went on";
  EXPECT_EQ(service->pcUnreadCount(InBox), 0);
  EXPECT_EQ(view->selectionModel()->selectedRows().size(), kHeld);
  ASSERT_TRUE(testsupport::waitUntil([&] { return sms->searchIndexReady(InBox); })) << "the index made again";
  for (const QString &key : {QStringLiteral("message 5"), QStringLiteral("+1555")})
    EXPECT_EQ(sms->searchMessagesFromCurrentBox(service->pcList(InBox), key),
              sms->scanMessages(service->pcList(InBox), key))
        << key.toStdString();
  expectTableIsTheFile("a select all stopping a build that had ended");
  SMSController::setSearchIndexBuildForTesting(-1);
}

} // namespace
