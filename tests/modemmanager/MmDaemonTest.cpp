// The real-modem backend against ModemManager itself, not a fake of it (MmDaemonRoad): the
// packages it sends as the daemon reads the card, the network and the stores, and runs USSD.
#include "ActionFailureLayout.h"
#include "HeldFiling.h"
#include "ListFile.h"
#include "MmBackendFixture.h"
#include "MmDaemonRoad.h"
#include "MmSmsPcList.h"
#include "MmSmsRecords.h"
#include "MmUssd.h"
#include "NetworkIdentity.h"
#include "Plist.h"
#include "SafeFile.h"
#include "SmsArrivalRecords.h"
#include "SmsCopyAnswer.h"
#include "SmsDraftRequest.h"
#include "SmsRecords.h"
#include "SmsSendRequest.h"
#include "TestSupport.h"
#include "UssdRecord.h"

#include <QDir>
#include <algorithm>

namespace {

using testsupport::waitUntil;

// The wait for a helper process of the daemon road (the AT responder's "listening", the daemon's
// name) lasts as long as the process works towards it, not as long as a clock allows: a start
// slowed by a busy machine is waited out past the ceiling, and only a process that does nothing
// for a whole ceiling (or ends), its children with it, ends the wait. Shown with a ceiling of 1 s.
TEST(HelperProcessWait, ASlowStartIsWaitedOutAndOnlyAnIdleProcessEndsTheWait) {
  struct Case {
    const char *what;
    const char *script;
    bool ready;
  };
  const Case cases[] = {
      {"working for 3 s, then ready",
       "end=$((SECONDS+3)); while [ $SECONDS -lt $end ]; do :; done; echo ready; sleep 30", true},
      // A version manager's shim sleeps while the steps it started run.
      {"a launcher whose child works for 3 s, then ready",
       "(end=$((SECONDS+3)); while [ $SECONDS -lt $end ]; do :; done); echo ready; sleep 30", true},
      {"idle", "sleep 30", false},
      {"a launcher whose child idles", "(sleep 5); echo ready", false},
      {"ended", "exit 3", false},
  };
  for (const Case &c : cases) {
    QProcess p;
    QString out;
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QLatin1String(c.script)});
    ASSERT_TRUE(p.waitForStarted());
    const auto ready = [&] { return (out += QString::fromLatin1(p.readAllStandardOutput())).contains("ready"); };
    EXPECT_EQ(testsupport::whileItWorks(p, ready, 1000), c.ready) << c.what;
    p.kill();
    p.waitForFinished();
  }
}

class MmDaemon : public MmBackendFixture {
protected:
  MmDaemonRoad road;

  void SetUp() override {
    MmBackendFixture::SetUp();
    if (IsSkipped())
      return;
    ASSERT_TRUE(fake->start(false)) << fake->whyNotStarted().toStdString();
    const QString why = road.start(*fake);
    if (!why.isEmpty())
      GTEST_SKIP() << why.toStdString();
  }
  void TearDown() override {
    modem.reset();
    road.stop();
    MmBackendFixture::TearDown();
  }
  QString log() const { return road.log(); }
  bool plugIn(const QStringList &options = {}) {
    const QString why = road.plugIn(options);
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    return why.isEmpty();
  }
  QByteArray fileText(uint16_t minor) const { return Payload::text(last(7, minor), 0, 511).toLatin1(); }
  void expectCardAndNetwork();
  // The card and network told, the modem registered and its USSD interface up.
  void readyForUssd();
  void ask(const QString &text) { request(1792, 139, UssdRecord::requestData(1, 15, text, true), 0, 7); }
  UssdRecord::Reply reply(int nth) {
    EXPECT_TRUE(waitFor(1792, 140, nth)) << commands().toStdString() << log().toStdString();
    return UssdRecord::decodeReply(sentWith(1792, 140).value(nth - 1).payload(), true);
  }
  static QStringList texts(const QString &file, const char *box) {
    QVariantMap dict;
    ListFile::read(QDir(MmSmsPcList::folder()).filePath(file), &dict);
    QStringList out;
    for (const QVariant &r : dict.value(QLatin1String(box)).toList())
      out << r.toMap().value("smsInfo").toMap().value("messagetext").toString();
    return out;
  }
  bool registered() const { return modem->value("org.freedesktop.ModemManager1.Modem", "State").toInt() >= 8; }
  QString commands() { return road.commands(); }
  // The list-ready packages that told the lists complete (state 1); not those that tell only that
  // the backend rewrote the PC list on its own.
  int listsReady() const {
    int told = 0;
    for (const UIMsg &m : sentWith(768, 95))
      told += m.wordAt(0) == 1;
    return told;
  }
  bool waitForListsReady(int nth, int timeoutMs = testsupport::kBusyCeilingMs) {
    return waitUntil([&] { return listsReady() >= nth; }, timeoutMs);
  }
  // What each +CMGD hit, as the modem tells it: "<store> <index> <number> <text>", or
  // "<store> <index> (empty)".
  QStringList erased() {
    QStringList out;
    for (const QString &line : commands().split('\n'))
      if (line.startsWith("erased "))
        out << line.mid(7).trimmed();
    return out;
  }
  // Every +CMGD so far hit an empty place or one of `moved`.
  ::testing::AssertionResult erasedOnly(const QStringList &moved) {
    for (const QString &hit : erased())
      if (!hit.endsWith("(empty)") && !moved.contains(hit))
        return ::testing::AssertionFailure() << "another message deleted: " << hit.toStdString();
    return ::testing::AssertionSuccess();
  }
  // The backend ends and starts again beside the running daemon, which has told it its stores.
  void restartBackend() {
    const int told = listsReady();
    modem.reset();
    makeModem();
    ASSERT_TRUE(waitForListsReady(told + 1, 30000)) << log().toStdString();
    ASSERT_TRUE(settle());
  }
  // The card and network told, the stores read, the modem registered.
  void readyForMessages(const QStringList &options = {}) {
    makeModem();
    ASSERT_TRUE(plugIn(options));
    expectCardAndNetwork();
    ASSERT_TRUE(waitUntil([&] { return registered(); }, 30000)) << "never registered";
    ASSERT_TRUE(waitForListsReady(1, 30000)) << "the stores were never read";
    ASSERT_EQ(modem->value("org.freedesktop.ModemManager1.Modem.Messaging", "DefaultStorage").toUInt(), 2u)
        << "the daemon files arrivals in the modem's own store";
  }
  QStringList emergencyNumbers() const {
    QStringList numbers;
    for (int i = 0; i < 4; ++i)
      numbers << Payload::text(last(2308, 145), 36 * i, 36);
    return numbers;
  }
};

