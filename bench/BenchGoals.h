#pragma once
// What the benchmarks guard: each states its goals, and a run that misses one, or whose work did
// not happen, ends with a non-zero status (main answers benchgoals::status()).
//
// The main thread's stalls are found in wall-clock time: a timer on it is served every
// millisecond, and a time between two of its turns is what a user would see frozen. What a stall
// goal holds is the main thread's own running time in such a gap, as the kernel counts it
// (/proc/thread-self/schedstat: the time it ran on a processor), to the goal itself, with no
// margin: the work the program did while the window did not answer. A busy machine stretches the
// gap (the thread waits for a processor, or for a thread or process the machine has not run yet)
// but not the work, so load alone cannot fail a goal, and a real fault (a pass over a whole list
// on the main thread) fails it at any load. On a virtual machine whose host stops a processor
// unseen, the kernel counts the stop as running: the running time no execution sample saw is
// counted as a wait for a processor instead (BenchHostStops.h). Said beside each goal: the gap as
// the clock saw it, the time the thread waited for a processor in it, and the time it was blocked
// (a lock, the disk, another process), for a reader to tell a busy machine, or a wait on the disk, from the
// program's work. Goals that compare two sizes or a before and after take both from the same run.
#include "BenchHostStops.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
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
// Offscreen, unless the caller chose a platform.
inline void offscreenUnlessChosen() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The run of a benchmark program: the benchmarks its command line names, then the status their
// goals left.
inline int runBenchmarks(int *argc, char **argv) {
  benchmark::Initialize(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return status();
}

// Google Benchmark aborts the whole program on a timer call once a run has failed; a loop that
// times part of each iteration goes through these, so that a run whose work went missing finishes
// its iteration (and its clean-up) and ends as a failure.
inline void pause(benchmark::State &state) {
  if (!state.error_occurred())
    state.PauseTiming();
}
inline void resume(benchmark::State &state) {
  if (!state.error_occurred())
    state.ResumeTiming();
}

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

// A stall goal holds the main thread's running time to the goal itself: no margin.
constexpr double kStallMargin = 1.0;

// The limit a stall goal of `goalMs` is held to.
inline double stallLimit(double goalMs) {
  return goalMs * kStallMargin;
}

// The same machine at this moment, said beside each stall goal so that a reader can tell a busy
// machine: a bare main-thread step (a fixed piece of the work the lists cost: small maps made,
// read and let go of) timed in wall-clock time, the median of several, and the longest gap of an
// idle event loop. Neither moves the limit: it is the goal.
class Baseline {
public:
  static constexpr double kRestStepMs = 0.7;

  Baseline() {
    double steps[7];
    for (double &step : steps) {
      QElapsedTimer clock;
      clock.start();
      bareStep();
      step = double(clock.nsecsElapsed()) / 1e6;
    }
    std::sort(std::begin(steps), std::end(steps));
    stepMs_ = steps[std::size(steps) / 2];
    QEventLoop loop;
    QTimer tick, end;
    QElapsedTimer clock;
    qint64 last = 0;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      idleGapNs_ = std::max(idleGapNs_, now - last);
      last = now;
    });
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    clock.start();
    tick.start();
    end.start(200);
    loop.exec();
  }
  double stepMs() const { return stepMs_; }
  double idleGapMs() const { return double(idleGapNs_) / 1e6; }
  // How much slower than at rest the machine runs the bare step now (at least 1): said, not used.
  double slowdown() const { return std::max(1.0, stepMs_ / kRestStepMs); }
  // The limit of a stall goal of `goalMs`: the same on every machine and at every load.
  double limit(double goalMs) const { return stallLimit(goalMs); }

private:
  static void bareStep() {
    QVariantList list;
    list.reserve(2000);
    for (int n = 0; n < 2000; ++n)
      list.append(QVariantMap{{QStringLiteral("text"), QStringLiteral("Message %1 at seven").arg(n)},
                              {QStringLiteral("stat"), n % 3},
                              {QStringLiteral("index"), n}});
    qint64 sum = 0;
    for (const QVariant &v : std::as_const(list))
      sum += v.toMap().value(QStringLiteral("index")).toInt();
    volatile qint64 keep = sum;
    (void)keep;
  }
  double stepMs_ = 0;
  qint64 idleGapNs_ = 0;
};

// A stall of the main thread's running time `valueMs` against a goal of `goalMs`, held to it;
// said either way, and a miss fails the run. `queuedMs`, when given, is the time the thread
// waited for a processor in that stall, said beside it.
inline bool ownStallAtMost(benchmark::State &state, const char *what, double valueMs, double goalMs,
                           double queuedMs = -1) {
  const double limit = stallLimit(goalMs);
  const bool met = valueMs <= limit;
  std::printf("  goal %-52s %10.2f <= %10.2f  %s (main thread running, ms)\n", what, valueMs, limit,
              met ? "met" : "MISSED");
  if (queuedMs >= 0) {
    std::printf("       ... and waiting for a processor meanwhile: %.2f ms\n", queuedMs);
    state.counters["stall_queued_ms"] = queuedMs;
  }
  std::fflush(stdout);
  if (!met) {
    failedFlag() = true;
    state.counters["missed"] += 1;
  }
  return met;
}

