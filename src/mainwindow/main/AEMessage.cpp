/*
 * Keeps the updater's files and talks to the updater. The constructor checks once that the update
 * folder and its four files exist, and reads or starts the thirty-day interval; isSupportUpdate
 * gates later calls on that cached result. The dealWith methods merge device facts into the
 * local-info and IMEI property lists. Each send_ method builds a command map from those files and
 * the state flags, then hands it to SendMessage. SendMessage serialises the map to XML and routes
 * it to a test asker or sender, or else to an UpdaterLink created on first use.
 */
#include "AEMessage.h"

#include "Bundle.h"
#include "BusNames.h"
#include "ConfigManager.h"
#include "ConnectionNeighbour.h"
#include "Neighbourhood.h"
#include "Plist.h"
#include "SafeFile.h"
#include "SettingValue.h"
#include "UpdaterLink.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cmath>

namespace {
// When set, defaultAEMessage returns this instead of the built-in instance. It is not owned here.
AEMessage *g_override = nullptr;

// An empty function means now() falls back to the system clock.
std::function<QDateTime()> &clockSlot() {
  static std::function<QDateTime()> clock;
  return clock;
}

QDateTime now() {
  return clockSlot() ? clockSlot()() : QDateTime::currentDateTime();
}

// Returned when no ConfigManager exists, so settings() can always hand out a reference. Inserts
// into it last only for the run and are never written.
QVariantMap &emptySettings() {
  static QVariantMap empty;
  return empty;
}

constexpr int kCmdInit = 1, kCmdUpdate = 2, kCmdDeviceState = 3;
// Device-state commands are built with mode 0 and then drop UPDATE_MODE altogether.
constexpr int kModeManual = 1, kModeAutomatic = 3;
const QString kUpdaterAppId = QStringLiteral("org.qel.AutoUpdateManager");
const QString kCommandParameter = QStringLiteral("UCMS");
} // namespace

// Both flags are fixed here, so a changed folder or clock needs a new instance.
AEMessage::AEMessage() {
  m_isSupportUpdateFunction = checkingSupportUpdate();
}

AEMessage::~AEMessage() {
  // link_ is a QPointer, so data() is null once the application object has deleted the link, and
  // deleting null does nothing.
  delete link_.data();
}

AEMessage *AEMessage::defaultAEMessage() {
  if (g_override)
    return g_override;
  static AEMessage message;
  return &message;
}

void AEMessage::setDefaultAEMessage(AEMessage *message) {
  g_override = message;
}

void AEMessage::setClock(std::function<QDateTime()> clock) {
  clockSlot() = std::move(clock);
}

// A reference into ConfigManager's live map: inserts through it change the running configuration,
// and they reach disk only through writeToFile.
QVariantMap &AEMessage::settings() const {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  return config ? config->getConfiguration() : emptySettings();
}

bool AEMessage::settingOn(const QString &key) const {
  return SettingValue::toBool(settings().value(key));
}

QString AEMessage::pathOf(const QString &key) const {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  return config ? config->configFilePathOfKey(key) : QString();
}

// ---- support and interval ----

bool AEMessage::checkingSupportUpdate() {
  // An empty path fails QFileInfo's checks too, so a missing config entry reads as no update
  // support.
  const QString folder = pathOf(kUpdateFolder);
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return false;
  for (const QString &key : {kIMEIInfoPath, kLocalInfoPath, kInitFilePath, kCONFIG_PATH})
    if (!QFileInfo(pathOf(key)).isFile())
      return false;
  // They hold the device's identity; a folder copied or unpacked with the umask's modes left
  // them open to others.
  for (const QString &key : {kIMEIInfoPath, kLocalInfoPath, kInitFilePath, kCONFIG_PATH})
    SafeFile::makePrivate(pathOf(key));
  // Without this setting the interval is never read, and m_isPastIntervalDays keeps its initial
  // true, so automatic commands are not held back by time.
  if (!settingOn(QStringLiteral("CheckIntervalDays")))
    return true;
  const QVariant stored = settings().value(QStringLiteral("UpdateTime"));
  if (stored.isValid() && stored.toDateTime().isValid()) {
    m_isPastIntervalDays = cheakingIntervalDay(stored.toDateTime());
  } else {
    // The interval starts now, and is kept at once: a run that ends before anything else is
    // written must not start it again next time.
    settings().insert(QStringLiteral("UpdateTime"), now());
    if (ConfigManager *config = ConfigManager::sharedConfigManager())
      config->writeToFile();
    m_isPastIntervalDays = false;
  }
  return true;
}

