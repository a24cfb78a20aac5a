/*
 * Answers the program's information requests (major 7) and network-selection requests (major 513)
 * for a ModemManager modem, and pushes the same reports unprompted when the card becomes ready or
 * properties change. Every report is built from scenario(), which passes the current Modem,
 * Modem3gpp and SIM properties through MmMapping. Changes such as setting modes or bands, scanning
 * and registering are asynchronous D-Bus calls. Each one is answered to the requesting module only
 * when whenAnswered() runs its callback. Per-device state (enable requested, manual selection, the
 * ICCID and provider name last reported) is reset in deviceArrived(). That state decides when
 * reports are repeated and when enabling is retried.
 */
#include "MmNetwork.h"

#include "MmMapping.h"
#include "MmModem3gppProxy.h"
#include "MmModemProxy.h"
#include "MmNames.h"
#include "MmSim.h"
#include "ModemManagerModem.h"
#include "NetworkIdentity.h"
#include "NetworkRegistration.h"
#include "NetworkSelection.h"
#include "SignalAndDevice.h"

#include <QDBusPendingCallWatcher>
#include <QtEndian>
#include <cstring>

namespace {
// The two message families handled here; each minor number picks one request or report within its
// family.
constexpr uint16_t kInfoMajor = 7;
constexpr uint16_t kSignalMinor = 36, kNetInfoMinor = 37, kPlmnMinor = 38, kRoamInfoMinor = 39, kSpdiMinor = 40,
                   kSpnMinor = 41, kIccidMinor = 42, kIceraNetMinor = 47, kIceraSignalMinor = 55,
                   kExtendedSignalMinor = 56, kAirInfoMinor = 57;
constexpr uint16_t kSelMajor = 513;
constexpr uint16_t kSearchModeMinor = 76, kSetModeMinor = 77, kSearchMinor = 79, kRegisterMinor = 80,
                   kPreferenceMinor = 81, kBandReadMinor = 82, kBandSetMinor = 83, kMethodMinor = 84,
                   kRoamSetMinor = 85, kRoamReadMinor = 86, kCheckMinor = 89, kCancelMinor = 90;
constexpr uint8_t kFail = UIMsg::kResultFailure;
// A SIM file reply is always 512 bytes. simFileField() keeps at most 511 characters, so at least
// one zero byte follows the text. For example, a 20-character hex string gets 492 zero bytes
// appended.
constexpr int kSimFileTextWidth = 512;
constexpr int kAirInfoSize = 384;
// A network scan takes the modem up to two minutes.
constexpr int kScanTimeoutMs = 180000;

QByteArray simFileField(const QByteArray &hex) {
  QByteArray text = hex.left(kSimFileTextWidth - 1);
  text.append(QByteArray(kSimFileTextWidth - text.size(), '\0'));
  return text;
}

// Runs `done(call)` when a call answers.
template <typename F> void whenAnswered(QObject *owner, const QDBusPendingCall &reply, F done) {
  // The watcher is parented to the owner, so it is freed with the owner if the reply never
  // arrives.
  auto *w = new QDBusPendingCallWatcher(reply, owner);
  QObject::connect(w, &QDBusPendingCallWatcher::finished, owner, [done](QDBusPendingCallWatcher *call) {
    // deleteLater only schedules deletion, so the watcher is still valid while done() runs.
    call->deleteLater();
    done(*call);
  });
}

// The settings window's band names (its frequency list, in tag order) as ModemManager's bands:
// GSM 900 EGSM 1, 1800 DCS 2, 1900 PCS 3, 850 G850 4; UMTS 2100 UTRAN_1 5, 850 UTRAN_5 9,
// 900 UTRAN_8 10, 1900 UTRAN_2 12.
const QList<QList<uint>> &bandTable() {
  // A tag is the row index, so the order of the rows must match the settings window's list. Within
  // a row the order does not matter to tagOfBands().
  static const QList<QList<uint>> table = {
      {9, 12, 5},          // UMTS_850_1900_2100
      {9, 1, 2},           // UMTS_850_GSM_900_1800
      {5, 1, 2},           // UMTS_2100_GSM_900_1800
      {9, 5, 1, 2},        // UMTS_850_2100_GSM_900_1800
      {9, 12, 4, 3},       // UMTS_850_1900_GSM_850_1900
      {9, 4, 1, 2, 3},     // UMTS_850_GSM_850_900_1800_1900
      {5, 4, 1, 2, 3},     // UMTS_2100_GSM_850_900_1800_1900
      {9, 5, 4, 1, 2, 3},  // UMTS_850_2100_GSM_850_900_1800_1900
      {10, 4, 1, 2, 3},    // UMTS_900_GSM_850_900_1800_1900
      {10, 5, 4, 1, 2, 3}, // UMTS_900_2100_GSM_850_900_1800_1900
      {12, 4, 1, 2, 3},    // UMTS_1900_GSM_850_900_1800_1900
  };
  return table;
}
} // namespace

