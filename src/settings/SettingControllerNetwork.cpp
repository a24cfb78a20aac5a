// The Network page: selection method, find mode, CDMA preference, band set, the roaming switches
// and the roaming-IMSI choice. The manual search and its list sheet are in
// SettingControllerNetworkSearch.cpp.
#include "SettingController.h"

#include "CallsNeighbour.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "MainWindowNeighbour.h"
#include "Neighbourhood.h"
#include "NetListModel.h"
#include "Platform.h"
#include "QELAlertPanel.h"
#include "SettingControllerNetworkSupport.h"
#include "SettingControllerSupport.h"
#include "SettingService.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QtEndian>
#include <cstring>

using namespace settingsupport;
using namespace networksupport;

// ---- band names and tags ----

QStringList SettingController::frequencyNames() {
  // A band's tag is its index in this list, and that index is what SetNetFrequency sends; for
  // example, "UMTS_2100_GSM_900_1800" is tag 2.
  return {QStringLiteral("UMTS_850_1900_2100"),
          QStringLiteral("UMTS_850_GSM_900_1800"),
          QStringLiteral("UMTS_2100_GSM_900_1800"),
          QStringLiteral("UMTS_850_2100_GSM_900_1800"),
          QStringLiteral("UMTS_850_1900_GSM_850_1900"),
          QStringLiteral("UMTS_850_GSM_850_900_1800_1900"),
          QStringLiteral("UMTS_2100_GSM_850_900_1800_1900"),
          QStringLiteral("UMTS_850_2100_GSM_850_900_1800_1900"),
          QStringLiteral("UMTS_900_GSM_850_900_1800_1900"),
          QStringLiteral("UMTS_900_2100_GSM_850_900_1800_1900"),
          QStringLiteral("UMTS_1900_GSM_850_900_1800_1900")};
}

int SettingController::getFrequencyTag(const QString &name) {
  // A name not in the list gives -1, which SetNetFrequency refuses to send.
  return int(frequencyNames().indexOf(name));
}

void SettingController::setNetListModel(NetListModel *model) {
  // Kept so setSearchNetModeForR27K can reload the list view after clearing netList_.
  netListModel_ = model;
}

// ---- getters ----

int SettingController::networkSelectMethodRow() const {
  // Reads the matrix when it exists and the cached row otherwise, so notifications that arrive
  // before the matrix is built still take effect.
  return m_MethodToSelectNet ? selectedRow(m_MethodToSelectNet) : networkSelectMethodRow_;
}

int SettingController::networkFindModeTag() const {
  return m_NetworkFindModeSeletion ? selectedTag(m_NetworkFindModeSeletion) : networkFindModeTag_;
}

// The caches are written before the matrices, so both getters return the new values whether or not
// the matrices exist.
void SettingController::setNetworkSelection(int methodRow, int findModeTag) {
  networkSelectMethodRow_ = methodRow;
  networkFindModeTag_ = findModeTag;
  selectRow(m_MethodToSelectNet, methodRow);
  selectTag(m_NetworkFindModeSeletion, findModeTag);
}

int SettingController::getNetworkMode() const {
  return networkFindModeTag();
}

// Tags 2 and 3 swap and 0 and 1 stay the same; any other tag, including -1 when nothing is
// selected, gives 2.
int SettingController::getCurrentNetWorkPreferedMode() const {
  switch (networkFindModeTag()) {
  case 3:
    return 2;
  case 2:
    return 3;
  case 1:
    return 1;
  case 0:
    return 0;
  default:
    return 2;
  }
}

// ---- page set-up ----

void SettingController::ConfigNetworkSelectMode() {
  // Needs both the "NetworkSelectMode" key and the matrix; otherwise every cell stays.
  if (!settingDict().contains(QStringLiteral("NetworkSelectMode")) || !m_NetworkFindModeSeletion)
    return;
  // Index equals a cell's tag, so a cell tagged 2 is kept only if "2GPref" appears in
  // m_NetworkSelectModeItemArray.
  static const char *modes[] = {"Only2G", "Only3G", "2GPref", "3GPref"};
  QStringList kept;
  for (const QVariant &v : m_NetworkSelectModeItemArray)
    kept << v.toString();
  // Example: with kept = {"Only3G", "3GPref"}, the cells tagged 0 and 2 are hidden.
  for (QAbstractButton *cell : m_NetworkFindModeSeletion->cells()) {
    const int tag = cell->property("tag").toInt();
    // The automatic cell has no entry among the four modes: it stays.
    if (tag < 0 || tag > 3 || kept.contains(QLatin1String(modes[tag])))
      continue;
    // The "removed" flag lets later scans, such as offersAutomaticFindMode, tell a dropped cell
    // from one that is merely hidden.
    cell->setProperty("removed", true);
    cell->hide();
  }
}

