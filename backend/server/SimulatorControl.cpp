/*
 * Exposes the simulated modem to test and demo scripts as a D-Bus object whose scriptable slots
 * each find one feature of the modem and forward the call to it. Features are found through a
 * static `of(*modem_)` lookup or a static helper that takes the modem. When the lookup yields
 * null, the slot answers false, 0, an empty text or does nothing. Dictionaries and lists travel as
 * plist XML text: Plist::toXml builds replies, and Plist::fromData parses input, which is refused
 * unless its root has the expected type. The operator server is attached separately through
 * setOperatorServer; until then the two operator slots answer nothing.
 */
#include "SimulatorControl.h"

#include <QPointer>

#include "BackendServer.h"
#include "BusNames.h"
#include "CallServices.h"
#include "DataSession.h"
#include "DeviceLock.h"
#include "DialParameters.h"
#include "GpsReceiver.h"
#include "NetworkRegistration.h"
#include "NetworkSelection.h"
#include "OperatorServer.h"
#include "Phonebook.h"
#include "Plist.h"
#include "Router.h"
#include "SafeFile.h"
#include "Scenario.h"
#include "SignalAndDevice.h"
#include "SimServices.h"
#include "SimToolkit.h"
#include "SimUpdate.h"
#include "SimulatedModem.h"
#include "SmsArrivals.h"
#include "SmsSending.h"
#include "SmsSettings.h"
#include "SmsStore.h"
#include "SubscriberIdentity.h"
#include "VoiceCalls.h"
#include "VoiceDataService.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <cerrno>

namespace {
// Shared by SetSim and LoadScenario; when it answers false, neither touches the modem.
bool readScenario(const QString &nameOrPath, QVariantMap *out) {
  return Scenario::read(nameOrPath, out);
}
} // namespace

SimulatorControl::SimulatorControl(SimulatedModem *modem, BackendServer *server, QObject *parent)
    : QObject(parent), modem_(modem), server_(server) {
  // QtDBus can only marshal these custom types once they are registered, and Received, Callers,
  // SentMessages and SentOut return them, so registration happens in the constructor, before any
  // slot can be called.
  qDBusRegisterMetaType<QByteArrayList>();
  qDBusRegisterMetaType<SimCaller>();
  qDBusRegisterMetaType<QList<SimCaller>>();
  qDBusRegisterMetaType<SimSentSms>();
  qDBusRegisterMetaType<QList<SimSentSms>>();
}

// ExportScriptableSlots exports only the Q_SCRIPTABLE slots, so setOperatorServer and registerOn
// stay out of reach of bus callers.
bool SimulatorControl::registerOn(QDBusConnection &connection) {
  return connection.registerObject(QLatin1String(BusNames::kSimulatorPath), this,
                                   QDBusConnection::ExportScriptableSlots);
}

void SimulatorControl::Plug() {
  modem_->plug();
}
void SimulatorControl::Unplug() {
  modem_->unplug();
}
bool SimulatorControl::Inject(const QByteArray &bytes) {
  return server_->inject(bytes);
}
QByteArrayList SimulatorControl::Received() {
  return server_->received();
}

// The received record is cleared before the modem resets, so anything the server receives after
// the clearing stays listed in Received.
void SimulatorControl::Reset() {
  server_->clearReceived();
  modem_->reset();
}

bool SimulatorControl::SetSim(const QString &scenario) {
  QVariantMap dict;
  if (!readScenario(scenario, &dict))
    return false;
  // Only the scenario's "SIM" dictionary is used; a scenario without that key passes an empty map,
  // because toMap of an invalid QVariant is empty.
  modem_->insertSim(dict.value(QStringLiteral("SIM")).toMap());
  return true;
}

bool SimulatorControl::LoadScenario(const QString &scenario) {
  QVariantMap dict;
  if (!readScenario(scenario, &dict))
    return false;
  // Unlike SetSim, the whole scenario dictionary goes to the modem.
  modem_->loadScenario(dict);
  return true;
}

