#include "ConfigManager.h"

#include "Bundle.h"
#include "Plist.h"
#include "QELAlertPanel.h"
#include "SafeFile.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kSettingsPath = "/ConfigManager";
constexpr const char *kSettingsInterface = "org.qel.ConfigManager";

ConfigManager *g_sharedConfigManager = nullptr;

// The program's own folders are the user's alone, whatever the umask. False when anything could
// not be copied (a file this user may not read, a full disk). `makeTop` makes `to` itself.
bool copyFolder(const QString &from, const QString &to, const std::function<bool(const QString &, int *)> &makeTop) {
  int error = 0;
  if (!makeTop(to, &error))
    return false;
  QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  const QDir src(from);
  bool ok = true;
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    const QString target = to + QLatin1Char('/') + src.relativeFilePath(path);
    if (info.isSymLink())
      continue;
    if (info.isDir()) {
      ok = SafeFile::makeFolder(target, 0700) && ok;
    } else if (!QFile::exists(target)) {
      // The owner's bits as shipped (a script stays runnable), for the user alone.
      const QFileDevice::Permissions mine = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
      const QFileDevice::Permissions permissions = (QFile::permissions(path) & mine) | QFileDevice::ReadOwner |
                                                   QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                                   QFileDevice::WriteUser;
      QByteArray bytes;
      if (SafeFile::readRegular(path, &bytes, SafeFile::kListMaxReadBytes) != SafeFile::ReadResult::Read ||
          !SafeFile::writeAtomically(target, bytes, permissions)) {
        qWarning() << "ConfigManager: cannot copy" << path << "into" << to;
        ok = false;
      }
    }
    if (!info.isDir()) {
      QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
      SafeFile::makePrivate(target);
    }
  }
  return ok;
}

// The whole dictionary minus what must stay in this process's own files.
QVariantMap publicSettings(const QVariantMap &settings) {
  QVariantMap copy = settings;
  copy.remove(kCMRuntimeDataKey);
  copy.remove(kCMSavedPinKey);
  copy.remove(kCMSavedIccidKey);
  return copy;
}

// What the settings file holds: the dictionary without this run's own data, which lives in
// memory only. Written, it made the file differ at each start and quit with nothing changed.
QVariantMap fileSettings(QVariantMap settings) {
  settings.remove(kCMRuntimeDataKey);
  return settings;
}

} // namespace

const QStringList &configFileKeys() {
  static const QStringList keys = {
      kCMModemListPath,
      kCMSettingFile,
      kCMDialConfigFile,
      kCMDialRecordFile,
      kCMDialRecordBackupFile,
      kCMSMSListOfSimFile,
      kCMSMSListOfMEFile,
      kCMSMSListOfPCFile,
      kCMSMSListOfReportBoxFile,
      kCMPhoneBookFile,
      kCMCallRecordDataFile,
      kCMBrowserListFile,
      kCMSoundOnlineFile,
      kCMSoundOfflineFile,
      kCMSoundCallFile,
      kCMSoundSmsFile,
      kCMSystemInformationFile,
      kCMVideoCallFolder,
      kCMVoiceCallFolder,
      kCMCVSLogFolder,
      kCMDiagInfoFile,
      kCMPBSimItemFile,
      kCMPBMeItemFile,
      kUpdateFolder,
      kUILocalInfoPath,
      kInitFilePath,
      kCONFIG_PATH,
      kLocalInfoPath,
      kIMEIInfoPath,
      RECORK_LASTDOWNLOAD,
      kSourcesFolder,
      kWebLinkInfoPath,
      kCMPhonebookUpdateBasePath,
  };
  return keys;
}

