// The voice area's packages against the fake ModemManager's calls: what the program is told
// when calls start, ring, connect and end, and what its requests do to the calls.
#include "CallMessages.h"
#include "MmBackendFixture.h"
#include "MmVoiceFake.h"
#include "VoiceCalls.h"

#include <QTest>

namespace {

using testsupport::waitUntil;

// Module id the call requests carry; the init announcement is checked to come back under the same
// id.
constexpr uint16_t kCallModule = 9;
// kInit's minor 0 answer says whether voice is usable (result 1 with the Voice interface, 0
// without), and kEmergency's minor 145 carries the emergency numbers. Events come unasked under
// kEvent, while requests and their answers share kRequest.
constexpr uint16_t kInit = 2305, kEmergency = 2308, kEvent = 2306, kRequest = 2307;
// Minors of kEvent; a stage event's first u32 is the stage code that stages() collects.
constexpr uint16_t kIncoming = 146, kStage = 147, kRing = 148, kWaitingCall = 149;
// Minors of kRequest; kListReply and kChldReply are the answers to kList and kChld.
constexpr uint16_t kDial = 150, kHangup = 151, kAnswer = 152, kDtmf = 153, kChld = 163, kList = 164, kListReply = 166,
                   kChldReply = 167;

// Builds a fake modem with a Voice fake, starts the backend's modem on it, and offers helpers that
// send call requests and read back stage events and the caller list.
class MmVoiceBackend : public MmBackendFixture {
protected:
  // Set by start() or by a test that builds its modem by hand; voice works on this same path.
  QString modemPath;
  std::unique_ptr<MmVoiceFake> voice;

  // A modem (with the Voice interface unless told), the backend's modem on it and the device
  // announced. Card overrides go to the fake's SIM.
  bool start(const QVariantMap &settings = {}, bool withVoice = true, const QVariantMap &card = {}) {
    // Returns false instead of asserting, so the caller can skip, but ADD_FAILURE still records
    // why the fake did not start.
    if (!fake->start()) {
      ADD_FAILURE() << fake->whyNotStarted().toStdString();
      return false;
    }
    // The card map goes under the Sim interface only when given; an empty one passes an empty map
    // so the fake's own SIM is used.
    modemPath =
        fake->addModem(card.isEmpty() ? QVariantMap{} : QVariantMap{{"org.freedesktop.ModemManager1.Sim", card}});
    voice = std::make_unique<MmVoiceFake>(*fake, modemPath);
    // Short-circuiting means addVoice is only tried when withVoice is set; a modem without it
    // still loads the Voice fake so the interface can be added later.
    if (modemPath.isEmpty() || !voice->load() || (withVoice && !voice->addVoice(settings)))
      return false;
    // The backend's modem is made only after the fake modem exists, and start waits for both the
    // init and the emergency announcement so tests never send requests before the device is
    // announced.
    makeModem();
    return waitFor(kInit, 0) && waitFor(kEmergency, 145);
  }

