#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// How the program's other windows behave beside the main window: dialogs carry a worded title
// and only a close button, and notices and tool windows that would open at the screen's corner
// (or off it) open by the main window instead, inside the screen.
namespace WindowManners {

// Where a window of `window`'s size goes: centred over `main` horizontally, its top a little
// below main's top, then moved inside `screen` (its top-left corner wins when it is larger).
QRect placedBy(const QRect &window, const QRect &main, const QRect &screen);

// `place` stepped down and right (a title bar's height at a time, inside `screen`) until no frame
// of `taken` starts at its top-left corner: two notes opened at once are not stacked on one spot.
QRect besideOthers(const QRect &place, const QList<QRect> &taken, const QRect &screen);

// `frame` moved (not resized) inside `screen`; its top-left corner wins when it is larger.
QRect keptInside(const QRect &frame, const QRect &screen);

// Whether a window at `frame` was left where nobody placed it: at the screen's top-left corner,
// or partly off `screen`.
bool leftUnplaced(const QRect &frame, const QRect &screen);

// Watches every window of the program from now on: `mainWindow` is the one the others open by;
// `title` is what an untitled dialog is called.
void install(QWidget *mainWindow, const QString &title);
// The main window installed (null before, or once it is gone).
QWidget *mainWindow();
// The title given to untitled dialogs from now on (the wording changed).
void setDialogTitle(const QString &title);

// The window a question asked now is made over: the active window while it shows. A window just
// answered and hidden may still be named the active one (the platform tells its activation late),
// and one on its way out would take the question along unanswered: then none.
QWidget *activeWindowShown();
// The window a notice speaks about: the active window of the program other than the notice
// itself, else the main window; null when there is neither.
QWidget *ownerOf(const QWidget *notice);
// A notice made without a parent is kept above its owner and goes and comes with it, rather than
// belonging to the desktop's hidden leader window that a click on the owner would bury it under.
void belongToOwner(QWidget *notice);

} // namespace WindowManners