ConfigManager::Locations ConfigManager::locationsForBundle(const QString &bundlePath, const QString &userDataFolder) {
  const QDir bundle(bundlePath);
  Locations loc;
  loc.userDataFolder = userDataFolder;
  loc.defaultSettingsFile =
      QDir::cleanPath(bundle.absolutePath() + QStringLiteral("/Resources/Defaults/settings.plist"));
  // A folder named in the environment replaces the search order; the program hands its folder
  // to the backend this way, so that both work on the same files.
  if (const QString named = qEnvironmentVariable(kModemListDirVariable); !named.isEmpty()) {
    loc.candidates << QDir::cleanPath(QDir(named).absolutePath());
    return loc;
  }
  loc.installedTree =
      Bundle(bundle.absolutePath()).objectForInfoDictionaryKey(QLatin1String(kInstalledBundleInfoKey)).toBool();
  loc.candidates << QDir::cleanPath(bundle.absolutePath() + QStringLiteral("/Resources/ModemList"));
  loc.candidates << QDir::cleanPath(bundle.absolutePath() + QStringLiteral("/../ModemList"));
  loc.candidates << QDir::cleanPath(bundle.absolutePath() + QStringLiteral("/../../Resources/ModemList"));
  loc.candidates << QStringLiteral("/System/Library/ModemList");
  return loc;
}

ConfigManager::ConfigManager(const Locations &locations, QObject *parent) : QObject(parent), locations_(locations) {
  initPathDict();
  loadSettings(true);
  updateSignalSubscription();
}

ConfigManager::~ConfigManager() {
  // The last chance for a change the disk refused so far (told already, if it fails again).
  writeFailureTold_ = true;
  settleWritesBeside();
  // The writer's thread has let go of this object too (it tells its answer through it).
  if (besidePool_)
    besidePool_->waitForDone();
  // A change that waited for the write on its way goes now.
  if (besideWanted_)
    writeToFile();
  if (writePending_ && writeToFile())
    qInfo() << "ConfigManager: the pending settings were saved at the end";
  if (g_sharedConfigManager == this)
    g_sharedConfigManager = nullptr;
}

ConfigManager *ConfigManager::sharedConfigManager() {
  return g_sharedConfigManager;
}
void ConfigManager::setSharedConfigManager(ConfigManager *manager) {
  g_sharedConfigManager = manager;
}

// A folder is used only when it belongs to this user; one of the system's (root's) may seed the
// user's own copy but is never written. Anyone else's folder, say one beside a bundle in a shared
// folder, is skipped: its settings would be planted and our writes would land in it.
bool ConfigManager::usableFolder(const QString &folder, bool *writable) const {
  const QFileInfo info(folder);
  if (!info.isDir())
    return false;
  const uint owner = locations_.ownerOf ? locations_.ownerOf(folder) : info.ownerId();
  const uint me = uint(::geteuid());
  if (owner != me && owner != 0) {
    qWarning() << "ConfigManager: skipping" << folder << "- it belongs to user" << owner;
    return false;
  }
  const auto isWritable =
      locations_.isWritable ? locations_.isWritable : [](const QString &p) { return QFileInfo(p).isWritable(); };
  *writable = owner == me && isWritable(folder);
  return true;
}

// A user's name as the system knows it, else the number.
static QString userName(uint uid) {
  struct passwd entry {};
  struct passwd *found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid_t(uid), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
    return QString::fromLocal8Bit(found->pw_name);
  return QString::number(uid);
}

// The nearest folder on the way to `path` that can be looked at (`path` itself left out), and its
// owner.
static QString nearestFolderOnTheWay(const ConfigManager::Locations &locations, const QString &path, uint *owner) {
  QString at = QDir::cleanPath(path);
  do {
    at = QFileInfo(at).absolutePath();
  } while (at != QLatin1String("/") && !QFileInfo::exists(at));
  *owner = locations.ownerOf ? locations.ownerOf(at) : QFileInfo(at).ownerId();
  return at;
}

// Why a folder could not be made at `folder`, as the user is told it: `on` is the nearest that
// stands on the way.
static QString notMadeBecause(int error, const QString &on, const QString &folder) {
  switch (error) {
  case EACCES:
  case EPERM:
    return Map_Name_Item_of_IndexString(
               QStringLiteral(
                   "it could not be made, as you have no permission to write in %1. To allow it: chmod u+w %1"))
        .arg(on);
  case EROFS:
    return Map_Name_Item_of_IndexString(
               QStringLiteral("it could not be made, as %1 lies on a file system that is mounted read-only"))
        .arg(on);
  case ENOSPC:
  case EDQUOT:
    return Map_Name_Item_of_IndexString(QStringLiteral("it could not be made, as the disk is full"));
  case ENOTDIR: {
    // The first part of the way that is a file, not a folder.
    QString at = QDir::cleanPath(folder);
    QString file;
    while (at != QLatin1String("/") && !at.isEmpty()) {
      const QFileInfo step(at);
      if (step.exists() && !step.isDir())
        file = at;
      at = step.absolutePath();
    }
    return Map_Name_Item_of_IndexString(QStringLiteral("it could not be made, as %1 is a file, not a folder"))
        .arg(file.isEmpty() ? on : file);
  }
  default:
    return Map_Name_Item_of_IndexString(QStringLiteral("it could not be made: %1"))
        .arg(QString::fromLocal8Bit(std::strerror(error)));
  }
}

