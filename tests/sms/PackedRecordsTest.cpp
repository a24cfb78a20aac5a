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
  const QList<QVariantMap> records = {
      single("+15550001", "short"),
      concat,
      QVariantMap(),
      // Larger than a block: it gets one of its own, and the next record a new one after it.
      single("+15550003", QString(700000, QChar('x'))),
      single("+15550004", "after the large one"),
  };
  QVariantList copies;
  {
    smsservice::PackedRecords packer;
    // Enough small records to fill more than one block.
    for (int round = 0; round < 3000; ++round)
      for (const QVariantMap &record : records)
        copies.append(QVariant(packer.pack(record)));
  }
  ASSERT_EQ(copies.size(), 3000 * records.size());
  for (qsizetype i = 0; i < copies.size(); ++i) {
    const QVariantMap &expected = records.at(i % records.size());
    ASSERT_EQ(smsservice::heldForm(copies.at(i)), expected) << "copy " << i;
  }
  // A record kept as a map (not packed) is given back as it is.
  EXPECT_EQ(smsservice::heldForm(QVariant(records.first())), records.first());
}

} // namespace
