// The real program with the real backend, as a user starts it.
#include "HelperProcess.h"
#include "Plist.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "UIMsg.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class ProgramTest : public ProgramRun {
protected:
  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected())
      GTEST_SKIP() << "no session bus";
  }

  void prepare(QProcess &p) {
    QProcessEnvironment env = programEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
  }
};

TEST_F(ProgramTest, ScreenshotShowsTheLinkAndTheProgramEndsWithItsBackend) {
  QProcess p;
  prepare(p);
  const QString shot = home.filePath("link.png");
  p.start(program(), {"--screenshot", shot});
  ASSERT_TRUE(p.waitForFinished(testsupport::kProgramRunCeilingMs));
  EXPECT_EQ(p.exitCode(), 0);
  QImage img(shot);
  ASSERT_FALSE(img.isNull());
  EXPECT_GT(img.width(), 100);
  QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
  EXPECT_TRUE(testsupport::waitUntil([&] { return !bus->isServiceRegistered(be).value(); }))
      << "the backend must not outlive the program";
}

// A program killed while its backend is still coming up (before the backend has seen the
// program's name, so it never learns that it left) takes that backend with it: the stand-in
// backend here never comes up at all, and would otherwise hold its streams open for good.
TEST_F(ProgramTest, AKilledProgramTakesItsBackendWithIt) {
  // The built bundle with one change: the backend it starts is a stand-in that notes its pid.
  const QString bundle = home.filePath("bundle");
  const QDir built(testsupport::buildBundlePath());
  ASSERT_TRUE(QDir().mkpath(bundle + "/Resources"));
  for (const QString &entry : built.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    if (entry != "Resources") {
      ASSERT_TRUE(QFile::link(built.filePath(entry), bundle + "/" + entry));
    }
  }
  const QDir resources(built.filePath("Resources"));
  for (const QString &entry : resources.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    if (entry != "qUIInfo") {
      ASSERT_TRUE(QFile::link(resources.filePath(entry), bundle + "/Resources/" + entry));
    }
  }
  const QString pidFile = home.filePath("backend.pid");
  const QString standIn = home.filePath("backend.sh");
  {
    QFile script(standIn);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(
        QStringLiteral("#!/bin/sh\necho $$ > '%1.part' && mv '%1.part' '%1'\nexec sleep 600\n").arg(pidFile).toUtf8());
  }
  ASSERT_TRUE(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  testsupport::writePlist(bundle + "/Resources/qUIInfo", {{"UseConfigPath", true}, {"PathOfServer", standIn}});

  QProcess p;
  prepare(p);
  QProcessEnvironment env = p.processEnvironment();
  env.insert("QEL_BUNDLE_DIR", bundle);
  p.setProcessEnvironment(env);
  p.start(program());
  ASSERT_TRUE(p.waitForStarted(testsupport::kBusyCeilingMs));
  ASSERT_TRUE(testsupport::waitUntil([&] { return p.state() != QProcess::Running || QFile::exists(pidFile); }));
  ASSERT_EQ(p.state(), QProcess::Running);
  QFile noted(pidFile);
  ASSERT_TRUE(noted.open(QIODevice::ReadOnly));
  const pid_t backend = pid_t(noted.readAll().trimmed().toLongLong());
  ASSERT_GT(backend, 1);
  p.kill();
  ASSERT_TRUE(p.waitForFinished(testsupport::kBusyCeilingMs));
  // Orphaned, it may stay a zombie until the system's first process reaps it: that has ended too.
  const auto gone = [backend] {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(backend));
    if (!stat.open(QIODevice::ReadOnly))
      return true;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName < 0 || line.mid(afterName + 2, 1) == "Z";
  };
  const bool ended = testsupport::waitUntil(gone);
  if (!ended)
    ::kill(backend, SIGKILL);
  EXPECT_TRUE(ended) << "the backend outlived the killed program";
}

TEST_F(ProgramTest, SecondInstanceExitsAtOnceAndSigtermEndsTheFirst) {
  QProcess first;
  prepare(first);
  first.start(program());
  QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
  ASSERT_TRUE(testsupport::whileItWorks(first, [&] { return bus->isServiceRegistered(be).value(); }));

  QProcess second;
  prepare(second);
  second.start(program());
  ASSERT_TRUE(second.waitForFinished(testsupport::kBusyCeilingMs));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  // The second launch asked the running program to show its window again.
  QDBusMessage reopen =
      QDBusMessage::createMethodCall(ui, "/Application", "org.qel.ConnectionManager.Application", "Reopen");
  EXPECT_EQ(QDBusConnection::sessionBus().call(reopen, QDBus::Block, 3000).type(), QDBusMessage::ReplyMessage);

  first.terminate();
  ASSERT_TRUE(first.waitForFinished(testsupport::kBusyCeilingMs));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_TRUE(testsupport::waitUntil([&] { return !bus->isServiceRegistered(be).value(); }));
}