  // Keeps every stage event in the order sent, so tests compare the whole history, e.g. {1, 5, 6}
  // for dialled, up, ended.
  QList<int> stages() const {
    QList<int> out;
    for (const UIMsg &m : sentWith(kEvent, kStage))
      out << int(Payload::u32At(m, 0));
    return out;
  }
  // True only when the whole list matches; an extra or missing stage keeps it false until ms runs
  // out.
  bool stagesBecome(const QList<int> &expected, int ms = testsupport::kBusyCeilingMs) {
    return waitUntil([&] { return stages() == expected; }, ms);
  }
  // The number goes as UTF-8 zero-padded to 100 bytes; resize also cuts anything longer.
  void dial(const QString &number) {
    QByteArray data = number.toUtf8();
    data.resize(100, '\0');
    request(kRequest, kDial, data, 0, kCallModule);
  }
  // The value is one u32; the tests use 2 to hold and take, 3 to join, 12 to release caller 2.
  void chld(quint32 value) { request(kRequest, kChld, Payload::u32(value), 0, kCallModule); }
  QList<VoiceCalls::Caller> callerList() {
    // Counting the answers first makes the wait be for a new answer, not one left from an earlier
    // list.
    const int before = count(kRequest, kListReply);
    request(kRequest, kList, {}, 0, kCallModule);
    // No new answer in time gives an empty list, which reads the same as no calls.
    if (!waitFor(kRequest, kListReply, before + 1))
      return {};
    const UIMsg m = last(kRequest, kListReply);
    QList<VoiceCalls::Caller> out;
    // Layout: a u32 count at 0, then kRecordSize-byte records from offset 4, each with id at +0,
    // direction at +4, state at +8 and a 56-byte number at +20; the second record starts at 4 +
    // kRecordSize.
    for (quint32 i = 0; i < Payload::u32At(m, 0); ++i) {
      const int at = 4 + int(i) * VoiceCalls::kRecordSize;
      out << VoiceCalls::Caller{int(Payload::u32At(m, at)), int(Payload::u32At(m, at + 4)),
                                int(Payload::u32At(m, at + 8)), Payload::text(m, at + 20, 56)};
    }
    return out;
  }
};

TEST_F(MmVoiceBackend, VoiceIsAnnouncedWithTheCardsEmergencyNumbers) {
  if (!start({}, true, {{"EmergencyNumbers", QStringList{"112", "999"}}}))
    GTEST_SKIP() << "fake not available";
  // Result 1 means voice is usable, against 0 in the test without the interface.
  EXPECT_EQ(last(kInit, 0).result, 1);
  EXPECT_EQ(last(kInit, 0).moduleId, kCallModule);
  const UIMsg numbers = last(kEmergency, 145);
  // The card lists only 112 and 999, yet the answer holds 112, 911 and 999 in 36-byte slots, with
  // the fourth slot at 108 empty.
  EXPECT_EQ(Payload::text(numbers, 0, 36), QStringLiteral("112"));
  EXPECT_EQ(Payload::text(numbers, 36, 36), QStringLiteral("911"));
  EXPECT_EQ(Payload::text(numbers, 72, 36), QStringLiteral("999"));
  EXPECT_EQ(Payload::text(numbers, 108, 36), QString());
}

TEST_F(MmVoiceBackend, WithoutVoiceDialsFailUntilTheInterfaceComes) {
  if (!start({}, false))
    GTEST_SKIP() << "fake not available";
  EXPECT_EQ(last(kInit, 0).result, 0);
  dial(QStringLiteral("5550100"));
  // Without voice the dial ends at stage 8 alone, with no stage 1 before it.
  ASSERT_TRUE(stagesBecome({8}));
  request(kRequest, kAnswer, {}, 0, kCallModule);
  request(kRequest, kHangup, {}, 0, kCallModule);
  chld(2);
  // Only chld is checked for its answer; answer and hangup are sent just to show they leave no
  // stage behind.
  ASSERT_TRUE(waitFor(kRequest, kChldReply));
  EXPECT_EQ(last(kRequest, kChldReply).result, UIMsg::kResultFailure);

  ASSERT_TRUE(voice->addVoice());
  // Adding the interface brings a second init announcement, now with result 1, and the same dial
  // then gets stage 1.
  ASSERT_TRUE(waitFor(kInit, 0, 2));
  EXPECT_EQ(last(kInit, 0).result, 1);
  dial(QStringLiteral("5550100"));
  ASSERT_TRUE(stagesBecome({8, 1}));
}

TEST_F(MmVoiceBackend, DialAnswerTonesListAndHangUp) {
  if (!start())
    GTEST_SKIP() << "fake not available";
  dial(QStringLiteral("+4930123456"));
  ASSERT_TRUE(stagesBecome({1}));
  ASSERT_EQ(voice->calls().size(), 1);
  EXPECT_EQ(voice->calls().first().number, QStringLiteral("+4930123456"));
  EXPECT_EQ(voice->calls().first().state, MmVoiceFake::kRingingOut);
  // Tones go only to a call that is up.
  request(kRequest, kDtmf, QByteArray("5"), 0, kCallModule);

  // The far end answering moves the call up, which the program hears as stage 5.
  ASSERT_TRUE(voice->remoteAnswer(voice->lastCall()));
  ASSERT_TRUE(stagesBecome({1, 5}));
  // 'x' is not a tone key and the '5' went before the call was up, so the fake hears only "1#9".
  for (const char key : {'1', '#', 'x', '9'})
    request(kRequest, kDtmf, QByteArray(1, key), 0, kCallModule);
  ASSERT_TRUE(waitUntil([&] { return voice->dtmf() == QStringLiteral("1#9"); })) << voice->dtmf().toStdString();

  const QList<VoiceCalls::Caller> list = callerList();
  ASSERT_EQ(list.size(), 1);
  // Direction 0 is the outgoing call and id 1 the first one numbered.
  EXPECT_EQ(list[0].id, 1);
  EXPECT_EQ(list[0].direction, 0);
  EXPECT_EQ(list[0].state, VoiceCalls::kActive);
  EXPECT_EQ(list[0].number, QStringLiteral("+4930123456"));

  request(kRequest, kHangup, {}, 0, kCallModule);
  // Hang-up gives stage 6, and the backend deletes the call from the fake.
  ASSERT_TRUE(stagesBecome({1, 5, 6}));
  // The ended call is deleted, so ModemManager's list does not grow with old calls.
  EXPECT_TRUE(waitUntil([&] { return voice->calls().isEmpty(); }));
  EXPECT_TRUE(callerList().isEmpty());
}

TEST_F(MmVoiceBackend, AnIncomingCallRingsUntilAnsweredAndAWaitingCallIsTakenWithHold) {
  if (!start())
    GTEST_SKIP() << "fake not available";
  const QString first = voice->ringIn(QStringLiteral("5550300"));
  ASSERT_TRUE(waitFor(kEvent, kIncoming));
  EXPECT_EQ(Payload::text(last(kEvent, kIncoming), 0, 116), QStringLiteral("5550300"));
  // At least one ring event must arrive while the call rings.
  ASSERT_TRUE(waitFor(kEvent, kRing, 1)) << "no ring while it rings";
  request(kRequest, kAnswer, {}, 0, kCallModule);
  ASSERT_TRUE(stagesBecome({5}));
  const int rings = count(kEvent, kRing);
  // Settling for a whole ring interval with no new ring shows the ring timer stopped on answer.
  ASSERT_TRUE(settle(CallMessages::kRingIntervalMs));
  EXPECT_EQ(count(kEvent, kRing), rings) << "the ring stops with the answer";

  const QString second = voice->ringIn(QStringLiteral("5550400"));
  // A second call while one is up comes as a waiting-call event with a 44-byte number field, and
  // the incoming count stays 1.
  ASSERT_TRUE(waitFor(kEvent, kWaitingCall));
  EXPECT_EQ(Payload::text(last(kEvent, kWaitingCall), 0, 44), QStringLiteral("5550400"));
  EXPECT_EQ(count(kEvent, kIncoming), 1);
  chld(2); // hold the first, take the second
  ASSERT_TRUE(waitFor(kRequest, kChldReply));
  EXPECT_EQ(last(kRequest, kChldReply).result, 0);
  EXPECT_EQ(voice->states(), (QList<int>{MmVoiceFake::kHeld, MmVoiceFake::kActive}));
  // Taking the waiting call adds its own stage 5.
  ASSERT_TRUE(stagesBecome({5, 5}));
  const QList<VoiceCalls::Caller> list = callerList();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].state, VoiceCalls::kHeld);
  EXPECT_EQ(list[1].state, VoiceCalls::kActive);
  EXPECT_EQ(list[1].id, 2);
  // The waiting call got id 2 and direction 1, incoming.
  EXPECT_EQ(list[1].direction, 1);

  chld(3); // join
  ASSERT_TRUE(waitFor(kRequest, kChldReply, 2));
  EXPECT_EQ(last(kRequest, kChldReply).result, 0);
  EXPECT_EQ(voice->states(), (QList<int>{MmVoiceFake::kActive, MmVoiceFake::kActive}));

  chld(12); // release caller 2 only
  ASSERT_TRUE(waitFor(kRequest, kChldReply, 3));
  EXPECT_EQ(last(kRequest, kChldReply).result, 0);
  // Only the call with id 2 ends, with stage 6; the fake keeps the first call's path.
  ASSERT_TRUE(stagesBecome({5, 5, 6}));
  ASSERT_TRUE(waitUntil([&] { return voice->calls().size() == 1; }));
  EXPECT_EQ(voice->calls().first().path, first);

  // Like 12 it names a caller, but one with no such id, so the answer is a failure.
  chld(19); // nobody with that id
  ASSERT_TRUE(waitFor(kRequest, kChldReply, 4));
  EXPECT_EQ(last(kRequest, kChldReply).result, UIMsg::kResultFailure);
  chld(7); // no such operation
  ASSERT_TRUE(waitFor(kRequest, kChldReply, 5));
  EXPECT_EQ(last(kRequest, kChldReply).result, UIMsg::kResultFailure);

  // The far end ending the first call adds the last stage 6.
  ASSERT_TRUE(voice->remoteHangup(first));
  ASSERT_TRUE(stagesBecome({5, 5, 6, 6}));
  Q_UNUSED(second)
}

