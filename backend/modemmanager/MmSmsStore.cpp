#include "MmSmsStore.h"

#include "ActionFailureLayout.h"
#include "ListFile.h"
#include "MmMessagingProxy.h"
#include "MmNames.h"
#include "MmObjectWatch.h"
#include "MmSmsArrivals.h"
#include "MmSmsPcList.h"
#include "MmSmsProxy.h"
#include "ModemManagerModem.h"
#include "SmsArrivalRecords.h"
#include "SmsCopyAnswer.h"
#include "SmsMessageKey.h"
#include "SmsRecords.h"
#include "SmsStore.h"

#include "Plist.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

using namespace MmSmsRecords;

namespace {
constexpr uint16_t kSmsMajor = 768, kRestoreMinor = 104, kNewMinor = 101;
constexpr uint16_t kDeleteMinor = 92, kCopyMinor = 93, kReceivePositionMinor = 97, kCountsMinor = 98, kReadMinor = 103,
                   kAutoDeleteMinor = 112, kCardReloadMinor = 114, kCardSyncMinor = 115;
constexpr int kSmsModule = 5;
// Stored messages come one by one while the modem is enabled: one list-ready tells a burst.
constexpr int kListReadyDelayMs = 100;
// ModemManager's modem state once enabled (MM_MODEM_STATE_ENABLED).
constexpr int kModemEnabled = 6;
constexpr uint8_t kFail = UIMsg::kResultFailure;
const char *const kBoxes[] = {"InBox", "OutBox", "DraftBox"};
// A noted message ModemManager would not delete yet is tried again this often.
constexpr int kSettleTries = 10, kSettleRetryMs = 1000;
// The message class the modem keeps on the card (the SIM-specific class).
constexpr int kSimClass = 2;
// Notes of arrivals whose delete did reach the store holding them are never settled: the oldest
// go beyond this many.
constexpr int kNotesKept = 200;

QString notesFile() {
  return SmsStore::listFile(QStringLiteral("SmsMoved.plist"));
}

QString messagingInterface() {
  return QLatin1String(MmNames::kMessaging);
}

// ModemManager numbers its message objects in the order it makes them: the newest has the
// highest number.
qulonglong objectNumber(const QString &path) {
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toULongLong();
}

bool isModemStore(int position) {
  return position == kPositionSim || position == kPositionMe;
}

// The whole text of a list record: the summary's for a long message, else its one part's.
QString textOf(const QVariantMap &record) {
  const QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
  if (summary.contains(QStringLiteral("messagetext")))
    return summary.value(QStringLiteral("messagetext")).toString();
  const QVariant info = record.value(QStringLiteral("smsInfo"));
  if (info.typeId() == QMetaType::QVariantList) {
    QString text;
    for (const QVariant &part : info.toList())
      text += part.toMap().value(QStringLiteral("messagetext")).toString();
    return text;
  }
  return info.toMap().value(QStringLiteral("messagetext")).toString();
}
} // namespace

MmSmsStore::MmSmsStore(ModemManagerModem &modem) : MmArea(modem) {
  listReady_ = new QTimer(this);
  listReady_->setSingleShot(true);
  listReady_->setInterval(kListReadyDelayMs);
  connect(listReady_, &QTimer::timeout, this, [this] {
    if (published_)
      sendListReady();
  });
  // The device's messages come one by one too: told together, in their own order.
  heldBurst_ = new QTimer(this);
  heldBurst_->setSingleShot(true);
  heldBurst_->setInterval(kListReadyDelayMs);
  connect(heldBurst_, &QTimer::timeout, this, &MmSmsStore::tellHeldBurst);
  modem.onSimReady([this] {
    simReady_ = true;
    maybePublish();
  });
  modem.on(kSmsMajor, kDeleteMinor, [this](const UIMsg &msg) { onDelete(msg); });
  modem.on(kSmsMajor, kCopyMinor, [this](const UIMsg &msg) { onCopy(msg); });
  modem.on(kSmsMajor, kReadMinor, [this](const UIMsg &msg) { onMarkRead(msg); });
  modem.on(kSmsMajor, kAutoDeleteMinor, [this](const UIMsg &) { onAutoDelete(); });
  // A restore of a backup: the program has put the messages back into the PC list itself, and
  // the modem holds nothing of it; the answer lets the message tab read the list again.
  modem.on(kSmsMajor, kRestoreMinor,
           [this](const UIMsg &) { this->modem().send(kSmsMajor, kRestoreMinor, 1, 0, {}, kSmsModule); });
  // There is no memory card behind ModemManager.
  for (uint16_t minor : {kCardReloadMinor, kCardSyncMinor})
    modem.on(kSmsMajor, minor,
             [this, minor](const UIMsg &) { this->modem().send(kSmsMajor, minor, 1, kFail, {}, kSmsModule); });
}

MmSmsStore::~MmSmsStore() = default;

