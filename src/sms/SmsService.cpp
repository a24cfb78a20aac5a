#include "SmsService.h"
#include "SmsServiceDetail.h"

#include "ConfigManager.h"
#include "ConfigService.h"
#include "FirstPaintWatch.h"
#include "ListFile.h"
#include "Plist.h"
#include "PlistList.h"
#include "SafeFile.h"
#include "SmsRecord.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
SmsService *g_installed = nullptr;
// A read left running as the program ends, held here until the process goes.
QThread *g_readLeftRunning = nullptr;
} // namespace

namespace smsservice {

bool &loadInBackground() {
  static bool on = false;
  return on;
}

std::function<void()> &writerGate() {
  static std::function<void()> gate;
  return gate;
}

void letGo(std::vector<QVariantList> lists) {
  qsizetype records = 0;
  for (const QVariantList &list : lists)
    records += list.size();
  letGoOf(std::make_shared<std::vector<QVariantList>>(std::move(lists)), records, records >= kHandBackFrom);
}

void letGoOf(std::shared_ptr<void> held, qsizetype records, bool handBack) {
  // Freeing costs the main thread about 4 ms per 1,000 records: a few thousand are let go where
  // they are, more beside it (handed back to the system when asked).
  if (records < 2000)
    return;
  if (!QCoreApplication::instance()) {
    static auto *const leftForTheEnd = new std::vector<std::shared_ptr<void>>;
    leftForTheEnd->push_back(std::move(held));
    return;
  }
  ++lettingGo();
  lettingGoPool().start([held = std::move(held), handBack]() mutable {
    held.reset();
#ifdef __GLIBC__
    if (handBack)
      malloc_trim(0);
#else
    Q_UNUSED(handBack);
#endif
    --lettingGo();
  });
}

QThreadPool &lettingGoPool() {
  // One thread, so that things are let go of in the order they were handed over: memory is
  // handed back, and said to be, after everything let go before it. Never destroyed: a task may
  // still run as the program ends.
  static QThreadPool *const pool = [] {
    auto *made = new QThreadPool;
    made->setMaxThreadCount(1);
    return made;
  }();
  return *pool;
}

std::atomic<int> &lettingGo() {
  static std::atomic<int> running{0};
  return running;
}

void handBackFreedMemory(qsizetype written) {
#ifdef __GLIBC__
  if (QCoreApplication::instance())
    lettingGoPool().start([written] {
      malloc_trim(0);
      qInfo().noquote()
          << QStringLiteral("SMS: %1 changed messages written to the PC list, memory handed back").arg(written);
    });
#else
  Q_UNUSED(written);
#endif
}

bool isPcBox(int box) {
  return std::find(std::begin(kPcBoxes), std::end(kPcBoxes), box) != std::end(kPcBoxes);
}

// A record of the file seen as the lists' records are compared (without what the reader adds),
// and a changed record written over it with the keys the reader replaces kept as the file had
// them.
ListFile::Fitting fileFitting() {
  ListFile::Fitting fitting;
  fitting.compared = [](const QVariant &element) -> QVariant {
    return element.typeId() == QMetaType::QVariantMap ? QVariant(storedForm(element.toMap())) : element;
  };
  fitting.written = [](const QVariant &element, const QVariant &value) -> QVariant {
    const QVariantMap old = element.toMap();
    QVariantMap record = value.toMap();
    for (const QString &key : {QStringLiteral("index"), QStringLiteral("username")})
      if (old.contains(key))
        record.insert(key, old.value(key));
    const QString kSummary = QStringLiteral("concatSmsInfo"), kName = QStringLiteral("username");
    const QVariantMap oldSummary = old.value(kSummary).toMap();
    if (oldSummary.contains(kName)) {
      QVariantMap summary = record.value(kSummary).toMap();
      summary.insert(kName, oldSummary.value(kName));
      record.insert(kSummary, summary);
    }
    return record;
  };
  return fitting;
}

bool sameHeld(const QVariantMap &a, const QVariantMap &b) {
  return a.isSharedWith(b) || storedForm(a) == storedForm(b);
}

QVariantMap heldForm(const QVariant &was) {
  if (was.metaType() == QMetaType::fromType<PackedRecord>())
    return static_cast<const PackedRecord *>(was.constData())->unpacked();
  return was.toMap();
}
} // namespace smsservice

