// The PC phonebook read at start-up as the program does it: on a thread of its own once the
// window has been drawn, the page empty meanwhile and filled when the contacts are in. Anything
// that needs the contacts earlier takes them at once, and nothing done before they are in loses
// or hides a contact of the file.
#include "PBFixture.h"
#include "PBModemBlocks.h"
#include "PBPage.h"
#include "Plist.h"
#include "QELMsgCenter.h"
#include "SafeFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMainWindow>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <atomic>
#include <sys/stat.h>

namespace {
using namespace pbtest;

class StartUpRead : public PBFixture {
protected:
  QVariantList file = {group(QStringLiteral("Family"), {contact("Bea", "+15550002"), contact("Al", "+15550001")}),
                       group(QStringLiteral("Work"), {contact("Zed", "+15550003")})};

  void SetUp() override { PBController::setReadsPcListInBackground(true); }
  void TearDown() override {
    PBFixture::TearDown();
    PBController::setReadsPcListInBackground(false);
  }

  // A controller woken with its window set, as the program makes it; the read waits for the
  // window's first paint.
  PBController &startHeld(QWidget *window, const QVariantList &groups) {
    configure();
    writePhoneBook(groups);
    pb = std::make_unique<PBController>();
    pb->wndMain = window;
    pb->awakeFromNib();
    return *pb;
  }
};

TEST_F(StartUpRead, ThePageFillsAfterTheWindowIsDrawn) {
  QMainWindow window;
  window.resize(800, 500);
  PBController &c = startHeld(&window, file);
  auto *page = new PBPage(&c, &window);
  window.setCentralWidget(page);
  c.selectAtPCSide();
  // Built and woken, and the file not yet taken in: the page shows the PC store empty.
  ASSERT_TRUE(c.pcListPending());
  EXPECT_EQ(page->groupTable->rowCount(), 0);
  EXPECT_EQ(page->contactTable->model()->rowCount(), 0);
  EXPECT_TRUE(c.pcListPending()) << "showing the empty page took the file in";

  window.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c.pcListPending() && page->groupTable->rowCount() == 2; }));
  EXPECT_EQ(page->groupTable->item(0, 0)->text(), QStringLiteral("Family"));
  ASSERT_EQ(page->contactTable->model()->rowCount(), 2);
  const QAbstractItemModel *rows = page->contactTable->model();
  EXPECT_EQ((QStringList{rows->index(0, 0).data().toString(), rows->index(1, 0).data().toString()}),
            (QStringList{"Bea", "Al"}));
  EXPECT_FALSE(c.controls().capacity.isEmpty());
  EXPECT_EQ(c.searchNameAtPhoneBook(QStringLiteral("+15550003")), QStringLiteral("Zed"));
  c.setPage(nullptr);
}

// The modem's phonebook is read while a large PC file is still read beside the window: its list
// no longer takes the file in on the main thread (2-3 s at 40 MB, waiting on the reader); it joins
// the PC store once the file is in, with the PC contacts in the merged list as before.
TEST_F(StartUpRead, TheModemsListWaitsBesideTheWindowForThePcFile) {
  PBController &c = startHeld(nullptr, file);
  const QString simList = dir.filePath(QStringLiteral("sim.plist"));
  ASSERT_TRUE(Plist::writeFile(simList, QVariantList{item(1, "Anna SIM", "21")}));
  PBModemBlocks::ReadResult r;
  r.storage = kStorageSIM;
  r.maxIndex = 250;
  r.minIndex = 1;
  r.nameMaxLen = 14;
  r.numberMaxLen = 40;
  r.listFilePath = simList;
  UIMsg msg;
  ASSERT_TRUE(msg.setPayload(PBModemBlocks::encodeReadResult(r)));
  if (!c.pcListPending())
    GTEST_SKIP() << "the read was let go before the package came";
  c.phonebookInitFinished(Notification{QString(), nullptr, {{kMsgUserInfo, msg.encode()}}});
  EXPECT_TRUE(c.pcListPending()) << "the package took the PC file in on the main thread";
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c.pcListPending() && c.getSimUserNumber() == 1; }));
  QStringList names;
  for (const QVariant &v : c.allPhoneList())
    names << v.toMap().value(PBKey::kUserName).toString();
  EXPECT_TRUE(names.contains(QStringLiteral("Anna SIM")));
  EXPECT_TRUE(names.contains(QStringLiteral("Al"))) << "the PC contacts in the merged list";
}

