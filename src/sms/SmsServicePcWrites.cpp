// SmsService: records of the PC boxes changed in a field or two (read, a state), in the held
// lists at once and in the file beside the main thread, one record at a time.
#include "ListFile.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsServiceDetail.h"

#include <QDebug>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <functional>
#include <vector>

using namespace smsservice;

namespace {
// The packer of the records a pass of read marks changes, kept from slice to slice and let go of,
// beside the main thread, once the pass is written.
std::shared_ptr<PackedRecords> &passPacker() {
  static std::shared_ptr<PackedRecords> packer;
  return packer;
}
} // namespace

int SmsService::changePcRecords(int box, const QList<QPair<QVariantMap, QVariantMap>> &changes) {
  QVariantList *list = pcListRef(box);
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  if (!list || changes.isEmpty() || path.isEmpty() || !pcListsLoaded_ || path != pcListsPath_)
    return 0;
  takePcWrites();
  const QString kIndex = QStringLiteral("index");
  SentChange sent;
  sent.box = box;
  SmsRecord::Counts counts = pcCounts_.value(box);
  for (const auto &[held, changed] : changes) {
    bool ok = false;
    const int index = held.value(kIndex).toInt(&ok);
    const qsizetype at = pcPlaceOf(box, held);
    if (!ok || at < 0 || at >= list->size())
      continue;
    const QVariantMap current = list->at(at).toMap();
    if (!sameHeld(current, held))
      continue;
    QVariantMap record = changed;
    // A record read keeps its number: not copied once more to be given it again.
    const auto own = record.constFind(kIndex);
    if (own == record.cend() || own->typeId() != QMetaType::Int || own->toInt() != index)
      record.insert(kIndex, index);
    // The unread list holds the record it replaces: it takes the new one where it stands (found by
    // halves, as a delete finds it), or lets go of it when it is read.
    if (box == InBox && SmsRecord::isUnread(current))
      if (const qsizetype entry = unreadEntryOf(int(at), current); entry >= 0) {
        const bool unread = SmsRecord::isUnread(record);
        unreadSMSListInPc_[entry] = unread ? QVariant(record) : QVariant();
        unreadLetGo_ += unread ? 0 : 1;
      }
    (*list)[at] = record;
    counts += SmsRecord::countsOf(record);
    counts -= SmsRecord::countsOf(current);
    sent.records.append({current, record});
    sent.places.append(at);
  }
  if (sent.records.isEmpty())
    return 0;
  pcCounts_.insert(box, counts);
  return handOverPcChange(path, std::move(sent));
}

int SmsService::changePcRecordsInPlace(int box, const QList<int> &places,
                                       const std::function<bool(const QVariantMap &)> &applies,
                                       const std::function<void(QVariantMap &)> &change, QVariantList *changed) {
  QVariantList *list = pcListRef(box);
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  if (!list || places.isEmpty() || path.isEmpty() || !pcListsLoaded_ || path != pcListsPath_)
    return 0;
  takePcWrites();
  SentChange sent;
  sent.box = box;
  SmsRecord::Counts counts = pcCounts_.value(box);
  std::shared_ptr<PackedRecords> &packer = passPacker();
  if (!packer)
    packer = std::make_shared<PackedRecords>();
  for (int at : places) {
    if (at < 0 || at >= list->size() || list->at(at).typeId() != QMetaType::QVariantMap ||
        !applies(*static_cast<const QVariantMap *>(list->at(at).constData())))
      continue;
    // The unread list holds the record itself: it lets go of it first, or the change below would
    // copy the record, and the old one be freed among records still held, where the allocator
    // cannot give it back (select all over a long box left the program half as large again).
    if (box == InBox) {
      const qsizetype entry = unreadEntryOf(at, *static_cast<const QVariantMap *>(list->at(at).constData()));
      if (entry >= 0) {
        unreadSMSListInPc_[entry] = QVariant();
        ++unreadLetGo_;
      }
    }
    // The held record itself changes: one the list alone holds costs no new memory for as long as
    // the list lives (a copy made here would stay, and what it replaced be freed among records
    // still held, where the allocator cannot give it back). What it was is a copy of its own that
    // goes once the file holds the change.
    QVariant &slot = (*list)[at];
    auto *record = static_cast<QVariantMap *>(slot.data());
    counts -= SmsRecord::countsOf(*record);
    QVariant was = packer->pack(*record);
    change(*record);
    counts += SmsRecord::countsOf(*record);
    sent.records.append({std::move(was), *record});
    sent.places.append(at);
    if (changed)
      changed->append(slot);
  }
  // The entries let go of are taken out once they are half the list: a pass costs the list's
  // length once, not once per slice.
  if (unreadLetGo_ > 0 && unreadLetGo_ * 2 >= unreadSMSListInPc_.size())
    compactUnreadInPc();
  if (sent.records.isEmpty())
    return 0;
  pcCounts_.insert(box, counts);
  return handOverPcChange(path, std::move(sent));
}

