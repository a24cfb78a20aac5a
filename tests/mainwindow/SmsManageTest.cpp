// Managing stored messages on the SMS tab against the simulated modem: the delete and copy
// chains of the SIM, moves that delete each source once, failures that end a chain, and the PC's
// DeletedBox, ImportantBox and recovery on the list file.
#include "../sms/SmsListFiles.h"
#include "MainWindowFixture.h"
#include "ModalQuestions.h"
#include "NotificationTables.h"
#include "Plist.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "ShippedWording.h"
#include "SmsMessageKey.h"
#include "SmsSendWindows.h"
#include "SmsTableModel.h"
#include "TokenListReader.h"
#include "UIMsg.h"
#include "WordGlobe.h"

#include <QTest>
#include <QTimeZone>
#include <QtEndian>

namespace {

// Box ids mapped to their place in the SMS box order, passed in as the "boxOrder" setting; the
// recovery test below records 1 as the earlier place of an OutBox message, which matches OutBox's
// value here.
const QVariantMap kBoxOrder = {{"InBox", 0}, {"OutBox", 1}, {"DraftBox", 2}, {"DeletedBox", 3}, {"ImportantBox", 4}};

// Fixture for the SMS tab: it points the program's modem lists at the test directory and offers
// helpers to choose a position and box, select table rows, decode the requests the backend
// received, and read the PC and SIM list files.
class SmsManage : public MainWindowFixture {
protected:
  // The same directory is given to the program in SetUp, so fileBox() and texts() read exactly the
  // files the program writes.
  QString modemList() const { return dir.filePath(QStringLiteral("ModemList")); }

  // Everything that sms() returns goes under the "SMS" key; subclasses override sms() rather than
  // this method to add SMS settings.
  QVariantMap settingsOverrides() const override { return {{"SMS", sms()}}; }
  virtual QVariantMap sms() const { return {{"boxOrder", kBoxOrder}}; }

  // The variable is set after the base SetUp and before any test calls launch(), so the program's
  // lists live in the test directory from the start.
  void SetUp() override {
    MainWindowFixture::SetUp();
    qputenv("QEL_MODEMLIST_DIR", modemList().toLocal8Bit());
  }
  // The variable is removed only after the base TearDown, so it is still set while the program is
  // torn down.
  void TearDown() override {
    MainWindowFixture::TearDown();
    qunsetenv("QEL_MODEMLIST_DIR");
  }

