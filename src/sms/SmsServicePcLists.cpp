// SmsService: the PC lists read (beside the main thread where the program reads them so) and
// kept, and a record another writer put in front taken alone.
#include "ListFile.h"
#include "Plist.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsServiceDetail.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace smsservice;

namespace {

// Where the first record of the root's InBox array goes in the text of a list file: just after
// that array's start tag. -1 when the text has no such array (no InBox, or an empty one written
// "<array/>"). The writer's word tells what was put there later.
qsizetype inBoxInsertionPoint(const QByteArray &bytes) {
  const QByteArray keyTag = "<key>InBox</key>";
  qsizetype i = bytes.indexOf(keyTag);
  if (i < 0 || bytes.indexOf(keyTag, i + 1) >= 0)
    return -1;
  i += keyTag.size();
  while (i < bytes.size() && QChar::isSpace(uchar(bytes.at(i))))
    ++i;
  return QByteArrayView(bytes).sliced(i).startsWith("<array>") ? i + qsizetype(sizeof("<array>") - 1) : -1;
}

// The end of the record a writer put at `at`: a line break and one dictionary element, its
// nested dictionaries balanced. -1 when the text there is not that.
qsizetype firstRecordEnd(const QByteArray &bytes, qsizetype at) {
  if (!QByteArrayView(bytes).sliced(at).startsWith("\n<dict>"))
    return -1;
  int depth = 0;
  qsizetype i = at + 1;
  while (i >= 0 && i < bytes.size()) {
    const QByteArrayView rest = QByteArrayView(bytes).sliced(i);
    if (rest.startsWith("<dict>")) {
      ++depth;
    } else if (rest.startsWith("</dict>")) {
      if (--depth == 0)
        return i + qsizetype(sizeof("</dict>") - 1);
    }
    i = bytes.indexOf('<', i + 1);
  }
  return -1;
}

// The record a writer's prepend put into the list now at `path`, read alone from the file's text
// (`told.at`, `told.length`), as a one-element document: false when the text there is not one
// whole record or the file changed meanwhile.
bool readPrependedRecord(const QString &path, const ListFile::Prepended &told, QVariantMap *out) {
  if (told.length >= (qint64(1) << 24))
    return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || !file.seek(told.at))
    return false;
  const QByteArray element = file.read(told.length);
  if (element.size() != told.length || !(ListFile::identityOf(path) == told.after) ||
      firstRecordEnd(element, 0) != element.size())
    return false;
  QVariant root;
  const QByteArray doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + element + "\n</plist>\n";
  if (!Plist::fromData(doc, &root) || root.typeId() != QMetaType::QVariantMap)
    return false;
  *out = root.toMap();
  return true;
}

// Room in front of the InBox for the arrivals put there one at a time: without it, the first one
// moves the whole array into a larger block, and on the main thread (at 100,000 messages 4 MB of
// fresh pages, 10-30 ms; at a million ten times that). Made where the list is read, beside the
// window; the array grows to about twice its records' count (16 bytes each), half of it in front.
void makeRoomInFront(QVariantList &list) {
  if (list.isEmpty())
    return;
  list.prepend(QVariant());
  list.removeFirst();
}

} // namespace

void SmsService::loadBoxinPCList() {
  if (pcLoad_)
    return;
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  takePcWrites();
  // The file the lists were last made from, by a load, an inserted arrival or a changed record.
  if (pcListsLoaded_ && path == pcListsPath_ && (fileIdentity(path).sameFile(pcPrint_) || takingOut_))
    return;
  // A record put first in another box (a saved broadcast, a draft) is taken alone.
  if (takePcPrepend(path))
    return;
  // A save of the program's own is being written beside: its answer takes the record (or reads).
  if (pcListsLoaded_ && path == pcListsPath_ && besideSaves_ > 0)
    return;
  if (pcListsLoaded_ && pcWritesPending()) {
    // The lists already hold the changes handed over; what else changed the file is read after
    // them. Where the program reads beside the window, that is on the read's own thread (the
    // writer may have minutes of work queued: select all over a long box), and it comes with
    // pcListsLoaded: the window never waits for the writer. A service that reads on its caller's
    // thread waits there.
    if (loadInBackground()) {
      startLoadingPcLists();
      return;
    }
    waitForPcWrites();
    if (fileIdentity(path).sameFile(pcPrint_) || takePcPrepend(path))
      return;
  }
  // Changed in a way no one record tells (another writer, a box made anew): where the program
  // reads beside the window, the held lists stay shown until the read's lists come
  // (pcListsLoaded); a long list is never read on the window's thread for it.
  // (A missing file is no such change: it reads empty at once, and a read beside for it would end
  // in pcListsLoaded, whose reload asks again: a loop for as long as the file is missing.)
  if (pcListsLoaded_ && path == pcListsPath_ && loadInBackground() && fileIdentity(path).size >= 0) {
    startLoadingPcLists();
    return;
  }
  PcLists lists = readPcLists(path, phoneSeparator_);
  sent_.clear();
  adoptPcLists(std::move(lists));
}

