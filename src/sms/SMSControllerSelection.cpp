// SMSController: choosing a position and a box, the device's coming and going, the button
// states, and selecting and reading messages.
#include "AnimationView.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ListFile.h"
#include "Neighbourhood.h"
#include "NotificationCenter.h"
#include "PhonebookNeighbour.h"
#include "QELMsgCenter.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SettingsNeighbour.h"
#include "SmsListSort.h"
#include "SmsMessageKey.h"
#include "SmsRecord.h"
#include "SmsSendWording.h"
#include "SmsService.h"
#include "SmsTableModel.h"
#include "WordGlobe.h"
#include "WordingOperation.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstring>

namespace {
constexpr int kSmsModule = 5, kSmsMajor = 768, kReadMinor = 103;
constexpr int kCardReady = 12;

bool sms(const char *key) {
  return ConfigService::readBool(QStringLiteral("SMS"), QLatin1String(key));
}
using WordGlobe::word;
} // namespace

bool SMSController::forwardsFromOutBox() {
  const QVariant setting =
      ConfigService::readValue(QStringLiteral("SMS"), QStringLiteral("supportMessageForwardInOutBox"));
  return !setting.isValid() || sms("supportMessageForwardInOutBox");
}

int SMSController::getCurrentBox() const {
  const int row = page ? page->msgBoxSelectAt->currentRow() : 0;
  const int box = boxTables_.boxAtDisplayOrder(std::max(0, row));
  return box < 0 ? InBox : box;
}

int SMSController::getCurrentPosition() const {
  const int row = page ? page->saveAtPos->currentRow() : 0;
  const int position = qelPositionManager_.getPositionByPositionOrder(std::max(0, row));
  return position < 0 ? AT_PC : position;
}

QVariantList SMSController::currentBoxList() const {
  const int position = getCurrentPosition(), box = getCurrentBox();
  QVariantList list = boxList(position, box);
  // Drafts are added at the end of their list; the table lists them newest first, as it does
  // every other box.
  if (position == AT_PC && box == DraftBox && !sortsBox(position, box))
    std::reverse(list.begin(), list.end());
  // A search gives a list of its own; the store's lists stay as they are.
  return isSearchMode() ? searchMessagesFromCurrentBox(list, searchKey()) : list;
}

void SMSController::setColumnHeaders(int box) {
  const char *phone = "Phone Number";
  if (box == InBox)
    phone = "From";
  else if (box == OutBox || box == DraftBox || box == DELIVERY_REPORTBOX)
    phone = "To";
  tableModel_->setHeader(QStringLiteral("mobilephone"), word(phone));
  tableModel_->setHeader(QStringLiteral("stat"),
                         word(box == DeletedBox || box == ImportantBox ? "Position" : "Status"));
}

void SMSController::reloadTable() {
  // The rows the table lets go of go beside the window when theirs was the last share (a search's
  // finds), as do a search's rows kept once no search is shown.
  const auto letGo = qScopeGuard([this, before = tableModel_->rows()]() mutable {
    if (!isSearchMode())
      letGoOfRowsBeside(std::move(std::exchange(searchFound_, {}).rows));
    letGoOfRowsBeside(std::move(before));
  });
  SmsTableModel::Context context;
  context.box = getCurrentBox();
  context.position = getCurrentPosition();
  context.showReadStatus = sms("showReadStatus");
  context.boldUnread = sms("BoldUnreadSMSFont");
  context.noNameIfUnknown = sms("noDisplayUserNameIfNotFindInPhoneBook");
  context.separator = SmsService::sharedSmsService()->phoneSeparator();
  context.unreadWord =
      WordingOperation::getDisplayWordingValueByWordingKey(QStringLiteral("SMS_tableColumnStat_NewSmsState"));
  context.readWord = word("read");
  context.boxWord = [this](int box) { return Map_Name_Item_of_IndexString(getBoxStrWithBox(box)); };
  // A phonebook still being read is not waited for: the names follow when its contacts arrive.
  context.lookup = [](const QString &number) {
    PhonebookNeighbour *phonebook = Neighbourhood::phonebook();
    const QString name = phonebook ? phonebook->nameFromContactsInHand(number) : lookupName(number);
    return name.isEmpty() ? number : name;
  };
  context.specialText = [](const QString &number) { return smssend::specialNameOf(number); };
  context.multiLookup = [](const QString &numbers) {
    return SmsService::sharedSmsService()->searchMultiPhoneNumber(numbers);
  };
  context.dateText = [this](const QDateTime &date) { return shownDate(date); };
  // A search of a large box may find nothing yet: its index is still being made (the bar shows
  // it, and the table is filled again when it is in).
  searchWaitsForIndex_ = false;
  reports_.rowsWanted = false;
  const TableShows shows{context.position, context.box, isSearchMode() ? searchKey() : QString()};
  // The report rows made are kept when another box is chosen: a switch back to a long reports box
  // takes them as they are rather than making a row (and a name) of every report again, and a
  // switch away frees none of them (each way held the window 84-146 ms at 105,000 reports).
  const QVariantList rows = currentBoxList();
  const bool sameBox = shows == tableShows_ && !searchWaitsForIndex_ && !reports_.rowsWanted;
  // Records put into the order of a sorted box (an arrival): the table takes them as rows
  // inserted where they go, and the others keep their selection.
  const QVariantList shownBefore = std::exchange(keptOrder_.shownBefore, {});
  QList<qsizetype> insertedAt = std::exchange(keptOrder_.inserted, {});
  if (!sameBox || !shows.search.isEmpty() || readsPending() || !tableModel_->rows().isSharedWith(shownBefore) ||
      rows.size() != shownBefore.size() + insertedAt.size())
    insertedAt.clear();
  // The box on view is the one the rows were filled with, and the list the same messages: a
  // change elsewhere (another box or store, a send, a report, the device, the language) leaves
  // the user's rows, selection and scroll position as they are.
  qsizetype added = sameBox && insertedAt.isEmpty() ? addedInFrontOf(tableModel_->rows(), rows, selectedRows_) : -1;
  // A large selection still being read goes by its rows' places: they may not move under it.
  if (added > 0 && readsPending())
    added = -1;
  // Messages taken out of the box shown (a delete, a move): their rows go, the others stay where
  // the user sees them.
  QList<int> removed;
  const bool takenOut = added < 0 && insertedAt.isEmpty() && sameBox && !readsPending() &&
                        takenOutOf(tableModel_->rows(), rows, &removed);
  tableShows_ = shows;
  tableModel_->setContext(context, added >= 0 || !insertedAt.isEmpty() || takenOut);
  if (page) {
    // The widest date this language and format write: each month's name on a two-digit day and
    // hour; the longest number a message comes from; the state words.
    QStringList dates;
    for (int month = 1; month <= 12; ++month)
      dates << formatStringFromDate(QDateTime(QDate(2026, month, 28), QTime(23, 58, 58)));
    const QStringList &ids = SmsTableModel::columnIds();
    const auto column = [&ids](const char *id) { return int(ids.indexOf(QLatin1String(id))); };
    page->fitColumns({{column("stat"), {context.unreadWord, context.readWord}},
                      {column("mobilephone"), {QStringLiteral("+491709876543210")}},
                      {column("date"), dates}},
                     column("username"));
  }
  if (page)
    page->setLoading(SmsService::sharedSmsService()->pcListsPending() || searchWaitsForIndex_ || reports_.rowsWanted);
  if (!insertedAt.isEmpty()) {
    puttingRowsIn_ = true;
    tableModel_->insertRowsKeepingView(rows, insertedAt);
    puttingRowsIn_ = false;
    // Each selected row moves down by the rows put in before it: a look per row read, not a walk
    // of the selection per arrival.
    selectedRows_.putInAt(insertedAt);
    currentSMSRecord_ = selectedRows_.isEmpty() ? QVariantMap() : rows.at(selectedRows_.constFirst()).toMap();
    setMsgBoxInfo();
    return;
  }
  if (added >= 0) {
    puttingRowsIn_ = true;
    tableModel_->replaceRowsKeepingView(rows, int(added));
    puttingRowsIn_ = false;
    selectedRows_.putInFront(int(added));
    selectedRows_.keepBefore(rows.size());
    currentSMSRecord_ = selectedRows_.isEmpty() ? QVariantMap() : rows.at(selectedRows_.constFirst()).toMap();
    setMsgBoxInfo();
    return;
  }
  if (takenOut) {
    tableModel_->removeRowsKeepingView(rows, removed);
    selectedRows_.takeOut(removed.cbegin(), removed.cend());
    currentSMSRecord_ = selectedRows_.isEmpty() ? QVariantMap() : rows.at(selectedRows_.constFirst()).toMap();
    setMsgBoxInfo();
    return;
  }
  // The same box on view with its messages changed (one deleted, the order of a sort made
  // again): the messages the user chose stay chosen, at the scroll position the user left.
  if (sameBox && !readsPending() && !selectedRows_.isEmpty()) {
    if (reselectMessages(rows)) {
      setMsgBoxInfo();
      return;
    }
  } else {
    tableModel_->setRows(rows);
  }
  // A reset model has no selection, and the view says nothing of it: when a message was chosen,
  // the selection step runs here, so no removed message stays in the text view, in the current
  // record or behind Call and the buttons.
  if (!selectedRows_.isEmpty() || !currentSMSRecord_.isEmpty())
    selectionDidChange({});
  selectedRows_.clear();
  setMsgBoxInfo();
}

