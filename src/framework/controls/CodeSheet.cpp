#include "CodeSheet.h"

#include "ComingWindow.h"

#include <QFormLayout>
#include <QVBoxLayout>

CodeSheet::CodeSheet(const QString &objectName, int fields, QWidget *parent)
    : Sheet(parent), prompt(new QLabel(this)), timeLeft(new QLabel(this)), ok(new QPushButton(this)),
      cancel(new QPushButton(this)) {
  setObjectName(objectName);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  auto *form = new QFormLayout;
  for (int i = 0; i < fields; ++i) {
    auto *label = new QLabel(this);
    auto *edit = new QLineEdit(this);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(16);
    edit->setObjectName(objectName + QStringLiteral("Field") + QString::number(i));
    form->addRow(label, edit);
    labels_ << label;
    fields_ << edit;
  }
  layout->addLayout(form);
  layout->addWidget(timeLeft);
  buttonsAt_ = layout->count();
  ok->setDefault(true);
  layout->addLayout(buttonRow(cancel, ok));
}

void CodeSheet::addAboveButtons(QWidget *widget) {
  static_cast<QVBoxLayout *>(layout())->insertWidget(buttonsAt_++, widget);
}

void CodeSheet::clearFields() {
  for (QLineEdit *f : fields_)
    f->clear();
}

void CodeSheet::openBlank() {
  // A code sheet often comes by itself (a card that asks for its PIN as it is plugged): it takes
  // the keys only from the user's own act, so that nothing typed elsewhere is sent as a code.
  askAgain();
  ComingWindow::of(this)->ask();
}

void CodeSheet::askAgain() {
  clearFields();
  if (!fields_.isEmpty())
    fields_.first()->setFocus();
}
