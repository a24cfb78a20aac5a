// Writing and sending against the simulated modem: a run to several recipients with a failing
// one, a long message in parts, Cancel in the pause, the device removed during a run, drafts
// opened, sent and saved again, and the registration messages.
#include "../modemmanager/HeldFiling.h"
#include "MainWindowFixture.h"
#include "NotificationTables.h"
#include "Plist.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "ShippedWording.h"
#include "SmsRecord.h"
#include "SmsSendWindows.h"
#include "SmsService.h"
#include "SmsTableModel.h"
#include "TextFormats.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <functional>

namespace {

class SmsSend : public MainWindowFixture {
protected:
  QString modemList() const { return dir.filePath(QStringLiteral("ModemList")); }
  void SetUp() override {
    MainWindowFixture::SetUp();
    qputenv("QEL_MODEMLIST_DIR", modemList().toLocal8Bit());
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    qunsetenv("QEL_MODEMLIST_DIR");
  }
  SMSController *sms() const { return g_SMSController; }
  // The lists are loaded and the card is ready to send.
  bool ready() const {
    return testsupport::waitUntil([&] { return sms()->getNetCardStatus() == 12 && sms()->boxList(0, 0).size() >= 2; });
  }
  QVariantList pcBox(const char *box) const {
    // Kept drafts are written beside the window: the file is read once they are in.
    if (SmsService *service = SmsService::sharedSmsService()) {
      service->waitForPcPrepends();
      // The window takes each written record when the event loop hands it over.
      testsupport::drainPosted();
      service->waitForPcWrites();
    }
    QVariantMap dict;
    Plist::readDictionary(modemList() + QStringLiteral("/SmsList_PC.plist"), &dict);
    return dict.value(QLatin1String(box)).toList();
  }
  QVariantList sentSms() const {
    const QVariantList xml = backend->control(QStringLiteral("SentSms"));
    QVariant list;
    if (!xml.isEmpty())
      Plist::fromData(xml.first().toString().toUtf8(), &list);
    return list.toList();
  }
  // The result as the user reads it: the counts, then the numbers not reached.
  static QString counts(int ok, int failed, int cancelled, const QStringList &notSentTo = {}) {
    auto w = [](const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); };
    const QString line =
        fillWordedFormat(w("%@%d,%@%d,%@%d"), {w("Send success:"), ok, w("failed:"), failed, w("cancel:"), cancelled});
    return notSentTo.isEmpty() ? line
                               : line + '\n' + w("Not sent, kept as a draft:") + notSentTo.join(QStringLiteral(", "));
  }
  QString resultText() const { return sms()->sendingWindow()->newSMSInfoText->text(); }
  bool runOver() const {
    return testsupport::waitUntil([&] { return !sms()->sendState().running; });
  }
  void write(const QString &numbers, const QString &text) {
    sms()->newMessage();
    SmsEditorWindow *editor = sms()->messageWindow();
    editor->sendMessageTo->setText(numbers);
    editor->sendMessageText->setPlainText(text);
  }
  void choose(int positionRow, int boxRow) {
    sms()->page->saveAtPos->setCurrentRow(positionRow);
    sms()->selectSaveAt();
    sms()->page->msgBoxSelectAt->setCurrentRow(boxRow);
    sms()->msgBoxSelect();
  }
  // The PC draft for exactly these recipients with this text, as the file holds it.
  int draftsHolding(const QString &text, const QString &numbers) const {
    int n = 0;
    for (const QVariant &d : pcBox("DraftBox"))
      n += d.toMap().value("messagetext").toString() == text &&
           SmsRecipients::items(d.toMap().value("mobilephone").toString(), QStringLiteral(";")) ==
               SmsRecipients::items(numbers, QStringLiteral(";"));
    return n;
  }
  // Opens the PC draft whose text is `text` in the editor, as a double-click does.
  bool openDraft(const QString &text) {
    choose(0, 2);
    sms()->page->msgBoxList->clearSelection();
    const QVariantList rows = sms()->currentBoxList();
    for (int r = 0; r < rows.size(); ++r)
      if (rows.at(r).toMap().value("messagetext").toString() == text) {
        sms()->page->msgBoxList->selectRow(r);
        sms()->sendMessageInDraftBox(sms()->page->msgBoxList);
        return sms()->messageWindow()->isVisible() && sms()->isDraftSms();
      }
    return false;
  }
  QStringList draftTexts() const {
    QStringList out;
    for (const QVariant &d : pcBox("DraftBox"))
      out << d.toMap().value(QStringLiteral("messagetext")).toString();
    return out;
  }
};

// Counts the times a window is hidden.
struct HideCount : QObject {
  int count = 0;
  explicit HideCount(QWidget *window) { window->installEventFilter(this); }
  bool eventFilter(QObject *, QEvent *e) override {
    count += e->type() == QEvent::Hide;
    return false;
  }
};

// The composer's "Phonebook" button draws its menu arrow in its right corner: the arrow stands
// clear of the text (it touched or covered the "k", by the font), read from the drawn button.
TEST_F(SmsSend, TheComposersPhonebookButtonDrawsItsTextClearOfItsArrow) {
  const testsupport::ShippedEnglishWording english;
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  write(QString(), QString());
  SmsEditorWindow *editor = sms()->messageWindow();
  ASSERT_TRUE(layoutSettled(editor));
  QToolButton *button = editor->searchMenuButton;
  ASSERT_FALSE(button->text().isEmpty());
  QMenu *menu = button->menu();
  const QString text = button->text();
  // The columns where the text alone, and the arrow alone, change the drawn button.
  const auto drawn = [&](bool withText, bool withMenu) {
    button->setText(withText ? text : QString());
    button->setMenu(withMenu ? menu : nullptr);
    return button->grab().toImage();
  };
  const QImage bare = drawn(false, false), textOnly = drawn(true, false), arrowOnly = drawn(false, true);
  button->setText(text);
  button->setMenu(menu);
  const auto columns = [&](const QImage &image) {
    QList<int> out;
    for (int x = 0; x < image.width(); ++x)
      for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != bare.pixel(x, y)) {
          out << x;
          break;
        }
    return out;
  };
  const QList<int> textColumns = columns(textOnly), arrowColumns = columns(arrowOnly);
  ASSERT_FALSE(textColumns.isEmpty());
  ASSERT_FALSE(arrowColumns.isEmpty());
  // At least two plain columns between them: touching, the arrow reads as part of the last letter.
  EXPECT_LT(textColumns.last() + 2, arrowColumns.first())
      << "the text ends at " << textColumns.last() << ", the arrow starts at " << arrowColumns.first() << " of "
      << button->width();
  editor->MessageWinCancelBtn->click();
}

TEST_F(SmsSend, ThreeRecipientsOneFailingGiveTheCountsAndTwoSentMessages) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sms()->sendState().delayMs = 20;
  backend->control(QStringLiteral("SetSendFailure"), {QStringLiteral("222"), 1});
  const int outBefore = int(pcBox("OutBox").size());
  write(QStringLiteral("111;222;;333;"), QStringLiteral("Hello"));
  sms()->messageWindow()->SendMessageBtn->click();
  EXPECT_FALSE(sms()->messageWindow()->isVisible());
  // The result comes in the "Sending..." window itself: hidden and shown again at once, a window
  // manager still taking its first map can leave it withdrawn, and the result is never seen.
  HideCount hides(sms()->sendingWindow());
  ASSERT_TRUE(runOver());
  EXPECT_EQ(resultText(), counts(2, 1, 0, {"222"}));
  EXPECT_TRUE(sms()->sendingWindow()->isVisible());
  EXPECT_EQ(hides.count, 0);
  EXPECT_EQ(sms()->sendingWindow()->cancelSendBtn->text(), Map_Name_Item_of_IndexString(QStringLiteral("OK")));
  const QVariantList sent = sentSms();
  ASSERT_EQ(sent.size(), 3);
  QStringList numbers;
  for (const QVariant &s : sent) {
    numbers << s.toMap().value("number").toString();
    EXPECT_TRUE(s.toMap().value("saveInBox").toBool());
  }
  EXPECT_EQ(numbers, (QStringList{"111", "222", "333"}));
  // One reference number each, in turn.
  EXPECT_EQ((sent.at(1).toMap().value("reference").toInt() - sent.at(0).toMap().value("reference").toInt() + 256) % 256,
            1);
  EXPECT_EQ(int(pcBox("OutBox").size()), outBefore + 2);
  sms()->sendingWindow()->cancelSendBtn->click();
  EXPECT_FALSE(sms()->sendingWindow()->isVisible());
}

