// phoneBook.plist takes a group added, deleted or renamed as that group's bytes: the rest of the
// file stays where it lies, and a writer killed at any moment of it leaves every group and contact
// once, the change whole or not at all.
#include "PBFixture.h"
#include "PBPcFile.h"
#include "PBPcRecordFile.h"
#include "PcFileBytes.h"
#include "PcFriendsFixture.h"
#include "Plist.h"
#include "SafeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Named: the test files of this folder are built together.
namespace pcgroupwrite {
namespace {
using namespace pbtest;

// "group: contact=number" for every contact of `groups`, and "group:" for each group itself.
QStringList entriesOf(const QVariantList &groups) {
  QStringList out;
  for (const QVariant &g : groups) {
    const QVariantList list = g.toList();
    const QString group = list.value(0).toMap().value(PBKey::kGroupName).toString();
    out << group + QLatin1Char(':');
    for (const QVariant &c : list.mid(1)) {
      const QVariantMap r = c.toMap();
      out << group + QStringLiteral(": ") + r.value(PBKey::kUserName).toString() + QLatin1Char('=') +
                 r.value(PBKey::kMobilePhone).toString();
    }
  }
  out.sort();
  return out;
}

class PcGroupWrite : public PcFriendsFixture {
public:
  static constexpr int kCount = 200;
  void up() { upFriends(kCount, numberedName); }

