// The phonebook page's rules without windows: enable rules, copy-to menus, capacity label,
// columns, field cutting and checks, group names, the split by number fields, the tree.
#include "FilePanels.h"
#include "NotificationTables.h"
#include "PBFixture.h"
#include "PBPage.h"
#include "PBSource.h"
#include "SMSController.h"
#include "WordGlobe.h"

using namespace pbtest;

namespace {
// Looks the key up through Map_Name_Item_of_IndexString. Every expected label and message in these
// tests is built this way, so it matches whatever the table holds for the key rather than a fixed
// literal. The keys' spellings must stay exactly as they stand.
QString word(const char *key) {
  return Map_Name_Item_of_IndexString(QLatin1String(key));
}

// One PC group, "Family", holds the three contacts at rows 0 to 2, and "Friends" and "Work" are
// empty. The PC count of 3 in the capacity labels and the name clashes with Anna and Bart rely on
// this layout.
QVariantList threeGroups() {
  return {group(QStringLiteral("Family"), {contact("Anna", "1"), contact("Bart", "2"), contact("Carla", "3")}),
          group(QStringLiteral("Friends")), group(QStringLiteral("Work"))};
}

// The store and the read state the rules tables need: three contacts in each store.
class PageRules : public PBFixture {
protected:
  // Starts the controller with these groups, the given phone-book settings and HasMePosition on.
  // It then reads three items into ME and three into SIM before posting kCallModuleReady. Each
  // call returns the controller from start, so a test may call up more than once with different
  // settings, as ColumnsPerStore does.
  PBController &up(const QVariantMap &phoneBook = {}) {
    PBController &c = start(threeGroups(), phoneBook, {{QStringLiteral("HasMePosition"), true}});
    read(kStorageME, {item(1, "Anna ME", "11"), item(2, "Bart ME", "12"), item(3, "Carla ME", "13")});
    read(kStorageSIM, {item(1, "Anna SIM", "21"), item(2, "Bart SIM", "22"), item(3, "Carla SIM", "23")});
    NotificationCenter::defaultCenter().postNotificationName(QLatin1String(kCallModuleReady));
    return c;
  }
  // Maps a save position to its select call; any value other than kSaveInPC or kSaveInSIM,
  // kSaveInTCard included, selects the ME side.
  void show(PBController &c, int store) {
    if (store == kSaveInPC)
      c.selectAtPCSide();
    else if (store == kSaveInSIM)
      c.selectAtSimSide();
    else
      c.selectAtMeSide();
  }
};
} // namespace

TEST_F(PageRules, SelectionDecidesTheThreeEnableOperations) {
  PBController &c = up();
  struct Case {
    int store;
    bool search;
    int n;
    bool copy, call;
    // The letters follow the order addGroup, deleteGroup, editGroup, addUser, deleteUser,
    // editUser, the same order as got below.
    const char *buttons; // a..f as "YNNYNN"
  };
  // Read across the table: a search turns off addGroup, addUser and the copy menus; two rows turn
  // off call, editGroup and editUser. The PC never enables deleteGroup or editGroup, and ME never
  // enables the three user buttons. For example, SIM with no search and one row gives "YYYYYY",
  // while two rows give "YYNYYN".
  const Case cases[] = {
      {kSaveInPC, false, 0, true, true, "YNNYNN"},   {kSaveInPC, false, 1, true, true, "YNNYYY"},
      {kSaveInPC, false, 2, true, false, "YNNYYN"},  {kSaveInPC, true, 0, false, true, "NNNNNN"},
      {kSaveInPC, true, 1, false, true, "NNNNYY"},   {kSaveInPC, true, 2, false, false, "NNNNYN"},
      {kSaveInSIM, false, 0, true, true, "YNNYNN"},  {kSaveInSIM, false, 1, true, true, "YYYYYY"},
      {kSaveInSIM, false, 2, true, false, "YYNYYN"}, {kSaveInSIM, true, 0, false, true, "NNNNNN"},
      {kSaveInSIM, true, 1, false, true, "NYYNYY"},  {kSaveInSIM, true, 2, false, false, "NYNNYN"},
      {kSaveInME, false, 0, true, true, "YNNNNN"},   {kSaveInME, false, 1, true, true, "YYYNNN"},
      {kSaveInME, false, 2, true, false, "YYNNNN"},  {kSaveInME, true, 0, false, true, "NNNNNN"},
      {kSaveInME, true, 1, false, true, "NYYNNN"},   {kSaveInME, true, 2, false, false, "NYNNNN"},
  };
  for (const Case &k : cases) {
    show(c, k.store);
    // An empty string clears the search, so a case never inherits the previous case's filter.
    c.searchUser(k.search ? QStringLiteral("a") : QString());
    QList<int> rows;
    // Selects rows 0 to n-1, so n is the selection size.
    for (int r = 0; r < k.n; ++r)
      rows << r;
    c.contactSelectionChanged(rows);
    const PBPageControls &s = c.controls();
    const QString where = QStringLiteral("store %1 search %2 rows %3").arg(k.store).arg(k.search).arg(k.n);
    if (k.n > 0) {
      EXPECT_EQ(s.copyMenus, k.copy) << where.toStdString();
      EXPECT_EQ(s.call, k.call) << where.toStdString();
      EXPECT_EQ(s.sms, true) << where.toStdString();
    } else {
      // An empty selection turns copy, call and SMS off whatever the store.
      EXPECT_FALSE(s.copyMenus || s.call || s.sms) << where.toStdString();
    }
    const bool got[] = {s.addGroup, s.deleteGroup, s.editGroup, s.addUser, s.deleteUser, s.editUser};
    QString gotText;
    for (bool b : got)
      gotText += b ? u'Y' : u'N';
    // The letters are compared only with a selection, a search or the PC shown. The ME and SIM
    // rows with no search and no selection keep a string, but it is not checked.
    if (k.n > 0 || k.search || k.store == kSaveInPC) {
      EXPECT_EQ(gotText, QLatin1String(k.buttons)) << where.toStdString();
    }
  }
}