QList<uint> MmNetwork::bandsOfTag(int tag) {
  // Tags outside 0..10, including the -1 from a short request, give an empty list, which
  // setBands() refuses.
  return tag >= 0 && tag < bandTable().size() ? bandTable().at(tag) : QList<uint>{};
}

// Both sides are sorted before comparing, so {1,2,9} matches tag 1. Duplicates are kept, so
// {9,9,1,2} matches nothing, and any set matching no row gives -1.
int MmNetwork::tagOfBands(const QList<uint> &bands) {
  QList<uint> sorted = bands;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < bandTable().size(); ++i) {
    QList<uint> entry = bandTable().at(i);
    std::sort(entry.begin(), entry.end());
    if (entry == sorted)
      return i;
  }
  return -1;
}

// Inside the handlers the modem is reached through this->modem(), because the constructor
// parameter of the same name is not captured by the lambdas.
MmNetwork::MmNetwork(ModemManagerModem &modem) : MmArea(modem) {
  for (uint16_t minor : {kSignalMinor, kExtendedSignalMinor, kIceraSignalMinor})
    modem.on(kInfoMajor, minor, [this](const UIMsg &) { pushSignal(); });
  // ModemManager does not tell the air interface's figures.
  modem.on(kInfoMajor, kAirInfoMinor, [this](const UIMsg &) {
    // The failure still carries a zeroed body of the full air-information size.
    this->modem().send(kInfoMajor, kAirInfoMinor, 1, kFail, QByteArray(kAirInfoSize, '\0'));
  });
  modem.on(kInfoMajor, kNetInfoMinor, [this](const UIMsg &) {
    this->modem().send(kInfoMajor, kNetInfoMinor, 1, 0, NetworkRegistration::netInfo(scenario()));
  });
  modem.on(kInfoMajor, kIceraNetMinor, [this](const UIMsg &) {
    this->modem().send(kInfoMajor, kIceraNetMinor, 1, 0, NetworkRegistration::netInfoForIcera(scenario()));
  });
  modem.on(kInfoMajor, kRoamInfoMinor, [this](const UIMsg &) {
    this->modem().send(kInfoMajor, kRoamInfoMinor, 1, 0, NetworkRegistration::roamInfo(scenario()));
  });
  modem.on(kInfoMajor, kPlmnMinor, [this](const UIMsg &) { pushPlmn(); });
  modem.on(kInfoMajor, kIccidMinor, [this](const UIMsg &) { pushIccid(); });
  modem.on(kInfoMajor, kSpnMinor, [this](const UIMsg &) { pushCardFiles(); });
  modem.on(kInfoMajor, kSpdiMinor, [this](const UIMsg &) { pushCardFiles(); });
  // ModemManager has no roaming switches: the modem roams where the network lets it, and
  // switching that off is refused.
  modem.on(kSelMajor, kRoamReadMinor, [this](const UIMsg &) {
    // Roaming settings are always read back as two words of 1, regardless of the modem.
    this->modem().send(kSelMajor, kRoamReadMinor, 1, 0, Payload::u32(1) + Payload::u32(1));
  });
  modem.on(kSelMajor, kRoamSetMinor,
           [this](const UIMsg &m) { this->modem().send(kSelMajor, kRoamSetMinor, 1, kFail, {}, m.moduleId); });
  modem.on(kSelMajor, kSearchModeMinor, [this](const UIMsg &) { pushModes(); });
  modem.on(kSelMajor, kPreferenceMinor, [this](const UIMsg &) { pushModes(); });
  modem.on(kSelMajor, kSetModeMinor, [this](const UIMsg &m) { setModes(m); });
  modem.on(kSelMajor, kSearchMinor, [this](const UIMsg &m) { scan(m); });
  modem.on(kSelMajor, kRegisterMinor,
           [this](const UIMsg &m) { registerOn(m, Payload::text(m, 8, 68), int(Payload::u32At(m, 76))); });
  // A registration check repeats the last attempted operator, with technology 2. If nothing was
  // attempted, lastAttempt_ is empty and registerOn() answers with failure.
  modem.on(kSelMajor, kCheckMinor, [this](const UIMsg &m) { registerOn(m, lastAttempt_, 2); });
  // A running scan cannot be called back; its answer is simply no longer waited for.
  modem.on(kSelMajor, kCancelMinor,
           [this](const UIMsg &m) { this->modem().send(kSelMajor, kCancelMinor, 1, 0, {}, m.moduleId); });
  modem.on(kSelMajor, kMethodMinor, [this](const UIMsg &m) {
    this->modem().send(kSelMajor, kMethodMinor, 1, 0, Payload::u32(manual_ ? 1 : 0), m.moduleId);
  });
  modem.on(kSelMajor, kBandSetMinor, [this](const UIMsg &m) { setBands(m); });
  modem.on(kSelMajor, kBandReadMinor, [this](const UIMsg &m) { readBands(m); });

  // Only the ICCID is told when a card is merely present; everything else waits for the card to be
  // ready.
  modem.onSimPresent([this] { pushIccid(); });
  // Registration first, then the card's files and the network's name, then the signal: as a
  // device reports once it knows its card.
  modem.onSimReady([this] {
    pushRegistration();
    this->modem().send(kSelMajor, kRoamReadMinor, 1, 0, Payload::u32(1) + Payload::u32(1));
    pushCardFiles();
    pushPlmn();
    pushModes();
    pushSignal();
    // Enabling comes last, so the first reports describe the modem as it was before registration
    // started.
    enableModem();
  });
}

