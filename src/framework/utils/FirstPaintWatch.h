#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Runs an action once: after the first paint of a window, or when the window has not been
// drawn within a moment (started minimized, never shown). Background reads of the user's data
// wait for it, so that the window's first showing does not compete with them for the processor.
class FirstPaintWatch : public QObject {
public:
  // The action runs only while `context` lives; without a window, on the next event-loop turn.
  static void afterFirstPaint(QWidget *window, QObject *context, std::function<void()> action,
                              int fallbackMs = kFallbackMs);

  static constexpr int kFallbackMs = 1500;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  FirstPaintWatch(QWidget *window, std::function<void()> action);
  void fire();

  std::function<void()> action_;
};
