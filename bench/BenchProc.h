#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <unistd.h>

// What /proc says of a program a benchmark started, read from outside it.

// A /proc/<pid> figure in kB ("VmRSS:", "VmHWM:").
inline qint64 statusKb(qint64 pid, const char *key) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// A thread's time on a processor and its wait for one, in nanoseconds.
struct ThreadTimes {
  qint64 run = 0, queued = 0;
};

// The times a thread's schedstat file holds.
inline ThreadTimes schedOf(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  const QList<QByteArray> fields = f.readAll().split(' ');
  return {fields.value(0).toLongLong(), fields.value(1).toLongLong()};
}

// The times of a process's main thread (its thread id is the process id).
inline ThreadTimes mainThreadTimes(qint64 pid) {
  if (pid <= 0)
    return {};
  return schedOf(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
}

// The waits for a processor of every thread of `pid` (its main thread left out with
// `butMain`), summed.
inline qint64 threadsQueuedNs(qint64 pid, bool butMain = false) {
  if (pid <= 0)
    return 0;
  qint64 sum = 0;
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (!butMain || tid.toLongLong() != pid)
      sum += schedOf(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat")).queued;
  return sum;
}

// A process's time on a processor so far (user and system, all its threads), in clock ticks.
inline qint64 processTicks(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray text = f.readAll();
  // Fields after the command's closing parenthesis: state is the 3rd field, utime the 14th.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// Tells when a process has come to rest: a whole second in which it used under a twentieth of a
// processor (what it does beside its window, such as indexing a list it read, is done).
class RestWatch {
public:
  explicit RestWatch(qint64 pid) : pid_(pid) { restart(); }
  void restart() {
    clock_.start();
    ticks_ = processTicks(pid_);
  }
  // Asked often; each second's use is judged on its own.
  bool rested() {
    if (clock_.elapsed() < 1000)
      return false;
    const qint64 ticks = processTicks(pid_);
    const bool quiet = double(ticks - ticks_) / double(sysconf(_SC_CLK_TCK)) < 0.05 * double(clock_.elapsed()) / 1000.0;
    restart();
    return quiet;
  }

private:
  qint64 pid_ = 0, ticks_ = 0;
  QElapsedTimer clock_;
};
