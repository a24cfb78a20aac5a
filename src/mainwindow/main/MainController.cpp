#include "MainController.h"
#include "AEMessage.h"
#include "BlockedCloseWatcher.h"
#include "MainFormSwitches.h"

#include "Bundle.h"
#include "CallsNeighbour.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "DispatchTargets.h"
#include "FrameworkLinks.h"
#include "InitController.h"
#include "MessagesNeighbour.h"
#include "ModalQuestions.h"
#include "NSButtonExt.h"
#include "NSViewExt.h"
#include "Neighbourhood.h"
#include "Plist.h"
#include "QELAlertPanel.h"
#include "QELUIManager.h"
#include "SettingsNeighbour.h"
#include "SkinCanvas.h"
#include "WindowManners.h"
#include "WordGlobe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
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
#include <utility>

namespace {
// Sees every key press of the program for Ctrl+Q (installed on the application).
class QuitKeyWatcher : public QObject {
public:
  explicit QuitKeyWatcher(MainController *main) : QObject(main), main_(main) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    return event->type() == QEvent::KeyPress && main_->quitKeyPressed(watched, event);
  }

private:
  MainController *main_;
};
} // namespace

MainController *g_MainController = nullptr;

namespace {
using WordGlobe::word;
using namespace MainFormSwitches;
// The logo picture's mark takes its first points; the program's name stands beside it.
constexpr int kLogoMarkWidth = 36;
constexpr int kLogoNamePixels = 11;

} // namespace

MainController::MainController(QObject *parent) : QELUIController(parent) {
  g_MainController = this;
  Neighbourhood::setMainWindow(this);
  setRuntimeObject(false, QStringLiteral("IsConnectBtnEnable"));
  connect(&splashTimer_, &QTimer::timeout, this, &MainController::refreshImage);
  userInfoTimer_.setSingleShot(true);
  connect(&userInfoTimer_, &QTimer::timeout, this, &MainController::continueUserInfoChain);
}

MainController::~MainController() {
  if (g_MainController == this)
    g_MainController = nullptr;
  Neighbourhood::leave(static_cast<MainWindowNeighbour *>(this));
}

void MainController::alert(const QString &title, const QString &message, const QString &button) {
  NSRunAlertPanelExt(word(title), word(message), word(button));
}

// ---- hooks ----

void MainController::initializeSkin() {
  ConfigService *config = ConfigService::sharedConfigService();
  const bool skinDescribesWindow = qelSkinManager && qelSkinManager->isLoaded() &&
                                   qelSkinManager->hasKey(QStringLiteral("wndMain")) && config &&
                                   config->hasToolbarSkinInfo();
  const bool skinLoaded =
      qelSkinManager && qelSkinManager->isLoaded() && qelSkinManager->hasKey(QStringLiteral("wndMain"));
  if (skinLoaded && uiConfigDict().value(QStringLiteral("MiniUI")).toBool())
    initializeMiniSkin();
  else if (skinLoaded && uiConfigDict().value(QStringLiteral("RuvozUI")).toBool())
    initializeRuvozSkin();
  else if (skinDescribesWindow)
    initializeNormalSkin();
  else
    layoutWithoutSkin();
  // The operator's device-state window follows the skin too (the SIM code sheets are the device
  // status controller's, the close sheet registers when it is made).
  if (qelSkinManager && windowOfDevStateChangeForDidoro_)
    qelSkinManager->registerController(windowOfDevStateChangeForDidoro_,
                                       QStringLiteral("viewOfDevStateChangeForDidoro"), true);
}

void MainController::layoutWithoutSkin() {
  if (!mainWindow)
    return;
  auto *central = new QWidget(mainWindow);
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (lableTabviewTitle_) {
    lableTabviewTitle_->setContentsMargins(16, 10, 16, 6);
    QFont titleFont = lableTabviewTitle_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    lableTabviewTitle_->setFont(titleFont);
    layout->addWidget(lableTabviewTitle_);
  }
  if (tabviewMain)
    layout->addWidget(tabviewMain, 1);
  if (statusView_)
    layout->addWidget(statusView_);
  mainWindow->setCentralWidget(central);
  mainWindow->resize(760, 520);
}

