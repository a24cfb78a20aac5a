#pragma once
// Holds the writer of changed records (beside the window) before each write until opened. A
// thread that waits for the writer would wait here for ever: after a long while the gate opens
// by itself and says so.
#include <chrono>
#include <condition_variable>
#include <mutex>

class WriterGate {
public:
  void pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++reached_;
    if (!wake_.wait_for(lock, std::chrono::seconds(20), [this] { return !held_; })) {
      held_ = false;
      openedAlone_ = true;
    }
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    wake_.notify_all();
  }
  // How many writes came to the gate.
  int reached() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reached_;
  }
  bool openedAlone() {
    std::lock_guard<std::mutex> lock(mutex_);
    return openedAlone_;
  }

private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool held_ = true, openedAlone_ = false;
  int reached_ = 0;
};
