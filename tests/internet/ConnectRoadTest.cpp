// The connect road end to end: the real window and controllers against the simulated modem,
// over dial-up in both status layouts and over NDIS, with its failures and reconnects.
#include "../mainwindow/MainWindowFixture.h"
#include "ConfigService.h"
#include "DataSessionLayout.h"
#include "DialController.h"
#include "DialRecordController.h"
#include "DialRecordFile.h"
#include "DialRecordTab.h"
#include "MainController.h"
#include "MainWindowNeighbour.h"
#include "ModalQuestions.h"
#include "Neighbourhood.h"
#include "NoWaitingAlertInHandlers.h"
#include "QELAlertPanel.h"
#include "RecordLimitWindows.h"
#include "RecordViews.h"
#include "SettingController.h"
#include "SimulatedModem.h"
#include "StartKnobs.h"
#include "StatisticsView.h"
#include "TextFormats.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <functional>

namespace {
using namespace DataSessionLayout;

QVariantMap profile(const QString &name, const QString &apn) {
  return {{QStringLiteral("provider"), name},
          {QStringLiteral("apnName"), apn},
          {QStringLiteral("telNumber"), QStringLiteral("*99#")},
          {QStringLiteral("pppFlag"), 1}};
}

struct Session {
  QString state, apn, address;
  qulonglong sent = 0, received = 0;
};

class ConnectRoadFixture : public NetworkWindowFixture {
protected:
  QVariantMap extraSettings;
  QVariantMap data{{QStringLiteral("StepMs"), 30}};
  QVariantMap network; // merged over the scenario's network
  QVariantList profiles{profile("Internet", "internet"), profile("Work", "work.apn")};
  QList<Notification> failed;

  QVariantMap settingsOverrides() const override { return extraSettings; }
  void SetUp() override {} // each test sets its settings, then starts
  void TearDown() override {
    DialController::setTimeScale(1.0);
    QELUIController::setUrlOpener({});
    if (parts.window)
      NetworkWindowFixture::TearDown();
  }

  void internet(const QString &key, const QVariant &value) { module(QStringLiteral("Internet"), key, value); }
  void module(const QString &name, const QString &key, const QVariant &value) {
    QVariantMap m = extraSettings.value(name).toMap();
    m.insert(key, value);
    extraSettings.insert(name, m);
  }
  // Answers every question with `responder` from now on; the questions asked are in `answers`.
  void answerWith(ModalQuestions::Responder responder) {
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>(std::move(responder));
  }
  QStringList askedKinds() const {
    QStringList kinds;
    for (const ModalQuestion &q : answers->asked())
      kinds << q.kind;
    return kinds;
  }
  QStringList askedMessages() const {
    QStringList messages;
    for (const ModalQuestion &q : answers->asked())
      messages << q.message;
    return messages;
  }
  static QString w(const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); }

  bool start() {
    NetworkWindowFixture::SetUp();
    Plist::writeFile(dir.filePath(QStringLiteral("ModemList/dialConfig.plist")), profiles);
    QVariantMap scenario;
    Plist::readDictionary(testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sim-ready.plist"),
                          &scenario);
    scenario.insert(QStringLiteral("Data"), data);
    QVariantMap net = scenario.value(QStringLiteral("Network")).toMap();
    for (auto it = network.cbegin(); it != network.cend(); ++it)
      net.insert(it.key(), it.value());
    scenario.insert(QStringLiteral("Network"), net);
    const QString path = testsupport::writePlist(dir.filePath(QStringLiteral("scenario.plist")), scenario);
    DialController::setTimeScale(0.02);
    if (!launch(path))
      return false;
    NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(kConnectFailed), nullptr,
                                                    [this](const Notification &n) { failed << n; });
    return testsupport::waitUntil([] { return g_DialController && g_DialController->isConnectBtnEnabled(); });
  }

  // From now on the addresses the program would open are only recorded, in `opened`.
  QStringList opened;
  void recordOpenedPages() {
    QELUIController::setUrlOpener([this](const QUrl &u) {
      opened << u.toString();
      return true;
    });
  }
  // Connects, lets what follows a connect run, checks, and disconnects again.
  void whileConnected(const std::function<void()> &check) {
    button()->click();
    ASSERT_TRUE(waitStatus(DialController::kConnected));
    QTest::qWait(300);
    check();
    button()->click();
    ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  }

  DialController *dial() const { return g_DialController; }
  QPushButton *button() const { return dial()->m_ConnectButton; }
  Session session() const {
    const QVariantList r = backend->control(QStringLiteral("DataSession"));
    Session s;
    if (r.size() == 5) {
      s.state = r[0].toString();
      s.apn = r[1].toString();
      s.sent = r[2].toULongLong();
      s.received = r[3].toULongLong();
      s.address = r[4].toString();
    }
    return s;
  }
  // How many packages of this pair the modem received.
  int received(int major, int minor) const {
    int n = 0;
    for (const QByteArray &b : backend->received()) {
      UIMsg m;
      if (UIMsg::decode(b, &m) && m.majorId == major && m.minorId == minor)
        ++n;
    }
    return n;
  }
  // Generous: under the sanitizers, eight tests side by side take seconds to connect.
  bool waitStatus(int status, int ms = 15000) const {
    return testsupport::waitUntil([&] { return dial()->connectStatus() == status; }, ms);
  }
  const DialRecordList &records() const { return g_DialRecordController->store().records(); }
  void inject(int minor, const QByteArray &payload) {
    backend->control(QStringLiteral("Inject"),
                     {SimulatedModem::makePackage(kDialMajor, uint16_t(minor), 1, 0, payload, kModule).encode()});
  }
  // A connected session, checked as the tab shows it.
  void expectConnectedFigures() {
    ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->connectTime() >= 1 && dial()->receivedData() > 0; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->receiveSpeed() > 0; }));
    EXPECT_EQ(session().state, "connected");
    EXPECT_NE(dial()->m_ConnectTime->text(), "00:00:00");
    EXPECT_TRUE(dial()->m_FluxForReceive->text().endsWith(" KB")) << dial()->m_FluxForReceive->text().toStdString();
    EXPECT_TRUE(dial()->m_SpeedForReceive->text().endsWith("KB/s"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return dial()->m_IPAddress->text() == "10.64.1.23"; }));
    EXPECT_EQ(dial()->m_ConnectState->text(), Map_Name_Item_of_IndexString(QStringLiteral("Connected")));
    EXPECT_EQ(button()->text(), Map_Name_Item_of_IndexString(QStringLiteral("Disconnect")));
  }
  void expectOneConsistentRecord() {
    ASSERT_TRUE(testsupport::waitUntil([&] { return records().size() == 1; }));
    const DialRecord &r = records().first();
    EXPECT_EQ(r.connectName, "Internet");
    EXPECT_GE(r.connectTime, 1);
    EXPECT_EQ(r.disconnectMs - r.startMs, r.connectTime * 1000);
    EXPECT_GT(r.receiveKB, 0);
  }
};