// The per-user folder holds this user's messages, contacts and PIN: it is used only when it is
// this user's own, also where it is a link (to anyone else's folder it would read their settings
// and write ours there). Answers why not, as the user is told it; empty when it is.
static QString refusedFolder(const ConfigManager::Locations &locations, const QString &folder, int madeError) {
  const QFileInfo info(folder);
  const QString target = info.isSymLink() ? info.symLinkTarget() : folder;
  const uint me = uint(::geteuid());
  // A folder on the way that is closed to us (one a run as root made with our HOME): the folder
  // cannot even be looked at, which is not the same as being no folder.
  if (!info.exists() && !info.isSymLink()) {
    uint owner = me;
    const QString closed = nearestFolderOnTheWay(locations, folder, &owner);
    if (owner != me && !QFileInfo(closed).isExecutable()) {
      qWarning() << "ConfigManager: not using the per-user folder" << folder << "-" << closed << "belongs to user"
                 << owner << "and is closed to this user";
      return Map_Name_Item_of_IndexString(
                 QStringLiteral("it lies in %1, which belongs to %2 and is closed to you (a run as %2 with your "
                                "home, such as sudo -E, made it). To give it back to you: sudo chown -R %3: %1"))
          .arg(closed, userName(owner), userName(me));
    }
  }
  // It was missing and could not be made: the system's reason, not that it is no folder.
  if (!info.exists() && !info.isSymLink() && madeError != 0) {
    uint owner = me;
    const QString on = nearestFolderOnTheWay(locations, folder, &owner);
    qWarning() << "ConfigManager: not using the per-user folder" << folder
               << "- it could not be made:" << QString::fromLocal8Bit(std::strerror(madeError));
    return notMadeBecause(madeError, on, folder);
  }
  if (!info.isDir()) {
    qWarning() << "ConfigManager: not using the per-user folder" << folder
               << (info.isSymLink() ? "- it is a link to no folder" : "- it is no folder");
    return info.isSymLink() ? Map_Name_Item_of_IndexString(QStringLiteral("it is a link to no folder"))
                            : Map_Name_Item_of_IndexString(QStringLiteral("it is no folder"));
  }
  const uint owner = locations.ownerOf ? locations.ownerOf(info.canonicalFilePath()) : info.ownerId();
  // The user's own folder with its permissions taken away (chmod 000): its files cannot be
  // read, and nothing written there would be kept. Said as it is, not as a full disk.
  const auto canOpen = locations.canOpen ? locations.canOpen : [](const QString &path) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK | W_OK | X_OK, AT_EACCESS) == 0;
  };
  if (owner == me && !canOpen(folder)) {
    struct stat st {};
    const QString mode = ::stat(QFile::encodeName(folder).constData(), &st) == 0
                             ? QString::number(st.st_mode & 07777, 8).rightJustified(3, QLatin1Char('0'))
                             : QStringLiteral("?");
    qWarning() << "ConfigManager: not using the per-user folder" << folder
               << "- it cannot be read or written by its owner (permissions" << mode << ")";
    return Map_Name_Item_of_IndexString(
               QStringLiteral(
                   "you have no permission to open it (its permissions are %1). To allow it: chmod u+rwx %2"))
        .arg(mode, folder);
  }
  if (owner != me) {
    if (info.isSymLink()) {
      qWarning() << "ConfigManager: not using the per-user folder" << folder << "- it links to" << target
                 << "which belongs to user" << owner;
      return Map_Name_Item_of_IndexString(QStringLiteral("it links to %1, which belongs to another user")).arg(target);
    }
    qWarning() << "ConfigManager: not using the per-user folder" << folder << "- it belongs to user" << owner;
    return Map_Name_Item_of_IndexString(
               QStringLiteral("it belongs to %1 (a run as %1 with your home, such as sudo -E, may have made it). To "
                              "give it back to you: sudo chown -R %2: %3"))
        .arg(userName(owner), userName(me), folder);
  }
  return {};
}

