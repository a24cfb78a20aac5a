// A call while the Call page is out of the user's reach, in every window model: the simple
// window in use (the page lives in the complete window, put away), the main window minimised, a
// question open. The call shows in the tip, is answered there, and the running call stays shown
// with its Hang up until it ends; with several callers a third caller never takes the tip's
// number; notes that go by themselves wait while the pointer is on them; the plug-in's number
// box keeps a ringing call's number when the note of the call before goes.
#include "Bundle.h"
#include "CompoundCallController.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "ModemCallers.h"
#include "NoWaitingAlertInHandlers.h"
#include "Plist.h"
#include "SimulatorControl.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QCursor>
#include <QDBusArgument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

namespace {

using testsupport::waitUntil;

QString reachWord(const char *key) {
  return Map_Name_Item_of_IndexString(QLatin1String(key));
}

class OutOfReachCalls : public ModemWindowFixture {
protected:
  NoWaitingAlertInHandlers noWaitingAlerts;

  virtual bool multiCall() const { return false; }
  QVariantMap settingsOverrides() const override {
    return {{"Call", QVariantMap{{"SupportMultipleCall", multiCall()}, {"SupportCallWait", true}}}};
  }

  CompoundCallController *call() const { return g_CompoundCallController; }
  CallPage *page() const { return call()->page; }
  CallTipWindow *tip() const { return page()->tipWindow; }
  MainController *main() const { return parts.mainController; }

  // The far end answers only when told.
  bool start() {
    Bundle::setMainBundlePath(testsupport::buildBundlePath());
    const QString path = calltest::farEndWaitsScenario(dir.filePath(QStringLiteral("scenario.plist")));
    if (!launch(path))
      return false;
    return waitUntil([this] { return call()->isVoiceOverUsbEnabled() && call()->isSimReady(); });
  }
  bool control(const char *method, const QVariantList &args = {}) {
    return backend->control(QLatin1String(method), args).value(0).toBool();
  }
  // The modem's callers as "number:state" (0 active, 1 held, 4 ringing, 5 waiting), sorted.
  QStringList line() const {
    const QList<SimCaller> list = calltest::callersOf(*backend);
    QStringList out;
    for (const SimCaller &c : list)
      out << c.number + QLatin1Char(':') + QString::number(c.state);
    out.sort();
    return out;
  }
  QString tabShown() const {
    return parts.tabs && parts.tabs->currentWidget() ? parts.tabs->currentWidget()->objectName() : QString();
  }
};

// Each road puts the page out of reach its own way, then a call rings: the tip shows it with
// Answer and Hang up (nothing else comes forward); answered there, the tip stays with the call
// "In use" and its Hang up, which ends it.
TEST_F(OutOfReachCalls, ACallIsShownAnsweredAndEndedInTheTipInEveryWindowModel) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  QWidget *complete = main()->wndCompleteMain_;
  ASSERT_NE(complete, nullptr);
  ASSERT_NE(main()->wndSimpleMain_, nullptr);
  struct Road {
    const char *what;
    std::function<void()> away;
    std::function<void()> back;
  };
  std::unique_ptr<QMessageBox> question;
  const QList<Road> roads{
      {"the simple window in use",
       [&] {
         MainController::centreAndShow(complete);
         // The zoom button switches to the simple window, as the user would.
         main()->windowWillUseStandardFrame(complete, QRect());
         ASSERT_TRUE(main()->wndSimpleMain_->isVisible());
         ASSERT_FALSE(complete->isVisible());
       },
       [&] { main()->windowWillUseStandardFrame(main()->wndSimpleMain_, QRect()); }},
      {"the main window minimised",
       [&] {
         complete->show();
         complete->showMinimized();
         ASSERT_TRUE(waitUntil([&] { return complete->isMinimized(); }));
       },
       [&] { complete->showNormal(); }},
      {"a question open",
       [&] {
         complete->show();
         question = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Delete"),
                                                  QStringLiteral("Delete the records?"),
                                                  QMessageBox::Ok | QMessageBox::Cancel, complete);
         question->setWindowModality(Qt::ApplicationModal);
         question->show();
         ASSERT_TRUE(waitUntil([] { return QGuiApplication::modalWindow() != nullptr; }));
       },
       [&] { question.reset(); }},
  };
  int calls = 0;
  for (const Road &road : roads) {
    SCOPED_TRACE(road.what);
    road.away();
    ASSERT_FALSE(HasFatalFailure());
    const QString tabBefore = tabShown();
    const QString number = QStringLiteral("55507%1").arg(40 + calls++);
    ASSERT_TRUE(control("Ring", {number}));
    ASSERT_TRUE(waitUntil([&] { return tip()->isVisible() && tip()->answer->isVisible(); }))
        << "the ringing call shows nowhere";
    EXPECT_EQ(tip()->number->text(), number);
    EXPECT_TRUE(tip()->answer->isEnabled());
    EXPECT_TRUE(tip()->hangup->isEnabled());
    EXPECT_EQ(tabShown(), tabBefore) << "no page turns behind the user's back";

    tip()->answer->click();
    ASSERT_TRUE(waitUntil([&] { return line() == QStringList{number + QStringLiteral(":0")}; }));
    ASSERT_TRUE(waitUntil([&] { return call()->callStage() == CompoundCallController::kActive; }));
    EXPECT_TRUE(tip()->isVisible()) << "answered, the call would show nowhere";
    EXPECT_EQ(tip()->title->text(), reachWord("In use"));
    EXPECT_EQ(tip()->number->text(), number);
    EXPECT_FALSE(tip()->answer->isEnabled());
    ASSERT_TRUE(tip()->hangup->isVisible() && tip()->hangup->isEnabled());

    tip()->hangup->click();
    ASSERT_TRUE(waitUntil([&] { return line().isEmpty() && call()->callStage() == 0; })) << "the tip's Hang up";
    EXPECT_FALSE(tip()->isVisible());
    road.back();
  }
}