// The OutBox's write of a sent message takes long (a list of a million messages): the run waits
// for the send's result, which comes once the message is in the list, and the PC's OutBox then
// draws it.
TEST_F(SmsSend, ASentMessageIsDrawnInTheOutBoxOnceItsLongWriteIsDone) {
  HeldFiling filing;
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sms()->sendState().delayMs = 20;
  const int outBefore = int(pcBox("OutBox").size());
  write(QStringLiteral("444"), QStringLiteral("Filed while the list is written"));
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return filing.reached(); })) << "the OutBox's write is held";
  EXPECT_TRUE(sms()->sendState().running) << "the result waits for the message to be in the OutBox";
  EXPECT_EQ(int(pcBox("OutBox").size()), outBefore);

  filing.release();
  ASSERT_TRUE(runOver());
  EXPECT_EQ(resultText(), counts(1, 0, 0));
  ASSERT_EQ(int(pcBox("OutBox").size()), outBefore + 1);
  EXPECT_EQ(pcBox("OutBox").first().toMap().value("concatSmsInfo").toMap().value("mobilephone").toString(), "444");
  sms()->sendingWindow()->cancelSendBtn->click();

  choose(0, 1);
  ASSERT_EQ(sms()->getCurrentPosition(), int(AT_PC));
  ASSERT_EQ(sms()->getCurrentBox(), int(OutBox));
  SmsTableModel *table = sms()->tableModel();
  const int phoneColumn = int(SmsTableModel::columnIds().indexOf(QStringLiteral("mobilephone")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return table->rowCount() == outBefore + 1; }));
  int row = -1;
  for (int r = 0; r < table->rowCount() && row < 0; ++r)
    if (table->data(table->index(r, phoneColumn), Qt::DisplayRole).toString() == QStringLiteral("444"))
      row = r;
  ASSERT_GE(row, 0) << "no row drawn for the sent message";
  sms()->page->msgBoxList->clearSelection();
  sms()->page->msgBoxList->selectRow(row);
  EXPECT_EQ(sms()->page->messageText->toPlainText(), QStringLiteral("Filed while the list is written"));
}

TEST_F(SmsSend, ALongMessageGoesInPartsAndAFailedPartIsAFailure) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  QList<int> progress;
  center->registerObserver(&owner, 768, 113, [&](const Notification &n) {
    UIMsg m;
    if (QELMsgCenter::getMsgPackage(&m, n))
      progress << int(quint8(m.data.at(0)));
  });
  backend->control(QStringLiteral("SetSendFailure"), {QStringLiteral("+15550001"), 1});
  write(QStringLiteral("+15550001"), QString(400, QLatin1Char('a')));
  EXPECT_TRUE(sms()->messageWindow()->textCount->text().endsWith(QStringLiteral(" 400/3")));
  sms()->sendMessage(sms()->messageWindow()->SendMessageBtn);
  ASSERT_TRUE(runOver());
  EXPECT_EQ(progress, (QList<int>{1, 2, 3}));
  // The user sent one message, and one of its parts did not go: one message failed.
  EXPECT_EQ(resultText(), counts(0, 1, 0, {"+15550001"}));
  ASSERT_EQ(sentSms().size(), 1);
  EXPECT_EQ(sentSms().first().toMap().value("text").toString().size(), 400);
}

TEST_F(SmsSend, CancelInThePauseStopsTheRun) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sms()->sendState().delayMs = 400;
  write(QStringLiteral("111;222;333"), QStringLiteral("Hi"));
  sms()->sendMessage(sms()->messageWindow()->SendMessageBtn);
  QPushButton *cancel = sms()->sendingWindow()->cancelSendBtn;
  // In the pause: the first result is in.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return sms()->sendState().messageSendCount == 1 && !sms()->sendState().awaitingResult && cancel->isEnabled();
  }));
  cancel->click();
  ASSERT_TRUE(runOver());
  EXPECT_EQ(sentSms().size(), 1);
  EXPECT_EQ(resultText(), counts(1, 0, 2) + '\n' +
                              Map_Name_Item_of_IndexString(QStringLiteral("Cancelled, kept as a draft:")) +
                              QStringLiteral("222, 333"));
  EXPECT_EQ(cancel->text(), Map_Name_Item_of_IndexString(QStringLiteral("OK")));
}

// The device's removal is one event: the four recipients it cut off keep the text together, as
// one PC draft naming them all, as a Cancel leaves them.
TEST_F(SmsSend, RemovingTheDeviceAtTheSecondOfFiveKeepsOneDraftForTheFourLeft) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sms()->sendState().delayMs = 60000;
  const int draftsBefore = int(pcBox("DraftBox").size());
  write(QStringLiteral("101;102;103;104;105"), QStringLiteral("Unfinished"));
  sms()->sendMessage(sms()->messageWindow()->SendMessageBtn);
  ASSERT_TRUE(testsupport::waitUntil([&] { return sms()->sendState().messageSendCount == 1; }));
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return sms()->getNetCardStatus() == 1; }));
  // The kept draft is written beside the window.
  QVariantList drafts;
  EXPECT_TRUE(testsupport::waitUntil([&] { return (drafts = pcBox("DraftBox")).size() >= draftsBefore + 1; }));
  ASSERT_TRUE(settle());
  drafts = pcBox("DraftBox");
  ASSERT_EQ(int(drafts.size()), draftsBefore + 1);
  QStringList numbers;
  for (int i = draftsBefore; i < drafts.size(); ++i) {
    numbers << drafts.at(i).toMap().value("mobilephone").toString();
    EXPECT_EQ(drafts.at(i).toMap().value("messagetext").toString(), QStringLiteral("Unfinished"));
  }
  EXPECT_EQ(numbers, QStringList{QStringLiteral("102;103;104;105")});
  EXPECT_EQ(resultText(), counts(1, 4, 0, {"102", "103", "104", "105"}));
  // The summary is up with the button that closes it.
  ASSERT_TRUE(testsupport::drainPosted());
  EXPECT_TRUE(sms()->sendingWindow()->isVisible());
  EXPECT_EQ(sms()->sendingWindow()->cancelSendBtn->text(), Map_Name_Item_of_IndexString(QStringLiteral("OK")));
  // Shown where the user looks for them, each drawn as the program takes its write's answer (the
  // file may hold the last one a moment before).
  EXPECT_EQ(sms()->getCurrentPosition(), int(AT_PC));
  EXPECT_EQ(sms()->getCurrentBox(), int(DraftBox));
  SmsTableModel *table = sms()->tableModel();
  const int phoneColumn = int(SmsTableModel::columnIds().indexOf(QStringLiteral("mobilephone")));
  QStringList drawn;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    drawn.clear();
    for (int r = 0; r < table->rowCount(); ++r)
      drawn << table->data(table->index(r, phoneColumn), Qt::DisplayRole).toString();
    return drawn.size() == drafts.size();
  })) << drawn.join(QLatin1Char(' ')).toStdString();
  for (const QString &number : numbers)
    EXPECT_TRUE(drawn.contains(number)) << number.toStdString();
  EXPECT_FALSE(sms()->sendState().running);
  EXPECT_EQ(sentSms().size(), 1);
}

