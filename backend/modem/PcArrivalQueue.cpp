#include "PcArrivalQueue.h"

#include "ListFile.h"
#include "Plist.h"
#include "SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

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

// This run's own queue file while files of earlier runs stand beside it: "<queue>.later-<n>".
const QString kLaterTag = QStringLiteral(".later-");

// The queue files left beside `queue` (itself, then its later ones in order), oldest first; `last`
// gets the highest later number.
QStringList queueFilesOf(const QString &queue, int *last) {
  *last = 0;
  QStringList files;
  const QFileInfo info(queue);
  if (info.exists() || info.isSymLink())
    files << queue;
  QList<QPair<int, QString>> later;
  const QString stem = info.fileName() + kLaterTag;
  for (const QString &name : QDir(info.absolutePath()).entryList({stem + QStringLiteral("*")}, QDir::Files)) {
    bool ok = false;
    const int n = name.mid(stem.size()).toInt(&ok);
    if (ok && n > 0)
      later.append({n, info.absoluteDir().filePath(name)});
  }
  std::sort(later.begin(), later.end());
  for (const auto &[n, file] : std::as_const(later)) {
    files << file;
    *last = std::max(*last, n);
  }
  return files;
}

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
// A message's date as the list holds it: the whole message's, else its first part's.
QDateTime dateOf(const QVariantMap &record) {
  const QVariant summary = record.value(QStringLiteral("concatSmsInfo"));
  QDateTime date = summary.toMap().value(QStringLiteral("date")).toDateTime();
  if (!date.isValid()) {
    const QVariant parts = record.value(QStringLiteral("smsInfo"));
    date = (parts.typeId() == QMetaType::QVariantList ? parts.toList().value(0) : parts)
               .toMap()
               .value(QStringLiteral("date"))
               .toDateTime();
  }
  return date.isValid() ? date : record.value(QStringLiteral("date")).toDateTime();
}

// A queued record is a message: a whole message's summary, its parts, or a flat record's text.
// Anything else in a queue file left by an earlier run is no message and is never filed.
bool holdsAMessage(const QVariantMap &record) {
  const QVariant summary = record.value(QStringLiteral("concatSmsInfo"));
  const QVariant parts = record.value(QStringLiteral("smsInfo"));
  if (summary.isValid() && summary.typeId() != QMetaType::QVariantMap)
    return false;
  if (parts.isValid()) {
    if (parts.typeId() == QMetaType::QVariantList) {
      const QVariantList list = parts.toList();
      if (list.isEmpty() || !std::all_of(list.cbegin(), list.cend(),
                                         [](const QVariant &p) { return p.typeId() == QMetaType::QVariantMap; }))
        return false;
    } else if (parts.typeId() != QMetaType::QVariantMap) {
      return false;
    }
  }
  return summary.isValid() || parts.isValid() ||
         record.value(QStringLiteral("messagetext")).typeId() == QMetaType::QString;
}

