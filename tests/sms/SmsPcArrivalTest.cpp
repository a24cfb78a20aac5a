// A message the backend files first in the PC InBox is taken into the lists and the table as one
// record: the lists equal a fresh load after any run of arrivals, the table gains a row without
// a reset (the selection and the scroll position stay), and every file changed in another way is
// loaded whole.
#include "Neighbourhood.h"
#include "PhonebookNeighbour.h"
#include "SmsListSort.h"
#include "SmsPcListFixture.h"
#include "SmsRecord.h"
#include "TestSupport.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

class PcArrival : public SmsPcListFixture {
protected:
  // An InBox of `count` messages in both forms with a long one among them, and other boxes.
  void writeList(int count) {
    SmsPcListFixture::writeList(count, [](int i) { return i % 10 != 3 && i % 2 == 0; },
                                {{"OutBox", QVariantList{records::single("sent", "+1999", 1)}},
                                 {"DraftBox", QVariantList{records::flatDraft("draft", "+1888;")}}});
  }

  // The modem filed the message, then tells the program.
  void arrive(const QVariantMap &record, const QString &text) { arriveTold(record, QStringLiteral("+1777"), text); }

  QList<int> selectedRows() const {
    QList<int> rows;
    for (const QModelIndex &index : page.msgBoxList->selectionModel()->selectedRows())
      rows << index.row();
    return rows;
  }
};

TEST_F(PcArrival, RecordsPutInFrontAreTakenOneByOneAndEqualAFreshLoad) {
  writeList(50);
  startService();
  const QVariantMap flat = records::flatDraft("a flat arrival", "+1444;", "0");
  const QVariantMap longOne =
      records::longMessage({records::part("one ", "+1333", 0, 1), records::part("two ", "+1333", 0, 2),
                            records::part("three", "+1333", 0, 3)},
                           "+1333", 0, 3, 9);
  const QVariantList arrivals{arrivalRecord(1), flat, longOne, arrivalRecord(2), arrivalRecord(3)};
  for (const QVariant &record : arrivals) {
    ASSERT_TRUE(ListFile::prepend(pcPath(), "InBox", record));
    EXPECT_EQ(service->takePcInBoxArrival(), 1);
    // Nothing changed since: the later parts of a long message filed whole.
    EXPECT_EQ(service->takePcInBoxArrival(), 0);
    expectSameAsFreshLoad("after an arrival");
  }
  EXPECT_EQ(service->pcList(InBox).size(), 55);
  // A reload of the unchanged file keeps the lists as they are.
  service->loadBoxinPCList();
  expectSameAsFreshLoad("after a reload");
}

// Arrivals written into the room in front of the InBox where the file lies, and the one that
// finds the room used up and copies the list with new room, are each taken alone; so is one after
// a draft put first in a box that stands before the InBox, either way.
TEST_F(PcArrival, ArrivalsIntoTheRoomAndAfterItIsMadeAgainAreTakenAlone) {
  writeList(50);
  startService();
  using Way = ListFile::PrependWay;
  QList<Way> inBoxWays, draftWays;
  int arrivals = 0;
  // Until the InBox's room is made (the first arrival) and made again.
  const auto copies = [&] { return inBoxWays.size() - inBoxWays.count(Way::InPlace); };
  for (int i = 0; i < 300 && copies() < 2; ++i) {
    const bool draft = i % 5 == 4;
    const QString text = QString(1500, QLatin1Char('m')) + QString::number(i);
    Way way = Way::Parsed;
    if (draft) {
      const QVariantList inBox = service->pcList(InBox);
      ASSERT_TRUE(ListFile::prepend(pcPath(), "DraftBox", records::flatDraft(text, "+1888;", "0"), 5000, &way));
      draftWays << way;
      service->loadBoxinPCList();
      EXPECT_TRUE(service->pcList(InBox).isSharedWith(inBox)) << i << ": the InBox was not read again";
    } else {
      ASSERT_TRUE(ListFile::prepend(pcPath(), "InBox", records::single(text, "+1444", 0), 5000, &way));
      inBoxWays << way;
      ++arrivals;
      EXPECT_EQ(service->takePcInBoxArrival(), 1) << i;
    }
    expectSameAsFreshLoad(qPrintable(QStringLiteral("after prepend %1").arg(i)));
  }
  EXPECT_EQ(service->pcList(InBox).size(), 50 + arrivals);
  EXPECT_EQ(copies(), 2) << "an arrival met the room used up";
  EXPECT_GE(inBoxWays.count(Way::InPlace), 10);
  EXPECT_EQ(inBoxWays.last(), Way::Copied);
  EXPECT_GE(draftWays.count(Way::InPlace), 1);
}

