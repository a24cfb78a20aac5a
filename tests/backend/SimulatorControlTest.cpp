// The simulator's control interface, driven the way a test or a demo would, over the bus.
#include "BusNames.h"
#include "PackageLink.h"
#include "SimulatedModem.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a package link and a backend started on the same pair of unique bus names; SetUp
// skips the test when the link cannot open and fails it when the backend does not start.
class SimulatorTest : public ::testing::Test {
protected:
  QString ui = testsupport::uniqueBusName("ui");
  QString be = testsupport::uniqueBusName("be");
  PackageLink program{ui, be};
  // Every decoded package the link received, in arrival order; waitFor counts in it, and a test
  // clears it to count only what comes later.
  QList<UIMsg> got;
  std::unique_ptr<testsupport::BackendProcess> backend;

  void SetUp() override {
    if (!program.open())
      GTEST_SKIP() << "no session bus";
    QObject::connect(&program, &PackageLink::packageReceived, [this](const QByteArray &b) {
      UIMsg m;
      // Bytes that do not decode are dropped here, so they never reach got.
      if (UIMsg::decode(b, &m))
        got << m;
    });
    backend = std::make_unique<testsupport::BackendProcess>(ui, be);
    ASSERT_TRUE(backend->start());
  }

  // Counts matching packages afresh on each poll, so a count of 2 needs two matching packages
  // present in got at once.
  bool waitFor(uint16_t major, uint16_t minor, uint8_t result, int count = 1) {
    return testsupport::waitUntil([&] {
      return std::count_if(got.begin(), got.end(), [&](const UIMsg &m) {
               return m.majorId == major && m.minorId == minor && m.result == result;
             }) >= count;
    });
  }
};

TEST_F(SimulatorTest, GreetsTheProgramThenFollowsPlugAndUnplug) {
  ASSERT_TRUE(waitFor(1, 0, 0));
  ASSERT_TRUE(waitFor(8, 59, 0));
  backend->control("Unplug");
  EXPECT_TRUE(waitFor(8, 59, 0xFF));
  backend->control("Plug");
  // The greeting's (8, 59, 0) is still in got, so the package after Plug is the second one
  // counted.
  EXPECT_TRUE(waitFor(8, 59, 0, 2));
}

TEST_F(SimulatorTest, RecordsWhatItReceivesByteForByteUntilReset) {
  // The log keeps packages short; what it gives back must still be what was sent: a package
  // with a short payload, one whose payload ends in zeros, one filled to the last byte, and
  // malformed ones of other sizes.
  const QByteArray full(UIMsg::kDataSize, 'x');
  const QByteArrayList sent = {
      SimulatedModem::makePackage(258, 66, 1, 0, "dial", 2).encode(),
      SimulatedModem::makePackage(4, 10, 1, 0, QByteArray("12\0\0", 4), 1).encode(),
      SimulatedModem::makePackage(768, 90, 1, 0, full, 5).encode(),
      QByteArray(17, '\0'),
      QByteArray("short\0", 6),
      QByteArray(),
  };
  for (const QByteArray &bytes : sent)
    ASSERT_EQ(program.sendBlocking(bytes), PackageLink::NoError);
  // Every sent item comes back in sending order, including the malformed and empty ones.
  EXPECT_EQ(backend->received(), sent);
  backend->control("Reset");
  EXPECT_TRUE(backend->received().isEmpty());
}

TEST_F(SimulatorTest, PinScenarioAsksForTheCodeAndCountsDownWrongOnes) {
  ASSERT_TRUE(backend->control("SetSim", {"sim-pin"}).value(0).toBool());
  ASSERT_TRUE(waitFor(4, 8, 0)); // tries
  // Cleared so the tries package found below answers the wrong PIN, not the SetSim call.
  got.clear();
  auto sendPin = [&](const char *pin) {
    UIMsg m = SimulatedModem::makePackage(4, 10, 1, 0, Payload::field(pin, 10), 1);
    ASSERT_EQ(program.sendBlocking(m.encode()), PackageLink::NoError);
  };
  sendPin("0000");
  ASSERT_TRUE(waitFor(4, 8, 0));
  const UIMsg tries = *std::find_if(got.begin(), got.end(), [](const UIMsg &m) { return m.minorId == 8; });
  // After one wrong PIN the field at offset 0 is expected to read 2.
  EXPECT_EQ(Payload::u32At(tries, 0), 2u);
  EXPECT_EQ(Payload::u32At(tries, 4), 10u);
  EXPECT_TRUE(waitFor(4, 10, 0xFF));
  sendPin("1234");
  EXPECT_TRUE(waitFor(4, 9, 0)); // PIN status: the SIM is ready
  const QVariantList state = backend->control("SimState");
  EXPECT_EQ(state.value(0).toString(), "Ready");
}

TEST_F(SimulatorTest, NoSimAndInvalidCardAreReported) {
  ASSERT_TRUE(backend->control("SetSim", {"no-sim"}).value(0).toBool());
  ASSERT_TRUE(waitFor(6, 33, 0xFF));
  ASSERT_TRUE(backend->control("SetSim", {"invalid-card"}).value(0).toBool());
  ASSERT_TRUE(waitFor(4, 20, 0));
  // An unknown scenario name is refused: SetSim answers false.
  EXPECT_FALSE(backend->control("SetSim", {"no-such-scenario"}).value(0).toBool());
}

} // namespace
