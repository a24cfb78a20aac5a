// How the main thread turned its event loop while a read ran beside it, as a timer on it sees.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace testsupport {

// While a read runs beside the window: how many times the event loop turned and for how long it
// was seen running, from the loop's side.
class LoadingWatch {
public:
  explicit LoadingWatch(std::function<bool()> loading) : loading_(std::move(loading)) {
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!loading_())
        return;
      ++turns_;
      if (from_ < 0)
        from_ = clock_.elapsed();
      to_ = clock_.elapsed();
    });
    timer_.start(0);
  }
  void stop() { timer_.stop(); }
  int turns() const { return turns_; }
  qint64 spanMs() const { return to_ - from_; }

private:
  std::function<bool()> loading_;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 from_ = -1, to_ = -1;
  int turns_ = 0;
};

} // namespace testsupport
