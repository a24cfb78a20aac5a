// Leaving the program: the one gate every close and quit passes (the window's close button, the
// Quit menu and key, the custom close button), the questions still open, and the quit rules.
#include "AEMessage.h"
#include "BlockedCloseWatcher.h"
#include "Bundle.h"
#include "CallsNeighbour.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "DispatchTargets.h"
#include "FrameworkLinks.h"
#include "InitController.h"
#include "MainController.h"
#include "MainFormSwitches.h"
#include "MessagesNeighbour.h"
#include "ModalQuestions.h"
#include "NSButtonExt.h"
#include "NSViewExt.h"
#include "Neighbourhood.h"
#include "NotificationCenter.h"
#include "NotificationTables.h"
#include "PhonebookNeighbour.h"
#include "Plist.h"
#include "QELAlertPanel.h"
#include "QELUIManager.h"
#include "SettingsNeighbour.h"
#include "Sheet.h"
#include "SkinCanvas.h"
#include "WindowManners.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <utility>

namespace {
using WordGlobe::word;
using namespace MainFormSwitches;

// While the answer lives, the question showing `message` closes (answering its alternate button)
// once one of `notifications` comes and `ended` says the reason it was asked for has gone: a quit
// refused for a call or a connection is not left standing after the call or the link ended.
std::unique_ptr<QObject> closeWhenReasonEnds(const QString &message, const QStringList &notifications,
                                             std::function<bool()> ended) {
  auto watcher = std::make_unique<QObject>();
  for (const QString &name : notifications)
    NotificationCenter::defaultCenter().addObserver(
        watcher.get(), name, nullptr, [message, ended](const Notification &) {
          if (ended())
            ModalQuestions::closeQuestions([&](const ModalQuestion &q) { return q.message == message; });
        });
  return watcher;
}

bool linkDown() {
  return !Neighbourhood::connection() || !Neighbourhood::connection()->GetisDialNow();
}
} // namespace

// ---- quit ----

bool MainController::eventFilter(QObject *watched, QEvent *event) {
  // Comparing with the guarded pointer casts its object to QMainWindow, which an object being
  // destroyed no longer is (the window's own destruction sends it events): only a live main
  // window is compared.
  const bool onMainWindow = qobject_cast<QMainWindow *>(watched) && watched == mainWindow;
  // One gate for every close: the window goes only when the quit goes ahead.
  if (onMainWindow && event->type() == QEvent::Close && !terminating_) {
    event->ignore();
    if (closeButtonEnabled_)
      windowShouldClose(mainWindow);
    return true;
  }
  if (onMainWindow && event->type() == QEvent::Resize)
    placeTitleFontField();
  if (onMainWindow && event->type() == QEvent::Move)
    windowDidMove(mainWindow);
  // Sent before the window system's activation hands the focus out.
  if (onMainWindow && event->type() == QEvent::WindowActivate)
    focusShownPageIfUnheld();
  if (watched == toolbarView_ && event->type() == QEvent::Resize) {
    // The mini window's strip is the window's whole content: its buttons are placed on it as it
    // is now (placed at another size, they were left above its top, out of sight).
    if (skinVariant_ == QLatin1String("Mini") && !placingToolbar_)
      placeToolbarButtonsAgain();
    else
      fitToolbarButtons();
  }
  return QELUIController::eventFilter(watched, event);
}

bool MainController::windowShouldClose(QObject *sender) {
  ConfigService *config = ConfigService::sharedConfigService();
  if (config && config->doNotCloseApp()) {
    // Hidden, the window comes back through the status item or a new launch. Without a status
    // item nothing on screen would lead back to it: it goes to the taskbar instead.
    if (!hasStatusItem()) {
      auto *window = qobject_cast<QWidget *>(sender);
      if (!window || !window->isWindow())
        window = currentMainWnd ? currentMainWnd.data() : static_cast<QWidget *>(mainWindow.data());
      if (window)
        window->showMinimized();
      return false;
    }
    wndFlag_ = 0;
    if (mainWindow)
      mainWindow->hide();
    return false;
  }
  return quitApplication();
}

void MainController::quitTerminal(QObject *) {
  if (terminating_)
    return;
  // Asked before the open windows are cancelled: the editor's Cancel would take the typing along.
  if (!settleTypingBeforeQuit())
    return;
  if (!cancelOpenQuestions()) {
    quitApplication();
    return;
  }
  // After the answered questions have left their own loops.
  QPointer<MainController> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self)
      self->quitApplication();
  });
}

bool MainController::cancelOpenQuestions() {
  bool any = ModalQuestions::openQuestionCount() > 0;
  ModalQuestions::closeAllQuestions();
  // A cancelled sheet may open another one (the "really cancel?" question): a few rounds.
  for (int round = 0; round < 3; ++round) {
    QList<QDialog *> open;
    for (QWidget *window : QApplication::topLevelWidgets())
      // A sheet that came while another program had the keys is shown without modality, and
      // is still the question the user has not answered.
      if (auto *dialog = qobject_cast<QDialog *>(window);
          dialog && dialog->isVisible() && (dialog->windowModality() != Qt::NonModal || qobject_cast<Sheet *>(dialog)))
        open << dialog;
    if (open.isEmpty())
      break;
    any = true;
    for (QDialog *dialog : open)
      dialog->reject();
  }
  return any;
}

