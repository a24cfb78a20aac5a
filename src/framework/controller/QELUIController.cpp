/*
 * Implements the base window controller. It runs a fixed wake-up sequence, posts and subscribes
 * notifications, and keeps a run-time dictionary inside the shared settings. It also plays one
 * program-wide sound with an optional timed stop, swaps a plug-in's view into a main tab, closes
 * chains of modal sheets, opens configured web links and formats text. Settings reads and writes
 * all go through settingDict_, which points at the ConfigManager's configuration when one exists.
 * The current sound, its type, the close-sound wait and the URL opener are file-level statics that
 * every controller shares. The builder must set the outlets before awakeFromNib, which runs the
 * hooks and then the subscriptions.
 */
#include "QELUIController.h"

#include "WebViewUtilities.h"

#include "Bundle.h"
#include "CocoaExt.h"
#include "ConfigManager.h"
#include "FrameworkLinks.h"
#include "NSButtonExt.h"
#include "NSToolbarItemExt.h"
#include "PlugInInterface.h"
#include "QELMsgCenter.h"
#include "Sound.h"
#include "TextFormats.h"
#include "WordingHost.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPluginLoader>
#include <QTabWidget>
#include <QThread>
#include <QWidget>
#include <array>

namespace {

// Indexed by QELSoundType, so the order of both arrays must follow the enum values 0 to 4.
const std::array<QString, 5> kSoundFileKeys = {
    QStringLiteral("onlineSoundFileName"), QStringLiteral("offlineSoundFileName"), QStringLiteral("smsSoundFileName"),
    QStringLiteral("callSoundFileName"), QStringLiteral("quitUISoundFileName")};
const std::array<QString, 5> kSoundMuteKeys = {QStringLiteral("onlineSoundMute"), QStringLiteral("offlineSoundMute"),
                                               QStringLiteral("smsSoundMute"), QStringLiteral("callSoundMute"),
                                               QStringLiteral("quitUISoundMute")};

// Any type outside 0 to 4 turns the sound calls into no-ops or empty-string results.
bool validSoundType(int type) {
  return type >= 0 && type < int(kSoundFileKeys.size());
}

// The one sound of the program and its type (-1 when none).
std::unique_ptr<Sound> &currentSound() {
  // Function-local static, created on first use; it holds at most one sound for all controllers
  // together.
  static std::unique_ptr<Sound> sound;
  return sound;
}
// -1 means no sound. Only playSound sets a type, and only stopSound resets it.
int g_soundType = -1;
int g_closeSoundWaitMs = 2000;

// Empty by default, and openSafari then falls back to QDesktopServices.
QELUIController::UrlOpener &urlOpener() {
  static QELUIController::UrlOpener opener;
  return opener;
}

// Tries, in this order, the two extended item types, then a dynamic "itemIdentifier" property
// (loadPlugin sets one on each plug-in view), then objectName. A null item yields an empty string.
QString toolbarItemIdentifier(const QObject *item) {
  if (!item)
    return {};
  if (auto *button = qobject_cast<const NSButtonExt *>(item))
    return button->itemIdentifier();
  if (auto *toolbarItem = qobject_cast<const NSToolbarItemExt *>(item))
    return toolbarItem->itemIdentifier();
  const QVariant v = item->property("itemIdentifier");
  return v.isValid() ? v.toString() : item->objectName();
}

} // namespace

QELUIController::QELUIController(QObject *parent) : QObject(parent) {
  notificationCenter = &NotificationCenter::defaultCenter();
  ConfigManager *cm = ConfigManager::sharedConfigManager();
  // Without a ConfigManager, settings live only in ownSettings_ and are never written to a file.
  settingDict_ = cm ? &cm->getConfiguration() : &ownSettings_;
  customDateFormat_ = FrameworkLinks::uiDateFormat();
  const QVariantMap font = FrameworkLinks::uiFont();
  if (!font.isEmpty()) {
    fontName_ = font.value(QStringLiteral("FontName")).toString();
    // A missing FontSize leaves fontSize_ at 0, so the font keeps its default point size.
    if (font.contains(QStringLiteral("FontSize")))
      fontSize_ = font.value(QStringLiteral("FontSize")).toFloat();
    QFont f(fontName_);
    if (fontSize_ > 0)
      f.setPointSizeF(fontSize_);
    font_ = f;
  }
  stopSoundTimer_.setSingleShot(true);
  // The static stopSound ends whatever sound is current, whichever controller started it.
  connect(&stopSoundTimer_, &QTimer::timeout, this, [] { stopSound(); });
}

