/*
 * Checks that ConfigService reads every operator switch from the settings owned by the shared
 * ConfigManager, falls back to fixed defaults for absent keys, writes only keys the settings
 * already declare, and that SettingValue converts hand-written values. Three tables pair each
 * reader, held as a member-function pointer, with the module and key it should read, and the tests
 * call readers through these pointers in loops. The fixture writes a settings plist into a
 * temporary bundle, builds a ConfigManager over that bundle and installs it as the shared manager,
 * so install must run before any read. TearDown clears the shared manager and resets WordGlobe so
 * that no global state carries into the next test.
 */
#include "ConfigService.h"
#include "ConfigManager.h"
#include "OperatorAddress.h"
#include "Plist.h"
#include "SettingValue.h"
#include "WordGlobe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Pairs one ConfigService reader with the place its value lives; R is the reader's return type, so
// one row shape serves the bool, int and QVariant tables.
template <typename R> struct SwitchCase {
  // Called as (service.*read)(); a reader whose return type or constness differs from R will not
  // compile into its table.
  R (ConfigService::*read)() const;
  // Tests check emptiness with *module, so this must never be null; use "" for a top-level entry.
  const char *module; // empty: a top-level entry
  const char *key;
};

// Every plain switch with the module and key the operators' files use.
const SwitchCase<bool> kBoolSwitches[] = {
    {&ConfigService::isApnWindSheetWindMainChanged_IfJamaicaSkinVersion, "Main",
     "Main_AddNewApnSheetWhenMainWndChanged_IfJamaicaSkinVersion"},
    {&ConfigService::isDisplayCheckSimStatus, "Main", "Main_DisplayCheckSIMStatus"},
    {&ConfigService::isCloseUIIfDeviceRemoved, "Main", "Main_CloseUI_IfDeviceRemoved"},
    {&ConfigService::isFreshStatusViewWhenConnectStatusChanged, "Main", "Main_FreshStatusView_ConnectStatusChanged"},
    {&ConfigService::isFreshStatusViewWhenNewSMSArrive, "Main", "Main_FreshStatusView_NewSMSArrive"},
    {&ConfigService::doNotCloseApp, "Main", "Main_MinimizeMainWnd_IfClickCloseButton"},
    {&ConfigService::makeFavoriteIconHintWindowIntoSubviewOfMainWnd, "Main",
     "Main_addHintWindowIntoMainWnd_IfNeedMoveWithMainWnd"},
    {&ConfigService::isDisplayCheckModemStatus, "Init", "Init_DisplayCheckModemStatus"},
    {&ConfigService::showSpnByNewMethod, "Init", "Init_ShowSpnByNewMethod"},
    {&ConfigService::onlyShowLocalSpnAndHighPriorityThanHomeSpn, "Init",
     "Init_OnlyShowLocalSpn_AndHighPriorityThanHomeSpn"},
    {&ConfigService::isOnlyShowSpnWhenRoamOff, "Init", "Init_OnlyShowBelongtoSpn_WhenRoamOff"},
    {&ConfigService::isSupportDeleteSmsAfterSaveSmsOK, "SMS", "Sms_DeleteSavedSms_AfterSaveOK"},
    {&ConfigService::isSupportArrangeSmsOrderStat, "SMS", "Sms_ArrangeSms_OrderStat"},
    {&ConfigService::isDisplayInboxCountLabelWithUnreadSmsCount, "SMS",
     "Sms_DisplayUnreadSmsCount_WithInboxCountLabel"},
    {&ConfigService::isCheckPCCompacity, "SMS", "Sms_CheckPCCompacity_IfNeeded"},
    {&ConfigService::checkIfShowReadStatus, "SMS", "showReadStatus"},
    {&ConfigService::checkIfSaveBroadCastAsShortMessage, "SMS", "Sms_SaveBroadCastAsSMS_IfNeeded"},
    {&ConfigService::isSupportCheckSmsIsFlowValueSMS, "SMS", "SMS_CheckSmsIsFlowValueSms_ifNeeded"},
    {&ConfigService::isSupportCheckSmsIsRechargeSMS, "SMS", "SMS_CheckSmsIsRechargeSms_ifNeeded"},
    {&ConfigService::isBackUpPcInBoxListBeforeNewSMSArrive, "SMS", "SMS_BackUpPcInBoxList_BeforeNewSMSArrive"},
    {&ConfigService::isGoToSMSPageWhenNewSMSArrives, "SMS", "SMS_GoToSMSPageWhenNewSMSArrives"},
    {&ConfigService::isSupportSetSmsStoreLocWhenClickSavePos, "SMS", "SMS_SetSmsStoreLoc_WhenClickSavePos"},
    {&ConfigService::isSupportSetSmsBrowsePosBySmsStoreLoc, "SMS", "SMS_SetSmsBrowsePos_WhenSmsStoreLocChanged"},
    {&ConfigService::isSupportSelectSMSDefaultBrowsePosWhenOpenSmsUI, "SMS", "SMS_selectDefaultPos_WhenOpenSMSUI"},
    {&ConfigService::isNotShowSMSReportWndWhenHasReportBox, "SMS", "SMS_NotShowSMSReportWnd_WhenHasReportBox"},
    {&ConfigService::getNewMessageBtnIsEnabledFromFileWhenSMSInit, "SMS", "SMS_NewMessageBtnIsEnabled_WhenSMSInit"},
    {&ConfigService::getNewMessageBtnIsEnabledFromFileWhenNetCardUnDetected, "SMS",
     "SMS_NewMessageBtnIsEnabled_WhenNetCardUnDetected"},
    {&ConfigService::isShowSendInfoWndWhenSendSMSFailOnBackGround, "SMS",
     "SMS_ShowSendInfoWnd_WhenSendSMSFailOnBackGround"},
    {&ConfigService::isSendUnreadRechargeSMSToUSSD, "SMS", "SMS_SendUnreadRechargeSMSToUSSD_IfNeeded"},
    {&ConfigService::isNotShowNewSMSWndWithCertainContent, "SMS", "NoShowNewSMSWndWithCertainContent"},
    {&ConfigService::isNotShowSMSReportArrivingTime, "SMS", "SMS_DoNotShowSMSReportArrivingTime_InSMSReportWnd"},
    {&ConfigService::notDisplayWordingForNewBtn, "SMS", "SMS_notDisplayWordingForNewBtn"},
    {&ConfigService::checkIfUSSDEncodeAndDecodeTypeIsGSM7, "USSD", "Ussd_codeTheSendStringWithGSM7_IfUssdModeIsOne"},
    {&ConfigService::isEnableToolbarForZOzava, "USSD", "DisableUSSDToolbarForRAdirer"},
    {&ConfigService::whetherEnableToolbarBasesMatching, "USSD", "USSD_WhetherEnableToolbarBasesMatching"},
    {&ConfigService::selectAppointUssdTabView, "USSD", "USSD_SelectAppointTabView"},
    {&ConfigService::isAppingApnInfoForConnectStateWhenConnected, "Internet",
     "Internet_AppendingApnInfoForConnectStateWhenConnected"},
    {&ConfigService::isDisplayPhoneNumberForRuvoz, "Internet",
     "Internet_IsDisplayPhoneNumber_WhenConnectedOrDisconnected"},
    {&ConfigService::isSavedDataToTheTxtFileToMB, "Internet",
     "Internet_RecordDataUnitWithMB_ifRecordFileSaveTypeIsTxt"},
    {&ConfigService::isDisplayBillboard, "Internet", "Internet_isDisplayBillboard_WhenConnectSuccess"},
    {&ConfigService::isNotShowIPAddressWhenDhcpFailed, "Internet", "Internet_doNotDisplayIPAddress_whenDHCPFailed"},
    {&ConfigService::forbiddenIpv6ApnWhileChooseRas, "Internet", "Internet_ForbiddenIPV6APN_WhileChooseRAS"},
    {&ConfigService::isDisplayWordingForConnectBtn, "Internet", "Internet_notDisplayWordingForConnectBtn"},
    {&ConfigService::displayTooltipForConnectBtn, "Internet", "Internet_displayTooltipForConnectBtn"},
    {&ConfigService::changeLeftValueOfWordingForConnectBtn, "Internet",
     "Internet_ChangeLeftValueOfWording_ForConnectBtn"},
    {&ConfigService::changeConnectStatus, "Internet", "Internet_DisconnectFromInternet_WhenNoSignal"},
    {&ConfigService::isOpenBlowFishEncryptServiceURL, "Internet",
     "Internet_OpenBlowFishEncryptServiceURL_AfterConnected"},
    {&ConfigService::isDisconnectAsk, "Internet", "PopUpDisconnectWaring"},
    {&ConfigService::isTransplantCodeToTestApnMatch, "Internet", "Internet_UseTransplantCodeToTestApnMatch"},
    {&ConfigService::setSearchNetListViewApplyBtnEnable, "Setting", "Setting_SetSearchNetListViewApplyBtnEnable"},
    {&ConfigService::isSetSearchNetMode2GOnly, "Setting", "Setting_SetSearchNetMode2GOnly_IfChoose3GPref"},
    {&ConfigService::isBackupPhoneBookOnly, "Setting", "Setting_BackupAndRestorePhoneBookOnly"},
    {&ConfigService::isSupportSetSMSDefaultStorePosWhenFirstStartUpUI, "Setting",
     "Setting_SetSMSDefaultStore_WhenFirstStartUpUI"},
    {&ConfigService::forbiddenNetCanChooseAndReturnFailedByUI, "Setting",
     "Setting_ForbiddenNetCanChooseAndReturnFailedByUI"},
    {&ConfigService::isRoamingImsiSet, "Setting", "Setting_RoamingImsiSet"},
    {&ConfigService::isCallBarringSetting, "Setting", "Setting_DoNotReadCallBarSetting_IfNoCallBar"},
    {&ConfigService::getCheckUserInformationLen, "PhoneBook", "PhoneBook_IsCheckUserInformationLen"},
    {&ConfigService::isDisplayEditGroupBtn, "PhoneBook", "PhoneBook_isDisplayEditGroupBtn_IfNeedDisplayInSIM"},
    {&ConfigService::isPopupDialog, "PhoneBook", "PhoneBook_PopUpSelectAlertWnd_IfCopyToSim"},
    {&ConfigService::isSupportCaseSensitiveWhenSearch, "PhoneBook", "PhoneBook_caseSensitive_WhenSearch"},
    {&ConfigService::isGoToCallViewWhenIncoming, "Call", "Call_IncomingCallOKClickedGoToCallView"},
    {&ConfigService::isSkinVersionForRAdirer, "", "DifferentWorkingMothodForRadirer"},
    {&ConfigService::setModemAndSimStateStringWhenR27K, "", "ShowModemAndSimStateBasisDeviceStateWhenR27K"},
    {&ConfigService::deviceLockForSettingFunction, "", "DeviceLockSettingFunction"},
    {&ConfigService::isImsiMatchGlobalApn, "", "ImsiMatchGlobalApn"},
    {&ConfigService::isAPNMatchWithMCCMNC, "", "APNMatchWithMCCMNC"},
    {&ConfigService::isQdonMatchApn, "", "QdonMatchApn"},
    {&ConfigService::isImsiMatchApn, "", "ImsiMatchApn"},
    {&ConfigService::isSpecialImsiRoam, "", "SpecialImsiRoam"},
};
// Readers returning int: the tests expect 0 for an absent key and expect a stored 7 to read back
// as 7.
const SwitchCase<int> kIntSwitches[] = {
    {&ConfigService::getURLEncryptPattern, "Main", "Main_EncryptURLPattern_IfNeeded"},
    {&ConfigService::getPassWordLimitLen, "Internet", "Internet_setPasswordLenOfAPN"},
    {&ConfigService::getIsCheckEncipher, "Internet", "Internet_isCheckImsiEncipher"},
    {&ConfigService::getUserEmailLen, "PhoneBook", "PhoneBook_UserEmailLen"},
    {&ConfigService::getUserHomePhoneLen, "PhoneBook", "PhoneBook_UserHomePhoneLen"},
    {&ConfigService::getUserMobilePhoneLen, "PhoneBook", "PhoneBook_UserMobilePhoneLen"},
    {&ConfigService::getUserNameLen, "PhoneBook", "PhoneBook_UserNameLen"},
    {&ConfigService::getUserOfficePhoneNumLen, "PhoneBook", "PhoneBook_UserOfficePhoneLen"},
    {&ConfigService::readDefaultProfileNum, "", "DefaultProfileNum"},
};
// Readers returning the raw setting: an absent key must give an invalid QVariant, and a stored
// nested list must come back equal to what was stored.
const SwitchCase<QVariant> kObjectSwitches[] = {
    {&ConfigService::getMccAndMncData, "Init", "Init_specificMccAndMnc"},
    {&ConfigService::readCustomHomeSPNFromConfig, "Init", "Init_changeHomeSPN_IfMatchedSpecialMCCMNC"},
    {&ConfigService::readCustomSPNFromConfig, "Init", "Init_ChangeAllSPN_IfMatchedSpecialMCCMNC"},
    {&ConfigService::readCustomLocalSPNFromConfig, "Init", "Init_ChangeLocalSPN_IfMatchedSpecialMCCMNC"},
    {&ConfigService::readMCCMNCListFromConfig, "Init", "Init_HideRoamStatus_IfMatchedSpecialMCCMNC"},
    {&ConfigService::readHMCCMNCListNeededHideRoamStatus, "Init", "Init_HideRoamStatus_IfMatchedSpecialHMCCMNC"},
    {&ConfigService::readFixedSPNFromConfig, "Init", "Init_FixedLocalSPN_AccordingBelongMCCMNC"},
    {&ConfigService::readHMCCMNCListNeededChangeSpn, "Init", "Init_SimHMCCMNCList_NeededChangeSPN"},
    {&ConfigService::readCustomBelongSPNFromConfig, "Init", "Init_ChangeBelongSPN_IfMatchedSpecialMCCMNC"},
    {&ConfigService::getArrayContainsSpeicalNumberAndSpeicalStringToReplace, "SMS", "SpecialNumberToHidden"},
    {&ConfigService::readFlowValueSMSJudgeCondition, "SMS", "SMS_FlowValueSMSJudegeConditions"},
    {&ConfigService::readSpecialSMSConfig, "SMS", "SpecialSMS"},
    {&ConfigService::getServerNumberWhenRechargeByUSSD, "USSD", "USSD_ServerNumber_WhenRecharge"},
    {&ConfigService::getParmsForUploadTestTool, "Internet", "Internet_ParmsForUploadTestTool"},
    {&ConfigService::getWebPageAddressesFromFile, "Internet", "Internet_WebPageAddress_NeedCycleDisplay"},
    {&ConfigService::getWebPageDisplayTimerInterval, "Internet", "Internet_SwitchWebTimeValue_WhenDisplayWebPage"},
    {&ConfigService::specialImsiAndIccidMnc, "Setting", "Setting_SpecialImsiAndIccidMnc"},
    {&ConfigService::readDisplayInTheInputBoxSpecialPhoneNum, "Call",
     "Call_SpecialPhoneNumberNeedDisplayInTheInputBox"},
    {&ConfigService::readImsiConfig, "", "IMSI2DialConfigIdx"},
    {&ConfigService::readDefDialCfgs, "", "AllDefaultDialCfg"},
    {&ConfigService::readEntertainTableConfig, "", "EntertainTabelConfig"},
};

