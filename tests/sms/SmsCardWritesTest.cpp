// The memory card's message list changed in the tab (a read mark, a delete): the held boxes and
// the table take the change at once, the card's file is changed beside the window by a writer
// that works on its own copies, and neither a card taken out nor a quit in the middle of that
// write loses a message or touches what the tab has let go of.
#include "ModalQuestions.h"
#include "Plist.h"
#include "SafeFile.h"
#include "SameRecords.h"
#include "SmsPcListFixture.h"
#include "SmsRecord.h"
#include "SmsSendWindows.h"
#include "TestSupport.h"
#include "WriterGate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTableView>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// Reads of the card's list parsed on the window's thread.
std::atomic<int> g_cardMainParses{0}, g_pcMainParses{0};
// The test's own reads of the file are not the tab's.
std::atomic<bool> g_testReads{false};

void countCardParses(const QString &list, int point) {
  if (point != 0 || g_testReads || !QCoreApplication::instance() ||
      QThread::currentThread() != QCoreApplication::instance()->thread())
    return;
  if (list.endsWith(QStringLiteral("/SmsList_TCARD.plist")))
    ++g_cardMainParses;
  else if (list.endsWith(QStringLiteral("/SmsList_PC.plist")))
    ++g_pcMainParses;
}

class CardWrites : public SmsPcListFixture {
protected:
  std::shared_ptr<WriterGate> gate = std::make_shared<WriterGate>();
  std::unique_ptr<ScriptedAnswers> answers;

  QVariantMap settings() const override {
    return {{"SMS",
             QVariantMap{
                 {"positionOrder", QVariantMap{{"AT_PC", 0}, {"AT_TCARD", 1}}},
                 {"boxOrder",
                  QVariantMap{{"InBox", 0}, {"OutBox", 1}, {"DraftBox", 2}, {"DeletedBox", 3}, {"ImportantBox", 4}}}}}};
  }
  void SetUp() override {
    SmsPcListFixture::SetUp();
    QDir().mkpath(dir.filePath("card/SMS"));
    qputenv("QEL_TCARD_VOLUME", dir.filePath("card").toLocal8Bit());
    answers = std::make_unique<ScriptedAnswers>();
  }
  void TearDown() override {
    Plist::detail::setListReadPoint(nullptr);
    gate->open();
    SmsService::setPcWriterGateForTesting(nullptr);
    answers.reset();
    SmsPcListFixture::TearDown();
    qunsetenv("QEL_TCARD_VOLUME");
  }
  QString cardPath() const { return dir.filePath("card/SMS/SmsList_TCARD.plist"); }

