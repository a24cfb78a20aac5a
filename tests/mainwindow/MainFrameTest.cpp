// The main window's frame: toolbar item kinds, pages that do not exist, the close sheet, the
// drawer, the title font, where sheets come out, and the link actions.
#include "CocoaExt.h"
#include "DispatchTargets.h"
#include "DrawerPanel.h"
#include "InitService.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "NSButtonExt.h"
#include "QELUIManager.h"
#include "SMSController.h"
#include "SettingController.h"
#include "ShippedWording.h"
#include "SkinCanvas.h"
#include "WordGlobe.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWidgetAction>

namespace {

// Builds one toolbar entry map whose label is the identifier itself; the action defaults to
// "tabViewChangeItemAction:", and callers pass a different selector, or an empty one for the Tools
// pull-down, when the entry is not a plain page item.
QVariantMap item(const QString &identifier, const QString &action = "tabViewChangeItemAction:") {
  return {{"itemIdentifier", identifier}, {"itemLabel", identifier}, {"itemAction", action}};
}

// Unlike the base fixture, the window is not built in SetUp: each test calls build() with its own
// settings, and the looping tests build several times, calling TearDown at the end of each round
// so the next build starts fresh.
class MainFrame : public MainWindowFixture {
protected:
  // Handed to the base fixture through settingsOverrides(), so it must hold a test's settings
  // before MainWindowFixture::SetUp runs.
  QVariantMap extra;
  // Every URL the controller asked to open, in order.
  QList<QUrl> opened;
  QString skinFolder;

