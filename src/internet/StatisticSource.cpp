/*
 * Fills the Statistics outline: a last-reset row and, for each of day, month and year, an upload
 * row and a download row. The constructor builds the three groups and subscribes updateInterface
 * to the usage-date and language notifications, and registerMessages adds the live
 * ConnectStatistics feed. Each update first recomputes the values, then rewrites the row labels,
 * then refreshes the transfer form if one exists. A period's figure is the dial records' sum plus
 * the running connection's amount held in sendData_ and receiveData_. The year figures are also
 * broadcast, and the month total is kept for getMonthTotalData.
 */
#include "StatisticSource.h"

#include "ConfigService.h"
#include "DialRecordController.h"
#include "NodeOutlineModel.h"
#include "RecordClock.h"
#include "RecordFormats.h"
#include "RecordResetRules.h"
#include "TransferSource.h"
#include "WordGlobe.h"

#include <utility>

// Set by the constructor. The destructor clears it only if it still points to that same instance.
statisticSource *statisticForm = nullptr;

namespace {
using WordGlobe::word;
} // namespace

statisticSource::statisticSource(QObject *parent)
    : FiguresOutline("Statistics", word("Time Last Reset:"), QStringLiteral("00:00:00"), parent) {
  statisticForm = this;
  // In each group, child 0 is upload and child 1 is download. rows and displayPeriodStatistics
  // rely on that order.
  const std::pair<Node **, const char *> periods[] = {{&Daily, "Daily"}, {&Monthly, "Monthly"}, {&Yearly, "Yearly"}};
  for (const auto &[node, key] : periods)
    *node = addGroup(key, "Upload Data:", QStringLiteral("0"), "Download Data:", QStringLiteral("0"));
  // Both start as empty text rather than null, before any statistics arrive.
  sendData_ = QString("");
  receiveData_ = QString("");
  notificationCenter->addObserver(this, QByteArray("updateInterface"), QStringLiteral("PrepareUsageDate"));
  // The dates name their months in the window's language: written anew when it changes.
  notificationCenter->addObserver(this, QByteArray("updateInterface"), QString::fromLatin1(kUpdateLanguage));
}

statisticSource::~statisticSource() {
  if (statisticForm == this)
    statisticForm = nullptr;
}

void statisticSource::registerMessages() {
  notificationCenter->addObserver(this, QByteArray("receiveConnectStatisticsData:"),
                                  QStringLiteral("ConnectStatistics"));
}

QList<Node *> statisticSource::rows() const {
  // Eleven rows: the top, the reset row, then each period's group, upload and download. The order
  // matches the eleven names in Init_statistic_view.
  QList<Node *> list{top(), top()->childAt(0)};
  for (Node *period : {Daily, Monthly, Yearly})
    list << period << period->childAt(0) << period->childAt(1);
  return list;
}

void statisticSource::receiveConnectStatisticsData(const Notification &notification) {
  reloadStatisticSendData(notification.userInfo);
}

void statisticSource::reloadStatisticSendData(const QVariantMap &info) {
  // A key missing from the notification counts as "0.0".
  const QString zero = QStringLiteral("0.0");
  const QVariant up = info.value(QStringLiteral("UploadDataUnitWithKB"));
  const QVariant down = info.value(QStringLiteral("DowloadDataUnitWithKB"));
  sendData_ = up.isValid() ? up.toString() : zero;
  receiveData_ = down.isValid() ? down.toString() : zero;
  // Every live sample redraws the whole outline.
  updateInterface();
}

void statisticSource::updateInterface() {
  reloadStatistic();
  // Labels are rewritten after the values, so a language change also renames the months in the
  // dates.
  Init_statistic_view();
  if (transferForm)
    transferForm->init_transfer_view();
}

void statisticSource::tabViewItemWillChange(const Notification &notification) {
  // Refreshes only when the tab being switched to is Statistics.
  if (notification.userInfo.value(QString::fromLatin1(kTabViewItemWillChange)).toString() ==
      QLatin1String("Statistics"))
    updateInterface();
}

void statisticSource::Init_statistic_view() {
  wordRows({"Statistics", "Time Last Reset:", "Daily", "Upload Data:", "Download Data:", "Monthly",
            "Upload Data:", "Download Data:", "Yearly", "Upload Data:", "Download Data:"});
}