  // `count` unread InBox messages on the card (every tenth a long one), and the PC list.
  QVariantList writeCard(int count, const QVariantList &drafts = {}) {
    QVariantList inBox;
    inBox.reserve(count);
    for (int i = 0; i < count; ++i)
      inBox << (i % 10 == 3 ? records::longMessage({records::part("card first ", "+1888", 0, 1),
                                                    records::part(QString::number(i), "+1888", 0, 2)},
                                                   "+1888", 0, 2, i)
                            : records::single(QStringLiteral("card %1").arg(i), QStringLiteral("+1888%1").arg(i), 0));
    EXPECT_TRUE(
        Plist::writeFile(cardPath(), QVariantMap{{"InBox", inBox}, {"OutBox", QVariantList()}, {"DraftBox", drafts}}));
    SmsPcListFixture::writeList(5, [](int) { return false; }, {{"DeletedBox", QVariantList()}});
    return inBox;
  }
  // The tab on the card's InBox.
  void showCard(int rows) {
    startTab();
    sms->loadSmsList();
    show(AT_TCARD, InBox);
    ASSERT_EQ(sms->getCurrentPosition(), AT_TCARD);
    ASSERT_EQ(sms->tableModel()->rowCount(), rows);
  }
  // The row of the shown box whose text is `text`, or -1.
  int rowWithText(const QString &text) const {
    for (int r = 0; r < sms->tableModel()->rowCount(); ++r)
      if (SmsRecord::text(sms->tableModel()->rows().at(r).toMap()) == text)
        return r;
    return -1;
  }
  void show(int position, int box) {
    page.saveAtPos->setCurrentRow(sms->qelPositionManager().getPositionOrderByPositon(position));
    sms->selectSaveAt();
    page.msgBoxSelectAt->setCurrentRow(sms->getBoxDisplayOrderWithBox(box, page.msgBoxSelectAt->count()));
    sms->msgBoxSelect();
  }
  QStringList cardTexts(const char *box) const {
    QVariantMap dict;
    g_testReads = true;
    EXPECT_EQ(ListFile::read(cardPath(), &dict), ListFile::ReadState::Read);
    g_testReads = false;
    QStringList out;
    for (const QVariant &r : dict.value(box).toList())
      out << SmsRecord::text(r.toMap());
    return out;
  }
  static QStringList textsOf(const QVariantList &records) {
    QStringList out;
    for (const QVariant &r : records)
      out << SmsRecord::text(r.toMap());
    return out;
  }
  // The delete's question is answered OK (one question layer at a time: the last goes first).
  void answer() {
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>(QList<int>{1});
  }
  void holdWriter() {
    SmsService::setPcWriterGateForTesting([gate = gate] { gate->pass(); });
  }
  void selectRows(const QList<int> &rows) {
    QItemSelectionModel *selection = page.msgBoxList->selectionModel();
    selection->clearSelection();
    for (int row : rows)
      selection->select(sms->tableModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Each record's text and whether it is unread: what a change here may change.
  static QStringList seen(const QVariantList &records) {
    QStringList out;
    out.reserve(records.size());
    for (const QVariant &r : records)
      out << SmsRecord::text(r.toMap()) + (SmsRecord::isUnread(r.toMap()) ? QStringLiteral(" (unread)") : QString());
    return out;
  }
  QStringList cardInBox() const {
    QVariantMap dict;
    g_testReads = true;
    EXPECT_EQ(ListFile::read(cardPath(), &dict), ListFile::ReadState::Read);
    g_testReads = false;
    return seen(dict.value("InBox").toList());
  }
  QStringList pcDeletedTexts() const {
    QVariantMap dict;
    ListFile::read(pcPath(), &dict);
    QStringList out;
    for (const QVariant &r : dict.value("DeletedBox").toList())
      out << SmsRecord::text(r.toMap());
    return out;
  }
  // What the card's InBox is after rows `read` were read and rows `gone` deleted, as the file had
  // them at the start.
  static QStringList expected(QVariantList inBox, const QList<int> &read, QList<int> gone) {
    for (int at : read) {
      QVariantMap record = inBox.at(at).toMap();
      SMSController::readNewMessage(record);
      inBox[at] = record;
    }
    std::sort(gone.begin(), gone.end(), std::greater<>());
    for (int at : gone)
      inBox.removeAt(at);
    return seen(inBox);
  }
};

// A read mark and a delete at a 100,000-message card list: while the writer is held, the table and
// the held box already show the change and the file is as it was (the window neither wrote nor
// read it again); once the writer is let go of the file holds exactly the change, the deleted
// records are in the PC's DeletedBox, and the next change costs its record too. The sanitizer
// build walks the same road with a fifth of the list, within a test's time on a busy machine.
TEST_F(CardWrites, AReadMarkAndADeleteAtALongCardListAreWrittenBesideTheWindow) {
  constexpr int kCount = testsupport::kUnderAsan ? 20000 : 100000;
  const QVariantList inBox = writeCard(kCount);
  showCard(kCount);
  SmsTableModel *model = sms->tableModel();
  int resets = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  const ListFile::Identity before = ListFile::identityOf(cardPath());
  holdWriter();

  page.msgBoxList->selectRow(5);
  EXPECT_FALSE(SmsRecord::isUnread(model->rows().at(5).toMap())) << "read in the table at once";
  EXPECT_FALSE(SmsRecord::isUnread(sms->boxList(AT_TCARD, InBox).at(5).toMap())) << "and in the held box";
  const QString seventh = SmsRecord::text(inBox.at(7).toMap()), ninth = SmsRecord::text(inBox.at(9).toMap());
  selectRows({7, 9});
  answer();
  sms->deleteMessage();
  EXPECT_EQ(model->rowCount(), kCount - 2) << "the rows went at once";
  EXPECT_EQ(sms->boxList(AT_TCARD, InBox).size(), kCount - 2);
  EXPECT_EQ(SmsRecord::text(model->rows().at(7).toMap()), SmsRecord::text(inBox.at(8).toMap()));
  EXPECT_TRUE(ListFile::identityOf(cardPath()) == before) << "the window wrote the card's list";
  EXPECT_TRUE(service->cardWritesPending());
  ASSERT_TRUE(testsupport::waitUntil([&] { return gate->reached() > 0; })) << "written beside the window";

  gate->open();
  service->waitForCardWrites();
  EXPECT_FALSE(gate->openedAlone());
  EXPECT_TRUE(sameRecords(cardInBox(), expected(inBox, {5}, {7, 9})));
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const QStringList deleted = pcDeletedTexts();
    return deleted.contains(seventh) && deleted.contains(ninth);
  })) << "the deleted messages are in the PC's DeletedBox";

  // Records behind those taken out are found where they are now.
  holdWriter();
  page.msgBoxList->selectRow(kCount - 3);
  selectRows({kCount - 3, 20});
  answer();
  sms->deleteMessage();
  EXPECT_TRUE(ListFile::identityOf(cardPath()).size > 0);
  EXPECT_EQ(model->rowCount(), kCount - 4);
  gate->open();
  service->waitForCardWrites();
  EXPECT_TRUE(sameRecords(cardInBox(), expected(inBox, {5, kCount - 1}, {7, 9, 22, kCount - 1})));
  EXPECT_EQ(sms->boxList(AT_TCARD, InBox).size(), kCount - 4);
  EXPECT_EQ(resets, 0) << "rows removed, the table not filled anew";
}

