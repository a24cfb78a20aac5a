// The SIM code entry end to end: the controllers against the simulated modem.
#include "AlertKinds.h"
#include "InitController.h"
#include "InitStatusView.h"
#include "MainWindowFixture.h"
#include "PinSheets.h"
#include "SettingController.h"

#include "WordGlobe.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>

namespace {

class SimCodeEntry : public MainWindowFixture {
protected:
  InitController *init() const { return parts.initController; }
  bool simReady() const { return init()->simPinState() == InitController::kSimReady; }

  void typePin(const QString &pin) {
    ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pinSheet()->isVisible(); }));
    init()->pinSheet()->pinCode->setText(pin);
    init()->pinSheet()->ok->click();
  }

  // Moves the focus inside `sheet` with Tab until `target` has it (false when it never does).
  static bool tabTo(QWidget *sheet, QWidget *target) {
    for (int i = 0; i < 8 && sheet->focusWidget() != target; ++i)
      QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_Tab);
    return sheet->focusWidget() == target;
  }
  QString pageHint() const {
    auto *hint = parts.window->findChild<QLabel *>(QStringLiteral("tfdDisplayModemStartUpProcess_"));
    return hint ? hint->text() : QString();
  }
  QVariantMap settingsOnDisk() const {
    QVariantMap onDisk;
    Plist::readDictionary(config->configFilePathOfKey(kCMSettingFile), &onDisk);
    return onDisk;
  }
};

TEST_F(SimCodeEntry, RightPinAfterAWrongOneMakesTheSimReady) {
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  int simReadyPosts = 0;
  NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("SimReady"), nullptr,
                                                  [&](const Notification &) { ++simReadyPosts; });
  typePin(QStringLiteral("0000"));
  // The wrong code is told, and the sheet comes back with the tries left.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !answers->asked().isEmpty(); }));
  EXPECT_EQ(answers->asked().first().message, QStringLiteral("Incorrect PIN code!"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pinSheet()->isVisible(); }));
  EXPECT_TRUE(init()->pinSheet()->timeLeft->text().contains(QLatin1Char('2')));
  typePin(QStringLiteral("1234"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReadyPosts == 1; }));
  EXPECT_TRUE(simReady());
  EXPECT_FALSE(init()->pinSheet()->isVisible());
  EXPECT_EQ(init()->runtimeObjectForKey(kRTSIMCardReady).toBool(), true);
}

// With real windows: the wrong PIN is told at once, and the sheet for the next try opens only
// from the alert's answer, so the alert keeps the keyboard and is read before the next code.
TEST_F(SimCodeEntry, AWrongPinIsToldBeforeTheSheetComesBack) {
  answers.reset();
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  typePin(QStringLiteral("9999"));
  ASSERT_TRUE(testsupport::waitUntil([] { return ModalQuestions::openQuestionCount() == 1; }));
  auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->text(), Map_Name_Item_of_IndexString(QStringLiteral("Incorrect PIN code!")));
  // The tries left arrive while the alert is up; the sheet waits for the answer.
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pinSheet()->timeLeft->text().contains(QLatin1Char('2')); }));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(init()->pinSheet()->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), alert);
  alert->defaultButton()->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pinSheet()->isVisible(); }));
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
  typePin(QStringLiteral("1234"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); }));
  // Nothing is told after the right code.
  ASSERT_TRUE(settle());
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
  EXPECT_FALSE(init()->pinSheet()->isVisible());
}

