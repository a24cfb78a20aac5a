#pragma once

#include "MmArea.h"

// The device itself: that it is there or gone (8/59), its IMEI (5/23, EquipmentIdentifier), and
// once a card is found its identity: hardware revision (7/49), firmware (7/45, 7/46, Revision),
// model (7/50, manufacturer and model), serial number (7/51, the IMEI: ModemManager knows no
// other), device mode (3/5); with a ready card its own number (7/48, OwnNumbers).
class MmDevice : public MmArea {
  Q_OBJECT
public:
  explicit MmDevice(ModemManagerModem &modem);

  void deviceArrived() override;
  void deviceLeft() override;

private:
  QString text(const char *property) const;
  QString imei() const;
  void sendImei();
  void pushIdentity();
  void pushDeviceMode();
  void pushOwnNumber();
};
