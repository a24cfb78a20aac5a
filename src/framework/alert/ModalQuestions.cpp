#include "ModalQuestions.h"

#include "ComingWindow.h"

#include "NotificationCenter.h"
#include "NotificationTables.h"
#include "PackageDispatchGuard.h"
#include "WindowManners.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QPointer>

namespace {

struct OpenQuestion {
  ModalQuestion question;
  QPointer<QDialog> dialog; // null while the responder answers
  bool closedByRemoval = false;
  bool waitless = false;         // opened without waiting (open())
  std::function<void()> abandon; // for those: ends the question without an answer
};

struct State {
  ModalQuestions::Responder responder;
  QList<OpenQuestion *> open; // innermost (latest) last
  int dropped = 0;
  bool tearingDown = false;
  bool noticesHold = true;
};

State &state() {
  static State s;
  return s;
}

// Owns the "DeviceRemoved" subscription of the layer.
QObject *watcher() {
  static QObject object;
  return &object;
}

// True (and logged) when the same question is open already: the new request is dropped.
bool dropAsDuplicate(const ModalQuestion &question) {
  if (!ModalQuestions::isOpen(question))
    return false;
  ++state().dropped;
  qInfo().noquote() << "ModalQuestions: dropped a second" << question.kind
                    << "while the same is open:" << question.title << "/" << question.message;
  return true;
}

// A question holds every window until it is answered. A notice (one button) asks nothing: while
// the user must reach something at once it stays over its window to be read and holds none.
bool holdsWindows(const ModalQuestion &question) {
  return state().noticesHold || !ModalQuestions::isNotice(question);
}

int runQuestion(const ModalQuestion &question, const std::function<int(OpenQuestion &)> &body, bool *closedByRemoval) {
  ModalQuestions::install();
  if (closedByRemoval)
    *closedByRemoval = false;
  if (dropAsDuplicate(question))
    return ModalQuestions::kAlternateAnswer;
  OpenQuestion open{question, {}, false, false, {}};
  qInfo().noquote() << "ModalQuestions: asking" << question.kind << question.title << "/" << question.message;
  state().open.append(&open);
  const int answer = body(open);
  state().open.removeOne(&open);
  if (closedByRemoval)
    *closedByRemoval = open.closedByRemoval;
  return open.closedByRemoval ? ModalQuestions::kAlternateAnswer : answer;
}

} // namespace

void ModalQuestions::install() {
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  NotificationCenter::defaultCenter().addObserver(watcher(), QString::fromLatin1(kDeviceRemoved), nullptr,
                                                  [](const Notification &) { closeAllQuestions(); });
  // The windows (and the dialogs they own) are destroyed after the main loop ended, when the
  // controllers an answer would reach may be half gone.
  if (QCoreApplication *app = QCoreApplication::instance())
    QObject::connect(app, &QCoreApplication::aboutToQuit, watcher(), [] { beginTeardown(); });
}

void ModalQuestions::beginTeardown() {
  State &s = state();
  s.tearingDown = true;
  // The questions opened without waiting are forgotten; those waited for end with their own
  // loops, which return before the program does.
  const QList<OpenQuestion *> open = s.open;
  for (OpenQuestion *q : open)
    if (q->waitless) {
      // The question is freed by its own ending: the ending must not live in it meanwhile.
      const std::function<void()> abandon = std::move(q->abandon);
      abandon();
    }
}

void ModalQuestions::endTeardown() {
  state().tearingDown = false;
}

bool ModalQuestions::tearingDown() {
  return state().tearingDown;
}

void ModalQuestions::setResponder(Responder responder) {
  state().responder = std::move(responder);
}
bool ModalQuestions::hasResponder() {
  return bool(state().responder);
}
int ModalQuestions::openQuestionCount() {
  return int(state().open.size());
}
int ModalQuestions::droppedCount() {
  return state().dropped;
}

bool ModalQuestions::isNotice(const ModalQuestion &question) {
  return question.alternateButton.isNull();
}

bool ModalQuestions::isOpen(const ModalQuestion &question) {
  const QList<OpenQuestion *> &open = state().open;
  return std::any_of(open.cbegin(), open.cend(), [&](const OpenQuestion *q) { return q->question.sameAs(question); });
}

namespace {

// A script's answer as the window would give it: Esc answers what the question says Esc answers.
int scriptedAnswer(const ModalQuestions::Responder &responder, const ModalQuestion &question) {
  const int answer = responder(question);
  return answer == ModalQuestions::kEscapeKey ? question.escapeAnswer : answer;
}

// The question's road without the waiting check: open() lets a script answer through it at once.
int askQuestion(const ModalQuestion &question, const std::function<int()> &show, bool *closedByRemoval) {
  return runQuestion(
      question,
      [&](OpenQuestion &) {
        if (state().responder) {
          // The responder may be replaced while it runs; keep this one alive.
          const ModalQuestions::Responder responder = state().responder;
          return scriptedAnswer(responder, question);
        }
        return show ? show() : ModalQuestions::kAlternateAnswer;
      },
      closedByRemoval);
}

} // namespace

int ModalQuestions::ask(const ModalQuestion &question, const std::function<int()> &show, bool *closedByRemoval) {
  // Waiting for the user inside a package's handler holds back every later package.
  PackageDispatchGuard::reportWaitingAlert(question.title, question.message);
  return askQuestion(question, show, closedByRemoval);
}

