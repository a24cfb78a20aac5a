#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <utility>

// The message table's rows: one box list of one storage position, and the text of every cell.
// The cell rules are plain functions of the record and the context so they can be tested
// without a view; the model only hands them to the table.
class SmsTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // Everything a cell text depends on besides the record.
  struct Context {
    int box = 0;
    int position = 0;
    bool showReadStatus = false;
    bool boldUnread = false;
    bool noNameIfUnknown = false;
    QString separator = QStringLiteral(";");
    QString unreadWord;
    QString readWord;
    // The worded name of a box code.
    std::function<QString(int)> boxWord;
    // The phonebook's answer for a number; the number itself when no contact has it.
    std::function<QString(const QString &)> lookup;
    // A flat draft's recipients as names.
    std::function<QString(const QString &)> multiLookup;
    std::function<QString(const QDateTime &)> dateText;
    // The shown text of an operator's special number; empty for any other number (or when
    // replacement is off).
    std::function<QString(const QString &)> specialText;
  };

  explicit SmsTableModel(QObject *parent = nullptr);

  // The column identifiers in view order.
  static const QStringList &columnIds();

  // A new context resets the view, unless `keepRows`: the rows are the same records (words or
  // faces may differ; the caller hands them over next) and the view keeps its selection.
  void setContext(const Context &context, bool keepRows = false);
  const Context &context() const { return context_; }
  // Replaces the rows; the view is reset.
  void setRows(const QVariantList &rows);
  const QVariantList &rows() const { return rows_; }
  // Tells the view every row changed (a state word or a face may differ) without resetting
  // the selection.
  void refreshRows();
  // The same rows with new content (read states): no reset, the selection stays.
  void updateRows(const QVariantList &rows);
  // The rows as read again: the old ones at the end, `addedInFront` new ones put before them.
  // The view keeps its selection (moved down with its rows) and scroll position; any other shape
  // resets it.
  void replaceRowsKeepingView(const QVariantList &rows, int addedInFront);
  // The rows with new ones put in at `places` (rising, in `rows`), the others as they were: the
  // view keeps its selection (moved with its rows) and scroll position.
  void insertRowsKeepingView(const QVariantList &rows, const QList<qsizetype> &places);
  // The same where the rows lie: `owner` (the model's own rows, shared) lets go of its share, the
  // records `fresh` go in at `places` (rising, in the list made) one by one, each told as a row
  // inserted, and `owner` takes the list made back. Neither list is copied. False, nothing
  // changed, when `owner` is not the model's rows or the places do not fit.
  bool insertOwnRows(QVariantList &owner, const QList<qsizetype> &places, const QVariantList &fresh);
  // The rows with those at `removed` (rows of the model as it is) taken out, the others as they
  // were: told as rows removed, a run at a time, so the view keeps its scroll position and the
  // selection of the rows that stay. Many runs apart reset the view.
  void removeRowsKeepingView(const QVariantList &rows, QList<int> removed);
  // The same on the model's own rows, where they lie: the owner lets go of its copy first, so
  // they are not copied for it, and takes the rows left back with rows(). False, nothing changed,
  // when they are too many runs to tell one by one.
  bool removeOwnRows(QList<int> removed);
  // The rows let go of while their holder changes records in place (the list is then not copied
  // for the change), and taken back: nothing may ask the model in between. Rows `first` to
  // `last` are told as changed.
  QVariantList takeRowsForChange() { return std::exchange(rows_, QVariantList()); }
  // The same for an owner that closes up its list where it lies, taking out the rows at
  // `removed`: the model keeps just those and lets go of its share (the list is then not copied
  // for it), and at `takeBackClosedUp` takes the list closed up, told as rows removed a run at a
  // time, as removeRowsKeepingView tells them. False, with the rows kept, when the rows are not
  // those, or too many runs apart (the owner's list is then copied, and the rows told by
  // removeRowsKeepingView or a reset). Nothing asks the model in between.
  bool letGoForClosingUp(QList<int> removed);
  void takeBackClosedUp(const QVariantList &rows);
  void putBackChangedRows(const QVariantList &rows, int first, int last);
  // The rows with one more in front, the others as they were: the view keeps its selection
  // (moved down with its rows) and its scroll position.
  void prependRow(const QVariantList &rows);
  // The same in two steps for an owner that changes its list in place in between: the model lets
  // go of its rows at the first, takes the new ones at the second. Nothing asks the model in
  // between (no event loop, no signal).
  void beginPrependRow();
  void endPrependRow(const QVariantList &rows);
  void setHeader(const QString &columnId, const QString &title);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // ---- the cell rules ----
  // One cell; a null string for an unknown column.
  static QString cellText(const QVariantMap &record, const QString &columnId, const Context &context);
  // The box a record came from in the DeletedBox and ImportantBox, else the context's box.
  static int effectiveBox(const QVariantMap &record, const Context &context);
  // The state column of a full record: box prefix, parts held / expected, state word.
  static QString stateText(const QVariantMap &record, const Context &context);
  // The rule of flat records (PC drafts) and PC broadcasts.
  static QString flatCellText(const QVariantMap &record, const QString &columnId, const Context &context);
  // The rule of delivery-report rows: the state word of the report's own "stat" (0 new), the
  // number, its name and the date.
  static QString reportCellText(const QVariantMap &record, const QString &columnId, const Context &context);
  // The name column's text for a number.
  static QString userNameWithPhoneNum(const QString &number, const Context &context);
  static QString cutTrailingSeparator(const QString &number, const QString &separator);
  // Whether the row is drawn bold: unread, in the InBox itself, with the option on.
  static bool isBoldRow(const QVariantMap &record, const Context &context);

private:
  // A row's record: while rows removed are being told, those not yet told are held apart.
  const QVariant &recordAt(int row) const;
  static QList<QPair<int, int>> runsOf(const QList<int> &sortedRows);

  Context context_;
  QVariantList rows_;
  // The rows taken out of a list being closed up (rising), until they are told as removed; and
  // the number of rows the model had when it let go of its share.
  QList<QPair<int, QVariant>> leaving_;
  int lentRows_ = -1;
  QHash<QString, QString> headers_;
};
