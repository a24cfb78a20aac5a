// Elements taken out of a list where the file lies, elements put at an array's end, and a change
// written where the file lies that was cut short.
#include "ListFile.h"
#include "Plist.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kIn = QStringLiteral("InBox"), kDeleted = QStringLiteral("DeletedBox"), kOut = QStringLiteral("OutBox");

QVariant msg(int n, int stat = 0, int length = 60) {
  return QVariantMap{
      {QStringLiteral("messagetext"), QStringLiteral("%1 <&> ").arg(n) + QString(length, QLatin1Char('x'))},
      {QStringLiteral("stat"), stat}};
}

QByteArray listBytes(const QString &p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint64 lineSum(QByteArrayView bytes) {
  quint64 h = 14695981039346656037ull;
  for (char c : bytes) {
    h ^= quint64(uchar(c));
    h *= 1099511628211ull;
  }
  return h;
}

class ListFileChanges : public ::testing::Test {
protected:
  QTemporaryDir dir;
  int reports = 0;
  void SetUp() override {
    ListFile::setReportHandler([this](const QString &, ListFile::ReadState, const QString &) { ++reports; });
  }
  void TearDown() override { ListFile::setReportHandler({}); }
  QString path() const { return dir.filePath(QStringLiteral("SmsList_PC.plist")); }
  // A list as the program leaves it: written whole, then arrivals put into the room in front of
  // its InBox.
  QVariantMap writeList(int count) {
    QFile::remove(path());
    QFile::remove(path() + QStringLiteral(".lock"));
    QVariantList inBox;
    for (int n = 0; n < count; ++n)
      inBox << msg(n);
    QVariantMap dict{{kIn, inBox}, {kDeleted, QVariantList{msg(900)}}, {kOut, QVariantList{msg(901)}}};
    EXPECT_TRUE(ListFile::update(path(), [&](QVariantMap &d) {
      d = dict;
      return true;
    }));
    for (int n : {1000, 1001}) {
      EXPECT_TRUE(ListFile::prepend(path(), kIn, msg(n)));
      inBox.prepend(msg(n));
    }
    dict.insert(kIn, inBox);
    return dict;
  }
  QVariantMap readBack() {
    QVariantMap got;
    EXPECT_EQ(ListFile::read(path(), &got), ListFile::ReadState::Read);
    return got;
  }
};

// Messages deleted are blanked where the file lies: the same file and size, the lock held a
// moment, and a fresh read (quick reader or libplist) gives the list without them. Arrivals still
// go into the room in front afterwards.
TEST_F(ListFileChanges, ElementsTakenOutAreBlankedWhereTheFileLies) {
  const struct {
    const char *what;
    QList<qsizetype> gone;     // places in the InBox, as held
    QList<qsizetype> readMark; // places read at the same time
  } cases[] = {
      {"the first, just behind the room", {0}, {}},
      {"one in the middle", {20}, {}},
      {"the last", {41}, {}},
      {"several spread over the box", {1, 7, 8, 30, 41}, {}},
      {"one taken out beside a read mark", {5}, {6}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QVariantMap want = writeList(40);
    QVariantList box = want.value(kIn).toList();
    QList<ListFile::Replacement> changes;
    for (qsizetype at : c.gone)
      changes.append({at, box.at(at), QVariant(), true});
    for (qsizetype at : c.readMark) {
      changes.append({at, box.at(at), msg(at == 6 ? 5 : 0, 1)});
      box[at] = msg(at == 6 ? 5 : 0, 1);
    }
    QList<qsizetype> gone = c.gone;
    std::sort(gone.begin(), gone.end(), std::greater<>());
    for (qsizetype at : gone)
      box.removeAt(at);
    want.insert(kIn, box);
    const ListFile::Identity before = ListFile::identityOf(path());
    ListFile::Replaced done;
    ASSERT_TRUE(ListFile::replace(path(), kIn, changes, &done));
    EXPECT_TRUE(done.inPlace);
    EXPECT_EQ(done.found, changes.size());
    EXPECT_EQ(done.after.inode, before.inode) << "where the file lies";
    EXPECT_EQ(done.after.size, before.size);
    EXPECT_NE(done.after, before);
    EXPECT_EQ(readBack(), want);
    // Read by libplist too: every reader skips the blanks.
    QVariant root;
    ASSERT_TRUE(Plist::fromData(listBytes(path()), &root));
    EXPECT_EQ(root.toMap(), want);

    ListFile::PrependWay way = ListFile::PrependWay::Parsed;
    ASSERT_TRUE(ListFile::prepend(path(), kIn, msg(2000), 5000, &way));
    EXPECT_EQ(way, ListFile::PrependWay::InPlace);
    box.prepend(msg(2000));
    want.insert(kIn, box);
    EXPECT_EQ(readBack(), want);
  }
  EXPECT_EQ(reports, 0);
}

// A list with a second name is changed only through a new file of its own; a message not where it
// was held (others put in front since) is found near its place. Either way the message goes.
TEST_F(ListFileChanges, ElementsTakenOutOfAFileThatCannotBeChangedWhereItLiesGoAsWell) {
  QVariantMap want = writeList(30);
  QVariantList box = want.value(kIn).toList();
  const QString link = dir.filePath(QStringLiteral("other.plist"));
  ASSERT_EQ(::link(QFile::encodeName(path()).constData(), QFile::encodeName(link).constData()), 0);
  const QVariantMap linked = want;
  // Held at 10; two arrivals since put it at 12.
  ASSERT_TRUE(ListFile::prepend(path(), kIn, msg(3000)));
  ASSERT_TRUE(ListFile::prepend(path(), kIn, msg(3001)));
  box.prepend(msg(3000));
  box.prepend(msg(3001));
  ListFile::Replaced done;
  ASSERT_TRUE(ListFile::replace(path(), kIn, {{10, box.at(12), QVariant(), true}}, &done));
  box.removeAt(12);
  want.insert(kIn, box);
  EXPECT_EQ(readBack(), want);
  QVariantMap other;
  ASSERT_EQ(ListFile::read(link, &other), ListFile::ReadState::Read);
  EXPECT_NE(other, want);
}

// Messages moved into another box go to its end with the text before it and the elements written,
// the rest copied as it lies; the InBox's room stays usable (the next arrival goes in place).
TEST_F(ListFileChanges, ElementsPutAtAnArraysEndReadAsAParsedUpdateGives) {
  const struct {
    const char *what;
    QString key;
    std::function<void(QVariantMap &)> prepare;
  } cases[] = {
      {"a box before the InBox", kDeleted, {}},
      {"a box after the InBox", kOut, {}},
      {"an empty box", kDeleted, [](QVariantMap &d) { d.insert(kDeleted, QVariantList()); }},
      {"a box not there yet", QStringLiteral("ImportantBox"), {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QVariantMap want = writeList(25);
    if (c.prepare) {
      c.prepare(want);
      ASSERT_TRUE(ListFile::update(path(), [&](QVariantMap &d) {
        d = want;
        return true;
      }));
      ASSERT_TRUE(ListFile::prepend(path(), kIn, msg(1500)));
      want.insert(kIn, QVariantList{msg(1500)} + want.value(kIn).toList());
    }
    const QVariantList added{msg(4000), msg(4001)};
    ListFile::Replaced done;
    ASSERT_TRUE(ListFile::append(path(), c.key, added, &done));
    EXPECT_EQ(done.found, 2);
    want.insert(c.key, want.value(c.key).toList() + added);
    EXPECT_EQ(readBack(), want);
    // The next ones go into the room left behind them, where the file lies.
    const ListFile::Identity copied = ListFile::identityOf(path());
    ASSERT_TRUE(ListFile::append(path(), c.key, {msg(4002)}, &done));
    EXPECT_EQ(done.after.inode, copied.inode);
    EXPECT_EQ(done.after.size, copied.size);
    want.insert(c.key, want.value(c.key).toList() + QVariantList{msg(4002)});
    EXPECT_EQ(readBack(), want);
    ListFile::PrependWay way = ListFile::PrependWay::Parsed;
    ASSERT_TRUE(ListFile::prepend(path(), kIn, msg(5000), 5000, &way));
    EXPECT_EQ(way, ListFile::PrependWay::InPlace);
    want.insert(kIn, QVariantList{msg(5000)} + want.value(kIn).toList());
    EXPECT_EQ(readBack(), want);
  }
  EXPECT_EQ(reports, 0);
}

// A change written where the file lies (messages blanked, one read) whose writer was killed part
// way: the lock file's word names every span, and whoever meets the file next (a reader or a
// writer) writes them all: the list reads as the change meant, nothing set aside, no message lost.
TEST_F(ListFileChanges, AChangeInPlaceCutShortIsFinishedByTheNextReaderOrWriter) {
  const struct {
    const char *what;
    std::function<bool(qsizetype span, qsizetype spans)> written; // which spans reached the file
    bool halfOfLast;                                              // and half of the next one
  } cases[] = {
      {"none of them", [](qsizetype, qsizetype) { return false; }, false},
      {"the first only, half of the second", [](qsizetype s, qsizetype) { return s == 0; }, true},
      {"all but the last", [](qsizetype s, qsizetype n) { return s < n - 1; }, false},
      {"all of them", [](qsizetype, qsizetype) { return true; }, false},
  };
  for (const auto &c : cases) {
    for (const bool readerFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (readerFirst ? ", met by a reader" : ", met by a writer"));
      QVariantMap want = writeList(30);
      QVariantList box = want.value(kIn).toList();
      const QByteArray before = listBytes(path());
      const QByteArray lockBefore = listBytes(path() + QStringLiteral(".lock"));
      ASSERT_TRUE(ListFile::replace(
          path(), kIn,
          {{3, box.at(3), QVariant(), true}, {9, box.at(9), msg(7, 1)}, {20, box.at(20), QVariant(), true}}));
      const QByteArray after = listBytes(path());
      ASSERT_EQ(after.size(), before.size());
      box[9] = msg(7, 1);
      box.removeAt(20);
      box.removeAt(3);
      want.insert(kIn, box);
      // The spans as the writer names them: every run of bytes it changes.
      QList<QPair<qsizetype, QByteArray>> spans;
      for (qsizetype i = 0; i < after.size();) {
        if (after.at(i) == before.at(i)) {
          ++i;
          continue;
        }
        qsizetype j = i;
        while (j < after.size() && after.at(j) != before.at(j))
          ++j;
        spans.append({i, after.mid(i, j - i)});
        i = j;
      }
      ASSERT_GE(spans.size(), 3);
      QByteArray torn = before;
      for (qsizetype s = 0; s < spans.size(); ++s) {
        if (c.written(s, spans.size()))
          torn.replace(spans.at(s).first, spans.at(s).second.size(), spans.at(s).second);
        else if (c.halfOfLast && s > 0 && c.written(s - 1, spans.size()))
          torn.replace(spans.at(s).first, spans.at(s).second.size() / 2,
                       spans.at(s).second.left(spans.at(s).second.size() / 2));
      }
      {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)); // in place: the same file
        ASSERT_EQ(f.write(torn), torn.size());
      }
      const ListFile::Identity id = ListFile::identityOf(path());
      QByteArray word = "spans1 " + QByteArray::number(id.inode) + ' ' + QByteArray::number(id.size);
      for (const auto &[at, bytes] : spans)
        word += ' ' + QByteArray::number(at) + ':' + bytes.toHex();
      word = ListFile::detail::sealedLockLine(path(), word);
      {
        QFile lock(path() + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(lock.write(word), word.size());
      }
      if (readerFirst) {
        EXPECT_EQ(readBack(), want);
        EXPECT_EQ(ListFile::identityOf(path()).inode, id.inode) << "finished where it lies";
      }
      ASSERT_TRUE(ListFile::prepend(path(), kIn, msg(6000)));
      want.insert(kIn, QVariantList{msg(6000)} + box);
      EXPECT_EQ(readBack(), want);
      EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
      Q_UNUSED(lockBefore);
    }
  }
  EXPECT_EQ(reports, 0);
}

// The lock file's words are applied only when this program left them for this list: a word
// sealed with a plain hash of its text (as anyone can make it), one sealed for another list (a
// lock file copied beside this one), or one whose offsets pass the file's end or any number a
// file has, is left alone: the list reads as it is, nothing rewritten or blanked, nothing set
// aside. (A word with a plain hash once rewrote a message's text, or blanked a whole box.)
TEST_F(ListFileChanges, AForgedWordInTheLockFileIsLeftAlone) {
  const QString other = dir.filePath(QStringLiteral("SmsList_SIM.plist"));
  ASSERT_TRUE(ListFile::update(other, [](QVariantMap &d) {
    d = QVariantMap{{kIn, QVariantList{msg(1)}}};
    return true;
  }));
  const auto plainSum = [](const QByteArray &word) { return word + ' ' + QByteArray::number(lineSum(word)) + '\n'; };
  const auto keyOf = [&](const QString &list) { return listBytes(list + QStringLiteral(".key")); };
  const struct {
    const char *what;
    std::function<QByteArray(const QByteArray &word)> seal;
    std::function<QByteArray(const QByteArray &listText, const ListFile::Identity &id)> word;
  } cases[] = {
      {"a message rewritten, plain hash", plainSum,
       [](const QByteArray &text, const ListFile::Identity &id) {
         const qsizetype at = text.indexOf("3 &lt;&amp;&gt; ");
         return "spans1 " + QByteArray::number(id.inode) + ' ' + QByteArray::number(id.size) + ' ' +
                QByteArray::number(at) + ':' + QByteArray("9").toHex();
       }},
      {"a box blanked, plain hash", plainSum,
       [](const QByteArray &text, const ListFile::Identity &id) {
         const qsizetype from = text.indexOf("<array>"), to = text.indexOf("</array>");
         return "spans1 " + QByteArray::number(id.inode) + ' ' + QByteArray::number(id.size) + ' ' +
                QByteArray::number(from + 7) + ":b" + QByteArray::number(to - from - 7);
       }},
      {"a box blanked, sealed for another list",
       [&](const QByteArray &word) { return ListFile::detail::sealedLockLine(other, word); },
       [](const QByteArray &text, const ListFile::Identity &id) {
         const qsizetype from = text.indexOf("<array>"), to = text.indexOf("</array>");
         return "spans1 " + QByteArray::number(id.inode) + ' ' + QByteArray::number(id.size) + ' ' +
                QByteArray::number(from + 7) + ":b" + QByteArray::number(to - from - 7);
       }},
      {"a message blanked, plain hash", plainSum,
       [](const QByteArray &text, const ListFile::Identity &id) {
         // Bytes that differ from the text only where it has blanks read as an element torn.
         const qsizetype at = text.indexOf("<string>3 &lt;");
         QByteArray element = text.mid(at, 40);
         element.replace(' ', 'Z');
         QByteArray body = QByteArray::number(qint64(id.inode)) + ' ' + QByteArray::number(id.size) + ' ' +
                           QByteArray::number(at) + " 40 " + QByteArray::number(qint64(lineSum(element))) + ' ' +
                           element.toHex();
         return "pending2 " + body;
       }},
      {"an offset past any file, sealed",
       [&](const QByteArray &word) { return ListFile::detail::sealedLockLine(path(), word); },
       [](const QByteArray &, const ListFile::Identity &id) {
         return "spans1 " + QByteArray::number(id.inode) + ' ' + QByteArray::number(id.size) +
                " 9223372036854775800:" + QByteArray("abcdefghijklmnop").toHex();
       }},
      {"an offset past the file's end, sealed",
       [&](const QByteArray &word) { return ListFile::detail::sealedLockLine(path(), word); },
       [](const QByteArray &, const ListFile::Identity &id) {
         return "spans1 " + QByteArray::number(id.inode) + ' ' + QByteArray::number(id.size) + ' ' +
                QByteArray::number(id.size - 2) + ":b4";
       }},
      {"a record past any file, sealed",
       [&](const QByteArray &word) { return ListFile::detail::sealedLockLine(path(), word); },
       [](const QByteArray &, const ListFile::Identity &id) {
         QByteArray word = "prepend2";
         for (qint64 v : {id.size, id.mtimeNs, qint64(id.inode), id.size, id.mtimeNs, qint64(id.inode),
                          qint64(9223372036854775000), qint64(4000), qint64(10), qint64(20)})
           word += ' ' + QByteArray::number(v);
         return word + ' ' + QByteArray("InBox").toHex();
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QVariantMap want = writeList(30);
    ASSERT_FALSE(keyOf(path()).isEmpty()) << "the writer made its key";
    ASSERT_NE(keyOf(path()), keyOf(other));
    const QByteArray before = listBytes(path());
    const ListFile::Identity id = ListFile::identityOf(path());
    const QByteArray word = c.seal(c.word(before, id));
    ASSERT_FALSE(word.isEmpty());
    {
      QFile lock(path() + QStringLiteral(".lock"));
      ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(lock.write(word), word.size());
    }
    EXPECT_EQ(readBack(), want);
    EXPECT_EQ(listBytes(path()), before) << "nothing written";
    ListFile::Prepended last;
    EXPECT_FALSE(ListFile::lastPrepend(path(), &last));
    // A writer under the lock leaves it alone too, and writes as ever.
    ASSERT_TRUE(ListFile::prepend(path(), kIn, msg(6000)));
    QVariantMap grown = want;
    grown.insert(kIn, QVariantList{msg(6000)} + want.value(kIn).toList());
    EXPECT_EQ(readBack(), grown);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
  }
  EXPECT_EQ(reports, 0);
}

// Another writer holding the lock all the while: nothing is written, and the answer says it was
// the lock (the caller tries again rather than reading the list whole).
TEST_F(ListFileChanges, AWriteRefusedForTheLockSaysSo) {
  QVariantMap want = writeList(5);
  const QVariantList box = want.value(kIn).toList();
  const int lockFd = ::open(QFile::encodeName(path() + QStringLiteral(".lock")).constData(), O_RDWR);
  ASSERT_GE(lockFd, 0);
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  const QByteArray before = listBytes(path());
  ListFile::Replaced done;
  EXPECT_FALSE(ListFile::replace(path(), kIn, {{1, box.at(1), QVariant(), true}}, &done, {}, 50));
  EXPECT_TRUE(done.locked);
  ListFile::Replaced appended;
  EXPECT_FALSE(ListFile::append(path(), kDeleted, {msg(1)}, &appended, 50));
  EXPECT_TRUE(appended.locked);
  EXPECT_EQ(listBytes(path()), before);
  ::flock(lockFd, LOCK_UN);
  ::close(lockFd);
  ASSERT_TRUE(ListFile::replace(path(), kIn, {{1, box.at(1), QVariant(), true}}, &done, {}, 50));
  EXPECT_FALSE(done.locked);
}

} // namespace

// A message put into a box kept newest first goes to its place, found by halves: the list reads as
// a parsed insert at that place gives, only a few elements are looked at, and an arrival after it
// still goes into the room in front where the file lies.
TEST_F(ListFileChanges, AnElementPutInOrderGoesToItsPlaceFoundByHalves) {
  // Newest first: a larger "n" stays in front.
  const auto dated = [](int n) { return QVariantMap{{QStringLiteral("n"), n}, {QStringLiteral("messagetext"), "x"}}; };
  const struct {
    const char *what;
    int n;        // the new element's order
    qsizetype at; // where it belongs among 400 .. 1 (step 1) under the two arrivals in front
    bool byText;  // its text put in without a parse
  } cases[] = {
      {"in the middle", 150, 2 + 250, true}, {"next to the last", 1, 2 + 399, true},
      {"behind the last", 0, 2 + 400, true}, {"beside an equal one", 300, 2 + 100, true},
      {"newer than all", 5000, 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path());
    QFile::remove(path() + QStringLiteral(".lock"));
    QVariantList inBox;
    for (int n = 400; n >= 1; --n)
      inBox << dated(n);
    ASSERT_TRUE(ListFile::update(path(), [&](QVariantMap &d) {
      d = {{kIn, inBox}, {kOut, QVariantList{msg(901)}}};
      return true;
    }));
    for (int n : {1001, 1000}) {
      ASSERT_TRUE(ListFile::prepend(path(), kIn, dated(n)));
      inBox.prepend(dated(n));
    }
    int looked = 0;
    const auto newer = [&](const QVariant &e) {
      ++looked;
      return e.toMap().value(QStringLiteral("n")).toInt() > c.n;
    };
    qsizetype place = -1;
    ListFile::PrependWay way = ListFile::PrependWay::Parsed;
    ASSERT_TRUE(ListFile::insertOrdered(path(), kIn, dated(c.n), newer, &place, 5000, &way));
    EXPECT_EQ(place, c.at);
    EXPECT_LE(looked, 10); // log2 of 402, not a walk of the box
    EXPECT_EQ(way == ListFile::PrependWay::Inserted, c.byText);
    inBox.insert(c.at, dated(c.n));
    const QVariantMap want{{kIn, inBox}, {kOut, QVariantList{msg(901)}}};
    EXPECT_EQ(readBack(), want);
    // A reader holding the list as it was finds the one element and its place beside the file;
    // one that takes only elements put in front does not take it for one.
    ListFile::Prepended told;
    ASSERT_TRUE(ListFile::lastInsert(path(), &told));
    EXPECT_EQ(told.place, c.at);
    EXPECT_EQ(ListFile::lastPrepend(path(), &told), c.at == 0);
    const QByteArray text = listBytes(path()).mid(told.at, told.length);
    QVariant element;
    ASSERT_TRUE(text.startsWith("\n<dict>")) << text.constData();
    ASSERT_TRUE(Plist::fromData("<plist version=\"1.0\">" + text + "</plist>", &element));
    EXPECT_EQ(element, dated(c.n));
    ASSERT_TRUE(ListFile::prepend(path(), kIn, dated(2000), 5000, &way));
    EXPECT_EQ(way, ListFile::PrependWay::InPlace);
    inBox.prepend(dated(2000));
    EXPECT_EQ(readBack().value(kIn).toList(), inBox);
  }
  EXPECT_EQ(reports, 0);
}

// Where there is no order to keep, or no text to trust, the element still goes in, at its place.
TEST_F(ListFileChanges, AnElementPutInOrderIntoAnEmptyMissingOrForeignListIsKept) {
  const auto newer = [](const QVariant &e) { return e.toMap().value(QStringLiteral("stat")).toInt() > 5; };
  const struct {
    const char *what;
    QByteArray text; // the file before; empty: none
    QVariantList before;
    qsizetype at;
  } cases[] = {
      {"no file", {}, {}, 0},
      {"a box not there", Plist::toXml(QVariantMap{{kOut, QVariantList{msg(1)}}}), {}, 0},
      {"an empty box", Plist::toXml(QVariantMap{{kIn, QVariantList{}}}), {}, 0},
      {"a list with a comment",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><!-- hand made -->"
       "<dict><key>InBox</key><array><dict><key>stat</key><integer>9</integer></dict>"
       "<dict><key>stat</key><integer>1</integer></dict></array></dict></plist>\n",
       {QVariantMap{{"stat", 9}}, QVariantMap{{"stat", 1}}},
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path());
    QFile::remove(path() + QStringLiteral(".lock"));
    if (!c.text.isEmpty()) {
      QFile f(path());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.text);
    }
    qsizetype place = -1;
    ASSERT_TRUE(ListFile::insertOrdered(path(), kIn, msg(7, 5), newer, &place));
    EXPECT_EQ(place, c.at);
    QVariantList want = c.before;
    want.insert(c.at, msg(7, 5));
    EXPECT_EQ(readBack().value(kIn).toList(), want);
  }
  EXPECT_EQ(reports, 0);
}

// A change of one element of a long list another program wrote (its first change here, when the
// whole text is walked to see that it is plainly a list) holds no more than a few megabytes of
// the file resident: the walk goes over the file mapped, and held every page it passed until the
// write was done (at a million messages, the first read mark raised the memory by the file's
// 842 MB). Each way of changing it, the peak measured from just before it.
TEST_F(ListFileChanges, AChangeOfALongListWrittenElsewhereHoldsLittleOfItResident) {
  constexpr int kCount = 40000; // about 60 MB of text
  QVariantList inBox;
  for (int n = 0; n < kCount; ++n)
    inBox << msg(n, 0, 1400);
  const QByteArray text = Plist::toXml(QVariantMap{{kIn, inBox}, {kOut, QVariantList{msg(901)}}});
  inBox = {};
  const double fileMb = double(text.size()) / (1024.0 * 1024.0);
  const struct Case {
    const char *way;
    std::function<bool(const QString &)> change;
  } cases[] = {
      {"a read mark",
       [](const QString &p) {
         ListFile::Replacement r;
         r.at = 1;
         r.was = msg(1, 0, 1400);
         r.value = msg(1, 1, 1400);
         return ListFile::replace(p, kIn, {r});
       }},
      {"an element put at the end", [](const QString &p) { return ListFile::append(p, kOut, {msg(902)}); }},
      {"an element put in order",
       [](const QString &p) {
         return ListFile::insertOrdered(p, kIn, msg(kCount / 2, 0, 1400), [](const QVariant &) { return true; });
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.way);
    QFile::remove(path());
    QFile::remove(path() + QStringLiteral(".lock"));
    {
      QFile f(path());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_EQ(f.write(text), text.size());
    }
    // The peak from here on: the kernel sets it back to what the process holds now.
    if (!testsupport::resetOwnPeak())
      GTEST_SKIP() << "the kernel does not set the peak back";
    const qint64 before = testsupport::ownStatusKb("VmHWM:");
    ASSERT_TRUE(c.change(path()));
    const double risenMb = double(testsupport::ownStatusKb("VmHWM:") - before) / 1024.0;
    EXPECT_LT(risenMb, fileMb / 4) << "of a file of " << fileMb << " MB";
  }
}
