/*
 * Asks a three-button question through ModalQuestions, either waiting for the answer (ask) or not
 * (begin). Both build the same ModalQuestion, so a responder sees kind threeWayQuestion with Esc
 * mapped to the third answer. Both also build the same QMessageBox, whose roles mark the default,
 * destructive and escape buttons. With a responder its answer is taken as is; otherwise the
 * clicked button maps back to 1, 0 or kThirdAnswer. A device removal always answers the third.
 */
#include "ThreeWayQuestion.h"

#include "AlertKinds.h"
#include "ModalQuestions.h"
#include "WindowManners.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

namespace {

ModalQuestion questionOf(const QString &title, const QString &message, const QString &defaultButton,
                         const QString &alternateButton) {
  ModalQuestion q;
  q.kind = QStringLiteral("threeWayQuestion");
  q.title = title;
  q.message = message;
  q.defaultButton = defaultButton;
  q.alternateButton = alternateButton;
  q.escapeAnswer = ThreeWayQuestion::kThirdAnswer;
  return q;
}

struct Box {
  QMessageBox *box = nullptr;
  QPushButton *first = nullptr, *second = nullptr, *third = nullptr;
};

Box makeBox(const QString &title, const QString &message, const QString &defaultButton, const QString &alternateButton,
            const QString &thirdButton) {
  Box b;
  // Parented to the shown active window, so deleting that window deletes the box too.
  b.box =
      new QMessageBox(QMessageBox::Question, title, message, QMessageBox::NoButton, WindowManners::activeWindowShown());
  b.box->setObjectName(QStringLiteral("threeWayQuestion"));
  b.first = b.box->addButton(defaultButton, QMessageBox::AcceptRole);
  b.second = b.box->addButton(alternateButton, QMessageBox::DestructiveRole);
  b.third = b.box->addButton(thirdButton, QMessageBox::RejectRole);
  b.box->setDefaultButton(b.first);
  // Esc and the close button both land on the third button, matching escapeAnswer in questionOf.
  b.box->setEscapeButton(b.third);
  return b;
}

// A message box answers with the button clicked; none clicked (closed another way) decides nothing.
int answerOf(const QAbstractButton *clicked, const Box &b) {
  if (clicked == b.first)
    return ModalQuestions::kDefaultAnswer;
  if (clicked == b.second)
    return ModalQuestions::kAlternateAnswer;
  return ThreeWayQuestion::kThirdAnswer;
}

} // namespace

int ThreeWayQuestion::ask(const QString &title, const QString &message, const QString &defaultButton,
                          const QString &alternateButton, const QString &thirdButton) {
  // Titled by its kind, a question, as every alert is.
  const QString kindTitle = AlertKinds::titleFor(title, message, true);
  const ModalQuestion question = questionOf(kindTitle, message, defaultButton, alternateButton);
  Box b = makeBox(kindTitle, message, defaultButton, alternateButton, thirdButton);
  // Freed here or by its window, whichever comes first: a window deleted while the question waits
  // takes the box along, and nothing was clicked then.
  const QPointer<QMessageBox> box(b.box);
  // The guard deletes through the QPointer, so a box its window already took along is not deleted
  // twice.
  const auto freeBox = qScopeGuard([box] { delete box.data(); });
  const bool scripted = ModalQuestions::hasResponder();
  bool removed = false;
  const int answer = ModalQuestions::runDialog(b.box, question, &removed);
  if (removed)
    return kThirdAnswer;
  // A responder's answer stands as given; otherwise the clicked button decides, and a box gone
  // meanwhile counts as nothing clicked, which is the third answer.
  return scripted ? answer : answerOf(box ? box->clickedButton() : nullptr, b);
}

void ThreeWayQuestion::begin(const QString &title, const QString &message, const QString &defaultButton,
                             const QString &alternateButton, const QString &thirdButton,
                             std::function<void(int answer)> done) {
  // Titled by its kind, a question, as every alert is.
  const QString kindTitle = AlertKinds::titleFor(title, message, true);
  const ModalQuestion question = questionOf(kindTitle, message, defaultButton, alternateButton);
  Box b = makeBox(kindTitle, message, defaultButton, alternateButton, thirdButton);
  b.box->setAttribute(Qt::WA_DeleteOnClose);
  const bool scripted = ModalQuestions::hasResponder();
  const QPointer<QMessageBox> guard(b.box);
  const bool shown = ModalQuestions::open(b.box, question, [guard, b, scripted, done](int answer, bool removed) {
    if (removed)
      answer = kThirdAnswer;
    else if (!scripted)
      answer = guard ? answerOf(guard->clickedButton(), b) : kThirdAnswer;
    if (done)
      done(answer);
  });
  // A box open refused (the same question already up), or one a responder answers, is deleted now;
  // a box shown to the user deletes itself on close.
  if (!shown || scripted)
    delete b.box;
}