// A start where all is well says nothing on the terminal: what the program notes for its
// developers (the shipped tables' missing handlers, plug-ins this build leaves out, no memory
// card, no profiles yet) goes into its log instead.
TEST_F(ProgramTest, AStartKeepsItsNotesInTheLogAndOffTheTerminal) {
  QProcess p;
  prepare(p);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  QProcessEnvironment env = p.processEnvironment();
  const QString runtime = home.filePath("run");
  ASSERT_TRUE(QDir().mkpath(runtime));
  ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  env.insert("XDG_RUNTIME_DIR", runtime);
  env.insert("QEL_MODEMLIST_DIR", home.filePath("ModemList"));
  QDir().mkpath(home.filePath("ModemList"));
  p.setProcessEnvironment(env);
  p.start(program(), {"--screenshot", home.filePath("shot.png")});
  ASSERT_TRUE(p.waitForFinished(testsupport::kProgramRunCeilingMs));
  EXPECT_EQ(p.exitCode(), 0);
  const QString terminal = QString::fromLocal8Bit(p.readAllStandardError());
  for (const char *note : {"Missing handler", "not loaded", "TCard", "setDialParams", "WordGlobe", "QELMsgCenter"}) {
    EXPECT_FALSE(terminal.contains(QLatin1String(note))) << note << " on the terminal:\n" << terminal.toStdString();
  }
  QFile log(runtime + "/qel-connection-manager/program.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no program log";
  const QString logged = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(logged.contains("WordGlobe:")) << logged.toStdString();
  EXPECT_TRUE(logged.contains("QELMsgCenter: backend")) << logged.toStdString();
}

// Started by the "when the device is plugged in" entry and waiting for a modem, the program holds
// its name; a launch by the user then opens the window there instead of being turned away.
TEST_F(ProgramTest, ALaunchWhileWaitingForTheDeviceOpensTheWindow) {
  QTemporaryDir own;
  QProcess waiting;
  prepare(waiting);
  QProcessEnvironment env = waiting.processEnvironment();
  // The real modem's watch, on a bus where no ModemManager will ever list one.
  env.insert("QEL_MODEM", "modemmanager");
  env.insert("QEL_MODEM_WATCH_BUS", "session");
  env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + own.filePath("no-system-bus"));
  env.insert("QEL_MODEMLIST_DIR", own.filePath("ModemList"));
  QDir().mkpath(own.filePath("ModemList"));
  waiting.setProcessEnvironment(env);
  waiting.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  waiting.start(program(), {"--when-device", "--quit-when-ready"});
  QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
  ASSERT_TRUE(testsupport::whileItWorks(waiting, [&] { return bus->isServiceRegistered(ui).value(); }));
  // As the launch finds it: waiting, without a backend.
  ASSERT_EQ(waiting.state(), QProcess::Running);
  EXPECT_FALSE(bus->isServiceRegistered(be).value()) << "no backend before the window";

  QProcess launch;
  prepare(launch);
  launch.setProcessEnvironment(env);
  launch.start(program());
  ASSERT_TRUE(launch.waitForFinished(testsupport::kBusyCeilingMs));
  EXPECT_EQ(launch.exitCode(), 0) << "the launch handed over to the running program";

  // The window comes up in the waiting program: its ready line needs the window shown.
  ASSERT_TRUE(waiting.waitForFinished(testsupport::kProgramRunCeilingMs))
      << "the launch left the user without a window";
  EXPECT_EQ(waiting.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(waiting.exitCode(), 0);
  EXPECT_TRUE(waiting.readAllStandardOutput().startsWith("ready ")) << "no ready line";
  EXPECT_TRUE(testsupport::waitUntil([&] { return !bus->isServiceRegistered(be).value(); }));
}

// The program ends cleanly, its settings readable, whatever question is
// up when it is told to end: an alert that does not wait (invalid card), the PIN sheet, the
// device's unlock sheet; both by the screenshot's own quit and by SIGTERM.
TEST_F(ProgramTest, EndingWithAQuestionOpenExitsCleanly) {
  for (const char *scenario : {"invalid-card", "sim-pin", "device-lock"}) {
    for (const bool bySignal : {false, true}) {
      SCOPED_TRACE(std::string(scenario) + (bySignal ? " SIGTERM" : " screenshot"));
      QTemporaryDir own;
      QProcess p;
      prepare(p);
      QProcessEnvironment env = p.processEnvironment();
      env.insert("QEL_SCENARIO", scenario);
      const QString modemList = own.filePath("ModemList");
      QDir().mkpath(modemList);
      env.insert("QEL_MODEMLIST_DIR", modemList);
      // A runtime folder of this run's own, for its program log.
      const QString runtime = own.filePath("run");
      QDir().mkpath(runtime);
      QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      env.insert("XDG_RUNTIME_DIR", runtime);
      p.setProcessEnvironment(env);
      if (bySignal) {
        p.start(program());
        ASSERT_TRUE(p.waitForStarted());
        // The question comes with the backend's first reports: the program says in its log when
        // it asks one (an alert) or puts up a sheet.
        const auto asking = [&] {
          QFile log(runtime + "/qel-connection-manager/program.log");
          const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
          return said.contains("ModalQuestions: asking") || said.contains("Sheet: up:");
        };
        ASSERT_TRUE(testsupport::waitUntil([&] { return p.state() != QProcess::Running || asking(); }))
            << "no question came";
        ASSERT_EQ(p.state(), QProcess::Running) << "the question must keep the program up";
        p.terminate();
      } else {
        p.start(program(), {"--screenshot", own.filePath("shot.png")});
      }
      ASSERT_TRUE(p.waitForFinished(testsupport::kProgramRunCeilingMs));
      EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(p.exitCode(), 0);
      // The settings stay readable for the next start, without this run's runtime entries.
      QVariantMap settings;
      EXPECT_TRUE(Plist::readDictionary(modemList + "/settings.plist", &settings));
      EXPECT_FALSE(settings.contains("RuntimeData"));
      QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
      EXPECT_TRUE(testsupport::waitUntil([&] { return !bus->isServiceRegistered(be).value(); }));
    }
  }
}

// No orderly ending leaves runtime entries in the settings file: the window's close, the Quit
// menu, the screenshot's own quit and SIGTERM once the device has reported (the runtime entries
// are this run's own and are never written there, not even while it runs).
TEST_F(ProgramTest, EveryOrderlyEndingRemovesTheRuntimeEntries) {
  enum Ending { CloseWindow, QuitMenu, Screenshot, Signal };
  const std::pair<Ending, const char *> endings[] = {
      {CloseWindow, "window close"}, {QuitMenu, "Quit menu"}, {Screenshot, "screenshot"}, {Signal, "SIGTERM"}};
  for (const auto &[ending, name] : endings) {
    SCOPED_TRACE(name);
    QTemporaryDir own;
    QProcess p;
    prepare(p);
    QProcessEnvironment env = p.processEnvironment();
    const QString modemList = own.filePath("ModemList");
    QDir().mkpath(modemList);
    env.insert("QEL_MODEMLIST_DIR", modemList);
    if (ending == CloseWindow)
      env.insert("QEL_START_ACTION", "closeMainWindow:");
    if (ending == QuitMenu)
      env.insert("QEL_START_ACTION", "closeApp:");
    p.setProcessEnvironment(env);
    const QString settingsFile = modemList + "/settings.plist";
    if (ending == Signal) {
      p.start(program());
      // The device reports once its backend is up; the entries they make stay in memory.
      QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
      ASSERT_TRUE(testsupport::whileItWorks(p, [&] { return bus->isServiceRegistered(be).value(); }));
      QVariantMap now;
      if (Plist::readDictionary(settingsFile, &now)) {
        EXPECT_FALSE(now.contains("RuntimeData"));
      }
      p.terminate();
    } else if (ending == Screenshot) {
      p.start(program(), {"--screenshot", own.filePath("shot.png")});
    } else {
      p.start(program());
    }
    ASSERT_TRUE(p.waitForFinished(testsupport::kProgramRunCeilingMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    QVariantMap settings;
    EXPECT_TRUE(Plist::readDictionary(settingsFile, &settings));
    EXPECT_FALSE(settings.contains("RuntimeData"));
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !bus->isServiceRegistered(be).value(); }));
  }
}

