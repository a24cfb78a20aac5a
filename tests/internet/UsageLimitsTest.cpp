// The usage limits: the record-settings window's Apply and filters, the checks while connected
// (the 80 % warning, the limit action, the variant) and the "Volume Limit" warnings.
#include "DialController.h"
#include "RecordClock.h"
#include "RecordLimitWindows.h"
#include "RecordsFixture.h"

#include "DialRecordTab.h"
#include "Plist.h"
#include "ShippedWording.h"
#include "TestSupport.h"
#include "TextFormats.h"
#include "WordGlobe.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <tuple>

namespace {

const QTimeZone kLimitsZone{QByteArrayLiteral("Europe/Berlin")};

class UsageLimitsFixture : public RecordsFixture {
protected:
  std::unique_ptr<DialController> dial;

  void SetUp() override {
    RecordsFixture::SetUp();
    RecordClock::setZone(kLimitsZone);
    RecordClock::setNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), kLimitsZone));
  }
  void TearDown() override {
    dial.reset();
    RecordClock::reset();
    RecordsFixture::TearDown();
  }
  void setRecord(const QVariantMap &values) {
    QVariantMap module = config->getConfiguration().value("Record").toMap();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      module.insert(it.key(), it.value());
    config->getConfiguration().insert("Record", module);
  }
  void setInternet(const QString &key, const QVariant &value) {
    QVariantMap module = config->getConfiguration().value("Internet").toMap();
    module.insert(key, value);
    config->getConfiguration().insert("Internet", module);
  }
  QVariant stored(const char *key) const { return config->getConfigurationByModuleAndKey("Record", key); }
  // A connected controller with the records' totals of `recordsKB` and `recordsSeconds`.
  void connectedWith(double recordsKB, qint64 recordsSeconds) {
    writeRecords({record("earlier", "2024-03-01T08:00:00Z", recordsSeconds, QString::number(recordsKB, 'f', 2), "0")});
    start();
    dial = std::make_unique<DialController>();
    dial->setConnectStatus(DialController::kConnected);
    dial->resetLimitFlagsForConnect();
  }
  // One tick of the status poll.
  void tick() {
    dial->checkRecordLimit();
    dial->recordLimitWarnForVavu();
  }
  void figures(double bytes, qint64 seconds) { dial->setLimitFigures({bytes, 0, seconds}); }
  // Hours as the words' language writes them.
  static QString hours(const char *withPoint) {
    return QString::fromLatin1(withPoint).replace(u'.', WordGlobe::locale().decimalPoint());
  }
  static QStringList messages(const ScriptedAnswers &answers) {
    QStringList out;
    for (const ModalQuestion &q : answers.asked())
      out << q.message;
    return out;
  }
};

// ---- the record-settings window ----

using UsageLimitsWindow = UsageLimitsFixture;

// The filters keep digits (and one decimal mark in the hours, a point or a comma); an emptied
// field stays empty, so that what is typed next is the whole value, not one after a "0".
TEST_F(UsageLimitsWindow, FiltersKeepDigitsAndOneDecimalMarkAndLeaveAnEmptiedFieldEmpty) {
  start();
  records->showSetLimit();
  RecordSettingWindow *w = records->recordSettingWindow();
  VolumeLimitPage *p = records->volumeLimitPage();
  struct Case {
    QLineEdit *field;
    const char *typed;
    const char *kept;
  };
  const Case cases[] = {{w->limit.data.field, "12a,5", "12.5"},  {w->limit.data.field, "", ""},
                        {w->limit.time.field, "1,75h", "1,75"},  {w->limit.time.field, "0.5", "0.5"},
                        {w->limit.time.field, "1.2,5", "1.25"},  {w->limit.data.field, "12345678", "123456"},
                        {w->timeLimitForMMLable_, "75", "0"},    {w->timeLimitForMMLable_, "59", "59"},
                        {w->limitForET.time.field, "3,5", "35"}, {w->limitForET.data.field, "", ""},
                        {p->limit.data.field, "", ""},           {p->limit.time.field, "", ""}};
  for (const Case &c : cases) {
    c.field->setText(QString::fromLatin1(c.typed));
    records->controlTextDidChange(c.field);
    EXPECT_EQ(c.field->text(), QString::fromLatin1(c.kept)) << c.typed;
  }
  // Whole hours only: the comma goes too.
  setRecord({{"recordTimeLimitOnlyIntValue", true}});
  w->limit.time.field->setText("1,5");
  records->controlTextDidChange(w->limit.time.field);
  EXPECT_EQ(w->limit.time.field->text(), "15");
}

struct ApplyCase {
  const char *name;
  bool everyDays;
  bool timeRadio;
  const char *timeText;
  const char *dataText;
  const char *lastMessage;
  const char *fieldAfter;
  bool stays;
  QVariant storedTime;
  QVariant storedData;
};

class UsageLimitsApply : public UsageLimitsFixture, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(UsageLimitsApply, ChecksAndStores) {
  const ApplyCase &c = GetParam();
  config->getConfiguration().insert("Record", QVariantMap());
  start();
  records->showSetLimit();
  RecordSettingWindow *w = records->recordSettingWindow();
  w->ifSetResetEveryDaysBtn->setChecked(c.everyDays);
  w->ifSetResetFrequenceBtn->setChecked(false);
  w->limit.time.radio->setChecked(c.timeRadio);
  w->limit.data.radio->setChecked(!c.timeRadio);
  w->limit.time.field->setText(QString::fromLatin1(c.timeText));
  w->limit.data.field->setText(QString::fromLatin1(c.dataText));
  ScriptedAnswers answers;
  records->recordSettingApply();
  // One box for one Apply, whatever it says.
  ASSERT_EQ(answers.asked().size(), 1);
  EXPECT_EQ(answers.asked().last().message.toStdString(), c.lastMessage);
  EXPECT_EQ(w->limit.time.field->text(), QString::fromLatin1(c.fieldAfter));
  EXPECT_EQ(w->isVisible(), c.stays);
  EXPECT_EQ(stored("recordTimeLimit"), c.storedTime);
  EXPECT_EQ(stored("recordDataLimit"), c.storedData);
}

