/*
 * Simulates the modem's voice-call service on top of a list of callers, each with an id, a
 * direction (0 outgoing, 1 incoming), a state and a number. Dial, hangup, answer, DTMF, +CHLD and
 * caller-list requests change that list and push stage events back to the program. A repeating
 * ring timer sends ring events while any caller is incoming, and a single-shot answer timer lets
 * the remote side pick up dialled calls. Each device status package clears the callers; when the
 * device came up it also pushes the voice-init and the emergency numbers. The scenario's "Voice"
 * dictionary supplies availability, busy and emergency numbers, the answer delay and an optional
 * ring once the SIM is ready.
 */
#include "VoiceCalls.h"

#include "CallMessages.h"
#include "SimulatedModem.h"

#include <QPointer>
#include <QVariantMap>

using namespace CallMessages;

namespace {
// In each caller-list record the number field starts 20 bytes in and is 56 wide; the bytes between
// the state word and the number keep the zero fill.
constexpr int kRecordNumberOffset = 20, kRecordNumberWidth = 56;
// Fallbacks when the scenario gives no "AnswerAfterMs" or "RingAfterMs": the remote side answers
// after 3 s, and the ready ring comes 1 s after the SIM is ready.
constexpr int kDefaultAnswerMs = 3000, kDefaultRingAfterMs = 1000;
// Stage codes the program follows.
constexpr int kDelivered = 1, kEstablished = 5, kReleased = 6, kRingingReleased = 7, kFailed = 8;

// A value that is not a list gives an empty result.
QStringList stringList(const QVariant &value) {
  QStringList out;
  for (const QVariant &v : value.toList())
    out << v.toString();
  return out;
}
} // namespace

VoiceCalls::VoiceCalls(SimulatedModem &modem) : ModemPartOf(modem) {
  ringTimer_.setInterval(kRingIntervalMs);
  // The timer stops itself once no caller is incoming any longer.
  connect(&ringTimer_, &QTimer::timeout, this, [this] {
    if (hasState(kIncoming))
      modem_.send(kEventMajor, kRingMinor, 0, 0, {}, kCallModule);
    else
      ringTimer_.stop();
  });
  answerTimer_.setSingleShot(true);
  connect(&answerTimer_, &QTimer::timeout, this, [this] { remoteAnswer(); });
  modem_.on(kRequestMajor, kDialMinor, [this](const UIMsg &m) { dial(m); });
  modem_.on(kRequestMajor, kHangupMinor, [this](const UIMsg &) { hangup(); });
  modem_.on(kRequestMajor, kAnswerMinor, [this](const UIMsg &) { answer(); });
  // Only the first byte is taken; a zero byte or an empty payload adds nothing to dtmf_.
  modem_.on(kRequestMajor, kDtmfMinor, [this](const UIMsg &m) {
    if (m.dataLength >= 1 && m.data[0] != 0)
      dtmf_.append(QChar::fromLatin1(char(m.data[0])));
  });
  modem_.on(kRequestMajor, kChldMinor, [this](const UIMsg &m) { callHold(Payload::u32At(m, 0)); });
  modem_.on(kRequestMajor, kListMinor, [this](const UIMsg &) {
    modem_.send(kRequestMajor, kListReplyMinor, 0, 0, encodeCallerList(callers_), kCallModule);
  });
  // The device's own status package tells when it came up or went away.
  connect(&modem_, &Modem::packageOut, this, [this](const UIMsg &p) { devicePackage(p); });
  modem_.onSimReady([this] {
    const QString number = voiceDict().value(QStringLiteral("RingWhenReady")).toString();
    if (number.isEmpty())
      return;
    const int after = voiceDict().value(QStringLiteral("RingAfterMs"), kDefaultRingAfterMs).toInt();
    // The QPointer drops the delayed ring if this object is gone before it fires; a negative delay
    // is clamped to 0, and an unplugged modem gets no ring.
    QPointer<VoiceCalls> self(this);
    QTimer::singleShot(std::max(0, after), this, [self, number] {
      if (self && self->modem_.isPlugged())
        self->ring(number);
    });
  });
}

QVariantMap VoiceCalls::voiceDict() const {
  return modem_.scenario().value(QStringLiteral("Voice")).toMap();
}

QStringList VoiceCalls::emergencyNumbers() const {
  const QVariantMap dict = voiceDict();
  if (!dict.contains(QStringLiteral("EmergencyNumbers")))
    return {QStringLiteral("112"), QStringLiteral("911")};
  // A present but empty "EmergencyNumbers" gives no numbers at all rather than the defaults;
  // longer lists are cut to kEmergencyCount.
  return stringList(dict.value(QStringLiteral("EmergencyNumbers"))).mid(0, kEmergencyCount);
}

void VoiceCalls::devicePackage(const UIMsg &package) {
  if (package.majorId != SimMsg::kDeviceStatusMajor || package.minorId != SimMsg::kDeviceStatusMinor)
    return;
  // Every device status package, failed or not, drops all calls and stops both timers; only result
  // 0 goes on to announce the service.
  callers_.clear();
  ringTimer_.stop();
  answerTimer_.stop();
  if (package.result != 0)
    return;
  // Sent after the device's announcement, as a modem reports its voice service once it is up.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Queued so the pushes follow the announcement; the plug is checked again because the
        // device may have gone meanwhile.
        if (!modem_.isPlugged())
          return;
        pushVoiceInit();
        pushEmergencyNumbers();
      },
      Qt::QueuedConnection);
}

