// SMSController: saving to another position, moving, deleting, the important box and recovery,
// with the backend's delete and copy chains and the restore and memory-card replies.
#include "ConfigService.h"
#include "ListFile.h"
#include "Neighbourhood.h"
#include "Plist.h"
#include "QELAlertPanel.h"
#include "QELMsgCenter.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SettingsNeighbour.h"
#include "SmsCopyAnswer.h"
#include "SmsMessageKey.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsTableModel.h"
#include "TextFormats.h"
#include "UIMsg.h"
#include "WordGlobe.h"

#include <QComboBox>
#include <QPushButton>

#include <QSet>
#include <QTimer>
#include <QtEndian>
#include <utility>

namespace {
constexpr int kSmsModule = 5, kSmsMajor = 768, kDeleteMinor = 92, kCopyMinor = 93;
// A failing delete is asked once more, then given up.
constexpr int kDeleteRetries = 1;
constexpr int kOperationSave = 6, kOperationMove = 9, kOperationCopyPcToSim = 15;
constexpr int kCardReady = 12;

using WordGlobe::word;

QByteArray words(std::initializer_list<quint32> values) {
  QByteArray data(int(values.size()) * 4, '\0');
  int at = 0;
  for (quint32 v : values) {
    qToLittleEndian<quint32>(v, data.data() + at);
    at += 4;
  }
  return data;
}

quint32 wordOf(const QVariantMap &entry, const char *key) {
  return quint32(std::max(0, entry.value(QLatin1String(key)).toInt()));
}

// The same message: number, date and text agree.
bool sameMessage(const QVariantMap &a, const QVariantMap &b) {
  return SmsRecord::number(a) == SmsRecord::number(b) && SmsRecord::date(a) == SmsRecord::date(b) &&
         SmsRecord::text(a) == SmsRecord::text(b);
}

constexpr const char *kGoneBeforeCopy = "SMS_GoneBeforeCopy";

bool isPcOrCard(int position) {
  return position == AT_PC || position == AT_TCARD;
}

// Where a chosen message is now in its store's box: the backend puts arrivals at the front, so
// an index read before a chain started may name another message by the time its request goes.
// The store's file is read afresh; the message is taken at its old index when it is still there,
// else found by number, date and text. -1 when it is gone; the old index when the request
// carries no record to check against.
int currentIndexInStore(const QVariantMap &entry, const char *positionKey, const char *boxKey, const char *indexKey,
                        quint64 *key) {
  const int index = entry.value(QLatin1String(indexKey)).toInt();
  *key = 0;
  if (!entry.contains(QStringLiteral("record")))
    return index;
  const QVariantMap wanted = entry.value(QStringLiteral("record")).toMap();
  const int position = entry.value(QLatin1String(positionKey)).toInt();
  const int boxId = entry.value(QLatin1String(boxKey)).toInt();
  // The PC list the service holds is the file as it lies: the message is looked for there, at its
  // place or near it, not in a read of the whole list for each request (a move of 100 messages
  // out of a 100,000-message list read it a hundred times on the main thread).
  SmsService *service = SmsService::sharedSmsService();
  const bool held = position == AT_PC && service && service->pcListsAreTheFile();
  const QVariantList box =
      held ? service->pcList(boxId) : SmsListFiles::readBox(SmsListFiles::pathOfPosition(position), boxId);
  // The request carries the message's key as well, made of the record as the store's file holds
  // it: the backend acts on that message or on none, whatever the store did since this read.
  const auto found = [&](int at) {
    *key = SmsMessageKey::of(box.at(at).toMap());
    return at;
  };
  if (index >= 0 && index < box.size() && sameMessage(box.at(index).toMap(), wanted))
    return found(index);
  if (held)
    for (int d = 1; d <= 64; ++d)
      for (int at : {index - d, index + d})
        if (at >= 0 && at < box.size() && sameMessage(box.at(at).toMap(), wanted))
          return found(at);
  for (qsizetype i = 0; i < box.size(); ++i)
    if (sameMessage(box.at(i).toMap(), wanted))
      return found(int(i));
  return -1;
}

// The box a recovered message goes back to; -1 when the record names none that can take it. A
// message deleted from the ImportantBox goes back there (and from there to its own box later).
int previousBox(const QVariantMap &record, int sourceBox) {
  const char *key = sourceBox == DeletedBox ? "preLocationBeforeGoToDelBox" : "preLocationBeforeGotoImpBox";
  bool ok = false;
  const int box = record.value(QLatin1String(key)).toInt(&ok);
  if (!ok || !record.contains(QLatin1String(key)))
    return -1;
  if (box < InBox || box > BroadCastBox || box == DELIVERY_REPORTBOX || box == sourceBox ||
      (box == DeletedBox && sourceBox == ImportantBox))
    return -1;
  return box;
}
} // namespace

// ---- PC and card records ----

void SMSController::setPreLocationAndStateToDeletdArray(QVariantList &entries, int sourceBox, int destBox) {
  if (destBox != DeletedBox && destBox != ImportantBox)
    return;
  for (QVariant &e : entries) {
    // Let go of where they lie while they change: a record held nowhere else changes in place
    // rather than being copied (a thousand deleted at once).
    QVariantMap entry = std::exchange(e, QVariant()).toMap();
    entry.insert(destBox == DeletedBox ? QStringLiteral("preLocationBeforeGoToDelBox")
                                       : QStringLiteral("preLocationBeforeGotoImpBox"),
                 sourceBox);
    if (sourceBox != DraftBox && !SmsRecord::isFlat(entry)) {
      const int state = sourceBox == OutBox ? 3 : 1;
      const bool concat = entry.value(QStringLiteral("concatSmsFlag")).toBool();
      const QString key = concat ? QStringLiteral("concatSmsInfo") : QStringLiteral("smsInfo");
      QVariantMap summary = entry.take(key).toMap();
      summary.insert(QStringLiteral("stat"), state);
      entry.insert(key, summary);
    }
    e = entry;
  }
}

