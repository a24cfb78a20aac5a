#include "AlertKinds.h"
#include "ControllerFixture.h"
#include "FilePanels.h"
#include "ModalQuestions.h"
#include "NSButtonExt.h"
#include "NotificationTables.h"
#include "QELAlertPanel.h"
#include "QELUIManager.h"
#include "TestSupport.h"
#include "TextFormats.h"
#include "ThreeWayQuestion.h"
#include "TokenListReader.h"
#include "WindowManners.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace {

using AlertTest = ControllerFixture;

void postDeviceRemoved() {
  NotificationCenter::defaultCenter().postNotificationName(kDeviceRemoved);
}

// Runs `action` on the modal question once it is up.
void whenQuestionIsUp(const std::function<void(QWidget *)> &action) {
  // Owned by the application: a question that never comes (the test failed, or ended another
  // way) leaves no timer behind for the leak check.
  auto *poll = new QTimer(qApp);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, action] {
    if (QWidget *modal = QApplication::activeModalWidget()) {
      poll->stop();
      poll->deleteLater();
      action(modal);
    }
  });
  poll->start();
}

void clickButton(QWidget *dialog, const QString &text) {
  for (QPushButton *b : dialog->findChildren<QPushButton *>())
    if (b->text() == text && b->isVisible()) {
      b->click();
      return;
    }
  ADD_FAILURE() << "no button " << text.toStdString();
}

// A key pressed on the question.
std::function<void(QWidget *)> pressing(Qt::Key k) {
  return [k](QWidget *w) { QTest::keyClick(w, k); };
}

// The keys and buttons every alert answers alike: Return gives the default button; Esc and the
// close button the question's Esc answer; a click on the alternate button gives it.
struct EscapeCase {
  const char *name;
  AlertEscape escape;
  std::function<void(QWidget *)> act;
  int expected;
};
std::vector<EscapeCase> escapeCases() {
  return {
      {"Return", AlertEscape::Default, pressing(Qt::Key_Return), 1},
      {"Esc keeps", AlertEscape::Default, pressing(Qt::Key_Escape), 1},
      {"close keeps", AlertEscape::Default, [](QWidget *w) { w->close(); }, 1},
      {"Discard", AlertEscape::Default, [](QWidget *w) { clickButton(w, "Discard"); }, 0},
      {"Esc declines", AlertEscape::Alternate, pressing(Qt::Key_Escape), 0},
  };
}

TEST_F(AlertTest, ScriptAnswersEveryQuestionAndSeesItsTexts) {
  ScriptedAnswers script({1, 0, 7});
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Disconnect?", "OK", "Cancel"), 1);
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Disconnect?", "OK", "Cancel"), 0);
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Odd script", "OK", "Cancel"), 0); // never a third value
  EXPECT_EQ(NSRunAlertPanelExt("Tips", "Done", "OK"), 1);                    // fallback
  ASSERT_EQ(script.asked().size(), 4);
  EXPECT_EQ(script.asked()[0].kind, "systemAlert");
  EXPECT_EQ(script.asked()[0].message, "Disconnect?");
  EXPECT_EQ(script.asked()[0].alternateButton, "Cancel");
  EXPECT_TRUE(script.asked()[3].alternateButton.isNull());
}

// A script replaced by assignment goes after its successor installed itself: the successor's
// answers stay, or the next question would open a real window and wait for a click forever.
TEST_F(AlertTest, AScriptReplacedByAnotherLeavesTheNewOneAnswering) {
  auto script = std::make_unique<ScriptedAnswers>(QList<int>{1});
  script = std::make_unique<ScriptedAnswers>(QList<int>{0});
  EXPECT_TRUE(ModalQuestions::hasResponder());
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Delete?", "OK", "Cancel"), 0);
  script.reset();
  EXPECT_FALSE(ModalQuestions::hasResponder());
}

TEST_F(AlertTest, WithoutAlternateButtonTheAnswerIsAlwaysDefault) {
  ScriptedAnswers script(QList<int>{0});
  EXPECT_EQ(NSRunAlertPanelExt("Tips", "Saved", "OK"), 1);
}

// A script's Esc answers what the window's Esc would: the alternate button, or the default one
// for a question whose alternate throws work away.
TEST_F(AlertTest, AScriptedEscAnswersTheQuestionsOwnEscAnswer) {
  ScriptedAnswers script(
      QList<int>{ModalQuestions::kEscapeKey, ModalQuestions::kEscapeKey, ModalQuestions::kEscapeKey});
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Close?", "Keep", "Discard"), 0);
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Close?", "Keep", "Discard", AlertEscape::Default), 1);
  int answer = -1;
  NSBeginAlertPanelExt(
      "Warning", "Close?", "Keep", "Discard", [&](int a, bool) { answer = a; }, AlertEscape::Default);
  EXPECT_EQ(answer, 1);
  ASSERT_EQ(script.asked().size(), 3);
  EXPECT_EQ(script.asked()[0].escapeAnswer, 0);
  EXPECT_EQ(script.asked()[1].escapeAnswer, 1);
}

