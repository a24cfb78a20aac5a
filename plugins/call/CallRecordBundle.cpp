// The Record tab's plug-in: the whole call log as a list, kept in step with the log's
// notifications, and a Clear all button.
#include "CallPlugIn.h"

#include <QDateTime>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

class CallRecordBundle : public CallPlugIn {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QELPlugInInterface_iid)
  Q_INTERFACES(QELPlugInInterface)
public:
  CallRecordBundle() : CallPlugIn("CallRecordBundleView") {}

protected:
  void buildView() override {
    list_ = new QListWidget(view_);
    list_->setObjectName(QStringLiteral("CallRecordBundleList"));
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
      list_->addItem(item(info.value(QStringLiteral("addNewCallRecord")).toMap()));
      fitWidth(list_->item(list_->count() - 1));
    });
    bridge_->observe(QStringLiteral("removeCallRecord"), [this](const QVariantMap &info) {
      const int row = info.value(QStringLiteral("removeCallRecord")).toInt();
      if (list_ && row >= 0 && row < list_->count())
        delete list_->takeItem(row);
    });
    wordNowAndOnSwitch([this] {
      if (clear_)
        clear_->setText(word("Clear all"));
      if (!list_)
        return;
      list_->setMinimumWidth(0);
      for (int row = 0; row < list_->count(); ++row) {
        list_->item(row)->setText(text(list_->item(row)->data(Qt::UserRole).toMap()));
        fitWidth(list_->item(row));
      }
    });
  }

private:
  QString text(const QVariantMap &record) const {
    const QString kind = record.value(QStringLiteral("callType")).toString();
    const QString mark = kind == QStringLiteral("missedCall")    ? word("Missed")
                         : kind == QStringLiteral("recivedCall") ? word("Received")
                                                                 : word("Dialed");
    // Two short lines rather than one long one: the list beside the log is narrow, and a date
    // cut at its end is no date.
    return QStringLiteral("%1  %2\n%3  %4")
        .arg(mark, record.value(QStringLiteral("mobilephone")).toString(),
             record.value(QStringLiteral("date"))
                 .toDateTime()
                 .toLocalTime()
                 .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             record.value(QStringLiteral("calltime")).toString());
  }

  // The row keeps its record, so that a language switch words it again.
  QListWidgetItem *item(const QVariantMap &record) const {
    auto *row = new QListWidgetItem(text(record));
    row->setData(Qt::UserRole, record);
    return row;
  }

  void fill(const QVariantList &records) {
    if (!list_)
      return;
    list_->clear();
    list_->setMinimumWidth(0);
    for (const QVariant &r : records) {
      list_->addItem(item(r.toMap()));
      fitWidth(list_->item(list_->count() - 1));
    }
  }

  // The list is at least as wide as its widest row with the scroll bar beside it, so a long log
  // does not cut the ends of its rows (the call's length after the date).
  void fitWidth(const QListWidgetItem *row) {
    int widest = 0;
    for (const QString &line : row->text().split(QLatin1Char('\n')))
      widest = std::max(widest, list_->fontMetrics().horizontalAdvance(line));
    const int needs = widest + 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width() + 12;
    if (needs > list_->minimumWidth())
      list_->setMinimumWidth(needs);
  }

  QPointer<QListWidget> list_;
  QPointer<QPushButton> clear_;
};

#include "CallRecordBundle.moc"
