// The longest time the main thread went without turning its event loop, as a timer on it sees.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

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

} // namespace testsupport
