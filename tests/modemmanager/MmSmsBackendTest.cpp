// The message areas of the real-modem backend against the fake ModemManager, package by package:
// the stores told and written once the SIM is ready, arrivals announced part by part, sends with
// their results and reports, and deletes and copies carried out on the modem, or refused where
// ModemManager cannot do them.
#include "ListFile.h"
#include "MmBackendFixture.h"
#include "MmMessagesFake.h"
#include "Plist.h"
#include "SmsArrivalRecords.h"
#include "SmsCopyAnswer.h"
#include "SmsMessageKey.h"
#include "SmsSendRequest.h"

#include <QTemporaryDir>
#include <QtEndian>

namespace {

using testsupport::waitUntil;

constexpr uint16_t kSms = 768;
constexpr int kModemRegistered = 8, kModemEnabling = 5;
// The backend tells what it read from the stores this long after the last message came in, and
// the messages it held in a burst likewise.
constexpr int kListReadyDelayMs = 100;

QByteArray words(std::initializer_list<quint32> values) {
  QByteArray out;
  for (quint32 v : values) {
    char bytes[4];
    qToLittleEndian(v, bytes);
    out.append(bytes, 4);
  }
  return out;
}

quint32 wordAt(const UIMsg &m, int i) {
  return qFromLittleEndian<quint32>(m.data.data() + 4 * i);
}

QString textOf(const QVariant &record) {
  const QVariantMap r = record.toMap();
  const QVariantMap summary = r.value("concatSmsInfo").toMap();
  if (summary.contains("messagetext"))
    return summary.value("messagetext").toString();
  return r.value("smsInfo").toMap().value("messagetext").toString();
}

class MmSmsBackend : public MmBackendFixture {
protected:
  QTemporaryDir lists;
  std::unique_ptr<MmMessagesFake> messages;
  QString modemPath;

