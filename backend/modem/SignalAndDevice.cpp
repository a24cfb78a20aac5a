/*
 * Plays the modem's signal and device-identity side from the scenario's "Signal" and "Device"
 * dictionaries, with run-time overrides laid over them. The constructor ties each request to a
 * push method, and on card and SIM-ready events it pushes the identity and signal state unasked.
 * Every push first calls followScenario, so overrides made on an earlier scenario are dropped
 * before signalDict or deviceDict merge them over the current one. The family table gives each
 * report's minor, word count and the words for levels 0 to 5; pushSignal sends either those words
 * or raw values from the scenario or an override.
 */
#include "SignalAndDevice.h"

#include "SimulatedModem.h"

namespace {
constexpr uint16_t kInfoMajor = 7;
constexpr uint16_t kSignalMinor = 36, kExtendedMinor = 56, kIceraMinor = 55, kAirInfoMinor = 57;
constexpr uint16_t kHwMinor = 49, kFwMinor = 45, kInternalFwMinor = 46, kModelMinor = 50, kNumberMinor = 48,
                   kSerialMinor = 51;
constexpr uint16_t kWorkMajor = 3, kDeviceModeMinor = 5;
constexpr uint16_t kNetSelMajor = 513, kSearchModeMinor = 76, kPreferenceMinor = 81;
// Size in bytes of both the filled air-interface reply and the failure reply.
constexpr int kAirInfoSize = 384;

const QString kCsq = QStringLiteral("CSQ");

// One signal report layout: the minor it goes out on, whether the reply's trailer gets the marker
// byte, and the least number of words sent.
struct Family {
  const char *name;
  uint16_t minor;
  bool cdmaMarker;
  int words;
  // The words for levels 0 to 5.
  QList<QList<int>> levels;
};

// Built once on first use, so the pointers findFamily hands out stay valid for the program's run.
const QList<Family> &familyTable() {
  static const QList<Family> table = {
      {"CSQ", kSignalMinor, false, 1, {{0}, {5}, {8}, {11}, {14}, {20}}},
      {"CDMA", kSignalMinor, false, 3, {{0, 0, 0}, {10, 0, 20}, {15, 0, 40}, {22, 0, 60}, {28, 0, 80}, {31, 0, 99}}},
      {"CDMAMarked",
       kSignalMinor,
       true,
       3,
       {{125, 125, 0}, {100, 100, 0}, {90, 90, 0}, {80, 80, 0}, {70, 70, 0}, {50, 50, 0}}},
      {"Extended",
       kExtendedMinor,
       false,
       3,
       {{113, 40, 240}, {100, 34, 228}, {90, 28, 220}, {80, 22, 200}, {70, 18, 190}, {60, 12, 170}}},
      {"Extended2G",
       kExtendedMinor,
       false,
       3,
       {{110, 1000, 1000}, {104, 1000, 1000}, {97, 1000, 1000}, {90, 1000, 1000}, {85, 1000, 1000}, {75, 1000, 1000}}},
      {"Icera",
       kIceraMinor,
       false,
       4,
       {{2, -113, -120, -20},
        {2, -100, -114, -17},
        {2, -90, -110, -14},
        {2, -80, -100, -11},
        {2, -70, -95, -9},
        {2, -60, -85, -6}}},
      {"Icera2G",
       kIceraMinor,
       false,
       4,
       {{1, -110, 0, 0}, {1, -104, 0, 0}, {1, -97, 0, 0}, {1, -90, 0, 0}, {1, -85, 0, 0}, {1, -75, 0, 0}}},
  };
  return table;
}

const Family *findFamily(const QString &name) {
  for (const Family &f : familyTable())
    if (name == QLatin1String(f.name))
      return &f;
  return nullptr;
}

QVariantList variantList(const QList<int> &words) {
  QVariantList out;
  for (int w : words)
    out << w;
  return out;
}

QList<int> intList(const QVariant &value) {
  QList<int> out;
  for (const QVariant &v : value.toList())
    out << v.toInt();
  return out;
}
} // namespace

SignalAndDevice::SignalAndDevice(SimulatedModem &modem) : ModemPartOf(modem) {
  // Requests on all three signal minors get the current family's report on that family's minor.
  // With family CSQ, a request on 7/56 is answered on 7/36.
  for (uint16_t minor : {kSignalMinor, kExtendedMinor, kIceraMinor})
    modem_.on(kInfoMajor, minor, [this](const UIMsg &) { pushSignal(); });
  // A request gets a failure reply when the scenario has no air-interface block; the SIM-ready
  // push below passes false and sends nothing in that case.
  modem_.on(kInfoMajor, kAirInfoMinor, [this](const UIMsg &) { pushAirInfo(true); });
  modem_.on(kWorkMajor, kDeviceModeMinor, [this](const UIMsg &) { pushDeviceMode(); });
  modem_.on(kNetSelMajor, kSearchModeMinor, [this](const UIMsg &) { pushModes(); });
  modem_.on(kNetSelMajor, kPreferenceMinor, [this](const UIMsg &) { pushModes(); });
  modem_.on(kInfoMajor, kHwMinor, [this](const UIMsg &) { pushDeviceIdentity(); });
  modem_.on(kInfoMajor, kFwMinor, [this](const UIMsg &) { pushDeviceIdentity(); });
  modem_.on(kInfoMajor, kInternalFwMinor, [this](const UIMsg &) { pushDeviceIdentity(); });
  modem_.on(kInfoMajor, kModelMinor, [this](const UIMsg &) { pushDeviceIdentity(); });
  modem_.on(kInfoMajor, kSerialMinor, [this](const UIMsg &) { pushDeviceIdentity(); });
  modem_.on(kInfoMajor, kNumberMinor, [this](const UIMsg &) { pushOwnNumber(); });
  // The identity needs only a card, while the own number, modes and signal wait for the SIM to be
  // ready.
  modem_.onSimPresent([this] { pushDeviceIdentity(); });
  modem_.onSimReady([this] {
    pushOwnNumber();
    pushModes();
    pushSignal();
    pushAirInfo(false);
  });
}

