#pragma once

#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <functional>
#include <memory>

// A read of the user's data on a thread of its own, whose value its owner takes on the owner's
// thread. It may start held, so that it waits until the window has been drawn once; the owner is
// told when the worker is done, and takes the value then, or earlier (waiting for it) when
// something needs the data at once. Either way the value is taken exactly once.
template <typename T> class HeldRead {
public:
  HeldRead() = default;
  HeldRead(const HeldRead &) = delete;
  HeldRead &operator=(const HeldRead &) = delete;
  // The worker writes into the state it shares: waiting is only for a clean exit.
  ~HeldRead() {
    if (state_) {
      state_->release();
      state_->thread->wait();
    }
  }

  // Starts `read`, held until release() when `held`. `finished` runs on `context`'s thread once the
  // worker is done, while this object lives, whether or not the value was taken in the meantime
  // (pending() tells).
  void start(std::function<T()> read, QObject *context, std::function<void()> finished, bool held) {
    if (state_)
      take();
    auto state = std::make_shared<State>();
    if (!held)
      state->release();
    std::weak_ptr<State> weak = state;
    state->thread.reset(QThread::create([weak, read = std::move(read)] {
      if (auto s = weak.lock()) {
        s->gate.acquire();
        if (!s->cancelled)
          s->value = read();
      }
    }));
    QObject::connect(state->thread.get(), &QThread::finished, context,
                     [alive = std::weak_ptr<bool>(alive_), finished = std::move(finished)] {
                       if (!alive.expired() && finished)
                         finished();
                     });
    state_ = std::move(state);
    state_->thread->start();
  }

  bool pending() const { return state_ != nullptr; }
  // The worker is done and its value not taken yet: the owner is told once its loop runs.
  bool ended() const { return state_ != nullptr && state_->thread->isFinished(); }
  // Lets a held read go.
  void release() {
    if (state_)
      state_->release();
  }
  // The read's value, waiting for it (a held read is let go); nothing is pending afterwards.
  T take() {
    const std::shared_ptr<State> state = std::move(state_);
    state_.reset();
    state->release();
    state->thread->wait();
    T value = std::move(state->value);
    // The queued "finished" needs no sender; the thread object goes once the loop is back.
    state->thread.release()->deleteLater();
    return value;
  }

  // Drops the read: one still held never runs, one under way is waited for and thrown away.
  void cancel() {
    if (!state_)
      return;
    // Written before the gate opens, so the worker sees it once it passes.
    state_->cancelled = true;
    take();
  }

private:
  struct State {
    std::unique_ptr<QThread> thread;
    QSemaphore gate;
    bool released = false;
    bool cancelled = false;
    T value{};
    void release() {
      if (!released)
        gate.release();
      released = true;
    }
  };
  std::shared_ptr<State> state_;
  // Held weakly by the callbacks: an owner that is gone is not called.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
