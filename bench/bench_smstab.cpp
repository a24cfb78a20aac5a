// The SMS tab over 10,000 PC messages and 5,000 contacts: naming every record through the
// phonebook, sorting by each column, a search keystroke (hit and miss), a reload after the
// list-ready reply with unchanged files, marking 100 selected rows read, deleting 1,000 selected
// messages into the DeletedBox, and an arrival from its 768/101 package to the announcement,
// stored on the SIM and, over 10,000 and 100,000 messages, on the PC (the list written whole,
// and filed in front as the backend files it). The PC list is read as the program reads it: on a
// thread of its own, so the arrivals' times are those of the main thread; the heap they leave
// behind is counted too.
#include "BenchGoals.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "HeavyProfile.h"
#include "ListFile.h"
#include "NotificationCenter.h"
#include "PBController.h"
#include "Plist.h"
#include "QELMsgCenter.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SimulatedModem.h"
#include "SmsArrivalRecords.h"
#include "SmsListSort.h"
#include "SmsRecipients.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsTableModel.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kMessages = 10000, kContacts = 5000;

// 10,000 and 100,000 messages; with QEL_BENCH_MILLION=1 in the environment a million too.
void sizes(benchmark::internal::Benchmark *b) {
  b->Arg(kMessages)->Arg(100000);
  if (qEnvironmentVariableIntValue("QEL_BENCH_MILLION") == 1)
    b->Arg(1000000);
}

QString numberOf(int n) {
  return QStringLiteral("+1555%1").arg(n % 8000, 7, 10, QLatin1Char('0'));
}

QVariantMap record(int n) {
  const QVariantMap part = {
      {"messagetext", QStringLiteral("Message number %1: see you at the station at seven").arg(n)},
      {"mobilephone", numberOf(n)},
      {"date", QDateTime::fromSecsSinceEpoch(1700000000 + (n * 7919) % 100000 * 60, QTimeZone::utc())},
      {"stat", n % 3 == 0 ? 0 : 1},
      {"index", n}};
  return {{"concatSmsFlag", false},
          {"concatSmsInfo", QVariantMap{{"mobilephone", part.value("mobilephone")},
                                        {"username", numberOf(n)},
                                        {"date", part.value("date")},
                                        {"stat", part.value("stat")}}},
          {"smsInfo", part},
          {"index", n}};
}
// The same message, read.
QVariantMap readRecord(int n) {
  QVariantMap r = record(n);
  QVariantMap part = r.value("smsInfo").toMap(), summary = r.value("concatSmsInfo").toMap();
  part.insert("stat", 1);
  summary.insert("stat", 1);
  r.insert("smsInfo", part);
  r.insert("concatSmsInfo", summary);
  return r;
}

// A ModemList folder of the benchmark's own with the settings and the PC list (written by
// `writeList`), the configuration over it and the SMS service reading it as the program does.
class ListFolder {
public:
  ListFolder() {
    folder_ = dir_.filePath("ModemList");
    QDir().mkpath(folder_);
    Plist::writeFile(folder_ + "/settings.plist", QVariantMap{{"SMS", QVariantMap()}, {"CurrentLanguage", "English"}});
  }
  ~ListFolder() {
    if (!config_)
      return; // nothing installed
    SmsService::setSharedSmsService(nullptr);
    service.reset();
    ConfigService::setSharedConfigService(nullptr);
    ConfigManager::setSharedConfigManager(nullptr);
  }
  QString pcPath() const { return folder_ + "/SmsList_PC.plist"; }
  QString filePath(const char *name) const { return folder_ + '/' + QLatin1String(name); }
  // The PC list as at the start: an InBox of `messages` records, a third unread. Made on a thread
  // of its own, as another program would write it: what making it costs is not left on the
  // window's heap. Made once per size and copied after that (a million messages take minutes to
  // make, seconds to copy); the list is replaced whole either way.
  // `allRead`: every message read, none unread anywhere in any order.
  bool writeInBox(int messages, bool allRead = false) {
    bool written = false;
    std::thread([&] {
      const QString made = folder_ + (allRead ? "/InBoxRead.made" : "/InBox.made"), copy = pcPath() + ".copy";
      int &madeOf = allRead ? madeReadOf_ : madeOf_;
      if (madeOf != messages) {
        madeOf = -1;
        if (!heavyprofile::writeLongList(made, QStringLiteral("InBox"), messages, allRead ? readRecord : record))
          return;
        madeOf = messages;
      }
      QFile::remove(copy);
      written = QFile::copy(made, copy) &&
                std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(pcPath()).constData()) == 0;
    }).join();
    return written;
  }
  // The configuration over the files written.
  void installConfig() {
    ConfigManager::Locations loc;
    loc.candidates = {folder_};
    config_ = std::make_unique<ConfigManager>(loc);
    ConfigManager::setSharedConfigManager(config_.get());
    ConfigService::setSharedConfigService(&switches_);
  }
  // The configuration and the service over the files written; until the lists read beside the
  // main thread are in.
  void startService() {
    installConfig();
    service = std::make_unique<SmsService>();
    SmsService::setSharedSmsService(service.get());
    waitForPcLists();
  }
  // Until the lists read beside the main thread are in; the milliseconds waited.
  double waitForPcLists() {
    QElapsedTimer waited;
    waited.start();
    while (service->pcListsLoading())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return double(waited.nsecsElapsed()) / 1e6;
  }

  std::unique_ptr<SmsService> service;

private:
  QTemporaryDir dir_;
  QString folder_;
  std::unique_ptr<ConfigManager> config_;
  ConfigService switches_;
  int madeOf_ = -1, madeReadOf_ = -1;
};

// A ModemList folder with the PC list and the phonebook, a woken phonebook and an SMS
// controller naming through it.
class Tab : public ListFolder {
public:
  explicit Tab(int messages) : messages(messages) {
    writeInBox(messages);
    QVariantList group{QVariantMap{{"groupname", "All"}}};
    for (int c = 0; c < kContacts; ++c)
      group << QVariantMap{{"username", QStringLiteral("Contact %1").arg(c)}, {"mobilephone", numberOf(c * 2)}};
    Plist::writeFile(filePath("phoneBook.plist"), QVariantList{QVariant(group)});
    startService();
    pb = std::make_unique<PBController>();
    pb->awakeFromNib();
    PBController *book = pb.get();
    SMSController::setNameLookup([book](const QString &n) { return book->searchNameAtPhoneBook(n); });
    sms = std::make_unique<SMSController>();
    // As the woken controller does: lists read beside the main thread fill its lists.
    QObject::connect(service.get(), &SmsService::pcListsLoaded, sms.get(), &SMSController::pcListsLoaded);
    sms->loadBoxinPCList();
    rows = sms->boxList(0, 0);
  }
  ~Tab() {
    sms.reset();
    pb.reset();
    SMSController::setNameLookup(nullptr);
  }

  const int messages;
  std::unique_ptr<PBController> pb;
  std::unique_ptr<SMSController> sms;
  QVariantList rows;
};

// One tab at a time (the controllers are process-wide); another size makes a new one.
std::unique_ptr<Tab> g_tab;
class PageTab;
void dropPageTab();
Tab &tab(int messages = kMessages) {
  if (!g_tab || g_tab->messages != messages) {
    dropPageTab();
    g_tab.reset();
    g_tab = std::make_unique<Tab>(messages);
  }
  return *g_tab;
}

// Bytes the allocator has handed out and not had back.
double heapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return double(info.uordblks + info.hblkhd);
}

void BM_NameEveryRecord(benchmark::State &state) {
  SmsTableModel::Context context;
  context.lookup = [](const QString &n) { return SMSController::lookupName(n); };
  int named = 0;
  for (auto _ : state) {
    named = 0;
    for (const QVariant &r : tab().rows)
      named += SmsTableModel::cellText(r.toMap(), QStringLiteral("username"), context).startsWith('C') ? 1 : 0;
  }
  state.counters["named"] = named;
}
BENCHMARK(BM_NameEveryRecord)->Unit(benchmark::kMillisecond);

