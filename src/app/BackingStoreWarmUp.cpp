/*
 * Warms up a window's paint buffer off the main thread so the first paint does not stall on page
 * faults. start checks that the window is shown but not yet exposed, sizes the buffer to the
 * window and starts a thread that reads one byte per page. The object it creates is owned by the
 * window and filters events. The first event that could paint, resize or free the buffer waits for
 * the thread, then removes the filter and deletes the object.
 */
#include "BackingStoreWarmUp.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace {
// Read stride: an 800×600 32-bit buffer of 1,920,000 bytes takes 469 reads.
constexpr qsizetype kPage = 4096;
} // namespace

void BackingStoreWarmUp::start(QWidget *window) {
  if (!window || !window->isWindow() || !window->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  QBackingStore *store = window->backingStore();
  if (!store || !window->windowHandle() || window->windowHandle()->isExposed())
    return;
  // The size the first paint asks for: the buffer made now is the one it paints into.
  if (store->size() != window->size())
    store->resize(window->size());
  QPaintDevice *device = store->paintDevice();
  if (!device || device->devType() != QInternal::Image)
    return;
  const auto *image = static_cast<const QImage *>(device);
  const uchar *bits = image->constBits();
  const qsizetype bytes = image->sizeInBytes();
  if (!bits || bytes <= 0)
    return;
  QThread *thread = QThread::create([bits, bytes] {
    // A read maps the shared page in, zeroed and writable, as the paint's first write would.
    unsigned sum = 0;
    for (qsizetype at = 0; at < bytes; at += kPage)
      sum += static_cast<const volatile uchar *>(bits)[at];
    Q_UNUSED(sum);
  });
  thread->setObjectName(QStringLiteral("BackingStoreWarmUp"));
  // The window is the parent and owns it, so nothing else keeps the pointer.
  new BackingStoreWarmUp(window, thread);
  thread->start();
}

BackingStoreWarmUp::BackingStoreWarmUp(QWidget *window, QThread *thread)
    : QObject(window), window_(window), thread_(thread) {
  window->installEventFilter(this);
  // Expose and update requests go to the QWindow, not the widget, so both are watched.
  if (QWindow *handle = window->windowHandle())
    handle->installEventFilter(this);
}

BackingStoreWarmUp::~BackingStoreWarmUp() {
  // With the window, before its buffer goes (its children go first).
  join();
}

void BackingStoreWarmUp::join() {
  if (!thread_)
    return;
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
}

bool BackingStoreWarmUp::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::Expose:
  case QEvent::UpdateRequest:
  case QEvent::Paint:
  case QEvent::Resize:
  case QEvent::Hide:
  case QEvent::Close:
  case QEvent::PlatformSurface:
  case QEvent::WinIdChange:
  case QEvent::ParentAboutToChange:
  case QEvent::WindowStateChange:
    // Only the first such event acts: after join thread_ is null, so later events pass through.
    if (thread_) {
      join();
      if (window_) {
        window_->removeEventFilter(this);
        if (QWindow *handle = window_->windowHandle())
          handle->removeEventFilter(this);
      }
      deleteLater();
    }
    break;
  default:
    break;
  }
  // The event always passes on, never consumed.
  return QObject::eventFilter(watched, event);
}
