// The diagnostics window: what it shows in each device state, its export, the logs and the
// signal-detail window.
#include "DiagnosticsWindow.h"
#include "InitController.h"
#include "KLog.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "QELUIController.h"

#include <QAction>
#include <QFile>
#include <QTabBar>
#include <QTest>
#include <QUrl>

namespace {

class DiagnosticsWindowTest : public ModemWindowFixture {
protected:
  // Every URL handed to the program's URL opener during a test, in order; tests check this list
  // instead of anything opening on the desktop.
  QList<QUrl> opened;

  void SetUp() override {
    ModemWindowFixture::SetUp();
    // The opener records each URL and reports success, so the code that opens logs, the about page
    // or the exported file takes its success path without leaving the process.
    QELUIController::setUrlOpener([this](const QUrl &url) {
      opened << url;
      return true;
    });
  }
  void TearDown() override {
    // Reset before the fixture's own teardown, so nothing later calls a lambda that holds this
    // fixture after it is gone.
    QELUIController::setUrlOpener({});
    ModemWindowFixture::TearDown();
  }

  // The rows that show a value, by label.
  QStringList filledRows() const {
    // Rows with an empty value are dropped, so a label counts only when the window put text beside
    // it.
    QStringList rows;
    for (const auto &[label, value] : init()->diagWindow()->labelValuePairs())
      if (!value.isEmpty())
        rows << label;
    return rows;
  }
  // Looks a row up by its exact label, colon included, e.g. "IMSI number:".
  QString value(const char *row) const { return init()->diagValue(QLatin1String(row)); }
  int imsiRequests() const {
    // Counts the messages the backend received that decode and carry major id 7 and minor id 43,
    // the ids the IMSI tests also give the CIMI reply; bytes that fail to decode are skipped, not
    // counted.
    int n = 0;
    for (const QByteArray &bytes : backend->received()) {
      UIMsg msg;
      if (UIMsg::decode(bytes, &msg) && msg.majorId == 7 && msg.minorId == 43)
        ++n;
    }
    return n;
  }
  bool simReady() {
    // Waits until the main controller exists, reports the SIM ready, and the IMSI, the CGMR
    // firmware version and the CS domain are all known, so the device rows have something to show.
    return testsupport::waitUntil([&] {
      return main() && main()->getNetCardStatus() == MainController::kNetCardSimReady &&
             !init()->imsiOfSim().isEmpty() && !init()->getFWVersionWithCGMR().isEmpty() && init()->hasCSDomain();
    });
  }
  MainController *main() const { return parts.mainController; }
};

TEST_F(DiagnosticsWindowTest, WithoutADeviceOnlyTheComputerRowsAreFilled) {
  // Offline no device is attached, so only rows filled from the computer itself may carry values.
  buildOffline();
  init()->showDiagnosticInfo();
  const QStringList expected = {
      "Software version number:", "Driver version number:", "Computer model:", "OS version:", "OS language:",
      "Manufacturer name:",       "Manufacturer homepage:"};
  // Every filled row must be a computer row; the two checks after the loop stop it from passing
  // when nothing at all is filled.
  for (const QString &row : filledRows())
    EXPECT_TRUE(expected.contains(row)) << qPrintable(row);
  EXPECT_TRUE(filledRows().contains(QStringLiteral("OS version:")));
  EXPECT_TRUE(filledRows().contains(QStringLiteral("Manufacturer name:")));
  // Every key is recorded for the plug-ins, filled or not.
  const QVariantMap dict = init()->diagWindowInfo();
  for (const char *key : {"IMEI", "DIDOROIMEI", "FirmwareVersion", "ApnName", "MessageCenterNumber", "CellID"})
    EXPECT_TRUE(dict.contains(QLatin1String(key))) << key;
}

TEST_F(DiagnosticsWindowTest, AReadySimFillsTheDeviceSimAndNetworkRows) {
  if (!launch(QStringLiteral("sim-ready")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(simReady());
  init()->showDiagInfo();
  struct Row {
    const char *label;
    const char *expected;
  };
  // Each label is compared with the value the sim-ready scenario reports for it.
  const Row rows[] = {
      {"IMEI number:", "350000000000001"},
      {"IMSI number:", "001010123456789"},
      {"Firmware version:", "11.001.01.00.00"},
      {"Hardware version:", "CH1SIMA"},
      {"Device name:", "QEL-E100"},
      {"Device serial number:", "SN0000000000001"},
      {"CS network registration:", "Registration"},
      {"PS network attachment:", "Detached"},
  };
  for (const Row &r : rows)
    EXPECT_EQ(value(r.label), QLatin1String(r.expected)) << r.label;
  // Only the slash between the two numbers is checked, so the test does not depend on how full the
  // card's stores are.
  EXPECT_TRUE(value("Messages in (U)SIM:").contains(QLatin1Char('/')));
  EXPECT_TRUE(value("Contacts in (U)SIM:").contains(QLatin1Char('/')));
  EXPECT_FALSE(value("PIN code status:").isEmpty());
  EXPECT_FALSE(value("Network name:").isEmpty());
  // The same values land in the dictionary kept for plug-ins, under its own keys such as
  // DIDOROIMEI and FirmwareVersion.
  EXPECT_EQ(init()->diagWindowInfo().value(QStringLiteral("DIDOROIMEI")).toString(), QStringLiteral("350000000000001"));
  EXPECT_EQ(init()->diagWindowInfo().value(QStringLiteral("FirmwareVersion")).toString(),
            QStringLiteral("11.001.01.00.00"));

  // A plug-in asking gets the same values.
  QVariantMap got;
  // The observer keeps the userInfo of the diagInfo reply; got is read right after the post, so
  // the reply must arrive during postNotificationName.
  NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("diagInfo"), nullptr,
                                                  [&](const Notification &n) { got = n.userInfo; });
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("prepareDiagInfo"));
  EXPECT_EQ(got.value(QStringLiteral("IMEI")).toString(), QStringLiteral("350000000000001"));
}

TEST_F(DiagnosticsWindowTest, TheImsiRowAsksTheDeviceOnlyWithTheSwitchAndNeverLoops) {
  if (!launch(QStringLiteral("sim-ready")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(simReady());
  // Switch off: the fill shows the IMSI known and asks nothing.
  const int before = imsiRequests();
  init()->showDiagnosticInfo();
  EXPECT_EQ(value("IMSI number:"), QStringLiteral("001010123456789"));
  // The row is cleared so the wait below can pass only once the device's reply refills it.
  init()->diagWindow()->valueField(QStringLiteral("IMSI number:"))->clear();

  // Switch on: the fill asks once, and the reply fills the row without asking again.
  setSwitch(QStringLiteral("Setting"), QStringLiteral("CheckIMSIForDiag"), true);
  init()->showDiagnosticInfo();
  // Right after the fill with the switch on the row is still empty: the value comes only from the
  // device's reply, not from the IMSI already known.
  EXPECT_TRUE(value("IMSI number:").isEmpty());
  ASSERT_TRUE(testsupport::waitUntil([&] { return value("IMSI number:") == QLatin1String("001010123456789"); }));
  // Settling lets a second request arrive if the reply caused one; before + 1 then shows the reply
  // did not ask again.
  ASSERT_TRUE(settle());
  EXPECT_EQ(imsiRequests(), before + 1);
}

// The card's and the network's codes have rows of their own, and an open window shows an IMSI
// reply at once instead of an empty row until Refresh.
TEST_F(DiagnosticsWindowTest, TheCodesShowAndAnOpenWindowTakesTheImsiReply) {
  if (!launch(QStringLiteral("sim-ready")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(simReady());
  // The MCC and MNC rows come from this code, so the window is opened only after it is known.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !init()->mccmnc().isEmpty(); }));
  init()->showDiagInfo();
  EXPECT_EQ(value("MCC:"), QStringLiteral("001"));
  EXPECT_EQ(value("MNC:"), QStringLiteral("01"));
  EXPECT_EQ(value("ICCID:"), QStringLiteral("89860012345678901234"));
  // The device goes and comes back while the window stays open: its first IMSI reply fills the
  // row without a Refresh.
  backend->control(QStringLiteral("Unplug"));
  // Waits until the controller leaves the SIM-ready state, so the clear below is not refilled by
  // the old session.
  ASSERT_TRUE(testsupport::waitUntil([&] { return main()->getNetCardStatus() != MainController::kNetCardSimReady; }));
  init()->diagWindow()->valueField(QStringLiteral("IMSI number:"))->clear();
  backend->control(QStringLiteral("Plug"));
  ASSERT_TRUE(simReady());
  EXPECT_TRUE(testsupport::waitUntil([&] { return value("IMSI number:") == QLatin1String("001010123456789"); }));
  init()->closeDiagWindow(nullptr);
}

TEST_F(DiagnosticsWindowTest, ACdmaDeviceKeepsOnlyItsRows) {
  buildOffline();
  // With the CDMA set-up the window takes its CDMA layout: the segmented table is hidden and only
  // these six rows remain, in this order.
  init()->initWithCDMA();
  DiagnosticsWindow *w = init()->diagWindow();
  EXPECT_TRUE(w->isCdmaLayout());
  EXPECT_TRUE(w->diagSegmentedTable_->isHidden());
  QStringList labels;
  for (const auto &pair : w->labelValuePairs())
    labels << pair.first;
  EXPECT_EQ(labels, QStringList({"Hardware version:", "Device name:", "Software version number:", "Network name:",
                                 "Signal strength:", "RSSI:"}));
}

TEST_F(DiagnosticsWindowTest, TheExportKeepsTheWindowOrderHeadingsAndEmptyValues) {
  // The entries cover a heading, a filled row, an empty value, a row with no label, a repeated
  // label and a second heading; the list passed after them names which labels are headings.
  const QList<QPair<QString, QString>> pairs = {{QStringLiteral("Hardware Information:"), QString()},
                                                {QStringLiteral("IMEI number:"), QStringLiteral("350000000000001")},
                                                {QStringLiteral("Phone number:"), QStringLiteral("")},
                                                {QString(), QStringLiteral("skipped")},
                                                {QStringLiteral("Phone number:"), QStringLiteral("twice")},
                                                {QStringLiteral("Network Settings:"), QString()},
                                                {QStringLiteral("APN:"), QStringLiteral("internet")}};
  // Headings sit flush left, other rows are indented eight spaces, and five spaces follow each
  // label even when the value is empty; the unlabelled row is dropped and the repeated Phone
  // number row stays in its place.
  const QByteArray expected = "Hardware Information:     \n"
                              "        IMEI number:     350000000000001\n"
                              "        Phone number:     \n"
                              "        Phone number:     twice\n"
                              "Network Settings:     \n"
                              "        APN:     internet\n";
  EXPECT_EQ(InitController::diagnosticsExportText(
                pairs, {QStringLiteral("Hardware Information:"), QStringLiteral("Network Settings:")}),
            expected);
}

TEST_F(DiagnosticsWindowTest, OpenWritesTheFileAndHandsItToTheEditor) {
  buildOffline();
  init()->showDiagnosticInfo();
  // The open button writes the export to the configured diagnostics file and passes that file's
  // URL to the opener once.
  init()->diagWindow()->open->click();
  const QString path = config->configFilePathOfKey(kCMDiagInfoFile);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.first(), QUrl::fromLocalFile(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  EXPECT_EQ(lines.value(0), QByteArray("Hardware Information:     "));
  EXPECT_EQ(lines.value(1), QByteArray("        IMEI number:     "));
  EXPECT_TRUE(lines.value(11).startsWith("Mac OS Information:")) << lines.value(11).constData();
}

TEST_F(DiagnosticsWindowTest, LogsOpenFromTheLogsOwnFolderAndAboutOpensItsPage) {
  buildOffline();
  QTemporaryDir logs;
  KLog *previous = KLog::sharedLog();
  auto *log = new KLog(logs.path()); // creates at_write.log and at_read.log
  KLog::setSharedLog(log);
  // The shared log points at the temporary folder only for the showLogs call.
  init()->showLogs(nullptr);
  // Restored before the delete, so the shared log never refers to a freed object.
  KLog::setSharedLog(previous);
  delete log;
  // The modem's own logs do not exist here and are skipped.
  EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(logs.filePath(QStringLiteral("at_read.log"))),
                                 QUrl::fromLocalFile(logs.filePath(QStringLiteral("at_write.log")))}));
  opened.clear();
  // The about page is looked up by a key; with no wording for it the key is not a URL, so the
  // opener is not called.
  init()->openAboutURL(nullptr);
  // Without a wording the key itself is no address, so nothing opens.
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DiagnosticsWindowTest, TheSignalDetailWindowShowsTheCellOfTheLastReport) {
  if (!launch(QStringLiteral("sim-ready")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(simReady());
  // SetCell takes the LAC and the cell id as hex text: "00C3" is 195 in decimal, the text the
  // serving-cell row waits for.
  backend->control(QStringLiteral("SetCell"), {QStringLiteral("1A2B"), QStringLiteral("00C3")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->servingCellText() == QLatin1String("195"); }));
  init()->openRssiLacCiWindow(nullptr);
  SignalDetailWindow *w = init()->rssiLacCiWindow();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->cellValue->text(), QStringLiteral("195"));
  // The LAC row shows 0x1A2B in decimal, 6699.
  EXPECT_EQ(w->lacValue->text(), QString::number(0x1A2B));
  w->ok->click();
  EXPECT_FALSE(w->isVisible());
}

// Opened from Operation > Tools, the window follows each new reading while it is up, and shows
// dashes once the device has gone.
TEST_F(DiagnosticsWindowTest, TheSignalDetailWindowFromTheToolsMenuFollowsTheReadings) {
  if (!launch(QStringLiteral("sim-ready")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(simReady());
  // The Tools entry is found by its visible title and must be enabled while the SIM is ready.
  QAction *item = parts.mainController->menuItem(QStringLiteral("Signal details..."));
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  SignalDetailWindow *w = init()->rssiLacCiWindow();
  ASSERT_TRUE(w->isVisible());
  // The scenario's CSQ report (level 4: 14, 2 dB steps from -113 dBm).
  EXPECT_TRUE(testsupport::waitUntil([&] { return w->rssiValue->text() == QStringLiteral("-85 dBm"); }))
      << w->rssiValue->text().toStdString();
  // The backend answers SetSignalReport with a list whose first item says whether the report was
  // taken; the Extended report then moves the shown RSSI to -71 dBm.
  ASSERT_TRUE(backend
                  ->control(QStringLiteral("SetSignalReport"),
                            {QStringLiteral("Extended"), QVariant::fromValue(QList<int>{71, 16, 184})})
                  .value(0)
                  .toBool());
  EXPECT_TRUE(testsupport::waitUntil([&] { return w->rssiValue->text() == QStringLiteral("-71 dBm"); }))
      << w->rssiValue->text().toStdString();
  // "01F4" is 500 and "0B0C" is 3084 in decimal, so the cell and LAC rows follow the new cell
  // without reopening the window.
  backend->control(QStringLiteral("SetCell"), {QStringLiteral("0B0C"), QStringLiteral("01F4")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return w->cellValue->text() == QStringLiteral("500"); }))
      << w->cellValue->text().toStdString();
  EXPECT_EQ(w->lacValue->text(), QString::number(0x0B0C));
  // After unplugging every field shows U+2013, the en dash, instead of the last reading.
  backend->control(QStringLiteral("Unplug"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return w->cellValue->text() == QStringLiteral("\u2013"); }));
  EXPECT_EQ(w->rssiValue->text(), QStringLiteral("\u2013"));
  EXPECT_EQ(w->lacValue->text(), QStringLiteral("\u2013"));
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_FALSE(w->isVisible()) << "OK is the default button";
}

// The menu item opens a window, as its "..." says, and the window opens on the signal report the
// signal window shows, live updates of the window off as shipped.
TEST_F(DiagnosticsWindowTest, TheWindowFromTheMenuShowsTheLastSignalReport) {
  if (!launch(QStringLiteral("sim-ready")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(simReady());
  // The report is set before the window opens, so the values below come from the last report kept,
  // not from a live update.
  ASSERT_TRUE(backend
                  ->control(QStringLiteral("SetSignalReport"),
                            {QStringLiteral("Extended"), QVariant::fromValue(QList<int>{71, 16, 184})})
                  .value(0)
                  .toBool());
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->rssiText() == QStringLiteral("-71 dBm"); }));
  QAction *item = parts.mainController->menuItem(QStringLiteral("Diagnostics..."));
  ASSERT_NE(item, nullptr);
  // The title may carry an ampersand for its keyboard shortcut, so it is stripped before
  // comparing.
  EXPECT_EQ(QString(item->text()).remove(QLatin1Char('&')), QStringLiteral("Diagnostics..."));
  item->trigger();
  ASSERT_TRUE(init()->diagWindow()->isVisible());
  // RSCP and Ec/Io come from the same Extended report as the RSSI.
  EXPECT_EQ(value("RSSI:"), QStringLiteral("-71 dBm"));
  EXPECT_EQ(value("RSCP:"), QStringLiteral("-92 dBm"));
  EXPECT_EQ(value("Ec/Io:"), QStringLiteral("-8 dBm"));
}

} // namespace
