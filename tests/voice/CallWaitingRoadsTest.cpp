// Calls beside calls, through the real window, the call plug-in and the simulated modem with call
// waiting on (the shipped configuration): a waiting call seen whatever the page's own call is
// doing, one record in the log for every caller, both halves and the toolbar following one
// state, and the page's controls staying put while its notices come and go.
#include "Bundle.h"
#include "CallRecordController.h"
#include "CocoaExt.h"
#include "CompoundCallController.h"
#include "FakeAudio.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "ModalQuestions.h"
#include "ModemCallers.h"
#include "Neighbourhood.h"
#include "NoWaitingAlertInHandlers.h"
#include "Plist.h"
#include "SimulatedModem.h"
#include "SimulatorControl.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QAction>
#include <QDBusArgument>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QtEndian>

namespace {

using testsupport::waitUntil;

class CallWaitingRoads : public ModemWindowFixture {
protected:
  NoWaitingAlertInHandlers noWaitingAlerts;

  QVariantMap settingsOverrides() const override {
    return {{"Call", QVariantMap{{"SupportMultipleCall", false}, {"SupportCallWait", true}}}};
  }

  CompoundCallController *call() const { return g_CompoundCallController; }
  CallPage *page() const { return call()->page; }
  static QString word(const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); }

  // The window against a modem whose far end answers only when told (RemoteAnswer), so that
  // nothing depends on how long a step takes.
  bool start(const char *scenario = "sim-ready") {
    Bundle::setMainBundlePath(testsupport::buildBundlePath()); // where the build puts the plug-ins
    QVariantMap dict;
    Plist::readDictionary(testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/") +
                              QLatin1String(scenario) + QStringLiteral(".plist"),
                          &dict);
    dict.insert(QStringLiteral("Voice"), QVariantMap{{"AnswerAfterMs", -1}});
    const QString path = dir.filePath(QStringLiteral("scenario.plist"));
    Plist::writeFile(path, dict);
    if (!launch(path))
      return false;
    return waitUntil([this] { return call()->isVoiceOverUsbEnabled() && call()->isDeviceOnline(); });
  }
  bool startReady() {
    return start() && waitUntil([this] { return call()->isSimReady(); });
  }

  bool control(const char *method, const QVariantList &args = {}) {
    return backend->control(QLatin1String(method), args).value(0).toBool();
  }
  // The modem's callers as (number, state).
  QList<std::pair<QString, int>> callers() const {
    const QList<SimCaller> list = calltest::callersOf(*backend);
    QList<std::pair<QString, int>> out;
    for (const SimCaller &c : list)
      out.append({c.number, c.state});
    return out;
  }
  bool stageBecomes(int stage) {
    return waitUntil([this, stage] { return call()->callStage() == stage; });
  }
  void dial(const QString &number) {
    page()->dialNumber->setText(number);
    page()->dial->click();
  }

  // The log file as "type number seconds".
  // The log is written beside the window: it is read once it holds that many calls (or more,
  // which the test's own count then shows).
  QList<std::tuple<QString, QString, int>> logFileWith(qsizetype calls) const {
    QList<std::tuple<QString, QString, int>> out;
    waitUntil([&] {
      out = logFile();
      return out.size() >= calls;
    });
    return out;
  }

  QList<std::tuple<QString, QString, int>> logFile() const {
    QVariant root;
    if (g_CallRecordController) // the log is written beside the window
      g_CallRecordController->waitForLogWritten();
    Plist::readFile(dir.filePath(QStringLiteral("ModemList/callRecordData.plist")), &root);
    QList<std::tuple<QString, QString, int>> out;
    for (const QVariant &v : root.toList()) {
      const QVariantMap r = v.toMap();
      const QStringList hms = r.value("calltime").toString().split(QLatin1Char(':'));
      const int seconds = hms.size() == 3 ? hms[0].toInt() * 3600 + hms[1].toInt() * 60 + hms[2].toInt() : -1;
      out.append({r.value("callType").toString(), r.value("mobilephone").toString(), seconds});
    }
    return out;
  }

