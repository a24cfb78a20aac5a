// The updater conversation: the facts it keeps in the update folder, when it sends which
// command, and the commands the stand-in updater receives.
#include "AEMessage.h"
#include "BusNames.h"
#include "ConfigManager.h"
#include "Plist.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fixed instant handed to AEMessage::setClock in SetUp. Every interval and UpdateTime check in
// these tests is measured against it, not the wall clock.
const QDateTime kNow(QDate(2026, 12, 11), QTime(10, 0));

class UpdaterConversation : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString modemList;
  std::unique_ptr<ConfigManager> config;
  std::unique_ptr<AEMessage> updater;
  // Each entry is one command's plist parsed back into a map, in the order the recording sender
  // received it.
  QList<QVariantMap> commands;

  // Prepares the four update files: IMEIInfo, LocalInfo, UpdateCfg.plist and UpdateCfg.ini.
  // LocalInfo gets a KEEP key so the tests can show that keys already there survive writes and
  // travel with commands. The ini starts with the switch at 0.
  void SetUp() override {
    modemList = dir.filePath(QStringLiteral("ModemList"));
    QDir().mkpath(modemList + QStringLiteral("/Update"));
    Plist::writeFile(update("IMEIInfo.plist"), QVariantMap());
    Plist::writeFile(update("LocalInfo.plist"), QVariantMap{{QStringLiteral("KEEP"), QStringLiteral("me")}});
    Plist::writeFile(update("UpdateCfg.plist"), QVariantMap());
    writeIni("ENABLE_UPDATE=0\n");
    AEMessage::setClock([] { return kNow; });
  }
  // The default AEMessage is cleared before the object it points to is destroyed, and the shared
  // ConfigManager is cleared before the fixture's copy is destroyed. The clock goes back to its
  // default.
  void TearDown() override {
    AEMessage::setDefaultAEMessage(nullptr);
    updater.reset();
    ConfigManager::setSharedConfigManager(nullptr);
    AEMessage::setClock({});
    // A test stopped half way still leaves no names behind for the next one.
    qunsetenv("QEL_UI_BUS_NAME");
    qunsetenv("QEL_UPDATER_BUS_NAME");
  }

  QString update(const char *name) const { return modemList + QStringLiteral("/Update/") + QLatin1String(name); }
  // Truncate replaces any earlier content. A failed open ends only this helper; the test then goes
  // on.
  void writeIni(const QByteArray &text) {
    QFile f(update("UpdateCfg.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  QByteArray ini() const {
    QFile f(update("UpdateCfg.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The result of readDictionary is ignored, so a missing or unreadable file reads as an empty
  // map.
  QVariantMap plist(const char *name) const {
    QVariantMap m;
    Plist::readDictionary(update(name), &m);
    return m;
  }
  QVariantMap savedSettings() const {
    QVariantMap m;
    Plist::readDictionary(modemList + QStringLiteral("/settings.plist"), &m);
    return m;
  }
  // Starts the conversation on these settings, commands recorded instead of sent.
  void start(const QVariantMap &settings, bool record = true) {
    Plist::writeFile(modemList + QStringLiteral("/settings.plist"), settings);
    ConfigManager::Locations loc;
    loc.candidates = {modemList};
    config = std::make_unique<ConfigManager>(loc);
    ConfigManager::setSharedConfigManager(config.get());
    updater = std::make_unique<AEMessage>();
    AEMessage::setDefaultAEMessage(updater.get());
    if (record)
      updater->setSender([this](const QByteArray &xml) {
        QVariant v;
        Plist::fromData(xml, &v);
        commands << v.toMap();
        return 0;
      });
  }
  // The program and the stand-in updater under names of this test's own on the session bus; the
  // updater is started from the bundle once the conversation begins.
  void startWithStandIn(const QVariantMap &settings) {
    uiName = testsupport::uniqueBusName(QStringLiteral("ui"));
    updaterName = testsupport::uniqueBusName(QStringLiteral("updater"));
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(uiName));
    qputenv("QEL_UI_BUS_NAME", uiName.toUtf8());
    qputenv("QEL_UPDATER_BUS_NAME", updaterName.toUtf8());
    start(settings, false);
    updater->ApplicationFinishLaunchHook();
  }
  // A new interface is made on each call. It stays invalid until something owns updaterName, which
  // is why the polling test checks isValid() first.
  QDBusInterface standIn() const {
    return QDBusInterface(updaterName, QLatin1String(BusNames::kUpdaterPath),
                          QLatin1String(BusNames::kUpdaterInterface), QDBusConnection::sessionBus());
  }
  // The updater leaves with the program; true once its name is gone.
  bool leaveStandIn() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(uiName);
    const bool left =
        testsupport::waitUntil([&] { return !bus.interface()->isServiceRegistered(updaterName).value(); });
    qunsetenv("QEL_UI_BUS_NAME");
    qunsetenv("QEL_UPDATER_BUS_NAME");
    return left;
  }
  QString uiName, updaterName;

  // A command without CMD_ID counts as 0, because toInt() of a missing value gives 0.
  QList<int> ids() const {
    QList<int> out;
    for (const QVariantMap &c : commands)
      out << c.value(QStringLiteral("CMD_ID")).toInt();
    return out;
  }
};

TEST_F(UpdaterConversation, VersionTextsAreDerivedFromTheTextAfterTheLastV) {
  const QList<std::tuple<QString, QString, QString>> cases = {
      // text, program version, firmware version
      {"V2.1B05", "2.1.05", "2.1.05"},
      {"V2.1", "", "2.1"},
      {"BD_V1.0.0B03", "1.0.0.03", "1.0.0.03"},
      {"V1.0B1B2", "1.0.1B2", "1.0.1B2"},
      {"BUILD 1.0.0", "", ""},
      {"ENDS_WITH_V", "", ""},
      {"", "", ""},
  };
  for (const auto &[text, ui, fw] : cases) {
    EXPECT_EQ(AEMessage::uiVersionFrom(text), ui) << qPrintable(text);
    EXPECT_EQ(AEMessage::firmwareVersionFrom(text), fw) << qPrintable(text);
  }
}

// Days are turned into seconds before now. For example, 29.4 days is 2 540 160 s. 30 days counts
// as past, while 0 and a time in the future (-1) do not.
TEST_F(UpdaterConversation, TheIntervalIsPastAfterThirtyDaysAndAHalf) {
  const QList<std::pair<double, bool>> cases = {{29, false}, {29.4, false}, {30, true},
                                                {31, true},  {0, false},    {-1, false}};
  for (const auto &[days, past] : cases)
    EXPECT_EQ(AEMessage::intervalPassed(kNow.addSecs(qint64(-days * 86400)), kNow), past) << days;
}

// CheckIntervalDays enables the wait, and UpdateTime is 29 or 31 days back. At 31 days every call
// sends. At 29 days dealWithDeviceReady and send_AutoUpdate_Msg send nothing, while init, manual
// and removal still go out. start() makes a fresh config and updater for each pass.
TEST_F(UpdaterConversation, AutomaticMessagesWaitForTheIntervalOthersDoNot) {
  for (const int days : {29, 31}) {
    SCOPED_TRACE(days);
    commands.clear();
    start({{QStringLiteral("AUTOUPDATE_ENABLE"), true},
           {QStringLiteral("CheckIntervalDays"), true},
           {QStringLiteral("UpdateTime"), kNow.addDays(-days)}});
    ASSERT_TRUE(updater->isSupportUpdate());
    updater->send_Init_Msg();
    updater->dealWithDeviceReady(); // device state 3, then the automatic update 2
    updater->send_AutoUpdate_Msg();
    updater->send_ManualUpdate_Msg();
    updater->send_DeviceOut_Msg();
    if (days == 31)
      EXPECT_EQ(ids(), QList<int>({1, 3, 2, 2, 2, 3}));
    else
      EXPECT_EQ(ids(), QList<int>({1, 2, 3})); // the start, the manual update and the removal
  }
  // The manual update's mode, the removal's state.
  EXPECT_EQ(commands.at(commands.size() - 2).value(QStringLiteral("UPDATE_MODE")).toInt(), 1);
  EXPECT_EQ(commands.last().value(QStringLiteral("DEVICE_STATE")).toBool(), false);
  // KEEP comes from LocalInfo.plist, so the removal command carries LocalInfo's content.
  EXPECT_EQ(commands.last().value(QStringLiteral("KEEP")).toString(), QStringLiteral("me"));
}

// With no UpdateTime stored, the interval is not past and the current clock value is saved to
// settings.plist at once.
TEST_F(UpdaterConversation, AFirstIntervalStartIsWrittenAtOnce) {
  start({{QStringLiteral("CheckIntervalDays"), true}});
  EXPECT_TRUE(updater->isSupportUpdate());
  EXPECT_FALSE(updater->isPastIntervalDays());
  EXPECT_EQ(savedSettings().value(QStringLiteral("UpdateTime")).toDateTime(), kNow);
}

// Without UpdateCfg.plist, isSupportUpdate() is false. No command is sent and LocalInfo stays
// unchanged.
TEST_F(UpdaterConversation, WithoutAllFourFilesNothingHappens) {
  QFile::remove(update("UpdateCfg.plist"));
  start({{QStringLiteral("AUTOUPDATE_ENABLE"), true}});
  EXPECT_FALSE(updater->isSupportUpdate());
  updater->send_ManualUpdate_Msg();
  updater->dealWithFirmwareVersion(QStringLiteral("BD_V1.0.0B03"));
  EXPECT_TRUE(commands.isEmpty());
  EXPECT_FALSE(plist("LocalInfo.plist").contains(QStringLiteral("FW")));
}

TEST_F(UpdaterConversation, FactsAreRecordedBesideTheUpdatersOwnKeys) {
  start({});
  updater->dealWithFirmwareVersion(QStringLiteral("BD_V1.0.0B03"));
  updater->dealWithDeviceType(QStringLiteral("QEL-E100"));
  updater->dealWithMCCMNC(QStringLiteral("00101"));
  // An empty MCCMNC must leave the "00101" written just before it.
  updater->dealWithMCCMNC(QString()); // ignored
  updater->dealWithUIVersion();
  const QVariantMap info = plist("LocalInfo.plist");
  EXPECT_EQ(info.value(QStringLiteral("FW")).toString(), QStringLiteral("BD_V1.0.0B03"));
  EXPECT_EQ(info.value(QStringLiteral("FW_VERSION")).toString(), QStringLiteral("1.0.0.03"));
  EXPECT_EQ(info.value(QStringLiteral("DEVICE_TYPE")).toString(), QStringLiteral("QEL-E100"));
  EXPECT_EQ(info.value(QStringLiteral("GP_MCCMNC")).toString(), QStringLiteral("00101"));
  EXPECT_TRUE(info.contains(QStringLiteral("SV")));
  EXPECT_EQ(info.value(QStringLiteral("KEEP")).toString(), QStringLiteral("me"));
}

// An empty IMEI writes nothing. The first real one is stored with IMEI_ISLOCKED, after which a
// later IMEI and setIMEIInfo are refused.
TEST_F(UpdaterConversation, TheFirstImeiIsLockedAndNeverReplaced) {
  start({});
  updater->dealWithIMEI(QString());
  EXPECT_TRUE(plist("IMEIInfo.plist").isEmpty());
  updater->dealWithIMEI(QStringLiteral("350000000000001"));
  updater->dealWithIMEI(QStringLiteral("350000000000002"));
  EXPECT_FALSE(updater->setIMEIInfo({{QStringLiteral("IMEI"), QStringLiteral("x")}}));
  const QVariantMap imei = plist("IMEIInfo.plist");
  EXPECT_EQ(imei.value(QStringLiteral("IMEI")).toString(), QStringLiteral("350000000000001"));
  EXPECT_TRUE(imei.value(QStringLiteral("IMEI_ISLOCKED")).toBool());
  // Commands carry the locked IMEI.
  updater->send_DeviceOut_Msg();
  EXPECT_EQ(commands.last().value(QStringLiteral("UNSIGNED_ID")).toString(), QStringLiteral("350000000000001"));
}

// Worked from the table: blank lines, including a bare CR LF, are dropped, and every kept line
// gets an extra "\n". Only a line that starts with the key is edited, which is why
// AUTO_ENABLE_UPDATE stays 0. CR and LF are removed from the value, and only the edited line loses
// its CR.
TEST_F(UpdaterConversation, IniEditsTouchOnlyTheKeysOwnLine) {
  struct Case {
    const char *name;
    QByteArray before;
    QString key, value;
    QByteArray after;
  };
  const QList<Case> cases = {
      {"switch 0 becomes 1, blank lines dropped, each line then followed by an empty one",
       "ENABLE_UPDATE=0\n\n\r\nServiceURL=http://a\n", "ENABLE_UPDATE=", "1",
       "ENABLE_UPDATE=1\n\nServiceURL=http://a\n\n"},
      {"a longer key that contains it is another setting", "AUTO_ENABLE_UPDATE=0\nENABLE_UPDATE=0\n",
       "ENABLE_UPDATE=", "1", "AUTO_ENABLE_UPDATE=0\n\nENABLE_UPDATE=1\n\n"},
      {"a value cannot add lines", "ServiceURL=old\n", "ServiceURL=", "http://b\r\nENABLE_UPDATE=1",
       "ServiceURL=http://bENABLE_UPDATE=1\n\n"},
      {"CR LF lines keep their CR", "UPDATE_FREQUENCE=14\r\nX=1\r\n", "UPDATE_FREQUENCE=", "30",
       "UPDATE_FREQUENCE=30\n\nX=1\r\n\n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(AEMessage::rewriteIni(c.before, c.key, c.value), c.after) << c.name;

  start({});
  writeIni("ENABLE_UPDATE=0\n\nServiceURL=\n");
  updater->setAutoUpdate(true);
  updater->setServiceAddress(QStringLiteral("http://updates.example"));
  // The file has no UPDATE_FREQUENCE line, and the expected text below shows that this setter adds
  // none.
  updater->setUpdateDuration(14);
  EXPECT_EQ(ini(), QByteArray("ENABLE_UPDATE=1\n\nServiceURL=http://updates.example\n\n"));
}

// The program starts the stand-in updater from the bundle and its commands arrive in order, the
// first ones waiting until the updater owns its name.
TEST_F(UpdaterConversation, TheStandInUpdaterReceivesTheCommandsInOrder) {
  if (!QDBusConnection::sessionBus().isConnected())
    GTEST_SKIP() << "no session bus";
  ASSERT_NO_FATAL_FAILURE(startWithStandIn({{QStringLiteral("AUTOUPDATE_ENABLE"), true}}));
  updater->dealWithDeviceReady();
  updater->send_DeviceOut_Msg();
  QStringList received;
  // The updater's interface is invalid until it owns its name; in that case an empty QDBusMessage
  // yields an invalid reply and an empty list. The loop polls until four commands have arrived.
  const bool got = testsupport::waitUntil([&] {
    QDBusInterface iface = standIn();
    const QDBusReply<QStringList> reply = iface.isValid() ? iface.call(QStringLiteral("Received")) : QDBusMessage();
    received = reply.isValid() ? reply.value() : QStringList();
    return received.size() >= 4;
  });
  // The updater is sent away before the ASSERT, so it leaves even if the wait failed.
  const bool left = leaveStandIn();
  ASSERT_TRUE(got) << received.size();
  QList<int> order;
  QList<bool> states;
  for (const QString &xml : received) {
    QVariant v;
    ASSERT_TRUE(Plist::fromData(xml.toUtf8(), &v));
    order << v.toMap().value(QStringLiteral("CMD_ID")).toInt();
    states << v.toMap().value(QStringLiteral("DEVICE_STATE")).toBool();
  }
  // 1 comes from the launch hook, 3 then 2 from device ready, and the final 3 from the removal.
  // The second command carries a true DEVICE_STATE and the fourth a false one.
  EXPECT_EQ(order, QList<int>({1, 3, 2, 3}));
  EXPECT_EQ(states.value(1), true);
  EXPECT_EQ(states.value(3), false);
  EXPECT_TRUE(left);
}

TEST_F(UpdaterConversation, TheStandInUpdaterAnswersAManualUpdate) {
  if (!QDBusConnection::sessionBus().isConnected())
    GTEST_SKIP() << "no session bus";
  ASSERT_NO_FATAL_FAILURE(startWithStandIn({}));
  QList<std::pair<bool, QVariantMap>> heard;
  // send_ManualUpdate_Msg returns 0 straight away, and the answer comes later through the
  // callback. Each wait below therefore finishes before the updater's behaviour is changed.
  const auto ask = [&] {
    return updater->send_ManualUpdate_Msg([&heard](bool answered, const QString &reply) {
      QVariant v;
      Plist::fromData(reply.toUtf8(), &v);
      heard.append({answered, v.toMap()});
    });
  };
  // No update server stands behind the stand-in at first: it says so, never that this version is
  // the newest.
  EXPECT_EQ(ask(), 0);
  const bool first = testsupport::waitUntil([&] { return heard.size() == 1; });
  standIn().call(QStringLiteral("SetServerAnswers"), true);
  EXPECT_EQ(ask(), 0);
  const bool second = testsupport::waitUntil([&] { return heard.size() == 2; });
  // The updater is told of a newer version; the next question hears of it.
  standIn().call(QStringLiteral("SetOffer"), QStringLiteral("V0.2B01"));
  EXPECT_EQ(ask(), 0);
  const bool third = testsupport::waitUntil([&] { return heard.size() == 3; });
  // Called before the ASSERT so the updater leaves even if one of the waits timed out.
  leaveStandIn();
  ASSERT_TRUE(first && second && third) << heard.size();
  EXPECT_TRUE(heard[0].first);
  EXPECT_EQ(heard[0].second.value(QStringLiteral("RESULT")).toString(), QStringLiteral("NoServer"));
  EXPECT_TRUE(heard[1].first);
  EXPECT_EQ(heard[1].second.value(QStringLiteral("RESULT")).toString(), QStringLiteral("UpToDate"));
  EXPECT_EQ(heard[1].second.value(QStringLiteral("SV")).toString(),
            plist("LocalInfo.plist").value(QStringLiteral("SV")).toString());
  EXPECT_FALSE(heard[1].second.value(QStringLiteral("SV")).toString().isEmpty());
  EXPECT_TRUE(heard[2].first);
  EXPECT_EQ(heard[2].second.value(QStringLiteral("RESULT")).toString(), QStringLiteral("Available"));
  EXPECT_EQ(heard[2].second.value(QStringLiteral("NEW_VERSION")).toString(), QStringLiteral("V0.2B01"));
}

// Commands that wait for an updater that never comes are dropped; one that wanted an answer hears
// that none came.
TEST_F(UpdaterConversation, AManualUpdateForAnUpdaterThatNeverComesHearsNoAnswer) {
  if (!QDBusConnection::sessionBus().isConnected())
    GTEST_SKIP() << "no session bus";
  // No one ever owns this name. The 200 ms wait bounds how long the command is kept before it is
  // dropped.
  UpdaterLink link(testsupport::uniqueBusName(QStringLiteral("nobody")));
  link.setWaitMs(200);
  int told = 0;
  bool answered = true;
  EXPECT_EQ(link.send("<plist/>",
                      [&](bool a, const QString &) {
                        ++told;
                        answered = a;
                      }),
            0);
  // Until the name appears, the command waits in the link rather than being sent.
  EXPECT_EQ(link.waitingCount(), 1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return told > 0; }));
  // Running past every timer shows the callback is not called a second time when a later wait
  // expires.
  ASSERT_TRUE(testsupport::outlastTimers(200)); // any wait the link started has run out
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(answered);
  EXPECT_EQ(link.waitingCount(), 0);
}

} // namespace
