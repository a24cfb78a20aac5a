#pragma once

#include "MainController.h"
#include "MainWindowFixture.h"
#include "MmFakeService.h"

#include <functional>
#include <memory>

// The program's window and controllers in the test, its backend (the real vArivevorer) driving
// the fake ModemManager of `fake`. Tests add modems to the fake before or after launching.
class MmWindowFixture : public ModemWindowFixture {
protected:
  std::unique_ptr<MmFakeService> fake;

  void SetUp() override {
    ModemWindowFixture::SetUp();
    if (!MmFakeService::available())
      GTEST_SKIP() << "no dbus-daemon or python3-dbusmock";
    fake = std::make_unique<MmFakeService>();
  }
  void TearDown() override {
    // The main controller filters the window's events and would see a half-destroyed window.
    delete parts.mainController;
    ModemWindowFixture::TearDown();
    fake.reset();
  }

  // Starts the private bus (with ModemManager unless told otherwise), nothing else.
  bool startFake(bool withModemManager = true) {
    if (!fake->start(withModemManager)) {
      ADD_FAILURE() << fake->whyNotStarted().toStdString();
      return false;
    }
    fake->exportEnvironment();
    return true;
  }
  // Starts the backend on the fake's bus and builds the window; false without a session bus.
  bool launchReal() { return launch(); }

  int netCardStatus() const { return parts.mainController ? parts.mainController->getNetCardStatus() : 0; }

  // Runs `ask`, then the events until the window has handled the backend's next answer of this
  // pair (its own handlers of it run first: they were there before). The backend answers in
  // order, so what it sent before that answer has been handled too.
  bool answerHandled(int major, int minor, const std::function<void()> &ask) {
    int seen = 0;
    QObject marker;
    center->registerObserver(&marker, major, minor, [&seen](const Notification &) { ++seen; });
    ask();
    const bool handled = testsupport::waitUntil([&] { return seen > 0; });
    NotificationCenter::defaultCenter().removeObserver(&marker);
    return handled;
  }
  // Before a check that the window was told nothing more: the real-modem backend answers a
  // request for the IMEI at once, after every package it sent before.
  bool settleThroughBackend() {
    return answerHandled(5, 23, [this] { center->sendMessageModuleID(kModuleInit, 5, 23, 0, 0); });
  }
};
