#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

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
