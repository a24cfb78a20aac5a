/*
 * Serves the program's voice-call packages through ModemManager's Voice interface and its per-call
 * objects. Requests come in through handlers registered at construction. Calls are tracked in an
 * MmVoiceCallList keyed by object path, and its state changes yield the stage codes pushed to the
 * program. Each call object gets one proxy in proxies_, kept until the call ends or is deleted.
 * Ended calls are deleted from ModemManager and remembered in deleted_, so late reports do not
 * revive them. A generation counter bumped by forget() makes every asynchronous completion from
 * before a device loss or interface change return without effect.
 */
#include "MmVoice.h"

#include "CallMessages.h"
#include "DBusPropertiesProxy.h"
#include "MmCallProxy.h"
#include "MmNames.h"
#include "MmSim.h"
#include "MmVoiceProxy.h"
#include "ModemManagerModem.h"
#include "VoiceCalls.h"

#include <QDBusPendingCallWatcher>
#include <memory>

using namespace CallMessages;

namespace {
// The numbers every GSM handset dials as emergency calls, with or without a card; the card's
// own list is added to them.
const QStringList kStandardEmergencyNumbers = {QStringLiteral("112"), QStringLiteral("911")};

QString callPath(const QDBusObjectPath &path) {
  return path.path();
}

// What a keypad key may send as a tone.
bool isDtmfKey(char key) {
  // Example: '5', '#' or 'B' pass; 'b' or 'E' are dropped without a tone.
  return (key >= '0' && key <= '9') || key == '*' || key == '#' || (key >= 'A' && key <= 'D');
}
} // namespace

MmVoice::MmVoice(ModemManagerModem &modem) : MmArea(modem) {
  setObjectName(QStringLiteral("MmVoice"));
  ringTimer_.setInterval(kRingIntervalMs);
  // Repeats 2306/148 while a call is ringing in, and stops itself on the first tick that finds
  // none.
  connect(&ringTimer_, &QTimer::timeout, this, [this] {
    if (calls_.firstInState(MmVoiceCallList::kRingingIn))
      this->modem().send(kEventMajor, kRingMinor, 0, 0, {}, kCallModule);
    else
      ringTimer_.stop();
  });

  // The number is read as text of at most kDialNumberSize bytes; an empty one is refused in
  // dial().
  modem.on(kRequestMajor, kDialMinor, [this](const UIMsg &m) { dial(Payload::text(m, 0, kDialNumberSize)); });
  modem.on(kRequestMajor, kHangupMinor, [this](const UIMsg &) { hangup(); });
  modem.on(kRequestMajor, kAnswerMinor, [this](const UIMsg &) { answer(); });
  modem.on(kRequestMajor, kDtmfMinor, [this](const UIMsg &m) {
    // An empty DTMF payload is ignored and gets no answer.
    if (m.dataLength >= 1)
      dtmf(char(m.data[0]));
  });
  // The CHLD value is the payload's first 32-bit word; callHold answers every value with 2307/167.
  modem.on(kRequestMajor, kChldMinor, [this](const UIMsg &m) { callHold(Payload::u32At(m, 0)); });
  modem.on(kRequestMajor, kListMinor, [this](const UIMsg &) { sendCallerList(); });
}

MmVoice::~MmVoice() = default;

bool MmVoice::hasVoice() const {
  // Both conditions are needed: the proxy exists only after follow() found the interface, and the
  // modem's interface list can change before the proxy is dropped.
  return voice_ && modem().hasInterface(QLatin1String(MmNames::kVoice));
}

void MmVoice::deviceArrived() {
  // follow() runs first so that the voice-init reply reports the interface just taken up. The
  // emergency flag is then reset so the card's list is told afresh.
  follow();
  pushVoiceInit();
  emergencyTold_ = false;
  pushEmergencyNumbers();
  // The areas are all made by now (not yet while this one was being made).
  if (MmSim *sim = modem().area<MmSim>(); sim && !followingCard_) {
    // followingCard_ keeps repeated arrivals from adding a second cardRead handler.
    followingCard_ = true;
    connect(sim, &MmSim::cardRead, this, [this](const QVariantMap &properties) {
      const auto it = properties.constFind(QStringLiteral("EmergencyNumbers"));
      if (it == properties.cend())
        return;
      const QStringList numbers = mmValue<QStringList>(*it);
      // Only a new list is sent; the list last told, whether by this handler or by
      // pushEmergencyNumbers, is not repeated.
      if (!emergencyTold_ || numbers != toldEmergency_)
        sendEmergencyNumbers(numbers);
    });
  }
}

