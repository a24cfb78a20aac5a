// The mini and ruvoz main windows: which one a configuration asks for, how each lays the window
// out from the skin, and their own status display driven by the simulated modem.
#include "CocoaExt.h"
#include "DialController.h"
#include "FrameworkLinks.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "NSButtonExt.h"
#include "NSViewExt.h"
#include "NotificationTables.h"
#include "QELUIManager.h"
#include "SettingController.h"
#include "ShippedWording.h"
#include "WebViewUtilities.h"
#include "WordGlobe.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

namespace {

class MiniRuvozSkins : public ModemWindowFixture {
protected:
  QVariantMap uiConfig;
  std::unique_ptr<QELUIManager> skin;

  QVariantMap settingsOverrides() const override { return {{"UIConfig", uiConfig}}; }
  void SetUp() override {}
  void TearDown() override {
    if (parts.mainController) {
      delete parts.mainController;
      parts.mainController = nullptr;
    }
    ModemWindowFixture::TearDown();
  }
  // The shipped configuration's arrays with the switches of the test.
  void prepare(bool mini, bool ruvoz) {
    QVariantMap settings;
    Plist::readDictionary(testsupport::buildBundlePath() + "/Resources/ModemList/settings.plist", &settings);
    uiConfig = settings.value("UIConfig").toMap();
    uiConfig.insert("MiniUI", mini);
    uiConfig.insert("RuvozUI", ruvoz);
    ModemWindowFixture::SetUp();
    skin = std::make_unique<QELUIManager>(config.get());
    ASSERT_TRUE(skin->loadUIResource(testsupport::buildBundlePath() + "/Resources/defaultSkin"));
  }
  void build() { parts = MainWindowBuilder::build(center.get(), skin.get(), &owner); }
  MainController *main() const { return parts.mainController; }
  QWidget *skinView(const char *key) const {
    return qobject_cast<QWidget *>(FrameworkLinks::controllerByKey(skin.get(), QLatin1String(key)));
  }
  QString networkLabel() const {
    auto *field = qobject_cast<QLineEdit *>(skinView("labelNetworkStatus"));
    return field ? field->text() : QStringLiteral("<none>");
  }
  QString signalImage() const { return skin->itemInfoDictForKey("imageviewSingal").value("ImageName").toString(); }
};

TEST(MiniRuvozSkinsNames, ShortNetworkStatus) {
  struct Case {
    const char *in, *out;
  };
  for (const Case &c : {Case{"HSDPA", "HSPA"}, Case{"HSUPA", "HSPA"}, Case{"UMTS", "3G"}, Case{"EDGE", "EDGE"},
                        Case{"hsupa", "hsupa"}, Case{"", ""}})
    EXPECT_EQ(MainController::shortNetworkStatus(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
}

TEST_F(MiniRuvozSkins, TheMiniWindowPutsThePagesAndStatusIntoItsPopUpAndWinsOverRuvoz) {
  prepare(true, true);
  parts = MainWindowBuilder::build(nullptr, skin.get(), &owner);
  ASSERT_EQ(main()->skinVariant(), "Mini");
  QWidget *popup = main()->wndMainPopup;
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(parts.tabs->window(), popup);
  EXPECT_EQ(init()->statusView->window(), popup);
  EXPECT_EQ(skinView("wndMainPopup")->parentWidget(), popup);
  // The strip carries the toolbar buttons and the signal picture.
  QWidget *strip = parts.window->centralWidget();
  ASSERT_NE(strip->findChild<NSFlickerButton *>("btnInternet"), nullptr);
  ASSERT_NE(strip->findChild<QWidget *>("imageviewSingal"), nullptr);
  EXPECT_LT(parts.window->height(), 200) << "a strip, not the whole window";
  EXPECT_EQ(skinView("viewTopFixed"), nullptr);
  // Choosing a page brings the pop-up up; its close action takes it away.
  parts.window->show();
  main()->notifyChangeTabViewItem("SMS");
  EXPECT_TRUE(popup->isVisible());
  main()->closeMainPopupWindow();
  EXPECT_FALSE(popup->isVisible());
}

// The strip's buttons are where the strip is, whatever size the window had when they were placed
// (a language's wording places them again before the window is first laid out): each is on the
// strip, and a click on it (through the window system, as the user's) brings its page up in the
// pop-up window.
TEST_F(MiniRuvozSkins, EachButtonOfTheMiniStripIsOnItAndOpensItsPage) {
  prepare(true, false);
  parts = MainWindowBuilder::build(nullptr, skin.get(), &owner);
  ASSERT_EQ(main()->skinVariant(), "Mini");
  NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kUpdateLanguage));
  parts.window->show();
  ASSERT_TRUE(layoutSettled(parts.window));
  QWidget *strip = parts.window->centralWidget();
  QList<NSFlickerButton *> buttons = strip->findChildren<NSFlickerButton *>(Qt::FindDirectChildrenOnly);
  ASSERT_GE(buttons.size(), 8);
  QWidget *signal = strip->findChild<QWidget *>("imageviewSingal");
  ASSERT_NE(signal, nullptr);
  EXPECT_TRUE(strip->rect().contains(signal->geometry())) << "the signal picture at " << signal->y();
  for (NSFlickerButton *button : buttons) {
    SCOPED_TRACE(button->objectName().toStdString());
    if (!button->isVisible() || !button->isEnabled())
      continue;
    EXPECT_TRUE(strip->rect().contains(button->geometry()))
        << "at " << button->x() << "," << button->y() << " on a strip of " << strip->height();
    const QString identifier = button->itemIdentifier();
    main()->closeMainPopupWindow();
    parts.tabs->setCurrentIndex(identifier == QLatin1String("Internet") ? 1 : 0);
    QTest::mouseClick(parts.window->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(parts.window, button->rect().center()));
    EXPECT_TRUE(main()->wndMainPopup->isVisible()) << "the click brought the pop-up";
    EXPECT_EQ(parts.tabs->currentWidget()->property("itemIdentifier").toString(), identifier);
  }
}

TEST_F(MiniRuvozSkins, TheRuvozWindowHasFixedBandsAroundThePagesAndStartsOnTheHomePage) {
  prepare(false, true);
  parts = MainWindowBuilder::build(nullptr, skin.get(), &owner);
  ASSERT_EQ(main()->skinVariant(), "Ruvoz");
  QWidget *top = skinView("viewTopFixed");
  QWidget *middle = skinView("viewMiddleChangeable");
  QWidget *bottom = skinView("viewBottomFixed");
  ASSERT_TRUE(top && middle && bottom);
  EXPECT_EQ(parts.tabs->parentWidget(), middle);
  parts.window->show();
  EXPECT_FALSE(init()->statusView->isVisible());
  auto *dial = qobject_cast<QWidget *>(skinView("btnDialConnectExt"));
  ASSERT_NE(dial, nullptr);
  EXPECT_FALSE(dial->isEnabled());
  EXPECT_EQ(dial->parentWidget(), top);
  EXPECT_NE(skinView("webViewInTopFixed"), nullptr);
  EXPECT_EQ(NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, "HomePage"), parts.tabs->currentIndex());
  EXPECT_NE(parts.tabs->currentWidget()->findChild<QWidget *>(), nullptr);
  EXPECT_NE(skinView("webViewInHomePage"), nullptr);
  // The bands do not overlap: top, pages, bottom from top to bottom.
  EXPECT_LE(top->geometry().bottom(), middle->geometry().top());
  EXPECT_LE(middle->geometry().bottom(), bottom->geometry().top());
  // The connect button asks for a connection.
  QStringList posted;
  NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(kDialOption), nullptr,
                                                  [&](const Notification &n) { posted << n.name; });
  main()->btnDialConnectExt();
  EXPECT_EQ(posted, QStringList{"dialOption"});
}

