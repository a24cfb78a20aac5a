// The real program on an X server with a real window manager (Xvfb and openbox): what only a
// window manager shows, such as the frame it adds around the window. Skips where those programs
// are not installed (tools/install-deps.sh installs them).
#include "Plist.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "X11Desktop.h"

#include <QColor>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

using e2edesktop::runTool;
using e2edesktop::stop;
using e2edesktop::ToolRun;

QString run(const QString &display, const QString &tool, const QStringList &args) {
  const ToolRun ran = runTool(display, tool, args);
  return ran.ok ? ran.out : QString();
}

// The windows xdotool finds: its search walks every window on the display, and one that goes
// away meanwhile (a note that closes by itself) ends it with an X error that says nothing of the
// windows looked for. Such a walk is made again; an empty answer is one that found none.
QStringList searchWindows(const QString &display, const QStringList &args) {
  for (int walk = 0;; ++walk) {
    const ToolRun ran = runTool(display, "xdotool", QStringList{"search"} + args);
    if (ran.ok)
      return ran.out.split('\n', Qt::SkipEmptyParts);
    if (!ran.xError || walk == 9)
      return {};
    QThread::msleep(20);
  }
}

using e2edesktop::kWindowCeilingMs;

class WindowManagerTest : public ProgramRun {
protected:
  e2edesktop::X11Desktop desktop;
  QString display;

  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected())
      GTEST_SKIP() << "no session bus";
    for (const char *tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
        GTEST_SKIP() << tool << " is not installed";
    // openbox as it comes, with its own default settings (the animation of minimising and
    // restoring included).
    const QString failed = desktop.start(home.filePath("config"));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    display = desktop.display;
  }

  void TearDown() override { desktop.stop(); }

  void prepare(QProcess &p) {
    QProcessEnvironment env = programEnvironment();
    env.insert("QEL_MODEMLIST_DIR", home.filePath("ModemList"));
    // A runtime folder of the test's own: the program log in it is this test's program's alone.
    QDir().mkpath(runtime());
    QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    env.remove("WAYLAND_DISPLAY");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  }

  QString runtime() const { return home.filePath("runtime"); }
  // What the program has written into its log until now.
  QString programLog() const {
    QFile log(runtime() + "/qel-connection-manager/program.log");
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  }
  // The toolbar's pages are open for clicks: the SIM is ready (before, a click on one is rightly
  // dropped). The program says so in its log whenever that changes.
  bool simReady() const {
    const QString log = programLog();
    const qsizetype enabled = log.lastIndexOf("the toolbar is enabled");
    return enabled >= 0 && enabled > log.lastIndexOf("the toolbar is disabled");
  }
  // How often the program has taken the modem's device-lock status.
  int lockStatusesTaken() const { return int(programLog().count("the modem's device lock is")); }

  QString mainWindowId() const {
    return searchWindows(display, {"--onlyvisible", "--name", "^Connection Manager$"}).value(0);
  }
  QString windowInfo(const QString &id) const { return run(display, "xwininfo", {"-id", id}); }
  bool viewable(const QString &id) const { return windowInfo(id).contains("IsViewable"); }
  // What the window manager says of the window: on screen as a normal window (mapped, its
  // WM_STATE Normal and not hidden), or iconified.
  QString states(const QString &id) const { return run(display, "xprop", {"-id", id, "WM_STATE", "_NET_WM_STATE"}); }
  bool shownNormally(const QString &id) const {
    const QString now = states(id);
    return now.contains("window state: Normal") && !now.contains("_NET_WM_STATE_HIDDEN") && viewable(id);
  }
  bool iconified(const QString &id) const {
    const QString now = states(id);
    return now.contains("window state: Iconic") && now.contains("_NET_WM_STATE_HIDDEN") && !viewable(id);
  }
  // Starts the program; its main window once the window manager has framed it.
  // `settings` are added to the program's environment ("NAME=value").
  QString startFirst(QProcess &first, const QStringList &settings = {}) {
    prepare(first);
    QProcessEnvironment env = first.processEnvironment();
    for (const QString &setting : settings)
      env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    first.setProcessEnvironment(env);
    first.start(program());
    QString id;
    if (!testsupport::waitUntil([&] { return !(id = mainWindowId()).isEmpty() && shownNormally(id); },
                                kWindowCeilingMs))
      return {};
    if (!testsupport::waitUntil([&] { return run(display, "xprop", {"-id", id, "_NET_FRAME_EXTENTS"}).contains("="); }))
      return {};
    return id;
  }
  // Launches the program again and waits for that launch to end.
  void launchAgain() {
    QProcess second;
    prepare(second);
    second.start(program());
    ASSERT_TRUE(second.waitForFinished(testsupport::kBusyCeilingMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
  }
  // Keys as the user types them, into the window once it has the focus.
  void typeInto(const QString &id, const char *keys) {
    run(display, "xdotool", {"windowactivate", "--sync", id});
    ASSERT_TRUE(testsupport::waitUntil([&] { return run(display, "xdotool", {"getactivewindow"}).trimmed() == id; }));
    run(display, "xdotool", {"key", QLatin1String(keys)});
  }
  // Clicks the iconify button of the window's title bar. openbox's default theme lays the title
  // bar out as icon, title, then iconify, maximise and close at the right end, each 16 px apart,
  // the close button's middle 12 px in from the frame's right edge, the bar 20 px high above the
  // window.
  void clickIconifyButton(const QString &id) {
    const QString info = windowInfo(id);
    const auto read = [&](const char *what) {
      const auto m = QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(what))).match(info);
      return m.hasMatch() ? m.captured(1).toInt() : -10000;
    };
    const int right = read("Absolute upper-left X") + read("Width");
    const int top = read("Absolute upper-left Y");
    // From elsewhere onto the button, as a hand moves there (the pointer may still be where the
    // last click left it, which the window manager does not take as coming onto the button).
    clickAt({right - 43, top - 11});
  }
  // The window model the settings on disk hold (-1 when there is none).
  int storedWindowModel() const {
    QVariantMap settings;
    if (!Plist::readDictionary(home.filePath("ModemList/settings.plist"), &settings))
      return -1;
    const QVariant model = settings.value("Main").toMap().value("Main_UIModel");
    return model.isValid() ? model.toInt() : -1;
  }
  // A control of the simulated modem the program's backend drives.
  QDBusMessage simulator(const char *method, const QVariantList &args = {}) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(be, "/Simulator", "org.qel.vArivevorer.Simulator", QLatin1String(method));
    call.setArguments(args);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
  }
  // The windows on screen with this title (an anchored pattern).
  QStringList shownWindows(const QString &title) const {
    return searchWindows(display, {"--onlyvisible", "--name", title});
  }
  QString activeWindow() const { return run(display, "xdotool", {"getactivewindow"}).trimmed(); }
  // Where a window is on the screen, as the window manager placed it.
  QRect screenRect(const QString &id) const {
    const QString info = windowInfo(id);
    const auto read = [&](const char *what) {
      const auto m = QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(what))).match(info);
      return m.hasMatch() ? m.captured(1).toInt() : -10000;
    };
    return {read("Absolute upper-left X"), read("Absolute upper-left Y"), read("Width"), read("Height")};
  }
  // Where the pointer is now.
  QPoint pointer() const {
    const QString said = run(display, "xdotool", {"getmouselocation", "--shell"});
    const auto read = [&](const char *axis) {
      const auto m = QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(axis)),
                                        QRegularExpression::MultilineOption)
                         .match(said);
      return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return {read("X"), read("Y")};
  }
  // The pointer moved to `at`, once it is there. A move waited for (--sync) to where the pointer
  // is already would wait for motion that never comes: it goes elsewhere first.
  void moveTo(const QPoint &at) const {
    if (pointer() == at) {
      const QPoint away = at.x() > 40 ? at - QPoint(40, 0) : at + QPoint(40, 0);
      run(display, "xdotool", {"mousemove", "--sync", QString::number(away.x()), QString::number(away.y())});
    }
    run(display, "xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
  }
  // A click as the hand makes it: the pointer comes there from elsewhere, then presses.
  void clickAt(const QPoint &at) const {
    moveTo(at);
    run(display, "xdotool", {"click", "1"});
  }
  // Letters typed as the user types them, into whatever window has the keys.
  void type(const QString &text) const { run(display, "xdotool", {"type", "--delay", "40", text}); }
  void key(const char *keys) const { run(display, "xdotool", {"key", QLatin1String(keys)}); }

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
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return !(id = mainWindowId()).isEmpty() && viewable(id); }, kWindowCeilingMs))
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
    ASSERT_TRUE(second.waitForFinished(testsupport::kBusyCeilingMs));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return viewable(id); })) << "the window did not come back";
  };
  // The animation of restoring moves the frame for a while: the place is the one it comes to rest at.
  QPoint now;
  const auto backAt = [&](const QPoint &place) {
    return testsupport::waitUntil([&] { return shownNormally(id) && (now = placeOf(id)) == place; });
  };
  QPoint place = placeOf(id);
  for (int round = 0; round < 2; ++round) {
    minimiseAndLaunchAgain();
    EXPECT_TRUE(backAt(place)) << "round " << round << ": at " << now.x() << "," << now.y() << " instead of "
                               << place.x() << "," << place.y();
  }
  // Moved by the user, it comes back to the new place.
  run(display, "xdotool", {"windowmove", "--sync", id, "100", "120"});
  place = placeOf(id);
  minimiseAndLaunchAgain();
  EXPECT_TRUE(backAt(place)) << "moved: at " << now.x() << "," << now.y() << " instead of " << place.x() << ","
                             << place.y();

  stop(first);
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
  EXPECT_TRUE(testsupport::waitUntil([&] { return !bus->isServiceRegistered(be).value(); }));
}

