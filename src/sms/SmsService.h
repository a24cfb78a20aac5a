#pragma once

#include "ListFile.h"
#include "QelPosition.h"
#include "QelServiceBase.h"
#include "SmsRecord.h"

#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>
#include <utility>

class QThread;
class QThreadPool;

// The process-wide SMS store service: cached boxes of the PC and SIM lists, PC box writes,
// names and positions of loaded records, the unread lists, the delete and save request lists,
// special numbers, data-usage messages with their monthly expiry, purchase messages and the
// flags shared by the SMS controller and the main window.
class SmsService : public QelServiceBase {
  Q_OBJECT
public:
  // The installed instance; one made on first use when none was installed.
  static SmsService *sharedSmsService();
  // Tests install a fresh service (null restores the default one); the previous one is kept.
  static void setSharedSmsService(SmsService *service);

  explicit SmsService(QObject *parent = nullptr);
  ~SmsService() override;

  // Whether a service made from now on reads the PC list on a thread of its own (the program's
  // window comes up while a large list is parsed) instead of in its constructor. Off by default.
  static void setLoadsPcListsInBackground(bool on);
  static bool loadsPcListsInBackground();
  // Called on the writer's thread before each write of changed records (null: none); set while
  // no write is under way.
  static void setPcWriterGateForTesting(std::function<void()> gate);

  // ---- positions and boxes ----
  QString loadDefaultPhoneSeparator() const;
  QString phoneSeparator() const { return phoneSeparator_; }
  static int getBoxWithBoxStr(const QString &name) { return SmsBoxTables::getBoxWithBoxStr(name); }
  QString getBoxStrWithBox(int box) const { return boxTables_.getBoxStrWithBox(box); }
  void boxStrMapInit() { boxTables_ = SmsBoxTables(); }
  void qelPositionManagerInit() { qelPositionManager_ = QelPositionManager::fromSettings(); }
  const QelPositionManager &qelPositionManager() const { return qelPositionManager_; }
  static bool isSimOrMeWithPosition(int position) { return position == AT_SIM || position == AT_ME; }

