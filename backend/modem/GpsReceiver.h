#pragma once

#include "GpsRecord.h"

#include "ModemPart.h"

#include <QObject>
#include <QTimer>

struct UIMsg;

// The simulated modem's GPS receiver (module 8, major 2048). Start (141) and the position
// request (143) are answered with type 1 (result 0xFF while failing or unplugged); once started
// the receiver reports 2048/144 (type 1) every second: "searching" for the first fixes, then
// "tracking" at the scenario's position. Stop (142) is answered and ends the reports.
//
// Scenario key "GPS" (optional): "Latitude", "Longitude", "Altitude" (strings), "Velocity"
// (array of up to three strings: the speed in knots, the speed in km/h, the course over ground in
// degrees, as a receiver's track sentence gives them), "SearchFixes" (reports before the first
// fix, default 2).
class GpsReceiver : public ModemPartOf<GpsReceiver> {
  Q_OBJECT
public:
  // The position reported while tracking, in place of the scenario's.
  void setPosition(const GpsRecord::Position &position);
  // While on, start and position requests fail.
  void setFailing(bool on) { failing_ = on; }
  bool isRunning() const { return timer_.isActive(); }
  // Report interval (tests shorten it).
  void setIntervalMs(int ms) { timer_.setInterval(ms); }

private:
  friend ModemPartOf<GpsReceiver>;
  explicit GpsReceiver(SimulatedModem &modem);
  void onRequest(const UIMsg &msg);
  void report();
  GpsRecord::Position scenarioPosition() const;

  QTimer timer_;
  int reports_ = 0;
  bool failing_ = false;
  bool hasPosition_ = false;
  GpsRecord::Position position_;
};