INSTANTIATE_TEST_SUITE_P(
    UsageLimitsTable, UsageLimitsApply,
    ::testing::Values(
        // The period's notice is told in the same box as the confirmation. Typed with a comma,
        // the hours are shown with the mark of the words' language (a point without a list).
        ApplyCase{"HoursWithADecimalComma", true, true, "1,5", "0",
                  "Settings OK\nMeters will be reset in 1 day\nTime-Volume Limit: 1.50 Hours", "1.50", false, 1.5,
                  QVariant()},
        ApplyCase{"NotAQuarterHour", true, true, "1,3", "0", "Value should be a multiple of 0,25 hours (15 minutes)",
                  "0", true, QVariant(), QVariant()},
        ApplyCase{"NoTime", true, true, "0", "0", "Please set the time limit.", "0", true, QVariant(), QVariant()},
        ApplyCase{"NoData", true, false, "0", "0", "Please set the data volume limit.", "0", true, QVariant(),
                  QVariant()},
        // The megabytes typed with a comma are the ones stored (not their whole part).
        ApplyCase{"DataLimitStaysOpen", true, false, "2,5", "12,5",
                  "Settings OK\nMeters will be reset in 1 day\nData-Volume Limit: 12.5 MB", "0", true, QVariant(),
                  12.5},
        ApplyCase{"NoResetOption", false, true, "1,5", "0",
                  "You have choose a null record period to disable the record", "1,5", false, QVariant(), QVariant()}),
    [](const ::testing::TestParamInfo<ApplyCase> &info) { return std::string(info.param.name); });

TEST_F(UsageLimitsWindow, TheTabsLimitBoxShowsTheLimitInForce) {
  start();
  EXPECT_EQ(tab->boxLimit->title(), "Set Limit");
  EXPECT_EQ(tab->labelLimit->text(), "");
  tab->btnSetLimit->click();
  RecordSettingWindow *w = records->recordSettingWindow();
  EXPECT_TRUE(w->isVisible());
  w->ifSetResetEveryDaysBtn->setChecked(true);
  w->limit.time.radio->setChecked(true);
  w->limit.data.radio->setChecked(false);
  w->limit.time.field->setText("1,5");
  ScriptedAnswers answers;
  records->recordSettingApply();
  EXPECT_EQ(tab->labelLimit->text(), hours("1.50") + " Hours");
}

TEST_F(UsageLimitsWindow, WithoutAResetOptionBothOptionsGoOff) {
  setRecord({{"IfSetRecordResetFrequence", true}});
  start();
  records->showSetLimit();
  RecordSettingWindow *w = records->recordSettingWindow();
  w->ifSetResetFrequenceBtn->setChecked(false);
  w->ifSetResetEveryDaysBtn->setChecked(false);
  ScriptedAnswers answers;
  records->recordSettingApply();
  EXPECT_EQ(stored("IfSetRecordResetFrequence").toBool(), false);
  EXPECT_EQ(stored("IfSetRecordResetEveryDays").toBool(), false);
}

// Stored without a reset period, both limit options are greyed: so are their fields, and the
// stored time limit's field takes no input until a period is chosen.
TEST_F(UsageLimitsWindow, WithoutAResetPeriodNoLimitFieldTakesInput) {
  setRecord({{"IfSetRecordResetFrequence", false},
             {"IfSetRecordResetEveryDays", false},
             {"recordLimitState", false},
             {"recordTimeLimit", 2.0}});
  start();
  records->showSetLimit();
  RecordSettingWindow *w = records->recordSettingWindow();
  EXPECT_TRUE(w->limit.time.radio->isChecked());
  EXPECT_FALSE(w->limit.time.radio->isEnabled());
  EXPECT_FALSE(w->limit.time.field->isEnabled()) << "the Time-Volume Limit field, its option greyed";
  EXPECT_FALSE(w->limit.data.field->isEnabled());
}

TEST_F(UsageLimitsWindow, LoadsTheStoredSettingsAndCancelPutsThemBack) {
  setRecord({{"IfSetRecordResetFrequence", true},
             {"recordResetPeriod", "29"},
             {"recordResetStartTime", "2024-02-01 00:00:00"},
             {"recordLimitState", false},
             {"recordTimeLimit", 2.25},
             {"recordLimitWarn", "1"},
             {"recordLimitDisconnect", "7"}});
  start();
  records->showSetLimit();
  RecordSettingWindow *w = records->recordSettingWindow();
  EXPECT_TRUE(w->ifSetResetFrequenceBtn->isChecked());
  EXPECT_FALSE(w->ifSetResetEveryDaysBtn->isEnabled());
  EXPECT_FALSE(w->resetPeriod->isEnabled());
  EXPECT_EQ(w->resetPeriod->currentIndex(), 29);
  EXPECT_EQ(w->resetStartDate->date(), QDate(2024, 2, 1));
  EXPECT_TRUE(w->limit.time.radio->isChecked());
  EXPECT_FALSE(w->limit.data.field->isEnabled());
  EXPECT_EQ(w->limit.time.field->text(), hours("2.25"));
  EXPECT_TRUE(w->limitWarnBtn->isChecked());
  EXPECT_FALSE(w->limitDisconnectBtn->isChecked()); // 7 leaves the box as it was
  w->limit.time.field->setText("9");
  w->limitWarnBtn->setChecked(false);
  records->recordSettingCancel();
  EXPECT_EQ(w->limit.time.field->text(), hours("2.25"));
  EXPECT_TRUE(w->limitWarnBtn->isChecked());

  // The box actions follow the reset table.
  w->ifSetResetFrequenceBtn->setChecked(false);
  records->DeactiveSetLimitFunction();
  EXPECT_TRUE(w->ifSetResetEveryDaysBtn->isEnabled());
  EXPECT_TRUE(w->resetPeriod->isEnabled());
  EXPECT_FALSE(w->resetStartDate->isEnabled());
  EXPECT_FALSE(w->limitWarnBtn->isEnabled());
  EXPECT_FALSE(w->limit.time.field->isEnabled());
}

