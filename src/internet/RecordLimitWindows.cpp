/*
 * Builds the controls of the record-settings window, the Volume Limit page and the limit notices,
 * giving each widget the object name passed in. Small helpers make a named widget, a six-character
 * number field starting at "0" and a calendar date field. limitChoice assembles the data-or-time
 * radio pair, which both windows use, the settings window twice. LimitChoice's methods tie each
 * field's enabled state to its radio, and the notice window opens and closes through
 * ModalQuestions, answering with the default answer on OK and the alternate answer when withdrawn.
 */
#include "RecordLimitWindows.h"

#include "AlertKinds.h"
#include "ModalQuestions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Sets the object name from a Latin-1 C string and returns the same pointer with its own type, so
// creating, naming and storing a widget fit in one expression.
template <typename T> T *named(T *widget, const char *name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Six characters cap typed input at 999999; the field is 80 pixels wide and starts at "0". Callers
// may narrow it afterwards, as the variant's minutes field does.
QLineEdit *numberField(QWidget *parent, const char *name) {
  auto *field = named(new QLineEdit(parent), name);
  field->setMaxLength(6);
  field->setFixedWidth(80);
  field->setText(QStringLiteral("0"));
  return field;
}

// Shows a four-digit year, then two-digit month and day, with a popup calendar for picking.
QDateEdit *dateField(QWidget *parent, const char *name) {
  auto *date = named(new QDateEdit(parent), name);
  date->setCalendarPopup(true);
  date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  return date;
}

// The object names of one row's radio, number field and unit label.
struct LimitRowNames {
  const char *radio, *field, *unit;
};

// The choice in `box`, its data row at `row` of `grid` and its time row below.
LimitChoice limitChoice(QGroupBox *box, QGridLayout *grid, int row, const LimitRowNames &data,
                        const LimitRowNames &time) {
  // The group is parented to the box, so it goes with it. Its ids 0 and 1 are what callers read as
  // data and time.
  LimitChoice c;
  c.group = new QButtonGroup(box);
  // Made radios first, then fields: Tab goes through them in that order.
  c.data.radio = named(new QRadioButton(box), data.radio);
  c.time.radio = named(new QRadioButton(box), time.radio);
  c.group->addButton(c.data.radio, 0);
  c.group->addButton(c.time.radio, 1);
  c.data.field = numberField(box, data.field);
  c.time.field = numberField(box, time.field);
  c.data.unit = named(new QLabel(box), data.unit);
  c.time.unit = named(new QLabel(box), time.unit);
  // Each row takes columns 0, 1 and 2: radio, field, unit. The data row lands at `row` and the
  // time row at `row + 1`, so a caller passing 1 keeps row 0 free for its own checkbox.
  for (const LimitChoice::Row *r : {&c.data, &c.time}) {
    grid->addWidget(r->radio, row, 0);
    grid->addWidget(r->field, row, 1);
    grid->addWidget(r->unit, row, 2);
    ++row;
  }
  // Returned by value: the struct holds only pointers, and the widgets belong to `box`.
  return c;
}

} // namespace

// Reads the radio itself. Before either radio is checked, both isData and isTime are false.
bool LimitChoice::isData() const {
  return data.radio->isChecked();
}

bool LimitChoice::isTime() const {
  return time.radio->isChecked();
}

// Data wins the test, but exclusivity means at most one is checked; callers must handle the null
// when neither is.
QLineEdit *LimitChoice::chosenField() const {
  return isData() ? data.field : isTime() ? time.field : nullptr;
}

// Checking one radio unchecks the other through the exclusive group; the other row's field is then
// switched off whatever its state was.
void LimitChoice::choose(bool chooseData) {
  const Row &chosen = chooseData ? data : time;
  chosen.radio->setChecked(true);
  // The radio's own switch: a window disabled around it for a moment must not leave the field off.
  chosen.field->setEnabled(chosen.radio->isEnabledTo(chosen.radio->parentWidget()));
  (chooseData ? time : data).field->setEnabled(false);
}

// Radios follow `on`, but a field turns on only with its radio checked, so enabling again never
// wakes the unchosen field; with neither checked, both fields stay off.
void LimitChoice::setEnabled(bool on) {
  for (const Row *row : {&data, &time}) {
    row->radio->setEnabled(on);
    row->field->setEnabled(on && row->radio->isChecked());
  }
}

