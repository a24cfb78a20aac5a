// The PC list writes the backend makes for the program's requests (a sent message filed in the
// OutBox, a message copied to the PC, a draft saved) go beside the requests: while such a write
// takes long (a list of a million messages), the backend answers the program's other requests,
// answers the request itself once the record is in the list, and a backend killed in the middle
// of the write loses nothing.
#include "../modemmanager/HeldFiling.h"
#include "Bundle.h"
#include "BusNames.h"
#include "ListFile.h"
#include "PackageLink.h"
#include "QELMsgCenter.h"
#include "SmsDraftRequest.h"
#include "SmsFixture.h"
#include "SmsRecord.h"
#include "SmsSendRequest.h"
#include "TestSupport.h"

#include "SmsCopyAnswer.h"
#include <QDBusConnection>
#include <QDBusPendingCall>

#include <QDBusPendingReply>
#include <csignal>

namespace {

class RequestWrites : public SmsFixture {
protected:
  QString ui = testsupport::uniqueBusName("ui");
  QString be = testsupport::uniqueBusName("be");
  std::unique_ptr<PackageLink> link;
  std::unique_ptr<QELMsgCenter> center;
  QObject owner;
  // Answers of the backend by minor (768/x), and their result bytes.
  QHash<int, QList<int>> answers;

  void TearDown() override {
    center.reset(); // stops the backend it started
    link.reset();
    qunsetenv("QEL_SCENARIO");
    SmsFixture::TearDown();
  }

  QString pcPath() const { return listPath("SmsList_PC.plist"); }

  // The program's centre starting and watching the backend as the program does (a backend that
  // lets a request time out is ended and started again); false without a bus.
  bool launchSupervised() {
    link = std::make_unique<PackageLink>(ui, be);
    if (!link->open())
      return false;
    center = std::make_unique<QELMsgCenter>(link.get());
    center->setRestartPolicy({50, 200, 5, 30000, 10000});
    for (int minor : {91, 92, 93, 94, 95, 114})
      center->registerObserver(&owner, 768, minor, [this, minor](const Notification &n) {
        UIMsg m;
        if (QELMsgCenter::getMsgPackage(&m, n) && m.type == 1)
          answers[minor] << int(m.result);
      });
    Bundle::setMainBundlePath(testsupport::buildBundlePath());
    qputenv("QEL_SCENARIO", (testsupport::buildBundlePath() + "/Resources/Scenarios/sim-ready.plist").toLocal8Bit());
    return center->startMsgServer();
  }
  int answered(int minor) const { return int(answers.value(minor).size()); }

  bool deliverToSim(const QString &from, const QString &text) const {
    QDBusMessage m = QDBusMessage::createMethodCall(be, BusNames::kSimulatorPath, BusNames::kSimulatorInterface,
                                                    QStringLiteral("DeliverSms"));
    m.setArguments({from, text, 1});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m);
    return reply.type() == QDBusMessage::ReplyMessage;
  }

  bool send(const QString &number, const QString &text) {
    SmsSendRequest request;
    request.number = number;
    request.text = text;
    request.saveInBox = true;
    const std::optional<QByteArray> payload = request.encode();
    return payload && center->sendMessageModuleID(5, 768, 91, 0, 0, *payload);
  }
  bool saveDraft(const QString &number, const QString &text) {
    SmsDraftRequest draft;
    draft.recipients = number;
    draft.text = text;
    const std::optional<QByteArray> payload = draft.encode();
    return payload && center->sendMessageModuleID(5, 768, 94, 0, 0, *payload);
  }
  // The InBox message at `index` of one store copied to another (0 the PC list, 1 the SIM).
  bool copy(quint32 from, quint32 to, quint32 index = 0) {
    QByteArray words;
    for (quint32 w : {from, 0u, index, to})
      words += QByteArray(reinterpret_cast<const char *>(&w), 4);
    return center->sendMessageModuleID(5, 768, 93, 0, 0, words);
  }

  QStringList texts(const QString &box, const char *file = "SmsList_PC.plist") const {
    QVariantMap dict;
    ListFile::read(listPath(file), &dict);
    QStringList out;
    for (const QVariant &r : dict.value(box).toList()) {
      const QVariantMap m = r.toMap();
      out << (m.contains("smsInfo") ? SmsRecord::text(m) : m.value("messagetext").toString());
    }
    return out;
  }
};

