// The stand-in updater ends with its session: also when the bus itself dies, not only when the
// program leaves it. Commands that reach it while it starts are kept in the order they were sent.
#include "BusNames.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A bus of the test's own, so that killing it touches nobody else.
struct PrivateBus {
  QProcess daemon;
  QString address;
  bool start() {
    daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!daemon.waitForStarted(5000))
      return false;
    testsupport::waitUntil([&] { return daemon.canReadLine(); });
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    return !address.isEmpty();
  }
  ~PrivateBus() {
    daemon.kill();
    daemon.waitForFinished(2000);
  }
};

TEST(Updater, EndsWhenItsBusDies) {
  PrivateBus bus;
  if (!bus.start())
    GTEST_SKIP() << "no dbus-daemon";
  const QString ui = testsupport::uniqueBusName("ui"), updaterName = testsupport::uniqueBusName("upd");
  {
    QDBusConnection program = QDBusConnection::connectToBus(bus.address, QStringLiteral("updater-program"));
    ASSERT_TRUE(program.isConnected());
    ASSERT_TRUE(program.registerService(ui));

    QProcess updater;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    env.insert(QStringLiteral("QEL_UI_BUS_NAME"), ui);
    env.insert(QStringLiteral("QEL_UPDATER_BUS_NAME"), updaterName);
    updater.setProcessEnvironment(env);
    updater.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    updater.start(testsupport::buildBundlePath() + QStringLiteral("/Resources/AutoUpdateManager"), {});
    ASSERT_TRUE(updater.waitForStarted(5000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return program.interface()->isServiceRegistered(updaterName).value(); }))
        << "the updater took its name";

    // An answer comes only from its event loop: the updater is past its start.
    const QDBusMessage answer = program.call(QDBusMessage::createMethodCall(
        updaterName, BusNames::kUpdaterPath, BusNames::kUpdaterInterface, QStringLiteral("Received")));
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << qPrintable(answer.errorMessage());

    // The program stays; only the bus goes.
    QElapsedTimer timer;
    timer.start();
    bus.daemon.kill();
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
  PrivateBus bus;
  if (!bus.start())
    GTEST_SKIP() << "no dbus-daemon";
  QTemporaryDir dir;
  const QString holdFile = dir.filePath(QStringLiteral("go"));
  constexpr int kUpdaters = 6, kBefore = 50, kMost = 20000;
  struct Started {
    QString name;
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    int sent = 0;
    QStringList received;
  };
  std::vector<Started> updaters(kUpdaters);
  const QString ui = testsupport::uniqueBusName("ui");
  {
    QDBusConnection program = QDBusConnection::connectToBus(bus.address, QStringLiteral("updater-order"));
    ASSERT_TRUE(program.isConnected());
    ASSERT_TRUE(program.registerService(ui));
    const auto call = [&](const Started &u, const QString &method) {
      return QDBusMessage::createMethodCall(u.name, BusNames::kUpdaterPath, BusNames::kUpdaterInterface, method);
    };
    const auto command = [&](Started &u) {
      QDBusMessage c = call(u, BusNames::kUpdaterCommandMethod);
      c << QStringLiteral("<plist><dict><key>N</key><integer>%1</integer></dict></plist>").arg(u.sent++);
      c.setAutoStartService(false);
      return program.send(c);
    };
    for (Started &u : updaters) {
      u.name = testsupport::uniqueBusName("upd");
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
      env.insert(QStringLiteral("QEL_UI_BUS_NAME"), ui);
      env.insert(QStringLiteral("QEL_UPDATER_BUS_NAME"), u.name);
      env.insert(QStringLiteral("QEL_UPDATER_HOLD_FILE"), holdFile);
      u.process->setProcessEnvironment(env);
      u.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      u.process->start(testsupport::buildBundlePath() + QStringLiteral("/Resources/AutoUpdateManager"), {});
      ASSERT_TRUE(u.process->waitForStarted(5000));
    }
    for (Started &u : updaters) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return program.interface()->isServiceRegistered(u.name).value(); }))
          << "an updater took its name";
      // Held: its name is owned, its loop not yet running.
      while (u.sent < kBefore)
        ASSERT_TRUE(command(u));
    }
    {
      QFile go(holdFile);
      ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    }
    // The stream goes on until every updater's loop has answered (or a bound is reached).
    std::vector<QDBusPendingCall> answers;
    for (Started &u : updaters)
      answers.push_back(program.asyncCall(call(u, QStringLiteral("Received"))));
    const auto allAnswered = [&] {
      return std::all_of(answers.cbegin(), answers.cend(), [](const QDBusPendingCall &a) { return a.isFinished(); });
    };
    for (int round = 0; !allAnswered() && round < kMost; ++round)
      for (Started &u : updaters)
        ASSERT_TRUE(command(u));
    // A machine too busy for the loop to start within the stream still has it answer.
    ASSERT_TRUE(testsupport::waitUntil(allAnswered));

    for (Started &u : updaters) {
      const bool all = testsupport::waitUntil([&] {
        const QDBusReply<QStringList> reply = program.call(call(u, QStringLiteral("Received")));
        u.received = reply.isValid() ? reply.value() : QStringList();
        return u.received.size() >= u.sent;
      });
      EXPECT_TRUE(all) << u.received.size() << " of " << u.sent;
    }
    program.unregisterService(ui);
    for (Started &u : updaters)
      if (!testsupport::waitUntil([&] { return u.process->state() == QProcess::NotRunning; })) {
        u.process->kill();
        u.process->waitForFinished(2000);
      }
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("updater-order"));
  for (const Started &u : updaters) {
    int firstOutOfPlace = -1;
    for (int i = 0; i < u.received.size() && firstOutOfPlace < 0; ++i)
      if (!u.received.at(i).contains(QStringLiteral("<integer>%1</integer>").arg(i)))
        firstOutOfPlace = i;
    EXPECT_EQ(firstOutOfPlace, -1) << "position " << firstOutOfPlace << " holds "
                                   << qPrintable(u.received.value(firstOutOfPlace));
  }
}

} // namespace
