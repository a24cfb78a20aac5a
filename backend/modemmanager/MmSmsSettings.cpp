#include "MmSmsSettings.h"

#include "MmNames.h"
#include "MmSmsRecords.h"
#include "MmSmsSending.h"
#include "MmSmsStore.h"
#include "ModemManagerModem.h"
#include "SmsDraftRequest.h"

namespace {
constexpr uint16_t kSmsMajor = 768;
constexpr uint16_t kCentreMinor = 96, kPositionMinor = 97, kRoutingSetMinor = 107, kRoutingAnswerMinor = 109,
                   kCentreQueryMinor = 110, kNationalMinor = 111;
constexpr int kCentreWidth = 32;
constexpr int kSmsModule = 5, kSettingModule = 3;
constexpr uint8_t kFail = UIMsg::kResultFailure;

QByteArray centreField(const QString &number) {
  QByteArray bytes = number.toUtf8().left(kCentreWidth);
  bytes.append(QByteArray(kCentreWidth - bytes.size(), '\0'));
  return bytes;
}

// The centre as sent: UTF-8 up to the first zero byte or the end of the 32 bytes.
QString centreOf(const UIMsg &msg) {
  QByteArray bytes = msg.payload().left(kCentreWidth);
  const int end = bytes.indexOf('\0');
  if (end >= 0)
    bytes.truncate(end);
  return QString::fromUtf8(bytes);
}
} // namespace

MmSmsSettings::MmSmsSettings(ModemManagerModem &modem) : MmArea(modem) {
  modem.on(kSmsMajor, kCentreMinor, [this](const UIMsg &msg) {
    const QString number = centreOf(msg);
    MmSmsSending *sending = this->modem().area<MmSmsSending>();
    if (!sending || !std::any_of(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit(); })) {
      this->modem().send(kSmsMajor, kCentreMinor, 1, kFail, {}, kSmsModule);
      return;
    }
    sending->setCentre(number);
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
    if (!store || msg.dataLength < 4 || !MmSmsRecords::canKeepArrivals(code, storage)) {
      this->modem().send(kSmsMajor, kPositionMinor, 1, kFail, {}, kSettingModule);
      return;
    }
    store->setKeepOnPc(code == MmSmsRecords::PlacePc);
    this->modem().send(kSmsMajor, kPositionMinor, 1, 0, Payload::u32(quint32(code)), kSettingModule);
  });
  modem.on(kSmsMajor, kRoutingSetMinor,
           [this](const UIMsg &) { this->modem().send(kSmsMajor, kRoutingAnswerMinor, 1, kFail, {}, kSettingModule); });
  modem.on(kSmsMajor, kNationalMinor, [](const UIMsg &) {});
}

void MmSmsSettings::pushCentre(const QString &centre) {
  modem().send(kSmsMajor, kCentreMinor, 1, 0, centreField(centre), kSmsModule);
}
