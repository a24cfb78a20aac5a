#include "ConfigManager.h"
#include "ModalQuestions.h"
#include "Plist.h"
#include "SafeFile.h"
#include "ShippedWording.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

class SignalCapture : public QObject {
  Q_OBJECT
public:
  QList<QByteArray> payloads;
public slots:
  void capture(const QByteArray &xml) { payloads << xml; }
};

// A bundle folder with optional ModemList folders around it.
class ConfigFixture : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString bundle() const { return root.filePath("Apps/Program"); }
  QString inResources() const { return bundle() + "/Resources/ModemList"; }
  QString besideBundle() const { return root.filePath("Apps/ModemList"); }
  QString twoUp() const { return root.filePath("Resources/ModemList"); }

  void SetUp() override { QDir().mkpath(bundle()); }
  // A write the disk refused says so in an alert that nobody answers here.
  void TearDown() override { ModalQuestions::closeAllQuestions(); }

  std::unique_ptr<ConfigManager> make(const QVariantMap &settings = {}, const QString &userFolder = {}) {
    QDir().mkpath(inResources());
    if (!settings.isEmpty())
      Plist::writeFile(inResources() + "/settings.plist", settings);
    return std::make_unique<ConfigManager>(ConfigManager::locationsForBundle(bundle(), userFolder));
  }
};

TEST_F(ConfigFixture, SearchOrderTakesTheFirstFolderThatExists) {
  struct Case {
    QStringList present;
    QString expected;
  };
  const QList<Case> cases = {
      {{inResources(), besideBundle(), twoUp()}, inResources()},
      {{besideBundle(), twoUp()}, besideBundle()},
      {{twoUp()}, twoUp()},
  };
  for (const Case &c : cases) {
    QDir(root.filePath("Apps")).removeRecursively();
    QDir(root.filePath("Resources")).removeRecursively();
    QDir().mkpath(bundle());
    for (const QString &p : c.present)
      QDir().mkpath(p);
    ConfigManager cm(ConfigManager::locationsForBundle(bundle()));
    EXPECT_EQ(cm.modemListPath(), QDir::cleanPath(c.expected));
    EXPECT_EQ(cm.configFilePathOfKey(kCMSettingFile), QDir::cleanPath(c.expected) + "/settings.plist");
  }
}

TEST_F(ConfigFixture, NoFolderMeansNoTableAndFailedWrites) {
  ConfigManager::Locations loc;
  loc.candidates = {root.filePath("none1"), root.filePath("none2")};
  ConfigManager cm(loc);
  EXPECT_TRUE(cm.modemListPath().isEmpty());
  EXPECT_TRUE(cm.configFilePathOfKey(kCMSettingFile).isNull());
  EXPECT_FALSE(cm.writeToFile());
}

TEST_F(ConfigFixture, TableHasEveryKeyUnderTheFolder) {
  auto cm = make();
  EXPECT_EQ(configFileKeys().size(), 33);
  EXPECT_EQ(cm->configFilePathOfKey(kCMModemListPath), QDir::cleanPath(inResources()));
  EXPECT_EQ(cm->configFilePathOfKey(kCMSoundCallFile), QDir::cleanPath(inResources()) + "/sound/call.wav");
  EXPECT_EQ(cm->configFilePathOfKey(kInitFilePath), QDir::cleanPath(inResources()) + "/Update/UpdateCfg.ini");
  EXPECT_TRUE(cm->configFilePathOfKey(QString()).isNull());
  cm->setConfigFilePath("/elsewhere/x", kCMPhoneBookFile);
  EXPECT_EQ(cm->configFilePathOfKey(kCMPhoneBookFile), "/elsewhere/x");
}

TEST_F(ConfigFixture, ReadsDictionaryArrayAndSingleValueModules) {
  auto cm = make({{"Main", QVariantMap{{"k", 7}}}, {"Set", QVariantList{"A", "B"}}, {"X", 5}});
  EXPECT_EQ(cm->getConfigurationByModuleAndKey("Main", "k").toInt(), 7);
  EXPECT_FALSE(cm->getConfigurationByModuleAndKey("Main", "missing").isValid());
  EXPECT_EQ(cm->getConfigurationByModuleAndKey("Set", "B").toString(), "B");
  EXPECT_FALSE(cm->getConfigurationByModuleAndKey("Set", "C").isValid());
  EXPECT_FALSE(cm->getConfigurationByModuleAndKey("X", "k").isValid());
  EXPECT_FALSE(cm->getConfigurationByModuleAndKey("Nope", "k").isValid());
  EXPECT_FALSE(cm->getConfigurationByModuleAndKey(QString(), "k").isValid());
  EXPECT_EQ(cm->getConfigurationByModule("X").toInt(), 5);
}