  SMSController *controller() const { return g_SMSController; }
  SmsTableModel *table() const { return controller()->tableModel(); }
  // Waits until the SIM InBox (position 1, box 0) holds its three messages, the card status reads
  // 12 and the receive position is 1; the tests below assume all three.
  bool ready() const {
    return testsupport::waitUntil([&] {
      return controller()->boxList(1, 0).size() == 3 && controller()->getNetCardStatus() == 12 &&
             controller()->receivePosition() == 1;
    });
  }
  // The position is chosen first and selectSaveAt() runs before the box row is computed, so the
  // row is looked up against the box list the chosen position shows. Setting a row alone does not
  // switch the view, so both handlers are called by hand.
  void choose(int position, int box) {
    SMSPage *page = controller()->page;
    page->saveAtPos->setCurrentRow(controller()->qelPositionManager().getPositionOrderByPositon(position));
    controller()->selectSaveAt();
    page->msgBoxSelectAt->setCurrentRow(controller()->getBoxDisplayOrderWithBox(box, page->msgBoxSelectAt->count()));
    controller()->msgBoxSelect();
  }
  // Clears the selection first, so an empty list leaves nothing selected; each row is selected
  // whole.
  void selectRows(const QList<int> &rows) {
    QItemSelectionModel *selection = controller()->page->msgBoxList->selectionModel();
    selection->clearSelection();
    for (int row : rows)
      selection->select(table()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // The requests of a minor the backend received, as their own words (without the message's key
  // that a delete, copy or read mark carries after them).
  QList<QList<quint32>> requests(int minor) const {
    // Byte bound for the words read: for minors 92, 93 and 103 it stops where the message key
    // starts, and for any other minor it takes the whole data area.
    const int end = minor == 92    ? SmsMessageKey::kDeleteKeyAt
                    : minor == 93  ? SmsMessageKey::kCopyKeyAt
                    : minor == 103 ? SmsMessageKey::kReadKeyAt
                                   : UIMsg::kDataSize;
    QList<QList<quint32>> out;
    // Goes through every message the backend received, in order; messages that fail to decode or
    // have another major or minor id are skipped.
    for (const QByteArray &bytes : backend->received()) {
      UIMsg m;
      if (!UIMsg::decode(bytes, &m) || m.majorId != 768 || m.minorId != minor)
        continue;
      QList<quint32> words;
      // Reads 4-byte little-endian words while a whole word fits below the smaller of dataLength
      // and the bound. With a bound of 10, for example, the words at 0 and 4 are read and the last
      // two bytes are dropped.
      for (int at = 0; at + 4 <= std::min<int>(m.dataLength, end); at += 4)
        words << qFromLittleEndian<quint32>(m.data.data() + at);
      out << words;
    }
    return out;
  }
  QVariantList fileBox(const QString &file, const char *box) const { return smslistfiles::box(modemList(), file, box); }
  static QString textOf(const QVariant &record) { return smslistfiles::textOf(record); }
  QStringList texts(const QString &file, const char *box) const { return smslistfiles::texts(modemList(), file, box); }
  // Counts the questions asked whose message equals the worded form of the key. This is an exact
  // match, so a notice with a different key is not counted.
  int failureNotices(const char *key = "Fail to delete SMS!") const {
    const QString failed = Map_Name_Item_of_IndexString(QLatin1String(key));
    int n = 0;
    for (const ModalQuestion &q : answers->asked())
      n += q.message == failed;
    return n;
  }
  // Waits until the controller reports that no request chain is running.
  bool chainDone() const {
    return testsupport::waitUntil([&] { return !controller()->chainRunning(); });
  }
};

// Deletes SIM InBox rows 0 and 2. The third word of each delete request is the row, and the
// expected order is 2 before 0.
TEST_F(SmsManage, DeletingSimMessagesAsksLargestIndexFirstAndLosesExactlyThose) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const QStringList before = texts("SmsList_Sim.plist", "InBox");
  ASSERT_EQ(before.size(), 3);
  choose(1, 0);
  selectRows({0, 2});
  // The delete button is passed in, which lets the test check below that this same button is
  // disabled while the chain runs.
  controller()->deleteMessage(controller()->page->deleteBtn);
  EXPECT_FALSE(controller()->page->deleteBtn->isEnabled()); // disabled while the chain runs
  ASSERT_TRUE(chainDone());
  EXPECT_EQ(requests(92), (QList<QList<quint32>>{{1, 0, 2}, {1, 0, 0}}));
  // Only the middle message survives in the file, and the table follows a moment later.
  EXPECT_EQ(texts("SmsList_Sim.plist", "InBox"), QStringList{before.at(1)});
  ASSERT_TRUE(testsupport::waitUntil([&] { return table()->rowCount() == 1; }));
  EXPECT_TRUE(controller()->page->msgBoxSelectAt->isEnabled());
  EXPECT_EQ(failureNotices(), 0);
}

TEST_F(SmsManage, DeleteFailuresAreAskedOnceMoreThenDroppedAndSaidOnce) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  // The backend fails the next five minor-92 requests, enough for every delete to fail once and
  // for the first two to fail twice.
  backend->control("FailSmsRequests", {92, 5});
  choose(1, 0);
  selectRows({0, 1, 2});
  controller()->deleteMessage();
  ASSERT_TRUE(chainDone());
  // Two tries each; the last message's second try goes through.
  EXPECT_EQ(requests(92), (QList<QList<quint32>>{{1, 0, 2}, {1, 0, 2}, {1, 0, 1}, {1, 0, 1}, {1, 0, 0}, {1, 0, 0}}));
  // Only the final retry went through, so one of the three messages left the file.
  EXPECT_EQ(fileBox("SmsList_Sim.plist", "InBox").size(), 2);
  // Three deletes were given up, but the chain raises a single notice.
  EXPECT_EQ(failureNotices(), 1);
  EXPECT_TRUE(controller()->page->newMessageBtn->isEnabled());
  EXPECT_TRUE(controller()->page->msgBoxList->isEnabled());
}

// Turns on deleting the source once its copy is saved, so a move sends a copy request and then a
// delete for each message.
class SmsManageMoveDeletes : public SmsManage {
protected:
  QVariantMap sms() const override { return {{"boxOrder", kBoxOrder}, {"Sms_DeleteSavedSms_AfterSaveOK", true}}; }
};

TEST_F(SmsManageMoveDeletes, AMoveToThePcDeletesEachSourceOnce) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const QStringList sim = texts("SmsList_Sim.plist", "InBox");
  const int pcBefore = int(fileBox("SmsList_PC.plist", "InBox").size());
  choose(1, 0);
  selectRows({0, 1});
  controller()->saveMessage(controller()->page->btnMoveTo_);
  // Copies are answered before deletes, so the test waits for both deletes as well as the chain's
  // end before checking anything.
  ASSERT_TRUE(testsupport::waitUntil([&] { return requests(92).size() == 2 && !controller()->chainRunning(); }));
  // Copy requests carry four words; as with deletes, row 1 is asked for before row 0.
  EXPECT_EQ(requests(93), (QList<QList<quint32>>{{1, 0, 1, 0}, {1, 0, 0, 0}}));
  EXPECT_EQ(requests(92), (QList<QList<quint32>>{{1, 0, 1}, {1, 0, 0}}));
  // Rows 0 and 1 left the SIM; row 2 stays.
  EXPECT_EQ(texts("SmsList_Sim.plist", "InBox"), QStringList{sim.at(2)});
  const QStringList pc = texts("SmsList_PC.plist", "InBox");
  EXPECT_EQ(pc.size(), pcBefore + 2);
  EXPECT_TRUE(pc.contains(sim.at(0)) && pc.contains(sim.at(1)));
  EXPECT_EQ(controller()->getCurrentPosition(), 0); // the destination is shown
}