void SettingController::initNetFrequencySet() {
  // Set before any return, so wordControls titles the box even when the band set is skipped or
  // hidden.
  if (boxFrequencySelect_)
    boxFrequencySelect_->setProperty("wordingKey", QStringLiteral("Set Net Frequency"));
  // With "IceraBandNames" configured, the box and matrix are left exactly as built.
  if (settingDict().contains(QStringLiteral("IceraBandNames")))
    return;
  const QVariant setting = settingDict().value(QStringLiteral("Setting")).toMap().value(kFrequencySetting);
  const QVariantList entries = setting.toList();
  const auto hideBand = [this] {
    if (boxFrequencySelect_)
      boxFrequencySelect_->hide();
    if (matrixFrequencySelect_)
      matrixFrequencySelect_->hide();
  };
  // The configured list must be a list and have one entry per matrix row; otherwise the box and
  // matrix are hidden and no band is selected.
  if (!matrixFrequencySelect_ || setting.typeId() != QMetaType::QVariantList ||
      entries.size() != matrixFrequencySelect_->numberOfRows()) {
    hideBand();
    return;
  }
  int defaultRow = 0;
  for (int i = 0; i < entries.size(); ++i) {
    const QVariantMap e = entries[i].toMap();
    // Each entry's "Index" chooses the row, so entries can be in any order; an out-of-range Index
    // yields no cell and only that entry's texts are skipped.
    QAbstractButton *cell = matrixFrequencySelect_->cellAtRow(e.value(QStringLiteral("Index")).toInt(), 0);
    if (cell) {
      // The tag comes from the position in frequencyNames, so an unknown name tags the cell -1.
      cell->setProperty("tag", getFrequencyTag(e.value(QStringLiteral("Frequency")).toString()));
      cell->setProperty("wordingKey", e.value(QStringLiteral("Title")).toString());
      cell->setText(word(e.value(QStringLiteral("Title")).toString()));
    }
    // defaultRow is the entry's position, not its "Index"; the last entry flagged IsDefault wins,
    // and with none flagged row 0 is selected.
    if (e.value(QStringLiteral("IsDefault")).toBool())
      defaultRow = i;
  }
  if (boxFrequencySelect_)
    boxFrequencySelect_->show();
  matrixFrequencySelect_->show();
  selectRow(matrixFrequencySelect_, defaultRow);
}

// ---- search mode ----

int SettingController::searchModeToSend(int kind) const {
  // kind 0 is automatic, 1 a manual search and 2 the return to automatic after a manual
  // registration. The checks apply in order: the special version always gives 3, then the
  // kind-specific flags (kind 2 with its flag gives 4), then the find-mode tag.
  const QVariantMap &dict = const_cast<SettingController *>(this)->settingDict();
  if (boolOf(dict, QStringLiteral("specialSoftVersion"), QStringLiteral("Z3IFromAUS190")))
    return 3;
  if (kind == 1 && boolOf(dict, QStringLiteral("Setting"), QStringLiteral("noNetWorkSelectMode")))
    return 3;
  if (kind == 2 && boolOf(dict, QStringLiteral("Setting"), QStringLiteral("SendQSNT000AfterRegisterNetworkManually")))
    return 4;
  const int tag = networkFindModeTag();
  // Tag 3 becomes 0 when the config holds the 2G-only search mode; any other negative tag becomes
  // 0 below.
  if (tag == 3 && ConfigService::sharedConfigService()->isSetSearchNetMode2GOnly())
    return 0;
  return tag < 0 ? 0 : tag;
}

void SettingController::sendAutoNetSelectToBack() {
  // The payload is two words: the search mode, then 0.
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, kSelMajor, kSetModeMinor, 0, 0,
                                      UIMsg::wordBytes(quint32(searchModeToSend(0))) + UIMsg::wordBytes(0));
}

void SettingController::sendManualNetSearchToBack() {
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, kSelMajor, kSearchMinor, 0, 0,
                                      UIMsg::wordBytes(quint32(searchModeToSend(1))) + UIMsg::wordBytes(0));
}

