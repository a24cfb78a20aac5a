// A long queue of arrivals an earlier run left is filed with one look at the list: the part of it
// that run had filed already (it ended between the list's write and the queue's) is found by one
// look at the list's head however long the queue, and nothing is filed twice.
#include "PcArrivalQueue.h"
#include "ListFile.h"
#include "Plist.h"
#include "SafeFile.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

QVariantMap message(const QString &text, const QString &number) {
  const QVariantMap part{{"messagetext", text},
                         {"mobilephone", number},
                         {"date", QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc())},
                         {"stat", 0},
                         {"index", 0}};
  return {{"concatSmsFlag", false},
          {"concatSmsInfo", QVariantMap{{"mobilephone", number}, {"stat", 0}}},
          {"smsInfo", part}};
}

// Each queue was looked for in the list's head once per queued arrival: 20,000 took two minutes
// over a long list, and 100,000 were not filed in four.
TEST(EarlierArrivalQueue, IsFiledOnceWithOneLookAtTheListWhateverPartOfItTheListTook) {
  const int count = testsupport::kUnderAsan ? 600 : 3000;
  struct Case {
    const char *name;
    int filedBefore;
  };
  for (const Case &c : {Case{"none filed", 0}, Case{"a third filed", count / 3}, Case{"all filed", count}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString list = dir.filePath("SmsList_PC.plist");
    QVariantList inBox;
    for (int i = 0; i < 50; ++i)
      inBox << message(QStringLiteral("message %1").arg(i), QStringLiteral("+1555%1").arg(i));
    ASSERT_TRUE(Plist::writeFile(list, QVariantMap{{"InBox", inBox}}));
    QVariantList queue, filed;
    QList<QVariantMap> inOrder;
    for (int i = 0; i < count; ++i) {
      inOrder << message(QStringLiteral("arrival %1").arg(i), QStringLiteral("+1777%1").arg(i));
      queue << QVariantMap{{"record", inOrder.last()}, {"position", 0}};
      if (i < c.filedBefore)
        filed.prepend(inOrder.last());
    }
    ASSERT_TRUE(SafeFile::writeAtomically(list + ".arrivals", Plist::toXml(queue)));
    if (!filed.isEmpty()) {
      ASSERT_TRUE(ListFile::prependAll(list, "InBox", filed));
    }
    const qint64 looksBefore = ListFile::headLooksForTesting();
    {
      PcArrivalQueue arrivals([list] { return list; });
      arrivals.loadEarlier();
      arrivals.fileQueued();
      ASSERT_TRUE(testsupport::waitUntil(
          [&] { return arrivals.earlierLoaded() && arrivals.size() == 0 && !QFile::exists(list + ".arrivals"); },
          120000));
    }
    // One filing of the queue, one look at the list's head for it.
    EXPECT_EQ(ListFile::headLooksForTesting() - looksBefore, 1);
    QVariantMap dict;
    ASSERT_EQ(ListFile::read(list, &dict), ListFile::ReadState::Read);
    const QVariantList held = dict.value("InBox").toList();
    ASSERT_EQ(held.size(), 50 + count);
    // Newest first, each once, in front of the list's own.
    for (int i = 0; i < count; i += 37) {
      EXPECT_EQ(held.value(count - 1 - i), QVariant(inOrder.at(i))) << i;
      EXPECT_EQ(held.count(inOrder.at(i)), 1) << i;
    }
    EXPECT_EQ(held.value(count), inBox.first());
  }
}

} // namespace
