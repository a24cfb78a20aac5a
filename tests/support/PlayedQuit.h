#pragma once

#include "ModalQuestions.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace testsupport {

// Plays the program's orderly ending (every ending, SIGTERM among them, leaves the event loop and
// says so) in a test process that goes on with other tests. The ending closes the question layer
// for good; it is opened again at once, or every later test's questions would go unshown and
// unanswered. False when the ending could not be played.
inline bool playQuit() {
  const bool played = QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
  ModalQuestions::endTeardown();
  return played;
}

} // namespace testsupport