void SettingController::sendManualSelectNetToBack(int row, int mode) {
  // The row must index netList_; an out-of-range row or a missing message centre sends nothing and
  // leaves lastSelectedNetRow_ unchanged.
  if (row < 0 || row >= netList_.size() || !qelMsgCenter)
    return;
  const QVariantMap net = netList_[row].toMap();
  // This is an 80-byte zeroed frame: the mode word at offset 0, the operator's numeric text from
  // offset 8 (at most 67 bytes, so byte 75 stays zero), and the network type word at 76.
  QByteArray data(80, '\0');
  qToLittleEndian<quint32>(quint32(mode), data.data());
  const QByteArray numeric = net.value(QStringLiteral("numeric_oper")).toString().toLatin1().left(67);
  std::memcpy(data.data() + 8, numeric.constData(), size_t(numeric.size()));
  // The "nettype" text is parsed as an integer; text that is not numeric gives 0.
  qToLittleEndian<quint32>(quint32(net.value(QStringLiteral("nettype")).toString().toInt()), data.data() + 76);
  lastSelectedNetRow_ = row;
  qelMsgCenter->sendMessageModuleID(kModuleSetting, kSelMajor, kRegisterMinor, 0, 0, data);
}

void SettingController::sendGetNetDeviceInfo() {
  // This request has no payload; its answer comes back through dealWithMsgOfNetDeviceInfo.
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, 258, 75, 0, 0);
}

void SettingController::checkStatusAfterManualSelect() {
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, kSelMajor, kCheckMinor, 0, 0);
}

void SettingController::backToAutoAfterSelNetSuccess() {
  // Kind 2 lets the "SendQSNT000AfterRegisterNetworkManually" flag turn the mode into 4.
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, kSelMajor, kSetModeMinor, 0, 0,
                                      UIMsg::wordBytes(quint32(searchModeToSend(2))) + UIMsg::wordBytes(0));
}

void SettingController::backToAutoModeAfterSelNetSuccess() {
  const QVariant delay = settingDict()
                             .value(QStringLiteral("Internet"))
                             .toMap()
                             .value(QStringLiteral("delaySecondsToAutoModeWhenSelNetSuccess"));
  // With no configured delay the timer runs with 0 seconds and fires on the next pass of the event
  // loop.
  startBackToAutoModeTimerWithSeconds(delay.isValid() ? delay.toDouble() : 0.0);
}

void SettingController::startBackToAutoModeTimerWithSeconds(double seconds) {
  // One timer at a time: a later start replaces the running one.
  if (timerBackToAutonetMode_) {
    timerBackToAutonetMode_->stop();
    // The old timer is stopped first, so it cannot send a second automatic request before its
    // deletion runs.
    timerBackToAutonetMode_->deleteLater();
  }
  auto *timer = new QTimer(this);
  timer->setSingleShot(true);
  // The delay is clamped to between 0 and one day, then converted to milliseconds; for example,
  // 2.5 s gives 2500 ms.
  timer->setInterval(int(qBound(0.0, seconds, 86400.0) * 1000));
  connect(timer, &QTimer::timeout, this, [this, timer] {
    backToAutoAfterSelNetSuccess();
    // Each timer deletes itself after firing once.
    timer->deleteLater();
  });
  timerBackToAutonetMode_ = timer;
  timer->start();
}

// ---- actions ----

void SettingController::SetSearchNetMode(QObject *) {
  const int row = networkSelectMethodRow();
  // Row 0 (automatic) sends the automatic selection and hides the cancel button. Row 1 (manual)
  // sets the manual flags, starts a search, re-allows the selection popup and shows cancel. Any
  // other row does nothing.
  if (row == 0) {
    searchingNetworkUI(true);
    sendAutoNetSelectToBack();
    if (cancelNetworkManualSelectBtn)
      cancelNetworkManualSelectBtn->hide();
  } else if (row == 1) {
    isOperatorSelectionForNetwork = true;
    m_ManualSelectFlag = true;
    searchingNetworkUI(true);
    sendManualNetSearchToBack();
    SettingService::sharedSettingService()->setSecondManualSelectNetFlag(false);
    noPopupNetSelectWindowFlag_ = false;
    if (cancelNetworkManualSelectBtn)
      cancelNetworkManualSelectBtn->show();
  }
}

