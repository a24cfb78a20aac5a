// What tells a record held in several lists (a map in a QVariant, shared by every list that holds
// it and never written to) from an equal one beside it.
#pragma once

#include <QVariant>
#include <QVariantMap>

#include <cstring>

namespace SharedRecord {

// The record's shared data: the same for every copy of it, different for any other record, null
// for a value that is no record (not a map, or a map with no data of its own). It is read from the
// map itself, which lies in the list's own array: reading the data it points to (the place of its
// first value) cost a cache miss per record, most of the time of a walk over a long list.
inline const void *identityOf(const QVariant &value) {
  if (value.typeId() != QMetaType::QVariantMap)
    return nullptr;
  static_assert(sizeof(QVariantMap) == sizeof(const void *), "a map is one pointer to its shared data");
  const void *shared = nullptr;
  std::memcpy(&shared, value.constData(), sizeof shared);
  return shared;
}

} // namespace SharedRecord