TEST_F(PageRules, NameUniquenessBlocksNewAndEditUntilTheSimIsUsable) {
  // ContactNameUniqueCheckingEnabled holds the PC new and edit buttons off until
  // netcardChanged(12). The selection is sent again after that call so the controls are read as
  // computed after the card change.
  PBController &c = up({{QStringLiteral("ContactNameUniqueCheckingEnabled"), true}});
  c.selectAtPCSide();
  c.contactSelectionChanged({0});
  EXPECT_FALSE(c.controls().addUser);
  EXPECT_FALSE(c.controls().editUser);
  c.netcardChanged(12);
  c.contactSelectionChanged({0});
  EXPECT_TRUE(c.controls().addUser);
  EXPECT_TRUE(c.controls().editUser);
}

TEST_F(PageRules, CopyToMenusListTheOtherStoresAndGroups) {
  // IsShowTCard adds the memory card entry. In every case here it is listed but disabled; the next
  // test, which points QEL_TCARD_VOLUME at an existing directory, expects it enabled.
  PBController &c = up({{QStringLiteral("IsShowTCard"), true}});
  const QString sim = word("(U)SIM"), me = word("Data Card"), card = word("SD Card");
  struct Case {
    int store;
    bool search;
    QStringList entries;
    QList<bool> enabled;
  };
  // The store shown never appears in its own menu. On the PC the current group "Family" is also
  // left out, and a search drops the groups altogether. From SIM or ME all three groups are
  // offered, even during a search.
  const Case cases[] = {
      {kSaveInPC, false, {sim, me, card, "Friends", "Work"}, {true, true, false, true, true}},
      {kSaveInPC, true, {sim, me, card}, {true, true, false}},
      {kSaveInSIM, false, {me, card, "Family", "Friends", "Work"}, {true, false, true, true, true}},
      {kSaveInME, true, {sim, card, "Family", "Friends", "Work"}, {true, false, true, true, true}},
  };
  for (const Case &k : cases) {
    show(c, k.store);
    c.searchUser(k.search ? QStringLiteral("a") : QString());
    // The menu is rebuilt here after each store and search change, so the expected entries
    // describe this call's result.
    c.setMoveMenu();
    EXPECT_EQ(c.controls().moveMenu, k.entries) << k.store << k.search;
    EXPECT_EQ(c.controls().moveMenuEnabled, k.enabled) << k.store << k.search;
  }
}