void SettingController::setSearchNetModeForR27K(QObject *) {
  const int row = networkSelectMethodRow();
  if (row != 0 && row != 1)
    return;
  // Old search results are dropped and the model reloaded, so the list never shows networks from a
  // previous search.
  netList_.clear();
  if (netListModel_)
    netListModel_->reload();
  // Automatic enables the find-mode matrix, and manual enables the search-result button instead;
  // only automatic sends a request right away.
  enable(m_NetworkFindModeSeletion, row == 0);
  enable(btnSearchNetResultForR27K_, row == 1);
  if (row == 0)
    sendAutoNetSelectToBack();
}

void SettingController::SetSearchNetClass(QObject *) {
  if (isRuvozUI()) {
    setMatrixFrequencySelectEnable(true);
    // The layout's save button applies the choice where its skin has one; without it the choice
    // goes to the modem at once, as in the normal layout.
    if (btnSaveNetAndFrequencyRuvoz)
      return;
  }
  // With this flag set, the mode is neither saved nor sent.
  if (boolOf(settingDict(), QStringLiteral("Setting"), QStringLiteral("noNeedSendATWhenClickPreferMode")))
    return;
  const int tag = networkFindModeTag();
  if (tag == 3 &&
      boolOf(settingDict(), QStringLiteral("Internet"), QStringLiteral("z3iAlertSel3GPreferWhenSignalToNoSignal")) &&
      Neighbourhood::deviceStatus())
    Neighbourhood::deviceStatus()->setAllowAlertSel3GPreferWhenSignalToNoSignal(true);
  // The mode is saved before anything is sent, even when the alternative layout below takes the
  // manual path.
  ConfigService::sharedConfigService()->saveCurrentNetPreferedMode(tag);
  // "CurrentPreSys" is updated only when the key already exists, and then the config is written to
  // file.
  if (settingDict().contains(QStringLiteral("CurrentPreSys"))) {
    settingDict().insert(QStringLiteral("CurrentPreSys"), tag);
    if (ConfigManager *config = ConfigManager::sharedConfigManager())
      config->writeToFile();
  }
  // The alternative layout offers the mode under manual selection only: there the choice is a
  // new search of networks of that kind, as its save button would start; the automatic request
  // would leave the modem choosing by itself while the page still says "Manual".
  if (isRuvozUI() && networkSelectMethodRow() == 1) {
    SetSearchNetMode(m_MethodToSelectNet);
    return;
  }
  sendAutoNetSelectToBack();
}

void SettingController::SetPreferenceMode(QObject *) {
  quint32 value = 0;
  // Maps tag 0 to 8, 1 to 2 and 2 to 4, and any other tag to 0; dealWithMsgOfCheckPreferenceMode
  // maps 8, 2 and 4 back the other way.
  switch (selectedTag(m_PreferenceMode)) {
  case 0:
    value = 8;
    break;
  case 1:
    value = 2;
    break;
  case 2:
    value = 4;
    break;
  default:
    value = 0;
  }
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, 3, 6, 0, 0, UIMsg::wordBytes(value));
}

void SettingController::SetNetFrequency(QObject *) {
  const int tag = selectedTag(matrixFrequencySelect_);
  // A negative tag (nothing selected, or a band name missing from frequencyNames) sends nothing.
  if (tag < 0 || !qelMsgCenter)
    return;
  qelMsgCenter->sendMessageModuleID(kModuleSetting, kSelMajor, kBandSetMinor, 0, 0, UIMsg::wordBytes(quint32(tag)));
}

void SettingController::setMatrixFrequencySelectEnable(bool on) {
  // In the alternative layout under automatic selection, the band matrix stays disabled whatever
  // on says.
  if (isRuvozUI() && networkSelectMethodRow() == 0) {
    enable(matrixFrequencySelect_, false);
    return;
  }
  enable(matrixFrequencySelect_, on);
}

void SettingController::restoreCurrentBand() {
  // The remembered band is restored only under manual selection and for tags 1 to 3; every other
  // case falls back to defaultBandTag_.
  if (networkSelectMethodRow() == 1 && currentBandTag_ >= 1 && currentBandTag_ <= 3)
    selectTag(matrixFrequencySelect_, currentBandTag_);
  else
    selectTag(matrixFrequencySelect_, defaultBandTag_);
}

