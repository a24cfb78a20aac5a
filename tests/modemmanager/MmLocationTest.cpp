// The GPS page through the real-modem backend: Start sets up the fake ModemManager's GPS, its
// fixes show on the page, Stop gives the modem back the sources it had; a modem without GPS
// refuses the start.
#include "MmLocation.h"
#include "GPSController.h"
#include "MmBackendFixture.h"
#include "MmLocationFake.h"
#include "MmNames.h"
#include "MmWindowFixture.h"
#include "WordGlobe.h"

#include <QTest>

namespace {

using testsupport::waitUntil;

const QString kRmc = QStringLiteral("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A");

class MmGpsPage : public MmWindowFixture {
protected:
  std::unique_ptr<MmLocationFake> location;

  // A modem with the Location interface (settings: see MmLocationFake), the program on it with
  // the GPS page's Start enabled.
  bool start(const QVariantMap &settings = {}) {
    if (!startFake())
      return false;
    const QString modem = fake->addModem();
    location = std::make_unique<MmLocationFake>(*fake, modem);
    if (modem.isEmpty() || !location->load() || !location->addLocation(settings) || !launchReal())
      return false;
    return waitUntil([this] { return g_GPSController && page()->startBtn->isEnabled(); });
  }
  GPSPage *page() const { return g_GPSController->page; }
};

TEST_F(MmGpsPage, StartSearchesThenShowsTheFixAndStopRestoresTheSources) {
  if (!start())
    GTEST_SKIP() << "no session bus or fake";
  page()->startBtn->click();
  ASSERT_TRUE(waitUntil([&] { return page()->stopBtn->isEnabled(); }));
  EXPECT_FALSE(page()->startBtn->isEnabled());
  // The state is named in the list's words (here the keys, as no wording list is loaded).
  const auto says = [](const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); };
  ASSERT_TRUE(waitUntil([&] { return page()->status->text() == says("GPS_Searching"); }))
      << page()->status->text().toStdString();
  using L = MmLocationFake;
  EXPECT_EQ(location->setups().value(0), std::make_pair(L::kLacCi | L::kGpsRaw | L::kGpsNmea, true));
  EXPECT_TRUE(waitUntil([&] { return location->refreshRate() == 1; })) << "updates every second while started";

  ASSERT_TRUE(location->fix({{"latitude", 52.52}, {"longitude", 13.405}, {"altitude", 34.0}}, kRmc));
  ASSERT_TRUE(waitUntil([&] { return page()->status->text() == says("GPS_Tracking"); }));
  EXPECT_EQ(page()->latitude->text(), QStringLiteral("52.5200 N"));
  EXPECT_EQ(page()->longitude->text(), QStringLiteral("13.4050 E"));
  EXPECT_EQ(page()->altitude->text(), QStringLiteral("34.0"));
  EXPECT_EQ(page()->velocity->text(), QStringLiteral("22.4 kn (41.5 km/h)"));
  EXPECT_EQ(page()->heading->text(), QStringLiteral("84.4\u00B0"));
  // The page while tracking a real modem's fix, for a look (mm-gps-tracking.png in the build folder).
  page()->resize(752, 360);
  page()->grab().save(testsupport::buildBundlePath() + QStringLiteral("/../mm-gps-tracking.png"));

  page()->stopBtn->click();
  ASSERT_TRUE(waitUntil([&] { return page()->startBtn->isEnabled(); }));
  EXPECT_EQ(page()->status->text(), says("GPS_Off")) << "the line names the state once stopped";
  ASSERT_EQ(location->setups().size(), 2);
  EXPECT_EQ(location->setups().value(1), std::make_pair(L::kLacCi, false)) << "the modem's own sources stay on";
  EXPECT_EQ(location->refreshRate(), 30u);
}

// A modem without GPS refuses the start: nothing moves, the user may press again.
TEST_F(MmGpsPage, AModemWithoutGpsRefusesTheStart) {
  if (!start({{"Capabilities", MmLocationFake::kLacCi}}))
    GTEST_SKIP() << "no session bus or fake";
  // The refused start and the position request after it are answered.
  ASSERT_TRUE(answerHandled(GpsRecord::kMajor, GpsRecord::kPositionRequest, [&] { page()->startBtn->click(); }));
  EXPECT_TRUE(page()->startBtn->isEnabled());
  EXPECT_TRUE(location->setups().isEmpty());
}

using MmGpsBackend = MmBackendFixture;

// Where GetLocation is refused (a user without the right), the fix still arrives through the
// signalled Location property; without the Location interface every request fails.
TEST_F(MmGpsBackend, TheSignalledPropertyStandsInForARefusedGetLocation) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  const QString modemPath = fake->addModem();
  MmLocationFake location(*fake, modemPath);
  ASSERT_TRUE(location.load());
  makeModem();
  ASSERT_TRUE(waitFor(ModemMsg::kDeviceStatusMajor, ModemMsg::kDeviceStatusMinor));
  using namespace GpsRecord;
  request(kMajor, kStart, words(0, 1), 0, kModule);
  request(kMajor, kPositionRequest, words(2, 5), 0, kModule);
  ASSERT_TRUE(waitFor(kMajor, kPositionRequest));
  EXPECT_EQ(last(kMajor, kStart).result, UIMsg::kResultFailure);
  EXPECT_EQ(last(kMajor, kPositionRequest).result, UIMsg::kResultFailure);

  ASSERT_TRUE(location.addLocation({{"DenyGetLocation", true}}));
  ASSERT_TRUE(waitUntil([&] { return modem->hasInterface(QLatin1String(MmNames::kLocation)); }));
  modem->area<MmLocation>()->setIntervalMs(100);
  request(kMajor, kStart, words(0, 1), 0, kModule);
  request(kMajor, kPositionRequest, words(2, 5), 0, kModule);
  ASSERT_TRUE(waitFor(kMajor, kPositionRequest, 2));
  EXPECT_EQ(last(kMajor, kStart).result, 0);
  EXPECT_EQ(last(kMajor, kPositionRequest).result, 0) << "answered after the start";
  ASSERT_TRUE(waitFor(kMajor, kPosition));
  EXPECT_EQ(decode(last(kMajor, kPosition).payload()).state, kSearching);

  ASSERT_TRUE(location.fix({{"latitude", -33.8688}, {"longitude", -151.2093}}));
  ASSERT_TRUE(waitUntil([&] { return decode(last(kMajor, kPosition).payload()).state == kTracking; }));
  const Position p = decode(last(kMajor, kPosition).payload());
  EXPECT_EQ(p.latitude, QStringLiteral("33.8688 S"));
  EXPECT_EQ(p.longitude, QStringLiteral("151.2093 W"));

  request(kMajor, kStop, {}, 0, kModule);
  ASSERT_TRUE(waitFor(kMajor, kStop));
  EXPECT_EQ(last(kMajor, kStop).result, 0);
  const int reports = count(kMajor, kPosition);
  // The reports came every 100 ms.
  ASSERT_TRUE(settle(100));
  EXPECT_EQ(count(kMajor, kPosition), reports) << "no reports after the stop";
}

} // namespace