int SmsService::takePcRecords(int box, const QVariantList &records, const QList<int> &destinations,
                              const std::function<QVariantMap(QVariantMap, int)> &moved) {
  QVariantList *list = pcListRef(box);
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  if (!list || path.isEmpty() || !pcListsLoaded_ || path != pcListsPath_)
    return -1;
  takePcWrites();
  const QString kIndex = QStringLiteral("index");
  // Each record where it is held now: at its place, else near it.
  QList<qsizetype> places;
  QSet<qsizetype> taken;
  SentChange sent;
  sent.box = box;
  QHash<int, QVariantList> into;
  QList<int> intoOrder;
  for (qsizetype i = 0; i < records.size(); ++i) {
    const QVariantMap wanted = records.at(i).toMap();
    // Its "index" as held, or its place where the tab gave it so (getSelectedMessages).
    const qsizetype place = pcPlaceOf(box, wanted), given = wanted.value(kIndex, -1).toInt();
    qsizetype at = -1;
    for (qsizetype d = 0; d <= 64 && at < 0; ++d)
      for (qsizetype c : {given + d, place + d, place - d, given - d})
        if (at < 0 && c >= 0 && c < list->size() && !taken.contains(c) && sameHeld(list->at(c).toMap(), wanted))
          at = c;
    if (at < 0)
      continue;
    taken.insert(at);
    const QVariantMap held = list->at(at).toMap();
    sent.records.append({held, QVariantMap()});
    sent.places.append(at);
    const int to = destinations.value(int(i), -1);
    if (to < 0 || to == box || !isPcBox(to) || !moved)
      continue;
    if (!into.contains(to))
      intoOrder << to;
    into[to].append(moved(storedForm(held), to));
  }
  if (taken.isEmpty())
    return 0;
  // The box without them, closed up where it lies in one pass: those behind move up by the count
  // taken in front of them. No copy of the box: a delete at 100k costs moves, not a new list.
  std::vector<qsizetype> order(taken.cbegin(), taken.cend());
  std::sort(order.begin(), order.end());
  QList<int> &gone = takenOut_[box];
  SmsRecord::Counts counts = pcCounts_.value(box);
  for (const qsizetype at : order) {
    const QVariantMap record = list->at(at).toMap();
    // Its entry in the unread list goes as a read mark's does, found by halves while the places
    // still stand: no pass over the unread list.
    if (box == InBox && SmsRecord::isUnread(record)) {
      const qsizetype entry = unreadEntryOf(int(at), record);
      if (entry >= 0) {
        unreadSMSListInPc_[entry] = QVariant();
        ++unreadLetGo_;
      }
    }
  }
  for (const qsizetype at : order) {
    const QVariantMap record = list->at(at).toMap();
    const int index = record.value(kIndex).toInt();
    gone.insert(std::lower_bound(gone.begin(), gone.end(), index), index);
    counts -= SmsRecord::countsOf(record);
  }
  // The window's lists and rows share the box: they let go of it while it is closed up, so no
  // copy of it is made for them (at 100k records a touch of each one, and another to free it).
  const QList<qsizetype> closed(order.cbegin(), order.cend());
  emit pcBoxClosingUp(box, closed);
  list = pcListRef(box);
  qsizetype write = order.front();
  size_t next = 0;
  for (qsizetype read = order.front(); read < list->size(); ++read) {
    if (next < order.size() && order[next] == read) {
      ++next;
      continue;
    }
    (*list)[write++] = std::move((*list)[read]);
  }
  list->erase(list->begin() + write, list->end());
  if (box == InBox) {
    // Room in front again for the arrivals put there one at a time.
    list->prepend(QVariant());
    list->removeFirst();
    // The entries let go of are taken out once they are half the list, as after read marks.
    if (unreadLetGo_ > 0 && unreadLetGo_ * 2 >= unreadSMSListInPc_.size())
      compactUnreadInPc();
  }
  pcCounts_.insert(box, counts);
  for (int to : std::as_const(intoOrder)) {
    // Taken, not copied: each record is held once, so naming and numbering change it in place.
    QVariantList added = into.take(to);
    nameAndIndex(added, AT_PC, phoneSeparator_);
    QVariantList &target = *pcListRef(to);
    // Numbered behind every record the box held: its place is the box's length.
    const int first = int(target.size()) - pcPlaceShift(to) + int(takenOut_.value(to).size());
    for (qsizetype i = 0; i < added.size(); ++i) {
      QVariantMap record = added.at(i).toMap();
      added[i] = QVariant();
      record.insert(kIndex, first + int(i));
      added[i] = record;
    }
    target.append(added);
    pcCounts_[to] += SmsRecord::countsOf(added);
    sent.appends.append({to, added});
  }
  // Rows and selections made from the lists before go by places that moved.
  ++pcGeneration_;
  takingOut_ = true;
  emit pcBoxClosedUp(box, closed);
  const int count = int(sent.records.size());
  handOverPcChange(path, std::move(sent));
  return count;
}

