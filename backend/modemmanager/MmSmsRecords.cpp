/*
 * Turns ModemManager's SMS properties into the program's list records, and translates
 * ModemManager's storage, state, PDU-type and delivery values into the program's positions, boxes
 * and result codes. record() picks the box with boxOf() and derives the stat from it. It then cuts
 * the text with SmsRecords::cut() into either a single part or a numbered list of parts.
 * identity(), isRead() and partsOf() read those records back. The remaining functions are plain
 * lookups that share no state.
 */
#include "MmSmsRecords.h"

#include "SmsRecords.h"

#include <QRegularExpression>

namespace MmSmsRecords {

namespace {
QString key(const char *name) {
  return QLatin1String(name);
}

// A missing property reads as 0, which matches the Unknown storage, state and PDU type.
uint u(const QVariantMap &properties, const char *name) {
  return properties.value(key(name)).toUInt();
}

// One part as the lists hold it. seq is 0 for a single message and 1 upwards for the parts of a
// long one. The centre, PDU, pid, dcs and index are left empty or zero.
QVariantMap part(const QString &number, const QString &text, const QDateTime &date, int stat, Box box, int seq) {
  return {{key("messagetext"), text},
          {key("mobilephone"), number},
          {key("date"), date},
          {key("stat"), stat},
          {key("sca"), QString()},
          {key("pdu"), QString()},
          {key("pid"), 0},
          {key("dcs"), 0},
          {key("box"), int(box)},
          {key("index"), 0},
          {key("seqNum"), seq}};
}
} // namespace

int positionOfStorage(uint storage) {
  switch (storage) {
  case kStorageSm:
    return kPositionSim;
  case kStorageMe:
  // Both "me" and "mt" map to the device position, so storageOfPosition() cannot give back "mt".
  case kStorageMt:
    return kPositionMe;
  default:
    return -1;
  }
}

uint storageOfPosition(int position) {
  if (position == kPositionSim)
    return kStorageSm;
  if (position == kPositionMe)
    return kStorageMe;
  return kStorageUnknown;
}

Box boxOf(const QVariantMap &properties) {
  const uint type = u(properties, "PduType"), state = u(properties, "State");
  // A deliver counts only once fully received: Receiving gives NoBox. A submit in Unknown state is
  // treated like a Stored one. Sending, status reports and unknown types fall to NoBox.
  if (type == kPduDeliver)
    return state == kStateReceived ? InBox : NoBox;
  if (type == kPduSubmit) {
    if (state == kStateSent)
      return OutBox;
    if (state == kStateStored || state == kStateUnknown)
      return DraftBox;
  }
  return NoBox;
}

QDateTime timestamp(const QString &text) {
  QString t = text.trimmed();
  if (t.isEmpty())
    return {};
  // Some versions write the zone as hours alone ("+01"): Qt wants the minutes too.
  static const QRegularExpression hoursOnly(QStringLiteral("[+-]\\d\\d$"));
  // The size test keeps a bare date out. "2024-03-01" also ends in "-01" but is only 10 characters
  // long. "2024-03-01T10:20:30+01" has 22 characters and becomes "…+01:00".
  if (hoursOnly.match(t).hasMatch() && t.size() > 10)
    t += QStringLiteral(":00");
  QDateTime when = QDateTime::fromString(t, Qt::ISODate);
  return when.isValid() ? when : QDateTime();
}

QVariantMap record(const QVariantMap &properties, bool read, const QDateTime &date) {
  const Box box = boxOf(properties);
  const QString number = properties.value(key("Number")).toString();
  const QString text = properties.value(key("Text")).toString();
  // The unsent default covers DraftBox and NoBox. `read` changes only the InBox stat.
  int stat = kStatUnsent;
  if (box == InBox)
    stat = read ? kStatRead : kStatUnread;
  else if (box == OutBox)
    stat = kStatSent;
  // A message with no box still gets parts filed as InBox, but its stat stays unsent.
  const Box partBox = box == NoBox ? InBox : box;
  QVariantMap summary{
      {key("mobilephone"), number}, {key("username"), number}, {key("date"), date}, {key("stat"), stat}};
  const QStringList cut = SmsRecords::cut(text);
  // Text that cuts into one piece keeps smsInfo as a single map with seqNum 0. Three pieces
  // instead give a list with seqNums 1, 2 and 3, and the summary gains the whole text, refIndex 0
  // and totalNum 3.
  if (cut.size() == 1)
    return {{key("concatSmsFlag"), false},
            {key("concatSmsInfo"), summary},
            {key("smsInfo"), part(number, text, date, stat, partBox, 0)}};
  QVariantList list;
  for (int i = 0; i < cut.size(); ++i)
    list << part(number, cut.at(i), date, stat, partBox, i + 1);
  summary.insert(key("messagetext"), text);
  summary.insert(key("refIndex"), 0);
  summary.insert(key("totalNum"), int(cut.size()));
  return {{key("concatSmsFlag"), true}, {key("concatSmsInfo"), summary}, {key("smsInfo"), list}};
}

namespace {
QString recordText(const QVariantMap &record) {
  const QVariantMap summary = record.value(key("concatSmsInfo")).toMap();
  if (summary.contains(key("messagetext")))
    return summary.value(key("messagetext")).toString();
  return record.value(key("smsInfo")).toMap().value(key("messagetext")).toString();
}
} // namespace

QString identity(const QVariantMap &record) {
  const QVariantMap summary = record.value(key("concatSmsInfo")).toMap();
  // The date is turned to UTC, so one instant written with different offsets yields the same
  // identity. Number, date and text are joined by newlines.
  return summary.value(key("mobilephone")).toString() + QLatin1Char('\n') +
         summary.value(key("date")).toDateTime().toUTC().toString(Qt::ISODate) + QLatin1Char('\n') + recordText(record);
}

bool isRead(const QVariantMap &record) {
  return record.value(key("concatSmsInfo")).toMap().value(key("stat")).toInt() == kStatRead;
}

int partsOf(const QVariantMap &record) {
  if (!record.value(key("concatSmsFlag")).toBool())
    return 1;
  // A record flagged long but holding no parts still counts as one.
  return std::max(1, int(record.value(key("smsInfo")).toList().size()));
}

// PlaceMemoryCard and any unknown code are refused.
bool canKeepArrivals(int place, uint defaultStorage) {
  const int position = positionOfStorage(defaultStorage);
  switch (place) {
  case PlaceDefault:
  case PlacePc:
    return true;
  case PlaceSim:
    return position == kPositionSim;
  case PlaceDevice:
    return position == kPositionMe;
  default:
    return false;
  }
}

std::optional<int> reportResult(uint deliveryState) {
  if (deliveryState == kDeliveryUnknown)
    return std::nullopt;
  // States below 0x20 give 1. From 0x20 to 0x3F they give 2. Anything from 0x40 up, other than
  // kDeliveryUnknown, gives 0; for example, 0x41 gives 0.
  if (deliveryState < 0x20)
    return 1;
  // The temporary failures: the centre keeps trying.
  if (deliveryState < 0x40)
    return 2;
  return 0;
}

std::optional<uint> validityMinutes(quint32 code) {
  // Code 3 and any other code give nullopt, so no validity goes into the request.
  switch (code) {
  case 0:
    return 12 * 60;
  case 1:
    return 24 * 60;
  case 2:
    return 7 * 24 * 60;
  default:
    return std::nullopt;
  }
}

} // namespace MmSmsRecords