class ConnectRoadDialUp : public ConnectRoadFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ConnectRoadDialUp, ConnectShowsTheFiguresAndDisconnectStoresOneRecord) {
  const bool newDial = GetParam();
  extraSettings.insert(QStringLiteral("NewDial"), newDial);
  data.insert(QStringLiteral("NewDial"), newDial);
  if (!start())
    GTEST_SKIP() << "no session bus";
  QList<int> statuses;
  NotificationCenter::defaultCenter().addObserver(
      &owner, QString::fromLatin1(kConnectStatusDidChange), nullptr,
      [&statuses](const Notification &n) { statuses << n.userInfo.value(QStringLiteral("ConnectStatus")).toInt(); });
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_EQ(session().apn, "internet");
  expectConnectedFigures();
  EXPECT_TRUE(dial()->manualConnectSucceeded());

  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_EQ(session().state, "idle");
  expectOneConsistentRecord();
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1);
  EXPECT_EQ(received(kDialMajor, kDialDisconnect), 1);
  EXPECT_EQ(statuses, QList<int>({3, 0})); // the passing states are not broadcast
  EXPECT_TRUE(failed.isEmpty()) << "a disconnect by hand is no failure";
  EXPECT_EQ(dial()->m_ConnectTime->text(), "00:00:00");
  EXPECT_EQ(dial()->m_IPAddress->text(), "0.0.0.0");
  EXPECT_TRUE(button()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(ConnectRoadLayouts, ConnectRoadDialUp, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "New" : "Old"; });

TEST_F(ConnectRoadFixture, NdisConnectsByPushesAndAStoppedLinkKeepsItsTime) {
  extraSettings.insert(QStringLiteral("ConnectType"), 1);
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_TRUE(dial()->isConnectTimeRunning());
  expectConnectedFigures();
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_FALSE(dial()->isConnectTimeRunning());
  expectOneConsistentRecord();
  EXPECT_EQ(received(kDialMajor, kNdisConnect), 1);
  EXPECT_EQ(received(kDialMajor, kNdisDisconnect), 1);
}

TEST_F(ConnectRoadFixture, NdisDropStoresItsRecordWithTheEndAtStartPlusTime) {
  extraSettings.insert(QStringLiteral("ConnectType"), 1);
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->connectTime() >= 2; }));
  backend->control(QStringLiteral("DropData"));
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  expectOneConsistentRecord();
  EXPECT_GE(records().first().connectTime, 2);
}

TEST_F(ConnectRoadFixture, FailingApnWithTheCycleTriesTheNextProfile) {
  internet(QStringLiteral("apnCycle"), true);
  internet(QStringLiteral("apnCycleTotal"), 2);
  if (!start())
    GTEST_SKIP() << "no session bus";
  backend->control(QStringLiteral("SetConnectOutcome"), {QStringLiteral("internet"), QStringLiteral("fail")});
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_EQ(session().apn, "work.apn");
  EXPECT_EQ(received(kDialMajor, kDialConnect), 2);
  EXPECT_TRUE(failed.isEmpty());
}

TEST_F(ConnectRoadFixture, FailingApnWithoutTheCyclePostsConnectFailed) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  backend->control(QStringLiteral("SetConnectOutcome"), {QStringLiteral("internet"), QStringLiteral("fail")});
  button()->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !failed.isEmpty(); }));
  EXPECT_EQ(dial()->connectStatus(), DialController::kDisconnected);
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1);
  EXPECT_TRUE(records().isEmpty()) << "a connection that never came up leaves no record";
  EXPECT_TRUE(button()->isEnabled());
}

TEST_F(ConnectRoadFixture, AttachRefusedEndsTheAttempt) {
  internet(QStringLiteral("PSDomainSettings"), true);
  internet(QStringLiteral("AttachPSInterval"), 0.1);
  if (!start())
    GTEST_SKIP() << "no session bus";
  // The network keeps only its circuit domain: the modem refuses the attach.
  backend->control(QStringLiteral("SetRegistration"), {QStringLiteral("CS_ONLY")});
  dial()->DialOption(button());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !failed.isEmpty(); }));
  EXPECT_EQ(received(kDialMajor, kSetNetworkMode), 1);
  EXPECT_EQ(received(kDialMajor, kDialConnect), 0);
  EXPECT_EQ(dial()->connectStatus(), DialController::kDisconnected);
  EXPECT_FALSE(dial()->willConnectToInternet());
  EXPECT_EQ(dial()->m_ConnectState->text(), Map_Name_Item_of_IndexString(QStringLiteral("Idle")));
  EXPECT_TRUE(button()->isEnabled());
}

TEST_F(ConnectRoadFixture, AttachAcceptedDialsAndTheDisconnectDetaches) {
  internet(QStringLiteral("PSDomainSettings"), true);
  internet(QStringLiteral("AttachPSInterval"), 0.1);
  if (!start())
    GTEST_SKIP() << "no session bus";
  // The road's own limit on the modem's attach answer, scaled down with the rest, would be 200 ms:
  // a busy machine's backend answers later than that, and this test is not about that limit.
  DialController::setTimeScale(0.5);
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_EQ(received(kDialMajor, kSetNetworkMode), 1);
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_TRUE(testsupport::waitUntil([&] { return received(kDialMajor, kSetNetworkMode) == 2; }));
}

TEST_F(ConnectRoadFixture, ShortStatusRecordChangesNothing) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  // As long as the old layout's state word, all zeros: read whole it would say "link down".
  inject(kDialStatus, QByteArray(20, '\0'));
  inject(kDialStatus, QByteArray(35, '\0'));
  QTest::qWait(300);
  EXPECT_EQ(dial()->connectStatus(), DialController::kConnected);
  EXPECT_TRUE(failed.isEmpty());
  EXPECT_EQ(session().state, "connected");
}

TEST_F(ConnectRoadFixture, OneConnectPerDialOptionWithTheSmallWindowButton) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  auto *simple = new QPushButton(parts.window);
  dial()->btnConnectSimple = simple;
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("dialOption"), nullptr);
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  QTest::qWait(200);
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1);
  EXPECT_EQ(received(kDialMajor, kDialDisconnect), 0);
  EXPECT_EQ(simple->text(), Map_Name_Item_of_IndexString(QStringLiteral("Internet_btnConnectSimple_Disconnect")));
}

// ---- the question answered, the quit completed, the graph drawn, the failure said ----