  QWidget *plugIn() const { return page()->findChild<QWidget *>(QStringLiteral("CallBundleView")); }
  QPushButton *plugInButton(const char *name) const { return plugIn()->findChild<QPushButton *>(QLatin1String(name)); }
  // Dial, Answer and Hang up of the plug-in, enabled or not.
  QList<bool> plugInOffers() const {
    return {plugInButton("CallBundleDial")->isEnabled(), plugInButton("CallBundleAnswer")->isEnabled(),
            plugInButton("CallBundleHangup")->isEnabled()};
  }
  // Dial and Hang up of the page.
  QList<bool> pageOffers() const { return {page()->dial->isEnabled(), page()->hangup->isEnabled()}; }

  // Whether a quit would go ahead now; a refusal is told, and the telling answered.
  bool quitAllowed() {
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>();
    return parts.mainController->appShouldClose();
  }
  QString lastAlert() const {
    return answers && !answers->asked().isEmpty() ? answers->asked().last().message : QString();
  }

  // The page, its plug-in, the modem, the quit and the tip window all idle.
  void expectIdleEverywhere(const char *road) {
    EXPECT_TRUE(waitUntil([this] { return callers().isEmpty(); })) << road;
    EXPECT_EQ(call()->callStage(), 0) << road;
    EXPECT_EQ(page()->dialStatus->text(), word("Status:Idle")) << road;
    EXPECT_EQ(pageOffers(), QList<bool>({true, false})) << road;
    EXPECT_EQ(plugInOffers(), QList<bool>({true, false, false})) << road;
    EXPECT_FALSE(page()->tipWindow->isVisible()) << road;
    EXPECT_FALSE(call()->isCallTimerRunning()) << road;
    EXPECT_TRUE(quitAllowed()) << road;
  }
};

// The user's call still rings out when a second caller rings: the modem holds it waiting, and so
// does the page, whatever becomes of the user's call.
TEST_F(CallWaitingRoads, AWaitingCallThatRingsBeforeTheCallIsAnsweredIsShownAndEveryCallerLoggedTrue) {
  if (!startReady())
    GTEST_SKIP() << "no session bus";
  ASSERT_NE(plugIn(), nullptr) << "CallBundle not loaded";
  const QString own = QStringLiteral("5550166"), waiting = QStringLiteral("+15550003");
  dial(own);
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
  ASSERT_TRUE(control("Ring", {waiting}));
  ASSERT_TRUE(waitUntil([this] { return page()->tipWindow->isVisible(); })) << "the waiting call is shown";
  EXPECT_EQ(callers(), (QList<std::pair<QString, int>>{{own, 3}, {waiting, 5}}));
  EXPECT_EQ(call()->callStage(), CompoundCallController::kDialling) << "the own call still rings out";
  EXPECT_EQ(page()->tipWindow->number->text(), waiting);
  EXPECT_FALSE(page()->tipWindow->answer->isEnabled()) << "answered once the own call is up";
  EXPECT_TRUE(page()->tipWindow->hangup->isEnabled()) << "it can be refused at once";

  // The far end answers: the waiting call can be answered now, on both halves.
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kWaiting));
  QElapsedTimer connected;
  connected.start();
  EXPECT_TRUE(page()->tipWindow->answer->isEnabled());
  EXPECT_EQ(page()->dial->text(), word("Answer"));
  EXPECT_EQ(plugInOffers(), QList<bool>({false, true, true}));
  EXPECT_TRUE(call()->isCallTimerRunning());
  QTest::qWait(1100); // a second of conversation, for a duration to measure
  EXPECT_FALSE(quitAllowed());
  EXPECT_EQ(lastAlert(), word("You are dialing now,please hangup first!"));

  // The far end hangs up: the waiting caller is left, and the page shows it ringing.
  ASSERT_TRUE(control("RemoteHangup", {1}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  const qint64 talked = connected.elapsed() / 1000;
  EXPECT_EQ(callers(), (QList<std::pair<QString, int>>{{waiting, 5}}));
  EXPECT_TRUE(page()->dialStatus->text().startsWith(word("Status: Incomming call")));
  EXPECT_EQ(page()->dialNumber->text(), waiting);
  EXPECT_EQ(page()->dial->text(), word("Answer"));
  EXPECT_EQ(pageOffers(), QList<bool>({true, true}));
  EXPECT_EQ(plugInOffers(), QList<bool>({false, true, true}));
  EXPECT_FALSE(call()->isCallTimerRunning()) << "nothing is connected";
  EXPECT_FALSE(page()->tipWindow->isVisible()) << "the page shows the call now";
  EXPECT_FALSE(quitAllowed()) << "a call rings";
  // The dialled call is logged when it ended, with the time it was connected.
  auto records = logFileWith(1);
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(std::get<0>(records[0]), QStringLiteral("dialedCall"));
  EXPECT_EQ(std::get<1>(records[0]), own);
  EXPECT_GE(std::get<2>(records[0]), 1);
  EXPECT_LE(std::get<2>(records[0]), talked + 1);

  // Refused from the plug-in: the line is idle everywhere, and the caller logged as missed.
  plugInButton("CallBundleHangup")->click();
  ASSERT_TRUE(stageBecomes(0));
  expectIdleEverywhere("refused");
  records = logFileWith(2);
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records[1], std::make_tuple(QStringLiteral("missedCall"), waiting, 0));
}