// An operator's mini window (UIConfig "MiniUI" in a copy of the ModemList folder): the strip the
// program shows carries its buttons and signal picture, drawn, not an empty band.
TEST_F(ProgramTest, TheMiniWindowsStripIsDrawnWithItsButtons) {
  QTemporaryDir own;
  const QString modemList = own.filePath("ModemList");
  QDir().mkpath(modemList);
  QVariantMap settings;
  ASSERT_TRUE(Plist::readDictionary(testsupport::buildBundlePath() + "/Resources/ModemList/settings.plist", &settings));
  QVariantMap ui = settings.value("UIConfig").toMap();
  ui.insert("MiniUI", true);
  settings.insert("UIConfig", ui);
  ASSERT_TRUE(Plist::writeFile(modemList + "/settings.plist", settings));
  QProcess p;
  prepare(p);
  QProcessEnvironment env = p.processEnvironment();
  env.insert("QEL_MODEMLIST_DIR", modemList);
  p.setProcessEnvironment(env);
  const QString shot = own.filePath("mini.png");
  p.start(program(), {"--screenshot", shot});
  ASSERT_TRUE(p.waitForFinished(testsupport::kProgramRunCeilingMs));
  EXPECT_EQ(p.exitCode(), 0);
  const QImage image = QImage(shot).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(image.isNull());
  ASSERT_LT(image.height(), 200) << "the mini window is a strip";
  // The strip's band below the menu bar: its picture is a dark gradient, the buttons' pictures and
  // titles are light. Light pixels in many separate places along the band are the buttons.
  const int top = image.height() / 3, bottom = image.height() - 4;
  QList<int> lightColumns;
  for (int x = 0; x < image.width(); ++x)
    for (int y = top; y < bottom; ++y)
      if (qGray(image.pixel(x, y)) > 160) {
        lightColumns << x;
        break;
      }
  int groups = 0;
  for (int i = 0; i < lightColumns.size(); ++i)
    if (i == 0 || lightColumns[i] > lightColumns[i - 1] + 4)
      ++groups;
  EXPECT_GE(groups, 10) << "light marks in " << groups << " places of the strip";
}