int SmsService::handOverPcChange(const QString &path, SentChange &&sent) {
  const int box = sent.box;
  if (!writer_)
    writer_ = newWriter(&SmsService::takePcWrites);
  const int count = int(sent.records.size());
  tellWriterPrint();
  PcWriter::Job job;
  job.path = path;
  job.key = smsBoxNames().at(box);
  job.records = sent.records;
  job.places = sent.places;
  // The records as held: the writer makes their stored forms (a thousand moved cost the window
  // nothing for it).
  for (const auto &[to, records] : std::as_const(sent.appends))
    job.appends.append({smsBoxNames().at(to), records});
  sent.seq = writer_->add(std::move(job));
  sent_.append(std::move(sent));
  return count;
}

std::shared_ptr<SmsService::PcWriter> SmsService::newWriter(void (SmsService::*take)()) {
  auto writer = std::make_shared<PcWriter>();
  QPointer<SmsService> self(this);
  writer->told = [self, take] {
    QMetaObject::invokeMethod(
        self.data(),
        [self, take] {
          if (self)
            (self.data()->*take)();
        },
        Qt::QueuedConnection);
  };
  return writer;
}

void SmsService::waitForPcWrites() {
  if (writer_)
    writer_->waitIdle();
  takePcWrites();
  // A read made after the writes (they were under way when the file was to be read) is part of
  // them: taken here as its end would take it.
  while (pcLoad_ && pcListsLoaded_) {
    if (!pcLoad_->isRunning() && !pcLoad_->isFinished())
      pcLoad_->start(QThread::LowPriority);
    finishPcListRead();
    if (writer_)
      writer_->waitIdle();
    takePcWrites();
  }
}

void SmsService::writePcChangesBeforeEnd() {
  waitForPcPrepends();
  // Waited for while the program still reads its files: once the event loop is over, reads stop
  // where they are, and a change that has to read the list would be lost with them.
  if (writer_)
    writer_->waitIdle();
  takePcWrites();
  // The card's changes too, those the end itself made among them (a kept draft's old card copy).
  waitForCardWrites();
}

bool SmsService::pcWritesPending() const {
  return writer_ && writer_->pending();
}

