/*
 * Shows one non-blocking wrong-code warning at a time and holds the follow-up step until it is
 * answered; the shared State outlives this object inside the answer callback.
 */
#include "WrongCodeAlert.h"

#include "QELAlertPanel.h"

#include <utility>

WrongCodeAlert::~WrongCodeAlert() {
  // Only the step is dropped: the pending callback still holds State and just finds nothing to
  // run.
  state_->next = {};
}

void WrongCodeAlert::tell(const QString &title, const QString &message, const QString &okButton) {
  if (state_->up)
    return;
  state_->up = true;
  NSBeginAlertPanelExt(title, message, okButton, QString(), [state = state_](int, bool closedByRemoval) {
    state->up = false;
    const std::function<void()> next = std::exchange(state->next, {});
    if (next && !closedByRemoval)
      next();
  });
}

void WrongCodeAlert::then(std::function<void()> next) {
  if (state_->up)
    state_->next = std::move(next);
  else if (next)
    next();
}
