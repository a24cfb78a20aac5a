#pragma once

#include <QString>
#include <QVariantMap>

// The figures of a running connection and their texts, apart from any window so the units and
// their edges can be checked as tables.
namespace ConnectFigures {

// The unit settings the figures follow (Internet/... and Record/... keys).
struct Units {
  bool dataWithMB = false;     // Internet/"DataWithMB": megabytes, no unit
  bool dataInBits = false;     // Internet/"dataType" "Kb"
  bool speedKBit = false;      // Internet/"SpeedUnitKBit"
  bool rateKbps = false;       // Record/"ConnectRateUnit" "Kbps"
  bool speedOnlyKBit = false;  // Internet/"SpeedUnitOnlyKBit": always Kbit/s
  bool quarterHours = false;   // Record/"connectTimeincreaseState": time counted by 15 minutes
  bool initDataWithKB = false; // Internet/"InitDataWithKB": idle fields read "0.00 KB"
  static Units fromSettings();
};

QString formatData(double bytes, const Units &units);
QString formatSpeed(double bytesPerSecond, const Units &units);
// The time a record and the fields count: with quarter hours, the next whole quarter hour above
// (0 counts 900, 900 counts 1800).
qint64 countedConnectTime(qint64 seconds, bool quarterHours);
// "%0.2f Kbps" of a rate in bytes per second, as "SendSpeedData" carries it.
QString kbpsText(double bytesPerSecond);
// The speed graph's point: kilobits with either Kbit unit, else kilobytes.
double graphPoint(double bytesPerSecond, const Units &units);
// The KB text a record keeps for a count of bytes ("%0.2f").
QString recordKB(double bytes);
// The idle text of the data and speed fields.
QString idleDataText(const Units &units);
QString idleSpeedText(const Units &units);

// The userInfo of "ConnectStatistics".
QVariantMap statistics(qint64 countedSeconds, double sent, double received, double sendSpeed, double receiveSpeed,
                       const Units &units);

// Speeds from the dial-up counters, as a difference of the counts since the previous computation
// (never below 0) per second. The modem's status carries its own clock beside the counts: when
// it does, the counts are divided by the modem's time between them, so that however late or
// bunched a busy machine hands the program its statuses, a steady link shows a steady speed;
// one computation each time that clock has moved a second on. A modem whose clock stands (or
// gives none) is measured as before: every tenth report, ten being a second's polls, divided by
// the time the program saw them take, and never by less than a second.
class SpeedMeter {
public:
  // True when this report computed new speeds. `nowMs` is a monotonic clock's reading,
  // `modemSeconds` the modem's connect time of the counts (none when 0 or less).
  bool report(double sent, double received, qint64 nowMs, double modemSeconds = 0);
  double sendSpeed() const { return sendSpeed_; }
  double receiveSpeed() const { return receiveSpeed_; }
  void reset() { *this = SpeedMeter(); }

private:
  void take(double sent, double received, double seconds);

  int reports_ = 0;
  qint64 sinceMs_ = -1;          // when the counts now being gathered began
  double sinceModemSeconds_ = 0; // the modem's time of those counts, 0 before it gave one
  double lastSent_ = 0, lastReceived_ = 0;
  double sendSpeed_ = 0, receiveSpeed_ = 0;
};

} // namespace ConnectFigures
