// The Record tab's plug-in: the whole call log as a list, kept in step with the log's
// notifications, and a Clear all button.
#include "CallPlugIn.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>

namespace {

// The log's records, oldest first; a row's text is made when the list shows it, so a long log
// costs one reset and a new call one row.
class RecordListModel : public QAbstractListModel {
public:
  using Text = std::function<QString(const QVariantMap &)>;
  explicit RecordListModel(Text text, QObject *parent) : QAbstractListModel(parent), text_(std::move(text)) {}

  void setRecords(const QVariantList &records) {
    beginResetModel();
    records_ = records;
    endResetModel();
  }
  void append(const QVariantMap &record) {
    beginInsertRows({}, int(records_.size()), int(records_.size()));
    records_.append(record);
    endInsertRows();
  }
  void removeAt(int row) {
    if (row < 0 || row >= records_.size())
      return;
    beginRemoveRows({}, row, row);
    records_.removeAt(row);
    endRemoveRows();
  }
  // The wording changed: the shown rows are asked again.
  void reword() {
    if (!records_.isEmpty())
      emit dataChanged(index(0), index(int(records_.size()) - 1), {Qt::DisplayRole});
  }
  QString textAt(int row) const {
    return row >= 0 && row < records_.size() ? text_(records_.at(row).toMap()) : QString();
  }

  int rowCount(const QModelIndex &parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : int(records_.size());
  }
  QVariant data(const QModelIndex &index, int role) const override {
    if (!index.isValid() || index.row() >= records_.size())
      return {};
    if (role == Qt::DisplayRole)
      return textAt(index.row());
    if (role == Qt::UserRole)
      return records_.at(index.row());
    return {};
  }

private:
  Text text_;
  QVariantList records_;
};

} // namespace

class CallRecordBundle : public CallPlugIn {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QELPlugInInterface_iid)
  Q_INTERFACES(QELPlugInInterface)
public:
  CallRecordBundle() : CallPlugIn("CallRecordBundleView") {}

protected:
  void buildView() override {
    list_ = new QListView(view_);
    list_->setObjectName(QStringLiteral("CallRecordBundleList"));
    model_ = new RecordListModel([this](const QVariantMap &record) { return text(record); }, list_);
    list_->setModel(model_);
    // Every row is two lines of the same font: one row's size stands for all, so a long log is
    // not measured row by row.
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    clear_ = new QPushButton(view_);
    clear_->setObjectName(QStringLiteral("CallRecordBundleClear"));
    connect(clear_, &QPushButton::clicked, this, [this] { bridge_->post(QStringLiteral("clearAllCallRecords")); });
    auto *layout = new QVBoxLayout(view_);
    layout->addWidget(list_, 1);
    layout->addWidget(clear_);

    bridge_->observe(QStringLiteral("readCallRecords"),
                     [this](const QVariantMap &info) { fill(info.value(QStringLiteral("readCallRecords")).toList()); });
    bridge_->observe(QStringLiteral("clearAllCallRecordsSuccess"), [this](const QVariantMap &info) {
      fill(info.value(QStringLiteral("clearAllCallRecordsSuccess")).toList());
    });
    bridge_->observe(QStringLiteral("addNewCallRecord"), [this](const QVariantMap &info) {
      if (!list_)
        return;
      model_->append(info.value(QStringLiteral("addNewCallRecord")).toMap());
      fitWidth(model_->rowCount() - 1);
    });
    bridge_->observe(QStringLiteral("removeCallRecord"), [this](const QVariantMap &info) {
      if (list_)
        model_->removeAt(info.value(QStringLiteral("removeCallRecord")).toInt());
    });
    wordNowAndOnSwitch([this] {
      if (clear_)
        clear_->setText(word("Clear all"));
      if (!list_)
        return;
      model_->reword();
      fitToSample();
    });
  }

private:
  // Rows measured for the list's width at each end of a long log.
  static constexpr int kSampleRows = 32;
  // The longest number a network hands over: a plus and twenty digits.
  static constexpr int kLongestNumber = 21;

  QString text(const QVariantMap &record) const {
    const QString kind = record.value(QStringLiteral("callType")).toString();
    const QString mark = kind == QStringLiteral("missedCall")    ? word("Missed")
                         : kind == QStringLiteral("recivedCall") ? word("Received")
                                                                 : word("Dialed");
    // Two short lines rather than one long one: the list beside the log is narrow, and a date
    // cut at its end is no date.
    // A longer number (a hostile log's, of 200,000 digits) is cut short with a mark, rather than
    // make the list as wide as itself and push the log's table aside.
    QString number = record.value(QStringLiteral("mobilephone")).toString();
    if (number.size() > kLongestNumber)
      number = number.left(kLongestNumber - 1) + QChar(0x2026);
    return QStringLiteral("%1  %2\n%3  %4")
        .arg(mark, number,
             // As the log's table writes it, in the style of the window's language.
             dateText(record.value(QStringLiteral("date")).toDateTime()),
             record.value(QStringLiteral("calltime")).toString());
  }

  void fill(const QVariantList &records) {
    if (!list_)
      return;
    model_->setRecords(records);
    fitToSample();
  }

  // The width of the rows at both ends of the log stands for all of them: the rows differ only
  // in the number's length.
  void fitToSample() {
    list_->setMinimumWidth(0);
    const int rows = model_->rowCount();
    for (int row = 0; row < rows && row < kSampleRows; ++row)
      fitWidth(row);
    for (int row = std::max(kSampleRows, rows - kSampleRows); row < rows; ++row)
      fitWidth(row);
  }

  // The list is at least as wide as its widest row with the scroll bar beside it, so a long log
  // does not cut the ends of its rows (the call's length after the date).
  void fitWidth(int row) {
    int widest = 0;
    for (const QString &line : model_->textAt(row).split(QLatin1Char('\n')))
      widest = std::max(widest, list_->fontMetrics().horizontalAdvance(line));
    const int needs = widest + 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width() + 12;
    if (needs > list_->minimumWidth())
      list_->setMinimumWidth(needs);
  }

  QPointer<QListView> list_;
  RecordListModel *model_ = nullptr;
  QPointer<QPushButton> clear_;
};

#include "CallRecordBundle.moc"