// A logout ends the program with SIGTERM in the middle of a call: the call is in the log
// afterwards, as a quit or an unplug would have left it.
TEST_F(ProgramTest, ASigtermDuringACallLeavesTheCallInTheLog) {
  QTemporaryDir own;
  QProcess p;
  prepare(p);
  QProcessEnvironment env = p.processEnvironment();
  const QString modemList = own.filePath("ModemList");
  QDir().mkpath(modemList);
  env.insert("QEL_MODEMLIST_DIR", modemList);
  env.insert("QEL_SCENARIO", "call-incoming"); // a caller rings once the card is ready
  p.setProcessEnvironment(env);
  p.start(program());
  const auto callers = [this] {
    QDBusMessage ask = QDBusMessage::createMethodCall(be, "/Simulator", "org.qel.vArivevorer.Simulator", "Callers");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
      return -1;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    int count = 0;
    list.beginArray();
    while (!list.atEnd()) {
      list.beginStructure();
      int id = 0, direction = 0, state = 0;
      QString number;
      list >> id >> direction >> state >> number;
      list.endStructure();
      ++count;
    }
    list.endArray();
    return count;
  };
  ASSERT_TRUE(testsupport::waitUntil([&] { return callers() == 1; })) << "the call rings";
  // A marker behind the ring: a stage code that makes the program ask for the caller list. Once
  // the modem has that question, the program has taken the ring in.
  const auto simulator = [this](const char *method, const QVariantList &args = {}) {
    QDBusMessage ask = QDBusMessage::createMethodCall(be, "/Simulator", "org.qel.vArivevorer.Simulator", method);
    ask.setArguments(args);
    return QDBusConnection::sessionBus().call(ask, QDBus::Block, 3000);
  };
  UIMsg marker;
  marker.majorId = 2306;
  marker.minorId = 147;
  marker.setPayload(QByteArray("\x06\x00\x00\x00", 4));
  ASSERT_EQ(simulator("Inject", {marker.encode()}).type(), QDBusMessage::ReplyMessage);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const QDBusMessage reply = simulator("Received");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
      return false;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    bool asked = false;
    list.beginArray();
    while (!list.atEnd()) {
      QByteArray bytes;
      list >> bytes;
      UIMsg m;
      asked = asked || (UIMsg::decode(bytes, &m) && m.majorId == 2307 && m.minorId == 164);
    }
    list.endArray();
    return asked;
  })) << "the program took the ring in";
  const QString log = modemList + "/callRecordData.plist";
  EXPECT_FALSE(QFileInfo::exists(log));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(testsupport::kProgramRunCeilingMs));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  QVariant root;
  ASSERT_TRUE(Plist::readFile(log, &root)) << "the call was logged";
  const QVariantList records = root.toList();
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records.first().toMap().value("mobilephone").toString(), QStringLiteral("+15550123"));
  EXPECT_EQ(records.first().toMap().value("callType").toString(), QStringLiteral("missedCall"));
}