// Each of these needs the file's contacts before the window was drawn.
TEST_F(StartUpRead, ANeedBeforeTheWindowIsDrawnTakesTheFileAtOnce) {
  const struct {
    const char *what;
    std::function<void(PBController &)> act;
    std::function<void(PBController &)> check;
  } cases[] = {
      {"a name for a number",
       [](PBController &c) { EXPECT_EQ(c.searchNameAtPhoneBook(QStringLiteral("+15550001")), QStringLiteral("Al")); },
       [](PBController &) {}},
      {"a new group, saved with the file's contacts", [](PBController &c) { c.addGroup(); },
       [this](PBController &c) {
         EXPECT_EQ(c.sumOfGroupInPC(), 3);
         QVariant saved;
         ASSERT_TRUE(Plist::readFile(phoneBookPath(), &saved));
         EXPECT_EQ(saved.toList().size(), 3);
         EXPECT_EQ(c.sumOfContactInPC(), 3);
       }},
      {"a restore written meanwhile, read again",
       [this](PBController &c) {
         writePhoneBook({group(QStringLiteral("Restored"), {contact("Ann", "+15550009")})});
         c.reloadPCPhoneList();
       },
       [](PBController &c) {
         EXPECT_EQ(c.sumOfContactInPC(), 1);
         EXPECT_EQ(c.searchNameAtPhoneBook(QStringLiteral("+15550009")), QStringLiteral("Ann"));
       }},
      {"the SIM's phonebook loaded",
       [](PBController &c) { c.loadPcPhoneListByImsi(QStringLiteral("001010123456789_phoneBook.plist")); },
       [](PBController &c) { EXPECT_EQ(c.sumOfContactInPC(), 3); }},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    QWidget window; // never shown: the read waits for it
    PBController &c = startHeld(&window, file);
    ASSERT_TRUE(c.pcListPending());
    k.act(c);
    EXPECT_FALSE(c.pcListPending());
    k.check(c);
    // The read's own word that it finished changes nothing afterwards.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    k.check(c);
  }
}

// The start-up read has read the file and waits to be taken in when a restore writes the file
// and asks for it again: the restore's contacts are what the store shows.
TEST_F(StartUpRead, AFileWrittenAfterTheReadRanIsReadAgain) {
  PBController &c = startHeld(nullptr, file); // no window: the read goes at the next turn
  QCoreApplication::processEvents();
  // The read is done; its word that it finished waits in the queue (no events run meanwhile).
  QDeadlineTimer ceiling(testsupport::kBusyCeilingMs);
  while (!c.pcListReadEnded() && !ceiling.hasExpired())
    QThread::yieldCurrentThread();
  ASSERT_TRUE(c.pcListReadEnded());
  ASSERT_TRUE(c.pcListPending());
  writePhoneBook({group(QStringLiteral("Restored"), {contact("Ann", "+15550009")})});
  c.reloadPCPhoneList();
  EXPECT_EQ(c.sumOfContactInPC(), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(c.sumOfContactInPC(), 1);
  EXPECT_EQ(c.searchNameAtPhoneBook(QStringLiteral("+15550009")), QStringLiteral("Ann"));
}

TEST_F(StartUpRead, ADamagedFileIsToldOnceTheStepThatTookItInIsDone) {
  configure();
  QFile damaged(phoneBookPath());
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("<?xml version=\"1.0\"?><plist><array><array><dict><key>groupname");
  damaged.close();
  QWidget window;
  pb = std::make_unique<PBController>();
  pb->wndMain = &window;
  pb->awakeFromNib();
  // A name asked for while a table is drawn: no question in the middle of it.
  EXPECT_EQ(pb->searchNameAtPhoneBook(QStringLiteral("+15550001")), QStringLiteral("+15550001"));
  EXPECT_TRUE(answers->asked().isEmpty());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !answers->asked().isEmpty(); }));
  EXPECT_EQ(answers->asked().size(), 1);
  EXPECT_TRUE(answers->asked().first().message.contains(QStringLiteral("damaged")));
}

} // namespace