// The operator's pages of the ruvoz window have room of their own: the top one beside the band's
// buttons and labels, the other on a page of its own that its button in the band brings up.
TEST_F(MiniRuvozSkins, TheRuvozWebViewsHaveRoomOfTheirOwn) {
  prepare(false, true);
  parts = MainWindowBuilder::build(nullptr, skin.get(), &owner);
  parts.window->show();
  QWidget *top = skinView("viewTopFixed");
  QWidget *topWeb = skinView("webViewInTopFixed");
  QWidget *homeWeb = skinView("webViewInHomePage");
  ASSERT_TRUE(top && topWeb && homeWeb);
  EXPECT_GE(topWeb->width(), 160);
  EXPECT_GE(topWeb->height(), 48);
  EXPECT_TRUE(top->rect().contains(topWeb->geometry()));
  for (QWidget *other : top->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
    if (other != topWeb && other->isVisible()) {
      EXPECT_FALSE(other->geometry().intersects(topWeb->geometry())) << other->objectName().toStdString();
    }
  }
  // The home page is the home text's alone; the operator's page fills a page of its own.
  QWidget *home = NSTabViewExt::viewOfIdentifier(parts.tabs, "HomePage");
  QWidget *extender = NSTabViewExt::viewOfIdentifier(parts.tabs, "Extender");
  ASSERT_TRUE(home && extender);
  EXPECT_NE(home, extender);
  EXPECT_FALSE(home->isAncestorOf(homeWeb));
  EXPECT_EQ(homeWeb->parentWidget(), extender);
  EXPECT_EQ(parts.tabs->currentWidget(), home) << "the window starts on the home page";
  EXPECT_FALSE(homeWeb->isVisible());
  // Its button in the top band brings it up, filling the page; the home button brings the home
  // page back without it.
  auto *button = qobject_cast<QAbstractButton *>(skinView("btnRuvozExtender"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->parentWidget(), top);
  EXPECT_TRUE(button->isVisible());
  main()->toolbarSetEnable(true); // as a ready card does
  EXPECT_TRUE(button->isEnabled()) << "its page exists";
  EXPECT_FALSE(button->geometry().intersects(topWeb->geometry()));
  button->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(parts.tabs->currentWidget(), extender);
  EXPECT_TRUE(homeWeb->isVisible());
  EXPECT_EQ(homeWeb->geometry(), extender->rect());
  qobject_cast<QAbstractButton *>(skinView("btnRuvozHome"))->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(parts.tabs->currentWidget(), home);
  EXPECT_FALSE(homeWeb->isVisible());
}

// The ruvoz window's Network settings page shows its three selections whole, where the user can
// read and click them, at the smallest and at a common screen size: the shipped skin has no
// separate place for them.
TEST_F(MiniRuvozSkins, TheRuvozNetworkPageShowsItsSelectionsWhole) {
  prepare(false, true);
  parts = MainWindowBuilder::build(nullptr, skin.get(), &owner);
  ASSERT_EQ(main()->skinVariant(), "Ruvoz");
  SettingController *settings = g_SettingController;
  ASSERT_NE(settings, nullptr);
  parts.window->show();
  main()->notifyChangeTabViewItem(QStringLiteral("Setting"));
  main()->selectTabViewbyIdentifier(QStringLiteral("Network"));
  for (const QSize size : {QSize(800, 547), QSize(1366, 768)}) {
    SCOPED_TRACE(size.width());
    parts.window->resize(size);
    ASSERT_TRUE(layoutSettled(parts.window));
    const struct {
      const char *name;
      QWidget *control;
    } controls[] = {{"network selection", settings->m_MethodToSelectNet},
                    {"network type", settings->m_NetworkFindModeSeletion},
                    {"frequency band", settings->matrixFrequencySelect_}};
    for (const auto &c : controls) {
      SCOPED_TRACE(c.name);
      ASSERT_NE(c.control, nullptr);
      EXPECT_TRUE(c.control->isVisible());
      EXPECT_GE(c.control->width(), c.control->minimumSizeHint().width());
      EXPECT_GE(c.control->height(), c.control->minimumSizeHint().height());
      // Each of its buttons is what a click at its middle reaches.
      for (QAbstractButton *cell : c.control->findChildren<QAbstractButton *>()) {
        if (!cell->isVisibleTo(c.control))
          continue;
        const QPoint middle = cell->mapTo(parts.window, cell->rect().center());
        QWidget *hit = parts.window->childAt(middle);
        EXPECT_TRUE(hit == cell || cell->isAncestorOf(hit))
            << cell->text().toStdString() << " is under " << (hit ? hit->objectName().toStdString() : "nothing");
      }
    }
  }
  EXPECT_EQ(settings->ruvozView(), nullptr) << "the skin describes no place of their own";
}

TEST_F(MiniRuvozSkins, TheNormalWindowWithoutEitherSwitch) {
  prepare(false, false);
  parts = MainWindowBuilder::build(nullptr, skin.get(), &owner);
  EXPECT_EQ(main()->skinVariant(), QString());
  EXPECT_TRUE(main()->usesSkinnedWindow());
  EXPECT_EQ(skinView("viewTopFixed"), nullptr);
}

TEST_F(MiniRuvozSkins, TheRuvozWindowFollowsTheModemsSignalAndNetwork) {
  prepare(false, true);
  // As launch() does, with the skin.
  link = std::make_unique<PackageLink>(ui, be);
  if (!link->open())
    GTEST_SKIP() << "no session bus";
  center = std::make_unique<QELMsgCenter>(link.get());
  build();
  backend = std::make_unique<testsupport::BackendProcess>(
      ui, be, testsupport::buildBundlePath() + "/Resources/Scenarios/sim-ready.plist");
  ASSERT_TRUE(backend->start());
  ASSERT_EQ(main()->skinVariant(), "Ruvoz");
  ASSERT_TRUE(backend->control("SetSignal", {2}).value(0).toBool());
  EXPECT_TRUE(testsupport::waitUntil([&] { return signalImage() == "rssi3.png"; })) << signalImage().toStdString();
  backend->control("SetRegistration", {QStringLiteral("CS_PS")});
  backend->control("SetNetwork", {QString(), QString(), QString(), QStringLiteral("HSUPA")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return networkLabel() == "HSPA"; })) << networkLabel().toStdString();
  backend->control("SetNetwork", {QString(), QString(), QString(), QStringLiteral("UMTS")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return networkLabel() == "3G"; })) << networkLabel().toStdString();
  ASSERT_TRUE(backend->control("SetSignal", {5}).value(0).toBool());
  EXPECT_TRUE(testsupport::waitUntil([&] { return signalImage() == "rssi6.png"; }));
}