int SMSController::movePcRecords(const QString &path, int sourceBox, const QVariantList &records,
                                 const QList<int> &destinations) {
  const QString sourceKey = smsBoxNames().value(sourceBox);
  if (path.isEmpty() || sourceKey.isEmpty() || records.isEmpty())
    return 0;
  // The PC list the service holds: taken out of the held lists at once, the file changed beside
  // the main thread where it lies.
  SmsService *service = SmsService::sharedSmsService();
  if (path == SmsListFiles::pathOfPosition(AT_PC)) {
    const int taken =
        service->takePcRecords(sourceBox, records, destinations, [sourceBox](QVariantMap stored, int dest) {
          if (sourceBox == DeletedBox)
            return stored;
          QVariantList one;
          one.append(QVariant::fromValue(std::exchange(stored, {})));
          setPreLocationAndStateToDeletdArray(one, sourceBox, dest);
          return one.first().toMap();
        });
    if (taken >= 0)
      return taken;
  }
  int moved = 0;
  const bool written = ListFile::update(path, [&](QVariantMap &dict) {
    moved = 0;
    QVariantList source = dict.value(sourceKey).toList();
    QSet<qsizetype> taken;
    QHash<int, QVariantList> arrivals;
    QList<int> arrivalOrder;
    for (qsizetype i = 0; i < records.size(); ++i) {
      const QVariantMap wanted = records.at(i).toMap();
      bool ok = false;
      qsizetype at = wanted.value(QStringLiteral("index")).toInt(&ok);
      if (!ok || at < 0 || at >= source.size() || taken.contains(at) || !sameMessage(source.at(at).toMap(), wanted)) {
        // The file changed since the list was read: the message is found again by content.
        at = -1;
        for (qsizetype j = 0; j < source.size() && at < 0; ++j)
          if (!taken.contains(j) && sameMessage(source.at(j).toMap(), wanted))
            at = j;
      }
      if (at < 0)
        continue;
      taken.insert(at);
      const int dest = destinations.value(int(i), -1);
      if (dest < 0 || dest == sourceBox || smsBoxNames().value(dest).isEmpty())
        continue;
      QVariantList one = {SmsRecord::storedForm(source.at(at).toMap())};
      // Out of the DeletedBox a message only goes back: into the ImportantBox it keeps the box it
      // came there from.
      if (sourceBox != DeletedBox)
        setPreLocationAndStateToDeletdArray(one, sourceBox, dest);
      if (!arrivals.contains(dest))
        arrivalOrder << dest;
      arrivals[dest].append(one.first());
    }
    if (taken.isEmpty())
      return false;
    QList<qsizetype> gone(taken.cbegin(), taken.cend());
    std::sort(gone.begin(), gone.end(), std::greater<>());
    for (qsizetype at : gone)
      source.removeAt(at);
    dict.insert(sourceKey, source);
    for (int dest : arrivalOrder) {
      const QString key = smsBoxNames().at(dest);
      QVariantList list = dict.value(key).toList();
      list.append(arrivals.value(dest));
      dict.insert(key, list);
    }
    moved = int(taken.size());
    return true;
  });
  return written ? moved : 0;
}

bool SMSController::copyMessageArray(const QVariantList &entries, int box) {
  if (smsBoxNames().value(box).isEmpty() || entries.isEmpty() || SmsListFiles::pathOfPosition(AT_PC).isEmpty())
    return false;
  // Each copy goes at the end of the file's own box as the other saves do, beside the window: its
  // text alone is written into the list and the held lists take it alone (the whole list parsed
  // and written again on the main thread held the window for a copy into a long list). A write
  // refused is said when its answer comes, and the copy kept and written again.
  for (const QVariant &e : entries)
    storeInPcListBeside(box, SmsRecord::storedForm(e.toMap()), false);
  return true;
}

bool SMSController::moveMessageArray(const QVariantList &entries, int box) {
  QList<int> destinations(entries.size(), box);
  return movePcRecords(SmsListFiles::pathOfPosition(AT_PC), getCurrentBox(), entries, destinations) > 0;
}

QVariantList SMSController::getSelectedMessages() const {
  const QVariantList shown = tableModel_->rows();
  QVariantList selected;
  const int position = getCurrentPosition(), box = getCurrentBox();
  const bool shifted = position == AT_PC && SmsService::sharedSmsService()->pcPlacesMoved(box);
  for (qsizetype i = selectedRows_.size() - 1; i >= 0; --i) {
    if (selectedRows_.at(i) >= shown.size())
      continue;
    if (!shifted) {
      selected.append(shown.at(selectedRows_.at(i)));
      continue;
    }
    QVariantMap record = shown.at(selectedRows_.at(i)).toMap();
    const int at = placeOf(position, box, record);
    if (at >= 0)
      record.insert(QStringLiteral("index"), at);
    selected.append(record);
  }
  return selected;
}

void SMSController::reFreshPCBox(bool readCard) {
  loadBoxinPCList();
  if (readCard)
    loadMessagesInPosition(AT_TCARD);
  if (page) {
    page->msgBoxList->clearSelection();
    page->messageText->clear();
  }
  currentSMSRecord_.clear();
  reloadTable();
  refreshTreeCounts();
}

void SMSController::deleteMessageFromPC() {
  const QVariantList selected = getSelectedMessages();
  movePcRecords(SmsListFiles::pathOfPosition(AT_PC), getCurrentBox(), selected, {});
}

void SMSController::deleteMessageFromTcard() {
  const QVariantList selected = getSelectedMessages();
  int taken = takeCardRecords(getCurrentBox(), selected);
  if (taken < 0)
    taken = movePcRecords(SmsListFiles::pathOfPosition(AT_TCARD), getCurrentBox(), selected, {});
  if (taken > 0)
    setSynTcardSmsFlag(true);
}