bool SmsService::pcListReadEnded() const {
  return pcLoad_ != nullptr && pcLoad_->isFinished();
}

void SmsService::releasePcListRead() {
  if (pcLoad_ && !pcLoad_->isRunning() && !pcLoad_->isFinished())
    pcLoad_->start(QThread::LowPriority);
}

void SmsService::startLoadingPcLists(bool now) {
  if (pcLoad_) {
    // A read held back for the window goes now: something wants the lists.
    if (now)
      releasePcListRead();
    return;
  }
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  const QString separator = phoneSeparator_;
  auto lists = std::make_shared<PcLists>();
  const std::shared_ptr<PcWriter> writer = writer_;
  pcLoadedLists_ = lists;
  pcLoad_ = QThread::create([lists, path, separator, writer] {
    // Changes handed over before the read are read with the file; later ones are put in after.
    quint64 changesIn = 0;
    if (writer) {
      writer->waitIdle();
      changesIn = writer->doneSeq();
    }
    *lists = readPcLists(path, separator);
    lists->changesIn = changesIn;
#ifdef __GLIBC__
    // The parse's document and text were freed on this thread's heap; handed back here, they do
    // not stay resident for the whole run, and the main thread does not walk the heap for them.
    // Only for a long list (see kHandBackFrom).
    qsizetype records = 0;
    for (const QVariantList &box : lists->boxes)
      records += box.size();
    if (records >= kHandBackFrom)
      malloc_trim(0);
#endif
  });
  pcLoad_->setObjectName(QStringLiteral("PcListRead"));
  QThread *const read = pcLoad_;
  connect(pcLoad_, &QThread::finished, this, [this, read] {
    // Taken already by a wait for the writes (finishPcListRead).
    if (pcLoad_ == read)
      finishPcListRead();
  });
  if (now)
    pcLoad_->start(QThread::LowPriority);
}

void SmsService::finishPcListRead() {
  pcLoad_->wait();
  delete pcLoad_;
  pcLoad_ = nullptr;
  const std::shared_ptr<PcLists> lists = std::exchange(pcLoadedLists_, {});
  const QString path = lists->path;
  // A change refused after this read began may be in the lists it made (put in as not seen yet):
  // read again, once the writer is done, so that they are what the file holds.
  const bool refusedSince = pcRefusedSeq_ > lists->changesIn;
  if (!refusedSince)
    pcRefusedSeq_ = 0;
  adoptPcLists(std::move(*lists));
  if (refusedSince) {
    pcRefusedSeq_ = 0;
    startLoadingPcLists();
    emit pcListsLoaded();
    return;
  }
  // Stored into while it was read: one message filed in front of a box is taken alone (a long
  // list's read takes a while, and its counts follow the arrival at once); anything else (another
  // writer, several messages) is read again, off this thread too.
  const PcListPrint now = fileIdentity(path);
  if (now.size >= 0 && !now.sameFile(pcPrint_) && takePcInBoxArrival() != 1 && !takePcPrepend(path))
    startLoadingPcLists();
  emit pcListsLoaded();
}

