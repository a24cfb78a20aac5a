// A long box on view while the program changes something else: the user's rows, selection,
// current row and scroll position stay, and the rows drawn are the messages they were.
#include "SmsTabFixture.h"

#include "Language.h"
#include "ListFile.h"
#include "NotificationCenter.h"
#include "SmsRecord.h"
#include "SmsSendWindows.h"
#include "WordingOperation.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

namespace {

class SmsTableKeepsView : public SmsStuck {
protected:
  static constexpr int kRows = 3000;
  static constexpr int kChosen = 2400;

  void SetUp() override {
    smsSettings.insert("isHaveDeliveryReportBox", true);
    QVariantList inBox;
    inBox.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
      inBox << full(QStringLiteral("message number %1").arg(i),
                    QStringLiteral("+4930%1").arg(i, 6, 10, QLatin1Char('0')), i % 60, i % 4 == 0 ? 0 : 1);
    pcList = {{"InBox", inBox},
              {"OutBox", QVariantList{full("sent long ago", "+15550180", 1)}},
              {"DraftBox", QVariantList{}},
              {"DeletedBox", QVariantList{}},
              {"ImportantBox", QVariantList{}},
              {"BroadCastBox", QVariantList{}}};
  }
  void TearDown() override {
    SmsStuck::TearDown();
    if (tokensBefore.isEmpty())
      WordGlobe::reset();
    else
      Word_Globe_Init(tokensBefore);
  }
  QString tokensBefore = WordGlobe::currentTokenListPath();

  QTableView *view() const { return page()->msgBoxList; }
  void readAgainKeepsView(qsizetype size);

  // The main window at its smallest size, on the SMS tab.
  bool showPage() { return showOnSmsTab() && layoutSettled(parts.window); }

  // What the user sees of the table.
  struct Seen {
    QList<int> selected;
    int current = -1;
    int scroll = -1;
    QString text;
    // Element by element: Qt's own list comparison hands two empty lists' null and non-null
    // buffers to memcmp, which the sanitizer build rejects.
    bool operator==(const Seen &o) const {
      return std::ranges::equal(selected, o.selected) && current == o.current && scroll == o.scroll && text == o.text;
    }
  };
  Seen seen() const {
    Seen s;
    for (const QModelIndex &index : view()->selectionModel()->selectedRows())
      s.selected << index.row();
    s.current = view()->currentIndex().row();
    s.scroll = view()->verticalScrollBar()->value();
    s.text = page()->messageText->toPlainText();
    return s;
  }
  static std::string shown(const Seen &s) {
    QStringList rows;
    for (int r : s.selected)
      rows << QString::number(r);
    return QStringLiteral("selected [%1] current %2 scroll %3 text \"%4\"")
        .arg(rows.join(','))
        .arg(s.current)
        .arg(s.scroll)
        .arg(s.text)
        .toStdString();
  }

  // The PC InBox on view, the user's row clicked far down and scrolled to the middle.
  Seen chooseARowFarDown() {
    choose(AT_PC, InBox);
    EXPECT_EQ(table()->rowCount(), kRows);
    const QModelIndex chosen = table()->index(kChosen, 0);
    view()->selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view()->scrollTo(chosen, QAbstractItemView::PositionAtCenter);
    EXPECT_TRUE(layoutSettled(parts.window));
    const Seen before = seen();
    EXPECT_EQ(before.selected, QList<int>{kChosen});
    EXPECT_GT(before.scroll, 0);
    EXPECT_TRUE(before.text.contains(QStringLiteral("message number %1").arg(kChosen))) << before.text.toStdString();
    return before;
  }