  // ---- PC and SIM lists ----
  // The PC file's array of box 0, 1, 2, 4, 5 or 6; an empty list for others or no file.
  QVariantList readPCListWithBox(int box) const;
  // The same with names and "index" set.
  QVariantList getPCBoxListWithBox(int box) const;
  // Refills the six PC lists; a file unchanged since the last load keeps the lists as they are.
  // While a read runs on its own thread this does nothing: its lists come with pcListsLoaded().
  void loadBoxinPCList();
  // Reads the PC list on a thread of its own; the lists are taken on this object's thread and
  // told with pcListsLoaded(). A file changed while it was read is read again the same way.
  // `now` false makes the read without starting it (it counts as under way) until
  // releasePcListRead() or the next startLoadingPcLists().
  void startLoadingPcLists(bool now = true);
  // Starts a read held back at start-up, once the window has been drawn.
  void releasePcListRead();
  // No PC lists yet: the first read still runs.
  bool pcListsPending() const { return pcLoad_ != nullptr && !pcListsLoaded_; }
  bool pcListsLoading() const { return pcLoad_ != nullptr; }
  // The read's thread has ended; its lists are taken when this object's thread next runs its
  // events.
  bool pcListReadEnded() const;
  // After the backend filed one message first in the PC InBox: when its writer tells that the file
  // is the one the lists were last made from with exactly one record put in front of its InBox,
  // that record alone is read and inserted (the others are renumbered; nothing else is read): 1.
  // 0 when the file
  // has not changed since (the later parts of a long message filed whole), -1 when only a full
  // load can tell what changed; the lists are then as they were.
  int takePcInBoxArrival();
  // The same in two steps, so the holders of the InBox can let go of it in between (each record
  // then takes its new number in place, not as a copy): the first reads the record and changes
  // nothing (1, 0 or -1 as above), the second puts a record read in front (or, for a message
  // filed at its date's place further in, there: readPcInBoxArrivalPlace).
  int readPcInBoxArrival();
  void takeReadPcInBoxArrival();
  // Where the record read goes in the InBox: 0 in front.
  qsizetype readPcInBoxArrivalPlace() const { return readArrival_.ready ? readArrival_.place : 0; }
  // After readPcInBoxArrival() answered -1: when a read of the whole list is under way, or
  // changes handed to the writer may stand between the lists and the file, the list is read after
  // them beside this thread (nothing here waits for the writer) and the arrival comes with
  // pcListsLoaded(): true. False when only a read now can tell.
  bool readPcListsAfterWrites();
  // Records of a PC box changed in a field or two (read, a state): each pair is a record as the
  // lists hold it (its "index" its place) and the same record changed. The held list and its
  // counts change at once; the file is changed in place, one record at a time, beside the main
  // thread, and the lists' print follows each write, so the next arrival is still taken as one
  // record. Answers how many records were held as given and changed.
  int changePcRecords(int box, const QList<QPair<QVariantMap, QVariantMap>> &changes);
  // Whether lists some service let go of are still being freed beside the main thread (for
  // benchmarks that measure from a settled heap).
  static bool listsBeingLetGo();
  // The same for records of `box` at `places` (their places in the held list), changed where they
  // lie: each for which `applies` answers true is changed by `change`, which keeps what the reader
  // added ("index", "username"). A record no one else holds is not copied, so a read mark over a
  // whole box costs no lasting memory. `changed` gets each record as changed. Answers how many.
  int changePcRecordsInPlace(int box, const QList<int> &places, const std::function<bool(const QVariantMap &)> &applies,
                             const std::function<void(QVariantMap &)> &change, QVariantList *changed = nullptr);
  // Records of a PC box taken out of it (a delete, a move into another box): each as the lists
  // hold it, with the box it goes to (-1: gone) and, for one moved, `moved` makes the record as
  // it is stored there from its stored form. The held lists and counts change at once (the
  // records behind those taken move up without being touched: pcPlaceOf); the file changes
  // beside the main thread, the records blanked where it lies and those moved put at the end of
  // their box. Answers how many records were taken; -1 when the lists held are not the file's
  // (not read yet, another file): the caller changes the file itself then.
  int takePcRecords(int box, const QVariantList &records, const QList<int> &destinations,
                    const std::function<QVariantMap(QVariantMap stored, int destination)> &moved);
  // Until every change handed over is in the file (or failed) and the print follows it, and a
  // read made after them is in (for tests and benchmarks: the program never waits for the writer).
  void waitForPcWrites();
  // At the program's end: until every change and save handed over (the card's too) is in the file (or failed).
  // Reads are not waited for (a long list's would hold the end), and nothing is read again.
  void writePcChangesBeforeEnd();
  bool pcWritesPending() const;
  // The memory card's list, whose records the controller holds: records changed (a read mark) or
  // taken out (a changed record an empty map) of a card box are written beside the main thread by
  // a writer of their own, as the PC's are (found at `places`, their places in the file, or the
  // nearest equal one; only their own text changes). The writer works on its own copies and the
  // path given: a card taken out meanwhile makes the write fail, told by cardWriteFailed().
  // Answers how many were handed over.
  int changeCardRecords(const QString &path, int box, const QList<QPair<QVariantMap, QVariantMap>> &records,
                        const QList<qsizetype> &places);
  // A record another writer put at the end of a PC box and told of (a draft the modem stored:
  // `done` the file it changed and the file it wrote): taken into the held lists alone, as a read
  // of the file gives it, when they are still the file it changed. False otherwise: the next load
  // reads the list.
  bool takeToldPcAppend(int box, const QVariantMap &stored, const ListFile::Replaced &done);
  // Records put at the end of a card box (a copy or move into the card), each in its stored form:
  // written beside the main thread by the card's writer, in turn with its other changes. Answers
  // how many were handed over.
  int appendCardRecords(const QString &path, int box, const QVariantList &stored);
  // Until every card change handed over is in the file (or failed): before the card's list is read
  // whole, and before the end.
  void waitForCardWrites();
  bool cardWritesPending() const;
  // The card's list as the controller read it (`identity`: the file it read). Each write of the
  // card's writer moves it on; a write that failed, or a file another writer changed, forgets it.
  void noteCardListRead(const QString &path, const ListFile::Identity &identity);
  // Whether the boxes the controller holds are the card list at `path` (or will be, once the
  // changes handed over are written): no read of it is needed.
  bool cardListHeld(const QString &path);
  // The card's list read again beside the window, once the card's writes handed over are in (a
  // write the card refused, a file another writer changed): told by cardListReadBeside(), taken
  // by takeCardListRead(). A read that a change handed over meanwhile may not hold is made again.
  void readCardListBeside(const QString &path);
  // The boxes a card's list holds, by their keys in the file.
  static const QStringList &cardBoxKeys();
  // The boxes of the last read made beside the window, with the file they came from, each named
  // and numbered as the PC's reader does it (the names themselves are the table's to ask); false
  // when none is in (or it is no longer the card's list).
  bool takeCardListRead(QVariantMap *dict);
  bool cardListReading() const { return cardRead_ != nullptr; }
  // Reloads the PC lists, then the cached list of the box (empty for a box the PC has not).
  QVariantList getAllPcListByBox(int box);
  void loadBoxInSIMList();
  QVariantList simInBoxList() const { return simInBoxList_; }
  QVariantList simOutBoxList() const { return simOutBoxList_; }
  QVariantList simDraftBoxList() const { return simDraftBoxList_; }
  // Writes a PC box: the file's other boxes, read fresh under the lock, are kept. Answers
  // whether the file was written; a missing file is created.
  bool writeMessagesToPC(const QVariantList &records, int box);
  bool writeMessagesToBox(int box, const QVariantList &records, const QString &path);
  // Sets the display names (the service has no phonebook: the number, or the recipients of a
  // flat draft) and "index" of every record.
  void setUserNameAndIndexToSMSBoxList(QVariantList &records, int box, int position) const;
  // The recipients of a text joined with the separator, each piece trimmed of nothing else.
  QString searchMultiPhoneNumber(const QString &numbers) const;
  static QString joinedNumbers(const QString &numbers, const QString &separator);
  // setUserNameAndIndexToSMSBoxList with the separator given: callable on any thread.
  static void nameAndIndex(QVariantList &records, int position, const QString &separator);
  bool saveBroadCastAsShortMessage(const QVariantMap &record);
  // Puts `record` first in a PC box beside the main thread (the list's whole text is copied);
  // the saves go one after another in the order given. Once one is written the lists take the
  // record alone, and `done` is called on this object's thread with whether it was written.
  void prependToPcBoxBeside(int box, const QVariantMap &record, std::function<void(bool written)> done);
  // Puts `record` at the end of a PC box beside the main thread, in turn with the saves handed to
  // prependToPcBoxBeside(): only the record's text is written into the list (ListFile::append),
  // and once it is in, the held lists take the record alone (a draft kept by a send into a
  // 100,000-message list costs one record). `done` is called on this object's thread with whether
  // it was written.
  void appendToPcBoxBeside(int box, const QVariantMap &record, std::function<void(bool written)> done);
  // Until every save handed to prependToPcBoxBeside() is written (or failed).
  void waitForPcPrepends();
  void backUpSmsListOfPcInbox(const QVariantList &records) { pcInBoxBackListBeforeRevNewSms_ = records; }
  QVariantList pcInBoxBackList() const { return pcInBoxBackListBeforeRevNewSms_; }
  int findNewSmsIndexInPCInBoxList(const QVariantList &records) const;

