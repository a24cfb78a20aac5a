// Every way of leaving passes the same rules; a refused quit leaves everything as it was.
#include "CallRecordController.h"
#include "CompoundCallController.h"
#include "DialController.h"
#include "DialRecordController.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "NotificationCenter.h"
#include "PBController.h"
#include "PinSheets.h"
#include "QELAlertPanel.h"
#include "QelPosition.h"
#include "SMSController.h"
#include "SafeFile.h"
#include "SettingController.h"
#include "SmsRecord.h"
#include "SmsSendWindows.h"
#include "StatusBarView.h"
#include "StoragePositions.h"
#include "ThreeWayQuestion.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

namespace {

class QuitRules : public MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    buildOffline();
    parts.mainController->setStartsBackend(false);
  }
  MainController *main() const { return parts.mainController; }
  // A window and controllers of their own (a quit that went ahead is not undone).
  void rebuild() {
    delete parts.window;
    parts = {};
    qDeleteAll(owner.children());
    buildOffline();
    parts.mainController->setStartsBackend(false);
  }
};

TEST_F(QuitRules, RefusalsAreToldAndKeepTheWindow) {
  struct Case {
    const char *what;
    std::function<void(bool)> set;
    QString message;
  };
  const QList<Case> cases = {
      {"connected", [](bool on) { g_DialController->setConnectStatus(on ? 3 : 0); },
       QStringLiteral("You are currently connected. Please disconnect first!")},
      // A connection on its way is told as such, not as one that is up.
      {"connecting", [](bool on) { g_DialController->setConnectStatus(on ? 1 : 0); },
       QStringLiteral("A connection is being made. Please cancel it first!")},
      {"disconnecting", [](bool on) { g_DialController->setConnectStatus(on ? 2 : 0); },
       QStringLiteral("The connection is being ended. Please wait until it is down!")},
      {"manual selection", [](bool on) { g_SettingController->setManualSelecting(on); },
       QStringLiteral("You are manually selecting a network,please first finish it!")},
      {"call", [](bool on) { g_CompoundCallController->setCallStage(on ? 1 : 0); },
       QStringLiteral("You are dialing now,please hangup first!")},
  };
  for (const Case &c : cases) {
    ScriptedAnswers script;
    c.set(true);
    parts.window->show();
    EXPECT_FALSE(parts.window->close()) << c.what; // the close button goes through the same gate
    EXPECT_TRUE(parts.window->isVisible()) << c.what;
    EXPECT_EQ(main()->applicationShouldTerminate(), MainController::NSTerminateCancel) << c.what;
    ASSERT_EQ(script.asked().size(), 2) << c.what;
    EXPECT_EQ(script.asked().at(0).message, c.message) << c.what;
    c.set(false);
  }
}

// Mend: a quit refused for a reason that then ends (the caller hangs up, the link goes, the
// manual selection ends) does not leave its notice standing: it goes with its reason. Real
// windows: a script answers at once and cannot show a notice left open. Each reason ends as its
// controller ends it: the stage or status, then what it tells the others.
TEST_F(QuitRules, ARefusedQuitsNoticeGoesWhenItsReasonEnds) {
  struct Case {
    const char *what;
    std::function<void(bool)> set;
  };
  const QList<Case> cases = {
      {"call",
       [](bool on) {
         g_CompoundCallController->setCallStage(on ? 1 : 0);
         if (!on)
           NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("hangupCall"), nullptr);
       }},
      {"connected", [](bool on) { g_DialController->setConnectStatus(on ? 3 : 0); }},
      {"manual selection",
       [](bool on) {
         g_SettingController->setManualSelecting(on);
         if (!on)
           NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("manualRegisterNetResult"), nullptr);
       }},
  };
  answers.reset(); // the windows themselves
  parts.window->show();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.set(true);
    int phase = 0;
    int ticks = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, &owner, [&] {
      if (phase == 0 && ModalQuestions::openQuestionCount() == 1) {
        phase = 1;
        c.set(false);
      } else if (phase == 1 && ++ticks > 500) {
        phase = 2; // left standing: closed here so that the run ends
        ModalQuestions::closeAllQuestions();
      }
    });
    tick.start();
    EXPECT_FALSE(parts.window->close());
    tick.stop();
    EXPECT_EQ(phase, 1) << (phase == 0 ? "nothing was said" : "the notice stayed after its reason ended");
    EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
    EXPECT_TRUE(parts.window->isVisible());
  }
}

