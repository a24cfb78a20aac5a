// A send to several recipients over a PC list the program holds: the backend files each message
// sent in the OutBox, the program keeps the text for a recipient the modem refused as a PC draft.
// Each costs its record: the program never parses the list again for them, and what it shows is
// what a fresh read of the file gives. A quit in the middle of the run keeps every recipient's text.
#include "PlayedQuit.h"
#include "SmsKeptFixture.h"

#include "ConfigManager.h"
#include "ListFile.h"
#include "Plist.h"
#include "SmsRecord.h"

#include <atomic>

namespace {

std::atomic<int> g_pcParses{0};

void countPcParses(const QString &list, int point) {
  if (point == 0 && list.endsWith(QStringLiteral("/SmsList_PC.plist")))
    ++g_pcParses;
}

class SmsSendIntoList : public SmsKept {
protected:
  void SetUp() override {
    QVariantList inBox, outBox, drafts;
    for (int i = 0; i < 300; ++i)
      inBox << full(QStringLiteral("kept %1").arg(i), QStringLiteral("+4930%1").arg(i), i % 60);
    outBox << full(QStringLiteral("sent before"), QStringLiteral("+49301"), 1, 3);
    drafts << flat(QStringLiteral("an old draft"), QStringLiteral("+49302"), 2);
    pcList = {{"InBox", inBox}, {"OutBox", outBox}, {"DraftBox", drafts}};
    Plist::detail::setListReadPoint(countPcParses);
    // As the program reads it: beside the window.
    background_ = SmsService::loadsPcListsInBackground();
    SmsService::setLoadsPcListsInBackground(true);
  }
  void TearDown() override {
    Plist::detail::setListReadPoint(nullptr);
    SmsService::setLoadsPcListsInBackground(background_);
    SmsKept::TearDown();
  }
  bool listsIn() {
    service->releasePcListRead();
    return testsupport::waitUntil(
               [&] { return !service->pcListsLoading() && c()->boxList(AT_PC, InBox).size() == 300; }) &&
           quiet();
  }
  // What the program holds of each PC box is what a fresh read of the file gives, record by record
  // (its name included), each at its place (a held record's "index" tells its place through the
  // arrivals put in front and the records taken out since the box was numbered).
  void expectHeldIsTheFile() {
    SmsService::setLoadsPcListsInBackground(false);
    SmsService fresh;
    SmsService::setLoadsPcListsInBackground(true);
    const QString kIndex = QStringLiteral("index");
    for (int box : {InBox, OutBox, DraftBox, DeletedBox, ImportantBox}) {
      SCOPED_TRACE(smsBoxNames().at(box).toStdString());
      const QVariantList held = service->pcList(box), read = fresh.pcList(box);
      ASSERT_EQ(held.size(), read.size());
      for (qsizetype i = 0; i < held.size(); ++i) {
        QVariantMap a = held.at(i).toMap(), b = read.at(i).toMap();
        EXPECT_EQ(service->pcPlaceOf(box, a), i) << textOf(a).toStdString();
        a.remove(kIndex);
        b.remove(kIndex);
        EXPECT_EQ(a, b) << i << ": " << textOf(a).toStdString() << " / " << textOf(b).toStdString();
      }
      EXPECT_EQ(service->pcUnreadCount(box), fresh.pcUnreadCount(box));
      EXPECT_EQ(service->pcStoredParts(box), fresh.pcStoredParts(box));
    }
  }

