// The Internet page's connect and disconnect through the real-modem backend, on both roads:
// ModemManager's Simple interface when NetworkManager is absent, NetworkManager's activation of
// the program's own "gsm" connection when it manages the modem. Dial-up (both status layouts)
// and NDIS, with the link's address and byte counters as the page shows them.
#include "DialController.h"
#include "DialRecordController.h"
#include "MmDataFakeNetworkManager.h"
#include "MmWindowFixture.h"
#include "NotificationCenter.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QDBusArgument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The dbusmock control interface, on which the mock-only methods AddTemplate, GetMethodCalls and
// the template's setters are called.
constexpr const char *kMockInterface = "org.freedesktop.DBus.Mock";

// Each profile carries the account web/secret with pppFlag 1, which the tests expect to come out
// as CHAP.
QVariantMap profile(const QString &name, const QString &apn) {
  return {{QStringLiteral("provider"), name},
          {QStringLiteral("apnName"), apn},
          {QStringLiteral("telNumber"), QStringLiteral("*99#")},
          {QStringLiteral("accountName"), QStringLiteral("web")},
          {QStringLiteral("password"), QStringLiteral("secret")},
          {QStringLiteral("pppFlag"), 1}};
}

// Starts a real program window against the fake ModemManager, and optionally a fake
// NetworkManager, then lets each test click the connect button and inspect what reached the fakes.
class MmDataRoads : public MmWindowFixture {
protected:
  // settingsOverrides returns this, so a test must fill it before start runs the base SetUp.
  QVariantMap extraSettings;
  QVariantList profiles{profile("Internet", "internet"), profile("Work", "work.apn")};
  QString modem;
  std::unique_ptr<MmDataFakeNetworkManager> nm;
  // Filled by the kConnectFailed observer that start registers.
  QList<Notification> failed;

  QVariantMap settingsOverrides() const override { return extraSettings; }
  // The base SetUp is put off to start, so a test can set extraSettings first.
  void SetUp() override {} // each test sets its settings, then starts
  // The time scale is reset first so a sped-up DialController does not carry into the next test.
  // The base teardown runs only if start got as far as a fake or a window, and the NetworkManager
  // fake is destroyed after it.
  void TearDown() override {
    DialController::setTimeScale(1.0);
    if (fake || parts.window)
      MmWindowFixture::TearDown();
    nm.reset();
    qunsetenv("QEL_MODEMLIST_DIR");
  }
  // Merges one key into the nested "Internet" group and keeps the earlier ones, so two calls leave
  // both keys there.
  void internet(const QString &key, const QVariant &value) {
    QVariantMap m = extraSettings.value(QStringLiteral("Internet")).toMap();
    m.insert(key, value);
    extraSettings.insert(QStringLiteral("Internet"), m);
  }

  // Empty when the program is up with its connect button enabled; "skip" when this machine
  // cannot run the fakes or has no session bus; else what failed.
  enum class Nm { Absent, ManagesTheModem, ManagesAnotherModem };

