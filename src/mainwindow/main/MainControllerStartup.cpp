// The launch: the splash window and its frames, the steps after it (runDatacard, the window
// shown) and the service-provider code window that may stand in for the splash.
#include "AEMessage.h"
#include "BlockedCloseWatcher.h"
#include "Bundle.h"
#include "CallsNeighbour.h"
#include "ComingWindow.h"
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
#include <utility>

namespace {
using WordGlobe::word;
using namespace MainFormSwitches;
} // namespace

// ---- splash ----

void MainController::prepareStartupWin() {
  // The map's content drives everything below, but the check that follows uses validity alone: a
  // StartupWindow entry that exists without being a map still passes it and yields an empty map,
  // so ImageCount reads as 0.
  const QVariantMap startup = mainForm("StartupWindow").toMap();
  // With no StartupWindow entry the splash window is dropped here, so later code sees a null
  // wndStartup_ and goes straight on.
  if (!mainForm("StartupWindow").isValid()) {
    if (wndStartup_)
      wndStartup_->close();
    wndStartup_ = nullptr;
    return;
  }
  imageCount_ = startup.value(QStringLiteral("ImageCount")).toInt();
  imageArray_.clear();
  const QString resources = Bundle::mainBundle().resourcePath();
  QStringList paths;
  // With DicName the frames are numbered files in that folder, from 1 up to ImageCount. ImageCount
  // 3 with DicName "Splash" gives Splash/1.png, Splash/2.png and Splash/3.png. A count of 0 or
  // less gives no paths, and so no splash.
  if (startup.contains(QStringLiteral("DicName"))) {
    const QString folder = startup.value(QStringLiteral("DicName")).toString();
    for (int i = 1; i <= std::clamp(imageCount_, 0, 1000); ++i)
      paths << QStringLiteral("%1/%2/%3.png").arg(resources, folder).arg(i);
  } else {
    // Without DicName there is exactly one frame, Startup.PNG, whatever ImageCount said.
    imageCount_ = 1;
    paths << resources + QStringLiteral("/Startup.PNG");
  }
  for (const QString &path : paths) {
    QImage image(path);
    // Loading is all or nothing: one unreadable frame empties the whole list, so a partial
    // animation is never played.
    if (image.isNull()) {
      imageArray_.clear();
      break;
    }
    imageArray_ << image;
  }
  if (imageArray_.isEmpty()) {
    // No frames: no splash at all, and the launch goes on as if none were configured.
    if (wndStartup_)
      wndStartup_->close();
    wndStartup_ = nullptr;
    return;
  }
  if (tfdStartWndInfo_ && startup.contains(QStringLiteral("StartWndInfo")))
    tfdStartWndInfo_->setText(word(startup.value(QStringLiteral("StartWndInfo")).toString()));
  // The main window is made invisible rather than hidden while the splash runs. endStartupWin or
  // closeCheckSPCodeWin sets it back to 1.
  if (mainWindow)
    mainWindow->setWindowOpacity(0);
  if (wndStartup_) {
    // The window takes the size of the last frame and is centred in the primary screen's available
    // area, which leaves out areas such as a taskbar.
    wndStartup_->resize(imageArray_.last().size());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
      QRect frame = wndStartup_->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      wndStartup_->move(frame.topLeft());
    }
  }
}

void MainController::setDiagSoftwareVersionString(QLabel *field) {
  ConfigService *config = ConfigService::sharedConfigService();
  // Both the configuration switch and a non-empty application version are needed. Otherwise the
  // field keeps whatever text it already had.
  if (field && config && config->startupWindowControlGetSoftwareVersionString() &&
      !QCoreApplication::applicationVersion().isEmpty())
    field->setText(QCoreApplication::applicationVersion());
}

void MainController::beginStartupWin() {
  ConfigService *config = ConfigService::sharedConfigService();
  if (!config || config->getStartupInfo().isEmpty())
    return;
  if (!wndStartup_ || imageArray_.isEmpty()) {
    // The frames failed to load: go straight on, with the main window visible.
    endStartupWin();
    return;
  }
  // The same setting means two things. With several frames it is a rate in frames per second: 20
  // gives a 50 ms interval, 0 is read as 100 and gives 10 ms, and anything above 1000 is held to 1
  // ms. With one frame it is a time in seconds: 2.5 keeps the splash up for 2500 ms, and a
  // negative value is treated as 0.
  double delay = config->getStartupViewDelayTime();
  wndStartup_->setWindowOpacity(1.0);
  if (imageArray_.size() > 1) {
    const double rate = delay == 0 ? 100.0 : delay;
    splashTimer_.start(std::max(1, int(1000.0 / rate)));
    // With several frames the window is not shown here; refreshImage shows it and puts up each
    // frame.
    return;
  }
  if (startupImage_)
    startupImage_->setPixmap(QPixmap::fromImage(imageArray_.first()));
  wndStartup_->show();
  QTimer::singleShot(int(std::max(0.0, delay) * 1000), this, &MainController::endStartupWin);
}

