// A message list that cannot be read reaches the user as one notice per file and kind.
#include "ListFileNotices.h"
#include "ListFile.h"
#include "ModalQuestions.h"
#include "Plist.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ListFileNotices, AListThatCannotBeReadIsToldOnceAndNamesWhereItWasKept) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("SmsList_PC.plist"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><plist><dict><key>InBox</key><array>"); // cut short
  }
  ScriptedAnswers answers;
  ListFileNotices::install();
  QVariantMap dict;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(ListFile::read(path, &dict), ListFile::ReadState::Damaged);
  QCoreApplication::processEvents();
  ASSERT_EQ(answers.asked().size(), 1);
  EXPECT_TRUE(answers.asked().at(0).message.contains(QStringLiteral("SmsList_PC.plist")));

  // The next write moves it aside: the user learns where it is.
  ASSERT_TRUE(ListFile::update(path, [](QVariantMap &d) {
    d.insert(QStringLiteral("InBox"), QVariantList());
    return true;
  }));
  QCoreApplication::processEvents();
  ASSERT_EQ(answers.asked().size(), 2);
  EXPECT_TRUE(answers.asked().at(1).message.contains(ListFile::lastSetAsidePath()));

  // A list past any size the program reads is left in place, and said so.
  const QString huge = dir.filePath(QStringLiteral("SmsList_ME.plist"));
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(1) << 31));
  }
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(ListFile::read(huge, &dict), ListFile::ReadState::TooLarge);
  QCoreApplication::processEvents();
  ASSERT_EQ(answers.asked().size(), 3);
  EXPECT_TRUE(answers.asked().at(2).message.contains(QStringLiteral("too large")));
  ListFileNotices::uninstall();
}

// A list set aside may read whole after all (a read cut short): its notice takes it back, the
// messages stored meanwhile kept; a copy that does not read is said so and left where it is.
TEST(ListFileNotices, AListSetAsideIsTakenBackFromItsNoticeOrToldWhyNot) {
  const auto element = [](const char *text) {
    return QVariantMap{{QStringLiteral("text"), QString::fromLatin1(text)}};
  };
  struct Case {
    const char *name;
    bool copyReads;
  };
  for (const Case &c : {Case{"the copy reads", true}, Case{"the copy is damaged", false}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SmsList_PC.plist"));
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("<?xml version=\"1.0\"?><plist><dict><key>InBox</key><array>"); // cut short
    }
    // The first answer takes the list back; the notices after it are read.
    ScriptedAnswers answers(QList<int>{0});
    ListFileNotices::install();
    // The next write sets the list aside and starts a new one with a message come since.
    ASSERT_TRUE(ListFile::update(path, [&](QVariantMap &d) {
      d.insert(QStringLiteral("InBox"), QVariantList{element("come since")});
      return true;
    }));
    const QString kept = ListFile::lastSetAsidePath();
    ASSERT_FALSE(kept.isEmpty());
    // What a read cut short leaves: a copy that reads whole.
    if (c.copyReads) {
      ASSERT_TRUE(Plist::writeFile(
          kept, QVariantMap{{QStringLiteral("InBox"), QVariantList{element("old 1"), element("old 2")}},
                            {QStringLiteral("DraftBox"), QVariantList{element("draft")}}}));
    }
    ASSERT_TRUE(testsupport::waitUntil([&] {
      QCoreApplication::processEvents();
      return answers.asked().size() >= 2;
    }));
    EXPECT_EQ(answers.asked().at(0).alternateButton, QStringLiteral("Take Back"));
    const QString told = answers.asked().at(1).message;
    QVariantMap dict;
    ASSERT_EQ(ListFile::read(path, &dict), ListFile::ReadState::Read);
    if (c.copyReads) {
      EXPECT_TRUE(told.contains(QStringLiteral("3 messages"))) << told.toStdString();
      // The arrivals' box keeps the newest in front; the kept copy is gone.
      EXPECT_EQ(dict.value(QStringLiteral("InBox")).toList(),
                (QVariantList{element("come since"), element("old 1"), element("old 2")}));
      EXPECT_EQ(dict.value(QStringLiteral("DraftBox")).toList(), QVariantList{element("draft")});
      EXPECT_FALSE(QFile::exists(kept));
    } else {
      EXPECT_TRUE(told.contains(QStringLiteral("cannot be read either"))) << told.toStdString();
      EXPECT_EQ(dict.value(QStringLiteral("InBox")).toList(), QVariantList{element("come since")});
      EXPECT_TRUE(QFile::exists(kept));
    }
    ListFileNotices::uninstall();
  }
}

} // namespace
