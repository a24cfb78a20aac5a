/*
 * Runs the dbusmock NetworkManager template as a Python child process on a given bus and drives it
 * through a named D-Bus connection of its own. start must come first. It opens that connection,
 * launches the interpreter with its system bus pointed at the given address, waits for the service
 * name to appear, and loads nm_data_template.py with the modem path. Every other method goes
 * through call, which sends one blocking method call to the fixed service name. The destructor
 * stops the child and drops the named connection.
 */
#include "MmDataFakeNetworkManager.h"

#include "DbusMockCalls.h"
#include "HelperProcess.h"
#include "MmTypes.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>

using DbusMockCalls::kMockInterface;

namespace {
// Passes the label "NetworkManager" along to the shared check of a mock reply.
bool ok(const QDBusMessage &reply) {
  return DbusMockCalls::ok(reply, "NetworkManager");
}
} // namespace

// uniqueBusName gives each instance its own connection name, so two fakes or tests can hold
// connections to the same address without one reusing the other's.
MmDataFakeNetworkManager::MmDataFakeNetworkManager(QString busAddress)
    : address_(std::move(busAddress)), connectionName_(testsupport::uniqueBusName(QStringLiteral("nm"))) {}

// Both steps run even when start returned early, so a half-started fake is still stopped and
// disconnected.
MmDataFakeNetworkManager::~MmDataFakeNetworkManager() {
  DbusMockCalls::stop(process_);
  QDBusConnection::disconnectFromBus(connectionName_);
}

bool MmDataFakeNetworkManager::start(const QString &modemPath) {
  // Nothing is spawned when the bus address cannot be reached.
  if (!QDBusConnection::connectToBus(address_, connectionName_).isConnected())
    return false;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The template's service goes on the system bus, so pointing the child's system bus at the test
  // bus places the fake there.
  env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
  process_.setProcessEnvironment(env);
  // Stdout is discarded, while stderr is forwarded so interpreter errors still show in the test
  // log.
  process_.setStandardOutputFile(QProcess::nullDevice());
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(DbusMockCalls::python(), {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                           QStringLiteral("--template"), QStringLiteral("networkmanager")});
  QDBusConnection bus(connectionName_);
  // The interpreter's start is slow on a busy machine: waited for as long as it works.
  if (!testsupport::whileItWorks(process_,
                                 [&] { return bus.interface()->isServiceRegistered(QLatin1String(kService)).value(); }))
    return false;
  // The mock interface exists only once the service is registered, so AddTemplate has to wait for
  // it; the template receives the modem path under the key "modem".
  return ok(call(QLatin1String(kManagerPath), QLatin1String(kMockInterface), QStringLiteral("AddTemplate"),
                 {testsupport::sourcePath(QStringLiteral("tests/modemmanager/nm_data_template.py")),
                  QVariantMap{{QStringLiteral("modem"), modemPath}}}));
}

QDBusMessage MmDataFakeNetworkManager::call(const QString &path, const QString &interface, const QString &method,
                                            const QVariantList &args) const {
  QDBusMessage msg = QDBusMessage::createMethodCall(QLatin1String(kService), path, interface, method);
  msg.setArguments(args);
  // Blocks for at most 10000 ms; an error or timeout comes back as an error message, so callers
  // check reply.type().
  return QDBusConnection(connectionName_).call(msg, QDBus::Block, 10000);
}

// The reply check's result is dropped, so callers get no sign of failure.
void MmDataFakeNetworkManager::setCounters(quint64 sent, quint64 received) {
  ok(call(QLatin1String(kManagerPath), QLatin1String(kMockInterface), QStringLiteral("SetModemCounters"),
          {QVariant::fromValue(sent), QVariant::fromValue(received)}));
}

void MmDataFakeNetworkManager::failActivations(bool fail) {
  ok(call(QLatin1String(kManagerPath), QLatin1String(kMockInterface), QStringLiteral("FailActivations"), {fail}));
}

QStringList MmDataFakeNetworkManager::connections() const {
  const QDBusMessage reply =
      call(QLatin1String(kSettingsPath), QStringLiteral("org.freedesktop.NetworkManager.Settings"),
           QStringLiteral("ListConnections"));
  QStringList out;
  // An error reply or one without arguments gives the same empty list as a fake with no stored
  // connections.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return out;
  for (const QDBusObjectPath &p : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().first()))
    out << p.path();
  return out;
}

QVariantMap MmDataFakeNetworkManager::connectionSettings(const QString &path) const {
  const QDBusMessage reply =
      call(path, QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"), QStringLiteral("GetSettings"));
  QVariantMap out;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return out;
  // Each top-level settings group is copied in as one entry, so callers reach a key with
  // value("gsm").toMap().
  const MmInterfaceMap settings = qdbus_cast<MmInterfaceMap>(reply.arguments().first());
  for (auto it = settings.cbegin(); it != settings.cend(); ++it)
    out.insert(it.key(), it.value());
  return out;
}

QStringList MmDataFakeNetworkManager::calls(const QString &path) const {
  // GetCalls is asked of the given object's mock interface, and names reduces its log to method
  // names.
  return DbusMockCalls::names(call(path, QLatin1String(kMockInterface), QStringLiteral("GetCalls")), false);
}

QStringList MmDataFakeNetworkManager::activeConnections() const {
  const QDBusMessage reply =
      call(QLatin1String(kManagerPath), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
           {QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("ActiveConnections")});
  QStringList out;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return out;
  // Properties.Get wraps the value in a D-Bus variant, which has to be unwrapped before the object
  // paths can be cast out.
  const QVariant v = reply.arguments().first().value<QDBusVariant>().variant();
  for (const QDBusObjectPath &p : qdbus_cast<QList<QDBusObjectPath>>(v))
    out << p.path();
  return out;
}
