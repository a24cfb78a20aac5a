// A message copied into another PC box lands there as the file held it: none of what the readers
// add to the records they hold (the place, the shown names, a summary to carry the name) goes
// into the file with it.
#include "SmsPcListFixture.h"
#include "SmsRecord.h"

namespace {

class SmsCopy : public SmsPcListFixture {};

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
  service->waitForPcWrites();
  QVariantMap dict;
  ASSERT_EQ(ListFile::read(pcPath(), &dict), ListFile::ReadState::Read);
  const QVariantList copied = dict.value("ImportantBox").toList();
  const QVariantList kept = dict.value("InBox").toList();
  ASSERT_EQ(copied.size(), kept.size());
  for (qsizetype i = 0; i < kept.size(); ++i)
    EXPECT_EQ(copied.at(i).toMap(), kept.at(i).toMap()) << SmsRecord::text(kept.at(i).toMap()).toStdString();
}

} // namespace
