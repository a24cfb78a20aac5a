// Where the main window's navigation actions lead: tabs, settings pages, USSD windows, the
// operator's links, the drawer, and the toolbar's pressed button following the page.
#include "ButtonMatrix.h"
#include "CocoaExt.h"
#include "CompoundCallController.h"
#include "DialController.h"
#include "DrawerPanel.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "NSButtonExt.h"
#include "NotificationTables.h"
#include "Plist.h"
#include "QELUIManager.h"
#include "ShippedWording.h"
#include "WordGlobe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

namespace {

// Each test builds its own main window by calling build, buildWithSkin or MainWindowFixture::SetUp
// itself, because the overridden SetUp only installs the URL opener. The fixture records every URL
// the program asks to open and every notification the test watches, so the tests can check where
// an action leads without a real browser.
class NavigationActions : public MainWindowFixture {
protected:
  // Settings that are merged into the fixture's configuration. They must be stored before
  // MainWindowFixture::SetUp runs, because settingsOverrides hands them over there.
  QVariantMap extra;
  // Every URL passed to the opener installed in SetUp, in call order. Tests clear it between
  // cases.
  QList<QUrl> opened;
  // Notifications caught by watch, appended in the order they were posted. A test may watch
  // several names at once, and they all land here.
  QList<Notification> posted;
  // The one object registered with the notification center for every name passed to watch.
  QObject observer;

  // Returns whatever build or buildWithSkin last stored, or an empty map when a test calls
  // MainWindowFixture::SetUp directly without setting extra.
  QVariantMap settingsOverrides() const override { return extra; }
  void SetUp() override {
    // Replaces the program's URL opener so that no link leaves the test. Returning true reports
    // each open as successful.
    QELUIController::setUrlOpener([this](const QUrl &u) {
      opened << u;
      return true;
    });
  }
  void TearDown() override {
    delete parts.mainController; // it watches the window
    // Nulling the pointer makes the delete harmless on a second run. Tests that tear down their
    // own controller, at the end of the bar-skin loop and in the last test, leave a null here, and
    // deleting a null pointer does nothing.
    parts.mainController = nullptr;
    MainWindowFixture::TearDown();
    // The member skin is released only after the fixture's own teardown. This is the reverse of
    // buildWithSkin, which sets up the fixture before it makes the skin.
    skin.reset();
    // An empty function takes the test's opener out again, so a later test that does not install
    // one cannot append to this fixture's list.
    QELUIController::setUrlOpener({});
  }
  // The default empty map builds the window with the fixture's configuration unchanged.
  void build(const QVariantMap &settings = {}) {
    extra = settings;
    MainWindowFixture::SetUp();
    buildOffline();
    // The window is built first, then told not to start the backend, so any later action runs
    // without one.
    main()->setStartsBackend(false);
  }
  // Builds the window with a skin of the test's own: `items` is its SkinInfo, as the program reads it.
  void buildWithSkin(const QVariantMap &settings, const QVariantMap &items) {
    extra = settings;
    MainWindowFixture::SetUp();
    // The skin folder lives inside the fixture's directory, so the test uses no real skin files.
    const QString folder = dir.filePath("testskin");
    QDir().mkpath(folder);
    Plist::writeFile(folder + "/SkinInfo", items);
    skin = std::make_unique<QELUIManager>(config.get());
    // ASSERT_TRUE inside a void helper returns only from the helper. On a failed load the test
    // goes on with parts unbuilt, and its own checks on main() fail next.
    ASSERT_TRUE(skin->loadUIResource(folder));
    // The window is built from the test's skin instead of going through buildOffline.
    parts = MainWindowBuilder::build(nullptr, skin.get(), &owner);
    main()->setStartsBackend(false);
  }
  // A skin item that places a control in the window.
  static QVariant placed(int left, int bottom) {
    // Only the position varies between calls. Every placed control is 80 by 20.
    return QVariantMap{{"Left", left}, {"Bottom", bottom}, {"Width", 80}, {"Height", 20}};
  }
  std::unique_ptr<QELUIManager> skin;
  // Registers the fixture's observer for one more notification name. Every notification with that
  // name is appended to posted.
  void watch(const char *name) {
    NotificationCenter::defaultCenter().addObserver(&observer, QLatin1String(name), nullptr,
                                                    [this](const Notification &n) { posted << n; });
  }
  // Null after TearDown, or after a test deletes the controller itself.
  MainController *main() const { return parts.mainController; }
};

TEST_F(NavigationActions, TabActionsSelectTheirPages) {
  build();
  watch(kTabViewItemWillChange);
  struct Case {
    // Each goto action takes a sender, and every case here passes nullptr.
    void (MainController::*action)(QObject *);
    const char *identifier;
  };
  const Case cases[] = {{&MainController::gotoSetting, "Setting"},
                        {&MainController::gotoPhonebook, "Phonebook"},
                        {&MainController::gotoInternet, "Internet"},
                        {&MainController::gotoSMS, "SMS"},
                        {&MainController::gotoDialRecord, "DialRecord"},
                        {&MainController::gotoCall, "Call"},
                        {&MainController::gotoUSSD, "USSD1"}};
  for (const Case &c : cases) {
    // Cleared for every case, so the single expected notification belongs to this action alone.
    posted.clear();
    (main()->*c.action)(nullptr);
    ASSERT_EQ(posted.size(), 1) << c.identifier;
    // The identifier travels in the notification's userInfo, under the same key as the
    // notification's name.
    EXPECT_EQ(posted[0].userInfo.value(kTabViewItemWillChange).toString(), QLatin1String(c.identifier));
    // A page that exists is brought forward.
    const int index = NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, QLatin1String(c.identifier));
    // The offline build may lack some pages. Only pages that exist are checked for being brought
    // forward.
    if (index >= 0) {
      EXPECT_EQ(parts.tabs->currentIndex(), index) << c.identifier;
    }
  }
}