qsizetype SMSController::cardPlaceOf(const QVariantList &list, int index) const {
  // Records only move up (to lower places) as others are taken out in front of them.
  const QString kIndex = QStringLiteral("index");
  for (qsizetype at = std::min<qsizetype>(index, list.size() - 1), low = std::max<qsizetype>(0, index - cardTakenOut_);
       at >= low; --at) {
    const QVariant &slot = list.at(at);
    if (slot.typeId() == QMetaType::QVariantMap &&
        static_cast<const QVariantMap *>(slot.constData())->value(kIndex, -1).toInt() == index)
      return at;
  }
  return -1;
}

int SMSController::takeCardRecords(int box, const QVariantList &records) {
  const QString path = SmsListFiles::pathOfPosition(AT_TCARD), key = smsBoxNames().value(box);
  SmsService *service = SmsService::sharedSmsService();
  if (!service || path.isEmpty() || key.isEmpty() || !messagesFromTcard_.contains(key))
    return -1;
  QVariantList list = messagesFromTcard_.take(key).toList();
  QList<qsizetype> places;
  QList<QPair<QVariantMap, QVariantMap>> gone;
  for (const QVariant &r : records) {
    const QVariantMap wanted = r.toMap();
    bool ok = false;
    const int index = wanted.value(QStringLiteral("index")).toInt(&ok);
    qsizetype at = ok ? cardPlaceOf(list, index) : -1;
    if (at >= 0 && (places.contains(at) || !sameMessage(list.at(at).toMap(), wanted)))
      at = -1;
    // Numbered by another read than the held one (a selection older than the boxes): found by
    // number, date and text.
    for (qsizetype c = 0; at < 0 && c < list.size(); ++c)
      if (!places.contains(c) && sameMessage(list.at(c).toMap(), wanted))
        at = c;
    if (at < 0)
      continue;
    places.append(at);
    gone.append({list.at(at).toMap(), QVariantMap()});
  }
  // Closed up in one pass from the first taken out: the box is not copied record by record.
  QList<qsizetype> order = places;
  std::sort(order.begin(), order.end());
  if (!order.isEmpty()) {
    qsizetype write = order.front();
    qsizetype next = 0;
    for (qsizetype read = order.front(); read < list.size(); ++read) {
      if (next < order.size() && order.at(next) == read) {
        ++next;
        continue;
      }
      list[write++] = std::move(list[read]);
    }
    list.erase(list.begin() + write, list.end());
  }
  messagesFromTcard_.insert(key, list);
  cardTakenOut_ += order.size();
  // The file's records at their places as they were: the places above are the held box's, which
  // is the file's once the changes handed over before are in.
  return service->changeCardRecords(path, box, gone, places);
}

bool SMSController::putCardRecords(int box, const QVariantList &stored) {
  const QString path = SmsListFiles::pathOfPosition(AT_TCARD), key = smsBoxNames().value(box);
  SmsService *service = SmsService::sharedSmsService();
  if (!service || path.isEmpty() || key.isEmpty() || stored.isEmpty() || !messagesFromTcard_.contains(key))
    return false;
  QVariantList list = messagesFromTcard_.take(key).toList();
  // Numbered behind every record the box held when it was read: cardPlaceOf finds them as it
  // finds the others, moved up by those taken out in front of them.
  const int first = int(list.size() + cardTakenOut_);
  for (qsizetype i = 0; i < stored.size(); ++i) {
    // As a read of the file gives it (its time to the second), so that it is found again by what
    // it holds; named as the read names its records.
    QVariant asRead;
    if (!Plist::fromData(Plist::toXml(stored.at(i)), &asRead) || asRead.typeId() != QMetaType::QVariantMap)
      asRead = stored.at(i);
    QVariantMap record = asRead.toMap();
    if (record.contains(QStringLiteral("concatSmsInfo"))) {
      QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
      summary.insert(QStringLiteral("username"), lookupName(summary.value(QStringLiteral("mobilephone")).toString()));
      record.insert(QStringLiteral("concatSmsInfo"), summary);
    }
    record.insert(QStringLiteral("index"), first + int(i));
    list.append(record);
  }
  messagesFromTcard_.insert(key, list);
  service->appendCardRecords(path, box, stored);
  return true;
}

void SMSController::cardWriteFailed() {
  loadMessagesInPosition(AT_TCARD);
  if (getCurrentPosition() == AT_TCARD)
    reloadTable();
  refreshTreeCounts();
}

// ---- SIM and device: the delete chain ----

QVariantList SMSController::getSelectedMessagesBeforeDeleteSMSInSIMOrME() const {
  QVariantList items;
  const int position = getCurrentPosition(), box = getCurrentBox();
  for (const QVariant &r : getSelectedMessages())
    items.append(QVariantMap{{QStringLiteral("pos"), position},
                             {QStringLiteral("box"), box},
                             {QStringLiteral("index"), r.toMap().value(QStringLiteral("index"))},
                             {QStringLiteral("record"), r}});
  return items;
}

void SMSController::deleteMessageFromSIMOrME() {
  run_.deletes.clear();
  // The user's own delete: no move's second half.
  run_.isMove = false;
  if (page && tableModel_->rowCount() > 0) {
    setButtonState(0);
    page->msgBoxSelectAt->setEnabled(false);
    page->msgBoxList->setEnabled(false);
  }
  deleteMessagesInSIMorMEWithDeletedArray(getSelectedMessagesBeforeDeleteSMSInSIMOrME());
}

void SMSController::deleteMessagesInSIMorMEWithDeletedArray(const QVariantList &items) {
  QVariantList sorted = items;
  // Largest index first: the backend's later indexes shift when an earlier one goes.
  std::stable_sort(sorted.begin(), sorted.end(), [](const QVariant &a, const QVariant &b) {
    return a.toMap().value(QStringLiteral("index")).toInt() > b.toMap().value(QStringLiteral("index")).toInt();
  });
  run_.deletes = sorted;
  run_.deleteRetries = 0;
  if (run_.deletes.isEmpty()) {
    endChain();
    return;
  }
  run_.chain = DeleteChain;
  sendDeleteRequest();
}

