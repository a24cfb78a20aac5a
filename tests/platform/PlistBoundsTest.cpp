// What a property list may cost to read: its values may take no more than the program's own form
// of a list that size takes, whatever shape the file has and whichever reader takes it; a list
// that asks for more, or whose read never ended, is set aside.
#include "ListFile.h"
#include "Plist.h"
#include "PlistList.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray be(quint64 v, int bytes) {
  QByteArray b(bytes, '\0');
  for (int k = bytes - 1; k >= 0; --k, v >>= 8)
    b[k] = char(v & 0xFF);
  return b;
}

// A binary list of `objects` (each its marker and content, references one byte wide), the first
// the root.
QByteArray binaryList(const QList<QByteArray> &objects) {
  QByteArray out = "bplist00";
  QList<quint64> offsets;
  for (const QByteArray &o : objects) {
    offsets << quint64(out.size());
    out += o;
  }
  const quint64 table = quint64(out.size());
  for (quint64 o : offsets)
    out += be(o, 4);
  return out + QByteArray(6, '\0') + char(4) + char(1) + be(quint64(objects.size()), 8) + be(0, 8) + be(table, 8);
}

// An array that refers `count` times to one data object of `size` bytes.
QByteArray sharedData(int count, int size) {
  return binaryList({char(0xAF) + QByteArray("\x11") + be(quint64(count), 2) + QByteArray(count, '\x01'),
                     char(0x4F) + QByteArray("\x12") + be(quint64(size), 4) + QByteArray(size, 'd')});
}

// `levels` arrays, each referring twice to the next, the last holding a string: 2^levels strings.
QByteArray sharedArrays(int levels) {
  QList<QByteArray> objects;
  for (int i = 0; i < levels; ++i)
    objects << QByteArray("\xA2") + char(i + 1) + char(i + 1);
  objects << QByteArray("\x51x");
  return binaryList(objects);
}

long statusKb(const char *key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(strlen(key))).trimmed().split(' ').first().toLong();
  return -1;
}

// How far the resident memory of this process rose above where it stood while `f` ran, in MiB;
// -1 where the peak cannot be reset.
template <typename F> qint64 peakRiseMiB(F &&f) {
  QFile reset(QStringLiteral("/proc/self/clear_refs"));
  if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
    return -1;
  reset.close();
  const long before = statusKb("VmRSS:");
  f();
  return (statusKb("VmHWM:") - before) / 1024;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString keptBeside(const QString &path) {
  const QFileInfo info(path);
  const QStringList kept = info.dir().entryList({info.fileName() + ".damaged-*"}, QDir::Files);
  return kept.size() == 1 ? info.dir().filePath(kept.first()) : QString();
}

// A 1 MB file that refers 20,000 times to one 1 MB data object asked libplist for 20 GB; 22
// levels of arrays referring twice to the next, in a few hundred bytes, for 650 MB. Each is
// refused from its bytes, within a few megabytes, wherever it is read; a list is set aside, with
// its bytes, and told of; a settings file or an import just does not read.
TEST(PlistBounds, SharedReferencesAreRefusedByWhatTheyExpandTo) {
  struct Case {
    const char *name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"one data object 20,000 times", sharedData(20000, 1000000)},
      {"arrays twice shared 22 deep", sharedArrays(21)},
  };
  QTemporaryDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QVariant out;
    Plist::Parsed parsed = Plist::Parsed::Read;
    const qint64 rise = peakRiseMiB([&] { parsed = Plist::parseData(QByteArray(c.bytes), &out); });
    EXPECT_EQ(parsed, Plist::Parsed::TooCostly);
    EXPECT_FALSE(out.isValid());
    if (rise >= 0) {
      EXPECT_LT(rise, 64) << "MiB";
    }
    std::printf("  %s: %lld bytes refused, memory rose %lld MiB\n", c.name, qint64(c.bytes.size()), rise);

    // As the settings file, or a phonebook to import.
    const QString settings = dir.filePath("settings.plist");
    ASSERT_TRUE(writeFile(settings, c.bytes));
    QVariantMap dict;
    EXPECT_FALSE(Plist::readDictionary(settings, &dict));
    EXPECT_FALSE(Plist::fromData(c.bytes, &out));

    // As a list of the program's (the call log, the reports box), and as a message list.
    const QString log = dir.filePath("calls.plist");
    ASSERT_TRUE(writeFile(log, c.bytes));
    QString keptAs;
    EXPECT_EQ(Plist::readList(log, &out, &keptAs), Plist::ListRead::Damaged);
    EXPECT_FALSE(QFile::exists(log));
    ASSERT_EQ(keptAs, keptBeside(log));
    QFile kept(keptAs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == c.bytes) << "kept whole";
    QFile::remove(keptAs);

    const QString messages = dir.filePath("sms.plist");
    ASSERT_TRUE(writeFile(messages, c.bytes));
    QStringList told;
    ListFile::setReportHandler([&](const QString &path, ListFile::ReadState state, const QString &aside) {
      told << path + (state == ListFile::ReadState::Damaged ? " damaged, kept as " : " ? ") + aside;
    });
    QVariantMap boxes{{"InBox", QVariantList{1}}};
    EXPECT_EQ(ListFile::read(messages, &boxes), ListFile::ReadState::Damaged);
    ListFile::setReportHandler({});
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(QFile::exists(messages));
    const QString aside = keptBeside(messages);
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_EQ(told, QStringList{messages + " damaged, kept as " + aside});
    EXPECT_EQ(ListFile::lastSetAsidePath(), aside);
    QFile::remove(aside);
    EXPECT_FALSE(QFile::exists(messages + ".reading")) << "no mark is left behind";
  }
}

