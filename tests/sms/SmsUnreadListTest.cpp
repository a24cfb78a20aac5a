// Whether the PC holds an unread message (what the status item and the usage messages' checks
// ask) follows the InBox as it is, in every order the tab shows it: after an arrival with the
// status view refreshed (which made the unread list from the rows shown, in a sorted box in their
// order, so that the read marks after it were never let go of and the status item went on telling
// of unread messages when none was left), after read marks, and after the list is read again.
#include "SmsPcListFixture.h"

#include "SmsRecord.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

class UnreadList : public SmsPcListFixture {
protected:
  // The status view refreshed at each arrival, as the shipped settings have it.
  QVariantMap settings() const override {
    return {{QStringLiteral("SMS"), QVariantMap()},
            {QStringLiteral("Main"), QVariantMap{{QStringLiteral("Main_FreshStatusView_NewSMSArrive"), true}}}};
  }

  // Every unread row of the table read by a click on it, one at a time.
  void readEveryUnreadRow() {
    for (int row = 0; row < sms->tableModel()->rowCount(); ++row) {
      if (!SmsRecord::isUnread(sms->tableModel()->rows().at(row).toMap()))
        continue;
      page.msgBoxList->clearSelection();
      page.msgBoxList->selectRow(row);
    }
    service->waitForPcWrites();
  }

  bool pcUnread() const { return sms->hasUnreadInList(AT_PC); }
};

TEST_F(UnreadList, FollowsReadMarksAfterAnArrivalInEveryOrder) {
  for (const char *column : {"", "date", "mobilephone"}) {
    SCOPED_TRACE(column);
    writeList(24, [](int i) { return i % 3 == 0; }, {});
    startTab();
    // As the main window's status item asks when the lists are in.
    sms->refillPcUnreadList();
    if (*column)
      sms->didClickTableColumn(QLatin1String(column));
    ASSERT_TRUE(pcUnread());
    // An arrival already read: the status view is refreshed, nothing new is unread.
    arriveTold(records::single("read arrival", "+17771", 1), "+17771", "read arrival");
    ASSERT_EQ(sms->tableModel()->rowCount(), 25);
    EXPECT_TRUE(pcUnread());
    EXPECT_TRUE(service->checkPos(AT_PC, 2));
    readEveryUnreadRow();
    ASSERT_EQ(service->pcUnreadCount(InBox), 0);
    EXPECT_FALSE(pcUnread());
    EXPECT_FALSE(service->checkPos(AT_PC, 2));
    // An unread arrival is told again, and read.
    arriveTold(records::single("new arrival", "+17772", 0), "+17772", "new arrival");
    EXPECT_TRUE(pcUnread());
    readEveryUnreadRow();
    EXPECT_FALSE(pcUnread());
    expectSameAsFreshLoad(column);
  }
}

// Another writer changed the list: the read of it brings its unread messages, with no one asking
// for them to be looked for in the box.
TEST_F(UnreadList, ComesWithEveryReadOfTheList) {
  struct Case {
    const char *name;
    bool unreadAfter;
  };
  for (const Case &c : {Case{"all read now", false}, Case{"some unread now", true}}) {
    SCOPED_TRACE(c.name);
    writeList(30, [](int i) { return i % 2 == 0; }, {});
    startTab();
    ASSERT_TRUE(pcUnread());
    const bool unreadAfter = c.unreadAfter;
    writeList(31, [unreadAfter](int i) { return unreadAfter && i == 16; }, {});
    sms->loadSmsList();
    ASSERT_EQ(service->pcList(InBox).size(), 31);
    EXPECT_EQ(pcUnread(), c.unreadAfter);
    EXPECT_EQ(service->checkPos(AT_PC, 2), c.unreadAfter);
    // The unread messages handed on (the recharge messages' road) are those of the list now.
    EXPECT_EQ(service->unreadSMSListInPc().size(), c.unreadAfter ? 1 : 0);
  }
}

// The card's part of the box (messages kept with the card's number): an unread message of another
// card is not the shown box's, one of this card is, read or arrived since.
class UnreadListOfTheCard : public UnreadList {
protected:
  QVariantMap settings() const override {
    QVariantMap all = UnreadList::settings();
    all.insert(QStringLiteral("SMS"), QVariantMap{{QStringLiteral("displayPCSMSByIMSI"), true}});
    all.insert(QStringLiteral("IMSI"), QStringLiteral("001"));
    return all;
  }
  static QVariantMap ofCard(QVariantMap record, const char *imsi) {
    record.insert(QStringLiteral("IMSI"), QLatin1String(imsi));
    return record;
  }
};

