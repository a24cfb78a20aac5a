#pragma once

#include "DialRecordStore.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// What a change that removes connection records would take away, counted from the records
// themselves, and the one wording of the question asked before it: how many records, and the days
// they lie on. The records window's new period and the Volume Limit page's new recurrence both
// ask through it.
struct RecordRemoval {
  int count = 0;
  // The days of the first and the last record that go, in the records' zone.
  QDate firstDay, lastDay;

  // The records of `records` that started in `window`.
  static RecordRemoval counted(const DialRecordList &records, const RecordWindow &window, const QTimeZone &zone);
  // Every record of `records`.
  static RecordRemoval all(const DialRecordList &records, const QTimeZone &zone);
  // The question worded by `key`, whose placeholders take the first day, the last day (short
  // dates of `locale`) and the count, in that order.
  QString question(const QString &key, const QLocale &locale) const;
};
