#include "KLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

mode_t modeOf(const QString &path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 07777;
}

const char *const kStamp = R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d:\d\d\d)";

} // namespace

TEST(KLog, CreatesBothFilesEmptyAndPrivateEvenWithTheSwitchOff) {
  QTemporaryDir dir;
  KLog log(dir.path());
  log.setKLogFlag(false);
  for (const QString &name : {KLog::writeLogFileName(), KLog::readLogFileName()}) {
    const QString path = dir.path() + "/" + name;
    ASSERT_TRUE(QFile::exists(path)) << name.toStdString();
    EXPECT_EQ(QFile(path).size(), 0);
    EXPECT_EQ(modeOf(path), 0600u) << name.toStdString();
  }
  EXPECT_TRUE(log.filesOpen());
}

TEST(KLog, WritesStampedEntriesInEachFilesLayout) {
  QTemporaryDir dir;
  KLog log(dir.path());
  log.putATWriteLog("AT+CGMI\r");
  log.putATWriteLog("AT+CGSN\r");
  log.putATReadLog("OK");
  log.output(kKLogATRead, "ERROR");

  const QString write = QString::fromUtf8(readAll(dir.path() + "/at_write.log"));
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^%1\tAT\\+CGMI\r%1\tAT\\+CGSN\r$").arg(kStamp)).match(write).hasMatch())
      << write.toStdString();
  const QString read = QString::fromUtf8(readAll(dir.path() + "/at_read.log"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\n%1\nOK\n%1\nERROR$").arg(kStamp)).match(read).hasMatch())
      << read.toStdString();
}

TEST(KLog, OtherTypesWriteNothingToTheFiles) {
  QTemporaryDir dir;
  KLog log(dir.path());
  for (int type : {2, 3, 4, 5, 6, 7, -1, 1000})
    log.output(type, "text");
  EXPECT_EQ(QFile(dir.path() + "/at_write.log").size(), 0);
  EXPECT_EQ(QFile(dir.path() + "/at_read.log").size(), 0);
}

TEST(KLog, NeverFollowsASymbolicLinkNorWritesAnotherUsersOrAWideFile) {
  QTemporaryDir dir;
  const QString victim = dir.path() + "/victim";
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("precious");
  }
  ASSERT_TRUE(QFile::link(victim, dir.path() + "/at_write.log"));
  ASSERT_TRUE(QFile::link(dir.path() + "/nowhere", dir.path() + "/at_read.log"));
  {
    KLog log(dir.path());
    EXPECT_FALSE(log.filesOpen());
    log.putATWriteLog("AT\r");
    log.putATReadLog("OK");
  }
  EXPECT_EQ(readAll(victim), "precious");
  EXPECT_FALSE(QFile::exists(dir.path() + "/nowhere")) << "a dangling link must not create its target";

  // A log file left readable by others is taken back to the user alone.
  QTemporaryDir other;
  const QString wide = other.path() + "/at_write.log";
  {
    QFile f(wide);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ::chmod(QFile::encodeName(wide).constData(), 0666);
  KLog log(other.path());
  EXPECT_EQ(modeOf(wide), 0600u);

  // A folder in place of a file is not a log.
  QTemporaryDir third;
  QDir(third.path()).mkdir("at_read.log");
  KLog withFolder(third.path());
  EXPECT_FALSE(withFolder.filesOpen());
  withFolder.putATReadLog("OK");
}

TEST(KLog, DefaultFolderIsPerUserAndPrivate) {
  QTemporaryDir runtime;
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  const QString folder = KLog::defaultLogFolder();
  EXPECT_EQ(folder, runtime.path() + "/qel-connection-manager");
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_FALSE(folder.startsWith("/tmp/at_"));

  // A runtime folder that is a link to somewhere else is not trusted: the state folder is used.
  QTemporaryDir elsewhere, state;
  const QString linked = runtime.path() + "/linked";
  ASSERT_TRUE(QFile::link(elsewhere.path(), linked));
  const QByteArray savedState = qgetenv("XDG_STATE_HOME");
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(linked));
  qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
  EXPECT_EQ(KLog::defaultLogFolder(), state.path() + "/qel-connection-manager");
  qputenv("XDG_RUNTIME_DIR", saved);
  qputenv("XDG_STATE_HOME", savedState);
}

TEST(KLog, SwitchGovernsOnlyTheConsoleChannel) {
  QTemporaryDir dir;
  KLog shared(dir.path());
  KLog *log = &shared;
  KLog::setSharedLog(log);
  EXPECT_TRUE(IsKLogOpen()) << "on at creation";
  SetKLogOpen(0);
  EXPECT_FALSE(IsKLogOpen());
  ShowKLog("hidden %d", 1);
  DCLog(kKLogATWrite, "AT%d\r"); // the text itself, not a format
  DCLog(7, "nothing");
  SetKLogOpen(1);
  EXPECT_TRUE(log->getKLogFlag());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1\tAT%d\r$").arg(kStamp))
                  .match(QString::fromUtf8(readAll(dir.path() + "/at_write.log")))
                  .hasMatch());
  KLog::setSharedLog(nullptr);
}

