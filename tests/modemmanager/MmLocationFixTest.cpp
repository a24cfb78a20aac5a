// How ModemManager's location reports become the GPS page's position record.
#include "MmLocationFix.h"

#include <gtest/gtest.h>

namespace {

using GpsRecord::Position;

// Worked through: 4807.038 N is 48° plus 7.038/60 minutes, giving 48.1173; 01131.000 E gives 11 +
// 31/60 = 11.5167. The speed is 22.4 knots, course 84.4, and 22.4 × 1.852 ≈ 41.5 km/h, the middle
// velocity text.
const QString kRmc = QStringLiteral("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A");
// Supplies altitude 545.4, which RMC lacks; the "NMEA only" case expects it from this sentence.
const QString kGga = QStringLiteral("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");

// The altitude is inserted only when given, so cases can leave it out, and the south-west case
// then expects an empty altitude.
QVariantMap raw(double lat, double lon, QVariant alt = {}) {
  QVariantMap m{{"latitude", lat}, {"longitude", lon}, {"utc-time", "203015"}};
  if (alt.isValid())
    m.insert("altitude", alt);
  return m;
}

// Empty strings mean the field is left blank; velocity holds knots, km/h and true course in that
// order, as the VTG case shows (005.5 N, 010.2 K, 054.7 T).
struct Case {
  const char *name;
  QVariantMap raw;
  QString nmea;
  int state;
  const char *latitude, *longitude, *altitude;
  const char *velocity[3];
};

// When the raw values are valid they win, as in "raw with NMEA speed and course", where NMEA adds
// only velocity. A latitude of 123 falls back to kRmc's position, and the altitude stays empty
// there because RMC carries none.
TEST(MmLocationFix, PositionFromRawAndNmea) {
  const Case cases[] = {
      {"nothing yet", {}, {}, GpsRecord::kSearching, "", "", "", {"", "", ""}},
      {"raw fix", raw(52.52, 13.405, 34.0), {}, GpsRecord::kTracking, "52.5200 N", "13.4050 E", "34.0", {"", "", ""}},
      {"raw south-west without altitude",
       raw(-33.8688, -151.2093),
       {},
       GpsRecord::kTracking,
       "33.8688 S",
       "151.2093 W",
       "",
       {"", "", ""}},
      {"raw with NMEA speed and course",
       raw(52.52, 13.405, 34.0),
       kRmc,
       GpsRecord::kTracking,
       "52.5200 N",
       "13.4050 E",
       "34.0",
       {"22.4", "41.5", "84.4"}},
      {"NMEA only",
       {},
       kRmc + "\r\n" + kGga,
       GpsRecord::kTracking,
       "48.1173 N",
       "11.5167 E",
       "545.4",
       {"22.4", "41.5", "84.4"}},
      {"NMEA other talker, southern",
       {},
       "$GNRMC,101010,A,3352.128,S,15112.558,W,000.0,270.0,111226,,,A*60",
       GpsRecord::kTracking,
       "33.8688 S",
       "151.2093 W",
       "",
       {"0.0", "0.0", "270.0"}},
      {"NMEA void status and no-fix GGA",
       {},
       "$GPRMC,101010,V,,,,,,,111226,,,N*55\r\n$GPGGA,101010,,,,,0,00,99.9,,M,,M,,*70",
       GpsRecord::kSearching,
       "",
       "",
       "",
       {"", "", ""}},
      {"NMEA with a wrong checksum",
       {},
       QString(kRmc).replace("*6A", "*6B"),
       GpsRecord::kSearching,
       "",
       "",
       "",
       {"", "", ""}},
      {"raw out of range falls back to NMEA",
       raw(123.0, 13.0),
       kRmc,
       GpsRecord::kTracking,
       "48.1173 N",
       "11.5167 E",
       "",
       {"22.4", "41.5", "84.4"}},
      {"raw of the wrong type",
       QVariantMap{{"latitude", "north"}, {"longitude", 1.0}},
       {},
       GpsRecord::kSearching,
       "",
       "",
       "",
       {"", "", ""}},
      {"NMEA garbage",
       {},
       "$GPRMC,,A,99xx,N,,E*\r\n$\r\n,,,,\r\n$GPGGA",
       GpsRecord::kSearching,
       "",
       "",
       "",
       {"", "", ""}},
      {"NMEA VTG gives speed and course",
       raw(1.0, 2.0, 3.0),
       "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48",
       GpsRecord::kTracking,
       "1.0000 N",
       "2.0000 E",
       "3.0",
       {"5.5", "10.2", "54.7"}},
  };
  for (const Case &c : cases) {
    // The case name appears in every failure message, since one test covers the whole table.
    SCOPED_TRACE(c.name);
    // position() is called statically on the two inputs alone, so each case stands independently
    // of the others.
    const Position p = MmLocationFix::position(c.raw, c.nmea);
    EXPECT_EQ(p.state, c.state);
    EXPECT_EQ(p.latitude, QLatin1String(c.latitude));
    EXPECT_EQ(p.longitude, QLatin1String(c.longitude));
    EXPECT_EQ(p.altitude, QLatin1String(c.altitude));
    // The index in the failure message tells which of the three velocity texts differed.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(p.velocity[i], QLatin1String(c.velocity[i])) << i;
    // Every text keeps its terminator in the 20-byte field.
    const Position back = GpsRecord::decode(GpsRecord::encode(p));
    // Only the position texts are checked after the round trip; "151.2093 W" is among the longest
    // texts the table produces.
    EXPECT_EQ(back.latitude, p.latitude);
    EXPECT_EQ(back.longitude, p.longitude);
  }
}

} // namespace
