#include "DialRecordStore.h"

#include "DialRecordFile.h"
#include "PlistArrayFile.h"
#include "QelFileManager.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A log of this many records or more has its read's freed memory handed back to the system.
constexpr qsizetype kHandBackFromRecords = 10000;
// Connections a run may add before the list held grows.
constexpr qsizetype kRoomForNewRecords = 256;

qint64 localMs(const QDate &date, const QTime &time, const QTimeZone &zone) {
  return QDateTime(date, time, zone).toMSecsSinceEpoch();
}

} // namespace

RecordWindow periodWindow(const QDate &first, const QDate &last, const QTimeZone &zone) {
  return {localMs(first, QTime(0, 0, 0), zone), localMs(last, QTime(23, 59, 59), zone)};
}

RecordWindow dayWindow(const QDate &today, const QTimeZone &zone) {
  return periodWindow(today, today, zone);
}

RecordWindow monthWindow(const QDate &today, const QTimeZone &zone) {
  const QDate first(today.year(), today.month(), 1);
  return periodWindow(first, first.addDays(30), zone);
}

RecordWindow yearWindow(const QDate &today, const QTimeZone &zone) {
  return periodWindow(QDate(today.year(), 1, 1), QDate(today.year(), 12, 31), zone);
}

quint64 DialRecordStore::nextId() {
  static quint64 next = 0;
  return ++next;
}

// What one read of the file found; made on whichever thread reads.
DialRecordStore::DialRecordStore() {
  writer_.setMaxThreadCount(1);
}

DialRecordStore::DialRecordStore(const QString &path) : DialRecordStore() {
  setPath(path);
}

DialRecordStore::~DialRecordStore() {
  // A write handed over is finished: the file is never left to a thread that outlives the store.
  writer_.waitForDone();
}

void DialRecordStore::setPath(const QString &path) {
  settle();
  waitForWrites();
  if (path == path_ && loaded_)
    return;
  path_ = path;
  ++generation_;
  records_.clear();
  totals_ = {};
  loaded_ = false;
  unsaved_ = false;
  unreadable_ = false;
  file_.forget();
}

bool DialRecordStore::fileChanged() const {
  return !(ListFile::identityOf(path_) == file_.identity());
}

bool DialRecordStore::refresh() {
  settle();
  waitForWrites();
  // Unsaved records are newer than the file: never trade them for what it holds.
  if (unsaved_ || (loaded_ && !fileChanged()))
    return false;
  reload();
  return true;
}

DialRecordStore::FileRead DialRecordStore::readFile(const QString &path, qint64 maxBytes) {
  FileRead read;
  const QFileInfo info(path);
  read.identity = ListFile::identityOf(path);
  QFile file(path);
  if (path.isEmpty() || !file.exists())
    return read;
  // Read at most one byte past the limit: a file that grew after its size was looked at is
  // refused like one that was too large from the start.
  QByteArray bytes;
  const bool opened = info.isFile() && file.open(QIODevice::ReadOnly);
  if (opened && file.size() <= maxBytes)
    bytes = file.read(maxBytes + 1);
  read.tooLarge = opened && (file.size() > maxBytes || bytes.size() > maxBytes);
  bool parsed = opened && !read.tooLarge && file.error() == QFileDevice::NoError;
  if (parsed && !DialRecordFile::parse(bytes, &read.records)) {
    // A new record is written in place at the end: a machine that went down in that write can
    // leave the last record torn; the whole records before it are the records.
    QVariant root;
    parsed = read.repaired = PlistArrayFile::readRepaired(bytes, &root);
    if (parsed) {
      qWarning() << "DialRecordStore:" << path << "was torn by a crash; its whole records are kept";
      const QVariantList list = root.toList();
      read.records.reserve(list.size());
      for (const QVariant &item : list)
        if (item.typeId() == QMetaType::QVariantMap)
          read.records.append(DialRecord::fromMap(item.toMap()));
    }
  }
  // Only a file that kept its identity through the read is the one these records came from.
  if (parsed && !read.repaired && ListFile::identityOf(path) == read.identity)
    read.offsetsKnown = PlistArrayFile::elementOffsets(bytes, read.records.size(), &read.offsets);
  if (!parsed) {
    if (read.tooLarge)
      qWarning() << "DialRecordStore: refused" << path << "of" << file.size() << "bytes, more than" << maxBytes;
    else
      qWarning() << "DialRecordStore: cannot read" << path;
    read.unreadable = true;
    read.records.clear();
  }
  return read;
}

