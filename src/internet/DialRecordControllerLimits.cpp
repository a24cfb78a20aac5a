// The usage-limit settings: the record-settings window (reset period, one data or time limit, the
// warning and disconnect choices, and the usage-limit variant counted from when it was applied)
// and the "Volume Limit" page (recurrence, limit and warnings at 25 to 100 %), with their input
// filters and wording.
#include "DialRecordController.h"

#include "ConfigService.h"
#include "DialRecordTab.h"
#include "FrameworkLinks.h"
#include "ModalQuestions.h"
#include "Neighbourhood.h"
#include "QELAlertPanel.h"
#include "RecordClock.h"
#include "RecordLimitWindows.h"
#include "RecordResetRules.h"
#include "SettingValue.h"
#include "SettingsNeighbour.h"
#include "TextFormats.h"
#include "WordGlobe.h"
#include "WordingOperation.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <cmath>

namespace {

using WordGlobe::word;

// Looks up every key with word() before running the panel and returns the panel's result; an empty
// button or alternate key is passed on as an empty string without a lookup.
int alert(const QString &titleKey, const QString &messageKey, const QString &buttonKey,
          const QString &alternateKey = QString()) {
  // A title of one space is shown as it stands.
  const QString title = titleKey == QLatin1String(" ") ? titleKey : word(titleKey);
  return NSRunAlertPanelExt(title, word(messageKey), buttonKey.isEmpty() ? QString() : word(buttonKey),
                            alternateKey.isEmpty() ? QString() : word(alternateKey));
}

// The integer a number field starts with ("12,5" is 12), as a text field's intValue reads it.
int intValue(const QString &text) {
  // Reads an optional sign, then digits, and stops at the first other character. " -7min" reads as
  // -7, while "abc", a lone "-" or a number too large for int fails toInt and gives 0.
  const QString t = text.trimmed();
  qsizetype end = 0;
  if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
    ++end;
  while (end < t.size() && t[end].isDigit())
    ++end;
  bool ok = false;
  const int value = t.left(end).toInt(&ok);
  return ok ? value : 0;
}

// The leading decimal number of a text with a decimal point ("1.5h" is 1.5).
double doubleValue(const QString &text) {
  // Takes the first point only, so "1.2.3" reads as 1.2. A comma ends the scan, which is why
  // callers turn commas into points first. Text with no digits gives 0.
  const QString t = text.trimmed();
  qsizetype end = 0;
  bool point = false;
  if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
    ++end;
  while (end < t.size() && (t[end].isDigit() || (!point && t[end] == u'.'))) {
    point = point || t[end] == u'.';
    ++end;
  }
  bool ok = false;
  const double value = t.left(end).toDouble(&ok);
  return ok ? value : 0;
}

// A missing key gives an invalid QVariant, which SettingValue::toBool then decides.
bool boolOf(const QVariantMap &module, const QString &key) {
  return SettingValue::toBool(module.value(key));
}

// Accepts ASCII digits only, unlike QChar::isDigit in intValue, so the field filters drop digits
// of other scripts.
bool digit(QChar c) {
  return c >= u'0' && c <= u'9';
}
bool decimalMark(QChar c) {
  return c == u'.' || c == u',';
}

// Digits and one decimal mark, a point or a comma whichever the keyboard gives (the value is read
// with either); a second mark goes. At most `length` characters.
QString decimalText(const QString &text, int length) {
  // Dropped characters do not count toward the length. With a length of 6, "1,2.3" keeps the 1,
  // the comma and the 2, skips the point as a second mark, and keeps the 3, giving "1,23".
  QString out;
  bool mark = false;
  for (const QChar c : text) {
    if (out.size() >= length)
      break;
    if (digit(c) || (!mark && decimalMark(c))) {
      mark = mark || decimalMark(c);
      out += c;
    }
  }
  return out;
}

// A limit field's figure: digits with one decimal mark, a point or a comma ("1,5" and "1.5" are
// both one and a half); 0 for an empty field.
double limitValue(const QString &text) {
  // "2,75" becomes "2.75" and reads as 2.75; "1,2,3" becomes "1.2.3" and reads as 1.2.
  return doubleValue(QString(text).replace(u',', u'.'));
}

// The figure typed with the language's own decimal mark, whichever mark the keyboard gave.
QString localeDecimalText(const QString &text, int length) {
  // Both marks are swapped for the language's mark after filtering, so with a comma locale "1.5"
  // shows as "1,5".
  return decimalText(text, length)
      .replace(u'.', WordGlobe::locale().decimalPoint())
      .replace(u',', WordGlobe::locale().decimalPoint());
}

// A limit as the fields show it: up to two places, with the language's decimal mark.
QString shownLimit(double value) {
  // Writes two places, then chops trailing zeros and a bare point: 2.50 gives "2.5", and 3 goes
  // "3.00", "3.0", "3." and finally "3". Text without a point is left whole.
  QString text = QString::number(value, 'f', 2);
  while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
    text.chop(1);
  return text.replace(u'.', WordGlobe::locale().decimalPoint());
}

// What the settings file keeps of a limit: a whole number as an integer, as it always did; a
// fraction as a real.
QVariant storedLimit(double value) {
  // Rounds to hundredths first. 7.004 gives 700.4, which rounds to 700 and is stored as the
  // integer 7; 7.006 gives 701 and is stored as the real 7.01.
  const double rounded = std::round(value * 100) / 100;
  return rounded == std::floor(rounded) ? QVariant(qint64(rounded)) : QVariant(rounded);
}

// The value is read through its text, so the strings "1" and "0" that the setters here store are
// understood; a value whose text is not an integer, such as "true", leaves the box unchanged.
void setChecked(QAbstractButton *button, const QVariant &value) {
  // Only 0 and 1 choose; anything else leaves the box as it is.
  bool ok = false;
  const int v = value.toString().toInt(&ok);
  if (ok && (v == 0 || v == 1))
    button->setChecked(v == 1);
}

} // namespace

// ---- windows ----

namespace {
// The settings window's page for `name` when it has one; the limits then live there.
QWidget *settingsPage(const char *name) {
  // Returns null when there is no settings neighbour or when it has no host page of that name.
  SettingsNeighbour *settings = Neighbourhood::settings();
  return settings ? settings->settingPageHost(QLatin1String(name)) : nullptr;
}

// Puts `page` into the settings window's page `host`, or makes it a window of its own.
void placeLimitsPage(QWidget *page, QWidget *host) {
  // The page is embedded only when the host has a layout; otherwise it becomes a top-level window
  // and keeps whatever parent it was given.
  if (host && host->layout()) {
    // Clearing the window flags makes the page a plain child, which it must be to sit inside the
    // scroll area.
    page->setWindowFlags(Qt::Widget);
    // The page keeps its own height and scrolls in a settings window smaller than it.
    auto *scroll = new QScrollArea(host);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // setWidget hands the page to the scroll area, and the scroll area itself is a child of the
    // host.
    scroll->setWidget(page);
    host->layout()->addWidget(scroll);
    page->show();
  } else {
    page->setWindowFlag(Qt::Window, true);
  }
}
} // namespace

// Asked anew at each call, so it follows whatever the settings neighbour reports at that moment.
bool DialRecordController::limitsInSettingsWindow() const {
  return settingsPage("Record") != nullptr;
}

