/*
 * Registers handlers for the settings window's SMS requests. Each is answered from state kept in
 * MmSmsSending and MmSmsStore, because ModemManager offers no call for these settings. The centre
 * set by one request is held in MmSmsSending and read back by the centre query. The arrival place
 * is checked against Messaging's DefaultStorage, and only PlacePc changes what the store does.
 */
#include "MmSmsSettings.h"

#include "MmNames.h"
#include "MmSmsRecords.h"
#include "MmSmsSending.h"
#include "MmSmsStore.h"
#include "ModemManagerModem.h"
#include "SmsCentreField.h"
#include "SmsDraftRequest.h"

namespace {
constexpr uint16_t kSmsMajor = 768;
constexpr uint16_t kCentreMinor = 96, kPositionMinor = 97, kRoutingSetMinor = 107, kRoutingAnswerMinor = 109,
                   kCentreQueryMinor = 110, kNationalMinor = 111;
constexpr int kSmsModule = 5, kSettingModule = 3;
constexpr uint8_t kFail = UIMsg::kResultFailure;
} // namespace

MmSmsSettings::MmSmsSettings(ModemManagerModem &modem) : MmArea(modem) {
  modem.on(kSmsMajor, kCentreMinor, [this](const UIMsg &msg) {
    const QString number = SmsCentreField::decode(msg);
    MmSmsSending *sending = this->modem().area<MmSmsSending>();
    // A number needs at least one digit. For example, "+" alone is refused and "+4412" is
    // accepted.
    if (!sending || !std::any_of(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit(); })) {
      this->modem().send(kSmsMajor, kCentreMinor, 1, kFail, {}, kSmsModule);
      return;
    }
    sending->setCentre(number);
    // The accepted centre is echoed back encoded as the success answer.
    pushCentre(number);
  });
  modem.on(kSmsMajor, kCentreQueryMinor, [this](const UIMsg &) {
    MmSmsSending *sending = this->modem().area<MmSmsSending>();
    if (!sending || sending->centre().isEmpty()) {
      this->modem().send(kSmsMajor, kCentreQueryMinor, 1, kFail, {}, kSmsModule);
      return;
    }
    this->modem().send(kSmsMajor, kCentreQueryMinor, 1, 0, SmsCentreReply::encode(sending->centre()), kSmsModule);
  });
  modem.on(kSmsMajor, kPositionMinor, [this](const UIMsg &msg) {
    const int code = int(Payload::u32At(msg, 0));
    MmSmsStore *store = this->modem().area<MmSmsStore>();
    const uint storage =
        this->modem().value(QLatin1String(MmNames::kMessaging), QStringLiteral("DefaultStorage")).toUInt();
    // The code is acted on only when at least 4 bytes came and canKeepArrivals() allows it for the
    // current default storage.
    if (!store || msg.dataLength < 4 || !MmSmsRecords::canKeepArrivals(code, storage)) {
      this->modem().send(kSmsMajor, kPositionMinor, 1, kFail, {}, kSettingModule);
      return;
    }
    // Default, SIM and device all leave keepOnPc off, so arrivals stay where ModemManager files
    // them.
    store->setKeepOnPc(code == MmSmsRecords::PlacePc);
    this->modem().send(kSmsMajor, kPositionMinor, 1, 0, Payload::u32(quint32(code)), kSettingModule);
  });
  // Routing is always answered as refused, on its own answer code.
  modem.on(kSmsMajor, kRoutingSetMinor,
           [this](const UIMsg &) { this->modem().send(kSmsMajor, kRoutingAnswerMinor, 1, kFail, {}, kSettingModule); });
  // The national table change is taken and left unanswered.
  modem.on(kSmsMajor, kNationalMinor, [](const UIMsg &) {});
}

void MmSmsSettings::pushCentre(const QString &centre) {
  modem().send(kSmsMajor, kCentreMinor, 1, 0, SmsCentreField::encode(centre), kSmsModule);
}
