// The SMS tab against the simulated modem where no draft may be lost: drafts the modem or the disk
// refused, the question before one is dropped, and what the program's end writes.
#include "PlayedQuit.h"
#include "SmsKeptFixture.h"
#include "SmsRecord.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>
#include <QXmlStreamReader>

namespace {

// ---- drafts that cannot be saved ----

const char *const kRefused =
    "The modem did not save the draft. It is kept and saved by itself as soon as the modem takes it.";
const char *const kNoRoom =
    "The draft could not be saved on this computer (the disk may be full). It is kept and saved by itself as soon "
    "as there is room.";
const char *const kDiscard = "This draft has not been saved yet. Close the editor and discard it?";

TEST_F(SmsKept, ADraftTheModemRefusesStaysInTheEditorAndIsSavedOnceTheModemTakesIt) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  c()->setPcWriteRetryInterval(100);
  backend->control(QStringLiteral("SetDraftSaveResult"), {false});
  SmsEditorWindow *editor = typeMessage(QStringLiteral("+1810;"), QStringLiteral("refused at first"));
  editor->SaveToDraftBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->heldDraftCount() == 1; }));
  // Said by its cause, once, although the modem refuses it again and again: a save goes out again
  // only once the refusal before it has been handled.
  ASSERT_TRUE(testsupport::waitUntil([&] { return draftSavesAsked() >= 3; }));
  EXPECT_EQ(said(word(kRefused)), 1);
  EXPECT_EQ(saidContaining(QStringLiteral("disk")), 0);
  EXPECT_TRUE(editor->isVisible());
  // Between the saves that go out by themselves the user may save again.
  EXPECT_TRUE(testsupport::waitUntil(
      [&] { return c()->sendState().resaves.isEmpty() && editor->SaveToDraftBtn->isEnabled(); }));
  EXPECT_FALSE(texts("SmsList_PC.plist", "DraftBox").contains(QStringLiteral("refused at first")));

  // Esc, twice: each time the user is asked, whether the kept draft waits or is being saved
  // again just then, and keeping the text (the default button: Return) keeps the editor.
  answerWith({1, 1});
  QTest::keyClick(editor, Qt::Key_Escape);
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(said(word(kDiscard)), 2);
  ASSERT_FALSE(answers->asked().isEmpty());
  EXPECT_EQ(answers->asked().last().defaultButton, word("Keep Editing"));
  EXPECT_EQ(answers->asked().last().alternateButton, word("Discard"));
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(c()->stringForSMSEditor(), QStringLiteral("refused at first"));

  // The modem takes drafts again: saved by itself, once, and the editor closes on the stored draft.
  backend->control(QStringLiteral("SetDraftSaveResult"), {true});
  ASSERT_TRUE(testsupport::waitUntil([&] { return !editor->isVisible(); }));
  EXPECT_EQ(c()->heldDraftCount(), 0);
  ASSERT_TRUE(nothingLeftToSave());
  EXPECT_EQ(texts("SmsList_PC.plist", "DraftBox").count(QStringLiteral("refused at first")), 1);
  EXPECT_EQ(c()->getCurrentPosition(), int(AT_PC));
  EXPECT_EQ(c()->getCurrentBox(), int(DraftBox));
  bool shown = false;
  for (int r = 0; r < table()->rowCount(); ++r)
    shown |= cell(r, "mobilephone").contains(QStringLiteral("+1810"));
  EXPECT_TRUE(shown);
}