// The ruvoz band draws what the state says, in English and in German after a switch at run time:
// the page shown lights its own button and no other (the connect button belongs to no page, and the
// settings have no button in the band), and the operator's page over the band leaves no empty
// place behind when it fails to load or when the connection ends.
TEST_F(MiniRuvozSkins, TheRuvozBandDrawsWhatTheStateSays) {
  testsupport::WordsPutBack putBack;
  prepare(false, true);
  link = std::make_unique<PackageLink>(ui, be);
  if (!link->open())
    GTEST_SKIP() << "no session bus";
  center = std::make_unique<QELMsgCenter>(link.get());
  build();
  testsupport::useFreeOperatorAddress();
  backend = std::make_unique<testsupport::BackendProcess>(
      ui, be, testsupport::buildBundlePath() + "/Resources/Scenarios/sim-ready.plist");
  backend->setModemList(dir.filePath(QStringLiteral("ModemList")));
  ASSERT_TRUE(backend->start());
  DialController::setTimeScale(0.02);
  const auto scaleBack = qScopeGuard([] { DialController::setTimeScale(1.0); });
  ASSERT_EQ(main()->skinVariant(), "Ruvoz");
  parts.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(parts.window, testsupport::kBusyCeilingMs));
  DialController *dial = g_DialController;
  ASSERT_NE(dial, nullptr);
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial->isConnectBtnEnabled(); })) << "the modem never got ready";
  QWidget *top = skinView("viewTopFixed");
  QWidget *picture = skinView("webViewInTopFixed");
  auto *connect = qobject_cast<NSFlickerButton *>(skinView("btnDialConnectExt"));
  ASSERT_TRUE(top && picture && connect);
  const QList<NSFlickerButton *> buttons = top->findChildren<NSFlickerButton *>();
  // What the band draws: the buttons shown lit (their pressed picture, or the title in its
  // pressed colour), by their identifiers.
  const auto lit = [&] {
    QStringList on;
    for (NSFlickerButton *b : buttons)
      if ((!b->groupID().isEmpty() && !b->imageDn().isNull() && b->groupImage() == b->imageDn()) ||
          (b->dnTitleColor() != b->upTitleColor() && b->titleColor() == b->dnTitleColor()))
        on << b->itemIdentifier();
    return on.join(",");
  };
  const auto shown = [&] { return parts.tabs->currentWidget()->property("itemIdentifier").toString(); };
  // The operator's place in the band: away, or showing a page. Anything else is drawn as a light
  // box on the dark band.
  const auto emptyPlace = [&]() -> QString {
    QCoreApplication::processEvents();
    if (!picture->isVisible())
      return {};
    for (WebView *view : picture->findChildren<WebView *>(Qt::FindDirectChildrenOnly))
      if (view->isVisible() && view->url().isValid() && view->geometry() == picture->rect())
        return {};
    const QRect place(picture->mapTo(parts.window, QPoint(0, 0)), picture->size());
    const QImage drawn = parts.window->grab(place).toImage();
    const QImage band = parts.window->grab(QRect(top->mapTo(parts.window, QPoint(0, 0)), QSize(4, 4))).toImage();
    int same = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x)
        if (drawn.pixelColor(x, y).lightness() > band.pixelColor(1, 1).lightness() + 100)
          ++same;
    const bool empty = same > drawn.width() * drawn.height() / 2;
    QStringList views;
    for (QWidget *w : picture->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
      if (w->isVisible())
        views << w->objectName();
    return empty ? QStringLiteral("a light box %1x%2 over the band, showing [%3]")
                       .arg(place.width())
                       .arg(place.height())
                       .arg(views.join(","))
                 : QString();
  };
  // The connect button says what it does; the settings page of the same subject has a name of
  // its own ("Connection"), which once took the button's wording over.
  const struct {
    const char *language, *connectTitle, *disconnectTitle;
  } languages[] = {{"English", "Connect", "Disconnect"}, {"German", "Verbinden", "Trennen"}};
  for (const auto &l : languages) {
    SCOPED_TRACE(l.language);
    ASSERT_TRUE(Word_Globe_Init(testsupport::buildBundlePath() +
                                QStringLiteral("/Resources/%1.lproj/LanguageTokenList.txt").arg(l.language)));
    NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kUpdateLanguage));
    for (NSFlickerButton *b : buttons) {
      if (b != connect) {
        EXPECT_EQ(b->text(), Map_Name_Item_of_IndexString(b->itemLabel())) << qPrintable(b->text());
      }
    }
    // The settings, as the menu opens them: no button of the band is lit, the connect button least of all.
    QTest::mouseClick(qobject_cast<QAbstractButton *>(skinView("btnRuvozInternet")), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(shown(), "Internet");
    EXPECT_EQ(lit(), "Internet");
    main()->gotoSetting();
    QCoreApplication::processEvents();
    ASSERT_EQ(shown(), "Setting");
    EXPECT_EQ(lit(), "");
    EXPECT_EQ(connect->text(), QString::fromUtf8(l.connectTitle));
    // A connect from the band: the operator's page takes its place over the band.
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return dial->connectStatus() == DialController::kConnected; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), "Setting");
    EXPECT_EQ(lit(), "");
    EXPECT_EQ(connect->text(), QString::fromUtf8(l.disconnectTitle));
    ASSERT_TRUE(dial->webViewInViewTopFixed_);
    EXPECT_TRUE(dial->webViewInViewTopFixed_->isVisible());
    EXPECT_TRUE(emptyPlace().isEmpty()) << qPrintable(emptyPlace());
    // Its page does not load (no network): the place goes away with it.
    WebView *page = dial->webViewInViewTopFixed_;
    ASSERT_NE(page->delegate(), nullptr);
    page->delegate()->didFailProvisionalLoad(page, QStringLiteral("no network"));
    QCoreApplication::processEvents();
    for (WebView *view : picture->findChildren<WebView *>()) {
      EXPECT_FALSE(view->isVisibleTo(picture)) << "the failed page is still shown";
    }
    EXPECT_TRUE(emptyPlace().isEmpty()) << qPrintable(emptyPlace());
    // The connection ends: nothing is left behind either.
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return dial->connectStatus() == DialController::kDisconnected; }));
    EXPECT_TRUE(emptyPlace().isEmpty()) << qPrintable(emptyPlace());
    EXPECT_EQ(lit(), "");
    EXPECT_EQ(connect->text(), QString::fromUtf8(l.connectTitle));
  }
}