// ---- the modem and its message list ----

void MmSmsStore::deviceArrived() {
  start();
}

void MmSmsStore::deviceLeft() {
  stop();
  simReady_ = false;
  published_ = false;
  listReady_->stop();
  heldBurst_->stop();
  heldWaiting_.clear();
}

void MmSmsStore::interfacesAdded(const QStringList &interfaces) {
  if (interfaces.contains(messagingInterface()) && !messaging_) {
    start();
    if (published_)
      publishStores();
  }
}

void MmSmsStore::interfacesRemoved(const QStringList &interfaces) {
  if (!interfaces.contains(messagingInterface()))
    return;
  stop();
  if (published_)
    publishStores();
}

void MmSmsStore::propertiesChanged(const QString &interface, const QVariantMap &changed) {
  if (interface != messagingInterface() || !messaging_)
    return;
  if (changed.contains(QStringLiteral("Messages")))
    follow();
  if (published_ &&
      (changed.contains(QStringLiteral("SupportedStorages")) || changed.contains(QStringLiteral("DefaultStorage")))) {
    sendCounts();
    modem().send(kSmsMajor, kReceivePositionMinor, 1, 0, Payload::u32(quint32(receivePosition())), kSmsModule);
  }
}

void MmSmsStore::readShownStores() {
  QVariantMap settings;
  Plist::readDictionary(MmSmsPcList::settingsFile(), &settings);
  const QVariant order = settings.value(QStringLiteral("SMS")).toMap().value(QStringLiteral("positionOrder"));
  shown_.clear();
  if (order.typeId() != QMetaType::QVariantMap) {
    shown_ = {kPositionPc, kPositionSim};
    return;
  }
  const QVariantMap names = order.toMap();
  for (auto it = names.cbegin(); it != names.cend(); ++it) {
    if (it.key() == QLatin1String("AT_SIM"))
      shown_.insert(kPositionSim);
    else if (it.key() == QLatin1String("AT_ME"))
      shown_.insert(kPositionMe);
    else
      shown_.insert(kPositionPc); // the PC, and any name the window takes for it
  }
}

void MmSmsStore::start() {
  stop();
  readShownStores();
  readMarks_.clear();
  loadReadMarks(kPositionSim);
  loadReadMarks(kPositionMe);
  daemon_ = modem().bus().interface()
                ? modem().bus().interface()->serviceOwner(QLatin1String(MmNames::kService)).value()
                : QString();
  loadNotes();
  if (modem().hasModem() && modem().hasInterface(messagingInterface())) {
    messaging_ = new MmMessagingProxy(QLatin1String(MmNames::kService), modem().modemPath(), modem().bus(), this);
    connect(messaging_, &MmMessagingProxy::Added, this, [this](const QDBusObjectPath &path, bool received) {
      // While the modem is being enabled ModemManager signals what it reads from its stores as
      // received too: those are no news.
      if (received && modem().value(QLatin1String(MmNames::kModem), QStringLiteral("State")).toInt() >= kModemEnabled) {
        news_.insert(path.path());
        keepArrival(path.path(), true);
      }
      watch(path.path());
      emit messageAdded(path.path(), received);
    });
    connect(messaging_, &MmMessagingProxy::Deleted, this, [this](const QDBusObjectPath &path) {
      keepArrival(path.path(), false);
      if (!entries_.contains(path.path()))
        return;
      goneByAnotherHand(path.path());
    });
    follow();
  }
  maybePublish();
}

void MmSmsStore::stop() {
  delete messaging_;
  const QStringList paths = entries_.keys();
  for (const QString &path : paths)
    forget(path);
}

// Watches every message the modem lists, and lets go of those it no longer lists.
void MmSmsStore::follow() {
  const auto listed = mmValue<QList<QDBusObjectPath>>(modem().value(messagingInterface(), QStringLiteral("Messages")));
  QSet<QString> now;
  for (const QDBusObjectPath &p : listed)
    now.insert(p.path());
  const QStringList known = entries_.keys();
  for (const QString &path : known)
    if (!now.contains(path)) {
      keepArrival(path, false);
      goneByAnotherHand(path);
    }
  for (const QString &path : now)
    watch(path);
}

void MmSmsStore::goneByAnotherHand(const QString &path) {
  const bool shown = !message(path).isEmpty() && !noted(path);
  forget(path);
  if (!published_)
    return;
  publishStores();
  // The delete this backend asked is answered with its own list-ready.
  if (shown && path != deletingPath_)
    listReadySoon();
}