qsizetype SMSController::addedInFrontOf(const QVariantList &shown, const QVariantList &now, const ChosenRows &chosen) {
  if (shown.isSharedWith(now))
    return 0;
  const qsizetype added = now.size() - shown.size();
  if (added < 0 || shown.isEmpty())
    return shown.isEmpty() && now.isEmpty() ? 0 : -1;
  const auto same = [&](qsizetype at) {
    const QVariantMap a = shown.at(at).toMap();
    const QVariantMap b = now.at(at + added).toMap();
    return SmsRecord::number(a) == SmsRecord::number(b) && SmsRecord::text(a) == SmsRecord::text(b) &&
           SmsRecord::date(a) == SmsRecord::date(b);
  };
  // Beyond a few thousand rows, some spread over the list stand for all: comparing each of a
  // hundred thousand rows on every change elsewhere would hold the window.
  constexpr qsizetype kAll = 4096, kLooks = 64;
  // The rows the user chose must be the messages they were.
  const qsizetype chosenStep = chosen.size() <= kLooks ? 1 : chosen.size() / kLooks;
  for (qsizetype i = 0; i < chosen.size(); i += chosenStep)
    if (const int row = chosen.at(i); row < 0 || row >= shown.size() || !same(row))
      return -1;
  const qsizetype step = shown.size() <= kAll ? 1 : shown.size() / kLooks;
  for (qsizetype at = 0; at < shown.size(); at += step)
    if (!same(at))
      return -1;
  return same(shown.size() - 1) ? added : -1;
}

bool SMSController::takenOutOf(const QVariantList &shown, const QVariantList &now, QList<int> *removed) {
  removed->clear();
  if (now.size() >= shown.size() || shown.isSharedWith(now))
    return false;
  // By identity: a record both lists hold is the very same map (shared), so no field is compared.
  const auto same = [](const QVariant &a, const QVariant &b) {
    return a.typeId() == QMetaType::QVariantMap && b.typeId() == QMetaType::QVariantMap &&
           static_cast<const QVariantMap *>(a.constData())
               ->isSharedWith(*static_cast<const QVariantMap *>(b.constData()));
  };
  qsizetype j = 0;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (j < now.size() && same(shown.at(i), now.at(j)))
      ++j;
    else
      removed->append(int(i));
  }
  return j == now.size() && removed->size() == shown.size() - now.size();
}

