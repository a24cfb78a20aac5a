// A call beside what else the user does, on the shipped call settings (call waiting on): a
// question open when a call rings, the microphone muted in one call and the next call, the
// missed-calls mark through a language switch, and the program ending in the middle of a call.
#define QTEST_QPA_MOUSE_HANDLING // clicks go through the window system, where an open question blocks them
#include "Bundle.h"
#include "CallRecordController.h"
#include "CompoundCallController.h"
#include "MainWindowFixture.h"
#include "ModemCallers.h"
#include "NoWaitingAlertInHandlers.h"
#include "NotificationTables.h"
#include "PlayedQuit.h"
#include "Plist.h"
#include "ShippedWording.h"
#include "SimulatorControl.h"
#include "TestSupport.h"
#include "TextFormats.h"
#include "TokenListReader.h"
#include "WordGlobe.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

using testsupport::waitUntil;

class CallEdges : public ModemWindowFixture {
protected:
  NoWaitingAlertInHandlers noWaitingAlerts;

  QVariantMap settingsOverrides() const override {
    return {{"Call", QVariantMap{{"SupportMultipleCall", false}, {"SupportCallWait", true}}}};
  }

  CompoundCallController *call() const { return g_CompoundCallController; }
  CallPage *page() const { return call()->page; }
  CallTipWindow *tip() const { return page()->tipWindow; }

  // The window against a modem whose far end answers only when told (RemoteAnswer), so that
  // nothing depends on how long a step takes.
  bool start() {
    Bundle::setMainBundlePath(testsupport::buildBundlePath()); // where the build puts the plug-ins
    const QString path = calltest::farEndWaitsScenario(dir.filePath(QStringLiteral("scenario.plist")));
    if (!launch(path))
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
  // The modem's only caller is `number`, in `state`.
  bool onlyCaller(const QString &number, int state) const {
    const QList<SimCaller> list = callers();
    return list.size() == 1 && list.first().number == number && list.first().state == state;
  }
  bool dialAndConnect(const QString &number) {
    page()->dialNumber->setText(number);
    page()->dial->click();
    return waitUntil([&] { return callers().size() == 1; }) && control("RemoteAnswer") &&
           waitUntil([this] { return call()->callStage() == CompoundCallController::kActive; });
  }
  // "type number" of every record in the log file.
  QStringList logFile() const {
    QVariant root;
    if (g_CallRecordController) // the log is written beside the window
      g_CallRecordController->waitForLogWritten();
    Plist::readFile(dir.filePath(QStringLiteral("ModemList/callRecordData.plist")), &root);
    QStringList out;
    for (const QVariant &v : root.toList())
      out << v.toMap().value("callType").toString() + QLatin1Char(' ') + v.toMap().value("mobilephone").toString();
    return out;
  }
  QCheckBox *plugInMute() const { return page()->findChild<QCheckBox *>(QStringLiteral("CallBundleMute")); }
};

// A question open when a call rings (a delete asked on the Record page) holds the page's Answer:
// the tip window offers Answer and Hang up itself, above the question, which blocks neither.
TEST_F(CallEdges, ACallRingingWhileAQuestionIsOpenIsAnsweredOrRefusedFromTheTip) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  struct Road {
    const char *what;
    bool answer;
  };
  for (const Road road : {Road{"answered", true}, Road{"refused", false}}) {
    SCOPED_TRACE(road.what);
    QMessageBox question(QMessageBox::Question, QStringLiteral("Delete"), QStringLiteral("Delete the records?"),
                         QMessageBox::Ok | QMessageBox::Cancel, page()->window());
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::modalWindow() != nullptr; }));
    const QString number = QStringLiteral("5550731");
    ASSERT_TRUE(control("Ring", {number}));
    ASSERT_TRUE(waitUntil([this] { return tip()->isVisible() && tip()->answer->isVisible(); }))
        << "the tip offers the answer the question holds";
    EXPECT_EQ(tip()->number->text(), number);
    EXPECT_TRUE(tip()->hangup->isVisible());
    EXPECT_FALSE(tip()->ok->isVisible());
    EXPECT_TRUE(question.isVisible()) << "the question stays, for the user to answer after";
    // A dialog's frame: a short title of its own and a close button, no minimise or maximise.
    EXPECT_EQ(tip()->windowTitle(), Map_Name_Item_of_IndexString(QStringLiteral("Call")));
    EXPECT_FALSE(tip()->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(tip()->windowFlags() & Qt::WindowCloseButtonHint);
    QTest::mouseClick(road.answer ? tip()->answer : tip()->hangup, Qt::LeftButton);
    if (road.answer) {
      ASSERT_TRUE(waitUntil([&] { return onlyCaller(number, 0); })) << "the click reached the tip's Answer";
      ASSERT_TRUE(waitUntil([this] { return call()->callStage() == CompoundCallController::kActive; }));
      // The question still holds the page: the tip keeps the call in sight with its Hang up.
      EXPECT_TRUE(tip()->isVisible());
      EXPECT_EQ(tip()->title->text(), Map_Name_Item_of_IndexString(QStringLiteral("In use")));
      EXPECT_FALSE(tip()->answer->isEnabled());
      QTest::mouseClick(tip()->hangup, Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([this] { return callers().isEmpty() && call()->callStage() == 0; }))
        << "the click reached the tip's Hang up";
    EXPECT_TRUE(question.isVisible());
    question.reject();
    ASSERT_TRUE(waitUntil([&] { return logFile().size() == (road.answer ? 1 : 2); }));
    EXPECT_EQ(logFile().last(),
              (road.answer ? QStringLiteral("recivedCall ") : QStringLiteral("missedCall ")) + number);
  }
}