void SMSController::sendDeleteRequest() {
  // Each message is found again in its store just before its request: one that is gone is
  // dropped, one that moved is asked for where it is now.
  int index = -1;
  quint64 key = 0;
  while (!run_.deletes.isEmpty() &&
         (index = currentIndexInStore(run_.deletes.first().toMap(), "pos", "box", "index", &key)) < 0)
    run_.deletes.removeFirst();
  if (run_.deletes.isEmpty()) {
    endChain();
    sayChainFailures();
    return;
  }
  QVariantMap first = run_.deletes.first().toMap();
  first.insert(QStringLiteral("index"), index);
  run_.deletes[0] = first;
  run_.outstandingRequest = words({wordOf(first, "pos"), wordOf(first, "box"), wordOf(first, "index")});
  // The answer echoes the words alone.
  const QByteArray request = key ? run_.outstandingRequest + SmsMessageKey::encode(key) : run_.outstandingRequest;
  if (!qelMsgCenter || !qelMsgCenter->sendMessageModuleID(kSmsModule, kSmsMajor, kDeleteMinor, 0, 0, request)) {
    ++run_.failures;
    run_.failureKey = "Fail to delete SMS!";
    run_.deletes.clear();
    endChain();
    sayChainFailures();
  }
}

void SMSController::dealWithMsgOfDeleteSMS(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 1)
    return;
  const QByteArray echo = msg.payload().left(12);
  if (run_.chain != DeleteChain || run_.deletes.isEmpty() || (echo.size() == 12 && echo != run_.outstandingRequest)) {
    // Not the chain's request (a draft's delete): its store is read again, the chain stays.
    loadSmsList();
    return;
  }
  if (msg.result == 0 || msg.result == SmsCopyAnswer::kGone) {
    // Gone: the store no longer holds the message the user chose (another program deleted it), and
    // the backend deleted nothing else; its list-ready has the window read the lists again.
    run_.deletes.removeFirst();
    run_.deleteRetries = 0;
  } else if (run_.deleteRetries < kDeleteRetries) {
    ++run_.deleteRetries;
  } else {
    qWarning("%s", qPrintable(word("Fail to delete SMS!")));
    run_.deletes.removeFirst();
    run_.deleteRetries = 0;
    ++run_.failures;
    run_.failureKey = "Fail to delete SMS!";
  }
  if (!run_.deletes.isEmpty()) {
    sendDeleteRequest();
    if (page)
      page->msgBoxList->clearSelection();
    return;
  }
  endChain();
  sayChainFailures();
}

// Failures of a run are said once, when nothing more of it is outstanding.
void SMSController::sayChainFailures() {
  if (chainRunning() || run_.failures == 0)
    return;
  run_.failures = 0;
  QString said = word(run_.failureKey);
  // Several copies into the modem's own store, some refused: the user is told how many went
  // there, and (for a move) that the refused ones stay where they were; a single refused one is
  // plainly "could not be copied".
  const int asked = run_.savesLanded + run_.savesRefused;
  if (run_.savesRefused > 0 && asked > 1 && SmsService::isSimOrMeWithPosition(run_.toPosition)) {
    const bool sim = run_.toPosition == AT_SIM;
    const char *key = run_.isMove ? (sim ? "SMS_MovedToSimRefused" : "SMS_MovedToMeRefused")
                                  : (sim ? "SMS_CopiedToSimRefused" : "SMS_CopiedToMeRefused");
    const QString counts = word(key).arg(run_.savesLanded).arg(asked).arg(run_.savesRefused);
    // A source the move then could not delete is told after them.
    said = qstrcmp(run_.failureKey, "Fail to delete SMS!") == 0 ? counts + QLatin1Char(' ') + said : counts;
  }
  if (qstrcmp(run_.failureKey, kGoneBeforeCopy) == 0)
    said = word(kGoneBeforeCopy).arg(run_.gone);
  else if (run_.gone > 0)
    said += QLatin1Char(' ') + word(kGoneBeforeCopy).arg(run_.gone);
  run_.savesLanded = run_.savesRefused = 0;
  run_.gone = 0;
  NSBeginAlertPanelExt(word("Warning"), said, word("OK"));
}

// Every wait of this controller on an answer of the backend ends here when the backend goes (the
// message centre tells its end, or a restart, as the device's removal): the delete or copy chain
// says where its messages are, the centre a send asked for is no longer awaited, and a copy to
// the SIM outside the chain is forgotten. The send run, the drafts in flight and the sends the
// modem did not answer end beside this, in the same removal (deviceRemoved).
void SMSController::endWaitsOnBackend() {
  send_.waitingForCentre = false;
  usageCopyToSim_.clear();
  // Sends the modem had and did not answer: a device that went answers none of them.
  QStringList unsettled;
  for (const SmsSendState::LeftSend &left : send_.followedSends)
    if (!unsettled.contains(left.number))
      unsettled << left.number;
  for (const SmsSendState::LeftSend &left : send_.owedSends)
    if (left.toldHeld && !unsettled.contains(left.number))
      unsettled << left.number;
  for (const QString &number : std::as_const(unsettled))
    tellAfterRun(fillWordedFormat(word("The device went before the modem answered for the message to %@: whether it "
                                       "was sent is not known. It is kept as a draft; look in the Outbox or ask "
                                       "before sending it again."),
                                  {lookupName(number)}));
  send_.followedSends.clear();
  for (SmsSendState::LeftSend &left : send_.owedSends)
    left.toldHeld = false;
  if (!chainRunning())
    return;
  // A request was out: the modem may have done it before it went.
  const bool requestOut = !run_.outstandingRequest.isEmpty();
  QString said;
  if (run_.chain == SaveChain) {
    const int notDone = int(run_.saves.size());
    const int asked = run_.savesLanded + run_.savesRefused + notDone;
    // What was not copied stays where it is, and is not deleted after.
    for (const QVariant &entry : std::as_const(run_.saves))
      forgetAfterSave(entry.toMap());
    run_.saves.clear();
    if (run_.isMove && !SmsService::isSimOrMeWithPosition(run_.fromPosition)) {
      // The sources of the copies that landed are the PC's (or the card's), deleted without the
      // modem: those moved are in one place.
      endChain();
      deleteSmsAfterSaveSmsOK();
      said = word("SMS_MoveCutByBackend").arg(run_.savesLanded).arg(asked).arg(notDone);
    } else {
      // The modem's own copies cannot be deleted without it: a move's copies are in both places.
      run_.deletesAfterSave.clear();
      endChain();
      said = word(run_.isMove ? "SMS_MoveFromModemCutByBackend" : "SMS_CopyCutByBackend")
                 .arg(run_.savesLanded)
                 .arg(asked)
                 .arg(notDone);
    }
  } else {
    const int notDone = int(run_.deletes.size());
    run_.deletes.clear();
    endChain();
    // The deletes of a move's sources: their copies landed, so these are in both places.
    said = word(run_.isMove ? "SMS_MoveDeleteCutByBackend" : "SMS_DeleteCutByBackend").arg(notDone);
  }
  if (requestOut)
    said += QLatin1Char(' ') + word("SMS_ChainRequestUnanswered");
  if (run_.gone > 0)
    said += QLatin1Char(' ') + word(kGoneBeforeCopy).arg(run_.gone);
  run_.failures = 0;
  run_.savesLanded = run_.savesRefused = 0;
  run_.gone = 0;
  NSBeginAlertPanelExt(word("Warning"), said, word("OK"));
}

