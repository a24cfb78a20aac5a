#include "ComingWindow.h"

#include "WindowManners.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

ComingWindow *ComingWindow::of(QWidget *window, Manner manner) {
  if (auto *kept = window->findChild<ComingWindow *>(QString(), Qt::FindDirectChildrenOnly)) {
    kept->manner_ = manner;
    return kept;
  }
  return new ComingWindow(window, manner);
}

ComingWindow::ComingWindow(QWidget *window, Manner manner) : QObject(window), window_(window), manner_(manner) {
  // It comes while the user types elsewhere: the window system is asked not to give it the keys.
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  window->installEventFilter(this);
}

QWidget *ComingWindow::owner() const {
  if (QWidget *parent = window_->parentWidget())
    return parent->window();
  return WindowManners::mainWindow();
}

QWidget *ComingWindow::blockingDialog(const QWidget *window) {
  QWidget *modal = QApplication::activeModalWidget();
  if (!modal || modal == window || !modal->isVisible() || window->isAncestorOf(modal))
    return nullptr;
  if (modal->windowModality() == Qt::ApplicationModal)
    return modal;
  // A window-modal dialog blocks the windows it belongs to, and the ones standing on them.
  const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : WindowManners::mainWindow();
  for (const QWidget *p = modal->parentWidget(); p && owner; p = p->parentWidget())
    if (p->window() == owner)
      return modal;
  return nullptr;
}

void ComingWindow::present() {
  QWidget *dialog = blockingDialog(window_);
  if (dialog && manner_ == WaitsOutDialogs) {
    waitOut(dialog);
    return;
  }
  waiting_ = false;
  if (manner_ == StandsBesideDialogs)
    standBeside(dialog);
  // A window made while a dialog blocked it keeps that block after the dialog has gone unless
  // it is looked at again; setting its transient parent does that.
  if (QWindow *handle = window_->windowHandle(); handle && !dialog)
    handle->setTransientParent(handle->transientParent());
  if (!window_->isVisible())
    window_->show();
  // In front of the program's other windows; the keys stay where the user types until a click.
  window_->raise();
  emit presented();
}

void ComingWindow::withdraw() {
  waiting_ = false;
  window_->hide();
}

void ComingWindow::watch(QWidget *dialog) {
  if (blocker_ != dialog) {
    if (blocker_)
      blocker_->removeEventFilter(this);
    blocker_ = dialog;
    if (dialog)
      dialog->installEventFilter(this);
  }
  // The window the dialog blocks tells when it is free again, once it is on screen.
  QWidget *main = owner();
  if (watchedOwner_ != main) {
    if (watchedOwner_)
      watchedOwner_->removeEventFilter(this);
    watchedOwner_ = main;
    if (main)
      main->installEventFilter(this);
  }
}

void ComingWindow::waitOut(QWidget *dialog) {
  waiting_ = true;
  window_->hide();
  // Made now and shown later: the window system knows the note that waits.
  window_->winId();
  watch(dialog);
}

void ComingWindow::standBeside(QWidget *dialog) {
  // A window belonging to the open dialog is not blocked by it (nor by the ones under it): it is
  // put above the newest dialog while one is open, and back with its owner after. A window's
  // blocking is settled when it is shown: one already up is shown again.
  QWindow *above = dialog ? QGuiApplication::modalWindow() : nullptr;
  if (!above && dialog)
    above = dialog->window()->windowHandle();
  if (!above)
    if (QWidget *main = owner(); main && main != window_)
      above = main->window()->windowHandle();
  if (dialog)
    watch(dialog);
  window_->winId();
  QWindow *handle = window_->windowHandle();
  if (!handle || handle->transientParent() == above)
    return;
  if (window_->isVisible())
    window_->hide();
  handle->setTransientParent(above);
}

bool ComingWindow::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (watched == window_ && type == QEvent::WindowBlocked && window_->isVisible()) {
    // A dialog opened over the window: a note goes until it is answered, a window that cannot
    // wait moves above it.
    QTimer::singleShot(0, this, [this] {
      if (!window_->isVisible() || !blockingDialog(window_))
        return;
      if (manner_ == WaitsOutDialogs)
        waitOut(blockingDialog(window_));
      else
        present();
    });
  } else if (waiting_ && ((watched == watchedOwner_ && type == QEvent::WindowUnblocked) ||
                          (watched == blocker_ && type == QEvent::Hide))) {
    // A dialog often closes only to open the next one (progress, then result): the window looks
    // again once that has settled.
    QTimer::singleShot(0, this, [this] {
      if (waiting_)
        present();
    });
  }
  return QObject::eventFilter(watched, event);
}