// The card is taken out, or the program ends, while the writer still has the delete to write: a
// card gone makes the write fail and the tab read the (missing) list as empty, nothing of the tab
// touched by the writer; the card put back holds either the whole list or the list less the
// deleted ones, and those are in the PC's DeletedBox either way. A quit waits for the write.
TEST_F(CardWrites, ACardTakenOutOrAQuitDuringTheWriteLosesNothing) {
  for (const char *way : {"card taken out", "quit"}) {
    SCOPED_TRACE(way);
    const bool quit = QByteArray(way) == "quit";
    gate = std::make_shared<WriterGate>();
    QDir(dir.filePath("card")).removeRecursively();
    QDir().mkpath(dir.filePath("card/SMS"));
    qputenv("QEL_TCARD_VOLUME", dir.filePath("card").toLocal8Bit());
    const QVariantList inBox = writeCard(300);
    showCard(300);
    holdWriter();
    const QStringList chosen = {SmsRecord::text(inBox.at(3).toMap()), SmsRecord::text(inBox.at(250).toMap())};
    selectRows({3, 250});
    answer();
    sms->deleteMessage();
    ASSERT_EQ(sms->tableModel()->rowCount(), 298);
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate->reached() > 0; }));
    if (quit) {
      // The end waits for the write; the gate opens from elsewhere, as the write's own end would.
      std::thread opener([gate = gate] { gate->open(); });
      sms->saveBeforeQuit();
      opener.join();
      EXPECT_FALSE(service->cardWritesPending());
      sms.reset();
      SmsService::setSharedSmsService(nullptr);
      service.reset();
      EXPECT_TRUE(sameRecords(cardInBox(), expected(inBox, {}, {3, 250})));
    } else {
      // Taken out: the volume is gone, then the write goes on.
      ASSERT_TRUE(QDir().rename(dir.filePath("card"), dir.filePath("away")));
      qunsetenv("QEL_TCARD_VOLUME");
      gate->open();
      service->waitForCardWrites();
      ASSERT_TRUE(testsupport::waitUntil([&] { return sms->boxList(AT_TCARD, InBox).isEmpty(); }));
      EXPECT_EQ(sms->getMessageNumWithPosition(AT_TCARD), 0);
      EXPECT_FALSE(QFileInfo::exists(dir.filePath("card"))) << "no folder made where the card was mounted";
      ASSERT_TRUE(QDir().rename(dir.filePath("away"), dir.filePath("card")));
      qputenv("QEL_TCARD_VOLUME", dir.filePath("card").toLocal8Bit());
      const QStringList after = cardInBox();
      EXPECT_TRUE(after == seen(inBox) || after == expected(inBox, {}, {3, 250})) << after.size();
      sms->loadMessagesInPosition(AT_TCARD);
      EXPECT_EQ(sms->boxList(AT_TCARD, InBox).size(), after.size());
    }
    ASSERT_TRUE(testsupport::waitUntil([&] {
      const QStringList deleted = pcDeletedTexts();
      return deleted.contains(chosen.at(0)) && deleted.contains(chosen.at(1));
    })) << "the deleted messages are kept in the PC's DeletedBox";
    EXPECT_FALSE(gate->openedAlone());
    sms.reset();
  }
}