// A copy that failed in a move is a move that failed: the user asked to move.
const char *SMSController::saveFailureKey() const {
  return run_.isMove ? "Fail to move SMS!" : "Fail to copy SMS!";
}

void SMSController::endChain() {
  run_.chain = NoChain;
  run_.outstandingRequest.clear();
  loadSmsList();
  setButtonState(1);
  if (page) {
    page->msgBoxSelectAt->setEnabled(true);
    page->msgBoxList->setEnabled(true);
    page->msgBoxList->clearSelection();
  }
  reloadTable();
  refreshTreeCounts();
}

// ---- saving and moving ----

QList<int> SMSController::saveDestinations() const {
  // Every position but the one shown; the SIM and the device memory only while the card is
  // ready, the memory card only while it is there.
  QList<int> out;
  const int current = getCurrentPosition();
  for (int order = 0; order < qelPositionManager_.positionCount(); ++order) {
    const int position = qelPositionManager_.getPositionByPositionOrder(order);
    if (position == current)
      continue;
    if (SmsService::isSimOrMeWithPosition(position) && m_nNetCardStatus != kCardReady)
      continue;
    if (position == AT_TCARD && SmsListFiles::pathOfPosition(AT_TCARD).isEmpty())
      continue;
    if (position == AT_PC || position == AT_SIM || position == AT_TCARD || position == AT_ME)
      out << position;
  }
  return out;
}

int SMSController::getSavedDestPosition() const {
  const QList<int> offered = saveDestinations();
  if (qelPositionManager_.positionCount() == 2 || !page)
    return offered.size() == 1 ? offered.first() : -1;
  const QVariant chosen = page->popBtnSaveMessage_->currentData();
  return chosen.isValid() && offered.contains(chosen.toInt()) ? chosen.toInt() : -1;
}

bool SMSController::hasEnoughSpaceToReceiveWithPosition(int position) {
  int need = 0;
  for (const QVariant &r : getSelectedMessages())
    need += SmsRecord::storedParts(r.toMap());
  auto warn = [](const char *key) { NSRunAlertPanelExt(word("Warning"), word(key), word("OK")); };
  switch (position) {
  case AT_ME:
    if (need <= modemCap_ - modemUsed_)
      return true;
    warn("Data Card capacity is not enough!");
    return false;
  case AT_SIM:
    if (need <= m_nSIM_Cap - m_nSIM_Used)
      return true;
    warn("Sim card capacity is not enough!");
    return false;
  case AT_PC: {
    const int limit = ConfigService::readValue(QStringLiteral("SMS"), QStringLiteral("MaxSMSCountInfo"))
                          .toMap()
                          .value(QStringLiteral("AT_PC"))
                          .toInt();
    // No limit, or one that is not positive, never fills the PC.
    if (limit > 0 && need >= limit - getSMSCountOfNodeWithPos(AT_PC))
      warn("DataBase is full,please delete some items.");
    return true;
  }
  default:
    return true;
  }
}

bool SMSController::alertBeforeSaveToPosition(int position) {
  static const QHash<int, const char *> names = {
      {AT_PC, "PC"}, {AT_SIM, "(U)Sim"}, {AT_TCARD, "Tcard"}, {AT_ME, "Data Card"}};
  const QString question =
      Map_Name_Item_of_IndexString(QStringLiteral("Are you sure you will save the message(s) to ") +
                                   QLatin1String(names.value(position, "PC")) + QStringLiteral("?"));
  const int answer = NSRunAlertPanelExt(questionTitle(), question, word("OK"),
                                        getControlWordingValueByKey(QStringLiteral("Cancel"), kSmsModule));
  if (answer == 0)
    return true;
  if (isPcOrCard(position)) {
    if (position == AT_PC && ConfigService::sharedConfigService()->isCheckPCCompacity())
      hasEnoughSpaceToReceiveWithPosition(AT_PC);
    return false;
  }
  return !hasEnoughSpaceToReceiveWithPosition(position);
}