namespace {
// Mend: a file that cannot be read at all (a FIFO), with the default group to be made, gives one
// notice at start: that it is left as it is. No second one says the user's changes failed.
TEST_F(StartUpRead, AFileThatCannotBeReadIsToldOnceAtStart) {
  configure({{QStringLiteral("AddDefGrpWhileInit"), true}});
  ASSERT_EQ(::mkfifo(QFile::encodeName(phoneBookPath()).constData(), 0600), 0);
  QWidget window;
  pb = std::make_unique<PBController>();
  pb->wndMain = &window;
  pb->awakeFromNib();
  EXPECT_EQ(pb->sumOfGroupInPC(), 1);
  // The read is taken in, and what it left queued has run.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !answers->asked().isEmpty() && !pb->pcListPending(); }));
  bool ran = false;
  QMetaObject::invokeMethod(
      pb.get(), [&ran] { ran = true; }, Qt::QueuedConnection);
  ASSERT_TRUE(testsupport::waitUntil([&] { return ran; }));
  ASSERT_EQ(answers->asked().size(), 1);
  EXPECT_TRUE(answers->asked().first().message.contains(QStringLiteral("left as it is")));
}
} // namespace

namespace {
// Mend: the names the message lists and the call log show at start waited for the whole
// phonebook (2.85 s at 40 MB). They are taken from the contacts in hand, the number meanwhile,
// and those who show them hear once when the contacts arrive; the file is not taken early.
TEST_F(StartUpRead, ANameFromTheContactsInHandDoesNotWaitAndFollowsTheirArrival) {
  QVariantList many;
  for (int i = 0; i < 5000; ++i)
    many << contact(QStringLiteral("Contact %1").arg(i), QStringLiteral("+4930%1").arg(i, 8, 10, QLatin1Char('0')));
  many << contact("Zed", "+15550003");
  QMainWindow window;
  window.resize(800, 500);
  PBController &c = startHeld(&window, {group(QStringLiteral("Family"), many)});
  int arrivals = 0;
  auto listener = std::make_unique<QObject>();
  c.whenContactsArrive(listener.get(), [&] { ++arrivals; });
  PhonebookNeighbour &phonebook = c;
  EXPECT_EQ(phonebook.nameFromContactsInHand(QStringLiteral("+15550003")), QStringLiteral("+15550003"));
  EXPECT_TRUE(c.pcListPending()) << "the look-up waited for the file";
  EXPECT_EQ(arrivals, 0);

  window.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return arrivals == 1; }, 60000));
  EXPECT_FALSE(c.pcListPending());
  EXPECT_EQ(phonebook.nameFromContactsInHand(QStringLiteral("+15550003")), QStringLiteral("Zed"));
  EXPECT_EQ(phonebook.nameFromContactsInHand(QStringLiteral("+49300000042")), QStringLiteral("Contact 42"));
  EXPECT_EQ(phonebook.nameFromContactsInHand(QStringLiteral("+15559999")), QStringLiteral("+15559999"));

  // The file read again (a restore) is news too; a listener that is gone hears nothing.
  c.reloadPCPhoneList();
  EXPECT_EQ(arrivals, 2);
  listener.reset();
  c.reloadPCPhoneList();
  EXPECT_EQ(arrivals, 2);
}
} // namespace

