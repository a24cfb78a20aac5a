/*
 * Turns ModemManager's SIM state into the packages the program expects, and carries out its PIN,
 * PUK and lock requests. The constructor registers the request handlers; propertiesChanged()
 * reacts to the modem and 3GPP interfaces by re-watching the SIM object and calling report().
 * report() derives the card state with MmMapping::cardState() and remembers the last state it told
 * in reported_, so each state goes out once. Unlock calls go through MmSimProxy and
 * whenAnswered(), and the tries they cost are then sent by sendTriesAfterRefusal(). The two timers
 * end waits that ModemManager might otherwise never close.
 */
#include "MmSim.h"

#include "MmNames.h"
#include "MmObjectWatch.h"
#include "MmSimProxy.h"
#include "ModemManagerModem.h"

#include <QDBusPendingCallWatcher>

namespace {
constexpr uint16_t kSimMajor = 6, kSimStatusMinor = 33;
constexpr uint16_t kPinMajor = 4;
constexpr uint16_t kTriesMinor = 8, kReadyMinor = 9, kPinMinor = 10, kPukMinor = 11, kChangeMinor = 12,
                   kLockStatusMinor = 13, kLockSetMinor = 14, kSaveMinor = 17, kAutoMinor = 18, kSavedMinor = 19,
                   kInvalidMinor = 20;
constexpr uint16_t kInfoMajor = 7, kCimiMinor = 43, kHomeMccMinor = 58;
constexpr uint8_t kFail = UIMsg::kResultFailure;
constexpr uint8_t kPinNeeded = 1; // neither success nor failure: "a code is expected"
// Requests from this module are answered with type 1 to this module; all others get type 0 to
// module 1.
constexpr int kSettingModule = 3;
// How long a just-unlocked card may take to show its IMSI before it is reported ready anyway.
constexpr int kReadyPatienceMs = 5000;
// How long ModemManager may take to show the tries a refused code cost.
constexpr int kTriesPatienceMs = 3000;
} // namespace

MmSim::MmSim(ModemManagerModem &modem) : MmArea(modem) {
  readyPatience_.setSingleShot(true);
  readyPatience_.setInterval(kReadyPatienceMs);
  // Ends the wait for the IMSI: with unlocking_ cleared, report() goes on to report the card ready
  // without it.
  connect(&readyPatience_, &QTimer::timeout, this, [this] {
    unlocking_ = false;
    report();
  });
  triesPatience_.setSingleShot(true);
  triesPatience_.setInterval(kTriesPatienceMs);
  // Sends the tries to the module saved by sendTriesAfterRefusal(), even if they never changed.
  connect(&triesPatience_, &QTimer::timeout, this, [this] { sendTries(triesModule_); });
  modem.on(kPinMajor, kTriesMinor,
           [this](const UIMsg &m) { sendTries(m.moduleId == kSettingModule ? kSettingModule : 1); });
  modem.on(kPinMajor, kPinMinor, [this](const UIMsg &m) { enterPin(m); });
  modem.on(kPinMajor, kPukMinor, [this](const UIMsg &m) { enterPuk(m); });
  modem.on(kPinMajor, kChangeMinor, [this](const UIMsg &m) { changePin(m); });
  modem.on(kPinMajor, kLockStatusMinor, [this](const UIMsg &) { sendPinLockStatus(); });
  modem.on(kPinMajor, kLockSetMinor, [this](const UIMsg &m) { setPinLock(m); });
  // Registered with empty handlers, so these requests get no answer.
  modem.on(kPinMajor, 15, [](const UIMsg &) {});
  modem.on(kPinMajor, 16, [](const UIMsg &) {});
  // ModemManager keeps no PIN for the program: the saved PIN lives as long as this backend.
  modem.on(kPinMajor, kSaveMinor, [this](const UIMsg &m) {
    // Kept in memory only, at most 10 characters; becameReady() sends it back once the card is
    // ready.
    savedPin_ = Payload::text(m, 0, 10);
    const bool settings = m.moduleId == kSettingModule;
    this->modem().send(kPinMajor, kSaveMinor, settings ? 1 : 0, 0, {}, settings ? kSettingModule : 1);
  });
  modem.on(kPinMajor, kAutoMinor, [this](const UIMsg &m) {
    // The flag is not stored: it is answered, then echoed at once in a minor-16 package.
    const bool on = Payload::u32At(m, 0) == 1;
    const bool settings = m.moduleId == kSettingModule;
    this->modem().send(kPinMajor, kAutoMinor, settings ? 1 : 0, 0, {}, settings ? kSettingModule : 1);
    this->modem().send(kPinMajor, 16, 1, 0, Payload::u32(on ? 1 : 0) + Payload::u32(1));
  });
  modem.on(kInfoMajor, kCimiMinor, [this](const UIMsg &) { pushImsi(); });
  modem.on(kInfoMajor, kHomeMccMinor, [this](const UIMsg &) { pushHomeMcc(); });
}

