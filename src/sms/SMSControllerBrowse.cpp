// SMSController: searching the lists, and showing a message's text with its links (the sort is
// SMSControllerSort.cpp's).
#include "ConfigService.h"
#include "Neighbourhood.h"
#include "PhonebookNeighbour.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsListSort.h"
#include "SmsMessageText.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsTableModel.h"
#include "WordGlobe.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QStringMatcher>
#include <QTableView>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

QString SMSController::searchKey() const {
  return page ? page->SearchSMS_item->text().trimmed() : QString();
}

void SMSController::searchSMS() {
  if (isSearchMode())
    setColumnHeaders(getCurrentBox());
  currentSMSRecord_.clear();
  if (page)
    page->messageText->clear();
  // A search asked for shows its finds from no selection.
  tableShows_ = {};
  reloadTable();
}

namespace {
// The fields a search reads of a record, all found in one walk over its few keys. The keys of a
// list's records are mostly the same few shared strings, whose text lies beside the count that
// every copy of a record changes: a key met before is told by where its text lies, not by reading
// it, so a build beside the main thread does not make the two threads fight over those counts.
// The records walked (and so their keys) stay held while one object is used.
class RecordFields {
public:
  enum Field { Flag, Summary, Part, Number, Text, Date, Count };
  void read(const QVariantMap &map, const QVariant *out[Count]) {
    std::fill(out, out + Count, nullptr);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
      if (const int f = fieldOf(it.key()); f >= 0)
        out[f] = &it.value();
  }

private:
  static const QString &name(int f) {
    static const QString names[Count] = {QStringLiteral("concatSmsFlag"), QStringLiteral("concatSmsInfo"),
                                         QStringLiteral("smsInfo"),       QStringLiteral("mobilephone"),
                                         QStringLiteral("messagetext"),   QStringLiteral("date")};
    return names[f];
  }
  int fieldOf(const QString &key) {
    const QChar *text = key.constData();
    for (int i = 0; i < known_; ++i)
      if (seen_[i] == text)
        return field_[i];
    int f = -1;
    for (int i = 0; i < Count && f < 0; ++i)
      if (key.size() == name(i).size() && key == name(i))
        f = i;
    // The first strings met are the shared ones; later ones of a record of its own are read.
    if (known_ < kKnown) {
      seen_[known_] = text;
      field_[known_++] = f;
    }
    return f;
  }
  static constexpr int kKnown = 32;
  const QChar *seen_[kKnown] = {};
  int field_[kKnown] = {};
  int known_ = 0;
};

// A record's map and text values read where they lie, not copied: the keys and many values of a
// list's records are shared strings, and every copy counts them up and down again (which a build
// beside the main thread would make the two threads contend for). `spare` holds a value of
// another type converted.
const QVariantMap &mapIn(const QVariant *value, QVariantMap &spare) {
  if (value && value->typeId() == QMetaType::QVariantMap)
    return *static_cast<const QVariantMap *>(value->constData());
  spare = value ? value->toMap() : QVariantMap();
  return spare;
}
const QString &stringIn(const QVariant *value, QString &spare) {
  if (value && value->typeId() == QMetaType::QString)
    return *static_cast<const QString *>(value->constData());
  spare = value ? value->toString() : QString();
  return spare;
}

// The fields of the part of a record that carries its number, text and date: the record itself
// for a flat draft (told in `flat`), the summary of a long message, the one part of a short one.
void readShownPart(RecordFields &fields, const QVariant &value, bool *flat, const QVariant *out[RecordFields::Count],
                   QVariantMap &spareRecord, QVariantMap &sparePart) {
  const QVariantMap &record = mapIn(&value, spareRecord);
  fields.read(record, out);
  *flat = !out[RecordFields::Summary] && !out[RecordFields::Part];
  if (*flat)
    return;
  const QVariant *flag = out[RecordFields::Flag];
  fields.read(mapIn(flag && flag->toBool() ? out[RecordFields::Summary] : out[RecordFields::Part], sparePart), out);
}
} // namespace

namespace {
// Ends each record's fields in a search index's text; between two fields, kBetween. A key that
// holds either is searched record by record.
constexpr QChar kBetween(0x1f), kEnd(0x1e);
} // namespace

QVariantList SMSController::searchMessagesFromCurrentBox(const QVariantList &list, const QString &key) const {
  const int position = getCurrentPosition(), box = getCurrentBox();
  const bool pcBox = box == InBox || box == OutBox || box == DraftBox || box == DeletedBox || box == ImportantBox ||
                     box == BroadCastBox;
  if (position == AT_PC && pcBox && !key.isEmpty() && !SmsService::sharedSmsService()->pcListsPending())
    return searchPcBox(list, box, key);
  return scanMessages(list, key);
}

