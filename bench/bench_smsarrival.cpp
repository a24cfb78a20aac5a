// A message filed on the PC by the backend while the user asks the modem something: the program's
// centre starts and watches the real backend (it ends a backend that lets a request time out, as
// the running program does), the backend holds a PC list of N messages, a message arrives and the
// user's request follows 0.3 s later.
// Timed: the request's round trip, as the user's click waits for it, and the time until the
// message is in the list file; counted: the bytes the backend wrote to the disk for it. Goals:
// the request answered within 100 ms, less what it waited for a processor; the backend never restarted; the
// message in the file once; a tenth of the list written at most.
#include "BenchGoals.h"
#include "Bundle.h"
#include "BusNames.h"
#include "ConfigManager.h"
#include "HeavyProfile.h"
#include "ListFile.h"
#include "PackageLink.h"
#include "QELMsgCenter.h"
#include "SmsRecord.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// A list from which on its copy is what an arrival's disk work is made of.
constexpr qint64 kCopyCosts = 32 * 1000 * 1000;

void sizes(benchmark::internal::Benchmark *b) {
  b->Arg(1000)->Arg(10000)->Arg(100000);
  if (qEnvironmentVariableIntValue("QEL_BENCH_MILLION"))
    b->Arg(1000000);
}

// Waits, the event loop running, until `done` or `ms` have passed.
bool waitFor(const std::function<bool()> &done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A ModemList folder with the PC list, and the backend the centre started on it.
struct Backend {
  QTemporaryDir dir;
  QString modemList = dir.filePath(QStringLiteral("ModemList"));
  QString ui = testsupport::uniqueBusName(QStringLiteral("ui"));
  QString be = testsupport::uniqueBusName(QStringLiteral("be"));
  std::unique_ptr<ConfigManager> config;
  std::unique_ptr<PackageLink> link;
  std::unique_ptr<QELMsgCenter> center;
  QObject owner;
  int listReady = 0;

  QString pcPath() const { return modemList + QStringLiteral("/SmsList_PC.plist"); }

  bool start(int messages) {
    QDir().mkpath(modemList);
    if (!heavyprofile::writeLongList(pcPath(), QStringLiteral("InBox"), messages, heavyprofile::message) ||
        !Plist::writeFile(modemList + QStringLiteral("/settings.plist"), QVariantMap{{"SMS", QVariantMap()}}))
      return false;
    ConfigManager::Locations loc;
    loc.candidates = {modemList};
    config = std::make_unique<ConfigManager>(loc);
    ConfigManager::setSharedConfigManager(config.get());
    link = std::make_unique<PackageLink>(ui, be);
    if (!link->open())
      return false;
    center = std::make_unique<QELMsgCenter>(link.get());
    center->registerObserver(&owner, 768, 95, [this](const Notification &) { ++listReady; });
    Bundle::setMainBundlePath(testsupport::buildBundlePath());
    qputenv("QEL_SCENARIO", (testsupport::buildBundlePath() + "/Resources/Scenarios/sim-ready.plist").toLocal8Bit());
    return center->startMsgServer() && waitFor([this] { return listReady > 0; }, 60000);
  }
  ~Backend() {
    center.reset();
    link.reset();
    ConfigManager::setSharedConfigManager(nullptr);
  }
  QDBusPendingCall deliver(const QString &text) const {
    QDBusMessage m = QDBusMessage::createMethodCall(be, BusNames::kSimulatorPath, BusNames::kSimulatorInterface,
                                                    QStringLiteral("DeliverSms"));
    m.setArguments({QStringLiteral("+15550100"), text, 0});
    return QDBusConnection::sessionBus().asyncCall(m);
  }
  // The text of the InBox's first record: the file's head read alone, and the blank room in
  // front of the array passed over.
  QString firstText() const {
    QFile f(pcPath());
    if (!f.open(QIODevice::ReadOnly))
      return {};
    QByteArray head = f.read(64 * 1024);
    qsizetype array = head.indexOf("<array>", head.indexOf("<key>InBox</key>"));
    if (array < 0)
      return {};
    qint64 from = array + 7;
    for (;;) {
      if (!f.seek(from))
        return {};
      head = f.read(1024 * 1024);
      qsizetype blanks = 0;
      while (blanks < head.size() && head.at(blanks) == ' ')
        ++blanks;
      if (blanks < head.size() || head.isEmpty())
        break;
      from += blanks;
    }
    const qsizetype at = head.indexOf("<string>", head.indexOf("<key>messagetext</key>"));
    const qsizetype end = head.indexOf("</string>", at);
    return at < 0 || end < 0 ? QString() : QString::fromUtf8(head.mid(at + 8, end - at - 8));
  }
  // Delivers one message and waits until it is filed: false when it is not.
  bool deliverAndFile(const QString &text) {
    QDBusPendingCall call = deliver(text);
    call.waitForFinished();
    return waitFor([&] { return firstText() == text; }, 600000);
  }
};

// The bytes the process `pid` has had written to the disk so far (its pages dirtied, whichever
// call wrote them, the kernel's copy of a file's rest as well); -1 when it cannot be told.
qint64 writtenToDisk(qint64 pid) {
  QFile io(QStringLiteral("/proc/%1/io").arg(pid));
  if (!io.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : io.readAll().split('\n'))
    if (line.startsWith("write_bytes:"))
      return line.mid(12).trimmed().toLongLong();
  return -1;
}

void BM_ArrivalWithRequest(benchmark::State &state) {
  const int messages = int(state.range(0));
  Backend backend;
  if (!backend.start(messages)) {
    benchgoals::workMissing(state, "the backend did not start on the list");
    return;
  }
  const benchgoals::Baseline baseline;
  const qint64 pid = backend.center->serverProcessId();
  // The first arrival into a list another writer wrote copies it once (and leaves room in front
  // of the box for those after it): told apart from the arrivals timed.
  const qint64 started = writtenToDisk(pid);
  if (!backend.deliverAndFile(QStringLiteral("the first arrival at the bench"))) {
    benchgoals::workMissing(state, "the first message was not filed");
    return;
  }
  const qint64 firstWritten = writtenToDisk(pid) - started;
  const qint64 listBytes = QFileInfo(backend.pcPath()).size();
  double worstRequest = 0, worstRequestWall = 0, filed = 0, worstWritten = 0;
  // Every thread the request's road crosses: this process's (the click's thread and its bus
  // connection's), the bus daemon's and the backend's.
  const qint64 busPid =
      qint64(QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.freedesktop.DBus")).value());
  using Waits = benchgoals::OthersQueued;
  Waits ownWaits(0, Waits::Caller::Counted, Waits::HostStops::Counted);
  Waits busWaits(busPid > 0 ? busPid : -1, Waits::Caller::Left, Waits::HostStops::Counted);
  Waits backendWaits(pid, Waits::Caller::Left, Waits::HostStops::Counted);
  double worstOwnWait = 0, worstBusWait = 0, worstBackendWait = 0;
  int round = 0, unanswered = 0;
  for (auto _ : state) {
    const qint64 written = writtenToDisk(pid);
    const QString text = QStringLiteral("arrival %1 at the bench").arg(++round);
    QElapsedTimer clock;
    clock.start();
    QDBusPendingCall call = backend.deliver(text);
    // The user's click 0.3 s after the message came.
    waitFor([&] { return clock.elapsed() >= 300; }, 300);
    ownWaits.sinceLast();
    busWaits.sinceLast();
    backendWaits.sinceLast();
    QElapsedTimer request;
    request.start();
    // The memory card's reload: a request the modem answers at once.
    if (!backend.center->sendMessageModuleID(5, 768, 114, 0, 0, {}))
      ++unanswered;
    const double wallMs = double(request.nsecsElapsed()) / 1e6;
    // What the request waited for a processor on its road (the host's stops among it) is the
    // machine's load, not the program's: a busy machine must not fail the goal, and a backend
    // that holds the request back behind the arrival's write still does.
    const double ownWait = double(ownWaits.sinceLast()) / 1e6, busWait = double(busWaits.sinceLast()) / 1e6,
                 backendWait = double(backendWaits.sinceLast()) / 1e6;
    if (wallMs - ownWait - busWait - backendWait > worstRequest) {
      worstRequest = wallMs - ownWait - busWait - backendWait;
      worstRequestWall = wallMs;
      worstOwnWait = ownWait;
      worstBusWait = busWait;
      worstBackendWait = backendWait;
    }
    call.waitForFinished();
    if (!waitFor([&] { return backend.firstText() == text; }, 120000)) {
      benchgoals::workMissing(state, "the message was not filed");
      return;
    }
    filed += double(clock.nsecsElapsed()) / 1e6;
    worstWritten = std::max(worstWritten, double(writtenToDisk(pid) - written));
  }
  state.counters["request_ms"] = worstRequest;
  state.counters["filed_ms"] = benchmark::Counter(filed, benchmark::Counter::kAvgIterations);
  state.counters["list_bytes"] = double(listBytes);
  state.counters["first_arrival_written_bytes"] = double(firstWritten);
  state.counters["written_per_arrival_bytes"] = worstWritten;
  // A lone arrival costs about its own record on the disk, not the list: a tenth of the list at
  // most once the list is large enough for its copy to be what costs. (The kernel counts a page
  // written into a file it read ahead as its whole block of cached pages, up to a MiB: smaller
  // lists would measure that.)
  if (started >= 0 && listBytes >= kCopyCosts)
    benchgoals::atMost(state, "arrival: share of the list written per arrival", worstWritten / double(listBytes), 0.1);
  benchgoals::atMost(state, "arrival: requests left unanswered", unanswered, 0);
  benchgoals::atMost(state, "arrival: backend restarts",
                     backend.center->restartCount() + (backend.center->serverProcessId() != pid ? 1 : 0), 0);
  std::printf("  (bare step %.2f ms, %.1fx the machine at rest; the round trip took %.2f ms by the clock, of which "
              "its road waited for a processor %.2f ms here, %.2f ms in the bus daemon%s and %.2f ms in the backend)\n",
              baseline.stepMs(), baseline.slowdown(), worstRequestWall, worstOwnWait, worstBusWait,
              busPid > 0 ? "" : " (not found)", worstBackendWait);
  state.counters["request_wall_ms"] = worstRequestWall;
  benchgoals::atMost(state, "arrival: round trip less its waits for a processor, ms", worstRequest, 100);
}
BENCHMARK(BM_ArrivalWithRequest)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

// A burst of messages into the PC list, as a network hands over what it held for a phone that was
// off: timed until the last is in the list, and the bytes the backend had written to the disk for
// them. Goal: the burst costs about its own records, a tenth of the list at most (the room in front
// of the box, used up, is made again with one copy now and then), not a copy per message.
void BM_ArrivalBurst(benchmark::State &state) {
  constexpr int kBurst = 10;
  const int messages = int(state.range(0));
  Backend backend;
  if (!backend.start(messages)) {
    benchgoals::workMissing(state, "the backend did not start on the list");
    return;
  }
  const qint64 pid = backend.center->serverProcessId();
  // As the backend finds the list after its first arrival, which made room in front of the box.
  if (!backend.deliverAndFile(QStringLiteral("the first arrival at the bench"))) {
    benchgoals::workMissing(state, "the first message was not filed");
    return;
  }
  const qint64 listBytes = QFileInfo(backend.pcPath()).size();
  double worstCopies = 0, filed = 0;
  int round = 0;
  for (auto _ : state) {
    const qint64 before = writtenToDisk(pid);
    QElapsedTimer clock;
    clock.start();
    QList<QDBusPendingCall> calls;
    QString last;
    for (int i = 0; i < kBurst; ++i) {
      last = QStringLiteral("burst %1 at the bench").arg(++round);
      calls << backend.deliver(last);
    }
    for (QDBusPendingCall &call : calls)
      call.waitForFinished();
    if (!waitFor([&] { return backend.firstText() == last; }, 600000)) {
      benchgoals::workMissing(state, "the burst was not filed");
      return;
    }
    filed += double(clock.nsecsElapsed()) / 1e6;
    const qint64 after = writtenToDisk(pid);
    if (before < 0 || after < 0) {
      benchgoals::workMissing(state, "the backend's disk writes cannot be read");
      return;
    }
    worstCopies = std::max(worstCopies, double(after - before) / double(std::max<qint64>(listBytes, 1)));
  }
  state.counters["list_bytes"] = double(listBytes);
  state.counters["filed_ms"] = benchmark::Counter(filed, benchmark::Counter::kAvgIterations);
  state.counters["list_copies_per_burst"] = worstCopies;
  state.counters["written_per_arrival_bytes"] = worstCopies * double(listBytes) / kBurst;
  // A small list's copy is some pages: the queue's own writes, and the kernel's count of a page
  // written in place, weigh as much, and the goal is for lists where the copy is what costs.
  if (listBytes >= kCopyCosts)
    benchgoals::atMost(state, "burst of 10: copies of the list written", worstCopies, 0.1);
}
BENCHMARK(BM_ArrivalBurst)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  return benchgoals::runBenchmarks(&argc, argv);
}
