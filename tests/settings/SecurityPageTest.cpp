// The Security page end to end: PIN lock, change PIN, PUK and the device lock code against the
// simulated modem.
#include "AlertKinds.h"
#include "InitController.h"
#include "PinSheets.h"
#include "Plist.h"
#include "SettingFixture.h"
#include "SettingService.h"
#include "UnlockDeviceSheet.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

class SecurityPage : public SettingFixture {
protected:
  void TearDown() override {
    SettingService::sharedSettingService()->setNeedAlertLeftTimesFlag(false);
    SettingFixture::TearDown();
  }
  // Clicks the PIN lock box as a user would and answers the sheet with `pin`.
  void clickLock(const QString &pin) {
    settings()->m_PINEnable->click();
    ASSERT_TRUE(waitVisible(settings()->enablePinSheet()));
    fill(settings()->enablePinSheet(), {pin});
  }
};

TEST_F(SecurityPage, LockOnWithTheRightPinLocksTheCard) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitReady());
  EXPECT_FALSE(settings()->m_PINEnable->isChecked());
  EXPECT_FALSE(settings()->m_RevisePinButton->isEnabled());
  clickLock(QStringLiteral("1234"));
  ASSERT_TRUE(waitAsked(QStringLiteral("Settings successful!")));
  EXPECT_TRUE(settings()->m_PINEnable->isChecked());
  EXPECT_TRUE(settings()->m_RevisePinButton->isEnabled());
  EXPECT_TRUE(settings()->labelPINDisable_->isEnabled());
  EXPECT_FALSE(settings()->labelPINEnable_->isEnabled());
  EXPECT_EQ(settings()->pinEnableFlag(), 0);
  // The request carried the PIN in its 12-byte field and the new state, under module 3.
  const QList<UIMsg> sent = received(4, 14);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].moduleId, kModuleSetting);
  EXPECT_EQ(sent[0].payload(), QByteArray("1234\0\0\0\0\0\0\0\0\x01\0\0\0", 16));
  // The card now asks for its PIN when the device comes back.
  backend->control(QStringLiteral("Unplug"));
  backend->control(QStringLiteral("Plug"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return parts.initController->pinSheet()->isVisible(); }));
  EXPECT_EQ(simState(), QStringLiteral("PIN"));
}

TEST_F(SecurityPage, WrongPinsCountDownThenTheLastTryWarnsAndNoTriesOpenThePukSheet) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitReady());
  // The box's states are recorded: the tries' answer may already have turned it back on by the
  // time the question has been seen.
  QList<bool> boxStates;
  QObject recording;
  QObject::connect(settings()->m_PINEnable, &QAbstractButton::toggled, &recording, [&](bool on) { boxStates << on; });
  clickLock(QStringLiteral("0000"));
  ASSERT_TRUE(waitAsked(QStringLiteral("Incorrect PIN code!")));
  // The box went back to the card's state; the tries are shown in the sheet.
  ASSERT_GE(boxStates.size(), 2);
  EXPECT_EQ(boxStates.mid(0, 2), (QList<bool>{true, false}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return settings()->pinTimeLeft() == 2; }));
  EXPECT_TRUE(settings()->enablePinSheet()->timeLeft->text().contains(QLatin1Char('2')));
  // A failed try leaves the next one warned: the sheet comes back by itself.
  ASSERT_TRUE(waitVisible(settings()->enablePinSheet()));
  EXPECT_TRUE(settings()->m_PINEnable->isChecked()); // showing again what the user asked for
  fill(settings()->enablePinSheet(), {QStringLiteral("0000")});
  ASSERT_TRUE(waitAsked(QStringLiteral("Incorrect PIN code!"), 2));
  // One try left: the device status's warning comes before the sheet.
  ASSERT_TRUE(waitAsked(
      QStringLiteral("Only one chance left! If you input the wrong PIN code, your (U)SIM card will be locked.")));
  ASSERT_TRUE(waitVisible(settings()->enablePinSheet()));
  fill(settings()->enablePinSheet(), {QStringLiteral("0000")});
  // No tries left: the PUK sheet.
  ASSERT_TRUE(waitVisible(settings()->pukSheet()));
  EXPECT_EQ(simState(), QStringLiteral("PUK"));
  EXPECT_EQ(pinTries(), 0);

  // Unblocking with the PUK sets a new PIN and leaves the lock on.
  fill(settings()->pukSheet(), {QStringLiteral("12345678"), QStringLiteral("5678"), QStringLiteral("5678")});
  ASSERT_TRUE(waitAsked(QStringLiteral("New PIN enabled!")));
  EXPECT_EQ(simState(), QStringLiteral("Ready"));
  EXPECT_TRUE(settings()->m_PINEnable->isChecked());
  const QList<UIMsg> puk = received(4, 11);
  ASSERT_EQ(puk.size(), 1);
  EXPECT_EQ(puk[0].payload(), QByteArray("5678\0\0\0\0\0\0"
                                         "12345678\0\0",
                                         20));
  // The new PIN is the card's PIN now.
  settings()->ChangePin(nullptr);
  fill(settings()->revisePinSheet(), {QStringLiteral("5678"), QStringLiteral("1111"), QStringLiteral("1111")});
  ASSERT_TRUE(waitAsked(QStringLiteral("New PIN enabled!"), 2));
}

