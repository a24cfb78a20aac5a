#pragma once

#include "MmTypes.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// How ModemManager's values read in the program's terms: pure functions, so each table is tested
// on its own. Network and card state become a dictionary in the simulated modem's scenario shape,
// so the packages are built by the same payload functions for both modems.
namespace MmMapping {

// ModemManager's enumerations, as far as the areas read them.
enum ModemState : int {
  kStateFailed = -1,
  kStateLocked = 2,
  kStateDisabled = 3,
  kStateEnabling = 5,
  kStateEnabled = 6
};
enum Lock : uint {
  kLockUnknown = 0,
  kLockNone = 1,
  kLockSimPin = 2,
  kLockSimPin2 = 3,
  kLockSimPuk = 4,
  kLockSimPuk2 = 5
};
enum FailedReason : uint { kFailedSimMissing = 2, kFailedSimError = 3 };
enum ModeBits : uint { kMode2G = 2, kMode3G = 4, kMode4G = 8 };
inline constexpr uint kFacilitySim = 1; // EnabledFacilityLocks: the SIM's PIN lock
inline constexpr uint kBandAny = 256;

// The card as the program's SIM packages tell it.
enum class Card { Unknown, Absent, Invalid, PinRequired, PukRequired, Ready };
// From the modem interface's Sim, State, StateFailedReason and UnlockRequired. Unknown while
// ModemManager is still finding out (the lock not yet read).
Card cardState(const QVariantMap &modem);
// PIN and PUK tries from UnlockRetries; a count ModemManager does not know reads as the usual
// 3 and 10.
int pinTries(const QVariantMap &modem);
int pukTries(const QVariantMap &modem);

// The technology text of the program's network report for an AccessTechnologies mask (the most
// advanced one set); "" for none.
QString technologyName(uint accessTechnologies);
// The signal level 0..5 of a SignalQuality percentage.
int signalLevel(uint percent);
bool isRegistered(uint registrationState);
bool isRoaming(uint registrationState);

// The scenario dictionary ("Network", "SIM") of the modem's and card's properties: modem3gpp
// and sim may be empty.
QVariantMap scenario(const QVariantMap &modem, const QVariantMap &modem3gpp, const QVariantMap &sim);
// One network of a scan (operator-long, operator-short, operator-code, status,
// access-technology) as an entry of the scenario's "NetworkList".
QVariantMap scanEntry(const QVariantMap &network);

// The modes to set for one of the settings window's network types (0 2G only, 1 3G only,
// 2 2G preferred, 3 3G preferred, 4 automatic), chosen among the modem's supported ones;
// nothing when the modem lists none that fits.
std::optional<MmUintPair> modesForType(int type, const MmUintPairList &supported);
// The search-mode read-back (search, selected, preference words) of the current modes.
struct SearchWords {
  uint search = 0;
  uint selected = 0;
  uint preference = 0;
};
SearchWords searchWords(const MmUintPair &current, bool manual);

} // namespace MmMapping
