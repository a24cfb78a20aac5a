// The Record tab's plug-in: the whole call log as a list, kept in step with the log's
// notifications, and a Clear all button.
#include "CallPlugIn.h"

#include <QDateTime>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

class CallRecordBundle : public CallPlugIn {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QELPlugInInterface_iid)
  Q_INTERFACES(QELPlugInInterface)
public:
  QWidget *bundleView() override {
    if (!startView(QStringLiteral("CallRecordBundleView")))
      return view_;
    list_ = new QListWidget(view_);
    list_->setObjectName(QStringLiteral("CallRecordBundleList"));
    auto *clear = new QPushButton(QStringLiteral("Clear all"), view_);
    clear->setObjectName(QStringLiteral("CallRecordBundleClear"));
    connect(clear, &QPushButton::clicked, this, [this] { bridge_->post(QStringLiteral("clearAllCallRecords")); });
    auto *layout = new QVBoxLayout(view_);
    layout->addWidget(list_, 1);
    layout->addWidget(clear);

    bridge_->observe(QStringLiteral("readCallRecords"),
                     [this](const QVariantMap &info) { fill(info.value(QStringLiteral("readCallRecords")).toList()); });
    bridge_->observe(QStringLiteral("clearAllCallRecordsSuccess"), [this](const QVariantMap &info) {
      fill(info.value(QStringLiteral("clearAllCallRecordsSuccess")).toList());
    });
    bridge_->observe(QStringLiteral("addNewCallRecord"), [this](const QVariantMap &info) {
      if (list_)
        list_->addItem(text(info.value(QStringLiteral("addNewCallRecord")).toMap()));
    });
    bridge_->observe(QStringLiteral("removeCallRecord"), [this](const QVariantMap &info) {
      const int row = info.value(QStringLiteral("removeCallRecord")).toInt();
      if (list_ && row >= 0 && row < list_->count())
        delete list_->takeItem(row);
    });
    return view_;
  }

private:
  static QString text(const QVariantMap &record) {
    const QString kind = record.value(QStringLiteral("callType")).toString();
    const QString mark = kind == QStringLiteral("missedCall")    ? QStringLiteral("Missed")
                         : kind == QStringLiteral("recivedCall") ? QStringLiteral("Received")
                                                                 : QStringLiteral("Dialed");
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

  void fill(const QVariantList &records) {
    if (!list_)
      return;
    list_->clear();
    for (const QVariant &r : records)
      list_->addItem(text(r.toMap()));
  }

  QPointer<QListWidget> list_;
};

#include "CallRecordBundle.moc"