// A recipient the text did not reach keeps it as a PC draft: refused by the modem, or the modem
// hanging in the middle of the send and then pulled out; the recipients reached get none.
TEST_F(SmsSend, AFailedOrCutOffSendKeepsItsTextAsAPcDraft) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sms()->sendState().delayMs = 20;
  const struct {
    const char *what, *numbers, *failing;
    bool hangThenUnplug;
    QStringList kept;
    int ok, failed;
  } cases[] = {
      {"refused", "+15550071", "+15550071", false, {"+15550071"}, 0, 1},
      {"one of two refused", "+15550072;+15550073", "+15550073", false, {"+15550073"}, 1, 1},
      // Last: the device is gone afterwards.
      {"unanswered, then unplugged", "+15550074", nullptr, true, {"+15550074"}, 0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = QStringLiteral("Text for ") + QLatin1String(c.what);
    if (c.failing)
      backend->control(QStringLiteral("SetSendFailure"), {QString::fromLatin1(c.failing), 1});
    backend->control(QStringLiteral("SetSendsUnanswered"), {c.hangThenUnplug});
    const int draftsBefore = int(pcBox("DraftBox").size());
    const int sentBefore = int(sentSms().size());
    write(QString::fromLatin1(c.numbers), text);
    sms()->messageWindow()->SendMessageBtn->click();
    if (c.hangThenUnplug) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return int(sentSms().size()) == sentBefore + 1; }));
      EXPECT_TRUE(sms()->sendState().running);
      backend->control(QStringLiteral("Unplug"));
      ASSERT_TRUE(testsupport::waitUntil([&] { return sms()->getNetCardStatus() == 1; }));
    }
    ASSERT_TRUE(runOver());
    EXPECT_EQ(resultText(), counts(c.ok, c.failed, 0, c.kept));
    const QVariantList drafts = pcBox("DraftBox");
    ASSERT_EQ(int(drafts.size()), draftsBefore + int(c.kept.size()));
    for (int i = 0; i < int(c.kept.size()); ++i) {
      const QVariantMap d = drafts.at(draftsBefore + i).toMap();
      EXPECT_EQ(d.value("messagetext").toString(), text);
      EXPECT_EQ(d.value("mobilephone").toString(), c.kept.at(i));
    }
    sms()->sendingWindow()->cancelSendBtn->click();
  }
  // Kept where the user looks for it.
  EXPECT_EQ(sms()->getCurrentPosition(), int(AT_PC));
  EXPECT_EQ(sms()->getCurrentBox(), int(DraftBox));
}

// Cancel stops the run, not the message: the recipients it had not reached keep the text as one
// PC draft naming them all, shown in the PC's Drafts box and said on the sheet. A failed recipient
// keeps its own draft as before; when nothing went out and the draft the run was started from
// stays, that draft holds the text and no second copy is made.
TEST_F(SmsSend, RecipientsACancelLeftOutKeepTheTextAsOnePcDraft) {
  testsupport::WordsPutBack putBack;
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  // The pause after a result lasts until the test ends it, so Cancel always falls into it.
  sms()->sendState().delayMs = 600000;
  const struct {
    const char *what;
    bool fromDraft, firstFails, german;
    QStringList newDrafts; // numbers of each new draft, in order
    int ok, failed;
  } cases[] = {
      {"typed, cancelled after the first", false, false, false, {"+15550202;+15550203"}, 1, 0},
      {"typed, the first failed", false, true, false, {"+15550201", "+15550202;+15550203"}, 0, 1},
      {"opened draft, cancelled after the first", true, false, false, {"+15550202;+15550203"}, 1, 0},
      {"opened draft, the first failed", true, true, false, {}, 0, 1},
      {"typed, in German after a switch", false, false, true, {"+15550202;+15550203"}, 1, 0},
  };
  const QString numbers = QStringLiteral("+15550201;+15550202;+15550203");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.german) {
      const QString list = testsupport::sourcePath(QStringLiteral("resources/German.lproj/LanguageTokenList.txt"));
      ASSERT_TRUE(Word_Globe_Init(list));
      NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kUpdateLanguage));
    }
    backend->control(QStringLiteral("SetSendFailure"), {QStringLiteral("+15550201"), c.firstFails ? 1 : 0});
    const QString text = QStringLiteral("Cancelled run: ") + QLatin1String(c.what);
    write(numbers, text);
    if (c.fromDraft) {
      sms()->saveMessageToDraft();
      // Saved, and read back into the box the user opens it from.
      ASSERT_TRUE(testsupport::waitUntil([&] {
        const QVariantList box = sms()->boxList(int(AT_PC), int(DraftBox));
        return std::any_of(box.cbegin(), box.cend(),
                           [&](const QVariant &d) { return d.toMap().value("messagetext").toString() == text; });
      }));
      sms()->closeMessageWin();
      choose(0, 2);
      sms()->page->msgBoxList->clearSelection();
      const QVariantList rows = sms()->currentBoxList();
      for (int r = 0; r < rows.size(); ++r)
        if (rows.at(r).toMap().value("messagetext").toString() == text)
          sms()->page->msgBoxList->selectRow(r);
      sms()->sendMessageInDraftBox();
      ASSERT_TRUE(sms()->isDraftSms());
      ASSERT_EQ(sms()->stringForSMSEditor(), text);
    }
    const int draftsBefore = int(pcBox("DraftBox").size());
    const int sentBefore = int(sentSms().size());
    sms()->messageWindow()->SendMessageBtn->click();
    QPushButton *cancel = sms()->sendingWindow()->cancelSendBtn;
    // In the pause: the first result is in.
    ASSERT_TRUE(testsupport::waitUntil([&] {
      return sms()->sendState().messageSendCount == 1 && !sms()->sendState().awaitingResult && cancel->isEnabled();
    }));
    cancel->click();
    sms()->sendState().delayTimer.start(0); // the pause ends
    ASSERT_TRUE(runOver());
    EXPECT_EQ(int(sentSms().size()), sentBefore + 1);

    // The sheet says whom the run left out and that the text was kept.
    auto w = [](const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); };
    EXPECT_EQ(resultText(), counts(c.ok, c.failed, 2, c.firstFails ? QStringList{"+15550201"} : QStringList{}) + '\n' +
                                w("Cancelled, kept as a draft:") + QStringLiteral("+15550202, +15550203"));
    if (c.german) {
      EXPECT_TRUE(resultText().contains(QStringLiteral("Abgebrochen, als Entwurf behalten: +15550202, +15550203")))
          << resultText().toStdString();
    }
    EXPECT_TRUE(sms()->sendingWindow()->isVisible());

    // The draft file: the new drafts, and the text exactly as often as a draft should hold it.
    // Each is written beside the window, one after another.
    const int ownDraft = c.fromDraft && c.newDrafts.isEmpty() ? 1 : 0;
    const int removed = c.fromDraft && !c.newDrafts.isEmpty() ? 1 : 0;
    const int expected = draftsBefore - removed + int(c.newDrafts.size());
    QVariantList drafts;
    EXPECT_TRUE(testsupport::waitUntil([&] { return (drafts = pcBox("DraftBox")).size() == expected; }));
    ASSERT_EQ(int(drafts.size()), expected);
    QStringList keptFor;
    for (const QVariant &d : drafts)
      if (d.toMap().value("messagetext").toString() == text)
        keptFor << d.toMap().value("mobilephone").toString();
    if (ownDraft) {
      EXPECT_EQ(keptFor, QStringList{numbers});
    } else {
      EXPECT_EQ(keptFor, c.newDrafts);
    }
    cancel->click();
    EXPECT_FALSE(sms()->sendingWindow()->isVisible());

    // What the PC's Drafts box draws: a row naming the recipients left out, reading the text.
    choose(0, 2);
    ASSERT_EQ(sms()->getCurrentPosition(), int(AT_PC));
    ASSERT_EQ(sms()->getCurrentBox(), int(DraftBox));
    SmsTableModel *table = sms()->tableModel();
    const int phoneColumn = int(SmsTableModel::columnIds().indexOf(QStringLiteral("mobilephone")));
    const QString drawnNumbers = ownDraft ? numbers : c.newDrafts.last();
    // The box takes the written draft a turn after the file holds it, as the user would see it come.
    int row = -1;
    testsupport::waitUntil([&] {
      for (int r = 0; r < table->rowCount() && row < 0; ++r)
        if (table->data(table->index(r, phoneColumn), Qt::DisplayRole).toString() == drawnNumbers &&
            sms()->currentBoxList().value(r).toMap().value("messagetext").toString() == text)
          row = r;
      return row >= 0;
    });
    ASSERT_GE(row, 0) << "no row drawn for " << drawnNumbers.toStdString();
    sms()->page->msgBoxList->clearSelection();
    sms()->page->msgBoxList->selectRow(row);
    EXPECT_EQ(sms()->page->messageText->toPlainText(), text);
  }
}

