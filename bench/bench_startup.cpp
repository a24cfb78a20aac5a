// Start-up: from process start to the main window shown on the screen (mapped), and to the
// handshake done and the device reported (no splash); the program's resident memory at that
// moment and after two seconds at rest. Measured offscreen and on a real X server (Xvfb, the xcb
// platform), where a GL stack set up at start shows in the memory: as shipped (no GL until a web
// view loads the engine), and with it set up at start. Each run starts from a ModemList folder of
// its own seeded from the bundle's: the default configuration with no data ("empty"), or a heavy
// user's data in it (30,000 connection records, 5,000 PC contacts, 10,000 PC messages).
// Iteration time: until the window mapped; each figure is the median of five starts. The
// HeavyAgainstEmpty pairs start both profiles in turn within one iteration, so that both meet the
// same machine load; their ratio is the figure to compare (all files, or records and contacts
// alone). HeavyUserPartStartUp starts with one kind of file at a time: what each costs.
#include "HeavyProfile.h"
#include "BenchModemList.h"
#include "BenchXServer.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

// Which of the heavy user's files the ModemList folder holds (none: the default configuration).
enum Profile { Empty = 0, Heavy = heavyprofile::kAllParts };

// The bundle's ModemList folder copied, with the heavy user's files added for that profile.
bool makeModemList(const QString &folder, int profile) {
  if (!copyShippedModemList(folder))
    return false;
  return profile == Empty || heavyprofile::writeAll(folder, profile);
}

struct Run {
  bool ok = false;
  double mappedMs = 0, readyMs = 0, rssKb = 0, restKb = 0;
};

// One start of the program on `modemList`, until its ready line.
Run runOnce(const QProcessEnvironment &extra, const QString &modemList, const QString &dataHome) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QEL_UI_BUS_NAME"), testsupport::uniqueBusName(QStringLiteral("benchui")));
  env.insert(QStringLiteral("QEL_BACKEND_BUS_NAME"), testsupport::uniqueBusName(QStringLiteral("benchbe")));
  env.insert(QStringLiteral("QEL_BUNDLE_DIR"), testsupport::buildBundlePath());
  env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
  env.insert(QStringLiteral("QEL_MODEMLIST_DIR"), modemList);
  env.insert(QStringLiteral("QEL_READY_REST_MS"), QStringLiteral("2000"));
  env.insert(extra);
  program.setProcessEnvironment(env);
  const auto launched = std::chrono::steady_clock::now();
  program.start(testsupport::buildBundlePath() + QStringLiteral("/bin/connection-manager"),
                {QStringLiteral("--quit-when-ready")});
  Run run;
  if (!program.waitForFinished(30000))
    return run;
  // "ready <ms> rss <kB> mapped <ms> rest-rss <kB> mapped-at-ns <ns>"
  const QList<QByteArray> words = program.readAllStandardOutput().trimmed().split(' ');
  if (words.size() < 8 || words.at(0) != "ready")
    return run;
  run.ok = true;
  run.readyMs = words.at(1).toDouble();
  run.rssKb = words.at(3).toDouble();
  run.mappedMs = words.at(5).toDouble();
  run.restKb = words.at(7).toDouble();
  // The process's own age counts in ticks of 10 ms; from the moment it was started here, on the
  // monotonic clock both read, the time until the window mapped is exact.
  const qint64 mappedAtNs = words.value(9).toLongLong();
  if (words.value(8) == "mapped-at-ns" && mappedAtNs > 0)
    run.mappedMs =
        double(mappedAtNs - std::chrono::duration_cast<std::chrono::nanoseconds>(launched.time_since_epoch()).count()) /
        1e6;
  return run;
}

void startUp(benchmark::State &state, const QProcessEnvironment &extra, int profile = Empty) {
  QTemporaryDir home;
  const QString modemList = home.filePath(QStringLiteral("ModemList"));
  if (!makeModemList(modemList, profile)) {
    state.SkipWithError("cannot make the ModemList folder");
    return;
  }
  Run sum;
  int runs = 0;
  for (auto _ : state) {
    const Run run = runOnce(extra, modemList, home.filePath(QStringLiteral("data")));
    if (!run.ok) {
      state.SkipWithError("the program did not get ready");
      return;
    }
    state.SetIterationTime(run.mappedMs / 1000.0);
    sum.readyMs += run.readyMs;
    sum.rssKb += run.rssKb;
    sum.restKb += run.restKb;
    ++runs;
  }
  state.counters["ready_ms"] = runs ? sum.readyMs / runs : 0;
  state.counters["rss_MB"] = runs ? sum.rssKb / runs / 1024.0 : 0;
  state.counters["rest_rss_MB"] = runs ? sum.restKb / runs / 1024.0 : 0;
}

