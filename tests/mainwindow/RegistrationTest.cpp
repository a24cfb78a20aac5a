// Registration and access technology: the network-information replies, read by the device status
// controller, from the packages the simulated modem builds and end to end through its controls.
#include "DialController.h"
#include "InitController.h"
#include "InitService.h"
#include "InitStatusView.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "NetworkIdentity.h"
#include "NetworkRegistration.h"
#include "Platform.h"
#include "SimulatedModem.h"
#include "WordGlobe.h"

#include <QTest>
#include <QtEndian>
#include <cstring>

namespace {

// Status notifications as they were posted, oldest first.
struct Posted {
  // Each list gains one entry per matching notification once watch() has run, so last() is the
  // most recent value and contains() asks whether a value was ever posted.
  QStringList network, domain;
  QList<int> roam;
};

// Adds to the network window fixture a recorder of posted status notifications and builders of the
// two network-information packages that the device status controller reads.
class Registration : public NetworkWindowFixture {
protected:
  Posted posted;

  // Registers three observers on the default notification centre, owned by the fixture's owner
  // object. Each one reads the userInfo entry under the same key as the notification it listens
  // for. Call it before the code under test posts; earlier notifications are not recorded.
  void watch() {
    NotificationCenter &c = NotificationCenter::defaultCenter();
    c.addObserver(&owner, kNetworkStatus, nullptr,
                  [this](const Notification &n) { posted.network << n.userInfo.value(kNetworkStatus).toString(); });
    c.addObserver(&owner, kDomainName, nullptr,
                  [this](const Notification &n) { posted.domain << n.userInfo.value(kDomainName).toString(); });
    c.addObserver(&owner, kRoamStatus, nullptr,
                  [this](const Notification &n) { posted.roam << n.userInfo.value(kRoamStatus).toInt(); });
  }

  // Builds a zero-filled 180-byte payload with the type text at offset 40 and the domain text at
  // offset 108. The type field therefore spans 68 bytes, 40 through 107. A shorter text is ended
  // by the zero fill: "UMTS" takes bytes 40 to 43, and byte 44 stays zero.
  static UIMsg netInfo(const QString &type, const QString &domain) {
    QByteArray p(180, '\0');
    p.replace(40, type.size(), type.toLatin1());
    p.replace(108, domain.size(), domain.toLatin1());
    return SimulatedModem::makePackage(7, 37, 1, 0, p, 1);
  }

  // Lays out the payload the Icera handler reads. The registration value goes in bytes 0 to 3, the
  // MCC/MNC text at 4, the network string at 40 and the technology text at 144, all in a
  // zero-filled 180-byte buffer.
  static UIMsg iceraInfo(float registration, const QString &mccmnc, const QString &netStr, const QString &tech) {
    quint32 bits;
    // Copies the float's bit pattern into an integer with memcpy, which is well defined, rather
    // than reading the float through a pointer of another type.
    std::memcpy(&bits, &registration, sizeof bits);
    QByteArray p(180, '\0');
    // Writes the bits least significant byte first on any host. For 1.0f, whose IEEE 754 pattern
    // is 0x3F800000, the bytes are 00 00 80 3F.
    qToLittleEndian<quint32>(bits, p.data());
    p.replace(4, mccmnc.size(), mccmnc.toLatin1());
    p.replace(40, netStr.size(), netStr.toLatin1());
    p.replace(144, tech.size(), tech.toLatin1());
    return SimulatedModem::makePackage(7, 47, 1, 0, p, 1);
  }