void VoiceCalls::pushVoiceInit() {
  // A value set by setVoiceAvailable wins over the scenario, whose default is available.
  const bool available =
      availableOverridden_ ? available_ : voiceDict().value(QStringLiteral("Available"), true).toBool();
  modem_.send(kInitMajor, kInitMinor, 0, available ? 1 : 0, {}, kCallModule);
}

void VoiceCalls::pushEmergencyNumbers() {
  QByteArray data;
  for (const QString &number : emergencyNumbers())
    data += Payload::field(number, kEmergencyWidth);
  // Pads the block to kEmergencyCount fixed-width slots; with the two defaults the remaining slots
  // stay zero.
  data.append(QByteArray(kEmergencyCount * kEmergencyWidth - data.size(), '\0'));
  modem_.send(kEmergencyMajor, kEmergencyMinor, 0, 0, data, kCallModule);
}

void VoiceCalls::setVoiceAvailable(bool available) {
  available_ = available;
  availableOverridden_ = true;
  if (modem_.isPlugged())
    pushVoiceInit();
}

void VoiceCalls::pushStage(int code) {
  modem_.send(kEventMajor, kStageMinor, 0, 0, Payload::u32(quint32(code)), kCallModule);
}

int VoiceCalls::indexOf(int id) const {
  for (int i = 0; i < callers_.size(); ++i)
    if (callers_.at(i).id == id)
      return i;
  return -1;
}

int VoiceCalls::nextId() const {
  // Smallest id not in use, from 1 up: with callers 1 and 3 the next is 2. It ends because the
  // caller list is bounded.
  for (int id = 1;; ++id)
    if (indexOf(id) < 0)
      return id;
}

bool VoiceCalls::hasState(int state) const {
  for (const Caller &c : callers_)
    if (c.state == state)
      return true;
  return false;
}

void VoiceCalls::followRing() {
  if (hasState(kIncoming)) {
    if (!ringTimer_.isActive())
      ringTimer_.start();
  } else {
    ringTimer_.stop();
  }
}

void VoiceCalls::dial(const UIMsg &request) {
  const QString number = Payload::text(request, 0, kDialNumberSize);
  const bool emergency = emergencyNumbers().contains(number);
  const bool available =
      availableOverridden_ ? available_ : voiceDict().value(QStringLiteral("Available"), true).toBool();
  const bool busy = stringList(voiceDict().value(QStringLiteral("BusyNumbers"))).contains(number);
  const bool simReady = modem_.sim().state() == SimCard::State::Ready;
  // A refused dial (empty number, voice unavailable, busy number, SIM not ready for a
  // non-emergency number, table full) adds no caller and pushes only stage 8.
  if (number.isEmpty() || !available || busy || (!simReady && !emergency) || callers_.size() >= kMaxCallers) {
    pushStage(kFailed);
    return;
  }
  // A new call puts the active ones on hold, as a handset does.
  for (Caller &c : callers_)
    if (c.state == kActive)
      c.state = kHeld;
  // The answer timer is shared, so a second dial restarts it; a negative "AnswerAfterMs" leaves
  // the call alerting until another event changes it.
  callers_.append({nextId(), 0, kAlerting, number});
  pushStage(kDelivered);
  const int after = voiceDict().value(QStringLiteral("AnswerAfterMs"), kDefaultAnswerMs).toInt();
  if (after >= 0)
    answerTimer_.start(after);
}

bool VoiceCalls::remoteAnswer() {
  bool any = false;
  // Every outgoing dialling or alerting caller becomes active together, with one stage 5 for all
  // of them.
  for (Caller &c : callers_) {
    if (c.direction == 0 && (c.state == kDialling || c.state == kAlerting)) {
      c.state = kActive;
      any = true;
    }
  }
  if (any)
    pushStage(kEstablished);
  return any;
}

void VoiceCalls::endCaller(int index) {
  const Caller c = callers_.takeAt(index);
  // A ringing or waiting call that ends reports 7, any other reports 6.
  pushStage(c.state == kIncoming || c.state == kWaiting ? kRingingReleased : kReleased);
}

bool VoiceCalls::remoteHangup(int id) {
  // Id 0 ends every caller from the last; false when there are none or the id is unknown.
  if (id == 0) {
    if (callers_.isEmpty())
      return false;
    while (!callers_.isEmpty())
      endCaller(int(callers_.size()) - 1);
  } else {
    const int index = indexOf(id);
    if (index < 0)
      return false;
    endCaller(index);
  }
  followRing();
  return true;
}

void VoiceCalls::hangup() {
  // A local hangup also stops the answer timer so an ended dial cannot be answered afterwards.
  answerTimer_.stop();
  while (!callers_.isEmpty())
    endCaller(int(callers_.size()) - 1);
  followRing();
}

