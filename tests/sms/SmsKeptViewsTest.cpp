// The SMS tab against the simulated modem where every view must agree and nothing may be lost:
// messages deleted from any box, reports still pending, the counters and the three navigators,
// the destination lists, the unread list at start, the files' XML and the wording.
#include "SmsKeptFixture.h"

#include "Node.h"
#include "NodeOutlineModel.h"
#include "PlistArrayFile.h"
#include "ShippedWording.h"

#include "SmsRecord.h"
#include "TextFormats.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>
#include <QXmlStreamReader>

// ---- every box recoverable ----

class SmsKeptBoxes : public SmsKept {
protected:
  void SetUp() override {
    pcList = {{"InBox", QVariantList{full("important words", "+1820", 1, 0)}},
              {"OutBox", QVariantList{}},
              {"DraftBox", QVariantList{}},
              {"DeletedBox", QVariantList{flat("lost its box", "+1821", 2)}},
              {"ImportantBox", QVariantList{}},
              {"BroadCastBox", QVariantList{flat("cell news", "4370", 5)}}};
  }
  // Moves the box's only message to the ImportantBox, deletes it there and recovers it from the
  // DeletedBox: it is back in the ImportantBox, and from there goes home.
  void roundTrip(int home, const QString &text) {
    choose(AT_PC, home);
    ASSERT_EQ(table()->rowCount(), 1);
    selectRows({0});
    c()->moveToImportantBox();
    choose(AT_PC, ImportantBox);
    ASSERT_EQ(table()->rowCount(), 1);
    selectRows({0});
    c()->deleteMessage();
    EXPECT_TRUE(fileBox("SmsList_PC.plist", "ImportantBox").isEmpty());
    choose(AT_PC, DeletedBox);
    int row = -1;
    for (int r = 0; r < table()->rowCount(); ++r)
      if (cell(r, "messagetext") == text || textOf(c()->currentBoxList().value(r)) == text)
        row = r;
    ASSERT_GE(row, 0);
    selectRows({row});
    c()->recoverMessage();
    EXPECT_FALSE(texts("SmsList_PC.plist", "DeletedBox").contains(text));
    EXPECT_EQ(texts("SmsList_PC.plist", "ImportantBox"), QStringList{text});
    EXPECT_EQ(table()->rowCount(), 1); // only the message without a box is left
    choose(AT_PC, ImportantBox);
    ASSERT_EQ(table()->rowCount(), 1);
    selectRows({0});
    EXPECT_EQ(page()->messageText->toPlainText(), text);
    c()->recoverMessage();
    EXPECT_TRUE(fileBox("SmsList_PC.plist", "ImportantBox").isEmpty());
    EXPECT_EQ(texts("SmsList_PC.plist", smsBoxNames().value(home).toLatin1().constData()), QStringList{text});
  }
};

TEST_F(SmsKeptBoxes, AMessageDeletedFromTheImportantBoxIsRecoveredThere) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  {
    SCOPED_TRACE("a received message");
    roundTrip(InBox, QStringLiteral("important words"));
  }
  {
    SCOPED_TRACE("a broadcast");
    roundTrip(BroadCastBox, QStringLiteral("cell news"));
  }
  // A message that names no earlier box stays, and the user is told why.
  choose(AT_PC, DeletedBox);
  ASSERT_EQ(table()->rowCount(), 1);
  selectRows({0});
  c()->recoverMessage();
  EXPECT_EQ(texts("SmsList_PC.plist", "DeletedBox"), QStringList{"lost its box"});
  EXPECT_EQ(said(word("Some messages were not recovered: the box they came from is not known. They stay in this "
                      "box.")),
            1);
  EXPECT_EQ(table()->rowCount(), 1);
}

// ---- delivery reports ----

class SmsKeptReports : public SmsKept {
protected:
  void SetUp() override { smsSettings.insert("isHaveDeliveryReportBox", true); }
};

