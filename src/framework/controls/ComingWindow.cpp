#include "ComingWindow.h"

#include "WindowManners.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define QEL_HAVE_XCB 1
#endif

namespace {
bool s_atUsersHand = false;
// Every window kept by the rule: asked after each click and each reopen, which a walk of the main
// window's thousands of widgets made cost a millisecond each.
QList<ComingWindow *> s_kept;

ComingWindow *keptFor(const QWidget *window) {
  return window ? window->findChild<ComingWindow *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool isUsersInput(QEvent::Type type) {
  return type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick;
}
#ifdef QEL_HAVE_XCB
xcb_connection_t *xConnection() {
  auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t xAtom(xcb_connection_t *connection, const char *name) {
  xcb_intern_atom_reply_t *reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr);
  const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return found;
}

// Whether the window manager may hand `window` the keys by setting the X focus on it (the input
// field of its WM_HINTS). Told no, a window manager that gives it the focus only offers it
// (WM_TAKE_FOCUS), which the platform takes up for a window a dialog blocks alone. Whether it did
// before.
bool acceptFocus(xcb_connection_t *connection, xcb_window_t window, bool accept) {
  constexpr std::uint32_t kInputHint = 1;
  std::uint32_t hints[9] = {};
  xcb_get_property_reply_t *reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
  if (reply && reply->format == 32)
    std::memcpy(hints, xcb_get_property_value(reply),
                std::min(sizeof hints, std::size_t(xcb_get_property_value_length(reply))));
  std::free(reply);
  // A window that names no input field takes the focus.
  const bool accepted = !(hints[0] & kInputHint) || hints[1] != 0;
  hints[0] |= kInputHint;
  hints[1] = accept ? 1 : 0;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
  return accepted;
}
#endif

// The windows restored without the keys, until the window manager has put the restored one back
// (its WM_STATE set anew): till then none of the program's windows takes the X focus. A window that
// takes none of its own (a tip) is left as it is.
struct Restoring {
  QPointer<QWidget> window;
  QList<QPointer<QWidget>> declining;
};
QList<Restoring> s_restoring;
// Windows that took the focus again once the window manager was done, not clicked since. A click
// the user made while they still declined it (the program late to hear the window was back) was
// only offered to them, which the platform does not take up: their first click is answered by
// the program itself.
QList<QPointer<QWidget>> s_notClickedSince;

void acceptFocusAgain(qsizetype at) {
  const Restoring restoring = s_restoring.takeAt(at);
  s_notClickedSince.removeAll(nullptr);
  for (const QPointer<QWidget> &window : restoring.declining)
    if (window && !s_notClickedSince.contains(window))
      s_notClickedSince.append(window);
#ifdef QEL_HAVE_XCB
  if (xcb_connection_t *connection = xConnection()) {
    for (const QPointer<QWidget> &window : restoring.declining)
      if (window && window->testAttribute(Qt::WA_WState_Created))
        acceptFocus(connection, xcb_window_t(window->winId()), true);
    xcb_flush(connection);
  }
#endif
}

} // namespace

// Watches what the user does in the program: his keys and clicks mark the turn of the event loop
// that handles them as his own act; keys meant for an asking window he has not come to yet are
// dropped; a click on a window a dialog blocks gives that dialog the keys. The last is read from
// the X server's own press: the program's window is blocked and is handed no event for it.
class UserInput : public QObject, public QAbstractNativeEventFilter {
public:
  static void install() {
    static UserInput *watch = nullptr;
    if (watch || !qApp)
      return;
    watch = new UserInput;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
    qApp->installNativeEventFilter(watch);
  }

  bool eventFilter(QObject *watched, QEvent *event) override {
    const QEvent::Type type = event->type();
    if (!event->spontaneous() || !watched->isWidgetType())
      return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
      // Only a window system with other programs' windows hands the keys over unasked.
      ComingWindow *kept = keptFor(widget->window());
      if (kept && kept->asking_ && !kept->reached_ && handsKeysOver())
        return true;
    }
    if (type == QEvent::MouseButtonPress)
      if (ComingWindow *kept = keptFor(widget->window()); kept && kept->asking_)
        kept->reach();
    if (isUsersInput(type) && !s_atUsersHand) {
      s_atUsersHand = true;
      // Posted before anything this input posts: what runs later is no longer his act.
      QMetaObject::invokeMethod(
          this, [] { s_atUsersHand = false; }, Qt::QueuedConnection);
    }
    return false;
  }

  bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
    if (eventType != "xcb_generic_event_t" || !message)
      return false;
    // The X protocol's button press (its kind in the first byte, the window it happened in at
    // byte 12), or the input extension's, which Qt asks for (a generic event whose own kind, at
    // byte 8, is 4; the window at byte 24).
    const auto *bytes = static_cast<const unsigned char *>(message);
    if ((bytes[0] & 0x7f) == kClientMessage)
      return requestToActivate(bytes);
    if ((bytes[0] & 0x7f) == kPropertyNotify) {
      windowManagerRestored(bytes);
      return false;
    }
    std::uint32_t xid = 0;
    if ((bytes[0] & 0x7f) == 4) {
      std::memcpy(&xid, bytes + 12, sizeof xid);
    } else if ((bytes[0] & 0x7f) == 35) {
      std::uint16_t kind = 0;
      std::memcpy(&kind, bytes + 8, sizeof kind);
      if (kind != 4)
        return false;
      std::memcpy(&xid, bytes + 24, sizeof xid);
    } else {
      return false;
    }
    QWidget *top = QWidget::find(WId(xid));
    if (top && (top = top->window()) && (declinesFocus(top) || s_notClickedSince.removeAll(top) > 0)) {
      // The window manager never said the window was back, or said it only after the click (which
      // it then only offered): the user's click ends the wait, and he is given the window he clicked.
      QMetaObject::invokeMethod(
          top, [top] { top->activateWindow(); }, Qt::QueuedConnection);
    }
    if (top && top->isVisible()) {
      // A sheet asking over the window clicked takes the keys: it stands for that window's
      // question, modal or not.
      if (QWidget *sheet = ComingWindow::askingOver(top)) {
        // Once the press is handled: the activation then carries its time, which the window
        // manager wants later than the focus it gives the window clicked.
        ComingWindow *kept = keptFor(sheet);
        QMetaObject::invokeMethod(
            kept, [kept] { kept->reach(); }, Qt::QueuedConnection);
        return false;
      }
      if (QWidget *dialog = ComingWindow::blockingDialog(top)) {
        if (ComingWindow *kept = keptFor(dialog); kept && kept->asking_)
          kept->reach();
        else
          dialog->activateWindow();
      }
    }
    return false;
  }

  static bool handsKeysOver() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

  static constexpr unsigned char kClientMessage = 33;
  static constexpr unsigned char kPropertyNotify = 28;

  // A window the program restores without the keys is back once the window manager sets its
  // WM_STATE anew: it has then done all it does on the restore, the focus included, and the
  // program's windows may take the focus again.
  static void windowManagerRestored(const unsigned char *bytes) {
#ifdef QEL_HAVE_XCB
    if (s_restoring.isEmpty())
      return;
    std::uint32_t xid = 0;
    std::uint32_t atom = 0;
    std::memcpy(&xid, bytes + 4, sizeof xid);
    std::memcpy(&atom, bytes + 8, sizeof atom);
    static const xcb_atom_t wmState = [] {
      xcb_connection_t *connection = xConnection();
      return connection ? xAtom(connection, "WM_STATE") : xcb_atom_t(XCB_ATOM_NONE);
    }();
    if (atom == XCB_ATOM_NONE || atom != wmState)
      return;
    for (qsizetype i = s_restoring.size() - 1; i >= 0; --i) {
      const QWidget *window = s_restoring.at(i).window;
      if (!window || (window->testAttribute(Qt::WA_WState_Created) && std::uint32_t(window->winId()) == xid))
        acceptFocusAgain(i);
    }
#else
    Q_UNUSED(bytes)
#endif
  }

  // `window` is one of those kept from the focus while a window is restored; the wait is ended.
  static bool declinesFocus(const QWidget *window) {
    for (qsizetype i = 0; i < s_restoring.size(); ++i)
      for (const QPointer<QWidget> &declining : s_restoring.at(i).declining)
        if (declining == window) {
          acceptFocusAgain(i);
          return true;
        }
    return false;
  }

  // A click on a window of the program asks the desktop to activate it, and the program is sent
  // its own request back, which the platform takes as the keys given to that window, whatever
  // the desktop then does. A note whose OK is clicked is hidden by the same click: on a loaded
  // machine the desktop looks at the request only after the note has gone and refuses it, the
  // keys stay where they were, and yet every key after it was handed to the hidden note until
  // the next click elsewhere. The request is not taken for an answer: where the keys are is
  // what the desktop says when it moves them.
  static bool requestToActivate(const unsigned char *bytes) {
#ifdef QEL_HAVE_XCB
    if (bytes[1] != 32)
      return false;
    std::uint32_t xid = 0;
    std::uint32_t type = 0;
    std::memcpy(&xid, bytes + 4, sizeof xid);
    std::memcpy(&type, bytes + 8, sizeof type);
    return type != XCB_ATOM_NONE && type == activeWindowAtom() && QWidget::find(WId(xid));
#else
    Q_UNUSED(bytes)
    return false;
#endif
  }

