// A click on a column's title over a long PC box: the box is sorted beside the window, from each
// record's value taken once; the rows keep the order they had until the sort is done, the last
// click is the one that counts, and messages filed meanwhile go into the order. A large selection
// of a sorted box is read a slice at a time, the window answering in between.
#include "SmsListSort.h"
#include "SmsPcListFixture.h"
#include "SmsRecord.h"
#include "TestSupport.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTimeZone>

#include <algorithm>

namespace {

// Long enough to be sorted beside the window.
constexpr int kLong = 3000;

QVariantMap withDate(QVariantMap record, const QVariant &date) {
  QVariantMap info = record.value("smsInfo").toMap();
  info.insert("date", date);
  record.insert("smsInfo", info);
  return record;
}

QStringList textsOf(const QVariantList &rows) {
  QStringList texts;
  for (const QVariant &r : rows)
    texts << SmsRecord::text(r.toMap());
  return texts;
}

class SortBeside : public SmsPcListFixture {
protected:
  // `count` single messages, a third unread, numbers and dates in no order of the list's.
  void writeLong(int count) {
    QVariantList inBox;
    inBox.reserve(count);
    for (int i = 0; i < count; ++i) {
      const int stat = i % 3 == 0 ? 0 : 1;
      const QVariantMap record =
          records::single(QStringLiteral("message %1").arg(i),
                          QStringLiteral("+1555%1").arg((i * 7919) % count, 6, 10, QChar('0')), stat);
      inBox << withDate(record,
                        QDateTime::fromSecsSinceEpoch(1700000000 + (i * 104729) % 99991 * 60, QTimeZone::utc()));
    }
    ASSERT_TRUE(Plist::writeFile(pcPath(), QVariantMap{{"InBox", inBox}}));
  }

  void startLongTab() {
    writeLong(kLong);
    startTab();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sms->tableModel()->rowCount() == kLong; }));
  }

  // The file's InBox as a sort by `column` orders it.
  QStringList sortedTexts(const char *column, bool ascending) const {
    QVariantList sorted = service->pcList(InBox);
    SmsListSort::sortBoxList(sorted, QLatin1String(column), ascending);
    return textsOf(sorted);
  }

  bool sortDone() const {
    return testsupport::waitUntil([&] { return !sms->sortsBeside(); });
  }
};

// The keys taken once order as the values do: dates by their moment whatever their zone, texts
// by their characters, numbers by value; a record without the value last either way, and values
// of different kinds as equal (the list's order among them kept).
TEST(SortKeys, OrderAsTheValuesCompare) {
  const auto at = [](int hour, int minute, int offsetHours) {
    return QDateTime(QDate(2026, 12, 1), QTime(hour, minute), QTimeZone(offsetHours * 3600));
  };
  // The date of each: 10:00 at +02:00 is 08:00 UTC, before 09:30 UTC.
  const QVariantList dates = {at(9, 30, 0), at(10, 0, 2), QVariant(), at(7, 0, -3), at(8, 0, 0)};
  const QStringList numbers = {"+49", "+1555", "", "+1444", "+1555"};
  const QVariantList states = {1, 0, QVariant(), 1, 0};
  QVariantList list;
  for (qsizetype i = 0; i < dates.size(); ++i) {
    QVariantMap record = records::single(QStringLiteral("m%1").arg(i), numbers.at(i), 1);
    QVariantMap info = record.value("smsInfo").toMap();
    info.insert("date", dates.at(i));
    info.insert("stat", states.at(i));
    record.insert("smsInfo", info);
    QVariantMap summary = record.value("concatSmsInfo").toMap();
    if (numbers.at(i).isEmpty())
      summary.remove("mobilephone");
    record.insert("concatSmsInfo", summary);
    list << record;
  }
  const struct {
    const char *column;
    bool ascending;
    QStringList order;
  } cases[] = {
      // 08:00 UTC twice (in the list's order), 09:30, 10:00 UTC; none last.
      {"date", true, {"m1", "m4", "m0", "m3", "m2"}},        {"date", false, {"m3", "m0", "m1", "m4", "m2"}},
      {"mobilephone", true, {"m3", "m1", "m4", "m0", "m2"}}, {"mobilephone", false, {"m0", "m1", "m4", "m3", "m2"}},
      {"stat", true, {"m1", "m4", "m0", "m3", "m2"}},        {"stat", false, {"m0", "m3", "m1", "m4", "m2"}},
  };
  for (const auto &c : cases) {
    QVariantList sorted = list;
    SmsListSort::sortBoxList(sorted, QLatin1String(c.column), c.ascending);
    EXPECT_EQ(textsOf(sorted), c.order) << c.column << (c.ascending ? " up" : " down");
  }
  // A number and a text do not compare: a list holding both keeps its order.
  QVariantList mixed = list.mid(0, 2);
  QVariantMap first = mixed.at(0).toMap(), info = first.value("smsInfo").toMap();
  info.insert("date", 5);
  first.insert("smsInfo", info);
  mixed[0] = first;
  SmsListSort::sortBoxList(mixed, QStringLiteral("date"), false);
  EXPECT_EQ(textsOf(mixed), (QStringList{"m0", "m1"}));
}

