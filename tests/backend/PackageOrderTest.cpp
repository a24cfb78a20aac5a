// Packages that reach the backend while it starts are handled in the order they were sent.
#include "BusNames.h"
#include "HeldStart.h"
#include "PackageModem.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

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
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
    GTEST_SKIP() << "no dbus-daemon";
  testsupport::PrivateBus bus;
  const QString why = bus.start();
  ASSERT_TRUE(why.isEmpty()) << why.toStdString();
  QTemporaryDir dir;
  const QString holdFile = dir.filePath(QStringLiteral("go"));
  // The backend keeps the last 10000 packages it received and gives them back in one answer: the
  // stream stays well below that.
  constexpr int kBackends = 8, kBefore = 50, kMost = 2000;
  std::vector<heldstart::Held> backends(kBackends);
  std::vector<QByteArrayList> received(kBackends);
  const QString ui = testsupport::uniqueBusName("ui");
  const QString connectionName = QStringLiteral("package-order");
  {
    QDBusConnection program = QDBusConnection::connectToBus(bus.address(), connectionName);
    ASSERT_TRUE(program.isConnected());
    ASSERT_TRUE(program.registerService(ui));
    const auto control = [&](const heldstart::Held &b, const QString &method) {
      return QDBusMessage::createMethodCall(b.name, QLatin1String(BusNames::kSimulatorPath),
                                            QLatin1String(BusNames::kSimulatorInterface), method);
    };
    const auto package = [&](heldstart::Held &b) {
      QDBusMessage c = QDBusMessage::createMethodCall(b.name, QLatin1String(BusNames::kPackagePath),
                                                      QLatin1String(BusNames::kPackageInterface),
                                                      QLatin1String(BusNames::kPackageMethod));
      c << PackageModem::makePackage(900, 1, 1, 0, QByteArray::number(b.sent++)).encode();
      c.setAutoStartService(false);
      return program.send(c);
    };
    heldstart::Launch launch{testsupport::buildBundlePath() + QStringLiteral("/bin/vArivevorer"),
                             QStringLiteral("be"),
                             QStringLiteral("QEL_BACKEND_BUS_NAME"),
                             QStringLiteral("QEL_BACKEND_HOLD_FILE"),
                             holdFile,
                             QProcessEnvironment::systemEnvironment()};
    launch.env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    launch.env.insert(QStringLiteral("QEL_UI_BUS_NAME"), ui);
    launch.env.insert(QStringLiteral("QEL_BUNDLE_DIR"), testsupport::buildBundlePath());
    launch.env.insert(QStringLiteral("QEL_MODEMLIST_DIR"), dir.path());
    ASSERT_NO_FATAL_FAILURE(heldstart::startHeld(backends, launch));
    // The stream goes on until every backend's loop has answered (or a bound is reached).
    ASSERT_NO_FATAL_FAILURE(heldstart::streamThroughStart(
        program, backends, holdFile, kBefore, kMost, package,
        [&](const heldstart::Held &b) { return control(b, QStringLiteral("Received")); }));

    for (int i = 0; i < kBackends; ++i) {
      const bool all = testsupport::waitUntil([&] {
        const QDBusMessage reply = program.call(control(backends[i], QStringLiteral("Received")));
        received[i].clear();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
          reply.arguments().first().value<QDBusArgument>() >> received[i];
        return received[i].size() >= backends[i].sent;
      });
      EXPECT_TRUE(all) << received[i].size() << " of " << backends[i].sent;
    }
    program.unregisterService(ui);
    heldstart::waitForEnd(backends);
  }
  QDBusConnection::disconnectFromBus(connectionName);
  for (int b = 0; b < kBackends; ++b) {
    int firstOutOfPlace = -1;
    for (int i = 0; i < received[b].size() && firstOutOfPlace < 0; ++i)
      if (streamNumberIn(received[b].at(i)) != i)
        firstOutOfPlace = i;
    EXPECT_EQ(firstOutOfPlace, -1) << "position " << firstOutOfPlace << " holds package "
                                   << streamNumberIn(received[b].value(firstOutOfPlace)) << " of " << backends[b].sent;
  }
}

} // namespace