// Mend: the first reads of the stores, with the PC shown all along, leave every store they read
// offered in the copy-to menu without a switch of store.
TEST_F(PageRules, TheFirstReadsOfferEveryStoreReadWithoutASwitch) {
  // The card directory is created and named through QEL_TCARD_VOLUME before start so the card
  // store counts as present. The variable is unset after the reads so later tests start without
  // it.
  const QString card = dir.filePath(QStringLiteral("card"));
  QDir().mkpath(card);
  qputenv("QEL_TCARD_VOLUME", card.toLocal8Bit());
  PBController &c =
      start(threeGroups(), {{QStringLiteral("IsShowTCard"), true}}, {{QStringLiteral("HasMePosition"), true}});
  // The PC is checked as the shown store both before and after the reads, so no store switch
  // happens in between.
  EXPECT_EQ(c.lastSelectSavePos(), kSaveInPC);
  read(kStorageME, {item(1, "Anna ME", "11")});
  read(kStorageSIM, {item(1, "Anna SIM", "21")});
  qunsetenv("QEL_TCARD_VOLUME");
  EXPECT_EQ(c.lastSelectSavePos(), kSaveInPC);
  // After only the two reads, all five entries are offered and enabled, SD Card included.
  EXPECT_EQ(c.controls().moveMenu,
            (QStringList{word("(U)SIM"), word("Data Card"), word("SD Card"), "Friends", "Work"}));
  EXPECT_EQ(c.controls().moveMenuEnabled, (QList<bool>{true, true, true, true, true}));
}

TEST_F(PageRules, CapacityLabelWithAndWithoutTheHideSwitches) {
  // Fills each "%d" in turn. For "Cur %d  Maxcur %d" with {3, 250}, the first indexOf finds the
  // first placeholder and writes 3, then the next finds the remaining one and writes 250.
  const auto format = [](const char *key, std::initializer_list<int> values) {
    QString text = word(key);
    for (int v : values)
      text.replace(text.indexOf(QLatin1String("%d")), 2, QString::number(v));
    return text;
  };
  // HideMaxCountInSIM drops the maximum only from the SIM label. With three contacts in each
  // store, ME still shows 250 and the PC 1000.
  PBController &c = up({{QStringLiteral("HideMaxCountInSIM"), true}});
  c.selectAtSimSide();
  EXPECT_EQ(c.controls().capacity, format("Cur %d", {3}));
  c.selectAtMeSide();
  EXPECT_EQ(c.controls().capacity, format("Cur %d  Maxcur %d", {3, 250}));
  c.selectAtPCSide();
  EXPECT_EQ(c.controls().capacity, format("Cur %d  Maxcur %d", {3, 1000}));
}

// A file gathered elsewhere with more contacts than the store takes: the label read "Contacts:
// 140747  Capacity: 1000"; it now says the store is full, with the count as it is.
TEST_F(PageRules, ACountOverTheCapacitySaysTheStoreIsFull) {
  QVariantList many;
  // This gives 120 contacts against PCContactsMaxCount 100, with numbers 5550000 to 5550119
  // keeping each record distinct.
  for (int i = 0; i < 120; ++i)
    many << contact(QStringLiteral("Name %1").arg(i), QString::number(5550000 + i));
  PBController &c = start({group(QStringLiteral("Family"), many)}, {{QStringLiteral("PCContactsMaxCount"), 100}});
  c.selectAtPCSide();
  QString expected = word("Cur %d  Maxcur %d, over");
  // The count goes in first and the capacity second, so the label carries 120 and then 100.
  for (int v : {120, 100})
    expected.replace(expected.indexOf(QLatin1String("%d")), 2, QString::number(v));
  EXPECT_EQ(c.controls().capacity, expected);
}

TEST_F(PageRules, ColumnsPerStore) {
  using K = QStringList;
  PBController &plain = up();
  // By default the PC columns end with groupname, while the other stores show only name and
  // mobile.
  EXPECT_EQ(plain.userTableViewColumnsAtPC(),
            (K{"username", "mobilephone", "officephone", "homephone", "email", "groupname"}));
  EXPECT_EQ(plain.userTableViewColumnsAtNotPC(), (K{"username", "mobilephone"}));
  // IsNoGroup with IsDisplayRemark puts remark where groupname was. SimFieldAutoDetectionEnabled
  // makes the non-PC columns follow setContactFieldsFlag, where kFieldNumber3 adds officephone and
  // kFieldEmail adds email.
  PBController &noGroup = up({{QStringLiteral("IsNoGroup"), true},
                              {QStringLiteral("IsDisplayRemark"), true},
                              {QStringLiteral("SimFieldAutoDetectionEnabled"), true}});
  EXPECT_EQ(noGroup.userTableViewColumnsAtPC(),
            (K{"username", "mobilephone", "officephone", "homephone", "email", "remark"}));
  noGroup.setContactFieldsFlag(kFieldName | kFieldNumber);
  EXPECT_EQ(noGroup.userTableViewColumnsAtNotPC(), (K{"username", "mobilephone"}));
  noGroup.setContactFieldsFlag(kFieldName | kFieldNumber | kFieldNumber3 | kFieldEmail);
  EXPECT_EQ(noGroup.userTableViewColumnsAtNotPC(), (K{"username", "mobilephone", "officephone", "email"}));
}