int ModalQuestions::runDialog(QDialog *dialog, const ModalQuestion &question, bool *closedByRemoval) {
  PackageDispatchGuard::reportWaitingAlert(question.title, question.message);
  if (closedByRemoval)
    *closedByRemoval = false;
  if (!dialog)
    return kAlternateAnswer;
  return runQuestion(
      question,
      [&](OpenQuestion &open) {
        if (state().responder) {
          const Responder responder = state().responder;
          return scriptedAnswer(responder, question);
        }
        open.dialog = dialog;
        WindowManners::belongToOwner(dialog);
        return dialog->exec();
      },
      closedByRemoval);
}

bool ModalQuestions::open(QDialog *dialog, const ModalQuestion &question, AnswerHandler done) {
  if (!dialog || state().tearingDown)
    return false;
  install();
  if (state().responder) {
    // A script answers at once, as it does for the questions that wait.
    bool removed = false;
    const int answer = askQuestion(question, {}, &removed);
    if (done)
      done(answer, removed);
    return true;
  }
  if (dropAsDuplicate(question))
    return false;
  auto *open = new OpenQuestion{question, dialog, false, true, {}};
  qInfo().noquote() << "ModalQuestions: asking" << question.kind << question.title << "/" << question.message;
  state().open.append(open);
  // The dialog may be shown again later (the skinned panel's window is): its connections end
  // with this question.
  struct Links {
    bool answered = false;
    QMetaObject::Connection finished, destroyed;
  };
  auto links = std::make_shared<Links>();
  const auto end = [open, links] {
    if (links->answered)
      return false;
    links->answered = true;
    QObject::disconnect(links->finished);
    QObject::disconnect(links->destroyed);
    state().open.removeOne(open);
    return true;
  };
  open->abandon = [end, open] {
    if (end())
      delete open;
  };
  const auto finish = [open, end, done](int result) {
    if (!end())
      return;
    const bool removed = open->closedByRemoval;
    delete open;
    // While the program ends nothing is answered: a handler would reach controllers that go.
    if (done && !state().tearingDown)
      done(removed ? kAlternateAnswer : result, removed);
  };
  links->finished = QObject::connect(dialog, &QDialog::finished, watcher(), finish);
  // A dialog destroyed while open answers as declined.
  links->destroyed = QObject::connect(dialog, &QObject::destroyed, watcher(), [finish] { finish(kAlternateAnswer); });
  dialog->setWindowModality(holdsWindows(question) ? Qt::ApplicationModal : Qt::NonModal);
  WindowManners::belongToOwner(dialog);
  // What the modem said comes by itself: the question takes the keys only when the user's own
  // act asked it, never from another program or the window he types in.
  ComingWindow::showAsked(dialog);
  return true;
}

void ModalQuestions::setNoticesHold(bool hold) {
  if (state().noticesHold == hold)
    return;
  state().noticesHold = hold;
  if (hold)
    return;
  // The notices up now let go: a window's modality changes only while it is hidden. Those waited
  // for are left, as hiding one would end its wait unanswered.
  const QList<OpenQuestion *> open = state().open;
  for (OpenQuestion *q : open) {
    QDialog *dialog = q->dialog;
    if (!q->waitless || !isNotice(q->question) || !dialog || !dialog->isVisible() ||
        dialog->windowModality() == Qt::NonModal)
      continue;
    const QPoint at = dialog->pos();
    dialog->hide();
    dialog->setWindowModality(Qt::NonModal);
    dialog->move(at);
    ComingWindow::showAsked(dialog);
  }
}

bool ModalQuestions::noticesHold() {
  return state().noticesHold;
}

void ModalQuestions::closeAllQuestions() {
  const QList<OpenQuestion *> open = state().open;
  for (auto it = open.crbegin(); it != open.crend(); ++it) {
    OpenQuestion *q = *it;
    // An earlier close in this loop may have ended (and freed) a question that was opened
    // without waiting.
    if (!state().open.contains(q) || q->closedByRemoval)
      continue;
    q->closedByRemoval = true;
    if (QDialog *dialog = q->dialog) {
      dialog->done(kAlternateAnswer);
      dialog->hide();
    }
  }
}

int ModalQuestions::closeQuestions(const std::function<bool(const ModalQuestion &)> &which) {
  const QList<OpenQuestion *> open = state().open;
  int closed = 0;
  for (auto it = open.crbegin(); it != open.crend(); ++it) {
    OpenQuestion *q = *it;
    // Closing one may end (and free) another that was opened without waiting.
    if (!state().open.contains(q) || !which(q->question))
      continue;
    if (QDialog *dialog = q->dialog) {
      ++closed;
      dialog->done(kAlternateAnswer);
      dialog->hide();
    }
  }
  return closed;
}

namespace {
// The script whose responder is installed. A script replaced by assignment is destroyed after
// its successor installed itself, and must not take the successor's responder with it.
const ScriptedAnswers *installedScript = nullptr;
} // namespace

ScriptedAnswers::ScriptedAnswers(QList<int> answers, int fallback) : answers_(std::move(answers)), fallback_(fallback) {
  installedScript = this;
  ModalQuestions::setResponder([this](const ModalQuestion &q) {
    asked_.append(q);
    return answers_.isEmpty() ? fallback_ : answers_.takeFirst();
  });
}

ScriptedAnswers::ScriptedAnswers(ModalQuestions::Responder responder)
    : fallback_(ModalQuestions::kDefaultAnswer), responder_(std::move(responder)) {
  installedScript = this;
  ModalQuestions::setResponder([this](const ModalQuestion &q) {
    asked_.append(q);
    return responder_(q);
  });
}

ScriptedAnswers::~ScriptedAnswers() {
  if (installedScript != this)
    return;
  installedScript = nullptr;
  ModalQuestions::setResponder({});
}