  QString domainLabel() const { return init()->statusView->domainLabel->text(); }
  QString networkLabel() const { return init()->statusView->networkTypeLabel->text(); }
};

// ---- ordinary devices ----

TEST_F(Registration, NetworkTypesAndDomainsOfOrdinaryDevices) {
  // Each case is one report. Type and domain go into the package, mode is the expected network
  // mode, letters is the expected domain label and shown is the expected network name. The two
  // flags switch the display settings named beside them.
  struct Case {
    const char *type, *domain;
    int mode;
    const char *letters, *shown;
    bool z3i = false;   // Main/"displayNetTypeAccordingZ3IFromVov"
    bool vavav = false; // Main/"displayNetTypeAccordingVavav" with "AppendingString" " Net"
  };
  // The expected modes give CS_PS 3, CS_ONLY 1 and PS_ONLY 2, so the value 2 bit marks the PS
  // domain. An empty domain and a lower-case "cs_ps" both expect mode 0 and "No Service". The
  // appended " Net" is expected only where there is service.
  const Case cases[] = {
      {"UMTS", "CS_PS", 3, "P C", "UMTS"},
      {"GSM", "CS_ONLY", 1, "C", "GSM"},
      {"GPRS", "PS_ONLY", 2, "P", "GPRS"},
      {"HSDPA", "CS_PS", 3, "P C", "H", true},
      {"EDGE", "CS_PS", 3, "P C", "2G", true},
      {"UMTS", "CS_PS", 3, "P C", "3G", true},
      {"HSPA+", "CS_PS", 3, "P C", "H+", true},
      {"DC-HSPA+", "CS_PS", 3, "P C", "H+", true},
      {"LTE", "CS_PS", 3, "P C", "LTE", true},
      {"HSUPA", "CS_PS", 3, "P C", "HSUPA Net", false, true},
      {"HSUPA", "LIMITED", 0, "", "No Service", false, true}, // nothing appended to no service
      {"UMTS", "", 0, "", "No Service"},
      {"UMTS", "cs_ps", 0, "", "No Service"},
  };
  // Builds the window for direct calls to the handlers. These tests never skip, unlike those that
  // use launch(), which returns false without a session bus.
  buildOffline();
  set(QStringLiteral("Main"), QStringLiteral("AppendingString"), QStringLiteral(" Net"));
  // Both display flags are written in every round, so a flag set by an earlier case never carries
  // into a later one.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.type) + "/" + c.domain);
    set(QStringLiteral("Main"), QStringLiteral("displayNetTypeAccordingZ3IFromVov"), c.z3i);
    set(QStringLiteral("Main"), QStringLiteral("displayNetTypeAccordingVavav"), c.vavav);
    init()->dealWithCheckNetInfo(netInfo(QLatin1String(c.type), QLatin1String(c.domain)));
    EXPECT_EQ(init()->networkMode(), c.mode);
    EXPECT_EQ(service.networkMode(), c.mode);
    EXPECT_EQ(domainLabel(), QLatin1String(c.letters));
    EXPECT_EQ(init()->networkName(), QLatin1String(c.shown));
    // Worked from the mode: CS_ONLY gives 1 & 2 = 0, so the PS domain is expected off. PS_ONLY
    // gives 2 & 2 = 2, so it is expected on.
    EXPECT_EQ(g_DialController->psDomainStatus(), bool(c.mode & 2));
  }
}

TEST_F(Registration, LosingTheDomainClearsNamesAndRoamStatus) {
  buildOffline();
  watch();
  // Starts from roam status 0 and sets both operator names, so the report below has something to
  // clear and the roam status visibly changes to 2.
  init()->setRoamInfoWithNetworkRoamStatus(0);
  init()->setLocalSPN(QStringLiteral("Net"), true);
  init()->setBelonetoSPN(QStringLiteral("Home"));
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("NONE")));
  EXPECT_EQ(init()->networkRoamStatus(), 2);
  EXPECT_EQ(posted.roam.last(), 2);
  EXPECT_EQ(posted.network.last(), QStringLiteral("No Service"));
  // With no domain, the domain notification carries an empty string rather than any letters.
  EXPECT_EQ(posted.domain.last(), QString());
  EXPECT_TRUE(init()->statusView->localSPNLabel->text().isEmpty());
  EXPECT_TRUE(init()->statusView->belongToSPNLabel->text().isEmpty());
  EXPECT_TRUE(init()->statusView->roamStatusLabel->text().isEmpty());
}