void MmSmsStore::watch(const QString &path) {
  if (entries_.contains(path) || !messaging_)
    return;
  Entry entry;
  entry.firstSeen = QDateTime::currentDateTimeUtc();
  entry.watch = new MmObjectWatch(modem().bus(), path, QLatin1String(MmNames::kSms), this);
  entries_.insert(path, entry);
  connect(entry.watch, &MmObjectWatch::loaded, this, [this, path] {
    settleNoted(path);
    emit messageLoaded(path);
    if (!published_) {
      maybePublish();
      return;
    }
    publishStores();
    const QVariantMap properties = message(path);
    if (!news_.contains(path) && boxOf(properties) != NoBox && isModemStore(positionOf(properties)) && !noted(path)) {
      listReadySoon();
      tellHeldSoon(path);
    }
  });
  connect(entry.watch, &MmObjectWatch::changed, this, [this, path](const QVariantMap &changed) {
    emit messageChanged(path, changed);
    if (published_ && (changed.contains(QStringLiteral("State")) || changed.contains(QStringLiteral("Storage"))))
      publishStores();
  });
  connect(entry.watch, &MmObjectWatch::failed, this, [this, path] {
    forget(path);
    maybePublish();
  });
}

void MmSmsStore::forget(const QString &path) {
  const auto it = entries_.find(path);
  if (it == entries_.end())
    return;
  it->watch->deleteLater();
  entries_.erase(it);
  news_.remove(path);
}

QVariantMap MmSmsStore::message(const QString &path) const {
  const auto it = entries_.constFind(path);
  if (it == entries_.cend() || !it->watch->isLoaded())
    return {};
  QVariantMap properties = it->watch->properties();
  for (auto o = it->overrides.cbegin(); o != it->overrides.cend(); ++o)
    properties.insert(o.key(), o.value());
  return properties;
}

QVariantMap MmSmsStore::recordOf(const QString &path) const {
  const QVariantMap properties = message(path);
  if (properties.isEmpty())
    return {};
  const Entry &entry = *entries_.constFind(path);
  const QDateTime stamp = timestamp(properties.value(QStringLiteral("Timestamp")).toString());
  const QDateTime date = (stamp.isValid() ? stamp : entry.firstSeen).toUTC();
  QVariantMap record = MmSmsRecords::record(properties, entry.read, date);
  if (!entry.read && boxOf(properties) == InBox && readMarks_.contains(identity(record)))
    record = MmSmsRecords::record(properties, true, date);
  return record;
}

QStringList MmSmsStore::listing(int position, int box) const {
  QStringList paths;
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
    const QVariantMap properties = message(it.key());
    if (properties.isEmpty() || boxOf(properties) != box || positionOf(properties) != position || noted(it.key()))
      continue;
    paths << it.key();
  }
  std::sort(paths.begin(), paths.end(),
            [](const QString &a, const QString &b) { return objectNumber(a) > objectNumber(b); });
  return paths;
}

bool MmSmsStore::offers(int position) const {
  const auto storages = mmValue<QList<uint>>(modem().value(messagingInterface(), QStringLiteral("SupportedStorages")));
  return std::any_of(storages.cbegin(), storages.cend(),
                     [position](uint storage) { return positionOfStorage(storage) == position; });
}

int MmSmsStore::positionOf(const QVariantMap &properties) const {
  const int named = positionOfStorage(properties.value(QStringLiteral("Storage")).toUInt());
  if (named >= 0 && properties.value(QStringLiteral("PduType")).toUInt() == kPduDeliver &&
      properties.value(QStringLiteral("Class")).toInt() == kSimClass && offers(kPositionSim))
    return kPositionSim;
  return named;
}

bool MmSmsStore::misfiled(const QVariantMap &properties) const {
  return positionOf(properties) != positionOfStorage(properties.value(QStringLiteral("Storage")).toUInt());
}

bool MmSmsStore::unplaced(const QString &path) const {
  if (!news_.contains(path) && !arrivals_.contains(objectKey(path)))
    return false;
  const int named = positionOfStorage(message(path).value(QStringLiteral("Storage")).toUInt());
  return named >= 0 && offers(kPositionSim) && offers(kPositionMe);
}

bool MmSmsStore::namedStoreHoldsOthers(const QString &path) const {
  const int named = positionOfStorage(message(path).value(QStringLiteral("Storage")).toUInt());
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
    if (it.key() == path)
      continue;
    // One not read yet may be anywhere.
    const QVariantMap properties = message(it.key());
    if (properties.isEmpty() || positionOfStorage(properties.value(QStringLiteral("Storage")).toUInt()) == named)
      return true;
  }
  return false;
}

QString MmSmsStore::objectKey(const QString &path) const {
  return daemon_ + QLatin1Char(' ') + path;
}

// ---- messages to delete where they are held ----