void SettingController::ruvozUIInitNetworkSetting() {
  if (!isRuvozUI())
    return;
  // Shown only: the start sends the automatic selection and the band itself.
  ruvozUISetNetSearchMode(nullptr);
  SetNetFrequency(matrixFrequencySelect_);
  sendAutoNetSelectToBack();
}

// ---- searching state ----

void SettingController::setSearchProcessBarEnable(bool on) {
  if (!BarSsearchProcess)
    return;
  // The busy bar shows only under manual selection. Range 0..0 animates it, and range 0..1 stops
  // the animation before it is hidden.
  if (on && BarSsearchProcess->isHidden() && networkSelectMethodRow() == 1) {
    BarSsearchProcess->setRange(0, 0); // busy
    BarSsearchProcess->show();
  } else if (!on && !BarSsearchProcess->isHidden()) {
    BarSsearchProcess->setRange(0, 1);
    BarSsearchProcess->hide();
  }
}

void SettingController::searchingNetworkUI(bool searching) {
  const bool enabled = !searching;
  const int method = networkSelectMethodRow();
  if (m_NetworkFindModeSeletion) {
    // Manual and searching disables the matrix. When not searching, the alternative layout enables
    // it only under manual, and the normal layout enables it under automatic. Automatic while
    // searching leaves it as it was.
    if (method == 1 && searching)
      m_NetworkFindModeSeletion->setEnabled(false);
    else if (!searching && isRuvozUI())
      // The alternative layout offers the mode (and the band) in manual selection only.
      m_NetworkFindModeSeletion->setEnabled(method == 1);
    else if (method == 0 && !searching)
      m_NetworkFindModeSeletion->setEnabled(true);
  }
  enable(m_MethodToSelectNet, enabled);
  setMatrixFrequencySelectEnable(enabled);
  for (const QPointer<QAbstractButton> &b : settingPageButtons)
    if (b)
      b->setEnabled(enabled);
  enable(matrixAutoConnectRuvoz, enabled);
  enable(btnSaveAutoConnectRuvoz, enabled);
  enable(btnSaveNetAndFrequencyRuvoz, enabled);
  // The R27K result button is touched only after a manual search has started.
  if (m_ManualSelectFlag)
    enable(btnSearchNetResultForR27K_, enabled);
  // The single-tab layout also locks the SMS controls during a search, since they share the one
  // page.
  if (boolOf(settingDict(), QStringLiteral("Setting"), QStringLiteral("hasOnlyOneTab"))) {
    for (QWidget *w : {static_cast<QWidget *>(MessageCenter), static_cast<QWidget *>(MessageValidityPeriod),
                       static_cast<QWidget *>(MessageDeliveryReport), static_cast<QWidget *>(MessageStoreLoc),
                       static_cast<QWidget *>(MessageSetApplyBtn), static_cast<QWidget *>(MessageSetCancelBtn)})
      if (w)
        w->setEnabled(enabled);
  }
  if (auto *main = Neighbourhood::mainWindow())
    main->toolbarSetEnable(enabled);
  ConfigService *config = ConfigService::sharedConfigService();
  // The USSD toolbar is told only under these config conditions; the main toolbar above is always
  // set.
  if ((config->isEnableToolbarForZOzava() || config->whetherEnableToolbarBasesMatching()) &&
      !config->isSkinVersionForRAdirer())
    notificationCenter->postNotificationName(QStringLiteral("USSDToolbarEnableEvent"), this,
                                             {{QStringLiteral("USSDToolbarEnableEvent"), enabled}});
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), enabled);
  setDynamicControllersEnabledByKey(QStringLiteral("TitlebarItems"), enabled);
  setBtnPinEnable(enabled);
  // With PIN on and no search running, modify and disable are available and enable is not.
  // Otherwise modify and disable are off, and the enable label follows the searching state.
  const bool pinOn = m_PINEnable && m_PINEnable->isChecked();
  if (pinOn && !searching) {
    enable(m_RevisePinButton, true);
    if (labelPinModify_)
      labelPinModify_->setEnabled(true);
    if (labelPINDisable_)
      labelPINDisable_->setEnabled(true);
    if (labelPINEnable_)
      labelPINEnable_->setEnabled(false);
  } else {
    enable(m_RevisePinButton, false);
    if (labelPinModify_)
      labelPinModify_->setEnabled(false);
    if (labelPINDisable_)
      labelPINDisable_->setEnabled(false);
    if (labelPINEnable_)
      labelPINEnable_->setEnabled(enabled);
  }
  setSearchProcessBarEnable(searching);
}

