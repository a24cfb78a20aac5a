// The settings window's registrations (backend answers, notifications), its wording, the
// plug-in hand-over, and the message routing of the SMS page.
#include "SettingController.h"

#include "ButtonMatrix.h"
#include "CallsNeighbour.h"
#include "ConfigService.h"
#include "Neighbourhood.h"
#include "PlugInMessages.h"
#include "SettingControllerSupport.h"
#include "SettingPages.h"
#include "WordGlobe.h"
#include "WordingOperation.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTableView>
#include <QtEndian>

namespace {
using WordGlobe::word;

// The backend's answers this window handles, in registration order.
constexpr PackageHandler kMessages[] = {
    {513, 83, "dealWithMsgOfSetBandFrequency:"},
    {513, 77, "dealWithMsgOfSetSearchNetMode:"},
    {513, 79, "dealWithMsgOfManualSearchNet:"},
    {513, 80, "dealWithMsgOfManualSelectNet:"},
    {4, 14, "dealWithMsgOfChangePinActiveStatus:"},
    {4, 8, "dealWithMsgOfCountPinPukRemain:"},
    {4, 12, "dealWithMsgOfChangePin:"},
    {4, 9, "dealWithMsgOfCheckPinStatus:"},
    {4, 11, "dealWithMsgOfCheckoutPuk:"},
    {4, 18, "dealWithMsgOfChangePinAutoValidationStatus:"},
    {8, 61, "dealWithMsgOfActionFailure:"},
    {768, 96, "dealWithMsgOfSMSCenter:"},
    {768, 97, "dealWithMsgOfSMSRevPos:"},
    {258, 75, "dealWithMsgOfNetDeviceInfo:"},
    {513, 82, "dealWithMsgOfCheckNetChannel:"},
    {513, 84, "dealWithMsgOfNodeSelectSatus:"},
    {513, 85, "dealWithMsgOfSetRoamSwitch:"},
    {8, 27, "dealWithMsgOfCheckDeviceLockStatus:"},
    {512, 165, "dealWithMsgOfCheckDeviceUnLockResult:"},
    {8, 31, "dealWithMsgOfModifyDeviceLockCodeStatus:"},
    {2307, 158, "dealWithCallForwardSettingResult:"},
    {2307, 157, "dealWithCallBarSettingResult:"},
    {2307, 159, "dealWithCallWaitSettingResult:"},
    {2307, 162, "dealWithMsgOfReadCallForwardSetting:"},
    {2307, 160, "dealWithMsgOfReadCallWaitSetting:"},
    {2307, 161, "dealWithMsgOfReadCallBarSetting:"},
    {768, 108, "dealWithMsgOfMsgRoutingRead:"},
    {768, 109, "dealWithMsgOfMsgRoutingFeedback:"},
};

// In-process notifications and their handlers; the first only with a "Call" page.
struct Observation {
  // Compared by content in registerMessages, so renaming the "init_NetworkStatus" entry here also
  // changes which entry that check skips.
  const char *notification;
  // Handed unchanged to addObserver as the method name; the notification centre decides how it
  // reaches this controller.
  const char *selector;
};
// registerMessages skips the "init_NetworkStatus" entry by name, not by position, so entries can
// be reordered freely.
constexpr Observation kObservations[] = {
    {"init_NetworkStatus", "updateNetworkStatus:"},
    {"changePinActiveStatus", "activePinStatus:"},
    {"pinModifyBtnClicked", "pinModifyClicked:"},
    {"setNetModeChanged", "setNetModeChanged:"},
    {"methodToSelectNetChanged", "methodToSelectNetChanged:"},
    {"btMessageSetApply", "btMessageSetApply:"},
    {"pinSettingUnlockClicked", "pinUnlockClicked:"},
    {"manualRegisterNet", "manualRegisterNet:"},
};

// Texts of every control under `root` that names its wording key.
void wordControls(QWidget *root) {
  // A null root does nothing, so callers can pass pageOf results and windows that were never built
  // without checking them.
  if (!root)
    return;
  QList<QWidget *> widgets = root->findChildren<QWidget *>();
  // findChildren returns only descendants, so the root is added in front; otherwise a window or
  // group box carrying its own key would keep its old title.
  widgets.prepend(root);
  for (QWidget *w : widgets) {
    // A widget with no "wordingKey" property gives an empty string and is skipped, so texts set
    // elsewhere (the PIN labels, the combo items) are left alone here.
    const QString key = w->property("wordingKey").toString();
    if (key.isEmpty())
      continue;
    // Checks run in order (label, then button, then group box); a window title is set only for a
    // top-level widget that is none of these.
    if (auto *label = qobject_cast<QLabel *>(w))
      label->setText(word(key));
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
      button->setText(word(key));
    else if (auto *box = qobject_cast<QGroupBox *>(w))
      box->setTitle(word(key));
    else if (w->isWindow())
      w->setWindowTitle(word(key));
  }
  // Worded titles may be longer than the cells they were laid out for.
  for (ButtonMatrix *matrix : root->findChildren<ButtonMatrix *>())
    matrix->fitCellsToTitles();
}
} // namespace

