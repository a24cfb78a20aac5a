#pragma once

#include "Bundle.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// An operator's plug-in installed as an operator installs it: a copy of the build's bundle (links
// to its files) with the test plug-in `fileName` (built into the test plug-in folder, never into
// the bundle) beside the shipped ones in its PlugIns folder, made the program's bundle. The
// build's bundle is the program's again when it goes, so it goes after the window.
class InstalledPlugIn {
public:
  InstalledPlugIn() = default;
  InstalledPlugIn(const InstalledPlugIn &) = delete;
  InstalledPlugIn &operator=(const InstalledPlugIn &) = delete;
  ~InstalledPlugIn() { Bundle::setMainBundlePath(testsupport::buildBundlePath()); }

  bool install(const QString &fileName) {
    return install(testsupport::buildBundlePath() + QStringLiteral("/../test-plugins/") + fileName, fileName);
  }
  // The plug-in file `source` installed under the name `fileName`.
  bool install(const QString &source, const QString &fileName) {
    const QDir built(testsupport::buildBundlePath());
    for (const QString &entry : built.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
      if (entry != QLatin1String("PlugIns") && !QFile::link(built.filePath(entry), bundle_.filePath(entry)))
        return false;
    const QDir plugIns(built.filePath(QStringLiteral("PlugIns")));
    if (!QDir().mkpath(bundle_.filePath(QStringLiteral("PlugIns"))))
      return false;
    for (const QString &entry : plugIns.entryList(QDir::Files))
      QFile::link(plugIns.filePath(entry), bundle_.filePath(QStringLiteral("PlugIns/") + entry));
    if (!QFile::link(QFileInfo(source).absoluteFilePath(), bundle_.filePath(QStringLiteral("PlugIns/") + fileName)))
      return false;
    Bundle::setMainBundlePath(bundle_.path());
    return true;
  }

private:
  QTemporaryDir bundle_;
};
