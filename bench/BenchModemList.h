#pragma once

#include "Plist.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTimeZone>
#include <QVariant>

// The bundle's shipped ModemList folder copied into `folder`, as a new user's first start would
// have it; a benchmark adds its own large files beside it.
inline bool copyShippedModemList(const QString &folder) {
  const QString seed = testsupport::buildBundlePath() + QStringLiteral("/Resources/ModemList");
  QDirIterator it(seed, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString from = it.next();
    const QString to = folder + QLatin1Char('/') + QDir(seed).relativeFilePath(from);
    if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(from, to))
      return false;
  }
  return true;
}

// A long-time user's reports box: `count` delivery reports.
inline bool writeReportsBox(const QString &path, int count) {
  QVariantList reports;
  reports.reserve(count);
  const QDateTime first(QDate(2021, 1, 1), QTime(8, 0), QTimeZone::utc());
  for (int i = 0; i < count; ++i) {
    const QString number = QStringLiteral("+4930%1").arg(i % 20000, 8, 10, QLatin1Char('0'));
    reports << QVariantMap{{"messagetext", QStringLiteral("Successful to send message(s) to:") + number},
                           {"mobilephone", number},
                           {"RESULT", 1},
                           {"stat", i % 7 == 0 ? 0 : 1},
                           {"username", QStringLiteral("Contact %1 of the long address book").arg(i % 20000)},
                           {"date", first.addSecs(qint64(count - i) * 600)}};
  }
  return Plist::writeFile(path, reports);
}
