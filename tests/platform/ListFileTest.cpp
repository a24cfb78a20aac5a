// List files past any size a settings file has, and lists that cannot be read: a list that
// parses is read whatever its size, and one that cannot be read is never replaced by fewer
// messages.
#include "ListFile.h"
#include "Plist.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct Report {
  QString path;
  ListFile::ReadState state;
  QString keptAs;
};

class ListFiles : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QList<Report> reports;
  void SetUp() override {
    ListFile::setReportHandler([this](const QString &path, ListFile::ReadState state, const QString &keptAs) {
      reports.append({path, state, keptAs});
    });
  }
  void TearDown() override { ListFile::setReportHandler({}); }
  QString path() const { return dir.filePath(QStringLiteral("SmsList_PC.plist")); }
  static bool addOne(QVariantMap &dict) {
    QVariantList box = dict.value(QStringLiteral("InBox")).toList();
    box.append(QVariantMap{{QStringLiteral("messagetext"), QStringLiteral("new")}});
    dict.insert(QStringLiteral("InBox"), box);
    return true;
  }
};

// Past the limit settings files have (32 MiB), a list that parses is still a list: read, and a
// change is written into it rather than into a fresh file.
TEST_F(ListFiles, AListLargerThanTheSettingsLimitIsReadAndKeptWhole) {
  // Two messages of half the settings limit and a little: over it together.
  const QString big(int(SafeFile::kDefaultMaxReadBytes / 2 + 1024), QLatin1Char('x'));
  QVariantList box;
  box << QVariantMap{{QStringLiteral("messagetext"), big}} << QVariantMap{{QStringLiteral("messagetext"), big}};
  ASSERT_TRUE(Plist::writeFile(path(), QVariantMap{{QStringLiteral("InBox"), box}}));
  ASSERT_GT(QFileInfo(path()).size(), SafeFile::kDefaultMaxReadBytes);

  QVariantMap dict;
  EXPECT_EQ(ListFile::read(path(), &dict), ListFile::ReadState::Read);
  EXPECT_EQ(dict.value(QStringLiteral("InBox")).toList().size(), 2);
  ASSERT_TRUE(ListFile::update(path(), addOne));
  EXPECT_EQ(ListFile::read(path(), &dict), ListFile::ReadState::Read);
  EXPECT_EQ(dict.value(QStringLiteral("InBox")).toList().size(), 3);
  EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
  EXPECT_TRUE(reports.isEmpty());
}

// A list past the limit of lists, or one the program may not open, stays where it is with every
// byte; nothing is written in its place, and the program is told.
TEST_F(ListFiles, AListThatCannotBeReadIsKeptInPlaceAndReported) {
  // A sparse file over the limit takes no disk.
  {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(SafeFile::kListMaxReadBytes + 1));
  }
  QVariantMap dict;
  EXPECT_EQ(ListFile::read(path(), &dict), ListFile::ReadState::TooLarge);
  EXPECT_TRUE(dict.isEmpty());
  ListFile::ReadState state = ListFile::ReadState::Read;
  EXPECT_FALSE(ListFile::update(path(), addOne, 5000, &state));
  EXPECT_EQ(state, ListFile::ReadState::TooLarge);
  EXPECT_EQ(QFileInfo(path()).size(), SafeFile::kListMaxReadBytes + 1);
  EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
  ASSERT_EQ(reports.size(), 2);
  EXPECT_EQ(reports.at(0).state, ListFile::ReadState::TooLarge);
  EXPECT_EQ(reports.at(0).path, path());
  EXPECT_TRUE(reports.at(1).keptAs.isEmpty());

  // Unreadable for this user (not for root, who reads anything: then it is simply read).
  const QString locked = dir.filePath(QStringLiteral("SmsList_ME.plist"));
  ASSERT_TRUE(Plist::writeFile(locked, QVariantMap{{QStringLiteral("InBox"), QVariantList{1}}}));
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(ListFile::read(locked, &dict), ListFile::ReadState::Unreadable);
    EXPECT_FALSE(ListFile::update(locked, addOne));
    EXPECT_TRUE(QFileInfo::exists(locked));
  }
}

// A damaged list is moved aside (never over an earlier copy) and the program hears where.
TEST_F(ListFiles, EachDamagedListIsKeptBesideUnderItsOwnName) {
  QStringList kept;
  for (const QByteArray &bytes : {QByteArray("garbage one"), QByteArray("garbage two"), QByteArray()}) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ListFile::ReadState state = ListFile::ReadState::Read;
    ASSERT_TRUE(ListFile::update(path(), addOne, 5000, &state));
    EXPECT_EQ(state, ListFile::ReadState::Damaged);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last().state, ListFile::ReadState::Damaged);
    EXPECT_EQ(reports.last().keptAs, ListFile::lastSetAsidePath());
    QFile aside(ListFile::lastSetAsidePath());
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), bytes);
    kept << ListFile::lastSetAsidePath();
  }
  kept.removeDuplicates();
  EXPECT_EQ(kept.size(), 3);
}

