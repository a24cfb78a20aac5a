#include "CallRecordStore.h"

#include "Plist.h"
#include "PlistArrayFile.h"
#include "PlistList.h"
#include "SafeFile.h"
#include "SharedRecord.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QtDebug>
#include <algorithm>
#include <cstring>
#include <utility>

CallRecordStore::CallRecordStore(QString path) : path_(std::move(path)) {
  writer_.setMaxThreadCount(1);
}

CallRecordStore::~CallRecordStore() {
  // A write handed over is finished: the file is never left to a thread that outlives the store.
  writer_.waitForDone();
}

void CallRecordStore::setPath(const QString &path) {
  waitForWrites();
  pending_.cancel();
  path_ = path;
  take(FileRead());
}

CallRecordStore::FileRead CallRecordStore::readFile(const QString &path) {
  FileRead read;
  if (path.isEmpty() || !QFileInfo::exists(path))
    return read;
  const ListFile::Identity before = ListFile::identityOf(path);
  QVariant root;
  // Read as large as the message lists: a long call log is no damaged one.
  const Plist::ListRead result = Plist::readList(path, &root);
  if (result == Plist::ListRead::Missing)
    return read;
  bool repaired = false;
  if (result == Plist::ListRead::Damaged) {
    // A new record is written in place at the end: a machine that went down in that write can
    // leave the last record torn; the whole records before it are the log.
    QByteArray bytes;
    repaired = SafeFile::readRegular(path, &bytes, SafeFile::kListMaxReadBytes) == SafeFile::ReadResult::Read &&
               PlistArrayFile::readRepaired(bytes, &root);
    if (repaired)
      qWarning() << "CallRecordStore: the call log" << path << "was torn by a crash; its whole records are kept";
  }
  if ((result != Plist::ListRead::Read && !repaired) || root.typeId() != QMetaType::QVariantList) {
    read.unreadable = true;
    read.tooLarge = result == Plist::ListRead::TooLarge;
    return read;
  }
  const QVariantList all = root.toList();
  root = QVariant();
  read.records.reserve(all.size());
  for (const QVariant &v : all) {
    if (v.typeId() != QMetaType::QVariantMap)
      continue;
    read.records << v;
    read.kinds[kindOf(v)] << v;
  }
  read.sameNumber.build(read.records);
  // The plug-in's list is a list of its own: one that shared the store's would make the store copy
  // the whole log at its next record, on the main thread.
  read.handOut = QVariantList(read.records.cbegin(), read.records.cend());
  // Only a file that kept its identity through the read is the one these records came from (a
  // repaired one is written whole at the next change).
  if (const ListFile::Identity after = ListFile::identityOf(path); !repaired && after == before) {
    read.identity = after;
    // Found by the tags alone, in blocks: no second copy of a long log is held.
    read.offsetsKnown =
        read.records.size() == all.size() && PlistArrayFile::elementOffsets(path, after, all.size(), &read.offsets);
  }
  return read;
}

QString CallRecordStore::kindOf(const QVariant &record) {
  // Read in place: a copy of every record's map costs more than the look-up on a long log.
  return static_cast<const QVariantMap *>(record.constData())->value(QStringLiteral("callType")).toString();
}

void CallRecordStore::take(FileRead read) {
  waitForWrites();
  records_ = std::move(read.records);
  // Each kind's list keeps its place: emptied or filled, never replaced.
  for (auto &[kind, list] : kinds_)
    list.clear();
  for (auto &[kind, list] : read.kinds)
    kinds_[kind] = std::move(list);
  handOut_ = std::move(read.handOut);
  handOutReady_ = handOut_.size() == records_.size();
  unreadable_ = read.unreadable;
  file_.read(read.identity, std::move(read.offsets), read.offsetsKnown);
  sameNumber_ = std::move(read.sameNumber);
  if (unreadable_)
    qWarning() << "CallRecordStore: the call log" << path_
               << (read.tooLarge ? "is too large to read" : "cannot be read") << "; it is kept aside at the next write";
}

void CallRecordStore::load() {
  waitForWrites();
  pending_.cancel();
  take(readFile(path_));
}

void CallRecordStore::loadInBackground(QObject *context, std::function<void()> done, bool held) {
  pending_.start([path = path_] { return readFile(path); }, context,
                 [this, done = std::move(done)] {
                   // Taken now unless a call that needed the records took it earlier.
                   if (pending_.pending())
                     take(pending_.take());
                   if (done)
                     done();
                 },
                 held);
}

bool CallRecordStore::save() {
  settle();
  waitForWrites();
  return writeNow();
}

void CallRecordStore::saveBeside(QObject *context, std::function<void(bool saved)> done) {
  settle();
  waitForWrites();
  ++writing_;
  writer_.start([this, context, done = std::move(done)] {
    const bool saved = writeNow();
    // Posted to the context: an object deleted meanwhile takes the call with it.
    if (done && context)
      QMetaObject::invokeMethod(
          context, [done, saved] { done(saved); }, Qt::QueuedConnection);
    --writing_;
  });
}