// Two callers ring while the line is idle: the second waits (a third hears the line busy), the
// page shows it, and it rings on the page when the first gives up.
TEST_F(CallWaitingRoads, TwoCallersWhileIdleEachRingsOnThePageAndEachIsLogged) {
  if (!startReady())
    GTEST_SKIP() << "no session bus";
  ASSERT_NE(plugIn(), nullptr) << "CallBundle not loaded";
  const QString first = QStringLiteral("+15550001"), second = QStringLiteral("+15550002");
  ASSERT_TRUE(control("Ring", {first}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  ASSERT_TRUE(control("Ring", {second}));
  ASSERT_TRUE(waitUntil([this] { return page()->tipWindow->isVisible(); })) << "the waiting call is shown";
  EXPECT_EQ(page()->tipWindow->number->text(), second);
  EXPECT_EQ(page()->dialNumber->text(), first) << "the page's call is the first";
  EXPECT_FALSE(control("Ring", {QStringLiteral("+15550009")})) << "one waiting call at a time";
  EXPECT_EQ(callers(), (QList<std::pair<QString, int>>{{first, 4}, {second, 5}}));

  // The first caller gives up: the second rings on the page; nothing dials beside it.
  ASSERT_TRUE(control("RemoteHangup", {1}));
  ASSERT_TRUE(waitUntil([this, second] { return page()->dialNumber->text() == second; }));
  EXPECT_EQ(call()->callStage(), CompoundCallController::kIncoming);
  EXPECT_EQ(callers(), (QList<std::pair<QString, int>>{{second, 5}}));
  EXPECT_EQ(plugInOffers(), QList<bool>({false, true, true}));
  EXPECT_FALSE(page()->tipWindow->isVisible());
  EXPECT_FALSE(quitAllowed());
  auto records = logFileWith(1);
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0], std::make_tuple(QStringLiteral("missedCall"), first, 0));

  // Answered on the page and ended by the caller: received, with its time.
  page()->dial->click();
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  EXPECT_EQ(callers(), (QList<std::pair<QString, int>>{{second, 0}}));
  EXPECT_EQ(plugInOffers(), QList<bool>({false, false, true}));
  ASSERT_TRUE(control("RemoteHangup", {0}));
  ASSERT_TRUE(stageBecomes(0));
  expectIdleEverywhere("answered");
  records = logFileWith(2);
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(std::get<0>(records[1]), QStringLiteral("recivedCall"));
  EXPECT_EQ(std::get<1>(records[1]), second);
}

