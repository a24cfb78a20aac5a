// A PC draft beside a 100,000-message InBox, with the simulated modem: a send from the opened draft
// takes the draft out as one record, and so does the save of an edited draft (its old copy goes
// once the new one is stored). Neither reads nor writes the list on the window's thread; the
// Drafts box loses its row; the file holds the one copy it should, also when the program ends
// right after the save.
#include "PlayedQuit.h"
#include "SmsKeptFixture.h"

#include "ListFile.h"
#include "Plist.h"
#include "SmsRecord.h"

#include <QThread>
#include <atomic>

namespace {

// The sanitizer build walks the same road with a fifth of the list, within a test's time.
constexpr int kDraftListSize = testsupport::kUnderAsan ? 20000 : 100000;

std::atomic<int> g_draftListParses{0}, g_draftListMainParses{0};

void countDraftListParses(const QString &list, int point) {
  if (point != 0 || !list.endsWith(QStringLiteral("/SmsList_PC.plist")))
    return;
  ++g_draftListParses;
  if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
    ++g_draftListMainParses;
}

const QString kOpenedDraft = QStringLiteral("the draft the editor opens");
const QString kOtherDraft = QStringLiteral("a draft left alone");

class LargeListDrafts : public SmsKept {
protected:
  void SetUp() override {
    QVariantList inBox;
    inBox.reserve(kDraftListSize);
    for (int i = 0; i < kDraftListSize; ++i)
      inBox << full(QStringLiteral("kept %1: see you at the station at seven").arg(i),
                    QStringLiteral("+4930%1").arg(i, 6, 10, QLatin1Char('0')), i % 60);
    const QVariantList drafts{flat(kOtherDraft, QStringLiteral("+49302"), 2),
                              flat(kOpenedDraft, QStringLiteral("+15550501"), 3),
                              flat(QStringLiteral("the last draft"), QStringLiteral("+49303"), 4)};
    pcList = {{"InBox", inBox}, {"DraftBox", drafts}};
    Plist::detail::setListReadPoint(countDraftListParses);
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
               [&] { return !service->pcListsLoading() && c()->boxList(AT_PC, InBox).size() == kDraftListSize; },
               180000) &&
           quiet();
  }
  // The draft opened in the editor from the Drafts box, as a double click opens it.
  SmsEditorWindow *openDraft(const QString &text) {
    choose(AT_PC, DraftBox);
    int row = -1;
    for (int r = 0; r < table()->rowCount(); ++r)
      if (textOf(table()->rows().at(r)) == text)
        row = r;
    if (row < 0)
      return nullptr;
    selectRows({row});
    if (textOf(c()->currentSMSRecord()) != text)
      return nullptr;
    c()->sendMessageInDraftBox();
    SmsEditorWindow *editor = c()->messageWindow();
    return c()->isDraftSms() && c()->stringForSMSEditor() == text ? editor : nullptr;
  }
  // The list as a fresh read gives it, each box's texts in order (the list is too long for the
  // tests' own reader).
  QHash<QString, QStringList> fileTexts() const {
    QVariantMap dict;
    QHash<QString, QStringList> boxes;
    if (ListFile::read(pcPath(), &dict) != ListFile::ReadState::Read)
      return boxes;
    for (auto it = dict.cbegin(); it != dict.cend(); ++it)
      for (const QVariant &r : it.value().toList())
        boxes[it.key()] << textOf(r);
    return boxes;
  }
  bool background_ = false;
};

TEST_F(LargeListDrafts, ASendFromAnOpenedDraftTakesTheDraftOutAsOneRecord) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(listsIn());
  c()->sendState().delayMs = 20;
  SmsEditorWindow *editor = openDraft(kOpenedDraft);
  ASSERT_TRUE(editor);
  const int parses = g_draftListParses, onMain = g_draftListMainParses;
  editor->SendMessageBtn->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !c()->sendState().running; }, 60000));
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return !service->pcWritesPending() && c()->boxList(AT_PC, DraftBox).size() == 2; }, 60000));
  ASSERT_TRUE(quiet());

  // The list was neither read nor written whole for it, on the window's thread or beside it.
  EXPECT_EQ(g_draftListMainParses, onMain);
  EXPECT_EQ(g_draftListParses, parses);
  // The Drafts box shows the other two; the file holds them and the sent message, once.
  if (c()->sendingWindow())
    c()->sendingWindow()->cancelSendBtn->click();
  choose(AT_PC, DraftBox);
  ASSERT_EQ(table()->rowCount(), 2);
  for (int r = 0; r < 2; ++r)
    EXPECT_NE(textOf(table()->rows().at(r)), kOpenedDraft);
  const QHash<QString, QStringList> file = fileTexts();
  EXPECT_EQ(file.value("DraftBox"), (QStringList{kOtherDraft, QStringLiteral("the last draft")}));
  EXPECT_EQ(file.value("OutBox").count(kOpenedDraft), 1);
  EXPECT_EQ(file.value("InBox").size(), kDraftListSize);
}

