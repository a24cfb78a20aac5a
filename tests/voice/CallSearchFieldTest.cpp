// The Call page's number field menu (contact picker and recent numbers), the call-kind sheet, the
// operator's special number, and the call log's skinned column headers.
#include "CallFixture.h"
#include "CallRecordModel.h"
#include "CallRecordPage.h"
#include "FakePhonebook.h"
#include "QELUIManager.h"

#include <QBrush>
#include <QButtonGroup>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>

namespace {

// Fixture for the Call page's number-field menu: it reads the menu as the user sees it and dials
// numbers whose calls end at once, so each dial leaves the line idle for the next.
class CallSearchField : public CallFixture {
protected:
  // Separators are left out, so a size counts only the "Select contact" entry plus one entry per
  // recent number.
  QStringList menuTexts() const {
    QStringList out;
    for (QAction *a : call->page->searchMenu->actions())
      if (!a->isSeparator())
        out << a->text();
    return out;
  }
  // Matches on the exact text and gives the first such action, or nullptr when none has it.
  QAction *menuAction(const QString &text) const {
    for (QAction *a : call->page->searchMenu->actions())
      if (a->text() == text)
        return a;
    return nullptr;
  }
  // Dials and ends the call at once (the far end never answers).
  void dialAndDrop(const QString &number) {
    dial(number);
    // Stage code 2 is the modem's error, which takes the stage back to idle; without it the next
    // dial would be refused as a call already in progress.
    call->callStageDidChange(2);
  }
};

TEST_F(CallSearchField, SelectContactOpensThePhonebooksPickerOnTheMainWindow) {
  FakePhonebook phonebook;
  QWidget window;
  // The picker is expected to open on whatever wndMain points at, so a local window stands in and
  // is compared at the end.
  call->wndMain = &window;
  EXPECT_EQ(call->page->searchMenu->title(), QStringLiteral("Search contact menu"));
  EXPECT_EQ(menuTexts(), QStringList{QStringLiteral("Select contact")});
  menuAction(QStringLiteral("Select contact"))->trigger();
  EXPECT_EQ(phonebook.pickers, QList<QWidget *>{&window});
  // The picker's choice comes back as a dial request from another page.
  deviceReady();
  // The number travels in the info under the same key as the notification's name.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("makeCallWithPhoneNumber"), nullptr,
                                                           {{"makeCallWithPhoneNumber", QStringLiteral("5550111")}});
  EXPECT_EQ(minors(), QList<int>({CallPackages::kDialMinor}));
  EXPECT_EQ(call->dialNumberString(), QStringLiteral("5550111"));
}

TEST_F(CallSearchField, KeepsTheTenLatestDialledNumbersLatestFirstEachOnce) {
  deviceReady();
  for (int i = 0; i < 12; ++i)
    dialAndDrop(QStringLiteral("55501%1").arg(i, 2, 10, QLatin1Char('0')));
  // Redialling 5550105 moves it from its place to the front, giving 5550105, 5550111, 5550110 and
  // so on, still ten long.
  dialAndDrop(QStringLiteral("5550105")); // again: moves to the front, not twice
  const QStringList recents = call->recentSearches();
  ASSERT_EQ(recents.size(), 10);
  EXPECT_EQ(recents.first(), QStringLiteral("5550105"));
  EXPECT_EQ(recents.count(QStringLiteral("5550105")), 1);
  EXPECT_EQ(recents.at(1), QStringLiteral("5550111"));
  EXPECT_FALSE(recents.contains(QStringLiteral("5550100"))); // the oldest fell off
  // One "Select contact" entry plus the ten recent numbers.
  EXPECT_EQ(menuTexts().size(), 11);
  EXPECT_EQ(menuTexts().first(), QStringLiteral("Select contact"));
  EXPECT_EQ(menuTexts().at(1), QStringLiteral("5550105"));
}

TEST_F(CallSearchField, ARefusedDialIsNotARecentNumber) {
  // No deviceReady here, so the dial is refused and nothing should be remembered.
  dial(QStringLiteral("5550100")); // no device
  EXPECT_TRUE(call->recentSearches().isEmpty());
}

TEST_F(CallSearchField, ARecentNumberFillsTheFieldOnlyWhileItIsFree) {
  deviceReady();
  dialAndDrop(QStringLiteral("5550123"));
  ASSERT_TRUE(call->page->dialNumber->text().isEmpty());
  menuAction(QStringLiteral("5550123"))->trigger();
  EXPECT_EQ(call->page->dialNumber->text(), QStringLiteral("5550123"));
  // During a call the field shows the call; a recent number must not replace it.
  dial(QStringLiteral("5550999"));
  // Code 1 keeps the stage at dialling, so the call is still in progress when the recent number is
  // chosen.
  call->callStageDidChange(1);
  menuAction(QStringLiteral("5550123"))->trigger();
  EXPECT_EQ(call->page->dialNumber->text(), QStringLiteral("5550999"));
}

