#pragma once

#include "BenchProc.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <functional>

// A reopen of the program's window asked on its D-Bus name, as a user's click waits for the main
// thread: the round trip less what the load made it wait, by the kernel's counts. Taken off are
// the main thread's wait for a processor and, only of the time it was blocked, the waits of the
// threads it may have been waiting on (`othersQueuedNs`: their summed waits so far, e.g. the X
// server's or the program's other threads'); its own work, a lock held for work and the disk
// count whole.
struct ReopenTrip {
  bool answered = false;
  qint64 wallNs = 0;
  double ownMs = 0;
  ThreadTimes mainAfter; // the main thread's times once answered
  double wallMs() const { return double(wallNs) / 1e6; }
};

inline ReopenTrip askReopen(const QString &uiName, qint64 pid, const std::function<qint64()> &othersQueuedNs = {}) {
  const ThreadTimes before = mainThreadTimes(pid);
  const qint64 othersBefore = othersQueuedNs ? othersQueuedNs() : 0;
  QElapsedTimer clock;
  clock.start();
  const QDBusMessage reply = QDBusConnection::sessionBus().call(
      QDBusMessage::createMethodCall(uiName, QStringLiteral("/Application"),
                                     QStringLiteral("org.qel.ConnectionManager.Application"), QStringLiteral("Reopen")),
      QDBus::Block, 600000);
  ReopenTrip trip;
  trip.wallNs = clock.nsecsElapsed();
  trip.mainAfter = mainThreadTimes(pid);
  const qint64 othersAfter = othersQueuedNs ? othersQueuedNs() : 0;
  const qint64 queued = std::max<qint64>(0, trip.mainAfter.queued - before.queued);
  const qint64 ran = std::max<qint64>(0, trip.mainAfter.run - before.run);
  const qint64 blocked = std::max<qint64>(0, trip.wallNs - queued - ran);
  const qint64 othersQueued = std::max<qint64>(0, othersAfter - othersBefore);
  trip.answered = reply.type() == QDBusMessage::ReplyMessage;
  trip.ownMs = double(std::max<qint64>(0, trip.wallNs - queued - std::min(blocked, othersQueued))) / 1e6;
  return trip;
}
