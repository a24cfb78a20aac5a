// Calls end to end: the main window and its controllers against the simulated modem's calls.
#include "CallPackages.h"
#include "CallRecordController.h"
#include "CallRecordPage.h"
#include "CompoundCallController.h"
#include "FakeAudio.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "ModalQuestions.h"
#include "ModemCallers.h"
#include "Neighbourhood.h"
#include "NoWaitingAlertInHandlers.h"
#include "PBController.h"
#include "PackageDispatchGuard.h"
#include "Plist.h"
#include "SMSController.h"
#include "SharedDistantConnection.h"
#include "SimulatedModem.h"
#include "SimulatorControl.h"
#include "SmsSendWindows.h"
#include "TestSupport.h"
#include "TextFormats.h"
#include "WordGlobe.h"

#include "Bundle.h"
#include "CocoaExt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMutexLocker>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QtEndian>
#include <functional>

namespace {

using testsupport::waitUntil;

class CallBackend : public ModemWindowFixture {
protected:
  NoWaitingAlertInHandlers noWaitingAlerts;
  virtual bool multiCall() const { return false; }
  virtual bool callWait() const { return false; }

  QVariantMap settingsOverrides() const override {
    return {{"Call", QVariantMap{{"SupportMultipleCall", multiCall()}, {"SupportCallWait", callWait()}}}};
  }

  CompoundCallController *call() const { return g_CompoundCallController; }
  CallRecordController *log() const { return g_CallRecordController; }

  bool start() {
    if (!launch(QStringLiteral("sim-ready")))
      return false;
    return waitUntil([this] { return call()->isVoiceOverUsbEnabled() && call()->isSimReady(); });
  }

  bool control(const char *method, const QVariantList &args = {}) {
    return backend->control(QLatin1String(method), args).value(0).toBool();
  }

  QList<SimCaller> callers() const {
    const QList<SimCaller> list = calltest::callersOf(*backend);
    return list;
  }

  // The call-hold values the modem received, in order.
  QList<quint32> chldReceived() const {
    QList<quint32> out;
    for (const QByteArray &bytes : backend->received()) {
      UIMsg m;
      if (UIMsg::decode(bytes, &m) && m.majorId == 2307 && m.minorId == 163 && m.dataLength >= 4)
        out << qFromLittleEndian<quint32>(m.data.data());
    }
    return out;
  }

  bool stageBecomes(int stage) {
    return waitUntil([this, stage] { return call()->callStage() == stage; });
  }

  void dial(const QString &number) {
    call()->page->dialNumber->setText(number);
    call()->selectDialCallStyle(call()->page->dial);
  }

  QVariantMap lastRecord() const {
    return log()->recordList().isEmpty() ? QVariantMap() : log()->recordList().last().toMap();
  }
  QString alertMessage() const {
    return answers && !answers->asked().isEmpty() ? answers->asked().last().message : QString();
  }
};

TEST_F(CallBackend, DialDeliveredAnsweredAndHungUpGivesOneDialledRecord) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  dial(QStringLiteral("5550100"));
  ASSERT_TRUE(waitUntil([this] { return call()->isAudioRunning(); })); // delivered
  EXPECT_EQ(call()->callStage(), CompoundCallController::kDialling);
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  EXPECT_TRUE(call()->isCallTimerRunning());
  // Keypad digits during the call reach the modem as DTMF.
  QPushButton key(QStringLiteral("9"));
  call()->dialNumberButnClicked(&key);
  ASSERT_TRUE(waitUntil([this] { return backend->control(QStringLiteral("Dtmf")).value(0).toString() == "9"; }));
  call()->hangClicked();
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_TRUE(callers().isEmpty());
  ASSERT_EQ(log()->recordList().size(), 1);
  EXPECT_EQ(lastRecord().value("callType").toString(), QStringLiteral("dialedCall"));
  EXPECT_EQ(lastRecord().value("mobilephone").toString(), QStringLiteral("5550100"));
  EXPECT_TRUE(lastRecord().value("calltime").toString().startsWith(QStringLiteral("00:00:")));
}

TEST_F(CallBackend, ACallsAudioGoesToTheModemAndItsEchoIsPlayed) {
  PlayedAudio played;
  Sound::setOutputFactory([&played] { return std::make_unique<RecordingOutput>(&played); });
  SGAudio::setSourceFactory([] { return std::make_unique<FakeMicrophone>(); });
  struct Restore {
    ~Restore() {
      Sound::setOutputFactory({});
      SGAudio::setSourceFactory({});
    }
  } restore;
  if (!start())
    GTEST_SKIP() << "no session bus";
  // The process-wide service client follows the environment's backend; this test's is its own.
  SharedDistantConnection voice(be);
  ASSERT_TRUE(voice.doConnection());
  call()->setVoiceDataConnection(&voice);

  dial(QStringLiteral("5550100"));
  ASSERT_TRUE(waitUntil([this] { return call()->isAudioRunning(); }));
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  CallAudioPath *audio = call()->audioPath();
  ASSERT_NE(audio, nullptr);
  EXPECT_TRUE(audio->hasAudioChannel());
  EXPECT_TRUE(audio->blocksMapped());
  ASSERT_TRUE(waitUntil([&] { return played.count() >= 1; })) << "the echoed microphone is heard";
  EXPECT_TRUE(audio->swapFilePath().startsWith(config->configFilePathOfKey(kCMVoiceCallFolder).chopped(1)));
  EXPECT_TRUE(QFile::exists(audio->swapFilePath()));

  call()->hangClicked();
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_FALSE(audio->isRunning());
  EXPECT_FALSE(audio->blocksMapped());
  EXPECT_FALSE(audio->hasAudioChannel());
  EXPECT_EQ(voice.readVoiceData(), 0) << "the transfer was stopped";
}

