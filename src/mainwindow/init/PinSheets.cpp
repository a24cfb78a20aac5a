#include "PinSheets.h"

#include "DefaultButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
QHBoxLayout *buttonRow(QPushButton *cancel, QPushButton *ok) {
  auto *row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(cancel);
  row->addWidget(ok);
  return row;
}

void makeSheet(QDialog *sheet) {
  // A sheet: modal to its window only, so the rest of the program keeps running.
  sheet->setWindowModality(Qt::WindowModal);
  sheet->setModal(false);
}
} // namespace

PinSheet::PinSheet(QWidget *parent)
    : CodeSheet(QStringLiteral("wndSettingEnablePin"), 1, parent), savePin(new QCheckBox(this)) {
  pinCode->setObjectName(QStringLiteral("textPinCodeInit"));
  savePin->setObjectName(QStringLiteral("btnInitSavePinNum"));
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
    : QDialog(parent), message(new QLabel(this)), yes(new QPushButton(this)), no(new QPushButton(this)) {
  setObjectName(QStringLiteral("wndReAlertToCancelPinInput"));
  makeSheet(this);
  message->setWordWrap(true);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(message);
  layout->addLayout(buttonRow(no, yes));
  keepDefaultButton(yes);
}
