// The SMS tab starting on a reports box of 40 MB (105,000 delivery reports; 1,000 for the start without a long box):
// from the controller's start until the box's reports are in, the main thread's longest stall has the goal of under 100
// ms (the box is read beside the window); a miss fails the benchmark. Then the box on view: a report arriving, a read
// mark and a delete, each with the same goal until the file holds it; and a switch to another box and back.
#include "BenchGoals.h"
#include "BenchModemList.h"
#include "BenchProfile.h"
#include "ListFile.h"
#include "ModalQuestions.h"
#include "Plist.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsArrivalRecords.h"
#include "SmsService.h"
#include "SmsTableModel.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

// The SMS page and its controller as the window makes them (the page first), taken down again
// with what they left for later deletion.
struct SmsPageUnderTest {
  std::unique_ptr<SMSPage> page = std::make_unique<SMSPage>();
  std::unique_ptr<SMSController> sms = std::make_unique<SMSController>();
  SmsPageUnderTest() {
    page->resize(900, 547);
    sms->page = page.get();
  }
  ~SmsPageUnderTest() {
    sms.reset();
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  SmsPageUnderTest(const SmsPageUnderTest &) = delete;
  SmsPageUnderTest &operator=(const SmsPageUnderTest &) = delete;
};

void BM_StartWithLongReportsBox(benchmark::State &state) {
  BenchProfile profile({{"SMS", QVariantMap{{"isHaveDeliveryReportBox", true}}}, {"CurrentLanguage", "English"}});
  const QString box = profile.file(QStringLiteral("smsReportsBoxData.plist"));
  const int count = int(state.range(0));
  writeReportsBox(box, count);
  state.counters["bytes"] = double(QFileInfo(box).size());
  profile.install();
  SmsService service;
  SmsService::setSharedSmsService(&service);
  double worstWall = 0, worstOwn = 0;
  for (auto _ : state) {
    // The page is made first, as the window makes it before it is shown; the stalls counted are
    // those from the controller's start to the reports being in.
    SmsPageUnderTest made;
    SMSPage *page = made.page.get();
    SMSController *sms = made.sms.get();
    benchgoals::StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    const bool in = probe.run(
        [&] {
          sms->awakeFromNib();
          page->show();
        },
        [&] { return !sms->deliveryReportsLoading(); });
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    if (!in || sms->deliveryReports().size() != size_t(count)) {
      benchgoals::workMissing(state, "the reports did not come in");
      break;
    }
    worstWall = std::max(worstWall, probe.wallMs());
    worstOwn = std::max(worstOwn, probe.ownMs());
  }
  state.counters["longest_stall_ms"] = worstWall;
  state.counters["longest_own_stall_ms"] = worstOwn;
  benchgoals::ownStallAtMost(state, "longest main-thread stall at start, own (ms)", worstOwn, 100);
  SmsService::setSharedSmsService(nullptr);
}
BENCHMARK(BM_StartWithLongReportsBox)
    ->Arg(1000)
    ->Arg(105000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A delivery report into the long box right after the start, while the box is still being read
// beside the window, then one once it is in: the main thread's longest stall from the report
// until it is in the box and the file (goal under 100 ms); the bytes the file grew by are said
// beside it (a report is its own record, not the box written again).
void BM_ReportIntoLongBox(benchmark::State &state) {
  BenchProfile profile({{"SMS", QVariantMap{{"isHaveDeliveryReportBox", true}}}, {"CurrentLanguage", "English"}});
  const QString box = profile.file(QStringLiteral("smsReportsBoxData.plist"));
  const int count = int(state.range(0));
  writeReportsBox(box, count);
  profile.install();
  SmsService service;
  SmsService::setSharedSmsService(&service);
  double worstFirst = 0, worstLater = 0;
  qint64 grown = 0;
  int round = 0;
  for (auto _ : state) {
    SmsPageUnderTest made;
    SMSPage *page = made.page.get();
    SMSController *sms = made.sms.get();
    sms->awakeFromNib();
    page->show();
    const auto report = [&] {
      SmsDeliveryReportRecord r;
      r.result = 1;
      r.number = QStringLiteral("+4930999%1").arg(++round, 5, 10, QLatin1Char('0'));
      r.stamp = QStringLiteral("26121209000000");
      return r;
    };
    const qint64 before = QFileInfo(box).size();
    QElapsedTimer clock;
    clock.start();
    benchgoals::StallProbe first;
    const bool in = first.run([&] { sms->receiveReport(report()); },
                              [&] { return !sms->deliveryReportsLoading() && !sms->deliveryReportWritesPending(); });
    benchgoals::StallProbe later;
    later.run([&] { sms->receiveReport(report()); }, [&] { return !sms->deliveryReportWritesPending(); });
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    grown = std::max(grown, QFileInfo(box).size() - before);
    if (!in || sms->deliveryReports().size() != size_t(count + round)) {
      benchgoals::workMissing(state, "the reports did not come in");
      break;
    }
    worstFirst = std::max(worstFirst, first.ownMs());
    worstLater = std::max(worstLater, later.ownMs());
  }
  state.counters["first_report_own_stall_ms"] = worstFirst;
  state.counters["later_report_own_stall_ms"] = worstLater;
  state.counters["file_grew_bytes"] = double(grown);
  benchgoals::ownStallAtMost(state, "the first report after the start, own (ms)", worstFirst, 100);
  benchgoals::ownStallAtMost(state, "a report into the box read, own (ms)", worstLater, 100);
  SmsService::setSharedSmsService(nullptr);
}
BENCHMARK(BM_ReportIntoLongBox)->Arg(1000)->Arg(105000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// 10,000 and 105,000 reports; with QEL_BENCH_MILLION=1 in the environment a million too.
void sizes(benchmark::internal::Benchmark *b) {
  b->Arg(10000)->Arg(105000);
  if (qEnvironmentVariableIntValue("QEL_BENCH_MILLION") == 1)
    b->Arg(1000000);
}

// The reports box on view in the tab as the user leaves it: `count` reports (10,000 some 4 MB,
// 105,000 some 40 MB), read beside the window, the PC's reports box chosen.
struct ShownReportsBox {
  BenchProfile profile{
      {{"SMS", QVariantMap{{"isHaveDeliveryReportBox", true},
                           {"boxOrder",
                            QVariantMap{{"InBox", 0}, {"OutBox", 1}, {"DraftBox", 2}, {"DELIVERY_REPORTBOX", 3}}}}},
       {"CurrentLanguage", "English"}}};
  QString box = profile.file(QStringLiteral("smsReportsBoxData.plist"));
  std::unique_ptr<SmsService> service;
  std::unique_ptr<SmsPageUnderTest> made;
  int resets = 0, removed = 0, inserted = 0;
  // With `choose` false the tab stays on the InBox it starts on: the box is not shown yet.
  explicit ShownReportsBox(int count, bool choose = true) {
    writeReportsBox(box, count);
    profile.install();
    service = std::make_unique<SmsService>();
    SmsService::setSharedSmsService(service.get());
    made = std::make_unique<SmsPageUnderTest>();
    sms()->awakeFromNib();
    page()->show();
    QElapsedTimer clock;
    clock.start();
    while (sms()->deliveryReportsLoading() && clock.elapsed() < 300000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    page()->saveAtPos->setCurrentRow(sms()->qelPositionManager().getPositionOrderByPositon(AT_PC));
    sms()->selectSaveAt();
    if (choose) {
      page()->msgBoxSelectAt->setCurrentRow(
          sms()->getBoxDisplayOrderWithBox(DELIVERY_REPORTBOX, page()->msgBoxSelectAt->count()));
      sms()->msgBoxSelect();
      while (!shown() && clock.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QCoreApplication::processEvents();
    QAbstractItemModel *table = sms()->tableModel();
    QObject::connect(table, &QAbstractItemModel::modelReset, [this] { ++resets; });
    QObject::connect(table, &QAbstractItemModel::rowsRemoved,
                     [this](const QModelIndex &, int first, int last) { removed += last - first + 1; });
    QObject::connect(table, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
  }
  ~ShownReportsBox() {
    made.reset();
    SmsService::setSharedSmsService(nullptr);
    service.reset();
  }
  ShownReportsBox(const ShownReportsBox &) = delete;
  ShownReportsBox &operator=(const ShownReportsBox &) = delete;
  SMSController *sms() const { return made->sms.get(); }
  SMSPage *page() const { return made->page.get(); }
  int rows() const { return sms()->tableModel()->rowCount(); }
  bool shown() const { return sms()->isPcDeliveryReportBox() && rows() == int(sms()->deliveryReports().size()); }
  // Every write handed over is in the file.
  bool written() const { return !sms()->deliveryReportWritesPending(); }
};

// The reports box's stall goal and the rest of what each step is said with.
void endReportsBoxRun(benchmark::State &state, const ShownReportsBox &b, const benchgoals::StallProbe &probe,
                      const benchgoals::Baseline &baseline, qint64 grown, const char *what) {
  state.counters["resets"] = b.resets;
  state.counters["file_grew_bytes"] = double(grown);
  state.counters["written_in_place"] = double(b.sms()->deliveryReportWritesInPlace());
  state.counters["written_whole"] = double(b.sms()->deliveryReportWholeWrites());
  if (b.resets > 0)
    benchgoals::workMissing(state, "the table was reset");
  if (b.sms()->deliveryReportWholeWrites() > 0 || b.sms()->deliveryReportWritesInPlace() < state.iterations())
    benchgoals::workMissing(state, "the box was written whole, not where its reports lie");
  benchgoals::stallAtMost(state, what, probe, 100, baseline);
}

// A delivery report comes with the long box on view: one row put in front of the table (no
// reset), the report's own bytes put into the file beside the window. Goal: no main-thread stall
// over 100 ms from the report until the file holds it.
void BM_ReportIntoShownBox(benchmark::State &state) {
  ShownReportsBox b(int(state.range(0)));
  if (!b.shown()) {
    benchgoals::workMissing(state, "the box is not on view");
    return;
  }
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  int round = 0;
  qint64 grown = 0;
  for (auto _ : state) {
    const int rows = b.rows();
    const qint64 before = QFileInfo(b.box).size();
    SmsDeliveryReportRecord r;
    r.result = 1;
    r.number = QStringLiteral("+4930888%1").arg(++round, 5, 10, QLatin1Char('0'));
    r.stamp = QStringLiteral("26121209000000");
    probe.run([&] { b.sms()->receiveReport(r); }, [&] { return b.written(); });
    grown = std::max(grown, QFileInfo(b.box).size() - before);
    if (b.rows() != rows + 1 || QFileInfo(b.box).size() <= before) {
      benchgoals::workMissing(state, "the report is not in the table and the file");
      break;
    }
  }
  endReportsBoxRun(state, b, probe, baseline, grown, "report into the box on view: longest main-thread stall, ms");
}
BENCHMARK(BM_ReportIntoShownBox)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5);

// An unread report clicked in the long box on view: its row marked read where it is, the file
// changed where the report lies beside the window. Goal: no main-thread stall over 100 ms from the
// click until the file holds the mark.
void BM_ReadMarkInReportsBox(benchmark::State &state) {
  ShownReportsBox b(int(state.range(0)));
  if (!b.shown()) {
    benchgoals::workMissing(state, "the box is not on view");
    return;
  }
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  const int stat = int(SmsTableModel::columnIds().indexOf(QStringLiteral("stat")));
  const QString unread = b.sms()->tableModel()->data(b.sms()->tableModel()->index(0, stat), Qt::DisplayRole).toString();
  int row = 0;
  qint64 grown = 0;
  for (auto _ : state) {
    // The file's reports alternate read and unread every seventh, newest first.
    row += 7;
    const ListFile::Identity before = ListFile::identityOf(b.box);
    probe.run([&] { b.page()->msgBoxList->selectRow(row); },
              [&] { return b.written() && !(ListFile::identityOf(b.box) == before); });
    grown = std::max(grown, QFileInfo(b.box).size() - before.size);
    if (b.sms()->deliveryReports().at(size_t(row)).status().toInt() != 1 ||
        b.sms()->tableModel()->data(b.sms()->tableModel()->index(row, stat), Qt::DisplayRole).toString() == unread) {
      benchgoals::workMissing(state, "the report was not marked read");
      break;
    }
  }
  endReportsBoxRun(state, b, probe, baseline, grown, "read mark in the box: longest main-thread stall, ms");
}
BENCHMARK(BM_ReadMarkInReportsBox)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5);

// A report deleted from the long box on view once the question is answered: its row taken out of
// the table (no reset), the report blanked in the file where it lies beside the window. Goal: no
// main-thread stall over 100 ms from the answer until the file holds the delete.
void BM_DeleteInReportsBox(benchmark::State &state) {
  ShownReportsBox b(int(state.range(0)));
  if (!b.shown()) {
    benchgoals::workMissing(state, "the box is not on view");
    return;
  }
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  ScriptedAnswers ok({}, 1);
  qint64 grown = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    // A read report in the middle: choosing it changes nothing in the file.
    int row = b.rows() / 2;
    while (b.sms()->deliveryReports().at(size_t(row)).status().toInt() == 0)
      ++row;
    b.page()->msgBoxList->selectRow(row);
    QCoreApplication::processEvents();
    const int rows = b.rows();
    const ListFile::Identity before = ListFile::identityOf(b.box);
    benchgoals::resume(state);
    probe.run([&] { b.sms()->deleteDeliveryReport(); },
              [&] { return b.written() && !(ListFile::identityOf(b.box) == before); });
    grown = std::max(grown, QFileInfo(b.box).size() - before.size);
    if (b.rows() != rows - 1 || b.sms()->deliveryReports().size() != size_t(rows - 1)) {
      benchgoals::workMissing(state, "the report was not deleted");
      break;
    }
  }
  state.counters["rows_removed"] = b.removed;
  endReportsBoxRun(state, b, probe, baseline, grown, "delete in the box: longest main-thread stall, ms");
}
BENCHMARK(BM_DeleteInReportsBox)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5);

// The user goes from the long reports box to the InBox and back, as a click on each box does.
// Timed is the main thread from each click until the table shows the box. Goal: no main-thread
// stall over 100 ms (each switch made a row of every report again, with its name, and freed them
// when the box went: 84-146 ms at 105,000).
void BM_SwitchToAndFromReportsBox(benchmark::State &state) {
  ShownReportsBox b(int(state.range(0)));
  if (!b.shown()) {
    benchgoals::workMissing(state, "the box is not on view");
    return;
  }
  const auto choose = [&b](int box) {
    b.page()->msgBoxSelectAt->setCurrentRow(b.sms()->getBoxDisplayOrderWithBox(box, b.page()->msgBoxSelectAt->count()));
    b.sms()->msgBoxSelect();
  };
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  const qint64 made = b.sms()->deliveryReportRowsMade();
  for (auto _ : state) {
    probe.run([&] { choose(InBox); }, benchgoals::afterTurns(3));
    if (b.sms()->isPcDeliveryReportBox()) {
      benchgoals::workMissing(state, "the InBox was not chosen");
      break;
    }
    probe.run([&] { choose(DELIVERY_REPORTBOX); }, benchgoals::afterTurns(3));
    if (!b.shown()) {
      benchgoals::workMissing(state, "the reports box is not shown again");
      break;
    }
  }
  state.counters["rows_made_per_switch"] =
      double(b.sms()->deliveryReportRowsMade() - made) / double(std::max<qint64>(1, state.iterations()));
  state.counters["own_stall_ms"] = probe.ownMs();
  benchgoals::stallAtMost(state, "switch to and from the reports box: longest main-thread stall, ms", probe, 100,
                          baseline);
}
BENCHMARK(BM_SwitchToAndFromReportsBox)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first click on the long reports box after the start, from the InBox the tab starts on, the
// box read beside the window by then: timed until the table shows every report. Each round starts
// the tab afresh (not timed). Goal: no main-thread stall over 100 ms (a row and a name made for
// every report on the main thread: 1.1-1.9 s at 105,000 in the window).
void BM_FirstSwitchToReportsBox(benchmark::State &state) {
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  double shownMs = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    auto b = std::make_unique<ShownReportsBox>(int(state.range(0)), false);
    if (b->sms()->isPcDeliveryReportBox() || b->sms()->deliveryReportsLoading()) {
      benchgoals::workMissing(state, "the tab did not start on the InBox with the reports read");
      break;
    }
    benchgoals::resume(state);
    QElapsedTimer clock;
    clock.start();
    const bool in = probe.run(
        [&] {
          b->page()->msgBoxSelectAt->setCurrentRow(
              b->sms()->getBoxDisplayOrderWithBox(DELIVERY_REPORTBOX, b->page()->msgBoxSelectAt->count()));
          b->sms()->msgBoxSelect();
        },
        [&] { return b->shown() && b->rows() > 0; });
    shownMs = std::max(shownMs, double(clock.nsecsElapsed()) / 1e6);
    benchgoals::pause(state);
    if (!in || !b->shown()) {
      benchgoals::workMissing(state, "the reports box was not shown");
      break;
    }
    b.reset();
    benchgoals::resume(state);
  }
  state.counters["shown_ms"] = shownMs;
  state.counters["own_stall_ms"] = probe.ownMs();
  benchgoals::stallAtMost(state, "first switch to the reports box: longest main-thread stall, ms", probe, 100,
                          baseline);
}
BENCHMARK(BM_FirstSwitchToReportsBox)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  SmsService::setLoadsPcListsInBackground(true);
  return benchgoals::runBenchmarks(&argc, argv);
}