void MmVoice::deviceLeft() {
  forget();
}

void MmVoice::interfacesAdded(const QStringList &interfaces) {
  if (!interfaces.contains(QLatin1String(MmNames::kVoice)))
    return;
  follow();
  pushVoiceInit();
}

void MmVoice::interfacesRemoved(const QStringList &interfaces) {
  if (!interfaces.contains(QLatin1String(MmNames::kVoice)))
    return;
  // Calls still up end with the interface: the program leaves them as the modem did.
  QList<int> stages;
  for (const MmVoiceCallList::Call &c : calls_.calls())
    stages += calls_.changeState(c.path, MmVoiceCallList::kTerminated).stages;
  forget();
  // The stages are collected before forget() clears the list and pushed after it. Voice-init then
  // reports result 0, because voice_ is gone.
  pushStages(stages);
  pushVoiceInit();
}

// Takes up the modem's Voice interface and the calls it already holds.
void MmVoice::follow() {
  // Starts from nothing, so a repeated InterfacesAdded does not double the proxies or the signal
  // connections.
  forget();
  if (!modem().hasInterface(QLatin1String(MmNames::kVoice)))
    return;
  voice_ = new MmVoiceProxy(QLatin1String(MmNames::kService), modem().modemPath(), modem().bus(), this);
  connect(voice_, &MmVoiceProxy::CallAdded, this, [this](const QDBusObjectPath &p) { callAdded(callPath(p)); });
  connect(voice_, &MmVoiceProxy::CallDeleted, this, [this](const QDBusObjectPath &p) { callDeleted(callPath(p)); });
  const QVariant listed = modem().value(QLatin1String(MmNames::kVoice), QStringLiteral("Calls"));
  // Calls already listed on the modem are taken up as if just added. callAdded ignores a path it
  // already holds, so a later CallAdded for the same call adds nothing.
  for (const QDBusObjectPath &p : mmValue<QList<QDBusObjectPath>>(listed))
    callAdded(callPath(p));
}

void MmVoice::forget() {
  // Bumping the generation first turns every pending D-Bus completion into a no-op before the list
  // and the proxies are cleared.
  ++generation_;
  dialsUnderWay_ = 0;
  hangupDuringDial_ = false;
  deleted_.clear();
  ringTimer_.stop();
  calls_.clear();
  qDeleteAll(proxies_);
  proxies_.clear();
  delete voice_;
  voice_ = nullptr;
}

void MmVoice::pushVoiceInit() {
  // Result 1 only while hasVoice() holds.
  modem().send(kInitMajor, kInitMinor, 0, hasVoice() ? 1 : 0, {}, kCallModule);
}

void MmVoice::sendEmergencyNumbers(const QStringList &fromCard) {
  emergencyTold_ = true;
  toldEmergency_ = fromCard;
  // Example: a card list {"112", "999", ""} gives 112, 911, 999; duplicates and empty entries are
  // skipped, and the standard numbers lead.
  QStringList numbers = kStandardEmergencyNumbers;
  for (const QString &n : fromCard)
    if (!n.isEmpty() && !numbers.contains(n))
      numbers << n;
  QByteArray data;
  // At most kEmergencyCount numbers, each in a fixed kEmergencyWidth field; the rest is
  // zero-filled so the payload always has its full size.
  for (const QString &number : numbers.mid(0, kEmergencyCount))
    data += Payload::field(number, kEmergencyWidth);
  data.append(QByteArray(kEmergencyCount * kEmergencyWidth - data.size(), '\0'));
  modem().send(kEmergencyMajor, kEmergencyMinor, 0, 0, data, kCallModule);
}

