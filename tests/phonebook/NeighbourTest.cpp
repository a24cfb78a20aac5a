// What the other subsystems reach of the phonebook through the neighbourhood: the place it
// takes and leaves, the operations that act on the stores, and the device lock of its tab.
#include "Neighbourhood.h"
#include "NotificationTables.h"
#include "PBFixture.h"
#include "PBPage.h"
#include "PhonebookNeighbour.h"
#include "WordGlobe.h"

#include <QTabWidget>

using namespace pbtest;

namespace {

class PhonebookNeighbourhood : public PBFixture {
protected:
  PhonebookNeighbour *neighbour() const { return Neighbourhood::phonebook(); }
};

TEST_F(PhonebookNeighbourhood, TheControllerTakesThePlaceWhileItLives) {
  start();
  EXPECT_EQ(neighbour(), static_cast<PhonebookNeighbour *>(pb.get()));
  pb.reset();
  EXPECT_EQ(neighbour(), nullptr);
}

TEST_F(PhonebookNeighbourhood, LookupsAndStoreOperationsActOnThePhonebook) {
  start({group(QStringLiteral("Friends"), {contact(QStringLiteral("Anna"), QStringLiteral("0176123456"))})});
  PhonebookNeighbour *phonebook = neighbour();
  ASSERT_NE(phonebook, nullptr);
  EXPECT_EQ(phonebook->searchNameAtPhoneBook(QStringLiteral("0176123456")), QStringLiteral("Anna"));
  EXPECT_EQ(phonebook->searchNameAtPhoneBook(QStringLiteral("999")), QStringLiteral("999"));
  EXPECT_TRUE(phonebook->hasPhoneNumber(QStringLiteral("0176123456")));
  EXPECT_FALSE(phonebook->hasPhoneNumber(QStringLiteral("999")));

  // A restore wrote the file behind the phonebook's back: the reload shows the new contacts.
  writePhoneBook({group(QStringLiteral("Restored"), {contact(QStringLiteral("Bruno"), QStringLiteral("030123456"))})});
  phonebook->reloadPCPhoneList();
  EXPECT_EQ(pb->getPCUserByIndex(0, -1).value(PBKey::kGroupName).toString(), QStringLiteral("Restored"));
  EXPECT_EQ(phonebook->searchNameAtPhoneBook(QStringLiteral("030123456")), QStringLiteral("Bruno"));

  // A SIM's PC phonebook: every SIM shares phoneBook.plist, whatever name the caller hands over.
  writePhoneBook({group(QStringLiteral("Own"), {contact(QStringLiteral("Carla"), QStringLiteral("040912345"))})});
  phonebook->loadPcPhoneListByImsi(QStringLiteral("262011234567890_phoneBook.plist"));
  EXPECT_EQ(pb->getPCUserByIndex(0, -1).value(PBKey::kGroupName).toString(), QStringLiteral("Own"));
  EXPECT_EQ(phonebook->searchNameAtPhoneBook(QStringLiteral("040912345")), QStringLiteral("Carla"));

  read(kStorageSIM, {item(1, "Anna SIM", "21"), item(2, "Bart SIM", "22")}, 250);
  EXPECT_EQ(phonebook->getDiagnosticsContact(), QStringLiteral("2/250"));
}

TEST_F(PhonebookNeighbourhood, ALanguageChangeNamesTheDefaultGroupWhenTheOperatorWantsIt) {
  start({}, {{QStringLiteral("ChangeDefGrpNameWithLag"), true}});
  neighbour()->setCurDefGrpName();
  EXPECT_EQ(ConfigService::readValue(QStringLiteral("PhoneBook"), QStringLiteral("CurDefGrpName")).toString(),
            Map_Name_Item_of_IndexString(QStringLiteral("Group")) + QStringLiteral(" 0"));
}

// The tab under "DeviceLockPBFunction": entering it while a lock code is in force opens the
// unlock window for module 2; the outcome of an unlock another module asked for is not its own.
class PhonebookDeviceLock : public PBFixture {
protected:
  QObject observer;
  QStringList tabs; // the tab changes posted
  bool locked = false;
  QList<int> opened;
  int asking = 0;

