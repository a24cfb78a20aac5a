/*
 * Picks and remembers the program's skin through the UI section of the configuration. The
 * constructor loads the skin path stored under CurrentSkinName, or the default skin in the
 * bundle's resource folder when none is stored or it fails to load. Each successful load records
 * its path as current, adds it once to the list of known skins and writes the configuration to
 * disk, unless the DifferentWorkingMothodForRadirer switch is on. Skin names given to callers are
 * the last part of the stored paths. The configuration used is the one passed in, or else the
 * shared manager.
 */
#include "QELUIManager.h"

#include "Bundle.h"
#include "ConfigManager.h"
#include "LanguageTables.h"
#include "WordGlobe.h"

#include <QDir>
#include <QFileInfo>

const QString QELUIManager::kDefaultSkinName = QStringLiteral("defaultSkin");

namespace {
const QString kUIConfig = QStringLiteral("UIConfig");
const QString kCurrentSkinName = QStringLiteral("CurrentSkinName");
const QString kSupportSkinArray = QStringLiteral("SupportSkinArray");
} // namespace

QELUIManager::QELUIManager(ConfigManager *config, QObject *parent) : UIManager(parent), config_(config) {
  loadLastUsedUIResource();
}

ConfigManager *QELUIManager::config() const {
  // Looked up on every call, so without a manager of its own this follows whatever the shared
  // manager is at that moment; callers still check for null.
  return config_ ? config_ : ConfigManager::sharedConfigManager();
}

QVariantMap QELUIManager::configDictionaryOfUI() const {
  ConfigManager *c = config();
  return c ? c->getConfigurationByModule(kUIConfig).toMap() : QVariantMap();
}

bool QELUIManager::loadLastUsedUIResource() {
  const QString remembered = configDictionaryOfUI().value(kCurrentSkinName).toString();
  // A remembered skin that was moved or broken must not leave the program without a look.
  if (!remembered.isEmpty() && loadUIResource(remembered))
    return true;
  return loadUIResourceBySkinName(kDefaultSkinName);
}

bool QELUIManager::loadUIResourceBySkinName(const QString &name) {
  if (name.isEmpty())
    return false;
  // A bare name is taken from the bundle's resource folder: "defaultSkin" becomes the folder
  // defaultSkin under the resource path.
  return loadUIResource(Bundle::mainBundle().resourcePath() + QLatin1Char('/') + name);
}

bool QELUIManager::loadUIResource(const QString &path) {
  if (!UIManager::loadUIResource(path))
    return false;
  ConfigManager *c = config();
  // With this switch on, the skin is loaded but not remembered, so the next start loads the skin
  // stored before.
  const bool radirer = c && c->getConfigurationByModule(QStringLiteral("DifferentWorkingMothodForRadirer")).toBool();
  if (!radirer)
    saveCurrentSkinPathToConfig(path);
  return true;
}

void QELUIManager::saveCurrentSkinPathToConfig(const QString &path) {
  ConfigManager *c = config();
  if (!c || path.isEmpty())
    return;
  QVariantMap ui = configDictionaryOfUI();
  QVariantList skins = ui.value(kSupportSkinArray).toList();
  // A path already listed is not added again, so reloading the same skin leaves SupportSkinArray
  // unchanged.
  if (!skins.contains(QVariant(path)))
    skins << path;
  ui[kSupportSkinArray] = skins;
  ui[kCurrentSkinName] = path;
  c->setConfigurationByModule(kUIConfig, ui);
  // Written to disk on every successful load, not only when the program ends.
  c->writeToFile();
}

QString QELUIManager::currentSkinName() const {
  const QString path = configDictionaryOfUI().value(kCurrentSkinName).toString();
  // cleanPath drops a trailing slash first, so "/skins/blue/" and "/skins/blue" both give "blue";
  // QFileInfo alone would give an empty name for the first.
  return path.isEmpty() ? kDefaultSkinName : QFileInfo(QDir::cleanPath(path)).fileName();
}

int QELUIManager::skinCount() const {
  return int(configDictionaryOfUI().value(kSupportSkinArray).toList().size());
}

QString QELUIManager::skinNameByIndex(int index) const {
  const QVariantList skins = configDictionaryOfUI().value(kSupportSkinArray).toList();
  // An index outside the list gives an empty name instead of failing.
  if (index < 0 || index >= skins.size())
    return {};
  return QFileInfo(QDir::cleanPath(skins[index].toString())).fileName();
}

bool QELUIManager::supportsLanguageSkins() const {
  ConfigManager *c = config();
  // On when the top-level "SupportLanguages" is absent or empty.
  return !c || c->getConfigurationByModule(LanguageTables::kSupportLanguages).toList().isEmpty();
}

QString QELUIManager::languageFolderName() const {
  if (!languageFolder_.isEmpty())
    return languageFolder_;
  // The folder of the token list in use ("German.lproj" gives "German"); before any list is
  // loaded, the default one.
  const QFileInfo loaded(WordGlobe::currentTokenListPath());
  const QString folder = loaded.dir().dirName();
  // The length check keeps a folder named only ".lproj" from giving an empty name.
  if (!loaded.filePath().isEmpty() && folder.endsWith(QLatin1String(".lproj")) && folder.size() > 6)
    return folder.chopped(6);
  const QString tokens =
      Bundle::mainBundle().pathForResource(QStringLiteral("English.lproj/LanguageTokenList"), QStringLiteral("txt"));
  // English is named only when its token list is actually in the bundle; otherwise the result is
  // empty.
  return tokens.isEmpty() ? QString() : QStringLiteral("English");
}

QVariantMap QELUIManager::configuredUIFont() const {
  ConfigManager *c = config();
  return c ? c->getConfigurationByModuleAndKey(QStringLiteral("Main"), QStringLiteral("TextFont")).toMap()
           : QVariantMap();
}