namespace {
QStringList g_terminal;
void toTerminal(QtMsgType, const QMessageLogContext &, const QString &text) {
  g_terminal << text;
}
} // namespace

// The program's own messages all land in its log, each stamped with its kind; only warnings and
// worse go on to the terminal: what the program notes while all is well stays out of the user's
// way, and a real problem still shows.
TEST(KLog, ProgramMessagesGoToTheLogAndOnlyWarningsOnToTheTerminal) {
  QTemporaryDir dir;
  KLog *log = new KLog(dir.path());
  KLog *before = KLog::sharedLogIfMade();
  KLog::setSharedLog(log);
  g_terminal.clear();
  const QtMessageHandler original = qInstallMessageHandler(toTerminal);
  KLog::installMessageHandler();
  qDebug("a note for the developer");
  qInfo("what the program did");
  qWarning("something is wrong");
  qInstallMessageHandler(original);
  KLog::setSharedLog(before);
  delete log;

  EXPECT_EQ(g_terminal, QStringList{"something is wrong"});
  const QString path = dir.path() + "/" + KLog::programLogFileName();
  EXPECT_EQ(modeOf(path), 0600u);
  const QString logged = QString::fromUtf8(readAll(path));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1\tdebug\ta note for the developer\n%1\tinfo\twhat the program did\n"
                                                "%1\twarning\tsomething is wrong\n$")
                                     .arg(kStamp))
                  .match(logged)
                  .hasMatch())
      << logged.toStdString();
}

// The shared log is made on first use; a folder it cannot use or a planted link is said through
// the program's message handler, which asks for the log itself. Making the log must not wait on
// that question: the program would hang at its start for good. The making runs on a thread of
// its own so that a hang fails the test instead of holding it.
TEST(KLog, MakingTheSharedLogSaysWhatItCannotOpenWithoutHanging) {
  QTemporaryDir dir;
  ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("at_write.log")));
  QTemporaryDir file;
  const QString notAFolder = file.filePath("plain");
  QFile plain(notAFolder);
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedState = qgetenv("XDG_STATE_HOME");
  KLog *before = KLog::sharedLogIfMade();
  g_terminal.clear();
  const QtMessageHandler original = qInstallMessageHandler(toTerminal);
  KLog::installMessageHandler();
  struct Case {
    const char *name;
    QString runtime, state;
  };
  // No usable folder at all (the log is off), and a folder whose first file is a planted link.
  const QList<Case> cases = {{"no folder", notAFolder, notAFolder + "/state"},
                             {"planted link", dir.path(), notAFolder}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool planted = c.runtime == dir.path();
    // The folder the log would take under the runtime folder: the link is planted there.
    if (planted) {
      QDir().mkpath(dir.filePath("qel-connection-manager"));
      QFile::setPermissions(dir.filePath("qel-connection-manager"),
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("qel-connection-manager/at_write.log")));
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
    qputenv("XDG_STATE_HOME", QFile::encodeName(c.state));
    KLog::setSharedLog(nullptr);
    std::atomic<KLog *> made{nullptr};
    std::thread maker([&made] { made = KLog::sharedLog(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!made && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!made) {
      maker.detach();
      FAIL() << "making the shared log hangs";
    }
    maker.join();
    EXPECT_EQ(KLog::sharedLog(), made.load()) << "made once";
    EXPECT_FALSE(made.load()->filesOpen());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere"))) << "written through the link";
    KLog::setSharedLog(nullptr);
    delete made.load();
  }
  qInstallMessageHandler(original);
  KLog::setSharedLog(before);
  qputenv("XDG_RUNTIME_DIR", savedRuntime);
  qputenv("XDG_STATE_HOME", savedState);
  EXPECT_TRUE(g_terminal.filter("no log folder").size() == 1) << g_terminal.join('\n').toStdString();
  EXPECT_TRUE(g_terminal.filter("at_write.log").size() == 1) << g_terminal.join('\n').toStdString();
}
