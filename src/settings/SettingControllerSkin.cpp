// The settings window's controls under their skin item names, and the reduced layout of the
// "RuvozUI" configuration, which moves the network controls into the main window's "Setting" tab.
#include "SettingController.h"

#include "CodeSheet.h"
#include "FrameworkLinks.h"
#include "Platform.h"
#include "SettingControllerSupport.h"

#include <QLayout>

using namespace settingsupport;

namespace {
// Walks the buttons in list order and returns the first one still alive whose "pageIdentifier"
// property equals `page`. Buttons already destroyed show up as null QPointers and are skipped.
// With no match the result is null, and initializeSkin then leaves that skin name unregistered.
QWidget *pageButton(const QList<QPointer<QAbstractButton>> &buttons, const char *page) {
  for (const QPointer<QAbstractButton> &b : buttons)
    if (b && b->property("pageIdentifier").toString() == QLatin1String(page))
      return b;
  return nullptr;
}

// Works like pageButton, but matches on the label's "wordingKey" property. This is how
// skinBindingTable finds the SMS page labels, which have no member of their own.
QWidget *labelWithKey(const QList<QPointer<QLabel>> &labels, const char *key) {
  for (const QPointer<QLabel> &l : labels)
    if (l && l->property("wordingKey").toString() == QLatin1String(key))
      return l;
  return nullptr;
}

// A null root gives null instead of a call on it. Otherwise Qt's findChild searches every level of
// descendants and returns the first widget with that object name, or null.
QWidget *childNamed(QWidget *root, const char *name) {
  return root ? root->findChild<QWidget *>(QLatin1String(name)) : nullptr;
}
} // namespace

// The flag is read from the setting dictionary under "UIConfig" on each call and is not cached.
// Each Ruvoz method below therefore follows the dictionary's current value. The const_cast is
// there because settingDict is called through a non-const object.
bool SettingController::isRuvozUI() const {
  return boolOf(const_cast<SettingController *>(this)->settingDict(), QStringLiteral("UIConfig"),
                QStringLiteral("RuvozUI"));
}

