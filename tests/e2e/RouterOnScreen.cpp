// A piece of the router page that only a window system shows: run by WindowManagerTest on its
// display, as a test of this same program.
#include "../wlan/WLANPageFixture.h"
#include "OnScreenInput.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// The router page in this process, on the X server and window manager of the window-manager test
// that starts this test (it skips when run by itself): a real click on a box's text opens its
// list, and the list stays open after the click's release, which the window system hands to the
// open list (it closed it at once).
TEST_F(WLANPageFixture, OnScreenAClickOnAComboBoxsTextOpensItsListForGood) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty())
    GTEST_SKIP() << "needs an X display and xdotool";
  read(WLANMsg::kReadBasic, WLANBasicRecord{1, QStringLiteral("Home"), 6, 1, 5}.encode());
  window->resize(800, 560);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(c->channel->isVisible());
  QLineEdit *text = c->channel->lineEdit();
  const QPoint at = text->mapToGlobal(QPoint(text->width() / 3, text->height() / 2));
  // The pointer comes onto the text and clicks there, the X server's click.
  ASSERT_TRUE(onscreen::clickAt(at)) << "the click never arrived";
  QCoreApplication::processEvents();
  EXPECT_TRUE(c->channel->view()->isVisible()) << "the list closed with the click that opened it";
  c->channel->hidePopup();
}
