#include "SmsService.h"

#include "ConfigManager.h"
#include "ConfigService.h"
#include "FirstPaintWatch.h"
#include "ListFile.h"
#include "Plist.h"
#include "SafeFile.h"
#include "SmsRecord.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
SmsService *g_installed = nullptr;
bool g_loadInBackground = false;
// A read left running as the program ends, held here until the process goes.
QThread *g_readLeftRunning = nullptr;

const int kPcBoxes[] = {InBox, OutBox, DraftBox, DeletedBox, ImportantBox, BroadCastBox};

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

// Letting go of a long list frees it record by record: seconds for a million messages. That is
// done beside the main thread; once the program's event loop is gone nothing waits for it, and
// the memory goes back with the process, whole.
void letGo(std::vector<QVariantList> lists) {
  qsizetype records = 0;
  for (const QVariantList &list : lists)
    records += list.size();
  if (records < 20000)
    return;
  if (!QCoreApplication::instance()) {
    static auto *const leftForTheEnd = new std::vector<QVariantList>;
    for (QVariantList &list : lists)
      leftForTheEnd->push_back(std::move(list));
    return;
  }
  auto held = std::make_shared<std::vector<QVariantList>>(std::move(lists));
  QThreadPool::globalInstance()->start([held] {
    held->clear();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
  });
}

bool isPcBox(int box) {
  return std::find(std::begin(kPcBoxes), std::end(kPcBoxes), box) != std::end(kPcBoxes);
}

// A record as the file holds it: what the reader adds at load time left out.
QVariantMap storedForm(QVariantMap record) {
  record.remove(QStringLiteral("index"));
  record.remove(QStringLiteral("username"));
  QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
  if (!summary.isEmpty()) {
    summary.remove(QStringLiteral("username"));
    // A summary that holds only the name the reader gave it was not in the file.
    if (summary.isEmpty())
      record.remove(QStringLiteral("concatSmsInfo"));
    else
      record.insert(QStringLiteral("concatSmsInfo"), summary);
  }
  return record;
}

// A record of the file seen as the lists' records are compared (without what the reader adds),
// and a changed record written over it with the keys the reader replaces kept as the file had
// them.
ListFile::Fitting fileFitting() {
  ListFile::Fitting fitting;
  fitting.compared = [](const QVariant &element) -> QVariant {
    return element.typeId() == QMetaType::QVariantMap ? QVariant(storedForm(element.toMap())) : element;
  };
  fitting.written = [](const QVariant &element, const QVariant &value) -> QVariant {
    const QVariantMap old = element.toMap();
    QVariantMap record = value.toMap();
    for (const QString &key : {QStringLiteral("index"), QStringLiteral("username")})
      if (old.contains(key))
        record.insert(key, old.value(key));
    const QString kSummary = QStringLiteral("concatSmsInfo"), kName = QStringLiteral("username");
    const QVariantMap oldSummary = old.value(kSummary).toMap();
    if (oldSummary.contains(kName)) {
      QVariantMap summary = record.value(kSummary).toMap();
      summary.insert(kName, oldSummary.value(kName));
      record.insert(kSummary, summary);
    }
    return record;
  };
  return fitting;
}

bool sameHeld(const QVariantMap &a, const QVariantMap &b) {
  return a.isSharedWith(b) || storedForm(a) == storedForm(b);
}
} // namespace

// Changed records go into the file one job after another on a thread of its own; what each write
// did is handed back and taken on the service's thread.
struct SmsService::PcWriter {
  struct Job {
    quint64 seq = 0;
    QString path, key;
    QList<QPair<QVariantMap, QVariantMap>> records;
    QList<qsizetype> places;
  };
  struct Done {
    quint64 seq = 0;
    bool written = false;
    ListFile::Replaced replaced;
  };
  std::mutex lock;
  std::condition_variable wake, idle;
  std::deque<Job> jobs;
  QList<Done> done;
  bool busy = false, stop = false, writing = false;
  int flushing = 0;
  quint64 lastSeq = 0, lastDone = 0;
  // The file the lists were last made from, as the service tells it, and the file this writer
  // last wrote. A file that is neither was changed by another writer (a message filed in front):
  // the next change waits a moment until the service has taken it, since a write in between
  // would make the arrival cost a full read.
  ListFile::Identity known, lastAfter;
  std::thread thread;
  std::function<void()> told;