TEST_F(MmDaemon, AnUnlockedCardAndTheNetworkAreToldAsTheDaemonReadsThem) {
  makeModem();
  ASSERT_TRUE(plugIn());
  expectCardAndNetwork();
}

// The daemon reads a locked card only once it is unlocked.
TEST_F(MmDaemon, ALockedCardIsToldOnceItsPinUnlockedIt) {
  makeModem();
  ASSERT_TRUE(plugIn({"locked"}));
  ASSERT_TRUE(waitFor(4, 10, 1, 60000)) << "the PIN was never asked for: " << log().toStdString();
  EXPECT_EQ(last(4, 10).result, 1);
  EXPECT_EQ(count(4, 9), 0);
  request(4, 10, Payload::field("1234", 10), 1);
  expectCardAndNetwork();
}

// The daemon reads its stores only while enabling the modem, after the card is ready.
TEST_F(MmDaemon, AMessageStoredBeforeTheStartIsShownOnceTheDaemonReadsIt) {
  makeModem();
  ASSERT_TRUE(plugIn());
  ASSERT_TRUE(waitForListsReady(1, 60000)) << log().toStdString();
  const auto inbox = [&] {
    QVariantMap dict;
    ListFile::read(QDir(qEnvironmentVariable("QEL_MODEMLIST_DIR")).filePath("SmsList_Sim.plist"), &dict);
    return dict.value("InBox").toList();
  };
  ASSERT_TRUE(waitUntil([&] { return inbox().size() == 1; }, 30000)) << commands().toStdString() << log().toStdString();
  EXPECT_EQ(inbox().first().toMap().value("smsInfo").toMap().value("messagetext").toString(), "Held on the SIM");
  EXPECT_TRUE(waitForListsReady(2)) << "the program is told to read the lists again";
}

// The daemon waits for a silent network without end and keeps the session: the backend gives up,
// ends the session, and the next code goes through.
TEST_F(MmDaemon, AUssdCodeTheNetworkLeavesUnansweredDoesNotBlockTheNext) {
  readyForUssd();
  modem->area<MmUssd>()->setPatience(1500);
  ask("*111#");
  ASSERT_TRUE(waitFor(1792, 140, 1)) << commands().toStdString() << log().toStdString();
  EXPECT_EQ(UssdRecord::decodeReply(last(1792, 140).payload(), true).interaction, 5) << "timed out";
  EXPECT_TRUE(waitUntil([&] { return commands().contains("AT+CUSD=2"); })) << "the session is ended";
  ask("*101#");
  ASSERT_TRUE(waitFor(1792, 140, 2)) << log().toStdString();
  EXPECT_EQ(UssdRecord::decodeReply(last(1792, 140).payload(), true).text, "Data left: 1.2 GB");
}

// The network asks a question (+CUSD: 1); the user's answer gets its reply. A question the
// network then gives up on (+CUSD: 5, its time-out) ends the page's session.
TEST_F(MmDaemon, AUssdMenuTakesTheAnswerAndAQuestionLeftOpenTimesOut) {
  readyForUssd();
  ask("*100#");
  UssdRecord::Reply r = reply(1);
  EXPECT_EQ(r.interaction, 1) << "an answer is wanted";
  EXPECT_EQ(r.text, "1 Balance 2 Offers");
  ask("1");
  r = reply(2);
  EXPECT_EQ(r.interaction, 0);
  EXPECT_EQ(r.text, "Balance: 5.00");
  EXPECT_TRUE(commands().contains("AT+CUSD=1,\"31\"")) << "the answer went as an answer: " << commands().toStdString();

  ask("*100#");
  EXPECT_EQ(reply(3).interaction, 1);
  road.network("ussd 5");
  r = reply(4);
  EXPECT_EQ(r.interaction, 2) << "the network ended the session";
  // The next code starts a session of its own.
  ask("*101#");
  r = reply(5);
  EXPECT_EQ(r.interaction, 0);
  EXPECT_EQ(r.text, "Data left: 1.2 GB");
}

