// The connection records after ten years of use (30,000 connections, about eight a day): the
// heap the held records take, the first load with every sum the statistics view asks for, the refresh the limit checks
// run ten times a second, appending one finished connection, and the limit and reset checks. The
// Records page as the window reaches it (the controller, its page and the question answered OK),
// on 30,000 and 100,000 records: a connection ends and its record is appended, and Delete of one
// chosen record; each held to 100 ms of main-thread running, and the file changed where the
// records lie (never written whole).
#include "BenchGoals.h"
#include "BenchProfile.h"
#include "ConfigManager.h"
#include "DialController.h"
#include "DialRecordController.h"
#include "DialRecordFile.h"
#include "DialRecordStore.h"
#include "DialRecordTab.h"
#include "HeavyProfile.h"
#include "ListFile.h"
#include "ModalQuestions.h"
#include "Plist.h"
#include "StatisticSource.h"
#include "TransferSource.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>

namespace {

using heavyprofile::kRecords;

QVariantMap makeRecord(const QDateTime &start, int i) {
  return heavyprofile::connectionRecord(start, i);
}

// The file, written once by the plist module (as another writer of the format would).
const QString &recordFile() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.filePath("dialRecordData.plist");
    heavyprofile::writeRecordFile(p, kRecords);
    return p;
  }();
  return path;
}

void addSums(DialRecordStore &store, benchmark::State &state) {
  const QTimeZone zone = QTimeZone::systemTimeZone();
  const QDate today = QDate::currentDate();
  const RecordSums total = store.totals();
  const RecordSums day = store.sumsIn(dayWindow(today, zone));
  const RecordSums month = store.sumsIn(monthWindow(today, zone));
  const RecordSums year = store.sumsIn(yearWindow(today, zone));
  benchmark::DoNotOptimize(total.dataKB() + day.dataKB() + month.dataKB() + year.dataKB());
  state.counters["records"] = double(store.count());
}

// The heap the records take while they are held (the file's bytes and the parse's garbage freed).
void BM_RecordsHeldMemory(benchmark::State &state) {
  const QString path = recordFile();
  double heldBytes = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    auto store = std::make_unique<DialRecordStore>(path);
    store->refresh();
    heldBytes = double(mallinfo2().uordblks + mallinfo2().hblkhd) - double(before);
    benchmark::DoNotOptimize(store->count());
  }
  state.counters["held_MB"] = heldBytes / 1e6;
  state.counters["bytes_per_record"] = heldBytes / kRecords;
}
BENCHMARK(BM_RecordsHeldMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Read the file and compute the totals with the day, month and year sums.
void BM_RecordsLoad(benchmark::State &state) {
  const QString path = recordFile();
  state.counters["fileMB"] = double(QFileInfo(path).size()) / 1e6;
  for (auto _ : state) {
    DialRecordStore store(path);
    store.refresh();
    addSums(store, state);
  }
}
BENCHMARK(BM_RecordsLoad)->Unit(benchmark::kMillisecond);

// What every refresh costs once the records are loaded: a look at the file's stamp, the totals
// and the three period sums.
void BM_RecordsRefresh(benchmark::State &state) {
  DialRecordStore store(recordFile());
  store.refresh();
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.refresh());
    addSums(store, state);
  }
}
BENCHMARK(BM_RecordsRefresh)->Unit(benchmark::kMicrosecond);

// One finished connection appended and the whole file written atomically.
void BM_RecordsAppend(benchmark::State &state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("dialRecordData.plist");
  QFile::copy(recordFile(), path);
  DialRecordStore store(path);
  store.refresh();
  int i = 0;
  for (auto _ : state) {
    if (!store.append(DialRecord::fromMap(makeRecord(QDateTime::currentDateTimeUtc(), ++i))))
      state.SkipWithError("write failed");
  }
  state.counters["records"] = double(store.count());
}
BENCHMARK(BM_RecordsAppend)->Unit(benchmark::kMillisecond);

void BM_RecordsSerialize(benchmark::State &state) {
  DialRecordStore store(recordFile());
  store.refresh();
  for (auto _ : state)
    benchmark::DoNotOptimize(DialRecordFile::toXml(store.records()).size());
}
BENCHMARK(BM_RecordsSerialize)->Unit(benchmark::kMillisecond);

// The usage-limit and reset checks as the program runs them: a ModemList folder with the
// 30,000 records, the records controller and a connected connection controller.
struct LimitsSetup {
  QTemporaryDir dir;
  std::unique_ptr<ConfigManager> config;
  std::unique_ptr<DialRecordController> records;
  std::unique_ptr<DialController> dial;

  explicit LimitsSetup(const QVariantMap &record) {
    QFile::copy(recordFile(), dir.filePath("dialRecordData.plist"));
    ConfigManager::Locations loc;
    loc.candidates = {dir.path()};
    config = std::make_unique<ConfigManager>(loc);
    ConfigManager::setSharedConfigManager(config.get());
    config->getConfiguration().insert("Record", record);
    records = std::make_unique<DialRecordController>();
    records->getTotalDataAndTime();
    dial = std::make_unique<DialController>();
    dial->setConnectStatus(DialController::kConnected);
    dial->setLimitFigures({1e6, 2e6, 600});
  }
  ~LimitsSetup() {
    dial.reset();
    records.reset();
    ConfigManager::setSharedConfigManager(nullptr);
  }
};