  // The order matters. Base setup comes first, then the ModemManager fake with its modem and data
  // template, then the optional NetworkManager fake on the same bus address, then the profile file
  // and environment. The launch comes last. ManagesAnotherModem hands NetworkManager a path ending
  // in /Modem/99, so its device names a modem other than the one added.
  QString start(Nm networkManager = Nm::Absent) {
    MmWindowFixture::SetUp();
    if (!fake)
      return QStringLiteral("skip");
    if (!startFake())
      return QStringLiteral("the fake ModemManager did not start");
    modem = fake->addModem();
    if (modem.isEmpty())
      return QStringLiteral("no fake modem");
    const QDBusMessage loaded = fake->call(
        QLatin1String(MmFakeService::kManagerPath), QLatin1String(kMockInterface), QStringLiteral("AddTemplate"),
        {testsupport::sourcePath(QStringLiteral("tests/modemmanager/mm_data_template.py")),
         QVariantMap{{"modem", modem}}});
    if (loaded.type() != QDBusMessage::ReplyMessage)
      return loaded.errorMessage();
    if (networkManager != Nm::Absent) {
      nm = std::make_unique<MmDataFakeNetworkManager>(fake->address());
      if (!nm->start(networkManager == Nm::ManagesTheModem ? modem
                                                           : QStringLiteral("/org/freedesktop/ModemManager1/Modem/99")))
        return QStringLiteral("the fake NetworkManager did not start");
    }
    // Written before launch so that the program finds both profiles when it starts.
    Plist::writeFile(dir.filePath(QStringLiteral("ModemList/dialConfig.plist")), profiles);
    // The backend reads the program's switches where the program keeps them.
    qputenv("QEL_MODEMLIST_DIR", dir.filePath(QStringLiteral("ModemList")).toUtf8());
    // With the 200 ms figure cited further down, a scale of 0.02 turns a 10 s limit into 200 ms.
    DialController::setTimeScale(0.02);
    if (!launchReal())
      return QStringLiteral("skip");
    // Registered only after launch, so failed holds just the failures that follow startup.
    NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(kConnectFailed), nullptr,
                                                    [this](const Notification &n) { failed << n; });
    // The card is ready and the modem registered: the button is usable as for a user.
    if (!testsupport::waitUntil([] { return g_DialController && g_DialController->isConnectBtnEnabled(); }))
      return QStringLiteral("the connect button never became usable");
    return {};
  }

  DialController *dial() const { return g_DialController; }
  QPushButton *button() const { return dial()->m_ConnectButton; }
  // Polls connectStatus until it equals status, for at most kBusyCeilingMs by default.
  bool waitStatus(int status, int ms = testsupport::kBusyCeilingMs) const {
    return testsupport::waitUntil([&] { return dial()->connectStatus() == status; }, ms);
  }
  // ADD_FAILURE records a non-fatal failure with the error text; the returned flag lets the caller
  // ASSERT and stop the test.
  bool mock(const QString &method, const QVariantList &args) {
    const QDBusMessage reply =
        fake->call(QLatin1String(MmFakeService::kManagerPath), QLatin1String(kMockInterface), method, args);
    if (reply.type() != QDBusMessage::ReplyMessage)
      ADD_FAILURE() << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply.type() == QDBusMessage::ReplyMessage;
  }
  // The properties of every Simple.Connect the modem was asked for, oldest first.
  QList<QVariantMap> connects() const {
    // GetMethodCalls is asked of the modem object and filtered to "Connect", so other calls on it
    // are left out.
    const QDBusMessage reply =
        fake->call(modem, QLatin1String(kMockInterface), QStringLiteral("GetMethodCalls"), {QStringLiteral("Connect")});
    QList<QVariantMap> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
      return out;
    // a(tav): the time and the arguments of each call.
    const QDBusArgument calls = reply.arguments().first().value<QDBusArgument>();
    calls.beginArray();
    while (!calls.atEnd()) {
      qulonglong time = 0;
      QVariantList args;
      calls.beginStructure();
      calls >> time >> args;
      calls.endStructure();
      // The first argument of Connect is its a{sv} property map; a call without arguments is
      // skipped.
      if (!args.isEmpty())
        out << qdbus_cast<QVariantMap>(args.first().value<QDBusArgument>());
    }
    calls.endArray();
    return out;
  }
  QStringList modemCalls() const { return fake->calls(modem); }
  // A connection that really came up adds one record when it ends.
  int records() const { return g_DialRecordController->store().records().size(); }

  // Connected, with the fake's address and counters on the page.
  void expectFigures(quint64 received) {
    EXPECT_TRUE(testsupport::waitUntil([&] { return dial()->m_IPAddress->text() == "10.64.1.23"; }))
        << dial()->m_IPAddress->text().toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return quint64(dial()->receivedData()) == received; }))
        << dial()->receivedData();
    EXPECT_EQ(dial()->m_ConnectState->text(), Map_Name_Item_of_IndexString(QStringLiteral("Connected")));
  }
};

