// Smaller rules of the message lists: what a selection of several marks read, the order drafts
// are listed in, and how the questions about stored messages are put.
#include "SmsTabFixture.h"

#include "AlertKinds.h"
#include "QELAlertPanel.h"
#include "SmsRecord.h"
#include "SmsService.h"

#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <functional>

namespace {

class SmsSmallRules : public SmsStuck {
protected:
  void SetUp() override {
    pcList = {{"InBox", QVariantList{full("kept on the computer", "+15550401", 3)}},
              {"OutBox", QVariantList{}},
              {"DraftBox", QVariantList{flat("oldest draft", "+15550411", 1), flat("middle draft", "+15550412", 2),
                                        flat("newest draft", "+15550413", 3)}},
              {"DeletedBox", QVariantList{}},
              {"ImportantBox", QVariantList{}},
              {"BroadCastBox", QVariantList{}}};
  }
  int rowOfText(const QString &text) const {
    for (int row = 0; row < table()->rowCount(); ++row)
      if (SmsRecord::text(table()->rows().at(row).toMap()) == text)
        return row;
    return -1;
  }
  // The SIM's record with this text as its list file holds it.
  QVariantMap simRecord(const QString &text) const {
    for (const QVariant &r : fileBox("SmsList_Sim.plist", "InBox"))
      if (SmsRecord::text(r.toMap()) == text)
        return r.toMap();
    return {};
  }
};

// Two unread SIM messages chosen together (shift-click, to delete or copy them): the one shown is
// read, in the table and in the modem's store; the other stays unread.
TEST_F(SmsSmallRules, SelectingTwoUnreadSimMessagesReadsOnlyTheOneShown) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(showOnSmsTab());
  const auto before = c()->boxList(AT_SIM, InBox).size();
  for (const char *text : {"first unread", "second unread"})
    ASSERT_EQ(
        backend->control("DeliverSms", {QString("+15550421"), QString::fromLatin1(text), AT_SIM}).value(0).toInt(), 1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->boxList(AT_SIM, InBox).size() == before + 2 && quiet(); }));
  choose(AT_SIM, InBox);
  const int first = rowOfText("first unread"), second = rowOfText("second unread");
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_TRUE(SmsRecord::isUnread(simRecord("first unread")));
  ASSERT_TRUE(SmsRecord::isUnread(simRecord("second unread")));
  // The first row chosen alone, then the second added to it: the text view shows the first.
  const int top = std::min(first, second), other = std::max(first, second);
  selectRows({top});
  selectRows({top, other});
  const QString shown = SmsRecord::text(table()->rows().at(top).toMap());
  const QString notShown = SmsRecord::text(table()->rows().at(other).toMap());
  EXPECT_TRUE(page()->messageText->toPlainText().contains(shown));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !SmsRecord::isUnread(simRecord(shown)) && quiet(); }))
      << "the message shown was not marked read in the modem's store";
  EXPECT_TRUE(SmsRecord::isUnread(simRecord(notShown))) << "a message not opened was marked read";
  EXPECT_TRUE(SmsRecord::isUnread(table()->rows().at(other).toMap()));
  EXPECT_FALSE(SmsRecord::isUnread(table()->rows().at(top).toMap()));
}

// The same on the computer: a click on one unread message and a shift-click on another (to delete
// or move them) read only the one shown, in the table and the list file; select all still reads
// every message of the box.
TEST_F(SmsSmallRules, ShiftClickingTwoUnreadPcMessagesReadsOnlyTheOneShown) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(showOnSmsTab());
  for (const char *text : {"first on the PC", "second on the PC"})
    backend->control("DeliverSms", {QString("+15550431"), QString::fromLatin1(text), AT_PC});
  const auto pcRecord = [this](const QString &text) {
    for (const QVariant &r : fileBox("SmsList_PC.plist", "InBox"))
      if (SmsRecord::text(r.toMap()) == text)
        return r.toMap();
    return QVariantMap();
  };
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return !pcRecord("first on the PC").isEmpty() && !pcRecord("second on the PC").isEmpty() && quiet(); }));
  choose(AT_PC, InBox);
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return rowOfText("first on the PC") >= 0 && rowOfText("second on the PC") >= 0; }));
  const int first = rowOfText("first on the PC"), second = rowOfText("second on the PC");
  ASSERT_TRUE(SmsRecord::isUnread(table()->rows().at(first).toMap()));
  ASSERT_TRUE(SmsRecord::isUnread(table()->rows().at(second).toMap()));
  QTableView *view = page()->msgBoxList;
  const auto click = [view](int row, Qt::KeyboardModifiers keys) {
    const QRect place = view->visualRect(view->model()->index(row, 1));
    ASSERT_TRUE(place.isValid()) << row;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, place.center());
  };
  const int top = std::min(first, second), other = std::max(first, second);
  const QString shown = SmsRecord::text(table()->rows().at(top).toMap());
  const QString notShown = SmsRecord::text(table()->rows().at(other).toMap());
  ASSERT_NO_FATAL_FAILURE(click(top, Qt::NoModifier));
  ASSERT_NO_FATAL_FAILURE(click(other, Qt::ShiftModifier));
  ASSERT_EQ(c()->chosenRows().size(), 2);
  EXPECT_TRUE(page()->messageText->toPlainText().contains(shown));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !SmsRecord::isUnread(pcRecord(shown)) && quiet(); }))
      << "the message shown was not marked read in the list file";
  SmsService::sharedSmsService()->waitForPcWrites();
  EXPECT_TRUE(SmsRecord::isUnread(pcRecord(notShown))) << "a message not opened was marked read";
  EXPECT_TRUE(SmsRecord::isUnread(table()->rows().at(rowOfText(notShown)).toMap()));

  // Select all reads the whole box.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !SmsRecord::isUnread(pcRecord(notShown)) && quiet(); }));
  EXPECT_FALSE(SmsRecord::isUnread(table()->rows().at(rowOfText(notShown)).toMap()));
}