// The question before a kept draft is dropped, answered by keys in the real window: Return and
// Esc keep the editor open on its text (and the draft kept); only Discard drops it, and then
// nothing of it is stored, not even once the modem takes drafts again.
TEST_F(SmsKept, OnlyDiscardDropsAKeptDraftReturnAndEscKeepIt) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  c()->setPcWriteRetryInterval(100);
  backend->control(QStringLiteral("SetDraftSaveResult"), {false});
  const QString text = QStringLiteral("kept through Esc");
  SmsEditorWindow *editor = typeMessage(QStringLiteral("+1811;"), text);
  editor->SaveToDraftBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->heldDraftCount() == 1; }));
  answers.reset(); // the windows answer from here on
  const auto askAndAnswer = [&](const std::function<void(QWidget *)> &act) {
    QTest::keyClick(editor, Qt::Key_Escape);
    QWidget *question = nullptr;
    EXPECT_TRUE(testsupport::waitUntil([&] { return (question = QApplication::activeModalWidget()) != nullptr; }));
    if (!question)
      return;
    EXPECT_TRUE(question->isVisible());
    act(question);
    EXPECT_TRUE(testsupport::waitUntil([&] { return ModalQuestions::openQuestionCount() == 0; }));
  };
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Esc");
    askAndAnswer([key](QWidget *w) { QTest::keyClick(w, key); });
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(c()->stringForSMSEditor(), text);
    EXPECT_EQ(editor->sendMessageTo->text(), QStringLiteral("+1811;"));
    EXPECT_EQ(c()->heldDraftCount(), 1);
  }
  // A script's Esc keeps it as well.
  answerWith({ModalQuestions::kEscapeKey});
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(said(word(kDiscard)), 1);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(c()->heldDraftCount(), 1);
  answers.reset();

  askAndAnswer([](QWidget *w) {
    QPushButton *discard = nullptr;
    for (QPushButton *b : w->findChildren<QPushButton *>())
      if (b->text() == word("Discard") && b->isVisible())
        discard = b;
    ASSERT_NE(discard, nullptr);
    discard->click();
  });
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(c()->heldDraftCount(), 0);
  EXPECT_TRUE(page()->newMessageBtn->isEnabled());
  answers = std::make_unique<ScriptedAnswers>();
  backend->control(QStringLiteral("SetDraftSaveResult"), {true});
  ASSERT_TRUE(nothingLeftToSave());
  EXPECT_FALSE(texts("SmsList_PC.plist", "DraftBox").contains(text));
}

// The composer says what its field is for and what it is, and the keys go from the number to the
// text: letters typed after Tab land in the message, not on the contact picker's menu.
TEST_F(SmsKept, TheComposerNamesItsFieldAndTabGoesFromTheNumberToTheText) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  SmsEditorWindow *editor = typeMessage(QStringLiteral("+1820"), QString());
  ASSERT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->toCaption->text(), word("To:"));
  EXPECT_EQ(editor->toCaption->buddy(), editor->sendMessageTo);
  EXPECT_TRUE(editor->toCaption->isVisible());
  EXPECT_EQ(editor->windowTitle(), word("New Message"));
  // The chain as Tab walks it: the next widget that takes Tab after the number.
  QWidget *next = editor->sendMessageTo->nextInFocusChain();
  while (next != editor->sendMessageTo &&
         (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(editor) || !next->isEnabled()))
    next = next->nextInFocusChain();
  EXPECT_EQ(next, editor->sendMessageText) << qPrintable(next->objectName());
  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
  editor->sendMessageTo->setFocus(Qt::TabFocusReason);
  QTest::keyClick(editor->sendMessageTo, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), editor->sendMessageText);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hello"));
  EXPECT_EQ(editor->sendMessageText->toPlainText(), QStringLiteral("hello"));
  EXPECT_FALSE(editor->searchMenuButton->menu()->isVisible());
  // Tab leaves the text for the buttons rather than writing a tab into the message.
  QTest::keyClick(editor->sendMessageText, Qt::Key_Tab);
  EXPECT_EQ(editor->sendMessageText->toPlainText(), QStringLiteral("hello"));
  EXPECT_NE(QApplication::focusWidget(), editor->sendMessageText);
  answerWith({0});
  editor->MessageWinCancelBtn->click();
}