void SMSController::pcBoxClosingUp(int box, const QList<qsizetype> &places) {
  SmsService *service = SmsService::sharedSmsService();
  lentPcLists_.clear();
  tableLent_ = false;
  closeUpSortedBox(box, places);
  indexedBoxBefore_ = indexHolds(box) ? service->pcList(box).size() : -1;
  // A build reading the box lets go of it: closed up, it is not lent again (the build was of the
  // box before, which a delete's new generation leaves untaken), and the box is not copied for it.
  endIndexBuildReading(box);
  const std::pair<QVariantList *, int> held[] = {{&allPcInBoxList_, InBox},       {&allPcOutBoxList_, OutBox},
                                                 {&allPcDraftBoxList_, DraftBox}, {&pcInBoxList_, InBox},
                                                 {&pcOutBoxList_, OutBox},        {&pcDraftBoxList_, DraftBox},
                                                 {&deletedBoxList_, DeletedBox},  {&importantBoxList_, ImportantBox}};
  for (const auto &[list, of] : held) {
    if (list->isEmpty() || !list->isSharedWith(service->pcList(of)))
      continue;
    *list = QVariantList();
    lentPcLists_.append({list, of});
  }
  // The table shows the box in its own order (no sort, no search): its rows are the places.
  if (tableShows_ == TableShows{AT_PC, box, QString()} && !readsPending() && !sortsBox(AT_PC, box) &&
      tableModel_->rows().isSharedWith(service->pcList(box))) {
    QList<int> rows;
    rows.reserve(places.size());
    for (qsizetype at : places)
      rows.append(int(at));
    tableLent_ = tableModel_->letGoForClosingUp(rows);
  }
}

void SMSController::pcBoxClosedUp(int box, const QList<qsizetype> &places) {
  SmsService *service = SmsService::sharedSmsService();
  for (const auto &[list, of] : std::as_const(lentPcLists_))
    *list = service->pcList(of);
  lentPcLists_.clear();
  if (const qsizetype before = std::exchange(indexedBoxBefore_, -1); before >= 0 && searchIndex_.box == box)
    dropFromSearchIndex(places, before);
  const QList<int> sortedRows = std::exchange(sortedRowsTakenOut_, {});
  // The sorted box stands for its store's list as it is now: the next load keeps its order.
  if (!sortedRows.isEmpty())
    noteKeptOrder(service->pcList(box));
  if (!std::exchange(tableLent_, false))
    return;
  const QVariantList rows = sortedRows.isEmpty() ? service->pcList(box) : *listRef(AT_PC, box);
  tableModel_->takeBackClosedUp(rows);
  // The rows chosen that stay move up by those taken out in front of them.
  if (sortedRows.isEmpty())
    selectedRows_.takeOut(places.cbegin(), places.cend());
  else
    selectedRows_.takeOut(sortedRows.cbegin(), sortedRows.cend());
  currentSMSRecord_ = selectedRows_.isEmpty() ? QVariantMap() : rows.at(selectedRows_.constFirst()).toMap();
}

void SMSController::closeUpSortedBox(int box, const QList<qsizetype> &places) {
  sortedRowsTakenOut_.clear();
  if (!sortsBox(AT_PC, box) || places.isEmpty() ||
      ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("displayPCSMSByIMSI")))
    return;
  SmsService *service = SmsService::sharedSmsService();
  const QVariantList &stored = service->pcList(box);
  QVariantList *sorted = listRef(AT_PC, box);
  // The sorted list must be the store's list as the order last took it.
  if (!sorted || sorted->size() != stored.size() || keptOrder_.size != stored.size() || sorted->isSharedWith(stored))
    return;
  const ShownSort &sort = *shownSort_;
  QList<int> rows;
  rows.reserve(places.size());
  for (const qsizetype at : places) {
    if (at < 0 || at >= stored.size())
      return;
    const qsizetype row = SmsListSort::rowOf(*sorted, stored.at(at), sort.column, sort.ascending, box == DraftBox);
    if (row < 0)
      return;
    rows.append(int(row));
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.size() != places.size())
    return;
  // What shares the sorted list lets go of it first, so it is closed up where it lies, not
  // copied: the table (keeping the rows taken out to tell them removed), an arrival's order and a
  // search's rows being made of it.
  endSearchRowsReading(box);
  ++shownOrder_;
  keptOrder_.shownBefore = QVariantList();
  keptOrder_.inserted.clear();
  if (tableShows_ == TableShows{AT_PC, box, QString()} && !readsPending() && tableModel_->rows().isSharedWith(*sorted))
    tableLent_ = tableModel_->letGoForClosingUp(rows);
  qsizetype write = rows.front();
  qsizetype next = 0;
  for (qsizetype read = rows.front(); read < sorted->size(); ++read) {
    if (next < rows.size() && rows.at(next) == read) {
      ++next;
      continue;
    }
    (*sorted)[write++] = std::move((*sorted)[read]);
  }
  sorted->erase(sorted->begin() + write, sorted->end());
  sortedRowsTakenOut_ = rows;
}

void SMSController::dropFromSearchIndex(const QList<qsizetype> &places, qsizetype sizeBefore) {
  SearchIndex &index = searchIndex_;
  const qsizetype n = index.starts.size();
  // The index holds the oldest records first: the record at `place` is its entry
  // sizeBefore - 1 - place, when the index reaches it.
  QList<qsizetype> entries;
  for (auto it = places.crbegin(); it != places.crend(); ++it)
    if (const qsizetype entry = sizeBefore - 1 - *it; entry >= 0 && entry < n)
      entries.append(entry);
  if (!entries.isEmpty()) {
    // The text stays where it lies: a record dropped has its fields overwritten with the end
    // mark, which no key searched through the index holds, so nothing is found there, and its
    // entry goes. Only the entries behind it move up (a word each), not the text (at a million
    // records a hundred megabytes moved for one delete).
    const QChar endMark(0x1e); // what ends each record's fields in the text
    QChar *text = index.text.data();
    for (const qsizetype e : std::as_const(entries)) {
      const qsizetype from = index.starts.at(e), to = e + 1 < n ? index.starts.at(e + 1) : index.text.size();
      std::fill(text + from, text + to, endMark);
    }
    qsizetype kept = entries.first(), next = 0;
    for (qsizetype e = entries.first(); e < n; ++e) {
      if (next < entries.size() && entries.at(next) == e) {
        ++next;
        continue;
      }
      index.starts[kept] = index.starts.at(e);
      index.numberAt[kept] = index.numberAt.at(e);
      ++kept;
    }
    index.starts.resize(kept);
    index.numberAt.resize(kept);
  }
  // Of the box as it is now: the index is not made again for a delete.
  index.size0 -= places.size();
  index.generation = SmsService::sharedSmsService()->pcListsGeneration();
  searchHits_ = {};
}