bool ConfigManager::initPathDict() {
  pathDict_.clear();
  modemListPath_.clear();
  QString found;
  bool foundWritable = false;
  for (const QString &candidate : locations_.candidates) {
    if (usableFolder(candidate, &foundWritable)) {
      found = candidate;
      break;
    }
  }
  // An installed tree is the same for everyone who runs it: nobody's run writes into it.
  if (locations_.installedTree)
    foundWritable = false;
  // An installed bundle may be read-only: work in a per-user copy seeded from it.
  if (!locations_.userDataFolder.isEmpty() && (found.isEmpty() || !foundWritable)) {
    const QString user = QDir::cleanPath(locations_.userDataFolder);
    const QFileInfo before(user);
    // Why the folder could not be made, where it was missing: what the user is told.
    int madeError = 0;
    uint owner = 0;
    const QString home = nearestFolderOnTheWay(locations_, user, &owner);
    const uint me = uint(::geteuid());
    const bool notOurs =
        !before.exists() && !before.isSymLink() && owner != me && owner != 0 && QFileInfo(home).isExecutable();
    if (notOurs) {
      // Root with another user's HOME (sudo -E): a folder of root's there would be one that user
      // can neither use nor remove. Nothing is made; the run works from the shipped settings.
      qWarning() << "ConfigManager: not making" << user << "in" << home << "of user" << owner;
      folderProblem_ =
          Map_Name_Item_of_IndexString(
              QStringLiteral("Your own settings folder %1 was not made: it would lie in the folder %2 of %3, and "
                             "the program runs as %4. The program starts from the shipped settings, and your "
                             "changes are not kept. Start the program as %3, or as %4 with a home of its own "
                             "(sudo without -E)."))
              .arg(user, home, userName(owner), userName(me));
      if (locations_.installedTree)
        found.clear();
    } else if (!before.exists() && !before.isSymLink()) {
      const auto makeFolder = locations_.makeFolder ? locations_.makeFolder : [](const QString &path, int *error) {
        return SafeFile::makeFolder(path, 0700, error);
      };
      if (!found.isEmpty() && !copyFolder(found, user, makeFolder))
        folderProblem_ = Map_Name_Item_of_IndexString(
                             QStringLiteral("The shipped settings could not all be copied into your own settings "
                                            "folder %1; what is missing starts from the shipped defaults."))
                             .arg(user);
      makeFolder(user, &madeError);
    }
    // The folder is there and is the home owner's own: this is that user's settings folder, met
    // by a run as someone else with their home (root under sudo -E). It stays theirs; handing it
    // over (a chown) would break their next run.
    // Whose home the run was given ($HOME) tells a run with another user's home from a folder
    // someone else left in the user's own.
    const QString runHome = QDir::cleanPath(QDir::homePath());
    const uint homeOwner = runHome.isEmpty()    ? me
                           : locations_.ownerOf ? locations_.ownerOf(runHome)
                                                : QFileInfo(runHome).ownerId();
    const uint folderOwner = locations_.ownerOf ? locations_.ownerOf(user) : before.ownerId();
    const bool othersFolder = !notOurs && before.isDir() && !before.isSymLink() && folderOwner != me &&
                              homeOwner == folderOwner && user.startsWith(runHome + QLatin1Char('/'));
    if (othersFolder) {
      qWarning() << "ConfigManager: not using" << user << "- it is the settings folder of user" << folderOwner
                 << "whose home this run uses";
      folderProblem_ =
          Map_Name_Item_of_IndexString(
              QStringLiteral("This run as %1 uses the home of %2: the settings folder %3 is theirs and is left "
                             "as it is. The program starts from the shipped settings and keeps nothing of this "
                             "run. Start the program as %2, or as %1 with a home of its own (sudo without -E)."))
              .arg(userName(me), userName(folderOwner), user);
      if (locations_.installedTree)
        found.clear();
    } else if (notOurs) {
      // Told above.
    } else if (const QString refused = refusedFolder(locations_, user, madeError); refused.isEmpty()) {
      found = user;
    } else {
      folderProblem_ = Map_Name_Item_of_IndexString(
                           QStringLiteral("Your own settings folder %1 cannot be used: %2. The program starts "
                                          "from the shipped settings, and your changes are not kept."))
                           .arg(user, refused);
      // Working in the installed tree instead would change it for everyone.
      if (locations_.installedTree)
        found.clear();
    }
  }
  if (found.isEmpty()) {
    qWarning() << "ConfigManager: no settings folder can be used; the run starts from the shipped settings and "
                  "keeps no changes";
    return false;
  }
  modemListPath_ = found;
  for (const QString &key : configFileKeys()) {
    if (key == kCMModemListPath)
      pathDict_.insert(key, found);
    else
      pathDict_.insert(key, QDir::cleanPath(found + QLatin1Char('/') + key));
  }
  return true;
}