  void SetUp() override {
    MmBackendFixture::SetUp();
    if (IsSkipped())
      return;
    qputenv("QEL_MODEMLIST_DIR", lists.path().toLocal8Bit());
    // The device's store is one of the window's places unless a test ships the plain settings.
    showStores(QVariantMap{{"AT_PC", 0}, {"AT_SIM", 1}, {"AT_ME", 2}});
  }
  // The program's settings as the window lists its stores (none: the shipped PC and SIM).
  void showStores(const QVariant &positionOrder) {
    QVariantMap sms;
    if (positionOrder.isValid())
      sms.insert("positionOrder", positionOrder);
    ASSERT_TRUE(Plist::writeFile(lists.filePath("settings.plist"), QVariantMap{{"SMS", sms}}));
  }
  void TearDown() override {
    MmBackendFixture::TearDown();
    qunsetenv("QEL_MODEMLIST_DIR");
  }
  // A registered modem with a SIM and a device store (or none), its store list told.
  void start(bool withMessaging = true, const std::function<void()> &before = {}) {
    ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
    modemPath = fake->addModem();
    messages = std::make_unique<MmMessagesFake>(*fake);
    ASSERT_TRUE(messages->load());
    if (withMessaging) {
      ASSERT_TRUE(messages->addMessaging(modemPath));
    }
    ASSERT_TRUE(fake->setProperties(modemPath, "org.freedesktop.ModemManager1.Modem", {{"State", kModemRegistered}}));
    if (before)
      before();
    makeModem();
    ASSERT_TRUE(waitFor(ModemMsg::kDeviceStatusMajor, ModemMsg::kDeviceStatusMinor));
    modem->simReady();
    ASSERT_TRUE(waitFor(kSms, 95));
  }
  QVariantList box(const char *file, const char *name) const {
    QVariantMap dict;
    ListFile::read(lists.filePath(QLatin1String(file)), &dict);
    return dict.value(QLatin1String(name)).toList();
  }
  QList<quint32> counts() const {
    const UIMsg m = last(kSms, 98);
    return {wordAt(m, 0), wordAt(m, 1), wordAt(m, 2), wordAt(m, 3)};
  }
  // Sends a request and waits for its answer (the n-th of that minor).
  UIMsg ask(uint16_t minor, const QByteArray &data, int module = 5) {
    const int before = count(kSms, minor);
    request(kSms, minor, data, 0, module);
    EXPECT_TRUE(waitFor(kSms, minor, before + 1));
    return last(kSms, minor);
  }
  QList<SmsArrivalRecord> arrivals() const {
    QList<SmsArrivalRecord> out;
    for (const UIMsg &m : sentWith(kSms, 101))
      out << SmsArrivalRecord::decode(m.payload());
    return out;
  }
};

TEST_F(MmSmsBackend, TheStoresAreWrittenAndToldOnceTheSimIsReady) {
  start(true, [&] {
    messages->deliver(modemPath, "+15550001", "On the SIM", MmMessagesFake::kSim, "2024-03-01T10:20:30+01:00", false);
    messages->deliver(modemPath, "+15550002", "Older", MmMessagesFake::kDevice, "2024-03-01T08:00:00Z", false);
    messages->deliver(modemPath, "+15550003", "Newer", MmMessagesFake::kDevice, "2024-03-02T08:00:00Z", false);
  });
  EXPECT_EQ(counts(), (QList<quint32>{50, 1, 100, 2}));
  EXPECT_EQ(wordAt(last(kSms, 97), 0), 4u) << "arrivals go where ModemManager files them: the device";
  EXPECT_EQ(wordAt(last(kSms, 95), 0), 1u);
  ASSERT_EQ(box("SmsList_Sim.plist", "InBox").size(), 1);
  const QVariantMap onSim = box("SmsList_Sim.plist", "InBox").first().toMap();
  EXPECT_EQ(textOf(onSim), "On the SIM");
  EXPECT_EQ(onSim.value("concatSmsInfo").toMap().value("mobilephone"), "+15550001");
  EXPECT_EQ(onSim.value("concatSmsInfo").toMap().value("stat"), 0);
  EXPECT_EQ(onSim.value("concatSmsInfo").toMap().value("date").toDateTime(),
            QDateTime(QDate(2024, 3, 1), QTime(9, 20, 30), Qt::UTC));
  const QVariantList device = box("SmsList_ME.plist", "InBox");
  ASSERT_EQ(device.size(), 2);
  EXPECT_EQ(textOf(device.at(0)), "Newer");
  EXPECT_EQ(textOf(device.at(1)), "Older");
  EXPECT_TRUE(arrivals().isEmpty()) << "messages the modem held are no news";
}

// ModemManager's own order: a locked card, Messaging once it is unlocked, and the stores read
// only while the modem is enabled, after the SIM is ready and the first list was told.
TEST_F(MmSmsBackend, MessagesStoredBeforeTheStartAreToldWhenModemManagerReadsThemAfterUnlock) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  modemPath = fake->addModem({{"org.qel.Fake", QVariantMap{{"Lock", "sim-pin"}}}});
  messages = std::make_unique<MmMessagesFake>(*fake);
  ASSERT_TRUE(messages->load());
  ASSERT_TRUE(messages->addMessaging(modemPath));
  messages->deliver(modemPath, "+15550001", "Held on the SIM", MmMessagesFake::kSim, "2024-03-01T10:20:30+01:00",
                    false);
  messages->deliver(modemPath, "+15550002", "Held in the device", MmMessagesFake::kDevice, "2024-03-01T11:00:00Z",
                    false);
  makeModem();
  ASSERT_TRUE(waitFor(4, 8));
  request(4, 10, Payload::field("1234", 10), 1);
  ASSERT_TRUE(waitFor(kSms, 95));
  ASSERT_TRUE(waitUntil([&] { return box("SmsList_Sim.plist", "InBox").size() == 1; }));
  ASSERT_TRUE(waitFor(kSms, 95, 2)) << "the program reads the lists again once they hold the messages";
  EXPECT_EQ(textOf(box("SmsList_Sim.plist", "InBox").first()), "Held on the SIM");
  EXPECT_EQ(textOf(box("SmsList_ME.plist", "InBox").first()), "Held in the device");
  EXPECT_EQ(counts(), (QList<quint32>{50, 1, 100, 1}));
  ASSERT_TRUE(settle(kListReadyDelayMs));
  EXPECT_EQ(count(kSms, 95), 2) << "one list-ready for what the stores held";
  EXPECT_TRUE(arrivals().isEmpty()) << "messages the modem held are no news";

