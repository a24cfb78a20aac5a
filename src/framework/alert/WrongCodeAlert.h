#pragma once

#include <QString>
#include <functional>
#include <memory>

// The warning that a typed code was wrong, which what follows it waits for: the sheet that opens
// again (or the next warning) would take the keyboard from it, so Return meant for the warning
// would submit the empty sheet. A second wrong answer while it is up waits for the same answer;
// the step after it is dropped when the device's removal closed it, or when its owner is gone.
class WrongCodeAlert {
public:
  WrongCodeAlert() = default;
  WrongCodeAlert(const WrongCodeAlert &) = delete;
  WrongCodeAlert &operator=(const WrongCodeAlert &) = delete;
  ~WrongCodeAlert();

  // Shows the warning without waiting, unless one is up already.
  void tell(const QString &title, const QString &message, const QString &okButton);
  // Runs `next` once the warning is answered, or now when none is up.
  void then(std::function<void()> next);

private:
  struct State {
    bool up = false;
    std::function<void()> next;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