namespace {
// The merged list's PC entries of the group shown first are made beside the window with the
// read (a long group cost the main thread 128 ms at 135,000 contacts); the merge takes them in one
// step only while they are still of that group, and otherwise makes them as before.
TEST_F(StartUpRead, TheMergedListTakesThePcEntriesMadeBesideTheWindowOnlyWhileTheyHold) {
  const QVariantList unsorted = {
      group(QStringLiteral("Work"), {contact("Zed", "+15550003")}),
      group(QStringLiteral("Family"), {contact("Bea", "+15550002"), contact("Al", "+15550001")})};
  auto entry = [](const QVariantMap &record, int index, const QString &tag) {
    QVariantMap r = record;
    r.insert(PBKey::kIndex, index);
    r.insert(PBKey::kSavePos, tag);
    return QVariant(r);
  };
  const struct {
    const char *what;
    std::function<void(PBController &)> before;
    QVariantList pcEntries;
  } cases[] = {
      {"the group as read",
       [](PBController &) {},
       {entry(contact("Bea", "+15550002"), 1, PBTag::kPC), entry(contact("Al", "+15550001"), 2, PBTag::kPC)}},
      {"a contact added to it before the modem's list came",
       [](PBController &c) { ASSERT_TRUE(c.addContactToPcPhoneList(contact("Cy", "+15550004"), 0)); },
       {entry(contact("Al", "+15550001"), 1, PBTag::kPC), entry(contact("Bea", "+15550002"), 2, PBTag::kPC),
        entry(contact("Cy", "+15550004"), 3, PBTag::kPC)}},
      {"another group shown first",
       [](PBController &c) { c.setCurrentgroup(1); },
       {entry(contact("Zed", "+15550003"), 1, PBTag::kPC)}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    PBController &c = startHeld(nullptr, unsorted);
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.pcListReadEnded() || !c.pcListPending(); }));
    ASSERT_EQ(c.sumOfContactInPC(), 3);
    ASSERT_EQ(c.getPCUserByIndex(0, -1).value(PBKey::kGroupName).toString(), QStringLiteral("Family"));
    k.before(c);
    const QString simList = dir.filePath(QStringLiteral("sim.plist"));
    ASSERT_TRUE(Plist::writeFile(simList, QVariantList{item(1, "Anna SIM", "21")}));
    PBModemBlocks::ReadResult r;
    r.storage = kStorageSIM;
    r.maxIndex = 250;
    r.listFilePath = simList;
    c.applyReadResult(r);
    QVariantList expected{entry({{PBKey::kIndex, 1},
                                 {PBKey::kUserName, QStringLiteral("Anna SIM")},
                                 {PBKey::kMobilePhone, QStringLiteral("21")}},
                                1, PBTag::kSIM)};
    expected.append(k.pcEntries);
    EXPECT_EQ(c.allPhoneList(), expected);
    // A second read of the modem's list (the SIM read again) numbers the PC entries after those in.
    c.applyReadResult(r);
    EXPECT_EQ(c.getAllUserNumber(), 2 * expected.size());
    QCoreApplication::processEvents();
  }
}
} // namespace

// Named: the test programs are built as unity sources.
namespace pb_save_beside {
// Writes through the file layer, and those made on the window's thread.
std::atomic<int> g_writes{0}, g_mainWrites{0};
int noteWrite(qint64) {
  ++g_writes;
  if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
    ++g_mainWrites;
  return 0;
}

// The default group made for an empty phonebook at start is written beside the window, never on
// its thread; a group the user adds right after is saved behind it (the file ends with both), and
// the end finds nothing unsaved.
TEST_F(StartUpRead, TheDefaultGroupOfAnEmptyPhonebookIsWrittenBesideTheWindow) {
  configure({{QStringLiteral("AddDefGrpWhileInit"), true}});
  g_writes = 0;
  g_mainWrites = 0;
  SafeFile::setWriteFaultForTesting(noteWrite);
  QMainWindow window;
  window.resize(800, 500);
  pb = std::make_unique<PBController>();
  pb->wndMain = &window;
  pb->awakeFromNib();
  window.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !pb->pcListPending() && g_writes > 0; }));
  EXPECT_EQ(g_mainWrites, 0) << "the phonebook written on the window's thread at start";
  ASSERT_TRUE(testsupport::waitUntil([&] {
    QVariant groups;
    return Plist::readFile(phoneBookPath(), &groups) && groups.toList().size() == 1;
  })) << "the default group is in the file";
  SafeFile::setWriteFaultForTesting(nullptr);
  EXPECT_EQ(pb->sumOfGroupInPC(), 1);
  pb->addGroupItem();
  QVariant groups;
  ASSERT_TRUE(Plist::readFile(phoneBookPath(), &groups));
  EXPECT_EQ(groups.toList().size(), 2) << "the user's group saved behind the default one";
  EXPECT_FALSE(pb->pcChangesStillUnsaved());
}
} // namespace pb_save_beside
