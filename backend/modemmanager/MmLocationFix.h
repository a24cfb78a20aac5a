#pragma once

#include "GpsRecord.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// Turns what ModemManager's Location interface reports into the GPS receiver's position record:
// the raw GPS dictionary ("latitude", "longitude", "altitude" in degrees and metres) where the
// modem gives one, else the NMEA sentences it relays. Velocity comes from the NMEA sentences
// only; its three parts are the speed over ground in knots and in km/h and the course over
// ground in degrees, each empty when unknown.
namespace MmLocationFix {

// ModemManager's location source bits (MMModemLocationSource).
enum Source : unsigned {
  k3gppLacCi = 0x1,
  kGpsRaw = 0x2,
  kGpsNmea = 0x4,
  kCdmaBs = 0x8,
  kGpsUnmanaged = 0x10,
  kAgpsMsa = 0x20,
  kAgpsMsb = 0x40,
};

// What the NMEA sentences tell; a field is unset when no valid sentence carried it.
struct NmeaFix {
  std::optional<double> latitude, longitude; // degrees, south and west negative
  std::optional<double> altitude;            // metres above sea level
  std::optional<double> knots;
  std::optional<double> course; // degrees
};

// Reads $..RMC, $..GGA and $..VTG sentences (any talker), separated by CR/LF. A sentence whose
// checksum does not match, or an RMC without an "A" (valid) status, or a GGA of fix quality 0,
// gives nothing.
NmeaFix parseNmea(const QString &sentences);

// The position record for the raw dictionary and the NMEA text (either may be empty):
// tracking when a position is known, searching otherwise.
GpsRecord::Position position(const QVariantMap &raw, const QString &nmea);

// "52.5200 N", "13.4050 E", "34.0" as the page shows them.
QString latitudeText(double degrees);
QString longitudeText(double degrees);
QString decimalText(double value);

} // namespace MmLocationFix