// Cancel (by Esc, or by Space on the Cancel button the focus was walked to) leaves a way back:
// the menu item reopens the sheet and the page says where it is; the reused sheet still answers
// Return with OK.
TEST_F(SimCodeEntry, AfterCancelTheMenuReopensTheSheetAndReturnStillMeansOk) {
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  PinSheet *sheet = init()->pinSheet();
  QAction *enterPin = init()->labelPINEnter_;
  ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, testsupport::kBusyCeilingMs));
  EXPECT_FALSE(enterPin->isEnabled());
  const QString hint = Map_Name_Item_of_IndexString(QStringLiteral("Init_PinCancelled"));

  QTest::keyClick(sheet->pinCode, Qt::Key_Escape);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(enterPin->isEnabled());
  EXPECT_EQ(pageHint(), hint);

  enterPin->trigger();
  ASSERT_TRUE(sheet->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, testsupport::kBusyCeilingMs));
  EXPECT_FALSE(enterPin->isEnabled()) << "the sheet is up";
  ASSERT_TRUE(tabTo(sheet, sheet->cancel));
  QTest::keyClick(sheet->cancel, Qt::Key_Space);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(enterPin->isEnabled());
  EXPECT_EQ(pageHint(), hint);
  EXPECT_EQ(backend->control(QStringLiteral("SimState")).value(0).toString(), QStringLiteral("PIN"));

  enterPin->trigger();
  ASSERT_TRUE(sheet->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, testsupport::kBusyCeilingMs));
  EXPECT_TRUE(sheet->ok->isDefault());
  EXPECT_FALSE(sheet->cancel->isDefault());
  QTest::keyClicks(sheet->pinCode, QStringLiteral("1234"));
  QTest::keyClick(sheet->pinCode, Qt::Key_Return);
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); }));
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FALSE(enterPin->isEnabled()) << "a ready card asks for no PIN";
  EXPECT_EQ(backend->control(QStringLiteral("SimState")).value(0).toString(), QStringLiteral("Ready"));
}

TEST_F(SimCodeEntry, CancelOnThePukSheetLeavesTheUnlockItem) {
  if (!launch(QStringLiteral("sim-puk")))
    GTEST_SKIP() << "no session bus";
  PukSheet *sheet = init()->pukSheet();
  ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
  QTest::keyClick(sheet->pukCode, Qt::Key_Escape);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(init()->labelPINUnlock_->isEnabled());
  EXPECT_EQ(pageHint(), Map_Name_Item_of_IndexString(QStringLiteral("Init_PukCancelled")));
  init()->labelPINUnlock_->trigger();
  ASSERT_TRUE(sheet->isVisible());
  QTest::keyClicks(sheet->pukCode, QStringLiteral("12345678"));
  QTest::keyClicks(sheet->newPinCode, QStringLiteral("4321"));
  QTest::keyClicks(sheet->repNewPinCode, QStringLiteral("4321"));
  QTest::keyClick(sheet->repNewPinCode, Qt::Key_Return);
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); }));
  EXPECT_FALSE(init()->labelPINUnlock_->isEnabled());
  // The unblocked card keeps its PIN lock, and the settings show it on, as the card has it.
  ASSERT_NE(g_SettingController->m_PINEnable, nullptr);
  EXPECT_TRUE(testsupport::waitUntil([] { return g_SettingController->m_PINEnable->isChecked(); }));
  EXPECT_TRUE(g_SettingController->m_RevisePinButton->isEnabled());
  backend->control(QStringLiteral("Unplug"));
  backend->control(QStringLiteral("Plug"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pinSheet()->isVisible(); }));
  EXPECT_EQ(backend->control(QStringLiteral("SimState")).value(0).toString(), QStringLiteral("PIN"));
  EXPECT_TRUE(g_SettingController->m_PINEnable->isChecked());
}

TEST_F(SimCodeEntry, ThreeWrongPinsBringThePukSheetAndTheRightPukUnblocks) {
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  for (int i = 0; i < 3; ++i)
    typePin(QStringLiteral("0000"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pukSheet()->isVisible(); }));
  EXPECT_FALSE(init()->pinSheet()->isVisible());
  // The last PIN try was warned about before the sheet opened.
  const bool warned = std::any_of(answers->asked().cbegin(), answers->asked().cend(), [](const ModalQuestion &q) {
    return q.message.startsWith(QStringLiteral("Only one chance left! If you input the wrong PIN code"));
  });
  EXPECT_TRUE(warned);
  // The wrong PIN's warning and the last try's carry one title.
  QSet<QString> titles;
  for (const ModalQuestion &q : answers->asked())
    titles << q.title;
  EXPECT_EQ(titles, QSet<QString>{Map_Name_Item_of_IndexString(QStringLiteral("Warning"))})
      << QStringList(titles.cbegin(), titles.cend()).join(u'|').toStdString();
  PukSheet *puk = init()->pukSheet();
  puk->pukCode->setText(QStringLiteral("12345678"));
  puk->newPinCode->setText(QStringLiteral("4321"));
  puk->repNewPinCode->setText(QStringLiteral("4321"));
  puk->ok->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); }));
  EXPECT_EQ(backend->control(QStringLiteral("SimState")).value(0).toString(), QStringLiteral("Ready"));
}

