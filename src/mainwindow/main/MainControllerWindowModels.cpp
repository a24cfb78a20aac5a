// The three window models (complete, simple, minimized): which one shows, how the user moves
// between them, what is remembered, and the device's low-power state while the window is down.
#include "MainController.h"

#include "ButtonMatrix.h"
#include "CallsNeighbour.h"
#include "ComingWindow.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "InitController.h"
#include "MessagesNeighbour.h"
#include "Neighbourhood.h"
#include "QELUIManager.h"
#include "SimpleMainWindow.h"
#include "StatusBarView.h"
#include "WindowManners.h"
#include "WordGlobe.h"

#include <QAbstractButton>
#include <QDebug>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <cmath>
#include <limits>

namespace {
using WordGlobe::word;

QVariant lpmInfo(const char *key) {
  return ConfigService::readValue(QStringLiteral("LPMinfo"), QLatin1String(key));
}

// A real number from the settings, or 0 when it is missing or not a finite number.
double finiteReal(const QVariant &value) {
  bool ok = false;
  const double v = value.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

// The model menus act only while the close button merely hides the window and the window is up;
// elsewhere they are greyed out rather than left as items that do nothing.
bool modelMenusAct(const ConfigService *config, int wndFlag) {
  return config && config->doNotCloseApp() && wndFlag == 1;
}

// Set on a main window once it has been on screen (minimised counts): from then on it has a place
// of its own, which showing it again keeps.
constexpr const char *kHasPlace = "qelHasPlace";

bool isMiniaturized(const QWidget *window) {
  return window && window->isVisible() && window->isMinimized();
}

// On screen as the user sees it: shown, not minimised, and the window system has drawn it (a
// window the window manager keeps iconified is not exposed, whatever state Qt believes it in).
bool onScreen(const QWidget *window) {
  const QWindow *handle = window ? window->windowHandle() : nullptr;
  return handle && window->isVisible() && !window->isMinimized() && handle->isExposed();
}

// How often and how long a reopen's request is made again while the window is not on screen.
constexpr int kBringBackStepMs = 250;
constexpr int kBringBackSteps = 20;

// Turns the window system's minimise, restore and maximise of the two main windows into the
// controller's miniaturise, deminiaturise and zoom.
class WindowModelWatcher : public QObject {
public:
  explicit WindowModelWatcher(MainController *controller) : QObject(controller), controller_(controller) {}

  void watch(QWidget *window) {
    classes_.insert(window, window->metaObject());
    window->installEventFilter(this);
  }

  bool eventFilter(QObject *watched, QEvent *event) override {
    // The platform window of a window being brought back: the window system's word that it was
    // drawn, or that its state changed (the window manager minimised it after all, or said so late).
    if (watched->isWindowType()) {
      if (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange)
        QTimer::singleShot(0, controller_, [c = controller_] { c->followBringBack(); });
      return false;
    }
    // A window half-way through its destructor still gets events (its platform window going,
    // children leaving); filters behind this one would take it for the window it no longer
    // is, so they are kept from seeing them.
    if (const auto it = classes_.constFind(watched); it != classes_.cend() && watched->metaObject() != it.value())
      return true;
    if (event->type() == QEvent::Show)
      watched->setProperty(kHasPlace, true);
    if (event->type() != QEvent::WindowStateChange)
      return false;
    auto *window = qobject_cast<QWidget *>(watched);
    if (!window)
      return false;
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    const Qt::WindowStates now = window->windowState();
    if (!(before & Qt::WindowMinimized) && (now & Qt::WindowMinimized)) {
      controller_->windowWillMiniaturize();
      controller_->windowDidMiniaturize();
    } else if ((before & Qt::WindowMinimized) && !(now & Qt::WindowMinimized)) {
      controller_->windowDidDeminiaturize(window);
    }
    if (!(before & Qt::WindowMaximized) && (now & Qt::WindowMaximized)) {
      // The zoom button changes the model instead of filling the screen; undo the maximising
      // once the window system is done with it.
      QPointer<QWidget> target(window);
      QTimer::singleShot(0, controller_, [this, target, before] {
        if (!target)
          return;
        target->setWindowState(before & ~Qt::WindowMaximized);
        controller_->windowWillUseStandardFrame(target, target->geometry());
      });
    }
    return false;
  }

private:
  MainController *controller_;
  QHash<QObject *, const QMetaObject *> classes_;
};
} // namespace

// ---- set-up ----

void MainController::initWindowModels() {
  if (windowModelWatcher_)
    return;
  if (!wndCompleteMain_)
    wndCompleteMain_ = mainWindow;
  if (wndCompleteMain_)
    rectOfwndMain_ = wndCompleteMain_->size();
  if (wndSimpleMain_)
    rectOfWndSimpleMain_ = wndSimpleMain_->size();
  initCallMenuItemSel();

  auto *watcher = new WindowModelWatcher(this);
  windowModelWatcher_ = watcher;
  for (QWidget *window : {wndCompleteMain_.data(), wndSimpleMain_.data()})
    if (window)
      watcher->watch(window);

  timerCheckLPM_.setSingleShot(true);
  connect(&timerCheckLPM_, &QTimer::timeout, this, &MainController::checkLPM);
  bringBackTimer_.setInterval(kBringBackStepMs);
  connect(&bringBackTimer_, &QTimer::timeout, this, &MainController::bringBackAgain);
  endSheetTimer_.setSingleShot(true);
  connect(&endSheetTimer_, &QTimer::timeout, this, &MainController::performEndSheet);

  const struct {
    const char *title;
    void (MainController::*action)(QObject *);
  } menus[] = {{"Complete Model", &MainController::menuCompleteModelClicked},
               {"Simple Model", &MainController::menuSimpleModelClicked},
               {"Minimized Model", &MainController::menuMinimizedModelClicked}};
  for (const auto &m : menus)
    if (QAction *item = menuItem(QLatin1String(m.title))) {
      connect(item, &QAction::triggered, this, [this, item, action = m.action] { (this->*action)(item); });
      if (auto *menu = qobject_cast<QMenu *>(item->parent()))
        connect(menu, &QMenu::aboutToShow, item,
                [this, item] { item->setEnabled(modelMenusAct(ConfigService::sharedConfigService(), wndFlag_)); });
    }

  notificationCenter->addObserver(this, QStringLiteral("ReceiveBroadCastNotification"), nullptr,
                                  [this](const Notification &n) { receiveSMSBroadCast(n); });
  notificationCenter->addObserver(this, QLatin1String(kUpdateLanguage), nullptr,
                                  [this](const Notification &) { loadSimpleModeWording(); });
  loadSimpleModeWording();
}

QWidget *MainController::appMainWindow() const {
  for (QWidget *window : {wndCompleteMain_.data(), wndSimpleMain_.data()})
    if (window && window->isVisible() && !window->isMinimized())
      return window;
  return nullptr;
}

void MainController::makeMainWindow(QWidget *window) {
  wndMain = window;
  currentMainWnd = window;
}

void MainController::postMainWindowChanged(QWidget *window) {
  notificationCenter->postNotificationName(QStringLiteral("MainwindOfAppChanged"), nullptr,
                                           {{QStringLiteral("window"), QVariant::fromValue<QObject *>(window)}});
}

// The window comes to the front for the user; the keys go to the question or sheet open over
// it, which the user was answering (activated, the blocked window would take them and drop them).
void MainController::frontWithKeys(QWidget *window) {
  window->raise();
  QWidget *dialog = ComingWindow::blockingDialog(window);
  if (!dialog)
    dialog = ComingWindow::askingOver(window);
  if (dialog) {
    dialog->raise();
    ComingWindow::giveKeys(dialog);
    return;
  }
  window->activateWindow();
}

void MainController::centreAndShow(QWidget *window) {
  if (!window)
    return;
  // Only a window that was never on screen is centred. One that was comes back where it was:
  // centred again, it jumped back from wherever the user had put it, and by half its title bar
  // each time, as the frame the window system adds is known only once the window is shown (the
  // first centring placed the frame at the spot meant for the window's inside).
  if (!window->property(kHasPlace).toBool())
    if (const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
      QRect frame = window->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      // A window larger than the screen's room (a 2x scale on a 1920x1080 screen leaves
      // 960x540) keeps its top-left inside it: centred, its title bar went above the screen.
      window->move(WindowManners::keptInside(frame, screen->availableGeometry()).topLeft());
    }
  if (window->isMinimized())
    window->showNormal();
  else
    window->show();
  frontWithKeys(window);
}

void MainController::showModelWindow(QWidget *shown, QWidget *hidden) {
  if (hidden)
    hidden->hide();
  centreAndShow(shown);
  makeMainWindow(shown);
}

void MainController::changeToUIModel(int model) {
  QWidget *window = model == kSimpleModel ? wndSimpleMain_.data() : wndCompleteMain_.data();
  makeMainWindow(window);
  postMainWindowChanged(window);
  if (model == kSimpleModel)
    switchToSimPleUI();
  else
    switchToCompleteUI();
  saveCurrentUIModel(model);
  modeCurrent_ = modePrev_ = model;
}

// ---- launch ----

void MainController::showSavedUIModel() {
  wndFlag_ = 1;
  ConfigService *config = ConfigService::sharedConfigService();
  switch (config ? config->getUIModelConfig() : int(kNoModel)) {
  case kSimpleModel:
    showModelWindow(wndSimpleMain_, wndCompleteMain_);
    modeCurrent_ = modePrev_ = kSimpleModel;
    break;
  case kCompleteModel:
    showModelWindow(wndCompleteMain_, wndSimpleMain_);
    modeCurrent_ = modePrev_ = kCompleteModel;
    break;
  case kMinimizedModel:
    if (wndMain)
      wndMain->showMinimized();
    modePrev_ = kMinimizedModel;
    break;
  default:
    // No model: the complete window shows as built, unless the launch put it in the Dock.
    if (wndCompleteMain_ && !wndCompleteMain_->isVisible() &&
        !ConfigService::readBool(QStringLiteral("MAINFORM"), QStringLiteral("MiniaturizeMainWindow")))
      wndCompleteMain_->show();
    return;
  }
  postMainWindowChanged(wndMain);
}

// ---- switching ----

QRect MainController::getSimpleFrame() {
  // The top-left corner stays where the user left the window in use.
  const QWidget *current = appMainWindow() ? appMainWindow() : wndMain.data();
  rectOfCurrentWnd_ = QRect(current ? current->geometry().topLeft() : QPoint(), rectOfWndSimpleMain_);
  return rectOfCurrentWnd_;
}

QRect MainController::getCompleteFrame() {
  const QWidget *current = appMainWindow() ? appMainWindow() : wndMain.data();
  rectOfCurrentWnd_ = QRect(current ? current->geometry().topLeft() : QPoint(), rectOfwndMain_);
  return rectOfCurrentWnd_;
}

void MainController::switchToSimPleUI() {
  if (!wndSimpleMain_)
    return;
  const QRect frame = getSimpleFrame();
  if (wndCompleteMain_)
    wndCompleteMain_->hide();
  wndSimpleMain_->setGeometry(frame);
  wndSimpleMain_->setWindowTitle(word(QStringLiteral("Title")));
  wndSimpleMain_->show();
  wndSimpleMain_->raise();
  wndSimpleMain_->activateWindow();
}

void MainController::switchToCompleteUI() {
  if (!wndCompleteMain_)
    return;
  const QRect frame = getCompleteFrame();
  if (wndSimpleMain_)
    wndSimpleMain_->hide();
  wndCompleteMain_->setGeometry(frame);
  wndCompleteMain_->show();
  wndCompleteMain_->raise();
  wndCompleteMain_->activateWindow();
}

void MainController::saveCurrentUIModel(int model) {
  if (ConfigService *config = ConfigService::sharedConfigService())
    config->saveCurrentUIModel(model);
}

void MainController::saveCurrentUIModelWhenAppClosed() {
  saveCurrentUIModel(modeCurrent_);
}

QRect MainController::windowWillUseStandardFrame(QWidget *window, const QRect &defaultFrame) {
  if (window && window == wndCompleteMain_ && wndSimpleMain_) {
    changeToUIModel(kSimpleModel);
    return rectOfCurrentWnd_;
  }
  if (window && window == wndSimpleMain_ && wndCompleteMain_) {
    changeToUIModel(kCompleteModel);
    return rectOfCurrentWnd_;
  }
  return defaultFrame;
}

void MainController::menuCompleteModelClicked(QObject *) {
  ConfigService *config = ConfigService::sharedConfigService();
  if (!modelMenusAct(config, wndFlag_) || !wndCompleteMain_)
    return;
  if (config->getUIModelConfig() == kMinimizedModel) {
    if (modePrev_ == kCompleteModel) {
      showModelWindow(wndCompleteMain_, wndSimpleMain_);
    } else {
      wndCompleteMain_->hide();
      centreAndShow(wndSimpleMain_);
      makeMainWindow(wndCompleteMain_);
      switchToCompleteUI();
    }
    postMainWindowChanged(wndCompleteMain_);
  } else if (wndSimpleMain_ && appMainWindow() == wndSimpleMain_) {
    changeToUIModel(kCompleteModel);
    return;
  }
  saveCurrentUIModel(kCompleteModel);
  modeCurrent_ = modePrev_ = kCompleteModel;
}

void MainController::menuSimpleModelClicked(QObject *) {
  ConfigService *config = ConfigService::sharedConfigService();
  if (!modelMenusAct(config, wndFlag_) || !wndSimpleMain_)
    return;
  if (config->getUIModelConfig() == kMinimizedModel) {
    if (modePrev_ == kCompleteModel) {
      if (wndSimpleMain_)
        wndSimpleMain_->hide();
      centreAndShow(wndCompleteMain_);
      makeMainWindow(wndSimpleMain_);
      switchToSimPleUI();
    } else {
      showModelWindow(wndSimpleMain_, wndCompleteMain_);
    }
    postMainWindowChanged(wndSimpleMain_);
  } else if (wndCompleteMain_ && appMainWindow() == wndCompleteMain_) {
    changeToUIModel(kSimpleModel);
    return;
  }
  saveCurrentUIModel(kSimpleModel);
  modeCurrent_ = modePrev_ = kSimpleModel;
}

void MainController::menuMinimizedModelClicked(QObject *) {
  if (!modelMenusAct(ConfigService::sharedConfigService(), wndFlag_))
    return;
  modePrev_ = modeCurrent_;
  // The model itself is saved when the window has gone down (windowDidMiniaturize).
  if (QWidget *window = appMainWindow())
    window->showMinimized();
}

void MainController::goBackToMainWnd(QObject *sender) {
  if (!wndSimpleMain_ || !wndCompleteMain_ || appMainWindow() != wndSimpleMain_)
    return;
  changeToUIModel(kCompleteModel);
  bool ok = false;
  const int tag = sender ? sender->property("tag").toInt(&ok) : -1;
  switch (ok ? tag : -1) {
  case 0:
    notifyChangeTabViewItem(QStringLiteral("SMS"));
    break;
  case 1:
    notifyChangeTabViewItem(QStringLiteral("Phonebook"));
    break;
  case 2:
    notifyChangeTabViewItem(QStringLiteral("Setting"));
    break;
  case 3:
    tbiMainHelpAction(sender);
    break;
  case 4:
    notifyChangeTabViewItem(QStringLiteral("DialRecord"));
    break;
  default:
    break;
  }
}

bool MainController::applicationShouldHandleReopen(bool) {
  ConfigService *config = ConfigService::sharedConfigService();
  if (!config) {
    showWindowInUse();
    return true;
  }
  const int saved = config->getUIModelConfig();
  if (saved == kMinimizedModel) {
    if (modePrev_ == kSimpleModel) {
      saveCurrentUIModel(kSimpleModel);
      modeCurrent_ = kSimpleModel;
      showModelWindow(wndSimpleMain_, wndCompleteMain_);
      return true;
    }
    if (modePrev_ == kCompleteModel) {
      saveCurrentUIModel(kCompleteModel);
      modeCurrent_ = kCompleteModel;
      if (wndSimpleMain_)
        wndSimpleMain_->hide();
    } else {
      if (wndCompleteMain_)
        wndCompleteMain_->hide();
      if (wndSimpleMain_)
        wndSimpleMain_->hide();
    }
    centreAndShow(wndCompleteMain_);
    makeMainWindow(wndCompleteMain_);
    return true;
  }
  if (config->doNotCloseApp() && wndFlag_ == 0) {
    wndFlag_ = 1;
    if (saved == kCompleteModel)
      centreAndShow(wndCompleteMain_);
    else if (saved == kSimpleModel)
      centreAndShow(wndSimpleMain_);
  }
  // Whatever model was saved (none until the first quit), the request ends with a window.
  showWindowInUse();
  return true;
}

void MainController::showWindowInUse() {
  if (appMainWindow())
    return;
  QWidget *window = currentMainWnd ? currentMainWnd.data() : wndCompleteMain_.data();
  if (!window)
    window = mainWindow;
  if (!window)
    return;
  wndFlag_ = 1;
  if (window->isMinimized())
    window->showNormal();
  else
    centreAndShow(window);
}

void MainController::bringBackWindowInUse() {
  QWidget *window = appMainWindow();
  if (!window)
    window = currentMainWnd ? currentMainWnd.data() : wndCompleteMain_.data();
  if (!window)
    window = mainWindow;
  bringingBack_ = window;
  bringBackTries_ = 0;
  if (!window) {
    bringBackTimer_.stop();
    return;
  }
  window->winId(); // the platform window, whose word is followed
  if (QWindow *handle = window->windowHandle(); handle && windowModelWatcher_)
    handle->installEventFilter(windowModelWatcher_);
  bringBackTimer_.start();
  bringBackAgain();
}

void MainController::followBringBack() {
  QWidget *window = bringingBack_;
  if (!window || !bringingBack())
    return;
  if (onScreen(window)) {
    // Drawn as the user sees it: once more to the front and active (a window manager that was
    // busy with the window may have left it behind), and the request is done; a minimise from
    // now on is the user's.
    frontWithKeys(window);
    bringBackTimer_.stop();
    if (QWindow *handle = window->windowHandle(); handle && windowModelWatcher_)
      handle->removeEventFilter(windowModelWatcher_);
    return;
  }
  if (window->isMinimized()) {
    window->showNormal();
    frontWithKeys(window);
  }
}

void MainController::bringBackAgain() {
  QWidget *window = bringingBack_;
  if (!window || ++bringBackTries_ > kBringBackSteps) {
    bringBackTimer_.stop();
    if (QWindow *handle = window ? window->windowHandle() : nullptr; handle && windowModelWatcher_)
      handle->removeEventFilter(windowModelWatcher_);
    return;
  }
  if (onScreen(window)) {
    followBringBack();
    return;
  }
  wndFlag_ = 1;
  if (window->isMinimized()) {
    window->showNormal();
  } else if (!window->isVisible()) {
    window->show();
  } else if (!onScreen(window) && bringBackTries_ > 1) {
    // Shown and not minimised as far as Qt knows, yet not on screen a while after the last
    // request: the window manager minimised it and the window system has not said so yet. Saying
    // so to the platform window and restoring it makes the restore a real request to the window
    // manager (the widget's own state, and what hangs on its changes, stay as they are).
    QWindow *handle = window->windowHandle();
    const Qt::WindowStates states = handle->windowStates();
    handle->setWindowStates(states | Qt::WindowMinimized);
    handle->setWindowStates(states & ~Qt::WindowMinimized);
  }
  frontWithKeys(window);
}

bool MainController::hasStatusItem() const {
  // An item without a picture is not shown in the status area: it leads nowhere.
  const QSystemTrayIcon *item = viewSysStatusItem_ ? viewSysStatusItem_->statusItem() : nullptr;
  return item && item->isVisible();
}

// ---- miniaturising and low power ----

void MainController::windowWillMiniaturize() {
  if (auto *sms = Neighbourhood::messages())
    sms->stopAnimationWhenMinimizeWithNewSms();
}

void MainController::windowDidMiniaturize() {
  if (lpmInfo("hasLPMmode").isValid() && btnLPMStatus_ && btnLPMStatus_->isChecked()) {
    releaseTimerCheckLPM();
    // The delay comes from the settings file: keep it within what a timer can wait.
    const double seconds = std::max(0.0, finiteReal(lpmInfo("enterLPMTime")));
    const double ms = std::min(seconds * 1000.0, double(std::numeric_limits<int>::max()));
    timerCheckLPM_.start(int(ms));
  }
  saveCurrentUIModel(kMinimizedModel);
  modeCurrent_ = kMinimizedModel;
}

void MainController::windowDidDeminiaturize(QWidget *window) {
  // Back on screen, whatever brought it (the window manager's taskbar, a reopen): the model stored
  // is the one the user sees again, so that a quit now does not start the next run in the Dock.
  ConfigService *config = ConfigService::sharedConfigService();
  if (window && config && config->getUIModelConfig() == kMinimizedModel) {
    const int shown = window == wndSimpleMain_ && wndSimpleMain_ ? kSimpleModel : kCompleteModel;
    modeCurrent_ = shown;
    saveCurrentUIModel(shown);
  }
  if (auto *sms = Neighbourhood::messages())
    sms->startAnimationWhenMaximizeWithNewSms();
  if (lpmInfo("hasLPMmode").isValid() && btnLPMStatus_ && btnLPMStatus_->isChecked()) {
    releaseTimerCheckLPM();
    if (g_InitController)
      g_InitController->setDeviceOnline();
  }
}

void MainController::releaseTimerCheckLPM() {
  timerCheckLPM_.stop();
}

void MainController::checkLPM() {
  if (!lpmInfo("hasLPMmode").isValid())
    return;
  if (const CallsNeighbour *calls = Neighbourhood::calls(); calls && calls->callStage() != 0)
    return;
  ConnectionNeighbour *dial = Neighbourhood::connection();
  const int status = dial ? dial->connectStatus() : int(ConnectionNeighbour::kDisconnected);
  const float threshold = float(finiteReal(lpmInfo("enterLPMData")) * 1024.0);
  const float total = dial ? float(dial->getCurrentTotalData()) : 0.0f;
  const bool quiet =
      status == ConnectionNeighbour::kDisconnected || (status == ConnectionNeighbour::kConnected && threshold >= total);
  if (quiet && g_InitController)
    g_InitController->setDeviceOffline();
}

// ---- other window operations ----

void MainController::openMainWindow() {
  // The link came up or went by itself: the window comes back, the keys stay where the user types.
  const bool bringBack =
      ConfigService::readBool(QStringLiteral("MAINFORM"), QStringLiteral("OpenMainWindow")) && isMiniaturized(wndMain);
  qInfo().noquote() << "MainController: the link changed; the main window is"
                    << (bringBack ? "brought back" : "left as it is");
  if (bringBack)
    ComingWindow::showAside(wndMain);
}

void MainController::zoomMainWindow(bool flag) {
  if (flag && isMiniaturized(wndMain)) {
    wndMain->showNormal();
    wndMain->raise();
    wndMain->activateWindow();
  }
}

void MainController::miniaturizeMainWindowWhenConnectSucced() {
  if (wndMain &&
      ConfigService::readBool(QStringLiteral("MAINFORM"), QStringLiteral("MainForm_miniaturizeWindowAtConnectSucced")))
    wndMain->showMinimized();
}

void MainController::loadSimpleModeWording() {
  const std::pair<ButtonMatrix *, const char *> matrices[] = {{matrixSms_, "SMS"},
                                                              {matrixPhoneBook_, "Phonebook"},
                                                              {matrixSet_, "Settings"},
                                                              {matrixHelp_, "Help"},
                                                              {matrixRecord_, "DialRecord"}};
  for (const auto &[matrix, key] : matrices) {
    setButtonMatrixToolTip(matrix, QLatin1String(key));
    // Our cells carry a title as well as the picture a skin may give them.
    if (QAbstractButton *cell = matrix ? matrix->cellAtRow(0, 0) : nullptr)
      cell->setText(word(QLatin1String(key)));
    // A worded title longer than the skin's cell widens it.
    if (matrix)
      matrix->fitCellsToTitles();
  }
  // The cells show the toolbar's pictures of their pages (the first of each strip's states).
  if (auto *simple = qobject_cast<SimpleMainWindow *>(wndSimpleMain_.data()); simple && qelSkinManager) {
    const char *const pictures[] = {"tbSMS.png", "tbPhonebook.png", "tbSetting.png", "tbHelp.png", "tbDialRecord.png"};
    for (int tag = 0; tag < 5; ++tag) {
      const QImage strip = qelSkinManager->imageNamed(QLatin1String(pictures[tag]));
      simple->setCellImage(tag, strip.copy(0, 0, strip.width() / 4, strip.height()));
    }
  }
  if (wndSimpleMain_)
    wndSimpleMain_->adjustSize();
}

void MainController::setButtonMatrixToolTip(ButtonMatrix *matrix, const QString &wordingKey) {
  if (!matrix)
    return;
  if (QAbstractButton *cell = matrix->cellAtRow(0, 0))
    cell->setToolTip(word(wordingKey));
}
