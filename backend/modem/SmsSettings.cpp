/*
 * Answers the settings window's message-settings requests from handlers registered in the
 * constructor, and pushes the centre and routing once the SIM is ready. Every handler and state()
 * first calls followScenario, which reloads the centre and routing and resets the position and the
 * notice count whenever the modem's scenario map differs from the one last loaded. A
 * store-position request is also forwarded to SmsStore when one is attached, so that arrivals
 * follow the new setting.
 */
#include "SmsSettings.h"

#include "SimulatedModem.h"
#include "SmsCentreField.h"
#include "SmsStore.h"

namespace {
constexpr uint16_t kSmsMajor = 768;
constexpr uint16_t kCentreMinor = 96, kPositionMinor = 97, kRoutingSetMinor = 107, kRoutingReadMinor = 108,
                   kRoutingAnswerMinor = 109, kCentreQueryMinor = 110, kNationalMinor = 111;
constexpr int kSmsModule = 5, kSettingModule = 3;
constexpr uint8_t kFail = UIMsg::kResultFailure;
} // namespace

SmsSettings::SmsSettings(SimulatedModem &modem) : ModemPartOf(modem) {
  modem_.on(kSmsMajor, kCentreMinor, [this](const UIMsg &m) {
    followScenario();
    const QString number = SmsCentreField::decode(m);
    // Only a number without any digit is refused, for example an empty field or a lone "+"; the
    // stored centre then stays as it was.
    if (!std::any_of(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit(); })) {
      modem_.send(kSmsMajor, kCentreMinor, 1, kFail, {}, kSmsModule);
      return;
    }
    centre_ = number;
    pushCentre();
  });
  modem_.on(kSmsMajor, kCentreQueryMinor, [this](const UIMsg &) { pushCentre(); });
  modem_.on(kSmsMajor, kPositionMinor, [this](const UIMsg &m) {
    followScenario();
    position_ = int(Payload::u32At(m, 0));
    // The answer echoes the code whether or not SmsStore knows it; SmsStore leaves its position
    // unchanged for an unknown code.
    if (SmsStore *store = SmsStore::of(modem_))
      store->followStoreSetting(position_);
    modem_.send(kSmsMajor, kPositionMinor, 1, 0, Payload::u32(quint32(position_)), kSettingModule);
  });
  modem_.on(kSmsMajor, kRoutingSetMinor, [this](const UIMsg &m) {
    followScenario();
    const quint32 value = Payload::u32At(m, 0);
    // A value above 3 leaves the stored routing unchanged.
    if (value <= 3)
      routing_ = int(value);
    modem_.send(kSmsMajor, kRoutingAnswerMinor, 1, value <= 3 ? 0 : kFail, {}, kSettingModule);
  });
  modem_.on(kSmsMajor, kNationalMinor, [this](const UIMsg &) {
    followScenario();
    ++nationalNotices_;
  });
  modem_.onSimReady([this] {
    pushCentre();
    modem_.send(kSmsMajor, kRoutingReadMinor, 1, 0, Payload::u32(quint32(routing_)), kSettingModule);
  });
}

void SmsSettings::followScenario() {
  // Whole scenario maps are compared, so any change to the scenario reloads the defaults and drops
  // run-time changes.
  if (loaded_ && modem_.scenario() == baseScenario_)
    return;
  loaded_ = true;
  baseScenario_ = modem_.scenario();
  const QVariantMap dict = baseScenario_.value(QStringLiteral("SmsCenter")).toMap();
  // Cut to the field width so that SmsCentreField::encode always has a number that fits.
  centre_ =
      dict.value(QStringLiteral("Number"), QStringLiteral("+491720000000")).toString().left(SmsCentreField::kWidth);
  // For example "Routing" 7 becomes 3 and -2 becomes 0.
  routing_ = std::clamp(dict.value(QStringLiteral("Routing"), 0).toInt(), 0, 3);
  position_ = -1;
  nationalNotices_ = 0;
}

QVariantMap SmsSettings::state() {
  followScenario();
  return {{QStringLiteral("Centre"), centre_},
          {QStringLiteral("Position"), position_},
          {QStringLiteral("Routing"), routing_},
          {QStringLiteral("NationalTableNotices"), nationalNotices_}};
}

void SmsSettings::pushCentre() {
  followScenario();
  modem_.send(kSmsMajor, kCentreMinor, 1, 0, SmsCentreField::encode(centre_), kSmsModule);
}
