// The simulated modem's calls in process: what it answers to each call request and pushes.
#include "VoiceCalls.h"
#include "SimulatedModem.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Each test builds a SimulatedModem from a scenario holding a SIM section and a Voice section,
// keeps every packageOut message in `out` in arrival order, and reads them back by major and minor
// id.
class SimulatedCalls : public ::testing::Test {
protected:
  QList<UIMsg> out;
  std::unique_ptr<SimulatedModem> modem;

  void start(const QVariantMap &voice, const QString &simState = QStringLiteral("Ready")) {
    QVariantMap scenario{{"SIM", QVariantMap{{"State", simState}, {"PIN", "1234"}, {"PUK", "12345678"}}},
                         {"Voice", voice}};
    // Clearing before the new modem is made lets a second start in one test (as in the no-SIM
    // case) see only the new modem's messages.
    out.clear();
    modem = std::make_unique<SimulatedModem>(scenario);
    QObject::connect(modem.get(), &Modem::packageOut, [this](const UIMsg &m) { out << m; });
    modem->programAppeared();
    // Start waits for the single 2305/0 message the modem pushes on coming up, so tests begin
    // after it.
    testsupport::waitUntil([this] { return codes(2305, 0).size() == 1; });
  }
  void request(uint16_t minor, const QByteArray &data = {}) {
    modem->handle(SimulatedModem::makePackage(2307, minor, 0, 0, data, 9));
  }
  // The dialled number goes as a field of width 100, under minor 150.
  void dial(const char *number) { request(150, Payload::field(QString::fromLatin1(number), 100)); }
  void chld(quint32 v) { request(163, Payload::u32(v)); }
  // Messages 2306/147 give the first u32 of their payload, every other message its result; a busy
  // dial thus reads back as stages() == {8}.
  QList<int> codes(uint16_t major, uint16_t minor) const {
    QList<int> c;
    for (const UIMsg &m : out)
      if (m.majorId == major && m.minorId == minor)
        c << (major == 2306 && minor == 147 ? int(Payload::u32At(m, 0)) : m.result);
    return c;
  }
  QList<int> stages() const { return codes(2306, 147); }
  VoiceCalls &calls() const { return *VoiceCalls::of(*modem); }
};

TEST_F(SimulatedCalls, TheDeviceReportsVoiceAndItsEmergencyNumbersWhenItComesUp) {
  // The 2305/0 value follows voice availability: 1 on coming up, 0 once it is turned off.
  start({{"EmergencyNumbers", QVariantList{"110", "112"}}});
  EXPECT_EQ(codes(2305, 0), QList<int>({1}));
  ASSERT_EQ(codes(2308, 145).size(), 1);
  for (const UIMsg &m : out) {
    if (m.majorId == 2308) {
      EXPECT_EQ(Payload::text(m, 36, 36), QStringLiteral("112"));
    }
  }
  out.clear();
  calls().setVoiceAvailable(false);
  EXPECT_EQ(codes(2305, 0), QList<int>({0}));
}

TEST_F(SimulatedCalls, DialsFailForBusyNumbersNoVoiceOrNoSimUnlessEmergency) {
  // AnswerAfterMs -1 leaves a dialled call alerting, since the far end never answers by itself.
  start({{"BusyNumbers", QVariantList{"5550666"}}, {"AnswerAfterMs", -1}});
  dial("5550666");
  EXPECT_EQ(stages(), QList<int>({8}));
  dial("5550100");
  EXPECT_EQ(stages(), QList<int>({8, 1}));
  ASSERT_EQ(calls().callers().size(), 1);
  EXPECT_EQ(calls().callers().first().state, VoiceCalls::kAlerting);

  // With the SIM absent an ordinary dial gives stage 8 while 112 still gives 1; start cleared
  // `out`, so the list is {8, 1} again.
  start({{"AnswerAfterMs", -1}}, QStringLiteral("Absent"));
  dial("5550100");
  dial("112");
  EXPECT_EQ(stages(), QList<int>({8, 1}));
}

TEST_F(SimulatedCalls, TheFarEndAnswersAfterTheScenariosDelay) {
  start({{"AnswerAfterMs", 10}});
  dial("5550100");
  // A 10 ms answer delay moves the call from stage 1 to 5.
  ASSERT_TRUE(testsupport::waitUntil([this] { return stages() == QList<int>({1, 5}); }));
  EXPECT_EQ(calls().callers().first().state, VoiceCalls::kActive);
  request(153, "5");
  request(153, "#");
  // DTMF digits sent with minor 153 accumulate in order.
  EXPECT_EQ(calls().dtmf(), QStringLiteral("5#"));
  request(151);
  EXPECT_EQ(stages(), QList<int>({1, 5, 6}));
  EXPECT_TRUE(calls().callers().isEmpty());
}