#ifdef QEL_HAVE_XCB
  static xcb_atom_t activeWindowAtom() {
    static const xcb_atom_t atom = [] {
      auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
      xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
      if (!connection)
        return xcb_atom_t(XCB_ATOM_NONE);
      static const char name[] = "_NET_ACTIVE_WINDOW";
      xcb_intern_atom_reply_t *reply =
          xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, quint16(sizeof name - 1), name), nullptr);
      const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
      std::free(reply);
      return found;
    }();
    return atom;
  }
#endif
};

bool ComingWindow::atUsersHand() {
  return s_atUsersHand;
}

void ComingWindow::giveKeys(QWidget *window) {
  if (ComingWindow *kept = keptFor(window); kept && kept->asking_)
    kept->reach();
  else if (window)
    window->activateWindow();
}

QWidget *ComingWindow::askingOver(const QWidget *window) {
  if (!window)
    return nullptr;
  for (const ComingWindow *kept : std::as_const(s_kept)) {
    QWidget *sheet = kept->window_;
    if (kept->asking_ && sheet != window && sheet->isVisible() && sheet->parentWidget() &&
        sheet->parentWidget()->window() == window)
      return sheet;
  }
  return nullptr;
}

namespace {
// Set for one showing only: the same window shown later by the user's act takes the keys as any
// window does.
void leaveKeys(QWidget *window, bool leave) {
  window->setAttribute(Qt::WA_ShowWithoutActivating, leave);
  if (QWindow *handle = window->windowHandle())
    handle->setProperty("_q_showWithoutActivating", leave);
}
} // namespace

void ComingWindow::showAsked(QWidget *window) {
  UserInput::install();
  // A question blocks every window of the program: within it no typing is taken from anyone, and
  // Return answers it as it did. From another program the keys are never taken.
  const bool byUser = s_atUsersHand || QGuiApplication::applicationState() == Qt::ApplicationActive;
  const bool before = window->testAttribute(Qt::WA_ShowWithoutActivating);
  leaveKeys(window, !byUser);
  window->show();
  window->raise();
  leaveKeys(window, before);
  if (byUser)
    window->activateWindow();
}

namespace {
// A window restored from the taskbar is mapped again, and a window manager takes that as the
// user's own act (openbox hands it the keys whoever has them; the time of the user's last act,
// which it weighs for a new window, is not looked at). So the window, and every window of the
// program it brings back with it (the dialogs standing on it, which get the keys in its place),
// are marked as not taking the focus while the window manager restores them; each takes it again
// once the window is back. The time of the user's last act on the window is set to none as well:
// a window manager that weighs it on a map leaves the keys where they are.
void restoreWithoutKeys(QWidget *window) {
#ifdef QEL_HAVE_XCB
  xcb_connection_t *connection = window->windowHandle() ? xConnection() : nullptr;
  if (connection) {
    Restoring restoring{window, {}};
    for (QWidget *top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->testAttribute(Qt::WA_WState_Created) && top->windowHandle() &&
          acceptFocus(connection, xcb_window_t(top->winId()), false))
        restoring.declining.append(top);
    const xcb_atom_t userTime = xAtom(connection, "_NET_WM_USER_TIME");
    const xcb_atom_t userTimeWindow = xAtom(connection, "_NET_WM_USER_TIME_WINDOW");
    // The platform may keep the time on a window of its own that the window names.
    auto target = xcb_window_t(window->winId());
    if (userTimeWindow != XCB_ATOM_NONE) {
      xcb_get_property_reply_t *reply = xcb_get_property_reply(
          connection, xcb_get_property(connection, 0, target, userTimeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr);
      if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == int(sizeof(xcb_window_t)))
        std::memcpy(&target, xcb_get_property_value(reply), sizeof target);
      std::free(reply);
    }
    if (userTime != XCB_ATOM_NONE) {
      const std::uint32_t none = 0;
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target, userTime, XCB_ATOM_CARDINAL, 32, 1, &none);
    }
    s_restoring.append(restoring);
    xcb_flush(connection);
  }
#endif
  window->showNormal();
}
} // namespace