void MmSmsStore::loadNotes() {
  QVariantMap dict;
  ListFile::read(notesFile(), &dict);
  notes_.clear();
  noteOrder_.clear();
  noteObjects_.clear();
  for (const QVariant &identity : dict.value(QStringLiteral("Identities")).toList())
    if (!notes_.contains(identity.toString())) {
      notes_.insert(identity.toString());
      noteOrder_ << identity.toString();
    }
  filed_.clear();
  filedOrder_.clear();
  for (const QVariant &identity : dict.value(QStringLiteral("Filed")).toList())
    if (!filed_.contains(identity.toString())) {
      filed_.insert(identity.toString());
      filedOrder_ << identity.toString();
    }
  const QVariantMap objects = dict.value(QStringLiteral("Objects")).toMap();
  for (auto it = objects.cbegin(); it != objects.cend(); ++it)
    if (notes_.contains(it.key()))
      noteObjects_.insert(it.key(), it.value().toString());
  // Objects of a daemon that ended are gone with it.
  arrivals_.clear();
  const QString ours = daemon_ + QLatin1Char(' ');
  for (const QVariant &key : dict.value(QStringLiteral("Arrivals")).toList())
    if (key.toString().startsWith(ours))
      arrivals_.insert(key.toString());
}

void MmSmsStore::keepArrival(const QString &path, bool on) {
  const QString key = objectKey(path);
  if (on == arrivals_.contains(key))
    return;
  if (on)
    arrivals_.insert(key);
  else
    arrivals_.remove(key);
  saveNotes();
}

void MmSmsStore::note(const QString &identity, bool on, const QString &object) {
  if (on == notes_.contains(identity) && noteObjects_.value(identity) == (on ? object : QString()))
    return;
  notes_.remove(identity);
  noteOrder_.removeAll(identity);
  noteObjects_.remove(identity);
  if (on) {
    notes_.insert(identity);
    noteOrder_ << identity;
    if (!object.isEmpty())
      noteObjects_.insert(identity, object);
    while (noteOrder_.size() > kNotesKept) {
      const QString oldest = noteOrder_.takeFirst();
      notes_.remove(oldest);
      noteObjects_.remove(oldest);
    }
  }
  saveNotes();
}

void MmSmsStore::saveNotes() {
  QVariantList list;
  for (const QString &i : std::as_const(noteOrder_))
    list << i;
  QVariantMap objects;
  for (auto it = noteObjects_.cbegin(); it != noteObjects_.cend(); ++it)
    objects.insert(it.key(), it.value());
  QStringList keys(arrivals_.cbegin(), arrivals_.cend());
  keys.sort();
  if (!ListFile::update(notesFile(), [&](QVariantMap &dict) {
        dict.insert(QStringLiteral("Identities"), list);
        dict.insert(QStringLiteral("Objects"), objects);
        dict.insert(QStringLiteral("Arrivals"), QVariant(keys));
        dict.insert(QStringLiteral("Filed"), QVariant(filedOrder_));
        return true;
      }))
    qWarning("SMS: the note of messages to delete from the modem could not be written");
}

bool MmSmsStore::noted(const QString &path) const {
  if (notes_.isEmpty() && filed_.isEmpty())
    return false;
  const QVariantMap record = recordOf(path);
  if (record.isEmpty())
    return false;
  const QString id = identity(record);
  return notes_.contains(id) || filed_.contains(id);
}

void MmSmsStore::settleNoted(const QString &path, int tries) {
  if (!noted(path) || misfiled(message(path)) || news_.contains(path) || arrivals_.contains(objectKey(path)))
    return;
  const QString id = identity(recordOf(path));
  // The very object that named a store it may not hold the message in: the daemon listed it
  // again only once it is another object (its stores read anew).
  if (noteObjects_.value(id) == objectKey(path))
    return;
  deleteFromModem(path, [this, id, path, tries](bool ok) {
    if (ok) {
      note(id, false);
      if (published_)
        sendCounts();
      return;
    }
    // ModemManager refuses while it reads its stores: again a little later.
    if (tries < kSettleTries)
      QTimer::singleShot(kSettleRetryMs, this, [this, path, tries] {
        if (entries_.contains(path))
          settleNoted(path, tries + 1);
      });
  });
}

void MmSmsStore::tellHeldSoon(const QString &path) {
  if (!heldWaiting_.contains(path))
    heldWaiting_ << path;
  if (!heldBurst_->isActive())
    heldBurst_->start();
}

void MmSmsStore::tellHeldBurst() {
  // Oldest first: what is filed on the PC from them ends newest first, as arrivals do.
  QStringList paths = std::exchange(heldWaiting_, {});
  const auto dateOf = [this](const QString &path) {
    return recordOf(path).value(QStringLiteral("concatSmsInfo")).toMap().value(QStringLiteral("date")).toDateTime();
  };
  std::stable_sort(paths.begin(), paths.end(),
                   [&](const QString &a, const QString &b) { return dateOf(a) < dateOf(b); });
  for (const QString &path : std::as_const(paths))
    tellHeld(path);
}

void MmSmsStore::tellHeld(const QString &path) {
  const QVariantMap properties = message(path);
  if (properties.isEmpty() || news_.contains(path) || boxOf(properties) != InBox ||
      positionOf(properties) != kPositionMe || noted(path))
    return;
  emit heldFound(path);
}

