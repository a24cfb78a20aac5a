// A piece of the router page that only a window system shows: run by WindowManagerTest on its
// display, as a test of this same program.
#include "../wlan/WLANPageFixture.h"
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
  // The click's release, once the program has handled it.
  struct Releases : QObject {
    int seen = 0;
    bool eventFilter(QObject *, QEvent *event) override {
      seen += event->type() == QEvent::MouseButtonRelease;
      return false;
    }
  } releases;
  qApp->installEventFilter(&releases);
  QLineEdit *text = c->channel->lineEdit();
  const QPoint at = text->mapToGlobal(QPoint(text->width() / 3, text->height() / 2));
  // The pointer comes onto the text and presses there. A move waited for (--sync) to where the
  // pointer already is would wait for motion that never comes: then the press alone.
  const bool there = QCursor::pos() == at;
  QProcess xdotool;
  xdotool.setProcessChannelMode(QProcess::ForwardedChannels);
  xdotool.start("xdotool", there ? QStringList{"click", "1"}
                                 : QStringList{"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                                               "click", "1"});
  ASSERT_TRUE(testsupport::waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
  ASSERT_EQ(xdotool.exitCode(), 0) << "xdotool failed";
  ASSERT_TRUE(testsupport::waitUntil([&] { return releases.seen > 0; })) << "the click never arrived";
  QCoreApplication::processEvents();
  qApp->removeEventFilter(&releases);
  EXPECT_TRUE(c->channel->view()->isVisible()) << "the list closed with the click that opened it";
  c->channel->hidePopup();
}