// Built on first use, by whichever method asks first. It is parented to the settings window's
// "Record" page if there is one, else to the tab's window, else to nothing. Signals, wording and
// the Apply button's skin key are set up once, at creation.
RecordSettingWindow *DialRecordController::recordSettingWindow() {
  if (!recordSettingWin_) {
    QWidget *host = settingsPage("Record");
    // The member is set before initRecordSettingNib runs; that method reads recordSettingWin_ and
    // would skip the window's wording while it is null.
    recordSettingWin_ = new RecordSettingWindow(host                 ? host
                                                : viewDialRecordTab_ ? viewDialRecordTab_->window()
                                                                     : nullptr);
    placeLimitsPage(recordSettingWin_, host);
    connectRecordSettingWindow();
    initRecordSettingNib();
    if (qelSkinManager)
      FrameworkLinks::registerController(qelSkinManager, recordSettingWin_->recordSettingApplyBtn,
                                         QStringLiteral("recordSettingApplyBtn"), true);
  }
  return recordSettingWin_;
}

// Built on first use like the record-settings window; the member is set before
// initVolumeLimitWording, which returns early on a null page.
VolumeLimitPage *DialRecordController::volumeLimitPage() {
  if (!volumeLimitPage_) {
    QWidget *host = settingsPage("Volume Limit");
    volumeLimitPage_ = new VolumeLimitPage(host ? host : viewDialRecordTab_ ? viewDialRecordTab_->window() : nullptr);
    placeLimitsPage(volumeLimitPage_, host);
    connectVolumeLimitPage();
    initVolumeLimitWording();
  }
  return volumeLimitPage_;
}

// Called once per window. textEdited fires only on user edits, not on setText, so the filter's own
// setText in controlTextDidChange does not trigger it again.
void DialRecordController::connectRecordSettingWindow() {
  RecordSettingWindow *w = recordSettingWin_;
  connect(w->recordSettingApplyBtn, &QPushButton::clicked, this, [this] { recordSettingApply(); });
  connect(w->recordSettingCancelBtn, &QPushButton::clicked, this, [this] { recordSettingCancel(); });
  connect(w->recordSettingBackBtn, &QPushButton::clicked, this, [this] { recordSettingBack(); });
  connect(w->limit.data.radio, &QRadioButton::clicked, this, [this] { dataLimitFunction(); });
  connect(w->limit.time.radio, &QRadioButton::clicked, this, [this] { timeLimitFunction(); });
  connect(w->ifSetResetFrequenceBtn, &QCheckBox::clicked, this, [this] { DeactiveSetLimitFunction(); });
  connect(w->ifSetResetEveryDaysBtn, &QCheckBox::clicked, this, [this] { EveryDaysBtnDeactiveSetLimitFunction(); });
  connect(w->usageLimit_, &QCheckBox::clicked, this, [this] { setUsageLimitFunction(); });
  connect(w->limitForET.data.radio, &QRadioButton::clicked, this, [this] { dataLimitFunctionForET(); });
  connect(w->limitForET.time.radio, &QRadioButton::clicked, this, [this] { timeLimitFunctionForET(); });
  connect(w->recordSettingApplyBtn_, &QPushButton::clicked, this, [this] { recordsettingApplyForET(); });
  for (QLineEdit *field : {w->limit.data.field, w->limit.time.field, w->limitForET.data.field, w->limitForET.time.field,
                           w->timeLimitForMMLable_})
    connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
}

// The recurrence and limit groups report by button id; the limit fields use the same input filter
// as the record-settings window.
void DialRecordController::connectVolumeLimitPage() {
  VolumeLimitPage *p = volumeLimitPage_;
  connect(p->btnSetRecordApply_, &QPushButton::clicked, this, [this] { recordLimitSetApply(); });
  connect(p->btnSetRecordCancel_, &QPushButton::clicked, this, [this] { recordLimitSetCancel(); });
  connect(p->checkBoxRecordReset_, &QCheckBox::clicked, this,
          [this] { setRecurrences(volumeLimitPage_->checkBoxRecordReset_); });
  connect(p->radioResetGroup_, &QButtonGroup::idClicked, this, [this] { selectRecordResetRadio(); });
  connect(p->limit.group, &QButtonGroup::idClicked, this, [this] { volumeLimitSet(); });
  connect(p->checkDataVolumeSet_, &QCheckBox::clicked, this,
          [this] { dataVolumeLimitSet(volumeLimitPage_->checkDataVolumeSet_); });
  for (QLineEdit *field : {p->limit.data.field, p->limit.time.field})
    connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
}

// ---- input filter ----

void DialRecordController::controlTextDidChange(QLineEdit *field) {
  // Picks a filter by which field changed. The window's time field keeps whole hours when
  // "recordTimeLimitOnlyIntValue" is set, and otherwise digits with one point or comma. The
  // window's data field and both page fields get the language's mark. The usage-limit hours and
  // data take digits only. Each field is held to at most six characters.
  if (!field)
    return;
  RecordSettingWindow *w = recordSettingWin_;
  VolumeLimitPage *p = volumeLimitPage_;
  const bool onlyHours = SettingValue::toBool(recordModule().value(QStringLiteral("recordTimeLimitOnlyIntValue")));
  QString text;
  if (w && field == w->limit.time.field && onlyHours) {
    // trimString is given the digit test and a length of 6, the same limits as the usage-limit
    // fields below.
    text = trimString(field->text(), digit, 6);
  } else if (w && field == w->limit.time.field) {
    text = decimalText(field->text(), 6);
  } else if ((w && field == w->limit.data.field) ||
             (p && (field == p->limit.data.field || field == p->limit.time.field))) {
    text = localeDecimalText(field->text(), 6);
  } else if (w && (field == w->limitForET.data.field || field == w->limitForET.time.field)) {
    text = trimString(field->text(), digit, 6);
  } else if (w && field == w->timeLimitForMMLable_) {
    text = trimString(field->text(), digit, 2);
    if (text.toInt() > 59)
      text = QStringLiteral("0");
  } else {
    // Any other field is left as typed.
    return;
  }
  // An emptied field stays empty (it reads as zero): a "0" put in would stand before what is
  // typed next.
  if (text != field->text())
    field->setText(text);
}

// ---- the record-settings window ----

QString DialRecordController::readRecordTimeLimit(double hours) const {
  // Always written with a point, not the language's mark. With "recordTimeLimitOnlyIntValue" set
  // there are no decimals, so 1.25 reads "1"; otherwise it has two places, "1.25".
  if (SettingValue::toBool(recordModule().value(QStringLiteral("recordTimeLimitOnlyIntValue"))))
    return QString::number(hours, 'f', 0);
  return QString::number(hours, 'f', 2);
}

QString DialRecordController::shownRecordTimeLimit(double hours) const {
  // Gives the same figure with the language's mark, such as "1,25" in a comma locale.
  return readRecordTimeLimit(hours).replace(u'.', WordGlobe::locale().decimalPoint());
}

// Builds the window if needed and reloads both its parts from the stored settings, so edits left
// unapplied earlier are gone. The window is raised only when the settings window did not take it
// as a page.
void DialRecordController::showSetLimit(QObject *) {
  RecordSettingWindow *w = recordSettingWindow();
  loadDefaultRecordSetting();
  loadDefaultRecordSettingForET();
  const bool inSettings =
      Neighbourhood::settings() && Neighbourhood::settings()->openSettingPage(QStringLiteral("Record"));
  // The page shows in its host too: a page hidden once would leave the settings window blank.
  w->show();
  if (!inSettings)
    w->raise();
}

// The window of its own goes; a page of the settings window stays where the user is.
void DialRecordController::closeRecordSettingWindow() {
  // Does nothing while the window has not been built.
  if (recordSettingWin_ && !limitsInSettingsWindow())
    recordSettingWin_->hide();
}