// The mini window's pop-up never covers the strip nor runs off the screen: below the strip, above
// it, or below it with the strip moved up.
TEST(MiniPopupPlace, ThePopUpFitsTheScreenBesideTheStrip) {
  const QSize popup(800, 420);
  const QRect screen(0, 0, 1440, 900);
  struct Case {
    const char *name;
    QRect strip;
    QRect wantStrip, wantPopup;
  };
  const QList<Case> cases = {
      {"room below", QRect(100, 50, 800, 100), QRect(100, 50, 800, 100), QRect(100, 154, 800, 420)},
      {"room above", QRect(100, 700, 800, 100), QRect(100, 700, 800, 100), QRect(100, 276, 800, 420)},
      {"room on neither side", QRect(100, 380, 800, 100), QRect(100, 376, 800, 100), QRect(100, 480, 800, 420)},
      {"off the right edge", QRect(1000, 50, 800, 100), QRect(1000, 50, 800, 100), QRect(640, 154, 800, 420)},
  };
  for (const Case &c : cases) {
    const MainController::MiniPopupPlace place = MainController::miniPopupPlace(c.strip, popup, screen);
    EXPECT_EQ(place.strip, c.wantStrip) << c.name;
    EXPECT_EQ(place.popup, c.wantPopup) << c.name;
    EXPECT_TRUE(screen.contains(place.popup)) << c.name;
    EXPECT_FALSE(place.popup.intersects(place.strip)) << c.name;
  }
}

} // namespace