// The system's alert, with keys: Return gives the default button; Esc and the close button the
// question's Esc answer; only a click on the alternate button gives it when Esc keeps.
TEST_F(AlertTest, TheSystemAlertsEscAndCloseButtonGiveTheQuestionsEscAnswer) {
  const std::vector<EscapeCase> cases = escapeCases();
  for (const EscapeCase &c : cases) {
    SCOPED_TRACE(c.name);
    whenQuestionIsUp(c.act);
    EXPECT_EQ(runSystemAlertPanel("Warning", "Close the editor?", "Keep", "Discard", c.escape), c.expected);
    int answer = -1;
    whenQuestionIsUp(c.act);
    beginSystemAlertPanel(
        "Warning", "Close the editor?", "Keep", "Discard", [&](int a, bool) { answer = a; }, c.escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer != -1; }));
    EXPECT_EQ(answer, c.expected);
  }
}

// An alert comes up over the active window, which may be one on its way out (a box that deletes
// itself on close). When that window is deleted while the alert waits, it takes the alert along:
// the waiting call answers as a close of the alert would, and frees nothing it does not own. The
// file panel sits over a window that may go the same way.
TEST_F(AlertTest, AnAlertOverAWindowDeletedWhileItWaitsGoesWithIt) {
  struct Case {
    const char *name;
    std::function<void()> ask;
    int expected; // the answer of the alert's close; -1 for the file panel
  };
  int answer = -1;
  QString path = QStringLiteral("untouched");
  const QList<Case> cases = {
      {"system alert keeps",
       [&] { answer = runSystemAlertPanel("Warning", "Close the editor?", "Keep", "Discard", AlertEscape::Default); },
       1},
      {"system alert declines",
       [&] { answer = runSystemAlertPanel("Warning", "Close the editor?", "Keep", "Discard", AlertEscape::Alternate); },
       0},
      {"three-way question",
       [&] { answer = ThreeWayQuestion::ask("Warning", "Close the editor?", "Save", "Discard", "Cancel"); },
       ThreeWayQuestion::kThirdAnswer},
      {"file panel",
       [&] {
         path = FilePanels::run({QStringLiteral("openPanel"), false, QStringLiteral("plist"), QString()},
                                QApplication::activeWindow(), FilePanelOptions());
       },
       -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *closing = new QDialog;
    closing->setAttribute(Qt::WA_DeleteOnClose);
    closing->show();
    closing->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(closing, testsupport::kBusyCeilingMs));
    const QPointer<QDialog> window(closing);
    bool overTheWindow = false;
    whenQuestionIsUp([&](QWidget *question) {
      overTheWindow = question->parentWidget() == window;
      window->close();
    });
    answer = -1;
    c.ask();
    EXPECT_EQ(answer, c.expected);
    EXPECT_TRUE(overTheWindow);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  EXPECT_EQ(path, QString()) << "the panel that went chose nothing";
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
}

// A window answered and hidden may still be named the active one: the platform tells its
// activation after the answer hid it. A question asked then is not made over it, or the window's
// deletion (it was on its way out) would take the question along, answered as closed, with the
// user's click never reaching it.
TEST_F(AlertTest, AQuestionIsNotMadeOverAHiddenWindowStillNamedActive) {
  struct Case {
    const char *name;
    std::function<int()> ask;
  };
  const QList<Case> cases = {
      {"system alert",
       [] { return runSystemAlertPanel("Warning", "Close the editor?", "Keep", "Discard", AlertEscape::Default); }},
      {"system alert without waiting",
       [] {
         int answer = -1;
         beginSystemAlertPanel(
             "Warning", "Close the editor?", "Keep", "Discard", [&](int a, bool) { answer = a; }, AlertEscape::Default);
         EXPECT_TRUE(testsupport::waitUntil([&] { return answer != -1; }));
         return answer;
       }},
      {"three-way question",
       [] { return ThreeWayQuestion::ask("Warning", "Close the editor?", "Save", "Discard", "Cancel"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *answered = new QDialog;
    const QPointer<QDialog> window(answered);
    answered->show();
    answered->activateWindow();
    answered->done(QDialog::Accepted);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == answered; }))
        << "the platform names the hidden window active";
    answered->deleteLater();
    bool overTheHiddenWindow = true;
    whenQuestionIsUp([&, hidden = static_cast<QWidget *>(answered)](QWidget *question) {
      overTheHiddenWindow = question->parentWidget() == hidden;
      clickButton(question, "Discard");
    });
    EXPECT_EQ(c.ask(), ModalQuestions::kAlternateAnswer) << "the click reached the question";
    EXPECT_FALSE(overTheHiddenWindow);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
  }
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
}

TEST_F(AlertTest, PanelWhoseSkinLacksTheWindowFallsBackToTheSystemAlert) {
  QELAlertPanel *panel = QELAlertPanel::create();
  EXPECT_EQ(QELAlertPanel::create(), panel);
  EXPECT_EQ(QELAlertPanel::shareAlertPanel(), panel);
  panel->awakeFromNib();
  ScriptedAnswers script({0, 1});
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "m", "OK", "Cancel"), 0);
  EXPECT_EQ(panel->runAlertPanelTitle("Warning", "m", "OK", "Cancel"), 1);
  for (const ModalQuestion &q : script.asked())
    EXPECT_EQ(q.kind, "systemAlert");
  delete panel;
  EXPECT_EQ(QELAlertPanel::shareAlertPanel(), nullptr);
}

