/*
 * Drives the call page. It takes the backend's call packages and the device, network and lock
 * notifications, turns them into page state (dial, hang up, hold, status, caller table), sends the
 * modem's call requests, and starts or stops the call audio path. A device removed, and a quit,
 * both end the calls still held in callerArray_ and write each one to the call log before clearing
 * the list. In multiple-call mode each stage change asks the modem for its caller list, and
 * listsAskedInCall_ pairs each answer with the call number that was current when it was asked,
 * oldest first.
 */
#include "CompoundCallController.h"
#include "ModalQuestions.h"
#include "PlugInBesidePage.h"

#include "ConfigManager.h"
#include "SharedDistantConnection.h"

#include "CallNeighbours.h"
#include "CallRecordController.h"
#include "CocoaExt.h"
#include "ComingWindow.h"
#include "ConfigService.h"
#include "MainWindowNeighbour.h"
#include "Neighbourhood.h"
#include "NotificationBridge.h"
#include "STKController.h"
#include "USSDContrller.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDateTime>

CompoundCallController *g_CompoundCallController = nullptr;

namespace {
// The call tab behind the device lock (asker 4).
const LockedTab kLockedTab{4, QStringLiteral("Call"), QStringLiteral("DeviceLockCallFunction")};

// Each entry maps a package's major and minor code to the selector that handles it. Incoming,
// waiting, stage and ring all share kEventMajor and differ only by minor. registerMessages
// installs the table only when a "Call" module exists.
constexpr PackageHandler kMessages[] = {
    {CallPackages::kInitMajor, CallPackages::kInitMinor, "voiceInitFinished:"},
    {CallPackages::kEmergencyMajor, CallPackages::kEmergencyMinor, "initRgentPhone:"},
    {CallPackages::kEventMajor, CallPackages::kIncomingMinor, "dealWithMsgOfIncomingCall:"},
    {CallPackages::kEventMajor, CallPackages::kWaitingMinor, "dealWithMsgOfWaitingCall:"},
    {CallPackages::kEventMajor, CallPackages::kStageMinor, "dealWithMsgOfCallStageChanged:"},
    {CallPackages::kEventMajor, CallPackages::kRingMinor, "dealWithMsgOfRing:"},
    {CallPackages::kRequestMajor, CallPackages::kCallerListReplyMinor, "dealWithMsgOfCheckCall:"},
    {CallPackages::kRequestMajor, CallPackages::kChldReplyMinor, "dealWithMultipleCallOptResult:"},
};

// Matched exactly and case-sensitively by updateNetworkStatus: "EDGE" sets Net2GFlag, while "edge"
// or "LTE" clears it.
const QStringList k2GNetworks = {QStringLiteral("GSM"), QStringLiteral("2G"), QStringLiteral("EDGE"),
                                 QStringLiteral("GPRS")};
} // namespace

CompoundCallController::CompoundCallController(QObject *parent) : QELUIController(parent) {
  g_CompoundCallController = this;
  Neighbourhood::setCalls(this);
  // promptTick runs once a second, and the call timing is refreshed ten times a second.
  promptTimer_.setInterval(1000);
  connect(&promptTimer_, &QTimer::timeout, this, [this] { promptTick(); });
  callTimingTimer_.setInterval(100);
  connect(&callTimingTimer_, &QTimer::timeout, this, [this] { updateCallTiming(); });
  // Single-shot: while the pointer rests on the note, the timeout restarts itself with
  // kPointerRecheckMs instead of closing it.
  tipCloseTimer_.setSingleShot(true);
  // A note that goes by itself waits while the pointer is on it: gone under a click, it would
  // hand the click to whatever lies below (a table's header, which sorts the list).
  connect(&tipCloseTimer_, &QTimer::timeout, this, [this] {
    // With no page there is nothing under the pointer, so the note closes at once.
    if (page && ComingWindow::pointerHolds(page->tipWindow))
      tipCloseTimer_.start(kPointerRecheckMs);
    else
      closeTipWindow();
  });
  endSheetTimer_.setSingleShot(true);
  // Two seconds, or as long as a check on a busy machine needs to find it (a run knob).
  const int endNoteMs = qEnvironmentVariableIntValue("QEL_CALL_END_NOTE_MS");
  // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric value, so "abc", "0" or "-5"
  // all give the 2000 ms default, while "500" gives 500 ms.
  endNoteMs_ = endNoteMs > 0 ? endNoteMs : 2000;
  endSheetTimer_.setInterval(endNoteMs_);
  connect(&endSheetTimer_, &QTimer::timeout, this, [this] {
    if (page && ComingWindow::pointerHolds(page->endSheet))
      endSheetTimer_.start(kPointerRecheckMs);
    else
      closeCallEndWindow();
  });
  // A machine going to sleep ends the call (logind; nothing happens where it is absent).
  QDBusConnection system = QDBusConnection::systemBus();
  // The slot is named by string through SLOT, so prepareForSleep must stay a slot taking one bool;
  // a mismatch shows only as a failed connection at run time.
  if (system.isConnected())
    system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                   SLOT(prepareForSleep(bool)));
}

