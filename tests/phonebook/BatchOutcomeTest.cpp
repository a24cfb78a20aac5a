// What a batch of the phonebook did, told as it happened, against the simulated modem with a
// device memory and a SIM of five records ("phonebook-me"): a move cut short by an unplug (each
// contact in one place, or named where it may be in both), a move's question asked as a move, a
// move into a PC store with less room than contacts, an import whose file holds contacts a SIM
// entry cannot take, and deletes the modem refuses.
#include "MainWindowFixture.h"
#include "NoWaitingAlertInHandlers.h"
#include "PBController.h"
#include "PBFixture.h"
#include "PBPage.h"
#include "WordGlobe.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString outcomeWord(const char *key) {
  return Map_Name_Item_of_IndexString(QLatin1String(key));
}

class BatchOutcome : public MainWindowFixture {
protected:
  NoWaitingAlertInHandlers noWaitingAlerts;
  QTemporaryDir holdDir;
  QString hold;

  virtual int pcRoom() const { return 1000; }
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("HasMePosition"), true},
            {QStringLiteral("CurrentLanguage"), QStringLiteral("English")},
            {QStringLiteral("PhoneBook"), QVariantMap{{QStringLiteral("PCContactsMaxCount"), pcRoom()}}}};
  }

  void SetUp() override {
    MainWindowFixture::SetUp();
    pbtest::writeFriends(dir.filePath(QStringLiteral("ModemList")), 5);
    hold = holdDir.filePath(QStringLiteral("answers"));
    // The shipped English words: the notices are read with their counts and names filled in.
    wordsBefore_ = WordGlobe::currentTokenListPath();
    ASSERT_TRUE(
        Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt"))));
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    if (!wordsBefore_.isEmpty())
      Word_Globe_Init(wordsBefore_);
    else
      WordGlobe::reset();
  }
  QString wordsBefore_;

  PBController *pb() const { return g_PBController; }

  // The program up with both memories read, against a backend that holds its answers while the
  // hold file is gone; false without a bus.
  bool up() {
    QFile(hold).open(QIODevice::WriteOnly);
    qputenv("QEL_BACKEND_ANSWER_HOLD_FILE", hold.toUtf8());
    const bool started = launch(QStringLiteral("phonebook-me"));
    qunsetenv("QEL_BACKEND_ANSWER_HOLD_FILE");
    return started && testsupport::waitUntil([this] { return pb()->simInitFinished() && pb()->meInitFinished(); });
  }

  QVariantList modemContacts(const QString &store) const {
    QVariant v;
    Plist::fromData(backend->control(QStringLiteral("Contacts"), {store}).value(0).toString().toUtf8(), &v);
    return v.toMap().value(QStringLiteral("Contacts")).toList();
  }
  int activeMemory() const { return backend->control(QStringLiteral("ActiveMemory")).value(0).toInt(); }
  bool idle() const { return !pb()->batchRunning() && pb()->phonebookOperate() == kPBOperationNone; }
  bool waitIdle() {
    return settle() && testsupport::waitUntil([this] { return idle() && pb()->currentStorage() == activeMemory(); });
  }
  bool show(int store) {
    pb()->selectSavePos(store);
    return testsupport::waitUntil([this, store] { return pb()->lastSelectSavePos() == store && idle(); });
  }
  QStringList told() const {
    QStringList all;
    for (const ModalQuestion &q : answers->asked())
      all << q.message;
    return all;
  }
  QStringList pcNames() const {
    QVariant file;
    Plist::readFile(dir.filePath(QStringLiteral("ModemList/phoneBook.plist")), &file);
    QVariantList all;
    for (const QVariant &g : file.toList())
      all << g.toList().mid(1);
    return pbtest::sortedNames(all);
  }
};