// The texts are set as given; wording them is the caller's part.
void LimitChoice::setWording(const QString &dataText, const QString &timeText, const QString &mb,
                             const QString &hours) {
  data.radio->setText(dataText);
  time.radio->setText(timeText);
  data.unit->setText(mb);
  time.unit->setText(hours);
}

// A non-modal dialog: period, limit and warning boxes stacked above a button row, with the
// variant's box added last and hidden.
RecordSettingWindow::RecordSettingWindow(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("recordSettingWin"));
  setModal(false);
  auto *layout = new QVBoxLayout(this);

  boxPeriod = named(new QGroupBox(this), "boxPeriod");
  auto *period = new QGridLayout(boxPeriod);
  ifSetResetFrequenceBtn = named(new QCheckBox(boxPeriod), "ifSetResetFrequenceBtn");
  ifSetResetEveryDaysBtn = named(new QCheckBox(boxPeriod), "ifSetResetEveryDaysBtn");
  resetPeriod = named(new QComboBox(boxPeriod), "resetPeriod");
  // Item index i reads i + 1 days, from 1 to 30.
  for (int days = 1; days <= 30; ++days)
    resetPeriod->addItem(QString::number(days));
  labelDays = named(new QLabel(boxPeriod), "labelDays");
  labelStartingDay = named(new QLabel(boxPeriod), "labelStartingDay");
  resetStartDate = dateField(boxPeriod, "resetStartDate");
  // Row 0: the frequency checkbox across three columns. Row 1: every-days checkbox, day count,
  // "days" label. Row 2: start label, with the date spanning two columns.
  period->addWidget(ifSetResetFrequenceBtn, 0, 0, 1, 3);
  period->addWidget(ifSetResetEveryDaysBtn, 1, 0);
  period->addWidget(resetPeriod, 1, 1);
  period->addWidget(labelDays, 1, 2);
  period->addWidget(labelStartingDay, 2, 0);
  period->addWidget(resetStartDate, 2, 1, 1, 2);
  layout->addWidget(boxPeriod);

  boxLimit = named(new QGroupBox(this), "boxLimit");
  // Starts at row 0 of a fresh grid owned by boxLimit, so the data row is 0 and the time row 1.
  limit = limitChoice(boxLimit, new QGridLayout(boxLimit), 0, {"dataLimitBtn", "dataLimit", "labelMB"},
                      {"timeLimitBtn", "timeLimit", "labelHours"});
  layout->addWidget(boxLimit);

  boxWarnings = named(new QGroupBox(this), "boxWarnings");
  auto *warnings = new QVBoxLayout(boxWarnings);
  limitWarnBtn = named(new QCheckBox(boxWarnings), "limitWarnBtn");
  limitDisconnectBtn = named(new QCheckBox(boxWarnings), "limitDisconnectBtn");
  warnings->addWidget(limitWarnBtn);
  warnings->addWidget(limitDisconnectBtn);
  layout->addWidget(boxWarnings);

  auto *buttons = new QHBoxLayout;
  recordSettingBackBtn = named(new QPushButton(this), "recordSettingBackBtn");
  recordSettingCancelBtn = named(new QPushButton(this), "recordSettingCancelBtn");
  recordSettingApplyBtn = named(new QPushButton(this), "recordSettingApplyBtn");
  // With autoDefault off, pressing Return in a number field does not trigger one of these buttons.
  recordSettingApplyBtn->setAutoDefault(false);
  recordSettingCancelBtn->setAutoDefault(false);
  recordSettingBackBtn->setAutoDefault(false);
  buttons->addWidget(recordSettingBackBtn);
  buttons->addStretch(1);
  buttons->addWidget(recordSettingCancelBtn);
  buttons->addWidget(recordSettingApplyBtn);
  layout->addLayout(buttons);

  boxLimitForET = named(new QGroupBox(this), "boxLimitForET");
  auto *variant = new QGridLayout(boxLimitForET);
  usageLimit_ = named(new QCheckBox(boxLimitForET), "usageLimit_");
  // Starts at row 1: data row 1, time row 2, leaving row 0 for usageLimit_.
  limitForET = limitChoice(boxLimitForET, variant, 1, {"dataLimitBtnForET_", "dataLimitForET_", "labelMBForET"},
                           {"timeLimitBtnForET_", "timeLimitForET_", "labelHoursForET"});
  // Narrowed after numberField to two characters and 40 pixels, so minutes read 0 to 99 and start
  // at "0".
  timeLimitForMMLable_ = numberField(boxLimitForET, "timeLimitForMMLable_");
  timeLimitForMMLable_->setMaxLength(2);
  timeLimitForMMLable_->setFixedWidth(40);
  labelMinutesForET = named(new QLabel(boxLimitForET), "labelMinutesForET");
  limitDisconnectBtnForET_ = named(new QCheckBox(boxLimitForET), "limitDisconnectBtnForET_");
  recordSettingApplyBtn_ = named(new QPushButton(boxLimitForET), "recordSettingApplyBtn_");
  recordSettingApplyBtn_->setAutoDefault(false);
  variant->addWidget(usageLimit_, 0, 0, 1, 5);
  // Columns 3 and 4 of row 2 sit beside the time row's hours field and label.
  variant->addWidget(timeLimitForMMLable_, 2, 3);
  variant->addWidget(labelMinutesForET, 2, 4);
  // Row 3: the disconnect choice over columns 0 to 3, the variant's own apply button in column 4.
  variant->addWidget(limitDisconnectBtnForET_, 3, 0, 1, 4);
  variant->addWidget(recordSettingApplyBtn_, 3, 4);
  layout->addWidget(boxLimitForET);
  // The variant's controls show only where the operator has it.
  boxLimitForET->hide();
}

