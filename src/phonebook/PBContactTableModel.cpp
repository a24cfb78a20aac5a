/*
 * Serves the contact table from the list the controller shows. reload resets the whole model,
 * taking the columns and the list as held together with first_, the offset of its first shown row.
 * Each cell is read from that list as the view asks, for the display role only. Without a
 * controller the table stays empty.
 */
#include "PBContactTableModel.h"

#include "PBController.h"
#include "PBGroupNames.h"
#include "WordGlobe.h"

#include <QHash>

PBContactTableModel::PBContactTableModel(PBController *controller, QObject *parent)
    : QAbstractTableModel(parent), controller_(controller) {}

void PBContactTableModel::reload() {
  beginResetModel();
  columns_ = controller_ ? controller_->userTableViewColumns() : QStringList();
  first_ = 0;
  // For a PC group held with its header at position 0, first_ is 1, so five entries give four
  // rows.
  rows_ = controller_ ? controller_->shownContactsAsHeld(&first_) : PBContactList();
  endResetModel();
}

int PBContactTableModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(rows_.size() - first_);
}

int PBContactTableModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant PBContactTableModel::data(const QModelIndex &index, int role) const {
  // Other roles, rows past the list and unknown columns answer an empty value.
  if (role != Qt::DisplayRole || !index.isValid() || first_ + index.row() >= rows_.size() ||
      index.column() >= columns_.size())
    return {};
  const QString &key = columns_.at(index.column());
  const QString text = rows_.at(first_ + index.row()).toMap().value(key).toString();
  // Group names go through PBGroupNames, as in the dialog's group box.
  return key == PBKey::kGroupName ? PBGroupNames::shown(text) : text;
}

QVariant PBContactTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
    return {};
  const QString key = columns_.at(section);
  return Map_Name_Item_of_IndexString(PBKey::captionKey(key));
}
