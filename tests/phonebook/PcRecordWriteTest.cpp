// phoneBook.plist takes a change of one contact as that contact: the rest of the file stays as it
// lies (not rewritten, not moved), and a file another writer changed meanwhile is neither written
// over nor lost: the change goes into it, and the page shows the file as it is.
#include "PBFixture.h"
#include "PBPcFile.h"
#include "PcFileBytes.h"
#include "PcFriendsFixture.h"
#include "Plist.h"
#include "SafeFile.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <cerrno>
#include <sys/stat.h>

namespace {
using namespace pbtest;

// The names of every contact the file holds, each as often as it is there.
QStringList namesInFile(const QString &path) {
  QStringList names;
  for (const QVariant &g : PBPcFile::read(path))
    for (const QVariant &r : g.toList().mid(1))
      names << r.toMap().value(PBKey::kUserName).toString();
  names.sort();
  return names;
}

class PcRecordWrite : public PcFriendsFixture {
public:
  static constexpr int kCount = 300;
  QStringList names;

  // "Friends" of kCount contacts, and "Work" after it in the file; `names` follows each change.
  void up() {
    upFriends(kCount, numberedName);
    for (int i = 1; i <= kCount; ++i)
      names << numberedName(i);
    names << QStringLiteral("Zed");
  }
  void add(const QString &n) {
    addContact(n);
    names << n;
  }
  void edit(const QString &who, const QString &key, const QString &value) {
    editContact(who, key, value);
    if (key == PBKey::kUserName)
      names.replace(names.indexOf(who), value);
  }
  void remove(const QStringList &gone) {
    removeContacts(gone);
    for (const QString &n : gone)
      names.removeOne(n);
  }
  QStringList expected() const {
    QStringList sorted = names;
    sorted.sort();
    return sorted;
  }
};

// Edit, delete and add each write the one contact: the file keeps its place on the disk (not
// replaced), its length, and every byte outside that contact. Only a contact added when its
// group has no room left copies the file, with room for the next.
TEST_F(PcRecordWrite, AChangeOfOneContactWritesThatContactAlone) {
  up();
  const QString path = phoneBookPath();
  // A contact's text is a few hundred bytes; the file holds hundreds of them.
  constexpr qsizetype recordLength = 400;
  // The first contact added makes room at its group's end (the file copied once, nothing else in
  // it changed: the new bytes are the room and the contact).
  {
    const QByteArray before = bytesOf(path);
    add(QStringLiteral("P0150a"));
    const Changed c = changedBetween(before, bytesOf(path));
    EXPECT_TRUE(c.was.trimmed().isEmpty()) << c.was.toStdString();
    EXPECT_EQ(c.now.count("<dict>"), 1) << c.now.toStdString();
    EXPECT_LE(c.now.trimmed().size(), recordLength) << c.now.toStdString();
  }
  const struct {
    const char *what;
    std::function<void(PcRecordWrite &)> change;
    bool blanks; // the contact's bytes become blanks
  } cases[] = {
      {"an edit that keeps the length (another number)",
       [](PcRecordWrite &t) { t.edit(QStringLiteral("P0020"), PBKey::kMobilePhone, QStringLiteral("07000020")); },
       false},
      {"a rename (the name sorts elsewhere)",
       [](PcRecordWrite &t) { t.edit(QStringLiteral("P0030"), PBKey::kUserName, QStringLiteral("Q0030")); }, false},
      {"a delete", [](PcRecordWrite &t) { t.remove({QStringLiteral("P0100")}); }, true},
      {"an add into the room", [](PcRecordWrite &t) { t.add(QStringLiteral("P0200a")); }, false},
      {"an edit that changes the length",
       [](PcRecordWrite &t) { t.edit(QStringLiteral("P0007"), PBKey::kUserName, QStringLiteral("Long name 7")); },
       false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    const QByteArray before = bytesOf(path);
    const quint64 inode = inodeOf(path);
    k.change(*this);
    const QByteArray after = bytesOf(path);
    EXPECT_EQ(inodeOf(path), inode) << "the file was replaced";
    ASSERT_EQ(after.size(), before.size());
    const Changed c = changedBetween(before, after);
    if (std::string(k.what).find("rename") != std::string::npos ||
        std::string(k.what).find("changes the length") != std::string::npos) {
      // The old text blanked, the new one put into the room: two places, each one contact long.
      qsizetype places = 0;
      for (qsizetype i = 0; i < before.size(); ++i)
        if (before.at(i) != after.at(i) && (i == 0 || before.at(i - 1) == after.at(i - 1)))
          ++places;
      EXPECT_GE(places, 2);
      qsizetype differing = 0;
      for (qsizetype i = 0; i < before.size(); ++i)
        differing += before.at(i) != after.at(i);
      EXPECT_LE(differing, 2 * recordLength);
    } else {
      EXPECT_LE(c.now.size(), recordLength) << c.now.toStdString();
    }
    if (k.blanks) {
      EXPECT_TRUE(c.now.trimmed().isEmpty()) << c.now.toStdString();
    }
    EXPECT_EQ(namesInFile(path), expected());
  }
  // Read again (the next start): every contact once, each group in name order as it was shown.
  QStringList shown;
  for (int row = 0; row < pb->sumOfContactInCurrentGroup(); ++row)
    shown << pb->getUserFromCurGroup(row).value(PBKey::kUserName).toString();
  start();
  pb->setCurrentgroup(pb->groupIndexWithName(QStringLiteral("Friends")));
  QStringList read;
  for (int row = 0; row < pb->sumOfContactInCurrentGroup(); ++row)
    read << pb->getUserFromCurGroup(row).value(PBKey::kUserName).toString();
  EXPECT_EQ(read.join(QLatin1Char(' ')).toStdString(), shown.join(QLatin1Char(' ')).toStdString());
}

// A delete of many chosen contacts is one write: their bytes blanked where they lie; the same for
// rows chosen among a search's results.
TEST_F(PcRecordWrite, ADeleteOfAChoiceBlanksEachContactWhereItLies) {
  for (const bool searching : {false, true}) {
    SCOPED_TRACE(searching ? "among a search's results" : "in the group");
    names.clear();
    up();
    const QString path = phoneBookPath();
    const QByteArray before = bytesOf(path);
    const quint64 inode = inodeOf(path);
    QStringList gone;
    if (searching) {
      pb->searchUser(QStringLiteral("P01"));
      ASSERT_TRUE(pb->isSearching());
      QList<int> rows;
      for (int row = 0; row < pb->getCurSearchGroup().size(); row += 7) {
        rows << row;
        gone << pb->getCurSearchGroup().at(row).toMap().value(PBKey::kUserName).toString();
      }
      ASSERT_GE(rows.size(), 10);
      for (const QString &n : std::as_const(gone))
        names.removeOne(n);
      const qsizetype results = pb->getCurSearchGroup().size();
      pb->contactSelectionChanged(rows);
      pb->deleteUser();
      EXPECT_EQ(pb->getCurSearchGroup().size(), results - rows.size());
    } else {
      for (int i = 3; i <= kCount; i += 7)
        gone << numberedName(i);
      remove(gone);
    }
    const QByteArray after = bytesOf(path);
    EXPECT_EQ(inodeOf(path), inode);
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
      if (after.at(i) != before.at(i)) {
        ASSERT_EQ(after.at(i), ' ') << "at " << i;
      }
    }
    EXPECT_EQ(namesInFile(path), expected());
    EXPECT_EQ(pb->sumOfContactInPC(), expected().size());
  }
}

// A large file mostly blanks (a long use's deletes) is written whole at the next change, beside the
// window as every write: it does not grow without end.
TEST_F(PcRecordWrite, AFileMostlyBlanksIsWrittenWholeAtTheNextChange) {
  QVariantList people;
  for (int i = 1; i <= 6000; ++i)
    people << contact(numberedName(i), QStringLiteral("06%1").arg(i, 6, 10, QLatin1Char('0')),
                      {{PBKey::kOfficePhone, ""}, {PBKey::kHomePhone, ""}, {PBKey::kEmail, ""}});
  start({group(QStringLiteral("Friends"), people)});
  pb->selectAtPCSide();
  pb->setCurrentgroup(0);
  const QString path = phoneBookPath();
  const qint64 full = QFileInfo(path).size();
  ASSERT_GT(full, 1024 * 1024);
  QList<int> rows;
  for (int row = 0; row < 3500; ++row)
    rows << row;
  pb->contactSelectionChanged(rows);
  pb->deleteUser();
  EXPECT_EQ(QFileInfo(path).size(), full) << "the deletes blanked where they lie";
  pb->contactSelectionChanged({0});
  pb->deleteUser();
  EXPECT_LT(QFileInfo(path).size(), full / 2);
  EXPECT_FALSE(bytesOf(path).contains("    "));
  EXPECT_EQ(PBPcFile::read(path).value(0).toList().size(), 1 + 6000 - 3501);
}

// Another writer changed the file after it was read (a restore, another copy of the program): the
// user's change goes into the file as that writer left it, nothing of theirs is lost, and the
// page shows the file as it is now.
TEST_F(PcRecordWrite, AFileAnotherWriterChangedIsWrittenIntoAndReadAgain) {
  const struct {
    const char *what;
    bool replaced; // the other writer wrote the file whole
  } cases[] = {{"replaced whole", true}, {"a contact changed where it lies", false}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    names.clear();
    up();
    const QString path = phoneBookPath();
    QVariantList groups;
    groups = PBPcFile::read(path);
    QVariantList friends = groups.at(0).toList();
    ASSERT_EQ(friends.at(0).toMap().value(PBKey::kGroupName).toString(), QStringLiteral("Friends"));
    if (k.replaced) {
      friends.append(contact(QStringLiteral("Other"), QStringLiteral("0999")));
      groups[0] = friends;
      ASSERT_TRUE(Plist::writeFile(path, groups));
    } else {
      // The other writer's edit of P0002, where it lies (same length).
      QByteArray text = bytesOf(path);
      const qsizetype at = text.indexOf("<string>P0002</string>");
      ASSERT_GT(at, 0);
      text.replace(at, 22, "<string>O0002</string>");
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.seek(at));
      ASSERT_EQ(f.write(text.mid(at, 22)), 22);
      f.close();
    }
    const QString theirs = k.replaced ? QStringLiteral("Other") : QStringLiteral("O0002");
    if (k.replaced)
      names << theirs;
    else
      names.replace(names.indexOf(QStringLiteral("P0002")), theirs);
    remove({QStringLiteral("P0100")});
    add(QStringLiteral("P0100a"));
    EXPECT_EQ(namesInFile(path), expected());
    // The page reads the file again once its loop runs.
    ASSERT_TRUE(testsupport::waitUntil([&] {
      QCoreApplication::processEvents();
      return rowOf(theirs) >= 0;
    }));
    EXPECT_EQ(rowOf(QStringLiteral("P0100")), -1);
    EXPECT_GE(rowOf(QStringLiteral("P0100a")), 0);
    EXPECT_EQ(pb->sumOfContactInPC(), expected().size());
  }
}