TEST_F(SmsKeptReports, APendingReportIsShownAndStoredAsPendingNotFailed) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const struct {
    QString number;
    int result;
    const char *window;
    const char *box;
  } cases[] = {
      {"+15550071", 2, "Pending to send message(s) to:%@ ", "Pending to send message(s) to:"},
      {"+15550072", 0, "Fail to send message(s) to:%@ ", "Failed to send message(s) to:"},
      {"+15550073", 1, "Successful to send message(s) to:%@ ", "Successful to send message(s) to:"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.result);
    const auto before = c()->deliveryReports().size();
    backend->control("DeliverReport", {k.number, k.result});
    ASSERT_TRUE(testsupport::waitUntil([&] { return c()->deliveryReports().size() == before + 1; }));
    // The window.
    const QString window = c()->reportWindow()->content->toPlainText();
    EXPECT_TRUE(window.startsWith(word(k.window).replace(QStringLiteral("%@"), k.number))) << window.toStdString();
    // The box and its file, newest first.
    choose(AT_PC, DELIVERY_REPORTBOX);
    ASSERT_GE(table()->rowCount(), 1);
    EXPECT_EQ(textOf(c()->currentBoxList().value(0)), word(k.box) + k.number);
    c()->waitForDeliveryReportWrites();
    QVariant stored;
    ASSERT_TRUE(Plist::readFile(SMSController::deliveryReportBoxPath(), &stored));
    const QVariantMap first = PlistArrayFile::newestFirst(stored.toList()).value(0).toMap();
    EXPECT_EQ(first.value("messagetext").toString(), word(k.box) + k.number);
    EXPECT_EQ(first.value("RESULT").toInt(), k.result);
  }
}

// A report says who got the message and how it went: it is shown in the language of the moment,
// so after a switch to German the report that came in English reads in German too, in the text
// view at once and when chosen again. The file keeps the facts it is worded from.
TEST_F(SmsKeptReports, AReportReadsInTheLanguageOfTheMomentAfterASwitch) {
  testsupport::WordsPutBack putBack;
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const auto reports = c()->deliveryReports().size();
  backend->control("DeliverReport", {QString("+15550081"), 1});
  backend->control("DeliverReport", {QString("+15550082"), 0});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->deliveryReports().size() == reports + 2; }));
  choose(AT_PC, DELIVERY_REPORTBOX);
  const auto show = [&](int row) {
    page()->msgBoxList->clearSelection();
    page()->msgBoxList->selectRow(row);
    return page()->messageText->toPlainText();
  };
  // Newest first: the failure, then the delivery.
  EXPECT_EQ(show(1), word("Successful to send message(s) to:") + "+15550081");
  EXPECT_EQ(show(0), word("Failed to send message(s) to:") + "+15550082");
  ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/German.lproj/LanguageTokenList.txt"))));
  c()->updateLanguages(Notification());
  EXPECT_EQ(page()->messageText->toPlainText(), QStringLiteral("Nicht zugestellt an: +15550082"));
  EXPECT_EQ(show(1), QStringLiteral("Zugestellt an: +15550081"));
  c()->waitForDeliveryReportWrites();
  QVariant stored;
  ASSERT_TRUE(Plist::readFile(SMSController::deliveryReportBoxPath(), &stored));
  const QVariantMap first = PlistArrayFile::newestFirst(stored.toList()).value(1).toMap();
  EXPECT_EQ(first.value("RESULT").toInt(), 1);
  EXPECT_EQ(first.value("mobilephone").toString(), QStringLiteral("+15550081"));
}

// ---- one choice, shown alike, with fresh counts ----