QVariantMap MmSim::modemProps() const {
  return modem().properties(QLatin1String(MmNames::kModem));
}

// Without a SIM object this stays false, so report() never tells a locked or ready card. A failed
// read counts as read, so an unreadable card is not waited on forever.
bool MmSim::simRead() const {
  return sim_ && (sim_->isLoaded() || simUnreadable_);
}

QVariantMap MmSim::simProperties() const {
  return sim_ ? sim_->properties() : QVariantMap();
}

// Deletes the old watch first, so watchSim() cannot keep it for a path that matches and always
// starts a fresh read.
void MmSim::deviceArrived() {
  reported_ = MmMapping::Card::Unknown;
  present_ = ready_ = unlocking_ = false;
  delete sim_;
  sim_ = nullptr;
  watchSim();
  report();
}

void MmSim::deviceLeft() {
  delete sim_;
  sim_ = nullptr;
  reported_ = MmMapping::Card::Unknown;
  present_ = ready_ = unlocking_ = false;
  // Stopping the timers keeps a late report or tries package from going out for a device that is
  // gone.
  readyPatience_.stop();
  triesPatience_.stop();
}

void MmSim::watchSim() {
  const QVariant v = modemProps().value(QStringLiteral("Sim"));
  const QString path = v.value<QDBusObjectPath>().path();
  // The same path keeps the existing watch and whatever it has already loaded.
  if (sim_ && sim_->path() == path)
    return;
  delete sim_;
  sim_ = nullptr;
  simUnreadable_ = false;
  if (path.isEmpty() || path == QLatin1String(MmNames::kNoObject))
    return;
  sim_ = new MmObjectWatch(modem().bus(), path, QLatin1String(MmNames::kSim), this);
  // report() runs first, so the card is named before other areas receive its full properties.
  connect(sim_, &MmObjectWatch::loaded, this, [this] {
    report();
    if (sim_)
      emit cardRead(sim_->properties());
  });
  // A card whose object cannot be read is still reported, without its identity.
  connect(sim_, &MmObjectWatch::failed, this, [this] {
    simUnreadable_ = true;
    report();
  });
  // Before the card is ready, a new IMSI may end report()'s wait after an unlock; once ready, it
  // is pushed again.
  connect(sim_, &MmObjectWatch::changed, this, [this](const QVariantMap &changed) {
    emit cardRead(changed);
    if (!changed.contains(QStringLiteral("Imsi")))
      return;
    if (ready_)
      pushImsi();
    else
      report();
  });
}

void MmSim::propertiesChanged(const QString &interface, const QVariantMap &changed) {
  if (interface == QLatin1String(MmNames::kModem3gpp) && changed.contains(QStringLiteral("EnabledFacilityLocks"))) {
    sendPinLockStatus();
    return;
  }
  if (interface != QLatin1String(MmNames::kModem))
    return;
  // The watch is replaced before report() runs, so simRead() already reflects the new SIM object.
  if (changed.contains(QStringLiteral("Sim")))
    watchSim();
  // Several of these keys may change at once, but report() runs only once.
  for (const char *key : {"Sim", "State", "StateFailedReason", "UnlockRequired"})
    if (changed.contains(QLatin1String(key))) {
      report();
      break;
    }
  // The tries after a wrong code are told after the answer to it.
  if (changed.contains(QStringLiteral("UnlockRetries"))) {
    // A refusal is waiting on its tries, so they go out now to the module that asked. Otherwise a
    // locked card's new tries are told unasked.
    if (triesPatience_.isActive()) {
      triesPatience_.stop();
      sendTries(triesModule_);
    } else if (present_ && !ready_) {
      sendTries();
    }
  }
}