void MainController::closeButtonWhileBlocked() {
  if (terminating_ || !closeButtonEnabled_)
    return;
  ConfigService *config = ConfigService::sharedConfigService();
  if (!(config && config->doNotCloseApp()) && !settleTypingBeforeQuit())
    return;
  cancelOpenQuestions();
  QPointer<MainController> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self)
      self->windowShouldClose(self->mainWindow);
  });
}

bool MainController::quitKeyPressed(QObject *watched, QEvent *event) {
  auto *widget = qobject_cast<QWidget *>(watched);
  if (!widget || !mainWindow || terminating_ ||
      QKeySequence(static_cast<QKeyEvent *>(event)->keyCombination()) != QKeySequence(Qt::CTRL | Qt::Key_Q))
    return false;
  // In the main window itself the Quit item's shortcut has had the key already.
  if (widget->window() == mainWindow && !QApplication::activeModalWidget())
    return false;
  quitTerminal(nullptr);
  return true;
}

bool MainController::quitApplication() {
  if (Neighbourhood::connection() && Neighbourhood::connection()->GetisDialNow()) {
    const QStringList linkChanges{QString::fromLatin1(kConnectStatusDidChange)};
    if (mainFormBool("CloseAppWihoutQueryConnection")) {
      const QString question =
          word(QStringLiteral("It has an active connection.Are you sure you hold fast to finish the applications?"));
      const auto watch = closeWhenReasonEnds(question, linkChanges, linkDown);
      const int answer = NSRunAlertPanelExt(word(QStringLiteral("Warning")), question, word(QStringLiteral("OK")),
                                            word(QStringLiteral("Cancel")));
      if (answer == 1) {
        bWinWillClose_ = true;
        notifyAppWillClose();
      }
      return false;
    }
    // A connection on its way is not one that is up: the user is told which it is.
    const int status = Neighbourhood::connection()->connectStatus();
    const QString told = status == ConnectionNeighbour::kConnecting
                             ? QStringLiteral("A connection is being made. Please cancel it first!")
                             : (status == ConnectionNeighbour::kDisconnecting
                                    ? QStringLiteral("The connection is being ended. Please wait until it is down!")
                                    : QStringLiteral("You are currently connected. Please disconnect first!"));
    const auto watch = closeWhenReasonEnds(word(told), linkChanges, linkDown);
    alert(QStringLiteral("Warning"), told, QStringLiteral("OK"));
    return false;
  }
  if (quitRefusedBySelectionOrCall())
    return false;
  return requestTerminate();
}

// A manual network selection or a call keeps the program open; the user is told which.
bool MainController::quitRefusedBySelectionOrCall() {
  if (Neighbourhood::settings() && Neighbourhood::settings()->isManualSelecting()) {
    const auto watch = closeWhenReasonEnds(
        word(QStringLiteral("You are manually selecting a network,please first finish it!")),
        {QStringLiteral("manualRegisterNetResult"), QStringLiteral("changeStatusSearchNetMode")},
        [] { return !Neighbourhood::settings() || !Neighbourhood::settings()->isManualSelecting(); });
    alert(QStringLiteral("Warning"), QStringLiteral("You are manually selecting a network,please first finish it!"),
          QStringLiteral("ok"));
    return true;
  }
  if (const CallsNeighbour *calls = Neighbourhood::calls(); calls && calls->callStage() != 0) {
    const auto watch = closeWhenReasonEnds(word(QStringLiteral("You are dialing now,please hangup first!")),
                                           {QString::fromLatin1(kHangUpCall)}, [] {
                                             const CallsNeighbour *now = Neighbourhood::calls();
                                             return !now || now->callStage() == 0;
                                           });
    alert(QStringLiteral("Warning"), QStringLiteral("You are dialing now,please hangup first!"), QStringLiteral("ok"));
    return true;
  }
  return false;
}

bool MainController::settleTypingBeforeQuit() {
  if (MessagesNeighbour *messages = Neighbourhood::messages(); messages && !messages->settleTypingBeforeQuit())
    return false;
  ConnectionNeighbour *connection = Neighbourhood::connection();
  return !connection || connection->settleProfileEditBeforeQuit();
}