TEST_F(ConnectRoadFixture, DisconnectQuestionAnsweredAfterTheLinkDroppedConnectsNothing) {
  internet(QStringLiteral("PopUpDisconnectWaring"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  // While the question is up the network takes the link down; then the user says OK.
  answerWith([this](const ModalQuestion &q) {
    if (q.message == w("Do you want to terminate current connection?")) {
      backend->control(QStringLiteral("DropData"));
      EXPECT_TRUE(waitStatus(DialController::kDisconnected));
    }
    return 1;
  });
  button()->click();
  ASSERT_TRUE(askedMessages().contains(w("Do you want to terminate current connection?")));
  QTest::qWait(500);
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1) << "the OK to a disconnect never connects";
  EXPECT_EQ(dial()->connectStatus(), DialController::kDisconnected);
  EXPECT_EQ(session().state, "idle");
  // The question still works while the link is up.
  answerWith([](const ModalQuestion &) { return 1; });
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_EQ(received(kDialMajor, kDialDisconnect), 1);
}

class QuitRoad : public ConnectRoadFixture, public ::testing::WithParamInterface<int> {};

TEST_P(QuitRoad, QuitWhileConnectedDisconnectsSavesTheRecordAndQuits) {
  extraSettings.insert(QStringLiteral("ConnectType"), GetParam());
  module(QStringLiteral("MAINFORM"), QStringLiteral("CloseAppWihoutQueryConnection"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  int willClose = 0;
  NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("AppWillClose"), nullptr,
                                                  [&willClose](const Notification &) { ++willClose; });
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->connectTime() >= 1; }));
  const QString path = g_DialRecordController->store().path();
  ASSERT_FALSE(path.isEmpty());

  EXPECT_FALSE(parts.mainController->windowShouldClose(nullptr)) << "the window waits for the link";
  EXPECT_TRUE(askedMessages().contains(
      w("It has an active connection.Are you sure you hold fast to finish the applications?")));
  const int disconnect = GetParam() == DialController::kDialUp ? kDialDisconnect : kNdisDisconnect;
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(kDialMajor, disconnect) == 1; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->isQuitRequested() && willClose >= 2; }))
      << "the quit goes on once the link is down";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  DialRecordList stored;
  ASSERT_TRUE(DialRecordFile::parse(file.readAll(), &stored));
  ASSERT_EQ(stored.size(), 1);
  EXPECT_GE(stored.first().connectTime, 1);
}

INSTANTIATE_TEST_SUITE_P(BothRoads, QuitRoad, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param ? "Ndis" : "DialUp"; });

TEST_F(ConnectRoadFixture, QuitWithoutTheSwitchLeavesTheConnectionAlone) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_FALSE(parts.mainController->windowShouldClose(nullptr));
  QTest::qWait(300);
  EXPECT_EQ(received(kDialMajor, kDialDisconnect), 0);
  EXPECT_FALSE(dial()->isQuitRequested());
  EXPECT_EQ(dial()->connectStatus(), DialController::kConnected);
}

TEST_F(ConnectRoadFixture, BothSpeedGraphsDrawTheSameSamplesOnAScaleThatFitsThem) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  auto *statisticsPage = parts.window->findChild<StatisticsTab *>();
  ASSERT_TRUE(statisticsPage);
  statisticsView *statistics = statisticsPage->speedView;
  statisticsView *internetGraph = dial()->speedView;
  ASSERT_TRUE(statistics && internetGraph);
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  ASSERT_TRUE(testsupport::waitUntil([&] { return statistics->pointCount() >= 3; }, 10000));
  EXPECT_EQ(statistics->pointCount(), internetGraph->pointCount());
  for (int slot = 0; slot < statistics->pointCount(); ++slot)
    EXPECT_EQ(statistics->downSpeedSample(slot), internetGraph->downSpeedSample(slot)) << slot;
  // The modem's 2000 and 8000 bytes/s: a few KB/s, drawn on a scale just above them.
  EXPECT_GT(statistics->downSpeedSample(0), 4);
  EXPECT_LE(statistics->rulerValue(), 12);
  EXPECT_GT(statistics->maxDownSpeedValue() / statistics->rulerValue(), 0.5f);
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_EQ(statistics->pointCount(), 0);
  EXPECT_EQ(internetGraph->pointCount(), 0);
}

TEST_F(ConnectRoadFixture, NdisOpensTheStartPageOncePerConnect) {
  extraSettings.insert(QStringLiteral("ConnectType"), 1);
  extraSettings.insert(QStringLiteral("NotAutolaunch"), false);
  extraSettings.insert(QStringLiteral("SettingDefaultItem"), QVariantList{QStringLiteral("Browser")});
  extraSettings.insert(QStringLiteral("BrowserID"), 0);
  recordOpenedPages();
  // The browser list lives beside the settings.
  QDir().mkpath(dir.filePath(QStringLiteral("ModemList")));
  Plist::writeFile(
      dir.filePath(QStringLiteral("ModemList/browserList.plist")),
      QVariantList{QVariantMap{{QStringLiteral("browserdiscription"), QStringLiteral("https://start.example")},
                               {QStringLiteral("DonotOpenTheBrowser"), QStringLiteral("0")}}});
  if (!start())
    GTEST_SKIP() << "no session bus";
  for (int connect = 1; connect <= 2; ++connect)
    ASSERT_NO_FATAL_FAILURE(whileConnected([&] {
      EXPECT_EQ(opened.count(QStringLiteral("https://start.example")), connect) << opened.join(' ').toStdString();
    }));
}

// Out of the box the start-page list holds only a placeholder address: connecting opens nothing,
// and the settings' box says so.
TEST_F(ConnectRoadFixture, TheShippedSettingsOpenNoPageAfterConnecting) {
  recordOpenedPages();
  QDir().mkpath(dir.filePath(QStringLiteral("ModemList")));
  QFile::copy(testsupport::buildBundlePath() + QStringLiteral("/Resources/ModemList/browserList.plist"),
              dir.filePath(QStringLiteral("ModemList/browserList.plist")));
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_NE(g_SettingController, nullptr);
  ASSERT_NE(g_SettingController->btnNotAutolaunch, nullptr);
  EXPECT_TRUE(g_SettingController->btnNotAutolaunch->isChecked());
  ASSERT_NO_FATAL_FAILURE(whileConnected([&] { EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString(); }));
}