// With real windows: while a wrong PIN's warning is up, nothing else takes the keyboard (the
// sheet, and the one-try warning, come only once Return has answered it). A right PIN then shows
// the tries the card has again.
TEST_F(SecurityPage, AWrongPinIsAnsweredBeforeTheSheetComesBackAndARightPinRestoresTheTries) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitReady());
  answers.reset();
  const auto alertSaying = [](const char *key) -> QMessageBox * {
    QMessageBox *alert = nullptr;
    testsupport::waitUntil([&] {
      alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      return ModalQuestions::openQuestionCount() == 1 && alert &&
             alert->text() == Map_Name_Item_of_IndexString(QLatin1String(key));
    });
    return alert && alert->text() == Map_Name_Item_of_IndexString(QLatin1String(key)) ? alert : nullptr;
  };
  CodeSheet *sheet = settings()->enablePinSheet();
  settings()->m_PINEnable->click();
  ASSERT_TRUE(waitVisible(sheet));
  const struct {
    int left;
    const char *then; // the warning that follows the wrong PIN's, if any
  } tries[] = {{2, nullptr},
               {1, "Only one chance left! If you input the wrong PIN code, your (U)SIM card will be locked."}};
  for (const auto &t : tries) {
    SCOPED_TRACE(t.left);
    QTest::keyClicks(sheet->field(0), QStringLiteral("0000"));
    QTest::keyClick(sheet->field(0), Qt::Key_Return);
    QMessageBox *wrong = alertSaying("Incorrect PIN code!");
    ASSERT_NE(wrong, nullptr);
    // The tries arrive while the warning is up; nothing opens over it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return settings()->pinTimeLeft() == t.left; }));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(ModalQuestions::openQuestionCount(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), wrong);
    QTest::keyClick(wrong, Qt::Key_Return);
    if (t.then) {
      QMessageBox *next = alertSaying(t.then);
      ASSERT_NE(next, nullptr);
      EXPECT_FALSE(sheet->isVisible());
      QTest::keyClick(next, Qt::Key_Return);
    }
    ASSERT_TRUE(waitVisible(sheet));
    EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
    EXPECT_TRUE(sheet->field(0)->text().isEmpty());
  }

  // The right PIN: the card has its three tries again, and Change PIN says so.
  QTest::keyClicks(sheet->field(0), QStringLiteral("1234"));
  QTest::keyClick(sheet->field(0), Qt::Key_Return);
  QMessageBox *done = alertSaying("Settings successful!");
  ASSERT_NE(done, nullptr);
  QTest::keyClick(done, Qt::Key_Return);
  EXPECT_EQ(pinTries(), 3);
  ASSERT_TRUE(testsupport::waitUntil([&] { return settings()->pinTimeLeft() == 3; }));
  settings()->m_RevisePinButton->click();
  ASSERT_TRUE(waitVisible(settings()->revisePinSheet()));
  EXPECT_TRUE(settings()->revisePinSheet()->timeLeft->text().contains(QLatin1Char('3')))
      << settings()->revisePinSheet()->timeLeft->text().toStdString();
  settings()->revisePinSheet()->cancel->click();
}

// A blocked card takes no PIN: Change PIN asks for the PUK, whose sheet the user had cancelled.
TEST_F(SecurityPage, ChangePinOnABlockedCardAsksForThePuk) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitReady());
  clickLock(QStringLiteral("1234"));
  ASSERT_TRUE(waitAsked(QStringLiteral("Settings successful!")));
  for (int i = 1; i <= 3; ++i) {
    settings()->m_RevisePinButton->click();
    ASSERT_TRUE(waitVisible(settings()->revisePinSheet()));
    fill(settings()->revisePinSheet(), {QStringLiteral("9999"), QStringLiteral("4321"), QStringLiteral("4321")});
    ASSERT_TRUE(waitAsked(QStringLiteral("Incorrect PIN code!"), i));
    ASSERT_TRUE(testsupport::waitUntil([&] { return pinTries() == 3 - i; }));
  }
  ASSERT_TRUE(waitVisible(settings()->pukSheet()));
  settings()->pukSheet()->cancel->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !settings()->pukSheet()->isVisible(); }));
  settings()->ChangePin(nullptr);
  EXPECT_FALSE(settings()->revisePinSheet()->isVisible());
  EXPECT_TRUE(settings()->pukSheet()->isVisible());
}

