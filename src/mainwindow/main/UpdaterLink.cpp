/*
 * Hands XML commands to the updater over the session bus. While nothing is queued and the updater
 * owns its bus name, send delivers at once; otherwise the command joins queue_ behind earlier
 * ones. The service watcher's registration signal flushes the queue in order, and the single-shot
 * giveUp_ timer drops it, telling each waiting answer false. deliver makes the call one-way or
 * waits for a reply, depending on whether an answer is wanted.
 */
#include "UpdaterLink.h"

#include "BusNames.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDebug>

UpdaterLink::UpdaterLink(QString busName, QObject *parent) : QObject(parent), busName_(std::move(busName)) {
  // One timer covers the whole queue: it starts with the first waiting command and is not
  // restarted by later ones, so commands queued later get less than waitMs_.
  giveUp_.setSingleShot(true);
  connect(&giveUp_, &QTimer::timeout, this, [this] {
    qWarning() << "UpdaterLink: no updater owns" << busName_ << "- dropping" << queue_.size() << "command(s)";
    // The queue is emptied before any answer runs, so an answer that calls send starts a fresh
    // queue.
    for (const Waiting &w : std::exchange(queue_, {}))
      if (w.answer)
        w.answer(false, {});
  });
  watcher_.setWatchMode(QDBusServiceWatcher::WatchForRegistration);
  connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { flush(); });
}

int UpdaterLink::send(const QByteArray &xml, Answer answer) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return -1;
  // Order is kept: once one waits, the later ones wait behind it.
  if (queue_.isEmpty()) {
    QDBusConnectionInterface *names = bus.interface();
    if (names && names->isServiceRegistered(busName_).value())
      return deliver(xml, answer) ? 0 : -1;
  }
  queue_.append({xml, std::move(answer)});
  // The watch is set up once, on the first wait; later waits reuse it.
  if (watcher_.watchedServices().isEmpty()) {
    watcher_.setConnection(bus);
    watcher_.addWatchedService(busName_);
  }
  if (!giveUp_.isActive())
    giveUp_.start(waitMs_);
  // It may have come between the question and the watch.
  if (QDBusConnectionInterface *names = bus.interface(); names && names->isServiceRegistered(busName_).value())
    flush();
  return 0;
}

bool UpdaterLink::deliver(const QByteArray &xml, const Answer &answer) {
  QDBusMessage call = QDBusMessage::createMethodCall(busName_, QLatin1String(BusNames::kUpdaterPath),
                                                     QLatin1String(BusNames::kUpdaterInterface),
                                                     QLatin1String(BusNames::kUpdaterCommandMethod));
  call << QString::fromUtf8(xml);
  // The bus does not start the updater for this call, so an updater that is not running makes the
  // call fail.
  call.setAutoStartService(false);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!answer) {
    // No reply is wanted: the command goes one way.
    const bool ok = bus.send(call);
    if (ok)
      ++sent_;
    return ok;
  }
  // A call that errs or gets no reply within answerWaitMs_ finishes as a non-reply message, which
  // is answered false. sent_ counts the call when it goes out, not when a reply comes.
  auto *watch = new QDBusPendingCallWatcher(bus.asyncCall(call, answerWaitMs_), this);
  ++sent_;
  connect(watch, &QDBusPendingCallWatcher::finished, this, [answer](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    const QDBusMessage reply = w->reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
      answer(false, {});
      return;
    }
    answer(true, reply.arguments().value(0).toString());
  });
  return true;
}

void UpdaterLink::flush() {
  giveUp_.stop();
  // deliver runs only on the taken copy. If a command is refused, only its own answer hears false,
  // and the commands after it are still tried.
  const QList<Waiting> waiting = std::exchange(queue_, {});
  for (const Waiting &w : waiting)
    if (!deliver(w.xml, w.answer) && w.answer)
      w.answer(false, {});
}