  // ---- delete and save request lists ----
  // Removes from the PC box the records the items name by "srcIndex" (the "index" of the last
  // load): each is found again by its content in the file read fresh under the lock, so a
  // message stored in between is neither lost nor deleted in its place.
  bool deleteSMSlist(const QVariantList &items, int box);
  void makeSimSmsDelList(const QVariantList &items, int box);
  QVariantList delSimSmsList() const { return delSimSmsList_; }
  void setDelSimSmsList(const QVariantList &list) { delSimSmsList_ = list; }
  void makeSaveSmsBySrcPos(int srcPos, int destPos, int srcBox, int srcIndex);
  QVariantList saveToList() const { return saveToList_; }

  // ---- unread lists ----
  static int getUnreadSMSCountFromSMSList(const QVariantList &records);
  static QVariantList getUnreadSMSInSMSlist(const QVariantList &records);
  // Refills and answers the unread list of position 0 or 1; an empty list for others. For the PC's
  // InBox as held, the kept list (keptPcUnread()).
  QVariantList getUnreadSMSInPos(int position, const QVariantList &inBox);
  // The PC InBox's unread list, kept as its records change and made with each read of the list
  // beside the window: nothing walked for it unless it was last made for a part of the box.
  // Entries of records read or taken out since may be null in it (unreadSMSListInPc() leaves them
  // out).
  const QVariantList &keptPcUnread();
  // The InBox's unread records from `number`, in the box's order (found through the numbers'
  // hashes kept beside the unread list, not by a look into each unread record).
  QVariantList pcUnreadFrom(const QString &number) const;
  // The InBox's unread data-usage messages (from the usage number, of either level), as held.
  QVariantList pcUnreadUsageMessages() const;
  QVariantList unreadSMSListInPc() const {
    compactUnreadInPc();
    return unreadSMSListInPc_;
  }
  // The same, with a null entry for each record read or taken out since it was last closed up:
  // for a look that passes over those, without the pass that closes it up.
  const QVariantList &pcUnreadEntries() const { return unreadSMSListInPc_; }
  bool hasPcUnread() const { return unreadSMSListInPc_.size() > unreadLetGo_; }
  QVariantList unreadSMSListInSim() const { return unreadSMSListInSim_; }
  bool checkPos(int position, int type) const;
  bool checkPCContainTypeSMS(int type) const;
  bool checkSIMContainTypeSMS(int type) const;