TEST_F(CallSearchField, TheCallKindSheetDialsOnlyAVoiceCall) {
  deviceReady();
  CallStyleSheet *sheet = call->page->selectDialCallStyleWin;
  EXPECT_EQ(sheet->voiceCell->text(), QStringLiteral("Voice Call"));
  EXPECT_EQ(sheet->videoCell->text(), QStringLiteral("Video Call"));
  call->page->dialNumber->setText(QStringLiteral("5550100"));
  // With video chosen, OK only closes the sheet: no request goes out.
  sheet->videoCell->setChecked(true);
  sheet->show();
  sheet->ok->click();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(requests.isEmpty());
  sheet->voiceCell->setChecked(true);
  sheet->show();
  sheet->ok->click();
  EXPECT_EQ(minors(), QList<int>({CallPackages::kDialMinor}));
  EXPECT_EQ(call->callStage(), CompoundCallController::kDialling);
}

TEST_F(CallSearchField, CancellingTheCallKindSheetEmptiesTheNumber) {
  deviceReady();
  CallStyleSheet *sheet = call->page->selectDialCallStyleWin;
  call->page->dialNumber->setText(QStringLiteral("5550100"));
  sheet->show();
  sheet->cancel->click();
  EXPECT_FALSE(sheet->isVisible());
  // Cancel both hides the sheet and clears the number typed before it opened.
  EXPECT_TRUE(call->page->dialNumber->text().isEmpty());
  EXPECT_TRUE(requests.isEmpty());
}

TEST_F(CallSearchField, NoSpecialNumberConfiguredPostsNothing) {
  // With no special number in the settings, neither the number nor a tab change is posted.
  call->letPhoneNumberDisplayedOnInputBox();
  EXPECT_FALSE(posted.contains(QStringLiteral("SpecialPhoneNumber")));
  EXPECT_FALSE(posted.contains(QStringLiteral("TabViewItemWillChange")));
}

class CallSpecialNumber : public CallFixture {
protected:
  QVariantMap callSettings() const override {
    return {{"Call_SpecialPhoneNumberNeedDisplayInTheInputBox", QStringLiteral("10086")}};
  }
};

TEST_F(CallSpecialNumber, IsPostedForTheInputBoxAndTheCallTabIsShown) {
  call->letPhoneNumberDisplayedOnInputBox();
  // The special number must be posted first; the tab change is then searched for from that index
  // on, so it has to come after it.
  const qsizetype at = posted.indexOf(QStringLiteral("SpecialPhoneNumber"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(postedInfo.at(at).value("makeCallWithPhoneNumber").toString(), QStringLiteral("10086"));
  const qsizetype tab = posted.indexOf(QStringLiteral("TabViewItemWillChange"), at);
  ASSERT_GT(tab, at);
  EXPECT_EQ(postedInfo.at(tab).value("TabViewItemWillChange").toString(), QStringLiteral("Call"));
  EXPECT_TRUE(requests.isEmpty()) << "shown, not dialled";
}

// The call log's column headers take their look from the skin.
class CallLogHeaderSkin : public CallFixture {};

TEST_F(CallLogHeaderSkin, ColumnHeadersTakeTheSkinsFontAndColourAndKeepThemOverWording) {
  QELUIManager skin;
  // Column 0 takes its font and colour from the username entry and column 3 its colour from the
  // calltime entry, as the expectations below check.
  skin.setSkinInfo(
      {{"UsernameForCallRecordView", QVariantMap{{"Font", QVariantMap{{"FontName", "Helvetica"}, {"FontSize", 17}}},
                                                 {"TextColorString", "1 0 0 1"}}},
       {"CalltimeForCallRecordView", QVariantMap{{"TextColorString", "0 0 1 1"}}}},
      dir.path());
  // A controller built by hand: the skin manager and page must be set before awakeFromNib, which
  // reads them to build the model's headers.
  CallRecordController skinned;
  skinned.qelSkinManager = &skin;
  auto *page = new CallRecordPage;
  skinned.page = page;
  skinned.awakeFromNib();
  const CallRecordModel *model = page->model;
  const auto header = [model](int column, int role) { return model->headerData(column, Qt::Horizontal, role); };
  EXPECT_EQ(header(0, Qt::FontRole).value<QFont>().pixelSize(), 17);
  EXPECT_EQ(header(0, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
  EXPECT_EQ(header(3, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
  // Wording replaces the texts, not the look.
  EXPECT_EQ(header(0, Qt::DisplayRole).toString(), QStringLiteral("Name"));
  // Re-wording rebuilds the header texts; the colour checked afterwards must still be the skin's.
  skinned.updateLanguages(Notification{});
  EXPECT_EQ(header(0, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
  // The page is created here with no parent, so the test frees it itself.
  delete page;
}

} // namespace