CompoundCallController::~CompoundCallController() {
  // Cleared only while it still names this controller, so a controller that has since replaced the
  // pointer keeps it.
  if (g_CompoundCallController == this)
    g_CompoundCallController = nullptr;
  // leave is handed the CallsNeighbour side of this controller, the role it joined under with
  // setCalls in the constructor.
  Neighbourhood::leave(static_cast<CallsNeighbour *>(this));
  if (page && page->tipWindow)
    page->tipWindow->hide();
  // A ring that ends with the controller lets the notices hold again.
  ModalQuestions::setNoticesHold(true);
}

void CompoundCallController::prepareForSleep(bool sleeping) {
  // Only the going-to-sleep signal (true) acts; the wake-up signal (false) is ignored.
  if (sleeping)
    machineWillSleep();
}

void CompoundCallController::machineWillSleep() {
  // A null sender takes the same path as the user's own Hang up click.
  hangClicked(nullptr);
}

bool CompoundCallController::callLogStillUnsaved() {
  // With no record controller there is nothing unsaved, so the answer is false.
  return g_CallRecordController && g_CallRecordController->callsStillUnsaved();
}

bool CompoundCallController::getConnectBtnEnableRadirer() const {
  return g_USSDController && g_USSDController->getConnectBtnEnableRadirer();
}

QObject *CompoundCallController::ussdHostController() const {
  return g_USSDController;
}

void CompoundCallController::setUssdBundleDelegate(QObject *delegate) {
  if (g_USSDController)
    g_USSDController->setBundleDelegate(delegate);
}

void CompoundCallController::toolkitExitClicked() {
  if (g_STKController)
    g_STKController->ExitClicked();
}

void CompoundCallController::toolkitSelectClicked(int index) {
  if (g_STKController)
    g_STKController->SelectClicked(index);
}

bool CompoundCallController::supportMultipleCall() const {
  // Read on every call, never cached, so a changed setting takes effect at the next package.
  return ConfigService::readBool(QStringLiteral("Call"), QStringLiteral("SupportMultipleCall"));
}

bool CompoundCallController::supportCallWait() const {
  return ConfigService::readBool(QStringLiteral("Call"), QStringLiteral("SupportCallWait"));
}

qint64 CompoundCallController::referenceSeconds() {
  static const qint64 kReferenceDate = 978307200; // 2001-01-01 00:00:00 UTC
  return QDateTime::currentSecsSinceEpoch() - kReferenceDate;
}