void SMSController::saveMessage(QObject *sender) {
  SmsService *service = SmsService::sharedSmsService();
  if (page && sender == page->btnMoveTo_)
    service->setSmsCurrentOperate(kOperationMove);
  else if (page && sender == page->saveToBtn)
    service->setSmsCurrentOperate(kOperationSave);
  if (chainRunning() || selectedRows_.isEmpty())
    return;
  const int source = getCurrentPosition();
  const int destination = getSavedDestPosition();
  if (destination < 0 || destination == source) {
    NSBeginAlertPanelExt(word("Warning"), word("There is no other place to keep the messages in now."), word("OK"));
    return;
  }
  if (alertBeforeSaveToPosition(destination))
    return;
  if (destination == AT_TCARD)
    setSynTcardSmsFlag(true);
  if (!SmsService::isSimOrMeWithPosition(source) && !SmsService::isSimOrMeWithPosition(destination)) {
    // Between PC and card a move copies too: the source stays.
    saveMessageToPosition(destination);
    if (page)
      page->saveAtPos->setCurrentRow(std::max(0, qelPositionManager_.getPositionOrderByPositon(destination)));
    reFreshPCBox();
    return;
  }
  run_.saves.clear();
  run_.deletesAfterSave.clear();
  run_.copiedToSim.clear();
  run_.fromPosition = source;
  run_.fromBox = getCurrentBox();
  run_.toPosition = destination;
  run_.savesLanded = run_.savesRefused = 0;
  run_.gone = 0;
  if (page && tableModel_->rowCount() > 0) {
    setButtonState(0);
    page->msgBoxSelectAt->setEnabled(false);
    page->newMessageBtn->setEnabled(false);
    setMenuItemState(false, NewItem);
  }
  for (const QVariant &r : getSelectedMessages()) {
    const QVariantMap record = r.toMap();
    const QVariantMap entry = {{QStringLiteral("srcPos"), source},
                               {QStringLiteral("destPos"), destination},
                               {QStringLiteral("srcBox"), run_.fromBox},
                               {QStringLiteral("srcIndex"), record.value(QStringLiteral("index"))},
                               {QStringLiteral("record"), record}};
    run_.saves.append(entry);
    run_.deletesAfterSave.append(entry);
  }
  run_.isMove = service->smsCurrentOperate() == kOperationMove ||
                ConfigService::sharedConfigService()->isSupportDeleteSmsAfterSaveSmsOK();
  saveMessageInSIMorMeWithSaveArray(run_.saves);
}

void SMSController::saveMessageInSIMorMeWithSaveArray(const QVariantList &entries) {
  run_.saves = entries;
  if (run_.saves.isEmpty()) {
    endChain();
    return;
  }
  run_.chain = SaveChain;
  sendSaveRequest();
}

bool SMSController::saveWaitsForPcLists() {
  SmsService *service = SmsService::sharedSmsService();
  if (run_.saves.isEmpty() || run_.saves.first().toMap().value(QStringLiteral("srcPos")).toInt() != AT_PC || !service ||
      service->pcListsAreTheFile()) {
    pcListsWaited_.invalidate();
    return false;
  }
  // A while at most: then the file itself is read, as before the lists were held.
  if (!pcListsWaited_.isValid())
    pcListsWaited_.start();
  if (pcListsWaited_.elapsed() > 10000) {
    pcListsWaited_.invalidate();
    return false;
  }
  // Changed by another writer meanwhile (an arrival): taken, or read again beside the window.
  if (!service->pcListsLoading() && !service->pcWritesPending())
    loadBoxinPCList();
  return true;
}

void SMSController::sendSaveRequest() {
  // A request names the message by its place in the PC list file: it goes once the held lists
  // are that file again, so that no request reads the whole list on the window's thread.
  if (saveWaitsForPcLists()) {
    QTimer::singleShot(20, this, [this] {
      if (run_.chain == SaveChain && !run_.saves.isEmpty())
        sendSaveRequest();
    });
    return;
  }
  int index = -1;
  quint64 key = 0;
  while (!run_.saves.isEmpty() &&
         (index = currentIndexInStore(run_.saves.first().toMap(), "srcPos", "srcBox", "srcIndex", &key)) < 0) {
    // Gone from its store (another program deleted it): nothing to copy, nothing to delete after
    // the copy, and the user hears why the row went.
    forgetAfterSave(run_.saves.takeFirst().toMap());
    ++run_.gone;
    ++run_.failures;
    run_.failureKey = kGoneBeforeCopy;
  }
  if (run_.saves.isEmpty()) {
    endChain();
    if (run_.isMove)
      deleteSmsAfterSaveSmsOK();
    sayChainFailures();
    return;
  }
  QVariantMap first = run_.saves.first().toMap();
  first.insert(QStringLiteral("srcIndex"), index);
  run_.saves[0] = first;
  run_.outstandingRequest =
      words({wordOf(first, "srcPos"), wordOf(first, "srcBox"), wordOf(first, "srcIndex"), wordOf(first, "destPos")});
  const QByteArray request = key ? run_.outstandingRequest + SmsMessageKey::encode(key) : run_.outstandingRequest;
  if (!qelMsgCenter || !qelMsgCenter->sendMessageModuleID(kSmsModule, kSmsMajor, kCopyMinor, 0, 0, request)) {
    ++run_.failures;
    run_.failureKey = saveFailureKey();
    run_.savesRefused += int(run_.saves.size());
    run_.saves.clear();
    run_.deletesAfterSave.clear();
    endChain();
    sayChainFailures();
  }
}

void SMSController::takePcCopy(int box) {
  SmsService *service = SmsService::sharedSmsService();
  if (!service)
    return;
  if (box == InBox) {
    if (service->readPcInBoxArrival() == 1) {
      // The controller's copies let go of the InBox first: the record is put in front in place.
      pcInBoxList_ = QVariantList();
      allPcInBoxList_ = QVariantList();
      const auto taken = takeBoxFromIndexBuild(InBox);
      service->takeReadPcInBoxArrival();
    }
  }
  loadBoxinPCList();
}

// The copy of `entry` did not happen: its source is not deleted after the chain. The entry is
// named by its record (its index may have been found anew since).
void SMSController::forgetAfterSave(const QVariantMap &entry) {
  for (qsizetype i = 0; i < run_.deletesAfterSave.size(); ++i) {
    const QVariantMap candidate = run_.deletesAfterSave.at(i).toMap();
    if (candidate.value(QStringLiteral("record")) == entry.value(QStringLiteral("record")) &&
        candidate.value(QStringLiteral("srcPos")) == entry.value(QStringLiteral("srcPos"))) {
      run_.deletesAfterSave.removeAt(i);
      return;
    }
  }
}

