#pragma once

#include <QObject>
#include <QPointer>

class QThread;
class QWidget;

// The main window's first paint draws into a fresh shared-memory buffer, and its first touch of
// each page is the kernel's page fault: about half of that paint on the main thread, right after
// the window shows. Made before the first paint and touched on a thread of its own, the buffer
// is ready by the time the window is exposed. The thread only reads, and is waited for before
// anything can paint into the buffer, resize it or let it go (the window's exposure, an update,
// a resize, its hiding or closing, a change of its native window, or its end).
class BackingStoreWarmUp : public QObject {
public:
  // For a shown top-level window on X11 whose buffer is an image in memory; nothing elsewhere.
  static void start(QWidget *window);
  ~BackingStoreWarmUp() override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  BackingStoreWarmUp(QWidget *window, QThread *thread);
  void join();

  QPointer<QWidget> window_;
  QThread *thread_ = nullptr;
};
