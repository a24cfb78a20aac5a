#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

// `list` less the elements at the ascending places `at`: one shift for one, one pass for many.
template <typename T> void removePlaces(QList<T> &list, const QList<qsizetype> &at) {
  if (at.isEmpty())
    return;
  if (at.size() == 1) {
    if (at.first() >= 0 && at.first() < list.size())
      list.removeAt(at.first());
    return;
  }
  qsizetype kept = 0, next = 0;
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (next < at.size() && at.at(next) == i) {
      ++next;
      continue;
    }
    if (kept != i)
      list[kept] = std::move(list[i]);
    ++kept;
  }
  list.resize(kept);
}

// Where the earliest record of each number and missed-ness lies in a call log that grows at its
// end and loses records anywhere: a call of a number the log keeps once finds the record it
// replaces without a walk over the whole log on the main thread. Each record has a sequence
// number that only grows along the log, so a record's place is found by halves.
class SameNumberIndex {
public:
  // Indexes `records` (maps) as the whole log, in order.
  void build(const QVariantList &records);
  void clear();
  // The record appended at the log's end.
  void append(const QVariant &record);
  // The records at the ascending places `at` of `records` (the log before they go) are taken out.
  void remove(const QList<qsizetype> &at, const QVariantList &records);
  // Only the last `count` records stay; `records` is the log before.
  void keepLast(qsizetype count, const QVariantList &records);
  // The place of the earliest record of `record`'s number and missed-ness; -1: none.
  qsizetype earliest(const QVariant &record) const;
  qsizetype size() const { return sequence_.size(); }

  struct Key {
    QString number;
    bool missed = false;
    friend bool operator==(const Key &a, const Key &b) { return a.missed == b.missed && a.number == b.number; }
    friend size_t qHash(const Key &key, size_t seed = 0) { return qHash(key.number, seed) ^ size_t(key.missed); }
  };
  static Key keyOf(const QVariant &record);

private:
  void forget(qsizetype at, const QVariant &record);

  // The sequence number of each record, in log order (ascending).
  QList<quint64> sequence_;
  // The sequence numbers of each key's records, ascending.
  QHash<Key, QList<quint64>> byKey_;
  quint64 next_ = 0;
};