void MainController::refreshImage() {
  ConfigService *config = ConfigService::sharedConfigService();
  // Without a configuration the flash count is 0, so the first call ends the splash without
  // showing any frame.
  const int times = config ? config->getDisplayStartupFlashTimes() : 0;
  const int count = int(imageArray_.size());
  // The animation plays the frame list times over. With 3 frames and 2 times, counters 0 to 5 show
  // frames 0,1,2,0,1,2, and at counter 6 the test 6 <= 6 ends it. The product is taken in 64 bits
  // so that a large times cannot overflow.
  if (count == 0 || qint64(times) * count <= frameCounter_) {
    splashTimer_.stop();
    endStartupWin();
    return;
  }
  if (startupImage_)
    startupImage_->setPixmap(QPixmap::fromImage(imageArray_.at(frameCounter_ % count)));
  if (wndStartup_)
    wndStartup_->show();
  ++frameCounter_;
}

void MainController::endStartupWin() {
  // The frames are dropped first, so any later refreshImage finds a count of 0 and ends at once.
  // Its second runDatacard call then does nothing.
  imageArray_.clear();
  if (wndStartup_)
    wndStartup_->close();
  wndStartup_ = nullptr;
  if (mainWindow)
    mainWindow->setWindowOpacity(1.0);
  runDatacard();
}

// ---- launch ----

void MainController::applicationWillFinishLaunching() {
  // Three roads lead out of this method, and each one reaches runDatacard: the splash ends in it,
  // the code window closes into it, or it is called directly. When a splash is configured, the
  // code window is not popped here.
  if (mainForm("StartupWindow").isValid()) {
    setDiagSoftwareVersionString(tfdSoftwareVersionAlias_);
    beginStartupWin();
  } else if (topBool("CheckSPCode")) {
    popUpCheckSPCodeWin();
  } else {
    runDatacard();
  }
  miniaturizeMainWindowWhenAppFinishLaunching();
}

void MainController::miniaturizeMainWindowWhenAppFinishLaunching() {
  if (mainWindow && mainFormBool("MiniaturizeMainWindow"))
    mainWindow->showMinimized();
}

void MainController::runDatacard() {
  // Once per launch, whichever road (splash, code window, none) gets here first.
  if (datacardRuns_++ > 0)
    return;
  showUnconnectedIcon();
  notifyChangeLanguage();
  notifyAppReady();
  // The updater is started (and told) with the program, whether or not a device is there.
  AEMessage::defaultAEMessage()->ApplicationFinishLaunchHook();
  // The message server is restarted only when this controller starts the backend.
  if (qelMsgCenter && startsBackend_) {
    qelMsgCenter->stopMsgServer();
    qelMsgCenter->startMsgServer();
  }
  // Mouse tracking is touched only when the key exists. An absent key leaves the window's current
  // setting.
  if (mainWindow && mainForm("acceptMouseMovedEvent").isValid())
    mainWindow->setMouseTracking(mainFormBool("acceptMouseMovedEvent"));
  if (drawerMain)
    drawerMain->open();
}

void MainController::applicationDidFinishLaunching() {
  if (auto *dial = Neighbourhood::connection())
    dial->applicationDidFinishLaunchingInDialController();
  showMainUI();
  // After the window shows, so that the sheet has a window to come out of.
  openUserRegisteWndIfNeedRegiste();
  showWelcomeWndWhenStartUI();
}

void MainController::showMainUI() {
  showSavedUIModel();
}

// ---- service-provider code window ----

namespace {
// Esc and the window's close button take the Cancel road: the window goes only through
// closeCheckSPCodeWin, which starts the backend; a closed window with no backend would leave the
// program without its device until the next start.
class SPCodeDialog : public Sheet {
public:
  SPCodeDialog(QWidget *parent, std::function<void()> cancel) : Sheet(parent), cancel_(std::move(cancel)) {}
  // QDialog::reject is not called on to the base class, so the dialog stays open unless the cancel
  // callback closes it.
  void reject() override { cancel_(); }

private:
  std::function<void()> cancel_;
};
} // namespace

void MainController::initCheckSPCodeWin() {
  if (!topBool("CheckSPCode"))
    return;
  // The check makes a reject that arrives after closeCheckSPCodeWin has cleared wndCheckSPCode_ do
  // nothing.
  auto *dialog = new SPCodeDialog(mainWindow, [this] {
    if (wndCheckSPCode_)
      checkSPCodeWndCancel(btnSPCodeCancel_);
  });
  dialog->setObjectName(QStringLiteral("wndCheckSPCode"));
  dialog->setWindowTitle(word(QStringLiteral("Service Provider Code")));
  labelSPCode_ =
      new QLabel(word(QStringLiteral("Please input service provider code, code can be found in the box:")), dialog);
  labelSPCode_->setWordWrap(true);
  tfdSPCode_ = new QLineEdit(dialog);
  btnSPCodeOK_ = new QPushButton(word(QStringLiteral("OK")), dialog);
  btnSPCodeCancel_ = new QPushButton(word(QStringLiteral("Cancel")), dialog);
  // OK stays disabled while the field is empty. The textChanged connection below turns it on with
  // the first character and off again when the field is cleared.
  btnSPCodeOK_->setEnabled(false);
  auto *layout = new QVBoxLayout(dialog);
  layout->addWidget(labelSPCode_);
  layout->addWidget(tfdSPCode_);
  layout->addLayout(Sheet::buttonRow(btnSPCodeCancel_, btnSPCodeOK_));
  connect(tfdSPCode_, &QLineEdit::textChanged, this,
          [this](const QString &text) { btnSPCodeOK_->setEnabled(!text.isEmpty()); });
  connect(btnSPCodeOK_, &QPushButton::clicked, this, [this] { checkSPCode(btnSPCodeOK_); });
  connect(btnSPCodeCancel_, &QPushButton::clicked, this, [this] { checkSPCodeWndCancel(btnSPCodeCancel_); });
  // Only stored here; popUpCheckSPCodeWin shows it. Until then, and while it is up, the main
  // window stays invisible.
  wndCheckSPCode_ = dialog;
  if (mainWindow)
    mainWindow->setWindowOpacity(0);
}

