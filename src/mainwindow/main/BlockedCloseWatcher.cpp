/*
 * Spots the window manager asking to close a window that another modal window is blocking, and
 * runs a callback for it. On X11 the constructor interns WM_PROTOCOLS and WM_DELETE_WINDOW and
 * installs itself as an application-wide native event filter. The filter matches the delete
 * request for the watched window and queues the callback, tied to the window so it is dropped if
 * the window goes first. It never consumes the event. Without xcb headers, an X11 connection or
 * both atoms, no filter is installed and the callback is never run.
 */
#include "BlockedCloseWatcher.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define QEL_HAVE_XCB 1
#endif

namespace {
#ifdef QEL_HAVE_XCB
// With only_if_exists set, an atom the server does not know gives 0 instead of being created, and
// a failed request also gives 0. xcb allocates the reply with malloc, hence free.
quint32 internAtom(xcb_connection_t *connection, const char *name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, quint16(qstrlen(name)), name);
  xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const quint32 atom = reply ? reply->atom : 0;
  free(reply);
  return atom;
}
#endif

bool blocked(QWidget *window) {
  QWindow *modal = QGuiApplication::modalWindow();
  // Blocked means some modal window other than this one is up while this window is visible.
  return modal && modal != window->windowHandle() && window->isVisible();
}
} // namespace

BlockedCloseWatcher::BlockedCloseWatcher(QWidget *window, std::function<void()> pressed)
    : window_(window), pressed_(std::move(pressed)) {
#ifdef QEL_HAVE_XCB
  // nativeInterface gives null on platforms other than X11, which ends setup here.
  auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection())
    return;
  protocolsAtom_ = internAtom(x11->connection(), "WM_PROTOCOLS");
  deleteAtom_ = internAtom(x11->connection(), "WM_DELETE_WINDOW");
  if (protocolsAtom_ && deleteAtom_)
    qApp->installNativeEventFilter(this);
#endif
}

BlockedCloseWatcher::~BlockedCloseWatcher() {
  if (qApp)
    qApp->removeNativeEventFilter(this);
}

bool BlockedCloseWatcher::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
#ifdef QEL_HAVE_XCB
  if (eventType != "xcb_generic_event_t" || !window_)
    return false;
  auto *event = static_cast<xcb_generic_event_t *>(message);
  // The high bit of response_type marks events sent by another client, as the window manager's
  // close request is, so it is masked off before comparing.
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
    return false;
  auto *request = reinterpret_cast<xcb_client_message_event_t *>(event);
  // The first 32-bit data word of a WM_PROTOCOLS message names the protocol; only a delete request
  // for this window, while it is blocked, goes on.
  if (request->format != 32 || request->type != protocolsAtom_ || request->data.data32[0] != deleteAtom_ ||
      request->window != xcb_window_t(window_->winId()) || !blocked(window_))
    return false;
  // Qt goes on to drop the request; the answer to it comes once that is done.
  QTimer::singleShot(0, window_, pressed_);
#else
  Q_UNUSED(eventType)
  Q_UNUSED(message)
#endif
  return false;
}