// True exactly when at least 30 whole days have passed: 29.6 days gives round(30.1) = 30, which is
// not above 30; 30.0 days gives round(30.5) = 31, which is. A date later than `at`, or either date
// invalid, gives false.
bool AEMessage::intervalPassed(const QDateTime &date, const QDateTime &at) {
  if (!date.isValid() || !at.isValid())
    return false;
  const double days = double(date.secsTo(at)) / 3600.0 / 24.0;
  if (days < 0)
    return false;
  return std::round(days + 0.5) > 30.0;
}

bool AEMessage::cheakingIntervalDay(const QDateTime &date) const {
  return intervalPassed(date, now());
}

// ---- files ----

QVariantMap AEMessage::getLocalInfo() const {
  // readDictionary's result is ignored, so the caller cannot tell a missing file from an empty
  // one.
  QVariantMap info;
  Plist::readDictionary(pathOf(kLocalInfoPath), &info);
  return info;
}

bool AEMessage::setLocalInfo(const QVariantMap &info) {
  const QString path = pathOf(kLocalInfoPath);
  if (path.isEmpty())
    return false;
  // Every start stores the same few values again: a file that holds them already is not synced
  // anew on the window's thread.
  QVariantMap stored;
  if (Plist::readDictionary(path, &stored) && stored == info)
    return true;
  // Written with private permissions, as checkingSupportUpdate enforces on existing files.
  return Plist::writeFile(path, info, ConfigManager::kPrivateFilePermissions);
}

QVariantMap AEMessage::getIMEIInfo() const {
  QVariantMap info;
  Plist::readDictionary(pathOf(kIMEIInfoPath), &info);
  return info;
}

bool AEMessage::setIMEIInfo(const QVariantMap &info) {
  const QVariantMap stored = getIMEIInfo();
  // Once the stored map is locked, the file is never rewritten through here and the call reports
  // false.
  if (SettingValue::toBool(stored.value(QStringLiteral("IMEI_ISLOCKED")))) {
    qWarning().noquote() << "The IMEIInfo has already locked with the IMEI:"
                         << stored.value(QStringLiteral("IMEI")).toString();
    return false;
  }
  const QString path = pathOf(kIMEIInfoPath);
  return !path.isEmpty() && Plist::writeFile(path, info, ConfigManager::kPrivateFilePermissions);
}

void AEMessage::storeInLocalInfo(const QString &key, const QString &value) {
  QVariantMap info = getLocalInfo();
  // A null value is stored as an empty string, so the key is always present in the file.
  info.insert(key, value.isNull() ? QString("") : value);
  setLocalInfo(info);
}

QString AEMessage::getLanguage() {
  const QStringList languages = QLocale::system().uiLanguages();
  // The first of the system's UI languages, or "en" when the system lists none.
  return languages.isEmpty() ? QStringLiteral("en") : languages.first();
}

QString AEMessage::creatUpdatePath() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // The home-relative fallback applies only when Qt reports no generic data location.
  if (base.isEmpty())
    base = QDir::homePath() + QStringLiteral("/.local/share");
  const QString path = base + QStringLiteral("/qel-connection-manager/Auto_Update/download");
  // Empty when the folder cannot be made with mode 0700, and callers then leave the download path
  // out.
  return SafeFile::makeFolder(path, 0700) ? path : QString();
}

// ---- facts ----

