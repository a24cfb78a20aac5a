#include "Sheet.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>

Sheet::Sheet(QWidget *parent) : QDialog(parent) {
  // A dialog's frame: its title and a close button, from its first showing on (one shown before
  // the main window is up would otherwise keep the minimise and maximise buttons).
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) &
                 ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
  setWindowModality(Qt::WindowModal);
  setModal(false);
}

void Sheet::end() {
  if (!isVisible())
    return;
  setProperty("closing", true);
  hide();
  setProperty("closing", false);
}

void Sheet::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  qInfo().noquote() << "Sheet: up:" << objectName() << "/" << windowTitle();
}

QHBoxLayout *Sheet::buttonRow(QPushButton *cancel, QPushButton *ok) {
  auto *row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(cancel);
  row->addWidget(ok);
  return row;
}
