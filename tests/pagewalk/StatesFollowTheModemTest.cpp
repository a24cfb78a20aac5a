// What the window shows of the modem follows the modem through a language switch, an unplug and
// a plug: the skinned window against the simulated modem, each case a starting state, one thing
// the user or the device does, and what the Internet page then says and allows.
#include "CodeSheet.h"
#include "DiagnosticsWindow.h"
#include "DialRecordController.h"
#include "DrawnChecks.h"
#include "InitController.h"
#include "InitStatusView.h"
#include "PBPage.h"
#include "PinSheets.h"
#include "RecordLimitWindows.h"
#include "SMSController.h"
#include "SettingController.h"
#include "SkinnedWindowFixture.h"
#include "SmsArrivalWindows.h"
#include "StartKnobs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

namespace {

// What the shipped scenario is changed into before the backend starts.
enum class Edit { kNothing, kOnePukTry, kNeverRegistered };
// How the case's modem is brought to its state before the action.
enum class Prepare { kNothing, kCancelPin, kCancelPuk, kNoRegistration, kLastPukTry };
// What happens then.
enum class Action { kToGerman, kUnplug, kPlug, kUnplugAndPlug, kLockedCardIn, kNothing };

struct Case {
  const char *name;
  const char *scenario;
  Edit edit;
  Prepare prepare;
  Action action;
  // Wording keys of what the page says afterwards; "" for nothing shown.
  const char *hint;   // the line beside the Connect button
  const char *status; // the Status line
  bool connect;       // whether Connect can be clicked
};

const Case kCases[] = {
    // A card that waits for its code keeps saying so in the other language (it read "Device not
    // detected").
    {"PinCancelledSwitch", "sim-pin", Edit::kNothing, Prepare::kCancelPin, Action::kToGerman, "Init_PinCancelled", "",
     false},
    {"PukCancelledSwitch", "sim-puk", Edit::kNothing, Prepare::kCancelPuk, Action::kToGerman, "Init_PukCancelled", "",
     false},
    {"NoSimSwitch", "no-sim", Edit::kNothing, Prepare::kNothing, Action::kToGerman,
     "No SIM card. Insert a SIM card into your modem.", "", false},
    // Without a network the Status line keeps saying why Connect is grey (it went blank), and
    // Connect is grey.
    {"NoNetworkSwitch", "sim-ready", Edit::kNothing, Prepare::kNoRegistration, Action::kToGerman, "",
     "Dial_NoPacketService", false},
    {"NoNetwork", "sim-ready", Edit::kNothing, Prepare::kNoRegistration, Action::kNothing, "", "Dial_NoPacketService",
     false},
    {"NeverRegistered", "sim-ready", Edit::kNeverRegistered, Prepare::kNothing, Action::kNothing, "",
     "Dial_NoPacketService", false},
    // A modem that is gone has no data service to speak of: the page says it is gone.
    {"Unplug", "sim-ready", Edit::kNothing, Prepare::kNothing, Action::kUnplug, "Dial_tfdDeviceNotDetected", "", false},
    // Plugged back, the modem's own state stands again.
    {"UnplugAndPlug", "sim-ready", Edit::kNothing, Prepare::kNothing, Action::kUnplugAndPlug, "", "Idle", true},
    // Plugged back where there is no network: the modem is there, only the network is not (it
    // kept "Device not detected" beside the grey Connect).
    {"UnplugAndPlugWithoutNetwork", "sim-ready", Edit::kNothing, Prepare::kNoRegistration, Action::kUnplugAndPlug, "",
     "Dial_NoPacketService", false},
    // A card that waits for its PIN comes in where a ready one was (it kept "No data service
    // here now" beside the PIN's words).
    {"LockedCardIn", "sim-ready", Edit::kNothing, Prepare::kNothing, Action::kLockedCardIn,
     "The SIM card is locked. Enter the PIN to unlock it.", "", false},
    // A card whose last PUK try failed cannot be unlocked here any more: the page says so and
    // no longer asks for the PUK.
    {"LastPukTryFailed", "sim-puk", Edit::kOnePukTry, Prepare::kLastPukTry, Action::kNothing,
     "Init_SimPermanentlyBlocked", "", false},
};

void PrintTo(const Case &c, std::ostream *out) {
  *out << c.name;
}

// The skinned window against the simulated modem, with what the cases read and do.
class ModemWindow : public SkinnedWindowFixture {
protected:
  InitController *init() const { return parts.initController; }
  QString text(const char *name) const {
    auto *label = parts.window->findChild<QLabel *>(QLatin1String(name));
    return label && label->isVisibleTo(parts.window) ? label->text() : QString();
  }
  QString hint() const { return text("tfdDisplayModemStartUpProcess_"); }
  QString status() const { return text("labelDialStatusText"); }
  bool connectEnabled() const {
    auto *button = parts.window->findChild<QPushButton *>(QStringLiteral("btnDialConnect"));
    return button && button->isEnabled();
  }
  static QString worded(const char *key) { return *key ? Map_Name_Item_of_IndexString(QLatin1String(key)) : QString(); }

