// SMSController: the message table sorted by a column, and the rows the user chose kept chosen
// across a sort or a new load of the box on view.
#include "ConfigService.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsListSort.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsTableModel.h"

#include <QFutureWatcher>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPromise>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QThreadPool>

#include <algorithm>
#include <optional>

namespace {
// A box this long is sorted beside the window (a sort of 100,000 messages held it most of a
// second); a shorter one at once.
constexpr qsizetype kSortBesideFrom = 2000;
// Rows a sorted list made beside the window takes in before it is made anew.
constexpr qsizetype kRoomForArrivals = 4096;

// A few records spread over the store's list, and its last, tell it again at the next load.
SmsKeptOrder lookedAt(const QVariantList &stored) {
  constexpr qsizetype kLooks = 64;
  SmsKeptOrder kept;
  kept.size = stored.size();
  const qsizetype step = std::max<qsizetype>(1, stored.size() / kLooks);
  for (qsizetype at = 0; at < stored.size(); at += step)
    kept.looks.append({at, SmsRecord::sharedRecord(stored.at(at))});
  if (!stored.isEmpty())
    kept.looks.append({stored.size() - 1, SmsRecord::sharedRecord(stored.last())});
  return kept;
}

// How many records `stored` has in front of the list `kept` tells, when it is that list with new
// ones in front; -1 otherwise.
qsizetype addedInFront(const SmsKeptOrder &kept, const QVariantList &stored) {
  const qsizetype added = kept.size < 0 ? -1 : stored.size() - kept.size;
  if (added < 0)
    return -1;
  for (const auto &[at, record] : kept.looks)
    if (SmsRecord::sharedRecord(stored.at(at + added)) != record)
      return -1;
  return added;
}

// The PC's box in its store's order, when the box shown is all of it (no card's number leaves any
// out): what a sort beside the window sorts.
std::optional<QVariantList> wholePcBox(int box) {
  if (ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("displayPCSMSByIMSI")))
    return std::nullopt;
  SmsService *service = SmsService::sharedSmsService();
  if (!service || (box != InBox && box != OutBox && box != DraftBox))
    return std::nullopt;
  return service->pcList(box);
}
} // namespace

struct SMSController::SortJob {
  ShownSort sort;
  // The list sorted, told by a few records.
  KeptOrder input;
  // Made again for a change the user did not ask (sortBeside's `again`).
  bool again = false;
  QFuture<QVariantList> future;
  std::unique_ptr<QFutureWatcher<QVariantList>> watcher;
};

void SMSController::didClickTableColumn(const QString &columnId) {
  const int position = getCurrentPosition();
  if (position == AT_TCARD)
    return;
  QHeaderView *header = page ? page->msgBoxList->horizontalHeader() : nullptr;
  if (header)
    header->setSortIndicatorShown(false);
  const bool sortable = columnId == QLatin1String("mobilephone") || columnId == QLatin1String("username") ||
                        columnId == QLatin1String("date") ||
                        (columnId == QLatin1String("stat") &&
                         ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("Sms_ArrangeSms_OrderStat")));
  if (!sortable)
    return;
  const bool ascending = sortFlags_.value(columnId, true);
  if (header) {
    header->setSortIndicator(int(SmsTableModel::columnIds().indexOf(columnId)),
                             ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    header->setSortIndicatorShown(true);
  }
  sortFlags_.insert(columnId, !ascending);
  const int box = getCurrentBox();
  // A long PC box is sorted beside the window: the rows keep the order they have (and the sort
  // it is kept in, if any) until the new one is done. A click meanwhile asks for another, which
  // takes the place of this one.
  if (position == AT_PC) {
    const std::optional<QVariantList> whole = wholePcBox(box);
    const QVariantList *list = listRef(position, box);
    if (whole && list && list->size() == whole->size() && whole->size() >= kSortBesideFrom) {
      sortBeside(ShownSort{columnId, ascending, position, box}, *whole);
      return;
    }
  }
  // The messages chosen stay chosen where the new order puts them.
  const QSet<const void *> chosen = recordsAt(selectedRows_.list());
  sortJob_.reset();
  if (box == InBox || box == OutBox || box == DraftBox) {
    // The store's own list is put in order, and kept in it through later loads.
    shownSort_ = ShownSort{columnId, ascending, position, box};
    keptOrder_ = {};
    if (position == AT_ME) {
      QVariantList me = messagesFromME_.value(smsBoxNames().at(box)).toList();
      keepShownOrder(position, box, me, {});
      messagesFromME_.insert(smsBoxNames().at(box), me);
    } else if (QVariantList *list = listRef(position, box)) {
      // The PC's boxes are told apart from their file order, so an arrival is put into the order.
      QVariantList stored = *list;
      if (position == AT_PC) {
        const QVariantList &all = box == InBox    ? allPcInBoxList_
                                  : box == OutBox ? allPcOutBoxList_
                                                  : allPcDraftBoxList_;
        if (all.size() == list->size())
          stored = all;
      }
      keepShownOrder(position, box, stored, {});
      *list = stored;
    }
  }
  // The rows in another order: the table is filled anew.
  tableShows_ = {};
  reloadTable();
  selectRecords(chosen);
}