QVariantMap MmNetwork::scenario() const {
  // Without an SIM area the card half of the scenario is built from an empty map.
  const MmSim *sim = modem().area<MmSim>();
  return MmMapping::scenario(modem().properties(QLatin1String(MmNames::kModem)),
                             modem().properties(QLatin1String(MmNames::kModem3gpp)),
                             sim ? sim->simProperties() : QVariantMap());
}

bool MmNetwork::simReady() const {
  const MmSim *sim = modem().area<MmSim>();
  return sim && sim->isReady();
}

// Resets the per-device state when a modem appears. followingCard_ is not reset, so cardRead is
// connected only once, and a second connection would make every card read push twice.
void MmNetwork::deviceArrived() {
  enableAsked_ = false;
  manual_ = false;
  iccidTold_ = false;
  toldIccid_.clear();
  toldSpn_.clear();
  // The areas are all made by now (not yet while this one was being made).
  if (MmSim *sim = modem().area<MmSim>(); sim && !followingCard_) {
    followingCard_ = true;
    connect(sim, &MmSim::cardRead, this, &MmNetwork::cardRead);
  }
}

// The ICCID is pushed again only after it has been told once and only if it differs. The provider
// name is pushed only once the card is ready and only if it changed, followed by a network report
// that carries it.
void MmNetwork::cardRead(const QVariantMap &properties) {
  const MmSim *sim = modem().area<MmSim>();
  if (iccidTold_ && properties.contains(QStringLiteral("SimIdentifier")) &&
      properties.value(QStringLiteral("SimIdentifier")).toString() != toldIccid_)
    pushIccid();
  if (sim && sim->isReady() && properties.contains(QStringLiteral("OperatorName")) &&
      properties.value(QStringLiteral("OperatorName")).toString() != toldSpn_) {
    pushCardFiles();
    // The program shows the provider's name with the next network report.
    pushPlmn();
  }
}

// A modem ModemManager found is disabled until someone enables it: without that it never
// registers.
void MmNetwork::enableModem() {
  // Only a modem in the Disabled state is enabled, and only one Enable request is outstanding at a
  // time.
  const int state = modem().value(QLatin1String(MmNames::kModem), QStringLiteral("State")).toInt();
  if (enableAsked_ || state != MmMapping::kStateDisabled)
    return;
  enableAsked_ = true;
  MmModemProxy proxy(QLatin1String(MmNames::kService), modem().modemPath(), modem().bus());
  // A refusal (the modem still busy with the card) is retried at its next change of state; one of
  // the system's is told, and tried again only on the next start.
  whenAnswered(this, proxy.Enable(true), [this](const QDBusPendingCall &call) {
    // On a system refusal tellIfRefusedBySystem() reports it and enableAsked_ stays set, so no
    // retry happens until deviceArrived() clears it. On any other error the flag is cleared, and
    // the next State change tries again.
    if (call.isError() && !modem().tellIfRefusedBySystem(call.error()))
      enableAsked_ = false;
  });
}

