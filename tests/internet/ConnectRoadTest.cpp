// The connect road end to end: the real window and controllers against the simulated modem,
// over dial-up in both status layouts and over NDIS, with its failures and reconnects.
#include "ConnectRoadFixture.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QTimer>
#include <csignal>

namespace {
using namespace DataSessionLayout;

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

// The dial-up road's time comes with the modem's status replies. While the backend answers
// nothing (stopped, before its silence is judged a removal) the modem's link stands as it was:
// the time shown runs on from the connection's start rather than standing still, and the
// modem's own figure takes over again once it answers.
TEST_P(ConnectRoadDialUp, TheConnectionTimeRunsOnWhileTheBackendIsStopped) {
  const bool newDial = GetParam();
  extraSettings.insert(QStringLiteral("NewDial"), newDial);
  data.insert(QStringLiteral("NewDial"), newDial);
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->connectTime() >= 1; }));
  const auto shownSeconds = [&] {
    const QStringList parts = dial()->m_ConnectTime->text().split(u':');
    return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt() : -1;
  };
  const qint64 pid = backend->process().processId();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
  const auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
  // Stopped once every thread of the process has taken the stop.
  ASSERT_TRUE(testsupport::waitUntil([pid] {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
      return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) == "T";
  }));
  const int atStop = shownSeconds();
  ASSERT_GE(atStop, 1);
  EXPECT_TRUE(testsupport::waitUntil([&] { return shownSeconds() >= atStop + 3; }))
      << "the time stood at " << dial()->m_ConnectTime->text().toStdString();
  EXPECT_EQ(dial()->connectStatus(), DialController::kConnected);
  ::kill(pid_t(pid), SIGCONT);
  const int atResume = shownSeconds();
  ASSERT_TRUE(testsupport::waitUntil([&] { return shownSeconds() > atResume; }));
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_EQ(dial()->m_ConnectTime->text(), "00:00:00");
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
  if (!startAttaching())
    GTEST_SKIP() << "no session bus";
  // The network keeps only its circuit domain: the modem refuses the attach.
  backend->control(QStringLiteral("SetRegistration"), {QStringLiteral("CS_ONLY")});
  dial()->DialOption(button());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !failed.isEmpty(); }));
  EXPECT_EQ(received(kDialMajor, kSetNetworkMode), 1);
  EXPECT_EQ(received(kDialMajor, kDialConnect), 0);
  EXPECT_EQ(dial()->connectStatus(), DialController::kDisconnected);
  EXPECT_FALSE(dial()->willConnectToInternet());
  // Connect is offered again, unless the network's word that it has no packet data came first
  // (on a slow run it does): then Connect is grey and the page says why.
  const QString state = dial()->m_ConnectState->text();
  if (button()->isEnabled())
    EXPECT_EQ(state, Map_Name_Item_of_IndexString(QStringLiteral("Idle")));
  else
    EXPECT_EQ(state, Map_Name_Item_of_IndexString(QStringLiteral("Dial_NoPacketService")));
}

// Mend: when the network offers no packet data, Connect is grey and the page says why (it used to
// be an empty state beside a grey button); the service back, Connect is offered again.
TEST_F(ConnectRoadFixture, WithoutPacketDataConnectIsGreyAndThePageSaysWhy) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return button()->isEnabled(); }));
  const QString why = Map_Name_Item_of_IndexString(QStringLiteral("Dial_NoPacketService"));
  ASSERT_FALSE(why.isEmpty());
  backend->control(QStringLiteral("SetRegistration"), {QStringLiteral("CS_ONLY")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return !button()->isEnabled() && dial()->m_ConnectState->text() == why; }))
      << "Connect " << (button()->isEnabled() ? "live" : "grey") << ", the state: \""
      << dial()->m_ConnectState->text().toStdString() << "\"";
  backend->control(QStringLiteral("SetRegistration"), {QStringLiteral("CS_PS")});
  EXPECT_TRUE(testsupport::waitUntil(
      [&] { return button()->isEnabled() && dial()->m_ConnectState->text() == Map_Name_Item_of_IndexString("Idle"); }));
  // A click then connects.
  button()->click();
  EXPECT_TRUE(waitStatus(DialController::kConnected));
}