// A cancelled PUK sheet treats the blocked card as a removed device, yet the PUK stays within
// reach: Operation > PIN Operations > "Unlock PIN" opens it again after every Cancel (button or
// Escape), and a right PUK there brings the card and the page back. The card is blocked both
// ways the page can block it.
class CancelledPuk : public SecurityPage {
protected:
  void run(bool byChangePin, bool escape) {
    if (!launch())
      GTEST_SKIP() << "no session bus";
    ASSERT_TRUE(waitReady());
    clickLock(QStringLiteral("1234"));
    ASSERT_TRUE(waitAsked(QStringLiteral("Settings successful!")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return settings()->m_RevisePinButton->isEnabled(); }));
    const QString oneLeft =
        QStringLiteral("Only one chance left! If you input the wrong PIN code, your (U)SIM card will be locked.");
    // On the Change PIN road the lock's box and sheet stay out of it.
    int boxToggles = 0;
    QObject recording;
    if (byChangePin)
      QObject::connect(settings()->m_PINEnable, &QAbstractButton::toggled, &recording, [&] { ++boxToggles; });
    for (int i = 1; i <= 3; ++i) {
      SCOPED_TRACE(i);
      if (byChangePin) {
        settings()->m_RevisePinButton->click();
        ASSERT_TRUE(waitVisible(settings()->revisePinSheet()));
        fill(settings()->revisePinSheet(), {QStringLiteral("9999"), QStringLiteral("4321"), QStringLiteral("4321")});
      } else {
        if (i == 1)
          settings()->m_PINEnable->click();
        ASSERT_TRUE(waitVisible(settings()->enablePinSheet()));
        fill(settings()->enablePinSheet(), {QStringLiteral("9999")});
      }
      // As a user, the next try only after the wrong code's warning, once the page knows the tries.
      ASSERT_TRUE(waitAsked(QStringLiteral("Incorrect PIN code!"), i));
      ASSERT_TRUE(testsupport::waitUntil([&] { return settings()->pinTimeLeft() == 3 - i; }));
      EXPECT_EQ(pinTries(), 3 - i);
      // The last try is said before it is made, once.
      EXPECT_EQ(askedCount(oneLeft), i >= 2 ? 1 : 0);
      if (byChangePin && i < 3) {
        ASSERT_TRUE(settle());
        EXPECT_FALSE(settings()->revisePinSheet()->isVisible());
        EXPECT_FALSE(settings()->enablePinSheet()->isVisible());
        EXPECT_TRUE(settings()->m_PINEnable->isChecked());
        EXPECT_EQ(boxToggles, 0);
      }
    }
    // Both roads warn alike: each wrong code under "Warning", as the last try's warning is.
    for (const ModalQuestion &q : answers->asked()) {
      if (q.message == QLatin1String("Incorrect PIN code!") || q.message.startsWith(QLatin1String("Only one chance"))) {
        EXPECT_EQ(q.title, QStringLiteral("Warning"));
      }
    }
    CodeSheet *puk = settings()->pukSheet();
    ASSERT_TRUE(waitVisible(puk));
    if (escape)
      QTest::keyClick(puk->field(0), Qt::Key_Escape);
    else
      puk->cancel->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !puk->isVisible(); }));
    QAction *unlock = parts.initController->labelPINUnlock_;
    ASSERT_NE(unlock, nullptr);
    EXPECT_TRUE(unlock->isEnabled());
    EXPECT_EQ(simState(), QStringLiteral("PUK"));

    // The item opens the PUK; a second Cancel leaves it there as well.
    PukSheet *again = parts.initController->pukSheet();
    unlock->trigger();
    ASSERT_TRUE(waitVisible(again));
    QTest::keyClick(again->pukCode, Qt::Key_Escape);
    EXPECT_FALSE(again->isVisible());
    EXPECT_TRUE(unlock->isEnabled());
    unlock->trigger();
    ASSERT_TRUE(waitVisible(again));
    QTest::keyClicks(again->pukCode, QStringLiteral("12345678"));
    QTest::keyClicks(again->newPinCode, QStringLiteral("5678"));
    QTest::keyClicks(again->repNewPinCode, QStringLiteral("5678"));
    QTest::keyClick(again->repNewPinCode, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return simState() == QStringLiteral("Ready"); }));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return parts.initController->simPinState() == InitController::kSimReady; }));
    EXPECT_FALSE(unlock->isEnabled());
    // The page is live again, with the lock on and the new PIN the card's.
    ASSERT_TRUE(waitReady());
    EXPECT_TRUE(settings()->m_PINEnable->isChecked());
    ASSERT_TRUE(quiet());
    const int before = askedCount(QStringLiteral("Settings successful!"));
    clickLock(QStringLiteral("5678"));
    ASSERT_TRUE(waitAsked(QStringLiteral("Settings successful!"), before + 1));
    EXPECT_FALSE(settings()->m_PINEnable->isChecked());
  }
};

TEST_F(CancelledPuk, AfterThreeWrongOldPinsAndCancel) {
  run(true, false);
}

TEST_F(CancelledPuk, AfterThreeWrongPinsOnTheLockAndEscape) {
  run(false, true);
}

TEST_F(SecurityPage, ChangePinNeedsTheOldPinAndTwoEqualNewOnes) {
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return parts.initController->pinSheet()->isVisible(); }));
  parts.initController->pinSheet()->pinCode->setText(QStringLiteral("1234"));
  parts.initController->pinSheet()->ok->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return settings()->m_RevisePinButton->isEnabled(); }));
  EXPECT_TRUE(settings()->m_PINEnable->isChecked());

  // Input rules, before anything is sent.
  settings()->m_RevisePinButton->click();
  ASSERT_TRUE(waitVisible(settings()->revisePinSheet()));
  fill(settings()->revisePinSheet(), {QStringLiteral("1234"), QStringLiteral("4321"), QStringLiteral("4322")});
  EXPECT_EQ(askedCount(QStringLiteral("Different inputs of PIN code, please input again!")), 1);
  EXPECT_TRUE(settings()->revisePinSheet()->field(0)->text().isEmpty());
  EXPECT_TRUE(received(4, 12).isEmpty());

  // A wrong old PIN.
  fill(settings()->revisePinSheet(), {QStringLiteral("9999"), QStringLiteral("4321"), QStringLiteral("4321")});
  ASSERT_TRUE(waitAsked(QStringLiteral("Incorrect PIN code!")));
  EXPECT_TRUE(SettingService::sharedSettingService()->isNeedAlertLeftTimesFlag());

  settings()->m_RevisePinButton->click();
  fill(settings()->revisePinSheet(), {QStringLiteral("1234"), QStringLiteral("4321"), QStringLiteral("4321")});
  ASSERT_TRUE(waitAsked(QStringLiteral("New PIN enabled!")));
  EXPECT_FALSE(SettingService::sharedSettingService()->isNeedAlertLeftTimesFlag());
  const QList<UIMsg> sent = received(4, 12);
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[1].payload(), QByteArray("1234\0\0\0\0\0\0"
                                          "4321\0\0\0\0\0\0",
                                          20));
  // The card took it: switching the lock off needs the new PIN.
  clickLock(QStringLiteral("4321"));
  ASSERT_TRUE(waitAsked(QStringLiteral("Settings successful!")));
  EXPECT_FALSE(settings()->m_PINEnable->isChecked());
}

