// SMSController: reading the list files of every store, the store counts and capacities, and
// the backend's list-ready, receive-position and count replies.
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ListFile.h"
#include "Neighbourhood.h"
#include "NotificationCenter.h"
#include "QELAlertPanel.h"
#include "QELMsgCenter.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SettingsNeighbour.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsServiceTransplant.h"
#include "SmsTableModel.h"
#include "UIMsg.h"
#include "WordGlobe.h"

#include <QDebug>
#include <QtEndian>

namespace {
// Counts beyond this are not believed: no store of this kind holds more messages.
constexpr int kMaxCount = 65535;

int clampedCount(quint32 value) {
  return int(std::min<quint32>(value, kMaxCount));
}

// Names every record through the phonebook and numbers it in list order.
QVariantList namedList(const QVariantList &records) {
  QVariantList list;
  list.reserve(records.size());
  for (qsizetype i = 0; i < records.size(); ++i) {
    QVariantMap record = records.at(i).toMap();
    if (record.contains(QStringLiteral("concatSmsInfo"))) {
      QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
      summary.insert(QStringLiteral("username"),
                     SMSController::lookupName(summary.value(QStringLiteral("mobilephone")).toString()));
      record.insert(QStringLiteral("concatSmsInfo"), summary);
    }
    record.insert(QStringLiteral("index"), int(i));
    list.append(record);
  }
  return list;
}

QVariantList withImsi(const QVariantList &records, const QString &imsi) {
  QVariantList kept;
  if (imsi.isEmpty())
    return kept;
  for (const QVariant &r : records)
    if (r.toMap().value(QStringLiteral("IMSI")).toString() == imsi)
      kept.append(r);
  return kept;
}
} // namespace

void SMSController::loadSmsList() {
  loadBoxinPCList();
  loadBoxinSIMList();
  loadMessagesInPosition(AT_ME);
  loadMessagesInPosition(AT_TCARD);
  resetPCUnReadSMSNumNotification();
  reloadTable();
}

bool SMSController::insertPcArrival() {
  if (ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("displayPCSMSByIMSI")))
    return false;
  SmsService *service = SmsService::sharedSmsService();
  const int added = service->readPcInBoxArrival();
  // A read of the whole list after the writes under way takes it; the table keeps its rows and
  // selection until then (pcListsLoaded).
  if (added < 0)
    return service->readPcListsAfterWrites();
  if (added == 0) {
    loadBoxinPCList();
    resetPCUnReadSMSNumNotification();
    setMsgBoxInfo();
    return true;
  }
  // The table shows the PC InBox in the file's order (not sorted, not searched): the new row
  // goes in front and the others stay where the user sees them. Sorted, the new row goes where
  // the order puts it (reloadTable).
  const bool sorted = sortsBox(AT_PC, InBox);
  const bool inBoxShown = getCurrentPosition() == AT_PC && getCurrentBox() == InBox && !isSearchMode();
  // A message filed further in (moved in at its date's place) is shown by a fill of the table.
  bool inFileOrder = service->readPcInBoxArrivalPlace() == 0 && !sorted && inBoxShown &&
                     tableModel_->rows().size() == pcInBoxList_.size() &&
                     pcInBoxList_.size() == service->pcList(InBox).size();
  // Rows that are the service's own list (never sorted: a sort works on a copy) are in file
  // order without a look at each.
  if (inFileOrder && !tableModel_->rows().isSharedWith(service->pcList(InBox))) {
    const QVariantList &rows = tableModel_->rows();
    for (qsizetype i = 0; i < rows.size() && inFileOrder; ++i)
      inFileOrder = service->pcPlaceOf(InBox, rows.at(i).toMap()) == i;
  }
  // The service puts the record in front of its list in place when it alone holds it: the
  // table's rows and the controller's copies let go of it first.
  if (inFileOrder) {
    puttingRowsIn_ = true;
    tableModel_->beginPrependRow();
  }
  // A sorted InBox is a list of its own: it is what the new record is put into.
  if (!sorted || pcInBoxList_.isSharedWith(service->pcList(InBox)))
    pcInBoxList_ = QVariantList();
  allPcInBoxList_ = QVariantList();
  {
    // Nor does a search index build or a search's rows beside the window keep a share of it.
    const auto taken = takeBoxFromIndexBuild(InBox);
    service->takeReadPcInBoxArrival();
  }
  loadBoxinPCList();
  resetPCUnReadSMSNumNotification();
  if (!inFileOrder) {
    reloadTable();
    return true;
  }
  // The view moves its selection down with the rows; the controller's rows follow the same way,
  // without a copy of them.
  tableModel_->endPrependRow(pcInBoxList_);
  puttingRowsIn_ = false;
  selectedRows_.putInFront(1);
  if (!selectedRows_.isEmpty() && selectedRows_.constFirst() < pcInBoxList_.size())
    currentSMSRecord_ = pcInBoxList_.at(selectedRows_.constFirst()).toMap();
  setMsgBoxInfo();
  return true;
}