// A record put into a held box (an arrival filed at its date's place further in, one put in front,
// a draft or a sent message put first in another box) is taken alone: every record keeps its place
// through its number, the unread list stays the box's in its order, and the records on the far
// side of the place are not touched (a whole box numbered again copied every record another
// holder shared and cost each arrival a pass over a million records).
TEST_F(PcArrival, ARecordPutInFurtherInOrInFrontTouchesNoRecordOnTheFarSide) {
  // Each InBox record tells its order in the file, so an insert's place is found by halves.
  const auto order = [](const QVariant &element) { return element.toMap().value("order", -1).toInt(); };
  SmsPcListFixture::writeList(
      200, [](int i) { return i % 3 == 0; },
      {{"OutBox", QVariantList{records::single("sent", "+1999", 1)}},
       {"DraftBox", QVariantList{records::flatDraft("draft 1", "+1888;"), records::flatDraft("draft 2", "+1888;")}}},
      [](int i, QVariantMap record) {
        record.insert("order", 10 * i);
        return record;
      });
  startService();
  struct Case {
    const char *name;
    QString box;
    int beforeOrder; // put in front of the InBox record of this order; -1: first in `box`
    bool unread;
  };
  const Case cases[] = {
      {"further in, behind the middle", "InBox", 1500, true},
      {"further in, near the front", "InBox", 20, true},
      {"further in, read", "InBox", 1000, false},
      {"at the end", "InBox", 1 << 30, true},
      {"in front", "InBox", -1, true},
      {"first in the DraftBox", "DraftBox", -1, false},
      {"first in the OutBox", "OutBox", -1, false},
      {"further in after those", "InBox", 600, true},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int box = smsBoxNames().indexOf(c.box);
    QVariantMap record = box == DraftBox
                             ? records::flatDraft(QStringLiteral("new draft %1").arg(n), "+1888;")
                             : records::single(QStringLiteral("put in %1").arg(n), "+1444", c.unread ? 0 : 1);
    ++n;
    qsizetype place = 0;
    if (c.beforeOrder >= 0) {
      record.insert("order", c.beforeOrder - 5);
      ASSERT_TRUE(ListFile::insertOrdered(
          pcPath(), c.box, record, [&](const QVariant &e) { return order(e) < c.beforeOrder - 5; }, &place));
    } else {
      ASSERT_TRUE(ListFile::prepend(pcPath(), c.box, record));
    }
    // A record on the longer side of the place, held elsewhere as a row or a copy holds it.
    const QVariantList held = service->pcList(box);
    const bool farBehind = place <= held.size() - place;
    const qsizetype farAt = farBehind ? held.size() - 1 : 0;
    const QVariant far = held.at(farAt);
    const qsizetype grownBefore = farBehind ? 1 : 0;
    const QVariantList inBox = service->pcList(InBox);
    if (box == InBox) {
      EXPECT_EQ(service->takePcInBoxArrival(), 1);
    } else {
      service->loadBoxinPCList();
      EXPECT_TRUE(service->pcList(InBox).isSharedWith(inBox)) << "the InBox was read again";
    }
    const QVariantList now = service->pcList(box);
    ASSERT_EQ(now.size(), held.size() + 1);
    EXPECT_EQ(SmsRecord::sharedRecord(now.at(farAt + grownBefore)), SmsRecord::sharedRecord(far))
        << "a record far from the place was changed";
    expectSameAsFreshLoad(c.name);
    // The unread list: the box's unread records in its order, each the record the box holds.
    QVariantList unread;
    for (const QVariant &r : service->pcList(InBox))
      if (SmsRecord::isUnread(r.toMap()))
        unread << r;
    const QVariantList kept = service->unreadSMSListInPc();
    ASSERT_EQ(kept.size(), unread.size());
    for (qsizetype i = 0; i < kept.size(); ++i)
      EXPECT_EQ(SmsRecord::sharedRecord(kept.at(i)), SmsRecord::sharedRecord(unread.at(i))) << i;
  }
}

// Without the writer's word (another build's writer, a word lost) only a full read can tell what
// changed; after it the next word counts again.
TEST_F(PcArrival, WithoutTheWritersWordTheListIsReadWhole) {
  writeList(40);
  startService();
  ASSERT_TRUE(ListFile::prepend(pcPath(), "InBox", arrivalRecord(1)));
  {
    QFile lock(pcPath() + ".lock");
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    lock.resize(0);
  }
  EXPECT_EQ(service->takePcInBoxArrival(), -1);
  EXPECT_EQ(service->pcList(InBox).size(), 40);
  service->loadBoxinPCList();
  expectSameAsFreshLoad("after the load");
  ASSERT_TRUE(ListFile::prepend(pcPath(), "InBox", arrivalRecord(2)));
  EXPECT_EQ(service->takePcInBoxArrival(), 1);
  expectSameAsFreshLoad("after the next arrival");
}

