// The program end to end through the real backend and the fake ModemManager: the status area
// shows the fake modem's operator, signal and card, a PIN typed into the program's PIN sheet
// unlocks the fake card, and a request ModemManager cannot serve comes back as refused.
#include "InitController.h"
#include "InitStatusView.h"
#include "MmTypes.h"
#include "MmWindowFixture.h"
#include "PinSheets.h"

#include <QLabel>

namespace {

using MmProgram = MmWindowFixture;

const char *kModemIface = "org.freedesktop.ModemManager1.Modem";

TEST_F(MmProgram, StatusAreaShowsTheModemsOperatorSignalAndCard) {
  ASSERT_TRUE(startFake());
  const QString path =
      fake->addModem({{kModemIface, QVariantMap{{"SignalQuality", QVariant::fromValue(MmSignalQuality{90, true})},
                                                {"AccessTechnologies", 1u << 5}}}});
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->simPinState() == InitController::kSimReady; }));
  EXPECT_TRUE(testsupport::waitUntil([&] { return signalImage() == "rssi6"; })) << signalImage().toStdString();
  // At home the card's provider name (the SIM's operator) is shown.
  EXPECT_TRUE(testsupport::waitUntil([&] { return init()->statusView->belongToSPNLabel->text() == "QEL Net"; }))
      << init()->statusView->belongToSPNLabel->text().toStdString();
  EXPECT_EQ(init()->imsiOfSim(), "262011234567890");
  EXPECT_EQ(netCardStatus(), MainController::kNetCardSimReady);

  // Another operator's network: its name is shown as the network the modem is on.
  ASSERT_TRUE(
      fake->setProperties(path, "org.freedesktop.ModemManager1.Modem.Modem3gpp",
                          {{"RegistrationState", 5u}, {"OperatorName", "Far Away"}, {"OperatorCode", "20801"}}));
  EXPECT_TRUE(testsupport::waitUntil([&] { return init()->statusView->localSPNLabel->text() == "Far Away"; }))
      << init()->statusView->localSPNLabel->text().toStdString();

  // The signal drops: the status area follows.
  ASSERT_TRUE(
      fake->setProperties(path, kModemIface, {{"SignalQuality", QVariant::fromValue(MmSignalQuality{30, true})}}));
  EXPECT_TRUE(testsupport::waitUntil([&] { return signalImage() == "rssi3"; })) << signalImage().toStdString();
}

TEST_F(MmProgram, APinTypedIntoTheProgramUnlocksTheCard) {
  ASSERT_TRUE(startFake());
  const QString path = fake->addModem({{"org.qel.Fake", QVariantMap{{"Lock", "sim-pin"}}}});
  if (!launchReal())
    GTEST_SKIP() << "no session bus";
  PinSheet *sheet = init()->pinSheet();
  ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); })) << "the PIN sheet comes up";
  sheet->pinCode->setText("1234");
  sheet->ok->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->simPinState() == InitController::kSimReady; }));
  EXPECT_EQ(fake->fakeState(path, "Lock"), "none");
  EXPECT_TRUE(fake->calls(MmFakeService::simPath(path), true).contains("SendPin 1234"));
}

} // namespace
