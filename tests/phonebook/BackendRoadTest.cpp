// The SIM and device-memory stores end to end: the program's phonebook against the simulated
// modem in its own process.
#include "CallNeighbours.h"
#include "MainWindowFixture.h"
#include "NoWaitingAlertInHandlers.h"
#include "PBController.h"
#include "PBFixture.h"
#include "WordGlobe.h"

namespace {
using pbtest::RecordingPage;

// Parses plist XML into a map; the result of fromData is not checked, so unparsable text leaves
// the variant invalid and yields an empty map.
QVariantMap plistMap(const QString &xml) {
  QVariant v;
  Plist::fromData(xml.toUtf8(), &v);
  return v.toMap();
}

// Collects one string field from each entry and sorts the result, so comparisons do not depend on
// store order; an entry without the key contributes an empty string.
QStringList namesOf(const QVariantList &list, const char *key = "username") {
  QStringList names;
  for (const QVariant &v : list)
    names << v.toMap().value(QLatin1String(key)).toString();
  names.sort();
  return names;
}

// Runs the whole program against the simulated modem. Each test calls up() first and skips when it
// returns false.
class PhonebookRoadTest : public MainWindowFixture {
protected:
  // The modem's answers (failed writes among them) never wait for the user.
  NoWaitingAlertInHandlers noWaitingAlerts;
  // Receives the controller's page callbacks through setPage in up(); later tests read its results
  // and set its savePos and destName before a copy.
  RecordingPage page;

  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("HasMePosition"), true}, {QStringLiteral("CurrentLanguage"), QStringLiteral("English")}};
  }

  PBController *pb() const { return g_PBController; }

  // The program up with the SIM read; false without a bus.
  bool up() {
    // A failed launch means no session bus, and callers turn that into GTEST_SKIP rather than a
    // failure.
    if (!launch())
      return false;
    pb()->setPage(&page);
    // Waits for the SIM read, so each test starts with the SIM lists and the lookup already
    // filled.
    return testsupport::waitUntil([this] { return pb()->simInitFinished(); });
  }

  // Reads the store straight from the simulated modem as plist XML and returns its "Contacts"
  // list, which gives a view independent of the controller's own lists.
  QVariantList modemContacts(const QString &store) const {
    return plistMap(backend->control(QStringLiteral("Contacts"), {store}).value(0).toString())
        .value(QStringLiteral("Contacts"))
        .toList();
  }
  // The memory the simulated modem has selected; tests compare it with the controller's
  // currentStorage().
  int activeMemory() const { return backend->control(QStringLiteral("ActiveMemory")).value(0).toInt(); }
  // A batch counts as finished once both the pending add queue and the pending delete queue are
  // empty.
  bool settled() const { return pb()->addUserList().isEmpty() && pb()->delUserList().isEmpty(); }

  // The write requests the program sent.
  QList<PBModemBlocks::Request> writesSent() const {
    // Decodes every message the backend received, in arrival order. It keeps only write-major
    // messages whose operation is a write and skips any that fail to decode.
    QList<PBModemBlocks::Request> writes;
    for (const QByteArray &bytes : backend->received()) {
      UIMsg m;
      if (UIMsg::decode(bytes, &m) && m.majorId == PBModemBlocks::kWriteMajor) {
        const auto r = PBModemBlocks::parseRequest(m.payload());
        if (r.operation == PBModemBlocks::kOperationWrite)
          writes << r;
      }
    }
    return writes;
  }
  int failureAlerts() const {
    int n = 0;
    for (const ModalQuestion &q : answers->asked())
      n += q.message == Map_Name_Item_of_IndexString(QStringLiteral("The operation failed!"));
    return n;
  }
  // Gives the device memory a capacity of 10 and one contact at index 1, then waits until the
  // controller has read that store.
  void addMe() {
    const QVariantMap me{{QStringLiteral("Capacity"), 10},
                         {QStringLiteral("Contacts"), QVariantList{pbtest::item(1, QStringLiteral("Me One"), "111")}}};
    ASSERT_TRUE(
        backend->control(QStringLiteral("SetContacts"), {QStringLiteral("ME"), QString::fromUtf8(Plist::toXml(me))})
            .value(0)
            .toBool());
    ASSERT_TRUE(testsupport::waitUntil([this] { return pb()->meInitFinished(); }));
  }
};