// A second waiting caller while one is announced is refused by the network; the one announced is
// refused from its window and logged, and the page's call goes on.
TEST_F(CallWaitingRoads, ASecondWaitingCallerIsRefusedAndTheFirstIsLoggedOnce) {
  if (!startReady())
    GTEST_SKIP() << "no session bus";
  ASSERT_NE(plugIn(), nullptr) << "CallBundle not loaded";
  dial(QStringLiteral("5550100"));
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  ASSERT_TRUE(control("Ring", {QStringLiteral("5550201")}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kWaiting));
  EXPECT_FALSE(control("Ring", {QStringLiteral("5550202")}));
  EXPECT_EQ(callers().size(), 2);
  page()->tipWindow->hangup->click();
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  ASSERT_TRUE(waitUntil([this] { return callers().size() == 1; }));
  EXPECT_EQ(callers().first(), std::make_pair(QStringLiteral("5550100"), 0));
  EXPECT_EQ(plugInOffers(), QList<bool>({false, false, true}));
  EXPECT_FALSE(quitAllowed());
  page()->hangup->click();
  ASSERT_TRUE(stageBecomes(0));
  expectIdleEverywhere("hung up");
  const auto records = logFileWith(2);
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records[0], std::make_tuple(QStringLiteral("missedCall"), QStringLiteral("5550201"), 0));
  EXPECT_EQ(std::get<0>(records[1]), QStringLiteral("dialedCall"));
}

// The toolbar from the settings' "toolBarItems" (a window without a skin has none).
class CallHalvesAndToolbar : public CallWaitingRoads {
protected:
  bool startWithToolbar(const char *scenario) {
    QVariantMap ui = config->getConfiguration().value(QStringLiteral("UIConfig")).toMap();
    ui.remove(QStringLiteral("ToolbarItems"));
    config->getConfiguration().insert(QStringLiteral("UIConfig"), ui);
    return start(scenario) && parts.mainController->toolbarItem(QStringLiteral("Record"));
  }
  bool toolbarOffers(const char *identifier) const {
    return parts.mainController->toolbarItem(QLatin1String(identifier))->isEnabled();
  }
  int currentTab() const { return parts.tabs->currentIndex(); }
  int tab(const char *identifier) const {
    return NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, QLatin1String(identifier));
  }
};

// After an unplug, and without a SIM, the page's Dial and the plug-in's Dial agree, and the page's
// way to the log is offered exactly when the toolbar's is.
TEST_F(CallHalvesAndToolbar, DialAndRecordFollowOneStateThroughUnplugAndNoSim) {
  if (!startWithToolbar("sim-ready"))
    GTEST_SKIP() << "no session bus or no toolbar";
  ASSERT_NE(plugIn(), nullptr) << "CallBundle not loaded";
  ASSERT_TRUE(waitUntil([this] { return call()->isSimReady() && toolbarOffers("Record"); }));
  ASSERT_TRUE(waitUntil([this] { return plugInOffers() == QList<bool>({true, false, false}); }));
  EXPECT_TRUE(page()->dial->isEnabled());
  EXPECT_TRUE(page()->record->isEnabled());

  backend->control(QStringLiteral("Unplug"));
  ASSERT_TRUE(waitUntil([this] { return !call()->isDeviceOnline(); }));
  ASSERT_TRUE(waitUntil([this] { return !toolbarOffers("Record"); }));
  EXPECT_FALSE(page()->dial->isEnabled());
  EXPECT_EQ(plugInOffers(), QList<bool>({false, false, false})) << "nothing to dial with";
  EXPECT_FALSE(page()->record->isEnabled()) << "the toolbar does not offer the log";
  parts.tabs->setCurrentIndex(tab("Call"));
  page()->record->click();
  EXPECT_EQ(currentTab(), tab("Call"));
  EXPECT_TRUE(quitAllowed());

  // The device comes back with its SIM: everything is offered again, on both halves.
  backend->control(QStringLiteral("Plug"));
  ASSERT_TRUE(waitUntil([this] { return call()->isSimReady() && call()->isVoiceOverUsbEnabled(); }));
  ASSERT_TRUE(waitUntil([this] { return toolbarOffers("Record"); }));
  EXPECT_TRUE(page()->dial->isEnabled());
  EXPECT_EQ(plugInOffers(), QList<bool>({true, false, false}));
  EXPECT_TRUE(page()->record->isEnabled());
  page()->record->click();
  EXPECT_EQ(currentTab(), tab("Record"));
}