TEST_F(SmsSend, TheOpenedDraftIsTheOneDeletedAfterItsSend) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sms()->sendState().delayMs = 10;
  const QStringList before = draftTexts();
  ASSERT_EQ(before.size(), 2);
  choose(0, 2);
  sms()->page->msgBoxList->selectRow(0);
  const QString opened = sms()->currentSMSRecord().value("messagetext").toString();
  sms()->sendMessageInDraftBox();
  ASSERT_TRUE(sms()->messageWindow()->isVisible());
  EXPECT_TRUE(sms()->isDraftSms());
  EXPECT_EQ(sms()->stringForSMSEditor(), opened);
  // The user sorts and selects the other draft while the free editor is open.
  sms()->didClickTableColumn(QStringLiteral("date"));
  sms()->didClickTableColumn(QStringLiteral("date"));
  sms()->page->msgBoxList->selectRow(0);
  sms()->page->msgBoxList->selectRow(1);
  sms()->messageWindow()->sendMessageTo->setText(QStringLiteral("111"));
  sms()->sendMessage(sms()->messageWindow()->SendMessageBtn);
  ASSERT_TRUE(runOver());
  QStringList after = before;
  after.removeOne(opened);
  ASSERT_TRUE(testsupport::waitUntil([&] { return draftTexts() == after; }));

  // Every part failing: the draft stays.
  backend->control(QStringLiteral("SetSmsSendResult"), {false});
  sms()->reloadTable();
  sms()->page->msgBoxList->clearSelection();
  sms()->page->msgBoxList->selectRow(0);
  sms()->sendMessageInDraftBox();
  sms()->messageWindow()->sendMessageTo->setText(QStringLiteral("111"));
  sms()->sendMessage(sms()->messageWindow()->SendMessageBtn);
  ASSERT_TRUE(runOver());
  EXPECT_TRUE(resultText() == counts(0, 1, 0, {"111"}) || resultText() == counts(0, 2, 0, {"111"}))
      << resultText().toStdString();
  EXPECT_EQ(draftTexts(), after);
}

TEST_F(SmsSend, ADraftSavedAgainReplacesItsOldCopyOnlyWhenStored) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const QStringList before = draftTexts();
  choose(0, 2);
  sms()->page->msgBoxList->selectRow(0);
  const QString opened = sms()->currentSMSRecord().value("messagetext").toString();
  sms()->sendMessageInDraftBox();
  // A failed save keeps the old draft and adds none.
  backend->control(QStringLiteral("SetDraftSaveResult"), {false});
  sms()->setStringForSMSEditor(QStringLiteral("edited once"));
  sms()->saveMessageToDraft();
  ASSERT_TRUE(testsupport::waitUntil([&] { return sms()->sendState().resaves.isEmpty(); }));
  EXPECT_EQ(draftTexts(), before);
  // Opened again and saved: the new copy replaces the old one.
  backend->control(QStringLiteral("SetDraftSaveResult"), {true});
  choose(0, 2);
  sms()->page->msgBoxList->clearSelection();
  const int row = int(sms()->currentBoxList().indexOf(sms()->currentBoxList().value(0)));
  sms()->page->msgBoxList->selectRow(row);
  for (int r = 0; r < sms()->currentBoxList().size(); ++r)
    if (sms()->currentBoxList().at(r).toMap().value("messagetext").toString() == opened)
      sms()->page->msgBoxList->selectRow(r);
  sms()->sendMessageInDraftBox();
  sms()->setStringForSMSEditor(QStringLiteral("edited twice"));
  sms()->messageWindow()->sendMessageTo->setText(QStringLiteral("1;2;"));
  sms()->saveMessageToDraft();
  QStringList expected = before;
  expected.removeOne(opened);
  expected << QStringLiteral("edited twice");
  ASSERT_TRUE(testsupport::waitUntil([&] { return draftTexts() == expected; }));
  EXPECT_EQ(pcBox("DraftBox").last().toMap().value("mobilephone").toString(), QStringLiteral("1;2;"));
  EXPECT_EQ(sms()->getCurrentBox(), int(DraftBox));
}

// Reply fills in the number with a separator after it, for a further number: a draft saved from
// there keeps the number alone, while what the user typed after it is kept as typed.
TEST_F(SmsSend, ADraftSavedFromReplyKeepsTheNumberWithoutTheSeparatorReplyAdded) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  struct Case {
    const char *name;
    const char *typedAfter;
    bool separatorDropped;
  };
  for (const Case &c : {Case{"as Reply filled it", "", true}, Case{"a number typed after it", "+15550199;", false}}) {
    SCOPED_TRACE(c.name);
    choose(0, 0);
    sms()->page->msgBoxList->clearSelection();
    sms()->page->msgBoxList->selectRow(0);
    sms()->replyMessage();
    SmsEditorWindow *editor = sms()->messageWindow();
    ASSERT_TRUE(editor->isVisible());
    const QString filled = editor->sendMessageTo->text();
    ASSERT_TRUE(filled.endsWith(QLatin1Char(';'))) << filled.toStdString();
    editor->sendMessageTo->setText(filled + QLatin1String(c.typedAfter));
    sms()->setStringForSMSEditor(QStringLiteral("reply kept: ") + QLatin1String(c.name));
    const int before = int(pcBox("DraftBox").size());
    sms()->saveMessageToDraft();
    ASSERT_TRUE(testsupport::waitUntil([&] { return int(pcBox("DraftBox").size()) == before + 1; }));
    const QString saved = pcBox("DraftBox").last().toMap().value("mobilephone").toString();
    EXPECT_EQ(saved, c.separatorDropped ? filled.chopped(1) : filled + QLatin1String(c.typedAfter));
    sms()->closeMessageWin();
  }
}