// The roads into the card and out of its drafts at a long card list, each followed by a delete on
// the card: a copy of PC messages into the card and a card draft saved again (without a device,
// the program writes the new copy into the PC list itself, beside the window too) put their
// records into the held boxes at once and into the file beside the window; neither the card's list
// nor the PC's, nor the delete after them, is read or written whole on the window's thread. A quit while the writer
// still holds the change leaves the file with it.
TEST_F(CardWrites, ACopyIntoTheCardAndACardDraftSavedAgainCostTheirRecords) {
  const QVariantList drafts{
      QVariantMap{{"messagetext", "card draft one"}, {"mobilephone", "+4930111"}, {"stat", ""}},
      QVariantMap{{"messagetext", "card draft two"}, {"mobilephone", "+4930222"}, {"stat", ""}},
      QVariantMap{{"messagetext", "card draft three"}, {"mobilephone", "+4930333"}, {"stat", ""}}};
  struct Road {
    const char *name;
    bool quit;
  };
  for (const Road road : {Road{"copy from the PC", false}, Road{"card draft saved again", false},
                          Road{"copy from the PC", true}, Road{"card draft saved again", true}}) {
    SCOPED_TRACE(std::string(road.name) + (road.quit ? ", quit during the write" : ""));
    const bool copy = QByteArray(road.name).startsWith("copy");
    // The long list once per road; the quits walk the same road with a short one.
    const int count = road.quit ? 300 : (testsupport::kUnderAsan ? 20000 : 100000);
    gate = std::make_shared<WriterGate>();
    QDir(dir.filePath("card")).removeRecursively();
    QDir().mkpath(dir.filePath("card/SMS"));
    QFile::remove(pcPath());
    const QVariantList inBox = writeCard(count, drafts);
    showCard(count);
    Plist::detail::setListReadPoint(countCardParses);
    const int parses = g_cardMainParses;
    const ListFile::Identity before = ListFile::identityOf(cardPath());
    QStringList wantedInBox = textsOf(inBox), wantedDrafts = textsOf(drafts);
    holdWriter();
    if (copy) {
      // Two of the PC's InBox messages saved to the card.
      show(AT_PC, InBox);
      const QVariantList pcRows = sms->tableModel()->rows();
      ASSERT_GE(pcRows.size(), 3);
      selectRows({0, 2});
      answer();
      sms->saveMessage(page.saveToBtn);
      // The selection's last row first, as every save takes them.
      wantedInBox << SmsRecord::text(pcRows.at(2).toMap()) << SmsRecord::text(pcRows.at(0).toMap());
      EXPECT_EQ(textsOf(sms->boxList(AT_TCARD, InBox)).mid(count), wantedInBox.mid(count))
          << "the card's box holds the copies at once";
    } else {
      // The second draft opened, edited and saved: the PC takes the new copy, the card loses
      // the old one.
      show(AT_TCARD, DraftBox);
      const int row = rowWithText("card draft two");
      ASSERT_GE(row, 0);
      page.msgBoxList->selectRow(row);
      sms->sendMessageInDraftBox();
      ASSERT_TRUE(sms->isDraftSms());
      sms->setStringForSMSEditor("card draft two, edited");
      const int pcParses = g_pcMainParses;
      sms->saveMessageToDraft();
      // The new copy is written into the PC list beside the window; once it is in, the editor
      // closes and the card's old copy goes.
      ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->messageWindow()->isVisible(); }));
      wantedDrafts.removeAll("card draft two");
      EXPECT_EQ(textsOf(sms->boxList(AT_TCARD, DraftBox)), wantedDrafts) << "the card's box lost it at once";
      EXPECT_EQ(textsOf(sms->boxList(AT_PC, DraftBox)).count("card draft two, edited"), 1) << "the PC's drafts took it";
      EXPECT_EQ(g_pcMainParses, pcParses) << "the PC list read on the window's thread";
      QVariantMap pc;
      g_testReads = true;
      ASSERT_EQ(ListFile::read(pcPath(), &pc), ListFile::ReadState::Read);
      g_testReads = false;
      EXPECT_EQ(textsOf(pc.value("DraftBox").toList()).count("card draft two, edited"), 1);
    }
    EXPECT_TRUE(ListFile::identityOf(cardPath()) == before) << "the window wrote the card's list";
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate->reached() > 0; })) << "written beside the window";
    if (road.quit) {
      std::thread opener([gate = gate] { gate->open(); });
      sms->saveBeforeQuit();
      opener.join();
      EXPECT_FALSE(service->cardWritesPending());
      sms.reset();
      SmsService::setSharedSmsService(nullptr);
      service.reset();
      EXPECT_EQ(cardTexts("InBox"), wantedInBox);
      EXPECT_EQ(cardTexts("DraftBox"), wantedDrafts);
      EXPECT_EQ(g_cardMainParses, parses) << "the card's list read on the window's thread";
      continue;
    }
    gate->open();
    service->waitForCardWrites();
    EXPECT_FALSE(gate->openedAlone());
    EXPECT_EQ(cardTexts("InBox"), wantedInBox);
    EXPECT_EQ(cardTexts("DraftBox"), wantedDrafts);

    // A delete on the card right after: the rows go, the file loses them beside the window.
    show(AT_TCARD, InBox);
    ASSERT_EQ(sms->tableModel()->rowCount(), wantedInBox.size());
    int resets = 0;
    const auto counted = QObject::connect(sms->tableModel(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    const int last = int(wantedInBox.size()) - 1;
    selectRows({1, last});
    answer();
    sms->deleteMessage();
    wantedInBox.removeAt(last);
    wantedInBox.removeAt(1);
    EXPECT_EQ(textsOf(sms->tableModel()->rows()), wantedInBox);
    EXPECT_EQ(resets, 0) << "rows removed, the table not filled anew";
    QObject::disconnect(counted);
    service->waitForCardWrites();
    EXPECT_EQ(cardTexts("InBox"), wantedInBox);
    // The tab's next full load keeps the boxes it holds: they are the file.
    sms->loadSmsList();
    EXPECT_EQ(textsOf(sms->boxList(AT_TCARD, InBox)), wantedInBox);
    EXPECT_EQ(g_cardMainParses, parses) << "the card's list read on the window's thread";
    Plist::detail::setListReadPoint(nullptr);
    sms.reset();
    SmsService::setSharedSmsService(nullptr);
    service.reset();
  }
}