// The writes held as by a long list (and a copy from it, which reads it): the backend answers the card's reload
// meanwhile (an answer the old code gave only after the list was written, well past the program's limit), the requests
// themselves once their records are in the list, in the order they came.
TEST_F(RequestWrites, AreMadeBesideTheRequestsAndAnsweredOnceInTheList) {
  HeldFiling filing;
  ASSERT_TRUE(Plist::writeFile(
      pcPath(), QVariantMap{{"InBox", QVariantList{records::single("kept on the PC", "+15550100", 1)}}}));
  if (!launchSupervised())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return answered(95) >= 1; }));
  ASSERT_TRUE(deliverToSim("+15550101", "kept on the SIM"));
  const qint64 pid = center->serverProcessId();

  ASSERT_TRUE(send("+15550102", "went out"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return filing.reached(); })) << "the OutBox's write is held";
  // Read from the PC list in turn: not on the thread that answers either.
  ASSERT_TRUE(copy(0, 1));
  ASSERT_TRUE(copy(1, 0));
  ASSERT_TRUE(saveDraft("+15550103", "kept for later"));
  ASSERT_TRUE(center->sendMessageModuleID(5, 768, 114, 0, 0, {}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return answered(114) == 1; })) << "a request waited for the list";
  EXPECT_EQ(answered(91), 0) << "the send is answered once its message is in the OutBox";
  EXPECT_EQ(answered(93), 0);
  EXPECT_EQ(answered(94), 0);
  EXPECT_TRUE(texts("OutBox").isEmpty());
  EXPECT_TRUE(QFile::exists(pcPath() + ".arrivals")) << "the sent message and the copy are kept on disk";

  filing.release();
  ASSERT_TRUE(testsupport::waitUntil([&] { return answered(91) && answered(93) == 2 && answered(94); }));
  EXPECT_EQ(answers.value(91), QList<int>{0});
  EXPECT_EQ(answers.value(93), (QList<int>{0, 0}));
  EXPECT_EQ(answers.value(94), QList<int>{0});
  EXPECT_EQ(texts("OutBox"), QStringList{"went out"});
  EXPECT_EQ(texts("InBox"), (QStringList{"kept on the SIM", "kept on the PC"}));
  EXPECT_EQ(texts("InBox", "SmsList_Sim.plist").value(0), "kept on the PC") << "copied from the PC";
  EXPECT_EQ(texts("DraftBox"), QStringList{"kept for later"});
  EXPECT_FALSE(QFile::exists(pcPath() + ".arrivals"));
  EXPECT_EQ(center->restartCount(), 0);
  EXPECT_EQ(center->serverProcessId(), pid);
}

// Killed while the sent message's write is held: the next backend files it, once.
// A copy of a place the SIM's InBox no longer holds (another program deleted the message after
// the window read the list) is answered "gone", which the window tells as such, not as a refusal;
// nothing is filed on the PC.
TEST_F(RequestWrites, ACopyOfAMessageNoLongerInItsStoreIsAnsweredGone) {
  if (!launchSupervised())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return answered(95) >= 1; }));
  ASSERT_TRUE(deliverToSim("+15550121", "the only one on the SIM"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return texts("InBox", "SmsList_Sim.plist").size() == 1; }));
  const QStringList pcBefore = texts("InBox");
  ASSERT_TRUE(copy(1, 0, 1));
  ASSERT_TRUE(testsupport::waitUntil([&] { return answered(93) == 1; }));
  EXPECT_EQ(answers.value(93).first(), SmsCopyAnswer::kGone);
  ASSERT_TRUE(copy(1, 0, 0));
  ASSERT_TRUE(testsupport::waitUntil([&] { return answered(93) == 2; }));
  EXPECT_EQ(answers.value(93).last(), 0) << "the message that is there is copied";
  EXPECT_EQ(texts("InBox").size(), pcBefore.size() + 1);
}

TEST_F(RequestWrites, ASentMessageIsInTheOutBoxAfterTheBackendWasKilledDuringItsWrite) {
  auto filing = std::make_unique<HeldFiling>();
  ASSERT_TRUE(Plist::writeFile(pcPath(), QVariantMap{{"OutBox", QVariantList{}}}));
  if (!launchSupervised())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return answered(95) >= 1; }));
  ASSERT_TRUE(send("+15550104", "sent before the end"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return filing->reached(); }));
  ::kill(pid_t(center->serverProcessId()), SIGKILL);
  filing->release();
  ASSERT_TRUE(testsupport::waitUntil([&] { return center->restartCount() == 1 && answered(95) >= 2; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !QFile::exists(pcPath() + ".arrivals"); }));
  EXPECT_EQ(texts("OutBox"), QStringList{"sent before the end"});
  EXPECT_TRUE(texts("InBox").isEmpty()) << "filed in its own box";
}

} // namespace
