// The records tab's set-up: skin items, wording, the start-up order and the notifications.
#include "DialRecordController.h"

#include "ConfigService.h"
#include "DialRecordTab.h"
#include "FrameworkLinks.h"
#include "NSTableViewExt.h"
#include "Neighbourhood.h"
#include "RecordClock.h"
#include "RecordFormats.h"
#include "RecordLimitWindows.h"
#include "SettingsNeighbour.h"
#include "StatisticSource.h"
#include "TextFormats.h"
#include "TransferSource.h"
#include "WordGlobe.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

using WordGlobe::word;

} // namespace

// Hands each tab control to the skin manager under its own key; with no skin manager or no tab yet
// it registers nothing and returns.
void DialRecordController::initializeSkin() {
  if (!qelSkinManager || !viewDialRecordTab_)
    return;
  DialRecordTab *tab = viewDialRecordTab_;
  // Each pair is a widget and the key the skin finds it by; a control left out of this list is not
  // registered with the skin manager.
  const std::pair<QWidget *, const char *> items[] = {{tab, "viewDialRecordTab"},
                                                      {tab->btnStatistics, "btnStatisticsDialRecord"},
                                                      {tab->btnReset, "btnResetDialRecord"},
                                                      {tab->btnDelete, "btnDeleteDialRecord"},
                                                      {tab->btnSave, "btnSaveDialRecord"},
                                                      {tab->btnShow, "btnShowDialRecord"},
                                                      {tab->labelFrom, "labelFromDialRecord"},
                                                      {tab->labelTo, "labelToDialRecord"},
                                                      {tab->labelPeriod, "labelTextShowDialRecord"},
                                                      {tab->fromDate, "cbboxFromDateDialRecord"},
                                                      {tab->toDate, "cbboxToDateDialRecord"}};

  for (const auto &[control, key] : items)
    FrameworkLinks::registerController(qelSkinManager, control, QString::fromLatin1(key), true);
}

// Builds the table model and wires the tab's signals; a second call returns as soon as model_
// exists, so the connections below are made once and no click runs its slot twice.
void DialRecordController::connectTab() {
  DialRecordTab *tab = viewDialRecordTab_;
  if (!tab || model_)
    return;
  // The model keeps no rows of its own: the row count and each cell's text are read through these
  // lambdas from recordList_ whenever the view asks, so after a reload the table shows whatever
  // the list holds. The tab is the model's parent.
  model_ = new DialRecordTableModel([this] { return int(recordList_.size()); },
                                    [this](int row, const QString &key) { return recordCellText(row, key); }, tab);
  tab->table->setModel(model_);
  // The widest values a record shows: a late date of a long month, hours of connection, gigabytes.
  DialRecord sample;
  // Every presence flag is set so each column gets its text from the sample rather than an empty
  // cell.
  sample.hasName = sample.hasStart = sample.hasDisconnect = sample.hasConnectTime = true;
  sample.connectName = QStringLiteral("Internet");
  sample.startMs = sample.disconnectMs =
      QDateTime(QDate(2026, 9, 28), QTime(22, 58, 58), RecordClock::zone()).toMSecsSinceEpoch();
  // 99 h 59 min 59 s, that is 359999 seconds.
  sample.connectTime = 99 * 3600 + 59 * 60 + 59;
  sample.setReceiveByte(QStringLiteral("999999.99"));
  sample.setSendByte(QStringLiteral("999999.99"));
  QStringList samples;
  // One sample text per header key, in header order, so sizeColumns can match each width to its
  // column.
  for (const QString &key : RecordFileHeaderKeys())
    samples << recordFieldText(sample, key, fieldFormats());
  tab->sizeColumns(samples);
  connect(tab->table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { tableViewSelectionDidChange(); });
  // Each lambda reads viewDialRecordTab_ at click time instead of keeping the local pointer, and
  // passes the button as the sender argument.
  connect(tab->btnShow, &QPushButton::clicked, this, [this] { Show(viewDialRecordTab_->btnShow); });
  connect(tab->btnSave, &QPushButton::clicked, this, [this] { saveRecord(viewDialRecordTab_->btnSave); });
  connect(tab->btnDelete, &QPushButton::clicked, this, [this] { deleteRecord(viewDialRecordTab_->btnDelete); });
  connect(tab->btnReset, &QPushButton::clicked, this, [this] { resetRecord(viewDialRecordTab_->btnReset); });
  connect(tab->btnStatistics, &QPushButton::clicked, this,
          [this] { goToStatistics(viewDialRecordTab_->btnStatistics); });
  connect(tab->radio15Min, &QRadioButton::clicked, this,
          [this] { selectIncrease15MinBtn(viewDialRecordTab_->radio15Min); });
  connect(tab->radioContinuous, &QRadioButton::clicked, this,
          [this] { selectContinuousBtn(viewDialRecordTab_->radioContinuous); });
  // With a "Volume Limit" module the button reloads that page from the stored settings and opens
  // it in the settings window, or shows and raises it as its own window when the settings window
  // does not open it; without the module the record-settings window opens instead.
  connect(tab->btnSetLimit, &QPushButton::clicked, this, [this] {
    if (setLimitOpensVolumeLimit()) {
      loadRecordSetting();
      if (!Neighbourhood::settings()->openSettingPage(QStringLiteral("Volume Limit"))) {
        volumeLimitPage()->show();
        volumeLimitPage()->raise();
      }
    } else {
      showSetLimit(viewDialRecordTab_->btnSetLimit);
    }
  });
}

