#pragma once

#include "BenchHostStops.h"
#include "BenchProc.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <functional>

// A reopen of the program's window asked on its D-Bus name, as a user's click waits for the main
// thread. The goal holds the main thread's own running time during the round trip (the kernel's
// count of the time it ran on a processor): what the program made the click wait for, whatever
// the load. Said beside it: the round trip as the clock saw it, the main thread's wait for a
// processor, and the rest, the time it was blocked (a lock, the disk, another process), of which
// the waits of the threads it may have been waiting on (`othersQueuedNs`: their summed waits so
// far, e.g. the X server's or the program's other threads') are told apart. Running time no
// execution sample saw is the host's stop, counted as a wait for a processor (BenchHostStops.h).
struct ReopenTrip {
  bool answered = false;
  qint64 wallNs = 0;
  double ownMs = 0;             // the main thread's running time during the round trip
  double queuedMs = 0;          // its wait for a processor
  double hostStoppedMs = 0;     // of that, the host's stops the kernel had counted as running
  double blockedMs = 0;         // neither running nor waiting for a processor
  double blockedOnQueuedMs = 0; // of that, what the named threads waited for a processor meanwhile
  ThreadTimes mainAfter;        // the main thread's times once answered
  double wallMs() const { return double(wallNs) / 1e6; }
};

inline ReopenTrip askReopen(const QString &uiName, qint64 pid, const std::function<qint64()> &othersQueuedNs = {}) {
  benchgoals::ExecutionSamples samples(pid_t(pid > 0 ? pid : -1));
  const ThreadTimes before = mainThreadTimes(pid);
  samples.seenSinceLast();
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
  const auto [ran, queued, stopped, blocked] = benchgoals::splitGap(trip.wallNs, trip.mainAfter.run - before.run,
                                                                    trip.mainAfter.queued - before.queued, samples);
  const qint64 othersQueued = std::max<qint64>(0, othersAfter - othersBefore);
  trip.answered = reply.type() == QDBusMessage::ReplyMessage;
  trip.ownMs = double(ran) / 1e6;
  trip.queuedMs = double(queued) / 1e6;
  trip.hostStoppedMs = double(stopped) / 1e6;
  trip.blockedMs = double(blocked) / 1e6;
  trip.blockedOnQueuedMs = double(std::min(blocked, othersQueued)) / 1e6;
  return trip;
}