TEST_F(SecurityPage, AnswersForTheDeviceStatusAreNotTheSettingsWindows) {
  buildOffline();
  // A tries answer under module 1 is the device status's: the page's counts stay.
  const auto post = [&](int module, int pinTries) {
    UIMsg msg;
    msg.moduleId = module;
    msg.majorId = 4;
    msg.minorId = 8;
    msg.type = 1;
    QByteArray data(8, '\0');
    data[0] = char(pinTries);
    data[4] = 10;
    msg.setPayload(data);
    settings()->dealWithMsgOfCountPinPukRemain(
        Notification{QStringLiteral("qUIMsg"), nullptr, {{QStringLiteral("qUIMsg"), msg.encode()}}});
  };
  post(1, 0);
  EXPECT_EQ(settings()->pinTimeLeft(), -1);
  EXPECT_FALSE(settings()->pukSheet()->isVisible());
  // Under module 3, no PIN tries left opens the PUK sheet even with no PIN sheet open.
  post(3, 0);
  EXPECT_EQ(settings()->pinTimeLeft(), 0);
  EXPECT_TRUE(settings()->pukSheet()->isVisible());
}

// A daemon shows the tries a wrong old PIN cost only after a while: by then the user may have
// answered the wrong code's warning and opened Change PIN again for the last try. The one-try
// warning still comes, once, and the open sheet has the keyboard back with what was typed (the
// window manager gives it to the main window when a warning goes).
TEST_F(SecurityPage, TheOneTryWarningThatComesLateGivesTheOpenChangePinSheetItsKeys) {
  buildOffline();
  parts.window->show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return parts.window->isActiveWindow(); }));
  const auto post = [&](int minor, quint8 result, const QByteArray &data) {
    UIMsg msg;
    msg.moduleId = kModuleSetting;
    msg.majorId = 4;
    msg.minorId = quint16(minor);
    msg.type = 1;
    msg.result = result;
    msg.setPayload(data);
    const Notification n{QStringLiteral("qUIMsg"), nullptr, {{QStringLiteral("qUIMsg"), msg.encode()}}};
    if (minor == 12)
      settings()->dealWithMsgOfChangePin(n);
    else
      settings()->dealWithMsgOfCountPinPukRemain(n);
  };
  const QString oneLeft =
      QStringLiteral("Only one chance left! If you input the wrong PIN code, your (U)SIM card will be locked.");
  settings()->ChangePin(nullptr);
  CodeSheet *sheet = settings()->revisePinSheet();
  ASSERT_TRUE(waitVisible(sheet));
  fill(sheet, {QStringLiteral("9999"), QStringLiteral("4321"), QStringLiteral("4321")});
  ASSERT_FALSE(sheet->isVisible());
  post(12, UIMsg::kResultFailure, {});
  EXPECT_EQ(askedCount(QStringLiteral("Incorrect PIN code!")), 1);
  // The sheet again, typed into; the main window has the keyboard as after a warning.
  settings()->ChangePin(nullptr);
  ASSERT_TRUE(waitVisible(sheet));
  QTest::keyClicks(sheet->field(0), QStringLiteral("12"));
  parts.window->activateWindow();
  ASSERT_TRUE(testsupport::waitUntil([&] { return parts.window->isActiveWindow(); }));
  QByteArray tries(8, '\0');
  tries[0] = 1;
  tries[4] = 10;
  post(8, 0, tries);
  EXPECT_EQ(askedCount(oneLeft), 1);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_TRUE(testsupport::waitUntil([&] { return sheet->isActiveWindow(); }));
  EXPECT_EQ(sheet->field(0)->text(), QStringLiteral("12"));
  // The tries asked again tell nothing new.
  post(8, 0, tries);
  EXPECT_EQ(askedCount(oneLeft), 1);
  sheet->cancel->click();
}

// ---- device lock code ----

