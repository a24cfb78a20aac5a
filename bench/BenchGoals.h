#pragma once
// What the benchmarks guard: each states its goals, and a run that misses one, or whose work did
// not happen, ends with a non-zero status (main answers benchgoals::status()).
//
// The main thread's stalls are measured in wall-clock time: a timer on it is served every
// millisecond, and the longest time between two of its turns is what a user would see frozen.
// On a busy machine part of that is time the thread waited for a processor (other programs',
// not ours): the kernel counts it (/proc/thread-self/schedstat), and the goals are checked
// against the stall less that wait. A thread blocked on a lock or the disk still counts whole.
// Goals that compare two sizes or a before and after take both from the same run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

namespace benchgoals {

inline bool &failedFlag() {
  static bool failed = false;
  return failed;
}
// 0 when every goal was met and every work happened, 1 otherwise.
inline int status() {
  return failedFlag() ? 1 : 0;
}

// The work a benchmark times did not happen: the run fails.
inline void workMissing(benchmark::State &state, const char *what) {
  std::printf("  work missing: %s\n", what);
  std::fflush(stdout);
  failedFlag() = true;
  state.SkipWithError(what);
}

// `value` at most `limit`: said either way, and a miss fails the run.
inline bool atMost(benchmark::State &state, const char *what, double value, double limit) {
  const bool met = value <= limit;
  std::printf("  goal %-52s %10.2f <= %10.2f  %s\n", what, value, limit, met ? "met" : "MISSED");
  std::fflush(stdout);
  if (!met) {
    failedFlag() = true;
    state.counters["missed"] += 1;
  }
  return met;
}

// Resident memory of the process, in kB.
inline qint64 residentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// Nanoseconds the calling thread has waited for a processor while it could run.
inline qint64 queuedNs(int fd) {
  char buffer[128];
  const ssize_t n = fd < 0 ? -1 : ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0)
    return 0;
  buffer[n] = '\0';
  unsigned long long run = 0, wait = 0;
  return std::sscanf(buffer, "%llu %llu", &run, &wait) == 2 ? qint64(wait) : 0;
}

// The main thread's longest stall while it works: `step` runs on it (what a key or click
// starts), then the event loop until `done` answers true (what the step left to run beside it,
// with the window answering meanwhile), or `timeoutMs` passed. Answers false on the timeout.
class StallProbe {
public:
  StallProbe() : fd_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
  ~StallProbe() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  StallProbe(const StallProbe &) = delete;
  StallProbe &operator=(const StallProbe &) = delete;

  bool run(const std::function<void()> &step, const std::function<bool()> &done, int timeoutMs = 300000) {
    clock_.start();
    last_ = 0;
    lastQueued_ = queuedNs(fd_);
    if (step)
      step();
    turn();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    bool timedOut = false;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      turn();
      if (done && done())
        loop.quit();
      else if (clock_.elapsed() > timeoutMs) {
        timedOut = true;
        loop.quit();
      }
    });
    if (done && !done()) {
      tick.start();
      loop.exec();
    }
    turn();
    return !timedOut;
  }
  // The longest stall seen, in ms: as a user sees it, and less the time the thread waited for a
  // processor.
  double wallMs() const { return double(wall_) / 1e6; }
  double ownMs() const { return double(own_) / 1e6; }
  void reset() { wall_ = own_ = 0; }

private:
  void turn() {
    const qint64 now = clock_.nsecsElapsed(), queued = queuedNs(fd_);
    const qint64 gap = now - last_;
    wall_ = std::max(wall_, gap);
    own_ = std::max(own_, gap - std::max<qint64>(0, queued - lastQueued_));
    last_ = now;
    lastQueued_ = queued;
  }
  int fd_ = -1;
  QElapsedTimer clock_;
  qint64 last_ = 0, lastQueued_ = 0, wall_ = 0, own_ = 0;
};

// The longest time between two turns of the main thread's event loop since it was made, as a
// 1 ms timer on that thread sees it, and the time since it was made. `stop` takes the gap the
// last step left, up to the next turn, into account.
class LoopGaps {
public:
  LoopGaps() {
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { note(); });
    timer_.start(1);
  }
  qint64 elapsed() const { return clock_.elapsed(); }
  qint64 longest() const { return longest_; }
  void stop() {
    note();
    timer_.stop();
  }

private:
  void note() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = 0, longest_ = 0;
};

// Ends one pass of a start beside the window: the last gap taken, the pass timed, the object made
// for it let go with its deferred deletions, and `worst` raised to the pass's longest stall.
// False, with the run marked, when what the pass waited for (`shown`) did not come.
template <typename Made>
bool endStartPass(benchmark::State &state, LoopGaps &gaps, std::unique_ptr<Made> &made, bool shown,
                  const char *notShown, qint64 *worst) {
  gaps.stop();
  state.SetIterationTime(double(gaps.elapsed()) / 1000);
  made.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!shown) {
    state.SkipWithError(notShown);
    return false;
  }
  *worst = std::max(*worst, gaps.longest());
  return true;
}

} // namespace benchgoals
