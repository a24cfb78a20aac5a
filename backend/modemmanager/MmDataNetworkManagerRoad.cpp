/*
 * Drives one NetworkManager bring-up at a time through a chain of asynchronous D-Bus calls: list
 * the devices, find the one that is this modem and is managed, update or add the program's
 * connection with the profile, activate it on that device, then poll the active connection every
 * second. session_ numbers each bring-up, and an answer is dropped unless it belongs to the
 * current session while the road is still active, so replies from an earlier attempt cannot act on
 * a new one. takeDown sets cancelled_, which each step checks so the chain ends with down instead
 * of going on. When NetworkManager is absent or manages no matching device, notManaging hands the
 * job back without touching the modem.
 */
#include "MmDataNetworkManagerRoad.h"

#include "DBusPropertiesProxy.h"
#include "ModemManagerModem.h"
#include "NmConnectionActiveProxy.h"
#include "NmDeviceProxy.h"
#include "NmDeviceStatisticsProxy.h"
#include "NmIp4ConfigProxy.h"
#include "NmManagerProxy.h"
#include "NmNames.h"
#include "NmSettingsConnectionProxy.h"
#include "NmSettingsProxy.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QUuid>

namespace {
constexpr uint kDeviceUnmanaged = 10;
constexpr uint kActivated = 2, kDeactivating = 3, kDeactivated = 4;
constexpr int kPollMs = 1000;
constexpr uint kStatisticsRefreshMs = 1000;
} // namespace

template <typename Reply, typename F> void MmDataNetworkManagerRoad::whenAnswered(const Reply &call, F &&then) {
  const int session = session_;
  auto *watcher = new QDBusPendingCallWatcher(call, this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, session, then = std::forward<F>(then)](QDBusPendingCallWatcher *w) {
            // The watcher is freed whether or not its answer still counts.
            w->deleteLater();
            if (session == session_ && active_)
              then(Reply(*w));
          });
}

MmDataNetworkManagerRoad::MmDataNetworkManagerRoad(ModemManagerModem &modem, QObject *parent)
    : MmDataRoad(parent), modem_(modem),
      manager_(new NmManagerProxy(NmNames::kService, NmNames::kManagerPath, modem.bus(), this)),
      settings_(new NmSettingsProxy(NmNames::kService, NmNames::kSettingsPath, modem.bus(), this)) {
  connect(&poll_, &QTimer::timeout, this, &MmDataNetworkManagerRoad::poll);
}

MmDataNetworkManagerRoad::~MmDataNetworkManagerRoad() = default;

QString MmDataNetworkManagerRoad::connectionId() {
  return QStringLiteral("connection-manager");
}

QString MmDataNetworkManagerRoad::connectionUuid() {
  // The same for every run, so the connection is found again and never added twice.
  static const QUuid kNamespace(QStringLiteral("{3f1c7a52-8d0e-4b7e-9a61-2c5d0f4e8b19}"));
  return QUuid::createUuidV5(kNamespace, connectionId()).toString(QUuid::WithoutBraces);
}

void MmDataNetworkManagerRoad::bringUp(const MmDataProfile &profile) {
  // Bumping session_ orphans every answer still pending from an earlier bring-up.
  const int session = ++session_;
  active_ = true;
  // refreshRateSet_ is cleared too, so the statistics refresh rate is asked for again on this
  // session's device.
  cancelled_ = up_ = refreshRateSet_ = false;
  profile_ = profile;
  device_.clear();
  activeConnection_.clear();
  ipInterface_.clear();
  address_.clear();
  statistics_.reset();
  poll_.stop();
  const QDBusConnectionInterface *bus = modem_.bus().interface();
  // Without a modem, or with NetworkManager not on the bus, no call is made at all.
  if (!modem_.hasModem() || !bus || !bus->isServiceRegistered(NmNames::kService).value()) {
    // Deferred so that the caller's bringUp returns before its notManaging handler starts the
    // Simple road; the session check drops it if a newer bring-up came first.
    QTimer::singleShot(0, this, [this, session] {
      if (session == session_)
        leaveToModemManager();
    });
    return;
  }
  whenAnswered(manager_->GetDevices(), [this](const QDBusPendingReply<QList<QDBusObjectPath>> &reply) {
    if (reply.isError())
      leaveToModemManager();
    else
      examineDevices(reply.value());
  });
}

void MmDataNetworkManagerRoad::leaveToModemManager() {
  // A cancel during the search ends with down rather than a handover, so the session closes
  // without trying the Simple road.
  if (cancelled_) {
    finishDown();
    return;
  }
  // Clearing active_ first drops any late answer of this session.
  active_ = false;
  emit notManaging();
}