// A binary list that shares its keys and values as binary writers do costs some 100 times its
// bytes and is read: the bound is on what a file expands to, not on how it packs.
TEST(PlistBounds, ABinaryListSharingKeysAndValuesIsRead) {
  plist_t array = plist_new_array();
  for (int i = 0; i < 50000; ++i) {
    plist_t record = plist_new_dict();
    plist_dict_set_item(record, "mobilephone", plist_new_string("+15550001"));
    plist_dict_set_item(record, "stat", plist_new_uint(uint64_t(i % 3)));
    plist_dict_set_item(record, "read", plist_new_bool(i % 2));
    plist_array_append_item(array, record);
  }
  char *bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(array, &bin, &length);
  plist_free(array);
  const QByteArray bytes(bin, qsizetype(length));
  free(bin);
  QVariant out;
  ASSERT_EQ(Plist::parseData(QByteArray(bytes), &out), Plist::Parsed::Read);
  ASSERT_EQ(out.toList().size(), 50000);
  EXPECT_EQ(out.toList().last().toMap().value("mobilephone").toString(), "+15550001");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizer = true;
#else
constexpr bool kSanitizer = false;
#endif
#else
constexpr bool kSanitizer = false;
#endif

// 1.07 GB of "<true />", which libplist reads and the quick reader leaves to it, asked for 16 GB
// and ended in SIGSEGV at every start. It is refused from the walk over its bytes, set aside,
// and the read takes no more than the bytes themselves and a little. (The sanitizer build, which
// walks ten times slower, reads a quarter of it: the same shape, refused the same way.)
TEST(PlistBounds, AHugeListThatLibplistWouldSwellIsSetAsideWithinItsBytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("sms.plist");
  const int chunks = kSanitizer ? 1815 / 4 : 1815; // of 65,536 "<true />\n", 9 bytes each
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>InBox</key>\n<array>\n");
    const QByteArray chunk = QByteArray("<true />\n").repeated(1 << 16);
    for (int written = 0; written < chunks; ++written)
      ASSERT_EQ(f.write(chunk), chunk.size());
    f.write("</array>\n</dict>\n</plist>\n");
  }
  const qint64 size = QFileInfo(path).size();
  ASSERT_GT(size, kSanitizer ? 267'000'000 : 1'070'000'000);
  ASSERT_LE(size, qint64(1) << 30) << "within the largest list read";
  QVariantMap boxes;
  ListFile::ReadState state = ListFile::ReadState::Read;
  const qint64 rise = peakRiseMiB([&] { state = ListFile::read(path, &boxes); });
  EXPECT_EQ(state, ListFile::ReadState::Damaged);
  EXPECT_FALSE(QFile::exists(path));
  const QString aside = keptBeside(path);
  ASSERT_FALSE(aside.isEmpty());
  EXPECT_EQ(QFileInfo(aside).size(), size);
  if (rise >= 0) {
    EXPECT_LT(rise, size / (1 << 20) + 64) << "MiB";
  }
  std::printf("  %lld bytes refused, memory rose %lld MiB\n", size, rise);
}

// The quick reader takes "<true/>", and a gigabyte of it asked for some 9 GB of values and ended
// the program with std::bad_alloc at every start. It makes its values within the same bound as
// libplist's (lowered here so that a small file shows it): such a list is refused, set aside with
// its bytes, whether the reader walks a large text first or makes the values as it goes, while a
// list of messages of the same size, in the program's own form, reads as ever.
TEST(PlistBounds, AListOfBooleansIsRefusedByTheQuickReaderWithinTheBound) {
  QTemporaryDir dir;
  const QString path = dir.filePath("sms.plist");
  const qint64 leastBefore = Plist::detail::setLeastCostBound(1 << 20);
  const qsizetype letGoBefore = Plist::detail::setLetGoFrom(qsizetype(16) << 20);
  const auto restore = qScopeGuard([&] {
    Plist::detail::setLeastCostBound(leastBefore);
    Plist::detail::setLetGoFrom(letGoBefore);
  });
  const QByteArray booleans =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>InBox</key>\n<array>\n" +
      QByteArray("<true/>\n").repeated(1 << 18) + "</array>\n</dict>\n</plist>\n";
  QVariantList inBox;
  for (int i = 0; i < 10000; ++i)
    inBox << QVariantMap{
        {"concatSmsFlag", false},
        {"smsInfo", QVariantMap{{"mobilephone", QStringLiteral("+1555%1").arg(i % 1000, 7, 10, QLatin1Char('0'))},
                                {"messagetext", QStringLiteral("Bus number %1 leaves at seven").arg(i)},
                                {"stat", 1}}}};
  const QByteArray messages = Plist::toXml(QVariantMap{{"InBox", inBox}});
  ASSERT_GT(messages.size(), booleans.size()) << "the messages are no smaller a list";
  {
    QVariant quick;
    ASSERT_TRUE(Plist::detail::readXmlQuickly(booleans, &quick)) << "a shape the quick reader takes";
  }
  for (const bool walkedFirst : {false, true}) {
    SCOPED_TRACE(walkedFirst ? "walked first" : "made as it goes");
    Plist::detail::setLetGoFrom(walkedFirst ? 4096 : qsizetype(1) << 30);
    ASSERT_TRUE(writeFile(path, booleans));
    QVariantMap boxes;
    EXPECT_EQ(ListFile::read(path, &boxes), ListFile::ReadState::Damaged);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    const QString aside = keptBeside(path);
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_EQ(QFileInfo(aside).size(), booleans.size());
    ASSERT_TRUE(QFile::remove(aside));

    QVariant out;
    EXPECT_EQ(Plist::parseData(QByteArray(booleans), &out), Plist::Parsed::TooCostly);

    ASSERT_TRUE(writeFile(path, messages));
    EXPECT_EQ(ListFile::read(path, &boxes), ListFile::ReadState::Read);
    EXPECT_EQ(boxes.value("InBox").toList().size(), inBox.size());
    EXPECT_TRUE(keptBeside(path).isEmpty());
  }
}

void killedMidParse() {
  ::raise(SIGKILL);
}

int parses = 0;
void countParse() {
  ++parses;
}

// A read that never ends (the process crashed in the parse, or was killed for its memory, or the
// power went) leaves its mark. One such read says nothing of the list: the next read reads it
// again, whole. Only a list whose reads end so twice in a row is set aside unparsed, so no start
// meets it a third time. A read going on elsewhere at the same time is no such read, and a file
// put in the list's place since is read as ever.
TEST(PlistBounds, AListIsSetAsideOnlyWhenItsReadsWereCutOffTwiceInARow) {
  QTemporaryDir dir;
  const QString path = dir.filePath("calls.plist");
  const QByteArray list = Plist::toXml(QVariantList{QVariantMap{{"number", "+15550001"}}});
  const auto cutRead = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      Plist::detail::setWhileParsingList(killedMidParse);
      QVariant out;
      Plist::readList(path, &out);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  };
  const auto readsWhole = [&] {
    QVariant out;
    return Plist::readList(path, &out) == Plist::ListRead::Read &&
           out.toList().value(0).toMap().value("number").toString() == "+15550001";
  };
  ASSERT_TRUE(writeFile(path, list));
  ASSERT_TRUE(cutRead());
  EXPECT_TRUE(QFile::exists(path + ".reading"));

  // Once cut: read again, whole, and the mark goes with that read.
  EXPECT_TRUE(readsWhole());
  EXPECT_FALSE(QFile::exists(path + ".reading"));
  EXPECT_TRUE(keptBeside(path).isEmpty());

  // Cut, read, cut again: not in a row.
  ASSERT_TRUE(cutRead());
  EXPECT_TRUE(readsWhole());
  ASSERT_TRUE(cutRead());
  EXPECT_TRUE(readsWhole());
  EXPECT_TRUE(keptBeside(path).isEmpty());

  // Someone reads it now: the mark is theirs, nothing to count or set aside.
  ASSERT_TRUE(cutRead());
  ASSERT_TRUE(cutRead());
  {
    const int held = ::open(QFile::encodeName(path + ".reading").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_SH), 0);
    EXPECT_TRUE(readsWhole());
    EXPECT_TRUE(QFile::exists(path + ".reading")) << "the other read is not over";
    // That read ends, the last one, and takes the mark away as every read does.
    ASSERT_TRUE(QFile::remove(path + ".reading"));
    ::close(held);
  }

  // Twice in a row: set aside, not parsed a third time.
  ASSERT_TRUE(cutRead());
  ASSERT_TRUE(cutRead());
  parses = 0;
  Plist::detail::setWhileParsingList(countParse);
  QVariant out;
  QString keptAs;
  EXPECT_EQ(Plist::readList(path, &out, &keptAs), Plist::ListRead::Damaged);
  EXPECT_EQ(parses, 0) << "not parsed again";
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(QFile::exists(path + ".reading"));
  ASSERT_EQ(keptAs, keptBeside(path));
  QFile kept(keptAs);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_TRUE(kept.readAll() == list);
  Plist::detail::setWhileParsingList(nullptr);
  ASSERT_TRUE(QFile::remove(keptAs));

  // A mark an older program left (the file's name alone) counts as one cut read.
  ASSERT_TRUE(writeFile(path, list));
  ASSERT_TRUE(cutRead());
  ASSERT_TRUE(cutRead());
  {
    QFile mark(path + ".reading");
    ASSERT_TRUE(mark.open(QIODevice::ReadWrite));
    const QByteArray text = mark.readAll();
    ASSERT_TRUE(text.endsWith("\ncut 1\n")) << text.constData();
    ASSERT_TRUE(mark.resize(0) && mark.seek(0) && mark.write(text.left(text.indexOf('\n') + 1)) > 0);
  }
  EXPECT_TRUE(readsWhole());
  EXPECT_TRUE(keptBeside(path).isEmpty());

  // Marks left by cut reads of an earlier file do not touch the one in its place now.
  ASSERT_TRUE(cutRead());
  ASSERT_TRUE(cutRead());
  ASSERT_TRUE(Plist::writeFile(path, QVariantList{QVariantMap{{"number", "+15550002"}}}));
  EXPECT_EQ(Plist::readList(path, &out), Plist::ListRead::Read);
  EXPECT_EQ(out.toList().value(0).toMap().value("number").toString(), "+15550002");
  EXPECT_FALSE(QFile::exists(path + ".reading"));
}

