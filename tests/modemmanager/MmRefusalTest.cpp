// What the system refuses a user without the rights to use the modem (ModemManager's
// Core.Unauthorized, polkit's no) is told as the system's refusal, with what to set up, not as a
// fault of the card or the network; and whatever was refused leaves its page usable.
#include "DialController.h"
#include "MmMessagesFake.h"
#include "MmWindowFixture.h"
#include "PinSheets.h"
#include "SMSController.h"
#include "SmsSendWindows.h"
#include "SmsService.h"
#include "TextFormats.h"
#include "WordGlobe.h"

#include <QDBusVariant>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using testsupport::waitUntil;

const char *kModemIface = "org.freedesktop.ModemManager1.Modem";
const char *kSimIface = "org.freedesktop.ModemManager1.Sim";
const char *kSimpleIface = "org.freedesktop.ModemManager1.Modem.Simple";

QString w(const char *key) {
  return Map_Name_Item_of_IndexString(QLatin1String(key));
}

class MmRefusal : public MmWindowFixture {
protected:
  std::unique_ptr<SmsService> smsService;
  std::unique_ptr<MmMessagesFake> messages;
  QString modem;

  QVariantMap settingsOverrides() const override {
    return {{"SMS", QVariantMap{{"positionOrder", QVariantMap{{"AT_PC", 0}, {"AT_SIM", 1}}}}}};
  }
  void SetUp() override {
    MmWindowFixture::SetUp();
    if (IsSkipped())
      return;
    qputenv("QEL_MODEMLIST_DIR", dir.filePath(QStringLiteral("ModemList")).toLocal8Bit());
    smsService = std::make_unique<SmsService>();
    SmsService::setSharedSmsService(smsService.get());
  }
  void TearDown() override {
    MmWindowFixture::TearDown();
    SmsService::setSharedSmsService(nullptr);
    smsService.reset();
    qunsetenv("QEL_MODEMLIST_DIR");
  }
  // A modem whose card asks for its PIN, with messages.
  bool startLockedModem() {
    if (!startFake())
      return false;
    modem = fake->addModem({{"org.qel.Fake", QVariantMap{{"Lock", "sim-pin"}}}});
    messages = std::make_unique<MmMessagesFake>(*fake);
    return !modem.isEmpty() && messages->load() && messages->addMessaging(modem);
  }
  QStringList askedMessages() const {
    QStringList out;
    for (const ModalQuestion &q : answers->asked())
      out << q.message;
    return out;
  }
  int refusalsTold() const { return int(askedMessages().count(w("Init_SystemRefusedAction"))); }
  void typePin(const QString &pin) {
    PinSheet *sheet = init()->pinSheet();
    sheet->pinCode->setText(pin);
    sheet->ok->click();
  }
  SMSController *sms() const { return g_SMSController; }
  DialController *dial() const { return g_DialController; }
  int modemState() const {
    return fake->call(modem, "org.freedesktop.DBus.Properties", "Get", {kModemIface, "State"})
        .arguments()
        .value(0)
        .value<QDBusVariant>()
        .variant()
        .toInt();
  }
};