using namespace smsservice;

SmsService *SmsService::sharedSmsService() {
  if (g_installed)
    return g_installed;
  static SmsService service;
  return &service;
}

bool SmsService::listsBeingLetGo() {
  return lettingGo().load() > 0;
}

void SmsService::setSharedSmsService(SmsService *service) {
  g_installed = service;
}

SmsService::SmsService(QObject *parent) : QelServiceBase(parent) {
  qelPositionManagerInit();
  phoneSeparator_ = loadDefaultPhoneSeparator();
  if (ConfigService *config = ConfigService::sharedConfigService())
    flowValueSMsJudgeContionDic_ = config->readFlowValueSMSJudgeCondition().toMap();
  if (loadInBackground()) {
    // Made now, so that everything sees the lists as on their way, but started only once the
    // window has been drawn (releasePcListRead), or after a moment without a window.
    startLoadingPcLists(false);
    QTimer::singleShot(FirstPaintWatch::kFallbackMs, this, [this] { releasePcListRead(); });
  } else
    loadBoxinPCList();
  boxStrMapInit();
  broadBandList_ = {QStringLiteral("ON VOL100MB"), QStringLiteral("ON VOL500MB"), QStringLiteral("ON VOL1GB"),
                    QStringLiteral("ON VOL5GB")};
  if (ConfigService *config = ConfigService::sharedConfigService())
    setProcessListOfRecharge(config->readPurchaseProcessList());
}

SmsService::~SmsService() {
  // Changes handed over are written before the service goes.
  waitForPcPrepends();
  writer_.reset();
  cardWriter_.reset();
  // The read works on its own copies; it is let finish, and its lists go with it. At the
  // program's end (its event loop gone) it is not waited for unless it was told to stop: it
  // writes nothing, and a long list's read would hold the end for many seconds.
  if (pcLoad_ && !QCoreApplication::instance() && pcLoad_->isRunning() && !Plist::listReadsAbandoned()) {
    g_readLeftRunning = std::exchange(pcLoad_, nullptr);
  }
  if (pcLoad_) {
    pcLoad_->wait();
    delete pcLoad_;
  }
  std::vector<QVariantList> held;
  for (int box : kPcBoxes)
    held.push_back(std::exchange(*pcListRef(box), {}));
  held.push_back(std::exchange(unreadSMSListInPc_, {}));
  held.push_back(std::exchange(pcInBoxBackListBeforeRevNewSms_, {}));
  letGo(std::move(held));
}

void SmsService::setPcWriterGateForTesting(std::function<void()> gate) {
  writerGate() = std::move(gate);
}

void SmsService::setLoadsPcListsInBackground(bool on) {
  loadInBackground() = on;
}

bool SmsService::loadsPcListsInBackground() {
  return loadInBackground();
}

QString SmsService::loadDefaultPhoneSeparator() const {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  const QString separator =
      config ? config->getConfigurationByModule(QStringLiteral("DefaultPhoneSeparator")).toString() : QString();
  return separator.isEmpty() ? QStringLiteral(";") : separator;
}

QVariantList *SmsService::pcListRef(int box) {
  QVariantList *list = pcListSlot(box);
  if (list)
    ++pcChanges_;
  return list;
}