// The counters count the whole lists of the position, whatever a search shows.
void SMSController::setMsgBoxInfo() {
  if (!page)
    return;
  const int position = getCurrentPosition();
  const QVariantList inBox = boxList(position, InBox);
  if (sms("Sms_DisplayUnreadSmsCount_WithInboxCountLabel")) {
    // The PC's whole InBox is counted by its service as it changes, not record by record here.
    const int whole = position == AT_PC ? pcInBoxUnreadCount(inBox) : -1;
    const int unread = whole >= 0 ? whole : SmsRecord::unreadCount(inBox);
    page->inBoxMessageNum->setText(QStringLiteral("(%1/%2)").arg(unread).arg(inBox.size()));
  } else
    page->inBoxMessageNum->setText(QStringLiteral("(%1)").arg(inBox.size()));
  page->outBoxMessageNum->setText(QStringLiteral("(%1)").arg(boxList(position, OutBox).size()));
  page->draftBoxMessageNum->setText(QStringLiteral("(%1)").arg(boxList(position, DraftBox).size()));
  const int rows = page->msgBoxSelectAt->count();
  auto rowOf = [&](int box) {
    const int row = getBoxDisplayOrderWithBox(box, rows);
    return row < rows ? row : -1;
  };
  page->placeBoxCounters({rowOf(InBox), rowOf(OutBox), rowOf(DraftBox)});
  refreshTreeCounts();
  setMsgBoxSummary();
}

void SMSController::msgBoxSelect() {
  const int box = getCurrentBox();
  setColumnHeaders(box);
  if (page) {
    page->messageText->clear();
    for (QWidget *w :
         std::initializer_list<QWidget *>{page->deleteBtn, page->saveToBtn, page->btnMoveTo_, page->replyBtn,
                                          page->forwardMessageBtn, page->callBtn, page->savePhonePopUp})
      w->setEnabled(false);
  }
  initSetMenuItemsState();
  currentSMSRecord_.clear();
  // A box chosen (again) starts with no selection, at its top.
  tableShows_ = {};
  reloadTable();
  if (page)
    page->msgBoxList->scrollToTop();
}

void SMSController::selectSaveAt() {
  if (page) {
    page->messageText->clear();
    page->SearchSMS_item->clear();
    page->msgBoxSelectAt->setCurrentRow(0);
  }
  currentSMSRecord_.clear();
  special_SelectSaveAt();
  if (sms("SMS_SetSmsStoreLoc_WhenClickSavePos"))
    setSMSStoreLocWhenClickSMSBrowsePos();
  msgBoxSelect();
}