  QVariantMap settingsOverrides() const override { return extra; }
  void SetUp() override {
    // Installed once per test so that URL opens are recorded in the list above; returning true
    // reports each open as successful.
    QELUIController::setUrlOpener([this](const QUrl &u) {
      opened << u;
      return true;
    });
  }
  void TearDown() override {
    if (parts.mainController)
      delete parts.mainController; // it watches the window
    MainWindowFixture::TearDown();
    // The opener captures this fixture, so it is cleared here; a later test then cannot write into
    // the list of a destroyed fixture.
    QELUIController::setUrlOpener({});
  }
  // Builds the window with the system toolbar from "toolBarItems".
  void build(const QVariantMap &settings) {
    // Stored before the base SetUp, because that call reads the overrides.
    extra = settings;
    MainWindowFixture::SetUp();
    // value() returns a copy, so the UIConfig map is edited and written back. Removing
    // "ToolbarItems" before buildOffline makes the controller take its items from "toolBarItems".
    QVariantMap ui = config->getConfiguration().value("UIConfig").toMap();
    ui.remove("ToolbarItems");
    config->getConfiguration().insert("UIConfig", ui);
    buildOffline();
    // Only valid after buildOffline, since the controller exists only once the window is built.
    main()->setStartsBackend(false);
  }
  MainController *main() const { return parts.mainController; }
  QStringList toolbarOrder() const {
    QStringList ids;
    for (QAction *a : main()->toolbar->actions())
      ids << (a->objectName().isEmpty() ? QString("<%1>").arg(a->metaObject()->className()) : a->objectName());
    return ids;
  }
};

// Of three configured entries, the one without "itemIdentifier" is dropped, leaving Internet and
// Help. The default identifiers add the flexible space and the logo item after them only while
// UseLogoAsButton is false.
TEST_F(MainFrame, ToolbarEntriesWithoutIdentifierAreLeftOutAndTheLogoFollowsUseLogoAsButton) {
  QVariantMap noId = item("x");
  noId.remove("itemIdentifier");
  // Each round builds its own window and tears it down at the end of the loop body.
  for (const bool logoAsButton : {false, true}) {
    build({{"toolBarItems", QVariantList{item("Internet"), noId, item("Help", "tbiMainHelpAction:")}},
           {"UseLogoAsButton", logoAsButton}});
    QStringList ids;
    for (QAction *a : main()->toolbarItemsArray())
      ids << a->objectName();
    EXPECT_EQ(ids, QStringList({"Internet", "Help"}));
    QStringList expected{"Internet", "Help"};
    if (!logoAsButton)
      expected << "NSToolbarFlexibleSpaceItem"
               << "Custom Logo Toolbar Item Identifier";
    EXPECT_EQ(main()->toolbarDefaultItemIdentifiers(), expected);
    TearDown();
  }
}

// An item naming a page the tab view lacks stays disabled, while an item with its own action stays
// enabled. Switching to a missing page leaves the last title in place.
TEST_F(MainFrame, ItemsOfPagesThatDoNotExistStayDisabledAndLeaveTheTitle) {
  build({{"toolBarItems", QVariantList{item("Internet"), item("NoSuchPage"), item("Help", "tbiMainHelpAction:")}},
         {"MAINFORM", QVariantMap{{"TooBarEnableBySimStatus", false}}}});
  EXPECT_TRUE(main()->toolbarItem("Internet")->isEnabled());
  EXPECT_FALSE(main()->toolbarItem("NoSuchPage")->isEnabled());
  EXPECT_TRUE(main()->toolbarItem("Help")->isEnabled()) << "not a page: enabled as before";
  // The Operation menu follows the pages the window has (more arrive with each subsystem).
  const QList<std::pair<const char *, const char *>> menuPages = {
      {"Internet", "Internet"},     {"SMS", "SMS"},   {"Phonebook", "Phonebook"},
      {"Statistics", "Statistics"}, {"Call", "Call"}, {"Options", "Setting"}};
  // Each menu title is compared with whether its page exists, so the check holds whichever
  // subsystem pages are present; the "Options" entry follows the "Setting" page.
  for (const auto &[title, page] : menuPages)
    EXPECT_EQ(main()->menuItem(QLatin1String(title))->isEnabled(), main()->hasPage(QLatin1String(page))) << title;
  main()->notifyChangeTabViewItem("Internet");
  EXPECT_EQ(main()->lableTabviewTitle_->text(), "Internet");
  // No tab carries this identifier, so the title keeps "Internet" instead of showing a lookup key.
  main()->notifyChangeTabViewItem("NoSuchPage");
  EXPECT_EQ(main()->lableTabviewTitle_->text(), "Internet") << "never a wording key";
  // A page without a "_TITLE" wording shows its worded name.
  auto *page = new QWidget;
  // A tab added after the build is found through its "itemIdentifier" property, just as the
  // builder's pages are.
  page->setProperty("itemIdentifier", "Extra");
  parts.tabs->addTab(page, "Extra");
  main()->notifyChangeTabViewItem("Extra");
  EXPECT_EQ(main()->lableTabviewTitle_->text(), "Extra");
}

// Actions no object answers leave their toolbar items, pull-down entries, view buttons and button
// menu entries disabled, even after every call that enables the toolbar, while the working
// neighbours stay enabled.
TEST_F(MainFrame, AConfiguredActionNobodyAnswersIsGreyAndLoggedWhateverEnablesTheToolbar) {
  // Clears the recorded misses so that only this test's misses are checked. It is cleared again at
  // the end so later tests start empty.
  DispatchTargets::forget();
  // An image plus "UseAsPopupButton" turns this entry into a pull-down: one entry points at a real
  // handler, the other at a missing one.
  QVariantMap popup = item("Tools", "");
  popup.insert("itemImageName", "tbInternet.png");
  popup.insert("UseAsPopupButton",
               QVariantList{QVariantMap{{"itemTitle", "Help"}, {"itemAction", "tbiMainHelpAction:"}},
                            QVariantMap{{"itemTitle", "Gone"}, {"itemAction", "noSuchEntry:"}}});
  // View buttons read by initializeBtnsOfView under the "BrokenItems" key: "btnBroken" has a
  // missing action and a menu that mixes a missing entry with a working one, and "btnHelpToo" has
  // only a real action.
  const QVariantList buttons{
      QVariantMap{{"itemName", "btnBroken"},
                  {"itemIdentifier", "Broken"},
                  {"itemAction", "noSuchButton:"},
                  {"popupMenu",
                   QVariantList{QVariantMap{{"menuItemTitle", "Gone"}, {"menuItemAction", "noSuchMenu:"}},
                                QVariantMap{{"menuItemTitle", "Help"}, {"menuItemAction", "tbiMainHelpAction:"}}}}},
      QVariantMap{{"itemName", "btnHelpToo"}, {"itemIdentifier", "HelpToo"}, {"itemAction", "tbiMainHelpAction:"}}};
  build({{"toolBarItems",
          QVariantList{item("Internet"), item("Broken", "noSuchHandler:"), item("Help", "tbiMainHelpAction:")}},
         {"MAINFORM", QVariantMap{{"TooBarEnableBySimStatus", false}}},
         {"UIConfig", QVariantMap{{"BrokenItems", buttons}}}});
  QELUIManager skin(config.get());
  ASSERT_TRUE(skin.loadUIResource(testsupport::buildBundlePath() + "/Resources/defaultSkin"));
  // The skin supplies the images that image-based items need. The pointer is cleared once the
  // items exist, because the local skin is destroyed before TearDown deletes the controller.
  main()->qelSkinManager = &skin;
  QToolBar bar;
  auto *pullDown =
      qobject_cast<QToolButton *>(qobject_cast<QWidgetAction *>(main()->makeToolbarItem(popup, &bar))->defaultWidget());
  QWidget host;
  ASSERT_TRUE(main()->initializeBtnsOfView(&host, "BrokenItems"));
  main()->qelSkinManager = nullptr;
  auto *broken = host.findChild<NSFlickerButton *>("btnBroken");
  auto *helpToo = host.findChild<NSButtonExt *>("btnHelpToo");
  ASSERT_TRUE(broken && helpToo && pullDown);

  // As made, and after everything that enables the toolbar.
  for (const bool enableAll : {false, true}) {
    if (enableAll) {
      main()->toolbarSetEnable(true);
      main()->toolbarSetItemEnable(true, "Broken");
      main()->setDynamicControllersEnabledByKey("BrokenItems", true);
    }
    EXPECT_FALSE(main()->toolbarItem("Broken")->isEnabled()) << enableAll;
    EXPECT_TRUE(main()->toolbarItem("Help")->isEnabled()) << enableAll;
    EXPECT_TRUE(main()->toolbarItem("Internet")->isEnabled()) << enableAll;
    EXPECT_FALSE(broken->isEnabled()) << enableAll;
    EXPECT_TRUE(helpToo->isEnabled()) << enableAll;
  }
  // Pull-down entries keep their configured order. isEnabled() goes into the string as 1 or 0,
  // giving "Help=1".
  QStringList pullDownEnabled;
  for (QAction *entry : pullDown->menu()->actions())
    pullDownEnabled << QString("%1=%2").arg(entry->property("itemTitle").toString()).arg(entry->isEnabled());
  EXPECT_EQ(pullDownEnabled, QStringList({"Help=1", "Gone=0"}));
  ASSERT_NE(broken->menu(), nullptr);
  QStringList menuEnabled;
  for (QAction *entry : broken->menu()->actions())
    menuEnabled << QString("%1=%2").arg(entry->text()).arg(entry->isEnabled());
  EXPECT_EQ(menuEnabled, QStringList({"Gone=0", "Help=1"}));
  // The log still names every miss.
  const QString misses = DispatchTargets::missing().join('\n');
  for (const char *method : {"noSuchHandler", "noSuchEntry", "noSuchButton", "noSuchMenu"})
    EXPECT_TRUE(misses.contains(QLatin1String(method))) << method << misses.toStdString();
  DispatchTargets::forget();
}

// The launch ends with the welcome window where the configuration asks for it; its box stops it
// from the next start on, and Escape closes it.
TEST_F(MainFrame, TheWelcomeWindowEndsTheLaunchWhereAskedForAndItsBoxStopsIt) {
  // Held for the whole loop, so the title is compared with a lookup made under the same wording.
  const testsupport::ShippedEnglishWording english;
  for (const bool asked : {false, true}) {
    build({{"MAINFORM", QVariantMap{{"ShowWelcomeWindow", asked}, {"TooBarEnableBySimStatus", false}}}});
    // The window gets a known frame before launch so the dialog's centre can be checked against
    // it.
    parts.window->resize(800, 547);
    parts.window->move(100, 80);
    main()->applicationDidFinishLaunching();
    QDialog *welcome = parts.window->findChild<QDialog *>("wndWelcom");
    // Without the setting, the dialog may not exist or may exist hidden; the round is torn down
    // before continue because the next round rebuilds.
    if (!asked) {
      EXPECT_TRUE(welcome == nullptr || !welcome->isVisible());
      TearDown();
      continue;
    }
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_EQ(welcome->windowTitle(), Map_Name_Item_of_IndexString("Welcome"));
    auto *text = welcome->findChild<QLabel *>("labelWelcome");
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->text(), "WelcomeMessage") << "worded, never the key";
    EXPECT_TRUE(parts.window->frameGeometry().contains(welcome->frameGeometry().center())) << "over the main window";
    auto *box = welcome->findChild<QCheckBox *>("btnWelcomeAtStart");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    // Unticking the box writes settings.plist at once. The check reads the file back:
    // ShowWelcomeWindow is false, and the other MAINFORM keys are still present.
    box->click();
    QVariantMap onDisk;
    ASSERT_TRUE(Plist::readDictionary(dir.filePath("ModemList/settings.plist"), &onDisk));
    EXPECT_FALSE(onDisk.value("MAINFORM").toMap().value("ShowWelcomeWindow").toBool());
    EXPECT_TRUE(onDisk.value("MAINFORM").toMap().contains("TooBarEnableBySimStatus")) << "the rest kept";
    // Escape rejects a QDialog, which hides it.
    QTest::keyClick(welcome, Qt::Key_Escape);
    EXPECT_FALSE(welcome->isVisible());
    TearDown();
  }
}

