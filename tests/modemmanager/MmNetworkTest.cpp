// The network through the real-modem backend: with the card ready the program hears the
// registration, the operator's name and code, the roaming state and the signal, again whenever
// ModemManager tells a change; the network type and bands are set only as the modem lists them.
#include "MmNetwork.h"
#include "MmBackendFixture.h"
#include "NetworkIdentity.h"

namespace {

using MmNetworkArea = MmBackendFixture;

// These are the interfaces whose properties the tests change; setProperties makes the change
// known, while setPropertiesQuietly does not.
const char *kModemIface = "org.freedesktop.ModemManager1.Modem";
const char *k3gppIface = "org.freedesktop.ModemManager1.Modem.Modem3gpp";

// Field offsets in the (7, 38) report: the operator's name starts at 0 and is up to 68 long, and
// the roaming word starts at 136 + 72 and is up to 36 long.
QString operatorName(const UIMsg &plmn) {
  return Payload::text(plmn, 0, 68);
}
QString roamWord(const UIMsg &plmn) {
  return Payload::text(plmn, 136 + 72, 36);
}

TEST_F(MmNetworkArea, OperatorRoamingAndSignalFollowModemManager) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  const QString path =
      fake->addModem({{kModemIface, QVariantMap{{"SignalQuality", QVariant::fromValue(MmSignalQuality{70, true})},
                                                {"AccessTechnologies", 1u << 5}}}});
  makeModem();
  ASSERT_TRUE(waitFor(7, 38));
  // QEL Net and 262 are the fake modem's own operator values, since this test sets neither; UMTS
  // comes from bit 5 of AccessTechnologies.
  EXPECT_EQ(operatorName(last(7, 38)), "QEL Net");
  EXPECT_EQ(Payload::text(last(7, 38), 136, 36), "262");
  EXPECT_EQ(roamWord(last(7, 38)), "ROAM_OFF");
  EXPECT_EQ(Payload::text(last(7, 37), 40, 68), "UMTS");
  ASSERT_TRUE(waitFor(7, 36));
  EXPECT_EQ(Payload::u32At(last(7, 36), 0), 14u) << "70% is level 4, CSQ 14";

  // Registration state 5 is roaming in ModemManager, so the roaming word flips along with the new
  // operator.
  ASSERT_TRUE(fake->setProperties(
      path, k3gppIface, {{"RegistrationState", 5u}, {"OperatorName", "Far Away"}, {"OperatorCode", "20801"}}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return operatorName(last(7, 38)) == "Far Away"; }));
  EXPECT_EQ(roamWord(last(7, 38)), "ROAM_ON");
  EXPECT_EQ(Payload::u32At(last(7, 39), 0), 5u);

  ASSERT_TRUE(
      fake->setProperties(path, kModemIface, {{"SignalQuality", QVariant::fromValue(MmSignalQuality{10, true})}}));
  EXPECT_TRUE(testsupport::waitUntil([&] { return Payload::u32At(last(7, 36), 0) == 5u; })) << "10% is level 1, CSQ 5";

  // State 0 is idle, which counts as not registered, so the word becomes NO_SERVICE.
  ASSERT_TRUE(fake->setProperties(path, k3gppIface, {{"RegistrationState", 0u}}));
  EXPECT_TRUE(testsupport::waitUntil([&] { return roamWord(last(7, 38)) == "NO_SERVICE"; }));
}