QVariantList *SmsService::pcListSlot(int box) const {
  auto *self = const_cast<SmsService *>(this);
  switch (box) {
  case InBox:
    return &self->allPcInBoxList_;
  case OutBox:
    return &self->allPcOutBoxList_;
  case DraftBox:
    return &self->allPcDraftBoxList_;
  case DeletedBox:
    return &self->deletedBoxList_;
  case ImportantBox:
    return &self->importantBoxList_;
  case BroadCastBox:
    return &self->broadcastBoxList_;
  default:
    return nullptr;
  }
}

QVariantList SmsService::pcList(int box) const {
  const QVariantList *list = pcListSlot(box);
  return list ? *list : QVariantList();
}

QVariantList SmsService::readPCListWithBox(int box) const {
  if (!isPcBox(box))
    return {};
  return SmsListFiles::readBox(SmsListFiles::pathOfPosition(AT_PC), box);
}

QVariantList SmsService::getPCBoxListWithBox(int box) const {
  QVariantList list = readPCListWithBox(box);
  setUserNameAndIndexToSMSBoxList(list, box, AT_PC);
  return list;
}

void SmsService::loadBoxInSIMList() {
  QVariantMap dict;
  ListFile::read(SmsListFiles::pathOfPosition(AT_SIM), &dict);
  simInBoxList_ = dict.value(QStringLiteral("InBox")).toList();
  simOutBoxList_ = dict.value(QStringLiteral("OutBox")).toList();
  simDraftBoxList_ = dict.value(QStringLiteral("DraftBox")).toList();
}

bool SmsService::writeMessagesToPC(const QVariantList &records, int box) {
  return writeMessagesToBox(box, records, SmsListFiles::pathOfPosition(AT_PC));
}

bool SmsService::writeMessagesToBox(int box, const QVariantList &records, const QString &path) {
  // Delivery reports live in a file of their own, never in a list file.
  if (path.isEmpty() || box == DELIVERY_REPORTBOX || getBoxStrWithBox(box).isEmpty())
    return false;
  QVariantList stored;
  stored.reserve(records.size());
  for (const QVariant &record : records)
    stored.append(storedForm(record.toMap()));
  return SmsListFiles::writeBox(path, box, stored);
}

void SmsService::setUserNameAndIndexToSMSBoxList(QVariantList &records, int /*box*/, int position) const {
  nameAndIndex(records, position, phoneSeparator_);
}

void SmsService::nameAndIndex(QVariantList &records, int position, const QString &separator) {
  const QString kSummary = QStringLiteral("concatSmsInfo"), kName = QStringLiteral("username"),
                kNumber = QStringLiteral("mobilephone");
  for (qsizetype i = 0; i < records.size(); ++i) {
    // The list lets go of the record while it changes: one held nowhere else changes in place.
    QVariantMap record = records.at(i).toMap();
    records[i] = QVariant();
    // A flat record (a PC draft, a saved broadcast, or either moved to the DeletedBox or
    // ImportantBox) stays flat: a summary added here would hide its text and number from every
    // reader and from the search that finds it again in the file.
    if (SmsRecord::isFlat(record)) {
      if (!isSimOrMeWithPosition(position))
        record.insert(kName, joinedNumbers(record.value(kNumber).toString(), separator));
    } else {
      QVariantMap summary = record.take(kSummary).toMap();
      summary.insert(kName, summary.value(kNumber).toString());
      record.insert(kSummary, summary);
    }
    record.insert(QStringLiteral("index"), int(i));
    records[i] = record;
  }
}

QString SmsService::searchMultiPhoneNumber(const QString &numbers) const {
  return joinedNumbers(numbers, phoneSeparator_);
}

QString SmsService::joinedNumbers(const QString &numbers, const QString &separator) {
  if (numbers.isEmpty())
    return QStringLiteral("");
  const QStringList pieces = numbers.split(separator, Qt::SkipEmptyParts);
  return pieces.join(separator);
}

bool SmsService::saveBroadCastAsShortMessage(const QVariantMap &record) {
  const bool written =
      SmsListFiles::insertIntoBox(SmsListFiles::pathOfPosition(AT_PC), BroadCastBox, storedForm(record), true);
  loadBoxinPCList();
  return written;
}