// The memory card's cell comes after the others, once a card's store is open.
TEST_F(PageRules, StoreSelectorCellsFollowTheConfiguration) {
  QDir().mkpath(dir.filePath(QStringLiteral("card")));
  // As in the earlier card test, the variable names a directory that exists before start, and it
  // is unset once the page is built.
  qputenv("QEL_TCARD_VOLUME", dir.filePath(QStringLiteral("card")).toUtf8());
  PBController &c = start({}, {{QStringLiteral("IsShowTCard"), true}});
  read(kStorageSIM, {});
  PBPage page(&c);
  qunsetenv("QEL_TCARD_VOLUME");
  // There are three cells, with SIM at index 1 and the memory card last at index 2. The first
  // cell's content is not checked.
  ASSERT_EQ(page.savePosition->count(), 3);
  EXPECT_EQ(page.savePosition->itemData(2).toInt(), int(kSaveInTCard));
  EXPECT_EQ(page.savePosition->itemText(1), word("(U)SIM"));
  // Clears the controller's page before the local page is destroyed at the end of the scope.
  c.setPage(nullptr);
}

TEST_F(PageRules, FieldsAreCutWhileTypingByTheStoresLimit) {
  PBController &c = up();
  // The limit is not a plain character count. For ASCII, a limit of 2 keeps two characters, but a
  // limit of 5 keeps only two of the three wide characters. An empty string stays empty.
  EXPECT_EQ(PBController::deleteExtraContent(QStringLiteral("abc"), 2), QStringLiteral("ab"));
  EXPECT_EQ(PBController::deleteExtraContent(QString::fromUtf8("\u4e2d\u6587\u5b57"), 5),
            QString::fromUtf8("\u4e2d\u6587"));
  EXPECT_EQ(PBController::deleteExtraContent(QString(), 5), QString());
  const QString longName(20, u'n');
  // In the SIM dialog the name is cut to 14 and the mobile to 40, while keys the rule doesn't know
  // are returned whole. In the PC dialog with group 0 the same 20-character name is not cut.
  c.setDialogStore(kSaveInSIM, -1);
  EXPECT_EQ(c.limitTextFieldLength(PBKey::kUserName, longName).size(), 14);
  EXPECT_EQ(c.limitTextFieldLength(PBKey::kMobilePhone, QString(45, u'1')).size(), 40);
  EXPECT_EQ(c.limitTextFieldLength(QStringLiteral("other"), longName), longName);
  c.setDialogStore(kSaveInPC, 0);
  EXPECT_EQ(c.limitTextFieldLength(PBKey::kUserName, longName), longName);
  // A configured mobile length is a minimum: the field is never cut while typing.
  PBController &configured = up({{QStringLiteral("PhoneBook_UserMobilePhoneLen"), 5}});
  configured.setDialogStore(kSaveInSIM, -1);
  // Even 45 digits stay whole when PhoneBook_UserMobilePhoneLen is set.
  EXPECT_EQ(configured.limitTextFieldLength(PBKey::kMobilePhone, QString(45, u'1')).size(), 45);
}

TEST_F(PageRules, ContentChecksNameTheFirstFailingField) {
  PBController &c = up();
  struct Case {
    const char *name, *mobile, *home, *email;
    const char *failed; // empty: passes
  };
  // Mobile and home numbers accept digits with '*', '#' and a single leading '+', and "+" alone
  // passes. '|', '-', letters, a second '+' or a '+' after a digit fail. A name that is empty or
  // starts or ends with a space fails, and an email without '@' fails.
  const Case cases[] = {
      {"Ann", "+12*#3", "", "", ""},          {"Ann Lee", "123", "", "a@b", ""},
      {"Ann", "12|3", "", "", "mobilephone"}, {"Ann", "1", "2|", "", "homephone"},
      {"", "123", "", "", "username"},        {" Ann", "123", "", "", "username"},
      {"Ann ", "123", "", "", "username"},    {"Ann", "", "", "", "mobilephone"},
      {"Ann", "++1", "", "", "mobilephone"},  {"Ann", "1+2", "", "", "mobilephone"},
      {"Ann", "12-3", "", "", "mobilephone"}, {"Ann", "1", "x", "", "homephone"},
      {"Ann", "1", "", "ab", "email"},        {"Ann", "+", "", "", ""},
  };
  for (const Case &k : cases) {
    QString failed;
    // The record holds only these four keys; on failure checkTextFieldContent writes the failing
    // key into failed, and on success failed stays empty.
    const PBContactRecord f{{"username", k.name}, {"mobilephone", k.mobile}, {"homephone", k.home}, {"email", k.email}};
    EXPECT_EQ(c.checkTextFieldContent(f, &failed), QLatin1String(k.failed).isEmpty()) << k.name << "|" << k.mobile;
    EXPECT_EQ(failed, QLatin1String(k.failed)) << k.name << "|" << k.mobile;
  }
}