QELUIController::~QELUIController() {
  // Stops the shared sound before unsubscribing, so the sound does not outlive its controller.
  stopSound();
  notificationCenter->removeObserver(this);
}

void QELUIController::awakeFromNib() {
  initializeSkin();
  initializeNibResources();
  registerMessages();
  initializeController();
  loadCommonBundle();
  // Uses the same route that notifyChangeLanguage takes: the language object when there is one,
  // otherwise the kUpdateLanguage notification.
  if (hasNotificationMethod(this, "updateLanguages:")) {
    if (qelLanguage)
      FrameworkLinks::registerLanguageObserver(qelLanguage, this, "updateLanguages:", true);
    else
      notificationCenter->addObserver(this, QByteArray("updateLanguages:"), QString::fromLatin1(kUpdateLanguage));
  }
  // The base table lists hooks a controller may have, not ones it must have.
  for (const NotificationPair *p = qelUINotificationTable; p->selector; ++p)
    if (hasNotificationMethod(this, p->selector))
      notificationCenter->addObserver(this, QByteArray(p->selector), QString::fromLatin1(p->notification));
}

// ---- posters

void QELUIController::notifyDeviceRemoved() {
  notificationCenter->postNotificationName(kDeviceRemoved, this);
}
void QELUIController::notifyDevicePlugin() {
  notificationCenter->postNotificationName(kDevicePlugin, this);
}
void QELUIController::notifySimReady() {
  notificationCenter->postNotificationName(kSimReady, this);
}
void QELUIController::notifyAppReady() {
  notificationCenter->postNotificationName(kAppReady, this);
}
void QELUIController::notifyAppWillClose() {
  notificationCenter->postNotificationName(kAppWillClose, this);
}

void QELUIController::notifyDataServiceSwitch(bool on) {
  notificationCenter->postNotificationName(kDataServiceSwitch, this, {{QString::fromLatin1(kDataServiceSwitch), on}});
}

void QELUIController::notifyChangeTabViewItem(const QString &identifier) {
  // A null identifier is ignored, but an empty one still posts both notifications.
  if (identifier.isNull())
    return;
  const QVariantMap info{{QString::fromLatin1(kTabViewItemWillChange), identifier}};
  FrameworkLinks::setImageForKey(qelSkinManager, QStringLiteral("wndMainTabviewBack"), identifier, true);
  notificationCenter->postNotificationName(kTabViewItemWillChange, nullptr, info);
  const int index = NSTabViewExt::tabViewItemOfIdentifier(tabviewMain, identifier);
  // An identifier with no matching tab leaves the current tab as it is, yet kTabViewItemDidChange
  // is still posted.
  if (index >= 0)
    tabviewMain->setCurrentIndex(index);
  notificationCenter->postNotificationName(kTabViewItemDidChange, nullptr, info);
}

void QELUIController::notifyChangeLanguage() {
  if (qelLanguage)
    FrameworkLinks::updateLanguage(qelLanguage);
  else
    notificationCenter->postNotificationName(kUpdateLanguage, this);
}

bool QELUIController::registerNotification(const NotificationPair *table) {
  if (!table)
    return false;
  // Returns true even when the table holds only its terminator.
  for (const NotificationPair *p = table; p->selector; ++p) {
    if (p->notification)
      notificationCenter->addObserver(this, QByteArray(p->selector), QString::fromLatin1(p->notification));
  }
  return true;
}