  // ---- special numbers ----
  QVariantMap getDictionaryContainsSpeicalNumberAndSpeicalStringWithPhoneNumber(const QString &number) const;
  QVariantMap getDictionaryContainsSpeicalNumberAndSpeicalString(const QString &text) const;

  // ---- data-usage messages: 0 at 75 %, 1 at 100 %, 2 none ----
  int checkFlowValueTypeBySmsPhoneNumber(const QString &number, const QString &text) const;
  bool checkSmsIsSevetyFivePercentFlowValueSmsByPhoneNumber(const QString &number, const QString &text) const;
  bool checkSmsIsOneHundredPercentFlowValueSmsByPhoneNumber(const QString &number, const QString &text) const;
  static bool string(const QString &text, const QString &sub) { return !sub.isEmpty() && text.contains(sub); }
  // Remembers the message in module "FlowValueSmsInfo" (created when absent); false when
  // nothing was written.
  bool saveFlowValueInfoIntoFileWithSmsContent(const QString &text, const QDateTime &date, int type);
  int getFlowValueInfoFromFile();
  QVariantMap flowValueSmsInfo() const { return flowValueSmsInfo_; }
  void clearFlowValueInfo();
  // The 22nd at 00:00 in the local zone after the arrival day read in that zone: of the same
  // month for days 1-21, of the next month (January of the next year after December) from the
  // 22nd. Invalid for an invalid date.
  static QDateTime deadlineForArrival(const QDateTime &arrival);
  QDateTime makeFlowValueSmsOverDueTime() const;
  bool checkIsOverdueByDate(const QDateTime &arrival) const;
  bool isOverDueFlowValueSms();
  bool checkIsValidFlowValueSmsBySMSContent(const QString &text, const QString &number, const QDateTime &received);
  bool checkSIMReceivedValidFlowValueSMS();
  int typeOfNewSms() const { return typeOfNewSms_; }
  void setTypeOfNewSms(int type) { typeOfNewSms_ = type; }
  // The application icon the expiry shows ("icon.icns.png" when a data-usage message expires).
  QString applicationIconName() const { return applicationIconName_; }

