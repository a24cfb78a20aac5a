#pragma once

#include <QDialog>

class QHBoxLayout;
class QPushButton;

// A sheet: modal to its window only and never blocking, so the device's answers keep arriving
// while it is up. The controller that took an answer ends it with end(); a handler of rejected()
// tells that from the user's own cancel (Escape, the close box) by the "closing" property, which
// is true only while end() hides the sheet.
class Sheet : public QDialog {
  Q_OBJECT
public:
  explicit Sheet(QWidget *parent);
  // Hides the sheet without it counting as a cancel.
  void end();
  // Cancel and OK at the right, OK last, as every sheet places them.
  static QHBoxLayout *buttonRow(QPushButton *cancel, QPushButton *ok);
  // A window that is no sheet (a note that comes by itself, a tool window) grows to its wrapped
  // text by the same rule: before it shows and at every new text while it is up.
  static void growsToText(QWidget *window);
  void setVisible(bool visible) override;

protected:
  // A text set after the sheet was sized (a result in place of "Sending...", a longer language)
  // grows the sheet to it: a sheet is never smaller than what its wrapped lines need.
  bool event(QEvent *event) override;
  // Said in the program log: what watches the program from outside sees what it asks.
  void showEvent(QShowEvent *event) override;
};
