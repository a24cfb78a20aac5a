// The SIM's IMSI in InitController: it is kept for every service, and the connection profile is
// chosen by the IMSI, the home MCC/MNC or the serving MCC/MNC, as the settings ask.
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "InitController.h"
#include "InitService.h"
#include "MainController.h"
#include "MessagesNeighbour.h"
#include "Neighbourhood.h"
#include "PhonebookNeighbour.h"
#include "QELAlertPanel.h"
#include "QELMsgCenter.h"
#include "SettingValue.h"
#include "SettingsNeighbour.h"
#include "SimHexCursor.h"
#include "WordGlobe.h"

#include <algorithm>

namespace {
constexpr int kImsiFieldWidth = 36;

ConfigService *switches() {
  return ConfigService::sharedConfigService();
}

using WordGlobe::word;

void saveSettings() {
  if (ConfigManager *config = ConfigManager::sharedConfigManager())
    config->writeToFile();
}
} // namespace

// Asks the module for the SIM's IMSI; the reply arrives later through dealWithMsgOfCheckCIMI.
// Without a message center nothing is sent.
void InitController::checkIMSI() {
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(1, 7, 43, 0, 0);
}

// Handles the IMSI reply. It stores the IMSI and hands it to InitService, then runs the profile,
// USSD, ZUDE_ZEZ and activation-SMS rules in that order, and finally saves and marks the IMSI as
// received.
void InitController::dealWithMsgOfCheckCIMI(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg))
    return;
  // A failed or wrong-type reply resets the SIM status and the received flag only when
  // "sendCIMICmdInLoop" is on, so the next reply is handled as a first one.
  if (msg.result != 0 || msg.type != 1) {
    if (SettingValue::toBool(settingDict().value(QStringLiteral("sendCIMICmdInLoop")))) {
      setSimStatus(false);
      alreadyGetSimIMSIFlag_ = false;
    }
    return;
  }
  // After the first good reply, later replies are ignored unless Setting/CheckIMSIForDiag is set.
  if (alreadyGetSimIMSIFlag_ &&
      !SettingValue::toBool(
          settingDict().value(QStringLiteral("Setting")).toMap().value(QStringLiteral("CheckIMSIForDiag"))))
    return;
  const QByteArray imsi = SimHexCursor::fieldText(msg, 0, kImsiFieldWidth);
  m_IMSI = QString::fromLatin1(imsi);
  // The service enters the home network into the membership map itself, with the MNC length the
  // SIM files give, so three-digit MNCs stay right.
  InitService::sharedInitService()->setImsi(m_IMSI);
  // Whether the card is new is decided once, from the choice made before this reply: the profile
  // rule writes "SimImsiCode", and the USSD rule must not read that as "already seen".
  const QString before = readSimImsiCode();
  // The snapshot is taken before matchApnAccordImsi overwrites "SimImsiCode". isNewSim returns it
  // for this IMSI, so the USSD rule sees the same answer. Example: stored "A" and reply "B". The
  // profile rule saves "B", but the USSD rule still gets true.
  simIsNewForThisReply_ = before.isNull() || before != m_IMSI;
  // With special IMSI roaming the profile match runs later, from
  // getIccidNumAfterMatchApnAccordImsi.
  if (!switches()->isSpecialImsiRoam())
    matchApnAccordImsi(imsi);
  matchUssdCodeAccordImsi(m_IMSI);
  checkIMSIForZUDE();
  checkIfNeedSendActiveSMS(m_IMSI);
  // "IMSI" is written only after checkIMSIForZUDE has read its old value.
  settingDict().insert(QStringLiteral("IMSI"), m_IMSI);
  saveSettings();
  getPhoneNumberByIMSI();
  refreshDiagIMSI(false);
  alreadyGetSimIMSIFlag_ = true;
  // Cleared so that calls outside this reply read the stored code again.
  simIsNewForThisReply_.reset();
}

