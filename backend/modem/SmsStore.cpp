/*
 * Keeps the SIM and device (ME) message stores in memory, built from the scenario, mirrors each
 * into its own list file in the modem list folder, and answers the window's read, delete, copy,
 * auto-delete and card requests. The PC list is never held in memory: single edits go through
 * ListFile::update, while arrivals and copies into or out of it go through the PcArrivalQueue,
 * which runs them in turn with its other writes. After a change, the counts (768/98) and the
 * list-ready notice send the window back to read the lists again. failRequests, beforeRequest and
 * afterRequests let a caller inject failures and actions around given requests.
 */
#include "SmsStore.h"

#include "Bundle.h"
#include "ListFile.h"
#include "PcArrivalQueue.h"
#include "SimulatedModem.h"
#include "SmsArrivalRecords.h"
#include "SmsCopyAnswer.h"
#include "SmsMessageKey.h"
#include "SmsRecords.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>
#include <QTimer>
#include <memory>

namespace {
constexpr uint16_t kSmsMajor = 768;
constexpr uint16_t kReceivePositionMinor = 97, kCountsMinor = 98, kReadMinor = 103;
constexpr uint16_t kDeleteMinor = 92, kCopyMinor = 93, kAutoDeleteMinor = 112, kCardReloadMinor = 114,
                   kCardSyncMinor = 115;
constexpr uint8_t kFail = 0xFF;
constexpr int kSmsModule = 5;
constexpr int kPositionSim = 1, kPositionMe = 4;
const char *const kBoxes[] = {"InBox", "OutBox", "DraftBox"};

// Capacities and message counts are bounded so that a scenario cannot overflow a counter.
constexpr int kMaxCapacity = 100000;

// A concatenated record counts one part per entry of its smsInfo list, so three entries count 3; a
// concatenated record whose smsInfo is not a list counts 0.
int partsOf(const QVariantMap &record) {
  if (!record.value(QStringLiteral("concatSmsFlag")).toBool())
    return 1;
  return int(record.value(QStringLiteral("smsInfo")).toList().size());
}

// The capacity falls back to defaultCapacity when the key is missing. In each of the three boxes,
// entries that are not maps are dropped, and keys other than the three boxes are ignored.
QVariantMap storeFromScenario(const QVariantMap &dict, int defaultCapacity) {
  QVariantMap store;
  store.insert(QStringLiteral("Capacity"),
               std::clamp(dict.value(QStringLiteral("Capacity"), defaultCapacity).toInt(), 0, kMaxCapacity));
  for (const char *box : kBoxes) {
    QVariantList records;
    for (const QVariant &r : dict.value(QLatin1String(box)).toList())
      if (r.typeId() == QMetaType::QVariantMap)
        records.append(r);
    store.insert(QLatin1String(box), records);
  }
  return store;
}
} // namespace

