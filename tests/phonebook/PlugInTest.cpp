// The phonebook plug-in contract: each request a plug-in posts and the controller's answer, the
// plug-in library itself, and a SIM request while the device memory is active, end to end.
#include "MainWindowFixture.h"
#include "NotificationBridge.h"
#include "PBFixture.h"
#include "PlugInInterface.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPluginLoader>
#include <QPushButton>

namespace {
using namespace pbtest;

// The expected alert texts are looked up the same way the program translates them, so they match
// whatever the current language is.
QString word(const char *key) {
  return Map_Name_Item_of_IndexString(QLatin1String(key));
}

// The value is placed in userInfo under a key equal to the request's name, and the answer reader
// below relies on the same convention.
void request(const char *name, const QVariant &value) {
  NotificationCenter::defaultCenter().postNotificationName(QLatin1String(name), nullptr,
                                                           {{QLatin1String(name), value}});
}

// Every answer notification's userInfo is recorded by its name, in arrival order.
class PhonebookPlugInTest : public PBFixture {
protected:
  QObject observer;
  QMap<QString, QList<QVariantMap>> answers_;

  PBController &startObserved(const QVariantList &groups = {}, const QVariantMap &top = {}) {
    // The observers are added only after start, so only answers to this test's requests are
    // recorded.
    PBController &c = start(groups, {}, top);
    for (const char *name : {"addContactResult", "searchUserInUSIM", "formatUserName", "formatMobilePhone",
                             "selectUsrInfo", "phonebookReadFinshed"}) {
      const QString key = QLatin1String(name);
      NotificationCenter::defaultCenter().addObserver(
          &observer, key, nullptr, [this, key](const Notification &n) { answers_[key] << n.userInfo; });
    }
    return c;
  }
  QVariant answer(const char *name) const {
    const QList<QVariantMap> all = answers_.value(QLatin1String(name));
    // It reads the latest answer of that name. If none was posted, it returns an empty QVariant.
    return all.isEmpty() ? QVariant() : all.last().value(QLatin1String(name));
  }
  int answerCount(const char *name) const { return int(answers_.value(QLatin1String(name)).size()); }
  QStringList alerts() const {
    QStringList messages;
    for (const ModalQuestion &q : answers->asked())
      messages << q.message;
    return messages;
  }
  // The observer is removed before the base teardown because its lambdas capture this fixture.
  void TearDown() override {
    NotificationCenter::defaultCenter().removeObserver(&observer);
    PBFixture::TearDown();
  }
};

// Before any SIM read, an add is expected to change nothing and to post no answer.
TEST_F(PhonebookPlugInTest, PlugInAddBeforeAnySimReadDoesNothing) {
  startObserved({group(QStringLiteral("G"))});
  request("AddNewUserItem", contact(QStringLiteral("Ann"), QStringLiteral("123")));
  EXPECT_TRUE(pb->addUserList().isEmpty());
  EXPECT_EQ(pb->sumOfContactInPC(), 0);
  EXPECT_EQ(answerCount("addContactResult"), 0);
  // A request without its key, and one failing the field check, post nothing either.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("AddNewUserItem"), nullptr, {});
  // The field check refuses an empty name with the translated alert.
  request("AddNewUserItem", contact(QString(), QStringLiteral("1")));
  EXPECT_EQ(alerts(), QStringList{word("The name should not be null!")});
  EXPECT_EQ(answerCount("addContactResult"), 0);
}

// The third read argument gives a SIM that its single record already fills. The plug-in's add
// therefore goes to PC group A at once, is answered with the merged list, and is saved to disk.
TEST_F(PhonebookPlugInTest, PlugInAddWithAFullSimGoesToTheFirstPcGroupAtOnce) {
  startObserved({group(QStringLiteral("A")), group(QStringLiteral("B"))});
  read(kStorageSIM, {item(1, QStringLiteral("Old"), QStringLiteral("9"))}, 1);
  request("AddNewUserItem", contact(QStringLiteral("Ann"), QStringLiteral("123")));
  EXPECT_TRUE(pb->addUserList().isEmpty());
  ASSERT_EQ(pb->sumOfContactInGroup(0), 1);
  EXPECT_EQ(pb->getPCUserByIndex(0, 0).value(PBKey::kUserName).toString(), "Ann");
  ASSERT_EQ(answerCount("addContactResult"), 1);
  bool listed = false;
  for (const QVariant &v : answer("addContactResult").toList())
    listed |= v.toMap().value(PBKey::kUserName) == "Ann" && v.toMap().value(PBKey::kSavePos) == PBTag::kPC;
  EXPECT_TRUE(listed);
  // And on disk.
  QVariant file;
  ASSERT_TRUE(Plist::readFile(phoneBookPath(), &file));
  EXPECT_EQ(file.toList().value(0).toList().size(), 2);
}

// With five records and record 1 used, the add is queued for record 2 as an add operation.
TEST_F(PhonebookPlugInTest, PlugInSimAddWritesAtTheNextFreeRecord) {
  startObserved({group(QStringLiteral("G"))});
  read(kStorageSIM, {item(1, QStringLiteral("Old"), QStringLiteral("9"))}, 5);
  request("AddNewUserItem", contact(QStringLiteral("Ann"), QStringLiteral("123")));
  ASSERT_EQ(pb->addUserList().size(), 1);
  EXPECT_EQ(pb->addUserList().first().toMap().value(PBKey::kIndex).toInt(), 2);
  EXPECT_EQ(pb->phonebookOperate(), kPBOperationAdd);
}

TEST_F(PhonebookPlugInTest, PlugInNumberFilterAnswersDigitsAndPlusAfterTheAlert) {
  startObserved();
  // The expectations below match a SIM name length of 14 and a number length of 6.
  read(kStorageSIM, {}, 10, 14, 6);
  struct Case {
    const char *typed;
    const char *answer;
    const char *alert;
  };
  // Each case gives what was typed, the number expected in the answer, and the alert if any.
  // Disallowed characters are stripped (+49301). A number that is too long is cut to 6 characters
  // (*#+012). Valid input passes without an alert.
  const Case cases[] = {
      {"+49 (30) 1", "+49301", "The item contains invalid charactor(s)!"},
      {"*#+0123456", "*#+012", "This item exceeds the max length!"},
      {"12", "12", nullptr},
  };
  for (const Case &c : cases) {
    // The scripted answers are renewed for each case so that alerts() sees only that case's alert.
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>();
    request("checkInputMobilePhone", QLatin1String(c.typed));
    EXPECT_EQ(answer("formatMobilePhone").toString(), QLatin1String(c.answer)) << c.typed;
    EXPECT_EQ(alerts(), c.alert ? QStringList{word(c.alert)} : QStringList()) << c.typed;
  }
  // Names are cut to the SIM's name length.
  request("checkInputUserName", QStringLiteral("A very long name indeed"));
  // "A very long na" is the first 14 characters of the name.
  EXPECT_EQ(answer("formatUserName").toString(), "A very long na");
}

// Bob's merged number is checked not to be 1, so deleting the first record would fail this test.
// Each delete or edit posts one more addContactResult.
TEST_F(PhonebookPlugInTest, PlugInPcDeleteRemovesThatContactNotTheFirstOne) {
  startObserved({group(QStringLiteral("G"), {contact(QStringLiteral("Ann"), QStringLiteral("1")),
                                             contact(QStringLiteral("Bob"), QStringLiteral("2"))})});
  read(kStorageSIM, {}, 10);
  PBContactRecord bob;
  for (const QVariant &v : pb->allPhoneList())
    if (v.toMap().value(PBKey::kUserName) == "Bob")
      bob = v.toMap();
  ASSERT_FALSE(bob.isEmpty());
  ASSERT_NE(bob.value(PBKey::kIndex).toInt(), 1);
  request("deleteUserItem", bob);
  ASSERT_EQ(pb->sumOfContactInGroup(0), 1);
  EXPECT_EQ(pb->getPCUserByIndex(0, 0).value(PBKey::kUserName).toString(), "Ann");
  for (const QVariant &v : pb->allPhoneList())
    EXPECT_NE(v.toMap().value(PBKey::kUserName), "Bob");
  EXPECT_EQ(answerCount("addContactResult"), 1);
  // A PC edit changes the record where it stands.
  PBContactRecord ann;
  for (const QVariant &v : pb->allPhoneList())
    if (v.toMap().value(PBKey::kUserName) == "Ann")
      ann = v.toMap();
  ann.insert(PBKey::kMobilePhone, QStringLiteral("777"));
  request("editUserItem", ann);
  ASSERT_EQ(pb->sumOfContactInGroup(0), 1);
  EXPECT_EQ(pb->getPCUserByIndex(0, 0).value(PBKey::kMobilePhone).toString(), "777");
  EXPECT_EQ(answerCount("addContactResult"), 2);
}

// The search for "+49" matches Anna by her number.
TEST_F(PhonebookPlugInTest, PlugInSearchAndSelectionAnswerFromTheSim) {
  startObserved();
  read(kStorageSIM, {item(1, QStringLiteral("Anna"), QStringLiteral("+4930")), item(2, QStringLiteral("Ben"), "2")});
  request("SearchItemInUSIMList", QStringLiteral("+49"));
  ASSERT_EQ(answer("searchUserInUSIM").toList().size(), 1);
  EXPECT_EQ(answer("searchUserInUSIM").toList().first().toMap().value(PBKey::kUserName).toString(), "Anna");
  // An empty search restores the full list, so row 1 is Ben.
  request("SearchItemInUSIMList", QString());
  request("selectContact", 1);
  EXPECT_EQ(answer("selectUsrInfo").toMap().value(PBKey::kUserName).toString(), "Ben");
  // A row outside the SIM list answers nothing.
  request("selectContact", 7);
  EXPECT_EQ(answerCount("selectUsrInfo"), 1);
}

// The bridge is set up before the plug-in loads. The plug-in library is loaded from the
// test-plugins folder beside the build bundle, and its view is owned here.
TEST_F(PhonebookPlugInTest, ThePlugInListsTheMergedListAndPostsItsRequests) {
  NotificationBridge::shared();
  startObserved({group(QStringLiteral("G"), {contact(QStringLiteral("Ann"), QStringLiteral("1"))})});
  QString error;
  std::optional<LoadedPlugIn> plugin =
      PlugInLoader::load((testsupport::buildBundlePath() + QStringLiteral("/../test-plugins")),
                         QStringLiteral("PhoneBookBundle.bundle"), &error);
  ASSERT_TRUE(plugin.has_value()) << error.toStdString();
  ASSERT_TRUE(plugin->principal->initWithParam({}));
  std::unique_ptr<QWidget> view(plugin->principal->bundleView());
  auto *list = view->findChild<QListWidget *>(QStringLiteral("PhoneBookBundleList"));
  ASSERT_NE(list, nullptr);
  // The SIM read reports the merged list.
  read(kStorageSIM, {item(1, QStringLiteral("Old"), QStringLiteral("9"))}, 1);
  EXPECT_EQ(list->count(), 2);
  // Its add reaches the controller: the SIM is full, so the contact goes to the PC at once.
  view->findChild<QLineEdit *>(QStringLiteral("PhoneBookBundleName"))->setText(QStringLiteral("New"));
  view->findChild<QLineEdit *>(QStringLiteral("PhoneBookBundleNumber"))->setText(QStringLiteral("55"));
  view->findChild<QPushButton *>(QStringLiteral("PhoneBookBundleAdd"))->click();
  EXPECT_EQ(pb->sumOfContactInGroup(0), 2);
  EXPECT_EQ(list->count(), 3);
  // The view is destroyed while the fixture still holds the controller.
  view.reset();
}

class PhonebookPlugInRoadTest : public MainWindowFixture {
protected:
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("HasMePosition"), true}, {QStringLiteral("CurrentLanguage"), QStringLiteral("English")}};
  }
};

