#pragma once

#include <QString>
#include <QVariantList>

// Orders a box list by a table column. The sort is stable and strict: records that lack the
// value go last in either direction, an unknown key leaves the order as it is.
namespace SmsListSort {

// Full records: "mobilephone" and "username" of "concatSmsInfo"; "date" and "stat" of the
// summary for a long message, of "smsInfo" for a single one.
void sortBoxList(QVariantList &records, const QString &key, bool ascending, qsizetype room = 0);
// Flat records (PC drafts): their own "mobilephone", "username" and "date".
void sortDraftList(QVariantList &records, const QString &key, bool ascending, qsizetype room = 0);
// Either way `room` is the records the sorted list has room for behind its own, so that as many
// put in later do not make it again.
// Where `record` goes in `records`, already in that order: before the first record it does not
// come after, so a record put in front of its list lands where a sort of the whole list puts it.
// Costs a few comparisons, not a walk. `flat`: the rule of sortDraftList.
qsizetype placeFor(const QVariantList &records, const QVariantMap &record, const QString &key, bool ascending,
                   bool flat);
// Where `record` itself (a row sharing its map) stands in `records`, in that order: found by
// halves, then among the rows of its value; -1 when no row is it.
qsizetype rowOf(const QVariantList &records, const QVariant &record, const QString &key, bool ascending, bool flat);
// Largest "index" first.
void sortByIndexDescending(QVariantList &records);

} // namespace SmsListSort