void BM_SortByColumn(benchmark::State &state, const char *column) {
  for (auto _ : state) {
    benchgoals::pause(state);
    QVariantList list = tab().rows;
    benchgoals::resume(state);
    SmsListSort::sortBoxList(list, QLatin1String(column), true);
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK_CAPTURE(BM_SortByColumn, number, "mobilephone")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortByColumn, name, "username")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortByColumn, date, "date")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortByColumn, state, "stat")->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State &state, const char *key) {
  qsizetype found = 0;
  // With the box's index made (beside the main thread, after the load).
  QElapsedTimer idle;
  idle.start();
  while (!tab().sms->searchIndexReady(InBox) && idle.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  if (tab().sms->searchMessagesFromCurrentBox(tab().rows, QLatin1String(key)) !=
      tab().sms->scanMessages(tab().rows, QLatin1String(key)))
    benchgoals::workMissing(state, "the search does not find what a walk finds");
  for (auto _ : state)
    found = tab().sms->searchMessagesFromCurrentBox(tab().rows, QLatin1String(key)).size();
  state.counters["found"] = double(found);
}
BENCHMARK_CAPTURE(BM_SearchKeystroke, hit, "Contact 12")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystroke, miss, "zebra")->Unit(benchmark::kMillisecond);

void BM_ReloadUnchanged(benchmark::State &state) {
  for (auto _ : state) {
    tab().sms->loadBoxinPCList();
    benchmark::DoNotOptimize(tab().sms->boxList(0, 0).size());
  }
}
BENCHMARK(BM_ReloadUnchanged)->Unit(benchmark::kMillisecond);

void BM_Mark100Read(benchmark::State &state) {
  for (auto _ : state) {
    benchgoals::pause(state);
    QVariantList selected;
    for (int i = 0; i < 300 && selected.size() < 100; ++i)
      if (tab().rows.at(i).toMap().value("smsInfo").toMap().value("stat").toInt() == 0)
        selected << tab().rows.at(i);
    Plist::writeFile(tab().pcPath(), QVariantMap{{"InBox", tab().rows}});
    benchgoals::resume(state);
    if (!SMSController::markReadInListFile(tab().pcPath(), selected))
      benchgoals::workMissing(state, "nothing written");
  }
}
BENCHMARK(BM_Mark100Read)->Unit(benchmark::kMillisecond)->Iterations(5);

// Deleting 1,000 selected messages into the DeletedBox: the file is read once and written once.
void BM_Delete1000IntoDeletedBox(benchmark::State &state) {
  int moved = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    QVariantList selected;
    for (int i = 0; i < 1000; ++i)
      selected << tab().rows.at(i * 7);
    Plist::writeFile(tab().pcPath(), QVariantMap{{"InBox", tab().rows}, {"DeletedBox", QVariantList()}});
    const QList<int> destinations(selected.size(), DeletedBox);
    benchgoals::resume(state);
    moved = SMSController::movePcRecords(tab().pcPath(), InBox, selected, destinations);
  }
  state.counters["moved"] = moved;
}
BENCHMARK(BM_Delete1000IntoDeletedBox)->Unit(benchmark::kMillisecond)->Iterations(3);
// The 768/101 notification of one message stored at `position`.
Notification arrival(int position, int n) {
  SmsArrivalRecord r;
  r.position = position;
  r.number = numberOf(n);
  r.stamp = QStringLiteral("26121112000032");
  r.text = QStringLiteral("Arrival %1").arg(n);
  const UIMsg msg = SimulatedModem::makePackage(768, 101, 0, 0, r.encode(), 5);
  return {QStringLiteral("arrival"), nullptr, {{kMsgUserInfo, msg.encode()}}};
}

void BM_ArrivalOnSim(benchmark::State &state) {
  Plist::writeFile(tab().pcPath(), QVariantMap{{"InBox", tab().rows}});
  tab().sms->loadBoxinPCList();
  int n = 0;
  for (auto _ : state)
    tab().sms->dealWithMsgOfRevNewSMS(arrival(1, ++n));
  state.counters["announced"] = tab().sms->arrivalState().announced;
}
BENCHMARK(BM_ArrivalOnSim)->Unit(benchmark::kMillisecond)->Iterations(20);

// Another writer rewrote the list whole with the message in front: nothing tells what changed,
// so the list is read again, beside the main thread; `lists_in_ms` is the wait until it is in.
void BM_ArrivalOnPc(benchmark::State &state) {
  Tab &t = tab(int(state.range(0)));
  QVariantList inBox = t.rows;
  int n = t.messages;
  double waited = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    // The modem filed the message before it told the program.
    inBox.prepend(record(++n));
    Plist::writeFile(t.pcPath(), QVariantMap{{"InBox", inBox}});
    benchgoals::resume(state);
    t.sms->dealWithMsgOfRevNewSMS(arrival(0, n));
    benchgoals::pause(state);
    waited += t.waitForPcLists();
    if (t.sms->boxList(AT_PC, InBox).size() != inBox.size()) {
      benchgoals::workMissing(state, "the lists did not come in");
      break;
    }
    benchgoals::resume(state);
  }
  state.counters["lists_in_ms"] = benchmark::Counter(waited, benchmark::Counter::kAvgIterations);
  Plist::writeFile(t.pcPath(), QVariantMap{{"InBox", t.rows}});
  t.sms->loadSmsList();
  t.waitForPcLists();
}
BENCHMARK(BM_ArrivalOnPc)->Arg(kMessages)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same arrival as the backend files it: one record put in front of the list's text. The
// program takes that record alone into its lists and the shown table (a view on the model, a row
// selected); timed is the program's main thread from the package to the announcement.
// `heap_delta_KB` is what the ten arrivals left on the heap (the first arrival, which makes the
// arrival windows, is made before). Timed is the main thread until the window has drawn what
// changed. Goal: no stall over 100 ms.
void BM_ArrivalOnPcFiled(benchmark::State &state) {
  Tab &t = tab(int(state.range(0)));
  const benchgoals::Baseline baseline;
  // The list as written, read again; the records read before are let go (at a million messages
  // another GB).
  t.rows = QVariantList();
  if (!t.writeInBox(t.messages))
    benchgoals::workMissing(state, "the list was not written");
  t.sms->loadSmsList();
  t.waitForPcLists();
  t.sms->reloadTable();
  QTableView view;
  view.setModel(t.sms->tableModel());
  view.resize(900, 500);
  view.show();
  view.selectRow(40);
  QCoreApplication::processEvents();
  int n = 2 * t.messages;
  const auto arrive = [&] {
    if (!ListFile::prepend(t.pcPath(), QStringLiteral("InBox"), record(++n)))
      benchgoals::workMissing(state, "not filed");
    t.sms->dealWithMsgOfRevNewSMS(arrival(0, n));
  };
  arrive();
  QCoreApplication::processEvents();
  ::malloc_trim(0);
  const double heapBefore = heapInUse();
  benchgoals::StallProbe probe;
  for (auto _ : state) {
    benchgoals::pause(state);
    if (!ListFile::prepend(t.pcPath(), QStringLiteral("InBox"), record(++n)))
      benchgoals::workMissing(state, "not filed");
    benchgoals::resume(state);
    probe.run([&] { t.sms->dealWithMsgOfRevNewSMS(arrival(0, n)); }, benchgoals::afterTurns(3));
  }
  QCoreApplication::processEvents();
  if (t.sms->tableModel()->rowCount() != t.messages + 1 + state.iterations())
    benchgoals::workMissing(state, "the arrivals are not all in the table");
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["stall_ms"] = probe.wallMs();
  benchgoals::stallAtMost(state, "arrival filed on the PC: longest main-thread stall, ms", probe, 100, baseline);
  state.counters["heap_delta_KB"] = (heapInUse() - heapBefore) / 1024.0;
  state.counters["rows"] = t.sms->tableModel()->rowCount();
  view.setModel(nullptr);
  t.rows = t.sms->boxList(0, 0);
}
BENCHMARK(BM_ArrivalOnPcFiled)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(10);

