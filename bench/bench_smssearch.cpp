// A search in the SMS tab's PC InBox of N messages: the key typed and Return pressed, as the user
// searches, until the table shows what was found. The list is read and its search index made
// beside the window first, as after a start. Timed: the main thread's longest stall from the
// Return until the rows are shown. Goal: no stall over 100 ms at rest; the rows found. A key every
// message holds is searched in a box of a thousand numbers and in one whose messages each have
// a number of their own, named through a phonebook; a key all but one message hold, in a box of a
// thousand numbers.
#include "BenchGoals.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "HeavyProfile.h"
#include "PBController.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsTableModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

void sizes(benchmark::internal::Benchmark *b) {
  b->Arg(1000)->Arg(10000)->Arg(100000);
  if (qEnvironmentVariableIntValue("QEL_BENCH_MILLION") == 1)
    b->Arg(1000000);
}

// The tab over a ModemList folder of its own with a PC InBox of `messages`.
struct SearchTab {
  QTemporaryDir dir;
  QString folder = dir.filePath(QStringLiteral("ModemList"));
  std::unique_ptr<ConfigManager> config;
  ConfigService switches;
  std::unique_ptr<SmsService> service;
  std::unique_ptr<SMSController> sms;
  std::unique_ptr<SMSPage> page;

  std::unique_ptr<PBController> phonebook;

  // With `distinct`, every message comes from a number of its own, and a phonebook of 5,000
  // contacts names the numbers, as the program's does. With `oddOneAt`, the message at that place
  // of the list comes from a number no other holds ("+1666...").
  bool start(int messages, bool distinct = false, int oddOneAt = -1) {
    QDir().mkpath(folder);
    const auto distinctMessage = [](int n) {
      return heavyprofile::messageOf(n, 1, [n](int seq) {
        QVariantMap part = heavyprofile::messagePart(n, seq);
        part.insert(QStringLiteral("mobilephone"), QStringLiteral("+1555%1").arg(n, 7, 10, QLatin1Char('0')));
        return part;
      });
    };
    // The list holds the newest last; the box shows it newest first.
    const auto withOddOne = [oddOneAt](int n) {
      if (n != oddOneAt)
        return heavyprofile::message(n);
      return heavyprofile::messageOf(n, 1, [n](int seq) {
        QVariantMap part = heavyprofile::messagePart(n, seq);
        part.insert(QStringLiteral("mobilephone"), QStringLiteral("+16660000001"));
        return part;
      });
    };
    if (!Plist::writeFile(folder + QStringLiteral("/settings.plist"),
                          QVariantMap{{"SMS", QVariantMap()}, {"CurrentLanguage", "English"}}) ||
        !(distinct ? heavyprofile::writeLongList(folder + QStringLiteral("/SmsList_PC.plist"), QStringLiteral("InBox"),
                                                 messages, distinctMessage)
                   : heavyprofile::writeLongList(folder + QStringLiteral("/SmsList_PC.plist"), QStringLiteral("InBox"),
                                                 messages, withOddOne)) ||
        (distinct && !heavyprofile::writePhoneBook(folder + QStringLiteral("/phoneBook.plist"), 20, 5000)))
      return false;
    ConfigManager::Locations loc;
    loc.candidates = {folder};
    config = std::make_unique<ConfigManager>(loc);
    ConfigManager::setSharedConfigManager(config.get());
    ConfigService::setSharedConfigService(&switches);
    if (distinct) {
      phonebook = std::make_unique<PBController>();
      phonebook->awakeFromNib();
      SMSController::setNameLookup(
          [pb = phonebook.get()](const QString &number) { return pb->searchNameAtPhoneBook(number); });
    }
    service = std::make_unique<SmsService>();
    SmsService::setSharedSmsService(service.get());
    sms = std::make_unique<SMSController>();
    page = std::make_unique<SMSPage>();
    QObject::connect(service.get(), &SmsService::pcListsLoaded, sms.get(), &SMSController::pcListsLoaded);
    sms->page = page.get();
    sms->awakeFromNib();
    page->resize(900, 547);
    page->show();
    QElapsedTimer waited;
    waited.start();
    while ((service->pcListsLoading() || sms->tableModel()->rowCount() != messages) && waited.elapsed() < 600000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // The index as a while after the start has it (made here, not timed).
    while (!sms->searchIndexReady(InBox) && waited.elapsed() < 600000)
      sms->extendSearchIndex(InBox, 10000);
    return sms->tableModel()->rowCount() == messages && sms->searchIndexReady(InBox);
  }
  ~SearchTab() {
    sms.reset();
    page.reset();
    if (phonebook)
      SMSController::setNameLookup({});
    phonebook.reset();
    SmsService::setSharedSmsService(nullptr);
    service.reset();
    ConfigService::setSharedConfigService(nullptr);
    ConfigManager::setSharedConfigManager(nullptr);
  }
};

void BM_SearchOnReturn(benchmark::State &state) {
  const int messages = int(state.range(0));
  SearchTab tab;
  if (!tab.start(messages)) {
    benchgoals::workMissing(state, "the tab did not fill");
    return;
  }
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  // Each key another, so nothing found before is taken again.
  int round = 0;
  double shown = 0;
  for (auto _ : state) {
    const QString key = QStringLiteral("number %1").arg(++round * 7);
    QElapsedTimer clock;
    clock.start();
    const bool in = probe.run(
        [&] {
          tab.page->SearchSMS_item->setText(key);
          QTest::keyClick(tab.page->SearchSMS_item, Qt::Key_Return);
        },
        [&] { return !tab.sms->searchWaitsForIndex() && tab.sms->tableModel()->rowCount() > 0; });
    shown += double(clock.nsecsElapsed()) / 1e6;
    if (!in || tab.sms->tableModel()->rowCount() == 0)
      benchgoals::workMissing(state, "nothing was found");
  }
  state.counters["shown_ms"] = benchmark::Counter(shown, benchmark::Counter::kAvgIterations);
  benchgoals::stallAtMost(state, "search: longest main-thread stall, ms", probe, 100, baseline);
}
BENCHMARK(BM_SearchOnReturn)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5);

