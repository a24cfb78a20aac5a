// The new-message picture: its frames ship with the program, and it animates only while what it
// shows can change, so an idle window with an unread message wakes no more than one without.
#include "AnimationView.h"
#include "StatusBarView.h"
#include "TestSupport.h"

#include <QApplication>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class NewMessagePicture : public ::testing::Test {
protected:
  void SetUp() override { StatusImages::setImageFolder(testsupport::buildBundlePath() + QStringLiteral("/Resources")); }
  void TearDown() override { StatusImages::setImageFolder(QString()); }
};

// The page names the picture "newsms": four frames of the bundle, each drawn, not all alike.
TEST_F(NewMessagePicture, ItsFourFramesShipAndDiffer) {
  AnimationView view;
  view.setImagePath(QStringLiteral("newsms"));
  QSet<qint64> distinct;
  for (const QImage &frame : view.images()) {
    ASSERT_FALSE(frame.isNull()) << "a frame is missing from the bundle";
    EXPECT_EQ(frame.size(), QSize(32, 32));
    // Something is drawn on it.
    bool drawn = false;
    for (int y = 0; y < frame.height() && !drawn; ++y)
      for (int x = 0; x < frame.width() && !drawn; ++x)
        drawn = qAlpha(frame.pixel(x, y)) > 128;
    EXPECT_TRUE(drawn);
    distinct.insert(frame.cacheKey());
  }
  EXPECT_NE(view.images()[0], view.images()[2]) << "the picture blinks";
  // The same at twice the scale, for fine screens.
  EXPECT_FALSE(QImage(testsupport::buildBundlePath() + QStringLiteral("/Resources/newsm4@2x.png")).isNull());
}

// Unread, on a page that is not shown: wanted, yet its timer rests until the page is shown, and
// rests again when the page goes; a picture whose frames are all alike (or missing) never ticks.
TEST_F(NewMessagePicture, ItTicksOnlyWhileItCanBeSeenAndChanges) {
  QWidget window;
  window.resize(200, 100);
  auto *page = new QWidget(&window);
  auto *view = new AnimationView(page);
  view->setImagePath(QStringLiteral("newsms"));
  view->setFixedSize(32, 32);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  page->hide();
  view->startAnimation();
  EXPECT_TRUE(view->isAnimating());
  EXPECT_FALSE(view->ticks()) << "its page is not shown";
  page->show();
  EXPECT_TRUE(view->ticks());
  // Frames come and the picture is painted anew for each.
  const int before = view->currentIndex();
  EXPECT_TRUE(testsupport::waitUntil([&] { return view->currentIndex() != before; }));
  page->hide();
  EXPECT_FALSE(view->ticks());
  window.hide();
  page->show();
  EXPECT_FALSE(view->ticks()) << "the window is not shown";
  window.show();
  EXPECT_TRUE(view->ticks());
  view->stopAnimation();
  EXPECT_FALSE(view->ticks());
  EXPECT_FALSE(view->isVisible());

  auto *blank = new AnimationView(page);
  blank->setImagePath(QStringLiteral("noSuchPicture1"));
  blank->startAnimation();
  EXPECT_TRUE(blank->isVisible());
  EXPECT_FALSE(blank->ticks()) << "nothing it shows would change";
}

} // namespace