namespace {
// A box with more records than this not yet indexed is indexed beside the main thread: a walk
// over this many stays well inside a keystroke's time.
constexpr qsizetype kIndexBesideFrom = 2000;
// How many records a build beside the main thread indexes before it looks whether it is still
// wanted and may go on (a millisecond or so).
constexpr qsizetype kIndexChunk = 250;
// The build's thread runs this much nicer than the window's.
constexpr int kIndexNice = 10;
// The builds' own threads. A thread made nicer cannot be given its priority back without a
// privilege the program does not have, and the shared pool's other work hands freed memory back
// holding the heap's locks the window waits for: run nicer, a busy machine would keep it there,
// and the window with it. The application's end waits for them, as for the shared pool's.
QThreadPool &indexPool() {
  static QPointer<QThreadPool> pool;
  if (!pool)
    pool = new QThreadPool(QCoreApplication::instance());
  return *pool;
}

// Holds of the build taken on the main thread (holdSearchIndexBuild).
std::atomic<int> g_indexHolds{0};

// Index records and dates' texts freed on the main thread (searchIndexFreedOnMainThreadForTesting).
std::atomic<qsizetype> g_indexFreedOnMain{0};

bool onMainThread() {
  const QCoreApplication *app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void countFreedHere(qsizetype entries) {
  if (entries > 0 && onMainThread())
    g_indexFreedOnMain += entries;
}

// An index or dates' texts no longer wanted: freed on the builds' threads. Each record's texts and
// number are blocks of their own, and a million of them took the main thread 60-100 ms to free.
template <typename T> void letGoBeside(T &&held) {
  auto box = std::make_shared<std::decay_t<T>>(std::forward<T>(held));
  indexPool().start([box = std::move(box)]() mutable { box.reset(); });
}

// An index of more records than this has its text walked for a key beside the main thread: the
// walk of fifty thousand records' text takes a keystroke's time.
constexpr qsizetype kSearchBesideFrom = 50000;

struct IndexKnobs {
  qsizetype besideFrom = kIndexBesideFrom;
  qsizetype searchBesideFrom = kSearchBesideFrom;
  std::function<void()> gate;
};
IndexKnobs &indexKnobs() {
  static IndexKnobs knobs;
  return knobs;
}
} // namespace

SmsSearchIndex::~SmsSearchIndex() {
  countFreedHere(starts.size());
}

SmsSearchIndex &SmsSearchIndex::operator=(SmsSearchIndex &&other) noexcept {
  // What this index held is freed here.
  countFreedHere(starts.size());
  box = other.box;
  generation = other.generation;
  text = std::move(other.text);
  starts = std::move(other.starts);
  numberAt = std::move(other.numberAt);
  numbers = std::move(other.numbers);
  number = std::move(other.number);
  size0 = other.size0;
  shift0 = other.shift0;
  return *this;
}

qsizetype SMSController::searchIndexFreedOnMainThreadForTesting() {
  return g_indexFreedOnMain.load();
}

// The box a build reads, lent to it a chunk at a time: between chunks the build holds no share of
// it, so the main thread takes it back and changes records where they lie (a share the build held
// for its whole run made the first read mark after a load copy the box: 41-52 ms at a million).
struct SMSController::LentBox {
  QMutex mutex;
  QVariantList list;
  // Records put in front of the box since it was first lent (arrivals, which the main thread puts
  // in place while it holds the box): the build reads behind them.
  qsizetype front = 0;
  // The sorted list a search's rows are made in the order of (none for the box as held).
  QVariantList sorted;
};

struct SMSController::SearchIndexJob {
  // The index, and the dates' texts made for it with those known before.
  struct Built {
    Built() = default;
    Built(SearchIndex &&index, QHash<qint64, QString> &&dates) : index(std::move(index)), dates(std::move(dates)) {}
    Built(const Built &) = default;
    Built(Built &&) noexcept = default;
    Built &operator=(const Built &) = default;
    Built &operator=(Built &&) noexcept = default;
    ~Built() { countFreedHere(dates.size()); }
    SearchIndex index;
    QHash<qint64, QString> dates;
  };
  int box = -1;
  quint64 generation = 0, epoch = 0;
  std::shared_ptr<LentBox> lent = std::make_shared<LentBox>();
  QFuture<Built> future;
  std::unique_ptr<QFutureWatcher<Built>> watcher;
  // A build no longer wanted stops at its next chunk; its result is never taken.
  ~SearchIndexJob() { future.cancel(); }
};

std::shared_ptr<void> SMSController::holdSearchIndexBuild() {
  ++g_indexHolds;
  return std::shared_ptr<void>(nullptr, [](void *) { --g_indexHolds; });
}

void SMSController::setSearchBesideForTesting(qsizetype from) {
  indexKnobs().searchBesideFrom = from < 0 ? kSearchBesideFrom : from;
}

namespace {
// A box with more distinct numbers than this has their names looked at beside the window too,
// whenever the phonebook gives its names in a form a worker may use.
constexpr qsizetype kNamesBesideFrom = 5000;

PhonebookNeighbour::NameSnapshot phonebookNames() {
  PhonebookNeighbour *phonebook = Neighbourhood::phonebook();
  return phonebook ? phonebook->nameSnapshot() : PhonebookNeighbour::NameSnapshot{};
}

// Marks the records whose number's name holds the key: each distinct number looked up once.
void addNameHits(QList<bool> &hit, const QStringList &numbers, const QList<int> &numberAt, const QString &key,
                 const std::function<QString(const QString &)> &nameOf) {
  const QStringMatcher matcher(key, Qt::CaseInsensitive);
  QList<bool> nameHas(numbers.size(), false);
  bool anyName = false;
  for (qsizetype i = 0; i < numbers.size(); ++i) {
    const QString name = nameOf(numbers.at(i));
    nameHas[i] = !name.isEmpty() && matcher.indexIn(name) >= 0;
    anyName = anyName || nameHas[i];
  }
  // Only a record found by its name alone is marked: hits kept from before stay shared (the rows
  // made of them are taken again).
  if (anyName)
    for (qsizetype i = 0; i < hit.size() && i < numberAt.size(); ++i)
      if (!hit.at(i) && numberAt.at(i) >= 0 && nameHas.at(numberAt.at(i)))
        hit[i] = true;
}
} // namespace

struct SMSController::SearchHitsJob {
  // The hits, and the rows they find when they were asked for and the box stayed as lent.
  struct Found {
    QList<bool> hit;
    QVariantList rows;
    bool rowsMade = false;
    bool whole = false; // every row of the sorted list found
  };
  SearchHits hits; // what it looks for; `hit` once found
  // The box the rows are made from, lent as the index build's is (none when no rows are made),
  // and the service's count of changes when it was lent.
  std::shared_ptr<LentBox> lent;
  quint64 changes = 0;
  quint64 order = 0; // the sorted list's stamp, when the rows are made in its order
  QFuture<Found> future;
  std::unique_ptr<QFutureWatcher<Found>> watcher;
  ~SearchHitsJob() { future.cancel(); }
};

namespace {
// How many of the box's records the rows' making reads under the lock at a time.
constexpr qsizetype kRowsChunk = 8192;

// The rows of `box` (held oldest last, shown as held) whose place in the index (oldest first)
// `hit` marks; nothing when they are all of them (the box itself is shown) or the box is taken
// back meanwhile.
template <typename Promise>
bool makeFoundRows(const QList<bool> &hit, QMutex &mutex, const QVariantList &lent, QVariantList &rows,
                   const Promise &promise) {
  const qsizetype n = hit.size();
  const qsizetype count = std::count(hit.cbegin(), hit.cend(), true);
  if (count == n)
    return false;
  rows.reserve(count);
  for (qsizetype from = 0; from < n; from += kRowsChunk) {
    if (promise.isCanceled())
      return false;
    QMutexLocker lock(&mutex);
    if (lent.size() != n)
      return false;
    for (qsizetype i = from, to = std::min(n, from + kRowsChunk); i < to; ++i)
      if (hit.at(n - 1 - i))
        rows.append(lent.at(i));
  }
  return true;
}

// The same in the order of the sorted list `sorted` (its records the box's, each found by its
// map): its rows whose record `hit` marks, or `whole` when that is every row. False when a row is
// not one of the box's records as held (changed since: the main thread walks it) or either list
// is taken back meanwhile. Sorting the hits instead would not give equal records the places the
// sorted list gives them.
template <typename Promise>
bool makeSortedRows(const QList<bool> &hit, QMutex &mutex, const QVariantList &lent, const QVariantList &sorted,
                    QVariantList &rows, bool *whole, const Promise &promise) {
  const qsizetype n = hit.size();
  QHash<const void *, qsizetype> placeOf;
  placeOf.reserve(n);
  qsizetype m = -1;
  for (qsizetype from = 0; from < n; from += kRowsChunk) {
    if (promise.isCanceled())
      return false;
    QMutexLocker lock(&mutex);
    if (lent.size() != n || (m >= 0 && sorted.size() != m) || sorted.isEmpty())
      return false;
    m = sorted.size();
    for (qsizetype i = from, to = std::min(n, from + kRowsChunk); i < to; ++i)
      if (const void *record = SmsRecord::sharedRecord(lent.at(i)))
        placeOf.insert(record, i);
  }
  rows.reserve(std::count(hit.cbegin(), hit.cend(), true));
  for (qsizetype from = 0; from < m; from += kRowsChunk) {
    if (promise.isCanceled())
      return false;
    QMutexLocker lock(&mutex);
    if (lent.size() != n || sorted.size() != m)
      return false;
    for (qsizetype i = from, to = std::min(m, from + kRowsChunk); i < to; ++i) {
      const qsizetype place = placeOf.value(SmsRecord::sharedRecord(sorted.at(i)), -1);
      if (place < 0)
        return false;
      if (hit.at(n - 1 - place))
        rows.append(sorted.at(i));
    }
  }
  *whole = rows.size() == m;
  if (*whole)
    rows = QVariantList();
  return true;
}

// The rows a search makes beside the window are not made of a box or sorted list changed: they are
// taken back from them for good, not copied for them.
template <typename Job> void endRowsReading(const std::shared_ptr<Job> &job, int box) {
  if (!job || !job->lent || job->hits.box != box)
    return;
  QMutexLocker lock(&job->lent->mutex);
  job->lent->list = QVariantList();
  job->lent->sorted = QVariantList();
}
} // namespace

void letGoOfRowsBeside(QVariantList &&rows) {
  if (rows.size() > kIndexBesideFrom && rows.isDetached())
    letGoBeside(std::move(rows));
  rows = QVariantList();
}

QList<bool> SMSController::textHits(const QString &text, const QList<qsizetype> &starts, const QString &key) {
  const qsizetype n = starts.size();
  QList<bool> hit(n, false);
  const QStringMatcher matcher(key, Qt::CaseInsensitive);
  for (qsizetype from = 0; from < text.size();) {
    const qsizetype at = matcher.indexIn(text, from);
    if (at < 0)
      break;
    const qsizetype record = std::upper_bound(starts.cbegin(), starts.cend(), at) - starts.cbegin() - 1;
    hit[record] = true;
    from = record + 1 < n ? starts.at(record + 1) : text.size();
  }
  return hit;
}

void SMSController::endSearchRowsReading(int box) {
  endRowsReading(searchHitsJob_, box);
}

void SMSController::startSearchHits(int box, const QString &key, bool rowsToo, const QVariantList *sorted) const {
  const SearchIndex &index = searchIndex_;
  SearchHits wanted;
  wanted.key = key;
  wanted.box = box;
  wanted.generation = index.generation;
  wanted.epoch = searchIndexEpoch_;
  wanted.records = index.starts.size();
  // The names too, when the phonebook gives them for a worker: the look-up of a name for each of
  // a hundred thousand numbers is a third of a second.
  const PhonebookNeighbour::NameSnapshot names = phonebookNames();
  wanted.namesIn = bool(names.name);
  wanted.names = names.stamp;
  wanted.rowsOrder = rowsToo && sorted ? shownOrder_ : 0;
  if (searchHitsJob_ && searchHitsJob_->hits.holds(key, box, wanted.generation, wanted.epoch, wanted.records) &&
      searchHitsJob_->hits.namesIn == wanted.namesIn && searchHitsJob_->hits.names == wanted.names &&
      searchHitsJob_->hits.rowsOrder == wanted.rowsOrder)
    return; // under way
  auto job = std::make_shared<SearchHitsJob>();
  job->hits = wanted;
  // The rows found are made here too: copied one by one on the main thread, a key nearly every
  // message holds took the window 65-156 ms at a million. The box is lent as to the index build:
  // a change of it takes the box back, and the rows are not made.
  SmsService *service = SmsService::sharedSmsService();
  if (rowsToo) {
    job->lent = std::make_shared<LentBox>();
    job->lent->list = service->pcList(box);
    job->changes = service->pcListsChanges();
    // Sorted, the rows are put in the sorted list's order there as well (at 100,000 messages by
    // Name that took the window 77 ms).
    if (sorted) {
      job->lent->sorted = *sorted;
      job->order = shownOrder_;
    }
  }
  auto promise = std::make_shared<QPromise<SearchHitsJob::Found>>();
  job->future = promise->future();
  promise->start();
  // The index's text and places are shared, not copied: an arrival put in meanwhile makes the
  // index its own copy.
  indexPool().start([promise, text = index.text, starts = index.starts, numbers = index.numbers,
                     numberAt = index.numberAt, key, nameOf = names.name, lent = job->lent, sortedToo = job->order != 0,
                     gate = indexKnobs().gate] {
    if (!promise->isCanceled()) {
      SearchHitsJob::Found found;
      found.hit = textHits(text, starts, key);
      if (nameOf)
        addNameHits(found.hit, numbers, numberAt, key, nameOf);
      if (lent && gate)
        gate();
      if (lent) {
        found.rowsMade = found.hit.size() == starts.size() &&
                         (sortedToo ? makeSortedRows(found.hit, lent->mutex, lent->list, lent->sorted, found.rows,
                                                     &found.whole, *promise)
                                    : makeFoundRows(found.hit, lent->mutex, lent->list, found.rows, *promise));
        // Neither list is held past here: a share kept would make the next change of it (a click
        // on a row found) copy it whole.
        QMutexLocker lock(&lent->mutex);
        lent->list = QVariantList();
        lent->sorted = QVariantList();
      }
      if (!found.rowsMade)
        found.rows = QVariantList();
      promise->addResult(std::move(found));
    } else if (lent) {
      QMutexLocker lock(&lent->mutex);
      lent->list = QVariantList();
      lent->sorted = QVariantList();
    }
    promise->finish();
  });
  job->watcher = std::make_unique<QFutureWatcher<SearchHitsJob::Found>>();
  auto *self = const_cast<SMSController *>(this);
  const std::weak_ptr<SearchHitsJob> weak = job;
  connect(job->watcher.get(), &QFutureWatcherBase::finished, self, [self, weak] {
    const auto job = weak.lock();
    if (!job || self->searchHitsJob_ != job)
      return;
    // A canceled future keeps its result but may no longer give it.
    if (job->future.isValid() && job->future.resultCount() > 0) {
      SearchHitsJob::Found found = job->future.takeResult();
      self->searchHits_ = job->hits;
      self->searchHits_.hit = found.hit;
      // The rows hold while nothing in the box changed since it was lent (a read mark meanwhile
      // would leave a row as it was before).
      SmsService *service = SmsService::sharedSmsService();
      if (found.rowsMade && service && job->changes == service->pcListsChanges()) {
        SmsSearchFound made{job->hits.key,         job->hits.box, job->hits.generation,
                            job->hits.epoch,       job->changes,  self->searchHits_.hit,
                            std::move(found.rows), job->order,    found.whole};
        letGoOfRowsBeside(std::move(std::exchange(self->searchFound_, std::move(made)).rows));
        // Made: kept hits may ask for rows beside the window again (a search once the whole box
        // was shown again).
        self->searchRowsAsked_ = {~quint64(0), ~quint64(0)};
      }
      letGoOfRowsBeside(std::move(found.rows));
    }
    self->searchHitsJob_.reset();
    // The search shown waits for these: the table is filled again with the field's key now (when
    // it is another, its own walk begins).
    if (self->searchWaitsForIndex_)
      self->reloadTable();
  });
  job->watcher->setFuture(job->future);
  searchHitsJob_ = std::move(job);
}

void SMSController::setSearchIndexBuildForTesting(qsizetype besideFrom, std::function<void()> gate) {
  indexKnobs().besideFrom = besideFrom < 0 ? kIndexBesideFrom : besideFrom;
  indexKnobs().gate = std::move(gate);
}

bool SMSController::indexRecords(SearchIndex &index, const QVariantList &held, qsizetype limit,
                                 const std::function<QString(const QDateTime &)> &dateText) {
  RecordFields fields;
  qsizetype place = held.size() - 1 - index.starts.size();
  for (; place >= 0 && limit-- > 0; --place) {
    QVariantMap spareRecord, spareSummary;
    QString spareNumber, spareText;
    bool flat = false;
    const QVariant *shown[RecordFields::Count];
    readShownPart(fields, held.at(place), &flat, shown, spareRecord, spareSummary);
    const QVariant *numberField = shown[RecordFields::Number], *textField = shown[RecordFields::Text],
                   *dateField = shown[RecordFields::Date];
    const QString &number = stringIn(numberField, spareNumber);
    index.starts << index.text.size();
    index.text += number;
    index.text += kBetween;
    if (textField)
      index.text += stringIn(textField, spareText);
    index.text += kBetween;
    const QDateTime date = dateField ? dateField->toDateTime() : QDateTime();
    if (date.isValid())
      index.text += dateText(date);
    index.text += kEnd;
    int at = -1;
    if (!flat) {
      auto it = index.number.constFind(number);
      if (it == index.number.cend()) {
        it = index.number.insert(number, int(index.numbers.size()));
        index.numbers << number;
      }
      at = *it;
    }
    index.numberAt << at;
  }
  return place < 0;
}

bool SMSController::indexHolds(int box) const {
  SmsService *service = SmsService::sharedSmsService();
  const SearchIndex &index = searchIndex_;
  // The index holds the oldest records of the box as loaded; the box grows only in front.
  return index.box == box && index.generation == service->pcListsGeneration() &&
         service->pcList(box).size() == index.size0 + (service->pcPlaceShift(box) - index.shift0);
}

qsizetype SMSController::unindexedRecords(int box) const {
  const qsizetype held = SmsService::sharedSmsService()->pcList(box).size();
  return indexHolds(box) ? held - searchIndex_.starts.size() : held;
}

bool SMSController::extendSearchIndex(int box, qsizetype limit) const {
  SmsService *service = SmsService::sharedSmsService();
  const QVariantList held = service->pcList(box);
  SearchIndex &index = searchIndex_;
  if (!indexHolds(box)) {
    letGoBeside(std::exchange(index, {}));
    index.box = box;
    index.generation = service->pcListsGeneration();
    index.size0 = held.size();
    index.shift0 = service->pcPlaceShift(box);
  }
  return indexRecords(index, held, limit, [this](const QDateTime &date) { return shownDate(date); });
}

bool SMSController::searchIndexReady(int box) const {
  return indexHolds(box) && unindexedRecords(box) == 0;
}

void SMSController::buildSearchIndexWhenIdle() {
  // Not while a large selection is read: the build would hold the records being changed.
  if (readsPending() || SmsService::sharedSmsService()->pcListsPending() ||
      unindexedRecords(InBox) <= indexKnobs().besideFrom)
    return;
  startSearchIndexBuild(InBox);
}

void SMSController::startSearchIndexBuild(int box) const {
  SmsService *service = SmsService::sharedSmsService();
  const quint64 generation = service->pcListsGeneration();
  if (searchIndexJob_ && searchIndexJob_->box == box && searchIndexJob_->generation == generation &&
      searchIndexJob_->epoch == searchIndexEpoch_)
    return; // under way
  auto job = std::make_shared<SearchIndexJob>();
  job->box = box;
  job->generation = generation;
  job->epoch = searchIndexEpoch_;
  SearchIndex index;
  index.box = box;
  index.generation = generation;
  index.shift0 = service->pcPlaceShift(box);
  // The records are shared with the service a chunk at a time, never changed through this copy:
  // the main thread takes the box back under the lock to change records in place (a read mark
  // changes no field indexed), and lends it again; a box closed up or grown meanwhile is not lent
  // again, and the build ends with nothing.
  const std::shared_ptr<LentBox> lent = job->lent;
  lent->list = service->pcList(box);
  index.size0 = lent->list.size();
  auto promise = std::make_shared<QPromise<SearchIndexJob::Built>>();
  job->future = promise->future();
  promise->start();
  indexPool().start([promise, lent, index = std::move(index), dates = dateTexts_, format = customDateFormat(),
                     gate = indexKnobs().gate]() mutable {
    // Behind the window's own work: the build is what the machine does when it has time left.
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), kIndexNice);
    if (gate)
      gate();
    // The dates' texts as the main thread makes them (shownDate), each once; most of a list
    // read again are known from before.
    const auto dateText = [&](const QDateTime &date) {
      const qint64 key = date.toMSecsSinceEpoch();
      auto it = dates.constFind(key);
      if (it == dates.cend())
        it = dates.insert(key, formatStringFromDate(date.toLocalTime(), format));
      return *it;
    };
    bool done = false;
    while (!done && !promise->isCanceled()) {
      if (g_indexHolds.load(std::memory_order_relaxed) > 0) {
        QThread::msleep(1);
        continue;
      }
      QMutexLocker lock(&lent->mutex);
      if (lent->list.size() != index.size0 + lent->front)
        break;
      // The records as they were when the build began, the oldest ones: arrivals since are
      // indexed by the main thread once the index is taken.
      indexRecords(index, lent->list, std::min(kIndexChunk, index.size0 - index.starts.size()), dateText);
      done = index.starts.size() == index.size0;
    }
    // Let go before the index is handed back: a record changed in place on the main thread
    // is then not copied for this reader.
    {
      QMutexLocker lock(&lent->mutex);
      lent->list = QVariantList();
    }
    if (done)
      promise->addResult(SearchIndexJob::Built{std::move(index), std::move(dates)});
    promise->finish();
  });
  // The build's end is told on this thread; a controller gone, or a build superseded, takes
  // nothing (the watcher goes with its job).
  job->watcher = std::make_unique<QFutureWatcher<SearchIndexJob::Built>>();
  auto *self = const_cast<SMSController *>(this);
  const std::weak_ptr<SearchIndexJob> weak = job;
  connect(job->watcher.get(), &QFutureWatcherBase::finished, self, [self, weak] {
    if (const auto job = weak.lock())
      self->takeBuiltSearchIndex(job);
  });
  job->watcher->setFuture(job->future);
  letGoOfSearchIndexJob(std::exchange(searchIndexJob_, std::move(job)));
}

