#include "PackageLink.h"

#include "BusNames.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDebug>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <vector>

// Answers the qMsg call and hands the bytes on; a call of any other shape is refused with an
// error reply rather than ignored, so a confused peer learns about it. Calls the link holds, and
// calls from a sender not yet known as the peer where calls come straight off the bus, wait in
// line in their order.
class PackageEndpoint : public QDBusVirtualObject {
public:
  explicit PackageEndpoint(PackageLink *link) : link_(link) {}

  // The bus connection reads calls on this object's thread and hands them over in passing,
  // before the events already posted to it (the peer's new owner among them) have run.
  bool callsComeStraight = false;

  QString introspect(const QString &) const override {
    return QStringLiteral("<interface name=\"%1\"><method name=\"%2\"><arg name=\"package\" type=\"ay\" "
                          "direction=\"in\"/></method></interface>")
        .arg(QLatin1String(BusNames::kPackageInterface), QLatin1String(BusNames::kPackageMethod));
  }

  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
    if (message.type() != QDBusMessage::MethodCallMessage)
      return false;
    const QList<QVariant> args = message.arguments();
    const bool shapeOk = message.interface() == QLatin1String(BusNames::kPackageInterface) &&
                         message.member() == QLatin1String(BusNames::kPackageMethod) && args.size() == 1 &&
                         args.first().typeId() == QMetaType::QByteArray;
    if (!shapeOk) {
      if (!message.isReplyRequired())
        return true;
      connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("expected qMsg(ay)")));
      return true;
    }
    Waiting call{message};
    if (callsComeStraight && !link_->isPeer(message.service()))
      call.unsettledTurn = ++turnsAsked_;
    if (waiting_.empty() && !call.unsettledTurn && advance(call, connection))
      return true;
    // Answered once the line moves.
    message.setDelayedReply(true);
    const quint64 turn = call.unsettledTurn;
    waiting_.push_back(std::move(call));
    if (turn)
      QMetaObject::invokeMethod(
          this, [this, turn] { moveLine(turn); }, Qt::QueuedConnection);
    return true;
  }

  // Takes what waits in line, in order, as far as it may go now. `turnCome`: the turn asked with
  // that number has come, and with it the events posted to this thread before it.
  void moveLine(quint64 turnCome = 0) {
    turnsCome_ = std::max(turnsCome_, turnCome);
    while (!waiting_.empty()) {
      Waiting &first = waiting_.front();
      if (first.unsettledTurn) {
        if (first.unsettledTurn > turnsCome_)
          return;
        first.unsettledTurn = 0;
      }
      if (!advance(first, link_->connection_))
        return;
      waiting_.pop_front();
    }
    if (holdTimer_)
      holdTimer_->stop();
    std::vector<std::function<void()>> then;
    then.swap(afterLine_);
    for (std::function<void()> &f : then)
      f();
  }

  // Runs `then` once nothing waits in line.
  void afterLine(std::function<void()> then) {
    moveLine();
    if (waiting_.empty())
      then();
    else
      afterLine_.push_back(std::move(then));
  }

  // What waits is let go unanswered: the link closes.
  void dropLine() {
    waiting_.clear();
    afterLine_.clear();
    delete holdTimer_;
    holdTimer_ = nullptr;
  }

private:
  struct Waiting {
    QDBusMessage call;
    // A sender not known as the peer when it called is looked at again on a later turn of this
    // thread's loop, after the peer's new owner (told by the bus before its first call) has run.
    quint64 unsettledTurn = 0;
    bool looked = false; // the sender checked, and what was taken kept
  };

  // True once the call is refused or handed on and answered; false while it must wait.
  bool advance(Waiting &w, const QDBusConnection &connection) {
    if (!w.looked) {
      w.looked = true;
      // Any process of the user can call us; only the peer may speak for the device.
      if (!link_->isPeer(w.call.service())) {
        link_->refuseSender(w.call.service());
        if (w.call.isReplyRequired())
          connection.send(w.call.createErrorReply(
              QDBusError::AccessDenied, QStringLiteral("packages are taken only from %1").arg(link_->peerName())));
        return true;
      }
      if (link_->taken_)
        link_->taken_(w.call.arguments().first().toByteArray());
    }
    if (link_->hold_ && link_->hold_()) {
      if (!holdTimer_) {
        holdTimer_ = new QTimer(this);
        holdTimer_->setInterval(2);
        QObject::connect(holdTimer_, &QTimer::timeout, this, [this] { moveLine(); });
      }
      if (!holdTimer_->isActive())
        holdTimer_->start();
      return false;
    }
    // Handed on before the answer: on its own thread the receiver gets it queued, and the peer,
    // once answered, may rely on it being in line.
    emit link_->packageReceived(w.call.arguments().first().toByteArray());
    if (w.call.isReplyRequired())
      connection.send(w.call.createReply());
    return true;
  }

  PackageLink *link_;
  std::deque<Waiting> waiting_;
  std::vector<std::function<void()>> afterLine_;
  QTimer *holdTimer_ = nullptr;
  quint64 turnsAsked_ = 0, turnsCome_ = 0;
};

