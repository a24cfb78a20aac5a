/*
 * Simulates the GPS receiver: start runs a timer whose reports pass from searching to tracking,
 * stop ends it, and a position request only answers. The tracking position comes from setPosition
 * once called, otherwise from the scenario's "GPS" dictionary read at each report.
 */
#include "GpsReceiver.h"

#include "SimulatedModem.h"

using namespace GpsRecord;

GpsReceiver::GpsReceiver(SimulatedModem &modem) : ModemPartOf(modem) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &GpsReceiver::report);
  // One handler serves all three requests and dispatches on minorId.
  for (int minor : {kStart, kStop, kPositionRequest})
    modem_.on(kMajor, minor, [this](const UIMsg &msg) { onRequest(msg); });
}

void GpsReceiver::setPosition(const Position &position) {
  position_ = position;
  // The given state is overridden, so a set position is always reported as tracking.
  position_.state = kTracking;
  hasPosition_ = true;
}

Position GpsReceiver::scenarioPosition() const {
  if (hasPosition_)
    return position_;
  const QVariantMap gps = modem_.scenario().value(QStringLiteral("GPS")).toMap();
  Position p;
  p.state = kTracking;
  p.latitude = gps.value(QStringLiteral("Latitude")).toString();
  p.longitude = gps.value(QStringLiteral("Longitude")).toString();
  p.altitude = gps.value(QStringLiteral("Altitude")).toString();
  const QVariantList velocity = gps.value(QStringLiteral("Velocity")).toList();
  for (int i = 0; i < 3 && i < velocity.size(); ++i)
    p.velocity[i] = velocity.at(i).toString();
  return p;
}

void GpsReceiver::onRequest(const UIMsg &msg) {
  const bool ok = modem_.isPlugged() && !failing_;
  switch (msg.minorId) {
  case kStart:
    modem_.send(kMajor, kStart, 1, ok ? 0 : 0xFF, {}, kModule);
    // A start while running is answered but does not restart the searching count.
    if (ok && !timer_.isActive()) {
      reports_ = 0;
      timer_.start();
    }
    return;
  case kPositionRequest:
    modem_.send(kMajor, kPositionRequest, 1, ok ? 0 : 0xFF, {}, kModule);
    return;
  case kStop:
    // Stop succeeds even while unplugged or failing.
    timer_.stop();
    modem_.send(kMajor, kStop, 1, 0, {}, kModule);
    return;
  default:
    return;
  }
}

void GpsReceiver::report() {
  // Unplugging ends the reports; a new start is needed after replugging.
  if (!modem_.isPlugged()) {
    timer_.stop();
    return;
  }
  const int searching =
      modem_.scenario().value(QStringLiteral("GPS")).toMap().value(QStringLiteral("SearchFixes"), 2).toInt();
  Position p;
  // With SearchFixes 2 the first two reports are searching and the third tracks; reports_ goes on
  // counting after that.
  if (reports_++ < searching)
    p.state = kSearching;
  else
    p = scenarioPosition();
  modem_.send(kMajor, kPosition, 1, 0, encode(p), kModule);
}