QStringList SignalAndDevice::families() {
  QStringList names;
  for (const Family &f : familyTable())
    names << QString::fromLatin1(f.name);
  return names;
}

QList<int> SignalAndDevice::valuesForLevel(const QString &family, int level) {
  const Family *f = findFamily(family);
  if (!f || level < 0 || level > 5)
    return {};
  return f->levels.at(level);
}

void SignalAndDevice::followScenario() {
  // Compares whole maps, so a scenario reloaded with the same content keeps the overrides; any
  // change in it drops both override sets.
  if (modem_.scenario() == baseScenario_)
    return;
  baseScenario_ = modem_.scenario();
  signalOverride_.clear();
  deviceOverride_.clear();
}

QVariantMap SignalAndDevice::signalDict() const {
  // Overrides win key by key, and keys only the scenario has stay. A missing "Signal" gives an
  // empty map, so only the overrides remain.
  QVariantMap dict = modem_.scenario().value(QStringLiteral("Signal")).toMap();
  for (auto it = signalOverride_.cbegin(); it != signalOverride_.cend(); ++it)
    dict.insert(it.key(), it.value());
  return dict;
}

QVariantMap SignalAndDevice::deviceDict() const {
  QVariantMap dict = modem_.scenario().value(QStringLiteral("Device")).toMap();
  for (auto it = deviceOverride_.cbegin(); it != deviceOverride_.cend(); ++it)
    dict.insert(it.key(), it.value());
  return dict;
}

QString SignalAndDevice::family() const {
  const QString name = signalDict().value(QStringLiteral("Family"), kCsq).toString();
  // An unknown family name falls back to CSQ, so findFamily on this result is never null, which
  // pushSignal relies on.
  return findFamily(name) ? name : kCsq;
}

int SignalAndDevice::level() const {
  // Defaults to 4, and out-of-range values are pulled into 0..5: 9 becomes 5 and -1 becomes 0.
  return std::clamp(signalDict().value(QStringLiteral("Level"), 4).toInt(), 0, 5);
}

void SignalAndDevice::pushSignal() {
  followScenario();
  const Family *f = findFamily(family());
  const QVariantMap dict = signalDict();
  // Raw values take precedence over the level. With family CSQ at level 2 the word is 8, unless
  // "Values" is present.
  QList<int> words =
      dict.contains(QStringLiteral("Values")) ? intList(dict.value(QStringLiteral("Values"))) : f->levels.at(level());
  // Short reports are padded with zeros to the family's word count, so "CDMA" with Values [20]
  // sends 20, 0, 0 as twelve bytes. Longer lists are sent whole.
  while (words.size() < f->words)
    words << 0;
  QByteArray data;
  for (int w : words)
    data += Payload::u32(quint32(w));
  UIMsg m = SimulatedModem::makePackage(kInfoMajor, f->minor, 1, 0, data, 1);
  // CDMA and CDMAMarked share the minor and the word count, so this trailer byte is what tells
  // them apart.
  if (f->cdmaMarker)
    m.tail[2] = '1';
  emit modem_.packageOut(m);
}

bool SignalAndDevice::setLevel(int level) {
  if (level < 0 || level > 5)
    return false;
  followScenario();
  signalOverride_.insert(QStringLiteral("Level"), level);
  // Drops values left by an earlier setReport so that the table's words for the level are sent.
  signalOverride_.remove(QStringLiteral("Values"));
  // A scenario's raw values would hide the level asked for.
  if (modem_.scenario().value(QStringLiteral("Signal")).toMap().contains(QStringLiteral("Values")))
    signalOverride_.insert(QStringLiteral("Values"), variantList(valuesForLevel(family(), level)));
  pushSignal();
  return true;
}

bool SignalAndDevice::setFamily(const QString &family) {
  if (!findFamily(family))
    return false;
  followScenario();
  signalOverride_.insert(QStringLiteral("Family"), family);
  signalOverride_.remove(QStringLiteral("Values"));
  // As in setLevel, scenario "Values" would still win in the merged map, so they are covered by
  // the new family's words for the current level. Switching to "Extended" at level 4 sends 70, 18,
  // 190.
  if (modem_.scenario().value(QStringLiteral("Signal")).toMap().contains(QStringLiteral("Values")))
    signalOverride_.insert(QStringLiteral("Values"), variantList(valuesForLevel(family, level())));
  pushSignal();
  return true;
}