TEST_F(ConfigFixture, WritesFollowTheModuleKind) {
  auto cm = make({{"Main", QVariantMap{}}, {"Set", QVariantList{"A", "B"}}, {"X", 5}});
  EXPECT_TRUE(cm->setConfigurationByModuleKeyAndValue("Set", "anything", "C"));
  EXPECT_TRUE(cm->setConfigurationByModuleKeyAndValue("Set", "other", "C"));
  EXPECT_EQ(cm->getConfigurationByModule("Set").toList(), (QVariantList{"A", "B", "C"}));
  EXPECT_TRUE(cm->setConfigurationByModuleKeyAndValue("X", "k", 9));
  EXPECT_EQ(cm->getConfigurationByModule("X").toInt(), 5);
  EXPECT_FALSE(cm->setConfigurationByModuleKeyAndValue("Missing", "k", 1));
  EXPECT_FALSE(cm->setConfigurationByModuleKeyAndValue("Main", QString(), 1));
  EXPECT_TRUE(cm->setConfigurationByModuleKeyAndValue("Main", "k", 1));
  EXPECT_TRUE(cm->removeConfigurationByModuleAndKey("Main", "k"));
  EXPECT_FALSE(cm->getConfigurationByModuleAndKey("Main", "k").isValid());
  EXPECT_FALSE(cm->removeConfigurationByModuleAndKey("Missing", "k"));
  EXPECT_TRUE(cm->removeConfigurationByModule("X"));
  EXPECT_FALSE(cm->getConfigurationByModule("X").isValid());
}

TEST_F(ConfigFixture, WriteThenReloadKeepsTheSameLiveDictionary) {
  auto cm = make({{"Main", QVariantMap{{"a", 1}}}});
  QVariantMap *live = &cm->getConfiguration();
  cm->setConfigurationByModuleKeyAndValue("Main", "a", 2);
  ASSERT_TRUE(cm->writeToFile());
  cm->setConfigurationByModuleKeyAndValue("Main", "a", 3);
  cm->resetSettings();
  EXPECT_EQ(&cm->getConfiguration(), live);
  EXPECT_EQ(cm->getConfigurationByModuleAndKey("Main", "a").toInt(), 2);
}

TEST_F(ConfigFixture, RuntimeDataSurvivesAReload) {
  auto cm = make({{"Main", QVariantMap{}}});
  cm->setConfigurationByModule(kCMRuntimeDataKey, QVariantMap{{"runtimeIMEI", "123"}});
  cm->resetSettings();
  EXPECT_EQ(cm->getConfigurationByModuleAndKey(kCMRuntimeDataKey, "runtimeIMEI").toString(), "123");
}

TEST_F(ConfigFixture, UnreadableSettingsAreSetAsideNotOverwritten) {
  QDir().mkpath(inResources());
  QFile f(inResources() + "/settings.plist");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<plist><dict><key>broken");
  f.close();
  ConfigManager cm(ConfigManager::locationsForBundle(bundle()));
  EXPECT_TRUE(cm.getConfiguration().isEmpty());
  ASSERT_FALSE(cm.setAsidePath().isEmpty());
  QFile aside(cm.setAsidePath());
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_EQ(aside.readAll(), QByteArray("<plist><dict><key>broken"));
  // Told in the window once it is up, naming the kept copy; once only.
  ScriptedAnswers answers;
  cm.tellFolderProblem();
  cm.tellFolderProblem();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !answers.asked().isEmpty(); }));
  EXPECT_TRUE(testsupport::drainPosted());
  ASSERT_EQ(answers.asked().size(), 1);
  EXPECT_TRUE(answers.asked()[0].message.contains(cm.setAsidePath())) << answers.asked()[0].message.toStdString();
}

// A full disk while saving: the old file stays as it was and the caller hears NO.
TEST_F(ConfigFixture, AFailedWriteKeepsTheFileAndAnswersNo) {
  auto cm = make({{"Main", QVariantMap{{"k", 1}}}, {kCMSavedPinKey, "1234"}});
  const QString path = cm->configFilePathOfKey(kCMSettingFile);
  const QByteArray before = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  cm->setConfigurationByModuleKeyAndValue("Main", "k", 2);
  SafeFile::setWriteFaultForTesting([](qint64) { return ENOSPC; });
  EXPECT_FALSE(cm->writeToFile());
  SafeFile::setWriteFaultForTesting(nullptr);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  ConfigManager again(ConfigManager::locationsForBundle(bundle()));
  EXPECT_EQ(again.getConfigurationByModule(kCMSavedPinKey).toString(), "1234");
}