void MmVoice::pushEmergencyNumbers() {
  const int generation = generation_;
  const QString sim =
      mmValue<QDBusObjectPath>(modem().value(QLatin1String(MmNames::kModem), QStringLiteral("Sim"))).path();
  // With no SIM path (empty or the no-object path), only the standard numbers are told.
  if (sim.isEmpty() || sim == QLatin1String(MmNames::kNoObject)) {
    sendEmergencyNumbers({});
    return;
  }
  auto *card = new DBusPropertiesProxy(QLatin1String(MmNames::kService), sim, modem().bus(), this);
  auto *w =
      new QDBusPendingCallWatcher(card->Get(QLatin1String(MmNames::kSim), QStringLiteral("EmergencyNumbers")), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, card, generation] {
    w->deleteLater();
    card->deleteLater();
    if (generation != generation_)
      return;
    QDBusPendingReply<QDBusVariant> reply = *w;
    // A failed Get counts as an empty card list.
    const QStringList numbers = reply.isError() ? QStringList() : mmValue<QStringList>(reply.value().variant());
    // The card's object may have been read meanwhile, with the same list.
    if (!emergencyTold_ || numbers != toldEmergency_)
      sendEmergencyNumbers(numbers);
  });
}

void MmVoice::pushStages(const QList<int> &stages) {
  // One 2306/147 package per stage code, in order.
  for (int code : stages)
    modem().send(kEventMajor, kStageMinor, 0, 0, Payload::u32(quint32(code)), kCallModule);
}

void MmVoice::followRing() {
  // Called after each change to the call list, so the ring timer runs only while a call rings in.
  if (!calls_.firstInState(MmVoiceCallList::kRingingIn))
    ringTimer_.stop();
  else if (!ringTimer_.isActive())
    ringTimer_.start();
}

// ---- call objects ----

void MmVoice::watchCall(const QString &path) {
  // One proxy per path: callAdded and dial can both reach here for the same call.
  if (proxies_.contains(path))
    return;
  auto *call = new MmCallProxy(QLatin1String(MmNames::kService), path, modem().bus(), this);
  connect(call, &MmCallProxy::StateChanged, this,
          [this, path](int, int state, uint reason) { callStateChanged(path, state, reason); });
  proxies_.insert(path, call);
}

// A call the modem reports (incoming, or one made here or elsewhere): its direction, number and
// state are read once, then followed through its StateChanged.
void MmVoice::callAdded(const QString &path) {
  // Empty paths, calls already known and calls this area deleted are skipped.
  if (calls_.find(path) || path.isEmpty() || deleted_.contains(path))
    return;
  watchCall(path);
  const int generation = generation_;
  auto *properties = new DBusPropertiesProxy(QLatin1String(MmNames::kService), path, modem().bus(), this);
  auto *w = new QDBusPendingCallWatcher(properties->GetAll(QLatin1String(MmNames::kCall)), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, properties, path, generation] {
    w->deleteLater();
    properties->deleteLater();
    if (generation != generation_)
      return;
    QDBusPendingReply<QVariantMap> reply = *w;
    // Checked again after the wait, because dial may have added the call, or the call may have
    // ended and been deleted, in the meantime.
    if (reply.isError() || calls_.find(path) || deleted_.contains(path))
      return;
    const QVariantMap p = reply.value();
    const int state = p.value(QStringLiteral("State")).toInt();
    // A call that is already over is not added, so the program never hears of it.
    if (state == MmVoiceCallList::kTerminated)
      return;
    if (!calls_.add(path, p.value(QStringLiteral("Direction")).toInt(), p.value(QStringLiteral("Number")).toString()))
      return;
    // The state just read goes through callStateChanged with reason 0, so an incoming call is
    // announced just as it would be on a later change.
    callStateChanged(path, state, 0);
  });
}

void MmVoice::callDeleted(const QString &path) {
  // A call deleted before it ended (by another client) ends for the program too.
  if (calls_.find(path))
    pushStages(calls_.changeState(path, MmVoiceCallList::kTerminated).stages);
  // Removed even when it had already ended. The ring timer is then rechecked in case the deleted
  // call was the ringing one.
  calls_.remove(path);
  dropProxy(path);
  followRing();
}

void MmVoice::callStateChanged(const QString &path, int state, uint reason) {
  const MmVoiceCallList::Call *call = calls_.find(path);
  if (!call)
    return;
  // The number is copied before changeState, so the announcement does not read through the entry
  // pointer after the list has changed.
  const QString number = call->number;
  const MmVoiceCallList::Outcome out = calls_.changeState(path, state, int(reason));
  if (out.announce == MmVoiceCallList::kAnnounceIncoming)
    modem().send(kEventMajor, kIncomingMinor, 0, 0, Payload::field(number, kIncomingWidth), kCallModule);
  else if (out.announce == MmVoiceCallList::kAnnounceWaiting)
    modem().send(kEventMajor, kWaitingMinor, 0, 0, Payload::field(number, kWaitingWidth), kCallModule);
  pushStages(out.stages);
  followRing();
  // A terminated call is removed and deleted only after its stages have gone out.
  if (state == MmVoiceCallList::kTerminated)
    callEnded(path);
}

