// The program as `cmake --install` lays it out under a prefix: the bundle whole, the desktop's
// way in (PATH, desktop entry, icons), and the program started from its desktop entry.
#include "BackendModem.h"
#include "Bundle.h"
#include "BusNames.h"
#include "ConfigManager.h"
#include "DesktopEntry.h"
#include "HelperProcess.h"
#include "Plist.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral(QEL_INSTALL_PREFIX);
const QString kDesktopId = QStringLiteral("org.qel.ConnectionManager");

QString installedBundle() {
  return kPrefix + QStringLiteral("/" QEL_INSTALL_BUNDLE);
}
QString installedDesktopFile() {
  return kPrefix + QStringLiteral("/" QEL_INSTALL_DATADIR "/applications/") + kDesktopId + ".desktop";
}

// Files under `root`, as paths relative to it.
QSet<QString> filesUnder(const QString &root) {
  QSet<QString> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext())
    files.insert(QDir(root).relativeFilePath(it.next()));
  return files;
}

bool isElf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("\x7f"
                                                                "ELF",
                                                                4);
}

// desktop-file-validate's complaints; empty when the entry is valid.
QString validate(const QString &desktopFile) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  if (tool.isEmpty())
    return QStringLiteral("desktop-file-validate is not installed (desktop-file-utils)");
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(tool, {desktopFile});
  if (!p.waitForFinished(10000))
    return QStringLiteral("desktop-file-validate did not finish");
  const QString out = QString::fromUtf8(p.readAll()).trimmed();
  return p.exitCode() == 0 && out.isEmpty() ? QString() : QStringLiteral("%1 (%2)").arg(out).arg(p.exitCode());
}

std::string text(const QString &s) {
  return s.toStdString();
}

// ---- the choice of modem -------------------------------------------------------------------

