/*
 * Answers the program's requests that the ModemManager backend cannot carry out. A table pairs a
 * request major and an inclusive range of minors with an answer, and the constructor installs that
 * answer for every minor in each range. Most entries echo the request's ids with the failure
 * result; the phonebook write and the device lock's requests answer in packages of their own. Two
 * pushes go with it: a lock status of 0 when the device is announced, and a phonebook read result
 * for the SIM store once the SIM is ready.
 */
#include "MmUnsupported.h"

#include "ModemManagerModem.h"
#include "PBModemBlocks.h"
#include "StkRecords.h"
#include "WLANRecords.h"

namespace {
constexpr uint8_t kFail = UIMsg::kResultFailure;
constexpr int kPhonebookModule = 4, kSettingModule = 3;
constexpr int kSimStore = 2;
// The device lock's packages.
constexpr uint16_t kLockStatusMajor = 0, kLockStatusMinor = 27, kUnlockResultMinor = 165;
constexpr uint16_t kLockRequestMajor = 5, kUnlockMinor = 28, kSwitchMinor = 29, kModifyMinor = 31;
constexpr uint16_t kSettingUnlockResultMajor = 512, kSettingAnswerMajor = 8;

// The same ids, result 0xFF, under `module` (the request's own when negative).
MmUnsupported::Entry failing(uint16_t major, uint16_t first, uint16_t last, const char *what, int module,
                             int type = 0) {
  // Module and type are captured by value so the answer outlives this call. A negative module
  // sends the answer under the request's own module id.
  return {major, first, last, what, [module, type](PackageModem &modem, const UIMsg &m) {
            modem.send(m.majorId, m.minorId, type, kFail, {}, module < 0 ? m.moduleId : module);
          }};
}
} // namespace

// Built once, on the first call; the constructor walks it to install the handlers.
const QList<MmUnsupported::Entry> &MmUnsupported::entries() {
  static const QList<Entry> table = {
      // Phonebooks: a write is answered as not done, a change of store as refused.
      {PBModemBlocks::kWriteMajor, PBModemBlocks::kWriteMinor, PBModemBlocks::kWriteMinor, "phonebook write",
       [](PackageModem &modem, const UIMsg &m) {
         // The request's index and operation are echoed with a false outcome so the program can
         // match the answer to its write. The package result itself is 0, and the refusal rides in
         // the payload.
         const PBModemBlocks::Request req = PBModemBlocks::parseRequest(m.payload());
         modem.send(PBModemBlocks::kWriteMajor, PBModemBlocks::kWriteMinor, 0, 0,
                    PBModemBlocks::encodeWriteResult({req.index, req.operation, false}), kPhonebookModule);
       }},
      failing(PBModemBlocks::kSwitchMajor, PBModemBlocks::kSwitchMinor, PBModemBlocks::kSwitchMinor, "phonebook store",
              kPhonebookModule),
      failing(StkRecords::kMajor, StkRecords::kSelectMain, StkRecords::kInputCancel, "SIM toolkit",
              StkRecords::kModule),
      failing(WLANMsg::kReadMajor, WLANMsg::kReadWifi, WLANMsg::kReadUPNP, "router settings", WLANMsg::kModule),
      failing(WLANMsg::kSetMajor, WLANMsg::kSetWifi, WLANMsg::kRestoreFactory, "router settings", WLANMsg::kModule),
      {kLockRequestMajor, kUnlockMinor, kUnlockMinor, "device unlock code",
       [](PackageModem &modem, const UIMsg &m) {
         // An unlock sent from the settings module is answered in that module's unlock-result
         // package. From any other module, it is answered under the lock-status major with the
         // unlock-result minor.
         if (m.moduleId == kSettingModule)
           modem.send(kSettingUnlockResultMajor, kUnlockResultMinor, 1, kFail, {}, kSettingModule);
         else
           modem.send(kLockStatusMajor, kUnlockResultMinor, 1, kFail, {}, m.moduleId);
       }},
      {kLockRequestMajor, kSwitchMinor, kSwitchMinor, "device lock switch",
       [](PackageModem &modem, const UIMsg &m) {
         // The switch is answered under the lock-status minor with a status word of 0 and the
         // failure result.
         modem.send(kSettingAnswerMajor, kLockStatusMinor, 1, kFail, Payload::u32(0), m.moduleId);
       }},
      {kLockRequestMajor, kModifyMinor, kModifyMinor, "device lock code change",
       [](PackageModem &modem, const UIMsg &m) {
         modem.send(kSettingAnswerMajor, kModifyMinor, 1, kFail, {}, m.moduleId);
       }},
      failing(3, 6, 6, "CDMA preference", -1, 1),
  };
  return table;
}

MmUnsupported::MmUnsupported(ModemManagerModem &modem) : MmArea(modem) {
  // Each minor in the range gets its own handler. The lambda holds a copy of the answer, and it
  // looks up this->modem() only when a request comes.
  for (const Entry &e : entries())
    for (int minor = e.firstMinor; minor <= e.lastMinor; ++minor)
      modem.on(e.major, uint16_t(minor), [this, answer = e.answer](const UIMsg &m) { answer(this->modem(), m); });
  // No lock code guards the device.
  modem.onDeviceAnnounced([this] { this->modem().send(kLockStatusMajor, kLockStatusMinor, 1, 0, Payload::u32(0)); });
  // The card's phonebook is out of reach: the program hears it has no room.
  modem.onSimReady([this] {
    // Default-constructed apart from its store, which is set to the SIM.
    PBModemBlocks::ReadResult r;
    r.storage = kSimStore;
    this->modem().send(PBModemBlocks::kReadResultMajor, PBModemBlocks::kReadResultMinor, 0, 0,
                       PBModemBlocks::encodeReadResult(r), kPhonebookModule);
  });
}