// The program ends while an edited card draft is kept (the PC list refused its save): the end
// writes it into the PC list, and the card's old copy leaves its list, the end waiting for that
// write too.
TEST_F(CardWrites, AnEditedCardDraftKeptAtTheEndLeavesTheCardList) {
  const QVariantList drafts{QVariantMap{{"messagetext", "card draft one"}, {"mobilephone", "+4930111"}, {"stat", ""}},
                            QVariantMap{{"messagetext", "card draft two"}, {"mobilephone", "+4930222"}, {"stat", ""}}};
  writeCard(300, drafts);
  showCard(300);
  show(AT_TCARD, DraftBox);
  const int row = rowWithText("card draft one");
  ASSERT_GE(row, 0);
  page.msgBoxList->selectRow(row);
  sms->sendMessageInDraftBox();
  ASSERT_TRUE(sms->isDraftSms());
  sms->setStringForSMSEditor("card draft one, edited at the end");
  const QString lock = pcPath() + ".lock";
  QFile::remove(lock);
  QDir().mkpath(lock);
  sms->saveMessageToDraft();
  ASSERT_TRUE(testsupport::waitUntil([&] { return sms->heldDraftCount() == 1; }));
  QDir(lock).removeRecursively();
  holdWriter();
  // The end waits for the card's write; the gate opens from elsewhere once it is reached.
  std::thread opener([gate = gate] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kBusyCeilingMs);
    while (gate->reached() == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    gate->open();
  });
  sms->saveBeforeQuit();
  opener.join();
  EXPECT_FALSE(service->cardWritesPending());
  EXPECT_FALSE(gate->openedAlone());
  EXPECT_EQ(cardTexts("DraftBox"), QStringList{"card draft two"}) << "in the file when the end is over";
  sms.reset();
  SmsService::setSharedSmsService(nullptr);
  service.reset();
  QVariantMap pc;
  ASSERT_EQ(ListFile::read(pcPath(), &pc), ListFile::ReadState::Read);
  EXPECT_EQ(textsOf(pc.value("DraftBox").toList()).count("card draft one, edited at the end"), 1);
}

} // namespace