  ~PcWriter() {
    {
      std::lock_guard<std::mutex> g(lock);
      stop = true;
    }
    wake.notify_all();
    if (thread.joinable())
      thread.join();
  }
  quint64 add(Job job) {
    std::lock_guard<std::mutex> g(lock);
    job.seq = ++lastSeq;
    jobs.push_back(std::move(job));
    if (!thread.joinable()) {
#ifdef __GLIBC__
      // A list's text (megabytes) is mapped for each write and unmapped after, never kept on a
      // heap: no trim afterwards, which would hold the heap the window allocates from.
      mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
      thread = std::thread([this] { run(); });
    }
    wake.notify_all();
    return lastSeq;
  }
  void run() {
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
      wake.wait(g, [this] { return stop || !jobs.empty(); });
      if (jobs.empty())
        return;
      Job job = std::move(jobs.front());
      jobs.pop_front();
      // Changes of the same box handed over meanwhile (a large selection read a slice at a
      // time) go in with it: one pass over the file, not one per slice.
      while (!jobs.empty() && jobs.front().path == job.path && jobs.front().key == job.key) {
        job.records += jobs.front().records;
        job.places += jobs.front().places;
        job.seq = jobs.front().seq;
        jobs.pop_front();
      }
      busy = true;
      writing = true;
      g.unlock();
      // The stored forms are made here too: a large selection costs the main thread nothing more.
      QList<ListFile::Replacement> changes;
      changes.reserve(job.records.size());
      for (qsizetype i = 0; i < job.records.size(); ++i)
        changes.append(
            {job.places.value(i, -1), storedForm(job.records.at(i).first), storedForm(job.records.at(i).second)});
      Done d;
      d.seq = job.seq;
      ListFile::Fitting fitting = fileFitting();
      bool waited = false;
      fitting.mayChange = [this, &waited](const ListFile::Identity &now) {
        std::lock_guard<std::mutex> held(lock);
        return waited || flushing > 0 || stop || known.size < 0 || now.size < 0 || now == known || now == lastAfter;
      };
      d.written = ListFile::replace(job.path, job.key, changes, &d.replaced, fitting);
      if (d.replaced.deferred) {
        // Until the service has taken what the other writer put in (or a moment has passed).
        {
          std::unique_lock<std::mutex> held(lock);
          const ListFile::Identity was = known;
          // Not writing meanwhile: the service may wait for a write, never for this.
          writing = false;
          idle.notify_all();
          wake.wait_for(held, std::chrono::milliseconds(1000), [&] { return stop || flushing > 0 || !(known == was); });
          writing = true;
        }
        waited = true;
        d.replaced = {};
        d.written = ListFile::replace(job.path, job.key, changes, &d.replaced, fitting);
      }
      g.lock();
      done.append(d);
      writing = false;
      if (d.written)
        lastAfter = d.replaced.after;
      lastDone = d.seq;
      idle.notify_all();
      const auto tell = told;
      g.unlock();
      if (tell)
        tell();
      job = Job();
      changes.clear();
      g.lock();
      busy = false;
      idle.notify_all();
    }
  }
  bool pending() {
    std::lock_guard<std::mutex> g(lock);
    return busy || !jobs.empty();
  }
  void waitIdle() {
    std::unique_lock<std::mutex> g(lock);
    ++flushing;
    wake.notify_all();
    idle.wait(g, [this] { return !busy && jobs.empty(); });
    --flushing;
  }
  // Until the change being written, if any, is in the file and handed back.
  void waitWritten() {
    std::unique_lock<std::mutex> g(lock);
    idle.wait(g, [this] { return !writing; });
  }
  void setKnown(const ListFile::Identity &identity) {
    {
      std::lock_guard<std::mutex> g(lock);
      known = identity;
    }
    wake.notify_all();
  }
  quint64 doneSeq() {
    std::lock_guard<std::mutex> g(lock);
    return lastDone;
  }
};

