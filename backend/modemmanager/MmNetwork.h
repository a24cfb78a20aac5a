#pragma once

#include "MmArea.h"

// The network: registration, operator code and name, roaming and access technology (the
// registration reports 7/37 and 7/39, the serving-network report 7/38, the card's files 7/40 to
// 7/42), the signal level (7/36, from SignalQuality), the preferred modes (513/76, 513/81, set
// with 513/77 through SetCurrentModes) and bands (513/82, 513/83 through SetCurrentBands), the
// network scan (513/79) and manual or automatic registration (513/80, 513/77). Once the card is
// ready it enables the modem, so that it registers, and reports the network; afterwards every
// change ModemManager tells is reported as a device reports it. The card's ICCID and provider name
// go out again whenever ModemManager reads them anew: it reads a locked card only once unlocked,
// and the provider name after the card counts as ready. The packages are built by the
// simulated modem's payload functions from MmMapping::scenario().
class MmNetwork : public MmArea {
  Q_OBJECT
public:
  explicit MmNetwork(ModemManagerModem &modem);

  void deviceArrived() override;
  void propertiesChanged(const QString &interface, const QVariantMap &changed) override;
  void interfacesAdded(const QStringList &interfaces) override;

  // The MM band set of one of the settings window's band tags (its frequency list); empty for
  // an unknown tag.
  static QList<uint> bandsOfTag(int tag);
  // The tag whose band set is exactly `bands`; -1 for none.
  static int tagOfBands(const QList<uint> &bands);

private:
  QVariantMap scenario() const;
  bool simReady() const;
  void enableModem();
  void pushCardFiles();
  void pushIccid();
  void cardRead(const QVariantMap &properties);
  void pushPlmn();
  void pushRegistration();
  void rereadIfUnknown();
  void pushSignal();
  void pushModes();
  void setModes(const UIMsg &m);
  void scan(const UIMsg &m);
  void registerOn(const UIMsg &m, const QString &numeric, int technology);
  void setBands(const UIMsg &m);
  void readBands(const UIMsg &m);

  bool enableAsked_ = false;
  bool manual_ = false;
  bool followingCard_ = false;
  // The ICCID and provider name last told; the card's files are told once the card is ready.
  bool iccidTold_ = false;
  QString toldIccid_;
  QString toldSpn_;
  QString lastAttempt_;
  QVariantList lastScan_;
};
