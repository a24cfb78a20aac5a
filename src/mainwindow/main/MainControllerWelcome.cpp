// The welcome window: a short word on what the program does, shown over the main window as the
// last step of the launch where the configuration asks for it, with a box that stops it.
#include "ComingWindow.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "MainController.h"
#include "MessagesNeighbour.h"
#include "Neighbourhood.h"
#include "Sheet.h"
#include "WordGlobe.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using WordGlobe::word;
const QString kWelcomeSwitch = QStringLiteral("ShowWelcomeWindow");
} // namespace

void MainController::initWelcomeWindow() {
  if (wndWelcom_ || !mainWindow || !ConfigService::readBool(QStringLiteral("MAINFORM"), kWelcomeSwitch))
    return;
  auto *dialog = new QDialog(mainWindow);
  dialog->setObjectName(QStringLiteral("wndWelcom"));
  dialog->setWindowTitle(word("Welcome"));
  auto *text = new QLabel(word("WelcomeMessage"), dialog);
  text->setObjectName(QStringLiteral("labelWelcome"));
  text->setWordWrap(true);
  text->setMinimumWidth(360);
  auto *again = new QCheckBox(word("Show this window at every start"), dialog);
  again->setObjectName(QStringLiteral("btnWelcomeAtStart"));
  again->setChecked(true);
  // The choice counts at once: a window closed by its title bar keeps it too.
  connect(again, &QCheckBox::toggled, this, [](bool on) {
    ConfigManager *config = ConfigManager::sharedConfigManager();
    if (!config)
      return;
    QVariantMap form = config->getConfiguration().value(QStringLiteral("MAINFORM")).toMap();
    form.insert(kWelcomeSwitch, on);
    config->getConfiguration().insert(QStringLiteral("MAINFORM"), form);
    config->writeToFile();
  });
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  buttons->button(QDialogButtonBox::Close)->setText(word("Close"));
  buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("btnWelcomeClose"));
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  auto *layout = new QVBoxLayout(dialog);
  layout->addWidget(text);
  layout->addWidget(again);
  layout->addWidget(buttons);
  // A note, not a question: it leaves the main window free, but its text is read whole.
  Sheet::growsToText(dialog);
  wndWelcom_ = dialog;
}

void MainController::showWelcomeWndWhenStartUI() {
  initWelcomeWindow();
  QWidget *window = wndWelcom_;
  if (!window)
    return;
  window->adjustSize();
  // Where a new message window of its size would come out: over the main window.
  auto *sms = Neighbourhood::messages();
  if (!(sms && sms->setNewWindPlaceBasesWndMainPlace(window)) && mainWindow) {
    QRect frame(QPoint(), window->size());
    frame.moveCenter(mainWindow->frameGeometry().center());
    window->move(frame.topLeft());
  }
  // It comes at the start, when the user may have gone on typing in another program: a note
  // that leaves the keys where they are.
  ComingWindow::of(window)->present();
}
