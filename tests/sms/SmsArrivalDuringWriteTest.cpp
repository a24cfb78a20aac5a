// A message the modem files on the PC while the program writes the list is never lost. A read
// mark of a large list changes the list's bytes where they lie (the list is not copied, its lock
// is held a moment), and an arrival that meets the lock held by a long write waits in a queue
// kept on disk beside the list, even past the backend's end, and is filed and announced once the
// lock is free.
#include "Plist.h"
#include "SafeFile.h"
#include "SimulatedModem.h"
#include "SmsArrivals.h"
#include "SmsPcListFixture.h"
#include "SmsRecord.h"
#include "SmsStore.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The sanitizer build walks the same road with a fifth of the list, within a test's time.
constexpr int kLarge = testsupport::kUnderAsan ? 20000 : 100000;

// Another writer's lock on the list for as long as the object lives: a long write of the list.
class HeldLock {
public:
  explicit HeldLock(const QString &path) {
    fd_ = ::open(QFile::encodeName(path + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
  }
  ~HeldLock() { release(); }
  void release() {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }
  bool locked() const { return locked_; }

private:
  int fd_ = -1;
  bool locked_ = false;
};

class ArrivalDuringWrite : public SmsPcListFixture {
protected:
  std::unique_ptr<SimulatedModem> modem;
  QList<SmsArrivalRecord> announced;
  // The InBox's first record when the backend told the lists rewritten on its own (768/95, 0).
  QVariantList rewritten;

  void SetUp() override {
    SmsPcListFixture::SetUp();
    qputenv("QEL_MODEMLIST_DIR", modemList.toLocal8Bit());
  }
  void TearDown() override {
    modem.reset();
    qunsetenv("QEL_MODEMLIST_DIR");
    SmsPcListFixture::TearDown();
  }
  // The modem with its SIM ready, filing arrivals on the PC.
  void startModem() {
    modem = std::make_unique<SimulatedModem>(
        QVariantMap{{"SIM", QVariantMap{{"State", "Ready"}}}, {"SMS", QVariantMap{{"ReceivePosition", 0}}}});
    QObject::connect(modem.get(), &Modem::packageOut, [this](const UIMsg &m) {
      if (m.majorId == 768 && m.minorId == 101)
        announced << SmsArrivalRecord::decode(m.payload());
      if (m.majorId == 768 && m.minorId == 95 && m.wordAt(0) == 0)
        rewritten << firstInFile();
    });
    modem->programAppeared();
  }
  QString queuePath() const { return pcPath() + ".arrivals"; }
  SmsStore *store() const { return SmsStore::of(*modem); }
  QVariantMap firstInFile() const {
    QVariantMap dict;
    ListFile::read(pcPath(), &dict);
    return dict.value("InBox").toList().value(0).toMap();
  }
};

TEST_F(ArrivalDuringWrite, AReadMarkChangesTheListInPlaceAndAnArrivalMeetingALongWriteIsFiledAfterIt) {
  writeList(kLarge, [](int) { return true; }, {});
  startService();
  ASSERT_EQ(service->pcList(InBox).size(), kLarge);
  startModem();

  // A read mark: the bytes of the records read change where they lie, the list is not copied.
  const ListFile::Identity before = ListFile::identityOf(pcPath());
  QList<QPair<QVariantMap, QVariantMap>> changes;
  for (int at : {0, 12, kLarge / 2}) {
    QVariantMap record = service->pcList(InBox).at(at).toMap();
    const QVariantMap held = record;
    ASSERT_TRUE(SMSController::readNewMessage(record));
    changes.append({held, record});
  }
  ASSERT_EQ(service->changePcRecords(InBox, changes), 3);
  service->waitForPcWrites();
  const ListFile::Identity after = ListFile::identityOf(pcPath());
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.size, before.size);
  EXPECT_NE(after.mtimeNs, before.mtimeNs);

  // A message arrives while another write holds the list: it waits, and nothing is announced
  // before it is in the list.
  SmsArrivals *arrivals = SmsArrivals::of(*modem);
  SmsStore *store = SmsStore::of(*modem);
  ASSERT_TRUE(arrivals && store);
  {
    HeldLock writing(pcPath());
    ASSERT_TRUE(writing.locked());
    EXPECT_EQ(arrivals->deliver("+15559999", "during the write", 0), 1);
    EXPECT_EQ(arrivals->deliver("+15559998", "right after it", 0), 1);
    EXPECT_EQ(store->queuedArrivals(), 2);
    EXPECT_TRUE(QFile::exists(queuePath()));
    EXPECT_TRUE(announced.isEmpty());
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return announced.size() == 2; }));
  EXPECT_EQ(announced.at(0).number, "+15559999");
  EXPECT_EQ(announced.at(0).position, AT_PC);
  EXPECT_EQ(store->queuedArrivals(), 0);
  EXPECT_FALSE(QFile::exists(queuePath()));
  // Filed in the order they came: the later one first in the InBox.
  EXPECT_EQ(SmsRecord::number(firstInFile()), "+15559998");
  service->loadBoxinPCList();
  ASSERT_EQ(service->pcList(InBox).size(), kLarge + 2);
  EXPECT_EQ(SmsRecord::text(service->pcList(InBox).at(1).toMap()), "during the write");
  expectSameAsFreshLoad("after the arrivals");

  // The backend ends while a message waits: the next one files it once its SIM is ready.
  {
    HeldLock writing(pcPath());
    EXPECT_EQ(arrivals->deliver("+15559997", "kept over the end", 0), 1);
    modem.reset();
  }
  EXPECT_TRUE(QFile::exists(queuePath()));
  startModem();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !QFile::exists(queuePath()); }));
  EXPECT_EQ(SmsRecord::text(firstInFile()), "kept over the end");
}

