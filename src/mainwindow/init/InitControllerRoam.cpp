// Roaming of InitController: the roam status of the serving network, the operator rules that go
// with it, the roaming switches read from the modem, and the serving cell of the registration.
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "InitController.h"
#include "InitService.h"
#include "InitStatusView.h"
#include "Neighbourhood.h"
#include "Platform.h"
#include "QELAlertPanel.h"
#include "QELMsgCenter.h"
#include "SettingsNeighbour.h"
#include "SimHexCursor.h"
#include "WordGlobe.h"


namespace {
// Module names for the settings reads below: the roaming rules read from Internet, the Didoro
// pictures from Init.
const QString kInit = QStringLiteral("Init");
const QString kInternet = QStringLiteral("Internet");

// CheckRoamInfo (7, 39): the registration state, then the location area and the cell identity
// as hexadecimal texts.
constexpr int kRoamInfoPayloadSize = 28;
// The field lambda in dealWithCheckRoamInfo caps each width by what is left of the 28-byte
// payload. For both offsets here that leaves the full 10 (28 − 14 = 14).
constexpr int kLacOffset = 4, kCellIdOffset = 14, kHexFieldWidth = 10;

// Shorthand for a boolean settings read, used by every switch check in this file.
bool on(const QString &module, const QString &key) {
  return ConfigService::readBool(module, key);
}

using WordGlobe::word;

// Reads hexadecimal digits up to the first other character, as the C conversion would; a value
// too wide for 64 bits keeps its low bits rather than wrapping into nonsense digits.
quint64 hexValue(const QString &text) {
  // An empty text, or one starting with a non-hex character, gives 0, which the callers treat as
  // "no value". For example, "1A2f" gives 0x1A2F = 6703, and "12g" stops at g and gives 18.
  quint64 value = 0;
  for (QChar c : text) {
    // Lowercasing lets 'A'–'F' match, and indexOf gives -1 for anything else, which ends the scan.
    const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
    if (digit < 0)
      break;
    // Shifting left by 4 drops the top digit's bits once past 16 digits, so only the low 64 bits
    // survive.
    value = (value << 4) | quint64(digit);
  }
  return value;
}

// Only a list-typed value passes. A lone string or an absent key gives an empty list, not a
// one-element list, which turns the home override in setRoamInfoWithNetworkRoamStatus off.
QStringList nonEmptyList(const QVariant &value) {
  return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList ? value.toStringList()
                                                                                               : QStringList();
}

} // namespace

// ---- roam status ----

int InitController::getNetworkRoamStatusWithCregResult(quint32 cregState) {
  // Maps a +CREG state onto the roam status used everywhere here: 5 (registered, roaming) gives 0,
  // 1 (registered, home) gives 1, and every other state gives 2.
  if (cregState == 5)
    return 0;
  if (cregState == 1)
    return 1;
  return 2;
}

void InitController::setRoamInfoWithNetworkRoamStatus(int roamStatus) {
  // Roaming is shown as home only when both configured lists exist, the serving MCCMNC is in the
  // first and the SIM's home MCCMNC is in the second. If either list is missing, roaming stays
  // roaming.
  if (roamStatus == 0) {
    ConfigService *config = ConfigService::sharedConfigService();
    const QStringList networks = config ? nonEmptyList(config->readMCCMNCListFromConfig()) : QStringList();
    const QStringList homes = config ? nonEmptyList(config->readHMCCMNCListNeededHideRoamStatus()) : QStringList();
    if (!networks.isEmpty() && !homes.isEmpty() && networks.contains(mccmnc()) &&
        homes.contains(InitService::sharedInitService()->currentHmccmnc()))
      roamStatus = 1;
  }
  setNetworkRoamStatus(roamStatus);
  QString letter = QStringLiteral("");
  // Only registered statuses (0 or 1) move the transfer mode and the remembered status. A spell of
  // 2 keeps the last registered value, so home → no service → home is not counted as a change.
  if (roamStatus == 0 || roamStatus == 1) {
    // This must run before the assignment below, since it compares against the previous registered
    // status.
    setRoamTransferModeWithPreStatus(registeredNetworkRoamStatus_, roamStatus);
    if (roamStatus == 0)
      letter = QStringLiteral("R");
    registeredNetworkRoamStatus_ = roamStatus;
  }
  // For status 1 or 2 the letter stays empty, so the label is cleared.
  if (statusView)
    statusView->roamStatusLabel->setText(letter);
  // The notification and the Didoro pictures follow every status, including 2.
  sendNotification(kRoamStatus, roamStatus);
  setRoamStatusForDidoro(roamStatus);
}

void InitController::setRoamTransferModeWithPreStatus(int previousStatus, int newStatus) {
  // Mode 2 means no change, 1 means home to roaming, 0 means roaming to home. If either side is
  // unregistered, the mode keeps its last value.
  if (previousStatus == 2 || newStatus == 2)
    return;
  if (previousStatus == newStatus) {
    roamTransferMode_ = 2;
  } else if (previousStatus == 1 && newStatus == 0) {
    roamTransferMode_ = 1;
    disconectNetIfConfig();
  } else if (previousStatus == 0 && newStatus == 1) {
    roamTransferMode_ = 0;
  }
}