TEST_F(CallHalvesAndToolbar, WithoutASimTheLogIsOfferedNowhereAndAnEmptyDialSaysWhy) {
  if (!startWithToolbar("no-sim"))
    GTEST_SKIP() << "no session bus or no toolbar";
  ASSERT_NE(plugIn(), nullptr) << "CallBundle not loaded";
  ASSERT_TRUE(waitUntil([this] { return page()->dial->isEnabled(); })) << "emergency numbers need no SIM";
  EXPECT_FALSE(toolbarOffers("Record"));
  EXPECT_TRUE(toolbarOffers("Call"));
  EXPECT_EQ(plugInOffers(), QList<bool>({true, false, false}));
  EXPECT_FALSE(page()->record->isEnabled());
  parts.tabs->setCurrentIndex(tab("Call"));
  page()->dialNumber->clear();
  page()->dial->click();
  EXPECT_EQ(currentTab(), tab("Call")) << "an empty Dial leads nowhere the toolbar does not";
  EXPECT_EQ(lastAlert(), word("Please input a phone number!"));
  EXPECT_EQ(call()->callStage(), 0);
}

// The page's controls do not move while the audio notice and the missed-calls mark come and go.
TEST_F(CallWaitingRoads, ThePagesControlsStayPutWhileItsNoticesComeAndGo) {
  SGAudio::setSourceFactory([] { return std::unique_ptr<AudioCaptureSource>(); }); // no microphone
  struct Restore {
    ~Restore() { SGAudio::setSourceFactory({}); }
  } restore;
  if (!startReady())
    GTEST_SKIP() << "no session bus";
  answers.reset(); // the notices are the page's own, not questions
  parts.window->resize(800, 547);
  parts.window->show();
  parts.tabs->setCurrentIndex(NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, QStringLiteral("Call")));
  QList<QWidget *> controls = {page()->dialNumber, page()->backSpace,  page()->dial,   page()->hangup,
                               page()->record,     page()->microPhone, page()->speaker};
  for (QPushButton *key : page()->keypad)
    if (key->isVisibleTo(page()))
      controls << key;
  if (plugIn())
    for (QPushButton *b : plugIn()->findChildren<QPushButton *>())
      controls << b;
  const auto places = [&] {
    QCoreApplication::processEvents();
    QList<QRect> out;
    for (QWidget *w : controls)
      out << QRect(w->mapTo(page(), QPoint(0, 0)), w->size());
    return out;
  };
  const auto overlapsAControl = [&](QWidget *notice) {
    const QRect area(notice->mapTo(page(), QPoint(0, 0)), notice->size());
    for (QWidget *w : controls)
      if (QRect(w->mapTo(page(), QPoint(0, 0)), w->size()).intersects(area))
        return true;
    return false;
  };
  const QList<QRect> idle = places();
  QLabel *notice = page()->audioNotice;
  QPushButton *mark = page()->missedCallMark;

  dial(QStringLiteral("5550100"));
  ASSERT_TRUE(waitUntil([notice] { return notice->isVisible(); })) << "the audio notice";
  EXPECT_EQ(places(), idle) << "the notice came";
  EXPECT_FALSE(overlapsAControl(notice));
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kActive));
  EXPECT_EQ(places(), idle) << "the call's time came";
  page()->microPhone->click(); // its volume slider
  EXPECT_EQ(places(), idle) << "a slider came";
  page()->microPhone->click();
  page()->hangup->click();
  ASSERT_TRUE(stageBecomes(0));
  EXPECT_FALSE(notice->isVisible());
  EXPECT_EQ(places(), idle) << "the notice went";

  ASSERT_TRUE(control("Ring", {QStringLiteral("5550777")}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  ASSERT_TRUE(control("RemoteHangup", {0}));
  ASSERT_TRUE(stageBecomes(0));
  ASSERT_TRUE(mark->isVisible()) << "a missed call is marked";
  EXPECT_EQ(places(), idle) << "the mark came";
  EXPECT_FALSE(overlapsAControl(mark));
  mark->click(); // it leads to the log
  parts.tabs->setCurrentIndex(NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, QStringLiteral("Call")));
  EXPECT_FALSE(mark->isVisible());
  EXPECT_EQ(places(), idle) << "the mark went";
}

} // namespace