TEST_F(PhonebookRoadTest, SimReadFillsTheListsAndTheLookup) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  EXPECT_EQ(namesOf(pb()->getSimUserList()), (QStringList{"Anna SIM", "Bruno SIM", "Carla SIM"}));
  EXPECT_EQ(pb()->getSimMaxNameLen(), 14);
  EXPECT_EQ(pb()->currentStorage(), activeMemory());
  int simInMerged = 0;
  // Counts the entries of the merged list tagged as saved on the SIM; all three SIM contacts must
  // be there.
  for (const QVariant &v : pb()->allPhoneList())
    simInMerged += v.toMap().value(PBKey::kSavePos) == PBTag::kSIM;
  EXPECT_EQ(simInMerged, 3);
  EXPECT_EQ(pb()->searchNameAtPhoneBook(QStringLiteral("017612345678")), QStringLiteral("Bruno SIM"));
  // The call pages ask the same lookup through the neighbourhood.
  EXPECT_EQ(phonebookNameOf(QStringLiteral("017612345678")), QStringLiteral("Bruno SIM"));
  // A number with no matching contact comes back unchanged instead of as an empty name.
  EXPECT_EQ(phonebookNameOf(QStringLiteral("999")), QStringLiteral("999"));
  EXPECT_EQ(pb()->simNewContactIndex(), 3);
}

TEST_F(PhonebookRoadTest, SaveAndDeleteChangeTheModemsStoreAndTheLists) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  QList<QVariantMap> results;
  QObject observer;
  NotificationCenter::defaultCenter().addObserver(&observer, QLatin1String(kPBAddContactResult), pb(),
                                                  [&results](const Notification &n) { results << n.userInfo; });
  pb()->setPhonebookOperate(kPBOperationAdd);
  // The new contact takes the index the controller offers, which is 3 here, the value checked at
  // the end of the previous test.
  pb()->saveContactToSim(pbtest::contact("Dora", "0401", {{PBKey::kIndex, pb()->simNewContactIndex()}}));
  ASSERT_TRUE(testsupport::waitUntil([this] { return settled(); }));
  EXPECT_TRUE(namesOf(modemContacts("SIM"), "ITEM_NAME").contains("Dora"));
  EXPECT_TRUE(namesOf(pb()->getSimUserList()).contains("Dora"));
  // One save gives exactly one add-result notification, and the saved contact is in its payload.
  ASSERT_EQ(results.size(), 1);
  EXPECT_TRUE(namesOf(results.at(0).value(QLatin1String(kPBAddContactResult)).toList()).contains("Dora"));
  EXPECT_EQ(pb()->phonebookOperate(), kPBOperationNone);

  // Index 3 is where Dora was saved. It must be queued for deletion before the delete is sent, or
  // settled() could be true too early.
  pb()->addContactToDelUserList(3);
  pb()->deleteContactFromSim(3);
  ASSERT_TRUE(testsupport::waitUntil([this] { return settled(); }));
  EXPECT_FALSE(namesOf(modemContacts("SIM"), "ITEM_NAME").contains("Dora"));
  EXPECT_FALSE(namesOf(pb()->getSimUserList()).contains("Dora"));
  EXPECT_FALSE(namesOf(pb()->allPhoneList()).contains("Dora"));
  // The delete also posts an add-result notification, which brings the count to two.
  EXPECT_EQ(results.size(), 2);
  EXPECT_EQ(failureAlerts(), 0);
}

TEST_F(PhonebookRoadTest, FailedWritesAlertOncePerBatch) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  backend->control(QStringLiteral("FailPhonebookRequests"), {1});
  pb()->setPhonebookOperate(kPBOperationAdd);
  // Three writes in one batch: a plain one, one at index 251, and one whose name is longer than
  // the 14 characters the SIM allows.
  pb()->saveContactToSim(pbtest::contact("One", "1", {{PBKey::kIndex, 3}}));
  pb()->saveContactToSim(pbtest::contact("Out of range", "2", {{PBKey::kIndex, 251}}));
  pb()->saveContactToSim(pbtest::contact("Name far too long for this SIM", "3", {{PBKey::kIndex, 5}}));
  ASSERT_TRUE(testsupport::waitUntil([this] { return settled(); }));
  EXPECT_EQ(failureAlerts(), 1);
  // The SIM still holds its original three contacts, so none of the three writes landed.
  EXPECT_EQ(modemContacts("SIM").size(), 3);
  EXPECT_FALSE(pb()->updateOrRestoreSuccess());
  // The next batch tells its own failure.
  pb()->setPhonebookOperate(kPBOperationAdd);
  // A new batch is opened with setPhonebookOperate before the save. Its refusal raises a second
  // alert, which shows the one-alert rule is per batch, not once per run.
  pb()->saveContactToSim(pbtest::contact("Again", "4", {{PBKey::kIndex, 0}}));
  ASSERT_TRUE(testsupport::waitUntil([this] { return settled(); }));
  EXPECT_EQ(failureAlerts(), 2);
}

