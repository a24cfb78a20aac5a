/*
 * Chooses and loads the program's token list (its wording table) from settings kept by the shared
 * ConfigManager. initLanguage takes one of three roads: on first start it matches the system's
 * preferred languages against the offered ones and stores the choice; with an offered-language
 * setting it loads the stored current language; otherwise it loads the default list without
 * storing anything. Every road ends in loadPath, which falls back to the default list when a path
 * is missing, loads it into WordGlobe and, when the list changes, rewords widgets already on
 * screen. One shared instance is reached through a file-level pointer that an owner may replace.
 */
#include "LanguageOperation.h"

#include "Bundle.h"
#include "ConfigManager.h"
#include "LanguageTables.h"
#include "SettingValue.h"
#include "ShownWording.h"
#include "WordGlobe.h"

#include <QDebug>
#include <QFileInfo>

namespace {

// The instance sharedLanguageOperation answers. setSharedLanguageOperation sets it, and the
// destructor of the object it names clears it, so a destroyed instance is not handed out.
LanguageOperation *g_sharedLanguageOperation = nullptr;

const QString kEnglish = QStringLiteral("English");

// An invalid QVariant when there is no ConfigManager or the setting is absent; callers read that
// as "not set".
QVariant setting(const QString &name) {
  ConfigManager *cm = ConfigManager::sharedConfigManager();
  return cm ? cm->getConfiguration().value(name) : QVariant();
}

} // namespace

// An empty resourcePath means the main bundle's resources; the system-language provider starts as
// the platform's list and can be replaced through setSystemLanguages.
LanguageOperation::LanguageOperation(QString resourcePath, QObject *parent)
    : QObject(parent), resourcePath_(resourcePath.isEmpty() ? Bundle::mainBundle().resourcePath() : resourcePath),
      systemLanguages_(&LanguageTables::systemPreferredLanguages) {}

LanguageOperation::~LanguageOperation() {
  if (g_sharedLanguageOperation == this)
    g_sharedLanguageOperation = nullptr;
}

// With no instance set (none yet, or the one set was destroyed), one object is built on the first
// such call and never deleted; every later fallback returns that same object.
LanguageOperation *LanguageOperation::sharedLanguageOperation() {
  if (!g_sharedLanguageOperation) {
    // Lives as long as the process, as a singleton does.
    static LanguageOperation *fallback = new LanguageOperation();
    g_sharedLanguageOperation = fallback;
  }
  return g_sharedLanguageOperation;
}

void LanguageOperation::setSharedLanguageOperation(LanguageOperation *operation) {
  g_sharedLanguageOperation = operation;
}

// A null provider restores the platform default, so systemLanguages always has something to call.
void LanguageOperation::setSystemLanguages(SystemLanguages provider) {
  systemLanguages_ = provider ? std::move(provider) : SystemLanguages(&LanguageTables::systemPreferredLanguages);
}

QStringList LanguageOperation::systemLanguages() const {
  return systemLanguages_();
}

// The first-install flag wins over everything else; next, a valid SupportLanguages setting of any
// type means the stored choice is loaded; with neither, the default list loads.
void LanguageOperation::initLanguage() {
  const QVariant support = setting(LanguageTables::kSupportLanguages);
  supportLanguages_ = getSupportLanguageArray();
  if (SettingValue::toBool(setting(LanguageTables::kFirstInstallFlag)))
    loadTokenListByFirstInstall();
  else if (support.isValid())
    loadTokenList();
  else
    loadPath(LanguageTables::defaultTokenListPath(resourcePath_));
}

// The stored name is used only when it equals a known folder name exactly (case-sensitive); any
// other value, empty included, falls back to the default list.
bool LanguageOperation::loadTokenList() {
  const QString current = setting(LanguageTables::kCurrentLanguage).toString();
  QString path;
  for (const char *folder : LanguageTables::tokenListFolderNames()) {
    if (current == QLatin1String(folder)) {
      path = LanguageTables::tokenListPathOfLanguage(resourcePath_, current);
      break;
    }
  }
  if (path.isEmpty())
    path = LanguageTables::defaultTokenListPath(resourcePath_);
  return loadPath(path);
}