SmsService::PcLists SmsService::readPcLists(const QString &path, const QString &separator) {
  PcLists lists;
  lists.path = path;
  if (path.isEmpty())
    return lists;
  const PcListPrint before = fileIdentity(path);
  QVariantMap dict;
  PcListPrint print;
  // The print is taken from the very bytes parsed: the file is that one only when it kept its
  // identity from before the read to after it (every writer replaces it whole).
  lists.state = ListFile::read(path, &dict, [&](const QByteArray &bytes) {
    const PcListPrint after = fileIdentity(path);
    if (!after.sameFile(before) || bytes.size() != after.size)
      return;
    print = after;
    const qsizetype at = inBoxInsertionPoint(bytes);
    if (at < 0)
      return;
    print.at = at;
  });
  const PcListPrint after = fileIdentity(path);
  if (!after.sameFile(before))
    print = {};
  else if (lists.state != ListFile::ReadState::Read)
    print = before; // read as it is (damaged, too large) until it changes: not read and told again
  lists.print = print;
  for (size_t i = 0; i < std::size(kPcBoxes); ++i) {
    // Taken out of the dictionary, so the records are changed in place, not copied.
    QVariant value = dict.take(smsBoxNames().at(kPcBoxes[i]));
    QVariantList list = value.toList();
    value = QVariant();
    nameAndIndex(list, AT_PC, separator);
    if (kPcBoxes[i] == InBox) {
      makeRoomInFront(list);
      for (const QVariant &record : std::as_const(list))
        if (record.typeId() == QMetaType::QVariantMap &&
            SmsRecord::isUnread(*static_cast<const QVariantMap *>(record.constData())))
          lists.unread.append(record);
      lists.unreadNumbers = unreadNumberKeys(lists.unread);
      // Arrivals go in front of these too: room made here, not by a copy at the first arrival.
      makeRoomInFront(lists.unread);
      if (!lists.unreadNumbers.isEmpty()) {
        lists.unreadNumbers.prepend(0);
        lists.unreadNumbers.removeFirst();
      }
    }
    lists.counts[i] = SmsRecord::countsOf(list);
    lists.boxes[i] = std::move(list);
  }
  return lists;
}

void SmsService::adoptPcLists(PcLists &&lists) {
  // Changes the read did not see: put in, and kept until a read sees them.
  QList<SentChange> unseen, later;
  const quint64 written = writer_ ? writer_->doneSeq() : 0;
  for (const SentChange &change : std::as_const(sent_))
    if (change.seq > lists.changesIn) {
      unseen << change;
      // Still to be written: a later read may not see it either.
      if (writer_ && change.seq > written)
        later << change;
    }
  reapply(lists, unseen);
  sent_ = later;
  pcListsPath_ = lists.path;
  pcListsLoaded_ = true;
  // The lists of the last read go once their other holders (the page, its table) have taken
  // the new ones, beside the main thread.
  auto old = std::make_shared<std::vector<QVariantList>>();
  for (size_t i = 0; i < std::size(kPcBoxes); ++i) {
    old->push_back(std::exchange(*pcListRef(kPcBoxes[i]), std::move(lists.boxes[i])));
    pcCounts_.insert(kPcBoxes[i], lists.counts[i]);
  }
  // The unread list comes with the read: the one the last read made goes with its boxes. A change
  // the read did not see and that was put in above may have read, taken out or filed InBox
  // records: only then is the box looked over for them here.
  old->push_back(std::exchange(unreadSMSListInPc_, std::move(lists.unread)));
  unreadNumbers_ = std::move(lists.unreadNumbers);
  unreadLetGo_ = 0;
  unreadWholeBox_ = true;
  if (std::any_of(unseen.cbegin(), unseen.cend(), [](const SentChange &change) {
        return change.box == InBox || std::any_of(change.appends.cbegin(), change.appends.cend(),
                                                  [](const auto &to) { return to.first == InBox; });
      }))
    setPcUnread(getUnreadSMSInSMSlist(*pcListSlot(InBox)));
  if (std::any_of(old->begin(), old->end(), [](const QVariantList &list) { return !list.isEmpty(); }))
    QTimer::singleShot(0, this, [old] { letGo(std::move(*old)); });
  pcPrint_ = lists.print;
  placeShift_.clear();
  takenOut_.clear();
  ++pcGeneration_;
  tellWriterPrint();
}

int SmsService::pcPlaceOf(int box, const QVariantMap &record) const {
  bool ok = false;
  const int index = record.value(QStringLiteral("index")).toInt(&ok);
  if (!ok)
    return -1;
  const auto gone = takenOut_.constFind(box);
  const int before =
      gone == takenOut_.cend() ? 0 : int(std::lower_bound(gone->cbegin(), gone->cend(), index) - gone->cbegin());
  return index + pcPlaceShift(box) - before;
}

void SmsService::tellWriterPrint() {
  if (writer_)
    writer_->setKnown({pcPrint_.size, pcPrint_.mtimeNs, pcPrint_.inode});
}

SmsService::PcListPrint SmsService::fileIdentity(const QString &path) {
  PcListPrint print;
  struct stat st;
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return print;
  print.size = qint64(st.st_size);
  print.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  print.inode = quint64(st.st_ino);
  return print;
}

int SmsService::takePcInBoxArrival() {
  const int read = readPcInBoxArrival();
  if (read == 1)
    takeReadPcInBoxArrival();
  return read;
}

