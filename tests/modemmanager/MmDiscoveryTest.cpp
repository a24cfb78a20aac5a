// How the backend finds the modem: the program hears of the device only once ModemManager's
// list is known (no "no device" flash), follows plug and unplug, and ModemManager leaving and
// coming back.
#include "MmBackendFixture.h"

namespace {

constexpr uint16_t kStatusMajor = ModemMsg::kDeviceStatusMajor, kStatusMinor = ModemMsg::kDeviceStatusMinor;

using MmDiscovery = MmBackendFixture;

TEST_F(MmDiscovery, DeviceStatusFollowsPlugUnplugAndTheServiceItself) {
  ASSERT_TRUE(fake->start());
  const QString first = fake->addModem();
  makeModem();
  ASSERT_TRUE(waitFor(kStatusMajor, kStatusMinor));
  EXPECT_EQ(last(kStatusMajor, kStatusMinor).result, 0);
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

  ASSERT_TRUE(fake->startModemManager());
  ASSERT_FALSE(fake->addModem().isEmpty());
  ASSERT_TRUE(waitFor(kStatusMajor, kStatusMinor, 5));
  EXPECT_EQ(last(kStatusMajor, kStatusMinor).result, 0);
}

} // namespace
