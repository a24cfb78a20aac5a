#include "Application.h"
#include "BackingStoreWarmUp.h"
#include "CustomerLogController.h"

#include "Bundle.h"
#include "BusNames.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "DialController.h"
#include "KLog.h"
#include "LanguageOperation.h"
#include "MainController.h"
#include "MainWindowBuilder.h"
#include "PackageLink.h"
#include "PanelSettingsFile.h"
#include "Plist.h"
#include "QELAlertPanel.h"
#include "QELMsgCenter.h"
#include "QELUIManager.h"
#include "ReopenService.h"
#include "SafeFile.h"
#include "StartKnobs.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString userDataFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/qel-connection-manager/ModemList");
}

// Qt asks for every widget it makes to be polished in a later turn of the event loop: after the
// build, a few thousand requests, handled one by one in the turns right after the window shows
// (10 ms and more of them ahead of the user's first click). The widgets made so far are polished
// here in one pass instead, parents before their children as the requests would have done, and
// their requests dropped; a widget made later asks as usual.
void polishWidgetsMadeSoFar() {
  QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
  std::vector<std::pair<int, QPointer<QWidget>>> widgets;
  const QWidgetList all = QApplication::allWidgets();
  widgets.reserve(size_t(all.size()));
  for (QWidget *w : all) {
    int depth = 0;
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
      ++depth;
    widgets.emplace_back(depth, w);
  }
  std::stable_sort(widgets.begin(), widgets.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  // A polish may make or remove widgets: one gone by its turn is passed over.
  for (const auto &[depth, w] : widgets)
    if (w)
      w->ensurePolished();
}
} // namespace

void setKLog() {
  bool on = false;
  if (ConfigManager *config = ConfigManager::sharedConfigManager()) {
    QVariantMap fresh;
    if (Plist::readDictionary(config->configFilePathOfKey(kCMSettingFile), &fresh)) {
      const QVariant value = fresh.value(QStringLiteral("IsLogOn"));
      const int type = value.typeId();
      if (type == QMetaType::Bool || type == QMetaType::LongLong || type == QMetaType::Double)
        on = value.toBool();
    }
  }
  SetKLogOpen(on);
}

Application::Application() = default;

Application::~Application() {
  if (center_)
    center_->stopMsgServer();
  delete window_;
}

bool Application::claimSingleInstance() {
  link_ = std::make_unique<PackageLink>(BusNames::uiBusName(), BusNames::backendBusName(),
                                        PackageLink::ownSessionConnection());
  // In place before the name is claimed: the link's connection hands calls over at once, and a
  // second launch may ask as soon as it sees the name.
  QDBusConnection connection = link_->connection();
  reopen_ = new ReopenService(this);
  reopen_->registerOn(connection);
  if (link_->open())
    return true;
  connection.unregisterObject(QLatin1String(ReopenService::kPath));
  delete reopen_;
  reopen_ = nullptr;
  otherInstance_ = link_->connection().isConnected();
  if (otherInstance_)
    ReopenService::askRunningInstance(BusNames::uiBusName());
  else
    std::fprintf(stderr, "%s\n", qPrintable(sessionBusRefusal(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"))));
  return false;
}

// Why the session bus could not be used, as the user can act on it. A bus of another user (root
// under sudo -E, keeping the desktop user's address) refuses whoever is not that user: that is
// said, not the bus library's own words.
QString Application::sessionBusRefusal(const QString &address) {
  static const QRegularExpression socketPath(QStringLiteral("(?:^|;)unix:(?:[^;]*,)?path=([^,;]+)"));
  const QRegularExpressionMatch found = socketPath.match(address);
  const auto nameOf = [](uint uid) {
    struct passwd entry {};
    struct passwd *result = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid_t(uid), &entry, buffer, sizeof buffer, &result) == 0 && result && result->pw_name)
      return QString::fromLocal8Bit(result->pw_name);
    return QString::number(uid);
  };
  const uint me = uint(::geteuid());
  if (found.hasMatch()) {
    struct stat st {};
    const QByteArray path = QFile::encodeName(found.captured(1));
    if (::stat(path.constData(), &st) == 0 && uint(st.st_uid) != me)
      return QStringLiteral("connection-manager: the desktop session's message bus belongs to %1, and this run is "
                            "%2: %2 cannot use %1's bus. Start the program as %1, without sudo.")
          .arg(nameOf(uint(st.st_uid)), nameOf(me));
  }
  if (address.isEmpty())
    return QStringLiteral("connection-manager: there is no desktop session's message bus here (no "
                          "DBUS_SESSION_BUS_ADDRESS). Start the program from within a desktop session, or under "
                          "dbus-run-session.");
  return QStringLiteral("connection-manager: the desktop session's message bus at %1 cannot be reached. Start the "
                        "program from within a desktop session, or under dbus-run-session.")
      .arg(address);
}

void Application::openWindowOnReopen(std::function<void()> open) {
  if (reopen_)
    reopen_->setOpenWindow(std::move(open));
}

void Application::start() {
  config_ = std::make_unique<ConfigManager>(
      ConfigManager::locationsForBundle(Bundle::mainBundle().bundlePath(), userDataFolder()));
  ConfigManager::setSharedConfigManager(config_.get());
  setKLog();
  // An earlier run, or another Qt program of this user's, may have left it open to others.
  PanelSettingsFile::keepPrivate();
  switches_ = std::make_unique<ConfigService>();
  ConfigService::setSharedConfigService(switches_.get());
  language_ = std::make_unique<LanguageOperation>(Bundle::mainBundle().resourcePath());
  LanguageOperation::setSharedLanguageOperation(language_.get());
  language_->initLanguage();

  center_ = std::make_unique<QELMsgCenter>(link_.get());
  center_->awakeFromNib();
  skin_ = std::make_unique<QELUIManager>(config_.get());
  QELAlertPanel *panel = QELAlertPanel::create(this);
  panel->qelSkinManager = skin_.get();
  panel->awakeFromNib();

  MainWindowBuilder::Parts parts = MainWindowBuilder::build(center_.get(), skin_.get(), this);
  main_ = parts.mainController;
  window_ = parts.window;
  controllers_ = parts.controllers;
  // The run knobs act once the main window is up: after "AppReady" (the splash or the code
  // window has gone) and after the launch steps that follow it.
  auto knobsApplied = std::make_shared<bool>(false);
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("AppReady"), nullptr,
                                                  [this, knobsApplied](const Notification &) {
                                                    if (*knobsApplied)
                                                      return;
                                                    *knobsApplied = true;
                                                    QTimer::singleShot(0, this, [this] { windowIsUp(); });
                                                  });
  // Every orderly ending (the window's close, the Quit menu, the screenshot's quit, SIGTERM)
  // leaves the event loop; the ending that clears this run's entries from the settings runs there.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &Application::endRun);
  polishWidgetsMadeSoFar();
  main_->applicationWillFinishLaunching();
  main_->applicationDidFinishLaunching();
  // Shown now and not yet exposed: its buffer is made and touched beside the main thread.
  BackingStoreWarmUp::start(main_->wndMain && main_->wndMain->isVisible() ? main_->wndMain.data() : window_);
}

