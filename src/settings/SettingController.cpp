// The settings window's frame: life cycle, the page list, device and connection hooks, the
// enable rules, page navigation and the getters other controllers ask.
#include "SettingController.h"

#include "AutostartEntries.h"
#include "ButtonMatrix.h"
#include "CodeSheet.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "MainWindowNeighbour.h"
#include "Neighbourhood.h"
#include "Platform.h"
#include "SettingControllerSupport.h"
#include "SettingPages.h"
#include "SettingService.h"
#include "WordGlobe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

// Points at the live controller; the destructor clears it only while it still points at that
// instance, so destroying an older controller cannot wipe a newer one's pointer.
SettingController *g_SettingController = nullptr;

namespace {
using WordGlobe::word;

// An empty module reads a top-level key; otherwise the key is read inside that module's map. A
// missing key or module reads false.
bool boolOf(const QVariantMap &dict, const QString &module, const QString &key) {
  return module.isEmpty() ? dict.value(key).toBool() : dict.value(module).toMap().value(key).toBool();
}

// Skips a control that is null or already destroyed, so callers need no check of their own.
template <typename W> void enable(const QPointer<W> &w, bool on) {
  if (w)
    w->setEnabled(on);
}

// -1 when there is no matrix, so a test against row 0 treats a missing matrix as "not row 0".
int selectedRow(const ButtonMatrix *m) {
  return m ? m->selectedIndex() : -1;
}

// A control counts as shown unless it (or a parent) was hidden on purpose; pages that are not the
// current tab are not "hidden" in this sense.
bool shown(const QWidget *w) {
  return w && !w->isHidden();
}
} // namespace

// The global pointer and the neighbourhood registration are set first, so code reached from the
// steps below can already find this controller.
SettingController::SettingController(QObject *parent) : QELUIController(parent) {
  g_SettingController = this;
  Neighbourhood::setSettings(this);
  bHideSMSStoreDefault_ =
      settingDict().value(QStringLiteral("Setting")).toMap().value(QStringLiteral("HideSMSStoreDefault")) ==
      QVariant(true);
  bSimCardReady_ = false;
  isSMSInSimCardFull_ = false;
  currentSetSMSPositionIndex_ = 0;
  setCurrentSetSMSPostion_(2);
  ruvozAutoConnectEnableFlag_ = true;
  loadSettingList();
  pinAutoValidationStatusWinFlag_ = false;
  // Without a shared platform the positions are chosen for kPlatformOther.
  positionManager_ = smsSettingPositions(
      settingDict().value(QStringLiteral("SMS")).toMap().value(QStringLiteral("SetSMSPositionOrder")),
      Platform::sharedPlatform() ? Platform::sharedPlatform()->platform() : Platform::kPlatformOther);
  SettingService::sharedSettingService()->setNeedAlertLeftTimesFlag(false);
  SettingService::sharedSettingService()->setSecondManualSelectNetFlag(false);
}

SettingController::~SettingController() {
  if (g_SettingController == this)
    g_SettingController = nullptr;
  // The cast names the same interface that setSettings registered in the constructor.
  Neighbourhood::leave(static_cast<SettingsNeighbour *>(this));
}

void SettingController::loadSettingList() {
  const QVariant list = settingDict().value(QStringLiteral("SettingDefaultItem"));
  // True only for a list value; when the key is missing, sethasModuleWith answers false for every
  // page and ConfigSettingToolBarArray removes no tabs.
  hasSettingList_ = list.typeId() == QMetaType::QVariantList;
  m_settingBarItemArray.clear();
  for (const QVariant &v : list.toList())
    m_settingBarItemArray << v.toString();
  m_NetworkSelectModeItemArray = settingDict().value(QStringLiteral("NetworkSelectMode")).toList();
  m_MessageValidPeriod = settingDict().value(QStringLiteral("MessageValidPeriod"));
  const QVariant band = settingDict().value(QStringLiteral("DefaultBandFrequency"));
  if (band.isValid()) {
    defaultBandTag_ = band.toInt();
    // initializeController selects this tag again after initNetFrequencySet has run, whenever the
    // tag is not negative.
    settingsupport::selectTag(matrixFrequencySelect_, defaultBandTag_);
  }
}