PackageLink::PackageLink(QString ownName, QString peerName, QDBusConnection connection, QObject *parent)
    : QObject(parent), ownName_(std::move(ownName)), peerName_(std::move(peerName)), connection_(std::move(connection)),
      endpoint_(std::make_unique<PackageEndpoint>(this)) {
  watcher_ = new QDBusServiceWatcher(peerName_, connection_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &PackageLink::onOwnerChanged);
  setPeerOwner(queryPeerOwner());
}

QDBusConnection PackageLink::ownSessionConnection() {
  return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("qel-package-link"));
}

QString PackageLink::queryPeerOwner() const {
  const QDBusConnectionInterface *bus = connection_.isConnected() ? connection_.interface() : nullptr;
  if (!bus)
    return {};
  const QDBusReply<QString> owner = bus->serviceOwner(peerName_);
  return owner.isValid() ? owner.value() : QString();
}

QString PackageLink::peerOwner() const {
  QMutexLocker lock(&ownerLock_);
  return peerOwner_;
}

void PackageLink::setPeerOwner(const QString &owner) {
  QMutexLocker lock(&ownerLock_);
  if (owner == peerOwner_)
    return;
  const QString old = peerOwner_;
  peerOwner_ = owner;
  lock.unlock();
  emit peerOwnerChanged(old, owner);
}

void PackageLink::onOwnerChanged(const QString &name, const QString &, const QString &newOwner) {
  if (name == peerName_)
    setPeerOwner(newOwner);
}

bool PackageLink::isPeer(const QString &sender) const {
  // The watcher knows the peer's unique name: the bus announces a new owner before it passes on
  // anything the owner sends, and both reach the answering thread in that order. Anyone else is
  // refused without asking the bus, so that a flood of strangers costs no round trip each.
  return !sender.isEmpty() && sender == peerOwner();
}

void PackageLink::refuseSender(const QString &sender) {
  const int refused = ++refusedSenders_;
  if (refused == 1 || refused % 100 == 0)
    qWarning().noquote() << "PackageLink: refused a package from" << sender << "- only" << peerName_ << "("
                         << (peerOwner().isEmpty() ? QStringLiteral("nobody") : peerOwner()) << ") may send;" << refused
                         << "refused so far";
}

PackageLink::~PackageLink() {
  close();
}

// QtDBus reads a connection's calls on a thread of its own, where the connection's bus interface
// object lives; nullptr where that cannot be told.
static QThread *busThreadOf(const QDBusConnection &connection) {
  const QDBusConnectionInterface *bus = connection.isConnected() ? connection.interface() : nullptr;
  return bus ? bus->thread() : nullptr;
}

void PackageLink::answerOffOwnThread(std::function<void(const QByteArray &)> taken, std::function<bool()> hold) {
  if (open_ || endpoint_->thread() != thread())
    return;
  taken_ = std::move(taken);
  hold_ = std::move(hold);
  QThread *answering = busThreadOf(connection_);
  if (answering && answering != thread() && answering->isRunning()) {
    endpoint_->callsComeStraight = true;
  } else {
    answerThread_ = std::make_unique<QThread>();
    answerThread_->setObjectName(QStringLiteral("qel-package-answers"));
    answerThread_->start();
    answering = answerThread_.get();
  }
  // Calls are delivered to the thread of the object they are made on.
  endpoint_->moveToThread(answering);
  answerWatcher_ = new QDBusServiceWatcher(peerName_, connection_, QDBusServiceWatcher::WatchForOwnerChange);
  connect(answerWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, answerWatcher_,
          [this](const QString &name, const QString &, const QString &newOwner) {
            if (name == peerName_)
              setPeerOwner(newOwner);
          });
  answerWatcher_->moveToThread(answering);
  // One watcher only: two on different threads could set an older owner after a newer one.
  disconnect(watcher_, nullptr, this, nullptr);
  setPeerOwner(queryPeerOwner());
}

void PackageLink::afterTaken(std::function<void()> then) {
  const auto handOn = [this, then = std::move(then)] { QMetaObject::invokeMethod(this, then, Qt::QueuedConnection); };
  if (endpoint_->thread() == thread()) {
    handOn();
    return;
  }
  // Behind every call the answering thread holds, then behind what it handed on to this thread.
  QMetaObject::invokeMethod(
      endpoint_.get(), [this, handOn] { endpoint_->afterLine(handOn); }, Qt::QueuedConnection);
}

