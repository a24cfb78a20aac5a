/*
 * Counts the connection records a change would remove and finds the local days of the earliest and
 * latest of them, then words the confirmation question from those figures.
 */
#include "RecordRemoval.h"

#include "TextFormats.h"
#include "WordGlobe.h"

#include <algorithm>
#include <limits>

RecordRemoval RecordRemoval::counted(const DialRecordList &records, const RecordWindow &window, const QTimeZone &zone) {
  RecordRemoval removal;
  // Sentinels let the first counted record set both ends; with nothing counted, the days stay
  // null.
  qint64 first = std::numeric_limits<qint64>::max(), last = std::numeric_limits<qint64>::min();
  for (const DialRecord &r : records) {
    if (!r.hasStart || !window.contains(r.startMs))
      continue;
    ++removal.count;
    first = std::min(first, r.startMs);
    last = std::max(last, r.startMs);
  }
  if (removal.count > 0) {
    removal.firstDay = QDateTime::fromMSecsSinceEpoch(first, zone).date();
    removal.lastDay = QDateTime::fromMSecsSinceEpoch(last, zone).date();
  }
  return removal;
}

RecordRemoval RecordRemoval::all(const DialRecordList &records, const QTimeZone &zone) {
  RecordRemoval removal =
      counted(records, {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}, zone);
  // A record with no start (a damaged one) goes too: counted, with no day to name.
  removal.count = int(records.size());
  return removal;
}

// Placeholders take the first day, the last day and the count, in that order.
QString RecordRemoval::question(const QString &key, const QLocale &locale) const {
  return fillWordedFormat(WordGlobe::word(key), {locale.toString(firstDay, QLocale::ShortFormat),
                                                 locale.toString(lastDay, QLocale::ShortFormat), count});
}
