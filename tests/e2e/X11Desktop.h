// An X server with openbox on its own defaults, for the window tests, and the X tools they run
// against it. One place, so that every window test meets the same desktop.
#pragma once

#include "HelperProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <iostream>
#include <string>

namespace e2edesktop {

// The program's first window after its start: beside a full suite on a busy machine (load 80 on
// 8 cores) a start with the web engine took longer than the usual ceiling. A wait that holds ends
// as soon as it does.
inline constexpr int kWindowCeilingMs = 3 * testsupport::kBusyCeilingMs;

// One X tool run to its end: whether it ended well, its output, and whether it met an X error.
struct ToolRun {
  bool ok = false;
  QString out;
  bool xError = false;
};

// What the tool said on its error channel goes to the test's log, and so does its output when
// it failed: a tool that cannot open the display says so there.
inline ToolRun runTool(const QString &display, const QString &tool, const QStringList &args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  p.setProcessEnvironment(env);
  p.start(tool, args);
  // A screen grab beside busy loops took longer than ten seconds.
  const bool ended = p.waitForFinished(testsupport::kBusyCeilingMs);
  if (!ended) {
    p.kill();
    p.waitForFinished();
  }
  ToolRun ran{ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
              QString::fromLocal8Bit(p.readAllStandardOutput()), false};
  const QByteArray said = p.readAllStandardError();
  ran.xError = said.contains("X Error");
  if (!said.isEmpty() || !ran.ok) {
    // A poll that fails alike many times over is told once.
    static std::string lastTold;
    const std::string told = tool.toStdString() + ' ' + args.join(' ').toStdString() +
                             (ended ? QStringLiteral(": status %1").arg(p.exitCode())
                                    : QStringLiteral(": ended after %1 s").arg(testsupport::kBusyCeilingMs / 1000))
                                 .toStdString() +
                             '\n' + (ran.ok ? std::string() : ran.out.toStdString()) + said.toStdString();
    if (told != lastTold)
      std::cerr << told << std::flush;
    lastTold = told;
  }
  return ran;
}

inline void stop(QProcess &p) {
  testsupport::stopHelper(p);
}

// Xvfb and openbox, started in that order and ended in the other.
struct X11Desktop {
  QString display;
  QProcess xserver, windowManager;

  // Empty when openbox has taken the screen; else what went wrong. `configFolder` is openbox's
  // own settings folder: made empty, it keeps the user's settings out.
  // `screen` is Xvfb's screen, as "<width>x<height>x<depth>".
  QString start(const QString &configFolder, const QString &screen = QStringLiteral("1280x900x24")) {
    // The server names the display it took on its standard output.
    // It stays up between its clients (-noreset): without, the last client's leaving (a tool's
    // poll) resets it, and the window manager connecting meanwhile is turned away.
    // Without key repeat (-r): on a loaded machine the tool that types may be held between a key's
    // press and its release longer than the repeat delay, and the server would type the letter
    // again.
    xserver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xserver.start("Xvfb", {"-displayfd", "1", "-noreset", "-r", "-screen", "0", screen, "-nolisten", "tcp"});
    if (!testsupport::whileItWorks(xserver, [&] { return xserver.canReadLine(); }))
      return QStringLiteral("Xvfb named no display: ") + testsupport::helperEnd(xserver);
    const QByteArray number = xserver.readLine().trimmed();
    if (number.isEmpty())
      return QStringLiteral("Xvfb named no display");
    display = ":" + QString::fromLatin1(number);
    QDir().mkpath(configFolder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("XDG_CONFIG_HOME", configFolder);
    windowManager.setProcessEnvironment(env);
    // Both its channels reach the test's log: openbox tells a display it cannot open on its
    // standard output.
    windowManager.setProcessChannelMode(QProcess::ForwardedChannels);
    windowManager.start("openbox", {"--sm-disable"});
    // Beside a full suite the window manager's first start (its theme and fonts read) can take
    // long: it is waited for as long as it works, and an exit ends the wait at once.
    const bool took = testsupport::whileItWorks(windowManager, [&] {
      return runTool(display, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).out.contains("window id");
    });
    if (windowManager.state() == QProcess::NotRunning)
      return QStringLiteral("openbox did not take the screen: it ended with status %1").arg(windowManager.exitCode());
    return took ? QString() : QStringLiteral("openbox did not take the screen");
  }

  void stop() {
    e2edesktop::stop(windowManager);
    e2edesktop::stop(xserver);
  }
};

} // namespace e2edesktop