class SmsKeptViews : public SmsKept {
protected:
  void SetUp() override {
    smsSettings.insert("DisplaySMSCountInfo", true);
    smsSettings.insert("Sms_SaveBroadCastAsSMS_IfNeeded", true);
  }
  static QString nodeName(const char *position, const char *box) {
    const Node *node = g_SmsSource ? g_SmsSource->getNodeOfBoxByPositonNameAndSavePos(position, box) : nullptr;
    return node ? node->name() : QStringLiteral("<none>");
  }
  // Every box under every folder reads its box's count.
  void expectTreeCounts() {
    ASSERT_NE(g_SmsSource, nullptr);
    for (const std::unique_ptr<Node> &folder : g_SmsSource->root()->children())
      for (const std::unique_ptr<Node> &box : folder->children()) {
        const int position = int(folder->positonInParentNode()), code = int(box->positonInParentNode());
        EXPECT_TRUE(box->name().endsWith(QStringLiteral("(%1)").arg(c()->boxCount(position, code))))
            << box->name().toStdString() << " at " << position << ": " << c()->boxCount(position, code);
      }
  }
  // The box list offers exactly the boxes the tree holds under the chosen position, and the tree
  // selects the chosen box.
  void expectOneChoice() {
    ASSERT_NE(g_SmsSource, nullptr);
    const int position = c()->getCurrentPosition(), box = c()->getCurrentBox();
    const Node *folder = nullptr;
    for (const std::unique_ptr<Node> &f : g_SmsSource->root()->children())
      if (int(f->positonInParentNode()) == position)
        folder = f.get();
    ASSERT_NE(folder, nullptr);
    QList<int> inTree, offered;
    for (const std::unique_ptr<Node> &b : folder->children())
      inTree << int(b->positonInParentNode());
    for (int row = 0; row < page()->msgBoxSelectAt->count(); ++row) {
      const QListWidgetItem *item = page()->msgBoxSelectAt->item(row);
      if (!item->isHidden() && (item->flags() & Qt::ItemIsEnabled))
        offered << c()->boxTables().boxAtDisplayOrder(row);
    }
    std::sort(inTree.begin(), inTree.end());
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, inTree) << "at position " << position;
    const Node *selected = g_SmsSource->selectedNode();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(int(selected->positonInParentNode()), box);
    EXPECT_EQ(selected->parent_Node(), folder);
    ASSERT_NE(page()->outlineSMSTree, nullptr);
    EXPECT_EQ(g_SmsSource->model()->nodeOf(page()->outlineSMSTree->currentIndex()), selected);
  }
};

TEST_F(SmsKeptViews, EveryArrivalSendAndMoveShowsInEveryCounterAtOnce) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  c()->sendState().delayMs = 20;
  choose(AT_PC, InBox);
  expectTreeCounts();
  // A message arrives on the SIM while the PC's InBox is shown.
  const auto simBefore = c()->boxList(AT_SIM, InBox).size();
  backend->control("DeliverSms", {QString("+15550081"), QString("on the card"), 1});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->boxList(AT_SIM, InBox).size() == simBefore + 1; }));
  EXPECT_EQ(nodeName("AT_SIM", "InBox"), word("inBox") + QStringLiteral("(%1)").arg(simBefore + 1));
  EXPECT_EQ(nodeName("AT_PC", "InBox"), word("inBox") + QStringLiteral("(%1)").arg(c()->boxList(AT_PC, InBox).size()));
  expectTreeCounts();
  // A send files the message: its OutBox counts it without a click.
  c()->newMessage();
  c()->messageWindow()->sendMessageTo->setText(QStringLiteral("+15550082"));
  c()->setStringForSMSEditor(QStringLiteral("sent now"));
  c()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->sendState().running; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return texts("SmsList_PC.plist", "OutBox").contains("sent now"); }));
  c()->sendingWindow()->cancelSendBtn->click();
  expectTreeCounts();
  EXPECT_EQ(nodeName("AT_PC", "OutBox"),
            word("OutBox") + QStringLiteral("(%1)").arg(fileBox("SmsList_PC.plist", "OutBox").size()));
  // A broadcast: the tree and the box list's row count it.
  backend->control("Broadcast", {QString("4370"), QString("news")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->boxCount(AT_PC, BroadCastBox) == 1; }));
  expectTreeCounts();
  const int row = c()->getBoxDisplayOrderWithBox(BroadCastBox, page()->msgBoxSelectAt->count());
  EXPECT_TRUE(page()->msgBoxSelectAt->item(row)->text().endsWith(QStringLiteral("(1)")))
      << page()->msgBoxSelectAt->item(row)->text().toStdString();
  // The special boxes carry their counts in the box list too, written as the tree writes them:
  // no space before the count.
  for (int box : {DeletedBox, ImportantBox, BroadCastBox}) {
    const int r = c()->getBoxDisplayOrderWithBox(box, page()->msgBoxSelectAt->count());
    const QString text = page()->msgBoxSelectAt->item(r)->text();
    const QString count =
        QStringLiteral("(%1)").arg(fileBox("SmsList_PC.plist", smsBoxNames().at(box).toLatin1().constData()).size());
    EXPECT_TRUE(text.endsWith(count)) << text.toStdString();
    EXPECT_FALSE(text.endsWith(QLatin1Char(' ') + count)) << text.toStdString();
  }
  // A move from the SIM to the PC.
  choose(AT_SIM, InBox);
  selectRows({0});
  c()->saveMessage(page()->btnMoveTo_);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->chainRunning(); }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->boxList(AT_SIM, InBox).size() == simBefore; }));
  expectTreeCounts();
  expectOneChoice();
}