// The program killed while the card checks the saved PIN, start after start (the backend holds
// each check from its start, so every kill lands in it): the saved PIN and the card it is for stay
// on disk, no try is spent, and the start after opens the card with it.
TEST_F(ProgramTest, StartsKilledDuringTheSavedPinsCheckKeepThePin) {
  const QString modemList = home.filePath("ModemList");
  ASSERT_TRUE(QDir().mkpath(modemList));
  QVariantMap settings;
  ASSERT_TRUE(Plist::readDictionary(testsupport::buildBundlePath() + "/Resources/ModemList/settings.plist", &settings));
  QVariantMap main = settings.value("Main").toMap();
  main.insert("AtuoCheckPinAndIccidSavedInConfigFile", true);
  main.insert("EnableSavePINNum", true);
  settings.insert("Main", main);
  settings.insert("PinNum", "1234");
  settings.insert("Iccid", "89860012345678901234");
  ASSERT_TRUE(Plist::writeFile(modemList + "/settings.plist", settings));
  QVariantMap scenario;
  ASSERT_TRUE(Plist::readDictionary(testsupport::buildBundlePath() + "/Resources/Scenarios/sim-pin.plist", &scenario));
  scenario.insert("HoldPinChecks", true);
  const QString held = home.filePath("sim-pin-held.plist");
  ASSERT_TRUE(Plist::writeFile(held, scenario));

  const auto simulator = [this](const char *method, const QVariantList &args = {}) {
    QDBusMessage ask = QDBusMessage::createMethodCall(be, "/Simulator", "org.qel.vArivevorer.Simulator", method);
    ask.setArguments(args);
    return QDBusConnection::sessionBus().call(ask, QDBus::Block, 3000);
  };
  const auto pinChecked = [&] {
    const QDBusMessage reply = simulator("Received");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
      return false;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    bool asked = false;
    list.beginArray();
    while (!list.atEnd()) {
      QByteArray bytes;
      list >> bytes;
      UIMsg m;
      asked = asked || (UIMsg::decode(bytes, &m) && m.majorId == 4 && m.minorId == 10);
    }
    list.endArray();
    return asked;
  };
  const auto saved = [&] {
    QVariantMap onDisk;
    Plist::readDictionary(modemList + "/settings.plist", &onDisk);
    return onDisk.value("PinNum").toString() + " " + onDisk.value("Iccid").toString();
  };
  QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
  const auto start = [&](QProcess &p, const QString &scenarioPath) {
    prepare(p);
    QProcessEnvironment env = p.processEnvironment();
    env.insert("QEL_MODEMLIST_DIR", modemList);
    env.insert("QEL_SCENARIO", scenarioPath);
    p.setProcessEnvironment(env);
    p.start(program());
  };
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    QProcess p;
    start(p, held);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pinChecked(); })) << "the saved PIN was not tried";
    const QDBusMessage card = simulator("SimState");
    ASSERT_EQ(card.arguments().value(0).toString().toStdString(), "PIN") << "the check is held, not answered";
    p.kill();
    ASSERT_TRUE(p.waitForFinished(testsupport::kBusyCeilingMs));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bus->isServiceRegistered(be).value(); }))
        << "the backend outlived the killed program";
    EXPECT_EQ(saved().toStdString(), "1234 89860012345678901234");
  }

  QProcess p;
  start(p, QStringLiteral("sim-pin"));
  QString state;
  int pinTries = 0;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const QDBusMessage reply = simulator("SimState");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
      return false;
    state = reply.arguments().at(0).toString();
    pinTries = reply.arguments().at(1).toInt();
    return state == QLatin1String("Ready");
  })) << "the saved PIN did not open the card: "
      << state.toStdString();
  EXPECT_EQ(pinTries, 3);
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(testsupport::kProgramRunCeilingMs));
  EXPECT_EQ(saved().toStdString(), "1234 89860012345678901234");
}