void statisticSource::reloadStatistic() {
  displayLastResetTime();
  displayPeriodStatistics();
  // The model reloads once, after every row has its value.
  model()->reloadValues();
}

void statisticSource::displayLastResetTime() {
  const QVariant last = ConfigService::readValue(QStringLiteral("Record"), QStringLiteral("recordLastResetTime"));
  Node *row = top()->childAt(0);
  // Only a stored QDateTime counts as a reset time. A string or an invalid date falls through to
  // the record start.
  if (last.typeId() == QMetaType::QDateTime && last.toDateTime().isValid()) {
    row->setValue(formatStringFromDate(last.toDateTime().toLocalTime()));
    return;
  }
  // A Records period just applied has no reset of its own yet: the meters count from its start.
  const auto recordOn = [](const char *key) {
    return ConfigService::readValue(QStringLiteral("Record"), QLatin1String(key)).toBool();
  };
  // Either reset switch makes the period's start date stand in for the last reset.
  if (recordOn("IfSetRecordResetFrequence") || recordOn("IfSetRecordResetEveryDays")) {
    const QDateTime start = RecordResetRules::parseCalendarDate(
        ConfigService::readValue(QStringLiteral("Record"), QStringLiteral("recordResetStartTime")).toString(),
        RecordResetRules::kDatePattern, RecordClock::zone());
    if (start.isValid()) {
      row->setValue(formatStringFromDate(start.toLocalTime()));
      return;
    }
  }
  // With no reset and no valid start, the row shows the same placeholder as the constructor.
  row->setValue(QStringLiteral("00:00:00"));
}

// The input is in KB and a negative amount gives a null string. For example, 1.5 KB passes 1536 to
// formatTransferData, or 12288 in the "Kb" setting.
QString statisticSource::autoSwitchStatisticData(double v) {
  if (v < 0)
    return QString();
  const bool bits = ConfigService::readValue(QStringLiteral("Internet"), QStringLiteral("dataType")).toString() ==
                    QLatin1String("Kb");
  // One unit rule with the records' total and the connection figures: on to terabytes.
  if (bits)
    return formatTransferData(v * 8 * 1024,
                              {QStringLiteral("%0.2f Kb"), QStringLiteral("%0.2f Mb"), QStringLiteral("%0.2f Gb")});
  return formatTransferData(v * 1024,
                            {QStringLiteral("%0.2f KB"), QStringLiteral("%0.2f MB"), QStringLiteral("%0.2f GB")});
}

void statisticSource::displayPeriodStatistics() {
  // Without a record controller, the periods hold only the running connection's amounts.
  float dayReceive = 0, daySend = 0, monthReceive = 0, monthSend = 0, yearReceive = 0, yearSend = 0;
  quint64 dayTime = 0, monthTime = 0, yearTime = 0;
  if (g_DialRecordController) {
    g_DialRecordController->getDayRecordReceive(&dayReceive, &daySend, &dayTime);
    g_DialRecordController->getMonthRecordReceive(&monthReceive, &monthSend, &monthTime);
    g_DialRecordController->getYearRecordReceive(&yearReceive, &yearSend, &yearTime);
  }
  // The running connection's amounts are added to all three periods.
  const float running = float(recordAmountValue(sendData_));
  const float runningReceive = float(recordAmountValue(receiveData_));
  daySend += running;
  monthSend += running;
  yearSend += running;
  dayReceive += runningReceive;
  monthReceive += runningReceive;
  yearReceive += runningReceive;
  const std::tuple<Node *, float, float> periods[] = {
      {Daily, daySend, dayReceive}, {Monthly, monthSend, monthReceive}, {Yearly, yearSend, yearReceive}};
  for (const auto &[node, send, receive] : periods) {
    node->childAt(0)->setValue(autoSwitchStatisticData(send));
    node->childAt(1)->setValue(autoSwitchStatisticData(receive));
  }
  // The month's sent plus received KB, read by getMonthTotalData.
  monthlyTotalData_ = monthSend + monthReceive;
  notificationCenter->postNotificationName(
      QStringLiteral("yearReceiveDateAndSendData"), this,
      {{QStringLiteral("yearSendData"), yearSend}, {QStringLiteral("yearReceiveData"), yearReceive}});
}