// A PC InBox kept newest first, with SIM messages (1 and 2 December) dated between its own.
class SmsManageMoveByDate : public SmsManageMoveDeletes {
protected:
  // Builds a PC record that carries the same date in smsInfo and concatSmsInfo, so the date that
  // decides its place is the same whichever part is read.
  static QVariantMap dated(const QString &text, const QDateTime &date) {
    const QVariantMap info = {{"mobilephone", "+1555"}, {"messagetext", text}, {"date", date}, {"stat", 1}};
    return {{"concatSmsFlag", false},
            {"concatSmsInfo", QVariantMap{{"mobilephone", "+1555"}, {"date", date}, {"stat", 1}}},
            {"smsInfo", info}};
  }
  // Replaces the PC list after the base SetUp and before launch(), so the program starts with this
  // newest-first InBox.
  void SetUp() override {
    SmsManageMoveDeletes::SetUp();
    const auto day = [](int month, int d, int hour) {
      return QDateTime(QDate(2026, month, d), QTime(hour, 0), Qt::UTC);
    };
    // Dates, newest first: 9 December 07:00, 2 December 12:00, 30 November 08:00.
    const QVariantMap pc{{"InBox", QVariantList{dated("ninth", day(12, 9, 7)), dated("second noon", day(12, 2, 12)),
                                                dated("november", day(11, 30, 8))}},
                         {"OutBox", QVariantList{}},
                         {"DraftBox", QVariantList{}}};
    Plist::writeFile(modemList() + QStringLiteral("/SmsList_PC.plist"), pc);
  }
  // The texts in the order the table model holds them, used to compare the table against the file.
  QStringList shownTexts() const {
    QStringList out;
    for (const QVariant &r : table()->rows())
      out << textOf(r);
    return out;
  }
};