void SMSController::sortBeside(const ShownSort &sort, const QVariantList &stored, bool again) {
  auto job = std::make_shared<SortJob>();
  job->sort = sort;
  job->again = again;
  job->input = lookedAt(stored);
  auto promise = std::make_shared<QPromise<QVariantList>>();
  job->future = promise->future();
  promise->start();
  // The worker holds a share of the list and reads its records: a record changed meanwhile on
  // this thread is changed in a copy of its own, as any share makes it.
  QThreadPool::globalInstance()->start([promise, list = stored, column = sort.column, ascending = sort.ascending,
                                        flat = sort.box == DraftBox]() mutable {
    // Room behind the rows, made here: an arrival goes into the sorted rows where they lie, and a
    // list with none was made again on the window's thread for the first one (a million rows'
    // 32 MB allocated and faulted in page by page: tens of milliseconds, more under memory
    // pressure).
    if (flat)
      SmsListSort::sortDraftList(list, column, ascending, kRoomForArrivals);
    else
      SmsListSort::sortBoxList(list, column, ascending, kRoomForArrivals);
    promise->addResult(std::move(list));
    promise->finish();
  });
  // The end is told on this thread; a job replaced, or a controller gone, takes nothing (the
  // watcher goes with its job).
  job->watcher = std::make_unique<QFutureWatcher<QVariantList>>();
  const std::weak_ptr<SortJob> weak = job;
  connect(job->watcher.get(), &QFutureWatcherBase::finished, this, [this, weak] {
    if (const auto job = weak.lock())
      takeSortedBeside(job);
  });
  job->watcher->setFuture(job->future);
  sortJob_ = std::move(job);
}

void SMSController::takeSortedBeside(const std::shared_ptr<SortJob> &job) {
  if (sortJob_ != job)
    return;
  sortJob_.reset();
  if (!job->future.isValid() || job->future.resultCount() == 0)
    return;
  QVariantList sorted = job->future.takeResult();
  const ShownSort sort = job->sort;
  // For the box it was asked on, while it is on view.
  if (getCurrentPosition() != sort.position || getCurrentBox() != sort.box)
    return;
  const std::optional<QVariantList> whole = wholePcBox(sort.box);
  QVariantList *list = listRef(sort.position, sort.box);
  if (!whole || !list || list->size() != whole->size())
    return;
  // Arrivals put in front meanwhile go into the order as at any load; any other change (a delete)
  // asks for the sort again, of the box as it is now.
  if (addedInFront(job->input, *whole) < 0) {
    sortBeside(sort, *whole, job->again);
    return;
  }
  const QSet<const void *> chosen = recordsAt(selectedRows_.list());
  shownSort_ = sort;
  keptOrder_ = job->input;
  QVariantList stored = *whole;
  keepShownOrder(sort.position, sort.box, stored, std::move(sorted));
  *list = stored;
  // The order made again for records changed elsewhere: the user's first row stays where it was,
  // as through any change the user did not make; a click brings the chosen rows into sight.
  QScrollBar *scroll = job->again && page ? page->msgBoxList->verticalScrollBar() : nullptr;
  const int scrolled = scroll ? scroll->value() : 0;
  tableShows_ = {};
  reloadTable();
  selectRecords(chosen, scroll != nullptr);
  if (scroll) {
    // Laid out at once, so the position the user had is one the view can take.
    page->msgBoxList->doItemsLayout();
    scroll->setValue(scrolled);
  }
}

bool SMSController::sortsBox(int position, int box) const {
  return shownSort_ && shownSort_->position == position && shownSort_->box == box;
}

void SMSController::dropShownSort() {
  sortJob_.reset();
  if (!shownSort_)
    return;
  const int position = shownSort_->position;
  shownSort_.reset();
  ++shownOrder_;
  keptOrder_ = {};
  // The store's order again: the PC's from the lists as loaded, the others read again.
  if (position == AT_PC && !ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("displayPCSMSByIMSI"))) {
    pcInBoxList_ = allPcInBoxList_;
    pcOutBoxList_ = allPcOutBoxList_;
    pcDraftBoxList_ = allPcDraftBoxList_;
  } else if (position == AT_PC)
    loadBoxinPCList();
  else if (position == AT_SIM)
    loadBoxinSIMList();
  else if (position == AT_ME)
    loadMessagesInPosition(AT_ME);
}

