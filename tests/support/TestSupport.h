#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <functional>

namespace testsupport {

// The sanitizer build walks the long-list roads with smaller lists, within a test's time.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAsan = true;
#else
inline constexpr bool kUnderAsan = false;
#endif
#else
inline constexpr bool kUnderAsan = false;
#endif

// Runs the event loop until `done` answers true or `timeoutMs` passes. The default ceiling is
// what the normal build needs beside twice its cores' work in busy loops; the sanitizer build
// runs some three times slower (a flood of 200 packages, each a reload of every list, took over
// 30 s at a load of 80 on eight cores), and its ceilings are three times as long, as its tests'
// own are (cmake/QelTargets.cmake). A wait that holds ends as soon as it does, so only a failure
// costs the whole ceiling.
inline constexpr int kBusyCeilingMs = kUnderAsan ? 90000 : 30000;
// A whole run of the real program, from its start through its quit, beside the same busy loops:
// at a load of 50 on eight cores one start alone took over 20 s.
inline constexpr int kProgramRunCeilingMs = 4 * kBusyCeilingMs;

bool waitUntil(const std::function<bool()> &done, int timeoutMs = kBusyCeilingMs);

// Every event posted to this thread before the call has been handled: a call queued behind them
// has run. The check that nothing followed an action comes after this, not after a pause.
bool drainPosted();
// Every timer of this thread that was started before the call and runs out within `ms` has run
// out and its handler has run (with what it posted): a timer of our own started now and due later
// than any of them has fired, and timers fire in the order they fall due. For a check that a
// timer the program runs did nothing, however slow the machine.
bool outlastTimers(int ms);

// Bus names unique to this test process and a counter, so parallel tests never meet.
QString uniqueBusName(const QString &role);
// Points QEL_OPERATOR_URL of this process (and so of the backends it starts) at a loopback port
// that was free a moment ago, so that tests side by side each meet their own operator server.
// Answers the address.
QString useFreeOperatorAddress();

// The bundle the build produced (bin/, Resources/, PlugIns/).
QString buildBundlePath();
// A file of the checkout, by its path relative to the checkout's root.
QString sourcePath(const QString &relative);

// Writes `dict` as a plist file, creating folders; answers the path.
QString writePlist(const QString &path, const QVariantMap &dict);

// The two property lists that once walked around the nesting check in front of libplist and took
// the program down at every start: 200,000 nested arrays behind a '<' in an attribute, and behind
// a '[' quoted in the document type whose "]>" hides in a closing comment. Any reader of them
// must refuse them as damaged.
QList<QByteArray> disguisedDeepPlists();

// A backend process (the real vArivevorer) on names of its own, stopped on destruction.
class BackendProcess {
public:
  BackendProcess(const QString &uiName, const QString &backendName, const QString &scenarioPath = {});
  ~BackendProcess();
  // The backend's ModemList folder (where its lists live), as the program passes it. Without one
  // set here or in the environment it gets a folder of its own, so that no test writes into the
  // build's bundle or meets another test's lists there.
  void setModemList(const QString &folder) { modemList_ = folder; }
  bool start();
  bool waitForName();
  const QString &backendName() const { return backendName_; }
  QProcess &process() { return process_; }
  // Calls a method of the simulator's control interface and answers the reply's arguments.
  QVariantList control(const QString &method, const QVariantList &args = {}) const;
  // The packages the backend received, oldest first.
  QByteArrayList received() const;
  // How many packages of this pair the modem received.
  int receivedCount(int major, int minor) const;

private:
  QString uiName_, backendName_, scenario_, modemList_;
  QTemporaryDir ownModemList_;
  QProcess process_;
};

// A figure of this process's /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when not there.
qint64 ownStatusKb(const char *key);
// Sets this process's peak resident memory (VmHWM) back to what it holds now (Linux 4.0 on);
// false when the kernel does not.
bool resetOwnPeak();

} // namespace testsupport