void Application::windowIsUp() {
  // A settings folder that could not be set up is told over the window, once.
  config_->tellFolderProblem();
  StartKnobs::applyFromEnvironment(main_, controllers_);
  // Temporaries a run killed in the middle of a save left beside the lists: a list that is not
  // written again in this run would keep them for good. Swept beside the window.
  const QString folder = QFileInfo(config_->configFilePathOfKey(kCMCallRecordDataFile)).absolutePath();
  QThread *sweep = QThread::create([folder] { SafeFile::removeStaleTemporariesIn(folder); });
  connect(sweep, &QThread::finished, sweep, &QObject::deleteLater);
  sweep->start(QThread::LowPriority);
}

void Application::endRun() {
  if (runEnded_ || !main_)
    return;
  runEnded_ = true;
  // The window's close and the Quit menu have cleared them while asking whether to end; the
  // file is written again only when something is left.
  if (main_->settingDict().contains(kCMRuntimeDataKey))
    main_->deleteRuntimeDictionary();
}

QMainWindow *Application::mainWindow() const {
  return window_;
}

void Application::terminateFromSignal() {
  // The events of the last minute are not lost with the program.
  if (g_CustomerLogController)
    g_CustomerLogController->writeLogToTheFile();
  if (g_DialController && g_DialController->GetisDialNow())
    g_DialController->SelectDisconnectAction();
  if (center_)
    center_->stopMsgServer();
  QCoreApplication::exit(0);
}

namespace {
// The screen's pixels under `window`, so that sheets, alerts and windows above it show; the
// window alone where the platform cannot read the screen (offscreen, some Wayland sessions).
QPixmap grabScreenArea(QWidget *window) {
  QPixmap shot;
  QScreen *screen = window->screen();
  if (screen && QGuiApplication::platformName() != QLatin1String("offscreen")) {
    const QRect area = window->frameGeometry();
    shot = screen->grabWindow(0, area.x() - screen->geometry().x(), area.y() - screen->geometry().y(), area.width(),
                              area.height());
  }
  if (shot.isNull() || shot.width() <= 1) {
    shot = window->grab();
    // Without the screen, an open sheet is drawn where it shows: centred below the window's top.
    QPainter painter(&shot);
    for (QDialog *sheet : window->findChildren<QDialog *>(Qt::FindDirectChildrenOnly)) {
      if (!sheet->isVisible() || sheet->windowModality() != Qt::WindowModal)
        continue;
      const QPixmap picture = sheet->grab();
      painter.drawPixmap(qMax(0, (shot.width() - picture.width()) / 2), 0, picture);
    }
  }
  return shot;
}
} // namespace

