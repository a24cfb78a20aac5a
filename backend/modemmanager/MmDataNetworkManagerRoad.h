#pragma once

#include "MmDataRoad.h"
#include "MmTypes.h"

#include <QDBusObjectPath>
#include <QTimer>

#include <functional>

class QDBusError;
class ModemManagerModem;
class NmManagerProxy;
class NmSettingsProxy;

// NetworkManager connects the modem when it manages it: the profile becomes the program's own
// "gsm" connection (added once, updated at every connect), activated on the modem's device and
// deactivated on disconnect. While it is active, the road reads the active connection's state,
// the device's byte counters (its statistics, else its interface's) and its IPv4 address once a
// second.
class MmDataNetworkManagerRoad : public MmDataRoad {
  Q_OBJECT
public:
  MmDataNetworkManagerRoad(ModemManagerModem &modem, QObject *parent = nullptr);
  ~MmDataNetworkManagerRoad() override;

  void bringUp(const MmDataProfile &profile) override;
  void takeDown() override;
  QString address() override { return address_; }
  std::optional<MmDataMeter::Counters> counters() override;

  void setInterfaceRoot(const QString &root) { interfaceRoot_ = root; }

  // The connection NetworkManager keeps for the program.
  static QString connectionId();
  static QString connectionUuid();

signals:
  // NetworkManager is absent or does not manage this modem; nothing was done.
  void notManaging();

private:
  void leaveToModemManager();
  // Reads every property of one interface of a NetworkManager object; `then` gets null when it
  // cannot be read, and runs only for the bring-up that asked.
  void getAll(const QString &path, const QString &interface, std::function<void(const QVariantMap *)> then);
  void examineDevices(QList<QDBusObjectPath> devices);
  void storeConnection();
  void activate(const QDBusObjectPath &connection);
  void poll();
  void readFigures(std::function<void()> done);
  void deactivate();
  void finishDown();
  void fail(const QString &why);
  // A call refused: a refusal of the system's (no right to connect) is told to the program first.
  void failWith(const QDBusError &error);
  // Runs `then` for the answer of `call` if it still belongs to this bring-up.
  template <typename Reply, typename F> void whenAnswered(const Reply &call, F &&then);

  ModemManagerModem &modem_;
  NmManagerProxy *manager_;
  NmSettingsProxy *settings_;
  MmDataProfile profile_;
  QString device_;
  QString activeConnection_;
  QString ipInterface_;
  QString address_;
  std::optional<MmDataMeter::Counters> statistics_;
  QString interfaceRoot_ = QStringLiteral("/sys/class/net");
  QTimer poll_;
  int session_ = 0;
  bool active_ = false;
  bool cancelled_ = false;
  bool up_ = false;
  bool refreshRateSet_ = false;
};
