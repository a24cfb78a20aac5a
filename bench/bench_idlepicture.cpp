// An idle window, one second at a time: with no unread message, with one whose picture is on the
// page in view, and with one whose picture is on a page not in view (the message page behind the
// Internet page, the usual case). Counted are the main thread's processor time, its wake-ups
// (timer events) and the paintings, per second of idle: the picture's cost is what the second and
// third rows add to the first.
#include "AnimationView.h"
#include "BenchGoals.h"
#include "StatusBarView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTabWidget>
#include <QTest>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

// Counts what reaches the widgets of the window while it idles.
struct Wakes : QObject {
  long timers = 0, paints = 0;
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Timer)
      ++timers;
    else if (event->type() == QEvent::Paint)
      ++paints;
    return false;
  }
};

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

enum Unread { kNone = 0, kShown = 1, kBehind = 2 };

void BM_IdleSecond(benchmark::State &state) {
  const auto unread = Unread(state.range(0));
  QTabWidget window;
  window.resize(800, 547);
  auto *internet = new QWidget;
  auto *messages = new QWidget;
  window.addTab(internet, QStringLiteral("Internet"));
  window.addTab(messages, QStringLiteral("Messages"));
  auto *picture = new AnimationView(messages);
  picture->setImagePath(QStringLiteral("newsms"));
  picture->setFixedSize(32, 32);
  picture->hide();
  window.setCurrentWidget(unread == kShown ? messages : internet);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    state.SkipWithError("the window was not shown");
    return;
  }
  if (unread != kNone)
    picture->startAnimation();
  QTest::qWait(100);
  Wakes wakes;
  qApp->installEventFilter(&wakes);
  double cpu = 0, seconds = 0;
  for (auto _ : state) {
    const double start = threadCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1000);
    cpu += threadCpuSeconds() - start;
    seconds += double(clock.nsecsElapsed()) / 1e9;
  }
  qApp->removeEventFilter(&wakes);
  state.counters["cpu_ms_per_s"] = 1000.0 * cpu / seconds;
  state.counters["timer_wakes_per_s"] = double(wakes.timers) / seconds;
  state.counters["paints_per_s"] = double(wakes.paints) / seconds;
}
BENCHMARK(BM_IdleSecond)
    ->ArgName("unread")
    ->Arg(kNone)
    ->Arg(kShown)
    ->Arg(kBehind)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  benchgoals::offscreenUnlessChosen();
  QApplication app(argc, argv);
  // The frames the program ships, from the build's bundle beside the benchmark.
  StatusImages::setImageFolder(
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bundle/Resources")));
  return benchgoals::runBenchmarks(&argc, argv);
}