double loadAverage();

// The backend files an arrival: one record put in front of the PC InBox's text under the lock,
// the file replaced atomically (written, synced, renamed). The list is as the program leaves it
// (written through the list-file module); a file this module wrote last is read only up to the
// InBox's start tag and its rest copied as it lies, any other is read and walked whole. The copy
// and the sync grow with the list. `file_MB` is the list's size, `copied` the share of arrivals
// filed the copying way.
void BM_BackendFilesArrival(benchmark::State &state) {
  ListFolder folder;
  QVariantList inBox;
  for (int n = 0; n < int(state.range(0)); ++n)
    inBox << record(n);
  ListFile::update(folder.pcPath(), [&](QVariantMap &dict) {
    dict.insert(QStringLiteral("InBox"), std::exchange(inBox, {}));
    return true;
  });
  // The list's own write is on the disk before the first arrival's sync.
  ::sync();
  int n = int(state.range(0));
  double copied = 0;
  for (auto _ : state) {
    ListFile::PrependWay way = ListFile::PrependWay::Parsed;
    if (!ListFile::prepend(folder.pcPath(), QStringLiteral("InBox"), record(++n), 5000, &way))
      benchgoals::workMissing(state, "not filed");
    copied += way == ListFile::PrependWay::Copied ? 1 : 0;
  }
  state.counters["file_MB"] = double(QFileInfo(folder.pcPath()).size()) / 1e6;
  state.counters["copied"] = benchmark::Counter(copied, benchmark::Counter::kAvgIterations);
  state.counters["load"] = loadAverage();
}
BENCHMARK(BM_BackendFilesArrival)->Arg(kMessages)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- read marks, select all, an arrival after a read, search: what the user waits for ----
// The tab as the window shows it (a page, its table, its search field) over the PC InBox at 10,000
// and 100,000 messages, a third of them unread. Timed is the main thread; the file's change beside
// it is given as `write_ms` where it runs there. Goals: select all under 100 ms at 10,000 and
// growing linearly; one read mark under 16 ms; an arrival right after a read under 20 ms; search
// on Return under 100 ms; resident memory after ten read marks within 5 % of before.

// Waits for changed records handed to a writer beside the main thread, where there is one.
template <class Service> double waitForWrites(Service &service) {
  QElapsedTimer waited;
  waited.start();
  if constexpr (requires { service.waitForPcWrites(); })
    service.waitForPcWrites();
  return double(waited.nsecsElapsed()) / 1e6;
}

double loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

using benchgoals::residentKb;

class PageTab : public ListFolder {
public:
  explicit PageTab(int messages) : messages(messages) {
    writeUnread();
    startService();
    sms = std::make_unique<SMSController>();
    QObject::connect(service.get(), &SmsService::pcListsLoaded, sms.get(), &SMSController::pcListsLoaded);
    sms->page = &page;
    sms->awakeFromNib();
    page.resize(900, 547);
    page.show();
    QCoreApplication::processEvents();
  }
  ~PageTab() { sms.reset(); }
  // The list as at the start: a third unread (or every message read, `allRead`). Read again by
  // the tab.
  void writeUnread() { writeInBox(messages, allRead); }
  // With `indexToo` false the search's index may still be in the making when it returns.
  void reset(bool indexToo = true) {
    page.msgBoxList->clearSelection();
    page.SearchSMS_item->clear();
    waitForWrites(*service);
    writeUnread();
    sms->loadSmsList();
    waitForPcLists();
    sms->reloadTable();
    // The lists the load replaced are freed and the search's index made beside the window: a pass
    // is measured from a heap at rest.
    QCoreApplication::processEvents();
    QElapsedTimer idle;
    idle.start();
    while ((SmsService::listsBeingLetGo() || (indexToo && !sms->searchIndexReady(InBox))) && idle.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ::malloc_trim(0);
  }
  // The first unread row of the table from `from` on.
  int unreadRow(int from) const {
    const QVariantList &rows = sms->tableModel()->rows();
    for (int r = from; r < rows.size(); ++r)
      if (SmsRecord::isUnread(rows.at(r).toMap()))
        return r;
    return -1;
  }

  const int messages;
  bool allRead = false;
  std::unique_ptr<SMSController> sms;
  SMSPage page;
};

std::unique_ptr<PageTab> g_page;
void dropPageTab() {
  g_page.reset();
}
PageTab &pageTab(int messages) {
  if (!g_page || g_page->messages != messages) {
    g_tab.reset();
    g_page.reset();
    g_page = std::make_unique<PageTab>(messages);
  }
  return *g_page;
}

// Ctrl+A over the InBox: every row read. Timed is the main thread from the key until every row
// is read and the file holds it (a large selection is read a slice at a time, the window
// answering in between). Goals: no stall of the main thread over 100 ms; resident memory after
// the pass (its write done, what it let go of given back) within 10 % of before; every record
// read in the table, the lists and the file.
void BM_SelectAll(benchmark::State &state) {
  PageTab &t = pageTab(int(state.range(0)));
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  double written = 0, rss = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    t.reset();
    t.page.msgBoxList->setFocus();
    QCoreApplication::processEvents();
    const double before = double(benchgoals::residentKb());
    benchgoals::resume(state);
    probe.run([&] { QTest::keyClick(t.page.msgBoxList, Qt::Key_A, Qt::ControlModifier); },
              [&] { return !t.sms->readsPending() && !t.service->pcWritesPending(); });
    benchgoals::pause(state);
    written += waitForWrites(*t.service);
    if (SmsRecord::unreadCount(t.sms->tableModel()->rows()) != 0 || t.service->pcUnreadCount(InBox) != 0)
      benchgoals::workMissing(state, "not all read");
    // What the pass let go of goes back beside the window, within a moment: on a busy machine once
    // the pool's threads that hand it back have run.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000 ||
           (QThreadPool::globalInstance()->activeThreadCount() > 0 && settle.elapsed() < 60000))
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    rss = std::max(rss, double(benchgoals::residentKb()) / std::max(before, 1.0));
    benchgoals::resume(state);
  }
  // The file holds every record read.
  QVariantMap dict;
  ListFile::read(t.pcPath(), &dict);
  if (SmsRecord::unreadCount(dict.value("InBox").toList()) != 0)
    benchgoals::workMissing(state, "the file still holds unread records");
  state.counters["write_ms"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
  state.counters["stall_ms"] = probe.wallMs();
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["rss_after_over_before"] = rss;
  state.counters["load"] = loadAverage();
  benchgoals::stallAtMost(state, "select all: longest main-thread stall, ms", probe, 100, baseline);
  benchgoals::atMost(state, "select all: resident memory after / before", rss, 1.10);
}
BENCHMARK(BM_SelectAll)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

