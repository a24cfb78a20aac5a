// The real-modem backend against ModemManager itself, not a fake of it: the daemon runs on a
// private bus with its test options (no udev, its Test interface on) and drives an AT-command
// modem of our own (at_responder.py) through a Unix socket it opens as a virtual modem's port.
// The backend then sees what a user's machine gives it: the daemon's own order and timing.
#include "ListFile.h"
#include "MmBackendFixture.h"
#include "MmUssd.h"
#include "NetworkIdentity.h"
#include "TestSupport.h"
#include "UssdRecord.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

using testsupport::waitUntil;

class MmDaemon : public MmBackendFixture {
protected:
  QTemporaryDir work;
  QProcess daemon, responder;

  void SetUp() override {
    MmBackendFixture::SetUp();
    if (IsSkipped())
      return;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ModemManager"), {"/usr/sbin", "/sbin"});
    if (program.isEmpty())
      GTEST_SKIP() << "ModemManager is not installed (Debian's modemmanager; tools/install-deps.sh installs it)";
    ASSERT_TRUE(fake->start(false));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), fake->address());
    daemon.setProcessEnvironment(env);
    daemon.setWorkingDirectory(work.path());
    daemon.setStandardOutputFile(work.filePath(QStringLiteral("daemon.log")));
    daemon.setStandardErrorFile(work.filePath(QStringLiteral("daemon.log")), QIODevice::Append);
    daemon.start(program, {QStringLiteral("--test-session"), QStringLiteral("--test-enable"),
                           QStringLiteral("--test-no-udev"), QStringLiteral("--log-level=DEBUG")});
    ASSERT_TRUE(daemon.waitForStarted(10000));
    if (!waitUntil([&] { return fake->bus().interface()->isServiceRegistered(QLatin1String(MmFakeService::kService)); },
                   15000))
      GTEST_SKIP() << "ModemManager did not come up on a private bus here: " << log().toStdString();
  }
  void TearDown() override {
    modem.reset();
    for (QProcess *p : {&daemon, &responder}) {
      p->terminate();
      if (!p->waitForFinished(5000))
        p->kill();
      p->waitForFinished(2000);
    }
    MmBackendFixture::TearDown();
  }
  QString log() const {
    QFile f(work.filePath(QStringLiteral("daemon.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
  }
  // The daemon makes a modem of the responder's socket, probed by its generic plug-in.
  bool plugIn(bool locked = false) {
    responder.setWorkingDirectory(work.path());
    responder.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args{testsupport::sourcePath(QStringLiteral("tests/modemmanager/at_responder.py")),
                     QStringLiteral("modem")};
    if (locked)
      args << QStringLiteral("locked");
    responder.start(QStringLiteral("python3"), args);
    if (!responder.waitForReadyRead(10000)) {
      ADD_FAILURE() << "the AT responder did not start";
      return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(MmFakeService::kService), QLatin1String(MmFakeService::kManagerPath),
        QStringLiteral("org.freedesktop.ModemManager1.Test"), QStringLiteral("SetProfile"));
    call << QStringLiteral("qel") << QStringLiteral("generic") << QStringList{QStringLiteral("modem")};
    const QDBusMessage reply = fake->bus().call(call);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return reply.type() == QDBusMessage::ReplyMessage;
  }
  QByteArray fileText(uint16_t minor) const { return Payload::text(last(7, minor), 0, 511).toLatin1(); }
  void expectCardAndNetwork();
  // The commands the responder was sent so far.
  QString commands() {
    responderLog += QString::fromLatin1(responder.readAllStandardOutput());
    return responderLog;
  }
  QString responderLog;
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