// This test runs the whole program and is skipped when it cannot launch.
TEST_F(PhonebookPlugInRoadTest, APlugInSimAddWhileTheDeviceMemoryIsActiveSwitchesFirst) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  PBController *pb = g_PBController;
  ASSERT_TRUE(testsupport::waitUntil([pb] { return pb->simInitFinished(); }));
  const QVariantMap me{{QStringLiteral("Capacity"), 10},
                       {QStringLiteral("Contacts"), QVariantList{item(1, QStringLiteral("Me One"), "111")}}};
  // The device memory is filled through the backend. The test waits for the controller to read it
  // and then switches storage to the device memory.
  backend->control(QStringLiteral("SetContacts"), {QStringLiteral("ME"), QString::fromUtf8(Plist::toXml(me))});
  ASSERT_TRUE(testsupport::waitUntil([pb] { return pb->meInitFinished(); }));
  pb->setModemStorage(kStorageME);
  ASSERT_TRUE(testsupport::waitUntil([pb] { return pb->currentStorage() == kStorageME && !pb->batchRunning(); }));
  // A plug-in add is expected to switch the modem back to the SIM first. The contact should then
  // be written to the SIM only, leaving the device memory without it, and should appear in the
  // controller's SIM list.
  request("AddNewUserItem", contact(QStringLiteral("Plug"), QStringLiteral("4242")));
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return backend->control(QStringLiteral("Contacts"), {QStringLiteral("SIM")}).value(0).toString().contains("Plug");
  }));
  ASSERT_TRUE(testsupport::waitUntil([pb] { return !pb->batchRunning(); }));
  EXPECT_EQ(backend->control(QStringLiteral("ActiveMemory")).value(0).toInt(), kStorageSIM);
  EXPECT_EQ(pb->currentStorage(), kStorageSIM);
  EXPECT_FALSE(
      backend->control(QStringLiteral("Contacts"), {QStringLiteral("ME")}).value(0).toString().contains("Plug"));
  bool inSimList = false;
  for (const QVariant &v : pb->getSimUserList())
    inSimList |= v.toMap().value(PBKey::kUserName) == "Plug";
  EXPECT_TRUE(inSimList);
}

} // namespace
