// The device as the program sees it through the real-modem backend: a modem ModemManager lists
// is announced with its IMEI, an unplugged one goes, a replugged one comes back, and without
// ModemManager the program hears "no device" instead of waiting.
#include "MmWindowFixture.h"
#include "ShippedWording.h"
#include "WordGlobe.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <optional>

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

  ASSERT_TRUE(fake->startModemManager()) << fake->whyNotStarted().toStdString();
  ASSERT_FALSE(fake->addModem().isEmpty());
  EXPECT_TRUE(testsupport::waitUntil([&] { return netCardStatus() >= MainController::kNetCardPlugged; }));

  fake->stopModemManager();
  EXPECT_TRUE(testsupport::waitUntil([&] { return netCardStatus() == MainController::kNetCardRemoved; }));
}

// Without ModemManager the hint under the connect button says that the modem service is not
// running and how to start it, not only that no device is there, in both languages and after a
// switch at run time. Once the service runs it is an ordinary "no device" again; when it leaves
// the hint says so again.
TEST_F(MmDeviceLife, WithoutModemManagerThePageSaysWhatToStart) {
  testsupport::ShippedEnglishWording english;
  ASSERT_TRUE(startFake(false));
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  auto *hint = parts.window->findChild<QLabel *>(QStringLiteral("tfdDisplayModemStartUpProcess_"));
  ASSERT_NE(hint, nullptr);
  const auto shows = [&](const char *key) {
    return hint->isVisibleTo(parts.window) && hint->text() == WordGlobe::word(QLatin1String(key));
  };
  ASSERT_TRUE(testsupport::waitUntil([&] { return shows("Dial_ModemServiceNotRunning"); }))
      << hint->text().toStdString();
  EXPECT_TRUE(hint->text().contains(QLatin1String("ModemManager")) && hint->text().contains(QLatin1String("systemctl")))
      << hint->text().toStdString();
  // Beside it the Status line says nothing of a network no modem reached ("No data service here
  // now" stood there).
  auto *status = parts.window->findChild<QLabel *>(QStringLiteral("labelDialStatusText"));
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(!status->isVisibleTo(parts.window) || status->text().isEmpty()) << status->text().toStdString();

  ASSERT_TRUE(Word_Globe_Init(testsupport::buildBundlePath() + "/Resources/German.lproj/LanguageTokenList.txt"));
  init()->notifyChangeLanguage();
  EXPECT_TRUE(shows("Dial_ModemServiceNotRunning")) << hint->text().toStdString();
  EXPECT_TRUE(hint->text().startsWith(QStringLiteral("Der Modemdienst"))) << hint->text().toStdString();

  ASSERT_TRUE(fake->startModemManager()) << fake->whyNotStarted().toStdString();
  EXPECT_TRUE(testsupport::waitUntil([&] { return shows("Dial_tfdDeviceNotDetected"); })) << hint->text().toStdString();
  EXPECT_EQ(netCardStatus(), MainController::kNetCardRemoved);

  fake->stopModemManager();
  EXPECT_TRUE(testsupport::waitUntil([&] { return shows("Dial_ModemServiceNotRunning"); }))
      << hint->text().toStdString();

  // A modem found after all ends the hint.
  ASSERT_TRUE(fake->startModemManager()) << fake->whyNotStarted().toStdString();
  ASSERT_FALSE(fake->addModem().isEmpty());
  ASSERT_TRUE(testsupport::waitUntil([&] { return netCardStatus() >= MainController::kNetCardPlugged; }));
  EXPECT_FALSE(hint->text().contains(QLatin1String("ModemManager"))) << hint->text().toStdString();
}

// With no system bus at all (a container) the backend cannot ask for a modem: the page says that
// the bus cannot be reached, not only that no device is there, nor that ModemManager should be
// started.
TEST_F(MmDeviceLife, WithNoSystemBusThePageSaysTheBusCannotBeReached) {
  testsupport::ShippedEnglishWording english;
  QTemporaryDir dir;
  const std::pair<const char *, QByteArray> environment[] = {
      {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath("no-system-bus"))},
      {"QEL_MODEM", "modemmanager"}};
  // The backend is started with the environment as it is when the program asks for it.
  struct Saved {
    QList<std::pair<const char *, std::optional<QByteArray>>> values;
    ~Saved() {
      for (const auto &[name, value] : values)
        value ? qputenv(name, *value) : qunsetenv(name);
    }
  } saved;
  for (const auto &[name, value] : environment) {
    saved.values.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    qputenv(name, value);
  }
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  auto *hint = parts.window->findChild<QLabel *>(QStringLiteral("tfdDisplayModemStartUpProcess_"));
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(testsupport::waitUntil([&] {
    return hint->isVisibleTo(parts.window) &&
           hint->text() == WordGlobe::word(QStringLiteral("Dial_SystemBusUnreachable"));
  })) << hint->text().toStdString();
  EXPECT_TRUE(hint->text().contains(QLatin1String("system bus"))) << hint->text().toStdString();
  EXPECT_EQ(netCardStatus(), MainController::kNetCardRemoved);
}

} // namespace
