/*
 * Simulates a data session as a state machine driven by two timers. stepTimer_ takes one state
 * from steps_ every StepMs, and tickTimer_ advances the byte counters and, on NDIS, pushes
 * transfer packages. Handlers set up in the constructor start and stop the dial-up or NDIS road;
 * both starts refuse unless road_ is None, so only one road runs at a time. Scenario values are
 * read from the modem's "Data" dictionary at each use, and control calls write back into that
 * dictionary, so replacing the scenario undoes them. goDown is the shared abrupt teardown.
 */
#include "DataSession.h"

#include "DataSessionLayout.h"
#include "DialParameters.h"
#include "SimulatedModem.h"

#include <utility>

using namespace DataSessionLayout;

namespace {
const QString kData = QStringLiteral("Data");
constexpr int kTickMs = 1000;

// The const_cast yields the modem's own scenario map, not a copy, so edits made through it are
// seen by every later data() read.
QVariantMap &editableScenario(SimulatedModem &modem) {
  return const_cast<QVariantMap &>(modem.scenario());
}

// value() returns a copy, so the Data dictionary is copied, changed and stored back whole; a
// scenario without Data starts from an empty one.
void editData(SimulatedModem &modem, const QString &key, const QVariant &value) {
  QVariantMap &scenario = editableScenario(modem);
  QVariantMap data = scenario.value(kData).toMap();
  data.insert(key, value);
  scenario.insert(kData, data);
}
} // namespace

DataSession::DataSession(SimulatedModem &modem) : ModemPartOf(modem) {
  connect(&stepTimer_, &QTimer::timeout, this, &DataSession::step);
  connect(&tickTimer_, &QTimer::timeout, this, &DataSession::tick);
  modem_.on(kDialMajor, kDialConnect, [this](const UIMsg &) { startDialUp(); });
  modem_.on(kDialMajor, kDialDisconnect, [this](const UIMsg &) { stopDialUp(); });
  modem_.on(kDialMajor, kDialStatus, [this](const UIMsg &m) { sendDialStatus(m); });
  modem_.on(kDialMajor, kDialPppOption, [this](const UIMsg &m) {
    // Only the dial-up road reports an address here; NDIS or idle answers 0.
    const quint32 address = road_ == Road::DialUp ? addressToU32(this->address()) : 0;
    modem_.send(kDialMajor, kDialPppOption, 1, 0, Payload::u32(address), m.moduleId);
  });
  modem_.on(kDialMajor, kNdisConnect, [this](const UIMsg &) { startNdis(); });
  modem_.on(kDialMajor, kNdisDisconnect, [this](const UIMsg &) { stopNdis(); });
  modem_.on(kDialMajor, kNdisIsConnected, [this](const UIMsg &m) {
    // Result 0 only for an NDIS link that has finished connecting; a connecting or dial-up session
    // answers failure.
    const bool up = road_ == Road::Ndis && connected_;
    modem_.send(kDialMajor, kNdisIsConnected, 1, up ? 0 : UIMsg::kResultFailure, {}, m.moduleId);
  });
  modem_.on(kDialMajor, kSetNetworkMode, [this](const UIMsg &m) {
    // The result is decided when the request arrives, so a held answer reflects registration at
    // that moment, not at release.
    const int result = psRegistered() ? 0 : UIMsg::kResultFailure;
    if (!holdAttachAnswers_) {
      modem_.send(kDialMajor, kSetNetworkModeResult, 1, result, {}, m.moduleId);
      return;
    }
    heldAttachAnswers_.append({result, m.moduleId});
  });
  modem_.on(kConfigMajor, kSetFreqLock, [this](const UIMsg &m) {
    editData(modem_, QStringLiteral("FreqLock"), int(Payload::u32At(m, 4)));
    modem_.send(kConfigMajor, kSetFreqLock, 1, 0, {}, m.moduleId);
  });
  modem_.on(kConfigMajor, kReadFreqLock, [this](const UIMsg &m) {
    modem_.send(kConfigMajor, kFreqLockResult, 1, 0, Payload::u32(quint32(data().value("FreqLock").toInt())),
                m.moduleId);
  });
}

// A fresh copy on every call, so scenario edits take effect at the next read.
QVariantMap DataSession::data() const {
  return modem_.scenario().value(kData).toMap();
}

int DataSession::stepMs() const {
  // Defaults to 200 and is clamped to 1..60000 ms; e.g. 0 becomes 1 and 100000 becomes 60000.
  return std::clamp(data().value(QStringLiteral("StepMs"), 200).toInt(), 1, 60000);
}

bool DataSession::psRegistered() const {
  // Registration defaults to true and the domain to CS_PS, so a scenario without "Network" counts
  // as PS-registered; any domain other than CS_PS or PS_ONLY does not.
  const QVariantMap net = modem_.scenario().value(QStringLiteral("Network")).toMap();
  if (!net.value(QStringLiteral("Registered"), true).toBool())
    return false;
  const QString domain = net.value(QStringLiteral("Domain"), QStringLiteral("CS_PS")).toString();
  return domain == QLatin1String("CS_PS") || domain == QLatin1String("PS_ONLY");
}