void MmDataNetworkManagerRoad::getAll(const QString &path, const QString &interface,
                                      std::function<void(const QVariantMap *)> then) {
  // One proxy per call, freed together with its watcher once answered.
  auto *properties = new DBusPropertiesProxy(NmNames::kService, path, modem_.bus(), this);
  const int session = session_;
  auto *watcher = new QDBusPendingCallWatcher(properties->GetAll(interface), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, session, properties, then = std::move(then)](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            properties->deleteLater();
            if (session != session_ || !active_)
              return;
            const QDBusPendingReply<QVariantMap> reply = *w;
            const QVariantMap values = reply.isError() ? QVariantMap() : reply.value();
            // Errors reach `then` as null; the map it points to lives only during that call.
            then(reply.isError() ? nullptr : &values);
          });
}

void MmDataNetworkManagerRoad::examineDevices(QList<QDBusObjectPath> devices) {
  // Devices are tried one at a time in order; reaching the end without a match hands over to
  // ModemManager.
  if (devices.isEmpty()) {
    leaveToModemManager();
    return;
  }
  const QString path = devices.takeFirst().path();
  getAll(path, QLatin1String(NmDeviceProxy::staticInterfaceName()), [this, path, devices](const QVariantMap *device) {
    // A device counts only when its Udi is this modem's path, it is managed and its State is above
    // kDeviceUnmanaged, e.g. State 10 is rejected.
    const bool ours = device && device->value(QStringLiteral("Udi")).toString() == modem_.modemPath() &&
                      device->value(QStringLiteral("Managed")).toBool() &&
                      device->value(QStringLiteral("State")).toUInt() > kDeviceUnmanaged;
    if (!ours) {
      examineDevices(devices);
      return;
    }
    device_ = path;
    ipInterface_ = device->value(QStringLiteral("IpInterface")).toString();
    if (cancelled_)
      finishDown();
    else
      storeConnection();
  });
}

void MmDataNetworkManagerRoad::storeConnection() {
  // Built before the lookup so that both the update and the add carry the same profile.
  const MmInterfaceMap settings = profile_.networkManagerSettings(connectionId(), connectionUuid());
  whenAnswered(settings_->GetConnectionByUuid(connectionUuid()), [this, settings](
                                                                     const QDBusPendingReply<QDBusObjectPath> &found) {
    // Any lookup error is taken as no such connection and leads to adding one.
    if (found.isError()) {
      whenAnswered(settings_->AddConnection(settings), [this](const QDBusPendingReply<QDBusObjectPath> &added) {
        if (added.isError())
          failWith(added.error());
        else
          activate(added.value());
      });
      return;
    }
    const QDBusObjectPath path = found.value();
    auto *connection = new NmSettingsConnectionProxy(NmNames::kService, path.path(), modem_.bus(), this);
    // The connection proxy lives in the lambda until the update answers, then is freed.
    whenAnswered(connection->Update(settings), [this, path, connection](const QDBusPendingReply<> &updated) {
      connection->deleteLater();
      if (updated.isError())
        failWith(updated.error());
      else
        activate(path);
    });
  });
}

void MmDataNetworkManagerRoad::activate(const QDBusObjectPath &connection) {
  if (cancelled_) {
    finishDown();
    return;
  }
  whenAnswered(manager_->ActivateConnection(connection, QDBusObjectPath(device_), QDBusObjectPath(QStringLiteral("/"))),
               [this](const QDBusPendingReply<QDBusObjectPath> &reply) {
                 if (reply.isError()) {
                   failWith(reply.error());
                   return;
                 }
                 // The path is stored before the cancel check so that the connection just
                 // activated can still be deactivated.
                 activeConnection_ = reply.value().path();
                 if (cancelled_) {
                   deactivate();
                   return;
                 }
                 // The first poll runs at once, then every kPollMs.
                 poll();
                 poll_.start(kPollMs);
               });
}