// Builds a new list on each call from the members' current values, so a control created later
// shows up on the next call. Entries whose widget is null, whether written as nullptr or null
// because a lookup or sheet is missing, keep their skin name in the table and are only filtered
// out by initializeSkin.
QList<QPair<QString, QWidget *>> SettingController::skinBindingTable() const {
  auto *self = const_cast<SettingController *>(this);
  // Any of these five sheets may be null. Each use below goes through a null check or through the
  // f and l helpers, so a missing sheet only nulls its own entries.
  CodeSheet *pin = self->enablePinSheet(), *revise = self->revisePinSheet(), *puk = self->pukSheet();
  CodeSheet *unlock = self->unlockDeviceSheet(), *modify = self->modifyUnlockDeviceSheet();
  // f gives field i of a sheet and l gives label i, or null for a missing sheet. For example,
  // f(puk, 1) is the PUK sheet's second field, bound to "textNewPinStringSetting". Indices 0 to 2
  // are used for the three-field sheets, and only 0 for the unlock sheet.
  const auto f = [](CodeSheet *s, int i) -> QWidget * { return s ? s->field(i) : nullptr; };
  const auto l = [](CodeSheet *s, int i) -> QWidget * { return s ? s->label(i) : nullptr; };
  // Rows are indexed by the kSound constants without a null check on the array. Four rows (online,
  // SMS, offline, incoming call) each give browse, text, file name and mute widgets.
  const SoundRow *r = soundRows;
  // The order is the skin's; "btnCallSettingApply" and "btnReadCallSetStatus" come twice.
  return {
      {QStringLiteral("tabviewSetting"), tabviewSetting},
      {QStringLiteral("wndSettingNetSelect"), netSelectWindow},
      {QStringLiteral("wndSettingEnablePin"), pin},
      {QStringLiteral("wndSettingChangePin"), revise},
      {QStringLiteral("wndSettingPuk"), puk},
      {QStringLiteral("wndSettingAddBrowser"), wndAddBrowser},
      {QStringLiteral("wndCommonBackGround"), wndEditBrowser},
      {QStringLiteral("wndSettingAlert"), nullptr},
      {QStringLiteral("wndSettingUnlockDevice"), unlock},
      {QStringLiteral("wndModifyUnlockDevice"), modify},
      {QStringLiteral("matrixSettingMethodToSelectNet"), m_MethodToSelectNet},
      {QStringLiteral("matrixSettingNetworkFindModeSeletion"), m_NetworkFindModeSeletion},
      {QStringLiteral("matrixFrequencySelect"), matrixFrequencySelect_},
      {QStringLiteral("matrixSettingDeliveryReport"), MessageDeliveryReport},
      {QStringLiteral("BarSsearchProcess"), BarSsearchProcess},
      {QStringLiteral("btnSettingPinEnable"), m_PINEnable},
      {QStringLiteral("btnSettingBRSMSPB"), nullptr},
      {QStringLiteral("btnSettingStartWithSys"), btnStartWithSystem},
      {QStringLiteral("btnSettingStartWithDeviceIsPlugLabel"), btnStartWithPluginDevice},
      {QStringLiteral("btnSettingAutoConnect"), btnAutoConnect},
      {QStringLiteral("matrixSettingAutoConnect"), matrixAutoConnectRuvoz},
      {QStringLiteral("btnSettingMsgSetApply"), MessageSetApplyBtn},
      {QStringLiteral("btnSettingMsgSetCancel"), MessageSetCancelBtn},
      {QStringLiteral("btnSettingRevisePin"), m_RevisePinButton},
      {QStringLiteral("btnSettingAddBrowser"), btnNotAutolaunch},
      {QStringLiteral("CheckSettingAutoUpdate"), btnAutoUpdate},
      {QStringLiteral("btnSettingCheckDeviceUnlockCodeEnable"), btnCheckDeviceUnlockCodeEnable},
      {QStringLiteral("btnSettingInputPinCancel"), pin ? pin->cancel : nullptr},
      {QStringLiteral("btnSettingInputPinOK"), pin ? pin->ok : nullptr},
      {QStringLiteral("btnSettingRevisePinCancel"), revise ? revise->cancel : nullptr},
      {QStringLiteral("btnSettingRevisePinOK"), revise ? revise->ok : nullptr},
      {QStringLiteral("btnSettingInputPukCancel"), puk ? puk->cancel : nullptr},
      {QStringLiteral("btnSettingInputPukOK"), puk ? puk->ok : nullptr},
      {QStringLiteral("btnSettingCancelNetSelect"), CancelnetSelectBtn},
      {QStringLiteral("btnSettingInputApplyNetSelect"), netSelectBtn},
      {QStringLiteral("btnSettingAlertOK"), nullptr},
      {QStringLiteral("viewSettingsTab"), settingView},
      {QStringLiteral("labelServerSetting"), labelServer},
      {QStringLiteral("textServiceSetting"), tfdServerAddress},
      {QStringLiteral("btnApplySetting"), btnApplyServer},
      {QStringLiteral("btnUpdateNowSetting"), btnUpdateNow},
      {QStringLiteral("btnModifyDeviceUnlockCodeSetting"), btnModifyDeviceUnlockCode},
      {QStringLiteral("btnBackupSMSandPhonebookSetting"), nullptr},
      {QStringLiteral("btnRestoreSMSandPhonebookSetting"), nullptr},
      {QStringLiteral("labelUpdateBoxSetting"), boxUpdate},
      {QStringLiteral("labelUpdateSetting"), labelUpdate},
      {QStringLiteral("labelOperSelectSetting"), childNamed(settingView, "boxSelectMode")},
      {QStringLiteral("labelSelectModeSetting"), networkClassLable},
      {QStringLiteral("textMessageCenterSetting"), MessageCenter},
      {QStringLiteral("labelMessageCenterSetting"), labelWithKey(smsLabels, "Message Center:")},
      {QStringLiteral("labelValidityPeriodSetting"), labelWithKey(smsLabels, "Validity Period:")},
      {QStringLiteral("textMessageValidityPeriodSetting"), MessageValidityPeriod},
      {QStringLiteral("labelDeliveryReportSetting"), labelWithKey(smsLabels, "Delivery Report:")},
      {QStringLiteral("textLocationSetting"), labelWithKey(smsLabels, "Location of Saving New SMS:")},
      {QStringLiteral("labelMessageStoreLocSetting"), MessageStoreLoc},
      {QStringLiteral("labelBrowserAutoConnectSetting"), labelBrowser},
      {QStringLiteral("textBrowserSetting"), nullptr},
      {QStringLiteral("cbboxSettingBrowserList"), cbboxBrowserList},
      {QStringLiteral("btnAdvancedSetting"), btnAdvanced},
      {QStringLiteral("labelAutoSetting"), nullptr},
      {QStringLiteral("labelselectLanguageSetting"), labelLanguage},
      {QStringLiteral("comboSupportLanguageSetting"), popupLanguage},
      {QStringLiteral("textPukStringSetting"), f(puk, 0)},
      {QStringLiteral("textNewPinStringSetting"), f(puk, 1)},
      {QStringLiteral("textRepNewPinStringSetting"), f(puk, 2)},
      {QStringLiteral("labelInputPUKSetting"), l(puk, 0)},
      {QStringLiteral("labelPUKNewPinSetting"), l(puk, 1)},
      {QStringLiteral("labelPleaseInputPUKSetting"), puk ? puk->prompt : nullptr},
      {QStringLiteral("labelPUKRepeatNewPinSetting"), l(puk, 2)},
      {QStringLiteral("labelPukTimeLeftSetting"), puk ? puk->timeLeft : nullptr},
      {QStringLiteral("textEnablePinPinSetting"), f(pin, 0)},
      {QStringLiteral("labelInputPinSetting"), l(pin, 0)},
      {QStringLiteral("labelPleaseInputPinSetting"), pin ? pin->prompt : nullptr},
      {QStringLiteral("labelEnablePinTimeLeftSetting"), pin ? pin->timeLeft : nullptr},
      {QStringLiteral("textReviseOldPinSetting"), f(revise, 0)},
      {QStringLiteral("labelReviseOldPinSetting"), l(revise, 0)},
      {QStringLiteral("textReviseNewPinStringSetting"), f(revise, 1)},
      {QStringLiteral("labelReviseNewPinSetting"), l(revise, 1)},
      {QStringLiteral("labelPleaseRevisePinSetting"), revise ? revise->prompt : nullptr},
      {QStringLiteral("textReviseRepNewPinStringSetting"), f(revise, 2)},
      {QStringLiteral("labelReviseRepeatNewPinSetting"), l(revise, 2)},
      {QStringLiteral("labelRevisePinTimeLeftSetting"), revise ? revise->timeLeft : nullptr},
      {QStringLiteral("labelAlertTextSetting"), nullptr},
      {QStringLiteral("labelAdvancedSetting"), nullptr},
      {QStringLiteral("labelAddLinkSetting"), childNamed(wndAddBrowser, "labelAddLinkSetting")},
      {QStringLiteral("textAddBrowserSetting"), textAddBrowser},
      {QStringLiteral("btnAddLinkSetting"), btnAddLink},
      {QStringLiteral("labelAddBrowserListSetting"), nullptr},
      {QStringLiteral("cbboxAddBrowserListSetting"), cbboxAddBrowserList},
      {QStringLiteral("btnEditAvailableSetting"), btnEditAvailable},
      {QStringLiteral("btnRemoveAvailableSetting"), btnRemoveAvailable},
      {QStringLiteral("textEditBrowserSetting"), textEditBrowser},
      {QStringLiteral("btnOKAddBrowserSetting"), btnOKAddBrowser},
      {QStringLiteral("btnCancelAddBrowserSetting"), btnCancelAddBrowser},
      {QStringLiteral("btnOKEditBrowserSetting"), btnOKEditBrowser},
      {QStringLiteral("btnCancelEditBrowserSetting"), btnCancelEditBrowser},
      {QStringLiteral("btnModifyUnlockDeviceOKSetting"), modify ? modify->ok : nullptr},
      {QStringLiteral("btnModifyUnlockDeviceCancelSetting"), modify ? modify->cancel : nullptr},
      {QStringLiteral("textOldUnlockDeviceCodeSetting"), f(modify, 0)},
      {QStringLiteral("labelOldUnlockDeviceCodeSetting"), l(modify, 0)},
      {QStringLiteral("textNewUnlockDeviceCodeSetting"), f(modify, 1)},
      {QStringLiteral("labelNewUnlockDeviceCodeSetting"), l(modify, 1)},
      {QStringLiteral("textVerifyNewUnlockDeviceCodeSetting"), f(modify, 2)},
      {QStringLiteral("labelVerifyNewUnlockDeviceCodeSetting"), l(modify, 2)},
      {QStringLiteral("labelModifyUnlockDeviceCountSetting"), modify ? modify->timeLeft : nullptr},
      {QStringLiteral("btnUnlockDeviceOKSetting"), unlock ? unlock->ok : nullptr},
      {QStringLiteral("btnUnlockDeviceCancelSetting"), unlock ? unlock->cancel : nullptr},
      {QStringLiteral("textUnlockDeviceCodeSetting"), f(unlock, 0)},
      {QStringLiteral("labelUnlockDeviceCodeSetting"), l(unlock, 0)},
      {QStringLiteral("labelUnlockDeviceCountSetting"), unlock ? unlock->timeLeft : nullptr},
      {QStringLiteral("btnConnectBrowseSetting"), r[kSoundOnline].browse},
      {QStringLiteral("btnSMSBrowseSetting"), r[kSoundSMS].browse},
      {QStringLiteral("btnDisconnectBrowseSetting"), r[kSoundOffline].browse},
      {QStringLiteral("btnCallBrowseSetting"), r[kSoundIncomingCall].browse},
      {QStringLiteral("btnConnectTextDiscriptionSetting"), r[kSoundOnline].text},
      {QStringLiteral("labelSMSTextDiscriptionSetting"), r[kSoundSMS].text},
      {QStringLiteral("btnDisconnectTextDiscriptionSetting"), r[kSoundOffline].text},
      {QStringLiteral("btnCallTextDiscriptionSetting"), r[kSoundIncomingCall].text},
      {QStringLiteral("btnConnectSoundFileNameSetting"), r[kSoundOnline].fileName},
      {QStringLiteral("btnSMSSoundFileNameSetting"), r[kSoundSMS].fileName},
      {QStringLiteral("btnDisconnectSoundFileNameSetting"), r[kSoundOffline].fileName},
      {QStringLiteral("btnCallSoundFileNameSetting"), r[kSoundIncomingCall].fileName},
      {QStringLiteral("btnConnectMuteSetting"), r[kSoundOnline].mute},
      {QStringLiteral("btnSMSMuteSetting"), r[kSoundSMS].mute},
      {QStringLiteral("btnDisconnectMuteSetting"), r[kSoundOffline].mute},
      {QStringLiteral("btnCallMuteSetting"), r[kSoundIncomingCall].mute},
      {QStringLiteral("MatrixConnectTypeSetting"), matrixConnectType},
      {QStringLiteral("labelConnectTypeSetting"), labelConnectType},
      {QStringLiteral("labelConnectSetting"), labelConnectFunction},
      {QStringLiteral("btnDivertWhenBusy"), btnDivertWhenBusy_},
      {QStringLiteral("btnDivertWhenNotReachable"), btnDivertWhenNotReachable_},
      {QStringLiteral("btnDivertWhenNotAnswer"), btnDivertWhenNotAnswer_},
      {QStringLiteral("btnDivertAll"), btnDivertAll_},
      {QStringLiteral("btnCallWaitSetting"), btnCallWaitSetting_},
      {QStringLiteral("btnBarAllOutgoing"), btnBarAllOutgoing_},
      {QStringLiteral("btnBarInternational"), btnBarInternational_},
      {QStringLiteral("btnBarInternationalEXHC"), btnBarInternationalEXHC_},
      {QStringLiteral("btnBarAllIncoming"), btnBarAllIncoming_},
      {QStringLiteral("btnBarIncomingWhenRoaming"), btnBarIncomingWhenRoaming_},
      {QStringLiteral("btnCallSettingApply"), btnCallSettingApply_},
      {QStringLiteral("btnReadCallSetStatus"), btnReadCallSetStatus_},
      {QStringLiteral("btnCallSettingApply"), btnCallSettingApply_},
      {QStringLiteral("btnReadCallSetStatus"), btnReadCallSetStatus_},
      {QStringLiteral("callSettingView"), callSettingView_},
      {QStringLiteral("labelCallBarPassword"), labelCallBarPassword_},
      {QStringLiteral("txdDivertWhenBusy"), txdDivertWhenBusy_},
      {QStringLiteral("txdDivertWhenNotReachable"), txdDivertWhenNotReachable_},
      {QStringLiteral("txdDivertWhenNotAnswer"), txdDivertWhenNotAnswer_},
      {QStringLiteral("txdDivertAll"), txdDivertAll_},
      {QStringLiteral("txdCallBarPassword"), txdCallBarPassword_},
      {QStringLiteral("btnSettingSecurity"), pageButton(settingPageButtons, "Security")},
      {QStringLiteral("btnSettingSystem"), pageButton(settingPageButtons, "System")},
      {QStringLiteral("btnSettingNetwork"), pageButton(settingPageButtons, "Network")},
      {QStringLiteral("btnSettingSMS"), pageButton(settingPageButtons, "SMS")},
      {QStringLiteral("btnSettingAlert"), pageButton(settingPageButtons, "Alert")},
      {QStringLiteral("btnSettingBrowser"), pageButton(settingPageButtons, "Browser")},
      {QStringLiteral("btnSettingRecord"), pageButton(settingPageButtons, "Record")},
  };
}

