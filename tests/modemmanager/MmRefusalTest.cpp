// What the system refuses a user without the rights to use the modem (ModemManager's
// Core.Unauthorized, polkit's no) is told as the system's refusal, with what to set up, not as a
// fault of the card or the network; and whatever was refused leaves its page usable.
#include "DialController.h"
#include "MmMessagesFake.h"
#include "MmWindowFixture.h"
#include "ModalQuestions.h"
#include "PinSheets.h"
#include "SMSController.h"
#include "SmsSendWindows.h"
#include "SmsService.h"
#include "TextFormats.h"
#include "USSDContrller.h"
#include "UssdPageControls.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusVariant>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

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
  ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); })) << "the PIN sheet comes up";

  // The PIN: the refusal is told in the wrong code's place, and the sheet comes back for it, the
  // card's tries untouched.
  typePin("1234");
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 1; })) << askedMessages().join('|').toStdString();
  EXPECT_FALSE(askedMessages().contains(w("Incorrect PIN code!")));
  EXPECT_TRUE(waitUntil([&] { return sheet->isVisible(); })) << "the sheet is back for the PIN";
  EXPECT_EQ(fake->fakeState(modem, "Lock"), "sim-pin");
  EXPECT_EQ(fake->fakeState(modem, "PinRetries"), "3");
  EXPECT_TRUE(fake->calls(MmFakeService::simPath(modem)).contains("SendPin"));

  // With the right to unlock it, the card is unlocked; the modem's start is refused and told.
  ASSERT_TRUE(fake->setRefused(kSimIface, "SendPin", false));
  typePin("1234");
  ASSERT_TRUE(waitUntil([&] { return init()->simPinState() == InitController::kSimReady; }));
  EXPECT_EQ(fake->fakeState(modem, "Lock"), "none");
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 2; })) << askedMessages().join('|').toStdString();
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
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 3; })) << askedMessages().join('|').toStdString();
  ASSERT_TRUE(waitUntil([&] { return !sms()->sendState().running; }));
  EXPECT_EQ(sms()->sendingWindow()->newSMSInfoText->text(),
            fillWordedFormat(w("%@%d,%@%d,%@%d"), {w("Send success:"), 0, w("failed:"), 1, w("cancel:"), 0}) + '\n' +
                w("Not sent, kept as a draft:") + "+15550100");
  EXPECT_TRUE(messages->sent(modem).isEmpty());

  // A connect: it fails as refused, and the button is there for the next try.
  ASSERT_TRUE(fake->setRefused(kSimpleIface, "Connect"));
  ASSERT_TRUE(fake->setProperties(modem, kModemIface, {{"State", 8}}));
  ASSERT_TRUE(waitUntil([&] { return dial() && dial()->isConnectBtnEnabled(); }));
  const QString idle = dial()->m_ConnectButton->text();
  dial()->m_ConnectButton->click();
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 4; })) << askedMessages().join('|').toStdString();
  EXPECT_TRUE(fake->calls(modem).contains("Connect"));
  EXPECT_TRUE(waitUntil([&] { return dial()->connectStatus() == DialController::kDisconnected; }));
  EXPECT_TRUE(waitUntil([&] { return dial()->isConnectBtnEnabled(); }));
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
  ASSERT_TRUE(waitUntil([&] { return init()->simPinState() == InitController::kSimReady; }));
  const auto code = [](const char *digits) {
    QByteArray field(digits);
    field.resize(10, '\0');
    return field;
  };
  center->sendMessageModuleID(kModuleSetting, 4, 12, 0, 0, code("1234") + code("4321"));
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 1; })) << askedMessages().join('|').toStdString();
  ASSERT_TRUE(settleThroughBackend()); // nothing else follows
  EXPECT_EQ(refusalsTold(), 1) << askedMessages().join('|').toStdString();
  EXPECT_FALSE(askedMessages().contains(w("Incorrect PIN code!")));
  EXPECT_TRUE(fake->calls(MmFakeService::simPath(modem)).contains("ChangePin"));
  EXPECT_EQ(fake->fakeState(modem, "Pin"), "1234");
  EXPECT_EQ(fake->fakeState(modem, "PinRetries"), "3");
}

