// The current profile of DialController: "ProfileID" and "DefaultProfileNum", choosing a
// profile, replacing the operator's presets, the APN cycle and the temporary MMS profile.
#include "ConfigManager.h"
#include "ConfigService.h"
#include "DialController.h"
#include "DialControllerSupport.h"
#include "Plist.h"

#include <QComboBox>

using namespace dialsupport;

int DialController::readCurrentProfile() const {
  return SettingValue::toInt(const_cast<DialController *>(this)->settingDict().value(QStringLiteral("ProfileID")));
}

void DialController::writeCurrentProfile(int profile) {
  settingDict().insert(QStringLiteral("ProfileID"), profile);
  if (ConfigManager *config = ConfigManager::sharedConfigManager())
    config->writeToFile();
}

int DialController::readDefaultProfileNum() const {
  return SettingValue::toInt(
      const_cast<DialController *>(this)->settingDict().value(QStringLiteral("DefaultProfileNum")));
}

void DialController::writeDefaultProfileNum(int number) {
  settingDict().insert(QStringLiteral("DefaultProfileNum"), number);
  if (ConfigManager *config = ConfigManager::sharedConfigManager())
    config->writeToFile();
}

// The combo box counts items from 1 and "ProfileID" counts from 0, so item 3 is stored as profile
// 2. The choice is written, and saved when a config manager exists, before the dial parameters,
// APN display and control layout are refreshed from it.
void DialController::setCurrentProfile() {
  writeCurrentProfile(m_IndexOfComboBoxSelectionNow - 1);
  setDialParams();
  displayAPNInfo();
  changeControlsPosForProfile();
}

// The index given here counts from 0, and the list item it selects counts from 1.
void DialController::setDialConfig(int index) {
  dialConfigListSelectItemAtIndex(index + 1);
  reloadComboBox();
}

QString DialController::getAPNString() const {
  return currentProfile().value(QStringLiteral("apnName")).toString();
}

// The first DefaultProfileNum entries are operator presets. With DefaultProfileNum 3, items 1 to 3
// count as default and item 4 onward as the user's own.
bool DialController::isDefaultAPN() const {
  return m_IndexOfComboBoxSelectionNow <= readDefaultProfileNum();
}

// Flips between the first two presets. Item 1 goes to 2, while item 2 or any user item goes back
// to 1. Presets 3 and up stay selected, and the handler then runs for whatever is selected.
void DialController::ChangeAPNSelection(const Notification &) {
  const int item = m_IndexOfComboBoxSelectionNow;
  if (item == 1)
    dialConfigListSelectItemAtIndex(2);
  else if (item == 2 || item > readDefaultProfileNum())
    dialConfigListSelectItemAtIndex(1);
  comboBoxSelectionDidChange(m_IndexOfComboBoxSelectionNow);
}

// Only the leading preset block is replaced, and user profiles after it are kept. With presets 2,
// [A,B,U] and profiles [X,Y], the array becomes [Y,X,U]. An empty list or an out-of-range preset
// count changes nothing.
void DialController::resetDialCfgListWithCfgArray(const QVariantList &profiles) {
  const int presets = readDefaultProfileNum();
  if (profiles.isEmpty() || presets > dialConfigArray.size() || presets < 0)
    return;
  dialConfigArray.erase(dialConfigArray.begin(), dialConfigArray.begin() + presets);
  // Each goes in at the head, so they stand in the reverse of the given order.
  for (const QVariant &profile : profiles)
    dialConfigArray.prepend(profile);
  writeDefaultProfileNum(int(profiles.size()));
  saveDialConfigFile();
  reloadTable();
  postTableSelectionChanged();
  reloadComboBox();
  dialConfigListSelectItemAtIndex(1);
  comboBoxSelectionDidChange(1);
}

// ---- APN cycle ----

void DialController::apnCycleStart() {
  if (!apnCycleEnabled_ || !switchOn(settingDict(), kInternet, QStringLiteral("apnCycle")))
    return;
  if (switchOn(settingDict(), kInternet, QStringLiteral("noApnCyleWhenCurrentIsUserApn")) && !isDefaultAPN())
    return;
  if (apnCycleRunning_)
    return;
  const int count = int(dialConfigArray.size());
  const int current = m_IndexOfComboBoxSelectionNow - 1;
  if (count == 0 || current < 0 || current >= count)
    return;
  // The round starts with the current profile, then takes the others in array order, capped at
  // apnCycleTotal and the array size. With count 4, current 2 and total 3, the round is [2,0,1]. A
  // total of 0 or less gives an empty round.
  const int total =
      std::min(SettingValue::toInt(moduleValue(settingDict(), kInternet, QStringLiteral("apnCycleTotal"))), count);
  QList<int> once;
  if (total > 0)
    once << current;
  for (int i = 0; once.size() < total && i < count; ++i)
    if (i != current)
      once << i;
  QList<int> list = once;
  // When apnCycleTimes is present, the round is repeated that many times, clamped to 0..100. Times
  // 2 gives [2,0,1,2,0,1], and times 0 leaves nothing to try. When it is absent, the round runs
  // once.
  const QVariant times = moduleValue(settingDict(), kInternet, QStringLiteral("apnCycleTimes"));
  if (times.isValid()) {
    list.clear();
    const int t = std::clamp(SettingValue::toInt(times), 0, 100);
    for (int i = 0; i < t; ++i)
      list << once;
  }
  apnCycleArray = list;
  apnCycleRunning_ = true;
  // Entry 0 is the profile already selected, so setCurrentProfile applies it again as the first
  // try.
  apnCycleCurrentAPN = 0;
  setCurrentProfile();
}