// Handles the home MCC/MNC reply: two 32-byte text fields, MCC first. The default profile is reset
// only when both fields are non-empty.
void InitController::dealWithMsgOfCheckMCCMNC(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.result != 0)
    return;
  // The reply follows the automatic choice like the other rules do.
  if (!switches()->isEnableAutoApnMatch())
    return;
  const QString mcc = QString::fromUtf8(SimHexCursor::fieldText(msg, 0, 32));
  const QString mnc = QString::fromUtf8(SimHexCursor::fieldText(msg, 32, 32));
  ConnectionNeighbour *dial = Neighbourhood::connection();
  if (dial && !mcc.isEmpty() && !mnc.isEmpty())
    dial->resetDefaultProfileWithMcc(mcc, mnc);
}

// True when imsi differs from the IMSI the last profile choice was saved for; a missing
// "SimImsiCode" counts as new. During a reply, the snapshot wins for the current IMSI.
bool InitController::isNewSim(const QString &imsi) {
  if (simIsNewForThisReply_ && imsi == m_IMSI)
    return *simIsNewForThisReply_;
  const QString known = readSimImsiCode();
  return known.isNull() || known != imsi;
}

// Posts "ImsiMatchUssd" once per new card. Saving the code first keeps later replies for the same
// card from posting again.
void InitController::matchUssdCodeAccordImsi(const QString &imsi) {
  if (imsi.isEmpty() || !SettingValue::toBool(settingDict().value(QStringLiteral("ImsiMatchUssdCode"))))
    return;
  if (!isNewSim(imsi))
    return;
  saveSimImsiCode(imsi);
  notificationCenter->postNotificationName(QStringLiteral("ImsiMatchUssd"), this, {{QStringLiteral("IMSI"), imsi}});
}

QString InitController::getPhoneNum() {
  return runtimeObjectForKey(kRTPhoneNumber).toString();
}

// Looks up a number for InitService's IMSI in the configured IMSI-to-number table and posts it
// under the server-reply name. Without a table, an IMSI or a match, nothing is posted.
void InitController::getPhoneNumberByIMSI() {
  ConfigService *config = switches();
  const QString imsi = InitService::sharedInitService()->imsi();
  if (!config->hasImsiPhoneConfig() || imsi.isEmpty())
    return;
  const QString number = config->getPhoneNumWithImsi(imsi);
  if (number.isEmpty())
    return;
  notificationCenter->postNotificationName(QStringLiteral("receivePhoneNumberFromSoapServer"), this,
                                           {{QStringLiteral("receivePhoneNumberFromSoapServer"), number}});
}