namespace {
std::atomic<bool> g_cardReadOnly{false};
int readOnlyCard(qint64) {
  return g_cardReadOnly ? EROFS : 0;
}
} // namespace

// A read mark at a long card list whose write is not let through at once: a lock another writer
// holds is waited for and the change written once it is free; a card that refuses the write (read-only)
// is said once for the run of refusals and the box and the table become what the file holds (once
// the card takes a write again, a later refusal is said again); a file another writer
// changed meanwhile is read again beside the window with the user's change in it, and one that
// took the message out is read again unsaid (nothing was refused). None of them reads the card's
// list on the window's thread.
TEST_F(CardWrites, AWriteTheCardDoesNotTakeAtOnceIsRetriedSaidOrReadAgainBesideTheWindow) {
  enum Way { Locked, ReadOnly, ChangedElsewhere, TakenOutElsewhere };
  struct Case {
    const char *name;
    Way way;
  };
  for (const Case c : {Case{"lock held, then let go", Locked}, Case{"card made read-only", ReadOnly},
                       Case{"changed by another writer", ChangedElsewhere},
                       Case{"the message taken out by another writer", TakenOutElsewhere}}) {
    SCOPED_TRACE(c.name);
    const int count = testsupport::kUnderAsan ? 20000 : 100000;
    QDir(dir.filePath("card")).removeRecursively();
    QDir().mkpath(dir.filePath("card/SMS"));
    QFile::remove(pcPath());
    QVariantList inBox = writeCard(count);
    showCard(count);
    QStringList told;
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>([&](const ModalQuestion &q) {
      told << q.message;
      return ModalQuestions::kDefaultAnswer;
    });
    Plist::detail::setListReadPoint(countCardParses);
    const int parses = g_cardMainParses;
    const QString other = QStringLiteral("filed by another writer");
    int lockFd = -1;
    if (c.way == Locked) {
      lockFd = ::open(QFile::encodeName(cardPath() + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
      ASSERT_GE(lockFd, 0);
      ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
    } else if (c.way == ReadOnly) {
      g_cardReadOnly = true;
      SafeFile::setWriteFaultForTesting(readOnlyCard);
    } else {
      // Another program puts a message at the end of the card's InBox, or takes out the one
      // about to be read.
      QVariantList changed = inBox;
      if (c.way == TakenOutElsewhere)
        changed.removeAt(5);
      else
        changed << records::single(other, "+1999", 0);
      g_testReads = true;
      ASSERT_TRUE(Plist::writeFile(
          cardPath(), QVariantMap{{"InBox", changed}, {"OutBox", QVariantList()}, {"DraftBox", QVariantList()}}));
      g_testReads = false;
      inBox = changed;
    }
    page.msgBoxList->selectRow(5);
    EXPECT_FALSE(SmsRecord::isUnread(sms->boxList(AT_TCARD, InBox).at(5).toMap())) << "read in the held box at once";
    if (c.way == Locked) {
      // Still waiting for the lock, nothing given up.
      EXPECT_TRUE(testsupport::waitUntil([&] { return service->cardWritesPending(); }));
      ::flock(lockFd, LOCK_UN);
      ::close(lockFd);
      ASSERT_TRUE(testsupport::waitUntil([&] { return !service->cardWritesPending(); }));
      EXPECT_TRUE(sameRecords(cardInBox(), expected(inBox, {5}, {})));
    } else if (c.way == ReadOnly) {
      // The card refused it (a second change too): said once, and the box and the table as the card holds them.
      ASSERT_TRUE(testsupport::waitUntil([&] {
        return !told.isEmpty() && !service->cardListReading() &&
               SmsRecord::isUnread(sms->boxList(AT_TCARD, InBox).at(5).toMap());
      })) << told.size()
          << service->cardListReading() << service->cardWritesPending();
      page.msgBoxList->selectRow(6);
      ASSERT_TRUE(testsupport::waitUntil([&] {
        return !service->cardWritesPending() && !service->cardListReading() &&
               SmsRecord::isUnread(sms->boxList(AT_TCARD, InBox).at(6).toMap());
      }));
      g_cardReadOnly = false;
      EXPECT_EQ(told.size(), 1) << "said once";
      EXPECT_TRUE(sameRecords(cardInBox(), seen(inBox))) << "the file as it was";
      EXPECT_TRUE(sameRecords(seen(sms->boxList(AT_TCARD, InBox)), seen(inBox))) << "the box as the file holds it";
      EXPECT_TRUE(sameRecords(seen(sms->tableModel()->rows()), seen(inBox))) << "and the table";
      // The card takes writes again: a read mark goes in, unsaid.
      page.msgBoxList->selectRow(7);
      ASSERT_TRUE(testsupport::waitUntil([&] {
        return !service->cardWritesPending() && !service->cardListReading() &&
               !SmsRecord::isUnread(sms->boxList(AT_TCARD, InBox).at(7).toMap());
      }));
      const QStringList readSeven = expected(inBox, {7}, {});
      EXPECT_TRUE(sameRecords(cardInBox(), readSeven)) << "the read mark in the file";
      EXPECT_TRUE(sameRecords(seen(sms->boxList(AT_TCARD, InBox)), readSeven));
      EXPECT_TRUE(sameRecords(seen(sms->tableModel()->rows()), readSeven));
      EXPECT_EQ(told.size(), 1) << "a write that went in is not a refusal";
      // Refused again after a write went in: a new run, said again; the file keeps the read mark
      // that went in, and the box and the table show it as the file holds it.
      g_cardReadOnly = true;
      page.msgBoxList->selectRow(8);
      ASSERT_TRUE(testsupport::waitUntil([&] {
        return told.size() == 2 && !service->cardWritesPending() && !service->cardListReading() &&
               SmsRecord::isUnread(sms->boxList(AT_TCARD, InBox).at(8).toMap());
      })) << told.size();
      g_cardReadOnly = false;
      SafeFile::setWriteFaultForTesting(nullptr);
      EXPECT_TRUE(sameRecords(cardInBox(), readSeven)) << "the file as it was";
      EXPECT_TRUE(sameRecords(seen(sms->boxList(AT_TCARD, InBox)), readSeven)) << "the box as the file holds it";
      EXPECT_TRUE(sameRecords(seen(sms->tableModel()->rows()), readSeven)) << "and the table";
      EXPECT_TRUE(told.last().contains(QStringLiteral("memory card"))) << told.last().toStdString();
    } else if (c.way == TakenOutElsewhere) {
      ASSERT_TRUE(testsupport::waitUntil([&] {
        return !service->cardWritesPending() && !service->cardListReading() &&
               sms->boxList(AT_TCARD, InBox).size() == count - 1;
      }));
      EXPECT_TRUE(sameRecords(cardInBox(), seen(inBox))) << "the file as the other writer left it";
      EXPECT_TRUE(sameRecords(seen(sms->boxList(AT_TCARD, InBox)), seen(inBox)));
      EXPECT_EQ(sms->tableModel()->rowCount(), count - 1);
    } else {
      // Read again beside the window: the other writer's message and the user's change both kept.
      ASSERT_TRUE(testsupport::waitUntil([&] {
        return !service->cardWritesPending() && !service->cardListReading() &&
               sms->boxList(AT_TCARD, InBox).size() == count + 1;
      }));
      const QStringList wanted = expected(inBox, {5}, {});
      EXPECT_TRUE(sameRecords(cardInBox(), wanted));
      EXPECT_TRUE(sameRecords(seen(sms->boxList(AT_TCARD, InBox)), wanted));
      EXPECT_EQ(sms->tableModel()->rowCount(), count + 1);
    }
    if (c.way != ReadOnly) {
      EXPECT_TRUE(told.isEmpty());
    }
    // A load afterwards takes the boxes held: they are the file.
    sms->loadSmsList();
    EXPECT_EQ(g_cardMainParses, parses) << "the card's list read on the window's thread";
    Plist::detail::setListReadPoint(nullptr);
  }
}

namespace {
// Phonebook lookups, and those made on the window's thread.
std::atomic<int> g_lookups{0}, g_mainLookups{0};
QString countedLookup(const QString &number) {
  ++g_lookups;
  if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
    ++g_mainLookups;
  return number.endsWith(QLatin1Char('7')) ? QStringLiteral("Contact ") + number.right(3) : number;
}
} // namespace

// A long card list read again beside the window (another writer changed it under a read mark):
// the table shows the contact's name on each row it shows, and the window's thread asks the
// phonebook for about the rows it shows, never once per record of the list.
TEST_F(CardWrites, ACardListReadBesideTheWindowAsksTheNamesOfTheRowsShownOnly) {
  const int count = testsupport::kUnderAsan ? 20000 : 100000;
  SMSController::setNameLookup(countedLookup);
  QVariantList inBox = writeCard(count);
  showCard(count);
  const QString other = QStringLiteral("filed by a contact");
  inBox << records::single(other, "+1999017", 0);
  g_testReads = true;
  ASSERT_TRUE(Plist::writeFile(
      cardPath(), QVariantMap{{"InBox", inBox}, {"OutBox", QVariantList()}, {"DraftBox", QVariantList()}}));
  g_testReads = false;
  Plist::detail::setListReadPoint(countCardParses);
  const int parses = g_cardMainParses;
  g_lookups = 0;
  g_mainLookups = 0;
  page.msgBoxList->selectRow(5);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return !service->cardWritesPending() && !service->cardListReading() &&
           sms->boxList(AT_TCARD, InBox).size() == count + 1 && sms->tableModel()->rowCount() == count + 1;
  }));
  QCoreApplication::processEvents();
  EXPECT_EQ(g_cardMainParses, parses) << "the card's list read on the window's thread";
  EXPECT_FALSE(SmsRecord::isUnread(sms->boxList(AT_TCARD, InBox).at(5).toMap())) << "the read mark kept";

  SmsTableModel *model = sms->tableModel();
  const int nameColumn = int(SmsTableModel::columnIds().indexOf(QStringLiteral("username")));
  const auto nameAt = [&](int row) { return model->data(model->index(row, nameColumn), Qt::DisplayRole).toString(); };
  // Rows 0-29 hold every kind of record (numbers ending in 7 are contacts), and the new one.
  for (int row = 0; row < 30; ++row) {
    const QString number = SmsRecord::number(model->rows().at(row).toMap());
    EXPECT_EQ(nameAt(row), number.endsWith(QLatin1Char('7')) ? QStringLiteral("Contact ") + number.right(3) : number)
        << "row " << row;
  }
  const int otherRow = rowWithText(other);
  ASSERT_GE(otherRow, 0);
  EXPECT_EQ(nameAt(otherRow), QStringLiteral("Contact 017"));
  EXPECT_LT(g_mainLookups, 2000) << "the window's thread looked the whole list up (" << g_lookups << " in all)";
  Plist::detail::setListReadPoint(nullptr);
  SMSController::setNameLookup(nullptr);
}
