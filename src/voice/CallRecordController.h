#pragma once

#include "CallRecordPage.h"
#include "CallRecordStore.h"
#include "QELUIController.h"

#include <QPointer>
#include <QTimer>
#include <memory>

// The call log: keeps a record of every ended call in "callRecordData.plist", shows the records
// of one kind on the Record tab, and lets the user delete them, call or message a number, and
// save a number to the phonebook.
class CallRecordController : public QELUIController {
  Q_OBJECT
public:
  explicit CallRecordController(QObject *parent = nullptr);
  ~CallRecordController() override;

  // Outlet: the page's own controls (made by the controller when the builder gives none).
  QPointer<CallRecordPage> page;

  // Stores one ended call and tells the plug-in; while the log is still read, once it is in.
  void addCallRecord(const QVariantMap &record);
  // The phonebook name of a number (the number itself while the phonebook knows none).
  QString searchUser(const QString &number) const;

  Q_INVOKABLE void selectRecordPosition(QObject *sender = nullptr);
  // Shows the records of one kind: 0 missed, 1 received, 2 dialled.
  void showRecordsOfKind(int kind);
  Q_INVOKABLE void deleteRecords(QObject *sender = nullptr);
  Q_INVOKABLE void dial(QObject *sender = nullptr);
  Q_INVOKABLE void callSms(QObject *sender = nullptr);
  Q_INVOKABLE void gotoPhoneCall(QObject *sender = nullptr);
  Q_INVOKABLE void saveNumberToPhoneBook(QObject *sender = nullptr);
  // The pop-up's short form ("SavePhone", "PC") or its full form (also the SIM and, when the SMS
  // side has the device memory, "Data Card").
  void loadSaveNumberBtnwithState(bool full);
  // Raises the missed-call hint (skins with "RuvozUI" only).
  void recieveMissedCallNotification();
  void resetMissedCallHint();

  Q_INVOKABLE void clearAllCallRecords(const Notification &n);
  void clearAllCallRecordsNow();
  Q_INVOKABLE void initPhonebookReady(const Notification &n);
  Q_INVOKABLE void devicePlugin(const Notification &n);
  Q_INVOKABLE void simReady(const Notification &n);
  Q_INVOKABLE void deviceRemoved(const Notification &n);
  Q_INVOKABLE void tabViewItemWillChange(const Notification &n);
  Q_INVOKABLE void updateLanguages(const Notification &n);

  void netcardChanged(int code);

  // The log, with the calls that ended while it was read (this waits for the read).
  const QVariantList &recordList() const;
  // The rows the page shows: the log's list of the shown kind where it lies, or the rows sorted
  // by a column.
  const QVariantList &currentRecordList() const;
  const CallRecordStore &store() const { return store_; }
  // Loads the log again from its file, at once (tests; the controller reads it once at start,
  // beside the window).
  void loadCallRecords();
  bool isLoadingRecords() const { return store_.isLoading(); }
  // Rows the table holds (its cells are made as they are shown).
  int filledRows() const;
  // Writes the log. A write that fails keeps the records in memory, says so once (not once per
  // call) and is tried again after the retry interval and at every later change, until one
  // succeeds; a failure after that is told again.
  // The write runs beside the window; its outcome is taken (and told) once it is over. Answers
  // whether the log is not known to be failing.
  bool saveLog();
  bool isSaveFailing() const { return saveFailing_; }
  // Whether a change handed to the file is not on the disk yet.
  bool isWritingLog() const { return store_.isWriting(); }
  // Waits for the writes handed over and takes their outcome (tests, and the quit).
  void waitForLogWritten();
  // The kept copy of a damaged log the user was last told of.
  QString setAsideTold() const { return setAsideTold_; }
  // At quit: the calls that ended during the log's read join it now (the read is waited for),
  // and a log the disk refused is tried once more. True while calls are still not on disk.
  bool callsStillUnsaved();
  static constexpr int kSaveRetryMs = 30000;
  void setSaveRetryIntervalMs(int ms) { saveRetry_.setInterval(ms); }

protected:
  void initializeSkin() override;
  void initializeNibResources() override;
  void registerMessages() override;
  void initializeController() override;
  void loadCommonBundle() override;

private:
  void changeNibLanguage();
  // The records are in (read at start, or loaded again): the page and the plug-in show them.
  void recordsArrived();
  // Puts the calls that ended while the log was read into it, and writes them.
  void takeInArrivals();
  void reloadTable();
  // Writes the log at once, on the main thread (the quit), and takes the outcome.
  bool saveLogNow();
  // A write's outcome: a failure is told once and tried again; a damaged log set aside is told.
  bool logSaved(bool saved);
  // A call that ended while the page shows its kind: its row alone is drawn (and the row of the
  // older record it replaced taken away), the user's selection and first row on screen kept.
  void showArrival(const QVariantMap &record, const CallRecordStore::Replacement &replaced);
  // Where `record` goes in the shown rows: at the end in log order, else after the rows that do
  // not sort after it in the column the rows were sorted by.
  int shownRowFor(const QVariantMap &record) const;
  // Puts the first row on screen back where it was after a row above it came or went.
  void keepTopRow(int changedRow, int rowsAdded);
  QString cellText(const QVariantMap &record, int column) const;
  // The columns sized to their widest texts in today's wording and date format.
  void fitColumns();
  void followSelection();
  void sortByColumn(int column);
  QList<int> selectedRows() const;
  // The records of the rows chosen, in table order: the log's own, each known by its identity.
  QVariantList chosenRecords() const;
  // Deletes exactly `chosen` (those still in the log), from the log, its file, the page (which
  // keeps its order) and the plug-in's list.
  void removeChosen(const QVariantList &chosen);
  QString word(const QString &key) const;

  CallRecordStore store_;
  // Calls that ended while the log was still read, in their order.
  QVariantList arrivedWhileReading_;
  bool bundleLoaded_ = false;
  QString setAsideTold_;
  bool saveFailing_ = false;
  // The "Clear all" question is open (the log is marked where it stood when asked).
  bool clearAllAsked_ = false;
  // "Save Number" offers the SIM (and the device) besides the PC: the phonebook has been read.
  bool saveNumberToSim_ = false;
  QTimer saveRetry_;
  // The kind the page shows, and its rows sorted by a column (while sortColumn_ names one).
  QString shownKind_ = CallRecordStore::kMissed;
  QVariantList sorted_;
  // The column the shown rows were sorted by; -1 while they are in log order.
  int sortColumn_ = -1;
  QVariantMap recordListItem_;
  bool dataCardOnLine_ = false;
  bool simCardReady_ = false;
  std::unique_ptr<CallRecordPage> ownPage_;
};

extern CallRecordController *g_CallRecordController;