TEST_F(PcArrival, AFileChangedInAnyOtherWayIsLoadedWhole) {
  struct Case {
    const char *name;
    std::function<void(const QString &path)> change;
  };
  const QVariantMap partAdded = records::longMessage(
      {records::part("first half ", "+1555", 1, 1), records::part("second", "+1555", 1, 2)}, "+1555", 1, 2, 3);
  const Case cases[] = {
      {"a record changed besides the arrival",
       [](const QString &path) {
         ListFile::update(path, [](QVariantMap &dict) {
           QVariantList in = dict.value("InBox").toList();
           in[4] = records::single("changed", "+1000", 1);
           dict.insert("InBox", in);
           return true;
         });
         ListFile::prepend(path, "InBox", arrivalRecord(1));
       }},
      {"a part completing a long message listed",
       [&](const QString &path) {
         ListFile::update(path, [&](QVariantMap &dict) {
           QVariantList in = dict.value("InBox").toList();
           QVariantMap record = in.at(3).toMap();
           QVariantList parts = record.value("smsInfo").toList();
           parts << records::part("third", "+1555", 0, 3);
           record.insert("smsInfo", parts);
           in[3] = record;
           dict.insert("InBox", in);
           return true;
         });
       }},
      {"the arrival put into another box",
       [](const QString &path) { ListFile::prepend(path, "OutBox", arrivalRecord(1)); }},
      {"two arrivals at once",
       [](const QString &path) {
         ListFile::prepend(path, "InBox", arrivalRecord(1));
         ListFile::prepend(path, "InBox", arrivalRecord(2));
       }},
      {"the file rewritten by another writer",
       [](const QString &path) {
         QVariantMap dict;
         Plist::readDictionary(path, &dict);
         QVariantList in = dict.value("InBox").toList();
         in.prepend(arrivalRecord(1));
         dict.insert("InBox", in);
         Plist::writeFile(path, dict);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeList(20);
    startService();
    c.change(pcPath());
    EXPECT_EQ(service->takePcInBoxArrival(), -1);
    service->loadBoxinPCList();
    expectSameAsFreshLoad(c.name);
  }
  // The first message of an empty InBox: a full load, after which arrivals are taken again.
  ASSERT_TRUE(Plist::writeFile(pcPath(), QVariantMap{{"InBox", QVariantList()}}));
  startService();
  ListFile::prepend(pcPath(), "InBox", arrivalRecord(1));
  EXPECT_EQ(service->takePcInBoxArrival(), -1);
  service->loadBoxinPCList();
  ListFile::prepend(pcPath(), "InBox", arrivalRecord(2));
  EXPECT_EQ(service->takePcInBoxArrival(), 1);
  expectSameAsFreshLoad("after the first messages");
}

using PcArrivalTab = PcArrival;

TEST_F(PcArrivalTab, AnArrivalWhileAMessageIsSelectedKeepsTheSelectionAndTheScrollPosition) {
  writeList(300);
  startTab();
  SmsTableModel *model = sms->tableModel();
  ASSERT_EQ(model->rowCount(), 300);
  int resets = 0, inserted = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
  // A message already read: choosing it writes nothing.
  page.msgBoxList->selectRow(41);
  ASSERT_EQ(SmsRecord::text(sms->currentSMSRecord()), QStringLiteral("message 41"));
  QScrollBar *bar = page.msgBoxList->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 20);
  bar->setValue(20);

  for (int n = 1; n <= 3; ++n)
    arrive(arrivalRecord(n), QStringLiteral("arrival %1").arg(n));

  EXPECT_EQ(resets, 0);
  EXPECT_EQ(inserted, 3);
  ASSERT_EQ(model->rowCount(), 303);
  EXPECT_EQ(SmsRecord::text(model->rows().at(0).toMap()), QStringLiteral("arrival 3"));
  EXPECT_EQ(selectedRows(), QList<int>{44});
  EXPECT_EQ(SmsRecord::text(sms->currentSMSRecord()), QStringLiteral("message 41"));
  EXPECT_EQ(sms->placeOf(AT_PC, InBox, sms->currentSMSRecord()), 44);
  // What a move, a delete or a copy is handed names the message where the file holds it now.
  ASSERT_EQ(sms->getSelectedMessages().size(), 1);
  EXPECT_EQ(sms->getSelectedMessages().first().toMap().value("index").toInt(), 44);
  EXPECT_EQ(bar->value(), 20);
  // What the table and the controller hold is what a fresh load gives.
  expectTableIsTheFile("after three arrivals");

  // A long message filed whole, told part by part: one row, the selection still where it was.
  const QVariantMap longOne = records::longMessage(
      {records::part("one ", "+1333", 0, 1), records::part("two", "+1333", 0, 2)}, "+1333", 0, 2, 9);
  ASSERT_TRUE(ListFile::prepend(pcPath(), "InBox", longOne));
  for (int seq = 1; seq <= 2; ++seq) {
    SmsArrivalRecord r;
    r.position = AT_PC;
    r.number = QStringLiteral("+1333");
    r.stamp = QStringLiteral("26121112000032");
    r.text = seq == 1 ? QStringLiteral("one ") : QStringLiteral("two");
    r.concat = true;
    r.ref8 = 9;
    r.total = 2;
    r.sequence = quint8(seq);
    sms->receiveNewSms(r);
  }
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(model->rowCount(), 304);
  EXPECT_EQ(selectedRows(), QList<int>{45});
  EXPECT_EQ(SmsRecord::text(sms->currentSMSRecord()), QStringLiteral("message 41"));
  expectTableIsTheFile("after a long message");
}

// A sorted table takes an arrival as one row put in where the order puts it: the rows are what a
// sort of the file's list gives, and the file's list is as a fresh load reads it.
TEST_F(PcArrivalTab, ASortedTableTakesAnArrivalAsOneRowInItsOrder) {
  writeList(30);
  startTab();
  SmsTableModel *model = sms->tableModel();
  sms->didClickTableColumn(QStringLiteral("mobilephone"));
  int resets = 0, inserted = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
  for (int n = 1; n <= 2; ++n)
    arrive(arrivalRecord(n), QStringLiteral("arrival %1").arg(n));
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(inserted, 2);
  EXPECT_EQ(model->rowCount(), 32);
  expectSameAsFreshLoad("sorted");
  QVariantList sorted = service->pcList(InBox);
  SmsListSort::sortBoxList(sorted, QStringLiteral("mobilephone"), true);
  const auto textsOf = [](const QVariantList &rows) {
    QStringList texts;
    for (const QVariant &r : rows)
      texts << SmsRecord::text(r.toMap());
    return texts;
  };
  EXPECT_EQ(textsOf(model->rows()), textsOf(sorted));
}

// A long box sorted beside the window takes arrivals into its rows where they lie: the rows' array
// is the one the sort made (with room behind the rows, made beside the window), never made again
// on the window's thread for an arrival (at a million rows, 32 MB allocated and faulted in there).
TEST_F(PcArrivalTab, ALongSortedTableTakesArrivalsIntoTheRowsItHas) {
  writeList(3000);
  startTab();
  SmsTableModel *model = sms->tableModel();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->pcListsLoading() && model->rowCount() == 3000; }));
  sms->didClickTableColumn(QStringLiteral("mobilephone"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->sortsBeside() && sms->shownSortColumn() == "mobilephone"; }));
  int resets = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  const QVariant *rows = model->rows().constData();
  // Numbers among the others', so each goes into the middle of the order.
  for (int n = 1; n <= 3; ++n) {
    const QString number = QStringLiteral("+155515%1").arg(n);
    arriveTold(records::single(QStringLiteral("arrival %1").arg(n), number, 0), number,
               QStringLiteral("arrival %1").arg(n));
  }
  EXPECT_EQ(resets, 0);
  ASSERT_EQ(model->rowCount(), 3003);
  EXPECT_EQ(model->rows().constData(), rows) << "the sorted rows were made again for an arrival";
  QVariantList sorted = service->pcList(InBox);
  SmsListSort::sortBoxList(sorted, QStringLiteral("mobilephone"), sms->shownSortAscending());
  EXPECT_EQ(model->rows(), sorted);
}