bool DialRecordController::setLimitOpensVolumeLimit() const {
  return Neighbourhood::settings() && Neighbourhood::settings()->sethasModuleWith(QStringLiteral("Volume Limit"));
}

// Start-up order: connectTab comes first so the model exists when the wording sets the column
// titles and reloads the table; the limit settings load after the wording, and the totals and the
// Reset button come last.
void DialRecordController::initializeNibResources() {
  connectTab();
  loadRecordsInBackground();
  initRecordNibWording();
  // The period starts as today to today, with the period view off.
  setPeriodDates(today(), today());
  FLAG_ShowPeriodRecord = false;
  initDataLimitSetting();
  refereshPeriodRecordReset();
  loadDefaultRecordSettingForET();
  // The settings window's limit pages are filled from the start, whichever road opens them.
  if (Neighbourhood::settings() && Neighbourhood::settings()->settingPageHost(QStringLiteral("Volume Limit"))) {
    volumeLimitPage();
    loadRecordSetting();
  }
  if (limitsInSettingsWindow())
    loadDefaultRecordSetting();
  // A last-reset time is stored only when the config's "Record" section has none.
  if (!ConfigService::readValue(QStringLiteral("Record"), QStringLiteral("recordLastResetTime")).isValid())
    storeLastResetTime();
  setCountingModeButtons(countingModeIs15Min());
  getTotalDataAndTime();
  // Reset is enabled only while recordList_ holds records.
  if (viewDialRecordTab_)
    viewDialRecordTab_->btnReset->setEnabled(!recordList_.isEmpty());
}

void DialRecordController::registerMessages() {
  registerNotification(statisticsNotifactionTable);
}

// Each header title goes through Map_Name_Item_of_IndexString; without a model the titles are
// dropped, but the table is still reloaded.
void DialRecordController::initRecordNibWording() {
  QStringList titles;
  for (const QString &title : RecordFileHeaderTitles())
    titles << Map_Name_Item_of_IndexString(title);
  if (model_)
    model_->setColumnTitles(titles);
  reloadTable();
  DialRecordTab *tab = viewDialRecordTab_;
  if (!tab)
    return;
  tab->btnSave->setText(word("Save Record"));
  tab->btnDelete->setText(word("Delete"));
  tab->labelFrom->setText(word("Record From:"));
  tab->labelTo->setText(word("Record To:"));
  tab->btnShow->setText(word("Show"));
  // The period's dates are written as the table writes its dates, in the language of the moment.
  const QLocale dates = dateLocale();
  for (QDateEdit *picker : {tab->fromDate, tab->toDate}) {
    picker->setLocale(dates);
    picker->setDisplayFormat(dates.dateFormat(QLocale::ShortFormat));
  }
  // While a period record is shown, the label keeps its current text.
  if (!isShowingPeriodRecord())
    tab->labelPeriod->setText(word("Statistics for period"));
  tab->labelTotalDataTitle->setText(word("Current Total Data(KB)"));
  tab->labelTotalTimeTitle->setText(word("Current Total Time"));
  tab->labelAdvance->setText(word("Advance time"));
  tab->radioContinuous->setText(word("Continuous"));
  tab->radio15Min->setText(word("Increase every 15 min"));
  tab->labelMeter->setText(word("Data and Time meter"));
  tab->btnReset->setText(word("Reset"));
  tab->btnStatistics->setText(word("Show Statistics"));
  tab->labelNotice->setText(word("The Statistics are approximate. Refer to information center for the actual value."));
  // Also rewords the tab's limit controls and, once it is built, the record-settings window.
  initRecordSettingNib();
}

// Acts only when the settings neighbour has a "Volume Limit" module. A "Record" entry that is
// missing or not a map is replaced by an empty map, because the page's save functions return early
// unless the settings hold a "Record" entry.
void DialRecordController::initDataLimitSetting() {
  if (!Neighbourhood::settings() || !Neighbourhood::settings()->sethasModuleWith(QStringLiteral("Volume Limit")))
    return;
  QVariantMap &settings = settingDict();
  if (settings.value(QStringLiteral("Record")).typeId() != QMetaType::QVariantMap)
    settings.insert(QStringLiteral("Record"), QVariantMap());
  loadRecordSetting();
  periodRecordResetWithDayWeekMonth();
  // The recurrence ends at a midnight: the check runs then too, not only at launch.
  armMidnightCheck();
}

// Rewords the tab and its limit windows, then the statistics and transfer forms when they exist.
void DialRecordController::updateLanguages(const Notification &) {
  initDialRecordWording();
  if (statisticForm)
    statisticForm->Init_statistic_view();
  if (transferForm)
    transferForm->init_transfer_view();
}
