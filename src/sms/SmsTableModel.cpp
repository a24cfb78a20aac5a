/*
 * Presents one list of message records, each a QVariantMap, as a four-column table, with static
 * cell rules that turn a record and a Context into text. Delivery reports follow their own rule.
 * Flat records, drafts and broadcasts outside the SIM and ME follow another, and the remaining
 * records read their concatSmsInfo summary. setRows resets the view, while the other update
 * methods report inserts, removals or changes so that selection and scroll position survive. When
 * lentRows_ is non-negative the model has let go of its list: rowCount reports that count and data
 * returns nothing. While a close-up is being reported, leaving_ holds the removed records.
 * beginPrependRow and endPrependRow must be called as a pair, as must letGoForClosingUp with
 * takeBackClosedUp and takeRowsForChange with putBackChangedRows.
 */
#include "SmsTableModel.h"

#include "QelPosition.h"
#include "SmsRecord.h"

#include <QFont>
#include <limits>

namespace {
// These column ids double as record keys. Flat records and reports read them directly, while full
// records read the phone and the date from their summary.
const QString kStat = QStringLiteral("stat");
const QString kPhone = QStringLiteral("mobilephone");
const QString kName = QStringLiteral("username");
const QString kDate = QStringLiteral("date");

// At these positions every non-report record uses the full-record rule, even drafts and flat
// records.
bool isSimOrMe(int position) {
  return position == AT_SIM || position == AT_ME;
}

// The special text of `number`, or `shown` when it has none.
QString specialOr(const QString &number, const QString &shown, const SmsTableModel::Context &context) {
  // Without a specialText function the text is null, so the shown text is used.
  const QString special = context.specialText ? context.specialText(number) : QString();
  return special.isEmpty() ? shown : special;
}

QString dateTextOf(const QVariant &value, const SmsTableModel::Context &context) {
  const QDateTime date = value.toDateTime();
  // A missing or invalid date gives an empty, non-null string; without dateText the date is shown
  // in ISO form.
  if (!date.isValid())
    return QString("");
  return context.dateText ? context.dateText(date) : date.toString(Qt::ISODate);
}
} // namespace

SmsTableModel::SmsTableModel(QObject *parent) : QAbstractTableModel(parent) {}

const QStringList &SmsTableModel::columnIds() {
  // The list's order fixes the column indexes: 0 stat, 1 phone, 2 name, 3 date.
  static const QStringList ids = {kStat, kPhone, kName, kDate};
  return ids;
}

void SmsTableModel::setContext(const Context &context, bool keepRows) {
  if (keepRows) {
    context_ = context;
    return;
  }
  beginResetModel();
  context_ = context;
  endResetModel();
}

void SmsTableModel::setRows(const QVariantList &rows) {
  // A view keeps a few bytes for each row (its row header's sections), made by a reset for
  // exactly its rows: the first row put in later (an arrival) made all of it again on that turn,
  // every page of it faulted in anew (at a million rows 40-60 ms of the window's time, more under
  // memory pressure). So a long list's reset is told of rows lent in front of it and behind it,
  // taken out at once: the header's array keeps their room at both ends (for an arrival put first,
  // or where a sorted box puts it) for the cost of those rows alone. The rows are lent meanwhile,
  // so nothing reads one. (A row put in front to make the room moved the whole array into a new
  // one, as long again as the reset itself.)
  constexpr qsizetype kRoomFrom = 2000;
  constexpr int kRoom = 4096;
  // Lists of 2000 to INT_MAX - 8192 rows get the room, and the upper bound keeps count + 2 * kRoom
  // within int.
  const bool room = rows.size() >= kRoomFrom && rows.size() <= std::numeric_limits<int>::max() - 2 * kRoom;
  const int count = int(rows.size());
  beginResetModel();
  // For 10000 rows the reset reports 18192 rows, and data() returns nothing while lentRows_ is
  // set. Rows 14096 to 18191 are then removed, leaving 14096, and then rows 0 to 4095, leaving
  // 10000.
  lentRows_ = room ? count + 2 * kRoom : -1;
  // A reset ends any close-up still holding rows apart.
  leaving_.clear();
  rows_ = rows;
  endResetModel();
  if (!room)
    return;
  beginRemoveRows({}, count + kRoom, count + 2 * kRoom - 1);
  lentRows_ = count + kRoom;
  endRemoveRows();
  beginRemoveRows({}, 0, kRoom - 1);
  lentRows_ = count;
  endRemoveRows();
  lentRows_ = -1;
}

