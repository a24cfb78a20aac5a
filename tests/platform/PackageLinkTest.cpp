#include "PackageLink.h"
#include "BusNames.h"
#include "TestSupport.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Other processes of the same user calling qMsg as fast as they can, each on its own connection
// and so under its own unique name, must not delay the backend's packages: refusing them may not
// cost a round trip to the bus each.
TEST(PackageLink, AFloodFromSeveralStrangersDoesNotDelayThePeer) {
  const QString ui = testsupport::uniqueBusName("ui"), be = testsupport::uniqueBusName("be");
  PackageLink link(ui, be);
  if (!link.open())
    GTEST_SKIP() << "no session bus";
  QDBusConnection backendBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("flood-be"));
  PackageLink backend(be, ui, backendBus);
  ASSERT_TRUE(backend.open());
  ASSERT_TRUE(testsupport::waitUntil([&] { return link.peerOwner() == backendBus.baseService(); }));

  QList<QByteArray> received;
  QObject::connect(&link, &PackageLink::packageReceived, [&](const QByteArray &b) { received.append(b); });

#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build refuses more slowly than four clients send";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer build refuses more slowly than four clients send";
#endif
#endif
  constexpr int kClients = 4, kPerClient = 5000;
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::vector<std::thread> clients;
  // However the test ends, the strangers stop and are waited for.
  struct Joiner {
    std::atomic<bool> &stop;
    std::vector<std::thread> &threads;
    ~Joiner() {
      stop = true;
      for (std::thread &t : threads)
        if (t.joinable())
          t.join();
    }
  } joiner{stop, clients};
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      const QString name = QStringLiteral("flood-%1").arg(c);
      {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        for (int i = 0; i < kPerClient && !stop; ++i) {
          QDBusMessage call = QDBusMessage::createMethodCall(ui, BusNames::kPackagePath, BusNames::kPackageInterface,
                                                             BusNames::kPackageMethod);
          call << QByteArray(64, 's');
          bus.send(call);
          ++sent;
          // About 5,000 a second from each: a queue builds only where refusing is slow.
          if (i % 10 == 9)
            QThread::usleep(2000);
        }
        // A call of our own goes out after all of them: nothing is left unsent at the disconnect.
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
      }
      QDBusConnection::disconnectFromBus(name);
    });
  }

  // The backend's packages, one at a time while the strangers send, each timed until it is
  // handed on.
  ASSERT_TRUE(testsupport::waitUntil([&] { return link.refusedSenderCount() > 0; }));
  qint64 worst = 0;
  int samples = 0;
  for (int i = 0; i < 200 && sent < kClients * kPerClient; ++i, ++samples) {
    const QByteArray package = "peer " + QByteArray::number(i);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(backend.sendNoReply(package));
    ASSERT_TRUE(testsupport::waitUntil([&] { return received.contains(package); })) << i;
    worst = std::max(worst, timer.elapsed());
    testsupport::waitUntil([] { return false; }, 10);
  }
  for (std::thread &t : clients)
    t.join();
  // Every stranger's package is answered, and soon: nothing piled up.
  QElapsedTimer drain;
  drain.start();
  const bool drained = testsupport::waitUntil([&] { return link.refusedSenderCount() == kClients * kPerClient; });
  const qint64 drainMs = drain.elapsed();
  const int refusedDuring = link.refusedSenderCount();
  std::printf("  %d peer packages during the flood, worst %lld ms; %d strangers' packages refused, the last "
              "%lld ms after the flood ended\n",
              samples, worst, refusedDuring, drainMs);
  EXPECT_GE(samples, 10) << "the flood ended before enough peer packages were timed";
  // Before, a peer package waited behind a bus query per refused package: seconds, once.
  EXPECT_LT(worst, 500);
  EXPECT_TRUE(drained) << refusedDuring << " of " << kClients * kPerClient << " refused";
  for (const QByteArray &b : received)
    EXPECT_TRUE(b.startsWith("peer ")) << "a stranger's package was handed on";
  QDBusConnection::disconnectFromBus(QStringLiteral("flood-be"));
}

// A link that answers off its own thread is handed each call where the bus connection reads it,
// before the bus's news of the peer's new owner has run there: a peer that claims its name and
// calls at once is still heard, every package in its order, and a stranger still is not.
TEST(PackageLink, AnsweredOffItsThreadANewPeerIsHeardFromItsFirstCall) {
  const QString ui = testsupport::uniqueBusName("ui"), be = testsupport::uniqueBusName("be");
  PackageLink backend(be, ui, QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("order-be")));
  std::atomic<int> kept{0};
  backend.answerOffOwnThread([&](const QByteArray &) { ++kept; });
  if (!backend.open())
    GTEST_SKIP() << "no session bus";
  QList<QByteArray> received;
  QObject::connect(&backend, &PackageLink::packageReceived, [&](const QByteArray &b) { received.append(b); });

  constexpr int kRounds = 20, kEach = 3;
  QList<QByteArray> sent;
  for (int round = 0; round < kRounds; ++round) {
    // A program of its own each round: a new unique name claims the peer's name, and calls.
    const QString name = QStringLiteral("order-ui-%1").arg(round);
    {
      QDBusConnection program = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
      // Not waited for: the bus tells the owner's news and passes the first call on back to back.
      QDBusMessage claim = QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
      claim << ui << 4u; // do not queue
      ASSERT_TRUE(program.send(claim));
      for (int i = 0; i < kEach; ++i) {
        sent.append("package " + QByteArray::number(round * kEach + i));
        QDBusMessage call = QDBusMessage::createMethodCall(be, BusNames::kPackagePath, BusNames::kPackageInterface,
                                                           BusNames::kPackageMethod);
        call << sent.last();
        const QDBusMessage reply = program.call(call, QDBus::Block, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << "round " << round << ", call " << i << ": " << reply.errorName().toStdString();
      }
    }
    QDBusConnection::disconnectFromBus(name);
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return received.size() == sent.size(); })) << received.size();
  EXPECT_EQ(received, sent);
  EXPECT_EQ(kept, sent.size());
  EXPECT_EQ(backend.refusedSenderCount(), 0);

  QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("order-x"));
  QDBusMessage call =
      QDBusMessage::createMethodCall(be, BusNames::kPackagePath, BusNames::kPackageInterface, BusNames::kPackageMethod);
  call << QByteArray("stranger");
  const QDBusMessage reply = stranger.call(call, QDBus::Block, 5000);
  EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
  EXPECT_EQ(backend.refusedSenderCount(), 1);
  EXPECT_EQ(kept, sent.size());
  QDBusConnection::disconnectFromBus(QStringLiteral("order-x"));
}

} // namespace
