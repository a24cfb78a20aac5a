// The real program on a call log of 1,000, 10,000 and 100,000 calls (QEL_BENCH_MILLION=1 adds a
// million): started with its main window (on an Xvfb of its own), its pages and the simulated
// modem, with the Record page opened once the window is up, and a missed call made into it
// through the simulator (it rings, and the caller hangs up); and a start on a 40 MB log with no
// page of it open. Timed from outside as a user's click waits: the program's D-Bus name is asked
// to reopen its window every 20 ms, and the longest round trip, less the time the program's main
// thread waited for a processor meanwhile and, while it was blocked, the time the X server's
// waited for one (the kernel's counts for those threads), is the longest stall from the first
// answer on, held to a goal of 100 ms (BenchGoals' fixed margin); the part of it from the ring on
// is said beside it. The process's resident memory is read from /proc at the end, and its peak
// with it.
#include "BenchGoals.h"
#include "BenchModemList.h"
#include "BenchProc.h"
#include "BenchReopen.h"
#include "BenchXServer.h"
#include "ListFile.h"
#include "Plist.h"
#include "PlistList.h"
#include "SimulatorControl.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <benchmark/benchmark.h>

namespace {

constexpr const char *kMissedNumber = "5550777";

// The bundle's ModemList folder copied, with a call log of `calls` records (a third of each kind).
// With `sameNumberOnce`, the settings keep one record per number and kind ("RecordSamePhoneOnce")
// and the log holds a missed call of the number the benchmark rings, half way in.
bool makeModemList(const QString &folder, int calls, bool sameNumberOnce = false) {
  if (!copyShippedModemList(folder))
    return false;
  if (sameNumberOnce) {
    const QString settingsPath = folder + QStringLiteral("/settings.plist");
    QVariantMap settings;
    if (!Plist::readDictionary(settingsPath, &settings))
      return false;
    settings.insert(QStringLiteral("RecordSamePhoneOnce"), true);
    if (!Plist::writeFile(settingsPath, settings))
      return false;
  }
  QVariantList records;
  records.reserve(calls);
  const QStringList kinds = {QStringLiteral("missedCall"), QStringLiteral("recivedCall"), QStringLiteral("dialedCall")};
  const QDateTime start(QDate(2020, 1, 1), QTime(8, 0), QTimeZone::utc());
  for (int i = 0; i < calls; ++i)
    records << QVariantMap{
        {QStringLiteral("mobilephone"), QStringLiteral("+4930%1").arg(i % 20000, 8, 10, QLatin1Char('0'))},
        {QStringLiteral("date"), start.addSecs(qint64(i) * 600)},
        {QStringLiteral("calltime"), QStringLiteral("00:01:%1").arg(i % 60, 2, 10, QLatin1Char('0'))},
        {QStringLiteral("callType"), kinds.at(i % 3)}};
  if (sameNumberOnce && calls > 0)
    records[calls / 2] = QVariantMap{{QStringLiteral("mobilephone"), QString::fromLatin1(kMissedNumber)},
                                     {QStringLiteral("date"), start},
                                     {QStringLiteral("callType"), QStringLiteral("missedCall")}};
  return Plist::writeFile(folder + QStringLiteral("/callRecordData.plist"), records);
}

class Observer {
public:
  Observer(QString ui, QString be, qint64 pid, qint64 xPid)
      : ui_(std::move(ui)), be_(std::move(be)), pid_(pid), xPid_(xPid) {}

  // One reopen asked and answered: its round trip less the main thread's wait for a processor,
  // and, of the time it was blocked, the X server's wait for one (the reopen asks the X server
  // for the window's state, and a server starved by the machine's load is no step of the
  // program's), taken into the longest once the program answers at all.
  void ping() {
    const ReopenTrip trip = askReopen(ui_, pid_, [this] { return mainThreadTimes(xPid_).queued; });
    if (!trip.answered)
      return;
    // The first answer waited for the window to be built (the name is taken before it): the
    // program's start is timed by bench_startup; this one times what follows.
    if (!answered_) {
      answered_ = true;
      return;
    }
    const double own = trip.ownMs;
    longestWallMs_ = std::max(longestWallMs_, trip.wallMs());
    if (own > longestOwnMs_) {
      longestOwnMs_ = own;
      longestOwnQueuedMs_ = trip.queuedMs;
    }
    if (ringing_)
      longestSinceRingMs_ = std::max(longestSinceRingMs_, own);
  }