// An arrival put first into the list's text gives the very list a parse, change and write would.
TEST_F(ListFiles, APrependWithoutParsingGivesWhatAParsedUpdateGives) {
  const QVariantMap message{{QStringLiteral("messagetext"), QStringLiteral("fish & <chips> \u00e9")},
                            {QStringLiteral("index"), 7},
                            {QStringLiteral("date"), QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc())}};
  const QVariantList two{QVariantMap{{QStringLiteral("messagetext"), QStringLiteral("one")}},
                         QVariantMap{{QStringLiteral("messagetext"), QStringLiteral("two")}}};
  const struct {
    const char *what;
    QVariant content; // invalid: no file
  } cases[] = {
      {"a box with messages", QVariantMap{{QStringLiteral("InBox"), two}, {QStringLiteral("OutBox"), two}}},
      {"an empty box", QVariantMap{{QStringLiteral("InBox"), QVariantList()}, {QStringLiteral("OutBox"), two}}},
      {"no such box", QVariantMap{{QStringLiteral("OutBox"), two}}},
      {"an empty list", QVariantMap()},
      {"no file", QVariant()},
      // The same key deeper down is not the box.
      {"a nested key of that name",
       QVariantMap{{QStringLiteral("OutBox"), QVariantList{QVariantMap{{QStringLiteral("InBox"), two}}}}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString fast = dir.filePath(QStringLiteral("fast.plist")), slow = dir.filePath(QStringLiteral("slow.plist"));
    QFile::remove(fast);
    QFile::remove(slow);
    if (c.content.isValid()) {
      ASSERT_TRUE(Plist::writeFile(fast, c.content));
      ASSERT_TRUE(Plist::writeFile(slow, c.content));
    }
    ASSERT_TRUE(ListFile::prepend(fast, QStringLiteral("InBox"), message));
    ASSERT_TRUE(ListFile::update(slow, [&](QVariantMap &d) {
      QVariantList box = d.value(QStringLiteral("InBox")).toList();
      box.prepend(message);
      d.insert(QStringLiteral("InBox"), box);
      return true;
    }));
    QVariantMap got, want;
    ASSERT_EQ(ListFile::read(fast, &got), ListFile::ReadState::Read);
    ASSERT_EQ(ListFile::read(slow, &want), ListFile::ReadState::Read);
    EXPECT_EQ(got, want);
    EXPECT_EQ(got.value(QStringLiteral("InBox")).toList().value(0).toMap(), message);

    // Several in one write stand in front in the order given, as a parsed update puts them.
    const QString many = dir.filePath(QStringLiteral("many.plist")), manySlow = dir.filePath(QStringLiteral("m.plist"));
    QFile::remove(many);
    QFile::remove(manySlow);
    if (c.content.isValid()) {
      ASSERT_TRUE(Plist::writeFile(many, c.content));
      ASSERT_TRUE(Plist::writeFile(manySlow, c.content));
    }
    const QVariantList several = QVariantList{message} + two;
    ListFile::PrependWay way = ListFile::PrependWay::Locked;
    ASSERT_TRUE(ListFile::prependAll(many, QStringLiteral("InBox"), several, 5000, &way));
    ASSERT_TRUE(ListFile::update(manySlow, [&](QVariantMap &d) {
      d.insert(QStringLiteral("InBox"), several + d.value(QStringLiteral("InBox")).toList());
      return true;
    }));
    ASSERT_EQ(ListFile::read(many, &got), ListFile::ReadState::Read);
    ASSERT_EQ(ListFile::read(manySlow, &want), ListFile::ReadState::Read);
    EXPECT_EQ(got, want);
    // Written in this module's own layout, the file says it begins with them.
    if (way != ListFile::PrependWay::Parsed) {
      EXPECT_TRUE(ListFile::startsWithAll(many, QStringLiteral("InBox"), several));
      EXPECT_TRUE(ListFile::startsWithAll(many, QStringLiteral("InBox"), several.mid(0, 2)));
    }
    EXPECT_FALSE(ListFile::startsWithAll(many, QStringLiteral("InBox"), two));
  }

  // A list not plainly of this module's writing goes the parsed way: a damaged one is set aside
  // and the message starts a new list; one that parses keeps every message, and reads afterwards.
  const struct {
    QByteArray text;
    qsizetype inBox;
  } others[] = {
      {"<?xml version=\"1.0\"?><plist><dict><key>InBox</key><array><dict>", 1},
      {"<?xml version=\"1.0\"?><plist version=\"1.0\"><!-- a note --><dict><key>InBox</key>"
       "<array><string>old</string></array></dict></plist>",
       2},
      // A key with no value, the box's or another: the reader takes it as not there.
      {"<plist version=\"1.0\"><dict><key>OutBox</key><array><string>old</string></array><key>InBox</key>"
       "</dict></plist>",
       1},
      {"<plist version=\"1.0\"><dict><key>InBox</key><array><string>old</string></array><key>Other</key>"
       "</dict></plist>",
       2},
      {"<plist version=\"1.0\"><dict><key>OutBox</key><array/><key>Other</key></dict></plist>", 1},
      // Markup before the <plist> element: the reader takes the first element it meets as the list.
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE plist x/dict>\t<dict><key>InBox</key><array><string>old</string>"
       "</array></dict>\n<plist version=\"1.0\"><dict><key>InBox</key><array/></dict></plist>",
       2},
      // What the reader leaves out of a key, which then names the box.
      {"<plist version=\"1.0\"><dict><key>\x01InBox</key><array><string>old</string></array></dict></plist>", 2},
      {"<plist version=\"1.0\"><dict><key>In\xEF\xBF\xBF"
       "Box</key><array><string>old</string></array></dict></plist>",
       2},
      // The reader ends the text at a NUL byte: here the list ends with the first </dict.
      {QByteArray("<plist version=\"1.0\"><dict><key>OutBox</key><array><string>a</string></array></dict\0>"
                  "<key>x</key><string>y</string></dict></plist>",
                  130),
       1},
  };
  for (const auto &[text, inBox] : others) {
    SCOPED_TRACE(text.constData());
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    ASSERT_TRUE(ListFile::prepend(path(), QStringLiteral("InBox"), message));
    QVariantMap dict;
    ASSERT_EQ(ListFile::read(path(), &dict), ListFile::ReadState::Read);
    const QVariantList box = dict.value(QStringLiteral("InBox")).toList();
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(box.first().toMap(), message);
    EXPECT_EQ(box.size(), inBox);
  }
  EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}).size(), 1);
}