TEST_F(SmsSend, RegistrationWritesOnlyWhenAllThreeWentThroughAndASecondRunStartsClean) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  backend->control(QStringLiteral("SetSendFailure"), {QStringLiteral("802"), 1});
  auto registration = [&](const QStringList &numbers) {
    parts.mainController->setIsSendingUserInfo(true);
    for (const QString &number : numbers) {
      const int before = int(sentSms().size());
      ASSERT_TRUE(sms()->sendSmsTo(number, QStringLiteral("REG"), false, true, false));
      ASSERT_TRUE(testsupport::waitUntil([&] { return sentSms().size() == before + 1; }));
      ASSERT_TRUE(testsupport::waitUntil(
          [&] { return sms()->sendState().resultOfSendUsrInfo_.size() == numbers.indexOf(number) + 1; }));
    }
  };
  registration({"801", "802", "803"});
  EXPECT_FALSE(parts.mainController->isSendingUserInfo());
  EXPECT_FALSE(config->getConfiguration().value("Main").toMap().value("Main_SendUserInfoOK").toBool());
  registration({"811", "812", "813"});
  EXPECT_FALSE(parts.mainController->isSendingUserInfo());
  EXPECT_TRUE(config->getConfiguration().value("Main").toMap().value("Main_SendUserInfoOK").toBool());
  QVariantMap onDisk;
  Plist::readDictionary(modemList() + QStringLiteral("/settings.plist"), &onDisk);
  EXPECT_TRUE(onDisk.value("Main").toMap().value("Main_SendUserInfoOK").toBool());
}

// A draft opened and edited (its text, or its recipients) and then sent: the modem refuses every
// part. The draft the user opened now holds what was sent, once, in the file and in the Drafts
// box, and the result says that it was kept.
TEST_F(SmsSend, AnEditedDraftWhoseSendFailsKeepsTheEdit) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sms()->sendState().delayMs = 20;
  backend->control(QStringLiteral("SetSmsSendResult"), {false});
  const QString opened = QStringLiteral("Meeting moved to 3 pm");
  const QString openedTo = QStringLiteral("+15555550001;+15555550002;+15555550003");
  const struct {
    const char *what;
    const char *added; // to the text
    const char *to;    // the recipients field, when edited
  } cases[] = {
      {"text edited", " EDITED ROMEO", nullptr},
      {"recipients edited", "", "+15555550001;+15555550009"},
  };
  QString current = opened, currentTo = openedTo;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(openDraft(current));
    SmsEditorWindow *editor = sms()->messageWindow();
    const QString text = current + QLatin1String(c.added);
    const QString to = c.to ? QString::fromLatin1(c.to) : editor->sendMessageTo->text();
    sms()->setStringForSMSEditor(text);
    editor->sendMessageTo->setText(to);
    const int draftsBefore = int(pcBox("DraftBox").size());
    editor->SendMessageBtn->click();
    ASSERT_TRUE(runOver());
    const QStringList numbers = SmsRecipients::items(to, QStringLiteral(";"));
    EXPECT_EQ(resultText(), counts(0, int(numbers.size()), 0, numbers));
    EXPECT_EQ(int(pcBox("DraftBox").size()), draftsBefore);
    EXPECT_EQ(draftsHolding(text, to), 1);
    EXPECT_EQ(draftsHolding(current, currentTo), 0) << "the draft as it was before the edit";
    sms()->sendingWindow()->cancelSendBtn->click();
    // What the Drafts box draws.
    choose(0, 2);
    QStringList drawn;
    for (const QVariant &row : sms()->currentBoxList())
      drawn << row.toMap().value("messagetext").toString();
    EXPECT_TRUE(drawn.contains(text)) << drawn.join('|').toStdString();
    EXPECT_EQ(drawn.count(text), 1);
    current = text;
    currentTo = to;
  }
  // Opened and sent again unedited, the refused draft stays as it is: no second copy.
  ASSERT_TRUE(openDraft(current));
  const int draftsBefore = int(pcBox("DraftBox").size());
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(runOver());
  EXPECT_EQ(int(pcBox("DraftBox").size()), draftsBefore);
  EXPECT_EQ(draftsHolding(current, currentTo), 1);
}

// The modem takes a send and never answers. The sheet's Cancel, Esc and its close button each
// stop the run at once: the window is the user's again, the text is kept as one PC draft for
// every recipient the run had not reached (the one the modem holds included), and the modem's
// late answer, when it comes, is no part of the next run.
TEST_F(SmsSend, CancelStopsASendTheModemNeverAnswers) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sms()->sendState().delayMs = 20;
  const struct {
    const char *way;
    std::function<void(SmsSendingWindow *)> cancel;
  } ways[] = {
      {"Cancel", [](SmsSendingWindow *w) { w->cancelSendBtn->click(); }},
      {"Esc", [](SmsSendingWindow *w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"close button", [](SmsSendingWindow *w) { w->close(); }},
  };
  int n = 0;
  for (const auto &way : ways) {
    SCOPED_TRACE(way.way);
    const QString first = QStringLiteral("+1555040%1").arg(++n), second = QStringLiteral("+1555041%1").arg(n);
    const QString text = QStringLiteral("Never answered, then ") + QLatin1String(way.way);
    backend->control(QStringLiteral("SetSendsUnanswered"), {true});
    const int sentBefore = int(sentSms().size());
    write(first + ';' + second, text);
    sms()->messageWindow()->SendMessageBtn->click();
    SmsSendingWindow *sheet = sms()->sendingWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return int(sentSms().size()) == sentBefore + 1; }));
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->cancelSendBtn->isVisible());
    EXPECT_TRUE(sheet->cancelSendBtn->isEnabled());
    EXPECT_NE(sheet->cancelSendBtn->text(), Map_Name_Item_of_IndexString(QStringLiteral("OK")));
    way.cancel(sheet);
    EXPECT_FALSE(sms()->sendState().running);
    auto w = [](const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); };
    // The modem has the first: the sheet says it may still go out, once the withdraw is answered.
    const QString held = fillWordedFormat(w("The modem already had the message to %@: it may still be sent."), {first});
    ASSERT_TRUE(testsupport::waitUntil([&] { return resultText().contains(held); })) << resultText().toStdString();
    EXPECT_EQ(resultText(),
              counts(0, 0, 2) + '\n' + w("Cancelled, kept as a draft:") + first + ", " + second + '\n' + held);
    EXPECT_EQ(draftsHolding(text, first + ';' + second), 1);
    EXPECT_EQ(sheet->cancelSendBtn->text(), w("OK"));
    QTest::keyClick(sheet, Qt::Key_Escape); // the result's OK
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(sms()->page->newMessageBtn->isEnabled());

    // The modem comes back and answers the send it held (failed), which counts for no run but is
    // told: the user heard it may still go out. Then a new run goes through.
    EXPECT_EQ(sms()->sendState().answersOwed, 1);
    const qsizetype askedBefore = answers->asked().size();
    backend->control(QStringLiteral("SetSendsUnanswered"), {false});
    ASSERT_TRUE(testsupport::waitUntil([&] { return sms()->sendState().answersOwed == 0; }));
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return answers->asked().size() > askedBefore; }));
    EXPECT_EQ(
        answers->asked().last().message,
        fillWordedFormat(w("The modem answered: the message to %@ was not sent. It is kept as a draft."), {first}));
    EXPECT_EQ(answers->asked().last().title, w("Information"));
    write(QStringLiteral("+15550499"), QStringLiteral("after ") + QLatin1String(way.way));
    sms()->messageWindow()->SendMessageBtn->click();
    ASSERT_TRUE(runOver());
    EXPECT_EQ(resultText(), counts(1, 0, 0));
    sms()->sendingWindow()->cancelSendBtn->click();
  }
}

