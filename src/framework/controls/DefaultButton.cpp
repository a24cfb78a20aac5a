#include "DefaultButton.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QPushButton>

namespace {
class DefaultOnShow : public QObject {
public:
  DefaultOnShow(QDialog *dialog, QPushButton *button) : QObject(dialog), button_(button) {
    dialog->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // A dialog shown again hands its last focus widget a focus-in of its own, and an
    // auto-default button takes the default from it: the focus does not outlive the showing.
    if (event->type() == QEvent::Hide && watched == parent())
      if (QWidget *focus = static_cast<QDialog *>(watched)->focusWidget())
        focus->clearFocus();
    if (event->type() == QEvent::Show && button_ && watched == parent()) {
      // Taken from every other button first: one that still holds the focus of the last
      // showing would keep answering Return beside it.
      for (QPushButton *other : static_cast<QDialog *>(watched)->findChildren<QPushButton *>())
        if (other != button_)
          other->setDefault(false);
      button_->setDefault(true);
    }
    return false;
  }

private:
  QPointer<QPushButton> button_;
};
} // namespace

void keepDefaultButton(QPushButton *button) {
  auto *dialog = button ? qobject_cast<QDialog *>(button->window()) : nullptr;
  if (!dialog)
    return;
  button->setDefault(true);
  if (dialog->property("qelKeepsDefault").toBool())
    return;
  dialog->setProperty("qelKeepsDefault", true);
  new DefaultOnShow(dialog, button);
}
