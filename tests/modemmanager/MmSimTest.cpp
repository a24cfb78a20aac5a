// The card through the real-modem backend: a PIN-locked card asks for its code with the tries
// ModemManager counts, a wrong PIN costs a try, the right one unlocks the fake card and the card
// becomes ready with its IMSI, and the modem is enabled so that it registers.
#include "MmBackendFixture.h"
#include "NetworkIdentity.h"

namespace {

using MmSim = MmBackendFixture;

QByteArray pinRequest(const QString &pin) {
  return Payload::field(pin, 10);
}

TEST_F(MmSim, PinLockedCardIsUnlockedThroughItsPinAndBecomesReady) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  const QString path = fake->addModem({{"org.qel.Fake", QVariantMap{{"Lock", "sim-pin"}, {"PinRetries", 3}}}});
  makeModem();
  // Present, PIN lock on, a code expected, and the tries.
  ASSERT_TRUE(waitFor(4, 8));
  EXPECT_EQ(last(6, 33).result, 0);
  EXPECT_EQ(Payload::u32At(last(4, 13), 0), 1u);
  EXPECT_EQ(last(4, 10).result, 1);
  EXPECT_EQ(Payload::u32At(last(4, 8), 0), 3u);
  EXPECT_EQ(Payload::u32At(last(4, 8), 4), 10u);
  EXPECT_EQ(count(4, 9), 0) << "not ready before its PIN";

  request(4, 10, pinRequest("0000"), 1);
  ASSERT_TRUE(waitFor(4, 8, 2));
  EXPECT_EQ(last(4, 10).result, UIMsg::kResultFailure);
  EXPECT_EQ(Payload::u32At(last(4, 8), 0), 2u);
  EXPECT_EQ(fake->fakeState(path, "PinRetries"), "2");

  request(4, 10, pinRequest("1234"), 1);
  ASSERT_TRUE(waitFor(4, 9));
  EXPECT_EQ(fake->fakeState(path, "Lock"), "none");
  // The card's identity follows the unlock as the daemon reads it, maybe after the ready.
  EXPECT_TRUE(testsupport::waitUntil([&] { return Payload::text(last(7, 43), 0, 36) == "262011234567890"; }));
  // Ready: the modem is switched on so that it registers.
  EXPECT_TRUE(testsupport::waitUntil([&] { return fake->calls(path).contains("Enable"); }));
}

TEST_F(MmSim, ThirdWrongPinAsksForThePukAndThePukSetsANewPin) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  const QString path = fake->addModem({{"org.qel.Fake", QVariantMap{{"Lock", "sim-pin"}, {"PinRetries", 1}}}});
  makeModem();
  ASSERT_TRUE(waitFor(4, 8));
  request(4, 10, pinRequest("0000"), 1);
  ASSERT_TRUE(waitFor(4, 8, 2));
  EXPECT_EQ(Payload::u32At(last(4, 8), 0), 0u);
  EXPECT_EQ(fake->fakeState(path, "Lock"), "sim-puk");

  // The PUK with a new PIN: new PIN at 0, PUK at 10.
  request(4, 11, Payload::field("4321", 10) + Payload::field("12345678", 10));
  ASSERT_TRUE(waitFor(4, 9));
  EXPECT_EQ(last(4, 11).result, 0);
  EXPECT_EQ(fake->fakeState(path, "Pin"), "4321");
}

TEST_F(MmSim, PinLockChangeAndSettingsAnswersFollowTheCard) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  const QString path = fake->addModem();
  makeModem();
  ASSERT_TRUE(waitFor(4, 9));
  // Lock off with the right PIN, from the settings window (module 3).
  request(4, 14, Payload::field("1234", 12) + Payload::u32(0), 0, 3);
  ASSERT_TRUE(testsupport::waitUntil([&] { return count(4, 14) == 1; }));
  EXPECT_EQ(last(4, 14).result, 0);
  EXPECT_EQ(last(4, 14).moduleId, 3);
  EXPECT_TRUE(testsupport::waitUntil([&] { return Payload::u32At(last(4, 13), 0) == 0; }));
  // Changing the PIN needs the lock on: refused, and the settings window learns the tries.
  const int tries = count(4, 8);
  request(4, 12, Payload::field("1234", 10) + Payload::field("9999", 10), 0, 3);
  ASSERT_TRUE(waitFor(4, 12));
  EXPECT_EQ(last(4, 12).result, UIMsg::kResultFailure);
  EXPECT_TRUE(waitFor(4, 8, tries + 1));
  EXPECT_EQ(last(4, 8).moduleId, 3);
  // Lock on again, then the change goes through.
  request(4, 14, Payload::field("1234", 12) + Payload::u32(1));
  ASSERT_TRUE(waitFor(4, 14, 2));
  request(4, 12, Payload::field("1234", 10) + Payload::field("9999", 10));
  ASSERT_TRUE(waitFor(4, 12, 2));
  EXPECT_EQ(last(4, 12).result, 0);
  EXPECT_EQ(fake->fakeState(path, "Pin"), "9999");
}

// ModemManager reads a locked card only once it is unlocked, and the provider's name and the
// emergency numbers after the IMSI: each is told when ModemManager has it.
TEST_F(MmSim, ALockedCardIsToldAsModemManagerReadsItAfterTheUnlock) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  fake->addModem({{"org.qel.Fake", QVariantMap{{"Lock", "sim-pin"}}},
                  {"org.freedesktop.ModemManager1.Sim", QVariantMap{{"SimIdentifier", "89440000000000000017"},
                                                                    {"OperatorName", "Card Provider"},
                                                                    {"EmergencyNumbers", QStringList{"999"}}}}});
  makeModem();
  ASSERT_TRUE(waitFor(4, 8));
  const auto fileText = [](const UIMsg &m) { return QByteArray(Payload::text(m, 0, 511).toLatin1()); };
  const auto emergency = [&] {
    QStringList numbers;
    const UIMsg m = last(2308, 145);
    for (int i = 0; i < 4; ++i)
      numbers << Payload::text(m, 36 * i, 36);
    return numbers;
  };
  ASSERT_TRUE(waitFor(2308, 145));
  EXPECT_FALSE(emergency().contains("999")) << "not read from a locked card";

  request(4, 10, pinRequest("1234"), 1);
  ASSERT_TRUE(waitFor(4, 9));
  EXPECT_TRUE(testsupport::waitUntil([&] {
    return fileText(last(7, 42)) == NetworkIdentity::iccidFileHex("89440000000000000017");
  })) << "the ICCID once the card is read";
  EXPECT_TRUE(testsupport::waitUntil([&] {
    return fileText(last(7, 41)) == NetworkIdentity::spnFileHex("Card Provider", 0);
  })) << "the provider's name once ModemManager read it";
  EXPECT_TRUE(testsupport::waitUntil([&] { return emergency().contains("999"); }))
      << "the card's own emergency numbers";
  EXPECT_EQ(emergency().mid(0, 2), (QStringList{"112", "911"}));
}

TEST_F(MmSim, AModemWithoutCardReportsItAbsent) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  fake->addModem(
      {{"org.freedesktop.ModemManager1.Modem", QVariantMap{{"Sim", QVariant::fromValue(QDBusObjectPath("/"))}}}});
  makeModem();
  ASSERT_TRUE(waitFor(6, 33));
  EXPECT_EQ(last(6, 33).result, UIMsg::kResultFailure);
  EXPECT_EQ(count(4, 9), 0);
}

} // namespace
