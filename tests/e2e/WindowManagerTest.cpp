// The real program on an X server with a real window manager (Xvfb and openbox): what only a
// window manager shows, such as the frame it adds around the window. Skips where those programs
// are not installed (tools/install-deps.sh installs them).
#include "ProgramRun.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One X tool run to its end; its output, or nothing when it failed.
QString run(const QString &display, const QString &tool, const QStringList &args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  p.setProcessEnvironment(env);
  p.start(tool, args);
  if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

void stop(QProcess &p) {
  if (p.state() == QProcess::NotRunning)
    return;
  p.terminate();
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished();
  }
}

class WindowManagerTest : public ProgramRun {
protected:
  QString display;
  QProcess xserver, windowManager;

  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected())
      GTEST_SKIP() << "no session bus";
    for (const char *tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
        GTEST_SKIP() << tool << " is not installed";
    // The server names the display it took on its standard output.
    xserver.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return xserver.canReadLine() || xserver.state() == QProcess::NotRunning; }));
    const QByteArray number = xserver.readLine().trimmed();
    ASSERT_FALSE(number.isEmpty()) << "Xvfb named no display";
    display = ":" + QString::fromLatin1(number);
    // Without the animation of minimising and restoring, which moves the frame for a while.
    QDir().mkpath(home.filePath("config/openbox"));
    QFile rc(home.filePath("config/openbox/rc.xml"));
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.write("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
             "  <theme><animateIconify>no</animateIconify></theme>\n</openbox_config>\n");
    rc.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    windowManager.setProcessEnvironment(env);
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.start("openbox", {"--sm-disable"});
    ASSERT_TRUE(testsupport::waitUntil([&] {
      return run(display, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
    })) << "openbox did not take the screen";
  }

  void TearDown() override {
    stop(windowManager);
    stop(xserver);
  }

  void prepare(QProcess &p) {
    QProcessEnvironment env = programEnvironment();
    env.insert("QEL_MODEMLIST_DIR", home.filePath("ModemList"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    env.remove("WAYLAND_DISPLAY");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  }

  QString mainWindowId() const {
    return run(display, "xdotool", {"search", "--onlyvisible", "--name", "^Connection Manager$"}).section('\n', 0, 0);
  }
  QString windowInfo(const QString &id) const { return run(display, "xwininfo", {"-id", id}); }
  bool viewable(const QString &id) const { return windowInfo(id).contains("IsViewable"); }
  // Where the window's inside is on the screen, after the window manager has done what was
  // asked of it until now: activating the window is a request it handles after those.
  QPoint placeOf(const QString &id) const {
    run(display, "xdotool", {"windowactivate", "--sync", id});
    const QString info = windowInfo(id);
    const auto read = [&](const char *axis) {
      const auto m = QRegularExpression(QStringLiteral("Absolute upper-left %1:\\s*(-?\\d+)").arg(QLatin1String(axis)))
                         .match(info);
      return m.hasMatch() ? m.captured(1).toInt() : -10000;
    };
    return {read("X"), read("Y")};
  }
};

// A second launch brings the window back where it was, as often as it happens: it used to be
// centred again each time, 12 px up from where the start had put it (the first centring could
// not know the frame), and away from where the user had moved it.
TEST_F(WindowManagerTest, ASecondLaunchBringsTheMinimisedWindowBackWhereItWas) {
  QDir().mkpath(home.filePath("ModemList"));
  QProcess first;
  prepare(first);
  first.start(program());
  QString id;
  ASSERT_TRUE(testsupport::waitUntil([&] { return !(id = mainWindowId()).isEmpty() && viewable(id); }, 30000))
      << "no main window";
  // The frame is drawn around it: the window manager has placed it.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return run(display, "xprop", {"-id", id, "_NET_FRAME_EXTENTS"}).contains("=");
  }));

  const auto minimiseAndLaunchAgain = [&] {
    run(display, "xdotool", {"windowminimize", "--sync", id});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !viewable(id); })) << "the window did not go down";
    QProcess second;
    prepare(second);
    second.start(program());
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return viewable(id); })) << "the window did not come back";
  };
  QPoint place = placeOf(id);
  for (int round = 0; round < 2; ++round) {
    minimiseAndLaunchAgain();
    const QPoint now = placeOf(id);
    EXPECT_EQ(now, place) << "round " << round << ": at " << now.x() << "," << now.y() << " instead of " << place.x()
                          << "," << place.y();
  }
  // Moved by the user, it comes back to the new place.
  run(display, "xdotool", {"windowmove", "--sync", id, "100", "120"});
  place = placeOf(id);
  minimiseAndLaunchAgain();
  const QPoint now = placeOf(id);
  EXPECT_EQ(now, place) << "moved: at " << now.x() << "," << now.y() << " instead of " << place.x() << "," << place.y();

  stop(first);
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
  EXPECT_TRUE(testsupport::waitUntil([&] { return !bus->isServiceRegistered(be).value(); }));
}

} // namespace