QString AEMessage::firmwareVersionFrom(const QString &text) {
  // Example: "MODEM_V21B03" gives "21B03" after the last V, then "21.03". Only the first B
  // changes, so "1B2B3" gives "1.2B3". A text ending in V gives an empty string.
  const int v = text.lastIndexOf(QLatin1Char('V'));
  if (text.isEmpty() || v < 0 || v == text.size() - 1)
    return QString("");
  QString version = text.mid(v + 1);
  const int b = version.indexOf(QLatin1Char('B'));
  if (b >= 0)
    version[b] = QLatin1Char('.');
  return version;
}

QString AEMessage::uiVersionFrom(const QString &text) {
  const int v = text.lastIndexOf(QLatin1Char('V'));
  // Same as the firmware rule, but "V21" with no B after the V gives an empty string instead of
  // "21".
  if (text.isEmpty() || v < 0 || v == text.size() - 1 || !text.mid(v + 1).contains(QLatin1Char('B')))
    return QString("");
  return firmwareVersionFrom(text);
}

void AEMessage::dealWithUIVersion() {
  if (!isSupportUpdate())
    return;
  const Bundle &bundle = Bundle::mainBundle();
  const QString sv = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
  const QString internal = bundle.objectForInfoDictionaryKey(QStringLiteral("kQELMacUIShortRevisionString")).toString();
  QVariantMap info = getLocalInfo();
  info.insert(QStringLiteral("UI_VERSION"), uiVersionFrom(sv));
  // Null bundle values are stored as empty strings, so all three keys always appear.
  info.insert(QStringLiteral("SV_INTERNAL"), internal.isNull() ? QString("") : internal);
  info.insert(QStringLiteral("SV"), sv.isNull() ? QString("") : sv);
  setLocalInfo(info);
}

void AEMessage::dealWithIMEI(const QString &imei) {
  if (!isSupportUpdate() || imei.isEmpty())
    return;
  // The first modem seen is the one the updater serves; its IMEI is never replaced.
  if (SettingValue::toBool(getIMEIInfo().value(QStringLiteral("IMEI_ISLOCKED"))))
    return;
  // This replaces the whole IMEI file with just these two keys.
  setIMEIInfo({{QStringLiteral("IMEI"), imei}, {QStringLiteral("IMEI_ISLOCKED"), true}});
}

void AEMessage::dealWithMCCMNC(const QString &mccmnc) {
  if (!isSupportUpdate() || mccmnc.isEmpty())
    return;
  storeInLocalInfo(QStringLiteral("GP_MCCMNC"), mccmnc);
}

void AEMessage::dealWithFirmwareVersion(const QString &version) {
  if (!isSupportUpdate())
    return;
  QVariantMap info = getLocalInfo();
  // FW_VERSION holds the parsed form and FW keeps the raw text.
  info.insert(QStringLiteral("FW_VERSION"), firmwareVersionFrom(version));
  info.insert(QStringLiteral("FW"), version.isNull() ? QString("") : version);
  setLocalInfo(info);
}

void AEMessage::dealWithDeviceType(const QString &type) {
  if (isSupportUpdate())
    storeInLocalInfo(QStringLiteral("DEVICE_TYPE"), type);
}

void AEMessage::dealWithDeviceReady() {
  // The device-OK command sets m_isDeviceReady first, so the firmware command that follows carries
  // DEVICE_STATE true.
  send_DeviceOK_Msg();
  send_FirmwareUpdate_Msg();
}

// ---- the updater program ----

void AEMessage::ApplicationFinishLaunchHook() {
  if (!isSupportUpdate())
    return;
  // The local info is written before the updater is launched and sent its start command.
  dealWithUIVersion();
  start_Updater();
  send_Init_Msg();
}

namespace {
void launchResource(const QString &name) {
  const QString program = Bundle::mainBundle().pathForResource(name);
  const QFileInfo info(program);
  // A missing or non-executable resource is skipped without a warning; only a failed start is
  // logged.
  if (program.isEmpty() || !info.isFile() || !info.isExecutable())
    return;
  QProcess process;
  process.setProgram(program);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The updater talks on the names this program uses, and ends when this program leaves.
  env.insert(QStringLiteral("QEL_UI_BUS_NAME"), BusNames::uiBusName());
  env.insert(QStringLiteral("QEL_UPDATER_BUS_NAME"), BusNames::updaterBusName());
  const QString downloads = AEMessage::creatUpdatePath();
  if (!downloads.isEmpty())
    env.insert(QStringLiteral("QEL_UPDATE_DOWNLOAD_DIR"), downloads);
  process.setProcessEnvironment(env);
  // startDetached lets the child outlive the QProcess object, which ends with this function; the
  // child's input comes from the null device.
  process.setStandardInputFile(QProcess::nullDevice());
  if (!process.startDetached())
    qWarning() << "AEMessage: cannot start" << program;
}
} // namespace