TEST_F(ConnectRoadFixture, AttachAcceptedDialsAndTheDisconnectDetaches) {
  if (!startAttaching())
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

// The modem answers an attach after the program stopped waiting for it (the road's limit, scaled
// down to 200 ms here): that answer belongs to the attempt given up, not to the next one. A
// refusal meant for the first attempt failed the second, whose own answer let it dial.
TEST_F(ConnectRoadFixture, AnAttachAnsweredAfterTheWaitIsNoLaterAttemptsAnswer) {
  if (!startAttaching())
    GTEST_SKIP() << "no session bus";
  backend->control(QStringLiteral("SetRegistration"), {QStringLiteral("CS_ONLY")});
  backend->control(QStringLiteral("HoldAttachAnswers"), {true});
  dial()->DialOption(button());
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(kDialMajor, kSetNetworkMode) == 1; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !failed.isEmpty(); })) << "the attempt gave up waiting";
  ASSERT_FALSE(dial()->willConnectToInternet());
  // The packet domain back, the second attempt's attach is accepted; both answers come, in order.
  backend->control(QStringLiteral("SetRegistration"), {QStringLiteral("CS_PS")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return button()->isEnabled(); }));
  DialController::setTimeScale(1.0);
  dial()->DialOption(button());
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(kDialMajor, kSetNetworkMode) == 2; }));
  backend->control(QStringLiteral("HoldAttachAnswers"), {false});
  EXPECT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_EQ(failed.size(), 1) << "the first attempt's refusal failed the second";
}

TEST_F(ConnectRoadFixture, ShortStatusRecordChangesNothing) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  // As long as the old layout's state word, all zeros: read whole it would say "link down".
  inject(kDialStatus, QByteArray(20, '\0'));
  inject(kDialStatus, QByteArray(35, '\0'));
  ASSERT_TRUE(settle());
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
  ASSERT_TRUE(settle());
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
  ASSERT_TRUE(testsupport::waitUntil([&] { return session().state == "idle"; }));
  ASSERT_TRUE(settle());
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

// Mend: with no profile to dial with (an empty or unreadable list), Connect dials nothing with an
// empty APN and number: the user is told why and what to do, and the button stays his.
TEST_F(ConnectRoadFixture, ConnectWithoutAProfileDialsNothingAndSaysWhy) {
  profiles.clear();
  if (!start())
    GTEST_SKIP() << "no session bus";
  answerWith([](const ModalQuestion &) { return 1; });
  button()->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return askedMessages().contains(w("Dial_NoProfileNoConnect")); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(received(kDialMajor, kDialConnect), 0);
  EXPECT_EQ(dial()->connectStatus(), DialController::kDisconnected);
  EXPECT_TRUE(dial()->isConnectBtnEnabled());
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
  ASSERT_TRUE(settle());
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
  ASSERT_TRUE(testsupport::waitUntil([&] { return statistics->pointCount() >= 3; }));
  EXPECT_EQ(statistics->pointCount(), internetGraph->pointCount());
  for (int slot = 0; slot < statistics->pointCount(); ++slot)
    EXPECT_EQ(statistics->downSpeedSample(slot), internetGraph->downSpeedSample(slot)) << slot;
  // The modem's 2000 and 8000 bytes/s: a few KB/s, drawn on a scale just above them, however
  // late a busy machine brings the polls.
  EXPECT_GT(statistics->downSpeedSample(0), 4);
  EXPECT_LE(statistics->rulerValue(), 12);
  EXPECT_GE(statistics->rulerValue(), statistics->maxDownSpeedValue());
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
      EXPECT_TRUE(
          testsupport::waitUntil([&] { return opened.count(QStringLiteral("https://start.example")) >= connect; }));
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
  ASSERT_TRUE(settle());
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
    // The road has ended when both questions were asked and the connect it owes (if any) went out.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return askedKinds().size() >= 2 && received(kDialMajor, kDialConnect) >= c.connects; }));
    ASSERT_TRUE(settle());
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
        dial()->editForm_.apn->setText(QStringLiteral("changed.apn"));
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
  ASSERT_TRUE(settle());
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
  // The sanitizer build reads a quarter of the long list, as its other long-list tests do.
  const int longList = testsupport::kUnderAsan ? 7500 : 30000;
  for (const Case c : {Case{"before today", longList, -70, false}, Case{"today", 2, 10 + 2 * 3600, true}}) {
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
    if (c.asks) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return !askedMessages().isEmpty() && button()->isEnabled(); }));
      ASSERT_TRUE(settle());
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
  ASSERT_TRUE(testsupport::waitUntil([&] { return !askedMessages().isEmpty() && button()->isEnabled(); }));
  ASSERT_TRUE(settle());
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
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(kDialMajor, kDialConnect) == 2; }));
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
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(kDialMajor, kDialConnect) >= 4; }));
  EXPECT_EQ(received(kDialMajor, kDialConnect), 4) << "no third attempt after two";
}