// Backend answers are registered from kMessages, then in-process observers, then the two
// notification tables; each table's selectors must exist on this controller.
void SettingController::registerMessages() {
  registerPackages(kMessages);
  for (const Observation &o : kObservations) {
    // Without a "Call" module, no observer is added for the network-status notification, so
    // updateNetworkStatus: is never reached from it.
    if (QByteArray(o.notification) == "init_NetworkStatus" && !sethasModuleWith(QStringLiteral("Call")))
      continue;
    notificationCenter->addObserver(this, QByteArray(o.selector), QLatin1String(o.notification));
  }
  // Registered after the fixed observations above.
  registerNotification(settingObServerTable);
  registerNotification(deviceFunctionNotficationTable);
}

// Order matters: the base wording is set before the nib wording and nib state are refreshed.
void SettingController::initializeNibResources() {
  initWording();
  initUpdateNibWording();
  initUpdateNibState();
  // The links flagged for start-up open now.
  if (sethasModuleWith(QStringLiteral("FavoriteLinks")))
    checkLauchWebLinksAtMoment(false);
  // The checkbox is loaded from the stored "connectWarningsDisplay" value in the "Setting"
  // section, not from any backend answer.
  if (btnConnectWarning)
    btnConnectWarning->setChecked(
        ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("connectWarningsDisplay")));
}

void SettingController::loadCommonBundle() {
  // The operator's plug-in; without it the tab stays as built.
  loadPlugin(QStringLiteral("SettingBundle.bundle"), QStringLiteral("Setting"));
  // No plug-in instance, or the "USSDModuleInSetting" flag off, ends the hand-over and leaves the
  // USSD side unchanged.
  QObject *plugIn = bundleInstance();
  if (!plugIn || !ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("USSDModuleInSetting")))
    return;
  // The operator keeps the USSD pages in its settings plug-in: the USSD controller becomes the
  // plug-in's host and sends it the answers and replies its own plug-in would get.
  CallsNeighbour *calls = Neighbourhood::calls();
  // With no calls neighbour there is no host, and the hand-over stops.
  QObject *host = calls ? calls->ussdHostController() : nullptr;
  if (!host)
    return;
  // A plug-in that cannot take the host leaves the USSD pages where they are.
  if (!callPlugIn(plugIn, "setHostController", host))
    return;
  // The delegate is set only after the plug-in has accepted its host, so the calls side never
  // forwards to a plug-in that lacks one.
  calls->setUssdBundleDelegate(plugIn);
}

// ---- wording ----

namespace {
// Returns the first tab whose widget's "itemIdentifier" property equals identifier; it gives null
// when tabs is null or nothing matches, and wordControls accepts null.
QWidget *pageOf(QTabWidget *tabs, const QString &identifier) {
  if (!tabs)
    return nullptr;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->property("itemIdentifier").toString() == identifier)
      return tabs->widget(i);
  return nullptr;
}
} // namespace