int SmsService::readPcInBoxArrival() {
  takePcWrites();
  int read = readPcInBoxArrivalNow();
  if (read < 0 && writer_ && !loadInBackground()) {
    // A change being written may be what stands before the arrival in the file. Beside the
    // window nothing waits for it: readPcListsAfterWrites.
    writer_->waitWritten();
    takePcWrites();
    read = readPcInBoxArrivalNow();
  }
  return read;
}

bool SmsService::readPcListsAfterWrites() {
  if (!loadInBackground())
    return false;
  if (pcLoad_)
    return true;
  if (!pcListsLoaded_ || !pcWritesPending())
    return false;
  // A change being written may be what stands before the arrival in the file: the list is read
  // once the writer is done, beside this thread, and the arrival comes with it.
  startLoadingPcLists();
  return true;
}

int SmsService::readPcInBoxArrivalNow() {
  readArrival_ = {};
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  if (pcLoad_ || !pcListsLoaded_ || path.isEmpty() || path != pcListsPath_ || pcPrint_.at < 0)
    return -1;
  const PcListPrint before = fileIdentity(path);
  if (before.sameFile(pcPrint_))
    return 0;
  const qsizetype at = pcPrint_.at;
  // The writer left word of what it put in: when it is the list's file with one element put in
  // front of the InBox, that element is all that is read. Without that word only a full read
  // can tell, and that is done beside the main thread.
  ListFile::Prepended told;
  if (!ListFile::lastInsert(path, &told) || told.key != QLatin1String("InBox") || told.start != at ||
      !(told.before == ListFile::Identity{pcPrint_.size, pcPrint_.mtimeNs, pcPrint_.inode}) ||
      !(told.after == ListFile::Identity{before.size, before.mtimeNs, before.inode}) ||
      told.length >= (qint64(1) << 24) || told.place < 0 || told.place > pcList(InBox).size())
    return -1;
  QVariantMap record;
  if (!readPrependedRecord(path, told, &record))
    return -1;
  PcListPrint print = before;
  print.at = at;
  QVariantList added{record};
  setUserNameAndIndexToSMSBoxList(added, InBox, AT_PC);
  readArrival_.ready = true;
  readArrival_.record = added.first().toMap();
  readArrival_.print = print;
  readArrival_.place = qsizetype(told.place);
  return 1;
}

void SmsService::prependToPcBoxBeside(int box, const QVariantMap &record, std::function<void(bool)> done) {
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  if (!prepends_) {
    prepends_ = std::make_unique<QThreadPool>();
    // One after another: the box keeps the order they were given in.
    prepends_->setMaxThreadCount(1);
    prepends_->setExpiryTimeout(5000);
  }
  const QPointer<SmsService> self(this);
  ++besideSaves_;
  const ListFile::Identity held{pcPrint_.size, pcPrint_.mtimeNs, pcPrint_.inode};
  prepends_->start([self, path, box, record, held, done = std::move(done)] {
    // Another writer's record put first since the lists were last told of the file is read
    // before ours goes in: after it, the file tells only of ours.
    const ListFile::Identity file = ListFile::identityOf(path);
    const SeenPrepend seen = file == held ? SeenPrepend() : seePcPrepend(path, file);
    const bool written = SmsListFiles::insertIntoBox(path, box, record, true);
    if (self)
      QMetaObject::invokeMethod(
          self.data(),
          [self, written, seen, done] {
            --self->besideSaves_;
            self->takeSeenPcPrepend(seen);
            self->followPcPrepend();
            if (done)
              done(written);
          },
          Qt::QueuedConnection);
  });
}

void SmsService::waitForPcPrepends() {
  if (prepends_)
    prepends_->waitForDone();
}

void SmsService::followPcPrepend() {
  // A read under way reads the file again if it changed while it read.
  if (pcLoad_ || !pcListsLoaded_)
    return;
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  takePcWrites();
  if (fileIdentity(path).sameFile(pcPrint_) || takePcPrepend(path))
    return;
  if (loadInBackground())
    startLoadingPcLists();
  else
    loadBoxinPCList();
}

bool SmsService::takePcPrepend(const QString &path) {
  ListFile::Prepended told;
  if (!pcListsLoaded_ || path != pcListsPath_ || pcPrint_.size < 0 || !ListFile::lastPrepend(path, &told) ||
      !(told.before == ListFile::Identity{pcPrint_.size, pcPrint_.mtimeNs, pcPrint_.inode}))
    return false;
  QVariantMap record;
  // The InBox's arrivals come through takePcInBoxArrival, which also keeps its unread list.
  const int box = smsBoxNames().indexOf(told.key);
  if (box == InBox || !isPcBox(box) || !readPrependedRecord(path, told, &record))
    return false;
  return takePrependedRecord(told, record);
}

