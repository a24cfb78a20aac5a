// The real program's start, timed from outside as a user's click waits: the program (window,
// pages, simulated modem with its phonebook ready) is launched and its D-Bus name asked to reopen
// its window every 20 ms from the launch on. The first answer waits for the window to be built
// and shown (said as `to_window_ms`, and how long that answer waited as `build_wait_ms`); from
// then on, until the process has come to rest, the longest round trip less the main thread's
// wait for a processor and, while it was blocked, the waits of the threads it may wait on (the
// program's others, the backend's; the kernel's counts) is the window's longest stall, held to a
// goal of 100 ms (BenchGoals' fixed margin). Resident memory and its peak come from
// /proc/<pid>/status once at rest.
// BM_StartEmptyProfile starts on the shipped configuration; BM_StartWithLargeFiles on a 40 MB
// phonebook (135,000 contacts), a 40 MB reports box (105,000 reports) and a memory card of
// 20,000 contact files. BM_StartAgainstOtherBuild (with QEL_BENCH_OTHER_BUNDLE naming another
// build's bundle folder, e.g. an earlier commit's) starts both programs in turn on an empty
// profile, seven pairs, and says the medians of their time to the window, of their main thread's
// processor time until then (which the machine's load does not move), and the ratios; it has
// no goal of its own (another build is not part of this tree). QEL_BENCH_BUNDLE runs the goals
// benchmarks on another build's program instead of this one's.
#include "BenchGoals.h"
#include "BenchModemList.h"
#include "BenchProc.h"
#include "BenchReopen.h"
#include "BenchXServer.h"
#include "HeavyProfile.h"
#include "Plist.h"
#include "QelFileManager.h"
#include "TCardFiles.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCardFiles = 20000;

struct Start {
  bool answered = false, rested = false;
  double toWindowMs = 0, windowCpuMs = 0, toRestMs = 0, buildWaitMs = 0, longestOwnMs = 0, longestWallMs = 0, rssMb = 0,
         peakMb = 0;
};

// The environment a start runs in: the program's own bus names, data folders and screen.
QProcessEnvironment startEnvironment(const QString &bundle, const QString &modemList, const QString &dataHome,
                                     const XServer &x, const QProcessEnvironment &extra) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QEL_UI_BUS_NAME"), testsupport::uniqueBusName(QStringLiteral("benchui")));
  env.insert(QStringLiteral("QEL_BACKEND_BUS_NAME"), testsupport::uniqueBusName(QStringLiteral("benchbe")));
  env.insert(QStringLiteral("QEL_BUNDLE_DIR"), bundle);
  env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
  env.insert(QStringLiteral("QEL_MODEMLIST_DIR"), modemList);
  env.insert(QStringLiteral("QEL_SCENARIO"), QStringLiteral("sim-ready"));
  if (x.display().isEmpty()) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  } else {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
  }
  env.insert(extra);
  return env;
}

// One start, timed from the launch until the process has come to rest: at least two seconds
// after its window first answered, and a second in which it used under a twentieth of a
// processor (the start's reads beside the window are done by then).
Start timeOneStart(const QString &bundle, const QProcessEnvironment &env) {
  Start s;
  QProcess program;
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer clock;
  clock.start();
  program.start(bundle + QStringLiteral("/bin/connection-manager"), {});
  if (!program.waitForStarted(10000))
    return s;
  const qint64 pid = program.processId();
  const QString ui = env.value(QStringLiteral("QEL_UI_BUS_NAME"));
  const qint64 tick = sysconf(_SC_CLK_TCK);
  qint64 answeredAt = 0, quietFrom = 0, ticksAtQuietFrom = 0, backendPid = 0;
  while (clock.elapsed() < 180000 && program.state() == QProcess::Running) {
    const qint64 turn = clock.elapsed();
    if (backendPid <= 0) {
      const QDBusReply<uint> be =
          QDBusConnection::sessionBus().interface()->servicePid(env.value(QStringLiteral("QEL_BACKEND_BUS_NAME")));
      backendPid = be.isValid() ? qint64(be.value()) : 0;
    }
    // While the main thread is blocked it may wait on the program's other threads or the backend's.
    const ReopenTrip trip =
        askReopen(ui, pid, [pid, backendPid] { return threadsQueuedNs(pid, true) + threadsQueuedNs(backendPid); });
    const qint64 wall = trip.wallNs;
    if (trip.answered) {
      const double own = trip.ownMs;
      if (!s.answered) {
        // The name is taken before the window is built: this answer waited for the window.
        s.answered = true;
        s.toWindowMs = double(clock.nsecsElapsed()) / 1e6;
        s.buildWaitMs = own;
        // The main thread's processor time until then: what building the window cost, whatever the load.
        s.windowCpuMs = double(trip.mainAfter.run) / 1e6;
        answeredAt = clock.elapsed();
        quietFrom = answeredAt;
        ticksAtQuietFrom = processTicks(pid);
      } else {
        // Where a stall over the goal fell, for whoever looks for its cause.
        if (own > 100)
          std::fprintf(stderr, "  stall of %.0f ms (own) answered %.0f ms after the launch\n", own,
                       double(clock.nsecsElapsed()) / 1e6);
        s.longestOwnMs = std::max(s.longestOwnMs, own);
        s.longestWallMs = std::max(s.longestWallMs, double(wall) / 1e6);
      }
    }
    if (s.answered && clock.elapsed() - quietFrom >= 1000) {
      const qint64 ticks = processTicks(pid);
      const bool quiet =
          double(ticks - ticksAtQuietFrom) / double(tick) < 0.05 * double(clock.elapsed() - quietFrom) / 1000.0;
      if (quiet && clock.elapsed() - answeredAt >= 2000) {
        s.rested = true;
        s.toRestMs = double(clock.elapsed());
        break;
      }
      quietFrom = clock.elapsed();
      ticksAtQuietFrom = ticks;
    }
    const qint64 next = turn + 20 - clock.elapsed();
    if (next > 0)
      QThread::msleep(quint64(next));
  }
  s.rssMb = double(statusKb(pid, "VmRSS:")) / 1024.0;
  s.peakMb = double(statusKb(pid, "VmHWM:")) / 1024.0;
  program.terminate();
  if (!program.waitForFinished(20000)) {
    program.kill();
    program.waitForFinished(5000);
  }
  return s;
}