// An import into the SIM whose writes the modem refuses in part says, once every write is
// answered, how many of the file's contacts came in and how many did not; no bare "The operation
// failed." at the first refusal.
TEST_F(PhonebookRoadTest, ASimImportWithRefusedWritesSaysHowManyCameIn) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  const QString file = dir.filePath(QStringLiteral("import.plist"));
  ASSERT_TRUE(Plist::writeFile(file, QVariantList{pbtest::contact("Imp A", "301"), pbtest::contact("Imp B", "302"),
                                                  pbtest::contact("Imp C", "303")}));
  const int before = int(modemContacts("SIM").size());
  // The modem is told to refuse before the import starts, so the refusal falls on the import's
  // writes.
  backend->control(QStringLiteral("FailPhonebookRequests"), {1});
  pb()->setLastSelectSavePos(kSaveInSIM);
  pb()->restorePhonebookFile(file);
  // Waits until the writes are answered and a question has been asked, because the summary comes
  // only after every write.
  ASSERT_TRUE(testsupport::waitUntil([this] { return settled() && !answers->asked().isEmpty(); }));
  EXPECT_EQ(int(modemContacts("SIM").size()), before + 2);
  EXPECT_EQ(failureAlerts(), 0);
  ASSERT_EQ(answers->asked().size(), 1);
  EXPECT_EQ(answers->asked().first().message,
            Map_Name_Item_of_IndexString(QStringLiteral("PB_ImportedRefused")).arg(2).arg(3).arg(1));
}

TEST_F(PhonebookRoadTest, EverySwitchAnswerLeavesTheProgramOnTheModemsMemory) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  addMe();
  EXPECT_EQ(pb()->currentStorage(), kStorageME);
  EXPECT_EQ(activeMemory(), kStorageME);

  // The page switches to the SIM store.
  pb()->setPhonebookOperate(kPBOperationSwitchStore);
  pb()->setModemStorage(kStorageSIM);
  ASSERT_TRUE(testsupport::waitUntil([this] { return pb()->phonebookOperate() == kPBOperationNone; }));
  EXPECT_EQ(pb()->currentStorage(), kStorageSIM);
  EXPECT_EQ(activeMemory(), kStorageSIM);

  // A refused switch leaves both where they were.
  backend->control(QStringLiteral("FailPhonebookRequests"), {1});
  pb()->setPhonebookOperate(kPBOperationSwitchStore);
  pb()->setModemStorage(kStorageME);
  ASSERT_TRUE(testsupport::waitUntil([this] { return pb()->phonebookOperate() == kPBOperationNone; }));
  EXPECT_EQ(pb()->currentStorage(), kStorageSIM);
  EXPECT_EQ(activeMemory(), kStorageSIM);

  // A copy of two contacts into the device memory while the SIM is shown.
  page.savePos = kSaveInSIM;
  page.destName = Map_Name_Item_of_IndexString(QStringLiteral("Data Card"));
  pb()->setPhonebookOperate(kPBOperationCopy);
  pb()->addContactToAddUserList(pbtest::contact("Copy A", "201", {{PBKey::kIndex, 1}}));
  pb()->addContactToAddUserList(pbtest::contact("Copy B", "202", {{PBKey::kIndex, 2}}));
  pb()->setModemStorage(kStorageME);
  // Three device entries means Me One plus both copies.
  ASSERT_TRUE(testsupport::waitUntil([this] { return settled() && pb()->getMeUserNumber() == 3; }));
  // The switch back went out with the last result; another copy starts before its answer.
  pb()->setPhonebookOperate(kPBOperationCopy);
  ASSERT_TRUE(testsupport::waitUntil([this] { return pb()->currentStorage() == kStorageSIM; }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(pb()->currentStorage(), activeMemory());
  EXPECT_EQ(activeMemory(), kStorageSIM);
  EXPECT_EQ(namesOf(modemContacts("ME"), "ITEM_NAME"), (QStringList{"Copy A", "Copy B", "Me One"}));
  EXPECT_EQ(modemContacts("SIM").size(), 3);
  // The copy took the free numbers 2 and 3 of the device memory.
  QList<int> numbers;
  for (const QVariant &v : pb()->getMeUserList())
    numbers << v.toMap().value(PBKey::kIndex).toInt();
  std::sort(numbers.begin(), numbers.end());
  // Me One keeps 1, and the copies fill the free numbers after it, not their SIM indices 1 and 2.
  EXPECT_EQ(numbers, (QList<int>{1, 2, 3}));
}

TEST_F(PhonebookRoadTest, ARestoreWritesEachQueuedRecordOnceAfterItsDeletes) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  // Only writes after this point belong to the restore.
  const int writesBefore = int(writesSent().size());
  pb()->setPhonebookOperate(kPBOperationRestore);
  pb()->addContactToAddUserList(pbtest::contact("Restored A", "301", {{PBKey::kIndex, 1}}));
  pb()->addContactToAddUserList(pbtest::contact("Restored B", "302", {{PBKey::kIndex, 2}}));
  // Each index is queued for deletion and then deleted, while the two records are already queued
  // for adding.
  for (int index : {1, 2}) {
    pb()->addContactToDelUserList(index);
    pb()->deleteContactFromSim(index);
  }
  ASSERT_TRUE(testsupport::waitUntil([this] { return settled(); }));
  const QList<PBModemBlocks::Request> writes = writesSent().mid(writesBefore);
  // Exactly two writes, in queue order, so no record was written twice or before its delete.
  ASSERT_EQ(writes.size(), 2);
  EXPECT_EQ(writes.at(0).name, QStringLiteral("Restored A"));
  EXPECT_EQ(writes.at(1).name, QStringLiteral("Restored B"));
  EXPECT_EQ(namesOf(modemContacts("SIM"), "ITEM_NAME"), (QStringList{"Carla SIM", "Restored A", "Restored B"}));
  EXPECT_EQ(namesOf(pb()->getSimUserList()), (QStringList{"Carla SIM", "Restored A", "Restored B"}));
  // The page gets a single success message for the whole restore.
  EXPECT_EQ(page.results,
            QStringList{Map_Name_Item_of_IndexString(QStringLiteral("Contacts are restored successfully."))});
}

