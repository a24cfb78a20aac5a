#include "ChosenRows.h"

ChosenRows::ChosenRows(QList<int> rows) : rows_(std::move(rows)), count_(rows_.size()) {}

void ChosenRows::putInFront(int added) {
  if (added > 0 && count_ > 0)
    shift_ += added;
}

qint64 ChosenRows::firstAtOrAfter(qint64 at) const {
  // A row of the list made is now between `shift_` and `shift_ + before_.size()` further down,
  // so the row sought is in that stretch, and where rows are now grows with the row.
  qint64 low = at - shift_ - before_.size(), high = at - shift_;
  while (low < high) {
    const qint64 mid = low + (high - low) / 2;
    const qint64 now = mid + shift_ + (std::upper_bound(before_.cbegin(), before_.cend(), mid) - before_.cbegin());
    if (now >= at)
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

void ChosenRows::putInAt(const QList<qsizetype> &places) {
  if (places.isEmpty() || count_ == 0)
    return;
  // The j-th place (ascending) is a row put in before every row that was at place - j or after
  // it; that row's place in the list made is where it counts.
  QList<int> more;
  more.reserve(places.size());
  for (qsizetype j = 0; j < places.size(); ++j)
    more << int(firstAtOrAfter(places.at(j) - j));
  QList<int> merged;
  merged.reserve(before_.size() + more.size());
  std::merge(before_.cbegin(), before_.cend(), more.cbegin(), more.cend(), std::back_inserter(merged));
  before_ = std::move(merged);
  if (before_.size() > kPlacesKept)
    remake();
}

void ChosenRows::keepBefore(qsizetype rows) {
  // Ascending: the rows that stay are those in front.
  qsizetype low = 0, high = count_;
  while (low < high) {
    const qsizetype mid = low + (high - low) / 2;
    if (at(mid) < rows)
      low = mid + 1;
    else
      high = mid;
  }
  count_ = low;
}

const QList<int> &ChosenRows::list() const {
  if (shift_ != 0 || !before_.isEmpty() || count_ != rows_.size())
    remake();
  return rows_;
}

void ChosenRows::remake() const {
  QList<int> rows;
  rows.reserve(count_);
  for (qsizetype i = 0; i < count_; ++i)
    rows << at(i);
  rows_ = std::move(rows);
  shift_ = 0;
  before_.clear();
  ++remade_;
}
