/*
 * Gives plug-ins wording and date text through an application child object named "qelWording".
 * shared() finds that child or creates it, getLanguageString forwards to the global table, and
 * dateTimeText formats in dateLocale().
 */
#include "WordingHost.h"

#include "TextFormats.h"
#include "WordGlobe.h"

#include <QCoreApplication>

namespace {
constexpr const char kObjectName[] = "qelWording";
}

WordingHost::WordingHost(QObject *parent) : QObject(parent) {
  setObjectName(QLatin1String(kObjectName));
}

WordingHost *WordingHost::shared() {
  QCoreApplication *app = QCoreApplication::instance();
  if (!app)
    return nullptr;
  // Only direct children are searched, so a host created under some other parent is never
  // returned.
  if (auto *host = app->findChild<WordingHost *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly))
    return host;
  return new WordingHost(app);
}

QString WordingHost::getLanguageString(const QString &key) {
  return Map_Name_Item_of_IndexString(key);
}

QString WordingHost::dateTimeText(const QDateTime &moment) {
  if (!moment.isValid())
    return {};
  // The tables' date style without the seconds: the lists that ask are narrow.
  const QLocale locale = dateLocale();
  const QDateTime local = moment.toLocalTime();
  QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
  // For example, "HH:mm:ss" becomes "HH:mm".
  timeFormat.remove(QStringLiteral(":ss")); // the C locale's short time has them
  return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(local.time(), timeFormat);
}
