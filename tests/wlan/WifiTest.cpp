// The computer's Wi-Fi against a fake NetworkManager (python3-dbusmock's "networkmanager"
// template) on a private bus of the test's own.
#include "NetworkManagerAdapter.h"
#include "WiFiCore.h"
#include "WifiController.h"

#include "HelperProcess.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {
const QString kNM = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNMPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kDeviceIface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kPython = QStringLiteral("/usr/bin/python3");

// Counts the three polling callbacks, so tests can check how often each was delivered.
struct Delegate : wificore_responder {
  int started = 0, ended = 0, results = 0;
  void wificore_pollingStarted() override { ++started; }
  void wificore_pollingEnded() override { ++ended; }
  void wificore_pollingResultsAvailable(const QMap<QString, WiFiSpot> &) override { ++results; }
};

// Empty or invalid text yields an empty object, which is how "no settings recorded" shows up.
QJsonObject json(const QString &text) {
  return QJsonDocument::fromJson(text.toUtf8()).object();
}

QJsonValue at(const QJsonObject &o, const char *section, const char *key) {
  return o.value(QLatin1String(section)).toObject().value(QLatin1String(key));
}

// The JSON of a D-Bus byte array is a list of integers; each is narrowed back to one byte. A
// non-array gives an empty result.
QByteArray bytesOf(const QJsonValue &v) {
  QByteArray out;
  for (const QJsonValue &b : v.toArray())
    out.append(char(b.toInt()));
  return out;
}
} // namespace

class WifiFixture : public ::testing::Test {
protected:
  testsupport::PrivateBus privateBus;
  QProcess mock;
  QString address;
  // Derived from the fixture's address, so each test's connection has its own name, and TearDown
  // can drop exactly this connection by that name.
  QString connectionName = QStringLiteral("wifi-test-%1").arg(quintptr(this));
  QString device;

  void SetUp() override {
    // Skips rather than fails when the interpreter or the dbusmock module is missing; `import
    // dbusmock` exits non-zero when the module cannot be loaded.
    if (!QFileInfo::exists(kPython) ||
        QProcess::execute(kPython, {QStringLiteral("-c"), QStringLiteral("import dbusmock")}) != 0)
      GTEST_SKIP() << "python3-dbusmock is not installed";
    const QString why = privateBus.start();
    // start() returns an empty string on success and otherwise the reason, which becomes the
    // failure message.
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    address = privateBus.address();
  }

  void TearDown() override {
    // The core singleton goes first, so the next test's core() can create a fresh instance instead
    // of being refused as a second one. Then the shared connection is dropped and the fake service
    // stopped.
    WiFiCore::destroyInstance();
    QDBusConnection::disconnectFromBus(connectionName);
    testsupport::stopHelper(mock);
  }

  // connectToBus with a name already connected hands back that connection, so every call in a test
  // shares one connection until TearDown drops it.
  QDBusConnection bus() { return QDBusConnection::connectToBus(address, connectionName); }

