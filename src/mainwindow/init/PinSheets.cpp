/*
 * Builds the three SIM code sheets. The PIN and PUK sheets get one and three fields from CodeSheet
 * under their window names, and name those fields. The PIN sheet also puts a save checkbox above
 * the buttons. The re-alert sheet is a wrapped message over a row of no and yes.
 */
#include "PinSheets.h"

#include "DefaultButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PinSheet::PinSheet(QWidget *parent)
    : CodeSheet(QStringLiteral("wndSettingEnablePin"), 1, parent), savePin(new QCheckBox(this)) {
  pinCode->setObjectName(QStringLiteral("textPinCodeInit"));
  savePin->setObjectName(QStringLiteral("btnInitSavePinNum"));
  // The checkbox sits between the field and the buttons, not in the button row.
  addAboveButtons(savePin);
  keepDefaultButton(ok);
}

PukSheet::PukSheet(QWidget *parent) : CodeSheet(QStringLiteral("wndSettingPuk"), 3, parent) {
  pukCode->setObjectName(QStringLiteral("textPukCodeInit"));
  newPinCode->setObjectName(QStringLiteral("textNewPinCodeInit"));
  repNewPinCode->setObjectName(QStringLiteral("textRepNewPinCodeInit"));
  keepDefaultButton(ok);
}

ReAlertSheet::ReAlertSheet(QWidget *parent)
    : Sheet(parent), message(new QLabel(this)), yes(new QPushButton(this)), no(new QPushButton(this)) {
  setObjectName(QStringLiteral("wndReAlertToCancelPinInput"));
  message->setWordWrap(true);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(message);
  // buttonRow receives no before yes.
  layout->addLayout(buttonRow(no, yes));
  keepDefaultButton(yes);
}
