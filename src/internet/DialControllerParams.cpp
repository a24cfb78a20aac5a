// The dial parameters of DialController: the current profile made safe and packed into the
// 920-byte record the backend needs before it dials, and the IPv6 keys of double-PDP mode.
#include "ConfigService.h"
#include "DialController.h"
#include "DialControllerSupport.h"
#include "DialParamsLayout.h"
#include "DialParamsRecord.h"

#include <QCheckBox>
#include <QDebug>
#include <QLineEdit>
#include <QTabWidget>

#include "ButtonMatrix.h"

using namespace dialsupport;

namespace {
// The string fields of a profile. createSafeDialConfig turns each one into a QString, so the
// record encoder always gets text, even when the key is missing or holds a number.
const QStringList kStringKeys = {QStringLiteral("provider"), QStringLiteral("apnName"),   QStringLiteral("accountName"),
                                 QStringLiteral("password"), QStringLiteral("telNumber"), QStringLiteral("pdpAddress"),
                                 QStringLiteral("preDns"),   QStringLiteral("altDns")};
// The number fields of a profile. Each one is turned into an int, and a missing key becomes 0.
const QStringList kNumberKeys = {QStringLiteral("pdpFlag"),        QStringLiteral("pdpType"),
                                 QStringLiteral("pppFlag"),        QStringLiteral("apnFlag"),
                                 QStringLiteral("dnsFlag"),        QStringLiteral("saveUsernameFlag"),
                                 QStringLiteral("askUsernameFlag")};
} // namespace

// Passes the value through only when it is already a QString. A missing key, or a value of any
// other type such as a number or a list, becomes an empty string. An empty key gives an invalid
// QVariant, but createSafeDialConfig only passes the literal keys above.
QVariant DialController::getSafeDialStrParas(const QVariantMap &profile, const QString &key) {
  if (key.isEmpty())
    return {};
  const QVariant v = profile.value(key);
  return v.typeId() == QMetaType::QString ? v : QVariant(QString(""));
}

// A value that is present goes through SettingValue::toInt. A missing key becomes 0, so a profile
// made before a flag existed still gets a number.
QVariant DialController::getSafeDialNumParas(const QVariantMap &profile, const QString &key) {
  if (key.isEmpty())
    return {};
  const QVariant v = profile.value(key);
  return v.isValid() ? QVariant(SettingValue::toInt(v)) : QVariant(0);
}

// Starts from a copy of the whole profile, so keys in neither list pass through unchanged; only
// listed keys are replaced. Example: {"apnName": 5, "MTU": 1400} gives apnName "", MTU 1400, and
// pdpFlag, pppFlag and the other number keys all 0.
QVariantMap DialController::createSafeDialConfig(const QVariantMap &profile) const {
  QStringList numbers = kNumberKeys;
  QStringList strings = kStringKeys;
  // The IPv6 keys are appended before the loops, so in double-PDP mode they get the same string
  // and number treatment.
  addIPv6ParaNumArray(numbers, strings);
  QVariantMap safe = profile;
  for (const QString &key : std::as_const(strings))
    safe.insert(key, getSafeDialStrParas(profile, key));
  for (const QString &key : std::as_const(numbers))
    safe.insert(key, getSafeDialNumParas(profile, key));
  return safe;
}

// Adds keys only in double-PDP mode. Otherwise the lists stay as given and the IPv6 entries of a
// profile are copied as they are.
void DialController::addIPv6ParaNumArray(QStringList &numKeys, QStringList &strKeys) const {
  if (!isSupportDoblePdpSettings())
    return;
  numKeys << QStringLiteral("IPv6AuthMode") << QStringLiteral("SinglePdp");
  strKeys << QStringLiteral("IPv6ApnName") << QStringLiteral("IPv6Username") << QStringLiteral("IPv6Password");
}

// Defaults for a new profile in double-PDP mode: empty IPv6 APN and DNS fields, and DNS mode 0.
void DialController::setDefaultDialParamsForIPv6(QVariantMap &profile) const {
  if (!isSupportDoblePdpSettings())
    return;
  profile.insert(QStringLiteral("IPv6ApnName"), QString(""));
  profile.insert(QStringLiteral("IPv6PrefDNS"), QString(""));
  profile.insert(QStringLiteral("IPv6AltDNS"), QString(""));
  profile.insert(QStringLiteral("IPv6DNSMode"), 0);
}

int DialController::readConnectType() {
  return SettingValue::toInt(ConfigService::readValue(QString(), QStringLiteral("ConnectType")));
}

// Returns 1 when the DisableAlertWindowWhileAutoConnectFailed switch is on and reconnectTimes is
// above 0. Otherwise it returns 0 only when apnCycleLastTry() is true, and 1 in every other case.
int DialController::setParaDisableAlertWindow() const {
  const QVariantMap &settings = const_cast<DialController *>(this)->settingDict();
  if (switchOn(settings, kInternet, QStringLiteral("DisableAlertWindowWhileAutoConnectFailed")) && reconnectTimes > 0)
    return 1;
  return apnCycleLastTry() ? 0 : 1;
}

