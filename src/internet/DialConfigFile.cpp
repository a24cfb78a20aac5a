#include "DialConfigFile.h"

#include "ConfigManager.h"
#include "Plist.h"
#include "WordGlobe.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace DialConfigFile {

namespace {
QVariantList profilesOf(const QVariant &loaded) {
  QVariantList profiles;
  for (const QVariant &entry : loaded.toList())
    if (entry.typeId() == QMetaType::QVariantMap)
      profiles << entry;
  return profiles;
}
// The shipped profiles beside the user's own folder (none where the run works in the shipped
// folder itself).
QVariantList shippedProfiles() {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  const QString shipped = config ? config->shippedCopyOfKey(kCMDialConfigFile) : QString();
  QVariant loaded;
  if (shipped.isEmpty() || !Plist::readFile(shipped, &loaded) || loaded.typeId() != QMetaType::QVariantList)
    return {};
  return profilesOf(loaded);
}
} // namespace

QString path() {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  return config ? config->configFilePathOfKey(kCMDialConfigFile) : QString();
}

QVariantList read(QString *setAside) {
  const QString file = path();
  QVariant loaded;
  if (file.isEmpty()) {
    // No settings folder for this run: the shipped profiles, read only, rather than none (a
    // connect would otherwise dial with an empty APN).
    ConfigManager *config = ConfigManager::sharedConfigManager();
    const QString shipped = config ? config->shippedFilePathOfKey(kCMDialConfigFile) : QString();
    if (shipped.isEmpty() || !Plist::readFile(shipped, &loaded) || loaded.typeId() != QMetaType::QVariantList)
      return {};
    return profilesOf(loaded);
  }
  // None yet (or one set aside earlier in the run): the profiles a first start has.
  if (!QFileInfo::exists(file))
    return shippedProfiles();
  if (!Plist::readFile(file, &loaded) || loaded.typeId() != QMetaType::QVariantList) {
    // Why it could not be read: a file the user may not open is not a damaged one.
    QFile probe(file);
    const bool refused = !probe.open(QIODevice::ReadOnly) && probe.error() == QFileDevice::OpenError &&
                         QFileInfo(file).exists() && !QFileInfo(file).isReadable();
    ConfigManager *config = ConfigManager::sharedConfigManager();
    if (refused) {
      // Renaming it would not make it readable: it stays where it is, and a save will not
      // replace it either (write reads it first).
      qWarning() << "dialConfig: no permission to read" << file;
      if (config)
        config->tellFileProblem(WordGlobe::word(QStringLiteral("DialConfig_NoPermission")).arg(file));
      return shippedProfiles();
    }
    const QString aside = file + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (QFile::rename(file, aside)) {
      qWarning() << "dialConfig: unreadable" << file << "set aside as" << aside;
      if (setAside)
        *setAside = aside;
      if (config)
        config->tellFileProblem(WordGlobe::word(QStringLiteral("DialConfig_SetAside")).arg(file, aside));
    } else {
      qWarning() << "dialConfig: unreadable" << file << "and it could not be set aside";
      if (config)
        config->tellFileProblem(WordGlobe::word(QStringLiteral("DialConfig_Damaged")).arg(file));
    }
    // The shipped profiles, as a first start has them, rather than none: a connect would
    // otherwise dial with an empty APN. They are saved only with the user's next change.
    return shippedProfiles();
  }
  return profilesOf(loaded);
}

bool write(const QVariantList &profiles) {
  const QString file = path();
  if (file.isEmpty())
    return false;
  if (QFileInfo::exists(file)) {
    // A file the user may not read is not replaced: what it holds is theirs to get back.
    if (!QFileInfo(file).isReadable()) {
      qWarning() << "dialConfig: not replacing" << file << "- no permission to read it";
      return false;
    }
    // Never replace a file nobody could read: it is set aside first.
    QVariant probe;
    if (!Plist::readFile(file, &probe) || probe.typeId() != QMetaType::QVariantList)
      read();
  }
  return Plist::writeFile(file, profiles, ConfigManager::kPrivateFilePermissions);
}

} // namespace DialConfigFile
