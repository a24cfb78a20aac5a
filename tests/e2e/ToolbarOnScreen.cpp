// The skinned window's toolbar as only a window system shows it: run by WindowManagerTest on its
// display, as a test of this same program (it skips when run by itself).
#include "DrawnChecks.h"
#include "FrameworkLinks.h"
#include "InitController.h"
#include "MainController.h"
#include "OnScreenInput.h"
#include "SkinnedWindowFixture.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

class ToolbarOnScreen : public SkinnedWindowFixture {
protected:
  static QPoint middleOf(const QWidget *w) { return w->mapToGlobal(w->rect().center()); }
  QString shownPage() const {
    QWidget *page = parts.tabs ? parts.tabs->currentWidget() : nullptr;
    return page ? page->property("itemIdentifier").toString() : QString();
  }
};

// A page chosen from the "»" menu, then another from the toolbar, with the pointer gone from the
// window: "»" looks as it did before its menu was opened. The menu took the pointer while open,
// so the button never heard the pointer leave it and kept its hover shade on every page after.
TEST_F(ToolbarOnScreen, MoreLooksUntouchedOnceThePointerLeftIt) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty())
    GTEST_SKIP() << "needs an X display and xdotool";
  if (!Word_Globe_Init(tokensOf("English")) || !launchSkinned())
    GTEST_SKIP() << "no session bus";
  // At the skin's width the last buttons are in the "»" menu.
  parts.window->resize(QSize(800, 547));
  parts.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(parts.window));
  auto *call = parts.window->findChild<QAbstractButton *>(QStringLiteral("btnCall"));
  ASSERT_NE(call, nullptr);
  ASSERT_TRUE(testsupport::waitUntil([&] { return call->isEnabled(); })) << "the SIM is ready";
  ASSERT_TRUE(quiet());
  QToolButton *more = parts.mainController->toolbarMoreButton();
  ASSERT_TRUE(more && more->isVisible());
  const QList<QAbstractButton *> inMore = parts.mainController->toolbarButtonsInMore();
  ASSERT_FALSE(inMore.isEmpty());
  ASSERT_FALSE(inMore.contains(call));
  // Away from the window: below it, on the screen.
  const QRect screen = parts.window->screen()->geometry();
  const QPoint away(screen.left() + 2, screen.bottom() - 2);
  ASSERT_FALSE(parts.window->frameGeometry().contains(away)) << "the screen has room below the window";
  if (QCursor::pos() != away) {
    ASSERT_TRUE(onscreen::xdotool({"mousemove", "--sync", QString::number(away.x()), QString::number(away.y())}));
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return !more->underMouse(); }));
  const QImage untouched = more->grab().toImage();

  // The menu runs a loop of its own from the press that opens it until it closes: its first
  // entry is clicked from inside that loop, once the menu is on the screen.
  QMenu *menu = more->menu();
  QString chosen;
  QProcess entryClick;
  entryClick.setProcessChannelMode(QProcess::ForwardedChannels);
  QTimer menuUp;
  QObject::connect(&menuUp, &QTimer::timeout, menu, [&] {
    QAction *first = menu->actions().value(0);
    if (!first || !menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed())
      return;
    menuUp.stop();
    chosen = first->objectName();
    const QPoint at = menu->mapToGlobal(menu->actionGeometry(first).center());
    entryClick.start("xdotool",
                     {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
  });
  menuUp.start(10);
  ASSERT_TRUE(onscreen::clickAt(middleOf(more)));
  ASSERT_TRUE(testsupport::waitUntil([&] { return entryClick.state() == QProcess::NotRunning; }));
  ASSERT_FALSE(chosen.isEmpty()) << "the menu opened";
  ASSERT_TRUE(testsupport::waitUntil([&] { return !menu->isVisible() && shownPage() != QLatin1String("Internet"); }))
      << "the page chosen in the menu (" << chosen.toStdString() << ") shows";
  ASSERT_TRUE(onscreen::clickAt(middleOf(call)));
  ASSERT_TRUE(testsupport::waitUntil([&] { return shownPage() == QLatin1String("Call"); }));
  ASSERT_TRUE(onscreen::xdotool({"mousemove", "--sync", QString::number(away.x()), QString::number(away.y())}));
  // The window hears the pointer go.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !parts.window->underMouse(); }));
  ASSERT_TRUE(quiet());
  EXPECT_FALSE(more->underMouse());
  EXPECT_TRUE(more->grab().toImage() == untouched) << "\"»\" is drawn shaded on the Call page";
  // The pointer back on it shades it again.
  ASSERT_TRUE(onscreen::xdotool(
      {"mousemove", "--sync", QString::number(middleOf(more).x()), QString::number(middleOf(more).y())}));
  EXPECT_TRUE(testsupport::waitUntil([&] { return more->underMouse() && more->grab().toImage() != untouched; }));
}

// The mini window's strip on a screen with room for it (the offscreen screen is only the skin's
// width), started in German and switched both ways: every button on the strip, none in "»",
// and the signal picture at its end uncovered. German's longer titles put Settings under "»"
// and the signal picture out of sight.
class MiniStripOnScreen : public SkinnedWindowFixture {
protected:
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("UIConfig"), QVariantMap{{QStringLiteral("MiniUI"), true}}}};
  }
  QStringList stripFaults(const char *language) const {
    MainController *main = parts.mainController;
    QStringList faults = drawn::toolbarFaults(main, QLatin1String(language));
    for (QAbstractButton *button : main->toolbarButtonsInMore())
      faults << QStringLiteral("%1: \"%2\" is under \"»\"").arg(QLatin1String(language), button->text());
    auto *signal =
        qobject_cast<QWidget *>(FrameworkLinks::controllerByKey(skin.get(), QStringLiteral("imageviewSingal")));
    QWidget *strip = main->toolbarView();
    if (!signal || !strip || !signal->isVisible())
      faults << QStringLiteral("%1: no signal picture shown").arg(QLatin1String(language));
    else if (!strip->rect().contains(signal->geometry()))
      faults << QStringLiteral("%1: the signal picture leaves the strip").arg(QLatin1String(language));
    else if (strip->childAt(signal->geometry().center()) != signal)
      faults << QStringLiteral("%1: the signal picture is covered").arg(QLatin1String(language));
    if (!parts.window->screen()->availableGeometry().contains(parts.window->frameGeometry()))
      faults << QStringLiteral("%1: the strip leaves the screen").arg(QLatin1String(language));
    return faults;
  }
};

TEST_F(MiniStripOnScreen, EveryItemShowsInBothLanguages) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display";
  if (!Word_Globe_Init(tokensOf("German")) || !launchSkinned())
    GTEST_SKIP() << "no session bus";
  ASSERT_EQ(parts.mainController->skinVariant(), QStringLiteral("Mini"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(parts.window));
  ASSERT_TRUE(testsupport::waitUntil([&] { return parts.initController->simPinState() == InitController::kSimReady; }));
  ASSERT_TRUE(quiet());
  ASSERT_TRUE(layoutSettled(parts.window));
  EXPECT_EQ(stripFaults("German").join('\n').toStdString(), "");
  const struct { const char *native, *language; } switches[] = {{"English", "English"}, {"Deutsch", "German"}};
  for (const auto &to : switches) {
    ASSERT_TRUE(switchLanguage(to.native, to.language));
    ASSERT_TRUE(layoutSettled(parts.window));
    EXPECT_EQ(stripFaults(to.language).join('\n').toStdString(), "");
  }
}

} // namespace
