// The user's private data is written readable by the user alone, whatever the umask: the
// writers of the call log, the far-end sound of a call, the settings, the lists and the folders
// they need, each run under umask 0.
#include "AEMessage.h"
#include "CallRecordStore.h"
#include "ConfigManager.h"
#include "FilePanels.h"
#include "PanelSettingsFile.h"
#include "Plist.h"
#include "QelFileManager.h"
#include "SeqGrab.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

int modeOf(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class UmaskZero {
public:
  UmaskZero() : old_(::umask(0)) {}
  ~UmaskZero() { ::umask(old_); }

private:
  mode_t old_;
};

TEST(PrivateFileModes, EveryWriterOfTheUsersDataWritesPrivateFilesUnderUmaskZero) {
  QTemporaryDir dir;
  const QString root = dir.filePath(QStringLiteral("ModemList"));
  {
    const UmaskZero umaskZero;
    ASSERT_TRUE(QelFileManager::createFolder(root + QStringLiteral("/SMS/lists")));
    CallRecordStore calls(root + QLatin1Char('/') + kCMCallRecordDataFile);
    calls.add({{QStringLiteral("number"), QStringLiteral("0301")}}, false);
    ASSERT_TRUE(calls.save());
    ASSERT_EQ(SaveWaveAudio(root + QStringLiteral("/SWAP.wav"), QByteArray(1600, '\x01'), AudioStreamDesc()), 0);
    ASSERT_TRUE(Plist::writeFile(root + QStringLiteral("/SMS/lists/inbox.plist"), QVariantList{QStringLiteral("x")}));
    ASSERT_TRUE(QelFileManager::writeToFile(root + QStringLiteral("/PB/PB_0.ini"), QStringLiteral("[Contact]"),
                                            QStringConverter::Utf16));
    ASSERT_TRUE(QelFileManager::writeToFile(root + QStringLiteral("/records/day.csv"), QByteArray("a,b\n")));
    Plist::writeFile(root + QStringLiteral("/settings.plist"), QVariantMap{{QStringLiteral("IsLogOn"), false}});
    ConfigManager::Locations loc;
    loc.candidates = {root};
    ConfigManager config(loc);
    config.getConfiguration().insert(QStringLiteral("NotAutolaunch"), true);
    ASSERT_TRUE(config.writeToFile());
  }
  int files = 0;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const bool folder = QFileInfo(path).isDir();
    files += folder ? 0 : 1;
    EXPECT_EQ(modeOf(path), folder ? 0700 : 0600) << path.mid(root.size()).toStdString();
  }
  EXPECT_GE(files, 6);
  EXPECT_EQ(modeOf(root), 0700);
}

// The updater's files hold the modem's identity. A shipped folder's copy, an older copy left
// 0644, and the files the conversation rewrites all end the user's alone.
TEST(PrivateFileModes, TheUpdatersFilesEndPrivateUnderUmaskZero) {
  QTemporaryDir dir;
  const QString shipped = dir.filePath(QStringLiteral("bundle/ModemList"));
  const QString user = dir.filePath(QStringLiteral("data/ModemList"));
  const QStringList names = {QStringLiteral("IMEIInfo.plist"), QStringLiteral("LocalInfo.plist"),
                             QStringLiteral("UpdateCfg.plist"), QStringLiteral("UpdateCfg.ini")};
  const UmaskZero umaskZero;
  ASSERT_TRUE(QDir().mkpath(shipped + QStringLiteral("/Update")));
  ASSERT_TRUE(Plist::writeFile(shipped + QStringLiteral("/settings.plist"),
                               QVariantMap{{QStringLiteral("Main"), QVariantMap()}}));
  for (const QString &name : names) {
    const QString path = shipped + QStringLiteral("/Update/") + name;
    ASSERT_TRUE(Plist::writeFile(path, QVariantMap()));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
  }
  ConfigManager::Locations loc = ConfigManager::locationsForBundle(dir.filePath(QStringLiteral("bundle")), user);
  loc.candidates = {shipped};
  loc.isWritable = [](const QString &) { return false; };
  auto config = std::make_unique<ConfigManager>(loc);
  ASSERT_EQ(config->modemListPath(), QDir::cleanPath(user));
  for (const QString &name : names)
    EXPECT_EQ(modeOf(user + QStringLiteral("/Update/") + name), 0600) << "the copy of " << name.toStdString();
  // The shipped folders were made under umask 0 too: their copies are the user's alone all the same.
  EXPECT_EQ(modeOf(shipped + QStringLiteral("/Update")), 0777);
  EXPECT_EQ(modeOf(user + QStringLiteral("/Update")), 0700);
  EXPECT_EQ(modeOf(user), 0700);

  // A copy made before, with the shipped modes: tightened when the updater conversation starts.
  for (const QString &name : names)
    ASSERT_TRUE(::chmod(QFile::encodeName(user + QStringLiteral("/Update/") + name).constData(), 0644) == 0);
  ConfigManager::setSharedConfigManager(config.get());
  {
    AEMessage updater;
    ASSERT_TRUE(updater.isSupportUpdate());
    for (const QString &name : names)
      EXPECT_EQ(modeOf(user + QStringLiteral("/Update/") + name), 0600) << "at start: " << name.toStdString();
    // The files the conversation writes, each open to others again before.
    for (const char *name : {"LocalInfo.plist", "IMEIInfo.plist"})
      ASSERT_TRUE(
          ::chmod(QFile::encodeName(user + QStringLiteral("/Update/") + QLatin1String(name)).constData(), 0644) == 0);
    updater.dealWithMCCMNC(QStringLiteral("00101"));
    updater.dealWithIMEI(QStringLiteral("350000000000001"));
    EXPECT_EQ(modeOf(user + QStringLiteral("/Update/LocalInfo.plist")), 0600);
    EXPECT_EQ(modeOf(user + QStringLiteral("/Update/IMEIInfo.plist")), 0600);
    QVariantMap imei;
    ASSERT_TRUE(Plist::readDictionary(user + QStringLiteral("/Update/IMEIInfo.plist"), &imei));
    EXPECT_EQ(imei.value(QStringLiteral("IMEI")).toString(), QStringLiteral("350000000000001"));
  }
  ConfigManager::setSharedConfigManager(nullptr);
}

