// The tables that turn ModemManager's values into the program's: card states, technologies,
// signal levels, network types and bands.
#include "MmMapping.h"
#include "MmNetwork.h"

#include <QDBusObjectPath>
#include <gtest/gtest.h>

namespace {

using namespace MmMapping;

// Builds the Modem properties that cardState reads; the SIM path defaults to an object path, and
// passing "/" means the modem has no SIM object.
QVariantMap modem(int state, uint reason, uint lock, const QString &sim = "/org/freedesktop/ModemManager1/SIM/0") {
  return {{"State", state},
          {"StateFailedReason", reason},
          {"UnlockRequired", lock},
          {"Sim", QVariant::fromValue(QDBusObjectPath(sim))}};
}

// Each case pairs a modem's State, StateFailedReason and UnlockRequired with the expected card
// state; a failed or locked modem is judged by its failure reason or lock, and a PIN2 lock on an
// enabled modem still counts as Ready.
TEST(MmMapping, CardStateOfTheModemsProperties) {
  const struct {
    QVariantMap props;
    Card card;
  } cases[] = {
      {modem(kStateFailed, kFailedSimMissing, 0), Card::Absent},
      {modem(kStateDisabled, 0, kLockNone, "/"), Card::Absent},
      {modem(kStateFailed, kFailedSimError, 0), Card::Invalid},
      {modem(kStateLocked, 0, kLockSimPin), Card::PinRequired},
      {modem(kStateLocked, 0, kLockSimPuk), Card::PukRequired},
      {modem(kStateDisabled, 0, kLockNone), Card::Ready},
      {modem(kStateEnabled, 0, kLockSimPin2), Card::Ready},
      {modem(1, 0, kLockUnknown), Card::Unknown},
      {modem(kStateLocked, 0, 12), Card::Invalid}, // a network personalisation lock
  };
  for (const auto &c : cases)
    EXPECT_EQ(int(cardState(c.props)), int(c.card)) << c.props.value("UnlockRequired").toUInt();
}

TEST(MmMapping, TriesComeFromTheRetriesOrTheUsualCounts) {
  QVariantMap props{{"UnlockRetries", QVariant::fromValue(MmUintUintDict{{kLockSimPin, 1}, {kLockSimPuk, 7}})}};
  EXPECT_EQ(pinTries(props), 1);
  EXPECT_EQ(pukTries(props), 7);
  // With no UnlockRetries, the counts fall back to 3 PIN tries and 10 PUK tries; when they are
  // present, each lock's own count is read.
  EXPECT_EQ(pinTries({}), 3);
  EXPECT_EQ(pukTries({}), 10);
}

// The names follow ModemManager's access-technology bits (1 GSM, 3 GPRS, 4 EDGE, 5 UMTS, 7 HSUPA,
// 8 HSPA, 9 HSPA+, 14 LTE), and every case expects the name of its highest set bit.
TEST(MmMapping, TechnologySignalAndRegistration) {
  EXPECT_EQ(technologyName(0), "");
  EXPECT_EQ(technologyName(1u << 1), "GSM");
  EXPECT_EQ(technologyName((1u << 4) | (1u << 3)), "EDGE");
  EXPECT_EQ(technologyName((1u << 5) | (1u << 6) | (1u << 7)), "HSUPA");
  EXPECT_EQ(technologyName((1u << 14) | (1u << 5)), "LTE");
  EXPECT_EQ(technologyName((1u << 8) | (1u << 7) | (1u << 6)), "HSPA");
  EXPECT_EQ(technologyName((1u << 9) | (1u << 8)), "HSPA+");
  // Percent to bars: 0 gives 0, 1 to 20 give 1, level 2 starts at 21, level 4 at 61 and level 5 at
  // 81.
  const std::pair<uint, int> levels[] = {{0, 0}, {1, 1}, {20, 1}, {21, 2}, {60, 3}, {61, 4}, {81, 5}, {100, 5}};
  for (const auto &[percent, level] : levels)
    EXPECT_EQ(signalLevel(percent), level) << percent;
  // In ModemManager's 3GPP registration states, 1 (home) and 5 (roaming) count as registered and
  // only 5 as roaming; 0 idle, 2 searching, 3 denied and 4 unknown do not count as registered.
  EXPECT_TRUE(isRegistered(1));
  EXPECT_TRUE(isRegistered(5));
  EXPECT_TRUE(isRoaming(5));
  EXPECT_FALSE(isRoaming(1));
  for (uint searching : {0u, 2u, 3u, 4u})
    EXPECT_FALSE(isRegistered(searching)) << searching;
}

TEST(MmMapping, NetworkTypesChooseAmongTheSupportedModes) {
  // ModemManager mode bits are 1 circuit-switched, 2 for 2G, 4 for 3G and 8 for 4G, with each pair
  // as (allowed, preferred); type 0 picks 2G only, 1 picks 3G only, 2 and 3 pick 2G+3G preferring
  // 2G or 3G, and 4 picks all three with none preferred.
  const MmUintPairList supported = {{2, 0}, {4, 0}, {6, 0}, {6, 2}, {6, 4}, {14, 0}, {14, 8}};
  const struct {
    int type;
    uint allowed, preferred;
  } cases[] = {{0, 2, 0}, {1, 4, 0}, {2, 6, 2}, {3, 6, 4}, {4, 14, 0}};
  for (const auto &c : cases) {
    const auto modes = modesForType(c.type, supported);
    ASSERT_TRUE(modes) << c.type;
    EXPECT_EQ(modes->first, c.allowed) << c.type;
    EXPECT_EQ(modes->second, c.preferred) << c.type;
  }
  // A type whose pair is missing from the supported list, or a type with no mapping such as 9,
  // gives no modes.
  EXPECT_FALSE(modesForType(0, {{6, 0}}));
  EXPECT_FALSE(modesForType(9, supported));
  // The circuit-switched bit does not hide a 2G-only entry.
  EXPECT_TRUE(modesForType(0, {{3, 0}}));
}

TEST(MmMapping, SearchReadBackNamesTheSettingsType) {
  const struct {
    MmUintPair current;
    uint search, preference;
  } cases[] = {{{2, 0}, 1, 0}, {{4, 0}, 2, 0}, {{6, 2}, 0, 1}, {{6, 4}, 0, 2}, {{14, 0}, 0, 0}};
  // The read-back inverts modesForType: a single technology sets search (2G is 1, 3G is 2), a
  // preferred one sets preference (2G is 1, 3G is 2), and 2G+3G+4G leaves both at 0.
  for (const auto &c : cases) {
    const SearchWords w = searchWords(c.current, false);
    EXPECT_EQ(w.search, c.search) << c.current.first;
    EXPECT_EQ(w.preference, c.preference) << c.current.first;
  }
  EXPECT_EQ(searchWords({6, 0}, true).selected, 1u);
}

TEST(MmMapping, BandTagsAndTheirBands) {
  // Tags 0 to 10 round-trip through their band lists; a set matching no tag gives -1, and tag 11
  // has no bands.
  for (int tag = 0; tag < 11; ++tag)
    EXPECT_EQ(MmNetwork::tagOfBands(MmNetwork::bandsOfTag(tag)), tag);
  EXPECT_EQ(MmNetwork::tagOfBands({2, 1, 5}), 2) << "in any order";
  EXPECT_EQ(MmNetwork::tagOfBands({256}), -1);
  EXPECT_TRUE(MmNetwork::bandsOfTag(11).isEmpty());
}

TEST(MmMapping, ScanEntriesAndTheScenario) {
  const QVariantMap entry = scanEntry({{"operator-long", "Long"},
                                       {"operator-short", "S"},
                                       {"operator-code", "310260"},
                                       {"status", 3u},
                                       {"access-technology", 1u << 4}});
  // Status and operator code pass through unchanged, while the EDGE technology becomes 0.
  EXPECT_EQ(entry.value("State").toInt(), 3);
  EXPECT_EQ(entry.value("Numeric").toString(), "310260");
  EXPECT_EQ(entry.value("Technology").toInt(), 0);

  const QVariantMap s =
      scenario({{"AccessTechnologies", 1u << 14}},
               {{"RegistrationState", 5u}, {"OperatorCode", "310260"}, {"OperatorName", "T"}},
               {{"Imsi", "310260000000001"}, {"OperatorIdentifier", "310260"}, {"SimIdentifier", "8901"}});
  // Registration state 5 gives roaming, and LTE is bit 14; the MNC is what follows the three-digit
  // MCC in 310260, and the SIM's MNC length comes out as 3.
  const QVariantMap net = s.value("Network").toMap();
  EXPECT_TRUE(net.value("Registered").toBool());
  EXPECT_TRUE(net.value("Roaming").toBool());
  EXPECT_EQ(net.value("MNC").toString(), "260");
  EXPECT_EQ(net.value("Technology").toString(), "LTE");
  EXPECT_EQ(s.value("SIM").toMap().value("MNCLength").toInt(), 3);
}

} // namespace