void MmNetwork::propertiesChanged(const QString &interface, const QVariantMap &changed) {
  // Nothing is reported before the card is ready; the onSimReady handler sends the full set then.
  if (!simReady())
    return;
  const auto has = [&changed](const char *key) { return changed.contains(QLatin1String(key)); };
  if (interface == QLatin1String(MmNames::kModem)) {
    if (has("State"))
      enableModem();
    if (has("SignalQuality"))
      pushSignal();
    if (has("CurrentModes"))
      pushModes();
    // The access technology is part of the registration reports, so a change in it resends them.
    if (has("AccessTechnologies"))
      pushRegistration();
    return;
  }
  if (interface == QLatin1String(MmNames::kModem3gpp) &&
      (has("RegistrationState") || has("OperatorCode") || has("OperatorName") || has("PacketServiceState"))) {
    pushPlmn();
    pushRegistration();
    // Only a registration change can leave the technology or signal stale, so only that triggers
    // the reread.
    if (has("RegistrationState"))
      rereadIfUnknown();
  }
}

// When registration is lost ModemManager reports the access technology and the signal unknown,
// and when it comes back it may not tell them again (or only much later): the program would show
// the fallback network type with empty bars. They are asked for instead.
void MmNetwork::rereadIfUnknown() {
  if (!MmMapping::isRegistered(
          modem().value(QLatin1String(MmNames::kModem3gpp), QStringLiteral("RegistrationState")).toUInt()))
    return;
  QStringList unknown;
  if (modem().value(QLatin1String(MmNames::kModem), QStringLiteral("AccessTechnologies")).toUInt() == 0)
    unknown << QStringLiteral("AccessTechnologies");
  // A quality of 0, like an access technology mask of 0, is treated as not yet reported.
  if (mmValue<MmSignalQuality>(modem().value(QLatin1String(MmNames::kModem), QStringLiteral("SignalQuality")))
          .quality == 0)
    unknown << QStringLiteral("SignalQuality");
  if (!unknown.isEmpty())
    modem().reread(QLatin1String(MmNames::kModem), unknown);
}

// A Modem3gpp interface that appears after the card is ready brings registration data that has not
// been reported yet.
void MmNetwork::interfacesAdded(const QStringList &interfaces) {
  if (simReady() && interfaces.contains(QLatin1String(MmNames::kModem3gpp))) {
    pushPlmn();
    pushRegistration();
  }
}

void MmNetwork::pushIccid() {
  const QVariantMap sim = scenario().value(QStringLiteral("SIM")).toMap();
  // Setting iccidTold_ lets cardRead() resend the ICCID when the card is read again with another
  // value.
  iccidTold_ = true;
  toldIccid_ = sim.value(QStringLiteral("ICCID")).toString();
  modem().send(kInfoMajor, kIccidMinor, 1, 0, simFileField(NetworkIdentity::iccidFileHex(toldIccid_)));
}

void MmNetwork::pushCardFiles() {
  const QVariantMap sim = scenario().value(QStringLiteral("SIM")).toMap();
  // toldSpn_ becomes empty when the card has no provider name, so a name read later counts as a
  // change.
  toldSpn_ = sim.value(QStringLiteral("SPN")).toString();
  QByteArray spn;
  if (sim.contains(QStringLiteral("SPN")))
    spn = NetworkIdentity::spnFileHex(sim.value(QStringLiteral("SPN")).toString(), 0);
  // Without a provider name the SPN field is all zero bytes.
  modem().send(kInfoMajor, kSpnMinor, 1, 0, simFileField(spn));
  modem().send(kInfoMajor, kSpdiMinor, 1, 0, simFileField(NetworkIdentity::spdiFileHex({})));
}