// Unknown and the early returns leave reported_ as it was, so the state is reconsidered on the
// next call.
void MmSim::report() {
  using MmMapping::Card;
  const Card card = MmMapping::cardState(modemProps());
  switch (card) {
  case Card::Unknown:
    return;
  case Card::Absent:
    if (reported_ != Card::Absent)
      modem().send(kSimMajor, kSimStatusMinor, 0, kFail, Payload::u32(0xFFFFFFFFu));
    present_ = ready_ = false;
    break;
  case Card::Invalid:
    if (reported_ != Card::Invalid)
      modem().send(kPinMajor, kInvalidMinor, 1, 0);
    present_ = ready_ = false;
    break;
  case Card::PinRequired:
  case Card::PukRequired:
    // The card is named (its ICCID) before any code is asked.
    if (!simRead())
      return;
    // For example, after the last wrong PIN the card moves from PinRequired to PukRequired;
    // reported_ is PinRequired, so nothing is sent here.
    if (reported_ == Card::PinRequired || reported_ == Card::PukRequired)
      break; // a wrong code: the program learns it from the answer and the tries
    // Presence is announced, and simPresent() called, once for each time the card is present.
    if (!present_) {
      modem().send(kSimMajor, kSimStatusMinor, 0, 0, Payload::u32(1));
      present_ = true;
      modem().simPresent();
    }
    sendPinLockStatus();
    modem().send(kPinMajor, kPinMinor, 0, kPinNeeded);
    sendTries();
    break;
  case Card::Ready:
    // Once ready_ is set, becameReady() has run; only Absent, Invalid, deviceArrived() or
    // deviceLeft() clear it again.
    if (ready_ || !simRead())
      return;
    // ModemManager reads a just-unlocked card again; its IMSI shows when it has.
    if (unlocking_ && !simUnreadable_ && sim_->value(QStringLiteral("Imsi")).toString().isEmpty()) {
      if (!readyPatience_.isActive())
        readyPatience_.start();
      return;
    }
    // Reached here only by a card that never asked for a code; a locked card already sent its
    // presence and lock status in the case above.
    if (!present_) {
      modem().send(kSimMajor, kSimStatusMinor, 0, 0, Payload::u32(1));
      present_ = true;
      modem().simPresent();
      sendPinLockStatus();
    }
    becameReady();
    break;
  }
  reported_ = card;
}

void MmSim::becameReady() {
  ready_ = true;
  unlocking_ = false;
  readyPatience_.stop();
  // Order sent: the saved PIN, then ready, then IMSI and home MCC, then the modem's simReady()
  // hooks.
  if (!savedPin_.isEmpty())
    modem().send(kPinMajor, kSavedMinor, 1, 0, Payload::field(savedPin_, 10));
  modem().send(kPinMajor, kReadyMinor, 0, 0);
  // The card before its networks, as a device reports it.
  pushImsi();
  pushHomeMcc();
  modem().simReady();
}

void MmSim::sendTries(int module) {
  const QVariantMap props = modemProps();
  // PIN tries, then PUK tries, each as a 32-bit value.
  modem().send(kPinMajor, kTriesMinor, 1, 0,
               Payload::u32(quint32(MmMapping::pinTries(props))) + Payload::u32(quint32(MmMapping::pukTries(props))),
               module);
}

std::pair<int, int> MmSim::tries() const {
  const QVariantMap props = modemProps();
  return {MmMapping::pinTries(props), MmMapping::pukTries(props)};
}

void MmSim::sendTriesAfterRefusal(int module, std::pair<int, int> before) {
  // Example: before is {3,10}. If the tries already show {2,10} when the answer comes, they go out
  // now. If they are still {3,10}, the 3000 ms timer starts, and propertiesChanged() sends them
  // early if UnlockRetries changes.
  if (refusedBySystem_ || tries() != before) {
    sendTries(module);
    return;
  }
  triesModule_ = module;
  triesPatience_.start();
}

void MmSim::sendPinLockStatus() {
  bool on = false;
  // The lock counts as on when the kFacilitySim bit is set in EnabledFacilityLocks. Without the
  // 3GPP interface it is off unless the card asks for a code.
  if (modem().hasInterface(QLatin1String(MmNames::kModem3gpp)))
    on = modem().value(QLatin1String(MmNames::kModem3gpp), QStringLiteral("EnabledFacilityLocks")).toUInt() &
         MmMapping::kFacilitySim;
  // A card that asks for its PIN has its lock on, whatever ModemManager has read so far.
  const MmMapping::Card card = MmMapping::cardState(modemProps());
  if (card == MmMapping::Card::PinRequired || card == MmMapping::Card::PukRequired)
    on = true;
  modem().send(kPinMajor, kLockStatusMinor, 1, 0, Payload::u32(on ? 1 : 0));
}

void MmSim::pushImsi() {
  const QString imsi = simProperties().value(QStringLiteral("Imsi")).toString();
  // An empty IMSI is still answered, with kFail and an empty 36-wide field.
  modem().send(kInfoMajor, kCimiMinor, 1, imsi.isEmpty() ? kFail : 0, Payload::field(imsi, 36));
}

void MmSim::pushHomeMcc() {
  // Example: IMSI "262011234567890" gives "262", which is numeric with 3 digits, so result 0 and
  // value 262 go out. An empty IMSI fails toUInt and is sent as kFail with value 0.
  const QString mcc = simProperties().value(QStringLiteral("Imsi")).toString().left(3);
  bool numeric = false;
  const uint value = mcc.toUInt(&numeric);
  modem().send(kInfoMajor, kHomeMccMinor, 1, numeric && mcc.size() == 3 ? 0 : kFail, Payload::u32(numeric ? value : 0));
}