void InitController::disconectNetIfConfig() {
  // Asks only when the setting is on and a connection exists and is connected; otherwise moving
  // into roaming changes nothing.
  if (!on(kInternet, QStringLiteral("disNetWhileToRoam")) || !Neighbourhood::connection() ||
      Neighbourhood::connection()->connectStatus() != ConnectionNeighbour::kConnected)
    return;
  // Asked from a network report: without waiting, so that packages keep arriving.
  NSBeginAlertPanelExt(
      word(QStringLiteral("Warning")),
      word(QStringLiteral("You are about to connect to a roaming network.Do you want to disconnect now?")),
      word(QStringLiteral("YES")), word(QStringLiteral("NO")), [](int answer, bool) {
        // The question may outlive the connection (the device can leave meanwhile).
        ConnectionNeighbour *dial = Neighbourhood::connection();
        // Only answer 1 disconnects, and only if a connection is still present and connected when
        // the answer arrives.
        if (answer == 1 && dial && dial->connectStatus() == ConnectionNeighbour::kConnected)
          dial->DialDisconnect();
      });
}

void InitController::setRoamStatusForDidoro(int roamStatus) {
  // The pictures per status: 0 gives RoamOn and HomeNetUnSelected, 1 gives RoamOff and
  // HomeNetSelected, and 2 gives RoamOff and HomeNetUnSelected.
  if (!on(kInit, QStringLiteral("setRoamStatusForDidoro")))
    return;
  const auto picture = [](const char *key) { return ConfigService::readValue(kInit, QLatin1String(key)).toString(); };
  roamingPictureForDidoro_ = picture(roamStatus == 0 ? "imageNameOfRoamOnForDidoro" : "imageNameOfRoamOffForDidoro");
  homePictureForDidoro_ =
      picture(roamStatus == 1 ? "imageNameOfHomeNetSelectedForDidoro" : "imageNameOfHomeNetUnSelectedForDidoro");
}

int InitController::closeRoamAtDomesticRoaming(int roamStatus, const QString &localMcc, const QString &netMcc) {
  // Turns roaming into home when both MCCs are present and equal, e.g. local "460", network "460",
  // status 0 returns 1. Statuses 1 and 2 pass through unchanged.
  if (on(kInternet, QStringLiteral("CloseRoamAtDomesticRoaming")) && roamStatus == 0 && !localMcc.isEmpty() &&
      !netMcc.isEmpty() && localMcc == netMcc)
    return 1;
  return roamStatus;
}

// ---- roaming rules for connections ----

void InitController::checkLocalMCCAndNetMCC(const QString &localMcc, const QString &netMcc) {
  // A missing MCC or the switch being off leaves kRTIsSameMCC at whatever it held before.
  if (localMcc.isEmpty() || netMcc.isEmpty() || !on(kInternet, QStringLiteral("NotAutoConnectForInterRoam")))
    return;
  setRuntimeObject(localMcc == netMcc, kRTIsSameMCC);
}

void InitController::checkIsNationnalRoam(const QString &servingMccmnc) {
  // Only a null text is skipped. An empty but non-null one goes on and records false, since it
  // cannot start with a non-empty MCC.
  if (servingMccmnc.isNull() || !on(kInternet, QStringLiteral("NotAutoConnectForInterRoam")))
    return;
  // An MCC is three digits: 001 must not read as 1 (every network beginning with 1 would match).
  // Before the SIM handling has set the number, the SIM's IMSI answers.
  const QString homeMcc = currentHMcc_ > 0 ? QStringLiteral("%1").arg(currentHMcc_, 3, 10, QLatin1Char('0'))
                                           : InitService::sharedInitService()->getCurrentHomeMcc();
  // An empty prefix would match every network, so nothing is recorded.
  if (homeMcc.isEmpty())
    return;
  // For example, home "460" and serving "46001" record true.
  setRuntimeObject(servingMccmnc.startsWith(homeMcc), kRTIsSameMCC);
}

bool InitController::isInWhiteList() const {
  const QVariant list = ConfigService::readValue(kInternet, QStringLiteral("InternetWhiteList"));
  // Only the map's values are compared, as whole strings; its keys play no part. A non-map setting
  // or no serving MCCMNC gives false.
  if (list.typeId() != QMetaType::QVariantMap || mccmnc().isEmpty())
    return false;
  const QVariantMap map = list.toMap();
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    if (it.value().toString() == mccmnc())
      return true;
  return false;
}

// ---- CheckRoamInfo ----

void InitController::dealWithMsgOfCheckRoamInfo(const Notification &n) {
  UIMsg msg;
  // A package that fails to read is dropped without effect.
  if (readPackage(n, &msg))
    dealWithCheckRoamInfo(msg);
}

