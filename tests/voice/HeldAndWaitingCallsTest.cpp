// Two and three callers on one line in single-call mode with call waiting: orders of hold,
// waiting, answer, swap and hang-up, pressed as the user presses them. After every step the page
// and its tip window show each call in the state the modem's caller list gives it, and at the end
// the call log holds each caller once, with its direction, whether it was answered and how long
// it was connected.
#include "CallRecordController.h"
#include "CompoundCallController.h"
#include "MainWindowFixture.h"
#include "ModemCallers.h"
#include "NoWaitingAlertInHandlers.h"
#include "Plist.h"
#include "SimulatorControl.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QDBusArgument>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <map>

namespace {

using testsupport::waitUntil;

QString w(const char *key) {
  return Map_Name_Item_of_IndexString(QLatin1String(key));
}

class HeldAndWaitingCalls : public ModemWindowFixture {
protected:
  NoWaitingAlertInHandlers noWaitingAlerts;

  QVariantMap settingsOverrides() const override {
    return {{"Call", QVariantMap{{"SupportMultipleCall", false}, {"SupportCallWait", true}}}};
  }

  CompoundCallController *call() const { return g_CompoundCallController; }
  CallTipWindow *tip() const { return call()->page->tipWindow; }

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

  // "number:state" of every call on the line, as the modem holds them. A waiting call alone on
  // the line rings as any incoming call does.
  QStringList modemView() const {
    const QList<SimCaller> list = callers();
    QStringList out;
    for (const SimCaller &c : list) {
      QString state;
      switch (c.state) {
      case 0:
        state = QStringLiteral("active");
        break;
      case 1:
        state = QStringLiteral("held");
        break;
      case 2:
      case 3:
        state = QStringLiteral("dialling");
        break;
      case 4:
        state = QStringLiteral("ringing");
        break;
      case 5:
        state = list.size() == 1 ? QStringLiteral("ringing") : QStringLiteral("waiting");
        break;
      default:
        state = QString::number(c.state);
      }
      out << c.number + QLatin1Char(':') + state;
    }
    out.sort();
    return out;
  }

  // The same as the window shows it: the page's call by its number field and status, the tip's
  // call by its number and title. A waiting call is "waiting" only where the tip lets the user
  // answer it.
  QStringList pageView() const {
    const int stage = call()->callStage();
    if (stage == CompoundCallController::kIdle)
      return {};
    const CallPage *page = call()->page;
    QString mainState;
    const QString status = page->dialStatus->text();
    if (stage == CompoundCallController::kIncoming)
      mainState = QStringLiteral("ringing");
    else if (stage == CompoundCallController::kDialling)
      mainState = QStringLiteral("dialling");
    else if (status == w("Status:In use"))
      mainState = QStringLiteral("active");
    else if (status == w("Status:Call holding"))
      mainState = QStringLiteral("held");
    else
      mainState = QStringLiteral("status ") + status;
    QStringList out{page->dialNumber->text() + QLatin1Char(':') + mainState};
    if (stage == CompoundCallController::kWaiting || stage == CompoundCallController::kTwoParties) {
      QString tipState = QStringLiteral("tip hidden");
      if (tip()->isVisible()) {
        const QString title = tip()->title->text();
        if (title == w("Call Waiting"))
          tipState = tip()->answer->isEnabled() ? QStringLiteral("waiting") : QStringLiteral("waiting, no Answer");
        else if (title == w("In use"))
          tipState = QStringLiteral("active");
        else if (title == w("Call holding"))
          tipState = QStringLiteral("held");
        else
          tipState = QStringLiteral("title ") + title;
      }
      out << tip()->number->text() + QLatin1Char(':') + tipState;
    }
    out.sort();
    return out;
  }

  // "type number seconds" of every record in the log file.
  struct Logged {
    QString type, number;
    int seconds = -1;
  };
  QList<Logged> fileRecords() const {
    QVariant root;
    if (g_CallRecordController) // the log is written beside the window
      g_CallRecordController->waitForLogWritten();
    Plist::readFile(dir.filePath(QStringLiteral("ModemList/callRecordData.plist")), &root);
    QList<Logged> out;
    for (const QVariant &v : root.toList()) {
      const QVariantMap r = v.toMap();
      const QStringList hms = r.value("calltime").toString().split(QLatin1Char(':'));
      const int seconds = hms.size() == 3 ? hms[0].toInt() * 3600 + hms[1].toInt() * 60 + hms[2].toInt() : -1;
      out.append({r.value("callType").toString(), r.value("mobilephone").toString(), seconds});
    }
    return out;
  }

