// Where the composer opens beside the main window: over the main window's bottom, and inside the
// screen's room even when the main window reaches below it.
#include "SMSController.h"

#include <gtest/gtest.h>

namespace {

TEST(SmsComposerPlace, OverTheMainWindowsBottomAndInsideTheScreen) {
  const QSize composer(420, 320);
  const QMargins frame(1, 27, 1, 1); // a title bar and thin borders
  const QRect screen(0, 0, 1366, 768);
  struct Case {
    const char *name;
    QRect mainFrame;
    QRect screen;
    QPoint expected;
  };
  const Case cases[] = {
      // Inside the screen: centred, 28 px above the main window's bottom, as before.
      {"skin size", QRect(283, 110, 802, 576), screen, QPoint(283 + (802 - 420) / 2, 685 - 28 - 320)},
      // A 1366x740 window whose frame reaches 27 px below the screen: the composer's frame
      // ends at the screen's bottom instead.
      {"wide and tall", QRect(0, 27, 1368, 768), screen, QPoint((1368 - 420) / 2, 768 - (320 + 28))},
      // A short window under a panel at the screen's top: the composer stays below the panel.
      {"under a top panel", QRect(0, 0, 1366, 300), QRect(0, 40, 1366, 728), QPoint(473, 40)},
      // No screen known: only the main window decides.
      {"no screen", QRect(0, 27, 1368, 768), QRect(), QPoint(474, 794 - 28 - 320)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint at = SMSController::composerPlace(c.mainFrame, frame, composer, c.screen);
    EXPECT_EQ(at, c.expected);
    if (c.screen.isValid()) {
      EXPECT_TRUE(c.screen.contains(QRect(at, composer.grownBy(frame))));
    }
  }
}

} // namespace