void SmsTableModel::refreshRows() {
  // An empty list sends no signal, and each column of each row is marked changed.
  if (!rows_.isEmpty())
    emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount() - 1));
}

void SmsTableModel::prependRow(const QVariantList &rows) {
  // Size is the only check, so the caller must keep the old rows behind the new first one; any
  // other growth resets the view.
  if (rows.size() != rows_.size() + 1) {
    setRows(rows);
    return;
  }
  beginInsertRows({}, 0, 0);
  rows_ = rows;
  endInsertRows();
}

void SmsTableModel::beginPrependRow() {
  beginInsertRows({}, 0, 0);
  // The model's share is dropped so that the owner's change in place does not copy the list.
  rows_ = QVariantList();
}

void SmsTableModel::endPrependRow(const QVariantList &rows) {
  rows_ = rows;
  endInsertRows();
}

void SmsTableModel::replaceRowsKeepingView(const QVariantList &rows, int addedInFront) {
  // For example, 100 old rows with 3 added must arrive as 103 rows. Rows 0 to 2 are inserted, and
  // rows 3 to 102 are marked changed because their content may differ.
  if (addedInFront < 0 || rows.size() != rows_.size() + addedInFront) {
    setRows(rows);
    return;
  }
  if (addedInFront > 0) {
    beginInsertRows({}, 0, addedInFront - 1);
    rows_ = rows;
    endInsertRows();
  } else {
    // With none added, only the change is reported, and an empty list reports nothing.
    rows_ = rows;
  }
  if (rows_.size() > addedInFront)
    emit dataChanged(index(addedInFront, 0), index(int(rows_.size()) - 1, columnCount() - 1));
}

void SmsTableModel::insertRowsKeepingView(const QVariantList &rows, const QList<qsizetype> &places) {
  if (places.isEmpty() || rows.size() != rows_.size() + places.size()) {
    setRows(rows);
    return;
  }
  // One at a time, lowest first: the rows before each place are already those of `rows`.
  for (qsizetype i = 0; i < places.size(); ++i) {
    const int at = int(places.at(i));
    beginInsertRows({}, at, at);
    // The last step takes the caller's list itself, so rows_ ends up sharing it rather than
    // holding a copy.
    if (i + 1 == places.size())
      rows_ = rows;
    else
      rows_.insert(at, rows.at(at));
    endInsertRows();
  }
}

bool SmsTableModel::insertOwnRows(QVariantList &owner, const QList<qsizetype> &places, const QVariantList &fresh) {
  // owner must share its data with rows_, and no rows may be on loan.
  if (places.isEmpty() || places.size() != fresh.size() || !owner.isSharedWith(rows_) || lentRows_ >= 0)
    return false;
  for (qsizetype i = 0; i < places.size(); ++i)
    if (places.at(i) < (i ? places.at(i - 1) + 1 : 0) || places.at(i) > rows_.size() + i)
      return false;
  // The owner's share let go, the rows are the model's alone: each insert moves the rows behind
  // it, never copies them.
  owner = QVariantList();
  for (qsizetype i = 0; i < places.size(); ++i) {
    const int at = int(places.at(i));
    beginInsertRows({}, at, at);
    rows_.insert(at, fresh.at(i));
    endInsertRows();
  }
  // owner and the model share the grown list again.
  owner = rows_;
  return true;
}

namespace {
// Each run told costs a move of the rows behind it.
constexpr int kMostRuns = 32;
} // namespace