// A file this module wrote last and nobody changed since takes a message put in front without
// being read past its array's start tag: its rest is copied as it lies. Whichever way a prepend
// goes, the file reads as a parsed update gives it; a file written otherwise, changed by another
// writer since, with a head of another form, or whose record of the last write is lost, is read
// and walked whole.
TEST_F(ListFiles, APrependCopiesTheRestOfAFileThisModuleWroteAndGivesWhatAParsedUpdateGives) {
  const auto message = [](int n) {
    return QVariant(
        QVariantMap{{QStringLiteral("messagetext"), QStringLiteral("text %1 & <b>").arg(n)},
                    {QStringLiteral("date"), QDateTime::fromSecsSinceEpoch(1700000000 + n, QTimeZone::utc())},
                    {QStringLiteral("stat"), n % 2}});
  };
  QVariantList many, two{message(1), message(2)};
  for (int n = 0; n < 3000; ++n)
    many << message(1000 + n);
  const QString key = QStringLiteral("InBox");
  const auto writeRaw = [](const QString &p, const QByteArray &text) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  };
  const auto throughThisModule = [&](const QVariantMap &dict) {
    return [dict](const QString &p) {
      ASSERT_TRUE(ListFile::update(p, [&](QVariantMap &d) {
        d = dict;
        return true;
      }));
    };
  };
  using Way = ListFile::PrependWay;
  const struct {
    const char *what;
    std::function<void(const QString &)> make;
    QList<Way> ways; // of the prepends in turn
  } cases[] = {
      {"written by this module",
       throughThisModule({{key, two}, {QStringLiteral("OutBox"), two}}),
       {Way::Copied, Way::InPlace, Way::InPlace}},
      {"a long box before the InBox",
       throughThisModule({{key, two}, {QStringLiteral("DeletedBox"), many}}),
       {Way::Copied, Way::InPlace}},
      // The box's first element goes where the reader is told, with no room in front yet.
      {"the box not there yet",
       throughThisModule({{QStringLiteral("OutBox"), two}}),
       {Way::Inserted, Way::Copied, Way::InPlace}},
      {"the box written empty",
       throughThisModule({{key, QVariantList()}, {QStringLiteral("OutBox"), two}}),
       {Way::Inserted, Way::Copied, Way::InPlace}},
      {"written by another writer",
       [&](const QString &p) {
         ASSERT_TRUE(Plist::writeFile(p, QVariantMap{{key, two}}));
       },
       {Way::Inserted, Way::InPlace}},
      {"changed by another writer since",
       [&](const QString &p) {
         throughThisModule({{key, two}})(p);
         // The InBox again after the first: the reader takes the last one.
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::ReadOnly));
         QByteArray text = f.readAll();
         f.close();
         text.replace("</dict>\n</plist>", "<key>InBox</key><array><string>last</string></array></dict>\n</plist>");
         writeRaw(p, text);
       },
       {Way::Parsed, Way::Copied}},
      {"a head of another form",
       [&](const QString &p) {
         writeRaw(p, "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n<key>InBox</key>\n<array>\n"
                     "<string>old</string>\n</array>\n</dict>\n</plist>\n");
       },
       {Way::Inserted, Way::InPlace}},
      {"the record of the last write lost",
       [&](const QString &p) {
         throughThisModule({{key, two}})(p);
         QFile lock(p + QStringLiteral(".lock"));
         ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
         lock.resize(0);
       },
       {Way::Inserted, Way::InPlace}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString fast = dir.filePath(QStringLiteral("fast.plist")), slow = dir.filePath(QStringLiteral("slow.plist"));
    for (const QString &p : {fast, slow}) {
      QFile::remove(p);
      QFile::remove(p + QStringLiteral(".lock"));
      c.make(p);
    }
    for (int i = 0; i < c.ways.size(); ++i) {
      const QVariant added = message(500 + i);
      Way way = Way::Parsed;
      const ListFile::Identity before = ListFile::identityOf(fast);
      ASSERT_TRUE(ListFile::prepend(fast, key, added, 5000, &way));
      EXPECT_EQ(way, c.ways.at(i)) << "prepend " << i;
      ASSERT_TRUE(ListFile::update(slow, [&](QVariantMap &d) {
        QVariantList box = d.value(key).toList();
        box.prepend(added);
        d.insert(key, box);
        return true;
      }));
      QVariantMap got, want;
      ASSERT_EQ(ListFile::read(fast, &got), ListFile::ReadState::Read);
      ASSERT_EQ(ListFile::read(slow, &want), ListFile::ReadState::Read);
      EXPECT_EQ(got, want) << "prepend " << i;
      // A reader that holds the file as it was is told where the one element went.
      ListFile::Prepended told;
      if (way == Way::Parsed) {
        EXPECT_FALSE(ListFile::lastPrepend(fast, &told));
        continue;
      }
      ASSERT_TRUE(ListFile::lastPrepend(fast, &told)) << "prepend " << i;
      EXPECT_EQ(told.before, before);
      QFile f(fast);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      ASSERT_TRUE(f.seek(told.at));
      QVariant element;
      const QByteArray text = f.read(told.length);
      ASSERT_TRUE(Plist::fromData("<plist version=\"1.0\">" + text + "</plist>", &element));
      EXPECT_EQ(element, added);
    }
  }
  EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
}