void SettingController::initWording() {
  if (tabviewSetting)
    for (int i = 0; i < tabviewSetting->count(); ++i)
      tabviewSetting->setTabText(i, word(tabviewSetting->widget(i)->property("itemIdentifier").toString()));
  // Each module's page is worded only when the settings contain that module; tabs of absent
  // modules are not touched beyond their tab text.
  if (sethasModuleWith(QStringLiteral("Security")))
    initSecurityModuleWording();
  if (sethasModuleWith(QStringLiteral("SMS")))
    initSmsModuleWording();
  if (sethasModuleWith(QStringLiteral("Alert")))
    initAlertModuleWording();
  if (sethasModuleWith(QStringLiteral("System")))
    initSystemModuleWording();
  if (sethasModuleWith(QStringLiteral("Connect")))
    initConnectModuleWording();
  if (sethasModuleWith(QStringLiteral("Network"))) {
    wordControls(pageOf(tabviewSetting, QStringLiteral("Network")));
    wordControls(netSelectWindow);
    // Signalling a header change for sections 0 to 3 makes attached views ask the model for the
    // header texts again, which puts the column titles in the new language.
    if (netListView && netListView->model())
      netListView->model()->headerDataChanged(Qt::Horizontal, 0, 3);
  }
  if (sethasModuleWith(QStringLiteral("Browser"))) {
    wordControls(pageOf(tabviewSetting, QStringLiteral("Browser")));
    wordControls(wndAddBrowser);
  }
  if (sethasModuleWith(QStringLiteral("Call"))) {
    wordControls(pageOf(tabviewSetting, QStringLiteral("Call")));
    if (callSettingView_) {
      // These keys are in tab order; the loop stops at three tabs or at the view's tab count,
      // whichever is smaller, so a view with fewer tabs is not overrun.
      static const char *tabs[] = {"Call Forwarding", "Call Waiting", "Call Barring"};
      for (int i = 0; i < callSettingView_->count() && i < 3; ++i)
        callSettingView_->setTabText(i, word(QLatin1String(tabs[i])));
    }
  }
  if (sethasModuleWith(QStringLiteral("FavoriteLinks"))) {
    wordControls(pageOf(tabviewSetting, QStringLiteral("FavoriteLinks")));
    // Both index 0 and index 1 are written, so a combo with fewer than two items keeps its texts.
    if (cboxLinkType && cboxLinkType->count() >= 2) {
      cboxLinkType->setItemText(0, word(QStringLiteral("Application")));
      cboxLinkType->setItemText(1, word(QStringLiteral("Web Address")));
    }
  }
  // These labels have no wordingKey and do not depend on a module, so they are worded here
  // directly whenever they exist.
  if (labelPINEnable_)
    labelPINEnable_->setText(word(QStringLiteral("Enable PIN")));
  if (labelPINDisable_)
    labelPINDisable_->setText(word(QStringLiteral("Disable PIN")));
  if (labelPinModify_)
    labelPinModify_->setText(word(QStringLiteral("Modify PIN")));
  // Runs last, after all pages have been worded.
  initSettingItemsWording();
  initSettingItemsBtnWording();
}

void SettingController::initSecurityModuleWording() {
  wordControls(pageOf(tabviewSetting, QStringLiteral("Security")));
  // wordSheets follows the page wording so the Security sheets change language as well.
  wordSheets();
}

void SettingController::initSmsModuleWording() {
  wordControls(pageOf(tabviewSetting, QStringLiteral("SMS")));
  // The SMS combos are reloaded after the page's labels have been worded.
  reloadSmsCombos();
}

void SettingController::initAlertModuleWording() {
  wordControls(pageOf(tabviewSetting, QStringLiteral("Alert")));
}