TEST_F(MainFrame, ToolbarItemsAsButtonsAndPullDownButtons) {
  // An image with "UseAsButton" gives an NSButtonExt carrying the entry's urlLabel and identifier.
  QVariantMap button = item("Portal", "tbiMainURLAction:");
  button.insert("itemImageName", "tbInternet.png");
  button.insert("UseAsButton", true);
  button.insert("urlLabel", "http://portal.example/");
  QVariantMap popup = item("Tools", "");
  popup.insert("itemImageName", "tbInternet.png");
  popup.insert("UseAsPopupButton",
               QVariantList{QVariantMap{{"itemTitle", "Help"}, {"itemAction", "tbiMainHomewebAction:"}}});
  // "UseAsButton" without an image falls back to an ordinary action, which the last check shows.
  QVariantMap noImage = item("Plain", "tbiMainURLAction:");
  noImage.insert("UseAsButton", true);
  // The toolbar images come from the skin.
  build({{"toolBarItems", QVariantList{button, popup, noImage}}});
  QELUIManager skin(config.get());
  ASSERT_TRUE(skin.loadUIResource(testsupport::buildBundlePath() + "/Resources/defaultSkin"));
  main()->qelSkinManager = &skin;
  // Taken from the same skin so the expected sizes come from the picture the items use.
  const QImage picture = skin.imageNamed("tbInternet.png");
  ASSERT_FALSE(picture.isNull());
  QToolBar bar;
  QAction *asButton = main()->makeToolbarItem(button, &bar);
  QAction *asPopup = main()->makeToolbarItem(popup, &bar);
  QAction *plain = main()->makeToolbarItem(noImage, &bar);
  main()->qelSkinManager = nullptr;
  auto *b = qobject_cast<NSButtonExt *>(qobject_cast<QWidgetAction *>(asButton)->defaultWidget());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->size(), NSImageExt::logicalSize(picture).toSize());
  EXPECT_EQ(b->urlLabel(), "http://portal.example/");
  EXPECT_EQ(b->itemIdentifier(), "Portal");
  int triggered = 0;
  // Clicking the button widget must trigger its QAction exactly once, so handlers connected to the
  // action run.
  QObject::connect(asButton, &QAction::triggered, [&] { ++triggered; });
  b->click();
  EXPECT_EQ(triggered, 1);
  auto *p = qobject_cast<QToolButton *>(qobject_cast<QWidgetAction *>(asPopup)->defaultWidget());
  ASSERT_NE(p, nullptr);
  // The pull-down is 10 pixels wider than the image; a logical width of 32 would give 42.
  EXPECT_EQ(p->width(), NSImageExt::logicalSize(picture).toSize().width() + 10);
  ASSERT_EQ(p->menu()->actions().size(), 1);
  // The pull-down's only entry is triggered directly; the opener records what it opens.
  p->menu()->actions().first()->trigger();
  EXPECT_EQ(opened, QList<QUrl>{QUrl("about:blank")});
  EXPECT_EQ(qobject_cast<QWidgetAction *>(plain), nullptr) << "without an image: a plain item";
}