// A memory card whose phonebook folder holds `count` contact files and their key file.
bool writeCard(const QString &card, int count) {
  const QString folder = card + QStringLiteral("/PB");
  if (!QDir().mkpath(folder))
    return false;
  QVariantMap keys;
  for (int n = 0; n < count; ++n) {
    const int index = -10000 - n;
    const QString text = QStringLiteral("[Contact]\r\nIndex=%1\r\nName=Card contact %2\r\nEmail=card%2@example.org\r\n"
                                        "PhoneNumber=0170%2\r\nHomeNumber=030%2\r\nOfficeNumber=040%2")
                             .arg(index)
                             .arg(n, 5, 10, QLatin1Char('0'));
    if (!QelFileManager::writeToFile(folder + QStringLiteral("/PB_%1.ini").arg(n), text, QStringConverter::Utf16))
      return false;
    keys.insert(QString::number(n), index);
  }
  return QelFileManager::writeToFile(folder + QStringLiteral("/KEY_LIST.ini"), TCardFiles::keyFileText(count, keys),
                                     QStringConverter::Utf16);
}

// The shipped settings with `module`'s switches set.
bool setSwitches(const QString &modemList, const QString &module, const QVariantMap &switches) {
  const QString path = modemList + QStringLiteral("/settings.plist");
  QVariantMap settings;
  if (!Plist::readDictionary(path, &settings))
    return false;
  QVariantMap m = settings.value(module).toMap();
  for (auto it = switches.begin(); it != switches.end(); ++it)
    m.insert(it.key(), it.value());
  settings.insert(module, m);
  return Plist::writeFile(path, settings);
}

void startsWithGoal(benchmark::State &state, const QString &modemList, const QProcessEnvironment &extra,
                    double goalMs = 100) {
  if (!QDBusConnection::sessionBus().isConnected()) {
    state.SkipWithError("no session bus");
    return;
  }
  XServer x;
  if (!x.start())
    std::printf("  no Xvfb: the window is drawn offscreen\n");
  QTemporaryDir data;
  double worstOwn = 0, worstWall = 0, toWindow = 0, toRest = 0, buildWait = 0, rss = 0, peak = 0;
  for (auto _ : state) {
    // Another build's program may be timed the same way (its figures for a comparison).
    const QString bundle = qEnvironmentVariable("QEL_BENCH_BUNDLE", testsupport::buildBundlePath());
    const Start s = timeOneStart(bundle, startEnvironment(bundle, modemList, data.path(), x, extra));
    if (!s.answered || !s.rested) {
      benchgoals::workMissing(state, s.answered ? "the program did not come to rest" : "the window never answered");
      return;
    }
    state.SetIterationTime(s.toWindowMs / 1000.0);
    worstOwn = std::max(worstOwn, s.longestOwnMs);
    worstWall = std::max(worstWall, s.longestWallMs);
    toWindow = std::max(toWindow, s.toWindowMs);
    toRest = std::max(toRest, s.toRestMs);
    buildWait = std::max(buildWait, s.buildWaitMs);
    rss = std::max(rss, s.rssMb);
    peak = std::max(peak, s.peakMb);
  }
  state.counters["to_window_ms"] = toWindow;
  state.counters["build_wait_ms"] = buildWait;
  state.counters["to_rest_ms"] = toRest;
  state.counters["longest_stall_ms"] = worstWall;
  state.counters["longest_own_stall_ms"] = worstOwn;
  state.counters["rss_MB"] = rss;
  state.counters["peak_rss_MB"] = peak;
  benchgoals::ownStallAtMost(state, "start: the window's longest stall once shown, own (ms)", worstOwn, goalMs);
}