int SMSController::placeOf(int position, int box, const QVariantMap &record) const {
  if (position == AT_PC)
    return SmsService::sharedSmsService()->pcPlaceOf(box, record);
  bool ok = false;
  const int index = record.value(QStringLiteral("index")).toInt(&ok);
  return ok ? index : -1;
}

void SMSController::pcListsLoaded() {
  if (page)
    page->setLoading(SmsService::sharedSmsService()->pcListsPending());
  const QVariantList shown = tableModel_->rows();
  const bool inBoxShown = getCurrentPosition() == AT_PC && getCurrentBox() == InBox && !isSearchMode() &&
                          !shown.isEmpty() && shown.isSharedWith(pcInBoxList_) && !sortsBox(AT_PC, InBox);
  const int shiftBefore = SmsService::sharedSmsService()->pcPlaceShift(InBox);
  loadBoxinPCList();
  resetPCUnReadSMSNumNotification();
  if (!inBoxShown || !keepViewOverNewPcInBox(shown, shiftBefore))
    reloadTable();
  // Noted in the program log: what watches the program from outside knows the list is shown.
  if (!SmsService::sharedSmsService()->pcListsPending())
    qInfo().noquote() << QStringLiteral("SMS: the PC lists are in, %1 messages in the InBox")
                             .arg(SmsService::sharedSmsService()->pcList(InBox).size());
  if (popUpWhenPcListsLoaded_ && !SmsService::sharedSmsService()->pcListsPending()) {
    popUpWhenPcListsLoaded_ = false;
    addPop_upUnReadSMSFromPC();
    if (!arrival_.tmpNewSMSListOfPop_Up.empty())
      showNewSMSWindowOfPop_Up();
  }
  if (arrival_.pcListsLoaded)
    arrival_.pcListsLoaded();
  // The OutBox is in: what became of the sends an earlier run left with the modem.
  if (!SmsService::sharedSmsService()->pcListsPending())
    settleSendsOfEarlierRun();
}

bool SMSController::keepViewOverNewPcInBox(const QVariantList &shown, int shiftBefore) {
  if (ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("displayPCSMSByIMSI")))
    return false;
  // The same messages read again, with those filed since in front: each row keeps its message,
  // so the view keeps its rows, selection and scroll position. Anything else (messages taken out
  // by another writer) fills the table again.
  const QVariantList &now = pcInBoxList_;
  const qsizetype added = now.size() - shown.size();
  if (added < 0)
    return false;
  const auto same = [](const QVariantMap &a, const QVariantMap &b) {
    return SmsRecord::number(a) == SmsRecord::number(b) && SmsRecord::text(a) == SmsRecord::text(b) &&
           a.value(QStringLiteral("date")) == b.value(QStringLiteral("date"));
  };
  // A few rows spread over the table stand for all: comparing each of a million rows would hold
  // the window as long as the read it follows.
  constexpr qsizetype kLooks = 32;
  const qsizetype step = std::max<qsizetype>(1, shown.size() / kLooks);
  for (qsizetype at = 0; at < shown.size(); at += step)
    if (!same(shown.at(at).toMap(), now.at(at + added).toMap()))
      return false;
  if (!same(shown.last().toMap(), now.last().toMap()))
    return false;
  puttingRowsIn_ = true;
  tableModel_->replaceRowsKeepingView(now, int(added));
  puttingRowsIn_ = false;
  selectedRows_.putInFront(int(added));
  if (!selectedRows_.isEmpty() && selectedRows_.constFirst() < now.size())
    currentSMSRecord_ = now.at(selectedRows_.constFirst()).toMap();
  // A large selection being read goes on over the rows where they are now.
  if (pendingReads_.scheduled || pendingReads_.next < pendingReads_.rows.size()) {
    SmsService *service = SmsService::sharedSmsService();
    pendingReads_.shift -= shiftBefore + int(added);
    pendingReads_.shift += service->pcPlaceShift(InBox);
    pendingReads_.generation = service->pcListsGeneration();
  }
  setMsgBoxInfo();
  return true;
}