// Messages moved from the SIM into the PC InBox go where their dates put them, in the list and in
// the table, not in front of newer ones; a later start reads the list in that order.
TEST_F(SmsManageMoveByDate, AMessageMovedToThePcInBoxGoesToItsDatesPlace) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const QStringList sim = texts("SmsList_Sim.plist", "InBox");
  // Pins the first two SIM texts, so the date order checked below rests on known messages.
  ASSERT_EQ(sim.mid(0, 2), (QStringList{"Welcome to Sim Operator", "Your balance is 12.50"}));
  choose(1, 0);
  selectRows({0, 1});
  controller()->saveMessage(controller()->page->btnMoveTo_);
  ASSERT_TRUE(testsupport::waitUntil([&] { return requests(92).size() == 2 && !controller()->chainRunning(); }));
  // Both SIM messages fall between "second noon" and "november", with sim.at(1) ahead of
  // sim.at(0), so the box stays newest first throughout.
  const QStringList want{"ninth", "second noon", sim.at(1), sim.at(0), "november"};
  EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), want);
  ASSERT_EQ(controller()->getCurrentPosition(), 0);
  EXPECT_TRUE(testsupport::waitUntil([&] { return shownTexts() == want; })) << shownTexts().join(" | ").toStdString();
  // Read again as a start reads it.
  SmsService fresh;
  QStringList read;
  // Box 0 is the InBox; a separate SmsService reads the file as a new start would.
  for (const QVariant &r : fresh.getAllPcListByBox(0))
    read << textOf(r);
  EXPECT_EQ(read, want);
}

TEST_F(SmsManage, AFailedCopyLeavesItsSourceOnTheSim) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const QStringList sim = texts("SmsList_Sim.plist", "InBox");
  // Only the first copy request fails. Copies run from the largest row down, so row 1's copy fails
  // and row 0's goes through.
  backend->control("FailSmsRequests", {93, 1});
  choose(1, 0);
  selectRows({0, 1});
  controller()->saveMessage(controller()->page->btnMoveTo_);
  // Only one delete follows, for the copy that succeeded; waiting for that delete and for the
  // chain's end makes sure nothing else is still pending.
  ASSERT_TRUE(testsupport::waitUntil([&] { return requests(92).size() == 1 && !controller()->chainRunning(); }));
  // The first copy asked for (row 1) failed: only row 0 moved.
  EXPECT_EQ(requests(92), (QList<QList<quint32>>{{1, 0, 0}}));
  // The failed row 1 stays with row 2, in their earlier order.
  EXPECT_EQ(texts("SmsList_Sim.plist", "InBox"), (QStringList{sim.at(1), sim.at(2)}));
  EXPECT_EQ(failureNotices("Fail to move SMS!"), 1);
}

// The notice names what failed: a copy is not a delete, nor a move.
TEST_F(SmsManage, AFailedCopyOrMoveSaysWhatFailed) {
  // Lives for the whole test, so the notices are compared in the shipped English wording.
  testsupport::ShippedEnglishWording english;
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const struct {
    const char *what;
    bool move;
    const char *said;
  } cases[] = {{"copy", false, "Fail to copy SMS!"}, {"move", true, "Fail to move SMS!"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Rearmed on each pass, so every case starts with exactly one failing copy.
    backend->control("FailSmsRequests", {93, 1});
    choose(1, 0);
    selectRows({0});
    SMSPage *page = controller()->page;
    controller()->saveMessage(c.move ? page->btnMoveTo_ : page->saveToBtn);
    ASSERT_TRUE(chainDone());
    EXPECT_EQ(failureNotices(c.said), 1);
    // A failed copy or move must not be reported with the delete wording.
    EXPECT_EQ(failureNotices(), 0);
    // Checks that the key maps to a wording and is not shown as its bare key.
    EXPECT_NE(Map_Name_Item_of_IndexString(QLatin1String(c.said)), QLatin1String(c.said)) << "worded";
  }
}

// After a switch to German while the program runs, the save questions, the SIM's room warning and
// the open editor's caption and buttons are German.
TEST_F(SmsManage, TheSaveQuestionsAndTheEditorAreGermanAfterASwitch) {
  // Puts the program's words back when the test ends, since the test switches them to German.
  testsupport::WordsPutBack putBack;
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  // The editor is opened before the switch, so the check is that an open window takes the new
  // words.
  controller()->newMessage();
  TokenListReader::Result german;
  const QString list = testsupport::sourcePath(QStringLiteral("resources/German.lproj/LanguageTokenList.txt"));
  // The German table is read separately to give the expected strings; the next two lines load that
  // table into the program and announce the change.
  ASSERT_TRUE(TokenListReader::readFile(list, &german));
  ASSERT_TRUE(Word_Globe_Init(list));
  NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kUpdateLanguage));
  // A key missing from the table fails the test here, so an empty expected value cannot make a
  // comparison pass.
  const auto germanOf = [&german](const char *key) {
    const QString value = german.table.value(QLatin1String(key));
    EXPECT_FALSE(value.isEmpty()) << key;
    return value;
  };
  EXPECT_EQ(controller()->messageWindow()->toCaption->text(), germanOf("To:"));
  EXPECT_EQ(controller()->messageWindow()->SendMessageBtn->text(), germanOf("Send"));
  EXPECT_EQ(controller()->messageWindow()->SaveToDraftBtn->text(), germanOf("SaveToDraft"));
  controller()->alertBeforeSaveToPosition(1);
  ASSERT_FALSE(answers->asked().isEmpty());
  EXPECT_EQ(answers->asked().last().message, germanOf("Are you sure you will save the message(s) to (U)Sim?"));
  // One message chosen on a SIM with no room left.
  backend->control("SetSmsCapacity", {1, controller()->simUsed()});
  // The controller learns the capacity through the backend asynchronously, so the test waits until
  // it sees it before choosing.
  ASSERT_TRUE(testsupport::waitUntil([&] { return controller()->simCapacity() == controller()->simUsed(); }));
  choose(0, 0);
  selectRows({0});
  EXPECT_FALSE(controller()->hasEnoughSpaceToReceiveWithPosition(1));
  EXPECT_EQ(answers->asked().last().message, germanOf("Sim card capacity is not enough!"));
}