int SmsService::findNewSmsIndexInPCInBoxList(const QVariantList &records) const {
  auto byIndexDescending = [](QVariantList list) {
    std::stable_sort(list.begin(), list.end(), [](const QVariant &a, const QVariant &b) {
      return a.toMap().value(QStringLiteral("index")).toInt() > b.toMap().value(QStringLiteral("index")).toInt();
    });
    return list;
  };
  const QVariantList now = byIndexDescending(records), before = byIndexDescending(pcInBoxBackListBeforeRevNewSms_);
  qsizetype i = 0;
  for (; i < now.size() && i < before.size(); ++i)
    if (storedForm(now.at(i).toMap()) != storedForm(before.at(i).toMap()))
      break;
  return i < now.size() ? pcPlaceOf(InBox, now.at(i).toMap()) : -1;
}

bool SmsService::deleteSMSlist(const QVariantList &items, int box) {
  if (!isPcBox(box))
    return false;
  // What the user saw: the records of the last load named by their "index".
  const QVariantList shown = pcList(box);
  QList<QVariantMap> doomed;
  for (const QVariant &item : items) {
    const int index = item.toMap().value(QStringLiteral("srcIndex")).toInt();
    for (const QVariant &record : shown) {
      if (pcPlaceOf(box, record.toMap()) == index) {
        doomed.append(storedForm(record.toMap()));
        break;
      }
    }
  }
  const QString key = smsBoxNames().at(box);
  const bool written = ListFile::update(SmsListFiles::pathOfPosition(AT_PC), [&](QVariantMap &dict) {
    QVariantList list = dict.value(key).toList();
    for (const QVariantMap &gone : doomed) {
      for (qsizetype i = 0; i < list.size(); ++i) {
        if (storedForm(list.at(i).toMap()) == gone) {
          list.removeAt(i);
          break;
        }
      }
    }
    dict.insert(key, list);
    return true;
  });
  loadBoxinPCList();
  return written;
}

void SmsService::makeSimSmsDelList(const QVariantList &items, int box) {
  delSimSmsList_.clear();
  for (qsizetype i = items.size() - 1; i >= 0; --i) {
    QVariantMap entry;
    entry.insert(QStringLiteral("pos"), AT_SIM);
    entry.insert(QStringLiteral("box"), box);
    entry.insert(QStringLiteral("index"), items.at(i).toMap().value(QStringLiteral("srcIndex")));
    delSimSmsList_.append(entry);
  }
}

void SmsService::makeSaveSmsBySrcPos(int srcPos, int destPos, int srcBox, int srcIndex) {
  QVariantMap entry;
  entry.insert(QStringLiteral("srcPos"), srcPos);
  entry.insert(QStringLiteral("destPos"), destPos);
  entry.insert(QStringLiteral("srcBox"), srcBox);
  entry.insert(QStringLiteral("srcIndex"), srcIndex);
  saveToList_ = {entry};
}

int SmsService::getUnreadSMSCountFromSMSList(const QVariantList &records) {
  return SmsRecord::unreadCount(records);
}

QVariantList SmsService::getUnreadSMSInSMSlist(const QVariantList &records) {
  QVariantList unread;
  for (const QVariant &record : records)
    if (SmsRecord::isUnread(record.toMap()))
      unread.append(record);
  return unread;
}

QVariantList SmsService::getUnreadSMSInPos(int position, const QVariantList &inBox) {
  if (position == AT_PC) {
    // The held InBox: its unread list is kept as its records change, so nothing is walked (a pass
    // over a million records on the main thread at every arrival, read of the lists and recharge
    // message). Any other list (the messages of one card) is walked.
    if (pcListsLoaded_ && inBox.isSharedWith(*pcListSlot(InBox)))
      return keptPcUnread();
    unreadWholeBox_ = false;
    setPcUnread(getUnreadSMSInSMSlist(inBox));
    unreadLetGo_ = 0;
    return unreadSMSListInPc_;
  }
  if (position == AT_SIM) {
    unreadSMSListInSim_ = getUnreadSMSInSMSlist(inBox);
    return unreadSMSListInSim_;
  }
  return {};
}

