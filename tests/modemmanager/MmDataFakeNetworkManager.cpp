#include "MmDataFakeNetworkManager.h"

#include "MmTypes.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
constexpr const char *kMockInterface = "org.freedesktop.DBus.Mock";

QString python() {
  if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
    return QStringLiteral("/usr/bin/python3");
  return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

bool ok(const QDBusMessage &reply) {
  if (reply.type() == QDBusMessage::ErrorMessage)
    qWarning("fake NetworkManager: %s", qPrintable(reply.errorMessage()));
  return reply.type() == QDBusMessage::ReplyMessage;
}
} // namespace

MmDataFakeNetworkManager::MmDataFakeNetworkManager(QString busAddress)
    : address_(std::move(busAddress)), connectionName_(testsupport::uniqueBusName(QStringLiteral("nm"))) {}

MmDataFakeNetworkManager::~MmDataFakeNetworkManager() {
  if (process_.state() != QProcess::NotRunning) {
    process_.terminate();
    if (!process_.waitForFinished(3000))
      process_.kill();
    process_.waitForFinished(1000);
  }
  QDBusConnection::disconnectFromBus(connectionName_);
}

bool MmDataFakeNetworkManager::start(const QString &modemPath) {
  if (!QDBusConnection::connectToBus(address_, connectionName_).isConnected())
    return false;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
  process_.setProcessEnvironment(env);
  process_.setStandardOutputFile(QProcess::nullDevice());
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(python(), {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                            QStringLiteral("networkmanager")});
  if (!process_.waitForStarted(5000))
    return false;
  QDBusConnection bus(connectionName_);
  if (!testsupport::waitUntil([&] { return bus.interface()->isServiceRegistered(QLatin1String(kService)).value(); },
                              15000))
    return false;
  return ok(call(QLatin1String(kManagerPath), QLatin1String(kMockInterface), QStringLiteral("AddTemplate"),
                 {QStringLiteral(QEL_NM_DATA_TEMPLATE), QVariantMap{{QStringLiteral("modem"), modemPath}}}));
}

QDBusMessage MmDataFakeNetworkManager::call(const QString &path, const QString &interface, const QString &method,
                                            const QVariantList &args) const {
  QDBusMessage msg = QDBusMessage::createMethodCall(QLatin1String(kService), path, interface, method);
  msg.setArguments(args);
  return QDBusConnection(connectionName_).call(msg, QDBus::Block, 10000);
}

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
  const MmInterfaceMap settings = qdbus_cast<MmInterfaceMap>(reply.arguments().first());
  for (auto it = settings.cbegin(); it != settings.cend(); ++it)
    out.insert(it.key(), it.value());
  return out;
}

QStringList MmDataFakeNetworkManager::calls(const QString &path) const {
  const QDBusMessage reply = call(path, QLatin1String(kMockInterface), QStringLiteral("GetCalls"));
  QStringList out;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return out;
  // a(tsav): time, method, arguments
  const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    arg.beginStructure();
    quint64 time = 0;
    QString method;
    QVariantList args;
    arg >> time >> method >> args;
    arg.endStructure();
    out << method;
  }
  arg.endArray();
  return out;
}

QStringList MmDataFakeNetworkManager::activeConnections() const {
  const QDBusMessage reply =
      call(QLatin1String(kManagerPath), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
           {QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("ActiveConnections")});
  QStringList out;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return out;
  const QVariant v = reply.arguments().first().value<QDBusVariant>().variant();
  for (const QDBusObjectPath &p : qdbus_cast<QList<QDBusObjectPath>>(v))
    out << p.path();
  return out;
}
