#include "SettingsBackupFile.h"

#include <QSet>
#include <algorithm>

namespace SettingsBackupFile {

namespace {
const QString kReportBox = QStringLiteral("DELIVERY_REPORTBOX");

QVariant box(const QVariantMap &pcSmsList, const QString &name) {
  const QVariant v = pcSmsList.value(name);
  return v.typeId() == QMetaType::QVariantList ? v : QVariant(QVariantList());
}
// A full record keeps its text, number and date in its summary: "concatSmsInfo" for a long
// message, "smsInfo" for a single one; a flat one (a draft) keeps them itself.
QVariantMap summaryOf(const QVariantMap &record) {
  const QString summaryKey = record.value(QStringLiteral("concatSmsFlag")).toBool() ? QStringLiteral("concatSmsInfo")
                                                                                    : QStringLiteral("smsInfo");
  const QVariant summary = record.value(summaryKey);
  return summary.typeId() == QMetaType::QVariantMap ? summary.toMap() : record;
}
} // namespace

QDateTime messageDate(const QVariantMap &record) {
  const QVariant date = summaryOf(record).value(QStringLiteral("date"));
  return date.typeId() == QMetaType::QDateTime ? date.toDateTime()
                                               : QDateTime::fromString(date.toString(), Qt::ISODate);
}

QString messageIdentity(const QVariantMap &record) {
  const QVariantMap summary = summaryOf(record);
  const QDateTime date = messageDate(record);
  // A date that does not read is compared as it is written.
  const QString when =
      date.isValid() ? QString::number(date.toMSecsSinceEpoch()) : summary.value(QStringLiteral("date")).toString();
  return when + QChar(0x1f) + summary.value(QStringLiteral("mobilephone")).toString() + QChar(0x1f) +
         summary.value(QStringLiteral("messagetext")).toString();
}

QVariantList smsBoxes(const QVariantMap &smsSettings, const QVariantMap &pcSmsList, const QVariantList &reports) {
  QVariantList boxes;
  const QVariant order = smsSettings.value(QStringLiteral("boxOrder"));
  if (order.typeId() != QMetaType::QVariantMap) {
    for (const char *name : {"InBox", "OutBox", "DraftBox"})
      boxes << box(pcSmsList, QLatin1String(name));
    if (smsSettings.value(QStringLiteral("isHaveDeliveryReportBox")).toBool())
      boxes << QVariant(reports);
    return boxes;
  }
  const QVariantMap positions = order.toMap();
  for (int position = 0; position < positions.size(); ++position) {
    // A position that no box holds still takes its place, so the file keeps the count a
    // restore checks.
    QVariant content = QVariantList();
    for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
      if (it.value().toInt() != position)
        continue;
      content = it.key() == kReportBox ? QVariant(reports) : box(pcSmsList, it.key());
      break;
    }
    boxes << content;
  }
  return boxes;
}

bool isValidFull(const QVariantList &root, const QVariantMap &smsSettings) {
  const QVariant order = smsSettings.value(QStringLiteral("boxOrder"));
  if (order.typeId() == QMetaType::QVariantMap)
    return root.size() == order.toMap().size() + 1;
  return root.size() == 4 ||
         (root.size() == 5 && smsSettings.value(QStringLiteral("isHaveDeliveryReportBox")).toBool());
}

bool isPhonebook(const QVariant &value) {
  if (value.typeId() != QMetaType::QVariantList)
    return false;
  for (const QVariant &g : value.toList()) {
    if (g.typeId() != QMetaType::QVariantList || g.toList().isEmpty() ||
        g.toList().first().typeId() != QMetaType::QVariantMap)
      return false;
  }
  return true;
}