TEST_F(PageRules, MinimumLengthsAndUniqueness) {
  PBController &c = up({{QStringLiteral("PhoneBook_UserMobilePhoneLen"), 5},
                        {QStringLiteral("ContactNameUniqueCheckingEnabled"), true},
                        {QStringLiteral("NotAllowSameRecordInOneGroup"), true}});
  // With a minimum of 5, "1234" is refused and a prompt shows the message with its "%d" replaced
  // by 5. "12345" passes, and the empty homephone is not held to the minimum.
  EXPECT_FALSE(c.checkTextFieldLength({{"mobilephone", "1234"}, {"homephone", ""}}));
  QString expected = word("MobilePhone Number is less than %d");
  expected.replace(QLatin1String("%d"), QLatin1String("5"));
  EXPECT_EQ(answers->asked().last().message, expected);
  EXPECT_TRUE(c.checkTextFieldLength({{"mobilephone", "12345"}, {"homephone", ""}}));

  // A new PC contact: the name is taken in "Family".
  c.selectAtPCSide();
  // Opening a new PC contact, "Anna" clashes with Family's Anna. canceladduser closes the dialog
  // so that editUser can open the next one.
  ASSERT_TRUE(c.newUser());
  EXPECT_FALSE(c.validTextFieldContent({{"username", "Anna"}, {"mobilephone", "9"}}));
  c.canceladduser();
  // Editing Anna without changing her name passes.
  c.contactSelectionChanged({0});
  ASSERT_TRUE(c.editUser());
  EXPECT_TRUE(c.validTextFieldContent({{"username", "Anna"}, {"mobilephone", "1"}}));
  c.canceladduser();
}

TEST_F(PageRules, SameNameAndNumberMayGoIntoAnotherGroupOnly) {
  PBController &c = up({{QStringLiteral("NotAllowSameRecordInOneGroup"), true}});
  c.selectAtPCSide();
  ASSERT_TRUE(c.newUser());
  // The dialog's group comes from groupIndexWithName. Bart with number 2 already sits in Family,
  // so that group refuses him and Work accepts him.
  c.setDialogStore(kSaveInPC, c.groupIndexWithName(QStringLiteral("Family")));
  EXPECT_FALSE(c.validTextFieldContent({{"username", "Bart"}, {"mobilephone", "2"}}));
  c.setDialogStore(kSaveInPC, c.groupIndexWithName(QStringLiteral("Work")));
  EXPECT_TRUE(c.validTextFieldContent({{"username", "Bart"}, {"mobilephone", "2"}}));
  // A memory-card contact is never a duplicate.
  c.setDialogStore(kSaveInTCard, -1);
  // "Anna SIM" with "21" exists on the SIM, yet with the card as the dialog store the pair is
  // reported unique.
  EXPECT_TRUE(c.newContactNameAndNumberIsUnique(QStringLiteral("Anna SIM"), QStringLiteral("21")));
}

TEST_F(PageRules, GroupNameChecks) {
  PBController &c = up();
  struct Case {
    QString name;
    const char *message; // empty: accepted
  };
  // A 41-character name is too long, a leading space is refused, and "Work" already exists. The
  // messages are table keys and keep their spelling as it stands.
  const Case cases[] = {{"", "The item should not be null!"},
                        {QString(41, u'g'), "The groupname is too long!"},
                        {" Lead", "The item contains invalid charactor(s)!"},
                        {"Work", "The groupname has existed!"},
                        {"Team B", ""}};
  for (const Case &k : cases) {
    // Notes how many prompts came before, so value(before) reads the one this check raised; if
    // none was raised, value yields an empty entry and the comparison fails instead of reading out
    // of range.
    const qsizetype before = answers->asked().size();
    // Index 0 is passed, which is Family's own index, so "Work" still clashes.
    EXPECT_EQ(c.checkGroupName(k.name, 0), QLatin1String(k.message).isEmpty()) << k.name.toStdString();
    if (*k.message) {
      EXPECT_EQ(answers->asked().value(before).message, word(k.message));
    }
  }
  // The group's own name is not a clash.
  EXPECT_TRUE(c.checkGroupName(QStringLiteral("Family"), c.groupIndexWithName(QStringLiteral("Family"))));
}

