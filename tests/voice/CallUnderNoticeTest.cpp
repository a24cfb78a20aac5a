// A notice the program shows over the main window asks nothing: a call that rings while it is up
// is answered by a click on the Call page's Answer or on the call's tip, without the notice's OK
// first. A question with two buttons still holds every window.
#include "CallPage.h"
#include "CompoundCallController.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "ModalQuestions.h"
#include "QELAlertPanel.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

using testsupport::waitUntil;

class CallUnderNotice : public ModemWindowFixture {
protected:
  QVariantMap settingsOverrides() const override {
    return {{"Call", QVariantMap{{"SupportMultipleCall", false},
                                 {"SupportCallWait", false},
                                 {"ShowIncomingCallNotify", true},
                                 {"IncomingCallClosetime", 0}}}};
  }
  CompoundCallController *call() const { return g_CompoundCallController; }
  bool control(const char *method, const QVariantList &args = {}) {
    return backend->control(QLatin1String(method), args).value(0).toBool();
  }
  bool stageBecomes(int stage) {
    return waitUntil([this, stage] { return call()->callStage() == stage; });
  }
  // The shown window that says `text`.
  static QDialog *shownWith(const QString &text) {
    for (QWidget *widget : QApplication::allWidgets()) {
      auto *label = qobject_cast<QLabel *>(widget);
      if (label && label->isVisible() && label->text() == text)
        if (auto *dialog = qobject_cast<QDialog *>(label->window()))
          return dialog;
    }
    return nullptr;
  }
};

TEST_F(CallUnderNotice, ARingingCallIsAnsweredWhileANoticeIsUp) {
  struct Case {
    const char *name;
    bool toldBeforeTheRing; // else while it rings
    QPushButton *(*answer)(CompoundCallController *);
  };
  const Case cases[] = {
      {"up before, the page's Answer", true,
       [](CompoundCallController *c) { return static_cast<QPushButton *>(c->page->dial); }},
      {"told while it rings, the tip's Answer", false,
       [](CompoundCallController *c) { return c->page->tipWindow->answer; }},
  };
  if (!launch(QStringLiteral("sim-ready")) ||
      !waitUntil([this] { return call() && call()->isVoiceOverUsbEnabled() && call()->isSimReady(); }))
    GTEST_SKIP() << "no session bus";
  parts.window->resize(800, 547);
  parts.window->show();
  g_MainController->notifyChangeTabViewItem(QStringLiteral("Call"));
  ASSERT_TRUE(waitUntil([this] { return call()->page->isVisible(); }));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Shown as a user meets it, not answered by the script: told as what the modem said is.
    answers.reset();
    const QString said = QStringLiteral("A notice over the Call page (%1)").arg(QLatin1String(c.name));
    int told = -1;
    QPointer<QDialog> notice;
    const auto tell = [&] {
      NSBeginAlertPanelExt(QStringLiteral("Warning"), said, QStringLiteral("OK"), QString(),
                           [&told](int answer, bool) { told = answer; });
      return waitUntil([&] { return (notice = shownWith(said)) != nullptr; });
    };
    if (c.toldBeforeTheRing) {
      ASSERT_TRUE(tell());
      EXPECT_EQ(QApplication::activeModalWidget(), notice.data()) << "a notice holds the windows while nothing rings";
    }
    ASSERT_TRUE(control("Ring", {QStringLiteral("5550300")}));
    ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
    if (!c.toldBeforeTheRing) {
      ASSERT_TRUE(tell());
    }
    QPushButton *answer = c.answer(call());
    ASSERT_TRUE(waitUntil([&] { return notice && notice->isVisible() && answer->isVisible() && answer->isEnabled(); }));
    // A click as the window system brings it, to the button's window: a window a modal one
    // blocks never gets it (a click sent to the widget itself would pass any modality).
    QWidget *window = answer->window();
    ASSERT_NE(window->windowHandle(), nullptr);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, answer->mapTo(window, answer->rect().center()));
    EXPECT_TRUE(stageBecomes(CompoundCallController::kActive)) << "the click did not reach the Answer button";
    // The notice is still there to be read, and its OK still answers it.
    ASSERT_TRUE(notice && notice->isVisible());
    EXPECT_EQ(told, -1);
    notice->done(ModalQuestions::kDefaultAnswer);
    EXPECT_EQ(told, ModalQuestions::kDefaultAnswer);
    answers = std::make_unique<ScriptedAnswers>();
    ASSERT_TRUE(control("RemoteHangup", {0}));
    ASSERT_TRUE(stageBecomes(0));
  }
}

// While it rings a question (two buttons) still holds every window; once the ring has ended, a
// notice holds them again.
TEST_F(CallUnderNotice, QuestionsHoldWhileItRingsAndNoticesOnceItHasEnded) {
  if (!launch(QStringLiteral("sim-ready")) ||
      !waitUntil([this] { return call() && call()->isVoiceOverUsbEnabled() && call()->isSimReady(); }))
    GTEST_SKIP() << "no session bus";
  parts.window->resize(800, 547);
  parts.window->show();
  ASSERT_TRUE(control("Ring", {QStringLiteral("5550300")}));
  ASSERT_TRUE(stageBecomes(CompoundCallController::kIncoming));
  answers.reset();
  struct Told {
    QString text, alternate;
    int answer = -1;
  };
  Told asked{QStringLiteral("A question while it rings"), QStringLiteral("Cancel")};
  Told after{QStringLiteral("A notice after the ring"), QString()};
  const auto tell = [](Told &t) -> QDialog * {
    NSBeginAlertPanelExt(QStringLiteral("Confirm"), t.text, QStringLiteral("OK"), t.alternate,
                         [&t](int answer, bool) { t.answer = answer; });
    QDialog *shown = nullptr;
    waitUntil([&] { return (shown = shownWith(t.text)) != nullptr; });
    return shown;
  };
  QDialog *question = tell(asked);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), question);
  question->done(ModalQuestions::kAlternateAnswer);
  EXPECT_EQ(asked.answer, ModalQuestions::kAlternateAnswer);
  ASSERT_TRUE(control("RemoteHangup", {0}));
  ASSERT_TRUE(stageBecomes(0));
  QDialog *notice = tell(after);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), notice);
  notice->done(ModalQuestions::kDefaultAnswer);
  EXPECT_EQ(after.answer, ModalQuestions::kDefaultAnswer);
}

} // namespace