// A macro rather than a helper, so that GTEST_SKIP and ASSERT_TRUE return from the test body
// itself. "skip" becomes a skip, and any other non-empty reason fails the test.
#define START(...)                                                                                                     \
  do {                                                                                                                 \
    const QString why = start(__VA_ARGS__);                                                                            \
    if (why == QLatin1String("skip"))                                                                                  \
      GTEST_SKIP() << "no python3-dbusmock, dbus-daemon or session bus";                                               \
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();                                                                   \
  } while (false)

// The parameter becomes NewDial: false runs the "Old" status layout, true the "New" one.
class MmDataDialUp : public MmDataRoads, public ::testing::WithParamInterface<bool> {};

TEST_P(MmDataDialUp, ModemManagerConnectsWithTheProfileAndCountsTheBearersBytes) {
  extraSettings.insert(QStringLiteral("NewDial"), GetParam());
  START();
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  const QList<QVariantMap> asked = connects();
  // Exactly one Connect, so the click did not dial twice.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked.first().value("apn").toString(), "internet");
  EXPECT_EQ(asked.first().value("user").toString(), "web");
  EXPECT_EQ(asked.first().value("password").toString(), "secret");
  EXPECT_EQ(asked.first().value("allowed-auth").toUInt(), 4u) << "the profile asks for CHAP";
  // Sets the bearer's byte counters; the page must then show the received figure, 16384.
  ASSERT_TRUE(mock(QStringLiteral("SetBearerStats"),
                   {QVariant::fromValue(quint64(4096)), QVariant::fromValue(quint64(16384))}));
  expectFigures(16384);

  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_EQ(modemCalls().count(QStringLiteral("Disconnect")), 1);
  EXPECT_TRUE(failed.isEmpty()) << "a disconnect by hand is no failure";
  // Waited for instead of checked at once, because the record need not exist the moment the status
  // turns disconnected.
  EXPECT_TRUE(testsupport::waitUntil([&] { return records() == 1; }));
  EXPECT_EQ(dial()->m_IPAddress->text(), "0.0.0.0");
  EXPECT_TRUE(button()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(StatusLayouts, MmDataDialUp, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "New" : "Old"; });

TEST_F(MmDataRoads, NdisConnectIsPushedWithItsTransferFigures) {
  // ConnectType 1 is NDIS, as the suite names for MmDataRefused below also show.
  extraSettings.insert(QStringLiteral("ConnectType"), 1);
  START();
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  ASSERT_TRUE(
      mock(QStringLiteral("SetBearerStats"), {QVariant::fromValue(quint64(2048)), QVariant::fromValue(quint64(8192))}));
  expectFigures(8192);
  // A positive receive speed shows that the counter change above was turned into a rate.
  EXPECT_TRUE(testsupport::waitUntil([&] { return dial()->receiveSpeed() > 0; }));
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_EQ(modemCalls().count(QStringLiteral("Disconnect")), 1);
  EXPECT_TRUE(testsupport::waitUntil([&] { return records() == 1; }));
}

class MmDataRefused : public MmDataRoads, public ::testing::WithParamInterface<int> {};

TEST_P(MmDataRefused, RefusedConnectFailsAndTheButtonComesBack) {
  extraSettings.insert(QStringLiteral("ConnectType"), GetParam());
  START();
  // The outcome is tied to the APN "internet", the first profile's, which is the one a plain click
  // dials.
  ASSERT_TRUE(mock(QStringLiteral("SetConnectOutcome"), {QStringLiteral("internet"), QStringLiteral("fail")}));
  button()->click();
  // Waiting for the Connect first keeps the status check below from passing on the state before
  // the click.
  ASSERT_TRUE(testsupport::waitUntil([&] { return connects().size() == 1; }));
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return dial()->connectStatus() == DialController::kDisconnected && button()->isEnabled(); }));
  EXPECT_EQ(records(), 0) << "a connection that never came up leaves no record";
}

INSTANTIATE_TEST_SUITE_P(ConnectTypes, MmDataRefused, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param ? "Ndis" : "DialUp"; });