  void SetUp() override {
    PBFixture::SetUp();
    start({}, {}, {{QStringLiteral("DeviceLockPBFunction"), true}});
    pb->deviceLock.lockCodeOn = [this] { return locked; };
    pb->deviceLock.openUnlockWindow = [this](QWidget *, int module) {
      opened << module;
      asking = module;
    };
    pb->deviceLock.askingModule = [this] { return asking; };
    NotificationCenter::defaultCenter().addObserver(
        &observer, QLatin1String(kTabViewItemWillChange), nullptr,
        [this](const Notification &n) { tabs << n.userInfo.value(kTabViewItemWillChange).toString(); });
  }
  void TearDown() override {
    NotificationCenter::defaultCenter().removeObserver(&observer);
    PBFixture::TearDown();
  }
  void enter(const char *tab) {
    NotificationCenter::defaultCenter().postNotificationName(QLatin1String(kTabViewItemWillChange), nullptr,
                                                             {{kTabViewItemWillChange, QLatin1String(tab)}});
  }
};

TEST_F(PhonebookDeviceLock, EnteringTheTabAsksForTheCodeOnlyWhileALockIsInForce) {
  enter("Phonebook");
  EXPECT_TRUE(opened.isEmpty());
  locked = true;
  enter("Call");
  EXPECT_TRUE(opened.isEmpty());
  enter("Phonebook");
  EXPECT_EQ(opened, QList<int>{2});
}

// Mend: while the code is asked for, the page shows nothing of the contacts; only the code
// taken for the phonebook shows them, and the tab's coming forward then asks no second time.
TEST_F(PhonebookDeviceLock, NothingOfTheContactsShowsUntilTheCodeIsTaken) {
  writePhoneBook({group(QStringLiteral("Family"), {contact("Al", "1")})});
  pb->reloadPCPhoneList();
  PBPage page(pb.get());
  pb->selectAtPCSide();
  ASSERT_TRUE(page.contactTable->isVisibleTo(&page));
  locked = true;
  enter("Phonebook");
  EXPECT_EQ(opened, QList<int>{2});
  EXPECT_TRUE(pb->controls().lockedAway);
  for (QWidget *w : std::initializer_list<QWidget *>{page.groupTable, page.contactTable, page.details})
    EXPECT_FALSE(w->isVisibleTo(&page)) << w->objectName().toStdString();
  EXPECT_FALSE(page.isEnabled());
  NotificationCenter::defaultCenter().postNotificationName(QLatin1String("DeviceUnlockFailed"));
  EXPECT_TRUE(pb->controls().lockedAway);
  enter("Phonebook");
  EXPECT_EQ(opened, (QList<int>{2, 2}));
  NotificationCenter::defaultCenter().postNotificationName(QLatin1String("DeviceUnlockSuccess"));
  EXPECT_FALSE(pb->controls().lockedAway);
  EXPECT_EQ(opened, (QList<int>{2, 2}));
  EXPECT_TRUE(page.contactTable->isVisibleTo(&page));
  EXPECT_EQ(page.contactTable->model()->rowCount(), 1);
  EXPECT_TRUE(page.isEnabled());
  // Without a lock in force the tab shows at once.
  locked = false;
  enter("Phonebook");
  EXPECT_FALSE(pb->controls().lockedAway);
  pb->setPage(nullptr);
}

// Mend: Cancel on the way into Contacts leaves the user on the tab they came from (it used to
// be the Internet tab whatever it was); an unlock taken forgets that tab.
TEST_F(PhonebookDeviceLock, CancelGoesBackToTheTabTheUserCameFrom) {
  QTabWidget tabView;
  for (const char *id : {"Internet", "DialRecord", "Phonebook"}) {
    auto *page = new QWidget;
    page->setProperty("itemIdentifier", QLatin1String(id));
    tabView.addTab(page, QLatin1String(id));
  }
  pb->tabviewMain = &tabView;
  locked = true;
  tabView.setCurrentIndex(1);
  enter("Phonebook");
  ASSERT_EQ(opened, QList<int>{2});
  tabView.setCurrentIndex(2); // the tab view follows the notice
  tabs.clear();
  NotificationCenter::defaultCenter().postNotificationName(QLatin1String("DeviceUnlockFailed"));
  EXPECT_EQ(tabs, QStringList{"DialRecord"});
  // Taken: a later refusal asked from the Contacts tab itself has no other tab to go back to.
  tabView.setCurrentIndex(1);
  enter("Phonebook");
  NotificationCenter::defaultCenter().postNotificationName(QLatin1String("DeviceUnlockSuccess"));
  tabView.setCurrentIndex(2);
  enter("Phonebook");
  tabs.clear();
  NotificationCenter::defaultCenter().postNotificationName(QLatin1String("DeviceUnlockFailed"));
  EXPECT_EQ(tabs, QStringList{"Internet"});
  pb->tabviewMain = nullptr;
}

TEST_F(PhonebookDeviceLock, TheUnlocksOutcomeMovesTheTabOnlyWhenThePhonebookAsked) {
  const struct {
    const char *what;
    int asking;
    const char *outcome;
    QStringList tabs;
  } cases[] = {
      {"success of its own", 2, "DeviceUnlockSuccess", {"Phonebook"}},
      {"failure of its own", 2, "DeviceUnlockFailed", {"Internet"}},
      {"success the call page asked for", 4, "DeviceUnlockSuccess", {}},
      {"failure the call page asked for", 4, "DeviceUnlockFailed", {}},
  };
  for (const auto &c : cases) {
    tabs.clear();
    asking = c.asking;
    NotificationCenter::defaultCenter().postNotificationName(QLatin1String(c.outcome));
    EXPECT_EQ(tabs, c.tabs) << c.what;
  }
}

} // namespace