TEST_F(SimCodeEntry, CodesBreakingTheRulesNeverLeaveTheProgram) {
  struct Case {
    QString puk, pin, repeat, expected;
  };
  const QList<Case> cases = {
      {QString(), QStringLiteral("123"), QString(), QStringLiteral("Length of PIN must be between 4 and 8!")},
      {QString(), QStringLiteral("123456789"), QString(), QStringLiteral("Length of PIN must be between 4 and 8!")},
      {QString(), QStringLiteral("12a4"), QString(), QStringLiteral("PIN must be digits only!")},
      {QStringLiteral("1234567a"), QStringLiteral("1234"), QStringLiteral("1234"),
       QStringLiteral("PUK must be digits only!")},
      {QStringLiteral("1234567"), QStringLiteral("1234"), QStringLiteral("1234"),
       QStringLiteral("PUK must be 8 digits!")},
      {QStringLiteral("12345678"), QStringLiteral("1234"), QStringLiteral("4321"),
       QStringLiteral("Different inputs of PIN code, please input again!")},
      {QStringLiteral("12345678"), QStringLiteral("1234"), QStringLiteral("1234"), QString()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(InitController::checkPinPukAlertMsg(c.puk, c.pin, c.repeat), c.expected) << c.pin.toStdString();

  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pinSheet()->isVisible(); }));
  backend->control(QStringLiteral("Reset"));
  init()->pinSheet()->pinCode->setText(QStringLiteral("12a4"));
  init()->pinSheet()->ok->click();
  EXPECT_TRUE(init()->pinSheet()->isVisible());
  EXPECT_TRUE(init()->pinSheet()->pinCode->text().isEmpty());
  QCoreApplication::processEvents();
  EXPECT_TRUE(backend->received().isEmpty()) << "nothing was sent";
}

TEST_F(SimCodeEntry, UnplugPostsDeviceRemovedAndResetsTheStatusArea) {
  if (!launch(QStringLiteral("sim-ready")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); }));
  int removed = 0;
  NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("DeviceRemoved"), nullptr,
                                                  [&](const Notification &) { ++removed; });
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return removed == 1; }));
  EXPECT_EQ(init()->simPinState(), InitController::kSimNotReady);
  EXPECT_EQ(init()->networkName(), QStringLiteral("No Service"));
  EXPECT_EQ(init()->statusView->networkStatusImage->property("imageName").toString(), QStringLiteral("netstatus1"));
  EXPECT_EQ(init()->statusView->simImage->property("imageName").toString(), QStringLiteral("noSim"));
}

// A "check" picture waiting to be replaced must not bring back a device that has gone.
class CheckPictures : public SimCodeEntry {
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("Init"), QVariantMap{{QStringLiteral("Init_DisplayCheckModemStatus"), true}}}};
  }
};

TEST_F(CheckPictures, RemovalCancelsTheDelayedStartedPicture) {
  InitController::setCheckPictureDelayMs(300);
  if (!launch(QStringLiteral("sim-ready")))
    GTEST_SKIP() << "no session bus";
  QLabel *picture = init()->statusView->networkStatusImage;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return picture->property("imageName").toString() == QStringLiteral("netstatusOfCheckModem"); }));
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return picture->property("imageName").toString() == QStringLiteral("netstatus1"); }));
  // The picture's timer, started before the removal, would have run out by now.
  ASSERT_TRUE(testsupport::outlastTimers(300));
  EXPECT_EQ(picture->property("imageName").toString(), QStringLiteral("netstatus1"));
  InitController::setCheckPictureDelayMs(2000);
}

TEST_F(SimCodeEntry, RemovingTheSavedPinLeavesNoTraceAndSaysSoOnlyWhenWritten) {
  buildOffline();
  config->getConfiguration().insert(kCMSavedPinKey, QStringLiteral("1234"));
  config->getConfiguration().insert(kCMSavedIccidKey, QStringLiteral("8986"));
  init()->removeAutoCheckPinByICCID();
  ASSERT_EQ(answers->asked().size(), 1);
  EXPECT_EQ(answers->asked().last().message, QStringLiteral("Remove saved PIN from computer successfully!"));
  // A success shows the information icon, a failure the warning's.
  EXPECT_EQ(AlertKinds::iconFor(answers->asked().last().title, answers->asked().last().message, false),
            QMessageBox::Information);
  QVariantMap onDisk;
  ASSERT_TRUE(Plist::readDictionary(config->configFilePathOfKey(kCMSettingFile), &onDisk));
  EXPECT_FALSE(onDisk.contains(kCMSavedPinKey));
  EXPECT_FALSE(onDisk.contains(kCMSavedIccidKey));
  EXPECT_FALSE(onDisk.value(QStringLiteral("Main")).toMap().value(QStringLiteral("EnableSavePINNum")).toBool());

  config->setConfigFilePath(dir.filePath(QStringLiteral("no/such/folder/settings.plist")), kCMSettingFile);
  init()->removeAutoCheckPinByICCID();
  EXPECT_EQ(answers->asked().last().message, QStringLiteral("Remove saved PIN from computer failed!"));
  EXPECT_EQ(AlertKinds::iconFor(answers->asked().last().title, answers->asked().last().message, false),
            QMessageBox::Warning);
}