bool CallRecordStore::writeNow() {
  lastSaveAppended_ = false;
  if (path_.isEmpty())
    return false;
  if (unreadable_) {
    // A log we could not read may still be the user's data: keep it under another name.
    const QString aside = path_ + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (QFile::exists(path_) && !QFile::rename(path_, aside)) {
      qWarning() << "CallRecordStore: cannot move the unreadable call log aside; not overwriting it";
      return false;
    }
    qWarning() << "CallRecordStore: the unreadable call log was moved to" << aside;
    setAsidePath_ = aside;
    unreadable_ = false;
    file_.changedWhole();
  }
  // In place: the new records put at the end of the file as it was left here, the rest left
  // unread, and then the records they replace blanked.
  if (file_.saveInPlace(path_, [this](qsizetype count) { return records_.mid(records_.size() - count); })) {
    lastSaveAppended_ = true;
    return true;
  }
  const QByteArray document = Plist::toXml(records_);
  if (document.isEmpty() || !SafeFile::writeAtomically(path_, document, QFileDevice::Permissions()))
    return false;
  file_.wroteWhole(path_, document, records_.size());
  return true;
}

QVariantList CallRecordStore::handOut() const {
  settle();
  if (handOutReady_) {
    handOutReady_ = false;
    return std::exchange(handOut_, {});
  }
  return QVariantList(records_.cbegin(), records_.cend());
}

const QVariantList &CallRecordStore::kindList(const QString &callType) const {
  settle();
  return kinds_[callType];
}

namespace {
const QVariantMap &mapOf(const QVariant &record) {
  return *static_cast<const QVariantMap *>(record.constData());
}
} // namespace

CallRecordStore::Replacement CallRecordStore::replacementFor(const QVariantMap &record) const {
  settle();
  Replacement found;
  const qsizetype at = sameNumber_.earliest(QVariant(record));
  if (at >= 0 && at < records_.size()) {
    const int i = int(at);
    const QVariantMap &r = mapOf(records_.at(i));
    found.index = i;
    found.kind = kindOf(records_.at(i));
    found.record = records_.at(i);
    // The same record in its kind's list: the same map, found by identity, not by comparing maps.
    const QVariantList &kind = kinds_[found.kind];
    for (qsizetype row = 0; row < kind.size(); ++row) {
      if (kind.at(row).typeId() == QMetaType::QVariantMap && mapOf(kind.at(row)).isSharedWith(r)) {
        found.kindRow = row;
        break;
      }
    }
  }
  return found;
}

void CallRecordStore::remove(const Replacement &replacement) {
  waitForWrites();
  const int i = replacement.index;
  if (i < 0 || i >= records_.size())
    return;
  QVariantList &kind = kinds_[replacement.kind];
  if (replacement.kindRow >= 0 && replacement.kindRow < kind.size())
    kind.removeAt(replacement.kindRow);
  else
    kind.removeOne(records_.at(i));
  file_.removing({i}, records_.size(), [this](qsizetype at) { return records_.at(at); });
  if (i >= records_.size() - newSinceMark_ && newSinceMark_ > 0)
    --newSinceMark_;
  removeFromLog({i});
  // The copy to hand out follows one record's change as the log does: made again, it would be a
  // copy of the whole log on the main thread (a quarter of a second at a million calls).
  if (handOutReady_)
    handOut_.removeAt(i);
}

void CallRecordStore::append(const QVariantMap &record) {
  settle();
  waitForWrites();
  records_ << record;
  sameNumber_.append(records_.last());
  kinds_[kindOf(records_.last())] << records_.last();
  file_.added();
  if (newSinceMark_ >= 0)
    ++newSinceMark_;
  if (handOutReady_)
    handOut_ << records_.last();
}

int CallRecordStore::add(const QVariantMap &record, bool sameNumberOnce, QVariant *replaced) {
  settle();
  waitForWrites();
  Replacement found;
  if (sameNumberOnce)
    found = replacementFor(record);
  if (found.index >= 0) {
    if (replaced)
      *replaced = found.record;
    remove(found);
  }
  append(record);
  return found.index;
}

void CallRecordStore::removeEqual(const QVariantMap &record) {
  settle();
  waitForWrites();
  const QVariant doomed(record);
  followMarkAcross([&doomed](const QVariant &r) { return r == doomed; });
  QList<qsizetype> at;
  for (qsizetype i = 0; i < records_.size(); ++i)
    if (records_.at(i) == doomed)
      at << i;
  if (!at.isEmpty()) {
    removeFromLogAndFile(at);
    kinds_[kindOf(doomed)].removeAll(doomed);
  }
}

