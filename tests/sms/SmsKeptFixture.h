// The SMS tab's "nothing kept is lost" fixture: a message typed into the editor, the user's answers
// to the questions that follow, and the checks that no draft is left on its way.
#pragma once

#include "SmsTabFixture.h"
#include "TestSupport.h"

class SmsKept : public SmsStuck {
protected:
  SmsEditorWindow *typeMessage(const QString &to, const QString &text) {
    c()->newMessage();
    SmsEditorWindow *editor = c()->messageWindow();
    editor->sendMessageTo->setText(to);
    c()->setStringForSMSEditor(text);
    return editor;
  }
  // The user's answers from here on (1: the default button, 0: the other one).
  void answerWith(QList<int> list) {
    // The old script goes first: it takes the responder with it.
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>(std::move(list));
  }
  // The draft saves the modem was asked for, the first one and the ones that went out by themselves.
  int draftSavesAsked() const { return backend->receivedCount(768, 94); }
  // A draft is stored later only while one is kept or on its way to the modem: once neither is
  // and every answer the modem sent has been handled, nothing more of it can reach a list.
  bool nothingLeftToSave() {
    return testsupport::waitUntil([&] { return c()->heldDraftCount() == 0 && c()->sendState().resaves.isEmpty(); }) &&
           settle();
  }
};
