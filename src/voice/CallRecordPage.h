#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

class CallRecordModel;
class QHBoxLayout;

// The Record tab's own controls: the three kind buttons (row 0 missed, 1 received, 2 dialled),
// the log table, the action buttons and the save pop-up, and the place for the call-log
// plug-in's view. Widgets only; CallRecordController drives them.
class CallRecordPage : public QWidget {
  Q_OBJECT
public:
  explicit CallRecordPage(QWidget *parent = nullptr);

  void setBundleView(QWidget *view);
  // The text the table shows in one cell (empty outside the rows).
  QString cellText(int row, int column) const;
  int rowCount() const;
  // Sizes the number, date and duration columns to their headers, a sample of rows and the widest
  // texts they can show (`widest`, by column): a long log is not measured whole. A column of
  // `longest` grows no wider than that text, whatever the rows hold. The name column takes the
  // width left, and keeps at least the number column's widest text.
  void fitColumnsToSample(const QHash<int, QStringList> &widest = {}, const QHash<int, QString> &longest = {});
  static constexpr int kSampleRows = 64;
  static constexpr int kNameColumn = 0;
  static constexpr int kNumberColumn = 1;
  static constexpr int kDateColumn = 2;
  static constexpr int kDurationColumn = 3;

  QButtonGroup *recordAtPos = nullptr;
  QList<QPushButton *> kindButtons;
  QTableView *callRecordView = nullptr;
  CallRecordModel *model = nullptr;
  QPushButton *deleteBtn = nullptr;
  QPushButton *DialBtn = nullptr;
  QPushButton *DialVoBtn = nullptr;
  QPushButton *SMSBtn = nullptr;
  QComboBox *btnSaveNumber = nullptr;
  QPushButton *btnGoBackToCall = nullptr;
  QLineEdit *sendMessageTo = nullptr;
  QLabel *labelCallHint = nullptr;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The name column takes the table's width left beside the others, and never less than
  // `nameRoom_`.
  void fitNameColumn();
  int nameRoom_ = 0;
  QHBoxLayout *row_ = nullptr;
  QPointer<QWidget> bundleView_;
};
