/*
 * Handles the device-status packages from the backend and mirrors the results into the status
 * view, the diagnostics window, the dial-connection neighbour and posted notifications.
 * registerMessages hooks each entry of kMessages. Each handler reads its package through
 * readPackage, checks its result and fields, then calls the setters. The setters update images and
 * labels and post a notification that carries the value under its own name. The serving-network
 * replies go through identity_, for which this controller is the sink. deviceRemoved stops the
 * pending picture timers and puts the controller's state, views and sub-handlers back to the
 * no-device state.
 */
#include "InitController.h"

#include "AEMessage.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "HandlerWarning.h"
#include "InitStatusView.h"
#include "MainController.h"
#include "Neighbourhood.h"
#include "NotificationTables.h"
#include "PinSheets.h"
#include "QELAlertPanel.h"
#include "QELUIManager.h"
#include "WordGlobe.h"

#include <QHash>
#include <QtEndian>

// Set by the constructor. The destructor clears it only if it still points at the object being
// destroyed, so a newer controller's pointer is kept.
InitController *g_InitController = nullptr;

namespace {
// One delay, in milliseconds, for both "check" pictures (modem and SIM) before their final picture
// replaces them. Changing it affects only timers started later.
int g_checkPictureDelayMs = 2000;

using WordGlobe::word;

// Reads the payload's first four bytes as a little-endian word. A package with fewer than four
// bytes reads as 0, which no caller below treats as a special value.
quint32 firstWord(const UIMsg &msg) {
  return msg.dataLength >= 4 ? qFromLittleEndian<quint32>(msg.data.data()) : 0;
}

// The backend's messages this controller handles, in registration order.
constexpr PackageHandler kMessages[] = {
    {1, 0, "dealWithMsgOfHandShake:"},
    {2, 1, "dealWithMsgOfPowerCheck:"},
    {3, 2, "dealWithMsgOfWorkModeCheck:"},
    {3, 3, "dealWithMsgOfStartWork:"},
    {3, 4, "dealWithMsgOfStopWork:"},
    {3, 5, "dealWithMsgOfGetDeviceMode:"},
    {4, 8, "dealWithMsgOfCountPinPukRemain:"},
    {4, 9, "dealWithMsgOfPinStatus:"},
    {4, 10, "dealWithMsgOfCheckoutPin:"},
    {4, 16, "dealWithMsgOfPinAutoValidation:"},
    {4, 19, "dealWithMsgOfReadPin:"},
    {4, 17, "dealWithMsgOfSavePin:"},
    {4, 11, "dealWithMsgOfCheckoutPuk:"},
    {4, 13, "dealWithMsgOfCheckPinActiveStatus:"},
    {4, 20, "dealWithMsgOfInvalidCardStatus:"},
    {5, 23, "dealWithMsgOfCheckIMEIInfo:"},
    {513, 76, "dealWithMsgOfCheckSearchMode:"},
    {513, 81, "dealWithMsgOfCheckPreferenceMode:"},
    {6, 33, "dealWithMsgOfCheckSIMStatus:"},
    {6, 34, "dealWithMsgOfCheckUSIMStatus:"},
    {7, 58, "dealWithMsgOfCheckHPLMN:"},
    {7, 35, "dealWithMsgOfCheckSmsPPDownload:"},
    {7, 36, "dealWithMsgOfCheckSignalStatus:"},
    {7, 56, "dealWithMsgOfCheckQrssiSignalStatus:"},
    {7, 37, "dealWithMsgOfCheckNetInfo:"},
    {7, 47, "dealWithMsgOfCheckNetInfoForIcera:"},
    {7, 38, "dealWithMsgOfCheckPLMN:"},
    {7, 39, "dealWithMsgOfCheckRoamInfo:"},
    {7, 41, "dealWithMsgOfCheckSPN:"},
    {7, 40, "dealWithMsgOfCheckSPDI:"},
    {7, 42, "dealWithMsgOfCheckICCID:"},
    {7, 43, "dealWithMsgOfCheckCIMI:"},
    {7, 52, "dealWithMsgOfCheckMCCMNC:"},
    {7, 49, "dealWithMsgOfCheckHWVERSION:"},
    {7, 50, "dealWithMsgOfCheckModemModel:"},
    {7, 48, "dealWithMsgOfCheckPhoneNumber:"},
    {7, 51, "dealWithMsgOfCheckSerialNumber:"},
    {7, 55, "dealWithMsgOfCheckSignalStatusIcera:"},
    {7, 57, "dealWithMsgOfCheckQairInfoStatus:"},
    {8, 59, "dealWithMsgOfCheckDeviceStatus:"},
    {8, 60, "dealWithMsgOfCheckDeviceNotAttached:"},
    {8, 61, "dealWithMsgOfSystemRefusedAction:"},
    {7, 46, "dealWithMsgOfCheckFWINTERNALVERSION:"}, // only with "UpdateByInternalFW"
    {7, 45, "dealWithMsgOfCheckFWVERSION:"},
    {513, 86, "dealWithMsgOfReadRoamSwitch:"},
    {0, 27, "dealWithMsgOfCheckDeviceLockStatus:"},
    {0, 165, "dealWithMsgOfCheckDeviceUnLockResult:"},
};
} // namespace