  void prepare(Prepare how) {
    switch (how) {
    case Prepare::kNothing:
      break;
    case Prepare::kCancelPin: {
      PinSheet *sheet = init()->pinSheet();
      ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
      QTest::keyClick(sheet->pinCode, Qt::Key_Escape);
      ASSERT_FALSE(sheet->isVisible());
      break;
    }
    case Prepare::kCancelPuk: {
      PukSheet *sheet = init()->pukSheet();
      ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
      QTest::keyClick(sheet->pukCode, Qt::Key_Escape);
      ASSERT_FALSE(sheet->isVisible());
      break;
    }
    case Prepare::kNoRegistration:
      ASSERT_TRUE(testsupport::waitUntil([&] { return connectEnabled(); }));
      backend->control(QStringLiteral("SetRegistration"), {QStringLiteral("none")});
      break;
    case Prepare::kLastPukTry: {
      // A wrong PUK on the card's last try (the scenario leaves it one).
      PukSheet *sheet = init()->pukSheet();
      ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
      const qsizetype asked = answers->asked().size();
      sheet->pukCode->setText(QStringLiteral("87654321"));
      sheet->newPinCode->setText(QStringLiteral("4321"));
      sheet->repNewPinCode->setText(QStringLiteral("4321"));
      sheet->ok->click();
      ASSERT_TRUE(testsupport::waitUntil([&] { return answers->asked().size() > asked; }));
      ASSERT_EQ(backend->control(QStringLiteral("SimState")).value(2).toInt(), 0) << "tries left";
      break;
    }
    }
  }