TEST_F(NavigationActions, SettingsMatrixRowsChooseTheirPagesAndRowSevenNothing) {
  build();
  // The builder hands the settings window's own tab view over: the matrix chooses real pages.
  QTabWidget *settings = main()->tabviewSetting;
  ASSERT_NE(settings, nullptr);
  // Each row starts from the SMS page, so a row that chooses nothing can be told apart from one
  // that chooses a page.
  const int resting = NSTabViewExt::tabViewItemOfIdentifier(settings, "SMS");
  ASSERT_GE(resting, 0);
  auto pageNow = [settings] {
    return settings->currentWidget() ? settings->currentWidget()->property("itemIdentifier").toString() : QString();
  };
  // Each row's subject and the page of this settings window that holds it.
  const QStringList subjects = {"Connection", "Selection", "Preference",     "Sounds",
                                "Security",   "System",    "Update settings"};
  // pages[i] pairs with subjects[i]. "Preference" and "System" both lead to the "System" page.
  const QStringList pages = {"Connect", "Network", "System", "Alert", "Security", "System", "OnlineUpdate"};
  QLabel title;
  // The test hands in its own label, so it can read the title that selectModule writes.
  main()->labelSettingTitle_ = &title;
  ButtonMatrix matrix;
  // Nine rows in one column: the seven subjects, plus rows 7 and 8, which have no subject.
  matrix.renewRows(9, 1);
  int chosen = 0;
  for (int row = 0; row < 9; ++row) {
    settings->setCurrentIndex(resting);
    title.clear();
    // selectModule is called with the matrix as sender. The only thing that differs between rows
    // is which cell is checked.
    matrix.cellAtRow(row, 0)->setChecked(true);
    main()->selectModule(&matrix);
    // Row 0 checks "Connect", which must become the current page with the title of "Connection".
    // Rows 7 and 8 fall past the seven-entry lists, and a row whose page this build lacks also
    // takes the else branch. In both cases the page and the title must stay as they were.
    if (row < 7 && NSTabViewExt::tabViewItemOfIdentifier(settings, pages[row]) >= 0) {
      EXPECT_EQ(pageNow(), pages[row]) << row;
      EXPECT_EQ(title.text(), Map_Name_Item_of_IndexString(subjects[row])) << row;
      ++chosen;
    } else {
      EXPECT_EQ(settings->currentIndex(), resting) << row;
      EXPECT_TRUE(title.text().isEmpty()) << row;
    }
  }
  EXPECT_GE(chosen, 5); // every subject but the updater's has its page
}

TEST_F(NavigationActions, UssdActionsPostTheirUserInfo) {
  build();
  watch("notifyPopupSheetUssdWndPlugin");
  watch("USSDBundleMessage");
  struct ItemCase {
    const char *identifier;
    QVariant tag;
  };
  // USSD3 and USSD4 post the numbers 1 and 2 as their tag, while USSD1 posts its own identifier as
  // a string. Each action posts exactly one of the two watched names.
  for (const ItemCase &c : {ItemCase{"USSD3", 1}, ItemCase{"USSD4", 2}, ItemCase{"USSD1", QString("USSD1")}}) {
    posted.clear();
    // The action reads the identifier from the sender's object name.
    QAction item;
    item.setObjectName(QLatin1String(c.identifier));
    main()->toolbarCallUssdSheetWnd(&item);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].userInfo.value("ussdPopWndTag"), c.tag) << c.identifier;
    // The pop-up is told which window hosts it.
    EXPECT_EQ(posted[0].userInfo.value("hostMainWnd").value<QObject *>(), parts.window);
  }
  posted.clear();
  // The refill and balance sheets post the same tags, 1 and 2, as the USSD3 and USSD4 toolbar
  // items. popUpUssdSeetWithTag passes its number, here 7, through unchanged.
  main()->popUpRefillSheet();
  main()->popUpCheckBalanceSheet();
  main()->popUpUssdSeetWithTag(7);
  ASSERT_EQ(posted.size(), 3);
  EXPECT_EQ(posted[0].userInfo.value("ussdPopWndTag").toInt(), 1);
  EXPECT_EQ(posted[1].userInfo.value("ussdPopWndTag").toInt(), 2);
  EXPECT_EQ(posted[2].userInfo.value("ussdPopWndTag").toInt(), 7);
  posted.clear();
  // These three post an "Action" name instead of a tag.
  main()->openUSSDWndVovudiTopup();
  main()->openUSSDWndVovudiCheckbalance();
  main()->openUSSDWndVovudiBuybundles();
  ASSERT_EQ(posted.size(), 3);
  EXPECT_EQ(posted[0].userInfo.value("Action").toString(), "TopUp");
  EXPECT_EQ(posted[1].userInfo.value("Action").toString(), "CheckBalance");
  EXPECT_EQ(posted[2].userInfo.value("Action").toString(), "BuyBundle");
}