// A card with no phonebook (no room at all, as a modem without a way to it answers) is told as
// one with none, a full one as full: a new contact and a copy onto the card alike.
TEST_F(PhonebookRoadTest, ACardWithoutAPhonebookIsToldSoAndAFullOneAsFull) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  struct Case {
    const char *what;
    int capacity;
    int contacts;
    const char *told;
  };
  // Capacity 0 stands for a card with no phonebook; capacity 1 holding one contact stands for a
  // full card.
  const Case cases[] = {{"no phonebook", 0, 0, "There is no phonebook on the SIM."},
                        {"full", 1, 1, "SIM Record full,Please delete records first!"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QVariantList items;
    for (int i = 0; i < c.contacts; ++i)
      items << pbtest::item(i + 1, QStringLiteral("On the card %1").arg(i), QStringLiteral("0611%1").arg(i));
    const QVariantMap sim{{QStringLiteral("Capacity"), c.capacity}, {QStringLiteral("Contacts"), items}};
    ASSERT_TRUE(
        backend->control(QStringLiteral("SetContacts"), {QStringLiteral("SIM"), QString::fromUtf8(Plist::toXml(sim))})
            .value(0)
            .toBool());
    // Waits for the controller to pick up the new capacity and contact count before it is asked
    // for room.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return pb()->simMaxIndex() == c.capacity && pb()->getSimUserList().size() == c.contacts; }));
    const QString told = Map_Name_Item_of_IndexString(QLatin1String(c.told));
    pb()->selectAtSimSide();
    const qsizetype before = answers->asked().size();
    // A new contact is refused with exactly one question, whose text depends on the case.
    EXPECT_FALSE(pb()->newUser());
    ASSERT_EQ(answers->asked().size(), before + 1);
    EXPECT_EQ(answers->asked().last().message, told);
    // The free-space check for a copy is refused as well, and the last question asked still
    // carries the same text.
    EXPECT_FALSE(pb()->checkFreeSpaceInSIM());
    EXPECT_EQ(answers->asked().last().message, told);
  }
}

} // namespace