// Search on Return goes through an index of the box kept over arrivals and reads: what it finds,
// and in which order, is what a plain walk over the shown list finds, for every field a key can
// match (number, text, name, the shown date), in the box as held, sorted, and after arrivals.
TEST_F(PcArrivalTab, SearchFindsWhatAWalkOverTheRecordsFinds) {
  SMSController::setNameLookup([](const QString &n) { return n.endsWith('3') ? QStringLiteral("Contact Three") : n; });
  writeList(80);
  startTab();
  const QStringList keys = {"message 1", "MESSAGE", "+15557", "three", "flat",
                            "second",    "arrival", "2026",   "zebra", "4"};
  const auto expectSameAsWalk = [&](const std::string &when) {
    for (const QString &key : keys) {
      const QVariantList shown = sms->boxList(AT_PC, InBox);
      EXPECT_EQ(sms->searchMessagesFromCurrentBox(shown, key), sms->scanMessages(shown, key))
          << when << " key " << key.toStdString();
    }
  };
  expectSameAsWalk("as loaded");
  for (int n = 1; n <= 3; ++n)
    arriveTold(arrivalRecord(n), QStringLiteral("+1777%1").arg(n), QStringLiteral("arrival %1").arg(n));
  page.msgBoxList->selectRow(2);
  arriveTold(arrivalRecord(13), QStringLiteral("+177713"), QStringLiteral("arrival 13"));
  expectSameAsWalk("after arrivals and a read");
  // Return in the field shows what the walk finds.
  page.SearchSMS_item->setText("arrival");
  QTest::keyClick(page.SearchSMS_item, Qt::Key_Return);
  EXPECT_EQ(sms->tableModel()->rows(), sms->scanMessages(sms->boxList(AT_PC, InBox), "arrival"));
  EXPECT_EQ(sms->tableModel()->rowCount(), 4);
  page.SearchSMS_item->clear();
  sms->didClickTableColumn(QStringLiteral("mobilephone"));
  expectSameAsWalk("sorted");
  SMSController::setNameLookup(nullptr);
}

// A build of the index held where it begins until the test lets it go; shared with the build,
// which may outlive a failed test.
class BuildGate {
public:
  void pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    wake_.wait_for(lock, std::chrono::seconds(10), [this] { return !held_; });
    --waiting_;
  }
  // A worker waits at the gate held.
  bool waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_ > 0;
  }
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    wake_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool held_ = true;
  int waiting_ = 0;
};

class PcSearchDuringBuild : public PcArrival {
protected:
  std::shared_ptr<BuildGate> gate = std::make_shared<BuildGate>();

  void SetUp() override {
    PcArrival::SetUp();
    // Any box of more than ten records not yet indexed is indexed beside the main thread.
    SMSController::setSearchIndexBuildForTesting(10, [gate = gate] { gate->pass(); });
  }
  void TearDown() override {
    gate->open();
    SMSController::setSearchIndexBuildForTesting(-1);
    SMSController::setSearchBesideForTesting(-1);
    SMSController::setNameLookup(nullptr);
    PcArrival::TearDown();
  }

  void search(const QString &key) {
    page.SearchSMS_item->setText(key);
    QTest::keyClick(page.SearchSMS_item, Qt::Key_Return);
  }
  // Lets the build go and waits until the search shown no longer waits for it.
  void letTheBuildEnd() {
    gate->open();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !sms->searchWaitsForIndex() && sms->searchIndexReady(InBox); }));
  }
  // The table shows what a plain walk over the held InBox finds for `key`, the field's key.
  void expectWalkShown(const QString &key, const std::string &when) {
    EXPECT_FALSE(sms->searchWaitsForIndex()) << when;
    EXPECT_FALSE(page.loadingBar->isVisible()) << when;
    EXPECT_EQ(sms->searchKey(), key) << when;
    EXPECT_TRUE(sms->searchIndexReady(InBox)) << when;
    EXPECT_EQ(sms->tableModel()->rows(), sms->scanMessages(service->pcList(InBox), key)) << when;
    EXPECT_EQ(sms->searchMessagesFromCurrentBox(service->pcList(InBox), key),
              sms->scanMessages(service->pcList(InBox), key))
        << when;
  }
  // The table's first row not read yet; -1 when all are.
  int firstUnreadRow() const {
    for (int r = 0; r < sms->tableModel()->rowCount(); ++r)
      if (SmsRecord::isUnread(sms->tableModel()->rows().at(r).toMap()))
        return r;
    return -1;
  }
  // The first unread message of `key` is read, as an arrival's window reads one: the store
  // changes, the tab takes its lists again. False when the box holds none.
  bool readFirstUnreadOf(const QString &key) {
    for (const QVariant &r : service->pcList(InBox))
      if (SmsRecord::isUnread(r.toMap()) && SmsRecord::number(r.toMap()).startsWith(key)) {
        const QVariantMap unread = r.toMap();
        QVariantMap read = unread;
        SMSController::readNewMessage(read);
        service->changePcRecords(InBox, {{unread, read}});
        sms->reFreshPCBox();
        return true;
      }
    return false;
  }
  // Another writer changed the file: a message gone, one's text changed; the tab reads it whole
  // and begins a new build, held.
  void reloadChangedByAnotherWriter(int round) {
    gate->hold();
    ASSERT_TRUE(ListFile::update(pcPath(), [round](QVariantMap &dict) {
      QVariantList in = dict.value("InBox").toList();
      in.removeAt(round);
      in[10 + round] = records::single(QStringLiteral("message changed %1").arg(round), "+1000", 1);
      dict.insert("InBox", in);
      return true;
    }));
    sms->loadSmsList();
    ASSERT_FALSE(sms->searchIndexReady(InBox));
  }
};

// An index no longer wanted is freed beside the window, not on it: the index a build of the list
// read again replaces, a build replaced before it ended, and the index and the dates' texts at a
// change of language (a million records' texts took the window 60-100 ms to free).
TEST_F(PcSearchDuringBuild, AnIndexNoLongerWantedIsFreedBesideTheWindow) {
  writeList(300);
  startTab();
  letTheBuildEnd();
  const qsizetype before = SMSController::searchIndexFreedOnMainThreadForTesting();
  // Replaced by the index of the list read again.
  reloadChangedByAnotherWriter(1);
  letTheBuildEnd();
  // A build held, replaced by the build of a later read.
  reloadChangedByAnotherWriter(2);
  reloadChangedByAnotherWriter(3);
  letTheBuildEnd();
  search("message changed 3");
  expectWalkShown("message changed 3", "after the builds");
  EXPECT_EQ(SMSController::searchIndexFreedOnMainThreadForTesting(), before);
  sms->updateLanguages(Notification());
  EXPECT_EQ(SMSController::searchIndexFreedOnMainThreadForTesting(), before);
  // The search still finds what a walk finds, with an index made anew.
  page.SearchSMS_item->clear();
  search("message changed 3");
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->searchWaitsForIndex(); }));
  expectWalkShown("message changed 3", "after a change of language");
  EXPECT_EQ(SMSController::searchIndexFreedOnMainThreadForTesting(), before);
}