QString DataSession::state() const {
  if (road_ == Road::None)
    return QStringLiteral("idle");
  // connected_ stays true during a dial-up disconnect walk, so disconnecting is tested first.
  if (disconnecting_)
    return QStringLiteral("disconnecting");
  return connected_ ? QStringLiteral("connected") : QStringLiteral("connecting");
}

QString DataSession::address() const {
  if (!connected_)
    return {};
  return data().value(QStringLiteral("Address"), QStringLiteral("10.64.1.23")).toString();
}

bool DataSession::connectAllowed() const {
  if (!psRegistered() || !modem_.isPlugged())
    return false;
  // The APN comes from the last dial record; an APN missing from Outcomes reads as an empty string
  // and falls through to connect.
  const QString outcome = data().value(QStringLiteral("Outcomes")).toMap().value(apn_).toString();
  if (outcome == QLatin1String("fail"))
    return false;
  if (outcome == QLatin1String("account")) {
    // The "account" outcome compares the last record's user and password with the APN's Accounts
    // entry; without a DialParameters part it refuses.
    const QVariantMap account = data().value(QStringLiteral("Accounts")).toMap().value(apn_).toMap();
    const DialParameters *params = DialParameters::of(modem_);
    if (!params)
      return false;
    return params->last().user == account.value(QStringLiteral("User")).toString() &&
           params->last().password == account.value(QStringLiteral("Password")).toString();
  }
  return true;
}

void DataSession::startDialUp() {
  // A start while either road is active is ignored, which keeps dial-up and NDIS exclusive.
  if (road_ != Road::None)
    return;
  road_ = Road::DialUp;
  const DialParameters *params = DialParameters::of(modem_);
  apn_ = params ? params->last().apn : QString();
  sent_ = received_ = 0;
  connected_ = disconnecting_ = false;
  // The outcome is fixed here at start, so a later setOutcome does not change a walk already
  // queued; failure replaces the last two states with Disconnected.
  steps_ = {kPppInitializing, kPppConnectingLink, kPppNegotiatingLink, kPppAuthenticating};
  steps_ << (connectAllowed() ? QList<int>{kPppNegotiatingNetwork, kPppConnected} : QList<int>{kPppDisconnected});
  // The timer starts before the immediate step: with StepMs 200 the first state is taken at once
  // and the five others follow, reaching Connected after about 1000 ms.
  stepTimer_.start(stepMs());
  step();
}

void DataSession::stopDialUp() {
  // Stopping is only for dial-up and only once; a second stop while disconnecting is ignored.
  if (road_ != Road::DialUp || disconnecting_)
    return;
  disconnecting_ = true;
  // Replaces any connect steps still queued, so a stop during connecting goes straight to
  // termination and ends at Disconnected, which clears road_.
  steps_ = {kPppTerminating, kPppDisconnectingLink, kPppDisconnected};
  stepTimer_.start(stepMs());
  step();
}

void DataSession::startNdis() {
  if (road_ != Road::None)
    return;
  road_ = Road::Ndis;
  const DialParameters *params = DialParameters::of(modem_);
  apn_ = params ? params->last().apn : QString();
  sent_ = received_ = 0;
  connected_ = disconnecting_ = false;
  // Connecting is pushed at once and the final state after one stepMs; unlike dial-up, step() is
  // not called immediately.
  sendNdisState(kNdisConnecting);
  steps_ = {connectAllowed() ? int(kNdisConnected) : int(kNdisFailed)};
  stepTimer_.start(stepMs());
}

void DataSession::stopNdis() {
  // NDIS stops at once through goDown, with no walk of states.
  if (road_ != Road::Ndis)
    return;
  goDown();
}

void DataSession::step() {
  if (steps_.isEmpty()) {
    stepTimer_.stop();
    return;
  }
  const int next = steps_.takeFirst();
  // The timer stops as soon as the last state is taken, not one interval later.
  if (steps_.isEmpty())
    stepTimer_.stop();
  if (road_ == Road::Ndis) {
    if (next == int(kNdisConnected)) {
      connected_ = true;
      connectedSince_.start();
      lastTick_.start();
      ticks_ = 0;
      sendNdisState(kNdisConnected);
      // NDIS ticks every second whatever StepMs is; dial-up below uses the shorter of one second
      // and StepMs.
      tickTimer_.start(kTickMs);
    } else {
      sendNdisState(kNdisFailed);
      // A failed NDIS connect returns to idle, so a new connect is accepted.
      road_ = Road::None;
    }
    return;
  }
  pppState_ = next;
  if (next == kPppConnected) {
    connected_ = true;
    connectedSince_.start();
    lastTick_.start();
    tickTimer_.start(std::min(kTickMs, stepMs()));
  } else if (next == kPppDisconnected) {
    tickTimer_.stop();
    road_ = Road::None;
    connected_ = disconnecting_ = false;
  }
}

