// Voice calls in the program through the real-modem backend: the user dials, an incoming call
// rings and is answered, tones go out, calls are held and hung up, on the fake ModemManager's
// calls.
#include "CallRecordController.h"
#include "CompoundCallController.h"
#include "MmVoiceFake.h"
#include "MmWindowFixture.h"
#include "NoWaitingAlertInHandlers.h"
#include "SharedDistantConnection.h"
#include "VoiceSharedMemory.h"

#include <QPushButton>

namespace {

using testsupport::waitUntil;

class MmVoicePage : public MmWindowFixture {
protected:
  NoWaitingAlertInHandlers noWaitingAlerts;
  std::unique_ptr<MmVoiceFake> voice;

  virtual bool callWait() const { return false; }
  QVariantMap settingsOverrides() const override {
    return {{"Call", QVariantMap{{"SupportMultipleCall", false}, {"SupportCallWait", callWait()}}}};
  }

  CompoundCallController *call() const { return g_CompoundCallController; }

  // A modem (with the Voice interface unless told; settings: see MmVoiceFake), the program
  // started on it with its card ready.
  bool start(const QVariantMap &settings = {}, bool withVoice = true) {
    if (!startFake())
      return false;
    const QString modem = fake->addModem();
    voice = std::make_unique<MmVoiceFake>(*fake, modem);
    if (modem.isEmpty() || !voice->load() || (withVoice && !voice->addVoice(settings)) || !launchReal())
      return false;
    return waitUntil([&] { return call()->isSimReady() && call()->isVoiceOverUsbEnabled() == withVoice; });
  }