// Cancel withdraws what has not reached the modem. The modem holds the first message when the
// user cancels it, and the sheet says it may still go out; a second message, sent and cancelled
// while the modem still holds the first, waits in the backend and is withdrawn: it never goes.
// When the modem then sends the first, it is in the Outbox and no longer kept as a draft; the
// second stays a draft. A send the modem answers only after the backend's timeout is neither
// sent nor failed for the run: the sheet says the modem has not answered and it may still go out
// (kept as a draft meanwhile), a second send of it asks first, and it is followed: a late success
// moves it out of the drafts, a late failure keeps it and says it was not sent.
TEST_F(SmsSend, ACancelledSendGoesOutOnlyIfTheModemHadItAndALateAnswerSettlesTheDraft) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sms()->sendState().delayMs = 20;
  auto w = [](const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); };
  const auto sentOut = [&] {
    QStringList out;
    const QVariantList reply = backend->control(QStringLiteral("SentOut"));
    if (!reply.isEmpty()) {
      const QDBusArgument arg = reply.first().value<QDBusArgument>();
      arg.beginArray();
      while (!arg.atEnd()) {
        QString number, text;
        arg.beginStructure();
        arg >> number >> text;
        arg.endStructure();
        out << number + ' ' + text;
      }
      arg.endArray();
    }
    return out;
  };
  const auto outBoxHolds = [&](const QString &text) {
    int n = 0;
    for (const QVariant &r : pcBox("OutBox"))
      n += SmsRecord::text(r.toMap()) == text;
    return n;
  };
  SmsSendingWindow *sheet = sms()->sendingWindow();
  backend->control(QStringLiteral("SetSendsUnanswered"), {true});

  const QString first = QStringLiteral("+15550601"), second = QStringLiteral("+15550602");
  write(first, QStringLiteral("Held by the modem"));
  const int sentBefore = int(sentSms().size());
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return int(sentSms().size()) == sentBefore + 1; }));
  sheet->cancelSendBtn->click();
  const QString held = fillWordedFormat(w("The modem already had the message to %@: it may still be sent."), {first});
  ASSERT_TRUE(testsupport::waitUntil([&] { return resultText().contains(held); })) << resultText().toStdString();
  sheet->cancelSendBtn->click(); // the result's OK

  write(second, QStringLiteral("Queued behind it"));
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(sms()->sendState().awaitingResult);
  sheet->cancelSendBtn->click();
  // Its answer: withdrawn, never with the modem.
  ASSERT_TRUE(testsupport::waitUntil([&] { return sms()->sendState().answersOwed == 1; }));
  EXPECT_EQ(int(sentSms().size()), sentBefore + 1) << "the second never reached the modem";
  EXPECT_FALSE(resultText().contains(
      fillWordedFormat(w("The modem already had the message to %@: it may still be sent."), {second})));
  sheet->cancelSendBtn->click();
  EXPECT_EQ(draftsHolding(QStringLiteral("Held by the modem"), first), 1);
  EXPECT_EQ(draftsHolding(QStringLiteral("Queued behind it"), second), 1);

  // The modem sends the first after all.
  ASSERT_TRUE(backend->control(QStringLiteral("AnswerHeldSend"), {true}).value(0).toBool());
  ASSERT_TRUE(testsupport::waitUntil([&] { return sms()->sendState().answersOwed == 0; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return draftsHolding(QStringLiteral("Held by the modem"), first) == 0; }));
  EXPECT_EQ(sentOut(), QStringList{first + " Held by the modem"}) << "what reached a recipient";
  EXPECT_EQ(outBoxHolds(QStringLiteral("Held by the modem")), 1);
  EXPECT_EQ(outBoxHolds(QStringLiteral("Queued behind it")), 0);
  EXPECT_EQ(draftsHolding(QStringLiteral("Queued behind it"), second), 1);
  EXPECT_EQ(int(sentSms().size()), sentBefore + 1);
  // Said once the sheet was closed: on its own.
  const QString sentAfterAll =
      fillWordedFormat(w("The message to %@ was sent after all; it is no longer kept as a draft."), {first});
  EXPECT_TRUE(testsupport::waitUntil([&] {
    const QList<ModalQuestion> &asked = answers->asked();
    return std::any_of(asked.cbegin(), asked.cend(), [&](const ModalQuestion &q) { return q.message == sentAfterAll; });
  }));

  // Answered after the timeout: not answered yet for the run, then sent, then (another) refused.
  backend->control(QStringLiteral("SetSendTimeout"), {200});
  const struct {
    const char *text;
    bool sent;
  } late[] = {{"Sent late", true}, {"Failed late", false}};
  const QString third = QStringLiteral("+15550603");
  for (const auto &c : late) {
    SCOPED_TRACE(c.text);
    write(third, QLatin1String(c.text));
    sms()->messageWindow()->SendMessageBtn->click();
    ASSERT_TRUE(runOver());
    EXPECT_EQ(resultText(), counts(0, 0, 0) + '\n' +
                                w("No answer from the modem yet, it may still be sent (kept as a draft until it "
                                  "answers):") +
                                third);
    EXPECT_FALSE(resultText().contains(w("Not sent, kept as a draft:")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return draftsHolding(QLatin1String(c.text), third) == 1; }));
    // The same text to the same recipient while the modem has not answered: asked, and the user
    // waits; nothing goes to the modem and the editor keeps the text.
    const int sentNow = int(sentSms().size());
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>(QList<int>{ModalQuestions::kAlternateAnswer});
    write(third, QLatin1String(c.text));
    sms()->messageWindow()->SendMessageBtn->click();
    ASSERT_EQ(answers->asked().size(), 1);
    EXPECT_TRUE(answers->asked().first().message.contains(third));
    EXPECT_TRUE(answers->asked().first().message.contains(QStringLiteral("twice")))
        << answers->asked().first().message.toStdString();
    EXPECT_FALSE(sms()->sendState().running);
    EXPECT_TRUE(sms()->messageWindow()->isVisible());
    EXPECT_EQ(sms()->stringForSMSEditor(), QLatin1String(c.text));
    sms()->closeMessageWin();
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>();
    ASSERT_TRUE(backend->control(QStringLiteral("AnswerHeldSend"), {c.sent}).value(0).toBool());
    const QString said =
        fillWordedFormat(w("The message to %@ was sent after all; it is no longer kept as a draft."), {third});
    const QString notSent =
        fillWordedFormat(w("The modem answered: the message to %@ was not sent. It is kept as a draft."), {third});
    if (c.sent) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return resultText().contains(said); })) << resultText().toStdString();
      EXPECT_TRUE(testsupport::waitUntil([&] { return draftsHolding(QLatin1String(c.text), third) == 0; }));
      EXPECT_EQ(outBoxHolds(QLatin1String(c.text)), 1);
    } else {
      ASSERT_TRUE(testsupport::waitUntil([&] { return resultText().contains(notSent); })) << resultText().toStdString();
      EXPECT_TRUE(sms()->sendState().followedSends.isEmpty());
      EXPECT_FALSE(resultText().contains(said));
      EXPECT_EQ(draftsHolding(QLatin1String(c.text), third), 1);
      EXPECT_EQ(outBoxHolds(QLatin1String(c.text)), 0);
    }
    EXPECT_EQ(int(sentSms().size()), sentNow) << "the second send never reached the modem";
    sheet->cancelSendBtn->click();
  }
  backend->control(QStringLiteral("SetSendTimeout"), {0});
  backend->control(QStringLiteral("SetSendsUnanswered"), {false});
}

