#pragma once

#include "MainController.h"
#include "MainWindowFixture.h"
#include "MmFakeService.h"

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
    if (!fake->start(withModemManager))
      return false;
    fake->exportEnvironment();
    return true;
  }
  // Starts the backend on the fake's bus and builds the window; false without a session bus.
  bool launchReal() { return launch(); }

  int netCardStatus() const { return parts.mainController ? parts.mainController->getNetCardStatus() : 0; }
};