bool SettingController::sethasModuleWith(const QString &identifier) const {
  return hasSettingList_ && m_settingBarItemArray.contains(identifier);
}

// ---- hooks ----

void SettingController::initializeController() {
  // 1. Auto connect.
  const QVariant autoConnect = settingDict().value(QStringLiteral("AutoConnect"));
  // Without the key both auto-connect controls are hidden; with it, true selects matrix row 0 and
  // false row 1, the same rows allowAutoConnect reads back.
  if (!autoConnect.isValid()) {
    if (btnAutoConnect)
      btnAutoConnect->hide();
    if (matrixAutoConnectRuvoz)
      matrixAutoConnectRuvoz->hide();
  } else {
    if (btnAutoConnect)
      btnAutoConnect->setChecked(autoConnect.toBool());
    if (matrixAutoConnectRuvoz) {
      if (QAbstractButton *cell = matrixAutoConnectRuvoz->cellAtRow(autoConnect.toBool() ? 0 : 1, 0))
        cell->setChecked(true);
    }
  }
  // 2. Auto delete.
  const QVariant sms = settingDict().value(QStringLiteral("SMS"));
  if (btnAutoDeleteSMS) {
    if (!sms.isValid())
      btnAutoDeleteSMS->hide();
    else
      btnAutoDeleteSMS->setChecked(sms.toMap().value(QStringLiteral("AutoDeleteState")).toBool());
  }
  // 3. Start-up choices.
  // The boxes say what the desktop will do at the next login: whether the entries are there,
  // whatever the settings remember (an entry removed or copied by hand, another install's).
  if (btnStartWithSystem)
    btnStartWithSystem->setChecked(AutostartEntries::isSet(AutostartEntries::Kind::AtLogin));
  // The low-power box is set only when the value exists; otherwise it keeps its current state.
  const QVariant lpm = settingDict().value(QStringLiteral("LPMinfo")).toMap().value(QStringLiteral("btnLPMBState"));
  if (btnLPMBState && lpm.isValid())
    btnLPMBState->setChecked(lpm.toBool());
  if (btnStartWithPluginDevice)
    btnStartWithPluginDevice->setChecked(AutostartEntries::isSet(AutostartEntries::Kind::WhenDevice));
  // 4. The pages' own set-up; everything device-related starts disabled.
  initDisconnectAskSate();
  LoadBrowserList();
  // Running the removal hook with an empty notification puts every device-dependent control in its
  // no-device state, so the window opens as if no modem were present until the device hooks enable
  // them.
  deviceRemoved(Notification{});
  ConfigSettingToolBarArray();
  ConfigAlert();
  updateSet();
  loadLanguageList();
  InitSMSSettingNib();
  initLanguageStateInMenu();
  // 5. PIN controls.
  m_PinEnableFlag = 0;
  ruvozAutoConnectEnableFlag_ = true;
  setBtnPinEnable(false);
  for (QAction *a : {labelPINEnable_.data(), labelPINDisable_.data(), labelPinModify_.data()})
    if (a)
      a->setEnabled(false);
  enable(m_RevisePinButton, false);
  // 6. The network page starts disabled.
  if (sethasModuleWith(QStringLiteral("Network"))) {
    ConfigNetworkSelectMode();
    enable(m_NetworkFindModeSeletion, false);
    enable(m_MethodToSelectNet, false);
    enable(matrixFrequencySelect_, false);
    enable(btnSaveNetAndFrequencyRuvoz, false);
    enable(m_PreferenceMode, false);
  }
  initNetFrequencySet();
  if (defaultBandTag_ >= 0)
    settingsupport::selectTag(matrixFrequencySelect_, defaultBandTag_);
  // 7.
  netList_.clear();
  if (BarSsearchProcess)
    BarSsearchProcess->hide();
  if (cancelNetworkManualSelectBtn)
    cancelNetworkManualSelectBtn->hide();
  if (sethasModuleWith(QStringLiteral("FavoriteLinks")))
    initFavoriteLinksSettings();
  // 8. The start-page suppression box.
  if (btnNotAutolaunch)
    btnNotAutolaunch->setChecked(settingDict().value(QStringLiteral("NotAutolaunch")).toBool());
  // 9.
  hasRegisteringNetFlagValue_ = false;
  m_ManualSelectFlag = false;
  setEnableBRSMSAndPB(false);
  // Stays on the page already shown, falling back to System when no page is current.
  selectSettingPage(currentSettingPage().isEmpty() ? QStringLiteral("System") : currentSettingPage());
}