QString SimulatorControl::SimState(int &pinTries, int &pukTries) {
  const SimCard &sim = modem_->sim();
  pinTries = sim.pinTries();
  pukTries = sim.pukTries();
  // The tries are filled before the switch, so they are set even for a state outside the five
  // enumerators, which falls through to the empty text.
  switch (sim.state()) {
  case SimCard::State::Ready:
    return QStringLiteral("Ready");
  case SimCard::State::PinRequired:
    return QStringLiteral("PIN");
  case SimCard::State::PukRequired:
    return QStringLiteral("PUK");
  case SimCard::State::Absent:
    return QStringLiteral("Absent");
  case SimCard::State::Invalid:
    return QStringLiteral("Invalid");
  }
  return {};
}

bool SimulatorControl::SetSignal(int level) {
  // The && short-circuits, so a modem without this feature answers false without calling setLevel;
  // the other signal slots follow the same pattern.
  SignalAndDevice *signal = SignalAndDevice::of(*modem_);
  return signal && signal->setLevel(level);
}

bool SimulatorControl::SetSignalFamily(const QString &family) {
  SignalAndDevice *signal = SignalAndDevice::of(*modem_);
  return signal && signal->setFamily(family);
}

bool SimulatorControl::SetSignalReport(const QString &family, const QList<int> &words) {
  SignalAndDevice *signal = SignalAndDevice::of(*modem_);
  return signal && signal->setReport(family, words);
}

QString SimulatorControl::Signal(int &level) {
  SignalAndDevice *signal = SignalAndDevice::of(*modem_);
  // Without the feature the level is 0 and the family an empty string.
  level = signal ? signal->level() : 0;
  return signal ? signal->family() : QString();
}

bool SimulatorControl::SetDeviceMode(int mode) {
  SignalAndDevice *signal = SignalAndDevice::of(*modem_);
  return signal && signal->setDeviceMode(mode);
}

void SimulatorControl::SetRegistration(const QString &domain) {
  NetworkRegistration::setRegistration(*modem_, domain);
}

void SimulatorControl::SetNetwork(const QString &operatorName, const QString &mcc, const QString &mnc,
                                  const QString &technology) {
  NetworkRegistration::setNetwork(*modem_, operatorName, mcc, mnc, technology);
}

void SimulatorControl::SetRoaming(bool roaming) {
  NetworkRegistration::setRoaming(*modem_, roaming);
}

void SimulatorControl::SetCell(const QString &lac, const QString &cellId) {
  NetworkRegistration::setCell(*modem_, lac, cellId);
}

QString SimulatorControl::DialParams(QString &number, QString &user, QString &password, int &connectType, int &authMode,
                                     int &mtu) {
  DialParameters *area = DialParameters::of(*modem_);
  // Without a DialParameters area, a value-initialised Record is copied out, so every
  // out-parameter is still assigned: empty texts and zero numbers.
  const DialParameters::Record r = area ? area->last() : DialParameters::Record{};
  number = r.number;
  user = r.user;
  password = r.password;
  connectType = r.connectType;
  authMode = r.authMode;
  mtu = r.mtu;
  return r.apn;
}

// Inside this class the name SmsStore means this slot, so the store type is spelt ::SmsStore. An
// empty dictionary, or no store, answers an empty text rather than an empty plist.
QString SimulatorControl::SmsStore(int position) {
  ::SmsStore *store = ::SmsStore::of(*modem_);
  const QVariantMap dict = store ? store->store(position) : QVariantMap();
  return dict.isEmpty() ? QString() : QString::fromUtf8(Plist::toXml(dict));
}

bool SimulatorControl::SetSmsStore(int position, const QString &listFile) {
  ::SmsStore *store = ::SmsStore::of(*modem_);
  QVariant root;
  // Text whose first non-blank character is '<' is parsed as inline plist XML; anything else is
  // read as a file path. For example "  <?xml ...>" is parsed directly, while "sim.plist" is read
  // from disk.
  const bool read = listFile.trimmed().startsWith(QLatin1Char('<')) ? Plist::fromData(listFile.toUtf8(), &root)
                                                                    : Plist::readFile(listFile, &root);
  // The plist is read before the store is checked. No store, an unreadable plist, or a root that
  // is not a dictionary (such as an array) all answer false.
  if (!store || !read || root.typeId() != QMetaType::QVariantMap)
    return false;
  return store->setStore(position, root.toMap());
}