TEST_F(CallBackend, APickedContactIsDialledAndALoggedNumberGoesToTheSmsEditor) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitUntil([] { return g_PBController && g_PBController->simInitFinished(); }));
  // The number field's menu opens the phonebook's picker, laid out for one number.
  QAction *select = nullptr;
  for (QAction *a : call()->page->searchMenu->actions())
    if (a->text() == QStringLiteral("Select contact"))
      select = a;
  ASSERT_NE(select, nullptr);
  select->trigger();
  QDialog *pickerWindow = nullptr;
  for (QWidget *w : QApplication::allWidgets())
    if (w->objectName() == QStringLiteral("selectContactWin") && w->isVisible())
      pickerWindow = qobject_cast<QDialog *>(w);
  ASSERT_NE(pickerWindow, nullptr);
  auto *table = pickerWindow->findChild<QTableWidget *>();
  auto *stores = pickerWindow->findChild<QComboBox *>();
  ASSERT_NE(table, nullptr);
  ASSERT_NE(stores, nullptr);
  stores->setCurrentIndex(1); // the SIM
  ASSERT_GE(table->rowCount(), 1);
  // A double click dials the row's number.
  emit table->cellDoubleClicked(0, 0);
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
  EXPECT_EQ(callers().first().number, QStringLiteral("0301234567"));
  call()->hangClicked();
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_EQ(call()->recentSearches().value(0), QStringLiteral("0301234567"));

  // The log's SMS button hands the selected numbers to the SMS editor.
  CallRecordPage *recordPage = log()->page;
  recordPage->recordAtPos->button(2)->click(); // dialled calls
  ASSERT_EQ(recordPage->rowCount(), 1);
  recordPage->callRecordView->selectRow(0);
  recordPage->SMSBtn->click();
  SmsEditorWindow *editor = g_SMSController->messageWindow();
  ASSERT_TRUE(waitUntil([editor] { return editor->isVisible(); }));
  EXPECT_EQ(editor->sendMessageTo->text(), QStringLiteral("0301234567;"));
}