SmsService::SeenPrepend SmsService::seePcPrepend(const QString &path, const ListFile::Identity &file) {
  SeenPrepend seen;
  if (path.isEmpty() || file.size < 0 || !ListFile::lastPrepend(path, &seen.told) || !(seen.told.after == file))
    return {};
  const int box = smsBoxNames().indexOf(seen.told.key);
  if (box == InBox || !isPcBox(box) || !readPrependedRecord(path, seen.told, &seen.record))
    return {};
  seen.ready = true;
  return seen;
}

bool SmsService::takeSeenPcPrepend(const SeenPrepend &seen) {
  takePcWrites();
  if (!seen.ready || !pcListsLoaded_ || pcLoad_ || SmsListFiles::pathOfPosition(AT_PC) != pcListsPath_ ||
      pcPrint_.size < 0 || !(seen.told.before == ListFile::Identity{pcPrint_.size, pcPrint_.mtimeNs, pcPrint_.inode}))
    return false;
  return takePrependedRecord(seen.told, seen.record);
}

bool SmsService::takePrependedRecord(const ListFile::Prepended &told, const QVariantMap &record) {
  const int box = smsBoxNames().indexOf(told.key);
  QVariantList *list = box == InBox || !isPcBox(box) ? nullptr : pcListRef(box);
  if (!list)
    return false;
  QVariantList added{record};
  nameAndIndex(added, AT_PC, phoneSeparator_);
  putPcRecordAt(box, 0, added.first().toMap());
  pcCounts_[box] += SmsRecord::countsOf(added);
  // The lists are now the file the prepend wrote, and only that one: a write since (ours beside,
  // another writer's) is taken or read by what follows it, never believed held. The InBox's start
  // moves with what was put in before it.
  PcListPrint print;
  print.size = told.after.size;
  print.mtimeNs = told.after.mtimeNs;
  print.inode = told.after.inode;
  const qint64 grown = told.after.size - told.before.size; // nothing when it went into the room
  print.at = pcPrint_.at < 0 ? -1 : pcPrint_.at + (told.start <= pcPrint_.at ? grown : 0);
  pcPrint_ = print;
  tellWriterPrint();
  return true;
}

void SmsService::takeReadPcInBoxArrival() {
  if (!readArrival_.ready)
    return;
  ReadArrival arrival = std::exchange(readArrival_, {});
  if (arrival.place > 0) {
    takePlacedPcInBoxArrival(arrival);
    return;
  }
  // Numbered below the others: their places move down by one with the shift, and none of their
  // records is touched.
  // The unread list is the box's as it is (made with the read, each record let go of as it is
  // read or taken out): the arrival is all it lacks. A look over it for records read since, here
  // or when it was next asked for, cost every arrival a touch of each unread record (a third of
  // 100,000, their maps spread over the heap: 5-25 ms, at a million 40 ms and more).
  putPcRecordAt(InBox, 0, arrival.record);
  countInBoxArrival(arrival);
}

QVariantList SmsService::getAllPcListByBox(int box) {
  loadBoxinPCList();
  return pcList(box);
}

// The InBox's counts take the arrival in, and the writer learns the list as it now is.
void SmsService::countInBoxArrival(const ReadArrival &arrival) {
  const QVariantList added{arrival.record};
  pcCounts_[InBox] += SmsRecord::countsOf(added);
  pcPrint_ = arrival.print;
  tellWriterPrint();
}

void SmsService::takePlacedPcInBoxArrival(ReadArrival &arrival) {
  // Filed at its date's place (a message moved in from the modem): the records on the shorter
  // side of it take their new numbers; its entry goes into the unread list where its place puts it.
  putPcRecordAt(InBox, arrival.place, arrival.record);
  countInBoxArrival(arrival);
}

