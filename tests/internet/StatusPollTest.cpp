// The connection's status poll against a backend that takes its calls late, as a busy machine
// runs it: the poll asks without waiting, and the answers are taken whenever they come.
#include "ConnectRoadFixture.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class StatusPoll : public ConnectRoadFixture {
protected:
  // The window against a backend that answers while `hold` exists and holds every answer while it
  // is gone. False without a session bus.
  bool startWithAnswersHeldBy(const QString &hold) {
    QFile(hold).open(QIODevice::WriteOnly);
    qputenv("QEL_BACKEND_ANSWER_HOLD_FILE", hold.toUtf8());
    const bool started = start();
    qunsetenv("QEL_BACKEND_ANSWER_HOLD_FILE");
    return started;
  }
};

TEST_F(StatusPoll, AStatusPollAnsweredLateHoldsNeitherTheWindowNorTheConnection) {
  QTemporaryDir holdDir;
  const QString hold = holdDir.filePath(QStringLiteral("answer"));
  if (!startWithAnswersHeldBy(hold))
    GTEST_SKIP() << "no session bus";
  // The start's own conversation (the settings' reads, each answer asking the next) is over
  // before the backend is held. Asked before connecting: once connected, the poll asks every
  // second, and on a busy machine no round of the check would ever see the modem asked nothing.
  ASSERT_TRUE(quiet());
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  const int lateBefore = center->lateAnswers();

  QFile::remove(hold);
  // A dozen ticks of the poll (two requests each) go by while the backend takes none: longer than
  // any send would wait, and the window ran every tick.
  ASSERT_TRUE(testsupport::waitUntil([&] { return link->answersOwed() >= 24; }));
  EXPECT_TRUE(QFileInfo::exists(hold + QStringLiteral(".reached")));
  // Had the poll waited, each of its requests would have waited out the link's second. Another
  // part's request made while the answers are held (the signal's, the statistics') still may.
  EXPECT_LT(center->lateAnswers() - lateBefore, 4) << "the poll's requests waited for the backend";
  EXPECT_EQ(dial()->connectStatus(), DialController::kConnected);

  QFile(hold).open(QIODevice::WriteOnly);
  ASSERT_TRUE(testsupport::waitUntil([&] { return link->answersOwed() == 0; }));
  EXPECT_EQ(session().state, "connected") << "the backend was not ended";
  const int time = dial()->connectTime();
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->connectTime() > time; })) << "the figures come again";
  EXPECT_EQ(dial()->connectStatus(), DialController::kConnected);
  EXPECT_TRUE(failed.isEmpty());
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_EQ(session().state, "idle");
}

// The requests a timer makes (the reconnect after a drop) go out the same way while the backend
// takes its calls late: each would have held the window for the link's second and counted as a
// late answer; the backend takes them once it gets to them, and the connection comes up.
TEST_F(StatusPoll, ATimersReconnectSentWhileTheBackendIsLateHoldsNothing) {
  internet(QStringLiteral("EnableAutoReconnectNotDependOnAutoConnectLable"), true);
  internet(QStringLiteral("MaxReconnectTimes"), 2);
  internet(QStringLiteral("AutoReconnectStartTimeAfterDisconnect"), 100.0);
  extraSettings.insert(QStringLiteral("AutoConnectDelayTime"), 5.0);
  QTemporaryDir holdDir;
  const QString hold = holdDir.filePath(QStringLiteral("answer"));
  if (!startWithAnswersHeldBy(hold))
    GTEST_SKIP() << "no session bus";
  // The start's own conversation (the settings' reads, each answer asking the next) is over
  // before the backend is held: only the reconnect's requests are measured. Asked before
  // connecting, while no poll asks every second.
  ASSERT_TRUE(quiet());
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  const int lateBefore = center->lateAnswers();

  // The link drops; while the reconnect's timer runs the backend stops taking calls, and the
  // timer asks again.
  backend->control(QStringLiteral("DropData"));
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  QFile::remove(hold);
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->connectStatus() == DialController::kConnecting; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return link->answersOwed() >= 4; }));
  EXPECT_EQ(center->lateAnswers() - lateBefore, 0) << "the reconnect's requests waited for the backend";
  QFile(hold).open(QIODevice::WriteOnly);
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(kDialMajor, kDialConnect) == 2; }));
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  ASSERT_TRUE(testsupport::waitUntil([&] { return link->answersOwed() == 0; }));

  EXPECT_EQ(session().state, "connected") << "the backend was not ended";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_EQ(session().state, "idle");
}

} // namespace