TEST_F(CallBackend, ARingThatTheCallerEndsIsMissed) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(control("Ring", {QStringLiteral("5550200")}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  EXPECT_EQ(call()->page->dialNumber->text(), QStringLiteral("5550200"));
  ASSERT_TRUE(control("RemoteHangup", {0}));
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_EQ(lastRecord().value("callType").toString(), QStringLiteral("missedCall"));
  EXPECT_EQ(lastRecord().value("calltime").toString(), QStringLiteral("00:00:00"));
  EXPECT_FALSE(control("RemoteHangup", {0})); // nobody left
}

// A ring plays the ring tone the bundle ships, from the user's settings folder as a first start
// leaves it, and stops when the caller gives up.
TEST_F(CallBackend, ARingPlaysTheShippedRingTone) {
  PlayedAudio played;
  Sound::setOutputFactory([&played] { return std::make_unique<RecordingOutput>(&played); });
  struct Restore {
    ~Restore() { Sound::setOutputFactory({}); }
  } restore;
  const QString shippedSounds = testsupport::buildBundlePath() + QStringLiteral("/Resources/ModemList/sound");
  const QString userSounds = dir.filePath(QStringLiteral("ModemList/sound"));
  ASSERT_TRUE(QDir().mkpath(userSounds));
  for (const QFileInfo &f : QDir(shippedSounds).entryInfoList(QDir::Files))
    ASSERT_TRUE(QFile::copy(f.filePath(), userSounds + QLatin1Char('/') + f.fileName()));
  if (!start())
    GTEST_SKIP() << "no session bus";
  const int before = played.count();
  ASSERT_TRUE(control("Ring", {QStringLiteral("5550200")}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  ASSERT_TRUE(waitUntil([&] { return played.count() > before; })) << "no ring tone";
  const auto ring = Sound::fromFile(shippedSounds + QStringLiteral("/call.wav"));
  ASSERT_TRUE(ring);
  {
    QMutexLocker lock(&played.lock);
    EXPECT_EQ(played.pcm.last(), ring->audio().pcm);
  }
  EXPECT_EQ(QELUIController::currentSoundType(), int(kSoundIncomingCall));
  ASSERT_TRUE(control("RemoteHangup", {0}));
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_FALSE(QELUIController::isSoundPlaying()) << "the ring stops with the call";
}

TEST_F(CallBackend, ARingAnsweredAndEndedByTheCallerIsReceived) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(control("Ring", {QStringLiteral("5550300")}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  call()->answerCall();
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  ASSERT_EQ(callers().size(), 1);
  EXPECT_EQ(callers().first().state, 0);
  ASSERT_TRUE(control("RemoteHangup", {0}));
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_EQ(lastRecord().value("callType").toString(), QStringLiteral("recivedCall"));
  EXPECT_EQ(log()->recordList().size(), 1);
}

TEST_F(CallBackend, AMalformedIncomingNumberIsFilteredBeforeItIsShownOrLogged) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  // The whole 116-byte field, no terminator: escape sequences, control characters and letters
  // around the digits, and more digits than the number field holds after them.
  QByteArray field;
  for (char c = 1; c < 32; ++c)
    field += c;
  field += "\x1b[2J5550400\x7f\r\nname ";
  field += QByteArray(CallPackages::kIncomingNumberWidth - field.size(), '9');
  ASSERT_EQ(field.size(), CallPackages::kIncomingNumberWidth);
  const QString expected = (QStringLiteral("25550400") + QString(100, QLatin1Char('9'))).left(32);
  backend->control(QStringLiteral("Inject"),
                   {SimulatedModem::makePackage(CallPackages::kEventMajor, CallPackages::kIncomingMinor, 0, 0,
                                                field + QByteArray("tail", 4), CallPackages::kModule)
                        .encode()});
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  EXPECT_EQ(call()->page->dialNumber->text(), expected);
  for (const QLabel *label : call()->page->findChildren<QLabel *>())
    for (const QChar c : label->text())
      EXPECT_FALSE(c.category() == QChar::Other_Control) << label->objectName().toStdString();
  backend->control(QStringLiteral("Inject"),
                   {SimulatedModem::makePackage(CallPackages::kEventMajor, CallPackages::kStageMinor, 0, 0,
                                                QByteArray("\x07\0\0\0", 4), CallPackages::kModule)
                        .encode()});
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_EQ(lastRecord().value("callType").toString(), QStringLiteral("missedCall"));
  EXPECT_EQ(lastRecord().value("mobilephone").toString(), expected);
}

// A machine without a microphone: the notice about the audio channel is up while the modem's
// packages go on arriving, so the call connects, hangs up, and the device's removal is seen
// (and closes the notice) without anyone pressing OK.
// Without a microphone the call goes on and the page says so; the notice holds nothing: the
// user's own Hang up works while it shows, and it goes with the call.
TEST_F(CallBackend, WithoutAMicrophoneTheCallGoesOnWhileTheAudioNoticeIsUp) {
  SGAudio::setSourceFactory([] { return std::unique_ptr<AudioCaptureSource>(); });
  struct Restore {
    ~Restore() { SGAudio::setSourceFactory({}); }
  } restore;
  PackageDispatchGuard::resetWaitingAlertsInHandlers();
  if (!start())
    GTEST_SKIP() << "no session bus";
  answers.reset(); // real windows: a question would stay until answered
  QLabel *notice = call()->page->audioNotice;
  dial(QStringLiteral("5550100"));
  ASSERT_TRUE(waitUntil([this] { return call()->isAudioRunning(); })); // delivered
  ASSERT_TRUE(waitUntil([notice] { return notice->isVisibleTo(notice->parentWidget()); })) << "the audio notice";
  EXPECT_EQ(notice->text(),
            Map_Name_Item_of_IndexString(QStringLiteral(
                "Couldn't create an audio channel.  Check your audio device connections and try again.")));
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 0) << "nothing holds the page's buttons";
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  EXPECT_EQ(call()->page->dialStatus->text(), Map_Name_Item_of_IndexString(QStringLiteral("Status:In use")));
  call()->page->hangup->click();
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_TRUE(callers().isEmpty()) << "the hang-up reached the modem";
  EXPECT_FALSE(notice->isVisibleTo(notice->parentWidget())) << "the notice went with the call";
  dial(QStringLiteral("5550101"));
  ASSERT_TRUE(waitUntil([this] { return call()->isAudioRunning(); }));
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  EXPECT_TRUE(notice->isVisibleTo(notice->parentWidget())) << "told again on every call it holds for";
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_FALSE(notice->isVisibleTo(notice->parentWidget()));
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
  EXPECT_TRUE(PackageDispatchGuard::waitingAlertsInHandlers().isEmpty())
      << PackageDispatchGuard::waitingAlertsInHandlers().join(QLatin1Char('\n')).toStdString();
}

// Without a SIM, the toolbar's and the Operation menu's Call stay reachable while the rest waits
// for the SIM: an emergency number goes out, any other number is refused.
TEST_F(CallBackend, WithoutASimTheCallPageIsReachedAndAnEmergencyNumberDialled) {
  if (!launch(QStringLiteral("no-sim")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitUntil([this] {
    return call()->isVoiceOverUsbEnabled() && call()->isDeviceOnline() && !call()->urgentCallNumbers().isEmpty();
  }));
  MainController *main = parts.mainController;
  ASSERT_NE(main, nullptr);
  // (This window has no skin, so no toolbar: the menu goes through the same rule.)
  ASSERT_NE(main->menuItem(QStringLiteral("Call")), nullptr);
  ASSERT_TRUE(waitUntil([main] { return main->menuItem(QStringLiteral("Call"))->isEnabled(); }));
  ASSERT_NE(main->menuItem(QStringLiteral("SMS")), nullptr);
  EXPECT_FALSE(main->menuItem(QStringLiteral("SMS"))->isEnabled()) << "the rest waits for the SIM";
  main->menuItem(QStringLiteral("Call"))->trigger();
  EXPECT_EQ(parts.tabs->currentWidget(), call()->page.data());
  EXPECT_TRUE(call()->page->dialNumber->isEnabled());
  EXPECT_TRUE(call()->page->dial->isEnabled());

  dial(QStringLiteral("5550100"));
  EXPECT_EQ(alertMessage(), Map_Name_Item_of_IndexString(QStringLiteral("Please wait for SIM Card get online!")));
  EXPECT_EQ(call()->callStage(), 0);
  dial(QStringLiteral("112"));
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
  EXPECT_EQ(callers().first().number, QStringLiteral("112"));
  EXPECT_EQ(call()->callStage(), CompoundCallController::kDialling);
  call()->page->hangup->click();
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_TRUE(waitUntil([this] { return callers().isEmpty(); }));

  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(waitUntil([main] { return !main->menuItem(QStringLiteral("Call"))->isEnabled(); }));
}

class WaitingCallBackend : public CallBackend {
protected:
  bool callWait() const override { return true; }
};

TEST_F(WaitingCallBackend, AWaitingCallAnsweredAndEndedFromTheTipLeavesTheMainCall) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  dial(QStringLiteral("5550100"));
  ASSERT_TRUE(waitUntil([this] { return call()->isAudioRunning(); }));
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  ASSERT_TRUE(control("Ring", {QStringLiteral("5550999")}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kWaiting));
  EXPECT_TRUE(call()->page->tipWindow->isVisible());
  call()->incomingCallTipAnswer();
  ASSERT_TRUE(waitUntil([this] { return chldReceived() == QList<quint32>({2}); }));
  call()->incomingCallTipHangup();
  ASSERT_TRUE(waitUntil([this] { return chldReceived() == QList<quint32>({2, 1}); }));
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
  EXPECT_EQ(callers().first().number, QStringLiteral("5550100"));
  EXPECT_EQ(callers().first().state, 0);
  EXPECT_EQ(call()->callStage(), CompoundCallController::kActive);
  EXPECT_EQ(lastRecord().value("mobilephone").toString(), QStringLiteral("5550999"));
  // The main call ends as usual.
  call()->hangClicked();
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_EQ(lastRecord().value("mobilephone").toString(), QStringLiteral("5550100"));
}

// The log file around a waiting call: every call once, with its direction, whether it was
// answered and how long it was connected, whichever way the line ends.
TEST_F(WaitingCallBackend, EachCallAroundAWaitingCallIsLoggedOnceWithItsRealDuration) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  const QString logFile = dir.filePath(QStringLiteral("ModemList/callRecordData.plist"));
  // "type number seconds" of every record in the file.
  const auto fileRecords = [&logFile] {
    if (g_CallRecordController) // the log is written beside the window
      g_CallRecordController->waitForLogWritten();
    QVariant root;
    Plist::readFile(logFile, &root);
    QList<std::tuple<QString, QString, int>> out;
    for (const QVariant &v : root.toList()) {
      const QVariantMap r = v.toMap();
      const QStringList hms = r.value("calltime").toString().split(QLatin1Char(':'));
      const int seconds = hms.size() == 3 ? hms[0].toInt() * 3600 + hms[1].toInt() * 60 + hms[2].toInt() : -1;
      out.append({r.value("callType").toString(), r.value("mobilephone").toString(), seconds});
    }
    return out;
  };
  const auto connectedCall = [this](const char *number) {
    dial(QLatin1String(number));
    if (!waitUntil([this] { return callers().size() == 1; }) || !control("RemoteAnswer"))
      return false;
    return stageBecomes(CompoundCallController::kActive);
  };
  const auto waitingCall = [this](const char *number) {
    return control("Ring", {QLatin1String(number)}) && stageBecomes(CompoundCallController::kWaiting);
  };
  const QString dialled = QStringLiteral("dialedCall"), missed = QStringLiteral("missedCall"),
                received = QStringLiteral("recivedCall");

  // The main call ends while the waiting call is announced; the waiting caller then gives up.
  ASSERT_TRUE(connectedCall("5550100"));
  QTest::qWait(2100);
  ASSERT_TRUE(waitingCall("5550201"));
  ASSERT_TRUE(control("RemoteHangup", {1}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  ASSERT_TRUE(control("RemoteHangup", {2}));
  ASSERT_TRUE(stageBecomes(0));
  auto records = fileRecords();
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(std::get<0>(records[0]), dialled);
  EXPECT_EQ(std::get<1>(records[0]), QStringLiteral("5550100"));
  EXPECT_GE(std::get<2>(records[0]), 2);
  EXPECT_EQ(records[1], std::make_tuple(missed, QStringLiteral("5550201"), 0));

  // The waiting call is answered from its window; then both far ends hang up.
  ASSERT_TRUE(connectedCall("5550101"));
  ASSERT_TRUE(waitingCall("5550202"));
  call()->incomingCallTipAnswer();
  ASSERT_TRUE(waitUntil([this] { return chldReceived() == QList<quint32>({2}); }));
  QTest::qWait(1100);
  ASSERT_TRUE(control("RemoteHangup", {0}));
  ASSERT_TRUE(stageBecomes(0));
  records = fileRecords();
  ASSERT_EQ(records.size(), 4);
  EXPECT_EQ(std::get<0>(records[2]), received);
  EXPECT_EQ(std::get<1>(records[2]), QStringLiteral("5550202"));
  EXPECT_GE(std::get<2>(records[2]), 1);
  EXPECT_EQ(std::get<0>(records[3]), dialled);
  EXPECT_EQ(std::get<1>(records[3]), QStringLiteral("5550101"));
  EXPECT_GE(std::get<2>(records[3]), 1);

  // The device leaves during a waiting call: both calls end with it.
  ASSERT_TRUE(connectedCall("5550102"));
  QTest::qWait(1100);
  ASSERT_TRUE(waitingCall("5550203"));
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_FALSE(call()->page->tipWindow->isVisible());
  records = fileRecords();
  ASSERT_EQ(records.size(), 6);
  EXPECT_EQ(records[4], std::make_tuple(missed, QStringLiteral("5550203"), 0));
  EXPECT_EQ(std::get<0>(records[5]), dialled);
  EXPECT_EQ(std::get<1>(records[5]), QStringLiteral("5550102"));
  EXPECT_GE(std::get<2>(records[5]), 1);
}

class MultiCallBackend : public CallBackend {
protected:
  bool multiCall() const override { return true; }
};

TEST_F(MultiCallBackend, HoldJoinAndReleaseOneCaller) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  QList<bool> dataService;
  NotificationCenter::defaultCenter().addObserver(
      &owner, QStringLiteral("DataServiceSwitch"), nullptr,
      [&dataService](const Notification &n) { dataService << n.userInfo.value("DataServiceSwitch").toBool(); });
  dial(QStringLiteral("5550101"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kDialling));
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  dial(QStringLiteral("5550102"));
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 2; }));
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kTwoParties)); // one active, one held
  call()->callHold();
  ASSERT_TRUE(waitUntil([this] { return chldReceived() == QList<quint32>({2}); }));
  call()->multipleCall();
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive)); // joined
  ASSERT_EQ(call()->page->callerTable->rowCount(), 2);
  call()->page->callerTable->selectRow(1);
  call()->hangClicked();
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
  EXPECT_EQ(chldReceived(), QList<quint32>({2, 3, 12}));
  ASSERT_TRUE(waitUntil([this] { return call()->callers().size() == 1; }));
  call()->hangClicked();
  ASSERT_TRUE(stageBecomes(0));
  ASSERT_EQ(log()->recordList().size(), 2);
  for (const QVariant &r : log()->recordList())
    EXPECT_EQ(r.toMap().value("callType").toString(), QStringLiteral("dialedCall"));
  ASSERT_FALSE(dataService.isEmpty());
  EXPECT_TRUE(dataService.last()); // data service back on once the last caller left
}