bool SimulatorControl::SetSmsCapacity(int position, int capacity) {
  ::SmsStore *store = ::SmsStore::of(*modem_);
  return store && store->setCapacity(position, capacity);
}

void SimulatorControl::SetDiskFull(bool full) {
  // Every write of the backend fails as on a full disk: the lists, and the arrivals' queue beside
  // them.
  SafeFile::setWriteFaultForTesting(full ? [](qint64) { return ENOSPC; } : SafeFile::WriteFault(nullptr));
  // The store is asked to file what it queued only when room returns, never when the fault is set.
  if (::SmsStore *store = ::SmsStore::of(*modem_); store && !full)
    store->fileQueuedNow();
}

int SimulatorControl::DeliverSms(const QString &from, const QString &text, int position) {
  SmsArrivals *arrivals = SmsArrivals::of(*modem_);
  // Without the arrivals feature the answer is 0, the same as when nothing was stored.
  return arrivals ? arrivals->deliver(from, text, position) : 0;
}

int SimulatorControl::DeliverSmsParts(const QString &from, const QString &text, const QList<int> &order) {
  SmsArrivals *arrivals = SmsArrivals::of(*modem_);
  // Position -1 stands for the receive position, and `order` picks which parts are announced.
  return arrivals ? arrivals->deliver(from, text, -1, order) : 0;
}

void SimulatorControl::DeliverClass0(const QString &from, const QString &text) {
  if (SmsArrivals *arrivals = SmsArrivals::of(*modem_))
    arrivals->deliverClass0(from, text);
}

void SimulatorControl::DeliverReport(const QString &to, int result) {
  if (SmsArrivals *arrivals = SmsArrivals::of(*modem_))
    arrivals->deliverReport(to, result);
}

void SimulatorControl::Broadcast(const QString &from, const QString &text) {
  if (SmsArrivals *arrivals = SmsArrivals::of(*modem_))
    arrivals->broadcast(from, text);
}

void SimulatorControl::DeliverRecharge(const QString &from, const QString &text) {
  if (SmsArrivals *arrivals = SmsArrivals::of(*modem_))
    arrivals->deliverRecharge(from, text);
}

void SimulatorControl::PushMms(const QByteArray &data) {
  if (SmsArrivals *arrivals = SmsArrivals::of(*modem_))
    arrivals->pushMms(data);
}

bool SimulatorControl::SetReceivePosition(int position) {
  ::SmsStore *store = ::SmsStore::of(*modem_);
  return store && store->setReceivePosition(position);
}

void SimulatorControl::FailSmsRequests(int minor, int count) {
  if (::SmsStore *store = ::SmsStore::of(*modem_))
    store->failRequests(minor, count);
}

void SimulatorControl::DeliverSmsAfterRequests(int minor, int count, const QString &from, const QString &text,
                                               int position) {
  ::SmsStore *store = ::SmsStore::of(*modem_);
  SmsArrivals *arrivals = SmsArrivals::of(*modem_);
  // If either feature is missing, nothing is scheduled and the call returns silently.
  if (!store || !arrivals)
    return;
  // The callback may run much later. The QPointer makes it a no-op if the arrivals object has been
  // destroyed by then, instead of calling through a dangling pointer.
  QPointer<SmsArrivals> target(arrivals);
  store->afterRequests(minor, count, [target, from, text, position] {
    if (target)
      target->deliver(from, text, position);
  });
}

void SimulatorControl::DeleteSmsBeforeRequest(int minor, int position, int box, int index) {
  ::SmsStore *store = ::SmsStore::of(*modem_);
  if (!store)
    return;
  // Same guard as above: if the store is gone when the request comes, the callback does nothing.
  QPointer<::SmsStore> target(store);
  store->beforeRequest(minor, [target, position, box, index] {
    if (target)
      target->deleteByAnotherProgram(position, box, index);
  });
}

int SimulatorControl::StoreLocation() {
  ::SmsSettings *settings = ::SmsSettings::of(*modem_);
  // "Position" defaults to -1, so the answer is -1 both without settings and before the settings
  // ever recorded a position.
  return settings ? settings->state().value(QStringLiteral("Position"), -1).toInt() : -1;
}