TEST_F(SecurityPage, DeviceLockOnThenChangeTheCodeRightAndWrong) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitReady());
  EXPECT_FALSE(settings()->getDeviceUnlockCodeState());
  EXPECT_FALSE(settings()->btnModifyDeviceUnlockCode->isEnabled());

  // Codes that are not four digits never leave the program.
  settings()->btnCheckDeviceUnlockCodeEnable->click();
  CodeSheet *sheet = settings()->unlockDeviceSheet();
  ASSERT_TRUE(waitVisible(sheet));
  for (const QString &bad : {QStringLiteral("123"), QStringLiteral("12345"), QStringLiteral("12b4")}) {
    fill(sheet, {bad});
    EXPECT_TRUE(sheet->isVisible());
  }
  EXPECT_EQ(askedCount(QStringLiteral("The unlock device code must be 4 digitals")), 3);
  EXPECT_TRUE(received(5, 29).isEmpty());

  // Typed after a refused entry, a code stands alone: the refused one is gone.
  QTest::keyClicks(sheet->field(0), QStringLiteral("000"));
  QTest::keyClick(sheet->field(0), Qt::Key_Return);
  EXPECT_EQ(askedCount(QStringLiteral("The unlock device code must be 4 digitals")), 4);
  ASSERT_TRUE(sheet->isVisible());
  // The modem's code (0000) switches the lock on.
  QTest::keyClicks(sheet->field(0), QStringLiteral("0000"));
  EXPECT_EQ(sheet->field(0)->text(), QStringLiteral("0000"));
  sheet->ok->click();
  ASSERT_TRUE(waitAsked(QStringLiteral("Device lock enabled!")));
  // Done as asked: told as a notice, not as a warning.
  for (const ModalQuestion &q : answers->asked())
    if (q.message == QStringLiteral("Device lock enabled!")) {
      EXPECT_EQ(AlertKinds::iconFor(q.title, q.message, false), QMessageBox::Information) << q.title.toStdString();
    }
  EXPECT_TRUE(settings()->getDeviceUnlockCodeState());
  EXPECT_TRUE(settings()->btnModifyDeviceUnlockCode->isEnabled());
  EXPECT_TRUE(backend->control(QStringLiteral("DeviceLock")).value(0).toBool());
  ASSERT_EQ(received(5, 29).size(), 1);
  EXPECT_EQ(received(5, 29)[0].type, 1);
  EXPECT_EQ(received(5, 29)[0].payload(), QByteArray("\x01\0\0\0"
                                                     "0000\0\0\0\0",
                                                     12));

  // A wrong old code: told, and the sheet opens again.
  settings()->btnModifyDeviceUnlockCode->click();
  CodeSheet *modify = settings()->modifyUnlockDeviceSheet();
  ASSERT_TRUE(waitVisible(modify));
  fill(modify, {QStringLiteral("0000"), QStringLiteral("1357"), QStringLiteral("1358")});
  EXPECT_EQ(askedCount(QStringLiteral("Please input same unlock code!")), 1);
  fill(modify, {QStringLiteral("9999"), QStringLiteral("1357"), QStringLiteral("1357")});
  ASSERT_TRUE(waitAsked(QStringLiteral("Invalid password!")));
  ASSERT_TRUE(waitVisible(modify));
  EXPECT_EQ(backend->control(QStringLiteral("DeviceLock")).value(1).toString(), QStringLiteral("0000"));
  fill(modify, {QStringLiteral("0000"), QStringLiteral("1357"), QStringLiteral("1357")});
  ASSERT_TRUE(waitAsked(QStringLiteral("Modify device unlock code successfully!")));
  EXPECT_EQ(backend->control(QStringLiteral("DeviceLock")).value(1).toString(), QStringLiteral("1357"));

  // Cancel puts the box back.
  settings()->btnCheckDeviceUnlockCodeEnable->click();
  EXPECT_FALSE(settings()->getDeviceUnlockCodeState());
  ASSERT_TRUE(waitVisible(sheet));
  sheet->cancel->click();
  EXPECT_TRUE(settings()->getDeviceUnlockCodeState());
}

// The modem reports the lock's state by itself (at every start, after a plug): a report that
// comes while the user's sheet is open leaves the choice the user made. The code typed next
// switches the lock the way the box was clicked (it went out as the reported state, the opposite
// of the click); a sheet cancelled afterwards shows the state reported.
TEST_F(SecurityPage, ALockStatusWhileTheSheetIsOpenLeavesTheUsersChoice) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitReady());
  ASSERT_TRUE(quiet());
  QCheckBox *box = settings()->btnCheckDeviceUnlockCodeEnable;
  CodeSheet *sheet = settings()->unlockDeviceSheet();
  const auto modemLock = [&] { return backend->control(QStringLiteral("DeviceLock")).value(0).toBool(); };
  ASSERT_FALSE(box->isChecked());

  // Switched on; the modem says "off" (as it was) while the sheet is open.
  box->click();
  ASSERT_TRUE(waitVisible(sheet));
  backend->control(QStringLiteral("SetDeviceLock"), {false, QString()});
  ASSERT_TRUE(settle());
  EXPECT_TRUE(box->isChecked()) << "the report undid the click";
  fill(sheet, {QStringLiteral("0000")});
  ASSERT_TRUE(waitAsked(QStringLiteral("Device lock enabled!")));
  EXPECT_TRUE(modemLock()) << "the code went out as the opposite of the user's choice";
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(settings()->btnModifyDeviceUnlockCode->isEnabled());

  // Switching off is cancelled after another program switched the lock off meanwhile: the box
  // shows the modem's state, not the one before the click.
  box->click();
  ASSERT_TRUE(waitVisible(sheet));
  backend->control(QStringLiteral("SetDeviceLock"), {false, QString()});
  ASSERT_TRUE(settle());
  EXPECT_FALSE(box->isChecked());
  sheet->cancel->click();
  EXPECT_FALSE(box->isChecked()) << "the box shows a lock the modem no longer has";
  EXPECT_FALSE(settings()->getDeviceUnlockCodeState());
  EXPECT_FALSE(settings()->btnModifyDeviceUnlockCode->isEnabled());
  EXPECT_FALSE(modemLock());

  // With nothing reported meanwhile, Cancel puts the box back where it was.
  box->click();
  ASSERT_TRUE(waitVisible(sheet));
  sheet->cancel->click();
  EXPECT_FALSE(box->isChecked());
  // And a report after the sheet has ended is shown at once.
  backend->control(QStringLiteral("SetDeviceLock"), {false, QString()});
  ASSERT_TRUE(settle());
  EXPECT_FALSE(box->isChecked());
}

