#include "SimpleMainWindow.h"

#include "ButtonMatrix.h"
#include "MainController.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>

SimpleMainWindow::SimpleMainWindow(MainController *controller, QWidget *parent)
    : QWidget(parent, Qt::Window), controller_(controller) {
  setObjectName(QStringLiteral("wndSimpleMain"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  const char *const names[] = {"matrixSms", "matrixPhoneBook", "matrixSet", "matrixHelp", "matrixRecord"};
  const char *const titles[] = {"SMS", "Phonebook", "Settings", "Help", "DialRecord"};
  for (int tag = 0; tag < 5; ++tag) {
    auto *matrix = new ButtonMatrix(this);
    matrix->setObjectName(QLatin1String(names[tag]));
    matrix->setProperty("tag", tag);
    matrix->setMode(ButtonMatrix::HighlightMode);
    const QString title = QLatin1String(titles[tag]);
    // A picture over its title, as on the toolbar the window stands in for.
    matrix->setCellFactory([title](QWidget *parent) {
      auto *button = new QToolButton(parent);
      button->setText(title);
      button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      button->setIconSize(QSize(28, 28));
      button->setAutoRaise(true);
      return button;
    });
    matrix->setCellSize(QSize(96, 64));
    matrix->renewRows(1, 1);
    matrix->sizeToCells();
    matrix->setFixedSize(matrix->size()); // the layout keeps the cells' own size
    connect(matrix, &ButtonMatrix::cellActivated, this, [this, matrix] {
      if (controller_)
        controller_->goBackToMainWnd(matrix);
    });
    layout->addWidget(matrix);
    matrices_ << matrix;
  }
  // The toolbar's colours: the slate band with light titles, the pointed-at cell lit.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral(
      "SimpleMainWindow { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1B2433, stop:1 #243148); } "
      "QToolButton { color: #C9D3E1; background: transparent; border: 2px solid transparent; border-radius: 8px; "
      "padding: 4px; } "
      "QToolButton:hover { color: white; background: rgba(255, 255, 255, 28); } "
      "QToolButton:pressed { color: white; background: #2F7CF6; } "
      "QToolButton:focus { border-color: #2F7CF6; }"));
  resize(sizeHint());
}

void SimpleMainWindow::setCellImage(int tag, const QImage &image) {
  if (tag < 0 || tag >= matrices_.size() || image.isNull())
    return;
  if (QAbstractButton *cell = matrices_.at(tag)->cellAtRow(0, 0))
    cell->setIcon(QIcon(QPixmap::fromImage(image)));
}

void SimpleMainWindow::closeEvent(QCloseEvent *event) {
  event->ignore();
  if (!controller_)
    return;
  // Either the program quits, or the close button only hides the windows.
  if (controller_->windowShouldClose(this) || controller_->wndFlag() == 0)
    hide();
}