VolumeLimitPage::VolumeLimitPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VolumeLimit"));
  auto *layout = new QVBoxLayout(this);

  boxSetPeriod_ = named(new QGroupBox(this), "boxSetPeriod_");
  auto *period = new QGridLayout(boxSetPeriod_);
  checkBoxRecordReset_ = named(new QCheckBox(boxSetPeriod_), "checkBoxRecordReset_");
  labelSetDate_ = named(new QLabel(boxSetPeriod_), "labelSetDate_");
  recordResetDate_ = dateField(boxSetPeriod_, "recordResetDate_");
  period->addWidget(checkBoxRecordReset_, 0, 0, 1, 2);
  period->addWidget(labelSetDate_, 1, 0);
  period->addWidget(recordResetDate_, 1, 1);
  layout->addWidget(boxSetPeriod_);

  boxSetRecurrence_ = named(new QGroupBox(this), "boxSetRecurrence_");
  auto *recurrence = new QGridLayout(boxSetRecurrence_);
  // Parented to the page rather than the box; ids 0, 1, 2 mark daily, weekly, monthly.
  radioResetGroup_ = new QButtonGroup(this);
  radioDaily = named(new QRadioButton(boxSetRecurrence_), "radioDaily");
  radioWeekly = named(new QRadioButton(boxSetRecurrence_), "radioWeekly");
  radioMonthly = named(new QRadioButton(boxSetRecurrence_), "radioMonthly");
  radioResetGroup_->addButton(radioDaily, 0);
  radioResetGroup_->addButton(radioWeekly, 1);
  radioResetGroup_->addButton(radioMonthly, 2);
  comBoxWeek_ = named(new QComboBox(boxSetRecurrence_), "comBoxWeek_");
  // Index 0 is Sunday through index 6, Saturday.
  for (const char *day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
    comBoxWeek_->addItem(QString::fromLatin1(day));
  comBoxMonth_ = named(new QComboBox(boxSetRecurrence_), "comBoxMonth_");
  // Index i is day i + 1, from 1 to 31.
  for (int day = 1; day <= 31; ++day)
    comBoxMonth_->addItem(QString::number(day));
  recurrence->addWidget(radioDaily, 0, 0);
  recurrence->addWidget(radioWeekly, 1, 0);
  recurrence->addWidget(comBoxWeek_, 1, 1);
  recurrence->addWidget(radioMonthly, 2, 0);
  recurrence->addWidget(comBoxMonth_, 2, 1);
  layout->addWidget(boxSetRecurrence_);

  boxSetLimits_ = named(new QGroupBox(this), "boxSetLimits_");
  auto *limits = new QGridLayout(boxSetLimits_);
  // Starts at row 1; row 0 takes checkDataVolumeSet_ across three columns just below.
  limit = limitChoice(boxSetLimits_, limits, 1, {"radioDataLimit", "textDataLimit_", "labelMB_"},
                      {"radioTimeLimit", "textTimeLimit_", "labelHours_"});
  checkDataVolumeSet_ = named(new QCheckBox(boxSetLimits_), "checkDataVolumeSet_");
  limits->addWidget(checkDataVolumeSet_, 0, 0, 1, 3);
  layout->addWidget(boxSetLimits_);

  boxSetWarnings_ = named(new QGroupBox(this), "boxSetWarnings_");
  auto *warnings = new QVBoxLayout(boxSetWarnings_);
  checkBox25LimitWarn_ = named(new QCheckBox(boxSetWarnings_), "checkBox25LimitWarn_");
  checkBox50LimitWarn_ = named(new QCheckBox(boxSetWarnings_), "checkBox50LimitWarn_");
  checkBox75LimitWarn_ = named(new QCheckBox(boxSetWarnings_), "checkBox75LimitWarn_");
  checkBox80LimitWarn_ = named(new QCheckBox(boxSetWarnings_), "checkBox80LimitWarn_");
  checkBox100LimitWarn_ = named(new QCheckBox(boxSetWarnings_), "checkBox100LimitWarn_");
  checkBoxDisconnectWarn_ = named(new QCheckBox(boxSetWarnings_), "checkBoxDisconnectWarn_");
  checkBoxplaySoundWran_ = named(new QCheckBox(boxSetWarnings_), "checkBoxplaySoundWran_");
  // Added top to bottom in this order.
  for (QCheckBox *box : {checkBox25LimitWarn_, checkBox50LimitWarn_, checkBox75LimitWarn_, checkBox80LimitWarn_,
                         checkBox100LimitWarn_, checkBoxDisconnectWarn_, checkBoxplaySoundWran_})
    warnings->addWidget(box);
  // Hidden while remaining in the layout, so showing it puts it back between the 100 % and sound
  // choices.
  checkBoxDisconnectWarn_->hide();
  layout->addWidget(boxSetWarnings_);

  auto *buttons = new QHBoxLayout;
  btnSetRecordCancel_ = named(new QPushButton(this), "btnSetRecordCancel_");
  btnSetRecordApply_ = named(new QPushButton(this), "btnSetRecordApply_");
  btnSetRecordCancel_->setAutoDefault(false);
  btnSetRecordApply_->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(btnSetRecordCancel_);
  buttons->addWidget(btnSetRecordApply_);
  layout->addLayout(buttons);
  // The trailing stretch keeps the boxes at the top when the page is taller than they need.
  layout->addStretch(1);
}