QString ConfigManager::shippedFilePathOfKey(const QString &key) const {
  if (key.isEmpty() || !pathDict_.isEmpty())
    return {};
  for (const QString &candidate : locations_.candidates) {
    bool writable = false;
    if (!usableFolder(candidate, &writable))
      continue;
    const QString path = QDir::cleanPath(candidate + QLatin1Char('/') + key);
    return QFileInfo(path).isFile() ? path : QString();
  }
  return {};
}

QString ConfigManager::shippedCopyOfKey(const QString &key) const {
  if (key.isEmpty())
    return {};
  const QString own = configFilePathOfKey(key);
  for (const QString &candidate : locations_.candidates) {
    bool writable = false;
    if (!usableFolder(candidate, &writable))
      continue;
    const QString path = QDir::cleanPath(candidate + QLatin1Char('/') + key);
    return QFileInfo(path).isFile() && path != QDir::cleanPath(own) ? path : QString();
  }
  return {};
}

QString ConfigManager::configFilePathOfKey(const QString &key) const {
  if (key.isNull() || pathDict_.isEmpty())
    return {};
  return pathDict_.value(key);
}

QString ConfigManager::getFilePathWithFileName(const QString &name) const {
  if (modemListPath_.isEmpty())
    return {};
  return QDir::cleanPath(modemListPath_ + QLatin1Char('/') + name);
}

void ConfigManager::setConfigFilePath(const QString &path, const QString &key) {
  if (!path.isNull() && !key.isNull())
    pathDict_.insert(key, path);
}

QVariant ConfigManager::getConfigurationByModule(const QString &module) const {
  if (module.isNull() || settingDict_.isEmpty()) {
    qDebug() << "nil";
    return {};
  }
  return settingDict_.value(module);
}

QVariant ConfigManager::getConfigurationByModuleAndKey(const QString &module, const QString &key) const {
  if (module.isNull() || key.isNull() || settingDict_.isEmpty())
    return {};
  const auto it = settingDict_.constFind(module);
  if (it == settingDict_.cend())
    return {};
  switch (it->typeId()) {
  case QMetaType::QVariantMap:
    return it->toMap().value(key);
  case QMetaType::QVariantList: {
    // An array module is a set: reading a key tests membership.
    for (const QVariant &element : it->toList())
      if (element == QVariant(key))
        return element;
    return {};
  }
  default:
    return {};
  }
}

bool ConfigManager::setConfigurationByModule(const QString &module, const QVariant &object) {
  if (module.isNull() || !object.isValid())
    return false;
  settingDict_.insert(module, object);
  updateSignalSubscription();
  return true;
}

bool ConfigManager::setConfigurationByModuleKeyAndValue(const QString &module, const QString &key,
                                                        const QVariant &value) {
  if (module.isNull() || key.isNull() || !value.isValid())
    return false;
  auto it = settingDict_.find(module);
  if (it == settingDict_.end())
    return false;
  switch (it->typeId()) {
  case QMetaType::QVariantMap: {
    QVariantMap map = it->toMap();
    map.insert(key, value);
    *it = map;
    break;
  }
  case QMetaType::QVariantList: {
    QVariantList list = it->toList();
    if (!list.contains(value)) {
      list.append(value);
      *it = list;
    }
    break;
  }
  default:
    break; // a single value has no keys
  }
  return true;
}

bool ConfigManager::removeConfigurationByModule(const QString &module) {
  if (module.isNull() || settingDict_.isEmpty())
    return false;
  settingDict_.remove(module);
  updateSignalSubscription();
  return true;
}