TEST_F(AlertTest, SystemAlertAnswersTheClickedButton) {
  struct Case {
    QString click;
    int answer;
  };
  for (const Case &c : QList<Case>{{"Connect", 1}, {"Later", 0}}) {
    whenQuestionIsUp([&](QWidget *w) { clickButton(w, c.click); });
    EXPECT_EQ(NSRunAlertPanelExt("Warning", "Connect now?", "Connect", "Later"), c.answer);
  }
}

TEST_F(AlertTest, DeviceRemovalClosesTheAlertWithTheAlternateAnswer) {
  for (const QString &alternate : {QStringLiteral("Cancel"), QString()}) {
    whenQuestionIsUp([](QWidget *) { postDeviceRemoved(); });
    EXPECT_EQ(NSRunAlertPanelExt("Warning", "Keep the device?", "OK", alternate), 0);
    EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(AlertTest, DeviceRemovalClosesNestedDialogsInnermostFirst) {
  QDialog outer, inner;
  QList<QString> closed;
  QObject::connect(&outer, &QDialog::finished, [&] { closed << "outer"; });
  QObject::connect(&inner, &QDialog::finished, [&] { closed << "inner"; });
  int innerAnswer = -1;
  whenQuestionIsUp([&](QWidget *) {
    whenQuestionIsUp([](QWidget *) { postDeviceRemoved(); });
    innerAnswer = ModalQuestions::runDialog(&inner, {"inner", "", "", "OK", "Cancel"});
  });
  bool removed = false;
  EXPECT_EQ(ModalQuestions::runDialog(&outer, {"outer", "", "", "OK", "Cancel"}, &removed), 0);
  EXPECT_TRUE(removed);
  EXPECT_EQ(innerAnswer, 0);
  EXPECT_EQ(closed, QList<QString>({"inner", "outer"}));
}

TEST_F(AlertTest, DeviceRemovalWhileTheScriptAnswersStillDeclines) {
  ScriptedAnswers script([](const ModalQuestion &) {
    postDeviceRemoved();
    return 1;
  });
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "m", "OK", "Cancel"), 0);
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "m", "OK"), 0);
  // Outside a question the removal changes nothing.
  postDeviceRemoved();
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
}

