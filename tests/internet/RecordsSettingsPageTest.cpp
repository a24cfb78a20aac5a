// The Record and Volume Limit pages of the settings window, reached as a user reaches them: the
// real window and controllers against the simulated modem. After an Apply the page is still
// there, and the Records tab's limit box shows the limit of the page its button opens.
#include "../mainwindow/MainWindowFixture.h"
#include "DialRecordController.h"
#include "DialRecordTab.h"
#include "MainController.h"
#include "RecordLimitWindows.h"
#include "SettingController.h"
#include "StartKnobs.h"
#include "WordGlobe.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class RecordsSettingsPage : public NetworkWindowFixture {
protected:
  QVariantMap record;
  QVariantMap settingsOverrides() const override { return {{QStringLiteral("Record"), record}}; }
  void SetUp() override {} // each test sets its settings, then starts

  bool start() {
    NetworkWindowFixture::SetUp();
    if (!launch())
      return false;
    parts.window->show();
    // Only a missing bus is a reason to skip: controllers that never come are a failure.
    EXPECT_TRUE(testsupport::waitUntil([] { return g_DialRecordController && g_SettingController; }));
    return true;
  }
  void TearDown() override {
    if (parts.window)
      NetworkWindowFixture::TearDown();
  }

  DialRecordController *records() const { return g_DialRecordController; }
  SettingController *settings() const { return g_SettingController; }
  DialRecordTab *tab() const { return records()->viewDialRecordTab_; }
  // The page as QEL_START_PAGE=Setting/<page> opens it.
  void openPage(const QString &page) {
    const QStringList errors =
        StartKnobs::apply(StartKnobs::settingsTab() + u'/' + page, QString(), parts.mainController, parts.controllers);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(settings()->currentSettingPage(), page);
  }
  QVariantMap savedRecord() const {
    QVariantMap s;
    Plist::readDictionary(dir.filePath(QStringLiteral("ModemList/settings.plist")), &s);
    return s.value(QStringLiteral("Record")).toMap();
  }
  // A button pressed from the keyboard, as a user tabbing through the page would.
  static void press(QAbstractButton *button) {
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
  }
  static void type(QLineEdit *field, const QString &text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  static QString w(const char *key) { return WordGlobe::word(QLatin1String(key)); }
};

// Every, 0,5 h, Apply, OK; and an Apply with no reset period: the page stays on screen, also
// after the user looked at another page, and holds what was stored.
TEST_F(RecordsSettingsPage, TheRecordPageStaysAfterApply) {
  struct Case {
    const char *name;
    bool every;
    const char *told;
  };
  for (const Case c : {Case{"every day, half an hour", true, "Settings OK"},
                       Case{"no period", false, "You have choose a null record period to disable the record"}}) {
    SCOPED_TRACE(c.name);
    record = {{"IfSetRecordResetFrequence", false}, {"IfSetRecordResetEveryDays", false}};
    if (!start())
      GTEST_SKIP() << "no session bus";
    openPage(QStringLiteral("Record"));
    RecordSettingWindow *page = records()->recordSettingWindow();
    ASSERT_TRUE(page->isVisible());
    if (c.every) {
      press(page->ifSetResetEveryDaysBtn);
      ASSERT_TRUE(page->ifSetResetEveryDaysBtn->isChecked());
      press(page->limit.time.radio);
      type(page->limit.time.field, QStringLiteral("0,5"));
    }
    ScriptedAnswers ok;
    press(page->recordSettingApplyBtn);
    ASSERT_FALSE(ok.asked().isEmpty());
    EXPECT_TRUE(ok.asked().first().message.startsWith(w(c.told))) << ok.asked().first().message.toStdString();

    EXPECT_TRUE(page->isVisible()) << "the page went blank";
    EXPECT_TRUE(page->recordSettingApplyBtn->isVisible());
    openPage(QStringLiteral("System"));
    openPage(QStringLiteral("Record"));
    EXPECT_TRUE(page->isVisible()) << "switching pages does not bring it back";
    EXPECT_EQ(page->ifSetResetEveryDaysBtn->isChecked(), c.every);
    const QVariantMap saved = savedRecord();
    EXPECT_EQ(saved.value("IfSetRecordResetEveryDays").toBool(), c.every);
    if (c.every) {
      // Typed with a comma, shown with the words' own mark.
      EXPECT_EQ(page->limit.time.field->text(), u'0' + WordGlobe::locale().decimalPoint() + QStringLiteral("50"));
      EXPECT_DOUBLE_EQ(saved.value("recordTimeLimit").toDouble(), 0.5);
    }
    // The tab's road to the page still leads there.
    if (!records()->setLimitOpensVolumeLimit()) {
      press(tab()->btnSetLimit);
      EXPECT_EQ(settings()->currentSettingPage(), "Record");
      EXPECT_TRUE(page->isVisible());
    }
    NetworkWindowFixture::TearDown();
    parts = {};
  }
}

// The shipped settings window has both pages; the tab's button opens Volume Limit, so its box
// shows that page's limit, not the Record page's, before and after the page's Apply.
TEST_F(RecordsSettingsPage, TheSetLimitBoxShowsTheLimitOfThePageItOpens) {
  record = {{"IfSetRecordResetFrequence", true},
            {"recordLimitState", true},
            {"recordDataLimit", 100},
            {"RecordResetFlag", false},
            {"LimitSetType", 0},
            {"LimitSetValue", 500},
            {"DataLimitSet", true},
            {"WarningForLimit80", true},
            {"WarningForLimit100", true}};
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(records()->setLimitOpensVolumeLimit()) << "the shipped settings window has a Volume Limit page";
  EXPECT_EQ(tab()->labelLimit->text().toStdString(), ("500 " + w("MB")).toStdString());

  press(tab()->btnSetLimit);
  ASSERT_EQ(settings()->currentSettingPage(), "Volume Limit");
  VolumeLimitPage *page = records()->volumeLimitPage();
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->limit.data.field->text(), "500");

  type(page->limit.data.field, QStringLiteral("300"));
  ScriptedAnswers ok;
  press(page->btnSetRecordApply_);
  ASSERT_EQ(ok.asked().size(), 1);
  EXPECT_EQ(savedRecord().value("LimitSetValue").toInt(), 300);
  EXPECT_EQ(tab()->labelLimit->text().toStdString(), ("300 " + w("MB")).toStdString());
  EXPECT_TRUE(page->isVisible());

  // A time limit shows in hours; a data limit with its box cleared is no limit.
  press(page->limit.group->button(1));
  type(page->limit.time.field, QStringLiteral("7"));
  press(page->btnSetRecordApply_);
  EXPECT_EQ(tab()->labelLimit->text().toStdString(), ("7 " + w("Hours")).toStdString());
  EXPECT_EQ(savedRecord().value("LimitSetType").toInt(), 1);
}

} // namespace