// The user's QEL_MODEM wins over the bundle's default; blank values count as none.
TEST(BackendModemChoice, UsersChoiceThenBundlesDefault) {
  struct Case {
    const char *name;
    const char *env;     // nullptr: not set
    const char *infoKey; // nullptr: no such key
    const char *expected;
  };
  const Case cases[] = {
      {"build tree, nothing set", nullptr, nullptr, ""},
      {"installed, nothing set", nullptr, "modemmanager", "modemmanager"},
      {"installed, user asks for the simulation", "simulated", "modemmanager", "simulated"},
      {"build tree, user asks for the real modem", "modemmanager", nullptr, "modemmanager"},
      {"blank variable falls back", "  ", "modemmanager", "modemmanager"},
      {"padded values are trimmed", " simulated ", " modemmanager ", "simulated"},
      {"empty key is no default", nullptr, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    QVariantMap info{{"CFBundleExecutable", "connection-manager"}};
    if (c.infoKey)
      info.insert(BackendModem::kInfoKey, QString::fromLatin1(c.infoKey));
    testsupport::writePlist(dir.filePath("Info.plist"), info);
    const Bundle bundle(dir.path());
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin");
    if (c.env)
      env.insert(BackendModem::kVariable, QString::fromLatin1(c.env));
    EXPECT_EQ(text(BackendModem::choose(env, bundle)), c.expected);
    BackendModem::applyTo(env, bundle);
    EXPECT_EQ(env.contains(BackendModem::kVariable), *c.expected != '\0');
    EXPECT_EQ(text(env.value(BackendModem::kVariable)), c.expected);
    EXPECT_EQ(text(env.value("PATH")), "/usr/bin");
  }
}

// A bundle without an information file leaves the backend to its own default.
TEST(BackendModemChoice, NoInformationFileNoDefault) {
  QTemporaryDir dir;
  QProcessEnvironment env;
  EXPECT_TRUE(BackendModem::choose(env, Bundle(dir.path())).isEmpty());
}

// ---- the installed tree ----------------------------------------------------------------------

// Everything the program loads from its bundle in the build tree is in the installed bundle:
// programs, plug-ins (not the test samples) and resources; the settings folder as shipped, not
// as a run from the build tree left it.
TEST(InstalledTree, HoldsTheWholeBundle) {
  const QString built = testsupport::buildBundlePath();
  const QSet<QString> installed = filesUnder(installedBundle());
  ASSERT_FALSE(installed.isEmpty()) << "nothing installed under " << text(installedBundle());
  const QStringList samples = QStringLiteral(QEL_SAMPLE_PLUGINS).split(',', Qt::SkipEmptyParts);
  for (const QString &file : filesUnder(built)) {
    if (file.startsWith("Resources/ModemList/") || file == "Info.plist")
      continue;
    if (file.startsWith("PlugIns/") && samples.contains(QFileInfo(file).completeBaseName()))
      continue;
    EXPECT_TRUE(installed.contains(file)) << text(file) << " is not installed";
  }
  for (const QString &file : filesUnder(QStringLiteral(QEL_SOURCE_DIR "/resources/ModemList")))
    EXPECT_TRUE(installed.contains("Resources/ModemList/" + file)) << text(file);
  for (const QString &file : installed) {
    EXPECT_FALSE(file.startsWith("PlugIns/") && samples.contains(QFileInfo(file).completeBaseName())) << text(file);
    EXPECT_FALSE(file.startsWith("Resources/desktop/")) << text(file);
  }
  for (const char *exe : {"bin/connection-manager", "bin/vArivevorer"})
    EXPECT_TRUE(QFileInfo(installedBundle() + "/" + QLatin1String(exe)).isExecutable()) << exe;
}

// The installed information file is the build's, plus the installed program's modem.
TEST(InstalledTree, InformationFileNamesTheRealModem) {
  QVariantMap built, installed;
  ASSERT_TRUE(Plist::readDictionary(testsupport::buildBundlePath() + "/Info.plist", &built));
  ASSERT_TRUE(Plist::readDictionary(installedBundle() + "/Info.plist", &installed));
  EXPECT_FALSE(built.contains(BackendModem::kInfoKey)) << "the build tree keeps the simulated modem";
  EXPECT_EQ(text(installed.take(BackendModem::kInfoKey).toString()), QEL_INSTALLED_MODEM);
  // Marked installed: no run writes into it. The build tree is worked in where it lies.
  EXPECT_FALSE(built.contains(kInstalledBundleInfoKey));
  EXPECT_EQ(installed.take(kInstalledBundleInfoKey), QVariant(true));
  EXPECT_EQ(installed, built);
}

// The program is on PATH through a relative link into the bundle, so the prefix can move.
TEST(InstalledTree, ProgramOnPathLinksIntoTheBundle) {
  const QFileInfo onPath(kPrefix + "/" QEL_INSTALL_BINDIR "/connection-manager");
  ASSERT_TRUE(onPath.isSymLink());
  QByteArray target(4096, '\0');
  const ssize_t n = ::readlink(QFile::encodeName(onPath.filePath()).constData(), target.data(), target.size());
  ASSERT_GT(n, 0);
  EXPECT_FALSE(target.left(n).startsWith('/')) << target.left(n).toStdString();
  EXPECT_EQ(text(onPath.canonicalFilePath()),
            text(QFileInfo(installedBundle() + "/bin/connection-manager").canonicalFilePath()));
}

// No installed program or plug-in looks for libraries in the build or source tree.
TEST(InstalledTree, NoBuildTreeLibraryPaths) {
  const QString readelf = QStandardPaths::findExecutable("readelf");
  if (readelf.isEmpty())
    GTEST_SKIP() << "readelf (binutils) is not installed";
  int elves = 0;
  for (const QString &file : filesUnder(installedBundle())) {
    const QString path = installedBundle() + "/" + file;
    if (!isElf(path))
      continue;
    ++elves;
    QProcess p;
    p.start(readelf, {"-d", path});
    ASSERT_TRUE(p.waitForFinished(10000));
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
      if (!line.contains("(RPATH)") && !line.contains("(RUNPATH)"))
        continue;
      EXPECT_FALSE(line.contains(QEL_BUILD_DIR) || line.contains(QEL_SOURCE_DIR))
          << text(file) << ": " << line.toStdString();
    }
  }
  EXPECT_GE(elves, 3) << "the program, its backend and the plug-ins";
}