  // After a change elsewhere the view is as the user left it, drawing the same messages, and the
  // row chosen is in sight and is the one the message text and the buttons speak of (without a
  // ready card, `ready` false, there is no Reply).
  void expectKept(const Seen &before, const char *road, bool ready = true) {
    SCOPED_TRACE(road);
    ASSERT_TRUE(layoutSettled(parts.window));
    const Seen now = seen();
    EXPECT_EQ(now, before) << shown(now) << "\n  was " << shown(before);
    ASSERT_EQ(table()->rowCount(), kRows);
    const int number = int(SmsTableModel::columnIds().indexOf(QStringLiteral("mobilephone")));
    const QString chosenNumber = QStringLiteral("+4930%1").arg(kChosen, 6, 10, QLatin1Char('0'));
    EXPECT_EQ(table()->data(table()->index(kChosen, number), Qt::DisplayRole).toString(), chosenNumber);
    const QRect row = view()->visualRect(table()->index(kChosen, number));
    EXPECT_TRUE(view()->viewport()->rect().intersects(row)) << "the chosen row went out of sight";
    EXPECT_EQ(SmsRecord::number(c()->currentSMSRecord()), chosenNumber);
    EXPECT_TRUE(page()->deleteBtn->isEnabled());
    EXPECT_EQ(page()->replyBtn->isEnabled(), ready);
  }
};

// Each road that used to fill the whole table again: a message arriving on the SIM, a delivery
// report, a switch of language, a message deleted from another box, the device's going and
// coming, and a send that finishes into the OutBox.
TEST_F(SmsTableKeepsView, ChangesElsewhereLeaveTheRowsSelectionAndScrollPositionOfTheBoxShown) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(showPage());
  c()->sendState().delayMs = 20;
  const Seen before = chooseARowFarDown();

  const auto simBefore = c()->boxList(AT_SIM, InBox).size();
  backend->control("DeliverSms", {QString("+15550181"), QString("on the card"), AT_SIM});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->boxList(AT_SIM, InBox).size() == simBefore + 1; }));
  expectKept(before, "a message arrives on the SIM");

  const size_t reportsBefore = c()->deliveryReports().size();
  backend->control("DeliverReport", {QString("+15550182"), 1});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->deliveryReports().size() == reportsBefore + 1; }));
  expectKept(before, "a delivery report");

  // German while the window runs: the rows are worded anew where they are.
  const int state = int(SmsTableModel::columnIds().indexOf(QStringLiteral("stat")));
  const QString unreadBefore = table()->data(table()->index(0, state), Qt::DisplayRole).toString();
  ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/German.lproj/LanguageTokenList.txt"))));
  c()->updateLanguages(Notification());
  expectKept(before, "a switch to German");
  const QString unread = table()->data(table()->index(0, state), Qt::DisplayRole).toString();
  EXPECT_NE(unread, unreadBefore);
  EXPECT_EQ(unread, c()->tableModel()->context().unreadWord);
  EXPECT_EQ(unread,
            WordingOperation::getDisplayWordingValueByWordingKey(QStringLiteral("SMS_tableColumnStat_NewSmsState")));

  // Another part of the program takes a message out of the PC's OutBox.
  c()->deleteSMSPCList(Notification{QStringLiteral("DeleteSMSInPCList"), nullptr, {{"box", "OutBox"}, {"index", 0}}});
  ASSERT_TRUE(fileBox("SmsList_PC.plist", "OutBox").isEmpty());
  expectKept(before, "a message deleted from another box");

  // The device goes and comes back: the PC's messages stay as the user chose them.
  backend->control("Unplug", {});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->getNetCardStatus() != 12; }));
  expectKept(before, "the device unplugged", false);
  backend->control("Plug", {});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->getNetCardStatus() == 12 && quiet(); }));
  expectKept(before, "the device plugged in again");

  c()->newMessage();
  c()->messageWindow()->sendMessageTo->setText(QStringLiteral("+15550183"));
  c()->setStringForSMSEditor(QStringLiteral("sent while the InBox is shown"));
  c()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->sendState().running; }));
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return texts("SmsList_PC.plist", "OutBox").contains("sent while the InBox is shown"); }));
  c()->sendingWindow()->cancelSendBtn->click();
  expectKept(before, "a send finishes");
}