// The click is answered at once: the rows stay as they were until the sort beside the window is
// in, then stand in the column's order, the message chosen still chosen. Two clicks in a row: the
// second is the one shown; a message filed while the sort is made goes into the order.
TEST_F(SortBeside, ALongBoxIsSortedBesideTheWindowAndTheLastClickCounts) {
  startLongTab();
  SmsTableModel *model = sms->tableModel();
  page.msgBoxList->selectRow(kLong / 2);
  const QString chosen = SmsRecord::text(model->rows().at(kLong / 2).toMap());
  const QVariantList before = model->rows();

  sms->didClickTableColumn(QStringLiteral("date"));
  EXPECT_TRUE(sms->sortsBeside());
  EXPECT_TRUE(model->rows().isSharedWith(before)) << "the rows changed before the sort was in";
  ASSERT_TRUE(sortDone());
  EXPECT_EQ(textsOf(model->rows()), sortedTexts("date", true));
  const QModelIndexList selected = page.msgBoxList->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(SmsRecord::text(model->rows().at(selected.first().row()).toMap()), chosen);

  // Number, then Date again (now descending) before the first is done; an arrival meanwhile.
  sms->didClickTableColumn(QStringLiteral("mobilephone"));
  sms->didClickTableColumn(QStringLiteral("date"));
  arriveTold(arrivalRecord(1), QStringLiteral("+17771"), QStringLiteral("arrival 1"));
  ASSERT_TRUE(sortDone());
  ASSERT_TRUE(testsupport::waitUntil([&] { return model->rowCount() == kLong + 1; }));
  EXPECT_EQ(sms->shownSortColumn(), QStringLiteral("date"));
  EXPECT_FALSE(sms->shownSortAscending());
  EXPECT_EQ(textsOf(model->rows()), sortedTexts("date", false));
  EXPECT_EQ(page.msgBoxList->horizontalHeader()->sortIndicatorSection(),
            int(SmsTableModel::columnIds().indexOf(QStringLiteral("date"))));
  expectSameAsFreshLoad("sorted beside the window");
}