  void act(Action what) {
    switch (what) {
    case Action::kToGerman:
      ASSERT_TRUE(switchLanguage("Deutsch", "German"));
      break;
    case Action::kUnplug:
      backend->control(QStringLiteral("Unplug"));
      break;
    case Action::kPlug:
      backend->control(QStringLiteral("Plug"));
      break;
    case Action::kUnplugAndPlug:
      backend->control(QStringLiteral("Unplug"));
      ASSERT_TRUE(settle());
      backend->control(QStringLiteral("Plug"));
      break;
    case Action::kLockedCardIn:
      backend->control(QStringLiteral("SetSim"), {QStringLiteral("sim-pin")});
      break;
    case Action::kNothing:
      break;
    }
  }
};

class StatesFollowTheModem : public ModemWindow, public ::testing::WithParamInterface<Case> {};

TEST_P(StatesFollowTheModem, TheInternetPageSaysWhatTheModemIs) {
  const Case &c = GetParam();
  QString scenario = QLatin1String(c.scenario);
  if (c.edit != Edit::kNothing) {
    QVariantMap plist;
    ASSERT_TRUE(Plist::readDictionary(testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/") +
                                          scenario + QStringLiteral(".plist"),
                                      &plist));
    // The blocked card with one PUK try left, or a network that never takes the modem.
    const bool sim = c.edit == Edit::kOnePukTry;
    const QString part = sim ? QStringLiteral("SIM") : QStringLiteral("Network");
    QVariantMap dict = plist.value(part).toMap();
    if (sim)
      dict.insert(QStringLiteral("PukTries"), 1);
    else
      dict.insert(QStringLiteral("Registered"), false);
    plist.insert(part, dict);
    scenario = dir.filePath(QStringLiteral("edited.plist"));
    ASSERT_TRUE(Plist::writeFile(scenario, plist));
  }
  if (!Word_Globe_Init(tokensOf("English")) || !launchSkinned(scenario))
    GTEST_SKIP() << "no session bus";
  parts.window->resize(QSize(1366, 740));
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return init()->simPinState() != InitController::kSimReady || connectEnabled(); }));
  ASSERT_NO_FATAL_FAILURE(prepare(c.prepare));
  ASSERT_TRUE(quiet());
  ASSERT_NO_FATAL_FAILURE(act(c.action));
  // What the action started has run its course.
  const auto shown = [&] {
    return hint() == worded(c.hint) && status() == worded(c.status) && connectEnabled() == c.connect;
  };
  testsupport::waitUntil([&] { return quiet() && shown(); });
  ASSERT_TRUE(quiet());
  EXPECT_EQ(hint().toStdString(), worded(c.hint).toStdString());
  EXPECT_EQ(status().toStdString(), worded(c.status).toStdString());
  EXPECT_EQ(connectEnabled(), c.connect);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatesFollowTheModem, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// The pages that act on the device follow it as well: what their controls allow, and what the
// toolkit page says, with the modem there, gone and back (one window, the cases in turn).
struct DeviceCase {
  const char *name;
  Action action;
  bool lockBox;        // the Security page's "Device lock" can be clicked
  bool changeLockCode; // "Change Lock Code" can be clicked
  const char *toolkit; // what the toolkit page says in place of a menu
  bool groupCommands;  // the Contacts page's Delete Group and Rename for the group chosen
};

const DeviceCase kDeviceCases[] = {
    {"Plugged", Action::kNothing, true, false, "STK_NoMenu", true},
    // Gone, the lock cannot be switched (it answered "Invalid password!") and no card offers a
    // menu (it said the card offers none). The PC's groups are the computer's: the group
    // chosen keeps its commands (they stayed grey until it was clicked again).
    {"Unplugged", Action::kUnplug, false, false, "No device is connected. Plug in your modem.", true},
    {"PluggedBack", Action::kPlug, true, false, "STK_NoMenu", true},
};

class DeviceControlsFollowTheModem : public ModemWindow {};