TEST_F(Registration, DomainModeSetsTheConnectionStatusLineAndThePSDomain) {
  buildOffline();
  set(QString(), QStringLiteral("ShowModemAndSimStateBasisDeviceStateWhenR27K"), true);
  struct Case {
    const char *domain;
    const char *line;
    bool ps;
  };
  for (const Case &c :
       {Case{"CS_PS", "Init_tfdData Not Connected", true}, Case{"CS_ONLY", "Init_tfdStarting Device", false},
        Case{"PS_ONLY", "Init_tfdStarting Device", true}}) {
    // Sets the PS domain to the opposite of the expected value first, so the check below passes
    // only if this report wrote it, not because of a value left over.
    g_DialController->setPSDomainStatus(!c.ps);
    init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QLatin1String(c.domain)));
    EXPECT_EQ(g_DialController->psDomainStatus(), c.ps) << c.domain;
    // Both sides go through the same string lookup. CS_PS expects the not-connected line, and the
    // other two domains expect the starting line.
    EXPECT_EQ(g_DialController->modemAndSimStateString(), Map_Name_Item_of_IndexString(QLatin1String(c.line)));
  }
  // No domain leaves the line as it was.
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("NONE")));
  // The loop's last case, PS_ONLY, left the starting line, so seeing it unchanged shows that a
  // NONE report does not rewrite the line.
  EXPECT_EQ(g_DialController->modemAndSimStateString(),
            Map_Name_Item_of_IndexString(QStringLiteral("Init_tfdStarting Device")));
  // Connecting is not allowed: the PS domain is not pushed at all.
  init()->setDialFunctionEnabled(false);
  // With dialling disabled, the false value set here must survive a CS_PS report that would
  // otherwise turn the PS domain on.
  g_DialController->setPSDomainStatus(false);
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("CS_PS")));
  EXPECT_FALSE(g_DialController->psDomainStatus());
  // The operator toolbar keeps the connect button off until USSD allows it.
  init()->setDialFunctionEnabled(true);
  set(QStringLiteral("USSD"), QStringLiteral("DisableUSSDToolbarForRAdirer"), true);
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("CS_PS")));
  // The PS domain is still false from before, so this shows that the USSD toolbar setting also
  // keeps CS_PS from pushing it.
  EXPECT_FALSE(g_DialController->psDomainStatus());
}