void SettingController::ConfigSettingToolBarArray() {
  // The pages are collected first because removeTab shifts the indices; removing while counting up
  // would skip the page after each removed one.
  if (hasSettingList_ && tabviewSetting) {
    // Each page present at the start is tested once, whatever was removed before it.
    QList<QWidget *> pages;
    for (int i = 0; i < tabviewSetting->count(); ++i)
      pages << tabviewSetting->widget(i);
    for (QWidget *page : pages) {
      const QString id = page->property("itemIdentifier").toString();
      if (m_settingBarItemArray.contains(id))
        continue;
      // removeTab keeps the widget alive, so it is hidden as well; afterwards selectSettingPage,
      // openSettingPage and settingPageHost no longer find it.
      tabviewSetting->removeTab(tabviewSetting->indexOf(page));
      page->hide();
    }
    for (const QPointer<QAbstractButton> &b : settingPageButtons)
      if (b)
        b->setVisible(m_settingBarItemArray.contains(b->property("pageIdentifier").toString()));
  }
  // Rows of features the main toolbar lacks.
  if (!hasModuleWith(QStringLiteral("SMS"))) {
    // Each of the five widgets of the sound row is hidden, skipping any the row does not have.
    const SoundRow &row = soundRows[kSoundSMS];
    for (QWidget *w :
         {static_cast<QWidget *>(row.text), static_cast<QWidget *>(row.mute), static_cast<QWidget *>(row.fileName),
          static_cast<QWidget *>(row.browse), static_cast<QWidget *>(row.play)})
      if (w)
        w->hide();
  }
  if (!hasModuleWith(QStringLiteral("Call"))) {
    const SoundRow &row = soundRows[kSoundIncomingCall];
    for (QWidget *w :
         {static_cast<QWidget *>(row.text), static_cast<QWidget *>(row.mute), static_cast<QWidget *>(row.fileName),
          static_cast<QWidget *>(row.browse), static_cast<QWidget *>(row.play)})
      if (w)
        w->hide();
  }
}

// ---- device hooks ----

void SettingController::devicePlugin(const Notification &) {
  // Only when DialAdaption is on does a plugged-in device prompt a request for its network device
  // information.
  if (settingDict().value(QStringLiteral("DialAdaption")).toBool())
    sendGetNetDeviceInfo();
}

void SettingController::simReady(const Notification &) {
  setEnableBRSMSAndPB(true);
}

void SettingController::setEnableBRSMSAndPB(bool enable) {
  // With backup of the phone book only, bSimCardReady_ is never changed and keeps the false set by
  // the constructor, so the SMS centre check in selectSettingPage never runs.
  if (ConfigService::sharedConfigService()->isBackupPhoneBookOnly())
    return;
  bSimCardReady_ = enable;
}