bool MainController::quitKeepsUnsavedChanges() {
  QStringList waiting;
  if (ConfigManager *manager = ConfigManager::sharedConfigManager();
      manager && manager->writePending() && !manager->writeToFile())
    waiting << word(QStringLiteral("the settings"));
  if (PhonebookNeighbour *phonebook = Neighbourhood::phonebook(); phonebook && phonebook->pcChangesStillUnsaved())
    waiting << word(QStringLiteral("the contacts on this computer"));
  if (RecordsNeighbour *records = Neighbourhood::records(); records && records->recordsStillUnsaved())
    waiting << word(QStringLiteral("the connection records"));
  if (CallsNeighbour *calls = Neighbourhood::calls(); calls && calls->callLogStillUnsaved())
    waiting << word(QStringLiteral("the call log"));
  QString messagesLost;
  if (MessagesNeighbour *messages = Neighbourhood::messages(); messages && messages->pcMessagesStillUnsaved()) {
    waiting << word(QStringLiteral("the messages on this computer"));
    messagesLost = messages->unsavedPcMessagesNamed();
  }
  if (waiting.isEmpty())
    return false;
  QString question =
      word(QStringLiteral("Your changes to %1 could not be saved yet (is the disk full?). Quit and lose them?"))
          .arg(waiting.join(QStringLiteral(", ")));
  // The messages by name: a user can tell which matter enough to stay for.
  if (!messagesLost.isEmpty())
    question += QStringLiteral("\n\n") + word(QStringLiteral("Messages that would be lost:")) + QLatin1Char('\n') +
                messagesLost;
  // As the message editor does for a draft it could not save: the user decides. Cancel, the safe
  // choice, keeps the program (and its retries) running: it is what Return and Escape answer, and
  // what a question closed by the device's removal means.
  const int removals = deviceRemovals_;
  const int answer = NSRunAlertPanelExt(word(QStringLiteral("Warning")), question, word(QStringLiteral("Cancel")),
                                        word(QStringLiteral("Quit")), AlertEscape::Default);
  return answer != ModalQuestions::kAlternateAnswer || deviceRemovals_ != removals;
}

bool MainController::requestTerminate() {
  if (terminating_)
    return true;
  if (applicationShouldTerminate() != NSTerminateNow)
    return false;
  terminating_ = true;
  if (mainWindow)
    mainWindow->close();
  QCoreApplication::exit(0);
  return true;
}

bool MainController::getAppCloseStateForZID() const {
  if (!mainFormBool("CloseAppWihoutQueryConnection"))
    return false;
  return !bWinWillClose_;
}

bool MainController::appShouldClose() {
  ConfigService *config = ConfigService::sharedConfigService();
  if (config && config->isCloseUIIfDeviceRemoved())
    return true;
  if (Neighbourhood::connection() && Neighbourhood::connection()->GetisDialNow()) {
    if (mainFormBool("CloseAppWihoutQueryConnection"))
      return getAppCloseStateForZID();
    // A connection on its way is not one that is up: the user is told which it is.
    const int status = Neighbourhood::connection()->connectStatus();
    alert(QStringLiteral("Warning"),
          status == ConnectionNeighbour::kConnecting
              ? QStringLiteral("A connection is being made. Please cancel it first!")
              : (status == ConnectionNeighbour::kDisconnecting
                     ? QStringLiteral("The connection is being ended. Please wait until it is down!")
                     : QStringLiteral("You are currently connected. Please disconnect first!")),
          QStringLiteral("OK"));
    return false;
  }
  if (quitRefusedBySelectionOrCall() || !settleTypingBeforeQuit() || quitKeepsUnsavedChanges())
    return false;
  if (ConfigService::readBool(QStringLiteral("specialSoftVersion"), QStringLiteral("ZUDE_ZEZ"))) {
    const int answer = NSRunAlertPanelExt(word(QStringLiteral("Warning")), word(QStringLiteral("Close the software?")),
                                          word(QStringLiteral("OK")), word(QStringLiteral("Cancel")));
    if (answer == 0)
      return false;
    settingDict().insert(QStringLiteral("IMSI"), QString(""));
    if (ConfigManager *manager = ConfigManager::sharedConfigManager())
      manager->writeToFile();
  }
  auto *sms = Neighbourhood::messages();
  if (sms && sms->sendingSMSInBackGround())
    sms->setUnshowInfoWndWhenSendSmsByFlag(false);
  if (config && config->getUIModelConfig() != kNoModel)
    saveCurrentUIModelWhenAppClosed();
  return true;
}

MainController::TerminateReply MainController::applicationShouldTerminate() {
  if (!appShouldClose())
    return NSTerminateCancel;
  if (mainFormBool("closeUISoundEnable")) {
    setCloseButtonEnabled(false);
    playCloseSound();
  }
  if (mainFormBool("setDeviceOfflineWhileQuitUI") && g_InitController) {
    g_InitController->setDeviceOffline();
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec();
  }
  notifyAppWillClose();
  deleteRuntimeDictionary();
  if (qelMsgCenter)
    qelMsgCenter->stopMsgServer();
  return NSTerminateNow;
}

void MainController::closeMainWindow(QObject *) {
  if (!quitAppAlert())
    return;
  if (closeMainWindowForDidoro())
    return;
  requestTerminate();
}

bool MainController::quitAppAlert() {
  if (!topBool("qutiUITips"))
    return true;
  return NSRunAlertPanelExt(word(QStringLiteral("Tips")), word(QStringLiteral("Exit the Connection Manager?")),
                            word(QStringLiteral("OK")), word(QStringLiteral("Cancel"))) == 1;
}

void MainController::closeApp(QObject *) {
  requestTerminate();
}

void MainController::minimizeMainWindow(QObject *) {
  if (mainWindow)
    mainWindow->showMinimized();
}