TEST_F(Registration, NoServiceWhileConnectedDisconnectsLaterAndServiceBringsItBack) {
  // Shortens the no-signal disconnect delay to 50 ms. The delay is static, so it is set back to
  // 90000 both before skipping and at the end of the test; otherwise later tests would inherit the
  // short value.
  DialController::setNoSignalDisconnectDelayMs(50);
  set(QStringLiteral("Internet"), QStringLiteral("Internet_DisconnectFromInternet_WhenNoSignal"), true);
  if (!launch()) {
    DialController::setNoSignalDisconnectDelayMs(90000);
    GTEST_SKIP() << "no session bus";
  }
  DialController *dial = nullptr;
  // Polls until the global dial controller exists and its connect button is live, keeping the
  // pointer for the rest of the test.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    dial = g_DialController;
    return dial && dial->isConnectBtnEnabled();
  }));
  dial->DialOption(dial->m_ConnectButton);
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial->connectStatus() == DialController::kConnected; }));
  // Decodes every buffer the simulated modem has received and counts those with major 258 and the
  // given minor. Undecodable buffers are skipped. The counts are totals for the whole session, so
  // the 2 expected later for minor 66 includes the connect made at the start.
  const auto received = [this](int minor) {
    int n = 0;
    for (const QByteArray &b : backend->received()) {
      UIMsg m;
      if (UIMsg::decode(b, &m) && m.majorId == 258 && m.minorId == minor)
        ++n;
    }
    return n;
  };

  // A short loss, back before the delay: the connection stays.
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("NONE")));
  // A NONE report while connected starts the no-signal timer, and a report with a domain before it
  // fires stops it.
  EXPECT_TRUE(dial->isNoSignalTimerActive());
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("CS_PS")));
  EXPECT_FALSE(dial->isNoSignalTimerActive());
  // Waits past the 50 ms delay that the short loss started. No disconnect package (minor 67) may
  // have been sent.
  ASSERT_TRUE(testsupport::outlastTimers(50)); // the delay the loss started
  EXPECT_EQ(received(67), 0);

  // A long loss: disconnected once; the service back asks the roaming-cost question once, and
  // the confirmed answer connects once.
  answers.reset();
  // The old script is destroyed before the new one is made, so the two never exist together. The
  // default answer confirms the roaming-cost question.
  answers = std::make_unique<ScriptedAnswers>(QList<int>{ModalQuestions::kDefaultAnswer});
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("NONE")));
  // A second NONE report while the delay runs must not start another disconnect: exactly one
  // minor-67 package is expected.
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("NONE")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(67) == 1; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial->connectStatus() == DialController::kDisconnected; }));
  EXPECT_TRUE(dial->disconnectAfterNoSignal90s());
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("HSDPA"), QStringLiteral("CS_PS")));
  // Two service reports in a row: the question is asked once, checked below through the script's
  // asked list.
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("HSDPA"), QStringLiteral("CS_PS")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(66) == 2; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial->connectStatus() == DialController::kConnected; }));
  // A further report after reconnecting. The settle and timer waits below give anything it set off
  // time to arrive before the counts are checked.
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("HSDPA"), QStringLiteral("CS_PS")));
  // Whatever the report set off, by package or by a timer of the no-signal delay, has come.
  ASSERT_TRUE(settle());
  ASSERT_TRUE(testsupport::outlastTimers(50));
  EXPECT_EQ(received(66), 2);
  EXPECT_EQ(received(67), 1);
  EXPECT_EQ(answers->asked().size(), 1);
  // The flag set by the timed disconnect is cleared once service returns and the link is up again.
  EXPECT_FALSE(dial->disconnectAfterNoSignal90s());
  DialController::setNoSignalDisconnectDelayMs(90000);
}

TEST_F(Registration, NoSignalQuestionRefusedLeavesTheConnectionDown) {
  DialController::setNoSignalDisconnectDelayMs(50);
  set(QStringLiteral("Internet"), QStringLiteral("Internet_DisconnectFromInternet_WhenNoSignal"), true);
  if (!launch()) {
    DialController::setNoSignalDisconnectDelayMs(90000);
    GTEST_SKIP() << "no session bus";
  }
  DialController *dial = nullptr;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    dial = g_DialController;
    return dial && dial->isConnectBtnEnabled();
  }));
  dial->DialOption(dial->m_ConnectButton);
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial->connectStatus() == DialController::kConnected; }));
  answers.reset();
  // The alternate answer refuses to reconnect after the no-signal disconnect.
  answers = std::make_unique<ScriptedAnswers>(QList<int>{ModalQuestions::kAlternateAnswer});
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("NONE")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial->connectStatus() == DialController::kDisconnected; }));
  // Three service reports after the refusal still ask only once and leave the link down, and the
  // no-signal flag is cleared all the same.
  for (int i = 0; i < 3; ++i)
    init()->dealWithCheckNetInfo(netInfo(QStringLiteral("HSDPA"), QStringLiteral("CS_PS")));
  ASSERT_TRUE(settle());
  ASSERT_TRUE(testsupport::outlastTimers(50));
  EXPECT_EQ(answers->asked().size(), 1) << "asked once, not at every later report";
  EXPECT_EQ(dial->connectStatus(), DialController::kDisconnected);
  EXPECT_FALSE(dial->disconnectAfterNoSignal90s());
  DialController::setNoSignalDisconnectDelayMs(90000);
}