TEST_F(PageRules, ContactsSplitByTheStoresNumberFields) {
  const PBContactRecord source{
      {"username", "Ann"}, {"mobilephone", "1"}, {"homephone", "2"}, {"officephone", "3"}, {"email", "a@b"}};
  // Without auto-detection: one record per number.
  PBController &plain = up();
  PBContactList array;
  plain.changeContactToArray(source, array);
  ASSERT_EQ(array.size(), 3);
  EXPECT_EQ(array.at(2).toMap().value("mobilephone"), "3");

  PBController &c = up({{QStringLiteral("SimFieldAutoDetectionEnabled"), true}});
  // The SIM read result sets the field limits; after that, the flags in the table below decide the
  // split.
  PBModemBlocks::ReadResult r;
  r.storage = kStorageSIM;
  r.maxIndex = 50;
  r.minIndex = 1;
  r.nameMaxLen = 14;
  r.numberMaxLen = 20;
  r.number2MaxLen = 20;
  r.number3MaxLen = 20;
  r.emailMaxLen = 30;
  c.applyReadResult(r);
  struct Case {
    int flag;
    int records;
    QStringList keys;
  };
  // With the name alone there is no record. With name and number the contact splits into three
  // records of name and mobile. Adding kFieldNumber2 and kFieldEmail gives one record with
  // homephone and email but no officephone. The keys come back sorted because QVariantMap keeps
  // its keys in order.
  const Case cases[] = {
      {kFieldName, 0, {}},
      {kFieldName | kFieldNumber, 3, {"mobilephone", "username"}},
      {kFieldName | kFieldNumber | kFieldNumber2 | kFieldEmail, 1, {"email", "homephone", "mobilephone", "username"}},
      {kFieldName | kFieldNumber | kFieldNumber2 | kFieldNumber3 | kFieldEmail,
       1,
       {"email", "homephone", "mobilephone", "officephone", "username"}},
  };
  for (const Case &k : cases) {
    c.setContactFieldsFlag(k.flag);
    PBContactList out;
    c.changeContactToArray(source, out);
    ASSERT_EQ(out.size(), k.records) << k.flag;
    if (k.records) {
      EXPECT_EQ(out.first().toMap().keys(), k.keys) << k.flag;
    }
  }
}

TEST_F(PageRules, CallMenuAndMessagesToASelection) {
  // Al has no mobile, only officephone 77, so his call menu offers just that number.
  PBController &c = start({group(QStringLiteral("G"), {contact("Al", QString(), {{"officephone", "77"}}),
                                                       contact("Bo", "2"), contact("Cy", "3")})},
                          {}, {});
  read(kStorageSIM, {item(1, "S", "5")});
  NotificationCenter::defaultCenter().postNotificationName(QLatin1String(kCallModuleReady));
  c.selectAtPCSide();
  c.contactSelectionChanged({0});
  EXPECT_EQ(c.controls().callMenu, QStringList{QStringLiteral("Office Number:77")});
  QString dialled;
  QObject observer;
  // The observer records the number carried in the kCallWithPhoneNumber notification; it is tied
  // to the local QObject, which lasts until the end of the test.
  NotificationCenter::defaultCenter().addObserver(
      &observer, QLatin1String(kCallWithPhoneNumber), nullptr, [&dialled](const Notification &n) {
        dialled = n.userInfo.value(QLatin1String(kCallWithPhoneNumber)).toString();
      });
  c.clickMenuItemToCall(c.controls().callMenu.first());
  EXPECT_EQ(dialled, QStringLiteral("77"));

  // The SMS controller is created before sendSMS so it can take the request. Al has no mobile, so
  // only Bo's and Cy's numbers arrive, with "PhoneBook" as the module.
  SMSController sms;
  c.contactSelectionChanged({0, 1, 2});
  c.sendSMS();
  EXPECT_EQ(sms.newMessageNumbers(), (QStringList{"2", "3"}));
  EXPECT_EQ(sms.newMessageModule(), QStringLiteral("PhoneBook"));
}