int MmSmsStore::receivePosition() const {
  if (keepOnPc_)
    return kPositionPc;
  const int position =
      positionOfStorage(modem().value(messagingInterface(), QStringLiteral("DefaultStorage")).toUInt());
  return position < 0 || !shows(position) ? kPositionPc : position;
}

// ---- telling the program ----

void MmSmsStore::maybePublish() {
  if (published_ || !simReady_ || earlierSendsFiling_ > 0)
    return;
  for (const Entry &entry : std::as_const(entries_))
    if (!entry.watch->isLoaded())
      return;
  if (!std::exchange(earlierSendsLooked_, true) && fileSendsOfEarlierRun())
    return;
  publish();
}

bool MmSmsStore::fileSendsOfEarlierRun() {
  MmSmsArrivals *arrivals = modem().area<MmSmsArrivals>();
  QVariantMap noted;
  const QString notes = QFileInfo(MmSmsPcList::path()).dir().filePath(QStringLiteral("SmsUnsettledSends.plist"));
  if (!arrivals || !messaging_ || !QFileInfo::exists(notes) || !Plist::readDictionary(notes, &noted))
    return false;
  const QVariantList sends = noted.value(QStringLiteral("Sends")).toList();
  QStringList sent;
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
    const QVariantMap properties = message(it.key());
    if (properties.value(QStringLiteral("PduType")).toUInt() != kPduSubmit ||
        properties.value(QStringLiteral("State")).toUInt() != kStateSent)
      continue;
    const QString number = properties.value(QStringLiteral("Number")).toString();
    const QString text = properties.value(QStringLiteral("Text")).toString();
    // Only the program's own: a message another client of the daemon sent is none of its Outbox.
    if (std::any_of(sends.cbegin(), sends.cend(), [&](const QVariant &v) {
          const QVariantMap send = v.toMap();
          return send.value(QStringLiteral("number")).toString() == number &&
                 send.value(QStringLiteral("text")).toString() == text;
        }))
      sent << it.key();
  }
  if (sent.isEmpty())
    return false;
  earlierSendsFiling_ = int(sent.size());
  for (const QString &path : std::as_const(sent))
    arrivals->fileForRequest(OutBox, SmsRecords::stored(recordOf(path)), [this, path](bool written) {
      // Filed: the daemon's copy goes, so that no later start files it again. Not written: it
      // stays with the daemon, and the start tells it as not known.
      if (written)
        deleteFromModem(path, [](bool) {});
      if (--earlierSendsFiling_ == 0)
        maybePublish();
    });
  return true;
}

void MmSmsStore::publish() {
  published_ = true;
  writeStore(kPositionSim);
  writeStore(kPositionMe);
  sendCounts();
  modem().send(kSmsMajor, kReceivePositionMinor, 1, 0, Payload::u32(quint32(receivePosition())), kSmsModule);
  sendListReady();
  const QStringList paths = entries_.keys();
  for (const QString &path : paths)
    tellHeldSoon(path);
}

void MmSmsStore::publishStores() {
  writeStore(kPositionSim);
  writeStore(kPositionMe);
  sendCounts();
}

void MmSmsStore::loadReadMarks(int position) {
  QVariantMap dict;
  ListFile::read(MmSmsPcList::storeFile(position), &dict);
  for (const QVariant &r : dict.value(QStringLiteral("InBox")).toList()) {
    const QVariantMap record = r.toMap();
    if (isRead(record))
      readMarks_.insert(identity(record));
  }
}

bool MmSmsStore::writeStore(int position) {
  QVariantMap boxes;
  for (int box = InBox; box <= DraftBox; ++box) {
    QVariantList records;
    for (const QString &path : listing(position, box))
      records << recordOf(path);
    boxes.insert(QLatin1String(kBoxes[box]), records);
  }
  return ListFile::update(MmSmsPcList::storeFile(position), [&](QVariantMap &dict) {
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
      dict.insert(it.key(), it.value());
    return true;
  });
}

int MmSmsStore::used(int position) const {
  int parts = 0;
  for (int box = InBox; box <= DraftBox; ++box)
    for (const QString &path : listing(position, box))
      parts += partsOf(recordOf(path));
  return parts;
}

int MmSmsStore::capacity(int position) const {
  if (!offers(position) || !messaging_)
    return used(position);
  return std::max(position == kPositionSim ? kAssumedSimCapacity : kAssumedDeviceCapacity, used(position));
}

void MmSmsStore::sendCounts() {
  QByteArray counts;
  counts += Payload::u32(quint32(capacity(kPositionSim)));
  counts += Payload::u32(quint32(used(kPositionSim)));
  counts += Payload::u32(quint32(capacity(kPositionMe)));
  counts += Payload::u32(quint32(used(kPositionMe)));
  modem().send(kSmsMajor, kCountsMinor, 1, 0, counts, kSmsModule);
}

