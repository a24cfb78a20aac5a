#include "QtWording.h"

#include "WordGlobe.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QThread>
#include <QTranslator>

namespace {

// The contexts of Qt's texts that the token lists word: the file panel, its list's headings and
// the standard buttons.
bool wordedContext(const char *context) {
  if (!context)
    return false;
  const QLatin1String c(context);
  return c.startsWith(QLatin1String("QFileDialog")) || c == QLatin1String("QFileSystemModel") ||
         c == QLatin1String("QPlatformTheme") || c == QLatin1String("QDialogButtonBox");
}

class ListTranslator : public QTranslator {
public:
  using QTranslator::QTranslator;
  QString translate(const char *context, const char *sourceText, const char *, int) const override {
    return QtWording::wordOf(context, sourceText);
  }
  bool isEmpty() const override { return false; }
};

struct Translators {
  QPointer<ListTranslator> list;
  QPointer<QTranslator> qt;
  QString qtLanguage;
};
Translators &translators() {
  static Translators t;
  return t;
}

void followHere(const QLocale &locale) {
  Translators &t = translators();
  const QString language = locale.language() == QLocale::C ? QString() : QLocale::languageToCode(locale.language());
  if (!t.qt || language != t.qtLanguage) {
    if (t.qt) {
      QCoreApplication::removeTranslator(t.qt);
      delete t.qt.data();
    }
    t.qtLanguage = language;
    // English is Qt's own language: nothing to load.
    if (!language.isEmpty() && language != QLatin1String("en")) {
      auto *qt = new QTranslator(qApp);
      if (qt->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
      t.qt = qt;
    }
  }
  // The token list's wording goes before Qt's translation: the last installed is asked first.
  if (!t.list) {
    t.list = new ListTranslator(qApp);
    QCoreApplication::installTranslator(t.list);
  } else if (t.qt && !t.qt->isEmpty()) {
    QCoreApplication::removeTranslator(t.list);
    QCoreApplication::installTranslator(t.list);
  }
}

} // namespace

namespace QtWording {

void follow(const QLocale &locale) {
  QCoreApplication *app = QCoreApplication::instance();
  if (!app)
    return;
  if (QThread::currentThread() == app->thread())
    followHere(locale);
  else
    QMetaObject::invokeMethod(
        app, [locale] { followHere(locale); }, Qt::QueuedConnection);
}

QString wordOf(const char *context, const char *sourceText) {
  if (!wordedContext(context) || !sourceText || !*sourceText)
    return {};
  // "&Save": the key is the text without its mnemonic mark, marked as Qt's ("Qt:Save"): a text
  // of the program's own with the same English words may mean something else ("Forward" a
  // message, not the panel's next folder).
  QString key = QStringLiteral("Qt:") + QString::fromUtf8(sourceText);
  key.remove(QLatin1Char('&'));
  if (!WordGlobe::hasKey(key))
    return {};
  return Map_Name_Item_of_IndexString(key);
}

} // namespace QtWording
