// The subscriber's number end to end: the real window and controllers connect through the
// simulated modem, whose operator server plays the number service.
#include "../mainwindow/MainWindowFixture.h"
#include "DialController.h"
#include "DialService.h"
#include "OperatorServer.h"
#include "SoapClient.h"

#include <QPushButton>

namespace {

const QString kSimImsi = QStringLiteral("001010123456789");    // the card of "sim-ready"
const QString kServedNumber = QStringLiteral("4917612345670"); // its "MSISDN"

// Fixture whose window launch waits for connect() rather than SetUp, so a test can set
// silentService before anything starts.
class NumberQueryEndToEnd : public NetworkWindowFixture {
protected:
  // The connectServerError notifications posted after launch, kept in the order they arrive.
  QList<Notification> failed;
  // The numbers carried by receivePhoneNumberFromSoapServer, one entry per announcement.
  QStringList announced;
  // Set before the connect, so that whoever asks first meets the silent service.
  bool silentService = false;

  // An empty ImsiPhone map in the settings: the controller then asks the number service for a card
  // it has no number for.
  QVariantMap settingsOverrides() const override { return {{QStringLiteral("ImsiPhone"), QVariantMap()}}; }
  // Left empty so that no window exists until connect() runs the base SetUp.
  void SetUp() override {} // each test starts when ready
  void TearDown() override {
    // Undoes the 0.02 scale that connect() sets, even when connect() gave up early; the base
    // TearDown runs only if a window was made.
    DialController::setTimeScale(1.0);
    if (parts.window)
      NetworkWindowFixture::TearDown();
  }

  // Up to a connection with the card's IMSI known.
  bool connect() {
    // Runs here rather than in SetUp, so silentService is already decided when the window starts.
    NetworkWindowFixture::SetUp();
    const QVariantList profiles{QVariantMap{{QStringLiteral("provider"), QStringLiteral("Internet")},
                                            {QStringLiteral("apnName"), QStringLiteral("internet")},
                                            {QStringLiteral("telNumber"), QStringLiteral("*99#")},
                                            {QStringLiteral("pppFlag"), 1}}};
    // One dial profile, written before launch so the launched window reads it from the settings
    // folder.
    Plist::writeFile(dir.filePath(QStringLiteral("ModemList/dialConfig.plist")), profiles);
    QVariantMap scenario;
    Plist::readDictionary(testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sim-ready.plist"),
                          &scenario);
    // Replaces the scenario's Data entry with a 30 ms step only; the rest of sim-ready stays as
    // read.
    scenario.insert(QStringLiteral("Data"), QVariantMap{{QStringLiteral("StepMs"), 30}});
    // Shrinks the controller's timing to 2% for this test; TearDown puts it back to 1.0.
    DialController::setTimeScale(0.02);
    if (!launch(testsupport::writePlist(dir.filePath(QStringLiteral("scenario.plist")), scenario)))
      return false;
    // Observers are added after launch but before the connect click, so nothing from this connect
    // is missed; owner bounds their lifetime.
    NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("connectServerError"), nullptr,
                                                    [this](const Notification &n) { failed << n; });
    NotificationCenter::defaultCenter().addObserver(
        &owner, QStringLiteral("receivePhoneNumberFromSoapServer"), nullptr, [this](const Notification &n) {
          announced << n.userInfo.value(QStringLiteral("receivePhoneNumberFromSoapServer")).toString();
        });
    // A disabled button ignores click(), so the test waits until the controller exists and its
    // connect button is enabled.
    if (!testsupport::waitUntil([] { return g_DialController && g_DialController->isConnectBtnEnabled(); }))
      return false;
    if (silentService) {
      // Status 200 with an empty body and the kNeverMs delay, for the service path alone.
      const QVariantList never{QStringLiteral("/SPBUUP/SPBService"), 200, QString(), uint(OperatorServer::kNeverMs)};
      // The control call answers a list whose first value tells whether the server took the new
      // answer.
      if (!backend->control(QStringLiteral("SetOperatorAnswer"), never).value(0).toBool())
        return false;
      // A 500 ms limit makes the client's time-out arrive quickly.
      g_DialController->soapClient()->setTimeoutMs(500);
    }
    g_DialController->m_ConnectButton->click();
    // Connected is not enough: the query needs the card's IMSI, which DialService learns
    // separately.
    return testsupport::waitUntil([] { return g_DialController->connectStatus() == DialController::kConnected; }) &&
           testsupport::waitUntil([] { return DialService::sharedDialService()->imsi() == kSimImsi; });
  }
  // Reads the file rather than memory, so a passing check proves the number was written to disk.
  QVariant storedNumber() const {
    QVariantMap onDisk;
    Plist::readDictionary(dir.filePath(QStringLiteral("ModemList/settings.plist")), &onDisk);
    return onDisk.value(QStringLiteral("ImsiPhone")).toMap().value(kSimImsi);
  }
  QStringList operatorRequests() const {
    return backend->control(QStringLiteral("OperatorRequests")).value(0).toStringList();
  }
};

TEST_F(NumberQueryEndToEnd, TheServedNumberIsStoredForTheCard) {
  if (!connect())
    GTEST_SKIP() << "no session bus";
  g_DialController->sendIMSIToHttpServerBySoap();
  // Polls the file until the number for the card appears.
  ASSERT_TRUE(testsupport::waitUntil([&] { return storedNumber().isValid(); }));
  EXPECT_EQ(storedNumber().toString(), kServedNumber);
  EXPECT_TRUE(announced.contains(kServedNumber));
  EXPECT_TRUE(operatorRequests().contains(QStringLiteral("POST /SPBUUP/SPBService?WSDL")));
  EXPECT_TRUE(failed.isEmpty());

  // Known now: the next connect does not ask again.
  const qsizetype asked = operatorRequests().size();
  g_DialController->sendIMSIToHttpServerBySoap();
  // No new request reached the operator server, because the IMSI now has a stored number.
  EXPECT_EQ(operatorRequests().size(), asked);
}

TEST_F(NumberQueryEndToEnd, AServiceThatNeverAnswersEndsInConnectServerError) {
  silentService = true;
  if (!connect())
    GTEST_SKIP() << "no session bus";
  g_DialController->sendIMSIToHttpServerBySoap();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !failed.isEmpty(); }));
  // The exact text the SOAP client posts when its time limit ends a request.
  EXPECT_EQ(failed.last().userInfo.value(QStringLiteral("errorInfor")).toString(), "The request timed out.");
  EXPECT_FALSE(storedNumber().isValid());
  EXPECT_TRUE(announced.isEmpty());
}

} // namespace
