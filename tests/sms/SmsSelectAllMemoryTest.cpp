// Every message of a long box read at once (select all) is written into the list beside the window
// without the writer holding a second and third form of each record: the process's peak resident
// memory (VmHWM, set back to the resident memory just before) grows by about the list file's size
// (the file is mapped while it is walked), not by several times it.
#include "SmsPcListFixture.h"
#include "SmsRecord.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

class SelectAllMemory : public SmsPcListFixture {};

TEST_F(SelectAllMemory, ReadMarksOfEveryMessageOfALongBoxPeakWithinAboutTheListFile) {
  if (testsupport::kUnderAsan)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory back; the normal build holds this bound";
  constexpr int kMessages = 40000;
  writeList(kMessages, [](int) { return true; }, {});
  startService();
  const double fileMb = double(QFileInfo(pcPath()).size()) / (1024.0 * 1024.0);
  ASSERT_GT(fileMb, 10.0);
  // Every record's read form, made as the tab makes it (its own memory, before the peak is taken).
  QList<QPair<QVariantMap, QVariantMap>> changes;
  {
    const QVariantList list = service->pcList(InBox);
    ASSERT_EQ(list.size(), kMessages);
    changes.reserve(list.size());
    for (const QVariant &value : list) {
      QVariantMap record = value.toMap();
      const QVariantMap held = record;
      if (SMSController::readNewMessage(record))
        changes.append({held, record});
    }
  }
  const int toRead = int(changes.size());
  ASSERT_GT(toRead, kMessages / 2);
  if (!testsupport::resetOwnPeak())
    GTEST_SKIP() << "the peak resident memory cannot be set back here";
  const qint64 residentKb = testsupport::ownStatusKb("VmRSS:");
  ASSERT_EQ(service->changePcRecords(InBox, changes), toRead);
  changes.clear();
  service->waitForPcWrites();
  const double grownMb = double(testsupport::ownStatusKb("VmHWM:") - residentKb) / 1024.0;
  std::printf("list file %.1f MB, peak grew %.1f MB\n", fileMb, grownMb);
  // The file mapped while walked, and what the window keeps of the change, and a little more.
  EXPECT_LT(grownMb, 2.5 * fileMb) << "peak grew " << grownMb << " MB for a list of " << fileMb << " MB";
  // And every message reads as read from the file.
  QVariantMap dict;
  ASSERT_EQ(ListFile::read(pcPath(), &dict), ListFile::ReadState::Read);
  const QVariantList inBox = dict.value("InBox").toList();
  ASSERT_EQ(inBox.size(), kMessages);
  EXPECT_EQ(SmsRecord::unreadCount(inBox), 0);
}

} // namespace