// "End all calls?" with a caller ringing in while it is open, against the simulated modem: OK ends
// the two calls it was about, and the newcomer still rings (ending every call refused him).
TEST_F(MultiCallBackend, EndAllCallsLeavesACallerWhoRangWhileItWasAsked) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  dial(QStringLiteral("5550101"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kDialling));
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  dial(QStringLiteral("5550102"));
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 2; }));
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kTwoParties));
  call()->page->callerTable->clearSelection();
  answers.reset(); // the old script restores the windows as it goes
  bool rang = false;
  answers = std::make_unique<ScriptedAnswers>([&](const ModalQuestion &) {
    rang = control("Ring", {QStringLiteral("5550177")}) && waitUntil([this] { return call()->callers().size() == 3; });
    return 1;
  });
  call()->hangClicked();
  EXPECT_EQ(alertMessage(), QStringLiteral("Are you sure you want to end multiple call?"));
  ASSERT_TRUE(rang) << "the third caller did not reach the page";
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
  EXPECT_EQ(callers().first().number, QStringLiteral("5550177"));
  EXPECT_TRUE(waitUntil([this] { return call()->callers().size() == 1; }));
  control("RemoteHangup", {0});
  EXPECT_TRUE(stageBecomes(0));
}

TEST_F(CallBackend, VoiceAvailabilityAndADeviceThatLeavesDuringACall) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  EXPECT_TRUE(call()->page->dial->isEnabled());
  backend->control(QStringLiteral("SetVoiceAvailable"), {false});
  ASSERT_TRUE(waitUntil([this] { return !call()->isVoiceOverUsbEnabled(); }));
  EXPECT_FALSE(call()->page->dial->isEnabled());
  backend->control(QStringLiteral("SetVoiceAvailable"), {true});
  ASSERT_TRUE(waitUntil([this] { return call()->isVoiceOverUsbEnabled(); }));
  dial(QStringLiteral("5550100"));
  ASSERT_TRUE(waitUntil([this] { return call()->isAudioRunning(); }));
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_FALSE(call()->isAudioRunning());
  EXPECT_EQ(lastRecord().value("callType").toString(), QStringLiteral("dialedCall"));
}

} // namespace