// Without NetworkManager nothing starts pppd: a modem that only does PPP would stand "connected"
// with no address.
TEST_F(MmDataRoads, APppOnlyModemWithoutNetworkManagerFailsForWantOfAnAddress) {
  START();
  // The modem offers only PPP, so a Connect brings up no address.
  ASSERT_TRUE(mock(QStringLiteral("SetPppOnly"), {true}));
  button()->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return connects().size() == 1; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !failed.isEmpty(); })) << "told as a failed connect";
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return dial()->connectStatus() == DialController::kDisconnected && button()->isEnabled(); }));
  // The page names the missing address rather than a refusal by the network.
  EXPECT_EQ(dial()->m_ConnectState->text(), Map_Name_Item_of_IndexString(QStringLiteral("Dial_ConnectNoAddress")))
      << "what happened: connected, without an address; not the network's refusal";
  EXPECT_TRUE(testsupport::waitUntil([&] { return modemCalls().count(QStringLiteral("Disconnect")) == 1; }))
      << "the link is let go";
  EXPECT_EQ(records(), 0) << "a connection that never came up leaves no record";
}

TEST_F(MmDataRoads, TheNetworkTakingTheLinkDownEndsTheConnection) {
  START();
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  // Lets the connection run until connectTime reaches 1 before it is dropped, so it counts as
  // having come up and leaves a record.
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->connectTime() >= 1; }));
  // Removes the bearers from the ModemManager side, as the network would.
  ASSERT_TRUE(mock(QStringLiteral("DropBearers"), {}));
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_TRUE(testsupport::waitUntil([&] { return records() == 1; }));
}

TEST_F(MmDataRoads, TheAttachIsAnsweredByTheRegistration) {
  // PSDomainSettings with AttachPSInterval both go into the "Internet" group before start.
  internet(QStringLiteral("PSDomainSettings"), true);
  internet(QStringLiteral("AttachPSInterval"), 0.1);
  START();
  // The road's own limit on the modem's attach answer, scaled down with the rest, would be 200 ms:
  // a busy machine's backend answers later than that (a CI run at load 35 gave up so and never
  // connected), and this test is not about that limit.
  DialController::setTimeScale(0.5);
  // The backend answers the attach from what ModemManager last told it, and that news travels
  // apart from the program's request: each step dials only once the program has seen the
  // registration the backend passes on, so the backend knows it too.
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->networkRoamStatus() == 1; })) << "registered at home";
  // Searching: no packet data, the attach is refused and nothing is dialled.
  ASSERT_TRUE(fake->setProperties(modem, QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp"),
                                  {{QStringLiteral("RegistrationState"), QVariant::fromValue(uint(2))}}));
  // The program now shows roam status 2, so it has seen the searching state.
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->networkRoamStatus() == 2; }));
  // Dials through DialOption with the button as sender instead of a click.
  dial()->DialOption(button());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !failed.isEmpty(); }));
  // The refused attach kept any Connect from reaching the modem.
  EXPECT_TRUE(connects().isEmpty());
  // Roaming carries data.
  ASSERT_TRUE(fake->setProperties(modem, QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp"),
                                  {{QStringLiteral("RegistrationState"), QVariant::fromValue(uint(5))}}));
  // Registration state 5 shows up in the program as roam status 0.
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->networkRoamStatus() == 0; }));
  dial()->DialOption(button());
  EXPECT_TRUE(waitStatus(DialController::kConnected));
}