TEST_F(Registration, FirstReportsAfterAChangeOfNetworkAreFiltered) {
  buildOffline();
  set(QStringLiteral("Main"), QStringLiteral("filterTheFirstQdonQpasWhenNetWorkChanged"), true);
  QVariantMap scenario;
  scenario.insert(QStringLiteral("SIM"), QVariantMap{{QStringLiteral("IMSI"), QStringLiteral("001010123456789")}});
  scenario.insert(QStringLiteral("Network"), QVariantMap{{QStringLiteral("MCC"), QStringLiteral("001")},
                                                         {QStringLiteral("MNC"), QStringLiteral("01")}});
  // Copies the scenario and changes only the MNC, then wraps the network report built from it as a
  // package of major 7, minor 38.
  const auto plmn = [&scenario](const QString &mnc) {
    QVariantMap net = scenario.value(QStringLiteral("Network")).toMap();
    net.insert(QStringLiteral("MNC"), mnc);
    QVariantMap s = scenario;
    s.insert(QStringLiteral("Network"), net);
    return SimulatedModem::makePackage(7, 38, 1, 0, NetworkIdentity::plmnReport(s, true), 1);
  };
  // The first network a device reports is a change from nothing: dropped, the filter of the
  // registration report armed.
  init()->identity().dealWithMsgOfCheckPLMN(plmn(QStringLiteral("01")));
  // The first network report is dropped, so mccmnc stays an empty string, and only the
  // registration-report filter is armed.
  EXPECT_EQ(init()->mccmnc(), QString(""));
  EXPECT_TRUE(init()->firstTimeDealWithQpasWhenNetWorkChanged());
  EXPECT_FALSE(init()->firstTimeDealWithQdonWhenNetWorkChanged());
  // This registration report is dropped by the armed filter, leaving the mode at 0 and clearing
  // the filter.
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("CS_PS")));
  EXPECT_EQ(init()->networkMode(), 0) << "the first registration report was used";
  EXPECT_FALSE(init()->firstTimeDealWithQpasWhenNetWorkChanged());
  // The reports that follow are used, and a used change arms the network filter again.
  init()->identity().dealWithMsgOfCheckPLMN(plmn(QStringLiteral("01")));
  EXPECT_EQ(init()->mccmnc(), QStringLiteral("00101"));
  EXPECT_TRUE(init()->firstTimeDealWithQdonWhenNetWorkChanged());
  // With the registration filter cleared, this report is used. The network filter armed just
  // before does not affect registration reports, so the mode becomes 3.
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("CS_PS")));
  EXPECT_EQ(init()->networkMode(), 3);
}

// The dropped report after a change of network holds connecting back where a white-listed
// network is paid as the home one; elsewhere the buttons stay as they are.
TEST_F(Registration, TheDroppedReportHoldsTheConnectButtonsForAPaidAsHomeNetwork) {
  buildOffline();
  ASSERT_TRUE(g_DialController && g_DialController->m_ConnectButton);
  set(QStringLiteral("Main"), QStringLiteral("filterTheFirstQdonQpasWhenNetWorkChanged"), true);
  for (const bool paidAsHome : {false, true}) {
    SCOPED_TRACE(paidAsHome);
    set(QStringLiteral("Internet"), QStringLiteral("paySameAsHomeNetIfIsWhilteNet"), paidAsHome);
    // Enables the button and arms the filter in every round, so the button state checked
    // afterwards comes only from the dropped report. The button is expected disabled exactly when
    // the network is paid as home.
    g_DialController->setConnectBtnEnable(true);
    init()->setFirstTimeDealWithQpasWhenNetWorkChanged(true);
    init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("CS_PS")));
    EXPECT_FALSE(init()->firstTimeDealWithQpasWhenNetWorkChanged());
    EXPECT_EQ(g_DialController->m_ConnectButton->isEnabled(), !paidAsHome);
  }
}

// ---- Icera devices ----