namespace {

class CallPlugIns : public ModemWindowFixture {
protected:
  NoWaitingAlertInHandlers noWaitingAlerts;
};

TEST_F(CallPlugIns, TheirViewsSitBesideThePagesOwnControlsAndTalkThroughNotifications) {
  Bundle::setMainBundlePath(testsupport::buildBundlePath()); // where the build puts the plug-ins
  buildOffline();
  ASSERT_NE(g_CompoundCallController, nullptr);
  CallPage *page = g_CompoundCallController->page;
  CallRecordPage *recordPage = g_CallRecordController->page;
  const int callTab = NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, QStringLiteral("Call"));
  const int recordTab = NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, QStringLiteral("Record"));
  ASSERT_GE(callTab, 0);
  EXPECT_EQ(parts.tabs->widget(callTab), page);
  EXPECT_EQ(parts.tabs->widget(recordTab), recordPage);
  auto *callView = page->findChild<QWidget *>(QStringLiteral("CallBundleView"));
  auto *recordView = recordPage->findChild<QWidget *>(QStringLiteral("CallRecordBundleView"));
  ASSERT_NE(callView, nullptr) << "CallBundle not loaded";
  ASSERT_NE(recordView, nullptr) << "CallRecordBundle not loaded";

  // The plug-in's keys and buttons reach the controller.
  callView->findChild<QPushButton *>(QStringLiteral("CallBundleKey7"))->click();
  EXPECT_EQ(page->dialNumber->text(), QStringLiteral("7"));
  callView->findChild<QCheckBox *>(QStringLiteral("CallBundleMute"))->setChecked(true);
  EXPECT_TRUE(g_CompoundCallController->isMicrophoneMuted());
  // The volume slider carries a caption, tied to it for the keyboard and a screen reader.
  auto *volume = callView->findChild<QSlider *>(QStringLiteral("CallBundleVolume"));
  auto *volumeLabel = callView->findChild<QLabel *>(QStringLiteral("CallBundleVolumeLabel"));
  ASSERT_NE(volume, nullptr);
  ASSERT_NE(volumeLabel, nullptr);
  EXPECT_EQ(volumeLabel->text(), QStringLiteral("Volume"));
  EXPECT_EQ(volumeLabel->buddy(), volume);
  EXPECT_EQ(volume->accessibleName(), QStringLiteral("Volume"));
  EXPECT_EQ(page->microPhoneVolume->accessibleName(), page->microPhone->text());
  EXPECT_EQ(page->speakerVolume->accessibleName(), page->speaker->text());
  EXPECT_FALSE(page->speakerVolume->accessibleName().isEmpty());
  // The controller's answers reach the plug-in. No device: its Dial is greyed as the page's is,
  // and a number another page dials is refused.
  callView->findChild<QLineEdit *>(QStringLiteral("CallBundleNumber"))->setText(QStringLiteral("5550100"));
  EXPECT_FALSE(page->dial->isEnabled());
  EXPECT_FALSE(callView->findChild<QPushButton *>(QStringLiteral("CallBundleDial"))->isEnabled());
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("makeCallWithPhoneNumber"), nullptr,
                                                           {{"makeCallWithPhoneNumber", QStringLiteral("5550100")}});
  EXPECT_EQ(callView->findChild<QLabel *>(QStringLiteral("CallBundleStatus"))->text(),
            QStringLiteral("Device not ready"));

  // The operator's special number shows in the plug-in's box without dialling.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("SpecialPhoneNumber"), nullptr,
                                                           {{"makeCallWithPhoneNumber", QStringLiteral("10086")}});
  EXPECT_EQ(callView->findChild<QLineEdit *>(QStringLiteral("CallBundleNumber"))->text(), QStringLiteral("10086"));
  // Its diagnostics button asks the device status, whose answer it shows.
  int answered = 0;
  QObject diagObserver;
  NotificationCenter::defaultCenter().addObserver(&diagObserver, QStringLiteral("diagInfo"), nullptr,
                                                  [&answered](const Notification &) { ++answered; });
  callView->findChild<QPushButton *>(QStringLiteral("CallBundleDiagnostics"))->click();
  EXPECT_EQ(answered, 1);
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("diagInfo"), nullptr,
                                                           {{"IMEI", QStringLiteral("356938035643809")}});
  EXPECT_EQ(callView->findChild<QLabel *>(QStringLiteral("CallBundleDiagInfo"))->text(),
            QStringLiteral("IMEI: 356938035643809"));
  NotificationCenter::defaultCenter().removeObserver(&diagObserver);

  // The log's plug-in lists new records and clears the log.
  auto *list = recordView->findChild<QListView *>(QStringLiteral("CallRecordBundleList"));
  ASSERT_NE(list, nullptr);
  // The log read at start, which earlier tests may have filled: a call that ends during it joins
  // the list once it is in.
  ASSERT_TRUE(waitUntil([] { return !g_CallRecordController->isLoadingRecords(); }));
  QCoreApplication::processEvents();
  const auto count = [list] { return list->model()->rowCount(); };
  const int before = count();
  g_CallRecordController->addCallRecord({{"mobilephone", "5550100"},
                                         {"date", QDateTime::currentDateTimeUtc()},
                                         {"callType", "dialedCall"},
                                         {"calltime", "00:00:03"}});
  EXPECT_EQ(count(), before + 1);
  // Spelled as the log's "Dialed Calls"; each of its lines is short enough for a narrow list, so
  // the date at its end is not cut.
  const QStringList lines = list->model()->index(count() - 1, 0).data().toString().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Dialed  5550100")));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d? \\S+ \\d{4} \\d\\d:\\d\\d  00:00:03$"))
                  .match(lines.last())
                  .hasMatch())
      << lines.last().toStdString();
  // Clear all asks first; declined, the log and the list stay.
  answers.reset(); // the old script restores the windows as it goes
  answers = std::make_unique<ScriptedAnswers>(QList<int>{0});
  recordView->findChild<QPushButton *>(QStringLiteral("CallRecordBundleClear"))->click();
  ASSERT_EQ(answers->asked().size(), 1);
  EXPECT_EQ(answers->asked().first().message, QStringLiteral("Are you sure you want to delete all the record(s)?"));
  EXPECT_EQ(count(), before + 1);
  EXPECT_EQ(g_CallRecordController->recordList().size(), before + 1);
  answers.reset(); // the old script restores the windows as it goes
  answers = std::make_unique<ScriptedAnswers>(QList<int>{1});
  recordView->findChild<QPushButton *>(QStringLiteral("CallRecordBundleClear"))->click();
  EXPECT_EQ(answers->asked().size(), 1);
  EXPECT_EQ(count(), 0);
  EXPECT_TRUE(g_CallRecordController->recordList().isEmpty());
}

} // namespace