  QVariantList simulator(const char *method, const QVariantList &args = {}) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        be_, QStringLiteral("/Simulator"), QStringLiteral("org.qel.vArivevorer.Simulator"), QLatin1String(method));
    call.setArguments(args);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QVariantList();
  }

  int ringingCaller() const {
    const QVariantList reply = simulator("Callers");
    if (reply.isEmpty())
      return -1;
    QList<SimCaller> callers;
    reply.first().value<QDBusArgument>() >> callers;
    for (const SimCaller &c : callers)
      if (c.number == QLatin1String(kMissedNumber))
        return c.id;
    return -1;
  }

  bool answered() const { return answered_; }
  void ringing() { ringing_ = true; }
  double longestSinceRingMs() const { return longestSinceRingMs_; }
  double longestOwnMs() const { return longestOwnMs_; }
  double longestOwnQueuedMs() const { return longestOwnQueuedMs_; }
  double longestWallMs() const { return longestWallMs_; }

private:
  QString ui_, be_;
  qint64 pid_, xPid_;
  bool answered_ = false, ringing_ = false;
  double longestOwnMs_ = 0, longestOwnQueuedMs_ = 0, longestWallMs_ = 0, longestSinceRingMs_ = 0;
};

// One run of the program on the ModemList folder, opening `startPage` (none: the window's own
// first page), until a missed call rang into it is in the log file and a second has passed.
struct Run {
  const char *missing = nullptr; // the work that did not happen
  double own = 0, ownQueued = 0, wall = 0, sinceRing = 0, rssMb = 0, peakMb = 0;
  qint64 sizeBefore = 0, sizeAfter = 0;
  quint64 inodeBefore = 0, inodeAfter = 0;

  // The worst of the runs so far, figure by figure.
  void keepWorst(const Run &run) {
    if (run.own >= own) {
      own = run.own;
      ownQueued = run.ownQueued;
    }
    wall = std::max(wall, run.wall);
    sinceRing = std::max(sinceRing, run.sinceRing);
    rssMb = std::max(rssMb, run.rssMb);
    peakMb = std::max(peakMb, run.peakMb);
  }
  void report(benchmark::State &state) const {
    state.counters["longest_stall_ms"] = wall;
    state.counters["longest_own_stall_ms"] = own;
    state.counters["missed_call_stall_ms"] = sinceRing;
    state.counters["rss_MB"] = rssMb;
    state.counters["peak_rss_MB"] = peakMb;
  }
};

// The bundle run: this build's, or another build's for a figure to compare with
// (QEL_BENCH_BUNDLE_DIR).
QString bundleDir() {
  const QString other = qEnvironmentVariable("QEL_BENCH_BUNDLE_DIR");
  return other.isEmpty() ? testsupport::buildBundlePath() : other;
}