// Reads the connect type, the MTU and the double-PDP switch again on each call, so a record always
// reflects the settings at send time. index is the zero-based position in dialConfigArray.
QByteArray DialController::dialParamsFor(int index) {
  DialParamsRecord::Settings s;
  s.connectType = readConnectType();
  s.disableAlert = setParaDisableAlertWindow();
  s.mtu = SettingValue::toInt(moduleValue(settingDict(), kInternet, QStringLiteral("MTUSize")));
  s.doublePdp = isSupportDoblePdpSettings();
  return DialParamsRecord::encode(createSafeDialConfig(profileAt(index)), s);
}

// Combo item 0 is "Edit Configuration", so item n maps to profile n-1. Example: item 1 sends
// profile 0, and item 0 gives index -1, which sends nothing.
void DialController::setDialParams() {
  const int index = m_IndexOfComboBoxSelectionNow - 1;
  if (index < 0 || index >= dialConfigArray.size()) {
    // The heading row or an empty list: there is no profile to send. No profile yet is how every
    // first start begins; only a selection outside a list that has profiles is a fault.
    if (dialConfigArray.isEmpty())
      qInfo() << "setDialParams: no profiles yet; nothing sent";
    else
      qWarning() << "setDialParams: no profile at item" << m_IndexOfComboBoxSelectionNow << "of"
                 << dialConfigArray.size() << "profiles; nothing sent";
    return;
  }
  // The record is kept, and the counter raised, even when there is no message center to post it
  // to.
  lastDialParams_ = dialParamsFor(index);
  ++dialParamsSent_;
  if (qelMsgCenter)
    qelMsgCenter->postMessageModuleID(DialParamsLayout::kModule, DialParamsLayout::kMajor, DialParamsLayout::kMinor, 0,
                                      0, lastDialParams_);
}

// The connect type is encoded into the record, so a change of connect type sends the record again.
void DialController::connectTypeDidChanged(const Notification &) {
  setDialParams();
}

// Copies the edit sheet's IPv6 APN, DNS fields and DNS mode into the selected table row's profile,
// in memory only. Nothing is written to dialConfig.plist here.
void DialController::saveDialConfigForIPv6() {
  const int row = selectedTableRow();
  if (!isSupportDoblePdpSettings() || row < 0 || row >= dialConfigArray.size())
    return;
  QVariantMap profile = dialConfigArray.at(row).toMap();
  if (tfApnIPv6_)
    profile.insert(QStringLiteral("IPv6ApnName"), tfApnIPv6_->text());
  if (tfPreferDNSIPv6_)
    profile.insert(QStringLiteral("IPv6PrefDNS"), tfPreferDNSIPv6_->text());
  if (tfAltDNSIPv6_)
    profile.insert(QStringLiteral("IPv6AltDNS"), tfAltDNSIPv6_->text());
  if (radioObtainDNSIPv6_) {
    // The DNS mode is the row of the selected cell. Example: with 2 columns, selected index 3
    // gives mode 1. No selection (-1) gives 0, and the max(1, …) keeps a group reporting 0 columns
    // from dividing by zero.
    const int columns = std::max(1, radioObtainDNSIPv6_->numberOfColumns());
    profile.insert(QStringLiteral("IPv6DNSMode"), std::max(0, radioObtainDNSIPv6_->selectedIndex()) / columns);
  }
  dialConfigArray[row] = profile;
}

void DialController::displyEditDialParamsForIPv6(const QVariantMap &profile) {
  if (!isSupportDoblePdpSettings())
    return;
  setdialControls(checkSavePasswordForIPv6_, profile, QStringLiteral("IPv6SaveAccount"));
  setdialControls(tfUsernameForIPv6_, profile, QStringLiteral("IPv6Username"));
  setdialControls(tfPasswordForIPv6_, profile, QStringLiteral("IPv6Password"));
  setdialControls(radioObtainApnIPv6_, profile, QStringLiteral("IPv6ApnMode"));
  setdialControls(tfApnIPv6_, profile, QStringLiteral("IPv6ApnName"));
  setdialControls(radioObtainDNSIPv6_, profile, QStringLiteral("IPv6DNSMode"));
  setdialControls(tfPreferDNSIPv6_, profile, QStringLiteral("IPv6PrefDNS"));
  setdialControls(tfAltDNSIPv6_, profile, QStringLiteral("IPv6AltDNS"));
  setdialControls(radioObtainPdpIPv6_, profile, QStringLiteral("IPv6PDPMode"));
  setdialControls(tfPdpAddrIPv6_, profile, QStringLiteral("IPv6PDPAddr"));
  setdialControls(radioAuthModeIPv6_, profile, QStringLiteral("IPv6AuthMode"));
  setdialControls(checkSinglePdp_, profile, QStringLiteral("SinglePdp"));
  // Runs after all the values are set, because the enabled state depends on the checkbox and group
  // selections just loaded.
  setApnEditWinCtrlStatusForIPv6();
  if (tabviewApnSettings_)
    tabviewApnSettings_->setCurrentIndex(0);
}
