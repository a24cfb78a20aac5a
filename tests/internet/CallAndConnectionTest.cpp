// A voice call and the data connection on one modem: the call takes the connect button away while
// it lasts, and whichever way it ends the button is back as the connection stands.
#include "CallRecordController.h"
#include "CompoundCallController.h"
#include "ConnectRoadFixture.h"
#include "SimulatorControl.h"

#include <QDBusArgument>

namespace {

using testsupport::waitUntil;

class CallAndConnection : public ConnectRoadFixture {
protected:
  CompoundCallController *call() const { return g_CompoundCallController; }

  bool control(const char *method, const QVariantList &args = {}) {
    return backend->control(QLatin1String(method), args).value(0).toBool();
  }
  int callers() const {
    QList<SimCaller> list;
    const QVariantList reply = backend->control(QStringLiteral("Callers"));
    if (reply.isEmpty())
      return -1;
    reply.first().value<QDBusArgument>() >> list;
    return int(list.size());
  }
  bool stageBecomes(int stage) {
    return waitUntil([this, stage] { return call()->callStage() == stage; });
  }
  bool voiceReady() {
    return waitUntil([this] { return call()->isVoiceOverUsbEnabled() && call()->isSimReady(); });
  }
  // The button says what a press would do, and it can be pressed.
  void expectButton(const char *wordKey, const char *when) {
    EXPECT_TRUE(waitUntil([this] { return button()->isEnabled(); })) << when;
    EXPECT_TRUE(dial()->isConnectBtnEnabled()) << when;
    EXPECT_EQ(button()->text(), w(wordKey)) << when;
  }
};

struct CallEnd {
  const char *what;
  // Starts a call and ends it; false when a step did not happen.
  std::function<bool()> run;
};

// Each way a call ends, while disconnected and while connected; after each the user connects or
// disconnects with the button, the modem follows, and at the end the program may quit.
TEST_F(CallAndConnection, AfterEveryKindOfCallEndTheButtonIsWhatTheConnectionAllows) {
  // The far end answers when the test says so.
  scenarioEntries.insert(QStringLiteral("Voice"), QVariantMap{{QStringLiteral("AnswerAfterMs"), -1}});
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(voiceReady());
  const auto dialAndAnswer = [this] {
    call()->page->dialNumber->setText(QStringLiteral("5550100"));
    call()->page->dial->click();
    return waitUntil([this] { return callers() == 1; }) && control("RemoteAnswer") &&
           stageBecomes(CompoundCallController::kActive);
  };
  const auto ring = [this] {
    return control("Ring", {QStringLiteral("5550200")}) && stageBecomes(CompoundCallController::kIncoming);
  };
  const QList<CallEnd> ends = {
      {"answered, the caller hangs up",
       [&] {
         if (!ring())
           return false;
         call()->page->dial->click();
         return stageBecomes(CompoundCallController::kActive) && control("RemoteHangup", {0});
       }},
      {"dialled, the user hangs up",
       [&] {
         if (!dialAndAnswer())
           return false;
         call()->page->hangup->click();
         return true;
       }},
      {"dialled, the far end hangs up", [&] { return dialAndAnswer() && control("RemoteHangup", {0}); }},
      {"missed", [&] { return ring() && control("RemoteHangup", {0}); }},
      {"rejected",
       [&] {
         if (!ring())
           return false;
         call()->page->hangup->click();
         return true;
       }},
      {"the device leaves",
       [&] {
         if (!dialAndAnswer())
           return false;
         backend->control(QStringLiteral("Unplug"));
         if (!stageBecomes(0))
           return false;
         backend->control(QStringLiteral("Plug"));
         return voiceReady();
       }},
  };
  for (const CallEnd &end : ends) {
    SCOPED_TRACE(end.what);
    // Disconnected: after the call the user can connect.
    ASSERT_TRUE(end.run());
    ASSERT_TRUE(stageBecomes(0));
    ASSERT_TRUE(waitUntil([this] { return callers() == 0; }));
    expectButton("Connect", "after a call while disconnected");
    button()->click();
    ASSERT_TRUE(waitStatus(DialController::kConnected));
    EXPECT_EQ(session().state, "connected");
    expectButton("Disconnect", "connected");

    // Connected: the same call; the connection outlives it (but not an unplug), and the user can
    // disconnect.
    ASSERT_TRUE(end.run());
    ASSERT_TRUE(stageBecomes(0));
    ASSERT_TRUE(waitUntil([this] { return callers() == 0; }));
    if (session().state == "connected") {
      EXPECT_EQ(dial()->connectStatus(), DialController::kConnected);
      expectButton("Disconnect", "after a call while connected");
      button()->click();
      ASSERT_TRUE(waitStatus(DialController::kDisconnected));
    } else {
      EXPECT_STREQ(end.what, "the device leaves") << "only an unplug ends the connection";
      ASSERT_TRUE(waitStatus(DialController::kDisconnected));
    }
    EXPECT_EQ(session().state, "idle");
    expectButton("Connect", "disconnected");
  }
  EXPECT_EQ(parts.mainController->applicationShouldTerminate(), MainController::NSTerminateNow)
      << "disconnected and no call: the program may quit";
}

} // namespace