bool SmsTableModel::removeOwnRows(QList<int> removed) {
  // For example, {7,3,4,4} becomes {3,4,7}, with runs (3,4) and (7,7). Row 7 goes first, then rows
  // 3 to 4, so the earlier numbers stay valid.
  std::sort(removed.begin(), removed.end());
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
  const QList<QPair<int, int>> runs = runsOf(removed);
  if (removed.isEmpty() || removed.first() < 0 || removed.last() >= rows_.size() || runs.size() > kMostRuns)
    return false;
  for (qsizetype r = runs.size() - 1; r >= 0; --r) {
    const auto [first, last] = runs.at(r);
    beginRemoveRows({}, first, last);
    rows_.remove(first, last - first + 1);
    endRemoveRows();
  }
  return true;
}

// The input must be sorted and free of duplicates. For example, {1,2,3,7,9,10} gives (1,3), (7,7)
// and (9,10).
QList<QPair<int, int>> SmsTableModel::runsOf(const QList<int> &sortedRows) {
  QList<QPair<int, int>> runs;
  for (int row : sortedRows) {
    if (!runs.isEmpty() && runs.last().second + 1 == row)
      runs.last().second = row;
    else
      runs.append({row, row});
  }
  return runs;
}

const QVariant &SmsTableModel::recordAt(int row) const {
  if (leaving_.isEmpty())
    return rows_.at(row);
  // The rows before it not yet told gone stand in front of it in the list closed up.
  const auto it = std::lower_bound(leaving_.cbegin(), leaving_.cend(), row,
                                   [](const QPair<int, QVariant> &r, int at) { return r.first < at; });
  if (it != leaving_.cend() && it->first == row)
    return it->second;
  return rows_.at(row - int(it - leaving_.cbegin()));
}

bool SmsTableModel::letGoForClosingUp(QList<int> removed) {
  std::sort(removed.begin(), removed.end());
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
  // Nothing changes while rows are already on loan, or when the rows are out of range or too
  // scattered.
  if (lentRows_ >= 0 || removed.isEmpty() || removed.first() < 0 || removed.last() >= rows_.size() ||
      runsOf(removed).size() > kMostRuns)
    return false;
  leaving_.clear();
  leaving_.reserve(removed.size());
  for (int row : std::as_const(removed))
    leaving_.append({row, rows_.at(row)});
  // From here on, rowCount reports the old size and data() returns nothing, until
  // takeBackClosedUp.
  lentRows_ = int(rows_.size());
  rows_ = QVariantList();
  return true;
}

void SmsTableModel::takeBackClosedUp(const QVariantList &rows) {
  if (lentRows_ < 0)
    return;
  const int had = std::exchange(lentRows_, -1);
  QList<int> removed;
  removed.reserve(leaving_.size());
  for (const auto &[row, record] : std::as_const(leaving_))
    removed.append(row);
  // A list of any other length discards the held rows and resets the view.
  if (rows.size() != had - removed.size()) {
    leaving_.clear();
    setRows(rows);
    return;
  }
  // With lentRows_ back at -1, rowCount is rows_ plus leaving_, which is the old count.
  rows_ = rows;
  // The last run first: the rows in front keep their numbers while each is told.
  const QList<QPair<int, int>> runs = runsOf(removed);
  for (qsizetype r = runs.size() - 1; r >= 0; --r) {
    const auto [first, last] = runs.at(r);
    beginRemoveRows({}, first, last);
    // leaving_ rises and the runs go from the last, so its tail is exactly this run. For 10 rows
    // with {2,3,8} removed, row 8 goes first (9 rows), then rows 2 to 3 (7 rows).
    leaving_.resize(leaving_.size() - (last - first + 1));
    endRemoveRows();
  }
}

void SmsTableModel::removeRowsKeepingView(const QVariantList &rows, QList<int> removed) {
  std::sort(removed.begin(), removed.end());
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
  const QList<QPair<int, int>> runs = runsOf(removed);
  // Every check runs before any signal. Any mismatch, including too many runs, ends in a plain
  // reset.
  if (removed.isEmpty() || removed.first() < 0 || removed.last() >= rows_.size() ||
      rows.size() != rows_.size() - removed.size() || runs.size() > kMostRuns) {
    setRows(rows);
    return;
  }
  for (qsizetype r = runs.size() - 1; r >= 0; --r) {
    const auto [first, last] = runs.at(r);
    beginRemoveRows({}, first, last);
    rows_.remove(first, last - first + 1);
    endRemoveRows();
  }
  // The list the owner holds, not a copy of it.
  rows_ = rows;
}