TEST_F(QuitRules, ConnectedWithAskingSwitchPostsAppWillCloseAndKeepsTheWindow) {
  config->getConfiguration().insert(QStringLiteral("MAINFORM"),
                                    QVariantMap{{QStringLiteral("CloseAppWihoutQueryConnection"), true}});
  g_DialController->setConnectStatus(3);
  int willClose = 0;
  NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("AppWillClose"), nullptr,
                                                  [&](const Notification &) { ++willClose; });
  ScriptedAnswers ok({1});
  EXPECT_FALSE(main()->windowShouldClose());
  EXPECT_EQ(willClose, 1);
  EXPECT_TRUE(main()->winWillClose());
  // From here on the connection controller ends the connection and the program.
  EXPECT_FALSE(g_DialController->GetisDialNow());
}

// The close button that does not quit hides the window where a status item leads back to it, and
// puts it on the taskbar where there is none.
TEST_F(QuitRules, MinimizeInsteadOfCloseKeepsTheProgramRunning) {
  for (const bool tray : {true, false}) {
    SCOPED_TRACE(tray ? "status item" : "no status item");
    StatusBarView::setAssumeSystemTray(tray);
    StatusImages::setImageFolder(testsupport::buildBundlePath() +
                                 QStringLiteral("/Resources")); // the item's picture: shown in the status area
    config->getConfiguration().insert(QStringLiteral("NeedSystemStatusItem"), tray);
    config->getConfiguration().insert(QStringLiteral("Main"),
                                      QVariantMap{{QStringLiteral("Main_MinimizeMainWnd_IfClickCloseButton"), true}});
    rebuild();
    parts.window->show();
    EXPECT_FALSE(main()->windowShouldClose());
    EXPECT_EQ(parts.window->isVisible(), !tray);
    EXPECT_EQ(parts.window->isMinimized(), !tray);
    EXPECT_EQ(main()->wndFlag(), tray ? 0 : 1);
  }
  StatusBarView::setAssumeSystemTray(false);
  StatusImages::setImageFolder(QString());
}

TEST_F(QuitRules, AllowedQuitPostsAppWillCloseAndDropsRuntimeData) {
  main()->setRuntimeObject(QStringLiteral("123"), kRTIMEI);
  int willClose = 0;
  NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("AppWillClose"), nullptr,
                                                  [&](const Notification &) { ++willClose; });
  EXPECT_EQ(main()->applicationShouldTerminate(), MainController::NSTerminateNow);
  EXPECT_EQ(willClose, 1);
  EXPECT_FALSE(config->getConfiguration().contains(kCMRuntimeDataKey));
}

// Quit ends the program even where the close button only hides the window; a question or a
// code sheet still up is answered with Cancel on the way, and Ctrl+Q works from inside it.
TEST_F(QuitRules, QuitEndsTheProgramAndAnswersWhatIsUpWithCancel) {
  struct Case {
    const char *what;
    // Puts up what is in the way (if anything) and answers the widget that gets the keys.
    std::function<QWidget *()> setUp;
  };
  QList<int> alertAnswers;
  const QList<Case> cases = {
      {"nothing up", [this]() -> QWidget * { return parts.window; }},
      {"an alert",
       [&alertAnswers]() -> QWidget * {
         NSBeginAlertPanelExt(QStringLiteral("Warning"), QStringLiteral("Something to read"), QStringLiteral("OK"),
                              QStringLiteral("Cancel"), [&alertAnswers](int answer, bool) { alertAnswers << answer; });
         return QApplication::activeModalWidget();
       }},
      {"the PIN sheet",
       [this]() -> QWidget * {
         parts.initController->openPinWindow();
         return parts.initController->pinSheet()->pinCode;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    rebuild();
    answers.reset(); // real windows
    config->getConfiguration().insert(QStringLiteral("Main"),
                                      QVariantMap{{QStringLiteral("Main_MinimizeMainWnd_IfClickCloseButton"), true}});
    int willClose = 0;
    QObject observer; // goes with this round's count
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("AppWillClose"), nullptr,
                                                    [&](const Notification &) { ++willClose; });
    parts.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parts.window, testsupport::kBusyCeilingMs));
    QWidget *keys = c.setUp();
    ASSERT_NE(keys, nullptr);
    if (keys->window() != parts.window) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(keys->window(), testsupport::kBusyCeilingMs));
    }
    QTest::keyClick(keys, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return main()->terminating(); }));
    EXPECT_EQ(willClose, 1);
    EXPECT_FALSE(parts.window->isVisible());
    EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  EXPECT_EQ(alertAnswers, QList<int>{ModalQuestions::kAlternateAnswer});
}