void DialRecordStore::take(FileRead read) {
  waitForWrites();
  loaded_ = true;
  unreadable_ = read.unreadable;
  tooLarge_ = read.tooLarge;
  file_.read(read.identity, std::move(read.offsets), read.offsetsKnown, read.repaired);
  for (DialRecord &r : read.records)
    r.id = nextId();
  records_ = std::move(read.records);
  // Room for a run's connections: the first record added would otherwise move every record read.
  records_.reserve(records_.size() + kRoomForNewRecords);
  recomputeTotals();
}

void DialRecordStore::reload() {
  settle();
  take(readFile(path_, maxFileBytes_));
}

void DialRecordStore::reloadInBackground(QObject *context, std::function<void()> done, bool held) {
  settle();
  waitForWrites();
  pending_.start(
      [path = path_, maxBytes = maxFileBytes_] {
        FileRead read = readFile(path, maxBytes);
#ifdef __GLIBC__
        // The file's text and the list's growth were freed on this thread's heap: handed back
        // here, they do not stay resident for the whole run. Not where the records are taken:
        // the trim walks every heap, and on the main thread it held the window's first turns
        // after it showed. A short log leaves nothing worth the walk.
        if (read.records.size() >= kHandBackFromRecords)
          malloc_trim(0);
#endif
        return read;
      },
      context,
      [this, done = std::move(done)] {
        settle();
        if (done)
          done();
      },
      held);
}

void DialRecordStore::releaseBackgroundRead() {
  pending_.release();
}

void DialRecordStore::takePending() {
  take(pending_.take());
}

void DialRecordStore::recomputeTotals() {
  ++generation_;
  RecordSums sums;
  for (const DialRecord &r : records_) {
    sums.receiveKB += r.receiveKB;
    sums.sendKB += r.sendKB;
    sums.seconds += r.connectTime;
  }
  totals_ = sums;
}

bool DialRecordStore::save() {
  settle();
  waitForWrites();
  const bool written = writeNow();
  tell(written);
  return written;
}

void DialRecordStore::saveBeside() {
  settle();
  waitForWrites();
  ++writing_;
  writer_.start([this, context = beside_] {
    const bool written = writeNow();
    // Posted to the context: an object deleted meanwhile takes the call with it.
    if (context)
      QMetaObject::invokeMethod(
          context.data(), [this, written] { tell(written); }, Qt::QueuedConnection);
    --writing_;
  });
}

void DialRecordStore::writeCopy(const QString &path, DialRecordList records) {
  const auto write = [path, records = std::move(records)] {
    if (!QelFileManager::writeToFile(path, DialRecordFile::toXml(records)))
      qWarning() << "DialRecordStore: cannot write" << path;
  };
  if (!beside_) {
    write();
    return;
  }
  ++writing_;
  writer_.start([this, write] {
    write();
    --writing_;
  });
}

bool DialRecordStore::commit() {
  if (!beside_)
    return save();
  saveBeside();
  return true;
}

void DialRecordStore::tell(bool written) {
  if (saveWatcher_)
    saveWatcher_(written);
}

