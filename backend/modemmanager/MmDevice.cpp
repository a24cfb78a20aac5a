/*
 * Answers the program's device requests from the properties of ModemManager's modem object, and
 * pushes the same answers unasked when a card is found or becomes ready. The constructor registers
 * one handler per major/minor pair with the modem. Each handler reads the properties through
 * modem().value at the time of the request, so nothing is cached here. deviceArrived reports the
 * device present, sends the IMEI and then calls deviceAnnounced; deviceLeft reports the same
 * status with a failure result.
 */
#include "MmDevice.h"

#include "MmNames.h"
#include "ModemManagerModem.h"

namespace {
constexpr uint16_t kImeiMajor = 5, kImeiMinor = 23;
constexpr int kImeiWidth = 36;
constexpr uint16_t kInfoMajor = 7;
constexpr uint16_t kFwMinor = 45, kInternalFwMinor = 46, kNumberMinor = 48, kHwMinor = 49, kModelMinor = 50,
                   kSerialMinor = 51;
constexpr uint16_t kWorkMajor = 3, kWorkStartMinor = 3, kWorkStopMinor = 4, kDeviceModeMinor = 5;
constexpr uint16_t kNetDeviceMajor = 258, kNetDeviceMinor = 75;
// MMModemCapability: CDMA/EVDO, GSM/UMTS, LTE.
constexpr uint kCapCdma = 1u << 1, kCapGsmUmts = 1u << 2, kCapLte = 1u << 3;
// The device modes the program knows: 3 for the GSM/UMTS family, 4 for CDMA.
constexpr uint kModeGsm = 3, kModeCdma = 4;
} // namespace

MmDevice::MmDevice(ModemManagerModem &modem) : MmArea(modem) {
  modem.on(kImeiMajor, kImeiMinor, [this](const UIMsg &) { sendImei(); });
  // Start and stop requests are echoed back with no payload and no other action.
  modem.on(kWorkMajor, kWorkStartMinor, [this](const UIMsg &) { this->modem().send(kWorkMajor, kWorkStartMinor); });
  modem.on(kWorkMajor, kWorkStopMinor, [this](const UIMsg &) { this->modem().send(kWorkMajor, kWorkStopMinor); });
  modem.on(kWorkMajor, kDeviceModeMinor, [this](const UIMsg &) { pushDeviceMode(); });
  // Any of these five requests sends the whole identity set, device mode included, not only the
  // item asked for.
  for (uint16_t minor : {kFwMinor, kInternalFwMinor, kHwMinor, kModelMinor, kSerialMinor})
    modem.on(kInfoMajor, minor, [this](const UIMsg &) { pushIdentity(); });
  modem.on(kInfoMajor, kNumberMinor, [this](const UIMsg &) { pushOwnNumber(); });
  // The connection is made through ModemManager's bearer, never as an NDIS device of the program.
  modem.on(kNetDeviceMajor, kNetDeviceMinor, [this](const UIMsg &m) {
    // The answer is two zero u32 values, sent back to the module that asked.
    this->modem().send(kNetDeviceMajor, kNetDeviceMinor, 1, 0, Payload::u32(0) + Payload::u32(0), m.moduleId);
  });
  // A card found triggers the identity push; a card ready triggers the own-number push.
  modem.onSimPresent([this] { pushIdentity(); });
  modem.onSimReady([this] { pushOwnNumber(); });
}

QString MmDevice::text(const char *property) const {
  return modem().value(QLatin1String(MmNames::kModem), QLatin1String(property)).toString();
}

QString MmDevice::imei() const {
  return text("EquipmentIdentifier");
}

void MmDevice::sendImei() {
  // The IMEI goes in a field of kImeiWidth characters, the same width the serial number gets in
  // pushIdentity.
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

void MmDevice::pushDeviceMode() {
  const uint caps = modem().value(QLatin1String(MmNames::kModem), QStringLiteral("CurrentCapabilities")).toUInt();
  // CDMA mode is chosen only when CDMA is the sole family. Example: caps 0x2 gives 4; caps 0xA
  // (CDMA and LTE) gives 3; caps 0 gives 3.
  const bool cdmaOnly = (caps & kCapCdma) && !(caps & (kCapGsmUmts | kCapLte));
  modem().send(kWorkMajor, kDeviceModeMinor, 0, 0, Payload::u32(cdmaOnly ? kModeCdma : kModeGsm));
}

void MmDevice::pushIdentity() {
  pushDeviceMode();
  // trimmed drops the joining space when one part is empty, so an empty manufacturer with model X
  // gives "X".
  const QString model = (text("Manufacturer") + QLatin1Char(' ') + text("Model")).trimmed();
  modem().send(kInfoMajor, kHwMinor, 1, 0, Payload::field(text("HardwareRevision"), 128));
  modem().send(kInfoMajor, kFwMinor, 1, 0, Payload::field(text("Revision"), 68));
  // Both firmware requests carry the same Revision text.
  modem().send(kInfoMajor, kInternalFwMinor, 1, 0, Payload::field(text("Revision"), 68));
  modem().send(kInfoMajor, kModelMinor, 1, 0, Payload::field(model, 32));
  // The serial number is the IMEI.
  modem().send(kInfoMajor, kSerialMinor, 1, 0, Payload::field(imei(), 36));
}

void MmDevice::pushOwnNumber() {
  const QStringList numbers =
      modem().value(QLatin1String(MmNames::kModem), QStringLiteral("OwnNumbers")).toStringList();
  // Without a known number, the answer is a failure carrying 44 zero bytes, the width the number
  // field uses.
  if (numbers.isEmpty())
    modem().send(kInfoMajor, kNumberMinor, 1, UIMsg::kResultFailure, QByteArray(44, '\0'));
  else
    modem().send(kInfoMajor, kNumberMinor, 1, 0, Payload::field(numbers.first(), 44));
}
