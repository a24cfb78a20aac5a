// The arrival notes as windows: their frame, their width and what they say about the sender.
#include "ShippedWording.h"
#include "SmsArrivalWindows.h"
#include "SmsTabFixture.h"
#include "WordGlobe.h"

#include <QLabel>

namespace {

// A note's frame offers close only (no minimise, no maximise), and a long title wraps inside the
// note: the German SIM-full warning made the note 612 pixels wide, past the main window's edge.
TEST(SmsNoteWindowRule, CloseOnlyAndALongTitleWrapsInside) {
  const QString longTitle = QString::fromUtf8("Der Nachrichtenspeicher der SIM-Karte ist voll. Bitte löschen Sie "
                                              "zuerst Nachrichten, damit neue empfangen werden können.");
  for (const int parts : {SmsNoteWindow::Title | SmsNoteWindow::Field1,
                          SmsNoteWindow::Title | SmsNoteWindow::Content | SmsNoteWindow::Check}) {
    SCOPED_TRACE(parts);
    SmsNoteWindow note(nullptr, QStringLiteral("note"), parts);
    const Qt::WindowFlags flags = note.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    note.title->setText(longTitle);
    ASSERT_GT(note.title->fontMetrics().horizontalAdvance(longTitle), 500);
    note.show();
    EXPECT_LE(note.minimumSizeHint().width(), 320);
    EXPECT_LE(note.width(), 320);
    // Every word is shown: the wrapped title is as tall as its text needs.
    EXPECT_GE(note.title->height(), note.title->heightForWidth(note.title->width()));
  }
}

class SmsArrivalNote : public SmsStuck {};

// A message from a number no contact names shows the number once: the note said it as "From"
// and again as the "Name".
TEST_F(SmsArrivalNote, AnUnknownNumberIsShownOnce) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  struct Case {
    const char *number, *name;
    bool nameRow;
  };
  const Case cases[] = {{"+15550042", "+15550042", false},
                        {"+15550042", " +15550042 ", false},
                        {"+15550042", "", false},
                        {"+15550042", "Alice", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    this->c()->initNewSMSArriveMsgWndPropertyWithPhoneNumber(QLatin1String(c.number), QLatin1String(c.name),
                                                             QStringLiteral("2024-01-01"));
    SmsNoteWindow *note = this->c()->newSMSArriveMsg();
    EXPECT_EQ(note->field1->text(), QLatin1String(c.number));
    EXPECT_EQ(!note->label2->isHidden(), c.nameRow);
    EXPECT_EQ(!note->field2->isHidden(), c.nameRow);
    if (c.nameRow) {
      EXPECT_EQ(note->field2->text(), QLatin1String(c.name));
    }
  }
}

} // namespace

namespace {

// A delivery report's note open across a language switch writes its date in the new language's
// way, as the report box does: it kept the date text of the language it came in.
TEST_F(SmsArrivalNote, AnOpenReportNoteWritesItsDateInTheNewLanguage) {
  const testsupport::WordsPutBack words;
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(
      Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt"))));
  c()->updateLanguages({});
  backend->control("DeliverReport", {QString("+15550043"), 1});
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->reportWindow()->content->toPlainText().isEmpty(); }));
  const auto dateLine = [&] {
    return c()->reportWindow()->content->toPlainText().split(QLatin1Char('\n')).last().trimmed();
  };
  const QString english = dateLine();
  ASSERT_FALSE(english.isEmpty());
  ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/German.lproj/LanguageTokenList.txt"))));
  c()->updateLanguages({});
  const QString german = dateLine();
  EXPECT_FALSE(german.isEmpty());
  EXPECT_NE(german, english) << "the date kept the English way";
}

} // namespace
