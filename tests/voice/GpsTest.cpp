// The GPS tab: its record, the acceptance and state rules, and start -> tracking -> stop against
// the simulated receiver.
#include "GPSController.h"
#include "MainWindowFixture.h"
#include "ServicesFixture.h"
#include "ShippedWording.h"
#include "WordGlobe.h"

#include <QScopeGuard>
#include <QSet>
#include <QtEndian>

namespace {

using testsupport::waitUntil;

QString gpsWord(const char *key) {
  return Map_Name_Item_of_IndexString(QLatin1String(key));
}

// Looks the key up in the word list loaded at the moment of the call, so an expected text follows
// whatever language a test has loaded, not a fixed English string.
TEST(GpsRecordTest, TextsEndAtTheirFieldOrTheData) {
  // Every byte is 'x', so no text field finds a terminator inside the data; each must stop at its
  // own field's width.
  QByteArray r(GpsRecord::kSize, 'x'); // no NUL anywhere
  // The state is read from the first four bytes, little-endian; the text fields follow them.
  qToLittleEndian<qint32>(2, r.data());
  const GpsRecord::Position full = GpsRecord::decode(r);
  EXPECT_EQ(full.state, 2);
  // Each text field comes back as 20 characters, the width of its field, even though the 'x' bytes
  // run on past it.
  for (const QString &t : {full.latitude, full.longitude, full.altitude, full.velocity[0], full.velocity[2]})
    EXPECT_EQ(t, QString(20, QLatin1Char('x')));
  // 30 bytes hold the 4-byte state, the whole 20-byte latitude and 6 bytes of longitude (30 - 24 =
  // 6); altitude starts beyond the data and so is empty.
  const GpsRecord::Position cut = GpsRecord::decode(r.left(30));
  EXPECT_EQ(cut.latitude, QString(20, QLatin1Char('x')));
  EXPECT_EQ(cut.longitude, QString(6, QLatin1Char('x')));
  EXPECT_TRUE(cut.altitude.isEmpty());
  // With no data at all, the state falls back to 0.
  EXPECT_EQ(GpsRecord::decode({}).state, 0);
  GpsRecord::Position p;
  p.latitude = QString(30, QLatin1Char('1'));
  // A 30-character latitude is cut to 19 on encoding, because the 20-byte field keeps its last
  // byte for the terminator.
  EXPECT_EQ(GpsRecord::decode(GpsRecord::encode(p)).latitude.size(), 19) << "the terminator keeps its byte";
}

class GpsPage : public ServicesFixture {
protected:
  std::unique_ptr<GPSController> gps;
  QList<std::pair<int, QByteArray>> sent;

  void SetUp() override {
    ServicesFixture::SetUp();
    // The observer is set before the controller is built, so every request the controller sends,
    // even while it is constructed or set up, lands in sent.
    GPSController::setRequestObserver([this](int minor, const QByteArray &data) { sent.append({minor, data}); });
    gps = std::make_unique<GPSController>();
    gps->awakeFromNib();
  }
  void TearDown() override {
    // The controller goes first and the observer is cleared next: the lambda captures this, so a
    // request after the fixture is gone would write into a freed object.
    gps.reset();
    GPSController::setRequestObserver({});
    ServicesFixture::TearDown();
  }
  // Returns (Start enabled, Stop enabled).
  std::pair<bool, bool> buttons() const { return {gps->page->startBtn->isEnabled(), gps->page->stopBtn->isEnabled()}; }
  // Builds an encoded record; v1, v2 and v3 fill velocity[0..2], which the later tests read as
  // knots, km/h and course.
  static QByteArray position(int state, const char *lat, const char *lon, const char *alt, const char *v1,
                             const char *v2, const char *v3) {
    GpsRecord::Position p;
    p.state = state;
    p.latitude = QLatin1String(lat);
    p.longitude = QLatin1String(lon);
    p.altitude = QLatin1String(alt);
    p.velocity[0] = QLatin1String(v1);
    p.velocity[1] = QLatin1String(v2);
    p.velocity[2] = QLatin1String(v3);
    return GpsRecord::encode(p);
  }
};

TEST_F(GpsPage, RequestsAndTheAnswersThatMoveTheButtons) {
  // No device has been plugged in yet, so neither button works and the status names the missing
  // device.
  EXPECT_EQ(buttons(), std::make_pair(false, false));
  EXPECT_EQ(gps->page->status->text(), gpsWord("GPS_NoDevice"));
  gps->devicePlugin({});
  EXPECT_EQ(buttons(), std::make_pair(true, false));
  EXPECT_EQ(gps->page->status->text(), gpsWord("GPS_Off"));
  // One press of Start sends two requests in this order: minor 141 with words(0, 1), then minor
  // 143 with words(2, 5).
  gps->page->startBtn->click();
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent.at(0).first, 141);
  EXPECT_EQ(sent.at(0).second, GpsRecord::words(0, 1));
  EXPECT_EQ(sent.at(1).first, 143);
  EXPECT_EQ(sent.at(1).second, GpsRecord::words(2, 5));