// The desktop entry validates, starts the program under the prefix and names an icon that the
// icon theme holds in the usual sizes.
TEST(InstalledTree, DesktopEntryAndIcons) {
  const QString file = installedDesktopFile();
  ASSERT_TRUE(QFileInfo::exists(file)) << text(file);
  EXPECT_EQ(text(validate(file)), "");
  const auto entry = desktopentry::read(file);
  const QStringList words = desktopentry::execWords(entry.value("Exec"));
  ASSERT_FALSE(words.isEmpty());
  EXPECT_EQ(text(words.first()), text(kPrefix + "/" QEL_INSTALL_BINDIR "/connection-manager"));
  EXPECT_EQ(text(entry.value("TryExec")), text(words.first()));
  EXPECT_EQ(text(entry.value("Type")), "Application");
  const QString icon = entry.value("Icon");
  ASSERT_EQ(text(icon), text(kDesktopId));
  const QString theme = kPrefix + "/" QEL_INSTALL_DATADIR "/icons/hicolor/";
  for (const int size : {32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const QImage image(theme + QStringLiteral("%1x%1/apps/").arg(size) + icon + ".png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(size, size));
    EXPECT_TRUE(image.hasAlphaChannel());
  }
  EXPECT_TRUE(QFileInfo::exists(theme + "scalable/apps/" + icon + ".svg"));
}

// The desktop entry is written for any prefix: spaces, quotes, shell characters and percent
// signs come back out of Exec as the same path, and the entry still validates.
TEST(DesktopEntryWriting, AnyPrefixComesBackOutOfExec) {
  const QStringList prefixes = {"/usr",     "/opt/with space",      "/tmp/it's \"quoted\"", "/tmp/$HOME`x`\\y",
                                "/tmp/50%", "/tmp/a;b&c|d(e)*?#~<>"};
  for (const QString &prefix : prefixes) {
    SCOPED_TRACE(text(prefix));
    QTemporaryDir dir;
    const QString program = prefix + "/bin/connection-manager";
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(QEL_CMAKE_COMMAND),
            {"-Dqel_desktop_in=" QEL_SOURCE_DIR "/resources/desktop/org.qel.ConnectionManager.desktop.in",
             "-Dqel_desktop_dir=" + dir.filePath("applications"), "-Dqel_program=" + program, "-P",
             QEL_SOURCE_DIR "/cmake/QelDesktopEntry.cmake"});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0);
    const QString file = dir.filePath("applications/") + kDesktopId + ".desktop";
    const auto entry = desktopentry::read(file);
    EXPECT_EQ(text(desktopentry::execWords(entry.value("Exec")).join(" | ")), text(program))
        << text(entry.value("Exec"));
    EXPECT_EQ(text(entry.value("TryExec")), text(program));
    EXPECT_EQ(text(validate(file)), "");
  }
}

// ---- the installed program -------------------------------------------------------------------

