#include "CallRecordPage.h"

#include "CallRecordModel.h"
#include "FlowRow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>

CallRecordPage::CallRecordPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Record"));
  setProperty("itemIdentifier", QStringLiteral("Record"));
  const auto button = [this](const char *name) {
    auto *b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  recordAtPos = new QButtonGroup(this);
  recordAtPos->setExclusive(true);
  auto *kinds = new QHBoxLayout;
  for (const char *name : {"btnMissedCalls", "btnReceivedCalls", "btnDialedCalls"}) {
    QPushButton *b = button(name);
    b->setCheckable(true);
    recordAtPos->addButton(b, int(kindButtons.size()));
    kindButtons << b;
    kinds->addWidget(b);
  }
  kinds->addStretch(1);
  model = new CallRecordModel(4, this);
  callRecordView = new QTableView(this);
  callRecordView->setObjectName(QStringLiteral("callRecordView"));
  callRecordView->setModel(model);
  callRecordView->setSelectionBehavior(QAbstractItemView::SelectRows);
  callRecordView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  callRecordView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Measuring every row at each change grows with the square of a long log: the number, date and
  // duration columns are sized once per list (and wording) from a sample and their widest texts;
  // the name takes what is left, so that the columns fit the table at the window's default size
  // and no column runs behind a sideways scroll bar. Halving the rest between name and number cut
  // a long international number by a pixel or two whenever the desktop left the table a little
  // narrower, and a number read with its last digit cut is a wrong number.
  QHeaderView *header = callRecordView->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Fixed);
  callRecordView->viewport()->installEventFilter(this);
  header->setResizeContentsPrecision(kSampleRows);
  callRecordView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  callRecordView->setWordWrap(false);
  callRecordView->verticalHeader()->hide();
  deleteBtn = button("btnDeleteBtn");
  DialBtn = button("btnDialBtn");
  DialVoBtn = button("btnDialVoBtn");
  SMSBtn = button("btnSMSBtn");
  btnSaveNumber = new QComboBox(this);
  btnSaveNumber->setObjectName(QStringLiteral("btnSaveNumber"));
  // Its title is worded after the page is first shown (and again at a language switch): the box
  // follows it rather than keeping the width of its first text.
  btnSaveNumber->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  btnGoBackToCall = button("btnGoBackToCall");
  sendMessageTo = new QLineEdit(this);
  sendMessageTo->setObjectName(QStringLiteral("sendMessageTo"));
  sendMessageTo->hide();
  labelCallHint = new QLabel(QStringLiteral(" "), this);
  labelCallHint->setObjectName(QStringLiteral("labelCallHint"));
  labelCallHint->hide();
  // The buttons wrap onto a second row rather than squeeze a title: beside the side list at the
  // smallest window a German or longer wording does not hold them in one row, and a squeezed
  // "Nummer speichern" read "Nummer spei".
  auto *buttons = new FlowRow;
  buttons->setCompactButtons(true);
  for (QWidget *w :
       std::initializer_list<QWidget *>{DialBtn, DialVoBtn, SMSBtn, deleteBtn, btnSaveNumber, btnGoBackToCall})
    buttons->addWidget(w);
  auto *own = new QVBoxLayout;
  own->addLayout(kinds);
  own->addWidget(callRecordView, 1);
  own->addLayout(buttons);
  row_ = new QHBoxLayout(this);
  // The log and its row of buttons take five parts of the width, the side list (two short lines
  // an entry) two.
  row_->addLayout(own, 5);
}

void CallRecordPage::setBundleView(QWidget *view) {
  if (!view || view == bundleView_)
    return;
  bundleView_ = view;
  row_->addWidget(view, 2);
  view->show(); // a tab page that was never current is still hidden
}

QString CallRecordPage::cellText(int row, int column) const {
  return model->index(row, column).data().toString();
}

int CallRecordPage::rowCount() const {
  return model->rowCount();
}

void CallRecordPage::fitColumnsToSample(const QHash<int, QStringList> &widest, const QHash<int, QString> &longest) {
  // The header's precision bounds the rows measured (the header's own text among them); a cell
  // draws its text inside a focus frame's margin on each side.
  const QFontMetrics metrics(callRecordView->font());
  const int margin =
      2 * (callRecordView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, callRecordView) + 1);
  int wholeNumber = 0;
  for (int column : {int(kNumberColumn), int(kDateColumn), int(kDurationColumn)}) {
    if (column >= model->columnCount())
      continue;
    callRecordView->resizeColumnToContents(column);
    int width = callRecordView->columnWidth(column);
    // A hostile log (a number of 200,000 digits) would widen the column past the window: a text
    // longer than the longest the column is meant for is elided in the cell instead.
    if (longest.contains(column))
      width = qMin(width, metrics.horizontalAdvance(longest.value(column)) + margin);
    int needed = 0;
    for (const QString &text : widest.value(column))
      needed = qMax(needed, metrics.horizontalAdvance(text) + margin);
    width = qMax(width, needed);
    if (column == kNumberColumn)
      wholeNumber = width;
    callRecordView->setColumnWidth(column, width);
  }
  // The name, which takes the rest, never goes below its own header's text, nor below the number
  // column: an unknown caller's name is the number. In a language of long words the table scrolls
  // rather than cut a header or a number.
  QHeaderView *header = callRecordView->horizontalHeader();
  const QFontMetrics headerMetrics(header->font());
  if (kNameColumn < model->columnCount()) {
    const QString title = model->headerData(kNameColumn, Qt::Horizontal, Qt::DisplayRole).toString();
    nameRoom_ =
        qMax(qMax(header->sectionSizeHint(kNameColumn), headerMetrics.horizontalAdvance(title) + 2 * margin + 4),
             wholeNumber);
    fitNameColumn();
  }
}

void CallRecordPage::fitNameColumn() {
  if (kNameColumn >= model->columnCount())
    return;
  int others = 0;
  for (int column = 0; column < model->columnCount(); ++column)
    if (column != kNameColumn)
      others += callRecordView->columnWidth(column);
  callRecordView->setColumnWidth(kNameColumn, qMax(nameRoom_, callRecordView->viewport()->width() - others));
}

bool CallRecordPage::eventFilter(QObject *watched, QEvent *event) {
  if (watched == callRecordView->viewport() && event->type() == QEvent::Resize)
    fitNameColumn();
  return QWidget::eventFilter(watched, event);
}
