// The call log with 10,000 records: loading it, filtering one kind and sorting by date, and
// adding one record that replaces an earlier one of its number (the whole file is written). A log
// of 40 MB (180,000 records): a new record put at the end of the file (its own bytes written,
// the rest copied by the kernel), and the start of the call log's page on it, whose longest
// stall of the main thread has the goal of under 100 ms (the log is read beside the window and
// the page fills a step at a time); a miss fails the benchmark. A missed call into a log of
// 10,000 to 180,000 records: one record written, no memory kept, no stall. Delete on the Record
// page, as a click reaches it (the controller, its table and the question answered OK): one row
// and 1,000 rows, in log order and sorted by date, on logs of 10,000 and 100,000 (a million by
// hand): main-thread running under 100 ms and the file changed where the records lie, not
// written whole.
#include "BenchGoals.h"
#include "BenchProfile.h"
#include "CallRecordController.h"
#include "CallRecordModel.h"
#include "CallRecordPage.h"
#include "CallRecordStore.h"
#include "ListFile.h"
#include "ModalQuestions.h"
#include "Plist.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

QString makeLog(const QTemporaryDir &dir, int count, const QString &folder = QString()) {
  const QString path = (folder.isEmpty() ? dir.path() : folder) + QStringLiteral("/callRecordData.plist");
  CallRecordStore store(path);
  const QStringList kinds = {CallRecordStore::kMissed, CallRecordStore::kReceived, CallRecordStore::kDialled};
  const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  for (int i = 0; i < count; ++i)
    store.add({{QStringLiteral("mobilephone"), QStringLiteral("+49301%1").arg(i % 5000, 6, 10, QLatin1Char('0'))},
               {QStringLiteral("date"), start.addSecs((i * 7919) % 1000000)},
               {QStringLiteral("calltime"), QStringLiteral("00:01:%1").arg(i % 60, 2, 10, QLatin1Char('0'))},
               {QStringLiteral("callType"), kinds.at(i % 3)}},
              false);
  store.save();
  return path;
}

void BM_LoadFilterSort(benchmark::State &state) {
  QTemporaryDir dir;
  const QString path = makeLog(dir, int(state.range(0)));
  for (auto _ : state) {
    CallRecordStore store(path);
    store.load();
    QVariantList missed = store.recordsOfType(CallRecordStore::kMissed);
    std::stable_sort(missed.begin(), missed.end(), [](const QVariant &a, const QVariant &b) {
      return a.toMap().value(QStringLiteral("date")).toDateTime() <
             b.toMap().value(QStringLiteral("date")).toDateTime();
    });
    benchmark::DoNotOptimize(missed);
  }
}
BENCHMARK(BM_LoadFilterSort)->Arg(10000)->Unit(benchmark::kMillisecond);

// A call of twelve seconds to one number, made now.
QVariantMap oneCall(const QVariant &type) {
  return {{QStringLiteral("mobilephone"), QStringLiteral("5550100")},
          {QStringLiteral("date"), QDateTime::currentDateTimeUtc()},
          {QStringLiteral("calltime"), QStringLiteral("00:00:12")},
          {QStringLiteral("callType"), type}};
}

void BM_AddOneRecord(benchmark::State &state) {
  QTemporaryDir dir;
  CallRecordStore store(makeLog(dir, int(state.range(0))));
  store.load();
  for (auto _ : state) {
    store.add(oneCall(CallRecordStore::kDialled), true);
    benchmark::DoNotOptimize(store.save());
  }
}
BENCHMARK(BM_AddOneRecord)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AppendOneRecord(benchmark::State &state) {
  QTemporaryDir dir;
  CallRecordStore store(makeLog(dir, int(state.range(0))));
  store.load();
  for (auto _ : state) {
    store.add(oneCall(CallRecordStore::kMissed), false);
    if (!store.save() || !store.lastSaveAppended())
      state.SkipWithError("the record was not put at the end of the file");
  }
  state.counters["bytes"] = double(QFileInfo(store.path()).size());
}
BENCHMARK(BM_AppendOneRecord)->Arg(180000)->Unit(benchmark::kMillisecond);

// A missed call into a log of 10,000, 100,000 and (by hand) 180,000 records, with the missed
// calls' list held as the page holds it: the add and the save on the main thread, timed as a
// stall of its own running time (goal: under 100 ms), the bytes written to the file (goal: about
// one record, under 4 KB) and the resident memory it left (goal: under 1 MB). Three calls each.
qint64 writtenBytes() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : io.readAll().split('\n'))
    if (line.startsWith("wchar:"))
      return line.mid(6).trimmed().toLongLong();
  return -1;
}