void QELUIController::registerPackage(const PackageHandler &handler) {
  // Without a message centre, each handler is dropped with no report.
  if (qelMsgCenter)
    qelMsgCenter->registerObserver(this, QByteArray(handler.selector), handler.major, handler.minor);
}

void QELUIController::registerPackages(std::span<const PackageHandler> table) {
  for (const PackageHandler &handler : table)
    registerPackage(handler);
}

// ---- settings

QVariantMap QELUIController::uiConfigDict() const {
  return settingDict_->value(QStringLiteral("UIConfig")).toMap();
}

QVariantMap QELUIController::runtimeDictionary() {
  auto it = settingDict_->find(kCMRuntimeDataKey);
  // A missing entry, or one that is not a map (a string, say), is replaced by an empty map. The
  // result is a copy, so changes to it reach the settings only through setRuntimeObject.
  if (it == settingDict_->end() || it->typeId() != QMetaType::QVariantMap)
    it = settingDict_->insert(kCMRuntimeDataKey, QVariantMap());
  return it->toMap();
}

QVariant QELUIController::runtimeObjectForKey(const QString &key) {
  if (key.isEmpty())
    return {};
  return runtimeDictionary().value(key);
}

void QELUIController::setRuntimeObject(const QVariant &object, const QString &key) {
  // An invalid or null value, or an empty key, is ignored, so this call cannot clear an entry. The
  // change stays in memory, while deleteRuntimeDictionary writes to the file.
  if (!object.isValid() || object.isNull() || key.isEmpty())
    return;
  QVariantMap runtime = runtimeDictionary();
  runtime.insert(key, object);
  settingDict_->insert(kCMRuntimeDataKey, runtime);
}

void QELUIController::deleteRuntimeDictionary() {
  settingDict_->remove(kCMRuntimeDataKey);
  if (ConfigManager *cm = ConfigManager::sharedConfigManager())
    cm->writeToFile();
}

// ---- sounds

QString QELUIController::filenameKeyOfSound(int type) {
  return validSoundType(type) ? kSoundFileKeys[type] : QString();
}
QString QELUIController::muteKeyOfSound(int type) {
  return validSoundType(type) ? kSoundMuteKeys[type] : QString();
}
int QELUIController::currentSoundType() {
  return g_soundType;
}
bool QELUIController::isSoundPlaying() {
  return currentSound() && currentSound()->isPlaying();
}
void QELUIController::setCloseSoundWaitMs(int ms) {
  g_closeSoundWaitMs = qMax(0, ms);
}

bool QELUIController::isSoundMute(int type) const {
  return validSoundType(type) && settingDict_->value(kSoundMuteKeys[type]).toBool();
}

void QELUIController::setSoundType(int type, bool mute) {
  if (!validSoundType(type))
    return;
  const bool inverted =
      settingDict_->value(QStringLiteral("Setting")).toMap().value(QStringLiteral("AlertNotMuteSet")).toBool();
  // With Setting/AlertNotMuteSet true, the stored flag is inverted: setSoundType(kSoundSMS, true)
  // stores false under smsSoundMute, which isSoundMute then reads as not muted.
  settingDict_->insert(kSoundMuteKeys[type], inverted ? !mute : mute);
  if (ConfigManager *cm = ConfigManager::sharedConfigManager())
    cm->writeToFile();
}

void QELUIController::setSoundFileName(int type, const QString &path) {
  if (!validSoundType(type) || path.isNull())
    return;
  settingDict_->insert(kSoundFileKeys[type], path);
  if (ConfigManager *cm = ConfigManager::sharedConfigManager())
    cm->writeToFile();
}

QString QELUIController::soundFileName(int type) const {
  if (!validSoundType(type))
    return {};
  const QVariant v = settingDict_->value(kSoundFileKeys[type]);
  return v.isValid() ? v.toString() : QString();
}

void QELUIController::cancelPendingStop() {
  stopSoundTimer_.stop();
}

