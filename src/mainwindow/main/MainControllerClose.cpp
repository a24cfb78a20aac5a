// The operator's close flow (a sheet that offers to shut the device down), minimising a window,
// the close button while the quit sound plays, and the launch icon.
#include "Bundle.h"
#include "ConfigService.h"
#include "MainController.h"
#include "NSButtonExt.h"
#include "QELUIManager.h"
#include "Sheet.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using WordGlobe::word;

const char kCloseForDidoroText[] =
    "Do you want to shut down the device completely after quiting the application?\nNote:After shuting down the "
    "device completely, you need to remove the devicee and reinsert into computer to use it again.";
} // namespace

// Builds the sheet once and keeps it in closeSheetForDidoro_, so each later call returns the same
// dialog. The object names set here are how wordCloseAppSheetForDidoro finds the label and buttons
// again with findChild.
QDialog *MainController::closeAppSheetForDidoro() {
  if (closeSheetForDidoro_)
    return closeSheetForDidoro_;
  auto *sheet = new Sheet(mainWindow);
  sheet->setObjectName(QStringLiteral("viewOfCloseAppForDidoro"));
  auto *image = new QLabel(sheet);
  image->setObjectName(QStringLiteral("imageOfCloseAppForDidoro"));
  auto *text = new QLabel(sheet);
  text->setObjectName(QStringLiteral("labelOfCloseAppForDidoro"));
  text->setWordWrap(true);
  text->setMinimumWidth(360);
  auto *shutDown = new QPushButton(sheet);
  shutDown->setObjectName(QStringLiteral("btnShutDownCloseMainWindow"));
  auto *quit = new QPushButton(sheet);
  quit->setObjectName(QStringLiteral("btnQuitAppCloseMainWindow"));
  auto *cancel = new QPushButton(sheet);
  cancel->setObjectName(QStringLiteral("btnCancelCloseMainWindow"));
  auto *top = new QHBoxLayout;
  top->addWidget(image, 0, Qt::AlignTop);
  top->addWidget(text, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(quit);
  buttons->addWidget(shutDown);
  auto *layout = new QVBoxLayout(sheet);
  layout->addLayout(top);
  layout->addLayout(buttons);
  connect(shutDown, &QPushButton::clicked, this, [this, shutDown] { shutDownDeviceForDidoro(shutDown); });
  connect(quit, &QPushButton::clicked, this, [this, quit] { quitApplicationForDidoro(quit); });
  connect(cancel, &QPushButton::clicked, this, [this, cancel] { cancelCloseWindowForDidoro(cancel); });
  // Closing the sheet with Escape or the window control goes through the cancel path too, with no
  // sender, since the handlers ignore their argument.
  connect(sheet, &QDialog::rejected, this, [this] { cancelCloseWindowForDidoro(nullptr); });
  // Must be stored before wordCloseAppSheetForDidoro runs, because that method reads this member
  // and returns at once while it is null.
  closeSheetForDidoro_ = sheet;
  wordCloseAppSheetForDidoro();
  if (qelSkinManager) {
    qelSkinManager->registerController(sheet, QStringLiteral("viewOfCloseAppForDidoro"), true);
    qelSkinManager->registerController(shutDown, QStringLiteral("btnShutDownCloseMainWindow"), true);
    qelSkinManager->registerController(quit, QStringLiteral("btnQuitAppCloseMainWindow"), true);
    qelSkinManager->registerController(cancel, QStringLiteral("btnCancelCloseMainWindow"), true);
  }
  return sheet;
}

// Matches children by the object names from closeAppSheetForDidoro. A name changed in only one
// place leaves that widget unworded, with no warning.
void MainController::wordCloseAppSheetForDidoro() {
  QDialog *sheet = closeSheetForDidoro_;
  if (!sheet)
    return;
  sheet->setWindowTitle(word(QStringLiteral("Quit")));
  if (auto *text = sheet->findChild<QLabel *>(QStringLiteral("labelOfCloseAppForDidoro")))
    text->setText(word(QLatin1String(kCloseForDidoroText)));
  if (auto *image = sheet->findChild<QLabel *>(QStringLiteral("imageOfCloseAppForDidoro")); image && qelSkinManager) {
    const QImage picture = qelSkinManager->imageNamed(QStringLiteral("QueryMark.png"));
    // A missing image leaves whatever pixmap the label already had.
    if (!picture.isNull())
      image->setPixmap(QPixmap::fromImage(picture));
  }
  const std::pair<const char *, const char *> titles[] = {{"btnShutDownCloseMainWindow", "Shut down"},
                                                          {"btnQuitAppCloseMainWindow", "Quit"},
                                                          {"btnCancelCloseMainWindow", "Cancel"}};
  for (const auto &[name, title] : titles)
    if (auto *button = sheet->findChild<QPushButton *>(QLatin1String(name)))
      button->setText(word(QLatin1String(title)));
}

// Returning false lets the caller go on with its usual close. True means the sheet has taken over.
// open() shows it window-modally and returns at once, so the answer arrives later through the
// button handlers.
bool MainController::closeMainWindowForDidoro() {
  if (!ConfigService::readBool(QStringLiteral("Main"), QStringLiteral("CloseUIForDidoro")))
    return false;
  closeAppSheetForDidoro()->open();
  return true;
}

void MainController::endCloseAppSheetForDidoro() {
  // Does nothing if the sheet was never built or is not a Sheet.
  if (auto *sheet = qobject_cast<Sheet *>(closeSheetForDidoro_))
    sheet->end();
}

// Shut down and Quit both end the sheet and then call requestTerminate, so the two buttons act the
// same here.
void MainController::shutDownDeviceForDidoro(QObject *) {
  endCloseAppSheetForDidoro();
  requestTerminate();
}

void MainController::quitApplicationForDidoro(QObject *) {
  endCloseAppSheetForDidoro();
  requestTerminate();
}

void MainController::cancelCloseWindowForDidoro(QObject *) {
  endCloseAppSheetForDidoro();
}

void MainController::minimizeWindow(QObject *sender) {
  // A null sender or one that is not a widget does nothing. window() minimises the top-level
  // window that holds the sender, not the sender itself.
  auto *widget = qobject_cast<QWidget *>(sender);
  if (QWidget *window = widget ? widget->window() : nullptr)
    window->showMinimized();
}

void MainController::setCloseButtonEnabled(bool enabled) {
  // The flag is kept even when there is no main window yet, and only the buttons are skipped.
  closeButtonEnabled_ = enabled;
  // The skin's own close buttons go with it.
  if (!mainWindow)
    return;
  for (NSButtonExt *button : mainWindow->findChildren<NSButtonExt *>()) {
    const QByteArray action = button->action();
    // Only buttons whose action is one of these three close or quit names follow the flag. Every
    // other skin button keeps its own state.
    if (action == "closeMainWindow" || action == "quitTerminal" || action == "closeApp")
      button->setEnabled(enabled);
  }
}

void MainController::showUnconnectedIcon() {
  // Reads the key with an empty group name. When it is off, the current application icon is left
  // as it is.
  if (!ConfigService::readBool(QString(), QStringLiteral("IconChangeWithConnected")))
    return;
  QImage icon = qelSkinManager ? qelSkinManager->imageNamed(QStringLiteral("unConnectIcons.png")) : QImage();
  // Falls back to the bundled resource when the skin has no such image. If both fail, the icon
  // does not change.
  if (icon.isNull())
    icon.load(Bundle::mainBundle().pathForResource(QStringLiteral("unConnectIcons"), QStringLiteral("png")));
  if (!icon.isNull())
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}
