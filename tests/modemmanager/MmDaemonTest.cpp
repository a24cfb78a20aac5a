// The real-modem backend against ModemManager itself, not a fake of it (MmDaemonRoad): the
// packages it sends as the daemon reads the card, the network and the stores, and runs USSD.
#include "ListFile.h"
#include "MmBackendFixture.h"
#include "MmDaemonRoad.h"
#include "MmUssd.h"
#include "NetworkIdentity.h"
#include "TestSupport.h"
#include "UssdRecord.h"

#include <QDir>

namespace {

using testsupport::waitUntil;

class MmDaemon : public MmBackendFixture {
protected:
  MmDaemonRoad road;

  void SetUp() override {
    MmBackendFixture::SetUp();
    if (IsSkipped())
      return;
    ASSERT_TRUE(fake->start(false));
    const QString why = road.start(*fake);
    if (!why.isEmpty())
      GTEST_SKIP() << why.toStdString();
  }
  void TearDown() override {
    modem.reset();
    road.stop();
    MmBackendFixture::TearDown();
  }
  QString log() const { return road.log(); }
  bool plugIn(bool locked = false) {
    const bool ok = road.plugIn(locked);
    EXPECT_TRUE(ok) << "the AT responder did not start, or the daemon took no modem of it";
    return ok;
  }
  QByteArray fileText(uint16_t minor) const { return Payload::text(last(7, minor), 0, 511).toLatin1(); }
  void expectCardAndNetwork();
  QString commands() { return road.commands(); }
  QStringList emergencyNumbers() const {
    QStringList numbers;
    for (int i = 0; i < 4; ++i)
      numbers << Payload::text(last(2308, 145), 36 * i, 36);
    return numbers;
  }
};

TEST_F(MmDaemon, AnUnlockedCardAndTheNetworkAreToldAsTheDaemonReadsThem) {
  makeModem();
  ASSERT_TRUE(plugIn());
  expectCardAndNetwork();
}

// The daemon reads a locked card only once it is unlocked.
TEST_F(MmDaemon, ALockedCardIsToldOnceItsPinUnlockedIt) {
  makeModem();
  ASSERT_TRUE(plugIn(true));
  ASSERT_TRUE(waitFor(4, 10, 1, 60000)) << "the PIN was never asked for: " << log().toStdString();
  EXPECT_EQ(last(4, 10).result, 1);
  EXPECT_EQ(count(4, 9), 0);
  request(4, 10, Payload::field("1234", 10), 1);
  expectCardAndNetwork();
}

// The daemon reads its stores only while enabling the modem, after the card is ready.
TEST_F(MmDaemon, AMessageStoredBeforeTheStartIsShownOnceTheDaemonReadsIt) {
  makeModem();
  ASSERT_TRUE(plugIn());
  ASSERT_TRUE(waitFor(768, 95, 1, 60000)) << log().toStdString();
  const auto inbox = [&] {
    QVariantMap dict;
    ListFile::read(QDir(qEnvironmentVariable("QEL_MODEMLIST_DIR")).filePath("SmsList_Sim.plist"), &dict);
    return dict.value("InBox").toList();
  };
  ASSERT_TRUE(waitUntil([&] { return inbox().size() == 1; }, 30000)) << commands().toStdString() << log().toStdString();
  EXPECT_EQ(inbox().first().toMap().value("smsInfo").toMap().value("messagetext").toString(), "Held on the SIM");
  EXPECT_TRUE(waitFor(768, 95, 2, 10000)) << "the program is told to read the lists again";
}

// The daemon waits for a silent network without end and keeps the session: the backend gives up,
// ends the session, and the next code goes through.
TEST_F(MmDaemon, AUssdCodeTheNetworkLeavesUnansweredDoesNotBlockTheNext) {
  makeModem();
  ASSERT_TRUE(plugIn());
  expectCardAndNetwork();
  ASSERT_TRUE(
      waitUntil([&] { return modem->value("org.freedesktop.ModemManager1.Modem", "State").toInt() >= 8; }, 30000))
      << "never registered";
  ASSERT_TRUE(
      waitUntil([&] { return modem->hasInterface("org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd"); }, 30000))
      << "no USSD: " << log().toStdString();
  modem->area<MmUssd>()->setPatience(1500);
  const auto ask = [&](const QString &code) { request(1792, 139, UssdRecord::requestData(1, 15, code, true), 0, 7); };
  ask("*111#");
  ASSERT_TRUE(waitFor(1792, 140, 1, 20000)) << commands().toStdString() << log().toStdString();
  EXPECT_EQ(UssdRecord::decodeReply(last(1792, 140).payload(), true).interaction, 5) << "timed out";
  EXPECT_TRUE(waitUntil([&] { return commands().contains("AT+CUSD=2"); }, 10000)) << "the session is ended";
  ask("*101#");
  ASSERT_TRUE(waitFor(1792, 140, 2, 20000)) << log().toStdString();
  EXPECT_EQ(UssdRecord::decodeReply(last(1792, 140).payload(), true).text, "Data left: 1.2 GB");
}

void MmDaemon::expectCardAndNetwork() {
  ASSERT_TRUE(waitFor(4, 9, 1, 60000)) << "the card never became ready: " << log().toStdString();
  EXPECT_EQ(Payload::text(last(7, 43), 0, 36), "262011234567890");
  EXPECT_TRUE(waitUntil([&] { return fileText(42) == NetworkIdentity::iccidFileHex("89440000000000000017"); }, 20000))
      << "the card's ICCID";
  EXPECT_TRUE(waitUntil([&] { return fileText(41) == NetworkIdentity::spnFileHex("Card Provider", 0); }, 20000))
      << "the provider's name from the card";
  EXPECT_TRUE(waitUntil([&] { return count(2308, 145) > 0 && emergencyNumbers().contains("999"); }, 20000))
      << "the card's own emergency numbers";
  // The backend enables the modem; the daemon registers it and names the network.
  EXPECT_TRUE(waitUntil([&] { return Payload::text(last(7, 38), 0, 68) == "QEL Net"; }, 60000))
      << "the network's name: " << log().toStdString();
}

} // namespace