void SMSController::letGoOfSearchIndexTexts() {
  letGoBeside(std::exchange(dateTexts_, {}));
  letGoBeside(std::exchange(searchIndex_, {}));
}

void SMSController::letGoOfSearchIndexJob(std::shared_ptr<SearchIndexJob> job) {
  if (!job)
    return;
  // The watcher belongs to this thread; the build's result, which a build ended but not yet taken
  // holds (a whole index of the box), goes beside it.
  job->watcher.reset();
  job->future.cancel();
  letGoBeside(std::move(job));
}

std::shared_ptr<void> SMSController::takeBoxFromIndexBuild(int box) {
  endRowsReading(searchHitsJob_, box);
  if (!searchIndexJob_ || searchIndexJob_->box != box)
    return {};
  SmsService *service = SmsService::sharedSmsService();
  const std::shared_ptr<LentBox> lent = searchIndexJob_->lent;
  lent->mutex.lock();
  const qsizetype size = lent->list.size();
  // A box the service holds no more (an arrival put in front made it a new one) is not the one
  // changed: the build keeps it.
  if (size == 0 || !service || !lent->list.isSharedWith(service->pcList(box))) {
    lent->mutex.unlock();
    return {};
  }
  lent->list = QVariantList();
  const qsizetype shift = service->pcPlaceShift(box);
  return std::shared_ptr<void>(nullptr, [lent, box, size, shift](void *) {
    // Records changed where they lie, or put in front of the others (an arrival, in place: a
    // share the build kept would have made it copy the box), none taken out: the build goes on
    // over the records it began with.
    if (SmsService *service = SmsService::sharedSmsService()) {
      const QVariantList now = service->pcList(box);
      const qsizetype grown = now.size() - size;
      if (grown == 0 || (grown > 0 && service->pcPlaceShift(box) - shift == grown)) {
        lent->list = now;
        lent->front += grown;
      }
    }
    lent->mutex.unlock();
  });
}