void PackageLink::bringEndpointHome() {
  QThread *there = endpoint_->thread();
  QThread *home = thread();
  if (there == home)
    return;
  // On the answering thread, behind whatever was posted to it before: nothing of the endpoint's
  // runs there afterwards.
  const auto comeHome = [this, home] {
    endpoint_->dropLine();
    endpoint_->callsComeStraight = false;
    endpoint_->moveToThread(home);
    // Silenced, not deleted: QtDBus cannot drop the watch from its own thread, and a watcher
    // deleted elsewhere after living there leaves that thread a dangling object to disconnect.
    answerWatcher_->disconnect();
  };
  if (there && there->isRunning() && there != QThread::currentThread())
    QMetaObject::invokeMethod(endpoint_.get(), comeHome, Qt::BlockingQueuedConnection);
  else if (there == QThread::currentThread())
    comeHome();
  answerWatcher_ = nullptr;
}

bool PackageLink::open() {
  if (open_)
    return true;
  if (!connection_.isConnected()) {
    qWarning() << "PackageLink: no session bus:" << connection_.lastError().message();
    return false;
  }
  if (!connection_.registerVirtualObject(QLatin1String(BusNames::kPackagePath), endpoint_.get())) {
    qWarning() << "PackageLink: cannot register" << BusNames::kPackagePath;
    return false;
  }
  if (!connection_.registerService(ownName_)) {
    connection_.unregisterObject(QLatin1String(BusNames::kPackagePath));
    return false;
  }
  open_ = true;
  return true;
}

void PackageLink::close() {
  if (open_) {
    connection_.unregisterService(ownName_);
    connection_.unregisterObject(QLatin1String(BusNames::kPackagePath));
    open_ = false;
  }
  bringEndpointHome();
  if (answerThread_) {
    answerThread_->quit();
    answerThread_->wait();
    answerThread_.reset();
  }
}

static QDBusMessage makeCall(const QString &peer, const QByteArray &package) {
  QDBusMessage call = QDBusMessage::createMethodCall(peer, QLatin1String(BusNames::kPackagePath),
                                                     QLatin1String(BusNames::kPackageInterface),
                                                     QLatin1String(BusNames::kPackageMethod));
  call.setAutoStartService(false);
  call << package;
  return call;
}

int PackageLink::sendBlocking(const QByteArray &package, int timeoutMs) {
  if (!connection_.isConnected())
    return ErrNoPeer;
  // Nobody to take it: answer at once instead of waiting out the time-out. The name may have been
  // claimed a moment ago, before the watcher's news arrived, so the bus is asked first.
  if (peerOwner().isEmpty()) {
    setPeerOwner(queryPeerOwner());
    if (peerOwner().isEmpty())
      return ErrNoPeer;
  }
  const QDBusMessage reply = connection_.call(makeCall(peerName_, package), QDBus::Block, timeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage)
    return NoError;
  const QString err = reply.errorName();
  if (err == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      err == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
    emit answerLate();
    return ErrTimeout;
  }
  if (err == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      err == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
    return ErrNoPeer;
  return ErrFailed;
}

static bool isNoAnswer(const QString &err) {
  return err == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
         err == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

int PackageLink::sendQueued(const QByteArray &package, int ceilingMs) {
  if (!connection_.isConnected())
    return ErrNoPeer;
  if (peerOwner().isEmpty()) {
    setPeerOwner(queryPeerOwner());
    if (peerOwner().isEmpty())
      return ErrNoPeer;
  }
  ++answersOwed_;
  if (!connection_.callWithCallback(makeCall(peerName_, package), this, SLOT(onQueuedAnswer(QDBusMessage)),
                                    SLOT(onQueuedError(QDBusError, QDBusMessage)), ceilingMs)) {
    --answersOwed_;
    return ErrFailed;
  }
  return NoError;
}

void PackageLink::onQueuedAnswer(const QDBusMessage &) {
  --answersOwed_;
}

void PackageLink::onQueuedError(const QDBusError &error, const QDBusMessage &) {
  --answersOwed_;
  if (isNoAnswer(error.name()))
    emit peerNotAnswering();
  else
    qWarning().noquote() << "PackageLink: a package for" << peerName_ << "was not taken:" << error.name()
                         << error.message();
}

void PackageLink::probePeer(int ceilingMs) {
  if (!connection_.isConnected())
    return;
  // The peer's bus connection answers this itself, whatever its threads are busy with: only a
  // process that does not run at all leaves it unanswered.
  QDBusMessage ping = QDBusMessage::createMethodCall(
      peerName_, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
  ping.setAutoStartService(false);
  connection_.callWithCallback(ping, this, SLOT(onProbeAnswer(QDBusMessage)),
                               SLOT(onProbeError(QDBusError, QDBusMessage)), ceilingMs);
}

void PackageLink::onProbeAnswer(const QDBusMessage &) {
  emit peerAnswered();
}

void PackageLink::onProbeError(const QDBusError &error, const QDBusMessage &) {
  if (isNoAnswer(error.name()))
    emit peerNotAnswering();
}

bool PackageLink::sendNoReply(const QByteArray &package) {
  return connection_.isConnected() && connection_.send(makeCall(peerName_, package));
}

bool PackageLink::peerPresent() const {
  const QDBusConnectionInterface *bus = connection_.interface();
  return bus && bus->isServiceRegistered(peerName_).value();
}