// Without a skin manager nothing is registered and the Ruvoz layout is not built either. Each
// non-null control is registered under its skin name in table order, so the two names listed twice
// are registered twice.
void SettingController::initializeSkin() {
  if (!qelSkinManager)
    return;
  for (const auto &[name, control] : skinBindingTable())
    if (control)
      FrameworkLinks::registerController(qelSkinManager, control, name, true);
  // Runs after registration, so the network controls are registered while they are still in their
  // original parent. They are moved afterwards.
  initRuvozSkin();
}

void SettingController::initRuvozSkin() {
  // Returns early outside the Ruvoz configuration or when there is no main tab view to host the
  // layout.
  if (!isRuvozUI() || !tabviewMain)
    return;
  QWidget *tab = nullptr;
  // The loop does not stop at a match, so if several tabs carry the "Setting" identifier, the last
  // one is used.
  for (int i = 0; i < tabviewMain->count(); ++i)
    if (tabviewMain->widget(i)->property("itemIdentifier").toString() == QLatin1String("Setting"))
      tab = tabviewMain->widget(i);
  if (!tab)
    return;
  // Only a skin that describes the view gives it a place; without one the network controls stay
  // on the Network page, where the user finds them.
  QWidget *view = createNSViewExtByKey(QStringLiteral("viewInSetting"), tab);
  if (!view)
    return;
  view->setObjectName(QStringLiteral("viewInSetting"));
  // Kept so the rest of the controller can reach the Ruvoz view once it exists. It stays unset on
  // every early return above.
  viewInSetting_ = view;
  initializeLabelsOfView(view, QStringLiteral("labelsInViewInSetting"));
  initializeBtnsOfView(view, QStringLiteral("btnsInViewInSetting"));
  // The band and auto-connect save buttons and the product name label of the layout.
  btnSaveNetAndFrequencyRuvoz = view->findChild<QPushButton *>(QStringLiteral("btnSaveInFrequencySelect"));
  // The auto-connect button is only looked up if nothing set it before. The band save button above
  // is reassigned on every call and becomes null when the view lacks it.
  if (!btnSaveAutoConnectRuvoz)
    btnSaveAutoConnectRuvoz = view->findChild<QPushButton *>(QStringLiteral("btnSaveInAutoConnect"));
  labelProductNameRuvoz = view->findChild<QLabel *>(QStringLiteral("ProductName"));
  // The addWidget calls below need a layout. When the skin gave the view none, a vertical one is
  // installed on it, because the QVBoxLayout constructor with a parent widget sets itself as that
  // widget's layout.
  if (!view->layout())
    new QVBoxLayout(view);
  // The five network controls are moved in this order, which becomes their top-to-bottom order in
  // a vertical layout. Null members are skipped, so a missing control leaves no gap.
  for (QWidget *w : {static_cast<QWidget *>(m_NetworkFindModeSeletion), static_cast<QWidget *>(m_MethodToSelectNet),
                     static_cast<QWidget *>(BarSsearchProcess), static_cast<QWidget *>(matrixFrequencySelect_),
                     static_cast<QWidget *>(matrixAutoConnectRuvoz)})
    if (w) {
      // Reparenting takes the control out of its Network page parent. From here on it lives only
      // in the Setting tab's view.
      w->setParent(view);
      view->layout()->addWidget(w);
    }
  // The moved controls have the room they ask for, above the page's frame.
  view->resize(view->size().expandedTo(view->sizeHint()));
  view->raise();
  // Only a view that has the save button gets the click hooked up. The lambda passes the button as
  // the sender, so saving goes through ruvozUISaveNetAndFrequencySetting.
  if (btnSaveNetAndFrequencyRuvoz)
    connect(btnSaveNetAndFrequencyRuvoz, &QPushButton::clicked, this,
            [this] { ruvozUISaveNetAndFrequencySetting(btnSaveNetAndFrequencyRuvoz); });
}