// The network drops the modem and takes it back: the program hears of both, and the network is
// named again.
TEST_F(MmDaemon, ALostRegistrationIsToldAndTheNetworkNamedAgainOnceRegained) {
  makeModem();
  ASSERT_TRUE(plugIn());
  expectCardAndNetwork();
  ASSERT_TRUE(waitUntil([&] { return registered() && Payload::u32At(last(7, 39), 0) == 1; }, 30000))
      << "never registered";
  road.network("unregister");
  ASSERT_TRUE(waitUntil([&] { return Payload::u32At(last(7, 39), 0) != 1; }, 30000))
      << commands().toStdString() << log().toStdString();
  EXPECT_FALSE(registered());
  const int named = count(7, 38);
  road.network("register");
  ASSERT_TRUE(waitUntil([&] { return Payload::u32At(last(7, 39), 0) == 1; }, 30000)) << log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return count(7, 38) > named && Payload::text(last(7, 38), 0, 68) == "QEL Net"; }, 30000))
      << "the network named again";
}

// Each wrong PIN costs one of the card's tries, which the daemon reads from the card; the right
// one unlocks it.
TEST_F(MmDaemon, AWrongPinCostsATryAsTheCardCountsIt) {
  makeModem();
  ASSERT_TRUE(plugIn({"locked"}));
  ASSERT_TRUE(waitFor(4, 10, 1, 60000)) << "the PIN was never asked for: " << log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return count(4, 8) > 0 && Payload::u32At(last(4, 8), 0) == 3; }, 30000))
      << "the card's three tries: " << commands().toStdString();
  EXPECT_EQ(Payload::u32At(last(4, 8), 4), 10u) << "the PUK's tries";
  const int answers = count(4, 10);
  request(4, 10, Payload::field("0000", 10), 1);
  ASSERT_TRUE(waitUntil([&] { return Payload::u32At(last(4, 8), 0) == 2; }, 30000))
      << commands().toStdString() << log().toStdString();
  ASSERT_TRUE(waitFor(4, 10, answers + 1));
  EXPECT_NE(last(4, 10).result, 0) << "the wrong PIN is refused";
  EXPECT_EQ(count(4, 9), 0) << "still locked";
  request(4, 10, Payload::field("1234", 10), 1);
  expectCardAndNetwork();
}

// A message sent goes out with +CMGS and is filed in the PC's OutBox.
TEST_F(MmDaemon, AMessageSentGoesOutThroughTheModem) {
  makeModem();
  ASSERT_TRUE(plugIn());
  expectCardAndNetwork();
  ASSERT_TRUE(waitUntil([&] { return registered(); }, 30000)) << "never registered";
  ASSERT_TRUE(waitForListsReady(1, 30000)) << "the stores were never read";
  SmsSendRequest send;
  send.number = "+15550100";
  send.text = "Hello from the PC";
  send.saveInBox = true;
  request(768, 91, *send.encode(), 0, 5);
  ASSERT_TRUE(waitFor(768, 91, 1, 60000)) << commands().toStdString() << log().toStdString();
  const SmsSendResult result = SmsSendResult::fromPackage(last(768, 91));
  EXPECT_EQ(result.ok, 1);
  EXPECT_EQ(result.failed, 0);
  EXPECT_TRUE(commands().contains("submitted +15550100 Hello from the PC")) << commands().toStdString();
  EXPECT_TRUE(waitUntil([&] { return texts("SmsList_PC.plist", "OutBox") == QStringList{"Hello from the PC"}; }));
}

// The modem files a class-2 message (the card's own) on the SIM though the daemon's default store
// is the modem's, and the daemon, told "+CMTI: \"SM\"", names its default store for it: its
// delete would hit the modem's store at that index. Moved to the PC, the message is deleted from
// the SIM once the daemon lists it where it is held, and never shows twice.
TEST_F(MmDaemon, ASimFiledArrivalMovedToThePcIsDeletedFromTheSim) {
  makeModem();
  ASSERT_TRUE(plugIn());
  expectCardAndNetwork();
  ASSERT_TRUE(waitUntil([&] { return registered(); }, 30000)) << "never registered";
  ASSERT_TRUE(waitForListsReady(1, 30000)) << "the stores were never read";
  EXPECT_EQ(modem->value("org.freedesktop.ModemManager1.Modem.Messaging", "DefaultStorage").toUInt(), 2u)
      << "the daemon files arrivals in the modem's own store";
  // The user keeps arrivals on the PC.
  request(768, 97, Payload::u32(2), 0, 3);
  ASSERT_TRUE(waitUntil([&] { return last(768, 97).moduleId == 3; }));
  ASSERT_EQ(last(768, 97).result, 0);

  road.network("sms-sim +15550005 Filed on the card");
  ASSERT_TRUE(waitFor(768, 101, 1, 30000)) << commands().toStdString() << log().toStdString();
  EXPECT_EQ(SmsArrivalRecord::decode(last(768, 101).payload()).position, 0) << "told as kept on the PC";
  EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), QStringList{"Filed on the card"});
  EXPECT_TRUE(waitUntil([&] { return texts("SmsList_Sim.plist", "InBox") == QStringList{"Held on the SIM"}; }));
  EXPECT_FALSE(commands().contains("AT+CMGD=2")) << "nothing deleted from the store the daemon names";

  // The daemon lists the stores anew.
  ASSERT_TRUE(road.restartDaemon()) << log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return road.held() == QStringList{"SM 1 +15550001 Held on the SIM"}; }, 60000))
      << road.held().join(" | ").toStdString() << commands().toStdString() << log().toStdString();
  EXPECT_TRUE(waitForListsReady(2, 30000)) << "the lists read again";
  // The daemon may announce the SIM's message only after the first listing of its stores: the
  // list is written again then.
  EXPECT_TRUE(waitUntil([&] { return texts("SmsList_Sim.plist", "InBox") == QStringList{"Held on the SIM"}; }))
      << texts("SmsList_Sim.plist", "InBox").join(" | ").toStdString();
  EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), QStringList{"Filed on the card"}) << "on the PC once";
  EXPECT_EQ(count(768, 101), 1) << "told once";
}