bool DialRecordStore::writeNow() {
  lastSaveInPlace_ = false;
  if (path_.isEmpty())
    return false;
  if (unreadable_ && QFileInfo::exists(path_)) {
    // Never let a new list replace a file we could not read: keep it for the user.
    const QString aside = path_ + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (!QFile::rename(path_, aside)) {
      qWarning() << "DialRecordStore: cannot set aside the unreadable" << path_;
      unsaved_ = true;
      return false;
    }
    qWarning() << "DialRecordStore: unreadable" << path_ << "set aside as" << aside;
    setAsidePath_ = aside;
    unreadable_ = false;
    file_.changedWhole();
  }
  // In place: the new records put at the end of the file as it was left here, the rest left
  // unread, and then the removed ones blanked.
  const auto added = [this](qsizetype count) {
    QVariantList elements;
    elements.reserve(count);
    for (qsizetype i = records_.size() - count; i < records_.size(); ++i)
      elements.append(records_.at(i).toMap());
    return elements;
  };
  if (file_.saveInPlace(path_, added)) {
    lastSaveInPlace_ = true;
    unsaved_ = false;
    loaded_ = true;
    return true;
  }
  // Nothing changed since the file was last left as it is.
  if (!file_.hasChanges() && file_.isAsLeft(path_)) {
    unsaved_ = false;
    loaded_ = true;
    return true;
  }
  const QByteArray document = DialRecordFile::toXml(records_);
  if (!QelFileManager::writeToFile(path_, document)) {
    qWarning() << "DialRecordStore: cannot write" << path_ << "- the records are kept for the next write";
    unsaved_ = true;
    return false;
  }
  file_.wroteWhole(path_, document, records_.size());
  unsaved_ = false;
  loaded_ = true;
  return true;
}

bool DialRecordStore::append(DialRecord record) {
  settle();
  waitForWrites();
  refresh();
  record.id = nextId();
  totals_.receiveKB += record.receiveKB;
  totals_.sendKB += record.sendKB;
  totals_.seconds += record.connectTime;
  records_.append(std::move(record));
  file_.added();
  ++generation_;
  return commit();
}

bool DialRecordStore::replaceAll(DialRecordList records) {
  settle();
  waitForWrites();
  loaded_ = true;
  for (DialRecord &r : records)
    if (r.id == 0)
      r.id = nextId();
  records_ = std::move(records);
  file_.changedWhole();
  recomputeTotals();
  return commit();
}

bool DialRecordStore::removeIds(const QSet<quint64> &ids) {
  settle();
  waitForWrites();
  if (ids.isEmpty())
    return false;
  // The places of the records to take out, ascending; each one already in the file is blanked
  // where it lies.
  QList<qsizetype> at;
  for (qsizetype i = 0; i < records_.size() && at.size() < ids.size(); ++i)
    if (ids.contains(records_.at(i).id))
      at.append(i);
  if (at.isEmpty())
    return false;
  file_.removing(at, records_.size(), [this](qsizetype i) { return QVariant(records_.at(i).toMap()); });
  // One record is taken out where it lies; many (a period's) in one pass over the list.
  InPlaceRecordFile::removePlaces(records_, at);
  recomputeTotals();
  commit();
  return true;
}

bool DialRecordStore::clear() {
  settle();
  waitForWrites();
  loaded_ = true;
  records_.clear();
  totals_ = {};
  file_.changedWhole();
  ++generation_;
  return commit();
}

RecordSums DialRecordStore::sumsIn(const RecordWindow &window) const {
  settle();
  RecordSums sums;
  for (const DialRecord &r : records_) {
    if (r.hasStart && window.contains(r.startMs)) {
      sums.receiveKB += r.receiveKB;
      sums.sendKB += r.sendKB;
      sums.seconds += r.connectTime;
    }
  }
  return sums;
}

DialRecordList DialRecordStore::recordsIn(const RecordWindow &window) const {
  settle();
  DialRecordList out;
  for (const DialRecord &r : records_)
    if (r.hasStart && window.contains(r.startMs))
      out.append(r);
  return out;
}