// Every launch brings the minimised window back, however it went down and as often as it
// happens, under the window manager's own timing (its animation of minimising included): a launch
// used to end with the window still iconified.
TEST_F(WindowManagerTest, EveryLaunchShowsTheWindowHoweverItWasMinimised) {
  QDir().mkpath(home.filePath("ModemList"));
  QProcess first;
  const auto end = qScopeGuard([&] { stop(first); });
  const QString id = startFirst(first);
  ASSERT_FALSE(id.isEmpty()) << "no main window";
  // The title bar's buttons are where they are once the animation of restoring is over: the
  // window is back at its place.
  const QPoint place = placeOf(id);

  const struct {
    const char *way;
    std::function<void()> minimise;
  } ways[] = {
      {"the window manager",
       [&] {
         run(display, "xdotool", {"windowminimize", id});
       }},
      {"Ctrl+M", [&] { typeInto(id, "ctrl+m"); }},
      {"the title bar's button",
       [&] {
         ASSERT_TRUE(testsupport::waitUntil([&] { return placeOf(id) == place; }));
         clickIconifyButton(id);
       }},
  };
  for (const auto &w : ways) {
    for (int launch = 1; launch <= 3; ++launch) {
      w.minimise();
      ASSERT_TRUE(testsupport::waitUntil([&] { return iconified(id); }))
          << w.way << ", launch " << launch << ": the window did not go down: " << states(id).toStdString();
      launchAgain();
      EXPECT_TRUE(testsupport::waitUntil([&] { return shownNormally(id); }))
          << w.way << ", launch " << launch << ": the window stayed down: " << states(id).toStdString();
      if (!shownNormally(id))
        return;
    }
  }
  // The model stored is the one on screen.
  EXPECT_EQ(storedWindowModel(), 0);
}

// A window minimised, then restored through the window manager (a taskbar, a pager), is on screen
// again: the model stored says so, and the next start shows the window. It used to keep the
// minimised model, and every later start came up iconified.
TEST_F(WindowManagerTest, ARestoreThroughTheWindowManagerIsWhatTheNextStartShows) {
  QDir().mkpath(home.filePath("ModemList"));
  QProcess first;
  const QString id = startFirst(first);
  ASSERT_FALSE(id.isEmpty()) << "no main window";
  run(display, "xdotool", {"windowminimize", id});
  ASSERT_TRUE(testsupport::waitUntil([&] { return iconified(id); })) << states(id).toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return storedWindowModel() == 2; }));
  // The window manager's own restore, as a taskbar asks for it.
  run(display, "xdotool", {"windowactivate", id});
  ASSERT_TRUE(testsupport::waitUntil([&] { return shownNormally(id); })) << states(id).toStdString();
  EXPECT_TRUE(testsupport::waitUntil([&] { return storedWindowModel() == 0; })) << storedWindowModel();
  // Quit as the user does.
  typeInto(id, "ctrl+q");
  ASSERT_TRUE(first.waitForFinished(testsupport::kProgramRunCeilingMs));
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_EQ(storedWindowModel(), 0);

  QProcess next;
  const QString again = startFirst(next);
  EXPECT_FALSE(again.isEmpty()) << "the next start did not show its window";
  stop(next);
}