// In a large box the index's text is walked for the key beside the main thread too: a Return
// finds nothing at once and shows the loading bar, then the table holds what a plain walk finds;
// the same key again is answered at once, another key is walked again.
TEST_F(PcSearchDuringBuild, ALargeIndexIsWalkedBesideTheWindowAndItsFindsKept) {
  SMSController::setSearchBesideForTesting(50);
  writeList(300);
  startTab();
  letTheBuildEnd();
  for (const QString &key : {QStringLiteral("message 1"), QStringLiteral("flat")}) {
    SCOPED_TRACE(key.toStdString());
    search(key);
    EXPECT_TRUE(sms->searchWaitsForIndex());
    EXPECT_EQ(sms->tableModel()->rowCount(), 0);
    EXPECT_TRUE(page.loadingBar->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->searchWaitsForIndex(); }));
    expectWalkShown(key, "walked beside the window");
    EXPECT_GT(sms->tableModel()->rowCount(), 0);
    search(key);
    expectWalkShown(key, "the same key again");
  }
}

// A key nearly every message holds, in a box large enough to be searched beside the window: the
// rows found are made there too (copied one by one on the main thread they held the window
// 65-156 ms at a million), and are what a plain walk finds, in the box's order. A reload for a
// change elsewhere shows the very rows made (made again, they cost the same at every reload); a
// hit clicked opens that message and marks it read where the rows and the box lie, and the
// search shows it read. A read mark while the rows are being made leaves no row as it was before.
TEST_F(PcSearchDuringBuild, RowsOfAKeyNearlyEveryMessageHoldsAreMadeBesideTheWindowAndShownAgain) {
  SMSController::setSearchBesideForTesting(50);
  writeList(300);
  startTab();
  letTheBuildEnd();
  // Every message but the flat drafts comes from "+1555...".
  const QString key = QStringLiteral("+1555");
  search(key);
  EXPECT_TRUE(sms->searchWaitsForIndex());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->searchWaitsForIndex(); }));
  expectWalkShown(key, "made beside the window");
  const qsizetype found = sms->tableModel()->rowCount();
  EXPECT_GT(found, 250);
  EXPECT_LT(found, 300);

  const void *made = sms->tableModel()->rows().constData();
  sms->reloadTable();
  EXPECT_EQ(sms->tableModel()->rows().constData(), made) << "the rows were made again for a reload";
  expectWalkShown(key, "reloaded");

  const int row = firstUnreadRow();
  ASSERT_GE(row, 0);
  const QVariantMap clicked = sms->tableModel()->rows().at(row).toMap();
  const qsizetype place = service->pcPlaceOf(InBox, clicked);
  const void *box = service->pcList(InBox).constData();
  page.msgBoxList->selectRow(row);
  // Changed where they lie: the rows and the box (each copy of them took the window 160 ms at a
  // hundred thousand rows).
  EXPECT_EQ(sms->tableModel()->rows().constData(), made) << "the rows were copied for a read mark";
  EXPECT_EQ(service->pcList(InBox).constData(), box) << "the box was copied for a read mark";
  EXPECT_EQ(SmsRecord::text(sms->currentSMSRecord()), SmsRecord::text(clicked));
  EXPECT_EQ(sms->currentSMSRecord().value("index"), clicked.value("index"));
  EXPECT_TRUE(page.messageText->toPlainText().contains(SmsRecord::text(clicked)));
  EXPECT_FALSE(SmsRecord::isUnread(service->pcList(InBox).at(place).toMap()));
  sms->reloadTable();
  EXPECT_EQ(sms->tableModel()->rows().constData(), made) << "the rows were made again after a read mark";
  expectWalkShown(key, "reloaded after the read mark");
  EXPECT_FALSE(SmsRecord::isUnread(sms->tableModel()->rows().at(row).toMap()));
  EXPECT_EQ(selectedRows(), QList<int>{row});
  // A hit read before, clicked again: nothing changes, the rows are still the ones made.
  page.msgBoxList->clearSelection();
  page.msgBoxList->selectRow(row);
  EXPECT_EQ(sms->currentSMSRecord().value("index"), clicked.value("index"));
  sms->reloadTable();
  EXPECT_EQ(sms->tableModel()->rows().constData(), made) << "the rows were made again after a click on a read hit";
  expectWalkShown(key, "reloaded after a click on a read hit");

  // Another key, its rows held before they are made; a message read meanwhile.
  gate->hold();
  const QString other = QStringLiteral("+15551");
  search(other);
  ASSERT_TRUE(sms->searchWaitsForIndex());
  ASSERT_TRUE(readFirstUnreadOf(other));
  gate->open();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->searchWaitsForIndex(); }));
  expectWalkShown(other, "a message read while the rows were made");
  service->waitForPcWrites();
}