void DialRecordController::dataLimitFunction(QObject *) {
  // choose(true) picks the data limit; setRecordLimit stores that choice as "recordLimitState"
  // true.
  recordSettingWindow()->limit.choose(true);
}

void DialRecordController::timeLimitFunction(QObject *) {
  recordSettingWindow()->limit.choose(false);
}

// Asks for the chosen limit when it is zero; `hours` is the time limit as the window reads it.
bool DialRecordController::chosenLimitIsSet(const LimitChoice &choice, double hours) {
  // The caller reads the time: decimal hours in the record-settings window, hours plus minutes in
  // the usage-limit part. The data figure is read here through limitValue. With neither kind
  // chosen, it returns true.
  if (choice.isTime() && hours == 0) {
    alert(QStringLiteral("Warning"), QStringLiteral("Please set the time limit."), QStringLiteral("OK"));
    return false;
  }
  if (choice.isData() && limitValue(choice.data.field->text()) <= 0) {
    alert(QStringLiteral("Warning"), QStringLiteral("Please set the data volume limit."), QStringLiteral("OK"));
    return false;
  }
  return true;
}

void DialRecordController::recordSettingApply(QObject *) {
  RecordSettingWindow *w = recordSettingWindow();
  // Commas become points so that doubleValue reads "1,5" as 1.5.
  const QString timeText = w->limit.time.field->text().replace(u',', u'.');
  // Limits are checked and stored only while one of the period boxes is ticked. With both off, the
  // two flags are stored false and the window closes.
  if (w->ifSetResetFrequenceBtn->isChecked() || w->ifSetResetEveryDaysBtn->isChecked()) {
    // A data limit passes 0 hours, which is a multiple of a quarter hour and so passes the check
    // below.
    const double hours = w->limit.isTime() ? doubleValue(timeText) : 0;
    if (!chosenLimitIsSet(w->limit, hours))
      return;
    // 1.75 passes. 1.3 leaves a remainder of about 0.05 and is refused, with the field set to "0".
    if (w->limit.isTime() && std::fmod(hours, 0.25) != 0) {
      alert(QStringLiteral("Warning"), QStringLiteral("Value should be a multiple of 0,25 hours (15 minutes)"),
            QString());
      w->limit.time.field->setText(QStringLiteral("0"));
      return;
    }
    // A period whose start lies far enough back has ended periods: their records go at once, so
    // the user is asked first, told how many and of which days. Asked without waiting (packages
    // keep coming); the alert is application-modal, so the window holds what was asked about.
    const PeriodRemoval removal = resetPeriodIsChanged() ? shownPeriodRemoval() : PeriodRemoval();
    if (removal.count > 0) {
      const QString question = removal.question(QStringLiteral("RecordPeriod_RemovesEndedRecords"), dateLocale());
      // The QPointer lets the callback do nothing if the controller is gone by the time the user
      // answers. The settings are applied only on the default answer with the callback's second
      // flag false.
      const QPointer<DialRecordController> self(this);
      NSBeginAlertPanelExt(word(QStringLiteral("Warning!")), question, word(QStringLiteral("OK")),
                           word(QStringLiteral("Cancel")), [self, hours](int answer, bool removed) {
                             if (self && answer == ModalQuestions::kDefaultAnswer && !removed)
                               self->applyRecordSettings(hours);
                           });
      return;
    }
    applyRecordSettings(hours);
    return;
  }
  // Both period flags are stored off, each in its own store call.
  storeRecord({{QStringLiteral("IfSetRecordResetFrequence"), false}});
  storeRecord({{QStringLiteral("IfSetRecordResetEveryDays"), false}});
  alert(QStringLiteral(" "), QStringLiteral("You have choose a null record period to disable the record"),
        QStringLiteral("OK"));
  closeRecordSettingWindow();
}

// Order matters: resetPeriodIsChanged is read before setResetPeriod stores the new period, and
// changedRecordLimit runs before setRecordLimit stores the limit. Each compares the window with
// the stored settings and would find no change afterwards. removed is -1 when the period did not
// change, which leaves gone empty.
void DialRecordController::applyRecordSettings(double hours) {
  RecordSettingWindow *w = recordSettingWindow();
  // One box for one Apply, naming what changed: the period's notice only when the period
  // changed (storing it again would restart it), the limit only when the limit did; and the
  // records the new period removed, at once, as they went.
  const bool periodChanged = resetPeriodIsChanged();
  const QString period = periodChanged ? setResetPeriod(false) : QString();
  const int removed = periodChanged ? removeEndedPeriods() : -1;
  QString gone;
  if (removed > 0)
    gone = fillWordedFormat(word(QStringLiteral("RecordPeriod_EndedRecordsRemoved")), {removed});
  const QString limit = changedRecordLimit();
  setRecordLimit();
  QStringList lines{word(QStringLiteral("Settings OK"))};
  for (const QString &line : {gone, period, limit})
    if (!line.isEmpty())
      lines << line;
  // Lines are joined with newlines and empty ones are left out: "Settings OK" first, then the
  // removed records, the period's notice and the limit.
  NSBeginAlertPanelExt(QStringLiteral(" "), lines.join(QLatin1Char('\n')), word(QStringLiteral("OK")));
  // A time that shows as zero in either precision, including "-0.00" or "-0" from a tiny negative
  // figure, sets the field to "0" and returns before closing. hours is 0 whenever a data limit is
  // chosen.
  const QString shown = readRecordTimeLimit(hours);
  if (shown == QLatin1String("-0.00") || shown == QLatin1String("0.00") || shown == QLatin1String("-0") ||
      shown == QLatin1String("0")) {
    w->limit.time.field->setText(QStringLiteral("0"));
    return;
  }
  // Otherwise the field shows the hours in the stored precision with the language's mark, and then
  // the window closes.
  w->limit.time.field->setText(shownRecordTimeLimit(hours));
  closeRecordSettingWindow();
}