// The alternative layout's band, with the web engine: after a connect whose operator page fails
// to load (no network), the band shows no empty box where the page was to go. It used to keep the
// engine's error page there.
TEST_F(WindowManagerTest, TheRuvozBandShowsNoEmptyBoxWhenTheOperatorPageFails) {
  if (QStandardPaths::findExecutable("import").isEmpty())
    GTEST_SKIP() << "import is not installed";
  // The shipped settings with the alternative layout, connecting by themselves once the modem
  // is ready.
  const QString modemList = shippedModemListWithRuvoz({{"AutoConnect", true}});
  ASSERT_FALSE(modemList.isEmpty());
  // The operator's server: it holds each request until let go, then hangs up without an answer.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  QList<QTcpSocket *> held;
  bool letGo = false;
  const auto hangUp = [&] {
    for (QTcpSocket *socket : std::as_const(held)) {
      socket->abort();
      socket->deleteLater();
    }
    held.clear();
  };
  int requests = 0;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket *socket = server.nextPendingConnection()) {
      ++requests;
      held << socket;
    }
    if (letGo)
      hangUp();
  });

  QProcess program;
  prepare(program);
  QProcessEnvironment env = program.processEnvironment();
  env.insert("QEL_WEBENGINE", "1");
  env.insert("QEL_OPERATOR_URL", QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
  program.setProcessEnvironment(env);
  const auto end = qScopeGuard([&] { stop(program); });
  program.start(this->program());
  QString id;
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return !(id = mainWindowId()).isEmpty() && shownNormally(id); }, kWindowCeilingMs))
      << "no main window";
  // The largest box of light pixels in the dark band along the window's top, as drawn on the
  // screen ("" when there is none of at least 60x30).
  const QString shot = home.filePath("band.png");
  const auto lightBox = [&]() -> QString {
    QFile::remove(shot);
    run(display, "import", {"-window", id, shot});
    const QImage image(shot);
    if (image.isNull())
      return QStringLiteral("no picture of the window");
    // The band: the rows whose left edge is dark.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
      const bool dark = QColor(image.pixel(4, y)).lightness() < 90;
      if (dark && first < 0)
        first = y;
      if (dark)
        last = y;
      else if (first >= 0)
        break;
    }
    if (first < 0)
      return QStringLiteral("no band");
    // Each column's run of light pixels ending at each row, then the widest run of columns that
    // are light for 30 rows.
    const int width = image.width();
    QList<int> height(width, 0);
    for (int y = first; y <= last; ++y) {
      int run = 0;
      for (int x = 0; x < width; ++x) {
        height[x] = QColor(image.pixel(x, y)).lightness() > 200 ? height[x] + 1 : 0;
        run = height[x] >= 30 ? run + 1 : 0;
        if (run >= 60)
          return QStringLiteral("a light box ending at %1,%2 in the band of rows %3-%4")
              .arg(x)
              .arg(y)
              .arg(first)
              .arg(last);
      }
    }
    return {};
  };
  EXPECT_TRUE(lightBox().isEmpty()) << qPrintable(lightBox());
  ASSERT_TRUE(testsupport::waitUntil([&] { return requests > 0; }, 60000)) << "the operator page was never asked for";
  // While it loads, the page has its place over the band; then the server hangs up.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !lightBox().isEmpty(); })) << "the loading page is not drawn";
  letGo = true;
  hangUp();
  QString box;
  EXPECT_TRUE(testsupport::waitUntil([&] { return (box = lightBox()).isEmpty(); })) << qPrintable(box);
}

// The alternative layout's Home Page shows the bundle's local page (it was reported blank): with
// the web engine, as a user's run has it, and with the text view a run without the engine gets.
// Read from a screenshot: the page under the dark band holds lines of dark text.
TEST_F(WindowManagerTest, TheRuvozHomePageShowsItsText) {
  if (QStandardPaths::findExecutable("import").isEmpty())
    GTEST_SKIP() << "import is not installed";
  for (const char *engine : {"1", "0"}) {
    SCOPED_TRACE(std::string("web engine ") + engine);
    const QString modemList = shippedModemListWithRuvoz();
    ASSERT_FALSE(modemList.isEmpty());
    QProcess program;
    prepare(program);
    QProcessEnvironment env = program.processEnvironment();
    env.insert("QEL_WEBENGINE", engine);
    program.setProcessEnvironment(env);
    const auto end = qScopeGuard([&] { stop(program); });
    program.start(this->program());
    QString id;
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !(id = mainWindowId()).isEmpty() && shownNormally(id); }, kWindowCeilingMs))
        << "no main window";
    // The dark pixels of the light page below the band: the page's text.
    const QString shot = home.filePath("home.png");
    const auto textPixels = [&] {
      QFile::remove(shot);
      run(display, "import", {"-window", id, shot});
      const QImage image(shot);
      int y = 0;
      while (y < image.height() && QColor(image.pixel(4, y)).lightness() >= 90)
        ++y; // above the band: the menu bar
      while (y < image.height() && QColor(image.pixel(4, y)).lightness() < 90)
        ++y; // the band
      int dark = 0;
      for (; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          dark += QColor(image.pixel(x, y)).lightness() < 90;
      return dark;
    };
    int dark = 0;
    EXPECT_TRUE(testsupport::waitUntil([&] { return (dark = textPixels()) > 2000; }))
        << "the Home Page is blank: " << dark << " dark pixels under the band";
  }
}

// A test of this program's run in a copy of it on the display (RouterOnScreen.cpp,
// ToolbarOnScreen.cpp, ...), where the window manager and the X server's clicks are real, passes.
void passesOnScreen(const QString &display, const char *test) {
  QProcess window;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", display);
  env.remove("WAYLAND_DISPLAY");
  window.setProcessEnvironment(env);
  window.setProcessChannelMode(QProcess::MergedChannels);
  window.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(test)});
  const auto end = qScopeGuard([&] { stop(window); });
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return window.state() == QProcess::NotRunning; }, 4 * testsupport::kBusyCeilingMs));
  const QString said = QString::fromLocal8Bit(window.readAll());
  EXPECT_EQ(window.exitCode(), 0) << qPrintable(said);
  EXPECT_TRUE(said.contains("[  PASSED  ] 1 test.")) << qPrintable(said);
}

