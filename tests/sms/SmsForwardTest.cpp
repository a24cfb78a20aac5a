// Forward on the SMS tab: a message of the InBox or the OutBox is forwarded alike, from the button
// and the context menu; a setting that says no turns it off for the OutBox only.
#include "SMSPage.h"
#include "SmsRecord.h"
#include "SmsTabFixture.h"

#include <QPushButton>

namespace {

class SmsForward : public SmsStuck {
protected:
  void SetUp() override {
    pcList = {{"InBox", QVariantList{full("received words", "+1700", 1)}},
              {"OutBox", QVariantList{full("sent words", "+1701", 2, 3)}},
              {"DraftBox", QVariantList{flat("draft words", "+1702;", 3)}}};
  }
  // Forward offered for the one message of the box, by the button and the menu alike.
  void expectForward(int box, bool offered) {
    SCOPED_TRACE(box);
    choose(AT_PC, box);
    ASSERT_EQ(table()->rowCount(), 1);
    selectRows({0});
    EXPECT_EQ(page()->forwardMessageBtn->isEnabled(), offered);
    EXPECT_EQ(c()->menuItemEnabled(SMSController::ForwardItem), offered);
  }
};

TEST_F(SmsForward, AnOutBoxMessageIsForwardedAsAReceivedOneIs) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const struct {
    int box;
    bool offered;
  } boxes[] = {{InBox, true}, {OutBox, true}, {DraftBox, false}};
  for (const auto &b : boxes)
    expectForward(b.box, b.offered);
  // Forward opens the editor on the sent text, with no recipient.
  choose(AT_PC, OutBox);
  selectRows({0});
  page()->forwardMessageBtn->click();
  ASSERT_TRUE(c()->messageWindow()->isVisible());
  EXPECT_EQ(c()->stringForSMSEditor(), QStringLiteral("sent words"));
  EXPECT_TRUE(c()->messageWindow()->sendMessageTo->text().isEmpty());
  c()->closeMessageWin();
}

TEST_F(SmsForward, ASettingThatSaysNoTurnsItOffForTheOutBoxOnly) {
  smsSettings.insert("supportMessageForwardInOutBox", false);
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  expectForward(InBox, true);
  expectForward(OutBox, false);
}

} // namespace