// An ordinary message the modem keeps on the SIM though the daemon's default store is the modem's
// own ("+CMTI: \"SM\",2"): the daemon names its default store for it all the same. Moved to the
// PC, it is deleted from the SIM once the daemon lists it there, and never shows twice; no delete
// meanwhile hits another message.
TEST_F(MmDaemon, AnOrdinaryArrivalKeptOnTheSimAndMovedToThePcIsDeletedFromTheSim) {
  readyForMessages();
  // The user keeps arrivals on the PC.
  request(768, 97, Payload::u32(2), 0, 3);
  ASSERT_TRUE(waitUntil([&] { return last(768, 97).moduleId == 3; }));
  ASSERT_EQ(last(768, 97).result, 0);

  road.network("sms-in SM +15550006 Kept on the card");
  ASSERT_TRUE(waitFor(768, 101, 1, 30000)) << commands().toStdString() << log().toStdString();
  EXPECT_EQ(SmsArrivalRecord::decode(last(768, 101).payload()).position, 0) << "told as kept on the PC";
  EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), QStringList{"Kept on the card"});
  EXPECT_TRUE(waitUntil([&] { return texts("SmsList_Sim.plist", "InBox") == QStringList{"Held on the SIM"}; }));

  ASSERT_TRUE(road.restartDaemon()) << log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return road.held() == QStringList{"SM 1 +15550001 Held on the SIM"}; }, 60000))
      << "the SIM keeps it: " << road.held().join(" | ").toStdString() << commands().toStdString()
      << log().toStdString();
  EXPECT_TRUE(erased().contains("SM 2 +15550006 Kept on the card")) << erased().join(" | ").toStdString();
  EXPECT_TRUE(erasedOnly({"SM 2 +15550006 Kept on the card"}));
  EXPECT_TRUE(waitForListsReady(2, 30000)) << "the lists read again";
  EXPECT_TRUE(waitUntil([&] { return texts("SmsList_Sim.plist", "InBox") == QStringList{"Held on the SIM"}; }))
      << "shown twice: " << texts("SmsList_Sim.plist", "InBox").join(" | ").toStdString();
  EXPECT_TRUE(texts("SmsList_ME.plist", "InBox").isEmpty())
      << texts("SmsList_ME.plist", "InBox").join(" | ").toStdString();
  EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), QStringList{"Kept on the card"}) << "on the PC once";
  EXPECT_EQ(count(768, 101), 1) << "told once";
}