// A click on the text of a router page's combo box opens its list as a click on its arrow does,
// under the window manager with the click made by the X server: the router page runs in a copy of
// this test program on the display (RouterOnScreen.cpp), the click at its box's text.
TEST_F(WindowManagerTest, AClickOnAComboBoxsTextOpensItsList) {
  passesOnScreen(display, "WLANPageFixture.OnScreenAClickOnAComboBoxsTextOpensItsListForGood");
}

// At a 2x scale on a 1920x1080 screen (960x540 points) the whole window is on the screen, its
// status area drawn at its bottom: at the skin's least size the window ran below the screen and
// the status area was cut.
TEST_F(WindowManagerTest, AtA2xScaleOnA1920x1080ScreenTheStatusAreaShows) {
  if (QStandardPaths::findExecutable("import").isEmpty())
    GTEST_SKIP() << "import is not installed";
  desktop.stop();
  const QString failed = desktop.start(home.filePath("config"), QStringLiteral("1920x1080x24"));
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  display = desktop.display;
  QProcess program;
  const auto end = qScopeGuard([&] { stop(program); });
  const QString main = startFirst(program, {"QT_SCALE_FACTOR=2"});
  ASSERT_FALSE(main.isEmpty()) << "no main window";
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); })) << "the SIM never became ready";
  const QRect inside = screenRect(main);
  const auto extents = run(display, "xprop", {"-id", main, "_NET_FRAME_EXTENTS"});
  // left, right, top, bottom
  const QStringList frame = extents.section('=', 1).split(',', Qt::SkipEmptyParts);
  ASSERT_EQ(frame.size(), 4) << extents.toStdString();
  EXPECT_GE(inside.top() - frame[2].trimmed().toInt(), 0) << "the title bar is above the screen";
  EXPECT_LE(inside.bottom() + frame[3].trimmed().toInt(), 1079) << "the window runs below the screen";
  // The status area's band, the window's last 28 points (56 pixels): its light ground with the
  // status texts and pictures drawn dark on it.
  const QString shot = home.filePath("scaled.png");
  run(display, "import", {"-window", "root", shot});
  const QImage image = QImage(shot).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(image.isNull());
  int light = 0, dark = 0;
  for (int y = std::max(0, inside.bottom() - 48); y <= std::min(image.height() - 1, inside.bottom() - 8); ++y)
    for (int x = inside.left() + 16; x < inside.left() + inside.width() / 2; ++x) {
      const int grey = qGray(image.pixel(x, y));
      light += grey > 200;
      dark += grey < 120;
    }
  EXPECT_GT(light, dark) << "the band at the window's bottom is not the status area's light ground";
  EXPECT_GT(dark, 200) << "no status texts drawn at the window's bottom";
}

// The toolbar's "»" after a page was chosen from its menu, with real clicks of the X server.
TEST_F(WindowManagerTest, TheToolbarsMoreButtonLetsGoOfItsShadeOnceThePointerLeaves) {
  passesOnScreen(display, "ToolbarOnScreen.MoreLooksUntouchedOnceThePointerLeftIt");
}

// The mini window's strip in German and English, on a screen with room for it.
TEST_F(WindowManagerTest, TheMiniStripShowsEveryItemInBothLanguages) {
  passesOnScreen(display, "MiniStripOnScreen.EveryItemShowsInBothLanguages");
}

// A quit (Ctrl+Q) or SIGTERM (as at logout) while the PC list is read, at points spread over the
// read of a list of 10,000 and of 100,000 messages, is no damage: the list stays as it is, with no
// mark of a cut read beside it and nothing set aside. A kill -9 in the middle of the read leaves
// the mark, and is no damage either: the next start shows every message, nothing set aside.
TEST_F(WindowManagerTest, AQuitOrSigtermWhileTheListIsReadLeavesEveryMessage) {
  const QString modemList = home.filePath("ModemList");
  QDir().mkpath(modemList);
  const QString list = modemList + "/SmsList_PC.plist";
  QTemporaryDir runtime;
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const auto start = [&](QProcess &p, const QString &hold, int point) {
    prepare(p);
    QProcessEnvironment env = p.processEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    if (!hold.isEmpty()) {
      env.insert("QEL_LIST_READ_HOLD_FILE", hold);
      env.insert("QEL_LIST_READ_HOLD_AT", QString::number(point));
      env.insert("QEL_LIST_READ_HOLD_LIST", "SmsList_PC.plist");
    }
    p.setProcessEnvironment(env);
    p.start(program());
  };
  const auto fileBytes = [&] {
    QFile f(list);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  for (const int count : {10000, 100000}) {
    QVariantList inBox;
    for (int i = 0; i < count; ++i) {
      const QDateTime date = QDateTime::fromSecsSinceEpoch(1700000000 + qint64(i) * 60, QTimeZone::utc());
      const QString number = QStringLiteral("+1555%1").arg(i % 1000, 7, 10, QLatin1Char('0'));
      inBox << QVariantMap{
          {"concatSmsFlag", false},
          {"concatSmsInfo", QVariantMap{{"mobilephone", number}, {"date", date}, {"stat", 1}}},
          {"smsInfo", QVariantMap{{"mobilephone", number},
                                  {"messagetext", QStringLiteral("Bus number %1 leaves at seven").arg(i)},
                                  {"date", date},
                                  {"stat", 1}}}};
    }
    ASSERT_TRUE(Plist::writeFile(list, QVariantMap{{"InBox", inBox}}));
    inBox.clear();
    const QByteArray written = fileBytes();
    // Four of the read's ten points, from before the parse to its last tenth, in the real program;
    // the list read's own tests end a reader at every one of them.
    for (const int point : {0, 3, 6, 9}) {
      for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(std::to_string(count) + " messages, point " + std::to_string(point) +
                     (bySignal ? ", SIGTERM" : ", Ctrl+Q"));
        const QString hold = runtime.filePath(QStringLiteral("hold-%1-%2-%3").arg(count).arg(point).arg(bySignal));
        QProcess p;
        const auto end = qScopeGuard([&] { stop(p); });
        start(p, hold, point);
        QString id;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
              return p.state() == QProcess::NotRunning ||
                     (QFile::exists(hold + ".reached") && !(id = mainWindowId()).isEmpty());
            },
            120000));
        ASSERT_EQ(p.state(), QProcess::Running) << "the program ended before the read came to its point";
        if (bySignal)
          p.terminate();
        else
          typeInto(id, "ctrl+q");
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(list + ".reading")) << "the read's mark stayed";
        EXPECT_TRUE(fileBytes() == written) << "the list changed";
        ASSERT_TRUE(QDir(modemList).entryList({"*.damaged-*"}).isEmpty());
      }
    }
    // A kill -9 in the middle of the read (as an out-of-memory kill or a power loss ends it) leaves
    // the read's mark, and the list as it was.
    {
      SCOPED_TRACE(std::to_string(count) + " messages, kill -9");
      const QString hold = runtime.filePath(QStringLiteral("hold-%1-kill").arg(count));
      QProcess p;
      const auto end = qScopeGuard([&] { stop(p); });
      start(p, hold, 5);
      ASSERT_TRUE(testsupport::waitUntil(
          [&] { return p.state() == QProcess::NotRunning || QFile::exists(hold + ".reached"); }, 120000));
      ASSERT_EQ(p.state(), QProcess::Running) << "the program ended before the read came to its point";
      p.kill();
      ASSERT_TRUE(p.waitForFinished(60000));
      EXPECT_TRUE(QFile::exists(list + ".reading")) << "a killed read leaves its mark";
      EXPECT_TRUE(fileBytes() == written) << "the list changed";
    }
    // The next start reads it again and shows every message: one read cut off is no damage.
    QFile::remove(runtime.filePath("qel-connection-manager/program.log"));
    QProcess p;
    const auto end = qScopeGuard([&] { stop(p); });
    start(p, {}, -1);
    const QByteArray shown = QStringLiteral("SMS: the PC lists are in, %1 messages in the InBox").arg(count).toUtf8();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
          QFile log(runtime.filePath("qel-connection-manager/program.log"));
          return p.state() == QProcess::NotRunning || (log.open(QIODevice::ReadOnly) && log.readAll().contains(shown));
        },
        120000));
    EXPECT_EQ(p.state(), QProcess::Running);
    EXPECT_TRUE(QDir(modemList).entryList({"*.damaged-*"}).isEmpty());
  }
}

} // namespace