// Arrivals into the sorted box go into the table's rows where they lie: the rows and the sorted
// list stay one array (taken whole anew, an arrival copied every record of a long box), the rows
// stay in the column's order, and the message chosen stays chosen, moved with its row.
TEST_F(SortBeside, AnArrivalIntoASortedBoxGoesInWhereTheRowsLie) {
  startLongTab();
  SmsTableModel *model = sms->tableModel();
  sms->didClickTableColumn(QStringLiteral("date"));
  ASSERT_TRUE(sortDone());
  page.msgBoxList->selectRow(kLong - 1);
  const QString chosen = SmsRecord::text(model->rows().at(kLong - 1).toMap());
  const void *array = nullptr;
  for (int n = 1; n <= 3; ++n) {
    arriveTold(withDate(arrivalRecord(n), QDateTime::fromSecsSinceEpoch(1700000000 + n * 997 * 60, QTimeZone::utc())),
               QStringLiteral("+1777%1").arg(n), QStringLiteral("arrival %1").arg(n));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->rowCount() == kLong + n; })) << n;
    EXPECT_EQ(textsOf(model->rows()), sortedTexts("date", true)) << n;
    const QModelIndexList selected = page.msgBoxList->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1) << n;
    EXPECT_EQ(SmsRecord::text(model->rows().at(selected.first().row()).toMap()), chosen) << n;
    EXPECT_EQ(sms->getSelectedMessages().size(), 1) << n;
    EXPECT_TRUE(sms->boxList(AT_PC, InBox).isSharedWith(model->rows())) << n;
    // The first insert grows the array with room to spare; the next ones fit in it.
    if (n > 1) {
      EXPECT_EQ(model->rows().constData(), array) << "the rows were made anew for arrival " << n;
    }
    array = model->rows().constData();
  }
  expectSameAsFreshLoad("arrivals into the sorted box");
}

// Another box chosen while the sort is made: it is not shown there, nor in the box when it comes
// back.
TEST_F(SortBeside, ASortOfABoxLeftMeanwhileIsDropped) {
  startLongTab();
  SmsTableModel *model = sms->tableModel();
  const QStringList fileOrder = textsOf(service->pcList(InBox));
  sms->didClickTableColumn(QStringLiteral("mobilephone"));
  page.msgBoxSelectAt->setCurrentRow(sms->getBoxDisplayOrderWithBox(OutBox, page.msgBoxSelectAt->count()));
  sms->msgBoxSelect();
  ASSERT_TRUE(sortDone());
  page.msgBoxSelectAt->setCurrentRow(sms->getBoxDisplayOrderWithBox(InBox, page.msgBoxSelectAt->count()));
  sms->msgBoxSelect();
  EXPECT_TRUE(sms->shownSortColumn().isEmpty());
  EXPECT_EQ(textsOf(model->rows()), fileOrder);
}

// The box shown while its list is still read, sorted by a click then: the list, when it comes, is
// sorted as a whole and shown in that order.
TEST_F(SortBeside, AListReadIntoABoxSortedWhileEmptyIsShownInTheOrder) {
  const bool background = SmsService::loadsPcListsInBackground();
  SmsService::setLoadsPcListsInBackground(true);
  const auto restore = qScopeGuard([background] { SmsService::setLoadsPcListsInBackground(background); });
  for (const int count : {500, kLong}) {
    SCOPED_TRACE(count);
    writeLong(count);
    startTab();
    sms->didClickTableColumn(QStringLiteral("date"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !service->pcListsLoading() && !sms->sortsBeside() && sms->tableModel()->rowCount() == count; }));
    EXPECT_EQ(sms->shownSortColumn(), QStringLiteral("date"));
    EXPECT_EQ(textsOf(sms->tableModel()->rows()), sortedTexts("date", true));
  }
}

// Select all in a sorted long box reads every message, a slice at a time: the key returns with
// reads still to come; the rows stay in their order, and the file holds every message read.
TEST_F(SortBeside, SelectAllInASortedBoxIsReadASliceAtATime) {
  startLongTab();
  sms->didClickTableColumn(QStringLiteral("date"));
  ASSERT_TRUE(sortDone());
  ASSERT_GT(service->pcUnreadCount(InBox), 0);
  page.msgBoxList->setFocus();
  QTest::keyClick(page.msgBoxList, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(sms->readsPending()) << "read in one block";
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms->readsPending(); }));
  EXPECT_EQ(SmsRecord::unreadCount(sms->tableModel()->rows()), 0);
  EXPECT_EQ(service->pcUnreadCount(InBox), 0);
  EXPECT_EQ(textsOf(sms->tableModel()->rows()), sortedTexts("date", true));
  EXPECT_EQ(page.msgBoxList->selectionModel()->selectedRows().size(), kLong);
  expectSameAsFreshLoad("select all of a sorted box");
}

} // namespace