// The window lists the modem's own store. The modem keeps an arrival at 2 on the SIM, which the
// daemon names as the modem's own store's 2; two later arrivals go to the modem's own store, at 1
// and at 2, and the daemon, taking its 2 for the first one's, never reads the one at 2. Moved to
// the PC, the first one's delete would erase that message: it waits until the daemon lists the
// message on the SIM, and is deleted there; the same when the backend started again between.
TEST_F(MmDaemon, AnArrivalWhoseDeleteCouldHitAnotherMessageIsDeletedOnlyWhereItIsHeld) {
  ASSERT_TRUE(Plist::writeFile(
      QDir(MmSmsPcList::folder()).filePath("settings.plist"),
      QVariantMap{{"SMS", QVariantMap{{"positionOrder", QVariantMap{{"AT_PC", 0}, {"AT_SIM", 1}, {"AT_ME", 2}}}}}}));
  readyForMessages();
  road.network("sms-in SM +15550006 Kept on the card");
  ASSERT_TRUE(waitFor(768, 101, 1, 30000)) << commands().toStdString() << log().toStdString();
  EXPECT_EQ(SmsArrivalRecord::decode(last(768, 101).payload()).position, 4) << "told in the store the daemon names";
  road.network("sms-in ME +15550007 First in the modem");
  ASSERT_TRUE(waitFor(768, 101, 2, 30000)) << commands().toStdString() << log().toStdString();
  road.network("sms-in ME +15550008 Unseen by the daemon");
  // The daemon takes what the modem tells in order: this one's news means it passed the one before.
  road.network("sms-in ME +15550009 Third in the modem");
  ASSERT_TRUE(waitFor(768, 101, 3, 30000)) << commands().toStdString() << log().toStdString();
  const QStringList held{"SM 1 +15550001 Held on the SIM", "SM 2 +15550006 Kept on the card",
                         "ME 1 +15550007 First in the modem", "ME 2 +15550008 Unseen by the daemon",
                         "ME 3 +15550009 Third in the modem"};
  ASSERT_EQ(road.held(), held);
  ASSERT_TRUE(waitUntil([&] { return texts("SmsList_ME.plist", "InBox").size() == 3; }))
      << texts("SmsList_ME.plist", "InBox").join(" | ").toStdString();

  // The backend starts again while the daemon runs on: the arrivals are no news to it now.
  restartBackend();

  // Moved: a copy to the PC, then the delete, of its row in the device's InBox.
  const quint32 row = quint32(texts("SmsList_ME.plist", "InBox").indexOf("Kept on the card"));
  request(768, 93, Payload::u32(4) + Payload::u32(0) + Payload::u32(row) + Payload::u32(0), 0, 5);
  ASSERT_TRUE(waitFor(768, 93));
  EXPECT_EQ(last(768, 93).result, 0);
  request(768, 92, Payload::u32(4) + Payload::u32(0) + Payload::u32(row), 0, 5);
  ASSERT_TRUE(waitFor(768, 92));
  EXPECT_EQ(last(768, 92).result, 0) << "the move is done for the user";
  EXPECT_TRUE(waitUntil([&] {
    return texts("SmsList_ME.plist", "InBox") == QStringList({"Third in the modem", "First in the modem"});
  })) << texts("SmsList_ME.plist", "InBox").join(" | ").toStdString();
  EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), QStringList{"Kept on the card"});

  // The backend starts again while the daemon runs on: the daemon lists the same object for the
  // message, which stays hidden, and no delete goes through it.
  restartBackend();
  EXPECT_EQ(texts("SmsList_ME.plist", "InBox"), QStringList({"Third in the modem", "First in the modem"}));
  EXPECT_TRUE(erasedOnly({}));

  ASSERT_TRUE(road.restartDaemon()) << log().toStdString();
  QStringList left = held;
  left.removeAll("SM 2 +15550006 Kept on the card");
  EXPECT_TRUE(waitUntil([&] { return road.held() == left; }, 60000))
      << road.held().join(" | ").toStdString() << commands().toStdString() << log().toStdString();
  EXPECT_TRUE(erasedOnly({"SM 2 +15550006 Kept on the card"})) << "nothing else erased";
  EXPECT_TRUE(waitForListsReady(2, 30000)) << "the lists read again";
  EXPECT_TRUE(waitUntil([&] {
    QStringList own = texts("SmsList_ME.plist", "InBox");
    std::sort(own.begin(), own.end());
    return own == QStringList({"First in the modem", "Third in the modem", "Unseen by the daemon"}) &&
           texts("SmsList_Sim.plist", "InBox") == QStringList{"Held on the SIM"};
  })) << texts("SmsList_ME.plist", "InBox").join(" | ").toStdString()
      << " / " << texts("SmsList_Sim.plist", "InBox").join(" | ").toStdString();
  EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), QStringList{"Kept on the card"}) << "on the PC once";
}

// The texts the PC list's arrival queue holds, oldest first.
QStringList queuedTexts() {
  QByteArray bytes;
  QVariant root;
  if (SafeFile::readRegular(MmSmsPcList::path() + ".arrivals", &bytes, SafeFile::kListMaxReadBytes) !=
          SafeFile::ReadResult::Read ||
      !Plist::fromData(bytes, &root))
    return {};
  QStringList out;
  for (const QVariant &entry : root.toList())
    out << entry.toMap().value("record").toMap().value("smsInfo").toMap().value("messagetext").toString();
  return out;
}

// An arrival for the PC list is written into it on a thread of its own: while that write takes
// long, the backend answers requests; the message is on disk in the queue beside the list before
// the modem's copy goes, and told to the program only once it is in the list.
TEST_F(MmDaemon, AnArrivalForThePcIsOnDiskBeforeItLeavesTheModemAndIsFiledWhileRequestsAreAnswered) {
  HeldFiling filing;
  readyForMessages();
  road.network("sms +15550081 Filed beside the requests");
  ASSERT_TRUE(waitUntil([&] { return filing.reached(); }, 30000)) << commands().toStdString() << log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return erased().contains("ME 1 +15550081 Filed beside the requests"); }, 30000))
      << "the modem's copy goes once the message is on disk: " << erased().join(" | ").toStdString();
  EXPECT_EQ(queuedTexts(), QStringList{"Filed beside the requests"}) << "kept beside the list";
  EXPECT_TRUE(texts("SmsList_PC.plist", "InBox").isEmpty()) << "the list's write is held";
  EXPECT_EQ(count(768, 101), 0) << "no news before it is in the list";
  // A request of the program's is answered while the write is under way.
  const int imeis = count(5, 23);
  request(5, 23);
  EXPECT_TRUE(waitFor(5, 23, imeis + 1)) << "a request waited for the list's write";

  filing.release();
  ASSERT_TRUE(waitFor(768, 101, 1, 30000));
  EXPECT_EQ(SmsArrivalRecord::decode(last(768, 101).payload()).position, 0) << "told as kept on the PC";
  EXPECT_EQ(SmsArrivalRecord::decode(last(768, 101).payload()).number, "+15550081");
  EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), QStringList{"Filed beside the requests"});
  EXPECT_TRUE(queuedTexts().isEmpty());
  EXPECT_FALSE(QFile::exists(MmSmsPcList::path() + ".arrivals"));
}