void SmsTableModel::updateRows(const QVariantList &rows) {
  // Size is the only check, so every row is reported changed and the selection stays.
  if (rows.size() != rows_.size()) {
    setRows(rows);
    return;
  }
  rows_ = rows;
  refreshRows();
}

void SmsTableModel::putBackChangedRows(const QVariantList &rows, int first, int last) {
  rows_ = rows;
  // The range is clamped to the rows. With 10 rows, -3 to 50 becomes 0 to 9, and a range left
  // empty sends nothing.
  first = std::max(first, 0);
  last = std::min(last, int(rows_.size()) - 1);
  if (first <= last)
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void SmsTableModel::setHeader(const QString &columnId, const QString &title) {
  // A title for an unknown id is stored but signals nothing.
  headers_.insert(columnId, title);
  const int section = int(columnIds().indexOf(columnId));
  if (section >= 0)
    emit headerDataChanged(Qt::Horizontal, section, section);
}

int SmsTableModel::rowCount(const QModelIndex &parent) const {
  if (parent.isValid())
    return 0;
  // leaving_ is non-empty only while takeBackClosedUp reports its runs.
  return lentRows_ >= 0 ? lentRows_ : int(rows_.size() + leaving_.size());
}

int SmsTableModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(columnIds().size());
}

QVariant SmsTableModel::data(const QModelIndex &index, int role) const {
  // While rows are on loan every cell is empty, so a view query never reads a released list.
  if (!index.isValid() || lentRows_ >= 0 || index.row() >= rowCount() || index.column() >= columnIds().size())
    return {};
  // Only the display and font roles get values; all other roles get an empty QVariant.
  const QVariantMap record = recordAt(index.row()).toMap();
  if (role == Qt::DisplayRole)
    return cellText(record, columnIds().at(index.column()), context_);
  if (role == Qt::FontRole && isBoldRow(record, context_)) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  return {};
}

QVariant SmsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnIds().size())
    return QAbstractTableModel::headerData(section, orientation, role);
  const QString id = columnIds().at(section);
  // A column without a set title shows its id.
  return headers_.value(id, id);
}

int SmsTableModel::effectiveBox(const QVariantMap &record, const Context &context) {
  // In these two boxes the stored earlier box decides the rule, and a missing key reads as 0.
  if (context.box == DeletedBox)
    return record.value(QStringLiteral("preLocationBeforeGoToDelBox")).toInt();
  if (context.box == ImportantBox)
    return record.value(QStringLiteral("preLocationBeforeGotoImpBox")).toInt();
  return context.box;
}

bool SmsTableModel::isBoldRow(const QVariantMap &record, const Context &context) {
  return context.boldUnread && context.box == InBox && !SmsRecord::isFlat(record) && SmsRecord::isUnread(record);
}

QString SmsTableModel::cellText(const QVariantMap &record, const QString &columnId, const Context &context) {
  // Reports come first. The flat rule applies off the SIM and ME when the record is flat or its
  // effective box is a draft or broadcast box; everything else reads the summary.
  if (context.box == DELIVERY_REPORTBOX)
    return reportCellText(record, columnId, context);
  const int box = effectiveBox(record, context);
  if (!isSimOrMe(context.position) && (box == DraftBox || box == BroadCastBox || SmsRecord::isFlat(record)))
    return flatCellText(record, columnId, context);
  const QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
  if (columnId == kStat)
    return stateText(record, context);
  if (columnId == kPhone)
    return specialOr(summary.value(kPhone).toString(), summary.value(kPhone).toString(), context);
  // The special text of the number wins over the phonebook name.
  if (columnId == kName)
    return specialOr(summary.value(kPhone).toString(), userNameWithPhoneNum(summary.value(kPhone).toString(), context),
                     context);
  if (columnId == kDate) {
    const bool concat = record.value(QStringLiteral("concatSmsFlag")).toBool();
    // Concatenated records take the summary's date, and single ones take the date from smsInfo.
    const QVariant date = concat ? summary.value(kDate) : record.value(QStringLiteral("smsInfo")).toMap().value(kDate);
    return dateTextOf(date, context);
  }
  return QString();
}

