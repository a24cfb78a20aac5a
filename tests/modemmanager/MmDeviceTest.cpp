// The device as the program sees it through the real-modem backend: a modem ModemManager lists
// is announced with its IMEI, an unplugged one goes, a replugged one comes back, and without
// ModemManager the program hears "no device" instead of waiting.
#include "MmWindowFixture.h"

namespace {

using MmDeviceLife = MmWindowFixture;

TEST_F(MmDeviceLife, AModemListedAtStartIsAnnouncedAndUnplugReplugFollow) {
  ASSERT_TRUE(startFake());
  const QString modem = fake->addModem();
  ASSERT_FALSE(modem.isEmpty());
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return netCardStatus() >= MainController::kNetCardPlugged; }));

  ASSERT_TRUE(fake->removeModem(modem));
  ASSERT_TRUE(testsupport::waitUntil([&] { return netCardStatus() == MainController::kNetCardRemoved; }));

  ASSERT_FALSE(fake->addModem().isEmpty());
  EXPECT_TRUE(testsupport::waitUntil([&] { return netCardStatus() >= MainController::kNetCardPlugged; }));
}

TEST_F(MmDeviceLife, WithoutModemManagerTheProgramHearsNoDeviceAndNoticesItLater) {
  ASSERT_TRUE(startFake(false));
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return netCardStatus() == MainController::kNetCardRemoved; }));

  ASSERT_TRUE(fake->startModemManager());
  ASSERT_FALSE(fake->addModem().isEmpty());
  EXPECT_TRUE(testsupport::waitUntil([&] { return netCardStatus() >= MainController::kNetCardPlugged; }));

  fake->stopModemManager();
  EXPECT_TRUE(testsupport::waitUntil([&] { return netCardStatus() == MainController::kNetCardRemoved; }));
}

} // namespace