  int idOf(const QString &number) const {
    for (const SimCaller &c : callers())
      if (c.number == number)
        return c.id;
    return -1;
  }
};

// One step: what the user or a far end does, and the line it leaves ("number:state", sorted).
struct Step {
  QString what;
  std::function<void()> act;
  QStringList line;
  QString caller = {}; // the number that calls or is called in this step
};

// What each caller went through, as the test saw it: for the bounds of its logged duration.
struct Seen {
  bool outgoing = false;
  bool connected = false;
  qint64 connectedFrom = 0, connectedTo = 0; // the step in which it connected (ms)
  qint64 endedFrom = 0, endedTo = 0;         // the step in which it left the line
  bool there = false;
};

TEST_F(HeldAndWaitingCalls, ThePageFollowsTheModemsCallersAndTheLogTellsEachCallTrue) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  const QString A = QStringLiteral("5550100"), B = QStringLiteral("5550201"), C = QStringLiteral("5550302");
  const auto line = [](std::initializer_list<QString> calls) {
    QStringList l(calls);
    l.sort();
    return l;
  };
  const auto a = [&A](const char *state) { return A + QLatin1Char(':') + QLatin1String(state); };
  const auto b = [&B](const char *state) { return B + QLatin1Char(':') + QLatin1String(state); };
  const auto c = [&C](const char *state) { return C + QLatin1Char(':') + QLatin1String(state); };

  // The common openings.
  const Step dialA{"A is dialled and answers",
                   [&] {
                     call()->page->dialNumber->setText(A);
                     call()->page->dial->click();
                     ASSERT_TRUE(waitUntil([&] { return idOf(A) > 0; }));
                     ASSERT_TRUE(control("RemoteAnswer"));
                   },
                   line({a("active")}), A};
  const auto ring = [&](const QString &number, QStringList after) {
    return Step{number + QStringLiteral(" calls"), [this, number] { ASSERT_TRUE(control("Ring", {number})); },
                std::move(after), number};
  };
  const auto hangsUp = [&](const QString &number, QStringList after) {
    return Step{number + QStringLiteral(" hangs up"),
                [this, number] { ASSERT_TRUE(control("RemoteHangup", {idOf(number)})); }, std::move(after)};
  };
  const auto press = [](const char *what, QPushButton *button, QStringList after) {
    return Step{QLatin1String(what),
                [button] {
                  ASSERT_TRUE(button->isEnabled());
                  button->click();
                },
                std::move(after)};
  };
  QPushButton *pageDial = call()->page->dial;
  QPushButton *pageHangup = call()->page->hangup;
  QPushButton *tipAnswer = tip()->answer;
  QPushButton *tipHangup = tip()->hangup;
  // A up, B answered from the tip, B gone: A is held alone.
  const QList<Step> aHeldAlone{
      dialA,
      ring(B, line({a("active"), b("waiting")})),
      press("the tip's Answer", tipAnswer, line({a("held"), b("active")})),
      hangsUp(B, line({a("held")})),
  };
  const auto then = [](QList<Step> steps, std::initializer_list<Step> more) {
    for (const Step &s : more)
      steps << s;
    return steps;
  };