// As the program runs, a change is written beside the window: the calls return before the disk
// has it, changes made while a write is under way go in together after it, and whoever needs the
// file (the end, a backup) waits for what is on its way.
TEST_F(PcRecordWrite, ChangesWrittenBesideTheWindowAllReachTheFile) {
  PBController::setWritesPcChangesBeside(true);
  const auto reset = qScopeGuard([] { PBController::setWritesPcChangesBeside(false); });
  up();
  const QString path = phoneBookPath();
  remove({QStringLiteral("P0100")});
  edit(QStringLiteral("P0020"), PBKey::kMobilePhone, QStringLiteral("07000020"));
  add(QStringLiteral("P0100a"));
  remove({QStringLiteral("P0200"), QStringLiteral("P0201")});
  EXPECT_FALSE(pb->pcChangesStillUnsaved());
  EXPECT_FALSE(pb->pcChangeBeingWritten());
  EXPECT_EQ(namesInFile(path), expected());
  EXPECT_TRUE(bytesOf(path).contains("<string>07000020</string>"));
  // And once more with the loop left to take the answers as they come.
  edit(QStringLiteral("P0021"), PBKey::kMobilePhone, QStringLiteral("07000021"));
  remove({QStringLiteral("P0101")});
  ASSERT_TRUE(testsupport::waitUntil([&] {
    QCoreApplication::processEvents();
    return !pb->pcChangeBeingWritten();
  }));
  EXPECT_EQ(namesInFile(path), expected());
  EXPECT_TRUE(bytesOf(path).contains("<string>07000021</string>"));
  EXPECT_EQ(answers->asked().size(), 3) << "the delete questions alone";
}