  // The cases run in order, and each starts from the buttons the one before left. A 141 of type 0
  // or with result 0xFF changes nothing, and a successful 141 disables both. At 143, type 0 is
  // ignored, but either result then enables Stop. At 142, a failure or type 0 keeps Stop, and only
  // success gives back Start.
  struct Case {
    int minor, type, result;
    std::pair<bool, bool> wanted;
  };
  // Answers need type 1 and success; a failed position-request answer after a start still
  // gives the user Stop.
  const Case cases[] = {
      {141, 0, 0, {true, false}},    {141, 1, 0xFF, {true, false}}, {141, 1, 0, {false, false}},
      {143, 0, 0, {false, false}},   {143, 1, 0xFF, {false, true}}, {143, 1, 0, {false, true}},
      {142, 1, 0xFF, {false, true}}, {142, 0, 0, {false, true}},    {142, 1, 0, {true, false}},
  };
  for (const Case &c : cases) {
    const Notification n = notificationOf(2048, c.minor, c.type, c.result);
    if (c.minor == 141)
      gps->dealWithMsgOfGPSSTART(n);
    else if (c.minor == 142)
      gps->dealWithMsgOfGPSSTOP(n);
    else
      gps->dealWithMsgOfGPSPOSOTIONREQ(n);
    EXPECT_EQ(buttons(), c.wanted) << c.minor << " type " << c.type << " result " << c.result;
  }
  // The last case was a successful stop.
  EXPECT_TRUE(gps->page->latitude->isHidden()) << "a stop hides the values";
  EXPECT_FALSE(gps->page->status->isHidden()) << "and says the receiver is off";
  EXPECT_EQ(gps->page->status->text(), gpsWord("GPS_Off"));
  // Before any start a failed position answer changes nothing.
  gps->dealWithMsgOfGPSPOSOTIONREQ(notificationOf(2048, 143, 1, 0xFF));
  EXPECT_EQ(buttons(), std::make_pair(true, false));
  // Stop is forced on to send a stop request directly; it carries no data.
  gps->page->stopBtn->setEnabled(true);
  gps->page->stopBtn->click();
  EXPECT_EQ(sent.last().first, 142);
  EXPECT_TRUE(sent.last().second.isEmpty());
}