TEST_F(AlertTest, DialogResultsPassThroughTheLayer) {
  QDialog dialog;
  whenQuestionIsUp([](QWidget *w) { static_cast<QDialog *>(w)->done(5); });
  EXPECT_EQ(ModalQuestions::runDialog(&dialog, {"custom", "", "", "", ""}), 5);
  EXPECT_EQ(ModalQuestions::runDialog(nullptr, {"none", "", "", "", ""}), 0);
  ScriptedAnswers script({3});
  EXPECT_EQ(ModalQuestions::runDialog(&dialog, {"custom", "t", "m", "", ""}), 3);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(AlertTest, AnAlertThatDoesNotWaitAnswersLaterAndClosesOnRemoval) {
  QList<std::pair<int, bool>> answers;
  const auto record = [&](int answer, bool removed) { answers.append({answer, removed}); };
  NSBeginAlertPanelExt("Warning", "Device not detected!", "OK", QString(), record);
  QWidget *box = QApplication::activeModalWidget();
  ASSERT_NE(box, nullptr); // up, and the caller already went on
  EXPECT_TRUE(answers.isEmpty());
  // The same alert again while it is up: not shown, never answered.
  const int dropped = ModalQuestions::droppedCount();
  NSBeginAlertPanelExt("Warning", "Device not detected!", "OK", QString(), record);
  EXPECT_EQ(ModalQuestions::droppedCount(), dropped + 1);
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 1);
  clickButton(box, "OK");
  ASSERT_TRUE(testsupport::waitUntil([&] { return !answers.isEmpty(); }));
  EXPECT_EQ(answers, (QList<std::pair<int, bool>>{{1, false}}));

  NSBeginAlertPanelExt("Warning", "Keep it?", "OK", "Cancel", record);
  postDeviceRemoved();
  EXPECT_EQ(answers.last(), std::make_pair(0, true));
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
  EXPECT_TRUE(testsupport::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
}

TEST_F(AlertTest, ADialogDestroyedWhileTheProgramEndsAnswersNothing) {
  // Outside a teardown, a dialog destroyed while open answers as declined.
  int answers = 0, lastAnswer = -1;
  auto *dialog = new QDialog;
  ASSERT_TRUE(ModalQuestions::open(dialog, {QStringLiteral("alert"), "Warning", "Invalid card", "OK", QString()},
                                   [&](int answer, bool) {
                                     ++answers;
                                     lastAnswer = answer;
                                   }));
  delete dialog;
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(lastAnswer, 0);

  // While the program ends, neither the window's destruction nor its closing answers: the
  // handlers would reach controllers that are going. The question is forgotten all the same.
  for (const bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    answers = 0;
    auto *open = new QDialog;
    ASSERT_TRUE(ModalQuestions::open(open, {QStringLiteral("alert"), "Warning", "Invalid card", "OK", QString()},
                                     [&](int, bool) { ++answers; }));
    ModalQuestions::beginTeardown();
    ModalQuestions::beginTeardown(); // twice is harmless
    EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
    if (destroy) {
      delete open;
    } else {
      open->done(1);
      delete open;
    }
    // Nothing new opens either.
    auto *late = new QDialog;
    EXPECT_FALSE(ModalQuestions::open(late, {QStringLiteral("alert"), "Warning", "Late", "OK", QString()},
                                      [&](int, bool) { ++answers; }));
    delete late;
    ModalQuestions::endTeardown();
    EXPECT_EQ(answers, 0);
  }
}

TEST_F(AlertTest, TheSameQuestionIsNotAskedTwiceAtOnce) {
  int inner = -1, innerOther = -1;
  whenQuestionIsUp([&](QWidget *outer) {
    // The same question nested inside itself answers 0 at once; another one is asked.
    inner = NSRunAlertPanelExt("Warning", "Close the software?", "OK", "Cancel");
    whenQuestionIsUp([](QWidget *w) { clickButton(w, "Yes"); });
    innerOther = NSRunAlertPanelExt("Warning", "Something else?", "Yes", "No");
    clickButton(outer, "OK");
  });
  const int dropped = ModalQuestions::droppedCount();
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Close the software?", "OK", "Cancel"), 1);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(innerOther, 1);
  EXPECT_EQ(ModalQuestions::droppedCount(), dropped + 1);
  // A script answers in turn: nothing is open between its answers, so nothing is dropped.
  ScriptedAnswers script({1, 1});
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Close the software?", "OK", "Cancel"), 1);
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Close the software?", "OK", "Cancel"), 1);
  EXPECT_EQ(ModalQuestions::droppedCount(), dropped + 1);
}

} // namespace