void SmsService::putPcRecordAt(int box, qsizetype place, QVariantMap record) {
  QVariantList &list = *pcListRef(box);
  place = std::clamp<qsizetype>(place, 0, list.size());
  const QString kIndex = QStringLiteral("index");
  int &shift = placeShift_[box];
  QList<int> &gone = takenOut_[box];
  const bool unreadHeld = box == InBox && unreadWholeBox_;
  const bool unread = SmsRecord::isUnread(record);
  if (place == 0) {
    // Below every number given or taken out: the others' places move down with the shift.
    record.insert(kIndex, -(shift + 1));
    ++shift;
    list.prepend(record);
    if (box == InBox && unread) {
      unreadSMSListInPc_.prepend(record);
      unreadNumbers_.prepend(unreadNumberKey(record));
    }
    return;
  }
  // The number the record at `place` has (past the end: the next one an append would give).
  const int at =
      place < list.size()
          ? pcPlaceOf(box, list.at(place).toMap()) == place ? list.at(place).toMap().value(kIndex).toInt() : INT_MIN
          : int(list.size()) - shift + int(gone.size());
  // The unread entries of the side renumbered let go of their records while they change, or each
  // change would copy its record; they take them back after.
  const bool front = place <= list.size() - place;
  const qsizetype first = front ? 0 : place, last = front ? place : list.size();
  qsizetype unreadAt = -1;
  if (unreadHeld) {
    // The first entry at `place` or behind it (entries let go of passed over).
    qsizetype lo = 0, hi = unreadSMSListInPc_.size();
    while (lo < hi) {
      const qsizetype mid = lo + (hi - lo) / 2;
      qsizetype e = mid;
      while (e < hi && unreadSMSListInPc_.at(e).isNull())
        ++e;
      if (e < hi && pcPlaceOf(InBox, unreadSMSListInPc_.at(e).toMap()) < place)
        lo = e + 1;
      else
        hi = mid;
    }
    unreadAt = lo;
  }
  if (at == INT_MIN) {
    // Numbers that no longer tell places (never so while the lists are kept as they are): the
    // box numbered again, as a read numbers it.
    list.insert(place, record);
    if (box == InBox)
      setPcUnread({});
    for (qsizetype i = 0; i < list.size(); ++i) {
      QVariant &entry = list[i];
      if (entry.typeId() == QMetaType::QVariantMap)
        static_cast<QVariantMap *>(entry.data())->insert(kIndex, int(i));
    }
    shift = 0;
    gone.clear();
    if (box == InBox)
      setPcUnread(getUnreadSMSInSMSlist(list));
    ++pcGeneration_;
    return;
  }
  const qsizetype unreadFirst = !unreadHeld ? 0 : front ? 0 : unreadAt;
  const qsizetype unreadLast = !unreadHeld ? 0 : front ? unreadAt : unreadSMSListInPc_.size();
  for (qsizetype e = unreadFirst; e < unreadLast; ++e)
    if (!unreadSMSListInPc_.at(e).isNull())
      unreadSMSListInPc_[e] = QVariant(QMetaType::fromType<bool>());
  const int step = front ? -1 : 1;
  for (qsizetype i = first; i < last; ++i) {
    QVariant &entry = list[i];
    if (entry.typeId() != QMetaType::QVariantMap)
      continue;
    auto *held = static_cast<QVariantMap *>(entry.data());
    held->insert(kIndex, held->value(kIndex).toInt() + step);
  }
  // The records taken out on that side move with it.
  for (int &index : gone)
    if (front ? index < at : index >= at)
      index += step;
  if (front) {
    ++shift;
    record.insert(kIndex, at - 1);
  } else {
    record.insert(kIndex, at);
  }
  // The entries held back take their records again, in the box's order.
  qsizetype e = unreadFirst;
  for (qsizetype i = first; i < last && e < unreadLast; ++i) {
    if (!SmsRecord::isUnread(list.at(i).toMap()))
      continue;
    while (e < unreadLast && unreadSMSListInPc_.at(e).typeId() != QMetaType::Bool)
      ++e;
    if (e < unreadLast)
      unreadSMSListInPc_[e++] = list.at(i);
  }
  // An entry whose record is read by now is let go of, as a read mark lets go of it.
  for (; e < unreadLast; ++e)
    if (unreadSMSListInPc_.at(e).typeId() == QMetaType::Bool) {
      unreadSMSListInPc_[e] = QVariant();
      ++unreadLetGo_;
    }
  list.insert(place, record);
  // A list made for a part of the box (the card's) is made again when next asked for.
  if (unreadHeld && unread) {
    unreadSMSListInPc_.insert(unreadAt, record);
    if (unreadNumbers_.size() + 1 == unreadSMSListInPc_.size())
      unreadNumbers_.insert(unreadAt, unreadNumberKey(record));
  }
  // Not grown in front: what was made of the box's places (a search index, reads under way) is
  // made again.
  ++pcGeneration_;
}