// Mend: in a box sorted by a column, the rows of a key nearly every message holds were put in the
// sorted order on the main thread (45-77 ms at a hundred thousand messages). They are made beside
// the window in that order, and are what a plain walk over the sorted box finds. An arrival or a
// read mark while they are being made takes the lists back from them; once they are in, neither
// list is held, so a click on a hit marks it read where the box and the sorted list lie.
TEST_F(PcSearchDuringBuild, ASortedBoxsRowsOfANearCommonKeyAreMadeBesideTheWindowInItsOrder) {
  SMSController::setSearchBesideForTesting(50);
  writeList(300);
  startTab();
  letTheBuildEnd();
  const QString key = QStringLiteral("+1555");
  const auto expectSortedWalkShown = [&](const std::string &when) {
    EXPECT_FALSE(sms->searchWaitsForIndex()) << when;
    EXPECT_FALSE(sms->boxList(AT_PC, InBox).isSharedWith(service->pcList(InBox))) << "not sorted " << when;
    EXPECT_EQ(sms->tableModel()->rows(), sms->scanMessages(sms->boxList(AT_PC, InBox), key)) << when;
  };
  int arrivals = 0;
  const struct {
    const char *column;
    const char *meanwhile; // what comes while the rows are being made
  } rounds[] = {
      {"date", "nothing"}, {"mobilephone", "an arrival"}, {"date", "a read mark"}, {"mobilephone", "a delete"}};
  for (const auto &round : rounds) {
    const std::string when = std::string(round.column) + ", " + round.meanwhile;
    SCOPED_TRACE(when);
    page.SearchSMS_item->clear();
    sms->searchSMS();
    sms->didClickTableColumn(QString::fromLatin1(round.column));
    ASSERT_FALSE(sms->boxList(AT_PC, InBox).isSharedWith(service->pcList(InBox)));
    gate->hold();
    search(key);
    ASSERT_TRUE(sms->searchWaitsForIndex());
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate->waiting(); })) << "the rows were not made beside the window";
    if (round.meanwhile == std::string("an arrival")) {
      const QVariant *oldFirst = service->pcList(InBox).constData();
      const QString number = QStringLiteral("+15559%1").arg(++arrivals);
      arriveTold(records::single(QStringLiteral("arrival %1").arg(arrivals), number, 0), number,
                 QStringLiteral("arrival %1").arg(arrivals));
      EXPECT_EQ(service->pcList(InBox).constData() + 1, oldFirst) << "the box was copied for an arrival";
    } else if (round.meanwhile == std::string("a read mark")) {
      ASSERT_TRUE(readFirstUnreadOf(key));
    } else if (round.meanwhile == std::string("a delete")) {
      // A message found, with its place as a selection hands it over.
      QVariantMap gone = service->pcList(InBox).at(7).toMap();
      gone.insert(QStringLiteral("index"), service->pcPlaceOf(InBox, gone));
      const qsizetype size = service->pcList(InBox).size();
      const void *before = service->pcList(InBox).constData();
      SMSController::movePcRecords(pcPath(), InBox, {gone}, {DeletedBox});
      EXPECT_EQ(service->pcList(InBox).constData(), before) << "the box was copied for a delete";
      sms->reFreshPCBox();
      EXPECT_EQ(service->pcList(InBox).size(), size - 1);
    }
    gate->open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->searchWaitsForIndex(); }));
    expectSortedWalkShown("made beside the window");
    EXPECT_GT(sms->tableModel()->rowCount(), 250);

    // A click on an unread hit: read where the box and the sorted list lie, neither copied.
    const int row = firstUnreadRow();
    ASSERT_GE(row, 0);
    const QVariantMap clicked = sms->tableModel()->rows().at(row).toMap();
    const qsizetype place = service->pcPlaceOf(InBox, clicked);
    const void *box = service->pcList(InBox).constData();
    const void *sorted = sms->boxList(AT_PC, InBox).constData();
    page.msgBoxList->selectRow(row);
    EXPECT_EQ(service->pcList(InBox).constData(), box) << "the box was copied for a read mark";
    EXPECT_EQ(sms->boxList(AT_PC, InBox).constData(), sorted) << "the sorted list was copied for a read mark";
    EXPECT_EQ(sms->currentSMSRecord().value("index"), clicked.value("index"));
    EXPECT_FALSE(SmsRecord::isUnread(service->pcList(InBox).at(place).toMap()));
    sms->reloadTable();
    expectSortedWalkShown("reloaded after the read mark");
    EXPECT_FALSE(SmsRecord::isUnread(sms->tableModel()->rows().at(row).toMap()));
  }
  expectSameAsFreshLoad("after the sorted searches");
  service->waitForPcWrites();
}

// A click on a row of a sorted box, among all its rows or among a search's, reads that row's
// message where the box, the sorted list and the rows lie: none of them copied, and the record
// found in the sorted list as itself among those of equal value (every message here has the same
// date, tens share a number, and the state changes as they are read), so the message read is the
// one clicked in the table, the box and the sorted list alike.
TEST_F(PcSearchDuringBuild, AClickInASortedBoxReadsItsRowsMessageWhereItLies) {
  SMSController::setSearchBesideForTesting(50);
  writeList(300);
  startTab();
  letTheBuildEnd();
  const struct {
    const char *column;
    const char *key; // empty: no search, the rows are the sorted list
  } rounds[] = {{"date", ""},      {"mobilephone", ""},      {"stat", ""},
                {"date", "+1555"}, {"mobilephone", "+1555"}, {"stat", "+1555"}};
  for (const auto &round : rounds) {
    const QString key = QString::fromLatin1(round.key);
    SCOPED_TRACE(std::string(round.column) + ", search \"" + round.key + "\"");
    page.SearchSMS_item->clear();
    sms->searchSMS();
    sms->didClickTableColumn(QString::fromLatin1(round.column));
    ASSERT_FALSE(sms->boxList(AT_PC, InBox).isSharedWith(service->pcList(InBox))) << "not sorted";
    if (!key.isEmpty()) {
      search(key);
      ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->searchWaitsForIndex(); }));
      EXPECT_EQ(sms->tableModel()->rows(), sms->scanMessages(sms->boxList(AT_PC, InBox), key));
    } else {
      ASSERT_TRUE(sms->tableModel()->rows().isSharedWith(sms->boxList(AT_PC, InBox)));
    }
    for (int click = 0; click < 3; ++click) {
      const int row = firstUnreadRow();
      ASSERT_GE(row, 0);
      const QVariantMap clicked = sms->tableModel()->rows().at(row).toMap();
      const qsizetype place = service->pcPlaceOf(InBox, clicked);
      ASSERT_GE(place, 0);
      const int unread = service->pcUnreadCount(InBox);
      const void *rows = sms->tableModel()->rows().constData();
      const void *sorted = sms->boxList(AT_PC, InBox).constData();
      const void *box = service->pcList(InBox).constData();
      page.msgBoxList->clearSelection();
      page.msgBoxList->selectRow(row);
      EXPECT_EQ(sms->tableModel()->rows().constData(), rows) << "the rows were copied for a read mark";
      EXPECT_EQ(sms->boxList(AT_PC, InBox).constData(), sorted) << "the sorted list was copied for a read mark";
      EXPECT_EQ(service->pcList(InBox).constData(), box) << "the box was copied for a read mark";
      // The row's message read, it alone, in the table, the box and the sorted list.
      const QVariant shown = sms->tableModel()->rows().at(row);
      EXPECT_FALSE(SmsRecord::isUnread(shown.toMap()));
      EXPECT_EQ(SmsRecord::text(shown.toMap()), SmsRecord::text(clicked));
      EXPECT_EQ(SmsRecord::sharedRecord(service->pcList(InBox).at(place)), SmsRecord::sharedRecord(shown));
      EXPECT_EQ(service->pcUnreadCount(InBox), unread - 1);
      EXPECT_EQ(SmsRecord::unreadCount(sms->boxList(AT_PC, InBox)), unread - 1);
      EXPECT_GE(SmsListSort::rowOf(sms->boxList(AT_PC, InBox), shown, QString::fromLatin1(round.column),
                                   sms->shownSortAscending(), false),
                0)
          << "the sorted list does not hold the record read";
    }
  }
  // Select all of the last search's rows (sorted by the state): every row read, in the box and
  // the sorted list too.
  page.msgBoxList->setFocus();
  QTest::keyClick(page.msgBoxList, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->readsPending() && !service->pcWritesPending(); }));
  EXPECT_EQ(SmsRecord::unreadCount(sms->tableModel()->rows()), 0);
  EXPECT_EQ(SmsRecord::unreadCount(sms->boxList(AT_PC, InBox)), service->pcUnreadCount(InBox));
  EXPECT_EQ(service->pcUnreadCount(InBox), SmsRecord::unreadCount(service->pcList(InBox)));
  page.SearchSMS_item->clear();
  sms->searchSMS();
  expectSameAsFreshLoad("after the clicks in the sorted box");
  service->waitForPcWrites();
}