// `sender` is the user's choice; null when the page is only set up to show the mode.
void SettingController::ruvozUISetNetSearchMode(QObject *sender) {
  // Row 0 of the selection method means automatic. Any other row is treated as manual.
  const bool automatic = networkSelectMethodRow() == 0;
  if (automatic) {
    m_ManualSelectFlag = false;
    // Automatic mode resets both matrices to tag 3, the same tag initRuvozFrequencyWithTag falls
    // back to for a tag of zero or less.
    selectTag(matrixFrequencySelect_, 3);
    selectTag(m_NetworkFindModeSeletion, 3);
    // Both matrices are locked while automatic is chosen, so the user cannot pick a band or mode
    // that the automatic choice would override.
    enable(matrixFrequencySelect_, false);
    enable(m_NetworkFindModeSeletion, false);
  } else {
    // Manual mode unlocks the matrices but leaves their selection as it was, so the user's last
    // band and mode stay shown.
    m_ManualSelectFlag = true;
    enable(matrixFrequencySelect_, true);
    enable(m_NetworkFindModeSeletion, true);
  }
  // Without the layout's save button each choice reaches the modem at once, as the band does:
  // automatic brings the band and the mode back to their defaults there too.
  if (!sender || btnSaveNetAndFrequencyRuvoz)
    return;
  // Worked case: with a sender and no save button, automatic sends tag 3 as the band and then the
  // search mode, while manual sends only the search mode and leaves the band untouched on the
  // modem.
  if (automatic)
    SetNetFrequency(matrixFrequencySelect_);
  SetSearchNetMode(m_MethodToSelectNet);
}