TEST_F(NavigationActions, OperatorLinksOpenTheirConfiguredAddressesAndTagsPastTheTablesNothing) {
  // LinkPage and VozavWebsites are keyed by the sender's tag written as a string. DORIMenuLinks is
  // keyed by a name, Dashboard is a single address, and HelpFileArray is a list indexed by the
  // tag.
  build({{"Main", QVariantMap{{"OperatorLinks",
                               QVariantMap{{"LinkPage",
                                            QVariantMap{{"11", "http://op.example/a"}, {"88", "http://op.example/h"}}},
                                           {"VozavWebsites", QVariantMap{{"93", "http://vozav.example/3"}}},
                                           {"DORIMenuLinks", QVariantMap{{"Mail", "http://dori.example/mail"}}},
                                           {"Dashboard", "http://dash.example/"}}}}},
         {"VietnamZudovidTK310S", QVariantMap{{"HelpFileArray", QVariantList{"http://help.example/0"}}}}});
  // The file is written after the window is built, so openVivivedURL can only find these two
  // addresses if it reads the file when it runs.
  Plist::writeFile(config->getFilePathWithFileName("SpecialNeedForURL.plist"),
                   QVariantList{"http://vivived.example/0", "http://vivived.example/1"});
  QPushButton button;
  struct Case {
    void (MainController::*action)(QObject *);
    int tag;
    const char *url; // empty: nothing opens
  };
  // Tag 1 opens the list's second entry. Tag 2 equals the list's length, and tags 9 and -1 fall
  // outside it as well, so none of them opens anything. The help list has one entry, so tag 0
  // opens it and tag 1 opens nothing.
  const Case cases[] = {{&MainController::openLinkPage, 11, "http://op.example/a"},
                        {&MainController::openLinkPage, 88, "http://op.example/h"},
                        {&MainController::openLinkPage, 22, ""}, // not configured
                        {&MainController::openLinkPage, 12, ""},
                        {&MainController::openVozavWebsites, 93, "http://vozav.example/3"},
                        {&MainController::openVozavWebsites, 94, ""},
                        {&MainController::openVivivedURL, 1, "http://vivived.example/1"},
                        {&MainController::openVivivedURL, 2, ""}, // the array's length
                        {&MainController::openVivivedURL, 9, ""},
                        {&MainController::openVivivedURL, -1, ""},
                        {&MainController::performOpenHelpActionForZudovid, 0, "http://help.example/0"},
                        {&MainController::performOpenHelpActionForZudovid, 1, ""}};
  for (const Case &c : cases) {
    opened.clear();
    // Each action reads the sender's "tag" property. One button is reused and retagged for every
    // case.
    button.setProperty("tag", c.tag);
    (main()->*c.action)(&button);
    if (*c.url)
      EXPECT_EQ(opened, QList<QUrl>{QUrl(QLatin1String(c.url))}) << c.tag;
    else
      EXPECT_TRUE(opened.isEmpty()) << c.tag;
  }
  opened.clear();
  // open1und1URL takes no tag and opens the Dashboard address.
  main()->open1und1URL();
  EXPECT_EQ(opened, QList<QUrl>{QUrl("http://dash.example/")});
}

TEST_F(NavigationActions, DoriLinksNeedAConnectionElseOnlyWarn) {
  build({{"Main", QVariantMap{{"OperatorLinks",
                               QVariantMap{{"DORIMenuLinks", QVariantMap{{"Mail", "http://dori.example/mail"}}}}}}}});
  QAction item("Mail");
  // g_DialController is a global, so the status set here outlives this test unless it is reset.
  ASSERT_NE(g_DialController, nullptr);
  // With status 0 the action opens nothing and only asks the user through the fixture's answers,
  // exactly once, with this message.
  g_DialController->setConnectStatus(0);
  main()->openDORIMenuLinks(&item);
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_EQ(answers->asked().size(), 1);
  EXPECT_EQ(answers->asked()[0].message, "Please confirm that you have connected to internet!");
  // With status 3 the same item opens its configured address.
  g_DialController->setConnectStatus(3);
  main()->openDORIMenuLinks(&item);
  EXPECT_EQ(opened, QList<QUrl>{QUrl("http://dori.example/mail")});
  // An item text with no entry in DORIMenuLinks opens nothing and leaves the single earlier URL in
  // place.
  QAction unknown("Nothing");
  main()->openDORIMenuLinks(&unknown);
  EXPECT_EQ(opened.size(), 1);
  // Restores status 0 so that later tests start with the global as this test found it.
  g_DialController->setConnectStatus(0);
}

TEST_F(NavigationActions, TheDrawerButtonOpensAClosedDrawerClosesAnOpenOneAndWaitsForASlide) {
  // Giving the drawer's size under DrawerInfoDict is what makes the builder create a drawer.
  build({{"UIConfig", QVariantMap{{"DrawerInfoDict", QVariantMap{{"OriginWidth", 120}, {"OriginHeight", 200}}}}}});
  ASSERT_NE(main()->drawerMain, nullptr) << "the configuration describes the drawer";
  DrawerPanel &drawer = *main()->drawerMain;
  parts.window->resize(600, 400);
  ASSERT_EQ(drawer.state(), DrawerPanel::ClosedState);
  // A press from Closed starts the slide at once, so the state is Opening before the event loop
  // runs.
  main()->changeDrawerState();
  EXPECT_EQ(drawer.state(), DrawerPanel::OpeningState);
  main()->changeDrawerState(); // opening: left alone
  EXPECT_EQ(drawer.state(), DrawerPanel::OpeningState);
  // waitUntil keeps processing events until the slide reaches Open.
  EXPECT_TRUE(testsupport::waitUntil([&] { return drawer.state() == DrawerPanel::OpenState; }));
  main()->changeDrawerState();
  EXPECT_EQ(drawer.state(), DrawerPanel::ClosingState);
  main()->changeDrawerState(); // closing: left alone
  EXPECT_EQ(drawer.state(), DrawerPanel::ClosingState);
  EXPECT_TRUE(testsupport::waitUntil([&] { return drawer.state() == DrawerPanel::ClosedState; }));
}