// Only the chosen kind's value is written; the other kind keeps its stored value. The data figure
// goes through storedLimit, and the time is stored as a plain double. Warn and disconnect are
// stored as "1" or "0" strings, which setChecked reads back.
void DialRecordController::setRecordLimit() {
  RecordSettingWindow *w = recordSettingWindow();
  QVariantMap values;
  if (w->limit.isData()) {
    values.insert(QStringLiteral("recordLimitState"), true);
    values.insert(QStringLiteral("recordDataLimit"), storedLimit(limitValue(w->limit.data.field->text())));
  } else if (w->limit.isTime()) {
    values.insert(QStringLiteral("recordLimitState"), false);
    values.insert(QStringLiteral("recordTimeLimit"), doubleValue(w->limit.time.field->text().replace(u',', u'.')));
  }
  values.insert(QStringLiteral("recordLimitWarn"),
                w->limitWarnBtn->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  values.insert(QStringLiteral("recordLimitDisconnect"),
                w->limitDisconnectBtn->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  storeRecord(values);
}

// Returns empty when the kind and the figure match the stored ones, otherwise one line naming the
// new limit. Data is compared after storedLimit's rounding, so "5.001" against a stored 5 is no
// change (500.1 rounds to 500).
QString DialRecordController::changedRecordLimit() {
  RecordSettingWindow *w = recordSettingWindow();
  const QVariantMap module = recordModule();
  const bool typeChanged = w->limit.isData() != boolOf(module, QStringLiteral("recordLimitState"));
  if (w->limit.isData()) {
    const double mb = storedLimit(limitValue(w->limit.data.field->text())).toDouble();
    const QVariant stored = module.value(QStringLiteral("recordDataLimit"));
    if (!typeChanged && stored.isValid() && stored.toDouble() == mb)
      return {};
    return word(QStringLiteral("Data-Volume Limit:")) + u' ' + shownLimit(mb) + u' ' + word(QStringLiteral("MB"));
  }
  if (w->limit.isTime()) {
    const double hours = doubleValue(w->limit.time.field->text().replace(u',', u'.'));
    const QVariant stored = module.value(QStringLiteral("recordTimeLimit"));
    if (!typeChanged && stored.isValid() && stored.toDouble() == hours)
      return {};
    return word(QStringLiteral("Time-Volume Limit:")) + u' ' + shownRecordTimeLimit(hours) + u' ' +
           word(QStringLiteral("Hours"));
  }
  return {};
}

// Restores the stored settings into the window and leaves it open.
void DialRecordController::recordSettingCancel(QObject *) {
  loadDefaultRecordSetting();
}

void DialRecordController::recordSettingBack(QObject *) {
  // A page of the settings window stays in it; the records tab comes forward.
  closeRecordSettingWindow();
  updateInterface();
  selectMainTab(QStringLiteral("DialRecord"));
}

// The period boxes mirror the stored flags. "IfSetRecordResetFrequence" ticks Monthly and wins
// when both flags are true; otherwise Every is ticked and the period list is enabled. Only the
// ticked box is enabled, so the other kind cannot be added. With neither flag stored, both boxes
// are unticked and enabled, and the period list is off.
void DialRecordController::loadDefaultRecordSetting() {
  RecordSettingWindow *w = recordSettingWindow();
  const QVariantMap module = recordModule();
  const bool thirty = boolOf(module, QStringLiteral("IfSetRecordResetFrequence"));
  const bool every = boolOf(module, QStringLiteral("IfSetRecordResetEveryDays"));
  w->ifSetResetFrequenceBtn->setChecked(thirty);
  w->ifSetResetFrequenceBtn->setEnabled(thirty);
  w->ifSetResetEveryDaysBtn->setChecked(!thirty);
  w->ifSetResetEveryDaysBtn->setEnabled(!thirty);
  w->resetPeriod->setEnabled(!thirty);
  const bool period = thirty || every;
  if (!period) {
    for (QCheckBox *box : {w->ifSetResetFrequenceBtn, w->ifSetResetEveryDaysBtn}) {
      box->setChecked(false);
      box->setEnabled(true);
    }
    w->resetPeriod->setEnabled(false);
  }
  // The start date, the warn and disconnect boxes and the limit fields take input only while a
  // period is set.
  for (QWidget *control : std::initializer_list<QWidget *>{w->resetStartDate, w->limitWarnBtn, w->limitDisconnectBtn})
    control->setEnabled(period);
  w->limit.setEnabled(period);
  // A stored index outside the list's range, or text that is not a number (toInt gives 0), shows
  // the first entry.
  const int index = module.value(QStringLiteral("recordResetPeriod")).toString().toInt();
  w->resetPeriod->setCurrentIndex(index >= 0 && index < w->resetPeriod->count() ? index : 0);
  // A missing or unparsable start date shows today.
  const QDateTime start =
      RecordResetRules::parseCalendarDate(module.value(QStringLiteral("recordResetStartTime")).toString(),
                                          RecordResetRules::kDatePattern, RecordClock::zone());
  w->resetStartDate->setDate(start.isValid() ? start.date() : RecordClock::today());
  // A field takes input only while its option can be chosen (no reset period: both are off).
  w->limit.choose(boolOf(module, QStringLiteral("recordLimitState")));
  // Keys that are not stored leave their fields as they were; a negative data figure shows as 0.
  if (module.contains(QStringLiteral("recordDataLimit")))
    w->limit.data.field->setText(shownLimit(std::max(0.0, module.value(QStringLiteral("recordDataLimit")).toDouble())));
  if (module.contains(QStringLiteral("recordTimeLimit")))
    w->limit.time.field->setText(shownRecordTimeLimit(module.value(QStringLiteral("recordTimeLimit")).toDouble()));
  if (module.contains(QStringLiteral("recordLimitWarn")))
    setChecked(w->limitWarnBtn, module.value(QStringLiteral("recordLimitWarn")));
  if (module.contains(QStringLiteral("recordLimitDisconnect")))
    setChecked(w->limitDisconnectBtn, module.value(QStringLiteral("recordLimitDisconnect")));
}

// ---- the variant ----

void DialRecordController::setUsageLimitFunction(QObject *) {
  // Ticking enables the usage-limit Apply button; unticking leaves that button as it was. The
  // disconnect box and the limit fields follow the tick.
  RecordSettingWindow *w = recordSettingWindow();
  const bool boxOn = w->usageLimit_->isChecked();
  w->usageLimit_->setEnabled(true);
  if (boxOn)
    w->recordSettingApplyBtn_->setEnabled(true);
  w->limitDisconnectBtnForET_->setEnabled(boxOn);
  w->limitForET.setEnabled(boxOn);
  // The minutes go with the hours.
  w->timeLimitForMMLable_->setEnabled(w->limitForET.time.field->isEnabled());
}

void DialRecordController::dataLimitFunctionForET(QObject *) {
  RecordSettingWindow *w = recordSettingWindow();
  w->limitForET.choose(true);
  // With the data limit chosen there are no hours, so the minutes field is off.
  w->timeLimitForMMLable_->setEnabled(false);
}

void DialRecordController::timeLimitFunctionForET(QObject *) {
  RecordSettingWindow *w = recordSettingWindow();
  w->limitForET.choose(false);
  w->timeLimitForMMLable_->setEnabled(w->limitForET.time.field->isEnabled());
}

// Hours and minutes add up: "2" and "30" give 2.5 hours. The limit is checked only with the box
// ticked. Every Apply, changed or not, stores the flag and the limit, restarts the count from now
// and then refreshes the totals.
void DialRecordController::recordsettingApplyForET(QObject *) {
  RecordSettingWindow *w = recordSettingWindow();
  if (w->usageLimit_->isChecked()) {
    const double hours = intValue(w->limitForET.time.field->text()) + intValue(w->timeLimitForMMLable_->text()) / 60.0;
    if (!chosenLimitIsSet(w->limitForET, hours))
      return;
  }
  storeRecord({{QStringLiteral("Record_IfSetRecordUsageLimit"), w->usageLimit_->isChecked()}});
  setRecordLimitForET();
  // The variant counts again from now.
  storeRecord({{QStringLiteral("Record_ResetStartTime"),
                formatCalendarDate(RecordClock::now(), RecordResetRules::kDatePattern)}});
  getTotalDataAndTime();
  alert(QStringLiteral(" "), QStringLiteral("Settings OK"), QStringLiteral("OK"));
}

// Takes whole numbers only, read by intValue; the input filter keeps these fields to digits. Only
// the chosen kind's values are written, while the kind flag and the disconnect choice are written
// every time.
void DialRecordController::setRecordLimitForET() {
  RecordSettingWindow *w = recordSettingWindow();
  QVariantMap values;
  if (w->limitForET.isData()) {
    values.insert(QStringLiteral("Record_LimitState_IfChooseDataLimit"), true);
    values.insert(QStringLiteral("Record_DataLimitValue"), intValue(w->limitForET.data.field->text()));
  } else if (w->limitForET.isTime()) {
    values.insert(QStringLiteral("Record_LimitState_IfChooseDataLimit"), false);
    values.insert(QStringLiteral("Record_TimeLimitHHValue"), intValue(w->limitForET.time.field->text()));
    values.insert(QStringLiteral("Record_TimeLimitMMValue"), intValue(w->timeLimitForMMLable_->text()));
  }
  values.insert(QStringLiteral("Record_LimitDisconnectFlag"),
                w->limitDisconnectBtnForET_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  storeRecord(values);
}

// Does nothing until "Record_IfSetRecordUsageLimit" is stored. Past that point it builds the
// record-settings window if needed and shows the usage-limit group. Hours and minutes load only
// when both are stored, and a missing start time is stored as now.
void DialRecordController::loadDefaultRecordSettingForET() {
  const QVariantMap module = recordModule();
  if (!module.contains(QStringLiteral("Record_IfSetRecordUsageLimit")))
    return;
  RecordSettingWindow *w = recordSettingWindow();
  w->boxLimitForET->show();
  const bool boxOn = boolOf(module, QStringLiteral("Record_IfSetRecordUsageLimit"));
  w->usageLimit_->setChecked(boxOn);
  w->limitDisconnectBtnForET_->setEnabled(boxOn);
  w->limitForET.setEnabled(boxOn);
  // choose(true) picks data, which is what "Record_LimitState_IfChooseDataLimit" true means.
  w->limitForET.choose(boolOf(module, QStringLiteral("Record_LimitState_IfChooseDataLimit")));
  w->timeLimitForMMLable_->setEnabled(w->limitForET.time.field->isEnabled());
  if (module.contains(QStringLiteral("Record_DataLimitValue")))
    w->limitForET.data.field->setText(QString::number(module.value(QStringLiteral("Record_DataLimitValue")).toInt()));
  if (module.contains(QStringLiteral("Record_TimeLimitHHValue")) &&
      module.contains(QStringLiteral("Record_TimeLimitMMValue"))) {
    w->limitForET.time.field->setText(QString::number(module.value(QStringLiteral("Record_TimeLimitHHValue")).toInt()));
    w->timeLimitForMMLable_->setText(QString::number(module.value(QStringLiteral("Record_TimeLimitMMValue")).toInt()));
  }
  if (module.contains(QStringLiteral("Record_LimitDisconnectFlag")))
    setChecked(w->limitDisconnectBtnForET_, module.value(QStringLiteral("Record_LimitDisconnectFlag")));
  if (!module.contains(QStringLiteral("Record_ResetStartTime")))
    storeRecord({{QStringLiteral("Record_ResetStartTime"),
                  formatCalendarDate(RecordClock::now(), RecordResetRules::kDatePattern)}});
}

// ---- the "Volume Limit" page ----

void DialRecordController::checkRecordSettingConfig() {
  // Writes defaults only for missing keys, in a single store call, and only when something is
  // missing. A missing "RecordResetFlag" brings in the whole set of page defaults at once; the 25,
  // 50 and 75 % warnings, the sound and "DataLimitSet" are not among them.
  const QVariantMap module = recordModule();
  QVariantMap values;
  // The last-reset time is stored in UTC.
  if (!module.contains(QStringLiteral("recordLastResetTime")))
    values.insert(QStringLiteral("recordLastResetTime"), RecordClock::now().toUTC());
  if (!module.contains(QStringLiteral("RecordResetFlag"))) {
    values.insert(QStringLiteral("StartTimeOfSettings"), QString());
    values.insert(QStringLiteral("RecordResetFlag"), false);
    values.insert(QStringLiteral("LimitSetType"), 0);
    values.insert(QStringLiteral("LimitSetValue"), 0);
    values.insert(QStringLiteral("RecurrenceRadioTag"), 0);
    values.insert(QStringLiteral("DayOfWeek"), 0);
    values.insert(QStringLiteral("DayOfMonth"), 0);
    values.insert(QStringLiteral("WarningForLimit80"), false);
    values.insert(QStringLiteral("WarningForLimit100"), false);
  }
  if (!values.isEmpty())
    storeRecord(values);
}

// Defaults come first so the three loaders find their keys; the first loader also builds the page
// if needed.
void DialRecordController::loadRecordSetting() {
  checkRecordSettingConfig();
  loadRecordResetPeriodWithWeekAndMonth();
  loadDataAndTimeRecordLimit();
  loadRecordLimitWarn();
}

// The list indices are set before setRecurrences, whose call to selectRecordResetRadio sets the
// list of any other recurrence back to 0, so a stored day shows only under its own recurrence.
void DialRecordController::loadRecordResetPeriodWithWeekAndMonth() {
  VolumeLimitPage *p = volumeLimitPage();
  const QVariantMap module = recordModule();
  const QDateTime start =
      RecordResetRules::parseCalendarDate(module.value(QStringLiteral("StartTimeOfSettings")).toString(),
                                          RecordResetRules::kDatePattern, RecordClock::zone());
  p->recordResetDate_->setDate(start.isValid() ? start.date() : RecordClock::today());
  p->checkBoxRecordReset_->setChecked(boolOf(module, QStringLiteral("RecordResetFlag")));
  // A stored tag with no matching button leaves the group as it was.
  if (QAbstractButton *cell = p->radioResetGroup_->button(module.value(QStringLiteral("RecurrenceRadioTag")).toInt()))
    cell->setChecked(true);
  const int week = module.value(QStringLiteral("DayOfWeek")).toInt();
  const int month = module.value(QStringLiteral("DayOfMonth")).toInt();
  p->comBoxWeek_->setCurrentIndex(week >= 0 && week < p->comBoxWeek_->count() ? week : 0);
  p->comBoxMonth_->setCurrentIndex(month >= 0 && month < p->comBoxMonth_->count() ? month : 0);
  // A null sender keeps the stored recurrence instead of switching to Daily.
  setRecurrences(nullptr);
  selectRecordResetRadio(nullptr);
}

// LimitSetType 0 is data, and any other value is time. The chosen kind's field gets the stored
// figure and the other gets "0". The switch follows storedLimitOn, and showLimitSwitch then
// enables or disables the fields.
void DialRecordController::loadDataAndTimeRecordLimit() {
  VolumeLimitPage *p = volumeLimitPage();
  const QVariantMap module = recordModule();
  const int type = module.value(QStringLiteral("LimitSetType")).toInt();
  p->limit.choose(type == 0);
  const QString value = shownLimit(std::max(0.0, module.value(QStringLiteral("LimitSetValue")).toDouble()));
  p->limit.data.field->setText(type == 0 ? value : QStringLiteral("0"));
  p->limit.time.field->setText(type == 0 ? QStringLiteral("0") : value);
  p->checkDataVolumeSet_->setChecked(storedLimitOn(module));
  showLimitSwitch();
}

// Each box follows its own key; a key never stored is read by boolOf as an invalid value.
void DialRecordController::loadRecordLimitWarn() {
  VolumeLimitPage *p = volumeLimitPage();
  const QVariantMap module = recordModule();
  p->checkBox25LimitWarn_->setChecked(boolOf(module, QStringLiteral("WarningForLimit25")));
  p->checkBox50LimitWarn_->setChecked(boolOf(module, QStringLiteral("WarningForLimit50")));
  p->checkBox75LimitWarn_->setChecked(boolOf(module, QStringLiteral("WarningForLimit75")));
  p->checkBox80LimitWarn_->setChecked(boolOf(module, QStringLiteral("WarningForLimit80")));
  p->checkBox100LimitWarn_->setChecked(boolOf(module, QStringLiteral("WarningForLimit100")));
  p->checkBoxplaySoundWran_->setChecked(boolOf(module, QStringLiteral("WarningForPlaySound")));
}

// Reloads the page from the stored settings, defaults included, discarding the edits.
void DialRecordController::recordLimitSetCancel(QObject *) {
  loadRecordSetting();
}

// A click (a non-null sender) picks Daily, whether the box ends up ticked or unticked. The start
// date can be picked only while the recurrence box is off, and the recurrence buttons only while
// it is on.
void DialRecordController::setRecurrences(QObject *sender) {
  VolumeLimitPage *p = volumeLimitPage();
  if (sender)
    p->radioDaily->setChecked(true);
  const bool boxOn = p->checkBoxRecordReset_->isChecked();
  p->recordResetDate_->setEnabled(!boxOn);
  for (QAbstractButton *cell : p->radioResetGroup_->buttons())
    cell->setEnabled(boxOn);
  selectRecordResetRadio(nullptr);
}

// checkedId is -1 when no button is checked, which disables both lists. Each list not used by the
// chosen recurrence goes back to its first row.
void DialRecordController::selectRecordResetRadio(QObject *) {
  VolumeLimitPage *p = volumeLimitPage();
  const int tag = p->radioResetGroup_->checkedId();
  p->comBoxWeek_->setEnabled(tag == RecordResetRules::kWeekly);
  p->comBoxMonth_->setEnabled(tag == RecordResetRules::kMonthly);
  if (tag != RecordResetRules::kWeekly)
    p->comBoxWeek_->setCurrentIndex(0);
  if (tag != RecordResetRules::kMonthly)
    p->comBoxMonth_->setCurrentIndex(0);
}

void DialRecordController::volumeLimitSet(QObject *) {
  VolumeLimitPage *p = volumeLimitPage();
  // With neither kind chosen, isTime is false, so data is picked.
  const bool data = !p->limit.isTime();
  // The other kind's figure stays in its field: chosen again, it is what the user typed.
  p->limit.choose(data);
  showLimitSwitch();
}

bool DialRecordController::storedLimitOn(const QVariantMap &module) {
  // A data limit counts only while its switch is on; a time limit was stored without the switch
  // by earlier versions, so a value of its own puts it in force too.
  if (boolOf(module, QStringLiteral("DataLimitSet")))
    return true;
  // Type 1 with 3 stored and no switch is in force; type 0 with 500 stored and the switch off is
  // not.
  return module.value(QStringLiteral("LimitSetType")).toInt() != 0 &&
         module.value(QStringLiteral("LimitSetValue")).toDouble() > 0;
}

void DialRecordController::showLimitSwitch() {
  VolumeLimitPage *p = volumeLimitPage();
  // Off, no kind and no value can be given: the fields would only be dropped at Apply.
  p->limit.setEnabled(p->checkDataVolumeSet_->isChecked());
}

void DialRecordController::dataVolumeLimitSet(QObject *sender) {
  Q_UNUSED(sender)
  // Off is no limit of either kind (Apply stores none); the figures stay in their fields for the
  // box ticked again.
  showLimitSwitch();
}

void DialRecordController::timeVolumeLimitSet(QObject *sender) {
  // The page has one limit switch, for whichever kind is chosen.
  dataVolumeLimitSet(sender);
}

// The figure is judged after storedLimit's rounding, so "0.004" rounds to 0 and is refused. A null
// chosenField, with no kind chosen, is refused too.
bool DialRecordController::checkLimitValue() {
  VolumeLimitPage *p = volumeLimitPage();
  // Switched off, the limit needs no value.
  if (!p->checkDataVolumeSet_->isChecked())
    return true;
  if (const QLineEdit *field = p->limit.chosenField(); field && storedLimit(limitValue(field->text())).toDouble() > 0)
    return true;
  alert(QStringLiteral("Warning!"), QStringLiteral("Please set the volume limit."), QStringLiteral("OK"));
  return false;
}

namespace {
// Gives the day at midnight in the record clock's zone, written with a fixed 00:00:00. This is the
// same text that savePeriodSettings stores in "StartTimeOfSettings".
QString pickedDay(const QDate &date) {
  return formatCalendarDate(QDateTime(date, QTime(0, 0), RecordClock::zone()), QStringLiteral("%Y-%m-%d 00:00:00"));
}
} // namespace

// A page that was never built has nothing changed. The day is compared as text, so a stored start
// in any other form counts as changed. The weekday counts only for a weekly recurrence, and the
// day of month only for a monthly one.
bool DialRecordController::periodSettingsIsChanged() const {
  VolumeLimitPage *p = volumeLimitPage_;
  if (!p)
    return false;
  const QVariantMap module = recordModule();
  if (pickedDay(p->recordResetDate_->date()) != module.value(QStringLiteral("StartTimeOfSettings")).toString())
    return true;
  if (p->checkBoxRecordReset_->isChecked() != boolOf(module, QStringLiteral("RecordResetFlag")))
    return true;
  const int tag = p->radioResetGroup_->checkedId();
  if (tag != module.value(QStringLiteral("RecurrenceRadioTag")).toInt())
    return true;
  if (tag == RecordResetRules::kWeekly &&
      p->comBoxWeek_->currentIndex() != module.value(QStringLiteral("DayOfWeek")).toInt())
    return true;
  return tag == RecordResetRules::kMonthly &&
         p->comBoxMonth_->currentIndex() != module.value(QStringLiteral("DayOfMonth")).toInt();
}

// Compares the switch with storedLimitOn, then the checked row with "LimitSetType", then the
// chosen field's figure, rounded as it would be stored, with "LimitSetValue". Row 1 is time; any
// other row is data.
bool DialRecordController::limitSettingsIsChanged() const {
  VolumeLimitPage *p = volumeLimitPage_;
  if (!p)
    return false;
  const QVariantMap module = recordModule();
  const bool on = p->checkDataVolumeSet_->isChecked();
  if (on != storedLimitOn(module))
    return true;
  // A limit that stays off is the same whatever kind or value the fields hold.
  if (!on)
    return false;
  const int row = p->limit.group->checkedId();
  if (row != module.value(QStringLiteral("LimitSetType")).toInt())
    return true;
  const QLineEdit *field = row == 1 ? p->limit.time.field : p->limit.data.field;
  return storedLimit(limitValue(field->text())).toDouble() != module.value(QStringLiteral("LimitSetValue")).toDouble();
}

// Compares the six boxes with their keys one by one; the first difference decides.
bool DialRecordController::warningSettingsIsChanged() const {
  VolumeLimitPage *p = volumeLimitPage_;
  if (!p)
    return false;
  const QVariantMap module = recordModule();
  const std::pair<QCheckBox *, const char *> boxes[] = {
      {p->checkBox25LimitWarn_, "WarningForLimit25"},   {p->checkBox50LimitWarn_, "WarningForLimit50"},
      {p->checkBox75LimitWarn_, "WarningForLimit75"},   {p->checkBox80LimitWarn_, "WarningForLimit80"},
      {p->checkBox100LimitWarn_, "WarningForLimit100"}, {p->checkBoxplaySoundWran_, "WarningForPlaySound"}};
  for (const auto &[box, key] : boxes)
    if (box->isChecked() != boolOf(module, QString::fromLatin1(key)))
      return true;
  return false;
}

// Checks the figure, returns silently when nothing differs from the stored settings, and then
// asks. Records go only when the recurrence part changed and the recurrence box is ticked; in that
// case the store is reread from its file first, so the count in the question matches what will go.
void DialRecordController::recordLimitSetApply(QObject *) {
  if (!checkLimitValue())
    return;
  const bool period = periodSettingsIsChanged();
  if (!period && !limitSettingsIsChanged() && !warningSettingsIsChanged())
    return;
  // The records go only with a new recurrence; the question says so only then, how many go and
  // of which days (worded as the records window's period question is).
  const bool clears = period && volumeLimitPage()->checkBoxRecordReset_->isChecked();
  QString question = word(QStringLiteral("Are you sure you want to change the limit settings?"));
  if (clears) {
    if (store_.path().isEmpty())
      store_.setPath(getDialRecordFilePathWithFileName());
    store_.refresh();
  }
  if (const RecordRemoval removal = clears ? RecordRemoval::all(store_.records(), zone()) : RecordRemoval();
      removal.count > 0)
    question += u'\n' + removal.question(QStringLiteral("VolumeLimit_NewPeriodDeletesRecords"), dateLocale());
  // Asked without waiting, so that packages (the device's removal among them) keep coming while
  // the user reads; the alert is application-modal, so the page holds what was asked about.
  const QPointer<DialRecordController> self(this);
  NSBeginAlertPanelExt(word(QStringLiteral("Warning!")), question, word(QStringLiteral("OK")),
                       word(QStringLiteral("Cancel")), [self, clears](int answer, bool) {
                         if (!self)
                           return;
                         // Any answer but the default reloads the stored settings into the page,
                         // dropping the edits.
                         if (answer != ModalQuestions::kDefaultAnswer) {
                           self->loadRecordSetting();
                           return;
                         }
                         // The records the new period took are counted as they go, and said.
                         const int removed = clears ? self->store_.count() : 0;
                         if (clears)
                           self->clearAllRecord();
                         // All three parts are saved, including those that did not change.
                         self->savePeriodSettings();
                         self->saveLimitSettings();
                         self->saveWarningSettings();
                         if (removed > 0)
                           NSBeginAlertPanelExt(
                               QStringLiteral(" "),
                               fillWordedFormat(word(QStringLiteral("VolumeLimit_RecordsRemoved")), {removed}),
                               word(QStringLiteral("OK")));
                       });
}

// Each save function returns early unless the settings hold a "Record" entry, which
// initDataLimitSetting creates. The start date is stored only with the recurrence ticked, so
// unticking keeps the last one. An unchecked group stores 0.
void DialRecordController::savePeriodSettings() {
  if (!settingDict().contains(QStringLiteral("Record")))
    return;
  VolumeLimitPage *p = volumeLimitPage();
  QVariantMap values{{QStringLiteral("RecurrenceRadioTag"), std::max(0, p->radioResetGroup_->checkedId())},
                     {QStringLiteral("RecordResetFlag"), p->checkBoxRecordReset_->isChecked()},
                     {QStringLiteral("DayOfWeek"), p->comBoxWeek_->currentIndex()},
                     {QStringLiteral("DayOfMonth"), p->comBoxMonth_->currentIndex()}};
  if (p->checkBoxRecordReset_->isChecked())
    values.insert(QStringLiteral("StartTimeOfSettings"), pickedDay(p->recordResetDate_->date()));
  storeRecord(values);
}

void DialRecordController::saveLimitSettings() {
  if (!settingDict().contains(QStringLiteral("Record")))
    return;
  VolumeLimitPage *p = volumeLimitPage();
  // An unchecked group counts as row 0, which is data.
  const int row = std::max(0, p->limit.group->checkedId());
  const bool on = p->checkDataVolumeSet_->isChecked();
  // Off stores no value: a time limit counts by its value alone.
  const QVariant value =
      on ? storedLimit(limitValue((row == 1 ? p->limit.time.field : p->limit.data.field)->text())) : QVariant(0);
  // With the switch off the stored value is 0, so storedLimitOn is false for either kind after
  // Apply.
  storeRecord({{QStringLiteral("LimitSetType"), row},
               {QStringLiteral("LimitSetValue"), value},
               {QStringLiteral("DataLimitSet"), on}});
}

void DialRecordController::saveWarningSettings() {
  if (!settingDict().contains(QStringLiteral("Record")))
    return;
  VolumeLimitPage *p = volumeLimitPage();
  storeRecord({{QStringLiteral("WarningForPlaySound"), p->checkBoxplaySoundWran_->isChecked()},
               {QStringLiteral("WarningForLimit25"), p->checkBox25LimitWarn_->isChecked()},
               {QStringLiteral("WarningForLimit50"), p->checkBox50LimitWarn_->isChecked()},
               {QStringLiteral("WarningForLimit75"), p->checkBox75LimitWarn_->isChecked()},
               {QStringLiteral("WarningForLimit80"), p->checkBox80LimitWarn_->isChecked()},
               {QStringLiteral("WarningForLimit100"), p->checkBox100LimitWarn_->isChecked()}});
}

// Lists with no row selected (-1) are set to row 0 first. The flag is stored true, and only the
// day of the chosen recurrence is written.
void DialRecordController::setResetRecordPeriodWithDayWeekMonth() {
  VolumeLimitPage *p = volumeLimitPage();
  if (p->comBoxWeek_->currentIndex() < 0)
    p->comBoxWeek_->setCurrentIndex(0);
  if (p->comBoxMonth_->currentIndex() < 0)
    p->comBoxMonth_->setCurrentIndex(0);
  const int tag = std::max(0, p->radioResetGroup_->checkedId());
  QVariantMap values{{QStringLiteral("RecordResetFlag"), true}, {QStringLiteral("RecurrenceRadioTag"), tag}};
  if (tag == RecordResetRules::kWeekly)
    values.insert(QStringLiteral("DayOfWeek"), p->comBoxWeek_->currentIndex());
  if (tag == RecordResetRules::kMonthly)
    values.insert(QStringLiteral("DayOfMonth"), p->comBoxMonth_->currentIndex());
  storeRecord(values);
}

// ---- wording ----

void DialRecordController::showLimitSummary() {
  // The label is emptied when no limit is in force. With the "Volume Limit" page it reads that
  // page's keys; for example, type 0 with 500 stored and the switch on shows "500 MB". Otherwise
  // it reads the record-settings window's keys, and only while a period is set.
  DialRecordTab *tab = viewDialRecordTab_;
  if (!tab || !tab->labelLimit)
    return;
  const QVariantMap module = recordModule();
  QString text;
  if (setLimitOpensVolumeLimit()) {
    // The limit of the page the button opens, as the connection counts it: a data limit only
    // while its box is ticked.
    const double value = module.value(QStringLiteral("LimitSetValue")).toDouble();
    if (storedLimitOn(module) && value > 0)
      text = shownLimit(value) + u' ' +
             word(module.value(QStringLiteral("LimitSetType")).toInt() == 0 ? QStringLiteral("MB")
                                                                            : QStringLiteral("Hours"));
  } else if (boolOf(module, QStringLiteral("IfSetRecordResetFrequence")) ||
             boolOf(module, QStringLiteral("IfSetRecordResetEveryDays"))) {
    if (boolOf(module, QStringLiteral("recordLimitState"))) {
      const double mb = module.value(QStringLiteral("recordDataLimit")).toDouble();
      if (mb > 0)
        text = shownLimit(mb) + u' ' + word(QStringLiteral("MB"));
    } else {
      const double hours = module.value(QStringLiteral("recordTimeLimit")).toDouble();
      if (hours > 0)
        text = shownRecordTimeLimit(hours) + u' ' + word(QStringLiteral("Hours"));
    }
  }
  tab->labelLimit->setText(text);
}

// Runs again on each language change through the wording functions, so the marks in the fields
// follow the current language.
void DialRecordController::wordLimitChoice(LimitChoice &choice) {
  choice.setWording(word(QStringLiteral("Data-Volume Limit:")), word(QStringLiteral("Time-Volume Limit:")),
                    word(QStringLiteral("MB")), word(QStringLiteral("Hours")));
  // The figures on screen, typed or loaded, take the new language's decimal mark ("1.5" is "1,5"
  // in German); either mark reads as the same figure, so nothing the user typed is lost.
  const QString mark = WordGlobe::locale().decimalPoint();
  for (QLineEdit *field : {choice.data.field, choice.time.field}) {
    const QString text = field ? QString(field->text()).replace(u'.', mark).replace(u',', mark) : QString();
    if (field && text != field->text())
      field->setText(text);
  }
}

namespace {
// A date to pick is written as the table writes its dates, in the language of the moment.
void showDateInTheWordsStyle(QDateEdit *picker) {
  if (!picker)
    return;
  const QLocale dates = dateLocale();
  picker->setLocale(dates);
  picker->setDisplayFormat(dates.dateFormat(QLocale::ShortFormat));
}
} // namespace

// The tab's part is worded whether or not the window exists; the window's part waits until the
// window is built. The usage-limit controls take their text from WordingOperation keys, not from
// word().
void DialRecordController::initRecordSettingNib() {
  if (DialRecordTab *tab = viewDialRecordTab_) {
    if (tab->boxLimit)
      tab->boxLimit->setTitle(word(QStringLiteral("Set Limit")));
    if (tab->btnSetLimit)
      tab->btnSetLimit->setText(word(QStringLiteral("Set Limit")));
    showLimitSummary();
  }
  RecordSettingWindow *w = recordSettingWin_;
  if (!w)
    return;
  w->setWindowTitle(word(QStringLiteral("Set Limit")));
  showDateInTheWordsStyle(w->resetStartDate);
  w->boxPeriod->setTitle(word(QStringLiteral("Set Period")));
  w->ifSetResetFrequenceBtn->setText(word(QStringLiteral("Monthly")));
  w->ifSetResetEveryDaysBtn->setText(word(QStringLiteral("Every")));
  w->labelStartingDay->setText(word(QStringLiteral("Starting Day:")));
  w->labelDays->setText(word(QStringLiteral("Days")));
  w->boxLimit->setTitle(word(QStringLiteral("Limits")));
  wordLimitChoice(w->limit);
  w->boxWarnings->setTitle(word(QStringLiteral("Set Warnings")));
  w->limitWarnBtn->setText(word(QStringLiteral("Warn when reaching 80% of the limit")));
  w->limitDisconnectBtn->setText(word(QStringLiteral("Disconnect when the limit is reached")));
  w->recordSettingApplyBtn->setText(word(QStringLiteral("Apply")));
  w->recordSettingCancelBtn->setText(word(QStringLiteral("Cancel")));
  w->recordSettingBackBtn->setText(word(QStringLiteral("Go Back")));
  auto setting = [](const char *key) {
    return WordingOperation::getDisplayWordingValueByWordingKey(QString::fromLatin1(key));
  };
  w->usageLimit_->setText(setting("Setting_btnRecordUsageLimit"));
  w->recordSettingApplyBtn_->setText(setting("Setting_btnRecordApply"));
  w->boxLimitForET->setTitle(setting("Setting_boxRecordSetLimit"));
  // The usage-limit choice gets its words directly, without the mark swap, since its fields hold
  // digits only.
  w->limitForET.setWording(setting("Setting_btnRecordDataVolumeLimit"), setting("Setting_btnRecordTimeVolumeLimit"),
                           setting("Setting_labelRecordMB"), setting("Setting_labelRecordHours"));
  w->limitDisconnectBtnForET_->setText(setting("Setting_btnRecordDisconnectLimit"));
  w->labelMinutesForET->setText(setting("Setting_labelRecordMinutes"));
}

void DialRecordController::initVolumeLimitWording() {
  VolumeLimitPage *p = volumeLimitPage_;
  if (!p)
    return;
  p->setWindowTitle(word(QStringLiteral("Volume Limit")));
  p->boxSetPeriod_->setTitle(word(QStringLiteral("Set Period")));
  p->boxSetRecurrence_->setTitle(word(QStringLiteral("Recurrence")));
  p->boxSetLimits_->setTitle(word(QStringLiteral("Set Limit")));
  p->boxSetWarnings_->setTitle(word(QStringLiteral("Set Warnings")));
  wordLimitChoice(p->limit);
  p->checkBoxRecordReset_->setText(word(QStringLiteral("Set the recurrence to")));
  p->radioDaily->setText(word(QStringLiteral("Daily")));
  p->radioWeekly->setText(word(QStringLiteral("Weekly")));
  p->radioMonthly->setText(word(QStringLiteral("Monthly")));
  // The weekdays in the words' language, Sunday first: the stored "DayOfWeek" is the row.
  const QLocale locale = dateLocale();
  // Qt numbers Monday 1 to Sunday 7, so row 0 asks for day 7 and row r for day r: a seven-row list
  // reads Sunday to Saturday.
  for (int row = 0; row < p->comBoxWeek_->count(); ++row)
    p->comBoxWeek_->setItemText(row, locale.dayName(row == 0 ? 7 : row));
  p->labelSetDate_->setText(word(QStringLiteral("set date:")));
  showDateInTheWordsStyle(p->recordResetDate_);
  p->checkDataVolumeSet_->setText(word(QStringLiteral("Set Limit")));
  // The 25 % warning fires like the others, so its box is there to turn it off.
  p->checkBox25LimitWarn_->setText(word(QStringLiteral("Warn before 25% of the limit is reached")));
  p->checkBox50LimitWarn_->setText(word(QStringLiteral("Warn before 50% of the limit is reached")));
  p->checkBox75LimitWarn_->setText(word(QStringLiteral("Warn before 75% of the limit is reached")));
  // The 80 % box is the one whose text reads "before the limit".
  p->checkBox80LimitWarn_->setText(word(QStringLiteral("Warn before the limit is reached")));
  p->checkBox100LimitWarn_->setText(word(QStringLiteral("Warn when the limit is reached or exceeded")));
  // The disconnect box gets the same text as the 100 % box.
  p->checkBoxDisconnectWarn_->setText(word(QStringLiteral("Warn when the limit is reached or exceeded")));
  p->checkBoxplaySoundWran_->setText(word(QStringLiteral("Play a sound with the warning")));
  p->btnSetRecordApply_->setText(word(QStringLiteral("Apply")));
  p->btnSetRecordCancel_->setText(word(QStringLiteral("Cancel")));
}

// The window and the page are reworded only with a "Volume Limit" module, and each only if it is
// already built.
void DialRecordController::initDialRecordWording() {
  initRecordNibWording();
  if (Neighbourhood::settings() && Neighbourhood::settings()->sethasModuleWith(QStringLiteral("Volume Limit"))) {
    initRecordSettingNib();
    initVolumeLimitWording();
  }
}

// ---- the totals of the limit checks ----

void DialRecordController::refreshTotalsForLimits() {
  // The store's file path is set on first use, and the file is reread at every call.
  if (store_.path().isEmpty())
    store_.setPath(getDialRecordFilePathWithFileName());
  store_.refresh();
  // A reset period's totals start at zero at its start: what came before it is not counted.
  RecordSums sums;
  // Without a current period, the whole store's totals are used.
  if (!currentPeriodSums(&sums))
    sums = store_.totals();
  // totalDataKB and totalTimes hold either the period's sums or the whole store's sums.
  totalDataKB = sums.dataKB();
  totalTimes = sums.seconds;
  // The usage-limit time is totalled only once its start time is stored.
  if (recordModule().contains(QStringLiteral("Record_ResetStartTime")))
    gettotalTimeForET();
}
