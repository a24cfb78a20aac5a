/*
 * Connects a Modem to the program through PackageLink. Incoming packages are copied into a bounded
 * list for `received` on the answering thread, then decoded on the main thread and handed to the
 * modem. The modem's packages go out without waiting for a reply. A service watcher on the
 * program's name tells the modem when the program arrives, and ends the backend once a program
 * that was seen leaves.
 */
#include "BackendServer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr int kReceivedLimit = 10000;
}

BackendServer::BackendServer(Modem *modem, QString ownName, QString programName, QObject *parent)
    : QObject(parent), modem_(modem), link_(std::move(ownName), programName, PackageLink::ownSessionConnection()) {
  // `keep` and `answersHeld` run on the answering thread, so they touch only the locked list and
  // the atomic flag.
  link_.answerOffOwnThread([this](const QByteArray &bytes) { keep(bytes); }, [this] { return answersHeld(); });
  connect(&link_, &PackageLink::packageReceived, this, &BackendServer::onPackage);
  connect(modem_, &Modem::packageOut, this, [this](const UIMsg &m) { link_.sendNoReply(m.encode()); });
  watcher_.setConnection(link_.connection());
  watcher_.addWatchedService(programName);
  watcher_.setWatchMode(QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
  connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, &BackendServer::onProgramRegistered);
  connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &BackendServer::onProgramUnregistered);
}

BackendServer::~BackendServer() {
  // A held answer lets go, so that the answering thread can end.
  ending_ = true;
  link_.close();
}

bool BackendServer::start() {
  if (!link_.open()) {
    qWarning() << "vArivevorer: cannot own" << link_.ownName();
    return false;
  }
  // A program that was already on the bus when the name was taken raises no registration signal,
  // so it is told directly.
  if (link_.peerPresent())
    onProgramRegistered();
  return true;
}

bool BackendServer::inject(const QByteArray &bytes) {
  return link_.sendNoReply(bytes);
}

void BackendServer::keep(const QByteArray &bytes) {
  // A 100-byte package whose last 90 bytes are zero is kept as a 10-byte head plus its size 100.
  qsizetype end = bytes.size();
  while (end > 0 && bytes.at(end - 1) == '\0')
    --end;
  QMutexLocker lock(&receivedLock_);
  // Past kReceivedLimit the oldest package is dropped, so memory stays bounded.
  if (received_.size() >= kReceivedLimit)
    received_.removeFirst();
  received_.append({bytes.left(end), bytes.size()});
}

bool BackendServer::answersHeld() {
  // Read once per process, since it is static.
  static const QString hold = qEnvironmentVariable("QEL_BACKEND_ANSWER_HOLD_FILE");
  const bool held = !ending_ && !hold.isEmpty() && !QFileInfo::exists(hold);
  // The ".reached" file is written only when holding begins, not on every poll while it lasts.
  if (held && !holding_) {
    QFile reached(hold + QStringLiteral(".reached"));
    if (reached.open(QIODevice::WriteOnly))
      reached.close();
  }
  holding_ = held;
  return held;
}

void BackendServer::onPackage(const QByteArray &bytes) {
  UIMsg msg;
  // Packages that fail to decode are logged and dropped, never passed to the modem.
  if (UIMsg::decode(bytes, &msg))
    modem_->handle(msg);
  else
    qWarning() << "vArivevorer: ignoring a package of" << bytes.size() << "bytes";
}

void BackendServer::clearReceived() {
  QMutexLocker lock(&receivedLock_);
  received_.clear();
}

void BackendServer::quitAfterTaken() {
  ending_ = true; // a held answer lets go
  link_.afterTaken([] { QCoreApplication::quit(); });
}

QByteArrayList BackendServer::received() const {
  QMutexLocker lock(&receivedLock_);
  QByteArrayList packages;
  packages.reserve(received_.size());
  for (const Kept &kept : received_)
    packages.append(kept.head + QByteArray(kept.size - kept.head.size(), '\0'));
  return packages;
}

void BackendServer::onProgramRegistered() {
  programSeen_ = true;
  modem_->programAppeared();
}

// The backend quits only if the program had registered before, so an unregistration seen before
// any arrival does not end it.
void BackendServer::onProgramUnregistered() {
  emit programLeft();
  // A backend whose program is gone would only linger: end with it.
  if (programSeen_ && exitWhenProgramLeaves_)
    quitAfterTaken();
}