TEST_F(ConnectRoadFixture, RoamingWarningAfterConnectingOutsideTheWhiteList) {
  internet(QStringLiteral("alertWhenRoamConnectedAndIsBlackNet"), true);
  internet(QStringLiteral("ForbidRoamingAlert"), true); // no question before the connect
  internet(QStringLiteral("InternetWhiteList"), QVariantMap{{QStringLiteral("Partner"), QStringLiteral("00202")}});
  network.insert(QStringLiteral("Roaming"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([] { return Neighbourhood::deviceStatus()->networkRoamStatus() == 0; }));
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  ASSERT_TRUE(testsupport::waitUntil([&] { return askedMessages().contains(w("connectedNotInWhiteList")); }));
  EXPECT_EQ(askedMessages().count(w("connectedNotInWhiteList")), 1);
  EXPECT_EQ(dial()->connectStatus(), DialController::kConnected) << "a warning, not a disconnect";
}

TEST_F(ConnectRoadFixture, NoRoamingWarningAtHome) {
  internet(QStringLiteral("alertWhenRoamConnectedAndIsBlackNet"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  QTest::qWait(200);
  EXPECT_FALSE(askedMessages().contains(w("connectedNotInWhiteList")));
}

// The account sheet's OK goes on with the checks after it: the operator's APN prompt still asks.
TEST_F(ConnectRoadFixture, AccountSheetOkResumesTheRemainingChecks) {
  internet(QStringLiteral("CheckAPNAccount"), true);
  internet(QStringLiteral("ChangePosForProfile"), true);
  QVariantMap asking = profile("Internet", "internet");
  asking.insert(QStringLiteral("askUsernameFlag"), 1);
  profiles = {asking};
  if (!start())
    GTEST_SKIP() << "no session bus";
  struct Case {
    int promptAnswer;
    int connects;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}}) {
    answerWith([c](const ModalQuestion &q) { return q.kind == QLatin1String("promptOfAPNWin") ? c.promptAnswer : 1; });
    ASSERT_TRUE(button()->isEnabled()) << "the user can ask for this connect";
    button()->click();
    QTest::qWait(400);
    const QStringList kinds = askedKinds();
    ASSERT_GE(kinds.size(), 2);
    EXPECT_EQ(kinds.first(), "checkUernameWin");
    EXPECT_EQ(kinds.at(1), "promptOfAPNWin") << "the prompt follows the account sheet";
    EXPECT_EQ(dial()->promptOfAPNForZIZ_->text(), w("Detail Service Mobile GPRS-Internet"));
    EXPECT_EQ(received(kDialMajor, kDialConnect), c.connects);
    if (c.connects == 0) {
      // The prompt's Cancel gives the button back, and nothing was dialled.
      EXPECT_TRUE(button()->isEnabled());
      EXPECT_TRUE(dial()->isConnectBtnEnabled());
      EXPECT_EQ(dial()->connectStatus(), DialController::kDisconnected);
      EXPECT_EQ(session().state, "idle");
    }
  }
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_TRUE(testsupport::waitUntil([&] { return session().state == "connected"; }));
  EXPECT_EQ(session().apn, "internet");
  EXPECT_TRUE(button()->isEnabled()) << "Disconnect is offered";
}

// The Edit sheet changes the current profile (or deletes it for another): once the management
// sheet closes the modem holds what the page shows, and Connect dials it.
TEST_F(ConnectRoadFixture, EditedCurrentProfileReachesTheModemAndIsDialled) {
  struct Case {
    const char *name;
    bool remove;
    const char *apn; // held by the modem and dialled afterwards
    const char *shown;
  };
  for (const Case c : {Case{"edit", false, "changed.apn", "New1"}, Case{"delete", true, "internet", "Internet"}}) {
    SCOPED_TRACE(c.name);
    profiles = {profile("Internet", "internet"), profile("New1", "new1.apn")};
    extraSettings.insert(QStringLiteral("ProfileID"), 1);
    if (!start())
      GTEST_SKIP() << "no session bus";
    const auto heldApn = [&] { return backend->control(QStringLiteral("DialParams")).value(0).toString(); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return heldApn() == "new1.apn"; }));
    answerWith([&](const ModalQuestion &q) {
      if (q.kind == QLatin1String("dialConfigWindow")) {
        dial()->m_configListView->selectRow(1);
        (c.remove ? dial()->m_DelAPNInfoBtn : dial()->m_editProfileBtn)->click();
      } else if (q.kind == QLatin1String("profileEditWin")) {
        dial()->m_eAPN->setText(QStringLiteral("changed.apn"));
      }
      return 1;
    });
    // The combo box's first item opens the management sheet.
    emit dial()->m_DialConfigList->activated(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return askedKinds().contains("dialConfigWindow"); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return heldApn() == QLatin1String(c.apn); })) << heldApn().toStdString();
    QVariant file;
    Plist::readFile(dir.filePath(QStringLiteral("ModemList/dialConfig.plist")), &file);
    EXPECT_EQ(file.toList().last().toMap().value(QStringLiteral("apnName")).toString(),
              c.remove ? "internet" : "changed.apn");
    EXPECT_EQ(dial()->m_DialConfigList->currentText(), c.shown);
    answerWith([](const ModalQuestion &) { return 1; });
    button()->click();
    ASSERT_TRUE(waitStatus(DialController::kConnected));
    EXPECT_TRUE(testsupport::waitUntil([&] { return session().state == "connected"; }));
    EXPECT_EQ(session().apn, c.apn);
    NetworkWindowFixture::TearDown();
    parts = {};
    failed.clear();
    answers.reset();
  }
}

// A reached data limit with the "ask" action, over NDIS (checked from the modem's pushes) and
// dial-up (checked from the status poll): the question waits on screen, the figures go on, and an
// unplug while it is up closes it and shows the device gone.
TEST_F(ConnectRoadFixture, LimitQuestionWaitsWithoutHoldingBackTheModem) {
  for (int type : {1, 0}) {
    SCOPED_TRACE(type);
    NoWaitingAlertInHandlers noWaiting;
    extraSettings.insert(QStringLiteral("ConnectType"), type);
    module(QStringLiteral("Record"), QStringLiteral("IfSetRecordResetFrequence"), true);
    module(QStringLiteral("Record"), QStringLiteral("recordLimitState"), true);
    module(QStringLiteral("Record"), QStringLiteral("recordDataLimit"), 1);                         // MB
    module(QStringLiteral("Record"), QStringLiteral("recordLimitDisconnect"), QStringLiteral("0")); // ask
    const QString file = dir.filePath(QStringLiteral("ModemList/") + kCMDialRecordFile);
    QFile::remove(file); // the other road's record
    if (!start())
      GTEST_SKIP() << "no session bus";
    answers.reset(); // the question's own window, left open
    button()->click();
    ASSERT_TRUE(waitStatus(DialController::kConnected));
    ASSERT_TRUE(
        backend->control(QStringLiteral("SetDataCounters"), {qulonglong(1000), qulonglong(2 << 20)}).value(0).toBool());
    ASSERT_TRUE(testsupport::waitUntil([] { return ModalQuestions::openQuestionCount() == 1; }));
    const float seen = dial()->receivedData();
    EXPECT_TRUE(testsupport::waitUntil([&] { return dial()->receivedData() > seen; }))
        << "the figures go on while the question is up";
    EXPECT_EQ(dial()->connectStatus(), DialController::kConnected) << "nothing answered yet";

    backend->control(QStringLiteral("Unplug"));
    ASSERT_TRUE(testsupport::waitUntil([] { return ModalQuestions::openQuestionCount() == 0; }))
        << "the unplug closes the question";
    ASSERT_TRUE(waitStatus(DialController::kDisconnected));
    EXPECT_NE(dial()->m_ConnectState->text(), w("Connected"));
    EXPECT_FALSE(button()->isEnabled());
    EXPECT_FALSE(dial()->isConnectTimeRunning());
    EXPECT_EQ(dial()->limitDisconnectRequests(), 0) << "the closed question is no OK";
    // The connection's record is in the file.
    const auto stored = [&] {
      QVariant list;
      Plist::readFile(file, &list);
      return list.toList();
    };
    EXPECT_TRUE(testsupport::waitUntil([&] { return stored().size() == 1; }))
        << "file " << stored().size() << " memory " << records().size();
    EXPECT_GT(stored().value(0).toMap().value(QStringLiteral("receivebyte")).toDouble(), 1024);
    NetworkWindowFixture::TearDown();
    parts = {};
    failed.clear();
  }
}

