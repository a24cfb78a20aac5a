// The longest time the main thread went without turning its event loop, as a timer on it sees.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace testsupport {

class StallWatch {
public:
  StallWatch() {
    clock_.start();
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
      ++turns_;
    });
    timer_.start();
  }
  qint64 longestMs() const { return longest_; }
  int turns() const { return turns_; }

private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, longest_ = 0;
  int turns_ = 0;
};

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