void SMSController::loadBoxinPCList() {
  // The sorted box as it was: what it holds now is put into the same order.
  QVariantList *sortedList = shownSort_ ? listRef(AT_PC, shownSort_->box) : nullptr;
  QVariantList sortedBefore = sortedList && sortsBox(AT_PC, shownSort_->box) ? *sortedList : QVariantList();
  SmsService *service = SmsService::sharedSmsService();
  // The service parses the file only when it changed since the last load.
  service->loadBoxinPCList();
  allPcInBoxList_ = service->pcList(InBox);
  allPcOutBoxList_ = service->pcList(OutBox);
  allPcDraftBoxList_ = service->pcList(DraftBox);
  if (ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("displayPCSMSByIMSI"))) {
    const QString imsi =
        ConfigManager::sharedConfigManager()
            ? ConfigManager::sharedConfigManager()->getConfiguration().value(QStringLiteral("IMSI")).toString()
            : QString();
    pcInBoxList_ = withImsi(allPcInBoxList_, imsi);
    pcOutBoxList_ = withImsi(allPcOutBoxList_, imsi);
    pcDraftBoxList_ = withImsi(allPcDraftBoxList_, imsi);
    deletedBoxList_.clear();
    importantBoxList_.clear();
  } else {
    pcInBoxList_ = allPcInBoxList_;
    pcOutBoxList_ = allPcOutBoxList_;
    pcDraftBoxList_ = allPcDraftBoxList_;
    deletedBoxList_ = service->pcList(DeletedBox);
    importantBoxList_ = service->pcList(ImportantBox);
  }
  if (sortedList && sortsBox(AT_PC, shownSort_->box))
    keepShownOrder(AT_PC, shownSort_->box, *sortedList, std::move(sortedBefore));
  buildSearchIndexWhenIdle();
}

void SMSController::refreshUnreadLists() {
  SmsService *service = SmsService::sharedSmsService();
  if (pcInBoxUnreadCount(pcInBoxList_) >= 0) {
    // The whole box, in its order or sorted: the service's kept list.
    service->keptPcUnread();
  } else if (ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("displayPCSMSByIMSI"))) {
    // The card's part of the box: its unread records are among those the service's list holds
    // (the box's, or the card's part made last time with the arrivals since), not walked for
    // in the box.
    const QString imsi =
        ConfigManager::sharedConfigManager()
            ? ConfigManager::sharedConfigManager()->getConfiguration().value(QStringLiteral("IMSI")).toString()
            : QString();
    service->getUnreadSMSInPos(AT_PC, withImsi(service->pcUnreadEntries(), imsi));
  } else {
    service->getUnreadSMSInPos(AT_PC, pcInBoxList_);
  }
  service->getUnreadSMSInPos(AT_SIM, simInBoxList_);
}

void SMSController::loadBoxinSIMList() {
  if (deviceStoresGone_) {
    // The files stay behind when the device goes; they are not its stores any more.
    simInBoxList_.clear();
    simOutBoxList_.clear();
    simDraftBoxList_.clear();
    m_nSIM_Used = 0;
    arrival_.simFullAnswered = false;
    return;
  }
  QVariantMap dict;
  ListFile::read(SmsListFiles::pathOfPosition(AT_SIM), &dict);
  simInBoxList_ = namedList(dict.value(QStringLiteral("InBox")).toList());
  simOutBoxList_ = namedList(dict.value(QStringLiteral("OutBox")).toList());
  simDraftBoxList_ = namedList(dict.value(QStringLiteral("DraftBox")).toList());
  if (shownSort_ && shownSort_->position == AT_SIM)
    if (QVariantList *list = listRef(AT_SIM, shownSort_->box))
      keepShownOrder(AT_SIM, shownSort_->box, *list, {});
  m_nSIM_Used = SmsRecord::smsNumberInBox(simInBoxList_) + SmsRecord::smsNumberInBox(simOutBoxList_) +
                SmsRecord::smsNumberInBox(simDraftBoxList_);
  const bool full = isFullWithPosition(AT_SIM);
  // Room again: the next filling is told again.
  if (!full)
    arrival_.simFullAnswered = false;
  if (auto *settings = Neighbourhood::settings()) {
    settings->setIsSimCardFull(full);
    if (full && settings->currentSMSStorePosition() == AT_SIM)
      alertFullWithPosition(AT_SIM, 0);
  }
}

