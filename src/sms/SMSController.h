#pragma once

#include "ChosenRows.h"
#include "HeldRead.h"
#include "ListFile.h"
#include "MessagesNeighbour.h"
#include "QELUIController.h"
#include "QelPosition.h"
#include "SMSControllerTypes.h"
#include "SmsArrivalState.h"
#include "SmsRecord.h"
#include "SmsSendState.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QListWidget;
class QMenu;
class QTimer;
class SMSPage;
class SmsEditorWindow;
class SmsSendingWindow;
class SmsTableModel;
class SmsNoteWindow;
class SmsPurchaseWindow;
struct Notification;

// The short-message controller: the storage positions and box tables of the SMS tab, and the
// new-message animation that pauses while the main window is miniaturised.
class SMSController : public QELUIController, public MessagesNeighbour {
  Q_OBJECT
public:
  explicit SMSController(QObject *parent = nullptr);
  ~SMSController() override;

  void stopAnimationWhenMinimizeWithNewSms() override;
  void startAnimationWhenMaximizeWithNewSms() override;
  bool newSmsAnimationPaused() const { return newSmsAnimationPaused_; }

  // ---- the message stores, as the other subsystems see them (SMSControllerSpecial.cpp) ----
  void setBAlreadySendedCheckUsageSMS(bool sent) override;
  QVariantMap processListOfRecharge() const override;
  void setUnshowInfoWndWhenSendSmsByFlag(bool flag) override;
  bool sendingSMSInBackGround() const override;
  void setSendingSmsSMSInBackGroud(bool on) override;
  int typeOfNewSms() const override;
  bool checkPos(int position, int type) const override;
  bool hasUnreadInList(int position) const override;
  void refillPcUnreadList() override;
  int getFlowValueInfoFromFile() override;
  bool isOverDueFlowValueSms() override;

  // ---- positions and boxes (SMSControllerSpecial.cpp) ----
  // Builds the box tables, then the position table.
  void specialInitialize();
  void boxDisplayOrderInit();
  void qelPositionManagerInit();
  static int getBoxWithBoxStr(const QString &name) { return SmsBoxTables::getBoxWithBoxStr(name); }
  QString getBoxStrWithBox(int box) const { return boxTables_.getBoxStrWithBox(box); }
  // The row of a box in the box selector of `rowCount` rows; `rowCount` itself when the box is
  // not listed, which is no row.
  int getBoxDisplayOrderWithBox(int box, int rowCount) const {
    return boxTables_.getBoxDisplayOrderWithBox(box, rowCount);
  }
  // A PC entry without "smsInfo" is a flat draft.
  static bool isPCDrafBoxMessage(const QVariantMap &entry);
  bool hasPosition(int position) const override { return qelPositionManager_.hasPosition(position); }
  const QelPositionManager &qelPositionManager() const { return qelPositionManager_; }
  const SmsBoxTables &boxTables() const { return boxTables_; }

  // What the phonebook and its contact picker hand the message page; recorded until the page
  // exists (SMSControllerPhonebook.cpp).
  void loadSaveNumberBtnwithState(bool state) override;
  void setTheSearchFieldText(const QStringList &numbers) override;
  void toNewMsgWinWithPhoneNumbers(const QStringList &numbers, const QString &module) override;
  QStringList saveNumberMenuItems() const { return saveNumberMenuItems_; }
  // The selected message's number (a PC draft's own); null without a selected message.
  QString getMobilePhoneFromSelectedSMS() const override;
  bool pcMessagesStillUnsaved() override;
  QString unsavedPcMessagesNamed() override;
  bool settleTypingBeforeQuit() override;
  // The send run ends here, every recipient it has not reached (the one the modem has included)
  // keeping the text as a PC draft, as a Cancel does.
  void stopSendRunKeepingUnsent();
  // The save-number pop-up's choice: asks the phonebook for a new contact in that store with the
  // selected number. The builder wires the phonebook in; the last request is kept.
  void savePhoneNumber(const QString &chosenTitle);
  std::function<void(const QString &number, const QString &store)> toPbUserWinWithPhoneNumber;
  QPair<QString, QString> lastSaveNumberRequest() const { return lastSaveNumberRequest_; }
  // Asks the call side to dial the selected message's number.
  void call();
  QStringList recipientsFieldNumbers() const { return recipientsFieldNumbers_; }
  QStringList newMessageNumbers() const { return newMessageNumbers_; }
  QString newMessageModule() const { return newMessageModule_; }