// The question's OK disconnects once it is answered, from the keyboard, and its record is kept.
TEST_F(ConnectRoadFixture, LimitQuestionAnsweredLaterDisconnects) {
  NoWaitingAlertInHandlers noWaiting;
  extraSettings.insert(QStringLiteral("ConnectType"), 1);
  module(QStringLiteral("Record"), QStringLiteral("IfSetRecordResetFrequence"), true);
  module(QStringLiteral("Record"), QStringLiteral("recordLimitState"), true);
  module(QStringLiteral("Record"), QStringLiteral("recordDataLimit"), 1);
  module(QStringLiteral("Record"), QStringLiteral("recordLimitDisconnect"), QStringLiteral("0"));
  if (!start())
    GTEST_SKIP() << "no session bus";
  answers.reset();
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  backend->control(QStringLiteral("SetDataCounters"), {qulonglong(1000), qulonglong(2 << 20)});
  ASSERT_TRUE(testsupport::waitUntil([] { return ModalQuestions::openQuestionCount() == 1; }));
  QWidget *question = QApplication::activeModalWidget();
  ASSERT_TRUE(question);
  QTest::keyClick(question, Qt::Key_Return);
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_EQ(dial()->limitDisconnectRequests(), 1);
  // The page says why the connection ended.
  EXPECT_TRUE(dial()->text_reachLimitsInfo->isVisibleTo(dial()->viewInternet_));
  EXPECT_EQ(dial()->text_reachLimitsInfo->text(),
            w("Modem has been disconnected because you reached the set Time and Data Volume Limites"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return session().state == "idle"; }));
  EXPECT_TRUE(button()->isEnabled());
  ASSERT_TRUE(testsupport::waitUntil([&] { return records().size() == 1; }));
  QTest::qWait(300);
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 0) << "asked once";
}

// "Every 1 day" from today with a 1.5 h limit: the records before today are not this period's, so
// 30,000 of them ask nothing and the connect goes ahead; two hours today reach the limit.
TEST_F(ConnectRoadFixture, AResetPeriodCountsOnlyTheRecordsSinceItsStart) {
  const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
  struct Case {
    const char *name;
    int count;
    qint64 firstStartFromMidnight; // seconds; each record 60 s, 70 s apart backwards
    bool asks;
  };
  for (const Case c : {Case{"before today", 30000, -70, false}, Case{"today", 2, 10 + 2 * 3600, true}}) {
    SCOPED_TRACE(c.name);
    internet(QStringLiteral("timeLimitWarning"), true);
    module(QStringLiteral("Record"), QStringLiteral("IfSetRecordResetEveryDays"), true);
    module(QStringLiteral("Record"), QStringLiteral("recordResetPeriod"), 0); // 1 day
    module(QStringLiteral("Record"), QStringLiteral("recordResetStartTime"),
           midnight.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    module(QStringLiteral("Record"), QStringLiteral("recordLimitState"), false);
    module(QStringLiteral("Record"), QStringLiteral("recordTimeLimit"), 1.5);
    module(QStringLiteral("Record"), QStringLiteral("recordLimitWarn"), QStringLiteral("1"));
    module(QStringLiteral("Record"), QStringLiteral("recordLimitDisconnect"), QStringLiteral("0"));
    QVariantList older;
    const qint64 seconds = c.asks ? 3600 : 60;
    for (int i = 0; i < c.count; ++i) {
      const QDateTime begin = midnight.addSecs(c.firstStartFromMidnight - qint64(i) * (c.asks ? 3610 : 70));
      older << QVariantMap{
          {"connectname", "Internet"}, {"starttime", begin.toUTC()}, {"disconnecttime", begin.addSecs(seconds).toUTC()},
          {"connecttime", seconds},    {"receivebyte", "100.00"},    {"sendbyte", "10.00"},
          {"localaddr", "10.0.0.2"}};
    }
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("ModemList"))));
    ASSERT_TRUE(Plist::writeFile(dir.filePath(QStringLiteral("ModemList/") + kCMDialRecordFile), older));
    if (!start())
      GTEST_SKIP() << "no session bus";
    answerWith([](const ModalQuestion &) { return 0; });
    button()->click();
    QTest::qWait(300);
    if (c.asks) {
      EXPECT_EQ(askedMessages(), QStringList{w("Pre-set limit has been reached. Do you want to connect anyway?")});
      EXPECT_EQ(received(kDialMajor, kDialConnect), 0) << "Cancel dials nothing";
      EXPECT_EQ(session().state, "idle");
      EXPECT_TRUE(button()->isEnabled());
    } else {
      ASSERT_TRUE(waitStatus(DialController::kConnected));
      ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->connectTime() >= 1; }));
      EXPECT_TRUE(askedMessages().isEmpty()) << askedMessages().join(" | ").toStdString();
      EXPECT_EQ(session().state, "connected");
      button()->click();
      ASSERT_TRUE(waitStatus(DialController::kDisconnected));
      EXPECT_TRUE(testsupport::waitUntil([&] { return records().size() == c.count + 1; }))
          << "the older records stay: " << records().size();
    }
    NetworkWindowFixture::TearDown();
    parts = {};
    failed.clear();
    answers.reset();
  }
}

// A reached period limit whose action is to disconnect: Connect says why and dials nothing, so
// no empty record is left; the next period connects.
TEST_F(ConnectRoadFixture, ConnectAtAReachedLimitSaysWhyAndRecordsNothing) {
  const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
  module(QStringLiteral("Record"), QStringLiteral("IfSetRecordResetFrequence"), true);
  module(QStringLiteral("Record"), QStringLiteral("recordResetPeriod"), QStringLiteral("29"));
  module(QStringLiteral("Record"), QStringLiteral("recordResetStartTime"),
         midnight.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  module(QStringLiteral("Record"), QStringLiteral("recordLimitState"), true);
  module(QStringLiteral("Record"), QStringLiteral("recordDataLimit"), 1); // MB
  module(QStringLiteral("Record"), QStringLiteral("recordLimitDisconnect"), QStringLiteral("1"));
  const QDateTime begin = midnight.addSecs(5);
  const QVariantList used{QVariantMap{{"connectname", "Internet"},
                                      {"starttime", begin.toUTC()},
                                      {"disconnecttime", begin.addSecs(600).toUTC()},
                                      {"connecttime", 600},
                                      {"receivebyte", "2048.00"},
                                      {"sendbyte", "10.00"},
                                      {"localaddr", "10.0.0.2"}}};
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("ModemList"))));
  const QString file = dir.filePath(QStringLiteral("ModemList/") + kCMDialRecordFile);
  ASSERT_TRUE(Plist::writeFile(file, used));
  if (!start())
    GTEST_SKIP() << "no session bus";
  answerWith([](const ModalQuestion &) { return 1; });
  button()->click();
  QTest::qWait(400);
  EXPECT_EQ(askedMessages(), QStringList{w("Dial_LimitReachedNoConnect")});
  EXPECT_EQ(received(kDialMajor, kDialConnect), 0);
  EXPECT_EQ(session().state, "idle");
  EXPECT_EQ(dial()->connectStatus(), DialController::kDisconnected);
  EXPECT_TRUE(button()->isEnabled());
  EXPECT_EQ(records().size(), 1);
  QVariant stored;
  Plist::readFile(file, &stored);
  EXPECT_EQ(stored.toList().size(), 1) << "no empty record";
}