bool ConfigManager::removeConfigurationByModuleAndKey(const QString &module, const QString &key) {
  if (module.isNull() || key.isNull() || settingDict_.isEmpty())
    return false;
  auto it = settingDict_.find(module);
  if (it == settingDict_.end())
    return false;
  if (it->typeId() == QMetaType::QVariantMap) {
    QVariantMap map = it->toMap();
    map.remove(key);
    *it = map;
  }
  return true;
}

bool ConfigManager::synchronousEnabled() const {
  return settingDict_.value(QStringLiteral("SynchronousControllerAndUI")).toBool();
}

bool ConfigManager::writeToFile() {
  const QString path = configFilePathOfKey(kCMSettingFile);
  if (path.isEmpty())
    return false;
  // A symbolic link in its place is replaced by the file, never followed: its target may be
  // anything of the user's.
  if (QFileInfo(path).isSymLink())
    qWarning() << "ConfigManager:" << path << "is a symbolic link; replacing the link, not its target";
  // This write holds every change a write beside would: that one's answer first, none after.
  settleWritesBeside();
  besideWanted_ = false;
  const QByteArray text = Plist::toXml(fileSettings(settingDict_));
  if (!writePending_ && !text.isEmpty() && fileIsHeld(path, text))
    return true;
  // The file may hold the saved PIN: it is readable by the user only.
  const bool ok =
      !text.isEmpty() && SafeFile::writeAtomically(path, text, QFileDevice::Permissions(kPrivateFilePermissions));
  held_ = ok ? heldFileOf(path, text) : HeldFile();
  wroteSettings(path, ok);
  return ok;
}

void ConfigManager::writeToFileBeside() {
  if (configFilePathOfKey(kCMSettingFile).isEmpty())
    return;
  besideWanted_ = true;
  // One on its way: its answer starts the next, with the dictionary as it is then.
  if (!besideRunning_)
    startWriteBeside();
}

void ConfigManager::startWriteBeside() {
  besideWanted_ = false;
  const QString path = configFilePathOfKey(kCMSettingFile);
  if (path.isEmpty())
    return;
  if (QFileInfo(path).isSymLink())
    qWarning() << "ConfigManager:" << path << "is a symbolic link; replacing the link, not its target";
  if (!besidePool_) {
    besidePool_ = new QThreadPool(this);
    besidePool_->setMaxThreadCount(1);
  }
  besideRunning_ = true;
  besidePath_ = path;
  const auto write = std::make_shared<BesideWrite>();
  beside_ = write;
  // The dictionary is shared, not copied: a change made meanwhile here detaches from it.
  besidePool_->start([this, write, path, dict = settingDict_, held = held_, force = writePending_] {
    WrittenBeside written;
    const QByteArray text = Plist::toXml(fileSettings(dict));
    const HeldFile now = held.size >= 0 ? heldFileOf(path, {}) : HeldFile();
    if (!force && !text.isEmpty() && held.text == text && now.size == held.size && now.mtimeNs == held.mtimeNs &&
        now.inode == held.inode) {
      written.ok = true;
      written.held = held;
    } else {
      written.ok =
          !text.isEmpty() && SafeFile::writeAtomically(path, text, QFileDevice::Permissions(kPrivateFilePermissions));
      if (written.ok)
        written.held = heldFileOf(path, text);
    }
    {
      std::lock_guard<std::mutex> g(write->lock);
      write->done = true;
      write->written = written;
    }
    write->made.notify_all();
    QMetaObject::invokeMethod(
        this,
        [this, write, path, written] {
          // Taken already where it was waited for.
          if (beside_ == write)
            takeWriteBeside(path, written);
          if (!besideRunning_ && besideWanted_)
            startWriteBeside();
        },
        Qt::QueuedConnection);
  });
}

void ConfigManager::settleWritesBeside() {
  if (!besideRunning_ || !beside_)
    return;
  const std::shared_ptr<BesideWrite> write = beside_;
  WrittenBeside written;
  {
    std::unique_lock<std::mutex> g(write->lock);
    write->made.wait(g, [&] { return write->done; });
    written = write->written;
  }
  takeWriteBeside(besidePath_, written);
}