bool SimulatorControl::SetContacts(const QString &store, const QString &plist) {
  Phonebook *book = Phonebook::of(*modem_);
  QVariant value;
  // Bad XML or a non-dictionary root answers false before the phonebook is touched.
  if (!book || !Plist::fromData(plist.toUtf8(), &value) || value.typeId() != QMetaType::QVariantMap)
    return false;
  return book->setContacts(Phonebook::storeCode(store), value.toMap());
}

QString SimulatorControl::Contacts(const QString &store) {
  Phonebook *book = Phonebook::of(*modem_);
  const int code = Phonebook::storeCode(store);
  // Code 0 marks a store name that storeCode does not know; such a name, or no phonebook, answers
  // an empty text.
  if (!book || code == 0)
    return {};
  return QString::fromUtf8(Plist::toXml(book->contacts(code)));
}

int SimulatorControl::ActiveMemory() {
  Phonebook *book = Phonebook::of(*modem_);
  return book ? book->activeMemory() : 0;
}

void SimulatorControl::FailPhonebookRequests(int count) {
  if (Phonebook *book = Phonebook::of(*modem_))
    book->failRequests(count);
}

// D-Bus structures are positional, so this field order must match operator>> exactly; changing one
// side alone would shift fields between id, direction, state and number.
QDBusArgument &operator<<(QDBusArgument &arg, const SimCaller &caller) {
  arg.beginStructure();
  arg << caller.id << caller.direction << caller.state << caller.number;
  arg.endStructure();
  return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, SimCaller &caller) {
  arg.beginStructure();
  arg >> caller.id >> caller.direction >> caller.state >> caller.number;
  arg.endStructure();
  return arg;
}

bool SimulatorControl::Ring(const QString &number) {
  VoiceCalls *voice = VoiceCalls::of(*modem_);
  return voice && voice->ring(number);
}

bool SimulatorControl::RemoteAnswer() {
  VoiceCalls *voice = VoiceCalls::of(*modem_);
  return voice && voice->remoteAnswer();
}

bool SimulatorControl::RemoteHangup(int id) {
  VoiceCalls *voice = VoiceCalls::of(*modem_);
  return voice && voice->remoteHangup(id);
}

QList<SimCaller> SimulatorControl::Callers() {
  // Each VoiceCalls::Caller is copied field by field into the D-Bus struct; without voice calls
  // the list is empty.
  QList<SimCaller> out;
  if (VoiceCalls *voice = VoiceCalls::of(*modem_))
    for (const VoiceCalls::Caller &c : voice->callers())
      out.append({c.id, c.direction, c.state, c.number});
  return out;
}

QString SimulatorControl::Dtmf() {
  VoiceCalls *voice = VoiceCalls::of(*modem_);
  return voice ? voice->dtmf() : QString();
}

void SimulatorControl::SetVoiceAvailable(bool available) {
  if (VoiceCalls *voice = VoiceCalls::of(*modem_))
    voice->setVoiceAvailable(available);
}

bool SimulatorControl::RouterPushReads() {
  Router *router = Router::of(*modem_);
  return router && router->pushReads();
}

QString SimulatorControl::RouterState() {
  Router *router = Router::of(*modem_);
  const QVariantMap state = router ? router->state() : QVariantMap();
  // As in SmsStore, an empty dictionary or no router answers an empty text rather than an empty
  // plist.
  return state.isEmpty() ? QString() : QString::fromUtf8(Plist::toXml(state));
}

void SimulatorControl::RouterFailNext(int count) {
  if (Router *router = Router::of(*modem_))
    router->failNext(count);
}

// Positional like SimCaller: number first, then text, in both operators.
QDBusArgument &operator<<(QDBusArgument &arg, const SimSentSms &sms) {
  arg.beginStructure();
  arg << sms.number << sms.text;
  arg.endStructure();
  return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, SimSentSms &sms) {
  arg.beginStructure();
  arg >> sms.number >> sms.text;
  arg.endStructure();
  return arg;
}

void SimulatorControl::SetImsi(const QString &imsi) {
  SubscriberIdentity::setImsi(*modem_, imsi);
}

QList<SimSentSms> SimulatorControl::SentMessages() {
  // Each sent entry is a pair whose first member is the number and second the text.
  QList<SimSentSms> out;
  if (SmsSending *sending = SmsSending::of(*modem_))
    for (const auto &m : sending->sent())
      out.append({m.first, m.second});
  return out;
}