TEST_F(QuitRules, TheQuitItemEndsTheProgramWhereTheCloseButtonHides) {
  config->getConfiguration().insert(QStringLiteral("Main"),
                                    QVariantMap{{QStringLiteral("Main_MinimizeMainWnd_IfClickCloseButton"), true}});
  parts.window->show();
  QAction *quit = main()->menuItem("Quit");
  ASSERT_NE(quit, nullptr);
  quit->trigger();
  EXPECT_TRUE(main()->terminating());
}

// The close button of a window a sheet blocks (seen on X11 before Qt drops it) answers the sheet
// with Cancel and closes as the button does.
TEST_F(QuitRules, TheCloseButtonUnderASheetCancelsItAndCloses) {
  ScriptedAnswers none; // no questions on the way
  parts.window->show();
  parts.initController->openPinWindow();
  ASSERT_TRUE(parts.initController->pinSheet()->isVisible());
  main()->closeButtonWhileBlocked();
  EXPECT_FALSE(parts.initController->pinSheet()->isVisible());
  ASSERT_TRUE(testsupport::waitUntil([&] { return main()->terminating(); }));
  EXPECT_FALSE(parts.window->isVisible());
}

// Changes the disk refused are held while the program runs, and the user was told they are
// kept: Quit saves them if it can, and otherwise goes on only when the user lets them go.
TEST_F(QuitRules, QuitWithChangesTheDiskRefusedAsksBeforeDroppingThem) {
  struct Case {
    const char *what;
    int answer;     // to the question, when asked
    bool roomAgain; // the disk takes writes again before the Quit
    bool asked, quits;
  };
  // Cancel is the question's default button (Return), and Escape's answer too: the safe choice.
  const Case cases[] = {
      {"Cancel (Return) keeps the program and the changes", ModalQuestions::kDefaultAnswer, false, true, false},
      {"Escape keeps them too", ModalQuestions::kEscapeKey, false, true, false},
      {"Quit lets them go", ModalQuestions::kAlternateAnswer, false, true, true},
      {"room again: saved on the way, nothing asked", ModalQuestions::kDefaultAnswer, true, false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    rebuild();
    // The notices of the refused writes take OK; the question takes the case's answer.
    ScriptedAnswers script([&c](const ModalQuestion &q) { return q.alternateButton.isEmpty() ? 1 : c.answer; });
    const QString settingsPath = config->configFilePathOfKey(kCMSettingFile);
    const QString contactsPath = g_PBController->getPhoneBookFilePathWithFileName(kCMPhoneBookFile);
    SafeFile::setWriteFaultForTesting([](qint64) { return ENOSPC; });
    config->setConfigurationByModuleKeyAndValue(QStringLiteral("Main"), QStringLiteral("quitProbe"), c.what);
    EXPECT_FALSE(config->writeToFile());
    g_PBController->addUser2CurGrop(
        {{PBKey::kUserName, QString::fromLatin1(c.what)}, {PBKey::kMobilePhone, QStringLiteral("0611")}});
    ASSERT_TRUE(config->writePending());
    if (c.roomAgain)
      SafeFile::setWriteFaultForTesting(nullptr);
    parts.window->show();
    main()->menuItem("Quit")->trigger();
    SafeFile::setWriteFaultForTesting(nullptr);
    QStringList questions;
    for (const ModalQuestion &q : script.asked())
      if (!q.alternateButton.isEmpty())
        questions << q.message;
    if (c.asked) {
      ASSERT_EQ(questions.size(), 1);
      for (const ModalQuestion &q : script.asked())
        if (!q.alternateButton.isEmpty()) {
          EXPECT_EQ(q.defaultButton, WordGlobe::word(QStringLiteral("Cancel")));
          EXPECT_EQ(q.alternateButton, WordGlobe::word(QStringLiteral("Quit")));
        }
      using WordGlobe::word;
      EXPECT_EQ(questions.first(), word(QStringLiteral("Your changes to %1 could not be saved yet (is the disk full?). "
                                                       "Quit and lose them?"))
                                       .arg(word(QStringLiteral("the settings")) + QStringLiteral(", ") +
                                            word(QStringLiteral("the contacts on this computer"))));
    } else {
      EXPECT_TRUE(questions.isEmpty()) << questions.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(main()->terminating(), c.quits);
    EXPECT_EQ(parts.window->isVisible(), !c.quits);
    // What the files hold: the changes once there was room; otherwise the changes still wait in
    // the program (Cancel), and their retries go on.
    QVariantMap onDisk;
    Plist::readDictionary(settingsPath, &onDisk);
    const bool settingsSaved =
        onDisk.value(QStringLiteral("Main")).toMap().value(QStringLiteral("quitProbe")).toString() == c.what;
    QVariant contacts;
    Plist::readFile(contactsPath, &contacts);
    const bool contactSaved = Plist::toXml(contacts).contains(c.what);
    EXPECT_EQ(settingsSaved, c.roomAgain);
    EXPECT_EQ(contactSaved, c.roomAgain);
    EXPECT_EQ(config->writePending(), !c.roomAgain);
  }
}

// Each store that holds what the disk refused is asked about on its own: Cancel keeps the
// program and what the store holds, and once the disk has room again the next Quit writes it to
// its file on the way, asking nothing.
TEST_F(QuitRules, QuitNamesEachStoreThatHoldsWhatTheDiskRefused) {
  struct Case {
    const char *what;
    const char *storeName;
    std::function<void()> change;
    std::function<QString()> path;
    const char *mark;   // what the file holds once the change is in
    QString named = {}; // what the question names of it, below the stores
  };
  const QList<Case> cases = {
      {"a connection record", "the connection records",
       [] {
         const QDateTime start(QDate(2024, 3, 15), QTime(8, 0), QTimeZone::utc());
         g_DialRecordController->appendRecord(QVariantMap{{"connectname", "QuitProbeLink"},
                                                          {"starttime", start},
                                                          {"disconnecttime", start.addSecs(60)},
                                                          {"connecttime", 60},
                                                          {"receivebyte", "12.00"},
                                                          {"sendbyte", "3.00"},
                                                          {"localaddr", "10.0.0.2"}});
       },
       [] { return g_DialRecordController->getDialRecordFilePathWithFileName(); }, "QuitProbeLink"},
      {"a call", "the call log",
       [] {
         g_CallRecordController->addCallRecord({{"mobilephone", "0611987654"},
                                                {"date", QDateTime::currentDateTimeUtc()},
                                                {"calltime", "00:00:05"},
                                                {"callType", "dialedCall"}});
       },
       [this] { return config->configFilePathOfKey(kCMCallRecordDataFile); }, "0611987654"},
      {"a message", "the messages on this computer",
       [] {
         g_SMSController->storeInPcList(InBox, {{"mobilephone", "0611555444"}, {"messagetext", "QuitProbeText"}},
                                        false);
       },
       [] { return SmsListFiles::pathOfPosition(AT_PC); }, "QuitProbeText",
       QStringLiteral("\n\n") + WordGlobe::word(QStringLiteral("Messages that would be lost:")) + QLatin1Char('\n') +
           WordGlobe::word(QStringLiteral("From %1: “%2”"))
               .arg(QStringLiteral("0611555444"), QStringLiteral("QuitProbeText"))},
  };
  using WordGlobe::word;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    rebuild();
    // The notices of the refused write take OK; the question takes Cancel, its default button.
    ScriptedAnswers script([](const ModalQuestion &) { return ModalQuestions::kDefaultAnswer; });
    const auto questions = [&script] {
      QStringList asked;
      for (const ModalQuestion &q : script.asked())
        if (!q.alternateButton.isEmpty())
          asked << q.message;
      return asked;
    };
    const auto onDisk = [&c] {
      QFile file(c.path());
      return file.open(QIODevice::ReadOnly) && file.readAll().contains(c.mark);
    };
    SafeFile::setWriteFaultForTesting([](qint64) { return ENOSPC; });
    c.change();
    parts.window->show();
    main()->menuItem("Quit")->trigger();
    SafeFile::setWriteFaultForTesting(nullptr);
    ASSERT_EQ(questions().size(), 1);
    EXPECT_EQ(questions().first(),
              word(QStringLiteral("Your changes to %1 could not be saved yet (is the disk full?). Quit and lose them?"))
                      .arg(word(QLatin1String(c.storeName))) +
                  c.named);
    EXPECT_FALSE(main()->terminating());
    EXPECT_TRUE(parts.window->isVisible());
    EXPECT_FALSE(onDisk());

    // Room again: the Quit writes it, and asks nothing more.
    main()->menuItem("Quit")->trigger();
    EXPECT_EQ(questions().size(), 1) << questions().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(main()->terminating());
    EXPECT_TRUE(onDisk()) << "what the store held reached its file";
  }
}

// The message the user is typing when the program is asked to end, by the window's close button,
// the Quit item or Ctrl+Q inside the editor: the question names it, Save as Draft writes it into
// the PC's Drafts box, Discard lets it go, Cancel keeps the program and the editor as they were.
// Told to end (a logout's SIGTERM, which ends the event loop), the program keeps it without
// asking.
TEST_F(QuitRules, TypingInTheEditorIsAskedAboutOrKeptAtEveryWayOut) {
  enum Way { CloseButton, QuitItem, CtrlQ, Terminated };
  struct Case {
    const char *what;
    Way way;
    int answer; // to the question: 1 Save as Draft, 0 Discard, 2 Cancel, Esc
    bool quits, kept;
  };
  const Case cases[] = {
      {"close button, Save as Draft", CloseButton, 1, true, true},
      {"Quit item, Discard", QuitItem, 0, true, false},
      {"Ctrl+Q, Cancel", CtrlQ, ThreeWayQuestion::kThirdAnswer, false, false},
      {"Ctrl+Q, Esc", CtrlQ, ModalQuestions::kEscapeKey, false, false},
      {"Ctrl+Q, Save as Draft", CtrlQ, 1, true, true},
      {"told to end", Terminated, 1, true, true},
  };
  using WordGlobe::word;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    rebuild();
    ScriptedAnswers script({c.answer});
    parts.window->show();
    const QString text = QStringLiteral("typed before ") + QLatin1String(c.what);
    g_SMSController->newMessage();
    SmsEditorWindow *editor = g_SMSController->messageWindow();
    editor->sendMessageTo->setText(QStringLiteral("+15550601;+15550602"));
    g_SMSController->setStringForSMSEditor(text);
    switch (c.way) {
    case CloseButton:
      parts.window->close();
      break;
    case QuitItem:
      main()->menuItem("Quit")->trigger();
      break;
    case CtrlQ:
      QTest::keyClick(editor->sendMessageText, Qt::Key_Q, Qt::ControlModifier);
      break;
    case Terminated:
      // What the end of the event loop runs.
      g_SMSController->saveBeforeQuit();
      break;
    }
    if (c.way == Terminated) {
      EXPECT_TRUE(script.asked().isEmpty());
    } else {
      ASSERT_FALSE(script.asked().isEmpty());
      const ModalQuestion &q = script.asked().first();
      EXPECT_EQ(q.message, word("The message to %1 has not been saved. Save it as a draft before quitting?")
                               .arg(QStringLiteral("+15550601, +15550602")));
      EXPECT_EQ(q.defaultButton, word("Save as Draft"));
      EXPECT_EQ(q.alternateButton, word("Discard"));
      if (c.quits) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return main()->terminating(); }));
      } else {
        ASSERT_TRUE(testsupport::drainPosted());
        EXPECT_FALSE(main()->terminating());
      }
      EXPECT_EQ(editor->isVisible(), !c.quits);
      if (!c.quits) {
        EXPECT_EQ(g_SMSController->stringForSMSEditor(), text);
        EXPECT_TRUE(parts.window->isVisible());
      }
    }
    QVariantMap list;
    Plist::readDictionary(SmsListFiles::pathOfPosition(AT_PC), &list);
    int drafts = 0;
    for (const QVariant &d : list.value(QStringLiteral("DraftBox")).toList())
      drafts += d.toMap().value(QStringLiteral("messagetext")).toString() == text &&
                d.toMap().value(QStringLiteral("mobilephone")).toString() == QStringLiteral("+15550601;+15550602");
    EXPECT_EQ(drafts, c.kept ? 1 : 0);
  }
}

} // namespace