// A message changed in a field is changed in the file's text alone, and the file reads as a
// parsed update of the same change would leave it: at its place, moved by messages put in front
// since, in a file not plainly of this module's writing, or gone.
TEST_F(ListFiles, AReplacedElementReadsAsAParsedUpdateGives) {
  const auto message = [](int n, int stat) {
    return QVariant(QVariantMap{{QStringLiteral("messagetext"), QStringLiteral("text %1 & <b>").arg(n)},
                                {QStringLiteral("stat"), stat},
                                {QStringLiteral("parts"), QVariantList{n, QStringLiteral("p")}}});
  };
  QVariantList inBox, important;
  for (int n = 0; n < 40; ++n)
    inBox << message(n, 0);
  important << message(100, 0) << message(101, 0);
  const QVariantMap original{{QStringLiteral("InBox"), inBox},
                             {QStringLiteral("ImportantBox"), important},
                             {QStringLiteral("OutBox"), QVariantList{message(200, 1)}}};
  const QString key = QStringLiteral("InBox");
  const struct {
    const char *what;
    std::function<void(const QString &)> before; // what happened to the file since it was read
    QList<ListFile::Replacement> changes;
    bool inPlace;
    int found;
  } cases[] = {
      {"at their places", {}, {{3, message(3, 0), message(3, 1)}, {39, message(39, 0), message(39, 1)}}, true, 2},
      {"two messages put in front since",
       [&](const QString &p) {
         ListFile::prepend(p, key, message(300, 0));
         ListFile::prepend(p, key, message(301, 0));
       },
       {{5, message(5, 0), message(5, 1)}, {0, message(0, 0), message(0, 1)}},
       true,
       2},
      {"a note in the file",
       [](const QString &p) {
         QFile f(p);
         f.open(QIODevice::ReadOnly);
         QByteArray text = f.readAll();
         f.close();
         text.replace("<dict>", "<!-- a note --><dict>");
         f.open(QIODevice::WriteOnly | QIODevice::Truncate);
         f.write(text);
       },
       {{7, message(7, 0), message(7, 1)}},
       false,
       1},
      {"far from its place",
       [&](const QString &p) {
         ListFile::update(p, [&](QVariantMap &d) {
           QVariantList box = d.value(key).toList();
           box.remove(0, 20);
           d.insert(key, box);
           return true;
         });
       },
       {{30, message(30, 0), message(30, 1)}},
       false,
       1},
      // Looked for in the whole list before it is taken for gone.
      {"one of two gone", {}, {{2, message(2, 0), message(2, 1)}, {4, message(999, 0), message(999, 1)}}, false, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString fast = dir.filePath(QStringLiteral("fast.plist")), slow = dir.filePath(QStringLiteral("slow.plist"));
    for (const QString &p : {fast, slow}) {
      ASSERT_TRUE(Plist::writeFile(p, original));
      if (c.before)
        c.before(p);
    }
    ListFile::Replaced done;
    ASSERT_TRUE(ListFile::replace(fast, key, c.changes, &done));
    EXPECT_EQ(done.inPlace, c.inPlace);
    EXPECT_EQ(done.found, c.found);
    EXPECT_EQ(done.after, ListFile::identityOf(fast));
    ASSERT_TRUE(ListFile::update(slow, [&](QVariantMap &d) {
      QVariantList box = d.value(key).toList();
      for (const ListFile::Replacement &r : c.changes) {
        const qsizetype at = box.indexOf(r.was);
        if (at >= 0)
          box[at] = r.value;
      }
      d.insert(key, box);
      return true;
    }));
    QVariantMap got, want;
    ASSERT_EQ(ListFile::read(fast, &got), ListFile::ReadState::Read);
    ASSERT_EQ(ListFile::read(slow, &want), ListFile::ReadState::Read);
    EXPECT_EQ(got, want);
    // A message put in front afterwards is still put into the text, and told.
    ASSERT_TRUE(ListFile::prepend(fast, key, message(400, 0)));
    ListFile::Prepended told;
    EXPECT_TRUE(ListFile::lastPrepend(fast, &told));
  }

  // Nothing found: nothing written, and the file as it was.
  const QString p = dir.filePath(QStringLiteral("none.plist"));
  ASSERT_TRUE(Plist::writeFile(p, original));
  const ListFile::Identity before = ListFile::identityOf(p);
  ListFile::Replaced done;
  EXPECT_FALSE(ListFile::replace(p, key, {{1, message(77, 0), message(77, 1)}}, &done));
  EXPECT_EQ(done.found, 0);
  EXPECT_TRUE(done.gone) << "nothing left to change is told apart from a refusal";
  EXPECT_EQ(ListFile::identityOf(p), before);

  // A change in a box before the InBox in the text moves where the InBox's elements begin by
  // what it grew.
  ASSERT_TRUE(Plist::writeFile(p, original));
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray old = f.readAll();
  f.close();
  const qint64 inBoxAt = old.indexOf("<key>InBox</key>");
  ASSERT_GT(inBoxAt, old.indexOf("<key>ImportantBox</key>"));
  const QVariant longer =
      QVariantMap{{QStringLiteral("messagetext"), QStringLiteral("a much longer text than before")}};
  ASSERT_TRUE(ListFile::replace(p, QStringLiteral("ImportantBox"), {{1, message(101, 0), longer}}, &done));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray now = f.readAll();
  EXPECT_EQ(done.moved(inBoxAt), now.indexOf("<key>InBox</key>"));
  EXPECT_EQ(done.moved(0), 0);
}

} // namespace