// The drawer is a window of its own beside the main window: it never covers the page, goes
// where the main window goes, takes the other side where the screen has no room, leaves with a
// hidden or minimised window and comes back with it, and Escape in it closes it.
TEST_F(NavigationActions, TheDrawerSlidesOutBesideTheMainWindowAndGoesWithIt) {
  QVariantMap info{
      {"btnDrawer", QVariantMap{{"ImageName", "start.png"},
                                {"ImageDict", QVariantMap{{"Left", "left.png"}, {"Right", "right.png"}}}}}};
  // The offsets shape the drawer's height. With a frame 400 high, the drawer sits 20 below the
  // frame's top and is 400 - 20 - 10 = 370 high, at the full OriginWidth of 160.
  buildWithSkin({{"UIConfig", QVariantMap{{"DrawerInfoDict", QVariantMap{{"OriginWidth", 160},
                                                                         {"OriginHeight", 300},
                                                                         {"LeadingOffset", 20},
                                                                         {"TrailingOffset", 10}}}}}},
                info);
  ASSERT_NE(main()->drawerMain, nullptr);
  DrawerPanel &drawer = *main()->drawerMain;
  QWidget *window = parts.window;
  // The available area excludes panels, and every position below is measured against it.
  const QRect screen = window->screen()->availableGeometry();
  window->setMinimumSize(0, 0);
  window->resize(420, 360);
  window->move(screen.left() + 10, screen.top() + 30);
  window->show();
  // Reads the drawer button's current image name from the skin. It is "left.png" while the drawer
  // is open and "right.png" while it is closed, taken from its ImageDict.
  const auto image = [&] { return skin->itemInfoDictForKey("btnDrawer").value("ImageName").toString(); };
  // The page area in global coordinates, which the drawer must never overlap.
  const auto pageArea = [&] { return QRect(parts.tabs->mapToGlobal(QPoint(0, 0)), parts.tabs->size()); };
  const auto settle = [&](DrawerPanel::State state) {
    return testsupport::waitUntil([&] { return drawer.state() == state; });
  };

  main()->changeDrawerState();
  ASSERT_TRUE(settle(DrawerPanel::OpenState));
  EXPECT_TRUE(drawer.isWindow());
  EXPECT_TRUE(drawer.isVisible());
  EXPECT_EQ(image(), "left.png");
  const QRect frame = window->frameGeometry();
  EXPECT_FALSE(drawer.frameGeometry().intersects(frame)) << "beside the window, not on it";
  EXPECT_FALSE(drawer.frameGeometry().intersects(pageArea()));
  // The drawer starts one pixel right of the frame, 20 below its top, 160 wide, and 30 shorter
  // than the frame.
  EXPECT_EQ(drawer.frameGeometry(), QRect(frame.right() + 1, frame.top() + 20, 160, frame.height() - 30));
  ASSERT_NE(drawer.contentView(), nullptr);
  EXPECT_EQ(drawer.contentView()->window(), &drawer);

  // It follows the window's moves and resizes.
  window->move(window->x() + 25, window->y() + 15);
  window->resize(460, 380);
  QCoreApplication::processEvents();
  // After the move and the resize, the drawer is repositioned from the new frame. The event loop
  // has to run first.
  EXPECT_EQ(drawer.frameGeometry().topLeft(), window->frameGeometry().topRight() + QPoint(1, 20));
  EXPECT_EQ(drawer.height(), window->frameGeometry().height() - 30);

  // No room on the right: it opens on the left, still clear of the window and on the screen.
  window->move(screen.right() + 1 - window->frameGeometry().width(), window->y());
  QCoreApplication::processEvents();
  EXPECT_EQ(drawer.openEdge(), DrawerPanel::LeftEdge);
  // On the left edge, the drawer's right edge sits one pixel left of the frame.
  EXPECT_EQ(drawer.frameGeometry().right(), window->frameGeometry().left() - 1);
  EXPECT_TRUE(screen.contains(drawer.frameGeometry()));
  EXPECT_FALSE(drawer.frameGeometry().intersects(pageArea()));

  // Minimised or hidden (to the tray), the window takes its open drawer along; it
  // comes back open with the window.
  window->showMinimized();
  QCoreApplication::processEvents();
  EXPECT_FALSE(drawer.isVisible());
  // The drawer is hidden but still counts as open, which is why it reappears with the window.
  EXPECT_TRUE(drawer.isOpen());
  window->showNormal();
  QCoreApplication::processEvents();
  EXPECT_TRUE(drawer.isVisible());
  window->hide();
  QCoreApplication::processEvents();
  EXPECT_FALSE(drawer.isVisible());
  window->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(drawer.isVisible());
  EXPECT_FALSE(drawer.frameGeometry().intersects(window->frameGeometry()));

  // Escape in the drawer closes it, and its button says so.
  QTest::keyClick(&drawer, Qt::Key_Escape);
  ASSERT_TRUE(settle(DrawerPanel::ClosedState));
  EXPECT_FALSE(drawer.isVisible());
  EXPECT_EQ(image(), "right.png");
  // A closed drawer stays away when the window comes back.
  window->hide();
  window->show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(drawer.isVisible());
  // The button opens it again, beside the window. With room on neither side the window steps
  // aside so that the drawer fits on the screen.
  const int width = screen.width() - 2 * 120;
  // The frame's decoration width is subtracted, so that the frame, not the client area, ends up
  // the intended width.
  window->resize(width - (window->frameGeometry().width() - window->width()), window->height());
  window->move(screen.left() + 120, window->y());
  QCoreApplication::processEvents();
  ASSERT_EQ(window->frameGeometry().width(), width);
  main()->changeDrawerState();
  ASSERT_TRUE(settle(DrawerPanel::OpenState));
  EXPECT_TRUE(drawer.isVisible());
  EXPECT_EQ(window->frameGeometry().left(), screen.left() + 80);
  EXPECT_TRUE(screen.contains(drawer.frameGeometry()));
  EXPECT_FALSE(drawer.frameGeometry().intersects(window->frameGeometry()));

  // A window nearly as wide as the screen: stepped aside as far as it goes, the drawer narrows
  // to the room left beside it.
  main()->changeDrawerState();
  ASSERT_TRUE(settle(DrawerPanel::ClosedState));
  // Now only 120 is free in all. The window is pushed to the screen's left edge, and the drawer
  // shrinks from 160 to the 120 left on its right.
  const int wide = screen.width() - 2 * 60;
  window->resize(wide - (window->frameGeometry().width() - window->width()), window->height());
  window->move(screen.left() + 60, window->y());
  QCoreApplication::processEvents();
  main()->changeDrawerState();
  ASSERT_TRUE(settle(DrawerPanel::OpenState));
  EXPECT_EQ(window->frameGeometry().left(), screen.left());
  EXPECT_EQ(drawer.frameGeometry().width(), 120);
  EXPECT_TRUE(screen.contains(drawer.frameGeometry()));
  EXPECT_FALSE(drawer.frameGeometry().intersects(window->frameGeometry()));
}

