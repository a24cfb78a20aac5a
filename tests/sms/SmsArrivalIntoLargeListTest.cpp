// A message that reaches the backend while it holds a large PC list: the backend keeps answering
// the program while the list is written, so the program never takes it for stuck and ends it, and
// a backend ended in the middle of the list's write files the message once it is back.
#include "Bundle.h"
#include "BusNames.h"
#include "ListFile.h"
#include "PackageLink.h"
#include "QELMsgCenter.h"
#include "SmsFixture.h"
#include "SmsRecord.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <csignal>

namespace {

// A list whose every write takes the backend a good part of a second (the sanitizer build walks
// the same road with a fifth of it).
constexpr int kListSize = testsupport::kUnderAsan ? 20000 : 100000;
constexpr int kBurst = 20;

class ArrivalIntoLargeList : public SmsFixture {
protected:
  QString ui = testsupport::uniqueBusName("ui");
  QString be = testsupport::uniqueBusName("be");
  std::unique_ptr<PackageLink> link;
  std::unique_ptr<QELMsgCenter> center;
  QObject owner;
  int listReady = 0;

  void TearDown() override {
    center.reset(); // stops the backend it started
    link.reset();
    qunsetenv("QEL_SCENARIO");
    SmsFixture::TearDown();
  }

  QString pcPath() const { return listPath("SmsList_PC.plist"); }

  void writeLargeList() {
    QVariantList inBox;
    inBox.reserve(kListSize);
    for (int i = 0; i < kListSize; ++i)
      inBox << records::single(QStringLiteral("message %1").arg(i), QStringLiteral("+1555%1").arg(i), i % 4 ? 1 : 0);
    ASSERT_TRUE(Plist::writeFile(pcPath(), QVariantMap{{"InBox", inBox}}));
  }

  // The program's centre starting and watching the backend as the program does (a backend
  // that lets a request time out is ended and started again); false without a bus.
  bool launchSupervised() {
    link = std::make_unique<PackageLink>(ui, be);
    if (!link->open())
      return false;
    center = std::make_unique<QELMsgCenter>(link.get());
    center->setRestartPolicy({50, 200, 5, 30000, 10000});
    center->registerObserver(&owner, 768, 95, [this](const Notification &) { ++listReady; });
    Bundle::setMainBundlePath(testsupport::buildBundlePath());
    qputenv("QEL_SCENARIO", (testsupport::buildBundlePath() + "/Resources/Scenarios/sim-ready.plist").toLocal8Bit());
    return center->startMsgServer();
  }

  QDBusPendingCall deliverAsync(const QString &from, const QString &text) const {
    QDBusMessage m = QDBusMessage::createMethodCall(be, BusNames::kSimulatorPath, BusNames::kSimulatorInterface,
                                                    QStringLiteral("DeliverSms"));
    m.setArguments({from, text, 0});
    return QDBusConnection::sessionBus().asyncCall(m);
  }

  // How often each text is in the PC list's InBox.
  QHash<QString, int> inBoxTexts() const {
    QVariantMap dict;
    ListFile::read(pcPath(), &dict);
    QHash<QString, int> texts;
    for (const QVariant &r : dict.value("InBox").toList())
      ++texts[SmsRecord::text(r.toMap())];
    return texts;
  }
  bool writingList() const {
    return !QDir(modemList).entryList({QStringLiteral("SmsList_PC.plist.tmp-*")}, QDir::Files).isEmpty();
  }
};

TEST_F(ArrivalIntoLargeList, RequestsAreAnsweredWhileArrivalsAreWrittenAndEveryArrivalIsFiledOnce) {
  writeLargeList();
  if (!launchSupervised())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return listReady >= 1; }));
  const qint64 pid = center->serverProcessId();

  // A burst of messages, each a write of the whole list were it filed before the answer (together
  // well over the second a request may wait), and the user's request once the first was taken.
  QList<QDBusPendingCall> calls;
  for (int i = 0; i < kBurst; ++i)
    calls << deliverAsync(QStringLiteral("+1999%1").arg(i), QStringLiteral("arrival %1").arg(i));
  calls.first().waitForFinished();
  ASSERT_EQ(QDBusPendingReply<int>(calls.first()).value(), 1);
  // The memory card's reload: answered at once by the modem.
  EXPECT_TRUE(center->sendMessageModuleID(5, 768, 114, 0, 0, {}));

  for (QDBusPendingCall &call : calls) {
    call.waitForFinished();
    EXPECT_EQ(QDBusPendingReply<int>(call).value(), 1);
  }
  const QString last = QStringLiteral("arrival %1").arg(kBurst - 1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return inBoxTexts().value(last) == 1; }, 120000));
  const QHash<QString, int> texts = inBoxTexts();
  for (int i = 0; i < kBurst; ++i)
    EXPECT_EQ(texts.value(QStringLiteral("arrival %1").arg(i)), 1) << i;
  EXPECT_EQ(texts.size(), kListSize + kBurst);
  // In the order they came: the last one first.
  QVariantMap dict;
  ListFile::read(pcPath(), &dict);
  EXPECT_EQ(SmsRecord::text(dict.value("InBox").toList().first().toMap()), last);
  EXPECT_EQ(center->restartCount(), 0);
  EXPECT_EQ(center->serverProcessId(), pid);
  EXPECT_FALSE(QFile::exists(pcPath() + ".arrivals"));

  // The list has room in front of the box now: a lone arrival is written where the file lies,
  // the same file of the same size, not a copy of the list.
  const ListFile::Identity held = ListFile::identityOf(pcPath());
  QDBusPendingCall lone = deliverAsync(QStringLiteral("+17770"), QStringLiteral("a lone arrival"));
  lone.waitForFinished();
  EXPECT_EQ(QDBusPendingReply<int>(lone).value(), 1);
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return inBoxTexts().value(QStringLiteral("a lone arrival")) == 1; }, 120000));
  const ListFile::Identity now = ListFile::identityOf(pcPath());
  EXPECT_EQ(now.inode, held.inode);
  EXPECT_EQ(now.size, held.size);
  EXPECT_EQ(inBoxTexts().size(), kListSize + kBurst + 1);
}

TEST_F(ArrivalIntoLargeList, ABackendEndedInTheMiddleOfTheListsWriteFilesTheMessageWhenItIsBack) {
  writeLargeList();
  if (!launchSupervised())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return listReady >= 1; }));

  // The backend is killed while the list's new text is being written. A write may end before the
  // test sees it; then the next message is tried, and every one must be filed once.
  QStringList sent;
  bool caught = false;
  for (int round = 0; round < 8 && !caught; ++round) {
    sent << QStringLiteral("kept %1").arg(round);
    QDBusPendingCall call = deliverAsync(QStringLiteral("+1888%1").arg(round), sent.last());
    caught = testsupport::waitUntil([&] { return writingList(); }, 5000);
    if (caught)
      ::kill(pid_t(center->serverProcessId()), SIGKILL);
    call.waitForFinished();
  }
  ASSERT_TRUE(caught) << "no write of the list was seen";
  ASSERT_TRUE(testsupport::waitUntil([&] { return center->restartCount() == 1 && listReady >= 2; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return inBoxTexts().value(sent.last()) >= 1; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !QFile::exists(pcPath() + ".arrivals"); }));
  const QHash<QString, int> texts = inBoxTexts();
  for (const QString &text : sent)
    EXPECT_EQ(texts.value(text), 1) << qPrintable(text);
  EXPECT_EQ(texts.size(), kListSize + sent.size());
}

} // namespace
