// What the other tabs ask of the message page, against the simulated modem: the status item's
// click opens the inbox, the toolbar's usage checks send their messages, the USSD tab's message
// goes out; and the page's own actions that were never reached: deleting delivery reports, the
// report box's state per position and the context menu's Send.
#include "CocoaExt.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "ModalQuestions.h"
#include "Plist.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsService.h"
#include "SmsTableModel.h"
#include "USSDContrller.h"

#include <QMenu>
#include <QTabWidget>

namespace {

// Tests that drive the message page through the entry points other tabs use, against the simulated
// modem, along with page actions no other test reaches. SetUp points the modem list at the
// fixture's directory and seeds five delivery reports there. The settings override supplies the
// box order, the report box and the usage-check number and text. Each test launches the
// "sms-lists" scenario, skips without a session bus and waits for ready() before acting. Sends are
// read back from the backend's "SentSms" control and compared by polling as "number:text" strings.
const QVariantMap kBoxOrder = {{"InBox", 0}, {"OutBox", 1}, {"DraftBox", 2}, {"DELIVERY_REPORTBOX", 3}};

// The minute gives each report its own time, 09:00 for r0 through 09:04 for r4, all on one day.
QVariantMap report(const QString &number, const QString &text, int minute) {
  return {{"messagetext", text},
          {"RESULT", 1},
          {"username", QString()},
          {"mobilephone", number},
          {"date", QDateTime(QDate(2026, 12, 3), QTime(9, minute), Qt::UTC)},
          {"stat", 1}};
}

class SmsForNeighbours : public MainWindowFixture {
protected:
  QString modemList() const { return dir.filePath(QStringLiteral("ModemList")); }
  // DELIVERY_REPORTBOX sits at display order 3, which TheReportBoxIsUsableOnThePcOnly reads as
  // item(3). SpecialSMS supplies the "4455:USAGE?" the usage test expects.
  QVariantMap settingsOverrides() const override {
    return {{"SMS", QVariantMap{{"boxOrder", kBoxOrder},
                                {"isHaveDeliveryReportBox", true},
                                {"SpecialSMS", QVariantMap{{"TO_NUMBER", "4455"}, {"SMS_CONTENT", "USAGE?"}}}}}};
  }
  void SetUp() override {
    MainWindowFixture::SetUp();
    qputenv("QEL_MODEMLIST_DIR", modemList().toLocal8Bit());
    // The file is written before launch() runs in each test, so the report box shows exactly these
    // five rows.
    Plist::writeFile(modemList() + QStringLiteral("/smsReportsBoxData.plist"),
                     QVariantList{report("+1001", "r0", 0), report("+1002", "r1", 1), report("+1003", "r2", 2),
                                  report("+1004", "r3", 3), report("+1005", "r4", 4)});
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    qunsetenv("QEL_MODEMLIST_DIR");
  }
  SMSController *sms() const { return g_SMSController; }
  // Status 12 plus at least two messages in box list (0, 0) marks the scenario's lists as loaded.
  bool ready() const {
    return testsupport::waitUntil([&] { return sms()->getNetCardStatus() == 12 && sms()->boxList(0, 0).size() >= 2; });
  }
  void choose(int position, int box) {
    SMSPage *page = sms()->page;
    page->saveAtPos->setCurrentRow(sms()->qelPositionManager().getPositionOrderByPositon(position));
    sms()->selectSaveAt();
    page->msgBoxSelectAt->setCurrentRow(sms()->getBoxDisplayOrderWithBox(box, page->msgBoxSelectAt->count()));
    sms()->msgBoxSelect();
  }
  void selectRows(const QList<int> &rows) {
    QItemSelectionModel *selection = sms()->page->msgBoxList->selectionModel();
    selection->clearSelection();
    for (int row : rows)
      selection->select(sms()->tableModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QVariantList sentSms() const {
    const QVariantList xml = backend->control(QStringLiteral("SentSms"));
    QVariant list;
    // With no reply the variant stays invalid and toList() yields an empty list, so sent() is
    // empty instead of failing.
    if (!xml.isEmpty())
      Plist::fromData(xml.first().toString().toUtf8(), &list);
    return list.toList();
  }
  // The number and text of every message the modem was asked to send.
  QStringList sent() const {
    QStringList out;
    for (const QVariant &s : sentSms())
      out << s.toMap().value("number").toString() + QLatin1Char(':') + s.toMap().value("text").toString();
    return out;
  }
  bool sentBecomes(const QStringList &expected) const {
    // The whole list must match, in order, so an extra or missing send keeps the wait from
    // succeeding.
    return testsupport::waitUntil([&] { return sent() == expected; });
  }
  QStringList reportTextsOnDisk() const {
    // Written beside the window.
    sms()->waitForDeliveryReportWrites();
    QVariant root;
    Plist::readFile(modemList() + QStringLiteral("/smsReportsBoxData.plist"), &root);
    QStringList out;
    for (const QVariant &r : root.toList())
      out << r.toMap().value("messagetext").toString();
    return out;
  }
  // The index of the tab whose identifier is "SMS", for comparison with the current tab.
  int smsTab() const { return NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, QStringLiteral("SMS")); }
};

TEST_F(SmsForNeighbours, TheStatusItemsClickOpensTheInboxOfThePc) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  choose(AT_SIM, OutBox);
  // SIM OutBox and tab 0 are chosen first, so each check below shows a change made by the status
  // item's action.
  parts.tabs->setCurrentIndex(0);
  // The item's action while it blinks for a new message.
  parts.mainController->gotoSMSUIOfCompleteWnd(nullptr);
  EXPECT_EQ(parts.tabs->currentIndex(), smsTab());
  EXPECT_EQ(sms()->getCurrentPosition(), int(AT_PC));
  EXPECT_EQ(sms()->getCurrentBox(), int(InBox));
  EXPECT_EQ(sms()->tableModel()->rowCount(), int(sms()->boxList(AT_PC, InBox).size()));
}

TEST_F(SmsForNeighbours, TheToolbarsUsageChecksReachTheModem) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  SmsService *service = SmsService::sharedSmsService();
  // The flag is cleared so the toolbar action sends. Afterwards it is expected to be set.
  service->setBAlreadySendedCheckUsageSMS(false);
  parts.mainController->tbiMainSendSMS(nullptr);
  EXPECT_TRUE(sentBecomes({"4455:USAGE?"}));
  EXPECT_TRUE(service->bAlreadySendedCheckUsageSMS()) << "the usage reply is looked for";