  // A new arrival is announced, not told with a list-ready.
  messages->deliver(modemPath, "+15550003", "New", MmMessagesFake::kSim);
  ASSERT_TRUE(waitFor(kSms, 101));
  ASSERT_TRUE(settle(kListReadyDelayMs));
  EXPECT_EQ(count(kSms, 95), 2);
}

TEST_F(MmSmsBackend, WithoutMessagingTheStoresAreEmptyAndRequestsFail) {
  start(false);
  EXPECT_EQ(counts(), (QList<quint32>{0, 0, 0, 0}));
  EXPECT_EQ(ask(92, words({1, 0, 0})).result, UIMsg::kResultFailure);
  EXPECT_EQ(ask(93, words({0, 1, 0, 1})).result, UIMsg::kResultFailure);
  EXPECT_EQ(ask(112, {}).result, UIMsg::kResultFailure);
  EXPECT_EQ(ask(114, {}).result, UIMsg::kResultFailure) << "no memory card";
  SmsSendRequest send;
  send.number = "+15550100";
  send.text = "Hello";
  const UIMsg result = ask(91, *send.encode());
  EXPECT_EQ(SmsSendResult::fromPackage(result).failed, 1);
  EXPECT_EQ(SmsSendResult::fromPackage(result).ok, 0);
}