// The skinned main window: the window picture, the toolbar view with its buttons from the
// configuration's "ToolbarItems", the provider logo, the page title, the pages and the status
// area, each placed by the skin.
void MainController::initializeNormalSkin() {
  skinned_ = true;
  QRectF titleBand;
  const int titleHeight =
      qelSkinManager->getItemRect(&titleBand, QStringLiteral("wndMainTitlebar")) ? int(titleBand.height()) : 0;
  const QString imageName =
      qelSkinManager->itemInfoDictForKey(QStringLiteral("wndMain")).value(QStringLiteral("ImageName")).toString();
  auto *canvas = new SkinCanvas(qelSkinManager->imageNamed(imageName), titleHeight, mainWindow);
  mainWindow->setCentralWidget(canvas);
  // The skin's own toolbar view replaces the system's.
  if (toolbar)
    toolbar->hide();

  if (QWidget *bar = createNSViewExtByKey(QStringLiteral("wndMainToolbar"), canvas)) {
    toolbarView_ = bar;
    initializeBtnsOfView(bar, QStringLiteral("ToolbarItems"));
    qelSkinManager->updateItem(bar);
    cacheToolbarButtons(bar);
  }
  if (QWidget *logo = createNSImageViewByKey(QStringLiteral("viewextProviderLogo"), canvas)) {
    logo->setObjectName(QStringLiteral("viewextProviderLogo"));
    logo->setToolTip(word(QStringLiteral("Title")));
    logoName_ = new QLabel(logo);
    logoName_->setObjectName(QStringLiteral("labelProgramName"));
    logoName_->setAttribute(Qt::WA_TransparentForMouseEvents);
    logoName_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    logoName_->setStyleSheet(QStringLiteral("color: #E8EDF5;"));
    QFont font = logoName_->font();
    font.setBold(true);
    font.setPixelSize(kLogoNamePixels);
    logoName_->setFont(font);
    // Beside the mark, which takes the picture's first points, whatever size the skin gives.
    auto *beside = new QHBoxLayout(logo);
    beside->setContentsMargins(kLogoMarkWidth, 0, 0, 0);
    beside->addWidget(logoName_);
    wordLogoName();
  }
  initializeSkinnedFrame(canvas, toolbarView_);
  if (QWidget *back = createNSViewExtByKey(QStringLiteral("wndMainTabviewBack"), canvas)) {
    back->lower();
    back->setObjectName(QStringLiteral("wndMainTabviewBack"));
    // The page's card grows with the page area: its rounded corners stay, its middle stretches.
    if (auto *card = qobject_cast<NSViewExt *>(back))
      card->setStretchCorners(QMargins(24, 24, 24, 24));
  }
  if (lableTabviewTitle_)
    registerController(lableTabviewTitle_, QStringLiteral("lableTabviewTitle"), canvas);
  if (tabviewMain) {
    tabviewMain->setDocumentMode(true);
    registerController(tabviewMain, QStringLiteral("wndMainTabview"), canvas);
  }
  if (statusView_) {
    registerController(statusView_, QStringLiteral("wndMainStatusView"), canvas);
    statusView_->setContentsMargins(0, 0, 0, 0);
  }
  if (lableTabviewTitle_)
    lableTabviewTitle_->setText(tabTitle(QStringLiteral("Internet")));
  // The skin's size is the window's default and its least; the page area takes what a larger
  // window adds, the toolbar and status area widen with it.
  if (tabviewMain) {
    const QRect pages = tabviewMain->geometry();
    const QSize size = canvas->skinSize();
    canvas->setFixedBorders(QMargins(pages.left(), pages.top(), std::max(0, size.width() - pages.right() - 1),
                                     std::max(0, size.height() - pages.bottom() - 1)));
  }
  canvas->growWithSize();
  if (toolbarView_)
    toolbarView_->installEventFilter(this);
  mainWindow->adjustSize();
  // On a screen with less room than that (a 2x scale on a 1920x1080 screen leaves 960x540), the
  // least size is what the room holds: at the skin's size the window ran below the screen and the
  // status area at its bottom was cut. The page area gives up what the window lacks.
  const QSize skinned = mainWindow->sizeHint();
  const QScreen *screen = mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
  const QSize least = leastSkinnedWindowSize(skinned, screen ? screen->availableGeometry().size() : QSize());
  canvas->setMinimumSize(canvas->minimumSize() - (skinned - least));
  mainWindow->setMinimumSize(least);
  mainWindow->resize(least);
  fitToolbarButtons();
}

QSize MainController::leastSkinnedWindowSize(const QSize &skinned, const QSize &room) {
  if (!room.isValid())
    return skinned;
  // The window system's title bar and frame come on top of the window (about 40 points at a
  // desktop's 2x scale), and its pages keep a usable height below the toolbar.
  constexpr int kTitleBarRoom = 40;
  constexpr QSize kLeast(640, 400);
  return skinned.boundedTo(room - QSize(0, kTitleBarRoom)).expandedTo(kLeast.boundedTo(skinned));
}