TEST_F(UsageLimitsWindow, TheVariantRestartsItsPeriodWhenApplied) {
  setRecord({{"Record_IfSetRecordUsageLimit", false}});
  start();
  // Loading made the start, since there was none.
  EXPECT_EQ(stored("Record_ResetStartTime").toString(), "2024-03-15 12:00:00");
  records->showSetLimit();
  RecordSettingWindow *w = records->recordSettingWindow();
  EXPECT_TRUE(w->boxLimitForET->isVisibleTo(w));
  w->usageLimit_->setChecked(true);
  records->setUsageLimitFunction();
  w->limitForET.time.radio->setChecked(true);
  records->timeLimitFunctionForET();
  EXPECT_FALSE(w->limitForET.data.field->isEnabled());
  w->limitForET.time.field->setText("0");
  w->timeLimitForMMLable_->setText("0");
  ScriptedAnswers answers;
  records->recordsettingApplyForET();
  EXPECT_EQ(messages(answers), QStringList({"Please set the time limit."}));
  w->timeLimitForMMLable_->setText("30");
  w->limitDisconnectBtnForET_->setChecked(true);
  RecordClock::setNow(QDateTime(QDate(2024, 3, 16), QTime(9, 30, 5), kLimitsZone));
  records->recordsettingApplyForET();
  EXPECT_EQ(answers.asked().last().message, "Settings OK");
  EXPECT_EQ(stored("Record_IfSetRecordUsageLimit").toBool(), true);
  EXPECT_EQ(stored("Record_LimitState_IfChooseDataLimit").toBool(), false);
  EXPECT_EQ(stored("Record_TimeLimitMMValue").toInt(), 30);
  EXPECT_EQ(stored("Record_LimitDisconnectFlag").toString(), "1");
  EXPECT_EQ(stored("Record_ResetStartTime").toString(), "2024-03-16 09:30:05");
  EXPECT_TRUE(w->isVisible());
}

// The weekly reset's weekdays are named in the words' language, Sunday first as "DayOfWeek"
// counts them.
TEST_F(UsageLimitsWindow, TheWeekdaysAreNamedInTheWordsLanguage) {
  const testsupport::WordsPutBack words;
  start();
  VolumeLimitPage *p = records->volumeLimitPage();
  ASSERT_NE(p, nullptr);
  for (const auto &[language, sunday, monday, saturday] :
       {std::tuple{"English", "Sunday", "Monday", "Saturday"}, std::tuple{"German", "Sonntag", "Montag", "Samstag"}}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(
        QStringLiteral("resources/%1.lproj/LanguageTokenList.txt").arg(QLatin1String(language)))));
    records->initVolumeLimitWording();
    ASSERT_EQ(p->comBoxWeek_->count(), 7);
    EXPECT_EQ(p->comBoxWeek_->itemText(0), QLatin1String(sunday));
    EXPECT_EQ(p->comBoxWeek_->itemText(1), QLatin1String(monday));
    EXPECT_EQ(p->comBoxWeek_->itemText(6), QLatin1String(saturday));
  }
}

// Each data-or-time choice (the records window, its variant, the "Volume Limit" page) opens only
// the chosen kind's field (the variant's minutes go with its hours), follows its own radios
// rather than a window switched off around it while it loads, and asks for a limit of zero.
TEST_F(UsageLimitsWindow, EachLimitChoiceOpensOnlyTheChosenField) {
  setRecord({{"IfSetRecordResetFrequence", true},
             {"recordLimitState", true},
             {"recordDataLimit", 0},
             {"Record_IfSetRecordUsageLimit", true},
             {"Record_LimitState_IfChooseDataLimit", true},
             {"Record_DataLimitValue", 0},
             {"LimitSetType", 0},
             {"LimitSetValue", 0},
             {"DataLimitSet", true}});
  start();
  RecordSettingWindow *w = records->recordSettingWindow();
  VolumeLimitPage *p = records->volumeLimitPage();
  struct Case {
    const char *name;
    LimitChoice *choice;
    QWidget *window;
    QLineEdit *minutes;
    std::function<void()> load;
    std::function<void()> apply;
    const char *zeroMessage;
  };
  const Case cases[] = {{"records window", &w->limit, w, nullptr, [this] { records->showSetLimit(); },
                         [this] { records->recordSettingApply(); }, "Please set the data volume limit."},
                        {"variant", &w->limitForET, w, w->timeLimitForMMLable_, [this] { records->showSetLimit(); },
                         [this] { records->recordsettingApplyForET(); }, "Please set the data volume limit."},
                        {"Volume Limit page", &p->limit, p, nullptr, [this] { records->loadRecordSetting(); },
                         [this] { records->recordLimitSetApply(); }, "Please set the volume limit."}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.window->setEnabled(false);
    c.load();
    c.window->setEnabled(true);
    ASSERT_TRUE(c.choice->isData());
    EXPECT_TRUE(c.choice->data.field->isEnabled());
    EXPECT_FALSE(c.choice->time.field->isEnabled());
    if (c.minutes) {
      EXPECT_FALSE(c.minutes->isEnabled());
    }

    c.choice->time.radio->click();
    EXPECT_TRUE(c.choice->isTime());
    EXPECT_FALSE(c.choice->data.field->isEnabled());
    EXPECT_TRUE(c.choice->time.field->isEnabled());
    if (c.minutes) {
      EXPECT_TRUE(c.minutes->isEnabled());
    }

    c.choice->data.radio->click();
    EXPECT_TRUE(c.choice->data.field->isEnabled());
    EXPECT_FALSE(c.choice->time.field->isEnabled());
    if (c.minutes) {
      EXPECT_FALSE(c.minutes->isEnabled());
    }

    c.choice->data.field->setText("0");
    ScriptedAnswers answers;
    c.apply();
    EXPECT_EQ(messages(answers), QStringList({QString::fromLatin1(c.zeroMessage)})) << "asked, and nothing else said";
  }
}

// ---- what Apply asks and says, answered with the keys ----

// The shipped English words, and the questions answered by pressing keys on them as the user
// would: what they said is kept.
class UsageLimitsKeys : public UsageLimitsFixture {
protected:
  testsupport::ShippedEnglishWording english;
  QStringList said;
  QObject pressing;
  QPointer<QWidget> pressed;