void SMSController::endIndexBuildReading(int box) {
  endRowsReading(searchHitsJob_, box);
  if (!searchIndexJob_ || searchIndexJob_->box != box)
    return;
  SmsService *service = SmsService::sharedSmsService();
  QMutexLocker lock(&searchIndexJob_->lent->mutex);
  if (service && searchIndexJob_->lent->list.isSharedWith(service->pcList(box)))
    searchIndexJob_->lent->list = QVariantList();
}

void SMSController::cancelSearchIndexBuild() {
  if (searchIndexJob_)
    searchIndexJob_->future.cancel();
}

void SMSController::takeBuiltSearchIndex(const std::shared_ptr<SearchIndexJob> &job) {
  if (searchIndexJob_ != job)
    return;
  SmsService *service = SmsService::sharedSmsService();
  // A build canceled after it ended keeps its result in the future, which then may no longer give
  // it: it is taken as one that did not end.
  SearchIndexJob::Built result =
      job->future.isValid() && job->future.resultCount() > 0 ? job->future.takeResult() : SearchIndexJob::Built();
  searchIndexJob_.reset();
  // Reads that waited for the build to let go of the box go on.
  if (pendingReads_.waitsForBuild) {
    pendingReads_.waitsForBuild = false;
    pendingReads_.scheduled = true;
    QTimer::singleShot(0, this, [this] {
      if (pendingReads_.scheduled)
        readPendingSlice();
    });
  }
  SearchIndex &built = result.index;
  if (job->epoch == searchIndexEpoch_ && result.dates.size() > dateTexts_.size())
    letGoBeside(std::exchange(dateTexts_, std::move(result.dates)));
  // Taken when it is of the lists as they are (only arrivals put in front since) and further
  // than the index held.
  const qsizetype held = service->pcList(job->box).size();
  const bool current = job->epoch == searchIndexEpoch_ && built.box == job->box &&
                       built.generation == service->pcListsGeneration() && !service->pcListsPending() &&
                       held == built.size0 + (service->pcPlaceShift(job->box) - built.shift0) &&
                       built.starts.size() == built.size0;
  if (current && (searchIndex_.box != job->box || held - built.starts.size() < unindexedRecords(job->box)))
    letGoBeside(std::exchange(searchIndex_, std::move(built)));
  // What was not taken goes beside this thread too.
  if (!result.index.starts.isEmpty() || !result.dates.isEmpty())
    letGoBeside(std::move(result));
  if (searchWaitsForIndex_) {
    // The search shown waits for this index: the table is filled again, with the field's key
    // now (a later Return's wins); one that still waits starts the build it needs.
    reloadTable();
    return;
  }
  if (!current)
    buildSearchIndexWhenIdle();
}