namespace {

class SkinnedAlertTest : public ControllerFixture {
protected:
  std::unique_ptr<QELUIManager> skin;
  QELAlertPanel *panel = nullptr;
  void SetUp() override {
    ControllerFixture::SetUp();
    skin = makeSkin({{"wndQELAlertPanel", QVariantMap()}, {"btnAlertOK", QVariantMap()}});
    panel = QELAlertPanel::create();
    panel->qelSkinManager = skin.get();
    panel->awakeFromNib();
  }
  void TearDown() override {
    delete panel;
    ControllerFixture::TearDown();
  }
};

TEST_F(SkinnedAlertTest, SkinnedPanelAnswersItsButtonsAndReusesItsWindow) {
  EXPECT_EQ(skin->controllerByKey("wndQELAlertPanel"), panel->window());
  EXPECT_EQ(skin->controllerByKey("btnAlertOK"), panel->okButton());
  {
    ScriptedAnswers script(QList<int>{0});
    EXPECT_EQ(NSRunAlertPanelExt("Warning", "m", "OK", "Cancel"), 0);
    EXPECT_EQ(script.asked().first().kind, "alert");
  }
  whenQuestionIsUp([this](QWidget *w) {
    EXPECT_EQ(w, panel->window());
    EXPECT_EQ(panel->messageLabel()->text(), "Roaming costs extra");
    clickButton(w, "Go on");
  });
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Roaming costs extra", "Go on", "Stop"), 1);

  whenQuestionIsUp([this](QWidget *w) {
    EXPECT_FALSE(panel->cancelButton()->isVisible());
    clickButton(w, "OK");
  });
  EXPECT_EQ(NSRunAlertPanelExt("Tips", "Saved", "OK"), 1);

  whenQuestionIsUp([this](QWidget *w) {
    EXPECT_TRUE(panel->cancelButton()->isVisible()); // visible again
    EXPECT_EQ(panel->cancelButton()->text(), "Stop");
    clickButton(w, "Stop");
  });
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Again?", "Go on", "Stop"), 0);
}

// The skinned panel, with keys: Return gives the default button; Esc and closing give the
// question's Esc answer (the alternate unless the question keeps its work on Esc).
TEST_F(SkinnedAlertTest, ThePanelsEscAndCloseGiveTheQuestionsEscAnswer) {
  std::vector<EscapeCase> cases = escapeCases();
  cases.push_back({"Esc after a keeping question", AlertEscape::Alternate, pressing(Qt::Key_Escape), 0});
  for (const EscapeCase &c : cases) {
    SCOPED_TRACE(c.name);
    whenQuestionIsUp([&](QWidget *w) {
      EXPECT_EQ(w, panel->window());
      c.act(w);
    });
    EXPECT_EQ(NSRunAlertPanelExt("Warning", "Close the editor?", "Keep", "Discard", c.escape), c.expected);
    int answer = -1;
    NSBeginAlertPanelExt(
        "Warning", "Close the editor?", "Keep", "Discard", [&](int a, bool) { answer = a; }, c.escape);
    ASSERT_TRUE(panel->window()->isVisible());
    c.act(panel->window());
    EXPECT_EQ(answer, c.expected);
  }
}

// A notice of a failure shows the critical icon over the skin's information picture, whatever
// its title; a plain notice keeps the picture.
TEST_F(SkinnedAlertTest, AFailureNoticeShowsTheCriticalIcon) {
  struct Case {
    const char *title, *message;
    bool iconShown;
    QMessageBox::Icon kind;
  };
  for (const Case c : {Case{"", "The operation failed!", true, QMessageBox::Critical},
                       Case{"Tips", "The network search failed.", true, QMessageBox::Critical},
                       Case{"Tips", "Saved", false, QMessageBox::Information}}) {
    SCOPED_TRACE(c.message);
    whenQuestionIsUp([this, c](QWidget *w) {
      auto *icon = panel->window()->findChild<QLabel *>(QStringLiteral("alertKindIcon"));
      EXPECT_NE(icon, nullptr);
      if (icon) {
        EXPECT_EQ(icon->isVisible(), c.iconShown);
        EXPECT_EQ(icon->property("alertKind").toInt(), int(c.kind));
      }
      clickButton(w, "OK");
    });
    EXPECT_EQ(NSRunAlertPanelExt(QLatin1String(c.title), QLatin1String(c.message), "OK"), 1);
  }
}

TEST_F(SkinnedAlertTest, AnAlertWhileThePanelIsUpGetsASkinnedWindowOfItsOwn) {
  QList<QString> answered;
  NSBeginAlertPanelExt("Warning", "First", "OK", QString(), [&](int, bool) { answered << "First"; });
  ASSERT_TRUE(panel->window()->isVisible());
  NSBeginAlertPanelExt("Warning", "Second", "OK", "Cancel",
                       [&](int a, bool) { answered << QString("Second %1").arg(a); });
  QDialog *spare = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w != panel->window() && w->objectName() == "wndQELAlertPanel" && w->isVisible())
      spare = qobject_cast<QDialog *>(w);
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(panel->messageLabel()->text(), "First");
  EXPECT_EQ(spare->findChild<QLabel *>("labelQELAlertPanelMsg")->text(), "Second");
  // Its buttons answer its own question and leave the panel's up.
  clickButton(spare, "Cancel");
  EXPECT_EQ(answered, QList<QString>{"Second 0"});
  EXPECT_TRUE(panel->window()->isVisible());
  clickButton(panel->window(), "OK");
  EXPECT_EQ(answered, (QList<QString>{"Second 0", "First"}));
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
}