// An empty STK title leaves the existing tooltip, and a non-empty one replaces it. USSD variants
// outside zero to two add no toolbar items.
TEST_F(MainFrame, StkTitleEmptyLeavesTheToolTipAndUssdVariantsOutsideZeroToTwoDoNothing) {
  build({{"toolBarItems", QVariantList{item("STK", "tbiMainHelpAction:")}}});
  main()->toolbarItem("STK")->setToolTip("before");
  main()->updateStkTooltip(Notification{"UpdateStkToolTip", nullptr, {{"StkMainTitle", ""}}});
  EXPECT_EQ(main()->toolbarItem("STK")->toolTip(), "before");
  main()->updateStkTooltip(Notification{"UpdateStkToolTip", nullptr, {{"StkMainTitle", "SIM services"}}});
  EXPECT_EQ(main()->toolbarItem("STK")->toolTip(), "SIM services");
  const int items = int(main()->toolbarItemsArray().size());
  // Each of these values lies outside 0..2, so the item count must not change.
  for (int n : {3, -1, 100})
    main()->insertUSSDToobarItem(n);
  EXPECT_EQ(main()->toolbarItemsArray().size(), items);
}

// With CloseUIForDidoro, closing the window shows a sheet instead. Cancel hides it without
// announcing the close, and the quit button hides it and posts AppWillClose once.
TEST_F(MainFrame, TheOperatorsCloseSheetOffersToStayOrQuit) {
  build({{"Main", QVariantMap{{"CloseUIForDidoro", true}}}});
  int willClose = 0;
  NotificationCenter::defaultCenter().addObserver(&owner, "AppWillClose", nullptr,
                                                  [&](const Notification &) { ++willClose; });
  main()->closeMainWindow();
  // The same sheet object serves both close attempts, so the later checks use this pointer.
  QDialog *sheet = main()->closeAppSheetForDidoro();
  ASSERT_TRUE(sheet->isVisible());
  EXPECT_TRUE(sheet->findChild<QLabel *>("labelOfCloseAppForDidoro")->text().startsWith("Do you want to shut down"));
  main()->cancelCloseWindowForDidoro();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(willClose, 0);
  main()->closeMainWindow();
  ASSERT_TRUE(sheet->isVisible());
  sheet->findChild<QPushButton *>("btnQuitAppCloseMainWindow")->click();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(willClose, 1);
}