  // Starts the fake service with one Wi-Fi device (fully activated).
  void startNetworkManager() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // dbusmock's --session mode connects to the bus named here, so the fake NetworkManager lives
    // on the private bus and never on the user's session bus.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    mock.setProcessEnvironment(env);
    mock.start(kPython, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                         QStringLiteral("--template"), QStringLiteral("networkmanager")});
    QDBusConnection b = bus();
    // The interpreter's start is slow on a busy machine: waited for as long as it works.
    ASSERT_TRUE(testsupport::whileItWorks(mock, [&] { return b.interface()->isServiceRegistered(kNM).value(); }))
        << testsupport::helperEnd(mock).toStdString();
    // The reply's first argument is the new device's object path. If the call failed, the empty
    // argument list turns into an empty string, which the next assertion catches.
    device = call(kNMPath, kMock, "AddWiFiDevice", {"wlan0dev", "wlan0", 100}).value(0).toString();
    ASSERT_FALSE(device.isEmpty());
    // Records the settings of every activation instead of acting on them.
    call(
        kNMPath, kMock, "AddMethod",
        {kNM, "AddAndActivateConnection", "a{sa{sv}}oo", "oo",
         "self.last_settings = __import__('json').dumps(args[0]); ret = (dbus.ObjectPath('/'), dbus.ObjectPath('/'))"});
    // Answers '' until some activation has stored settings; lastSettings() then yields an empty
    // object.
    call(kNMPath, kMock, "AddMethod",
         {"org.qel.Test", "LastSettings", "", "s", "ret = getattr(self, 'last_settings', '')"});
    // Disconnect on the device only sets the device's State to 30, which the disassociation test
    // reads back.
    call(device, kMock, "AddMethod",
         {kDeviceIface, "Disconnect", "", "", "self.Set('" + kDeviceIface + "', 'State', dbus.UInt32(30))"});
  }

  // Failures are EXPECTs, not ASSERTs, so a test goes on with an empty argument list and its later
  // checks report what is missing.
  QVariantList call(const QString &path, const QString &interface, const char *method, const QVariantList &args) {
    QDBusMessage m = QDBusMessage::createMethodCall(kNM, path, interface, QLatin1String(method));
    m.setArguments(args);
    // Blocks for up to 5000 ms for the fake service's reply.
    const QDBusMessage reply = bus().call(m, QDBus::Block, 5000);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << method << " " << reply.errorMessage().toStdString();
    return reply.arguments();
  }

  QString addAccessPoint(const char *name, const QString &ssid, const char *mac, uint frequency, uchar strength,
                         uint security) {
    // Arguments follow dbusmock's AddAccessPoint order. The strength is wrapped as a uchar so it
    // is marshalled as a D-Bus byte. The returned first argument is the access point's object
    // path.
    return call(kNMPath, kMock, "AddAccessPoint",
                {device, name, ssid, mac, uint(2), frequency, uint(54000), QVariant::fromValue(strength), security})
        .value(0)
        .toString();
  }

  void setStrength(const QString &ap, uchar strength) {
    // SetProperty takes a variant, so the byte strength is wrapped in a QDBusVariant to travel as
    // 'v'.
    call(kNMPath, kMock, "SetProperty",
         {ap, "org.freedesktop.NetworkManager.AccessPoint", "Strength",
          QVariant::fromValue(QDBusVariant(QVariant::fromValue(strength)))});
  }

  QJsonObject lastSettings() {
    // An empty or unparsable reply becomes an empty object through json().
    return json(call(kNMPath, QStringLiteral("org.qel.Test"), "LastSettings", {}).value(0).toString());
  }

  // Each test calls this once. The adapter talks to the fixture's private bus, and the created
  // singleton is the one TearDown destroys.
  WiFiCore *core() { return WiFiCore::init(std::make_unique<NetworkManagerAdapter>(bus())); }
};

// No fake service is started here, so every query runs against a bus without NetworkManager.
TEST_F(WifiFixture, WithoutTheServiceEverythingReportsTheIOServiceError) {
  WiFiCore *wifi = core();
  ASSERT_TRUE(wifi);
  EXPECT_EQ(WiFiCore::init(), nullptr) << "a second instance is refused";
  EXPECT_EQ(WiFiCore::defaultWiFiController(), wifi);
  EXPECT_FALSE(wifi->wirelessControllerAvailable());
  EXPECT_EQ(wifi->controllerState(), -1);
  EXPECT_EQ(wifi->lastErrorDescription(), QStringLiteral("WiFi: IO Service error"));
  EXPECT_FALSE(wifi->scanForSpots().has_value());
  EXPECT_TRUE(wifi->currentConnectedControllerInfo().isEmpty());
  Delegate d;
  EXPECT_FALSE(wifi->startPollingScanForSpots(1, 1, &d));
  // Each code is expected to map as asserted: the first to an empty description, the other two to
  // their texts.
  EXPECT_EQ(WiFiCore::_descriptionFromCode(0x88001006), QString());
  EXPECT_EQ(WiFiCore::_descriptionFromCode(0x8800100A), QStringLiteral("WiFi: Unknown error"));
  EXPECT_EQ(WiFiCore::_descriptionFromCode(0x8800100B), QStringLiteral("WiFi: No power"));
}

