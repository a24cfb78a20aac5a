// SMSController: writing PC and card lists, the memory card's synchronisation timer, the
// special boxes, the store location chosen by position, the clean-up after a save chain, the
// PC lists by IMSI, the chat-view notices, button states, shortcut delete and the device-lock
// answers.
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ListFile.h"
#include "Neighbourhood.h"
#include "NotificationCenter.h"
#include "QELMsgCenter.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SettingsNeighbour.h"
#include "SmsRecord.h"
#include "SmsSendWindows.h"
#include "SmsService.h"
#include "SmsTableModel.h"
#include "WordGlobe.h"

#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtEndian>

namespace {
// Module, major and minor codes passed to sendMessageModuleID; the store-location request goes to
// kSettingModule and the card sync to kSmsModule, both under the same major code.
constexpr int kSmsModule = 5, kSettingModule = 3, kSmsMajor = 768, kStoreLocationMinor = 97, kCardSyncMinor = 115;
// Compared with m_nNetCardStatus: only in this state is a SIM copy also marked read through
// ReadNewSmsAtpos.
constexpr int kCardReady = 12;
// Seconds used when SynTCardTimeInterval is missing, zero or negative.
constexpr int kDefaultCardInterval = 100;

// Reads a boolean from the "SMS" config section; used here as switches for buttons, boxes and the
// shortcut's text.
bool sms(const char *key) {
  return ConfigService::readBool(QStringLiteral("SMS"), QLatin1String(key));
}
} // namespace

// ---- writing lists ----

bool SMSController::writeMessagesToPC(const QVariantList &entries, int box) {
  return SmsService::sharedSmsService()->writeMessagesToPC(entries, box);
}

// An empty path fails before the service is asked.
bool SMSController::writeMessagesToBox(int box, const QVariantList &entries, const QString &path) {
  if (path.isEmpty())
    return false;
  return SmsService::sharedSmsService()->writeMessagesToBox(box, entries, path);
}

// Writes straight into the list file, not through the service, and fails when the box has no name
// in smsBoxNames(), the entry is empty, or the file does not yet exist, so it never creates a
// file.
bool SMSController::writeMessagesToBox(int box, const QVariantMap &entry, const QString &path) {
  const QString key = smsBoxNames().value(box);
  if (path.isEmpty() || key.isEmpty() || entry.isEmpty() || !QFileInfo::exists(path))
    return false;
  return SmsListFiles::insertIntoBox(path, box, entry, false);
}

// ---- the memory card ----

int SMSController::synTcardInterval() const {
  // Example: a stored 30 gives 30 seconds; a non-numeric value converts to 0 and falls back to
  // 100.
  const int seconds = ConfigService::readValue(QStringLiteral("SMS"), QStringLiteral("SynTCardTimeInterval")).toInt();
  return seconds > 0 ? seconds : kDefaultCardInterval;
}

bool SMSController::synTcardTimerActive() const {
  // False until startSynTcardTimer has created the timer once.
  return synTcardTimer_ && synTcardTimer_->isActive();
}

void SMSController::startSynTcardTimer() {
  // Each start clears the flag, so ticks do nothing until setSynTcardSmsFlag(true) reports a
  // change on the card.
  synTcardSmsFlag_ = false;
  // Without a card position the timer is stopped, not destroyed, and is reused on the next start.
  if (!qelPositionManager_.hasPosition(AT_TCARD)) {
    if (synTcardTimer_)
      synTcardTimer_->stop();
    return;
  }
  // Created lazily and parented to the controller, so only one timeout connection exists however
  // often it restarts.
  if (!synTcardTimer_) {
    synTcardTimer_ = new QTimer(this);
    connect(synTcardTimer_, &QTimer::timeout, this, [this] { synTCard(); });
  }
  // Restarting resets the period; with the default a tick fires every 100,000 ms.
  synTcardTimer_->start(synTcardInterval() * 1000);
}

void SMSController::synTCard() {
  // The flag stays set until the backend answers: a request lost on the way is sent again.
  if (!qelPositionManager_.hasPosition(AT_TCARD) || !synTcardSmsFlag_ ||
      SmsListFiles::pathOfPosition(AT_TCARD).isEmpty() || !qelMsgCenter)
    return;
  // The request has no payload and is sent again on every tick while the flag stays set.
  qelMsgCenter->sendMessageModuleID(kSmsModule, kSmsMajor, kCardSyncMinor, 0, 0, QByteArray());
}

