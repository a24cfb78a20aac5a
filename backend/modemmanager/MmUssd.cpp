/*
 * Bridges the program's USSD page packages to ModemManager's 3GPP USSD interface over D-Bus. A
 * request arriving as 1792/139 is acknowledged at once, decoded by MmUssdCodec, and sent as
 * Initiate or Respond. ModemManager's answer or error comes back to the page as a 1792/140 reply
 * or as a second 1792/139 failure. A generation counter checked in every asynchronous completion
 * lets ending a session, restarting the proxy or losing the device drop replies still on their
 * way. While a request is pending, property changes are ignored, so only what the network starts
 * itself is relayed from them.
 */
#include "MmUssd.h"

#include "DBusPropertiesProxy.h"
#include "MmModem3gppUssdProxy.h"
#include "MmNames.h"
#include "MmUssdCodec.h"
#include "ModemManagerModem.h"

#include <QDBusPendingCallWatcher>
#include <QtEndian>

namespace {
constexpr uint16_t kUssdMajor = 1792, kRequestMinor = 139, kReplyMinor = 140;
constexpr int kUssdModule = 7;
constexpr uint8_t kFail = UIMsg::kResultFailure;
// The request's first word that ends the session.
constexpr int kEndSession = 2;

// A QString of the interface name, compared against the interface lists and the property maps
// ModemManager reports.
QString ussdInterface() {
  return QLatin1String(MmNames::kUssd);
}
} // namespace

MmUssd::MmUssd(ModemManagerModem &modem) : MmArea(modem) {
  // Registered once for the area's lifetime, so a request that arrives while no USSD proxy exists
  // still reaches onRequest and gets a failure answer.
  modem.on(kUssdMajor, kRequestMinor, [this](const UIMsg &msg) { onRequest(msg); });
}

void MmUssd::deviceArrived() {
  start();
}

void MmUssd::deviceLeft() {
  // Deleting the proxy also nulls ussd_ through the QPointer. Bumping the generation makes the
  // callbacks of calls already out return without touching any state.
  delete ussd_;
  ++generation_;
  pending_ = false;
  // -1 means no reply is remembered, so a later Idle state change is not taken as the network
  // ending a session.
  lastInteraction_ = -1;
}

void MmUssd::interfacesAdded(const QStringList &interfaces) {
  if (interfaces.contains(ussdInterface()))
    start();
}

void MmUssd::interfacesRemoved(const QStringList &interfaces) {
  if (interfaces.contains(ussdInterface()))
    deviceLeft();
}

void MmUssd::start() {
  // An earlier proxy is dropped first, so a repeated arrival or InterfacesAdded replaces it
  // instead of leaving two.
  delete ussd_;
  ++generation_;
  pending_ = false;
  lastInteraction_ = -1;
  // Without the interface, ussd_ stays null and onRequest refuses every request.
  if (!modem().hasModem() || !modem().hasInterface(ussdInterface()))
    return;
  ussd_ = new MmModem3gppUssdProxy(QLatin1String(MmNames::kService), modem().modemPath(), modem().bus(), this);
  // The D-Bus timeout is the program's patience: after it, a pending Initiate or Respond ends with
  // a timeout error, which failed() turns into interaction 5 and a cancelled session.
  ussd_->setTimeout(patience_);
}

void MmUssd::setPatience(int ms) {
  // Stored so that a proxy made later by start() gets the same timeout.
  patience_ = ms;
  if (ussd_)
    ussd_->setTimeout(ms);
}

// The errors of a network that did not answer: the call's own time running out, or
// ModemManager's word for the modem's or the network's silence.
static bool isTimeout(const QDBusError &error) {
  return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout ||
         error.name().endsWith(QLatin1String("ResponseTimeout")) ||
         error.name().endsWith(QLatin1String("NetworkTimeout"));
}

uint MmUssd::state() const {
  // Reads the modem's cached property. A missing value converts to 0, which matches none of kIdle,
  // kActive or kUserResponse.
  return modem().value(ussdInterface(), QStringLiteral("State")).toUInt();
}

void MmUssd::onRequest(const UIMsg &msg) {
  const QByteArray data = msg.payload();
  // A payload shorter than the interaction and coding words cannot hold a request, so it is
  // refused with the failure result.
  if (!ussd_ || data.size() < MmUssdCodec::kTextOffset) {
    modem().send(kUssdMajor, kRequestMinor, 1, kFail, {}, kUssdModule);
    return;
  }
  // The first little-endian 32-bit word is the interaction; any value other than kEndSession is
  // taken as a code or an answer.
  if (qFromLittleEndian<qint32>(data.constData()) == kEndSession) {
    cancel();
    return;
  }
  const QString text = MmUssdCodec::requestText(data);
  if (text.isEmpty()) {
    modem().send(kUssdMajor, kRequestMinor, 1, kFail, {}, kUssdModule);
    return;
  }
  // Result 0 only says the modem took the request; the outcome follows later as 1792/140 or as a
  // second 1792/139.
  modem().send(kUssdMajor, kRequestMinor, 1, 0, {}, kUssdModule);
  // While the session waits for the user (state 3), the text goes as Respond; otherwise it goes as
  // Initiate.
  ask(text, state() == kUserResponse);
}

void MmUssd::ask(const QString &text, bool respond) {
  // A new generation makes the replies of any earlier request answer into nothing. pending_ keeps
  // propertiesChanged from relaying what this request's reply will tell.
  const int generation = ++generation_;
  pending_ = true;
  lastInteraction_ = -1;
  // A session left active (the network never answered an earlier code) refuses a new one.
  if (!respond && state() == kActive) {
    // The captured generation lets the deferred send be skipped when the session was ended or the
    // device left while the Cancel was out.
    endSession([this, text, generation] {
      if (generation == generation_)
        send(text, false, generation);
    });
    return;
  }
  send(text, respond, generation);
}