namespace {

// The network's USSD question, messages, a delivery report, a broadcast and a class-0 message
// come while the user types a new message: every letter lands in the editor, which keeps the keys all along; each
// window comes up in front and is answered by a click (and then by its keys), never by the letters typed. Return typed
// with a class-0 window over a broadcast window goes into the text and closes neither.
TEST_F(WindowManagerTest, WindowsThatComeByThemselvesLeaveTheKeysInTheEditor) {
  QDir().mkpath(home.filePath("ModemList"));
  QProcess program;
  prepare(program);
  QProcessEnvironment env = program.processEnvironment();
  env.insert("QEL_START_ACTION", "newMessage");
  program.setProcessEnvironment(env);
  const auto end = qScopeGuard([&] { stop(program); });
  program.start(this->program());
  QString editor;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    editor = shownWindows("^New Message$").value(0);
    return !editor.isEmpty() && shownNormally(editor);
  })) << "no editor";
  // The modem's store is ready once an arrival is kept: the first one is the test's first note.
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); })) << "the SIM never became ready";
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return simulator("DeliverSms", {"+15550101", "before the letters", -1}).arguments().value(0).toInt() > 0;
  }));
  QString note;
  ASSERT_TRUE(testsupport::waitUntil([&] { return !(note = shownWindows("^Message received$").value(0)).isEmpty(); }));
  // Its OK, bottom right, is one click (it also goes by itself after a while).
  const QRect n = screenRect(note);
  clickAt(n.bottomRight() - QPoint(50, 24));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !viewable(note); }));
  run(display, "xdotool", {"windowactivate", "--sync", editor});
  ASSERT_TRUE(testsupport::waitUntil([&] { return activeWindow() == editor; }));
  type("+15550100");
  key("Tab");
  QString typed;
  const auto typeOn = [&](const QString &text) {
    type(text);
    typed += text;
  };
  typeOn("The quick brown fox ");

  // Each comes up, and the keys stay in the editor.
  const struct {
    const char *what;
    const char *method;
    QVariantList args;
    const char *title;
    const char *next;
  } arrivals[] = {
      {"a USSD question from the network", "UssdPush", {"Menu: 1 Balance 2 Offers", 15, 1}, "^USSD$", "and "},
      {"a message", "DeliverSms", {"+15550102", "hello there", -1}, "^Message received$", "jumps over "},
      {"a delivery report", "DeliverReport", {"+15550100", 1}, "^Delivery Reports$", "the lazy dog "},
      {"a broadcast", "Broadcast", {"+4930", "cell news"}, "^Broadcast message$", "while a broadcast "},
      {"a class-0 message", "DeliverClass0", {"+15550103", "flash news"}, "^Message received$", "and a flash"},
  };
  for (const auto &arrival : arrivals) {
    SCOPED_TRACE(arrival.what);
    const QStringList before = shownWindows(QLatin1String(arrival.title));
    simulator(arrival.method, arrival.args);
    ASSERT_TRUE(testsupport::waitUntil([&] {
      const QStringList now = shownWindows(QLatin1String(arrival.title));
      return std::any_of(now.cbegin(), now.cend(), [&](const QString &id) { return !before.contains(id); });
    })) << "the window did not come up";
    EXPECT_EQ(activeWindow(), editor) << "the window took the keys";
    typeOn(QLatin1String(arrival.next));
  }
  // The class-0 window: the one with a text, over the broadcast window.
  QString class0;
  for (const QString &id : shownWindows("^Message received$"))
    if (screenRect(id).height() > 200)
      class0 = id;
  ASSERT_FALSE(class0.isEmpty());
  const QString broadcast = shownWindows("^Broadcast message$").value(0);
  ASSERT_FALSE(broadcast.isEmpty());
  key("Return");
  typed += "\n";
  typeOn("!");
  EXPECT_TRUE(viewable(class0) && viewable(broadcast)) << "Return typed in the editor closed a window";
  EXPECT_EQ(activeWindow(), editor);

  // A click gives the class-0 window the keys: Return answers it, and the broadcast behind stays.
  const QRect c0 = screenRect(class0);
  clickAt(c0.center());
  ASSERT_TRUE(testsupport::waitUntil([&] { return activeWindow() == class0; }));
  key("Return");
  EXPECT_TRUE(testsupport::waitUntil([&] { return !viewable(class0); })) << "Return did not answer the window clicked";
  EXPECT_TRUE(viewable(broadcast));
  // The report window's OK, bottom right, is one click.
  const QString report = shownWindows("^Delivery Reports$").value(0);
  ASSERT_FALSE(report.isEmpty());
  const QRect r = screenRect(report);
  clickAt(r.bottomRight() - QPoint(50, 24));
  EXPECT_TRUE(testsupport::waitUntil([&] { return !viewable(report); })) << "a click on OK did not dismiss the report";

  // What the editor holds goes out: every letter typed, in order.
  run(display, "xdotool", {"windowactivate", "--sync", editor});
  ASSERT_TRUE(testsupport::waitUntil([&] { return activeWindow() == editor; }));
  key("Tab");
  key("space");
  QVariantList sent;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    QVariant requests;
    Plist::fromData(simulator("SentSms").arguments().value(0).toString().toUtf8(), &requests);
    sent = requests.toList();
    return !sent.isEmpty();
  })) << "nothing was sent; the program's log ends:\n"
      << programLog().right(4000).toStdString();
  EXPECT_EQ(sent.first().toMap().value("number").toString(), QStringLiteral("+15550100"));
  EXPECT_EQ(sent.first().toMap().value("text").toString().toStdString(), typed.toStdString());
}