// A ModemList folder with a settings file and the shared ConfigManager over it.
class ConfigServiceFixture : public ::testing::Test {
protected:
  // Each test gets a fresh directory, which is deleted with the fixture, so settings files never
  // carry over between tests.
  QTemporaryDir root;
  // Owned here while the shared manager holds only a raw pointer; TearDown clears that pointer
  // before this object is destroyed.
  std::unique_ptr<ConfigManager> config;
  // Given nothing at construction; the tests expect it to use whichever manager is shared at the
  // moment of each call, so one instance sees every install.
  ConfigService service;

  // The file that install writes and onDisk reads back; it lies beneath the Bundle folder that
  // install hands to locationsForBundle.
  QString settingsPath() const { return root.filePath("Bundle/Resources/ModemList/settings.plist"); }
  // Rebuilds the settings from scratch: the previous file is removed and the previous manager is
  // replaced, so nothing from an earlier case survives.
  void install(const QVariantMap &settings) {
    // mkpath creates any missing parent folders and also succeeds when they already exist, so
    // repeated installs are fine.
    QDir().mkpath(root.filePath("Bundle/Resources/ModemList"));
    // Without this step, installing an empty map would leave the previous case's file in place for
    // the new manager to load.
    QFile::remove(settingsPath());
    // An empty map writes no file at all, so SetUp gives a manager that has no settings file.
    if (!settings.isEmpty())
      Plist::writeFile(settingsPath(), settings);
    // The new manager loads the file as it now stands; assigning to the unique_ptr destroys the
    // old manager.
    config = std::make_unique<ConfigManager>(ConfigManager::locationsForBundle(root.filePath("Bundle")));
    // Must follow the construction above, because ConfigService reaches settings only through the
    // shared manager.
    ConfigManager::setSharedConfigManager(config.get());
  }
  // Reads back what was actually saved; the result of readDictionary is not checked, so a failed
  // read shows up only as a mismatch in the comparisons that follow.
  QVariantMap onDisk() const {
    QVariantMap m;
    Plist::readDictionary(settingsPath(), &m);
    return m;
  }
  // Every test starts from a manager with no settings file.
  void SetUp() override { install({}); }
  // Clears the shared pointer before config is destroyed. WordGlobe is reset because the
  // phone-book test loads wording into it globally.
  void TearDown() override {
    ConfigManager::setSharedConfigManager(nullptr);
    WordGlobe::reset();
  }
  // Settings holding `value` at module[key], or at the top level for an empty module.
  static QVariantMap with(const char *module, const char *key, const QVariant &value) {
    // An empty module selects the top level: with("", "ImsiMatchGlobalApn", true) gives
    // {ImsiMatchGlobalApn: true}, while with("SMS", "showReadStatus", true) gives {SMS:
    // {showReadStatus: true}}.
    if (!*module)
      return {{key, value}};
    return {{module, QVariantMap{{key, value}}}};
  }
};