// The same for the PIN lock: the card's lock state, asked for again by the device status while
// the PIN sheet is open, leaves the user's choice; the PIN typed next locks the card.
TEST_F(SecurityPage, APinLockStatusWhileTheSheetIsOpenLeavesTheUsersChoice) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitReady());
  ASSERT_TRUE(quiet());
  const auto report = [&](quint32 status) {
    UIMsg msg;
    msg.moduleId = kModuleInit;
    msg.majorId = 4;
    msg.minorId = 13;
    msg.type = 1;
    msg.setPayload(UIMsg::wordBytes(status));
    parts.initController->dealWithMsgOfCheckPinActiveStatus(
        Notification{QStringLiteral("qUIMsg"), nullptr, {{QStringLiteral("qUIMsg"), msg.encode()}}});
  };
  QCheckBox *box = settings()->m_PINEnable;
  ASSERT_FALSE(box->isChecked());
  box->click();
  ASSERT_TRUE(waitVisible(settings()->enablePinSheet()));
  report(0);
  EXPECT_TRUE(box->isChecked()) << "the report undid the click";
  fill(settings()->enablePinSheet(), {QStringLiteral("1234")});
  ASSERT_TRUE(waitAsked(QStringLiteral("Settings successful!")));
  const QList<UIMsg> sent = received(4, 14);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].payload().mid(12), QByteArray("\x01\0\0\0", 4)) << "the PIN went out to switch the lock off";
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(settings()->m_RevisePinButton->isEnabled());

  // Cancelled after the card was reported unlocked meanwhile: the box shows it unlocked.
  box->click();
  ASSERT_TRUE(waitVisible(settings()->enablePinSheet()));
  report(0);
  settings()->enablePinSheet()->cancel->click();
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(settings()->m_RevisePinButton->isEnabled());
}

class GuardedSettings : public SettingFixture {
protected:
  QVariantMap settingsOverrides() const override { return {{QStringLiteral("DeviceLockSettingFunction"), true}}; }
};

TEST_F(GuardedSettings, EnteringTheSettingTabAsksForTheCodeAndFollowsTheOutcome) {
  if (!launch(QStringLiteral("device-lock")))
    GTEST_SKIP() << "no session bus";
  InitController *init = parts.initController;
  ASSERT_TRUE(testsupport::waitUntil([&] { return init->unlockDeviceSheet()->isVisible(); }));
  QStringList tabs;
  NotificationCenter::defaultCenter().addObserver(
      &owner, QStringLiteral("TabViewItemDidChange"), nullptr,
      [&](const Notification &n) { tabs << n.userInfo.value(QStringLiteral("TabViewItemWillChange")).toString(); });
  // Entering the tab as soon as the start-up code is accepted (here in the same turn as its
  // answer, as a busy machine may hand the user's click on): the code asked at start-up opened no
  // page, so the tab asks for it, for module 6.
  bool entered = false;
  QObject marker;
  center->registerObserver(&marker, 0, 165, [&](const Notification &) {
    if (init->firstUnlockedDevice() && !entered) {
      entered = true;
      parts.mainController->notifyChangeTabViewItem(QStringLiteral("Setting"));
    }
  });
  init->unlockDeviceSheet()->code->setText(QStringLiteral("4321"));
  init->unlockDeviceSheet()->ok->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return entered; }));
  NotificationCenter::defaultCenter().removeObserver(&marker);
  EXPECT_TRUE(settings()->getDeviceUnlockCodeState());
  ASSERT_TRUE(testsupport::waitUntil([&] { return init->unlockDeviceSheet()->isVisible(); }));
  EXPECT_EQ(init->getDeviceLockFunctionModule(), 6);
  // Behind the sheet the tab shows nothing of what the code guards, and takes no input.
  const auto contentShown = [this] {
    QWidget *view = settings()->settingView;
    QWidget *content = settings()->tabviewSetting;
    const QPoint middle = content->mapTo(view, content->rect().center());
    QWidget *there = view->childAt(middle);
    return content->isEnabled() && there && (there == content || content->isAncestorOf(there));
  };
  EXPECT_TRUE(settings()->settingContentCovered());
  EXPECT_FALSE(contentShown()) << "the settings show behind the code's sheet";
  // A wrong code is told and is another try: the sheet comes back, still for the settings, and
  // the user is not sent away.
  init->unlockDeviceSheet()->code->setText(QStringLiteral("1111"));
  init->unlockDeviceSheet()->ok->click();
  ASSERT_TRUE(waitAsked(QStringLiteral("Invalid password!")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return init->unlockDeviceSheet()->isVisible(); }));
  EXPECT_TRUE(init->unlockDeviceSheet()->code->text().isEmpty());
  EXPECT_EQ(init->getDeviceLockFunctionModule(), 6);
  EXPECT_FALSE(tabs.contains(QStringLiteral("Internet")));
  // The right code: the Setting tab.
  tabs.clear();
  init->unlockDeviceSheet()->code->setText(QStringLiteral("4321"));
  init->unlockDeviceSheet()->ok->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return tabs.contains(QStringLiteral("Setting")); }));
  EXPECT_EQ(received(5, 28).constLast().moduleId, kModuleSetting);
  // The accepted code opens the tab without asking again, its content shown.
  QCoreApplication::processEvents();
  EXPECT_FALSE(init->unlockDeviceSheet()->isVisible());
  EXPECT_FALSE(settings()->settingContentCovered());
  EXPECT_TRUE(contentShown());
  // Only Cancel gives up: the Internet tab.
  tabs.clear();
  parts.mainController->notifyChangeTabViewItem(QStringLiteral("Setting"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return init->unlockDeviceSheet()->isVisible(); }));
  init->unlockDeviceSheet()->cancel->click();
  EXPECT_TRUE(testsupport::waitUntil([&] { return tabs.contains(QStringLiteral("Internet")); }));
}

} // namespace

