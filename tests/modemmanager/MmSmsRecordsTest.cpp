// The mapping of ModemManager's messages onto the program's lists and packages, without a bus.
#include "MmSmsRecords.h"
#include "SmsRecords.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using namespace MmSmsRecords;

// Builds a message property map as ModemManager reports one; the number is fixed, so records built
// from it differ only by type, state, storage, text and the date passed to record.
QVariantMap message(uint type, uint state, uint storage = kStorageSm, const QString &text = QStringLiteral("hi")) {
  return {{QStringLiteral("PduType"), type},
          {QStringLiteral("State"), state},
          {QStringLiteral("Storage"), storage},
          {QStringLiteral("Number"), QStringLiteral("+15550001")},
          {QStringLiteral("Text"), text}};
}

// boxOf picks a box from type and state together: only a received delivery is InBox, a sent submit
// is OutBox, a stored or unknown-state submit is a draft, and transfers still under way, status
// reports and unknown types get NoBox.
TEST(MmSmsRecords, EveryMessageFindsItsBoxAndStore) {
  struct Case {
    uint type, state;
    int box;
  } cases[] = {
      {kPduDeliver, kStateReceived, InBox},      {kPduDeliver, kStateReceiving, NoBox},
      {kPduSubmit, kStateSent, OutBox},          {kPduSubmit, kStateStored, DraftBox},
      {kPduSubmit, kStateUnknown, DraftBox},     {kPduSubmit, kStateSending, NoBox},
      {kPduStatusReport, kStateReceived, NoBox}, {kPduUnknown, kStateReceived, NoBox},
  };
  for (const Case &c : cases)
    EXPECT_EQ(boxOf(message(c.type, c.state)), c.box) << c.type << "/" << c.state;
  EXPECT_EQ(positionOfStorage(kStorageSm), kPositionSim);
  EXPECT_EQ(positionOfStorage(kStorageMe), kPositionMe);
  // ME and MT storage both map onto the one device position, so the reverse mapping can only ever
  // yield ME.
  EXPECT_EQ(positionOfStorage(kStorageMt), kPositionMe);
  EXPECT_EQ(positionOfStorage(kStorageUnknown), -1);
  EXPECT_EQ(positionOfStorage(4), -1) << "status reports' store";
  EXPECT_EQ(storageOfPosition(kPositionSim), kStorageSm);
  EXPECT_EQ(storageOfPosition(kPositionMe), kStorageMe);
  // The PC position has no modem storage, so the reverse mapping answers unknown rather than
  // failing.
  EXPECT_EQ(storageOfPosition(kPositionPc), kStorageUnknown);
}

TEST(MmSmsRecords, TimeStampsOfEveryShapeAreRead) {
  // QTimeZone(3600) is a fixed +01:00 offset; QDateTime equality compares instants, so 09:20:30Z
  // equals 10:20:30 at +01:00.
  const QDateTime expected(QDate(2024, 3, 1), QTime(10, 20, 30), QTimeZone(3600));
  EXPECT_EQ(timestamp(QStringLiteral("2024-03-01T10:20:30+01:00")), expected);
  EXPECT_EQ(timestamp(QStringLiteral("2024-03-01T10:20:30+01")), expected);
  EXPECT_EQ(timestamp(QStringLiteral("2024-03-01T09:20:30Z")), expected);
  // Empty or unparseable text gives an invalid QDateTime instead of a guessed time.
  EXPECT_FALSE(timestamp(QString()).isValid());
  EXPECT_FALSE(timestamp(QStringLiteral("yesterday")).isValid());
}