TEST_F(GpsPage, PositionsByState) {
  struct Case {
    int type;
    QByteArray data;
    QString status, latitude, speed, heading;
  };
  const QString deg = QStringLiteral("\u00B0");
  // Rows build on each other. Position answers are shown even with result 0xFF. A type 0 row or a
  // state 3 row is ignored and keeps the first row's tracking values. State 1 means searching and
  // clears the figures, and state 0 means off. Speed reads "kn (km/h)" when both are given, and
  // only the one given otherwise.
  const Case cases[] = {
      {1, position(2, "52.52 N", "13.40 E", "34", "1.2", "2.2", "90.5"), gpsWord("GPS_Tracking"), "52.52 N",
       "1.2 kn (2.2 km/h)", "90.5" + deg},
      {0, position(1, "", "", "", "", "", ""), gpsWord("GPS_Tracking"), "52.52 N", "1.2 kn (2.2 km/h)",
       "90.5" + deg}, // type 0
      {1, position(3, "x", "", "", "", "", ""), gpsWord("GPS_Tracking"), "52.52 N", "1.2 kn (2.2 km/h)",
       "90.5" + deg}, // state 3
      {1, position(1, "x", "", "", "", "", ""), gpsWord("GPS_Searching"), "", "", ""},
      {1, position(2, "", "", "", "", "", ""), gpsWord("GPS_Tracking"), "", "", ""}, // no velocity: nothing, not commas
      {1, position(2, "", "", "", "", "3", ""), gpsWord("GPS_Tracking"), "", "3 km/h", ""},
      {1, position(2, "", "", "", "4", "", "0"), gpsWord("GPS_Tracking"), "", "4 kn", "0" + deg},
      {1, position(0, "x", "", "", "", "", ""), gpsWord("GPS_Off"), "", "", ""},
  };
  for (const Case &c : cases) {
    gps->dealWithMsgOfGPSPOSITION(notificationOf(2048, 144, c.type, 0xFF, c.data));
    EXPECT_EQ(gps->page->status->text(), c.status);
    EXPECT_EQ(gps->page->latitude->text(), c.latitude);
    EXPECT_EQ(gps->page->velocity->text(), c.speed);
    EXPECT_EQ(gps->page->heading->text(), c.heading);
  }
  // The label texts come from keys that end in a colon.
  EXPECT_EQ(gps->page->velocityLable->text(), Map_Name_Item_of_IndexString(QStringLiteral("velocity:")));
  EXPECT_EQ(gps->page->headingLable->text(), Map_Name_Item_of_IndexString(QStringLiteral("heading:")));
  // Unplugging shows the no-device text again and turns both buttons off.
  gps->deviceRemoved({});
  EXPECT_EQ(gps->page->status->text(), gpsWord("GPS_NoDevice")) << "unplugged: said, not left empty";
  EXPECT_EQ(buttons(), std::make_pair(false, false));
}

