// Two and three callers on one line in single-call mode with call waiting: orders of hold,
// waiting, answer, swap and hang-up, pressed as the user presses them. After every step the page
// and its tip window show each call in the state the modem's caller list gives it, and at the end
// the call log holds each caller once, with its direction, whether it was answered and how long
// it was connected.
#include "CompoundCallController.h"
#include "MainWindowFixture.h"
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
    QList<SimCaller> list;
    const QVariantList reply = backend->control(QStringLiteral("Callers"));
    if (!reply.isEmpty())
      reply.first().value<QDBusArgument>() >> list;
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
      {"held, the page hangs up its own call: the waiting call is taken",
       then(aHeldAlone, {ring(C, line({a("held"), c("waiting")})),
                         press("the page's Hang up", pageHangup, line({c("active")})), hangsUp(C, {})})},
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
      {"two parties, the held tip call ended from the tip, then the page's from the page",
       {dialA, ring(B, line({a("active"), b("waiting")})),
        press("the tip's Answer", tipAnswer, line({a("held"), b("active")})),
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

} // namespace