// The same while the user types in another program's window: it keeps the keys.
TEST_F(WindowManagerTest, WindowsThatComeByThemselvesLeaveTheKeysInAnotherProgram) {
  if (QStandardPaths::findExecutable("xev").isEmpty())
    GTEST_SKIP() << "xev is not installed";
  QDir().mkpath(home.filePath("ModemList"));
  QProcess program;
  const auto end = qScopeGuard([&] { stop(program); });
  ASSERT_FALSE(startFirst(program).isEmpty()) << "no main window";
  // Another program's window, which tells of every key it gets.
  QProcess other;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  other.setProcessEnvironment(env);
  const auto endOther = qScopeGuard([&] { stop(other); });
  other.start("xev", {"-event", "keyboard"});
  QString elsewhere;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    elsewhere = shownWindows("^Event Tester$").value(0);
    return !elsewhere.isEmpty() && viewable(elsewhere);
  }));
  run(display, "xdotool", {"windowactivate", "--sync", elsewhere});
  ASSERT_TRUE(testsupport::waitUntil([&] { return activeWindow() == elsewhere; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); })) << "the SIM never became ready";
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return simulator("DeliverSms", {"+15550102", "hello there", -1}).arguments().value(0).toInt() > 0;
  }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !shownWindows("^Message received$").isEmpty(); }));
  EXPECT_EQ(activeWindow(), elsewhere);
  simulator("DeliverClass0", {"+15550103", "flash news"});
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const QStringList notes = shownWindows("^Message received$");
    return std::any_of(notes.cbegin(), notes.cend(), [&](const QString &id) { return screenRect(id).height() > 200; });
  }));
  type("abc");
  key("Return");
  EXPECT_EQ(activeWindow(), elsewhere);
  EXPECT_EQ(run(display, "xdotool", {"getwindowfocus"}).trimmed(), elsewhere);
  // Every key went to the other program: four presses, Return among them.
  QString told;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    told += QString::fromLocal8Bit(other.readAllStandardOutput());
    return told.count("KeyRelease event") >= 4 && told.contains("Return");
  })) << told.toStdString();
  EXPECT_EQ(told.count("KeyPress event"), 4) << told.toStdString();
}

// With "open the main window" on, a link that the network takes down brings the minimised main
// window back while the user types in another program: it comes back, and the keys stay where he
// types. It used to be brought to the front with the keys.
TEST_F(WindowManagerTest, TheMainWindowBroughtBackByTheLinkLeavesTheKeysInAnotherProgram) {
  if (QStandardPaths::findExecutable("xev").isEmpty())
    GTEST_SKIP() << "xev is not installed";
  QVariantMap shipped;
  ASSERT_TRUE(Plist::readDictionary(testsupport::buildBundlePath() + "/Resources/ModemList/settings.plist", &shipped));
  QVariantMap form = shipped.value("MAINFORM").toMap();
  form.insert("OpenMainWindow", true);
  // The shipped layout, connecting by itself once the modem is ready.
  ASSERT_FALSE(
      shippedModemListWithRuvoz({{"AutoConnect", true}, {"MAINFORM", form}, {"UIConfig", shipped.value("UIConfig")}})
          .isEmpty());
  QProcess program;
  const auto end = qScopeGuard([&] { stop(program); });
  const QString main = startFirst(program);
  ASSERT_FALSE(main.isEmpty()) << "no main window";
  const auto linkState = [&] { return simulator("DataSession").arguments().value(0).toString(); };
  ASSERT_TRUE(testsupport::waitUntil([&] { return linkState() == "connected"; }, kWindowCeilingMs))
      << "the program did not connect: " << linkState().toStdString();
  // Minimised before the program took the link up, the window would come back for that.
  ASSERT_TRUE(testsupport::waitUntil([&] { return programLog().contains("the main window is left as it is"); }))
      << "the program did not take the link up";
  run(display, "xdotool", {"windowminimize", "--sync", main});
  ASSERT_TRUE(testsupport::waitUntil([&] { return !shownNormally(main); }));
  QProcess other;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  other.setProcessEnvironment(env);
  const auto endOther = qScopeGuard([&] { stop(other); });
  other.start("xev", {"-event", "keyboard"});
  QString elsewhere;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    elsewhere = shownWindows("^Event Tester$").value(0);
    return !elsewhere.isEmpty() && viewable(elsewhere);
  }));
  run(display, "xdotool", {"windowactivate", "--sync", elsewhere});
  ASSERT_TRUE(testsupport::waitUntil([&] { return activeWindow() == elsewhere; }));

  simulator("DropData");
  ASSERT_TRUE(testsupport::waitUntil([&] { return programLog().contains("the main window is brought back"); }))
      << "the program did not take the link down";
  ASSERT_TRUE(testsupport::waitUntil([&] { return shownNormally(main); }, kWindowCeilingMs))
      << "the main window did not come back";
  // openbox handles what it is asked in turn, and gives the focus on a restore after it has
  // shown the window: once it has moved the other program's window, it has done all it did for
  // the main window's return, and the keys typed now go where it left the focus.
  const QRect at = screenRect(elsewhere);
  run(display, "xdotool",
      {"windowmove", "--sync", elsewhere, QString::number(at.x() + 10), QString::number(at.y() + 10)});
  ASSERT_TRUE(testsupport::waitUntil([&] { return screenRect(elsewhere).topLeft() != at.topLeft(); }))
      << "openbox did not move the other program's window";
  type("abc");
  QString told;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    told += QString::fromLocal8Bit(other.readAllStandardOutput());
    return told.count("KeyRelease event") >= 3;
  })) << "the keys went elsewhere: "
      << told.toStdString();
  EXPECT_EQ(activeWindow(), elsewhere) << "the main window took the keys";
  // Back, it is an ordinary window again: a click on it gives it the keys.
  const QRect window = screenRect(main);
  clickAt(window.topLeft() + QPoint(window.width() / 2, window.height() - 12));
  EXPECT_TRUE(testsupport::waitUntil([&] { return activeWindow() == main; }))
      << "a click did not give the main window the keys; active " << activeWindow().toStdString() << " main "
      << main.toStdString() << " other " << elsewhere.toStdString() << " main at " << window.x() << "," << window.y()
      << " " << window.width() << "x" << window.height() << " other at " << screenRect(elsewhere).x() << ","
      << screenRect(elsewhere).y() << " " << screenRect(elsewhere).width() << "x" << screenRect(elsewhere).height()
      << "\n" << run(display, "xprop", {"-id", main, "WM_HINTS", "WM_STATE", "_NET_WM_STATE"}).toStdString()
      << "\nunder pointer: " << run(display, "xdotool", {"getmouselocation"}).toStdString()
      << "\nlog tail: " << programLog().right(1500).toStdString();
}

} // namespace