namespace {

class AutoValidation : public SecurityPage {
protected:
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("Main"), QVariantMap{{QStringLiteral("pinAutoValidation"), true}}}};
  }
};

TEST_F(AutoValidation, TickingTheBoxChecksThePinThenKeepsItInTheModem) {
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return parts.initController->pinSheet()->isVisible(); }));
  parts.initController->pinSheet()->pinCode->setText(QStringLiteral("1234"));
  parts.initController->pinSheet()->ok->click();
  ASSERT_NE(settings()->btnPINAutoValidat_, nullptr);
  ASSERT_TRUE(testsupport::waitUntil([&] { return settings()->btnPINAutoValidat_->isEnabled(); }));

  settings()->btnPINAutoValidat_->click();
  ASSERT_TRUE(waitVisible(settings()->enablePinSheet()));
  fill(settings()->enablePinSheet(), {QStringLiteral("1234")});
  ASSERT_TRUE(waitAsked(QStringLiteral("Settings successful!")));
  EXPECT_TRUE(config->getConfiguration().value(QStringLiteral("pinAutoValidationState")).toBool());
  // The PIN was checked (old and new alike), kept, and the switch set.
  EXPECT_EQ(received(4, 12).constLast().payload(), QByteArray("1234\0\0\0\0\0\0"
                                                              "1234\0\0\0\0\0\0",
                                                              20));
  EXPECT_EQ(received(4, 17).constLast().payload(), QByteArray("1234\0\0\0\0\0\0", 10));
  QList<UIMsg> switches = received(4, 18);
  switches.removeIf([](const UIMsg &m) { return m.moduleId != kModuleSetting; });
  ASSERT_EQ(switches.size(), 1);
  EXPECT_EQ(switches[0].payload(), QByteArray("\x01\0\0\0\0\0\0\0", 8));
  EXPECT_TRUE(settings()->btnPINAutoValidat_->isChecked());

  // Cancel puts the box back.
  settings()->btnPINAutoValidat_->click();
  ASSERT_TRUE(waitVisible(settings()->enablePinSheet()));
  settings()->enablePinSheet()->cancel->click();
  EXPECT_TRUE(settings()->btnPINAutoValidat_->isChecked());
}

} // namespace

namespace {

// A PIN remembered on this computer for the scenario's card.
class SavedPinControls : public SettingFixture {
protected:
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("Main"), QVariantMap{{QStringLiteral("AtuoCheckPinAndIccidSavedInConfigFile"), true},
                                                 {QStringLiteral("EnableSavePINNum"), true}}},
            {kCMSavedPinKey, QStringLiteral("1234")},
            {kCMSavedIccidKey, QStringLiteral("89860012345678901234")}};
  }
  QVariantMap onDisk() const {
    QVariantMap dict;
    Plist::readDictionary(config->configFilePathOfKey(kCMSettingFile), &dict);
    return dict;
  }
  bool savingOnDisk() const {
    return onDisk().value(QStringLiteral("Main")).toMap().value(QStringLiteral("EnableSavePINNum")).toBool();
  }
};