// Points the user's settings folder elsewhere (the configuration folder of a first run) and
// back however the test ends.
class UserSettingsFolder {
public:
  explicit UserSettingsFolder(const QString &folder) : old_(QFileInfo(PanelSettingsFile::path()).absolutePath()) {
    set(folder);
  }
  ~UserSettingsFolder() { set(old_); }

private:
  static void set(const QString &folder) {
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, folder);
  }
  QString old_;
};

// Qt's file dialogs write their own settings file as they close; under umask 0 it would be
// open to everyone, and so would the configuration folder Qt makes for it on a first run. A
// panel the user closes with Escape, one left open to others by an earlier run, and a link in
// its place.
TEST(PrivateFileModes, TheFileDialogsSettingsFileEndsPrivateUnderUmaskZero) {
  QTemporaryDir dir;
  const QString configFolder = dir.filePath(QStringLiteral("first-run/config"));
  const UserSettingsFolder settingsFolder(configFolder);
  const QString path = PanelSettingsFile::path();
  ASSERT_EQ(path, configFolder + QStringLiteral("/QtProject.conf"));
  ASSERT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("first-run"))));
  const UmaskZero umaskZero;
  bool closed = false;
  QTimer::singleShot(0, [&] {
    QWidget *panel = QApplication::activeModalWidget();
    ASSERT_NE(qobject_cast<QFileDialog *>(panel), nullptr);
    QTest::keyClick(panel, Qt::Key_Escape);
    closed = true;
  });
  ASSERT_FALSE(FilePanels::hasResponder());
  const QString chosen = FilePanels::run({QStringLiteral("openPanel"), false, QStringLiteral("plist"), QString()},
                                         nullptr, {QStringLiteral("Restore"), dir.path()});
  EXPECT_TRUE(closed);
  EXPECT_TRUE(chosen.isEmpty()) << "Escape cancels";
  ASSERT_TRUE(QFile::exists(path)) << "the dialog kept its settings";
  EXPECT_EQ(modeOf(path), 0600);
  EXPECT_EQ(modeOf(configFolder), 0700);
  EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("first-run"))), 0700);
  QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
  EXPECT_TRUE(settings.childGroups().contains(QStringLiteral("FileDialog"))) << "Qt's own settings are still read";

  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
  PanelSettingsFile::keepPrivate();
  EXPECT_EQ(modeOf(path), 0600) << "tightened at start";

  // A link is not followed: its target is not this file's to change.
  const QString other = dir.filePath(QStringLiteral("other.conf"));
  ASSERT_TRUE(QFile::rename(path, other));
  ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0644), 0);
  ASSERT_TRUE(QFile::link(other, path));
  PanelSettingsFile::keepPrivate();
  EXPECT_EQ(modeOf(other), 0644);
  QFile::remove(path);
}

} // namespace