void SMSController::saveMessageToPosition(int destination) {
  const QString path = isPcOrCard(destination) ? SmsListFiles::pathOfPosition(destination) : QString();
  if (path.isEmpty())
    return;
  const int box = getCurrentBox();
  QVariantList copies;
  for (const QVariant &r : getSelectedMessages())
    copies.append(SmsRecord::storedForm(r.toMap()));
  // Messages keep their box; all of them in one locked write.
  const QString key = smsBoxNames().value(box);
  if (key.isEmpty() || copies.isEmpty())
    return;
  if (destination == AT_PC && SmsService::sharedSmsService()) {
    // Into the PC list the program holds: each copy costs its record, written at the end of its
    // box beside the window and taken into the held lists alone (kept and written again when the
    // list refuses it, as any save).
    for (const QVariant &copy : std::as_const(copies))
      storeInPcListBeside(box, copy.toMap(), false);
    return;
  }
  // Into the card's boxes held: at the end of the box at once, into the file beside the window.
  if (destination == AT_TCARD && putCardRecords(box, copies))
    return;
  ListFile::update(path, [&](QVariantMap &dict) {
    QVariantList list = dict.value(key).toList();
    list.append(copies);
    dict.insert(key, list);
    return true;
  });
}

void SMSController::dealWithMsgOfSaveSMS(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  if (run_.chain != SaveChain || run_.saves.isEmpty()) {
    // The usage message's copy to the SIM goes outside the chain: marked read when it landed.
    const QVariantMap usageCopy = usageCopyToSim_;
    usageCopyToSim_.clear();
    loadSmsList();
    if (!usageCopy.isEmpty() && msg.type == 1 && msg.result == 0 &&
        SmsService::sharedSmsService()->smsCurrentOperate() == kOperationCopyPcToSim) {
      run_.copiedToSim = {usageCopy};
      setSMSReadedAfterSMSCopyFromPcToSim();
    }
    if (!chainRunning())
      setButtonState(1);
    reloadTable();
    return;
  }
  const QByteArray echo = msg.payload().left(16);
  if (msg.type != 1 || (echo.size() == 16 && echo != run_.outstandingRequest))
    return;
  const QVariantMap first = run_.saves.takeFirst().toMap();
  if (msg.result == 0) {
    ++run_.savesLanded;
    const int destination = first.value(QStringLiteral("destPos")).toInt();
    if (page)
      page->saveAtPos->setCurrentRow(std::max(0, qelPositionManager_.getPositionOrderByPositon(destination)));
    if (ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("isHaveDeliveryReportBox")))
      showOrHiddenDeliveryReportBox();
    for (int box : {DeletedBox, ImportantBox, DELIVERY_REPORTBOX})
      showOrHiddenSpecialBox(box);
    if (destination == AT_SIM)
      run_.copiedToSim.append(first.value(QStringLiteral("record")));
    // The backend put the copy first in its PC box before it answered: taken as that one record
    // now, while the file is the lists' own with just it put in (after a chain of them only a
    // read of the whole list could tell).
    if (destination == AT_PC)
      takePcCopy(first.value(QStringLiteral("srcBox")).toInt());
  } else if (msg.result == SmsCopyAnswer::kGone) {
    // Gone from its store after the window found it there: as one found gone before its request.
    forgetAfterSave(first);
    ++run_.gone;
    ++run_.failures;
    run_.failureKey = kGoneBeforeCopy;
  } else {
    // The PC list refused the copy (the disk, not the modem): said so, the message staying put.
    run_.failureKey = msg.result == SmsCopyAnswer::kNotWritten
                          ? (run_.isMove ? "SMS_MoveNotWritten" : "SMS_CopyNotWritten")
                          : saveFailureKey();
    qWarning("%s", qPrintable(word(run_.failureKey)));
    ++run_.failures;
    ++run_.savesRefused;
    // A message whose copy failed is never deleted at its source.
    forgetAfterSave(first);
  }
  if (!run_.saves.isEmpty()) {
    sendSaveRequest();
    return;
  }
  endChain();
  if (run_.isMove)
    deleteSmsAfterSaveSmsOK();
  if (SmsService::sharedSmsService()->smsCurrentOperate() == kOperationCopyPcToSim)
    setSMSReadedAfterSMSCopyFromPcToSim();
  sayChainFailures();
}

// ---- deleting, the important box, recovery ----

void SMSController::deleteMessage(QObject *) {
  const int position = getCurrentPosition(), box = getCurrentBox();
  if (position == AT_PC && box == DELIVERY_REPORTBOX) {
    deleteDeliveryReport();
    return;
  }
  if (chainRunning() || tableModel_->rowCount() == 0)
    return;
  if (NSRunAlertPanelExt(questionTitle(), word("Are you sure you want to delete the message(s)?"), word("OK"),
                         getControlWordingValueByKey(QStringLiteral("Cancel"), kSmsModule)) != 1)
    return;
  if (selectedRows_.isEmpty())
    return;
  if (SmsService::isSimOrMeWithPosition(position)) {
    deleteMessageFromSIMOrME();
    return;
  }
  const QVariantList selected = getSelectedMessages();
  const bool intoDeletedBox = hasbox(DeletedBox) && box != DeletedBox;
  if (position == AT_TCARD) {
    // The PC's DeletedBox takes each record as any save beside the window (kept and written again
    // while the list refuses it); the card's list loses them beside the window too.
    if (intoDeletedBox) {
      QVariantList marked = selected;
      setPreLocationAndStateToDeletdArray(marked, box, DeletedBox);
      for (const QVariant &r : std::as_const(marked))
        storeInPcListBeside(DeletedBox, SmsRecord::storedForm(r.toMap()), false);
    }
    deleteMessageFromTcard();
    reFreshPCBox(false);
    return;
  }
  // The PC: out of its box and into the DeletedBox in one write.
  movePcRecords(SmsListFiles::pathOfPosition(AT_PC), box, selected,
                QList<int>(selected.size(), intoDeletedBox ? DeletedBox : -1));
  reFreshPCBox();
}