TEST_F(SmsKeptViews, TheTreeThePositionListAndTheBoxListShowOneChoice) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const struct {
    int position, box;
  } choices[] = {{AT_PC, OutBox}, {AT_SIM, InBox}, {AT_SIM, DraftBox}, {AT_PC, BroadCastBox}, {AT_PC, InBox}};
  for (const auto &k : choices) {
    SCOPED_TRACE(QStringLiteral("%1/%2").arg(k.position).arg(k.box).toStdString());
    choose(k.position, k.box);
    expectOneChoice();
  }
  // A click in the tree chooses in both lists.
  g_SmsSource->selectNode(g_SmsSource->getNodeOfBoxByPositonNameAndSavePos("AT_SIM", "OutBox"));
  EXPECT_EQ(c()->getCurrentPosition(), int(AT_SIM));
  EXPECT_EQ(c()->getCurrentBox(), int(OutBox));
  expectOneChoice();
  choose(AT_PC, OutBox);
  // Saved to Drafts: the table, the lists and the tree all show the DraftBox.
  c()->newMessage();
  c()->messageWindow()->sendMessageTo->setText(QStringLiteral("+15550083"));
  c()->setStringForSMSEditor(QStringLiteral("a draft"));
  c()->messageWindow()->SaveToDraftBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->messageWindow()->isVisible(); }));
  EXPECT_EQ(c()->getCurrentBox(), int(DraftBox));
  expectOneChoice();
  // A sort's arrow belongs to its box.
  QHeaderView *header = page()->msgBoxList->horizontalHeader();
  c()->didClickTableColumn(QStringLiteral("date"));
  EXPECT_TRUE(header->isSortIndicatorShown());
  choose(AT_PC, InBox);
  EXPECT_FALSE(header->isSortIndicatorShown());
  EXPECT_TRUE(c()->sortAscendingNext(QStringLiteral("date")));
  // Clearing the search field (its clear button empties it) shows the whole box again.
  const int all = table()->rowCount();
  ASSERT_GE(all, 2);
  const QString key = textOf(c()->currentBoxList().value(0));
  page()->SearchSMS_item->setText(key);
  QTest::keyClick(page()->SearchSMS_item, Qt::Key_Return);
  ASSERT_LT(table()->rowCount(), all);
  page()->SearchSMS_item->clear();
  EXPECT_EQ(table()->rowCount(), all);
}

// ---- unread messages at start ----

class SmsKeptUnread : public SmsKept {
protected:
  void SetUp() override {
    smsSettings.insert("smsPopUpOfZ3i", true);
    pcList = {{"InBox", QVariantList{full("read long ago", "+1830", 1, 1), full("not read yet", "+1831", 2, 0)}},
              {"OutBox", QVariantList{}},
              {"DraftBox", QVariantList{}}};
  }
};

TEST_F(SmsKeptUnread, UnreadPcMessagesPopUpWhenTheListsAreReadyAndAfterAReplug) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  SmsNoteWindow *panel = c()->popUpPanel();
  ASSERT_TRUE(testsupport::waitUntil([&] { return panel->isVisible(); }));
  EXPECT_EQ(panel->field1->text(), QStringLiteral("+1831"));
  ASSERT_EQ(c()->arrivalState().tmpNewSMSListOfPop_Up.size(), 1u);
  // Nothing was read by being offered.
  EXPECT_EQ(fileBox("SmsList_PC.plist", "InBox").value(1).toMap().value("smsInfo").toMap().value("stat").toInt(), 0);
  backend->control("Unplug");
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->getNetCardStatus() == 1; }));
  EXPECT_FALSE(panel->isVisible());
  backend->control("Plug");
  ASSERT_TRUE(testsupport::waitUntil([&] { return panel->isVisible(); }));
  EXPECT_EQ(panel->field1->text(), QStringLiteral("+1831"));
}

// ---- where Save to and Move to may go ----