TEST_F(SimulatedCalls, RingingCallsRepeatTheRingAndEndWithCodeSeven) {
  start({});
  ASSERT_TRUE(calls().ring(QStringLiteral("5550200")));
  // A ring with no other call pushes 2306/148, possibly more than once, so at least one is
  // awaited.
  ASSERT_TRUE(testsupport::waitUntil([this] { return codes(2306, 148).size() >= 1; }));
  request(152);
  EXPECT_EQ(stages(), QList<int>({5}));
  ASSERT_TRUE(calls().ring(QStringLiteral("5550300"))); // during a call: waiting
  EXPECT_EQ(codes(2306, 149).size(), 1);
  // Hanging up the waiting call gives stage 7, the active one stage 6; with no caller left a
  // further hangup returns false.
  EXPECT_TRUE(calls().remoteHangup(2));
  EXPECT_EQ(stages(), QList<int>({5, 7}));
  EXPECT_TRUE(calls().remoteHangup(0));
  EXPECT_EQ(stages(), QList<int>({5, 7, 6}));
  EXPECT_FALSE(calls().remoteHangup(0));
}

TEST_F(SimulatedCalls, CallHoldServicesWorkOnTheCallers) {
  start({{"AnswerAfterMs", -1}});
  dial("5551");
  calls().remoteAnswer();
  calls().ring(QStringLiteral("5552")); // waiting
  chld(2);                              // hold 1, accept 2
  auto states = [this] {
    QList<int> s;
    for (const VoiceCalls::Caller &c : calls().callers())
      s << c.state;
    return s;
  };
  EXPECT_EQ(states(), QList<int>({VoiceCalls::kHeld, VoiceCalls::kActive}));
  chld(2); // swap
  EXPECT_EQ(states(), QList<int>({VoiceCalls::kActive, VoiceCalls::kHeld}));
  chld(3); // join
  EXPECT_EQ(states(), QList<int>({VoiceCalls::kActive, VoiceCalls::kActive}));
  chld(12); // release caller 2
  EXPECT_EQ(states(), QList<int>({VoiceCalls::kActive}));
  calls().ring(QStringLiteral("5553"));
  chld(0); // reject the waiting call
  EXPECT_EQ(calls().callers().size(), 1);
  chld(1); // release the active call; nobody is left
  EXPECT_TRUE(calls().callers().isEmpty());
  // Six chld requests were made (2, 2, 3, 12, 0, 1), each answered by one 2307/167 message.
  EXPECT_EQ(codes(2307, 167).size(), 6);
  EXPECT_EQ(stages().last(), 6);
  // The caller list has its fixed size.
  out.clear();
  request(164);
  ASSERT_EQ(codes(2307, 166).size(), 1);
  // The list answer under 2307/166 has the fixed length kListSize even with no caller left.
  EXPECT_EQ(out.first().dataLength, VoiceCalls::kListSize);
}

// A network offers one waiting call at a time: a caller beyond it hears the line busy, and is
// offered again once the waiting call is answered or gone.
TEST_F(SimulatedCalls, OneCallWaitsAtATime) {
  start({{"AnswerAfterMs", -1}});
  ASSERT_TRUE(calls().ring(QStringLiteral("5551"))); // incoming
  ASSERT_TRUE(calls().ring(QStringLiteral("5552"))); // waiting beside it
  // A third caller is refused while one call already waits.
  EXPECT_FALSE(calls().ring(QStringLiteral("5553")));
  EXPECT_EQ(codes(2306, 149).size(), 1);
  ASSERT_EQ(calls().callers().size(), 2);
  EXPECT_EQ(calls().callers().at(1).state, VoiceCalls::kWaiting);
  chld(0); // the waiting call refused
  ASSERT_TRUE(calls().ring(QStringLiteral("5553")));
  EXPECT_EQ(codes(2306, 149).size(), 2);
  request(152); // the incoming call answered; the new caller still waits
  // Answering the incoming call leaves the second caller waiting, so the slot stays taken until
  // chld 2 takes that call.
  EXPECT_FALSE(calls().ring(QStringLiteral("5554")));
  chld(2); // the waiting call answered, the other held
  EXPECT_TRUE(calls().ring(QStringLiteral("5554")));
  EXPECT_EQ(calls().callers().size(), 3);
}

TEST_F(SimulatedCalls, UnpluggingEndsEveryCall) {
  start({{"AnswerAfterMs", -1}});
  dial("5551");
  // Unplugging drops every caller, and ring fails afterwards.
  modem->unplug();
  EXPECT_TRUE(calls().callers().isEmpty());
  EXPECT_FALSE(calls().ring(QStringLiteral("5552")));
}

} // namespace