void InitController::setCheckPictureDelayMs(int ms) {
  g_checkPictureDelayMs = ms;
}

// identity_ gets this controller as its sink, the default InitService (null), and the controller's
// wording table as its lookup.
InitController::InitController(QObject *parent)
    : QELUIController(parent),
      identity_(*this, nullptr, [](const QString &key) { return Map_Name_Item_of_IndexString(key); }) {
  g_InitController = this;
  Neighbourhood::setDeviceStatus(this);
  modemStatusTimer_.setSingleShot(true);
  simImageTimer_.setSingleShot(true);
  // The single-shot timer ends the "check modem" picture by calling setModemStatus(true).
  connect(&modemStatusTimer_, &QTimer::timeout, this, [this] { setModemStatus(true); });
  connect(&simImageTimer_, &QTimer::timeout, this, &InitController::setImageForSimCardRead);
  timerAlertSelect3GPrefer_.setSingleShot(true);
  connect(&timerAlertSelect3GPrefer_, &QTimer::timeout, this, &InitController::alertSelect3GPreferIfNoSignal);
  // 2 is the roam status for neither "ROAM_ON" nor "ROAM_OFF".
  setNetworkRoamStatus(2);
  // An empty, not null, MCC/MNC: this starts as "unregistered" rather than "no report yet".
  setMccmnc(QString(""));
  setHadDoPinAutoValidation(false);
  specialInit();
  setReportSendFlag(false);
}

// Also leaves the neighbourhood, so other modules stop reaching this controller through it.
InitController::~InitController() {
  if (g_InitController == this)
    g_InitController = nullptr;
  Neighbourhood::leave(static_cast<DeviceStatusNeighbour *>(this));
}

// roamTransferMode_ and registeredNetworkRoamStatus_ start at 2, the same values
// specialDeviceRemoved restores. The saved PIN is loaded only when the config asks for PIN and
// ICCID checking from the settings, and only if a PinNum entry exists.
void InitController::specialInit() {
  manuuallyInputPinFlag_ = false;
  roamTransferMode_ = 2;
  registeredNetworkRoamStatus_ = 2;
  if (ConfigService::readBool(QStringLiteral("Main"), QStringLiteral("AtuoCheckPinAndIccidSavedInConfigFile"))) {
    const QVariant saved = settingDict().value(QStringLiteral("PinNum"));
    if (saved.isValid())
      pinNum_ = saved.toString();
  }
}

void InitController::specialDeviceRemoved() {
  // The PIN saved on this computer is tried again at the next insertion: the modem's read-back
  // of its own copy, as the card turned ready, may have replaced it here.
  if (ConfigService::readBool(QStringLiteral("Main"), QStringLiteral("AtuoCheckPinAndIccidSavedInConfigFile")) &&
      !ConfigService::readBool(QStringLiteral("Main"), QStringLiteral("pinAutoValidation"))) {
    const QVariant saved = settingDict().value(QStringLiteral("PinNum"));
    if (saved.isValid())
      pinNum_ = saved.toString();
  }
  // Each sub-area resets its own state; roaming and registration go last.
  deviceLockDeviceRemoved();
  firstUnlockedDevice_ = false;
  activeSmsAlertShown_ = false;
  manuuallyInputPinFlag_ = false;
  roamTransferMode_ = 2;
  registeredNetworkRoamStatus_ = 2;
  registrationAndRoamDeviceRemoved();
}

