// Connecting by itself: the automatic connect with its retry loop and counters, the reconnect
// after a drop, and the two guards that take a connection down when the network service goes.
#include "DialController.h"

#include "ConfigService.h"
#include "DialControllerSupport.h"
#include "MainWindowNeighbour.h"
#include "Neighbourhood.h"
#include "QELAlertPanel.h"
#include "SettingsNeighbour.h"

using namespace dialsupport;

namespace {
constexpr double kDefaultInterval = 10.0;

double secondsOr(const QVariant &value, double fallback) {
  return value.isValid() ? SettingValue::toDouble(value) : fallback;
}
} // namespace

// When MaxReconnectTimes is absent the limit is 3. With that limit, reconnectTimes can reach 3
// before checkAutoConnectByTimes starts to depend on ContinueAutoConnect.
void DialController::initReconnectTimes() {
  const QVariant max = moduleValue(settingDict(), kInternet, QStringLiteral("MaxReconnectTimes"));
  max_ReconnectTimes_ = max.isValid() ? SettingValue::toInt(max) : 3;
}

// The guards run in order: a removed device, then the roam switch together with a roam status of 0
// from the device-status neighbour, then the settings neighbour's allowAutoReconnect. A reset
// clears the manual-disconnect mark and the counter, so autoReconnectInterval picks the
// start-after-disconnect delay.
void DialController::reconnect(bool reset) {
  if (isDeviceRemoved_)
    return;
  if (switchOn(settingDict(), kInternet, QStringLiteral("noAutoConnectWhenInRoam")) && Neighbourhood::deviceStatus() &&
      Neighbourhood::deviceStatus()->networkRoamStatus() == 0)
    return;
  if (!Neighbourhood::settings() || !Neighbourhood::settings()->allowAutoReconnect())
    return;
  if (reset) {
    setManualDisconnect(false);
    reconnectTimes = 0;
  }
  // One automatic attempt is pending at most: a second request moves it instead of adding a
  // loop that would cancel the connect of the first.
  autoReconnectTimer_.start(scaledMs(autoReconnectInterval()));
}

// Picks the wait from the attempt count. For example, with a limit of 3: count 0 uses
// AutoReconnectStartTimeAfterDisconnect; counts 1 and 2 use AutoConnectDelayTime; count 3 or more
// uses ContinueAutoConnectTime when ContinueAutoConnect is on, else 10 seconds.
double DialController::autoReconnectInterval() const {
  // settingDict is called on a non-const object, so this const method casts away const to reach
  // it.
  const QVariantMap &settings = const_cast<DialController *>(this)->settingDict();
  if (reconnectTimes >= max_ReconnectTimes_) {
    if (switchOn(settings, kInternet, QStringLiteral("ContinueAutoConnect")))
      return secondsOr(moduleValue(settings, kInternet, QStringLiteral("ContinueAutoConnectTime")), kDefaultInterval);
    return kDefaultInterval;
  }
  // AutoConnectDelayTime is read straight from the settings map, not through the Internet module
  // as the other two delays are.
  if (reconnectTimes > 0)
    return secondsOr(settings.value(QStringLiteral("AutoConnectDelayTime")), kDefaultInterval);
  return secondsOr(moduleValue(settings, kInternet, QStringLiteral("AutoReconnectStartTimeAfterDisconnect")),
                   kDefaultInterval);
}

// Under the limit an attempt is always allowed. At or over it, only ContinueAutoConnect decides.
// For example, with a limit of 3, counts 0 to 2 pass and count 3 passes only with the switch.
bool DialController::checkAutoConnectByTimes() const {
  if (reconnectTimes < max_ReconnectTimes_)
    return true;
  return switchOn(const_cast<DialController *>(this)->settingDict(), kInternet, QStringLiteral("ContinueAutoConnect"));
}

// True only when the switch is on and the runtime value kRTIsSameMCC is false. With the switch
// off, roaming never holds an automatic connect back.
bool DialController::notAutoConnectWhenInterRoaming() {
  return switchOn(settingDict(), kInternet, QStringLiteral("NotAutoConnectForInterRoam")) &&
         !runtimeObjectForKey(kRTIsSameMCC).toBool();
}

void DialController::disableConnectionAlertWindow() {
  if (switchOn(settingDict(), kInternet, QStringLiteral("DisableAlertWindowWhileAutoConnectFailed")))
    setDialParams();
}

