// The real program on a call log of 1,000, 10,000 and 100,000 calls (QEL_BENCH_MILLION=1 adds a
// million): started with its main window (on an Xvfb of its own), its pages and the simulated
// modem, with the Record page opened once the window is up, and a missed call made into it
// through the simulator (it rings, and the caller hangs up). Timed from outside as a user's click
// waits: the program's D-Bus name is asked to reopen its window every 20 ms, and the longest round
// trip, less the time the program's main thread waited for a processor meanwhile (the kernel's
// count for that thread), is the longest stall from the first answer on, held to a goal of 100 ms
// (BenchGoals' fixed margin); the part of it from the ring on is said beside it. The process's
// resident memory is read from /proc at the end, and its peak with it.
#include "BenchGoals.h"
#include "Plist.h"
#include "PlistList.h"
#include "SimulatorControl.h"
#include "BenchModemList.h"
#include "BenchXServer.h"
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
bool makeModemList(const QString &folder, int calls) {
  if (!copyShippedModemList(folder))
    return false;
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
  return Plist::writeFile(folder + QStringLiteral("/callRecordData.plist"), records);
}

// A /proc/<pid> figure in kB ("VmRSS", "VmHWM").
qint64 statusKb(qint64 pid, const char *key) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// Nanoseconds the program's main thread (its thread id is the process id) has waited for a
// processor.
qint64 mainThreadQueuedNs(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  return f.readAll().split(' ').value(1).toLongLong();
}

class Observer {
public:
  Observer(QString ui, QString be, qint64 pid) : ui_(std::move(ui)), be_(std::move(be)), pid_(pid) {}

  // One reopen asked and answered: its round trip less the main thread's wait for a processor,
  // taken into the longest once the program answers at all.
  void ping() {
    const qint64 queuedBefore = mainThreadQueuedNs(pid_);
    QElapsedTimer clock;
    clock.start();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(ui_, QStringLiteral("/Application"),
                                       QStringLiteral("org.qel.ConnectionManager.Application"),
                                       QStringLiteral("Reopen")),
        QDBus::Block, 600000);
    const qint64 wall = clock.nsecsElapsed();
    const qint64 queued = std::max<qint64>(0, mainThreadQueuedNs(pid_) - queuedBefore);
    if (reply.type() != QDBusMessage::ReplyMessage)
      return;
    // The first answer waited for the window to be built (the name is taken before it): the
    // program's start is timed by bench_startup; this one times what follows.
    if (!answered_) {
      answered_ = true;
      return;
    }
    const double own = double(wall - std::min(wall, queued)) / 1e6;
    longestWallMs_ = std::max(longestWallMs_, double(wall) / 1e6);
    longestOwnMs_ = std::max(longestOwnMs_, own);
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
  double longestWallMs() const { return longestWallMs_; }

private:
  QString ui_, be_;
  qint64 pid_;
  bool answered_ = false, ringing_ = false;
  double longestOwnMs_ = 0, longestWallMs_ = 0, longestSinceRingMs_ = 0;
};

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
  double worstOwn = 0, worstWall = 0, worstSinceRing = 0, rssMb = 0, peakMb = 0;
  for (auto _ : state) {
    const QString ui = testsupport::uniqueBusName(QStringLiteral("benchui"));
    const QString be = testsupport::uniqueBusName(QStringLiteral("benchbe"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QEL_UI_BUS_NAME"), ui);
    env.insert(QStringLiteral("QEL_BACKEND_BUS_NAME"), be);
    env.insert(QStringLiteral("QEL_BUNDLE_DIR"), testsupport::buildBundlePath());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QEL_MODEMLIST_DIR"), modemList);
    env.insert(QStringLiteral("QEL_SCENARIO"), QStringLiteral("sim-ready"));
    env.insert(QStringLiteral("QEL_START_PAGE"), QStringLiteral("Record"));
    if (x.display().isEmpty()) {
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
      env.insert(QStringLiteral("DISPLAY"), x.display());
    }
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(testsupport::buildBundlePath() + QStringLiteral("/bin/connection-manager"), {});
    if (!program.waitForStarted(10000)) {
      benchgoals::workMissing(state, "the program did not start");
      break;
    }
    Observer observer(ui, be, program.processId());
    const qint64 sizeBefore = QFileInfo(logPath).size();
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
        if (step != Logged && QFileInfo(logPath).size() > sizeBefore) {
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
    state.SetIterationTime(double(clock.elapsed()) / 1000.0);
    const qint64 pid = program.processId();
    const double rss = double(statusKb(pid, "VmRSS:")) / 1024.0, peak = double(statusKb(pid, "VmHWM:")) / 1024.0;
    program.terminate();
    if (!program.waitForFinished(20000)) {
      program.kill();
      program.waitForFinished(5000);
    }
    if (step != Logged) {
      benchgoals::workMissing(state, "the missed call was not logged");
      break;
    }
    QVariant onDisk;
    if (Plist::readList(logPath, &onDisk) != Plist::ListRead::Read || onDisk.toList().size() < calls + 1) {
      benchgoals::workMissing(state, "the log on disk lacks the missed call");
      break;
    }
    worstOwn = std::max(worstOwn, observer.longestOwnMs());
    worstWall = std::max(worstWall, observer.longestWallMs());
    worstSinceRing = std::max(worstSinceRing, observer.longestSinceRingMs());
    rssMb = std::max(rssMb, rss);
    peakMb = std::max(peakMb, peak);
  }
  state.counters["longest_stall_ms"] = worstWall;
  state.counters["longest_own_stall_ms"] = worstOwn;
  state.counters["missed_call_stall_ms"] = worstSinceRing;
  state.counters["rss_MB"] = rssMb;
  state.counters["peak_rss_MB"] = peakMb;
  benchgoals::ownStallAtMost(state, "Record page and a missed call: longest stall, own (ms)", worstOwn, 100);
}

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
