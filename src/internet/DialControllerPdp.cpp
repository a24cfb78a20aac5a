// The PDP type groups of the profile windows and the IPv6 controls of the edit sheet: which
// controls show and which are enabled for which PDP type, and how a group maps to a type number.
#include "ButtonMatrix.h"
#include "ConfigService.h"
#include "DialController.h"
#include "DialControllerFields.h"
#include "DialControllerSupport.h"
#include "Platform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace dialsupport;

namespace {
// A 2×2 group offers four PDP types, a 1×3 group three. Any other shape, or null, is neither.
bool isFour(const ButtonMatrix *g) {
  return g && g->numberOfRows() == 2 && g->numberOfColumns() == 2;
}
bool isThree(const ButtonMatrix *g) {
  return g && g->numberOfRows() == 1 && g->numberOfColumns() == 3;
}
// A missing cell is skipped, so a group smaller than the table expects does not fail.
void check(ButtonMatrix *g, int row, int column) {
  if (QAbstractButton *cell = g->cellAtRow(row, column))
    cell->setChecked(true);
}
} // namespace

// selectedIndex counts row by row: 0=(0,0), 1=(0,1), 2=(1,0), 3=(1,1). The cells do not map in
// order: (1,0) is type 3 and (1,1) is type 2. A wrong shape or no selection gives type 0.
int DialController::getFourPDPType(const ButtonMatrix *group) {
  if (!isFour(group))
    return 0;
  switch (group->selectedIndex()) {
  case 0:
    return 0; // (0,0)
  case 1:
    return 1; // (0,1)
  case 2:
    return 3; // (1,0)
  case 3:
    return 2; // (1,1)
  default:
    return 0;
  }
}

// The three-cell group has no type 1: cell 0 gives 0, cell 1 gives 2, cell 2 gives 3. Anything
// else gives 0.
int DialController::getThreePDPType(const ButtonMatrix *group) {
  if (!isThree(group))
    return 0;
  switch (group->selectedIndex()) {
  case 1:
    return 2;
  case 2:
    return 3;
  default:
    return 0;
  }
}

int DialController::getPDPType(const ButtonMatrix *group) {
  if (isFour(group))
    return getFourPDPType(group);
  if (isThree(group))
    return getThreePDPType(group);
  return 0;
}