void InitController::dealWithCheckRoamInfo(const UIMsg &msg) {
  // Only on Icera does this reply carry the registration state. Elsewhere only the cell and
  // location area parts are used.
  if (Platform::sharedPlatform()->platform() == Platform::kPlatformIcera) {
    const int status = getNetworkRoamStatusWithCregResult(msg.wordAt(0));
    setRoamInfoWithNetworkRoamStatus(status);
    showRoamAlertWindow(status);
    InitService::sharedInitService()->setNetworkRoamStatus(status);
  }
  const auto field = [&msg](int offset) {
    return QString::fromLatin1(
        SimHexCursor::fieldText(msg, offset, std::min(kHexFieldWidth, kRoamInfoPayloadSize - offset)));
  };
  QString cell = field(kCellIdOffset);
  // Keeps the last ShowLastNum hex digits. For example, "0001A2B3C4" with 4 gives "B3C4", which is
  // 46020. Zero, negative or too-long counts keep the whole field.
  const int lastDigits = ConfigService::readInt(QStringLiteral("CellId"), QStringLiteral("ShowLastNum"));
  if (lastDigits > 0 && lastDigits <= cell.size())
    cell = cell.right(lastDigits);
  // A zero value (no digits or all zeros) keeps the previous cell text and posts nothing.
  if (const quint64 cellId = hexValue(cell)) {
    servingCellText_ = QString::number(cellId);
    notificationCenter->postNotificationName(QStringLiteral("ReadCellIDInfo"), this,
                                             {{QStringLiteral("CellIDInfo"), servingCellText_}});
  }
  // Same rule as the cell: zero leaves the earlier location area text.
  if (const quint64 lac = hexValue(field(kLacOffset)))
    locationAreaText_ = QString::number(lac);
  // The window refreshes even when neither text changed.
  refreshRssiLacCiWindow();
}

// ---- ReadRoamSwitch ----

void InitController::dealWithMsgOfReadRoamSwitch(const Notification &n) {
  UIMsg msg;
  if (readPackage(n, &msg))
    dealWithReadRoamSwitch(msg);
}

void InitController::dealWithReadRoamSwitch(const UIMsg &msg) {
  // Only a successful reply with module 1 and type 1 is taken.
  if (msg.moduleId != 1 || msg.type != 1 || msg.result != 0)
    return;
  // The national switch is at byte 0 and the international at byte 4. Only 1 shows as on, but the
  // raw value is kept as the default.
  const quint32 national = msg.wordAt(0);
  const quint32 international = msg.wordAt(4);
  // Cleared again by registrationAndRoamDeviceRemoved, so the switches are usable only after this
  // reply for the current device.
  roamSwitchesEnabled_ = true;
  btnNroamSwitchOn_ = national == 1;
  btnIroamSwitchOn_ = international == 1;
  nRoamDefaultValue_ = int(national);
  iRoamDefaultValue_ = int(international);
  if (auto *settings = Neighbourhood::settings())
    settings->showRoamSwitches(national == 1, international == 1);
  if (!on(QStringLiteral("Setting"), QStringLiteral("SetDefaultIroamSwitchOnAfterFinishInstalling")))
    return;
  // Once after installation: international roaming starts allowed.
  btnIroamSwitchOn_ = true;
  iRoamDefaultValue_ = 1;
  // The national switch keeps what the modem reported; sendSetRoamSwitch pushes the forced
  // international value back to the modem.
  if (auto *settings = Neighbourhood::settings()) {
    settings->showRoamSwitches(btnNroamSwitchOn_, true);
    settings->sendSetRoamSwitch();
  }
  // Clearing the key and saving it is what keeps this branch from running on later replies.
  if (ConfigManager *config = ConfigManager::sharedConfigManager()) {
    config->setConfigurationByModuleKeyAndValue(QStringLiteral("Setting"),
                                                QStringLiteral("SetDefaultIroamSwitchOnAfterFinishInstalling"), false);
    config->writeToFile();
  }
}

// ---- device removal ----

void InitController::registrationAndRoamDeviceRemoved() {
  // Puts each per-device flag back to the value a newly inserted device starts with.
  firstTimeDealWithQdon_ = true;
  firstTimeDealWithQpas_ = false;
  manualRegistFlag_ = false;
  allowAlertSel3GPreferWhenSignalToNoSignal_ = true;
  apnCyleWhenRoamToNoRoam_ = false;
  roamTipWhenInWhiteList_ = true;
  roamSwitchesEnabled_ = false;
  currentAccessTechnology_.clear();
  servingCellText_.clear();
  locationAreaText_.clear();
  signalDetailRssi_.clear();
  // The diagnostics window then shows the cleared cell, area and RSSI texts.
  refreshRssiLacCiWindow();
  // No device, no domain: the connection must not read the last device's PS registration.
  networkMode_ = 0;
  InitService::sharedInitService()->setNetworkMode(0);
  if (auto *dial = Neighbourhood::connection())
    dial->setPSDomainStatus(false);
  if (statusView)
    statusView->roamStatusLabel->setText(QStringLiteral(""));
  // Status 2 selects the roam-off and home-unselected pictures.
  setRoamStatusForDidoro(2);
  closeRoamAlertWnd();
}