// Esc and Discard while the save is still on its way: whatever the modem answers, the message
// is neither kept nor left in the draft box, and no notice promises to save it.
TEST_F(SmsKept, ADraftDiscardedWhileItsSaveIsOnItsWayIsNeitherKeptNorStored) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  c()->setPcWriteRetryInterval(100);
  for (const bool modemTakesIt : {false, true}) {
    SCOPED_TRACE(modemTakesIt ? "the modem stores it" : "the modem refuses it");
    const QString text =
        modemTakesIt ? QStringLiteral("stored then discarded") : QStringLiteral("refused then discarded");
    backend->control(QStringLiteral("SetDraftSaveResult"), {modemTakesIt});
    SmsEditorWindow *editor = typeMessage(QStringLiteral("+1812;"), text);
    // The save the last message left on its way does not grey this one's button.
    EXPECT_TRUE(editor->SaveToDraftBtn->isEnabled());
    answerWith({0}); // Discard
    editor->SaveToDraftBtn->click();
    // No event is taken between the two: the modem's answer is still to come.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(said(word(kDiscard)), 1);
    EXPECT_FALSE(editor->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return c()->sendState().resaves.isEmpty(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(c()->heldDraftCount(), 0);
    EXPECT_EQ(said(word(kRefused)), 0);
    EXPECT_FALSE(texts("SmsList_PC.plist", "DraftBox").contains(text));
    EXPECT_TRUE(page()->newMessageBtn->isEnabled());
  }
  // A refusal dropped is not saved later either, once the modem takes drafts again.
  ASSERT_TRUE(nothingLeftToSave());
  EXPECT_FALSE(texts("SmsList_PC.plist", "DraftBox").contains(QStringLiteral("refused then discarded")));
}

TEST_F(SmsKept, TypingOnAfterARefusalEditsTheDraftSavedMeanwhile) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  c()->setPcWriteRetryInterval(100);
  backend->control(QStringLiteral("SetDraftSaveResult"), {false});
  SmsEditorWindow *editor = typeMessage(QStringLiteral("+1811;"), QStringLiteral("first words"));
  editor->SaveToDraftBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->heldDraftCount() == 1; }));
  c()->setStringForSMSEditor(QStringLiteral("first words and more"));
  backend->control(QStringLiteral("SetDraftSaveResult"), {true});
  // The kept text is stored; the editor stays with what was typed since.
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->heldDraftCount() == 0 && c()->sendState().resaves.isEmpty(); }));
  EXPECT_TRUE(texts("SmsList_PC.plist", "DraftBox").contains(QStringLiteral("first words")));
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(c()->stringForSMSEditor(), QStringLiteral("first words and more"));
  EXPECT_TRUE(c()->isDraftSms());
  // Saving now replaces the stored draft: one draft, the newest text. Esc then closes at once.
  editor->SaveToDraftBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !editor->isVisible(); }));
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return !texts("SmsList_PC.plist", "DraftBox").contains(QStringLiteral("first words")); }));
  EXPECT_EQ(texts("SmsList_PC.plist", "DraftBox").count(QStringLiteral("first words and more")), 1);
  EXPECT_EQ(said(word(kDiscard)), 0);
}

TEST_F(SmsKept, ADraftTheBackendCannotWriteIsSaidAsSuchAndDiscardedOnlyWhenTheUserSaysSo) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  c()->setPcWriteRetryInterval(100);
  const int before = int(fileBox("SmsList_PC.plist", "DraftBox").size());
  blockPcWrites(true);
  SmsEditorWindow *editor = typeMessage(QStringLiteral("+1812;"), QStringLiteral("no room"));
  editor->SaveToDraftBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->heldDraftCount() == 1; }));
  EXPECT_EQ(said(word(kNoRoom)), 1);
  EXPECT_EQ(said(word(kRefused)), 0);
  // The user chooses to drop it: the editor closes and nothing is written later.
  answerWith({0});
  editor->MessageWinCancelBtn->click();
  EXPECT_EQ(said(word(kDiscard)), 1);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(c()->heldDraftCount(), 0);
  blockPcWrites(false);
  ASSERT_TRUE(nothingLeftToSave());
  EXPECT_EQ(fileBox("SmsList_PC.plist", "DraftBox").size(), before);
}

class SmsKeptOffline : public SmsKept {
protected:
  void SetUp() override { smsSettings.insert("SMS_NewMessageBtnIsEnabled_WhenNetCardUnDetected", true); }
};

TEST_F(SmsKeptOffline, WithoutAModemADraftTheDiskRefusesIsWrittenOnceThereIsRoom) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  backend->control("Unplug");
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->getNetCardStatus() == 1; }));
  c()->setPcWriteRetryInterval(100);
  blockPcWrites(true);
  SmsEditorWindow *editor = typeMessage(QStringLiteral("+1813;"), QStringLiteral("written later"));
  editor->SaveToDraftBtn->click();
  // Refused beside the window: kept once its write answers.
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->heldDraftCount() == 1; }));
  EXPECT_EQ(said(word(kNoRoom)), 1);
  EXPECT_TRUE(editor->isVisible());
  answerWith({1}); // Keep Editing
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_TRUE(editor->isVisible());
  blockPcWrites(false);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !editor->isVisible(); }));
  EXPECT_EQ(texts("SmsList_PC.plist", "DraftBox").count(QStringLiteral("written later")), 1);
  EXPECT_EQ(fileBox("SmsList_PC.plist", "DraftBox").last().toMap().value("mobilephone").toString(),
            QStringLiteral("+1813;"));
  EXPECT_EQ(c()->heldDraftCount(), 0);
}

