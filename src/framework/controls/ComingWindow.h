#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// The one way a window the program opens by itself comes up (a note, a call's tip, a sheet that
// reports an end): it is shown without taking the keys, so the window the user types in stays
// in front of the desktop's focus and keeps them, and it never stands unanswerable over a dialog
// the user is answering. A note waits such a dialog out (it shows when the dialog goes); a
// window that cannot wait (a ringing call) stands beside it, belonging to the dialog so that
// the dialog does not block it. Once up, the window is the user's: a click gives it the keys.
//
// A window that asks for an answer (a code sheet, a question about what the modem said) comes up
// the same way through ask(): it takes the keys at once only when the user's own act in the
// program opened it (a click or a key the program handled: the sheet he asked for, the one that
// follows the warning he answered); else only once he comes to it, by a click on it or on the
// window it stands on, or by bringing the program forward to it. Keys that reach it before he
// came (a window manager that hands them over anyway) are dropped, so nothing typed elsewhere is
// ever sent as an answer.
class ComingWindow : public QObject {
  Q_OBJECT
public:
  enum Manner { WaitsOutDialogs, StandsBesideDialogs };
  // The rule kept for `window` (a top-level widget); it is made a child of the window.
  static ComingWindow *of(QWidget *window, Manner manner = WaitsOutDialogs);
  ~ComingWindow() override;

  // Shows the window now, or once the dialog blocking it has gone.
  void present();
  // Shows a window that asks for an answer (see above). A sheet is not hidden by a question asked
  // over it; one already up is brought to the front and takes the keys as a new one would.
  void ask();
  // Hides it and forgets a wait.
  void withdraw();
  // Whether the user came to the window asked (or it was opened by his own act).
  bool reached() const { return reached_; }
  // Waiting for a dialog to go before it shows.
  bool isWaiting() const { return waiting_; }
  Manner manner() const { return manner_; }

  // The dialog the user is answering that blocks `window` (an application-modal one, or a modal
  // one of the window it belongs to); null when none does.
  static QWidget *blockingDialog(const QWidget *window);
  // Whether the program is handling the user's own act now: a key or a click on one of its
  // windows (and what runs in that turn of the event loop).
  static bool atUsersHand();
  // The user brought the program forward to `window` (a second launch): it has the keys, an
  // asking window as one he came to.
  static void giveKeys(QWidget *window);
  // The sheet asking over `window` (shown, its answer not given), or null.
  static QWidget *askingOver(const QWidget *window);
  // Shows `window` (a question) in front, taking the keys only when the program has them or the
  // user's own act opened it, never from another program: how the questions that do not wait
  // come up.
  static void showAsked(QWidget *window);
  // Brings back `window` (restored when minimised) for an event the user asked to see it for (a
  // link that came up or went), without taking the keys from anyone, the program's other windows
  // included: a window manager that restores it in front still leaves the focus where it was.
  static void showAside(QWidget *window);
  // The pointer is on `window` (or its frame): a window that goes by itself (a note closed by a
  // timer) waits till it leaves, looking again every kPointerRecheckMs. Gone under a click, it
  // would hand the click to whatever lies below (a table's header, which sorts the list).
  static bool pointerHolds(const QWidget *window);
  static constexpr int kPointerRecheckMs = 500;

signals:
  // The window came up (at once or after a wait).
  void presented();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  ComingWindow(QWidget *window, Manner manner);
  void waitOut(QWidget *dialog);
  void watch(QWidget *dialog);
  void standBeside(QWidget *dialog);
  QWidget *owner() const;

  void reach();
  friend class UserInput;

  QWidget *window_;
  Manner manner_;
  bool waiting_ = false;
  bool asking_ = false;
  bool reached_ = false;
  // The dialog waited out was answered by the user: the window that follows is his too.
  bool answeredByUser_ = false;
  int activations_ = 0;
  bool managerMayActivate_ = false;
  QPointer<QWidget> blocker_;
  QPointer<QWidget> watchedOwner_;
  QPointer<QWidget> keysOwner_;
};