namespace {

// The call plug-in beside the page, against the modem with call waiting on (the shipped
// configuration), where a call's end arrives as a caller list and not as a stage code.
class CallPlugInBackend : public WaitingCallBackend {
protected:
  QWidget *view() const { return call()->page->findChild<QWidget *>(QStringLiteral("CallBundleView")); }
  QPushButton *button(const char *name) const { return view()->findChild<QPushButton *>(QLatin1String(name)); }
  QString status() const { return view()->findChild<QLabel *>(QStringLiteral("CallBundleStatus"))->text(); }
  static QString word(const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); }
  // Dial, Answer and Hang up of the plug-in, enabled or not.
  QList<bool> offered() const {
    return {button("CallBundleDial")->isEnabled(), button("CallBundleAnswer")->isEnabled(),
            button("CallBundleHangup")->isEnabled()};
  }
};

TEST_F(CallPlugInBackend, BothHalvesShowOneCallStateToItsEndThroughACallerList) {
  Bundle::setMainBundlePath(testsupport::buildBundlePath()); // where the build puts the plug-ins
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_NE(view(), nullptr) << "CallBundle not loaded";
  ASSERT_TRUE(waitUntil([this] { return status() == call()->page->dialStatus->text(); }));
  EXPECT_EQ(offered(), QList<bool>({true, false, false})) << "nothing to answer or hang up";
  EXPECT_EQ(call()->page->dial->text(), word("Dial"));

  // A ringing call: both halves offer Answer.
  ASSERT_TRUE(control("Ring", {QStringLiteral("5550300")}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  EXPECT_EQ(call()->page->dial->text(), word("Answer"));
  EXPECT_TRUE(call()->page->dial->isEnabled());
  EXPECT_EQ(offered(), QList<bool>({false, true, true}));
  EXPECT_EQ(status(), word("Status: Incomming call"));
  EXPECT_TRUE(call()->page->dialStatus->text().startsWith(status()));

  button("CallBundleAnswer")->click();
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  EXPECT_EQ(status(), call()->page->dialStatus->text());
  EXPECT_EQ(status(), word("Status:In use"));
  EXPECT_EQ(call()->page->dial->text(), word("Dial"));
  EXPECT_EQ(offered(), QList<bool>({false, false, true}));

  // The caller hangs up: with call waiting on the end comes as an empty caller list.
  ASSERT_TRUE(control("RemoteHangup", {0}));
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_EQ(status(), QStringLiteral("Call ended"));
  EXPECT_EQ(offered(), QList<bool>({true, false, false}));
  EXPECT_EQ(lastRecord().value("callType").toString(), QStringLiteral("recivedCall"));
  // When the page's end notice goes, both show the page's idle words.
  ASSERT_TRUE(waitUntil([this] { return status() == call()->page->dialStatus->text(); }));
  EXPECT_EQ(status(), word("Status:Idle"));
}

// The shipped configuration: the main call ends while a waiting call is announced. The waiting
// caller, alone on the line, rings as any incoming call; answered, refused or given up, the line
// ends idle on both halves and in the modem.
TEST_F(CallPlugInBackend, AWaitingCallerLeftAloneRingsAndEachEndLeavesTheLineIdle) {
  Bundle::setMainBundlePath(testsupport::buildBundlePath());
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_NE(view(), nullptr) << "CallBundle not loaded";
  const auto hangupsReceived = [this] {
    int n = 0;
    for (const QByteArray &bytes : backend->received()) {
      UIMsg m;
      if (UIMsg::decode(bytes, &m) && m.majorId == 2307 && m.minorId == 151)
        ++n;
    }
    return n;
  };
  const auto idleEverywhere = [this](const char *road) {
    ASSERT_TRUE(stageBecomes(0)) << road;
    EXPECT_TRUE(waitUntil([this] { return callers().isEmpty(); })) << road;
    EXPECT_EQ(Neighbourhood::calls()->callStage(), 0) << road << ": the quit is not refused";
    EXPECT_EQ(call()->page->dialStatus->text(), word("Status:Idle")) << road;
    EXPECT_EQ(call()->page->dial->text(), word("Dial")) << road;
    EXPECT_TRUE(call()->page->dial->isEnabled()) << road;
    EXPECT_FALSE(call()->page->hangup->isEnabled()) << road;
    EXPECT_FALSE(call()->isCallTimerRunning()) << road;
    EXPECT_FALSE(call()->isAudioRunning()) << road;
    EXPECT_FALSE(call()->page->tipWindow->isVisible()) << road;
    EXPECT_EQ(offered(), QList<bool>({true, false, false})) << road;
  };
  const QString waiting = QStringLiteral("+15558888");
  const QList<const char *> roads = {"answered", "refused", "given up"};
  for (const char *road : roads) {
    dial(QStringLiteral("5550100"));
    ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; })) << road;
    ASSERT_TRUE(control("RemoteAnswer")) << road;
    ASSERT_TRUE(stageBecomes(CompoundCallController::kActive)) << road;
    ASSERT_TRUE(control("Ring", {waiting})) << road;
    ASSERT_TRUE(stageBecomes(CompoundCallController::kWaiting)) << road;
    ASSERT_TRUE(control("RemoteHangup", {1})) << road;

    ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming)) << road;
    ASSERT_EQ(callers().size(), 1);
    EXPECT_EQ(callers().first().state, 5) << "the modem keeps it waiting";
    EXPECT_TRUE(call()->page->dialStatus->text().startsWith(word("Status: Incomming call"))) << road;
    EXPECT_EQ(call()->page->dialNumber->text(), waiting) << road;
    EXPECT_EQ(call()->page->dial->text(), word("Answer")) << road;
    EXPECT_TRUE(call()->page->dial->isEnabled()) << road;
    EXPECT_TRUE(call()->page->hangup->isEnabled()) << road;
    EXPECT_FALSE(call()->isCallTimerRunning()) << road << ": nothing is connected";
    EXPECT_FALSE(call()->page->tipWindow->isVisible()) << road << ": the page shows the call now";
    EXPECT_EQ(offered(), QList<bool>({false, true, true})) << road;

    if (road == roads.at(0)) {
      call()->page->dial->click();
      ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
      ASSERT_TRUE(waitUntil([this] { return callers().size() == 1 && callers().first().state == 0; }));
      EXPECT_EQ(callers().first().number, waiting);
      EXPECT_EQ(call()->page->dialStatus->text(), word("Status:In use"));
      EXPECT_TRUE(call()->isCallTimerRunning());
      EXPECT_EQ(offered(), QList<bool>({false, false, true}));
      call()->page->hangup->click();
    } else if (road == roads.at(1)) {
      const int before = hangupsReceived();
      button("CallBundleHangup")->click();
      EXPECT_TRUE(waitUntil([&] { return hangupsReceived() == before + 1; }));
    } else {
      ASSERT_TRUE(control("RemoteHangup", {2}));
    }
    idleEverywhere(road);
  }
}
// The page and the plug-in through a waiting call, an unplug and a missed call: the same offers
// on both halves, keypad tones kept out of the number, the windows and names gone with their
// calls, and the log's changes on both halves.
TEST_F(CallPlugInBackend, BothHalvesAgreeThroughAWaitingCallAnUnplugAndAMissedCall) {
  Bundle::setMainBundlePath(testsupport::buildBundlePath());
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_NE(view(), nullptr) << "CallBundle not loaded";
  CallPage *page = call()->page;
  auto *plugInNumber = view()->findChild<QLineEdit *>(QStringLiteral("CallBundleNumber"));
  auto *plugInName = view()->findChild<QLabel *>(QStringLiteral("CallBundleName"));
  ASSERT_TRUE(plugInNumber && plugInName);

  plugInNumber->setText(QStringLiteral("5550100"));
  button("CallBundleDial")->click();
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  EXPECT_EQ(plugInName->text(), QStringLiteral("5550100"));
  // Keypad tones go to the far end only.
  button("CallBundleKey1")->click();
  page->keypad.at(1)->click(); // "2"
  ASSERT_TRUE(waitUntil([this] { return backend->control(QStringLiteral("Dtmf")).value(0).toString() == "12"; }));
  EXPECT_EQ(page->dialNumber->text(), QStringLiteral("5550100"));
  EXPECT_EQ(plugInNumber->text(), QStringLiteral("5550100"));

  // A waiting call: both halves offer to answer it; neither offers a new dial.
  ASSERT_TRUE(control("Ring", {QStringLiteral("5550999")}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kWaiting));
  EXPECT_TRUE(page->tipWindow->isVisible());
  EXPECT_EQ(page->dial->text(), word("Answer"));
  EXPECT_TRUE(page->dial->isEnabled());
  EXPECT_EQ(offered(), QList<bool>({false, true, true}));
  button("CallBundleAnswer")->click();
  ASSERT_TRUE(waitUntil([this] { return chldReceived() == QList<quint32>({2}); }));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kTwoParties));
  EXPECT_FALSE(button("CallBundleDial")->isEnabled()) << "two parties: no third number is dialled";

  // The device leaves: both calls end, logged once each, and nothing of them stays on screen.
  const qsizetype logged = log()->recordList().size();
  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_FALSE(page->tipWindow->isVisible()) << "its buttons would act on nothing";
  EXPECT_TRUE(page->callName->text().isEmpty());
  EXPECT_TRUE(plugInName->text().isEmpty());
  EXPECT_TRUE(page->dialNumber->text().isEmpty());
  EXPECT_EQ(log()->recordList().size(), logged + 2);

  // A call missed: the page marks it, and the mark leads to the missed calls.
  backend->control(QStringLiteral("Plug"));
  ASSERT_TRUE(waitUntil([this] { return call()->isVoiceOverUsbEnabled() && call()->isSimReady(); }));
  EXPECT_FALSE(page->missedCallMark->isVisibleTo(page));
  ASSERT_TRUE(control("Ring", {QStringLiteral("5550777")}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  ASSERT_TRUE(control("RemoteHangup", {0}));
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_EQ(lastRecord().value("callType").toString(), QStringLiteral("missedCall"));
  ASSERT_TRUE(page->missedCallMark->isVisibleTo(page)) << "a mark with words, no blank square";
  EXPECT_EQ(page->missedCallMark->text(), fillWordedFormat(word("Missed calls: %d"), {1}));

  page->missedCallMark->click();
  EXPECT_FALSE(page->missedCallMark->isVisibleTo(page));
  EXPECT_EQ(parts.tabs->currentIndex(), NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, QStringLiteral("Record")));
  CallRecordPage *recordPage = log()->page;
  ASSERT_TRUE(recordPage->kindButtons.first()->isChecked()) << "the missed calls";

  // A record deleted on the Record page leaves the plug-in's list too.
  auto *list = recordPage->findChild<QListView *>(QStringLiteral("CallRecordBundleList"));
  ASSERT_NE(list, nullptr) << "CallRecordBundle not loaded";
  const int listed = list->model()->rowCount();
  ASSERT_EQ(listed, log()->recordList().size());
  recordPage->callRecordView->selectRow(recordPage->rowCount() - 1);
  answers.reset();
  answers = std::make_unique<ScriptedAnswers>(QList<int>{1});
  recordPage->deleteBtn->click();
  EXPECT_EQ(log()->recordList().size(), listed - 1);
  EXPECT_EQ(list->model()->rowCount(), listed - 1);
  QVariant onDisk;
  if (g_CallRecordController) // the log is written beside the window
    g_CallRecordController->waitForLogWritten();
  Plist::readFile(dir.filePath(QStringLiteral("ModemList/callRecordData.plist")), &onDisk);
  EXPECT_EQ(onDisk.toList().size(), listed - 1);
}