TEST_F(SmsKept, AKeptDraftIsWrittenWhenTheProgramEnds) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  backend->control(QStringLiteral("SetDraftSaveResult"), {false});
  SmsEditorWindow *editor = typeMessage(QStringLiteral("+1814;"), QStringLiteral("before the end"));
  editor->SaveToDraftBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->heldDraftCount() == 1; }));
  c()->setStringForSMSEditor(QStringLiteral("before the very end"));
  ASSERT_TRUE(testsupport::playQuit());
  EXPECT_EQ(texts("SmsList_PC.plist", "DraftBox").count(QStringLiteral("before the very end")), 1);
  EXPECT_EQ(c()->heldDraftCount(), 0);
}

// A draft the full disk refused is kept while the program runs. Quit asks about the editor's
// message, and then, the disk refusing it still, whether to quit and lose it: Cancel keeps the
// program and the draft. Once there is room, Quit writes it on the way and asks nothing.
TEST_F(SmsKept, QuitWithADraftTheDiskRefusedAsksAndWritesItOnceThereIsRoom) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  blockPcWrites(true);
  const QString text = QStringLiteral("refused by the full disk");
  SmsEditorWindow *editor = typeMessage(QStringLiteral("+1820;"), text);
  editor->SaveToDraftBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->heldDraftCount() == 1; }));
  EXPECT_EQ(said(word(kNoRoom)), 1);

  // Save as Draft (the disk still refuses it), then Cancel, the safe default, to "quit and lose it?".
  answerWith({ModalQuestions::kDefaultAnswer, ModalQuestions::kDefaultAnswer});
  parts.mainController->menuItem(QStringLiteral("Quit"))->trigger();
  ASSERT_EQ(answers->asked().size(), 2);
  EXPECT_EQ(answers->asked().at(0).defaultButton, word("Save as Draft"));
  EXPECT_TRUE(answers->asked().at(1).message.contains(word("the messages on this computer")))
      << answers->asked().at(1).message.toStdString();
  EXPECT_FALSE(parts.mainController->terminating());
  EXPECT_EQ(c()->heldDraftCount(), 1);
  EXPECT_FALSE(texts("SmsList_PC.plist", "DraftBox").contains(text));

  // Room again.
  blockPcWrites(false);
  answerWith({});
  parts.mainController->menuItem(QStringLiteral("Quit"))->trigger();
  EXPECT_TRUE(answers->asked().isEmpty());
  EXPECT_TRUE(parts.mainController->terminating());
  EXPECT_EQ(texts("SmsList_PC.plist", "DraftBox").count(text), 1);
}

// Two messages for the PC come while the disk is full (the backend's queue beside the list too):
// nothing can announce them as stored, so the user is told that they came and are kept, and
// Quit asks before they would go with the program. Once there is room they are filed, shown in
// the InBox, and Quit asks nothing.
TEST_F(SmsKept, ArrivalsTheFullDiskRefusedAreToldAndAskedAboutAtQuit) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  backend->control(QStringLiteral("SetDiskFull"), {true});
  backend->control(QStringLiteral("DeliverSms"), {QStringLiteral("+1830"), QStringLiteral("first while full"), 0});
  backend->control(QStringLiteral("DeliverSms"), {QStringLiteral("+1831"), QStringLiteral("second while full"), 0});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->arrivalsWaiting() == 2; }));
  const QString notice = word("%1 new message(s) could not be saved on this computer (the disk may be full). They are "
                              "kept and saved as soon as there is room.");
  EXPECT_GE(said(notice.arg(1)) + said(notice.arg(2)), 1);

  // Cancel, the question's default.
  answerWith({ModalQuestions::kDefaultAnswer});
  parts.mainController->menuItem(QStringLiteral("Quit"))->trigger();
  ASSERT_EQ(answers->asked().size(), 1);
  EXPECT_TRUE(answers->asked().first().message.contains(word("the messages on this computer")))
      << answers->asked().first().message.toStdString();
  EXPECT_FALSE(parts.mainController->terminating());

  backend->control(QStringLiteral("SetDiskFull"), {false});
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const QStringList inbox = texts("SmsList_PC.plist", "InBox");
    return c()->arrivalsWaiting() == 0 && inbox.contains(QStringLiteral("first while full")) &&
           inbox.contains(QStringLiteral("second while full"));
  }));
  answerWith({});
  parts.mainController->menuItem(QStringLiteral("Quit"))->trigger();
  EXPECT_TRUE(answers->asked().isEmpty());
  EXPECT_TRUE(parts.mainController->terminating());
}

