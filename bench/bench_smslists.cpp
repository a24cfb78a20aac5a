// Loading a PC message list of 10,000 messages into the SMS service: cold (parsed every time),
// unchanged (the file is not parsed again), and the same list stored as a binary plist. A list
// of 100,000 messages (past the 32 MiB that settings files may have): it must open, with the
// peak and the lasting memory of its load. The backend storing one arrival into a PC list of
// 10,000 and of 100,000 messages: into the list's text, and parsed and rewritten as before.
// Lists of 100,000 and 1,000,000 messages read as the program reads them, beside the window:
// the peak and lasting memory against the file, the read's time, the longest the main thread is
// held while it comes in, a saved broadcast and the service's end; each with its goal, and the
// program answers 1 when one is missed.
#include "BenchGoals.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "HeavyProfile.h"
#include "ListFile.h"
#include "Plist.h"
#include "SmsRecord.h"
#include "SmsService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>
#include <plist/plist.h>

namespace {

constexpr int kMessages = 10000;

// A ModemList folder holding the list, with the shared configuration pointing at it.
class ListFixture {
public:
  explicit ListFixture(bool binary, int messages = kMessages) {
    folder_ = dir_.filePath("ModemList");
    QDir().mkpath(folder_);
    Plist::writeFile(folder_ + "/settings.plist", QVariantMap{{"SMS", QVariantMap()}});
    QVariantList inBox;
    for (int n = 0; n < messages; ++n)
      inBox << heavyprofile::message(n);
    const QString path = folder_ + "/SmsList_PC.plist";
    Plist::writeFile(path, QVariantMap{{"InBox", inBox}});
    if (binary)
      toBinary(path);
    ConfigManager::Locations loc;
    loc.candidates = {folder_};
    config_ = std::make_unique<ConfigManager>(loc);
    ConfigManager::setSharedConfigManager(config_.get());
    ConfigService::setSharedConfigService(&switches_);
  }
  ~ListFixture() {
    ConfigService::setSharedConfigService(nullptr);
    ConfigManager::setSharedConfigManager(nullptr);
  }
  qint64 fileSize() const { return QFileInfo(folder_ + "/SmsList_PC.plist").size(); }

private:
  static void toBinary(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray xml = f.readAll();
    f.close();
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    char *bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(root, &bin, &len);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bin, len);
    f.close();
    plist_to_bin_free(bin);
    plist_free(root);
  }

  QTemporaryDir dir_;
  QString folder_;
  std::unique_ptr<ConfigManager> config_;
  ConfigService switches_;
};

void loadCold(benchmark::State &state, bool binary) {
  ListFixture fixture(binary);
  for (auto _ : state) {
    SmsService service; // a new service parses the file
    const QVariantList inBox = service.pcList(InBox);
    benchmark::DoNotOptimize(service.pcUnreadCount(InBox));
    benchmark::DoNotOptimize(service.pcStoredParts(InBox));
    if (inBox.size() != kMessages)
      benchgoals::workMissing(state, "the list did not load");
  }
  state.counters["file_MB"] = double(fixture.fileSize()) / 1e6;
}

void BM_LoadPcList_ColdXml(benchmark::State &state) {
  loadCold(state, false);
}
BENCHMARK(BM_LoadPcList_ColdXml)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadPcList_ColdBinary(benchmark::State &state) {
  loadCold(state, true);
}
BENCHMARK(BM_LoadPcList_ColdBinary)->Unit(benchmark::kMillisecond)->Iterations(5);

// The share of the cold load that is the property-list parse itself.
void BM_ParsePcListOnly(benchmark::State &state) {
  ListFixture fixture(false);
  const QString path = ConfigManager::sharedConfigManager()->configFilePathOfKey(kCMSMSListOfPCFile);
  for (auto _ : state) {
    QVariantMap dict;
    benchmark::DoNotOptimize(Plist::readDictionary(path, &dict));
  }
}
BENCHMARK(BM_ParsePcListOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadPcList_Unchanged(benchmark::State &state) {
  ListFixture fixture(false);
  SmsService service;
  for (auto _ : state) {
    const QVariantList inBox = service.getAllPcListByBox(InBox);
    benchmark::DoNotOptimize(service.pcUnreadCount(InBox));
    benchmark::DoNotOptimize(service.pcStoredParts(InBox));
    if (inBox.size() != kMessages)
      benchgoals::workMissing(state, "the list did not load");
  }
}
BENCHMARK(BM_LoadPcList_Unchanged)->Unit(benchmark::kMillisecond);

// Resident memory now and at its peak since the last reset, in kB.
qint64 statusKb(const char *field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
  return 0;
}
void resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly))
    f.write("5");
}