QVariantList merge(const QVariantList &current, const QVariantList &restored) {
  QVariantList result = current;
  for (const QVariant &g : restored) {
    const QVariantList group = g.toList();
    const QString name = group.value(0).toMap().value(QStringLiteral("groupname")).toString();
    qsizetype found = -1;
    for (qsizetype i = 0; i < result.size() && found < 0; ++i)
      if (result.at(i).toList().value(0).toMap().value(QStringLiteral("groupname")).toString() == name)
        found = i;
    if (found < 0) {
      result << g;
      continue;
    }
    QVariantList existing = result.at(found).toList();
    existing << group.mid(1);
    result[found] = existing;
  }
  return result;
}

QHash<QString, QVariantList> restoredBoxes(const QVariantList &root, const QVariantMap &smsSettings,
                                           QVariantList *reports) {
  QHash<QString, QVariantList> boxes;
  QStringList names;
  const QVariant order = smsSettings.value(QStringLiteral("boxOrder"));
  if (order.typeId() != QMetaType::QVariantMap) {
    names = {QStringLiteral("InBox"), QStringLiteral("OutBox"), QStringLiteral("DraftBox")};
    if (smsSettings.value(QStringLiteral("isHaveDeliveryReportBox")).toBool())
      names << kReportBox;
  } else {
    const QVariantMap positions = order.toMap();
    for (int position = 0; position < positions.size(); ++position) {
      QString name;
      for (auto it = positions.cbegin(); it != positions.cend() && name.isEmpty(); ++it)
        if (it.value().toInt() == position)
          name = it.key();
      names << name;
    }
  }
  for (int i = 0; i < names.size(); ++i) {
    const QVariant content = root.value(i + 1);
    if (names.at(i).isEmpty() || content.typeId() != QMetaType::QVariantList)
      continue;
    QVariantList records;
    for (const QVariant &r : content.toList())
      if (r.typeId() == QMetaType::QVariantMap)
        records << r;
    if (names.at(i) == kReportBox) {
      if (reports)
        *reports << records;
      continue;
    }
    boxes[names.at(i)] << records;
  }
  return boxes;
}

int mergeBoxes(QVariantMap &pcSmsList, const QHash<QString, QVariantList> &boxes) {
  // Every message the list holds, in whichever box it lies now: one the user read or moved
  // since the backup is still the same message, and is not put back beside itself.
  QSet<QString> held;
  for (auto it = pcSmsList.cbegin(); it != pcSmsList.cend(); ++it)
    if (it.value().typeId() == QMetaType::QVariantList)
      for (const QVariant &r : it.value().toList())
        held.insert(messageIdentity(r.toMap()));
  int put = 0;
  for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
    QList<std::pair<QDateTime, QVariant>> restored;
    for (const QVariant &r : it.value()) {
      const QVariantMap record = r.toMap();
      if (held.contains(messageIdentity(record)))
        continue;
      held.insert(messageIdentity(record));
      restored.append({messageDate(record), r});
    }
    if (restored.isEmpty() && pcSmsList.contains(it.key()))
      continue;
    // Boxes hold the newest first: the restored messages, so ordered, go in one pass each before
    // the first message older than itself.
    std::stable_sort(restored.begin(), restored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    const QVariantList box = pcSmsList.value(it.key()).toList();
    QVariantList merged;
    merged.reserve(box.size() + restored.size());
    qsizetype next = 0;
    for (const QVariant &r : box) {
      const QDateTime date = messageDate(r.toMap());
      while (next < restored.size() && restored.at(next).first > date)
        merged << restored.at(next++).second;
      merged << r;
    }
    while (next < restored.size())
      merged << restored.at(next++).second;
    put += int(restored.size());
    pcSmsList.insert(it.key(), merged);
  }
  return put;
}

QByteArray restoreRequest(const QString &path) {
  QByteArray bytes = path.toUtf8();
  // The program restores the file itself; the backend only hears that it happened, and a path
  // its field cannot hold is left out, not cut.
  if (bytes.size() > kRestoreRequestSize - 1)
    bytes.clear();
  bytes.append(QByteArray(kRestoreRequestSize - bytes.size(), '\0'));
  return bytes;
}

} // namespace SettingsBackupFile
