/*
 * Turns NMEA text and ModemManager's raw GPS dictionary into the receiver's position record.
 * parseNmea checks each sentence's checksum, splits it into comma fields and lets RMC, GGA and VTG
 * sentences fill an NmeaFix; angle and number reject malformed or out-of-range fields. position
 * prefers the raw dictionary's coordinates, falls back on the NMEA ones and formats every number
 * as text, taking velocity from the NMEA fix alone.
 */
#include "MmLocationFix.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace MmLocationFix {

namespace {

// The XOR of the characters between '$' and '*' must match the two hex digits after '*'; a
// sentence without a checksum is taken as it is.
bool checksumMatches(const QString &sentence) {
  const qsizetype star = sentence.lastIndexOf(QLatin1Char('*'));
  if (star < 0)
    return true;
  bool ok = false;
  // mid takes at most two characters, and the size check rejects fewer than two after '*':
  // "$GPRMC*4" fails.
  const uint expected = sentence.mid(star + 1, 2).toUInt(&ok, 16);
  if (!ok || sentence.size() < star + 3)
    return false;
  uint sum = 0;
  // Starts at 1 to skip the '$'.
  for (qsizetype i = 1; i < star; ++i) {
    const QChar c = sentence.at(i);
    // A character above 0x7F rejects the sentence.
    if (c.unicode() > 0x7F)
      return false;
    sum ^= c.unicode();
  }
  return sum == expected;
}

std::optional<double> number(const QStringList &fields, int index) {
  if (index >= fields.size() || fields.at(index).isEmpty())
    return std::nullopt;
  bool ok = false;
  const double value = fields.at(index).toDouble(&ok);
  if (!ok || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// NMEA writes angles as (d)ddmm.mmmm with the hemisphere in the next field.
std::optional<double> angle(const QStringList &fields, int index, int degreeDigits, double limit) {
  if (index + 1 >= fields.size())
    return std::nullopt;
  const QString text = fields.at(index);
  const QString hemisphere = fields.at(index + 1);
  // At least the degree digits plus two minute digits are needed. Example: "4807.038" with two
  // degree digits gives 48 + 7.038/60 = 48.1173.
  if (text.size() < degreeDigits + 2)
    return std::nullopt;
  bool degOk = false, minOk = false;
  const int degrees = text.left(degreeDigits).toInt(&degOk);
  const double minutes = text.mid(degreeDigits).toDouble(&minOk);
  if (!degOk || !minOk || minutes < 0 || minutes >= 60)
    return std::nullopt;
  double value = degrees + minutes / 60.0;
  // Example: "18100.0" as a longitude reads 181 and is rejected by the 180 limit.
  if (value > limit)
    return std::nullopt;
  // A missing or unknown hemisphere rejects the angle rather than guessing its sign.
  if (hemisphere == QLatin1String("S") || hemisphere == QLatin1String("W"))
    value = -value;
  else if (hemisphere != QLatin1String("N") && hemisphere != QLatin1String("E"))
    return std::nullopt;
  return value;
}

bool inRange(const QVariant &value, double limit, double *out) {
  bool ok = false;
  const double v = value.toDouble(&ok);
  if (!ok || !std::isfinite(v) || std::fabs(v) > limit)
    return false;
  *out = v;
  return true;
}

QString hemisphereText(double degrees, char positive, char negative) {
  // Prints the absolute value with four decimals, then the letter: -13.405 gives "13.4050 W".
  return QString::number(std::fabs(degrees), 'f', 4) + QLatin1Char(' ') +
         QLatin1Char(degrees < 0 ? negative : positive);
}

} // namespace

NmeaFix parseNmea(const QString &sentences) {
  NmeaFix fix;
  const QStringList lines = sentences.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
  for (QString line : lines) {
    line = line.trimmed();
    // A line shorter than "$GPRMC," cannot carry a type and a field.
    if (!line.startsWith(QLatin1Char('$')) || line.size() < 7 || !checksumMatches(line))
      continue;
    const qsizetype star = line.lastIndexOf(QLatin1Char('*'));
    // The checksum is cut off so it does not stick to the last field.
    const QStringList f = (star < 0 ? line : line.left(star)).split(QLatin1Char(','));
    // Skips '$' and the two-letter talker, so both $GPRMC and $GNRMC read as RMC.
    const QString type = f.first().mid(3);
    if (type == QLatin1String("RMC")) {
      if (f.value(2) != QLatin1String("A"))
        continue;
      const auto lat = angle(f, 3, 2, 90), lon = angle(f, 5, 3, 180);
      if (!lat || !lon)
        continue;
      fix.latitude = lat;
      fix.longitude = lon;
      if (const auto knots = number(f, 7))
        fix.knots = knots;
      if (const auto course = number(f, 8))
        fix.course = course;
    } else if (type == QLatin1String("GGA")) {
      if (f.value(6).isEmpty() || f.value(6) == QLatin1String("0"))
        continue;
      const auto lat = angle(f, 2, 2, 90), lon = angle(f, 4, 3, 180);
      // An earlier RMC position wins over GGA, though a later RMC still overwrites it; every valid
      // GGA updates the altitude.
      if (lat && lon && !fix.latitude) {
        fix.latitude = lat;
        fix.longitude = lon;
      }
      if (const auto altitude = number(f, 9))
        fix.altitude = altitude;
    } else if (type == QLatin1String("VTG")) {
      // Field 1 is the course and field 5 the speed in knots; a later VTG or RMC overwrites these
      // values.
      if (const auto course = number(f, 1))
        fix.course = course;
      if (const auto knots = number(f, 5))
        fix.knots = knots;
    }
  }
  return fix;
}

QString latitudeText(double degrees) {
  return hemisphereText(degrees, 'N', 'S');
}

QString longitudeText(double degrees) {
  return hemisphereText(degrees, 'E', 'W');
}

QString decimalText(double value) {
  return QString::number(value, 'f', 1);
}

GpsRecord::Position position(const QVariantMap &raw, const QString &nmea) {
  const NmeaFix fix = parseNmea(nmea);
  GpsRecord::Position p;
  double lat = 0, lon = 0, alt = 0;
  // Both raw coordinates must be finite and in range; a raw map with only one of them falls
  // through to NMEA.
  const bool rawFix = inRange(raw.value(QStringLiteral("latitude")), 90, &lat) &&
                      inRange(raw.value(QStringLiteral("longitude")), 180, &lon);
  if (rawFix) {
    p.latitude = latitudeText(lat);
    p.longitude = longitudeText(lon);
    // Uses the raw altitude, else the NMEA one; magnitudes above a million metres are rejected.
    if (inRange(raw.value(QStringLiteral("altitude")), 1e6, &alt))
      p.altitude = decimalText(alt);
    else if (fix.altitude)
      p.altitude = decimalText(*fix.altitude);
  } else if (fix.latitude && fix.longitude) {
    p.latitude = latitudeText(*fix.latitude);
    p.longitude = longitudeText(*fix.longitude);
    if (fix.altitude)
      p.altitude = decimalText(*fix.altitude);
  } else {
    // No position from either source: searching, with altitude and velocity left empty.
    p.state = GpsRecord::kSearching;
    return p;
  }
  p.state = GpsRecord::kTracking;
  if (fix.knots) {
    p.velocity[0] = decimalText(*fix.knots);
    // 1 knot is 1.852 km/h, so 10 knots give "10.0" and "18.5".
    p.velocity[1] = decimalText(*fix.knots * 1.852);
  }
  if (fix.course)
    p.velocity[2] = decimalText(*fix.course);
  return p;
}

} // namespace MmLocationFix