void BM_LoadPcList_Large(benchmark::State &state) {
  const int messages = int(state.range(0));
  ListFixture fixture(false, messages);
  double peakKb = 0, heldKb = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    // Freed memory the allocator keeps would hide the load's own growth.
    ::malloc_trim(0);
    const qint64 before = statusKb("VmRSS:");
    resetPeak();
    benchgoals::resume(state);
    {
      SmsService service;
      const QVariantList inBox = service.pcList(InBox);
      if (inBox.size() != messages)
        benchgoals::workMissing(state, "the list did not open");
      benchgoals::pause(state);
      // What the list holds once loaded, without what the parse freed.
      ::malloc_trim(0);
      heldKb += double(statusKb("VmRSS:") - before);
      benchgoals::resume(state);
    }
    benchgoals::pause(state);
    peakKb += double(statusKb("VmHWM:") - before);
    benchgoals::resume(state);
  }
  state.counters["file_MB"] = double(fixture.fileSize()) / 1e6;
  state.counters["peak_MB"] = benchmark::Counter(peakKb / 1024.0, benchmark::Counter::kAvgIterations);
  state.counters["held_MB"] = benchmark::Counter(heldKb / 1024.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadPcList_Large)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void storeArrival(benchmark::State &state, bool parsed) {
  const int messages = int(state.range(0));
  ListFixture fixture(false, messages);
  const QString path = ConfigManager::sharedConfigManager()->configFilePathOfKey(kCMSMSListOfPCFile);
  int n = messages;
  for (auto _ : state) {
    const QVariant arrival = heavyprofile::message(++n);
    const bool ok = parsed ? ListFile::update(path,
                                              [&](QVariantMap &dict) {
                                                QVariantList inBox = dict.value("InBox").toList();
                                                inBox.prepend(arrival);
                                                dict.insert("InBox", inBox);
                                                return true;
                                              })
                           : ListFile::prepend(path, QStringLiteral("InBox"), arrival);
    if (!ok)
      benchgoals::workMissing(state, "not stored");
  }
  state.counters["file_MB"] = double(fixture.fileSize()) / 1e6;
}
void BM_BackendStoresArrivalOnPc(benchmark::State &state) {
  storeArrival(state, false);
}
BENCHMARK(BM_BackendStoresArrivalOnPc)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_BackendStoresArrivalOnPc_Parsed(benchmark::State &state) {
  storeArrival(state, true);
}
BENCHMARK(BM_BackendStoresArrivalOnPc_Parsed)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- lists at scale ----

// Goals: memory at its peak and at rest grows by a small multiple of the file, plus a fixed
// allowance; no step holds the main thread (the window) longer than 100 ms at rest (held against
// the run's baseline, see BenchGoals.h).
// The allowance is what any read costs whatever the list's size: the reading thread's stack and
// its own heap arena, the allocator's slack, the code first run (about 9 MB at 10,000 messages).
// As a plain ratio it weighs most where the file is small (a 7.6 MB file peaks at 4.2x, a 76 MB
// one at 3.0x) and nothing at a million; against the growth it is stated once, and a list held
// twice still misses at every size (+23 MB at 10,000 messages, +227 MB at 100,000).
constexpr double kPeakPerFile = 3.5;
constexpr double kHeldPerFile = 3.5;
constexpr double kFixedMb = 16;
constexpr double kMainThreadMs = 100.0;

// A message as the program stores an arrival; every tenth is long, in two parts.
QVariantMap scaleMessage(int n) {
  const auto part = [n](int seq) {
    return QVariantMap{
        {"messagetext", QStringLiteral("Message %1/%2: at the station at seven, see you").arg(n).arg(seq)},
        {"mobilephone", QStringLiteral("+1555%1").arg(n % 5000, 7, 10, QLatin1Char('0'))},
        {"date", QDateTime::fromSecsSinceEpoch(1700000000 + qint64(n) * 60, QTimeZone::utc())},
        {"stat", n % 3 == 0 ? 0 : 1},
        {"sca", QStringLiteral("+15550000000")},
        {"pid", 0},
        {"dcs", 0},
        {"seqNum", seq}};
  };
  return heavyprofile::messageOf(n, n % 10 != 0 ? 1 : 2, part);
}

bool writeScaleList(const QString &path, int messages) {
  return heavyprofile::writeLongList(path, QStringLiteral("InBox"), messages, scaleMessage,
                                     {{"BroadCastBox", QVariantList{scaleMessage(1)}}});
}

// Runs the event loop until `done` answers true (or five minutes have passed). What a window would
// freeze for: the longest the main thread went without serving its timer, in wall-clock time
// less the time it waited for a processor (a thread blocked on a lock or the disk counts whole),
// in ms; `wallMs` gets the plain wall-clock figure (on a busy machine, also the time others held
// the cores).
double longestFreeze(const std::function<bool()> &done, double *wallMs) {
  benchgoals::StallProbe probe;
  probe.run({}, done);
  *wallMs = probe.wallMs();
  return probe.ownMs();
}

