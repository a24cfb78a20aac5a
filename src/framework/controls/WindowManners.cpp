#include "WindowManners.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define QEL_HAVE_XCB 1
#endif

namespace WindowManners {

QRect placedBy(const QRect &window, const QRect &main, const QRect &screen) {
  QRect r(QPoint(0, 0), window.size());
  r.moveTo(main.center().x() - r.width() / 2, main.top() + std::min(80, main.height() / 6));
  return screen.isValid() ? keptInside(r, screen) : r;
}

QRect keptInside(const QRect &frame, const QRect &screen) {
  QRect r = frame;
  if (r.right() > screen.right())
    r.moveRight(screen.right());
  if (r.bottom() > screen.bottom())
    r.moveBottom(screen.bottom());
  if (r.left() < screen.left())
    r.moveLeft(screen.left());
  if (r.top() < screen.top())
    r.moveTop(screen.top());
  return r;
}

QRect besideOthers(const QRect &place, const QList<QRect> &taken, const QRect &screen) {
  constexpr int kStep = 28, kNear = 4;
  QRect r = place;
  for (int steps = 0; steps < 16; ++steps) {
    const bool onAnother = std::any_of(taken.cbegin(), taken.cend(), [&r](const QRect &other) {
      return (other.topLeft() - r.topLeft()).manhattanLength() <= kNear;
    });
    if (!onAnother)
      break;
    QRect next = r.translated(kStep, kStep);
    if (screen.isValid())
      next = keptInside(next, screen);
    if (next == r)
      break; // the screen's corner: no further step
    r = next;
  }
  return r;
}

bool leftUnplaced(const QRect &frame, const QRect &screen) {
  if (!screen.isValid())
    return false;
  const bool atCorner = std::abs(frame.left() - screen.left()) <= 1 && std::abs(frame.top() - screen.top()) <= 1;
  return atCorner || !screen.contains(frame);
}

namespace {

#ifdef QEL_HAVE_XCB
xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name) {
  xcb_intern_atom_reply_t *reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}
#endif

// Qt says "close only" in the Motif hints, which openbox reads for the title and the border but
// never lets take a button away: a dialog or a tool window keeps minimise and maximise there.
// It takes them from a toolbar's window, and so do the other window managers, which take the
// first type of the list they know: the toolbar's goes in front of Qt's own. The window manager
// reads the list as the window is mapped, and Qt writes its own again when the flags change: it
// is looked at before each showing.
void keepToCloseButton(QWidget *w) {
#ifdef QEL_HAVE_XCB
  const Qt::WindowFlags flags = w->windowFlags();
  if (!(flags & Qt::CustomizeWindowHint) || !(flags & Qt::WindowCloseButtonHint) ||
      (flags & Qt::WindowMinMaxButtonsHint) || (flags & Qt::FramelessWindowHint))
    return;
  auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
  if (!connection || !w->windowHandle())
    return;
  // The program keeps one connection to one X server: the atoms are asked for once.
  static const xcb_atom_t property = atomNamed(connection, "_NET_WM_WINDOW_TYPE");
  static const xcb_atom_t toolbar = atomNamed(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR");
  if (property == XCB_ATOM_NONE || toolbar == XCB_ATOM_NONE)
    return;
  const auto window = xcb_window_t(w->winId());
  xcb_get_property_reply_t *reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 16), nullptr);
  QList<xcb_atom_t> types{toolbar};
  if (reply && reply->format == 32) {
    const auto *own = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
      if (!types.contains(own[i]))
        types << own[i];
  }
  std::free(reply);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32, quint32(types.size()),
                      types.constData());
  xcb_flush(connection);
#else
  Q_UNUSED(w);
#endif
}

class Manners : public QObject {
public:
  QPointer<QWidget> main;
  QString title;

  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Polish && event->type() != QEvent::Show)
      return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !w->isWindow() || w == main)
      return false;
    const Qt::WindowType type = w->windowType();
    // A dialog parented as a sheet ("Qt::Sheet | Qt::Dialog", the contact picker's) reads as a
    // drawer type, but outside macOS it is a dialog with a frame of its own: only the program's
    // own drawers (frameless panels beside the main window) are left alone.
    const bool drawer = type == Qt::Drawer && !qobject_cast<QDialog *>(w);
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop || drawer)
      return false;
    // A dialog's frame offers close only, and it has a title. Its native window may exist
    // before it is polished (and a shown-again dialog is not polished again): the frame is told
    // on every showing.
    if (qobject_cast<QDialog *>(w) && !(w->windowFlags() & Qt::FramelessWindowHint)) {
      const Qt::WindowFlags flags =
          (w->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) &
          ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint);
      if (flags != w->windowFlags())
        w->overrideWindowFlags(flags);
      if (QWindow *handle = w->windowHandle(); handle && handle->flags() != flags)
        handle->setFlags(flags);
      if (w->windowTitle().isEmpty() && !title.isEmpty())
        w->setWindowTitle(title);
    }
    if (event->type() == QEvent::Polish)
      return false;
    keepToCloseButton(w);
    if (!main || !main->isVisible())
      return false;
    if (leftUnplaced(w->frameGeometry(), area(w))) {
      // Other windows of the program already shown where this one would go keep their spot.
      QList<QRect> taken;
      for (QWidget *other : QApplication::topLevelWidgets())
        if (other != w && other != main && other->isVisible() && other->windowType() != Qt::Popup &&
            other->windowType() != Qt::ToolTip)
          taken << other->frameGeometry();
      w->move(
          besideOthers(placedBy(w->frameGeometry(), main->frameGeometry(), area(main)), taken, area(main)).topLeft());
    }
    return false;
  }

  static QRect area(const QWidget *w) {
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
  }
};

Manners *manners() {
  static Manners *m = nullptr;
  if (!m) {
    m = new Manners;
    qApp->installEventFilter(m);
  }
  return m;
}

} // namespace

void install(QWidget *mainWindow, const QString &title) {
  if (!qApp)
    return;
  Manners *m = manners();
  m->main = mainWindow;
  m->title = title;
}

QWidget *mainWindow() {
  return qApp ? manners()->main.data() : nullptr;
}

void setDialogTitle(const QString &title) {
  if (qApp)
    manners()->title = title;
}

QWidget *activeWindowShown() {
  QWidget *active = qApp ? QApplication::activeWindow() : nullptr;
  return active && active->isVisible() ? active : nullptr;
}

QWidget *ownerOf(const QWidget *notice) {
  if (!qApp)
    return nullptr;
  QWidget *active = activeWindowShown();
  if (active && active != notice && !(notice && notice->isAncestorOf(active)))
    return active;
  QWidget *main = mainWindow();
  return main && main != notice ? main : nullptr;
}

void belongToOwner(QWidget *notice) {
  if (!notice || !notice->isWindow() || notice->parentWidget())
    return;
  QWidget *owner = ownerOf(notice);
  if (!owner)
    return;
  notice->winId();
  QWindow *handle = notice->windowHandle();
  QWindow *ownerHandle = owner->window()->windowHandle();
  if (handle && ownerHandle && handle->transientParent() != ownerHandle)
    handle->setTransientParent(ownerHandle);
}

} // namespace WindowManners
