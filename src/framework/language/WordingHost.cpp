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
  if (auto *host = app->findChild<WordingHost *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly))
    return host;
  return new WordingHost(app);
}

QString WordingHost::getLanguageString(const QString &key) {
  return Map_Name_Item_of_IndexString(key);
}

QString WordingHost::dateTimeText(const QDateTime &moment) {
  return moment.isValid() ? systemDateTimeString(moment) : QString();
}