void AEMessage::start_Updater() {
  if (isSupportUpdate())
    launchResource(QStringLiteral("AutoUpdateManager"));
}

void AEMessage::DealOnlyDiagPort() {
  if (isSupportUpdate())
    launchResource(QStringLiteral("UpdateFirmware"));
}

int AEMessage::SendMessage(const QVariantMap &command, const QString &code, const QString &appId,
                           UpdaterLink::Answer answer) {
  // Both are kept for the callers' signature but take no part in the delivery.
  Q_UNUSED(code)
  Q_UNUSED(appId)
  const QByteArray xml = Plist::toXml(command);
  // The asker is used only when an answer is wanted. With a sender alone, a successful send calls
  // the answer at once with false, so a waiting caller learns that no reply will come.
  if (answer && asker_)
    return asker_(xml, std::move(answer));
  if (sender_) {
    const int result = sender_(xml);
    if (result == 0 && answer)
      answer(false, {});
    return result;
  }
  if (!link_)
    link_ = new UpdaterLink(BusNames::updaterBusName(), QCoreApplication::instance());
  return link_->send(xml, std::move(answer));
}

// ---- commands ----

QVariantMap AEMessage::updateCommand(int mode) const {
  // The command starts from the whole local-info map, so every recorded fact travels with it.
  // UNSIGNED_ID is the IMEI only once it is locked, otherwise an empty string.
  QVariantMap command = getLocalInfo();
  const QVariantMap imei = getIMEIInfo();
  command.insert(QStringLiteral("UNSIGNED_ID"), SettingValue::toBool(imei.value(QStringLiteral("IMEI_ISLOCKED")))
                                                    ? imei.value(QStringLiteral("IMEI")).toString()
                                                    : QString(""));
  command.insert(QStringLiteral("CMD_ID"), kCmdUpdate);
  command.insert(QStringLiteral("UPDATE_MODE"), mode);
  command.insert(QStringLiteral("DEVICE_STATE"), m_isDeviceReady);
  command.insert(QStringLiteral("UI_Language"), getLanguage());
  return command;
}

namespace {
bool connected() {
  ConnectionNeighbour *dial = Neighbourhood::connection();
  // False when no connection neighbour exists.
  return dial && dial->connectStatus() == ConnectionNeighbour::kConnected;
}
} // namespace

void AEMessage::send_Init_Msg() {
  // The start command needs only the AUTOUPDATE_ENABLE setting; the interval does not gate it.
  if (!isSupportUpdate() || !settingOn(QStringLiteral("AUTOUPDATE_ENABLE")))
    return;
  SendMessage({{QStringLiteral("CMD_ID"), kCmdInit}}, kCommandParameter, kUpdaterAppId);
}

void AEMessage::send_AutoUpdate_Msg() {
  // The automatic paths also wait until the interval has passed.
  if (!isSupportUpdate() || !settingOn(QStringLiteral("AUTOUPDATE_ENABLE")) || !m_isPastIntervalDays)
    return;
  QVariantMap command = updateCommand(kModeAutomatic);
  if (settingOn(QStringLiteral("NewUpdate")))
    command.insert(QStringLiteral("WHETHER_AUTO"), QStringLiteral("1"));
  SendMessage(command, kCommandParameter, kUpdaterAppId);
}