// A draft opened for sending shows its recipients with a separator after them, for typing
// another; edited and sent, and failed, the draft kept has its recipients as they were, not with
// that separator.
TEST_F(SmsSend, AResentDraftIsKeptWithItsRecipientsAsTheyWere) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sms()->sendState().delayMs = 20;
  const QString number = QStringLiteral("+15550901"), text = QStringLiteral("Draft to send again");
  backend->control(QStringLiteral("SetSendFailure"), {number, 1});
  write(number, text);
  sms()->saveMessageToDraft();
  // Saved, and read back into the box the user opens it from.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const QVariantList box = sms()->boxList(int(AT_PC), int(DraftBox));
    return std::any_of(box.cbegin(), box.cend(),
                       [&](const QVariant &d) { return d.toMap().value("messagetext").toString() == text; });
  }));
  EXPECT_EQ(draftsHolding(text, number), 1);
  sms()->closeMessageWin();
  ASSERT_TRUE(openDraft(text));
  EXPECT_EQ(sms()->messageWindow()->sendMessageTo->text(), number + ';');
  sms()->setStringForSMSEditor(text + QStringLiteral(", edited"));
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(runOver());
  QStringList kept;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    kept.clear();
    for (const QVariant &d : pcBox("DraftBox"))
      if (d.toMap().value("messagetext").toString() == text + QStringLiteral(", edited"))
        kept << d.toMap().value("mobilephone").toString();
    return !kept.isEmpty();
  }));
  EXPECT_EQ(kept, QStringList{number});
  sms()->sendingWindow()->cancelSendBtn->click();
  backend->control(QStringLiteral("SetSendFailure"), {number, 0});
}

// Save to Draft closes the editor whatever opened it, a Reply included (whose number Reply
// followed with a separator the draft does not keep).
TEST_F(SmsSend, SaveToDraftClosesAReplyAsItClosesANewMessage) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  for (const bool reply : {false, true}) {
    SCOPED_TRACE(reply ? "Reply" : "New Message");
    if (reply) {
      choose(0, 0);
      sms()->page->msgBoxList->clearSelection();
      sms()->page->msgBoxList->selectRow(0);
      sms()->page->replyBtn->click();
    } else {
      sms()->page->newMessageBtn->click();
      sms()->messageWindow()->sendMessageTo->setText(QStringLiteral("+15550177"));
    }
    SmsEditorWindow *editor = sms()->messageWindow();
    ASSERT_TRUE(editor->isVisible());
    const QString text = QStringLiteral("saved from ") + (reply ? "a Reply" : "a new message");
    sms()->setStringForSMSEditor(text);
    editor->SaveToDraftBtn->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return draftTexts().contains(text); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !editor->isVisible(); }));
    EXPECT_EQ(sms()->getCurrentBox(), int(DraftBox));
  }
}

// A message from a sender that writes under a name ("MyBank") has no number to answer: Reply
// says so and opens no editor, and a send to such a name is refused with a word, the editor
// keeping the text.
TEST_F(SmsSend, AReplyToANamedSenderIsSaidToBeImpossible) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  backend->control(QStringLiteral("DeliverSms"), {QStringLiteral("MyBank"), QStringLiteral("Your code is 1234"), 0});
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const QVariantList inbox = sms()->boxList(int(AT_PC), int(InBox));
    return std::any_of(inbox.cbegin(), inbox.cend(),
                       [](const QVariant &r) { return SmsRecord::number(r.toMap()) == QStringLiteral("MyBank"); });
  }));
  choose(0, 0);
  sms()->page->msgBoxList->clearSelection();
  const QVariantList rows = sms()->currentBoxList();
  for (int r = 0; r < rows.size(); ++r)
    if (SmsRecord::number(rows.at(r).toMap()) == QStringLiteral("MyBank"))
      sms()->page->msgBoxList->selectRow(r);
  ASSERT_EQ(SmsRecord::number(sms()->currentSMSRecord()), QStringLiteral("MyBank"));
  const qsizetype asked = answers->asked().size();
  sms()->page->replyBtn->click();
  ASSERT_EQ(answers->asked().size(), asked + 1);
  EXPECT_TRUE(answers->asked().last().message.contains(QStringLiteral("MyBank")));
  EXPECT_FALSE(sms()->messageWindow()->isVisible());

  const int sentBefore = int(sentSms().size());
  write(QStringLiteral("MyBank;"), QStringLiteral("answer to a name"));
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_EQ(answers->asked().size(), asked + 2);
  EXPECT_TRUE(answers->asked().last().message.contains(QStringLiteral("MyBank")));
  EXPECT_TRUE(sms()->messageWindow()->isVisible());
  EXPECT_EQ(sms()->stringForSMSEditor(), QStringLiteral("answer to a name"));
  EXPECT_FALSE(sms()->sendState().running);
  ASSERT_TRUE(settle());
  EXPECT_EQ(int(sentSms().size()), sentBefore);
}

// The program asked to end while a message goes to five recipients and two have it. Told to end
// (a logout), it keeps the text as one PC draft for the three left, asking nothing. Asked by the
// user (Ctrl+Q on the sending sheet, the Quit item), it names those left: Cancel keeps the run
// going, Quit ends it with the same draft.
TEST_F(SmsSend, EndingDuringASendKeepsTheRestAsADraft) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sms()->sendState().delayMs = 600000; // the pause after a result lasts until the test ends it
  const QStringList five{"+15550701", "+15550702", "+15550703", "+15550704", "+15550705"};
  const QStringList rest = five.mid(2);
  // Two went out; the run waits before the third.
  const auto twoOut = [&](const QString &text) {
    const int sentBefore = int(sentSms().size());
    write(five.join(';'), text);
    sms()->messageWindow()->SendMessageBtn->click();
    EXPECT_TRUE(testsupport::waitUntil([&] { return sms()->sendState().messageSendCount == 1; }));
    sms()->sendState().delayTimer.start(0);
    return testsupport::waitUntil([&] {
      return sms()->sendState().messageSendCount == 2 && !sms()->sendState().awaitingResult &&
             int(sentSms().size()) == sentBefore + 2;
    });
  };

  // Told to end: what the end of the event loop runs.
  ASSERT_TRUE(twoOut(QStringLiteral("five, told to end")));
  const qsizetype askedBefore = answers->asked().size();
  sms()->saveBeforeQuit();
  EXPECT_EQ(answers->asked().size(), askedBefore);
  EXPECT_FALSE(sms()->sendState().running);
  EXPECT_EQ(draftsHolding(QStringLiteral("five, told to end"), rest.join(';')), 1);

  // Asked by the user: Cancel, then Quit.
  ASSERT_TRUE(twoOut(QStringLiteral("five, quit asked")));
  answers.reset();
  answers = std::make_unique<ScriptedAnswers>(QList<int>{ModalQuestions::kAlternateAnswer});
  QTest::keyClick(sms()->sendingWindow(), Qt::Key_Q, Qt::ControlModifier);
  ASSERT_EQ(answers->asked().size(), 1);
  const QString question = answers->asked().first().message;
  EXPECT_TRUE(question.contains(rest.join(QStringLiteral(", ")))) << question.toStdString();
  EXPECT_TRUE(question.contains(QStringLiteral("3")) && question.contains(QStringLiteral("5")));
  EXPECT_FALSE(parts.mainController->terminating());
  EXPECT_TRUE(sms()->sendState().running);
  EXPECT_TRUE(sms()->sendingWindow()->isVisible());
  EXPECT_EQ(draftsHolding(QStringLiteral("five, quit asked"), rest.join(';')), 0);

  answers.reset();
  answers = std::make_unique<ScriptedAnswers>(QList<int>{ModalQuestions::kDefaultAnswer});
  parts.mainController->menuItem(QStringLiteral("Quit"))->trigger();
  ASSERT_TRUE(testsupport::waitUntil([&] { return parts.mainController->terminating(); }));
  EXPECT_FALSE(sms()->sendState().running);
  EXPECT_EQ(draftsHolding(QStringLiteral("five, quit asked"), rest.join(';')), 1);
  EXPECT_EQ(draftsHolding(QStringLiteral("five, quit asked"), five.join(';')), 0);
}