namespace {
// What two equal records share, to find the candidates of a record without comparing every map.
QString shortKeyOf(const QVariant &record) {
  if (record.typeId() != QMetaType::QVariantMap)
    return QString();
  const QVariantMap &map = *static_cast<const QVariantMap *>(record.constData());
  return map.value(QStringLiteral("mobilephone")).toString() + QChar(0x1f) +
         map.value(QStringLiteral("callType")).toString();
}

bool equalToOneOf(const QVariant &record, const QMultiHash<QString, QVariant> &doomed) {
  const QString key = shortKeyOf(record);
  for (auto it = doomed.constFind(key); it != doomed.cend() && it.key() == key; ++it)
    if (it.value() == record)
      return true;
  return false;
}

// `list` less the records equal to one of `doomed`; whether any went.
bool removeAllOf(QVariantList &list, const QMultiHash<QString, QVariant> &doomed) {
  QVariantList kept;
  kept.reserve(list.size());
  bool removed = false;
  for (const QVariant &record : std::as_const(list)) {
    if (equalToOneOf(record, doomed))
      removed = true;
    else
      kept << record;
  }
  if (removed)
    list = std::move(kept);
  return removed;
}
} // namespace

void CallRecordStore::removeEqual(const QVariantList &records) {
  settle();
  waitForWrites();
  if (records.isEmpty())
    return;
  QMultiHash<QString, QVariant> doomed;
  QSet<QString> kinds;
  for (const QVariant &record : records) {
    doomed.insert(shortKeyOf(record), record);
    kinds.insert(kindOf(record));
  }
  followMarkAcross([&doomed](const QVariant &r) { return equalToOneOf(r, doomed); });
  QList<qsizetype> at;
  for (qsizetype i = 0; i < records_.size(); ++i)
    if (equalToOneOf(records_.at(i), doomed))
      at << i;
  if (at.isEmpty())
    return;
  removeFromLogAndFile(at);
  for (const QString &kind : std::as_const(kinds))
    if (auto it = kinds_.find(kind); it != kinds_.end())
      removeAllOf(it->second, doomed);
}

const void *CallRecordStore::identityOf(const QVariant &record) {
  return SharedRecord::identityOf(record);
}

QList<qsizetype> CallRecordStore::removeRecords(const QVariantList &chosen) {
  settle();
  waitForWrites();
  QList<qsizetype> at;
  QSet<const void *> doomed;
  QSet<QString> kinds;
  for (const QVariant &record : chosen) {
    if (const void *id = identityOf(record)) {
      doomed.insert(id);
      kinds.insert(kindOf(record));
    }
  }
  if (doomed.isEmpty())
    return at;
  for (qsizetype i = 0; i < records_.size() && at.size() < doomed.size(); ++i)
    if (doomed.contains(identityOf(records_.at(i))))
      at << i;
  if (at.isEmpty())
    return at;
  if (newSinceMark_ > 0) {
    const qsizetype firstNew = records_.size() - newSinceMark_;
    for (const qsizetype i : std::as_const(at))
      if (i >= firstNew)
        --newSinceMark_;
  }
  const auto isDoomed = [&doomed](const QVariant &r) { return doomed.contains(identityOf(r)); };
  for (const QString &kind : std::as_const(kinds))
    if (auto it = kinds_.find(kind); it != kinds_.end())
      it->second.removeIf(isDoomed);
  removeFromLogAndFile(at);
  return at;
}

void CallRecordStore::clear() {
  settle();
  waitForWrites();
  records_.clear();
  sameNumber_.clear();
  for (auto &[kind, list] : kinds_)
    list.clear();
  file_.changedWhole();
  handOutReady_ = false;
  if (newSinceMark_ > 0)
    newSinceMark_ = 0;
}

void CallRecordStore::removeFromLog(const QList<qsizetype> &at) {
  sameNumber_.remove(at, records_);
  removePlaces(records_, at);
}

void CallRecordStore::removeFromLogAndFile(const QList<qsizetype> &at) {
  // The file: a record written there is blanked where it lies, one never written just goes.
  file_.removing(at, records_.size(), [this](qsizetype i) { return records_.at(i); });
  removeFromLog(at);
  // The copy to hand out follows the log, as it does for one record replaced.
  if (handOutReady_)
    removePlaces(handOut_, at);
}

void CallRecordStore::markSeen() {
  settle();
  newSinceMark_ = 0;
}

template <typename Removed> void CallRecordStore::followMarkAcross(const Removed &removed) {
  if (newSinceMark_ <= 0)
    return;
  qsizetype kept = 0;
  for (qsizetype i = records_.size() - newSinceMark_; i < records_.size(); ++i)
    if (!removed(records_.at(i)))
      ++kept;
  newSinceMark_ = kept;
}

void CallRecordStore::clearSeen() {
  settle();
  waitForWrites();
  const qsizetype newer = std::min(std::exchange(newSinceMark_, -1), records_.size());
  if (newer <= 0) {
    clear();
    return;
  }
  sameNumber_.keepLast(newer, records_);
  records_ = records_.mid(records_.size() - newer);
  // Each kind's list keeps its place: emptied, then given the records kept.
  for (auto &[kind, list] : kinds_)
    list.clear();
  for (const QVariant &record : std::as_const(records_))
    kinds_[kindOf(record)] << record;
  file_.changedWhole();
  handOutReady_ = false;
}

QVariantList CallRecordStore::recordsOfType(const QString &callType) const {
  settle();
  const auto it = kinds_.find(callType);
  return it == kinds_.end() ? QVariantList() : it->second;
}