QVariantList SMSController::searchPcBox(const QVariantList &list, int box, const QString &key) const {
  if (key.contains(kBetween) || key.contains(kEnd))
    return scanMessages(list, key);
  SmsService *service = SmsService::sharedSmsService();
  const qsizetype unindexed = unindexedRecords(box);
  if (unindexed > indexKnobs().besideFrom) {
    searchWaitsForIndex_ = true;
    startSearchIndexBuild(box);
    return {};
  }
  const QVariantList held = service->pcList(box);
  extendSearchIndex(box, unindexed);
  const SearchIndex &index = searchIndex_;
  // Which records hold the key, by their place in the index (oldest first).
  const qsizetype n = index.starts.size();
  // The list in its own order: the box as held, or sorted, or a part of it.
  const bool asHeld = list.isSharedWith(held) && n == held.size();
  // Or the box sorted as the table shows it, its rows the box's records in another order.
  const QVariantList *sortedList =
      sortsBox(AT_PC, box) ? const_cast<SMSController *>(this)->listRef(AT_PC, box) : nullptr;
  const bool asSorted = !asHeld && sortedList && !list.isEmpty() && list.isSharedWith(*sortedList) &&
                        n == held.size() && n > indexKnobs().besideFrom;
  QList<bool> hit;
  bool namesIn = false;
  const bool manyNumbers = index.numbers.size() > kNamesBesideFrom;
  const bool hitsHold = searchHits_.holds(key, box, index.generation, searchIndexEpoch_, n);
  // Hits found with the names hold while the contacts are the same; those found without them,
  // unless there are many numbers and their names can be looked at beside the window.
  const PhonebookNeighbour::NameSnapshot names =
      manyNumbers || (hitsHold && searchHits_.namesIn) ? phonebookNames() : PhonebookNeighbour::NameSnapshot{};
  if (hitsHold &&
      (searchHits_.namesIn ? names.name && searchHits_.names == names.stamp : !(manyNumbers && names.name))) {
    hit = searchHits_.hit;
    namesIn = searchHits_.namesIn;
  } else if (n > indexKnobs().searchBesideFrom || (manyNumbers && names.name) || asSorted) {
    // Found beside the window (with the names of many numbers); the table is filled again when
    // they are in. A long sorted box has its rows put in its order there too: walked here, its
    // records' places cost the window far more than the rows it shows.
    searchWaitsForIndex_ = true;
    startSearchHits(box, key, asHeld || asSorted, asSorted ? &list : nullptr);
    return {};
  } else {
    hit = textHits(index.text, index.starts, key);
  }
  if (!namesIn)
    addNameHits(hit, index.numbers, index.numberAt, key, [](const QString &number) { return lookupName(number); });
  // The rows found before from the same hits of the box as it is (a reload for a change
  // elsewhere, the rows made beside the window) are taken as they are.
  SmsSearchFound &found = searchFound_;
  const bool foundHolds = found.box == box && found.key == key && found.generation == index.generation &&
                          found.epoch == searchIndexEpoch_ && found.changes == service->pcListsChanges() &&
                          found.hit.size() == n && found.hit.isSharedWith(hit);
  if (asHeld && foundHolds && found.order == 0)
    return found.rows;
  if (asSorted && foundHolds && found.order == shownOrder_)
    return found.whole ? list : found.rows;
  // Hits kept, but no rows of them in this order (sorted since, or taken by another column):
  // made beside the window once for it.
  if (asSorted && hitsHold && searchHits_.rowsOrder != shownOrder_) {
    searchWaitsForIndex_ = true;
    startSearchHits(box, key, true, &list);
    return {};
  }
  // Hits kept, but no rows of them for the box as it is (the same key searched again after the
  // whole box was shown, a change since): made beside the window too, once for each state of the
  // lists. Copied here hit by hit, a key nearly every message holds held the window 0.6-2.1 s at a
  // million. Hits changed here (names looked up now) and rows the build could not make for the
  // lists as they are take the walk below.
  const QPair<quint64, quint64> asked{service->pcListsChanges(), asSorted ? shownOrder_ : 0};
  if ((asSorted || (asHeld && n > indexKnobs().searchBesideFrom)) && hitsHold && !foundHolds &&
      hit.isSharedWith(searchHits_.hit) && searchRowsAsked_ != asked) {
    searchRowsAsked_ = asked;
    searchWaitsForIndex_ = true;
    startSearchHits(box, key, true, asSorted ? &list : nullptr);
    return {};
  }
  // Records that are not the ones held at their places (another list's, changed since) are
  // walked over.
  QList<bool> listed(list.size(), false);
  QVariantList others;
  QList<qsizetype> otherAt;
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (asHeld) {
      listed[i] = hit.at(n - 1 - i);
      continue;
    }
    const QVariantMap record = list.at(i).toMap();
    const qsizetype place = service->pcPlaceOf(box, record);
    if (place >= 0 && place < n && place < held.size() && record.isSharedWith(held.at(place).toMap())) {
      listed[i] = hit.at(n - 1 - place);
    } else {
      others.append(list.at(i));
      otherAt.append(i);
    }
  }
  for (qsizetype j : scanPlaces(others, key))
    listed[otherAt.at(j)] = true;
  // A key every message holds finds the list itself (shared, as no key shows it); otherwise the
  // list found is made at its size once, not grown record by record (each growth a copy of it).
  const qsizetype count = std::count(listed.cbegin(), listed.cend(), true);
  if (count == list.size())
    return list;
  QVariantList rows;
  rows.reserve(count);
  for (qsizetype i = 0; i < list.size(); ++i)
    if (listed.at(i))
      rows.append(list.at(i));
  // Kept for the next reload of the same search (hits kept from before, made beside the window).
  if ((asHeld || asSorted) && hit.isSharedWith(searchHits_.hit))
    letGoOfRowsBeside(
        std::move(std::exchange(found, {key, box, index.generation, searchIndexEpoch_, service->pcListsChanges(), hit,
                                        rows, asSorted ? shownOrder_ : 0, false})
                      .rows));
  return rows;
}