// With registration lost ModemManager reports the access technology and the signal unknown; when
// registration returns it need not tell them again, though it answers them when asked. The
// program must not be left with the fallback type and empty bars.
TEST_F(MmNetworkArea, TechnologyAndSignalAreAskedForAgainWhenRegistrationReturns) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  // Bit 14 of AccessTechnologies is LTE.
  const uint lte = 1u << 14;
  const QString path =
      fake->addModem({{kModemIface, QVariantMap{{"SignalQuality", QVariant::fromValue(MmSignalQuality{70, true})},
                                                {"AccessTechnologies", lte}}}});
  makeModem();
  const auto technology = [&] { return Payload::text(last(7, 37), 40, 68); };
  const auto csq = [&] { return Payload::u32At(last(7, 36), 0); };
  ASSERT_TRUE(testsupport::waitUntil([&] { return technology() == "LTE" && csq() == 14u; }));

  // Registration is lost the way the daemon reports it: technology 0 and an invalid signal first,
  // then state 2, searching.
  ASSERT_TRUE(fake->setProperties(
      path, kModemIface,
      {{"AccessTechnologies", 0u}, {"SignalQuality", QVariant::fromValue(MmSignalQuality{0, false})}}));
  ASSERT_TRUE(fake->setProperties(path, k3gppIface, {{"RegistrationState", 2u}}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return roamWord(last(7, 38)) == "NO_SERVICE"; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return technology() == "No Service" && csq() == 0u; }))
      << technology().toStdString() << " " << csq();

  // The values return without a change signal, so only asking the daemon on re-registration can
  // bring LTE and 70% (CSQ 14) to the program.
  ASSERT_TRUE(fake->setPropertiesQuietly(
      path, kModemIface,
      {{"AccessTechnologies", lte}, {"SignalQuality", QVariant::fromValue(MmSignalQuality{70, true})}}));
  ASSERT_TRUE(fake->setProperties(path, k3gppIface, {{"RegistrationState", 1u}}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return roamWord(last(7, 38)) == "ROAM_OFF"; }));
  EXPECT_TRUE(testsupport::waitUntil([&] { return technology() == "LTE"; })) << technology().toStdString();
  EXPECT_TRUE(testsupport::waitUntil([&] { return csq() == 14u; })) << csq();
  EXPECT_EQ(modem->value(kModemIface, "AccessTechnologies").toUInt(), lte) << "the answer is kept for later reports";

  // Lost again, and back while the daemon itself still knows nothing: the fallback shows, and an
  // answer of "unknown" is not asked for again and again.
  ASSERT_TRUE(fake->setProperties(
      path, kModemIface,
      {{"AccessTechnologies", 0u}, {"SignalQuality", QVariant::fromValue(MmSignalQuality{0, false})}}));
  ASSERT_TRUE(fake->setProperties(path, k3gppIface, {{"RegistrationState", 2u}}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return roamWord(last(7, 38)) == "NO_SERVICE"; }));
  // This time the daemon still holds technology 0 and signal 0 while registration goes from
  // searching to roaming.
  ASSERT_TRUE(fake->setProperties(path, k3gppIface, {{"RegistrationState", 5u}}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return roamWord(last(7, 38)) == "ROAM_ON"; }));
  // After settling, the program shows its fallback type UMTS and CSQ 0, because asking again only
  // returns unknown.
  ASSERT_TRUE(settle());
  EXPECT_EQ(technology(), "UMTS");
  EXPECT_EQ(csq(), 0u);
  // A steady (7, 37) count across a second settle shows that the unknown answer does not start a
  // loop of repeated requests.
  const int reports = count(7, 37);
  ASSERT_TRUE(settle());
  EXPECT_EQ(count(7, 37), reports);
}

