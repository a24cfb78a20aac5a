/*
 * Tests the status item StatusBarView and the blinking AnimationView. Frame names come from a base
 * name ending in a number; frames load as PNG files from the folder set by
 * StatusImages::setImageFolder and stop at the first missing one; each progress mark moves to the
 * next frame and wraps. StatusImagesFixture points that folder at a temporary directory, writes
 * red frames whose width identifies them, and clears the folder in TearDown. Other tests cover
 * when the tray icon shows and how a click goes to a menu or to a target's action.
 */
#include "AnimationView.h"
#include "StatusBarView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Clicked : public QObject {
  Q_OBJECT
public:
  QList<QObject *> senders;
  // Reached through the action selector statusItemClicked:, recording the sender it gets.
  Q_INVOKABLE void statusItemClicked(QObject *sender) { senders << sender; }
};

class StatusImagesFixture : public ::testing::Test {
protected:
  QTemporaryDir dir;
  void SetUp() override { StatusImages::setImageFolder(dir.path()); }
  void TearDown() override { StatusImages::setImageFolder(QString()); }
  // The PNG suffix is upper case; the ASSERT inside this helper only leaves the helper, not the
  // test.
  void writeFrame(const QString &name, int width) {
    QImage image(width, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QDir(dir.path()).filePath(name + ".PNG"), "PNG"));
  }
};

TEST(StatusFrameNames, EveryFrameIsNamedFromTheBase) {
  // The trailing 1 is replaced by 1 to 12, so names grow to two digits; a null base gives no
  // names, and AnimationView gives four for hint1.
  const QStringList names = StatusBarView::frameNames("status1", 12);
  ASSERT_EQ(names.size(), 12);
  EXPECT_EQ(names[0], "status1");
  EXPECT_EQ(names[8], "status9");
  EXPECT_EQ(names[9], "status10");
  EXPECT_EQ(names[11], "status12");
  EXPECT_TRUE(StatusBarView::frameNames(QString(), 3).isEmpty());
  EXPECT_EQ(AnimationView::frameNames("hint1"), QStringList({"hint1", "hint2", "hint3", "hint4"}));
}

TEST_F(StatusImagesFixture, SequenceEndsAtTheFirstMissingImageAndCycles) {
  // Widths are 10 + i, so net1 is 11 wide; net4 is left out to end the sequence.
  for (int i = 1; i <= 11; ++i)
    if (i != 4)
      writeFrame(QStringLiteral("net%1").arg(i), 10 + i);
  StatusBarView item;
  item.setAnimationSequenceImageNumber(11);
  item.setAnimationImagesPath("net1");
  ASSERT_EQ(item.animationSequenceImages().size(), 3); // net4 is missing
  EXPECT_TRUE(item.bAnimation());

  item.startAnimation();
  EXPECT_TRUE(item.isAnimating());
  // Starting puts the index on the last frame, so the first mark wraps to frame 0: widths 11, 12,
  // 13, then 11 again.
  EXPECT_EQ(item.currentFrameIndex(), 2);
  QList<int> widths;
  for (int i = 0; i < 4; ++i) {
    item.animationDidReachProgressMark(0.0);
    widths << item.currentImage().width();
  }
  EXPECT_EQ(widths, QList<int>({11, 12, 13, 11}));

  // A still image ends the sequence look at once.
  QImage still(30, 16, QImage::Format_ARGB32);
  item.setImage(still);
  EXPECT_FALSE(item.bAnimation());
  EXPECT_EQ(item.currentImage().width(), 30);

  item.stopAnimation();
  EXPECT_FALSE(item.isAnimating());
  EXPECT_TRUE(item.animationSequenceImages().isEmpty());
  EXPECT_TRUE(item.getAnimationImagesPath().isEmpty());
}

// An animation whose pictures are missing keeps the item in the status area with its still
// picture: without a picture the item left the status area, and a window hidden there with it.
TEST_F(StatusImagesFixture, AnAnimationWithoutItsPicturesKeepsTheStillPictureShown) {
  // The flag only has to hold while the item is built, so that it creates a tray icon; it is reset
  // at once.
  StatusBarView::setAssumeSystemTray(true);
  StatusBarView item;
  StatusBarView::setAssumeSystemTray(false);
  ASSERT_NE(item.statusItem(), nullptr);
  QImage still(30, 16, QImage::Format_ARGB32);
  still.fill(Qt::blue);
  item.setImage(still);
  ASSERT_TRUE(item.statusItem()->isVisible());
  item.setAnimationSequenceImageNumber(2);
  // missing1 and missing2 do not exist, so there are no frames and the blue 30-pixel still stays.
  item.setAnimationImagesPath("missing1");
  item.startAnimation();
  EXPECT_EQ(item.currentImage().width(), 30);
  EXPECT_TRUE(item.statusItem()->isVisible()) << "the item left the status area";
  EXPECT_FALSE(item.statusItem()->icon().isNull());
}