// The operator's figures and notes of the page each have their caption: the month's data, the
// subscriber's number once known, the note on the chosen profile.
TEST_F(ConnectRoadFixture, OperatorFiguresShowWithTheirCaptions) {
  internet(QStringLiteral("DisplayMonthlyData"), true);
  internet(QStringLiteral("ChangePosForProfile"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->resize(800, 547);
  parts.window->show();
  answerWith([](const ModalQuestion &) { return 1; });
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->receivedData() > 0; }));
  ASSERT_TRUE(dial()->monthlyDataLabel_ && dial()->monthlyData_);
  EXPECT_TRUE(testsupport::waitUntil([&] { return dial()->monthlyData_->text().endsWith(QLatin1String("KB")); }))
      << dial()->monthlyData_->text().toStdString();
  EXPECT_EQ(dial()->monthlyDataLabel_->text(), w("Monthly Data:"));
  EXPECT_TRUE(dial()->monthlyDataLabel_->isVisible());
  EXPECT_TRUE(dial()->monthlyData_->isVisible());
  EXPECT_EQ(dial()->monthlyDataLabel_->y(), dial()->monthlyData_->y()) << "the caption stands beside its figure";

  ASSERT_TRUE(dial()->APNNotsForZIZ_);
  EXPECT_TRUE(dial()->APNNotsForZIZ_->isVisible());
  EXPECT_EQ(dial()->APNNotsForZIZ_->text(), w("Detail Service Mobile GPRS-Internet"));

  ASSERT_TRUE(dial()->labelDiagMSISDN_ && dial()->tfdDiagMSISDN_);
  EXPECT_FALSE(dial()->tfdDiagMSISDN_->isVisible()) << "no number yet";
  dial()->setDiagMSISDNValue(QStringLiteral("+491701234567"));
  EXPECT_TRUE(dial()->labelDiagMSISDN_->isVisible());
  EXPECT_EQ(dial()->labelDiagMSISDN_->text(), w("MSISDN:"));
  EXPECT_EQ(dial()->tfdDiagMSISDN_->text(), "+491701234567");
  EXPECT_TRUE(dial()->tfdDiagMSISDN_->isVisible());
}

// With the operator's profile layout every control of the profile and of the figures stands
// whole on the page, at the least window size and at a larger one, with the profile's note and
// without it; the note is read whole.
TEST_F(ConnectRoadFixture, OperatorProfileLayoutKeepsEveryControlOnThePage) {
  internet(QStringLiteral("ChangePosForProfile"), true);
  profiles = {profile("Internet", "internet"), profile("Work", "work.apn"), profile("Third", "third.apn"),
              profile("Fourth", "fourth.apn")};
  if (!start())
    GTEST_SKIP() << "no session bus";
  g_MainController->notifyChangeTabViewItem(QStringLiteral("Internet"));
  parts.window->show();
  QWidget *page = dial()->viewInternet_;
  ASSERT_TRUE(page);
  const auto onPage = [page](QWidget *w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
  for (const QSize size : {QSize(800, 547), QSize(1366, 768)}) {
    parts.window->resize(size);
    for (const int item : {1, 4}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " item " << item);
      dial()->m_DialConfigList->setCurrentIndex(item);
      emit dial()->m_DialConfigList->activated(item);
      ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->APNNotsForZIZ_->isVisibleTo(page) == (item == 1); }));
      QTest::qWait(50); // the layouts settle
      QApplication::processEvents();
      ASSERT_EQ(page->window()->size(), size);
      QList<QWidget *> controls{dial()->Net_DefaultConfiguration,
                                dial()->m_DialConfigList,
                                dial()->Net_TelNumber,
                                dial()->m_TelephoneNumber,
                                dial()->Net_UserName,
                                dial()->m_Username,
                                dial()->Net_Password,
                                dial()->m_Password,
                                dial()->Net_Status,
                                dial()->m_ConnectState,
                                dial()->Net_Send,
                                dial()->Net_Receive,
                                dial()->Net_ConnectTime,
                                dial()->Net_IPAddress,
                                dial()->m_ConnectButton};
      if (item == 1)
        controls << dial()->APNNotsForZIZ_;
      for (QWidget *w : controls) {
        ASSERT_TRUE(w);
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisibleTo(page));
        EXPECT_TRUE(page->rect().contains(onPage(w)))
            << "at " << onPage(w).x() << "," << onPage(w).y() << " " << w->width() << "x" << w->height();
        EXPECT_GE(w->height(), std::min(w->sizeHint().height(), w->minimumSizeHint().height()));
      }
      // The captions stand beside their fields, one row each.
      const std::pair<QWidget *, QWidget *> rows[] = {{dial()->Net_DefaultConfiguration, dial()->m_DialConfigList},
                                                      {dial()->Net_TelNumber, dial()->m_TelephoneNumber},
                                                      {dial()->Net_UserName, dial()->m_Username},
                                                      {dial()->Net_Password, dial()->m_Password}};
      for (const auto &[caption, field] : rows) {
        EXPECT_LT(onPage(caption).right(), onPage(field).left()) << caption->objectName().toStdString();
        EXPECT_TRUE(onPage(caption).intersects(QRect(0, onPage(field).top(), page->width(), field->height())))
            << caption->objectName().toStdString();
      }
      for (size_t i = 1; i < std::size(rows); ++i)
        EXPECT_LE(onPage(rows[i - 1].second).bottom(), onPage(rows[i].second).top());
      if (item == 1) {
        QLabel *note = dial()->APNNotsForZIZ_;
        EXPECT_EQ(note->text(), w("Detail Service Mobile GPRS-Internet"));
        EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "the note is read whole";
        EXPECT_GE(note->width(), note->fontMetrics().horizontalAdvance(note->text().section(QLatin1Char(' '), 0, 0)));
        EXPECT_LE(onPage(dial()->m_Password).bottom(), onPage(note).top()) << "the note follows the fields";
      }
    }
  }
}

// A limit that ends the connection: the 80 % warning the user left open does not stay behind
// the limit's window, and the page says why the connection ended, whole, under the figures, whose
// rows stay on the page.
TEST_F(ConnectRoadFixture, ALimitDisconnectTakesTheWarningAwayAndSaysWhyWhole) {
  NoWaitingAlertInHandlers noWaiting;
  extraSettings.insert(QStringLiteral("ConnectType"), 1);
  module(QStringLiteral("Record"), QStringLiteral("IfSetRecordResetFrequence"), true);
  module(QStringLiteral("Record"), QStringLiteral("recordLimitState"), true);
  module(QStringLiteral("Record"), QStringLiteral("recordDataLimit"), 1);                         // MB
  module(QStringLiteral("Record"), QStringLiteral("recordLimitWarn"), QStringLiteral("1"));       // warn at 80 %
  module(QStringLiteral("Record"), QStringLiteral("recordLimitDisconnect"), QStringLiteral("1")); // at once
  if (!start())
    GTEST_SKIP() << "no session bus";
  g_MainController->notifyChangeTabViewItem(QStringLiteral("Internet"));
  parts.window->resize(800, 547);
  parts.window->show();
  answers.reset(); // the limit windows are the program's own, left open as a user would
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  backend->control(QStringLiteral("SetDataCounters"), {qulonglong(1000), qulonglong(900 * 1024)});
  const auto window = [this](const char *name) { return parts.window->findChild<QDialog *>(QLatin1String(name)); };
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return window("wndLimitWarning") && window("wndLimitWarning")->isVisible(); }));
  backend->control(QStringLiteral("SetDataCounters"), {qulonglong(1000), qulonglong(2 << 20)});
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  ASSERT_TRUE(window("reachLimitsMsg"));
  EXPECT_TRUE(window("reachLimitsMsg")->isVisible());
  EXPECT_FALSE(window("wndLimitWarning")->isVisible()) << "the warning is not left under the limit's window";
  EXPECT_EQ(dial()->limitDisconnectRequests(), 1);
  EXPECT_TRUE(testsupport::waitUntil([&] { return session().state == "idle"; }));
  EXPECT_TRUE(button()->isEnabled());

  QWidget *page = dial()->viewInternet_;
  QLabel *why = dial()->text_reachLimitsInfo;
  QTest::qWait(50);
  QApplication::processEvents();
  const auto onPage = [page](QWidget *w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
  ASSERT_TRUE(why->isVisibleTo(page));
  EXPECT_EQ(why->text(), w("Modem has been disconnected because you reached the set Time and Data Volume Limites"));
  EXPECT_GE(why->height(), why->heightForWidth(why->width())) << "read whole";
  EXPECT_LE(why->heightForWidth(why->width()), 3 * why->fontMetrics().lineSpacing()) << "on a line or two";
  EXPECT_TRUE(page->rect().contains(onPage(why)));
  for (QWidget *row : std::initializer_list<QWidget *>{dial()->Net_Status, dial()->m_ConnectState, dial()->Net_Send,
                                                       dial()->Net_Receive, dial()->Net_ConnectTime,
                                                       dial()->Net_IPAddress, dial()->m_IPAddress, button()}) {
    SCOPED_TRACE(row->objectName().toStdString());
    EXPECT_TRUE(page->rect().contains(onPage(row)));
    EXPECT_FALSE(onPage(row).intersects(onPage(why)));
  }
}