SmsStore::SmsStore(SimulatedModem &modem) : ModemPartOf(modem) {
  // The path is looked up each time the queue needs it, so it follows the environment variable and
  // the bundle at that moment.
  queue_ = new PcArrivalQueue([] { return pcListPath(); }, this);
  // Arrivals the PC list refuses are not announced until filed: the program hears that they wait.
  queue_->setOnUnfiled([this](int waiting, bool kept, const QList<QVariantMap> &oldest) {
    SmsArrivalsWaiting told{waiting, kept, {}};
    for (const QVariantMap &record : oldest)
      told.first.append(SmsArrivalsWaiting::of(record));
    modem_.send(kSmsMajor, SmsArrivalsWaiting::kMinor, 0, 0, told.encode(), kSmsModule);
  });
  queue_->setOnEarlierFiled(
      [this] { modem_.send(kSmsMajor, SmsListReady::kMinor, 0, 0, SmsListReady::encode(0), kSmsModule); });
  // Each time the SIM becomes ready, the files, counts, receive position and list-ready notice are
  // published again.
  modem_.onSimReady([this] { publish(); });
  modem_.on(kSmsMajor, kReadMinor, [this](const UIMsg &msg) {
    // The before-action runs even for a request too short to read.
    requestArriving(kReadMinor);
    // A short read request gets no answer.
    if (msg.dataLength < 8)
      return;
    const quint32 position = Payload::u32At(msg, 0), index = Payload::u32At(msg, 4);
    const quint64 key = SmsMessageKey::decode(msg.payload(), SmsMessageKey::kReadKeyAt);
    // Bounding the position and index keeps the int casts in range. A miss is only reported for a
    // request that carries a non-zero key; with key 0 a miss stays silent.
    if (position <= quint32(kPositionMe) && index <= quint32(kMaxCapacity) &&
        !markRead(int(position), int(index), key) && key != 0) {
      // The message the window read is not where it thought: it reads the lists again.
      sendCounts();
      sendListReady();
    }
  });
  modem_.on(kSmsMajor, kDeleteMinor, [this](const UIMsg &msg) {
    requestArriving(kDeleteMinor);
    // The first 12 bytes of the request are echoed in the answer, whatever the result.
    const QByteArray echo = msg.payload().left(12);
    int result = kFail;
    // An injected failure is used up before the length check, so a short request also consumes
    // one.
    if (!takeFailure(kDeleteMinor) && msg.dataLength >= 12) {
      const quint32 position = Payload::u32At(msg, 0), box = Payload::u32At(msg, 4), index = Payload::u32At(msg, 8);
      const quint64 key = SmsMessageKey::decode(msg.payload(), SmsMessageKey::kDeleteKeyAt);
      // A box of at most 6 matches the seven names in boxName.
      if (position <= quint32(kPositionMe) && box <= 6 && index <= quint32(kMaxCapacity))
        result = deleteRecord(int(position), int(box), int(index), key);
    }
    // After-actions run before the answer is sent.
    requestHandled(kDeleteMinor);
    modem_.send(kSmsMajor, kDeleteMinor, 1, quint8(result), echo, kSmsModule);
    // A message gone already: the window reads the lists again, as after a delete.
    if (result == 0 || result == SmsCopyAnswer::kGone) {
      sendCounts();
      sendListReady();
    }
  });
  modem_.on(kSmsMajor, kCopyMinor, [this](const UIMsg &msg) {
    requestArriving(kCopyMinor);
    const QByteArray echo = msg.payload().left(16);
    // Only the PC list's write answers a queued copy into the PC: its refusal is the disk's, and
    // told as such. A copy answered at once failed for the modem or its message.
    const bool toPc = msg.dataLength >= 16 && Payload::u32At(msg, 12) == 0;
    auto answerWith = [this, echo](int result) {
      modem_.send(kSmsMajor, kCopyMinor, 1, quint8(result), echo, kSmsModule);
      if (result == 0)
        sendCounts();
    };
    auto answer = [answerWith](bool ok) { answerWith(ok ? 0 : kFail); };
    auto filed = [answerWith, toPc](bool ok) { answerWith(ok ? 0 : toPc ? SmsCopyAnswer::kNotWritten : kFail); };
    // copyRecord returns 0 or 1, kCopyQueued (answered later through filed or gone), or kCopyGone.
    int copied = 0;
    if (!takeFailure(kCopyMinor) && msg.dataLength >= 16) {
      const quint32 source = Payload::u32At(msg, 0), box = Payload::u32At(msg, 4), index = Payload::u32At(msg, 8),
                    destination = Payload::u32At(msg, 12);
      if (source <= quint32(kPositionMe) && destination <= quint32(kPositionMe) && box <= 6 &&
          index <= quint32(kMaxCapacity))
        copied = copyRecord(int(source), int(box), int(index), int(destination), filed,
                            SmsMessageKey::decode(msg.payload(), SmsMessageKey::kCopyKeyAt), [this, answerWith] {
                              answerWith(SmsCopyAnswer::kGone);
                              sendCounts();
                              sendListReady();
                            });
    }
    requestHandled(kCopyMinor);
    // A copy to the PC list is answered once the list is written; other requests meanwhile.
    if (copied == kCopyGone) {
      answerWith(SmsCopyAnswer::kGone);
      // The window's lists are behind the store: it reads them again.
      sendCounts();
      sendListReady();
    } else if (copied != kCopyQueued)
      answer(copied != 0);
  });
  modem_.on(kSmsMajor, kAutoDeleteMinor, [this](const UIMsg &) {
    // An injected failure is used up before anything is deleted; sendCounts follows only a real
    // deletion.
    const bool ok = !takeFailure(kAutoDeleteMinor) && deleteOldestReadSimMessage();
    modem_.send(kSmsMajor, kAutoDeleteMinor, 1, ok ? 0 : kFail, {}, kSmsModule);
    if (ok)
      sendCounts();
  });
  // Card reloads and syncs change nothing and succeed unless a failure was injected.
  for (uint16_t minor : {kCardReloadMinor, kCardSyncMinor})
    modem_.on(kSmsMajor, minor, [this, minor](const UIMsg &) {
      modem_.send(kSmsMajor, minor, 1, takeFailure(minor) ? kFail : 0, {}, kSmsModule);
    });
}

