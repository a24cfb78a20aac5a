#include "Sheet.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

namespace {

// Only grows: a sheet that shrank under the pointer at every new line would jump about. The width
// stays the one it was given; the wrapped lines decide the height at that width.
void growToText(QWidget *window) {
  QLayout *column = window->layout();
  if (!column)
    return;
  column->activate();
  const QSize least = column->totalMinimumSize();
  const int width = std::max(window->width(), least.width());
  // Without wrapped lines the layout's minimum holds everything: a sheet its controller sized to
  // the screen (a form that scrolls) is not grown past it to the form's full height.
  const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(width) : least.height();
  int tallest = std::max({window->height(), height, least.height()});
  if (const QScreen *room = window->screen())
    tallest = std::min(tallest, std::max(window->height(), room->availableGeometry().height()));
  const QSize wanted(width, tallest);
  if (wanted != window->size())
    window->resize(wanted);
}

// A new text (the layout asks again) or a new size: a window made narrower by someone else (the
// window system placing it, a reparenting) wraps its lines anew and needs the height for them,
// which no layout request tells.
bool regrows(const QEvent *event) {
  return event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize;
}

// Grows the window it watches, as a sheet grows itself.
class TextGrowth : public QObject {
public:
  explicit TextGrowth(QWidget *window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == window_ && (event->type() == QEvent::Show || (regrows(event) && window_->isVisible())))
      growToText(window_);
    return false;
  }

private:
  QWidget *window_;
};

} // namespace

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
    growToText(this);
  QDialog::setVisible(visible);
}

bool Sheet::event(QEvent *event) {
  const bool handled = QDialog::event(event);
  // The layout has taken the new texts by now (it is told before the sheet itself).
  if (regrows(event) && isVisible())
    growToText(this);
  return handled;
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

void Sheet::growsToText(QWidget *window) {
  // Marked on the window: a class without a meta-object of its own is not told apart by findChild.
  if (!window || window->property("growsToText").toBool())
    return;
  window->setProperty("growsToText", true);
  new TextGrowth(window);
}