bool InitController::readPackage(const Notification &n, UIMsg *msg) const {
  return QELMsgCenter::getMsgPackage(msg, n);
}

// Records the requested name on the label even when no picture is found, then looks the picture up
// in the skin. "rssi1" is looked up as "rssi1.png", while "x.png" keeps its name. Without a skin
// manager, or if the image is missing, the label is cleared instead of keeping an old picture.
void InitController::showImage(QLabel *label, const QString &imageName) {
  if (!label)
    return;
  label->setProperty("imageName", imageName);
  if (qelSkinManager) {
    // Status pictures are named without their extension; the skin keeps them as PNG files.
    const QImage image = qelSkinManager->imageNamed(
        imageName.contains(QLatin1Char('.')) ? imageName : imageName + QStringLiteral(".png"));
    if (!image.isNull()) {
      label->setPixmap(QPixmap::fromImage(image));
      return;
    }
  }
  label->setPixmap(QPixmap());
}

// ---- hooks ----

void InitController::initializeSkin() {
  if (!qelSkinManager)
    return;
  // Controls that do not exist, such as status labels when there is no status view, are skipped
  // instead of being registered as null.
  const auto add = [this](QObject *control, const char *key) {
    if (control)
      qelSkinManager->registerController(control, QLatin1String(key), false);
  };
  if (statusView) {
    add(statusView->networkTypeLabel, "labelInitNetwork");
    add(statusView->roamStatusLabel, "labelInitRoamStatus");
    add(statusView->belongToSPNLabel, "labelInitBeloneToSPN");
    add(statusView->localSPNLabel, "labelInitLocalSPN");
    add(statusView->domainLabel, "labelInitDomain");
  }
  // The SIM code sheets are made now rather than on first use, so that the skin dresses them
  // before they are ever shown (and again on every skin change).
  PinSheet *pin = pinSheet();
  // Together with pinSheet() above, these accessors make each sheet if it does not exist yet, so
  // pin, puk and reAlert are dereferenced below without checks.
  PukSheet *puk = pukSheet();
  ReAlertSheet *reAlert = reAlertSheet();
  add(pin, "wndSettingEnablePin");
  add(puk, "wndSettingPuk");
  add(reAlert, "wndReAlertToCancelPinInput");
  add(pin->pinCode, "textPinCodeInit");
  add(puk->pukCode, "textPukCodeInit");
  add(puk->newPinCode, "textNewPinCodeInit");
  add(puk->repNewPinCode, "textRepNewPinCodeInit");
  add(pin->savePin, "btnInitSavePinNum");
  // The sheets' buttons and texts go by the main window's item names.
  add(pin->cancel, "btnMainCancelInputPin");
  add(pin->ok, "btnMainInputPinOK");
  add(puk->cancel, "btnMainCancelInputPuk");
  add(puk->ok, "btnMainInputPukOK");
  add(reAlert->no, "btnMainNOofReAlert");
  add(reAlert->yes, "btnMainYesofReAlert");
  add(pin->pinLabel, "labelPinMain");
  add(pin->prompt, "labelPleaseInputPinMain");
  add(pin->timeLeft, "labelPinLeftTimesMain");
  add(puk->pukLabel, "labelPukMain");
  add(puk->newPinLabel, "labelNewPinMain");
  add(puk->prompt, "labelPleaseInputPukMain");
  add(puk->repeatLabel, "labelPukRepeatNewPinMain");
  add(puk->timeLeft, "labelPukLeftTimesMain");
}

// Rebuilds the no-device look. deviceRemoved calls this again, so every step must be safe to
// repeat. The diagnostics window is cleared before it is reworded so that old values do not
// survive.
void InitController::initializeNibResources() {
  initSignalViewsForPlatform();
  if (statusView && ConfigService::readBool(QStringLiteral("Init"), QStringLiteral("OnlyShowBelonetoSPN")))
    statusView->localSPNLabel->hide();
  initNibNetworkStatus();
  clearDiagWindow();
  initDiagWindow();
  if (statusView) {
    statusView->simTypeField->clear();
    setLockTip(QString());
    if (!networkStatusViewHidden_)
      statusView->show();
  }
  // The "save PIN" choice is read from the config only when the PIN is checked from the settings;
  // otherwise the field keeps its value.
  if (ConfigService::readBool(QStringLiteral("Main"), QStringLiteral("AtuoCheckPinAndIccidSavedInConfigFile")))
    pinNumSavedInConfigChecked_ = ConfigService::readBool(QStringLiteral("Main"), QStringLiteral("EnableSavePINNum"));
}