void BM_MissedCallIntoLongLog(benchmark::State &state) {
  QTemporaryDir dir;
  CallRecordStore store(makeLog(dir, int(state.range(0))));
  store.load();
  const QVariantList shown = store.kindList(CallRecordStore::kMissed);
  benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  double worstBytes = 0, worstGrowthKb = 0;
  for (auto _ : state) {
    const qint64 size = QFileInfo(store.path()).size(), wrote = writtenBytes(), rss = benchgoals::residentKb();
    bool saved = false;
    probe.run(
        [&] {
          store.add(oneCall(CallRecordStore::kMissed), false);
          saved = store.save();
        },
        benchgoals::afterTurns(2));
    if (!saved) {
      benchgoals::workMissing(state, "the missed call was not saved");
      return;
    }
    worstBytes = std::max({worstBytes, double(QFileInfo(store.path()).size() - size), double(writtenBytes() - wrote)});
    worstGrowthKb = std::max(worstGrowthKb, double(benchgoals::residentKb() - rss));
  }
  state.counters["records"] = double(store.records().size());
  state.counters["bytes_written"] = worstBytes;
  state.counters["rss_growth_kB"] = worstGrowthKb;
  benchgoals::stallAtMost(state, "a missed call: main-thread stall, own (ms)", probe, 100, baseline);
  benchgoals::atMost(state, "a missed call: bytes written to the log", worstBytes, 4096);
  benchgoals::atMost(state, "a missed call: resident memory it left (kB)", worstGrowthKb, 1024);
}
BENCHMARK(BM_MissedCallIntoLongLog)->Arg(10000)->Arg(100000)->Arg(180000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Delete on the Record page: the missed calls shown (a third of the log), in log order or sorted
// by date with a click on the header, `range(1)` rows chosen from the middle of the table, Delete
// and OK. Timed from the click to the table showing the rest, with what the write left beside the
// window waited for; the file must keep its inode (changed where the records lie) and take about
// the deleted records' bytes.
void BM_DeleteOnTheRecordPage(benchmark::State &state) {
  const int records = int(state.range(0)), chosen = int(state.range(1));
  const bool sorted = state.range(2) != 0;
  BenchProfile profile({{QStringLiteral("CurrentLanguage"), QStringLiteral("English")}});
  makeLog(profile.dir(), records, profile.modemList());
  profile.install();
  auto log = std::make_unique<CallRecordController>();
  log->awakeFromNib();
  while (log->isLoadingRecords())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  CallRecordPage *page = log->page;
  page->resize(900, 600);
  page->show();
  log->showRecordsOfKind(0);
  if (sorted)
    emit page->callRecordView->horizontalHeader()->sectionClicked(2);
  QCoreApplication::processEvents();
  const ScriptedAnswers ok({}, 1);
  benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  double worstBytes = 0;
  bool wholeWrite = false;
  for (auto _ : state) {
    const qsizetype shown = page->model->rowCount();
    if (shown < chosen + 1) {
      benchgoals::workMissing(state, "too few rows to choose from");
      return;
    }
    const int first = int(shown / 2) - chosen / 2;
    QItemSelectionModel *selection = page->callRecordView->selectionModel();
    selection->select(QItemSelection(page->model->index(first, 0), page->model->index(first + chosen - 1, 0)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    const qsizetype before = log->recordList().size();
    const quint64 inode = ListFile::identityOf(log->store().path()).inode;
    const qint64 wrote = writtenBytes();
    probe.run([&] { log->deleteRecords(); }, [&] { return !log->isWritingLog(); });
    if (log->recordList().size() != before - chosen || page->model->rowCount() != shown - chosen) {
      benchgoals::workMissing(state, "the chosen records were not deleted");
      return;
    }
    wholeWrite = wholeWrite || ListFile::identityOf(log->store().path()).inode != inode;
    worstBytes = std::max(worstBytes, double(writtenBytes() - wrote));
  }
  state.counters["records"] = double(records);
  state.counters["bytes_written"] = worstBytes;
  benchgoals::stallAtMost(state, "delete on the Record page: main-thread running (ms)", probe, 100, baseline);
  benchgoals::atMost(state, "delete on the Record page: the log written whole (0 no, 1 yes)", wholeWrite ? 1 : 0, 0);
  // A deleted record's text is blanked where it lies: its own bytes, about 250 each.
  benchgoals::atMost(state, "delete on the Record page: bytes written to the log", worstBytes,
                     4096.0 + 1024.0 * chosen);
}
BENCHMARK(BM_DeleteOnTheRecordPage)
    ->ArgNames({"records", "chosen", "sorted"})
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 1000}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The call log's page starting on a long log, as the window starts it: from the controller's
// start until the page shows every record of its kind.
void BM_StartWithLongLog(benchmark::State &state) {
  BenchProfile profile({{QStringLiteral("CurrentLanguage"), QStringLiteral("English")}});
  makeLog(profile.dir(), int(state.range(0)), profile.modemList());
  profile.install();
  qint64 worst = 0;
  for (auto _ : state) {
    // The page's own controls are made first, as the window makes them before it is shown; the
    // stalls counted are those from the start of the read to the page showing the log.
    auto log = std::make_unique<CallRecordController>();
    benchgoals::LoopGaps gaps;
    QTimer::singleShot(0, [&] { log->awakeFromNib(); });
    const auto shown = [&] {
      return !log->isLoadingRecords() && !log->currentRecordList().isEmpty() &&
             log->filledRows() == log->currentRecordList().size();
    };
    while (!shown() && gaps.elapsed() < 600000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The stall the last step left, up to the next turn of the loop.
    QCoreApplication::processEvents();
    if (!benchgoals::endStartPass(state, gaps, log, shown(), "the page did not show the log", &worst))
      break;
  }
  state.counters["longest_stall_ms"] = double(worst);
  benchgoals::ownStallAtMost(state, "longest main-thread stall at start, own (ms)", double(worst), 100);
}
BENCHMARK(BM_StartWithLongLog)->Arg(180000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  return benchgoals::runBenchmarks(&argc, argv);
}