class InstalledProgram : public ::testing::Test {
protected:
  QString ui = testsupport::uniqueBusName("ui");
  QString be = testsupport::uniqueBusName("be");
  QTemporaryDir home;

  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected())
      GTEST_SKIP() << "no session bus";
  }

  // The desktop entry's command, with the environment of a desktop session: nothing that points
  // into the build tree, the user's folders in a temporary home.
  QStringList command() const {
    return desktopentry::execWords(desktopentry::read(installedDesktopFile()).value("Exec"));
  }
  void prepare(QProcess &p, const char *modem) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QEL_BUNDLE_DIR");
    env.remove("QEL_MODEMLIST_DIR");
    env.remove(BackendModem::kVariable);
    if (modem)
      env.insert(BackendModem::kVariable, modem);
    env.insert("QEL_UI_BUS_NAME", ui);
    env.insert("QEL_BACKEND_BUS_NAME", be);
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
  }

  QDBusConnectionInterface *bus() const { return QDBusConnection::sessionBus().interface(); }

  // The backends the program started: its children named vArivevorer.
  static QList<qint64> backendsOf(qint64 program) {
    QList<qint64> found;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
      bool number = false;
      const qint64 pid = entry.toLongLong(&number);
      if (!number)
        continue;
      QFile stat("/proc/" + entry + "/stat");
      if (!stat.open(QIODevice::ReadOnly))
        continue;
      // pid (comm) state ppid ...: the name may hold spaces, so read after its closing bracket.
      const QByteArray line = stat.readAll();
      const qsizetype close = line.lastIndexOf(')');
      const QList<QByteArray> fields = line.mid(close + 2).split(' ');
      if (close > 0 && fields.size() > 1 && fields.at(1).toLongLong() == program &&
          line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1) == "vArivevorer")
        found << pid;
    }
    return found;
  }
  // A variable of a running process: empty when the process is gone or not yet readable, "<unset>"
  // when it has none.
  static QString environmentValue(qint64 pid, const QByteArray &name) {
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
      return {}; // gone meanwhile
    // A process in the middle of its exec has its new name but no environment yet: not "unset".
    const QByteArray all = f.readAll();
    if (all.isEmpty())
      return {};
    for (const QByteArray &entry : all.split('\0'))
      if (entry.startsWith(name + '='))
        return QString::fromLocal8Bit(entry.mid(name.size() + 1));
    return QStringLiteral("<unset>");
  }

  void endCleanly(QProcess &p) {
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !bus()->isServiceRegistered(be).value(); }))
        << "the backend must not outlive the program";
  }
};