namespace {

// A change that keeps each element's length (a read mark) is written where the file lies: the
// same file (its inode and size), a new time even for two changes in one tick of the file
// system's clock, and the text a parsed update gives. Whatever wrote the file (the plist writer's
// indented layout, this module's prepends), and a file with another name is written anew,
// leaving that name's file as it was.
TEST_F(ListFiles, AChangeThatKeepsTheLengthIsWrittenWhereTheFileLies) {
  const auto message = [](int n, int stat) {
    return QVariant(QVariantMap{{QStringLiteral("messagetext"), QStringLiteral("text %1 &  <b>\n").arg(n)},
                                {QStringLiteral("date"), QDateTime(QDate(2026, 1, 2), QTime(3, 4), QTimeZone::utc())},
                                {QStringLiteral("stat"), stat},
                                {QStringLiteral("parts"), QVariantList{QVariantMap{{QStringLiteral("stat"), stat}}}}});
  };
  QVariantList inBox;
  for (int n = 0; n < 30; ++n)
    inBox << message(n, 0);
  const QString key = QStringLiteral("InBox");
  const QVariantMap original{{key, inBox}, {QStringLiteral("OutBox"), QVariantList{message(99, 0)}}};
  const struct {
    const char *what;
    std::function<void(const QString &)> write;
    bool otherName;
    ListFile::PrependWay next; // of an element put in front afterwards
  } cases[] = {
      {"indented by the plist writer", [&](const QString &p) { Plist::writeFile(p, original); }, false,
       ListFile::PrependWay::Copied},
      {"with elements this module put in front",
       [&](const QString &p) {
         Plist::writeFile(p, original);
         ListFile::prepend(p, key, message(100, 0));
         ListFile::prepend(p, key, message(101, 0));
       },
       false, ListFile::PrependWay::InPlace},
      // Changed only through a new file of its own: its room is never written into.
      {"with another name", [&](const QString &p) { Plist::writeFile(p, original); }, true,
       ListFile::PrependWay::Copied},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString p = dir.filePath(QStringLiteral("inplace.plist")), link = dir.filePath(QStringLiteral("link.plist"));
    QFile::remove(p);
    QFile::remove(link);
    c.write(p);
    if (c.otherName) {
      ASSERT_EQ(::link(QFile::encodeName(p).constData(), QFile::encodeName(link).constData()), 0);
    }
    QVariantMap want;
    ASSERT_EQ(ListFile::read(p, &want), ListFile::ReadState::Read);
    const ListFile::Identity first = ListFile::identityOf(p);
    ListFile::Identity last = first;
    for (int n : {3, 4}) {
      QVariantList box = want.value(key).toList();
      const qsizetype at = box.indexOf(message(n, 0));
      ASSERT_GE(at, 0);
      ListFile::Replaced done;
      ASSERT_TRUE(ListFile::replace(p, key, {{at, message(n, 0), message(n, 1)}}, &done));
      box[at] = message(n, 1);
      want.insert(key, box);
      EXPECT_TRUE(done.inPlace);
      EXPECT_EQ(done.moved(1000), 1000);
      EXPECT_EQ(done.after, ListFile::identityOf(p));
      EXPECT_NE(done.after, last) << "every change is told by the file's identity";
      EXPECT_EQ(done.after.inode == first.inode, !c.otherName);
      EXPECT_EQ(done.after.size, first.size);
      last = done.after;
    }
    QVariantMap got;
    ASSERT_EQ(ListFile::read(p, &got), ListFile::ReadState::Read);
    EXPECT_EQ(got, want);
    if (c.otherName) {
      QVariantMap linked;
      ASSERT_EQ(ListFile::read(link, &linked), ListFile::ReadState::Read);
      EXPECT_EQ(linked, original);
    }
    // An element put in front afterwards still goes the quick way (into the room the prepends
    // left) and is told.
    ListFile::PrependWay way = ListFile::PrependWay::Parsed;
    ASSERT_TRUE(ListFile::prepend(p, key, message(200, 0), 5000, &way));
    EXPECT_EQ(way, c.next);
    ListFile::Prepended told;
    EXPECT_TRUE(ListFile::lastPrepend(p, &told));
  }
}

QByteArray fileBytes(const QString &p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QVariant longMessage(int n, int length) {
  return QVariantMap{{QStringLiteral("messagetext"), QStringLiteral("%1 ").arg(n) + QString(length, QLatin1Char('x'))},
                     {QStringLiteral("stat"), 0}};
}

// A list whose `key` box holds twenty long messages, written to `path`; the box in `box`.
bool writeLongBox(const QString &path, const QString &key, QVariantList *box) {
  for (int n = 0; n < 20; ++n)
    *box << longMessage(n, 50);
  return ListFile::update(path, [&](QVariantMap &d) {
    d.insert(key, *box);
    return true;
  });
}

// Elements put in front one at a time change the list where it lies: the same file, the same
// size, no byte changed outside the element told, which sits within one page. Only when the room
// in front of the array is used up is the file copied, and the copy leaves room again. Every file on the way reads as a
// parsed update gives.
TEST_F(ListFiles, AnElementPutInFrontGoesIntoTheRoomWhereTheFileLiesUntilItIsUsedUp) {
  const QString key = QStringLiteral("InBox");
  QVariantList box;
  for (int n = 0; n < 2000; ++n)
    box << longMessage(n, 100);
  QVariantMap want{{key, box}, {QStringLiteral("OutBox"), QVariantList{longMessage(9999, 10)}}};
  ASSERT_TRUE(ListFile::update(path(), [&](QVariantMap &d) {
    d = want;
    return true;
  }));
  using Way = ListFile::PrependWay;
  QList<Way> ways;
  int inPlaceRun = 0, shortestRun = 1 << 30;
  qint64 start = -1;
  for (int i = 0; i < 200 && ways.count(Way::Copied) < 3; ++i) {
    const QVariant added = longMessage(5000 + i, 1500);
    const QByteArray was = fileBytes(path());
    const ListFile::Identity before = ListFile::identityOf(path());
    Way way = Way::Parsed;
    ASSERT_TRUE(ListFile::prepend(path(), key, added, 5000, &way)) << i;
    ways << way;
    ListFile::Prepended told;
    ASSERT_TRUE(ListFile::lastPrepend(path(), &told)) << i;
    EXPECT_EQ(told.before, before);
    if (start < 0)
      start = told.start;
    EXPECT_EQ(told.start, start) << "the array starts where it did";
    const QByteArray now = fileBytes(path());
    if (way == Way::InPlace) {
      ++inPlaceRun;
      EXPECT_EQ(ListFile::identityOf(path()).inode, before.inode);
      EXPECT_EQ(now.size(), was.size());
      EXPECT_EQ(told.at / 4096, (told.at + told.length - 1) / 4096) << "within one page";
      EXPECT_EQ(now.left(told.at), was.left(told.at));
      EXPECT_EQ(now.mid(told.at + told.length), was.mid(told.at + told.length));
      EXPECT_EQ(was.mid(told.at, told.length), QByteArray(told.length, ' ')) << "written into blank room";
    } else {
      EXPECT_EQ(way, Way::Copied) << i;
      if (i > 0)
        shortestRun = std::min(shortestRun, inPlaceRun);
      inPlaceRun = 0;
      EXPECT_GE(told.at - told.start, 64 * 1024) << "fresh room in front";
    }
    QVariant element;
    ASSERT_TRUE(Plist::fromData("<plist version=\"1.0\">" + now.mid(told.at, told.length) + "</plist>", &element));
    EXPECT_EQ(element, added);
    box.prepend(added);
    want.insert(key, box);
    QVariantMap got;
    ASSERT_EQ(ListFile::read(path(), &got), ListFile::ReadState::Read);
    ASSERT_EQ(got, want) << i;
  }
  ASSERT_EQ(ways.count(Way::Copied), 3) << "the room is used up and made again";
  EXPECT_EQ(ways.first(), Way::Copied);
  EXPECT_GE(shortestRun, 16) << "a room takes many elements";

  // An element larger than a page (or several filed together) goes there too while it fits.
  Way way = Way::Parsed;
  const QVariant large = longMessage(7000, 6000);
  const ListFile::Identity before = ListFile::identityOf(path());
  ASSERT_TRUE(ListFile::prepend(path(), key, large, 5000, &way));
  EXPECT_EQ(way, Way::InPlace);
  EXPECT_EQ(ListFile::identityOf(path()).inode, before.inode);
  box.prepend(large);
  want.insert(key, box);
  QVariantMap got;
  ASSERT_EQ(ListFile::read(path(), &got), ListFile::ReadState::Read);
  EXPECT_EQ(got, want);
  EXPECT_TRUE(reports.isEmpty());
}

quint64 fnv1a(QByteArrayView bytes) {
  quint64 h = 14695981039346656037ull;
  for (char c : bytes) {
    h ^= quint64(uchar(c));
    h *= 1099511628211ull;
  }
  return h;
}

// The word a writer leaves in the lock file before it writes `element` at `at` of the file `id`.
QByteArray pendingWord(const QString &list, const ListFile::Identity &id, qint64 at, const QByteArray &element) {
  QByteArray word = "pending2 " + QByteArray::number(qint64(id.inode)) + ' ' + QByteArray::number(id.size) + ' ' +
                    QByteArray::number(at) + ' ' + QByteArray::number(element.size()) + ' ' +
                    QByteArray::number(qint64(fnv1a(element))) + ' ' + element.toHex();
  return ListFile::detail::sealedLockLine(list, word);
}

// An element whose writer was cut short while writing it into the room (killed, or the power
// gone with some of its sectors on the disk and some not) is blanked by whoever meets the file
// next, a reader or a writer: the list reads as before it, nothing is set aside as damaged, and
// the arrival, still in its writer's queue, is filed once. One that was written whole stays.
TEST_F(ListFiles, AnElementCutShortInTheRoomIsBlankedAndAWholeOneKept) {
  const QString key = QStringLiteral("InBox");
  const struct {
    const char *what;
    std::function<bool(int sector, int sectors)> written; // which of the element's sectors reached the file
  } cases[] = {
      {"none of it", [](int, int) { return false; }},
      {"its first sector", [](int s, int) { return s == 0; }},
      {"all but its first sector", [](int s, int) { return s > 0; }},
      {"all but its last sector", [](int s, int n) { return s < n - 1; }},
      {"all of it", [](int, int) { return true; }},
  };
  for (const auto &c : cases) {
    for (const bool readerFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (readerFirst ? ", met by a reader" : ", met by a writer"));
      QFile::remove(path());
      QFile::remove(path() + QStringLiteral(".lock"));
      QVariantList box;
      ASSERT_TRUE(writeLongBox(path(), key, &box));
      const QVariant first = longMessage(100, 50), cut = longMessage(101, 1800);
      ListFile::PrependWay way = ListFile::PrependWay::Parsed;
      ASSERT_TRUE(ListFile::prepend(path(), key, first, 5000, &way));
      ASSERT_EQ(way, ListFile::PrependWay::Copied);
      box.prepend(first);
      const QByteArray before = fileBytes(path());
      ASSERT_TRUE(ListFile::prepend(path(), key, cut, 5000, &way));
      ASSERT_EQ(way, ListFile::PrependWay::InPlace);
      ListFile::Prepended told;
      ASSERT_TRUE(ListFile::lastPrepend(path(), &told));
      const QByteArray after = fileBytes(path());
      const QByteArray element = after.mid(told.at, told.length);
      // The file as the cut left it: each 512-byte sector of the element old or new.
      QByteArray torn = after;
      const qint64 firstSector = told.at / 512, lastSector = (told.at + told.length - 1) / 512;
      const int sectors = int(lastSector - firstSector + 1);
      ASSERT_GE(sectors, 3);
      for (int sector = 0; sector < sectors; ++sector) {
        if (c.written(sector, sectors))
          continue;
        const qint64 from = std::max<qint64>(told.at, (firstSector + sector) * 512);
        const qint64 to = std::min<qint64>(told.at + told.length, (firstSector + sector + 1) * 512);
        torn.replace(from, to - from, before.mid(from, to - from));
      }
      const bool whole = torn == after;
      {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)); // in place: the same file
        ASSERT_EQ(f.write(torn), torn.size());
      }
      const ListFile::Identity id = ListFile::identityOf(path());
      const QByteArray word = pendingWord(path(), id, told.at, element);
      {
        QFile lock(path() + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(lock.write(word), word.size());
      }
      QVariantMap want{{key, whole ? QVariantList{cut} + box : box}};
      if (readerFirst) {
        QVariantMap got;
        ASSERT_EQ(ListFile::read(path(), &got), ListFile::ReadState::Read);
        EXPECT_EQ(got, want);
        EXPECT_EQ(ListFile::identityOf(path()).inode, id.inode) << "repaired where it lies";
      }
      // The filer asks before filing again what it may have filed already.
      EXPECT_EQ(ListFile::startsWith(path(), key, cut), whole);
      if (!ListFile::startsWith(path(), key, cut)) {
        ASSERT_TRUE(ListFile::prepend(path(), key, cut));
      }
      QVariantMap got;
      ASSERT_EQ(ListFile::read(path(), &got), ListFile::ReadState::Read);
      const QVariantMap filed{{key, QVariantList{cut} + box}};
      EXPECT_EQ(got, filed) << "filed once";
      EXPECT_TRUE(reports.isEmpty());
      EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
    }
  }
}

