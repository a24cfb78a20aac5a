#pragma once

#include <QPointer>
#include <utility>

// A modal dialog made on the heap for one question. A dialog on the stack dies twice when its
// parent goes while it runs (a closing window deleted during exec() deletes its children): the
// parent frees memory it does not own. This one is freed by its parent or here, whichever comes
// first, and reads as null once the parent took it, so the answer is not read from freed memory.
template <class Dialog> class OwnedDialog {
public:
  template <class... Args> explicit OwnedDialog(Args &&...args) : dialog_(new Dialog(std::forward<Args>(args)...)) {}
  ~OwnedDialog() { delete dialog_.data(); }
  OwnedDialog(const OwnedDialog &) = delete;
  OwnedDialog &operator=(const OwnedDialog &) = delete;

  // Null once the dialog went with its parent.
  Dialog *get() const { return dialog_.data(); }
  Dialog *operator->() const { return dialog_.data(); }
  explicit operator bool() const { return !dialog_.isNull(); }

private:
  QPointer<Dialog> dialog_;
};
