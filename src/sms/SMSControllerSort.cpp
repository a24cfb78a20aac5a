// SMSController: the message table sorted by a column, and the rows the user chose kept chosen
// across a sort or a new load of the box on view.
#include "ConfigService.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsListSort.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsTableModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSet>
#include <QTableView>

#include <algorithm>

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
  // The messages chosen stay chosen where the new order puts them.
  const QSet<const void *> chosen = recordsAt(selectedRows_.list());
  const int box = getCurrentBox();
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
  sortFlags_.insert(columnId, !ascending);
}

bool SMSController::sortsBox(int position, int box) const {
  return shownSort_ && shownSort_->position == position && shownSort_->box == box;
}

void SMSController::dropShownSort() {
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

void SMSController::keepShownOrder(int position, int box, QVariantList &list, const QVariantList &sortedBefore) {
  if (!sortsBox(position, box))
    return;
  ++shownOrder_;
  const ShownSort &sort = *shownSort_;
  const bool flat = position == AT_PC && box == DraftBox;
  KeptOrder &kept = keptOrder_;
  kept.shownBefore = QVariantList();
  kept.inserted.clear();
  // The store's list as loaded, in its own order.
  const QVariantList stored = list;
  const qsizetype added = kept.size < 0 ? -1 : stored.size() - kept.size;
  bool same = added >= 0 && sortedBefore.size() == kept.size;
  for (qsizetype i = 0; same && i < kept.looks.size(); ++i)
    same = SmsRecord::sharedRecord(stored.at(kept.looks.at(i).first + added)) == kept.looks.at(i).second;
  if (same) {
    // The same records with `added` new ones in front: each goes where the order puts it, the
    // oldest first, so that equal ones stand as a sort of the whole list leaves them.
    QVariantList sorted = sortedBefore;
    QList<qsizetype> places;
    for (qsizetype i = added - 1; i >= 0; --i) {
      const qsizetype at = SmsListSort::placeFor(sorted, stored.at(i).toMap(), sort.column, sort.ascending, flat);
      for (qsizetype &place : places)
        if (place >= at)
          ++place;
      places << at;
      sorted.insert(at, stored.at(i));
    }
    std::sort(places.begin(), places.end());
    if (!places.isEmpty()) {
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
  // A few records spread over the store's list, and its last, tell it again at the next load.
  constexpr qsizetype kLooks = 64;
  KeptOrder &kept = keptOrder_;
  kept.size = stored.size();
  kept.looks.clear();
  const qsizetype step = std::max<qsizetype>(1, stored.size() / kLooks);
  for (qsizetype at = 0; at < stored.size(); at += step)
    kept.looks.append({at, SmsRecord::sharedRecord(stored.at(at))});
  if (!stored.isEmpty())
    kept.looks.append({stored.size() - 1, SmsRecord::sharedRecord(stored.last())});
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

void SMSController::selectRecords(const QSet<const void *> &records) {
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
  page->msgBoxList->scrollTo(tableModel_->index(first, 0));
}
