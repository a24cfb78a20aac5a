// The real program started where its own places are hostile or not its own: log files it cannot
// open, and a root run with another user's home.
#include "HelperProcess.h"
#include "Plist.h"
#include "ProgramRun.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class HostileStartTest : public ProgramRun {
protected:
  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected())
      GTEST_SKIP() << "no session bus";
  }

  void prepare(QProcess &p) {
    QProcessEnvironment env = programEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
  }

  // The program's window answers on the bus: its main thread runs.
  bool answers() const {
    QDBusMessage reopen =
        QDBusMessage::createMethodCall(ui, "/Application", "org.qel.ConnectionManager.Application", "Reopen");
    return QDBusConnection::sessionBus().call(reopen, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
  }

  // Started, its backend up and the program answering, then ended by SIGTERM.
  void startAnswerAndEnd(QProcess &p, QByteArray *terminal) {
    p.start(program());
    ASSERT_TRUE(p.waitForStarted());
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const bool started = testsupport::whileItWorks(p, [&] { return bus->isServiceRegistered(be).value(); });
    EXPECT_TRUE(started && p.state() == QProcess::Running) << "the program hangs before its backend starts";
    EXPECT_TRUE(answers()) << "the program does not answer";
    p.terminate();
    const bool ended = p.waitForFinished(testsupport::kBusyCeilingMs);
    if (!ended) {
      p.kill();
      p.waitForFinished();
    }
    EXPECT_TRUE(ended) << "SIGTERM did not end the program";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    *terminal = p.readAllStandardError();
  }
};

// The log's files cannot be opened: no usable folder at all, or the AT log switched on in a shared
// folder where someone planted "at_write.log" as a link. The program says so, starts without
// those files, answers and ends on SIGTERM; nothing is written through the link.
TEST_F(HostileStartTest, ALogItCannotOpenIsSaidAndTheProgramStartsAnswersAndEnds) {
  struct Case {
    const char *name;
    bool sharedFolder;
    const char *said;
  };
  for (const Case &c :
       {Case{"no log folder", false, "no log folder"}, Case{"planted link in a shared folder", true, "at_write.log"}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir own;
    const QString modemList = own.filePath("ModemList");
    QDir().mkpath(modemList);
    QVariantMap settings;
    ASSERT_TRUE(
        Plist::readDictionary(testsupport::buildBundlePath() + "/Resources/Defaults/settings.plist", &settings));
    const QString shared = own.filePath("shared");
    const QString target = own.filePath("planted-target");
    if (c.sharedFolder) {
      QDir().mkpath(shared);
      ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
      ASSERT_TRUE(QFile::link(target, shared + "/at_write.log"));
      settings.insert("LogFileDir", shared);
      settings.insert("IsLogOn", true);
    }
    testsupport::writePlist(modemList + "/settings.plist", settings);
    // A runtime and a state folder that are no folders.
    const QString plain = own.filePath("plain");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QProcess p;
    prepare(p);
    QProcessEnvironment env = p.processEnvironment();
    env.insert("QEL_MODEMLIST_DIR", modemList);
    env.insert("XDG_RUNTIME_DIR", plain);
    env.insert("XDG_STATE_HOME", plain + "/state");
    p.setProcessEnvironment(env);
    QByteArray terminal;
    startAnswerAndEnd(p, &terminal);
    EXPECT_TRUE(terminal.contains(c.said)) << terminal.constData();
    EXPECT_FALSE(QFileInfo::exists(target)) << "written through the planted link";
  }
}

// What a folder holds, every entry with its owner, mode and size.
QStringList snapshot(const QString &folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    entries << QStringLiteral("%1 %2 %3 %4")
                   .arg(path.mid(folder.size()))
                   .arg(st.st_uid)
                   .arg(st.st_mode, 0, 8)
                   .arg(S_ISDIR(st.st_mode) ? 0 : st.st_size);
  }
  entries.sort();
  return entries;
}

// Root started with another user's HOME and runtime folder (as `sudo -E` keeps them), by a user
// who never ran the program: nothing is made in that home, neither the settings folder nor the
// log's nor Qt's, and the program says why it keeps no settings.
TEST_F(HostileStartTest, ARootRunWithAnotherUsersHomeLeavesThatHomeUnchanged) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root";
  constexpr uint kOther = 4242;
  QTemporaryDir own;
  const QString userHome = own.filePath("home/someone");
  const QString runtime = own.filePath("run/4242");
  // A user's usual start: a home with an empty configuration folder and nothing of ours.
  for (const QString &folder : {userHome + "/.config", userHome + "/.local", runtime}) {
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  for (const QString &folder : {userHome, userHome + "/.config", userHome + "/.local", runtime}) {
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kOther, kOther), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
  }
  // The settings folder the program is pointed at belongs to that user as well, so the run
  // needs a settings folder in the home.
  const QString modemList = userHome + "/ModemList";
  ASSERT_TRUE(QDir().mkpath(modemList));
  ASSERT_EQ(::chown(QFile::encodeName(modemList).constData(), kOther, kOther), 0);
  const QStringList before = snapshot(userHome);

  QProcess p;
  prepare(p);
  QProcessEnvironment env = p.processEnvironment();
  for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
    env.remove(name);
  env.insert("HOME", userHome);
  env.insert("XDG_RUNTIME_DIR", runtime);
  env.insert("QEL_MODEMLIST_DIR", modemList);
  p.setProcessEnvironment(env);
  p.start(program(), {"--screenshot", own.filePath("shot.png")});
  ASSERT_TRUE(p.waitForFinished(testsupport::kBusyCeilingMs));
  EXPECT_EQ(p.exitCode(), 0);
  const QByteArray terminal = p.readAllStandardError();
  EXPECT_EQ(snapshot(userHome), before) << terminal.constData();
  EXPECT_TRUE(terminal.contains("not making")) << terminal.constData();
}

// Root with the desktop user's bus address (sudo -E in a desktop login): that bus refuses root.
// The program ends at once, saying whose bus it is and how to start it, not the bus library's
// words.
TEST_F(HostileStartTest, ABusOfAnotherUserIsNamedAsTheirsAndTheRunEnds) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root";
  QTemporaryDir own;
  const QString socketPath = own.filePath("bus");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray encoded = QFile::encodeName(socketPath);
  ASSERT_LT(size_t(encoded.size()), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, encoded.constData(), size_t(encoded.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ::close(fd); // nobody listens: as a bus that refuses root, the connection fails
  ASSERT_EQ(::chown(encoded.constData(), 4242, 4242), 0);
  QProcess p;
  prepare(p);
  QProcessEnvironment env = p.processEnvironment();
  env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socketPath);
  p.setProcessEnvironment(env);
  p.start(program());
  ASSERT_TRUE(p.waitForFinished(testsupport::kBusyCeilingMs)) << "the run hangs";
  EXPECT_NE(p.exitCode(), 0);
  const QByteArray terminal = p.readAllStandardError();
  for (const char *part : {"belongs to 4242", "this run is root", "without sudo"})
    EXPECT_TRUE(terminal.contains(part)) << terminal.constData() << " lacks " << part;
}

} // namespace
