#pragma once

#include <QString>
#include <functional>

// A question with a third way out beside the default and the alternate button: "Save as Draft",
// "Discard" and "Cancel" before the user's typing would go. The default button answers 1, the
// alternate 0, the third button kThirdAnswer; Esc and the window's close button answer the third
// (nothing is decided). It goes through ModalQuestions like every other question (kind
// "threeWayQuestion"), so a script answers it: 1, 0, kThirdAnswer or ModalQuestions::kEscapeKey.
// A question the device's removal closes answers the third button too.
namespace ThreeWayQuestion {
inline constexpr int kThirdAnswer = 2;

// Waits for the answer.
int ask(const QString &title, const QString &message, const QString &defaultButton, const QString &alternateButton,
        const QString &thirdButton);
// Shows it without waiting (application-modal); `done` gets the answer. Not shown, and `done` never
// called, when the same question is up already.
void begin(const QString &title, const QString &message, const QString &defaultButton, const QString &alternateButton,
           const QString &thirdButton, std::function<void(int answer)> done);
} // namespace ThreeWayQuestion
