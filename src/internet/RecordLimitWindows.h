#pragma once

#include "Sheet.h"

#include <QDialog>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// A choice between a data limit (MB) and a time limit (hours): two rows, each a radio with its
// number field and unit label, the radios exclusive in their group (ids 0 data, 1 time). A field
// takes input only while its radio is chosen and can be chosen.
struct LimitChoice {
  struct Row {
    QRadioButton *radio = nullptr;
    QLineEdit *field = nullptr;
    QLabel *unit = nullptr;
  };
  QButtonGroup *group = nullptr;
  Row data;
  Row time;

  bool isData() const;
  bool isTime() const;
  // The field of the chosen kind; none while neither radio is checked.
  QLineEdit *chosenField() const;
  // Checks the kind's radio and lets its field take input while the radio can be chosen.
  void choose(bool data);
  void setEnabled(bool on);
  void setWording(const QString &dataText, const QString &timeText, const QString &mb, const QString &hours);
};

// The record-settings window: the reset period (30 days, or every 1 to 30 days from a start
// date), one data or time limit with its warning and disconnect choices, and the usage-limit
// variant (a limit counted from the moment it was applied). It only holds the controls;
// DialRecordController fills, filters and stores them.
class RecordSettingWindow : public QDialog {
  Q_OBJECT
public:
  explicit RecordSettingWindow(QWidget *parent = nullptr);

  // Period.
  QGroupBox *boxPeriod = nullptr;
  QCheckBox *ifSetResetFrequenceBtn = nullptr;
  QCheckBox *ifSetResetEveryDaysBtn = nullptr;
  QComboBox *resetPeriod = nullptr;
  QLabel *labelDays = nullptr;
  QLabel *labelStartingDay = nullptr;
  QDateEdit *resetStartDate = nullptr;
  // Limit and warnings.
  QGroupBox *boxLimit = nullptr;
  LimitChoice limit;
  QGroupBox *boxWarnings = nullptr;
  QCheckBox *limitWarnBtn = nullptr;
  QCheckBox *limitDisconnectBtn = nullptr;
  QPushButton *recordSettingApplyBtn = nullptr;
  QPushButton *recordSettingCancelBtn = nullptr;
  QPushButton *recordSettingBackBtn = nullptr;
  // The variant.
  QGroupBox *boxLimitForET = nullptr;
  QCheckBox *usageLimit_ = nullptr;
  LimitChoice limitForET;
  // The time limit's minutes, beside its hours.
  QLineEdit *timeLimitForMMLable_ = nullptr;
  QLabel *labelMinutesForET = nullptr;
  QCheckBox *limitDisconnectBtnForET_ = nullptr;
  QPushButton *recordSettingApplyBtn_ = nullptr;
};

// The "Volume Limit" page: a reset recurrence (daily, weekly on a weekday, monthly on a day)
// from a start day, one data or time limit and warnings at 25, 50, 75, 80 and 100 %. Shown in
// its own window until the settings window hosts it.
class VolumeLimitPage : public QWidget {
  Q_OBJECT
public:
  explicit VolumeLimitPage(QWidget *parent = nullptr);

  QGroupBox *boxSetPeriod_ = nullptr;
  QGroupBox *boxSetRecurrence_ = nullptr;
  QGroupBox *boxSetLimits_ = nullptr;
  QGroupBox *boxSetWarnings_ = nullptr;
  QCheckBox *checkBoxRecordReset_ = nullptr;
  QButtonGroup *radioResetGroup_ = nullptr; // ids are the tags: 0 daily, 1 weekly, 2 monthly
  QRadioButton *radioDaily = nullptr;
  QRadioButton *radioWeekly = nullptr;
  QRadioButton *radioMonthly = nullptr;
  QLabel *labelSetDate_ = nullptr;
  QDateEdit *recordResetDate_ = nullptr;
  QComboBox *comBoxWeek_ = nullptr;
  QComboBox *comBoxMonth_ = nullptr;
  LimitChoice limit; // its group's ids are the stored limit types: 0 data, 1 time
  QCheckBox *checkDataVolumeSet_ = nullptr;
  QCheckBox *checkBox25LimitWarn_ = nullptr;
  QCheckBox *checkBox50LimitWarn_ = nullptr;
  QCheckBox *checkBox75LimitWarn_ = nullptr;
  QCheckBox *checkBox80LimitWarn_ = nullptr;
  QCheckBox *checkBox100LimitWarn_ = nullptr;
  QCheckBox *checkBoxDisconnectWarn_ = nullptr;
  QCheckBox *checkBoxplaySoundWran_ = nullptr;
  QPushButton *btnSetRecordApply_ = nullptr;
  QPushButton *btnSetRecordCancel_ = nullptr;
};

// The two windows of the limits while connected: the warning before the limit (one OK button)
// and the notice that the limit was reached and the connection ended. A notice as every other:
// a sheet on the main window titled by its kind, told through the alert layer (a script answers
// it, the device's removal closes it), blocking nothing.
class LimitNoticeWindow : public Sheet {
  Q_OBJECT
public:
  explicit LimitNoticeWindow(const QString &name, QWidget *parent = nullptr);
  void show(const QString &heading, const QString &message, const QString &button);
  // Gone with its reason: the notice closes unanswered.
  void withdraw();

  QLabel *message = nullptr;
  QPushButton *ok = nullptr;
};