void SMSController::cardWriteRefused() {
  NSBeginAlertPanelExt(word("Warning"),
                       word("The memory card's message list could not be written (is the card full or read-only?). "
                            "The messages are shown as the card holds them."),
                       word("OK"));
}

void SMSController::pcWriteRefused() {
  NSBeginAlertPanelExt(word("Warning"),
                       word("A change to the messages on this computer (a delete, a move or a read mark) could not be "
                            "written: the message list refused it (is the disk full, or the list or its folder "
                            "read-only?). The messages are shown as the list holds them; make room or allow writing "
                            "there, then make the change again."),
                       word("OK"));
}

void SMSController::takeCardListBeside() {
  SmsService *service = SmsService::sharedSmsService();
  QVariantMap dict;
  if (!service || !service->takeCardListRead(&dict) || !hasPosition(AT_TCARD))
    return;
  messagesFromTcard_.clear();
  cardTakenOut_ = 0;
  // Named and numbered where they were read: taken as they are.
  for (const QString &key : SmsService::cardBoxKeys())
    messagesFromTcard_.insert(key, dict.take(key).toList());
  if (getCurrentPosition() == AT_TCARD)
    reloadTable();
  refreshTreeCounts();
}

void SMSController::loadMessagesInPosition(int position) {
  if (position == AT_TCARD) {
    SmsService *service = SmsService::sharedSmsService();
    const QString path = SmsListFiles::pathOfPosition(AT_TCARD);
    // The boxes held are the card's list as it lies, or as the changes handed over make it: a
    // list of 100,000 messages is not read again on the window's thread for a change made here.
    if (service && hasPosition(AT_TCARD) && !messagesFromTcard_.isEmpty() && service->cardListHeld(path))
      return;
    // A change handed to the writer is in the file before the file is read.
    if (service)
      service->waitForCardWrites();
    messagesFromTcard_.clear();
    cardTakenOut_ = 0;
    if (!hasPosition(AT_TCARD))
      return;
    // Without a mounted card there is no path and the card's lists are empty.
    const ListFile::Identity before = ListFile::identityOf(path);
    QVariantMap dict;
    ListFile::read(path, &dict);
    // Named as a read beside the window names them: the table asks the phonebook for the rows it
    // shows, not for every record here.
    for (const QString &key : SmsService::cardBoxKeys()) {
      QVariantList list = dict.take(key).toList();
      if (service)
        service->setUserNameAndIndexToSMSBoxList(list, 0, AT_TCARD);
      else
        SmsService::nameAndIndex(list, AT_TCARD, QStringLiteral(";"));
      messagesFromTcard_.insert(key, list);
    }
    // Known as read only when the file did not change under the read.
    if (service && !path.isEmpty())
      service->noteCardListRead(path, ListFile::identityOf(path) == before ? before : ListFile::Identity{});
    return;
  }
  if (!hasPosition(position) || position != AT_ME)
    return;
  if (deviceStoresGone_) {
    messagesFromME_.clear();
    modemUsed_ = 0;
    return;
  }
  QVariantMap dict;
  ListFile::read(SmsListFiles::pathOfPosition(AT_ME), &dict);
  messagesFromME_.clear();
  for (const char *box : {"InBox", "OutBox", "DraftBox"})
    messagesFromME_.insert(QLatin1String(box), namedList(dict.value(QLatin1String(box)).toList()));
  if (shownSort_ && shownSort_->position == AT_ME && shownSort_->box >= InBox && shownSort_->box <= DraftBox) {
    const QString key = smsBoxNames().at(shownSort_->box);
    QVariantList list = messagesFromME_.value(key).toList();
    keepShownOrder(AT_ME, shownSort_->box, list, {});
    messagesFromME_.insert(key, list);
  }
  modemUsed_ = getMessageNumWithPosition(AT_ME);
  if (isFullWithPosition(AT_ME))
    alertFullWithPosition(AT_ME, 0);
}

