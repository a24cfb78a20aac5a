#include "MmDevice.h"

#include "MmNames.h"
#include "ModemManagerModem.h"

namespace {
constexpr uint16_t kImeiMajor = 5, kImeiMinor = 23;
constexpr int kImeiWidth = 36;
} // namespace

MmDevice::MmDevice(ModemManagerModem &modem) : MmArea(modem) {
  modem.on(kImeiMajor, kImeiMinor, [this](const UIMsg &) { sendImei(); });
}

QString MmDevice::imei() const {
  return modem().value(QLatin1String(MmNames::kModem), QStringLiteral("EquipmentIdentifier")).toString();
}

void MmDevice::sendImei() {
  modem().send(kImeiMajor, kImeiMinor, 1, 0, Payload::field(imei(), kImeiWidth));
}

void MmDevice::deviceArrived() {
  modem().send(ModemMsg::kDeviceStatusMajor, ModemMsg::kDeviceStatusMinor, 0, 0, {}, 0);
  sendImei();
  modem().deviceAnnounced();
}

void MmDevice::deviceLeft() {
  modem().send(ModemMsg::kDeviceStatusMajor, ModemMsg::kDeviceStatusMinor, 0, UIMsg::kResultFailure, {}, 0);
}