TEST_F(WifiFixture, PowerScanRecordsAndPolling) {
  startNetworkManager();
  // 32 characters is the largest SSID 802.11 allows, so the name must come back whole.
  const QString name32 = QStringLiteral("N").repeated(32);
  const QString wep = addAccessPoint("ap1", name32, "AA:BB:CC:DD:EE:0F", 2437, 40, 1);
  addAccessPoint("ap2", QStringLiteral("Open"), "02:00:00:00:00:01", 2412, 70, 0);
  WiFiCore *wifi = core();
  ASSERT_TRUE(wifi->wirelessControllerAvailable());
  EXPECT_EQ(wifi->controllerState(), 1);

  const auto spots = wifi->scanForSpots();
  ASSERT_TRUE(spots.has_value());
  ASSERT_EQ(spots->size(), 2);
  const WiFiSpot &first = spots->at(0);
  EXPECT_EQ(first.getNetworkName(), name32);
  // The MAC was added in upper case and comes back lower-cased. The discovered-spot map below is
  // keyed by this form.
  EXPECT_EQ(first.macAddress(), QStringLiteral("aa:bb:cc:dd:ee:0f"));
  // 2437 MHz is channel (2437 - 2407) / 5 = 6. The second access point's 2412 MHz gives channel 1.
  EXPECT_EQ(first.usedChannel(), 6);
  EXPECT_TRUE(first.isWEPEncrypted());
  EXPECT_TRUE(first.isWAPManaged());
  EXPECT_EQ(first.signalStrength(), 40);
  // Spots are expected in the order the access points were added.
  EXPECT_FALSE(spots->at(1).isWEPEncrypted());
  EXPECT_EQ(spots->at(1).usedChannel(), 1);

  Delegate d;
  EXPECT_TRUE(wifi->startPollingScanForSpots(1, 60, &d));
  EXPECT_EQ(d.started, 1);
  for (uchar strength : {uchar(40), uchar(55), uchar(30)}) {
    setStrength(wep, strength);
    // Each periodic scan is driven by hand, not by the 60 s timer, so the test controls exactly
    // three samples.
    wifi->_doPeriodicScan();
  }
  EXPECT_EQ(d.results, 3);
  const WiFiSpot seen = wifi->discoveredSpots().value(QStringLiteral("aa:bb:cc:dd:ee:0f"), WiFiSpot(QByteArray()));
  EXPECT_EQ(seen.signalStrength(), 30);
  EXPECT_EQ(seen.minSignal(), 30);
  EXPECT_EQ(seen.maxSignal(), 55);
  // Matches only if the three samples are averaged and rounded: (40 + 55 + 30) / 3 ≈ 41.7 gives
  // 42, while truncation would give 41.
  EXPECT_EQ(seen.averageSignal(), 42);
  EXPECT_EQ(wifi->discoveredSpots().size(), 2);
  // A start while polling stops the polling instead, still returns true and reports the end once.
  EXPECT_TRUE(wifi->startPollingScanForSpots(1, 60, &d)) << "a second start stops";
  EXPECT_EQ(d.ended, 1);
  EXPECT_FALSE(wifi->isPolling());
  EXPECT_FALSE(wifi->startPollingScanForSpots(0, 60, &d)) << "nothing to stop";

  EXPECT_TRUE(wifi->setWiFiPower(false));
  EXPECT_EQ(wifi->controllerState(), 0);
  // With the power off, polling and scanning are refused, and the error turns to "No power".
  EXPECT_FALSE(wifi->startPollingScanForSpots(1, 60, &d));
  EXPECT_FALSE(wifi->scanForSpots().has_value());
  EXPECT_EQ(wifi->lastErrorDescription(), QStringLiteral("WiFi: No power"));
  EXPECT_TRUE(wifi->setWiFiPower(true));
  EXPECT_EQ(wifi->controllerState(), 1);
}