void ConfigManager::takeWriteBeside(const QString &path, const WrittenBeside &written) {
  besideRunning_ = false;
  beside_.reset();
  held_ = written.held;
  wroteSettings(path, written.ok);
}

void ConfigManager::wroteSettings(const QString &path, bool ok) {
  if (!ok) {
    writeFailed(path);
  } else if (writePending_) {
    qInfo() << "ConfigManager: the settings that could not be saved earlier are saved now";
    writePending_ = false;
    writeFailureTold_ = false;
    writeRetry_->stop();
  }
  // Others reload the file when told; telling them about a write that failed would make them
  // (and, before, this process itself) throw away edits for the old contents.
  if (ok && synchronousEnabled())
    postSettingsChanged();
}

ConfigManager::HeldFile ConfigManager::heldFileOf(const QString &path, QByteArray text) {
  HeldFile held;
  struct stat st {};
  // Only a plain file of the user's alone: any other is written again, and so made private.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 ||
      st.st_uid != ::getuid())
    return held;
  held.size = qint64(st.st_size);
  held.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  held.inode = quint64(st.st_ino);
  held.text = std::move(text);
  return held;
}

bool ConfigManager::fileIsHeld(const QString &path, const QByteArray &text) const {
  if (held_.size < 0 || held_.text != text)
    return false;
  const HeldFile now = heldFileOf(path, {});
  return now.size == held_.size && now.mtimeNs == held_.mtimeNs && now.inode == held_.inode;
}

void ConfigManager::writeFailed(const QString &path) {
  qWarning() << "ConfigManager: cannot write" << path << "; the change is kept and saving is tried again";
  writePending_ = true;
  if (!writeRetry_) {
    writeRetry_ = new QTimer(this);
    writeRetry_->setObjectName(QStringLiteral("settingsWriteRetry"));
    writeRetry_->setSingleShot(true);
    connect(writeRetry_, &QTimer::timeout, this, [this] {
      if (writePending_)
        writeToFile();
    });
  }
  writeRetry_->start(kWriteRetryMs);
  // A full disk fails every write: one notice says it all.
  if (writeFailureTold_ || !qobject_cast<QApplication *>(QCoreApplication::instance()))
    return;
  writeFailureTold_ = true;
  NSBeginAlertPanelExt(Map_Name_Item_of_IndexString(QStringLiteral("Warning")),
                       Map_Name_Item_of_IndexString(
                           QStringLiteral("The settings could not be saved to %1 (is the disk full?). Your changes "
                                          "are kept and saving is tried again."))
                           .arg(path),
                       Map_Name_Item_of_IndexString(QStringLiteral("OK")));
}

void ConfigManager::tellFolderProblem() {
  // A damaged settings file set aside at the start: where the user's old settings are kept.
  if (!setAsidePath_.isEmpty() && !setAsideTold_) {
    setAsideTold_ = true;
    NSBeginAlertPanelExt(Map_Name_Item_of_IndexString(QStringLiteral("Warning")),
                         Map_Name_Item_of_IndexString(
                             QStringLiteral("The settings file %1 was damaged and could not be read. It was kept "
                                            "as %2; the program started from the shipped settings."))
                             .arg(configFilePathOfKey(kCMSettingFile), setAsidePath_),
                         Map_Name_Item_of_IndexString(QStringLiteral("OK")));
  }
  startNoticesTold_ = true;
  for (const QString &text : std::as_const(fileProblems_))
    tellFileProblem(text);
  if (folderProblem_.isEmpty() || folderProblemTold_)
    return;
  folderProblemTold_ = true;
  NSBeginAlertPanelExt(Map_Name_Item_of_IndexString(QStringLiteral("Warning")), folderProblem_,
                       Map_Name_Item_of_IndexString(QStringLiteral("OK")));
}

void ConfigManager::tellFileProblem(const QString &text) {
  if (text.isEmpty() || fileProblemsTold_.contains(text))
    return;
  if (!startNoticesTold_) {
    if (!fileProblems_.contains(text))
      fileProblems_ << text;
    return;
  }
  fileProblemsTold_ << text;
  NSBeginAlertPanelExt(Map_Name_Item_of_IndexString(QStringLiteral("Warning")), text,
                       Map_Name_Item_of_IndexString(QStringLiteral("OK")));
}