TEST_F(MainFrame, TheCloseButtonRestsWhileTheQuitSoundPlays) {
  build({{"MAINFORM", QVariantMap{{"closeUISoundEnable", true}}}});
  // A zero wait lets applicationShouldTerminate answer at once. The close button, enabled before,
  // is disabled once termination has been asked for.
  QELUIController::setCloseSoundWaitMs(0);
  EXPECT_TRUE(main()->closeButtonEnabled());
  EXPECT_EQ(main()->applicationShouldTerminate(), MainController::NSTerminateNow);
  EXPECT_FALSE(main()->closeButtonEnabled());
}

// With LinkButton on, the link drawer is made on the right edge with the expected size limits and
// offsets. The main drawer exists closed until runDatacard opens it.
TEST_F(MainFrame, TheDrawersComeFromTheConfigurationAndTheLaunchOpensTheMainOne) {
  build({{"MAINFORM", QVariantMap{{"LinkButton", true}}},
         {"UIConfig", QVariantMap{{"DrawerInfoDict", QVariantMap{{"OriginWidth", 200}, {"OriginHeight", 300}}}}}});
  DrawerPanel *link = main()->drawerLink();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->edge(), DrawerPanel::RightEdge);
  EXPECT_EQ(link->minContentSize(), QSize(328, 413));
  EXPECT_EQ(link->maxContentSize(), QSize(400, 413));
  EXPECT_EQ(link->leadingOffset(), 60);
  EXPECT_EQ(link->trailingOffset(), 30);
  ASSERT_NE(main()->drawerMain, nullptr);
  EXPECT_FALSE(main()->drawerMain->isOpen());
  main()->runDatacard();
  EXPECT_TRUE(main()->drawerMain->isOpen());
}

