#pragma once

#include "FiguresOutline.h"

// The Statistics outline: the time of the last records reset and the data sent and received
// today, this month and this year (the records' sums plus the running connection's amounts),
// live while a connection runs ("ConnectStatistics").
class statisticSource : public FiguresOutline {
  Q_OBJECT
public:
  explicit statisticSource(QObject *parent = nullptr);
  ~statisticSource() override;

  Q_INVOKABLE void receiveConnectStatisticsData(const Notification &notification);
  void reloadStatisticSendData(const QVariantMap &info);
  Q_INVOKABLE void updateInterface();
  Q_INVOKABLE void tabViewItemWillChange(const Notification &notification);
  void Init_statistic_view();
  void reloadStatistic();
  void displayLastResetTime();
  void displayPeriodStatistics();
  // A KB amount in KB, MB or GB (bits with Internet/"dataType" "Kb"); null for a negative one.
  static QString autoSwitchStatisticData(double kilobytes);
  static double switchDataUnit(double value, double inputUnit, double outputUnit) {
    return value * inputUnit / outputUnit;
  }
  float getMonthTotalData() const { return monthlyTotalData_; }

  QString sendData() const { return sendData_; }
  QString receiveData() const { return receiveData_; }

protected:
  void registerMessages() override;

private:
  QList<Node *> rows() const override;

  Node *Daily = nullptr;
  Node *Monthly = nullptr;
  Node *Yearly = nullptr;
  float monthlyTotalData_ = 0;
  QString sendData_;
  QString receiveData_;
};

extern statisticSource *statisticForm;