void DataSession::tick() {
  // tick() also runs from setRates and setCounters; when idle, goDown only resets fields and
  // pushes nothing.
  if (!modem_.isPlugged() || !psRegistered()) {
    goDown();
    return;
  }
  if (!connected_ || disconnecting_)
    return;
  countToNow();
  if (road_ == Road::Ndis) {
    Status s;
    s.address = address();
    s.sent = float(sent_);
    s.received = float(received_);
    s.upSpeed = float(data().value(QStringLiteral("UpRate"), 2000).toDouble());
    s.downSpeed = float(data().value(QStringLiteral("DownRate"), 8000).toDouble());
    // Only NDIS pushes transfer packages; dial-up counters are read when the program polls the
    // status.
    modem_.send(kDialMajor, kNdisTransfer, 1, 0, ndisTransfer(s), kModule);
  }
}

// A link's counters grow with every byte, not once a second: a status asked between two ticks
// counts up to its own moment, which the status's clock names, so that the program's speeds
// divide the counts by the time they really took on the link.
void DataSession::countToNow() {
  // restart() returns the elapsed ms and restarts the clock, so each interval is counted once;
  // e.g. 1500 ms at UpRate 2000 adds 3000 bytes, and fractions accumulate in the doubles.
  const double seconds = lastTick_.restart() / 1000.0;
  sent_ += data().value(QStringLiteral("UpRate"), 2000).toDouble() * seconds;
  received_ += data().value(QStringLiteral("DownRate"), 8000).toDouble() * seconds;
}

void DataSession::goDown() {
  // The road is saved before the reset so the NDIS disconnect push can still be chosen.
  const Road road = road_;
  stepTimer_.stop();
  tickTimer_.stop();
  steps_.clear();
  road_ = Road::None;
  connected_ = disconnecting_ = false;
  pppState_ = kPppDisconnected;
  // No state is pushed for an unplugged modem or for dial-up, which the program polls instead.
  if (road == Road::Ndis && modem_.isPlugged())
    sendNdisState(kNdisDisconnected);
}

void DataSession::holdAttachAnswers(bool hold) {
  holdAttachAnswers_ = hold;
  if (hold)
    return;
  // std::exchange empties the list before sending, and answers go out in arrival order with the
  // results decided at request time.
  for (const HeldAnswer &answer : std::exchange(heldAttachAnswers_, {}))
    modem_.send(kDialMajor, kSetNetworkModeResult, 1, answer.result, {}, answer.moduleId);
}

void DataSession::drop() {
  goDown();
}

void DataSession::sendNdisState(uint state) {
  modem_.send(kDialMajor, kNdisState, 1, 0, Payload::u32(state), kModule);
}

void DataSession::sendDialStatus(const UIMsg &request) {
  Status s;
  s.pppState = road_ == Road::DialUp ? pppState_ : int(kPppDisconnected);
  if (road_ == Road::DialUp && connected_) {
    // The counts and the clock of one moment, as a modem reads them together.
    if (!disconnecting_)
      countToNow();
    s.address = address();
    s.sent = float(sent_);
    s.received = float(received_);
    // Seconds since Connected was reached, with millisecond resolution.
    s.connectTime = double(connectedSince_.elapsed()) / 1000.0;
  }
  // The layout is read for each status request, so setStatusLayout affects the next poll.
  const bool newLayout = data().value(QStringLiteral("NewDial"), false).toBool();
  modem_.send(kDialMajor, kDialStatus, 1, 0, newLayout ? pppStatus(s) : oldPppStatus(s), request.moduleId);
}

void DataSession::setRates(uint up, uint down) {
  tick(); // what ran at the old rates is counted at them
  editData(modem_, QStringLiteral("UpRate"), up);
  editData(modem_, QStringLiteral("DownRate"), down);
}

bool DataSession::setCounters(quint64 sent, quint64 received) {
  // tick() first counts up to now (or takes the link down if unplugged or unregistered), so the
  // check sees the current state and the new values replace fully counted ones.
  tick();
  if (!connected_ || disconnecting_)
    return false;
  sent_ = double(sent);
  received_ = double(received);
  return true;
}

void DataSession::setOutcome(const QString &apn, const QString &outcome) {
  QVariantMap outcomes = data().value(QStringLiteral("Outcomes")).toMap();
  // Outcomes are read when a connect starts, so this affects the next connect, not the running
  // one.
  outcomes.insert(apn, outcome);
  editData(modem_, QStringLiteral("Outcomes"), outcomes);
}

bool DataSession::setStatusLayout(const QString &layout) {
  if (layout != QLatin1String("old") && layout != QLatin1String("new"))
    return false;
  editData(modem_, QStringLiteral("NewDial"), layout == QLatin1String("new"));
  return true;
}