SmsService *SmsService::sharedSmsService() {
  if (g_installed)
    return g_installed;
  static SmsService service;
  return &service;
}

void SmsService::setSharedSmsService(SmsService *service) {
  g_installed = service;
}

SmsService::SmsService(QObject *parent) : QelServiceBase(parent) {
  qelPositionManagerInit();
  phoneSeparator_ = loadDefaultPhoneSeparator();
  if (ConfigService *config = ConfigService::sharedConfigService())
    flowValueSMsJudgeContionDic_ = config->readFlowValueSMSJudgeCondition().toMap();
  if (g_loadInBackground) {
    // Made now, so that everything sees the lists as on their way, but started only once the
    // window has been drawn (releasePcListRead), or after a moment without a window.
    startLoadingPcLists(false);
    QTimer::singleShot(FirstPaintWatch::kFallbackMs, this, [this] { releasePcListRead(); });
  } else
    loadBoxinPCList();
  boxStrMapInit();
  broadBandList_ = {QStringLiteral("ON VOL100MB"), QStringLiteral("ON VOL500MB"), QStringLiteral("ON VOL1GB"),
                    QStringLiteral("ON VOL5GB")};
  if (ConfigService *config = ConfigService::sharedConfigService())
    setProcessListOfRecharge(config->readPurchaseProcessList());
}

SmsService::~SmsService() {
  // Changes handed over are written before the service goes.
  waitForPcPrepends();
  writer_.reset();
  // The read works on its own copies; it is let finish, and its lists go with it. At the
  // program's end (its event loop gone) it is not waited for: it writes nothing, and a long
  // list's read would hold the end for many seconds.
  if (pcLoad_ && !QCoreApplication::instance() && pcLoad_->isRunning()) {
    g_readLeftRunning = std::exchange(pcLoad_, nullptr);
  }
  if (pcLoad_) {
    pcLoad_->wait();
    delete pcLoad_;
  }
  std::vector<QVariantList> held;
  for (int box : kPcBoxes)
    held.push_back(std::exchange(*pcListRef(box), {}));
  held.push_back(std::exchange(unreadSMSListInPc_, {}));
  held.push_back(std::exchange(pcInBoxBackListBeforeRevNewSms_, {}));
  letGo(std::move(held));
}

void SmsService::setLoadsPcListsInBackground(bool on) {
  g_loadInBackground = on;
}

bool SmsService::loadsPcListsInBackground() {
  return g_loadInBackground;
}

QString SmsService::loadDefaultPhoneSeparator() const {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  const QString separator =
      config ? config->getConfigurationByModule(QStringLiteral("DefaultPhoneSeparator")).toString() : QString();
  return separator.isEmpty() ? QStringLiteral(";") : separator;
}

QVariantList *SmsService::pcListRef(int box) {
  switch (box) {
  case InBox:
    return &allPcInBoxList_;
  case OutBox:
    return &allPcOutBoxList_;
  case DraftBox:
    return &allPcDraftBoxList_;
  case DeletedBox:
    return &deletedBoxList_;
  case ImportantBox:
    return &importantBoxList_;
  case BroadCastBox:
    return &broadcastBoxList_;
  default:
    return nullptr;
  }
}

QVariantList SmsService::pcList(int box) const {
  QVariantList *list = const_cast<SmsService *>(this)->pcListRef(box);
  return list ? *list : QVariantList();
}

QVariantList SmsService::readPCListWithBox(int box) const {
  if (!isPcBox(box))
    return {};
  return SmsListFiles::readBox(SmsListFiles::pathOfPosition(AT_PC), box);
}

QVariantList SmsService::getPCBoxListWithBox(int box) const {
  QVariantList list = readPCListWithBox(box);
  setUserNameAndIndexToSMSBoxList(list, box, AT_PC);
  return list;
}

