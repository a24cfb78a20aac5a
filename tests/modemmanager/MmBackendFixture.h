#pragma once

#include "MmFakeService.h"
#include "ModemManagerModem.h"
#include "TestSupport.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

// The real-modem backend in the test process against the fake ModemManager, with the packages
// it sends to the program recorded: for checks of what goes out, without a window.
class MmBackendFixture : public ::testing::Test {
protected:
  std::unique_ptr<MmFakeService> fake;
  std::unique_ptr<ModemManagerModem> modem;
  QList<UIMsg> sent;
  // The store lists go to a folder of the test's own unless the test names one.
  QTemporaryDir ownModemList;
  bool namedModemList = false;

  void SetUp() override {
    if (!MmFakeService::available())
      GTEST_SKIP() << "no dbus-daemon or python3-dbusmock";
    fake = std::make_unique<MmFakeService>();
    if (qEnvironmentVariableIsEmpty("QEL_MODEMLIST_DIR")) {
      qputenv("QEL_MODEMLIST_DIR", ownModemList.path().toLocal8Bit());
      namedModemList = true;
    }
  }
  void TearDown() override {
    modem.reset();
    fake.reset();
    if (namedModemList)
      qunsetenv("QEL_MODEMLIST_DIR");
  }

  // Makes the modem on the fake's bus; the program is there from the start unless told.
  void makeModem(bool programThere = true) {
    modem = std::make_unique<ModemManagerModem>(fake->bus());
    QObject::connect(modem.get(), &Modem::packageOut, [this](const UIMsg &m) { sent << m; });
    if (programThere)
      modem->programAppeared();
  }

  // Packages with these ids sent so far.
  QList<UIMsg> sentWith(uint16_t major, uint16_t minor) const {
    QList<UIMsg> out;
    for (const UIMsg &m : sent)
      if (m.majorId == major && m.minorId == minor)
        out << m;
    return out;
  }
  int count(uint16_t major, uint16_t minor) const { return int(sentWith(major, minor).size()); }
  // Waits for a package with these ids (the n-th, counting from 1) and answers it.
  bool waitFor(uint16_t major, uint16_t minor, int nth = 1, int timeoutMs = testsupport::kBusyCeilingMs) {
    return testsupport::waitUntil([&] { return count(major, minor) >= nth; }, timeoutMs);
  }
  // Before a check that nothing more was sent. The fake answers a ping only after every signal it
  // sent before and every call made to it before; each round also covers the calls the backend
  // made while it handled the round before. Then the backend's own timers of up to `timerMs`
  // (those started before) have fired: a timer of twice that, started after, fires after them
  // whatever the load, since expired timers fire in the order they fall due.
  bool settle(int timerMs = 0, int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
      QDBusPendingCallWatcher ping(fake->bus().asyncCall(
          QDBusMessage::createMethodCall(QLatin1String(MmFakeService::kService), QStringLiteral("/"),
                                         QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"))));
      // Told through the watcher's signal, which queues behind the messages that came before.
      bool answered = false;
      QObject::connect(&ping, &QDBusPendingCallWatcher::finished, [&answered] { answered = true; });
      if (!testsupport::waitUntil([&] { return answered; }))
        return false;
    }
    if (timerMs <= 0)
      return true;
    QTimer marker;
    marker.setSingleShot(true);
    marker.setTimerType(Qt::PreciseTimer);
    bool fired = false;
    QObject::connect(&marker, &QTimer::timeout, [&fired] { fired = true; });
    marker.start(2 * timerMs);
    return testsupport::waitUntil([&] { return fired; }) && settle(0, rounds);
  }
  UIMsg last(uint16_t major, uint16_t minor) const {
    const QList<UIMsg> all = sentWith(major, minor);
    return all.isEmpty() ? UIMsg{} : all.last();
  }
  void request(uint16_t major, uint16_t minor, const QByteArray &data = {}, int type = 0, int module = 1) {
    modem->handle(PackageModem::makePackage(major, minor, type, 0, data, module));
  }
};