// Mend: a change the disk refuses is kept in the live dictionary, told once however many writes
// fail, survives a reload, and reaches the file once the disk takes it (the retry, or the end).
TEST_F(ConfigFixture, AChangeTheDiskRefusesIsToldOnceKeptAndWrittenLater) {
  ScriptedAnswers answers;
  auto cm = make({{"Main", QVariantMap{{"k", 1}}}});
  const QString path = cm->configFilePathOfKey(kCMSettingFile);
  const auto onDisk = [&] {
    QVariantMap file;
    Plist::readDictionary(path, &file);
    return file.value("Main").toMap().value("k").toInt();
  };
  SafeFile::setWriteFaultForTesting([](qint64) { return ENOSPC; });
  cm->setConfigurationByModuleKeyAndValue("Main", "k", 2);
  EXPECT_FALSE(cm->writeToFile());
  cm->setConfigurationByModuleKeyAndValue("Main", "other", 3);
  EXPECT_FALSE(cm->writeToFile());
  EXPECT_TRUE(cm->writePending());
  ASSERT_EQ(answers.asked().size(), 1);
  EXPECT_TRUE(answers.asked().first().message.contains(path));
  cm->resetSettings();
  EXPECT_EQ(cm->getConfigurationByModuleAndKey("Main", "k").toInt(), 2);
  EXPECT_EQ(onDisk(), 1);
  auto *retry = cm->findChild<QTimer *>("settingsWriteRetry");
  ASSERT_NE(retry, nullptr);
  ASSERT_TRUE(retry->isActive());
  // The retry while the disk is still full says nothing new.
  retry->start(1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !retry->isActive() || retry->remainingTime() > 1000; }));
  EXPECT_EQ(answers.asked().size(), 1);
  SafeFile::setWriteFaultForTesting(nullptr);
  retry->start(1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return onDisk() == 2; }));
  EXPECT_FALSE(cm->writePending());
  EXPECT_FALSE(retry->isActive());
  // A later failure is told again, and the end of the program writes what waits.
  SafeFile::setWriteFaultForTesting([](qint64) { return ENOSPC; });
  cm->setConfigurationByModuleKeyAndValue("Main", "k", 4);
  EXPECT_FALSE(cm->writeToFile());
  EXPECT_EQ(answers.asked().size(), 2);
  SafeFile::setWriteFaultForTesting(nullptr);
  cm.reset();
  EXPECT_EQ(onDisk(), 4);
}

// A write beside the window: the file takes the latest dictionary on a thread of its own, and a
// write on the window's thread made after it takes its answer first, so the file never goes back
// to an older dictionary. A write there that the disk refuses is told and kept as writeToFile's.
std::atomic<QThread *> g_settingsWriter{nullptr};

TEST_F(ConfigFixture, AWriteBesideTheWindowIsInTheFileInTurn) {
  ScriptedAnswers answers;
  auto cm = make({{"Main", QVariantMap{{"k", 0}}}});
  const QString path = cm->configFilePathOfKey(kCMSettingFile);
  const auto onDisk = [&] {
    QVariantMap file;
    Plist::readDictionary(path, &file);
    return file.value("Main").toMap().value("k").toInt();
  };
  SafeFile::setWriteFaultForTesting([](qint64) {
    g_settingsWriter = QThread::currentThread();
    return 0;
  });
  for (int k = 1; k <= 5; ++k) {
    cm->setConfigurationByModuleKeyAndValue("Main", "k", k);
    cm->writeToFileBeside();
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return !cm->writesBesidePending(); }));
  EXPECT_EQ(onDisk(), 5);
  EXPECT_NE(g_settingsWriter.load(), QThread::currentThread());

  cm->setConfigurationByModuleKeyAndValue("Main", "k", 6);
  cm->writeToFileBeside();
  cm->setConfigurationByModuleKeyAndValue("Main", "k", 7);
  ASSERT_TRUE(cm->writeToFile());
  EXPECT_FALSE(cm->writesBesidePending());
  QCoreApplication::processEvents();
  EXPECT_EQ(onDisk(), 7);

  SafeFile::setWriteFaultForTesting([](qint64) { return ENOSPC; });
  cm->setConfigurationByModuleKeyAndValue("Main", "k", 8);
  cm->writeToFileBeside();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !cm->writesBesidePending(); }));
  EXPECT_TRUE(cm->writePending());
  EXPECT_EQ(answers.asked().size(), 1);
  EXPECT_EQ(onDisk(), 7);
  SafeFile::setWriteFaultForTesting(nullptr);
  // The end writes what waits: one beside still on its way, then a change that waited for it.
  cm->setConfigurationByModuleKeyAndValue("Main", "k", 9);
  cm->writeToFileBeside();
  cm->setConfigurationByModuleKeyAndValue("Main", "k", 10);
  cm->writeToFileBeside();
  cm.reset();
  EXPECT_EQ(onDisk(), 10);
}