class SmsKeptPlaces : public SmsKept {
protected:
  void SetUp() override {
    smsSettings.insert("positionOrder", QVariantMap{{"AT_PC", 0}, {"AT_SIM", 1}, {"AT_ME", 2}, {"AT_TCARD", 3}});
    QDir().mkpath(dir.filePath("card/SMS"));
    qputenv("QEL_TCARD_VOLUME", dir.filePath("card").toLocal8Bit());
  }
  void TearDown() override {
    SmsKept::TearDown();
    qunsetenv("QEL_TCARD_VOLUME");
  }
  QList<int> offered() const {
    QList<int> out;
    for (int i = 0; i < page()->popBtnSaveMessage_->count(); ++i)
      out << page()->popBtnSaveMessage_->itemData(i).toInt();
    return out;
  }
};

TEST_F(SmsKeptPlaces, TheDestinationsAreTheOtherReachablePlacesByTheirNames) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  QComboBox *pop = page()->popBtnSaveMessage_;
  choose(AT_PC, InBox);
  EXPECT_EQ(offered(), (QList<int>{AT_SIM, AT_ME, AT_TCARD}));
  QStringList names;
  for (int i = 0; i < pop->count(); ++i)
    names << pop->itemText(i);
  EXPECT_EQ(names, (QStringList{word("(U)SIM"), word("Data Card"), word("SD Card")}));
  choose(AT_SIM, InBox);
  EXPECT_EQ(offered(), (QList<int>{AT_PC, AT_ME, AT_TCARD}));
  // A copy to the PC, chosen by name.
  const QString copied = textOf(c()->currentBoxList().value(0));
  pop->setCurrentIndex(pop->findData(int(AT_PC)));
  selectRows({0});
  c()->saveMessage(page()->saveToBtn);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->chainRunning(); }));
  EXPECT_TRUE(texts("SmsList_PC.plist", "InBox").contains(copied));
  // Without the device only the card is left; without the card too, nothing is, and a save says so.
  backend->control("Unplug");
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->getNetCardStatus() == 1; }));
  choose(AT_PC, InBox);
  EXPECT_EQ(offered(), QList<int>{AT_TCARD});
  qunsetenv("QEL_TCARD_VOLUME");
  choose(AT_PC, InBox);
  EXPECT_TRUE(offered().isEmpty());
  EXPECT_FALSE(pop->isEnabled());
  selectRows({0});
  // Taken once the row's read mark is written: the message copied in above stands at its date's
  // place, and the row chosen may be one not read yet.
  const QVariantList pcBefore = fileBox("SmsList_PC.plist", "InBox");
  c()->saveMessage(page()->saveToBtn);
  EXPECT_EQ(said(word("There is no other place to keep the messages in now.")), 1);
  EXPECT_EQ(fileBox("SmsList_PC.plist", "InBox"), pcBefore);
}

// ---- files and pictures ----

TEST_F(SmsKept, AnArrivalWithControlCharactersLeavesTheListWellFormed) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const QString sent = QStringLiteral("bell\u0007 tab\t escape\u001b unit\u001f form\u000c end");
  const QString kept = QStringLiteral("bell tab\t escape unit form end");
  backend->control("DeliverSms", {QString("+15550091"), sent, 0});
  ASSERT_TRUE(testsupport::waitUntil([&] {
    for (const QVariant &r : c()->boxList(AT_PC, InBox))
      if (SmsRecord::number(r.toMap()) == QStringLiteral("+15550091"))
        return true;
    return false;
  }));
  // A strict reader takes the whole file.
  QFile file(pcPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  while (!xml.atEnd())
    xml.readNext();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
  EXPECT_TRUE(texts("SmsList_PC.plist", "InBox").contains(kept));
  // The user reads the text without them.
  choose(AT_PC, InBox);
  int row = -1;
  for (int r = 0; r < table()->rowCount(); ++r)
    if (cell(r, "mobilephone") == QStringLiteral("+15550091"))
      row = r;
  ASSERT_GE(row, 0);
  selectRows({row});
  EXPECT_EQ(page()->messageText->toPlainText(), kept);
}

class SmsKeptUsage : public SmsKept {
protected:
  void SetUp() override { useUsageMessageRules(); }
};