// A reader that comes while an element is being written into the room (the writer holds the lock,
// its word says where the bytes go, half of them there) waits for the writer and reads the list
// with the element whole: never the half-written text taken for a damaged list.
TEST_F(ListFiles, AReaderDuringAnInPlaceWriteReadsTheListOnceTheWriterIsDone) {
  const QString key = QStringLiteral("InBox");
  QVariantList box;
  ASSERT_TRUE(writeLongBox(path(), key, &box));
  ASSERT_TRUE(ListFile::prepend(path(), key, longMessage(100, 50)));
  box.prepend(longMessage(100, 50));
  const QByteArray before = fileBytes(path());
  const QVariant added = longMessage(101, 1800);
  ListFile::PrependWay way = ListFile::PrependWay::Parsed;
  ASSERT_TRUE(ListFile::prepend(path(), key, added, 5000, &way));
  ASSERT_EQ(way, ListFile::PrependWay::InPlace);
  ListFile::Prepended told;
  ASSERT_TRUE(ListFile::lastPrepend(path(), &told));
  const QByteArray after = fileBytes(path());
  const QByteArray element = after.mid(told.at, told.length);

  // The writer: the lock held, its word written, the first half of the element in the file.
  const int lockFd = ::open(QFile::encodeName(path() + QStringLiteral(".lock")).constData(), O_RDWR);
  ASSERT_GE(lockFd, 0);
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  const ListFile::Identity id = ListFile::identityOf(path());
  const QByteArray word = pendingWord(path(), id, told.at, element);
  ASSERT_EQ(::pwrite(lockFd, word.constData(), size_t(word.size()), 0), word.size());
  ASSERT_EQ(::ftruncate(lockFd, word.size()), 0);
  const int fd = ::open(QFile::encodeName(path()).constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  const QByteArray blanks = before.mid(told.at, told.length);
  ASSERT_EQ(::pwrite(fd, blanks.constData(), size_t(blanks.size()), told.at), blanks.size());
  ASSERT_EQ(::pwrite(fd, element.constData(), size_t(element.size() / 2), told.at), element.size() / 2);

  QVariantMap got;
  ListFile::ReadState state = ListFile::ReadState::Missing;
  std::thread reader([&] { state = ListFile::read(path(), &got); });
  // The writer ends its write and lets go of the lock.
  ASSERT_EQ(::pwrite(fd, element.constData(), size_t(element.size()), told.at), element.size());
  ::close(fd);
  ASSERT_EQ(::ftruncate(lockFd, 0), 0);
  ::flock(lockFd, LOCK_UN);
  ::close(lockFd);
  reader.join();
  EXPECT_EQ(state, ListFile::ReadState::Read);
  const QVariantMap want{{key, QVariantList{added} + box}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(reports.isEmpty());
}

// A word in the lock file that names bytes which are not its own element (a stale word, a lock
// file copied with another list, an inode number used again) never makes the next writer or reader
// blank what lies there: real records stay, the word goes, and the next arrival is filed in front
// of them all.
TEST_F(ListFiles, AWordNamingBytesNotItsOwnBlanksNoRecord) {
  const QString key = QStringLiteral("InBox");
  const QVariant other = longMessage(102, 1800);
  const struct {
    const char *what;
    int record; // the record whose text the word names
    bool readerFirst;
  } cases[] = {
      {"the first record, met by a writer", 0, false},
      {"a record further in, met by a writer", 5, false},
      {"the first record, met by a reader", 0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path());
    QFile::remove(path() + QStringLiteral(".lock"));
    QVariantList box;
    ASSERT_TRUE(writeLongBox(path(), key, &box));
    const QVariant first = longMessage(100, 50);
    ASSERT_TRUE(ListFile::prepend(path(), key, first));
    box.prepend(first);
    const QByteArray bytes = fileBytes(path());
    // Where the record lies: the word says an element of another message was written there.
    qsizetype at = bytes.indexOf("\n<dict>");
    for (int i = 0; i < c.record; ++i)
      at = bytes.indexOf("<dict>", at + 8);
    ASSERT_GT(at, 0);
    const QByteArray doc = Plist::toXml(other);
    const qsizetype from = doc.indexOf("<dict>"), to = doc.lastIndexOf("</dict>") + 7;
    const QByteArray element = "\n" + doc.mid(from, to - from);
    ASSERT_LT(at + element.size(), bytes.size());
    ASSERT_NE(bytes.mid(at, element.size()), element);
    {
      QFile lock(path() + QStringLiteral(".lock"));
      ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
      const QByteArray word = pendingWord(path(), ListFile::identityOf(path()), at, element);
      ASSERT_EQ(lock.write(word), word.size());
    }
    if (c.readerFirst) {
      QVariantMap got;
      ASSERT_EQ(ListFile::read(path(), &got), ListFile::ReadState::Read);
      EXPECT_EQ(got, (QVariantMap{{key, box}}));
    }
    const QVariant arrival = longMessage(103, 60);
    ASSERT_TRUE(ListFile::prepend(path(), key, arrival));
    QVariantMap got;
    ASSERT_EQ(ListFile::read(path(), &got), ListFile::ReadState::Read);
    EXPECT_EQ(got, (QVariantMap{{key, QVariantList{arrival} + box}}));
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
  }
}

} // namespace