// A saved PIN is tried by itself once per insertion; when it is wrong the user hears that it was
// the saved one, the sheet opens and says so, and the PIN leaves the computer: the next plug
// spends no try on it.
class SavedPin : public SimCodeEntry {
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("Main"), QVariantMap{{QStringLiteral("AtuoCheckPinAndIccidSavedInConfigFile"), true},
                                                 {QStringLiteral("EnableSavePINNum"), true}}},
            {QStringLiteral("PinNum"), QStringLiteral("9999")},
            {QStringLiteral("Iccid"), QStringLiteral("89860012345678901234")}};
  }
};

TEST_F(SavedPin, WrongSavedPinIsTriedOnceToldAndForgotten) {
  // The card's ICCID, read before its PIN, matches the saved one.
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pinSheet()->isVisible(); }));
  EXPECT_EQ(init()->pinSheet()->prompt->text(), QStringLiteral("Incorrect PIN code!"));
  const auto triesLeft = [&] { return backend->control(QStringLiteral("SimState")).value(1).toInt(); };
  EXPECT_EQ(triesLeft(), 2) << "exactly one automatic try";
  const QString told = QStringLiteral(
      "The PIN saved on this computer was refused by the SIM card, so it was removed. Please enter the PIN.");
  ASSERT_EQ(answers->asked().size(), 1) << "the refusal of the saved PIN is told, and nothing else";
  EXPECT_EQ(answers->asked().first().message, told);
  EXPECT_FALSE(settingsOnDisk().contains(kCMSavedPinKey));
  EXPECT_FALSE(settingsOnDisk().contains(kCMSavedIccidKey));
  EXPECT_FALSE(init()->hasSavedPin());

  // The next plug: the sheet asks, and no try went on the refused PIN.
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return init()->simPinState() == InitController::kSimNotReady && !init()->pinSheet()->isVisible(); }));
  backend->control(QStringLiteral("Plug"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pinSheet()->isVisible(); }));
  EXPECT_EQ(triesLeft(), 2) << "the refused PIN was tried again";
  int saidAgain = 0;
  for (const ModalQuestion &q : answers->asked())
    saidAgain += q.message == told;
  EXPECT_EQ(saidAgain, 1);
}

// The operator's alternative layout asks for the card's codes as the default one does: the PIN
// sheet for a PIN card, the PUK sheet for a blocked one, and the right code unlocks it.
class RuvozCodeEntry : public SimCodeEntry {
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("UIConfig"), QVariantMap{{QStringLiteral("RuvozUI"), true}}}};
  }
};

TEST_F(RuvozCodeEntry, ALockedCardIsUnlockedAsInTheDefaultLayout) {
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  typePin(QStringLiteral("1234"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); })) << "the PIN did not unlock the card";
  backend->control(QStringLiteral("SetSim"), {QStringLiteral("sim-puk")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pukSheet()->isVisible(); })) << "no PUK sheet";
  PukSheet *s = init()->pukSheet();
  s->pukCode->setText(QStringLiteral("12345678"));
  s->newPinCode->setText(QStringLiteral("4321"));
  s->repNewPinCode->setText(QStringLiteral("4321"));
  s->ok->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); })) << "the PUK did not unblock the card";
}

// The right PIN saved for the card: an answer that fails without the card spending a try on it
// (the check was asked of a card taken out and put back meanwhile) is no refusal, and the PIN stays.
class RightSavedPin : public SimCodeEntry {
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("Main"), QVariantMap{{QStringLiteral("AtuoCheckPinAndIccidSavedInConfigFile"), true},
                                                 {QStringLiteral("EnableSavePINNum"), true}}},
            {QStringLiteral("PinNum"), QStringLiteral("1234")},
            {QStringLiteral("Iccid"), QStringLiteral("89860012345678901234")}};
  }
};