  struct Road {
    const char *what;
    QList<Step> steps;
  };
  const QList<Road> roads{
      {"held, a third caller answered with the page's Dial and ended from the tip",
       then(aHeldAlone,
            {ring(C, line({a("held"), c("waiting")})),
             press("the page's Dial", pageDial, line({a("held"), c("active")})),
             press("the tip's Hang up", tipHangup, line({a("active")})), press("the page's Hang up", pageHangup, {})})},
      {"held, the third caller answered from the tip, then the page's call ended from the page",
       then(aHeldAlone, {ring(C, line({a("held"), c("waiting")})),
                         press("the tip's Answer", tipAnswer, line({a("held"), c("active")})),
                         press("the page's Dial", pageDial, line({a("active"), c("held")})),
                         press("the page's Hang up", pageHangup, line({c("active")})), hangsUp(C, {})})},
      {"held, the waiting caller refused from the tip, then the held call resumed",
       then(aHeldAlone,
            {ring(C, line({a("held"), c("waiting")})), press("the tip's Hang up", tipHangup, line({a("held")})),
             press("the page's Dial", pageDial, line({a("active")})), hangsUp(A, {})})},
      {"held, the page hangs up its own call: the waiting call rings until it is answered",
       then(aHeldAlone,
            {ring(C, line({a("held"), c("waiting")})), press("the page's Hang up", pageHangup, line({c("ringing")})),
             press("the page's Answer", pageDial, line({c("active")})), hangsUp(C, {})})},
      {"held, the page hangs up its own call, the waiting call answered at once from the page",
       then(aHeldAlone, {ring(C, line({a("held"), c("waiting")})),
                         Step{"the page's Hang up and at once its Answer",
                              [&] {
                                pageHangup->click();
                                ASSERT_TRUE(pageDial->isEnabled());
                                pageDial->click();
                              },
                              line({c("active")})},
                         press("the page's Hang up", pageHangup, {})})},
      {"held, the waiting caller gives up",
       then(aHeldAlone, {ring(C, line({a("held"), c("waiting")})), hangsUp(C, line({a("held")})),
                         press("the page's Hang up", pageHangup, {})})},
      {"held, the held call's far end leaves: the waiting call rings and is answered",
       then(aHeldAlone,
            {ring(C, line({a("held"), c("waiting")})), hangsUp(A, line({c("ringing")})),
             press("the page's Answer", pageDial, line({c("active")})), press("the page's Hang up", pageHangup, {})})},
      {"two parties swapped both ways; a third caller is refused; the held call's far end leaves",
       {dialA, ring(B, line({a("active"), b("waiting")})),
        press("the tip's Answer", tipAnswer, line({a("held"), b("active")})),
        press("the page's Dial", pageDial, line({a("active"), b("held")})),
        press("the tip's Answer", tipAnswer, line({a("held"), b("active")})), ring(C, line({a("held"), b("active")})),
        hangsUp(A, line({b("active")})), press("the page's Hang up", pageHangup, {})}},
      {"two parties, the tip's window closed, the held tip call ended from the tip, then the page's from the page",
       {dialA, ring(B, line({a("active"), b("waiting")})),
        press("the tip's Answer", tipAnswer, line({a("held"), b("active")})),
        Step{"the tip's close button", [this] { tip()->close(); }, line({a("held"), b("active")})},
        press("the page's Dial", pageDial, line({a("active"), b("held")})),
        press("the tip's Hang up", tipHangup, line({a("active")})), press("the page's Hang up", pageHangup, {})}},
      {"two parties, the page's active call hung up: the held tip call comes back",
       {dialA, ring(B, line({a("active"), b("waiting")})),
        press("the tip's Answer", tipAnswer, line({a("held"), b("active")})),
        press("the page's Dial", pageDial, line({a("active"), b("held")})),
        press("the page's Hang up", pageHangup, line({b("active")})), hangsUp(B, {})}},
  };

