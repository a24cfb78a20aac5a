// The speed test's log ("LogTest.txt") takes an entry at its end: the lines already there are
// neither read nor written again, however long the log grew, and the file's text stays as it was
// (entries one a line, no line break after the last).
#include "SafeFile.h"
#include "SpeedTestController.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Named: the test files of this folder are built together.
namespace speedtestlogappend {
namespace {

QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct stat statOf(const QString &path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st;
}

int diskFull(qint64) {
  return ENOSPC;
}

class SpeedTestLogAppend : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
  QString path;

  void SetUp() override {
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    path = SpeedTestController::logFilePath();
    ASSERT_TRUE(path.startsWith(dir.path()));
  }
  void TearDown() override {
    SafeFile::setWriteFaultForTesting(nullptr);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
  }
  void put(const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
};

TEST_F(SpeedTestLogAppend, AnEntryGoesToTheEndOfTheLogAsItLies) {
  // Longer than any file the program reads whole by default.
  const QByteArray longLog = QByteArray(33 * 1024 * 1024, 'a') + "\n" + QByteArray(100, 'b');
  const struct {
    const char *what;
    bool exists;
    QByteArray before;
  } cases[] = {
      {"no log yet", false, {}},
      {"an empty log", true, {}},
      {"a log of one entry", true, "01/12/26 03:04:05    first"},
      {"a log longer than 32 MB", true, longLog},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path);
    if (c.exists)
      put(c.before);
    const struct stat was = statOf(path);
    SpeedTestController::appendToLog(QStringLiteral("next entry"));
    const QByteArray after = bytesOf(path);
    const QByteArray added = after.mid(c.before.size());
    EXPECT_TRUE(after.startsWith(c.before)) << "the lines already there changed";
    EXPECT_EQ(added.startsWith('\n'), !c.before.isEmpty()) << added.toStdString();
    EXPECT_TRUE(added.endsWith("    next entry")) << added.toStdString();
    EXPECT_EQ(added.count('\n'), c.before.isEmpty() ? 0 : 1) << added.toStdString();
    EXPECT_LE(added.size(), 40);
    const struct stat now = statOf(path);
    if (c.exists) {
      EXPECT_EQ(now.st_ino, was.st_ino) << "the log was written anew";
    }
    EXPECT_EQ(now.st_mode & 0777, 0600u);
  }
  // Entries one a line, in their order.
  QFile::remove(path);
  for (const char *entry : {"a", "b", "c"})
    SpeedTestController::appendToLog(QString::fromLatin1(entry));
  const QList<QByteArray> lines = bytesOf(path).split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].endsWith("    a") && lines[1].endsWith("    b") && lines[2].endsWith("    c"));
}

// A full disk leaves the log as it was (never half an entry); a FIFO at the log's place never
// holds the writer and is replaced by a log of the entry.
TEST_F(SpeedTestLogAppend, ARefusedWriteOrAFifoLeavesNoHalfEntry) {
  put("01/12/26 03:04:05    first");
  SafeFile::setWriteFaultForTesting(diskFull);
  SpeedTestController::appendToLog(QStringLiteral("lost"));
  SafeFile::setWriteFaultForTesting(nullptr);
  EXPECT_EQ(bytesOf(path), "01/12/26 03:04:05    first");

  QFile::remove(path);
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  SpeedTestController::appendToLog(QStringLiteral("after the fifo"));
  EXPECT_TRUE(S_ISREG(statOf(path).st_mode));
  EXPECT_TRUE(bytesOf(path).endsWith("    after the fifo"));
  EXPECT_FALSE(bytesOf(path).contains('\n'));
}

} // namespace
} // namespace speedtestlogappend
