#pragma once

#include "CodeSheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The three sheets of the SIM code entry: PIN, PUK (with a new PIN) and the "really cancel?"
// re-alert, sheets on the main window. InitController wires their buttons. The members name the
// code sheet's fields by what they ask for.
class PinSheet : public CodeSheet {
  Q_OBJECT
public:
  explicit PinSheet(QWidget *parent);
  QLabel *pinLabel = label(0);
  QLineEdit *pinCode = field(0); // m_PinCode; its tries label is m_PinTimeLeft
  QCheckBox *savePin;            // btnSavePinNum_ ("Save Pin")
};

class PukSheet : public CodeSheet {
  Q_OBJECT
public:
  explicit PukSheet(QWidget *parent);
  QLabel *pukLabel = label(0), *newPinLabel = label(1), *repeatLabel = label(2);
  QLineEdit *pukCode = field(0);       // m_PukCode; its tries label is m_PukTimeLeft
  QLineEdit *newPinCode = field(1);    // m_NewPinCode
  QLineEdit *repNewPinCode = field(2); // m_RepNewPinCode
};

class ReAlertSheet : public Sheet {
  Q_OBJECT
public:
  explicit ReAlertSheet(QWidget *parent);
  QLabel *message;
  QPushButton *yes;
  QPushButton *no;
};