void SimulatorControl::SetSmsSendResult(bool ok) {
  if (SmsSending *sending = SmsSending::of(*modem_))
    sending->setSendResult(ok);
}

QString SimulatorControl::SentSms() {
  SmsSending *sending = SmsSending::of(*modem_);
  // Unlike SmsStore and RouterState, this always answers plist XML; without the sending feature it
  // serialises an empty array.
  return QString::fromUtf8(Plist::toXml(sending ? sending->sentRequests() : QVariantList()));
}

void SimulatorControl::SetSendFailure(const QString &number, int failedParts) {
  if (SmsSending *sending = SmsSending::of(*modem_))
    sending->setSendFailure(number, failedParts);
}

void SimulatorControl::SetSendsUnanswered(bool on) {
  if (SmsSending *sending = SmsSending::of(*modem_))
    sending->setSendsUnanswered(on);
}

bool SimulatorControl::AnswerHeldSend(bool sent) {
  SmsSending *sending = SmsSending::of(*modem_);
  return sending && sending->answerHeld(sent);
}

void SimulatorControl::SetSendTimeout(int ms) {
  if (SmsSending *sending = SmsSending::of(*modem_))
    sending->setSendTimeout(ms);
}

QList<SimSentSms> SimulatorControl::SentOut() {
  QList<SimSentSms> out;
  if (SmsSending *sending = SmsSending::of(*modem_))
    for (const auto &m : sending->sentOut())
      out.append({m.first, m.second});
  return out;
}

void SimulatorControl::SetSmsCenter(const QString &number, bool fail) {
  if (SmsSending *sending = SmsSending::of(*modem_))
    sending->setSmsCenter(number, fail);
}

void SimulatorControl::SetDraftSaveResult(bool ok) {
  if (SmsSending *sending = SmsSending::of(*modem_))
    sending->setDraftSaveResult(ok);
}

bool SimulatorControl::UssdPush(const QString &text, int dcs, int interaction) {
  SimServices *services = SimServices::of(*modem_);
  return services && services->ussdPush(text, dcs, interaction);
}

void SimulatorControl::UssdFail(bool on) {
  if (SimServices *services = SimServices::of(*modem_))
    services->setFailRequests(on);
}

QString SimulatorControl::UssdLastRequest() {
  SimServices *services = SimServices::of(*modem_);
  return services ? services->lastUssdRequest() : QString();
}

bool SimulatorControl::StkPush(const QString &kind, const QString &text, int minimum, int maximum) {
  SimToolkit *toolkit = SimToolkit::of(*modem_);
  return toolkit && toolkit->push(kind, text, minimum, maximum);
}

QString SimulatorControl::StkLastInput() {
  SimToolkit *toolkit = SimToolkit::of(*modem_);
  return toolkit ? toolkit->lastInput() : QString();
}

void SimulatorControl::GpsSetPosition(const QString &latitude, const QString &longitude, const QString &altitude,
                                      const QString &velocity1, const QString &velocity2, const QString &velocity3) {
  GpsReceiver *gps = GpsReceiver::of(*modem_);
  if (!gps)
    return;
  // The three velocity texts fill the array in argument order.
  GpsRecord::Position p;
  p.latitude = latitude;
  p.longitude = longitude;
  p.altitude = altitude;
  p.velocity[0] = velocity1;
  p.velocity[1] = velocity2;
  p.velocity[2] = velocity3;
  gps->setPosition(p);
}

void SimulatorControl::GpsFail(bool on) {
  if (GpsReceiver *gps = GpsReceiver::of(*modem_))
    gps->setFailing(on);
}

int SimulatorControl::VoiceStats(int &framesOut) {
  // The service is looked up as a process-wide instance, not as a feature of the modem; without it
  // both counts are 0.
  const VoiceDataService *voice = VoiceDataService::instance();
  framesOut = voice ? voice->framesOut() : 0;
  return voice ? voice->framesIn() : 0;
}

void SimulatorControl::SetDeviceLock(bool enabled, const QString &code) {
  if (::DeviceLock *lock = ::DeviceLock::of(*modem_))
    lock->set(enabled, code);
}

