// What a record changed in place was, packed until the file holds the change: every copy gives
// the record back whole, however many records share a block and after the packer is gone.
#include "PackedRecords.h"
#include "SmsServiceDetail.h"

#include <gtest/gtest.h>

namespace {

QVariantMap single(const QString &number, const QString &text) {
  return {{"index", 7},
          {"concatSmsFlag", false},
          {"smsInfo", QVariantMap{{"number", number}, {"messagetext", text}, {"stat", 0}}}};
}

TEST(PackedRecords, EveryCopyGivesTheRecordBackWholeAfterThePackerIsGone) {
  QVariantMap concat = single("+15550002", "first part");
  concat.insert("concatSmsFlag", true);
  concat.insert("smsInfo",
                QVariantList{QVariantMap{{"messagetext", "first"}, {"stat", 0}},
                             QVariantMap{{"messagetext", QString::fromUtf8("zweite Hälfte ✓")}, {"stat", 0}}});
  const QList<QVariantMap> records = {single("+15550001", "short"), concat, QVariantMap()};
  // Larger than a block: it gets one of its own, and the records after it a new one.
  const QVariantMap large = single("+15550003", QString(700000, QChar('x')));
  QVariantList copies;
  QList<QVariantMap> expected;
  {
    smsservice::PackedRecords packer;
    // Enough small records to fill more than one block, the large one among them.
    for (int round = 0; round < 12000; ++round) {
      const QVariantMap &record = round == 2000 ? large : records.at(round % records.size());
      copies.append(QVariant(packer.pack(record)));
      expected.append(record);
    }
  }
  for (qsizetype i = 0; i < copies.size(); ++i)
    ASSERT_EQ(smsservice::heldForm(copies.at(i)), expected.at(i)) << "copy " << i;
  // A record kept as a map (not packed) is given back as it is.
  EXPECT_EQ(smsservice::heldForm(QVariant(records.first())), records.first());
}

} // namespace