TEST_F(MmNetworkArea, NetworkTypeAndBandsAreSetOnlyAsTheModemListsThem) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  // 2G+3G with either preferred, and 3G only; no 2G-only combination.
  MmUintPairList modes = {{6, 0}, {6, 2}, {6, 4}, {4, 0}};
  const QString path =
      fake->addModem({{kModemIface, QVariantMap{{"SupportedModes", QVariant::fromValue(modes)},
                                                {"CurrentModes", QVariant::fromValue(MmUintPair{6, 0})},
                                                {"SupportedBands", QVariant::fromValue(QList<uint>{1, 2, 5, 9})},
                                                {"CurrentBands", QVariant::fromValue(QList<uint>{1, 2, 5})}}}});
  makeModem();
  // (4, 9) marks the modem as ready; clearing the calls after it leaves only those caused by the
  // requests below.
  ASSERT_TRUE(waitFor(4, 9));
  fake->clearCalls(path);

  // Type 0 needs the pair (2, 0), which the list lacks, so the backend answers with failure and
  // never calls SetCurrentModes.
  request(513, 77, Payload::u32(0) + Payload::u32(0), 0, 3); // 2G only: not listed
  ASSERT_TRUE(waitFor(513, 77));
  EXPECT_EQ(last(513, 77).result, UIMsg::kResultFailure);
  EXPECT_FALSE(fake->calls(path).contains("SetCurrentModes"));

  // Type 2 maps to (6, 2), which is in the list.
  request(513, 77, Payload::u32(2) + Payload::u32(0), 0, 3); // 2G preferred
  ASSERT_TRUE(waitFor(513, 77, 2));
  EXPECT_EQ(last(513, 77).result, 0);
  EXPECT_TRUE(fake->calls(path).contains("SetCurrentModes"));
  // The third word of the (513, 76) read-back is the preference, and for (6, 2) searchWords gives
  // 1.
  ASSERT_TRUE(testsupport::waitUntil([&] { return Payload::u32At(last(513, 76), 8) == 1; }))
      << "the read-back says 2G preferred";

  // The current bands {1, 2, 5} read back as tag 2, the same tag that tagOfBands gives for that
  // set in any order.
  request(513, 82, {}, 0, 3);
  ASSERT_TRUE(waitFor(513, 82));
  EXPECT_EQ(last(513, 82).result, 0);
  EXPECT_EQ(Payload::u32At(last(513, 82), 0), 2u) << "UMTS 2100, GSM 900/1800";
  request(513, 83, Payload::u32(3), 0, 3); // UMTS 850/2100, GSM 900/1800: all listed
  ASSERT_TRUE(waitFor(513, 83));
  EXPECT_EQ(last(513, 83).result, 0);
  request(513, 83, Payload::u32(4), 0, 3); // needs 1900: not listed
  ASSERT_TRUE(waitFor(513, 83, 2));
  EXPECT_EQ(last(513, 83).result, UIMsg::kResultFailure);
}

TEST_F(MmNetworkArea, ScanListsTheNetworksAndManualRegistrationUsesOne) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  const QVariantList networks = {
      QVariantMap{{"operator-long", "QEL Net"},
                  {"operator-short", "QEL"},
                  {"operator-code", "26201"},
                  {"status", 2},
                  {"access-technology", 1 << 5}},
      QVariantMap{{"operator-long", "Other"},
                  {"operator-short", "OTH"},
                  {"operator-code", "26202"},
                  {"status", 3},
                  {"access-technology", 1 << 1}},
  };
  const QString path = fake->addModem({{"org.qel.Fake", QVariantMap{{"Networks", networks}}}});
  makeModem();
  ASSERT_TRUE(waitFor(4, 9));
  // This asks for a scan; the reply starts with the count of networks, followed by entries placed
  // 128 bytes apart.
  request(513, 79, Payload::u32(4) + Payload::u32(0), 0, 3);
  ASSERT_TRUE(waitFor(513, 79, 1));
  const UIMsg list = last(513, 79);
  ASSERT_EQ(list.result, 0);
  EXPECT_EQ(Payload::u32At(list, 0), 2u);
  // The first entry begins with its status, 2, which is ModemManager's current network; its
  // operator code sits 92 bytes into the entry.
  EXPECT_EQ(Payload::u32At(list, 4), 2u) << "the current network";
  EXPECT_EQ(Payload::text(list, 4 + 92, 12), "26201");
  // The second entry's technology field, 104 bytes in, is 0 for GSM (bit 1).
  EXPECT_EQ(Payload::text(list, 4 + 128 + 104, 24), "0") << "a 2G network";

  // The request is 80 zeroed bytes with the operator code written at byte 8; the zeros that follow
  // end the text.
  QByteArray reg(80, '\0');
  reg.replace(8, 5, "26202");
  request(513, 80, reg, 0, 3);
  ASSERT_TRUE(waitFor(513, 80));
  EXPECT_EQ(last(513, 80).result, 0);
  // With true, calls lists each method together with its argument, so this checks that the fake
  // received Register with the chosen code.
  EXPECT_TRUE(fake->calls(path, true).contains("Register 26202"));
}

} // namespace