// Whatever stands in place of settings.plist, the program starts (no hang on a FIFO, no
// exhausted memory on /dev/zero), keeps the thing aside untouched, and runs on the product's
// shipped settings rather than on nothing.
TEST_F(ConfigFixture, HostileSettingsAreSetAsideAndTheShippedSettingsUsed) {
  const QString shipped = bundle() + "/Resources/Defaults/settings.plist";
  testsupport::writePlist(shipped, {{"Main", QVariantMap{{"OperatorSwitch", true}}}});
  const QString path = inResources() + "/settings.plist";
  struct Case {
    const char *what;
    std::function<void()> make;
    std::function<bool(const QString &)> asideIsIntact;
  };
  const QList<Case> cases = {
      {"fifo", [&] { ::mkfifo(QFile::encodeName(path).constData(), 0600); },
       [](const QString &a) { return QFileInfo(a).exists() && !QFileInfo(a).isFile() && !QFileInfo(a).isDir(); }},
      {"link to /dev/zero", [&] { QFile::link("/dev/zero", path); },
       [](const QString &a) { return QFileInfo(a).symLinkTarget() == "/dev/zero"; }},
      {"dangling link", [&] { QFile::link(root.filePath("nothing"), path); },
       [](const QString &a) { return QFileInfo(a).isSymLink(); }},
      {"folder", [&] { QDir().mkpath(path); }, [](const QString &a) { return QFileInfo(a).isDir(); }},
      {"larger than any real file",
       [&] {
         QFile f(path);
         f.open(QIODevice::WriteOnly);
         f.resize(33 * 1024 * 1024); // sparse: costs no disk
       },
       [](const QString &a) { return QFileInfo(a).size() == 33 * 1024 * 1024; }},
      {"damaged",
       [&] {
         QFile f(path);
         f.open(QIODevice::WriteOnly);
         f.write("<plist><dict><key>broken");
       },
       [](const QString &a) { return QFileInfo(a).isFile(); }},
  };
  for (const Case &c : cases) {
    QDir(inResources()).removeRecursively();
    QDir().mkpath(inResources());
    c.make();
    ConfigManager cm(ConfigManager::locationsForBundle(bundle()));
    ASSERT_FALSE(cm.setAsidePath().isEmpty()) << c.what;
    EXPECT_TRUE(c.asideIsIntact(cm.setAsidePath())) << c.what;
    EXPECT_TRUE(cm.getConfigurationByModuleAndKey("Main", "OperatorSwitch").toBool()) << c.what;
    EXPECT_TRUE(cm.writeToFile()) << c.what;
    EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) << c.what;
  }
}

TEST_F(ConfigFixture, ALinkedSettingsFileIsReadButNeverWrittenThrough) {
  const QString target = root.filePath("someone-elses.plist");
  testsupport::writePlist(target, {{"Main", QVariantMap{{"k", 1}}}});
  QFile original(target);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray before = original.readAll();
  QDir().mkpath(inResources());
  ASSERT_TRUE(QFile::link(target, inResources() + "/settings.plist"));
  ConfigManager cm(ConfigManager::locationsForBundle(bundle()));
  EXPECT_EQ(cm.getConfigurationByModuleAndKey("Main", "k").toInt(), 1);
  cm.setConfigurationByModuleKeyAndValue("Main", "k", 2);
  ASSERT_TRUE(cm.writeToFile());
  EXPECT_FALSE(QFileInfo(inResources() + "/settings.plist").isSymLink());
  QFile after(target);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
}

// A ModemList folder of another user (one beside the bundle in a shared folder) is never used;
// the search goes on to the next.
TEST_F(ConfigFixture, FoldersOfOtherUsersAreSkipped) {
  QDir().mkpath(besideBundle());
  QDir().mkpath(twoUp());
  testsupport::writePlist(besideBundle() + "/settings.plist", {{"Planted", true}});
  auto loc = ConfigManager::locationsForBundle(bundle());
  const QString foreign = QDir::cleanPath(besideBundle());
  loc.ownerOf = [&](const QString &p) { return QDir::cleanPath(p) == foreign ? 4242u : uint(::geteuid()); };
  ConfigManager cm(loc);
  EXPECT_EQ(cm.modemListPath(), QDir::cleanPath(twoUp()));
  EXPECT_FALSE(cm.getConfiguration().contains("Planted"));
}

