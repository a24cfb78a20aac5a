#pragma once

#include "MmDataRoad.h"

class QDBusError;
class ModemManagerModem;
class MmObjectWatch;
class MmSimpleProxy;

// ModemManager connects the modem itself (Simple.Connect with the profile's APN and account)
// and the bearer it answers with tells the link's state, address and counters. The counters are
// the bearer's network interface's when the system shows it, else the bearer's own statistics.
class MmDataSimpleRoad : public MmDataRoad {
  Q_OBJECT
public:
  MmDataSimpleRoad(ModemManagerModem &modem, QObject *parent = nullptr);
  ~MmDataSimpleRoad() override;

  void bringUp(const MmDataProfile &profile) override;
  void takeDown() override;
  QString address() override;
  std::optional<MmDataMeter::Counters> counters() override;

  void setInterfaceRoot(const QString &root) { interfaceRoot_ = root; }

private:
  void connected(const QString &bearer);
  void disconnectBearer();
  void watchBearer(const QString &bearer);
  void finishDown();
  void fail(const QString &why);
  // A call refused: a refusal of the system's (no right to connect) is told to the program first.
  void failWith(const QDBusError &error);

  ModemManagerModem &modem_;
  MmSimpleProxy *simple_ = nullptr;
  MmObjectWatch *bearer_ = nullptr;
  QString bearerPath_;
  QString interfaceRoot_ = QStringLiteral("/sys/class/net");
  // Bumped at every bring-up, so answers of an earlier one are ignored.
  int session_ = 0;
  bool active_ = false;
  bool connecting_ = false;
  bool cancelled_ = false;
  bool up_ = false;
};