void MmSmsStore::listReadySoon() {
  if (!listReady_->isActive())
    listReady_->start();
}

void MmSmsStore::sendListReady() {
  listReady_->stop();
  modem().send(kSmsMajor, SmsListReady::kMinor, 1, 0, SmsListReady::encode(1), kSmsModule);
}

// ---- requests ----

void MmSmsStore::remove(const QString &path, std::function<void(bool)> done) {
  const QVariantMap properties = message(path);
  if (messaging_ && !properties.isEmpty() && misfiled(properties)) {
    // ModemManager would delete from the store it named. Hidden until it lists the message where
    // it is held.
    note(identity(recordOf(path)), true);
    writeStore(kPositionSim);
    writeStore(kPositionMe);
    done(true);
    return;
  }
  if (messaging_ && !properties.isEmpty() && unplaced(path)) {
    // Noted whether or not the delete goes: should the message be held in another store than
    // the named one, the daemon lists it from there after a replug or its own restart, and it is
    // deleted there rather than shown beside the copy the user has.
    const QString id = identity(recordOf(path));
    note(id, true, objectKey(path));
    if (namedStoreHoldsOthers(path)) {
      // The delete could hit another message at this one's index: not sent.
      writeStore(kPositionSim);
      writeStore(kPositionMe);
      done(true);
      return;
    }
    // The named store holds nothing else: the delete hits this message or an empty place.
    deleteFromModem(path, [this, id, path, done = std::move(done)](bool ok) {
      // Refused by a daemon that still lists it: shown again. One that went meanwhile lists it
      // anew when back, and the note deletes it then.
      if (!ok && entries_.contains(path)) {
        note(id, false);
        writeStore(kPositionSim);
        writeStore(kPositionMe);
      }
      done(ok);
    });
    return;
  }
  deleteFromModem(path, std::move(done));
}

void MmSmsStore::deleteFromModem(const QString &path, std::function<void(bool)> done) {
  // ModemManager refuses a delete while another one holds its stores: one at a time.
  deletions_.append({path, std::move(done)});
  if (!deleting_)
    nextDeletion();
}

void MmSmsStore::nextDeletion() {
  deleting_ = false;
  while (!deletions_.isEmpty()) {
    Deletion next = deletions_.takeFirst();
    if (!messaging_) {
      next.done(false);
      continue;
    }
    deleting_ = true;
    deletingPath_ = next.path;
    auto *call = new QDBusPendingCallWatcher(messaging_->Delete(QDBusObjectPath(next.path)), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, next](QDBusPendingCallWatcher *w) {
      w->deleteLater();
      deletingPath_.clear();
      const bool ok = !w->isError();
      lastDeleteError_ = ok ? QString() : w->error().name();
      if (ok) {
        keepArrival(next.path, false);
        forget(next.path);
        writeStore(kPositionSim);
        writeStore(kPositionMe);
      }
      next.done(ok);
      nextDeletion();
    });
    return;
  }
}

void MmSmsStore::discard(const QString &path) {
  remove(path, [this](bool ok) {
    if (!ok)
      return;
    sendCounts();
    sendListReady();
  });
}

void MmSmsStore::discardFiled(const QString &path) {
  const QVariantMap record = recordOf(path);
  const QString id = record.isEmpty() ? QString() : identity(record);
  // An arrival's store is not known for certain: its note keeps the object that named it.
  const QString object = unplaced(path) ? objectKey(path) : QString();
  remove(path, [this, path, id, object](bool ok) {
    if (ok) {
      sendCounts();
      sendListReady();
      return;
    }
    if (id.isEmpty() || !entries_.contains(path) || filed_.contains(id))
      return;
    // Remembered apart from the note to delete it: the daemon may answer a later delete of it as
    // done while the modem still holds it (it drops the message's parts on the first refusal).
    filed_.insert(id);
    filedOrder_ << id;
    while (filedOrder_.size() > kNotesKept)
      filed_.remove(filedOrder_.takeFirst());
    note(id, true, object);
    publishStores();
    sendListReady();
    // Who refused, and where the copy stays: the system (this user may not delete), the SIM card
    // or the modem's own memory.
    const bool bySystem = lastDeleteError_ == QLatin1String(MmNames::kErrorUnauthorized) ||
                          lastDeleteError_ == QLatin1String(MmNames::kErrorAccessDenied);
    const bool onSim = object.isEmpty() && positionOf(message(path)) == kPositionSim;
    const quint32 reason = bySystem ? ActionFailureLayout::kCopyDeleteRefusedBySystem
                           : onSim  ? ActionFailureLayout::kSimKeepsCopy
                                    : ActionFailureLayout::kModemKeepsCopy;
    ActionFailureLayout::Failure failure{kSmsMajor, kNewMinor, kSmsModule, reason};
    modem().send(ActionFailureLayout::kMajor, ActionFailureLayout::kMinor, 0, 0, ActionFailureLayout::encode(failure),
                 ActionFailureLayout::kModule);
  });
}