TEST_F(Registration, IceraNetworkStringsAndTechnologies) {
  struct Case {
    float registration;
    const char *netStr, *tech;
    int mode;
    const char *name, *technology;
  };
  // The expected values show upper-case "3G"/"2G" giving mode 3 and lower-case giving mode 1. With
  // tech "-", the name and access technology come from the network string. Otherwise the name
  // comes from the tech text and the technology stays empty. A registration value of 0 or -1, "3G
  // 0" or an unknown generation word means no service.
  const Case cases[] = {
      {1.0f, "3G HSPA+", "-", 3, "HSPA+", "UMTS"}, {1.0f, "3g HSPA+", "-", 1, "HSPA+", "UMTS"},
      {1.0f, "2G", "-", 3, "GSM", "GSM"},          {1.0f, "2g gprs", "-", 1, "GPRS", "GSM"},
      {1.0f, "2G EDGE", "-", 3, "EDGE", "GSM"},    {1.0f, "3G DC-HSPA+", "-", 3, "DC-HSPA+", "UMTS"},
      {1.0f, "3G", "R99", 3, "UMTS", ""},          {1.0f, "3g", "HSDPA", 1, "HSDPA", ""},
      {1.0f, "3G", "HSUPA/HSDPA", 3, "HSUPA", ""}, {1.0f, "3G", "HSPA+", 3, "HSPA+", ""},
      {1.0f, "3G", "LTE", 3, "LTE", ""},           {1.0f, "3G 0", "-", 0, "No Service", ""},
      {1.0f, "4X EDGE", "-", 0, "No Service", ""}, // a technology word alone is no registration
      {0.0f, "3G", "-", 0, "No Service", ""},      {-1.0f, "3G", "HSDPA", 0, "No Service", ""},
  };
  buildOffline();
  platform.setPlatform(Platform::kPlatformIcera);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.netStr) + " / " + c.tech);
    // Clears the access technology in each round, so an empty expected technology proves this
    // report set none.
    init()->setCurrentAccessTechnology(QString());
    init()->dealWithCheckNetInfoForIcera(
        iceraInfo(c.registration, QStringLiteral("00101"), QLatin1String(c.netStr), QLatin1String(c.tech)));
    EXPECT_EQ(init()->networkMode(), c.mode);
    EXPECT_EQ(init()->networkName(), QLatin1String(c.name));
    EXPECT_EQ(init()->getCurrentAccessTechnology(), QLatin1String(c.technology));
    // The MCC/MNC is taken from the package even in the no-service cases.
    EXPECT_EQ(init()->mccmnc(), QStringLiteral("00101"));
    EXPECT_EQ(service.currentRmccrmnc(), QStringLiteral("00101"));
  }
}

TEST_F(Registration, IceraSearchRegistModelSkipsAReportThenEnds) {
  buildOffline();
  platform.setPlatform(Platform::kPlatformIcera);
  set(QString(), QStringLiteral("SearchRegistModel"), true);
  // With the search mode on, the first registered report is skipped and the mode stays 0.
  init()->dealWithCheckNetInfoForIcera(iceraInfo(1.0f, QStringLiteral("00101"), QStringLiteral("3G"), "-"));
  EXPECT_EQ(init()->networkMode(), 0);
  // Not registered while searching: nothing changes at all.
  init()->setNetworkStatus(QStringLiteral("Searching"));
  // A not-registered report while searching leaves the "Searching" name in place.
  init()->dealWithCheckNetInfoForIcera(iceraInfo(-1.0f, QStringLiteral("00101"), QStringLiteral("3G"), "-"));
  EXPECT_EQ(init()->networkName(), QStringLiteral("Searching"));
  EXPECT_TRUE(init()->manualRegistFlag());
  // The next registered report is used and ends the mode in the settings file.
  init()->dealWithCheckNetInfoForIcera(iceraInfo(1.0f, QStringLiteral("00101"), QStringLiteral("3G"), "-"));
  EXPECT_EQ(init()->networkMode(), 3);
  QVariantMap saved;
  ASSERT_TRUE(Plist::readDictionary(dir.filePath(QStringLiteral("ModemList/settings.plist")), &saved));
  EXPECT_EQ(saved.value(QStringLiteral("SearchRegistModel")), QVariant(false));
}

