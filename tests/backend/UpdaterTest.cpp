// The stand-in updater ends with its session: also when the bus itself dies, not only when the
// program leaves it. Commands that reach it while it starts are kept in the order they were sent.
#include "BusNames.h"
#include "HeldStart.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

TEST(Updater, EndsWhenItsBusDies) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
    GTEST_SKIP() << "no dbus-daemon";
  testsupport::PrivateBus bus;
  const QString why = bus.start();
  ASSERT_TRUE(why.isEmpty()) << why.toStdString();
  const QString ui = testsupport::uniqueBusName("ui"), updaterName = testsupport::uniqueBusName("upd");
  {
    QDBusConnection program = QDBusConnection::connectToBus(bus.address(), QStringLiteral("updater-program"));
    ASSERT_TRUE(program.isConnected());
    ASSERT_TRUE(program.registerService(ui));

    QProcess updater;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    env.insert(QStringLiteral("QEL_UI_BUS_NAME"), ui);
    env.insert(QStringLiteral("QEL_UPDATER_BUS_NAME"), updaterName);
    updater.setProcessEnvironment(env);
    updater.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    updater.start(testsupport::buildBundlePath() + QStringLiteral("/Resources/AutoUpdateManager"), {});
    ASSERT_TRUE(updater.waitForStarted(5000));
    ASSERT_TRUE(testsupport::whileItWorks(
        updater, [&] { return program.interface()->isServiceRegistered(updaterName).value(); }))
        << "the updater took its name: " << testsupport::helperEnd(updater).toStdString();

    // An answer comes only from its event loop: the updater is past its start.
    const QDBusMessage answer = program.call(QDBusMessage::createMethodCall(
        updaterName, BusNames::kUpdaterPath, BusNames::kUpdaterInterface, QStringLiteral("Received")));
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << qPrintable(answer.errorMessage());

    // The program stays; only the bus goes.
    QElapsedTimer timer;
    timer.start();
    bus.process().kill();
    const bool ended = testsupport::waitUntil([&] { return updater.state() == QProcess::NotRunning; });
    const qint64 ms = timer.elapsed();
    if (!ended) {
      updater.kill();
      updater.waitForFinished(2000);
    }
    std::printf("  updater ended %lld ms after its bus died (exit %d, status %d)\n", ms, updater.exitCode(),
                int(updater.exitStatus()));
    EXPECT_TRUE(ended) << "the updater outlived its bus";
    EXPECT_LT(ms, 3000);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("updater-program"));
}

// The program sends its first commands as soon as the updater owns its name, which on a busy
// machine is well before the updater's loop runs. Those held back until the loop starts must not
// be handed over after commands sent later (a device's "out" before its "ready"). Whether a
// later command overtakes depends on when it lands against the loop's start, so several updaters
// start at once under one stream of commands each.
TEST(Updater, CommandsArrivingWhileItStartsAreKeptInOrder) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
    GTEST_SKIP() << "no dbus-daemon";
  testsupport::PrivateBus bus;
  const QString why = bus.start();
  ASSERT_TRUE(why.isEmpty()) << why.toStdString();
  QTemporaryDir dir;
  const QString holdFile = dir.filePath(QStringLiteral("go"));
  constexpr int kUpdaters = 6, kBefore = 50, kMost = 20000;
  std::vector<heldstart::Held> updaters(kUpdaters);
  std::vector<QStringList> received(kUpdaters);
  const QString ui = testsupport::uniqueBusName("ui");
  {
    QDBusConnection program = QDBusConnection::connectToBus(bus.address(), QStringLiteral("updater-order"));
    ASSERT_TRUE(program.isConnected());
    ASSERT_TRUE(program.registerService(ui));
    const auto call = [&](const heldstart::Held &u, const QString &method) {
      return QDBusMessage::createMethodCall(u.name, BusNames::kUpdaterPath, BusNames::kUpdaterInterface, method);
    };
    const auto command = [&](heldstart::Held &u) {
      QDBusMessage c = call(u, BusNames::kUpdaterCommandMethod);
      c << QStringLiteral("<plist><dict><key>N</key><integer>%1</integer></dict></plist>").arg(u.sent++);
      c.setAutoStartService(false);
      return program.send(c);
    };
    heldstart::Launch launch{testsupport::buildBundlePath() + QStringLiteral("/Resources/AutoUpdateManager"),
                             QStringLiteral("upd"),
                             QStringLiteral("QEL_UPDATER_BUS_NAME"),
                             QStringLiteral("QEL_UPDATER_HOLD_FILE"),
                             holdFile,
                             QProcessEnvironment::systemEnvironment()};
    launch.env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    launch.env.insert(QStringLiteral("QEL_UI_BUS_NAME"), ui);
    ASSERT_NO_FATAL_FAILURE(heldstart::startHeld(updaters, launch));
    // The stream goes on until every updater's loop has answered (or a bound is reached).
    ASSERT_NO_FATAL_FAILURE(
        heldstart::streamThroughStart(program, updaters, holdFile, kBefore, kMost, command,
                                      [&](const heldstart::Held &u) { return call(u, QStringLiteral("Received")); }));

    for (int i = 0; i < kUpdaters; ++i) {
      const bool all = testsupport::waitUntil([&] {
        const QDBusReply<QStringList> reply = program.call(call(updaters[i], QStringLiteral("Received")));
        received[i] = reply.isValid() ? reply.value() : QStringList();
        return received[i].size() >= updaters[i].sent;
      });
      EXPECT_TRUE(all) << received[i].size() << " of " << updaters[i].sent;
    }
    program.unregisterService(ui);
    heldstart::waitForEnd(updaters);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("updater-order"));
  for (const QStringList &r : received) {
    int firstOutOfPlace = -1;
    for (int i = 0; i < r.size() && firstOutOfPlace < 0; ++i)
      if (!r.at(i).contains(QStringLiteral("<integer>%1</integer>").arg(i)))
        firstOutOfPlace = i;
    EXPECT_EQ(firstOutOfPlace, -1) << "position " << firstOutOfPlace << " holds "
                                   << qPrintable(r.value(firstOutOfPlace));
  }
}

} // namespace