void ComingWindow::showAside(QWidget *window) {
  if (!window)
    return;
  UserInput::install();
  const bool before = window->testAttribute(Qt::WA_ShowWithoutActivating);
  leaveKeys(window, true);
  if (window->isMinimized())
    restoreWithoutKeys(window);
  else
    window->show();
  leaveKeys(window, before);
}

bool ComingWindow::pointerHolds(const QWidget *window) {
  if (!window || !window->isVisible())
    return false;
  if (window->underMouse())
    return true;
  // The frame counts: a click on the title bar's close button lands there too.
  return window->frameGeometry().contains(QCursor::pos(window->screen()));
}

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
  UserInput::install();
  s_kept.append(this);
}

ComingWindow::~ComingWindow() {
  s_kept.removeOne(this);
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

void ComingWindow::ask() {
  const bool byUser = s_atUsersHand || std::exchange(answeredByUser_, false);
  // Asked again, it waits for the user again unless his act asked it.
  const bool shown = window_->isVisible();
  asking_ = true;
  if (!shown) {
    reached_ = false;
    activations_ = 0;
    // Over a window of the program that has the keys, a window manager may hand them to the new
    // window as it comes: that first activation is not the user's.
    managerMayActivate_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
  }
  if (byUser)
    reached_ = true;
  if (auto *dialog = qobject_cast<QDialog *>(window_); dialog && !shown) {
    // A sheet is shown as QDialog::open() shows it, modal to the window it stands on, unless it
    // comes while another program has the keys: a window manager hands a modal window the keys
    // as it maps, whoever has them. A click on its window then gives it them.
    dialog->setResult(0);
    const bool programHasKeys = QGuiApplication::applicationState() == Qt::ApplicationActive;
    dialog->setWindowModality(byUser || programHasKeys ? Qt::WindowModal : Qt::NonModal);
  }
  present();
  if (waiting_) {
    // It comes once the dialog in front goes; that answer says whose it is.
    return;
  }
  if (reached_)
    window_->activateWindow();
}

void ComingWindow::reach() {
  reached_ = true;
  // The window it stands on, activated after this (a window manager focusing the window clicked
  // only now), hands the keys back to it.
  if (QWidget *parent = window_->parentWidget(); parent && parent->window() != keysOwner_) {
    if (keysOwner_)
      keysOwner_->removeEventFilter(this);
    keysOwner_ = parent->window();
    keysOwner_->installEventFilter(this);
  }
  if (window_->isVisible() && !window_->isActiveWindow())
    window_->activateWindow();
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
  if (watched == keysOwner_ && type == QEvent::WindowActivate && asking_ && reached_ && window_->isVisible()) {
    QTimer::singleShot(0, this, [this] {
      if (asking_ && window_->isVisible() && !window_->isActiveWindow())
        window_->activateWindow();
    });
  } else if (watched == window_ && type == QEvent::WindowActivate && asking_) {
    // The user brought the program forward to it; but the first activation of one that came
    // while the program had the keys may be the window manager's own doing.
    if (activations_++ > 0 || !managerMayActivate_)
      reached_ = true;
  } else if (watched == window_ && type == QEvent::Hide && asking_ && !waiting_) {
    // Answered: shown again by other means, it is an ordinary window.
    asking_ = false;
    activations_ = 0;
  } else if (watched == window_ && type == QEvent::WindowBlocked && window_->isVisible() && asking_) {
    // A question over an asking sheet is answered first; the sheet stays where it is.
  } else if (watched == window_ && type == QEvent::WindowBlocked && window_->isVisible()) {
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
    if (watched == blocker_ && s_atUsersHand)
      answeredByUser_ = true;
    QTimer::singleShot(0, this, [this] {
      if (!waiting_)
        return;
      if (asking_)
        ask();
      else
        present();
    });
  }
  return QObject::eventFilter(watched, event);
}