// The backend may end at any point of an arrival's filing: before the list was written (the
// message is only in the queue), or after the list's write and before the queue's (it is in
// both). Either way the next run has it in the list once.
TEST_F(ArrivalDuringWrite, AnArrivalLeftInTheQueueIsFiledOnceWhereverTheEndCameInItsFiling) {
  struct Case {
    const char *name;
    bool listWritten;
  };
  for (const Case &c : {Case{"before the list was written", false}, Case{"after the list was written", true}}) {
    SCOPED_TRACE(c.name);
    writeList(50, [](int) { return false; }, {});
    const QVariantMap arrival = arrivalRecord(1);
    ASSERT_TRUE(SafeFile::writeAtomically(
        queuePath(), Plist::toXml(QVariantList{QVariantMap{{"record", arrival}, {"position", 0}}})));
    if (c.listWritten) {
      ASSERT_TRUE(ListFile::prepend(pcPath(), "InBox", arrival));
    }
    rewritten.clear();
    announced.clear();
    startModem();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QFile::exists(queuePath()); }));
    QVariantMap dict;
    ListFile::read(pcPath(), &dict);
    const QVariantList inBox = dict.value("InBox").toList();
    EXPECT_EQ(inBox.size(), 51);
    EXPECT_EQ(inBox.count(arrival), 1);
    EXPECT_EQ(inBox.first(), arrival);
    // Nobody announces it (the run that took it has ended): the program, which may have read
    // the list before it was in, is told to read it again, once it is in.
    EXPECT_EQ(rewritten, QVariantList{arrival});
    EXPECT_TRUE(announced.isEmpty());
    // A later arrival queues behind nothing and is filed in front of it.
    EXPECT_EQ(SmsArrivals::of(*modem)->deliver("+15550123", "next", 0), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return store()->queuedArrivals() == 0; }));
    EXPECT_EQ(SmsRecord::text(firstInFile()), "next");
    modem.reset();
  }
}

// Arrivals that wait while the list is written are filed together, in one write of the list: by
// the time the first of them is announced every one is in the list, in the order they came.
TEST_F(ArrivalDuringWrite, ArrivalsThatWaitedAreFiledInOneWrite) {
  writeList(50, [](int) { return false; }, {});
  startModem();
  int inListAtFirstAnnouncement = -1;
  QObject::connect(modem.get(), &Modem::packageOut, [&](const UIMsg &m) {
    if (m.majorId != 768 || m.minorId != 101 || inListAtFirstAnnouncement >= 0)
      return;
    QVariantMap dict;
    ListFile::read(pcPath(), &dict);
    inListAtFirstAnnouncement = int(dict.value("InBox").toList().size()) - 50;
  });
  SmsArrivals *arrivals = SmsArrivals::of(*modem);
  {
    HeldLock writing(pcPath());
    ASSERT_TRUE(writing.locked());
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(arrivals->deliver(QStringLiteral("+1555020%1").arg(i), QStringLiteral("waited %1").arg(i), 0), 1);
    EXPECT_EQ(store()->queuedArrivals(), 4);
    // No filing under way when the list is let go: one that took fewer of them before the last
    // came would file those alone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return store()->waitingForTheList(); }));
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return announced.size() == 4; }));
  EXPECT_EQ(inListAtFirstAnnouncement, 4);
  EXPECT_FALSE(QFile::exists(queuePath()));
  QVariantMap dict;
  ListFile::read(pcPath(), &dict);
  const QVariantList inBox = dict.value("InBox").toList();
  ASSERT_EQ(inBox.size(), 54);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(SmsRecord::text(inBox.at(3 - i).toMap()), QStringLiteral("waited %1").arg(i));
    EXPECT_EQ(announced.at(i).number, QStringLiteral("+1555020%1").arg(i));
  }
}