QVariantList SMSController::scanMessages(const QVariantList &list, const QString &key) const {
  if (key.isEmpty())
    return list;
  QVariantList found;
  for (qsizetype i : scanPlaces(list, key))
    found.append(list.at(i));
  return found;
}

QList<qsizetype> SMSController::scanPlaces(const QVariantList &list, const QString &key) const {
  QList<qsizetype> found;
  // Every search runs this over the whole box: the key is prepared once, each record's fields are
  // found in one walk, and the dearer fields (the name through the phonebook, the date's text)
  // are looked at only when the number and the text did not match, once for each number and
  // each moment however many messages share them.
  const QStringMatcher matcher(key, Qt::CaseInsensitive);
  const auto has = [&matcher](const QString &text) { return !text.isEmpty() && matcher.indexIn(text) >= 0; };
  RecordFields fields;
  QHash<QString, bool> nameHas;
  QHash<qint64, bool> dateHas;
  for (qsizetype i = 0; i < list.size(); ++i) {
    QVariantMap spareRecord, spareSummary;
    QString spareNumber, spareText;
    bool flat = false;
    const QVariant *shown[RecordFields::Count];
    readShownPart(fields, list.at(i), &flat, shown, spareRecord, spareSummary);
    const QVariant *numberField = shown[RecordFields::Number], *textField = shown[RecordFields::Text];
    const QString &number = stringIn(numberField, spareNumber);
    if (has(number) || (textField && has(stringIn(textField, spareText)))) {
      found.append(i);
      continue;
    }
    if (!flat) {
      auto it = nameHas.constFind(number);
      if (it == nameHas.cend())
        it = nameHas.insert(number, has(lookupName(number)));
      if (*it) {
        found.append(i);
        continue;
      }
    }
    const QVariant *dateField = shown[RecordFields::Date];
    const QDateTime date = dateField ? dateField->toDateTime() : QDateTime();
    if (!date.isValid())
      continue;
    auto it = dateHas.constFind(date.toMSecsSinceEpoch());
    if (it == dateHas.cend())
      it = dateHas.insert(date.toMSecsSinceEpoch(), has(shownDate(date)));
    if (*it)
      found.append(i);
  }
  return found;
}