TEST_F(DeviceControlsFollowTheModem, TheDevicePagesFollowIt) {
  if (!Word_Globe_Init(tokensOf("English")) || !launchSkinned())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return connectEnabled(); }));
  ASSERT_TRUE(quiet());
  ASSERT_NE(g_SettingController, nullptr);
  const QStringList errors =
      StartKnobs::apply(QStringLiteral("Setting/Security"), QString(), parts.mainController, parts.controllers);
  ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join("; "));
  QCheckBox *lockBox = g_SettingController->btnCheckDeviceUnlockCodeEnable;
  QPushButton *change = g_SettingController->btnModifyDeviceUnlockCode;
  ASSERT_TRUE(lockBox && change);
  // A group of the PC's contacts chosen by a click, as the user does before deleting it.
  ASSERT_TRUE(
      StartKnobs::apply(QStringLiteral("Phonebook"), QString(), parts.mainController, parts.controllers).isEmpty());
  auto *contacts = parts.window->findChild<PBPage *>();
  ASSERT_NE(contacts, nullptr);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return contacts->groupTable->isVisible() && contacts->groupTable->rowCount() > 0; }));
  const QRect group = contacts->groupTable->visualItemRect(contacts->groupTable->item(0, 0));
  QTest::mouseClick(contacts->groupTable->viewport(), Qt::LeftButton, {}, group.center());
  ASSERT_TRUE(testsupport::waitUntil([&] { return contacts->btnDeleteGroup->isEnabled(); }));
  const auto groupCommands = [&] {
    return contacts->btnDeleteGroup->isEnabled() && contacts->btnEditGroup->isEnabled();
  };
  const auto toolkitText = [&] {
    auto *label = parts.window->findChild<QLabel *>(QStringLiteral("STKBundleNoMenu"));
    return label && !label->isHidden() ? label->text() : QStringLiteral("(no label)");
  };
  for (const DeviceCase &c : kDeviceCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(act(c.action));
    const auto shown = [&] {
      return lockBox->isEnabled() == c.lockBox && change->isEnabled() == c.changeLockCode &&
             toolkitText() == worded(c.toolkit) && groupCommands() == c.groupCommands;
    };
    testsupport::waitUntil([&] { return quiet() && shown(); });
    EXPECT_EQ(lockBox->isEnabled(), c.lockBox);
    EXPECT_EQ(change->isEnabled(), c.changeLockCode);
    EXPECT_EQ(toolkitText().toStdString(), worded(c.toolkit).toStdString());
    EXPECT_EQ(groupCommands(), c.groupCommands);
  }
}

// What a window left open says follows a language switch at once, not at the user's next key
// or the next arrival: each case opens a window as the user meets it, and what it shows is read
// in English before the switch and in German after it.
enum class Opened { kReportNote, kVolumeLimitHours };

struct OpenCase {
  const char *name;
  Opened what;
  // What it shows: a wording key ("%@" the number the note names), or a figure with "." for
  // the language's decimal mark.
  const char *shown;
};

const OpenCase kOpenCases[] = {
    // A delivery report's note kept its English sentence.
    {"ReportNote", Opened::kReportNote, "Successful to send message(s) to:%@ "},
    // Hours typed on the Volume Limit page kept their point ("1.5" where German writes "1,5").
    {"VolumeLimitHours", Opened::kVolumeLimitHours, "1.5"},
};

void PrintTo(const OpenCase &c, std::ostream *out) {
  *out << c.name;
}

class OpenWindowsFollowTheSwitch : public ModemWindow, public ::testing::WithParamInterface<OpenCase> {
protected:
  const QString number = QStringLiteral("+15550101");

  void open(const OpenCase &c) {
    switch (c.what) {
    case Opened::kReportNote: {
      ASSERT_NE(g_SMSController, nullptr);
      backend->control(QStringLiteral("DeliverReport"), {number, 1});
      ASSERT_TRUE(testsupport::waitUntil([&] { return g_SMSController->reportWindow()->isVisible(); }));
      break;
    }
    case Opened::kVolumeLimitHours: {
      ASSERT_NE(g_DialRecordController, nullptr);
      const QStringList errors =
          StartKnobs::apply(QStringLiteral("Setting/Volume Limit"), QString(), parts.mainController, parts.controllers);
      ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join("; "));
      VolumeLimitPage *page = g_DialRecordController->volumeLimitPage();
      ASSERT_TRUE(testsupport::waitUntil([&] { return page->isVisible(); }));
      if (!page->checkDataVolumeSet_->isChecked())
        page->checkDataVolumeSet_->click();
      page->limit.time.radio->click();
      ASSERT_TRUE(page->limit.time.field->isEnabled());
      page->limit.time.field->selectAll();
      QTest::keyClicks(page->limit.time.field, QStringLiteral("1.5"));
      break;
    }
    }
  }
  QString shown(const OpenCase &c) const {
    switch (c.what) {
    case Opened::kReportNote:
      return g_SMSController->reportWindow()->content->toPlainText();
    case Opened::kVolumeLimitHours:
      return g_DialRecordController->volumeLimitPage()->limit.time.field->text();
    }
    return {};
  }
  // What the case's window should show in the current language.
  QString wanted(const OpenCase &c) const {
    switch (c.what) {
    case Opened::kReportNote:
      // The sentence naming the number; the time follows on its own line.
      return worded(c.shown).replace(QStringLiteral("%@"), number).trimmed();
    case Opened::kVolumeLimitHours:
      return QString::fromLatin1(c.shown).replace(u'.', WordGlobe::locale().decimalPoint());
    }
    return {};
  }
  bool showsWanted(const OpenCase &c) const { return shown(c).startsWith(wanted(c)); }
};

