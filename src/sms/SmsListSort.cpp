#include "SmsListSort.h"

#include <QDateTime>
#include <QVariantMap>
#include <algorithm>
#include <vector>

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

// A value as it is compared, taken once per record: a date as its milliseconds, a text as it is,
// a number as a double. Values of different kinds, and values of no kind compared here, compare as
// equal; a missing value goes last, as `before` has it.
struct Key {
  enum Kind : quint8 { Missing, Date, Text, Number, Other };
  Kind kind = Missing;
  qint64 msecs = 0;
  double number = 0;
  QString text;
};

Key keyOf(const QVariant &v) {
  Key key;
  if (!v.isValid() || v.isNull())
    return key;
  if (v.typeId() == QMetaType::QDateTime) {
    key.kind = Key::Date;
    key.msecs = v.toDateTime().toMSecsSinceEpoch();
  } else if (v.typeId() == QMetaType::QString) {
    key.kind = Key::Text;
    key.text = v.toString();
  } else {
    bool ok = false;
    key.number = v.toDouble(&ok);
    key.kind = ok ? Key::Number : Key::Other;
  }
  return key;
}

// Whether key a comes before key b: missing values last in either direction.
bool keyBefore(const Key &a, const Key &b, bool ascending) {
  if ((a.kind == Key::Missing) != (b.kind == Key::Missing))
    return b.kind == Key::Missing;
  if (a.kind != b.kind || a.kind == Key::Missing || a.kind == Key::Other)
    return false;
  int c = 0;
  switch (a.kind) {
  case Key::Date:
    c = a.msecs < b.msecs ? -1 : (a.msecs > b.msecs ? 1 : 0);
    break;
  case Key::Text:
    c = QString::compare(a.text, b.text, Qt::CaseSensitive);
    break;
  default:
    c = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    break;
  }
  return ascending ? c < 0 : c > 0;
}

template <typename Value> void sortBy(QVariantList &records, bool ascending, qsizetype room, Value value) {
  // Each record's value is taken and made a key once, not at every comparison (a date made from
  // the stored value per comparison held a sort of 100,000 messages about a second).
  struct Keyed {
    Key key;
    qsizetype at;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(size_t(records.size()));
  const QVariantMap none;
  for (qsizetype i = 0; i < records.size(); ++i) {
    const QVariant &r = records.at(i);
    // A record's own map, read where it lies rather than copied.
    const QVariantMap *map =
        r.typeId() == QMetaType::QVariantMap ? static_cast<const QVariantMap *>(r.constData()) : &none;
    keyed.push_back({keyOf(value(*map)), i});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [ascending](const Keyed &a, const Keyed &b) { return keyBefore(a.key, b.key, ascending); });
  QVariantList sorted;
  sorted.reserve(records.size() + room);
  for (const Keyed &k : keyed)
    sorted.append(records.at(k.at));
  records = std::move(sorted);
}

bool knownKey(const QString &key, bool withStat) {
  return key == QLatin1String("mobilephone") || key == QLatin1String("username") || key == QLatin1String("date") ||
         (withStat && key == QLatin1String("stat"));
}
} // namespace

void sortBoxList(QVariantList &records, const QString &key, bool ascending, qsizetype room) {
  if (!knownKey(key, true))
    return;
  sortBy(records, ascending, room, [&key](const QVariantMap &r) { return fullValue(r, key); });
}

void sortDraftList(QVariantList &records, const QString &key, bool ascending, qsizetype room) {
  if (!knownKey(key, false))
    return;
  sortBy(records, ascending, room, [&key](const QVariantMap &r) { return r.value(key); });
}

qsizetype placeFor(const QVariantList &records, const QVariantMap &record, const QString &key, bool ascending,
                   bool flat) {
  if (!knownKey(key, !flat))
    return 0;
  const auto value = [&](const QVariantMap &r) { return flat ? r.value(key) : fullValue(r, key); };
  const Key mine = keyOf(value(record));
  const auto at = std::lower_bound(records.cbegin(), records.cend(), mine, [&](const QVariant &r, const Key &k) {
    return keyBefore(keyOf(value(r.toMap())), k, ascending);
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
  sortBy(records, false, 0, [](const QVariantMap &r) { return r.value(QStringLiteral("index")); });
}

} // namespace SmsListSort
