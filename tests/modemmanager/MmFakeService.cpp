#include "MmFakeService.h"

#include "DbusMockCalls.h"
#include "MmTypes.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

using DbusMockCalls::kMockInterface;
using DbusMockCalls::python;

// The UUID gives each instance its own named connection, so two fakes in one process never share
// QDBusConnection's connection registry; the types are registered before any call marshals an
// MmInterfaceMap.
MmFakeService::MmFakeService() : connectionName_(QStringLiteral("mmfake-") + QUuid::createUuid().toString()) {
  registerMmTypes();
}

MmFakeService::~MmFakeService() {
  // The daemon is stopped before the connection is dropped, because stopModemManager() polls
  // modemManagerRunning() over bus().
  stopModemManager();
  QDBusConnection::disconnectFromBus(connectionName_);
  // Only the names exportEnvironment() put are unset; other variables of the process are left
  // alone.
  for (const QString &name : exported_)
    qunsetenv(name.toLatin1().constData());
}

bool MmFakeService::available() {
  // The static local runs the probe once per process and caches its answer for every later call.
  static const bool ok = [] {
    // Both tools must be found before any process is spawned; without them no probe runs.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() || python().isEmpty())
      return false;
    QProcess probe;
    probe.start(python(), {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    // The interpreter's start is slow on a busy machine: waited for as long as it works.
    testsupport::whileItWorks(probe, [&] { return probe.state() == QProcess::NotRunning; });
    // A probe that is still running when whileItWorks gives up counts as unavailable, as does a
    // failed import, which exits with a nonzero code.
    return probe.state() == QProcess::NotRunning && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
  }();
  return ok;
}

bool MmFakeService::start(bool withModemManager) {
  // Cleared first so that a reason left by an earlier failed start is never reported for this one.
  whyNot_.clear();
  if (!available()) {
    whyNot_ = QStringLiteral("no dbus-daemon or python3-dbusmock");
    return false;
  }
  // bus_.start() answers an empty string on success and the reason otherwise.
  if (const QString why = bus_.start(); !why.isEmpty()) {
    whyNot_ = why;
    return false;
  }
  // The connection is registered under connectionName_, which bus() and therefore every later call
  // look up.
  if (!QDBusConnection::connectToBus(address(), connectionName_).isConnected()) {
    whyNot_ = QStringLiteral("no connection to the private bus at ") + address();
    return false;
  }
  // With withModemManager false, a running bus alone counts as success.
  return !withModemManager || startModemManager();
}

bool MmFakeService::startModemManager() {
  // Starting or Running both count as success, so a repeated call never spawns a second daemon.
  if (modemManager_.state() != QProcess::NotRunning)
    return true;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child inherits this process's environment, with the system bus address pointed at the
  // private bus so that the template registers there.
  env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address());
  modemManager_.setProcessEnvironment(env);
  // dbusmock logs every call on its output; the calls are read back through GetCalls instead.
  modemManager_.setStandardOutputFile(QProcess::nullDevice());
  // stderr stays visible in the test output, so errors from the template can be seen.
  modemManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  modemManager_.start(python(),
                      {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                       testsupport::sourcePath(QStringLiteral("tests/modemmanager/modemmanager_template.py"))});
  // The interpreter's start is slow on a busy machine: waited for as long as it works.
  if (!testsupport::whileItWorks(modemManager_, [&] { return modemManagerRunning(); })) {
    // Success means the service name is registered on the bus, not merely that the interpreter
    // started.
    whyNot_ =
        QStringLiteral("the fake ModemManager did not come onto the bus: ") + testsupport::helperEnd(modemManager_);
    return false;
  }
  return true;
}

void MmFakeService::stopModemManager() {
  // With no process there is nothing to stop; otherwise the wait lets a following start or check
  // see the name gone, and its result is not checked.
  if (modemManager_.state() == QProcess::NotRunning)
    return;
  DbusMockCalls::stop(modemManager_);
  testsupport::waitUntil([&] { return !modemManagerRunning(); });
}

bool MmFakeService::modemManagerRunning() const {
  // interface() is null when start() never connected; the answer is then false instead of a crash.
  QDBusConnectionInterface *iface = bus().interface();
  return iface && iface->isServiceRegistered(QLatin1String(kService)).value();
}

QDBusConnection MmFakeService::bus() const {
  // Looks up the named connection; before start() it is an unconnected one.
  return QDBusConnection(connectionName_);
}

QStringList MmFakeService::environment() const {
  // Entries are "NAME=value", the form exportEnvironment() splits.
  return {QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=") + address(), QStringLiteral("QEL_MODEM=modemmanager")};
}

void MmFakeService::exportEnvironment() {
  for (const QString &entry : environment()) {
    // Only the first '=' separates the name: "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/x" gives the
    // value "unix:path=/x".
    const QString name = entry.section(QLatin1Char('='), 0, 0);
    qputenv(name.toLatin1().constData(), entry.section(QLatin1Char('='), 1).toUtf8());
    exported_ << name;
  }
}

QDBusMessage MmFakeService::call(const QString &path, const QString &interface, const QString &method,
                                 const QVariantList &args) const {
  // Every call is addressed to kService, so only the fake's objects can be reached.
  QDBusMessage msg = QDBusMessage::createMethodCall(QLatin1String(kService), path, interface, method);
  msg.setArguments(args);
  // Blocks for at most 10000 ms; a timeout or a missing daemon yields an error reply, which ok()
  // treats as failure.
  return bus().call(msg, QDBus::Block, 10000);
}

QDBusMessage MmFakeService::mock(const QString &path, const QString &method, const QVariantList &args) const {
  return call(path, QLatin1String(kMockInterface), method, args);
}

namespace {
// dbusmock expects a{sa{sv}}, so each value is turned into a map; a value that is not a map
// becomes an empty one.
MmInterfaceMap interfaceMap(const QVariantMap &map) {
  MmInterfaceMap out;
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    out.insert(it.key(), it.value().toMap());
  return out;
}
bool ok(const QDBusMessage &reply) {
  return DbusMockCalls::ok(reply, "ModemManager");
}
} // namespace

QString MmFakeService::addModem(const QVariantMap &overrides) {
  const QDBusMessage reply =
      mock(QLatin1String(kManagerPath), QStringLiteral("AddModem"), {QVariant::fromValue(interfaceMap(overrides))});
  // An error reply or a reply without arguments gives an empty path; otherwise the first argument
  // is the new modem's object path.
  if (!ok(reply) || reply.arguments().isEmpty())
    return {};
  return reply.arguments().first().value<QDBusObjectPath>().path();
}

bool MmFakeService::removeModem(const QString &modemPath) {
  return ok(mock(QLatin1String(kManagerPath), QStringLiteral("RemoveModem"),
                 {QVariant::fromValue(QDBusObjectPath(modemPath))}));
}

// For example ".../ModemManager1/Modem/0" becomes ".../ModemManager1/SIM/0"; a path without
// "/Modem/" comes back unchanged.
QString MmFakeService::simPath(const QString &modemPath) {
  QString path = modemPath;
  return path.replace(QStringLiteral("/Modem/"), QStringLiteral("/SIM/"));
}

bool MmFakeService::setProperties(const QString &path, const QString &interface, const QVariantMap &properties) {
  // These template methods live on the manager and take the target object's path as their first
  // argument.
  return ok(mock(QLatin1String(kManagerPath), QStringLiteral("SetProperties"),
                 {QVariant::fromValue(QDBusObjectPath(path)), interface, properties}));
}

bool MmFakeService::setPropertiesQuietly(const QString &path, const QString &interface, const QVariantMap &properties) {
  return ok(mock(QLatin1String(kManagerPath), QStringLiteral("SetPropertiesQuietly"),
                 {QVariant::fromValue(QDBusObjectPath(path)), interface, properties}));
}

bool MmFakeService::addInterfaces(const QString &modemPath, const QVariantMap &interfaces) {
  return ok(mock(QLatin1String(kManagerPath), QStringLiteral("AddInterfaces"),
                 {QVariant::fromValue(QDBusObjectPath(modemPath)), QVariant::fromValue(interfaceMap(interfaces))}));
}

bool MmFakeService::removeInterfaces(const QString &modemPath, const QStringList &interfaces) {
  return ok(mock(QLatin1String(kManagerPath), QStringLiteral("RemoveInterfaces"),
                 {QVariant::fromValue(QDBusObjectPath(modemPath)), interfaces}));
}

bool MmFakeService::addObject(const QString &path, const QString &interface, const QVariantMap &properties) {
  return ok(mock(QLatin1String(kManagerPath), QStringLiteral("AddPlainObject"), {path, interface, properties}));
}

bool MmFakeService::removeObject(const QString &path) {
  return ok(mock(QLatin1String(kManagerPath), QStringLiteral("RemoveObject"), {path}));
}

bool MmFakeService::setRefused(const QString &interface, const QString &method, bool refused) {
  return ok(mock(QLatin1String(kManagerPath), QStringLiteral("SetRefused"), {interface, method, refused}));
}

bool MmFakeService::addMethod(const QString &path, const QString &interface, const QString &name,
                              const QString &inSignature, const QString &outSignature, const QString &code) {
  // Unlike the other methods, AddMethod is sent to `path` itself, because dbusmock adds the method
  // to the object it is called on.
  return ok(mock(path, QStringLiteral("AddMethod"), {interface, name, inSignature, outSignature, code}));
}

bool MmFakeService::emitSignal(const QString &path, const QString &interface, const QString &name,
                               const QString &signature, const QVariantList &args) {
  QVariantList wrapped;
  // Each argument is wrapped as a variant so the list goes out as av; `signature` tells dbusmock
  // how to convert them.
  for (const QVariant &a : args)
    wrapped << QVariant::fromValue(QDBusVariant(a));
  return ok(mock(path, QStringLiteral("EmitSignal"), {interface, name, signature, wrapped}));
}

QStringList MmFakeService::calls(const QString &path, bool withArgs) const {
  return DbusMockCalls::names(mock(path, QStringLiteral("GetCalls"), {}), withArgs);
}

QStringList MmFakeService::ussdCalls(const QString &modemPath) const {
  QStringList out;
  // The filter is by name prefix and keeps dbusmock's order; the arguments come along because
  // calls() is asked withArgs.
  for (const QString &c : calls(modemPath, true))
    if (c.startsWith(QLatin1String("Initiate")) || c.startsWith(QLatin1String("Respond")) ||
        c.startsWith(QLatin1String("Cancel")))
      out << c;
  return out;
}

bool MmFakeService::clearCalls(const QString &path) {
  // Empties the object's log, so a later calls() sees only what the backend did afterwards.
  return ok(mock(path, QStringLiteral("ClearCalls"), {}));
}

QString MmFakeService::fakeState(const QString &modemPath, const QString &key) const {
  const QDBusMessage reply = mock(QLatin1String(kManagerPath), QStringLiteral("FakeState"),
                                  {QVariant::fromValue(QDBusObjectPath(modemPath)), key});
  // An error reply or a missing argument both give an empty string.
  return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
}