// A note that goes by itself stays while the pointer is on it (a click there would fall on what
// lies below once it went), and goes once the pointer leaves.
TEST_F(OutOfReachCalls, TheCallEndedNoteWaitsWhileThePointerIsOnIt) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->show();
  CallEndSheet *note = page()->endSheet;
  const QString number = QStringLiteral("5550760");
  ASSERT_TRUE(control("Ring", {number}));
  ASSERT_TRUE(waitUntil([&] { return call()->callStage() == CompoundCallController::kIncoming; }));
  ASSERT_TRUE(control("RemoteHangup", {0}));
  ASSERT_TRUE(waitUntil([&] { return note->isVisible(); }));
  QCursor::setPos(note->frameGeometry().center());
  ASSERT_TRUE(waitUntil([&] { return call()->endNoteCloseIntervalMs() == CompoundCallController::kPointerRecheckMs; }))
      << "the note's time ran out";
  EXPECT_TRUE(note->isVisible()) << "it went from under the pointer";
  QCursor::setPos(note->frameGeometry().bottomRight() + QPoint(200, 200));
  EXPECT_TRUE(waitUntil([&] { return !note->isVisible(); }));
}

// The note of a call that ended goes while the next call rings: the plug-in's box keeps that
// call's number.
TEST_F(OutOfReachCalls, ThePlugInsNumberIsTheRingingCallsWhenTheNoteOfTheCallBeforeGoes) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->show();
  auto *box = page()->findChild<QLineEdit *>(QStringLiteral("CallBundleNumber"));
  ASSERT_NE(box, nullptr);
  CallEndSheet *note = page()->endSheet;
  ASSERT_TRUE(control("Ring", {QStringLiteral("5550771")}));
  ASSERT_TRUE(waitUntil([&] { return call()->callStage() == CompoundCallController::kIncoming; }));
  ASSERT_TRUE(control("RemoteHangup", {0}));
  ASSERT_TRUE(waitUntil([&] { return note->isVisible() && call()->callStage() == 0; }));
  const QString next = QStringLiteral("5550772");
  ASSERT_TRUE(control("Ring", {next}));
  ASSERT_TRUE(waitUntil([&] { return call()->callStage() == CompoundCallController::kIncoming; }));
  ASSERT_TRUE(note->isVisible()) << "the note went before the next call rang";
  ASSERT_TRUE(waitUntil([&] { return !note->isVisible(); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(box->text(), next);
  page()->hangup->click();
  ASSERT_TRUE(waitUntil([&] { return line().isEmpty() && call()->callStage() == 0; }));
}

class OutOfReachMultiCall : public OutOfReachCalls {
protected:
  bool multiCall() const override { return true; }
};

// Several callers: the tip holds the second call; a third caller that rings while the page is
// out of reach leaves the tip on its call, and the tip's Hang up ends the call it shows.
TEST_F(OutOfReachMultiCall, AThirdCallerNeverTakesTheTipsNumber) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  parts.window->show();
  const QString A = QStringLiteral("5550110"), B = QStringLiteral("5550211"), C = QStringLiteral("5550312");
  page()->dialNumber->setText(A);
  page()->dial->click();
  ASSERT_TRUE(waitUntil([&] { return line().size() == 1; }));
  ASSERT_TRUE(control("RemoteAnswer"));
  ASSERT_TRUE(waitUntil([&] { return line() == QStringList{A + QStringLiteral(":0")}; }));
  ASSERT_TRUE(waitUntil([&] { return call()->callStage() == CompoundCallController::kActive; }));
  ASSERT_TRUE(control("Ring", {B}));
  ASSERT_TRUE(waitUntil([&] { return tip()->isVisible() && tip()->number->text() == B && tip()->answer->isEnabled(); }))
      << tip()->isVisible() << " " << tip()->number->text().toStdString() << " " << tip()->answer->isEnabled() << " "
      << call()->callStage();
  tip()->answer->click();
  ASSERT_TRUE(waitUntil([&] { return line() == QStringList({A + QStringLiteral(":1"), B + QStringLiteral(":0")}); }));

  QMessageBox question(QMessageBox::Question, QStringLiteral("Delete"), QStringLiteral("Delete the records?"),
                       QMessageBox::Ok | QMessageBox::Cancel, parts.window);
  question.setWindowModality(Qt::ApplicationModal);
  question.show();
  ASSERT_TRUE(waitUntil([] { return QGuiApplication::modalWindow() != nullptr; }));
  ASSERT_TRUE(control("Ring", {C}));
  ASSERT_TRUE(waitUntil([&] { return line().size() == 3; }));
  ASSERT_TRUE(waitUntil([&] { return call()->callStage() == CompoundCallController::kWaiting; }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(tip()->number->text(), B) << "the third caller took the tip of the second";
  tip()->hangup->click();
  ASSERT_TRUE(waitUntil([&] { return line().size() == 2; }));
  EXPECT_EQ(line(), QStringList({A + QStringLiteral(":1"), C + QStringLiteral(":5")}))
      << "the tip's Hang up ended another call than the one it showed";
  question.reject();
  page()->hangup->click();
  ASSERT_TRUE(waitUntil([&] { return line().isEmpty() && call()->callStage() == 0; }));
}

} // namespace