void SettingController::initSystemModuleWording() {
  wordControls(pageOf(tabviewSetting, QStringLiteral("System")));
}

void SettingController::initConnectModuleWording() {
  wordControls(pageOf(tabviewSetting, QStringLiteral("Connect")));
}

void SettingController::initSettingItemsWording() {
  // With no page selected the title reads "System Settings"; with no title field and no page,
  // nothing happens.
  if (tfdSettingTitle && currentSettingPage().isEmpty())
    tfdSettingTitle->setText(word(QStringLiteral("System Settings")));
  else if (!currentSettingPage().isEmpty())
    selectSettingPage(currentSettingPage()); // re-words the title
}

void SettingController::initSettingItemsBtnWording() {
  for (const QPointer<QAbstractButton> &b : settingPageButtons)
    if (b) {
      // Pages without a button key of their own are titled by their identifier.
      const QString key = b->property("wordingKey").toString();
      // Keys that contain an underscore go through the display-wording lookup, and all others
      // through word(); for example, key "Network" gives word("Network").
      b->setText(key.contains(QLatin1Char('_')) ? WordingOperation::getDisplayWordingValueByWordingKey(key)
                                                : word(key));
    }
}

void SettingController::updateLanguages(const Notification &) {
  // The same steps as at start-up apart from the nib state, so a language switch changes texts but
  // not control states.
  initWording();
  initUpdateNibWording();
  // Whoever made the switch, the list and the menu name the language now in use.
  showCurrentLanguage();
}

void SettingController::btMessageSetApply(const Notification &n) {
  // A missing "flag" reads as false and a missing "index" as 0, so an empty userInfo turns the
  // delivery report off and requests store location 0.
  writeDeliveryReport(n.userInfo.value(QStringLiteral("flag")).toBool());
  REQMessageStoreLoc(n.userInfo.value(QStringLiteral("index")).toInt());
}

// The settings plug-in view picks a row of one of the network matrices; it applies at once.
void SettingController::setNetModeChanged(const Notification &n) {
  // A missing "index" gives row 0. Without the matrix the row goes into the cache, which
  // networkFindModeTag() reads when there is no matrix.
  const int row = n.userInfo.value(QStringLiteral("index")).toInt();
  if (m_NetworkFindModeSeletion)
    settingsupport::selectRow(m_NetworkFindModeSeletion, row);
  else
    networkFindModeTag_ = row;
  // Applied at once: SetSearchNetClass saves the mode and sends it, unless one of its layout or
  // config checks returns first.
  SetSearchNetClass(nullptr);
}

void SettingController::methodToSelectNetChanged(const Notification &n) {
  // Same pattern as setNetModeChanged, for the selection method: the matrix or the cache is
  // updated, then SetSearchNetMode acts on the new row.
  const int row = n.userInfo.value(QStringLiteral("index")).toInt();
  if (m_MethodToSelectNet)
    settingsupport::selectRow(m_MethodToSelectNet, row);
  else
    networkSelectMethodRow_ = row;
  SetSearchNetMode(nullptr);
}

void SettingController::autoDeleteSMSLabelChanged(QObject *sender) {
  // A sender that is null or not a checkbox stores false.
  auto *box = qobject_cast<QCheckBox *>(sender);
  writeModuleSetting(QStringLiteral("SMS"), QStringLiteral("AutoDeleteState"), box && box->isChecked());
}

// ---- message routing ----

QString SettingController::messageRoutingString(int value) {
  // Index is the routing value 0..3; each English name is both the wording key and the entry
  // looked up in "MessageRoutingList".
  static const char *names[] = {"Packet Switched", "Circuit Switched", "Packet Switched Preferred",
                                "Circuit Switched Preferred"};
  // Values outside 0..3 give an empty string, which getIndexOfMsgRoutingList does not find, so the
  // combo goes to row 0.
  return value >= 0 && value < 4 ? QLatin1String(names[value]) : QString();
}

