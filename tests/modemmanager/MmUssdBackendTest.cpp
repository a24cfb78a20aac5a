// USSD through the real-modem backend against the fake ModemManager, package by package: the
// program's records become Initiate, Respond and Cancel, the network's replies and questions
// become reply records the program reads, and failures are told.
#include "MmBackendFixture.h"
#include "MmMessagesFake.h"
#include "MmUssd.h"
#include "UssdRecord.h"

namespace {

using testsupport::waitUntil;

constexpr uint16_t kUssd = 1792, kRequest = 139, kReply = 140;
constexpr uint kIdle = 1, kActive = 2, kWaiting = 3;
// The fake's network: silent, or reported silent by the modem.
constexpr uint kSilent = 0, kNetworkTimeout = 100;

class MmUssdBackend : public MmBackendFixture {
protected:
  std::unique_ptr<MmMessagesFake> services;
  QString modemPath;

  void start(bool withUssd = true) {
    ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
    modemPath = fake->addModem();
    services = std::make_unique<MmMessagesFake>(*fake);
    ASSERT_TRUE(services->load());
    if (withUssd) {
      ASSERT_TRUE(services->addUssd(modemPath, {{"*100#", "Balance 5.00. 1 Top up 2 Offers", kWaiting},
                                                {"1", "Enter the voucher", kWaiting},
                                                {"2", "No offers today", kIdle},
                                                {"*101#", "Data left: 1.2 GB", kIdle},
                                                {"*111#", "", kSilent},
                                                {"*112#", "", kNetworkTimeout}}));
    }
    makeModem();
    ASSERT_TRUE(waitFor(ModemMsg::kDeviceStatusMajor, ModemMsg::kDeviceStatusMinor));
  }
  // Sends a request as the program builds it (packed GSM 7-bit, the shipped setting, unless told).
  void send(int first, const QString &text, bool gsm7 = true) {
    request(kUssd, kRequest, UssdRecord::requestData(first, 15, text, gsm7), 0, 7);
  }
  int answers() const { return count(kUssd, kRequest); }
  int lastAnswer() const { return last(kUssd, kRequest).result; }
  UssdRecord::Reply reply(bool gsm7 = true) const {
    return UssdRecord::decodeReply(last(kUssd, kReply).payload(), gsm7);
  }
  QStringList ussdCalls() const { return fake->ussdCalls(modemPath); }
};

TEST_F(MmUssdBackend, ASessionIsStartedAnsweredAndEnded) {
  start();
  send(1, "*100#");
  ASSERT_TRUE(waitFor(kUssd, kReply));
  EXPECT_EQ(answers(), 1);
  EXPECT_EQ(lastAnswer(), 0) << "the modem took the request";
  EXPECT_EQ(reply().text, "Balance 5.00. 1 Top up 2 Offers");
  EXPECT_EQ(reply().interaction, 1) << "the network waits for an answer";
  EXPECT_EQ(last(kUssd, kReply).moduleId, 7);

  // The answer, sent as UTF-8 by a program that does not pack: still the same text.
  send(1, "1", false);
  ASSERT_TRUE(waitFor(kUssd, kReply, 2));
  EXPECT_EQ(reply(false).text, "Enter the voucher");
  EXPECT_EQ(reply(false).interaction, 1);

  send(2, QString());
  ASSERT_TRUE(waitFor(kUssd, kRequest, 3));
  EXPECT_EQ(lastAnswer(), 0);
  EXPECT_EQ(services->ussdState(modemPath), kIdle);
  EXPECT_EQ(ussdCalls(), (QStringList{"Initiate *100#", "Respond 1", "Cancel"}));

  // A one-shot code ends with its reply.
  send(1, "*101#");
  ASSERT_TRUE(waitFor(kUssd, kReply, 3));
  EXPECT_EQ(reply().text, "Data left: 1.2 GB");
  EXPECT_EQ(reply().interaction, 0);
  // Ending again, with no session, is no failure.
  send(2, QString());
  ASSERT_TRUE(waitFor(kUssd, kRequest, 5));
  EXPECT_EQ(lastAnswer(), 0);
}

TEST_F(MmUssdBackend, TheNetworksOwnWordsAndItsRefusalsAreTold) {
  start();
  // A question of the network's own, answered like any other.
  ASSERT_TRUE(services->networkRequest(modemPath, "Roaming offer: 1 accept 2 decline"));
  ASSERT_TRUE(waitFor(kUssd, kReply));
  EXPECT_EQ(reply().text, "Roaming offer: 1 accept 2 decline");
  EXPECT_EQ(reply().interaction, 1);
  send(1, "2");
  ASSERT_TRUE(waitFor(kUssd, kReply, 2));
  EXPECT_EQ(reply().text, "No offers today");
  EXPECT_EQ(reply().interaction, 0);
  EXPECT_EQ(ussdCalls(), QStringList{"Respond 2"});

  // A notice.
  ASSERT_TRUE(fake->setProperties(modemPath, MmMessagesFake::kUssd, {{"NetworkNotification", "Welcome abroad"}}));
  ASSERT_TRUE(waitFor(kUssd, kReply, 3));
  EXPECT_EQ(reply().text, "Welcome abroad");
  EXPECT_EQ(reply().interaction, 0);

  // A code the network refuses: taken, then a failed answer, and no reply.
  send(1, "*999#");
  ASSERT_TRUE(waitFor(kUssd, kRequest, 3));
  EXPECT_EQ(lastAnswer(), UIMsg::kResultFailure);
  EXPECT_EQ(sentWith(kUssd, kRequest).at(1).result, 0);
  EXPECT_EQ(count(kUssd, kReply), 3);

  // The network drops a session that waited for an answer.
  send(1, "*100#");
  ASSERT_TRUE(waitFor(kUssd, kReply, 4));
  ASSERT_TRUE(fake->setProperties(modemPath, MmMessagesFake::kUssd, {{"State", kIdle}}));
  ASSERT_TRUE(waitFor(kUssd, kReply, 5));
  EXPECT_EQ(reply().interaction, 2);
  EXPECT_EQ(reply().text, "Balance 5.00. 1 Top up 2 Offers") << "the last words stay on the page";
}

TEST_F(MmUssdBackend, ANetworkThatNeverAnswersTimesOutAndTheNextRequestStillGoesThrough) {
  start();
  modem->area<MmUssd>()->setPatience(400);
  struct Case {
    const char *what;
    const char *code;
  } cases[] = {{"the network stays silent", "*111#"}, {"the modem reports the network's silence", "*112#"}};
  for (const Case &c : cases) {
    fake->clearCalls(modemPath);
    const int replies = count(kUssd, kReply), requests = answers();
    send(1, c.code);
    ASSERT_TRUE(waitFor(kUssd, kReply, replies + 1)) << c.what;
    EXPECT_EQ(reply().interaction, 5) << c.what << ": told as the network's timeout";
    EXPECT_TRUE(waitUntil([&] {
      return services->ussdState(modemPath) == kIdle && modem->value(MmMessagesFake::kUssd, "State").toUInt() == kIdle;
    })) << c.what
        << ": the session is ended";
    EXPECT_EQ(answers(), requests + 1) << c.what << ": taken, and no failure";
    send(1, "*101#");
    ASSERT_TRUE(waitFor(kUssd, kReply, replies + 2)) << c.what;
    EXPECT_EQ(reply().text, "Data left: 1.2 GB") << c.what;
    EXPECT_EQ(lastAnswer(), 0) << c.what;
    EXPECT_EQ(ussdCalls(), (QStringList{QString("Initiate ") + c.code, "Cancel", "Initiate *101#"})) << c.what;
  }

  // A session still active that no request of the program's is in (a backend started again).
  ASSERT_TRUE(fake->setProperties(modemPath, MmMessagesFake::kUssd, {{"State", kActive}}));
  ASSERT_TRUE(waitUntil([&] { return modem->value(MmMessagesFake::kUssd, "State").toUInt() == kActive; }));
  fake->clearCalls(modemPath);
  const int replies = count(kUssd, kReply);
  send(1, "*101#");
  ASSERT_TRUE(waitFor(kUssd, kReply, replies + 1));
  EXPECT_EQ(reply().text, "Data left: 1.2 GB");
  EXPECT_EQ(ussdCalls(), (QStringList{"Cancel", "Initiate *101#"}));
}

TEST_F(MmUssdBackend, AModemWithoutUssdRefusesAtOnce) {
  start(false);
  send(1, "*100#");
  ASSERT_TRUE(waitFor(kUssd, kRequest));
  EXPECT_EQ(lastAnswer(), UIMsg::kResultFailure);
  send(2, QString());
  ASSERT_TRUE(waitFor(kUssd, kRequest, 2));
  EXPECT_EQ(lastAnswer(), UIMsg::kResultFailure);
  EXPECT_EQ(count(kUssd, kReply), 0);
}

} // namespace