// USSD through the page's own controls, the session's requests refused one after another.
class MmUssdRefusal : public MmRefusal, protected UssdPageControls {
protected:
  MmUssdRefusal() : UssdPageControls(parts) {}
  static constexpr uint kIdle = 1, kWaiting = 3;

  // A modem whose network knows a small menu, USSD's `refused` methods refused.
  bool startUssdModem(const QStringList &refused) {
    if (!startFake())
      return false;
    modem = fake->addModem();
    messages = std::make_unique<MmMessagesFake>(*fake);
    if (modem.isEmpty() || !messages->load() ||
        !messages->addUssd(modem, {{"*100#", "Balance 5.00. 1 Top up", kWaiting},
                                   {"1", "Enter the voucher", kWaiting},
                                   {"*101#", "Data left: 1.2 GB", kIdle}}))
      return false;
    for (const QString &method : refused)
      if (!fake->setRefused(MmMessagesFake::kUssd, method))
        return false;
    return true;
  }
  bool ready() {
    return waitUntil([] { return g_USSDController && g_USSDController->netCardStatus() == 12; });
  }
  QStringList ussdCalls() const { return fake->ussdCalls(modem); }
  // Which of Send, End, the answer field and its OK the user can press, in that order.
  QString usable() const {
    QString out;
    for (QWidget *w : std::initializer_list<QWidget *>{
             child<QPushButton>("USSDBundleSend"), child<QPushButton>("USSDBundleEnd"),
             child<QLineEdit>("USSDBundleAnswer"), child<QPushButton>("USSDBundleSendAnswer")})
      out += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
  }
  // The page after a refusal: the system's word, not the card's or the network's, and no wait.
  void expectToldRefused(const char *step) {
    SCOPED_TRACE(step);
    EXPECT_TRUE(statusBecomes("USSD_RefusedBySystem")) << status().toStdString();
    ASSERT_TRUE(settleThroughBackend()); // no later word replaces it
    EXPECT_EQ(status().toStdString(), word("USSD_RefusedBySystem").toStdString());
  }
};