QString SmsTableModel::stateText(const QVariantMap &record, const Context &context) {
  QString prefix;
  // The box word is followed by a space.
  if ((context.box == DeletedBox || context.box == ImportantBox) && context.boxWord)
    prefix = context.boxWord(effectiveBox(record, context)) + QLatin1Char(' ');
  if (record.value(QStringLiteral("concatSmsFlag")).toBool()) {
    const QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
    const int held = int(record.value(QStringLiteral("smsInfo")).toList().size());
    // Truncated to 8 bits, so a totalNum of 259 reads as 3. For example, 2 parts held of 3 gives
    // "2/3".
    const int expected = int(quint8(summary.value(QStringLiteral("totalNum")).toInt()));
    prefix += QStringLiteral("%1/%2").arg(held).arg(expected);
  }
  const int state = SmsRecord::readState(record);
  QString word;
  // State 0 is unread. Any other state shows the read word only when showReadStatus is on.
  if (state == 0)
    word = context.unreadWord;
  else if (context.showReadStatus)
    word = context.readWord;
  // An empty word still leaves the separating space after the prefix.
  if (prefix.isEmpty())
    return word;
  return prefix + QLatin1Char(' ') + word;
}

QString SmsTableModel::flatCellText(const QVariantMap &record, const QString &columnId, const Context &context) {
  const QString number = record.value(kPhone).toString();
  if (columnId == kStat) {
    QString prefix;
    // Unlike stateText, no space follows the box word here.
    if ((context.box == DeletedBox || context.box == ImportantBox) && context.boxWord)
      prefix = context.boxWord(effectiveBox(record, context));
    return prefix + record.value(kStat).toString();
  }
  const QString cut = cutTrailingSeparator(number, context.separator);
  if (columnId == kPhone)
    return specialOr(cut, cut, context);
  if (columnId == kName)
    return specialOr(cut, context.multiLookup ? context.multiLookup(number) : number, context);
  if (columnId == kDate)
    return dateTextOf(record.value(kDate), context);
  return QString();
}

QString SmsTableModel::reportCellText(const QVariantMap &record, const QString &columnId, const Context &context) {
  if (columnId == kStat) {
    // A report is new until it is read; its "stat" is the number 0 or 1, never shown as such.
    if (record.value(kStat).toInt() == 0)
      return context.unreadWord;
    return context.showReadStatus ? context.readWord : QString("");
  }
  if (columnId == kPhone)
    return record.value(kPhone).toString();
  if (columnId == kName)
    return userNameWithPhoneNum(record.value(kPhone).toString(), context);
  if (columnId == kDate)
    return dateTextOf(record.value(kDate), context);
  return QString();
}

QString SmsTableModel::cutTrailingSeparator(const QString &number, const QString &separator) {
  // Only the first character of the separator counts, and at most one is cut: "123;" becomes
  // "123", while "123;;" becomes "123;".
  if (!separator.isEmpty() && number.endsWith(separator.at(0)))
    return number.left(number.size() - 1);
  return number;
}

QString SmsTableModel::userNameWithPhoneNum(const QString &number, const Context &context) {
  if (number.isNull())
    return QString("");
  const QString cut = cutTrailingSeparator(number, context.separator);
  const QString answer = context.lookup ? context.lookup(cut) : cut;
  // An answer equal to the number means no contact has it; a null answer always gives empty text.
  if (answer.isNull())
    return QString("");
  if (answer != cut)
    return answer;
  return context.noNameIfUnknown ? QString("") : cut;
}