// A tab made afresh, not yet shown, as at a start on it: its own service, controller and page.
struct FreshTab {
  std::unique_ptr<SmsService> service = std::make_unique<SmsService>();
  std::unique_ptr<SMSController> sms;
  std::unique_ptr<SMSPage> page;
  FreshTab() {
    SmsService::setSharedSmsService(service.get());
    sms = std::make_unique<SMSController>();
    page = std::make_unique<SMSPage>();
    sms->page = page.get();
    sms->awakeFromNib();
    page->resize(900, 547);
  }
  // Let go as a quit lets go, the lists freed beside the window waited for.
  void close() {
    sms.reset();
    page.reset();
    SmsService::setSharedSmsService(nullptr);
    service.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    while (SmsService::listsBeingLetGo())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
};

// Opening the tab at a start on it: the page shown while the PC InBox is read beside it (held
// back until the page is drawn, as at a start), until the table holds every row. Timed is the main
// thread from the show on; `filled_ms` is the wait until the table is full. Goal: no stall over
// 100 ms.
void BM_OpenTab(benchmark::State &state) {
  const int messages = int(state.range(0));
  // Alone: the other benchmarks' tabs go first.
  dropPageTab();
  g_tab.reset();
  ListFolder folder;
  if (!folder.writeInBox(messages))
    benchgoals::workMissing(state, "the list was not written");
  folder.installConfig();
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  double filled = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    FreshTab tab;
    auto &service = tab.service;
    auto &sms = tab.sms;
    auto &page = tab.page;
    QElapsedTimer clock;
    clock.start();
    benchgoals::resume(state);
    const bool in = probe.run([&] { page->show(); },
                              [&] { return !service->pcListsLoading() && sms->tableModel()->rowCount() == messages; });
    benchgoals::pause(state);
    filled += double(clock.nsecsElapsed()) / 1e6;
    if (!in || sms->tableModel()->rowCount() != messages)
      benchgoals::workMissing(state, "the table did not fill");
    tab.close();
    benchgoals::resume(state);
  }
  state.counters["filled_ms"] = benchmark::Counter(filled, benchmark::Counter::kAvgIterations);
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["stall_ms"] = probe.wallMs();
  state.counters["load"] = loadAverage();
  benchgoals::stallAtMost(state, "opening the tab: longest main-thread stall, ms", probe, 100, baseline);
}
BENCHMARK(BM_OpenTab)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