void SettingController::deviceRemoved(const Notification &) {
  // The choices open on the locks go with the device (their sheets are closed below).
  settlePinLockChoice(std::nullopt);
  settleDeviceLockChoice(std::nullopt);
  setEnableBRSMSAndPB(false);
  setSettingBtnStatus(false);
  setBtnPinEnable(false);
  for (QAction *a : {labelPINEnable_.data(), labelPINDisable_.data(), labelPinModify_.data()})
    if (a)
      a->setEnabled(false);
  enable(m_RevisePinButton, false);
  // Marks the lock state unknown before the refresh, so the lock controls show no state of a
  // device that has gone.
  deviceLockKnown_ = false;
  refreshDeviceLockControls();
  // Sheets about a device that has gone are closed quietly.
  for (CodeSheet *sheet : {m_EnablePinWin.data(), m_RevisePinWin.data(), m_PukWin.data(), wndSetingUnlockDevice_.data(),
                           wndModifyUnlockDevice_.data()})
    if (sheet)
      sheet->end();
  if (sethasModuleWith(QStringLiteral("SMS"))) {
    setSmsPageButtonsEnabled(false);
    enable(MessageStoreLoc, false);
    if (MessageCenter) {
      MessageCenter->setEnabled(false);
      MessageCenter->setReadOnly(true);
      // The centre field is emptied and made read-only, so nothing typed for the old device
      // remains to be saved.
      MessageCenter->clear();
    }
    enable(cboxMsgRouting_, false);
  }
  if (sethasModuleWith(QStringLiteral("Network"))) {
    enable(m_NetworkFindModeSeletion, false);
    enable(m_MethodToSelectNet, false);
    enable(matrixFrequencySelect_, false);
    enable(btnSaveNetAndFrequencyRuvoz, false);
    m_ManualSelectFlag = false;
    // A search or a list of a device that has gone is dropped.
    noPopupNetSelectWindowFlag_ = true;
    if (netSelectWindow)
      netSelectWindow->hide();
    if (cancelNetworkManualSelectBtn)
      cancelNetworkManualSelectBtn->hide();
    if (BarSsearchProcess)
      BarSsearchProcess->hide();
  }
  if (sethasModuleWith(QStringLiteral("System"))) {
    enable(btnAutoConnect, false);
    enable(matrixAutoConnectRuvoz, false);
    enable(btnSaveAutoConnectRuvoz, false);
  }
  if (sethasModuleWith(QStringLiteral("Connect")))
    enable(matrixConnectType, true);
  setCheckForUpdateRizoraEnable(false);
  if (sethasModuleWith(QStringLiteral("Call")))
    resetCallSetting();
}

void SettingController::connectStatusDidChange(const Notification &) {
  // Only a change into the connected state launches the URL.
  if (runtimeObjectForKey(kRTIsConnectted).toBool())
    AutoLaunchURL();
}

void SettingController::setDataServicesStatus(const Notification &n) {
  const QVariant on = n.userInfo.value(QStringLiteral("DataServiceSwitch"));
  // A notification without the switch value changes nothing.
  if (!on.isValid())
    return;
  if (!on.toBool()) {
    enable(m_MethodToSelectNet, false);
    enable(m_NetworkFindModeSeletion, false);
    enable(matrixFrequencySelect_, false);
    enable(btnSaveNetAndFrequencyRuvoz, false);
    return;
  }
  // With data services on, the network controls are enabled only while disconnected; while
  // connecting or connected they keep their state. With no connection neighbour they are enabled.
  if (Neighbourhood::connection() && Neighbourhood::connection()->connectStatus() != ConnectionNeighbour::kDisconnected)
    return;
  enable(m_MethodToSelectNet, true);
  enable(m_NetworkFindModeSeletion, true);
  enable(matrixFrequencySelect_, true);
  enable(btnSaveNetAndFrequencyRuvoz, true);
  // With row 0 selected the operator matrix stays disabled even though the rest was just enabled.
  if (selectedRow(m_MethodToSelectNet) == 0)
    ruvozUISetMatrixEnable(false);
}

