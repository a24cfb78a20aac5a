/*
 * Keeps, for each number and missed-ness, the ascending sequence numbers of its records, next to
 * every record's sequence number in log order. append hands out rising numbers, so both lists stay
 * sorted and earliest and forget find entries by binary search. build and keepLast renumber from
 * zero.
 */
#include "SameNumberIndex.h"

#include "CallRecordStore.h"

#include <QVariantMap>
#include <algorithm>

SameNumberIndex::Key SameNumberIndex::keyOf(const QVariant &record) {
  if (record.typeId() != QMetaType::QVariantMap)
    return {};
  // Read in place: a copy of the record's map would cost more than the look-up.
  const QVariantMap &map = *static_cast<const QVariantMap *>(record.constData());
  return {map.value(QStringLiteral("mobilephone")).toString(),
          map.value(QStringLiteral("callType")).toString() == CallRecordStore::kMissed};
}

void SameNumberIndex::build(const QVariantList &records) {
  clear();
  sequence_.reserve(records.size());
  for (const QVariant &record : records)
    append(record);
}

void SameNumberIndex::clear() {
  sequence_.clear();
  byKey_.clear();
  next_ = 0;
}

void SameNumberIndex::append(const QVariant &record) {
  const quint64 sequence = next_++;
  sequence_.append(sequence);
  byKey_[keyOf(record)].append(sequence);
}

void SameNumberIndex::forget(qsizetype at, const QVariant &record) {
  const auto it = byKey_.find(keyOf(record));
  if (it == byKey_.end())
    return;
  QList<quint64> &list = it.value();
  // The record's sequence number is searched by halves in its key's list, and nothing is erased if
  // it is not there.
  const auto found = std::lower_bound(list.begin(), list.end(), sequence_.at(at));
  if (found != list.end() && *found == sequence_.at(at))
    list.erase(found);
  if (list.isEmpty())
    byKey_.erase(it);
}

void SameNumberIndex::remove(const QList<qsizetype> &at, const QVariantList &records) {
  if (at.isEmpty())
    return;
  for (qsizetype place : at)
    if (place >= 0 && place < sequence_.size() && place < records.size())
      forget(place, records.at(place));
  // forget has to run first, because it reads sequence_ at the old places that removePlaces then
  // closes up.
  removePlaces(sequence_, at);
}

void SameNumberIndex::keepLast(qsizetype count, const QVariantList &records) {
  // For example, with 10 records and count 3, mid(7) keeps records 7 to 9 and build renumbers them
  // from 0.
  const QVariantList kept = records.mid(records.size() - count);
  build(kept);
}

qsizetype SameNumberIndex::earliest(const QVariant &record) const {
  const auto it = byKey_.constFind(keyOf(record));
  if (it == byKey_.cend() || it->isEmpty())
    return -1;
  // The first entry is the key's earliest record. For example, sequence_ {0, 2, 5} with key list
  // {2, 5} answers place 1.
  const quint64 sequence = it->first();
  const auto found = std::lower_bound(sequence_.cbegin(), sequence_.cend(), sequence);
  return found != sequence_.cend() && *found == sequence ? found - sequence_.cbegin() : -1;
}