// The same, with the machine's bare step said beside it (see `Baseline`).
inline bool stallAtMost(benchmark::State &state, const char *what, double valueMs, double restMs,
                        const Baseline &baseline, double queuedMs = -1) {
  std::printf("  (bare step %.2f ms, %.1fx the machine at rest; idle gap %.1f ms)\n", baseline.stepMs(),
              baseline.slowdown(), baseline.idleGapMs());
  static const bool sampled = ExecutionSamples().available();
  if (!sampled)
    std::printf("  (the kernel refused execution sampling: a host's stops count as running)\n");
  state.counters["bare_step_ms"] = baseline.stepMs();
  return ownStallAtMost(state, what, valueMs, restMs, queuedMs);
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

// Nanoseconds the calling thread has run on a processor and waited for one while it could run.
struct SchedTimes {
  qint64 run = 0, queued = 0;
};
inline SchedTimes schedTimes(int fd) {
  char buffer[128];
  const ssize_t n = fd < 0 ? -1 : ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0)
    return {};
  buffer[n] = '\0';
  unsigned long long run = 0, wait = 0;
  return std::sscanf(buffer, "%llu %llu", &run, &wait) == 2 ? SchedTimes{qint64(run), qint64(wait)} : SchedTimes{};
}

// The time threads have waited for a processor since the last look, summed (a thread that
// appeared since counts from its start): this process's other threads, or, given a process id,
// every thread of that process (the backend's, beside this program's); a negative one, none.
// With `Caller::Counted` the calling thread counts too. With `HostStops::Counted` each thread is
// also sampled (BenchHostStops.h) and its running time no sample saw counts as a wait: a request
// that crosses several threads and processes meets the host's stops on any of them.
class OthersQueued {
public:
  enum class Caller { Left, Counted };
  enum class HostStops { Left, Counted };
  OthersQueued() = default;
  explicit OthersQueued(qint64 pid, Caller caller = Caller::Left, HostStops stops = HostStops::Left)
      : pid_(pid), caller_(caller), stops_(stops) {}
  ~OthersQueued() {
    for (const auto &[tid, seen] : seen_)
      ::close(seen.fd);
  }
  OthersQueued(const OthersQueued &) = delete;
  OthersQueued &operator=(const OthersQueued &) = delete;

  qint64 sinceLast() {
    if (pid_ < 0)
      return 0;
    const bool ownProcess = pid_ <= 0 || pid_ == qint64(::getpid());
    const long self = ownProcess && caller_ == Caller::Left ? long(::gettid()) : 0;
    const QByteArray tasks = pid_ > 0 ? "/proc/" + QByteArray::number(pid_) + "/task" : QByteArray("/proc/self/task");
    qint64 sum = 0;
    std::map<long, Seen> now;
    if (DIR *dir = ::opendir(tasks.constData())) {
      while (const dirent *entry = ::readdir(dir)) {
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        if (tid <= 0 || tid == self)
          continue;
        auto it = seen_.find(tid);
        Seen seen;
        bool fresh = false;
        if (it != seen_.end()) {
          seen = std::move(it->second);
          seen_.erase(it);
        } else {
          const QByteArray path = tasks + '/' + QByteArray::number(qlonglong(tid)) + "/schedstat";
          seen.fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
          if (seen.fd < 0)
            continue;
          // A small ring: looks come at least every few seconds of a thread's running.
          if (stops_ == HostStops::Counted)
            seen.samples = std::make_unique<ExecutionSamples>(pid_t(tid), 16);
          fresh = true;
        }
        const SchedTimes times = schedTimes(seen.fd);
        sum += std::max<qint64>(0, times.queued - seen.queued);
        // A thread's stops are told from the moment it is sampled.
        if (seen.samples && !fresh)
          sum += seen.samples->stoppedOf(std::max<qint64>(0, times.run - seen.run), seen.samples->seenSinceLast());
        seen.queued = times.queued;
        seen.run = times.run;
        now.emplace(tid, std::move(seen));
      }
      ::closedir(dir);
    }
    for (const auto &[tid, gone] : seen_)
      ::close(gone.fd);
    seen_ = std::move(now);
    return sum;
  }

private:
  struct Seen {
    int fd = -1;
    qint64 queued = 0, run = 0;
    std::unique_ptr<ExecutionSamples> samples;
  };
  qint64 pid_ = 0;
  Caller caller_ = Caller::Left;
  HostStops stops_ = HostStops::Left;
  std::map<long, Seen> seen_;
};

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
    lastSched_ = schedTimes(fd_);
    samples_.seenSinceLast();
    others_.sinceLast();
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
  // The longest stall as the clock saw it, in ms.
  double wallMs() const { return double(wall_) / 1e6; }
  // The stall in which the main thread ran longest: its running time (what the goal holds), and
  // in the same gap the time it waited for a processor and the time it was blocked (a lock, the
  // disk, another process).
  double ownMs() const { return double(own_) / 1e6; }
  double ownRunMs() const { return ownMs(); }
  double ownQueuedMs() const { return double(ownQueued_) / 1e6; }
  // Of that wait, the host's stops the kernel had counted as running.
  double ownHostStoppedMs() const { return double(ownStopped_) / 1e6; }
  double ownBlockedMs() const { return double(ownBlocked_) / 1e6; }
  // Of that time blocked, what the program's other threads waited for a processor meanwhile.
  double ownBlockedOnQueuedMs() const { return double(ownHeldByQueued_) / 1e6; }
  void reset() { wall_ = own_ = ownQueued_ = ownStopped_ = ownBlocked_ = ownHeldByQueued_ = 0; }