TEST(MmSmsRecords, RecordsCarryStateAndPartsAsTheListsHoldThem) {
  const QDateTime when = QDateTime::currentDateTimeUtc();
  // The read flag, not the modem's state, decides between unread and read for a received message.
  QVariantMap unread = record(message(kPduDeliver, kStateReceived), false, when);
  EXPECT_FALSE(unread.value("concatSmsFlag").toBool());
  EXPECT_EQ(unread.value("concatSmsInfo").toMap().value("stat").toInt(), kStatUnread);
  EXPECT_EQ(unread.value("smsInfo").toMap().value("messagetext").toString(), "hi");
  EXPECT_EQ(unread.value("smsInfo").toMap().value("date").toDateTime(), when);
  EXPECT_FALSE(isRead(unread));
  EXPECT_TRUE(isRead(record(message(kPduDeliver, kStateReceived), true, when)));
  EXPECT_EQ(record(message(kPduSubmit, kStateSent), true, when).value("concatSmsInfo").toMap().value("stat"),
            kStatSent);
  EXPECT_EQ(record(message(kPduSubmit, kStateStored), false, when).value("smsInfo").toMap().value("box"), DraftBox);

  // Three parts in the 7-bit alphabet, cut where the program's codec cuts them.
  const QString text(400, QLatin1Char('a'));
  // 400 characters cut at 153 give 153 + 153 + 94, hence three parts; a multipart record sets
  // concatSmsFlag, holds the whole text in concatSmsInfo and one map per part in smsInfo.
  const QVariantMap full = record(message(kPduDeliver, kStateReceived, kStorageMe, text), false, when);
  EXPECT_TRUE(full.value("concatSmsFlag").toBool());
  EXPECT_EQ(partsOf(full), 3);
  EXPECT_EQ(full.value("concatSmsInfo").toMap().value("messagetext").toString(), text);
  QString joined;
  for (const QVariant &p : full.value("smsInfo").toList())
    joined += p.toMap().value("messagetext").toString();
  EXPECT_EQ(joined, text);
  EXPECT_EQ(SmsRecords::cut(text), (QStringList{text.left(153), text.mid(153, 153), text.mid(306)}));
  // cut never returns an empty list, so even an empty message counts as one part.
  EXPECT_EQ(SmsRecords::cut(QString()), QStringList{QString()}) << "an empty text is one empty part";

  // A record keeps its identity whatever its read mark.
  EXPECT_EQ(identity(unread), identity(record(message(kPduDeliver, kStateReceived), true, when)));
  // The date takes part in identity, so a record one second later is a different message.
  EXPECT_NE(identity(unread), identity(record(message(kPduDeliver, kStateReceived), false, when.addSecs(1))));
}

// reportResult maps a delivery state to a result: 0x00 and 0x02 give 1, 0x20 and 0x25 give 2, 0x40
// to 0x65 and 0x221 give 0, and 0x100 gives no result at all.
TEST(MmSmsRecords, DeliveryStatesAndValidityCodesMap) {
  struct Case {
    uint state;
    std::optional<int> result;
  } cases[] = {{0x00, 1}, {0x02, 1}, {0x20, 2}, {0x25, 2}, {0x40, 0}, {0x49, 0}, {0x65, 0}, {0x100, std::nullopt},
               {0x221, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(reportResult(c.state), c.result) << c.state;
  // Validity codes are minutes: 0 is 12 × 60 = 720, 1 is one day of 1440, and 2 is seven days of
  // 10080.
  EXPECT_EQ(validityMinutes(0), 720u);
  EXPECT_EQ(validityMinutes(1), 1440u);
  EXPECT_EQ(validityMinutes(2), 10080u);
  EXPECT_EQ(validityMinutes(3), std::nullopt) << "the longest is the network's own";
  EXPECT_EQ(validityMinutes(99), std::nullopt);
}

// A receive place is accepted only if it agrees with the storage where arrivals land: default and
// PC accept those shown, SIM needs SM, device needs ME or MT, and memory card or unknown codes are
// refused.
TEST(MmSmsRecords, TheReceivePlaceIsKeptOnlyWhereModemManagerFilesArrivals) {
  struct Case {
    int code;
    uint storage;
    bool ok;
  } cases[] = {{PlaceDefault, kStorageSm, true}, {PlacePc, kStorageMe, true},          {PlaceSim, kStorageSm, true},
               {PlaceSim, kStorageMe, false},    {PlaceDevice, kStorageMe, true},      {PlaceDevice, kStorageMt, true},
               {PlaceDevice, kStorageSm, false}, {PlaceMemoryCard, kStorageMe, false}, {17, kStorageMe, false}};
  for (const Case &c : cases)
    EXPECT_EQ(canKeepArrivals(c.code, c.storage), c.ok) << c.code << "/" << c.storage;
}

} // namespace
