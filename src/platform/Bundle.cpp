/*
 * Finds the program's bundle folder and builds paths inside it. mainBundle makes one Bundle on
 * first use, kept in a function-local static, and setMainBundlePath overwrites that slot. Each
 * path is the cleaned bundle path plus a fixed subfolder. Info.plist is parsed again on every key
 * lookup, with no cache.
 */
#include "Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include "Plist.h"
#include <memory>

namespace {
std::unique_ptr<Bundle> &mainBundleSlot() {
  static std::unique_ptr<Bundle> bundle;
  return bundle;
}

// Order of precedence: QEL_BUNDLE_DIR, then the application's folder, then /proc/self/exe when no
// QCoreApplication exists yet.
QString locateBundle() {
  const QByteArray env = qgetenv("QEL_BUNDLE_DIR");
  if (!env.isEmpty())
    return QDir(QString::fromLocal8Bit(env)).absolutePath();
  QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  if (exeDir.isEmpty())
    exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  // bin/<exe> -> the bundle is the parent of bin/.
  return QDir(exeDir + QStringLiteral("/..")).absolutePath();
}
} // namespace

Bundle &Bundle::mainBundle() {
  auto &slot = mainBundleSlot();
  if (!slot)
    slot = std::make_unique<Bundle>(locateBundle());
  return *slot;
}

void Bundle::setMainBundlePath(const QString &path) {
  mainBundleSlot() = std::make_unique<Bundle>(path);
}

// cleanPath drops a trailing slash, so "/a/b/" still gives "/a/b/Resources".
Bundle::Bundle(QString bundlePath) : bundlePath_(QDir::cleanPath(std::move(bundlePath))) {}

QString Bundle::resourcePath() const {
  return bundlePath_ + QStringLiteral("/Resources");
}
QString Bundle::plugInsPath() const {
  return bundlePath_ + QStringLiteral("/PlugIns");
}
QString Bundle::executableFolder() const {
  return bundlePath_ + QStringLiteral("/bin");
}

// For example, ("icon", "png") checks Resources/icon.png and returns it only if it exists.
QString Bundle::pathForResource(const QString &name, const QString &type) const {
  if (name.isEmpty())
    return {};
  QString path = resourcePath() + QLatin1Char('/') + name;
  if (!type.isEmpty())
    path += QLatin1Char('.') + type;
  return QFileInfo::exists(path) ? path : QString();
}

QString Bundle::infoPlistPath() const {
  return bundlePath_ + QStringLiteral("/Info.plist");
}

bool Bundle::isInstalledTree() const {
  return objectForInfoDictionaryKey(QStringLiteral("QELInstalledBundle")).toBool();
}

QVariant Bundle::objectForInfoDictionaryKey(const QString &key) const {
  QVariantMap info;
  if (key.isEmpty() || !Plist::readDictionary(infoPlistPath(), &info))
    return {};
  return info.value(key);
}