TEST_F(SmsManage, ACopyBetweenPcAndSimWithTwoPositionsNeedsNoChoice) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  // With only a PC and a SIM, the destination is always the other position: from PC (0) it is 1,
  // and from SIM (1) it is 0.
  choose(0, 0);
  EXPECT_EQ(controller()->getSavedDestPosition(), 1);
  choose(1, 0);
  EXPECT_EQ(controller()->getSavedDestPosition(), 0);
  // Save-to keeps the source; a cancelled question changes nothing.
  selectRows({2});
  // The old answerer is destroyed before the one that answers 0 is put in place.
  answers.reset();
  answers = std::make_unique<ScriptedAnswers>(QList<int>{0});
  controller()->saveMessage(controller()->page->saveToBtn);
  // The answer 0 ends the save before any chain starts, so no copy request (minor 93) reaches the
  // backend.
  EXPECT_FALSE(controller()->chainRunning());
  EXPECT_TRUE(requests(93).isEmpty());
}

// A PC list of the test's own: two SIMs' messages, older entries in the DeletedBox and the
// ImportantBox, one of them without the box it came from.
QVariantMap pcRecord(const QString &number, const QString &text, const QString &imsi, int state,
                     const QVariantMap &extra = {}) {
  // The minute comes from the text length modulo 60, so texts of different lengths get different
  // dates; for example, "in one" has 6 characters and is dated 10:06.
  const QDateTime date = QDateTime(QDate(2026, 12, 2), QTime(10, text.size() % 60), Qt::UTC);
  QVariantMap info = {{"mobilephone", number}, {"messagetext", text}, {"date", date}, {"stat", state}};
  QVariantMap record = {{"concatSmsFlag", false},
                        {"concatSmsInfo", QVariantMap{{"mobilephone", number}, {"date", date}, {"stat", state}}},
                        {"smsInfo", info},
                        {"IMSI", imsi}};
  // The extra keys are added last, so they can add or replace any key built above, such as the
  // earlier box of a deleted message.
  for (auto it = extra.cbegin(); it != extra.cend(); ++it)
    record.insert(it.key(), it.value());
  return record;
}

