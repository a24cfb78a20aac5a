// How the backend finds the modem: the program hears of the device only once ModemManager's
// list is known (no "no device" flash), follows plug and unplug, and ModemManager leaving and
// coming back.
#include "MmBackendFixture.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

constexpr uint16_t kStatusMajor = ModemMsg::kDeviceStatusMajor, kStatusMinor = ModemMsg::kDeviceStatusMinor;

using MmDiscovery = MmBackendFixture;

TEST_F(MmDiscovery, DeviceStatusFollowsPlugUnplugAndTheServiceItself) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  const QString first = fake->addModem();
  makeModem();
  ASSERT_TRUE(waitFor(kStatusMajor, kStatusMinor));
  EXPECT_EQ(last(kStatusMajor, kStatusMinor).result, 0) << "the first word on the device is that it is there";
  EXPECT_EQ(Payload::text(last(5, 23), 0, 36), QStringLiteral("356938035643809"));

  ASSERT_TRUE(fake->removeModem(first));
  ASSERT_TRUE(waitFor(kStatusMajor, kStatusMinor, 2));
  EXPECT_EQ(last(kStatusMajor, kStatusMinor).result, UIMsg::kResultFailure);
  EXPECT_FALSE(modem->hasModem());

  ASSERT_FALSE(fake->addModem().isEmpty());
  ASSERT_TRUE(waitFor(kStatusMajor, kStatusMinor, 3));
  EXPECT_EQ(last(kStatusMajor, kStatusMinor).result, 0);

  fake->stopModemManager();
  ASSERT_TRUE(waitFor(kStatusMajor, kStatusMinor, 4));
  EXPECT_EQ(last(kStatusMajor, kStatusMinor).result, UIMsg::kResultFailure);

  ASSERT_TRUE(fake->startModemManager()) << fake->whyNotStarted().toStdString();
  ASSERT_FALSE(fake->addModem().isEmpty());
  ASSERT_TRUE(waitFor(kStatusMajor, kStatusMinor, 5));
  EXPECT_EQ(last(kStatusMajor, kStatusMinor).result, 0);
}

// A ModemManager that does not answer its list does not keep the program waiting: after the
// patience it hears "no device", and the modem is announced once the list comes.
TEST_F(MmDiscovery, ASlowModemManagerGetsPatienceThenNoDeviceUntilItAnswers) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  ASSERT_FALSE(fake->addModem().isEmpty());
  // The fake answers its list only once the test lets it, by a file (it is single-threaded:
  // nothing else meanwhile). The file is made on every way out, so that the fake stops in time.
  QTemporaryDir gateDir;
  const QString gate = gateDir.filePath(QStringLiteral("answer"));
  const auto openGate = qScopeGuard([&] { (void)QFile(gate).open(QIODevice::WriteOnly); });
  ASSERT_TRUE(fake->addMethod(MmFakeService::kManagerPath, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                              "", "a{oa{sa{sv}}}",
                              QStringLiteral("import os, time\nwhile not os.path.exists('%1'): time.sleep(0.01)\n"
                                             "ret = {dbus.ObjectPath(k): objects[k].props for k in objects.keys() "
                                             "if k.startswith('/org/freedesktop/ModemManager1/Modem/')}")
                                  .arg(gate)));
  makeModem();
  modem->setPatience(300);
  EXPECT_EQ(count(kStatusMajor, kStatusMinor), 0) << "nothing said before the list or the patience";
  ASSERT_TRUE(waitFor(kStatusMajor, kStatusMinor, 1));
  EXPECT_EQ(last(kStatusMajor, kStatusMinor).result, UIMsg::kResultFailure);
  EXPECT_EQ(count(kStatusMajor, kStatusMinor), 1) << "only the patience spoke";
  ASSERT_TRUE(QFile(gate).open(QIODevice::WriteOnly));
  ASSERT_TRUE(waitFor(kStatusMajor, kStatusMinor, 2));
  EXPECT_EQ(last(kStatusMajor, kStatusMinor).result, 0);
}

} // namespace