void MainController::popUpCheckSPCodeWin() {
  // With no window, because CheckSPCode was off at init or the window has already closed, the
  // launch goes straight on.
  if (!wndCheckSPCode_) {
    runDatacard();
    return;
  }
  // It comes at the start, while the user may type in another program: what he types there is
  // never taken for the code.
  ComingWindow::of(wndCheckSPCode_)->ask();
}

bool MainController::findAPNInfoBySPCode(const QString &code) {
  // AllSPCodeIndex maps a code to an entry whose Index picks one profile from AllDialConfig, and
  // which may carry a ProviderLogo. If the code's entry has Index 2, the third profile is written
  // alone, as a one-element list, to the dial configuration file.
  const QVariant all = settingDict().value(QStringLiteral("AllDialConfig"));
  const QVariant index = settingDict().value(QStringLiteral("AllSPCodeIndex"));
  if (all.typeId() != QMetaType::QVariantList || index.typeId() != QMetaType::QVariantMap)
    return false;
  const QVariantMap entry = index.toMap().value(code).toMap();
  bool ok = false;
  const int i = entry.value(QStringLiteral("Index")).toInt(&ok);
  const QVariantList profiles = all.toList();
  // An unknown code gives an empty entry, so toInt fails and ok stays false. An index outside the
  // list is refused the same way.
  if (!ok || i < 0 || i >= profiles.size())
    return false;
  ConfigManager *config = ConfigManager::sharedConfigManager();
  // The profile holds its password: the user's eyes only.
  if (!config || !Plist::writeFile(config->configFilePathOfKey(kCMDialConfigFile), QVariantList{profiles.at(i)},
                                   ConfigManager::kPrivateFilePermissions))
    return false;
  // The logo name is stored with ChangeProviderLogo set, so setToolbarProviderLogo takes it from
  // ProviderLogoFolder. The settings are written only in this case.
  if (entry.contains(QStringLiteral("ProviderLogo"))) {
    settingDict().insert(QStringLiteral("ProviderLogoImage"), entry.value(QStringLiteral("ProviderLogo")));
    settingDict().insert(QStringLiteral("ChangeProviderLogo"), true);
    config->writeToFile();
  }
  return true;
}

void MainController::checkSPCode(QObject *) {
  if (!tfdSPCode_ || tfdSPCode_->text().isEmpty())
    return;
  if (findAPNInfoBySPCode(tfdSPCode_->text())) {
    closeCheckSPCodeWin();
    return;
  }
  // The window stays open: the field is cleared and OK disabled again for another try.
  alert(QStringLiteral("Warning"), QStringLiteral("Invalid service provider code"), QStringLiteral("OK"));
  tfdSPCode_->clear();
  btnSPCodeOK_->setEnabled(false);
}

void MainController::checkSPCodeWndCancel(QObject *) {
  const int answer =
      NSRunAlertPanelExt(word(QStringLiteral("Warning")), word(QStringLiteral("STRING_INPUT_SPCODE_WARNING")),
                         word(QStringLiteral("Cancel")), word(QStringLiteral("Continue")));
  // Only an answer of 0 closes the window and goes on with the launch. Any other answer leaves the
  // code window up.
  if (answer == 0)
    closeCheckSPCodeWin();
}

void MainController::closeCheckSPCodeWin() {
  // Hidden, not closed: a close would come back through the window's Cancel road.
  if (QPointer<QDialog> window = std::exchange(wndCheckSPCode_, nullptr)) {
    window->hide();
    window->deleteLater();
  }
  // Redrawn because a valid code may have just changed the logo settings.
  setToolbarProviderLogo();
  if (mainWindow)
    mainWindow->setWindowOpacity(1.0);
  // Written back to file so that the next launch's CheckSPCode test skips the window; the OK and
  // the Cancel roads both store this.
  settingDict().insert(QStringLiteral("CheckSPCode"), false);
  if (ConfigManager *config = ConfigManager::sharedConfigManager())
    config->writeToFile();
  notificationCenter->postNotificationName(QStringLiteral("TabViewItemWillChange"), nullptr,
                                           {{QStringLiteral("TabViewItemWillChange"), QStringLiteral("Internet")}});
  runDatacard();
}
