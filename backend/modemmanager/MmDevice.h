#pragma once

#include "MmArea.h"

// The device itself: that it is there or gone (8/59), and its IMEI (5/23), from the modem
// object's EquipmentIdentifier.
class MmDevice : public MmArea {
  Q_OBJECT
public:
  explicit MmDevice(ModemManagerModem &modem);

  void deviceArrived() override;
  void deviceLeft() override;

private:
  QString imei() const;
  void sendImei();
};