// Started as the menu starts it, the program runs its installed backend, which answers, and
// ends cleanly on SIGTERM.
TEST_F(InstalledProgram, StartsFromItsDesktopEntryWithItsOwnBackend) {
  const QStringList words = command();
  ASSERT_FALSE(words.isEmpty());
  QProcess p;
  prepare(p, "simulated");
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(words.first(), words.mid(1));
  ASSERT_TRUE(testsupport::whileItWorks(p, [&] { return bus()->isServiceRegistered(be).value(); }))
      << "the backend never came up: " << testsupport::helperEnd(p).toStdString();
  const qint64 backend = bus()->servicePid(be).value();
  EXPECT_EQ(text(QFileInfo(QStringLiteral("/proc/%1/exe").arg(backend)).canonicalFilePath()),
            text(QFileInfo(installedBundle() + "/bin/vArivevorer").canonicalFilePath()));
  EXPECT_EQ(text(environmentValue(backend, BackendModem::kVariable)), "simulated");
  QDBusMessage state = QDBusMessage::createMethodCall(be, "/Simulator", BusNames::kSimulatorInterface, "SimState");
  EXPECT_EQ(QDBusConnection::sessionBus().call(state, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
  // The program side answers too: the second start's call to show the window again.
  QDBusMessage reopen =
      QDBusMessage::createMethodCall(ui, "/Application", "org.qel.ConnectionManager.Application", "Reopen");
  EXPECT_EQ(QDBusConnection::sessionBus().call(reopen, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
  endCleanly(p);
}

// An installed tree that is moved still runs: the program finds the bundle, and so its backend,
// from where it now lies. (The copy is made of hard links, in the build tree's file system.)
TEST_F(InstalledProgram, RunsFromAMovedTree) {
  QTemporaryDir moved(QStringLiteral(QEL_BUILD_DIR "/moved-prefix-XXXXXX"));
  ASSERT_TRUE(moved.isValid());
  const QString copy = moved.filePath("elsewhere");
  QProcess cp;
  cp.start("cp", {"-al", kPrefix, copy});
  ASSERT_TRUE(cp.waitForFinished(60000));
  ASSERT_EQ(cp.exitCode(), 0) << cp.readAllStandardError().toStdString();
  QProcess p;
  prepare(p, "simulated");
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(copy + "/" QEL_INSTALL_BINDIR "/connection-manager");
  ASSERT_TRUE(testsupport::whileItWorks(p, [&] { return bus()->isServiceRegistered(be).value(); }))
      << "the backend never came up: " << testsupport::helperEnd(p).toStdString();
  const qint64 backend = bus()->servicePid(be).value();
  EXPECT_EQ(text(QFileInfo(QStringLiteral("/proc/%1/exe").arg(backend)).canonicalFilePath()),
            text(QFileInfo(copy + "/" QEL_INSTALL_BUNDLE "/bin/vArivevorer").canonicalFilePath()));
  endCleanly(p);
}

// The window comes up and the device is reported (the program's own ready line), and the program
// ends by itself with status 0.
TEST_F(InstalledProgram, WindowComesUpAndTheDeviceIsReported) {
  const QStringList words = command();
  ASSERT_FALSE(words.isEmpty());
  QProcess p;
  prepare(p, "simulated");
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(words.first(), words.mid(1) << "--quit-when-ready");
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(p.readAllStandardOutput().startsWith("ready ")) << "no ready line";
  EXPECT_TRUE(testsupport::waitUntil([&] { return !bus()->isServiceRegistered(be).value(); }));
}

// Unless the user says otherwise, the installed program's backend drives the real modem. No
// system bus here, so no ModemManager of the machine is touched.
TEST_F(InstalledProgram, DrivesTheRealModemUnlessToldOtherwise) {
  const QStringList words = command();
  ASSERT_FALSE(words.isEmpty());
  QProcess p;
  prepare(p, nullptr);
  QProcessEnvironment env = p.processEnvironment();
  env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + home.filePath("no-system-bus"));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(words.first(), words.mid(1));
  ASSERT_TRUE(p.waitForStarted(5000));
  QString modem;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    for (const qint64 backend : backendsOf(p.processId()))
      if (modem.isEmpty())
        modem = environmentValue(backend, BackendModem::kVariable);
    return !modem.isEmpty();
  })) << "no backend started";
  EXPECT_EQ(text(modem), QEL_INSTALLED_MODEM);
  endCleanly(p);
}

// ---- runs that leave the installed tree as installed ------------------------------------------

// Every file and folder under `root` with its kind, mode, owner and contents' digest.
QStringList treeDigest(const QString &root) {
  QStringList entries;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    QString line =
        QDir(root).relativeFilePath(path) +
        QStringLiteral(" %1 %2:%3").arg(int(info.permissions()), 0, 16).arg(info.ownerId()).arg(info.groupId());
    if (info.isSymLink()) {
      line += " -> " + info.symLinkTarget();
    } else if (info.isFile()) {
      QFile f(path);
      QCryptographicHash hash(QCryptographicHash::Sha256);
      if (f.open(QIODevice::ReadOnly) && hash.addData(&f))
        line += " " + QString::fromLatin1(hash.result().toHex());
      else
        line += " unreadable";
    }
    entries << line;
  }
  entries.sort();
  return entries;
}

// What the program must show a user whose settings it copied: the shipped settings, every module.
void expectTheShippedSettings(const QString &userSettings) {
  QVariantMap shipped, user;
  ASSERT_TRUE(Plist::readDictionary(installedBundle() + "/Resources/ModemList/settings.plist", &shipped));
  ASSERT_TRUE(Plist::readDictionary(userSettings, &user)) << text(userSettings);
  for (auto it = shipped.cbegin(); it != shipped.cend(); ++it)
    EXPECT_TRUE(user.contains(it.key())) << text(it.key()) << " is missing: the window would lack it";
  EXPECT_EQ(user.value("toolBarItems").toList().size(), shipped.value("toolBarItems").toList().size()) << "the toolbar";
  EXPECT_FALSE(user.value("toolBarItems").toList().isEmpty());
}