// With IPv6 and the double-PDP settings the Edit window holds the IPv6 fields below the IPv4
// ones: it shrinks to a low screen (the fields scroll), OK and Cancel stay on the screen, and
// Cancel leaves the profile as it was.
TEST_F(ConnectRoadFixture, TheIPv6EditWindowFitsALowScreenWithItsButtons) {
  internet(QStringLiteral("SupportIPv6"), true);
  internet(QStringLiteral("DualPDPSettings"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->show();
  const QRect screen = parts.window->screen()->availableGeometry();
  const int low = std::min(screen.height(), 768); // a laptop's screen, or a lower one
  const QByteArray profilesBefore = [&] {
    QFile f(dir.filePath(QStringLiteral("ModemList/dialConfig.plist")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  bool edited = false;
  answerWith([&](const ModalQuestion &q) {
    if (q.kind == QLatin1String("dialConfigWindow")) {
      dial()->m_configListView->selectRow(1);
      dial()->m_editProfileBtn->click();
      return 1;
    }
    if (q.kind != QLatin1String("profileEditWin"))
      return 1;
    edited = true;
    QDialog *sheet = dial()->m_profileEditWin;
    EXPECT_TRUE(dial()->tabviewIpv6ApnConfig_->isVisibleTo(sheet)) << "the IPv6 fields are offered";
    EXPECT_LE(sheet->minimumSizeHint().height(), low - 100) << "room for the title bar and a panel";
    sheet->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QApplication::processEvents();
    EXPECT_TRUE(screen.contains(sheet->geometry()))
        << sheet->x() << "," << sheet->y() << " " << sheet->width() << "x" << sheet->height();
    for (QPushButton *b : {dial()->m_profileEditOKBtn.data(), dial()->m_profileEditCancelBtn.data()}) {
      EXPECT_TRUE(b->isVisible());
      EXPECT_TRUE(screen.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << b->objectName().toStdString();
      EXPECT_TRUE(sheet->rect().contains(QRect(b->mapTo(sheet, QPoint(0, 0)), b->size())));
    }
    sheet->hide();
    return 0; // Cancel
  });
  emit dial()->m_DialConfigList->activated(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return edited; }));
  QTest::qWait(100);
  QFile f(dir.filePath(QStringLiteral("ModemList/dialConfig.plist")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), profilesBefore) << "Cancel changed nothing";
  EXPECT_TRUE(button()->isEnabled());
}

// The records' notices and the limit's reason are read whole in the skinned alert panel.
TEST_F(ConnectRoadFixture, RecordAndLimitNoticesFitTheAlertPanel) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  QELAlertPanel *panel = QELAlertPanel::shareAlertPanel();
  if (!panel)
    panel = QELAlertPanel::create(&owner); // the skinned panel's default parts
  ASSERT_TRUE(panel && panel->messageLabel());
  QLabel *message = panel->messageLabel();
  for (const QString &text :
       {fillWordedFormat(w("Dial_RecordsFileTooLarge"), {QStringLiteral("dialRecordData.plist")}),
        fillWordedFormat(w("Dial_RecordsNotSaved"), {QStringLiteral("dialRecordData.plist")}),
        w("Dial_LimitReachedNoConnect"), w("Preset limit has been reached. Do you want to disconnect?")}) {
    message->setText(text);
    EXPECT_LE(message->heightForWidth(message->width()), message->height()) << text.toStdString();
  }
}

// The usage limits are pages of the settings window: the start knob and the records tab's
// "Set limit" open them there, and the 25 % box turns off a warning that would fire.
TEST_F(ConnectRoadFixture, LimitPagesLiveInTheSettingsWindow) {
  module(QStringLiteral("Record"), QStringLiteral("RecordResetFlag"), false); // not a first run
  module(QStringLiteral("Record"), QStringLiteral("LimitSetType"), 0);
  module(QStringLiteral("Record"), QStringLiteral("LimitSetValue"), 1); // MB
  module(QStringLiteral("Record"), QStringLiteral("DataLimitSet"), true);
  module(QStringLiteral("Record"), QStringLiteral("WarningForLimit25"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->resize(800, 547);
  parts.window->show();
  const auto mainTab = [] { return g_MainController->tabviewMain->currentWidget()->property("itemIdentifier"); };
  ASSERT_TRUE(g_SettingController);
  for (const char *page : {"Record", "Volume Limit"}) {
    SCOPED_TRACE(page);
    const QStringList errors =
        StartKnobs::apply(QStringLiteral("Setting/") + QLatin1String(page), QString(), g_MainController, {});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
    EXPECT_EQ(mainTab().toString(), "Setting");
    EXPECT_EQ(g_SettingController->currentSettingPage(), page);
  }
  VolumeLimitPage *volume = g_DialRecordController->volumeLimitPage();
  EXPECT_TRUE(volume->isVisible()) << "shown in the settings window";
  EXPECT_EQ(volume->window(), parts.window);
  EXPECT_TRUE(volume->checkBox25LimitWarn_->isVisible());
  EXPECT_EQ(volume->checkBox25LimitWarn_->text(), w("Warn before 25% of the limit is reached"));
  ASSERT_TRUE(volume->checkBox25LimitWarn_->isChecked());
  EXPECT_EQ(g_DialRecordController->recordSettingWindow()->window(), parts.window);

  // The records tab's entry point leads to the same page.
  g_SettingController->openSettingPage(QStringLiteral("System"));
  g_MainController->notifyChangeTabViewItem(QStringLiteral("DialRecord"));
  g_DialRecordController->viewDialRecordTab_->btnSetLimit->click();
  EXPECT_EQ(mainTab().toString(), "Setting");
  EXPECT_EQ(g_SettingController->currentSettingPage(), "Volume Limit");

  volume->checkBox25LimitWarn_->click();
  EXPECT_FALSE(volume->checkBox25LimitWarn_->isChecked());
  answerWith([](const ModalQuestion &) { return 1; });
  EXPECT_TRUE(volume->btnSetRecordApply_->isEnabled());
  volume->btnSetRecordApply_->click();
  EXPECT_FALSE(ConfigService::readValue(QStringLiteral("Record"), QStringLiteral("WarningForLimit25")).toBool())
      << askedMessages().join(" | ").toStdString();
  answerWith([](const ModalQuestion &) { return 1; });
  g_MainController->notifyChangeTabViewItem(QStringLiteral("Internet"));
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  backend->control(QStringLiteral("SetDataCounters"), {qulonglong(1000), qulonglong(300 * 1024)});
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->receivedData() > 290 * 1024; }));
  QTest::qWait(300);
  EXPECT_FALSE(askedMessages().contains(w("Total data is reaching 25 percent of the limit")))
      << "the box turned the warning off";
}

TEST_F(ConnectRoadFixture, ConnectWarningSheetAsksOnceAndItsCancelStops) {
  module(QStringLiteral("Setting"), QStringLiteral("connectWarningsDisplay"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(dial()->wndConnectWarning_);
  answerWith([](const ModalQuestion &) { return 0; });
  button()->click();
  QTest::qWait(300);
  EXPECT_EQ(askedKinds(), QStringList{QStringLiteral("connectWarningWin")});
  EXPECT_EQ(received(kDialMajor, kDialConnect), 0);
  answerWith([](const ModalQuestion &) { return 1; });
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_EQ(askedKinds(), QStringList{QStringLiteral("connectWarningWin")});
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  answerWith([](const ModalQuestion &) { return 1; });
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_TRUE(askedKinds().isEmpty()) << "asked once until the device goes";
}

TEST_F(ConnectRoadFixture, FailedManualConnectSaysWhyOnBothRoads) {
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    extraSettings.insert(QStringLiteral("ConnectType"), type);
    if (!start())
      GTEST_SKIP() << "no session bus";
    backend->control(QStringLiteral("SetConnectOutcome"), {QStringLiteral("internet"), QStringLiteral("fail")});
    button()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !failed.isEmpty() || dial()->connectFailureText().size(); }));
    ASSERT_TRUE(waitStatus(DialController::kDisconnected));
    QTest::qWait(100);
    EXPECT_EQ(dial()->m_ConnectState->text(), w("Dial_ConnectFailed"));
    EXPECT_TRUE(button()->isEnabled());
    // At the window's least size the reason is there whole, and the graph keeps its width.
    parts.window->resize(800, 547);
    parts.window->show();
    QTest::qWait(100);
    QLabel *state = dial()->m_ConnectState;
    ASSERT_TRUE(state->isVisible());
    EXPECT_GE(state->height(), state->heightForWidth(state->width())) << "the reason is cut";
    EXPECT_GE(state->width(), 60);
    EXPECT_GE(dial()->speedView->width(), dial()->speedView->minimumWidth());
    EXPECT_GE(dial()->speedView->width(), state->width() / 2) << "the graph is squeezed";
    NetworkWindowFixture::TearDown();
    parts = {};
    failed.clear();
    answers.reset();
  }
}