// A sort puts the rows in another order: the message chosen stays chosen where it goes, in sight,
// shown in the text view, whichever way the column is sorted.
TEST_F(SmsTableKeepsView, ASortKeepsTheChosenMessageChosenWhereItGoes) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(showPage());
  chooseARowFarDown();
  const QString chosenNumber = QStringLiteral("+4930%1").arg(kChosen, 6, 10, QLatin1Char('0'));
  const int number = int(SmsTableModel::columnIds().indexOf(QStringLiteral("mobilephone")));
  // By date the message moves; by number, first up then down, it comes back and moves again.
  QList<int> places;
  for (const char *column : {"date", "date", "mobilephone", "mobilephone"}) {
    SCOPED_TRACE(column);
    c()->didClickTableColumn(QLatin1String(column));
    // A long box is sorted beside the window.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->sortsBeside(); }));
    ASSERT_TRUE(layoutSettled(parts.window));
    ASSERT_EQ(table()->rowCount(), kRows);
    int at = -1;
    for (int row = 0; row < kRows && at < 0; ++row)
      if (table()->data(table()->index(row, number), Qt::DisplayRole).toString() == chosenNumber)
        at = row;
    ASSERT_GE(at, 0);
    places << at;
    const Seen now = seen();
    EXPECT_EQ(now.selected, QList<int>{at}) << shown(now);
    EXPECT_EQ(now.current, at);
    EXPECT_TRUE(now.text.contains(QStringLiteral("message number %1").arg(kChosen))) << shown(now);
    EXPECT_TRUE(view()->viewport()->rect().intersects(view()->visualRect(table()->index(at, number))));
    EXPECT_EQ(SmsRecord::number(c()->currentSMSRecord()), chosenNumber);
  }
  ASSERT_EQ(places.size(), 4);
  EXPECT_NE(places.at(0), kChosen);
  EXPECT_NE(places.at(1), places.at(0));
  EXPECT_EQ(places.at(2), kChosen);
  EXPECT_EQ(places.at(3), kRows - 1 - kChosen);
}