// Puts every status item in its no-device state: the lowest signal picture, signal 0, roam status
// 2, empty names and domain, no modem, no SIM, "No Service". setLocalSPN gets true so that its
// empty name is actually shown.
void InitController::initNibNetworkStatus() {
  if (statusView)
    showImage(statusView->signalImage, QStringLiteral("rssi1"));
  sendNotification(kSingalStrength, 0);
  sendNotification(kRoamStatus, 2);
  setBelonetoSPN(QString(""));
  setModemStatus(false);
  setSimStatus(false);
  setNetworkStatus(QStringLiteral("No Service"));
  setLocalSPN(QString(""), true);
  setDomainName(QString(""));
  if (statusView && ConfigService::readBool(QString(), QStringLiteral("HidePCDomain")))
    statusView->domainLabel->hide();
}

void InitController::registerMessages() {
  // The (7, 46) reply is hooked only when the config enables internal-firmware updates. Every
  // other entry is registered in table order.
  const bool internalFW = ConfigService::readBool(QString(), QStringLiteral("UpdateByInternalFW"));
  for (const PackageHandler &r : kMessages)
    if (internalFW || r.major != 7 || r.minor != 46)
      registerPackage(r);
  // Both are posted by plug-in bundles.
  notificationCenter->addObserver(this, QByteArray("prepareToShowDiagWindow:"), QStringLiteral("prepareDiagInfo"));
  notificationCenter->addObserver(this, QByteArray("openPINWindow:"), QStringLiteral("openPINWindow"));
  notificationCenter->addObserver(this, QByteArray("msgServerGaveUp:"), kMsgServerGaveUp);
  registerNotification(initObServerTable);
}

// The backend could not be brought back: the status area says so instead of going blank.
void InitController::msgServerGaveUp(const Notification &) {
  // A null lock tip also clears the "wordingKey" that updateLanguages rewords.
  setLockTip(QString());
}

// Rewords only what is visible or already made. The network label is reworded from the key stored
// in networkName_, not from its current text, because that text is already worded.
void InitController::updateLanguages(const Notification &) {
  if (statusView && !statusView->simTypeField->text().isEmpty())
    showSimKind(); // its tip
  if (statusView) {
    statusView->networkTypeLabel->setText(word(networkName_));
    if (statusView->simLabel->isVisible())
      statusView->simLabel->setText(word(QStringLiteral("No (U)SIM")));
  }
  if (labelPINEnter_)
    labelPINEnter_->setText(word(QStringLiteral("Enter PIN")));
  if (labelPINUnlock_)
    labelPINUnlock_->setText(word(QStringLiteral("Unlock PIN")));
  // Rewires the sheets only if at least one of them exists, so a language change does not create
  // them.
  if (pinSheet_ || pukSheet_ || reAlertSheet_)
    wirePinSheets();
  wordUnlockDeviceSheet();
  initDiagWindow();
  initRssiLacCiWindow();
  if (statusView) {
    // The lock tip keeps its untranslated key in a property. An empty key clears the text rather
    // than wording an empty string.
    const QString lockTip = statusView->lockTipLabel->property("wordingKey").toString();
    statusView->lockTipLabel->setText(lockTip.isEmpty() ? QString() : word(lockTip));
  }
}

// ---- status setters ----

void InitController::sendNotification(const QString &name, const QVariant &data) {
  // The value is posted under a key equal to the notification's name, so observers read it back
  // under that same name.
  NotificationCenter::defaultCenter().postNotificationName(name, nullptr, {{name, data}});
}

// Also tells the dial module. The state string is a key, not worded text.
void InitController::setModemStatus(bool started) {
  if (statusView)
    showImage(statusView->networkStatusImage, started ? QStringLiteral("netstatus2") : QStringLiteral("netstatus1"));
  if (auto *dial = Neighbourhood::connection())
    dial->setModemAndSimStateString(started ? QStringLiteral("Init_tfdStarting Device")
                                            : QStringLiteral("No device is connected. Plug in your modem."));
  sendNotification(kModemConnected, started);
}

