// Every wait of the USSD page on the network ends with a word: a question the network started
// and stopped waiting on, and the device going in the middle of a request or between requests
// (told as the device gone, not as a card that is not ready).
#include "Bundle.h"
#include "MainWindowFixture.h"
#include "NoWaitingAlertInHandlers.h"
#include "TestSupport.h"
#include "USSDContrller.h"
#include "WordGlobe.h"

#include "../modemmanager/UssdPageControls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using testsupport::waitUntil;

class UssdWaits : public ModemWindowFixture, protected UssdPageControls {
protected:
  UssdWaits() : UssdPageControls(parts) {}

  NoWaitingAlertInHandlers noWaitingAlerts;
  QVariantMap settingsOverrides() const override {
    return {{"USSD", QVariantMap{{"Ussd_codeTheSendStringWithGSM7_IfUssdModeIsOne", true}}}};
  }
  bool start(const char *scenario) {
    Bundle::setMainBundlePath(testsupport::buildBundlePath());
    if (!launch(QLatin1String(scenario)))
      return false;
    return waitUntil([] { return g_USSDController && g_USSDController->netCardStatus() == 12; });
  }
  bool control(const char *method, const QVariantList &args = {}) {
    return backend->control(QLatin1String(method), args).value(0).toBool();
  }
  // Send, End and the answer field, enabled or not.
  QList<bool> offers() const {
    return {child<QPushButton>("USSDBundleSend")->isEnabled(), child<QPushButton>("USSDBundleEnd")->isEnabled(),
            child<QLineEdit>("USSDBundleAnswer")->isEnabled()};
  }
};

TEST_F(UssdWaits, ANetworkQuestionLeftUnansweredEndsWithAWord) {
  if (!start("sim-services"))
    GTEST_SKIP() << "no session bus";
  g_USSDController->bundleDelegate()->setProperty("answerTimeoutMs", 300);
  ASSERT_TRUE(control("UssdPush", {QStringLiteral("Menu: 1 Balance 2 Offers"), 15, 1}));
  ASSERT_TRUE(statusBecomes("USSD_ReplyNeeded"));
  EXPECT_EQ(offers(), QList<bool>({false, true, true}));
  ASSERT_TRUE(statusBecomes("USSD_AnswerTimeOut")) << "the page waited on past the network";
  EXPECT_EQ(offers(), QList<bool>({true, false, false}));

  // An answer in time keeps the session: the wait starts again with the next question.
  ASSERT_TRUE(control("UssdPush", {QStringLiteral("Menu: 1 Balance 2 Offers"), 15, 1}));
  ASSERT_TRUE(statusBecomes("USSD_ReplyNeeded"));
  g_USSDController->bundleDelegate()->setProperty("answerTimeoutMs", 600000);
  ASSERT_TRUE(control("UssdPush", {QStringLiteral("Bye"), 15, 2}));
  ASSERT_TRUE(statusBecomes("USSD_NetworkEnded"));
}

// The device goes: between requests the page says it is gone; during one, that the request got
// no answer. A plugged device whose card is not ready yet is told as such.
TEST_F(UssdWaits, TheDeviceGoingIsToldAsTheDeviceGone) {
  if (!start("sim-ready")) // a network with no USSD script: a request is never answered
    GTEST_SKIP() << "no session bus";
  struct Road {
    const char *what;
    bool requestUnderWay;
    const char *told;
  };
  for (const Road road : {Road{"between requests", false, "USSD_DeviceGone"},
                          Road{"while a request waits", true, "USSD_DeviceGoneInRequest"}}) {
    SCOPED_TRACE(road.what);
    if (road.requestUnderWay) {
      sendCode(QStringLiteral("*100#"));
      ASSERT_TRUE(statusBecomes("USSD_Waiting"));
    }
    backend->control(QStringLiteral("Unplug"));
    ASSERT_TRUE(waitUntil([] { return g_USSDController->netCardStatus() == 1; }));
    EXPECT_TRUE(statusBecomes(road.told)) << status().toStdString();
    EXPECT_EQ(offers(), QList<bool>({false, false, false}));
    backend->control(QStringLiteral("Plug"));
    ASSERT_TRUE(waitUntil([] { return g_USSDController->netCardStatus() == 12; }));
  }
  // The status the plug-in is given for a device without a ready card.
  g_USSDController->netcardChanged(2);
  EXPECT_EQ(status(), word("USSD_NoDevice"));
  g_USSDController->netcardChanged(12);
}

} // namespace