// A sorted box keeps what the user arranged through every change the user did not make: the
// header's arrow, the rows in that order, the two messages chosen (found again as messages, not
// as rows) and the first row in sight. An arrival goes where the order puts it, as one inserted
// row.
TEST_F(SmsTableKeepsView, ASortedBoxKeepsItsOrderSelectionAndFirstRowThroughChangesElsewhere) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(showPage());
  c()->sendState().delayMs = 20;
  choose(AT_PC, InBox);
  QHeaderView *header = view()->horizontalHeader();
  const struct {
    const char *column;
    int clicks;
    Qt::SortOrder order;
  } sorts[] = {{"date", 1, Qt::AscendingOrder}, {"mobilephone", 2, Qt::DescendingOrder}};
  int sent = 0, arrived = 0;
  for (const auto &sort : sorts) {
    SCOPED_TRACE(sort.column);
    const int section = int(SmsTableModel::columnIds().indexOf(QLatin1String(sort.column)));
    for (int i = 0; i < sort.clicks; ++i)
      c()->didClickTableColumn(QLatin1String(sort.column));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->sortsBeside(); }));
    ASSERT_TRUE(layoutSettled(parts.window));
    // Two messages far apart, the view scrolled between them.
    const int rows = table()->rowCount();
    selectRows({rows / 3, rows * 2 / 3});
    view()->scrollTo(table()->index(rows / 2, 0), QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(layoutSettled(parts.window));
    const int scroll = view()->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    const QStringList chosen = {SmsRecord::text(table()->rows().at(rows / 3).toMap()),
                                SmsRecord::text(table()->rows().at(rows * 2 / 3).toMap())};
    const auto sortKey = [&](int row) {
      const QVariantMap record = table()->rows().at(row).toMap();
      return QLatin1String(sort.column) == QLatin1String("date")
                 ? SmsRecord::date(record).toDateTime().toString(Qt::ISODateWithMs)
                 : SmsRecord::number(record);
    };
    const auto expectArranged = [&](const char *road) {
      SCOPED_TRACE(road);
      ASSERT_TRUE(layoutSettled(parts.window));
      EXPECT_TRUE(header->isSortIndicatorShown());
      EXPECT_EQ(header->sortIndicatorSection(), section);
      EXPECT_EQ(header->sortIndicatorOrder(), sort.order);
      ASSERT_EQ(table()->rowCount(), c()->boxList(AT_PC, InBox).size());
      int outOfOrder = -1;
      for (int row = 1; row < table()->rowCount() && outOfOrder < 0; ++row) {
        const QString a = sortKey(row - 1), b = sortKey(row);
        if (sort.order == Qt::AscendingOrder ? b < a : a < b)
          outOfOrder = row;
      }
      EXPECT_EQ(outOfOrder, -1) << "the rows left the order at row " << outOfOrder;
      QStringList selected;
      for (const QModelIndex &index : view()->selectionModel()->selectedRows())
        selected << SmsRecord::text(table()->rows().at(index.row()).toMap());
      EXPECT_EQ(selected, chosen);
      EXPECT_EQ(c()->getSelectedMessages().size(), 2);
      EXPECT_EQ(SmsRecord::text(c()->currentSMSRecord()), chosen.first());
      EXPECT_TRUE(page()->messageText->toPlainText().contains(chosen.first()));
      EXPECT_EQ(view()->verticalScrollBar()->value(), scroll);
      EXPECT_TRUE(page()->deleteBtn->isEnabled());
    };

    // A message arrives in the box on view: one row put in where the order puts it.
    int resets = 0, inserted = 0;
    const auto r = QObject::connect(table(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    const auto i = QObject::connect(table(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    const auto inBoxBefore = c()->boxList(AT_PC, InBox).size();
    ++arrived;
    backend->control("DeliverSms",
                     {QStringLiteral("+1555019%1").arg(arrived), QStringLiteral("arrival %1").arg(arrived), AT_PC});
    ASSERT_TRUE(testsupport::waitUntil([&] { return c()->boxList(AT_PC, InBox).size() == inBoxBefore + 1; }));
    expectArranged("a message arrives in the box");
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(inserted, 1);
    QObject::disconnect(r);
    QObject::disconnect(i);

    const size_t reportsBefore = c()->deliveryReports().size();
    backend->control("DeliverReport", {QString("+15550182"), 1});
    ASSERT_TRUE(testsupport::waitUntil([&] { return c()->deliveryReports().size() == reportsBefore + 1; }));
    expectArranged("a delivery report");

    // Another part of the program takes out a message the user did not choose.
    const QVariantList file = fileBox("SmsList_PC.plist", "InBox");
    int other = 0;
    while (chosen.contains(textOf(file.at(other))))
      ++other;
    c()->deleteSMSPCList(
        Notification{QStringLiteral("DeleteSMSInPCList"), nullptr, {{"box", "InBox"}, {"index", other}}});
    ASSERT_EQ(fileBox("SmsList_PC.plist", "InBox").size(), file.size() - 1);
    expectArranged("another message deleted");

    backend->control("Unplug", {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return c()->getNetCardStatus() != 12; }));
    expectArranged("the device unplugged");
    backend->control("Plug", {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return c()->getNetCardStatus() == 12 && quiet(); }));
    expectArranged("the device plugged in again");
    EXPECT_TRUE(page()->replyBtn->isEnabled() == false) << "reply offered for two messages";

    ++sent;
    c()->newMessage();
    c()->messageWindow()->sendMessageTo->setText(QStringLiteral("+15550183"));
    c()->setStringForSMSEditor(QStringLiteral("sent while the box is sorted %1").arg(sent));
    c()->messageWindow()->SendMessageBtn->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->sendState().running; }));
    ASSERT_TRUE(testsupport::waitUntil([&] {
      return texts("SmsList_PC.plist", "OutBox").contains(QStringLiteral("sent while the box is sorted %1").arg(sent));
    }));
    c()->sendingWindow()->cancelSendBtn->click();
    expectArranged("a send finishes");
  }
}

