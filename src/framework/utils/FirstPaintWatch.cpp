/*
 * Runs an action once, on the first of two triggers: a paint event of the window, or a fallback
 * timer. The watch is a child of the window and deletes itself after firing, so the other trigger,
 * arriving later, finds no action.
 */
#include "FirstPaintWatch.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

FirstPaintWatch::FirstPaintWatch(QWidget *window, std::function<void()> action)
    : QObject(window), action_(std::move(action)) {
  window->installEventFilter(this);
}

void FirstPaintWatch::afterFirstPaint(QWidget *window, QObject *context, std::function<void()> action, int fallbackMs) {
  QPointer<QObject> guard(context);
  auto guarded = [guard, action = std::move(action)] {
    if (guard)
      action();
  };
  if (!window) {
    // With no window to watch, the action runs on the next event-loop turn and only while
    // `context` lives.
    QTimer::singleShot(0, context, std::move(guarded));
    return;
  }
  auto *watch = new FirstPaintWatch(window, std::move(guarded));
  QTimer::singleShot(fallbackMs, watch, [watch] { watch->fire(); });
}

void FirstPaintWatch::fire() {
  if (!action_)
    return;
  // Cleared before the call, so a second trigger returns at the check above.
  const std::function<void()> action = std::move(action_);
  action_ = nullptr;
  deleteLater();
  action();
}

bool FirstPaintWatch::eventFilter(QObject *watched, QEvent *event) {
  // After this paint is done: the action is no part of it.
  if (event->type() == QEvent::Paint)
    QTimer::singleShot(0, this, [this] { fire(); });
  return QObject::eventFilter(watched, event);
}