void ConfigManager::postSettingsChanged() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return;
  QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kSettingsPath), QLatin1String(kSettingsInterface),
                                                   kSettingsChangedNotification);
  signal << Plist::toXml(publicSettings(settingDict_));
  if (bus.send(signal))
    ++postCount_;
}

void ConfigManager::updateSignalSubscription() {
  const bool want = synchronousEnabled();
  if (want == subscribed_)
    return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return;
  if (want)
    subscribed_ = bus.connect(QString(), QString(), QLatin1String(kSettingsInterface), kSettingsChangedNotification,
                              this, SLOT(onSettingsChangedSignal(QDBusMessage)));
  else
    subscribed_ = !bus.disconnect(QString(), QString(), QLatin1String(kSettingsInterface), kSettingsChangedNotification,
                                  this, SLOT(onSettingsChangedSignal(QDBusMessage)));
}

void ConfigManager::onSettingsChangedSignal(const QDBusMessage &message) {
  // Our own writes come back to us too; the live dictionary already holds what was written.
  if (message.service() == QDBusConnection::sessionBus().baseService())
    return;
  resetSettings();
}

void ConfigManager::resetSettings() {
  // A write beside on its way is in the file before it is read.
  settleWritesBeside();
  // Changes the disk has not taken yet are newer than the file.
  if (writePending_) {
    qWarning() << "ConfigManager: not reloading the settings while changes wait to be saved";
    return;
  }
  loadSettings(false);
}

void ConfigManager::loadSettings(bool atStart) {
  const QString path = configFilePathOfKey(kCMSettingFile);
  const QVariant runtime = settingDict_.value(kCMRuntimeDataKey);
  QVariantMap loaded;
  const QFileInfo info(path);
  const bool present = !path.isEmpty() && (info.exists() || info.isSymLink());
  // No settings file at all (a fresh folder, a copy that could not take it): the product's own
  // switches, not an empty window; the first write makes the file.
  if (!present && atStart) {
    if (!locations_.defaultSettingsFile.isEmpty() && Plist::readDictionary(locations_.defaultSettingsFile, &loaded))
      qInfo() << "ConfigManager: no" << path << "- starting from the shipped settings";
  }
  // Only a regular file of sane size is read (Plist::readFile): a FIFO, a device or a link to
  // one is as unreadable as a damaged file.
  const HeldFile before = present ? heldFileOf(path, {}) : HeldFile();
  const bool readFromFile = present && Plist::readDictionary(path, &loaded);
  if (present && !readFromFile) {
    if (atStart) {
      // Never let the next write replace a file we could not read: keep it for the user. The
      // rename moves a link itself, never what it points at.
      setAsidePath_ = path + QStringLiteral(".unreadable-") +
                      QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
      if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(setAsidePath_).constData()) == 0)
        qWarning() << "ConfigManager: unreadable" << path << "set aside as" << setAsidePath_;
      else {
        qWarning() << "ConfigManager: unreadable" << path << "and it could not be set aside";
        setAsidePath_.clear();
      }
      loaded.clear();
      // The product's own switches, not an empty dictionary: an operator build stays itself.
      if (!locations_.defaultSettingsFile.isEmpty() && Plist::readDictionary(locations_.defaultSettingsFile, &loaded))
        qWarning() << "ConfigManager: starting from the shipped settings" << locations_.defaultSettingsFile;
    } else {
      // A half-written file seen while reloading: keep what we have.
      qWarning() << "ConfigManager: cannot reload" << path;
      return;
    }
  }
  // What the file holds now, as this manager would write it: writing that again changes nothing.
  held_ = readFromFile ? heldFileOf(path, Plist::toXml(loaded)) : HeldFile();
  if (held_.size != before.size || held_.mtimeNs != before.mtimeNs || held_.inode != before.inode)
    held_ = HeldFile(); // replaced while it was read
  settingDict_.swap(loaded);
  // Run-time data lives in memory only; a copy an earlier version left in the file is no data of
  // this run.
  settingDict_.remove(kCMRuntimeDataKey);
  if (runtime.isValid())
    settingDict_.insert(kCMRuntimeDataKey, runtime);
  if (!atStart) {
    updateSignalSubscription();
    emit settingsReloaded();
  }
}
