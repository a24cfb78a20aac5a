/*
 * Serves a list owned elsewhere as a flat table of record maps. rowCount reads that list's current
 * size, and data asks the cell-text function for each cell. So the owner must wrap every change in
 * the begin/end calls, or reset through showRecords. Header values are kept here per column and
 * role.
 */
#include "CallRecordModel.h"

#include <algorithm>

CallRecordModel::CallRecordModel(int columns, QObject *parent)
    : QAbstractTableModel(parent), columns_(columns), header_(columns) {}

void CallRecordModel::showRecords(const QVariantList *records) {
  beginResetModel();
  records_ = records;
  endResetModel();
}

const QVariantList &CallRecordModel::records() const {
  static const QVariantList none;
  return records_ ? *records_ : none;
}

void CallRecordModel::beginInsertRecord(int row) {
  // rowCount still counts the rows before the insertion, so a row past the end becomes an append:
  // with 4 rows, row 9 is inserted at 4, and -2 at 0.
  row = std::clamp(row, 0, rowCount());
  beginInsertRows(QModelIndex(), row, row);
}

void CallRecordModel::endInsertRecord() {
  endInsertRows();
}

void CallRecordModel::beginRemoveRecord(int row) {
  beginRemoveRows(QModelIndex(), row, row);
}

void CallRecordModel::endRemoveRecord() {
  endRemoveRows();
}

void CallRecordModel::refreshTexts() {
  // An empty table emits nothing, since index(-1, …) would be invalid.
  if (rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columns_ - 1), {Qt::DisplayRole});
}

int CallRecordModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() || !records_ ? 0 : int(records_->size());
}

int CallRecordModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant CallRecordModel::data(const QModelIndex &index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() || !cellText_)
    return {};
  // Read in place: a copy of the record's map is not needed for one cell.
  const QVariant &record = records_->at(index.row());
  // A non-map entry shows as an empty text, not as an empty variant.
  if (record.typeId() != QMetaType::QVariantMap)
    return QString();
  return cellText_(*static_cast<const QVariantMap *>(record.constData()), index.column());
}

QVariant CallRecordModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_)
    return QAbstractTableModel::headerData(section, orientation, role);
  // The edit role is stored and read as the display role, so setHeaderData's default role and the
  // view's display lookup share one entry.
  return header_.at(section).value(role == Qt::EditRole ? Qt::DisplayRole : role);
}

bool CallRecordModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_)
    return false;
  header_[section].insert(role == Qt::EditRole ? Qt::DisplayRole : role, value);
  emit headerDataChanged(orientation, section, section);
  return true;
}

Qt::ItemFlags CallRecordModel::flags(const QModelIndex &index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