  void TearDown() override {
    ModalQuestions::closeAllQuestions();
    UsageLimitsFixture::TearDown();
  }
  // Presses `key` on the question that is up now.
  void pressOnQuestion(Qt::Key key) {
    QWidget *box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr) << "no question is up";
    const auto *message = qobject_cast<QMessageBox *>(box);
    said << (message ? message->text() : QStringLiteral("(not a message box)"));
    QTest::keyClick(box, key);
  }
  // Presses each of `keys` on the next box that comes up, in turn (a question that waits is
  // pressed from its own loop), however long the program takes to show it. The presses end with
  // the fixture.
  void pressOnNextQuestions(QList<Qt::Key> keys) {
    if (keys.isEmpty())
      return;
    QTimer::singleShot(5, &pressing, [this, keys]() mutable {
      QWidget *box = QApplication::activeModalWidget();
      if (!box || box == pressed) {
        pressOnNextQuestions(keys);
        return;
      }
      pressed = box;
      pressOnQuestion(keys.takeFirst());
      pressOnNextQuestions(keys);
    });
  }
  void pressOnNextQuestion(Qt::Key key) { pressOnNextQuestions({key}); }
  // A case of its own: these Record settings only, nothing said yet.
  void beginCase(const QVariantMap &record) {
    said.clear();
    config->getConfiguration().insert("Record", QVariantMap());
    setRecord(record);
  }
  // The controller and its page anew, for the next case on the stored settings.
  void restart() {
    records.reset();
    statistics.reset();
    transfer.reset();
    tab.reset();
    start();
  }
  static void type(QLineEdit *field, const QString &text) {
    field->selectAll();
    QTest::keyClicks(field, text);
  }
};

