// A message copied into another PC box lands there as the file held it: none of what the readers
// add to the records they hold (the place, the shown names, a summary to carry the name) goes
// into the file with it. The copy is written beside the window, its text alone put into the list:
// the rest of the file stays as it lies, and the lists the program holds take the copy once.
#include "SmsPcListFixture.h"
#include "SmsRecord.h"
#include "TestSupport.h"

#include <QFile>

namespace {

class SmsCopy : public SmsPcListFixture {
protected:
  // The copies handed over are written and their answers taken.
  void waitForCopies(int box, qsizetype held) {
    ASSERT_TRUE(testsupport::waitUntil([&] {
      service->waitForPcPrepends();
      return sms->pendingPcWriteCount() == 0 && service->pcList(box).size() == held;
    }));
    service->waitForPcPrepends();
    QCoreApplication::processEvents();
  }
  QByteArray fileBytes() const {
    QFile f(pcPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(SmsCopy, ACopyIntoAnotherBoxIsEachRecordAsTheFileHeldIt) {
  const QVariantList inBox = {
      records::single("one part", "+1555", 1),
      records::longMessage({records::part("first ", "+1556", 1, 1), records::part("second", "+1556", 1, 2)}, "+1556", 1,
                           2),
      records::flatDraft("flat", "+1557;", "1"),
      // A full record without a summary: the reader gives it one for the shown name.
      QVariantMap{{"concatSmsFlag", false}, {"smsInfo", records::part("no summary", "+1558", 1)}},
  };
  ASSERT_TRUE(Plist::writeFile(pcPath(), QVariantMap{{"InBox", inBox}, {"ImportantBox", QVariantList{}}}));
  startTab();
  const QVariantList held = service->pcList(InBox);
  ASSERT_EQ(held.size(), inBox.size());
  ASSERT_TRUE(held.at(3).toMap().contains("concatSmsInfo"));

  ASSERT_TRUE(sms->copyMessageArray(held, ImportantBox));
  waitForCopies(ImportantBox, held.size());
  QVariantMap dict;
  ASSERT_EQ(ListFile::read(pcPath(), &dict), ListFile::ReadState::Read);
  const QVariantList copied = dict.value("ImportantBox").toList();
  const QVariantList kept = dict.value("InBox").toList();
  ASSERT_EQ(copied.size(), kept.size());
  for (qsizetype i = 0; i < kept.size(); ++i)
    EXPECT_EQ(copied.at(i).toMap(), kept.at(i).toMap()) << SmsRecord::text(kept.at(i).toMap()).toStdString();
  expectSameAsFreshLoad("copied");
}

// Into a box with room behind its records (left there by the first copy), a copy is written
// where the list lies: the same file, every byte but the copy's the same, and the copy held and
// filed once. The whole list parsed and written again for it went on the main thread.
TEST_F(SmsCopy, ACopyIsWrittenWhereTheListLies) {
  writeList(300, [](int i) { return i % 3 == 0; }, {{"ImportantBox", QVariantList{}}});
  startTab();
  ASSERT_TRUE(sms->copyMessageArray({service->pcList(InBox).at(4)}, ImportantBox));
  waitForCopies(ImportantBox, 1);
  const ListFile::Identity before = ListFile::identityOf(pcPath());
  const QByteArray bytesBefore = fileBytes();
  const QVariantList chosen = {service->pcList(InBox).at(13), service->pcList(InBox).at(200)};
  ASSERT_TRUE(sms->copyMessageArray(chosen, ImportantBox));
  waitForCopies(ImportantBox, 3);
  const ListFile::Identity after = ListFile::identityOf(pcPath());
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.size, before.size);
  // The copies took some of the room's blanks; nothing else moved.
  const QByteArray bytesAfter = fileBytes();
  ASSERT_EQ(bytesAfter.size(), bytesBefore.size());
  qsizetype first = 0, last = bytesAfter.size();
  while (first < last && bytesAfter.at(first) == bytesBefore.at(first))
    ++first;
  while (last > first && bytesAfter.at(last - 1) == bytesBefore.at(last - 1))
    --last;
  EXPECT_TRUE(bytesBefore.mid(first, last - first).trimmed().isEmpty()) << "changed beyond the room";
  expectSameAsFreshLoad("copied into the room");
  QVariantMap dict;
  ASSERT_EQ(ListFile::read(pcPath(), &dict), ListFile::ReadState::Read);
  EXPECT_EQ(dict.value("ImportantBox").toList().size(), 3);
  EXPECT_EQ(dict.value("InBox").toList().size(), 300);
}

} // namespace