void MmDataNetworkManagerRoad::poll() {
  getAll(activeConnection_, QLatin1String(NmConnectionActiveProxy::staticInterfaceName()),
         [this](const QVariantMap *active) {
           // An active connection that is gone was deactivated.
           const uint state = active ? active->value(QStringLiteral("State")).toUInt() : kDeactivated;
           // Deactivating or Deactivated after an up or a cancel is an ordinary end; before
           // either, the activation failed.
           if (state >= kDeactivating) {
             if (up_ || cancelled_)
               finishDown();
             else
               fail(QStringLiteral("NetworkManager could not activate the connection"));
             return;
           }
           // Other states wait for the next poll; a cancelled session only waits for the
           // deactivation to show.
           if (state != kActivated || cancelled_)
             return;
           // up is emitted only once, after the first reading of counters and address, so MmData's
           // baseline already has figures.
           readFigures([this] {
             if (up_)
               return;
             up_ = true;
             emit up();
           });
         });
}

void MmDataNetworkManagerRoad::readFigures(std::function<void()> done) {
  if (!refreshRateSet_) {
    // NetworkManager counts a device's bytes only while someone asked for a refresh rate.
    refreshRateSet_ = true;
    auto *properties = new DBusPropertiesProxy(NmNames::kService, device_, modem_.bus(), this);
    auto *watcher = new QDBusPendingCallWatcher(
        properties->Set(QLatin1String(NmDeviceStatisticsProxy::staticInterfaceName()), QStringLiteral("RefreshRateMs"),
                        QDBusVariant(kStatisticsRefreshMs)),
        this);
    // The Set answer is not checked; the statistics read below shows whether counting is on.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [properties](QDBusPendingCallWatcher *w) {
      w->deleteLater();
      properties->deleteLater();
    });
  }
  getAll(
      device_, QLatin1String(NmDeviceStatisticsProxy::staticInterfaceName()),
      [this, done = std::move(done)](const QVariantMap *statistics) {
        // Statistics count only while RefreshRateMs is above 0; otherwise counters() falls back to
        // the interface's files.
        if (statistics && statistics->value(QStringLiteral("RefreshRateMs")).toUInt() > 0)
          statistics_ = MmDataMeter::Counters{statistics->value(QStringLiteral("TxBytes")).toULongLong(),
                                              statistics->value(QStringLiteral("RxBytes")).toULongLong()};
        else
          statistics_.reset();
        getAll(device_, QLatin1String(NmDeviceProxy::staticInterfaceName()), [this, done](const QVariantMap *device) {
          if (!device) {
            done();
            return;
          }
          // Refreshed on each poll, since counters() may read this interface's files.
          ipInterface_ = device->value(QStringLiteral("IpInterface")).toString();
          const QString ip4 = mmValue<QDBusObjectPath>(device->value(QStringLiteral("Ip4Config"))).path();
          // Without an IPv4 configuration the address stays as it was.
          if (ip4.isEmpty() || ip4 == QLatin1String("/")) {
            done();
            return;
          }
          getAll(ip4, QLatin1String(NmIp4ConfigProxy::staticInterfaceName()), [this, done](const QVariantMap *config) {
            if (config) {
              const MmVariantMapList addresses =
                  mmValue<MmVariantMapList>(config->value(QStringLiteral("AddressData")));
              // Only the first address is reported; an empty list clears it.
              address_ =
                  addresses.isEmpty() ? QString() : addresses.first().value(QStringLiteral("address")).toString();
            }
            // done is reached on each path that is not dropped, so up is not held back by a
            // missing device or address.
            done();
          });
        });
      });
}

void MmDataNetworkManagerRoad::takeDown() {
  if (!active_ || cancelled_)
    return;
  cancelled_ = true;
  // Before the activation answered, the step under way sees the cancel and ends the bring-up.
  if (!activeConnection_.isEmpty())
    deactivate();
}

void MmDataNetworkManagerRoad::deactivate() {
  whenAnswered(manager_->DeactivateConnection(QDBusObjectPath(activeConnection_)),
               [this](const QDBusPendingReply<> &) { finishDown(); });
}

void MmDataNetworkManagerRoad::finishDown() {
  // Only the first end of a session emits; later ones find active_ already false.
  if (!active_)
    return;
  active_ = up_ = false;
  poll_.stop();
  emit down();
}

void MmDataNetworkManagerRoad::failWith(const QDBusError &error) {
  modem_.tellIfRefusedBySystem(error, &request_);
  fail(error.message());
}

void MmDataNetworkManagerRoad::fail(const QString &why) {
  if (!active_)
    return;
  active_ = up_ = false;
  poll_.stop();
  emit failed(why);
}

std::optional<MmDataMeter::Counters> MmDataNetworkManagerRoad::counters() {
  // NetworkManager's statistics win over the interface's files whenever they were read.
  if (statistics_)
    return statistics_;
  return MmDataMeter::readInterface(ipInterface_, interfaceRoot_);
}
