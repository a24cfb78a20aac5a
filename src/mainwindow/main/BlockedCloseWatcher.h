#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <functional>

class QWidget;

// The close button of a window that a question or sheet blocks: Qt drops that close request
// without a word, so the window could not be closed until the question was answered. On X11 the
// window manager's request is seen before Qt drops it and `pressed` runs (later, on the main
// loop). Elsewhere nothing is watched.
class BlockedCloseWatcher : public QAbstractNativeEventFilter {
public:
  BlockedCloseWatcher(QWidget *window, std::function<void()> pressed);
  ~BlockedCloseWatcher() override;
  bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
  QPointer<QWidget> window_;
  std::function<void()> pressed_;
  quint32 protocolsAtom_ = 0;
  quint32 deleteAtom_ = 0;
};