// A user made for the test, removed with it.
struct TestUser {
  QString name = QStringLiteral("qeltest%1").arg(::getpid());
  uid_t uid = 0;
  gid_t gid = 0;
  bool made = false;
  TestUser() {
    QProcess add;
    add.setProcessChannelMode(QProcess::ForwardedChannels);
    add.start("useradd", {"--no-create-home", "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin", name});
    made = add.waitForFinished(30000) && add.exitCode() == 0;
    if (const passwd *user = made ? ::getpwnam(QFile::encodeName(name).constData()) : nullptr) {
      uid = user->pw_uid;
      gid = user->pw_gid;
    } else {
      made = false;
    }
  }
  ~TestUser() {
    if (!made)
      return;
    QProcess del;
    del.start("userdel", {name});
    del.waitForFinished(30000);
  }
};

// The installed program run to its first device report, as the user `user` (nullptr: as whoever
// runs the test) with a home of its own; its settings as it left them in its own folder.
void runInstalled(const QString &homePath, const TestUser *user, QString *userSettings) {
  const QStringList words = desktopentry::execWords(desktopentry::read(installedDesktopFile()).value("Exec"));
  ASSERT_FALSE(words.isEmpty());
  if (user) {
    ASSERT_EQ(::chown(QFile::encodeName(homePath).constData(), user->uid, user->gid), 0);
  }
  QProcessEnvironment env;
  env.insert("PATH", "/usr/bin:/bin");
  env.insert("HOME", homePath);
  env.insert("XDG_RUNTIME_DIR", homePath);
  env.insert("XDG_DATA_HOME", homePath + "/data");
  env.insert("XDG_CONFIG_HOME", homePath + "/config");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QEL_WEBENGINE", "0");
  env.insert(BackendModem::kVariable, "simulated");
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(homePath);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Each run on a session bus of its own, as a login has.
  const QString session = QStandardPaths::findExecutable("dbus-run-session");
  ASSERT_FALSE(session.isEmpty()) << "dbus-run-session is not installed";
  QStringList command{session, "--"};
  command << words << "--quit-when-ready";
  if (user)
    command = QStringList{QStringLiteral("--reuid=%1").arg(user->uid), QStringLiteral("--regid=%1").arg(user->gid),
                          "--clear-groups"} +
              command;
  p.start(user ? QStandardPaths::findExecutable("setpriv") : command.takeFirst(), command);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(p.readAllStandardOutput().contains("ready ")) << "no ready line";
  *userSettings = homePath + "/data/qel-connection-manager/ModemList/settings.plist";
}

// A run as the installing user (root, too) works in its own copy: the installed tree stays byte
// for byte as installed, and another user who runs it afterwards gets the whole shipped window.
TEST(InstalledTreeStaysAsInstalled, ARunAsTheInstallerOrRootThenAnotherUser) {
  const QStringList before = treeDigest(kPrefix);
  ASSERT_FALSE(before.isEmpty());
  {
    SCOPED_TRACE("as the installing user");
    QTemporaryDir home;
    QString settings;
    runInstalled(home.path(), nullptr, &settings);
    expectTheShippedSettings(settings);
    EXPECT_EQ(treeDigest(kPrefix), before) << "the run changed the installed tree";
  }
  if (::geteuid() != 0)
    GTEST_SKIP() << "another user can be made only by root";
  if (QStandardPaths::findExecutable("setpriv").isEmpty())
    GTEST_SKIP() << "setpriv (util-linux) is not installed";
  {
    SCOPED_TRACE("as another user");
    TestUser user;
    ASSERT_TRUE(user.made) << "useradd " << text(user.name) << " failed";
    QTemporaryDir home;
    QString settings;
    runInstalled(home.path(), &user, &settings);
    expectTheShippedSettings(settings);
    EXPECT_EQ(treeDigest(kPrefix), before) << "the run changed the installed tree";
  }
}

