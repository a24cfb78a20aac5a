// The mapping of the program's dial parameters onto ModemManager's and NetworkManager's
// connection settings, and the byte counters the data area reports.
#include "MmDataProfile.h"
#include "DialParamsLayout.h"
#include "MmDataMeter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fills only the four fields these tests read; the rest keep their defaults.
DialParameters::Record record(const QString &apn, const QString &user, const QString &password, int authMode) {
  DialParameters::Record r;
  r.apn = apn;
  r.user = user;
  r.password = password;
  r.authMode = authMode;
  return r;
}

// The rows trace the shift. Without "none" offered, 0 is Pap, 1 is Chap, and any other number (2,
// -1) is Any. With it offered, everything moves up by one: 0 is None, 1 Pap, 2 Chap, and 7 falls
// to Any.
TEST(MmDataProfile, AuthenticationNumberCountsFromNoneOnlyWhenTheProgramOffersIt) {
  using Auth = MmDataProfile::Auth;
  const struct {
    bool noneOffered;
    int number;
    Auth expected;
  } cases[] = {
      {false, 0, Auth::Pap}, {false, 1, Auth::Chap}, {false, 2, Auth::Any}, {false, -1, Auth::Any},
      {true, 0, Auth::None}, {true, 1, Auth::Pap},   {true, 2, Auth::Chap}, {true, 7, Auth::Any},
  };
  // Both inputs are streamed so that a failing row names itself.
  for (const auto &c : cases)
    EXPECT_EQ(MmDataProfile::fromRecord(record("a", "", "", c.number), c.noneOffered).auth, c.expected)
        << c.noneOffered << " " << c.number;
}

TEST(MmDataProfile, SimpleConnectCarriesTheAccountAndTheAllowedAuthentication) {
  const MmDataProfile chap = MmDataProfile::fromRecord(record("web.apn", "me", "secret", 1), false);
  const QVariantMap p = chap.simpleConnectProperties();
  EXPECT_EQ(p.value("apn").toString(), "web.apn");
  EXPECT_EQ(p.value("user").toString(), "me");
  EXPECT_EQ(p.value("password").toString(), "secret");
  EXPECT_EQ(p.value("allowed-auth").toUInt(), 4u); // CHAP
  // Checks the variant's type as well as its value, since an int would carry the same number but
  // not the unsigned D-Bus type.
  EXPECT_EQ(p.value("allowed-auth").typeId(), QMetaType::UInt) << "ModemManager wants it as 'u'";

  const QVariantMap none = MmDataProfile::fromRecord(record("", "", "", 0), true).simpleConnectProperties();
  EXPECT_TRUE(none.contains("apn")) << "an empty APN lets the network choose";
  EXPECT_FALSE(none.contains("user"));
  EXPECT_FALSE(none.contains("password"));
  // Number 0 with "none" offered is None, and its allowed-auth value is 1, where CHAP's is 4.
  EXPECT_EQ(none.value("allowed-auth").toUInt(), 1u);

  // A default-constructed profile puts no allowed-auth key in the map at all.
  MmDataProfile any;
  EXPECT_FALSE(any.simpleConnectProperties().contains("allowed-auth"));
}

TEST(MmDataProfile, NetworkManagerConnectionIsAGsmConnectionThatNeverStartsByItself) {
  const MmDataProfile pap = MmDataProfile::fromRecord(record("web.apn", "me", "secret", 0), false);
  const auto s = pap.networkManagerSettings("connection-manager", "uuid-1");
  const QVariantMap connection = s.value("connection");
  EXPECT_EQ(connection.value("type").toString(), "gsm");
  EXPECT_EQ(connection.value("id").toString(), "connection-manager");
  EXPECT_EQ(connection.value("uuid").toString(), "uuid-1");
  EXPECT_FALSE(connection.value("autoconnect").toBool());
  // Needed beside the check above, because value() of a missing key also reads as false.
  EXPECT_TRUE(connection.contains("autoconnect"));
  EXPECT_EQ(s.value("gsm").value("apn").toString(), "web.apn");
  EXPECT_EQ(s.value("gsm").value("username").toString(), "me");
  EXPECT_EQ(s.value("gsm").value("password").toString(), "secret");
  EXPECT_EQ(s.value("gsm").value("password-flags").toUInt(), 0u);
  EXPECT_EQ(s.value("ipv4").value("method").toString(), "auto");

  // PAP only: everything else refused.
  const QVariantMap ppp = s.value("ppp");
  // Number 0 without "none" offered is Pap, so only refuse-pap is absent and the other four
  // methods are refused.
  EXPECT_FALSE(ppp.contains("refuse-pap"));
  for (const char *key : {"refuse-chap", "refuse-mschap", "refuse-mschapv2", "refuse-eap"})
    EXPECT_TRUE(ppp.value(key).toBool()) << key;

  // Number 0 with "none" offered is None: all five methods are refused, and the empty password
  // leaves no password key.
  const auto none = MmDataProfile::fromRecord(record("x", "", "", 0), true).networkManagerSettings("id", "u");
  for (const char *key : {"refuse-pap", "refuse-chap", "refuse-mschap", "refuse-mschapv2", "refuse-eap"})
    EXPECT_TRUE(none.value("ppp").value(key).toBool()) << "no authentication refuses all: " << key;
  EXPECT_FALSE(none.value("gsm").contains("password"));
  EXPECT_FALSE(MmDataProfile{}.networkManagerSettings("id", "u").contains("ppp")) << "any method: no restriction";
}

