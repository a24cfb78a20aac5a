// Input made by the X server for the tests that run in a copy of the test program on the display
// (RouterOnScreen.cpp, ToolbarOnScreen.cpp): real pointer moves and clicks, under the window
// manager, each waited for until the program has handled it.
#pragma once

#include "TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPoint>
#include <QProcess>
#include <QStringList>

namespace onscreen {

// xdotool with `args`, to its end; true when it ended well.
inline bool xdotool(const QStringList &args) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::ForwardedChannels);
  tool.start(QStringLiteral("xdotool"), args);
  return testsupport::waitUntil([&] { return tool.state() == QProcess::NotRunning; }) && tool.exitCode() == 0;
}

// A click at a point on the screen, handled by the program once this returns true (its release
// came through the application). The pointer comes there from elsewhere: a move waited for
// (--sync) to where it already is would wait for motion that never comes, so then the click alone.
inline bool clickAt(const QPoint &at) {
  struct Releases : QObject {
    int seen = 0;
    bool eventFilter(QObject *, QEvent *event) override {
      seen += event->type() == QEvent::MouseButtonRelease;
      return false;
    }
  } releases;
  qApp->installEventFilter(&releases);
  const bool ran = xdotool(QCursor::pos() == at ? QStringList{"click", "1"}
                                                : QStringList{"mousemove", "--sync", QString::number(at.x()),
                                                              QString::number(at.y()), "click", "1"});
  const bool handled = ran && testsupport::waitUntil([&] { return releases.seen > 0; });
  qApp->removeEventFilter(&releases);
  return handled;
}

} // namespace onscreen