// No settings file at all, as SetUp leaves it: every table reader must give false, 0 or an invalid
// value.
TEST_F(ConfigServiceFixture, AbsentKeysReadAsOffZeroOrNothing) {
  // Each failure message names the key, so a single wrong row stands out inside the loop.
  for (const auto &c : kBoolSwitches)
    EXPECT_FALSE((service.*c.read)()) << c.key;
  for (const auto &c : kIntSwitches)
    EXPECT_EQ((service.*c.read)(), 0) << c.key;
  for (const auto &c : kObjectSwitches)
    EXPECT_FALSE((service.*c.read)().isValid()) << c.key;
  // Ties the three tables to switchTable: if a switch is added there without a row here, or a row
  // is added here without a switch there, this check fails.
  EXPECT_EQ(ConfigService::switchTable().size(),
            std::size(kBoolSwitches) + std::size(kIntSwitches) + std::size(kObjectSwitches));

  // The switches whose absent key means something else.
  EXPECT_EQ(service.getUIModelConfig(), 3);
  // Unlike the tables, these readers have defaults other than off or zero when their key is
  // absent.
  EXPECT_TRUE(service.isEnableAutoApnMatch());
  EXPECT_EQ(service.getSMSDefaultBrowsePosWhenOpenSmsUI(), "AT_PC");
  EXPECT_EQ(service.getSMSDefaultStorePosWhenFirstStartUpUI(), "SetAtPC");
  EXPECT_TRUE(service.getIsSupportMutalsLanguages());
  // With no allow list, any MCC/MNC is accepted.
  EXPECT_TRUE(service.checkMccMncIsRegister("46001"));
  EXPECT_TRUE(service.isDisabledLimits());
  EXPECT_TRUE(service.judgeRecordLastResetTimeWhetherEmptyWhenUIInit());
  EXPECT_FALSE(service.isNeedTestSpeedAtConnected());
  EXPECT_FALSE(service.hasImsiPhoneConfig());
  EXPECT_EQ(service.getStartupViewDelayTime(), 0.0);
  EXPECT_TRUE(service.getUIFont().isEmpty());
  // The two absent cases differ: the font reads as an empty map, while the date format reads as a
  // null string rather than just an empty one.
  EXPECT_TRUE(service.getUIDateFormat().isNull());

  // No settings owner at all reads the same and writes nothing.
  ConfigManager::setSharedConfigManager(nullptr);
  // With no shared manager, reads give the same defaults as with no settings file.
  EXPECT_FALSE(service.isCloseUIIfDeviceRemoved());
  EXPECT_EQ(service.getUIModelConfig(), 3);
  // A writer with nowhere to save reports failure.
  EXPECT_FALSE(service.writeCurrentProfile(1));
}