void InitController::SetPCDataPathWithIMSI(const QString &imsi) {
  // The IMSI names files: only digits may, so a reply can never point outside the folder.
  if (imsi.isEmpty() || imsi.size() > kImsiFieldWidth ||
      !std::all_of(imsi.cbegin(), imsi.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
    return;
  // The per-card files are named "<IMSI>_phoneBook.plist" and "<IMSI>_dialRecordData.plist".
  if (PhonebookNeighbour *phonebook = Neighbourhood::phonebook())
    phonebook->loadPcPhoneListByImsi(QStringLiteral("%1_%2").arg(imsi, QStringLiteral("phoneBook.plist")));
  if (auto *records = Neighbourhood::records())
    records->loadRecordList(QStringLiteral("%1_%2").arg(imsi, QStringLiteral("dialRecordData.plist")));
}

// Keeps a pending activation SMS pending only when the IMSI's eighth character is '0'. Example:
// "123456701234567" has '0' at index 7, so the flag stays true; any other digit there clears it.
void InitController::checkIfNeedSendActiveSMS(const QString &imsi) {
  QVariantMap sms = settingDict().value(QStringLiteral("SMS")).toMap();
  const QVariant due = sms.value(QStringLiteral("NeedSendActiveSIMCardSMS"));
  // A short IMSI has no eighth character to read the card's state from.
  if (!SettingValue::toBool(due) || imsi.size() < 8)
    return;
  sms.insert(QStringLiteral("NeedSendActiveSIMCardSMS"), imsi.at(7) == QLatin1Char('0'));
  settingDict().insert(QStringLiteral("SMS"), sms);
  saveSettings();
}

// Called for each network-info reply with the domain mode. Only mode 1 or 3, given for "CS_ONLY"
// and "CS_PS", counts.
void InitController::sendActiveSimcardSMS(int mode) {
  QVariantMap sms = settingDict().value(QStringLiteral("SMS")).toMap();
  if (!SettingValue::toBool(sms.value(QStringLiteral("NeedSendActiveSIMCardSMS"))) || (mode != 1 && mode != 3))
    return;
  const QString to = sms.value(QStringLiteral("SendActiveSIMCardSMSTo")).toString();
  const QString text = sms.value(QStringLiteral("SendActiveSIMCardSMSMsg")).toString();
  // Computed before the alert, so a missing number or text still shows the notice once and then
  // stops.
  const bool canSend = !to.isEmpty() && !text.isEmpty();
  // Every registration report comes here: the notice shows once while the card is in.
  if (activeSmsAlertShown_)
    return;
  // Set before the panel opens, so a report arriving while it is open does not open a second one.
  activeSmsAlertShown_ = true;
  NSBeginAlertPanelExt(word(QStringLiteral("Warning")),
                       word(QStringLiteral("It is necessary to active the line for starting to use your MODEM USB.")),
                       word(QStringLiteral("Accept")));
  if (!canSend)
    return;
  auto *messages = Neighbourhood::messages();
  // The saved flag is cleared only after a successful send; a failed send leaves it set in the
  // settings.
  if (!messages || !messages->sendSmsTo(to, text, false, false, true))
    return;
  sms.insert(QStringLiteral("NeedSendActiveSIMCardSMS"), false);
  settingDict().insert(QStringLiteral("SMS"), sms);
  saveSettings();
}

// Runs only when ZUDE_ZEZ is set. It loads the per-card files and marks a not-ready SIM as ready.
// It then either warns about a changed card, or enables the toolbar and records the IMSI under
// "simIMSI".
void InitController::checkIMSIForZUDE() {
  const QVariantMap special = settingDict().value(QStringLiteral("specialSoftVersion")).toMap();
  if (!SettingValue::toBool(special.value(QStringLiteral("ZUDE_ZEZ"))))
    return;
  // Both values are read before anything is written, so they describe the previous card.
  const QVariant stored = settingDict().value(QStringLiteral("IMSI"));
  const QVariant seen = settingDict().value(QStringLiteral("simIMSI"));
  SetPCDataPathWithIMSI(m_IMSI);
  if (m_SimPinState == kSimNotReady)
    setSimStatus(true);
  // True only when a previous "simIMSI" exists and differs; the first card ever gives false in
  // "AlreadyGetSimIMSI".
  const bool changed = seen.isValid() && seen.toString() != m_IMSI;
  // With ZUDE_ZEZ_TK311, a differing card stops here while "IMSI" is already set. "simIMSI" is not
  // updated, so the next reply compares against the old card again.
  if (SettingValue::toBool(special.value(QStringLiteral("ZUDE_ZEZ_TK311"))) && !stored.toString().isEmpty() &&
      seen.toString() != m_IMSI) {
    NSBeginAlertPanelExt(word(QStringLiteral("Warning")),
                         word(QStringLiteral("You have changed the SIM,please restart the software")),
                         word(QStringLiteral("OK")), QString(), [this](int answer, bool closedByRemoval) {
                           // Only answer 1, with closedByRemoval false, re-enables STK and
                           // Internet and switches to the Internet tab.
                           if (answer != 1 || closedByRemoval)
                             return;
                           if (g_MainController) {
                             g_MainController->toolbarSetItemEnable(true, QStringLiteral("STK"));
                             g_MainController->toolbarSetItemEnable(true, QStringLiteral("Internet"));
                           }
                           // Clearing it makes informOtherModulePSDomain skip its updates.
                           dialFunctionEnabledFlag_ = false;
                           notifyChangeTabViewItem(QStringLiteral("Internet"));
                         });
    return;
  }
  if (g_MainController)
    g_MainController->toolbarSetEnable(true);
  settingDict().insert(QStringLiteral("simIMSI"), m_IMSI);
  saveSettings();
  notificationCenter->postNotificationName(QStringLiteral("AlreadyGetSimIMSI"), this,
                                           {{QStringLiteral("imsiInfo"), changed}});
}

// Picks the default profile from the IMSI once per new card, from the full list or the global one,
// as the switches choose.
void InitController::matchApnAccordImsi(const QByteArray &imsi) {
  if (!switches()->isEnableAutoApnMatch() || imsi.isEmpty())
    return;
  const bool byImsi = switches()->isImsiMatchApn();
  if (!byImsi && !switches()->isImsiMatchGlobalApn())
    return;
  // A new SIM is one whose IMSI differs from the one the last choice was made for.
  const bool isNew = isNewSim(m_IMSI);
  // Saved even when the card is unchanged or no connection module exists, so each card is matched
  // at most once.
  saveSimImsiCode(m_IMSI);
  if (!isNew)
    return;
  ConnectionNeighbour *dial = Neighbourhood::connection();
  if (!dial)
    return;
  if (byImsi)
    dial->resetDefaultProfileWithImsiAll(imsi);
  else
    dial->resetGlobalDefaultProfileWithImsi(imsi);
}

void InitController::matchApnAccordMCCAndMNC(const QString &homeMcc, const QString &homeMnc) {
  // The choice waits for the SIM's IMSI, so that it is made once per card.
  if (homeMcc.isEmpty() || homeMnc.isEmpty() || !switches()->isQdonMatchApn() || m_IMSI.isEmpty())
    return;
  // Compares the stored code with the current IMSI directly, without the reply snapshot.
  if (readSimImsiCode() == m_IMSI)
    return;
  saveSimImsiCode(m_IMSI);
  if (auto *dial = Neighbourhood::connection())
    dial->resetDefaultProfileWithMcc(homeMcc, homeMnc);
}

// Resets the profile whenever the serving MCC/MNC changes. "CurrentMCCMNC" is loaded on the first
// call, so the same network seen again after a restart does not reset it.
void InitController::checkAPNMatchWithMCCMNC(const QString &mccmnc) {
  if (!switches()->isEnableAutoApnMatch() || !switches()->isAPNMatchWithMCCMNC() || mccmnc.isEmpty())
    return;
  if (!mccmncForAPNMatchLoaded_) {
    MCCMNCForAPNMatch = settingDict().value(QStringLiteral("CurrentMCCMNC")).toString();
    mccmncForAPNMatchLoaded_ = true;
  }
  if (MCCMNCForAPNMatch == mccmnc)
    return;
  MCCMNCForAPNMatch = mccmnc;
  settingDict().insert(QStringLiteral("CurrentMCCMNC"), mccmnc);
  saveSettings();
  if (auto *dial = Neighbourhood::connection())
    dial->resetDefaultProfileWithMCCMNC(mccmnc);
}

// Runs once the ICCID is known. A pending PIN keep is completed first. With special IMSI roaming,
// the IMSI profile match and the roaming state follow.
void InitController::getIccidNumAfterMatchApnAccordImsi() {
  if (pinAwaitingCardName_ && !iccid().isEmpty()) {
    pinAwaitingCardName_ = false;
    keepPinOnComputer(true);
  }
  if (!switches()->isSpecialImsiRoam() || m_IMSI.isEmpty())
    return;
  matchApnAccordImsi(m_IMSI.toLatin1().left(kImsiFieldWidth));
  if (auto *settings = Neighbourhood::settings())
    settings->setRoamingStateAccordImsi(m_IMSI);
}

// A missing key gives a null string, which isNewSim treats as a new card.
QString InitController::readSimImsiCode() {
  const QVariant code = settingDict().value(QStringLiteral("SimImsiCode"));
  return code.isValid() ? code.toString() : QString();
}

void InitController::saveSimImsiCode(const QString &imsi) {
  settingDict().insert(QStringLiteral("SimImsiCode"), imsi);
  saveSettings();
}