// Mend: a build of the index held a share of the InBox for its whole run, so the first read mark
// after a load (or a delete) while it ran copied the box on the main thread (41-52 ms at a million
// messages). The build reads it a chunk at a time: a read mark and a delete meanwhile change the
// box where it lies, and the build goes on (after a read mark) or is made again (after a delete),
// its index then finding what a walk finds.
TEST_F(PcSearchDuringBuild, AReadMarkOrADeleteDuringTheBuildChangesTheBoxWhereItLies) {
  writeList(300);
  startTab();
  ASSERT_FALSE(sms->searchIndexReady(InBox));
  const auto unreadRow = [&] {
    const QVariantList &rows = sms->tableModel()->rows();
    for (int r = 0; r < rows.size(); ++r)
      if (SmsRecord::isUnread(rows.at(r).toMap()))
        return r;
    return -1;
  };
  const int row = unreadRow();
  ASSERT_GE(row, 0);
  const void *box = service->pcList(InBox).constData();
  page.msgBoxList->selectRow(row);
  EXPECT_FALSE(SmsRecord::isUnread(service->pcList(InBox).at(row).toMap()));
  EXPECT_EQ(service->pcList(InBox).constData(), box) << "the box was copied for a read mark";
  letTheBuildEnd();
  search(QStringLiteral("message 1"));
  expectWalkShown(QStringLiteral("message 1"), "after a read mark during the build");
  page.SearchSMS_item->clear();
  sms->searchSMS();

  // A build of the list read again, held; a delete meanwhile.
  reloadChangedByAnotherWriter(1);
  const int rows = sms->tableModel()->rowCount();
  const void *before = service->pcList(InBox).constData();
  page.msgBoxList->selectRow(rows / 2);
  SMSController::movePcRecords(pcPath(), InBox, sms->getSelectedMessages(), {DeletedBox});
  EXPECT_EQ(service->pcList(InBox).constData(), before) << "the box was copied for a delete";
  sms->reFreshPCBox();
  EXPECT_EQ(sms->tableModel()->rowCount(), rows - 1);
  letTheBuildEnd();
  search(QStringLiteral("message 1"));
  expectWalkShown(QStringLiteral("message 1"), "after a delete during the build");
  service->waitForPcWrites();
}

// Mend: an arrival while the index build or a search's rows beside the window held a share of the
// InBox copied the whole box on the main thread to put one record in front (0.1-0.3 s of borrowing
// at a million messages). The arrival is put in front of the box where it lies; the build goes on
// behind it, the rows are made again, and the search then finds what a walk finds, the arrival
// once among them.
TEST_F(PcSearchDuringBuild, AnArrivalWhileTheBoxIsLentIsPutInFrontWhereTheBoxLies) {
  SMSController::setSearchBesideForTesting(50);
  writeList(300);
  startTab();
  // Each arrival is found by the keys, as nearly every message is.
  int n = 0;
  const auto arriveFound = [&](const std::string &when) {
    ++n;
    // No share of the box is held here: it would be copied for this test's own.
    const qsizetype size = service->pcList(InBox).size();
    const QVariant *oldFirst = service->pcList(InBox).constData();
    const QString number = QStringLiteral("+15559%1").arg(n);
    arriveTold(records::single(QStringLiteral("arrival %1").arg(n), number, 0), number,
               QStringLiteral("arrival %1").arg(n));
    const QVariantList after = service->pcList(InBox);
    ASSERT_EQ(after.size(), size + 1) << when;
    EXPECT_EQ(after.constData() + 1, oldFirst) << "the box was copied for an arrival " << when;
    EXPECT_EQ(SmsRecord::text(after.at(0).toMap()), QStringLiteral("arrival %1").arg(n)) << when;
  };
  const struct {
    const char *when;
    bool buildHeld; // else the index is in, and the search's rows are held
    int arrivals;
    const char *key;
  } rounds[] = {{"during the index build", true, 2, "+1555"}, {"while the rows are made", false, 1, "+155"}};
  for (const auto &round : rounds) {
    SCOPED_TRACE(round.when);
    const QString key = QString::fromLatin1(round.key);
    if (!round.buildHeld) {
      letTheBuildEnd();
      gate->hold();
    }
    page.SearchSMS_item->clear();
    search(key);
    ASSERT_TRUE(sms->searchWaitsForIndex());
    for (int i = 0; i < round.arrivals; ++i)
      arriveFound(round.when);
    EXPECT_TRUE(sms->searchWaitsForIndex());
    letTheBuildEnd();
    expectWalkShown(key, round.when);
    const QVariantList &rows = sms->tableModel()->rows();
    for (int a = 1; a <= n; ++a)
      EXPECT_EQ(sms->scanMessages(rows, QStringLiteral("arrival %1").arg(a)).size(), 1) << "arrival " << a;
    expectSameAsFreshLoad(round.when);
  }
  service->waitForPcWrites();
}