// Only a new recurrence deletes the records, and only then does the question say so; Escape
// puts the page back to what is stored.
TEST_F(UsageLimitsKeys, TheVolumeLimitQuestionSpeaksOfTheRecordsOnlyWhenANewPeriodDeletesThem) {
  const QString question = QStringLiteral("Are you sure you want to change the limit settings?");
  // How many records go and of which days is said: the two of the log, of the 14th and the 15th.
  const QString deletes = question + QStringLiteral("\nThe new period deletes the connection records from %1 to %2 "
                                                    "(2 record(s)).")
                                         .arg(dateLocale().toString(QDate(2024, 3, 14), QLocale::ShortFormat),
                                              dateLocale().toString(QDate(2024, 3, 15), QLocale::ShortFormat));
  struct Case {
    const char *name;
    std::function<void(VolumeLimitPage *)> change;
    Qt::Key key;
    QString message;
    int storedLimit, storedTag;
    bool storedReset;
    qsizetype recordsLeft;
  };
  const QList<Case> cases = {
      {"only the limit, Return", [](VolumeLimitPage *p) { type(p->limit.data.field, "250"); }, Qt::Key_Return, question,
       250, 0, true, 2},
      {"only the limit, Escape", [](VolumeLimitPage *p) { type(p->limit.data.field, "250"); }, Qt::Key_Escape, question,
       100, 0, true, 2},
      {"only a warning, Return", [](VolumeLimitPage *p) { p->checkBox50LimitWarn_->click(); }, Qt::Key_Return, question,
       100, 0, true, 2},
      // What went is said once it went.
      {"a weekly recurrence, Return", [](VolumeLimitPage *p) { p->radioWeekly->click(); }, Qt::Key_Return,
       deletes + QStringLiteral("|2 connection record(s) were removed."), 100, 1, true, 0},
      {"a weekly recurrence, Escape", [](VolumeLimitPage *p) { p->radioWeekly->click(); }, Qt::Key_Escape, deletes, 100,
       0, true, 2},
      {"the recurrence switched off deletes nothing", [](VolumeLimitPage *p) { p->checkBoxRecordReset_->click(); },
       Qt::Key_Return, question, 100, 0, false, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    beginCase({{"RecordResetFlag", true},
               {"RecurrenceRadioTag", 0},
               {"StartTimeOfSettings", "2024-03-01 00:00:00"},
               {"recordLastResetTime", QDateTime(QDate(2024, 3, 15), QTime(0, 0), kLimitsZone).toUTC()},
               {"LimitSetType", 0},
               {"LimitSetValue", 100},
               {"DataLimitSet", true}});
    writeRecords({record("yesterday", "2024-03-14T07:00:00Z", 60, "100.00", "10"),
                  record("noon", "2024-03-15T10:00:00Z", 60, "100.00", "10")});
    restart();
    VolumeLimitPage *page = records->volumeLimitPage();
    records->loadRecordSetting();
    page->show();
    ASSERT_EQ(page->limit.data.field->text(), "100");
    c.change(page);
    // The question, and the notice after it where one is told.
    QList<Qt::Key> keys{c.key};
    keys.insert(1, c.message.count(u'|'), Qt::Key_Return);
    pressOnNextQuestions(keys);
    page->btnSetRecordApply_->click();
    // The question does not wait: the page is answered once the key closed it.
    ASSERT_TRUE(testsupport::waitUntil([&] {
      return said.size() == keys.size() && !QApplication::activeModalWidget() &&
             ModalQuestions::openQuestionCount() == 0;
    })) << said.join(u'|').toStdString();
    // The answered box goes with the event loop's deferred deletes, which a wait here does not run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(said.join(u'|').toStdString(), c.message.toStdString());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // What is stored, and the page showing it.
    EXPECT_EQ(stored("LimitSetValue").toInt(), c.storedLimit);
    EXPECT_EQ(stored("RecurrenceRadioTag").toInt(), c.storedTag);
    EXPECT_EQ(stored("RecordResetFlag").toBool(), c.storedReset);
    EXPECT_EQ(page->limit.data.field->text(), QString::number(c.storedLimit));
    EXPECT_EQ(page->radioResetGroup_->checkedId(), c.storedTag);
    EXPECT_EQ(page->checkBoxRecordReset_->isChecked(), c.storedReset);
    EXPECT_EQ(records->store().count(), c.recordsLeft);
    EXPECT_EQ(readList(recordPath()).size(), c.recordsLeft);
  }
}

// The records window's confirmation names what changed: the period's notice only for a new period
// (one that stays is not stored again, so it does not start again), the limit only for a new
// limit. The box has only OK: Return and Escape both close it.
TEST_F(UsageLimitsKeys, TheRecordsWindowsConfirmationNamesWhatChanged) {
  const QDateTime lastReset(QDate(2024, 3, 8), QTime(0, 0), kLimitsZone);
  struct Case {
    const char *name;
    int periodIndex;
    const char *dataTyped;
    Qt::Key key;
    QString message;
  };
  const QList<Case> cases = {
      {"only the limit", 6, "250", Qt::Key_Return, "Settings OK\nData-Volume Limit: 250 MB"},
      {"only the period, one day", 0, nullptr, Qt::Key_Return, "Settings OK\nMeters will be reset in 1 day."},
      {"both", 1, "250", Qt::Key_Escape, "Settings OK\nMeters will be reset in 2 days.\nData-Volume Limit: 250 MB"},
      {"nothing", 6, nullptr, Qt::Key_Escape, "Settings OK"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    beginCase({{"IfSetRecordResetEveryDays", true},
               {"recordResetPeriod", 6},
               {"recordResetStartTime", "2024-03-15 00:00:00"},
               {"recordLastResetTime", lastReset.toUTC()},
               {"recordLimitState", true},
               {"recordDataLimit", 100},
               {"recordLimitWarn", "1"},
               {"recordLimitDisconnect", "0"}});
    restart();
    records->showSetLimit();
    RecordSettingWindow *w = records->recordSettingWindow();
    ASSERT_EQ(w->resetPeriod->currentIndex(), 6);
    ASSERT_EQ(w->limit.data.field->text(), "100");
    w->resetPeriod->setCurrentIndex(c.periodIndex);
    if (c.dataTyped)
      type(w->limit.data.field, QString::fromLatin1(c.dataTyped));
    w->recordSettingApplyBtn->click();
    ASSERT_EQ(ModalQuestions::openQuestionCount(), 1);
    pressOnQuestion(c.key);
    EXPECT_EQ(said.join(u'|').toStdString(), c.message.toStdString());
    EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
    const bool newPeriod = c.periodIndex != 6;
    EXPECT_EQ(stored("recordResetPeriod").toInt(), c.periodIndex);
    EXPECT_EQ(stored("recordResetStartTime").toString(), "2024-03-15 00:00:00");
    // A period stored again starts again; one that stayed keeps its last reset.
    EXPECT_EQ(stored("recordLastResetTime"), newPeriod ? QVariant("0") : QVariant(lastReset.toUTC()));
    EXPECT_EQ(stored("recordDataLimit").toInt(), c.dataTyped ? 250 : 100);
    // A data limit leaves the window open, showing what is stored.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->limit.data.field->text(), c.dataTyped ? "250" : "100");
    EXPECT_EQ(w->resetPeriod->currentIndex(), c.periodIndex);
  }
}

// Mend: a start day far enough back that whole periods have ended removes their records at
// Apply. The user is asked first, told how many and of which days; Escape keeps the records and
// the stored period; OK removes them, and the confirmation says what went.
TEST_F(UsageLimitsKeys, ANewPeriodAsksBeforeRemovingTheRecordsOfEndedPeriods) {
  beginCase({{"IfSetRecordResetEveryDays", true},
             {"recordResetPeriod", 6},
             {"recordResetStartTime", "2024-03-15 00:00:00"},
             {"recordLastResetTime", "0"},
             {"recordLimitState", true},
             {"recordDataLimit", 100},
             {"recordLimitWarn", "1"},
             {"recordLimitDisconnect", "0"}});
  // Three in the periods that end with the new start (10 to 14 March), two in today's.
  writeRecords(
      {record("a", "2024-03-10T10:00:00Z", 60, "10.00", "1"), record("b", "2024-03-12T10:00:00Z", 60, "10.00", "1"),
       record("c", "2024-03-14T10:00:00Z", 60, "10.00", "1"), record("d", "2024-03-15T09:00:00Z", 60, "10.00", "1"),
       record("e", "2024-03-15T10:00:00Z", 60, "10.00", "1")});
  restart();
  records->showSetLimit();
  RecordSettingWindow *w = records->recordSettingWindow();
  const QString question =
      QStringLiteral("With this start day, the periods from %1 to %2 have already ended: Apply removes their 3 "
                     "connection record(s) now. Apply and remove them?")
          .arg(dateLocale().toString(QDate(2024, 3, 10), QLocale::ShortFormat),
               dateLocale().toString(QDate(2024, 3, 14), QLocale::ShortFormat));
  const auto choose = [w] {
    w->resetPeriod->setCurrentIndex(0); // one day
    w->resetStartDate->setDate(QDate(2024, 3, 10));
  };

  choose();
  w->recordSettingApplyBtn->click();
  ASSERT_EQ(ModalQuestions::openQuestionCount(), 1);
  pressOnQuestion(Qt::Key_Escape);
  EXPECT_EQ(said.join(u'|').toStdString(), question.toStdString());
  EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
  EXPECT_EQ(records->store().count(), 5);
  EXPECT_EQ(readList(recordPath()).size(), 5);
  EXPECT_EQ(stored("recordResetPeriod").toInt(), 6);
  EXPECT_EQ(stored("recordResetStartTime").toString(), "2024-03-15 00:00:00");

  said.clear();
  choose();
  w->recordSettingApplyBtn->click();
  ASSERT_EQ(ModalQuestions::openQuestionCount(), 1);
  pressOnQuestion(Qt::Key_Return);
  ASSERT_EQ(ModalQuestions::openQuestionCount(), 1) << "nothing said of what was done";
  pressOnQuestion(Qt::Key_Return);
  EXPECT_EQ(said.join(u'|').toStdString(),
            (question + QStringLiteral("|Settings OK\n3 connection record(s) of the ended periods were removed.\n"
                                       "Meters will be reset in 1 day."))
                .toStdString());
  EXPECT_EQ(records->store().count(), 2);
  EXPECT_EQ(readList(recordPath()).size(), 2);
  EXPECT_EQ(stored("recordResetPeriod").toInt(), 0);
  EXPECT_EQ(stored("recordResetStartTime").toString(), "2024-03-15 00:00:00");
}

// The records window reads the hours with a point or a comma, whichever the keyboard gives, and
// shows them with the mark of the words' language: in the field and in the confirmation. A field
// emptied and typed again holds what was typed.
TEST_F(UsageLimitsKeys, TheTimeLimitKeepsItsDecimalMarkInEnglishAndGerman) {
  const testsupport::WordsPutBack words;
  struct Case {
    const char *language;
    const char *typed;
    double hours;
    const char *shown;
  };
  const Case cases[] = {{"English", "0.5", 0.5, "0.50"},
                        {"English", "1,25", 1.25, "1.25"},
                        {"German", "0,5", 0.5, "0,50"},
                        {"German", "1.75", 1.75, "1,75"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.typed);
    ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(
        QStringLiteral("resources/%1.lproj/LanguageTokenList.txt").arg(QLatin1String(c.language)))));
    beginCase({{"IfSetRecordResetEveryDays", true},
               {"recordResetPeriod", 6},
               {"recordResetStartTime", "2024-03-15 00:00:00"},
               {"recordLastResetTime", QDateTime(QDate(2024, 3, 8), QTime(0, 0), kLimitsZone).toUTC()},
               {"recordLimitState", false},
               {"recordTimeLimit", 2.0}});
    restart();
    records->showSetLimit();
    RecordSettingWindow *w = records->recordSettingWindow();
    QLineEdit *field = w->limit.time.field;
    ASSERT_TRUE(w->limit.isTime());
    ASSERT_TRUE(field->isEnabled());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QString());
    QTest::keyClicks(field, QString::fromLatin1(c.typed));
    EXPECT_EQ(field->text(), QString::fromLatin1(c.typed));

    ScriptedAnswers ok;
    w->recordSettingApplyBtn->click();
    using WordGlobe::word;
    EXPECT_EQ(messages(ok),
              QStringList{word(QStringLiteral("Settings OK")) + u'\n' + word(QStringLiteral("Time-Volume Limit:")) +
                          u' ' + QLatin1String(c.shown) + u' ' + word(QStringLiteral("Hours"))});
    EXPECT_DOUBLE_EQ(stored("recordTimeLimit").toDouble(), c.hours);
    EXPECT_EQ(field->text(), QLatin1String(c.shown));
    EXPECT_EQ(tab->labelLimit->text(), QLatin1String(c.shown) + u' ' + word(QStringLiteral("Hours")));
  }
}