void BM_StartEmptyProfile(benchmark::State &state) {
  QTemporaryDir home;
  const QString modemList = home.filePath(QStringLiteral("ModemList"));
  if (!copyShippedModemList(modemList)) {
    benchgoals::workMissing(state, "cannot make the ModemList folder");
    return;
  }
  startsWithGoal(state, modemList, {});
}
BENCHMARK(BM_StartEmptyProfile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_StartWithLargeFiles(benchmark::State &state) {
  QTemporaryDir home;
  const QString modemList = home.filePath(QStringLiteral("ModemList"));
  const QString card = home.filePath(QStringLiteral("card"));
  if (!copyShippedModemList(modemList) ||
      !setSwitches(modemList, QStringLiteral("PhoneBook"),
                   {{QStringLiteral("IsShowTCard"), true}, {QStringLiteral("PCContactsMaxCount"), 200000}}) ||
      !setSwitches(modemList, QStringLiteral("SMS"), {{QStringLiteral("isHaveDeliveryReportBox"), true}}) ||
      !heavyprofile::writePhoneBook(modemList + QStringLiteral("/phoneBook.plist"), 20, 135000) ||
      !writeReportsBox(modemList + QStringLiteral("/smsReportsBoxData.plist"), 105000) ||
      !writeCard(card, kCardFiles)) {
    benchgoals::workMissing(state, "cannot make the large files");
    return;
  }
  state.counters["phonebook_MB"] = double(QFileInfo(modemList + QStringLiteral("/phoneBook.plist")).size()) / 1048576.0;
  state.counters["reports_MB"] =
      double(QFileInfo(modemList + QStringLiteral("/smsReportsBoxData.plist")).size()) / 1048576.0;
  state.counters["card_files"] = kCardFiles;
  QProcessEnvironment extra;
  extra.insert(QStringLiteral("QEL_TCARD_VOLUME"), card);
  startsWithGoal(state, modemList, extra);
}
BENCHMARK(BM_StartWithLargeFiles)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_StartAgainstOtherBuild(benchmark::State &state) {
  const QString other = qEnvironmentVariable("QEL_BENCH_OTHER_BUNDLE");
  if (other.isEmpty() || !QFileInfo(other + QStringLiteral("/bin/connection-manager")).isExecutable()) {
    state.SkipWithError("QEL_BENCH_OTHER_BUNDLE names no other build's bundle");
    return;
  }
  QTemporaryDir home;
  const QString modemList = home.filePath(QStringLiteral("ModemList"));
  if (!copyShippedModemList(modemList)) {
    benchgoals::workMissing(state, "cannot make the ModemList folder");
    return;
  }
  XServer x;
  if (!x.start())
    std::printf("  no Xvfb: the window is drawn offscreen\n");
  QTemporaryDir data;
  std::vector<double> ours, theirs, oursCpu, theirsCpu, oursStall, theirsStall;
  const QString bundle = testsupport::buildBundlePath();
  for (auto _ : state) {
    // In turn, so that both meet the same load of the machine.
    const Start a = timeOneStart(bundle, startEnvironment(bundle, modemList, data.path(), x, {}));
    const Start b = timeOneStart(other, startEnvironment(other, modemList, data.path(), x, {}));
    if (!a.answered || !b.answered) {
      benchgoals::workMissing(state, "a window never answered");
      return;
    }
    state.SetIterationTime(a.toWindowMs / 1000.0);
    ours.push_back(a.toWindowMs);
    theirs.push_back(b.toWindowMs);
    oursCpu.push_back(a.windowCpuMs);
    theirsCpu.push_back(b.windowCpuMs);
    oursStall.push_back(a.longestOwnMs);
    theirsStall.push_back(b.longestOwnMs);
  }
  state.counters["to_window_ms"] = median(ours);
  state.counters["other_to_window_ms"] = median(theirs);
  state.counters["ratio"] = median(theirs) > 0 ? median(ours) / median(theirs) : 0;
  state.counters["window_cpu_ms"] = median(oursCpu);
  state.counters["other_window_cpu_ms"] = median(theirsCpu);
  state.counters["cpu_ratio"] = median(theirsCpu) > 0 ? median(oursCpu) / median(theirsCpu) : 0;
  state.counters["own_stall_ms"] = median(oursStall);
  state.counters["other_own_stall_ms"] = median(theirsStall);
}
BENCHMARK(BM_StartAgainstOtherBuild)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  return benchgoals::runBenchmarks(&argc, argv);
}
