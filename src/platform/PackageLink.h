#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class PackageEndpoint;

// One side of the package link over the session bus: it owns a well-known name, receives
// packages as the method qMsg(ay) on /qUIMsg, and sends packages to the peer's name. A package is
// taken only from the connection that owns the peer's name at that moment; anyone else gets a
// D-Bus error and is counted. The bytes themselves are handed on unchecked: the receiver decides
// what a valid package is. The link follows who owns the peer's name, so that nothing is sent,
// and no time-out is waited, while nobody does.
class PackageLink : public QObject {
  Q_OBJECT
public:
  // Send results, in the spirit of the Apple-event error codes the callers were written for.
  enum SendError : int { NoError = 0, ErrNoPeer = -600, ErrTimeout = -1712, ErrFailed = -1 };

  PackageLink(QString ownName, QString peerName, QDBusConnection connection = QDBusConnection::sessionBus(),
              QObject *parent = nullptr);

  // The session-bus connection the program and the backend own their names on: one of their own,
  // not the shared one. The shared connection holds back calls that arrive before the event loop
  // runs and, once it runs, may hand over calls that arrived meanwhile first; each end owns its
  // name and hears from its peer well before its loop runs, so packages would be taken out of
  // the order they were sent in (the device's state before the handshake).
  static QDBusConnection ownSessionConnection();
  ~PackageLink() override;

  // Calls are answered off this object's thread, so that the peer never waits for whatever that
  // thread is doing (the backend writes files and calls ModemManager on its main thread): where
  // the bus connection reads them, which saves each call a thread's wake-up over a thread of the
  // link's own (used where the connection's thread cannot be told). packageReceived then reaches
  // this thread's receivers queued, in the order the calls came. `taken` runs there for each
  // package before the call is answered: whoever holds the answer sees what was taken. While
  // `hold` says so, calls are kept unanswered and not handed on, in their order, and it is asked
  // again every few milliseconds (a backend too slow to answer, for tests); it must not block,
  // as nothing else on the connection moves meanwhile. Before open().
  void answerOffOwnThread(std::function<void(const QByteArray &)> taken = {}, std::function<bool()> hold = {});
  // Runs `then` on this object's thread once every package taken so far has been handed on: an
  // end asked for now comes after what the peer was told it was given.
  void afterTaken(std::function<void()> then);

  // Registers the receiving object and claims the name. False when the bus is unreachable or
  // another process already owns the name.
  bool open();
  void close();
  bool isOpen() const { return open_; }

  const QString &ownName() const { return ownName_; }
  const QString &peerName() const { return peerName_; }
  QDBusConnection connection() const { return connection_; }

  // Waits for the peer to take the call, at most `timeoutMs`; never runs the event loop. Without
  // an owner of the peer's name it answers ErrNoPeer at once. A time-out emits answerLate: the
  // call is on its way and the peer may still take it, so it is not the peer's death.
  int sendBlocking(const QByteArray &package, int timeoutMs = 1000);
  // Sends without waiting; the peer's answer comes back to this object's thread. ErrNoPeer at
  // once without an owner of the peer's name; no answer within `ceilingMs` emits
  // peerNotAnswering. Calls keep their order with those sent by sendBlocking.
  int sendQueued(const QByteArray &package, int ceilingMs);
  // Asks whether the peer's process answers the bus at all (not whether it has taken a package),
  // without waiting: no answer within `ceilingMs` emits peerNotAnswering, an answer peerAnswered.
  void probePeer(int ceilingMs);
  // Queued calls whose answer has not come yet.
  int answersOwed() const { return answersOwed_; }
  // Fire and forget: the peer's answer is not awaited.
  bool sendNoReply(const QByteArray &package);

  // Asks the bus: used where the answer must be current.
  bool peerPresent() const;
  // The unique name that owns the peer's name, as last seen (empty: nobody).
  QString peerOwner() const;
  // Packages refused because they came from someone other than the peer.
  int refusedSenderCount() const { return refusedSenders_; }

  // Whether the unique name `sender` is the peer's, as known where calls are answered.
  bool isPeer(const QString &sender) const;

signals:
  void packageReceived(const QByteArray &bytes);
  // The peer's name changed hands: `newOwner` empty means the peer has gone.
  void peerOwnerChanged(const QString &oldOwner, const QString &newOwner);
  // A blocking send outlasted its wait: the peer has not taken the call yet.
  void answerLate();
  // The peer holds its name but left a queued call or a probe unanswered past its ceiling.
  void peerNotAnswering();
  // A probe was answered: the peer's process is alive.
  void peerAnswered();

private slots:
  void onQueuedAnswer(const QDBusMessage &reply);
  void onQueuedError(const QDBusError &error, const QDBusMessage &call);
  void onProbeAnswer(const QDBusMessage &reply);
  void onProbeError(const QDBusError &error, const QDBusMessage &call);

private:
  void onOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);
  friend class PackageEndpoint;
  QString queryPeerOwner() const;
  void setPeerOwner(const QString &owner);
  // Counts and tells a package from someone other than the peer.
  void refuseSender(const QString &sender);
  // Brings the endpoint back from where calls were answered, once nothing can reach it there.
  void bringEndpointHome();

  QString ownName_;
  QString peerName_;
  QDBusConnection connection_;
  std::unique_ptr<PackageEndpoint> endpoint_;
  QDBusServiceWatcher *watcher_ = nullptr;
  // With answerOffOwnThread: a thread of the link's own where the connection's cannot be told,
  // and a watcher of the peer's owner living where calls are answered, so that a new owner is
  // known there before the first call it makes is looked at (the bus tells in that order).
  std::unique_ptr<QThread> answerThread_;
  QDBusServiceWatcher *answerWatcher_ = nullptr;
  std::function<void(const QByteArray &)> taken_;
  std::function<bool()> hold_;
  std::atomic<int> answersOwed_{0};
  // Senders may call from any thread (the centre serialises them); the owner is read there too.
  mutable QMutex ownerLock_;
  QString peerOwner_;
  std::atomic<int> refusedSenders_{0};
  bool open_ = false;
};