void SMSController::keepShownOrder(int position, int box, QVariantList &list, QVariantList sortedBefore) {
  if (!sortsBox(position, box))
    return;
  ++shownOrder_;
  const ShownSort sort = *shownSort_;
  const bool flat = position == AT_PC && box == DraftBox;
  KeptOrder &kept = keptOrder_;
  kept.shownBefore = QVariantList();
  kept.inserted.clear();
  // The store's list as loaded, in its own order.
  const QVariantList stored = list;
  const qsizetype added = sortedBefore.size() == kept.size ? addedInFront(kept, stored) : -1;
  // Many records to put in order (a whole list come into a box sorted while it was read, or one
  // changed under it): the PC's box shows its store's order, as the rows come, until a sort
  // beside the window is done.
  const qsizetype toSort = added >= 0 ? added : stored.size();
  const std::optional<QVariantList> whole = position == AT_PC ? wholePcBox(box) : std::nullopt;
  if (toSort >= kSortBesideFrom && whole && whole->size() == stored.size()) {
    shownSort_.reset();
    kept = {};
    sortBeside(sort, stored, true);
    return;
  }
  if (added == 0) {
    // The same records: the sorted list as it was (a list made anew would copy every row).
    list = sortedBefore;
  } else if (added > 0) {
    // The same records with `added` new ones in front: the new ones put in order among
    // themselves, each given its place in the list sorted before (a few comparisons), and the
    // two lists merged in one pass, a new record before the old ones of its value, as a sort of
    // the whole list leaves them. A whole list arriving into a box sorted while it was empty is
    // so sorted once, not put in a record at a time.
    QVariantList fresh = stored.mid(0, added);
    if (flat)
      SmsListSort::sortDraftList(fresh, sort.column, sort.ascending);
    else
      SmsListSort::sortBoxList(fresh, sort.column, sort.ascending);
    QList<qsizetype> before;
    before.reserve(fresh.size());
    for (const QVariant &record : std::as_const(fresh))
      before << SmsListSort::placeFor(sortedBefore, record.toMap(), sort.column, sort.ascending, flat);
    // A few go into the table's rows where they lie, told as rows inserted, and the sorted list is
    // those rows: a list made anew would copy every record (most of an arrival's cost at 100,000).
    constexpr qsizetype kFewInserted = 32;
    if (fresh.size() <= kFewInserted && tableShows_ == TableShows{position, box, QString()} && !readsPending() &&
        tableModel_->rows().isSharedWith(sortedBefore)) {
      QList<qsizetype> places;
      places.reserve(fresh.size());
      qsizetype old = 0;
      for (qsizetype i = 0; i < fresh.size(); ++i) {
        old = std::max(before.at(i), old);
        places << old + i;
      }
      puttingRowsIn_ = true;
      const bool inserted = tableModel_->insertOwnRows(sortedBefore, places, fresh);
      puttingRowsIn_ = false;
      if (inserted) {
        list = std::move(sortedBefore);
        selectedRows_.putInAt(places);
        currentSMSRecord_ = selectedRows_.isEmpty() ? QVariantMap() : list.at(selectedRows_.constFirst()).toMap();
        noteKeptOrder(stored);
        return;
      }
    }
    QVariantList sorted;
    sorted.reserve(sortedBefore.size() + fresh.size());
    QList<qsizetype> places;
    places.reserve(fresh.size());
    qsizetype old = 0;
    for (qsizetype i = 0; i < fresh.size(); ++i) {
      // Places taken in the order of the new records are never smaller than the last one: the
      // sorted new ones fall in the same order as the binary search over the old ones.
      const qsizetype at = std::max(before.at(i), old);
      for (; old < at; ++old)
        sorted.append(sortedBefore.at(old));
      places << sorted.size();
      sorted.append(fresh.at(i));
    }
    for (; old < sortedBefore.size(); ++old)
      sorted.append(sortedBefore.at(old));
    // The table takes a few as rows inserted where they go (each moves the rows behind it); more
    // fill it anew.
    if (!places.isEmpty() && places.size() <= kFewInserted) {
      kept.shownBefore = sortedBefore;
      kept.inserted = places;
    }
    list = sorted;
  } else if (flat) {
    SmsListSort::sortDraftList(list, sort.column, sort.ascending);
  } else {
    SmsListSort::sortBoxList(list, sort.column, sort.ascending);
  }
  noteKeptOrder(stored);
}