void SMSController::moveToImportantBox(QObject *) {
  const int position = getCurrentPosition(), box = getCurrentBox();
  if (chainRunning() || tableModel_->rowCount() == 0 || !isPcOrCard(position) || box == ImportantBox)
    return;
  if (NSRunAlertPanelExt(questionTitle(), word("Are you sure you want to move the message(s) to the important box?"),
                         word("OK"), word("Cancel")) != 1 ||
      selectedRows_.isEmpty())
    return;
  const QVariantList selected = getSelectedMessages();
  if (position == AT_TCARD) {
    QVariantList marked = selected;
    setPreLocationAndStateToDeletdArray(marked, box, ImportantBox);
    for (const QVariant &r : std::as_const(marked))
      storeInPcListBeside(ImportantBox, SmsRecord::storedForm(r.toMap()), false);
    deleteMessageFromTcard();
  } else {
    moveMessageArray(selected, ImportantBox);
  }
  reFreshPCBox(position != AT_TCARD);
}

void SMSController::recoverMessage(QObject *) {
  const int box = getCurrentBox();
  if (chainRunning() || tableModel_->rowCount() == 0 || getCurrentPosition() != AT_PC ||
      (box != DeletedBox && box != ImportantBox))
    return;
  if (NSRunAlertPanelExt(questionTitle(), word("Are you sure you want to recover the message(s)?"), word("OK"),
                         word("Cancel")) != 1 ||
      selectedRows_.isEmpty())
    return;
  QVariantList records;
  QList<int> destinations;
  int unknown = 0;
  for (const QVariant &r : getSelectedMessages()) {
    const int back = previousBox(r.toMap(), box);
    if (back < 0) {
      // Nowhere to go back to: the message stays where it is.
      qWarning("a message without its earlier box is not recovered");
      ++unknown;
      continue;
    }
    records.append(r);
    destinations.append(back);
  }
  if (!records.isEmpty())
    movePcRecords(SmsListFiles::pathOfPosition(AT_PC), box, records, destinations);
  reFreshPCBox();
  if (unknown > 0)
    NSBeginAlertPanelExt(word("Warning"),
                         word("Some messages were not recovered: the box they came from is not known. They stay "
                              "in this box."),
                         word("OK"));
}

// ---- restore and the memory card ----

// The settings window restored the PC list before telling the backend, and said what it
// restored; whatever the backend answers, the list is read again.
void SMSController::dealWithMsgofRestoreSMS(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type == 2)
    return;
  reloadPCSmsList();
}

void SMSController::dealWithMsgOfReLoadTcardSMS(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  setSynTcardSmsFlag(false);
  if (page)
    page->msgBoxList->clearSelection();
  loadMessagesInPosition(AT_TCARD);
  reloadTable();
}

// ---- the page ----

void SMSController::bindManageActions() {
  startSynTcardTimer();
  if (!page)
    return;
  connect(page->deleteBtn, &QPushButton::clicked, this, [this] { deleteMessage(page->deleteBtn); });
  connect(page->saveToBtn, &QPushButton::clicked, this, [this] { saveMessage(page->saveToBtn); });
  connect(page->btnMoveTo_, &QPushButton::clicked, this, [this] { saveMessage(page->btnMoveTo_); });
  connect(page->btnRecover_, &QPushButton::clicked, this, [this] { recoverMessage(page->btnRecover_); });
  connect(page->btnMoveToImportantBox_, &QPushButton::clicked, this,
          [this] { moveToImportantBox(page->btnMoveToImportantBox_); });
  page->btnRecover_->setEnabled(false);
  page->btnMoveToImportantBox_->setEnabled(false);
  fillSaveDestinations();
  initUseShortCutKeyDeleteMessageWindow();
}

// The destination pop-up: every position but the PC-and-SIM pair, where the other one is meant.
void SMSController::fillSaveDestinations() {
  if (!page)
    return;
  static const QHash<int, const char *> names = {
      {AT_PC, "PC"}, {AT_SIM, "(U)SIM"}, {AT_TCARD, "SD Card"}, {AT_ME, "Data Card"}};
  const QList<int> offered = saveDestinations();
  QComboBox *pop = page->popBtnSaveMessage_;
  QList<int> shown;
  for (int i = 0; i < pop->count(); ++i)
    shown << pop->itemData(i).toInt();
  if (shown != offered) {
    // The choice stays when it is still offered.
    const QVariant chosen = pop->currentData();
    pop->clear();
    for (int position : offered)
      pop->addItem(word(names.value(position)), position);
    const int at = chosen.isValid() ? pop->findData(chosen) : -1;
    pop->setCurrentIndex(at >= 0 ? at : (offered.isEmpty() ? -1 : 0));
  } else {
    for (int i = 0; i < pop->count(); ++i)
      pop->setItemText(i, word(names.value(offered.at(i))));
  }
  pop->setEnabled(!offered.isEmpty());
  pop->setVisible(qelPositionManager_.positionCount() > 2);
}

// Buttons of the selection: recover in the DeletedBox and ImportantBox, move to important from
// the other PC and card boxes.
void SMSController::setManageButtonsForSelection() {
  if (!page)
    return;
  const int n = int(selectedRows_.size());
  const int box = getCurrentBox(), position = getCurrentPosition();
  const bool idle = !chainRunning();
  page->btnRecover_->setEnabled(idle && n > 0 && position == AT_PC && (box == DeletedBox || box == ImportantBox));
  page->btnMoveToImportantBox_->setEnabled(idle && n > 0 && isPcOrCard(position) && box != DeletedBox &&
                                           box != ImportantBox && box != DELIVERY_REPORTBOX && hasbox(ImportantBox));
  page->deleteBtn->setEnabled(idle && n > 0);
  menuWillOpen();
}