// Every limit figure is kept as typed, in English and in German: the Volume Limit page's time and
// data fields and the records window's data field take a point or a comma as the language's own
// decimal mark, the settings file holds the value typed (a whole one as an integer, as before),
// and the page shows it again with the language's mark. The other kind's figure, and the figure
// of a limit switched off and on again, stay in their fields.
TEST_F(UsageLimitsKeys, LimitFiguresAreStoredAsTypedInEnglishAndGerman) {
  const testsupport::WordsPutBack words;
  enum Field { kPageTime, kPageData, kWindowData };
  struct Case {
    const char *language;
    Field field;
    const char *typed;
    const char *kept; // in the field once typed
    double stored;
  };
  const Case cases[] = {{"English", kPageTime, "1.5", "1.5", 1.5},      {"English", kPageData, "12,5", "12.5", 12.5},
                        {"German", kPageTime, "1,5", "1,5", 1.5},       {"German", kPageTime, "0,5", "0,5", 0.5},
                        {"German", kPageData, "2.25", "2,25", 2.25},    {"English", kPageData, "300", "300", 300},
                        {"English", kWindowData, "12.5", "12.5", 12.5}, {"German", kWindowData, "7,5", "7,5", 7.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.typed);
    ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(
        QStringLiteral("resources/%1.lproj/LanguageTokenList.txt").arg(QLatin1String(c.language)))));
    QVariantMap onDisk;
    const auto fromFile = [&](const char *key) {
      onDisk.clear();
      Plist::readDictionary(config->configFilePathOfKey(kCMSettingFile), &onDisk);
      return onDisk.value("Record").toMap().value(QLatin1String(key));
    };
    if (c.field == kWindowData) {
      beginCase({{"IfSetRecordResetEveryDays", true},
                 {"recordResetPeriod", 6},
                 {"recordResetStartTime", "2024-03-15 00:00:00"},
                 {"recordLastResetTime", QDateTime(QDate(2024, 3, 8), QTime(0, 0), kLimitsZone).toUTC()},
                 {"recordLimitState", true},
                 {"recordDataLimit", 100}});
      restart();
      records->showSetLimit();
      RecordSettingWindow *w = records->recordSettingWindow();
      type(w->limit.data.field, QString::fromLatin1(c.typed));
      EXPECT_EQ(w->limit.data.field->text(), QString::fromLatin1(c.kept));
      ScriptedAnswers ok;
      w->recordSettingApplyBtn->click();
      EXPECT_DOUBLE_EQ(fromFile("recordDataLimit").toDouble(), c.stored);
      restart();
      records->showSetLimit();
      EXPECT_EQ(records->recordSettingWindow()->limit.data.field->text(), QString::fromLatin1(c.kept));
      continue;
    }
    beginCase({{"RecordResetFlag", false}, {"LimitSetType", 0}, {"LimitSetValue", 100}, {"DataLimitSet", true}});
    restart();
    VolumeLimitPage *page = records->volumeLimitPage();
    records->loadRecordSetting();
    page->show();
    const bool time = c.field == kPageTime;
    if (time)
      page->limit.time.radio->click();
    QLineEdit *field = time ? page->limit.time.field : page->limit.data.field;
    QLineEdit *other = time ? page->limit.data.field : page->limit.time.field;
    type(field, QString::fromLatin1(c.typed));
    EXPECT_EQ(field->text(), QString::fromLatin1(c.kept));
    // Neither the other kind nor the box switched off and on loses a figure.
    const QString otherBefore = other->text();
    (time ? page->limit.data.radio : page->limit.time.radio)->click();
    (time ? page->limit.time.radio : page->limit.data.radio)->click();
    page->checkDataVolumeSet_->click();
    page->checkDataVolumeSet_->click();
    EXPECT_EQ(field->text(), QString::fromLatin1(c.kept));
    EXPECT_EQ(other->text(), otherBefore);
    pressOnNextQuestion(Qt::Key_Return);
    page->btnSetRecordApply_->click();
    ASSERT_TRUE(testsupport::waitUntil([&] {
      return !said.isEmpty() && !QApplication::activeModalWidget() && ModalQuestions::openQuestionCount() == 0;
    }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(said.size(), 1) << said.join(u'|').toStdString();
    EXPECT_EQ(fromFile("LimitSetType").toInt(), time ? 1 : 0);
    EXPECT_DOUBLE_EQ(fromFile("LimitSetValue").toDouble(), c.stored);
    // A whole figure stays an integer in the file.
    if (c.stored == std::floor(c.stored)) {
      EXPECT_EQ(fromFile("LimitSetValue").typeId(), QMetaType::LongLong) << fromFile("LimitSetValue").typeName();
    }
    restart();
    records->loadRecordSetting();
    EXPECT_EQ(
        (time ? records->volumeLimitPage()->limit.time.field : records->volumeLimitPage()->limit.data.field)->text(),
        QString::fromLatin1(c.kept));
  }
}