bool SmsService::checkPos(int position, int type) const {
  if (position == AT_PC)
    return checkPCContainTypeSMS(type);
  if (position == AT_SIM)
    return checkSIMContainTypeSMS(type);
  return false;
}

const QVariantList &SmsService::keptPcUnread() {
  if (!unreadWholeBox_) {
    // Made for a part of the box (the card's messages) since: made for all of it again.
    setPcUnread(getUnreadSMSInSMSlist(*pcListSlot(InBox)));
    unreadWholeBox_ = true;
  }
  // Closed up once half of it is let go of, as after read marks: not once per read.
  if (unreadLetGo_ > 0 && unreadLetGo_ * 2 >= unreadSMSListInPc_.size())
    compactUnreadInPc();
  return unreadSMSListInPc_;
}

void SmsService::compactUnreadInPc() const {
  if (unreadLetGo_ == 0)
    return;
  // The numbers' hashes go with their entries while they stand entry for entry.
  const bool paired = unreadNumbers_.size() == unreadSMSListInPc_.size();
  qsizetype kept = 0;
  for (qsizetype i = 0; i < unreadSMSListInPc_.size(); ++i) {
    if (unreadSMSListInPc_.at(i).isNull())
      continue;
    if (kept != i) {
      unreadSMSListInPc_[kept] = std::move(unreadSMSListInPc_[i]);
      if (paired)
        unreadNumbers_[kept] = unreadNumbers_.at(i);
    }
    ++kept;
  }
  unreadSMSListInPc_.resize(kept);
  if (paired)
    unreadNumbers_.resize(kept);
  else
    unreadNumbers_.clear();
  unreadLetGo_ = 0;
}

size_t SmsService::unreadNumberKey(const QVariant &record) {
  return record.typeId() == QMetaType::QVariantMap
             ? qHash(SmsRecord::number(*static_cast<const QVariantMap *>(record.constData())))
             : 0;
}

QList<size_t> SmsService::unreadNumberKeys(const QVariantList &unread) {
  QList<size_t> keys;
  keys.reserve(unread.size());
  for (const QVariant &record : unread)
    keys.append(unreadNumberKey(record));
  return keys;
}

void SmsService::setPcUnread(QVariantList unread) {
  unreadNumbers_ = unreadNumberKeys(unread);
  unreadSMSListInPc_ = std::move(unread);
  unreadLetGo_ = 0;
}

QVariantList SmsService::pcUnreadFrom(const QString &number) const {
  if (unreadNumbers_.size() != unreadSMSListInPc_.size())
    unreadNumbers_ = unreadNumberKeys(unreadSMSListInPc_);
  const size_t key = qHash(number);
  QVariantList found;
  for (qsizetype i = 0; i < unreadNumbers_.size(); ++i) {
    if (unreadNumbers_.at(i) != key)
      continue;
    const QVariant &record = unreadSMSListInPc_.at(i);
    if (record.typeId() == QMetaType::QVariantMap &&
        SmsRecord::number(*static_cast<const QVariantMap *>(record.constData())) == number)
      found.append(record);
  }
  return found;
}

qsizetype SmsService::unreadEntryOf(int place, const QVariantMap &record) const {
  // The list is in the InBox's order: the first entry at `place` or after it, found by halves
  // (entries let go of are passed over).
  const QVariantList &list = unreadSMSListInPc_;
  qsizetype lo = 0, hi = list.size();
  while (lo < hi) {
    const qsizetype mid = lo + (hi - lo) / 2;
    qsizetype at = mid;
    while (at < hi && list.at(at).isNull())
      ++at;
    if (at == hi) {
      hi = mid;
      continue;
    }
    if (pcPlaceOf(InBox, list.at(at).toMap()) < place)
      lo = at + 1;
    else
      hi = mid;
  }
  while (lo < list.size() && list.at(lo).isNull())
    ++lo;
  return lo < list.size() && list.at(lo).toMap().isSharedWith(record) ? lo : -1;
}