TEST_F(MmDataRoads, NetworkManagerActivatesTheProgramsConnectionOnTheModem) {
  START(Nm::ManagesTheModem);
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  // The modem saw no Simple.Connect, because NetworkManager did the connecting.
  EXPECT_TRUE(connects().isEmpty()) << "NetworkManager connects, not we";
  const QStringList stored = nm->connections();
  // Exactly one connection is stored, the program's own.
  ASSERT_EQ(stored.size(), 1);
  const QVariantMap settings = nm->connectionSettings(stored.first());
  EXPECT_EQ(settings.value("connection").toMap().value("type").toString(), "gsm");
  EXPECT_EQ(settings.value("gsm").toMap().value("apn").toString(), "internet");
  EXPECT_EQ(settings.value("gsm").toMap().value("username").toString(), "web");
  // A CHAP profile refuses PAP in the ppp settings.
  EXPECT_TRUE(settings.value("ppp").toMap().value("refuse-pap").toBool()) << "the profile asks for CHAP";
  EXPECT_EQ(nm->activeConnections().size(), 1);
  // Counters now come from NetworkManager's device, not from a ModemManager bearer.
  nm->setCounters(1024, 32768);
  expectFigures(32768);

  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_TRUE(nm->activeConnections().isEmpty());
  // Disconnecting goes through NetworkManager's DeactivateConnection.
  EXPECT_TRUE(nm->calls(MmDataFakeNetworkManager::kManagerPath).contains("DeactivateConnection"));

  // The next connect updates the same connection with the profile chosen then.
  dial()->comboBoxSelectionDidChange(2);
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  // The same single path, so the connection was updated in place, not added a second time.
  ASSERT_EQ(nm->connections(), stored);
  EXPECT_EQ(nm->connectionSettings(stored.first()).value("gsm").toMap().value("apn").toString(), "work.apn");
}

TEST_F(MmDataRoads, NetworkManagerRefusingTheActivationFailsTheConnect) {
  extraSettings.insert(QStringLiteral("ConnectType"), 1);
  START(Nm::ManagesTheModem);
  // Every ActivateConnection on the fake fails from here on.
  nm->failActivations(true);
  button()->click();
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return nm->calls(MmDataFakeNetworkManager::kManagerPath).contains("ActivateConnection"); }));
  // The NDIS failure is reported as a modal alert with this text.
  const QString alert = Map_Name_Item_of_IndexString(QStringLiteral("NDIS Connection failed!"));
  ASSERT_TRUE(testsupport::waitUntil([&] {
    for (const ModalQuestion &q : answers->asked())
      if (q.message == alert)
        return true;
    return false;
  }));
  EXPECT_TRUE(testsupport::waitUntil(
      [&] { return dial()->connectStatus() == DialController::kDisconnected && button()->isEnabled(); }));
  EXPECT_TRUE(connects().isEmpty()) << "NetworkManager said no: ModemManager is not asked behind its back";
  EXPECT_EQ(records(), 0);
}

TEST_F(MmDataRoads, ModemManagerConnectsWhenNetworkManagerLeavesTheModemAlone) {
  // NetworkManager's device names /Modem/99, not the modem the program uses.
  START(Nm::ManagesAnotherModem);
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  EXPECT_EQ(connects().size(), 1);
  // No connection is stored in NetworkManager for a modem it does not manage.
  EXPECT_TRUE(nm->connections().isEmpty()) << "nothing stored in NetworkManager for a modem it does not manage";
  EXPECT_TRUE(nm->activeConnections().isEmpty());
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
}

// Pulls the modem while connected, adds a fresh one, and checks that the old link does not block
// the next connect.
TEST_F(MmDataRoads, AModemPulledWhileConnectedConnectsAgainOnceBack) {
  extraSettings.insert(QStringLiteral("ConnectType"), 1);
  START();
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kConnected));
  // Removing the modem has to end the connection without a click.
  ASSERT_TRUE(fake->removeModem(modem));
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));

  // The new modem gets a new path, and storing it makes connects() and the template load address
  // the new object.
  modem = fake->addModem();
  ASSERT_FALSE(modem.isEmpty());
  ASSERT_TRUE(fake->call(QLatin1String(MmFakeService::kManagerPath), QLatin1String(kMockInterface),
                         QStringLiteral("AddTemplate"),
                         {testsupport::sourcePath(QStringLiteral("tests/modemmanager/mm_data_template.py")),
                          QVariantMap{{"modem", modem}}})
                  .type() == QDBusMessage::ReplyMessage);
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->isConnectBtnEnabled(); }));
  button()->click();
  // The new modem must reach the connected state despite the link of the pulled modem.
  ASSERT_TRUE(waitStatus(DialController::kConnected)) << "the link of the pulled modem must not hold the next";
  // connects() reads only the new modem's log, so one call means exactly one fresh dial.
  EXPECT_EQ(connects().size(), 1);
}

} // namespace