TEST_P(OpenWindowsFollowTheSwitch, WhatItShowsIsInTheNewLanguage) {
  const OpenCase &c = GetParam();
  if (!Word_Globe_Init(tokensOf("English")) || !launchSkinned())
    GTEST_SKIP() << "no session bus";
  parts.window->resize(QSize(1366, 740));
  ASSERT_TRUE(testsupport::waitUntil([&] { return connectEnabled(); }));
  ASSERT_TRUE(quiet());
  ASSERT_NO_FATAL_FAILURE(open(c));
  ASSERT_TRUE(testsupport::waitUntil([&] { return showsWanted(c); })) << qPrintable(shown(c));
  const QString english = wanted(c);
  ASSERT_TRUE(switchLanguage("Deutsch", "German"));
  ASSERT_NE(wanted(c), english) << "German writes it otherwise";
  testsupport::waitUntil([&] { return quiet() && showsWanted(c); });
  EXPECT_TRUE(showsWanted(c)) << qPrintable(shown(c)) << " where German begins " << qPrintable(wanted(c));
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenWindowsFollowTheSwitch, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase> &info) { return std::string(info.param.name); });

// What the status bar and an open window tell of the device follow it: each case brings the
// modem to a state and reads a place as the user sees it, against what the modem told.
enum class Fact {
  kSimTypeAfterPukAtStart,
  kSimTypeAfterPukFromMenu,
  kSimTypeAfterPukUnlock,
  kDiagnosticsAcrossReplug,
  kDiagnosticsAnotherModem
};

struct FactCase {
  const char *name;
  const char *scenario;
  Fact fact;
  // What the place shows, one "row: value" a line.
  const char *shown;
};

const FactCase kFactCases[] = {
    // The card's kind left the status bar once its PUK was taken, when the Security page's PUK
    // sheet had been cancelled before (that sheet's Cancel sets the card aside).
    {"SimTypeAfterPukUnlock", "sim-puk", Fact::kSimTypeAfterPukUnlock, "SIM type: 3G"},
    // The same card unlocked from the sheet at start, and from the menu after that sheet's Cancel.
    {"SimTypeAfterPukAtStart", "sim-puk", Fact::kSimTypeAfterPukAtStart, "SIM type: 3G"},
    {"SimTypeAfterPukFromMenu", "sim-puk", Fact::kSimTypeAfterPukFromMenu, "SIM type: 3G"},
    // Diagnostics left open across an unplug and a plug showed blank firmware and hardware rows
    // until Refresh.
    {"DiagnosticsAcrossReplug", "sim-ready", Fact::kDiagnosticsAcrossReplug,
     "Firmware version: 11.001.01.00.00\nHardware version: CH1SIMA\nIMEI number: 350000000000001"},
    // Another modem plugged where the first was: the window names the new one, not the old IMEI.
    {"DiagnosticsAnotherModem", "sim-ready", Fact::kDiagnosticsAnotherModem,
     "Firmware version: 12.002.03.00.00\nHardware version: CH2SIMB\nIMEI number: 350000000000099"},
};

void PrintTo(const FactCase &c, std::ostream *out) {
  *out << c.name;
}