  // ---- purchase by SMS ----
  bool checkSMSIsPurChaseSMSBySmsPhoneNumber(const QString &number, const QString &text);
  void parseBroadBandListFromSMSContent(const QString &text);
  void parseConfigInformationFromSMSContent(const QString &text);
  QVariantMap processListOfRecharge() const { return processListOfRecharge_; }
  void setProcessListOfRecharge(const QVariant &table) { processListOfRecharge_ = table.toMap(); }
  QString processOfRechargeBySMS() const { return processOfRechargeBySMS_; }
  void setProcessOfRechargeBySMS(const QString &step) { processOfRechargeBySMS_ = step; }
  QString purchaseSMSContent() const { return purchaseSMSContent_; }
  void setPurchaseSMSContent(const QString &text) { purchaseSMSContent_ = text; }
  QString configSMSContent() const { return configSMSContent_; }
  void setConfigSMSContent(const QString &text) { configSMSContent_ = text; }
  QStringList broadBandList() const { return broadBandList_; }
  void setBroadBandList(const QStringList &list) { broadBandList_ = list; }

  // ---- flags ----
  int smsCurrentOperate() const { return smsCurrentOperate_; }
  void setSmsCurrentOperate(int operation) { smsCurrentOperate_ = operation; }
  bool sendingSMSInBackGround() const { return sendingSMSInBackGround_; }
  void setSendingSmsSMSInBackGroud(bool on) { sendingSMSInBackGround_ = on; }
  // Sets SMS/"noSendInfoWnd" when it differs and saves the settings.
  void setUnshowInfoWndWhenSendSmsByFlag(bool flag);
  void saveSendSuccessResultBySendCount(int sent, int ok);
  bool sendingSMSSuccess() const { return sendingSMSSuccess_; }
  void setSendingSMSSuccess(bool on) { sendingSMSSuccess_ = on; }
  bool bAlreadySendedCheckUsageSMS() const { return bAlreadySendedCheckUsageSMS_; }
  void setBAlreadySendedCheckUsageSMS(bool on) { bAlreadySendedCheckUsageSMS_ = on; }
  bool isShowCheckUsageRespondedSMS(const QString &number) const;