void SettingController::tabViewItemWillChange(const Notification &n) {
  // Reacts only when the Setting tab is about to be shown.
  if (n.userInfo.value(QLatin1String(kTabViewItemWillChange)).toString() != QLatin1String("Setting"))
    return;
  changeMainTabViewItemSize(QStringLiteral("Setting"));
  const QVariant imsi = settingDict().value(QStringLiteral("IMSI"));
  if (tfdIMSIValue && imsi.isValid())
    tfdIMSIValue->setText(imsi.toString());
  if (tfdSoftwareVersion)
    tfdSoftwareVersion->setText(QCoreApplication::applicationVersion());
  DeviceStatusNeighbour *device = Neighbourhood::deviceStatus();
  if (tfdPhoneNumber && device)
    tfdPhoneNumber->setText(device->getPhoneNum());
  if (boolOf(settingDict(), QStringLiteral("SMS"), QStringLiteral("CheckSMSCenterAfterSTK")))
    selectSettingPage(QStringLiteral("Security"));
  // The flag is used up once: right after an unlock, the next entry into the tab does not ask
  // again, and the entry after that does.
  const bool justUnlocked = settingTabUnlocked_;
  settingTabUnlocked_ = false;
  // Asking needs the lock for settings turned on, an unlock code state that calls for it, and a
  // device to ask.
  const bool ask = !justUnlocked && ConfigService::sharedConfigService()->deviceLockForSettingFunction() &&
                   getDeviceUnlockCodeState() && device;
  // Called with false as well, so a cover left from an earlier entry is removed.
  coverSettingContent(ask);
  if (ask) {
    device->openUnlockDeviceWindow(wndMain);
    device->setDeviceLockFunctionModule(6);
  }
}

namespace {
// A plain cover over the whole Setting tab, following its size.
class ContentCover : public QWidget {
public:
  // A child of the page, sized to its rectangle and kept in step through the event filter on the
  // page.
  explicit ContentCover(QWidget *page) : QWidget(page) {
    setObjectName(QStringLiteral("settingLockCover"));
    setAutoFillBackground(true);
    page->installEventFilter(this);
    setGeometry(page->rect());
  }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
      setGeometry(parentWidget()->rect());
    // Returns false so the page still handles its own resize and other events.
    return false;
  }
};
} // namespace

void SettingController::coverSettingContent(bool covered) {
  if (!settingView)
    return;
  // Created on the first cover only; later calls just show or hide it.
  if (covered && !settingCover_)
    settingCover_ = new ContentCover(settingView);
  if (settingCover_) {
    settingCover_->setVisible(covered);
    if (covered)
      settingCover_->raise();
  }
  // Covered, no control behind takes a key either (a Tab would reach them); uncovered, each
  // control is as enabled as its own rules left it.
  settingView->setEnabled(!covered);
}

// ---- enable rules ----

void SettingController::setSettingBtnStatus(bool flag) {
  // The PIN actions follow the PIN box: modify and disable need the PIN on, enable needs it off,
  // and all three are off when `flag` is false.
  setBtnPinEnable(flag);
  const bool on = m_PINEnable && m_PINEnable->isChecked();
  enable(m_RevisePinButton, flag && on);
  if (labelPinModify_)
    labelPinModify_->setEnabled(flag && on);
  if (labelPINEnable_)
    labelPINEnable_->setEnabled(flag && !on);
  if (labelPINDisable_)
    labelPINDisable_->setEnabled(flag && on);
  if (sethasModuleWith(QStringLiteral("Network"))) {
    // The method row is read before the enables; row 0 enables the find-mode control and disables
    // the search button, any other row the reverse, and a missing matrix (-1) counts as not row 0.
    const int method = selectedRow(m_MethodToSelectNet);
    enable(m_MethodToSelectNet, flag);
    enable(matrixFrequencySelect_, flag);
    enable(btnSaveNetAndFrequencyRuvoz, flag);
    enable(btnSearchNetResultForR27K_, flag && method != 0);
    enable(m_NetworkFindModeSeletion, flag && method == 0);
    // The operator matrix is only enabled or disabled here while `flag` is true; with false it
    // keeps its state.
    if (flag)
      ruvozUISetMatrixEnable(method != 0);
    enable(m_PreferenceMode, flag);
  }
  if (sethasModuleWith(QStringLiteral("System")) &&
      boolOf(settingDict(), QStringLiteral("UIConfig"), QStringLiteral("RuvozUI"))) {
    // Remembered so that setAutoConnectBtnEnable leaves the auto-connect matrix and its save
    // button alone while these rules have them off.
    ruvozAutoConnectEnableFlag_ = flag;
    enable(matrixAutoConnectRuvoz, flag);
    enable(btnSaveAutoConnectRuvoz, flag);
  }
  if (sethasModuleWith(QStringLiteral("Connect")))
    enable(matrixConnectType, flag);
  // Tells listeners the new state under the key "index".
  notificationCenter->postNotificationName(QStringLiteral("setSettingBtnStatus"), this,
                                           {{QStringLiteral("index"), flag}});
}