void SmsService::takePcWrites() {
  if (!writer_)
    return;
  QList<PcWriter::Done> done;
  {
    std::lock_guard<std::mutex> g(writer_->lock);
    done.swap(writer_->done);
  }
  qsizetype let = 0;
  bool readAgain = false, tell = false;
  // What the written changes held (at a million records, hundreds of megabytes of packed records
  // going back to the system) is let go of beside the main thread.
  auto letting = std::make_shared<QList<SentChange>>();
  for (const PcWriter::Done &d : std::as_const(done)) {
    // A read under way started before this change was written may not hold it: kept for it.
    if (!pcLoad_) {
      // The changes are handed over in the order they are numbered: those written are the front
      // of the list, found without moving or copying the others (select all over a long box hands
      // over thousands, and a partition's buffer of them cost the window tens of milliseconds).
      const auto written = [&](const SentChange &c) { return c.seq <= d.seq; };
      const auto firstKept =
          std::is_partitioned(sent_.cbegin(), sent_.cend(), written)
              ? sent_.begin() + (std::partition_point(sent_.cbegin(), sent_.cend(), written) - sent_.cbegin())
              : std::stable_partition(sent_.begin(), sent_.end(), written);
      letting->reserve(letting->size() + (firstKept - sent_.begin()));
      for (auto it = sent_.begin(); it != firstKept; ++it) {
        let += it->records.size();
        letting->append(std::move(*it));
      }
      sent_.erase(sent_.begin(), firstKept);
    }
    const ListFile::Identity held{pcPrint_.size, pcPrint_.mtimeNs, pcPrint_.inode};
    if (!d.written) {
      // The lists hold a change the file has not: read again as the file holds it. Messages
      // another writer took out meanwhile had nothing left to change, which is no refusal; a
      // refusal (the writer gave up only on what waiting does not mend) is said once for its run.
      pcPrint_ = {};
      readAgain = true;
      pcRefusedSeq_ = std::max(pcRefusedSeq_, d.seq);
      if (d.replaced.gone) {
        qInfo("SMS: the changed messages are no longer in the PC list; the list is read again as it is");
        continue;
      }
      qWarning() << "a changed message could not be written to the PC list; the list is read again as it is";
      if (pcRefusals_.refused())
        tell = true;
      continue;
    }
    pcRefusals_.wrote();
    if (pcPrint_.size < 0 || !(d.before() == held))
      continue; // the lists come from another file: the next load tells
    pcPrint_.size = d.replaced.after.size;
    pcPrint_.mtimeNs = d.replaced.after.mtimeNs;
    pcPrint_.inode = d.replaced.after.inode;
    pcPrint_.at = pcPrint_.at < 0 ? -1 : qsizetype(d.moved(pcPrint_.at));
  }
  if (!done.isEmpty())
    tellWriterPrint();
  if (!writer_->pending())
    takingOut_ = false;
  if (readAgain) {
    // Not from here: the callers of this are in the middle of a load or a change.
    QMetaObject::invokeMethod(this, &SmsService::readPcListsAfterRefusal, Qt::QueuedConnection);
    if (tell)
      emit pcWriteRefused();
  }
  letGoOf(std::move(letting), let, false);
  // A large change written (select all over a long box): what it and its write used is handed
  // back once nothing more is to be written.
  // Counted over the writes of one pass, whose slices are written a few at a time.
  letSinceHandBack_ += let;
  writtenInPass_ += let;
  if (!sent_.isEmpty() || writer_->pending() || writtenInPass_ == 0)
    return;
  // Every change handed over is in the file: noted in the program log (once the memory is
  // handed back, when it is), so what watches the program from outside knows the pass ended.
  const qsizetype written = std::exchange(writtenInPass_, 0);
  // Its blocks (a megabyte or two) are unmapped beside the window, as the records' own are.
  if (std::shared_ptr<PackedRecords> packer = std::exchange(passPacker(), {}))
    letGoOf(std::move(packer), 2000, false);
  if (letSinceHandBack_ >= 2000) {
    letSinceHandBack_ = 0;
    handBackFreedMemory(written);
  } else {
    qInfo().noquote() << QStringLiteral("SMS: %1 changed messages written to the PC list").arg(written);
  }
}

void SmsService::readPcListsAfterRefusal() {
  // Nothing refused that a read has not seen yet; or a read is under way, whose end looks again.
  if (pcRefusedSeq_ == 0 || pcLoad_ || !pcListsLoaded_)
    return;
  pcRefusedSeq_ = 0;
  if (loadInBackground()) {
    startLoadingPcLists(true);
    return;
  }
  // A service that reads on its caller's thread reads here (tests, other users).
  waitForPcWrites();
  PcLists lists = readPcLists(SmsListFiles::pathOfPosition(AT_PC), phoneSeparator_);
  // Every change handed over is written or refused: none to put in again.
  sent_.clear();
  adoptPcLists(std::move(lists));
  emit pcListsLoaded();
}

