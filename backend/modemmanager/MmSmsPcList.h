#pragma once

#include <QString>
#include <QVariantMap>

// The PC message list ("SmsList_PC.plist" in the program's ModemList folder), which the backend
// writes beside the program: arrivals the user keeps on the PC, sent messages filed in the
// OutBox, drafts, and the PC side of deletes, copies and read marks. Every change goes through
// the locked list writer the program uses.
namespace MmSmsPcList {

// The ModemList folder (QEL_MODEMLIST_DIR, which the program passes; else the bundle's own,
// unless it is an installed tree: then none). The files' paths are empty without a folder.
QString folder();
QString path();
// The settings the program works with, to read: in its folder, else the bundle's shipped ones
// (read, never written, also in an installed tree).
QString settingsFile();
// The file of a modem store: "SmsList_Sim.plist" for the SIM (1), "SmsList_ME.plist" for the
// device (4); empty for another position.
QString storeFile(int position);

// The box's name in the lists (0 "InBox" ... 6 "BroadCastBox"); empty for another number.
QString boxName(int box);

// Puts a record first in a box; false when the list could not be written. `locked`, when given,
// tells whether that was because another writer held the list's lock past `lockTimeoutMs`.
bool prepend(int box, const QVariantMap &record, bool *locked = nullptr, int lockTimeoutMs = 5000);
// Puts a record last in the DraftBox.
bool appendDraft(const QVariantMap &record);
// A request's message (SmsMessageKey): `messageKey` 0 names the record at `index`; else the record
// there when it has that key, else the nearest that has, else none (`gone`, when given, set).
// Removes the record at `index` of a box; false when there is none.
bool removeAt(int box, int index, quint64 messageKey = 0, bool *gone = nullptr);
// The record at `index` of a box; empty when there is none.
QVariantMap recordAt(int box, int index, quint64 messageKey = 0, bool *gone = nullptr);
// Marks the InBox record at `index` read; false when there is none.
bool markRead(int index, quint64 messageKey = 0);

} // namespace MmSmsPcList