// Every stamp the tab shows (lists, arrival, report and pop-up windows) is the moment in the
// computer's own zone, whatever zone the date came in: the list files hold UTC, the message
// centre's stamps its own offset.
// Formatting a date in the local zone costs more than the whole rest of a search, so each
// date's text is kept until the wording or the date format changes.
QString SMSController::shownDate(const QDateTime &date) const {
  if (!date.isValid())
    return QString();
  const qint64 key = date.toMSecsSinceEpoch();
  auto it = dateTexts_.constFind(key);
  if (it == dateTexts_.cend())
    it = dateTexts_.insert(key, formatStringFromDate(date.toLocalTime()));
  return it.value();
}

void SMSController::displayMessageText() {
  if (!page || currentSMSRecord_.isEmpty())
    return;
  // Only the first part of a text longer than any message sent in parts is shown, with a word
  // that the rest is left out: the stored message stays whole.
  qsizetype cutOff = 0;
  const QString text = SmsMessageText::shownPart(isPcDeliveryReportBox() ? shownReportText(currentSMSRecord_)
                                                                         : SmsMessageText::textOf(currentSMSRecord_),
                                                 &cutOff);
  const QString note = cutOff > 0
                           ? WordGlobe::word("SMS_TextCutOff")
                                 .arg(QLocale().toString(SmsMessageText::kShownTextLimit), QLocale().toString(cutOff))
                           : QString();
  if (ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("DisplayHyperlinkInSMS"))) {
    QString html = SmsMessageText::linkedHtml(text);
    if (!note.isEmpty())
      html += QStringLiteral("<p><i>%1</i></p>").arg(note.toHtmlEscaped());
    page->messageText->setHtml(html);
  } else
    page->messageText->setPlainText(note.isEmpty() ? text : text + QStringLiteral("\n\n") + note);
}

void SMSController::openLink(const QUrl &url) {
  if (url.isValid())
    openSafari(url.toString());
}
