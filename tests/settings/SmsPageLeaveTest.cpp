// Leaving the SMS page of the settings window with a centre number typed and not applied: the
// user is asked, and his answer is what happens to the number.
#include "SettingFixture.h"
#include "ThreeWayQuestion.h"
#include "WordGlobe.h"

namespace {

class SmsPageLeave : public SettingFixture {
protected:
  // Calls controlTextDidChange after setText so the page reacts as it would to typing; each case
  // then expects the apply button to be enabled.
  void typeCentre(const QString &text) {
    settings()->MessageCenter->setText(text);
    settings()->controlTextDidChange(settings()->MessageCenter);
  }
};

TEST_F(SmsPageLeave, ATypedCentreIsAppliedDroppedOrKeptAsTheUserAnswers) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  // The stored centre is read only once the field is enabled, and it must not be empty so that
  // every typed number differs from it.
  ASSERT_TRUE(testsupport::waitUntil([&] { return settings()->MessageCenter->isEnabled(); }));
  const QString stored = settings()->readMessageCenter();
  ASSERT_FALSE(stored.isEmpty());
  // Each case gives the scripted answer, a typed number distinct from the others, whether the
  // switch to System succeeds, and whether the number reaches the modem.
  const struct {
    const char *what;
    int answer;
    QString typed;
    bool left;
    bool applied;
  } cases[] = {
      {"Cancel stays on the page", ThreeWayQuestion::kThirdAnswer, QStringLiteral("+4917200001"), false, false},
      {"Discard drops it", ModalQuestions::kAlternateAnswer, QStringLiteral("+4917200002"), true, false},
      {"Apply sends it", ModalQuestions::kDefaultAnswer, QStringLiteral("+4917200003"), true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(settings()->openSettingPage(QStringLiteral("SMS")));
    typeCentre(c.typed);
    ASSERT_TRUE(settings()->MessageSetApplyBtn->isEnabled());
    // The count before the question lets an apply show as exactly one more entry, and a cancel or
    // drop as none.
    const qsizetype requests = received(768, 96).size();
    answers.reset();
    // The script holds a single answer, so exactly one question is expected on leaving.
    answers = std::make_unique<ScriptedAnswers>(QList<int>{c.answer});
    const QString was = settings()->readMessageCenter();
    EXPECT_EQ(settings()->openSettingPage(QStringLiteral("System")), c.left);
    ASSERT_EQ(answers->asked().size(), 1);
    EXPECT_EQ(answers->asked().first().message,
              Map_Name_Item_of_IndexString(QStringLiteral("Setting_CentreNotApplied")).arg(c.typed));
    EXPECT_EQ(settings()->currentSettingPage(), c.left ? QStringLiteral("System") : QStringLiteral("SMS"));
    // The apply is only confirmed once the stored centre reads back as the typed number.
    if (c.applied) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return settings()->readMessageCenter() == c.typed; }));
      EXPECT_EQ(received(768, 96).size(), requests + 1);
    } else {
      ASSERT_TRUE(settle());
      EXPECT_EQ(received(768, 96).size(), requests);
      EXPECT_EQ(settings()->readMessageCenter(), was);
      // Discard puts the stored number back in the field; Cancel leaves the typed text there.
      EXPECT_EQ(settings()->MessageCenter->text(), c.left ? was : c.typed);
    }
  }
  // Nothing typed: the page is left without a question.
  ASSERT_TRUE(settings()->openSettingPage(QStringLiteral("SMS")));
  // After the Apply case the field matches the stored centre, so an empty script must see no
  // question.
  answers.reset();
  answers = std::make_unique<ScriptedAnswers>();
  EXPECT_TRUE(settings()->openSettingPage(QStringLiteral("System")));
  EXPECT_TRUE(answers->asked().isEmpty());
}

} // namespace
