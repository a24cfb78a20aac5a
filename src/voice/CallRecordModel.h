#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QVariantList>
#include <functional>

// The rows of the Record page: the records of the shown kind, in table order. A cell's text is
// made when the view asks for it, so a row costs nothing until it is on screen and a new list
// is one reset, whatever its length; a call that ends while it is shown is one row.
class CallRecordModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // The text of one cell of a record.
  using CellText = std::function<QString(const QVariantMap &record, int column)>;

  explicit CallRecordModel(int columns, QObject *parent = nullptr);

  void setCellText(CellText text) { cellText_ = std::move(text); }
  const CellText &cellText() const { return cellText_; }
  // Shows `records` in their order, where they lie: the list is its owner's (the call log's list
  // of a kind, or the rows sorted by a column), never copied, so that a row added to a long list
  // costs one row. The owner changes the list only between the calls below; null shows no rows.
  void showRecords(const QVariantList *records);
  const QVariantList &records() const;
  // One record shown more, at `row`, or one fewer: the view moves its selection with the rows
  // and asks for no other row. The owner inserts or removes it between the two calls.
  void beginInsertRecord(int row);
  void endInsertRecord();
  void beginRemoveRecord(int row);
  void endRemoveRecord();
  // The cells' texts changed (a name came in, the wording changed): the shown rows are asked again.
  void refreshTexts();

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
  int columns_;
  const QVariantList *records_ = nullptr;
  CellText cellText_;
  // Per column: role -> value (the header's text, and the skin's font and colour).
  QList<QHash<int, QVariant>> header_;
};