// This slot also shadows its type, hence ::DeviceLock. Without a lock the code is empty and the
// answer is false.
bool SimulatorControl::DeviceLock(QString &code) {
  ::DeviceLock *lock = ::DeviceLock::of(*modem_);
  code = lock ? lock->code() : QString();
  return lock && lock->enabled();
}

QString SimulatorControl::SmsSettings() {
  ::SmsSettings *settings = ::SmsSettings::of(*modem_);
  return settings ? QString::fromUtf8(Plist::toXml(settings->state())) : QString();
}

bool SimulatorControl::SimUpdate() {
  ::SimUpdate *update = ::SimUpdate::of(*modem_);
  return update && update->push();
}

bool SimulatorControl::SetNetworkList(const QString &plist) {
  // An empty text removes the list and succeeds. Any other text must parse to an array, so a
  // dictionary root or bad XML answers false and leaves the current list in place.
  if (plist.isEmpty()) {
    ::NetworkSelection::removeNetworkList(*modem_);
    return true;
  }
  QVariant value;
  if (!Plist::fromData(plist.toUtf8(), &value) || value.typeId() != QMetaType::QVariantList)
    return false;
  ::NetworkSelection::setNetworkList(*modem_, value.toList());
  return true;
}

QString SimulatorControl::NetworkSelection() {
  return QString::fromUtf8(Plist::toXml(::NetworkSelection::state(*modem_)));
}

bool SimulatorControl::SetCallServices(const QString &plist) {
  QVariant value;
  // The root must be a dictionary; anything else answers false and leaves the call-service state
  // unchanged.
  if (!Plist::fromData(plist.toUtf8(), &value) || value.typeId() != QMetaType::QVariantMap)
    return false;
  ::CallServices::setState(*modem_, value.toMap());
  return true;
}

QString SimulatorControl::CallServices() {
  return QString::fromUtf8(Plist::toXml(::CallServices::state(*modem_)));
}

void SimulatorControl::KeepCallServices(bool keep) {
  ::CallServices::setKeep(*modem_, keep);
}

QString SimulatorControl::DataSession(QString &apn, qulonglong &sent, qulonglong &received, QString &address) {
  ::DataSession *session = ::DataSession::of(*modem_);
  // Without a session only the state "idle" is answered; apn, sent, received and address are not
  // assigned here.
  if (!session)
    return QStringLiteral("idle");
  apn = session->apn();
  sent = session->sent();
  received = session->received();
  address = session->address();
  return session->state();
}

void SimulatorControl::SetDataRates(uint up, uint down) {
  if (::DataSession *session = ::DataSession::of(*modem_))
    session->setRates(up, down);
}

bool SimulatorControl::SetDataCounters(qulonglong sent, qulonglong received) {
  ::DataSession *session = ::DataSession::of(*modem_);
  return session && session->setCounters(sent, received);
}

void SimulatorControl::DropData() {
  if (::DataSession *session = ::DataSession::of(*modem_))
    session->drop();
}

void SimulatorControl::SetConnectOutcome(const QString &apn, const QString &outcome) {
  if (::DataSession *session = ::DataSession::of(*modem_))
    session->setOutcome(apn, outcome);
}

void SimulatorControl::HoldPinChecks(bool hold) {
  modem_->holdPinChecks(hold);
}

void SimulatorControl::HoldAttachAnswers(bool hold) {
  if (::DataSession *session = ::DataSession::of(*modem_))
    session->holdAttachAnswers(hold);
}

bool SimulatorControl::SetStatusLayout(const QString &layout) {
  ::DataSession *session = ::DataSession::of(*modem_);
  return session && session->setStatusLayout(layout);
}

QStringList SimulatorControl::OperatorRequests() {
  // operator_ stays null until setOperatorServer is called; until then the request list is empty.
  return operator_ ? operator_->requests() : QStringList();
}

bool SimulatorControl::SetOperatorAnswer(const QString &path, int status, const QString &body, uint delayMs) {
  // The path must start with '/', so "news" answers false while "/news" is accepted; the body is
  // sent as UTF-8 bytes.
  if (!operator_ || !path.startsWith(QLatin1Char('/')))
    return false;
  operator_->setAnswer(path, status, body.toUtf8(), delayMs);
  return true;
}