// Each guard ends the attempt without rescheduling it. Only the path that waits for the packet
// domain below starts the timer again.
void DialController::autoReconnect() {
  SettingsNeighbour *settings = Neighbourhood::settings();
  if (isDeviceRemoved_ || !checkAutoConnectByTimes() || manualDisconnectFlag_ || !settings ||
      !settings->allowAutoReconnect() || willConnectToInternet_ || notAutoConnectWhenInterRoaming() ||
      settings->getOperatorSelectionForNetwork())
    return;
  // A connect under way or up is what the attempt was for: it is spent. Waited for again, it
  // came round every ten seconds for as long as the link stood, and was still owed after the
  // user took the link down. A connect that fails brings its own reconnect with its link-down.
  if (connectStatus_ == kConnecting || connectStatus_ == kConnected)
    return;
  DeviceStatusNeighbour *device = Neighbourhood::deviceStatus();
  // Without a device-status neighbour, the last packet-domain state reported to this controller
  // stands in.
  const bool ps = device ? device->checkToReturnPSDomain() : lastPSDomain_;
  // The count rises before DialOption runs. So a reconnect(false) after this attempt fails waits
  // AutoConnectDelayTime instead of the start delay, and the limit is reached after that many
  // dials.
  if (ps && !settings->isPinPukOrNetSelectWinBeginSheet() && connectStatus_ == kDisconnected) {
    ++reconnectTimes;
    disableConnectionAlertWindow();
    DialOption(nullptr);
    return;
  }
  // While there is no packet domain, a PIN/PUK or network-selection sheet is open, or the link is
  // in some other state, the check repeats every 10 seconds (scaled). The count stays as it is, so
  // waiting uses up no attempts.
  autoReconnectTimer_.start(scaledMs(kDefaultInterval));
}

// With no manual disconnect and apnCycle off, it always reconnects. Otherwise it reconnects only
// while the APN cycle is not enabled.
bool DialController::isDoReconnectAfterDisconnect() const {
  if (!manualDisconnectFlag_ &&
      !switchOn(const_cast<DialController *>(this)->settingDict(), kInternet, QStringLiteral("apnCycle")))
    return true;
  return !apnCycleEnabled_;
}

// Passes when the switch is off or a manual connect has succeeded. Otherwise it passes only when
// the connect that failed was not a manual one.
bool DialController::checkAutoConnectForPPPFailed() const {
  if (!switchOn(const_cast<DialController *>(this)->settingDict(), kInternet,
                QStringLiteral("NotAutoConnectForPPPFailed")) ||
      bManualConnectSuccess_)
    return true;
  return !isManalConnect();
}

void DialController::doReconnectAfterAutoDisconnect() {
  const QVariant delay = settingDict().value(QStringLiteral("autoReConnectdelayTimeAfterAutoDisconnect"));
  // The first drop (count 0) reconnects at once. Later drops wait the configured delay, which is
  // read as a whole number through SettingValue::toInt.
  const double seconds = reconnectTimes > 0 && delay.isValid() ? SettingValue::toInt(delay) : 0;
  reconnectAfterDisconnectTimer_.start(scaledMs(seconds));
}

// Passes false so neither the count nor the manual-disconnect mark is reset, and the wait follows
// the attempts already made.
void DialController::reconnectAfterAutoDisconnect() {
  reconnect(false);
}

// All four conditions must hold. The manual-connect mark is cleared after scheduling, so the next
// PPP-failure check does not count this link as a manual connect.
void DialController::AutoReconnectForNdis() {
  if (isDoReconnectAfterDisconnect() && checkAutoConnectForPPPFailed() && !isDeviceRemoved_ &&
      switchOn(settingDict(), kInternet, QStringLiteral("AutoReconnectForNdis"))) {
    doReconnectAfterAutoDisconnect();
    setManualConnect(false);
  }
}

// ---- the no-signal timer ----