void QELUIController::playSound(int type) {
  // While the incoming-call sound plays, every request returns here, another incoming call
  // included, so ringing is never cut off.
  if (g_soundType == kSoundIncomingCall && isSoundPlaying())
    return;
  // The pending stop is cancelled first, so an earlier timer cannot end the sound about to start.
  cancelPendingStop();
  stopSound();
  if (!validSoundType(type))
    return;
  QString path = soundFileName(type);
  if (path.isEmpty())
    return;
  // A relative name is taken from the configuration folder.
  if (QFileInfo(path).isRelative()) {
    if (ConfigManager *cm = ConfigManager::sharedConfigManager())
      path = cm->getFilePathWithFileName(path);
  }
  g_soundType = type;
  // The audio output must go before the application object does.
  static const bool cleanupRegistered = [] {
    if (QCoreApplication::instance())
      qAddPostRoutine([] { stopSound(); });
    return true;
  }();
  Q_UNUSED(cleanupRegistered)
  currentSound() = Sound::fromFile(path);
  if (!currentSound()) {
    qDebug() << "QELUIController: cannot read sound" << path;
    return;
  }
  // A muted sound is still loaded and its type set, so currentSoundType reports it while
  // isSoundPlaying is false.
  if (isSoundMute(type))
    return;
  currentSound()->play();
}

void QELUIController::playSound(int type, double seconds) {
  if (seconds < 0.0)
    return;
  playSound(type);
  // A ringing call gets no timed stop. Otherwise 3.0 seconds starts a 3000 ms timer, clamped to
  // the int range, and 0 stops the sound on the next event-loop pass.
  if (g_soundType == kSoundIncomingCall && isSoundPlaying())
    return;
  stopSoundTimer_.start(int(qMin(seconds * 1000.0, double(std::numeric_limits<int>::max()))));
}

void QELUIController::playShortSound(int type) {
  double seconds = 3.0;
  // With no PlaySoundTime the sound gets 3 seconds. A value of 0 or below, or one that is not a
  // number, gives 0, so the sound stops at once.
  const auto it = settingDict_->constFind(QStringLiteral("PlaySoundTime"));
  if (it != settingDict_->constEnd()) {
    const double configured = it->toDouble();
    seconds = configured > 0 ? configured : 0.0;
  }
  playSound(type, seconds);
}

void QELUIController::playCloseSound() {
  playSound(kSoundQuit);
  // The quit sound plays out before the program goes; nothing else runs meanwhile.
  if (g_closeSoundWaitMs > 0)
    QThread::msleep(g_closeSoundWaitMs);
  // If a call was ringing, playSound refused the quit sound, so this stop does nothing and the
  // ringing goes on.
  stopSound(kSoundQuit);
}

void QELUIController::stopSound() {
  if (currentSound()) {
    currentSound()->stop();
    currentSound().reset();
  }
  g_soundType = -1;
}

void QELUIController::stopSound(int type) {
  if (g_soundType == type)
    stopSound();
}

void QELUIController::experienceIncomingcallSond(int type) {
  // Acts as a toggle: the same call stops a ringing call or starts it.
  if (type == kSoundIncomingCall && isSoundPlaying())
    stopSound();
  else
    playSound(type);
}

// ---- plug-ins

QVariantMap QELUIController::objectsDict() const {
  QVariantMap dict;
  auto add = [&dict](const char *key, QObject *object) {
    // Null outlets are left out, so the plug-in sees only the keys that are present.
    if (object)
      dict.insert(QString::fromLatin1(key), QVariant::fromValue(object));
  };
  add("wndMain", wndMain);
  add("tabviewMain", tabviewMain);
  add("wndMainPopup", wndMainPopup);
  add("qelMsgCenter", qelMsgCenter);
  add("qelSkinManager", FrameworkLinks::asObject(qelSkinManager));
  add("tabviewSetting", tabviewSetting);
  add("qelLanguage", FrameworkLinks::asObject(qelLanguage));
  return dict;
}