  QElapsedTimer clock;
  clock.start();
  for (const Road &road : roads) {
    SCOPED_TRACE(road.what);
    const qsizetype loggedBefore = fileRecords().size();
    std::map<QString, Seen> seen;
    seen[A].outgoing = true;
    for (const Step &step : road.steps) {
      SCOPED_TRACE(step.what.toStdString());
      const qint64 before = clock.elapsed();
      step.act();
      if (HasFatalFailure())
        return;
      const bool agree = waitUntil([&] { return modemView() == step.line && pageView() == step.line; });
      ASSERT_TRUE(agree) << "expected " << step.line.join(", ").toStdString() << "; the modem has "
                         << modemView().join(", ").toStdString() << "; the window shows "
                         << pageView().join(", ").toStdString();
      const qint64 after = clock.elapsed();
      for (const QString &number : {A, B, C}) {
        Seen &s = seen[number];
        const bool connectedNow = step.line.contains(number + QStringLiteral(":active")) ||
                                  step.line.contains(number + QStringLiteral(":held"));
        const bool thereNow = std::any_of(step.line.cbegin(), step.line.cend(),
                                          [&number](const QString &l) { return l.startsWith(number + ':'); });
        if (connectedNow && !s.connected) {
          s.connected = true;
          s.connectedFrom = before;
          s.connectedTo = after;
        }
        if (s.there && !thereNow) {
          s.endedFrom = before;
          s.endedTo = after;
        }
        s.there = thereNow;
      }
    }
    ASSERT_EQ(call()->callStage(), CompoundCallController::kIdle);
    EXPECT_FALSE(tip()->isVisible());
    // Each caller of the road once; the ones that never came are not logged.
    ASSERT_TRUE(waitUntil([&] { return fileRecords().size() > loggedBefore; }));
    const QList<Logged> logged = fileRecords().mid(loggedBefore);
    QStringList numbers;
    for (const Logged &l : logged)
      numbers << l.number;
    numbers.sort();
    QStringList came;
    for (const Step &step : road.steps)
      if (!step.caller.isEmpty())
        came << step.caller;
    came.sort();
    ASSERT_EQ(numbers, came);
    for (const Logged &l : logged) {
      SCOPED_TRACE(l.number.toStdString());
      const Seen &s = seen[l.number];
      const QString type = s.outgoing    ? QStringLiteral("dialedCall")
                           : s.connected ? QStringLiteral("recivedCall")
                                         : QStringLiteral("missedCall");
      EXPECT_EQ(l.type, type);
      if (!s.connected) {
        EXPECT_EQ(l.seconds, 0);
        continue;
      }
      // Whole seconds on both ends: one more or less than the span the test saw.
      const qint64 shortest = (s.endedFrom - s.connectedTo) / 1000 - 1;
      const qint64 longest = (s.endedTo - s.connectedFrom) / 1000 + 1;
      EXPECT_GE(l.seconds, shortest);
      EXPECT_LE(l.seconds, longest);
    }
  }
}

// Several calls (multi-call) with call waiting: the tip window holds the second caller and the
// page's caller table the rest. With a third caller the page's Answer and the tip's Hang up act on
// the call each shows: the tip's Hang up releases the tip's caller by its id, whatever the
// page's Answer or a swap left it in, and the tip shows that caller as the modem holds it.
class ThreeCallersMultiCall : public HeldAndWaitingCalls {
protected:
  QVariantMap settingsOverrides() const override {
    return {{"Call", QVariantMap{{"SupportMultipleCall", true}, {"SupportCallWait", true}}}};
  }

  // The tip's call as "number:state" from its title, or "" while the tip is hidden.
  QString tipView() const {
    if (!tip()->isVisible())
      return {};
    const QString title = tip()->title->text();
    const QString state = title == w("Call Waiting")   ? QStringLiteral("waiting")
                          : title == w("In use")       ? QStringLiteral("active")
                          : title == w("Call holding") ? QStringLiteral("held")
                                                       : QStringLiteral("title ") + title;
    return tip()->number->text() + QLatin1Char(':') + state;
  }
  // The page's caller table, "number:state" sorted (no names: the phonebook is empty).
  QStringList tableView() const {
    const QTableWidget *table = call()->page->callerTable;
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row) {
      const QString state = table->item(row, 1)->text();
      out << table->item(row, 0)->text() + QLatin1Char(':') +
                 (state == QStringLiteral("Activing")  ? QStringLiteral("active")
                  : state == QStringLiteral("Holding") ? QStringLiteral("held")
                  : state == QStringLiteral("Waiting") ? QStringLiteral("waiting")
                                                       : state);
    }
    out.sort();
    return out;
  }
  // The modem's callers as the table words them (a waiting call is "waiting" here too).
  QStringList modemLine() const {
    QStringList out;
    for (const SimCaller &c : callers())
      out << c.number + QLatin1Char(':') +
                 (c.state == 0   ? QStringLiteral("active")
                  : c.state == 1 ? QStringLiteral("held")
                  : c.state == 5 ? QStringLiteral("waiting")
                                 : QString::number(c.state));
    out.sort();
    return out;
  }
};