TEST_F(RightSavedPin, ACardPutBackDuringTheCheckKeepsThePin) {
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); })) << "the saved PIN did not open the card";
  const auto triesLeft = [&] { return backend->control(QStringLiteral("SimState")).value(1).toInt(); };
  const auto checksAsked = [&] {
    int asked = 0;
    for (const QByteArray &bytes : backend->received()) {
      UIMsg m;
      asked += UIMsg::decode(bytes, &m) && m.majorId == 4 && m.minorId == 10;
    }
    return asked;
  };
  const auto replug = [&] {
    backend->control(QStringLiteral("Unplug"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return init()->simPinState() == InitController::kSimNotReady; }));
    backend->control(QStringLiteral("Plug"));
  };
  backend->control(QStringLiteral("HoldPinChecks"), {true});
  // The saved PIN is on its way to the card when it is taken out and put back: the first check
  // is answered as failed, no try spent, and the second opens the card.
  const int before = checksAsked();
  replug();
  ASSERT_TRUE(testsupport::waitUntil([&] { return checksAsked() == before + 1; })) << "the saved PIN was not tried";
  replug();
  ASSERT_TRUE(testsupport::waitUntil([&] { return checksAsked() == before + 2; }))
      << "the saved PIN was not tried again";
  backend->control(QStringLiteral("HoldPinChecks"), {false});
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); }));
  ASSERT_TRUE(quiet());
  EXPECT_EQ(triesLeft(), 3);
  EXPECT_EQ(settingsOnDisk().value(kCMSavedPinKey).toString(), QStringLiteral("1234"));
  EXPECT_TRUE(init()->hasSavedPin());
  for (const ModalQuestion &q : answers->asked())
    EXPECT_FALSE(q.message.contains(QStringLiteral("refused"))) << q.message.toStdString();
}

// The PIN kept in the modem: one the card refuses is told as the modem's and not tried again at
// the next plug, whether the user cancels the sheet that follows or types the right PIN, which
// then replaces the refused one (the modem still reads that one back as the card turns ready).
class PinInModem : public SimCodeEntry {
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("Main"), QVariantMap{{QStringLiteral("pinAutoValidation"), true},
                                                 {QStringLiteral("AtuoCheckPinAndIccidSavedInConfigFile"), false}}}};
  }
};

TEST_F(PinInModem, ARefusedPinIsToldOnceAndNotTriedAgain) {
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  const auto triesLeft = [&] { return backend->control(QStringLiteral("SimState")).value(1).toInt(); };
  const auto replug = [&] {
    backend->control(QStringLiteral("Unplug"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return init()->simPinState() == InitController::kSimNotReady && !init()->pinSheet()->isVisible(); }));
    backend->control(QStringLiteral("Plug"));
  };
  // The user types the PIN and has the modem keep it.
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pinSheet()->isVisible(); }));
  init()->pinSheet()->savePin->setChecked(true);
  typePin(QStringLiteral("1234"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady() && init()->pinAutoValidationChecked(); }));
  // The modem comes to hold a PIN the card no longer takes.
  init()->setPinNum(QStringLiteral("9999"));
  init()->savePinToModem();

  replug();
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pinSheet()->isVisible(); }));
  EXPECT_EQ(triesLeft(), 2) << "exactly one automatic try";
  const QString told = QStringLiteral("The PIN saved in the modem was refused by the SIM card. Please enter the PIN.");
  ASSERT_EQ(answers->asked().size(), 1);
  EXPECT_EQ(answers->asked().first().message, told);
  init()->pinSheet()->cancel->click();

  // Cancelled: the next plug asks and spends no try.
  replug();
  ASSERT_TRUE(testsupport::waitUntil([&] { return init()->pinSheet()->isVisible(); }));
  EXPECT_EQ(triesLeft(), 2) << "the refused PIN was tried again";
  typePin(QStringLiteral("1234"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); }));

  // Typed: the modem now holds the right PIN, which opens the card at the next plug unasked.
  replug();
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); }));
  EXPECT_EQ(triesLeft(), 3);
  int toldTimes = 0;
  for (const ModalQuestion &q : answers->asked())
    toldTimes += q.message == told;
  EXPECT_EQ(toldTimes, 1);
  EXPECT_EQ(init()->pinNum(), QStringLiteral("1234"));
}