// The per-user folder of an installed program is refused like any folder of the search order
// when it is another user's or a link to one: their settings are not read and our writes do not
// land there.
TEST_F(ConfigFixture, APerUserFolderOfAnotherUserOrLinkedToOneIsRefused) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "a link" : "a folder");
    QTemporaryDir place;
    const QString foreign = QDir::cleanPath(place.filePath("other/ModemList"));
    const QString user = QDir::cleanPath(place.filePath("mine/ModemList"));
    QDir().mkpath(linked ? foreign : user);
    QDir().mkpath(place.filePath("mine"));
    if (linked) {
      ASSERT_TRUE(QFile::link(foreign, user));
    }
    const QString theirs = linked ? foreign : user;
    testsupport::writePlist(theirs + "/settings.plist", {{"Planted", true}});
    QFile planted(theirs + "/settings.plist");
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    const QByteArray before = planted.readAll();
    planted.close();
    QDir().mkpath(inResources());
    auto loc = ConfigManager::locationsForBundle(bundle(), user);
    const QString readOnly = QDir::cleanPath(inResources());
    loc.isWritable = [&](const QString &p) { return QDir::cleanPath(p) != readOnly; };
    loc.ownerOf = [&](const QString &p) {
      return QDir::cleanPath(p) == theirs ? 4242u : QDir::cleanPath(p) == readOnly ? 0u : uint(::geteuid());
    };
    ConfigManager cm(loc);
    EXPECT_NE(cm.modemListPath(), user);
    EXPECT_FALSE(cm.getConfiguration().contains("Planted"));
    cm.getConfiguration().insert(kCMSavedPinKey, "1234");
    cm.writeToFile();
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), before);
    EXPECT_EQ(QDir(theirs).entryList(QDir::Files), QStringList{"settings.plist"});
  }
}

// A run with another user's home (root under sudo -E) makes no settings folder there: that user
// could neither use nor remove it. The run starts from the shipped settings and says whose folder
// it is and what to do. That user's own folder, there from their runs, is left as theirs: this run
// says it uses their home and keeps nothing, never that the folder should be handed over (a chown
// would break their next run). Only a folder of someone else inside the user's own home is told
// with the way to get it back; none of them as "no folder".
// A per-user folder that cannot be made is told by what the system answered, in the language in
// use: a folder on the way closed to writes (a read-only ~/.local), a file system mounted
// read-only, a file standing where a folder should, a full disk; never that it "is no folder".
TEST_F(ConfigFixture, AFolderThatCannotBeMadeIsToldByItsCause) {
  testsupport::WordsPutBack wordsBack;
  QTemporaryDir place;
  const QString local = QDir::cleanPath(place.filePath("home/.local"));
  const QString user = local + "/share/qel/ModemList";
  QDir().mkpath(inResources());
  struct Case {
    const char *name;
    int refused;          // what making the folder answers; 0: made on the disk as it is
    bool localIsFile;     // a file stands at ~/.local
    const char *language; // the list the user reads
    QStringList told;
  };
  const QString en = testsupport::buildBundlePath() + "/Resources/English.lproj/LanguageTokenList.txt";
  const QString de = testsupport::buildBundlePath() + "/Resources/German.lproj/LanguageTokenList.txt";
  for (const Case &c : {
           Case{"read-only ~/.local",
                EACCES,
                false,
                "English",
                {"Your own settings folder " + user + " cannot be used", "no permission to write in " + local,
                 "chmod u+w " + local}},
           Case{"read-only ~/.local, in German",
                EACCES,
                false,
                "German",
                {"Ihr eigener Einstellungsordner " + user + " kann nicht verwendet werden",
                 "da Sie in " + local + " nicht schreiben dürfen", "chmod u+w " + local}},
           Case{"read-only mount", EROFS, false, "English", {"mounted read-only", local}},
           Case{"full disk, in German", ENOSPC, false, "German", {"der Datenträger voll ist"}},
           Case{"a file at ~/.local", 0, true, "English", {local + " is a file, not a folder"}},
       }) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Word_Globe_Init(QLatin1String(c.language) == QLatin1String("German") ? de : en));
    QDir(place.path()).removeRecursively();
    QDir().mkpath(QFileInfo(local).path());
    if (c.localIsFile) {
      QFile file(local);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    } else {
      QDir().mkpath(local);
    }
    auto loc = ConfigManager::locationsForBundle(bundle(), user);
    loc.installedTree = true;
    loc.ownerOf = [&](const QString &p) { return QDir::cleanPath(p) == inResources() ? 0u : uint(::geteuid()); };
    if (c.refused) {
      loc.makeFolder = [&](const QString &, int *error) {
        *error = c.refused;
        return false;
      };
    }
    ConfigManager cm(loc);
    EXPECT_TRUE(cm.modemListPath().isEmpty());
    const QString told = cm.folderProblem();
    for (const QString &part : c.told)
      EXPECT_TRUE(told.contains(part)) << told.toStdString() << " lacks " << part.toStdString();
    EXPECT_FALSE(told.contains("no folder")) << told.toStdString();
    EXPECT_FALSE(told.contains("kein Ordner")) << told.toStdString();
  }
}