QVariantList *SMSController::listRef(int position, int box) {
  if (position == AT_PC) {
    switch (box) {
    case InBox:
      return &pcInBoxList_;
    case OutBox:
      return &pcOutBoxList_;
    case DraftBox:
      return &pcDraftBoxList_;
    case DeletedBox:
      return &deletedBoxList_;
    case ImportantBox:
      return &importantBoxList_;
    default:
      return nullptr;
    }
  }
  if (position == AT_SIM) {
    switch (box) {
    case InBox:
      return &simInBoxList_;
    case OutBox:
      return &simOutBoxList_;
    case DraftBox:
      return &simDraftBoxList_;
    default:
      return nullptr;
    }
  }
  return nullptr;
}

QVariantList SMSController::boxList(int position, int box) const {
  if (position == AT_ME) {
    if (box < InBox || box > DraftBox)
      return {};
    return messagesFromME_.value(smsBoxNames().at(box)).toList();
  }
  if (position == AT_TCARD)
    return messagesFromTcard_.value(smsBoxNames().value(box)).toList();
  if (position == AT_PC && box == BroadCastBox)
    return SmsService::sharedSmsService()->pcList(BroadCastBox);
  if (position == AT_PC && box == DELIVERY_REPORTBOX)
    return deliveryReportRows();
  QVariantList *list = const_cast<SMSController *>(this)->listRef(position, box);
  return list ? *list : QVariantList();
}

int SMSController::getMessageNumWithPosition(int position) const {
  int parts = 0;
  for (int box : {InBox, OutBox, DraftBox})
    parts += SmsRecord::smsNumberInBox(boxList(position, box));
  return parts;
}

bool SMSController::isFullWithPosition(int position) const {
  switch (position) {
  case AT_SIM:
    return m_nSIM_Cap != 0 && m_nSIM_Used >= m_nSIM_Cap;
  case AT_ME:
    return modemCap_ != 0 && modemUsed_ >= modemCap_;
  case AT_PC: {
    // No limit, or one that is not positive, never makes the PC full.
    const int limit = ConfigService::readValue(QStringLiteral("SMS"), QStringLiteral("MaxSMSCountInfo"))
                          .toMap()
                          .value(QStringLiteral("AT_PC"))
                          .toInt();
    if (limit <= 0)
      return false;
    int count = 0;
    for (int box : {InBox, OutBox, DraftBox, DeletedBox, ImportantBox})
      count += int(SmsService::sharedSmsService()->pcList(box).size());
    return count >= limit;
  }
  default:
    return false;
  }
}

// ---- backend replies ----

void SMSController::dealWithMsgOfLoadSMSList(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  loadSmsList();
  if (msg.wordAt(0) != 1)
    return;
  setSaveAtPosEnabled(true);
  arrivalListsReady();
  const QString defaultName =
      ConfigService::readValue(QStringLiteral("SMS"), QStringLiteral("SMSDefaultPos")).toString();
  if (page && !defaultName.isEmpty()) {
    const int row = qelPositionManager_.getPositionOrderByPositonName(defaultName);
    if (row >= 0 && row < page->saveAtPos->count())
      page->saveAtPos->setCurrentRow(row);
  }
  setButtonState(1);
  reloadTable();
}

void SMSController::dealWithMsgOfSMSRevPos(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 1 || msg.result != 0 || msg.dataLength != 4)
    return;
  receivePosition_ = int(std::min<quint32>(msg.wordAt(0), 0x7fffffff));
  if (ConfigService::sharedConfigService()->isSupportSetSmsBrowsePosBySmsStoreLoc())
    initSmsBrowsePosWithSmsStorePos(receivePosition_);
}

void SMSController::dealWithMsgOfSMSNum(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 1)
    return;
  m_nSIM_Cap = clampedCount(msg.wordAt(0));
  m_nSIM_Used = clampedCount(msg.wordAt(4));
  modemCap_ = clampedCount(msg.wordAt(8));
  modemUsed_ = clampedCount(msg.wordAt(12));
  setMsgBoxInfo();
}

void SMSController::dealWithLaterMsg(const Notification &n) {
  UIMsg msg;
  if (QELMsgCenter::getMsgPackage(&msg, n))
    qInfo("SMS reply %d/%d type %d not handled yet", msg.majorId, msg.minorId, msg.type);
}