TEST_F(WifiFixture, ConnectionSettingsForOpenWepAndAdHocNetworks) {
  startNetworkManager();
  const QString ap = addAccessPoint("ap1", QStringLiteral("Café"), "02:11:22:33:44:55", 2462, 60, 1);
  WiFiCore *wifi = core();

  // 0 is the success code for every join and create call in these tests.
  EXPECT_EQ(wifi->joinOnFreeNetworkNamed(QStringLiteral("Café")), 0u);
  QJsonObject s = lastSettings();
  // The SSID is compared as bytes: "Café" is 5 UTF-8 bytes, not 4 Latin-1 ones.
  EXPECT_EQ(bytesOf(at(s, "802-11-wireless", "ssid")), QStringLiteral("Café").toUtf8()) << "names travel as UTF-8";
  EXPECT_EQ(at(s, "802-11-wireless", "mode").toString(), QStringLiteral("infrastructure"));
  EXPECT_FALSE(s.contains("802-11-wireless-security"));

  EXPECT_EQ(wifi->joinOnWEPNetworkNamed(QStringLiteral("Café"), QStringLiteral("abcde")), 0u);
  s = lastSettings();
  EXPECT_EQ(at(s, "802-11-wireless-security", "key-mgmt").toString(), QStringLiteral("none"));
  EXPECT_EQ(at(s, "802-11-wireless-security", "wep-key0").toString(), QStringLiteral("abcde"));
  EXPECT_EQ(at(s, "802-11-wireless-security", "wep-key-type").toInt(), 1);

  // The ad-hoc network goes on the least crowded channel (the access point sits on 11).
  const quint32 channel = wifi->bestAdHocChannel();
  EXPECT_EQ(wifi->lastError(), 0u);
  // 2462 MHz is channel 11, and channel 1 is expected as the least crowded.
  EXPECT_EQ(channel, 1u);
  EXPECT_EQ(wifi->createNetworkNamed(QStringLiteral("Party"), QString(), int(channel)), 0u);
  s = lastSettings();
  EXPECT_EQ(bytesOf(at(s, "802-11-wireless", "ssid")), QByteArray("Party"));
  EXPECT_EQ(at(s, "802-11-wireless", "mode").toString(), QStringLiteral("adhoc"));
  EXPECT_EQ(at(s, "802-11-wireless", "channel").toInt(), 1);
  EXPECT_EQ(at(s, "ipv4", "method").toString(), QStringLiteral("link-local"));

  // Disconnecting drops the device's association; no network is joined for it.
  EXPECT_EQ(wifi->disassociate(), 0u);
  QDBusMessage get = QDBusMessage::createMethodCall(kNM, device, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << kDeviceIface << QStringLiteral("State");
  EXPECT_EQ(bus().call(get).arguments().value(0).value<QDBusVariant>().variant().toUInt(), 30u);
  // Disassociating sent no activation, so the recorded settings are still those of "Party".
  EXPECT_EQ(bytesOf(at(lastSettings(), "802-11-wireless", "ssid")), QByteArray("Party"));
  Q_UNUSED(ap)
}

TEST_F(WifiFixture, CurrentConnectionAndThePanel) {
  startNetworkManager();
  const QString name32 = QStringLiteral("x").repeated(32);
  const QString ap = addAccessPoint("ap1", name32, "02:11:22:33:44:55", 2412, 77, 0);
  // dbusmock returns the new connection's path. It then becomes the active connection on the
  // device through the access point.
  const QString connection = call(kNMPath, kMock, "AddWiFiConnection", {device, "c1", name32, ""}).value(0).toString();
  call(kNMPath, kMock, "AddActiveConnection", {QStringList{device}, connection, ap, "a1", uint(2)});
  WiFiCore *wifi = core();
  const QVariantMap info = wifi->currentConnectedControllerInfo();
  EXPECT_EQ(info.value("NETWORK").toString(), name32);
  EXPECT_EQ(info.value("MACADDRESS").toString(), QStringLiteral("02:11:22:33:44:55"));
  EXPECT_EQ(info.value("CLIENTMODE").toString(), QStringLiteral("BSS"));
  EXPECT_EQ(info.value("SIGNAL").toInt(), 77);
  EXPECT_TRUE(info.value("APSTATEISON").toBool());

  WifiController panel;
  panel.awakeFromNib();
  // While the power is on, the button's text names the opposite action.
  EXPECT_EQ(panel.btnWifiOn->text(), QStringLiteral("wifi off"));
  panel.wifiScan();
  ASSERT_EQ(panel.list.size(), 1);
  EXPECT_TRUE(panel.logLines.last().startsWith(QStringLiteral("-> ") + name32));
  // No power: no channel, so no ad-hoc network is made.
  panel.wifiTurnON();
  EXPECT_EQ(panel.btnWifiOn->text(), QStringLiteral("wifi on"));
  panel.tfdWifiConnectName->setText(QStringLiteral("Party"));
  panel.wifiCreatSpot();
  EXPECT_EQ(panel.logLines.last(), QStringLiteral("Creat failed!"));
  EXPECT_EQ(panel.lblWifiStatus->text(), QStringLiteral("Could not make \"Party\": WiFi: No power"));
  // Nothing reached the activation method during this test, so no settings were recorded.
  EXPECT_TRUE(lastSettings().isEmpty());
}

// The panel joins each network with the security its access point announces: what the fake
// NetworkManager receives per network, as the user works the panel (pick the row, type the
// password, connect).
TEST_F(WifiFixture, ThePanelJoinsEachNetworkWithTheSecurityItsAccessPointAnnounces) {
  startNetworkManager();
  struct Case {
    const char *name;
    uint security; // the access point's WPA and RSN flags (the privacy flag follows them)
    const char *password;
    // Three outcomes: nullptr means an open join, "" means a refusal before anything is sent,
    // otherwise the expected key-mgmt value.
    const char *keyMgmt; // nullptr: no security settings; "" : nothing sent at all
    const char *keyField;
    const char *why = ""; // a part of what the panel says of a refusal
  };
  const QList<Case> cases = {
      {"Open", 0, "", nullptr, nullptr},
      {"Wep", 0x1, "abcde", "none", "wep-key0"},
      {"Wpa2", 0x100 | 0x8 | 0x80, "correct horse battery", "wpa-psk", "psk"},
      {"Transition", 0x100 | 0x400 | 0x8, "correct horse battery", "wpa-psk", "psk"},
      {"Wpa3", 0x400 | 0x8, "staple", "sae", "psk"},
      {"Short", 0x100 | 0x8, "abcde", "", nullptr, "8 to 63 characters"}, // too short for a WPA pass phrase
      {"Office", 0x200 | 0x8, "secret-pass", "", nullptr, "an identity"}, // needs an identity: refused
  };
  int n = 0;
  for (const Case &c : cases) {
    // Each access point gets its own name ap1, ap2, and so on. All share one MAC and channel, yet
    // the panel is expected to list one row per access point.
    const QString ap = addAccessPoint(QStringLiteral("ap%1").arg(++n).toLatin1().constData(), QLatin1String(c.name),
                                      "02:11:22:33:44:55", 2412, 70, c.security);
    if (c.security == 0x1) {
      // WEP announces privacy only, no WPA or RSN key management.
      for (const char *flags : {"WpaFlags", "RsnFlags"})
        call(kNMPath, kMock, "SetProperty",
             {ap, "org.freedesktop.NetworkManager.AccessPoint", flags,
              QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(0))))});
    }
  }
  ASSERT_NE(core(), nullptr);
  WifiController panel;
  panel.awakeFromNib();
  panel.wifiScan();
  ASSERT_EQ(panel.list.size(), cases.size());
  // Forget clears the recorded settings before each case, so a refused join is seen as sending
  // nothing at all.
  call(kNMPath, kMock, "AddMethod", {"org.qel.Test", "Forget", "", "", "self.last_settings = ''"});
  for (const Case &c : cases) {
    call(kNMPath, QStringLiteral("org.qel.Test"), "Forget", {});
    int row = -1;
    // The row is looked up by name instead of assuming the panel keeps the order the access points
    // were added.
    for (int r = 0; r < panel.list.size(); ++r)
      if (panel.list.at(r).getNetworkName() == QLatin1String(c.name))
        row = r;
    ASSERT_GE(row, 0) << c.name;
    // Selecting a row is what fills the name field, as the next check confirms.
    panel.tbvWifiScanResult->selectRow(row);
    EXPECT_EQ(panel.tfdWifiConnectName->text(), QLatin1String(c.name));
    panel.tfdWifiConnectPassword->setText(QLatin1String(c.password));
    // A failure must append "connect failed!" at exactly this index, and a success must append
    // nothing.
    const int logged = int(panel.logLines.size());
    panel.btnWifiConnect->click();
    const QJsonObject s = lastSettings();
    if (c.keyMgmt && !*c.keyMgmt) {
      EXPECT_TRUE(s.isEmpty()) << c.name << ": nothing reaches NetworkManager";
      EXPECT_EQ(panel.logLines.value(logged), QStringLiteral("connect failed!")) << c.name;
      EXPECT_TRUE(panel.lblWifiStatus->text().contains(QLatin1String(c.why))) << c.name << ": the panel says why";
      continue;
    }
    EXPECT_EQ(panel.logLines.size(), logged) << c.name << ": nothing failed";
    EXPECT_TRUE(panel.lblWifiStatus->text().isEmpty()) << c.name;
    EXPECT_EQ(bytesOf(at(s, "802-11-wireless", "ssid")), QByteArray(c.name)) << c.name;
    if (!c.keyMgmt) {
      EXPECT_FALSE(s.contains("802-11-wireless-security")) << c.name;
      continue;
    }
    const QJsonObject security = s.value("802-11-wireless-security").toObject();
    EXPECT_EQ(security.value("key-mgmt").toString(), QLatin1String(c.keyMgmt)) << c.name;
    EXPECT_EQ(security.value(QLatin1String(c.keyField)).toString(), QLatin1String(c.password)) << c.name;
    // "Transition" carries both 0x100 and 0x400 and is expected to use wpa-psk. In every
    // pass-phrase case the phrase must sit in psk only.
    if (QLatin1String(c.keyField) != QLatin1String("wep-key0")) {
      EXPECT_FALSE(security.contains("wep-key0")) << c.name << ": a pass phrase is no WEP key";
    }
  }

  // NetworkManager refuses the join: the panel says so in its words, and a join taken afterwards
  // clears it.
  call(kNMPath, kMock, "AddMethod",
       {kNM, "AddAndActivateConnection", "a{sa{sv}}oo", "oo",
        "raise dbus.exceptions.DBusException('No free place on the access point', "
        "name='org.freedesktop.NetworkManager.Device.NotAllowed')"});
  // The name is typed directly, and the password is cleared because "Open" takes none.
  panel.tfdWifiConnectName->setText(QStringLiteral("Open"));
  panel.tfdWifiConnectPassword->clear();
  panel.btnWifiConnect->click();
  EXPECT_EQ(panel.lblWifiStatus->text(), QStringLiteral("Could not join \"Open\": No free place on the access point"));
  EXPECT_EQ(panel.logLines.last(), QStringLiteral("connect failed!"));
  // Restores an activation that succeeds but records nothing. The next click reuses the "Open"
  // fields and must clear the earlier refusal.
  call(kNMPath, kMock, "AddMethod",
       {kNM, "AddAndActivateConnection", "a{sa{sv}}oo", "oo", "ret = (dbus.ObjectPath('/'), dbus.ObjectPath('/'))"});
  panel.btnWifiConnect->click();
  EXPECT_TRUE(panel.lblWifiStatus->text().isEmpty());
}

// The panel comes up above the main window, even when it is made before that window is shown.
TEST(WifiPanel, ComesUpAboveItsParentWindowOnceThatIsShown) {
  QWidget mainWindow;
  mainWindow.resize(400, 300);
  // Owned by mainWindow through Qt's parent, so no delete is needed.
  auto *panel = new WifiController(&mainWindow);
  panel->showAboveParent();
  // The parent has no native window yet, so showing is put off instead of done now.
  EXPECT_FALSE(panel->isVisible()) << "no window to stand above yet";
  mainWindow.show();
  ASSERT_TRUE(testsupport::waitUntil([panel] { return panel->isVisible(); }));
  ASSERT_NE(panel->windowHandle(), nullptr);
  // Once shown, the panel is its own top-level window, transient for the main window, so it stays
  // above it.
  EXPECT_EQ(panel->windowHandle()->transientParent(), mainWindow.windowHandle());
  EXPECT_TRUE(panel->isWindow());
}