void VoiceCalls::answer() {
  // A waiting call left alone on the line (the other call ended) is answered as a ringing one.
  const bool lineFree = !hasState(kActive) && !hasState(kHeld);
  for (Caller &c : callers_) {
    if (c.state == kIncoming || (c.state == kWaiting && lineFree)) {
      c.state = kActive;
      followRing();
      pushStage(kEstablished);
      return;
    }
  }
}

bool VoiceCalls::ring(const QString &number) {
  // A network offers one waiting call at a time: a caller beyond it hears the line busy.
  if (!modem_.isPlugged() || callers_.size() >= kMaxCallers || number.isEmpty() || hasState(kWaiting))
    return false;
  const bool busyLine = !callers_.isEmpty();
  // Call waiting switched off (the call settings' "Waiting"): the network offers no second call,
  // its caller hears the line busy.
  if (busyLine &&
      !modem_.scenario().value(QStringLiteral("CallServices")).toMap().value(QStringLiteral("Waiting"), true).toBool())
    return false;
  // With a call on the line the new caller waits and gets the waiting event without rings;
  // otherwise it is incoming and starts the ring timer.
  callers_.append({nextId(), 1, busyLine ? kWaiting : kIncoming, number});
  if (busyLine) {
    modem_.send(kEventMajor, kWaitingMinor, 0, 0, Payload::field(number, kWaitingWidth), kCallModule);
  } else {
    modem_.send(kEventMajor, kIncomingMinor, 0, 0, Payload::field(number, kIncomingWidth), kCallModule);
    followRing();
  }
  return true;
}

// The +CHLD operations on the callers.
void VoiceCalls::callHold(quint32 value) {
  const auto removeWhere = [this](auto match) {
    // Walks backwards so removals do not shift the indexes still to visit.
    for (int i = int(callers_.size()) - 1; i >= 0; --i)
      if (match(callers_.at(i)))
        callers_.removeAt(i);
  };
  const auto acceptOther = [this] {
    // A waiting call goes first, else the held calls come back.
    for (Caller &c : callers_) {
      // The first waiting or incoming caller becomes active; held calls all resume only when there
      // is none.
      if (c.state == kWaiting || c.state == kIncoming) {
        c.state = kActive;
        return;
      }
    }
    for (Caller &c : callers_)
      if (c.state == kHeld)
        c.state = kActive;
  };
  // Per-caller removals here push no stage; a single stage 6 follows only when the operation
  // emptied a list that had callers.
  const bool hadCallers = !callers_.isEmpty();
  if (value == 0) {
    // 0 releases the waiting call when there is one, else every held call.
    if (hasState(kWaiting))
      removeWhere([](const Caller &c) { return c.state == kWaiting; });
    else
      removeWhere([](const Caller &c) { return c.state == kHeld; });
  } else if (value == 1) {
    // 1 releases the active calls, then accepts the other.
    removeWhere([](const Caller &c) { return c.state == kActive; });
    acceptOther();
  } else if (value == 2) {
    // 2 swaps: active ids are noted first so that only the formerly active calls go on hold.
    // Active A and held B give B active, A held.
    const bool hasOther = hasState(kWaiting) || hasState(kIncoming) || hasState(kHeld);
    QList<int> wereActive;
    for (const Caller &c : callers_)
      if (c.state == kActive)
        wereActive << c.id;
    if (hasOther)
      acceptOther();
    for (Caller &c : callers_)
      if (wereActive.contains(c.id))
        c.state = kHeld;
  } else if (value == 3) {
    for (Caller &c : callers_)
      if (c.state == kHeld)
        c.state = kActive;
  } else if (value >= 10) {
    // "1x": release caller x only (the digits after the leading 1).
    const QString digits = QString::number(value);
    if (digits.startsWith(QLatin1Char('1'))) {
      const int index = indexOf(digits.mid(1).toInt());
      if (index >= 0)
        callers_.removeAt(index);
    }
  }
  followRing();
  // The reply is sent for every value, including unrecognised ones.
  modem_.send(kRequestMajor, kChldReplyMinor, 0, 0, {}, kCallModule);
  if (hadCallers && callers_.isEmpty())
    pushStage(kReleased);
}

QByteArray VoiceCalls::encodeCallerList(const QList<Caller> &callers) {
  QByteArray data(kListSize, '\0');
  // Layout: a u32 count at offset 0, then records of kRecordSize bytes from offset 4, with at most
  // kMaxCallers of them.
  const int count = int(std::min<qsizetype>(callers.size(), kMaxCallers));
  data.replace(0, 4, Payload::u32(quint32(count)));
  for (int i = 0; i < count; ++i) {
    const Caller &c = callers.at(i);
    const int at = 4 + i * kRecordSize;
    data.replace(at, 4, Payload::u32(quint32(c.id)));
    data.replace(at + 4, 4, Payload::u32(quint32(c.direction)));
    data.replace(at + 8, 4, Payload::u32(quint32(c.state)));
    data.replace(at + kRecordNumberOffset, kRecordNumberWidth, Payload::field(c.number, kRecordNumberWidth));
  }
  return data;
}