// An ended call leaves ModemManager's list, so the list never fills with old calls.
void MmVoice::callEnded(const QString &path) {
  // Remembered before the delete, so a CallAdded or a late GetAll for this path is ignored.
  deleted_.insert(path);
  calls_.remove(path);
  dropProxy(path);
  if (voice_)
    voice_->DeleteCall(QDBusObjectPath(path));
}

// Later: the proxy may be the one whose signal is being handled.
void MmVoice::dropProxy(const QString &path) {
  if (MmCallProxy *call = proxies_.take(path))
    call->deleteLater();
}

// ---- requests ----

void MmVoice::dial(const QString &number) {
  // Refused at once with kFailed when the number is empty, there is no Voice interface, or the
  // list already holds kMaxCalls.
  if (number.isEmpty() || !hasVoice() || calls_.calls().size() >= MmVoiceCallList::kMaxCalls) {
    pushStages({MmVoiceCallList::kFailed});
    return;
  }
  // Counted so that a hang-up arriving before CreateCall answers can still be honoured.
  ++dialsUnderWay_;
  const int generation = generation_;
  auto *w = new QDBusPendingCallWatcher(voice_->CreateCall({{QStringLiteral("number"), number}}), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, number, generation] {
    w->deleteLater();
    if (generation != generation_)
      return;
    // The flag is read before the count drops, and it is reset only when the last outstanding dial
    // returns, so one hang-up cancels every dial under way.
    const bool cancelled = hangupDuringDial_;
    if (--dialsUnderWay_ == 0)
      hangupDuringDial_ = false;
    QDBusPendingReply<QDBusObjectPath> reply = *w;
    if (reply.isError()) {
      pushStages({MmVoiceCallList::kFailed});
      return;
    }
    const QString path = reply.value().path();
    // The user hung up before the modem had made the call: it is never started.
    if (cancelled) {
      callEnded(path);
      pushStages({MmVoiceCallList::kReleased});
      return;
    }
    // callAdded may already have added the call. Otherwise it is added here as outgoing, and a
    // full list ends the new call with kFailed.
    if (!calls_.find(path) && !calls_.add(path, MmVoiceCallList::kOutgoing, number)) {
      callEnded(path);
      pushStages({MmVoiceCallList::kFailed});
      return;
    }
    watchCall(path);
    // Only now is the call placed; the stages of the start come from the list's started() or
    // failed().
    start(path);
  });
}

void MmVoice::start(const QString &path) {
  MmCallProxy *call = callProxy(path);
  if (!call)
    return;
  const int generation = generation_;
  auto *w = new QDBusPendingCallWatcher(call->Start(), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, path, generation] {
    w->deleteLater();
    if (generation != generation_)
      return;
    if (w->isError()) {
      // The failed call's stages go out first; then the call is removed and deleted on the modem.
      pushStages(calls_.failed(path));
      callEnded(path);
      return;
    }
    pushStages(calls_.started(path));
  });
}

void MmVoice::hangup() {
  // Set even when no call exists yet, so a dial still waiting on CreateCall is dropped when it
  // answers.
  if (dialsUnderWay_ > 0)
    hangupDuringDial_ = true;
  if (!hasVoice() || calls_.isEmpty())
    return;
  const int generation = generation_;
  auto *w = new QDBusPendingCallWatcher(voice_->HangupAll(), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, generation] {
    w->deleteLater();
    // Success sends nothing here; the calls' StateChanged reports carry the stages.
    if (generation != generation_ || !w->isError())
      return;
    // A modem that cannot end all calls at once may still end each one.
    for (const MmVoiceCallList::Call &c : calls_.calls())
      if (MmCallProxy *call = callProxy(c.path))
        call->Hangup();
  });
}

