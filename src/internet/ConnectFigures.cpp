/*
 * Reads the unit switches from ConfigService into Units, then turns byte counts and rates into the
 * texts of the connection's fields; statistics gathers those texts into one map. Formatting
 * depends on Units, so Units::fromSettings has to run before any call that takes it. SpeedMeter
 * turns successive cumulative counters into per-second speeds. It is meant to be called on every
 * poll, and it measures by the modem's own clock when that clock moves, else by the program's
 * monotonic clock.
 */
#include "ConnectFigures.h"

#include "ConfigService.h"
#include "RecordFormats.h"

#include <algorithm>
#include <cmath>

namespace ConnectFigures {

namespace {
bool internetSwitch(const char *key) {
  return ConfigService::readValue(QStringLiteral("Internet"), QLatin1String(key)).toBool();
}
} // namespace

Units Units::fromSettings() {
  Units u;
  u.dataWithMB = internetSwitch("DataWithMB");
  u.dataInBits = ConfigService::readValue(QStringLiteral("Internet"), QStringLiteral("dataType")).toString() ==
                 QLatin1String("Kb");
  u.speedKBit = internetSwitch("SpeedUnitKBit");
  u.rateKbps = ConfigService::readValue(QStringLiteral("Record"), QStringLiteral("ConnectRateUnit")).toString() ==
               QLatin1String("Kbps");
  u.speedOnlyKBit = internetSwitch("SpeedUnitOnlyKBit");
  u.quarterHours =
      ConfigService::readValue(QStringLiteral("Record"), QStringLiteral("connectTimeincreaseState")).toBool();
  u.initDataWithKB = internetSwitch("InitDataWithKB");
  return u;
}

QString formatData(double bytes, const Units &units) {
  // dataWithMB takes precedence over dataInBits. It gives bare megabytes: 1048576 bytes read
  // "1.00".
  if (units.dataWithMB)
    return wordedNumber(QStringLiteral("%0.2f"), {bytes / 1048576});
  if (units.dataInBits)
    return formatTransferData(bytes * 8,
                              {QStringLiteral("%0.2f Kb"), QStringLiteral("%0.2f Mb"), QStringLiteral("%0.2f Gb")});
  return formatTransferData(bytes,
                            {QStringLiteral("%0.2f KB"), QStringLiteral("%0.2f MB"), QStringLiteral("%0.2f GB")});
}

QString formatSpeed(double bytesPerSecond, const Units &units) {
  // Either bit switch takes precedence over speedOnlyKBit and scales bytes to bits first: 1000 B/s
  // is handed on as 8000.
  if (units.speedKBit || units.rateKbps)
    return formatTransferData(
        bytesPerSecond * 8, {QStringLiteral("%0.2f Kb/s"), QStringLiteral("%0.2f Mb/s"), QStringLiteral("%0.2f Gb/s")});
  // Always kilobits, never scaled up: 1000 B/s gives 8000 / 1024 = "7.81 Kbit/s".
  if (units.speedOnlyKBit)
    return wordedNumber(QStringLiteral("%0.2f Kbit/s"), {bytesPerSecond * 8 / 1024});
  return formatTransferData(bytesPerSecond,
                            {QStringLiteral("%0.2f KB/s"), QStringLiteral("%0.2f MB/s"), QStringLiteral("%0.2f GB/s")});
}

qint64 countedConnectTime(qint64 seconds, bool quarterHours) {
  if (seconds < 0)
    seconds = 0;
  // Integer division rounds down before the quarter hour is added, so 1799 counts 1800 and a
  // clamped negative counts 900.
  return quarterHours ? (seconds / 900 + 1) * 900 : seconds;
}

QString kbpsText(double bytesPerSecond) {
  return QString::asprintf("%0.2f Kbps", bytesPerSecond * 8 / 1024);
}

double graphPoint(double bytesPerSecond, const Units &units) {
  // Dividing by 128 is the same as multiplying by 8 and dividing by 1024: 1024 B/s plots 8 with a
  // Kbit unit, else 1.
  return (units.speedKBit || units.speedOnlyKBit) ? bytesPerSecond / 128 : bytesPerSecond / 1024;
}

QString recordKB(double bytes) {
  // The records file's figure: always with a point, whatever the language.
  return fillNumberPattern(QStringLiteral("%0.2f"), {bytes / 1024});
}

QString idleDataText(const Units &units) {
  return units.initDataWithKB ? QStringLiteral("0.00 KB") : QStringLiteral("_____");
}

QString idleSpeedText(const Units &units) {
  return units.initDataWithKB ? QStringLiteral("0.00 KBPS") : QStringLiteral("_____");
}

QVariantMap statistics(qint64 countedSeconds, double sent, double received, double sendSpeed, double receiveSpeed,
                       const Units &units) {
  return {{QStringLiteral("ConnectTime"), durationText(countedSeconds)},
          {QStringLiteral("UploadData"), formatData(sent, units)},
          {QStringLiteral("DowloadData"), formatData(received, units)},
          {QStringLiteral("UploadDataUnitWithKB"), QString::asprintf("%f", sent / 1024)},
          {QStringLiteral("DowloadDataUnitWithKB"), QString::asprintf("%f", received / 1024)},
          {QStringLiteral("UploadSpeed"), formatSpeed(sendSpeed, units)},
          {QStringLiteral("DowloadSpeed"), formatSpeed(receiveSpeed, units)}};
}

bool SpeedMeter::report(double sent, double received, qint64 nowMs, double modemSeconds) {
  // A NaN or infinite modem time counts as no modem time.
  if (!std::isfinite(modemSeconds))
    modemSeconds = 0;
  // The first report opens the first window on the program's clock.
  if (sinceMs_ < 0)
    sinceMs_ = nowMs;
  ++reports_;
  // The modem's clock is known and has not gone back since the window began.
  if (modemSeconds > 0 && sinceModemSeconds_ > 0 && modemSeconds >= sinceModemSeconds_) {
    const double seconds = modemSeconds - sinceModemSeconds_;
    // Below a second the window stays open and the counts keep gathering.
    if (seconds >= 1.0) {
      take(sent, received, seconds);
      sinceModemSeconds_ = modemSeconds;
      sinceMs_ = nowMs;
      return true;
    }
    // Three seconds of polls with the modem's clock standing: it is not counting.
    if (reports_ <= 30)
      return false;
  } else if (modemSeconds > 0) {
    // The first of the modem's times, or one that went back (a new connection): its counts
    // start the next window.
    sinceModemSeconds_ = modemSeconds;
    sinceMs_ = nowMs;
    // Restarting the count lets the fallback wait its full ten polls from here.
    reports_ = 0;
    lastSent_ = sent;
    lastReceived_ = received;
    return false;
  } else if (reports_ <= 9) {
    return false;
  }
  // Never less than the nominal second: polls that came early change nothing.
  take(sent, received, std::max(1.0, double(nowMs - sinceMs_) / 1000.0));
  sinceMs_ = nowMs;
  // A zero here makes the next positive modem time open a fresh window. A clock that stands stays
  // equal to the stored time and is measured again in the first branch.
  sinceModemSeconds_ = modemSeconds;
  return true;
}

void SpeedMeter::take(double sent, double received, double seconds) {
  reports_ = 0;
  // A counter that dropped, as on a reset, gives 0 rather than a negative speed. Counts going from
  // 5000 to 7000 over 2 s give 1000 B/s.
  sendSpeed_ = std::max(0.0, sent - lastSent_) / seconds;
  receiveSpeed_ = std::max(0.0, received - lastReceived_) / seconds;
  lastSent_ = sent;
  lastReceived_ = received;
}

} // namespace ConnectFigures
