#pragma once

#include "QELMsgCenter.h"

#include <QByteArray>
#include <functional>
#include <utility>

// The requests a voice controller sends to its backend module under one major id. A test may
// install an observer that sees each request (minor id and data) before it goes out; it stays
// installed for every controller of that kind made later.
class BackendRequests {
public:
  using Observer = std::function<void(int minor, const QByteArray &data)>;

  BackendRequests(int module, int major) : module_(module), major_(major) {}

  void setObserver(Observer observer) { observer_ = std::move(observer); }

  // Without a message centre (a controller under test alone) only the observer sees the request.
  void send(QELMsgCenter *center, int minor, const QByteArray &data) const {
    if (observer_)
      observer_(minor, data);
    if (center)
      center->sendMessageModuleID(module_, major_, minor, 0, 0, data);
  }

private:
  int module_;
  int major_;
  Observer observer_;
};
