/*
 * Builds the roam alert dialog and the white-list reminder sheet. Both end with a right-aligned OK
 * row from okRow, which makes that button the dialog's default. The alert is non-modal and holds a
 * wrapped text at least 280 wide. The reminder holds a wrapped text at least 300 wide over a
 * checked checkbox that has its own label beside it.
 */
#include "RoamWindows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The row is returned without a parent; the caller's layout takes it over with addLayout. The
// stretch in front of the button pushes it to the right edge.
QHBoxLayout *okRow(QPushButton *ok) {
  auto *row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  ok->setDefault(true);
  return row;
}
} // namespace

RoamAlertWindow::RoamAlertWindow(QWidget *parent)
    : QDialog(parent), roamwarnningText(new QLabel(this)), ok(new QPushButton(this)) {
  setObjectName(QStringLiteral("roamAlertWnd"));
  // Non-modal, so the main window stays usable while the alert is up.
  setModal(false);
  roamwarnningText->setObjectName(QStringLiteral("roamwarnningText"));
  roamwarnningText->setWordWrap(true);
  roamwarnningText->setMinimumWidth(280);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(roamwarnningText);
  layout->addLayout(okRow(ok));
  Sheet::growsToText(this);
}

WhiteListReminderSheet::WhiteListReminderSheet(QWidget *parent)
    : Sheet(parent), tfdZ3iRoamInWhiteList_(new QLabel(this)), tfdZ3iRemindNextConnect_(new QLabel(this)),
      checkboxZ3iWhiteCheck_(new QCheckBox(this)), btnZ3iWhiteCheck_(new QPushButton(this)) {
  setObjectName(QStringLiteral("winZ3iWhiteCheck"));
  tfdZ3iRoamInWhiteList_->setWordWrap(true);
  tfdZ3iRoamInWhiteList_->setMinimumWidth(300);
  checkboxZ3iWhiteCheck_->setChecked(true);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(tfdZ3iRoamInWhiteList_);
  auto *remind = new QHBoxLayout;
  remind->addWidget(checkboxZ3iWhiteCheck_);
  // Stretch factor 1 gives the label the row's spare width, so the checkbox stays at its own size.
  remind->addWidget(tfdZ3iRemindNextConnect_, 1);
  layout->addLayout(remind);
  layout->addLayout(okRow(btnZ3iWhiteCheck_));
}