// ---- the device status pushes the modem's modes ----

int SettingController::findModeTagOfReply(uint s, uint m, uint p) {
  // Maps the modem's search, selection and preference values to a find-mode tag. Under automatic
  // (m 0), search 0 depends on the preference (1 gives 2; 0 or 2 gives 3), search 1 gives 0 and
  // search 2 gives 1. Anything unmatched gives -1.
  if (m == 0) {
    if (s == 0)
      return p == 1 ? 2 : (p == 0 || p == 2) ? 3 : -1;
    if (s == 1)
      return 0;
    if (s == 2)
      return 1;
    return -1;
  }
  if (m == 1) {
    // Under manual (m 1) the preference decides first, so (s 1, m 1, p 1) gives 2, not 0; only
    // preference 0 falls back to the search value.
    if (p == 1)
      return 2;
    if (p == 2)
      return 3;
    if (p == 0 && s <= 2)
      return s == 0 ? 3 : s == 1 ? 0 : 1;
  }
  return -1;
}

// True only when a cell tagged kAutomaticFindMode exists and ConfigNetworkSelectMode has not
// marked it removed.
bool SettingController::offersAutomaticFindMode() const {
  if (!m_NetworkFindModeSeletion)
    return false;
  for (QAbstractButton *cell : m_NetworkFindModeSeletion->cells())
    if (cell->property("tag").toInt() == kAutomaticFindMode && !cell->property("removed").toBool())
      return true;
  return false;
}

void SettingController::dealWithMsgOfCheckSearchmode(uint searchMode, uint selectedMode, uint prefMode) {
  if (!sethasModuleWith(QStringLiteral("Network")))
    return;
  int tag = findModeTagOfReply(searchMode, selectedMode, prefMode);
  // A modem that looks for any network with no preference is on Automatic: where the page offers
  // that choice it shows it, not "3G Preferred", which the modem does not hold.
  if (searchMode == 0 && prefMode == 0 && offersAutomaticFindMode())
    tag = kAutomaticFindMode;
  // A -1 tag keeps the current find mode but still updates the method and enabled states below.
  if (tag >= 0)
    setNetworkSelection(networkSelectMethodRow(), tag);
  // The find-mode matrix is usable only when the modem reports automatic selection.
  enable(m_NetworkFindModeSeletion, selectedMode == 0);
  if (m_MethodToSelectNet) {
    selectRow(m_MethodToSelectNet, int(selectedMode));
    m_MethodToSelectNet->setEnabled(true);
  }
  // Also written directly, so the cache matches the modem even when the method matrix does not
  // exist.
  networkSelectMethodRow_ = int(selectedMode);
  enable(matrixFrequencySelect_, true);
  enable(btnSaveNetAndFrequencyRuvoz, true);
  ruvozUISetMatrixEnable(selectedMode != 0);
}

void SettingController::dealWithMsgOfCheckSearchmodeForIcera(uint searchMode, uint selectedMode) {
  if (!sethasModuleWith(QStringLiteral("Network")))
    return;
  if (m_MethodToSelectNet) {
    m_MethodToSelectNet->setEnabled(true);
    selectRow(m_MethodToSelectNet, int(selectedMode));
  }
  networkSelectMethodRow_ = int(selectedMode);
  if (!isRuvozUI()) {
    enable(m_NetworkFindModeSeletion, true);
    enable(matrixFrequencySelect_, true);
  }
  ConfigService *config = ConfigService::sharedConfigService();
  int tag = 3;
  // Search modes 0 to 2 become the same tag, and anything else becomes 3; when the saved 2G-only
  // mode applies and search mode is 0, the tag is 3. For example, search mode 1 gives tag 1.
  if (config->isSetSearchNetMode2GOnly() && config->isSetCurrentNetPreferedMode() && searchMode == 0)
    tag = 3;
  else if (searchMode <= 2)
    tag = int(searchMode);
  setNetworkSelection(int(selectedMode), tag);
  enable(btnSaveNetAndFrequencyRuvoz, true);
  enable(btnSaveAutoConnectRuvoz, true);
  enable(matrixAutoConnectRuvoz, true);
}