int SmsStore::queuedArrivals() const {
  return queue_->size();
}

void SmsStore::fileQueuedNow() {
  queue_->fileQueued();
  // A store the disk refused (an arrival on the SIM while it was full) is in its file now, and
  // the program reads it again, rather than at the store's next change.
  const QList<int> refused(unwritten_.cbegin(), unwritten_.cend());
  bool rewritten = false;
  for (int position : refused)
    rewritten = writeStoreFile(position) || rewritten;
  if (rewritten) {
    sendCounts();
    sendListReady();
  }
}

bool SmsStore::waitingForTheList() const {
  return queue_->waitingForTheList();
}

QString SmsStore::modemListDir() {
  // The environment variable wins; otherwise an installed tree gets no folder, and listFile then
  // gives empty paths.
  const QString fromProgram = qEnvironmentVariable("QEL_MODEMLIST_DIR");
  if (!fromProgram.isEmpty())
    return fromProgram;
  // A program without a folder of the user's passes none: the installed tree is everyone's.
  if (Bundle::mainBundle().isInstalledTree())
    return {};
  return Bundle::mainBundle().resourcePath() + QStringLiteral("/ModemList");
}

QString SmsStore::listFile(const QString &name) {
  const QString dir = modemListDir();
  return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
}

// A changed scenario replaces both stores, dropping any delivered, deleted or copied messages and
// any capacity set at run time.
void SmsStore::followScenario() {
  if (followed_ && modem_.scenario() == baseScenario_)
    return;
  followed_ = true;
  baseScenario_ = modem_.scenario();
  // Defaults: receive position 1 (the SIM), clamped to 0..4; SIM capacity 50 and ME capacity 100.
  receivePosition_ = std::clamp(
      baseScenario_.value(QStringLiteral("SMS")).toMap().value(QStringLiteral("ReceivePosition"), 1).toInt(), 0, 4);
  const QVariantMap sms = baseScenario_.value(QStringLiteral("SMS")).toMap();
  sim_ = storeFromScenario(sms.value(QStringLiteral("SIM")).toMap(), 50);
  me_ = storeFromScenario(sms.value(QStringLiteral("ME")).toMap(), 100);
}

// Only the SIM (1) and the device (4) have in-memory stores; the PC (0), position 3 and any other
// value give null.
QVariantMap *SmsStore::storeRef(int position) {
  followScenario();
  if (position == kPositionSim)
    return &sim_;
  if (position == kPositionMe)
    return &me_;
  return nullptr;
}

QVariantMap SmsStore::store(int position) {
  const QVariantMap *s = storeRef(position);
  return s ? *s : QVariantMap();
}

int SmsStore::usedParts(int position) {
  const QVariantMap *s = storeRef(position);
  if (!s)
    return 0;
  int used = 0;
  for (const char *box : kBoxes)
    for (const QVariant &r : s->value(QLatin1String(box)).toList())
      used += partsOf(r.toMap());
  return used;
}

// Only the three box keys in the file are replaced, and other keys are kept. A failed write is
// remembered in unwritten_ so that fileQueuedNow retries it.
bool SmsStore::writeStoreFile(int position) {
  const QVariantMap *s = storeRef(position);
  if (!s)
    return false;
  const QString path =
      listFile(position == kPositionSim ? QStringLiteral("SmsList_Sim.plist") : QStringLiteral("SmsList_ME.plist"));
  const bool written = ListFile::update(path, [&](QVariantMap &dict) {
    for (const char *box : kBoxes)
      dict.insert(QLatin1String(box), s->value(QLatin1String(box)).toList());
    return true;
  });
  if (written)
    unwritten_.remove(position);
  else
    unwritten_.insert(position);
  return written;
}

// The scenario's "PC" dictionary seeds the PC list only when that file does not exist yet; an
// existing list is never overwritten.
void SmsStore::seedPcList() {
  const QVariantMap pc = baseScenario_.value(QStringLiteral("SMS")).toMap().value(QStringLiteral("PC")).toMap();
  if (pc.isEmpty())
    return;
  const QString path = listFile(QStringLiteral("SmsList_PC.plist"));
  if (QFileInfo::exists(path))
    return;
  ListFile::update(path, [&](QVariantMap &dict) {
    // Decided again under the lock: the program may have created the file meanwhile.
    if (QFileInfo::exists(path))
      return false;
    dict = pc;
    return true;
  });
}

