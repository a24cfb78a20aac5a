// Operation > Account Balance against the simulated modem's scripted network: the USSD page comes
// forward and the balance is asked, whatever code the page sent last.
#include "Bundle.h"
#include "CocoaExt.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "NoWaitingAlertInHandlers.h"
#include "TestSupport.h"
#include "USSDContrller.h"

#include "../modemmanager/UssdPageControls.h"

#include <QAction>
#include <QComboBox>
#include <QTabWidget>

namespace {

using testsupport::waitUntil;

class AccountBalanceRoad : public ModemWindowFixture, protected UssdPageControls {
protected:
  // Base classes are built in the order listed, so ModemWindowFixture and its parts already exist
  // when UssdPageControls is given them.
  AccountBalanceRoad() : UssdPageControls(parts) {}

  NoWaitingAlertInHandlers noWaitingAlerts;
  QVariantMap settingsOverrides() const override {
    return {{"Call", QVariantMap{{"SupportUssdCommand", true}}},
            {"MAINFORM", QVariantMap{{"TooBarEnableBySimStatus", false}}}};
  }
  bool start() {
    Bundle::setMainBundlePath(testsupport::buildBundlePath());
    if (!launch(QStringLiteral("sim-services")))
      return false;
    // start fails unless the USSD controller appears and reports netCardStatus 12 within the busy
    // ceiling.
    return waitUntil([] { return g_USSDController && g_USSDController->netCardStatus() == 12; });
  }
  QString shownPage() const {
    QWidget *page = parts.tabs->currentWidget();
    // Answers an empty string when no page is current.
    return page ? page->property("itemIdentifier").toString() : QString();
  }
};

TEST_F(AccountBalanceRoad, TheMenuItemAsksTheBalanceNotTheLastCode) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  // Another code is sent and answered first, and the Internet page is brought forward, so the menu
  // item has to switch pages and ask the balance code rather than resend *101#.
  sendCode(QStringLiteral("*101#"));
  ASSERT_TRUE(replyBecomes(QStringLiteral("Data left: 1.2 GB")));
  parts.mainController->notifyChangeTabViewItem(QStringLiteral("Internet"));
  ASSERT_EQ(shownPage(), QStringLiteral("Internet"));

  QAction *balance = parts.mainController->menuItem(QStringLiteral("AccountBalance"));
  ASSERT_NE(balance, nullptr);
  ASSERT_TRUE(balance->isEnabled());
  balance->trigger();
  EXPECT_EQ(shownPage(), QStringLiteral("USSD1"));
  ASSERT_TRUE(replyBecomes(QStringLiteral("Your balance is 12.50. 1 Top up 2 Offers")));
  // The code box now holds *100#, not the *101# sent earlier, and the status shows the
  // USSD_ReplyNeeded word.
  EXPECT_EQ(child<QComboBox>("USSDBundleCode")->currentText(), QStringLiteral("*100#"));
  EXPECT_EQ(status(), word("USSD_ReplyNeeded"));
}

} // namespace