void InitController::setImageForSimCardRead() {
  if (statusView)
    showImage(statusView->simImage, QStringLiteral("simReady"));
}

// Not ready shows "noSim" and stops the SIM timer, so a pending "simReady" cannot replace it. When
// ready, letter mode hides the SIM items; otherwise the picture is "simReady" at once, or
// "CheckSIMStatus" first if the config shows check pictures. With the default delay, "simReady"
// then follows 2000 ms later. The runtime SIM-ready value always follows the argument.
void InitController::setSimStatus(bool ready) {
  const bool letterMode = ConfigService::readBool(QStringLiteral("Main"), QStringLiteral("SimStatusWithLetter"));
  bool stored = false;
  if (!ready) {
    if (statusView) {
      if (letterMode) {
        statusView->simImage->show();
        statusView->simLabel->show();
        statusView->simLabel->setText(word(QStringLiteral("No (U)SIM")));
      }
      simImageTimer_.stop();
      showImage(statusView->simImage, QStringLiteral("noSim"));
    }
    m_SimPinState = kSimNotReady;
  } else {
    if (statusView && letterMode) {
      statusView->simLabel->hide();
      statusView->simImage->hide();
    } else if (!ConfigService::sharedConfigService() ||
               !ConfigService::sharedConfigService()->isDisplayCheckSimStatus()) {
      setImageForSimCardRead();
    } else {
      if (statusView)
        showImage(statusView->simImage, QStringLiteral("CheckSIMStatus"));
      simImageTimer_.start(g_checkPictureDelayMs);
    }
    m_SimPinState = kSimReady;
    // A ready card asks for no code: the items that reopen the code sheets after a Cancel go.
    if (labelPINEnter_)
      labelPINEnter_->setEnabled(false);
    if (labelPINUnlock_)
      labelPINUnlock_->setEnabled(false);
    // A PIN the user typed by hand is written to the modem once the card is ready, and only under
    // automatic PIN validation. The flag is cleared so that a later ready state does not write it
    // again.
    if (ConfigService::readBool(QStringLiteral("Main"), QStringLiteral("pinAutoValidation")) &&
        manuuallyInputPinFlag_) {
      savePinToModem();
      manuuallyInputPinFlag_ = false;
    }
    stored = true;
  }
  setRuntimeObject(stored, kRTSIMCardReady);
  sendNotification(kSimStatus, ready);
}

// Null means "no change" and is ignored, while an empty name clears the label and is still posted.
void InitController::setBelonetoSPN(const QString &name) {
  if (name.isNull())
    return;
  if (statusView)
    statusView->belongToSPNLabel->setText(name);
  sendNotification(kBelonetoSPN, name);
}

// Needs both a refresh and a non-null name. A call with refresh false changes nothing and posts
// nothing.
void InitController::setLocalSPN(const QString &name, bool refresh) {
  if (!refresh || name.isNull())
    return;
  if (statusView)
    statusView->localSPNLabel->setText(name);
  sendNotification(kLocalSPN, name);
}

// Keeps the untranslated key for later rewording. The label always shows the worded text; the
// notification carries worded text only when DynamicConvertNetworkName is set, otherwise the key.
void InitController::setNetworkStatus(const QString &networkText) {
  if (networkText.isNull())
    return;
  networkName_ = networkText;
  if (statusView)
    statusView->networkTypeLabel->setText(word(networkText));
  const bool convert = ConfigService::readBool(QString(), QStringLiteral("DynamicConvertNetworkName"));
  sendNotification(kNetworkStatus, convert ? word(networkText) : networkText);
}

void InitController::setDomainName(const QString &domain) {
  if (domain.isNull())
    return;
  if (statusView) {
    statusView->domainLabel->setText(domain);
    // The letters alone say little: the tip names the domains.
    static const QHash<QString, QString> tips{
        {QStringLiteral("P C"), QStringLiteral("Registered for data (P) and calls (C)")},
        {QStringLiteral("C"), QStringLiteral("Registered for calls (C)")},
        {QStringLiteral("P"), QStringLiteral("Registered for data (P)")}};
    // Only "P C", "C" and "P" have tips. Any other text, the empty one included, clears the
    // tooltip.
    const QString tip = tips.value(domain);
    statusView->domainLabel->setToolTip(tip.isEmpty() ? QString() : word(tip));
  }
  sendNotification(kDomainName, domain);
}