// The computer's drafts are listed newest first, as every other box is: the list keeps them in the
// order they were saved, and a draft saved now is the table's first row.
TEST_F(SmsSmallRules, DraftsAreListedNewestFirst) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(showOnSmsTab());
  choose(AT_PC, DraftBox);
  const auto rowTexts = [&] {
    QStringList texts;
    for (const QVariant &row : table()->rows())
      texts << SmsRecord::text(row.toMap());
    return texts;
  };
  EXPECT_EQ(rowTexts(), QStringList({"newest draft", "middle draft", "oldest draft"}));
  // Chosen, a draft is the one the text view and the buttons speak of.
  selectRows({0});
  EXPECT_EQ(SmsRecord::text(c()->currentSMSRecord()), QStringLiteral("newest draft"));
  c()->addToPcDraftBoxWithPhone(QStringLiteral("+15550414"), QStringLiteral("saved just now"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return texts("SmsList_PC.plist", "DraftBox").size() == 4 && quiet(); }));
  EXPECT_EQ(texts("SmsList_PC.plist", "DraftBox").last(), QStringLiteral("saved just now"));
  c()->msgBoxSelect();
  EXPECT_EQ(rowTexts(), QStringList({"saved just now", "newest draft", "middle draft", "oldest draft"}));
}

// Delete, copy, move and recover ask the user to confirm under a question's title, and the alert
// shows the question's icon; declined, nothing changes.
TEST_F(SmsSmallRules, QuestionsAboutStoredMessagesAreAskedAsQuestions) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(showOnSmsTab());
  answers.reset();
  answers = std::make_unique<ScriptedAnswers>(QList<int>{}, 0);
  choose(AT_PC, InBox);
  selectRows({0});
  // The composer with text typed and never saved; each question about it throws the text away
  // (the script's answer), so each row types it again.
  const auto typed = [&] {
    c()->newMessage();
    c()->messageWindow()->sendMessageTo->setText(QStringLiteral("+15550611"));
    c()->setStringForSMSEditor(QStringLiteral("typed, not saved"));
  };
  const struct {
    const char *what;
    std::function<void()> ask;
  } questions[] = {
      {"delete", [&] { c()->deleteMessage(); }},
      {"move to the important box", [&] { c()->moveToImportantBox(); }},
      {"save on the computer", [&] { c()->alertBeforeSaveToPosition(AT_PC); }},
      {"save on the SIM", [&] { c()->alertBeforeSaveToPosition(AT_SIM); }},
      {"cancel in the composer",
       [&] {
         typed();
         c()->cancel(nullptr);
       }},
      {"quit while typing",
       [&] {
         typed();
         c()->settleTypingBeforeQuit();
       }},
  };
  for (const auto &q : questions) {
    SCOPED_TRACE(q.what);
    const auto asked = answers->asked().size();
    q.ask();
    ASSERT_EQ(answers->asked().size(), asked + 1);
    const ModalQuestion &question = answers->asked().last();
    EXPECT_EQ(question.title, questionTitle());
    EXPECT_NE(question.title, word("Warning"));
    EXPECT_EQ(AlertKinds::iconFor(question.title, question.message, !question.alternateButton.isEmpty()),
              QMessageBox::Question);
  }
  EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), QStringList{"kept on the computer"});
}

} // namespace