// Queued and earlier arrivals are filed and the store files written before the counts and receive
// position, and the list-ready notice goes out last, after all the lists are on disk.
void SmsStore::publish() {
  followScenario();
  queue_->loadEarlier();
  queue_->fileQueued();
  writeStoreFile(kPositionSim);
  writeStoreFile(kPositionMe);
  seedPcList();
  sendCounts();
  modem_.send(kSmsMajor, kReceivePositionMinor, 1, 0, Payload::u32(quint32(receivePosition_)), kSmsModule);
  sendListReady();
}

void SmsStore::sendListReady() {
  modem_.send(kSmsMajor, SmsListReady::kMinor, 1, 0, SmsListReady::encode(1), kSmsModule);
}

// Sixteen bytes, each a u32: SIM capacity, SIM parts used, ME capacity, ME parts used.
void SmsStore::sendCounts() {
  QByteArray counts;
  counts += Payload::u32(quint32(sim_.value(QStringLiteral("Capacity")).toInt()));
  counts += Payload::u32(quint32(usedParts(kPositionSim)));
  counts += Payload::u32(quint32(me_.value(QStringLiteral("Capacity")).toInt()));
  counts += Payload::u32(quint32(usedParts(kPositionMe)));
  modem_.send(kSmsMajor, kCountsMinor, 1, 0, counts, kSmsModule);
}

// Returns whether the message was found, even when it was already read; in that case nothing is
// written but the counts are still sent.
bool SmsStore::markRead(int position, int index, quint64 key) {
  if (index < 0)
    return false;
  bool done = false;
  if (position == 0) {
    const QString path = listFile(QStringLiteral("SmsList_PC.plist"));
    ListFile::update(path, [&](QVariantMap &dict) {
      QVariantList inBox = dict.value(QStringLiteral("InBox")).toList();
      const int at = SmsMessageKey::placeIn(inBox, index, key);
      if (at < 0)
        return false;
      QVariantMap record = inBox.at(at).toMap();
      done = true;
      // When setRead reports no change, the update lambda returns false and the PC file is left as
      // it is.
      if (!SmsRecords::setRead(record))
        return false;
      inBox[at] = record;
      dict.insert(QStringLiteral("InBox"), inBox);
      return true;
    });
  } else if (QVariantMap *s = storeRef(position)) {
    QVariantList inBox = s->value(QStringLiteral("InBox")).toList();
    const int at = SmsMessageKey::placeIn(inBox, index, key);
    if (at >= 0) {
      QVariantMap record = inBox.at(at).toMap();
      if (SmsRecords::setRead(record)) {
        inBox[at] = record;
        s->insert(QStringLiteral("InBox"), inBox);
        writeStoreFile(position);
      }
      done = true;
    }
  }
  if (done)
    sendCounts();
  return done;
}

bool SmsStore::setReceivePosition(int position) {
  followScenario();
  // Position 2 and anything above 4 are refused; 0, 1, 3 and 4 are accepted and announced at once.
  if (position != 0 && position != kPositionSim && position != 3 && position != kPositionMe)
    return false;
  receivePosition_ = position;
  modem_.send(kSmsMajor, kReceivePositionMinor, 1, 0, Payload::u32(quint32(position)), kSmsModule);
  return true;
}

// Only receivePosition_ changes; nothing is sent. For example, code 2 gives position 0 (the PC)
// and code 4 gives position 3, while code 0 restores the scenario's position.
bool SmsStore::followStoreSetting(int code) {
  followScenario();
  // The settings' numbering: 0 the modem's own default, 1 the SIM, 2 the PC, 3 the device memory,
  // 4 the card.
  static const QHash<int, int> kPositionOfCode = {{1, kPositionSim}, {2, 0}, {3, kPositionMe}, {4, 3}};
  if (code == 0) {
    receivePosition_ = std::clamp(
        baseScenario_.value(QStringLiteral("SMS")).toMap().value(QStringLiteral("ReceivePosition"), 1).toInt(), 0, 4);
    return true;
  }
  if (!kPositionOfCode.contains(code))
    return false;
  receivePosition_ = kPositionOfCode.value(code);
  return true;
}