void AEMessage::send_FirmwareUpdate_Msg() {
  if (!isSupportUpdate() || !settingOn(QStringLiteral("AUTOUPDATE_ENABLE")) || !m_isPastIntervalDays)
    return;
  QVariantMap command = updateCommand(kModeAutomatic);
  command.insert(QStringLiteral("kPath"), Bundle::mainBundle().resourcePath());
  if (settingOn(QStringLiteral("NewUpdate")) && connected())
    command.insert(QStringLiteral("CONNECT"), 1);
  SendMessage(command, kCommandParameter, kUpdaterAppId);
}

int AEMessage::send_ManualUpdate_Msg(UpdaterLink::Answer answer) {
  // A manual update ignores AUTOUPDATE_ENABLE and the interval. Without support it returns -1 and
  // never calls the answer.
  if (!isSupportUpdate())
    return -1;
  QVariantMap command = updateCommand(kModeManual);
  if (settingOn(QStringLiteral("NewUpdate"))) {
    command.insert(QStringLiteral("WHETHER_AUTO"), QStringLiteral("0"));
    if (connected())
      command.insert(QStringLiteral("CONNECT"), 1);
  }
  return SendMessage(command, kCommandParameter, kUpdaterAppId, std::move(answer));
}

void AEMessage::send_DeviceOK_Msg() {
  // The flag is set before the gates, so readiness is recorded even when no command is sent.
  m_isDeviceReady = true;
  if (!isSupportUpdate() || !settingOn(QStringLiteral("AUTOUPDATE_ENABLE")) || !m_isPastIntervalDays)
    return;
  QVariantMap command = updateCommand(0);
  command.remove(QStringLiteral("UPDATE_MODE"));
  command.insert(QStringLiteral("CMD_ID"), kCmdDeviceState);
  command.insert(QStringLiteral("DEVICE_STATE"), true);
  SendMessage(command, kCommandParameter, kUpdaterAppId);
}

void AEMessage::send_DeviceOut_Msg() {
  // The device-out command goes out whenever updates are supported, regardless of
  // AUTOUPDATE_ENABLE or the interval.
  m_isDeviceReady = false;
  if (!isSupportUpdate())
    return;
  QVariantMap command = updateCommand(0);
  command.remove(QStringLiteral("UPDATE_MODE"));
  command.insert(QStringLiteral("CMD_ID"), kCmdDeviceState);
  command.insert(QStringLiteral("DEVICE_STATE"), false);
  SendMessage(command, kCommandParameter, kUpdaterAppId);
}

// ---- the updater's configuration ----

QByteArray AEMessage::rewriteIni(const QByteArray &text, const QString &key, const QString &value) {
  // Example: the text "ENABLE_UPDATE=1\r\nServiceURL=x\n" with key "ENABLE_UPDATE=" and value "0"
  // gives "ENABLE_UPDATE=0\n\nServiceURL=x\n\n". The replaced line loses its CR, other lines keep
  // theirs, and a key not found in the text is not added.
  QString clean = value;
  clean.remove(QLatin1Char('\r'));
  clean.remove(QLatin1Char('\n'));
  QByteArray out;
  for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
    if (line.isEmpty() || line == QLatin1String("\r"))
      continue;
    // Only the key's own line: a longer key that contains it is another setting.
    const QString kept = line.startsWith(key) ? key + clean : line;
    out += kept.toUtf8() + "\n\n";
  }
  return out;
}

bool AEMessage::editIni(const QString &key, const QString &value) {
  if (!isSupportUpdate())
    return false;
  const QString path = pathOf(kInitFilePath);
  QByteArray text;
  // False without support, without a path, or when the file cannot be read; nothing is written
  // then.
  if (path.isEmpty() || !SafeFile::readRegularFile(path, &text))
    return false;
  return SafeFile::writeAtomically(path, rewriteIni(text, key, value));
}

void AEMessage::setAutoUpdate(bool on) {
  editIni(QStringLiteral("ENABLE_UPDATE="), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void AEMessage::setServiceAddress(const QString &address) {
  editIni(QStringLiteral("ServiceURL="), address);
}

void AEMessage::setUpdateDuration(int days) {
  // The days are written as a plain decimal number.
  editIni(QStringLiteral("UPDATE_FREQUENCE="), QString::number(days));
}