// The backend may end after a write that filed the first few of the queued arrivals and before
// the queue was written again: the next run files the rest, and none twice.
TEST_F(ArrivalDuringWrite, AQueueOfSeveralIsFiledOnceWhateverPartOfItTheListTook) {
  for (int filedBefore : {0, 1, 2, 3}) {
    SCOPED_TRACE(filedBefore);
    writeList(50, [](int) { return false; }, {});
    QVariantList queue, filed;
    QList<QVariantMap> arrivalsInOrder;
    for (int i = 0; i < 3; ++i) {
      arrivalsInOrder << arrivalRecord(10 + i);
      queue << QVariantMap{{"record", arrivalsInOrder.last()}, {"position", 0}};
      if (i < filedBefore)
        filed.prepend(arrivalsInOrder.last());
    }
    ASSERT_TRUE(SafeFile::writeAtomically(queuePath(), Plist::toXml(queue)));
    if (!filed.isEmpty()) {
      ASSERT_TRUE(ListFile::prependAll(pcPath(), "InBox", filed));
    }
    startModem();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QFile::exists(queuePath()); }));
    QVariantMap dict;
    ListFile::read(pcPath(), &dict);
    const QVariantList inBox = dict.value("InBox").toList();
    EXPECT_EQ(inBox.size(), 53);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(inBox.count(arrivalsInOrder.at(i)), 1) << i;
      EXPECT_EQ(inBox.value(2 - i), QVariant(arrivalsInOrder.at(i))) << i;
    }
    modem.reset();
  }
}

// An arrival the list cannot take now (here a list past the size any reader here reads, made
// sparse) is not dropped: it stays in the queue on disk, unannounced, and is filed once the list
// can take it.
TEST_F(ArrivalDuringWrite, AnArrivalTheListCannotTakeStaysQueued) {
  QDir().mkpath(modemList);
  {
    QFile huge(pcPath());
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(SafeFile::kListMaxReadBytes + 1));
  }
  // The filer says when it could not write the list.
  static std::atomic<int> refused;
  refused = 0;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
    if (m.contains(QStringLiteral("could not be filed")))
      ++refused;
  });
  startModem();
  EXPECT_EQ(SmsArrivals::of(*modem)->deliver("+15550301", "kept while the list is too large", 0), 1);
  const bool tried = testsupport::waitUntil([&] { return refused.load() > 0; });
  qInstallMessageHandler(previous);
  ASSERT_TRUE(tried);
  EXPECT_TRUE(announced.isEmpty());
  EXPECT_EQ(store()->queuedArrivals(), 1);
  EXPECT_TRUE(QFile::exists(queuePath()));
  modem.reset();

  // The list back to one it can take: the next start files the message.
  QFile::remove(pcPath());
  writeList(5, [](int) { return false; }, {});
  startModem();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !QFile::exists(queuePath()); }));
  EXPECT_EQ(SmsRecord::text(firstInFile()), "kept while the list is too large");
}

} // namespace

namespace {

// The queue files beside the list: the queue and any of a run's own beside an earlier one.
QStringList queueFiles(const QString &pcPath) {
  const QFileInfo info(pcPath);
  return QDir(info.absolutePath()).entryList({info.fileName() + ".arrivals*"}, QDir::Files);
}

QVariantList queueOf(int from, int count) {
  QVariantList queue;
  for (int i = from; i < from + count; ++i)
    queue << QVariantMap{
        {"record", records::single(QStringLiteral("queued %1").arg(i), QStringLiteral("+1888%1").arg(i), 0)},
        {"position", 0}};
  return queue;
}

} // namespace