// Mend: the user's own settings folder with its permissions taken away (chmod 000) is told as
// that, once, with what to do; never as a full disk. The run starts from the shipped settings:
// the shipped profiles are the ones read. (Tests run as root, whom chmod 000 does not stop: the
// access check is replaced, as the owner check is.)
TEST_F(ConfigFixture, AnOwnFolderThatCannotBeOpenedIsToldByItsCause) {
  testsupport::WordsPutBack wordsBack;
  QTemporaryDir place;
  const QString user = QDir::cleanPath(place.filePath("home/.local/share/qel/ModemList"));
  QDir().mkpath(inResources());
  QDir().mkpath(user);
  ASSERT_TRUE(Plist::writeFile(inResources() + "/" + kCMDialConfigFile,
                               QVariantList{QVariantMap{{"provider", "Shipped"}, {"apnName", "shipped.apn"}}}));
  QFile::setPermissions(user, QFileDevice::Permissions());
  const auto giveBack = qScopeGuard(
      [&] { QFile::setPermissions(user, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); });
  ASSERT_TRUE(Word_Globe_Init(testsupport::buildBundlePath() + "/Resources/English.lproj/LanguageTokenList.txt"));
  auto loc = ConfigManager::locationsForBundle(bundle(), user);
  loc.installedTree = true;
  loc.ownerOf = [&](const QString &p) { return QDir::cleanPath(p) == inResources() ? 0u : uint(::geteuid()); };
  loc.canOpen = [&](const QString &p) { return QDir::cleanPath(p) != user; };
  ConfigManager cm(loc);
  EXPECT_TRUE(cm.modemListPath().isEmpty());
  const QString told = cm.folderProblem();
  for (const QString &part :
       {QString("Your own settings folder " + user + " cannot be used"),
        QString("no permission to open it (its permissions are 000)"), QString("chmod u+rwx " + user)})
    EXPECT_TRUE(told.contains(part)) << told.toStdString() << " lacks " << part.toStdString();
  EXPECT_FALSE(told.contains("disk")) << told.toStdString();
  EXPECT_EQ(cm.shippedFilePathOfKey(kCMDialConfigFile), QDir::cleanPath(inResources() + "/" + kCMDialConfigFile))
      << "the shipped profiles are not the ones read";
  // Told once, in one notice.
  ScriptedAnswers answers({}, ModalQuestions::kDefaultAnswer);
  cm.tellFolderProblem();
  cm.tellFolderProblem();
  ASSERT_EQ(answers.asked().size(), 1);
  EXPECT_EQ(answers.asked().first().message, told);
}

TEST_F(ConfigFixture, NoSettingsFolderIsMadeInAnotherUsersHomeAndTheUserIsToldWhose) {
  QTemporaryDir place;
  const QString home = QDir::cleanPath(place.filePath("home"));
  QDir().mkpath(inResources());
  const QString readOnly = QDir::cleanPath(inResources());
  const QString user = home + "/.local/share/qel/ModemList";
  // The run's home is that home, as sudo -E keeps it.
  const QByteArray ownHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home));
  const auto restoreHome = qScopeGuard([&] { qputenv("HOME", ownHome); });
  struct Case {
    const char *name;
    bool folderThere; // the settings folder stands there already
    bool homeTheirs;  // the home belongs to the other user, not only the folder
    QStringList told;
    QStringList notTold;
  };
  for (const Case &c :
       {Case{"first run", false, true, {"was not made", home, "4242", "sudo without -E"}, {"chown"}},
        Case{"their own folder",
             true,
             true,
             {"uses the home of 4242", user, "keeps nothing", "sudo without -E"},
             {"chown", "give it back"}},
        Case{"left in my home by another's run", true, false, {"belongs to 4242", "sudo chown -R", user}, {}}}) {
    SCOPED_TRACE(c.name);
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    if (c.folderThere)
      QDir().mkpath(user);
    const auto theirs = [&](const QString &p) {
      return c.homeTheirs ? QDir::cleanPath(p).startsWith(home) : QDir::cleanPath(p) == user;
    };
    auto loc = ConfigManager::locationsForBundle(bundle(), user);
    loc.installedTree = true;
    loc.ownerOf = [&](const QString &p) {
      return theirs(p) ? 4242u : QDir::cleanPath(p) == readOnly ? 0u : uint(::geteuid());
    };
    ConfigManager cm(loc);
    EXPECT_TRUE(cm.modemListPath().isEmpty()) << "the installed tree is never worked in";
    const QString told = cm.folderProblem();
    for (const QString &part : c.told)
      EXPECT_TRUE(told.contains(part)) << told.toStdString() << " lacks " << part.toStdString();
    for (const QString &part : c.notTold)
      EXPECT_FALSE(told.contains(part)) << told.toStdString() << " says " << part.toStdString();
    EXPECT_FALSE(told.contains("no folder")) << told.toStdString();
    if (!c.folderThere) {
      EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
          << "made in their home";
    }
    cm.getConfiguration().insert(kCMSavedPinKey, "1234");
    EXPECT_FALSE(cm.writeToFile());
    if (c.folderThere) {
      EXPECT_EQ(QDir(user).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
          << "written into their folder";
    }
  }
}