class DeviceFactsFollowTheModem : public ModemWindow, public ::testing::WithParamInterface<FactCase> {
protected:
  void bringAbout(Fact fact) {
    switch (fact) {
    case Fact::kSimTypeAfterPukAtStart:
    case Fact::kSimTypeAfterPukFromMenu:
    case Fact::kSimTypeAfterPukUnlock: {
      PukSheet *sheet = init()->pukSheet();
      ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
      if (fact != Fact::kSimTypeAfterPukAtStart) {
        QTest::keyClick(sheet->pukCode, Qt::Key_Escape);
        ASSERT_TRUE(quiet());
      }
      if (fact == Fact::kSimTypeAfterPukUnlock) {
        // The Security page asks for the PUK as it does after the last wrong PIN; cancelled too.
        ASSERT_NE(g_SettingController, nullptr);
        g_SettingController->CheckoutPuk(nullptr);
        CodeSheet *settingsSheet = g_SettingController->pukSheet();
        ASSERT_TRUE(testsupport::waitUntil([&] { return settingsSheet->isVisible(); }));
        QTest::keyClick(settingsSheet->field(0), Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !settingsSheet->isVisible(); }));
        ASSERT_TRUE(quiet());
      }
      if (fact != Fact::kSimTypeAfterPukAtStart) {
        // The menu's Unlock PIN, then the PUK and a new PIN.
        ASSERT_TRUE(init()->labelPINUnlock_ && init()->labelPINUnlock_->isEnabled());
        init()->labelPINUnlock_->trigger();
        ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
      }
      QTest::keyClicks(sheet->pukCode, QStringLiteral("12345678"));
      QTest::keyClicks(sheet->newPinCode, QStringLiteral("4321"));
      QTest::keyClicks(sheet->repNewPinCode, QStringLiteral("4321"));
      QTest::keyClick(sheet->repNewPinCode, Qt::Key_Return);
      ASSERT_TRUE(testsupport::waitUntil([&] { return connectEnabled(); }));
      break;
    }
    case Fact::kDiagnosticsAcrossReplug:
    case Fact::kDiagnosticsAnotherModem: {
      QString another;
      if (fact == Fact::kDiagnosticsAnotherModem) {
        QVariantMap plist;
        ASSERT_TRUE(Plist::readDictionary(
            testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sim-ready.plist"), &plist));
        plist.insert(QStringLiteral("IMEI"), QStringLiteral("350000000000099"));
        QVariantMap device = plist.value(QStringLiteral("Device")).toMap();
        device.insert(QStringLiteral("FirmwareVersion"), QStringLiteral("12.002.03.00.00"));
        device.insert(QStringLiteral("HardwareVersion"), QStringLiteral("CH2SIMB"));
        plist.insert(QStringLiteral("Device"), device);
        another = dir.filePath(QStringLiteral("another.plist"));
        ASSERT_TRUE(Plist::writeFile(another, plist));
      }
      ASSERT_TRUE(testsupport::waitUntil([&] { return connectEnabled(); }));
      init()->showDiagInfo();
      ASSERT_TRUE(testsupport::waitUntil([&] { return init()->diagWindow()->isVisible(); }));
      ASSERT_TRUE(quiet());
      backend->control(QStringLiteral("Unplug"));
      ASSERT_TRUE(settle());
      if (another.isEmpty())
        backend->control(QStringLiteral("Plug"));
      else
        backend->control(QStringLiteral("LoadScenario"), {another}); // comes plugged
      ASSERT_TRUE(testsupport::waitUntil([&] { return connectEnabled(); }));
      break;
    }
    }
  }
  QString shown(Fact fact) const {
    switch (fact) {
    case Fact::kSimTypeAfterPukAtStart:
    case Fact::kSimTypeAfterPukFromMenu:
    case Fact::kSimTypeAfterPukUnlock: {
      const QLabel *type = init()->statusView->simTypeField;
      return QStringLiteral("SIM type: ") + (type->isVisibleTo(parts.window) ? type->text() : QString());
    }
    case Fact::kDiagnosticsAcrossReplug:
    case Fact::kDiagnosticsAnotherModem: {
      QStringList rows;
      for (const char *row : {"Firmware version:", "Hardware version:", "IMEI number:"})
        rows << QLatin1String(row) + u' ' + init()->diagValue(QLatin1String(row));
      return rows.join(u'\n');
    }
    }
    return {};
  }
};