TEST_F(NavigationActions, WithTheBarSkinTheTabsButtonShowsInAndTheOthersOut) {
  // The skin switch is tried on and off within one test, so each pass builds and tears down its
  // own window.
  for (bool bar : {true, false}) {
    SCOPED_TRACE(bar);
    QVariantMap info;
    // Every tab button starts with "start.png" and offers "In" and "Out" images.
    for (const char *key : {"btnInternet", "btnSMS", "btnPhonebook", "btnSetting"})
      info.insert(key, QVariantMap{{"ImageName", "start.png"},
                                   {"ImageDict", QVariantMap{{"In", "in.png"}, {"Out", "out.png"}}}});
    buildWithSkin({{"UIConfig", QVariantMap{{"BraVavavUI", bar}}}}, info);
    main()->gotoSMS();
    const auto image = [&](const char *key) { return skin->itemInfoDictForKey(key).value("ImageName").toString(); };
    // With the switch on, the chosen page's button takes "In" and the other three take "Out". With
    // it off, all of them keep "start.png".
    EXPECT_EQ(image("btnSMS"), bar ? "in.png" : "start.png");
    for (const char *other : {"btnInternet", "btnPhonebook", "btnSetting"})
      EXPECT_EQ(image(other), bar ? "out.png" : "start.png") << other;
    main()->gotoInternet();
    EXPECT_EQ(image("btnInternet"), bar ? "in.png" : "start.png");
    EXPECT_EQ(image("btnSMS"), bar ? "out.png" : "start.png");
    // The first pass must be torn down by hand before the second build. The final pass's teardown
    // is left to the fixture, which then finds the controller already null.
    delete parts.mainController;
    parts.mainController = nullptr;
    MainWindowFixture::TearDown();
    skin.reset();
  }
}