void MmSim::whenAnswered(const UIMsg &request, const QDBusPendingCall &reply, std::function<void(bool)> done) {
  auto *w = new QDBusPendingCallWatcher(reply, this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, request, done](QDBusPendingCallWatcher *call) {
    call->deleteLater();
    // Set on every answer, and cleared on success, before done() runs, so sendTriesAfterRefusal()
    // sees this call's cause.
    refusedBySystem_ = call->isError() && modem().tellIfRefusedBySystem(call->error(), &request);
    done(!call->isError());
  });
}

void MmSim::enterPin(const UIMsg &m) {
  // Requests of any other type get no answer.
  if (m.type != 1)
    return;
  if (!sim_) {
    modem().send(kPinMajor, kPinMinor, 0, kFail);
    return;
  }
  MmSimProxy proxy(QLatin1String(MmNames::kService), sim_->path(), modem().bus());
  // before captures the tries at request time, so a refusal can be compared against them.
  whenAnswered(m, proxy.SendPin(Payload::text(m, 0, 10)), [this, before = tries()](bool ok) {
    if (ok) {
      modem().send(kPinMajor, kPinMinor, 0, 0);
      modem().send(kPinMajor, kPinMinor, 1, 0);
      // Makes report() wait for ModemManager's reread of the card (its IMSI) before telling the
      // card ready.
      unlocking_ = true;
      report();
    } else {
      modem().send(kPinMajor, kPinMinor, 0, kFail);
      sendTriesAfterRefusal(1, before);
    }
  });
}

void MmSim::enterPuk(const UIMsg &m) {
  const QString newPin = Payload::text(m, 0, 10);
  // The new PIN is in the first 10-character field and the PUK in the second; SendPuk() takes them
  // in the opposite order.
  const QString puk = Payload::text(m, 10, 10);
  const bool settings = m.moduleId == kSettingModule;
  const auto answer = [this, settings, before = tries()](bool ok) {
    // The settings window gets a single answer; no unlock wait is started from here.
    if (settings) {
      modem().send(kPinMajor, kPukMinor, 1, ok ? 0 : kFail, {}, kSettingModule);
      if (ok)
        sendPinLockStatus();
      else
        sendTriesAfterRefusal(kSettingModule, before);
      return;
    }
    if (ok) {
      modem().send(kPinMajor, kPukMinor, 0, 0);
      modem().send(kPinMajor, kPukMinor, 1, 0);
      unlocking_ = true;
      report();
    } else {
      // A wrong PUK is reported the way a wrong PIN is; the program knows which it asked for.
      modem().send(kPinMajor, kPinMinor, 0, kFail);
      sendTriesAfterRefusal(1, before);
    }
  };
  if (!sim_) {
    // Handled like a refusal, so the tries are still told.
    answer(false);
    return;
  }
  MmSimProxy proxy(QLatin1String(MmNames::kService), sim_->path(), modem().bus());
  whenAnswered(m, proxy.SendPuk(puk, newPin), answer);
}

void MmSim::changePin(const UIMsg &m) {
  const bool settings = m.moduleId == kSettingModule;
  const auto answer = [this, settings, before = tries()](bool ok) {
    modem().send(kPinMajor, kChangeMinor, settings ? 1 : 0, ok ? 0 : kFail, {}, settings ? kSettingModule : 1);
    // The settings window learns the tries after every change.
    if (!ok)
      sendTriesAfterRefusal(settings ? kSettingModule : 1, before);
    else if (settings)
      sendTries(kSettingModule);
  };
  if (!sim_) {
    answer(false);
    return;
  }
  MmSimProxy proxy(QLatin1String(MmNames::kService), sim_->path(), modem().bus());
  // The first 10-character field and then the second are passed in that order to ChangePin().
  whenAnswered(m, proxy.ChangePin(Payload::text(m, 0, 10), Payload::text(m, 10, 10)), answer);
}

void MmSim::setPinLock(const UIMsg &m) {
  const bool settings = m.moduleId == kSettingModule;
  const auto answer = [this, settings, before = tries()](bool ok) {
    modem().send(kPinMajor, kLockSetMinor, settings ? 1 : 0, ok ? 0 : kFail, {}, settings ? kSettingModule : 1);
    if (ok)
      sendPinLockStatus();
    else
      sendTriesAfterRefusal(settings ? kSettingModule : 1, before);
  };
  if (!sim_) {
    answer(false);
    return;
  }
  MmSimProxy proxy(QLatin1String(MmNames::kService), sim_->path(), modem().bus());
  // The code is a 12-character field; the 32-bit value at offset 12 turns the lock on when it is
  // nonzero.
  whenAnswered(m, proxy.EnablePin(Payload::text(m, 0, 12), Payload::u32At(m, 12) != 0), answer);
}