QObject *QELUIController::bundleInstance() const {
  return loadedBundle_ ? loadedBundle_->instance : nullptr;
}

bool QELUIController::loadPlugin(const QString &bundleName, const QString &tabIdentifier, const char *requiredInterface,
                                 bool *otherKind) {
  if (otherKind)
    *otherKind = false;
  if (bundleName.isEmpty() || tabIdentifier.isEmpty() || !tabviewMain)
    return false;
  int index = NSTabViewExt::tabViewItemOfIdentifier(tabviewMain, tabIdentifier);
  // The tab must already exist; the plug-in only replaces its view.
  if (index < 0)
    return false;
  QString error;
  std::optional<LoadedPlugIn> plugIn = PlugInLoader::load(Bundle::mainBundle().plugInsPath(), bundleName, &error);
  if (!plugIn) {
    // A plug-in left out of this build or install leaves its tab out; the log says why.
    qInfo() << "QELUIController: plug-in" << bundleName << "not loaded:" << error;
    return false;
  }
  // qt_metacast checks the interface id without calling into the plug-in's own setup.
  if (requiredInterface && !plugIn->instance->qt_metacast(requiredInterface)) {
    qWarning() << "QELUIController: plug-in" << bundleName << "does not implement" << requiredInterface;
    plugIn->loader->unload();
    if (otherKind)
      *otherKind = true;
    return false;
  }
  WordingHost::shared(); // the plug-in words its texts through it
  // A plug-in that cannot work with our objects, or has nothing to show, leaves the tab alone.
  QWidget *view = plugIn->principal->initWithParam(objectsDict()) ? plugIn->principal->bundleView() : nullptr;
  if (!view) {
    qWarning() << "QELUIController: plug-in" << bundleName << "gave no view";
    plugIn->loader->unload();
    return false;
  }
  // removeTab does not delete the old page; it is kept in viewOfOldTavViewItem_ for
  // viewOfOldTabViewItem.
  QWidget *old = tabviewMain->widget(index);
  const bool wasCurrent = tabviewMain->currentIndex() == index;
  const QString label = tabviewMain->tabText(index);
  const QIcon icon = tabviewMain->tabIcon(index);
  const QString toolTip = tabviewMain->tabToolTip(index);
  const bool visible = tabviewMain->isTabVisible(index);
  view->setProperty("itemIdentifier", tabIdentifier);
  tabviewMain->removeTab(index);
  // The label, icon, tooltip and visibility are copied over, and the new page is reselected if the
  // old one was current.
  index = tabviewMain->insertTab(index, view, icon, label);
  tabviewMain->setTabToolTip(index, toolTip);
  tabviewMain->setTabVisible(index, visible);
  if (wasCurrent)
    tabviewMain->setCurrentIndex(index);
  viewOfOldTavViewItem_ = old;
  // Replacing loadedBundle_ destroys any plug-in record loaded earlier by this controller.
  loadedBundle_ = std::make_unique<LoadedPlugIn>(std::move(*plugIn));
  return true;
}

// ---- main window

void QELUIController::changeMainWindowOfApp(const Notification &notification) {
  // A missing or non-widget "window" entry gives null. Unless wndMain is already null, the sheets
  // are then closed and wndMain becomes null.
  QWidget *window = qobject_cast<QWidget *>(notification.userInfo.value(QStringLiteral("window")).value<QObject *>());
  if (window == wndMain)
    return;
  closeAllSheetsOfMainWnd();
  wndMain = window;
}

void QELUIController::closeAllSheetsOfMainWnd() {
  QList<QPointer<QWidget>> chain;
  QWidget *current = wndMain;
  // Follows each window's first visible modal child window, to at most 64 levels, collecting the
  // chain of nested sheets.
  while (current && chain.size() < 64) {
    QWidget *sheet = nullptr;
    for (QWidget *child : current->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
      if (child->isWindow() && child->isVisible() && child->windowModality() != Qt::NonModal) {
        sheet = child;
        break;
      }
    }
    if (!sheet)
      break;
    chain.append(sheet);
    current = sheet;
  }
  // Closes innermost first. QPointer skips any sheet deleted while an outer one was closing, and
  // dialogs also finish with Rejected.
  for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
    if (!*it)
      continue;
    (*it)->hide();
    if (auto *dialog = qobject_cast<QDialog *>(it->data()))
      dialog->done(QDialog::Rejected);
  }
}