// The PC list's writes for the program's requests (a sent message filed in the OutBox, a copy of
// the SIM's message to the PC, a draft) go on the filing's thread in turn: while they take long,
// other requests are answered; each request is answered once its record is in the list.
TEST_F(MmDaemon, TheListWritesOfRequestsAreMadeBesideTheRequestsAndAnsweredOnceDone) {
  HeldFiling filing;
  readyForMessages();
  SmsSendRequest send;
  send.number = "+15550110";
  send.text = "Sent while the list is long";
  send.saveInBox = true;
  request(768, 91, *send.encode(), 0, 5);
  ASSERT_TRUE(waitUntil([&] { return filing.reached(); }, 60000)) << commands().toStdString() << log().toStdString();
  request(768, 93, Payload::u32(1) + Payload::u32(0) + Payload::u32(0) + Payload::u32(0), 0, 5);
  SmsDraftRequest draft;
  draft.recipients = "+15550111";
  draft.text = "A draft behind them";
  request(768, 94, *draft.encode(), 0, 5);
  // The sent message, once in the PC's OutBox, copied to the SIM: the list is read in turn too.
  request(768, 93, Payload::u32(0) + Payload::u32(1) + Payload::u32(0) + Payload::u32(1), 0, 5);
  const int imeis = count(5, 23);
  request(5, 23);
  EXPECT_TRUE(waitFor(5, 23, imeis + 1)) << "a request waited for the list's write";
  EXPECT_EQ(count(768, 91), 0) << "the send is answered once its message is in the OutBox";
  EXPECT_EQ(count(768, 93), 0);
  EXPECT_EQ(count(768, 94), 0);
  EXPECT_TRUE(texts("SmsList_PC.plist", "OutBox").isEmpty());

  filing.release();
  ASSERT_TRUE(waitFor(768, 91, 1, 30000));
  ASSERT_TRUE(waitFor(768, 93, 1, 30000));
  ASSERT_TRUE(waitFor(768, 94, 1, 30000));
  ASSERT_TRUE(waitFor(768, 93, 2, 30000));
  EXPECT_EQ(SmsSendResult::fromPackage(last(768, 91)).ok, 1);
  for (const UIMsg &copied : sentWith(768, 93))
    EXPECT_EQ(copied.result, 0);
  EXPECT_EQ(last(768, 94).result, 0);
  EXPECT_EQ(texts("SmsList_PC.plist", "OutBox"), QStringList{"Sent while the list is long"});
  EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), QStringList{"Held on the SIM"});
  QVariantMap dict;
  ListFile::read(MmSmsPcList::path(), &dict);
  ASSERT_EQ(dict.value("DraftBox").toList().size(), 1);
  EXPECT_EQ(dict.value("DraftBox").toList().first().toMap().value("messagetext").toString(), "A draft behind them");
  EXPECT_FALSE(QFile::exists(MmSmsPcList::path() + ".arrivals"));
}

// The backend ends in the middle of an arrival's list write, after the modem's copy went: the
// next start files it from the queue, once, however often it starts again.
TEST_F(MmDaemon, AnArrivalWhoseListWriteWasCutShortIsFiledOnceByTheNextStart) {
  auto filing = std::make_unique<HeldFiling>();
  readyForMessages();
  road.network("sms +15550082 Kept over the end");
  ASSERT_TRUE(waitUntil([&] { return filing->reached(); }, 30000)) << commands().toStdString() << log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return erased().contains("ME 1 +15550082 Kept over the end"); }, 30000))
      << erased().join(" | ").toStdString();
  // Ended at the hold: its write never happens.
  modem.reset();
  EXPECT_EQ(queuedTexts(), QStringList{"Kept over the end"});
  EXPECT_TRUE(texts("SmsList_PC.plist", "InBox").isEmpty());
  filing.reset();

  for (int start = 0; start < 2; ++start) {
    const int told = listsReady();
    makeModem();
    ASSERT_TRUE(waitForListsReady(told + 1, 30000)) << log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(MmSmsPcList::path() + ".arrivals"); })) << "start " << start;
    EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), QStringList{"Kept over the end"}) << "start " << start;
    EXPECT_TRUE(road.held() == QStringList{"SM 1 +15550001 Held on the SIM"}) << road.held().join(" | ").toStdString();
    modem.reset();
  }
}