// Reverse of messageRoutingString: it compares worded names with the combo text, so text equal to
// word("Circuit Switched") gives 1; with no match it falls back to the combo's current index, or 0
// when there is no combo.
int SettingController::indexOfMsgRoutingArray(const QString &text) const {
  for (int i = 0; i < 4; ++i)
    if (word(messageRoutingString(i)) == text)
      return i;
  return cboxMsgRouting_ ? cboxMsgRouting_->currentIndex() : 0;
}

int SettingController::getIndexOfMsgRoutingList(const QString &name) const {
  // settingDict() is non-const, hence the cast. The combo's rows follow this list's order, which
  // need not be the 0..3 value order.
  const QVariantList list = const_cast<SettingController *>(this)
                                ->settingDict()
                                .value(QStringLiteral("SMS"))
                                .toMap()
                                .value(QStringLiteral("MessageRoutingList"))
                                .toList();
  for (int i = 0; i < list.size(); ++i)
    if (list[i].toString() == name)
      return i;
  // A name that is missing, or an empty list, maps to row 0.
  return 0;
}

void SettingController::selectMessageRouting(int value) {
  if (cboxMsgRouting_)
    cboxMsgRouting_->setCurrentIndex(getIndexOfMsgRoutingList(messageRoutingString(value)));
}

void SettingController::dealWithMsgOfMsgRoutingRead(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  // At least four bytes are needed for the little-endian word; a shorter payload gives 0xFFFFFFFF,
  // which fails the range check below.
  const quint32 value = msg.dataLength >= 4 ? qFromLittleEndian<quint32>(msg.data.data()) : 0xFFFFFFFFu;
  // A value outside the four routings is no routing: the saved one stays.
  if (msg.result == 0 && value <= 3) {
    selectMessageRouting(int(value));
    writeMessageRouting(int(value));
  } else {
    // Reverts to the stored routing from readMessageRouting, so a failed or out-of-range answer
    // does not leave a stale combo choice.
    selectMessageRouting(readMessageRouting());
  }
  // Re-enabled after every parsed answer, whether it succeeded or failed.
  if (cboxMsgRouting_)
    cboxMsgRouting_->setEnabled(true);
}

void SettingController::dealWithMsgOfMsgRoutingFeedback(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  // On success the routing is stored by mapping the combo's worded text back to 0..3; on failure,
  // or without a combo, the display returns to the stored value.
  if (msg.result == 0 && cboxMsgRouting_)
    writeMessageRouting(indexOfMsgRoutingArray(cboxMsgRouting_->currentText()));
  else
    selectMessageRouting(readMessageRouting());
}

void SettingController::setSMSStoreLocWhenFirstStartupUI() {
  // Each name lookup can fail on its own; position is what the backend gets, and order is the
  // combo row.
  const QString name = ConfigService::sharedConfigService()->getSMSDefaultStorePosWhenFirstStartUpUI();
  const int position = positionManager_.getPositionByPositionName(name);
  const int order = positionManager_.getPositionOrderByPositonName(name);
  // If either lookup is negative, nothing is shown, stored or sent, and the first-start flag is
  // left as it was.
  if (position < 0 || order < 0)
    return;
  if (MessageStoreLoc)
    MessageStoreLoc->setCurrentIndex(order);
  currentSetSMSPositionIndex_ = order;
  setCurrentSetSMSPostion_(position);
  // The flag is cleared before the request and even when there is no message centre, so the
  // default is applied only once either way.
  ConfigService::sharedConfigService()->writeSMSStoreLocSettingFlagAfterFirstStartupUI(false);
  if (qelMsgCenter) {
    // One little-endian word holding the position, sent as the 768/97 pair that kMessages routes
    // back to dealWithMsgOfSMSRevPos.
    QByteArray data(4, '\0');
    qToLittleEndian<quint32>(quint32(position), data.data());
    qelMsgCenter->sendMessageModuleID(kModuleSetting, 768, 97, 0, 0, data);
  }
}
