/*
 * Serves the GPS receiver's requests through ModemManager's Location interface. onRequest
 * dispatches start, stop and position. startReceiver enables the GPS sources with an asynchronous
 * Setup; once that succeeds, it starts a timer whose report calls GetLocation and turns the answer
 * into a position message through MmLocationFix. receiver_ tracks Off, Starting and On.
 * generation_ is bumped by each stop and reset so answers to earlier calls are dropped. The proxy
 * is created on first use, rebuilt when the modem path changes, and thrown away by reset when the
 * device or its Location interface goes.
 */
#include "MmLocation.h"

#include "GpsRecord.h"
#include "MmLocationFix.h"
#include "MmLocationProxy.h"
#include "MmNames.h"
#include "ModemManagerModem.h"

#include <QDBusPendingCallWatcher>

using namespace GpsRecord;

namespace {
// Only these two sources are requested at start; other sources the modem offers are left as they
// are.
constexpr uint kGpsSources = MmLocationFix::kGpsRaw | MmLocationFix::kGpsNmea;
constexpr int kReportIntervalMs = 1000;
} // namespace

MmLocation::MmLocation(ModemManagerModem &modem) : MmArea(modem) {
  setObjectName(QStringLiteral("MmLocation"));
  timer_.setInterval(kReportIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &MmLocation::report);
  for (int minor : {kStart, kStop, kPositionRequest})
    modem.on(kMajor, uint16_t(minor), [this](const UIMsg &msg) { onRequest(msg); });
}

MmLocationProxy *MmLocation::proxy() {
  if (!modem().hasModem() || !modem().hasInterface(QLatin1String(MmNames::kLocation)))
    return nullptr;
  // A proxy built for an earlier modem object is replaced, so calls always go to the current path.
  if (!location_ || location_->path() != modem().modemPath()) {
    delete location_;
    location_ = new MmLocationProxy(QLatin1String(MmNames::kService), modem().modemPath(), modem().bus(), this);
  }
  return location_;
}

void MmLocation::reset() {
  // Pending Setup and GetLocation answers from before become no-ops.
  ++generation_;
  timer_.stop();
  receiver_ = Receiver::Off;
  positionAsked_ = false;
  delete location_;
  location_ = nullptr;
}

void MmLocation::deviceLeft() {
  reset();
}

void MmLocation::interfacesRemoved(const QStringList &interfaces) {
  if (interfaces.contains(QLatin1String(MmNames::kLocation)))
    reset();
}

void MmLocation::answer(int minor, bool ok) {
  modem().send(kMajor, uint16_t(minor), 1, ok ? 0 : UIMsg::kResultFailure, {}, kModule);
}

void MmLocation::onRequest(const UIMsg &msg) {
  switch (msg.minorId) {
  case kStart:
    startReceiver();
    return;
  case kPositionRequest:
    // A position request during a start is answered when the start's Setup answers, with the same
    // result.
    if (receiver_ == Receiver::Starting)
      positionAsked_ = true;
    else
      answer(kPositionRequest, receiver_ == Receiver::On);
    return;
  case kStop:
    stopReceiver();
    return;
  default:
    return;
  }
}

void MmLocation::startReceiver() {
  // Already on: the start succeeds at once without a second Setup.
  if (receiver_ == Receiver::On) {
    answer(kStart, true);
    return;
  }
  // A repeated start is covered by the one answer sent when the pending Setup finishes.
  if (receiver_ == Receiver::Starting)
    return;
  MmLocationProxy *location = proxy();
  const QVariantMap props = modem().properties(QLatin1String(MmNames::kLocation));
  // Example: capabilities 0x7 masked with 0x6 give 0x6, so raw and NMEA are both added;
  // capabilities 0x1 give 0 and the start fails.
  const uint gps = props.value(QStringLiteral("Capabilities")).toUInt() & kGpsSources;
  if (!location || gps == 0) {
    answer(kStart, false);
    return;
  }
  // The sources and signal setting from before are kept so that stop can restore them.
  sourcesBefore_ = props.value(QStringLiteral("Enabled")).toUInt();
  signalsBefore_ = props.value(QStringLiteral("SignalsLocation")).toBool();
  receiver_ = Receiver::Starting;
  const int generation = generation_;
  // The second argument turns location signals on, which lets report fall back on the Location
  // property.
  auto *w = new QDBusPendingCallWatcher(location->Setup(sourcesBefore_ | gps, true), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, generation] {
    w->deleteLater();
    if (generation != generation_)
      return;
    const bool ok = !w->isError();
    receiver_ = ok ? Receiver::On : Receiver::Off;
    answer(kStart, ok);
    if (positionAsked_) {
      positionAsked_ = false;
      answer(kPositionRequest, ok);
    }
    if (!ok)
      return;
    timer_.start();
    // ModemManager passes GPS updates on at its refresh rate (30 s unless set); the page
    // reports every second.
    const uint rate = modem().value(QLatin1String(MmNames::kLocation), QStringLiteral("GpsRefreshRate")).toUInt();
    // Only a rate above one second is lowered; with 0 or 1 the rate is left alone, and stop then
    // leaves it alone too.
    rateChanged_ = rate > 1;
    rateBefore_ = rate;
    if (rateChanged_ && location_)
      location_->SetGpsRefreshRate(1);
  });
}

void MmLocation::stopReceiver() {
  timer_.stop();
  MmLocationProxy *location = proxy();
  // With nothing started, or the Location interface gone, the stop succeeds without calling the
  // modem.
  if (receiver_ == Receiver::Off || !location) {
    receiver_ = Receiver::Off;
    answer(kStop, true);
    return;
  }
  // Bumping the generation drops a start's pending Setup answer, so a start still under way is
  // never answered.
  ++generation_;
  receiver_ = Receiver::Off;
  positionAsked_ = false;
  const int generation = generation_;
  if (rateChanged_)
    location->SetGpsRefreshRate(rateBefore_);
  rateChanged_ = false;
  // Sources another user of the modem had on stay on.
  auto *w = new QDBusPendingCallWatcher(location->Setup(sourcesBefore_, signalsBefore_), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, generation] {
    w->deleteLater();
    if (generation == generation_)
      answer(kStop, !w->isError());
  });
}

void MmLocation::report() {
  MmLocationProxy *location = proxy();
  // The Location interface is gone, so the timer stops until the next start.
  if (!location) {
    timer_.stop();
    return;
  }
  const int generation = generation_;
  auto *w = new QDBusPendingCallWatcher(location->GetLocation(), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, generation] {
    w->deleteLater();
    // Answers arriving after a stop or reset are dropped.
    if (generation != generation_ || receiver_ != Receiver::On)
      return;
    QDBusPendingReply<MmUintVariantDict> reply = *w;
    // GetLocation may be refused to a user without the right; with the signals on the modem's
    // Location property tells the same.
    if (reply.isError())
      reportLocation(modem().value(QLatin1String(MmNames::kLocation), QStringLiteral("Location")));
    else
      reportLocation(QVariant::fromValue(reply.value()));
  });
}

void MmLocation::reportLocation(const QVariant &value) {
  // A missing source gives an empty raw map or empty NMEA text, which position treats as no data
  // from that source.
  const MmUintVariantDict location = mmValue<MmUintVariantDict>(value);
  const QVariant raw = location.value(MmLocationFix::kGpsRaw).variant();
  const QString nmea = location.value(MmLocationFix::kGpsNmea).variant().toString();
  const Position p = MmLocationFix::position(mmValue<QVariantMap>(raw), nmea);
  modem().send(kMajor, kPosition, 1, 0, encode(p), kModule);
}