// Returns false once the list is used up but leaves the cycle marked running. apnCycleEnd is what
// clears it.
bool DialController::apnCycleTryNext() {
  if (!apnCycleRunning_)
    return false;
  ++apnCycleCurrentAPN;
  if (apnCycleCurrentAPN >= apnCycleArray.size())
    return false;
  dialConfigListSelectItemAtIndex(apnCycleArray.at(apnCycleCurrentAPN) + 1);
  setCurrentProfile();
  return true;
}

bool DialController::apnCycleLastTry() const {
  // Also true for an empty list, since size() - 1 is -1.
  return !apnCycleRunning_ || apnCycleCurrentAPN >= apnCycleArray.size() - 1;
}

void DialController::apnCycleEnd() {
  apnCycleArray.clear();
  apnCycleRunning_ = false;
  apnCycleCurrentAPN = 0;
}

void DialController::setManualDisconnect(bool manual) {
  // Clearing the mark only stores the flag. The cycle setting and the timer stay as they are.
  manualDisconnectFlag_ = manual;
  if (!manual)
    return;
  apnCycleEnabled_ = true;
  // Nothing automatic is owed once the user (or a rule acting for the user) took the link down:
  // an attempt left waiting would come back the moment the mark is cleared.
  autoReconnectTimer_.stop();
}

// ---- MMS profile ----

QVariantMap DialController::mmsAccount() const {
  // Returns an empty map when there is no config manager.
  ConfigManager *config = ConfigManager::sharedConfigManager();
  QVariantMap account;
  if (config)
    Plist::readDictionary(config->getFilePathWithFileName(QStringLiteral("config.plist")), &account);
  return account;
}

namespace {
// A value that is not a string, such as a number, reads as a null string and is treated as absent.
QString textOrNull(const QVariantMap &map, const char *key) {
  const QVariant v = map.value(QLatin1String(key));
  return v.typeId() == QMetaType::QString ? v.toString() : QString();
}
} // namespace

QString DialController::MMSAccessPoint() const {
  return textOrNull(mmsAccount(), "APN");
}
QString DialController::MMSGatewayUsername() const {
  return textOrNull(mmsAccount(), "WapGateUserName");
}
QString DialController::MMSGatewayPassword() const {
  return textOrNull(mmsAccount(), "WapGatePassword");
}

void DialController::addMMSConfig() {
  // Only one MMS profile is kept, so an earlier one is removed before the new one is added.
  if (flagAddMMSConfig_)
    removeMMSConfig();
  QVariantMap profile;
  profile.insert(QStringLiteral("provider"), word(QStringLiteral("MMS_SET")));
  const QString apn = MMSAccessPoint();
  // Without an APN the network chooses one: automatic mode and an empty APN.
  profile.insert(QStringLiteral("apnFlag"), apn.isEmpty() ? 0 : 1);
  profile.insert(QStringLiteral("apnName"), apn.isEmpty() ? QString("") : apn);
  const QString user = MMSGatewayUsername();
  const bool hasUser = !user.isEmpty();
  profile.insert(QStringLiteral("saveUsernameFlag"), hasUser ? 1 : 0);
  profile.insert(QStringLiteral("accountName"), hasUser ? user : QString(""));
  profile.insert(QStringLiteral("password"), hasUser ? MMSGatewayPassword() : QString(""));
  profile.insert(QStringLiteral("telNumber"), QStringLiteral("*99#"));
  profile.insert(QStringLiteral("dnsFlag"), 0);
  profile.insert(QStringLiteral("pdpFlag"), 0);
  profile.insert(QStringLiteral("pppFlag"), 0);
  profile.insert(kMMSProfileMark, true);
  mmsProfile_ = profile;
  dialConfigArray << profile;
  flagAddMMSConfig_ = true;
  // The profile was appended last, so its one-based item number equals the new array size.
  nMMSconfigItem_ = int(dialConfigArray.size());
  reloadComboBox();
  reloadTable();
  dialConfigListSelectItemAtIndex(nMMSconfigItem_);
}

// Gives the one-based item of the first marked profile, or 0 if none is marked.
int DialController::IDMMSConfig() const {
  for (int i = 0; i < dialConfigArray.size(); ++i)
    if (dialConfigArray.at(i).toMap().contains(kMMSProfileMark))
      return i + 1;
  return 0;
}

void DialController::removeMMSConfig() {
  if (!flagAddMMSConfig_)
    return;
  // Found by its mark: profiles added or deleted since then move it.
  for (int i = int(dialConfigArray.size()) - 1; i >= 0; --i) {
    if (dialConfigArray.at(i).toMap().contains(kMMSProfileMark)) {
      // If the MMS item is selected, the selection first moves to the saved ProfileID, clamped to
      // the entries that remain. With 5 entries, the MMS profile last and ProfileID 7, the clamp
      // to 0..3 selects item 4.
      if (m_IndexOfComboBoxSelectionNow == i + 1)
        dialConfigListSelectItemAtIndex(std::clamp(readCurrentProfile(), 0, int(dialConfigArray.size()) - 2) + 1);
      dialConfigArray.removeAt(i);
    }
  }
  flagAddMMSConfig_ = false;
  nMMSconfigItem_ = 0;
  mmsProfile_.clear();
  reloadComboBox();
  reloadTable();
}