// The sheet's box shows the stored choice and decides whether the typed PIN stays on this
// computer; an unblock with the PUK replaces the kept PIN; the tries shown are the card's.
class KeepPinChoice : public SimCodeEntry {
protected:
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("Main"), QVariantMap{{QStringLiteral("AtuoCheckPinAndIccidSavedInConfigFile"), true},
                                                 {QStringLiteral("EnableSavePINNum"), true}}}};
  }
};

TEST_F(KeepPinChoice, TheBoxShowsTheChoiceAndDecides) {
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  PinSheet *sheet = init()->pinSheet();
  ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
  EXPECT_TRUE(sheet->savePin->isVisible());
  EXPECT_TRUE(sheet->savePin->isChecked()) << "the stored choice";
  // A wrong PIN first: the tries shown follow the card, and come back to the full count.
  QTest::keyClicks(sheet->pinCode, QStringLiteral("0000"));
  QTest::keyClick(sheet->pinCode, Qt::Key_Return);
  ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible() && g_SettingController->pinTimeLeft() == 2; }));
  QTest::keyClick(sheet->savePin, Qt::Key_Space);
  EXPECT_FALSE(sheet->savePin->isChecked());
  QTest::keyClicks(sheet->pinCode, QStringLiteral("1234"));
  QTest::keyClick(sheet->pinCode, Qt::Key_Return);
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return g_SettingController->pinTimeLeft() == 3; }));
  EXPECT_TRUE(sheet->timeLeft->text().contains(QLatin1Char('3')));
  const QVariantMap onDisk = settingsOnDisk();
  EXPECT_FALSE(onDisk.contains(kCMSavedPinKey)) << "typed with the box unticked";
  EXPECT_FALSE(onDisk.contains(kCMSavedIccidKey));
  EXPECT_FALSE(onDisk.value(QStringLiteral("Main")).toMap().value(QStringLiteral("EnableSavePINNum")).toBool());
}

TEST_F(KeepPinChoice, ATickedBoxKeepsThePinWithItsCard) {
  if (!launch(QStringLiteral("sim-pin")))
    GTEST_SKIP() << "no session bus";
  PinSheet *sheet = init()->pinSheet();
  ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
  QTest::keyClicks(sheet->pinCode, QStringLiteral("1234"));
  QTest::keyClick(sheet->pinCode, Qt::Key_Return);
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); }));
  const QVariantMap onDisk = settingsOnDisk();
  EXPECT_EQ(onDisk.value(kCMSavedPinKey).toString(), QStringLiteral("1234"));
  EXPECT_EQ(onDisk.value(kCMSavedIccidKey).toString(), QStringLiteral("89860012345678901234"));
}

class KeptPinBeforeUnblock : public KeepPinChoice {
  QVariantMap settingsOverrides() const override {
    QVariantMap settings = KeepPinChoice::settingsOverrides();
    settings.insert(QStringLiteral("PinNum"), QStringLiteral("1234"));
    settings.insert(QStringLiteral("Iccid"), QStringLiteral("89860012345678901234"));
    return settings;
  }
};

TEST_F(KeptPinBeforeUnblock, TheNewPinReplacesTheKeptOne) {
  if (!launch(QStringLiteral("sim-puk")))
    GTEST_SKIP() << "no session bus";
  PukSheet *sheet = init()->pukSheet();
  ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
  QTest::keyClicks(sheet->pukCode, QStringLiteral("12345678"));
  QTest::keyClicks(sheet->newPinCode, QStringLiteral("4321"));
  QTest::keyClicks(sheet->repNewPinCode, QStringLiteral("4321"));
  QTest::keyClick(sheet->repNewPinCode, Qt::Key_Return);
  ASSERT_TRUE(testsupport::waitUntil([&] { return simReady(); }));
  EXPECT_EQ(settingsOnDisk().value(kCMSavedPinKey).toString(), QStringLiteral("4321"));
  EXPECT_EQ(settingsOnDisk().value(kCMSavedIccidKey).toString(), QStringLiteral("89860012345678901234"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return g_SettingController->pinTimeLeft() == 3; }));
  EXPECT_TRUE(init()->pinSheet()->timeLeft->text().contains(QLatin1Char('3')));
}

} // namespace