// Five PC contacts moved to a SIM with room for three: the question asks for a move; the three
// writes reach the modem and the device goes before any answer. Each contact is still on the PC
// (nothing is lost), and the notice says it was a move, that none was moved, that two stayed, and
// names the three that may be on the SIM as well.
TEST_F(BatchOutcome, AMoveToTheSimCutByAnUnplugIsToldAsAMoveAndNamesWhatMayBeInBoth) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  // The modem on the SIM's memory first, so that the writes go out with no switch before them.
  ASSERT_TRUE(show(kSaveInSIM));
  ASSERT_TRUE(show(kSaveInPC));
  ASSERT_TRUE(quiet());
  QFile::remove(hold);
  pb()->contactSelectionChanged({0, 1, 2, 3, 4});
  pb()->moveAndDelcont(outcomeWord("(U)SIM"));
  EXPECT_TRUE(told().contains(outcomeWord("PB_MoveMoreThanRoomSim"))) << told().join(" | ").toStdString();
  // The three writes are out, their answers held.
  ASSERT_TRUE(pb()->batchRunning());
  ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(hold + QStringLiteral(".reached")); }));
  const qsizetype askedBefore = answers->asked().size();
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return answers->asked().size() > askedBefore; })) << "the cut was not told";
  QFile(hold).open(QIODevice::WriteOnly);
  ASSERT_TRUE(settle());
  EXPECT_EQ(told().mid(askedBefore),
            QStringList{outcomeWord("PB_MoveCutShort").arg(0).arg(2) + QLatin1Char('\n') +
                        outcomeWord("PB_MoveUnanswered").arg(3).arg(QStringLiteral("P1, P2, P3"))});
  EXPECT_EQ(pcNames(), (QStringList{"P1", "P2", "P3", "P4", "P5"}));
}

// The modem refuses one of two deletes: the notice names the contact that stays.
TEST_F(BatchOutcome, ARefusedSimDeleteNamesTheContactThatStays) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(show(kSaveInSIM));
  const QStringList before = pbtest::sortedNames(pb()->getSimUserList());
  ASSERT_EQ(before, (QStringList{"Anna SIM", "Bruno SIM"}));
  // The first delete (the record of the lower index, Anna's) is refused.
  backend->control(QStringLiteral("FailPhonebookRequests"), {1});
  pb()->contactSelectionChanged({0, 1});
  pb()->deleteUser();
  ASSERT_TRUE(waitIdle());
  const QString expected = outcomeWord("PB_DeleteRefused").arg(1).arg(2).arg(1).arg(QStringLiteral("Anna SIM"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return told().contains(expected); })) << told().join(" | ").toStdString();
  EXPECT_FALSE(told().contains(outcomeWord("The operation failed!")));
  EXPECT_EQ(pbtest::sortedNames(modemContacts("SIM"), "ITEM_NAME"), QStringList{"Anna SIM"});
}

// A file of five contacts, two without a mobile number, imported into the SIM: the count is of
// the file's five, and the two left out are told.
TEST_F(BatchOutcome, ASimImportCountsTheFilesContactsAndTellsThoseWithoutAMobileNumber) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  const QString file = dir.filePath(QStringLiteral("import.plist"));
  ASSERT_TRUE(Plist::writeFile(file, QVariantList{pbtest::contact("Imp A", "301"), pbtest::contact("Imp B", "302"),
                                                  pbtest::contact("Imp C", "303"),
                                                  pbtest::contact("Home only", "", {{"homephone", "0401"}}),
                                                  pbtest::contact("Office only", "", {{"officephone", "0402"}})}));
  ASSERT_TRUE(show(kSaveInSIM));
  backend->control(QStringLiteral("FailPhonebookRequests"), {1});
  pb()->setLastSelectSavePos(kSaveInSIM);
  pb()->restorePhonebookFile(file);
  const QString expected = outcomeWord("PB_ImportedRefused").arg(2).arg(5).arg(1) + QLatin1Char(' ') +
                           outcomeWord("PB_ImportSkippedNoMobile").arg(2);
  EXPECT_TRUE(testsupport::waitUntil([&] { return idle() && told().contains(expected); }))
      << told().join(" | ").toStdString();
}

// Room for one more contact on the PC: a move of the SIM's two says one moved and one stayed.
class BatchOutcomeSmallPc : public BatchOutcome {
protected:
  int pcRoom() const override { return 100; }
  void SetUp() override {
    BatchOutcome::SetUp();
    QVariantList people;
    for (int i = 0; i < 99; ++i)
      people << pbtest::contact(QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("07%1").arg(i));
    Plist::writeFile(dir.filePath(QStringLiteral("ModemList/phoneBook.plist")),
                     QVariantList{pbtest::group(QStringLiteral("Friends"), people)});
  }
};

TEST_F(BatchOutcomeSmallPc, AMoveIntoAFullerPcSaysHowManyStayed) {
  if (!up())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(show(kSaveInSIM));
  pb()->contactSelectionChanged({0, 1});
  pb()->moveAndDelcont(outcomeWord("Friends"));
  ASSERT_TRUE(waitIdle());
  const QString expected = outcomeWord("PB_MovedNotFit").arg(1).arg(1);
  EXPECT_TRUE(testsupport::waitUntil([&] { return told().contains(expected); })) << told().join(" | ").toStdString();
  EXPECT_EQ(modemContacts("SIM").size(), 1);
  EXPECT_EQ(pcNames().size(), 100);
}

} // namespace