void SmsService::loadBoxinPCList() {
  if (pcLoad_)
    return;
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  takePcWrites();
  // The file the lists were last made from, by a load, an inserted arrival or a changed record.
  if (pcListsLoaded_ && path == pcListsPath_ && fileIdentity(path).sameFile(pcPrint_))
    return;
  if (pcWritesPending()) {
    // Read whole only once the changes handed over are in: the lists already hold them.
    waitForPcWrites();
    if (pcListsLoaded_ && path == pcListsPath_ && fileIdentity(path).sameFile(pcPrint_))
      return;
  }
  // A record put first in another box (a saved broadcast, a draft) is taken alone.
  if (takePcPrepend(path))
    return;
  PcLists lists = readPcLists(path, phoneSeparator_);
  sent_.clear();
  adoptPcLists(std::move(lists));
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
    malloc_trim(0);
#endif
  });
  pcLoad_->setObjectName(QStringLiteral("PcListRead"));
  connect(pcLoad_, &QThread::finished, this, [this, lists, path] {
    pcLoad_->wait();
    delete pcLoad_;
    pcLoad_ = nullptr;
    adoptPcLists(std::move(*lists));
    // Stored into while it was read: one message filed in front of a box is taken alone (a long
    // list's read takes a while, and its counts follow the arrival at once); anything else (another
    // writer, several messages) is read again, off this thread too.
    const PcListPrint now = fileIdentity(path);
    if (now.size >= 0 && !now.sameFile(pcPrint_) && takePcInBoxArrival() != 1 && !takePcPrepend(path))
      startLoadingPcLists();
    emit pcListsLoaded();
  });
  if (now)
    pcLoad_->start(QThread::LowPriority);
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
    lists.counts[i] = {SmsRecord::unreadCount(list), SmsRecord::smsNumberInBox(list)};
    lists.boxes[i] = std::move(list);
  }
  return lists;
}

void SmsService::adoptPcLists(PcLists &&lists) {
  // Changes the read did not see: put in, and kept until a read sees them.
  QList<SentChange> later;
  for (const SentChange &change : std::as_const(sent_))
    if (change.seq > lists.changesIn) {
      reapply(lists, change);
      // Still to be written: a later read may not see it either.
      if (writer_ && change.seq > writer_->doneSeq())
        later << change;
    }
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
  if (std::any_of(old->begin(), old->end(), [](const QVariantList &list) { return !list.isEmpty(); }))
    QTimer::singleShot(0, this, [old] { letGo(std::move(*old)); });
  pcPrint_ = lists.print;
  inBoxShift_ = 0;
  ++pcGeneration_;
  tellWriterPrint();
}