TEST_F(SmsKeptUsage, TheUsageAlertShowsItsPictureAndTheWindowItsIcon) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  QPushButton *alert = c()->arrivalState().btnFlowValueAlert_;
  ASSERT_NE(alert, nullptr);
  const struct {
    const char *text;
    const char *picture;
  } levels[] = {{"Your volume is 75% used", "ImageOfSeventyFive.PNG"},
                {"Your volume is 100% used", "ImageOfonehundred.PNG"}};
  for (const auto &level : levels) {
    SCOPED_TRACE(level.picture);
    const qint64 iconBefore = QGuiApplication::windowIcon().cacheKey();
    backend->control("DeliverSms", {QString("10086"), QString(level.text), 1});
    ASSERT_TRUE(testsupport::waitUntil([&] { return alert->property("imageName").toString() == level.picture; }));
    EXPECT_FALSE(alert->isHidden());
    EXPECT_FALSE(alert->icon().isNull());
    EXPECT_FALSE(alert->icon().pixmap(22, 22).isNull());
    EXPECT_NE(QGuiApplication::windowIcon().cacheKey(), iconBefore);
    EXPECT_FALSE(QGuiApplication::windowIcon().pixmap(64, 64).isNull());
  }
}

class SmsKeptWidths : public SmsKept {
protected:
  void SetUp() override {
    smsSettings.insert("DisplaySMSCountInfo", true);
    smsSettings.insert("positionOrder", QVariantMap{{"AT_PC", 0}, {"AT_SIM", 1}, {"AT_ME", 2}});
  }
  // The main window at the smallest size it is shown at, on the SMS tab.
  bool showPageAtDefaultSize() { return showOnSmsTab(); }
};

TEST_F(SmsKeptWidths, NoNameOrCountIsCutInThePositionAndBoxLists) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(showPageAtDefaultSize());
  for (int position : {AT_PC, AT_SIM, AT_ME}) {
    choose(position, InBox);
    QCoreApplication::processEvents();
    for (QListWidget *list : {page()->saveAtPos, page()->msgBoxSelectAt})
      for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem *item = list->item(row);
        if (item->isHidden())
          continue;
        int room = list->viewport()->width() - 8;
        for (QLabel *label : page()->boxCounters())
          if (label->isVisible() && list->visualItemRect(item).contains(label->geometry().center()))
            room -= label->width();
        EXPECT_LE(list->fontMetrics().horizontalAdvance(item->text()), room)
            << item->text().toStdString() << " at position " << position << " list " << list->width() << " min "
            << list->minimumWidth() << " page " << page()->width() << " visible " << page()->isVisible();
      }
  }
  const int row = c()->qelPositionManager().getPositionOrderByPositon(AT_ME);
  EXPECT_TRUE(page()->saveAtPos->item(row)->text().startsWith(word("ME Position:") + QStringLiteral(" (")));
}

// At the default size, in English and in German, every date the list can show fits its column:
// the widest month of each language, bold as an unread row is, and the messages shown.
TEST_F(SmsKeptWidths, EveryDateFitsItsColumnInEachLanguage) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const QString before = WordGlobe::currentTokenListPath();
  ASSERT_TRUE(showPageAtDefaultSize());
  const int dateColumn = int(SmsTableModel::columnIds().indexOf(QStringLiteral("date")));
  for (const char *language : {"English", "German"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(
        QStringLiteral("resources/%1.lproj/LanguageTokenList.txt").arg(QLatin1String(language)))));
    choose(AT_PC, InBox);
    c()->updateLanguages(Notification());
    c()->reloadTable();
    QCoreApplication::processEvents();
    QTableView *view = page()->msgBoxList;
    const int room = view->columnWidth(dateColumn) - 6;
    QFont boldFont = view->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    for (int month = 1; month <= 12; ++month) {
      const QString text = c()->formatStringFromDate(QDateTime(QDate(2026, month, 28), QTime(23, 58, 58)));
      EXPECT_LE(bold.horizontalAdvance(text), room) << text.toStdString();
    }
    for (int r = 0; r < table()->rowCount(); ++r)
      EXPECT_LE(bold.horizontalAdvance(cell(r, "date")), room) << cell(r, "date").toStdString();
    // The other columns keep room to be read.
    EXPECT_GE(view->columnWidth(int(SmsTableModel::columnIds().indexOf(QStringLiteral("username")))), 60);
    const QString file = QDir(testsupport::buildBundlePath() + QStringLiteral("/../pagewalk")).absolutePath();
    QDir().mkpath(file);
    parts.window->grab().save(file + QStringLiteral("/sms-dates-%1.png").arg(QLatin1String(language)));
  }
  if (before.isEmpty())
    WordGlobe::reset();
  else
    Word_Globe_Init(before);
}