void SettingController::dealWithMsgOfCheckPreferenceMode(uint prefMode) {
  if (!sethasModuleWith(QStringLiteral("Network")))
    return;
  // Only 8, 2 and 4 are recognised; any other value leaves the matrix's selection and enabled
  // state untouched.
  int tag = -1;
  if (prefMode == 8)
    tag = 0;
  else if (prefMode == 2)
    tag = 1;
  else if (prefMode == 4)
    tag = 2;
  if (tag < 0)
    return;
  selectTag(m_PreferenceMode, tag);
  enable(m_PreferenceMode, true);
}

// The device status says YES for the family the device belongs to, so the argument is the box's
// visibility (taken as its hidden state, a WCDMA device would show only the CDMA choices).
void SettingController::setWCDMASelectNetworkVisible(bool visible) {
  if (sethasModuleWith(QStringLiteral("Network")) && networkClassLable)
    networkClassLable->setVisible(visible);
}

void SettingController::setCDMASelectNetworkVisible(bool visible) {
  if (sethasModuleWith(QStringLiteral("Network")) && cdmaNetworkClassLable)
    cdmaNetworkClassLable->setVisible(visible);
}

// ---- band, method and device answers ----

void SettingController::dealWithMsgOfSetBandFrequency(const Notification &n) {
  UIMsg msg;
  // Acts only on the Icera platform and on answers of type 1.
  if (!QELMsgCenter::getMsgPackage(&msg, n) || !isIceraPlatform() || msg.type != 1)
    return;
  // On success the band is remembered for restoreCurrentBand. A 0xFD result asks for a replug and
  // sends no mode. A 0xFF result restores the band and sends the mode again, and any other result
  // just sends the mode again.
  if (msg.result == 0) {
    currentBandTag_ = selectedTag(matrixFrequencySelect_);
    SetSearchNetMode(m_MethodToSelectNet);
  } else if (msg.result == 0xFD) {
    beginSystemAlertPanel(word(QStringLiteral("Warning")), word(QStringLiteral("Please replug the device")),
                          word(QStringLiteral("OK")));
    restoreCurrentBand();
  } else if (msg.result == 0xFF) {
    beginSystemAlertPanel(word(QStringLiteral("Warning")), word(QStringLiteral("Failed to set frequency band")),
                          word(QStringLiteral("OK")));
    restoreCurrentBand();
    SetSearchNetMode(m_MethodToSelectNet);
  } else {
    SetSearchNetMode(m_MethodToSelectNet);
  }
}

void SettingController::dealWithMsgOfCheckNetChannel(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  int tag = 0;
  // The first word is used only for a type-1 answer from the settings module; every other answer
  // selects band tag 0.
  if (msg.type == 1)
    tag = msg.moduleId == kModuleSetting ? int(msg.wordAt(0)) : 0;
  selectTag(matrixFrequencySelect_, tag);
  initRuvozFrequencyWithTag(tag);
}

void SettingController::dealWithMsgOfNodeSelectSatus(const Notification &n) {
  UIMsg msg;
  // Ignored while the method matrix is missing or disabled, as it is while searchingNetworkUI has
  // a search running.
  if (!QELMsgCenter::getMsgPackage(&msg, n) || !m_MethodToSelectNet || !m_MethodToSelectNet->isEnabled())
    return;
  // Word 0 equal to 0 means automatic, which selects row 0 and re-runs the alternative layout's
  // start-up requests.
  if (msg.wordAt(0) == 0) {
    selectRow(m_MethodToSelectNet, 0);
    ruvozUIInitNetworkSetting();
  } else {
    selectRow(m_MethodToSelectNet, 1);
    ruvozUISetMatrixEnable(true);
  }
}

void SettingController::dealWithMsgOfNetDeviceInfo(const Notification &n) {
  UIMsg msg;
  // Type-2 answers are ignored; a non-zero fifth word stores connect type 1, and zero stores 0.
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type == 2)
    return;
  writeConnectType(msg.wordAt(4) != 0 ? 1 : 0);
}

// ---- roaming switches ----

void SettingController::clickIroamSwitch(QObject *) {
  // Marks the next roam answer as caused by a click, and records which box was clicked so a
  // failure reverts only that box.
  isManualSetRoamSwitch_ = true;
  clickedIroam_ = true;
  sendSetRoamSwitch();
}

void SettingController::clickNroamSwitch(QObject *) {
  isManualSetRoamSwitch_ = true;
  clickedIroam_ = false;
  sendSetRoamSwitch();
}