// Writes a PC list before launch(): three InBox messages, two of them for the first IMSI; one
// OutBox message; a DeletedBox where only "deleted before" records an earlier box; and one
// ImportantBox entry.
class SmsManagePc : public SmsManage {
protected:
  void SetUp() override {
    SmsManage::SetUp();
    const QString mine = QStringLiteral("001010123456789"), other = QStringLiteral("001019999999999");
    QVariantMap pc;
    pc.insert("InBox", QVariantList{pcRecord("+1555", "in one", mine, 1), pcRecord("+1556", "in two", other, 0),
                                    pcRecord("+1557", "in three", mine, 0)});
    pc.insert("OutBox", QVariantList{pcRecord("+1558", "out one", mine, 3)});
    pc.insert("DraftBox", QVariantList{});
    pc.insert("DeletedBox",
              QVariantList{pcRecord("+1559", "deleted before", other, 1, {{"preLocationBeforeGoToDelBox", 0}}),
                           pcRecord("+1560", "no way back", mine, 1)});
    pc.insert("ImportantBox", QVariantList{pcRecord("+1561", "important before", other, 1)});
    Plist::writeFile(modemList() + QStringLiteral("/SmsList_PC.plist"), pc);
  }
};

TEST_F(SmsManagePc, DeletedMessagesGoToTheDeletedBoxAndComeBackWithTheirState) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  choose(0, 1); // OutBox
  selectRows({0});
  controller()->deleteMessage();
  EXPECT_TRUE(texts("SmsList_PC.plist", "OutBox").isEmpty());
  QVariantList deleted = fileBox("SmsList_PC.plist", "DeletedBox");
  ASSERT_EQ(deleted.size(), 3);
  EXPECT_EQ(textOf(deleted.last()), QStringLiteral("out one"));
  // The earlier box recorded is 1, OutBox's value in kBoxOrder, so recovery can send the message
  // back there.
  EXPECT_EQ(deleted.last().toMap().value("preLocationBeforeGoToDelBox").toInt(), 1);

  // Recovering all three: the one that names no earlier box stays.
  choose(0, 4);
  ASSERT_EQ(table()->rowCount(), 3);
  selectRows({0, 1, 2});
  // "deleted before" goes back to place 0 (InBox) and "out one" to place 1 (OutBox); "no way back"
  // records no earlier box and stays.
  controller()->recoverMessage();
  EXPECT_EQ(texts("SmsList_PC.plist", "DeletedBox"), QStringList{"no way back"});
  const QVariantList out = fileBox("SmsList_PC.plist", "OutBox");
  ASSERT_EQ(out.size(), 1);
  // The message comes back with its stat of 3 unchanged.
  EXPECT_EQ(out.first().toMap().value("smsInfo").toMap().value("stat").toInt(), 3);
  EXPECT_TRUE(texts("SmsList_PC.plist", "InBox").contains("deleted before"));

  // Deleting in the DeletedBox removes for good.
  choose(0, 4);
  selectRows({0});
  controller()->deleteMessage();
  EXPECT_TRUE(fileBox("SmsList_PC.plist", "DeletedBox").isEmpty());
}

TEST_F(SmsManagePc, CancelOrNoSelectionChangesNothing) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  choose(0, 0);
  answers.reset();
  // Three answers of 0, enough for every question the delete and the move to the ImportantBox may
  // ask; none of them lets anything go.
  answers = std::make_unique<ScriptedAnswers>(QList<int>{0, 0, 0});
  selectRows({0});
  controller()->deleteMessage();
  controller()->moveToImportantBox();
  EXPECT_EQ(fileBox("SmsList_PC.plist", "InBox").size(), 3);
  // The ImportantBox still holds only its one older entry.
  EXPECT_TRUE(fileBox("SmsList_PC.plist", "ImportantBox").size() == 1);
  // Nothing selected: the question is asked, and nothing goes.
  answers.reset();
  // A default answerer is put in place, so the test checks the empty selection itself and not a
  // cancel.
  answers = std::make_unique<ScriptedAnswers>();
  selectRows({});
  controller()->deleteMessage();
  EXPECT_EQ(fileBox("SmsList_PC.plist", "InBox").size(), 3);
}