  // The recharge list supplies the second number and text. The expected list keeps "4455:USAGE?"
  // because SentSms still holds the earlier send.
  service->setProcessListOfRecharge(
      QVariantMap{{"PurchargeBySMS_ServerNumber", "7788"}, {"PurchargeBySMS_VolStatusRequire", "VOL"}});
  parts.mainController->tbiMainSendVolStatusCheckSMS(nullptr);
  EXPECT_TRUE(sentBecomes({"4455:USAGE?", "7788:VOL"}));
  EXPECT_TRUE(service->sendingSMSInBackGround());
  // The shared service's background-sending flag, left set by the volume check, is cleared again.
  service->setSendingSmsSMSInBackGroud(false);
}

TEST_F(SmsForNeighbours, TheUssdTabsMessageIsSent) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  USSDContrller ussd;
  // A return of 0 is expected from a send the backend then records.
  EXPECT_EQ(ussd.sendUSSDSMSCommand({{"SMS_NUM", "1212"}, {"SMS_CONTENT", "BAL"}}), 0);
  EXPECT_TRUE(sentBecomes({"1212:BAL"}));
}

TEST_F(SmsForNeighbours, DeletingDeliveryReportsRemovesThemFromTheBoxAndTheFile) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  choose(AT_PC, DELIVERY_REPORTBOX);
  ASSERT_TRUE(sms()->isPcDeliveryReportBox());
  ASSERT_EQ(sms()->tableModel()->rowCount(), 5);
  // Rows 0 and 2 hold r0 and r2, so r1, r3 and r4 should remain on disk and in the model.
  selectRows({0, 2});
  sms()->page->deleteBtn->click();
  EXPECT_EQ(reportTextsOnDisk(), (QStringList{"r1", "r3", "r4"}));
  EXPECT_EQ(sms()->deliveryReports().size(), 3u);
  EXPECT_EQ(sms()->tableModel()->rowCount(), 3);

  // Refused at the question: nothing goes.
  answers.reset();
  // The scripted answer 0 declines the confirmation, so deleteMessage removes nothing.
  answers = std::make_unique<ScriptedAnswers>(QList<int>{0});
  selectRows({0});
  sms()->deleteMessage();
  EXPECT_EQ(reportTextsOnDisk(), (QStringList{"r1", "r3", "r4"}));
}

TEST_F(SmsForNeighbours, TheReportBoxIsUsableOnThePcOnly) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  // Item 3 is the report box, following kBoxOrder.
  QListWidgetItem *reportCell = sms()->page->msgBoxSelectAt->item(3);
  ASSERT_NE(reportCell, nullptr);
  choose(AT_SIM, InBox);
  EXPECT_FALSE(reportCell->flags() & Qt::ItemIsEnabled);
  choose(AT_PC, InBox);
  EXPECT_TRUE(reportCell->flags() & Qt::ItemIsEnabled);
}

TEST_F(SmsForNeighbours, TheContextMenusSendSendsTheSelectedMessageAgain) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  choose(AT_PC, InBox);
  ASSERT_GE(sms()->tableModel()->rowCount(), 2);
  auto *menu = sms()->page->msgBoxList->findChild<QMenu *>(QStringLiteral("popUPmenuOfMsgBoxList"));
  ASSERT_NE(menu, nullptr);
  // SendItem serves as the action's index in the popup menu.
  QAction *send = menu->actions().value(SMSController::SendItem);
  ASSERT_NE(send, nullptr);

  // Two rows: nothing is sent.
  selectRows({0, 1});
  // The item is enabled before each trigger. The final exact match of one sent message shows that
  // the two-row attempt sent nothing.
  sms()->setMenuItemState(true, SMSController::SendItem);
  send->trigger();
  selectRows({0});
  const QVariantMap record = sms()->currentSMSRecord();
  // The number comes from concatSmsInfo and the text from smsInfo, so the expected string matches
  // what the backend records.
  const QString number = record.value("concatSmsInfo").toMap().value("mobilephone").toString();
  const QString text = record.value("smsInfo").toMap().value("messagetext").toString();
  ASSERT_FALSE(number.isEmpty());
  sms()->setMenuItemState(true, SMSController::SendItem);
  send->trigger();
  EXPECT_TRUE(sentBecomes({number + QLatin1Char(':') + text}));
}

} // namespace