void SMSController::setSaveAtPosEnabled(bool enabled) {
  if (!page)
    return;
  page->saveAtPos->setEnabled(true);
  for (int row = 0; row < page->saveAtPos->count(); ++row) {
    QListWidgetItem *item = page->saveAtPos->item(row);
    const int position = qelPositionManager_.getPositionByPositionOrder(row);
    bool on = enabled;
    if (position == AT_TCARD)
      on = enabled && !SmsListFiles::pathOfPosition(AT_TCARD).isEmpty();
    // The PC's messages stay readable without a device.
    if (position == AT_PC && (!enabled && !sms("SavePosAsButton")))
      on = true;
    item->setFlags(on ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
  }
}

void SMSController::setButtonState(int state) {
  if (!page || (state != 0 && state != 1))
    return;
  if (state == 1) {
    setSaveAtPosEnabled(true);
    page->newMessageBtn->setEnabled(true);
    setMenuItemState(true, NewItem);
    page->msgBoxSelectAt->setEnabled(true);
    return;
  }
  setSaveAtPosEnabled(false);
  for (QWidget *w :
       std::initializer_list<QWidget *>{page->replyBtn, page->saveToBtn, page->btnMoveTo_, page->forwardMessageBtn,
                                        page->newMessageBtn, page->deleteBtn, page->savePhonePopUp})
    w->setEnabled(false);
  initSetMenuItemsState();
}

void SMSController::netcardChanged(int status) {
  m_nNetCardStatus = status;
  deviceStoresGone_ = status == 1;
  loadSaveNumberBtnwithState(status == kCardReady);
  if (status == kCardReady) {
    if (page)
      page->newMessageBtn->setEnabled(true);
    setMenuItemState(true, NewItem);
    SmsService::sharedSmsService()->setDelSimSmsList({});
    createNodeOfSimWhenSimCardvalid();
    // A selection kept through the device's going gets the buttons a ready card offers.
    if (!selectedRows_.isEmpty())
      doWhenSMSSelectionDidChange(selectedRows_.list());
    return;
  }
  deleteNodeOfSimWhenSimCardInvalid();
  setButtonState(0);
  // The messages chosen stay chosen (the user did not choose otherwise); the buttons are those
  // of no ready card.
  if (!selectedRows_.isEmpty())
    doWhenSMSSelectionDidChange(selectedRows_.list());
}

void SMSController::devicePlugin(const Notification &) {
  // A device that comes answers none of the requests an earlier one held.
  send_.answersOwed = 0;
  send_.owedSends.clear();
  send_.followedSends.clear();
  netcardChanged(2);
}
void SMSController::simReady(const Notification &) {
  netcardChanged(kCardReady);
}

void SMSController::deviceRemoved(const Notification &) {
  // Nothing waits for an answer of a backend that went (its end reaches here as a removal).
  endWaitsOnBackend();
  netcardChanged(1);
  // The device's stores are gone: back to the PC's InBox.
  simInBoxList_.clear();
  simOutBoxList_.clear();
  simDraftBoxList_.clear();
  messagesFromME_.clear();
  m_nSIM_Cap = m_nSIM_Used = modemCap_ = modemUsed_ = 0;
  if (page) {
    page->saveAtPos->setCurrentRow(std::max(0, qelPositionManager_.getPositionOrderByPositon(AT_PC)));
    page->msgBoxSelectAt->setCurrentRow(0);
  }
  setButtonState(0);
  setNewMessageBtnWhenNetCardUndetected();
  // A send that was running stops here and says how far it went; the editor and what the user
  // typed in it stay (see keepEditorWithoutDevice).
  saveUnsentWhenDeviceRemoved();
  keepEditorWithoutDevice();
  setColumnHeaders(getCurrentBox());
  reloadTable();
  // The picture and the pop-up spoke of the device's messages too.
  if (arrival_.Pic_newsms && !hasNewSMSInPos(AT_PC)) {
    arrival_.Pic_newsms->stopAnimation();
    arrival_.Pic_newsms->hide();
  }
  if (sms("smsPopUpOfZ3i")) {
    arrival_.tmpNewSMSListOfPop_Up.clear();
    closeNewSMSWindowOfPop_Up();
  }
  updateButtonSate(0);
  special_SelectSaveAt();
  setSynTcardSmsFlag(true);
  // A background send the removal cut short is over: later sends show their progress and
  // result again.
  setSmsStateToNormalAfterSendSMSOverOnBackGround();
  refreshTreeCounts();
  // The PC's messages the user chose are still chosen: the buttons follow them.
  if (!selectedRows_.isEmpty())
    doWhenSMSSelectionDidChange(selectedRows_.list());
}

void SMSController::updateInterface() {
  if (isFullWithPosition(AT_SIM))
    alertFullWithPosition(AT_SIM, 0);
}

void SMSController::tabViewItemWillChange(const Notification &n) {
  if (n.userInfo.value(QStringLiteral("TabViewItemWillChange")).toString() != QStringLiteral("SMS"))
    return;
  // A full SIM store is said when the tab is opened.
  updateInterface();
  const bool lockOn =
      ConfigManager::sharedConfigManager() &&
      ConfigManager::sharedConfigManager()->getConfiguration().value(QStringLiteral("DeviceLockSMSFunction")).toBool();
  if (lockOn && Neighbourhood::settings() && Neighbourhood::settings()->getDeviceUnlockCodeState() &&
      openUnlockDeviceWindow)
    openUnlockDeviceWindow();
}

// ---- selecting and reading ----

void SMSController::selectionDidChange(const QList<int> &rows) {
  {
    // Not held past here: a read mark changes the rows in place when no one else holds them.
    const QVariantList &list = tableModel_->rows();
    // Rows all in the table (always, but for a view older than the rows) are taken as they are,
    // shared: select all over a million rows makes no second list of them.
    if (std::all_of(rows.cbegin(), rows.cend(), [&](int row) { return row >= 0 && row < list.size(); })) {
      selectedRows_ = rows;
    } else {
      QList<int> inTable;
      for (int row : rows)
        if (row >= 0 && row < list.size())
          inTable << row;
      selectedRows_ = inTable;
    }
    // Looked at, not written: a first() here copied the shared rows (a million selected: a
    // fresh 4 MB, most of the select all's first turn in a virtual machine).
    currentSMSRecord_ = selectedRows_.isEmpty() ? QVariantMap() : list.at(selectedRows_.constFirst()).toMap();
  }
  if (page) {
    if (selectedRows_.isEmpty())
      page->messageText->clear();
    else
      displayMessageText();
  }
  doWhenSMSSelectionDidChange(selectedRows_.list());
}

void SMSController::doWhenSMSSelectionDidChange(const QList<int> &rows) {
  const auto aloneOnTheProcessor = holdSearchIndexBuild();
  const int n = int(rows.size());
  const int box = getCurrentBox();
  const int position = getCurrentPosition();
  const bool ready = m_nNetCardStatus == kCardReady;
  if (page) {
    page->deleteBtn->setEnabled(n > 0);
    for (QWidget *w : std::initializer_list<QWidget *>{page->forwardMessageBtn, page->savePhonePopUp, page->replyBtn,
                                                       page->saveToBtn, page->btnMoveTo_, page->callBtn})
      w->setEnabled(false);
    if (ready && n > 0 &&
        (box == InBox || box == OutBox || (box == DraftBox && SmsService::isSimOrMeWithPosition(position)))) {
      page->saveToBtn->setEnabled(true);
      page->btnMoveTo_->setEnabled(true);
    }
    if (n == 1) {
      const bool hasNumber = !SmsRecord::number(currentSMSRecord_).isEmpty();
      if (ready && box == InBox) {
        page->replyBtn->setEnabled(true);
        page->forwardMessageBtn->setEnabled(true);
      }
      if (ready && box == OutBox && forwardsFromOutBox())
        page->forwardMessageBtn->setEnabled(true);
      page->savePhonePopUp->setEnabled(box == DraftBox ? hasNumber : true);
      // A sender's name ("MyBank") cannot be called.
      if (ready && (box == InBox || box == OutBox) && SmsRecipients::isDialable(SmsRecord::number(currentSMSRecord_)))
        page->callBtn->setEnabled(true);
    }
  }

  if (box == DELIVERY_REPORTBOX && position == AT_PC && n == 1)
    readDeliveryReportAt(rows.first());

  // Reading: every selected unread InBox message becomes read, in the list on view, in its
  // store; the PC's file changes those records only, beside the main thread.
  // A message is read when it is the one shown: several chosen together (a shift- or ctrl-click,
  // to delete, move or copy them) open only the first. Select all on the computer's lists reads
  // them all, the one way to mark a whole box read; a modem's store reads one at a time.
  SmsService *service = SmsService::sharedSmsService();
  const bool readsEvery = n <= 1 || (!SmsService::isSimOrMeWithPosition(position) && page &&
                                     page->msgBoxList->property(SMSPage::kSelectingAll).toBool());
  const QList<int> opened = readsEvery ? rows : QList<int>{rows.first()};
  if (box == InBox && n > 0 && position == AT_PC && tableModel_->rows().isSharedWith(service->pcList(InBox)) &&
      pcInBoxList_.isSharedWith(tableModel_->rows())) {
    readSharedPcRows(opened);
  } else if (box == InBox && n > 0 && position == AT_PC && opened.size() > kReadAtOnce && sortsBox(AT_PC, InBox) &&
             !isSearchMode() && tableModel_->rows().isSharedWith(pcInBoxList_)) {
    // A large selection of the sorted box (select all): the first slice now, the rest a slice per
    // turn of the event loop, as in the store's order.
    pendingReads_ = {};
    pendingReads_.rows = opened;
    pendingReads_.sorted = true;
    pendingReads_.rowsShown = tableModel_->rows().size();
    pendingReads_.generation = service->pcListsGeneration();
    pendingReads_.ready = ready;
    readPendingSlice();
    currentSMSRecord_ = tableModel_->rows().value(rows.first()).toMap();
  } else if (box == InBox && n > 0) {
    readListRows(position, box, opened, ready);
    currentSMSRecord_ = tableModel_->rows().value(rows.first()).toMap();
  }
  setMenuItemsStateWhenSMSSelectionDidChange();
  setManageButtonsForSelection();
}

// The rows `opened` of the InBox on view read: in the list shown, in the store's list, in the
// store (the PC's file beside the main thread).
void SMSController::readListRows(int position, int box, const QList<int> &opened, bool ready) {
  SmsService *service = SmsService::sharedSmsService();
  {
    QVariantList *list = listRef(position, box);
    QVariantList me = position == AT_ME ? messagesFromME_.value(QStringLiteral("InBox")).toList() : QVariantList();
    if (position == AT_ME)
      list = &me;
    // The card's InBox as held: its records change where they lie, and the file beside the window.
    const bool cardHeld = position == AT_TCARD && messagesFromTcard_.contains(QStringLiteral("InBox"));
    QVariantList card = cardHeld ? messagesFromTcard_.take(QStringLiteral("InBox")).toList() : QVariantList();
    if (cardHeld)
      list = &card;
    QList<QPair<QVariantMap, QVariantMap>> cardChanges;
    QList<qsizetype> cardPlaces;
    // The rows change where they lie: the table lets go of them while they do (given back before
    // anything else runs), as do a search's rows kept for a reload, which are these rows changed
    // afterwards. Each share held made the change copy every row (a click on one found of a
    // hundred thousand held the window 160 ms).
    const bool foundShown = !tableModel_->rows().isEmpty() && searchFound_.rows.isSharedWith(tableModel_->rows());
    SmsSearchFound found = foundShown ? std::exchange(searchFound_, {}) : SmsSearchFound();
    found.rows = QVariantList();
    QVariantList shown = tableModel_->takeRowsForChange();
    // The box as the service holds it is changed by the service alone, where it lies: this
    // controller's shares of it let go first (and take it back after), or it would be copied for
    // each of them.
    const bool heldBox = position == AT_PC && list && list->isSharedWith(service->pcList(InBox));
    // A sorted list a search's rows are made of beside the window is taken back from them first.
    if (position == AT_PC && !heldBox)
      endSearchRowsReading(InBox);
    QVariantList changed;
    QList<QPair<QVariantMap, QVariantMap>> pcChanges;
    // A record's "index" tells its place in its store's list (placeOf); a list filtered is
    // looked up through one table made on first need.
    QHash<int, qsizetype> byIndex;
    const QString kIndex = QStringLiteral("index");
    const int shift = position == AT_PC ? service->pcPlaceShift(box) : 0;
    // A sorted box's rows are the sorted list itself, or a search's rows in its order: neither
    // stands in the store's order, so a record's number tells nothing of its place there. The
    // rows that are the list are changed alone (the list lets go of them meanwhile, or the change
    // would copy every row), and a search's row opened is found in the list by its value, a few
    // comparisons (a table of every record's number made here held the window 82 ms at 100,000
    // messages sorted by Name); select all of a search's rows makes that one table instead, as a
    // value may be shared by thousands of rows (a number, the state).
    const bool pcSorted = position == AT_PC && list && !heldBox && sortsBox(AT_PC, box) && !list->isEmpty();
    const bool rowsAreList = pcSorted && shown.isSharedWith(*list);
    const bool findEach = pcSorted && opened.size() <= 8;
    if (rowsAreList)
      *list = QVariantList();
    const auto place = [&](int row, int index) -> qsizetype {
      if (rowsAreList)
        return -1; // the rows themselves are changed
      if (!list)
        return -1;
      if (cardHeld)
        return cardPlaceOf(*list, index);
      if (findEach) {
        const qsizetype at =
            SmsListSort::rowOf(*list, shown.at(row), shownSort_->column, shownSort_->ascending, box == DraftBox);
        if (at >= 0)
          return at;
      }
      const qsizetype at = qsizetype(index) + shift;
      if (at >= 0 && at < list->size() && list->at(at).toMap().value(kIndex).toInt() == index)
        return at;
      if (byIndex.isEmpty())
        for (qsizetype i = 0; i < list->size(); ++i)
          byIndex.insert(list->at(i).toMap().value(kIndex, INT_MIN).toInt(), i);
      return byIndex.value(index, -1);
    };
    for (int row : opened) {
      const QVariantMap held = shown.at(row).toMap();
      QVariantMap record = held;
      if (!readNewMessage(record))
        continue;
      // Found in the sorted list before the row changes: found there by the row's own record.
      const qsizetype at = place(row, record.value(kIndex).toInt());
      shown[row] = record;
      changed.append(record);
      if (position == AT_PC)
        pcChanges.append({held, record});
      if (at >= 0 && cardHeld) {
        cardChanges.append({list->at(at).toMap(), record});
        cardPlaces.append(at);
      }
      if (at >= 0 && !heldBox)
        (*list)[at] = record;
    }
    if (rowsAreList)
      *list = shown;
    const auto [first, last] = std::minmax_element(opened.cbegin(), opened.cend());
    tableModel_->putBackChangedRows(shown, opened.isEmpty() ? 0 : *first, opened.isEmpty() ? -1 : *last);
    if (position == AT_ME)
      messagesFromME_.insert(QStringLiteral("InBox"), me);
    if (cardHeld)
      messagesFromTcard_.insert(QStringLiteral("InBox"), card);
    if (!changed.isEmpty()) {
      if (position == AT_PC) {
        const auto taken = takeBoxFromIndexBuild(InBox);
        allPcInBoxList_ = QVariantList();
        if (heldBox)
          *list = QVariantList();
        service->changePcRecords(InBox, pcChanges);
        allPcInBoxList_ = service->pcList(InBox);
        if (heldBox)
          *list = allPcInBoxList_;
        // The search's rows kept are the rows as changed, of the box as changed.
        if (foundShown) {
          found.rows = shown;
          found.changes = service->pcListsChanges();
          searchFound_ = std::move(found);
        }
        // The sorted list changed its records where they lie, as the store's did.
        if (sortsBox(AT_PC, InBox) && pcInBoxList_.size() == allPcInBoxList_.size())
          noteKeptOrder(allPcInBoxList_);
      } else if (position == AT_TCARD) {
        // Records the held box no longer has (a view older than it) are found in the file alone.
        if (cardHeld && cardChanges.size() == changed.size())
          service->changeCardRecords(SmsListFiles::pathOfPosition(position), InBox, cardChanges, cardPlaces);
        else
          markReadInListFile(SmsListFiles::pathOfPosition(position), changed);
      } else if (ready) {
        for (const QVariant &record : changed)
          ReadNewSmsAtpos(position, record.toMap());
      }
      // The rows keep their selection; only their state words and faces change.
      tableModel_->updateRows(shown);
      // A sorted box and its rows stay one list: an arrival is then put into both at once.
      if (sortsBox(position, box) && !isSearchMode() && list && list->size() == shown.size())
        *list = shown;
      setMsgBoxInfo();
      messagesReadInList(changed);
    }
    // Nothing read (the message was read before): the search's rows are kept as they were.
    if (foundShown && changed.isEmpty()) {
      found.rows = shown;
      searchFound_ = std::move(found);
    }
  }
}

// The table shows the PC InBox as its service holds it (file order, nothing left out): the
// table, the controller and the service let go of and take back the one list they share, so the
// records read change in it in place and the list is not copied.
void SMSController::readSharedPcRows(const QList<int> &rows) {
  if (rows.size() <= kReadAtOnce) {
    readSharedPcSlice(rows);
    currentSMSRecord_ = tableModel_->rows().value(rows.first()).toMap();
    return;
  }
  // A large selection (select all): the first slice now, the rest a slice per turn of the event
  // loop, each within a few milliseconds. A later large selection takes its place.
  SmsService *service = SmsService::sharedSmsService();
  pendingReads_ = {};
  pendingReads_.rows = rows;
  pendingReads_.shift = service->pcPlaceShift(InBox);
  pendingReads_.generation = service->pcListsGeneration();
  readPendingSlice();
  currentSMSRecord_ = tableModel_->rows().value(rows.first()).toMap();
}

void SMSController::readPendingSlice() {
  PendingReads &p = pendingReads_;
  p.scheduled = false;
  SmsService *service = SmsService::sharedSmsService();
  // Only while the table still shows the shared list of the same load (or the sorted box, as many
  // rows of it: an arrival put into the order moves the rows behind it, and the rest is left).
  const bool holds = getCurrentBox() == InBox && getCurrentPosition() == AT_PC && !isSearchMode() &&
                     service->pcListsGeneration() == p.generation && pcInBoxList_.isSharedWith(tableModel_->rows()) &&
                     (p.sorted ? sortsBox(AT_PC, InBox) && tableModel_->rows().size() == p.rowsShown
                               : tableModel_->rows().isSharedWith(service->pcList(InBox)));
  if (!holds) {
    pendingReads_ = {};
    return;
  }
  if (searchIndexJob_) {
    // A search index being made holds the box: a record changed while it does would be copied
    // for it, and the old one freed later among records still held, where the allocator cannot
    // give it back (select all over a long box left the program half as large again). The build
    // stops and lets go first; it is made again once the reads are done.
    cancelSearchIndexBuild();
    p.waitsForBuild = true;
    return;
  }
  const int moved = p.sorted ? 0 : service->pcPlaceShift(InBox) - p.shift;
  QElapsedTimer spent;
  spent.start();
  // A turn of a few milliseconds, with room left for the repaint that follows it: the time is
  // looked at every few dozen rows, each unread one costing tens of microseconds.
  constexpr qsizetype kStep = 64;
  constexpr qint64 kSliceNs = 4'000'000;
  while (p.next < p.rows.size() && spent.nsecsElapsed() < kSliceNs) {
    QList<int> slice;
    const qsizetype end = std::min(p.rows.size(), p.next + kStep);
    slice.reserve(end - p.next);
    const qsizetype size = tableModel_->rows().size();
    for (; p.next < end; ++p.next) {
      const int row = p.rows.at(p.next) + moved;
      if (row >= 0 && row < size)
        slice << row;
    }
    if (slice.isEmpty())
      continue;
    if (!p.sorted) {
      readSharedPcSlice(slice, &p.changed);
      continue;
    }
    // The rows read each become a copy of their own: the sorted list is not the store's.
    const QVariantList &shown = tableModel_->rows();
    if (std::any_of(slice.cbegin(), slice.cend(), [&](int row) { return isUnreadToRead(shown.at(row).toMap()); }))
      readListRows(AT_PC, InBox, slice, p.ready);
  }
  // The counters and what speaks of unread messages follow now and then, and at the end: each
  // looks at whole lists.
  if (p.next >= p.rows.size() || !p.refreshed.isValid() || p.refreshed.elapsed() > 250) {
    const QVariantList changed = std::exchange(p.changed, {});
    setMsgBoxInfo();
    messagesReadInList(changed);
    p.refreshed.start();
  }
  if (p.next >= p.rows.size()) {
    pendingReads_ = {};
    buildSearchIndexWhenIdle();
    return;
  }
  p.scheduled = true;
  QTimer::singleShot(0, this, [this] {
    if (pendingReads_.scheduled)
      readPendingSlice();
  });
}

void SMSController::readSharedPcSlice(const QList<int> &rows, QVariantList *readLater) {
  {
    const QVariantList &shown = tableModel_->rows();
    if (std::none_of(rows.cbegin(), rows.cend(), [&](int row) { return isUnreadToRead(shown.at(row).toMap()); }))
      return;
  }
  // The records change where they lie, in the one list the table, this controller and the
  // service share: not copied, so select all over a long box leaves no second set of records.
  SmsService *service = SmsService::sharedSmsService();
  const auto taken = takeBoxFromIndexBuild(InBox);
  tableModel_->takeRowsForChange();
  pcInBoxList_ = QVariantList();
  allPcInBoxList_ = QVariantList();
  QVariantList changed;
  service->changePcRecordsInPlace(InBox, rows, &SMSController::isUnreadToRead, &SMSController::readInPlace, &changed);
  allPcInBoxList_ = service->pcList(InBox);
  pcInBoxList_ = allPcInBoxList_;
  const auto [first, last] = std::minmax_element(rows.cbegin(), rows.cend());
  // The rows keep their selection; only their state words and faces change.
  tableModel_->putBackChangedRows(pcInBoxList_, *first, *last);
  if (changed.isEmpty())
    return;
  if (readLater) {
    *readLater += changed;
    return;
  }
  setMsgBoxInfo();
  messagesReadInList(changed);
}

bool SMSController::isUnreadToRead(const QVariantMap &record) {
  if (record.isEmpty() || SmsRecord::isFlat(record))
    return false;
  if (record.value(QStringLiteral("concatSmsFlag")).toBool())
    return SmsRecord::readState(record) == 0;
  return quint8(record.value(QStringLiteral("smsInfo")).toMap().value(QStringLiteral("stat")).toLongLong()) == 0;
}

void SMSController::readInPlace(QVariantMap &record) {
  // As readNewMessage, each nested map and list changed where it lies when it is one.
  const QString kStat = QStringLiteral("stat"), kSummary = QStringLiteral("concatSmsInfo");
  const auto setStat = [&](QVariant &slot, bool always) {
    if (slot.typeId() == QMetaType::QVariantMap) {
      auto *map = static_cast<QVariantMap *>(slot.data());
      if (always || map->contains(kStat))
        map->insert(kStat, 1);
      return;
    }
    QVariantMap map = slot.toMap();
    if (always || map.contains(kStat)) {
      map.insert(kStat, 1);
      slot = map;
    }
  };
  if (record.value(QStringLiteral("concatSmsFlag")).toBool()) {
    setStat(record[kSummary], true);
    QVariant &parts = record[QStringLiteral("smsInfo")];
    if (parts.typeId() != QMetaType::QVariantList)
      parts = parts.toList();
    for (QVariant &part : *static_cast<QVariantList *>(parts.data()))
      setStat(part, true);
    return;
  }
  setStat(record[QStringLiteral("smsInfo")], true);
  // The summary of a single record mirrors its part.
  const auto summary = record.find(kSummary);
  if (summary != record.end())
    setStat(*summary, false);
}

bool SMSController::readNewMessage(QVariantMap &record) {
  if (record.isEmpty() || SmsRecord::isFlat(record))
    return false;
  if (record.value(QStringLiteral("concatSmsFlag")).toBool()) {
    QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
    if (SmsRecord::readState(record) != 0)
      return false;
    summary.insert(QStringLiteral("stat"), 1);
    record.insert(QStringLiteral("concatSmsInfo"), summary);
    QVariantList parts = record.value(QStringLiteral("smsInfo")).toList();
    for (QVariant &part : parts) {
      QVariantMap p = part.toMap();
      p.insert(QStringLiteral("stat"), 1);
      part = p;
    }
    record.insert(QStringLiteral("smsInfo"), parts);
    return true;
  }
  QVariantMap info = record.value(QStringLiteral("smsInfo")).toMap();
  if (quint8(info.value(QStringLiteral("stat")).toLongLong()) != 0)
    return false;
  info.insert(QStringLiteral("stat"), 1);
  record.insert(QStringLiteral("smsInfo"), info);
  // The summary of a single record mirrors its part.
  QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
  if (summary.contains(QStringLiteral("stat"))) {
    summary.insert(QStringLiteral("stat"), 1);
    record.insert(QStringLiteral("concatSmsInfo"), summary);
  }
  return true;
}

bool SMSController::markReadInListFile(const QString &path, const QVariantList &records) {
  if (path.isEmpty() || records.isEmpty())
    return false;
  // Each message is found by its number and date, at its "index" or near it (another
  // writer may have put messages in front), and only its own text in the file changes: the rest
  // of the list is copied as it lies, not parsed and written out again. A list not plainly one
  // this program wrote, or a message not near its place, is parsed whole and the message looked
  // for everywhere.
  const auto identity = [](const QVariant &element) -> QVariant {
    const QVariantMap record = element.toMap();
    return QVariantList{SmsRecord::number(record), SmsRecord::date(record)};
  };
  QList<ListFile::Replacement> changes;
  for (const QVariant &r : records) {
    bool ok = false;
    const int index = r.toMap().value(QStringLiteral("index")).toInt(&ok);
    changes.append({ok ? qsizetype(index) : 0, identity(r), QVariant()});
  }
  ListFile::Fitting fitting;
  fitting.compared = identity;
  fitting.written = [](const QVariant &element, const QVariant &) -> QVariant {
    QVariantMap stored = element.toMap();
    readNewMessage(stored);
    return stored;
  };
  return ListFile::replace(path, QStringLiteral("InBox"), changes, nullptr, fitting);
}

void SMSController::ReadNewSmsAtpos(int position, const QVariantMap &record) {
  const int index = record.value(QStringLiteral("index"), -1).toInt();
  if (!qelMsgCenter || position < 0 || index < 0)
    return;
  QByteArray data(8, '\0');
  qToLittleEndian<quint32>(quint32(position), data.data());
  qToLittleEndian<quint32>(quint32(index), data.data() + 4);
  // The message itself besides its place: the backend marks it or nothing, never the one that
  // took its place since the list was read.
  data += SmsMessageKey::encode(SmsMessageKey::of(record));
  qelMsgCenter->sendMessageModuleID(kSmsModule, kSmsMajor, kReadMinor, 0, 0, data);
}