void MainController::initializeNibResources() {
  Init_mainWindow_nib();
  Init_UIMenu();
  if (mainFormBool("LinkButton"))
    initDrawerProperty();
  prepareStartupWin();
  initCheckSPCodeWin();
  initializeDrawer();
  if (drawerMain)
    // The drawer's button shows which way the drawer goes next, also after Escape closed it.
    connect(drawerMain, &DrawerPanel::openChanged, this, [this](bool open) {
      FrameworkLinks::setImageForKey(qelSkinManager, QStringLiteral("btnDrawer"),
                                     open ? QStringLiteral("Left") : QStringLiteral("Right"), true);
    });
  setToolbarEnableWhenSimDetected(false);
  initSysStatusBarItem();
  buildOperatorWidgets();
  buildAuxiliaryWindows();
  loadLinkButtonTitleWording();
  loadZuzuvidiButtonToolTip();
  initMainWindowForDidoro();
  setTextLinkAddressForMainPage();
  initLocalWebUI();
  if (mainWindow) {
    mainWindow->installEventFilter(this);
    qApp->installEventFilter(new QuitKeyWatcher(this));
    blockedCloseWatcher_ = std::make_unique<BlockedCloseWatcher>(mainWindow, [this] { closeButtonWhileBlocked(); });
    WindowManners::install(mainWindow, word(QStringLiteral("Title")));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
      QRect frame = mainWindow->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      mainWindow->move(frame.topLeft());
    }
  }
}

void MainController::registerMessages() {
  registerNotification(MainControllerNotificationTable);
}

void MainController::initializeController() {
  ConfigService *config = ConfigService::sharedConfigService();
  if (!config || !config->hasToolbarSkinInfo())
    loadToolBar();
  if (!mainFormBool("TooBarEnableBySimStatus")) {
    toolbarSetEnable(true);
    setToolbarEnableWhenSimDetected(false);
  } else {
    toolbarSetEnable(false);
  }
  disableUSSDToolbarForMalaixiya();
  toolbarSetItemEnable(false, QStringLiteral("RECHARGE"));
  freshStatusViewWhenInitialController();
}

void MainController::Init_mainWindow_nib() {
  if (mainWindow)
    mainWindow->setWindowTitle(word(QStringLiteral("Title")));
  // Whichever model the program starts in, its window carries the product's title (the desktop
  // would otherwise show the program's file name).
  if (wndSimpleMain_)
    wndSimpleMain_->setWindowTitle(word(QStringLiteral("Title")));
  // No display name is set: the desktop would add it to every title, so that a dialog's own
  // title was cut and a title worded anew kept the name of the language before. A dialog without
  // a title of its own takes the program's.
  WindowManners::setDialogTitle(word(QStringLiteral("Title")));
  // The logo is the program's mark, not a button: pointed at, it names the program.
  if (QWidget *logo = mainWindow ? mainWindow->findChild<QWidget *>(QStringLiteral("viewextProviderLogo")) : nullptr)
    logo->setToolTip(word(QStringLiteral("Title")));
  wordLogoName();
  changeMainWinTitleFont();
}

void MainController::wordLogoName() {
  if (!logoName_ || !logoName_->parentWidget())
    return;
  const QString name = word(QStringLiteral("ToolbarLogoName"));
  logoName_->setText(name);
  // A longer name in another language takes a smaller size rather than being cut: the room
  // beside the mark is the picture's.
  const int room = logoName_->parentWidget()->sizeHint().width() - kLogoMarkWidth;
  QFont font = logoName_->font();
  for (int pixels = kLogoNamePixels; pixels >= 7; --pixels) {
    font.setPixelSize(pixels);
    int widest = 0;
    for (const QString &line : name.split(QLatin1Char('\n')))
      widest = std::max(widest, QFontMetrics(font).horizontalAdvance(line));
    if (widest <= room)
      break;
  }
  logoName_->setFont(font);
}

void MainController::Init_UIMenu() {
  if (!menuBar)
    return;
  // Every action keeps its English title as its object name, so the wording can change.
  const QList<QAction *> actions = menuBar->findChildren<QAction *>();
  for (QAction *a : actions)
    if (!a->objectName().isEmpty())
      a->setText(word(a->objectName()));
  const QList<QMenu *> menus = menuBar->findChildren<QMenu *>();
  for (QMenu *m : menus)
    if (!m->objectName().isEmpty())
      m->setTitle(word(m->objectName()));
  assignMenuMnemonics();
}

QAction *MainController::menuItem(const QString &englishTitle) const {
  if (!menuBar)
    return nullptr;
  const QList<QAction *> actions = menuBar->findChildren<QAction *>(englishTitle);
  return actions.isEmpty() ? nullptr : actions.first();
}