Run runProgram(const XServer &x, const QTemporaryDir &home, const QString &modemList, const QString &startPage) {
  Run run;
  const QString logPath = modemList + QStringLiteral("/callRecordData.plist");
  const QString ui = testsupport::uniqueBusName(QStringLiteral("benchui"));
  const QString be = testsupport::uniqueBusName(QStringLiteral("benchbe"));
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QEL_UI_BUS_NAME"), ui);
  env.insert(QStringLiteral("QEL_BACKEND_BUS_NAME"), be);
  env.insert(QStringLiteral("QEL_BUNDLE_DIR"), bundleDir());
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("QEL_MODEMLIST_DIR"), modemList);
  env.insert(QStringLiteral("QEL_SCENARIO"), QStringLiteral("sim-ready"));
  if (!startPage.isEmpty())
    env.insert(QStringLiteral("QEL_START_PAGE"), startPage);
  if (x.display().isEmpty()) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  } else {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
  }
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(bundleDir() + QStringLiteral("/bin/connection-manager"), {});
  if (!program.waitForStarted(10000)) {
    run.missing = "the program did not start";
    return run;
  }
  Observer observer(ui, be, program.processId(), x.display().isEmpty() ? 0 : x.pid());
  run.sizeBefore = QFileInfo(logPath).size();
  run.inodeBefore = ListFile::identityOf(logPath).inode;
  QElapsedTimer clock;
  clock.start();
  // Rings until the modem takes the call, hangs it up once it has rung a moment, and waits for
  // the log to take the missed call; a ring the window was not ready for is rung again.
  enum { Ring, Ringing, Logged } step = Ring;
  qint64 stepAt = 0, loggedAt = 0;
  int caller = -1;
  while (clock.elapsed() < 600000 && program.state() == QProcess::Running) {
    const qint64 turn = clock.elapsed();
    observer.ping();
    if (observer.answered()) {
      if (step == Ring && turn - stepAt > 500) {
        if (observer.simulator("Ring", {QString::fromLatin1(kMissedNumber)}).value(0).toBool()) {
          step = Ringing;
          stepAt = clock.elapsed();
          observer.ringing();
        }
      } else if (step == Ringing && clock.elapsed() - stepAt > 1000) {
        caller = observer.ringingCaller();
        if (caller >= 0)
          observer.simulator("RemoteHangup", {caller});
        step = Ring;
        stepAt = clock.elapsed();
      }
      if (step != Logged && QFileInfo(logPath).size() > run.sizeBefore) {
        step = Logged;
        loggedAt = clock.elapsed();
      }
      // A second at rest after the call was logged: what the arrival left the window is timed.
      if (step == Logged && clock.elapsed() - loggedAt > 1000)
        break;
    }
    const qint64 next = turn + 20 - clock.elapsed();
    if (next > 0)
      QThread::msleep(quint64(next));
  }
  const qint64 pid = program.processId();
  run.rssMb = double(statusKb(pid, "VmRSS:")) / 1024.0;
  run.peakMb = double(statusKb(pid, "VmHWM:")) / 1024.0;
  program.terminate();
  if (!program.waitForFinished(20000)) {
    program.kill();
    program.waitForFinished(5000);
  }
  if (step != Logged) {
    run.missing = "the missed call was not logged";
    return run;
  }
  run.sizeAfter = QFileInfo(logPath).size();
  run.inodeAfter = ListFile::identityOf(logPath).inode;
  run.own = observer.longestOwnMs();
  run.ownQueued = observer.longestOwnQueuedMs();
  run.wall = observer.longestWallMs();
  run.sinceRing = observer.longestSinceRingMs();
  return run;
}

// The records of the log on disk, or nothing (workMissing said why).
QVariantList logOnDisk(benchmark::State &state, const QString &logPath) {
  QVariant onDisk;
  if (Plist::readList(logPath, &onDisk) != Plist::ListRead::Read) {
    benchgoals::workMissing(state, "the log on disk does not read");
    return {};
  }
  return onDisk.toList();
}

void BM_RecordPageInTheWindow(benchmark::State &state) {
  if (!QDBusConnection::sessionBus().isConnected()) {
    state.SkipWithError("no session bus");
    return;
  }
  const int calls = int(state.range(0));
  QTemporaryDir home;
  const QString modemList = home.filePath(QStringLiteral("ModemList"));
  if (!makeModemList(modemList, calls)) {
    benchgoals::workMissing(state, "cannot make the ModemList folder");
    return;
  }
  const QString logPath = modemList + QStringLiteral("/callRecordData.plist");
  state.counters["log_MB"] = double(QFileInfo(logPath).size()) / 1048576.0;
  XServer x;
  if (!x.start())
    std::printf("  no Xvfb: the window is drawn offscreen\n");
  Run worst;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    const Run run = runProgram(x, home, modemList, QStringLiteral("Record"));
    state.SetIterationTime(double(clock.elapsed()) / 1000.0);
    if (run.missing) {
      benchgoals::workMissing(state, run.missing);
      break;
    }
    if (logOnDisk(state, logPath).size() < calls + 1) {
      benchgoals::workMissing(state, "the log on disk lacks the missed call");
      break;
    }
    worst.keepWorst(run);
  }
  worst.report(state);
  benchgoals::ownStallAtMost(state, "Record page and a missed call: longest stall, own (ms)", worst.own, 100,
                             worst.ownQueued);
}

