#include "SmsRecord.h"

#include "ConfigManager.h"
#include "ListFile.h"
#include "QelPosition.h"
#include "SharedRecord.h"
#include "TcardVolume.h"

#include <QDir>

namespace {
const QString kConcatFlag = QStringLiteral("concatSmsFlag");
const QString kConcatInfo = QStringLiteral("concatSmsInfo");
const QString kSmsInfo = QStringLiteral("smsInfo");

QVariantMap summary(const QVariantMap &record) {
  return SmsRecord::isConcat(record) ? record.value(kConcatInfo).toMap() : record.value(kSmsInfo).toMap();
}
} // namespace

namespace SmsRecord {

bool isFlat(const QVariantMap &record) {
  return !record.contains(kConcatInfo) && !record.contains(kSmsInfo);
}

bool isConcat(const QVariantMap &record) {
  return record.value(kConcatFlag).toBool();
}

int readState(const QVariantMap &record) {
  return int(uint8_t(summary(record).value(QStringLiteral("stat")).toLongLong()));
}

bool isUnread(const QVariantMap &record) {
  return !isFlat(record) && readState(record) == 0;
}

QString text(const QVariantMap &record) {
  if (isFlat(record))
    return record.value(QStringLiteral("messagetext")).toString();
  return summary(record).value(QStringLiteral("messagetext")).toString();
}

QString number(const QVariantMap &record) {
  if (isFlat(record))
    return record.value(QStringLiteral("mobilephone")).toString();
  return summary(record).value(QStringLiteral("mobilephone")).toString();
}

QVariant date(const QVariantMap &record) {
  if (isFlat(record))
    return record.value(QStringLiteral("date"));
  return summary(record).value(QStringLiteral("date"));
}

int storedParts(const QVariantMap &record) {
  if (isConcat(record)) {
    const QVariant parts = record.value(kSmsInfo);
    return parts.typeId() == QMetaType::QVariantList ? int(parts.toList().size()) : 0;
  }
  return 1;
}

int smsNumberInBox(const QVariantList &box) {
  int count = 0;
  for (const QVariant &record : box)
    count += storedParts(record.toMap());
  return count;
}

int unreadCount(const QVariantList &box) {
  int count = 0;
  for (const QVariant &record : box)
    count += isUnread(record.toMap()) ? 1 : 0;
  return count;
}

int unreadParts(const QVariantMap &record) {
  const QVariant info = record.value(kSmsInfo);
  if (info.typeId() == QMetaType::QVariantList) {
    int n = 0;
    for (const QVariant &p : *static_cast<const QVariantList *>(info.constData()))
      n += p.toMap().value(QStringLiteral("stat")).toInt() == 0 ? 1 : 0;
    return n;
  }
  const QVariantMap single = info.toMap();
  const auto stat = single.constFind(QStringLiteral("stat"));
  return stat != single.cend() && stat->toInt() == 0 ? 1 : 0;
}

Counts countsOf(const QVariantMap &record) {
  return {isUnread(record) ? 1 : 0, storedParts(record), unreadParts(record)};
}

Counts countsOf(const QVariantList &box) {
  Counts counts;
  for (const QVariant &record : box)
    counts += countsOf(record.typeId() == QMetaType::QVariantMap ? *static_cast<const QVariantMap *>(record.constData())
                                                                 : record.toMap());
  return counts;
}

void renumber(QVariantList &box) {
  for (qsizetype i = 0; i < box.size(); ++i) {
    QVariantMap record = box.at(i).toMap();
    record.insert(QStringLiteral("index"), int(i));
    box[i] = record;
  }
}

QVariantMap storedForm(QVariantMap record) {
  record.remove(QStringLiteral("index"));
  record.remove(QStringLiteral("username"));
  QVariantMap summary = record.value(kConcatInfo).toMap();
  if (!summary.isEmpty()) {
    summary.remove(QStringLiteral("username"));
    // A summary that holds only the name a reader gave it was not in the file.
    if (summary.isEmpty())
      record.remove(kConcatInfo);
    else
      record.insert(kConcatInfo, summary);
  }
  return record;
}

const void *sharedRecord(const QVariant &row) {
  return SharedRecord::identityOf(row);
}

} // namespace SmsRecord

namespace SmsListFiles {

QString tcardListPath(const QString &volume) {
  if (volume.isEmpty())
    return {};
  return QDir(volume).filePath(QStringLiteral("SMS/SmsList_TCARD.plist"));
}

QString pathOfPosition(int position) {
  if (position == AT_TCARD)
    return tcardListPath(getTcardVolume());
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!config)
    return {};
  switch (position) {
  case AT_PC:
    return config->configFilePathOfKey(kCMSMSListOfPCFile);
  case AT_SIM:
    return config->configFilePathOfKey(kCMSMSListOfSimFile);
  case AT_ME:
    return config->configFilePathOfKey(kCMSMSListOfMEFile);
  default:
    return {};
  }
}

QVariantList readBox(const QString &path, int box) {
  const QString key = smsBoxNames().value(box);
  if (path.isEmpty() || key.isEmpty())
    return {};
  QVariantMap dict;
  ListFile::read(path, &dict);
  return dict.value(key).toList();
}

bool writeBox(const QString &path, int box, const QVariantList &records) {
  const QString key = smsBoxNames().value(box);
  if (path.isEmpty() || key.isEmpty())
    return false;
  return ListFile::update(path, [&](QVariantMap &dict) {
    dict.insert(key, records);
    return true;
  });
}

bool insertIntoBox(const QString &path, int box, const QVariantMap &record, bool atFront) {
  const QString key = smsBoxNames().value(box);
  if (path.isEmpty() || key.isEmpty())
    return false;
  // Put in front into the list's text, the rest of the file is not parsed, and the reader that
  // holds the list takes the one record (a broadcast saved into a long list costs one record).
  if (atFront)
    return ListFile::prepend(path, key, record);
  return ListFile::update(path, [&](QVariantMap &dict) {
    QVariantList list = dict.value(key).toList();
    list.append(record);
    dict.insert(key, list);
    return true;
  });
}

} // namespace SmsListFiles