void MainController::updateLanguages(const Notification &) {
  resetToolBar();
  Init_mainWindow_nib();
  Init_UIMenu();
  loadSimpleModeWording();
  wordCloseAppSheetForDidoro();
  wordUserRegisteWnd();
  if (topBool("ProviderLogoLocalize"))
    resetProviderLogoImage(word(QStringLiteral("STRING_PROVIDER_LOGO_PATH")));
  for (const char *key : {"ToolbarItems", "DrawerItems", "TitlebarItems", "RightbarItems"})
    updateLanguagesOfDynamicItem(QLatin1String(key));
  if (skinVariant_ == QLatin1String("Ruvoz")) {
    // The band's buttons are worded as the toolbar's are, but for the connect button: its title
    // follows the connection, and the connection's controller words it.
    auto *dial = qobject_cast<QAbstractButton *>(
        FrameworkLinks::controllerByKey(qelSkinManager, QStringLiteral("btnDialConnectExt")));
    const QString dialTitle = dial ? dial->text() : QString();
    for (const char *key : {"btnsInViewTopFixed", "btnsInViewBottomFixed"})
      updateLanguagesOfDynamicItem(QLatin1String(key));
    if (dial)
      dial->setText(dialTitle);
  }
  // The buttons took the widths of their new titles: placed again, as at the start, so that
  // longer titles do not run into each other.
  placeToolbarButtonsAgain();
  if (lableTabviewTitle_ && tabviewMain && tabviewMain->currentWidget())
    lableTabviewTitle_->setText(tabTitle(tabviewMain->currentWidget()->property("itemIdentifier").toString()));
  // The home page is a file per language: the one of the new language replaces the one shown.
  refreshWebView();
}

void MainController::tabViewItemWillChange(const Notification &n) {
  const QString identifier = n.userInfo.value(QStringLiteral("TabViewItemWillChange")).toString();
  // Only a page that exists changes the title: the tab view stays where it is otherwise.
  if (identifier.isEmpty() || !hasPage(identifier))
    return;
  if (identifier == QLatin1String("HomePage"))
    changeMainTabViewItemSize(identifier);
  selectToolbarButtonOfPage(identifier);
  if (lableTabviewTitle_)
    lableTabviewTitle_->setText(tabTitle(identifier));
}

// ---- actions ----

void MainController::tabViewChangeItemAction(QObject *sender) {
  // Skin buttons carry the page's identifier; menu and toolbar actions are named after it.
  QString identifier;
  if (auto *button = qobject_cast<NSButtonExt *>(sender))
    identifier = button->itemIdentifier();
  else if (sender)
    identifier = sender->objectName();
  if (!identifier.isEmpty())
    notifyChangeTabViewItem(identifier);
}

void MainController::tbiMainURLAction(QObject *sender) {
  const QString key = sender ? sender->property("urlLabel").toString() : QString();
  if (!key.isEmpty())
    openSafari(word(key));
}

void MainController::tabViewChangeToCallAndMakeCall(QObject *) {
  const QString number =
      ConfigService::readValue(QStringLiteral("Call"), QStringLiteral("phoneNumberToCall")).toString();
  if (!number.isEmpty())
    notificationCenter->postNotificationName(QStringLiteral("makeCallWithPhoneNumber"), nullptr,
                                             {{QStringLiteral("makeCallWithPhoneNumber"), number}});
}

void MainController::checkMyNumber(QObject *) {
  notificationCenter->postNotificationName(QStringLiteral("USSDBundleMessage"));
}

void MainController::tbiMainPopUpUssdAction(QObject *) {
  notificationCenter->postNotificationName(QStringLiteral("openPopUpUssdWnd"));
}

void MainController::tbiChangeAPNSelection(QObject *) {
  notificationCenter->postNotificationName(QStringLiteral("ChangeAPNSelection"));
}

// ---- the updater, for the settings window ----

bool MainController::updaterSupported() const {
  return AEMessage::defaultAEMessage()->isSupportUpdate();
}

void MainController::setUpdaterAutoUpdate(bool on) {
  AEMessage::defaultAEMessage()->setAutoUpdate(on);
}

void MainController::setUpdaterServiceAddress(const QString &address) {
  AEMessage::defaultAEMessage()->setServiceAddress(address);
}

void MainController::setUpdaterDuration(int days) {
  AEMessage::defaultAEMessage()->setUpdateDuration(days);
}

void MainController::sendUpdaterInit() {
  AEMessage::defaultAEMessage()->send_Init_Msg();
}

void MainController::sendUpdaterManualUpdate() {
  AEMessage::defaultAEMessage()->send_ManualUpdate_Msg();
}

void MainController::sendUpdaterDeviceReady() {
  AEMessage *updater = AEMessage::defaultAEMessage();
  if (updater->isSupportUpdate())
    updater->dealWithDeviceReady();
}