// Root's own folder refused (a link to another user's folder, as a home kept by `sudo -E` may
// give): the program says so and starts from the shipped settings, and neither it nor its
// backend writes a byte into the installed tree, lists and their locks included.
TEST(InstalledTreeStaysAsInstalled, ARunWhoseOwnFolderIsRefusedWritesNothingIntoIt) {
  const passwd *other = ::getpwnam("nobody");
  if (::geteuid() != 0 || !other)
    GTEST_SKIP() << "a folder of another user can be made only by root, with the user nobody";
  const QStringList before = treeDigest(kPrefix);
  ASSERT_FALSE(before.isEmpty());
  QTemporaryDir home;
  const QString theirs = home.filePath("theirs");
  ASSERT_TRUE(QDir().mkpath(theirs));
  ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), other->pw_uid, other->pw_gid), 0);
  ASSERT_TRUE(QDir().mkpath(home.filePath("data/qel-connection-manager")));
  ASSERT_TRUE(QFile::link(theirs, home.filePath("data/qel-connection-manager/ModemList")));
  QString settings;
  runInstalled(home.path(), nullptr, &settings);
  EXPECT_EQ(treeDigest(kPrefix), before) << "the run changed the installed tree";
  EXPECT_TRUE(QDir(theirs).isEmpty()) << "the run wrote into another user's folder";
}

// Installed by root and started by a user: the bundle is not the user's, so the program works
// in the user's own copy of its settings folder and leaves the installed one as it was. (Only
// root can start the program as another user here.)
TEST(InstalledForAnotherUser, WorksInTheUsersOwnSettingsFolder) {
  const passwd *user = ::getpwnam("nobody");
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  const QString session = QStandardPaths::findExecutable("dbus-run-session");
  if (::geteuid() != 0 || !user || setpriv.isEmpty() || session.isEmpty())
    GTEST_SKIP() << "needs root, the user nobody, setpriv and dbus-run-session";
  const QStringList words = desktopentry::execWords(desktopentry::read(installedDesktopFile()).value("Exec"));
  ASSERT_FALSE(words.isEmpty());
  const QString shipped = installedBundle() + "/Resources/ModemList";
  const auto snapshot = [&] {
    QStringList files;
    QDirIterator it(shipped, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QFileInfo info(it.next());
      files << QStringLiteral("%1 %2 %3")
                   .arg(info.filePath())
                   .arg(info.size())
                   .arg(info.lastModified().toMSecsSinceEpoch());
    }
    files.sort();
    return files;
  };
  const QStringList before = snapshot();

  QTemporaryDir home;
  ASSERT_EQ(::chown(QFile::encodeName(home.path()).constData(), user->pw_uid, user->pw_gid), 0);
  QProcess p;
  // A login's environment, nothing of this test's: the user's own session bus, no bundle override.
  QProcessEnvironment env;
  env.insert("PATH", "/usr/bin:/bin");
  env.insert("HOME", home.path());
  env.insert("XDG_RUNTIME_DIR", home.path());
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QEL_WEBENGINE", "0");
  env.insert(BackendModem::kVariable, "simulated");
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(home.path());
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(setpriv, QStringList{QStringLiteral("--reuid=%1").arg(user->pw_uid),
                               QStringLiteral("--regid=%1").arg(user->pw_gid), "--clear-groups", session, "--"}
                       << words << "--quit-when-ready");
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(p.readAllStandardOutput().contains("ready ")) << "no ready line";
  QVariantMap settings;
  EXPECT_TRUE(Plist::readDictionary(home.filePath("data/qel-connection-manager/ModemList/settings.plist"), &settings))
      << "no settings in the user's own folder";
  EXPECT_FALSE(settings.isEmpty());
  EXPECT_EQ(snapshot(), before) << "the installed settings folder changed";
}

} // namespace