// A phonebook that names the numbers it is given, for a walk beside the window too, and counts
// the names asked of it on the main thread.
class NamingPhonebook : public PhonebookNeighbour {
public:
  QMap<QString, QString> names;
  quint64 stamp = 1;
  int askedHere = 0;

  NamingPhonebook() { Neighbourhood::setPhonebook(this); }
  ~NamingPhonebook() override { Neighbourhood::leave(static_cast<PhonebookNeighbour *>(this)); }
  QString searchNameAtPhoneBook(const QString &number) override {
    ++askedHere;
    return names.value(number, number);
  }
  NameSnapshot nameSnapshot() override {
    return {[names = names](const QString &number) { return names.value(number, number); }, stamp};
  }
  bool hasPhoneNumber(const QString &number) override { return names.contains(number); }
  void toPbUserWinWithPhoneNumber(const QString &, const QString &) override {}
  void showContactPickerForCall(QWidget *) override {}
  void loadPcPhoneListByImsi(const QString &) override {}
  void reloadPCPhoneList() override {}
  bool pcContactsForBackup(QVariantList *) override { return false; }
  void selectAtPCSide() override {}
  void setCurDefGrpName() override {}
  QString getDiagnosticsContact() const override { return {}; }
  void popupAlertOk(const QString &) override {}
};

// A box of many numbers has their names looked at beside the window, each number once, through
// the phonebook's names (a hundred thousand look-ups held the window a third of a second): a
// Return shows the loading bar, then the table holds what a walk with the names finds; a contact
// renamed since is found by its new name, not by the names of the walk before.
TEST_F(PcSearchDuringBuild, TheNamesOfManyNumbersAreLookedAtBesideTheWindow) {
  NamingPhonebook phonebook;
  phonebook.names.insert(QStringLiteral("+155542"), QStringLiteral("Zora Quill"));
  SMSController::setNameLookup([&phonebook](const QString &n) { return phonebook.searchNameAtPhoneBook(n); });
  writeList(8000);
  startTab();
  letTheBuildEnd();
  const struct { const char *number; } rounds[] = {{"+155542"}, {"+155544"}};
  for (const auto &round : rounds) {
    SCOPED_TRACE(round.number);
    phonebook.names.clear();
    phonebook.names.insert(QString::fromLatin1(round.number), QStringLiteral("Zora Quill"));
    ++phonebook.stamp;
    phonebook.askedHere = 0;
    search(QStringLiteral("zora"));
    EXPECT_TRUE(sms->searchWaitsForIndex()) << "the names were looked at on the main thread";
    EXPECT_EQ(phonebook.askedHere, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->searchWaitsForIndex(); }));
    EXPECT_LE(phonebook.askedHere, 4) << "names asked on the main thread beyond those of the rows shown";
    ASSERT_EQ(sms->tableModel()->rowCount(), 1);
    EXPECT_EQ(sms->tableModel()->rows().value(0).toMap().value("smsInfo").toMap().value("mobilephone").toString(),
              QString::fromLatin1(round.number));
    expectWalkShown(QStringLiteral("zora"), "with the names");
  }
}

// A Return before the index of a large box is made (it is made beside the main thread) finds
// nothing at once and shows the loading bar; once the index is in, the table holds what a plain
// walk over the box finds for the field's key then, whatever came meanwhile: arrivals, a reload
// of a file another writer changed, a later Return with another key, the field cleared.
TEST_F(PcSearchDuringBuild, TheTableShowsWhatAWalkFindsOnceTheIndexIsIn) {
  SMSController::setNameLookup([](const QString &n) { return n.endsWith('5') ? QStringLiteral("Contact Three") : n; });
  writeList(80);
  startTab();
  ASSERT_FALSE(sms->searchIndexReady(InBox));

  search("contact three");
  EXPECT_TRUE(sms->searchWaitsForIndex());
  EXPECT_EQ(sms->tableModel()->rowCount(), 0);
  EXPECT_TRUE(page.loadingBar->isVisible());
  letTheBuildEnd();
  expectWalkShown("contact three", "a Return during the build");
  EXPECT_GT(sms->tableModel()->rowCount(), 0);

  // Arrivals and a read while the next build is held: the index made of the list as it was is
  // taken with the arrivals put in after it.
  reloadChangedByAnotherWriter(1);
  search("arrival");
  EXPECT_TRUE(sms->searchWaitsForIndex());
  for (int n = 1; n <= 3; ++n)
    arriveTold(arrivalRecord(n), QStringLiteral("+1777%1").arg(n), QStringLiteral("arrival %1").arg(n));
  EXPECT_TRUE(sms->searchWaitsForIndex());
  letTheBuildEnd();
  expectWalkShown("arrival", "arrivals during the build");
  EXPECT_EQ(sms->tableModel()->rowCount(), 3);
  page.msgBoxList->selectRow(1);
  arriveTold(arrivalRecord(4), QStringLiteral("+17774"), QStringLiteral("arrival 4"));
  expectWalkShown("arrival", "an arrival and a read after the build");
  EXPECT_EQ(sms->tableModel()->rowCount(), 4);

  // The list read again while a build of the list before it is held: that build's index is not
  // taken; the one of the list read is.
  reloadChangedByAnotherWriter(2);
  search("message");
  reloadChangedByAnotherWriter(3);
  EXPECT_TRUE(sms->searchWaitsForIndex());
  letTheBuildEnd();
  expectWalkShown("message", "a reload during the build");
  EXPECT_EQ(sms->scanMessages(sms->tableModel()->rows(), QStringLiteral("message changed 3")).size(), 1);

  // A later Return wins.
  reloadChangedByAnotherWriter(4);
  search("message 2");
  search("flat");
  letTheBuildEnd();
  expectWalkShown("flat", "a later Return during the build");
  EXPECT_GT(sms->tableModel()->rowCount(), 0);

  // The field cleared while the search waits: the whole box, and it stays so when the index is in.
  reloadChangedByAnotherWriter(5);
  search("message");
  page.SearchSMS_item->clear();
  EXPECT_FALSE(sms->searchWaitsForIndex());
  EXPECT_FALSE(page.loadingBar->isVisible());
  letTheBuildEnd();
  EXPECT_EQ(sms->tableModel()->rows(), service->pcList(InBox));
  expectTableIsTheFile("the field cleared during the build");
}

} // namespace