// With ChangeMainWinTitleFont, the title text moves into its own label in the configured font and
// the window title is empty.
TEST_F(MainFrame, TheTitleFontPutsTheTitleIntoAFieldOfItsOwn) {
  build(
      {{"Main", QVariantMap{{"ChangeMainWinTitleFont", QVariantMap{{"FontName", "DejaVu Serif"}, {"FontSize", 17}}}}}});
  QLabel *field = main()->titleFontField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "Title");
  EXPECT_EQ(field->font().family(), "DejaVu Serif");
  EXPECT_EQ(field->font().pointSizeF(), 17);
  EXPECT_TRUE(parts.window->windowTitle().isEmpty());
  parts.window->show();
  parts.window->resize(800, 500);
  // Lets the resize be laid out before the label's geometry is read.
  QCoreApplication::processEvents();
  // The label is centred: in an 800-wide window a 400-wide field starts at (800 - 400) / 2 = 200.
  EXPECT_EQ(field->geometry().left(), 200);
  EXPECT_EQ(field->geometry().width(), 400);
}

TEST_F(MainFrame, SheetsComeOutBelowTheSkinsTitleBar) {
  build({});
  const QRect proposed(10, 0, 300, 200);
  // Without a skin the proposed rectangle comes back unchanged.
  EXPECT_EQ(main()->windowWillPositionSheet(parts.window, nullptr, proposed), proposed);
  const QString folder = dir.filePath("skin");
  QDir().mkpath(folder);
  Plist::writeFile(folder + "/SkinInfo", QVariantMap{{"wndMainTitlebar", QVariantMap{{"Height", 22}, {"Width", 500}}}});
  QELUIManager skin(config.get());
  ASSERT_TRUE(skin.loadUIResource(folder));
  main()->qelSkinManager = &skin;
  // With a skin whose "wndMainTitlebar" is 22 high, the sheet moves down by that height: (10,0)
  // becomes (10,22).
  EXPECT_EQ(main()->windowWillPositionSheet(parts.window, nullptr, proposed), proposed.translated(0, 22));
  // Cleared before the local skin is destroyed.
  main()->qelSkinManager = nullptr;
}

TEST_F(MainFrame, EncipheredLinksNeedTheIdentityAndNeverOpenAHalfLink) {
  build({});
  InitService service;
  // Installed so the action can read the identity. It is reset at the end, because the local
  // service dies with the test.
  InitService::setSharedInitService(&service);
  QObject sender;
  sender.setProperty("urlLabel", "http://operator.example/acct?id=");
  // No IMSI: the action opens nothing.
  service.setImsi(QString());
  main()->tbimainURLEncipherAction(&sender);
  EXPECT_TRUE(opened.isEmpty());
  service.setImsi("001010123456789");
  main()->tbimainURLEncipherAction(&sender);
  // A full IMSI opens exactly one URL: the label followed by exactly 16 characters.
  ASSERT_EQ(opened.size(), 1);
  const QString url = opened.first().toString();
  EXPECT_TRUE(url.startsWith("http://operator.example/acct?id="));
  EXPECT_EQ(url.size(), QString("http://operator.example/acct?id=").size() + 16);
  service.setImsi("0010101234"); // not a full IMSI: nothing is opened
  main()->tbimainURLEncipherAction(&sender);
  EXPECT_EQ(opened.size(), 1);
  service.setImsi(QString());
  InitService::setSharedInitService(nullptr);
}

// Records each call as "to:text" instead of sending anything.
class RecordingSms : public SMSController {
  Q_OBJECT
public:
  QStringList sent;
  Q_INVOKABLE void sendMessageto(const QString &to, const QString &text) { sent << to + ":" + text; }
};

TEST_F(MainFrame, TheUsageRequestGoesToTheMessageControllerWhenConfigured) {
  build({});
  RecordingSms sms;
  // Without a "SpecialSMS" section nothing is sent.
  main()->tbiMainSendSMS();
  EXPECT_TRUE(sms.sent.isEmpty());
  // Inserted after the build, so the controller must read this section when the action runs; the
  // one message goes to TO_NUMBER with SMS_CONTENT as its text.
  config->getConfiguration().insert(
      "SMS", QVariantMap{{"SpecialSMS", QVariantMap{{"TO_NUMBER", "1234"}, {"SMS_CONTENT", "USAGE"}}}});
  main()->tbiMainSendSMS();
  EXPECT_EQ(sms.sent, QStringList{"1234:USAGE"});
}