TEST_F(ConnectRoadFixture, ConnectUnderWayIsCancelledFromTheButton) {
  data.insert(QStringLiteral("StepMs"), 400); // a slow network: time to change one's mind
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnecting));
  ASSERT_TRUE(testsupport::waitUntil([&] { return button()->isEnabled(); }, 1000));
  EXPECT_EQ(button()->text(), w("Internet_btnConnect_Cancel"));
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected, 8000));
  EXPECT_EQ(received(kDialMajor, kDialDisconnect), 1);
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1);
  EXPECT_TRUE(failed.isEmpty()) << "a cancel is no failure";
  EXPECT_TRUE(records().isEmpty());
  EXPECT_EQ(session().state, "idle");
  EXPECT_NE(dial()->m_ConnectState->text(), w("Dial_ConnectFailed"));
  EXPECT_TRUE(button()->isEnabled());
}

class ReconnectRoad : public ConnectRoadFixture {
protected:
  void allowReconnect(int maxTimes) {
    internet(QStringLiteral("EnableAutoReconnectNotDependOnAutoConnectLable"), true);
    internet(QStringLiteral("MaxReconnectTimes"), maxTimes);
    internet(QStringLiteral("AutoReconnectStartTimeAfterDisconnect"), 5.0);
    extraSettings.insert(QStringLiteral("AutoConnectDelayTime"), 5.0);
  }
};

TEST_F(ReconnectRoad, DropReconnectsAndFailuresStopAfterTheMaximum) {
  allowReconnect(2);
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  backend->control(QStringLiteral("DropData"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(kDialMajor, kDialConnect) == 2; }, 15000));
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_EQ(dial()->reconnectTimes, 0) << "a connection that came up starts the count afresh";

  backend->control(QStringLiteral("SetConnectOutcome"), {QStringLiteral("internet"), QStringLiteral("fail")});
  backend->control(QStringLiteral("DropData"));
  // The state field says the attempts were given up, and how many there were; once the timer
  // of the last one has run out too, no attempt is left to come.
  const QString gaveUp = fillWordedFormat(w("Dial_ConnectFailedGaveUp"), {2});
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return dial()->m_ConnectState->text() == gaveUp && !dial()->isAutoReconnectPending(); }, 30000))
      << dial()->m_ConnectState->text().toStdString();
  EXPECT_EQ(dial()->connectStatus(), DialController::kDisconnected);
  EXPECT_EQ(dial()->reconnectTimes, 2);
  EXPECT_EQ(dial()->m_ConnectState->text(), gaveUp);
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(kDialMajor, kDialConnect) >= 4; }, 15000));
  EXPECT_EQ(received(kDialMajor, kDialConnect), 4) << "no third attempt after two";
}

TEST_F(ReconnectRoad, TwoReconnectCallsMakeOneAttempt) {
  allowReconnect(3);
  if (!start())
    GTEST_SKIP() << "no session bus";
  dial()->reconnect(true);
  dial()->reconnect(true);
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  QTest::qWait(400);
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1);
  EXPECT_EQ(received(kDialMajor, kDialDisconnect), 0);
  EXPECT_FALSE(dial()->manualConnectSucceeded()) << "an automatic connect is no manual one";
}

TEST_F(ReconnectRoad, NdisDropReconnectsWhenAllowed) {
  allowReconnect(3);
  extraSettings.insert(QStringLiteral("ConnectType"), 1);
  internet(QStringLiteral("AutoReconnectForNdis"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  backend->control(QStringLiteral("DropData"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(kDialMajor, kNdisConnect) == 2; }));
  ASSERT_TRUE(waitStatus(DialController::kConnected));
}

TEST_F(ReconnectRoad, ManualDisconnectIsNotUndone) {
  allowReconnect(3);
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  QTest::qWait(400);
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1);
  EXPECT_FALSE(dial()->isAutoReconnectPending());
  EXPECT_TRUE(dial()->hadDoManualDisconnect());
}

} // namespace