// The empty and the heavy profile started one after the other in each iteration, so that both
// meet the same load of the machine: the ratio of their times until the window mapped.
// The argument picks the heavy user's files (7 all; 3 records and contacts, no messages).
void heavyAgainstEmpty(benchmark::State &state, const QProcessEnvironment &extra) {
  QTemporaryDir home;
  const QString empty = home.filePath(QStringLiteral("Empty"));
  const QString heavy = home.filePath(QStringLiteral("Heavy"));
  if (!makeModemList(empty, Empty) || !makeModemList(heavy, int(state.range(0)))) {
    state.SkipWithError("cannot make the ModemList folders");
    return;
  }
  for (auto _ : state) {
    const Run e = runOnce(extra, empty, home.filePath(QStringLiteral("data")));
    const Run h = runOnce(extra, heavy, home.filePath(QStringLiteral("data")));
    if (!e.ok || !h.ok || e.mappedMs <= 0) {
      state.SkipWithError("the program did not get ready");
      return;
    }
    state.SetIterationTime(h.mappedMs / 1000.0);
    state.counters["empty_mapped_ms"] = e.mappedMs;
    state.counters["heavy_mapped_ms"] = h.mappedMs;
    state.counters["ratio"] = h.mappedMs / e.mappedMs;
    state.counters["empty_rest_rss_MB"] = e.restKb / 1024.0;
    state.counters["heavy_rest_rss_MB"] = h.restKb / 1024.0;
  }
}

QProcessEnvironment offscreen() {
  QProcessEnvironment env;
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

void BM_StartUpToDeviceReported(benchmark::State &state) {
  startUp(state, offscreen());
}
BENCHMARK(BM_StartUpToDeviceReported)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_HeavyUserStartUp(benchmark::State &state) {
  startUp(state, offscreen(), Heavy);
}
BENCHMARK(BM_HeavyUserStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// One part of the heavy user's data at a time (1 records, 2 contacts, 4 messages): what each costs.
void BM_HeavyUserPartStartUp(benchmark::State &state) {
  startUp(state, offscreen(), int(state.range(0)));
}
BENCHMARK(BM_HeavyUserPartStartUp)
    ->Arg(heavyprofile::kRecordsPart)
    ->Arg(heavyprofile::kContactsPart)
    ->Arg(heavyprofile::kMessagesPart)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

void BM_HeavyAgainstEmpty(benchmark::State &state) {
  heavyAgainstEmpty(state, offscreen());
}
BENCHMARK(BM_HeavyAgainstEmpty)
    ->Arg(Heavy)
    ->Arg(heavyprofile::kRecordsPart | heavyprofile::kContactsPart)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

QProcessEnvironment xcb(const XServer &x) {
  QProcessEnvironment env;
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), x.display());
  return env;
}

void BM_HeavyAgainstEmptyOnXvfb(benchmark::State &state) {
  XServer x;
  if (!x.start()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  heavyAgainstEmpty(state, xcb(x));
}
BENCHMARK(BM_HeavyAgainstEmptyOnXvfb)
    ->Arg(Heavy)
    ->Arg(heavyprofile::kRecordsPart | heavyprofile::kContactsPart)
    ->Arg(heavyprofile::kRecordsPart)
    ->Arg(heavyprofile::kContactsPart)
    ->Arg(heavyprofile::kMessagesPart)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

void onXServer(benchmark::State &state, int profile, const char *name = nullptr, const char *value = nullptr) {
  XServer x;
  if (!x.start()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  QProcessEnvironment env = xcb(x);
  if (name)
    env.insert(QLatin1String(name), QLatin1String(value));
  startUp(state, env, profile);
}

// As shipped: the web engine's GL context comes with the first web view, none at rest.
void BM_StartUpOnXvfb(benchmark::State &state) {
  onXServer(state, Empty);
}
BENCHMARK(BM_StartUpOnXvfb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_HeavyUserStartUpOnXvfb(benchmark::State &state) {
  onXServer(state, Heavy);
}
BENCHMARK(BM_HeavyUserStartUpOnXvfb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// With shared GL contexts set up at start, as before: the difference is what the GL stack costs.
void BM_StartUpOnXvfbWithGlAtStart(benchmark::State &state) {
  onXServer(state, Empty, "QEL_SHARE_GL_CONTEXTS", "1");
}
BENCHMARK(BM_StartUpOnXvfbWithGlAtStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