// The user's own copy and the files holding the PIN are the user's alone, whatever the umask.
TEST_F(ConfigFixture, TheUsersFoldersAndSecretsArePrivateWhateverTheUmask) {
  const mode_t oldMask = ::umask(0);
  QDir().mkpath(inResources() + "/sound");
  Plist::writeFile(inResources() + "/settings.plist", QVariantMap{{"Main", QVariantMap{}}});
  const QString user = root.filePath("data/qel/ModemList");
  auto loc = ConfigManager::locationsForBundle(bundle(), user);
  loc.isWritable = [](const QString &) { return false; };
  ConfigManager cm(loc);
  ASSERT_EQ(cm.modemListPath(), QDir::cleanPath(user));
  cm.getConfiguration().insert(kCMSavedPinKey, "1234");
  ASSERT_TRUE(cm.writeToFile());
  ::umask(oldMask);
  auto mode = [](const QString &p) {
    struct stat st {};
    return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  EXPECT_EQ(mode(user), 0700);
  EXPECT_EQ(mode(user + "/sound"), 0700);
  EXPECT_EQ(mode(root.filePath("data/qel")), 0700);
  EXPECT_EQ(mode(user + "/settings.plist"), 0600);
}

// The start saves the settings many times over, mostly unchanged: a write that would put the same
// text into the same private file leaves the file as it is (no new file synced on the window's
// thread). A change, another writer's file in its place, or a file open to others is written.
TEST_F(ConfigFixture, AnUnchangedSettingsFileIsNotWrittenAgain) {
  auto cm = make({{"Main", QVariantMap{{"k", 1}}}});
  const QString path = cm->configFilePathOfKey(kCMSettingFile);
  ASSERT_TRUE(cm->writeToFile()); // the shipped file's own text and mode become the program's
  const auto identity = [&] {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return std::make_tuple(quint64(st.st_ino), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec));
  };
  const auto written = identity();
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(cm->writeToFile());
  EXPECT_EQ(identity(), written) << "an unchanged dictionary wrote the file again";
  // A run's own data, set at its start and dropped at its end, is no change of the file.
  cm->setConfigurationByModule(kCMRuntimeDataKey, QVariantMap{{"runtimeIMEI", "123"}});
  EXPECT_TRUE(cm->writeToFile());
  cm->writeToFileBeside();
  cm->settleWritesBeside();
  cm->removeConfigurationByModule(kCMRuntimeDataKey);
  EXPECT_TRUE(cm->writeToFile());
  EXPECT_EQ(identity(), written) << "the run's own data was written";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("RuntimeData"));
  file.close();
  // Read by a fresh manager: the file as read is the one its writes compare with.
  ConfigManager again(ConfigManager::locationsForBundle(bundle()));
  EXPECT_TRUE(again.writeToFile());
  EXPECT_EQ(identity(), written);

  cm->setConfigurationByModuleKeyAndValue("Main", "k", 2);
  ASSERT_TRUE(cm->writeToFile());
  EXPECT_NE(identity(), written) << "a change was not written";
  QVariantMap onDisk;
  ASSERT_TRUE(Plist::readDictionary(path, &onDisk));
  EXPECT_EQ(onDisk.value("Main").toMap().value("k").toInt(), 2);

  // Another writer put the old text back: the manager's own is written again.
  ASSERT_TRUE(
      Plist::writeFile(path, QVariantMap{{"Main", QVariantMap{{"k", 1}}}}, ConfigManager::kPrivateFilePermissions));
  ASSERT_TRUE(cm->writeToFile());
  ASSERT_TRUE(Plist::readDictionary(path, &onDisk));
  EXPECT_EQ(onDisk.value("Main").toMap().value("k").toInt(), 2);

  // A file opened to others since is made private again by a write.
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther);
  ASSERT_TRUE(cm->writeToFile());
  EXPECT_FALSE(QFile::permissions(path) & QFileDevice::ReadOther);
}