  // New Group on the PC side.
  void addGroup() { pb->addGroupCommand(); }
  // The group chosen, Delete Group, Yes.
  void deleteGroup(const QString &group) {
    pb->setCurrentgroup(pb->groupIndexWithName(group));
    pb->deleteGroup();
  }
  void renameGroup(const QString &group, const QString &to) {
    ASSERT_TRUE(pb->renameGroup(pb->groupIndexWithName(group), to));
  }
  // A contact put into the group named.
  void addTo(const QString &group, const QString &n) {
    pb->setCurrentgroup(pb->groupIndexWithName(group));
    addContact(n);
  }
  // What the page holds.
  QStringList shown() const {
    QVariantList groups;
    for (int g = 0; g < pb->sumOfGroupInPC(); ++g) {
      QVariantList list{pb->getPCUserByIndex(g, -1)};
      for (int row = 0; row < pb->sumOfContactInGroup(g); ++row)
        list << pb->getPCUserByIndex(g, row);
      groups << QVariant(list);
    }
    return entriesOf(groups);
  }
  // The file read as a backup with no phonebook running reads it, and as the program reads it at
  // its next start: the same.
  QStringList inFile() {
    const QStringList alone = entriesOf(PBPcFile::read(phoneBookPath()));
    start();
    const QStringList read = shown();
    EXPECT_EQ(alone, read) << "the file read alone";
    return read;
  }
};

// A group added goes into room at the end of the groups (made once, the file copied by the kernel),
// one deleted is blanked where it lies: the file keeps its place and its length, and every byte
// outside that group. A rename is the two. The next read shows what the page showed.
TEST_F(PcGroupWrite, AGroupAddedOrDeletedWritesThatGroupAlone) {
  up();
  const QString path = phoneBookPath();
  // The first group added makes room at the end of the groups: nothing else in the file changed.
  {
    const QByteArray before = bytesOf(path);
    addGroup();
    const Changed c = changedBetween(before, bytesOf(path));
    EXPECT_TRUE(c.was.trimmed().isEmpty()) << c.was.toStdString();
    EXPECT_EQ(c.now.count("<array>"), 1) << c.now.toStdString();
    EXPECT_EQ(c.now.count("<key>groupname</key>"), 1) << c.now.toStdString();
  }
  const struct {
    const char *what;
    std::function<void(PcGroupWrite &)> change;
    bool blanks;    // the change only blanks bytes
    qsizetype most; // the most bytes it may change; 0: no bound (a whole group's)
  } cases[] = {
      {"another group added", [](PcGroupWrite &t) { t.addGroup(); }, false, 4096},
      {"a contact put into a group just added", [](PcGroupWrite &t) { t.addTo(QStringLiteral("Group 1"), "Ann"); },
       false, 600},
      {"an empty group deleted", [](PcGroupWrite &t) { t.deleteGroup(QStringLiteral("Group 0")); }, true, 4096},
      {"a group of many contacts deleted", [](PcGroupWrite &t) { t.deleteGroup(QStringLiteral("Friends")); }, true, 0},
      {"a group renamed", [](PcGroupWrite &t) { t.renameGroup(QStringLiteral("Work"), QStringLiteral("Job")); }, false,
       0},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    const QByteArray before = bytesOf(path);
    const quint64 inode = inodeOf(path);
    k.change(*this);
    const QByteArray after = bytesOf(path);
    EXPECT_EQ(inodeOf(path), inode) << "written whole";
    EXPECT_EQ(after.size(), before.size());
    const Changed c = changedBetween(before, after);
    if (k.blanks) {
      EXPECT_TRUE(c.now.trimmed().isEmpty()) << c.now.toStdString();
    }
    if (k.most > 0) {
      EXPECT_LE(c.now.size(), k.most);
    }
    EXPECT_EQ(entriesOf(PBPcFile::read(path)), shown());
  }
  const QStringList page = shown();
  EXPECT_TRUE(page.contains(QStringLiteral("Group 1: Ann=0170")));
  EXPECT_TRUE(page.contains(QStringLiteral("Job: Zed=0401")));
  EXPECT_FALSE(page.contains(QStringLiteral("Friends:")));
  EXPECT_EQ(inFile(), page);
  // The page read from the file takes further changes where it lies too.
  pb->selectAtPCSide();
  const quint64 inode = inodeOf(path);
  addTo(QStringLiteral("Job"), QStringLiteral("Bea"));
  deleteGroup(QStringLiteral("Group 1"));
  addGroup();
  EXPECT_EQ(inodeOf(path), inode);
  EXPECT_EQ(inFile(), shown());
}

// A file another writer replaced meanwhile (another copy of the program, a restore) takes the group
// added or deleted as it is now: the other writer's contact stays, and the page shows the file.
TEST_F(PcGroupWrite, AGroupChangeGoesIntoAFileAnotherWriterChanged) {
  const struct {
    const char *what;
    std::function<void(PcGroupWrite &)> change;
    QString present, absent;
  } cases[] = {
      {"a group added", [](PcGroupWrite &t) { t.addGroup(); }, QStringLiteral("Group 0:"), QString()},
      {"a group deleted", [](PcGroupWrite &t) { t.deleteGroup(QStringLiteral("Friends")); }, QString(),
       QStringLiteral("Friends:")},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    up();
    QVariantList groups = PBPcFile::read(phoneBookPath());
    for (QVariant &g : groups) {
      QVariantList list = g.toList();
      if (list.value(0).toMap().value(PBKey::kGroupName).toString() == QStringLiteral("Work"))
        list << contact(QStringLiteral("Other"), QStringLiteral("0999"));
      g = list;
    }
    ASSERT_TRUE(Plist::writeFile(phoneBookPath(), groups));
    k.change(*this);
    QCoreApplication::processEvents();
    const QStringList page = shown();
    EXPECT_TRUE(page.contains(QStringLiteral("Work: Other=0999")));
    if (!k.present.isEmpty()) {
      EXPECT_TRUE(page.contains(k.present));
    }
    if (!k.absent.isEmpty()) {
      EXPECT_FALSE(page.contains(k.absent));
    }
    EXPECT_EQ(inFile(), page);
  }
}

TEST_F(PcGroupWrite, AWriterKilledInAGroupsChangeLeavesItWholeOrNotAtAll) {
  const auto withGroup = [](const QString &group) {
    return [group](QStringList l) {
      l << group + QLatin1Char(':');
      l.sort();
      return l;
    };
  };
  const auto withoutGroup = [](const QString &group) {
    return [group](QStringList l) {
      l.removeIf([&](const QString &s) { return s.startsWith(group + QLatin1Char(':')); });
      return l;
    };
  };
  const struct {
    const char *what;
    std::function<void(PcGroupWrite &)> before; // done whole before the kill
    std::function<void(PcGroupWrite &)> change; // killed in its write
    Cut cut;
    bool copies; // the write copies the file: killed while the copy is written, the change is not in
    std::function<QStringList(QStringList)> after;
  } cases[] = {
      {"a group added into the room, killed with half of it written", [](PcGroupWrite &t) { t.addGroup(); },
       [](PcGroupWrite &t) { t.addGroup(); }, Cut::Half, false, withGroup(QStringLiteral("Group 1"))},
      {"a group added into the room, killed before the sync", [](PcGroupWrite &t) { t.addGroup(); },
       [](PcGroupWrite &t) { t.addGroup(); }, Cut::AllButTheSync, false, withGroup(QStringLiteral("Group 1"))},
      {"a group of many contacts deleted, killed with half of it blanked",
       {},
       [](PcGroupWrite &t) { t.deleteGroup(QStringLiteral("Friends")); },
       Cut::Half,
       false,
       withoutGroup(QStringLiteral("Friends"))},
      {"a group deleted, killed with the bytes named and none written",
       {},
       [](PcGroupWrite &t) { t.deleteGroup(QStringLiteral("Work")); },
       Cut::BeforeAny,
       false,
       withoutGroup(QStringLiteral("Work"))},
      {"a group renamed, killed with the old one half blanked", [](PcGroupWrite &t) { t.addGroup(); },
       [](PcGroupWrite &t) { t.renameGroup(QStringLiteral("Work"), QStringLiteral("Job")); }, Cut::Half, false,
       [](QStringList l) {
         for (QString &s : l)
           if (s.startsWith(QStringLiteral("Work:")))
             s.replace(0, 4, QStringLiteral("Job"));
         l.sort();
         return l;
       }},
      {"the first group added, killed while the file is copied with room",
       {},
       [](PcGroupWrite &t) { t.addGroup(); },
       Cut::BeforeAny,
       true,
       [](QStringList l) { return l; }},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    up();
    if (k.before)
      k.before(*this);
    const QStringList before = inFile();
    ASSERT_EQ(before.count(QStringLiteral("Friends:")), 1);
    up();
    if (k.before)
      k.before(*this);
    pb->selectAtPCSide();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (k.copies)
        SafeFile::setWriteFaultForTesting(exitInsteadOfWriting);
      else
        PBPcRecordFile::setBeforeSpansForTesting(
            [cut = k.cut](int fd, const QList<QPair<qsizetype, QByteArray>> &spans) { writePart(fd, spans, cut); });
      k.change(*this);
      ::_exit(2); // never killed: the change did not take the road it is meant to
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const QStringList now = inFile();
    EXPECT_EQ(now.join(QLatin1Char(' ')).toStdString(), k.after(before).join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(QSet<QString>(now.cbegin(), now.cend()).size(), now.size()) << "an entry is there twice";
    EXPECT_TRUE(QDir(modemList()).entryList({QStringLiteral("phoneBook.plist.damaged-*")}).isEmpty());
  }
}

} // namespace
} // namespace pcgroupwrite