TEST(MmDataProfile, ProgramSettingsReadHandWrittenSwitches) {
  // Empty settings leave the new dial layout off.
  EXPECT_FALSE(MmDataProgramSettings::fromSettings({}).newDialLayout);
  const MmDataProgramSettings s =
      MmDataProgramSettings::fromSettings({{"NewDial", "YES"}, {"Internet", QVariantMap{{"HavePPPAuthNone", true}}}});
  EXPECT_TRUE(s.newDialLayout);
  EXPECT_TRUE(s.authNoneOffered);
  // The string "NO" turns the switch off, where "YES" turns it on.
  EXPECT_FALSE(MmDataProgramSettings::fromSettings({{"NewDial", "NO"}}).newDialLayout);
}

TEST(MmDataMeter, CountsOnlyThisConnectionAndSurvivesACounterReset) {
  MmDataMeter meter;
  // Trace: the baseline is {1000, 5000} at time 0. The sample {3000, 13000} at 1000 counts 2000
  // sent and 8000 received. Over a gap of 1000 units that gives rates of 2000.0 and 8000.0, so
  // rates are per 1000 time units.
  meter.start({1000, 5000}, 0);
  meter.sample({3000, 13000}, 1000);
  EXPECT_EQ(meter.sent(), 2000u);
  EXPECT_EQ(meter.received(), 8000u);
  EXPECT_DOUBLE_EQ(meter.upRate(), 2000.0);
  EXPECT_DOUBLE_EQ(meter.downRate(), 8000.0);
  // Unchanged counters 500 units later give a rate of 0.
  meter.sample({3000, 13000}, 1500);
  EXPECT_DOUBLE_EQ(meter.downRate(), 0.0);
  // The interface came back with fresh counters: what it counted since is added.
  meter.sample({100, 400}, 2500);
  // {100, 400} is below the previous {3000, 13000}, so it counts as a reset: 2000+100 = 2100 sent
  // and 8000+400 = 8400 received, and 400 bytes over 1000 units gives a rate of 400.
  EXPECT_EQ(meter.sent(), 2100u);
  EXPECT_EQ(meter.received(), 8400u);
  EXPECT_DOUBLE_EQ(meter.downRate(), 400.0);
  // With a zero time gap no rate is recomputed, so there is no division by zero.
  meter.sample({200, 500}, 2500); // no time passed: the rates stay
  EXPECT_DOUBLE_EQ(meter.downRate(), 400.0);
}

TEST(MmDataMeter, ReadsAnInterfaceOfTheSysfsFolderAndNothingOutsideIt) {
  QTemporaryDir root;
  ASSERT_TRUE(QDir(root.path()).mkpath("wwan0/statistics"));
  const auto write = [&](const QString &name, const QByteArray &text) {
    QFile f(root.filePath("wwan0/statistics/" + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write("tx_bytes", "12345\n");
  write("rx_bytes", "67890\n");
  // Reads <root>/<name>/statistics/tx_bytes and rx_bytes; the trailing newline is accepted.
  const auto c = MmDataMeter::readInterface("wwan0", root.path());
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->sent, 12345u);
  EXPECT_EQ(c->received, 67890u);
  // Rejects an empty name, an interface that is not present, and any name that climbs out of or
  // stays at the root.
  for (const char *bad : {"", "ppp0", "../wwan0", "wwan0/..", ".", ".."})
    EXPECT_FALSE(MmDataMeter::readInterface(bad, root.path()).has_value()) << bad;
  // One unparsable counter fails the whole read, not just the received figure.
  write("rx_bytes", "garbage");
  EXPECT_FALSE(MmDataMeter::readInterface("wwan0", root.path()).has_value());
}

} // namespace