// ---- commands and domains ----

void InitController::setDeviceOnline() {
  // Sends the (3, 3) request, the pair that kMessages routes to dealWithMsgOfStartWork:.
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleInit, 3, 3, 0, 0);
}

void InitController::setDeviceOffline() {
  // Sends the (3, 4) request, the pair routed to dealWithMsgOfStopWork:.
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleInit, 3, 4, 0, 0);
}

// Normally the answer is bit 1 of networkMode_: a mode of 3 or 2 has the PS domain, while 1 or 0
// does not. With EnableConnectByNetStatus, the CS domain answers instead.
bool InitController::hasPSDomain() const {
  if (ConfigService::readBool(QString(), QStringLiteral("EnableConnectByNetStatus")))
    return hasCSDomain();
  return networkMode_ & 2;
}

// Either Internet setting skips the check and reports the PS domain as present.
bool InitController::checkToReturnPSDomain() const {
  if (ConfigService::readBool(QStringLiteral("Internet"), QStringLiteral("DoNotCheckPSDomainWhileAutoConnect")) ||
      ConfigService::readBool(QStringLiteral("Internet"), QStringLiteral("AutoConnectDoNotCheckPSDomain")))
    return true;
  return hasPSDomain();
}

// ---- device handlers ----

void InitController::dealWithMsgOfHandShake(const Notification &n) {
  // Failed or unreadable handshakes are ignored. When the config shows the check picture, the
  // started state comes only after the delay timer.
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.result != 0)
    return;
  ConfigService *config = ConfigService::sharedConfigService();
  if (config && config->isDisplayCheckModemStatus()) {
    if (statusView)
      showImage(statusView->networkStatusImage, QStringLiteral("netstatusOfCheckModem"));
    modemStatusTimer_.start(g_checkPictureDelayMs);
  } else {
    setModemStatus(true);
  }
}

// Only a failure result means removal; any other result counts as a plug-in.
void InitController::dealWithMsgOfCheckDeviceStatus(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg))
    return;
  if (msg.result == UIMsg::kResultFailure)
    notifyDeviceRemoved();
  else
    notifyDevicePlugin();
}

// Warns without reading the package, so any (8, 60) notification gives the warning.
void InitController::dealWithMsgOfCheckDeviceNotAttached(const Notification &) {
  warnFromHandler(QStringLiteral("Device not detected!"));
}

void InitController::dealWithMsgOfInvalidCardStatus(const Notification &) {
  // The program ends once the user has read why; a device that went meanwhile took the invalid
  // card with it, and the program stays for the next one.
  if (auto *dial = Neighbourhood::connection())
    dial->setModemAndSimStateString(QStringLiteral("The SIM card is invalid. Insert a valid SIM card."));
  // The controller may be destroyed before the user answers, so the callback holds a guarded
  // pointer and does nothing once it is gone.
  QPointer<InitController> self(this);
  warnFromHandler(QStringLiteral("Incorrect (U)SIM card!"), [self] {
    if (self)
      self->closeApplication();
  });
}

void InitController::closeApplication() {
  // Sheets are closed before termination is requested.
  closeAllSheetsOfMainWnd();
  if (g_MainController)
    g_MainController->requestTerminate();
}

// Takes at most the first 36 payload bytes and cuts them at the first NUL. For example,
// "35123...0" followed by NULs yields the digits alone; with no NUL, all 36 bytes are kept.
void InitController::dealWithMsgOfCheckIMEIInfo(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.type != 1 || msg.result != 0)
    return;
  const QByteArray bytes = msg.payload().left(36);
  const QString imei = QString::fromLatin1(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
  setRuntimeObject(imei, kRTIMEI);
  setIMEINumInDiagWindow();
  refillOpenDiagWindow();
  if (AEMessage::defaultAEMessage()->isSupportUpdate())
    AEMessage::defaultAEMessage()->dealWithIMEI(imei);
}