// Under umask 0 every file the program writes in the user's folder is the user's alone, and so
// is every folder it makes there. The updater's files and Qt's file-dialog settings, left open to
// others by an earlier copy or run, are tightened as the program starts.
TEST_F(ProgramTest, UnderUmaskZeroEveryWrittenFileIsPrivate) {
  QProcess p;
  prepare(p);
  QProcessEnvironment env = p.processEnvironment();
  env.insert("QEL_SCENARIO", "sms-arrivals");
  const QString data = home.filePath("own/ModemList");
  QDir().mkpath(data + "/Update");
  ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0700), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(data + "/Update").constData(), 0700), 0);
  const QString shipped = testsupport::buildBundlePath() + "/Resources/ModemList/Update/";
  for (const char *name : {"IMEIInfo.plist", "LocalInfo.plist", "UpdateCfg.plist", "UpdateCfg.ini"}) {
    ASSERT_TRUE(QFile::copy(shipped + name, data + "/Update/" + name)) << name;
    ASSERT_EQ(::chmod(QFile::encodeName(data + "/Update/" + name).constData(), 0644), 0);
  }
  const QString config = home.filePath("config");
  QDir().mkpath(config);
  const QString dialogSettings = config + "/QtProject.conf";
  {
    QFile f(dialogSettings);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[FileDialog]\nlastVisited=file:///home\n");
  }
  ASSERT_EQ(::chmod(QFile::encodeName(dialogSettings).constData(), 0666), 0);
  env.insert("XDG_CONFIG_HOME", config);
  // The Update folder starts the stand-in updater: under a name of this test's own.
  env.insert("QEL_UPDATER_BUS_NAME", testsupport::uniqueBusName("updater"));
  env.insert("QEL_MODEMLIST_DIR", data);
  p.setProcessEnvironment(env);
  p.setChildProcessModifier([] { ::umask(0); });
  p.start(program(), {"--screenshot", home.filePath("shot.png")});
  ASSERT_TRUE(p.waitForFinished(testsupport::kProgramRunCeilingMs));
  EXPECT_EQ(p.exitCode(), 0);
  struct stat settings {};
  ASSERT_EQ(::stat(QFile::encodeName(dialogSettings).constData(), &settings), 0);
  EXPECT_EQ(int(settings.st_mode & 07777), 0600);
  int files = 0;
  QDirIterator it(data, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    const bool folder = S_ISDIR(st.st_mode);
    files += folder ? 0 : 1;
    EXPECT_EQ(int(st.st_mode & 07777), folder ? 0700 : 0600) << path.mid(data.size()).toStdString();
  }
  EXPECT_GT(files, 2) << "the settings and the message lists at least";
}

// A file panel the program opens on a first run, with no configuration folder yet, under umask
// 0: Qt's own settings, which the panel writes as it goes, and the folder made for them are the
// user's alone.
TEST_F(ProgramTest, UnderUmaskZeroAFilePanelsSettingsAndTheirFolderArePrivate) {
  QProcess p;
  prepare(p);
  QProcessEnvironment env = p.processEnvironment();
  const QString config = home.filePath("first-run/config");
  env.insert("XDG_CONFIG_HOME", config);
  const QString data = home.filePath("own/ModemList");
  QDir().mkpath(data);
  env.insert("QEL_MODEMLIST_DIR", data);
  // The Save Record panel; the screenshot's ending closes it.
  env.insert("QEL_START_ACTION", "saveRecord:");
  p.setProcessEnvironment(env);
  p.setChildProcessModifier([] { ::umask(0); });
  p.start(program(), {"--screenshot", home.filePath("panel.png")});
  ASSERT_TRUE(p.waitForFinished(testsupport::kProgramRunCeilingMs));
  EXPECT_EQ(p.exitCode(), 0);
  const QString file = config + "/QtProject.conf";
  QFile settings(file);
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << "the panel wrote no settings";
  EXPECT_TRUE(settings.readAll().contains("[FileDialog]"));
  const std::pair<QString, int> expected[] = {{file, 0600}, {config, 0700}, {home.filePath("first-run"), 0700}};
  for (const auto &[path, mode] : expected) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    EXPECT_EQ(int(st.st_mode & 07777), mode) << path.mid(home.path().size()).toStdString();
  }
}

