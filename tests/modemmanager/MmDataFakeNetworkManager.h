#pragma once

#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A fake NetworkManager (dbusmock's networkmanager template) on the private bus of an
// MmFakeService, managing one modem through the device that nm_data_template.py adds: its Udi
// names the ModemManager modem, it has an IPv4 address and byte counters the test sets.
class MmDataFakeNetworkManager {
public:
  static constexpr const char *kService = "org.freedesktop.NetworkManager";
  static constexpr const char *kManagerPath = "/org/freedesktop/NetworkManager";
  static constexpr const char *kSettingsPath = "/org/freedesktop/NetworkManager/Settings";
  static constexpr const char *kDevicePath = "/org/freedesktop/NetworkManager/Devices/modem0";

  explicit MmDataFakeNetworkManager(QString busAddress);
  ~MmDataFakeNetworkManager();

  // Starts the service with the modem's device; false when it cannot.
  bool start(const QString &modemPath);
  void setCounters(quint64 sent, quint64 received);
  void failActivations(bool fail);
  // The connections stored in the fake's settings, and one's settings as nested maps.
  QStringList connections() const;
  QVariantMap connectionSettings(const QString &path) const;
  // The methods called on an object, as "Name" (dbusmock's log, oldest first).
  QStringList calls(const QString &path) const;
  QStringList activeConnections() const;

  QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                    const QVariantList &args = {}) const;

private:
  QString address_;
  QString connectionName_;
  QProcess process_;
};