  // ---- writing and sending ----
  // The editor and drafts (SMSControllerEditor.cpp).
  QString stringForSMSEditor() const;
  void setStringForSMSEditor(const QString &text);
  SmsEditorWindow *messageWindow();
  // Shows the editor; `freshContent` when it now shows a message just put into it (what the user
  // types from here on is what a close would lose).
  void openMessageWin(bool freshContent = true);
  // The editor is open on something the user typed and no save holds: a close would lose it.
  bool editorHoldsTypedText() const;
  // Writes the editor's message into the PC DraftBox at once (it replaces the draft the editor
  // was opened on); a list that cannot take it now keeps it for a later write.
  void keepEditorAsPcDraft();
  // Where the composer's frame goes: centred over the bottom of the main window's frame
  // `mainFrame`, then moved inside `screen` (the screen's available room; none when invalid).
  // `frame` is the window manager's frame around a window, as around the main window.
  static QPoint composerPlace(const QRect &mainFrame, const QMargins &frame, const QSize &composer,
                              const QRect &screen);
  void closeMessageWin();
  Q_INVOKABLE void newMessage(QObject *sender = nullptr);
  Q_INVOKABLE void replyMessage(QObject *sender = nullptr);
  void sendMessageToNumber(const QString &number) override;
  Q_INVOKABLE void forwardMessage(QObject *sender = nullptr);
  Q_INVOKABLE void cancel(QObject *sender = nullptr);
  Q_INVOKABLE void saveMessageToDraft(QObject *sender = nullptr);
  // Saves `text` (the editor text when null) as a draft for one number: through the backend, or
  // straight into the PC DraftBox when there is no device.
  void addToPcDraftBoxWithPhone(const QString &number, const QString &text = QString());
  // Deletes the draft the key names, found again in a fresh load of its store; false when it
  // is gone.
  bool deleteDraft(const SmsDraftKey &key);
  // A PC draft taken out of the lists the service holds and out of the file beside the window;
  // how many were taken (0: it is gone), -1 when the held lists cannot tell.
  int takePcDraft(const SmsDraftKey &key);
  Q_INVOKABLE void sendMessageInDraftBox(QObject *sender = nullptr);
  void setTextAndPhoneWhenDoubleClickDrafBox();
  QString getPhoneNumWithSMSDict(const QVariantMap &entry, int box, int position) const;
  Q_INVOKABLE void replyMessageFromMMS(const QString &number);
  void reloadPCSmsList();
  Q_INVOKABLE void dealWithMsgOfSaveSMSToDraft(const Notification &n);
  bool isDraftSms() const { return send_.isDraftSms; }
  // Counting, recipients and picked contacts (SMSControllerEditorText.cpp).
  void textDidChangeForSMS();
  // Says the text was cut at the longest message (once while the word is up).
  void warnTextTooLong();
  // The composer's "Characters/messages" line for its text as it stands, in the current language.
  void showTextCount();
  void controlTextDidChange() override;
  void initSearchField();
  void showSelectWindow();
  QString searchNameAtPhoneBookInSms(const QString &number) const;
  // The send road (SMSControllerSend.cpp).
  Q_INVOKABLE void sendMessage(QObject *sender = nullptr);
  void sendMessageto(const QString &numbers, const QString &text) override;
  // Sends one message to one number (768/91). False, with nothing sent, when the message does
  // not fit the request (text over 3200 UTF-16 units, number over 40 bytes, centre over 31) or
  // there is no backend.
  bool sendSmsTo(const QString &number, const QString &text, bool report, bool returnResult, bool saveInBox) override;
  bool Msg_sendSMSTo(const QString &number);
  // The next concatenation reference: 0, 1, ... 255, 0, kept in "smsConcatRefIndex".
  quint32 readRefIndex();
  void procSendPhoneNumber(const QString &text);
  QStringList phoneReceive() const { return phone_receive; }
  QString searchMultiPhoneNumber(const QString &numbers) const;
  int numberofSendPhone(const QString &numbers) const;
  QString phoneSeparator() const;
  // The editor's recipients as a saved draft keeps them.
  QString draftRecipients() const;
  // A send run's result with the numbers it did not reach named after the counts.
  QString withUnreachedNumbers(const QString &counts) const;
  // The send run (SMSControllerSendRun.cpp).
  Q_INVOKABLE void dealWithMsgOfSendSMS(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfSMSCenter(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfConcatSMSInfo(const Notification &n);
  void delaySendStatus();
  void endSendSmsInfoWindow();
  void setSendResultInfo();
  void clearSendSMSPara();
  // The run a removed device cut short: the counts shown, the rest kept as PC drafts.
  void saveUnsentWhenDeviceRemoved();
  // The editor stays open with its text when the device goes.
  void keepEditorWithoutDevice();
  int messageSendOkCount() const { return messageSendOkCount_; }
  int messageSendFailedCount() const { return messageSendFailedCount_; }
  SmsSendingWindow *sendingWindow();
  // Sends for others (SMSControllerSendOthers.cpp).
  Q_INVOKABLE void sendMessageBackground(const QString &numbers, const QString &text);
  bool Msg_sendSmsBackgroundTo(const QString &number, const QString &text);
  void setSMSInterfaceWhenSendSMSONBackGround();
  void setSMSInterfaceWhenSendSMSInFront();
  void addPhoneNumberToReceiveListWhenSendSmsOnBackGround(const QString &number, const QString &text);
  void setSmsStateToNormalAfterSendSMSOverOnBackGround();
  void showImformationWinWhenSendReport();
  void showReportResultWithSendCount(int count, int ok);
  void saveEveryUserInfoSmsSendResult() override;
  bool checkIfAllUserInfoSendOver();
  bool checkIfAllUserIfoSendlSuccess();
  void writeSendResIntoFileIfSendSuccess();
  void setSendSMSBtnStatWhenSendUserInfo(bool enabled) override;
  void saveSMSToDraftWhenNetCaredUnDetected();
  SmsSendState &sendState() { return send_; }
  // ---- saves of the user's data that failed (SMSControllerSaves.cpp) ----
  // Appends (or puts first) a record in a box of the PC list. A write that fails is said once,
  // until a save succeeds again, and the record is kept and written again later: at the next
  // save and on a timer.
  bool storeInPcList(int box, const QVariantMap &record, bool atFront);
  // The same, first in the box, written beside the main thread: a long list's text is copied
  // there. A failure is said and kept as above.
  void storeFirstInPcListBeside(int box, const QVariantMap &record);
  // The same at the end of the box (`atFront` false): only the record's text is written into the
  // list where it lies, and the held lists take it alone.
  void storeInPcListBeside(int box, const QVariantMap &record, bool atFront);
  // The program is ending: the kept records, and one on its way beside the window, are written
  // now, each answer taken without the event loop.
  void writeKeptRecordsNow();
  // A message of the SIM or the device copied into the PC `box` by the backend: taken as that one
  // record when the list file is the held one with just it put in.
  void takePcCopy(int box);
  // The next copy out of the PC waits for the held lists to be the file again (a moment, then
  // the file is read as before): true while it waits.
  bool saveWaitsForPcLists();
  QElapsedTimer pcListsWaited_;
  // Writes the kept records again, in their order. One put first goes beside the main thread
  // as on its first try (the service then takes that record alone); the next waits for its
  // answer.
  void retryPcWrites();
  int pendingPcWriteCount() const { return int(pendingPcWrites_.size()); }
  void setPcWriteRetryInterval(int ms);
  // A save of the user's data failed: one notice, not one per failed save.
  void saySaveFailed();
  void saveSucceeded() { saveFailureSaid_ = false; }
  // Drafts whose save failed (the modem refused it, or the list could not be written): kept,
  // saved again on the same timer, and written into the PC DraftBox when the program ends.
  int heldDraftCount() const { return int(heldDrafts_.size()); }
  // Drafts still being written into the PC list beside the window.
  bool editorDraftsBesidePending() const { return !draftsBeside_.isEmpty(); }
  void retryHeldDrafts();
  // The program ends: what is still kept is written into the PC list now.
  void saveBeforeQuit();

  // ---- arrivals ----
  // The five arrival handlers and what they decide (SMSControllerArrival.cpp).
  Q_INVOKABLE void dealWithMsgOfRevNewSMS(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfRevRechargeSMS(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfRevClass0(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfRevSMSReport(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfBroadCast(const Notification &n);
  // Arrivals for the PC the list refused (a full disk) wait in the backend: said once, and counted
  // as unsaved at the program's end while only the running backend holds them.
  Q_INVOKABLE void dealWithMsgOfArrivalsWaiting(const Notification &n);
  // A message filed on the PC whose copy the modem would not delete: said once.
  Q_INVOKABLE void dealWithMsgOfModemKeepsCopy(const Notification &n);
  // A stopped run's request that the modem holds (withdraw's answer), and the late outcome of a
  // send the backend followed past its timeout (SMSControllerSendRun.cpp).
  Q_INVOKABLE void dealWithMsgOfSendWithdrawn(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfLateSendResult(const Notification &n);
  int arrivalsWaiting() const { return arrivalsWaiting_.waiting; }
  // The handlers' work on a decoded package, for callers that hold one.
  void receiveNewSms(const SmsArrivalRecord &record);
  void receiveReport(const SmsDeliveryReportRecord &report);
  void setReciveHistoryWithNewConcatSms(const SmsArrivalRecord &record);
  bool isFinishReceiveNewSms(const SmsArrivalRecord &record) const;
  bool isDoNotifyWhenNewSmsArrived(const SmsArrivalRecord &record) const;
  void doAfterFinishReceiveNewSms(const SmsArrivalRecord &record);
  void addPop_UpSMSWhenReceiveNewSMS(const SmsArrivalRecord &record);
  // The stamp's moment in the local zone; the arrival time for a stamp without 14 digits.
  static QDateTime calcTimeStamp(const QString &stamp);
  bool shouldShowHyperlinkWhitPhoneNumber(const QString &number) const;
  bool showCertainNewSMSContent(const QString &text, const QString &number) const;
  QString receiveSmsContentText() const { return arrival_.receiveSmsContentText_.text(); }
  int revNewPos() const { return arrival_.m_revNewPos; }
  SmsArrivalState &arrivalState() { return arrival_; }
  // The windows (SMSControllerArrivalWindows.cpp).
  SmsNoteWindow *newSMSArriveMsg();
  SmsNoteWindow *newSMSNotificationWnd();
  SmsNoteWindow *class0ArriveWin();
  // The text of a message from a number configured for links, with links that open.
  SmsNoteWindow *hyperlinkWindow();
  SmsNoteWindow *reportWindow();
  SmsNoteWindow *smsSimMaxWarningWin();
  SmsNoteWindow *specialSMSWnd();
  void wordArrivalWindows();
  void newSmsArrivedNotification();
  void close_newSMS_Msg();
  QPoint centerTheNewSMSArriveWnd(const QSize &size) const;
  bool setNewWindPlaceBasesWndMainPlace(QWidget *window) override;
  void alertFullWithPosition(int position, int type);
  void autoDeleteSMSWhenSIMCardFull();
  bool hasEnoughCapacityWithMax() const;
  void initNewSMSArriveMsgWndPropertyWithPhoneNumber(const QString &number, const QString &name, const QString &date);
  void showSMSFromSpecialNumbers(const QString &number, const QString &name, const QString &time,
                                 const QString &content, const SmsArrivalRecord *record);
  bool isSpecailSMSNumber(const QString &number) const;
  static bool ifTwoNumbersMatch(const QString &a, const QString &b);
  bool zididEdizodTK312SMSProcess(const QString &number, const QString &content, const SmsArrivalRecord *record);
  void showSpecialSMSWnd();
  void closeSpecialSMSWnd();
  void specialNewSMSWndClose();
  void SmsReportArrivedwithResult(int result, const QString &number, const QString &time);
  // The delivery report note's sentence, in the current language.
  void wordReport(int result, const QString &number, const QString &time);
  void SMSReportOK();
  void newSMSArriveMsgOK();
  void smsSimMaxWarningOK();
  void class0ArriveOK();
  void closeNewSMSNotificationWnd(SmsNoteWindow *window);
  void newSMSNotificationClose();
  void newSMSNotificationRead();
  void autoSelectNewSMSRowInTableView();
  void GotoInbox() override;
  void cleanTextControlShowCertainNewSmsContent() override;
  bool hasNewSMSInPos(int position) const;
  // The unread records of the PC InBox when `shown` is all of it (in any order), from the
  // service's counter; -1 when it is not.
  int pcInBoxUnreadCount(const QVariantList &shown) const;
  // The service's counters of the PC InBox when `shown` is all of it (in any order); none when
  // it is not.
  std::optional<SmsRecord::Counts> pcInBoxCounts(const QVariantList &shown) const;
  void stopNewSMSSound();
  // Puts the arrival controls into the tab.
  void bindArrivalPage();
  // The lists are ready: the pop-up list from the PC's unread messages, the usage alert.
  void arrivalListsReady();

  // ---- counts, hints, status item and the pop-up list (SMSControllerCounts.cpp) ----
  int getEverySMSCountWithSMSList(const QVariantList &list, int position, int box) const;
  int getSMSCountWithPos(int position) const;
  void updateSMSCountWithPos(int position);
  void updateSMSCount();
  // The box summary in the message text view (after the counters of setMsgBoxInfo).
  void setMsgBoxSummary();
  void resetPCUnReadSMSNumNotification();
  static int caculateUnReadSMSForSingleSMSRecord(const QVariantMap &record);
  Q_INVOKABLE void recieveNewSMSHint(const Notification &n);
  void sendNewSMSArriveNotification(const QString &number);
  void freshStatusViewWhenNewSMSArrive();
  // The service's unread lists made to answer for the boxes shown (the PC InBox, or the part of it
  // the card's number shows; the SIM's InBox), without a pass over the PC InBox.
  void refreshUnreadLists();
  void freshStatusViewWhenSMSReaded();
  // Messages were read in the list: the pop-up list drops them and the status item follows.
  void messagesReadInList(const QVariantList &records);
  void addPop_upUnReadSMSFromPC();
  void showNewSMSWindowOfPop_Up();
  void closeNewSMSWindowOfPop_Up();
  void openNewSMSContentOfPop_Up();
  void removeMessageOfPop_UpWithMessage(const QVariantMap &record);
  void closeSMSContentOfPop_UP();
  SmsNoteWindow *popUpPanel();
  SmsNoteWindow *popUpContentWindow();

  // ---- the delivery-report box (SMSControllerReports.cpp) ----
  static QString deliveryReportBoxPath();
  // Moves a damaged report box aside under a new name; answers that name (empty on failure).
  static QString setDamagedReportBoxAside(const QString &path);
  // Reads the box at once (tests, and whatever needs the reports before a read beside the
  // window is in).
  void readDeliveryReportBox();
  // Reads the box on a thread of its own once the window has been drawn; the counts and a shown
  // box follow when the reports are in. Anything that needs them earlier takes them at once.
  void startReadingDeliveryReportBox();
  bool deliveryReportsLoading() const { return reports_.read.pending(); }
  // Whether a change of the reports box is still being written beside the window.
  bool deliveryReportWritesPending() const;
  // Waits until every change handed over is in the box's file (the end, a test).
  void waitForDeliveryReportWrites();
  // Changes and whole writes of the box's file since the start.
  qint64 deliveryReportWritesInPlace() const;
  qint64 deliveryReportWholeWrites() const;
  // Takes in a read beside the window, waiting for it when it still runs.
  void settleDeliveryReports() const;
  // Hands the whole box held to the writer: for a file not as the program left it.
  void writeDeliveryReportBoxWhole();
  // Writes new reports (newest first), already first in the box held: their own bytes at the
  // file's end when the file is as this program left it, else the whole box, beside the window.
  void addToDeliveryReportBox(const std::vector<QELMessageDeliveryReport> &newestFirst, const QString &aside = {});
  const std::deque<QELMessageDeliveryReport> &deliveryReports() const;
  bool isPcDeliveryReportBox() const;
  // The reports as rows of the message table: flat records, newest first. Made once and kept:
  // a new report puts one row in front; a change to reports already held makes them again.
  QVariantList deliveryReportRows() const;
  // A report's text in the language of the moment: its result and the number it is for.
  static QString deliveryReportText(int result, const QString &number);
  // What a report's row says, worded now from its facts (so a change of language rewords older
  // reports, whatever language their file's text was written in).
  static QString shownReportText(const QVariantMap &row);
  // How many report rows were made since the start: a new report with the box on view makes one.
  qint64 deliveryReportRowsMade() const { return reports_.rowsMade; }
  // One cell of the report at `row` of the box (newest first); the row alone is made for it.
  QVariant setSmsTableValueOfDeliveryReport(const QString &column, int row) const;
  // Marks the report at table row `row` read, in the file at once.
  void readDeliveryReportAt(int row);
  int reportIndexOfRow(int row) const;
  void deleteDeliveryReport();
  // Takes the reports at table rows `rows` out of the box: their rows leave the table (no reset)
  // and their text is blanked in the file where it lies, beside the window.
  void deleteDeliveryReportRows(const QList<int> &rows);
  // The place in the box held (newest first) of the report numbered `serial`; -1: none.
  int reportIndexOfSerial(qint64 serial) const;
  void showOrHiddenDeliveryReportBox();

  // ---- data usage, purchase and recharge messages (SMSControllerUsage.cpp) ----
  void preTreatBeforeShowFlowAlertWhenNewSmsArrive(const QString &number, const QString &text, const QDateTime &date,
                                                   const SmsArrivalRecord &record);
  void showFlowAlertWhenNewSmsArrive(const QString &number, const QString &text, const QDateTime &date);
  void showFlowAlertWhenLoadSimList();
  void showFlowAlert(int level, const QString &text);
  void doWithPcUnreadFlowValueSMSAndRefreshStatusWhenFlowAlertOverTime() override;
  void savePCNewArriveSmsToSim();
  QVariantMap getNewSMSDictionary() const;
  void preTreatBeforeJudgeSMSIsPurchaseSMS(const QString &number, const QString &text);
  SmsPurchaseWindow *purchaseWindow();
  void initPurchaseWndProperty();
  void setPurchaseWndProperty();
  void setCombOfPurchaseListDataSource();
  void showPurchaseWnd();
  void sendSMSToPurchaseServer(QObject *sender);
  void passToOtherModelWithSMSContent(const QString &text, const QString &number);
  // Also asked for by the USSD tab.
  QStringList getUnreadRechargeSMS() override;
  void showCheckUsageRespondingSMSContent(const QString &text, const QString &number);
  // The application icon the usage alert set ("icon.icns.png" again once it expires).
  QString applicationIconName() const { return applicationIconName_; }

  // ---- the tab (SMSController.cpp: hooks, registrations, wording, context menu) ----
  // The page the builder made; set before the controller wakes.
  SMSPage *page = nullptr;
  SmsTableModel *tableModel() const { return tableModel_; }
  // The phonebook's name for a number (the number itself when no contact has it); the builder
  // wires the phonebook in, since this library sits below it.
  static void setNameLookup(std::function<QString(const QString &)> lookup);
  static QString lookupName(const QString &number);
  QString getDiagnosticsSMS() const override { return QStringLiteral("%1/%2").arg(m_nSIM_Used).arg(m_nSIM_Cap); }
  int getNetCardStatus() const override { return m_nNetCardStatus; }
  Q_INVOKABLE void updateLanguages(const Notification &n);
  void Init_SMS_Wording();
  // Context menu items 0..9 and their rules.
  using MenuItem = SmsMenuItem;
  using enum SmsMenuItem;
  void setMenuItemState(bool enabled, int index);
  // The menu's Send: the selected message again, to its number, without the editor.
  void sendSMSWithoutWin(QObject *sender = nullptr);
  bool menuItemEnabled(int index) const { return index >= 0 && index < MenuItemCount && menuEnabled_[index]; }
  void initPopUpMenuOfMsgBoxList();
  void initSetMenuItemsState();
  void setMenuItemsStateWhenSMSSelectionDidChange();
  // Another module asks for a text to be sent: userInfo "phoneNumber" and "messageText".
  Q_INVOKABLE void recieveSMSNotification(const Notification &n);
  // Another module's window wants the contact picker: userInfo "BelongToWnd" (the window).
  Q_INVOKABLE void recieveSelectContactNotification(const Notification &n);
  Q_INVOKABLE void reloadSMSPCList(const Notification &n);
  Q_INVOKABLE void deleteSMSPCList(const Notification &n);

  // ---- lists and capacity (SMSControllerLists.cpp) ----
  void loadSmsList();
  // A message the backend filed first in the PC InBox, taken into the lists and the table
  // without reading the list again; false when only loadSmsList can bring them up to date.
  bool insertPcArrival();
  // Where a record of a store's box lies in its list: its "index", moved down by the PC InBox's
  // arrivals since the box was numbered (see SmsService::pcPlaceOf). -1 without an "index".
  int placeOf(int position, int box, const QVariantMap &record) const;
  void loadBoxinPCList();
  // The PC lists read on a thread of their own are in: the table, the counters and the status
  // item show them.
  void pcListsLoaded();
  // The PC InBox read again while the table showed it (`shown`, numbered with `shiftBefore`
  // arrivals in front): the model takes the new list without a reset when it is the same messages
  // with new ones in front. False when the table must be filled again.
  bool keepViewOverNewPcInBox(const QVariantList &shown, int shiftBefore);
  void loadBoxinSIMList();
  void loadMessagesInPosition(int position);
  // The whole list of a position and box, before any search.
  QVariantList boxList(int position, int box) const;
  // The part count of every record of the three device-memory boxes.
  int getMessageNumWithPosition(int position) const;
  bool isFullWithPosition(int position) const;
  int simCapacity() const { return m_nSIM_Cap; }
  int simUsed() const { return m_nSIM_Used; }
  int modemCapacity() const { return modemCap_; }
  int modemUsed() const { return modemUsed_; }
  int receivePosition() const { return receivePosition_; }
  Q_INVOKABLE void dealWithMsgOfLoadSMSList(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfSMSRevPos(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfSMSNum(const Notification &n);
  // Replies of the sending, saving and arrival roads: logged and ignored until those exist.
  Q_INVOKABLE void dealWithLaterMsg(const Notification &n);

  // ---- choice, device events and reading (SMSControllerSelection.cpp) ----
  int getCurrentBox() const;
  // A sent message is forwarded as a received one is; only a setting that says no turns it off.
  static bool forwardsFromOutBox();
  int getCurrentPosition() const;
  void msgBoxSelect();
  void selectSaveAt();
  void setSaveAtPosEnabled(bool enabled);
  void setButtonState(int state);
  void netcardChanged(int status);
  Q_INVOKABLE void devicePlugin(const Notification &n);
  Q_INVOKABLE void simReady(const Notification &n);
  Q_INVOKABLE void deviceRemoved(const Notification &n);
  Q_INVOKABLE void tabViewItemWillChange(const Notification &n);
  // Raises the SIM-full warning when the SIM store is full (the tab is being opened).
  void updateInterface();
  // The rows on view now (the current position and box).
  QVariantList currentBoxList() const;
  QVariantMap currentSMSRecord() const { return currentSMSRecord_; }
  // The selection changed to these rows of the table.
  void selectionDidChange(const QList<int> &rows);
  // Marks the record read; answers whether its state changed.
  static bool readNewMessage(QVariantMap &record);
  // readNewMessage in two steps: whether it reads the record, and the change made where the
  // record's maps lie.
  static bool isUnreadToRead(const QVariantMap &record);
  static void readInPlace(QVariantMap &record);
  // Sets the state of the InBox records at their "index" in the list file to read, each found
  // again by number and date when the file changed meanwhile; one locked write for all.
  static bool markReadInListFile(const QString &path, const QVariantList &records);
  // Request 103 for a SIM or device record: its "index" and its key (SmsMessageKey).
  void ReadNewSmsAtpos(int position, const QVariantMap &record);
  // The device-lock road of the tab: opens the unlock window and names the module that asked;
  // the builder wires it to the device-status side.
  std::function<void()> openUnlockDeviceWindow;
  // Fills the table with the current position and box and refreshes the counters. When the
  // table shows that box already and the list is the same messages (new ones in front allowed),
  // the rows are taken without a reset: selection, current row and scroll position stay.
  void reloadTable();
  // How many records `now` has in front of the messages `shown` holds, -1 when it is not those
  // messages in that order (the `chosen` rows and, in a long list, some spread over it compared).
  static qsizetype addedInFrontOf(const QVariantList &shown, const QVariantList &now, const ChosenRows &chosen);
  // The rows of `shown` whose records `now` no longer holds, when `now` is `shown` with some taken
  // out (the same records, by identity, in the same order); false otherwise.
  static bool takenOutOf(const QVariantList &shown, const QVariantList &now, QList<int> *removed);
  // A PC box closed up where it lies (SmsService::takePcRecords): the lists and the table's rows
  // that share a PC box let go of it first, and take it back after, the table's rows taken out
  // told as removed.
  void pcBoxClosingUp(int box, const QList<qsizetype> &places);
  void pcBoxClosedUp(int box, const QList<qsizetype> &places);
  // The records the table's `rows` show, and the rows that show them selected again (the first
  // current and in sight) after the rows were put in another order. With `keepScroll` the view
  // stays where it is (the order was made again for a change elsewhere, not asked by the user).
  QSet<const void *> recordsAt(const QList<int> &rows) const;
  void selectRecords(const QSet<const void *> &records, bool keepScroll = false);
  void setMsgBoxInfo();
  // The column the table's rows are sorted by (the header's arrow) and its direction; null
  // column when the rows are in their store's order.
  QString shownSortColumn() const { return shownSort_ ? shownSort_->column : QString(); }
  bool shownSortAscending() const { return shownSort_ && shownSort_->ascending; }

  // ---- sorting (SMSControllerSort.cpp), search and text display (SMSControllerBrowse.cpp) ----
  // A click on a column header: sorts the current box by that column, ascending and
  // descending in turn.
  void didClickTableColumn(const QString &columnId);
  bool sortAscendingNext(const QString &columnId) const { return sortFlags_.value(columnId, true); }
  // The search field's text, trimmed; empty when no search runs.
  QString searchKey() const;
  bool isSearchMode() const { return !searchKey().isEmpty(); }
  void searchSMS();
  // The records of the list whose number, name, shown date or text holds the key. A list of the
  // PC's boxes is searched through the box's index (searchPcBox), any other record by record.
  QVariantList searchMessagesFromCurrentBox(const QVariantList &list, const QString &key) const;
  // The same, record by record; scanPlaces gives where in the list they are.
  QVariantList scanMessages(const QVariantList &list, const QString &key) const;
  QList<qsizetype> scanPlaces(const QVariantList &list, const QString &key) const;
  // The same for records of the PC's box `box` (any order, any part of the box): the number,
  // text and shown date of every record of the service's box are kept as one text, oldest
  // first, made beside the main thread after a load and grown by each arrival; names are asked
  // of the phonebook once per number at each search, so a changed contact is found at once.
  // While more records than a keystroke's time can index wait for it, nothing is found yet: the
  // index is made beside the main thread, the table shows the loading bar, and the table is
  // filled again, with the field's key then, once the index is in.
  QVariantList searchPcBox(const QVariantList &list, int box, const QString &key) const;
  // Puts up to `limit` more records of the box into its index (made anew after a load); true
  // when it holds them all.
  bool extendSearchIndex(int box, qsizetype limit) const;
  bool searchIndexReady(int box) const;
  // A search shown in the table waits for its index.
  bool searchWaitsForIndex() const { return searchWaitsForIndex_; }
  // Rows of a large selection still to be read: they are read a slice at a time, the window
  // answering in between.
  bool readsPending() const { return pendingReads_.next < pendingReads_.rows.size(); }
  // A long box being sorted beside the window: the table shows the order it had until it is done.
  bool sortsBeside() const { return bool(sortJob_); }
  // The rows of the table chosen, ascending.
  const ChosenRows &chosenRows() const { return selectedRows_; }
  static constexpr int kReadAtOnce = 2000;
  // Whether the row numbers a select all of `rows` rows takes, made beside the window, are there.
  static bool rowNumbersMadeFor(qsizetype rows);
  // Makes the InBox's index beside the main thread after a load, when it is large.
  void buildSearchIndexWhenIdle();
  // While one is held, an index being made beside the main thread waits: a large change the tab
  // makes on the main thread (every message read at once) does not share the processor with it.
  [[nodiscard]] static std::shared_ptr<void> holdSearchIndexBuild();
  // Tests: boxes with more than `besideFrom` records not yet indexed are indexed beside the main
  // thread (negative: the shipped bound), and `gate`, when set, runs on that thread before each
  // build begins and before a search's rows are made beside it (a test holds them there).
  static void setSearchIndexBuildForTesting(qsizetype besideFrom, std::function<void()> gate = {});
  // Tests: a box indexed with more than `from` records has its index's text walked for a key
  // beside the main thread (negative: the shipped bound).
  static void setSearchBesideForTesting(qsizetype from);
  // Tests: the indexed records and dates' texts freed on the main thread so far (an index of a
  // long box is let go of beside it: freeing a million records' texts held the window 100 ms).
  static qsizetype searchIndexFreedOnMainThreadForTesting();
  // Shows the current record's text in the tab's text view, with links when configured.
  void displayMessageText();
  void openLink(const QUrl &url);
  QString shownDate(const QDateTime &date) const;

  // ---- managing stored messages (SMSControllerManage.cpp) ----
  // Replies of the delete and copy chains, of restore and of the memory card's reloads.
  Q_INVOKABLE void dealWithMsgOfDeleteSMS(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfSaveSMS(const Notification &n);
  Q_INVOKABLE void dealWithMsgofRestoreSMS(const Notification &n);
  Q_INVOKABLE void dealWithMsgOfReLoadTcardSMS(const Notification &n);
  // The destination of Save-to and Move-to: the other of PC and SIM with two positions, else
  // the destination pop-up's choice.
  // -1 when there is none (only the current position, or the others not reachable now).
  int getSavedDestPosition() const;
  // The positions Save-to and Move-to may take the selected messages to now.
  QList<int> saveDestinations() const;
  // Asks before a save; true cancels it.
  bool alertBeforeSaveToPosition(int position);
  // Enough room for the selected messages at a position; the PC only warns.
  bool hasEnoughSpaceToReceiveWithPosition(int position);
  Q_INVOKABLE void saveMessage(QObject *sender = nullptr);
  void saveMessageToPosition(int destination);
  Q_INVOKABLE void deleteMessage(QObject *sender = nullptr);
  void deleteMessageFromPC();
  void deleteMessageFromTcard();
  void deleteMessageFromSIMOrME();
  // {"pos", "box", "index"} of every selected row, last row first.
  QVariantList getSelectedMessagesBeforeDeleteSMSInSIMOrME() const;
  // Starts the delete chain, largest index first.
  void deleteMessagesInSIMorMEWithDeletedArray(const QVariantList &items);
  // The selected records as the table shows them, last row first, each "index" its place in its
  // store's box now.
  QVariantList getSelectedMessages() const;
  // `readCard`: the card's list is read again too (false after a change of it that the held
  // lists took themselves).
  void reFreshPCBox(bool readCard = true);
  // The card's records of `box` taken out of the held lists at once and out of the file beside the
  // main thread (SmsService::changeCardRecords); each found in the held box by its "index" (the
  // records taken out since the box was read counted). Answers how many; -1 without a card list.
  int takeCardRecords(int box, const QVariantList &records);
  // Where the card's record numbered `index` is in the held box now, or -1.
  qsizetype cardPlaceOf(const QVariantList &list, int index) const;
  // Stored forms put at the end of the card's `box`: in the held box at once, into the file
  // beside the main thread. False without the card's boxes held (the caller writes the file).
  bool putCardRecords(int box, const QVariantList &stored);
  // A draft of the card's DraftBox taken out as takeCardRecords takes records; -1 when the card's
  // boxes are not held or do not hold it (deleteDraft changes the file itself).
  int takeCardDraft(const SmsDraftKey &key);
  // A change of the card's list that did not reach the file because the card went: the list is
  // read again (none, without the card).
  void cardWriteFailed();
  // The card refused a change while it stayed (full, read-only): said once for a run of refusals
  // (the service tells again only after a write went in); the service reads the list again beside
  // the window and the boxes and the table take it (takeCardListBeside).
  void cardWriteRefused();
  // A change of the PC list (a delete, a move, a read mark) its writer could not write: said once
  // for a run of refusals, without taking the keyboard; the service reads the list again beside
  // the window and pcListsLoaded shows it as the file holds it.
  void pcWriteRefused();
  // The card's list read beside the window (a refused write, a file another writer changed): the
  // held boxes become the file's, the table keeping its view where it is the same messages.
  void takeCardListBeside();
  // Marks entries leaving `sourceBox` for the DeletedBox (4) or ImportantBox (5).
  static void setPreLocationAndStateToDeletdArray(QVariantList &entries, int sourceBox, int destBox);
  // Copies entries to the end of a PC box, written beside the window one after another (as
  // storeInPcListBeside() saves). Answers whether they were taken to be written: a refusal comes
  // later, said as a save's is, the copies kept and written again.
  bool copyMessageArray(const QVariantList &entries, int box);
  bool moveMessageArray(const QVariantList &entries, int box);
  Q_INVOKABLE void moveToImportantBox(QObject *sender = nullptr);
  Q_INVOKABLE void recoverMessage(QObject *sender = nullptr);
  // Moves PC records of `sourceBox`, each found again in the file at its "index" (checked by
  // number, date and text) or by content, to its own destination box (-1: removed for good), in
  // one locked write. Answers how many records left the source box.
  static int movePcRecords(const QString &path, int sourceBox, const QVariantList &records,
                           const QList<int> &destinations);
  QVariantList pendingDeleteList() const { return run_.deletes; }
  QVariantList pendingSaveList() const { return run_.saves; }
  bool chainRunning() const { return run_.chain != NoChain; }
  // Chains that gave up on a message since the last notice (shown once when a chain ends).
  int chainFailureCount() const { return run_.failures; }

  // ---- store upkeep (SMSControllerUpkeep.cpp) ----
  bool writeMessagesToPC(const QVariantList &entries, int box);
  bool writeMessagesToBox(int box, const QVariantList &entries, const QString &path);
  // Appends one entry to the box of an existing list file; a missing file is not created.
  bool writeMessagesToBox(int box, const QVariantMap &entry, const QString &path);
  bool hasbox(int box) const { return boxTables_.getBoxDisplayOrderWithBox(box, 1000) < 1000; }
  bool synTcardSmsFlag() const { return synTcardSmsFlag_; }
  void setSynTcardSmsFlag(bool on) { synTcardSmsFlag_ = on; }
  // One tick of the memory card's timer: asks the backend to synchronise when the card store
  // changed and the card is there.
  void synTCard();
  void startSynTcardTimer();
  int synTcardInterval() const;
  bool synTcardTimerActive() const;
  void setBoxMessageNumHiddenFlag(bool hidden, int box);
  void showOrHiddenSpecialBox(int box);
  void special_SelectSaveAt();
  bool isCurrentPositionFromTcard() const;
  static int storeLocationOfPosition(int position);
  static int positionOfStoreLocation(int location);
  void setSMSStoreLocWhenClickSMSBrowsePos();
  void initSmsBrowsePosWithSmsStorePos(int location);
  void setSMSBrowsePosWhenEnterSMSUI();
  // After a save chain: the sources go when the run was a move (or the configuration says so),
  // once per run.
  void deleteSmsAfterSaveSmsOK();
  void saveMessageInSIMorMeWithSaveArray(const QVariantList &entries);
  void setSMSReadedAfterSMSCopyFromPcToSim();
  // The file's own box, whatever a filter shows.
  QVariantList getAllPcListByBox(int box);
  QVariantList getPClistByIMSI(const QString &imsi, int box) const;
  void sendNoteRrefreshChatRecord(const QVariantList &inBox, const QVariantList &outBox, const QVariantList &draftBox);
  void updateButtonSate(int state);
  void setNewMessageBtnWhenInitController();
  void setNewMessageBtnWhenNetCardUndetected();
  void setSendSMSBtnStatWhenNewMessage();
  void initUseShortCutKeyDeleteMessageWindow();
  void menuWillOpen();
  QMenu *shortcutDeleteMenu() const { return menuUseShortcutKeyDeleteMessage_; }
  QAction *shortcutDeleteItem() const { return mentItemUseShortcutKeyDeleteMessage_; }
  Q_INVOKABLE void notifyDeviceUnlockSuccess(const Notification &n);
  Q_INVOKABLE void notifyDeviceUnlockFailed(const Notification &n);
  // The module whose device-lock question is up (1: this tab); the builder wires it.
  std::function<int()> getDeviceLockFunctionModule;

  // ---- folder tree (SMSControllerTree.cpp) ----
  void Init_SMSNode_Wording();
  void updateSMSCountOfPosNode();
  void updateSMSCountOfNodeWithPos(int position);
  int getSMSCountOfNodeWithPos(int position) const;
  void setBoxWithSmSCount(int inBox, int outBox, int draft, int deleted, int important, int reports);
  void updateSMSCountOfMsgBoxNode(int inBox, int outBox, int draft, int deleted, int important, int reports);
  void createNodeOfSimWhenSimCardvalid();
  void deleteNodeOfSimWhenSimCardInvalid();
  QListWidget *saveAtPos() const;
  QListWidget *msgBoxSelectAt() const;
  // Counts of every box of every position into the tree's titles and the box list's rows.
  void refreshTreeCounts();
  int boxCount(int position, int box) const;
  // The position and box chosen now, shown by the box list's rows, the tree and the table.
  void showChoice();
  // Makes the tree in the page's outline view; its clicks choose the position and box.
  void initSmsTree();
  void treeNodeSelected(int position, int box);

  // The skin item names registered so far (the skin manager applies those its skin has).
  QStringList skinItemNames() const { return skinItemNames_; }

protected:
  void initializeSkin() override;
  void registerSkinItems(const QList<QPair<QObject *, const char *>> &items);
  void initializeNibResources() override;
  void registerMessages() override;
  void initializeController() override;
  void loadCommonBundle() override;

private:
  // A send run starts from no counts, no cancel, no part sent and no draft to delete.
  void resetSendRun();
  void bindPage();
  void refillPositionAndBoxLists();
  void setColumnHeaders(int box);
  void doWhenSMSSelectionDidChange(const QList<int> &rows);
  QVariantList *listRef(int position, int box);
  void readSharedPcRows(const QList<int> &rows);
  // The rows' unread records read; the counters refreshed, or, with `readLater`, the records read
  // added there for the caller to refresh once for many slices.
  void readSharedPcSlice(const QList<int> &rows, QVariantList *readLater = nullptr);
  void readPendingSlice();
  using PendingReads = SmsPendingReads;
  PendingReads pendingReads_;

  SmsTableModel *tableModel_ = nullptr;
  QStringList skinItemNames_;
  int m_nNetCardStatus = 1;
  int m_nSIM_Cap = 0, m_nSIM_Used = 0, modemCap_ = 0, modemUsed_ = 0;
  int receivePosition_ = -1;
  // The device went: its list files are left behind and no longer read.
  bool deviceStoresGone_ = false;
  QVariantList simInBoxList_, simOutBoxList_, simDraftBoxList_;
  QVariantList pcInBoxList_, pcOutBoxList_, pcDraftBoxList_, deletedBoxList_, importantBoxList_;
  QVariantList allPcInBoxList_, allPcOutBoxList_, allPcDraftBoxList_;
  // The lists let go of while a PC box is closed up, with their boxes; whether the table's rows were.
  QList<QPair<QVariantList *, int>> lentPcLists_;
  bool tableLent_ = false;
  // The rows of the sorted box taken out where they lie while its store's list is closed up
  // (rising); empty when the box is not the sorted one (or it is sorted again at the next load).
  QList<int> sortedRowsTakenOut_;
  // The sorted box closed up where it lies for the records at `places` of its store's list (as
  // it still is): found by halves in the order, so a delete costs its records, not a sort.
  void closeUpSortedBox(int box, const QList<qsizetype> &places);
  // The box's length before it was closed up, when the search index held its records then: the
  // index loses the entries of the records taken out rather than being made again.
  qsizetype indexedBoxBefore_ = -1;
  void dropFromSearchIndex(const QList<qsizetype> &places, qsizetype sizeBefore);
  QVariantMap messagesFromME_;
  QVariantMap currentSMSRecord_;
  ChosenRows selectedRows_;
  // The controller puts rows into the table and moves its chosen rows itself: what the view says
  // of its selection meanwhile (the same rows, told before they move) is not a choice.
  bool puttingRowsIn_ = false;
  QHash<QString, bool> sortFlags_;
  using ShownSort = SmsShownSort;
  std::optional<ShownSort> shownSort_;
  // Counts the sorted lists made (a sort, a load or arrival put in order, the order dropped): a
  // search's rows made in a sorted order are taken while it is the same.
  quint64 shownOrder_ = 1;
  using KeptOrder = SmsKeptOrder;
  KeptOrder keptOrder_;
  bool sortsBox(int position, int box) const;
  // `list`, a box of `position` in its store's order, put in the shown sort when it is that box;
  // `sortedBefore` is the box as the sort held it before this load.
  void keepShownOrder(int position, int box, QVariantList &list, QVariantList sortedBefore);
  // The store's list the sorted one stands for now (records of both changed alike, a read mark).
  void noteKeptOrder(const QVariantList &stored);
  // The shown sort ends (another box chosen): the boxes go back to their store's order.
  void dropShownSort();
  // A long PC box sorted beside the window, `stored` in its store's order; the latest asked wins.
  // `again`: the order shown made again for records changed under it (not a click), so the view
  // keeps its scroll position when the rows come.
  struct SortJob;
  std::shared_ptr<SortJob> sortJob_;
  void sortBeside(const ShownSort &sort, const QVariantList &stored, bool again = false);
  void takeSortedBeside(const std::shared_ptr<SortJob> &job);
  void readListRows(int position, int box, const QList<int> &opened, bool ready);
  // The table filled anew with the same box on view: the messages that were selected (found by
  // number, date and text), the current one and the scroll position are taken over. False when
  // none of the selected messages is left.
  bool reselectMessages(const QVariantList &rows);
  QPair<int, int> shownChoice_{-1, -1};
  using TableShows = SmsTableShows;
  TableShows tableShows_;
  mutable QHash<qint64, QString> dateTexts_;
  using SearchIndex = SmsSearchIndex;
  mutable SearchIndex searchIndex_;
  // Puts the records of `held` from its oldest not yet in `index` on, up to `limit` of them;
  // true when it holds them all. `dateText` gives a date's shown text. Runs on any thread.
  static bool indexRecords(SearchIndex &index, const QVariantList &held, qsizetype limit,
                           const std::function<QString(const QDateTime &)> &dateText);
  // The index made beside the main thread, from the box as it was when the build began.
  struct SearchIndexJob;
  struct LentBox;
  mutable std::shared_ptr<SearchIndexJob> searchIndexJob_;
  // The box the build under way reads, taken from it until the handle goes (the main thread changes
  // records where they lie or puts arrivals in front, never copying the box for the build); lent
  // again then, else the build ends with nothing. Empty when no build reads the box.
  [[nodiscard]] std::shared_ptr<void> takeBoxFromIndexBuild(int box);
  // The same for good: the build ends with nothing.
  void endIndexBuildReading(int box);
  // Stops the build under way: it lets go of the box and ends (takeBuiltSearchIndex takes nothing).
  void cancelSearchIndexBuild();
  // A build replaced: its result, when it has one, is freed beside the main thread.
  static void letGoOfSearchIndexJob(std::shared_ptr<SearchIndexJob> job);
  // The index and the dates' texts made anew (a change of language): the old ones go beside it.
  void letGoOfSearchIndexTexts();
  // Language and date format changes make the dates' texts anew: a build begun before is not
  // taken.
  quint64 searchIndexEpoch_ = 0;
  mutable bool searchWaitsForIndex_ = false;
  using SearchHits = SmsSearchHits;
  mutable SearchHits searchHits_;
  struct SearchHitsJob;
  mutable std::shared_ptr<SearchHitsJob> searchHitsJob_;
  mutable SmsSearchFound searchFound_;
  // The lists' count of changes and the order for which the rows of kept hits were last asked
  // for beside the window.
  mutable QPair<quint64, quint64> searchRowsAsked_{~quint64(0), ~quint64(0)};
  // `rowsToo`: the rows found are made beside the main thread too, of the box lent to it; in the
  // order of `sorted` when given (lent too, the stamp of its order `shownOrder_`).
  void startSearchHits(int box, const QString &key, bool rowsToo, const QVariantList *sorted = nullptr) const;
  // A search's rows made beside the window in the sorted list's order let go of it: the list is
  // changed where it lies (a read mark, a delete), not copied for them.
  void endSearchRowsReading(int box);
  static QList<bool> textHits(const QString &text, const QList<qsizetype> &starts, const QString &key);
  // How many of the box's records are not in the index yet (all when it is another box's or
  // from before the last load).
  qsizetype unindexedRecords(int box) const;
  bool indexHolds(int box) const;
  void startSearchIndexBuild(int box) const;
  void takeBuiltSearchIndex(const std::shared_ptr<SearchIndexJob> &job);
  bool menuEnabled_[MenuItemCount] = {};
  bool newSmsAnimationPaused_ = false;
  QelPositionManager qelPositionManager_;
  SmsBoxTables boxTables_;
  QStringList saveNumberMenuItems_;
  QPair<QString, QString> lastSaveNumberRequest_;
  QStringList recipientsFieldNumbers_;
  QStringList newMessageNumbers_;
  QString newMessageModule_;
  // Parts sent and failed in the run (what the modem reports) ...
  int messageSendOkCount_ = 0;
  int messageSendFailedCount_ = 0;
  // ... and messages, one per recipient, which the user is told.
  int messagesSent_ = 0, messagesFailed_ = 0;
  QStringList phone_receive;
  SmsSendState send_;

  // ---- managing stored messages ----
  using Chain = SmsChainRun::Kind;
  using enum SmsChainRun::Kind;
  void bindManageActions();
  void fillSaveDestinations();
  void setManageButtonsForSelection();
  void sendDeleteRequest();
  void sendSaveRequest();
  void forgetAfterSave(const QVariantMap &entry);
  void endChain();
  // The backend went: each wait on its answer ends, with a word where the user waited.
  void endWaitsOnBackend();
  void sayChainFailures();
  SmsChainRun run_;
  const char *saveFailureKey() const;
  // The usage message copied to the SIM outside any chain, until its copy is answered.
  QVariantMap usageCopyToSim_;
  QVariantMap messagesFromTcard_;
  // Records taken out of the card's held boxes since they were read: the others' "index" is
  // their place then, and they have moved up by at most this many.
  qsizetype cardTakenOut_ = 0;
  // ---- store upkeep ----
  bool synTcardSmsFlag_ = false;
  QTimer *synTcardTimer_ = nullptr;
  QMenu *menuUseShortcutKeyDeleteMessage_ = nullptr;
  QAction *mentItemUseShortcutKeyDeleteMessage_ = nullptr;
  using PendingPcWrite = SmsPendingPcWrite;
  QList<PendingPcWrite> pendingPcWrites_;
  // A record is being put first beside the main thread (the first kept one, or one just come).
  bool pcRetryBeside_ = false;
  // A record put first in `box` is in the file: the service takes it, the shown box follows.
  void pcRecordPutFirst(int box);
  QTimer *pcWriteRetry_ = nullptr;
  int pcWriteRetryMs_ = 30000;
  bool saveFailureSaid_ = false;
  using DraftSave = SmsDraftSave;
  enum DraftFailure { DraftRefused, DraftNotWritten };
  bool sendDraftSave(const DraftSave &save);
  bool writeDraftToPc(const DraftSave &save);
  // The same beside the window: the record goes into the file on the service's saving thread and
  // the lists take it alone; its answer stores the draft (draftSaveStored) or keeps it
  // (holdDraft). False without a service.
  bool writeDraftToPcBeside(const DraftSave &save);
  // The answers of drafts still being written beside the window, taken now (before the program
  // ends or asks about what the editor holds).
  void settleDraftsBeside();
  static QVariantMap pcDraftRecord(const DraftSave &save);
  void holdDraft(const DraftSave &save, DraftFailure cause);
  void draftSaveStored(const DraftSave &save);
  // The draft the modem stored for `save`, as its answer tells where it went in the PC list, taken
  // into the held lists alone. False when the answer tells nothing or the lists are not that file.
  bool takeStoredDraft(const DraftSave &save, const QByteArray &payload);
  // The draft requests the device still owes an answer to go back to the kept ones.
  void holdDraftsInFlight();
  bool editorShows(const DraftSave &save) const;
  // A save of the shown message is kept or still on its way: closing would leave it unsaved.
  bool editorHasUnsavedDraft() const;
  // The editor's message is saved anew (or discarded): its kept copy goes.
  void dropHeldEditorDraft();
  // The user discards the shown message: its kept copy goes and its saves on their way are
  // undone when answered.
  void discardEditorDraft();
  // The record a save left in the computer's draft box, the newest that matches it.
  std::optional<SmsDraftKey> storedDraftOf(const DraftSave &save);
  // Closes the editor as Cancel does once nothing unsaved stands in the way.
  void closeEditorOnCancel();
  void startSaveRetry();
  // The kept drafts written into the PC list now, those it refuses kept still.
  void writeHeldDraftsToPc();
  // The draft requests the backend has not answered, in the order they went out.
  QList<DraftSave> draftsInFlight_;
  // Drafts written into the PC DraftBox beside the window (no device), in the order their answers
  // come.
  QList<DraftSave> draftsBeside_;
  QList<DraftSave> heldDrafts_;
  bool heldDraftSaid_ = false;
  // Arrivals the backend could not file into the PC list yet, as it last told them.
  SmsArrivalsWaiting arrivalsWaiting_;
  QString arrivalsWaitingNotice_;
  int editorRun_ = 0;
  // The editor run the send run took its text from (-1: none).
  int sentEditorRun_ = -1;
  SmsArrivalState arrival_;
  using ReportBoxRead = SmsReportBoxRead;
  mutable SmsReportBoxHeld reports_;
  ReportBoxWriter &reportWriter();
  // Puts a new report in front of the box held, and of the table when it shows the box as held.
  void putReportInFront(const QELMessageDeliveryReport &arrived);
  // The reports held changed other than by one in front: their rows are made again when asked.
  void forgetReportRows();
  // Starts making the rows of a long box beside the window, unless that is under way; the table
  // is filled again when they are in.
  void makeReportRowsBeside() const;
  static QString reportsAsidePath(const QString &box);
  void loadReportsAside();
  bool writeReportsAside() const;
  static ReportBoxRead readReportBoxFile(const QString &path);
  void takeReportBoxRead(ReportBoxRead read);
  // The lists were ready while the PC list was still being read: its unread messages are
  // offered in the pop-up list once it is in.
  bool popUpWhenPcListsLoaded_ = false;
  QString applicationIconName_;
  void bindSendActions();
  void startSendRun(bool fromEditor);
  void sendCurrentRecipient();
  // The recipients (by name) of sends of this text the modem has not answered for yet.
  QStringList unsettledSendsTo(const QStringList &recipients, const QString &text) const;
  QStringList sendsTheModemMayStillMake() const;
  // The sends the modem had and had not answered for when the program ends are noted beside the
  // PC list; the next start, once the PC lists are in, settles each by the OutBox and tells it.
  void keepUnsettledSendsForNextStart();
  void settleSendsOfEarlierRun();
  bool earlierSendsSettled_ = false;
  void recordSendResult(int ok, int failed, bool unanswered = false);
  void endRunKeepingDraftUnlessSent();
  void keepUnsentAsPcDrafts();
  bool holdsRun(const SmsDraftKey &draft) const;
  void showPcDraftsAfterRemoval();
  bool pcDraftsKeptByRun_ = false;
  // The reasons (as bits) a kept copy was told for in this run.
  quint32 modemKeepsCopyTold_ = 0;
  // The run's request with the backend is left to it (Cancel, quit, removal): its answer comes to
  // no run; with `withdraw` the backend takes it back unless the modem has it.
  void leaveRequestToModem(bool withdraw);
  void takeLateAnswer(const UIMsg &msg);
  // A send the run had given up on went out after all: its recipient leaves the kept draft.
  void sentAfterAll(const QString &number, const QString &text);
  void dropRecipientFromKeptDraft(const QString &number, const QString &text);
  // The modem's late answer to a send the user was told may still go out: it did not.
  void notSentAfterAll(const QString &number);
  // A line added to the result the sheet shows, or said on its own once the sheet is gone.
  void tellAfterRun(const QString &line);
  // The editor's caption and buttons in the current language.
  void wordEditor(SmsEditorWindow *editor);
  void finishSendRun();
  void showSendingWindow(const QString &text, bool buttonVisible, const QString &buttonTitle);
  QString sendingLabel(const QString &number) const;
};

extern SMSController *g_SMSController;
