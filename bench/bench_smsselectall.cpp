// Select all in the real program's message table, on a PC InBox of 1,000, 10,000 and 100,000
// messages (QEL_BENCH_MILLION=1 adds a million), a third of them unread: the program is started
// with its main window on an Xvfb of its own, its pages and the simulated modem, on the SMS page.
// Driven from outside as a user drives it: once the program notes that the list is in, a click on
// a row of the table and Ctrl+A (xdotool); the program notes when every read mark is written. The
// process's resident memory (/proc/<pid>/status) is read at rest before the click (the list's
// search index built) and at rest after the writes, and the file must hold every message read.
// Goal: memory after within 1.1x of before. Meanwhile the program's D-Bus name is asked to reopen
// its window every 20 ms: the longest round trip less the main thread's wait for a processor is
// said beside it.
#include "BenchGoals.h"
#include "BenchModemList.h"
#include "BenchProc.h"
#include "BenchReopen.h"
#include "BenchXServer.h"
#include "BusNames.h"
#include "HeavyProfile.h"
#include "ListFile.h"
#include "SmsRecord.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

// xdotool with `args`; its output, or a null array when it failed.
QByteArray xdotool(const QString &display, const QStringList &args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(20000) || p.exitCode() != 0)
    return {};
  const QByteArray out = p.readAllStandardOutput();
  return out.isNull() ? QByteArray("") : out;
}