TEST_F(NavigationActions, LinkLabelsShowTheirTextAsTextAndOpenThroughTheOneOpener) {
  buildWithSkin({{"Main", QVariantMap{{"initWindowForDidoro", true}}}},
                {{"labelHomeLinkForDidoro", placed(10, 10)},
                 {"labelPostPaidLinkForDidoro", placed(10, 40)},
                 {"labelPrePaidLinkForDidoro", placed(10, 70)},
                 {"btnDialSpecialNumberForDidoro", placed(100, 10)}});
  QLabel field;
  // The text is HTML-escaped, so markup in it shows as characters. The address is quoted in the
  // link rather than inserted raw, which is why its double quotes must not appear literally.
  MainController::textField(&field, "<b>Shop</b> & more", "http://shop.example/?a=1&b=\"2\"");
  EXPECT_TRUE(field.text().contains("&lt;b&gt;Shop&lt;/b&gt; &amp; more")) << field.text().toStdString();
  EXPECT_FALSE(field.text().contains("\"2\"")) << "the address is quoted";
  EXPECT_TRUE(field.textInteractionFlags() & Qt::LinksAccessibleByMouse);
  // Without an address the label holds no link at all.
  MainController::textField(&field, "plain", QString());
  EXPECT_FALSE(field.text().contains("href"));

  // The window built the labels and the dial button the skin places. Without the operator's
  // addresses in the wording the labels stay hidden rather than show their keys.
  auto *home = parts.window->findChild<QLabel *>("labelHomeLinkForDidoro");
  auto *post = parts.window->findChild<QLabel *>("labelPostPaidLinkForDidoro");
  auto *pre = parts.window->findChild<QLabel *>("labelPrePaidLinkForDidoro");
  auto *dial = parts.window->findChild<QAbstractButton *>("btnDialSpecialNumberForDidoro");
  ASSERT_TRUE(home && post && pre && dial);
  // The dial button shows "121" even while the link labels lack their addresses.
  EXPECT_EQ(dial->text(), "121");
  for (QLabel *label : {home, post, pre}) {
    EXPECT_FALSE(label->isVisibleTo(parts.window)) << label->objectName().toStdString();
    // A label whose wording is missing must not fall back to showing its key.
    EXPECT_FALSE(label->text().contains("ForDidoro")) << label->text().toStdString();
  }
  // Rebuilding needs a fresh fixture. SetUp puts back the URL opener that TearDown removed.
  TearDown();
  SetUp();

  // With the addresses worded, each label shows and opens its own.
  const QString before = WordGlobe::currentTokenListPath();
  const QString words = dir.filePath("words.txt");
  QFile file(words);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Each line maps a wording key to the address a label shows.
  file.write("\"HomeLinkForDidoro\" = \"http://home.example/\";\n"
             "\"PostPaidLinkForDidoro\" = \"http://post.example/\";\n"
             "\"PrePaidLinkForDidoro\" = \"http://pre.example/\";\n");
  file.close();
  Word_Globe_Init(words);
  buildWithSkin({{"Main", QVariantMap{{"initWindowForDidoro", true}}}},
                {{"labelHomeLinkForDidoro", placed(10, 10)},
                 {"labelPostPaidLinkForDidoro", placed(10, 40)},
                 {"labelPrePaidLinkForDidoro", placed(10, 70)}});
  home = parts.window->findChild<QLabel *>("labelHomeLinkForDidoro");
  post = parts.window->findChild<QLabel *>("labelPostPaidLinkForDidoro");
  ASSERT_TRUE(home && post);
  EXPECT_TRUE(home->isVisibleTo(parts.window));
  EXPECT_TRUE(home->text().contains("http://home.example/"));
  EXPECT_TRUE(post->text().contains("http://post.example/"));
  // Emitting the signal directly reaches the label's handler, which must route the link through
  // the one opener the fixture installed.
  emit home->linkActivated("http://home.example/");
  EXPECT_EQ(opened, QList<QUrl>{QUrl("http://home.example/")});
  if (before.isEmpty())
    WordGlobe::reset();
  else
    Word_Globe_Init(before);
}

// The operator's "121" button calls the number it shows: the call page comes forward with it, as a
// typed number would.
TEST_F(NavigationActions, TheOperatorDialButtonCallsItsNumber) {
  buildWithSkin({{"Main", QVariantMap{{"initWindowForDidoro", true}}}},
                {{"btnDialSpecialNumberForDidoro", placed(100, 10)}});
  auto *dial = parts.window->findChild<QAbstractButton *>("btnDialSpecialNumberForDidoro");
  ASSERT_NE(dial, nullptr);
  ASSERT_NE(g_CompoundCallController, nullptr);
  parts.window->show();
  EXPECT_TRUE(dial->isVisible());
  EXPECT_TRUE(dial->isEnabled());
  ScriptedAnswers script; // without a modem the call itself is refused, and the user told
  // The press must announce the number on this notification, with the number under the
  // notification's own name.
  watch("makeCallWithPhoneNumber");
  dial->click();
  ASSERT_EQ(posted.size(), 1);
  EXPECT_EQ(posted.first().userInfo.value("makeCallWithPhoneNumber").toString(), "121");
  // The number is also typed into the call page's field, as if the user had typed it.
  auto *number = parts.window->findChild<QLineEdit *>("DialNumber_inputfield");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->text(), "121");
  EXPECT_EQ(main()->tabviewMain->currentWidget()->property("itemIdentifier").toString(), "Call");
}

// With the shipped skin the operator's dial button sits in the window's bottom strip, clear of
// the toolbar, at the smallest window and a larger one.
TEST_F(NavigationActions, TheShippedSkinPutsTheDialButtonInTheBottomStrip) {
  extra = {{"Main", QVariantMap{{"initWindowForDidoro", true}}}};
  MainWindowFixture::SetUp();
  skin = std::make_unique<QELUIManager>(config.get());
  // The skin shipped with the build is used here, not one the test writes.
  ASSERT_TRUE(skin->loadUIResource(testsupport::buildBundlePath() + "/Resources/defaultSkin"));
  parts = MainWindowBuilder::build(nullptr, skin.get(), &owner);
  main()->setStartsBackend(false);
  auto *dial = parts.window->findChild<QAbstractButton *>("btnDialSpecialNumberForDidoro");
  ASSERT_NE(dial, nullptr);
  EXPECT_EQ(dial->text(), "121");
  QWidget *canvas = parts.window->centralWidget();
  ASSERT_NE(canvas, nullptr);
  // 800 by 547 is the smallest size of the window.
  for (const QSize size : {QSize(800, 547), QSize(1200, 800)}) {
    parts.window->resize(size);
    parts.window->show();
    QCoreApplication::processEvents();
    // The button's rectangle in the canvas's coordinates, so that it can be compared with the
    // canvas and with the other buttons.
    const QRect button(dial->mapTo(canvas, QPoint(0, 0)), dial->size());
    EXPECT_TRUE(canvas->rect().contains(button)) << size.width();
    // Its top must be within 40 pixels of the canvas bottom.
    EXPECT_GT(button.top(), canvas->height() - 40) << "in the bottom strip at " << size.width();
    for (QAbstractButton *other : canvas->findChildren<QAbstractButton *>()) {
      // The comparison is limited to visible "btn" controls of the main window itself. This
      // excludes the dial button, hidden ones, those in other top-level windows, and the drawer
      // button.
      const bool placed = other != dial && other->isVisible() && other->window() == parts.window &&
                          other->objectName().startsWith("btn") && other->objectName() != "btnDrawer";
      if (placed) {
        EXPECT_FALSE(QRect(other->mapTo(canvas, QPoint(0, 0)), other->size()).intersects(button))
            << other->objectName().toStdString();
      }
    }
  }
}

