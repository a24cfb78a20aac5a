#include "PcArrivalQueue.h"

#include "ListFile.h"
#include "Plist.h"
#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {
// How often an arrival that met the PC list's lock held by another writer tries again.
constexpr int kQueueRetryMs = 200;
// How often arrivals that could not be written into the list (not for a lock) are tried again.
constexpr int kFailedRetryMs = 60000;
// The boxes a queued record may go to (a queue file names no other key of the list).
const QStringList kBoxes = {QStringLiteral("InBox"),       QStringLiteral("OutBox"),
                            QStringLiteral("DraftBox"),    QStringLiteral("DELIVERY_REPORTBOX"),
                            QStringLiteral("DeletedBox"),  QStringLiteral("ImportantBox"),
                            QStringLiteral("BroadCastBox")};

// A test's hold of the filing (see the header). False when the queue ended during it: the
// filing is cut short there, as by the backend's end in the middle of a long write.
bool holdIfAsked(const std::atomic<bool> &ending) {
  const QString hold = qEnvironmentVariable("QEL_BACKEND_FILING_HOLD_FILE");
  if (hold.isEmpty() || QFileInfo::exists(hold))
    return true;
  QFile reached(hold + QStringLiteral(".reached"));
  if (reached.open(QIODevice::WriteOnly))
    reached.close();
  while (!ending && !QFileInfo::exists(hold))
    QThread::msleep(2);
  return !ending;
}
} // namespace

PcArrivalQueue::PcArrivalQueue(std::function<QString()> listPath, QObject *parent)
    : QObject(parent), listPath_(std::move(listPath)) {
  retry_ = new QTimer(this);
  retry_->setSingleShot(true);
  connect(retry_, &QTimer::timeout, this, [this] { fileQueued(); });
}

PcArrivalQueue::~PcArrivalQueue() {
  ending_ = true;
  if (filer_.joinable())
    filer_.join();
}

QString PcArrivalQueue::queuePath() const {
  const QString list = listPath_();
  return list.isEmpty() ? QString() : list + QStringLiteral(".arrivals");
}

bool PcArrivalQueue::add(const QVariantMap &record, int stored, std::function<void(int)> filed) {
  Queued q;
  q.record = record;
  q.stored = stored;
  q.filed = std::move(filed);
  return enqueue(std::move(q));
}

bool PcArrivalQueue::addTo(const QString &box, const QVariantMap &record, std::function<void(bool)> done) {
  Queued q;
  q.record = record;
  q.box = box;
  q.done = std::move(done);
  return enqueue(std::move(q));
}

bool PcArrivalQueue::enqueue(Queued q) {
  // An earlier run's arrivals stand in front of this one.
  loadEarlier();
  queued_.append(std::move(q));
  const bool kept = save();
  kept_ = kept;
  fileQueued();
  return kept;
}

void PcArrivalQueue::addWrite(std::function<bool(const QString &)> write, std::function<void(bool)> done) {
  loadEarlier();
  Queued q;
  q.write = std::move(write);
  q.done = std::move(done);
  queued_.append(q);
  fileQueued();
}

void PcArrivalQueue::fileQueued() {
  if (filing_ || queued_.isEmpty())
    return;
  if (filer_.joinable())
    filer_.join();
  filing_ = true;
  // Every arrival waiting goes into the list in one write: a burst, or what came while the list
  // was written last, costs the list's copy once, not once per message. Newest first in the box.
  if (const auto write = queued_.first().write) {
    filer_ = std::thread([this, path = listPath_(), write] {
      if (!holdIfAsked(ending_))
        return;
      const bool written = !path.isEmpty() && write(path);
      QMetaObject::invokeMethod(
          this, [this, written] { writeDone(written); }, Qt::QueuedConnection);
    });
    return;
  }
  // One box per write: those waiting in front for the same box, in the order they came.
  const QString inBox = queued_.first().box;
  QVariantList records;
  qsizetype earlier = 0;
  for (const Queued &q : std::as_const(queued_)) {
    if (q.write || q.box != inBox)
      break;
    records.prepend(q.record);
    if (q.earlier)
      ++earlier;
  }
  filer_ = std::thread([this, path = listPath_(), records, earlier, inBox] {
    if (!holdIfAsked(ending_))
      return;
    const qsizetype count = records.size();
    // An earlier run may have ended between the list's write and the queue's: the first of its
    // arrivals it had filed then stand in front of the box, and are not filed again.
    qsizetype filedBefore = 0;
    for (qsizetype n = std::min<qsizetype>(earlier, count); n > 0 && filedBefore == 0; --n)
      if (ListFile::startsWithAll(path, inBox, records.mid(count - n)))
        filedBefore = n;
    bool written = true, locked = false;
    if (filedBefore < count) {
      ListFile::PrependWay way = ListFile::PrependWay::Parsed;
      // No wait here: the retry timer comes back, and the object can end meanwhile.
      written = ListFile::prependAll(path, inBox, records.mid(0, count - filedBefore), 0, &way);
      locked = !written && way == ListFile::PrependWay::Locked;
    }
    QMetaObject::invokeMethod(
        this, [this, count, written, locked] { queuedFiled(int(count), written, locked); }, Qt::QueuedConnection);
  });
}