TEST_F(StatusImagesFixture, TenAndMoreFramesLoad) {
  for (int i = 1; i <= 12; ++i)
    writeFrame(QStringLiteral("sig%1").arg(i), i);
  StatusBarView item;
  item.setAnimationSequenceImageNumber(12);
  item.setAnimationImagesPath("sig1");
  ASSERT_EQ(item.animationSequenceImages().size(), 12);
  EXPECT_EQ(item.animationSequenceImages()[11].width(), 12);
}

TEST_F(StatusImagesFixture, NoFramesMeansNoAnimation) {
  StatusBarView item;
  item.setAnimationSequenceImageNumber(5);
  item.setAnimationImagesPath("absent1");
  EXPECT_TRUE(item.animationSequenceImages().isEmpty());
  item.startAnimation();
  EXPECT_FALSE(item.isAnimating());
  // A mark with no frames leaves the image null.
  item.animationDidReachProgressMark(0.5); // a stray frame does nothing
  EXPECT_TRUE(item.currentImage().isNull());
  StatusBarView none;
  none.startAnimation();
  EXPECT_FALSE(none.isAnimating());
}

TEST_F(StatusImagesFixture, SameNameRebuildsNothing) {
  writeFrame("a1", 5);
  writeFrame("a2", 6);
  StatusBarView item;
  item.setAnimationSequenceImageNumber(2);
  item.setAnimationImagesPath("a1");
  ASSERT_EQ(item.animationSequenceImages().size(), 2);
  QFile::remove(QDir(dir.path()).filePath("a2.PNG"));
  // The same name again rebuilds nothing, so the deleted a2 is still counted.
  item.setAnimationImagesPath("a1");
  EXPECT_EQ(item.animationSequenceImages().size(), 2);
}

// Global because a QtMessageHandler is a plain function and cannot capture.
QStringList g_said;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text) {
  g_said << text;
}

// The tray icon shows with its first picture, not before: one shown without a picture draws an
// empty place and Qt says so on the terminal at every start. A picture that goes hides it again.
TEST_F(StatusImagesFixture, TheTrayIconShowsOnlyWithAPicture) {
  StatusBarView::setAssumeSystemTray(true);
  g_said.clear();
  // Installed for the item's whole life, construction to destruction, and restored before the
  // check.
  const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
  {
    StatusBarView item;
    ASSERT_NE(item.statusItem(), nullptr);
    EXPECT_FALSE(item.statusItem()->isVisible());
    QImage still(16, 16, QImage::Format_ARGB32);
    still.fill(Qt::red);
    item.setImage(still);
    EXPECT_TRUE(item.statusItem()->isVisible());
    // A null image hides the icon again.
    item.setImage(QImage());
    EXPECT_FALSE(item.statusItem()->isVisible());
  }
  qInstallMessageHandler(previous);
  StatusBarView::setAssumeSystemTray(false);
  EXPECT_TRUE(g_said.filter("No Icon set").isEmpty()) << g_said.join('\n').toStdString();
}

TEST(StatusItemClick, MenuWinsOverTheAction) {
  StatusBarView item;
  Clicked target;
  item.setTarget(&target);
  item.setAction("statusItemClicked:");
  // With target and action set, a click calls the action, which here records the target, and
  // returns true.
  EXPECT_TRUE(item.mouseUp());
  EXPECT_EQ(target.senders, QList<QObject *>({&target}));
  QMenu menu;
  item.setMenu(&menu);
  // With a menu set the click opens the menu instead of calling the action; hide closes it.
  item.mouseUp();
  menu.hide();
  EXPECT_EQ(target.senders.size(), 1);
  StatusBarView noAction;
  noAction.setTarget(&target);
  noAction.setAction("noSuchMethod:");
  // A selector the target lacks makes the click return false.
  EXPECT_FALSE(noAction.mouseUp());
}

TEST_F(StatusImagesFixture, BlinkingViewCyclesFourFramesAndStopsOnClick) {
  // Only hint1 and hint3 exist; hint2 and hint4 keep their slots as null images.
  writeFrame("hint1", 1);
  writeFrame("hint3", 3);
  AnimationView view;
  int activated = 0;
  QObject::connect(&view, &AnimationView::activated, [&] { ++activated; });
  view.setImagePath("hint1");
  EXPECT_FALSE(view.images()[0].isNull());
  EXPECT_TRUE(view.images()[1].isNull()); // drawn as nothing
  view.startAnimation();
  EXPECT_TRUE(view.isVisible());
  QList<int> seen;
  for (int i = 0; i < 5; ++i) {
    view.animationDidReachProgressMark(0.0);
    seen << view.currentIndex();
  }
  // Unlike StatusBarView the first mark shows frame 0, and all four slots are visited.
  EXPECT_EQ(seen, QList<int>({0, 1, 2, 3, 0}));
  // Stops the blinking but leaves the view shown.
  view.stopAnimationWhenMinimizeWnd();
  EXPECT_FALSE(view.isAnimating());
  EXPECT_TRUE(view.isVisible());
  view.startAnimation();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // A press stops the blinking, hides the view and emits activated once.
  QCoreApplication::sendEvent(&view, &press);
  EXPECT_FALSE(view.isAnimating());
  EXPECT_FALSE(view.isVisible());
  EXPECT_EQ(activated, 1);
}

} // namespace

#include "StatusItemTest.moc"