// An alert tells what the modem, the SIM or the network said: markup in it is shown as written,
// in the skinned panel and in the system's alert alike.
TEST_F(SkinnedAlertTest, MarkupInAnAlertIsShownAsWritten) {
  const QString said = QStringLiteral("<h1>BIG</h1><img src=\"/nonexistent.png\">");
  struct Case {
    const char *name;
    std::function<int()> ask;
  };
  const QList<Case> cases = {
      {"skinned", [&] { return NSRunAlertPanelExt("Warning", said, "OK"); }},
      {"system", [&] { return runSystemAlertPanel("Warning", said, "OK", QString(), AlertEscape::Default); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bool seen = false;
    whenQuestionIsUp([&](QWidget *w) {
      for (QLabel *label : w->findChildren<QLabel *>())
        if (label->text() == said) {
          seen = true;
          EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
      clickButton(w, "OK");
    });
    EXPECT_EQ(c.ask(), 1);
    EXPECT_TRUE(seen) << "the message is not shown as written";
  }
}

TEST_F(SkinnedAlertTest, DeviceRemovalClosesTheSkinnedPanelWithZero) {
  whenQuestionIsUp([](QWidget *) { postDeviceRemoved(); });
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Keep?", "OK", "Cancel"), 0);
  EXPECT_FALSE(panel->window()->isVisible());
  whenQuestionIsUp([](QWidget *) { postDeviceRemoved(); });
  EXPECT_EQ(NSRunAlertPanelExt("Tips", "Only OK", "OK"), 0);
}

} // namespace

namespace {

TEST_F(ControllerFixture, AlertPanelTakesTheDefaultSkin) {
  QELUIManager skin(config.get());
  ASSERT_TRUE(skin.hasKey("wndQELAlertPanel"));
  QELAlertPanel *panel = QELAlertPanel::create();
  panel->qelSkinManager = &skin;
  panel->awakeFromNib();
  EXPECT_EQ(panel->window()->size(), QSize(400, 176));
  // "Left" 84, "Bottom" 70, "Height" 54 in a 176 high panel.
  EXPECT_EQ(panel->messageLabel()->geometry(), QRect(84, 176 - 70 - 54, 292, 54));
  EXPECT_FALSE(panel->okButton()->image().isNull());
  whenQuestionIsUp([](QWidget *w) { clickButton(w, "Disconnect"); });
  EXPECT_EQ(NSRunAlertPanelExt("Warning", "Disconnect now?", "Disconnect", "Cancel"), 1);
  delete panel;
}

} // namespace

namespace {

// The skinned panel of the shipped skin, shown without waiting, over a window of the program.
class AlertPlaceTest : public ControllerFixture {
protected:
  std::unique_ptr<QELUIManager> skin;
  QELAlertPanel *panel = nullptr;
  QWidget window;
  QRect screen;
  void SetUp() override {
    ControllerFixture::SetUp();
    skin = std::make_unique<QELUIManager>(config.get());
    ASSERT_TRUE(skin->hasKey("wndQELAlertPanel"));
    panel = QELAlertPanel::create();
    panel->qelSkinManager = skin.get();
    panel->awakeFromNib();
    screen = QGuiApplication::primaryScreen()->availableGeometry();
    window.setWindowTitle("Connection Manager");
    window.setGeometry(screen.left() + 20, screen.top() + 30, 500, 360);
    // The program's main window, which alerts sit over when no other window is active.
    WindowManners::install(&window, QStringLiteral("Connection Manager"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  void TearDown() override {
    delete panel;
    window.hide();
    ControllerFixture::TearDown();
  }
  // The shipped English wording of `key`.
  static QString english(const char *key) {
    TokenListReader::Result words;
    EXPECT_TRUE(TokenListReader::readFile(
        testsupport::buildBundlePath() + QStringLiteral("/Resources/English.lproj/LanguageTokenList.txt"), &words));
    return words.table.value(QLatin1String(key));
  }
};

// However long the notice (a kept copy's full path among its words), the panel grows from the
// skin's size until the message fits whole, within the screen, its buttons below the text;
// Return answers the default button.
TEST_F(AlertPlaceTest, ThePanelGrowsUntilItsMessageFitsWhole) {
  const QString kept = QStringLiteral(
      "/home/somebody/.local/share/qel-connection-manager/ModemList/dialRecordData.plist.unreadable-20261212-160512");
  const struct {
    const char *name;
    QString text;
  } cases[] = {
      {"short", QStringLiteral("Saved")},
      {"records too large", fillWordedFormat(english("Dial_RecordsFileTooLarge"), {kept})},
      {"damaged phonebook",
       english("The damaged phonebook file was kept as %1. The phonebook starts empty.").arg(kept)},
      {"path longer than the screen", QStringLiteral("Kept as ") + QString(kept).repeated(4)},
      {"many lines", QStringLiteral("A notice of many words that goes on. ").repeated(30)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.text.isEmpty());
    int answer = -1;
    NSBeginAlertPanelExt("Warning", c.text, "OK", QString(), [&](int a, bool) { answer = a; });
    QDialog *shown = panel->window();
    ASSERT_TRUE(shown->isVisible());
    QLabel *message = panel->messageLabel();
    // Every character is there (break marks aside) and the text fits the label.
    EXPECT_EQ(QString(message->text()).remove(QChar(0x200B)), c.text);
    const QRect room = message->contentsRect();
    const QRect needs = QFontMetrics(message->font())
                            .boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, message->text());
    EXPECT_LE(needs.width(), room.width());
    EXPECT_LE(needs.height(), room.height());
    // The panel stays on the screen; its buttons and message inside it, the buttons below it.
    const QRect frame = shown->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.width() << "x" << frame.height();
    EXPECT_TRUE(shown->rect().contains(message->geometry()));
    EXPECT_TRUE(shown->rect().contains(panel->okButton()->geometry()));
    EXPECT_GE(panel->okButton()->y(), message->geometry().bottom());
    if (QLatin1String(c.name) == QLatin1String("short")) {
      EXPECT_EQ(shown->size(), QSize(400, 176)) << "the skin's size";
    }
    QTest::keyClick(shown, Qt::Key_Return);
    EXPECT_EQ(answer, 1);
    EXPECT_FALSE(shown->isVisible());
  }
}

// The panel comes up over the window it speaks for, wherever that window was moved, and takes
// the picture's shape: outside its rounded corners nothing is drawn, with or without a
// compositor. Escape answers the alternate button.
TEST_F(AlertPlaceTest, ThePanelSitsOverItsWindowAndTakesThePicturesShape) {
  const QPoint places[] = {window.pos(), QPoint(screen.right() - 520, screen.bottom() - 380)};
  for (const QPoint &at : places) {
    window.move(at);
    QCoreApplication::processEvents();
    int answer = -1;
    NSBeginAlertPanelExt("Warning", "Disconnect now?", "Disconnect", "Cancel", [&](int a, bool) { answer = a; });
    QDialog *shown = panel->window();
    ASSERT_TRUE(shown->isVisible());
    const QPoint centre = shown->frameGeometry().center(), over = window.frameGeometry().center();
    EXPECT_LE((centre - over).manhattanLength(), 4)
        << centre.x() << "," << centre.y() << " over " << over.x() << "," << over.y();
    const QRegion shape = shown->mask();
    EXPECT_FALSE(shape.isEmpty());
    EXPECT_TRUE(shape.contains(shown->rect().center()));
    for (const QPoint &corner : {QPoint(0, 0), QPoint(shown->width() - 1, 0), QPoint(0, shown->height() - 1),
                                 QPoint(shown->width() - 1, shown->height() - 1)})
      EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
    QTest::keyClick(shown, Qt::Key_Escape);
    EXPECT_EQ(answer, 0);
  }
  // A grown panel's shape follows its size.
  NSBeginAlertPanelExt("Warning", QStringLiteral("Many words in a row. ").repeated(40), "OK");
  QDialog *shown = panel->window();
  ASSERT_GT(shown->height(), 176);
  EXPECT_TRUE(shown->mask().contains(QPoint(shown->width() - 12, shown->height() - 12)));
  EXPECT_FALSE(shown->mask().contains(QPoint(shown->width() - 1, shown->height() - 1)));
  QTest::keyClick(shown, Qt::Key_Return);
}

} // namespace

namespace {

// One rule titles every notice by its kind, in both shipped languages: the "Warning!" of the
// delete questions, the "Warnung!" of a limit notice, a blank or "Tips" title on a failure and
// the "Warning" of a question (the full-disk quit) all give the one title of their kind, and the
// icon the alert shows is that kind's. A title of the alert's own stays.
TEST_F(AlertTest, EveryNoticeIsTitledByItsKindInBothLanguages) {
  struct Case {
    const char *title, *message;
    bool asks;
    const char *titleKey; // null: the caller's title stays
    QMessageBox::Icon icon;
  };
  const Case cases[] = {{"Warning!", "The limit is reached.", false, "Warning", QMessageBox::Warning},
                        {"Warning", "The limit is reached.", false, "Warning", QMessageBox::Warning},
                        {"Warning!", "Delete the message?", true, "Confirm", QMessageBox::Question},
                        {"Warning", "The disk is full. Quit?", true, "Confirm", QMessageBox::Question},
                        {" ", "Are you sure?", true, "Confirm", QMessageBox::Question},
                        {"Tips", "The network search failed.", false, "Error", QMessageBox::Critical},
                        {"", "Settings successful!", false, "Information", QMessageBox::Information},
                        {"Prompt!", "Saved", false, "Information", QMessageBox::Information},
                        {"Update", "A newer version is available.", false, nullptr, QMessageBox::Information},
                        {"About...", "Version 1", false, nullptr, QMessageBox::Information}};
  for (const char *language : {"English", "German"}) {
    ASSERT_TRUE(Word_Globe_Init(testsupport::buildBundlePath() +
                                QStringLiteral("/Resources/%1.lproj/LanguageTokenList.txt").arg(language)));
    for (const Case &c : cases) {
      // Callers write worded titles: "Warnung!" in German.
      const QString given = Map_Name_Item_of_IndexString(QLatin1String(c.title));
      SCOPED_TRACE(std::string(language) + ": " + c.title + " / " + c.message);
      ScriptedAnswers script;
      NSRunAlertPanelExt(given, QLatin1String(c.message), "OK", c.asks ? QStringLiteral("Cancel") : QString());
      ASSERT_EQ(script.asked().size(), 1);
      const ModalQuestion &q = script.asked().first();
      EXPECT_EQ(q.title, c.titleKey ? Map_Name_Item_of_IndexString(QLatin1String(c.titleKey)) : given);
      EXPECT_EQ(AlertKinds::iconFor(q.title, q.message, c.asks), c.icon);
    }
  }
  // Every kind's title differs from the others' in both languages.
  EXPECT_EQ(QSet<QString>({Map_Name_Item_of_IndexString("Warning"), Map_Name_Item_of_IndexString("Confirm"),
                           Map_Name_Item_of_IndexString("Error"), Map_Name_Item_of_IndexString("Information")})
                .size(),
            4);
}

// The questions that went to the system's plain message box ("Update Contacts", "Undo", the
// network settings' results) come up in the skinned panel as every other notice does, titled and
// marked by their kind.
TEST_F(SkinnedAlertTest, TheSystemAlertIsTheSkinnedPanelWhenTheSkinHasOne) {
  bool skinned = false;
  QString shownTitle;
  int shownKind = -1;
  whenQuestionIsUp([&](QWidget *w) {
    skinned = w == panel->window() && !qobject_cast<QMessageBox *>(w);
    shownTitle = panel->titleLabel()->text();
    if (auto *icon = panel->window()->findChild<QLabel *>(QStringLiteral("alertKindIcon")))
      shownKind = icon->property("alertKind").toInt();
    clickButton(w, "Yes");
  });
  EXPECT_EQ(
      runSystemAlertPanel(QStringLiteral(" "), "Do you want to update our contacts to the new rules?", "Yes", "No"), 1);
  EXPECT_TRUE(skinned);
  EXPECT_EQ(shownTitle, Map_Name_Item_of_IndexString("Confirm"));
  EXPECT_EQ(shownKind, int(QMessageBox::Question));
  // The one that does not wait as well.
  int answer = -1;
  whenQuestionIsUp([&](QWidget *w) {
    skinned = w == panel->window();
    clickButton(w, "OK");
  });
  beginSystemAlertPanel(QStringLiteral(" "), "Settings successful!", "OK", QString(), [&](int a, bool) { answer = a; });
  EXPECT_TRUE(testsupport::waitUntil([&] { return answer != -1; }));
  EXPECT_TRUE(skinned);
  EXPECT_EQ(answer, 1);
}

} // namespace

namespace {

// Windows opened where nobody placed them open by the main window, inside the screen, and two
// opened at once (two arrival notes) do not stand on one spot: the second steps down and right.
TEST_F(AlertPlaceTest, NotesOpenedTogetherAreNotStackedOnOneSpot) {
  std::vector<std::unique_ptr<QWidget>> notes;
  QList<QPoint> corners;
  for (int i = 0; i < 3; ++i) {
    auto note = std::make_unique<QWidget>(nullptr, Qt::Tool);
    note->resize(320, 150);
    note->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(note.get()));
    corners << note->frameGeometry().topLeft();
    EXPECT_TRUE(note->screen()->availableGeometry().contains(note->frameGeometry()));
    notes.push_back(std::move(note));
  }
  EXPECT_EQ(QSet<QPoint>(corners.cbegin(), corners.cend()).size(), 3) << "stacked on one spot";
  // The rule itself: a place taken steps on, within the screen; at the screen's corner it stays.
  const QRect screen(0, 0, 800, 600);
  EXPECT_EQ(WindowManners::besideOthers(QRect(100, 100, 300, 200), {}, screen).topLeft(), QPoint(100, 100));
  EXPECT_EQ(WindowManners::besideOthers(QRect(100, 100, 300, 200), {QRect(100, 100, 50, 50)}, screen).topLeft(),
            QPoint(128, 128));
  EXPECT_EQ(
      WindowManners::besideOthers(QRect(100, 100, 300, 200), {QRect(100, 100, 5, 5), QRect(128, 128, 5, 5)}, screen)
          .topLeft(),
      QPoint(156, 156));
  EXPECT_EQ(WindowManners::besideOthers(QRect(500, 400, 300, 200), {QRect(500, 400, 5, 5)}, screen).topLeft(),
            QPoint(500, 400));
}

} // namespace