bool SignalAndDevice::setReport(const QString &family, const QList<int> &words) {
  const Family *f = findFamily(family);
  // The override keeps Family and Values together, so the raw words always go out under the layout
  // they were given for.
  if (!f || words.size() < f->words || words.size() > 64)
    return false;
  followScenario();
  signalOverride_.insert(QStringLiteral("Family"), family);
  signalOverride_.insert(QStringLiteral("Values"), variantList(words));
  pushSignal();
  return true;
}

bool SignalAndDevice::setDeviceMode(int mode) {
  followScenario();
  // There is no range check: any integer is stored and sent as an unsigned 32-bit word, so -1 goes
  // out as 0xFFFFFFFF.
  deviceOverride_.insert(QStringLiteral("Mode"), mode);
  pushDeviceMode();
  return true;
}

void SignalAndDevice::pushDeviceMode() {
  followScenario();
  modem_.send(kWorkMajor, kDeviceModeMinor, 0, 0,
              Payload::u32(quint32(deviceDict().value(QStringLiteral("Mode"), 3).toInt())));
}

QString SignalAndDevice::deviceText(const char *key, const char *fallback) const {
  return deviceDict().value(QString::fromLatin1(key), QString::fromLatin1(fallback)).toString();
}

void SignalAndDevice::sendText(uint16_t major, uint16_t minor, const QString &text, int width) {
  modem_.send(major, minor, 1, 0, Payload::field(text, width));
}

void SignalAndDevice::pushDeviceIdentity() {
  // The device mode leads the five identity texts. pushDeviceMode also runs followScenario before
  // deviceText reads the merged map.
  pushDeviceMode();
  sendText(kInfoMajor, kHwMinor, deviceText("HardwareVersion", "CH1SIMA"), 128);
  sendText(kInfoMajor, kFwMinor, deviceText("FirmwareVersion", "11.001.01.00.00"), 68);
  sendText(kInfoMajor, kInternalFwMinor, deviceText("InternalFirmwareVersion", "11.001.01.00.00.B01"), 68);
  sendText(kInfoMajor, kModelMinor, deviceText("Model", "QEL-E100"), 32);
  sendText(kInfoMajor, kSerialMinor, deviceText("SerialNumber", "SN0000000000001"), 36);
}

void SignalAndDevice::pushOwnNumber() {
  followScenario();
  const QVariantMap dict = deviceDict();
  // A missing number gets the failure result with 44 zero bytes, the same width as a filled reply.
  // An empty string in the scenario still counts as present.
  if (dict.contains(QStringLiteral("OwnNumber")))
    sendText(kInfoMajor, kNumberMinor, dict.value(QStringLiteral("OwnNumber")).toString(), 44);
  else
    modem_.send(kInfoMajor, kNumberMinor, 1, UIMsg::kResultFailure, QByteArray(44, '\0'));
}

void SignalAndDevice::pushModes() {
  followScenario();
  const QVariantMap dict = deviceDict();
  const auto word = [&dict](const char *key, int fallback) {
    return Payload::u32(quint32(dict.value(QString::fromLatin1(key), fallback).toInt()));
  };
  // PreferenceMode is the third word on 7/76 and the only word on 7/81, so the two replies always
  // agree.
  modem_.send(kNetSelMajor, kSearchModeMinor, 1, 0,
              word("SearchMode", 0) + word("SelectedMode", 0) + word("PreferenceMode", 0));
  modem_.send(kNetSelMajor, kPreferenceMinor, 1, 0, word("PreferenceMode", 0));
}

void SignalAndDevice::pushAirInfo(bool answeringRequest) {
  followScenario();
  const QVariantMap sig = signalDict();
  if (!sig.contains(QStringLiteral("AirInfo"))) {
    if (answeringRequest)
      modem_.send(kInfoMajor, kAirInfoMinor, 1, UIMsg::kResultFailure, QByteArray(kAirInfoSize, '\0'));
    return;
  }
  const QVariantMap air = sig.value(QStringLiteral("AirInfo")).toMap();
  QByteArray block(kAirInfoSize, '\0');
  // Writes at fixed offsets into the zeroed block. Missing keys read as 0, and bytes outside the
  // written fields stay zero; Frequency fills 168..235, so Channel starts right after it at 236.
  const auto put = [&block](int offset, const QByteArray &bytes) { block.replace(offset, bytes.size(), bytes); };
  put(164, Payload::u32(air.value(QStringLiteral("RAC")).toUInt()));
  put(168, Payload::field(air.value(QStringLiteral("Frequency")).toString(), 68));
  put(236, Payload::u32(air.value(QStringLiteral("Channel")).toUInt()));
  put(248, Payload::u32(air.value(QStringLiteral("RXQual")).toUInt()));
  put(252, Payload::u32(air.value(QStringLiteral("RXLev")).toUInt()));
  modem_.send(kInfoMajor, kAirInfoMinor, 1, 0, block);
}