// The inverse of getPDPType. In a 2×2 group type 2 checks (1,1) and type 3 checks (1,0). In a 1×3
// group types 0 and 1 both check column 0. Types outside 0–3 are ignored.
void DialController::displayPDPAt(ButtonMatrix *group, int type) {
  if (!group || type < 0 || type > 3)
    return;
  if (isFour(group)) {
    static const int cells[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    check(group, cells[type][0], cells[type][1]);
  } else if (isThree(group)) {
    static const int columns[4] = {0, 0, 1, 2};
    check(group, 0, columns[type]);
  }
}

// The browse group's visibility follows SupportIPv6, but it is always left disabled, because the
// last line runs whether the switch is on or off. Dual-PDP setup is checked only while IPv6 is on.
void DialController::supportIPv6() {
  const bool on = switchOn(settingDict(), kInternet, QStringLiteral("SupportIPv6"));
  for (ButtonMatrix *g : {browseForm_.pdpType.data(), editForm_.pdpType.data()})
    if (g)
      g->setVisible(on);
  enable(editForm_.pdpType, on);
  if (tabviewIpv6ApnConfig_ && tabviewIpv6ApnConfig_->parentWidget())
    tabviewIpv6ApnConfig_->parentWidget()->setVisible(on);
  if (on)
    checkIsSupportDoublePdpSettings();
  enable(browseForm_.pdpType, false);
}

// In dual-PDP mode, sets bSupportDoublePdp_ and hides cell (0,1), type 1, by disabling it and
// making it fully transparent. The cell keeps its place in the layout. Nothing here clears the
// flag again.
void DialController::checkIsSupportDoublePdpSettings() {
  if (!switchOn(settingDict(), kInternet, QStringLiteral("DualPDPSettings")))
    return;
  bSupportDoublePdp_ = true;
  if (isFour(editForm_.pdpType)) {
    if (QAbstractButton *cell = editForm_.pdpType->cellAtRow(0, 1)) {
      cell->setEnabled(false);
      auto *effect = new QGraphicsOpacityEffect(cell);
      effect->setOpacity(0.0);
      cell->setGraphicsEffect(effect);
    }
  }
}

// The IPv4 account and APN controls of the edit sheet, switched together.
void DialController::setIPv4ApnEnabled(bool on) {
  for (QWidget *w : std::initializer_list<QWidget *>{editForm_.saveUserInfo, editForm_.username, editForm_.password,
                                                     editForm_.obtainApn, editForm_.apn, editForm_.authMode})
    enable(w, on);
}

// The IPv6 counterparts of setIPv4ApnEnabled, switched together.
void DialController::setIPv6ApnEnabled(bool on) {
  for (QWidget *w : std::initializer_list<QWidget *>{checkSavePasswordForIPv6_, tfUsernameForIPv6_, tfPasswordForIPv6_,
                                                     radioObtainApnIPv6_, tfApnIPv6_, radioAuthModeIPv6_})
    enable(w, on);
}

// Type 0 enables IPv4 only, type 1 neither, type 2 IPv6 only. Type 3 enables IPv4, and IPv6
// depends on the single-PDP box.
void DialController::setPdpTypeStatus(QObject *) {
  switch (getPDPType(editForm_.pdpType)) {
  case 0:
    setIPv6ApnEnabled(false);
    setIPv4ApnEnabled(true);
    break;
  case 1:
    setIPv6ApnEnabled(false);
    setIPv4ApnEnabled(false);
    break;
  case 2:
    setIPv6ApnEnabled(true);
    setIPv4ApnEnabled(false);
    break;
  case 3:
    setUseSinglePdpForIPv6(checkSinglePdp_);
    setIPv4ApnEnabled(true);
    break;
  default:
    break;
  }
}

// Acts only on type 3. A checked single-PDP box turns the IPv6 APN controls off; an unchecked or
// absent box turns them on.
void DialController::setUseSinglePdpForIPv6(QObject *) {
  if (getPDPType(editForm_.pdpType) != 3)
    return;
  setIPv6ApnEnabled(!(checkSinglePdp_ && checkSinglePdp_->isChecked()));
}

// Does nothing while the first row of the obtain-APN group is selected or the SupportIPv6 switch
// is off. Type 1 leaves both APN fields as they are.
void DialController::pdpTypeSelect(QObject *) {
  if (selectedRow(editForm_.obtainApn) == 0 || !switchOn(settingDict(), kInternet, QStringLiteral("SupportIPv6")))
    return;
  switch (getPDPType(editForm_.pdpType)) {
  case 0:
    enable(tfApnIPv6_, false);
    enable(editForm_.apn, true);
    break;
  case 2:
    enable(tfApnIPv6_, true);
    enable(editForm_.apn, false);
    break;
  case 3:
    enable(tfApnIPv6_, true);
    enable(editForm_.apn, true);
    break;
  default:
    break;
  }
}

void DialController::selectObtainAPNTypeIPv6(ButtonMatrix *apnGroup) {
  // The IPv6 APN field is emptied and enabled unless the first row is chosen. pdpTypeSelect then
  // applies the PDP-type rule over it.
  emptyAndEnable(tfApnIPv6_, selectedRow(apnGroup) != 0);
  pdpTypeSelect();
}

void DialController::selectObtainPDPTypeIPv6(QObject *) {
  emptyAndEnable(tfPdpAddrIPv6_, selectedRow(radioObtainPdpIPv6_) != 0);
}

void DialController::selectObtainDNSTypeIPv6(QObject *) {
  const bool on = selectedRow(radioObtainDNSIPv6_) != 0;
  emptyAndEnable(tfPreferDNSIPv6_, on);
  emptyAndEnable(tfAltDNSIPv6_, on);
}

void DialController::saveAPNPasswordIPv6(QObject *) {
  const bool on = checkSavePasswordForIPv6_ && checkSavePasswordForIPv6_->isChecked();
  emptyAndEnable(tfUsernameForIPv6_, on);
  emptyAndEnable(tfPasswordForIPv6_, on);
}

// Derives every IPv6 control state again from the current checkbox and group selections. It is
// called after a profile is loaded into the sheet.
void DialController::setApnEditWinCtrlStatusForIPv6() {
  saveAPNPasswordIPv6();
  selectObtainDNSTypeIPv6();
  selectObtainPDPTypeIPv6();
  pdpTypeSelect();
}

void DialController::advancedApnConfigForIPv4(QObject *) {
  if (tabviewIpv4ApnConfig_)
    tabviewIpv4ApnConfig_->setCurrentIndex(1);
}
void DialController::commonApnConfigForIPv4(QObject *) {
  if (tabviewIpv4ApnConfig_)
    tabviewIpv4ApnConfig_->setCurrentIndex(0);
}
void DialController::advancedApnConfigForIPv6(QObject *) {
  if (tabviewIpv6ApnConfig_)
    tabviewIpv6ApnConfig_->setCurrentIndex(1);
}
void DialController::commonApnConfigForIPv6(QObject *) {
  if (tabviewIpv6ApnConfig_)
    tabviewIpv6ApnConfig_->setCurrentIndex(0);
}

// Returns false only for the APN settings tab view, so a click there does not switch tabs; code
// still switches it through setCurrentIndex.
bool DialController::tabViewShouldSelectTabViewItem(QTabWidget *tabView) const {
  return tabView != tabviewApnSettings_;
}

// A negative type becomes 0. With NoIPv4v6 on and platform() returning 1, types 2 and 3 also
// become 0. Every other type is returned unchanged.
int DialController::specialPdpTypeProcess(int type) {
  if (type < 0)
    return 0;
  const bool noIPv4v6 = SettingValue::toBool(ConfigService::readValue(kInternet, QStringLiteral("NoIPv4v6")));
  if (noIPv4v6 && Platform::sharedPlatform()->platform() == 1 && (type == 2 || type == 3))
    return 0;
  return type;
}

// ---- operator rules for the profile buttons ----

bool DialController::checkProviderIsEditable(int row) const {
  // Only preset rows, those below readDefaultProfileNum, can qualify, and only when their provider
  // equals an entry of ArrayForEditableProvider. An empty list makes none editable.
  if (row < 0 || row >= readDefaultProfileNum() || row >= dialConfigArray.size())
    return false;
  const QVariantList names = moduleValue(const_cast<DialController *>(this)->settingDict(), kInternet,
                                         QStringLiteral("ArrayForEditableProvider"))
                                 .toList();
  if (names.isEmpty())
    return false;
  const QString provider = profileAt(row).value(QStringLiteral("provider")).toString();
  for (const QVariant &n : names)
    if (n.toString() == provider)
      return true;
  return false;
}

// Only ever enables the edit button; it never disables it.
void DialController::setUsernameAndPasswordEditable(int row) {
  if (row >= 0 && checkProviderIsEditable(row))
    enable(m_editProfileBtn, true);
}

// Applies only to row 1 while ZezAPNEditable is on: edit and browse are enabled, delete is
// disabled.
void DialController::setBtnStausForZUDE(int row) {
  if (row != 1 || !switchOn(settingDict(), kInternet, QStringLiteral("ZezAPNEditable")))
    return;
  enable(m_editProfileBtn, true);
  enable(m_DelAPNInfoBtn, false);
  enable(m_browseProfileBtn, true);
}