  // The PC boxes as last loaded, with their unread records and stored parts counted then.
  QVariantList pcList(int box) const;
  // The held PC lists are the file as it lies now (read, no read or write of them under way, the
  // file unchanged since): a record's place in a held box is its place in the file.
  bool pcListsAreTheFile() const;
  // A held PC record's "index" is its place as the box was last numbered (a full load); records
  // put in front since (arrivals, a sent message, a draft, numbered below 0) move the others down
  // without their records being touched. The place in the box of a record held now is its
  // "index" plus this shift; -1 for a record without one.
  int pcPlaceShift(int box) const { return placeShift_.value(box); }
  // Records taken out since (takePcRecords) move those behind them up: a place is the "index"
  // plus the shift less the records taken out in front of it.
  int pcPlaceOf(int box, const QVariantMap &record) const;
  // Whether a held record of `box` may stand anywhere but at its "index".
  bool pcPlacesMoved(int box) const { return pcPlaceShift(box) != 0 || !takenOut_.value(box).isEmpty(); }
  // Counts the loads of the PC lists: within one, a box's records change only in their state,
  // and a box grows in front (pcPlaceShift).
  quint64 pcListsGeneration() const { return pcGeneration_; }
  // Counts the changes of the held PC lists (any record changed, put in or taken out, any load):
  // what was made of a list stays true while this is the same.
  quint64 pcListsChanges() const { return pcChanges_; }
  SmsRecord::Counts pcCounts(int box) const { return pcCounts_.value(box); }
  int pcUnreadCount(int box) const { return pcCounts_.value(box).unread; }
  int pcStoredParts(int box) const { return pcCounts_.value(box).parts; }
  // The parts still unread in a box (a long message counts each of its parts).
  int pcUnreadParts(int box) const { return pcCounts_.value(box).unreadParts; }

signals:
  // The lists of a read started by startLoadingPcLists() are in place.
  void pcListsLoaded();
  // Records are taken out of a PC box (takePcRecords), the box closed up where it lies: whoever
  // holds a share of a PC box's list lets go of it at the first (or the whole list is copied for
  // it on the main thread), and takes the box back at the second. `places` are those taken out,
  // rising, as the box stood before. Both come at once, on the main thread, one after the other.
  void pcBoxClosingUp(int box, const QList<qsizetype> &places);
  void pcBoxClosedUp(int box, const QList<qsizetype> &places);
  // A change of the card's list could not be written (the card went, the disk refused it): the
  // records held are not the file's.
  void cardWriteFailed();
  // A change of the card's list the card refused while it stayed (full, read-only, its list not
  // writable): said once for a run of refusals (again only after a write went in); the file holds
  // what it held, and its list is read again beside the window at each.
  void cardWriteRefused();
  // The card's list read beside the window is in (takeCardListRead).
  void cardListReadBeside();
  // A change of the PC list its writer could not write (the file or its folder read-only, the
  // disk full, a lock that was not let go of before a read or the end): said once for a run of
  // refusals (again only after a write went in), and the lists are read again beside the window,
  // so that they show what the file holds (pcListsLoaded).
  void pcWriteRefused();

private:
  // A held PC box to change (counted in pcListsChanges), or nullptr.
  QVariantList *pcListRef(int box);
  QVariantList *pcListSlot(int box) const;