bool PcArrivalQueue::waitingForTheList() const {
  return !filing_ && retry_->isActive() && retry_->interval() == kQueueRetryMs;
}

void PcArrivalQueue::queuedFiled(int count, bool written, bool locked) {
  filing_ = false;
  if (filer_.joinable())
    filer_.join();
  if (locked) {
    retry_->start(kQueueRetryMs);
    return;
  }
  if (!written) {
    // Those who wait on the write hear of it once; the records stay queued.
    for (qsizetype i = 0; i < count && i < queued_.size(); ++i)
      if (auto done = std::exchange(queued_[i].done, {}))
        done(false);
    // A list too large or unreadable now, or a full disk: the arrivals stay in the queue on disk,
    // announced once filed; tried again a while later and at the next start, never dropped.
    qWarning("SMS: %d arrival(s) could not be filed in the PC list; kept to be tried again", count);
    retry_->start(kFailedRetryMs);
    tellUnfiled(true);
    return;
  }
  const QList<Queued> done = queued_.mid(0, count);
  queued_.remove(0, count);
  for (const Queued &q : done)
    if (q.earlier && q.box == QLatin1String("InBox"))
      earlierFiled_.append({q.record, q.stored});
  kept_ = save();
  tellUnfiled(false);
  for (const Queued &q : done) {
    if (q.filed)
      q.filed(q.stored);
    if (q.done)
      q.done(true);
  }
  fileQueued();
}

void PcArrivalQueue::writeDone(bool written) {
  filing_ = false;
  if (filer_.joinable())
    filer_.join();
  // Not tried again: the one who asked keeps it and hears how it went.
  const Queued done = queued_.takeFirst();
  if (done.done)
    done.done(written);
  fileQueued();
}

bool PcArrivalQueue::takenEarlier(const std::function<bool(const QVariantMap &)> &same,
                                  std::function<void(int)> filed) {
  loadEarlier();
  for (Queued &q : queued_)
    if (q.earlier && !q.filed && q.box == QLatin1String("InBox") && same(q.record)) {
      q.filed = std::move(filed);
      return true;
    }
  for (const auto &[record, stored] : std::as_const(earlierFiled_))
    if (same(record)) {
      if (filed)
        filed(stored);
      return true;
    }
  return false;
}

void PcArrivalQueue::tellUnfiled(bool failed) {
  int waiting = 0;
  if (failed || toldWaiting_ > 0)
    for (const Queued &q : std::as_const(queued_))
      waiting += !q.write && q.box == QLatin1String("InBox");
  if (!onUnfiled_ || (waiting == toldWaiting_ && kept_ == toldKept_))
    return;
  if (waiting == 0 && toldWaiting_ == 0)
    return;
  toldWaiting_ = waiting;
  toldKept_ = kept_;
  onUnfiled_(waiting, kept_);
}

bool PcArrivalQueue::save() {
  const QString path = queuePath();
  if (path.isEmpty())
    return false;
  QVariantList records;
  for (const Queued &q : std::as_const(queued_)) {
    if (q.write)
      continue;
    QVariantMap entry{{QStringLiteral("record"), q.record}, {QStringLiteral("position"), q.stored}};
    if (q.box != QLatin1String("InBox"))
      entry.insert(QStringLiteral("box"), q.box);
    records << entry;
  }
  if (records.isEmpty())
    return QFile::remove(path) || !QFileInfo::exists(path);
  if (SafeFile::writeAtomically(path, Plist::toXml(records)))
    return true;
  qWarning("SMS: the queued arrivals could not be kept on disk");
  return false;
}

void PcArrivalQueue::loadEarlier() {
  if (loaded_)
    return;
  loaded_ = true;
  const QString path = queuePath();
  QByteArray bytes;
  if (path.isEmpty() || SafeFile::readRegular(path, &bytes, SafeFile::kListMaxReadBytes) != SafeFile::ReadResult::Read)
    return;
  QVariant root;
  if (!Plist::fromData(bytes, &root) || root.typeId() != QMetaType::QVariantList) {
    SafeFile::setAside(path);
    return;
  }
  // Left by an earlier run, so older than anything queued now; no one waits to announce them.
  QList<Queued> earlier;
  for (const QVariant &entry : root.toList()) {
    const QVariantMap m = entry.toMap();
    const QVariantMap record = m.value(QStringLiteral("record")).toMap();
    const QString box = m.value(QStringLiteral("box"), QStringLiteral("InBox")).toString();
    if (record.isEmpty() || !kBoxes.contains(box))
      continue;
    Queued q;
    q.record = record;
    q.stored = m.value(QStringLiteral("position")).toInt();
    q.earlier = true;
    q.box = box;
    earlier.append(q);
  }
  // Read before anything is queued or filed in this run (add and the owners' starts load it first).
  Q_ASSERT(!filing_);
  queued_ = earlier + queued_;
}