private:
  void turn() {
    const qint64 now = clock_.nsecsElapsed();
    const SchedTimes sched = schedTimes(fd_);
    const qint64 gap = now - last_;
    wall_ = std::max(wall_, gap);
    const auto [ran, queued, stopped, blocked] =
        splitGap(gap, sched.run - lastSched_.run, sched.queued - lastSched_.queued, samples_);
    // Blocked while the program's other threads waited for a processor: a lock held by one the
    // machine has not run yet (said, not held: on a busy machine a moment's hold grows long).
    const qint64 heldByQueued = std::min(blocked, others_.sinceLast());
    if (ran > own_) {
      own_ = ran;
      ownQueued_ = queued;
      ownStopped_ = stopped;
      ownBlocked_ = blocked;
      ownHeldByQueued_ = heldByQueued;
    }
    last_ = now;
    lastSched_ = sched;
  }
  int fd_ = -1;
  QElapsedTimer clock_;
  SchedTimes lastSched_;
  OthersQueued others_;
  ExecutionSamples samples_;
  qint64 last_ = 0, wall_ = 0, own_ = 0, ownQueued_ = 0, ownStopped_ = 0, ownBlocked_ = 0, ownHeldByQueued_ = 0;
};

// The main thread's longest running time in one stall a probe saw, held to a goal of `restMs` as
// `stallAtMost` holds it; what the stall was made of is said with it.
inline bool stallAtMost(benchmark::State &state, const char *what, const StallProbe &probe, double restMs,
                        const Baseline &baseline) {
  std::printf("  stall: %.2f ms running, %.2f ms waiting for a processor (%.2f of it the host's stops), %.2f ms "
              "blocked (%.2f of it while the program's other threads waited for one); %.2f ms as the clock saw the "
              "longest\n",
              probe.ownMs(), probe.ownQueuedMs(), probe.ownHostStoppedMs(), probe.ownBlockedMs(),
              probe.ownBlockedOnQueuedMs(), probe.wallMs());
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["stall_ms"] = probe.wallMs();
  state.counters["stall_blocked_ms"] = probe.ownBlockedMs();
  return stallAtMost(state, what, probe.ownMs(), restMs, baseline, probe.ownQueuedMs());
}

// For StallProbe::run: done once the event loop has turned `turns` times after the step, so that
// what the step left to the window (a repaint, posted work) is timed with it.
inline std::function<bool()> afterTurns(int turns) {
  auto left = std::make_shared<int>(turns);
  return [left] { return (*left)-- <= 0; };
}

// The longest time between two turns of the main thread's event loop since it was made, as a
// 1 ms timer on that thread sees it, and the time since it was made. `stop` takes the gap the
// last step left, up to the next turn, into account. `longest` is the thread's running time in
// the gap it ran longest in (what a stall goal holds, as StallProbe counts it), `longestQueued`
// its wait for a processor in that gap, `longestWall` the clock's longest gap.
class LoopGaps {
public:
  LoopGaps() : fd_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {
    clock_.start();
    lastSched_ = schedTimes(fd_);
    samples_.seenSinceLast();
    QObject::connect(&timer_, &QTimer::timeout, [this] { note(); });
    timer_.start(1);
  }
  ~LoopGaps() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  LoopGaps(const LoopGaps &) = delete;
  LoopGaps &operator=(const LoopGaps &) = delete;
  qint64 elapsed() const { return clock_.elapsed(); }
  qint64 longest() const { return longestOwn_ / 1000000; }
  double longestQueuedMs() const { return double(longestOwnQueued_) / 1e6; }
  qint64 longestWall() const { return longestWall_ / 1000000; }
  void stop() {
    note();
    timer_.stop();
  }

private:
  void note() {
    const qint64 now = clock_.nsecsElapsed();
    const SchedTimes sched = schedTimes(fd_);
    const qint64 gap = now - last_;
    const GapSplit split = splitGap(gap, sched.run - lastSched_.run, sched.queued - lastSched_.queued, samples_);
    longestWall_ = std::max(longestWall_, gap);
    if (split.ran > longestOwn_) {
      longestOwn_ = split.ran;
      longestOwnQueued_ = split.queued;
    }
    last_ = now;
    lastSched_ = sched;
  }
  int fd_ = -1;
  QElapsedTimer clock_;
  QTimer timer_;
  SchedTimes lastSched_;
  ExecutionSamples samples_;
  qint64 last_ = 0, longestWall_ = 0, longestOwn_ = 0, longestOwnQueued_ = 0;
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