// System languages are tried in preference order; the first that maps to an offered language
// decides, and findInSupportLanguages stores and loads it.
bool LanguageOperation::loadTokenListByFirstInstall() {
  supportLanguages_ = getSupportLanguageArray();
  for (const QString &code : systemLanguages()) {
    const QString name = getSystemLanguageFullName(code);
    if (!name.isEmpty())
      return findInSupportLanguages(name);
  }
  // Nothing the system prefers is offered: English when offered, else the first offered
  // language. A build that offers no list at all still gets a stored choice, English, so the
  // next start does not take the first-start road again with nothing recorded.
  QString name = kEnglish;
  // Example: offered {"German", "French"} without English gives "German"; offered nothing gives
  // "English". The first name is used only if it is safe as a folder name.
  if (!supportLanguages_.contains(kEnglish) && !supportLanguages_.isEmpty() &&
      LanguageTables::isSafeLanguageName(supportLanguages_.first()))
    name = supportLanguages_.first();
  const QString path = LanguageTables::tokenListPathOfLanguage(resourcePath_, name);
  const bool stored = storeChoice(name);
  // The choice is stored before the list loads, and loadPath runs even when storing failed; true
  // only when both succeeded.
  return loadPath(path) && stored;
}

bool LanguageOperation::findInSupportLanguages(const QString &name) {
  QString path;
  QString chosen;
  // An unoffered or unsafe name falls back to the default list, and "English" is stored as the
  // choice.
  if (languageIsSupported(name) && LanguageTables::isSafeLanguageName(name)) {
    path = LanguageTables::tokenListPathOfLanguage(resourcePath_, name);
    chosen = name;
  } else {
    path = LanguageTables::defaultTokenListPath(resourcePath_);
    chosen = kEnglish;
  }
  const bool stored = storeChoice(chosen);
  return loadPath(path) && stored;
}

// Each candidate code, most specific first, is compared case-insensitively with every row of the
// match table in order; the first row whose English name is also offered wins, so "zh-Hans" beats
// plain "zh". Empty when nothing matches.
QString LanguageOperation::getSystemLanguageFullName(const QString &code) {
  supportLanguages_ = getSupportLanguageArray();
  for (const QString &candidate : LanguageTables::candidateCodes(code)) {
    for (const auto &pair : LanguageTables::matchLanguageTable()) {
      if (candidate.compare(QLatin1String(pair.code), Qt::CaseInsensitive) != 0)
        continue;
      const QString name = QString::fromLatin1(pair.englishName);
      if (supportLanguages_.contains(name))
        return name;
    }
  }
  return {};
}

// Rereads the offered list from settings on each call, so a changed setting is seen at once.
bool LanguageOperation::languageIsSupported(const QString &name) {
  supportLanguages_ = getSupportLanguageArray();
  return !name.isEmpty() && supportLanguages_.contains(name);
}

QStringList LanguageOperation::getSupportLanguageArray() {
  QStringList names;
  const QVariant value = setting(LanguageTables::kSupportLanguages);
  // Only a list setting counts, and non-string elements are skipped: a malformed setting reads as
  // no offered languages.
  if (value.typeId() != QMetaType::QVariantList)
    return names;
  for (const QVariant &element : value.toList())
    if (element.typeId() == QMetaType::QString)
      names << element.toString();
  return names;
}

bool LanguageOperation::loadPath(const QString &path) {
  QString chosen = path;
  // A missing or empty path becomes the default list; the warning appears only when a path was
  // actually named. If the default is empty too, loading fails.
  if (chosen.isEmpty() || !QFileInfo(chosen).isFile()) {
    const QString fallback = LanguageTables::defaultTokenListPath(resourcePath_);
    if (!chosen.isEmpty())
      qWarning() << "LanguageOperation: no token list at" << chosen << "- using" << fallback;
    chosen = fallback;
  }
  // A switch while the window is up: what it shows is worded anew, not only what its
  // controllers word again themselves.
  const bool switching = !WordGlobe::currentTokenListPath().isEmpty() && WordGlobe::currentTokenListPath() != chosen;
  // The old entries are copied before Word_Globe_Init replaces them; they are the "before" side of
  // the translation.
  const QHash<QString, QString> before = switching ? WordGlobe::entries() : QHash<QString, QString>();
  if (chosen.isEmpty() || !Word_Globe_Init(chosen))
    return false;
  if (switching)
    ShownWording::reword(ShownWording::translationOf(before, WordGlobe::entries()));
  Word_Globe_Dump();
  // Records the path actually loaded, which may be the fallback rather than the one asked for.
  loadedPath_ = chosen;
  return true;
}

// Clearing the first-install flag sends the next start down the stored-choice road; true only when
// the file write succeeds.
bool LanguageOperation::storeChoice(const QString &name) {
  ConfigManager *cm = ConfigManager::sharedConfigManager();
  if (!cm)
    return false;
  cm->setConfigurationByModule(LanguageTables::kCurrentLanguage, name);
  cm->setConfigurationByModule(LanguageTables::kFirstInstallFlag, false);
  return cm->writeToFile();
}