TEST_F(Registration, FallingFrom3GTo2GWhileConnectedBringsTheRoamAlert) {
  buildOffline();
  platform.setPlatform(Platform::kPlatformIcera);
  // Sends a registered Icera report carrying only the given network string, so each call changes
  // only the generation.
  const auto report = [this](const char *netStr) {
    init()->dealWithCheckNetInfoForIcera(iceraInfo(1.0f, QStringLiteral("00101"), QLatin1String(netStr), "-"));
  };
  report("3G");
  report("2G"); // not connected
  EXPECT_FALSE(init()->isRoamAlertWndVisible());
  g_DialController->setConnectStatus(DialController::kConnected);
  report("3G");
  report("2G"); // connected, switch off
  EXPECT_FALSE(init()->isRoamAlertWndVisible());
  set(QStringLiteral("Internet"), QStringLiteral("Internet_RoamAlertAtNetFrom3GTo2G"), true);
  // The previous report was already 2G, so there is no fall from 3G and no alert, even though the
  // switch is now on and the link is connected.
  report("2G"); // connected, but already 2G
  EXPECT_FALSE(init()->isRoamAlertWndVisible());
  report("3G");
  // Only a 3G report followed by a 2G report, while connected and with the switch on, shows the
  // alert.
  report("2G");
  EXPECT_TRUE(init()->isRoamAlertWndVisible());
  init()->closeRoamAlertWnd();
  EXPECT_FALSE(init()->isRoamAlertWndVisible());
}

TEST_F(Registration, ShortAndUnterminatedPackagesAreReadWithinTheirFields) {
  buildOffline();
  // Gives the window service first, so the empty package below visibly takes it away.
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("CS_PS")));
  // Nothing carried: no domain.
  init()->dealWithCheckNetInfo(SimulatedModem::makePackage(7, 37, 1, 0, {}, 1));
  EXPECT_EQ(init()->networkMode(), 0);
  EXPECT_EQ(init()->networkName(), QStringLiteral("No Service"));
  // A type text filling its whole field stops at the field's end, not in the domain after it.
  UIMsg full = netInfo(QString(68, QLatin1Char('X')), QStringLiteral("CS_PS"));
  init()->dealWithCheckNetInfo(full);
  EXPECT_EQ(init()->networkName(), QString(68, QLatin1Char('X')));
  EXPECT_EQ(init()->networkMode(), 3);
  // A package cut inside the domain field reads what arrived.
  UIMsg cut = netInfo(QStringLiteral("GSM"), QStringLiteral("CS_ONLY"));
  // 108 + 5 = 113 bytes leaves only "CS_ON" of the domain. That matches no domain, so the mode
  // drops to 0.
  cut.dataLength = 108 + 5;
  init()->dealWithCheckNetInfo(cut);
  EXPECT_EQ(init()->networkMode(), 0);
  // Icera: too short for the registration value means not registered.
  platform.setPlatform(Platform::kPlatformIcera);
  init()->dealWithCheckNetInfo(netInfo(QStringLiteral("UMTS"), QStringLiteral("CS_PS")));
  // Three bytes are fewer than the four of the registration value, so this counts as not
  // registered. The MCC/MNC becomes an empty but non-null string.
  init()->dealWithCheckNetInfoForIcera(SimulatedModem::makePackage(7, 47, 1, 0, QByteArray(3, '\x7f'), 1));
  EXPECT_EQ(init()->networkMode(), 0);
  EXPECT_TRUE(init()->mccmnc().isEmpty());
  EXPECT_FALSE(init()->mccmnc().isNull());
}

// ---- end to end with the simulated modem ----