// An earlier run took the message into its queue and ended before the modem's copy went: the
// daemon shows it again as held in the modem's own store. It is filed once, told once, and taken
// off the modem.
TEST_F(MmDaemon, AMessageAnEarlierRunQueuedAndTheModemStillHoldsIsFiledOnce) {
  const QVariantMap properties{{"Number", "+15550003"},
                               {"Text", "Waiting in the modem"},
                               {"Timestamp", "2024-03-01T11:00:00+00:00"},
                               {"PduType", 1u},
                               {"State", 3u},
                               {"Storage", 2u}};
  const QVariantMap record = SmsRecords::stored(MmSmsRecords::record(
      properties, false, MmSmsRecords::timestamp(properties.value("Timestamp").toString()).toUTC()));
  ASSERT_TRUE(SafeFile::writeAtomically(MmSmsPcList::path() + ".arrivals",
                                        Plist::toXml(QVariantList{QVariantMap{{"record", record}, {"position", 0}}})));
  ASSERT_EQ(queuedTexts(), QStringList{"Waiting in the modem"});

  readyForMessages({"held-me"});
  ASSERT_TRUE(waitUntil([&] { return texts("SmsList_PC.plist", "InBox").size() >= 2; }, 30000))
      << texts("SmsList_PC.plist", "InBox").join(" | ").toStdString() << log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return road.held() == QStringList{"SM 1 +15550001 Held on the SIM"}; }, 30000))
      << "moved off the modem: " << road.held().join(" | ").toStdString();
  ASSERT_TRUE(waitFor(768, 101, 2, 30000)) << "news";
  ASSERT_TRUE(settle());
  QStringList filed = texts("SmsList_PC.plist", "InBox");
  std::sort(filed.begin(), filed.end());
  EXPECT_EQ(filed.join(" | ").toStdString(), "Read in the modem before | Waiting in the modem") << "each once";
  QStringList told;
  for (const UIMsg &m : sentWith(768, 101)) {
    const SmsArrivalRecord r = SmsArrivalRecord::decode(m.payload());
    told << r.number + " " + r.text + " " + QString::number(r.position);
  }
  // Nothing marks the other one read here: it is news too.
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told.join(" | ").toStdString(), "+15550003 Waiting in the modem 0 | +15550004 Read in the modem before 0")
      << "each told once";
  EXPECT_FALSE(QFile::exists(MmSmsPcList::path() + ".arrivals"));
}

// A copy of a place the SIM's InBox no longer holds (another client of the daemon deleted the
// message after the window read the list) is answered "gone", not refused; nothing is filed.
TEST_F(MmDaemon, ACopyOfAMessageNoLongerInItsStoreIsAnsweredGone) {
  readyForMessages();
  ASSERT_TRUE(settle());
  const QStringList pcBefore = texts("SmsList_PC.plist", "InBox");
  request(768, 93, Payload::u32(1) + Payload::u32(0) + Payload::u32(1) + Payload::u32(0), 0, 5);
  ASSERT_TRUE(waitFor(768, 93, 1, 30000));
  EXPECT_EQ(last(768, 93).result, SmsCopyAnswer::kGone);
  ASSERT_TRUE(settle());
  EXPECT_EQ(texts("SmsList_PC.plist", "InBox"), pcBefore);
  EXPECT_EQ(road.held(), QStringList{"SM 1 +15550001 Held on the SIM"});
}

// One send is with the daemon at a time. A withdraw takes back a send still waiting behind the one
// the modem holds: it never reaches the modem, and the withdraw says the modem holds a send. The
// held one is answered and filed once the modem answers. A send the modem answers past the
// backend's timeout is answered "unanswered" first and its outcome told late: a success filed in
// the OutBox, a refusal not.
TEST_F(MmDaemon, AWithdrawnSendNeverReachesTheModemAndALateAnswerIsToldAfterTheTimeout) {
  readyForMessages();
  ASSERT_TRUE(road.answerSendsWith("hold"));
  const auto sendTo = [&](const QString &number, const QString &text) {
    SmsSendRequest r;
    r.number = number;
    r.text = text;
    r.saveInBox = true;
    request(768, 91, *r.encode(), 0, 5);
  };
  const auto withdrawHeld = [&](int nth) {
    request(768, SmsSendWithdraw::kMinor, {}, 0, 5);
    EXPECT_TRUE(waitFor(768, SmsSendWithdraw::kMinor, nth, 30000));
    return Payload::u32At(last(768, SmsSendWithdraw::kMinor), 0) == 1;
  };
  sendTo("+15550701", "Held by the modem");
  ASSERT_TRUE(waitUntil([&] { return commands().contains("holding +15550701 Held by the modem"); }, 60000))
      << commands().toStdString() << log().toStdString();
  EXPECT_TRUE(withdrawHeld(1)) << "the modem holds the first";
  sendTo("+15550702", "Queued behind it");
  EXPECT_TRUE(withdrawHeld(2));
  ASSERT_EQ(count(768, 91), 1);
  EXPECT_EQ(last(768, 91).result, SmsSendResult::kWithdrawn);
  road.network("release ok");
  ASSERT_TRUE(waitFor(768, 91, 2, 60000)) << commands().toStdString() << log().toStdString();
  EXPECT_EQ(last(768, 91).result, SmsSendResult::kAnswered);
  EXPECT_EQ(SmsSendResult::fromPackage(last(768, 91)).ok, 1);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(commands().contains("Queued behind it")) << "the withdrawn send reached the modem";
  EXPECT_EQ(texts("SmsList_PC.plist", "OutBox"), QStringList{"Held by the modem"});

  qputenv("QEL_MM_SEND_TIMEOUT_MS", "1500");
  const struct {
    const char *number, *text, *answer;
    bool sent;
  } late[] = {{"+15550703", "Answered late", "ok", true}, {"+15550704", "Refused late", "refuse", false}};
  int nth = 2;
  for (const auto &c : late) {
    SCOPED_TRACE(c.text);
    sendTo(QLatin1String(c.number), QLatin1String(c.text));
    ASSERT_TRUE(waitFor(768, 91, ++nth, 60000)) << log().toStdString();
    EXPECT_EQ(last(768, 91).result, SmsSendResult::kUnanswered);
    ASSERT_TRUE(waitUntil([&] { return commands().contains(QStringLiteral("holding %1 %2").arg(c.number, c.text)); }));
    const int toldLate = count(768, SmsLateSendResult::kMinor);
    road.network(QStringLiteral("release ") + c.answer);
    ASSERT_TRUE(waitFor(768, SmsLateSendResult::kMinor, toldLate + 1, 60000)) << log().toStdString();
    const SmsLateSendResult told = SmsLateSendResult::decode(last(768, SmsLateSendResult::kMinor).payload());
    EXPECT_EQ(told.number, QLatin1String(c.number));
    EXPECT_EQ(told.sent(), c.sent);
    EXPECT_EQ(texts("SmsList_PC.plist", "OutBox").contains(QLatin1String(c.text)), c.sent);
  }
  qunsetenv("QEL_MM_SEND_TIMEOUT_MS");
}