bool MmSmsStore::settleIfNoted(const QString &path) {
  if (!noted(path))
    return false;
  news_.remove(path);
  keepArrival(path, false);
  settleNoted(path);
  return true;
}

void MmSmsStore::onDelete(const UIMsg &msg) {
  const QByteArray echo = msg.payload().left(12);
  auto answer = [this, echo](bool ok) {
    modem().send(kSmsMajor, kDeleteMinor, 1, ok ? 0 : kFail, echo, kSmsModule);
    if (ok) {
      sendCounts();
      sendListReady();
    }
  };
  if (msg.dataLength < 12) {
    answer(false);
    return;
  }
  const int position = int(Payload::u32At(msg, 0)), box = int(Payload::u32At(msg, 4)),
            index = int(Payload::u32At(msg, 8));
  const quint64 key = SmsMessageKey::decode(msg.payload(), SmsMessageKey::kDeleteKeyAt);
  // Not the message the window chose (another client deleted it, or the list changed under the
  // window's read): nothing is deleted, and the window reads the lists again.
  auto gone = [this, echo] { answerGone(kDeleteMinor, echo); };
  if (position == kPositionPc) {
    bool isGone = false;
    const bool removed = MmSmsPcList::removeAt(box, index, key, &isGone);
    if (isGone)
      gone();
    else
      answer(removed);
    return;
  }
  const QStringList paths =
      isModemStore(position) && box >= InBox && box <= DraftBox ? listing(position, box) : QStringList();
  const int at = placeIn(paths, index, key);
  if (at < 0) {
    if (key != 0 && isModemStore(position) && box >= InBox && box <= DraftBox)
      gone();
    else
      answer(false);
    return;
  }
  remove(paths.at(at), answer);
}

int MmSmsStore::placeIn(const QStringList &paths, int index, quint64 key) const {
  return SmsMessageKey::placeOf(int(paths.size()), index, key,
                                [this, &paths](int i) { return SmsMessageKey::of(recordOf(paths.at(i))); });
}

void MmSmsStore::onCopy(const UIMsg &msg) {
  const QByteArray echo = msg.payload().left(16);
  auto answer = [this, echo](bool ok) {
    modem().send(kSmsMajor, kCopyMinor, 1, ok ? 0 : kFail, echo, kSmsModule);
    if (ok)
      sendCounts();
  };
  if (msg.dataLength < 16) {
    answer(false);
    return;
  }
  const int source = int(Payload::u32At(msg, 0)), box = int(Payload::u32At(msg, 4)),
            index = int(Payload::u32At(msg, 8)), destination = int(Payload::u32At(msg, 12));
  const quint64 key = SmsMessageKey::decode(msg.payload(), SmsMessageKey::kCopyKeyAt);
  // No message of the window's choice where it names one, nor elsewhere in its box: nothing is
  // copied, and the window reads the lists again.
  auto gone = [this, echo] { answerGone(kCopyMinor, echo); };
  auto carryOn = [this, echo, answer, source, box, destination](const QVariantMap &record) {
    if (record.isEmpty() || source == destination) {
      answer(false);
      return;
    }
    if (destination == kPositionPc) {
      // Answered once the list is written; other requests meanwhile. A write the list refused is
      // the disk's doing, and told as such.
      auto filed = [this, echo](bool written) {
        modem().send(kSmsMajor, kCopyMinor, 1, written ? 0 : SmsCopyAnswer::kNotWritten, echo, kSmsModule);
        if (written)
          sendCounts();
      };
      if (MmSmsArrivals *arrivals = modem().area<MmSmsArrivals>())
        arrivals->fileForRequest(box, SmsRecords::stored(record), filed, true);
      else
        answer(false);
      return;
    }
    // ModemManager writes only messages to send into a store: a received one cannot go there, and
    // a flat PC draft carries no message a store could take.
    if (!isModemStore(destination) || (box != OutBox && box != DraftBox) ||
        !record.contains(QStringLiteral("smsInfo"))) {
      answer(false);
      return;
    }
    copyIntoStore(record, destination, answer);
  };
  if (source == kPositionPc) {
    // The PC list may hold a million messages: read on the filing's thread, in turn with its writes.
    MmSmsArrivals *arrivals = modem().area<MmSmsArrivals>();
    if (!arrivals || source == destination) {
      answer(false);
      return;
    }
    auto found = std::make_shared<QVariantMap>();
    auto isGone = std::make_shared<bool>(false);
    arrivals->writeForRequest(
        [found, isGone, box, index, key] {
          *found = MmSmsPcList::recordAt(box, index, key, isGone.get());
          return true;
        },
        [found, isGone, carryOn, gone](bool) {
          if (*isGone)
            gone();
          else
            carryOn(*found);
        });
    return;
  }
  QVariantMap record;
  if (isModemStore(source) && box >= InBox && box <= DraftBox) {
    const QStringList paths = listing(source, box);
    const int at = placeIn(paths, index, key);
    if (at >= 0) {
      record = recordOf(paths.at(at));
    } else if (index >= 0) {
      // Gone since the window read the list (another client of the daemon deleted it): told as
      // gone, not as the modem refusing the copy.
      gone();
      return;
    }
  }
  carryOn(record);
}