// 4 is the location storeLocationOfPosition gives AT_TCARD, so this agrees with that mapping;
// without a config manager the answer is false.
bool SMSController::isCurrentPositionFromTcard() const {
  if (!ConfigManager::sharedConfigManager())
    return false;
  return ConfigManager::sharedConfigManager()
             ->getConfigurationByModuleAndKey(QStringLiteral("Setting"), QStringLiteral("smsStoredPosition"))
             .toInt() == 4;
}

// ---- special boxes ----

void SMSController::setBoxMessageNumHiddenFlag(bool hidden, int box) {
  // Only boxes from DELIVERY_REPORTBOX to BroadCastBox in enum order are handled; any other box is
  // left unchanged.
  if (box < DELIVERY_REPORTBOX || box > BroadCastBox || !page)
    return;
  // The special boxes have no counter label of their own on this page: the row shows it.
  const int row = boxTables_.getBoxDisplayOrderWithBox(box, page->msgBoxSelectAt->count());
  if (QListWidgetItem *item = page->msgBoxSelectAt->item(row))
    item->setHidden(hidden);
}

void SMSController::showOrHiddenSpecialBox(int box) {
  // Boxes up to DraftBox are never touched; a special box is disabled and its row hidden while the
  // current position is SIM or ME, and enabled and shown otherwise.
  if (box <= DraftBox || !hasbox(box) || !page)
    return;
  const int row = boxTables_.getBoxDisplayOrderWithBox(box, page->msgBoxSelectAt->count());
  QListWidgetItem *item = page->msgBoxSelectAt->item(row);
  if (!item)
    return;
  const bool shown = !SmsService::isSimOrMeWithPosition(getCurrentPosition());
  // Only the enabled bit changes; the item's other flags are kept.
  item->setFlags(shown ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
  setBoxMessageNumHiddenFlag(!shown, box);
}

void SMSController::special_SelectSaveAt() {
  // When this switch is on, the delivery-report box gets its own routine and is then passed
  // through the generic loop as well.
  if (sms("isHaveDeliveryReportBox"))
    showOrHiddenDeliveryReportBox();
  for (int box : {DeletedBox, ImportantBox, DELIVERY_REPORTBOX, BroadCastBox})
    showOrHiddenSpecialBox(box);
  // Both buttons depend on a selected message, so they start disabled after a position change, as
  // does the Important menu item.
  if (page) {
    page->btnRecover_->setEnabled(false);
    page->btnMoveToImportantBox_->setEnabled(false);
  }
  setMenuItemState(false, ImportantItem);
}

// ---- store location and browse position ----

int SMSController::storeLocationOfPosition(int position) {
  // Maps a browse position to the number sent as the store location; unknown positions give 0.
  switch (position) {
  case AT_PC:
    return 2;
  case AT_SIM:
    return 1;
  case AT_TCARD:
    return 4;
  case AT_ME:
    return 3;
  default:
    return 0;
  }
}

// Inverse for 1, 3 and 4; 2, 0 and any other value fall back to AT_PC, so AT_PC maps to 2 and
// back.
int SMSController::positionOfStoreLocation(int location) {
  switch (location) {
  case 3:
    return AT_ME;
  case 4:
    return AT_TCARD;
  case 1:
    return AT_SIM;
  default:
    return AT_PC;
  }
}

// The local setting is updated even when no message centre exists. Example: browsing AT_ME stores
// 3 and sends the four bytes 03 00 00 00.
void SMSController::setSMSStoreLocWhenClickSMSBrowsePos() {
  const int location = storeLocationOfPosition(getCurrentPosition());
  if (auto *settings = Neighbourhood::settings())
    settings->setCurrentSetSMSPostion_(location);
  if (!qelMsgCenter)
    return;
  QByteArray data(4, '\0');
  qToLittleEndian<quint32>(quint32(location), data.data());
  qelMsgCenter->sendMessageModuleID(kSettingModule, kSmsMajor, kStoreLocationMinor, 0, 0, data);
}

void SMSController::initSmsBrowsePosWithSmsStorePos(int location) {
  if (!page)
    return;
  const int row = qelPositionManager_.getPositionOrderByPositon(positionOfStoreLocation(location));
  // A row outside the list is ignored and the current selection stays.
  if (row >= 0 && row < page->saveAtPos->count())
    page->saveAtPos->setCurrentRow(row);
}

void SMSController::setSMSBrowsePosWhenEnterSMSUI() {
  if (!page)
    return;
  QString name = ConfigService::sharedConfigService()->getSMSDefaultBrowsePosWhenOpenSmsUI();
  // An empty configured name falls back to the PC position.
  if (name.isEmpty())
    name = QStringLiteral("AT_PC");
  const int row = qelPositionManager_.getPositionOrderByPositonName(name);
  // selectSaveAt runs only when the row actually changes, so entering the page on the already
  // selected position does not reload it.
  if (row >= 0 && row < page->saveAtPos->count() && row != page->saveAtPos->currentRow()) {
    page->saveAtPos->setCurrentRow(row);
    selectSaveAt();
  }
}

// ---- after a save chain ----

void SMSController::deleteSmsAfterSaveSmsOK() {
  // Once per run: the list is emptied here, so a second call finds nothing to delete.
  const QVariantList saved = run_.deletesAfterSave;
  run_.deletesAfterSave.clear();
  if (saved.isEmpty())
    return;
  if (SmsService::isSimOrMeWithPosition(run_.fromPosition)) {
    // SIM and ME sources are deleted on the device by position, box and each entry's original
    // srcIndex, with the record kept alongside.
    QVariantList items;
    for (const QVariant &e : saved)
      items.append(QVariantMap{{QStringLiteral("pos"), run_.fromPosition},
                               {QStringLiteral("box"), run_.fromBox},
                               {QStringLiteral("index"), e.toMap().value(QStringLiteral("srcIndex"))},
                               {QStringLiteral("record"), e.toMap().value(QStringLiteral("record"))}});
    // Buttons are reset before the deletion starts, and only when the page exists.
    if (page)
      setButtonState(0);
    deleteMessagesInSIMorMEWithDeletedArray(items);
    return;
  }
  // PC and card sources are removed by record contents, not by index.
  QVariantList records;
  for (const QVariant &e : saved)
    records.append(e.toMap().value(QStringLiteral("record")));
  // The card's sources leave its held boxes at once and its file beside the window.
  if (run_.fromPosition == AT_TCARD) {
    // A negative count sends the removal to the card's file instead; if either way removed any
    // record, the sync flag is set so the next timer tick asks the backend to synchronise the
    // card.
    int taken = takeCardRecords(run_.fromBox, records);
    if (taken < 0)
      taken = movePcRecords(SmsListFiles::pathOfPosition(AT_TCARD), run_.fromBox, records, {});
    if (taken > 0)
      setSynTcardSmsFlag(true);
    reFreshPCBox();
    return;
  }
  // Any other source position is removed from its own list file.
  movePcRecords(SmsListFiles::pathOfPosition(run_.fromPosition), run_.fromBox, records, {});
  reFreshPCBox();
}

void SMSController::setSMSReadedAfterSMSCopyFromPcToSim() {
  // Taken and cleared first, so repeated calls act on each copy once.
  const QVariantList copied = run_.copiedToSim;
  run_.copiedToSim.clear();
  // The copies are found again by number and date: the backend decides where they land.
  for (const QVariant &c : copied) {
    const QVariantMap wanted = c.toMap();
    // Iterated by reference so the updated record replaces the cached entry; the break stops at
    // the first match for each copy.
    for (QVariant &entry : simInBoxList_) {
      QVariantMap record = entry.toMap();
      if (!SmsRecord::isUnread(record) || SmsRecord::number(record) != SmsRecord::number(wanted) ||
          SmsRecord::date(record) != SmsRecord::date(wanted))
        continue;
      readNewMessage(record);
      entry = record;
      if (m_nNetCardStatus == kCardReady)
        ReadNewSmsAtpos(AT_SIM, record);
      break;
    }
  }
  // The table is reloaded once after all copies, not per copy.
  reloadTable();
}

// ---- PC lists ----

QVariantList SMSController::getAllPcListByBox(int box) {
  // The PC lists are loaded before the service is asked for the box.
  loadBoxinPCList();
  // The file's own box: a list filtered by IMSI is never the one written back.
  return SmsService::sharedSmsService()->getAllPcListByBox(box);
}

QVariantList SMSController::getPClistByIMSI(const QString &imsi, int box) const {
  QVariantList kept;
  // Without this check an empty IMSI would match every record that has no IMSI value.
  if (imsi.isEmpty())
    return kept;
  for (const QVariant &r : SmsService::sharedSmsService()->getPCBoxListWithBox(box))
    if (r.toMap().value(QStringLiteral("IMSI")).toString() == imsi)
      kept.append(r);
  return kept;
}

// ---- notices and buttons ----

void SMSController::sendNoteRrefreshChatRecord(const QVariantList &inBox, const QVariantList &outBox,
                                               const QVariantList &draftBox) {
  // Does nothing without a notification centre; the three lists travel under fixed keys.
  if (notificationCenter)
    notificationCenter->postNotificationName(QStringLiteral("RefreshChatRecord"), this,
                                             {{QStringLiteral("PCInBox"), inBox},
                                              {QStringLiteral("PCOutBox"), outBox},
                                              {QStringLiteral("DraftBox"), draftBox}});
}

void SMSController::updateButtonSate(int state) {
  if (notificationCenter)
    notificationCenter->postNotificationName(QStringLiteral("UpdateButtonState"), this,
                                             {{QStringLiteral("ButtonState"), state}});
}

void SMSController::setNewMessageBtnWhenInitController() {
  if (page)
    page->newMessageBtn->setEnabled(sms("SMS_NewMessageBtnIsEnabled_WhenSMSInit"));
}

void SMSController::setNewMessageBtnWhenNetCardUndetected() {
  if (page)
    page->newMessageBtn->setEnabled(sms("SMS_NewMessageBtnIsEnabled_WhenNetCardUnDetected"));
}

void SMSController::setSendSMSBtnStatWhenNewMessage() {
  // The send button is enabled in every net-card status except 1.
  messageWindow()->SendMessageBtn->setEnabled(m_nNetCardStatus != 1);
}

// ---- shortcut delete ----

void SMSController::initUseShortCutKeyDeleteMessageWindow() {
  // Built once; later calls return while the menu exists, so the shortcut is never added twice.
  if (!page || menuUseShortcutKeyDeleteMessage_)
    return;
  menuUseShortcutKeyDeleteMessage_ = new QMenu(page);
  menuUseShortcutKeyDeleteMessage_->setObjectName(QStringLiteral("menuUseShortcutKeyDeleteMessage"));
  mentItemUseShortcutKeyDeleteMessage_ = menuUseShortcutKeyDeleteMessage_->addAction(QString());
  mentItemUseShortcutKeyDeleteMessage_->setShortcut(QKeySequence::Delete);
  mentItemUseShortcutKeyDeleteMessage_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // Added to the table, so with the context above the Delete key works while focus is in the table
  // or its children.
  page->msgBoxList->addAction(mentItemUseShortcutKeyDeleteMessage_);
  connect(mentItemUseShortcutKeyDeleteMessage_, &QAction::triggered, this, [this] {
    // With nothing selected the key is ignored; the action itself is passed as the sender.
    if (!selectedRows_.isEmpty())
      deleteMessage(mentItemUseShortcutKeyDeleteMessage_);
  });
  connect(menuUseShortcutKeyDeleteMessage_, &QMenu::aboutToShow, this, [this] { menuWillOpen(); });
  // Without this switch the action keeps an empty text.
  if (sms("DeleteSelectedSMS"))
    mentItemUseShortcutKeyDeleteMessage_->setText(Map_Name_Item_of_IndexString(QStringLiteral("Delete")));
}

void SMSController::menuWillOpen() {
  if (mentItemUseShortcutKeyDeleteMessage_)
    mentItemUseShortcutKeyDeleteMessage_->setEnabled(!selectedRows_.isEmpty());
}

// ---- the user's device lock ----

void SMSController::notifyDeviceUnlockSuccess(const Notification &) {
  // Only when the lock module reports 1: success returns to the SMS tab, while failure switches to
  // the Internet tab.
  if (getDeviceLockFunctionModule && getDeviceLockFunctionModule() == 1)
    notifyChangeTabViewItem(QStringLiteral("SMS"));
}

void SMSController::notifyDeviceUnlockFailed(const Notification &) {
  if (getDeviceLockFunctionModule && getDeviceLockFunctionModule() == 1)
    notifyChangeTabViewItem(QStringLiteral("Internet"));
}