// The saved PIN follows the card's PIN: a change replaces it, switching the lock off removes it;
// the page's button forgets it and its box switches saving, both written to the file at once.
TEST_F(SavedPinControls, TheSavedPinFollowsTheCardAndCanBeForgottenFromThePage) {
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  // The saved PIN opened the card by itself.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return parts.initController->simPinState() == InitController::kSimReady &&
           settings()->m_RevisePinButton->isEnabled();
  }));
  EXPECT_FALSE(parts.initController->pinSheet()->isVisible());
  settings()->selectSettingPage(QStringLiteral("Security"));
  ASSERT_NE(settings()->btnPinNumSavedInConfigFile_, nullptr);
  ASSERT_NE(settings()->btnRemovePinAutoCheckByICCID_, nullptr);
  EXPECT_TRUE(settings()->btnPinNumSavedInConfigFile_->isChecked());

  settings()->m_RevisePinButton->click();
  ASSERT_TRUE(waitVisible(settings()->revisePinSheet()));
  fill(settings()->revisePinSheet(), {QStringLiteral("1234"), QStringLiteral("4321"), QStringLiteral("4321")});
  ASSERT_TRUE(waitAsked(QStringLiteral("New PIN enabled!"))) << [&] {
    std::string all;
    for (const ModalQuestion &q : answers->asked())
      all += q.message.toStdString() + " | ";
    return all;
  }();
  EXPECT_EQ(onDisk().value(kCMSavedPinKey).toString(), QStringLiteral("4321"));

  settings()->m_PINEnable->click();
  ASSERT_TRUE(waitVisible(settings()->enablePinSheet()));
  fill(settings()->enablePinSheet(), {QStringLiteral("4321")});
  ASSERT_TRUE(waitAsked(QStringLiteral("Settings successful!")));
  EXPECT_FALSE(onDisk().contains(kCMSavedPinKey));
  EXPECT_FALSE(onDisk().contains(kCMSavedIccidKey));

  // Nothing kept: nothing to forget.
  EXPECT_FALSE(settings()->btnRemovePinAutoCheckByICCID_->isEnabled());
  // Saved again (as the PIN sheet does, telling the page), then forgotten from the page.
  config->getConfiguration().insert(kCMSavedPinKey, QStringLiteral("4321"));
  config->getConfiguration().insert(kCMSavedIccidKey, QStringLiteral("89860012345678901234"));
  ASSERT_TRUE(config->writeToFile());
  settings()->savedPinChanged();
  EXPECT_TRUE(settings()->btnRemovePinAutoCheckByICCID_->isEnabled());
  settings()->btnRemovePinAutoCheckByICCID_->click();
  ASSERT_TRUE(waitAsked(QStringLiteral("Remove saved PIN from computer successfully!")));
  EXPECT_FALSE(onDisk().contains(kCMSavedPinKey));
  EXPECT_FALSE(onDisk().contains(kCMSavedIccidKey));
  EXPECT_FALSE(savingOnDisk());
  EXPECT_FALSE(settings()->btnPinNumSavedInConfigFile_->isChecked());

  // The box switches saving; switching it off forgets a PIN saved meanwhile.
  settings()->btnPinNumSavedInConfigFile_->click();
  EXPECT_TRUE(savingOnDisk());
  config->getConfiguration().insert(kCMSavedPinKey, QStringLiteral("4321"));
  settings()->btnPinNumSavedInConfigFile_->click();
  EXPECT_FALSE(savingOnDisk());
  EXPECT_FALSE(onDisk().contains(kCMSavedPinKey));
}

// Saving on, no PIN kept yet: the Security page on view follows the PIN sheet that keeps the
// typed PIN (Forget comes on), and the card's refusal of the kept PIN at a later plug (it goes).
class SavingPinOn : public SavedPinControls {
protected:
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("Main"), QVariantMap{{QStringLiteral("AtuoCheckPinAndIccidSavedInConfigFile"), true},
                                                 {QStringLiteral("EnableSavePINNum"), true}}}};
  }
};

TEST_F(SavingPinOn, TheSecurityPageOnViewFollowsThePinSheetsSave) {
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  PinSheet *sheet = parts.initController->pinSheet();
  ASSERT_TRUE(waitVisible(sheet));
  settings()->selectSettingPage(QStringLiteral("Security"));
  ASSERT_NE(settings()->btnRemovePinAutoCheckByICCID_, nullptr);
  EXPECT_FALSE(settings()->btnRemovePinAutoCheckByICCID_->isEnabled()) << "nothing kept to forget yet";
  EXPECT_TRUE(settings()->btnPinNumSavedInConfigFile_->isChecked());
  ASSERT_TRUE(sheet->savePin->isChecked());
  fill(sheet, {QStringLiteral("1234")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return parts.initController->simPinState() == InitController::kSimReady; }));
  EXPECT_EQ(onDisk().value(kCMSavedPinKey).toString(), QStringLiteral("1234"));
  EXPECT_TRUE(settings()->btnRemovePinAutoCheckByICCID_->isEnabled()) << "Forget stayed grey after the save";

  // The same card comes back with another PIN (changed in another device): the kept one is
  // refused at this plug, and Forget goes grey again with it.
  QVariantMap scenario;
  ASSERT_TRUE(Plist::readDictionary(
      testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sim-pin.plist"), &scenario));
  QVariantMap card = scenario.value(QStringLiteral("SIM")).toMap();
  card.insert(QStringLiteral("PIN"), QStringLiteral("4321"));
  scenario.insert(QStringLiteral("SIM"), card);
  const QString changed = dir.filePath(QStringLiteral("sim-pin-changed.plist"));
  ASSERT_TRUE(Plist::writeFile(changed, scenario));
  ASSERT_EQ(backend->control(QStringLiteral("SetSim"), {changed}).value(0).toBool(), true);
  ASSERT_TRUE(waitAsked(QStringLiteral(
      "The PIN saved on this computer was refused by the SIM card, so it was removed. Please enter the PIN.")));
  EXPECT_FALSE(onDisk().contains(kCMSavedPinKey));
  EXPECT_FALSE(settings()->btnRemovePinAutoCheckByICCID_->isEnabled());
}

} // namespace
