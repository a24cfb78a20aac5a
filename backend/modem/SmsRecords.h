#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// What both modems do to a message record as the list files hold it (concatSmsFlag,
// concatSmsInfo, smsInfo), so the simulated and the real modem file and mark messages alike.
namespace SmsRecords {

// A record as a store keeps it: what a reader adds when it loads a list is left out.
QVariantMap stored(QVariantMap record);
// Sets a record's summary and every part read; answers whether anything changed.
bool setRead(QVariantMap &record);
// The text cut into parts where the program's codec cuts it (one part, possibly empty, at least).
QStringList cut(const QString &text);

} // namespace SmsRecords