  // Four recipients, the second refused: the three sent filed in the OutBox by the backend, the
  // refused one's text kept as a PC draft; `outBefore` and `draftsBefore` the boxes' sizes before.
  void sendToFourWithOneRefused(int outBefore, int draftsBefore) {
    c()->sendState().delayMs = 20;
    backend->control(QStringLiteral("SetSendFailure"), {QStringLiteral("+15550302"), 1});
    const QString text = QStringLiteral("The meeting moves to Thursday");
    const int parses = g_pcParses;
    typeMessage(QStringLiteral("+15550301;+15550302;+15550303;+15550304"), text)->SendMessageBtn->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->sendState().running; }));
    ASSERT_TRUE(testsupport::waitUntil([&] {
      return c()->pendingPcWriteCount() == 0 && c()->boxList(AT_PC, DraftBox).size() == draftsBefore + 1 &&
             c()->boxList(AT_PC, OutBox).size() == outBefore + 3;
    }));
    ASSERT_TRUE(quiet());

    // What the user meets: the refused number named, its draft first in the Drafts box with the
    // text typed, the three sent in the OutBox.
    const QString said = c()->sendingWindow()->newSMSInfoText->text();
    EXPECT_TRUE(said.contains(word("Not sent, kept as a draft:")) && said.contains(QStringLiteral("+15550302")))
        << said.toStdString();
    c()->sendingWindow()->cancelSendBtn->click();
    choose(AT_PC, DraftBox);
    ASSERT_EQ(table()->rowCount(), draftsBefore + 1);
    EXPECT_EQ(textOf(table()->rows().at(0)), text);
    EXPECT_EQ(table()->rows().at(0).toMap().value(QStringLiteral("mobilephone")).toString(),
              QStringLiteral("+15550302"));
    choose(AT_PC, OutBox);
    EXPECT_EQ(table()->rowCount(), outBefore + 3);

    // The file holds it all, once each.
    const QVariantList drafts = fileBox("SmsList_PC.plist", "DraftBox");
    ASSERT_EQ(drafts.size(), draftsBefore + 1);
    EXPECT_EQ(textOf(drafts.last()), text);
    EXPECT_EQ(drafts.last().toMap().value(QStringLiteral("mobilephone")).toString(), QStringLiteral("+15550302"));
    const QStringList sent = texts("SmsList_PC.plist", "OutBox");
    EXPECT_EQ(sent.count(text), 3);
    EXPECT_EQ(sent.count(QStringLiteral("sent before")), outBefore);
    EXPECT_EQ(fileBox("SmsList_PC.plist", "InBox").size(), 300);

    // Neither the draft nor the copies had the program read the list again.
    EXPECT_EQ(g_pcParses, parses);
    expectHeldIsTheFile();

    // The reference the last request carried is kept in the settings file, written beside.
    ConfigManager *config = ConfigManager::sharedConfigManager();
    ASSERT_NE(config, nullptr);
    config->settleWritesBeside();
    QVariantMap settings;
    ASSERT_TRUE(Plist::readDictionary(config->configFilePathOfKey(kCMSettingFile), &settings));
    ASSERT_TRUE(config->getConfiguration().contains(QStringLiteral("smsConcatRefIndex")));
    EXPECT_EQ(settings.value(QStringLiteral("smsConcatRefIndex")),
              config->getConfiguration().value(QStringLiteral("smsConcatRefIndex")));
  }
  bool background_ = false;
};

TEST_F(SmsSendIntoList, ASendToFourWithOneRefusedCostsItsRecordsAndShowsWhatTheFileHolds) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(listsIn());
  sendToFourWithOneRefused(1, 1);
}

// A list that holds only received messages: the first sent copy and the first kept draft make
// their boxes in the file, and cost their records all the same.
TEST_F(SmsSendIntoList, TheFirstSentCopyAndDraftOfAListCostTheirRecords) {
  pcList = {{"InBox", pcList.value(QStringLiteral("InBox"))}};
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(listsIn());
  sendToFourWithOneRefused(0, 0);
}

// The backend files a sent message in front of the OutBox, and before the program has taken it a
// record of the program's own goes into the file beside the window (the draft a refused
// recipient leaves, a draft put first). Once that is written the file no longer tells of the
// backend's record: it is read with the file as the program's write found it, and both cost
// their records, however late the program gets to look (on a busy machine it often does).
TEST_F(SmsSendIntoList, ARecordFiledByTheBackendJustBeforeAWriteOfOursIsTakenWithIt) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(listsIn());
  const int parses = g_pcParses;
  const QVariantMap draft = flat(QStringLiteral("kept for later"), QStringLiteral("+15550302"), 7);
  const QVariantMap first = flat(QStringLiteral("put first"), QStringLiteral("+15550305"), 8);
  for (const bool atFront : {false, true}) {
    SCOPED_TRACE(atFront ? "put first" : "put last");
    const QString sentText = atFront ? QStringLiteral("sent second") : QStringLiteral("sent first");
    const qsizetype drafts = c()->boxList(AT_PC, DraftBox).size();
    ASSERT_TRUE(
        ListFile::prepend(pcPath(), QStringLiteral("OutBox"), full(sentText, QStringLiteral("+15550301"), 9, 3)));
    c()->storeInPcListBeside(DraftBox, atFront ? first : draft, atFront);
    ASSERT_TRUE(testsupport::waitUntil([&] {
      return c()->boxList(AT_PC, DraftBox).size() == drafts + 1 && !service->pcListsLoading() &&
             c()->pendingPcWriteCount() == 0;
    }));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(g_pcParses, parses);
    EXPECT_EQ(textOf(c()->boxList(AT_PC, OutBox).value(0)), sentText);
  }
  // What the user meets: both drafts and both sent messages, where the file holds them.
  choose(AT_PC, DraftBox);
  const auto shown = [&] {
    QStringList list;
    for (const QVariant &row : table()->rows())
      list << textOf(row);
    list.sort();
    return list;
  };
  EXPECT_EQ(shown(), QStringList({QStringLiteral("an old draft"), QStringLiteral("kept for later"),
                                  QStringLiteral("put first")}));
  choose(AT_PC, OutBox);
  EXPECT_EQ(shown(),
            QStringList({QStringLiteral("sent before"), QStringLiteral("sent first"), QStringLiteral("sent second")}));
  EXPECT_EQ(g_pcParses, parses);
  expectHeldIsTheFile();
}

