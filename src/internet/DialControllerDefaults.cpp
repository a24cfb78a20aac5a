// The operator's default profiles of DialController, chosen from the SIM's IMSI or its MCC and
// MNC through the settings tables "IMSI2DialConfigIdx" and "AllDefaultDialCfg".
#include "ConfigService.h"
#include "DialController.h"
#include "DialControllerSupport.h"
#include "DialServiceTransplant.h"
#include "QELAlertPanel.h"

#include <QComboBox>

using namespace dialsupport;

namespace {
// True only when the config service exists and its switch is on; each reset method below then
// skips the table lookups and uses the transplant's global or IMSI matching instead.
bool transplantMode() {
  ConfigService *config = ConfigService::sharedConfigService();
  return config && config->isTransplantCodeToTestApnMatch();
}

DialServiceTransplant *transplant() {
  return DialServiceTransplant::sharedDialServiceTransplant();
}
} // namespace

void DialController::resetDefaultProfileWithMcc(const QString &mcc, const QString &mnc) {
  // Every request is recorded before any early return, so one with a null MCC or MNC is still
  // listed.
  defaultProfileRequests_ << QStringLiteral("mcc:%1/%2").arg(mcc, mnc);
  if (transplantMode()) {
    if (transplant()->matchGlobalApn(mcc, mnc)) {
      loadDialConfig();
      reloadApnListView();
    }
    return;
  }
  if (mcc.isNull() || mnc.isNull())
    return;
  QVariantList profiles;
  const qint64 mccValue = SettingValue::toInt(mcc);
  const qint64 mncValue = SettingValue::toInt(mnc);
  // For example, MCC "460" and MNC "01" first try 46001. If that finds nothing, or the MNC has
  // three digits, 460 * 1000 + 1 = 460001 is tried. The entry keyed by the string NULL is the last
  // resort.
  if (mnc.size() < 3)
    profiles = transplant()->matchApnByString(QString::number(mccValue * 100 + mncValue));
  if (profiles.isEmpty())
    profiles = transplant()->matchApnByString(QString::number(mccValue * 1000 + mncValue));
  if (profiles.isEmpty())
    profiles = transplant()->matchApnByString(QStringLiteral("NULL"));
  if (!profiles.isEmpty())
    resetDialConfigListWithMatchedApn(profiles);
}

void DialController::resetDefaultProfileWithMCCMNC(const QString &mccmnc) {
  defaultProfileRequests_ << QStringLiteral("serving:%1").arg(mccmnc);
  if (transplantMode()) {
    if (transplant()->matchGlobalApn(mccmnc, QString())) {
      loadDialConfig();
      reloadApnListView();
    }
    return;
  }
  const QVariantList profiles = transplant()->matchApnByString(mccmnc);
  if (!profiles.isEmpty())
    resetDialCfgListWithCfgArray(profiles);
}

void DialController::resetDefaultProfileWithImsiAll(const QByteArray &imsi) {
  defaultProfileRequests_ << QStringLiteral("imsi:%1").arg(QString::fromLatin1(imsi));
  // Both lookups give an index into dialConfigArray. Anything outside it, including a negative
  // miss, falls back to profile 0 with a warning.
  const int index = transplantMode() ? transplant()->imsiMatchApn(QString::fromLatin1(imsi))
                                     : transplant()->matchDefaultProfileWithImsi(imsi);
  if (index >= 0 && index < dialConfigArray.size()) {
    setDefaultProfile(index);
    return;
  }
  setDefaultProfile(0);
  // Said from the IMSI's answer: the start-up goes on while the user reads.
  NSBeginAlertPanelExt(word(QStringLiteral("Warning")), word(QStringLiteral("Not found a suitable APN")),
                       word(QStringLiteral("Ok")), QString());
}

void DialController::resetGlobalDefaultProfileWithImsi(const QByteArray &imsi) {
  defaultProfileRequests_ << QStringLiteral("global:%1").arg(QString::fromLatin1(imsi));
  const bool matched = transplantMode() ? transplant()->matchGlobalApn(QString::fromLatin1(imsi), QString())
                                        : transplant()->matchGlobalDefaultProfileWithImsi(imsi);
  if (matched) {
    loadDialConfig();
    reloadApnListView();
  }
}

void DialController::resetDialConfigListWithMatchedApn(const QVariantList &profiles) {
  if (profiles.isEmpty())
    return;
  // The first readDefaultProfileNum() entries are the presets. The count is clamped so a stored
  // value that is negative or larger than the list cannot erase past its end. With 3 presets in a
  // list of 5 and 2 matches, the result is the 2 matches followed by 2 user profiles, and the
  // count becomes 2.
  const int presets = std::clamp(readDefaultProfileNum(), 0, int(dialConfigArray.size()));
  dialConfigArray.erase(dialConfigArray.begin(), dialConfigArray.begin() + presets);
  // Prepending from last to first keeps the matched profiles in their given order at the front.
  for (int i = int(profiles.size()) - 1; i >= 0; --i)
    dialConfigArray.prepend(profiles.at(i));
  writeDefaultProfileNum(int(profiles.size()));
  saveDialConfigFile();
  reloadApnListView();
}

void DialController::resetDiaCfgListWithImsiCfg(const QVariantMap &profile) {
  // Only the first entry is replaced, or added when the list is empty. List and combo box items
  // are one more than the dialConfigArray index, so profile n is shown as item n + 1.
  if (dialConfigArray.isEmpty())
    dialConfigArray << profile;
  else
    dialConfigArray[0] = profile;
  saveDialConfigFile();
  reloadTable();
  postTableSelectionChanged();
  comboBoxSelectionDidChange(m_IndexOfComboBoxSelectionNow);
  dialConfigListSelectItemAtIndex(readCurrentProfile() + 1);
}

void DialController::setDefaultProfile(int index) {
  if (dialConfigArray.isEmpty())
    return;
  // An out-of-range index is pulled into the list. Index 7 in a list of 3 selects profile 2, shown
  // as item 3.
  index = std::clamp(index, 0, int(dialConfigArray.size()) - 1);
  dialConfigListSelectItemAtIndex(index + 1);
  comboBoxSelectionDidChange(index + 1);
  postTableSelectionChanged();
}

QString DialController::getDefaultProfileAPN() const {
  const QString apn = currentProfile().value(QStringLiteral("apnName")).toString();
  // A profile with no APN name shows the translated word "Automatic".
  return apn.isEmpty() ? word(QStringLiteral("Automatic")) : apn;
}

void DialController::reloadApnListView() {
  reloadTable();
  postTableSelectionChanged();
  reloadComboBox();
  // After a reload, item 1 (profile 0) is selected in both the list and the combo box.
  dialConfigListSelectItemAtIndex(1);
  comboBoxSelectionDidChange(1);
}