TEST_F(NavigationActions, OperatorLabelsAndButtonsExistOnlyWhereTheSkinAndTheSwitchAskForThem) {
  // The skin places the labels, but the operator's switch is off.
  buildWithSkin({}, {{"labelHomeLinkForDidoro", placed(10, 10)},
                     {"btnDialSpecialNumberForDidoro", placed(100, 10)},
                     {"btnMusicForZuzuvidi", placed(10, 100)}});
  // The skin places these two controls, but without the initWindowForDidoro switch neither is
  // created.
  EXPECT_EQ(parts.window->findChild<QLabel *>("labelHomeLinkForDidoro"), nullptr);
  EXPECT_EQ(parts.window->findChild<QWidget *>("btnDialSpecialNumberForDidoro"), nullptr);
  // Of the operator buttons only the one the skin places is there, with the tool tip of its place.
  auto *music = parts.window->findChild<QWidget *>("btnMusicForZuzuvidi");
  ASSERT_NE(music, nullptr);
  // The tool tip is the object name without its "btn" prefix.
  EXPECT_EQ(music->toolTip(), "MusicForZuzuvidi");
  // Another operator button that the skin does not place is not created at all.
  EXPECT_EQ(parts.window->findChild<QWidget *>("btnDjuiceForZuzuvidi"), nullptr);
  // Without the skin's windows the records and settings pages stay tabs only.
  EXPECT_EQ(main()->auxiliaryWindow("DialRecord"), nullptr);
  EXPECT_EQ(main()->auxiliaryWindow("Settings"), nullptr);
}

TEST_F(NavigationActions, TheLinkSwitchPutsNineWordedLinkButtonsIntoTheLinkDrawer) {
  // The English wording is held for the whole test, so the buttons show readable titles.
  const testsupport::ShippedEnglishWording english;
  // Only the buttons whose page the address table names are shown, worded.
  build({{"MAINFORM", QVariantMap{{"LinkButton", true}}},
         {"Main",
          QVariantMap{{"OperatorLinks", QVariantMap{{"LinkPage", QVariantMap{{"22", "http://op.example/b"},
                                                                             {"77", "http://op.example/g"}}}}}}}});
  ASSERT_NE(main()->drawerLink(), nullptr);
  QList<QAbstractButton *> buttons;
  // Looks up the buttons btnLink1 to btnLink9 by name. All nine must exist whether shown or not.
  for (int i = 1; i <= 9; ++i)
    if (auto *b = main()->drawerLink()->findChild<QAbstractButton *>(QStringLiteral("btnLink%1").arg(i)))
      buttons << b;
  ASSERT_EQ(buttons.size(), 9);
  QStringList shown;
  for (QAbstractButton *b : buttons)
    if (b->isVisibleTo(b->parentWidget()))
      shown << b->text();
  // Only the two buttons whose keys, 22 and 77, appear in LinkPage are visible, in button order.
  EXPECT_EQ(shown, QStringList({"E-shop", "Top up"}));
  EXPECT_EQ(main()->drawerLink()->findChild<QLabel *>("labelNoOperatorLinks"), nullptr);
  // The second button, btnLink2, opens the address stored under "22".
  buttons[1]->click();
  EXPECT_EQ(opened, QList<QUrl>{QUrl("http://op.example/b")});
  TearDown();
  SetUp();

  // Without an address table the drawer says so instead of offering buttons that do nothing.
  build({{"MAINFORM", QVariantMap{{"LinkButton", true}}}});
  ASSERT_NE(main()->drawerLink(), nullptr);
  for (QAbstractButton *b : main()->drawerLink()->findChildren<QAbstractButton *>())
    EXPECT_FALSE(b->objectName().startsWith("btnLink") && b->isVisibleTo(b->parentWidget()))
        << b->objectName().toStdString();
  auto *none = main()->drawerLink()->findChild<QLabel *>("labelNoOperatorLinks");
  ASSERT_NE(none, nullptr);
  // The message is looked up through the wording, so the test holds regardless of language.
  EXPECT_EQ(none->text(), Map_Name_Item_of_IndexString("No operator links are set up."));
}

// The toolbar's USSD pop-up action shows the USSD page's pop-up window and its close action hides it.
TEST_F(NavigationActions, TheUssdPopUpActionsShowAndHideTheUssdPopUpWindow) {
  build();
  QWidget *popup = nullptr;
  // The pop-up is a top-level window of its own, not a child of the main window, so it is found
  // among all top-level widgets.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == "wndPopupUSSD")
      popup = w;
  ASSERT_NE(popup, nullptr) << "the USSD page's pop-up window is made with its controller";
  EXPECT_FALSE(popup->isVisible());
  // performItemAction returns true when it knows the selector-style name and has run it.
  ASSERT_TRUE(main()->performItemAction("tbiMainUSSDPopUPAction:", nullptr));
  EXPECT_TRUE(popup->isVisible());
  EXPECT_FALSE(popup->findChild<QWidget *>("btnPopupUssdSend") == nullptr);
  ASSERT_TRUE(main()->performItemAction("closeUSSDPopUPAction:", nullptr));
  EXPECT_FALSE(popup->isVisible());
}

