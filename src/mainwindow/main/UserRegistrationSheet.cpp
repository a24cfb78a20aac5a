/*
 * Builds the registration sheet's widgets. The prompt sits above a form with e-mail, contact and
 * date-of-birth rows, then a hidden calendar, then the Exit and Send buttons aligned right. The
 * labels, prompt and two of the buttons are made here without text.
 */
#include "UserRegistrationSheet.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

UserRegistrationSheet::UserRegistrationSheet(QWidget *parent)
    : Sheet(parent), prompt(new QLabel(this)), labelEmail(new QLabel(this)), labelContact(new QLabel(this)),
      labelDob(new QLabel(this)), tfdEmail_(new QLineEdit(this)), tfdContact_(new QLineEdit(this)),
      tfdDob_(new QLineEdit(this)), btnCalendarUserInfo_(new QPushButton(this)),
      DateCalendar_(new QCalendarWidget(this)), btnSendUserInfo_(new QPushButton(this)),
      btnExitUserInfo_(new QPushButton(this)) {
  setObjectName(QStringLiteral("wndUserRegiste"));
  prompt->setWordWrap(true);
  tfdEmail_->setObjectName(QStringLiteral("tfdEmail"));
  tfdContact_->setObjectName(QStringLiteral("tfdContact"));
  tfdDob_->setObjectName(QStringLiteral("tfdDob"));
  tfdEmail_->setMinimumWidth(220);
  btnCalendarUserInfo_->setText(QStringLiteral("..."));
  btnCalendarUserInfo_->setFixedWidth(32);
  btnCalendarUserInfo_->setObjectName(QStringLiteral("btnCalendarUserInfo"));
  DateCalendar_->setObjectName(QStringLiteral("DateCalendar"));
  // Kept out of sight until the calendar button shows it. The calendar still holds its place in
  // the layout, below the form.
  DateCalendar_->setHidden(true);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  auto *form = new QFormLayout;
  form->addRow(labelEmail, tfdEmail_);
  form->addRow(labelContact, tfdContact_);
  auto *dobRow = new QHBoxLayout;
  // Stretch factor 1 gives the spare width to the date field; the button keeps its fixed 32
  // pixels.
  dobRow->addWidget(tfdDob_, 1);
  dobRow->addWidget(btnCalendarUserInfo_);
  form->addRow(labelDob, dobRow);
  layout->addLayout(form);
  layout->addWidget(DateCalendar_);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnExitUserInfo_);
  buttons->addWidget(btnSendUserInfo_);
  // Return in the sheet presses Send.
  btnSendUserInfo_->setDefault(true);
  layout->addLayout(buttons);
}