void SettingController::setAutoConnectBtnEnable(bool enableIt) {
  enable(btnAutoConnect, enableIt);
  if (ruvozAutoConnectEnableFlag_) {
    enable(matrixAutoConnectRuvoz, enableIt);
    enable(btnSaveAutoConnectRuvoz, enableIt);
  }
}

bool SettingController::allowAutoConnect() const {
  // settingDict is not const, hence the cast.
  const bool defaultAutoConnect = boolOf(const_cast<SettingController *>(this)->settingDict(),
                                         QStringLiteral("Internet"), QStringLiteral("DefaultAutoConnect"));
  bool answer = false;
  // The tick asked about is not yet the user's choice: the box was unticked before it.
  const bool ticked = btnAutoConnect && btnAutoConnect->isChecked() && !autoConnectAsked_;
  // A shown box answers when it is enabled and ticked; a hidden box answers the same way only when
  // DefaultAutoConnect is on, otherwise the answer stays false.
  if (shown(btnAutoConnect))
    answer = btnAutoConnect->isEnabled() && ticked;
  else if (defaultAutoConnect)
    answer = btnAutoConnect && btnAutoConnect->isEnabled() && ticked;
  // The matrix, when shown or under DefaultAutoConnect, and enabled, overrides the box: row 0
  // gives true and row 1 false, while any other row keeps the box's answer. Example: box hidden,
  // no default, matrix shown and enabled on row 0 gives true.
  if (shown(matrixAutoConnectRuvoz) || (defaultAutoConnect && matrixAutoConnectRuvoz)) {
    if (matrixAutoConnectRuvoz->isEnabled()) {
      const int row = selectedRow(matrixAutoConnectRuvoz);
      if (row == 0)
        answer = true;
      else if (row == 1)
        answer = false;
    }
  }
  return answer;
}

bool SettingController::allowAutoReconnect() const {
  // With this setting on, reconnecting is allowed whatever the auto-connect controls say.
  if (boolOf(const_cast<SettingController *>(this)->settingDict(), QStringLiteral("Internet"),
             QStringLiteral("EnableAutoReconnectNotDependOnAutoConnectLable")))
    return true;
  return allowAutoConnect();
}

bool SettingController::isPinPukOrNetSelectWinBeginSheet() const {
  // Any one of the three PIN and PUK sheets shown counts, as does the network selection window.
  for (const CodeSheet *sheet : {m_EnablePinWin.data(), m_RevisePinWin.data(), m_PukWin.data()})
    if (sheet && sheet->isVisible())
      return true;
  return netSelectWindow && netSelectWindow->isVisible();
}