namespace {

// The device lock code asked for at start and on the way into Contacts, answered with keys only.
// Each warning over the code sheet takes the keys while it is up (its window has no title: found
// as the window that has them), and once Return has answered it the sheet has them again, so
// the next code typed goes to the modem: a code of two digits, then a wrong one the modem
// refuses, then the right one. On the way into Contacts a wrong code is another try (it used to
// give up and take the user to the Internet page), the right one opens Contacts, and Escape
// leaves the user on the page they came from.
TEST_F(WindowManagerTest, TheDeviceLockSheetTakesTheNextKeysAfterEachWarning) {
  if (QStandardPaths::findExecutable("import").isEmpty())
    GTEST_SKIP() << "import is not installed";
  QDir().mkpath(home.filePath("ModemList"));
  QProcess program;
  const auto end = qScopeGuard([&] { stop(program); });
  const QString main = startFirst(program);
  ASSERT_FALSE(main.isEmpty()) << "no main window";
  const QPoint inside = screenRect(main).topLeft();
  // The toolbar's buttons by their middles in the window (the default skin at its default size);
  // the page shown is the one whose button has the blue box, 18 px left of its middle.
  const QPoint internet(39, 50), contacts(161, 50), records(457, 50);
  const QString shot = home.filePath("toolbar.png");
  const auto shown = [&](const QPoint &button) {
    QFile::remove(shot);
    run(display, "import", {"-window", "root", shot});
    const QColor c = QImage(shot).pixelColor(inside + QPoint(button.x() - 18, 66));
    return c.blue() > 200 && c.red() < 100;
  };
  ASSERT_TRUE(testsupport::waitUntil([&] { return shown(internet); })) << "the Internet page is not shown";

  simulator("SetDeviceLock", {true, QStringLiteral("4321")});
  QString sheet;
  ASSERT_TRUE(testsupport::waitUntil([&] { return !(sheet = shownWindows("^Unlock Device$").value(0)).isEmpty(); }))
      << "the code was not asked for at the lock's start";
  // The sheet came by itself over the window that had the keys: the user comes to it by a click
  // (the window manager's own activation of a new window is not his).
  const QRect sheetAt = screenRect(sheet);
  clickAt({sheetAt.left() + sheetAt.width() / 2, sheetAt.top() + 12});
  ASSERT_TRUE(testsupport::waitUntil([&] { return activeWindow() == sheet; }));

  // The code typed, Return; the warning that has the keys is answered by Return, and the sheet
  // has them again.
  const auto warnedAndBack = [&](const char *code) {
    type(QLatin1String(code));
    key("Return");
    QString warning;
    EXPECT_TRUE(testsupport::waitUntil([&] {
      warning = activeWindow();
      return !warning.isEmpty() && warning != sheet && warning != main && viewable(warning);
    })) << code
        << ": no warning took the keys";
    key("Return");
    EXPECT_TRUE(testsupport::waitUntil([&] {
      return !viewable(warning) && viewable(sheet) && activeWindow() == sheet;
    })) << code
        << ": after the warning the keys went to " << activeWindow().toStdString() << ", not to the sheet "
        << sheet.toStdString();
  };
  {
    SCOPED_TRACE("at the lock's start");
    warnedAndBack("12");
    warnedAndBack("9999");
    type("4321");
    key("Return");
    EXPECT_TRUE(testsupport::waitUntil([&] { return !viewable(sheet) && activeWindow() == main; }));
    EXPECT_TRUE(shown(internet));
  }
  {
    SCOPED_TRACE("on the way into Contacts");
    // Before the SIM is ready the toolbar drops clicks.
    ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); })) << "the SIM never became ready";
    clickAt(inside + contacts);
    ASSERT_TRUE(testsupport::waitUntil([&] { return viewable(sheet) && activeWindow() == sheet; }))
        << "Contacts did not ask for the code";
    warnedAndBack("9999");
    EXPECT_FALSE(shown(internet)) << "a wrong code took the user to the Internet page";
    warnedAndBack("1");
    type("4321");
    key("Return");
    EXPECT_TRUE(testsupport::waitUntil([&] { return !viewable(sheet) && shown(contacts); }))
        << "the right code did not open Contacts";
  }
  {
    SCOPED_TRACE("declined");
    clickAt(inside + records);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown(records); }));
    clickAt(inside + contacts);
    ASSERT_TRUE(testsupport::waitUntil([&] { return viewable(sheet) && activeWindow() == sheet; }));
    key("Escape");
    EXPECT_TRUE(testsupport::waitUntil([&] { return !viewable(sheet) && shown(records); }))
        << "Escape did not leave the user on the Records page";
  }
}

} // namespace