// The object name given becomes the question's kind in show.
LimitNoticeWindow::LimitNoticeWindow(const QString &name, QWidget *parent) : Sheet(parent) {
  setObjectName(name);
  auto *layout = new QVBoxLayout(this);
  message = named(new QLabel(this), "message");
  // Plain text, so the message is never read as rich text.
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  message->setMinimumWidth(280);
  ok = named(new QPushButton(this), "ok");
  ok->setDefault(true);
  layout->addWidget(message);
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  layout->addLayout(row);
  // OK finishes with the same answer that Escape gives.
  connect(ok, &QPushButton::clicked, this, [this] { done(ModalQuestions::kDefaultAnswer); });
}

void LimitNoticeWindow::show(const QString &headingText, const QString &messageText, const QString &button) {
  // The caller's heading only names the kind: the window's title says it, worded as on every
  // notice, not a second time above the text.
  setWindowTitle(AlertKinds::titleFor(headingText, messageText, false));
  // The question carries the texts just set: object name as kind, the worded title, the message
  // and the button.
  message->setText(messageText);
  ok->setText(button);
  ModalQuestion question;
  question.kind = objectName();
  question.title = windowTitle();
  question.message = messageText;
  question.defaultButton = button;
  question.escapeAnswer = ModalQuestions::kDefaultAnswer;
  // A notice shown again for a newer figure replaces the one still open.
  if (isVisible())
    withdraw();
  ModalQuestions::open(this, question, {});
}

// Does nothing when the notice is not showing; otherwise it ends with the alternate answer, which
// sets it apart from OK.
void LimitNoticeWindow::withdraw() {
  if (isVisible())
    done(ModalQuestions::kAlternateAnswer);
}