void MmNetwork::pushPlmn() {
  const QVariantMap s = scenario();
  const QVariantMap net = s.value(QStringLiteral("Network")).toMap();
  // The package is built rather than sent directly, so its trailer can be adjusted before it is
  // emitted.
  UIMsg m = PackageModem::makePackage(kInfoMajor, kPlmnMinor, 1, 0, NetworkIdentity::plmnReport(s, true), 1);
  // The trailer marks a device attached to the packet service.
  if (net.value(QStringLiteral("Registered")).toBool() && net.value(QStringLiteral("PSAttached")).toBool())
    m.tail[2] = '1';
  emit modem().packageOut(m);
}

void MmNetwork::pushRegistration() {
  const QVariantMap s = scenario();
  modem().send(kInfoMajor, kNetInfoMinor, 1, 0, NetworkRegistration::netInfo(s));
  modem().send(kInfoMajor, kRoamInfoMinor, 1, 0, NetworkRegistration::roamInfo(s));
}

void MmNetwork::pushSignal() {
  const MmSignalQuality q =
      mmValue<MmSignalQuality>(modem().value(QLatin1String(MmNames::kModem), QStringLiteral("SignalQuality")));
  // The percentage becomes a level and then the first CSQ value for that level. For example, 45%
  // gives (45+19)/20 = 3.
  const QList<int> words = SignalAndDevice::valuesForLevel(QStringLiteral("CSQ"), MmMapping::signalLevel(q.quality));
  modem().send(kInfoMajor, kSignalMinor, 1, 0, Payload::u32(quint32(words.value(0))));
}

void MmNetwork::pushModes() {
  const MmUintPair current =
      mmValue<MmUintPair>(modem().value(QLatin1String(MmNames::kModem), QStringLiteral("CurrentModes")));
  const MmMapping::SearchWords w = MmMapping::searchWords(current, manual_);
  // Both the search-mode reply and the preference reply are sent, whichever of the two was asked
  // for.
  modem().send(kSelMajor, kSearchModeMinor, 1, 0,
               Payload::u32(w.search) + Payload::u32(w.selected) + Payload::u32(w.preference));
  modem().send(kSelMajor, kPreferenceMinor, 1, 0, Payload::u32(w.preference));
}

void MmNetwork::setModes(const UIMsg &m) {
  const int module = m.moduleId;
  const MmUintPairList supported =
      mmValue<MmUintPairList>(modem().value(QLatin1String(MmNames::kModem), QStringLiteral("SupportedModes")));
  const MmUintPair current =
      mmValue<MmUintPair>(modem().value(QLatin1String(MmNames::kModem), QStringLiteral("CurrentModes")));
  // The first body word is the network type 0..4 expected by modesForType().
  const int type = int(Payload::u32At(m, 0));
  const std::optional<MmUintPair> modes = MmMapping::modesForType(type, supported);
  // The request fails without any D-Bus call when no supported pair fits or no modem is present.
  if (!modes || !modem().hasModem()) {
    modem().send(kSelMajor, kSetModeMinor, 1, kFail, {}, module);
    return;
  }
  // Automatic selection of the network goes with every change of the network type.
  const auto registerAutomatically = [this, module] {
    MmModem3gppProxy gpp(QLatin1String(MmNames::kService), modem().modemPath(), modem().bus());
    whenAnswered(this, gpp.Register(QString()), [this, module](const QDBusPendingCall &call) {
      if (!call.isError())
        manual_ = false;
      // manual_ is cleared only on success, but the mode words are pushed in either case, so the
      // program sees the actual selection.
      modem().send(kSelMajor, kSetModeMinor, 1, call.isError() ? kFail : 0, {}, module);
      pushModes();
    });
  };
  // If the chosen pair is already current, SetCurrentModes is skipped and only automatic
  // registration runs.
  if (modes->first == current.first && modes->second == current.second) {
    registerAutomatically();
    return;
  }
  MmModemProxy proxy(QLatin1String(MmNames::kService), modem().modemPath(), modem().bus());
  whenAnswered(this, proxy.SetCurrentModes(*modes),
               [this, module, registerAutomatically](const QDBusPendingCall &call) {
                 if (call.isError()) {
                   modem().send(kSelMajor, kSetModeMinor, 1, kFail, {}, module);
                   return;
                 }
                 registerAutomatically();
               });
}