// What the modem refuses never leaves the program waiting: a busy number and a dial the modem
// cannot start end with stage 8, a missed call with 7, an answer it cannot take with 8 (and the
// call is dropped).
TEST_F(MmVoiceBackend, RefusalsEndWithTheirStage) {
  // The fake's settings: numbers answering busy, numbers it refuses to dial, and refusing every
  // accept.
  if (!start({{"Busy", QStringList{"5550666"}}, {"Refused", QStringList{"5550777"}}, {"RefuseAccept", true}}))
    GTEST_SKIP() << "fake not available";
  dial(QStringLiteral("5550666"));
  // A busy number is started (stage 1) and then fails (stage 8).
  ASSERT_TRUE(stagesBecome({1, 8}));
  dial(QStringLiteral("5550777"));
  // A dial the modem will not start gets stage 8 only, no stage 1.
  ASSERT_TRUE(stagesBecome({1, 8, 8}));
  ASSERT_TRUE(waitUntil([&] { return voice->calls().isEmpty(); }));

  const QString missed = voice->ringIn(QStringLiteral("5550300"));
  ASSERT_TRUE(waitFor(kEvent, kIncoming));
  ASSERT_TRUE(voice->remoteHangup(missed));
  // A call that rang and ended unanswered is told as 7.
  ASSERT_TRUE(stagesBecome({1, 8, 8, 7}));

  voice->ringIn(QStringLiteral("5550301"));
  ASSERT_TRUE(waitFor(kEvent, kIncoming, 2));
  request(kRequest, kAnswer, {}, 0, kCallModule);
  // The refused answer gives 8 and the backend drops the call.
  ASSERT_TRUE(stagesBecome({1, 8, 8, 7, 8}));
  EXPECT_TRUE(waitUntil([&] { return voice->calls().isEmpty(); }));
  ASSERT_TRUE(settle());
  // After settling, still five stages: the dropped call's later end brings no 6.
  EXPECT_EQ(stages().size(), 5) << "the dropped call's end is not told again";
}