TEST_F(ConfigFixture, SettingsFileIsPrivate) {
  auto cm = make({{"Main", QVariantMap{}}});
  cm->getConfiguration().insert(kCMSavedPinKey, "1234");
  ASSERT_TRUE(cm->writeToFile());
  const auto perms = QFile::permissions(cm->configFilePathOfKey(kCMSettingFile));
  EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

TEST_F(ConfigFixture, ReadOnlyBundleUsesASeededUserFolder) {
  QDir().mkpath(inResources());
  Plist::writeFile(inResources() + "/settings.plist", QVariantMap{{"Main", QVariantMap{{"seed", 1}}}});
  const QString user = root.filePath("user/ModemList");
  auto loc = ConfigManager::locationsForBundle(bundle(), user);
  const QString readOnly = QDir::cleanPath(inResources());
  loc.isWritable = [&](const QString &p) { return QDir::cleanPath(p) != readOnly; };
  ConfigManager cm(loc);
  EXPECT_EQ(cm.modemListPath(), QDir::cleanPath(user));
  EXPECT_EQ(cm.getConfigurationByModuleAndKey("Main", "seed").toInt(), 1);
  EXPECT_TRUE(cm.writeToFile());
  // The seed is taken once: a later start keeps the user's own copy.
  cm.setConfigurationByModuleKeyAndValue("Main", "seed", 2);
  ASSERT_TRUE(cm.writeToFile());
  ConfigManager again(loc);
  EXPECT_EQ(again.getConfigurationByModuleAndKey("Main", "seed").toInt(), 2);
}

// "SettingsChanged" goes out on the session bus only when switched on and only after a
// successful write; it never carries the run-time data or the saved PIN.
TEST_F(ConfigFixture, SettingsChangedSignal) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    GTEST_SKIP() << "no session bus";
  auto off = make({{"SynchronousControllerAndUI", false}, {"Main", QVariantMap{}}});
  ASSERT_TRUE(off->writeToFile());
  EXPECT_EQ(off->settingsChangedPostCount(), 0);
  off.reset();

  SignalCapture capture;
  ASSERT_TRUE(bus.connect(QString(), QString(), "org.qel.ConfigManager", "SettingsChanged", &capture,
                          SLOT(capture(QByteArray))));
  auto on = make({{"SynchronousControllerAndUI", true}, {"Main", QVariantMap{}}});
  on->getConfiguration().insert(kCMSavedPinKey, "1234");
  on->getConfiguration().insert(kCMRuntimeDataKey, QVariantMap{{"runtimeIMEI", "1"}});
  ASSERT_TRUE(on->writeToFile());
  EXPECT_EQ(on->settingsChangedPostCount(), 1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !capture.payloads.isEmpty(); }));
  QVariant carried;
  ASSERT_TRUE(Plist::fromData(capture.payloads.first(), &carried));
  EXPECT_TRUE(carried.toMap().contains("Main"));
  EXPECT_FALSE(carried.toMap().contains(kCMSavedPinKey));
  EXPECT_FALSE(carried.toMap().contains(kCMRuntimeDataKey));
  on->setConfigFilePath(root.filePath("no/such/dir/settings.plist"), kCMSettingFile);
  EXPECT_FALSE(on->writeToFile());
  EXPECT_EQ(on->settingsChangedPostCount(), 1);
}

TEST_F(ConfigFixture, AFolderNamedInTheEnvironmentReplacesTheSearchOrder) {
  QDir().mkpath(inResources());
  const QString named = root.filePath("Named/ModemList");
  QDir().mkpath(named);
  qputenv(kModemListDirVariable, named.toLocal8Bit());
  const ConfigManager::Locations loc = ConfigManager::locationsForBundle(bundle(), root.filePath("user"));
  qunsetenv(kModemListDirVariable);
  EXPECT_EQ(loc.candidates, QStringList{QDir::cleanPath(named)});
  ConfigManager cm(loc);
  EXPECT_EQ(cm.modemListPath(), QDir::cleanPath(named));
  EXPECT_EQ(ConfigManager::locationsForBundle(bundle()).candidates.value(0), QDir::cleanPath(inResources()));
}

TEST_F(ConfigFixture, AnotherProcessesSettingsChangedReloadsTheFileAndKeepsTheRuntimeData) {
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "another-process");
  if (!QDBusConnection::sessionBus().isConnected() || !other.isConnected())
    GTEST_SKIP() << "no session bus";
  auto cm = make({{"SynchronousControllerAndUI", true}, {"Main", QVariantMap{{"Step", 1}}}});
  cm->getConfiguration().insert(kCMRuntimeDataKey, QVariantMap{{"runtimeIMEI", "1"}});
  // The other process writes the file, then says so with the settings it wrote (as ours does, so
  // that other listeners on the bus read a well-formed signal).
  const QVariantMap written{{"SynchronousControllerAndUI", true}, {"Main", QVariantMap{{"Step", 2}}}};
  Plist::writeFile(inResources() + "/settings.plist", written);
  QDBusMessage changed = QDBusMessage::createSignal("/ConfigManager", "org.qel.ConfigManager", "SettingsChanged");
  changed << Plist::toXml(written);
  ASSERT_TRUE(other.send(changed));
  EXPECT_TRUE(testsupport::waitUntil([&] { return cm->getConfigurationByModuleAndKey("Main", "Step") == 2; }));
  EXPECT_EQ(cm->getConfiguration().value(kCMRuntimeDataKey).toMap().value("runtimeIMEI"), "1");
  QDBusConnection::disconnectFromBus("another-process");
}

} // namespace

#include "ConfigManagerTest.moc"
