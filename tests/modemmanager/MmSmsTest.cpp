// Short messages through the real-modem backend and the fake ModemManager: the modem's stores
// fill the program's lists, an arrival is announced and filed, a message written in the program
// is sent with its report, and deletes, copies and read marks reach the modem.
#include "MmMessagesFake.h"
#include "MmWindowFixture.h"
#include "Plist.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SettingController.h"
#include "SmsArrivalWindows.h"
#include "SmsSendWindows.h"
#include "SmsService.h"
#include "TextFormats.h"
#include "WordGlobe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QtEndian>

namespace {

using testsupport::waitUntil;

QByteArray words(std::initializer_list<quint32> values) {
  QByteArray out;
  for (quint32 v : values) {
    char bytes[4];
    qToLittleEndian(v, bytes);
    out.append(bytes, 4);
  }
  return out;
}

QString textOf(const QVariant &record) {
  const QVariantMap r = record.toMap();
  const QVariantMap summary = r.value("concatSmsInfo").toMap();
  if (summary.contains("messagetext"))
    return summary.value("messagetext").toString();
  return r.value("smsInfo").toMap().value("messagetext").toString();
}

class MmSms : public MmWindowFixture {
protected:
  std::unique_ptr<SmsService> service;
  std::unique_ptr<MmMessagesFake> messages;
  QString modem;
  // The device's store is one of the page's places.
  QVariantMap switches{{"concatSMSOneNote", true},
                       {"newSMSNotification", true},
                       {"positionOrder", QVariantMap{{"AT_PC", 0}, {"AT_SIM", 1}, {"AT_ME", 2}}}};
  bool report = false;