// A click on one unread row, its write beside the main thread included.
// Goals: the main thread answers within a frame (16 ms) from the click until the file holds the
// record read; the file changed.
void BM_ReadOneOnClick(benchmark::State &state) {
  PageTab &t = pageTab(int(state.range(0)));
  t.reset();
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  int row = 0;
  double written = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    row = t.unreadRow(row + 1);
    // A click chooses its row alone; selectRow() adds it to the rows chosen before, and a message
    // among several chosen is not read.
    t.page.msgBoxList->clearSelection();
    const ListFile::Identity before = ListFile::identityOf(t.pcPath());
    benchgoals::resume(state);
    probe.run([&] { t.page.msgBoxList->selectRow(row); }, [&] { return !t.service->pcWritesPending(); });
    benchgoals::pause(state);
    written += waitForWrites(*t.service);
    if (ListFile::identityOf(t.pcPath()) == before || SmsRecord::isUnread(t.sms->tableModel()->rows().at(row).toMap()))
      benchgoals::workMissing(state, "the read mark was not written");
    benchgoals::resume(state);
  }
  state.counters["write_ms"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["load"] = loadAverage();
  benchgoals::stallAtMost(state, "read mark: longest main-thread stall, ms", probe, 16, baseline);
}
BENCHMARK(BM_ReadOneOnClick)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first read mark after the list is read: a click while the search's index is still being
// made beside the window (a long box's build takes seconds on a busy machine; here it is held at
// its start until the mark is written, so that the click always meets it). The build reads the
// box the service holds: a share of it kept for the build's whole run made this one mark copy the
// whole box on the main thread (41-52 ms at a million messages). Goals: no record of the box copied
// (the service's box is the same array after the mark as before), and the main thread within a
// frame (16 ms) from the click until the file holds the record read.
void BM_FirstReadOneOnClick(benchmark::State &state) {
  PageTab &t = pageTab(int(state.range(0)));
  static std::atomic<bool> entered{false}, open{false};
  SMSController::setSearchIndexBuildForTesting(-1, [] {
    entered = true;
    while (!open)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  double written = 0, copied = 0, heapRise = 0, residentRise = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    entered = false;
    open = false;
    t.reset(false);
    QElapsedTimer waited;
    waited.start();
    while (!entered && waited.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (!entered) {
      open = true;
      benchgoals::workMissing(state, "no index build was under way");
      break;
    }
    const int row = t.unreadRow(0);
    t.page.msgBoxList->clearSelection();
    const void *box = t.service->pcList(InBox).constData();
    const ListFile::Identity before = ListFile::identityOf(t.pcPath());
    const double heapBefore = heapInUse();
    const qint64 residentBefore = residentKb();
    benchgoals::resume(state);
    probe.run([&] { t.page.msgBoxList->selectRow(row); }, [&] { return !t.service->pcWritesPending(); });
    benchgoals::pause(state);
    written += waitForWrites(*t.service);
    heapRise = std::max(heapRise, (heapInUse() - heapBefore) / 1048576.0);
    residentRise = std::max(residentRise, double(residentKb() - residentBefore) / 1024.0);
    // The build still holds what it was lent: a box copied for the mark is another array.
    if (t.service->pcList(InBox).constData() != box)
      copied = std::max(copied, double(t.service->pcList(InBox).size()));
    open = true;
    if (ListFile::identityOf(t.pcPath()) == before || SmsRecord::isUnread(t.sms->tableModel()->rows().at(row).toMap()))
      benchgoals::workMissing(state, "the read mark was not written");
    waited.restart();
    while (!t.sms->searchIndexReady(InBox) && waited.elapsed() < 120000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    benchgoals::resume(state);
  }
  open = true;
  SMSController::setSearchIndexBuildForTesting(-1, {});
  state.counters["write_ms"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
  state.counters["records_copied"] = copied;
  state.counters["heap_rise_mb"] = heapRise;
  state.counters["resident_rise_mb"] = residentRise;
  state.counters["load"] = loadAverage();
  benchgoals::atMost(state, "first read mark: records of the box copied", copied, 0);
  benchgoals::stallAtMost(state, "first read mark: longest main-thread stall, ms", probe, 16, baseline);
}
BENCHMARK(BM_FirstReadOneOnClick)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Memory at the first read mark after the list is read, as the window meets it: the click comes
// while the search's index is being made beside the window (not held at its start). Measured is
// the resident memory once the mark is written and the index is in, against the same list loaded
// and indexed the same way with no mark. Goal: within 5 % of the resident memory at rest, or 32 MB
// (a small list's threads and the index's heap vary by about 20 MB from run to run); the issue saw
// it rise by 420-465 MB at a million messages. By hand, not among the goals run in ./test.
void BM_FirstReadMarkMemory(benchmark::State &state) {
  PageTab &t = pageTab(int(state.range(0)));
  double rise = 0, atRest = 0;
  const auto settle = [&] {
    QElapsedTimer waited;
    waited.start();
    while ((!t.sms->searchIndexReady(InBox) || SmsService::listsBeingLetGo() || t.service->pcWritesPending()) &&
           waited.elapsed() < 300000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // What was freed beside the window is given back there, as it is after a load.
    QThreadPool::globalInstance()->waitForDone();
  };
  for (auto _ : state) {
    benchgoals::pause(state);
    // The same load with no mark: the index made after the load's heap trim both times.
    t.reset(false);
    settle();
    const qint64 rest = residentKb();
    t.reset(false);
    const int row = t.unreadRow(0);
    t.page.msgBoxList->clearSelection();
    benchgoals::resume(state);
    t.page.msgBoxList->selectRow(row);
    benchgoals::pause(state);
    waitForWrites(*t.service);
    settle();
    rise = std::max(rise, double(residentKb() - rest) / 1024.0);
    atRest = double(rest) / 1024.0;
    if (SmsRecord::isUnread(t.sms->tableModel()->rows().at(row).toMap()))
      benchgoals::workMissing(state, "the read mark was not made");
    benchgoals::resume(state);
  }
  state.counters["resident_rise_mb"] = rise;
  state.counters["resident_mb"] = atRest;
  state.counters["load"] = loadAverage();
  benchgoals::atMost(state, "first read mark: resident memory's rise, MB", rise, std::max(32.0, atRest * 0.05));
}
BENCHMARK(BM_FirstReadMarkMemory)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(2);

// Delete in the PC InBox as the tab does it once the question is answered: one row in the middle,
// or a block of `count` rows, taken out and into the DeletedBox. Timed is the main thread from the delete to the
// table's rows (the write goes on beside it: `write_ms`). Goals: the main thread never stalls over
// 100 ms, the table loses just those rows (no reset), and the file holds the delete.
// The table is sorted when the controller says no sort is under way beside the window (a build
// without one sorts at once).
template <class Controller> bool sortUnderWay(const Controller &sms) {
  if constexpr (requires { sms.sortsBeside(); })
    return sms.sortsBeside();
  else
    return false;
}

void showBox(PageTab &t, int box);
void BM_DeleteOnPc(benchmark::State &state, int count, const char *sortedBy = nullptr) {
  PageTab &t = pageTab(int(state.range(0)));
  t.reset();
  // The box sorted by a column first, as a click on its title does: a delete takes its rows out
  // of the order where they lie (it sorted the whole box again: 490-800 ms at 100,000).
  if (sortedBy) {
    t.sms->didClickTableColumn(QLatin1String(sortedBy));
    testsupport::waitUntil([&] { return !sortUnderWay(*t.sms); });
  }
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  int resets = 0;
  const auto connection =
      QObject::connect(t.sms->tableModel(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
  double written = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    const int rows = t.sms->tableModel()->rowCount();
    QItemSelection chosen;
    // One row, or a block chosen with Shift as a user takes a thousand.
    for (int i = 0; i < count; ++i) {
      const int row = count == 1 ? (rows / 2 + 1) % rows : i + 1;
      chosen.select(t.sms->tableModel()->index(row, 0), t.sms->tableModel()->index(row, 0));
    }
    t.page.msgBoxList->selectionModel()->select(chosen,
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    const QVariantList selected = t.sms->getSelectedMessages();
    const ListFile::Identity before = ListFile::identityOf(t.pcPath());
    benchgoals::resume(state);
    probe.run(
        [&] {
          SMSController::movePcRecords(t.pcPath(), InBox, selected, QList<int>(selected.size(), DeletedBox));
          t.sms->reFreshPCBox();
        },
        benchgoals::afterTurns(3));
    benchgoals::pause(state);
    written += waitForWrites(*t.service);
    if (t.sms->tableModel()->rowCount() != rows - int(selected.size()) || selected.size() != count ||
        ListFile::identityOf(t.pcPath()) == before) {
      std::printf("  %lld of %d chosen, %d rows of %d left\n", qint64(selected.size()), count,
                  t.sms->tableModel()->rowCount(), rows);
      benchgoals::workMissing(state, "the messages were not deleted");
      break;
    }
    benchgoals::resume(state);
  }
  QObject::disconnect(connection);
  if (sortedBy) {
    // Still in the order sorted: the rows left are those of a sort of the box as it is now.
    QVariantList sorted = t.service->pcList(InBox);
    SmsListSort::sortBoxList(sorted, QLatin1String(sortedBy), true);
    if (t.sms->tableModel()->rows() != sorted)
      benchgoals::workMissing(state, "the rows left are not in the order");
    // The next benchmark's box in its own order: another box chosen ends the sort.
    showBox(t, OutBox);
    showBox(t, InBox);
  }
  state.counters["resets"] = resets;
  state.counters["write_ms"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["load"] = loadAverage();
  if (resets > 0)
    benchgoals::workMissing(state, "the table was reset");
  benchgoals::stallAtMost(state, "delete: longest main-thread stall, ms", probe, 100, baseline);
}
BENCHMARK_CAPTURE(BM_DeleteOnPc, one, 1)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_DeleteOnPc, thousand, 1000)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_DeleteOnPc, one_sorted_by_date, 1, "date")
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The box shown in the tab, as a click on the position and the box chooses it.
void showBox(PageTab &t, int box) {
  t.page.saveAtPos->setCurrentRow(t.sms->qelPositionManager().getPositionOrderByPositon(AT_PC));
  t.sms->selectSaveAt();
  t.page.msgBoxSelectAt->setCurrentRow(t.sms->getBoxDisplayOrderWithBox(box, t.page.msgBoxSelectAt->count()));
  t.sms->msgBoxSelect();
}

// A PC draft taken out as the end of a send from it, or the store of its edited copy, takes it
// out (`deleteDraft`), beside an InBox of 10,000 and 100,000 messages, the Drafts box shown.
// Timed is the main thread from the delete to the table's rows (the write goes on beside it:
// `write_ms`). Goals: the main thread never stalls over 100 ms, the Drafts box loses the row and
// the file the draft.
void BM_DeletePcDraft(benchmark::State &state) {
  PageTab &t = pageTab(int(state.range(0)));
  t.reset();
  constexpr int kDrafts = 10;
  // Put in front, each costs its record: appended, each would write the whole list again (ten
  // times 70 MB at 100,000 messages, minutes on a busy machine before anything is timed).
  for (int i = 0; i < kDrafts; ++i)
    if (!SmsListFiles::insertIntoBox(t.pcPath(), DraftBox,
                                     {{"messagetext", QStringLiteral("draft %1 for the meeting").arg(i)},
                                      {"mobilephone", numberOf(i)},
                                      {"date", QDateTime::fromSecsSinceEpoch(1700000000 + i * 60, QTimeZone::utc())},
                                      {"stat", QString()}},
                                     true)) {
      benchgoals::workMissing(state, "a draft was not written");
      return;
    }
  t.sms->loadSmsList();
  t.waitForPcLists();
  showBox(t, DraftBox);
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  double written = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    const int rows = t.sms->tableModel()->rowCount();
    const SmsDraftKey key =
        rows > 0 ? SmsDraftKey::of(t.sms->tableModel()->rows().at(rows / 2).toMap(), AT_PC) : SmsDraftKey();
    const ListFile::Identity before = ListFile::identityOf(t.pcPath());
    benchgoals::resume(state);
    bool taken = false;
    probe.run([&] { taken = t.sms->deleteDraft(key); }, benchgoals::afterTurns(3));
    benchgoals::pause(state);
    written += waitForWrites(*t.service);
    if (!taken || t.sms->tableModel()->rowCount() != rows - 1 || ListFile::identityOf(t.pcPath()) == before) {
      benchgoals::workMissing(state, "the draft was not deleted");
      break;
    }
    benchgoals::resume(state);
  }
  showBox(t, InBox);
  state.counters["write_ms"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["load"] = loadAverage();
  benchgoals::stallAtMost(state, "draft delete: longest main-thread stall, ms", probe, 100, baseline);
}
BENCHMARK(BM_DeletePcDraft)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5);

// A message arrives right after one was read (its write beside the main thread may be under way:
// the backend waits for the file's lock). Timed is the main thread from the package to the
// announcement and the window's repaint; `resets` counts arrivals that reloaded the table rather
// than adding a row. Goals: the backend files every arrival (it waits for the lock the read mark's
// write holds, a moment); the main thread answers within 20 ms of each package (at 100,000
// messages it took 18 ms while the first arrival after a load moved the whole InBox array).
void BM_ArrivalAfterRead(benchmark::State &state) {
  PageTab &t = pageTab(int(state.range(0)));
  t.reset();
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  int resets = 0;
  const auto connection =
      QObject::connect(t.sms->tableModel(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
  int row = 0, n = 3 * t.messages;
  const qsizetype rows = t.sms->tableModel()->rowCount();
  for (auto _ : state) {
    benchgoals::pause(state);
    row = t.unreadRow(row + 2);
    t.page.msgBoxList->clearSelection(); // a click: its row alone
    t.page.msgBoxList->selectRow(row);
    if (!ListFile::prepend(t.pcPath(), QStringLiteral("InBox"), record(++n))) {
      benchgoals::workMissing(state, "not filed");
      break;
    }
    benchgoals::resume(state);
    probe.run([&] { t.sms->dealWithMsgOfRevNewSMS(arrival(0, n)); }, benchgoals::afterTurns(3));
  }
  QObject::disconnect(connection);
  // An arrival that met the read mark's write comes in with the read of the list after that
  // write, beside the window: waited for, as the user sees it come.
  if (!testsupport::waitUntil([&] { return t.sms->tableModel()->rowCount() == rows + state.iterations(); }))
    benchgoals::workMissing(state, "the arrivals are not all in the table");
  state.counters["resets"] = resets;
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["stall_ms"] = probe.wallMs();
  state.counters["load"] = loadAverage();
  benchgoals::stallAtMost(state, "arrival after a read: longest main-thread stall, ms", probe, 20, baseline);
}
BENCHMARK(BM_ArrivalAfterRead)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(10);

// The road a click on a column's title takes in a long box, in the states a user meets.
// Whether the table shows the PC InBox, every message of it, in the order of `column`.
bool showsSorted(PageTab &t, const char *column, bool ascending) {
  QVariantList sorted = t.service->pcList(InBox);
  SmsListSort::sortBoxList(sorted, QLatin1String(column), ascending);
  return t.sms->tableModel()->rows() == sorted;
}
// The box back in its store's order: another box chosen ends the sort.
void unsort(PageTab &t) {
  showBox(t, OutBox);
  showBox(t, InBox);
}

// A click on a title: the box sorted by its column, each click the other way. Timed is the main
// thread from the click until the table shows the new order. Goal: no stall over 100 ms (a sort
// of every record on the main thread, converting the values at each comparison, took 0.8-1 s at
// 100,000); the rows in the column's order.
void BM_SortClick(benchmark::State &state, const char *column) {
  PageTab &t = pageTab(int(state.range(0)));
  t.reset();
  unsort(t);
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  for (auto _ : state) {
    probe.run([&] { t.sms->didClickTableColumn(QLatin1String(column)); },
              [&] { return !sortUnderWay(*t.sms) && t.sms->shownSortColumn() == QLatin1String(column); });
    benchgoals::pause(state);
    if (!showsSorted(t, column, t.sms->shownSortAscending())) {
      benchgoals::workMissing(state, "the rows are not in the column's order");
      break;
    }
    benchgoals::resume(state);
  }
  unsort(t);
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["stall_ms"] = probe.wallMs();
  state.counters["load"] = loadAverage();
  benchgoals::stallAtMost(state, "sort on a click: longest main-thread stall, ms", probe, 100, baseline);
}
BENCHMARK_CAPTURE(BM_SortClick, number, "mobilephone")->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_SortClick, name, "username")->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_SortClick, date, "date")->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(2);

// The box shown for the first time, a click on Date while its list is still being read (as at a
// start on the tab). Timed is the main thread from the show until the table holds every message in
// date order. Goal: no stall over 100 ms (the whole list came into the box sorted while empty and
// was put in a record at a time: 5-22 s at 100,000).
void BM_SortClickWhileRead(benchmark::State &state) {
  const int messages = int(state.range(0));
  dropPageTab();
  g_tab.reset();
  ListFolder folder;
  if (!folder.writeInBox(messages))
    benchgoals::workMissing(state, "the list was not written");
  folder.installConfig();
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  int clickedWhileRead = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    FreshTab tab;
    auto &service = tab.service;
    auto &sms = tab.sms;
    auto &page = tab.page;
    benchgoals::resume(state);
    const bool in = probe.run(
        [&] {
          page->show();
          clickedWhileRead += sms->tableModel()->rowCount() < messages;
          sms->didClickTableColumn(QStringLiteral("date"));
        },
        [&] {
          return !service->pcListsLoading() && sms->tableModel()->rowCount() == messages && !sortUnderWay(*sms) &&
                 sms->shownSortColumn() == QLatin1String("date");
        });
    benchgoals::pause(state);
    QVariantList sorted = service->pcList(InBox);
    SmsListSort::sortBoxList(sorted, QStringLiteral("date"), true);
    if (!in || sms->tableModel()->rows() != sorted)
      benchgoals::workMissing(state, "the table does not hold the list in date order");
    tab.close();
    benchgoals::resume(state);
  }
  if (clickedWhileRead == 0)
    benchgoals::workMissing(state, "no click met the list being read");
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["stall_ms"] = probe.wallMs();
  state.counters["load"] = loadAverage();
  benchgoals::stallAtMost(state, "sort while the list is read: longest main-thread stall, ms", probe, 100, baseline);
}
BENCHMARK(BM_SortClickWhileRead)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(2);

// A box with every message read, sorted by Date or Name: a message deleted, or one arriving.
// Timed is the main thread from the change to the table's rows. Goal: no stall over 100 ms (what
// looked for an unread message walked the whole sorted box at every change: 193-289 ms at
// 100,000); the rows still in the column's order.
void BM_ChangeInSortedReadBox(benchmark::State &state, const char *column, bool arrives) {
  PageTab &t = pageTab(int(state.range(0)));
  t.allRead = true;
  t.reset();
  t.sms->didClickTableColumn(QLatin1String(column));
  testsupport::waitUntil([&] { return !sortUnderWay(*t.sms); });
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  int n = 5 * t.messages;
  for (auto _ : state) {
    benchgoals::pause(state);
    const int rows = t.sms->tableModel()->rowCount();
    QVariantList selected;
    if (arrives) {
      t.page.msgBoxList->clearSelection();
      if (!ListFile::prepend(t.pcPath(), QStringLiteral("InBox"), readRecord(++n))) {
        benchgoals::workMissing(state, "not filed");
        break;
      }
    } else {
      t.page.msgBoxList->selectRow((rows / 2 + 1) % rows);
      QCoreApplication::processEvents();
      selected = t.sms->getSelectedMessages();
    }
    benchgoals::resume(state);
    probe.run(
        [&] {
          if (arrives) {
            t.sms->dealWithMsgOfRevNewSMS(arrival(0, n));
          } else {
            SMSController::movePcRecords(t.pcPath(), InBox, selected, QList<int>(selected.size(), DeletedBox));
            t.sms->reFreshPCBox();
          }
        },
        benchgoals::afterTurns(3));
    benchgoals::pause(state);
    waitForWrites(*t.service);
    if (!testsupport::waitUntil([&] { return t.sms->tableModel()->rowCount() == rows + (arrives ? 1 : -1); })) {
      benchgoals::workMissing(state, "the change is not in the table");
      break;
    }
    benchgoals::resume(state);
  }
  if (t.sms->shownSortColumn() != QLatin1String(column) || !showsSorted(t, column, t.sms->shownSortAscending()))
    benchgoals::workMissing(state, "the rows are not in the column's order");
  unsort(t);
  t.allRead = false;
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["load"] = loadAverage();
  benchgoals::stallAtMost(state, "a change in a sorted box all read: longest main-thread stall, ms", probe, 100,
                          baseline);
}
BENCHMARK_CAPTURE(BM_ChangeInSortedReadBox, delete_by_date, "date", false)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ChangeInSortedReadBox, delete_by_name, "username", false)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ChangeInSortedReadBox, arrival_by_date, "date", true)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ChangeInSortedReadBox, arrival_by_name, "username", true)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The status item's road (the tray icon that shows an unread message), as the main window wires it:
// at every read of the lists (a start, a list read again), after an arrival with "refresh the
// status view when a message arrives" on, after a read mark with it on, and the recharge message's
// road (an arrival from the recharge server with "send unread recharge messages to USSD" on, whose
// unread ones are handed on oldest first), and an arrival in the "RuvozUI" window, whose hint tells
// the unread parts of the InBox. What the main window asks goes through the tab's neighbour calls
// as it does.
enum class StatusRoad { ListsIn, ArrivalRefresh, ReadRefresh, RechargeArrival, ArrivalHint };
enum class BoxState { ThirdUnread, AllRead, SortedByDate };

void wireStatusItem(SMSController *sms) {
  SmsArrivalState &arrival = sms->arrivalState();
  arrival.freshStatusViewWhenNormalSMSArrive = [] {};
  arrival.freshStatusViewWhenFlowValueSMSArrive = [] {};
  arrival.pcListsLoaded = [sms] {
    sms->refillPcUnreadList();
    if (!sms->hasUnreadInList(0))
      return;
    if (sms->getFlowValueInfoFromFile() != 2)
      sms->isOverDueFlowValueSms();
    sms->refillPcUnreadList();
    benchmark::DoNotOptimize(sms->checkPos(0, 0) || sms->checkPos(0, 1));
  };
  arrival.freshStatusViewWhenSMSReaded = [sms] {
    const int type = sms->typeOfNewSms();
    if (sms->checkPos(0, type) || sms->checkPos(1, type))
      return;
    benchmark::DoNotOptimize(sms->hasUnreadInList(0) || sms->hasUnreadInList(1));
  };
}

void unwireStatusItem(SMSController *sms) {
  SmsArrivalState &arrival = sms->arrivalState();
  arrival.freshStatusViewWhenNormalSMSArrive = {};
  arrival.freshStatusViewWhenFlowValueSMSArrive = {};
  arrival.pcListsLoaded = {};
  arrival.freshStatusViewWhenSMSReaded = {};
}

void setSwitch(const char *module, const char *key, const QVariant &value) {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (config->getConfigurationByModule(QLatin1String(module)).typeId() != QMetaType::QVariantMap)
    config->setConfigurationByModule(QLatin1String(module), QVariantMap());
  config->setConfigurationByModuleKeyAndValue(QLatin1String(module), QLatin1String(key), value);
}

// Timed is the main thread from the step (the lists' arrival from their read, the arrival's
// package, the click) until the window has answered it. Goal: no stall over 100 ms (20 for an
// arrival, as BM_ArrivalAfterRead): each walked the whole InBox, or every unread record of it, to
// refill the unread list the status item asks, the recharge road sorted every unread message by a
// date made at each comparison, and the hint counted the unread parts of every record.
void BM_StatusItemRoad(benchmark::State &state, StatusRoad road, BoxState boxState) {
  PageTab &t = pageTab(int(state.range(0)));
  t.allRead = boxState == BoxState::AllRead;
  setSwitch("Main", "Main_FreshStatusView_NewSMSArrive", true);
  setSwitch("SMS", "SMS_SendUnreadRechargeSMSToUSSD_IfNeeded", road == StatusRoad::RechargeArrival);
  setSwitch("USSD", "USSD_ServerNumber_WhenRecharge", numberOf(12));
  setSwitch("UIConfig", "RuvozUI", road == StatusRoad::ArrivalHint);
  wireStatusItem(t.sms.get());
  t.reset();
  if (boxState == BoxState::SortedByDate) {
    t.sms->didClickTableColumn(QStringLiteral("date"));
    testsupport::waitUntil([&] { return !sortUnderWay(*t.sms); });
  }
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  int n = 7 * t.messages, row = 0;
  QStringList recharge;
  for (auto _ : state) {
    benchgoals::pause(state);
    t.page.msgBoxList->clearSelection();
    std::function<void()> step;
    switch (road) {
    case StatusRoad::ListsIn:
      step = [&] { t.sms->pcListsLoaded(); };
      break;
    case StatusRoad::ArrivalRefresh:
    case StatusRoad::ArrivalHint:
    case StatusRoad::RechargeArrival:
      // From the recharge server: a number one message in 8,000 has, a third of them unread.
      n += road == StatusRoad::RechargeArrival ? 8000 - (n % 8000) + 12 : 1;
      if (!ListFile::prepend(t.pcPath(), QStringLiteral("InBox"), record(n))) {
        benchgoals::workMissing(state, "not filed");
        break;
      }
      step = [&] { t.sms->dealWithMsgOfRevNewSMS(arrival(0, n)); };
      break;
    case StatusRoad::ReadRefresh:
      row = t.allRead ? (row + 7) % t.messages : t.unreadRow(row + 1);
      step = [&] { t.page.msgBoxList->selectRow(row); };
      break;
    }
    if (!step)
      break;
    QObject listener;
    if (road == StatusRoad::RechargeArrival)
      NotificationCenter::defaultCenter().addObserver(
          &listener, QStringLiteral("PassRechargeSMS"), nullptr, [&](const Notification &note) {
            recharge = note.userInfo.value(QStringLiteral("rechargeSMS")).toStringList();
          });
    benchgoals::resume(state);
    probe.run(step, benchgoals::afterTurns(3));
    benchgoals::pause(state);
    NotificationCenter::defaultCenter().removeObserver(&listener);
    waitForWrites(*t.service);
    benchgoals::resume(state);
  }
  if (road == StatusRoad::RechargeArrival && boxState == BoxState::ThirdUnread && recharge.isEmpty())
    benchgoals::workMissing(state, "the unread recharge messages were not handed on");
  if (road == StatusRoad::ArrivalHint) {
    int parts = 0;
    for (const QVariant &r : t.service->pcList(InBox))
      parts += SmsRecord::unreadParts(r.toMap());
    const auto *hint = t.page.findChild<QLabel *>(QStringLiteral("labelSMSHint"));
    if (!hint || hint->text() != (parts > 0 ? QString::number(parts) : QString()))
      benchgoals::workMissing(state, "the hint does not tell the unread parts of the InBox");
  }
  if (boxState == BoxState::SortedByDate) {
    if (!showsSorted(t, "date", t.sms->shownSortAscending()))
      benchgoals::workMissing(state, "the rows are not in date order");
    unsort(t);
  }
  t.allRead = false;
  unwireStatusItem(t.sms.get());
  setSwitch("Main", "Main_FreshStatusView_NewSMSArrive", false);
  setSwitch("SMS", "SMS_SendUnreadRechargeSMSToUSSD_IfNeeded", false);
  setSwitch("UIConfig", "RuvozUI", false);
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["load"] = loadAverage();
  const bool arrives = road == StatusRoad::ArrivalRefresh || road == StatusRoad::ArrivalHint;
  benchgoals::stallAtMost(state, "the status item's road: longest main-thread stall, ms", probe, arrives ? 20 : 100,
                          baseline);
}
#define QEL_STATUS_ROAD(name, road, boxState)                                                                          \
  BENCHMARK_CAPTURE(BM_StatusItemRoad, name, StatusRoad::road, BoxState::boxState)                                     \
      ->Apply(sizes)                                                                                                   \
      ->Unit(benchmark::kMillisecond)                                                                                  \
      ->Iterations(3)
QEL_STATUS_ROAD(lists_in_third_unread, ListsIn, ThirdUnread);
QEL_STATUS_ROAD(lists_in_all_read, ListsIn, AllRead);
QEL_STATUS_ROAD(arrival_refresh_third_unread, ArrivalRefresh, ThirdUnread);
QEL_STATUS_ROAD(arrival_refresh_all_read, ArrivalRefresh, AllRead);
QEL_STATUS_ROAD(arrival_refresh_sorted, ArrivalRefresh, SortedByDate);
QEL_STATUS_ROAD(read_refresh_third_unread, ReadRefresh, ThirdUnread);
QEL_STATUS_ROAD(read_refresh_sorted, ReadRefresh, SortedByDate);
QEL_STATUS_ROAD(recharge_third_unread, RechargeArrival, ThirdUnread);
QEL_STATUS_ROAD(recharge_all_read, RechargeArrival, AllRead);
QEL_STATUS_ROAD(arrival_hint_third_unread, ArrivalHint, ThirdUnread);
QEL_STATUS_ROAD(arrival_hint_all_read, ArrivalHint, AllRead);

// Ctrl+A over the InBox sorted by Date, a third unread: every row read. Timed is the main thread
// from the key until every row is read and the file holds it. Goal: no stall over 100 ms (the
// sorted box was read in one block: 294-730 ms at 100,000); every record read.
void BM_SelectAllSorted(benchmark::State &state) {
  PageTab &t = pageTab(int(state.range(0)));
  const benchgoals::Baseline baseline;
  benchgoals::StallProbe probe;
  for (auto _ : state) {
    benchgoals::pause(state);
    t.reset();
    t.sms->didClickTableColumn(QStringLiteral("date"));
    testsupport::waitUntil([&] { return !sortUnderWay(*t.sms); });
    t.page.msgBoxList->setFocus();
    QCoreApplication::processEvents();
    benchgoals::resume(state);
    probe.run([&] { QTest::keyClick(t.page.msgBoxList, Qt::Key_A, Qt::ControlModifier); },
              [&] { return !t.sms->readsPending() && !t.service->pcWritesPending(); });
    benchgoals::pause(state);
    waitForWrites(*t.service);
    if (SmsRecord::unreadCount(t.sms->tableModel()->rows()) != 0 || t.service->pcUnreadCount(InBox) != 0)
      benchgoals::workMissing(state, "not all read");
    if (!showsSorted(t, "date", true))
      benchgoals::workMissing(state, "the rows are not in date order");
    unsort(t);
    benchgoals::resume(state);
  }
  state.counters["own_stall_ms"] = probe.ownMs();
  state.counters["stall_ms"] = probe.wallMs();
  state.counters["load"] = loadAverage();
  benchgoals::stallAtMost(state, "select all in a sorted box: longest main-thread stall, ms", probe, 100, baseline);
}
BENCHMARK(BM_SelectAllSorted)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(2);

// Return in the search field: the whole InBox searched and the table filled with what is found.
// The window idles a moment after the load first, as a user takes a moment before typing (the
// search's index is made then, beside the main thread: `index_ms` is that wait; a Return before
// it is in is BM_SearchOnReturnAfterLoad).
void BM_SearchOnReturn(benchmark::State &state, const char *key) {
  PageTab &t = pageTab(int(state.range(0)));
  t.reset();
  QElapsedTimer idle;
  idle.start();
  while (!t.sms->searchIndexReady(InBox) && idle.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  state.counters["index_ms"] = double(idle.nsecsElapsed()) / 1e6;
  for (auto _ : state) {
    benchgoals::pause(state);
    t.page.SearchSMS_item->setText(QLatin1String(key));
    benchgoals::resume(state);
    QTest::keyClick(t.page.SearchSMS_item, Qt::Key_Return);
    benchgoals::pause(state);
    state.counters["found"] = t.sms->tableModel()->rowCount();
    t.page.SearchSMS_item->clear();
    t.sms->searchSMS();
    benchgoals::resume(state);
  }
  state.counters["load"] = loadAverage();
}
BENCHMARK_CAPTURE(BM_SearchOnReturn, hit, "number 12")
    ->Arg(kMessages)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_SearchOnReturn, miss, "zebra")
    ->Arg(kMessages)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Whether the search shown waits for its index (a build that made it on the main thread never
// does).
template <class Controller> bool searchWaits(const Controller &sms) {
  if constexpr (requires { sms.searchWaitsForIndex(); })
    return sms.searchWaitsForIndex();
  return false;
}

// The CPU time the calling thread has used.
double threadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Return right after the list is read again (the search's index is then being made): the key
// is typed key by key, a few milliseconds apart, then Return. Timed is the main thread in Return;
// `stall_ms` is the longest the main thread did not answer (a probe timer's longest gap) while
// the key was typed, `busy_ms` the most CPU time it spent in one such gap (a gap without it is
// the machine's load), `shown_ms` the wait from Return until the table shows what is found,
// `waited` the share of Returns that came before the index was in. Goals: Return under 100 ms,
// the main thread answering within a frame (16 ms) while the key is typed.
void BM_SearchOnReturnAfterLoad(benchmark::State &state, const char *key) {
  PageTab &t = pageTab(int(state.range(0)));
  double stall = 0, busy = 0, shown = 0, waited = 0;
  qsizetype found = 0;
  for (auto _ : state) {
    t.page.SearchSMS_item->clear();
    t.reset();
    // What the load left for the window's next pass (the lists it replaced let go of) is the
    // load's, not the typing's.
    QCoreApplication::processEvents();
    QElapsedTimer gap;
    double gapCpu = threadCpuMs();
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      stall = std::max(stall, double(gap.nsecsElapsed()) / 1e6);
      busy = std::max(busy, threadCpuMs() - gapCpu);
      gap.start();
      gapCpu = threadCpuMs();
    });
    gap.start();
    probe.start();
    for (const char *c = key; *c; ++c) {
      QTest::keyClick(t.page.SearchSMS_item, *c);
      QTest::qWait(5);
    }
    probe.stop();
    QElapsedTimer pressed;
    pressed.start();
    QTest::keyClick(t.page.SearchSMS_item, Qt::Key_Return);
    state.SetIterationTime(double(pressed.nsecsElapsed()) / 1e9);
    waited += searchWaits(*t.sms) ? 1 : 0;
    while (searchWaits(*t.sms) && pressed.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    shown += double(pressed.nsecsElapsed()) / 1e6;
    found = t.sms->tableModel()->rowCount();
    if (searchWaits(*t.sms) ||
        t.sms->tableModel()->rows() != t.sms->scanMessages(t.service->pcList(InBox), QLatin1String(key)))
      benchgoals::workMissing(state, "the table does not show what a walk finds");
  }
  t.page.SearchSMS_item->clear();
  state.counters["stall_ms"] = stall;
  state.counters["busy_ms"] = busy;
  state.counters["shown_ms"] = benchmark::Counter(shown, benchmark::Counter::kAvgIterations);
  state.counters["waited"] = benchmark::Counter(waited, benchmark::Counter::kAvgIterations);
  state.counters["found"] = double(found);
  state.counters["load"] = loadAverage();
}
BENCHMARK_CAPTURE(BM_SearchOnReturnAfterLoad, hit, "number 12")
    ->Arg(kMessages)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Resident memory after ten read marks, against before (1.0: the same).
void BM_ResidentAfterTenReads(benchmark::State &state) {
  PageTab &t = pageTab(int(state.range(0)));
  double ratio = 0;
  for (auto _ : state) {
    benchgoals::pause(state);
    t.reset();
    const qint64 before = residentKb();
    benchgoals::resume(state);
    int row = 0;
    for (int i = 0; i < 10; ++i) {
      row = t.unreadRow(row + 1);
      t.page.msgBoxList->clearSelection(); // a click: its row alone
      t.page.msgBoxList->selectRow(row);
      waitForWrites(*t.service);
      QCoreApplication::processEvents();
    }
    benchgoals::pause(state);
    ratio += double(residentKb()) / double(std::max<qint64>(before, 1));
    benchgoals::resume(state);
  }
  state.counters["rss_after_over_before"] = benchmark::Counter(ratio, benchmark::Counter::kAvgIterations);
  state.counters["load"] = loadAverage();
}
BENCHMARK(BM_ResidentAfterTenReads)->Arg(kMessages)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  // As the program reads it.
  SmsService::setLoadsPcListsInBackground(true);
  const int status = benchgoals::runBenchmarks(&argc, argv);
  g_tab.reset();
  g_page.reset();
  // A missed goal or a work that did not happen fails the run.
  return status;
}