// A copy or a move of PC messages to the SIM whose first write the modem refuses: the notice,
// once every write is answered, says how many went to the SIM and how many were refused, and a
// move leaves each refused message on the PC (none is lost).
TEST_F(SmsManagePc, ACopyOrMoveToTheSimWithRefusedWritesSaysHowManyWentThere) {
  testsupport::ShippedEnglishWording english;
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const struct {
    const char *what;
    bool move;
    const char *said;
  } cases[] = {{"copy", false, "SMS_CopiedToSimRefused"}, {"move", true, "SMS_MovedToSimRefused"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QStringList pcBefore = texts("SmsList_PC.plist", "InBox");
    // The copy pass leaves the PC InBox unchanged, which is why the move pass can again expect
    // three messages here.
    ASSERT_EQ(pcBefore.size(), 3);
    const QStringList simBefore = texts("SmsList_Sim.plist", "InBox");
    const qsizetype askedBefore = answers->asked().size();
    // Each pass fails only its first copy to the SIM; the other two writes go through.
    backend->control("FailSmsRequests", {93, 1});
    choose(0, 0);
    ASSERT_EQ(table()->rowCount(), 3);
    selectRows({0, 1, 2});
    SMSPage *page = controller()->page;
    controller()->saveMessage(c.move ? page->btnMoveTo_ : page->saveToBtn);
    // Waits for the chain to end and for two new questions, the one before the save and the notice
    // with the counts.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !controller()->chainRunning() && answers->asked().size() > askedBefore + 1; }));
    ASSERT_TRUE(quiet());
    // Two came onto the SIM.
    QStringList onSim = texts("SmsList_Sim.plist", "InBox");
    // removeOne takes out one copy of each earlier text, so only the messages this pass added are
    // left, even if texts repeat.
    for (const QString &t : simBefore)
      onSim.removeOne(t);
    ASSERT_EQ(onSim.size(), 2);
    const QStringList pcAfter = texts("SmsList_PC.plist", "InBox");
    if (c.move) {
      // The refused one stays on the PC, the two that went are gone from it.
      ASSERT_EQ(pcAfter.size(), 1);
      EXPECT_FALSE(onSim.contains(pcAfter.first()));
      EXPECT_EQ(QSet<QString>(pcBefore.cbegin(), pcBefore.cend()),
                QSet<QString>({pcAfter.first(), onSim.at(0), onSim.at(1)}));
    } else {
      EXPECT_EQ(pcAfter, pcBefore);
    }
    // The question before, then one notice with the counts; no bare failure.
    ASSERT_EQ(answers->asked().size(), askedBefore + 2);
    // Each arg() fills the wording's lowest-numbered remaining marker, in order: 2 written to the
    // SIM, 3 chosen and 1 refused.
    EXPECT_EQ(answers->asked().last().message,
              Map_Name_Item_of_IndexString(QLatin1String(c.said)).arg(2).arg(3).arg(1));
    EXPECT_NE(Map_Name_Item_of_IndexString(QLatin1String(c.said)), QLatin1String(c.said)) << "worded";
    EXPECT_EQ(failureNotices("Fail to copy SMS!") + failureNotices("Fail to move SMS!"), 0);
  }
}

// Shows PC messages by IMSI and sets the current IMSI to the first SIM's, so the PC InBox shows
// "in one" and "in three" only.
class SmsManagePcByImsi : public SmsManagePc {
protected:
  QVariantMap settingsOverrides() const override {
    return {{"SMS", QVariantMap{{"boxOrder", kBoxOrder}, {"displayPCSMSByIMSI", true}}},
            {"IMSI", QStringLiteral("001010123456789")}};
  }
};

TEST_F(SmsManagePcByImsi, TheDeletedAndImportantBoxesKeepTheirOlderEntries) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  choose(0, 0);
  ASSERT_EQ(table()->rowCount(), 2); // this SIM's messages only
  // "in one" is deleted, after which row 0 is "in three", which then goes to the ImportantBox.
  selectRows({0});
  controller()->deleteMessage();
  selectRows({0});
  controller()->moveToImportantBox();
  EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), QStringList{"in two"});
  // The deleted message is appended after the older entries, including those of the other SIM,
  // which stay in place.
  EXPECT_EQ(texts("SmsList_PC.plist", "DeletedBox"), (QStringList{"deleted before", "no way back", "in one"}));
  EXPECT_EQ(texts("SmsList_PC.plist", "ImportantBox"), (QStringList{"important before", "in three"}));
  // The earlier box recorded for the moved message is 0, InBox's value in kBoxOrder.
  EXPECT_EQ(fileBox("SmsList_PC.plist", "ImportantBox").last().toMap().value("preLocationBeforeGotoImpBox").toInt(), 0);
}

} // namespace