// A sorted box whose list is read again with other records (another program changed the file: a
// message gone, another come) is sorted again, a long one beside the window; the user's
// arrangement stays as through a change the tab made itself, whichever column it is sorted by.
TEST_F(SmsTableKeepsView, ASortedBoxReadAgainWithOtherRecordsKeepsItsSelectionAndFirstRow) {
  readAgainKeepsView(kRows);
}
TEST_F(SmsTableKeepsView, AShortSortedBoxReadAgainWithOtherRecordsKeepsItsSelectionAndFirstRow) {
  readAgainKeepsView(300);
}

void SmsTableKeepsView::readAgainKeepsView(qsizetype size) {
  pcList.insert(QStringLiteral("InBox"), pcList.value(QStringLiteral("InBox")).toList().mid(0, size));
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(showPage());
  choose(AT_PC, InBox);
  int changes = 0;
  for (const char *column : {"date", "mobilephone"}) {
    SCOPED_TRACE(column);
    c()->didClickTableColumn(QLatin1String(column));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->sortsBeside(); }));
    ASSERT_TRUE(layoutSettled(parts.window));
    const int rows = table()->rowCount();
    selectRows({rows / 3, rows * 2 / 3});
    view()->scrollTo(table()->index(rows / 2, 0), QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(layoutSettled(parts.window));
    const int scroll = view()->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    const QStringList chosen = {SmsRecord::text(table()->rows().at(rows / 3).toMap()),
                                SmsRecord::text(table()->rows().at(rows * 2 / 3).toMap())};
    // The first message of the file that is not chosen goes, a new one comes in front.
    ++changes;
    const QString arrived = QStringLiteral("written by another program %1").arg(changes);
    ASSERT_TRUE(ListFile::update(pcPath(), [&](QVariantMap &dict) {
      QVariantList inBox = dict.value(QStringLiteral("InBox")).toList();
      qsizetype other = 0;
      while (chosen.contains(textOf(inBox.at(other))))
        ++other;
      inBox.removeAt(other);
      inBox.prepend(full(arrived, QStringLiteral("+4930555555"), 30));
      dict.insert(QStringLiteral("InBox"), inBox);
      return true;
    }));
    c()->reloadSMSPCList(Notification());
    ASSERT_TRUE(testsupport::waitUntil([&] {
      return !service->pcListsPending() && !c()->sortsBeside() && c()->shownSortColumn() == QLatin1String(column);
    }));
    ASSERT_TRUE(layoutSettled(parts.window));
    ASSERT_EQ(table()->rowCount(), rows);
    EXPECT_TRUE(texts("SmsList_PC.plist", "InBox").contains(arrived));
    QStringList selected;
    for (const QModelIndex &index : view()->selectionModel()->selectedRows())
      selected << SmsRecord::text(table()->rows().at(index.row()).toMap());
    EXPECT_EQ(selected, chosen);
    EXPECT_EQ(SmsRecord::text(c()->currentSMSRecord()), chosen.first());
    EXPECT_EQ(view()->verticalScrollBar()->value(), scroll);
    const auto key = [&](int row) {
      const QVariantMap record = table()->rows().at(row).toMap();
      return QLatin1String(column) == QLatin1String("date")
                 ? SmsRecord::date(record).toDateTime().toString(Qt::ISODateWithMs)
                 : SmsRecord::number(record);
    };
    int outOfOrder = -1;
    for (int row = 1; row < table()->rowCount() && outOfOrder < 0; ++row)
      if (key(row) < key(row - 1))
        outOfOrder = row;
    EXPECT_EQ(outOfOrder, -1) << "the rows left the order at row " << outOfOrder;
  }
}

// Choosing the box again, or another, still starts it from its top with nothing selected.
TEST_F(SmsTableKeepsView, ChoosingTheBoxAgainStartsItFromItsTop) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(showPage());
  chooseARowFarDown();
  c()->msgBoxSelect();
  ASSERT_TRUE(layoutSettled(parts.window));
  const Seen now = seen();
  EXPECT_TRUE(now.selected.isEmpty()) << shown(now);
  EXPECT_EQ(now.scroll, 0);
  EXPECT_TRUE(now.text.isEmpty());
  EXPECT_FALSE(page()->deleteBtn->isEnabled());
}

} // namespace