// A code, an answer and the session's end, each refused: the alert says what to set up, the page
// that the system refused it, and the page is as the request left it (a refused code leaves no
// session; a refused answer or end leaves the network's question open). With the right given,
// the same requests go through.
TEST_F(MmUssdRefusal, ARefusedRequestIsToldOnThePageWhichStaysUsable) {
  ASSERT_TRUE(
      Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt"))));
  ASSERT_TRUE(startUssdModem({"Initiate"}));
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());

  sendCode("*101#");
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 1; })) << askedMessages().join('|').toStdString();
  expectToldRefused("a code");
  EXPECT_EQ(usable(), "1000") << "Send again, nothing to end or answer";
  EXPECT_EQ(reply(), "");
  EXPECT_EQ(messages->ussdState(modem), kIdle);
  EXPECT_EQ(ussdCalls(), QStringList{"Initiate *101#"});

  ASSERT_TRUE(fake->setRefused(MmMessagesFake::kUssd, "Initiate", false));
  ASSERT_TRUE(fake->setRefused(MmMessagesFake::kUssd, "Respond"));
  sendCode("*100#");
  ASSERT_TRUE(replyBecomes("Balance 5.00. 1 Top up"));
  answer("1");
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 2; })) << askedMessages().join('|').toStdString();
  expectToldRefused("an answer");
  EXPECT_EQ(usable(), "0111") << "the question is still open: answer again or end it";
  EXPECT_EQ(reply(), "Balance 5.00. 1 Top up");
  EXPECT_EQ(messages->ussdState(modem), kWaiting);

  ASSERT_TRUE(fake->setRefused(MmMessagesFake::kUssd, "Respond", false));
  ASSERT_TRUE(fake->setRefused(MmMessagesFake::kUssd, "Cancel"));
  child<QPushButton>("USSDBundleEnd")->click();
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 3; })) << askedMessages().join('|').toStdString();
  expectToldRefused("the end");
  EXPECT_EQ(usable(), "0111") << "the session goes on: end it again";
  EXPECT_EQ(messages->ussdState(modem), kWaiting);

  // With the right: the open question is answered, the session ended, a new code sent.
  ASSERT_TRUE(fake->setRefused(MmMessagesFake::kUssd, "Cancel", false));
  answer("1");
  ASSERT_TRUE(replyBecomes("Enter the voucher"));
  EXPECT_EQ(status(), word("USSD_ReplyNeeded"));
  child<QPushButton>("USSDBundleEnd")->click();
  ASSERT_TRUE(statusBecomes("USSD_SessionEnded"));
  EXPECT_EQ(usable(), "1000");
  EXPECT_EQ(messages->ussdState(modem), kIdle);
  sendCode("*101#");
  ASSERT_TRUE(replyBecomes("Data left: 1.2 GB"));
  EXPECT_EQ(status(), word("USSD_Done"));
  EXPECT_EQ(usable(), "1000");
  EXPECT_EQ(ussdCalls(), (QStringList{"Initiate *101#", "Initiate *100#", "Respond 1", "Cancel", "Respond 1", "Cancel",
                                      "Initiate *101#"}));
  EXPECT_EQ(refusalsTold(), 3) << askedMessages().join('|').toStdString();

  // The pop-up window's code: its own line says the same, where it said it was waiting.
  ASSERT_TRUE(fake->setRefused(MmMessagesFake::kUssd, "Initiate"));
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("openPopUpUssdWnd"));
  QWidget *popup = g_USSDController->popUpUssdWnd;
  ASSERT_TRUE(popup && popup->isVisible());
  auto *popupStatus = popup->findChild<QLabel *>(QStringLiteral("labelPopupUssdStatus"));
  popup->findChild<QComboBox *>(QStringLiteral("popupUssdCode"))->setCurrentText(QStringLiteral("*101#"));
  popup->findChild<QPushButton *>(QStringLiteral("btnPopupUssdSend"))->click();
  ASSERT_TRUE(waitUntil([&] { return refusalsTold() == 4; })) << askedMessages().join('|').toStdString();
  EXPECT_TRUE(waitUntil([&] { return popupStatus->text() == w("USSD_RefusedBySystem"); }))
      << popupStatus->text().toStdString();
  expectToldRefused("the pop-up's code");
  EXPECT_EQ(usable(), "1000");
}

// With real windows: the refusal's alert is closed by the keyboard, Escape or Return, and the
// page under it is left as the refusal left it, ready for the next code.
TEST_F(MmUssdRefusal, TheRefusalsAlertClosesByKeyAndLeavesThePageReady) {
  ASSERT_TRUE(
      Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt"))));
  ASSERT_TRUE(startUssdModem({"Initiate"}));
  answers.reset(); // real windows
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const auto showsRefusal = [](QWidget *alert) {
    for (QLabel *label : alert->findChildren<QLabel *>())
      if (QString(label->text()).remove(QChar(0x200B)) == w("Init_SystemRefusedAction"))
        return true;
    return false;
  };
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Return");
    sendCode("*101#");
    ASSERT_TRUE(waitUntil([] { return ModalQuestions::openQuestionCount() == 1; }));
    QWidget *alert = QApplication::activeModalWidget();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(showsRefusal(alert));
    EXPECT_TRUE(statusBecomes("USSD_RefusedBySystem")) << status().toStdString();
    QTest::keyClick(alert, key);
    ASSERT_TRUE(waitUntil([] { return ModalQuestions::openQuestionCount() == 0; }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(status(), word("USSD_RefusedBySystem"));
    EXPECT_EQ(usable(), "1000");
    EXPECT_EQ(messages->ussdState(modem), kIdle);
  }
  ASSERT_TRUE(fake->setRefused(MmMessagesFake::kUssd, "Initiate", false));
  sendCode("*101#");
  ASSERT_TRUE(replyBecomes("Data left: 1.2 GB"));
  EXPECT_EQ(status(), word("USSD_Done"));
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 0) << "nothing more is told";
}

} // namespace
