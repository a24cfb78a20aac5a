// The SMS tab starting on a reports box of 40 MB (105,000 delivery reports; 1,000 for the start without a long box):
// from the controller's start until the box's reports are in, the main thread's longest stall has the goal of under 100
// ms (the box is read beside the window); a miss fails the benchmark.
#include "BenchGoals.h"
#include "BenchModemList.h"
#include "BenchProfile.h"
#include "Plist.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsArrivalRecords.h"
#include "SmsService.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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
    const bool in = first.run([&] { sms->receiveReport(report()); }, [&] { return !sms->deliveryReportsLoading(); });
    benchgoals::StallProbe later;
    later.run([&] { sms->receiveReport(report()); }, {});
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

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  SmsService::setLoadsPcListsInBackground(true);
  return benchgoals::runBenchmarks(&argc, argv);
}