TEST_F(Registration, RegistrationChangesFollowTheModem) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  watch();
  // Waits for the modem's first registration to give mode 3 before the controls change it.
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->networkMode() == 3; }));
  EXPECT_EQ(init()->networkName(), QStringLiteral("UMTS"));
  EXPECT_EQ(domainLabel(), QStringLiteral("P C"));
  EXPECT_TRUE(g_DialController->psDomainStatus());
  // Joins the local and home operator names with '|'. "|Home Mobile" means no local name and the
  // home name shown.
  const auto names = [&] {
    return init()->statusView->localSPNLabel->text() + QLatin1Char('|') + init()->statusView->belongToSPNLabel->text();
  };
  ASSERT_TRUE(testsupport::waitUntil([&] { return names() == QStringLiteral("|Home Mobile"); }))
      << names().toStdString();

  // Each control changes the modem's registration, and each wait observes the resulting
  // notifications rather than calling the handler directly.
  backend->control(QStringLiteral("SetRegistration"), {QStringLiteral("CS_ONLY")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return posted.domain.contains(QStringLiteral("C")); }));
  EXPECT_EQ(init()->networkMode(), 1);
  EXPECT_EQ(service.networkMode(), 1);
  EXPECT_FALSE(g_DialController->psDomainStatus());

  backend->control(QStringLiteral("SetRegistration"), {QStringLiteral("NONE")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return posted.network.contains(QStringLiteral("No Service")); }));
  EXPECT_EQ(init()->networkMode(), 0);
  EXPECT_EQ(networkLabel(), QStringLiteral("No Service"));
  EXPECT_EQ(posted.roam.last(), 2);
  // Losing service empties the stored MCC/MNC.
  EXPECT_EQ(init()->mccmnc(), QString(""));

  // Service again: the device reports the network before the domain, and the names come back.
  backend->control(QStringLiteral("SetRegistration"), {QStringLiteral("CS_PS")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return names() == QStringLiteral("|Home Mobile"); }))
      << names().toStdString();
  // The arguments are the network name, MCC, MNC and technology; the later checks read these back.
  backend->control(QStringLiteral("SetNetwork"),
                   {QStringLiteral("Other Net"), QStringLiteral("001"), QStringLiteral("02"), QStringLiteral("HSDPA")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->networkName() == QStringLiteral("HSDPA"); }));
  EXPECT_EQ(init()->networkMode(), 3);
  EXPECT_EQ(posted.domain.last(), QStringLiteral("P C"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->mccmnc() == QStringLiteral("00102"); }));
  // 0xA1B2C3 is 10597059 in decimal, the expected serving cell text.
  EXPECT_EQ(init()->servingCellText(), QString::number(0xA1B2C3));
}

TEST_F(Registration, IceraDeviceReportsThroughItsOwnReplies) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  platform.setPlatform(Platform::kPlatformIcera);
  QVariantMap scenario;
  ASSERT_TRUE(Plist::readDictionary(
      testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sim-ready.plist"), &scenario));
  // Loads the sim-ready scenario from the bundle, marks the device as Icera with EDGE technology,
  // writes the result to a file, and loads that file into the modem.
  scenario.insert(QStringLiteral("DeviceType"), QStringLiteral("Icera"));
  QVariantMap net = scenario.value(QStringLiteral("Network")).toMap();
  net.insert(QStringLiteral("Technology"), QStringLiteral("EDGE"));
  scenario.insert(QStringLiteral("Network"), net);
  const QString path = testsupport::writePlist(dir.filePath(QStringLiteral("icera.plist")), scenario);
  ASSERT_TRUE(backend->control(QStringLiteral("LoadScenario"), {path}).value(0).toBool());
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->networkName() == QStringLiteral("EDGE"); }));
  EXPECT_EQ(init()->networkMode(), 3);
  // As in the table above, "EDGE" is expected to report the GSM access technology.
  EXPECT_EQ(init()->getCurrentAccessTechnology(), QStringLiteral("GSM"));
  EXPECT_EQ(init()->networkRoamStatus(), 1) << "the registration state says home";

  backend->control(QStringLiteral("SetRegistration"), {QStringLiteral("CS_ONLY")});
  // Empty name, MCC and MNC with only a technology given. The wait then looks for the new name,
  // HSDPA, with the CS-only domain label "C".
  backend->control(QStringLiteral("SetNetwork"), {QString(), QString(), QString(), QStringLiteral("HSDPA")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->networkName() == QStringLiteral("HSDPA"); }));
  EXPECT_EQ(init()->networkMode(), 1);
  EXPECT_EQ(domainLabel(), QStringLiteral("C"));
}

} // namespace
