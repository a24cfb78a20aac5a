#pragma once
// Two lists of record texts compared for a test: equal, or where they first part, so that a
// failure on a list of thousands says which record went astray.
#include <QStringList>
#include <gtest/gtest.h>

inline ::testing::AssertionResult sameRecords(const QStringList &file, const QStringList &wanted) {
  if (file == wanted)
    return ::testing::AssertionSuccess();
  qsizetype at = 0;
  while (at < file.size() && at < wanted.size() && file.at(at) == wanted.at(at))
    ++at;
  return ::testing::AssertionFailure() << file.size() << " records, " << wanted.size() << " wanted; at " << at << ": "
                                       << file.value(at).toStdString() << " / " << wanted.value(at).toStdString();
}