TEST_F(NavigationActions, TheSupportGuideAndQuickTipsWindowsComeForwardWhenAskedFor) {
  build();
  struct Case {
    void (MainController::*action)(QObject *);
    const char *window;
  };
  for (const Case &c : {Case{&MainController::openWndVovudiQuickTips, "wndVovudiQuickTips"},
                        Case{&MainController::showSupportWindowForZudovid, "wndSupportForZudovid"},
                        Case{&MainController::showUSSDGuideWindowForZudovid, "wndUSSDGuideForZudovid"}}) {
    // Unlike the USSD pop-up, these windows are children of the main window and start hidden.
    auto *window = parts.window->findChild<QWidget *>(c.window);
    ASSERT_NE(window, nullptr) << c.window;
    EXPECT_FALSE(window->isVisible()) << c.window;
    (main()->*c.action)(nullptr);
    EXPECT_TRUE(window->isVisible()) << c.window;
    // Hidden again, so each case starts from the state the build left.
    window->hide();
  }
}

TEST_F(NavigationActions, TheRecordsAndSettingsWindowsShowTheirPageAndClosedGiveItAndTheMainWindowBack) {
  // Only these two skin items make auxiliaryWindow return a window, as the previous test shows
  // when they are absent.
  buildWithSkin({}, {{"wndOfdialRecord", QVariantMap{{"ImageName", "wndDialRecord.png"}}},
                     {"wndOfSetting", QVariantMap{{"ImageName", "wndSetting.png"}}}});
  parts.window->show();
  struct Case {
    const char *item; // the toolbar item's identifier
    const char *window;
    const char *page;
  };
  for (const Case &c :
       {Case{"DialRecord", "wndOfdialRecord", "DialRecord"}, Case{"Settings", "wndOfSetting", "Setting"}}) {
    SCOPED_TRACE(c.item);
    QWidget *window = main()->auxiliaryWindow(c.item);
    ASSERT_NE(window, nullptr) << "the skin describes the window";
    EXPECT_EQ(window->objectName(), c.window);
    // The page's index is kept, so the test can check that it comes back to the same place.
    const int tab = NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, c.page);
    ASSERT_GE(tab, 0);
    QWidget *page = parts.tabs->widget(tab);
    QAction other;
    other.setObjectName("Other");
    // Any object name other than the two handled identifiers leaves both windows as they are.
    main()->showDialRecordAndSettingWindow(&other); // other identifiers do nothing
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(parts.window->isVisible());
    QAction item;
    item.setObjectName(c.item);
    // The window takes the page out of the tab view and hides the main window while it is shown.
    main()->showDialRecordAndSettingWindow(&item);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(parts.window->isVisible());
    EXPECT_TRUE(window->isAncestorOf(page)) << "the window shows the page";
    window->close(); // as the window manager closes it
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(parts.window->isVisible());
    // The page is back at its place among the tabs.
    EXPECT_EQ(NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, c.page), tab);
    EXPECT_EQ(parts.tabs->widget(tab), page);
  }
}

TEST_F(NavigationActions, TheMainPagesLinkLabelShowsTheConfiguredAddressAndOpensIt) {
  // The address comes from the Main settings and the placement from the skin. Both are needed for
  // the label.
  buildWithSkin({{"Main", QVariantMap{{"Main_TextLinkAddress", "http://main.example/"}}}},
                {{"labelMainPageLink", placed(10, 10)}});
  auto *label = parts.window->findChild<QLabel *>("labelMainPageLink");
  ASSERT_NE(label, nullptr) << "the skin places the label";
  EXPECT_TRUE(label->text().contains("http://main.example/")) << label->text().toStdString();
  // The activated link goes through the fixture's opener.
  emit label->linkActivated("http://main.example/");
  EXPECT_EQ(opened, QList<QUrl>{QUrl("http://main.example/")});
}

TEST_F(NavigationActions, TheSkinsToolbarButtonFollowsAPageChosenFromCode) {
  MainWindowFixture::SetUp();
  // A local skin instead of the member, so TearDown's skin.reset does not touch it. The parts
  // built from it are destroyed at the end of the test body, before the skin goes out of scope.
  QELUIManager skin(config.get());
  ASSERT_TRUE(skin.loadUIResource(testsupport::buildBundlePath() + "/Resources/defaultSkin"));
  parts = MainWindowBuilder::build(nullptr, &skin, &owner);
  ASSERT_TRUE(main()->usesSkinnedWindow());
  auto *internet = main()->toolbarView()->findChild<NSFlickerButton *>("btnInternet");
  auto *sms = main()->toolbarView()->findChild<NSFlickerButton *>("btnSMS");
  ASSERT_TRUE(internet && sms);
  // The pressed and released images must differ, or the checks below could not tell them apart.
  ASSERT_NE(sms->imageDn(), sms->imageUp());
  main()->notifyChangeTabViewItem("SMS"); // as QEL_START_PAGE=SMS does
  // The page chosen in code sets its button's group image to the pressed image, and every other
  // button shows its released one.
  EXPECT_EQ(sms->groupImage(), sms->imageDn());
  EXPECT_EQ(internet->groupImage(), internet->imageUp());
  main()->notifyChangeTabViewItem("Internet");
  EXPECT_EQ(internet->groupImage(), internet->imageDn());
  EXPECT_EQ(sms->groupImage(), sms->imageUp());
  delete parts.mainController;
  parts.mainController = nullptr;
  // The window is deleted after its controller, which watches it.
  delete parts.window;
  // Clearing parts leaves a null controller and window for TearDown, so the objects freed here are
  // not freed again.
  parts = {};
}

} // namespace