class ScaleFixture {
public:
  explicit ScaleFixture(int messages) {
    folder_ = dir_.filePath("ModemList");
    QDir().mkpath(folder_);
    Plist::writeFile(folder_ + "/settings.plist", QVariantMap{{"SMS", QVariantMap()}});
    writeScaleList(path(), messages);
    ConfigManager::Locations loc;
    loc.candidates = {folder_};
    config_ = std::make_unique<ConfigManager>(loc);
    ConfigManager::setSharedConfigManager(config_.get());
    ConfigService::setSharedConfigService(&switches_);
    SmsService::setLoadsPcListsInBackground(true);
  }
  ~ScaleFixture() {
    SmsService::setLoadsPcListsInBackground(false);
    ConfigService::setSharedConfigService(nullptr);
    ConfigManager::setSharedConfigManager(nullptr);
  }
  QString path() const { return folder_ + "/SmsList_PC.plist"; }
  double fileMb() const { return double(QFileInfo(path()).size()) / (1 << 20); }

private:
  QTemporaryDir dir_;
  QString folder_;
  std::unique_ptr<ConfigManager> config_;
  ConfigService switches_;
};

// The program's road: the list read beside the window, taken in, a broadcast saved into it, and
// the service's end.
void BM_PcListAtScale(benchmark::State &state) {
  const int messages = int(state.range(0));
  ScaleFixture fixture(messages);
  const benchgoals::Baseline baseline;
  for (auto _ : state) {
    ::malloc_trim(0);
    const qint64 before = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    auto service = std::make_unique<SmsService>();
    service->releasePcListRead();
    double readWall = 0, saveWall = 0;
    const double readFreeze = longestFreeze([&] { return !service->pcListsLoading(); }, &readWall);
    const double readMs = double(clock.nsecsElapsed()) / 1e6;
    if (service->pcList(InBox).size() != messages)
      benchgoals::workMissing(state, "the list did not open");
    const double peakMb = double(statusKb("VmHWM:") - before) / 1024;
    // As the program holds it: what it gave back itself, without a trim of the benchmark's.
    const double heldMb = double(statusKb("VmRSS:") - before) / 1024;

    // A broadcast saved as the message page saves one, until the lists hold it.
    const qsizetype broadcasts = service->pcList(BroadCastBox).size();
    QTimer::singleShot(0, [&] {
      service->prependToPcBoxBeside(BroadCastBox,
                                    {{"messagetext", QStringLiteral("Cell news")},
                                     {"mobilephone", QStringLiteral("50")},
                                     {"date", QDateTime::currentDateTime()},
                                     {"stat", QString()}},
                                    {});
    });
    const double saveFreeze = longestFreeze(
        [&] { return !service->pcListsLoading() && service->pcList(BroadCastBox).size() == broadcasts + 1; },
        &saveWall);
    if (service->pcList(BroadCastBox).size() != broadcasts + 1 || service->pcList(InBox).size() != messages)
      benchgoals::workMissing(state, "the broadcast did not come in");

    benchgoals::StallProbe end;
    end.run([&] { service.reset(); }, {});
    const double endMs = end.ownMs();

    state.counters["file_MB"] = fixture.fileMb();
    state.counters["read_ms"] = readMs;
    state.counters["peak_MB"] = peakMb;
    state.counters["held_MB"] = heldMb;
    state.counters["freeze_read_ms"] = readFreeze;
    state.counters["freeze_broadcast_ms"] = saveFreeze;
    state.counters["wall_gap_read_ms"] = readWall;
    state.counters["wall_gap_broadcast_ms"] = saveWall;
    state.counters["end_ms"] = endMs;
    std::printf("%d messages, file %.1f MB: read %.0f ms, peak %.0f MB, at rest %.0f MB\n", messages, fixture.fileMb(),
                readMs, peakMb, heldMb);
    const double fileMb = fixture.fileMb();
    benchgoals::atMost(state, "peak memory growth, MB (3.5 x file + 16)", peakMb, kPeakPerFile * fileMb + kFixedMb);
    benchgoals::atMost(state, "memory at rest growth, MB (3.5 x file + 16)", heldMb, kHeldPerFile * fileMb + kFixedMb);
    benchgoals::stallAtMost(state, "main thread held while read, ms", readFreeze, kMainThreadMs, baseline);
    benchgoals::stallAtMost(state, "main thread held by a broadcast save, ms", saveFreeze, kMainThreadMs, baseline);
    benchgoals::stallAtMost(state, "the service's end, ms", endMs, kMainThreadMs, baseline);
  }
}
BENCHMARK(BM_PcListAtScale)
    ->Arg(10000)
    ->Arg(100000)
    ->Apply([](benchmark::internal::Benchmark *b) {
      if (qEnvironmentVariableIntValue("QEL_BENCH_MILLION") == 1)
        b->Arg(1000000);
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  // A missed goal or a work that did not happen fails the run.
  return benchgoals::runBenchmarks(&argc, argv);
}