  bool stageBecomes(int stage, int ms = testsupport::kBusyCeilingMs) {
    return waitUntil([this, stage] { return call()->callStage() == stage; }, ms);
  }
  void dial(const QString &number) {
    call()->page->dialNumber->setText(number);
    call()->selectDialCallStyle(call()->page->dial);
  }
  QString lastRecordType() const {
    const QVariantList list = g_CallRecordController->recordList();
    return list.isEmpty() ? QString() : list.last().toMap().value("callType").toString();
  }
};

TEST_F(MmVoicePage, DialAnsweredTonesAndHangUp) {
  if (!start())
    GTEST_SKIP() << "no session bus or fake";
  dial(QStringLiteral("+4930123456"));
  ASSERT_TRUE(waitUntil([this] { return call()->isAudioRunning(); })) << "the call was not delivered";
  EXPECT_EQ(call()->callStage(), CompoundCallController::kDialling);
  ASSERT_EQ(voice->calls().size(), 1);
  EXPECT_EQ(voice->calls().first().number, QStringLiteral("+4930123456"));

  ASSERT_TRUE(voice->remoteAnswer(voice->lastCall()));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  for (const char *key : {"1", "#", "9"}) {
    QPushButton button{QString::fromLatin1(key)};
    call()->dialNumberButnClicked(&button);
  }
  ASSERT_TRUE(waitUntil([this] { return voice->dtmf() == QStringLiteral("1#9"); })) << voice->dtmf().toStdString();

  call()->hangClicked();
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_TRUE(waitUntil([this] { return voice->calls().isEmpty(); }));
  EXPECT_EQ(lastRecordType(), QStringLiteral("dialedCall"));
}

TEST_F(MmVoicePage, AnIncomingCallRingsIsAnsweredAndAMissedOneIsLogged) {
  if (!start())
    GTEST_SKIP() << "no session bus or fake";
  const QString ringing = voice->ringIn(QStringLiteral("5550300"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  EXPECT_EQ(call()->page->dialNumber->text(), QStringLiteral("5550300"));
  call()->answerCall();
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  EXPECT_EQ(voice->states(), QList<int>{MmVoiceFake::kActive});
  ASSERT_TRUE(voice->remoteHangup(ringing));
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_EQ(lastRecordType(), QStringLiteral("recivedCall"));

  const QString missed = voice->ringIn(QStringLiteral("5550400"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  ASSERT_TRUE(voice->remoteHangup(missed));
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_EQ(lastRecordType(), QStringLiteral("missedCall"));
}

// What the modem refuses never leaves the program waiting: a busy number, a dial the modem
// cannot start, and an answer it cannot take all end the call in the program.
TEST_F(MmVoicePage, RefusedCallsEndInTheProgram) {
  if (!start({{"Busy", QStringList{"5550666"}}, {"Refused", QStringList{"5550777"}}, {"RefuseAccept", true}}))
    GTEST_SKIP() << "no session bus or fake";
  for (const char *number : {"5550666", "5550777"}) {
    SCOPED_TRACE(number);
    dial(QLatin1String(number));
    ASSERT_TRUE(waitUntil([this] { return call()->callStage() == 0 && voice->calls().isEmpty(); }))
        << "stage " << call()->callStage();
  }
  voice->ringIn(QStringLiteral("5550300"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  call()->answerCall();
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_TRUE(waitUntil([this] { return voice->calls().isEmpty(); })) << "the call it could not take is dropped";
}

TEST_F(MmVoicePage, VoiceComesWithTheInterface) {
  if (!start({}, false))
    GTEST_SKIP() << "no session bus or fake";
  EXPECT_FALSE(call()->page->dial->isEnabled());
  // ModemManager adds the interface once the modem is enabled.
  ASSERT_TRUE(voice->addVoice());
  ASSERT_TRUE(waitUntil([this] { return call()->isVoiceOverUsbEnabled(); }));
  EXPECT_TRUE(call()->page->dial->isEnabled());
}

// The backend's voice-data service takes the program's microphone frames but, with a real modem,
// gives back none: the simulated far end's echo would play the user's own voice as the caller's.
TEST_F(MmVoicePage, TheMicrophoneIsNotEchoedAsTheFarEnd) {
  if (!start())
    GTEST_SKIP() << "no session bus or fake";
  SharedDistantConnection link(be);
  ASSERT_TRUE(link.doConnection());
  VoiceBlocks::BlockPair blocks;
  ASSERT_TRUE(blocks.setup(be));
  ASSERT_EQ(link.prepareVoiceTransfer(), 1);
  const QByteArray frame(320, '\x5a');
  blocks.waveOut.write(frame.constData(), int(frame.size()));
  EXPECT_EQ(link.writeVoiceData(320), 320);
  EXPECT_EQ(link.readVoiceData(), 0);
  link.stopVoiceTransfer();
}

class MmVoiceWaitingPage : public MmVoicePage {
protected:
  bool callWait() const override { return true; }
};

// A second call during a call waits; the tip window's answer holds the first (HoldAndAccept),
// its hang-up ends the second and takes the first back (HangupAndAccept).
TEST_F(MmVoiceWaitingPage, AWaitingCallIsTakenWithHoldAndReleasedAgain) {
  if (!start())
    GTEST_SKIP() << "no session bus or fake";
  dial(QStringLiteral("5550100"));
  // The call object exists from CreateCall on; the far end can answer only once Start dialled it.
  ASSERT_TRUE(waitUntil([this] { return voice->states() == QList<int>{MmVoiceFake::kRingingOut}; }));
  const QString first = voice->lastCall();
  ASSERT_TRUE(voice->remoteAnswer(first));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));

  voice->ringIn(QStringLiteral("5550200"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kWaiting));
  call()->incomingCallTipAnswer();
  ASSERT_TRUE(waitUntil([&] { return voice->states() == QList<int>{MmVoiceFake::kHeld, MmVoiceFake::kActive}; }));
  call()->incomingCallTipHangup();
  ASSERT_TRUE(waitUntil([&] {
    const QList<MmVoiceFake::Call> c = voice->calls();
    return c.size() == 1 && c[0].path == first && c[0].state == MmVoiceFake::kActive;
  }));
  EXPECT_EQ(call()->callStage(), CompoundCallController::kActive);
  call()->hangClicked();
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_TRUE(waitUntil([this] { return voice->calls().isEmpty(); }));
}

} // namespace
