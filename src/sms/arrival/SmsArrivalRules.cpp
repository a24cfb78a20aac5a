/*
 * Keeps the arrival bookkeeping. SmsPartTracker records which part numbers of each long message
 * have come, keyed by reference kind, reference and sender, and drops a message's entry once its
 * count reaches the total, so isComplete is true whenever no entry remains. This means count must
 * see a part before isComplete is asked about it. SmsArrivalText gathers the parts of the one
 * message shown. The smsarrival functions read the modem's record maps and fill worded formats.
 */
#include "SmsArrivalRules.h"

#include "SmsClock.h"
#include "SmsRecord.h"

void SmsPartTracker::expire(qint64 nowMs) {
  for (auto it = parts_.begin(); it != parts_.end();) {
    // The comparison is >=, so an entry whose last part is exactly kExpiryMs old is already given
    // up.
    if (nowMs - it->lastPartMs >= kExpiryMs) {
      it = parts_.erase(it);
      ++givenUp_;
    } else {
      ++it;
    }
  }
}

void SmsPartTracker::count(const SmsArrivalRecord &r) {
  if (!r.concat)
    return;
  const qint64 now = SmsClock::now().toMSecsSinceEpoch();
  const Key key = keyOf(r);
  if (!parts_.contains(key)) {
    // Room for a new message: the stale ones go first, then the one heard of longest ago.
    if (parts_.size() >= kMaxPending)
      expire(now);
    // Still full after expiring: the entry with the smallest lastPartMs is found by a linear scan
    // and evicted, leaving 511 entries so the new message gets a slot.
    if (parts_.size() >= kMaxPending) {
      auto oldest = parts_.begin();
      for (auto it = parts_.begin(); it != parts_.end(); ++it)
        if (it->lastPartMs < oldest->lastPartMs)
          oldest = it;
      parts_.erase(oldest);
      ++givenUp_;
    }
  } else if (now - parts_.value(key).lastPartMs >= kExpiryMs) {
    // Given up long ago: this part starts the count anew (a reference comes round again).
    parts_.remove(key);
    ++givenUp_;
  }
  // operator[] creates an empty Pending for a new key, and the QSet makes a repeated part number
  // count once.
  Pending &seen = parts_[key];
  seen.parts.insert(r.sequence);
  seen.lastPartMs = now;
  // Example: with total 3, parts 1, 2, 2, 3 grow the set to sizes 1, 2, 2, 3, and the entry is
  // removed at 3. A total of 0 or 1 removes it at the first part.
  if (seen.parts.size() >= int(r.total))
    parts_.remove(key);
}

bool SmsPartTracker::isComplete(const SmsArrivalRecord &r) const {
  if (!r.concat || r.total <= 1)
    return true;
  // A long message reads as complete once its entry is gone, whether counted out, expired, evicted
  // or never counted.
  return !parts_.contains(keyOf(r));
}

void SmsArrivalText::append(const SmsArrivalRecord &r) {
  // A part whose sender, reference kind or reference differs from the gathered one clears the
  // text. Every single message clears it too, so only one single message is ever held.
  const QString key = r.concat ? QStringLiteral("%1/%2/%3").arg(r.number).arg(r.refKind == 8).arg(r.reference())
                               : QStringLiteral("single");
  if (key != key_ || !r.concat)
    parts_.clear();
  key_ = key;
  // Each part holds at most one part's units, and there are at most 255 of them.
  parts_.insert(r.concat ? int(r.sequence) : 0, r.text.left(SmsArrivalRecord::kMaxTextUnits));
}

QString SmsArrivalText::text() const {
  QString out;
  for (const QString &part : parts_)
    out += part;
  // Past kMaxUnits the end is kept: right() drops the earliest units.
  return out.size() > kMaxUnits ? out.right(kMaxUnits) : out;
}

namespace smsarrival {

QString fill(const QString &format, const QStringList &args) {
  QString out;
  int next = 0;
  for (qsizetype i = 0; i < format.size(); ++i) {
    // Only "%@" and "%d" are places. A '%' before anything else, or at the very end, is copied as
    // is. Example: fill("%d of %@", {"2"}) gives "2 of ", because args.value returns an empty
    // string past the list.
    if (format.at(i) == QLatin1Char('%') && i + 1 < format.size() &&
        (format.at(i + 1) == QLatin1Char('@') || format.at(i + 1) == QLatin1Char('d'))) {
      out += args.value(next++);
      ++i;
    } else {
      out += format.at(i);
    }
  }
  return out;
}

bool ifTwoNumbersMatch(const QString &a, const QString &b, bool exact, int threshold) {
  if (a.isEmpty() || b.isEmpty())
    return false;
  if (exact)
    return a == b;
  // Example: for "+8613800001234" and "13800001234" with threshold 11, n = min(14, 11, 11) = 11,
  // and both suffixes are "13800001234". A threshold of 0 compares two empty suffixes, which
  // match.
  const qsizetype n = std::min({a.size(), qsizetype(std::max(threshold, 0)), b.size()});
  return a.right(n) == b.right(n);
}

QVariantMap summaryOf(const QVariantMap &record) {
  return record.value(QStringLiteral("concatSmsFlag")).toBool() ? record.value(QStringLiteral("concatSmsInfo")).toMap()
                                                                : record.value(QStringLiteral("smsInfo")).toMap();
}

int countOfEntry(const QVariantMap &entry, int box) {
  if (box == 2 && !entry.contains(QStringLiteral("smsInfo"))) {
    // "n/n": the whole count, so a draft of ten or more parts counts all of them.
    bool ok = false;
    // Example: stat "12/12" gives 12. A stat with no leading number, or with 0 or less, gives 1.
    const int parts = entry.value(QStringLiteral("stat")).toString().section(QLatin1Char('/'), 0, 0).toInt(&ok);
    return ok && parts > 0 ? parts : 1;
  }
  if (entry.value(QStringLiteral("concatSmsFlag")).toBool()) {
    const int total = entry.value(QStringLiteral("concatSmsInfo")).toMap().value(QStringLiteral("totalNum")).toInt();
    // A missing or non-positive totalNum counts as 1.
    return total > 0 ? total : 1;
  }
  return 1;
}

int unreadPartsOf(const QVariantMap &record) {
  return SmsRecord::unreadParts(record);
}

bool isSameMessage(const QVariantMap &record, const QString &number, const QDateTime &date) {
  // Dates compare to the whole second, so milliseconds in either date are ignored.
  auto same = [&](const QVariantMap &m) {
    return m.value(QStringLiteral("mobilephone")).toString() == number &&
           m.value(QStringLiteral("date")).toDateTime().toSecsSinceEpoch() == date.toSecsSinceEpoch();
  };
  const QVariant info = record.value(QStringLiteral("smsInfo"));
  // A long message's smsInfo is a list of part maps. Any part may match, and then its
  // concatSmsInfo summary is tried as well.
  if (info.typeId() == QMetaType::QVariantList) {
    for (const QVariant &p : info.toList())
      if (same(p.toMap()))
        return true;
    return same(record.value(QStringLiteral("concatSmsInfo")).toMap());
  }
  return same(info.toMap());
}

} // namespace smsarrival