// Each refusal in the order a user meets them: the PIN, the modem's start, a message, a connect.
TEST_F(MmRefusal, WhatTheSystemRefusesIsToldAsItsRefusalAndLeavesThePageUsable) {
  // The words the user reads.
  ASSERT_TRUE(
      Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt"))));
  ASSERT_TRUE(startLockedModem());
  ASSERT_TRUE(fake->setRefused(kSimIface, "SendPin"));
  ASSERT_TRUE(fake->setRefused(kModemIface, "Enable"));
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  PinSheet *sheet = init()->pinSheet();
  ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }, 10000)) << "the PIN sheet comes up";

  // The PIN: the refusal is told in the wrong code's place, and the sheet comes back for it, the
  // card's tries untouched.
  typePin("1234");
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 1; }, 10000)) << askedMessages().join('|').toStdString();
  EXPECT_FALSE(askedMessages().contains(w("Incorrect PIN code!")));
  EXPECT_TRUE(waitUntil([&] { return sheet->isVisible(); }, 10000)) << "the sheet is back for the PIN";
  EXPECT_EQ(fake->fakeState(modem, "Lock"), "sim-pin");
  EXPECT_EQ(fake->fakeState(modem, "PinRetries"), "3");
  EXPECT_TRUE(fake->calls(MmFakeService::simPath(modem)).contains("SendPin"));

  // With the right to unlock it, the card is unlocked; the modem's start is refused and told.
  ASSERT_TRUE(fake->setRefused(kSimIface, "SendPin", false));
  typePin("1234");
  ASSERT_TRUE(waitUntil([&] { return init()->simPinState() == InitController::kSimReady; }, 10000));
  EXPECT_EQ(fake->fakeState(modem, "Lock"), "none");
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 2; }, 10000)) << askedMessages().join('|').toStdString();
  EXPECT_TRUE(fake->calls(modem).contains("Enable"));
  EXPECT_EQ(modemState(), 3) << "still disabled";
  EXPECT_FALSE(sheet->isVisible());

  // A message: the sending ends as failed, told as the system's refusal, and the editor can send
  // again.
  ASSERT_TRUE(fake->setRefused("org.freedesktop.ModemManager1.Sms", "Send"));
  ASSERT_TRUE(waitUntil([&] { return sms() != nullptr; }));
  sms()->sendState().delayMs = 20;
  sms()->newMessage();
  sms()->messageWindow()->sendMessageTo->setText("+15550100");
  sms()->messageWindow()->sendMessageText->setPlainText("Not allowed");
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 3; }, 15000)) << askedMessages().join('|').toStdString();
  ASSERT_TRUE(waitUntil([&] { return !sms()->sendState().running; }, 15000));
  EXPECT_EQ(sms()->sendingWindow()->newSMSInfoText->text(),
            fillWordedFormat(w("%@%d,%@%d,%@%d"), {w("Send success:"), 0, w("failed:"), 1, w("cancel:"), 0}));
  EXPECT_TRUE(messages->sent(modem).isEmpty());

  // A connect: it fails as refused, and the button is there for the next try.
  ASSERT_TRUE(fake->setRefused(kSimpleIface, "Connect"));
  ASSERT_TRUE(fake->setProperties(modem, kModemIface, {{"State", 8}}));
  ASSERT_TRUE(waitUntil([&] { return dial() && dial()->isConnectBtnEnabled(); }, 15000));
  const QString idle = dial()->m_ConnectButton->text();
  dial()->m_ConnectButton->click();
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 4; }, 15000)) << askedMessages().join('|').toStdString();
  EXPECT_TRUE(fake->calls(modem).contains("Connect"));
  EXPECT_TRUE(waitUntil([&] { return dial()->connectStatus() == DialController::kDisconnected; }, 15000));
  EXPECT_TRUE(waitUntil([&] { return dial()->isConnectBtnEnabled(); }, 15000));
  EXPECT_EQ(dial()->m_ConnectButton->text(), idle);
  EXPECT_EQ(dial()->m_ConnectState->text(), w("Dial_ConnectRefusedBySystem")) << "not the network's doing";
}

// The settings window's own code requests: a refusal is told there, once, and costs no try.
TEST_F(MmRefusal, ACodeChangeTheSystemRefusesIsToldInTheSettingsWindow) {
  ASSERT_TRUE(
      Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt"))));
  ASSERT_TRUE(startFake());
  modem =
      fake->addModem({{"org.freedesktop.ModemManager1.Modem.Modem3gpp", QVariantMap{{"EnabledFacilityLocks", 1u}}}});
  ASSERT_FALSE(modem.isEmpty());
  ASSERT_TRUE(fake->setRefused(kSimIface, "ChangePin"));
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitUntil([&] { return init()->simPinState() == InitController::kSimReady; }, 10000));
  const auto code = [](const char *digits) {
    QByteArray field(digits);
    field.resize(10, '\0');
    return field;
  };
  center->sendMessageModuleID(kModuleSetting, 4, 12, 0, 0, code("1234") + code("4321"));
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 1; }, 10000)) << askedMessages().join('|').toStdString();
  testsupport::waitUntil([] { return false; }, 300); // nothing else follows
  EXPECT_EQ(refusalsTold(), 1) << askedMessages().join('|').toStdString();
  EXPECT_FALSE(askedMessages().contains(w("Incorrect PIN code!")));
  EXPECT_TRUE(fake->calls(MmFakeService::simPath(modem)).contains("ChangePin"));
  EXPECT_EQ(fake->fakeState(modem, "Pin"), "1234");
  EXPECT_EQ(fake->fakeState(modem, "PinRetries"), "3");
}

} // namespace