int SmsStore::receivePosition() {
  followScenario();
  return receivePosition_;
}

bool SmsStore::setStore(int position, const QVariantMap &boxes) {
  QVariantMap *s = storeRef(position);
  if (!s)
    return false;
  // The boxes go through the same filtering as the scenario. The old capacity is put back
  // afterwards because a "Capacity" key in the boxes map would otherwise replace it.
  QVariantMap replaced = storeFromScenario(boxes, s->value(QStringLiteral("Capacity")).toInt());
  replaced.insert(QStringLiteral("Capacity"), s->value(QStringLiteral("Capacity")));
  *s = replaced;
  publish();
  return true;
}

bool SmsStore::setCapacity(int position, int capacity) {
  QVariantMap *s = storeRef(position);
  if (!s || capacity < 0 || capacity > kMaxCapacity)
    return false;
  s->insert(QStringLiteral("Capacity"), capacity);
  publish();
  return true;
}

// Builds a one-part record, unconcatenated and with stat 0, which the auto-delete skips. It
// succeeds only when the record lands where asked, or is queued for the PC when the PC was asked
// for. A full store, or a position without a store such as 3, gives false.
bool SmsStore::deliver(int position, const QString &number, const QString &text) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QVariantMap part;
  part.insert(QStringLiteral("messagetext"), text);
  part.insert(QStringLiteral("mobilephone"), number);
  part.insert(QStringLiteral("date"), now);
  part.insert(QStringLiteral("stat"), 0);
  part.insert(QStringLiteral("sca"), QString());
  part.insert(QStringLiteral("pdu"), QString());
  part.insert(QStringLiteral("pid"), 0);
  part.insert(QStringLiteral("dcs"), 0);
  part.insert(QStringLiteral("box"), 0);
  part.insert(QStringLiteral("index"), 0);
  QVariantMap summary;
  summary.insert(QStringLiteral("mobilephone"), number);
  summary.insert(QStringLiteral("username"), number);
  summary.insert(QStringLiteral("date"), now);
  summary.insert(QStringLiteral("stat"), 0);
  QVariantMap record;
  record.insert(QStringLiteral("concatSmsFlag"), false);
  record.insert(QStringLiteral("concatSmsInfo"), summary);
  record.insert(QStringLiteral("smsInfo"), part);
  if (position != 0 && !hasRoom(position, 1))
    return false;
  const int stored = storeArrival(position, record, 1);
  return stored == position || (position == 0 && stored == kQueued);
}

bool SmsStore::hasRoom(int position, int parts) {
  QVariantMap *s = storeRef(position);
  // For example, with capacity 50 and 49 parts used, two more parts make 51, so there is no room.
  return s && usedParts(position) + parts <= s->value(QStringLiteral("Capacity")).toInt();
}

QString SmsStore::pcListPath() {
  return listFile(QStringLiteral("SmsList_PC.plist"));
}

// Any non-zero position without room, including one with no in-memory store, is queued under
// kFullSimPosition. Position 0 is queued for the PC, and either queued case returns kQueued.
// Otherwise the record is prepended to the InBox, which keeps the newest first. filed is handed
// only to the queue, so a direct store never calls it.
int SmsStore::storeArrival(int position, const QVariantMap &record, int parts, std::function<void(int)> filed) {
  int stored = position;
  if (position != 0 && !hasRoom(position, parts))
    stored = kFullSimPosition;
  if (stored == 0 || stored == kFullSimPosition || !storeRef(stored)) {
    stored = stored == kFullSimPosition ? stored : 0;
    // Kept on disk first (a record's worth of writing), so that the backend's end at any later
    // moment does not lose it; the list itself, which may be large, is written beside the
    // requests, behind the arrivals already waiting so that it keeps the order they came in.
    queue_->add(record, stored, std::move(filed));
    return kQueued;
  }
  QVariantMap *s = storeRef(stored);
  QVariantList inBox = s->value(QStringLiteral("InBox")).toList();
  inBox.prepend(record);
  s->insert(QStringLiteral("InBox"), inBox);
  writeStoreFile(stored);
  sendCounts();
  return stored;
}

// ---- managing stored messages ----

namespace {
const QString kPcListName = QStringLiteral("SmsList_PC.plist");

QString boxName(int box) {
  static const char *const names[] = {"InBox",      "OutBox",       "DraftBox",    "DELIVERY_REPORTBOX",
                                      "DeletedBox", "ImportantBox", "BroadCastBox"};
  return box >= 0 && box < 7 ? QLatin1String(names[box]) : QString();
}
} // namespace

