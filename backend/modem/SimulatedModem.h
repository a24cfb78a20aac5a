#pragma once

#include "PackageModem.h"
#include "SimCard.h"

#include <QList>
#include <QVariantMap>

// A modem that lives in memory, set up from a scenario dictionary (a plist) and steered at run
// time through the simulator's control methods.
class SimulatedModem : public PackageModem {
  Q_OBJECT
public:
  explicit SimulatedModem(QVariantMap scenario, QObject *parent = nullptr);

  void programAppeared() override;

  // Control
  void plug();
  void unplug();
  void reset();
  // Swaps the SIM as a user would: the device leaves and comes back with the new card.
  void insertSim(const QVariantMap &sim);
  // Replaces the whole scenario and replays the device's start.
  void loadScenario(const QVariantMap &scenario);
  bool isPlugged() const { return plugged_; }
  const QVariantMap &scenario() const { return scenario_; }
  const SimCard &sim() const { return sim_; }
  // The card reports another IMSI (until the scenario is replaced).
  void setImsi(const QString &imsi) { sim_.setImsi(imsi); }
  // PIN checks wait unanswered while held; let go, each is answered in turn: one asked of a card
  // taken out since (a plug, a card put in) is answered as failed, with no try spent (the card it
  // was for went). The scenario's "HoldPinChecks" holds them from the start.
  void holdPinChecks(bool hold);

private:
  void registerHandlers();

  QString imei() const;
  void announceDevice();
  void sendDeviceStatus();
  void reportSim();
  void sendTries(int module = 1);
  void sendPinLockStatus();
  void simBecameReady();
  void checkPin(const QString &pin);

  struct HeldPinCheck {
    QString pin;
    int insertion = 0;
  };
  bool holdPinChecks_ = false;
  QList<HeldPinCheck> heldPinChecks_;
  int insertions_ = 0;

  QVariantMap initialScenario_;
  QVariantMap scenario_;
  SimCard sim_;
  bool plugged_ = true;
  bool programSeen_ = false;
};
