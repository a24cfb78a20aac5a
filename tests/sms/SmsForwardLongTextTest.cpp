// A message longer than the editor may send (five parts) is cut before the editor takes it when it
// is forwarded: the editor never lays out the whole text (a forwarded message of three million
// characters held the window 32 s), and the user is told of the cut as when typing past it.
#include "ModalQuestions.h"
#include "SMSController.h"
#include "SmsPcListFixture.h"
#include "SmsRecipients.h"
#include "SmsSendWindows.h"
#include "SmsTableModel.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QPlainTextEdit>
#include <QTableView>
#include <QTextDocument>

namespace {

class ForwardLongText : public SmsPcListFixture {};

TEST_F(ForwardLongText, IsCutBeforeTheEditorTakesItAndTheCutIsSaid) {
  struct Case {
    const char *name;
    QString text;
    int kept; // characters the editor holds
  };
  const Case cases[] = {
      {"three million characters", QString(3000000, u'a'), 765},
      {"five parts, not cut", QString(765, u'a'), 765},
      {"two-byte characters past five parts", QString(400, u'中'), 335},
      {"two-byte characters deep in a long text", QString(2000000, u'a') + QString(10, u'中'), 335},
  };
  const QString warning = WordGlobe::word("SMS content exceeds the max length!");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeList(
        3, [](int) { return false; }, {},
        [&c](int i, QVariantMap record) {
          return i == 0 ? records::single(c.text, QStringLiteral("+15550001"), 1) : record;
        });
    startTab();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sms->tableModel()->rowCount() == 3; }));
    int row = -1;
    for (int r = 0; r < 3; ++r)
      if (sms->tableModel()->rows().at(r).toMap().value("smsInfo").toMap().value("messagetext").toString().size() ==
          c.text.size())
        row = r;
    ASSERT_GE(row, 0);
    page.msgBoxList->selectRow(row);
    ASSERT_EQ(SmsRecord::text(sms->currentSMSRecord()).size(), c.text.size());

    // The most the editor's document was ever given at once (its own cut comes after it took the
    // whole text in).
    QTextDocument *document = sms->messageWindow()->sendMessageText->document();
    qsizetype most = 0;
    const auto watch = QObject::connect(document, &QTextDocument::contentsChange,
                                        [&](int, int, int added) { most = std::max<qsizetype>(most, added); });
    ScriptedAnswers answers;
    sms->forwardMessage();
    QObject::disconnect(watch);
    EXPECT_EQ(sms->stringForSMSEditor().size(), c.kept);
    EXPECT_TRUE(c.text.startsWith(sms->stringForSMSEditor()));
    EXPECT_LE(most, c.kept + 1); // with the paragraph's end
    const bool cut = c.kept < c.text.size();
    ASSERT_EQ(answers.asked().size(), cut ? 1 : 0);
    if (cut) {
      EXPECT_EQ(answers.asked().first().message, warning);
    }
    sms->closeMessageWin();
  }
}

} // namespace