// Outside the Ruvoz configuration this is a no-op. Otherwise the band matrix goes through its own
// enabling method, and the mode matrix is switched to the same state.
void SettingController::ruvozUISetMatrixEnable(bool on) {
  if (!isRuvozUI())
    return;
  setMatrixFrequencySelectEnable(on);
  enable(m_NetworkFindModeSeletion, on);
}

// The argument is ignored. The searching state is shown first, and then the band is sent. The
// search mode follows unless the shared platform reports Icera; when there is no shared platform
// at all, the search mode is still sent.
void SettingController::ruvozUISaveNetAndFrequencySetting(QObject *) {
  searchingNetworkUI(true);
  SetNetFrequency(matrixFrequencySelect_);
  if (!Platform::sharedPlatform() || Platform::sharedPlatform()->platform() != Platform::kPlatformIcera)
    SetSearchNetMode(m_MethodToSelectNet);
}

// A positive tag is only shown and remembered, with nothing sent to the modem. A tag of zero or
// less falls back to 3.
void SettingController::initRuvozFrequencyWithTag(int tag) {
  if (!isRuvozUI())
    return;
  if (tag > 0) {
    selectTag(matrixFrequencySelect_, tag);
    currentBandTag_ = tag;
    return;
  }
  selectTag(matrixFrequencySelect_, 3);
  // The band is written to the modem only when the remembered tag was not already 3. For example,
  // with a remembered tag of 5, a call with 0 selects 3, stores it and sends it. A second call
  // with -1 selects 3 again but sends nothing.
  if (currentBandTag_ != 3) {
    currentBandTag_ = 3;
    SetNetFrequency(matrixFrequencySelect_);
  }
}

// Does nothing outside the Ruvoz configuration. Inside it, this acts on the button that
// initRuvozSkin looked up.
void SettingController::setSaveNetAndFrequencySettingBtnEnable(bool on) {
  if (isRuvozUI())
    enable(btnSaveNetAndFrequencyRuvoz, on);
}

// Does nothing outside the Ruvoz configuration. Inside it, this acts on the auto-connect save
// button, however it was set.
void SettingController::setSaveAutoConnectSettingBtnEnable(bool on) {
  if (isRuvozUI())
    enable(btnSaveAutoConnectRuvoz, on);
}

// The text is applied only when the Ruvoz layout's product name label was found. A call made
// before initRuvozSkin, or with a skin that lacks the label, is dropped and not kept for later.
void SettingController::setRuvozModel(const QString &model) {
  if (isRuvozUI() && labelProductNameRuvoz)
    labelProductNameRuvoz->setText(model);
}
