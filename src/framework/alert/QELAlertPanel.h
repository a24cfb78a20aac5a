#pragma once

#include "QELUIController.h"

#include <QPointer>
#include <functional>

#include <QDialog>
class NSButtonExt;
class NSViewExt;
class QLabel;
struct ModalQuestion;

// What Esc and the alert's close button answer: the alternate button (the usual), or the default
// one, for a question whose alternate button throws the user's work away.
enum class AlertEscape { Alternate, Default };

// The program-wide modal alert: the skinned panel when it exists and the current skin describes
// it, the system's alert otherwise. Answers 1 for the default button and 0 for the alternate
// one (also when the device is removed while the alert is up). A null alternate title shows
// only the default button.
int NSRunAlertPanelExt(const QString &title, const QString &message, const QString &defaultButton,
                       const QString &alternateButton = QString(), AlertEscape escape = AlertEscape::Alternate);

// The title of a question that asks the user to confirm what they asked for (delete, copy,
// move...), worded: its alert shows the question's icon, not a warning's.
QString questionTitle();

// The system's alert, through the same question layer: the skinned panel whenever the skin has
// one (every notice looks alike), a message box otherwise.
int runSystemAlertPanel(const QString &title, const QString &message, const QString &defaultButton,
                        const QString &alternateButton = QString(), AlertEscape escape = AlertEscape::Alternate);

// The same alert without waiting: it stays up (application-modal) while the caller returns, and
// `done` gets the answer (1 or 0; 0 also when the device went while it was up). Backend handlers
// use this one, so that packages, the device's removal among them, keep arriving while the user
// reads. An alert the same as one already up is not shown again, and `done` is not called.
using AlertAnswerHandler = std::function<void(int answer, bool closedByRemoval)>;
void NSBeginAlertPanelExt(const QString &title, const QString &message, const QString &defaultButton,
                          const QString &alternateButton = QString(), AlertAnswerHandler done = {},
                          AlertEscape escape = AlertEscape::Alternate);
void beginSystemAlertPanel(const QString &title, const QString &message, const QString &defaultButton,
                           const QString &alternateButton = QString(), AlertAnswerHandler done = {},
                           AlertEscape escape = AlertEscape::Alternate);

// The skinned alert panel. One per process: create() answers the existing one when there is one.
class QELAlertPanel : public QELUIController {
  Q_OBJECT
public:
  static QELAlertPanel *create(QObject *parent = nullptr);
  static QELAlertPanel *shareAlertPanel();
  ~QELAlertPanel() override;

  // Replaces the controller wake-up: wires the buttons and registers the panel's parts with the
  // skin manager.
  void awakeFromNib() override;

  int runAlertPanelTitle(const QString &title, const QString &message, const QString &defaultButton,
                         const QString &alternateButton = QString(), AlertEscape escape = AlertEscape::Alternate);
  void beginAlertPanelTitle(const QString &title, const QString &message, const QString &defaultButton,
                            const QString &alternateButton = QString(), AlertAnswerHandler done = {},
                            AlertEscape escape = AlertEscape::Alternate);

  Q_INVOKABLE void btnOKAction(QObject *sender = nullptr);
  Q_INVOKABLE void btnCancelAction(QObject *sender = nullptr);

  QDialog *window() const { return own_.window; }
  QLabel *titleLabel() const { return own_.title; }
  QLabel *messageLabel() const { return own_.message; }
  NSButtonExt *okButton() const { return own_.ok; }
  NSButtonExt *cancelButton() const { return own_.cancel; }

private:
  explicit QELAlertPanel(QObject *parent);

  // One panel window and its parts. The panel's own window serves one alert at a time; an alert
  // that comes while it is up gets a window of its own, made and skinned the same way and
  // deleted when answered.
  struct Parts {
    QPointer<QDialog> window;
    NSViewExt *content = nullptr; // carries the panel's skin image
    QLabel *title = nullptr;
    QLabel *message = nullptr;
    NSButtonExt *ok = nullptr;
    NSButtonExt *cancel = nullptr;
  };
  static Parts makeParts();
  void wireParts(const Parts &parts);
  // The panel's own parts when its window is free, else new ones (`spare` set).
  Parts freeParts(bool *spare);
  static void fill(const Parts &parts, const ModalQuestion &question);
  // The places the skin gave the parts, kept when they are wired: each alert starts from them.
  static void rememberSkinPlaces(const Parts &parts);
  // Grows the panel from the skin's size until the message fits whole (wider first for a long
  // word, then taller), within the screen it will be shown on.
  static void fitMessage(const Parts &parts);
  // Puts the panel over the window it speaks for (the active one, else the main window), inside
  // that window's screen: a window the user moved takes its alerts along.
  static void placeOverWindow(QWidget *panel);

  // The panel's own window, made with the panel and skinned when it wakes.
  Parts own_;
};