// Each switch is stored alone in a freshly installed file, so a reader that looks at another
// switch's key reads nothing and fails.
TEST_F(ConfigServiceFixture, EachSwitchReadsItsOwnKeyLive) {
  for (const auto &c : kBoolSwitches) {
    install(with(c.module, c.key, true));
    EXPECT_TRUE((service.*c.read)()) << c.key;
    // Read afresh on every call: an edit in memory counts at once.
    config->getConfiguration() = with(c.module, c.key, false);
    EXPECT_FALSE((service.*c.read)()) << c.key;
  }
  for (const auto &c : kIntSwitches) {
    // 7 differs from the absent default of 0, so a reader that ignores the key cannot pass.
    install(with(c.module, c.key, 7));
    EXPECT_EQ((service.*c.read)(), 7) << c.key;
  }
  for (const auto &c : kObjectSwitches) {
    // A list holding both a string and a map, so the equality check shows the reader returns the
    // value unconverted.
    const QVariant value = QVariantList{"46001", QVariantMap{{"a", 1}}};
    install(with(c.module, c.key, value));
    EXPECT_EQ((service.*c.read)(), value) << c.key;
  }
}

// The key is stored only in places other than the switch's own module, and the reader must still
// report false.
TEST_F(ConfigServiceFixture, AKeyInTheWrongModuleDoesNotCount) {
  for (const auto &c : kBoolSwitches) {
    // A module switch gets its key at the top level and under "Other"; a top-level switch gets it
    // only under "Main". Neither place is where that reader looks.
    QVariantMap settings = *c.module ? QVariantMap{{c.key, true}, {"Other", QVariantMap{{c.key, true}}}}
                                     : QVariantMap{{"Main", QVariantMap{{c.key, true}}}};
    install(settings);
    EXPECT_FALSE((service.*c.read)()) << c.key;
  }
}