void SettingController::showRoamSwitches(bool national, bool international) {
  if (btnNroamSwitchSetting_)
    btnNroamSwitchSetting_->setChecked(national);
  if (btnIroamSwitchSetting_)
    btnIroamSwitchSetting_->setChecked(international);
}

void SettingController::sendSetRoamSwitch() {
  DeviceStatusNeighbour *device = Neighbourhood::deviceStatus();
  // The device defaults apply only to a box that does not exist; an existing box's checked state
  // wins.
  int national = device ? device->nRoamDefaultValue() : 0;
  int international = device ? device->iRoamDefaultValue() : 0;
  if (btnNroamSwitchSetting_)
    national = btnNroamSwitchSetting_->isChecked() ? 1 : 0;
  if (btnIroamSwitchSetting_)
    international = btnIroamSwitchSetting_->isChecked() ? 1 : 0;
  // Two words are sent: national first, then international.
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, kSelMajor, kRoamMinor, 0, 0,
                                      UIMsg::wordBytes(quint32(national)) + UIMsg::wordBytes(quint32(international)));
}

void SettingController::dealWithMsgOfSetRoamSwitch(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 1 || msg.moduleId != kModuleSetting)
    return;
  // The flag is consumed by the first matching answer, so answers not caused by a click show no
  // alert and change no box.
  const bool clicked = isManualSetRoamSwitch_;
  isManualSetRoamSwitch_ = false;
  if (!clicked)
    return;
  if (msg.result == 0) {
    beginSystemAlertPanel(word(QStringLiteral(" ")), word(QStringLiteral("Settings successful!")),
                          word(QStringLiteral("OK")));
    return;
  }
  // Only the box the user clicked goes back; the other one was not asked to change.
  QCheckBox *box = clickedIroam_ ? btnIroamSwitchSetting_.data() : btnNroamSwitchSetting_.data();
  if (box)
    box->setChecked(!box->isChecked());
  beginSystemAlertPanel(word(QStringLiteral(" ")), word(QStringLiteral("Settings Failed!")),
                        word(QStringLiteral("OK")));
}

// ---- roaming IMSI ----

int SettingController::roamingImsiTagFor(const QString &imsi, const QString &iccid, const QVariantList &homeCfg,
                                         const QVariantList &roamingCfg) {
  // A text too short for its digits matches no rule.
  if (imsi.size() < 5)
    return 0;
  // Only the first five digits take part. An IMSI starting "40467" with an ICCID of at least six
  // characters whose characters 4 and 5 are not "67" gives 1; for example, ICCID "xxxx12" gives 1.
  const QString prefix = imsi.left(5);
  if (prefix == QLatin1String("40467") && iccid.size() >= 6 && iccid.mid(4, 2) != QLatin1String("67"))
    return 1;
  const auto contains = [&prefix](const QVariantList &list) {
    for (const QVariant &v : list)
      if (v.toString() == prefix)
        return true;
    return false;
  };
  // The home list is checked before the roaming list, so a prefix in both gives 0, and a prefix in
  // neither also gives 0.
  if (contains(homeCfg))
    return 0;
  if (contains(roamingCfg))
    return 1;
  return 0;
}

void SettingController::setRoamingStateAccordImsi(const QString &imsi) {
  DeviceStatusNeighbour *device = Neighbourhood::deviceStatus();
  // Without a device the ICCID is empty, so the "40467" rule cannot match.
  const QString iccid = device ? device->iccidStr() : QString();
  const int tag = roamingImsiTagFor(imsi, iccid, settingDict().value(QStringLiteral("IMSIHomeCfg")).toList(),
                                    settingDict().value(QStringLiteral("IMSIRoamingCfg")).toList());
  selectTag(matrixRoamingSet_, tag);
}

void SettingController::setRoamingIMSISelectEnabled(bool enabled) {
  enable(matrixRoamingSet_, enabled);
}

void SettingController::roamingIMSISelect(QObject *sender) {
  roamingImsiSet_ = true;
  // The tag comes from the sender, or from the matrix when there is no sender; a negative tag is
  // stored as 0.
  const int tag = tagOfSender(sender ? sender : static_cast<QObject *>(matrixRoamingSet_));
  roamingImsiType_ = tag < 0 ? 0 : tag;
  // The toolkit leaves its menu and selects the first item; its sub-menu then performs the
  // switch by reading the choice back.
  if (CallsNeighbour *calls = Neighbourhood::calls()) {
    calls->toolkitExitClicked();
    calls->toolkitSelectClicked(0);
  }
}