TEST_F(PageRules, TwoPcLoadsLeaveEachGroupOnceInTheTree) {
  PBController &c = up();
  PBSource source(&c);
  c.setSource(&source);
  // Loading the same file twice still leaves three group nodes, not six, with Work third.
  c.loadPcPhoneList(QStringLiteral("phoneBook.plist"));
  c.loadPcPhoneList(QStringLiteral("phoneBook.plist"));
  ASSERT_EQ(source.nodeOfPc()->childCount(), 3);
  EXPECT_EQ(source.nodeOfPc()->childAt(2)->name(), QStringLiteral("Work"));
  // The SIM node comes and goes with the SIM; its menu offers only the message.
  c.netcardChanged(12);
  EXPECT_TRUE(source.simNodeInTree());
  // The SIM node's menu is empty, and the PC node offers kNewGroup only.
  EXPECT_TRUE(source.nodeMenuItems(source.nodeOfSim()).isEmpty());
  EXPECT_EQ(source.nodeMenuItems(source.nodeOfPc()), QStringList{PBSource::kNewGroup});
  Node *work = source.nodeOfPc()->childAt(2);
  // A group node's menu items are disabled until the outline selects it; the selection reports
  // kGroupNode and then enables them.
  EXPECT_FALSE(source.nodeMenuItemsEnabled(work));
  EXPECT_EQ(source.outlineSelectionChanged(work), PBSource::kGroupNode);
  EXPECT_TRUE(source.nodeMenuItemsEnabled(work));
  c.netcardChanged(4);
  EXPECT_FALSE(source.simNodeInTree());
  c.setSource(nullptr);
}

TEST_F(PageRules, ANewContactDuringAnOutstandingCopyTakesNoNumberTheCopyHolds) {
  PBController &c = up();
  c.selectAtPCSide();
  c.contactSelectionChanged({0, 1});
  // No device memory position here: the copy writes at once (without a backend no result comes).
  c.move(word("(U)SIM"));
  ASSERT_EQ(c.addUserList().size(), 2);
  EXPECT_TRUE(c.batchRunning());
  EXPECT_FALSE(c.newUser());
  // The SIM already holds 1 to 3 and the copy holds 4 and 5, so the contact added on the SIM is
  // given 6.
  c.contactIsAddedInSIM({{"username", "New"}, {"mobilephone", "9"}});
  QList<int> numbers;
  for (const QVariant &v : c.addUserList())
    numbers << v.toMap().value(PBKey::kIndex).toInt();
  EXPECT_EQ(numbers, (QList<int>{4, 5, 6}));
}

TEST_F(PageRules, ProgressRestartsWithoutASecondTimer) {
  PBController &c = up();
  // Starting with 4 operations and finishing one puts the bar at 5.0. A restart with 2 resets the
  // done count to 0 and the total to 2, and the controller still owns one QTimer. Finishing both
  // operations hides the bar.
  c.preDoWithProcessBeforeOperation(4);
  c.doWithProcessWhenOneMoreRecordOperation();
  c.updateCurOperationProcessBar();
  EXPECT_DOUBLE_EQ(c.controls().progressValue, 5.0);
  c.preDoWithProcessBeforeOperation(2);
  EXPECT_EQ(c.alreadyOperationNumbers(), 0.f);
  EXPECT_EQ(c.sumOperationNumbers(), 2.f);
  EXPECT_EQ(c.findChildren<QTimer *>().size(), 1);
  c.doWithProcessWhenOneMoreRecordOperation();
  c.doWithProcessWhenOneMoreRecordOperation();
  c.updateCurOperationProcessBar();
  EXPECT_FALSE(c.controls().progressVisible);
}

TEST_F(PageRules, SaveAsWritesTheStoreShownToTheFileThePanelNames) {
  PBController &c = up();
  PBPage page(&c);
  const QString path = dir.filePath(QStringLiteral("saved"));
  // The scripted panels answer with this path, and the saved file gets a ".plist" suffix.
  ScriptedFilePanels panels(path);
  page.btnSaveAs->click();
  ASSERT_EQ(panels.asked().size(), 1);
  EXPECT_EQ(panels.asked().at(0).fileType, QStringLiteral("plist"));
  QVariant saved;
  ASSERT_TRUE(Plist::readFile(path + QStringLiteral(".plist"), &saved));
  // The PC store saves Family's three contacts. Saving again from the SIM overwrites the same file
  // with the SIM's three, starting with "Anna SIM".
  EXPECT_EQ(saved.toList().size(), 3);
  c.selectAtSimSide();
  page.btnSaveAs->click();
  ASSERT_TRUE(Plist::readFile(path + QStringLiteral(".plist"), &saved));
  EXPECT_EQ(saved.toList().size(), 3);
  EXPECT_EQ(saved.toList().at(0).toMap().value("username"), QStringLiteral("Anna SIM"));
}

