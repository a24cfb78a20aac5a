// USSD through the real-modem backend and the fake ModemManager, driven through the USSD page's
// own controls: a session started, answered and ended, a question the network asks itself, and
// requests the network refuses.
#include "CocoaExt.h"
#include "MmMessagesFake.h"
#include "MmWindowFixture.h"
#include "USSDContrller.h"
#include "UssdPageControls.h"
#include "WordGlobe.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using testsupport::waitUntil;

constexpr uint kIdle = 1, kWaiting = 3;

class MmUssdPage : public MmWindowFixture, protected UssdPageControls {
protected:
  MmUssdPage() : UssdPageControls(parts) {}

  std::unique_ptr<MmMessagesFake> services;
  QString modem;

  // A modem whose network knows a small menu.
  bool startModem(bool withUssd = true) {
    if (!startFake())
      return false;
    modem = fake->addModem();
    services = std::make_unique<MmMessagesFake>(*fake);
    if (modem.isEmpty() || !services->load())
      return false;
    return !withUssd || services->addUssd(modem, {{"*100#", "Balance 5.00. 1 Top up 2 Offers", kWaiting},
                                                  {"1", "Enter the voucher", kWaiting},
                                                  {"2", "No offers today", kIdle},
                                                  {"*101#", "Data left: 1.2 GB", kIdle}});
  }
  bool ready() {
    return waitUntil([] { return g_USSDController && g_USSDController->netCardStatus() == 12; });
  }
  QStringList ussdCalls() const { return fake->ussdCalls(modem); }
};

TEST_F(MmUssdPage, ASessionIsStartedAnsweredAndEnded) {
  ASSERT_TRUE(startModem());
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sendCode("*100#");
  ASSERT_TRUE(replyBecomes("Balance 5.00. 1 Top up 2 Offers"));
  EXPECT_EQ(status(), word("USSD_ReplyNeeded"));
  EXPECT_TRUE(child<QLineEdit>("USSDBundleAnswer")->isEnabled());

  answer("1");
  ASSERT_TRUE(replyBecomes("Enter the voucher"));
  EXPECT_EQ(status(), word("USSD_ReplyNeeded"));

  child<QPushButton>("USSDBundleEnd")->click();
  ASSERT_TRUE(statusBecomes("USSD_SessionEnded"));
  EXPECT_EQ(services->ussdState(modem), kIdle);
  EXPECT_TRUE(child<QPushButton>("USSDBundleSend")->isEnabled());
  // The code went as the text the user typed, though the program packs it for the modem.
  EXPECT_EQ(ussdCalls(), (QStringList{"Initiate *100#", "Respond 1", "Cancel"}));

  // A one-shot code ends by itself.
  sendCode("*101#");
  ASSERT_TRUE(replyBecomes("Data left: 1.2 GB"));
  EXPECT_EQ(status(), word("USSD_Done"));
  EXPECT_EQ(g_USSDController->get_flag_status(), 1) << "no session is open";
}

TEST_F(MmUssdPage, TheNetworksOwnQuestionIsAnsweredAndRefusalsSayTheyFailed) {
  ASSERT_TRUE(startModem());
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(services->networkRequest(modem, "Roaming offer: 1 accept 2 decline"));
  ASSERT_TRUE(replyBecomes("Roaming offer: 1 accept 2 decline"));
  EXPECT_EQ(status(), word("USSD_ReplyNeeded"));
  answer("2");
  ASSERT_TRUE(replyBecomes("No offers today"));
  EXPECT_EQ(status(), word("USSD_Done"));
  EXPECT_EQ(ussdCalls(), QStringList{"Respond 2"}) << "the answer goes to the network's question";

  // A code the network does not know.
  sendCode("*999#");
  ASSERT_TRUE(statusBecomes("USSD_Failed"));
  EXPECT_TRUE(child<QPushButton>("USSDBundleSend")->isEnabled());

  // The network drops a session that waited for an answer.
  sendCode("*100#");
  ASSERT_TRUE(statusBecomes("USSD_ReplyNeeded"));
  ASSERT_TRUE(fake->setProperties(modem, MmMessagesFake::kUssd, {{"State", kIdle}}));
  ASSERT_TRUE(statusBecomes("USSD_NetworkEnded"));
  EXPECT_EQ(reply(), "Balance 5.00. 1 Top up 2 Offers");
  EXPECT_TRUE(child<QPushButton>("USSDBundleSend")->isEnabled());
}

TEST_F(MmUssdPage, AModemWithoutUssdRefusesAtOnce) {
  ASSERT_TRUE(startModem(false));
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  sendCode("*100#");
  ASSERT_TRUE(statusBecomes("USSD_Failed"));
  EXPECT_TRUE(child<QPushButton>("USSDBundleSend")->isEnabled());
}

} // namespace
