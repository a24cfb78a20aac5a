#pragma once
// What the SMS list files in a modem-list folder hold, read back the way the tests compare them.
#include "Plist.h"
#include "SmsService.h"

#include <QStringList>
#include <QVariant>

namespace smslistfiles {

// The records of one box of a list file, once the changes handed to the PC list's writer are in.
inline QVariantList box(const QString &modemList, const QString &file, const char *box) {
  SmsService::sharedSmsService()->waitForPcWrites();
  QVariantMap dict;
  Plist::readDictionary(modemList + QLatin1Char('/') + file, &dict);
  return dict.value(QLatin1String(box)).toList();
}

// A record's text, whether the record is stored whole or flat.
inline QString textOf(const QVariant &record) {
  const QVariantMap r = record.toMap();
  if (r.contains(QStringLiteral("smsInfo")))
    return r.value(QStringLiteral("smsInfo")).toMap().value(QStringLiteral("messagetext")).toString();
  return r.value(QStringLiteral("messagetext")).toString();
}

inline QStringList texts(const QString &modemList, const QString &file, const char *name) {
  QStringList out;
  for (const QVariant &r : box(modemList, file, name))
    out << textOf(r);
  return out;
}

} // namespace smslistfiles