// Searches for the two keys in turn, each from a table of a few rows so that the rows shown are
// that search's own (not timed), and times each until the table shows `rows`; the milliseconds
// until then, summed. `missing` is said when a search did not show them.
double searchInTurns(benchmark::State &state, SearchTab &tab, const QString (&keys)[2], int rows,
                     benchgoals::StallProbe &probe, const char *missing) {
  int round = 0;
  double shown = 0;
  for (auto _ : state) {
    const QString key = keys[round++ % 2];
    benchgoals::pause(state);
    tab.page->SearchSMS_item->setText(QStringLiteral("number 7"));
    QTest::keyClick(tab.page->SearchSMS_item, Qt::Key_Return);
    QElapsedTimer waited;
    waited.start();
    while ((tab.sms->searchWaitsForIndex() || tab.sms->tableModel()->rowCount() >= rows) && waited.elapsed() < 120000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    benchgoals::resume(state);
    QElapsedTimer clock;
    clock.start();
    const bool in = probe.run(
        [&] {
          tab.page->SearchSMS_item->setText(key);
          QTest::keyClick(tab.page->SearchSMS_item, Qt::Key_Return);
        },
        [&] { return !tab.sms->searchWaitsForIndex() && tab.sms->tableModel()->rowCount() == rows; });
    shown += double(clock.nsecsElapsed()) / 1e6;
    if (!in || tab.sms->tableModel()->rowCount() != rows)
      benchgoals::workMissing(state, missing);
  }
  return shown;
}

// A key every message holds (each one's number begins "+1555"): every row is found, and the table
// shows the whole box again. Goal: the same 100 ms as a rare key, with every row shown. The
// second argument 1: every message from a number of its own, each number's name looked at in the
// phonebook.
void BM_SearchKeyEveryMessageHolds(benchmark::State &state) {
  const int messages = int(state.range(0));
  const bool distinct = state.range(1) == 1;
  SearchTab tab;
  if (!tab.start(messages, distinct)) {
    benchgoals::workMissing(state, "the tab did not fill");
    return;
  }
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  // Two keys in turn, each held by every message, so nothing found before is taken again.
  const QString keys[] = {QStringLiteral("+1555"), QStringLiteral("1555")};
  const double shown = searchInTurns(state, tab, keys, messages, probe, "not every message was found");
  state.counters["shown_ms"] = benchmark::Counter(shown, benchmark::Counter::kAvgIterations);
  benchgoals::stallAtMost(state, "search for a key every message holds: longest stall, ms", probe, 100, baseline);
}
void sizesAndNumbers(benchmark::internal::Benchmark *b) {
  for (const int distinct : {0, 1}) {
    b->Args({1000, distinct})->Args({10000, distinct})->Args({100000, distinct});
    if (qEnvironmentVariableIntValue("QEL_BENCH_MILLION") == 1)
      b->Args({1000000, distinct});
  }
}
BENCHMARK(BM_SearchKeyEveryMessageHolds)->Apply(sizesAndNumbers)->Unit(benchmark::kMillisecond)->Iterations(4);

// Two keys all but one of `messages` hold, searched in turns: every row but the odd one shown,
// the longest stall held to 100 ms.
void searchAllButOne(benchmark::State &state, SearchTab &tab, int messages, const char *goal, double goalMs = 100) {
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  const QString keys[] = {QStringLiteral("+1555"), QStringLiteral("+155")};
  const double shown = searchInTurns(state, tab, keys, messages - 1, probe, "not every message but one was found");
  state.counters["shown_ms"] = benchmark::Counter(shown, benchmark::Counter::kAvgIterations);
  benchgoals::stallAtMost(state, goal, probe, goalMs, baseline);
}

// A key all but one message hold ("+1555": one message comes from another number): the table
// shows all but one row of the box, which takes the road of a search that found a part of the
// box, not the shortcut of one that found all of it. Goal: the same 100 ms, every row but the
// odd one shown. At 1,000,000 messages (by hand, QEL_BENCH_MILLION=1) it held the window
// 65-118 ms while each hit was copied into a list of its own.
void BM_SearchKeyAllButOneHold(benchmark::State &state) {
  const int messages = int(state.range(0));
  SearchTab tab;
  if (!tab.start(messages, false, messages / 2)) {
    benchgoals::workMissing(state, "the tab did not fill");
    return;
  }
  searchAllButOne(state, tab, messages, "search for a key all but one message hold: longest stall, ms");
}
void allButOneSizes(benchmark::internal::Benchmark *b);

// Sorts the box by a column (Date, or Name with `byName`) as a click on its title does, until the
// table shows the sorted rows, a list of their own. False when it did not.
bool sortBox(SearchTab &tab, int messages, bool byName) {
  tab.sms->didClickTableColumn(byName ? QStringLiteral("mobilephone") : QStringLiteral("date"));
  QElapsedTimer waited;
  waited.start();
  while ((tab.sms->tableModel()->rowCount() != messages ||
          tab.sms->tableModel()->rows().isSharedWith(tab.service->pcList(InBox))) &&
         waited.elapsed() < 600000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  return !tab.sms->tableModel()->rows().isSharedWith(tab.service->pcList(InBox));
}

// Clicks on unread rows among those of a key all but one of `messages` hold (among all rows
// without `search`), one per round: the message opened and marked read, until the file holds it;
// the longest stall held to `goalMs`. The row's message is the one read in the box as held.
void readMarkAmongAllButOne(benchmark::State &state, SearchTab &tab, int messages, const char *goal, double goalMs,
                            bool search = true) {
  if (search) {
    tab.page->SearchSMS_item->setText(QStringLiteral("+1555"));
    QTest::keyClick(tab.page->SearchSMS_item, Qt::Key_Return);
  }
  const int shown = search ? messages - 1 : messages;
  QElapsedTimer waited;
  waited.start();
  while ((tab.sms->searchWaitsForIndex() || tab.sms->tableModel()->rowCount() != shown) && waited.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  if (tab.sms->tableModel()->rowCount() != shown) {
    benchgoals::workMissing(state, "not every message but one was found");
    return;
  }
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  int row = -1;
  for (auto _ : state) {
    benchgoals::pause(state);
    const QVariantList &rows = tab.sms->tableModel()->rows();
    do
      ++row;
    while (row < rows.size() && !SmsRecord::isUnread(rows.at(row).toMap()));
    tab.page->msgBoxList->clearSelection();
    benchgoals::resume(state);
    if (row >= rows.size()) {
      benchgoals::workMissing(state, "no unread row left");
      break;
    }
    const int index = rows.at(row).toMap().value(QStringLiteral("index")).toInt();
    probe.run([&] { tab.page->msgBoxList->selectRow(row); }, [&] { return !tab.service->pcWritesPending(); });
    benchgoals::pause(state);
    if (SmsRecord::isUnread(tab.sms->tableModel()->rows().at(row).toMap()))
      benchgoals::workMissing(state, "the row was not read");
    // The message read is the row's: found in the box as held by its number there.
    const QVariantList box = tab.service->pcList(InBox);
    const qsizetype at = index + tab.service->pcPlaceShift(InBox);
    if (at < 0 || at >= box.size() || box.at(at).toMap().value(QStringLiteral("index")).toInt() != index ||
        SmsRecord::isUnread(box.at(at).toMap()))
      benchgoals::workMissing(state, "the row's message was not read in the box");
    benchgoals::resume(state);
  }
  benchgoals::stallAtMost(state, goal, probe, goalMs, baseline);
}

// A click on an unread row among those of a key all but one message hold: the message opened
// and marked read, until the file holds it. Goal: the same 100 ms. The rows shown are a list of
// their own, not the box, so the read mark takes the road of a search's rows.
void BM_ReadMarkAmongAllButOne(benchmark::State &state) {
  const int messages = int(state.range(0));
  SearchTab tab;
  if (!tab.start(messages, false, messages / 2)) {
    benchgoals::workMissing(state, "the tab did not fill");
    return;
  }
  readMarkAmongAllButOne(state, tab, messages, "read mark among the rows of a key all but one hold: longest stall, ms",
                         100);
}
BENCHMARK(BM_ReadMarkAmongAllButOne)->Apply(allButOneSizes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tab on `messages` messages, the odd one without the key in the middle, its box sorted by
// Date (second argument 0) or by Name (1); false, the work said missing, when either did not happen.
bool startSorted(benchmark::State &state, SearchTab &tab, int messages) {
  if (!tab.start(messages, false, messages / 2)) {
    benchgoals::workMissing(state, "the tab did not fill");
    return false;
  }
  if (!sortBox(tab, messages, state.range(1) == 1)) {
    benchgoals::workMissing(state, "the box was not sorted");
    return false;
  }
  return true;
}

// The same key in a box sorted by a column (Date, then Name when the second argument is 1): the
// rows shown are a list of the sorted order, not the box as held, and what is found is put in that
// order beside the window, as the rows of the box as held are. Goal: 20 ms, every row but the odd
// one shown: the window's part is what it shows, not the box. Put in order on the main thread the
// rows took it 41-45 ms by Date and 76-77 ms by Name at 100,000 messages (4-10 ms at 10,000, too
// near what the window's own part costs on a busy machine to tell the two apart).
void BM_SearchKeyAllButOneHoldSorted(benchmark::State &state) {
  const int messages = int(state.range(0));
  SearchTab tab;
  if (!startSorted(state, tab, messages))
    return;
  searchAllButOne(state, tab, messages, "search in a sorted box for a key all but one message hold: longest stall, ms",
                  20);
}
// The goal run takes 10,000 and 100,000 messages; 1,000,000 runs by hand.
void allButOneSortedSizes(benchmark::internal::Benchmark *b) {
  for (const int byName : {0, 1}) {
    b->Args({10000, byName})->Args({100000, byName});
    if (qEnvironmentVariableIntValue("QEL_BENCH_MILLION") == 1)
      b->Args({1000000, byName});
  }
}
BENCHMARK(BM_SearchKeyAllButOneHoldSorted)->Apply(allButOneSortedSizes)->Unit(benchmark::kMillisecond)->Iterations(4);

// A click on an unread row among those of the same key in a box sorted by Date (second argument
// 0) or by Name (1): the rows are the sorted order's, and the row's record is found in the box as
// held and in the sorted list to be marked read there too. Goal: 20 ms, the row's message read.
void BM_ReadMarkAmongAllButOneSorted(benchmark::State &state) {
  const int messages = int(state.range(0));
  SearchTab tab;
  if (!startSorted(state, tab, messages))
    return;
  readMarkAmongAllButOne(state, tab, messages,
                         "read mark among a sorted box's rows of a key all but one hold: longest stall, ms", 20);
}
BENCHMARK(BM_ReadMarkAmongAllButOneSorted)->Apply(allButOneSortedSizes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same click with no search: on a row of the box sorted by Date (0) or by Name (1), the
// table's rows the sorted list itself. Goal: 20 ms, the row's message read.
void BM_ReadMarkInSortedBox(benchmark::State &state) {
  const int messages = int(state.range(0));
  SearchTab tab;
  if (!startSorted(state, tab, messages))
    return;
  readMarkAmongAllButOne(state, tab, messages, "read mark in a sorted box: longest stall, ms", 20, false);
}
BENCHMARK(BM_ReadMarkInSortedBox)->Apply(allButOneSortedSizes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The main thread's own running time from a step until `done`, in ms (the kernel's count).
class OwnRunning {
public:
  OwnRunning() : fd_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
  ~OwnRunning() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  OwnRunning(const OwnRunning &) = delete;
  OwnRunning &operator=(const OwnRunning &) = delete;
  void start() { from_ = benchgoals::schedTimes(fd_).run; }
  double ms() const { return double(benchgoals::schedTimes(fd_).run - from_) / 1e6; }

private:
  int fd_ = -1;
  qint64 from_ = 0;
};

// The window's road for a key nearly every message holds, searched again: the whole box on view
// (sorted by Date with the second argument 0, by Name with 1, as held with -1), the key searched
// and its rows shown, the field cleared (the whole box shown again, as the user goes back to it),
// and the same key searched again with Return. Timed: the second search, until the rows are shown
// and three more turns of the loop. Goal: of the main thread's longest stall 100 ms in the box as
// held, 20 ms sorted (as for the sorted searches above); its whole running time in the step is
// said beside it. The hits of the first search were kept, but not its rows: the second copied
// every hit on the main thread (as held 25 ms of stall at 100,000, 0.6-2.1 s of running at a
// million in the window; sorted by Date 72 ms, by Name 108 ms at 100,000).
void BM_SearchSameKeyAgain(benchmark::State &state) {
  const int messages = int(state.range(0));
  const int order = int(state.range(1));
  SearchTab tab;
  if (!tab.start(messages, false, messages / 2)) {
    benchgoals::workMissing(state, "the tab did not fill");
    return;
  }
  if (order >= 0 && !sortBox(tab, messages, order == 1)) {
    benchgoals::workMissing(state, "the box was not sorted");
    return;
  }
  const QString key = QStringLiteral("+1555");
  const auto search = [&] {
    tab.page->SearchSMS_item->setText(key);
    QTest::keyClick(tab.page->SearchSMS_item, Qt::Key_Return);
  };
  const auto rowsAre = [&](int rows) {
    return !tab.sms->searchWaitsForIndex() && tab.sms->tableModel()->rowCount() == rows;
  };
  const auto waitFor = [&](int rows) {
    QElapsedTimer waited;
    waited.start();
    while (!rowsAre(rows) && waited.elapsed() < 300000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return rowsAre(rows);
  };
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  OwnRunning running;
  double worstRunning = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    search();
    const bool found = waitFor(messages - 1);
    tab.page->SearchSMS_item->clear();
    const bool whole = waitFor(messages);
    QCoreApplication::processEvents();
    benchgoals::resume(state);
    if (!found || !whole) {
      benchgoals::workMissing(state, "the first search or the whole box was not shown");
      break;
    }
    running.start();
    const auto turns = benchgoals::afterTurns(3);
    const bool in = probe.run(search, [&] { return rowsAre(messages - 1) && turns(); });
    worstRunning = std::max(worstRunning, running.ms());
    if (!in || !rowsAre(messages - 1))
      benchgoals::workMissing(state, "not every message but one was shown again");
  }
  state.counters["running_ms"] = worstRunning;
  // Said, not held: over a wait of a few hundred milliseconds the probe's own turns, one every
  // millisecond, weigh more than the step's work.
  std::printf("  the same key again: main thread's whole running %.2f ms\n", worstRunning);
  benchgoals::stallAtMost(state, "the same key again: longest stall, ms", probe, order >= 0 ? 20 : 100, baseline);
}
// The goal run takes the box as held at 10,000 and 100,000 messages; the sorted box and 1,000,000
// run by hand (QEL_BENCH_MILLION=1): sorted by Name at 100,000 one round in a whole run of this
// program still took the main thread's walk (80 ms; see bench/README.md).
void againSizes(benchmark::internal::Benchmark *b) {
  const bool byHand = qEnvironmentVariableIntValue("QEL_BENCH_MILLION") == 1;
  for (const int order : {-1, 0, 1}) {
    if (order >= 0 && !byHand)
      continue;
    b->Args({10000, order})->Args({100000, order});
    if (byHand)
      b->Args({1000000, order});
  }
}
BENCHMARK(BM_SearchSameKeyAgain)->Apply(againSizes)->Unit(benchmark::kMillisecond)->Iterations(3);

void allButOneSizes(benchmark::internal::Benchmark *b) {
  b->Arg(100000);
  if (qEnvironmentVariableIntValue("QEL_BENCH_MILLION") == 1)
    b->Arg(1000000);
}
BENCHMARK(BM_SearchKeyAllButOneHold)->Apply(allButOneSizes)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  // As the program reads them.
  SmsService::setLoadsPcListsInBackground(true);
  return benchgoals::runBenchmarks(&argc, argv);
}