// ---- web links

QString QELUIController::webURLForKey(const QString &key) const {
  return settingDict_->value(QStringLiteral("webURLDict")).toMap().value(key).toString();
}

void QELUIController::tbiMainURLActionExt(QObject *toolbarItem) {
  tbiMainURLActionExt(toolbarItemIdentifier(toolbarItem));
}

void QELUIController::tbiMainURLActionExt(const QString &itemIdentifier) {
  const QString format = webURLForKey(itemIdentifier);
  if (format.isEmpty())
    return;
  // The template is filled with the phone number first and the IMEI second, both read from the
  // run-time dictionary.
  const QStringList values = {runtimeObjectForKey(kRTPhoneNumber).toString(), runtimeObjectForKey(kRTIMEI).toString()};
  openSafari(fillWebLinkTemplate(format, values));
}

void QELUIController::setUrlOpener(UrlOpener opener) {
  urlOpener() = std::move(opener);
}

bool QELUIController::openSafari(const QString &url) {
  if (url.isEmpty())
    return false;
  // StrictMode plus a required scheme rejects bare text such as a host name without "http:".
  const QUrl u(url, QUrl::StrictMode);
  if (!u.isValid() || u.scheme().isEmpty())
    return false;
  // Addresses come from settings and operator files: only web and mail addresses and local
  // documents go to the desktop, never a program, a launcher or another handler's scheme.
  if (!WebViewUtilities::mayOpenOutside(u)) {
    qWarning().noquote() << "Not opened outside the program (scheme not allowed):" << u.scheme();
    return false;
  }
  // A test opener, when set, replaces the desktop call but sees only addresses that passed the
  // filter above.
  if (urlOpener())
    return urlOpener()(u);
  return QDesktopServices::openUrl(u);
}

// ---- text

QString QELUIController::formatStringFromDate(const QDateTime &date) const {
  return formatStringFromDate(date, customDateFormat_);
}

QString QELUIController::formatStringFromDate(const QDateTime &date, const QString &customFormat) {
  // An invalid date gives an empty string. Otherwise the custom format wins over the system
  // format.
  if (!date.isValid())
    return QString("");
  if (!customFormat.isEmpty())
    return formatCalendarDate(date, customFormat);
  return systemDateTimeString(date);
}

// Keeps the characters that pass the predicate, up to length of them. For example, "a-b-c" with a
// letter test and length 2 gives "ab". An empty string, a missing predicate or a length of 0 or
// less gives "".
QString QELUIController::trimString(const QString &string, const std::function<bool(QChar)> &characterSet, int length) {
  QString out("");
  if (string.isEmpty() || !characterSet || length <= 0)
    return out;
  for (const QChar c : string) {
    if (out.size() >= length)
      break;
    if (characterSet(c))
      out.append(c);
  }
  return out;
}

QString QELUIController::getControlWordingValueByKey(const QString &key, int moduleID) const {
  // Only for the SMS module with SMS/RenameCancelWording set, the two cancel keys are swapped for
  // their SMS variants; every other key passes through unchanged.
  if (moduleID == kModuleSMS &&
      settingDict_->value(QStringLiteral("SMS")).toMap().value(QStringLiteral("RenameCancelWording")).toBool()) {
    if (key == QLatin1String("Cancel"))
      return FrameworkLinks::wording(QStringLiteral("Cancel_SMS"));
    if (key == QLatin1String("cancel:"))
      return FrameworkLinks::wording(QStringLiteral("Cancel_SMS:"));
  }
  return FrameworkLinks::wording(key);
}