namespace {

// How far from its place a changed record is looked for before the box's index is asked: records
// move by the arrivals put in front and the records taken out since the change.
constexpr qsizetype kNearPlaces = 64;

// What narrows the search for a record far from its place: its number and its texts.
QString findingKey(const QVariantMap &record) {
  QString key = SmsRecord::number(record) + QChar(0x1f) + SmsRecord::text(record);
  const QVariant info = record.value(QStringLiteral("smsInfo"));
  const QVariant first = info.typeId() == QMetaType::QVariantList ? info.toList().value(0) : info;
  if (first.typeId() == QMetaType::QVariantMap)
    key += QChar(0x1f) + first.toMap().value(QStringLiteral("messagetext")).toString();
  return key;
}

} // namespace

void SmsService::reapply(PcLists &lists, const QList<SentChange> &changes) {
  // Made once per box and read, and only when a record has moved far from its place.
  struct BoxIndex {
    bool built = false;
    QMultiHash<QString, qsizetype> places;
  };
  std::array<BoxIndex, std::size(kPcBoxes)> indexes;
  const QString kIndex = QStringLiteral("index");
  for (const SentChange &change : changes) {
    const auto box = std::find(std::begin(kPcBoxes), std::end(kPcBoxes), change.box);
    if (box == std::end(kPcBoxes))
      continue;
    const size_t slot = size_t(box - std::begin(kPcBoxes));
    QVariantList &list = lists.boxes[slot];
    SmsRecord::Counts &counts = lists.counts[slot];
    BoxIndex &index = indexes[slot];
    QSet<qsizetype> taken;
    QList<qsizetype> gone;
    // A move's records are in their boxes before it is taken out of its own.
    for (const auto &[to, added] : change.appends) {
      const auto target = std::find(std::begin(kPcBoxes), std::end(kPcBoxes), to);
      if (target == std::end(kPcBoxes))
        continue;
      const size_t at = size_t(target - std::begin(kPcBoxes));
      QVariantList &into = lists.boxes[at];
      for (const QVariant &r : added) {
        QVariantMap record = r.toMap();
        record.insert(kIndex, int(into.size()));
        into.append(record);
      }
      lists.counts[at] += SmsRecord::countsOf(added);
      indexes[at] = {};
    }
    for (qsizetype i = 0; i < change.records.size(); ++i) {
      const QVariantMap was = storedForm(heldForm(change.records.at(i).first));
      const qsizetype place = change.places.value(i, -1);
      const auto matches = [&](qsizetype at) {
        return at >= 0 && at < list.size() && !taken.contains(at) && storedForm(list.at(at).toMap()) == was;
      };
      // Found as the file's writer finds it: at its place, or the nearest equal one.
      qsizetype hit = -1;
      for (qsizetype d = 0; d <= kNearPlaces && hit < 0; ++d)
        for (qsizetype at : {place + d, place - d})
          if (hit < 0 && matches(at))
            hit = at;
      if (hit < 0) {
        if (!index.built) {
          index.built = true;
          index.places.reserve(list.size());
          for (qsizetype at = 0; at < list.size(); ++at)
            index.places.insert(findingKey(list.at(at).toMap()), at);
        }
        const QList<qsizetype> candidates = index.places.values(findingKey(was));
        for (qsizetype at : candidates)
          if ((hit < 0 || qAbs(at - place) < qAbs(hit - place)) && matches(at))
            hit = at;
      }
      if (hit < 0)
        continue;
      const QVariantMap current = list.at(hit).toMap();
      if (change.records.at(i).second.isEmpty()) {
        // Taken out: once the change's other records are found.
        counts -= SmsRecord::countsOf(current);
        taken.insert(hit);
        gone.append(hit);
        continue;
      }
      QVariantMap record = change.records.at(i).second;
      record.insert(kIndex, int(hit));
      // Counted by what changed: a recount of a long box for each change is what froze the window.
      counts += SmsRecord::countsOf(record);
      counts -= SmsRecord::countsOf(current);
      if (index.built)
        index.places.insert(findingKey(record), hit);
      list[hit] = record;
      taken.insert(hit);
    }
    if (gone.isEmpty())
      continue;
    // The read numbered the box by place: those behind the records taken out take their new ones.
    std::sort(gone.begin(), gone.end());
    QVariantList kept;
    kept.reserve(list.size() - gone.size());
    for (qsizetype at = 0, g = 0; at < list.size(); ++at) {
      if (g < gone.size() && gone.at(g) == at) {
        ++g;
        continue;
      }
      QVariantMap record = list.at(at).toMap();
      record.insert(kIndex, int(kept.size()));
      kept.append(record);
    }
    list = std::move(kept);
    index = {};
  }
}