TEST_F(ConfigServiceFixture, WritersThatNeedADeclaredKeyTouchNothingWithoutIt) {
  // undeclared lacks the key or its module, or has the module in a form other than a map; declared
  // has it. stored is the value expected at module/key after a successful write.
  struct Case {
    const char *name;
    QVariantMap undeclared;
    QVariantMap declared;
    std::function<bool(ConfigService &)> write;
    QString module, key;
    QVariant stored;
  };
  // A fixed UTC time, so the value read back from the file can be compared exactly.
  const QDateTime when = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
  // The undeclared forms include a missing module, a module that is a string, a module that is a
  // list, and an empty map. Some writers need only their module to exist as a map, while the
  // UI-model, network-mode and SMS-flag writers need the key itself.
  const QList<Case> cases = {
      {"UI model",
       {{"Main", QVariantMap{{"Other", 1}}}},
       {{"Main", QVariantMap{{"Main_UIModel", 1}}}},
       [](ConfigService &s) { return s.saveCurrentUIModel(2); },
       "Main",
       "Main_UIModel",
       2},
      {"preferred network mode",
       {{"Setting", QVariantMap{}}},
       {{"Setting", QVariantMap{{"Setting_CurrentNetPreSys", 0}}}},
       [](ConfigService &s) { return s.saveCurrentNetPreferedMode(3); },
       "Setting",
       "Setting_CurrentNetPreSys",
       3},
      {"SMS store flag",
       {{"Setting", QVariantMap{}}},
       {{"Setting", QVariantMap{{"Setting_SetSMSDefaultStore_WhenFirstStartUpUI", true}}}},
       [](ConfigService &s) { return s.writeSMSStoreLocSettingFlagAfterFirstStartupUI(false); },
       "Setting",
       "Setting_SetSMSDefaultStore_WhenFirstStartUpUI",
       false},
      {"disconnect question",
       {{"Main", QVariantMap{}}},
       {{"Internet", QVariantMap{}}},
       [](ConfigService &s) { return s.writeDisconnectAskState(true); },
       "Internet",
       "PopUpDisconnectWaring",
       true},
      {"record reset time",
       {{"Record", "not a module"}},
       {{"Record", QVariantMap{}}},
       [when](ConfigService &s) { return s.setRecordLastResetTimeValueWhenEmpty(when); },
       "Record",
       "recordLastResetTime",
       when},
      {"record entry",
       {},
       {{"Record", QVariantMap{}}},
       [](ConfigService &s) { return s.setconfigurationForRecordAndWriteToFile("IfSetRecordResetEveryDays", true); },
       "Record",
       "IfSetRecordResetEveryDays",
       true},
      {"IMSI phone number",
       {{"ImsiPhone", QVariantList{"460"}}},
       {{"ImsiPhone", QVariantMap{}}},
       [](ConfigService &s) { return s.setImsi("460011234567890", "+4912345"); },
       "ImsiPhone",
       "460011234567890",
       "+4912345"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Copied because cases is const and the marker must be added.
    QVariantMap undeclared = c.undeclared;
    undeclared.insert("Marker", 1); // keeps the file non-empty
    // Thanks to the marker a file is written, so the unchanged-on-disk check compares against a
    // real file.
    install(undeclared);
    EXPECT_FALSE(c.write(service));
    // Exact map equality: even an empty module added by a failed write would break this.
    EXPECT_EQ(config->getConfiguration(), undeclared);
    EXPECT_EQ(onDisk(), undeclared);

    install(c.declared);
    // An edit another controller made only in memory is written along with it.
    config->setConfigurationByModule("ProfileID", 9);
    // The declared install has no marker, only what the case needs.
    EXPECT_TRUE(c.write(service));
    const QVariantMap disk = onDisk();
    // toMap on a module that is not a map gives an empty map, so a wrongly shaped result reads as
    // an invalid value and fails here.
    EXPECT_EQ(disk.value(c.module).toMap().value(c.key), c.stored);
    EXPECT_EQ(config->getConfigurationByModuleAndKey(c.module, c.key), c.stored);
    // Shows that the writer saves the manager's whole in-memory configuration, not just its own
    // key.
    EXPECT_EQ(disk.value("ProfileID").toInt(), 9);
  }
}

// These writers need nothing declared beforehand; SetUp left no file, so they must create it.
TEST_F(ConfigServiceFixture, TopLevelWritersSaveAtOnce) {
  EXPECT_TRUE(service.writeCurrentProfile(2));
  EXPECT_TRUE(service.writeDefaultProfileNum(4));
  const QVariantMap purchase{{"Step", 1}};
  EXPECT_TRUE(service.writePurchaseProcessListInFile(purchase));
  const QVariantMap disk = onDisk();
  EXPECT_EQ(disk.value("ProfileID").toInt(), 2);
  EXPECT_EQ(disk.value("DefaultProfileNum").toInt(), 4);
  EXPECT_EQ(disk.value("PurchargeBySMS"), purchase);
  // The same values read back through the service's own readers.
  EXPECT_EQ(service.readDefaultProfileNum(), 4);
  EXPECT_EQ(service.readPurchaseProcessList(), purchase);
}

// One settings map covers the switches that do more than read one key as a bool.
TEST_F(ConfigServiceFixture, SwitchesWithTheirOwnRule) {
  install({
      {"Internet", QVariantMap{{"Internet_IsNeedTestSpeedAtConnected", false}, {"ConnectImage", "connect.png"}}},
      {"SMS", QVariantMap{{"SMS_DefaultPos_WhenOpenSMSUI", ""},
                          {"Sms_ReplaceSpecialNumberToSpecialString_IfNeeded", true},
                          {"SpecialNumberToHidden", QVariantList{}}}},
      {"Setting",
       QVariantMap{{"Setting_SMSDefaultStorePos_WhenFirstStartUpUI", "SetAtSIM"}, {"Setting_CurrentNetPreSys", 3}}},
      {"Record", QVariantMap{{"IfSetRecordResetEveryDays", true}, {"recordLastResetTime", 0}}},
      {"AllowMCCMNCList", QVariantList{"46001", 46002}},
      {"SupportLanguages", QVariantList{}},
      {"ImsiPhone", QVariantMap{{"460", "+49"}}},
      {"UIAnimation", QVariantMap{{"ShakeWindow", QVariantMap{{"PinWindow", true}}}}},
      {"MAINFORM", QVariantMap{{"StartupWindow", QVariantMap{{"DisplayCount", 2},
                                                             {"DelayTime", 1.5},
                                                             {"StartupWindow_GetSoftwareVersionString", "YES"}}}}},
      {"Main", QVariantMap{{"Main_UIModel", 1}, {"TextFont", QVariantMap{{"FontName", "Sans"}, {"FontSize", 11}}}}},
      {"EnableAutoApnMatch", false},
      {"CustomDateFormat", "yyyy-MM-dd"},
      {"UIConfig", QVariantMap{{"ToolbarItems", QVariantList{}}}},
  });
  EXPECT_TRUE(service.isNeedTestSpeedAtConnected()) << "present counts, whatever its value";
  EXPECT_EQ(service.getSMSDefaultBrowsePosWhenOpenSmsUI(), "AT_PC") << "the empty string means the default";
  EXPECT_EQ(service.getSMSDefaultStorePosWhenFirstStartUpUI(), "SetAtSIM");
  // The hiding list is empty here; after an entry is added below, the same call returns true.
  EXPECT_FALSE(service.checkIfRepalceSpecialPhoneNumberToSpecialString()) << "nothing to replace";
  EXPECT_FALSE(service.isDisabledLimits());
  // recordLastResetTime is present (0), so it does not count as empty.
  EXPECT_FALSE(service.judgeRecordLastResetTimeWhetherEmptyWhenUIInit());
  // Setting_CurrentNetPreSys is present with the value 3.
  EXPECT_TRUE(service.isSetCurrentNetPreferedMode());
  EXPECT_FALSE(service.checkMccMncIsRegister("46001"));
  EXPECT_TRUE(service.checkMccMncIsRegister("46002")) << "a number is not the text";
  // Both entries are kept whatever their type.
  EXPECT_EQ(service.mccMncArray().size(), 2);
  // An empty language list reads as true; once a single language is listed below, it reads as
  // false.
  EXPECT_TRUE(service.getIsSupportMutalsLanguages()) << "an empty list offers no choice";
  EXPECT_TRUE(service.hasImsiPhoneConfig());
  // Lookup is by exact IMSI key; "461" is absent, so the phone number read for it is a null
  // string.
  EXPECT_TRUE(service.isImsiPhoneDictContainCertainImsi("460"));
  EXPECT_FALSE(service.isImsiPhoneDictContainCertainImsi("461"));
  EXPECT_EQ(service.getPhoneNumWithImsi("460"), "+49");
  EXPECT_TRUE(service.getPhoneNumWithImsi("461").isNull());
  // Read three levels deep, through UIAnimation, ShakeWindow and PinWindow.
  EXPECT_TRUE(service.needShakePinWindow());
  // The string "YES" reads as true, matching SettingValue's rules.
  EXPECT_TRUE(service.startupWindowControlGetSoftwareVersionString());
  EXPECT_EQ(service.getDisplayStartupFlashTimes(), 2);
  EXPECT_DOUBLE_EQ(service.getStartupViewDelayTime(), 1.5);
  EXPECT_EQ(service.getUIModelConfig(), 1);
  EXPECT_EQ(service.getUIFont().value("FontName"), "Sans");
  EXPECT_FALSE(service.isEnableAutoApnMatch());
  EXPECT_EQ(service.getUIDateFormat(), "yyyy-MM-dd");
  EXPECT_TRUE(service.hasToolbarSkinInfo());
  // Reads the given key from the Internet module; an unknown key gives a null string.
  EXPECT_EQ(service.getConnectButtonImageName("ConnectImage"), "connect.png");
  EXPECT_TRUE(service.getConnectButtonImageName("None").isNull());
  EXPECT_EQ(service.getConfigFromRecord("IfSetRecordResetEveryDays"), true);

  // A reference into the manager's map. The QVariant holds the SMS module by value, so it is
  // edited as a copy and assigned back at the end.
  auto &sms = config->getConfiguration()["SMS"];
  QVariantMap smsMap = sms.toMap();
  smsMap.insert("SpecialNumberToHidden", QVariantList{QVariantMap{{"NumberToHidden", "123"}, {"NameToShow", "Op"}}});
  smsMap.insert("SMS_DefaultPos_WhenOpenSMSUI", "AT_SIM");
  // Without this assignment the edits to smsMap would never reach the manager.
  sms = smsMap;
  EXPECT_TRUE(service.checkIfRepalceSpecialPhoneNumberToSpecialString());
  EXPECT_EQ(service.getSMSDefaultBrowsePosWhenOpenSmsUI(), "AT_SIM");
  config->getConfiguration().insert("SupportLanguages", QVariantList{"English"});
  EXPECT_FALSE(service.getIsSupportMutalsLanguages());
  // Removing the allow list brings back the accept-all default.
  config->getConfiguration().remove("AllowMCCMNCList");
  EXPECT_TRUE(service.checkMccMncIsRegister("46001"));
}

// The result depends on which wording file was loaded last, not only on the switch.
TEST_F(ConfigServiceFixture, PhoneBookInversionFollowsTheLoadedArabicWording) {
  install({{"PhoneBook", QVariantMap{{"PhoneBook_InterfaceInversion_AtArabic", true}}}});
  // Both files hold the same single token; only the folder name differs, so the path alone decides
  // the outcome.
  for (const char *folder : {"Arabic", "English"}) {
    QDir().mkpath(root.filePath(QString("Res/%1.lproj").arg(folder)));
    QFile f(root.filePath(QString("Res/%1.lproj/LanguageTokenList.txt").arg(folder)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"a\" = \"b\";");
  }
  // Nothing has been loaded yet in this test, because the previous test's TearDown reset
  // WordGlobe.
  EXPECT_FALSE(service.isSupportInterfaceInversionForPhoneBook()) << "no wording loaded";
  ASSERT_TRUE(Word_Globe_Init(root.filePath("Res/Arabic.lproj/LanguageTokenList.txt")));
  EXPECT_TRUE(service.isSupportInterfaceInversionForPhoneBook());
  // Loading another language turns the inversion off again, so the check follows the latest load.
  ASSERT_TRUE(Word_Globe_Init(root.filePath("Res/English.lproj/LanguageTokenList.txt")));
  EXPECT_FALSE(service.isSupportInterfaceInversionForPhoneBook());
}

// The SOAP address and body are static and need no settings.
TEST(ConfigService, SoapRequestCarriesTheImsi) {
  // The address comes from OperatorAddress::url with the service path appended.
  EXPECT_EQ(ConfigService::getSoapServiceName(), OperatorAddress::url(QStringLiteral("/SPBUUP/SPBService?WSDL")));
  EXPECT_TRUE(ConfigService::getSoapServiceName().startsWith("http://"));
  // The body is a template with a %1 placeholder, which arg fills with the IMSI.
  const QString request = ConfigService::getSoapServiceContent().arg("460011234567890");
  // The request must fit on one line.
  EXPECT_FALSE(request.contains('\n'));
  EXPECT_TRUE(request.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  EXPECT_TRUE(request.contains("<loc:IMSI>460011234567890</loc:IMSI>"));
  EXPECT_TRUE(request.contains("<Username>kel_wadu</Username><Password>kox</Password>"));
}

// No settings are involved; this checks only the shared-instance slot.
TEST(ConfigService, SharedInstanceIsTheInstalledOne) {
  ConfigService mine;
  ConfigService::setSharedConfigService(&mine);
  EXPECT_EQ(ConfigService::sharedConfigService(), &mine);
  ConfigService::setSharedConfigService(nullptr);
  // After clearing, the getter returns some other non-null instance, not null.
  EXPECT_NE(ConfigService::sharedConfigService(), nullptr);
  EXPECT_NE(ConfigService::sharedConfigService(), &mine);
}

// Each case gives the expected toBool and toInt result for one loosely typed value.
TEST(SettingValue, ReadsHandWrittenValues) {
  struct Case {
    QVariant value;
    bool asBool;
    int asInt;
  };
  // Worked cases: 2.9 truncates to 2; -0.5 gives int 0 but bool true; "YES" gives true but int 0;
  // " 12abc" skips the leading space and stops at the first letter, giving 12; "99999999999" and
  // 2^40 clamp to 2147483647; maps, lists and invalid values give false and 0.
  const QList<Case> cases = {
      {true, true, 1},
      {false, false, 0},
      {0, false, 0},
      {qint64(3), true, 3},
      {2.9, true, 2},
      {-0.5, true, 0},
      {"YES", true, 0},
      {"NO", false, 0},
      {"true", true, 0},
      {"false", false, 0},
      {"1", true, 1},
      {"0", false, 0},
      {" 12abc", true, 12},
      {"-7", true, -7},
      {"", false, 0},
      {"99999999999", true, 2147483647},
      {qint64(1) << 40, true, 2147483647},
      {QVariantMap{{"a", 1}}, false, 0},
      {QVariantList{1}, false, 0},
      {QVariant(), false, 0},
  };
  for (const Case &c : cases) {
    // The message prints the value through toString, so maps and lists show as empty text.
    EXPECT_EQ(SettingValue::toBool(c.value), c.asBool) << c.value.toString().toStdString();
    EXPECT_EQ(SettingValue::toInt(c.value), c.asInt) << c.value.toString().toStdString();
  }
  // The leading number is read and trailing text is ignored ("1.5s" gives 1.5); a map gives 0.
  EXPECT_DOUBLE_EQ(SettingValue::toDouble("1.5s"), 1.5);
  EXPECT_DOUBLE_EQ(SettingValue::toDouble(QVariantMap()), 0.0);
}

} // namespace
