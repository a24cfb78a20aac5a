#include "SmsListSort.h"

#include <QDateTime>
#include <QVariantMap>
#include <algorithm>

namespace SmsListSort {
namespace {

QVariant fullValue(const QVariantMap &record, const QString &key) {
  const QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
  if (key == QLatin1String("mobilephone") || key == QLatin1String("username"))
    return summary.value(key);
  const QVariantMap source = record.value(QStringLiteral("concatSmsFlag")).toBool()
                                 ? summary
                                 : record.value(QStringLiteral("smsInfo")).toMap();
  return source.value(key);
}

// -1, 0, 1; values of different kinds compare as equal.
int compare(const QVariant &a, const QVariant &b) {
  if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
    const qint64 x = a.toDateTime().toMSecsSinceEpoch(), y = b.toDateTime().toMSecsSinceEpoch();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
    return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive) < 0 ? -1
                                                                               : (a.toString() == b.toString() ? 0 : 1);
  bool okA = false, okB = false;
  const double x = a.toDouble(&okA), y = b.toDouble(&okB);
  if (okA && okB && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
    return x < y ? -1 : (x > y ? 1 : 0);
  return 0;
}

// Whether value a comes before value b.
bool before(const QVariant &a, const QVariant &b, bool ascending) {
  const bool hasA = a.isValid() && !a.isNull(), hasB = b.isValid() && !b.isNull();
  if (hasA != hasB)
    return hasA; // missing values last
  if (!hasA)
    return false;
  const int c = compare(a, b);
  return ascending ? c < 0 : c > 0;
}

template <typename Value> void sortBy(QVariantList &records, bool ascending, Value value) {
  // The values are taken once per record, not once per comparison.
  QList<QPair<QVariant, QVariant>> keyed;
  keyed.reserve(records.size());
  for (const QVariant &r : records)
    keyed.append({value(r.toMap()), r});
  std::stable_sort(keyed.begin(), keyed.end(),
                   [ascending](const auto &a, const auto &b) { return before(a.first, b.first, ascending); });
  for (qsizetype i = 0; i < keyed.size(); ++i)
    records[i] = keyed.at(i).second;
}

bool knownKey(const QString &key, bool withStat) {
  return key == QLatin1String("mobilephone") || key == QLatin1String("username") || key == QLatin1String("date") ||
         (withStat && key == QLatin1String("stat"));
}
} // namespace

void sortBoxList(QVariantList &records, const QString &key, bool ascending) {
  if (!knownKey(key, true))
    return;
  sortBy(records, ascending, [&key](const QVariantMap &r) { return fullValue(r, key); });
}

void sortDraftList(QVariantList &records, const QString &key, bool ascending) {
  if (!knownKey(key, false))
    return;
  sortBy(records, ascending, [&key](const QVariantMap &r) { return r.value(key); });
}

qsizetype placeFor(const QVariantList &records, const QVariantMap &record, const QString &key, bool ascending,
                   bool flat) {
  if (!knownKey(key, !flat))
    return 0;
  const auto value = [&](const QVariantMap &r) { return flat ? r.value(key) : fullValue(r, key); };
  const QVariant mine = value(record);
  const auto at = std::lower_bound(records.cbegin(), records.cend(), mine, [&](const QVariant &r, const QVariant &v) {
    return before(value(r.toMap()), v, ascending);
  });
  return at - records.cbegin();
}

qsizetype rowOf(const QVariantList &records, const QVariant &record, const QString &key, bool ascending, bool flat) {
  if (record.typeId() != QMetaType::QVariantMap)
    return -1;
  const QVariantMap &map = *static_cast<const QVariantMap *>(record.constData());
  const auto same = [&map](const QVariant &row) {
    return row.typeId() == QMetaType::QVariantMap &&
           static_cast<const QVariantMap *>(row.constData())->isSharedWith(map);
  };
  // Its value's first row, then the rows after it: those of its value come first. Values of
  // different kinds compare as equal, so a list holding such is not strictly ordered: the rows
  // before are looked at last, by identity alone (a pointer each).
  const qsizetype from = placeFor(records, map, key, ascending, flat);
  for (qsizetype at = from; at < records.size(); ++at)
    if (same(records.at(at)))
      return at;
  for (qsizetype at = 0; at < from && at < records.size(); ++at)
    if (same(records.at(at)))
      return at;
  return -1;
}

void sortByIndexDescending(QVariantList &records) {
  sortBy(records, false, [](const QVariantMap &r) { return r.value(QStringLiteral("index")); });
}

} // namespace SmsListSort