// ---- wording ----

class SmsKeptWords : public SmsKept {
protected:
  void SetUp() override {
    // The shipped English wording: the test reads what the user reads.
    ASSERT_TRUE(
        Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt"))));
    smsSettings.insert("newSMSNotification", true);
    smsSettings.insert("isHaveDeliveryReportBox", true);
  }
  void TearDown() override {
    SmsKept::TearDown();
    // The tests after this one in the same process read the keys, as they would without a list.
    WordGlobe::reset();
  }
  QString result(int sent, int failed, int cancelled) const {
    return fillWordedFormat(word("%@%d,%@%d,%@%d"),
                            {word("Send success:"), sent, word("failed:"), failed,
                             c()->getControlWordingValueByKey(QStringLiteral("cancel:"), 5), cancelled});
  }
};

TEST_F(SmsKeptWords, TheWindowsSayWhatHappenedInPlainWords) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  c()->sendState().delayMs = 20;
  // A long message whose parts come out of order reads in order.
  QString longText;
  for (int i = 0; i < 3; ++i)
    longText += QString(153, QLatin1Char(char('a' + i)));
  backend->control("DeliverSmsParts", {QString("+15550101"), longText, QVariant::fromValue(QList<int>{3, 1, 2})});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->newSMSNotificationWnd()->content->toPlainText() == longText; }))
      << c()->newSMSNotificationWnd()->content->toPlainText().left(20).toStdString();

  // Two recipients of a three-part message: two messages sent; one with a failed part: failed.
  c()->newMessage();
  c()->messageWindow()->sendMessageTo->setText(QStringLiteral("+15550102;+15550103;"));
  c()->setStringForSMSEditor(longText);
  c()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->sendState().running; }));
  EXPECT_EQ(c()->sendingWindow()->newSMSInfoText->text(), result(2, 0, 0));
  c()->sendingWindow()->cancelSendBtn->click();
  backend->control(QStringLiteral("SetSendFailure"), {QStringLiteral("+15550104"), 1});
  c()->newMessage();
  c()->messageWindow()->sendMessageTo->setText(QStringLiteral("+15550104"));
  c()->setStringForSMSEditor(longText);
  c()->messageWindow()->SendMessageBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->sendState().running; }));
  EXPECT_EQ(c()->sendingWindow()->newSMSInfoText->text(),
            result(0, 1, 0) + QStringLiteral("\nNot sent, kept as a draft: +15550104"));
  c()->sendingWindow()->cancelSendBtn->click();

  // A class 0 message names its sender after a space.
  backend->control("DeliverClass0", {QString("Operator"), QString("Your bill is ready")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->class0ArriveWin()->isVisible(); }));
  EXPECT_TRUE(c()->class0ArriveWin()->content->toPlainText().endsWith(QStringLiteral("From: Operator")))
      << c()->class0ArriveWin()->content->toPlainText().toStdString();

  // A report reads as a delivery, in the box and in its window.
  backend->control("DeliverReport", {QString("+15550105"), 1});
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->deliveryReports().empty(); }));
  EXPECT_EQ(QString(c()->deliveryReports().front().reportText()), QStringLiteral("Delivered to: +15550105"));
  EXPECT_TRUE(c()->reportWindow()->content->toPlainText().startsWith(QStringLiteral("Delivered to +15550105.")));

  // A short message that finds the SIM full is on the PC, and the user is told why.
  backend->control("SetReceivePosition", {1});
  backend->control("SetSmsCapacity", {1, int(c()->simUsed())});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->simCapacity() == c()->simUsed(); }));
  c()->smsSimMaxWarningWin()->orderOut();
  backend->control("DeliverSms", {QString("+15550106"), QString("short"), 1});
  ASSERT_TRUE(testsupport::waitUntil([&] { return texts("SmsList_PC.plist", "InBox").contains("short"); }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->smsSimMaxWarningWin()->isVisible(); }));
  const QString said = c()->smsSimMaxWarningWin()->title->text();
  EXPECT_FALSE(said.contains(QStringLiteral("too long"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("full"))) << said.toStdString();
}

// ---- the editor's contact picker ----