TEST_F(LargeListDrafts, AnEditedDraftSavedAndAQuitRightAfterLeaveOneCopy) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(listsIn());
  SmsEditorWindow *editor = openDraft(kOpenedDraft);
  ASSERT_TRUE(editor);
  const QString edited = QStringLiteral("the draft the editor opens, edited");
  c()->setStringForSMSEditor(edited);
  const int onMain = g_draftListMainParses;
  editor->SaveToDraftBtn->click();
  // The modem stored the new copy and the program took its answer: the old copy is on its way
  // out, and the program ends at once.
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->sendState().resaves.isEmpty(); }, 60000));
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(g_draftListMainParses, onMain);
  ASSERT_TRUE(testsupport::playQuit());

  // The file holds the edited copy alone, the other drafts and every message.
  // The window's thread never read the list for it.
  EXPECT_EQ(g_draftListMainParses, onMain);
  EXPECT_EQ(c()->heldDraftCount(), 0);
  const QHash<QString, QStringList> file = fileTexts();
  const QStringList drafts = file.value("DraftBox");
  EXPECT_EQ(drafts.count(edited), 1);
  EXPECT_EQ(drafts.count(kOpenedDraft), 0);
  EXPECT_EQ(drafts.count(kOtherDraft), 1);
  EXPECT_EQ(drafts.size(), 3);
  EXPECT_EQ(file.value("InBox").size(), kDraftListSize);
}

// A new draft saved while the modem is there: the modem puts it at the end of the PC DraftBox and
// tells where with its answer, so the lists take the one record. The list is read whole neither on
// the window's thread nor beside it, and the Drafts box and the file show the draft once.
TEST_F(LargeListDrafts, ADraftTheModemStoresIsTakenAsOneRecord) {
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  ASSERT_TRUE(listsIn());
  const QString text = QStringLiteral("a new draft beside the long list");
  SmsEditorWindow *editor = typeMessage(QStringLiteral("+15550777"), text);
  const int parses = g_draftListParses;
  editor->SaveToDraftBtn->click();
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return c()->sendState().resaves.isEmpty() && !editor->isVisible(); }, 60000));
  ASSERT_TRUE(testsupport::waitUntil([&] { return c()->boxList(AT_PC, DraftBox).size() == 4; }, 60000));
  ASSERT_TRUE(quiet());
  EXPECT_FALSE(service->pcListsLoading());
  EXPECT_EQ(g_draftListParses, parses) << "the list was read whole for one draft";
  choose(AT_PC, DraftBox);
  ASSERT_EQ(table()->rowCount(), 4);
  EXPECT_EQ(textOf(table()->rows().at(0)), text) << "newest first";
  // What the lists hold is what a read of the file gives.
  const QHash<QString, QStringList> file = fileTexts();
  EXPECT_EQ(file.value("DraftBox").count(text), 1);
  EXPECT_EQ(file.value("DraftBox").size(), 4);
  EXPECT_EQ(file.value("InBox").size(), kDraftListSize);
  QStringList held;
  for (const QVariant &r : c()->boxList(AT_PC, DraftBox))
    held << textOf(r);
  EXPECT_EQ(held, file.value("DraftBox"));
  // The record held is the file's, field by field: a later delete finds it by what it holds.
  QVariantMap dict;
  ASSERT_EQ(ListFile::read(pcPath(), &dict), ListFile::ReadState::Read);
  EXPECT_EQ(SmsRecord::storedForm(c()->boxList(AT_PC, DraftBox).last().toMap()),
            SmsRecord::storedForm(dict.value("DraftBox").toList().last().toMap()));
}

} // namespace