QString SettingController::getPinStatus() const {
  return word(pinActiveStatus() ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
}

QString SettingController::getNetworkSelectionMode() const {
  return word(networkSelectMethodRow() == 0 ? QStringLiteral("Automatic") : QStringLiteral("Manual"));
}

QString SettingController::networkFindModeWording(int tag) {
  // Tag 0 and any tag not listed here give "2G Only".
  switch (tag) {
  case 3:
    return word(QStringLiteral("3G Preferred"));
  case 2:
    return word(QStringLiteral("2G Preferred"));
  case 1:
    return word(QStringLiteral("3G Only"));
  default:
    return word(QStringLiteral("2G Only"));
  }
}

QString SettingController::getNetworkFindModeSelection() const {
  return networkFindModeWording(networkFindModeTag());
}

// ---- navigation ----

QString SettingController::pageOfSelectTag(int tag) {
  // This table calls the third page "Connection", while pageOfSelectedTag and the tab identifiers
  // call it "Connect"; a tag outside 0..5 gives an empty string.
  static const char *pages[] = {"System", "SMS", "Connection", "Network", "Security", "Alert"};
  return tag >= 0 && tag < 6 ? QLatin1String(pages[tag]) : QString();
}

QString SettingController::pageOfSelectedTag(int tag) {
  static const char *pages[] = {"System", "SMS", "Connect", "Network", "Security", "Alert", "Record", "Browser"};
  return tag >= 0 && tag < 8 ? QLatin1String(pages[tag]) : QString();
}

namespace {
int tagOf(QObject *sender) {
  // A matrix gives the tag of its selected cell, or -1 with nothing selected. Any other sender
  // gives its own "tag" property, and one without that property reads as 0.
  if (auto *matrix = qobject_cast<ButtonMatrix *>(sender)) {
    const int row = matrix->selectedIndex();
    QAbstractButton *cell = row >= 0 ? matrix->cells().value(row) : nullptr;
    return cell ? cell->property("tag").toInt() : -1;
  }
  return sender ? sender->property("tag").toInt() : -1;
}
} // namespace

void SettingController::settingTabViewItemSelect(QObject *sender) {
  notifyChangeTabViewItem(QStringLiteral("Setting"));
  static const char *titles[] = {"System Settings",  "SMS Settings",      "Connection Settings",
                                 "Network Settings", "Security Settings", "Alert Settings"};
  const int tag = tagOf(sender);
  // Only tags 0..5 are taken here, although pageOfSelectedTag knows eight pages.
  if (tag < 0 || tag > 5)
    return;
  // The "Connection" page of the menu is the page the table names "Connect".
  selectSettingPage(pageOfSelectedTag(tag));
  if (tfdSettingTitle)
    tfdSettingTitle->setText(word(QLatin1String(titles[tag])));
}

void SettingController::settingTabViewItemSelected(QObject *sender) {
  // Accepts all eight tags; an out-of-range tag yields an empty page and nothing changes.
  const QString page = pageOfSelectedTag(tagOf(sender));
  if (!page.isEmpty())
    selectSettingPage(page);
}

QString SettingController::currentSettingPage() const {
  if (!tabviewSetting || !tabviewSetting->currentWidget())
    return {};
  return tabviewSetting->currentWidget()->property("itemIdentifier").toString();
}

bool SettingController::shouldSelectSettingPage(const QString &page) {
  // While a manual network selection is running, no page change is allowed.
  if (m_ManualSelectFlag)
    return false;
  if (sethasModuleWith(QStringLiteral("SMS")) && page != currentSettingPage()) {
    // Leaving the SMS page is allowed only when leaveSmsPage agrees; any other change of page
    // calls MessageSetCancel first.
    if (currentSettingPage() == QLatin1String("SMS"))
      return leaveSmsPage();
    MessageSetCancel(nullptr);
  }
  return true;
}

// Switches without asking shouldSelectSettingPage; openSettingPage is the path that asks. A page
// not among the tabs changes nothing.
void SettingController::selectSettingPage(const QString &page) {
  if (!tabviewSetting)
    return;
  for (int i = 0; i < tabviewSetting->count(); ++i) {
    if (tabviewSetting->widget(i)->property("itemIdentifier").toString() != page)
      continue;
    // Choosing the SMS page asks the modem for its centre, where the operator wants that.
    if (page == QLatin1String("SMS") && currentSettingPage() != page && bSimCardReady_ &&
        boolOf(settingDict(), QStringLiteral("SMS"), QStringLiteral("CheckSMSCenterAfterSTK")))
      checkMessageCenter();
    if (page == QLatin1String("Security"))
      refreshSavedPinControls();
    // The tests above run before the switch, so the SMS centre check happens only when the page
    // really changes.
    tabviewSetting->setCurrentIndex(i);
    for (const QPointer<QAbstractButton> &b : settingPageButtons)
      if (b)
        b->setChecked(b->property("pageIdentifier").toString() == page);
    if (tfdSettingTitle) {
      static const QMap<QString, QString> titles = {
          {QStringLiteral("System"), QStringLiteral("System Settings")},
          {QStringLiteral("SMS"), QStringLiteral("SMS Settings")},
          {QStringLiteral("Connect"), QStringLiteral("Connection Settings")},
          {QStringLiteral("Network"), QStringLiteral("Network Settings")},
          {QStringLiteral("Security"), QStringLiteral("Security Settings")},
          {QStringLiteral("Alert"), QStringLiteral("Alert Settings")},
      };
      // A page without a title of its own is called what its button says: its identifier may be
      // another thing's word ("Record" is the call log's tab).
      QString key = titles.value(page);
      // Without a fixed title, the page table's button word is used, and failing that the
      // identifier itself is translated.
      for (const SettingPages::Page &p : SettingPages::pageTable())
        if (key.isEmpty() && p.buttonKey && page == QLatin1String(p.identifier))
          key = QLatin1String(p.buttonKey);
      tfdSettingTitle->setText(word(key.isEmpty() ? page : key));
    }
    return;
  }
}

bool SettingController::openSettingPage(const QString &page) {
  if (!tabviewSetting)
    return false;
  for (int i = 0; i < tabviewSetting->count(); ++i) {
    if (tabviewSetting->widget(i)->property("itemIdentifier").toString() == page) {
      notifyChangeTabViewItem(QStringLiteral("Setting"));
      if (shouldSelectSettingPage(page))
        selectSettingPage(page);
      // False when shouldSelectSettingPage refused, since the current page is then still another
      // one.
      return currentSettingPage() == page;
    }
  }
  return false;
}

// Only pages still in the tab widget are found; pages removed by ConfigSettingToolBarArray give
// null.
QWidget *SettingController::settingPageHost(const QString &page) const {
  if (!tabviewSetting)
    return nullptr;
  for (int i = 0; i < tabviewSetting->count(); ++i)
    if (tabviewSetting->widget(i)->property("itemIdentifier").toString() == page)
      return tabviewSetting->widget(i);
  return nullptr;
}

// ---- text filters ----

void SettingController::controlTextDidChange(QObject *field) {
  auto *edit = qobject_cast<QLineEdit *>(field);
  if (!edit)
    return;
  // Any edit of the centre enables the SMS page buttons; the text is set only when the filter
  // changed it, so an unchanged text is not set again.
  if (edit == MessageCenter) {
    setSmsPageButtonsEnabled(true);
    const QString filtered = typedMessageCenter(edit->text());
    if (filtered != edit->text())
      edit->setText(filtered);
    return;
  }
  // The PIN fields are limited only when PinLimitFourDigitals is on.
  if (!ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("PinLimitFourDigitals")))
    return;
  bool pinField = false;
  for (CodeSheet *sheet : {m_EnablePinWin.data(), m_RevisePinWin.data()})
    for (int i = 0; sheet && i < sheet->fieldCount(); ++i)
      pinField = pinField || sheet->field(i) == edit;
  if (m_PukWin)
    pinField = pinField || edit == m_PukWin->field(1) || edit == m_PukWin->field(2);
  if (!pinField)
    return;
  static const QRegularExpression leadingDigits(QStringLiteral("^[0-9]{0,4}"));
  // Keeps the leading digits, at most four: "123456" becomes "1234" and "12a3" becomes "12".
  edit->setText(leadingDigits.match(edit->text()).captured(0));
}

// ---- writing choices ----

bool SettingController::writeSetting(const QString &key, const QVariant &value) {
  // The value is stored in memory first, so it stays changed even when writing the file fails;
  // false also when there is no config manager.
  settingDict().insert(key, value);
  ConfigManager *config = ConfigManager::sharedConfigManager();
  return config && config->writeToFile();
}

bool SettingController::writeModuleSetting(const QString &module, const QString &key, const QVariant &value) {
  // The module's map is copied, changed and written back whole, keeping its other keys; a missing
  // module gives a new map holding this key alone.
  QVariantMap dict = settingDict().value(module).toMap();
  dict.insert(key, value);
  return writeSetting(module, dict);
}
