#include "InPlaceRecordFile.h"
#include "Plist.h"
#include "SafeFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QVariant record(int n) {
  return QVariantMap{{"mobilephone", QStringLiteral("555%1").arg(n)}, {"date", QStringLiteral("2026-01-%1").arg(n)}};
}

// A store's list and its file, kept the way the call log and the connection records keep theirs.
// Public: the cases of a table change it through a reference.
class InPlaceRecordFileTest : public ::testing::Test {
public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (int n = 0; n < 5; ++n)
      list_ << record(n);
    writeWhole();
  }
  void writeWhole() {
    const QByteArray document = Plist::toXml(list_);
    ASSERT_TRUE(SafeFile::writeAtomically(path(), document));
    file_.wroteWhole(path(), document, list_.size());
  }
  QString path() const { return dir_.path() + "/list.plist"; }
  void add(int n) {
    list_ << record(n);
    file_.added();
  }
  void remove(const QList<qsizetype> &at) {
    file_.removing(at, list_.size(), [this](qsizetype i) { return list_.at(i); });
    InPlaceRecordFile::removePlaces(list_, at);
  }
  bool saveInPlace() {
    return file_.saveInPlace(path(), [this](qsizetype count) { return list_.mid(list_.size() - count); });
  }
  QVariantList onDisk() const {
    QVariant root;
    EXPECT_TRUE(Plist::readFile(path(), &root));
    return root.toList();
  }
  QByteArray bytes() const {
    QFile f(path());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }

  QTemporaryDir dir_;
  QVariantList list_;
  InPlaceRecordFile file_;
};

// Additions and removals, written and not, in one sequence: after each write the file reads as the
// list, in place (the same file, its earlier bytes where they were), and a removal costs only
// blanks of the record's own length.
TEST_F(InPlaceRecordFileTest, EachChangeIsWrittenWhereItsRecordLiesAndTheFileReadsAsTheList) {
  const quint64 inode = ListFile::identityOf(path()).inode;
  const QByteArray first = bytes();

  add(5);
  add(6);
  ASSERT_TRUE(saveInPlace());
  EXPECT_EQ(onDisk(), list_);
  EXPECT_TRUE(bytes().startsWith(first.left(first.indexOf("</array>"))));

  // One written record in the middle, one written last, and one never written.
  add(7);
  const qint64 sizeBefore = ListFile::identityOf(path()).size;
  remove({1, 6, 7});
  ASSERT_TRUE(saveInPlace());
  EXPECT_EQ(onDisk(), list_);
  EXPECT_EQ(ListFile::identityOf(path()).size, sizeBefore) << "a removal is blanks, and the unwritten record no bytes";

  // Places followed across the removal: the next ones still find their records.
  remove({0});
  add(8);
  remove({3});
  ASSERT_TRUE(saveInPlace());
  EXPECT_EQ(onDisk(), list_);
  EXPECT_EQ(ListFile::identityOf(path()).inode, inode) << "the file was replaced";
  EXPECT_TRUE(file_.isAsLeft(path()));
  EXPECT_FALSE(file_.hasChanges());
}

// Whatever the records' places cannot tell is left to a whole write, the file untouched; once
// written whole, the next change is in place again.
TEST_F(InPlaceRecordFileTest, WhatCannotBeWrittenInPlaceLeavesTheFileToAWholeWrite) {
  struct Case {
    const char *name;
    std::function<void(InPlaceRecordFileTest &)> change;
  };
  const Case cases[] = {
      {"nothing changed", [](InPlaceRecordFileTest &) {}},
      {"the whole list changed",
       [](InPlaceRecordFileTest &t) {
         t.add(5);
         t.list_.removeFirst();
         t.file_.changedWhole();
       }},
      {"another writer changed the file",
       [](InPlaceRecordFileTest &t) {
         ASSERT_TRUE(SafeFile::writeAtomically(t.path(), Plist::toXml(QVariantList{record(9)})));
         t.add(5);
       }},
      {"a read whose places are not known",
       [](InPlaceRecordFileTest &t) {
         t.file_.read(ListFile::identityOf(t.path()), {}, false);
         t.remove({2});
       }},
      {"a file read torn",
       [](InPlaceRecordFileTest &t) {
         t.file_.read(ListFile::identityOf(t.path()), {}, false, true);
         t.add(5);
       }},
      {"a file forgotten",
       [](InPlaceRecordFileTest &t) {
         t.file_.forget();
         t.add(5);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    list_.clear();
    for (int n = 0; n < 5; ++n)
      list_ << record(n);
    writeWhole();
    c.change(*this);
    const QByteArray before = bytes();
    EXPECT_FALSE(saveInPlace());
    EXPECT_EQ(bytes(), before);

    writeWhole();
    add(10);
    remove({0});
    ASSERT_TRUE(saveInPlace());
    EXPECT_EQ(onDisk(), list_);
  }
}

// A writer killed (SIGKILL) at any moment, with records added and taken out a record a time, leaves
// a file that reads whole: every record once, in order, nothing lost that a finished write held.
// Each step adds a record at the end and takes out the oldest; between the two writes of a step
// the file holds both, never neither.
TEST_F(InPlaceRecordFileTest, AWriterKilledAtAnyMomentLosesAndDoublesNothing) {
  const auto numberOf = [](const QVariant &r) { return r.toMap().value("mobilephone").toString().mid(3).toInt(); };
  for (const int killAfter : {1, 7, 40, 150}) {
    SCOPED_TRACE(killAfter);
    list_.clear();
    for (int n = 0; n < 5; ++n)
      list_ << record(n);
    writeWhole();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      // Steps until killed (a bound keeps a lost parent from filling the disk).
      for (int step = 1; step <= 100000; ++step) {
        add(4 + step);
        remove({0});
        if (!saveInPlace())
          ::_exit(1);
        if (::write(pipeFds[1], &step, sizeof step) != sizeof step)
          ::_exit(2);
      }
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    // Killed once it told of `killAfter` finished steps: it is in the middle of a later one.
    int done = 0;
    while (done < killAfter && ::read(pipeFds[0], &done, sizeof done) == sizeof done) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << WEXITSTATUS(status);
    ASSERT_EQ(done, killAfter);

    QVariant root;
    ASSERT_TRUE(Plist::readFile(path(), &root)) << "a kill left the file unreadable";
    const QVariantList held = root.toList();
    // Five records after a whole step, six between its append and its blank; consecutive numbers
    // from at least the step the parent saw finished.
    ASSERT_TRUE(held.size() == 5 || held.size() == 6) << held.size();
    const int first = numberOf(held.first());
    EXPECT_GE(first, killAfter);
    for (qsizetype i = 1; i < held.size(); ++i)
      EXPECT_EQ(numberOf(held.at(i)), first + i) << "lost or doubled at " << i;
  }
}

} // namespace