TEST_F(ThreeCallersMultiCall, TheTipsHangUpEndsTheTipsCallAndThePagesAnswerTheThirdCaller) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  const QString A = QStringLiteral("5550110"), B = QStringLiteral("5550211"), C = QStringLiteral("5550312");
  const auto at = [](const QString &number, const char *state) {
    return number + QLatin1Char(':') + QLatin1String(state);
  };
  const auto line = [](std::initializer_list<QString> calls) {
    QStringList l(calls);
    l.sort();
    return l;
  };
  struct Road {
    const char *what;
    // After B is answered from the tip and C waits: what the user does, the line it leaves and
    // what the tip then shows.
    std::function<void()> act;
    QStringList afterAct;
    QString tipAfterAct;
    std::function<void()> next;
    QStringList afterNext;
  };
  QPushButton *pageDial = call()->page->dial;
  QPushButton *tipAnswer = tip()->answer;
  QPushButton *tipHangup = tip()->hangup;
  const QList<Road> roads{
      {"the page answers the third caller, then the tip hangs up its held call",
       [&] {
         ASSERT_EQ(pageDial->text(), w("Answer"));
         pageDial->click();
       },
       line({at(A, "held"), at(B, "held"), at(C, "active")}), at(B, "held"),
       [&] {
         ASSERT_TRUE(tipHangup->isEnabled());
         tipHangup->click();
       },
       line({at(A, "held"), at(C, "active")})},
      {"the tip hangs up its active call while the third waits, then the page answers it",
       [&] {
         ASSERT_TRUE(tipHangup->isEnabled());
         tipHangup->click();
       },
       line({at(A, "held"), at(C, "waiting")}), QString(),
       [&] {
         ASSERT_EQ(pageDial->text(), w("Answer"));
         pageDial->click();
       },
       line({at(A, "held"), at(C, "active")})},
  };
  for (const Road &road : roads) {
    SCOPED_TRACE(road.what);
    const qsizetype loggedBefore = fileRecords().size();
    call()->page->dialNumber->setText(A);
    pageDial->click();
    ASSERT_TRUE(waitUntil([&] { return idOf(A) > 0; }));
    ASSERT_TRUE(control("RemoteAnswer"));
    ASSERT_TRUE(waitUntil([&] { return tableView() == line({at(A, "active")}); }));
    ASSERT_TRUE(control("Ring", {B}));
    ASSERT_TRUE(waitUntil([&] { return tipView() == at(B, "waiting") && tipAnswer->isEnabled(); }));
    tipAnswer->click();
    ASSERT_TRUE(waitUntil([&] {
      return modemLine() == line({at(A, "held"), at(B, "active")}) && tableView() == modemLine() &&
             tipView() == at(B, "active");
    })) << modemLine().join(", ").toStdString()
        << " / " << tableView().join(", ").toStdString();
    ASSERT_TRUE(control("Ring", {C}));
    ASSERT_TRUE(waitUntil([&] { return tableView() == line({at(A, "held"), at(B, "active"), at(C, "waiting")}); }));
    EXPECT_EQ(tipView(), at(B, "active"));

    road.act();
    ASSERT_FALSE(HasFatalFailure());
    const bool agree = waitUntil(
        [&] { return modemLine() == road.afterAct && tableView() == road.afterAct && tipView() == road.tipAfterAct; });
    ASSERT_TRUE(agree) << "the modem has " << modemLine().join(", ").toStdString() << "; the table shows "
                       << tableView().join(", ").toStdString() << "; the tip shows " << tipView().toStdString();
    if (!road.tipAfterAct.isEmpty()) {
      EXPECT_FALSE(tipAnswer->isEnabled()) << "which held call comes back is the caller table's";
    }
    road.next();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return modemLine() == road.afterNext && tableView() == road.afterNext; }))
        << "the modem has " << modemLine().join(", ").toStdString() << "; the table shows "
        << tableView().join(", ").toStdString();
    EXPECT_EQ(tipView(), QString());

    // The page's Hang up, with no caller chosen in the table, ends every call once asked.
    call()->page->hangup->click();
    ASSERT_TRUE(waitUntil([&] { return callers().isEmpty() && call()->callStage() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return fileRecords().size() == loggedBefore + 3; }));
    QStringList logged;
    for (const Logged &l : fileRecords().mid(loggedBefore))
      logged << l.number + QLatin1Char(' ') + l.type;
    logged.sort();
    EXPECT_EQ(logged, line({A + QStringLiteral(" dialedCall"), B + QStringLiteral(" recivedCall"),
                            C + QStringLiteral(" recivedCall")}));
  }
}

} // namespace
