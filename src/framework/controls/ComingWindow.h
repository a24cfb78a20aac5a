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
class ComingWindow : public QObject {
  Q_OBJECT
public:
  enum Manner { WaitsOutDialogs, StandsBesideDialogs };
  // The rule kept for `window` (a top-level widget); it is made a child of the window.
  static ComingWindow *of(QWidget *window, Manner manner = WaitsOutDialogs);

  // Shows the window now, or once the dialog blocking it has gone.
  void present();
  // Hides it and forgets a wait.
  void withdraw();
  // Waiting for a dialog to go before it shows.
  bool isWaiting() const { return waiting_; }
  Manner manner() const { return manner_; }

  // The dialog the user is answering that blocks `window` (an application-modal one, or a modal
  // one of the window it belongs to); null when none does.
  static QWidget *blockingDialog(const QWidget *window);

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

  QWidget *window_;
  Manner manner_;
  bool waiting_ = false;
  QPointer<QWidget> blocker_;
  QPointer<QWidget> watchedOwner_;
};
