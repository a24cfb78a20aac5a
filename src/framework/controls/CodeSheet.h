#pragma once

#include "Sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>

// A sheet that asks for SIM or device codes (the start's PIN and PUK sheets, the Security
// page's): a prompt, one or more labelled password fields, a tries label and OK/Cancel. The
// controller wires the buttons and the wording.
class CodeSheet : public Sheet {
  Q_OBJECT
public:
  CodeSheet(const QString &objectName, int fields, QWidget *parent);
  QLineEdit *field(int i) const { return fields_.value(i); }
  QLabel *label(int i) const { return labels_.value(i); }
  int fieldCount() const { return int(fields_.size()); }
  // Puts `widget` under the tries label, above the buttons.
  void addAboveButtons(QWidget *widget);
  void clearFields();
  // Opens the sheet with empty fields and the first one focused: how every code is asked anew.
  // It comes as a window that asks (ComingWindow::ask): the keys are its own only once the user
  // came to it.
  void openBlank();
  // Empties the fields of the open sheet and puts the cursor in the first, after a refused entry.
  void askAgain();
  QLabel *prompt;
  QLabel *timeLeft;
  QPushButton *ok;
  QPushButton *cancel;

private:
  QList<QLineEdit *> fields_;
  QList<QLabel *> labels_;
  int buttonsAt_ = 0;
};