TEST_F(UnreadListOfTheCard, TellsTheCardsOwnUnreadMessages) {
  // Unread only among the other card's messages.
  writeList(
      20, [](int i) { return i % 2 == 1; }, {},
      [](int i, QVariantMap r) { return ofCard(std::move(r), i % 2 ? "002" : "001"); });
  startTab();
  sms->loadSmsList();
  sms->refillPcUnreadList();
  ASSERT_EQ(sms->boxList(AT_PC, InBox).size(), 10);
  EXPECT_FALSE(sms->hasNewSMSInPos(AT_PC));
  arriveTold(ofCard(records::single("this card's", "+17773", 0), "001"), "+17773", "this card's");
  EXPECT_TRUE(sms->hasNewSMSInPos(AT_PC));
  arriveTold(ofCard(records::single("the other card's", "+17774", 0), "002"), "+17774", "the other card's");
  readEveryUnreadRow();
  EXPECT_FALSE(sms->hasNewSMSInPos(AT_PC));
  // The other card's stay unread.
  EXPECT_EQ(service->pcUnreadCount(InBox), 9);
}

// The unread-parts hint of the "RuvozUI" window (a long message counts each unread part): after
// every change the user or the backend makes, it tells what the InBox holds, and the service's
// counter it reads equals a count of the box.
class UnreadPartsHint : public SmsPcListFixture {
protected:
  QVariantMap settings() const override {
    return {{QStringLiteral("SMS"), QVariantMap()},
            {QStringLiteral("UIConfig"), QVariantMap{{QStringLiteral("RuvozUI"), true}}}};
  }
  QString hint() const { return page.findChild<QLabel *>(QStringLiteral("labelSMSHint"))->text(); }
  static int countedParts(const QVariantList &box) {
    int parts = 0;
    for (const QVariant &r : box)
      parts += SmsRecord::unreadParts(r.toMap());
    return parts;
  }
  // A long message whose parts are unread where `unread` says (one read part of an unread message
  // is what a count of records or of messages would get wrong).
  static QVariantMap longOf(const QString &number, std::initializer_list<bool> unread) {
    QVariantList parts;
    int seq = 0;
    for (bool u : unread) {
      parts << records::part(QStringLiteral("part %1 ").arg(seq), number, u ? 0 : 1, seq + 1);
      ++seq;
    }
    return records::longMessage(parts, number, 0, int(unread.size()));
  }
  int take(int box, int at, int to) {
    const QVariantList list = service->pcList(box);
    return SMSController::movePcRecords(pcPath(), box, {list.value(at)}, {to});
  }
  int firstUnread() const {
    const QVariantList &box = service->pcList(InBox);
    for (qsizetype i = 0; i < box.size(); ++i)
      if (SmsRecord::isUnread(box.at(i).toMap()))
        return int(i);
    return -1;
  }
};

TEST_F(UnreadPartsHint, FollowsEveryChangeOfTheInBox) {
  struct Step {
    const char *name;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      // As the modem's list-ready reply loads them.
      {"lists in", [&] { sms->loadSmsList(); }},
      {"a long message arrives, one part of three read",
       [&] {
         arriveTold(longOf("+17781", {true, false, true}), "+17781", "part 0 part 1 part 2 ");
       }},
      {"a read message arrives", [&] { arriveTold(records::single("read", "+17782", 1), "+17782", "read"); }},
      {"an unread message arrives", [&] { arriveTold(records::single("unread", "+17783", 0), "+17783", "unread"); }},
      {"sorted by date, an arrival",
       [&] {
         sms->didClickTableColumn(QStringLiteral("date"));
         arriveTold(longOf("+17784", {true, true}), "+17784", "part 0 part 1 ");
       }},
      {"the first unread row read",
       [&] {
         const QVariantMap record = service->pcList(InBox).at(firstUnread()).toMap();
         QVariantMap read = record;
         ASSERT_TRUE(SMSController::readNewMessage(read));
         ASSERT_EQ(service->changePcRecords(InBox, {{record, read}}), 1);
         sms->loadSmsList();
       }},
      {"an unread message deleted",
       [&] {
         ASSERT_EQ(take(InBox, firstUnread(), DeletedBox), 1);
         sms->loadSmsList();
       }},
      {"an unread message moved to the ImportantBox",
       [&] {
         ASSERT_EQ(take(InBox, firstUnread(), ImportantBox), 1);
         sms->loadSmsList();
       }},
      {"another writer left a list of its own",
       [&] {
         writeList(17, [](int i) { return i % 4 == 1; }, {});
         ASSERT_TRUE(ListFile::prepend(pcPath(), "InBox", longOf("+17785", {false, true, true})));
         sms->loadSmsList();
       }},
      // The hint went on telling of the messages deleted.
      {"every message deleted",
       [&] {
         // The box as it was: the move empties it, and the two sides of a comparison are read in
         // no set order.
         const QVariantList all = service->pcList(InBox);
         ASSERT_EQ(SMSController::movePcRecords(pcPath(), InBox, all, QList<int>(all.size(), DeletedBox)),
                   int(all.size()));
         sms->loadSmsList();
       }},
  };
  writeList(40, [](int i) { return i % 3 == 0; }, {});
  startTab();
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    step.run();
    service->waitForPcWrites();
    const int parts = countedParts(service->pcList(InBox));
    EXPECT_EQ(service->pcUnreadParts(InBox), parts);
    EXPECT_EQ(hint(), parts > 0 ? QString::number(parts) : QString());
    expectSameAsFreshLoad(step.name);
  }
}

} // namespace