// A record's figures are shown only where they can be a place and a movement: a damaged or
// impossible figure ("nan", 1e308 knots, a longitude of -200) shows as nothing, never as itself;
// a German window writes the decimal comma.
TEST_F(GpsPage, FiguresThatCannotBeAPlaceOrASpeedShowAsNothing) {
  struct Case {
    const char *name, *lat, *lon, *alt, *knots, *kmh, *course;
    QString latitude, longitude, altitude, speed, heading;
  };
  const QString deg = QStringLiteral("\u00B0");
  // Each figure is judged on its own. The bounds themselves are accepted (-90, 180.0, 360, zero
  // speed), while 90.5 S, -200, 2500 knots, 99999 km/h and 361 are not. In the last row, -52 N is
  // refused for having both a sign and a hemisphere, while 13 E and 4 kn still show, without
  // parentheses because km/h is empty.
  const Case cases[] = {
      {"sound", "52.5200 N", "13.4050 E", "34.0", "0.8", "1.5", "270", "52.5200 N", "13.4050 E", "34.0",
       "0.8 kn (1.5 km/h)", "270" + deg},
      {"signed, at the ends", "-90", "180.0", "-400", "0", "0", "360", "-90", "180.0", "-400", "0 kn (0 km/h)",
       "360" + deg},
      {"beyond the ends", "90.5 S", "-200", "250000", "2500", "99999", "361", "", "", "", "", ""},
      {"not numbers", "nan", "inf", "1e3", "1e308", "0x10", "-infinity", "", "", "", "", ""},
      {"negative speed and course", "1.5.2 N", "12 X", "--3", "-3", "-5.5", "-1", "", "", "", "", ""},
      {"a sign and a hemisphere", "-52 N", "13 E", "", "4", "", "", "", "13 E", "", "4 kn", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    gps->dealWithMsgOfGPSPOSITION(
        notificationOf(2048, 144, 1, 0, position(2, c.lat, c.lon, c.alt, c.knots, c.kmh, c.course)));
    EXPECT_EQ(gps->page->latitude->text(), c.latitude);
    EXPECT_EQ(gps->page->longitude->text(), c.longitude);
    EXPECT_EQ(gps->page->altitude->text(), c.altitude);
    EXPECT_EQ(gps->page->velocity->text(), c.speed);
    EXPECT_EQ(gps->page->heading->text(), c.heading);
  }
  // The guard restores the word list that was loaded before, so German does not carry over into
  // later tests; an empty path means none was loaded, and the globe is reset instead.
  const QString before = WordGlobe::currentTokenListPath();
  const auto restore = qScopeGuard([before] {
    if (before.isEmpty())
      WordGlobe::reset();
    else
      Word_Globe_Init(before);
  });
  // Loads German, whose figures are written with a decimal comma.
  ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/German.lproj/LanguageTokenList.txt"))));
  gps->dealWithMsgOfGPSPOSITION(
      notificationOf(2048, 144, 1, 0, position(2, "52.5200 N", "13.4050 E", "34.0", "0.8", "1.5", "270.5")));
  EXPECT_EQ(gps->page->latitude->text(), QStringLiteral("52,5200 N"));
  EXPECT_EQ(gps->page->longitude->text(), QStringLiteral("13,4050 E"));
  EXPECT_EQ(gps->page->altitude->text(), QStringLiteral("34,0"));
  // Only the knots part is checked here.
  EXPECT_TRUE(gps->page->velocity->text().startsWith(QStringLiteral("0,8 kn")));
  EXPECT_EQ(gps->page->heading->text(), "270,5" + deg);
}

class GpsRoad : public ModemWindowFixture {};

TEST_F(GpsRoad, StartSearchesThenTracksTheScenariosPositionAndStopEndsIt) {
  // launch fails without a session bus, and the test is skipped rather than failed.
  if (!launch(QStringLiteral("sim-services")))
    GTEST_SKIP() << "no session bus";
  GPSController *gps = g_GPSController;
  ASSERT_NE(gps, nullptr);
  // waitUntil polls; Start works only once the simulated device has been reported.
  ASSERT_TRUE(waitUntil([&] { return gps->page->startBtn->isEnabled(); }));
  gps->page->startBtn->click();
  ASSERT_TRUE(waitUntil([&] { return gps->page->stopBtn->isEnabled(); }));
  EXPECT_FALSE(gps->page->startBtn->isEnabled());
  // Searching must show before Tracking, so the page passes through both states in that order.
  ASSERT_TRUE(waitUntil([&] { return gps->page->status->text() == gpsWord("GPS_Searching"); }));
  ASSERT_TRUE(waitUntil([&] { return gps->page->status->text() == gpsWord("GPS_Tracking"); }));
  EXPECT_EQ(gps->page->latitude->text(), QStringLiteral("52.5200 N"));
  EXPECT_EQ(gps->page->longitude->text(), QStringLiteral("13.4050 E"));
  EXPECT_EQ(gps->page->altitude->text(), QStringLiteral("34.0"));
  EXPECT_EQ(gps->page->velocity->text(), QStringLiteral("0.8 kn (1.5 km/h)"));
  EXPECT_EQ(gps->page->heading->text(), QStringLiteral("270\u00B0"));
  // The page while tracking, for a look (gps-tracking.png in the build folder).
  gps->page->resize(752, 360);
  // Saves a picture of the page beside the build bundle.
  gps->page->grab().save(testsupport::buildBundlePath() + QStringLiteral("/../gps-tracking.png"));
  // The six values are latitude, longitude, altitude, knots, km/h and course, as the texts checked
  // below show: "3 kn (4 km/h)" and "5°".
  backend->control(QStringLiteral("GpsSetPosition"),
                   {QStringLiteral("48.1 N"), QStringLiteral("11.5 E"), QStringLiteral("520"), QStringLiteral("3"),
                    QStringLiteral("4"), QStringLiteral("5")});
  ASSERT_TRUE(waitUntil([&] { return gps->page->latitude->text() == QStringLiteral("48.1 N"); }));
  EXPECT_EQ(gps->page->velocity->text(), QStringLiteral("3 kn (4 km/h)"));
  EXPECT_EQ(gps->page->heading->text(), QStringLiteral("5\u00B0"));
  gps->page->stopBtn->click();
  ASSERT_TRUE(waitUntil([&] { return gps->page->startBtn->isEnabled(); }));
  EXPECT_FALSE(gps->page->stopBtn->isEnabled());
  EXPECT_TRUE(gps->page->latitude->isHidden());
  EXPECT_EQ(gps->page->status->text(), gpsWord("GPS_Off"));

  // A receiver that refuses: nothing moves, the user may press again.
  // The refused start and the position request after it are answered and handled.
  backend->control(QStringLiteral("GpsFail"), {true});
  // Counts position-request answers through a separate observer, so the wait below ends only once
  // the answer that follows the refused start has arrived.
  int answered = 0;
  QObject marker;
  center->registerObserver(&marker, GpsRecord::kMajor, GpsRecord::kPositionRequest,
                           [&answered](const Notification &) { ++answered; });
  gps->page->startBtn->click();
  ASSERT_TRUE(waitUntil([&] { return answered > 0; }));
  // The observer is removed before marker and answered leave scope, since the lambda holds
  // answered by reference.
  NotificationCenter::defaultCenter().removeObserver(&marker);
  EXPECT_TRUE(gps->page->startBtn->isEnabled());
  // The page says the start failed, and the next start that works replaces the notice.
  const QString failed = Map_Name_Item_of_IndexString(QStringLiteral("GPS_StartFailed"));
  EXPECT_FALSE(gps->page->status->isHidden());
  EXPECT_EQ(gps->page->status->text(), failed);
  EXPECT_TRUE(gps->page->latitude->isHidden());
  // Once refusals are switched off, the next Start must replace the failure notice with Searching
  // and show the figures again.
  backend->control(QStringLiteral("GpsFail"), {false});
  gps->page->startBtn->click();
  ASSERT_TRUE(waitUntil([&] { return gps->page->stopBtn->isEnabled(); }));
  ASSERT_TRUE(waitUntil([&] { return gps->page->status->text() == gpsWord("GPS_Searching"); }));
  EXPECT_FALSE(gps->page->latitude->isHidden());
}

} // namespace