TEST_F(PageRules, GroupsAreRenamedCheckedAndTheLastOneKept) {
  PBController &c = start({group(QStringLiteral("Only"), {contact("Al", "1")})});
  c.setCurrentgroup(0);
  // Deleting the only group is refused with a prompt, so the count stays 1.
  c.deleteGroup();
  EXPECT_EQ(c.sumOfGroupInPC(), 1);
  EXPECT_EQ(answers->asked().last().message, word("The last group should not be deleted!"));
  // A name with a leading space is refused. "Team" is accepted and reaches both the group row (-1)
  // and its contact at row 0.
  EXPECT_FALSE(c.renameGroup(0, QStringLiteral(" bad")));
  ASSERT_TRUE(c.renameGroup(0, QStringLiteral("Team")));
  EXPECT_EQ(c.getPCUserByIndex(0, -1).value(PBKey::kGroupName), QStringLiteral("Team"));
  EXPECT_EQ(c.getPCUserByIndex(0, 0).value(PBKey::kGroupName), QStringLiteral("Team"));
  QVariant file;
  // The rename is written to the phone-book file as well, where the first contact's group name now
  // reads "Team".
  ASSERT_TRUE(Plist::readFile(phoneBookPath(), &file));
  EXPECT_EQ(file.toList().at(0).toList().at(0).toMap().value(PBKey::kGroupName), QStringLiteral("Team"));
}

TEST_F(PageRules, AFullSimOffersThePcAndOpensItsDialog) {
  PBController &c = start(threeGroups(), {{QStringLiteral("SaveToPCWhenSimFull"), true}});
  // The SIM reads two items, and with the trailing 2 the test expects the SIM to be treated as
  // full.
  read(kStorageSIM, {item(1, "A", "1"), item(2, "B", "2")}, 2);
  // A RecordingPage is attached before selecting. newUser returns false, yet it moves the page to
  // the PC, sets the operation to add and the dialog store to PC.
  RecordingPage page;
  c.setPage(&page);
  c.selectAtSimSide();
  EXPECT_FALSE(c.newUser());
  EXPECT_EQ(answers->asked().last().message, word("The SIM card is full.Do you want to save the contact to PC?"));
  EXPECT_EQ(c.lastSelectSavePos(), int(kSaveInPC));
  EXPECT_EQ(c.phonebookOperate(), int(kPBOperationAdd));
  EXPECT_EQ(c.dialogStore(), int(kSaveInPC));
  c.setPage(nullptr);
}

TEST_F(PageRules, AHandedOverNumberOpensTheNewContactDialogWithIt) {
  PBController &c = up();
  // The handed-over number with "PC" shows the PC and presets the dialog's mobile. Saving stores
  // the contact under that number and empties the dialog record.
  c.toPbUserWinWithPhoneNumber(QStringLiteral("0176555"), QStringLiteral("PC"));
  EXPECT_EQ(c.lastSelectSavePos(), int(kSaveInPC));
  EXPECT_EQ(c.dialogRecord().value(PBKey::kMobilePhone), QStringLiteral("0176555"));
  ASSERT_TRUE(c.adduserok({{"username", "Handed"}, {"mobilephone", "0176555"}}));
  EXPECT_EQ(c.searchNameAtPhoneBook(QStringLiteral("0176555")), QStringLiteral("Handed"));
  EXPECT_TRUE(c.dialogRecord().isEmpty());
}

TEST_F(PageRules, DeviceRemovalLeavesThePcStoreAndTellsOnce) {
  PBController &c = up();
  c.selectAtSimSide();
  int told = 0;
  QObject observer;
  NotificationCenter::defaultCenter().addObserver(&observer, QLatin1String(kPBDeviceRemoved), nullptr,
                                                  [&told](const Notification &) { ++told; });
  // Removal with an empty argument posts kPBDeviceRemoved exactly once. It returns to the PC,
  // clears the SIM init flag and hides the progress bar, and the label shows the PC's 3 of 1000.
  c.deviceRemoved({});
  EXPECT_EQ(told, 1);
  EXPECT_EQ(c.lastSelectSavePos(), int(kSaveInPC));
  EXPECT_FALSE(c.simInitFinished());
  EXPECT_FALSE(c.controls().progressVisible);
  QString capacity = word("Cur %d  Maxcur %d");
  capacity.replace(capacity.indexOf(QLatin1String("%d")), 2, QStringLiteral("3"));
  capacity.replace(capacity.indexOf(QLatin1String("%d")), 2, QStringLiteral("1000"));
  EXPECT_EQ(c.controls().capacity, capacity);
}