// The date by which a queued record is put at its place (a copy into the InBox, which is kept
// newest first); invalid for a record that goes in front (an arrival, a sent message).
QDateTime placedByDate(const auto &q) {
  if (!q.once || q.write || q.box != QLatin1String("InBox"))
    return {};
  return dateOf(q.record);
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

void PcArrivalQueue::addCopy(const QString &box, const QVariantMap &record, std::function<void(bool)> done) {
  Queued q;
  q.record = record;
  q.box = box;
  q.done = std::move(done);
  q.once = true;
  enqueue(std::move(q));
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
  if (filing_)
    return;
  if (earlier_ == Earlier::Loading) {
    // The earlier queue is read first, on the filing's thread: a long one never holds the
    // backend's answers.
    if (filer_.joinable())
      filer_.join();
    filing_ = true;
    filer_ = std::thread([this, files = earlierFiles_] {
      if (!holdIfAsked(ending_))
        return;
      QList<Queued> earlier;
      for (const QString &file : files) {
        if (ending_)
          return;
        earlier += readQueueFile(file);
      }
      QMetaObject::invokeMethod(
          this, [this, earlier = std::move(earlier)]() mutable { earlierRead(std::move(earlier)); },
          Qt::QueuedConnection);
    });
    return;
  }
  if (queued_.isEmpty())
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
  // A message moved or copied from a modem's store into the InBox goes to its date's place, alone.
  if (const QDateTime date = placedByDate(queued_.first()); date.isValid()) {
    filer_ = std::thread([this, path = listPath_(), q = queued_.first(), date] {
      if (!holdIfAsked(ending_))
        return;
      ListFile::PrependWay way = ListFile::PrependWay::Parsed;
      const auto newer = [&date](const QVariant &element) {
        const QDateTime at = dateOf(element.toMap());
        // An undated message stays where it is, in front of the dated ones after it.
        return !at.isValid() || at > date;
      };
      const bool written = ListFile::insertOrdered(path, q.box, q.record, newer, nullptr, 0, &way);
      const bool locked = !written && way == ListFile::PrependWay::Locked;
      QMetaObject::invokeMethod(
          this, [this, written, locked] { queuedFiled(1, written, locked); }, Qt::QueuedConnection);
    });
    return;
  }
  // One box per write: those waiting in front for the same box, in the order they came.
  const QString inBox = queued_.first().box;
  QVariantList records;
  qsizetype earlier = 0;
  for (const Queued &q : std::as_const(queued_)) {
    if (q.write || q.box != inBox || placedByDate(q).isValid())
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
    // arrivals it had filed then stand in front of the box, and are not filed again. The list's
    // head is looked at once for every length (once per length, a queue of 20,000 took two
    // minutes over a long list).
    const qsizetype filedBefore = earlier > 0 ? ListFile::frontRun(path, inBox, records, earlier) : 0;
    if (ending_)
      return;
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
    QList<std::function<void(bool)>> told;
    for (qsizetype i = 0; i < count && i < queued_.size(); ++i)
      if (auto done = std::exchange(queued_[i].done, {}))
        told << done;
    // A copy whose source stays is not written later behind the user's back.
    qsizetype dropped = 0;
    for (qsizetype i = std::min<qsizetype>(count, queued_.size()) - 1; i >= 0; --i)
      if (queued_.at(i).once) {
        queued_.removeAt(i);
        ++dropped;
      }
    count -= int(dropped);
    for (const auto &done : std::as_const(told))
      done(false);
    if (count == 0) {
      fileQueued();
      return;
    }
    // A list too large or unreadable now, or a full disk: the arrivals stay in the queue on disk,
    // announced once filed; tried again a while later and at the next start, never dropped.
    qWarning("SMS: %d arrival(s) could not be filed in the PC list; kept to be tried again", count);
    retry_->start(kFailedRetryMs);
    tellUnfiled(true);
    return;
  }
  const QList<Queued> done = queued_.mid(0, count);
  queued_.remove(0, count);
  bool earlierFiled = false, earlierUntold = false;
  for (const Queued &q : done) {
    earlierFiled = earlierFiled || q.earlier;
    if (q.earlier && q.box == QLatin1String("InBox")) {
      earlierFiled_.append({q.record, q.stored});
      earlierUntold = earlierUntold || !q.filed;
    }
  }
  kept_ = save();
  if (earlierFiled)
    settleEarlierFiles(true);
  tellUnfiled(false);
  for (const Queued &q : done) {
    if (q.filed)
      q.filed(q.stored);
    if (q.done)
      q.done(true);
  }
  if (earlierUntold && onEarlierFiled_)
    onEarlierFiled_();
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
  if (earlier_ != Earlier::Loaded)
    return false;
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
  QList<QVariantMap> oldest;
  if (failed || toldWaiting_ > 0)
    for (const Queued &q : std::as_const(queued_))
      if (!q.write && q.box == QLatin1String("InBox")) {
        ++waiting;
        if (oldest.size() < kNamedUnfiled)
          oldest.append(q.record);
      }
  if (!onUnfiled_ || (waiting == toldWaiting_ && kept_ == toldKept_))
    return;
  if (waiting == 0 && toldWaiting_ == 0)
    return;
  toldWaiting_ = waiting;
  toldKept_ = kept_;
  onUnfiled_(waiting, kept_, oldest);
}

bool PcArrivalQueue::save() {
  const QString path = ownFile_.isEmpty() ? queuePath() : ownFile_;
  if (path.isEmpty())
    return false;
  // This run's own: the earlier runs' stay in their files until they are filed.
  QVariantList records;
  for (const Queued &q : std::as_const(queued_)) {
    if (q.write || q.earlier || q.once)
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
  if (earlier_ != Earlier::NotLoaded)
    return;
  const QString queue = queuePath();
  int last = 0;
  earlierFiles_ = queue.isEmpty() ? QStringList() : queueFilesOf(queue, &last);
  if (earlierFiles_.isEmpty()) {
    ownFile_ = queue;
    earlier_ = Earlier::Loaded;
    return;
  }
  ownFile_ = queue + kLaterTag + QString::number(last + 1);
  earlier_ = Earlier::Loading;
  fileQueued();
}

void PcArrivalQueue::whenEarlierLoaded(std::function<void()> then) {
  loadEarlier();
  if (earlier_ == Earlier::Loaded)
    then();
  else
    afterEarlier_.append(std::move(then));
}

QList<PcArrivalQueue::Queued> PcArrivalQueue::readQueueFile(const QString &path) {
  QByteArray bytes;
  switch (SafeFile::readRegular(path, &bytes, SafeFile::kListMaxReadBytes)) {
  case SafeFile::ReadResult::Read:
    break;
  case SafeFile::ReadResult::TooLarge:
  case SafeFile::ReadResult::NotAFile:
    // Never to be read: kept for the user, out of the way of every later start.
    SafeFile::setAside(path);
    return {};
  default:
    return {};
  }
  QVariant root;
  if (!Plist::fromData(std::move(bytes), &root) || root.typeId() != QMetaType::QVariantList) {
    SafeFile::setAside(path);
    return {};
  }
  // Left by an earlier run, so older than anything queued now; no one waits to announce them.
  QList<Queued> earlier;
  const QVariantList entries = root.toList();
  root = QVariant();
  for (const QVariant &entry : entries) {
    const QVariantMap m = entry.toMap();
    const QVariantMap record = m.value(QStringLiteral("record")).toMap();
    const QString box = m.value(QStringLiteral("box"), QStringLiteral("InBox")).toString();
    if (!holdsAMessage(record) || !kBoxes.contains(box))
      continue;
    Queued q;
    q.record = record;
    q.stored = m.value(QStringLiteral("position")).toInt();
    q.earlier = true;
    q.box = box;
    earlier.append(q);
  }
  return earlier;
}

void PcArrivalQueue::earlierRead(QList<Queued> earlier) {
  filing_ = false;
  if (filer_.joinable())
    filer_.join();
  earlier_ = Earlier::Loaded;
  queued_ = earlier + queued_;
  if (earlier.isEmpty())
    settleEarlierFiles(false);
  for (const auto &then : std::exchange(afterEarlier_, {}))
    then();
  fileQueued();
}

void PcArrivalQueue::settleEarlierFiles(bool someFiled) {
  if (earlier_ != Earlier::Loaded || earlierFiles_.isEmpty())
    return;
  QVariantList remaining;
  for (const Queued &q : std::as_const(queued_)) {
    if (!q.earlier || q.write)
      continue;
    QVariantMap entry{{QStringLiteral("record"), q.record}, {QStringLiteral("position"), q.stored}};
    if (q.box != QLatin1String("InBox"))
      entry.insert(QStringLiteral("box"), q.box);
    remaining << entry;
  }
  if (remaining.isEmpty()) {
    for (const QString &file : std::as_const(earlierFiles_))
      QFile::remove(file);
    earlierFiles_.clear();
    // This run's own file takes the queue's name again: a rename, so that its records are never
    // in two files at once.
    const QString queue = queuePath();
    if (!queue.isEmpty() && ownFile_ != queue &&
        (!QFileInfo::exists(ownFile_) ||
         ::rename(QFile::encodeName(ownFile_).constData(), QFile::encodeName(queue).constData()) == 0))
      ownFile_ = queue;
    return;
  }
  if (!someFiled)
    return;
  // Some of them are in the list now (one box of several): the rest are kept alone, so that a
  // next start does not file those again.
  if (!SafeFile::writeAtomically(earlierFiles_.first(), Plist::toXml(remaining)))
    return;
  for (qsizetype i = 1; i < earlierFiles_.size(); ++i)
    QFile::remove(earlierFiles_.at(i));
  earlierFiles_ = earlierFiles_.mid(0, 1);
}