int SmsService::pcPlaceOf(int box, const QVariantMap &record) const {
  bool ok = false;
  const int index = record.value(QStringLiteral("index")).toInt(&ok);
  return ok ? index + pcPlaceShift(box) : -1;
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
  if (read < 0 && writer_) {
    // A change being written may be what stands before the arrival in the file.
    writer_->waitWritten();
    takePcWrites();
    read = readPcInBoxArrivalNow();
  }
  return read;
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
  if (!ListFile::lastPrepend(path, &told) || told.key != QLatin1String("InBox") || told.at != at ||
      !(told.before == ListFile::Identity{pcPrint_.size, pcPrint_.mtimeNs, pcPrint_.inode}) ||
      !(told.after == ListFile::Identity{before.size, before.mtimeNs, before.inode}) ||
      told.length >= (qint64(1) << 24))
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
  prepends_->start([self, path, box, record, done = std::move(done)] {
    const bool written = SmsListFiles::insertIntoBox(path, box, record, true);
    if (self)
      QMetaObject::invokeMethod(
          self.data(),
          [self, written, done] {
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
  if (g_loadInBackground)
    startLoadingPcLists();
  else
    loadBoxinPCList();
}

bool SmsService::takePcPrepend(const QString &path) {
  ListFile::Prepended told;
  if (!pcListsLoaded_ || path != pcListsPath_ || pcPrint_.size < 0 || !ListFile::lastPrepend(path, &told) ||
      !(told.before == ListFile::Identity{pcPrint_.size, pcPrint_.mtimeNs, pcPrint_.inode}))
    return false;
  // The InBox's arrivals come through takePcInBoxArrival, which also keeps its unread list.
  const int box = smsBoxNames().indexOf(told.key);
  QVariantList *list = box == InBox || !isPcBox(box) ? nullptr : pcListRef(box);
  QVariantMap record;
  if (!list || !readPrependedRecord(path, told, &record))
    return false;
  QVariantList added{record};
  nameAndIndex(added, AT_PC, phoneSeparator_);
  list->prepend(added.first());
  // The others move one place on: each takes its number where it lies.
  const QString kIndex = QStringLiteral("index");
  for (qsizetype i = 1; i < list->size(); ++i) {
    QVariant &entry = (*list)[i];
    if (entry.typeId() != QMetaType::QVariantMap)
      continue;
    QVariantMap &held = *static_cast<QVariantMap *>(entry.data());
    held.insert(kIndex, int(i));
  }
  const QPair<int, int> counts = pcCounts_.value(box);
  pcCounts_.insert(box,
                   {counts.first + SmsRecord::unreadCount(added), counts.second + SmsRecord::smsNumberInBox(added)});
  // The InBox's start moves with what was put in before it.
  PcListPrint print = fileIdentity(path);
  print.at = pcPrint_.at < 0 ? -1 : pcPrint_.at + (told.at <= pcPrint_.at ? told.length : 0);
  pcPrint_ = print;
  tellWriterPrint();
  return true;
}

void SmsService::takeReadPcInBoxArrival() {
  if (!readArrival_.ready)
    return;
  ReadArrival arrival = std::exchange(readArrival_, {});
  QVariantList &inBox = allPcInBoxList_;
  // Numbered below the others: their places move down by one with the shift, and none of their
  // records is touched.
  arrival.record.insert(QStringLiteral("index"), -(inBoxShift_ + 1));
  ++inBoxShift_;
  inBox.prepend(arrival.record);
  // Read since (the list is refilled when the counts are told) are left out.
  unreadSMSListInPc_.removeIf([&](const QVariant &r) {
    const int at = pcPlaceOf(InBox, r.toMap());
    return at < 1 || at >= inBox.size() || !SmsRecord::isUnread(inBox.at(at).toMap());
  });
  if (SmsRecord::isUnread(arrival.record))
    unreadSMSListInPc_.prepend(arrival.record);
  const QVariantList added{arrival.record};
  const QPair<int, int> counts = pcCounts_.value(InBox);
  pcCounts_.insert(InBox,
                   {counts.first + SmsRecord::unreadCount(added), counts.second + SmsRecord::smsNumberInBox(added)});
  pcPrint_ = arrival.print;
  tellWriterPrint();
}

QVariantList SmsService::getAllPcListByBox(int box) {
  loadBoxinPCList();
  return pcList(box);
}

void SmsService::loadBoxInSIMList() {
  QVariantMap dict;
  ListFile::read(SmsListFiles::pathOfPosition(AT_SIM), &dict);
  simInBoxList_ = dict.value(QStringLiteral("InBox")).toList();
  simOutBoxList_ = dict.value(QStringLiteral("OutBox")).toList();
  simDraftBoxList_ = dict.value(QStringLiteral("DraftBox")).toList();
}

bool SmsService::writeMessagesToPC(const QVariantList &records, int box) {
  return writeMessagesToBox(box, records, SmsListFiles::pathOfPosition(AT_PC));
}

bool SmsService::writeMessagesToBox(int box, const QVariantList &records, const QString &path) {
  // Delivery reports live in a file of their own, never in a list file.
  if (path.isEmpty() || box == DELIVERY_REPORTBOX || getBoxStrWithBox(box).isEmpty())
    return false;
  QVariantList stored;
  stored.reserve(records.size());
  for (const QVariant &record : records)
    stored.append(storedForm(record.toMap()));
  return SmsListFiles::writeBox(path, box, stored);
}

void SmsService::setUserNameAndIndexToSMSBoxList(QVariantList &records, int /*box*/, int position) const {
  nameAndIndex(records, position, phoneSeparator_);
}

void SmsService::nameAndIndex(QVariantList &records, int position, const QString &separator) {
  const QString kSummary = QStringLiteral("concatSmsInfo"), kName = QStringLiteral("username"),
                kNumber = QStringLiteral("mobilephone");
  for (qsizetype i = 0; i < records.size(); ++i) {
    // The list lets go of the record while it changes: one held nowhere else changes in place.
    QVariantMap record = records.at(i).toMap();
    records[i] = QVariant();
    // A flat record (a PC draft, a saved broadcast, or either moved to the DeletedBox or
    // ImportantBox) stays flat: a summary added here would hide its text and number from every
    // reader and from the search that finds it again in the file.
    if (SmsRecord::isFlat(record)) {
      if (!isSimOrMeWithPosition(position))
        record.insert(kName, joinedNumbers(record.value(kNumber).toString(), separator));
    } else {
      QVariantMap summary = record.take(kSummary).toMap();
      summary.insert(kName, summary.value(kNumber).toString());
      record.insert(kSummary, summary);
    }
    record.insert(QStringLiteral("index"), int(i));
    records[i] = record;
  }
}

QString SmsService::searchMultiPhoneNumber(const QString &numbers) const {
  return joinedNumbers(numbers, phoneSeparator_);
}

QString SmsService::joinedNumbers(const QString &numbers, const QString &separator) {
  if (numbers.isEmpty())
    return QStringLiteral("");
  const QStringList pieces = numbers.split(separator, Qt::SkipEmptyParts);
  return pieces.join(separator);
}

bool SmsService::saveBroadCastAsShortMessage(const QVariantMap &record) {
  const bool written =
      SmsListFiles::insertIntoBox(SmsListFiles::pathOfPosition(AT_PC), BroadCastBox, storedForm(record), true);
  loadBoxinPCList();
  return written;
}

int SmsService::findNewSmsIndexInPCInBoxList(const QVariantList &records) const {
  auto byIndexDescending = [](QVariantList list) {
    std::stable_sort(list.begin(), list.end(), [](const QVariant &a, const QVariant &b) {
      return a.toMap().value(QStringLiteral("index")).toInt() > b.toMap().value(QStringLiteral("index")).toInt();
    });
    return list;
  };
  const QVariantList now = byIndexDescending(records), before = byIndexDescending(pcInBoxBackListBeforeRevNewSms_);
  qsizetype i = 0;
  for (; i < now.size() && i < before.size(); ++i)
    if (storedForm(now.at(i).toMap()) != storedForm(before.at(i).toMap()))
      break;
  return i < now.size() ? pcPlaceOf(InBox, now.at(i).toMap()) : -1;
}

bool SmsService::deleteSMSlist(const QVariantList &items, int box) {
  if (!isPcBox(box))
    return false;
  // What the user saw: the records of the last load named by their "index".
  const QVariantList shown = pcList(box);
  QList<QVariantMap> doomed;
  for (const QVariant &item : items) {
    const int index = item.toMap().value(QStringLiteral("srcIndex")).toInt();
    for (const QVariant &record : shown) {
      if (pcPlaceOf(box, record.toMap()) == index) {
        doomed.append(storedForm(record.toMap()));
        break;
      }
    }
  }
  const QString key = smsBoxNames().at(box);
  const bool written = ListFile::update(SmsListFiles::pathOfPosition(AT_PC), [&](QVariantMap &dict) {
    QVariantList list = dict.value(key).toList();
    for (const QVariantMap &gone : doomed) {
      for (qsizetype i = 0; i < list.size(); ++i) {
        if (storedForm(list.at(i).toMap()) == gone) {
          list.removeAt(i);
          break;
        }
      }
    }
    dict.insert(key, list);
    return true;
  });
  loadBoxinPCList();
  return written;
}

void SmsService::makeSimSmsDelList(const QVariantList &items, int box) {
  delSimSmsList_.clear();
  for (qsizetype i = items.size() - 1; i >= 0; --i) {
    QVariantMap entry;
    entry.insert(QStringLiteral("pos"), AT_SIM);
    entry.insert(QStringLiteral("box"), box);
    entry.insert(QStringLiteral("index"), items.at(i).toMap().value(QStringLiteral("srcIndex")));
    delSimSmsList_.append(entry);
  }
}

void SmsService::makeSaveSmsBySrcPos(int srcPos, int destPos, int srcBox, int srcIndex) {
  QVariantMap entry;
  entry.insert(QStringLiteral("srcPos"), srcPos);
  entry.insert(QStringLiteral("destPos"), destPos);
  entry.insert(QStringLiteral("srcBox"), srcBox);
  entry.insert(QStringLiteral("srcIndex"), srcIndex);
  saveToList_ = {entry};
}

int SmsService::getUnreadSMSCountFromSMSList(const QVariantList &records) {
  return SmsRecord::unreadCount(records);
}

QVariantList SmsService::getUnreadSMSInSMSlist(const QVariantList &records) {
  QVariantList unread;
  for (const QVariant &record : records)
    if (SmsRecord::isUnread(record.toMap()))
      unread.append(record);
  return unread;
}

QVariantList SmsService::getUnreadSMSInPos(int position, const QVariantList &inBox) {
  if (position == AT_PC) {
    unreadSMSListInPc_ = getUnreadSMSInSMSlist(inBox);
    return unreadSMSListInPc_;
  }
  if (position == AT_SIM) {
    unreadSMSListInSim_ = getUnreadSMSInSMSlist(inBox);
    return unreadSMSListInSim_;
  }
  return {};
}

bool SmsService::checkPos(int position, int type) const {
  if (position == AT_PC)
    return checkPCContainTypeSMS(type);
  if (position == AT_SIM)
    return checkSIMContainTypeSMS(type);
  return false;
}

bool SmsService::checkPCContainTypeSMS(int type) const {
  for (const QVariant &record : unreadSMSListInPc_)
    if (checkFlowValueTypeBySmsPhoneNumber(SmsRecord::number(record.toMap()), SmsRecord::text(record.toMap())) == type)
      return true;
  return false;
}

bool SmsService::checkSIMContainTypeSMS(int type) const {
  for (const QVariant &record : unreadSMSListInSim_)
    if (checkFlowValueTypeBySmsPhoneNumber(SmsRecord::number(record.toMap()), SmsRecord::text(record.toMap())) == type)
      return true;
  return false;
}

void SmsService::setUnshowInfoWndWhenSendSmsByFlag(bool flag) {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!config)
    return;
  const QString module = QStringLiteral("SMS"), key = QStringLiteral("noSendInfoWnd");
  const QVariant current = config->getConfigurationByModuleAndKey(module, key);
  if (current.isValid() && current.toBool() == flag)
    return;
  if (!config->getConfigurationByModule(module).isValid())
    config->setConfigurationByModule(module, QVariantMap());
  config->setConfigurationByModuleKeyAndValue(module, key, flag);
  config->writeToFile();
}

void SmsService::saveSendSuccessResultBySendCount(int sent, int ok) {
  if (sent == ok)
    sendingSMSSuccess_ = true;
  else if (ok < sent)
    sendingSMSSuccess_ = false;
}

bool SmsService::isShowCheckUsageRespondedSMS(const QString &number) const {
  ConfigService *config = ConfigService::sharedConfigService();
  if (!config)
    return false;
  const QString toNumber = config->readSpecialSMSConfig().toMap().value(QStringLiteral("TO_NUMBER")).toString();
  return !toNumber.isEmpty() && number == toNumber && bAlreadySendedCheckUsageSMS_ &&
         config->isNotShowNewSMSWndWithCertainContent();
}

int SmsService::changePcRecords(int box, const QList<QPair<QVariantMap, QVariantMap>> &changes) {
  QVariantList *list = pcListRef(box);
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  if (!list || changes.isEmpty() || path.isEmpty() || !pcListsLoaded_ || path != pcListsPath_)
    return 0;
  takePcWrites();
  const QString kIndex = QStringLiteral("index");
  SentChange sent;
  sent.box = box;
  QPair<int, int> counts = pcCounts_.value(box);
  for (const auto &[held, changed] : changes) {
    bool ok = false;
    const int index = held.value(kIndex).toInt(&ok);
    const qsizetype at = qsizetype(index) + pcPlaceShift(box);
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
    (*list)[at] = record;
    counts.first += int(SmsRecord::isUnread(record)) - int(SmsRecord::isUnread(current));
    counts.second += SmsRecord::storedParts(record) - SmsRecord::storedParts(current);
    sent.records.append({current, record});
    sent.places.append(at);
  }
  if (sent.records.isEmpty())
    return 0;
  pcCounts_.insert(box, counts);
  if (!writer_) {
    writer_ = std::make_shared<PcWriter>();
    QPointer<SmsService> self(this);
    writer_->told = [self] {
      QMetaObject::invokeMethod(
          self.data(),
          [self] {
            if (self)
              self->takePcWrites();
          },
          Qt::QueuedConnection);
    };
  }
  const int count = int(sent.records.size());
  tellWriterPrint();
  PcWriter::Job job;
  job.path = path;
  job.key = smsBoxNames().at(box);
  job.records = sent.records;
  job.places = sent.places;
  sent.seq = writer_->add(std::move(job));
  sent_.append(std::move(sent));
  return count;
}

void SmsService::waitForPcWrites() {
  if (writer_)
    writer_->waitIdle();
  takePcWrites();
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
  for (const PcWriter::Done &d : std::as_const(done)) {
    // A read under way started before this change was written may not hold it: kept for it.
    if (!pcLoad_)
      sent_.removeIf([&](const SentChange &c) { return c.seq <= d.seq; });
    const ListFile::Identity held{pcPrint_.size, pcPrint_.mtimeNs, pcPrint_.inode};
    if (!d.written) {
      // The lists hold a change the file has not: read whole at the next load.
      qWarning() << "a changed message could not be written to the PC list";
      pcPrint_ = {};
      continue;
    }
    if (pcPrint_.size < 0 || !(d.replaced.before == held))
      continue; // the lists come from another file: the next load tells
    pcPrint_.size = d.replaced.after.size;
    pcPrint_.mtimeNs = d.replaced.after.mtimeNs;
    pcPrint_.inode = d.replaced.after.inode;
    pcPrint_.at = pcPrint_.at < 0 ? -1 : qsizetype(d.replaced.moved(pcPrint_.at));
  }
  if (!done.isEmpty())
    tellWriterPrint();
}

void SmsService::reapply(PcLists &lists, const SentChange &change) {
  const auto at = std::find(std::begin(kPcBoxes), std::end(kPcBoxes), change.box);
  if (at == std::end(kPcBoxes))
    return;
  const size_t slot = size_t(at - std::begin(kPcBoxes));
  QVariantList &list = lists.boxes[slot];
  const QString kIndex = QStringLiteral("index");
  QList<ListFile::Replacement> wanted;
  for (qsizetype i = 0; i < change.records.size(); ++i)
    wanted.append({change.places.value(i, -1), storedForm(change.records.at(i).first), change.records.at(i).second});
  QSet<qsizetype> taken;
  bool changed = false;
  for (const ListFile::Replacement &w : std::as_const(wanted)) {
    // Found as the file's writer finds it: at its place, or the nearest equal one.
    for (qsizetype d = 0; d <= list.size(); ++d) {
      qsizetype hit = -1;
      for (qsizetype i : {w.at + d, w.at - d})
        if (hit < 0 && i >= 0 && i < list.size() && !taken.contains(i) &&
            storedForm(list.at(i).toMap()) == w.was.toMap())
          hit = i;
      if (hit < 0)
        continue;
      QVariantMap record = w.value.toMap();
      record.insert(kIndex, int(hit));
      list[hit] = record;
      taken.insert(hit);
      changed = true;
      break;
    }
  }
  if (changed)
    lists.counts[slot] = {SmsRecord::unreadCount(list), SmsRecord::smsNumberInBox(list)};
}