  QVariantMap settingsOverrides() const override { return {{"SMS", switches}, {"SwitchDeliveryReport", report}}; }
  QString modemList() const { return dir.filePath(QStringLiteral("ModemList")); }
  void SetUp() override {
    MmWindowFixture::SetUp();
    if (IsSkipped())
      return;
    qputenv("QEL_MODEMLIST_DIR", modemList().toLocal8Bit());
    service = std::make_unique<SmsService>();
    SmsService::setSharedSmsService(service.get());
  }
  void TearDown() override {
    MmWindowFixture::TearDown();
    SmsService::setSharedSmsService(nullptr);
    service.reset();
    qunsetenv("QEL_MODEMLIST_DIR");
  }
  // The fake with a modem that keeps messages on its SIM and in its memory.
  bool startModem() {
    if (!startFake())
      return false;
    modem = fake->addModem();
    messages = std::make_unique<MmMessagesFake>(*fake);
    return !modem.isEmpty() && messages->load() && messages->addMessaging(modem);
  }
  SMSController *sms() const { return g_SMSController; }
  bool ready() const {
    return waitUntil([&] { return sms() && sms()->getNetCardStatus() == 12 && sms()->simCapacity() > 0; });
  }
  QVariantList pcBox(const char *box) const {
    QVariantMap dict;
    Plist::readDictionary(modemList() + QStringLiteral("/SmsList_PC.plist"), &dict);
    return dict.value(QLatin1String(box)).toList();
  }
  int announced() const { return sms()->arrivalState().announced; }
  // The answer (result byte) of the next package of that minor.
  std::shared_ptr<QList<int>> answersOf(int minor) {
    auto results = std::make_shared<QList<int>>();
    center->registerObserver(&owner, 768, minor, [results](const Notification &n) {
      UIMsg m;
      if (QELMsgCenter::getMsgPackage(&m, n) && m.type == 1)
        results->append(m.result);
    });
    return results;
  }
};

TEST_F(MmSms, TheModemsStoresFillTheListsAndAnArrivalIsAnnouncedOnceAndFiled) {
  ASSERT_TRUE(startModem());
  // Held before the program came: listed, not announced.
  messages->deliver(modem, "+15550001", "On the SIM", MmMessagesFake::kSim, "2024-03-01T10:20:30+01:00", false);
  messages->deliver(modem, "+15550002", "In the device", MmMessagesFake::kDevice, "2024-03-02T08:00:00Z", false);
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(waitUntil([&] { return sms()->boxList(1, 0).size() == 1 && sms()->boxList(4, 0).size() == 1; }));
  EXPECT_EQ(textOf(sms()->boxList(1, 0).first()), "On the SIM");
  EXPECT_EQ(textOf(sms()->boxList(4, 0).first()), "In the device");
  // ModemManager tells no sizes: the assumed ones, and what is used.
  EXPECT_EQ(sms()->simCapacity(), 50);
  EXPECT_EQ(sms()->simUsed(), 1);
  EXPECT_EQ(sms()->modemCapacity(), 100);
  EXPECT_EQ(sms()->modemUsed(), 1);
  EXPECT_EQ(sms()->receivePosition(), 4) << "ModemManager files arrivals in its default storage";
  EXPECT_EQ(announced(), 0);

  // A long message from the network: one notice with the whole text, filed in the device.
  const QString text = QString(200, QLatin1Char('b')) + QString(200, QLatin1Char('c'));
  const QString path = messages->deliver(modem, "+15550003", text, MmMessagesFake::kDevice);
  ASSERT_TRUE(waitUntil([&] { return announced() == 1; }));
  EXPECT_EQ(sms()->newSMSNotificationWnd()->content->toPlainText(), text);
  EXPECT_TRUE(sms()->newSMSNotificationWnd()->isVisible());
  EXPECT_EQ(sms()->revNewPos(), 4);
  ASSERT_TRUE(waitUntil([&] { return sms()->boxList(4, 0).size() == 2; }));
  EXPECT_EQ(textOf(sms()->boxList(4, 0).first()), text) << "newest first";
  EXPECT_EQ(sms()->modemUsed(), 4) << "three parts and one";
  // The device's InBox on the page, for a look (mm-sms-device.png in the build folder).
  sms()->page->saveAtPos->setCurrentRow(2);
  sms()->selectSaveAt();
  sms()->page->msgBoxSelectAt->setCurrentRow(0);
  sms()->msgBoxSelect();
  sms()->page->resize(900, 480);
  sms()->page->grab().save(testsupport::buildBundlePath() + QStringLiteral("/../mm-sms-device.png"));
  ASSERT_TRUE(settleThroughBackend());
  EXPECT_EQ(announced(), 1);

  // Read in the program: the mark stays in the list the program reads.
  center->sendMessageModuleID(5, 768, 103, 0, 0, words({4, 0}));
  ASSERT_TRUE(waitUntil([&] {
    sms()->loadSmsList();
    return sms()->boxList(4, 0).first().toMap().value("concatSmsInfo").toMap().value("stat").toInt() == 1;
  }));
  EXPECT_TRUE(messages->messages(modem).contains(path)) << "the message stays on the modem";
}

TEST_F(MmSms, ArrivalsKeptOnThePcLeaveTheModem) {
  ASSERT_TRUE(startModem());
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  // The settings ask arrivals to be kept on the PC (the window's code 2); the SIM is refused, as
  // ModemManager files them in the device.
  const auto answers = answersOf(97);
  ASSERT_TRUE(waitUntil([&] { return sms()->receivePosition() == 4; }));
  answers->clear();
  center->sendMessageModuleID(3, 768, 97, 0, 0, words({1}));
  center->sendMessageModuleID(3, 768, 97, 0, 0, words({2}));
  ASSERT_TRUE(waitUntil([&] { return answers->size() == 2; }));
  EXPECT_EQ(answers->first(), 0xFF);
  EXPECT_EQ(answers->last(), 0);
  const int before = int(pcBox("InBox").size());
  const QString path = messages->deliver(modem, "+15550004", "Keep me on the PC", MmMessagesFake::kDevice);
  ASSERT_TRUE(waitUntil([&] { return announced() == 1; }));
  EXPECT_EQ(sms()->revNewPos(), 0);
  ASSERT_EQ(int(pcBox("InBox").size()), before + 1);
  EXPECT_EQ(textOf(pcBox("InBox").first()), "Keep me on the PC");
  EXPECT_TRUE(waitUntil([&] { return !messages->messages(modem).contains(path); }));
  EXPECT_TRUE(waitUntil([&] { return sms()->boxList(4, 0).isEmpty(); })) << "the device list follows the move";
}

TEST_F(MmSms, AMessageWrittenInTheProgramIsSentAndReported) {
  ASSERT_TRUE(startModem());
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  // The settings window's switch: a report for every message sent.
  ASSERT_NE(g_SettingController, nullptr);
  g_SettingController->writeDeliveryReport(true);
  sms()->sendState().delayMs = 20;
  const int outBefore = int(pcBox("OutBox").size());
  sms()->newMessage();
  sms()->messageWindow()->sendMessageTo->setText("+15550100");
  sms()->messageWindow()->sendMessageText->setPlainText("Hello from the program");
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(waitUntil([&] { return !sms()->sendState().running; }));
  const auto sent = messages->sent(modem);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent.first(), qMakePair(QString("+15550100"), QString("Hello from the program")));
  auto w = [](const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); };
  EXPECT_EQ(sms()->sendingWindow()->newSMSInfoText->text(),
            fillWordedFormat(w("%@%d,%@%d,%@%d"), {w("Send success:"), 1, w("failed:"), 0, w("cancel:"), 0}));
  ASSERT_TRUE(waitUntil([&] { return int(pcBox("OutBox").size()) == outBefore + 1; }));
  EXPECT_EQ(textOf(pcBox("OutBox").first()), "Hello from the program");

  // The message waits in ModemManager's list for its report, which the program shows.
  QString waiting;
  for (const QString &p : messages->messages(modem))
    if (messages->message(p).value("DeliveryReportRequest").toBool())
      waiting = p;
  ASSERT_FALSE(waiting.isEmpty());
  ASSERT_TRUE(fake->setProperties(waiting, MmMessagesFake::kSms, {{"DeliveryState", 0u}}));
  ASSERT_TRUE(waitUntil([&] { return sms()->arrivalState().DeliveryReportList.size() == 1; }));
  const QVariantMap shown = sms()->arrivalState().DeliveryReportList.first().toMap();
  EXPECT_EQ(shown.value("PHONE").toString(), "+15550100");
  EXPECT_EQ(shown.value("RESULT").toInt(), 1);
  EXPECT_TRUE(waitUntil([&] { return !messages->messages(modem).contains(waiting); })) << "done with it";

  // A send the network refuses counts as failed.
  ASSERT_TRUE(messages->failNext(modem, "send", 1));
  sms()->newMessage();
  sms()->messageWindow()->sendMessageTo->setText("+15550101");
  sms()->messageWindow()->sendMessageText->setPlainText("This one fails");
  sms()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(waitUntil([&] { return !sms()->sendState().running; }));
  EXPECT_EQ(sms()->sendingWindow()->newSMSInfoText->text(),
            fillWordedFormat(w("%@%d,%@%d,%@%d"), {w("Send success:"), 0, w("failed:"), 1, w("cancel:"), 0}) + '\n' +
                w("Not sent, kept as a draft:") + "+15550101");
  EXPECT_EQ(messages->sent(modem).size(), 1);
}