class Program {
public:
  Program(const QString &home, const QString &modemList, const QString &display)
      : runtime_(home + QStringLiteral("/run")) {
    QDir().mkpath(runtime_);
    QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ui_ = testsupport::uniqueBusName(QStringLiteral("benchui"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QEL_UI_BUS_NAME"), ui_);
    be_ = testsupport::uniqueBusName(QStringLiteral("benchbe"));
    env.insert(QStringLiteral("QEL_BACKEND_BUS_NAME"), be_);
    env.insert(QStringLiteral("QEL_BUNDLE_DIR"), testsupport::buildBundlePath());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
    env.insert(QStringLiteral("QEL_MODEMLIST_DIR"), modemList);
    env.insert(QStringLiteral("QEL_SCENARIO"), QStringLiteral("sim-ready"));
    env.insert(QStringLiteral("QEL_START_PAGE"), QStringLiteral("SMS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(testsupport::buildBundlePath() + QStringLiteral("/bin/connection-manager"), {});
    process_.waitForStarted(10000);
  }
  ~Program() {
    process_.terminate();
    if (!process_.waitForFinished(60000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  bool running() const { return process_.state() == QProcess::Running; }
  qint64 pid() const { return process_.processId(); }
  double rssMb() const { return double(statusKb(pid(), "VmRSS:")) / 1024.0; }
  double peakMb() const { return double(statusKb(pid(), "VmHWM:")) / 1024.0; }
  // Sets the peak (VmHWM) back to the memory held now.
  bool resetPeak() const {
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(pid()));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
  }
  QByteArray log() const {
    QFile f(runtime_ + QStringLiteral("/qel-connection-manager/program.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Messages the program noted as written since the log was `from` long.
  qsizetype writtenSince(qsizetype from) const {
    static const QRegularExpression line(QStringLiteral("SMS: (\\d+) changed messages written to the PC list"));
    qsizetype sum = 0;
    auto it = line.globalMatch(QString::fromUtf8(log().mid(from)));
    while (it.hasNext())
      sum += it.next().captured(1).toLongLong();
    return sum;
  }
  // A message from the network, filed on the PC by the simulated modem.
  bool deliverToPc(const QString &from, const QString &text) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(be_, QLatin1String(BusNames::kSimulatorPath),
                                       QLatin1String(BusNames::kSimulatorInterface), QStringLiteral("DeliverSms"));
    call.setArguments({from, text, 0});
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 20000).type() == QDBusMessage::ReplyMessage;
  }
  // One reopen asked and answered: its round trip less the main thread's wait for a processor;
  // -1 unanswered.
  double pingOwnMs() const {
    const ReopenTrip trip = askReopen(ui_, pid());
    return trip.answered ? trip.ownMs : -1;
  }

private:
  QString runtime_, ui_, be_;
  QProcess process_;
};

// Pings every 20 ms until `done` or `limitMs`; the longest own stall, -1 when `done` never held.
double pingUntil(const Program &program, const std::function<bool()> &done, qint64 limitMs) {
  QElapsedTimer clock;
  clock.start();
  double longest = 0;
  while (clock.elapsed() < limitMs && program.running()) {
    const qint64 turn = clock.elapsed();
    longest = std::max(longest, program.pingOwnMs());
    if (done())
      return longest;
    const qint64 next = turn + 20 - clock.elapsed();
    if (next > 0)
      QThread::msleep(quint64(next));
  }
  return -1;
}

// The unread messages of the list file's InBox; -1 when it cannot be read.
qsizetype unreadInFile(const QString &path) {
  QVariantMap dict;
  if (ListFile::read(path, &dict) != ListFile::ReadState::Read)
    return -1;
  return SmsRecord::unreadCount(dict.value(QStringLiteral("InBox")).toList());
}

// Tells when the program has come to rest: a whole second in which its threads together were on a
// processor for under a twentieth of it, and none of them was ready to run for half of it. A share
// of the processor alone is no sign of rest on a busy machine: a program still at work there gets
// little of one, and waits, ready to run all the time. A short wait after each wake-up is no work,
// though: this benchmark's own pings wake the main thread fifty times a second, and at a load of
// 56 on eight cores those waits alone came to more than a twentieth of each second, so that a
// program at rest was never seen so.
class ProgramRest {
public:
  explicit ProgramRest(qint64 pid) : pid_(pid) { restart(); }
  void restart() {
    clock_.start();
    times_ = threadTimes();
  }
  // Asked often; each second is judged on its own.
  bool rested() {
    if (clock_.elapsed() < 1000)
      return false;
    const QHash<QString, ThreadTimes> now = threadTimes();
    const double second = double(clock_.nsecsElapsed());
    qint64 run = 0;
    bool readyMost = false;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
      const ThreadTimes before = times_.value(it.key());
      run += it->run - before.run;
      readyMost = readyMost || double(it->run + it->queued - before.run - before.queued) > 0.5 * second;
    }
    restart();
    return double(run) < 0.05 * second && !readyMost;
  }

private:
  QHash<QString, ThreadTimes> threadTimes() const {
    QHash<QString, ThreadTimes> times;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid_);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      times.insert(tid, schedOf(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat")));
    return times;
  }
  qint64 pid_ = 0;
  QHash<QString, ThreadTimes> times_;
  QElapsedTimer clock_;
};

// What the run waits for next, said as it goes: a run that stops tells where.
void step(const char *what) {
  std::printf("  step: %s\n", what);
  std::fflush(stdout);
}

// A run of the window needs a session bus, xdotool and an X server of its own: false, the run
// skipped with the reason, when one is missing.
bool windowRunPossible(benchmark::State &state, XServer &x) {
  if (!QDBusConnection::sessionBus().isConnected()) {
    state.SkipWithError("no session bus");
    return false;
  }
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
    state.SkipWithError("no xdotool");
    return false;
  }
  if (!x.start()) {
    state.SkipWithError("no Xvfb");
    return false;
  }
  return true;
}

// The shipped ModemList folder with a PC InBox of `messages` written into `listPath`.
bool writeModemListWithInBox(benchmark::State &state, const QString &modemList, const QString &listPath, int messages) {
  if (copyShippedModemList(modemList) && heavyprofile::writeLongList(listPath, QStringLiteral("InBox"), messages,
                                                                     [](int n) { return heavyprofile::message(n); }))
    return true;
  benchgoals::workMissing(state, "cannot make the ModemList folder");
  return false;
}

// Waits until the program's log says the InBox of `messages` is in; false, the run told, when it
// does not within `waitMs`.
bool listShown(benchmark::State &state, Program &program, int messages, int waitMs) {
  step("the list shown");
  const QString count = QStringLiteral("%1 messages in the InBox").arg(messages);
  if (pingUntil(
          program, [&] { return program.log().contains(count.toUtf8()); }, waitMs) >= 0)
    return true;
  std::printf("%s\n", program.log().right(3000).constData());
  benchgoals::workMissing(state, "the program did not show the list");
  return false;
}

// The program's visible window on `x`; empty, the run told, when it has none.
QByteArray windowOf(benchmark::State &state, const XServer &x, const Program &program) {
  const QByteArray window =
      xdotool(x.display(), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--pid"), QString::number(program.pid())})
          .split('\n')
          .value(0)
          .trimmed();
  if (window.isEmpty())
    benchgoals::workMissing(state, "no window of the program");
  return window;
}

// `afterArrival`: before the select all, a message arrives on the PC and the user reads it (a
// click on its row), as users meet it; memory is then compared 30 s after the writes, at rest.
void selectAllInTheWindow(benchmark::State &state, bool afterArrival) {
  XServer x;
  if (!windowRunPossible(state, x))
    return;
  const int messages = int(state.range(0));
  const qsizetype unread = (messages + 2) / 3;
  double before = 0, after = 0, peak = 0, selectAllStall = 0, listMb = 0, peakOfSelectAll = 0;
  for (auto _ : state) {
    QTemporaryDir home;
    const QString modemList = home.filePath(QStringLiteral("ModemList"));
    const QString listPath = modemList + QStringLiteral("/SmsList_PC.plist");
    if (!writeModemListWithInBox(state, modemList, listPath, messages))
      return;
    listMb = double(QFileInfo(listPath).size()) / (1024.0 * 1024.0);
    Program program(home.path(), modemList, x.display());
    if (!listShown(state, program, messages, 600000))
      return;
    // The program's window, its focus, and a click on the table's first row.
    const QByteArray window = windowOf(state, x, program);
    if (window.isEmpty())
      return;
    // Memory is compared at rest, before and after: the list's search index, which the program
    // builds once the list is in, is there in both.
    step("at rest with the list in");
    ProgramRest rest(program.pid());
    if (pingUntil(
            program, [&] { return rest.rested(); }, 600000) < 0) {
      benchgoals::workMissing(state, "the program did not come to rest with the list in");
      return;
    }
    const qsizetype logAt = program.log().size();
    const double rssBefore = program.rssMb();
    // The peak from here on is the select all's (and the arrival's), not the start's read of the
    // list: the kernel sets the process's high-water mark back to what it holds now.
    const bool peakFromRest = program.resetPeak();
    xdotool(x.display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)});
    qsizetype toWrite = unread;
    double arrivalStall = 0;
    if (afterArrival) {
      // The arrival is filed in front of the InBox (the file grows), and the table shows it first.
      step("an arrival filed");
      const qint64 sizeBefore = QFileInfo(listPath).size();
      if (!program.deliverToPc(QStringLiteral("+15550777"), QStringLiteral("arrived before the select all"))) {
        benchgoals::workMissing(state, "the modem took no arrival");
        return;
      }
      arrivalStall = pingUntil(
          program, [&] { return QFileInfo(listPath).size() > sizeBefore; }, 600000);
      rest.restart();
      if (arrivalStall < 0 || pingUntil(
                                  program, [&] { return rest.rested(); }, 600000) < 0) {
        benchgoals::workMissing(state, "the arrival was not filed");
        return;
      }
      step("the arrival read on a click");
      // The user reads it: a click on its row, the first (in its date column: the arrival's notice
      // shows over the middle of the window, and a click on it is not one on the table).
      const qsizetype readAt = program.log().size();
      xdotool(x.display(),
              {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(window),
               QStringLiteral("650"), QStringLiteral("218"), QStringLiteral("click"), QStringLiteral("1")});
      if (pingUntil(
              program, [&] { return program.writtenSince(readAt) >= 1; }, 600000) < 0) {
        benchgoals::workMissing(state, "the arrival's read mark was not written");
        return;
      }
      toWrite += 1;
      // As a user looks at it before going on: once what the read mark started has ended (a
      // select all pressed meanwhile on a long box is not taken).
      rest.restart();
      if (pingUntil(
              program, [&] { return rest.rested(); }, 600000) < 0) {
        benchgoals::workMissing(state, "the program did not come to rest after the read mark");
        return;
      }
      // What the arrival showed (its notice) may lie over the table or hold the focus: the
      // program's window is given both back, as a user's click on it would.
      xdotool(x.display(), {QStringLiteral("windowraise"), QString::fromLatin1(window)});
      xdotool(x.display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)});
    }
    // The table's first row: below the tool bar and the table's header, right of the folder tree,
    // in its date column (an arrival's notice, over the middle of the window, leaves it free).
    xdotool(x.display(), {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(window),
                          QStringLiteral("650"), QStringLiteral("218"), QStringLiteral("click"), QStringLiteral("1")});
    xdotool(x.display(), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
    step("select all's read marks written");
    double stall = pingUntil(
        program, [&] { return program.writtenSince(logAt) >= toWrite; }, 3600000);
    if (stall >= 0)
      stall = std::max(stall, arrivalStall);
    if (stall < 0) {
      std::printf("%s\n", program.log().right(3000).constData());
      benchgoals::workMissing(state, "the read marks were not written");
      return;
    }
    step("at rest after the read marks");
    rest.restart();
    QElapsedTimer sinceWritten;
    sinceWritten.start();
    // At rest: a long pass's memory handed back, as the program says once it is (a change of
    // 2,000 messages and more), and nothing left to do. After an arrival, not before 30 s after
    // the writes either, as a user looks again later.
    const bool handsBack = toWrite >= 2000;
    const double settling = pingUntil(
        program,
        [&] {
          return (!handsBack || program.log().mid(logAt).contains("memory handed back")) && rest.rested() &&
                 (!afterArrival || sinceWritten.elapsed() >= 30000);
        },
        600000);
    if (settling < 0) {
      benchgoals::workMissing(state, "the program did not come to rest after the read marks");
      return;
    }
    const double rssAfter = program.rssMb();
    if (messages <= 100000 && unreadInFile(listPath) != 0) {
      benchgoals::workMissing(state, "the file still holds unread messages");
      return;
    }
    before = rssBefore;
    after = std::max(after, rssAfter);
    peak = std::max(peak, program.peakMb());
    peakOfSelectAll = peakFromRest ? std::max(peakOfSelectAll, program.peakMb()) : -1;
    selectAllStall = std::max({selectAllStall, stall, settling});
  }
  state.counters["rss_before_MB"] = before;
  state.counters["rss_after_MB"] = after;
  state.counters["peak_rss_MB"] = peak;
  // The peak against the list file (the program's whole memory, its window and pages with it).
  state.counters["list_MB"] = listMb;
  state.counters["peak_per_list"] = peak / std::max(listMb, 1.0);
  // From the rest before the click on (-1: the kernel did not set the mark back).
  state.counters["select_all_peak_MB"] = peakOfSelectAll;
  state.counters["select_all_peak_per_list"] = peakOfSelectAll < 0 ? -1 : peakOfSelectAll / std::max(listMb, 1.0);
  state.counters["select_all_stall_ms"] = selectAllStall;
  benchgoals::atMost(state,
                     afterArrival ? "select all after an arrival and a read mark: memory 30 s after / before"
                                  : "select all: resident memory after / before",
                     after / std::max(before, 1.0), 1.10);
}

void BM_SelectAllInTheWindow(benchmark::State &state) {
  selectAllInTheWindow(state, false);
}

void BM_SelectAllAfterAnArrivalAndAReadMark(benchmark::State &state) {
  selectAllInTheWindow(state, true);
}

// The first click on an unread message, as the user makes it: as soon as the list is shown
// (`Moment::OnShow`), once the program has come to rest with it (`Moment::AtRest`), or not at all
// (`Moment::NoClick`: what the program holds at rest without one, for the other two to be set
// against). Resident memory is read when the list is shown, at rest before the click and at rest
// after the read mark is written, and the peak from the click on (the kernel's high-water mark set
// back just before it); goals (at rest only): after, and the peak, within 5 % or 32 MB of before.
enum class Moment { OnShow = 0, AtRest = 1, NoClick = 2 };

void BM_FirstClickInTheWindow(benchmark::State &state) {
  XServer x;
  if (!windowRunPossible(state, x))
    return;
  const int messages = int(state.range(0));
  const auto moment = Moment(state.range(1));
  double shown = 0, before = 0, after = 0, peakOfClick = 0;
  for (auto _ : state) {
    QTemporaryDir home;
    const QString modemList = home.filePath(QStringLiteral("ModemList"));
    const QString listPath = modemList + QStringLiteral("/SmsList_PC.plist");
    if (!writeModemListWithInBox(state, modemList, listPath, messages))
      return;
    Program program(home.path(), modemList, x.display());
    if (!listShown(state, program, messages, 900000))
      return;
    shown = program.rssMb();
    const QByteArray window = windowOf(state, x, program);
    if (window.isEmpty())
      return;
    ProgramRest rest(program.pid());
    if (moment != Moment::OnShow) {
      step("at rest with the list in");
      if (pingUntil(
              program, [&] { return rest.rested(); }, 900000) < 0) {
        benchgoals::workMissing(state, "the program did not come to rest with the list in");
        return;
      }
      before = program.rssMb();
    }
    if (moment != Moment::NoClick) {
      const qsizetype logAt = program.log().size();
      const bool peakFromHere = program.resetPeak();
      xdotool(x.display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)});
      // The table's first row, unread at either end of the list (the generated lists are
      // 1 mod 3 long: the oldest and the newest message are both unread).
      step("the read mark of the first click written");
      xdotool(x.display(),
              {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(window),
               QStringLiteral("650"), QStringLiteral("218"), QStringLiteral("click"), QStringLiteral("1")});
      if (pingUntil(
              program, [&] { return program.writtenSince(logAt) >= 1; }, 900000) < 0) {
        std::printf("%s\n", program.log().mid(logAt).right(3000).constData());
        benchgoals::workMissing(state, "the read mark was not written");
        return;
      }
      step("at rest after the read mark");
      rest.restart();
      if (pingUntil(
              program, [&] { return rest.rested(); }, 900000) < 0) {
        benchgoals::workMissing(state, "the program did not come to rest after the read mark");
        return;
      }
      after = program.rssMb();
      peakOfClick = peakFromHere ? program.peakMb() : -1;
      if (moment == Moment::OnShow)
        before = after;
    } else {
      after = before;
    }
  }
  state.counters["rss_shown_MB"] = shown;
  state.counters["rss_rest_before_MB"] = moment == Moment::OnShow ? -1 : before;
  state.counters["rss_rest_after_MB"] = after;
  state.counters["click_peak_MB"] = peakOfClick;
  // Both at rest, and the peak between: the click's own memory, whenever it is looked at (the
  // first write walked the whole list file mapped and held it resident until it was written).
  if (moment == Moment::AtRest) {
    const double room = std::max(32.0, 0.05 * before);
    benchgoals::atMost(state, "first read mark at rest: resident memory after less before, MB", after - before, room);
    if (peakOfClick >= 0)
      benchgoals::atMost(state, "first read mark at rest: peak from the click on less before, MB", peakOfClick - before,
                         room);
  }
}

void sizes(benchmark::internal::Benchmark *b) {
  b->Arg(1000)->Arg(10000)->Arg(100000);
  if (qEnvironmentVariableIntValue("QEL_BENCH_MILLION"))
    b->Arg(1000000);
}
BENCHMARK(BM_SelectAllInTheWindow)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllAfterAnArrivalAndAReadMark)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond);

void clickSizes(benchmark::internal::Benchmark *b) {
  b->ArgNames({"messages", "moment"});
  for (const int moment : {int(Moment::OnShow), int(Moment::AtRest), int(Moment::NoClick)}) {
    b->Args({100000, moment});
    if (qEnvironmentVariableIntValue("QEL_BENCH_MILLION"))
      b->Args({1000000, moment});
  }
}
BENCHMARK(BM_FirstClickInTheWindow)->Apply(clickSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  return benchgoals::runBenchmarks(&argc, argv);
}