// A disk that refuses the write (full): nothing of the file changes, the user hears it once
// however many changes it refuses, the contacts stay as the page shows them, and the retry
// writes them all, a contact at a time, once the disk takes them.
TEST_F(PcRecordWrite, ARefusedWriteIsToldOnceAndItsChangesWrittenLater) {
  up();
  const QString path = phoneBookPath();
  const QByteArray before = bytesOf(path);
  const quint64 inode = inodeOf(path);
  SafeFile::setWriteFaultForTesting([](qint64) { return ENOSPC; });
  remove({QStringLiteral("P0100")});
  edit(QStringLiteral("P0020"), PBKey::kMobilePhone, QStringLiteral("07000020"));
  remove({QStringLiteral("P0200"), QStringLiteral("P0201")});
  SafeFile::setWriteFaultForTesting(nullptr);
  EXPECT_EQ(bytesOf(path), before);
  EXPECT_EQ(answers->asked().size(), 3) << "two questions to delete and one notice";
  EXPECT_EQ(rowOf(QStringLiteral("P0100")), -1);
  auto *retry = pb->findChild<QTimer *>(QStringLiteral("pcSaveRetry"));
  ASSERT_NE(retry, nullptr);
  ASSERT_TRUE(retry->isActive());
  retry->start(1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return bytesOf(path) != before; }));
  EXPECT_EQ(inodeOf(path), inode) << "written whole";
  EXPECT_EQ(namesInFile(path), expected());
  EXPECT_TRUE(bytesOf(path).contains("<string>07000020</string>"));
}

} // namespace