void SMSController::noteKeptOrder(const QVariantList &stored) {
  const KeptOrder looked = lookedAt(stored);
  keptOrder_.size = looked.size;
  keptOrder_.looks = looked.looks;
}

namespace {
// What tells a message in a list read again: its number, date and text.
struct MessageKey {
  QString number, text;
  QVariant date;
  bool operator==(const MessageKey &) const = default;
};
MessageKey messageKey(const QVariantMap &record) {
  return {SmsRecord::number(record), SmsRecord::text(record), SmsRecord::date(record)};
}
} // namespace

bool SMSController::reselectMessages(const QVariantList &rows) {
  if (!page)
    return false;
  QTableView *view = page->msgBoxList;
  const QVariantList &shown = tableModel_->rows();
  const int scroll = view->verticalScrollBar()->value();
  const int currentRow = view->currentIndex().row();
  // The selected messages by their text's hash: a row of the new list is looked at closer only
  // when its text is one of theirs.
  QMultiHash<QString, MessageKey> chosen;
  MessageKey current;
  for (int row : std::as_const(selectedRows_))
    if (row >= 0 && row < shown.size()) {
      const MessageKey key = messageKey(shown.at(row).toMap());
      chosen.insert(key.text, key);
      if (row == currentRow)
        current = key;
    }
  tableModel_->setRows(rows);
  QItemSelection selection;
  const int last = tableModel_->columnCount() - 1;
  int first = -1, currentAt = -1;
  for (qsizetype row = 0; row < rows.size() && !chosen.isEmpty(); ++row) {
    const QVariantMap record = rows.at(row).toMap();
    const QString text = SmsRecord::text(record);
    auto it = chosen.find(text);
    if (it == chosen.end())
      continue;
    const MessageKey key = messageKey(record);
    for (; it != chosen.end() && it.key() == text; ++it)
      if (it.value() == key)
        break;
    if (it == chosen.end() || it.key() != text)
      continue;
    chosen.erase(it);
    if (first < 0)
      first = int(row);
    if (currentAt < 0 && key == current)
      currentAt = int(row);
    if (!selection.isEmpty() && selection.last().bottom() == row - 1)
      selection.last() = QItemSelectionRange(selection.last().topLeft(), tableModel_->index(int(row), last));
    else
      selection.select(tableModel_->index(int(row), 0), tableModel_->index(int(row), last));
  }
  // The rows are laid out at once, so the scroll position the user had is one the view can take;
  // it is put back last, as a current row brings itself into sight.
  view->doItemsLayout();
  const auto scrollBack = qScopeGuard([view, scroll] { view->verticalScrollBar()->setValue(scroll); });
  if (first < 0)
    return false;
  QItemSelectionModel *model = view->selectionModel();
  model->setCurrentIndex(tableModel_->index(currentAt >= 0 ? currentAt : first, 0), QItemSelectionModel::NoUpdate);
  model->select(selection, QItemSelectionModel::ClearAndSelect);
  return true;
}

QSet<const void *> SMSController::recordsAt(const QList<int> &rows) const {
  QSet<const void *> records;
  const QVariantList &shown = tableModel_->rows();
  for (int row : rows)
    if (row >= 0 && row < shown.size())
      if (const void *record = SmsRecord::sharedRecord(shown.at(row)))
        records.insert(record);
  return records;
}

void SMSController::selectRecords(const QSet<const void *> &records, bool keepScroll) {
  if (records.isEmpty() || !page)
    return;
  QItemSelection selection;
  int first = -1;
  const QVariantList &shown = tableModel_->rows();
  const int last = tableModel_->columnCount() - 1;
  qsizetype found = 0;
  for (qsizetype row = 0; row < shown.size() && found < records.size(); ++row) {
    if (!records.contains(SmsRecord::sharedRecord(shown.at(row))))
      continue;
    ++found;
    if (first < 0)
      first = int(row);
    // Neighbouring rows make one range: a selection of every row stays one.
    if (!selection.isEmpty() && selection.last().bottom() == row - 1)
      selection.last() = QItemSelectionRange(selection.last().topLeft(), tableModel_->index(int(row), last));
    else
      selection.select(tableModel_->index(int(row), 0), tableModel_->index(int(row), last));
  }
  if (first < 0)
    return;
  QItemSelectionModel *model = page->msgBoxList->selectionModel();
  model->setCurrentIndex(tableModel_->index(first, 0), QItemSelectionModel::NoUpdate);
  model->select(selection, QItemSelectionModel::ClearAndSelect);
  if (!keepScroll)
    page->msgBoxList->scrollTo(tableModel_->index(first, 0));
}
