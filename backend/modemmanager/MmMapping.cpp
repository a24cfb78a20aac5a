/*
 * Translates ModemManager's D-Bus property values into the program's own card states, counters,
 * texts and mode words, and builds the scenario dictionary that the simulated modem's payload
 * functions consume. Each function reads only its arguments and keeps no state, so callers can use
 * them in any order. The technology and registration tables below are plain lookups. scenario()
 * combines the registration helpers and technologyName() into the "Network" and "SIM" halves.
 * modesForType() and searchWords() convert between the settings window's network types and
 * ModemManager's (allowed, preferred) mode pairs.
 */
#include "MmMapping.h"

#include "MmNames.h"

#include <QDBusObjectPath>
#include <algorithm>

namespace MmMapping {

namespace {
// MMModemAccessTechnology bits, most advanced first, with the program's words for them.
struct Technology {
  uint bit;
  const char *name;
};
// The order is the lookup priority in technologyName(), which returns the first entry whose bit is
// set. For example, a mask with the bits 1<<14 and 1<<5 gives "LTE", not "UMTS".
constexpr Technology kTechnologies[] = {
    {1u << 15, "5G NR"}, {1u << 14, "LTE"},   {1u << 16, "LTE"},  {1u << 17, "LTE"},  {1u << 9, "HSPA+"},
    {1u << 8, "HSPA"},   {1u << 7, "HSUPA"},  {1u << 6, "HSDPA"}, {1u << 5, "UMTS"},  {1u << 4, "EDGE"},
    {1u << 3, "GPRS"},   {1u << 2, "GSM"},    {1u << 1, "GSM"},   {1u << 13, "EVDO"}, {1u << 12, "EVDO"},
    {1u << 11, "EVDO"},  {1u << 10, "1xRTT"},
};

// MMModem3gppRegistrationState: home, roaming, and their SMS-only, CSFB-not-preferred and
// emergency-only variants.
constexpr uint kRegHome[] = {1, 6, 9};
constexpr uint kRegRoaming[] = {5, 7, 10};

// Linear search of a small fixed array, with the length deduced from the array reference.
template <size_t N> bool in(const uint (&set)[N], uint v) {
  return std::find(std::begin(set), std::end(set), v) != std::end(set);
}

// The Sim property may arrive as an object path or as plain text. Both forms become a path string,
// and an empty string if the key is missing.
QString simPath(const QVariantMap &modem) {
  const QVariant v = modem.value(QStringLiteral("Sim"));
  return v.canConvert<QDBusObjectPath>() ? v.value<QDBusObjectPath>().path() : v.toString();
}
} // namespace

// The absent and failed checks run before the lock is read, because a failed or cardless modem
// still reports an UnlockRequired value that would otherwise count as Ready.
Card cardState(const QVariantMap &modem) {
  const int state = modem.value(QStringLiteral("State")).toInt();
  const uint reason = modem.value(QStringLiteral("StateFailedReason")).toUInt();
  const QString sim = simPath(modem);
  // A missing key, an empty path or ModemManager's "/" path all mean no card, as does a failure
  // whose reason is a missing SIM.
  if ((state == kStateFailed && reason == kFailedSimMissing) || sim.isEmpty() ||
      sim == QLatin1String(MmNames::kNoObject))
    return Card::Absent;
  if (state == kStateFailed && reason == kFailedSimError)
    return Card::Invalid;
  // Only the first PIN and PUK block the card; PIN2 and PUK2 locks leave it usable.
  switch (modem.value(QStringLiteral("UnlockRequired")).toUInt()) {
  case kLockNone:
  case kLockSimPin2:
  case kLockSimPuk2:
    return Card::Ready;
  case kLockSimPin:
    return Card::PinRequired;
  case kLockSimPuk:
    return Card::PukRequired;
  case kLockUnknown:
    return Card::Unknown;
  default:
    // A network or operator personalisation lock: the card cannot be used in this device.
    return Card::Invalid;
  }
}

namespace {
// UnlockRetries maps lock values to remaining tries. A lock missing from the map gives the
// fallback, so pinTries() gives 3 and pukTries() gives 10 when the modem has not reported them.
int tries(const QVariantMap &modem, uint lock, int fallback) {
  const MmUintUintDict retries = mmValue<MmUintUintDict>(modem.value(QStringLiteral("UnlockRetries")));
  return retries.contains(lock) ? int(retries.value(lock)) : fallback;
}
} // namespace

int pinTries(const QVariantMap &modem) {
  return tries(modem, kLockSimPin, 3);
}
int pukTries(const QVariantMap &modem) {
  return tries(modem, kLockSimPuk, 10);
}

QString technologyName(uint accessTechnologies) {
  for (const Technology &t : kTechnologies)
    if (accessTechnologies & t.bit)
      return QLatin1String(t.name);
  return {};
}

// Zero percent is the only value that maps to level 0. For example, 1 gives (1+19)/20 = 1, 20
// gives 39/20 = 1, 21 gives 2, and 100 gives 119/20 = 5. Anything above 100 is clamped to 5.
int signalLevel(uint percent) {
  if (percent == 0)
    return 0;
  return std::clamp(int((percent + 19) / 20), 1, 5);
}

bool isRegistered(uint registrationState) {
  return in(kRegHome, registrationState) || in(kRegRoaming, registrationState);
}

bool isRoaming(uint registrationState) {
  return in(kRegRoaming, registrationState);
}

// Any of the three maps may be empty. Missing values then read as zero or empty, which gives an
// unregistered network and a card with empty identifiers.
QVariantMap scenario(const QVariantMap &modem, const QVariantMap &modem3gpp, const QVariantMap &sim) {
  const uint reg = modem3gpp.value(QStringLiteral("RegistrationState")).toUInt();
  const QString code = modem3gpp.value(QStringLiteral("OperatorCode")).toString();
  QVariantMap net;
  net.insert(QStringLiteral("Registered"), isRegistered(reg));
  net.insert(QStringLiteral("Roaming"), isRoaming(reg));
  net.insert(QStringLiteral("OperatorShortName"), modem3gpp.value(QStringLiteral("OperatorName")).toString());
  // The first three digits are the MCC and the rest is the MNC, so "26201" becomes "262" and "01",
  // and "310260" becomes "310" and "260". Codes shorter than five characters leave both keys out.
  if (code.size() >= 5) {
    net.insert(QStringLiteral("MCC"), code.left(3));
    net.insert(QStringLiteral("MNC"), code.mid(3));
  }
  const QString technology = technologyName(modem.value(QStringLiteral("AccessTechnologies")).toUInt());
  // When no known access technology bit is set, the report falls back to "UMTS" and never carries
  // an empty technology.
  net.insert(QStringLiteral("Technology"), technology.isEmpty() ? QStringLiteral("UMTS") : technology);
  // Detached from the packet service (MMModem3gppPacketServiceState 1): calls and messages only.
  const bool psDetached = modem3gpp.value(QStringLiteral("PacketServiceState")).toUInt() == 1;
  net.insert(QStringLiteral("Domain"), psDetached ? QStringLiteral("CS_ONLY") : QStringLiteral("CS_PS"));
  net.insert(QStringLiteral("PSAttached"), !psDetached);
  // The serving cell is not among ModemManager's 3GPP properties: none is claimed.
  net.insert(QStringLiteral("LAC"), QStringLiteral("0"));
  net.insert(QStringLiteral("CellId"), QStringLiteral("0"));

  QVariantMap card;
  const QString imsi = sim.value(QStringLiteral("Imsi")).toString();
  const QString home = sim.value(QStringLiteral("OperatorIdentifier")).toString();
  card.insert(QStringLiteral("IMSI"), imsi);
  // A six-character home operator identifier means a three-digit MNC; every other length,
  // including an empty one, counts as two.
  card.insert(QStringLiteral("MNCLength"), home.size() == 6 ? 3 : 2);
  card.insert(QStringLiteral("ICCID"), sim.value(QStringLiteral("SimIdentifier")).toString());
  const QString spn = sim.value(QStringLiteral("OperatorName")).toString();
  if (!spn.isEmpty())
    card.insert(QStringLiteral("SPN"), spn);
  return {{QStringLiteral("Network"), net}, {QStringLiteral("SIM"), card}};
}

QVariantMap scanEntry(const QVariantMap &network) {
  // MMModem3gppNetworkAvailability: 1 available, 2 current, 3 forbidden, as the program's states.
  const uint status = network.value(QStringLiteral("status")).toUInt();
  const uint technology = network.value(QStringLiteral("access-technology")).toUInt();
  const QString name = technologyName(technology);
  // Only the three 2G names give technology word 0. Every other name, including the empty text of
  // an unknown mask, gives 2.
  const bool twoG = name == QLatin1String("GSM") || name == QLatin1String("GPRS") || name == QLatin1String("EDGE");
  // A status outside 1..3, such as 0 for unknown, is reported as 1.
  return {
      {QStringLiteral("State"), status >= 1 && status <= 3 ? int(status) : 1},
      {QStringLiteral("LongName"), network.value(QStringLiteral("operator-long")).toString()},
      {QStringLiteral("ShortName"), network.value(QStringLiteral("operator-short")).toString()},
      {QStringLiteral("Numeric"), network.value(QStringLiteral("operator-code")).toString()},
      {QStringLiteral("Technology"), twoG ? 0 : 2},
  };
}

// Among the supported pairs that fit the requested type, picks the one whose allowed mask has the
// most radio bits. Because the comparison is strict, the earliest of equally wide pairs wins. An
// unknown type, or no fitting pair, gives nothing.
std::optional<MmUintPair> modesForType(int type, const MmUintPairList &supported) {
  // The circuit-switched bit says nothing about the radio: it is ignored when comparing.
  const auto radio = [](uint modes) { return modes & ~1u; };
  const auto bits = [](uint v) { return __builtin_popcount(v); };
  std::optional<MmUintPair> best;
  // For example, with type 3 and the supported pairs (6,4) and (14,4), both fit. The second has
  // three radio bits against two, so it replaces the first.
  const auto consider = [&](const MmUintPair &m, bool fits) {
    if (fits && (!best || bits(radio(m.first)) > bits(radio(best->first))))
      best = m;
  };
  for (const MmUintPair &m : supported) {
    const uint allowed = radio(m.first);
    switch (type) {
    case 0:
      consider(m, allowed == kMode2G);
      break;
    case 1:
      consider(m, allowed == kMode3G);
      break;
    case 2:
      // The preferred type needs both 2G and 3G allowed, with 2G as the preferred mode. Extra
      // allowed bits such as 4G are accepted.
      consider(m, (allowed & kMode2G) && (allowed & kMode3G) && m.second == kMode2G);
      break;
    case 3:
      consider(m, (allowed & kMode2G) && (allowed & kMode3G) && m.second == kMode3G);
      break;
    case 4:
      // Automatic means no preferred mode, so the widest pair without a preference is chosen.
      consider(m, m.second == 0);
      break;
    default:
      break;
    }
  }
  return best;
}

// The search word is 1 only for exactly 2G and 2 only for exactly 3G. Any mix, such as (6,4),
// gives 0, while that pair's 3G preference gives a preference word of 2.
SearchWords searchWords(const MmUintPair &current, bool manual) {
  const uint allowed = current.first & ~1u;
  SearchWords w;
  w.selected = manual ? 1 : 0;
  if (allowed == kMode2G)
    w.search = 1;
  else if (allowed == kMode3G)
    w.search = 2;
  w.preference = current.second == kMode2G ? 1 : current.second == kMode3G ? 2 : 0;
  return w;
}

} // namespace MmMapping