void DialController::changeDialConnectStatusWhenNoSignal(const QByteArray &networkType) {
  const bool noService = networkType == QByteArrayLiteral("No Service");
  if (noService) {
    // A repeated "No Service" report does not restart the timer, so the delay counts from the
    // first report while connected.
    if (connectStatus_ == kConnected && !noSignalTimer_.isActive())
      noSignalTimer_.start(noSignalDisconnectDelayMs());
    return;
  }
  // Any other network type cancels a pending no-signal disconnect, but only while the link is
  // still up.
  if (connectStatus_ == kConnected && noSignalTimer_.isActive())
    noSignalTimer_.stop();
  // The question comes only after the no-signal timer itself took the link down (disConnectTimer
  // sets the flag), while the link is still down and no question is open.
  if (!disconnectAfterNoSignal90s_ || connectStatus_ != kDisconnected || noSignalQuestionOpen_)
    return;
  // Asked once: every later report while it is up, or after it was answered, asks nothing.
  // The question waits without blocking, since this runs in a backend report's handler.
  noSignalQuestionOpen_ = true;
  NSBeginAlertPanelExt(word(QStringLiteral("Warning")),
                       word(QStringLiteral("Cost will be increased at roaming status")), roamAlertOKBtnWording(),
                       word(QStringLiteral("Cancel")), [this](int answer, bool) {
                         // Both flags are cleared on every answer, so the question comes back only
                         // after another no-signal disconnect.
                         noSignalQuestionOpen_ = false;
                         disconnectAfterNoSignal90s_ = false;
                         // Any answer other than 1 counts as not going on. A link still down is
                         // then marked as manually disconnected, which keeps the automatic paths
                         // that check that mark away from it.
                         if (answer != 1) {
                           // Closed because another road brought the link up: nothing refused.
                           if (connectStatus_ == kDisconnected)
                             setManualDisconnect(true);
                           return;
                         }
                         if (connectStatus_ == kDisconnected)
                           connectOrDisconnectNetwork(true);
                       });
}

// The timer is stopped first so the disconnect happens once. The flag is set only when a connected
// link was taken down, which is what later lets the question ask.
void DialController::disConnectTimer(QObject *) {
  noSignalTimer_.stop();
  if (connectStatus_ != kConnected)
    return;
  connectOrDisconnectNetwork(false);
  disconnectAfterNoSignal90s_ = true;
}

// Every connect type other than kDialUp goes through the NDIS calls.
void DialController::connectOrDisconnectNetwork(bool connectNow) {
  if (readConnectType() != kDialUp) {
    if (connectNow)
      NDISDialConnect();
    else
      NDISDialDisconnect();
  } else {
    if (connectNow)
      DialConnect();
    else
      DialDisconnect();
  }
}

QString DialController::roamAlertOKBtnWording() const {
  const bool cont =
      switchOn(const_cast<DialController *>(this)->settingDict(), kInternet, QStringLiteral("RoamAlertContinue"));
  return word(cont ? QStringLiteral("Continue") : QStringLiteral("OK"));
}

// ---- the network-service monitor ----

void DialController::updateNetworkStatus(const Notification &notification) {
  // The network type is the userInfo entry keyed by the notification's own name. GSM, EDGE, GPRS
  // and 2G all count as 2G.
  const QString type = notification.userInfo.value(notification.name).toString();
  setIs2GNetWork(type == QLatin1String("GSM") || type == QLatin1String("EDGE") || type == QLatin1String("GPRS") ||
                 type == QLatin1String("2G"));
  // An empty type counts as no service, the same as "No Service" and "Limited Service".
  const bool available =
      !type.isEmpty() && type != QLatin1String("No Service") && type != QLatin1String("Limited Service");
  if (switchOn(settingDict(), QString(), QStringLiteral("EnableConnectByNetStatus"))) {
    if (auto *settings = Neighbourhood::settings())
      settings->setAutoConnectBtnEnable(available);
    setPSDomainStatus(available);
  }
  if (switchOn(settingDict(), QString(), QStringLiteral("NetworkServiceMonitor")))
    monitorNetworkService(available);
}

// Service back stops the countdown. Service lost while connected starts it once, without
// restarting a running one. Service lost while not connected leaves nothing to take down, so the
// timer is stopped.
void DialController::monitorNetworkService(bool available) {
  if (available) {
    stopNetworkServiceTimer();
    return;
  }
  if (connectStatus_ == kConnected) {
    if (!timerForNoService_.isActive())
      startNetworkServiceTimer();
  } else {
    stopNetworkServiceTimer();
  }
}

// Always restarts from zero. The interval defaults to 60 seconds and is clamped to 0 to 86400
// seconds before turning into milliseconds. For example, 90 gives 90000 ms, and 100000 gives
// 86400000 ms.
void DialController::startNetworkServiceTimer() {
  stopNetworkServiceTimer();
  const double seconds = secondsOr(settingDict().value(QStringLiteral("ServiceTimerInterval")), 60.0);
  timerForNoService_.start(int(std::clamp(seconds, 0.0, 86400.0) * 1000));
}

void DialController::stopNetworkServiceTimer() {
  timerForNoService_.stop();
}
