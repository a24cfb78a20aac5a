#pragma once

#include "ListFile.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsArrivalRecords.h"
#include "SmsFixture.h"
#include "SmsService.h"
#include "SmsTableModel.h"

#include <memory>

// The PC list of a test's own, a service over it (and, for the tab, the page and its controller),
// and the check that what is held equals what a fresh load of the file gives.
class SmsPcListFixture : public SmsFixture {
protected:
  std::unique_ptr<SmsService> service;
  SMSPage page;
  std::unique_ptr<SMSController> sms;

  void TearDown() override {
    sms.reset();
    SmsService::setSharedSmsService(nullptr);
    service.reset();
    SmsFixture::TearDown();
  }

  QString pcPath() const { return listPath("SmsList_PC.plist"); }

  static QVariantMap arrivalRecord(int n) {
    return records::single(QStringLiteral("arrival %1").arg(n), QStringLiteral("+1777%1").arg(n), 0);
  }

  // `count` InBox messages, unread where `unread` says, in both forms with a long message and a
  // flat one among them (`decorate` may change any), and the other boxes given.
  void writeList(int count, const std::function<bool(int)> &unread, const QVariantMap &otherBoxes,
                 const std::function<QVariantMap(int, QVariantMap)> &decorate = {}) {
    QVariantList inBox;
    for (int i = 0; i < count; ++i) {
      const int stat = unread(i) ? 0 : 1;
      QVariantMap record;
      if (i % 10 == 3)
        record = records::longMessage(
            {records::part("first half ", "+1555", stat, 1), records::part("second", "+1555", stat, 2)}, "+1555", stat,
            2, i);
      else if (i % 10 == 7)
        record = records::flatDraft(QStringLiteral("flat %1").arg(i), QStringLiteral("+1666%1;").arg(i), "1");
      else
        record = records::single(QStringLiteral("message %1").arg(i), QStringLiteral("+1555%1").arg(i), stat);
      inBox << (decorate ? decorate(i, record) : record);
    }
    QVariantMap dict = otherBoxes;
    dict.insert("InBox", inBox);
    ASSERT_TRUE(Plist::writeFile(pcPath(), dict));
  }

  void startService() {
    sms.reset();
    service = std::make_unique<SmsService>();
    SmsService::setSharedSmsService(service.get());
  }

  void startTab() {
    startService();
    sms = std::make_unique<SMSController>();
    sms->page = &page;
    sms->awakeFromNib();
    page.resize(900, 500);
    page.show();
  }

  // A held box with each record's "index" its place: how a fresh load numbers it.
  static QVariantList placed(const SmsService &held, int box) {
    QVariantList list = held.pcList(box);
    for (QVariant &r : list) {
      QVariantMap record = r.toMap();
      record.insert("index", held.pcPlaceOf(box, record));
      r = record;
    }
    return list;
  }

  // Every held list (records at their places) and count, once the writes handed over are in,
  // are what a fresh read of the file gives.
  void expectSameAsFreshLoad(const std::string &when) {
    service->waitForPcWrites();
    // Read here and now, whichever way the service under test reads.
    const bool beside = SmsService::loadsPcListsInBackground();
    SmsService::setLoadsPcListsInBackground(false);
    SmsService fresh;
    SmsService::setLoadsPcListsInBackground(beside);
    for (int box : {InBox, OutBox, DraftBox, DeletedBox, ImportantBox, BroadCastBox}) {
      EXPECT_EQ(placed(*service, box), fresh.pcList(box)) << when << " box " << box;
      EXPECT_EQ(service->pcUnreadCount(box), fresh.pcUnreadCount(box)) << when << " box " << box;
      EXPECT_EQ(service->pcStoredParts(box), fresh.pcStoredParts(box)) << when << " box " << box;
      EXPECT_EQ(service->pcUnreadParts(box), fresh.pcUnreadParts(box)) << when << " box " << box;
    }
  }

  // The same, and the table and the controller hold the service's InBox as it is.
  void expectTableIsTheFile(const std::string &when) {
    expectSameAsFreshLoad(when);
    EXPECT_EQ(sms->tableModel()->rows(), service->pcList(InBox)) << when;
    EXPECT_EQ(sms->boxList(AT_PC, InBox), service->pcList(InBox)) << when;
  }

  // The backend filed a message first in the PC InBox, then tells the tab.
  void arriveTold(const QVariantMap &record, const QString &number, const QString &text) {
    ASSERT_TRUE(ListFile::prepend(pcPath(), "InBox", record));
    SmsArrivalRecord r;
    r.position = AT_PC;
    r.number = number;
    r.stamp = QStringLiteral("26121112000032");
    r.text = text;
    sms->receiveNewSms(r);
  }
};