// A long queue an earlier run left (one that could not file for days) never holds the modem's
// start: it is read beside the requests, and stays in its own file, untouched, while this run
// keeps its arrivals in a file of its own (an arrival costs its record, not the long queue written
// again). Then everything is filed once, in the order it came: the earlier messages, this run's in
// front of them; no queue file is left.
TEST_F(ArrivalDuringWrite, ALongQueueLeftIsReadBesideTheRequestsAndFiledOnce) {
  const int count = testsupport::kUnderAsan ? 20000 : 100000;
  writeList(10, [](int) { return false; }, {});
  ASSERT_TRUE(SafeFile::writeAtomically(queuePath(), Plist::toXml(queueOf(0, count))));
  const ListFile::Identity left = ListFile::identityOf(queuePath());
  QTemporaryDir holdDir;
  const QString go = holdDir.filePath("go");
  qputenv("QEL_BACKEND_FILING_HOLD_FILE", QFile::encodeName(go));
  startModem();
  EXPECT_EQ(SmsArrivals::of(*modem)->deliver("+15550999", "while the queue is read", 0), 1);
  const bool held = testsupport::waitUntil([&] { return QFile::exists(go + ".reached"); });
  EXPECT_TRUE(ListFile::identityOf(queuePath()) == left) << "the long queue is not written again for one arrival";
  QVariant own;
  EXPECT_TRUE(Plist::readFile(queuePath() + ".later-1", &own));
  EXPECT_EQ(own.toList().size(), 1);
  QFile(go).open(QIODevice::WriteOnly);
  qunsetenv("QEL_BACKEND_FILING_HOLD_FILE");
  ASSERT_TRUE(held);
  ASSERT_TRUE(testsupport::waitUntil([&] { return store()->queuedArrivals() == 0; }, 120000));
  EXPECT_TRUE(queueFiles(pcPath()).isEmpty()) << queueFiles(pcPath()).join(' ').toStdString();
  QVariantMap dict;
  ASSERT_EQ(ListFile::read(pcPath(), &dict), ListFile::ReadState::Read);
  const QVariantList inBox = dict.value("InBox").toList();
  ASSERT_EQ(inBox.size(), 10 + count + 1);
  EXPECT_EQ(SmsRecord::text(inBox.first().toMap()), "while the queue is read");
  EXPECT_EQ(SmsRecord::text(inBox.at(1).toMap()), QStringLiteral("queued %1").arg(count - 1));
  EXPECT_EQ(SmsRecord::text(inBox.at(count).toMap()), "queued 0");
  EXPECT_EQ(SmsRecord::text(inBox.at(count + 1).toMap()), "message 0");
}

// Queues left where the list is not what it was: none yet (the first messages ever kept on the PC
// came while the backend could not file them), or a queue beside an earlier one that a run ended
// before filing (its own "later" file). Each is filed into the list, the oldest first, and no
// queue file is left.
TEST_F(ArrivalDuringWrite, QueuesLeftAreFiledIntoANewListAndInTheOrderTheyCame) {
  const int count = testsupport::kUnderAsan ? 500 : 2000;
  struct Case {
    const char *name;
    bool listFirst;
    bool laterFile;
  };
  for (const Case &c : {Case{"no list yet", false, false}, Case{"no list yet, two runs' queues", false, true},
                        Case{"a list, two runs' queues", true, true}}) {
    SCOPED_TRACE(c.name);
    QDir(modemList).removeRecursively();
    QDir().mkpath(modemList);
    if (c.listFirst)
      writeList(3, [](int) { return false; }, {});
    ASSERT_TRUE(SafeFile::writeAtomically(queuePath(), Plist::toXml(queueOf(0, count))));
    if (c.laterFile) {
      ASSERT_TRUE(SafeFile::writeAtomically(queuePath() + ".later-1", Plist::toXml(queueOf(count, 2))));
    }
    startModem();
    ASSERT_TRUE(testsupport::waitUntil([&] { return store()->queuedArrivals() == 0; }, 120000));
    EXPECT_TRUE(queueFiles(pcPath()).isEmpty()) << queueFiles(pcPath()).join(' ').toStdString();
    QVariantMap dict;
    ASSERT_EQ(ListFile::read(pcPath(), &dict), ListFile::ReadState::Read);
    const QVariantList inBox = dict.value("InBox").toList();
    const int queued = count + (c.laterFile ? 2 : 0);
    ASSERT_EQ(inBox.size(), queued + (c.listFirst ? 3 : 0));
    for (int i = 0; i < queued; i += 97)
      EXPECT_EQ(SmsRecord::text(inBox.at(queued - 1 - i).toMap()), QStringLiteral("queued %1").arg(i)) << i;
    modem.reset();
  }
}