// One tick of the limit checks: the 80 % warning, the limit action and the volume-limit bands,
// every one configured, none reached.
void BM_LimitCheck(benchmark::State &state) {
  LimitsSetup setup({{"IfSetRecordResetEveryDays", true},
                     {"recordLimitState", true},
                     {"recordDataLimit", 1e9},
                     {"recordLimitWarn", "1"},
                     {"recordLimitDisconnect", "1"},
                     {"LimitSetValue", 1e9},
                     {"LimitSetType", 0},
                     {"DataLimitSet", true},
                     {"WarningForLimit25", true},
                     {"WarningForLimit100", true}});
  for (auto _ : state) {
    setup.dial->checkRecordLimit();
    setup.dial->recordLimitWarnForVavu();
    benchmark::DoNotOptimize(setup.dial->currentTotalDataKB());
  }
  state.counters["records"] = double(setup.records->store().count());
}
BENCHMARK(BM_LimitCheck)->Unit(benchmark::kMicrosecond);

// One reset check that finds the period still running.
void BM_ResetCheck(benchmark::State &state) {
  LimitsSetup setup({{"IfSetRecordResetEveryDays", true},
                     {"recordResetPeriod", 29},
                     {"recordResetStartTime", QDateTime::currentDateTime().toString("yyyy-MM-dd 00:00:00")}});
  for (auto _ : state)
    if (setup.records->periodRecordReset())
      state.SkipWithError("a period ended");
  state.counters["records"] = double(setup.records->store().count());
}
BENCHMARK(BM_ResetCheck)->Unit(benchmark::kMicrosecond);

// The Records page on a file of `range(0)` records, as the window shows it: a connection ends and
// its record is appended (the page and the totals follow), then one record chosen in the middle
// of the table is deleted with OK. Each step is timed from the call to the page showing the change,
// with what the write left beside the window waited for.
void BM_RecordsRoadOnThePage(benchmark::State &state) {
  const int count = int(state.range(0));
  BenchProfile profile({{QStringLiteral("CurrentLanguage"), QStringLiteral("English")}});
  const QString path = profile.file(QStringLiteral("dialRecordData.plist"));
  if (!heavyprofile::writeRecordFile(path, count)) {
    benchgoals::workMissing(state, "cannot write the records file");
    return;
  }
  profile.install();
  state.counters["file_MB"] = double(QFileInfo(path).size()) / 1048576.0;
  DialRecordTab tab;
  transferSource transfer;
  statisticSource statistics;
  auto records = std::make_unique<DialRecordController>();
  records->viewDialRecordTab_ = &tab;
  transfer.awakeFromNib();
  statistics.awakeFromNib();
  records->awakeFromNib();
  records->waitForRecords();
  tab.resize(900, 600);
  tab.show();
  QCoreApplication::processEvents();
  if (records->recordList().size() != count) {
    benchgoals::workMissing(state, "the page does not show the records");
    return;
  }
  const ScriptedAnswers ok({}, ModalQuestions::kDefaultAnswer);
  // What the step handed to the writer thread is on the disk.
  const auto written = [&] { return !records->store().isWriting(); };
  benchgoals::Baseline baseline;
  benchgoals::StallProbe appendProbe, deleteProbe;
  bool wholeWrite = false;
  int i = count;
  for (auto _ : state) {
    // A connection ends.
    ListFile::Identity before = ListFile::identityOf(path);
    qsizetype shown = records->recordList().size();
    const QVariantMap record = heavyprofile::connectionRecord(QDateTime::currentDateTimeUtc().addSecs(-600), ++i);
    appendProbe.run([&] { records->appendRecord(record); }, written);
    ListFile::Identity after = ListFile::identityOf(path);
    if (records->recordList().size() != shown + 1 || after.size <= before.size) {
      benchgoals::workMissing(state, "the connection's record was not appended");
      return;
    }
    wholeWrite = wholeWrite || after.inode != before.inode;
    // Delete of one record chosen in the middle of the table.
    before = after;
    shown = records->recordList().size();
    records->selectRows({int(shown / 2)});
    QCoreApplication::processEvents();
    deleteProbe.run([&] { records->deleteRecord(); }, written);
    after = ListFile::identityOf(path);
    if (records->recordList().size() != shown - 1 || after == before) {
      benchgoals::workMissing(state, "the chosen record was not deleted");
      return;
    }
    wholeWrite = wholeWrite || after.inode != before.inode;
  }
  DialRecordStore onDisk(path);
  onDisk.refresh();
  if (onDisk.count() != records->store().count()) {
    benchgoals::workMissing(state, "the file does not hold the page's records");
    return;
  }
  state.counters["records"] = double(count);
  benchgoals::stallAtMost(state, "a connection's record appended: main-thread running (ms)", appendProbe, 100,
                          baseline);
  benchgoals::stallAtMost(state, "delete of one record on the page: main-thread running (ms)", deleteProbe, 100,
                          baseline);
  benchgoals::atMost(state, "records: the file written whole (0 no, 1 yes)", wholeWrite ? 1 : 0, 0);
}
BENCHMARK(BM_RecordsRoadOnThePage)->Arg(30000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  return benchgoals::runBenchmarks(&argc, argv);
}