TEST_F(ProgramTest, RunKnobsReachTheBackendAndUnknownNamesAreReportedWithoutStopping) {
  QProcess p;
  prepare(p);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  const QString modemList = home.filePath("own/ModemList");
  QDir().mkpath(modemList);
  QProcessEnvironment env = p.processEnvironment();
  env.insert("QEL_MODEMLIST_DIR", modemList);
  env.insert("QEL_START_PAGE", "NoSuchTab");
  env.insert("QEL_START_ACTION", "noSuchAction");
  p.setProcessEnvironment(env);
  p.start(program(), {"--screenshot", home.filePath("knobs.png")});
  QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
  ASSERT_TRUE(testsupport::whileItWorks(p, [&] { return bus->isServiceRegistered(be).value(); }));
  // The backend works on the program's ModemList folder.
  QFile environ(QStringLiteral("/proc/%1/environ").arg(bus->servicePid(be).value()));
  ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
  EXPECT_TRUE(environ.readAll().split('\0').contains("QEL_MODEMLIST_DIR=" + QDir::cleanPath(modemList).toLocal8Bit()));
  ASSERT_TRUE(p.waitForFinished(testsupport::kProgramRunCeilingMs));
  EXPECT_EQ(p.exitCode(), 0);
  const QByteArray err = p.readAllStandardError();
  EXPECT_TRUE(err.contains("no tab \"NoSuchTab\"")) << err.constData();
  EXPECT_TRUE(err.contains("\"noSuchAction\"")) << err.constData();
  EXPECT_FALSE(QImage(home.filePath("knobs.png")).isNull());
}

// A file that nests too deeply for the reader, disguised so that it looks shallow, is treated like
// any damaged one and the program starts and runs on without it, for every file it reads at its
// start: settings, dial profiles, phonebook and the SIM's and device's message lists are set aside
// at once, the PC's message list when the first arrival is stored; the record files and the
// reports box stay as they are until their next write (then they are set aside).
TEST_F(ProgramTest, DisguisedDeepFilesAreSetAsideAndTheProgramStarts) {
  const QStringList setAsideAtStart = {"settings.plist",    "dialConfig.plist", "phoneBook.plist",
                                       "SmsList_Sim.plist", "SmsList_ME.plist", "SmsList_PC.plist"};
  const QStringList keptUntilWritten = {"dialRecordData.plist", "callRecordData.plist", "smsReportsBoxData.plist"};
  int document = 0;
  for (const QByteArray &bytes : testsupport::disguisedDeepPlists()) {
    SCOPED_TRACE(++document);
    QTemporaryDir own;
    const QString modemList = own.filePath("ModemList");
    QDir().mkpath(modemList);
    for (const QString &name : setAsideAtStart + keptUntilWritten) {
      QFile f(modemList + "/" + name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    const auto holds = [&](const QString &file) {
      QFile f(modemList + "/" + file);
      return f.size() == bytes.size() && f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
    };
    // Moved aside: a file of the same bytes stands beside under a name of its own.
    const auto setAside = [&](const QString &name) {
      const QStringList others = QDir(modemList).entryList({name + ".*"}, QDir::Files);
      return std::any_of(others.begin(), others.end(), holds);
    };
    QProcess p;
    prepare(p);
    QProcessEnvironment env = p.processEnvironment();
    env.insert("QEL_MODEMLIST_DIR", modemList);
    env.insert("QEL_SCENARIO", "sms-arrivals");
    p.setProcessEnvironment(env);
    p.start(program());
    ASSERT_TRUE(p.waitForStarted());
    testsupport::waitUntil(
        [&] {
          return p.state() != QProcess::Running ||
                 std::all_of(setAsideAtStart.begin(), setAsideAtStart.end(), setAside);
        },
        30000);
    ASSERT_EQ(p.state(), QProcess::Running) << "exit code " << p.exitCode();
    for (const QString &name : setAsideAtStart)
      EXPECT_TRUE(setAside(name)) << name.toStdString();
    for (const QString &name : keptUntilWritten)
      EXPECT_TRUE(holds(name) || setAside(name)) << name.toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(testsupport::kProgramRunCeilingMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // The next start finds readable settings.
    QVariantMap settings;
    EXPECT_TRUE(Plist::readDictionary(modemList + "/settings.plist", &settings));
  }
}

} // namespace