// Counts down per request: after failRequests(92, 2) the next two deletes fail, and the entry is
// erased when it reaches zero.
bool SmsStore::takeFailure(int minor) {
  auto it = failures_.find(minor);
  if (it == failures_.end() || *it <= 0)
    return false;
  if (--*it == 0)
    failures_.erase(it);
  return true;
}

void SmsStore::afterRequests(int minor, int count, std::function<void()> action) {
  if (count <= 0 || !action)
    return;
  // Several actions can wait on one minor, each with its own count, which is capped at
  // kMaxCapacity.
  afterRequests_[minor].append({std::min(count, kMaxCapacity), std::move(action)});
}

bool SmsStore::deleteByAnotherProgram(int position, int box, int index) {
  // No key is given, so the index alone picks the record; the PC (position 0) is refused because
  // it has no in-memory store.
  if (!storeRef(position) || deleteRecord(position, box, index) != 0)
    return false;
  sendCounts();
  sendListReady();
  return true;
}

void SmsStore::beforeRequest(int minor, std::function<void()> action) {
  if (action)
    beforeRequests_.insert(minor, std::move(action));
  else
    beforeRequests_.remove(minor);
}

void SmsStore::requestArriving(int minor) {
  // take removes the action, so it runs for one request only; registering again replaces any
  // action still waiting.
  if (const std::function<void()> action = beforeRequests_.take(minor))
    action();
}

void SmsStore::requestHandled(int minor) {
  auto it = afterRequests_.find(minor);
  if (it == afterRequests_.end())
    return;
  QList<std::function<void()>> due;
  // Walks backwards so that takeAt does not shift entries not yet visited, and prepends so that
  // due actions keep their registration order. They run only after the list is updated, so an
  // action that registers new ones is not counted down by this request.
  for (qsizetype i = it->size() - 1; i >= 0; --i)
    if (--(*it)[i].remaining <= 0)
      due.prepend(it->takeAt(i).action);
  if (it->isEmpty())
    afterRequests_.erase(it);
  for (const auto &action : due)
    action();
}

void SmsStore::failRequests(int minor, int count) {
  if (count <= 0)
    failures_.remove(minor);
  else
    failures_.insert(minor, std::min(count, kMaxCapacity));
}

int SmsStore::deleteRecord(int position, int box, int index, quint64 key) {
  const QString boxKey = boxName(box);
  if (boxKey.isEmpty() || index < 0)
    return kFail;
  if (position == 0) {
    int result = kFail;
    ListFile::update(listFile(kPcListName), [&](QVariantMap &dict) {
      QVariantList list = dict.value(boxKey).toList();
      const int at = SmsMessageKey::placeIn(list, index, key);
      if (at < 0) {
        // A miss is reported as gone only when the request carried a non-zero key.
        result = key != 0 ? SmsCopyAnswer::kGone : kFail;
        return false;
      }
      list.removeAt(at);
      dict.insert(boxKey, list);
      result = 0;
      return true;
    });
    return result;
  }
  QVariantMap *s = storeRef(position);
  // The modem stores hold only the first three boxes.
  if (!s || box > 2)
    return kFail;
  QVariantList list = s->value(boxKey).toList();
  const int at = SmsMessageKey::placeIn(list, index, key);
  if (at < 0)
    return key != 0 ? SmsCopyAnswer::kGone : kFail;
  list.removeAt(at);
  s->insert(boxKey, list);
  writeStoreFile(position);
  return 0;
}

void SmsStore::fileOnPc(const QString &box, const QVariantMap &record, std::function<void(bool)> done) {
  queue_->addTo(box, record, std::move(done));
}

void SmsStore::writeOnPc(std::function<bool(const QString &)> write, std::function<void(bool)> done) {
  queue_->addWrite(std::move(write), std::move(done));
}

