/*
 * Loads a token list for a Language subclass whose settings live in QELDatacardConfig's
 * dictionary. The constructor does everything in order: install the system-language provider,
 * initialise the global config, read or seed the offered languages, then load a list, by the
 * system's language on first start, else by the last one used. A name loads only when it is
 * offered and its list loads; only then are the current language stored and the first-install flag
 * cleared.
 */
#include "QELLanguage.h"

#include "Bundle.h"
#include "LanguageTables.h"
#include "QELDatacardConfig.h"
#include "SettingValue.h"

namespace {
const QString kFirstInstallLanguage = QStringLiteral("FirstInstallLanguage");
} // namespace

// The provider is set before loading because the first-start road reads the system default;
// initGlobal comes before any settingDictKey call.
QELLanguage::QELLanguage(QString resourcePath, SystemLanguages systemLanguages, QObject *parent)
    : Language(parent), resourcePath_(resourcePath.isEmpty() ? Bundle::mainBundle().resourcePath() : resourcePath) {
  setSystemLanguages(std::move(systemLanguages));
  QELDatacardConfig::initGlobal();
  loadSupportLanguagesArray();
  loadLanguageTokenListFileAutomatically();
}

// Runs once per object. Without a stored list, the current language (set to "English" when unset)
// becomes the only offered one and both settings are written, e.g. no settings at all gives
// current "English", offered ["English"].
void QELLanguage::loadSupportLanguagesArray() {
  if (supportLoaded_)
    return;
  supportLoaded_ = true;
  const QVariant stored = QELDatacardConfig::settingDictKey(LanguageTables::kSupportLanguages);
  if (stored.typeId() == QMetaType::QVariantList) {
    for (const QVariant &element : stored.toList())
      if (element.typeId() == QMetaType::QString)
        supportLanguages_ << element.toString();
    return;
  }
  QString current = QELDatacardConfig::settingDictKey(LanguageTables::kCurrentLanguage).toString();
  if (current.isEmpty()) {
    current = QStringLiteral("English");
    QELDatacardConfig::setSettingDictKey(LanguageTables::kCurrentLanguage, current);
  }
  supportLanguages_ = {current};
  QELDatacardConfig::setSettingDictKey(LanguageTables::kSupportLanguages, QVariantList{current});
}

bool QELLanguage::loadLanguageTokenListFileAutomatically() {
  if (isFirstLoadLanguage())
    return loadLanguageTokenListFileInSystemLanguage();
  return loadLanguageTokenListFileOfLastUsing();
}

bool QELLanguage::loadLanguageTokenListFileOfLastUsing() {
  const QString current = currentLanguage();
  return findSupportLanguage(current) && loadLanguageTokenListFileByName(current);
}

// An empty or unoffered name fails with nothing stored, so the first-install flag stays set and
// the next start tries again; FirstInstallLanguage is recorded only on success.
bool QELLanguage::loadLanguageTokenListFileInSystemLanguage() {
  const QString name = systemLanguageToEnglish(systemDefaultLanguage());
  if (!findSupportLanguage(name) || !loadLanguageTokenListFileByName(name))
    return false;
  QELDatacardConfig::setSettingDictKey(kFirstInstallLanguage, name);
  return true;
}

// Settings change only after the list loaded; a failed load leaves the previous choice in place.
bool QELLanguage::loadLanguageTokenListFileByName(const QString &name) {
  const QString path = LanguageTables::tokenListPathOfLanguage(resourcePath_, name);
  if (path.isEmpty() || !LoadTokenListResource(path))
    return false;
  QELDatacardConfig::setSettingDictKey(LanguageTables::kCurrentLanguage, name);
  QELDatacardConfig::setSettingDictKey(LanguageTables::kFirstInstallFlag, false);
  return true;
}

bool QELLanguage::isFirstLoadLanguage() const {
  return SettingValue::toBool(QELDatacardConfig::settingDictKey(LanguageTables::kFirstInstallFlag));
}

bool QELLanguage::findSupportLanguage(const QString &name) const {
  return !name.isEmpty() && supportLanguages_.contains(name);
}

int QELLanguage::supportLanguageCount() const {
  return int(supportLanguages_.size());
}

// An index out of range answers an empty string rather than failing.
QString QELLanguage::supportLanguageByIndex(int index) const {
  if (index < 0 || index >= supportLanguages_.size())
    return {};
  return supportLanguages_.at(index);
}

QString QELLanguage::currentLanguage() const {
  return QELDatacardConfig::settingDictKey(LanguageTables::kCurrentLanguage).toString();
}