// A modem that refuses every delete keeps the messages of its own store that were filed on the
// PC: each is filed once, however often the backend starts again, and the program hears once
// per message that the modem keeps a copy. Once the modem lets go, they are deleted there.
TEST_F(MmDaemon, AMessageTheModemWillNotDeleteIsFiledOnceAcrossStarts) {
  const auto refusals = [&] { return int(commands().count(QLatin1String("\nkept ME "))); };
  // Told once for each message whose delete was refused.
  const auto keptCopies = [&] {
    int told = 0;
    for (const UIMsg &m : sentWith(ActionFailureLayout::kMajor, ActionFailureLayout::kMinor))
      told += ActionFailureLayout::decode(m.payload()).reason == ActionFailureLayout::kModemKeepsCopy;
    return told;
  };
  const QString both = "Read in the modem before | Waiting in the modem";
  const auto filed = [&] {
    QStringList texts = MmDaemon::texts("SmsList_PC.plist", "InBox");
    std::sort(texts.begin(), texts.end());
    return texts.join(" | ");
  };
  readyForMessages({"held-me", "refuse-delete"});
  ASSERT_TRUE(waitUntil([&] { return refusals() >= 2; }, 30000)) << commands().toStdString() << log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return keptCopies() == 2; }, 30000)) << keptCopies();
  // The modem's copy is deleted once the message is in the queue on disk: the list's write,
  // beside the requests, may end after the refusal is told.
  EXPECT_TRUE(waitUntil([&] { return filed() == both; })) << filed().toStdString();
  // Two more starts of the backend find the same messages in the modem's store. Nothing new is
  // announced to the daemon meanwhile: it misses a message announced while it holds its stores
  // for a read or a delete the backend asked, and when that happens is not the test's to choose.
  for (int start = 2; start <= 3; ++start) {
    modem.reset();
    sent.clear();
    makeModem();
    ASSERT_TRUE(settle()) << "start " << start;
    EXPECT_EQ(count(768, 101), 0) << "announced again at start " << start;
  }
  const QString expected = both;
  QStringList held = road.held();
  std::sort(held.begin(), held.end());
  EXPECT_TRUE(held.contains("ME 1 +15550003 Waiting in the modem") &&
              held.contains("ME 2 +15550004 Read in the modem before"))
      << "the modem keeps its copies: " << held.join(" | ").toStdString();
  // Once the modem lets go, the daemon's next reading of its stores (here its restart) lists them
  // again, and they are deleted where they are held, not filed.
  ASSERT_TRUE(road.answerDeletesWith("ok"));
  ASSERT_TRUE(road.restartDaemon()) << log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return road.held() == QStringList{"SM 1 +15550001 Held on the SIM"}; }, 30000))
      << road.held().join(" | ").toStdString();
  ASSERT_TRUE(settle());
  EXPECT_EQ(filed().toStdString(), expected.toStdString());
}

void MmDaemon::readyForUssd() {
  makeModem();
  ASSERT_TRUE(plugIn());
  expectCardAndNetwork();
  ASSERT_TRUE(waitUntil([&] { return registered(); }, 30000)) << "never registered";
  ASSERT_TRUE(
      waitUntil([&] { return modem->hasInterface("org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd"); }, 30000))
      << "no USSD: " << log().toStdString();
}

void MmDaemon::expectCardAndNetwork() {
  ASSERT_TRUE(waitFor(4, 9, 1, 60000)) << "the card never became ready: " << log().toStdString();
  EXPECT_EQ(Payload::text(last(7, 43), 0, 36), "262011234567890");
  EXPECT_TRUE(waitUntil([&] { return fileText(42) == NetworkIdentity::iccidFileHex("89440000000000000017"); }))
      << "the card's ICCID";
  EXPECT_TRUE(waitUntil([&] { return fileText(41) == NetworkIdentity::spnFileHex("Card Provider", 0); }))
      << "the provider's name from the card";
  EXPECT_TRUE(waitUntil([&] { return count(2308, 145) > 0 && emergencyNumbers().contains("999"); }))
      << "the card's own emergency numbers";
  // The backend enables the modem; the daemon registers it and names the network.
  EXPECT_TRUE(waitUntil([&] { return Payload::text(last(7, 38), 0, 68) == "QEL Net"; }, 60000))
      << "the network's name: " << log().toStdString();
}

} // namespace
