#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// How a ModemManager message reads in the program's lists: its store position and box, the
// full-form record the list files hold, its parts as the program's codec cuts them, and the
// delivery states and validity codes of sending. No bus here: the areas feed it the message's
// properties as ModemManager reports them.
namespace MmSmsRecords {

// ModemManager's message storages, states and PDU types (its enums MMSmsStorage, MMSmsState,
// MMSmsPduType).
inline constexpr uint kStorageUnknown = 0, kStorageSm = 1, kStorageMe = 2, kStorageMt = 3;
inline constexpr uint kStateUnknown = 0, kStateStored = 1, kStateReceiving = 2, kStateReceived = 3, kStateSending = 4,
                      kStateSent = 5;
inline constexpr uint kPduUnknown = 0, kPduDeliver = 1, kPduSubmit = 2, kPduStatusReport = 3;
// The delivery state of a message whose report has not come.
inline constexpr uint kDeliveryUnknown = 0x100;

// The program's store positions and boxes.
inline constexpr int kPositionPc = 0, kPositionSim = 1, kPositionMe = 4;
enum Box { InBox = 0, OutBox = 1, DraftBox = 2, NoBox = -1 };
// The message states of the list records: 0 unread, 1 read, 2 not sent, 3 sent.
inline constexpr int kStatUnread = 0, kStatRead = 1, kStatUnsent = 2, kStatSent = 3;

// 1 (SIM) for "sm", 4 (device) for "me" and "mt", -1 for a storage the program has no store for.
int positionOfStorage(uint storage);
// The storage a store position stands for; kStorageUnknown for the PC or another position.
uint storageOfPosition(int position);

// The box a message belongs in: received messages in the InBox once complete, sent ones in the
// OutBox, stored unsent ones in the DraftBox; NoBox for reports, parts still arriving, and
// messages on their way out.
Box boxOf(const QVariantMap &properties);

// ModemManager's ISO 8601 time ("2024-03-01T10:20:30+01:00", also "+01" or "Z"); invalid for
// an empty or unreadable text.
QDateTime timestamp(const QString &text);

// The record of a message as the list files hold it (concatSmsFlag, concatSmsInfo, smsInfo),
// the parts cut as SmsRecords::cut() cuts them; `read` only matters for received messages. `date` is the
// time filed (the message's own time stamp when it has one).
QVariantMap record(const QVariantMap &properties, bool read, const QDateTime &date);
// What identifies a record across rewrites of a list: number, time and text.
QString identity(const QVariantMap &record);
// Whether a list record is marked read.
bool isRead(const QVariantMap &record);
// The number of message parts a record stands for.
int partsOf(const QVariantMap &record);

// The settings window's codes for where arriving messages stay.
enum SettingsPlace { PlaceDefault = 0, PlaceSim = 1, PlacePc = 2, PlaceDevice = 3, PlaceMemoryCard = 4 };
// Whether that place can be had from ModemManager, which files arrivals in `defaultStorage` and
// cannot change it: the PC (the backend moves them there) and the default always, the SIM or the
// device only when ModemManager files them there already.
bool canKeepArrivals(int place, uint defaultStorage);

// The delivery report result the program knows (1 delivered, 2 pending, 0 failed) for a
// ModemManager delivery state; nullopt while no report came.
std::optional<int> reportResult(uint deliveryState);

// The settings' validity code (0 12 hours, 1 a day, 2 a week, 3 the longest) in minutes;
// nullopt for the longest, which the network's own default gives.
std::optional<uint> validityMinutes(quint32 code);

} // namespace MmSmsRecords