TEST_F(MainFrame, TheToolsMenuOpensTheSignalDetailsAndThePrepaidGuideFollowsItsPage) {
  build({{"MAINFORM", QVariantMap{{"TooBarEnableBySimStatus", false}}}});
  QMenu *tools = main()->menuBar->findChild<QMenu *>("Tools");
  ASSERT_NE(tools, nullptr);
  EXPECT_TRUE(tools->menuAction()->isEnabled());
  QStringList items;
  for (QAction *a : tools->actions())
    items << a->objectName();
  // Exactly two entries, in this order.
  EXPECT_EQ(items, QStringList({"Signal details...", "Diagnostics..."}));
  // The Language menu offers the two languages by their own names, the one in use ticked; the
  // other switches the words and is stored.
  QMenu *language = main()->menuBar->findChild<QMenu *>("Language");
  ASSERT_NE(language, nullptr);
  EXPECT_TRUE(language->menuAction()->isEnabled());
  EXPECT_TRUE(language->menuAction()->isVisible());
  QStringList languages;
  for (QAction *a : language->actions())
    languages << a->data().toString();
  // Each language's data is its own name, so the second entry reads "Deutsch".
  ASSERT_EQ(languages, QStringList({"English", "Deutsch"}));
  {
    // Scoped to this block, so the language switch below ends before the signal details are
    // checked.
    const testsupport::WordsPutBack words;
    QAction *english = language->actions()[0], *german = language->actions()[1];
    ASSERT_TRUE(
        Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt"))));
    // The configuration is set first and the menu is re-initialised, so the tick follows the
    // stored language.
    config->getConfiguration().insert("CurrentLanguage", "English");
    g_SettingController->initLanguageStateInMenu();
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(german->isChecked());
    german->trigger();
    // The choice is stored for the words to be loaded from (the menu then ticks the language
    // whose words are on screen).
    EXPECT_EQ(config->getConfiguration().value("CurrentLanguage").toString(), "German");
  }

  // The signal details: the window comes forward with its worded rows and OK closes it.
  tools->actions().first()->trigger();
  QDialog *signal = nullptr;
  // The signal details window is found by its class name among visible dialogs that have a button.
  for (QDialog *d : parts.window->findChildren<QDialog *>())
    if (d->isVisible() && d->findChild<QPushButton *>() &&
        d->metaObject()->className() == QByteArray("SignalDetailWindow"))
      signal = d;
  ASSERT_NE(signal, nullptr) << "the signal details window is shown";
  QStringList labels;
  for (QLabel *l : signal->findChildren<QLabel *>())
    labels << l->text();
  // Rows are compared through the wording lookup, so the check holds for whichever words are
  // loaded.
  for (const char *row : {"RSSI:", "LAC:", "Cell ID:"})
    EXPECT_TRUE(labels.contains(Map_Name_Item_of_IndexString(row))) << row;
  signal->findChild<QPushButton *>()->click();
  EXPECT_FALSE(signal->isVisible());

  // The prepaid guide is the USSD page's service list, where the window has it.
  QAction *prepaid = main()->menuItem("Prepaid guide");
  ASSERT_NE(prepaid, nullptr);
  // The entry is enabled only when the window has a "USSD2" page. Triggering it makes that page
  // current.
  EXPECT_EQ(prepaid->isEnabled(), main()->hasPage("USSD2"));
  if (main()->hasPage("USSD2")) {
    prepaid->trigger();
    EXPECT_EQ(parts.tabs->currentWidget()->property("itemIdentifier").toString(), "USSD2");
  }
}

TEST_F(MainFrame, AUssdToolbarVariantRebuildsTheSkinsToolbarFromItsSkin) {
  // Two skins that place the same toolbar button differently.
  const auto writeSkin = [this](const QString &name, int buttonWidth) {
    const QString folder = dir.filePath(name);
    QDir().mkpath(folder);
    Plist::writeFile(
        folder + "/SkinInfo",
        QVariantMap{{"wndMain", QVariantMap{{"Width", 400}, {"Height", 300}}},
                    {"wndMainToolbar", QVariantMap{{"Left", 0}, {"Bottom", 240}, {"Width", 400}, {"Height", 60}}},
                    {"btnInternet", QVariantMap{{"Left", 4}, {"Bottom", 4}, {"Width", buttonWidth}, {"Height", 40}}}});
    return folder;
  };
  const QString first = writeSkin("first", 40);
  const QString second = writeSkin("second", 64);
  // Set directly because this test builds through MainWindowBuilder with a skin instead of
  // build(). "CurrentSkinName2" names the second skin.
  extra = {
      {"UIConfig", QVariantMap{{"ToolbarItems", QVariantList{QVariantMap{{"itemName", "btnInternet"},
                                                                         {"itemIdentifier", "Internet"},
                                                                         {"itemAction", "tabViewChangeItemAction:"}}}},
                               {"CurrentSkinName2", second}}}};
  MainWindowFixture::SetUp();
  QELUIManager skin(config.get());
  ASSERT_TRUE(skin.loadUIResource(first));
  // Built with the first skin, so the button starts 40 wide.
  parts = MainWindowBuilder::build(nullptr, &skin, &owner);
  ASSERT_TRUE(main()->usesSkinnedWindow());
  ASSERT_EQ(main()->toolbarButtonCount(), 1);
  // QPointer becomes null when the old button is deleted, which is how the rebuild is detected.
  QPointer<QWidget> before = main()->toolbarView()->findChild<QWidget *>("btnInternet");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->width(), 40);
  main()->insertUSSDToobarItem(3); // not a variant: nothing changes
  EXPECT_EQ(main()->toolbarView()->findChild<QWidget *>("btnInternet"), before.data());
  // Variant 0 rebuilds the toolbar from the second skin: one button again, now 64 wide.
  main()->insertUSSDToobarItem(0);
  EXPECT_TRUE(before.isNull()) << "the old button is gone";
  QWidget *after = main()->toolbarView()->findChild<QWidget *>("btnInternet");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->width(), 64);
  EXPECT_EQ(main()->toolbarButtonCount(), 1);
  // Cleaned up here, the controller before the window it watches. parts is then emptied so the
  // fixture's TearDown finds nothing left to delete.
  delete parts.mainController;
  parts.mainController = nullptr;
  delete parts.window;
  parts = {};
}

