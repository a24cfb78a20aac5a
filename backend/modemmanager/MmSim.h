#pragma once

#include "MmArea.h"
#include "MmMapping.h"

#include <QDBusPendingCall>
#include <QTimer>
#include <functional>
#include <utility>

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

signals:
  // The card's properties as ModemManager read them (all of them when its object is first read,
  // the changed ones later): it reads a locked card only once unlocked, and some of its files
  // after the IMSI.
  void cardRead(const QVariantMap &properties);

private:
  QVariantMap modemProps() const;
  void watchSim();
  bool simRead() const;
  void report();
  void becameReady();
  void sendTries(int module = 1);
  // The PIN and PUK tries ModemManager shows now.
  std::pair<int, int> tries() const;
  // The tries after a refused code, to the program's `module`: ModemManager answers the call
  // before it has read the cost from the card, so they go out once they differ from `before`
  // (or after a moment, for a refusal that cost none). A refusal of the system's costs none and
  // is told at once.
  void sendTriesAfterRefusal(int module, std::pair<int, int> before);
  // Runs `done(ok)` when ModemManager answers the call made for `request`; a refusal of the
  // system's (no right to do it) is told to the program first.
  void whenAnswered(const UIMsg &request, const QDBusPendingCall &reply, std::function<void(bool)> done);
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
  QTimer triesPatience_;
  int triesModule_ = 1;
  // The last code ModemManager refused was refused by the system, not by the card.
  bool refusedBySystem_ = false;
  QString savedPin_;
};
