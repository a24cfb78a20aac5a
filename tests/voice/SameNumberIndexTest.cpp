// The index of each number's earliest record against a walk over the log, through a long run of
// the log's changes: calls appended, one record or several removed anywhere, only the last ones
// kept.
#include "SameNumberIndex.h"
#include "CallRecordStore.h"

#include <QRandomGenerator>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

QVariant call(int number, bool missed) {
  return QVariantMap{{QStringLiteral("mobilephone"), QString::number(5550 + number)},
                     {QStringLiteral("callType"), missed ? CallRecordStore::kMissed : QStringLiteral("recivedCall")}};
}

// The earliest record of the same number and missed-ness, as a walk finds it.
qsizetype walked(const QVariantList &log, const QVariant &record) {
  const SameNumberIndex::Key key = SameNumberIndex::keyOf(record);
  for (qsizetype i = 0; i < log.size(); ++i)
    if (SameNumberIndex::keyOf(log.at(i)) == key)
      return i;
  return -1;
}

} // namespace

TEST(SameNumberIndex, FindsWhatAWalkFindsThroughEveryChangeOfTheLog) {
  QRandomGenerator random(7);
  QVariantList log;
  for (int i = 0; i < 40; ++i)
    log << call(random.bounded(12), random.bounded(2));
  SameNumberIndex index;
  index.build(log);
  for (int step = 0; step < 3000; ++step) {
    const int what = random.bounded(10);
    if (what < 5 || log.isEmpty()) {
      log << call(random.bounded(12), random.bounded(2));
      index.append(log.last());
    } else if (what < 8) {
      const qsizetype at = random.bounded(int(log.size()));
      index.remove({at}, log);
      log.removeAt(at);
    } else if (what < 9) {
      QList<qsizetype> at;
      for (qsizetype i = 0; i < log.size(); ++i)
        if (random.bounded(4) == 0)
          at << i;
      index.remove(at, log);
      for (qsizetype i = at.size() - 1; i >= 0; --i)
        log.removeAt(at.at(i));
    } else {
      const qsizetype kept = log.isEmpty() ? 0 : random.bounded(int(log.size()) + 1);
      index.keepLast(kept, log);
      log = log.mid(log.size() - kept);
    }
    ASSERT_EQ(index.size(), log.size()) << "step " << step;
    for (int number = 0; number < 12; ++number)
      for (bool missed : {false, true}) {
        const QVariant probe = call(number, missed);
        ASSERT_EQ(index.earliest(probe), walked(log, probe)) << "step " << step << ", number " << number;
      }
  }
}