namespace {

// The rename-group sheet refuses a name another group has with a warning over it: Return answers
// the warning, the sheet has the keys again, and Escape closes it (it used to leave the window
// blocked until Cancel was clicked); the groups stay as they were, and the window answers clicks.
TEST_F(WindowManagerTest, TheRenameGroupSheetTakesTheKeysBackAfterItsWarning) {
  if (QStandardPaths::findExecutable("import").isEmpty())
    GTEST_SKIP() << "import is not installed";
  QDir().mkpath(home.filePath("ModemList"));
  const QString phoneBook = home.filePath("ModemList/phoneBook.plist");
  const QVariantList groups{
      QVariantList{QVariantMap{{"groupname", "Family"}}, QVariantMap{{"username", "Al"}, {"mobilephone", "123"}}},
      QVariantList{QVariantMap{{"groupname", "Work"}}}};
  ASSERT_TRUE(Plist::writeFile(phoneBook, groups));
  QProcess program;
  const auto end = qScopeGuard([&] { stop(program); });
  const QString main = startFirst(program);
  ASSERT_FALSE(main.isEmpty()) << "no main window";
  const QPoint inside = screenRect(main).topLeft();
  // Places in the window of the default skin at its default size: the toolbar's Contacts and
  // Messages buttons, the second group's row and the Rename button under the groups.
  const QPoint contacts(161, 50), messages(101, 50), secondGroup(57, 246), rename(260, 422);
  const QString shot = home.filePath("toolbar.png");
  const auto shown = [&](const QPoint &button) {
    QFile::remove(shot);
    run(display, "import", {"-window", "root", shot});
    const QColor c = QImage(shot).pixelColor(inside + QPoint(button.x() - 18, 66));
    return c.blue() > 200 && c.red() < 100;
  };
  run(display, "xdotool", {"windowactivate", "--sync", main});
  ASSERT_TRUE(testsupport::waitUntil([&] { return activeWindow() == main; }));
  // Before the SIM is ready the toolbar drops clicks: one click once it is, and the page comes.
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); })) << "the SIM never became ready";
  clickAt(inside + contacts);
  ASSERT_TRUE(testsupport::waitUntil([&] { return shown(contacts); })) << "the Contacts page did not come";
  // The group chosen, then Rename: the sheet has the keys.
  clickAt(inside + secondGroup);
  clickAt(inside + rename);
  QString sheet;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    sheet = activeWindow();
    return !sheet.isEmpty() && sheet != main && viewable(sheet);
  })) << "the rename sheet did not come";
  type("Family");
  key("Return");
  QString warning;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    warning = activeWindow();
    return !warning.isEmpty() && warning != sheet && warning != main && viewable(warning);
  })) << "no warning took the keys";
  key("Return");
  ASSERT_TRUE(testsupport::waitUntil([&] { return !viewable(warning) && viewable(sheet) && activeWindow() == sheet; }))
      << "after the warning the keys went to " << activeWindow().toStdString() << ", not to the sheet "
      << sheet.toStdString();
  key("Escape");
  EXPECT_TRUE(testsupport::waitUntil([&] { return !viewable(sheet) && activeWindow() == main; }))
      << "Escape did not close the sheet";
  clickAt(inside + messages);
  EXPECT_TRUE(testsupport::waitUntil([&] { return shown(messages); })) << "the window does not answer a click";
  QVariant stored;
  ASSERT_TRUE(Plist::readFile(phoneBook, &stored));
  EXPECT_EQ(stored.toList(), groups);
}

} // namespace

namespace {

// The Security page's device lock: a code of two digits is refused with a warning over the sheet;
// Return answers it, the sheet has the keys again, emptied, and the code typed next switches the
// lock on in the modem.
TEST_F(WindowManagerTest, TheSecurityPagesLockSheetTakesTheRetypedCode) {
  QDir().mkpath(home.filePath("ModemList"));
  QProcess program;
  prepare(program);
  QProcessEnvironment env = program.processEnvironment();
  env.insert("QEL_START_PAGE", "Setting/Security");
  program.setProcessEnvironment(env);
  const auto end = qScopeGuard([&] { stop(program); });
  program.start(this->program());
  QString main;
  ASSERT_TRUE(testsupport::waitUntil([&] { return !(main = mainWindowId()).isEmpty() && shownNormally(main); },
                                     kWindowCeilingMs))
      << "no main window";
  const auto lock = [&] {
    const QDBusMessage reply = simulator("DeviceLock");
    return reply.arguments().size() == 2 ? QStringLiteral("%1 %2").arg(reply.arguments()[0].toBool() ? "on" : "off",
                                                                       reply.arguments()[1].toString())
                                         : QString();
  };
  // The page's boxes are live once the SIM is ready; the modem's lock status of the start has
  // been taken by then, and the code is set by a status of its own, taken before the click. (A
  // status taken while the sheet is up leaves the user's choice as it is.)
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady() && lockStatusesTaken() >= 1; }))
      << "the SIM never became ready";
  const int taken = lockStatusesTaken();
  simulator("SetDeviceLock", {false, QStringLiteral("4321")});
  ASSERT_EQ(lock(), "off 4321");
  ASSERT_TRUE(testsupport::waitUntil([&] { return lockStatusesTaken() > taken; })) << "the status was not taken";
  run(display, "xdotool", {"windowactivate", "--sync", main});
  ASSERT_TRUE(testsupport::waitUntil([&] { return activeWindow() == main; }));
  // The "Device lock" box of the default skin's Security page at the default size.
  const QPoint box = screenRect(main).topLeft() + QPoint(175, 345);
  clickAt(box);
  QString sheet;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    sheet = shownWindows("^Device lock$").value(0);
    return !sheet.isEmpty() && activeWindow() == sheet;
  })) << "the lock's sheet did not come with the keys";
  type("12");
  key("Return");
  QString warning;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    warning = activeWindow();
    return !warning.isEmpty() && warning != sheet && warning != main && viewable(warning);
  })) << "no warning took the keys";
  key("Return");
  ASSERT_TRUE(testsupport::waitUntil([&] { return !viewable(warning) && viewable(sheet) && activeWindow() == sheet; }))
      << "after the warning the keys went to " << activeWindow().toStdString() << ", not to the sheet";
  type("4321");
  key("Return");
  EXPECT_TRUE(testsupport::waitUntil([&] { return lock() == "on 4321"; }))
      << "the modem's lock: " << lock().toStdString();
  EXPECT_FALSE(viewable(sheet));
}

} // namespace