// What Quit would lose is named: the draft the disk refused by its recipient, the arrivals only
// the backend holds by their senders (it names the oldest), each with its first words, the
// oldest few and how many more.
TEST_F(SmsKept, QuitNamesTheMessagesItWouldLose) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  backend->control(QStringLiteral("SetDiskFull"), {true});
  const QStringList texts = {QStringLiteral("Meet at the station at seven tomorrow, bring the tickets"),
                             QStringLiteral("second"),
                             QStringLiteral("third"),
                             QStringLiteral("fourth"),
                             QStringLiteral("fifth"),
                             QStringLiteral("sixth")};
  for (int i = 0; i < texts.size(); ++i)
    backend->control(QStringLiteral("DeliverSms"), {QStringLiteral("+186%1").arg(i), texts.at(i), 0});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->arrivalsWaiting() == int(texts.size()); }));
  blockPcWrites(true);
  typeMessage(QStringLiteral("+1850;"), QStringLiteral("kept by the program"));

  // Save as Draft (the disk refuses it), then Cancel to "quit and lose them?".
  answerWith({ModalQuestions::kDefaultAnswer, ModalQuestions::kDefaultAnswer});
  parts.mainController->menuItem(QStringLiteral("Quit"))->trigger();
  ASSERT_EQ(answers->asked().size(), 2);
  const QStringList lines = answers->asked().at(1).message.split(QLatin1Char('\n'));
  const QStringList named = lines.mid(lines.indexOf(word("Messages that would be lost:")) + 1);
  const QStringList expected = {Map_Name_Item_of_IndexString(QStringLiteral("To %1: “%2”"))
                                    .arg(QStringLiteral("+1850"), QStringLiteral("kept by the program")),
                                Map_Name_Item_of_IndexString(QStringLiteral("From %1: “%2”"))
                                    .arg(QStringLiteral("+1860"), QStringLiteral("Meet at the station at…")),
                                Map_Name_Item_of_IndexString(QStringLiteral("From %1: “%2”"))
                                    .arg(QStringLiteral("+1861"), QStringLiteral("second")),
                                Map_Name_Item_of_IndexString(QStringLiteral("From %1: “%2”"))
                                    .arg(QStringLiteral("+1862"), QStringLiteral("third")),
                                Map_Name_Item_of_IndexString(QStringLiteral("From %1: “%2”"))
                                    .arg(QStringLiteral("+1863"), QStringLiteral("fourth")),
                                word("and %1 more").arg(2)};
  EXPECT_EQ(named, expected) << answers->asked().at(1).message.toStdString();
  EXPECT_FALSE(parts.mainController->terminating());

  blockPcWrites(false);
  backend->control(QStringLiteral("SetDiskFull"), {false});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->arrivalsWaiting() == 0; }));
  answerWith({});
  parts.mainController->menuItem(QStringLiteral("Quit"))->trigger();
  EXPECT_TRUE(answers->asked().isEmpty());
  EXPECT_TRUE(parts.mainController->terminating());
}

// A message arriving on the SIM while the disk is full is held by the SIM, but its list file
// cannot be written: once there is room the file is written and the SIM's InBox shows it, without
// waiting for the SIM's next change.
TEST_F(SmsKept, ASimArrivalWhileTheDiskIsFullIsShownOnceThereIsRoom) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const auto simShows = [&](const QString &text) {
    const QVariantList box = c()->boxList(int(AT_SIM), int(InBox));
    return std::any_of(box.cbegin(), box.cend(), [&](const QVariant &r) { return SmsRecord::text(r.toMap()) == text; });
  };
  backend->control(QStringLiteral("SetDiskFull"), {true});
  backend->control(QStringLiteral("DeliverSms"), {QStringLiteral("+1840"), QStringLiteral("on the SIM while full"), 1});
  // The SIM took it: its file could not say so.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return !texts("SmsList_Sim.plist", "InBox").contains(QStringLiteral("on the SIM while full")) &&
           backend->control(QStringLiteral("SmsStore"), {1}).value(0).toString().contains("on the SIM while full");
  }));
  backend->control(QStringLiteral("SetDiskFull"), {false});
  EXPECT_TRUE(testsupport::waitUntil([&] { return simShows(QStringLiteral("on the SIM while full")); }));
  EXPECT_TRUE(texts("SmsList_Sim.plist", "InBox").contains(QStringLiteral("on the SIM while full")));
}

} // namespace