TEST_F(SmsKept, TheEditorOpensTheFullPickerAndARequestTheSimplifiedOne) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  auto pickerOn = [](QWidget *window) {
    const QList<QDialog *> found = window->findChildren<QDialog *>(QStringLiteral("selectContactWin"));
    for (QDialog *d : found)
      if (d->isVisible())
        return d;
    return static_cast<QDialog *>(nullptr);
  };
  auto shown = [](QDialog *picker) {
    int tables = 0, stores = 0;
    for (QTableWidget *t : picker->findChildren<QTableWidget *>())
      tables += t->isVisibleTo(picker);
    for (QComboBox *c : picker->findChildren<QComboBox *>())
      stores += c->isVisibleTo(picker);
    return std::make_pair(tables, stores);
  };
  c()->newMessage();
  SmsEditorWindow *editor = c()->messageWindow();
  c()->showSelectWindow();
  QDialog *full = pickerOn(editor);
  ASSERT_NE(full, nullptr);
  // Both lists, the store list, and contacts chosen several at a time.
  EXPECT_EQ(shown(full).first, 2);
  EXPECT_GE(shown(full).second, 1);
  for (QTableWidget *t : full->findChildren<QTableWidget *>()) {
    if (t->isVisibleTo(full)) {
      EXPECT_NE(t->selectionMode(), QAbstractItemView::SingleSelection);
    }
  }
  full->close();

  // Another module's request gets the one-list picker.
  QWidget other;
  other.resize(300, 460);
  other.show();
  NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("SelectContactFromPhoneBook"), nullptr,
      {{QStringLiteral("BelongToWnd"), QVariant::fromValue(static_cast<QObject *>(&other))}});
  QDialog *simple = pickerOn(&other);
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(shown(simple).first, 1);
  EXPECT_EQ(shown(simple).second, 0);
  simple->close();
}

// ---- links of a configured sender ----

class SmsKeptLinks : public SmsKept {
protected:
  void SetUp() override { smsSettings.insert("DisplayHyperlinkForPhoneArray", QStringList{"+15550111"}); }
  void TearDown() override {
    QELUIController::setUrlOpener({});
    SmsKept::TearDown();
  }
};

TEST_F(SmsKeptLinks, AMessageFromALinkSenderShowsLinksThatOpen) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  QList<QUrl> opened;
  QELUIController::setUrlOpener([&](const QUrl &url) {
    opened << url;
    return true;
  });
  backend->control("DeliverSms", {QString("+15550111"), QString("Your offer: www.example.org/offer today"), 0});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->hyperlinkWindow()->isVisible(); }));
  SmsNoteWindow *w = c()->hyperlinkWindow();
  EXPECT_EQ(w->title->text(), QStringLiteral("+15550111"));
  EXPECT_EQ(w->content->toPlainText(), QStringLiteral("Your offer: www.example.org/offer today"));
  EXPECT_TRUE(w->content->toHtml().contains(QStringLiteral("href=\"http://www.example.org/offer\"")));
  // A click on the link opens it.
  QTextCursor cursor(w->content->document());
  cursor.setPosition(int(QStringLiteral("Your offer: www.ex").size()));
  const QPoint at = w->content->cursorRect(cursor).center();
  QTest::mouseClick(w->content->viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.first(), QUrl(QStringLiteral("http://www.example.org/offer")));
  w->okBtn->click();
  EXPECT_FALSE(w->isVisible());
  // No alert was asked instead.
  EXPECT_EQ(saidContaining(QStringLiteral("www.example.org")), 0);
}

TEST_F(SmsKept, AKeptDraftThatIsSentIsNotSavedAfterwards) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  c()->setPcWriteRetryInterval(100);
  c()->sendState().delayMs = 20;
  backend->control(QStringLiteral("SetDraftSaveResult"), {false});
  SmsEditorWindow *editor = typeMessage(QStringLiteral("+1815;"), QStringLiteral("sent after all"));
  editor->SaveToDraftBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->heldDraftCount() == 1; }));
  editor->SendMessageBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->sendState().running; }));
  EXPECT_EQ(c()->heldDraftCount(), 0);
  backend->control(QStringLiteral("SetDraftSaveResult"), {true});
  ASSERT_TRUE(nothingLeftToSave());
  EXPECT_FALSE(texts("SmsList_PC.plist", "DraftBox").contains(QStringLiteral("sent after all")));
  EXPECT_TRUE(texts("SmsList_PC.plist", "OutBox").contains(QStringLiteral("sent after all")));
}