int SmsStore::copyRecord(int sourcePosition, int box, int index, int destination, std::function<void(bool)> filed,
                         quint64 messageKey, std::function<void()> gone) {
  const QString key = boxName(box);
  // Copying within one position is refused, as is an unknown box or a negative index.
  if (key.isEmpty() || index < 0 || sourcePosition == destination)
    return false;
  if (sourcePosition == 0) {
    // The PC list may hold a million messages: it is read on the filing's thread, in turn with
    // the writes, and the copy answered from there.
    auto found = std::make_shared<QVariantMap>();
    auto isGone = std::make_shared<bool>(false);
    const std::shared_ptr<ListFile::Cache> source = pcCopySource_;
    queue_->addWrite(
        [found, isGone, key, index, messageKey, source](const QString &path) {
          QVariantMap dict;
          source->read(path, &dict);
          const QVariantList list = dict.value(key).toList();
          const int at = SmsMessageKey::placeIn(list, index, messageKey);
          *isGone = at < 0 && messageKey != 0;
          *found = list.value(at).toMap();
          return true;
        },
        [this, found, isGone, box, destination, filed, gone](bool) {
          dropPcCopySourceLater();
          if (*isGone && gone) {
            gone();
            return;
          }
          // The destination cannot be 0 here, because a PC-to-PC copy was refused above, so
          // copyFound answers at once and filed gets its result.
          const int copied = copyFound(*found, box, destination, filed);
          if (copied != kCopyQueued && filed)
            filed(copied != 0);
        });
    return kCopyQueued;
  }
  QVariantMap record;
  // An unknown source position, such as 3, leaves the record empty, and copyFound then refuses the
  // copy.
  if (QVariantMap *s = storeRef(sourcePosition)) {
    const QVariantList listed = s->value(key).toList();
    const int at = SmsMessageKey::placeIn(listed, index, messageKey);
    if (at < 0)
      return kCopyGone;
    record = listed.at(at).toMap();
  }
  return copyFound(record, box, destination, std::move(filed));
}

void SmsStore::dropPcCopySourceLater() {
  // One single-shot timer, restarted by each PC copy, so the cache is cleared two seconds after
  // the last one.
  if (!pcCopySourceDrop_) {
    pcCopySourceDrop_ = new QTimer(this);
    pcCopySourceDrop_->setSingleShot(true);
    pcCopySourceDrop_->setInterval(2000);
    connect(pcCopySourceDrop_, &QTimer::timeout, this, [this] {
      // Let go of on the filing's thread, in turn with the copies that read it.
      const std::shared_ptr<ListFile::Cache> source = pcCopySource_;
      // Queued as a write so that the clearing runs after any reads already queued; no completion
      // is needed.
      queue_->addWrite(
          [source](const QString &) {
            source->clear();
            return true;
          },
          {});
    });
  }
  pcCopySourceDrop_->start();
}

int SmsStore::copyFound(QVariantMap record, int box, int destination, std::function<void(bool)> filed) {
  const QString key = boxName(box);
  // A flat PC draft has no message parts a modem store could hold.
  if (record.isEmpty() || (destination != 0 && !record.contains(QStringLiteral("smsInfo"))))
    return false;
  // Only the stored form of the record is copied.
  record = SmsRecords::stored(record);
  if (destination == 0) {
    queue_->addCopy(key, record, std::move(filed));
    return kCopyQueued;
  }
  QVariantMap *target = storeRef(destination);
  // The capacity counts the record's parts; for example, a three-part record into a store with two
  // parts free is refused.
  if (!target || box > 2 ||
      usedParts(destination) + partsOf(record) > target->value(QStringLiteral("Capacity")).toInt())
    return false;
  QVariantList list = target->value(key).toList();
  list.prepend(record);
  target->insert(key, list);
  writeStoreFile(destination);
  return true;
}

bool SmsStore::deleteOldestReadSimMessage() {
  QVariantMap *s = storeRef(kPositionSim);
  QVariantList inBox = s->value(QStringLiteral("InBox")).toList();
  qsizetype oldest = -1;
  QDateTime oldestDate;
  for (qsizetype i = 0; i < inBox.size(); ++i) {
    const QVariantMap record = inBox.at(i).toMap();
    const QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
    // Records whose summary stat is 0 are skipped.
    if (summary.value(QStringLiteral("stat")).toInt() == 0)
      continue;
    const QDateTime date = summary.value(QStringLiteral("date")).toDateTime();
    // Newest first in the list: on equal dates the later entry is the older one.
    if (oldest < 0 || (date.isValid() && (!oldestDate.isValid() || date <= oldestDate))) {
      oldest = i;
      oldestDate = date;
    }
  }
  if (oldest < 0)
    return false;
  inBox.removeAt(oldest);
  s->insert(QStringLiteral("InBox"), inBox);
  writeStoreFile(kPositionSim);
  return true;
}