TEST_F(SmsSendIntoList, AQuitInTheMiddleOfTheSendKeepsEveryRecipientsText) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(listsIn());
  // The pause before the next recipient outlasts the test: the quit comes in it.
  c()->sendState().delayMs = 600000;
  backend->control(QStringLiteral("SetSendFailure"), {QStringLiteral("+15550401"), 1});
  const QString text = QStringLiteral("Quit while this goes out");
  typeMessage(QStringLiteral("+15550401;+15550402;+15550403"), text)->SendMessageBtn->click();
  // The first recipient refused, the run waiting before the second.
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->sendState().messageSendCount == 1; }));
  ASSERT_TRUE(quiet());

  answerWith({ModalQuestions::kDefaultAnswer});
  parts.mainController->menuItem(QStringLiteral("Quit"))->trigger();
  // One question, the run's; nothing is called unsaved.
  ASSERT_EQ(answers->asked().size(), 1);
  EXPECT_TRUE(answers->asked().at(0).message.contains(QStringLiteral("+15550402")))
      << answers->asked().at(0).message.toStdString();
  EXPECT_TRUE(parts.mainController->terminating());
  ASSERT_TRUE(testsupport::playQuit());

  // The refused recipient's draft and the one for the two the quit left out, in the file.
  QMap<QString, QString> kept;
  for (const QVariant &d : fileBox("SmsList_PC.plist", "DraftBox"))
    kept.insert(d.toMap().value(QStringLiteral("mobilephone")).toString(), textOf(d));
  EXPECT_EQ(kept.value(QStringLiteral("+15550401")), text);
  EXPECT_EQ(kept.value(QStringLiteral("+15550402;+15550403")), text);
  EXPECT_EQ(kept.size(), 3) << QStringList(kept.keys()).join(QLatin1Char(' ')).toStdString();
  EXPECT_FALSE(texts("SmsList_PC.plist", "OutBox").contains(text));
  EXPECT_EQ(c()->pendingPcWriteCount(), 0);
}

} // namespace

namespace {

// Messages moved between the SIM and the PC: each copy out of the PC is asked for by the
// message's place in the held list (the list is not read for it), each copy into the PC is taken
// as its record, and the PC side of a move is taken out where the list lies. What the program
// holds stays what a fresh read of the file gives.
TEST_F(SmsSendIntoList, MovesBetweenTheSimAndThePcCostTheirRecords) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(listsIn());
  backend->control(QStringLiteral("SetSmsCapacity"), {1, 40});
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->simCapacity() == 40; }));
  const int parses = g_pcParses;

  // Three PC messages to the SIM.
  choose(AT_PC, InBox);
  const QStringList moved = {textOf(table()->rows().at(5)), textOf(table()->rows().at(6)),
                             textOf(table()->rows().at(7))};
  selectRows({5, 6, 7});
  page()->popBtnSaveMessage_->setCurrentIndex(page()->popBtnSaveMessage_->findData(AT_SIM));
  const qsizetype simBefore = c()->boxList(AT_SIM, InBox).size();
  answerWith({});
  c()->saveMessage(page()->btnMoveTo_);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return !c()->chainRunning() && !service->pcWritesPending() && c()->boxList(AT_PC, InBox).size() == 297 &&
           c()->boxList(AT_SIM, InBox).size() == simBefore + 3;
  }));
  ASSERT_TRUE(quiet());
  // The SIM is shown, where they went.
  EXPECT_EQ(c()->getCurrentPosition(), int(AT_SIM));
  EXPECT_EQ(table()->rowCount(), simBefore + 3);
  const QStringList onSim = texts("SmsList_Sim.plist", "InBox"), onPc = texts("SmsList_PC.plist", "InBox");
  for (const QString &text : moved) {
    EXPECT_EQ(onSim.count(text), 1) << text.toStdString();
    EXPECT_EQ(onPc.count(text), 0) << text.toStdString();
  }
  EXPECT_EQ(onPc.size(), 297);

  // Two SIM messages to the PC.
  choose(AT_SIM, InBox);
  const QStringList back = {textOf(table()->rows().at(0)), textOf(table()->rows().at(1))};
  selectRows({0, 1});
  page()->popBtnSaveMessage_->setCurrentIndex(page()->popBtnSaveMessage_->findData(AT_PC));
  c()->saveMessage(page()->btnMoveTo_);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return !c()->chainRunning() && !service->pcWritesPending() && c()->boxList(AT_PC, InBox).size() == 299; }));
  ASSERT_TRUE(quiet());
  const QStringList pcNow = texts("SmsList_PC.plist", "InBox");
  for (const QString &text : back)
    EXPECT_EQ(pcNow.count(text), 1) << text.toStdString();
  EXPECT_EQ(answers->asked().size(), 2) << "the two questions before the moves, nothing else";

  EXPECT_EQ(g_pcParses, parses) << "the program read the PC list again";
  expectHeldIsTheFile();
}

} // namespace