// The canvas draws the skin's picture from below its title band, at the skin's size and
// stretched by its borders: each row of the picture its own colour shows where the band ends.
TEST(SkinCanvasDrawing, ThePictureBelowItsTitleBandIsWhatShows) {
  // Red and blue depend only on the row and green only on the column; row 6, the first below the
  // band, has red 48.
  QImage picture(40, 30, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb(y * 8, x * 6, 255 - y * 8));
  const QImage belowBand = picture.copy(0, 6, 40, 24).convertToFormat(QImage::Format_RGB32);
  // A 6-row title band leaves rows 6..29 of the 30-row picture: 40x24.
  SkinCanvas canvas(picture, 6);
  EXPECT_EQ(canvas.skinSize(), QSize(40, 24));
  EXPECT_EQ(canvas.grab().toImage().convertToFormat(QImage::Format_RGB32), belowBand);

  // Stretched: the borders keep their pixels, the first row under the band stays on top.
  canvas.setFixedBorders(QMargins(5, 4, 5, 4));
  canvas.resize(60, 40);
  const QImage grown = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(grown.size(), QSize(60, 40));
  struct Corner {
    QPoint at, from;
  };
  // Border pixels map to the same offset from their own corner: (57,2) lies 3 in from the right,
  // so its source is column 40 - 3 = 37, and (59,39) comes from the last source pixel, (39,23).
  for (const Corner &c :
       {Corner{{0, 0}, {0, 0}}, Corner{{4, 3}, {4, 3}}, Corner{{57, 2}, {37, 2}}, Corner{{59, 39}, {39, 23}}})
    EXPECT_EQ(grown.pixel(c.at), belowBand.pixel(c.from)) << c.at.x() << "," << c.at.y();
  // The top edge's middle is stretched sideways only: still the first row under the band.
  EXPECT_EQ(qRed(grown.pixel(30, 0)), qRed(belowBand.pixel(0, 0)));
  EXPECT_EQ(grown.pixel(0, 39), belowBand.pixel(0, 23));
}

} // namespace

#include "MainFrameTest.moc"
