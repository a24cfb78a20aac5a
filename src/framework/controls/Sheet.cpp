#include "Sheet.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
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

void Sheet::setVisible(bool visible) {
  if (visible)
    growToText();
  QDialog::setVisible(visible);
}

bool Sheet::event(QEvent *event) {
  const bool handled = QDialog::event(event);
  // The layout has taken the new texts by now (it is told before the sheet itself).
  if (event->type() == QEvent::LayoutRequest && isVisible())
    growToText();
  return handled;
}

// Only grows: a sheet that shrank under the pointer at every new line would jump about. The width
// stays the one it was given; the wrapped lines decide the height at that width.
void Sheet::growToText() {
  QLayout *column = layout();
  if (!column)
    return;
  column->activate();
  const QSize least = column->totalMinimumSize();
  const int width = std::max(this->width(), least.width());
  const int height =
      column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
  const QSize wanted(width, std::max({this->height(), height, least.height()}));
  if (wanted != size())
    resize(wanted);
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
