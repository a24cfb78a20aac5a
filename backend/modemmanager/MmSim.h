#pragma once

#include "MmArea.h"
#include "MmMapping.h"

#include <QTimer>

class MmObjectWatch;

// The SIM card: whether there is one, its PIN and PUK state and tries (UnlockRequired,
// UnlockRetries), entering the PIN or PUK, the PIN lock on and off, changing the PIN, and once
// the card is ready its IMSI and home network (7/43, 7/58). The card's own properties (ICCID,
// IMSI, operator) come from the SIM object, which this area follows; other areas read them with
// `simProperties()`. The card is reported the way the simulated modem reports it, and "SIM ready"
// (the modem's onSimReady hooks) is run once per ready card.
class MmSim : public MmArea {
  Q_OBJECT
public:
  explicit MmSim(ModemManagerModem &modem);

  void deviceArrived() override;
  void deviceLeft() override;
  void propertiesChanged(const QString &interface, const QVariantMap &changed) override;

  bool isReady() const { return ready_; }
  QVariantMap simProperties() const;

private:
  QVariantMap modemProps() const;
  void watchSim();
  bool simRead() const;
  void report();
  void becameReady();
  void sendTries(int module = 1);
  void sendPinLockStatus();
  void pushImsi();
  void pushHomeMcc();

  void enterPin(const UIMsg &m);
  void enterPuk(const UIMsg &m);
  void changePin(const UIMsg &m);
  void setPinLock(const UIMsg &m);

  MmObjectWatch *sim_ = nullptr;
  bool simUnreadable_ = false;
  MmMapping::Card reported_ = MmMapping::Card::Unknown;
  bool present_ = false;
  bool ready_ = false;
  // The card was unlocked: the ready report waits for ModemManager to read the unlocked card.
  bool unlocking_ = false;
  QTimer readyPatience_;
  QString savedPin_;
};