TEST_P(DeviceFactsFollowTheModem, ThePlaceShowsWhatTheModemTold) {
  const FactCase &c = GetParam();
  if (!Word_Globe_Init(tokensOf("English")) || !launchSkinned(QLatin1String(c.scenario)))
    GTEST_SKIP() << "no session bus";
  parts.window->resize(QSize(1366, 740));
  ASSERT_NO_FATAL_FAILURE(bringAbout(c.fact));
  const QString wanted = QString::fromUtf8(c.shown);
  testsupport::waitUntil([&] { return quiet() && shown(c.fact) == wanted; });
  ASSERT_TRUE(quiet());
  EXPECT_EQ(shown(c.fact).toStdString(), wanted.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceFactsFollowTheModem, ::testing::ValuesIn(kFactCases),
                         [](const ::testing::TestParamInfo<FactCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The toolbar's "»" shows a focus frame only for a focus the user moved there with the keyboard:
// each case moves the focus one way at 800x547, where "»" holds the buttons that do not fit, and
// looks at the frame drawn.
enum class FocusBy { kUnplugGreysConnect, kTabKey };

struct FocusCase {
  const char *name;
  FocusBy by;
  bool frame; // a focus frame is drawn around "»"
};

const FocusCase kFocusCases[] = {
    // Connect held the focus; greyed by the unplug, it passed the focus on to "»", framed.
    {"UnplugGreysConnect", FocusBy::kUnplugGreysConnect, false},
    {"TabKey", FocusBy::kTabKey, true},
};

void PrintTo(const FocusCase &c, std::ostream *out) {
  *out << c.name;
}

class ToolbarMoreFocus : public ModemWindow, public ::testing::WithParamInterface<FocusCase> {
protected:
  // Whether the button's edge is drawn in the highlight colour.
  static bool framed(QWidget *button) {
    const QImage image = button->grab().toImage();
    const QColor highlight = button->palette().color(QPalette::Highlight);
    return image.pixelColor(1, image.height() / 2) == highlight;
  }
};

TEST_P(ToolbarMoreFocus, AFrameOnlyForTheKeyboard) {
  const FocusCase &c = GetParam();
  if (!Word_Globe_Init(tokensOf("English")) || !launchSkinned())
    GTEST_SKIP() << "no session bus";
  parts.window->resize(QSize(800, 547));
  ASSERT_TRUE(testsupport::waitUntil([&] { return connectEnabled(); }));
  ASSERT_TRUE(quiet());
  auto *more = parts.window->findChild<QWidget *>(QStringLiteral("btnToolbarMore"));
  ASSERT_TRUE(more && more->isVisible());
  parts.window->activateWindow();
  auto *connect = parts.window->findChild<QPushButton *>(QStringLiteral("btnDialConnect"));
  ASSERT_NE(connect, nullptr);
  // Connect chosen by a click's focus.
  connect->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(connect->hasFocus());
  switch (c.by) {
  case FocusBy::kUnplugGreysConnect:
    backend->control(QStringLiteral("Unplug"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return quiet() && !connectEnabled(); }));
    break;
  case FocusBy::kTabKey:
    // Tab by Tab along the window's chain, as a keyboard user goes.
    for (int i = 0; i < 200 && !more->hasFocus(); ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    break;
  }
  ASSERT_TRUE(more->hasFocus()) << "the case brings the focus to it";
  EXPECT_EQ(framed(more), c.frame);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolbarMoreFocus, ::testing::ValuesIn(kFocusCases),
                         [](const ::testing::TestParamInfo<FocusCase> &info) { return std::string(info.param.name); });

} // namespace
