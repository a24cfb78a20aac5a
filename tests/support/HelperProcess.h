// Helper programs a test starts (a private bus, a fake service, an X server) are waited for as long
// as they work towards what the test needs, not as long as a clock allows: on a busy machine a
// start is slow because the process gets its turns seldom, and a fixed ceiling then fails a test
// that nothing was wrong with. Only a process that ended, or that did nothing for a whole ceiling,
// ends the wait.
#pragma once

#include "TestSupport.h"

#include <QProcess>
#include <QString>
#include <functional>

namespace testsupport {

// Waits until `ready`, for as long as `p` works towards it: it ends the wait only when `p` has
// ended, or when neither it nor anything it started has used processor time or waited for the
// disk for a whole ceiling (it hangs). A launcher (a version manager's shim) that sleeps while the
// children it started do the work counts as working. The verdict is taken on as many samples as
// the ceiling has seconds, each after a second of this thread's own event handling, so that a test
// starved of its turns reads what the process wrote before it judges it idle. Answers `ready`.
bool whileItWorks(QProcess &p, const std::function<bool()> &ready, int idleCeilingMs = kBusyCeilingMs);

// Whether the process `pid` or any of its descendants has run since `*used` was read (their
// processor time grew, with that of the children they reaped), or has a thread runnable or
// waiting for the disk now; `*used` gets their processor time.
bool processWorking(qint64 pid, qint64 *used);

// Ends a helper at a test's end: asked first (SIGTERM), then killed. Answers whether it ended.
bool stopHelper(QProcess &p);

// What a helper that did not come up said: its exit and the end of its error output.
QString helperEnd(QProcess &p);

// A D-Bus daemon of the test's own: what a test does on it touches nobody else.
class PrivateBus {
public:
  PrivateBus() = default;
  PrivateBus(const PrivateBus &) = delete;
  PrivateBus &operator=(const PrivateBus &) = delete;
  ~PrivateBus();

  // Answers why the bus did not come up, empty when it listens at address().
  QString start();
  const QString &address() const { return address_; }
  QProcess &process() { return daemon_; }

private:
  QProcess daemon_;
  QString address_;
};

} // namespace testsupport