bool SmsService::containsUnreadOfType(const QVariantList &unread, int type) const {
  // Only a message from the data-usage number is of the usage kinds: the others are told by their
  // number alone, and with no such number set every unread message is an ordinary one (asked at
  // every arrival and read mark with the status item refreshed: a third of a million records'
  // texts looked into each time).
  const QString phone = flowValueSMsJudgeContionDic_.value(QStringLiteral("FlowValueSMS_PhoneNumber")).toString();
  if (phone.isEmpty())
    return type == 2 && std::any_of(unread.cbegin(), unread.cend(), [](const QVariant &r) { return !r.isNull(); });
  for (const QVariant &r : unread) {
    if (r.typeId() != QMetaType::QVariantMap)
      continue;
    const QVariantMap &record = *static_cast<const QVariantMap *>(r.constData());
    const QString number = SmsRecord::number(record);
    const int kind = number != phone ? 2 : checkFlowValueTypeBySmsPhoneNumber(number, SmsRecord::text(record));
    if (kind == type)
      return true;
  }
  return false;
}

bool SmsService::checkPCContainTypeSMS(int type) const {
  const QString phone = flowValueSMsJudgeContionDic_.value(QStringLiteral("FlowValueSMS_PhoneNumber")).toString();
  if (phone.isEmpty())
    return containsUnreadOfType(unreadSMSListInPc_, type);
  // Only the data-usage number's messages are looked into, found by their numbers' hashes: a look
  // into each unread record's number cost 40-60 ms per kind at a million messages.
  if (unreadNumbers_.size() != unreadSMSListInPc_.size())
    unreadNumbers_ = unreadNumberKeys(unreadSMSListInPc_);
  const size_t key = qHash(phone);
  for (qsizetype i = 0; i < unreadNumbers_.size(); ++i) {
    const QVariant &r = unreadSMSListInPc_.at(i);
    if (r.typeId() != QMetaType::QVariantMap)
      continue;
    if (unreadNumbers_.at(i) != key) {
      if (type == 2)
        return true; // another number's message: an ordinary one
      continue;
    }
    if (containsUnreadOfType({r}, type))
      return true;
  }
  return false;
}

bool SmsService::checkSIMContainTypeSMS(int type) const {
  return containsUnreadOfType(unreadSMSListInSim_, type);
}

void SmsService::setUnshowInfoWndWhenSendSmsByFlag(bool flag) {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!config)
    return;
  const QString module = QStringLiteral("SMS"), key = QStringLiteral("noSendInfoWnd");
  const QVariant current = config->getConfigurationByModuleAndKey(module, key);
  if (current.isValid() && current.toBool() == flag)
    return;
  if (!config->getConfigurationByModule(module).isValid())
    config->setConfigurationByModule(module, QVariantMap());
  config->setConfigurationByModuleKeyAndValue(module, key, flag);
  config->writeToFile();
}

void SmsService::saveSendSuccessResultBySendCount(int sent, int ok) {
  if (sent == ok)
    sendingSMSSuccess_ = true;
  else if (ok < sent)
    sendingSMSSuccess_ = false;
}

bool SmsService::isShowCheckUsageRespondedSMS(const QString &number) const {
  ConfigService *config = ConfigService::sharedConfigService();
  if (!config)
    return false;
  const QString toNumber = config->readSpecialSMSConfig().toMap().value(QStringLiteral("TO_NUMBER")).toString();
  return !toNumber.isEmpty() && number == toNumber && bAlreadySendedCheckUsageSMS_ &&
         config->isNotShowNewSMSWndWithCertainContent();
}