// The child's side of a read ended from outside: the point the read stops at, and the pipes to
// and from the test.
int g_stopAt = -1;
int g_toTest = -1;

void stopAtPoint(const QString &, int point) {
  if (point != g_stopAt)
    return;
  const char c = 'p';
  [[maybe_unused]] auto n = ::write(g_toTest, &c, 1);
  for (;;)
    ::pause();
}

void releasedOnSigterm(int) {
  // As the program's handler: the marks go, the main loop is told.
  Plist::releaseListReadMarks();
  const char c = 't';
  [[maybe_unused]] auto n = ::write(g_toTest, &c, 1);
}

// A read that the program's own end cut off (the Quit, SIGTERM as at logout, even SIGTERM followed
// by a kill before the program got to its end) is no damage: at each of ten points of the read of
// a list of 10,000 and of 100,000 messages the next read takes every message and sets nothing
// aside. A crash at the same points still leaves the mark, and the next read reads the list again
// (only reads cut off twice in a row set it aside).
TEST(PlistBounds, AReadTheProgramsEndCutOffIsNoDamage) {
  enum Ending { Quit, Sigterm, SigtermThenKill, Crash };
  const std::pair<Ending, const char *> endings[] = {
      {Quit, "quit"}, {Sigterm, "SIGTERM"}, {SigtermThenKill, "SIGTERM, then a kill"}, {Crash, "a crash"}};
  for (const int count : {10000, kSanitizer ? 20000 : 100000}) {
    QTemporaryDir dir;
    const QString path = dir.filePath("SmsList_PC.plist");
    QVariantList inBox;
    for (int i = 0; i < count; ++i)
      inBox << QVariantMap{{"mobilephone", QStringLiteral("+1555%1").arg(i)},
                           {"content", QStringLiteral("message %1").arg(i)},
                           {"stat", i % 2}};
    ASSERT_TRUE(Plist::writeFile(path, QVariantMap{{"InBox", inBox}}));
    for (int point = 0; point < 10; ++point) {
      for (const auto &[ending, name] : endings) {
        // The long list takes the two endings users meet; the others are the same road.
        if (count > 10000 && ending != Quit && ending != Sigterm)
          continue;
        SCOPED_TRACE(std::to_string(count) + " messages, point " + std::to_string(point) + ", " + name);
        int toTest[2], toChild[2];
        ASSERT_EQ(::pipe(toTest), 0);
        ASSERT_EQ(::pipe(toChild), 0);
        const pid_t child = ::fork();
        if (child == 0) {
          g_stopAt = point;
          g_toTest = toTest[1];
          if (ending != Crash)
            std::signal(SIGTERM, releasedOnSigterm);
          Plist::detail::setListReadPoint(stopAtPoint);
          std::thread([&] {
            QVariant out;
            Plist::readList(path, &out);
          }).detach();
          // The main thread waits for the word to end, as the program's loop does, and ends as
          // the program's main does once its loop is over: the read goes on meanwhile.
          char c = 0;
          while (::read(toChild[0], &c, 1) < 0 && errno == EINTR) {
          }
          Plist::releaseListReadMarks();
          ::_exit(0);
        }
        const auto heard = [&] {
          char c = 0;
          while (::read(toTest[0], &c, 1) < 0 && errno == EINTR) {
          }
          return c;
        };
        ASSERT_EQ(heard(), 'p') << "the read came to its point";
        EXPECT_TRUE(QFile::exists(path + ".reading"));
        switch (ending) {
        case Quit: {
          const char c = 'q';
          ASSERT_EQ(::write(toChild[1], &c, 1), 1);
          break;
        }
        case Sigterm:
          ::kill(child, SIGTERM);
          ASSERT_EQ(heard(), 't');
          ASSERT_EQ(::write(toChild[1], "q", 1), 1);
          break;
        case SigtermThenKill:
          ::kill(child, SIGTERM);
          ASSERT_EQ(heard(), 't');
          ::kill(child, SIGKILL);
          break;
        case Crash:
          // A crash, or a kill for its memory: nothing of the program runs.
          ::kill(child, SIGKILL);
          break;
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        for (int fd : {toTest[0], toTest[1], toChild[0], toChild[1]})
          ::close(fd);
        // The next read: the long list is parsed whole once at its end (what decides is the mark,
        // which goes or stays without a parse).
        EXPECT_EQ(QFile::exists(path + ".reading"), ending == Crash);
        if (count > 10000)
          continue;
        QVariant out;
        QString keptAs;
        const Plist::ListRead read = Plist::readList(path, &out, &keptAs);
        EXPECT_EQ(read, Plist::ListRead::Read);
        EXPECT_EQ(out.toMap().value("InBox").toList().size(), count);
        EXPECT_TRUE(keptAs.isEmpty());
        EXPECT_FALSE(QFile::exists(path + ".reading"));
      }
    }
    QVariant out;
    EXPECT_EQ(Plist::readList(path, &out), Plist::ListRead::Read);
    EXPECT_EQ(out.toMap().value("InBox").toList().size(), count);
    EXPECT_EQ(QDir(dir.path()).entryList({"*.damaged-*"}).size(), 0);
  }
}

void waitUntilAbandoned(const QString &, int point) {
  if (point != g_stopAt)
    return;
  const char c = 'p';
  [[maybe_unused]] auto n = ::write(g_toTest, &c, 1);
  while (!Plist::listReadsAbandoned())
    ::usleep(1000);
}

// At the program's end the reads still under way stop where they are, so that none parses while
// the program's statics are torn down: the read ends at once, reads as unreadable (not damaged),
// and leaves the list, its mark and its folder as they were. The read of a held list and one in
// the middle of its parse, through the list file's own read as the message lists are read.
TEST(PlistBounds, AReadUnderWayAtTheProgramsEndStopsAndLeavesTheListAsItIs) {
  QTemporaryDir dir;
  const QString path = dir.filePath("SmsList_PC.plist");
  QVariantList inBox;
  for (int i = 0; i < 20000; ++i)
    inBox << QVariantMap{{"mobilephone", QStringLiteral("+1555%1").arg(i)},
                         {"content", QStringLiteral("text %1").arg(i)}};
  ASSERT_TRUE(Plist::writeFile(path, QVariantMap{{"InBox", inBox}}));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  file.close();
  for (const int point : {0, 5}) {
    SCOPED_TRACE("point " + std::to_string(point));
    int reached[2], answer[2];
    ASSERT_EQ(::pipe(reached), 0);
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      g_stopAt = point;
      g_toTest = reached[1];
      Plist::detail::setListReadPoint(waitUntilAbandoned);
      QVariantMap out{{"stale", 1}};
      ListFile::ReadState state = ListFile::ReadState::Read;
      std::thread read([&] { state = ListFile::read(path, &out); });
      // The program's loop ends while the read is at its point.
      char c = 0;
      while (::read(reached[0], &c, 1) < 0 && errno == EINTR) {
      }
      Plist::abandonListReads();
      read.join();
      const char told = state == ListFile::ReadState::Unreadable && out.isEmpty() ? 'u' : 'x';
      [[maybe_unused]] auto n = ::write(answer[1], &told, 1);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    char got = 0;
    ASSERT_EQ(::read(answer[0], &got, 1), 1);
    EXPECT_EQ(got, 'u') << "the read did not stop as unreadable with an empty list";
    for (int fd : {reached[0], reached[1], answer[0], answer[1]})
      ::close(fd);
    EXPECT_FALSE(QFile::exists(path + ".reading"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == written) << "the list changed";
    file.close();
    EXPECT_EQ(QDir(dir.path()).entryList({"*.damaged-*"}).size(), 0);
  }
}

} // namespace