// A hang-up while the modem is still making the call: the call is never started and the
// program hears it ended.
TEST_F(MmVoiceBackend, AHangUpBeforeTheCallIsMadeCancelsIt) {
  // "Slow" holds the fake's call creation, so the hang-up arrives before the call exists.
  if (!start({{"Slow", QStringList{"5550100"}}}))
    GTEST_SKIP() << "fake not available";
  dial(QStringLiteral("5550100"));
  request(kRequest, kHangup, {}, 0, kCallModule);
  // Only stage 6; no stage 1 is told for a call never started.
  ASSERT_TRUE(stagesBecome({6}));
  EXPECT_TRUE(waitUntil([&] { return voice->calls().isEmpty(); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(stages(), QList<int>{6});

  // The next dial goes ahead.
  dial(QStringLiteral("5550100"));
  ASSERT_TRUE(stagesBecome({6, 1}));
  // One call ringing out shows the cancelled dial left no call in the fake.
  EXPECT_EQ(voice->states(), QList<int>{MmVoiceFake::kRingingOut});
}

// A call already up when the backend starts is listed, and ends for the program when the modem
// loses its voice.
TEST_F(MmVoiceBackend, CallsFromBeforeAreFollowedAndEndWithTheInterface) {
  // Built by hand, because the call must ring before makeModem, and start() makes the modem at
  // once.
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  modemPath = fake->addModem();
  voice = std::make_unique<MmVoiceFake>(*fake, modemPath);
  ASSERT_TRUE(voice->load());
  ASSERT_TRUE(voice->addVoice());
  const QString ringing = voice->ringIn(QStringLiteral("5550300"));
  makeModem();
  // The call found at start is announced as incoming like a new one.
  ASSERT_TRUE(waitFor(kEvent, kIncoming));
  request(kRequest, kAnswer, {}, 0, kCallModule);
  ASSERT_TRUE(stagesBecome({5}));
  ASSERT_TRUE(fake->removeInterfaces(modemPath, {QStringLiteral("org.freedesktop.ModemManager1.Modem.Voice")}));
  // Losing the Voice interface ends the call with 6 and brings a new init announcement with result
  // 0.
  ASSERT_TRUE(stagesBecome({5, 6}));
  ASSERT_TRUE(waitFor(kInit, 0, 2));
  EXPECT_EQ(last(kInit, 0).result, 0);
  Q_UNUSED(ringing)
}

// Call waiting is read and set through the Voice interface; forwarding and barring, which
// ModemManager does not offer, and waiting without voice get their failure answers, under the
// module of the request (the settings window's).
TEST_F(MmVoiceBackend, CallWaitingIsReadAndSetForwardingAndBarringFail) {
  if (!start({{"Waiting", true}}))
    GTEST_SKIP() << "fake not available";
  // Module id of the settings window; every answer here must come back under it.
  constexpr int kSettings = 3;
  // Three u32s: enable, mode and a final 1; mode 2 queries (answer 160), mode 0 sets (answer 159).
  const auto waitRequest = [](quint32 enable, quint32 mode) {
    return Payload::u32(enable) + Payload::u32(mode) + Payload::u32(1);
  };
  request(kRequest, 156, waitRequest(1, 2), 0, kSettings);
  ASSERT_TRUE(waitFor(kRequest, 160));
  UIMsg read = last(kRequest, 160);
  EXPECT_EQ(read.type, 1);
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(read.moduleId, kSettings);
  // Reply payload: entry count, then on/off and class of each entry.
  EXPECT_EQ(Payload::u32At(read, 0), 1u); // one entry
  EXPECT_EQ(Payload::u32At(read, 4), 1u); // on
  EXPECT_EQ(Payload::u32At(read, 8), 1u); // voice

  request(kRequest, 156, waitRequest(0, 0), 0, kSettings);
  ASSERT_TRUE(waitFor(kRequest, 159));
  EXPECT_EQ(last(kRequest, 159).result, 0);
  // Switching off reached the fake, and the next query reads 0.
  EXPECT_FALSE(voice->waiting());
  request(kRequest, 156, waitRequest(1, 2), 0, kSettings);
  ASSERT_TRUE(waitFor(kRequest, 160, 2));
  EXPECT_EQ(Payload::u32At(last(kRequest, 160), 4), 0u);

  // A request's minor, its payload and the minor its failure answer must come under.
  struct Refused {
    uint16_t minor;
    QByteArray data;
    uint16_t answer;
  };
  const Refused refused[] = {
      {154, Payload::u32(0) + Payload::u32(2) + Payload::field({}, 32), 162}, // forwarding query
      {154, Payload::u32(1) + Payload::u32(3) + Payload::field("5550100", 32), 158},
      {155, Payload::field("AO", 12) + Payload::u32(2) + Payload::field("0000", 12), 161}, // barring query
      {155, Payload::field("AO", 12) + Payload::u32(1) + Payload::field("0000", 12), 157},
      {156, waitRequest(1, 7), 159}, // no such mode
  };
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.minor);
    // Counted first because 159 already has an answer from the switch-off above.
    const int before = count(kRequest, r.answer);
    request(kRequest, r.minor, r.data, 0, kSettings);
    ASSERT_TRUE(waitFor(kRequest, r.answer, before + 1));
    EXPECT_EQ(last(kRequest, r.answer).result, UIMsg::kResultFailure);
    EXPECT_EQ(last(kRequest, r.answer).type, 1);
    EXPECT_EQ(last(kRequest, r.answer).moduleId, kSettings);
  }

  ASSERT_TRUE(fake->removeInterfaces(modemPath, {QStringLiteral("org.freedesktop.ModemManager1.Modem.Voice")}));
  ASSERT_TRUE(waitFor(kInit, 0, 2));
  // With the Voice interface gone, the same query that worked earlier now fails.
  request(kRequest, 156, waitRequest(1, 2), 0, kSettings);
  ASSERT_TRUE(waitFor(kRequest, 160, 3));
  EXPECT_EQ(last(kRequest, 160).result, UIMsg::kResultFailure);
}

} // namespace
