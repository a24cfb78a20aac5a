// Packages that reach the backend while it starts are handled in the order they were sent.
#include "BusNames.h"
#include "PackageModem.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A bus of the test's own: the stream of packages below touches nobody else.
struct StreamBus {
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
  ~StreamBus() {
    daemon.kill();
    daemon.waitForFinished(2000);
  }
};

// The number a package of the stream carries; -1 for any other package.
int streamNumberIn(const QByteArray &bytes) {
  UIMsg m;
  if (!UIMsg::decode(bytes, &m) || m.majorId != 900 || m.minorId != 1)
    return -1;
  bool ok = false;
  const int n = m.payload().toInt(&ok);
  return ok ? n : -1;
}

// The program sends its first packages as soon as the backend owns its name, which on a busy
// machine is well before the backend's loop runs. Those held back until the loop starts must not
// be handled after packages sent later (a PIN after the request that needs it). Whether a later
// package overtakes depends on when it lands against the loop's start, so several backends start
// at once under one stream of packages each.
TEST(PackageOrder, PackagesArrivingWhileTheBackendStartsAreHandledInOrder) {
  StreamBus bus;
  if (!bus.start())
    GTEST_SKIP() << "no dbus-daemon";
  QTemporaryDir dir;
  const QString holdFile = dir.filePath(QStringLiteral("go"));
  // The backend keeps the last 10000 packages it received and gives them back in one answer: the
  // stream stays well below that.
  constexpr int kBackends = 8, kBefore = 50, kMost = 2000;
  struct Started {
    QString name;
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    int sent = 0;
    QByteArrayList received;
  };
  std::vector<Started> backends(kBackends);
  const QString ui = testsupport::uniqueBusName("ui");
  const QString connectionName = QStringLiteral("package-order");
  {
    QDBusConnection program = QDBusConnection::connectToBus(bus.address, connectionName);
    ASSERT_TRUE(program.isConnected());
    ASSERT_TRUE(program.registerService(ui));
    const auto control = [&](const Started &b, const QString &method) {
      return QDBusMessage::createMethodCall(b.name, QLatin1String(BusNames::kSimulatorPath),
                                            QLatin1String(BusNames::kSimulatorInterface), method);
    };
    const auto package = [&](Started &b) {
      QDBusMessage c = QDBusMessage::createMethodCall(b.name, QLatin1String(BusNames::kPackagePath),
                                                      QLatin1String(BusNames::kPackageInterface),
                                                      QLatin1String(BusNames::kPackageMethod));
      c << PackageModem::makePackage(900, 1, 1, 0, QByteArray::number(b.sent++)).encode();
      c.setAutoStartService(false);
      return program.send(c);
    };
    for (Started &b : backends) {
      b.name = testsupport::uniqueBusName("be");
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
      env.insert(QStringLiteral("QEL_UI_BUS_NAME"), ui);
      env.insert(QStringLiteral("QEL_BACKEND_BUS_NAME"), b.name);
      env.insert(QStringLiteral("QEL_BUNDLE_DIR"), testsupport::buildBundlePath());
      env.insert(QStringLiteral("QEL_MODEMLIST_DIR"), dir.path());
      env.insert(QStringLiteral("QEL_BACKEND_HOLD_FILE"), holdFile);
      b.process->setProcessEnvironment(env);
      b.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      b.process->start(testsupport::buildBundlePath() + QStringLiteral("/bin/vArivevorer"), {});
      ASSERT_TRUE(b.process->waitForStarted(5000));
    }
    for (Started &b : backends) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return program.interface()->isServiceRegistered(b.name).value(); }))
          << "a backend took its name";
      // Held: its name is owned, its loop not yet running.
      while (b.sent < kBefore)
        ASSERT_TRUE(package(b));
    }
    {
      QFile go(holdFile);
      ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    }
    // The stream goes on until every backend's loop has answered (or a bound is reached).
    std::vector<QDBusPendingCall> answers;
    for (Started &b : backends)
      answers.push_back(program.asyncCall(control(b, QStringLiteral("Received"))));
    const auto allAnswered = [&] {
      return std::all_of(answers.cbegin(), answers.cend(), [](const QDBusPendingCall &a) { return a.isFinished(); });
    };
    for (int round = 0; !allAnswered() && round < kMost; ++round)
      for (Started &b : backends)
        ASSERT_TRUE(package(b));
    // A machine too busy for the loop to start within the stream still has it answer.
    ASSERT_TRUE(testsupport::waitUntil(allAnswered));

    for (Started &b : backends) {
      const bool all = testsupport::waitUntil([&] {
        const QDBusMessage reply = program.call(control(b, QStringLiteral("Received")));
        b.received.clear();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
          reply.arguments().first().value<QDBusArgument>() >> b.received;
        return b.received.size() >= b.sent;
      });
      EXPECT_TRUE(all) << b.received.size() << " of " << b.sent;
    }
    program.unregisterService(ui);
    for (Started &b : backends)
      if (!testsupport::waitUntil([&] { return b.process->state() == QProcess::NotRunning; })) {
        b.process->kill();
        b.process->waitForFinished(2000);
      }
  }
  QDBusConnection::disconnectFromBus(connectionName);
  for (const Started &b : backends) {
    int firstOutOfPlace = -1;
    for (int i = 0; i < b.received.size() && firstOutOfPlace < 0; ++i)
      if (streamNumberIn(b.received.at(i)) != i)
        firstOutOfPlace = i;
    EXPECT_EQ(firstOutOfPlace, -1) << "position " << firstOutOfPlace << " holds package "
                                   << streamNumberIn(b.received.value(firstOutOfPlace)) << " of " << b.sent;
  }
}

} // namespace