  QelPositionManager qelPositionManager_;
  SmsBoxTables boxTables_;
  QVariantList simInBoxList_, simOutBoxList_, simDraftBoxList_;
  QVariantList allPcInBoxList_, allPcOutBoxList_, allPcDraftBoxList_, deletedBoxList_, importantBoxList_,
      broadcastBoxList_;
  QVariantList delSimSmsList_;
  QVariantList saveToList_;
  QVariantList pcInBoxBackListBeforeRevNewSms_;
  QVariantMap flowValueSmsInfo_;
  QVariantMap flowValueSMsJudgeContionDic_;
  // The PC InBox's unread records themselves (shared with the held list), in the list's order.
  // A record changed in place is let go of here first (left as a null entry, taken out in one
  // pass once they are many or the list is asked for): the change then copies nothing.
  mutable QVariantList unreadSMSListInPc_;
  mutable qsizetype unreadLetGo_ = 0;
  // Whether the list above is the whole InBox's, not one made for a part of it.
  bool unreadWholeBox_ = true;
  // Beside it, entry for entry, a hash of each record's number: the unread messages of one number
  // (the recharge server's) are found in this array, not by a look into each record. Not entry for
  // entry (another size: records appended without it) it is made again when next asked.
  mutable QList<size_t> unreadNumbers_;
  static size_t unreadNumberKey(const QVariant &record);
  static QList<size_t> unreadNumberKeys(const QVariantList &unread);
  void setPcUnread(QVariantList unread);
  QVariantList unreadSMSListInSim_;
  void compactUnreadInPc() const;
  bool containsUnreadOfType(const QVariantList &unread, int type) const;
  // The entry of the unread list that holds `record` (at `place` in the InBox); -1 when none.
  qsizetype unreadEntryOf(int place, const QVariantMap &record) const;
  int typeOfNewSms_ = 2;
  QString phoneSeparator_;
  int smsCurrentOperate_ = 0;
  bool sendingSMSInBackGround_ = false;
  QVariantMap processListOfRecharge_;
  QString processOfRechargeBySMS_;
  QStringList broadBandList_;
  QString configSMSContent_;
  QString purchaseSMSContent_;
  bool sendingSMSSuccess_ = false;
  bool bAlreadySendedCheckUsageSMS_ = false;
  QString applicationIconName_;
  QString pcListsPath_;
  bool pcListsLoaded_ = false;
  QHash<int, SmsRecord::Counts> pcCounts_;
  // Records put in front of each box since it was numbered.
  QHash<int, int> placeShift_;
  // The "index" of each record taken out of a box since it was numbered, in order.
  QHash<int, QList<int>> takenOut_;
  // Records taken out are being written: the lists are ahead of the file, which is not read for
  // them (another writer's change is read once they are in).
  bool takingOut_ = false;
  quint64 pcGeneration_ = 0;
  quint64 pcChanges_ = 0;
  // What the PC lists were made from: the file's identity, and where its InBox's first record
  // goes, so an arrival its writer tells of is taken without reading the rest. `at` -1: no
  // arrival is taken without a full load.
  struct PcListPrint {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    qsizetype at = -1;
    bool sameFile(const PcListPrint &o) const {
      return size >= 0 && size == o.size && mtimeNs == o.mtimeNs && inode == o.inode;
    }
  };
  // What the PC lists were made from; an unchanged file is not parsed or named again.
  PcListPrint pcPrint_;
  static PcListPrint fileIdentity(const QString &path);
  // An arrival read, waiting to be put in front.
  struct ReadArrival {
    bool ready = false;
    QVariantMap record;
    PcListPrint print;
    qsizetype place = 0;
  };
  ReadArrival readArrival_;
  int readPcInBoxArrivalNow();
  void takePlacedPcInBoxArrival(ReadArrival &arrival);
  void countInBoxArrival(const ReadArrival &arrival);
  // Puts `record` into a held PC box at `place` and numbers it so that every record's place is
  // still told by its "index" (pcPlaceOf): in front, no other record is touched; further in, the
  // records on the shorter side of the place take their new numbers where they lie (the InBox's
  // unread list letting go of them meanwhile), never the whole box.
  void putPcRecordAt(int box, qsizetype place, QVariantMap record);
  // The record a prepend put first in a box other than the InBox, when the file is the lists'
  // own with that one record put in: taken alone (numbered in front, its counts and the print
  // following). False when only a full read can tell.
  bool takePcPrepend(const QString &path);
  // Such a record, read from the file as a write of ours found it (under the list's lock where
  // the write allows it): another writer's prepend the lists had not yet taken when ours went in.
  // Once ours is in, the file no longer tells of it, and only a full read could.
  struct SeenPrepend {
    bool ready = false;
    ListFile::Prepended told;
    QVariantMap record;
  };
  // What stands in `file` (the list's file as it is now) put there by the last prepend, when it is
  // one record in front of a box other than the InBox.
  static SeenPrepend seePcPrepend(const QString &path, const ListFile::Identity &file);
  // Taken as takePcPrepend() takes it, when the lists are still the file it was put into.
  bool takeSeenPcPrepend(const SeenPrepend &seen);
  bool takePrependedRecord(const ListFile::Prepended &told, const QVariantMap &record);
  // After a prepend of ours: the record alone, else the lists read again (beside the main thread
  // where the program reads them so).
  void followPcPrepend();
  // After an append of ours that went through: the record alone when the file it changed is the
  // lists' own (true), else false.
  bool takePcAppend(int box, const QVariantMap &record, const ListFile::Replaced &done);
  std::unique_ptr<QThreadPool> prepends_;
  // Saves handed to prependToPcBoxBeside() or appendToPcBoxBeside() not yet answered: a load
  // meanwhile leaves the lists as they are (each save's answer takes its record, or reads).
  int besideSaves_ = 0;
  // One read of the PC list: its boxes named and numbered, counted, and the file's print.
  struct PcLists {
    QString path;
    ListFile::ReadState state = ListFile::ReadState::Missing;
    PcListPrint print;
    std::array<QVariantList, 6> boxes;
    std::array<SmsRecord::Counts, 6> counts{};
    // The InBox's unread records (shared with it), in its order: made with the read, beside the
    // window, so that no one walks the box for them on the main thread.
    QVariantList unread;
    QList<size_t> unreadNumbers; // unreadNumberKey() of each
    // The last change in the file before it was read; later ones are put in afterwards.
    quint64 changesIn = 0;
  };
  static PcLists readPcLists(const QString &path, const QString &separator);
  void adoptPcLists(PcLists &&lists);
  QThread *pcLoad_ = nullptr;
  std::shared_ptr<PcLists> pcLoadedLists_; // what pcLoad_ fills
  // The read's lists taken on this thread (its thread has ended, or is waited for).
  void finishPcListRead();
  // The writer of changed records, and what was handed to it: a read of the whole list that
  // began before a change was written gets the change from here.
  struct PcWriter;
  struct SentChange {
    quint64 seq = 0;
    int box = 0;
    QList<QPair<QVariant, QVariantMap>> records; // as held (the map, or packed: smsservice::heldForm), changed
    QList<qsizetype> places;                     // of each record in the box when it was changed
    // Records put at the end of other boxes (as held), before the change: a move's other half.
    // A record changed into an empty map is taken out.
    QList<QPair<int, QVariantList>> appends;
  };
  std::shared_ptr<PcWriter> writer_;
  // The same writer for the memory card's list: what it did moves the card list's print on.
  std::shared_ptr<PcWriter> cardWriter_;
  QString cardPath_;
  ListFile::Identity cardPrint_;
  // Refused writes one after another are one trouble, told once: a run of them ends only with a
  // write that went in, and the next refusal is news again. One for each writer.
  struct RefusalRun {
    // A write given up on: true when it opens a run (the one to tell).
    bool refused() { return !std::exchange(refusing_, true); }
    void wrote() { refusing_ = false; }