// A start on a 40 MB call log with no page of the log open, the log keeping one record per number
// ("RecordSamePhoneOnce"), and a missed call of a number the log holds: the start holds the
// window no longer than any step, and the call costs one record on the disk (the file is not
// written again: same inode, one record longer), the older record of that number gone.
void BM_StartWithLongLogInTheWindow(benchmark::State &state) {
  if (!QDBusConnection::sessionBus().isConnected()) {
    state.SkipWithError("no session bus");
    return;
  }
  // Sized from a first try: the records' texts differ in length.
  constexpr qint64 kLogBytes = qint64(40) << 20;
  QTemporaryDir home;
  const QString modemList = home.filePath(QStringLiteral("ModemList"));
  int calls = 160000;
  for (int attempt = 0; attempt < 2; ++attempt) {
    QDir(modemList).removeRecursively();
    if (!makeModemList(modemList, calls, true)) {
      benchgoals::workMissing(state, "cannot make the ModemList folder");
      return;
    }
    const qint64 size = QFileInfo(modemList + QStringLiteral("/callRecordData.plist")).size();
    if (size >= kLogBytes)
      break;
    calls = int(double(calls) * double(kLogBytes) / double(std::max<qint64>(1, size))) + 100;
  }
  const QString logPath = modemList + QStringLiteral("/callRecordData.plist");
  state.counters["log_MB"] = double(QFileInfo(logPath).size()) / 1048576.0;
  XServer x;
  if (!x.start())
    std::printf("  no Xvfb: the window is drawn offscreen\n");
  Run worst;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    const Run run = runProgram(x, home, modemList, QString());
    state.SetIterationTime(double(clock.elapsed()) / 1000.0);
    if (run.missing) {
      benchgoals::workMissing(state, run.missing);
      break;
    }
    worst.keepWorst(run);
    const QVariantList records = logOnDisk(state, logPath);
    qsizetype missed = 0;
    for (const QVariant &r : records)
      if (r.toMap().value(QStringLiteral("mobilephone")).toString() == QLatin1String(kMissedNumber))
        ++missed;
    if (records.size() != calls || missed != 1 ||
        records.last().toMap().value(QStringLiteral("mobilephone")).toString() != QLatin1String(kMissedNumber)) {
      benchgoals::workMissing(state, "the log on disk does not hold the missed call in place of the older one");
      break;
    }
    const qint64 grown = run.sizeAfter - run.sizeBefore;
    state.counters["written_whole"] = run.inodeAfter != run.inodeBefore ? 1 : 0;
    state.counters["grown_bytes"] = double(grown);
    if (run.inodeAfter != run.inodeBefore || grown > 1024) {
      std::printf("  the missed call wrote the log whole (inode %llu -> %llu, %lld bytes more)\n",
                  static_cast<unsigned long long>(run.inodeBefore), static_cast<unsigned long long>(run.inodeAfter),
                  static_cast<long long>(grown));
      benchgoals::workMissing(state, "the missed call cost more than one record on the disk");
      break;
    }
  }
  worst.report(state);
  benchgoals::ownStallAtMost(state, "start on a 40 MB log and a missed call: longest stall, own (ms)", worst.own, 100,
                             worst.ownQueued);
}
BENCHMARK(BM_StartWithLongLogInTheWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void sizes(benchmark::internal::Benchmark *b) {
  b->Arg(1000)->Arg(10000)->Arg(100000);
  if (qEnvironmentVariableIntValue("QEL_BENCH_MILLION"))
    b->Arg(1000000);
}
BENCHMARK(BM_RecordPageInTheWindow)->Apply(sizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  return benchgoals::runBenchmarks(&argc, argv);
}