void MmNetwork::scan(const UIMsg &m) {
  const int module = m.moduleId;
  if (!modem().hasInterface(QLatin1String(MmNames::kModem3gpp))) {
    modem().send(kSelMajor, kSearchMinor, 1, kFail, {}, module);
    return;
  }
  MmModem3gppProxy gpp(QLatin1String(MmNames::kService), modem().modemPath(), modem().bus());
  // A longer timeout keeps the reply from being abandoned while the modem scans.
  gpp.setTimeout(kScanTimeoutMs);
  whenAnswered(this, gpp.Scan(), [this, module](const QDBusPendingCall &call) {
    QDBusPendingReply<MmVariantMapList> reply = call;
    if (reply.isError()) {
      modem().send(kSelMajor, kSearchMinor, 1, kFail, {}, module);
      return;
    }
    // The previous scan list is replaced only by a successful scan; after a failure the old list
    // is kept.
    lastScan_.clear();
    for (const QVariantMap &network : reply.value())
      lastScan_ << MmMapping::scanEntry(network);
    modem().send(kSelMajor, kSearchMinor, 1, 0, NetworkSelection::searchReply(lastScan_), module);
  });
}

void MmNetwork::registerOn(const UIMsg &m, const QString &numeric, int technology) {
  const int module = m.moduleId;
  // The code is remembered before any check, so a later check request repeats even an attempt that
  // failed at once.
  lastAttempt_ = numeric;
  if (numeric.isEmpty() || !modem().hasInterface(QLatin1String(MmNames::kModem3gpp))) {
    modem().send(kSelMajor, kRegisterMinor, 1, kFail, {}, module);
    return;
  }
  MmModem3gppProxy gpp(QLatin1String(MmNames::kService), modem().modemPath(), modem().bus());
  whenAnswered(this, gpp.Register(numeric), [this, module, numeric, technology](const QDBusPendingCall &call) {
    if (call.isError()) {
      modem().send(kSelMajor, kRegisterMinor, 1, kFail, {}, module);
      return;
    }
    // Manual selection is recorded only when the network accepted the registration.
    manual_ = true;
    // The registration answer: a signal figure, the network's id and its technology digit.
    QByteArray data(80, '\0');
    const float quality = 1.0f;
    quint32 bits = 0;
    // memcpy copies the float's bit pattern into an integer without breaking aliasing rules.
    std::memcpy(&bits, &quality, sizeof bits);
    qToLittleEndian<quint32>(bits, data.data());
    data.replace(4, 36, Payload::field(numeric, 36));
    data[40] = technology == 2 ? '3' : '2';
    modem().send(kSelMajor, kRegisterMinor, 1, 0, data, module);
    pushModes();
  });
}

void MmNetwork::setBands(const UIMsg &m) {
  const int module = m.moduleId;
  // A body shorter than four bytes has no tag; -1 yields an empty band list and a failure.
  const QList<uint> bands = bandsOfTag(m.dataLength >= 4 ? int(Payload::u32At(m, 0)) : -1);
  const QList<uint> supported =
      mmValue<QList<uint>>(modem().value(QLatin1String(MmNames::kModem), QStringLiteral("SupportedBands")));
  // Every band of the tag must be in SupportedBands. For example, tag 0 needs 9, 12 and 5 all
  // listed.
  const bool listed = !bands.isEmpty() &&
                      std::all_of(bands.cbegin(), bands.cend(), [&supported](uint b) { return supported.contains(b); });
  if (!listed || !modem().hasModem()) {
    modem().send(kSelMajor, kBandSetMinor, 1, kFail, {}, module);
    return;
  }
  MmModemProxy proxy(QLatin1String(MmNames::kService), modem().modemPath(), modem().bus());
  whenAnswered(this, proxy.SetCurrentBands(bands), [this, module](const QDBusPendingCall &call) {
    modem().send(kSelMajor, kBandSetMinor, 1, call.isError() ? kFail : 0, {}, module);
  });
}

void MmNetwork::readBands(const UIMsg &m) {
  const int tag =
      tagOfBands(mmValue<QList<uint>>(modem().value(QLatin1String(MmNames::kModem), QStringLiteral("CurrentBands"))));
  // A band set matching no tag is answered with failure and a tag word of 0, because std::max
  // keeps -1 out of the unsigned word.
  modem().send(kSelMajor, kBandReadMinor, 1, tag < 0 ? kFail : 0, Payload::u32(quint32(std::max(tag, 0))), m.moduleId);
}