  private:
    bool refusing_ = false;
  };
  RefusalRun cardRefusals_;
  struct CardRead;
  std::shared_ptr<CardRead> cardRead_, cardReadIn_;
  void takeCardListReadBeside(const std::shared_ptr<CardRead> &read);
  bool cardReadAgain_ = false;
  void takeCardWrites();
  // The card's writer, made when first wanted.
  PcWriter &cardWriter();
  // A writer thread whose answers are taken on this service's thread by `take`.
  std::shared_ptr<PcWriter> newWriter(void (SmsService::*take)());
  QList<SentChange> sent_;
  qsizetype letSinceHandBack_ = 0; // records of written changes since memory was last handed back
  qsizetype writtenInPass_ = 0;    // the same since the writer was last idle with nothing held
  void takePcWrites();
  // The PC writer's run of refusals, and the last refused change's number: a read that did not
  // begin after it is made again.
  RefusalRun pcRefusals_;
  quint64 pcRefusedSeq_ = 0;
  // The lists read again once a write was refused, beside the window where the program reads so.
  void readPcListsAfterRefusal();
  int handOverPcChange(const QString &path, SentChange &&sent);
  void tellWriterPrint();
  // Puts the changes into a read that did not see them, all in one pass over what they name.
  static void reapply(PcLists &lists, const QList<SentChange> &changes);
};