void MmSmsStore::copyIntoStore(const QVariantMap &record, int destination, std::function<void(bool)> done) {
  const QString number =
      record.value(QStringLiteral("concatSmsInfo")).toMap().value(QStringLiteral("mobilephone")).toString();
  const QString text = textOf(record);
  if (!messaging_ || number.isEmpty() ||
      used(destination) + int(SmsRecords::cut(text).size()) > capacity(destination)) {
    done(false);
    return;
  }
  const uint storage = storageOfPosition(destination);
  auto *create = new QDBusPendingCallWatcher(
      messaging_->Create({{QStringLiteral("number"), number}, {QStringLiteral("text"), text}}), this);
  connect(create, &QDBusPendingCallWatcher::finished, this, [this, storage, done](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    QDBusPendingReply<QDBusObjectPath> created = *w;
    if (created.isError()) {
      done(false);
      return;
    }
    const QString path = created.value().path();
    auto *sms = new MmSmsProxy(QLatin1String(MmNames::kService), path, modem().bus(), this);
    auto *store = new QDBusPendingCallWatcher(sms->Store(storage), this);
    connect(store, &QDBusPendingCallWatcher::finished, this,
            [this, sms, path, storage, done](QDBusPendingCallWatcher *s) {
              s->deleteLater();
              sms->deleteLater();
              if (s->isError()) {
                // A message that could not be stored is not left behind in ModemManager's list.
                remove(path, [done](bool) { done(false); });
                return;
              }
              watch(path);
              const auto it = entries_.find(path);
              if (it == entries_.end()) {
                done(false);
                return;
              }
              // What the store call made it, whether or not its change signal came yet.
              it->overrides = {{QStringLiteral("Storage"), storage}, {QStringLiteral("State"), kStateStored}};
              auto finish = [this, done] {
                writeStore(kPositionSim);
                writeStore(kPositionMe);
                done(true);
              };
              if (it->watch->isLoaded()) {
                finish();
                return;
              }
              auto *once = new QObject(this);
              connect(it->watch, &MmObjectWatch::loaded, once, [once, finish] {
                once->deleteLater();
                finish();
              });
              connect(it->watch, &MmObjectWatch::failed, once, [once, done] {
                once->deleteLater();
                done(false);
              });
            });
  });
}

void MmSmsStore::onMarkRead(const UIMsg &msg) {
  if (msg.dataLength < 8)
    return;
  const int position = int(Payload::u32At(msg, 0)), index = int(Payload::u32At(msg, 4));
  const quint64 key = SmsMessageKey::decode(msg.payload(), SmsMessageKey::kReadKeyAt);
  bool found = false;
  if (position == kPositionPc) {
    found = MmSmsPcList::markRead(index, key);
  } else if (isModemStore(position)) {
    const QStringList paths = listing(position, InBox);
    const int at = placeIn(paths, index, key);
    if (at >= 0) {
      entries_[paths.at(at)].read = true;
      writeStore(position);
      found = true;
    }
  }
  if (found) {
    sendCounts();
  } else if (key != 0) {
    // The message the window read is not in the store any more: it reads the lists again.
    tellListsAgain();
  }
}

void MmSmsStore::answerGone(uint16_t minor, const QByteArray &echo) {
  modem().send(kSmsMajor, minor, 1, SmsCopyAnswer::kGone, echo, kSmsModule);
  tellListsAgain();
}

void MmSmsStore::tellListsAgain() {
  if (!published_)
    return;
  publishStores();
  sendListReady();
}

void MmSmsStore::onAutoDelete() {
  QString oldest;
  QDateTime oldestDate;
  for (const QString &path : listing(kPositionSim, InBox)) {
    const QVariantMap record = recordOf(path);
    if (!isRead(record))
      continue;
    const QDateTime date =
        record.value(QStringLiteral("concatSmsInfo")).toMap().value(QStringLiteral("date")).toDateTime();
    // Newest first in the listing: on equal dates the later entry is the older one.
    if (oldest.isEmpty() || (date.isValid() && (!oldestDate.isValid() || date <= oldestDate))) {
      oldest = path;
      oldestDate = date;
    }
  }
  auto answer = [this](bool ok) {
    modem().send(kSmsMajor, kAutoDeleteMinor, 1, ok ? 0 : kFail, {}, kSmsModule);
    if (ok)
      sendCounts();
  };
  if (oldest.isEmpty()) {
    answer(false);
    return;
  }
  remove(oldest, answer);
}