TEST_F(MmSms, DeletesAndCopiesReachTheModemAndWhatItCannotDoFails) {
  ASSERT_TRUE(startModem());
  const QString onSim =
      messages->deliver(modem, "+15550001", "Delete me", MmMessagesFake::kSim, "2024-03-01T10:20:30+01:00", false);
  messages->deliver(modem, "+15550002", "Copy me", MmMessagesFake::kDevice, "2024-03-02T08:00:00Z", false);
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(waitUntil([&] { return sms()->boxList(1, 0).size() == 1 && sms()->boxList(4, 0).size() == 1; }));
  const auto deletes = answersOf(92);
  const auto copies = answersOf(93);

  center->sendMessageModuleID(5, 768, 92, 0, 0, words({1, 0, 0}));
  ASSERT_TRUE(waitUntil([&] { return deletes->size() == 1; }));
  EXPECT_EQ(deletes->first(), 0);
  EXPECT_FALSE(messages->messages(modem).contains(onSim));
  EXPECT_TRUE(waitUntil([&] { return sms()->boxList(1, 0).isEmpty(); }));
  // No such message, and a modem that refuses.
  center->sendMessageModuleID(5, 768, 92, 0, 0, words({1, 0, 0}));
  messages->failNext(modem, "delete", 1);
  center->sendMessageModuleID(5, 768, 92, 0, 0, words({4, 0, 0}));
  ASSERT_TRUE(waitUntil([&] { return deletes->size() == 3; }));
  EXPECT_EQ(deletes->at(1), 0xFF);
  EXPECT_EQ(deletes->at(2), 0xFF);
  EXPECT_EQ(sms()->boxList(4, 0).size(), 1);

  // The device's message onto the PC; a sent PC message onto the SIM (as an unsent one: that is
  // all ModemManager stores); a received one cannot go there.
  const int pcBefore = int(pcBox("InBox").size());
  center->sendMessageModuleID(5, 768, 93, 0, 0, words({4, 0, 0, 0}));
  ASSERT_TRUE(waitUntil([&] { return copies->size() == 1; }));
  EXPECT_EQ(copies->first(), 0);
  ASSERT_EQ(int(pcBox("InBox").size()), pcBefore + 1);
  EXPECT_EQ(textOf(pcBox("InBox").first()), "Copy me");

  ASSERT_TRUE(Plist::writeFile(
      modemList() + "/SmsList_PC.plist",
      QVariantMap{{"InBox", pcBox("InBox")}, {"OutBox", QVariantList{sms()->boxList(4, 0).first().toMap()}}}));
  // One at a time, as the program's copy run sends them.
  center->sendMessageModuleID(5, 768, 93, 0, 0, words({0, 1, 0, 1}));
  ASSERT_TRUE(waitUntil([&] { return copies->size() == 2; }));
  center->sendMessageModuleID(5, 768, 93, 0, 0, words({0, 0, 0, 1}));
  ASSERT_TRUE(waitUntil([&] { return copies->size() == 3; }));
  EXPECT_EQ(copies->at(1), 0);
  EXPECT_EQ(copies->at(2), 0xFF);
  ASSERT_TRUE(waitUntil([&] {
    sms()->loadSmsList();
    return sms()->boxList(1, 2).size() == 1;
  }));
  EXPECT_EQ(textOf(sms()->boxList(1, 2).first()), "Copy me");
  int onSimNow = 0;
  for (const QString &p : messages->messages(modem))
    onSimNow += messages->message(p).value("Storage").toUInt() == MmMessagesFake::kSim;
  EXPECT_EQ(onSimNow, 1);
}

} // namespace