namespace {

// Uses three positions, the third being the card, and sets the card's sync interval to 1; the
// interval is read below in seconds and multiplied by 1000.
class SmsManageCard : public SmsManage {
protected:
  QVariantMap sms() const override {
    return {{"positionOrder", QVariantMap{{"AT_PC", 0}, {"AT_SIM", 1}, {"AT_TCARD", 2}}}, {"SynTCardTimeInterval", 1}};
  }
  // Removes the card volume that the test itself sets, so no later test sees a mounted card.
  void TearDown() override {
    SmsManage::TearDown();
    qunsetenv("QEL_TCARD_VOLUME");
  }
};

TEST_F(SmsManageCard, TheCardIsSynchronisedOnlyWhenChangedAndMounted) {
  // Removed before launch() so the program starts without a card mounted.
  qunsetenv("QEL_TCARD_VOLUME");
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  EXPECT_TRUE(controller()->synTcardTimerActive());
  EXPECT_EQ(controller()->synTcardInterval(), 1);
  controller()->synTCard();
  // With no change flagged, a sync sends no minor-115 request.
  EXPECT_TRUE(requests(115).isEmpty()); // nothing changed
  controller()->setSynTcardSmsFlag(true);
  controller()->synTCard();
  // The next tick of the card's timer has come too.
  ASSERT_TRUE(testsupport::outlastTimers(controller()->synTcardInterval() * 1000));
  EXPECT_TRUE(requests(115).isEmpty()); // no card mounted
  // The flag stays set because no request could be sent.
  EXPECT_TRUE(controller()->synTcardSmsFlag());
  const QString card = dir.filePath(QStringLiteral("card"));
  // Creates the card's SMS folder and announces the card as mounted; the next tick can then send
  // the request.
  QDir().mkpath(card + QStringLiteral("/SMS"));
  qputenv("QEL_TCARD_VOLUME", card.toLocal8Bit());
  // The next tick asks; the backend's answer clears the flag.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !requests(115).isEmpty() && !controller()->synTcardSmsFlag(); }));
}

// The settings window writes the restored PC list and says what it restored; the backend's
// replies, whatever they say, only make the tab read the list again.
TEST_F(SmsManage, ARestoreReplyReloadsThePcListAndAsksNothing) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  // The PC list is changed behind the program's back: an altered copy of the first InBox record is
  // put at the front, so a reload can be recognised by its text.
  const QString file = modemList() + QStringLiteral("/SmsList_PC.plist");
  QVariantMap pc;
  ASSERT_TRUE(Plist::readDictionary(file, &pc));
  QVariantList inBox = pc.value(QStringLiteral("InBox")).toList();
  ASSERT_FALSE(inBox.isEmpty());
  QVariantMap restored = inBox.first().toMap();
  QVariantMap info = restored.value(QStringLiteral("smsInfo")).toMap();
  info.insert(QStringLiteral("messagetext"), QStringLiteral("restored from the backup"));
  restored.insert(QStringLiteral("smsInfo"), info);
  inBox.prepend(restored);
  pc.insert(QStringLiteral("InBox"), inBox);
  ASSERT_TRUE(Plist::writeFile(file, pc));

  // Builds a minor-104 message of the given type and result from module 5, and has the backend
  // deliver it to the program as if the backend had sent it.
  auto inject = [&](int type, int result) {
    UIMsg m;
    m.moduleId = 5;
    m.majorId = 768;
    m.minorId = 104;
    m.type = type;
    m.result = uint8_t(result);
    backend->control("Inject", {m.encode()});
  };
  const auto askedBefore = answers->asked().size();
  inject(2, 0); // progress: ignored
  inject(1, 0);
  inject(0, 0); // not a reply
  // A reply makes the tab read the PC list again; the test waits for the altered record to appear
  // in PC box 0.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    for (const QVariant &record : controller()->boxList(0, 0))
      if (textOf(record) == QStringLiteral("restored from the backup"))
        return true;
    return false;
  }));
  // None of the three messages raised a question.
  EXPECT_EQ(answers->asked().size(), askedBefore);
}

} // namespace