// Quit asked while the modem holds the message: the question says the modem may still send it
// after the end, naming the recipient, rather than promising a draft instead of the message.
TEST_F(SmsSend, AQuitWhileTheModemHoldsTheMessageSaysItMayStillGo) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  auto w = [](const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); };
  backend->control(QStringLiteral("SetSendsUnanswered"), {true});
  const QString number = QStringLiteral("+15550801");
  const int sentBefore = int(sentSms().size());
  write(number, QStringLiteral("held at the quit"));
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return int(sentSms().size()) == sentBefore + 1; }));
  answers.reset();
  answers = std::make_unique<ScriptedAnswers>(QList<int>{ModalQuestions::kAlternateAnswer});
  QTest::keyClick(sms()->sendingWindow(), Qt::Key_Q, Qt::ControlModifier);
  ASSERT_EQ(answers->asked().size(), 1);
  const QString question = answers->asked().first().message;
  EXPECT_TRUE(question.contains(w("The modem already has the message to %1 and may still send it after the program "
                                  "has ended: the draft stays, so look in the Outbox or ask before sending it again.")
                                    .arg(number)))
      << question.toStdString();
  EXPECT_TRUE(sms()->sendState().running);
  sms()->sendingWindow()->cancelSendBtn->click();
  backend->control(QStringLiteral("SetSendsUnanswered"), {false});
  ASSERT_TRUE(testsupport::waitUntil([&] { return sms()->sendState().answersOwed == 0; }));
}

// A long message goes into the OutBox in the parts it went out in: its count and its parts agree,
// and together they are its text, also when a character that needs Unicode makes every part
// Unicode (the rest after such a first part is plain, and cut on its own it filled fewer parts).
TEST_F(SmsSend, ALongMessageIsFiledInTheOutBoxInThePartsItWentIn) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sms()->sendState().delayMs = 20;
  const QString unicode = QString(QChar(0x4E2D));
  const struct {
    const char *what;
    QString text;
    int parts;
  } cases[] = {
      {"plain", QString(400, QLatin1Char('b')), 3},
      {"Unicode first", unicode + QString(139, QLatin1Char('c')), 3},
      {"Unicode last", QString(139, QLatin1Char('d')) + unicode, 3},
      {"Unicode in the middle", QString(70, QLatin1Char('e')) + unicode + QString(70, QLatin1Char('e')), 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    write(QStringLiteral("+15550011"), c.text);
    sms()->messageWindow()->SendMessageBtn->click();
    ASSERT_TRUE(runOver());
    EXPECT_EQ(resultText(), counts(1, 0, 0));
    sms()->sendingWindow()->cancelSendBtn->click();
    QVariantMap filed;
    ASSERT_TRUE(testsupport::waitUntil([&] {
      for (const QVariant &r : pcBox("OutBox"))
        if (SmsRecord::text(r.toMap()) == c.text)
          filed = r.toMap();
      return !filed.isEmpty();
    }));
    const QVariantList parts = filed.value(QStringLiteral("smsInfo")).toList();
    EXPECT_EQ(filed.value(QStringLiteral("concatSmsInfo")).toMap().value(QStringLiteral("totalNum")).toInt(), c.parts);
    ASSERT_EQ(int(parts.size()), c.parts);
    QString joined;
    for (const QVariant &p : parts)
      joined += p.toMap().value(QStringLiteral("messagetext")).toString();
    EXPECT_EQ(joined, c.text);
  }
}

// Send with no device: nothing can go, the text is filed in the PC's drafts and the composer
// closes, and the user is told so, as information, rather than the composer just going away.
TEST_F(SmsSend, ASendWithoutADeviceSaysTheMessageIsKeptInDrafts) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return sms()->getNetCardStatus() == 1; }));
  auto w = [](const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); };
  const QString number = QStringLiteral("+15550811"), text = QStringLiteral("typed with no device");
  const qsizetype askedBefore = answers->asked().size();
  write(number, text);
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return draftsHolding(text, number) == 1; }));
  EXPECT_TRUE(testsupport::waitUntil([&] { return !sms()->messageWindow()->isVisible(); }));
  ASSERT_EQ(answers->asked().size(), askedBefore + 1);
  EXPECT_EQ(answers->asked().last().message,
            w("No device is connected, so the message was not sent. It is kept in Drafts on this computer: send it "
              "from there once the device is back."));
  EXPECT_EQ(answers->asked().last().title, w("Information"));
}

// Sends the modem still had when the program ended. At the start after, once the PC lists are in,
// each is told: one the OutBox holds went out (the modem sent it after the end), one it does not
// hold is not known to have gone and stays a draft. A quit while the modem holds a send notes it
// for the next start.
TEST_F(SmsSend, ASendTheModemStillHadAtTheEndIsToldAtTheNextStart) {
  const QString noted = modemList() + QStringLiteral("/SmsUnsettledSends.plist");
  ASSERT_TRUE(QDir().mkpath(modemList()));
  const QVariantList earlier{
      QVariantMap{{"number", "+15554440004"},
                  {"text", "Sent from the PC"},
                  {"date", QDateTime(QDate(2026, 12, 10), QTime(12, 59), QTimeZone::utc())}},
      QVariantMap{{"number", "+15550998"}, {"text", "not known"}, {"date", QDateTime::currentDateTimeUtc()}}};
  ASSERT_TRUE(Plist::writeFile(noted, QVariantMap{{"Sends", earlier}}));
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  auto w = [](const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); };
  const QString sent = fillWordedFormat(w("The message to %@, which the modem still had when the program last "
                                          "ended, was sent: it is in the Outbox and no longer kept as a draft."),
                                        {QStringLiteral("+15554440004")});
  const QString unknown = fillWordedFormat(
      w("The modem still had the message to %@ when the program last ended, and whether it was sent is not known. It "
        "is kept as a draft: ask the recipient or look in the Outbox before sending it again."),
      {QStringLiteral("+15550998")});
  const auto told = [&](const QString &message) {
    const QList<ModalQuestion> &asked = answers->asked();
    return std::count_if(asked.cbegin(), asked.cend(), [&](const ModalQuestion &q) {
      return q.message == message && q.title == Map_Name_Item_of_IndexString(QStringLiteral("Information"));
    });
  };
  ASSERT_TRUE(testsupport::waitUntil([&] { return told(sent) == 1 && told(unknown) == 1; }));
  EXPECT_FALSE(QFile::exists(noted)) << "told once";

  // This run ends while the modem holds a send: noted for the next start.
  backend->control(QStringLiteral("SetSendsUnanswered"), {true});
  const int sentBefore = int(sentSms().size());
  write(QStringLiteral("+15550997"), QStringLiteral("held at the end"));
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return int(sentSms().size()) == sentBefore + 1; }));
  sms()->saveBeforeQuit();
  QVariantMap kept;
  ASSERT_TRUE(Plist::readDictionary(noted, &kept));
  const QVariantList sends = kept.value(QStringLiteral("Sends")).toList();
  ASSERT_EQ(sends.size(), 1);
  EXPECT_EQ(sends.first().toMap().value("number").toString(), QStringLiteral("+15550997"));
  EXPECT_EQ(sends.first().toMap().value("text").toString(), QStringLiteral("held at the end"));
  EXPECT_EQ(draftsHolding(QStringLiteral("held at the end"), QStringLiteral("+15550997")), 1);
  backend->control(QStringLiteral("SetSendsUnanswered"), {false});
}

} // namespace
