// The mini and ruvoz main windows: which one a configuration asks for, how each lays the window
// out from the skin, and their own status display driven by the simulated modem.
#include "CocoaExt.h"
#include "FrameworkLinks.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "NSButtonExt.h"
#include "NSViewExt.h"
#include "NotificationTables.h"
#include "QELUIManager.h"
#include "SettingController.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>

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