QString CompoundCallController::durationText(qint64 seconds) {
  // Negative durations clamp to zero. Hours do not wrap: 3725 gives "01:02:05" and 360000 gives
  // "100:00:00", since width 2 is only a minimum.
  seconds = std::max<qint64>(0, seconds);
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString CompoundCallController::callerStateText(int state) {
  static const char *const kTexts[] = {"Activing", "Holding", "Dialing", "Alerting", "Incoming", "Waiting"};
  // Valid states are 0 to 5, one per text; any other value gives an empty string.
  return state >= 0 && state <= 5 ? QLatin1String(kTexts[state]) : QString();
}

// ---- hooks ----

void CompoundCallController::registerMessages() {
  // Without a "Call" module nothing is registered, so none of the handlers below is ever reached.
  if (!hasModuleWith(QStringLiteral("Call")))
    return;
  registerPackages(kMessages);
  notificationCenter->addObserver(this, QByteArray("updateNetworkStatus:"), QStringLiteral("init_NetworkStatus"));
  notificationCenter->addObserver(this, QByteArray("toolbarItemsEnableChanged:"),
                                  QLatin1String(MainWindowNeighbour::kToolbarItemsEnableChanged));
  registerNotification(callBundleNotficationTable);
  registerNotification(deviceFunctionNotficationTable);
}

void CompoundCallController::initializeController() {
  // Brings the page in line with the toolbar state before any notification arrives.
  toolbarItemsEnableChanged();
  // Every orderly ending passes here, a logout's SIGTERM too: no call is lost with the program.
  if (QCoreApplication *app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { endCallsAtQuit(); });
}

void CompoundCallController::endCallsAtQuit() {
  // Calls are up when a stage is under way or any caller remains; otherwise quitting writes
  // nothing.
  const bool callsUp = m_callStage != kIdle || !callerArray_.isEmpty();
  if (!callsUp)
    return;
  // The modem hangs up while its backend still answers; the log does not wait for it.
  if (m_callStage != kIdle && isDeviceOnline())
    sendCommandOfHangupCall();
  // Every call is also written to the log when the device is offline or the stage is already idle;
  // only the hang-up command depends on them.
  responseToCallDisconnected();
  for (const QVariant &caller : std::as_const(callerArray_))
    saveCallRecordWithCaller(caller.toMap());
  // Cleared after saving, so a second pass cannot record the same calls twice.
  callerArray_.clear();
  // A log still read beside the window takes the calls in now, and they are written.
  if (g_CallRecordController)
    g_CallRecordController->callsStillUnsaved();
}

void CompoundCallController::loadCommonBundle() {
  if (!loadPlugInBesidePage(*this, QStringLiteral("CallBundle.bundle"), QStringLiteral("Call"), page.data()))
    return;
  // The plug-in starts from the state the page shows.
  publishCallState(true);
}

// ---- device, network and device lock ----

void CompoundCallController::netcardChanged(int code) {
  // The codes come from devicePlugin (2), simReady (12) and deviceRemoved (1); any other code does
  // nothing.
  if (code == 2) {
    m_netCardState = 0;
    // The card is present, but voice is offered only once voiceInitFinished has enabled it.
    refreshVoiceAvailability();
  } else if (code == 12) {
    // SIM ready touches only the SIM state; availability is not refreshed.
    m_simCardState = 0;
  } else if (code == 1) {
    m_netCardState = 1;
    m_simCardState = 1;
    Net2GFlag = false;
    m_isVoiceOverUsbEnabled = false;
    // Removal forces the page out of a running call before the callers are written to the log.
    if (m_callStage != kIdle)
      responseToCallDisconnected();
    // The questions still owed answers are dropped with the modem that owed them.
    listsAskedInCall_.clear();
    // The calls the modem still had end with it.
    for (const QVariant &caller : std::as_const(callerArray_))
      saveCallRecordWithCaller(caller.toMap());
    // Cleared before the reload, so the table shows no caller.
    callerArray_.clear();
    reloadCallerTable();
    refreshVoiceAvailability();
  }
}

void CompoundCallController::devicePlugin(const Notification &) {
  netcardChanged(2);
}
void CompoundCallController::simReady(const Notification &) {
  netcardChanged(12);
}
void CompoundCallController::deviceRemoved(const Notification &) {
  netcardChanged(1);
}

void CompoundCallController::refreshVoiceAvailability() {
  // Voice needs both a present card (state 0) and voice over USB. When
  // EnableCallBtnWhenServiceExist is set, Dial is left to updateNetworkStatus, which enables it
  // from the network service.
  if (m_netCardState == 0 && m_isVoiceOverUsbEnabled) {
    if (!ConfigService::readBool(QStringLiteral("Call"), QStringLiteral("EnableCallBtnWhenServiceExist")))
      enableDial(true);
    notificationCenter->postNotificationName(QString::fromLatin1(kCallModuleReady), this);
    enableNumberField(true);
    setNumberField(QString());
    return;
  }
  // Otherwise every call control is disabled, and the stage returns to idle.
  enableDial(false);
  enableHangup(false);
  if (page) {
    page->hold->setEnabled(false);
    page->multipleCall->setEnabled(false);
  }
  clearCallName();
  setMenuItems(false, false);
  setStatus(QStringLiteral("Status:Idle"));
  enableNumberField(false);
  setNumberField(QString());
  setCallStage(kIdle);
}

void CompoundCallController::updateNetworkStatus(const Notification &n) {
  networkStatus_ = n.userInfo.value(QStringLiteral("init_NetworkStatus")).toString();
  Net2GFlag = k2GNetworks.contains(networkStatus_);
  // Dial is enabled only when the service is neither "No Service" nor "Limited Service", voice is
  // enabled and no call is in a stage. For example, "LTE" while idle enables it.
  if (ConfigService::readBool(QStringLiteral("Call"), QStringLiteral("EnableCallBtnWhenServiceExist")))
    enableDial(networkStatus_ != QStringLiteral("No Service") && networkStatus_ != QStringLiteral("Limited Service") &&
               m_isVoiceOverUsbEnabled && m_callStage == kIdle);
}

void CompoundCallController::tabViewItemWillChange(const Notification &n) {
  const QString tab = n.userInfo.value(QString::fromLatin1(kTabViewItemWillChange)).toString();
  // The log shows the missed calls: the mark has told its news.
  if (tab == QStringLiteral("Record"))
    hideMissedCallMark();
  // Only the locked call tab goes on to the unlock question; its answer comes back through
  // notifyDeviceUnlockSuccess or notifyDeviceUnlockFailed.
  if (tab != kLockedTab.tab)
    return;
  changeMainTabViewItemSize(kLockedTab.tab);
  kLockedTab.entering(*this);
}

void CompoundCallController::notifyDeviceUnlockSuccess(const Notification &) {
  kLockedTab.answered(*this, true);
}

void CompoundCallController::notifyDeviceUnlockFailed(const Notification &) {
  kLockedTab.answered(*this, false);
}

// ---- backend packages ----

namespace {
// False when the notification carries no readable package; each handler then ignores it.
bool packageOf(const Notification &n, UIMsg *msg) {
  return QELMsgCenter::getMsgPackage(msg, n);
}
} // namespace

void CompoundCallController::voiceInitFinished(const Notification &n) {
  UIMsg msg;
  if (!packageOf(n, &msg))
    return;
  // A nonzero result enables voice. The page is refreshed first, and the voice data connection is
  // made only when enabled.
  m_isVoiceOverUsbEnabled = msg.result != 0;
  refreshVoiceAvailability();
  if (m_isVoiceOverUsbEnabled)
    voiceDataConnection()->doConnection();
}

void CompoundCallController::initRgentPhone(const Notification &n) {
  UIMsg msg;
  // The emergency numbers are taken only on result 0; a failed reply keeps the previous list.
  if (!packageOf(n, &msg) || msg.result != 0)
    return;
  urgentCallNumberList = CallPackages::emergencyNumbers(msg);
}

void CompoundCallController::dealWithMsgOfIncomingCall(const Notification &n) {
  UIMsg msg;
  if (packageOf(n, &msg))
    showIncomingCall(CallPackages::incomingNumber(msg));
}

void CompoundCallController::dealWithMsgOfWaitingCall(const Notification &n) {
  UIMsg msg;
  if (packageOf(n, &msg))
    showWaitingCall(CallPackages::waitingNumber(msg));
}

void CompoundCallController::dealWithMsgOfCallStageChanged(const Notification &n) {
  UIMsg msg;
  if (!packageOf(n, &msg))
    return;
  // In multiple-call mode the stage code is not used. The caller list asked for here drives the
  // page through upDateCaller.
  if (supportMultipleCall()) {
    checkCallerState();
    return;
  }
  callStageDidChange(CallPackages::stageCode(msg));
}

// Registered in kMessages, but a ring changes nothing here.
void CompoundCallController::dealWithMsgOfRing(const Notification &) {}

void CompoundCallController::dealWithMsgOfCheckCall(const Notification &n) {
  UIMsg msg;
  if (!packageOf(n, &msg))
    return;
  const QList<CallPackages::CallerRecord> callers = CallPackages::callerList(msg);
  // The modem answers in order: the oldest question is answered first.
  const int askedFor = listsAskedInCall_.isEmpty() ? callNumber_ : listsAskedInCall_.takeFirst();
  if (supportMultipleCall())
    upDateCaller(callers);
  else if (askedFor == callNumber_)
    // A list asked about an earlier call (its end) says nothing about the one begun since.
    receiveCallerListInSingleMode(callers);
}

void CompoundCallController::dealWithMultipleCallOptResult(const Notification &) {
  if (supportMultipleCall())
    checkCallerState();
}

// ---- requests ----

namespace {
BackendRequests &requests() {
  // A function-local static: it is built at first use and shared by every request sent.
  static BackendRequests calls(kModuleCall, CallPackages::kRequestMajor);
  return calls;
}
} // namespace

void CompoundCallController::setRequestObserver(RequestObserver observer) {
  requests().setObserver(std::move(observer));
}

void CompoundCallController::sendRequest(int minor, const QByteArray &data) {
  requests().send(qelMsgCenter, minor, data);
}

void CompoundCallController::sendCommandOfVoiceCallToNumber(const QString &number) {
  sendRequest(CallPackages::kDialMinor, CallPackages::dialData(number));
}

void CompoundCallController::sendCommandOfHangupCall() {
  sendRequest(CallPackages::kHangupMinor);
}

void CompoundCallController::sendCommandOfAnswerCall() {
  sendRequest(CallPackages::kAnswerMinor);
}

void CompoundCallController::sendCommandOfCallDTMF(QChar key) {
  // Sent as one Latin-1 byte; a character outside Latin-1 becomes 0 through QChar::toLatin1.
  sendRequest(CallPackages::kDtmfMinor, QByteArray(1, char(key.toLatin1())));
}

void CompoundCallController::sendCHLDCmdWithOption(quint32 option) {
  // Least significant byte first: option 0x0102 is sent as bytes 02 01 00 00.
  QByteArray data(4, '\0');
  for (int i = 0; i < 4; ++i)
    data[i] = char((option >> (8 * i)) & 0xFF);
  sendRequest(CallPackages::kChldMinor, data);
}

void CompoundCallController::checkCallerState() {
  constexpr int kMaxListsAsked = 32; // a modem that never answers does not make it grow
  // Once 32 questions are outstanding, the oldest is dropped before the new one is queued.
  if (listsAskedInCall_.size() >= kMaxListsAsked)
    listsAskedInCall_.removeFirst();
  listsAskedInCall_.append(callNumber_);
  sendRequest(CallPackages::kCallerListMinor);
}

// ---- audio ----

SharedDistantConnection *CompoundCallController::voiceDataConnection() const {
  // The controller's own connection when one is set, else the shared one.
  return serverProto_ ? serverProto_ : SharedDistantConnection::shardConnection();
}

void CompoundCallController::startVoiceDataSequenceGrabbing() {
  // Repeated starts do nothing, so audioStarts_ counts only real transitions from stopped to
  // running.
  if (audioRunning_)
    return;
  audioRunning_ = true;
  ++audioStarts_;
  // The audio path is built once, at the first start, and kept for later calls. Its folder comes
  // from the configuration, and is empty when there is no config manager.
  if (!audioPath_) {
    const ConfigManager *config = ConfigManager::sharedConfigManager();
    const QString folder = config ? config->configFilePathOfKey(kCMVoiceCallFolder) : QString();
    SharedDistantConnection *link = voiceDataConnection();
    audioPath_ = std::make_unique<CallAudioPath>(link, link->backendBusName(), folder);
  }
  // The mute state is applied before start, so a call begun while muted never opens the
  // microphone.
  audioPath_->setMicrophoneMuted(microPhoneIsMute_);
  // The call goes on without the microphone, and the page says so for as long as it lasts: a
  // notice on the page, not an alert, which would hold the page's and the plug-in's Hang up.
  showAudioNotice(!audioPath_->start());
}

void CompoundCallController::stopVoiceDataSequenceGrabbing() {
  // Repeated stops do nothing, so audioStops_ pairs with audioStarts_.
  if (!audioRunning_)
    return;
  audioRunning_ = false;
  ++audioStops_;
  // The microphone notice is cleared before the path is stopped.
  showAudioNotice(false);
  if (audioPath_)
    audioPath_->stop(isDeviceOnline());
}