TEST_F(MmSmsBackend, ArrivalsAreAnnouncedPartByPartAndFiledWhereTheyStay) {
  start();
  const QString text = QString(200, QLatin1Char('b')) + QString(200, QLatin1Char('c'));
  messages->deliver(modemPath, "+15550003", text, MmMessagesFake::kDevice, "2024-03-03T12:00:00+02:00");
  ASSERT_TRUE(waitFor(kSms, 101, 3));
  QString joined;
  for (const SmsArrivalRecord &r : arrivals()) {
    EXPECT_EQ(r.position, 4);
    EXPECT_EQ(r.number, "+15550003");
    EXPECT_TRUE(r.concat);
    EXPECT_EQ(r.total, 3);
    EXPECT_EQ(r.ref8, arrivals().first().ref8);
    EXPECT_EQ(SmsTimeStamp::decode(r.stamp), QDateTime(QDate(2024, 3, 3), QTime(10, 0), Qt::UTC));
    joined += r.text;
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(arrivals().at(2).sequence, 3);
  ASSERT_EQ(box("SmsList_ME.plist", "InBox").size(), 1) << "filed before it is announced";
  EXPECT_EQ(textOf(box("SmsList_ME.plist", "InBox").first()), text);
  EXPECT_EQ(counts().at(3), 3u);

  // The next long message from the same sender has a reference of its own.
  messages->deliver(modemPath, "+15550003", text, MmMessagesFake::kSim);
  ASSERT_TRUE(waitFor(kSms, 101, 6));
  EXPECT_NE(arrivals().at(3).ref8, arrivals().at(0).ref8);
  EXPECT_EQ(arrivals().at(3).position, 1);

  // A message ModemManager holds in no store goes to the PC, and off the modem.
  const QString loose = messages->deliver(modemPath, "+15550004", "Loose", 0);
  ASSERT_TRUE(waitFor(kSms, 101, 7));
  EXPECT_EQ(arrivals().last().position, 0);
  ASSERT_FALSE(box("SmsList_PC.plist", "InBox").isEmpty());
  EXPECT_EQ(textOf(box("SmsList_PC.plist", "InBox").first()), "Loose");
  EXPECT_TRUE(waitUntil([&] { return !messages->messages(modemPath).contains(loose); }));

  // While the modem is being enabled ModemManager signals what it reads from its stores.
  ASSERT_TRUE(fake->setProperties(modemPath, "org.freedesktop.ModemManager1.Modem", {{"State", kModemEnabling}}));
  messages->deliver(modemPath, "+15550005", "Read from the store", MmMessagesFake::kDevice);
  ASSERT_TRUE(waitUntil([&] { return box("SmsList_ME.plist", "InBox").size() == 2; }));
  ASSERT_TRUE(settle(kListReadyDelayMs));
  EXPECT_EQ(count(kSms, 101), 7);
}

// The shipped window lists the PC and the SIM: ModemManager files arrivals in its default
// storage, the device, whatever the network named.
TEST_F(MmSmsBackend, WithTheShippedStoresAnArrivalInTheDeviceIsFiledOnThePc) {
  showStores({});
  start();
  EXPECT_EQ(wordAt(last(kSms, 97), 0), 0u) << "arrivals stay where the window shows them";
  const QString inDevice = messages->deliver(modemPath, "+15550003", "Filed in the device", MmMessagesFake::kDevice);
  ASSERT_TRUE(waitFor(kSms, 101));
  EXPECT_EQ(arrivals().last().position, 0);
  EXPECT_EQ(arrivals().last().text, "Filed in the device");
  ASSERT_EQ(box("SmsList_PC.plist", "InBox").size(), 1);
  EXPECT_EQ(textOf(box("SmsList_PC.plist", "InBox").first()), "Filed in the device");
  EXPECT_TRUE(waitUntil([&] { return !messages->messages(modemPath).contains(inDevice); })) << "and off the modem";
  EXPECT_TRUE(waitUntil([&] { return box("SmsList_ME.plist", "InBox").isEmpty(); }));

  // One on the SIM stays there: the window lists it.
  const QString onSim = messages->deliver(modemPath, "+15550004", "On the SIM", MmMessagesFake::kSim);
  ASSERT_TRUE(waitFor(kSms, 101, 2));
  EXPECT_EQ(arrivals().last().position, 1);
  EXPECT_EQ(textOf(box("SmsList_Sim.plist", "InBox").first()), "On the SIM");
  EXPECT_TRUE(messages->messages(modemPath).contains(onSim));
}

TEST_F(MmSmsBackend, FlashMessagesAndLooseReportsAreShownAndLeaveTheModem) {
  start();
  const QString flash = messages->deliverWith(
      modemPath, {{"Number", "+15550007"}, {"Text", "Flash!"}, {"Class", 0}, {"Storage", MmMessagesFake::kDevice}});
  ASSERT_TRUE(waitFor(kSms, 99));
  const SmsClass0Record shown = SmsClass0Record::decode(last(kSms, 99).payload());
  EXPECT_EQ(shown.text, "Flash!");
  EXPECT_EQ(shown.number, "+15550007");
  EXPECT_TRUE(waitUntil([&] { return !messages->messages(modemPath).contains(flash); })) << "for the screen only";

  // A status report ModemManager did not match to a message it sent.
  const QString loose = messages->deliverWith(modemPath, {{"PduType", 3u},
                                                          {"Number", "+15550100"},
                                                          {"DeliveryState", 0x41u},
                                                          {"DischargeTimestamp", "2024-03-05T07:00:00Z"}});
  ASSERT_TRUE(waitFor(kSms, 100));
  const SmsDeliveryReportRecord report = SmsDeliveryReportRecord::decode(last(kSms, 100).payload());
  EXPECT_EQ(report.result, 0) << "failed";
  EXPECT_EQ(report.number, "+15550100");
  EXPECT_TRUE(waitUntil([&] { return !messages->messages(modemPath).contains(loose); }));
  EXPECT_EQ(count(kSms, 101), 0);
  EXPECT_TRUE(box("SmsList_ME.plist", "InBox").isEmpty());
}

TEST_F(MmSmsBackend, ReadMarksStayAndAWholeRunKeepsThemFromTheFile) {
  start(true, [&] {
    messages->deliver(modemPath, "+15550001", "Read me", MmMessagesFake::kSim, "2024-03-01T10:20:30+01:00", false);
  });
  request(kSms, 103, words({1, 0}), 0, 5);
  ASSERT_TRUE(waitUntil([&] {
    return box("SmsList_Sim.plist", "InBox").first().toMap().value("concatSmsInfo").toMap().value("stat") == 1;
  }));
  // The backend starts again: ModemManager keeps no read marks, the file did.
  modem.reset();
  sent.clear();
  makeModem();
  ASSERT_TRUE(waitFor(ModemMsg::kDeviceStatusMajor, ModemMsg::kDeviceStatusMinor));
  modem->simReady();
  ASSERT_TRUE(waitFor(kSms, 95));
  EXPECT_EQ(box("SmsList_Sim.plist", "InBox").first().toMap().value("concatSmsInfo").toMap().value("stat"), 1);
}

TEST_F(MmSmsBackend, DeletesAndCopiesActOnTheModemAndWhatItCannotDoFails) {
  start(true, [&] {
    messages->deliver(modemPath, "+15550001", "Delete me", MmMessagesFake::kSim, "2024-03-01T10:20:30+01:00", false);
    messages->deliver(modemPath, "+15550002", "Copy me", MmMessagesFake::kDevice, "2024-03-02T08:00:00Z", false);
  });
  const QStringList before = messages->messages(modemPath);
  struct Case {
    const char *what;
    uint16_t minor;
    QByteArray data;
    std::function<void()> arrange;
    bool ok;
  } cases[] = {
      {"a SIM message", 92, words({1, 0, 0}), {}, true},
      {"no such message", 92, words({1, 0, 0}), {}, false},
      {"a box a modem store lacks", 92, words({4, 5, 0}), {}, false},
      {"a modem that refuses", 92, words({4, 0, 0}), [&] { messages->failNext(modemPath, "delete", 1); }, false},
      {"the device's message onto the PC", 93, words({4, 0, 0, 0}), {}, true},
      {"a received message onto the SIM", 93, words({4, 0, 0, 1}), {}, false},
      {"onto itself", 93, words({4, 0, 0, 4}), {}, false},
      {"oldest read SIM message, none read", 112, {}, {}, false},
  };
  for (const Case &c : cases) {
    if (c.arrange)
      c.arrange();
    const UIMsg answer = ask(c.minor, c.data);
    EXPECT_EQ(answer.result, c.ok ? 0 : UIMsg::kResultFailure) << c.what;
    if (c.minor != 112) {
      EXPECT_EQ(answer.payload(), c.data) << c.what << ": the request is echoed";
    }
  }
  EXPECT_EQ(messages->messages(modemPath).size(), before.size() - 1);
  EXPECT_TRUE(box("SmsList_Sim.plist", "InBox").isEmpty());
  ASSERT_EQ(box("SmsList_PC.plist", "InBox").size(), 1);
  const QVariantMap copied = box("SmsList_PC.plist", "InBox").first().toMap();
  EXPECT_EQ(textOf(copied), "Copy me");
  EXPECT_FALSE(copied.contains("index")) << "stored as a store keeps it";

  // A sent PC message goes onto the SIM as ModemManager stores it: unsent, in the DraftBox.
  ASSERT_TRUE(ListFile::update(lists.filePath("SmsList_PC.plist"), [&](QVariantMap &dict) {
    QVariantMap sentRecord = copied;
    dict.insert("OutBox", QVariantList{sentRecord});
    return true;
  }));
  EXPECT_EQ(ask(93, words({0, 1, 0, 1})).result, 0);
  ASSERT_EQ(box("SmsList_Sim.plist", "DraftBox").size(), 1) << "written before the answer";
  EXPECT_EQ(textOf(box("SmsList_Sim.plist", "DraftBox").first()), "Copy me");
  EXPECT_EQ(counts().at(1), 1u);
  // A store that refuses leaves nothing behind in ModemManager's list.
  messages->failNext(modemPath, "store", 1);
  const int held = int(messages->messages(modemPath).size());
  EXPECT_EQ(ask(93, words({0, 1, 0, 4})).result, UIMsg::kResultFailure);
  EXPECT_TRUE(waitUntil([&] { return messages->messages(modemPath).size() == held; }));

  // The PC's own records are the backend's to delete too.
  EXPECT_EQ(ask(92, words({0, 0, 0})).result, 0);
  EXPECT_TRUE(box("SmsList_PC.plist", "InBox").isEmpty());
}

// Another client of ModemManager deletes a SIM message after the window read the list, so the
// places the window's requests name are one off. Each request carries the message's key: the
// backend acts on the chosen message where the store holds it now, or answers a message that is
// gone "gone" and acts on nothing, never on the message that moved up into the place named.
TEST_F(MmSmsBackend, RequestsWithTheMessagesKeyReachTheChosenMessageOrNothingAfterAnotherClientsDelete) {
  start(true, [&] {
    // ModemManager's newest object is listed first: the window reads Newest, Middle, Oldest.
    messages->deliver(modemPath, "+15550003", "Oldest", MmMessagesFake::kSim, "2024-03-01T08:00:00Z", false);
    messages->deliver(modemPath, "+15550002", "Middle", MmMessagesFake::kSim, "2024-03-02T08:00:00Z", false);
    messages->deliver(modemPath, "+15550001", "Newest", MmMessagesFake::kSim, "2024-03-03T08:00:00Z", false);
  });
  const QVariantList read = box("SmsList_Sim.plist", "InBox");
  ASSERT_EQ(read.size(), 3);
  QHash<QString, quint64> keyOf;
  for (const QVariant &r : read)
    keyOf.insert(textOf(r), SmsMessageKey::of(r.toMap()));
  const auto simTexts = [&] {
    QStringList out;
    for (const QVariant &r : box("SmsList_Sim.plist", "InBox"))
      out << textOf(r) + (r.toMap().value("concatSmsInfo").toMap().value("stat").toInt() == 1 ? " (read)" : "");
    return out.join(" | ").toStdString();
  };
  const auto pcTexts = [&] {
    QStringList out;
    for (const QVariant &r : box("SmsList_PC.plist", "InBox"))
      out << textOf(r);
    return out.join(" | ").toStdString();
  };
  // The other client's delete of the newest: the backend's files follow it.
  QString newest;
  for (const QString &path : messages->messages(modemPath))
    if (messages->message(path).value("Text") == "Newest")
      newest = path;
  const int listsBefore = count(kSms, 95);
  const QDBusMessage deleted = fake->call(modemPath, "org.freedesktop.ModemManager1.Modem.Messaging", "Delete",
                                          {QVariant::fromValue(QDBusObjectPath(newest))});
  ASSERT_EQ(deleted.type(), QDBusMessage::ReplyMessage) << deleted.errorMessage().toStdString();
  ASSERT_TRUE(waitFor(kSms, 95, listsBefore + 1));
  ASSERT_EQ(simTexts(), "Middle | Oldest");

  // Each request names the place the window read; the answers and what the stores hold after it.
  const auto key = [&](const char *text) { return SmsMessageKey::encode(keyOf.value(text)); };
  const struct {
    const char *what;
    uint16_t minor;
    QByteArray data;
    int result; // -1: a read mark, not answered
    const char *sim;
    const char *pc;
  } cases[] = {
      {"a read mark of the message gone", 103, words({1, 0}) + key("Newest"), -1, "Middle | Oldest", ""},
      {"a read mark of one moved up", 103, words({1, 2}) + key("Oldest"), -1, "Middle | Oldest (read)", ""},
      {"a copy of the message gone", 93, words({1, 0, 0, 0}) + key("Newest"), SmsCopyAnswer::kGone,
       "Middle | Oldest (read)", ""},
      {"a copy of one moved up", 93, words({1, 0, 1, 0}) + key("Middle"), 0, "Middle | Oldest (read)", "Middle"},
      {"a delete of the message gone", 92, words({1, 0, 0}) + key("Newest"), SmsCopyAnswer::kGone,
       "Middle | Oldest (read)", "Middle"},
      {"a delete of one moved up", 92, words({1, 0, 1}) + key("Middle"), 0, "Oldest (read)", "Middle"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.result < 0) {
      request(kSms, c.minor, c.data, 0, 5);
      // Requests are carried out in turn: once a later one is answered, the mark is made.
      ask(114, {});
    } else {
      const int lists = count(kSms, 95);
      const UIMsg answer = ask(c.minor, c.data);
      EXPECT_EQ(int(answer.result), c.result);
      EXPECT_EQ(answer.payload(), c.data.left(c.data.size() - 8)) << "the request's words are echoed";
      if (c.result == SmsCopyAnswer::kGone) {
        EXPECT_TRUE(waitFor(kSms, 95, lists + 1)) << "the window reads the lists again";
      }
    }
    EXPECT_EQ(simTexts(), c.sim);
    EXPECT_TRUE(waitUntil([&] { return pcTexts() == c.pc; })) << pcTexts();
  }
  // A request without the key names the place alone, as before.
  EXPECT_EQ(ask(92, words({1, 0, 0})).result, 0);
  EXPECT_EQ(simTexts(), "");

  // A copy out of the PC list the same way: a sent message filed in front of the OutBox after the
  // window read it moves the chosen one a place on.
  const QVariantMap filed = box("SmsList_PC.plist", "InBox").first().toMap();
  const auto withText = [&](const QString &text) {
    QVariantMap r = filed;
    QVariantMap summary = r.value("concatSmsInfo").toMap();
    if (summary.contains("messagetext"))
      summary.insert("messagetext", text);
    r.insert("concatSmsInfo", summary);
    QVariantMap part = r.value("smsInfo").toMap();
    part.insert("messagetext", text);
    r.insert("smsInfo", part);
    return r;
  };
  const QVariantMap chosen = withText("Chosen on the PC"), later = withText("Filed later");
  const auto putOutBox = [&](const QVariantList &records) {
    return ListFile::update(lists.filePath("SmsList_PC.plist"), [&](QVariantMap &dict) {
      dict.insert("OutBox", records);
      return true;
    });
  };
  ASSERT_TRUE(putOutBox({chosen}));
  const QByteArray chosenKey =
      SmsMessageKey::encode(SmsMessageKey::of(box("SmsList_PC.plist", "OutBox").first().toMap()));
  ASSERT_TRUE(putOutBox({later, chosen}));
  EXPECT_EQ(ask(93, words({0, 1, 0, 1}) + chosenKey).result, 0);
  ASSERT_EQ(box("SmsList_Sim.plist", "DraftBox").size(), 1);
  EXPECT_EQ(textOf(box("SmsList_Sim.plist", "DraftBox").first()).toStdString(), "Chosen on the PC");
  ASSERT_TRUE(putOutBox({later}));
  EXPECT_EQ(int(ask(93, words({0, 1, 0, 1}) + chosenKey).result), SmsCopyAnswer::kGone);
  EXPECT_EQ(box("SmsList_Sim.plist", "DraftBox").size(), 1) << "nothing else copied";
}

TEST_F(MmSmsBackend, SendsAnswerPerPartFileTheMessageAndReportItsDelivery) {
  start();
  SmsSendRequest send;
  send.number = "+15550100";
  send.text = "Hello";
  send.saveInBox = true;
  send.report = true;
  send.validity = 1;
  const SmsSendResult result = SmsSendResult::fromPackage(ask(91, *send.encode()));
  EXPECT_EQ(result.ok, 1);
  EXPECT_EQ(result.failed, 0);
  ASSERT_EQ(messages->sent(modemPath).size(), 1);
  EXPECT_EQ(messages->sent(modemPath).first(), qMakePair(QString("+15550100"), QString("Hello")));
  ASSERT_EQ(box("SmsList_PC.plist", "OutBox").size(), 1);
  EXPECT_EQ(textOf(box("SmsList_PC.plist", "OutBox").first()), "Hello");

  // The message waits for its report: made with what the request asked.
  QString waiting;
  for (const QString &p : messages->messages(modemPath))
    if (messages->message(p).value("DeliveryReportRequest").toBool())
      waiting = p;
  ASSERT_FALSE(waiting.isEmpty());
  const QDBusArgument validity = messages->message(waiting).value("Validity").value<QDBusArgument>();
  const MmUintVariant v = qdbus_cast<MmUintVariant>(validity);
  EXPECT_EQ(v.number, 1u);
  EXPECT_EQ(v.value.toUInt(), 1440u) << "a day";
  // Pending first, then delivered: both told, and the message is let go after the last.
  ASSERT_TRUE(fake->setProperties(waiting, MmMessagesFake::kSms, {{"DeliveryState", 0x21u}}));
  ASSERT_TRUE(waitFor(kSms, 100));
  EXPECT_EQ(SmsDeliveryReportRecord::decode(last(kSms, 100).payload()).result, 2);
  ASSERT_TRUE(fake->setProperties(waiting, MmMessagesFake::kSms,
                                  {{"DeliveryState", 0u}, {"DischargeTimestamp", "2024-03-04T10:00:00Z"}}));
  ASSERT_TRUE(waitFor(kSms, 100, 2));
  const SmsDeliveryReportRecord report = SmsDeliveryReportRecord::decode(last(kSms, 100).payload());
  EXPECT_EQ(report.result, 1);
  EXPECT_EQ(report.number, "+15550100");
  EXPECT_EQ(SmsTimeStamp::decode(report.stamp), QDateTime(QDate(2024, 3, 4), QTime(10, 0), Qt::UTC));
  EXPECT_TRUE(waitUntil([&] { return !messages->messages(modemPath).contains(waiting); }));

  // A long text: the progress of each part first, then one word per part; without a report the
  // message is let go at once.
  send.text = QString(400, QLatin1Char('a'));
  send.report = false;
  send.saveInBox = false;
  const SmsSendResult longResult = SmsSendResult::fromPackage(ask(91, *send.encode()));
  EXPECT_EQ(longResult.ok, 3);
  EXPECT_EQ(count(kSms, 113), 3);
  EXPECT_EQ(box("SmsList_PC.plist", "OutBox").size(), 1);
  EXPECT_TRUE(waitUntil([&] { return messages->messages(modemPath).isEmpty(); }));

  // Refused by the network: every part failed, nothing filed, nothing left behind.
  messages->failNext(modemPath, "send", 1);
  send.text = "Fails";
  send.saveInBox = true;
  const SmsSendResult failed = SmsSendResult::fromPackage(ask(91, *send.encode()));
  EXPECT_EQ(failed.ok, 0);
  EXPECT_EQ(failed.failed, 1);
  EXPECT_EQ(box("SmsList_PC.plist", "OutBox").size(), 1);
  EXPECT_TRUE(waitUntil([&] { return messages->messages(modemPath).isEmpty(); }));

  // A request that asks for no result gets none.
  send.text = "Quiet";
  send.returnResult = false;
  const int answers = count(kSms, 91);
  request(kSms, 91, *send.encode(), 0, 5);
  ASSERT_TRUE(waitUntil([&] { return messages->sent(modemPath).size() == 3; }));
  ASSERT_TRUE(settle(kListReadyDelayMs));
  EXPECT_EQ(count(kSms, 91), answers);
}

TEST_F(MmSmsBackend, SettingsKeepTheCentreAndArrivalsOnThePcWhereModemManagerCannot) {
  start();
  // The centre: unknown until set; then kept and used for sends without their own.
  EXPECT_EQ(ask(110, {}).result, UIMsg::kResultFailure);
  QByteArray centre = QByteArray("+491720000000").leftJustified(32, '\0');
  EXPECT_EQ(ask(96, centre).result, 0);
  EXPECT_EQ(ask(96, QByteArray("none").leftJustified(32, '\0')).result, UIMsg::kResultFailure);
  EXPECT_EQ(ask(110, {}).payload().left(13), "+491720000000");
  SmsSendRequest send;
  send.number = "+15550100";
  send.text = "Via the centre";
  send.report = true;
  ask(91, *send.encode());
  QString made;
  for (const QString &p : messages->messages(modemPath))
    made = p;
  ASSERT_FALSE(made.isEmpty());
  EXPECT_EQ(messages->message(made).value("SMSC").toString(), "+491720000000");

  // Where arrivals stay (the settings' codes): the SIM cannot be had, the device and the PC can.
  EXPECT_EQ(ask(97, words({1}), 3).result, UIMsg::kResultFailure);
  EXPECT_EQ(ask(97, words({3}), 3).result, 0);
  EXPECT_EQ(ask(97, words({4}), 3).result, UIMsg::kResultFailure);
  EXPECT_EQ(ask(97, words({2}), 3).result, 0);
  request(kSms, 107, words({1}), 0, 3);
  ASSERT_TRUE(waitFor(kSms, 109)) << "no routing to set";
  EXPECT_EQ(last(kSms, 109).result, UIMsg::kResultFailure);
  const int before = count(kSms, 101);
  const QString kept = messages->deliver(modemPath, "+15550006", "Keep me on the PC", MmMessagesFake::kDevice);
  ASSERT_TRUE(waitFor(kSms, 101, before + 1));
  EXPECT_EQ(arrivals().last().position, 0);
  EXPECT_EQ(textOf(box("SmsList_PC.plist", "InBox").first()), "Keep me on the PC");
  EXPECT_TRUE(waitUntil([&] { return !messages->messages(modemPath).contains(kept); }));
}

} // namespace