TEST_F(ReconnectRoad, TwoReconnectCallsMakeOneAttempt) {
  allowReconnect(3);
  if (!start())
    GTEST_SKIP() << "no session bus";
  dial()->reconnect(true);
  dial()->reconnect(true);
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  // Nothing owed: no attempt waits on its timer, and every package up to now was handled.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !dial()->isAutoReconnectPending() && !dial()->isDoingConnect(); }));
  ASSERT_TRUE(settle());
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

// Mend: with "Ask before disconnecting", the network takes the link down while the question is
// up and the drop sets the automatic reconnect going; the user's OK, given before the reconnect's
// wait ran out, still stands for "down": nothing is owed and nothing is dialled again.
TEST_F(ReconnectRoad, AnOkToTheDisconnectQuestionAfterADropStopsTheReconnect) {
  allowReconnect(3);
  // The reconnect waits far longer than any answer takes, however busy the machine.
  internet(QStringLiteral("AutoReconnectStartTimeAfterDisconnect"), 600.0);
  internet(QStringLiteral("PopUpDisconnectWaring"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  bool reconnectOwed = false;
  answerWith([&](const ModalQuestion &q) {
    if (q.message == w("Do you want to terminate current connection?")) {
      backend->control(QStringLiteral("DropData"));
      EXPECT_TRUE(waitStatus(DialController::kDisconnected));
      reconnectOwed = testsupport::waitUntil([&] { return dial()->isAutoReconnectPending(); });
    }
    return 1;
  });
  button()->click();
  ASSERT_TRUE(askedMessages().contains(w("Do you want to terminate current connection?")));
  EXPECT_TRUE(reconnectOwed) << "the drop set no reconnect going: the test shows nothing";
  EXPECT_FALSE(dial()->isAutoReconnectPending()) << "the OK left the reconnect owed";
  EXPECT_TRUE(dial()->hadDoManualDisconnect());
  ASSERT_TRUE(settle());
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1);
  EXPECT_EQ(dial()->connectStatus(), DialController::kDisconnected);
}

// Mend: with "Ask before disconnecting", a link that ends while "terminate?" is up (a reached
// limit's own disconnect, the network's drop) takes the question along: it does not stay open
// over an idle page. The user's Disconnect still stands: nothing is dialled again for the drop.
// Real windows: a script answers at once and cannot show a question left open.
class LinkEndsUnderTheQuestion : public ReconnectRoad, public ::testing::WithParamInterface<const char *> {};

TEST_P(LinkEndsUnderTheQuestion, TheDisconnectQuestionGoesWithTheLink) {
  const QString how = QString::fromLatin1(GetParam());
  allowReconnect(3);
  internet(QStringLiteral("AutoReconnectStartTimeAfterDisconnect"), 600.0);
  internet(QStringLiteral("PopUpDisconnectWaring"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  answers.reset();
  // Nothing an earlier test left open stands for this question.
  ModalQuestions::endTeardown();
  ModalQuestions::closeAllQuestions();
  // Driven from the question's own loop: a tick acts once the question is up, then sees whether
  // the program closed it. Should it stay, the tick closes it some while after the link went, so
  // that a failing run ends.
  bool asked = false;
  int phase = 0;
  const int openBefore = ModalQuestions::openQuestionCount();
  int ticksAfterTheLink = 0;
  QTimer tick;
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, &owner, [&] {
    if (phase == 0 && ModalQuestions::openQuestionCount() > openBefore) {
      asked = true;
      phase = 1;
      if (how == QLatin1String("limit"))
        dial()->limitDisconnect();
      else
        backend->control(QStringLiteral("DropData"));
    } else if (phase == 1 && dial()->connectStatus() == DialController::kDisconnected && ++ticksAfterTheLink > 500) {
      phase = 2;
      ModalQuestions::closeAllQuestions();
    }
  });
  tick.start();
  button()->click();
  tick.stop();
  // The question ended, and not by the test's hand.
  const bool closedWithTheLink = asked && phase == 1;
  EXPECT_TRUE(asked);
  EXPECT_TRUE(closedWithTheLink) << "\"terminate?\" stayed open after the link ended";
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_FALSE(dial()->isAutoReconnectPending()) << "the user's Disconnect was dropped";
  ASSERT_TRUE(settle());
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1);
  EXPECT_EQ(dial()->connectStatus(), DialController::kDisconnected);
}

INSTANTIATE_TEST_SUITE_P(Ends, LinkEndsUnderTheQuestion, ::testing::Values("limit", "drop"));

// Mend: while "start the autoconnect function?" is open the tick is not yet the user's choice: a
// drop then reconnects nothing, and Cancel leaves the link down (the drop used to reconnect at
// once through the tick asked about, and Cancel left that link up).
TEST_F(ReconnectRoad, TheAutoConnectTickActsOnlyOnceConfirmed) {
  internet(QStringLiteral("MaxReconnectTimes"), 3);
  internet(QStringLiteral("AutoReconnectStartTimeAfterDisconnect"), 600.0);
  internet(QStringLiteral("DefaultAutoConnect"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_NE(g_SettingController, nullptr);
  QCheckBox *box = g_SettingController->btnAutoConnect;
  ASSERT_NE(box, nullptr);
  box->setChecked(false);
  g_SettingController->setAutoConnectBtnEnable(true);
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  bool allowedWhileAsked = true;
  bool pendingWhileAsked = true;
  answerWith([&](const ModalQuestion &q) {
    if (q.message != w("Do you start the autoconnect function?"))
      return 1;
    allowedWhileAsked = g_SettingController->allowAutoConnect();
    backend->control(QStringLiteral("DropData"));
    EXPECT_TRUE(waitStatus(DialController::kDisconnected));
    EXPECT_TRUE(settle());
    pendingWhileAsked = dial()->isAutoReconnectPending();
    return 0;
  });
  box->click();
  ASSERT_TRUE(askedMessages().contains(w("Do you start the autoconnect function?")));
  EXPECT_FALSE(allowedWhileAsked) << "the tick asked about counted before the answer";
  EXPECT_FALSE(pendingWhileAsked) << "the drop reconnected through the tick asked about";
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(g_SettingController->allowAutoConnect());
  ASSERT_TRUE(settle());
  EXPECT_FALSE(dial()->isAutoReconnectPending());
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1);
  EXPECT_EQ(dial()->connectStatus(), DialController::kDisconnected);
}

// Mend: an automatic attempt asked for while a link is up (a second report of the same drop,
// a registration that comes back) used to find the link up when its time came and wait again,
// every ten seconds for as long as the link stood; one still waiting when the user took the link
// down stayed owed after it.
TEST_F(ReconnectRoad, AnAttemptDueWhileTheLinkIsUpIsSpentAndAManualDisconnectOwesNone) {
  allowReconnect(3);
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  dial()->reconnect(true);
  ASSERT_TRUE(dial()->isAutoReconnectPending());
  EXPECT_TRUE(testsupport::waitUntil([&] { return !dial()->isAutoReconnectPending(); }))
      << "the attempt keeps coming round while the link is up";
  EXPECT_EQ(dial()->connectStatus(), DialController::kConnected);
  // One that waits far longer than the user takes: the user's disconnect drops it.
  DialController::setTimeScale(100.0);
  dial()->reconnect(true);
  DialController::setTimeScale(0.02);
  ASSERT_TRUE(dial()->isAutoReconnectPending());
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_FALSE(dial()->isAutoReconnectPending()) << "owed after the user took the link down";
  ASSERT_TRUE(settle());
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1);
}

TEST_F(ReconnectRoad, ManualDisconnectIsNotUndone) {
  allowReconnect(3);
  if (!start())
    GTEST_SKIP() << "no session bus";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  ASSERT_TRUE(settle());
  EXPECT_EQ(received(kDialMajor, kDialConnect), 1);
  EXPECT_FALSE(dial()->isAutoReconnectPending());
  EXPECT_TRUE(dial()->hadDoManualDisconnect());
}

} // namespace