void MmVoice::answer() {
  // Only the first call ringing in is answered. Without one, or without its proxy, the request is
  // ignored.
  const MmVoiceCallList::Call *ringing = calls_.firstInState(MmVoiceCallList::kRingingIn);
  MmCallProxy *call = ringing ? callProxy(ringing->path) : nullptr;
  if (!call)
    return;
  // The path is copied for the callback, which may run after the list entry is gone.
  const QString path = ringing->path;
  const int generation = generation_;
  auto *w = new QDBusPendingCallWatcher(call->Accept(), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, path, generation] {
    w->deleteLater();
    if (generation != generation_ || !w->isError())
      return;
    // The program waits for the call to connect: it hears that it failed, and the modem is
    // asked to drop the call it could not take.
    pushStages(calls_.failed(path));
    if (MmCallProxy *c = callProxy(path))
      c->Hangup();
  });
}

void MmVoice::dtmf(char key) {
  const MmVoiceCallList::Call *active = calls_.firstInState(MmVoiceCallList::kActive);
  MmCallProxy *call = active ? callProxy(active->path) : nullptr;
  // Sent only on the first active call. A key outside the keypad, or no active call, sends nothing
  // and gets no answer.
  if (call && isDtmfKey(key))
    call->SendDtmf(QString(QLatin1Char(key)));
}

void MmVoice::whenAnswered(const QList<QDBusPendingCall> &pending, std::function<void(bool)> done) {
  if (pending.isEmpty()) {
    done(true);
    return;
  }
  struct Count {
    qsizetype left;
    bool ok = true;
  };
  // Shared among the watchers: each completion counts down and folds in its error, and the last
  // one calls done once. Example: three Hangups with one failing give done(false) after the third
  // returns.
  auto count = std::make_shared<Count>(Count{pending.size()});
  const int generation = generation_;
  for (const QDBusPendingCall &call : pending) {
    auto *w = new QDBusPendingCallWatcher(call, this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, count, done, generation] {
      w->deleteLater();
      count->ok = count->ok && !w->isError();
      // A generation change in the meantime suppresses done, so no 2307/167 goes out.
      if (--count->left == 0 && generation == generation_)
        done(count->ok);
    });
  }
}

// The +CHLD operations on ModemManager's calls; the program hears 2307/167 when they are done.
void MmVoice::callHold(quint32 value) {
  // Every branch ends in this reply: result 0 on success, the failure result otherwise.
  const auto reply = [this](bool ok) {
    modem().send(kRequestMajor, kChldReplyMinor, 0, ok ? 0 : UIMsg::kResultFailure, {}, kCallModule);
  };
  if (!hasVoice()) {
    reply(false);
    return;
  }
  const auto hangupAll = [this](const QList<QString> &paths) {
    QList<QDBusPendingCall> pending;
    for (const QString &p : paths)
      if (MmCallProxy *call = callProxy(p))
        pending << call->Hangup();
    return pending;
  };
  QList<QDBusPendingCall> pending;
  // 0 releases the waiting calls, or the held ones when none is waiting. With neither, the empty
  // list makes whenAnswered report success at once.
  if (value == 0) {
    const QList<QString> waiting = calls_.pathsInState(MmVoiceCallList::kWaiting);
    pending = hangupAll(waiting.isEmpty() ? calls_.pathsInState(MmVoiceCallList::kHeld) : waiting);
  } else if (value == 1) {
    pending << voice_->HangupAndAccept();
  } else if (value == 2) {
    pending << voice_->HoldAndAccept();
  } else if (value == 3) {
    const MmVoiceCallList::Call *held = calls_.firstInState(MmVoiceCallList::kHeld);
    MmCallProxy *call = held ? callProxy(held->path) : nullptr;
    if (!call) {
      reply(false);
      return;
    }
    pending << call->JoinMultiparty();
  } else {
    // "1x": caller x only (the digits after the leading 1).
    const QString digits = QString::number(value);
    const MmVoiceCallList::Call *caller =
        digits.size() > 1 && digits.startsWith(QLatin1Char('1')) ? calls_.byId(digits.mid(1).toInt()) : nullptr;
    if (!caller) {
      reply(false);
      return;
    }
    pending = hangupAll({caller->path});
  }
  whenAnswered(pending, reply);
}

void MmVoice::sendCallerList() {
  QList<VoiceCalls::Caller> callers;
  // Built from the list's records in their order, each carrying its id, direction, state and
  // number.
  for (const MmVoiceCallList::Record &r : calls_.records())
    callers << VoiceCalls::Caller{r.id, r.direction, r.state, r.number};
  modem().send(kRequestMajor, kListReplyMinor, 0, 0, VoiceCalls::encodeCallerList(callers), kCallModule);
}