void MmUssd::send(const QString &text, bool respond, int generation) {
  auto *call = new QDBusPendingCallWatcher(respond ? ussd_->Respond(text) : ussd_->Initiate(text), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher *w) {
    // Deleted later because the watcher is the sender of the signal being handled.
    w->deleteLater();
    if (generation != generation_)
      return;
    QDBusPendingReply<QString> answer = *w;
    if (answer.isError()) {
      pending_ = false;
      failed(answer.error());
      return;
    }
    // Whether the network wants an answer is the session's state now; the change signal may
    // still be on its way, so the state is read.
    const QString text = answer.value();
    auto *properties =
        new DBusPropertiesProxy(QLatin1String(MmNames::kService), modem().modemPath(), modem().bus(), this);
    auto *get = new QDBusPendingCallWatcher(properties->Get(ussdInterface(), QStringLiteral("State")), this);
    connect(get, &QDBusPendingCallWatcher::finished, this,
            [this, generation, text, properties](QDBusPendingCallWatcher *g) {
              g->deleteLater();
              properties->deleteLater();
              if (generation != generation_)
                return;
              QDBusPendingReply<QDBusVariant> current = *g;
              // If the Get fails, the cached state is used instead. Example: state 3 gives
              // interaction 1, so the page offers an answer; any other state gives 0.
              const uint now = current.isError() ? state() : current.value().variant().toUInt();
              pending_ = false;
              reply(now == kUserResponse ? kAnswerWanted : kDone, text);
            });
  });
}

void MmUssd::failed(const QDBusError &error) {
  qWarning().noquote() << "USSD: the request failed:" << error.name() << error.message();
  if (isTimeout(error)) {
    // The page hears interaction 5 with no text; no 1792/139 failure follows for a timeout.
    reply(kTimedOut, QString());
    // ModemManager keeps the session open for an answer that may never come.
    endSession();
    return;
  }
  // The last reply is forgotten so that a later Idle does not report the network ending a session
  // the page already knows has failed.
  lastInteraction_ = -1;
  fail(error);
}

void MmUssd::fail(const QDBusError &error) {
  const UIMsg request = PackageModem::makePackage(kUssdMajor, kRequestMinor, 0, 0, {}, kUssdModule);
  // The template request lets tellIfRefusedBySystem send its 8/61 ahead of the failure answer when
  // the system refused the call.
  modem().tellIfRefusedBySystem(error, &request);
  modem().send(kUssdMajor, kRequestMinor, 1, kFail, {}, kUssdModule);
}

void MmUssd::cancel() {
  // Bumped first, so the reply of the request being cancelled is dropped when it arrives.
  ++generation_;
  pending_ = false;
  lastInteraction_ = -1;
  const int generation = generation_;
  auto *call = new QDBusPendingCallWatcher(ussd_->Cancel(), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    // Ending a session that is already over ends it too.
    const bool ended = !w->isError() || state() == kIdle;
    if (w->isError())
      qWarning().noquote() << "USSD: cancelling failed:" << w->error().message();
    if (generation != generation_)
      return;
    if (ended)
      modem().send(kUssdMajor, kRequestMinor, 1, 0, {}, kUssdModule);
    else
      fail(w->error());
  });
}

void MmUssd::endSession(std::function<void()> then) {
  // Without a proxy there is no session to end, so the continuation runs at once.
  if (!ussd_) {
    if (then)
      then();
    return;
  }
  auto *call = new QDBusPendingCallWatcher(ussd_->Cancel(), this);
  // Errors are only logged; the continuation runs either way, so a new code still goes out after a
  // failed Cancel.
  connect(call, &QDBusPendingCallWatcher::finished, this, [then](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    if (w->isError())
      qWarning().noquote() << "USSD: ending the silent session failed:" << w->error().message();
    if (then)
      then();
  });
}

void MmUssd::reply(int interaction, const QString &text) {
  // Remembered so propertiesChanged can report a network drop of a session that was waiting for an
  // answer, using the same text.
  lastInteraction_ = interaction;
  lastText_ = text;
  modem().send(kUssdMajor, kReplyMinor, 1, 0, MmUssdCodec::replyRecord(interaction, text), kUssdModule);
}

void MmUssd::propertiesChanged(const QString &interface, const QVariantMap &changed) {
  if (interface != ussdInterface() || !ussd_)
    return;
  // While a request is out its reply tells the outcome; the properties carry what the network
  // starts itself.
  if (pending_)
    return;
  // A key missing from the map yields an empty string, so each field is acted on only when this
  // change carries it.
  const QString request = changed.value(QStringLiteral("NetworkRequest")).toString();
  const QString notification = changed.value(QStringLiteral("NetworkNotification")).toString();
  if (!request.isEmpty()) {
    reply(kAnswerWanted, request);
    return;
  }
  if (!notification.isEmpty()) {
    reply(kDone, notification);
    return;
  }
  // Example: the last reply asked for an answer (1) and State now reports kIdle. The page then
  // hears interaction 2 carrying that question's text again.
  if (changed.contains(QStringLiteral("State")) && changed.value(QStringLiteral("State")).toUInt() == kIdle &&
      lastInteraction_ == kAnswerWanted)
    reply(kNetworkEnded, lastText_);
}