// A microphone muted in one call is not muted in the next: the controller, its audio path and
// the plug-in's box all let it go when the call ends.
TEST_F(CallEdges, MuteEndsWithItsCall) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_NE(plugInMute(), nullptr) << "CallBundle not loaded";
  const struct {
    const char *what;
    std::function<void()> end;
  } endings[] = {
      {"the far end hangs up", [this] { ASSERT_TRUE(control("RemoteHangup", {0})); }},
      {"the page's Hang up", [this] { page()->hangup->click(); }},
  };
  for (const auto &ending : endings) {
    SCOPED_TRACE(ending.what);
    ASSERT_TRUE(dialAndConnect(QStringLiteral("5550740")));
    plugInMute()->click();
    ASSERT_TRUE(call()->isMicrophoneMuted());
    ASSERT_TRUE(plugInMute()->isChecked());
    ending.end();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([this] { return call()->callStage() == 0; }));
    EXPECT_FALSE(call()->isMicrophoneMuted());
    EXPECT_FALSE(plugInMute()->isChecked());
    ASSERT_TRUE(dialAndConnect(QStringLiteral("5550741")));
    EXPECT_FALSE(call()->isMicrophoneMuted()) << "the next call is heard";
    ASSERT_NE(call()->audioPath(), nullptr);
    EXPECT_FALSE(call()->audioPath()->isMicrophoneMuted());
    page()->hangup->click();
    ASSERT_TRUE(waitUntil([this] { return call()->callStage() == 0 && callers().isEmpty(); }));
  }
}

// The missed-calls mark is worded again with the rest of the page, whether the page is in sight
// or not.
TEST_F(CallEdges, TheMissedCallsMarkFollowsALanguageSwitch) {
  testsupport::WordsPutBack putBack;
  if (!start())
    GTEST_SKIP() << "no session bus";
  for (const char *number : {"5550750", "5550751"}) {
    ASSERT_TRUE(control("Ring", {QLatin1String(number)}));
    ASSERT_TRUE(waitUntil([this] { return call()->callStage() == CompoundCallController::kIncoming; }));
    ASSERT_TRUE(control("RemoteHangup", {0}));
    ASSERT_TRUE(waitUntil([this] { return call()->callStage() == 0; }));
  }
  QPushButton *mark = page()->missedCallMark;
  ASSERT_FALSE(mark->isHidden());
  EXPECT_EQ(mark->text(), QStringLiteral("Missed calls: 2"));
  const QString list = testsupport::sourcePath(QStringLiteral("resources/German.lproj/LanguageTokenList.txt"));
  TokenListReader::Result german;
  ASSERT_TRUE(TokenListReader::readFile(list, &german));
  ASSERT_TRUE(Word_Globe_Init(list));
  NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kUpdateLanguage));
  EXPECT_EQ(mark->text(), fillWordedFormat(german.table.value(QStringLiteral("Missed calls: %d")), {2}));
  EXPECT_NE(mark->text(), QStringLiteral("Missed calls: 2"));
  EXPECT_EQ(mark->toolTip(), german.table.value(QStringLiteral("Missed Call")));
}

// The program ending in the middle of a call (a logout's SIGTERM leaves the event loop as every
// orderly ending does): the call is logged as an unplug logs it, with the time it was connected.
TEST_F(CallEdges, AnEndingDuringACallLogsTheCall) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  const QString number = QStringLiteral("5550760");
  ASSERT_TRUE(dialAndConnect(number));
  ASSERT_TRUE(control("Ring", {QStringLiteral("5550761")}));
  ASSERT_TRUE(waitUntil([this] { return tip()->isVisible(); }));
  QTest::qWait(1100); // a second of conversation, for a duration to measure
  ASSERT_TRUE(testsupport::playQuit());
  QVariant root;
  if (g_CallRecordController) // the log is written beside the window
    g_CallRecordController->waitForLogWritten();
  ASSERT_TRUE(Plist::readFile(dir.filePath(QStringLiteral("ModemList/callRecordData.plist")), &root));
  QStringList logged;
  for (const QVariant &v : root.toList()) {
    const QVariantMap r = v.toMap();
    logged << r.value("callType").toString() + QLatin1Char(' ') + r.value("mobilephone").toString();
    if (r.value("mobilephone").toString() == number) {
      EXPECT_NE(r.value("calltime").toString(), QStringLiteral("00:00:00"));
    }
  }
  EXPECT_EQ(logged, QStringList({QStringLiteral("missedCall 5550761"), QStringLiteral("dialedCall ") + number}));
  EXPECT_TRUE(waitUntil([this] { return callers().isEmpty(); })) << "the modem hung up";
}

} // namespace
