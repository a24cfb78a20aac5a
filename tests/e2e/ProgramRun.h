// What every end-to-end run of the real program shares: its own bus names and home, and the
// environment that points it at the built bundle.
#pragma once

#include "Plist.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ProgramRun : public ::testing::Test {
protected:
  QString ui = testsupport::uniqueBusName("ui");
  QString be = testsupport::uniqueBusName("be");
  QTemporaryDir home;

  QProcessEnvironment programEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QEL_UI_BUS_NAME", ui);
    env.insert("QEL_BACKEND_BUS_NAME", be);
    env.insert("QEL_BUNDLE_DIR", testsupport::buildBundlePath());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    return env;
  }
  QString program() const { return testsupport::buildBundlePath() + "/bin/connection-manager"; }

  // A ModemList folder in this run's home holding the shipped one, its settings with the
  // alternative (Ruvoz) layout and `extra` on top; returns the folder, empty when it could not be
  // written.
  QString shippedModemListWithRuvoz(const QVariantMap &extra = {}) const {
    const QString modemList = home.filePath("ModemList");
    QDir(modemList).removeRecursively();
    copyFolder(testsupport::buildBundlePath() + "/Resources/ModemList", modemList);
    QVariantMap settings;
    if (!Plist::readDictionary(modemList + "/settings.plist", &settings))
      return {};
    QVariantMap layout = settings.value("UIConfig").toMap();
    layout.insert("RuvozUI", true);
    settings.insert("UIConfig", layout);
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
      settings.insert(it.key(), it.value());
    QFile::remove(modemList + "/settings.plist");
    return Plist::writeFile(modemList + "/settings.plist", settings) ? modemList : QString();
  }

private:
  static void copyFolder(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
      if (entry.isDir())
        copyFolder(entry.filePath(), to + "/" + entry.fileName());
      else
        QFile::copy(entry.filePath(), to + "/" + entry.fileName());
    }
  }
};