// A newer "Volume Limit" notice takes the place of an older one the user left open: once the
// newer is dismissed, no older window is found under it.
TEST_F(UsageLimitsKeys, ANewerLimitNoticeClosesTheOlderOne) {
  struct Case {
    const char *name;
    QVariantMap record;
    double firstMB, thenMB;
    qint64 firstSeconds, thenSeconds;
    const char *older, *newer;
  };
  const QList<Case> cases = {
      {"data",
       {{"LimitSetType", 0}, {"DataLimitSet", true}},
       81,
       101,
       0,
       0,
       "Total data is reaching 80 percent of the limit",
       "The preset limit on the data volume that is set on the modem has now reached."},
      {"time",
       {{"LimitSetType", 1}},
       0,
       0,
       85 * 36,
       101 * 36,
       "Total time is reaching 80 percent of the limit.",
       "The preset limit on the time volume that is set on the modem has now reached."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    beginCase(c.record);
    // 100 MB or 1 hour.
    setRecord({{"LimitSetValue", c.record.value("LimitSetType").toInt() == 0 ? 100 : 1},
               {"WarningForLimit80", true},
               {"WarningForLimit100", true}});
    records.reset();
    statistics.reset();
    transfer.reset();
    tab.reset();
    connectedWith(0, 0);
    figures(c.firstMB * 1024 * 1024, c.firstSeconds);
    tick();
    ASSERT_EQ(ModalQuestions::openQuestionCount(), 1);
    figures(c.thenMB * 1024 * 1024, c.thenSeconds);
    tick();
    EXPECT_EQ(ModalQuestions::openQuestionCount(), 1) << "the older notice went";
    pressOnQuestion(Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(said.join(u'|'), WordGlobe::word(QLatin1String(c.newer)));
    EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing under it";
    dial.reset();
  }
}

// ---- while connected: the 80 % warning and the limit action ----

using UsageLimitsConnected = UsageLimitsFixture;

TEST_F(UsageLimitsConnected, TimeLimitWithADelayWarnsOnlyBetweenEightyPercentAndTheAction) {
  setRecord({{"IfSetRecordResetEveryDays", true},
             {"recordLimitState", false},
             {"recordTimeLimit", 1.0},
             {"recordLimitWarn", "1"},
             {"recordLimitDisconnect", "1"}});
  setInternet("LimitDisconnectDelay", 60);
  connectedWith(0, 2000);
  ScriptedAnswers told;
  struct Step {
    qint64 seconds;
    bool warned;
    int disconnects;
  };
  // Records hold 2000 s; the connection adds the rest.
  const Step steps[] = {{880, false, 0}, {881, true, 0}, {1539, true, 0}, {1540, true, 1}, {2000, true, 1}};
  for (const Step &s : steps) {
    figures(0, s.seconds);
    tick();
    EXPECT_EQ(!dial->warnLimitFlag, s.warned) << s.seconds;
    EXPECT_EQ(dial->limitDisconnectRequests(), s.disconnects) << s.seconds;
  }
  // The reached limit is told as every notice is, through the alert layer, once.
  EXPECT_EQ(messages(told).count(WordGlobe::word(QStringLiteral("Preset limit has been reached."))), 1)
      << messages(told).join(u'|').toStdString();
  // The warning was shown, and the reached limit took it away: it does not lie under the limit's
  // window, stale, for the user to find after the disconnect.
  ASSERT_TRUE(dial->wndLimitWarning_);
  EXPECT_FALSE(dial->wndLimitWarning_->isVisible());
  // The road asked the modem to disconnect; the state follows its answer.
  EXPECT_EQ(dial->connectStatus(), DialController::kDisconnecting);
}

TEST_F(UsageLimitsConnected, AWarningPastTheDelayIsNotShown) {
  setRecord({{"IfSetRecordResetEveryDays", true},
             {"recordLimitState", false},
             {"recordTimeLimit", 1.0},
             {"recordLimitWarn", "1"}});
  setInternet("LimitDisconnectDelay", 60);
  connectedWith(0, 0);
  figures(0, 3545);
  tick();
  EXPECT_TRUE(dial->warnLimitFlag);
}

TEST_F(UsageLimitsConnected, DataLimitAsksOnceAndActsOnlyWhileStillConnected) {
  setRecord({{"IfSetRecordResetFrequence", true},
             {"recordLimitState", true},
             {"recordDataLimit", 1},
             {"recordLimitDisconnect", "0"}});
  connectedWith(512, 10);
  figures(400 * 1024, 5);
  {
    ScriptedAnswers none;
    tick();
    EXPECT_TRUE(none.asked().isEmpty());
  }
  figures(600 * 1024, 6);
  {
    // Cancel: the connection stays, and the question is not asked again in it.
    ScriptedAnswers cancel(QList<int>{ModalQuestions::kAlternateAnswer});
    tick();
    tick();
    EXPECT_EQ(messages(cancel), QStringList({"Preset limit has been reached. Do you want to disconnect?"}));
    EXPECT_EQ(dial->limitDisconnectRequests(), 0);
  }
  dial->resetLimitFlagsForConnect();
  {
    // The link drops while the question is open: OK then asks nothing of a link that is gone.
    ScriptedAnswers dropped([this](const ModalQuestion &) {
      dial->setConnectStatus(DialController::kDisconnected);
      return ModalQuestions::kDefaultAnswer;
    });
    tick();
    EXPECT_EQ(dial->limitDisconnectRequests(), 0);
  }
  dial->setConnectStatus(DialController::kConnected);
  dial->resetLimitFlagsForConnect();
  ScriptedAnswers ok;
  tick();
  EXPECT_EQ(dial->limitDisconnectRequests(), 1);
}

TEST_F(UsageLimitsConnected, NoLimitWithoutAResetPeriodOrWithALimitOfZero) {
  setRecord(
      {{"recordLimitState", true}, {"recordDataLimit", 1}, {"recordLimitWarn", "1"}, {"recordLimitDisconnect", "1"}});
  connectedWith(5000, 10);
  ScriptedAnswers answers;
  tick();
  EXPECT_EQ(dial->limitDisconnectRequests(), 0);
  setRecord({{"IfSetRecordResetFrequence", true}, {"recordDataLimit", 0}});
  tick();
  EXPECT_EQ(dial->limitDisconnectRequests(), 0);
  EXPECT_TRUE(dial->warnLimitFlag);
  EXPECT_TRUE(answers.asked().isEmpty());
}

TEST_F(UsageLimitsConnected, ASavedConnectionIsNotCountedTwice) {
  setRecord({{"IfSetRecordResetFrequence", true},
             {"recordLimitState", true},
             {"recordDataLimit", 1},
             {"recordLimitDisconnect", "1"}});
  connectedWith(600, 10);
  // The record of this connection is in the file already; its figures are still shown.
  dial->saveRecordFlag = true;
  figures(600 * 1024, 10);
  tick();
  EXPECT_EQ(dial->limitDisconnectRequests(), 0);
  EXPECT_DOUBLE_EQ(dial->currentTotalDataKB(), 600);
}

TEST_F(UsageLimitsConnected, TheVariantDisconnectsAndStartsANewPeriod) {
  setRecord({{"Record_IfSetRecordUsageLimit", true},
             {"Record_LimitState_IfChooseDataLimit", true},
             {"Record_DataLimitValue", 1},
             {"Record_LimitDisconnectFlag", "1"},
             {"Record_ResetStartTime", "2024-03-01 00:00:00"}});
  connectedWith(100, 10);
  figures(1000 * 1024, 10);
  RecordClock::setNow(QDateTime(QDate(2024, 3, 15), QTime(13, 14, 15), kLimitsZone));
  tick();
  EXPECT_EQ(dial->limitDisconnectRequests(), 1);
  EXPECT_EQ(stored("Record_ResetStartTime").toString(), "2024-03-15 13:14:15");
  // The new period holds none of the earlier records.
  EXPECT_DOUBLE_EQ(records->getTotalData(), 0);
}

// ---- the "Volume Limit" warnings ----

using UsageLimitsVolume = UsageLimitsFixture;

TEST_F(UsageLimitsVolume, DataBandsForAHundredMegabyteLimit) {
  setRecord({{"LimitSetValue", 100},
             {"LimitSetType", 0},
             {"DataLimitSet", true},
             {"WarningForLimit25", true},
             {"WarningForLimit50", true},
             {"WarningForLimit75", true},
             {"WarningForLimit80", true},
             {"WarningForLimit100", true}});
  connectedWith(0, 0);
  struct Step {
    double megabytes;
    const char *message;
  };
  const Step steps[] = {{60, "Total data is reaching 50 percent of the limit"},
                        {76, "Total data is reaching 75 percent of the limit"},
                        {81, "Total data is reaching 80 percent of the limit"},
                        {100.5, "The preset limit on the data volume that is set on the modem has now reached."},
                        {120, nullptr}};
  for (const Step &s : steps) {
    ScriptedAnswers answers;
    figures(s.megabytes * 1024 * 1024, 0);
    tick();
    EXPECT_EQ(messages(answers), s.message ? QStringList{QString::fromLatin1(s.message)} : QStringList())
        << s.megabytes;
  }
}

TEST_F(UsageLimitsVolume, ExactlyEightyPercentIsStillTheSeventyFiveBand) {
  setRecord({{"LimitSetValue", 100},
             {"LimitSetType", 0},
             {"DataLimitSet", true},
             {"WarningForLimit75", true},
             {"WarningForLimit80", true}});
  connectedWith(0, 0);
  ScriptedAnswers answers;
  figures(80 * 1024 * 1024, 0);
  tick();
  EXPECT_EQ(messages(answers), QStringList({"Total data is reaching 75 percent of the limit"}));
}

TEST_F(UsageLimitsVolume, TimeWarningsOnceAndNoneWithTheHundredPercentWarningOff) {
  setRecord({{"LimitSetValue", 2}, {"LimitSetType", 1}, {"WarningForLimit80", true}, {"WarningForLimit100", true}});
  connectedWith(0, 6000);
  ScriptedAnswers answers;
  figures(0, 1000);
  tick();
  tick();
  EXPECT_EQ(messages(answers), QStringList({"Total time is reaching 80 percent of the limit."}));

  setRecord({{"WarningForLimit100", false}});
  dial->resetLimitFlagsForConnect();
  ScriptedAnswers over;
  figures(0, 3000);
  tick();
  EXPECT_TRUE(over.asked().isEmpty());
}

TEST_F(UsageLimitsVolume, DataWarningsNeedTheDataVolumeSwitch) {
  setRecord({{"LimitSetValue", 1}, {"LimitSetType", 0}, {"DataLimitSet", true}, {"WarningForLimit100", true}});
  connectedWith(0, 0);
  ScriptedAnswers answers;
  figures(2 * 1024 * 1024, 0);
  tick();
  EXPECT_EQ(answers.asked().size(), 1);
  // No data-volume switch: nothing at all.
  setRecord({{"DataLimitSet", false}});
  dial->resetLimitFlagsForConnect();
  tick();
  EXPECT_EQ(answers.asked().size(), 1);
}

} // namespace
