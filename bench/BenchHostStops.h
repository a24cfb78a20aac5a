#pragma once
// On a virtual machine whose host takes a processor away without telling the guest (no steal
// time in /proc/stat), the guest's kernel charges the whole stop to the thread that was on that
// processor: a thread's running time (schedstat) then holds stretches, often about 100 ms, in
// which it executed nothing, and an idle event loop "runs" as long as a pass over a long list.
// A software clock that samples a thread every millisecond fires only while a processor really
// executes it, so its samples tell the thread's work from such stops. Where the kernel does not
// let us sample (a user without the right to watch kernel time), nothing is told apart and the
// running time is taken as the kernel counts it.
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <linux/perf_event.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace benchgoals {

class ExecutionSamples {
public:
  static constexpr qint64 kPeriodNs = 1000000;

  // `tid` 0 samples the calling thread; another process's thread needs the right to trace it.
  // The ring holds `dataPages` pages of 512 samples: enough for the time between two looks.
  explicit ExecutionSamples(pid_t tid = 0, size_t dataPages = 64) {
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_SOFTWARE;
    attr.config = PERF_COUNT_SW_CPU_CLOCK;
    attr.sample_period = quint64(kPeriodNs);
    fd_ = int(::syscall(SYS_perf_event_open, &attr, tid, -1, -1, PERF_FLAG_FD_CLOEXEC));
    if (fd_ < 0)
      return;
    mapped_ = (dataPages + 1) * size_t(::sysconf(_SC_PAGESIZE));
    void *map = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    page_ = static_cast<perf_event_mmap_page *>(map);
    last_ = head();
  }
  ~ExecutionSamples() {
    if (page_)
      ::munmap(page_, mapped_);
    if (fd_ >= 0)
      ::close(fd_);
  }
  ExecutionSamples(const ExecutionSamples &) = delete;
  ExecutionSamples &operator=(const ExecutionSamples &) = delete;

  bool available() const { return page_ != nullptr; }

  // The time the thread was seen executing since the last call, in ns.
  qint64 seenSinceLast() {
    if (!page_)
      return 0;
    const quint64 now = head();
    // A sample asks for no fields, so each is a bare record header. The ring is emptied at every
    // look and is made large enough for what a thread runs between two, so none is dropped for
    // want of room.
    const qint64 samples = qint64((now - last_) / sizeof(perf_event_header));
    __atomic_store_n(&page_->data_tail, now, __ATOMIC_RELEASE);
    last_ = now;
    return samples * kPeriodNs;
  }

  // Of `ranNs` the kernel counted, the part no sample saw: the host's stop, not the thread's
  // work. Two periods' slack cover a sample due at either edge.
  qint64 stoppedOf(qint64 ranNs, qint64 seenNs) const {
    return available() ? std::max<qint64>(0, ranNs - seenNs - 2 * kPeriodNs) : 0;
  }

private:
  quint64 head() const { return __atomic_load_n(&page_->data_head, __ATOMIC_ACQUIRE); }

  int fd_ = -1;
  size_t mapped_ = 0;
  perf_event_mmap_page *page_ = nullptr;
  quint64 last_ = 0;
};

// A gap of the watched thread, split: the time it ran, the time it waited for a processor (the
// host's stops among it) and the rest, blocked. `ranNs` and `queuedNs` are the kernel's counts
// over the gap; `samples` are asked what they saw since they were last asked.
struct GapSplit {
  qint64 ran = 0, queued = 0, stopped = 0, blocked = 0;
};
inline GapSplit splitGap(qint64 gapNs, qint64 ranNs, qint64 queuedNs, ExecutionSamples &samples) {
  GapSplit split;
  const qint64 counted = std::clamp<qint64>(ranNs, 0, gapNs);
  split.stopped = samples.stoppedOf(counted, samples.seenSinceLast());
  split.ran = counted - split.stopped;
  split.queued = std::clamp<qint64>(queuedNs + split.stopped, 0, gapNs);
  split.blocked = std::max<qint64>(0, gapNs - split.queued - split.ran);
  return split;
}

} // namespace benchgoals