namespace {

// The status row names the receiver's state in the window's language at every moment: idle,
// unplugged and after a switch of language it was empty (or English).
TEST_F(GpsPage, TheStatusRowIsNeverEmptyAndFollowsTheLanguage) {
  const testsupport::WordsPutBack words;
  for (const char *language : {"German", "English"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(
        QStringLiteral("resources/%1.lproj/LanguageTokenList.txt").arg(QLatin1String(language)))));
    // Unplugged, idle and searching are each produced in the language just loaded; updateLanguages
    // rewords the unplugged text before it is read.
    gps->deviceRemoved({});
    gps->updateLanguages({});
    const QString unplugged = gps->page->status->text();
    gps->devicePlugin({});
    const QString idle = gps->page->status->text();
    gps->dealWithMsgOfGPSPOSITION(notificationOf(2048, 144, 1, 0, position(1, "", "", "", "", "", "")));
    const QString searching = gps->page->status->text();
    for (const QString &text : {unplugged, idle, searching}) {
      EXPECT_FALSE(text.isEmpty());
      EXPECT_FALSE(text.startsWith(QLatin1String("GPS_"))) << "a worded text, not its key";
    }
    // All three states must read differently, not share one fallback text.
    EXPECT_EQ(QSet<QString>({unplugged, idle, searching}).size(), 3);
    // A switch words the state shown now.
    const QString other = QLatin1String(language) == QLatin1String("German") ? "English" : "German";
    ASSERT_TRUE(Word_Globe_Init(
        testsupport::sourcePath(QStringLiteral("resources/%1.lproj/LanguageTokenList.txt").arg(other))));
    gps->updateLanguages({});
    EXPECT_EQ(gps->page->status->text(), gpsWord("GPS_Searching"));
    EXPECT_NE(gps->page->status->text(), searching);
  }
}

} // namespace