// A waiting call that takes the place of the page's call: the plug-in's number box shows it as
// the page's number field does, not the number of the call before it.
TEST_F(CallPlugInBackend, ItsNumberIsTheWaitingCallOnceThatIsThePagesCall) {
  Bundle::setMainBundlePath(testsupport::buildBundlePath());
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_NE(view(), nullptr) << "CallBundle not loaded";
  auto *plugInNumber = view()->findChild<QLineEdit *>(QStringLiteral("CallBundleNumber"));
  ASSERT_NE(plugInNumber, nullptr);
  const QString first = QStringLiteral("5550100"), waiting = QStringLiteral("5550999");
  struct Road {
    const char *what;
    std::function<void()> takeOver; // the waiting call becomes the page's call
    int stage;
  };
  const QList<Road> roads{
      {"the first caller hangs up", [this] { ASSERT_TRUE(control("RemoteHangup", {1})); },
       CompoundCallController::kIncoming},
      {"the page hangs up the first call", [this] { call()->page->hangup->click(); }, CompoundCallController::kActive},
      {"the waiting call answered, then the first caller hangs up",
       [this] {
         call()->page->tipWindow->answer->click();
         ASSERT_TRUE(stageBecomes(CompoundCallController::kTwoParties));
         ASSERT_TRUE(control("RemoteHangup", {1}));
       },
       CompoundCallController::kActive},
  };
  for (const Road &road : roads) {
    SCOPED_TRACE(road.what);
    plugInNumber->setText(first);
    button("CallBundleDial")->click();
    ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
    ASSERT_TRUE(control("RemoteAnswer"));
    ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
    ASSERT_TRUE(control("Ring", {waiting}));
    ASSERT_TRUE(stageBecomes(CompoundCallController::kWaiting));
    EXPECT_EQ(plugInNumber->text(), first);
    road.takeOver();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(stageBecomes(road.stage));
    ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
    EXPECT_EQ(callers().first().number, waiting);
    EXPECT_EQ(call()->page->dialNumber->text(), waiting);
    EXPECT_EQ(plugInNumber->text(), waiting);
    call()->page->hangup->click();
    ASSERT_TRUE(stageBecomes(0));
    ASSERT_TRUE(waitUntil([this] { return callers().isEmpty(); }));
  }
}

// With several calls and call waiting, the waiting call's window goes once its call is joined.
class MultiWaitingCallBackend : public CallBackend {
protected:
  bool multiCall() const override { return true; }
  bool callWait() const override { return true; }
};

TEST_F(MultiWaitingCallBackend, TheWaitingCallsWindowGoesWhenItsCallIsJoined) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  dial(QStringLiteral("5550101"));
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  ASSERT_TRUE(control("Ring", {QStringLiteral("5550999")}));
  ASSERT_TRUE(waitUntil([this] { return call()->page->tipWindow->isVisible(); }));
  call()->page->tipWindow->answer->click();
  ASSERT_TRUE(stageBecomes(CompoundCallController::kTwoParties));
  ASSERT_TRUE(waitUntil([this] { return call()->page->multipleCall->isEnabled(); })) << "the modem's list came";
  call()->page->multipleCall->click();
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 2 && callers().at(1).state == 0; }));
  EXPECT_FALSE(call()->page->tipWindow->isVisible());
  call()->page->callerTable->selectRow(1);
  call()->hangClicked();
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
  EXPECT_FALSE(call()->page->tipWindow->isVisible());
}

} // namespace