// On failure, only the first word 0xFFFFFFFF brings the dial-module strings and the alert (which
// the Init setting can suppress). Every failure forgets the card kind and sets "No Service". On
// success, only 0 (2G) or 1 (3G) is recorded; any other value keeps the previous kind.
void InitController::dealWithMsgOfCheckSIMStatus(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg))
    return;
  const quint32 value = firstWord(msg);
  if (msg.result == UIMsg::kResultFailure) {
    if (value == 0xFFFFFFFFu) {
      if (auto *dial = Neighbourhood::connection()) {
        dial->setDeviceStatusStringRows(1);
        dial->ruvozUITopFixedImage(QString(), QString(), QString(), word(QStringLiteral("No SIM")));
        dial->setModemAndSimStateString(QStringLiteral("No SIM card. Insert a SIM card into your modem."));
      }
      if (!ConfigService::readBool(QStringLiteral("Init"), QStringLiteral("DonotShowNoSIMAlert")))
        warnFromHandler(QStringLiteral("NO UIM, Please insert UIM card!"));
    }
    simKind_ = -1;
    setNetworkDomain(0, QStringLiteral("No Service"));
    return;
  }
  if (msg.result != 0 || !statusView)
    return;
  if (value == 0 || value == 1) {
    simKind_ = int(value);
    showSimKind();
  }
}

// With no known kind (-1), the field keeps whatever it showed before.
void InitController::showSimKind() {
  // The card's kind, not the network's: it stays while the network changes, and says so.
  if (!statusView || simKind_ < 0)
    return;
  statusView->simTypeField->setText(simKind_ == 0 ? QStringLiteral("2G") : QStringLiteral("3G"));
  statusView->simTypeField->setToolTip(
      word(simKind_ == 0 ? QStringLiteral("SIM card type: 2G (SIM)") : QStringLiteral("SIM card type: 3G (USIM)")));
}

void InitController::dealWithMsgOfCheckUSIMStatus(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg))
    return;
  // The first word is passed on only for a type-1 package from module 1; any other package passes
  // 0, which the check below ignores.
  setInactivatedUSIMForRizoraWithStatus(msg.type == 1 && msg.moduleId == 1 ? firstWord(msg) : 0);
}

// Only statuses 4 and 6, and only with PopUpPanelWhenQUSIM4 set, mark the card not ready and warn.
void InitController::setInactivatedUSIMForRizoraWithStatus(quint32 status) {
  if ((status != 4 && status != 6) || !ConfigService::readBool(QString(), QStringLiteral("PopUpPanelWhenQUSIM4")))
    return;
  setSimStatus(false);
  warnFromHandler(QStringLiteral("Invalid (U)SIM or No (U)SIM!"));
}

void InitController::dealWithMsgOfPinStatus(const Notification &n) {
  UIMsg msg;
  // Only a successful package from module 1 counts. It then marks the SIM ready, tells the other
  // modules, and has the dial module load its parameters.
  if (!readPackage(n, &msg) || msg.result != 0 || msg.moduleId != 1)
    return;
  setSimStatus(true);
  notifySimReady();
  if (auto *dial = Neighbourhood::connection())
    dial->setDialParams();
}

void InitController::devicePlugin(const Notification &) {
  initSignalViewsForPlatform();
}

void InitController::simReady(const Notification &) {}

// The order matters. identity_ forgets the network and card before specialDeviceRemoved, and the
// views are rebuilt after the state they show is reset. The PIN menu items are disabled after
// initializeNibResources, so nothing it does leaves them enabled.
void InitController::deviceRemoved(const Notification &) {
  // Pictures still waiting to replace the "check" ones would show a device that has gone.
  modemStatusTimer_.stop();
  simImageTimer_.stop();
  signalDeviceRemoved();
  m_SimPinState = kSimNotReady;
  blockedCardSetAside_ = false;
  pinAwaitingCardName_ = false;
  autoPinAwaitsTries_ = false;
  setHadDoPinAutoValidation(false);
  identity_.deviceRemoved();
  // Called with no sender, as if the user had answered Yes on the re-alert sheet.
  clickYESOfReAlertPinWindow(nullptr);
  networkRoamStatus_ = 2;
  specialDeviceRemoved();
  initializeNibResources();
  alreadyGetSimIMSIFlag_ = false;
  m_IMSI.clear();
  if (labelPINEnter_)
    labelPINEnter_->setEnabled(false);
  if (labelPINUnlock_)
    labelPINUnlock_->setEnabled(false);
  dialFunctionEnabledFlag_ = true;
  hasAlertRoam = false;
  updaterDeviceRemoved();
}