void Application::screenshotWhenSettled(const QString &file) {
  auto done = std::make_shared<bool>(false);
  auto quiet = new QTimer(this);
  auto shoot = [this, file, done, quiet](bool capped) {
    if (*done)
      return;
    // A connect under way (or about to start by itself) ends first, within the cap.
    const DialController *dial = g_DialController;
    if (!capped && dial &&
        (dial->isDoingConnect() || dial->willConnectToInternet() || dial->isAutoReconnectPending())) {
      quiet->start(200);
      return;
    }
    *done = true;
    QWidget *window = main_ && main_->wndMain && main_->wndMain->isVisible() ? main_->wndMain.data() : window_;
    if (window && !grabScreenArea(window).save(file))
      qWarning() << "cannot write" << file;
    QCoreApplication::exit(0);
  };
  // The device's reports settle the window: the shot is taken once a second passed without a
  // new one (a PIN sheet that follows the device report is up by then).
  quiet->setSingleShot(true);
  connect(quiet, &QTimer::timeout, this, [shoot] { shoot(false); });
  auto settle = [quiet](const Notification &) { quiet->start(1000); };
  for (const char *name : {"DevicePlugin", "SimReady", "DeviceRemoved"})
    NotificationCenter::defaultCenter().addObserver(this, QLatin1String(name), nullptr, settle);
  // A connection that came up shows its time and speeds once they have counted a little.
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("ConnectStatusDidChange"), nullptr,
                                                  [quiet](const Notification &) { quiet->start(2500); });
  QTimer::singleShot(10000, this, [shoot] { shoot(true); });
}

namespace {
// Milliseconds since the kernel started this process (clock-tick resolution), so that loading
// the program's libraries counts too.
qint64 processAgeMs(qint64 fallbackStartMs) {
  QFile stat(QStringLiteral("/proc/self/stat")), uptime(QStringLiteral("/proc/uptime"));
  if (stat.open(QIODevice::ReadOnly) && uptime.open(QIODevice::ReadOnly)) {
    const QByteArray s = stat.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const long ticks = sysconf(_SC_CLK_TCK);
    bool ok1 = false, ok2 = false;
    const double startedSec = fields.value(19).toDouble(&ok1) / double(ticks > 0 ? ticks : 100);
    const double nowSec = uptime.readAll().split(' ').value(0).toDouble(&ok2);
    if (ok1 && ok2 && nowSec >= startedSec)
      return qint64((nowSec - startedSec) * 1000.0);
  }
  return QDateTime::currentMSecsSinceEpoch() - fallbackStartMs;
}
} // namespace

namespace {
qint64 residentKb() {
  qint64 rssKb = 0;
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray &line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:"))
        rssKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return rssKb;
}

// Notes when the main window is first shown on the screen (its platform window exposed).
class MapWatch : public QObject {
public:
  MapWatch(std::function<QWidget *()> window, qint64 startedAtMs, QObject *parent)
      : QObject(parent), window_(std::move(window)), startedAtMs_(startedAtMs) {}
  qint64 mappedMs = -1;
  // The same moment on the monotonic clock, which every process reads alike: the process's age
  // comes in ticks of 10 ms, too coarse to compare two starts by, so a caller that noted when it
  // started the program takes the difference itself.
  qint64 mappedAtNs = -1;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (mappedMs < 0 && event->type() == QEvent::Expose) {
      QWidget *window = window_();
      auto *handle = qobject_cast<QWindow *>(watched);
      if (window && handle && window->windowHandle() == handle && handle->isExposed()) {
        mappedAtNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        mappedMs = processAgeMs(startedAtMs_);
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<QWidget *()> window_;
  qint64 startedAtMs_;
};
} // namespace

void Application::quitWhenReady(qint64 startedAtMs) {
  auto *mapWatch = new MapWatch([this]() -> QWidget * { return window_; }, startedAtMs, this);
  qApp->installEventFilter(mapWatch);
  // QEL_READY_REST_MS: after the ready line's figures, the resident memory once the program
  // has rested that long (what start-up left behind, background reads done).
  const int restMs = qEnvironmentVariableIntValue("QEL_READY_REST_MS");
  auto reported = std::make_shared<bool>(false);
  auto ready = [this, startedAtMs, mapWatch, restMs, reported](const Notification &) {
    if (!window_ || !window_->isVisible() || *reported)
      return;
    *reported = true;
    const qint64 readyMs = processAgeMs(startedAtMs);
    const qint64 readyKb = residentKb();
    QTimer::singleShot(restMs, this, [readyMs, readyKb, mapWatch] {
      std::printf("ready %lld rss %lld mapped %lld rest-rss %lld mapped-at-ns %lld\n", static_cast<long long>(readyMs),
                  static_cast<long long>(readyKb), static_cast<long long>(mapWatch->mappedMs),
                  static_cast<long long>(residentKb()), static_cast<long long>(mapWatch->mappedAtNs));
      std::fflush(stdout);
      QCoreApplication::exit(0);
    });
  };
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("DevicePlugin"), nullptr, ready);
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("DeviceRemoved"), nullptr, ready);
}
