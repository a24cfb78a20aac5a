#include "SMSPage.h"

#include "FlowRow.h"
#include "NSTableViewExt.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The message table. Its column titles are drawn without asking whether each whole column is
// selected: with every row selected, the header's question walks every row of the table for each
// title at each repaint (a million rows: a tenth of a second each time the window draws). The
// titles never show a selection (sections are not highlighted), so the header gets a selection
// model of its own over the same rows, which never holds one.
class MessageTable : public QTableView {
public:
  using QTableView::QTableView;
  // Select all is the one choice of several rows that reads them all;
  // the controller asks the table while the selection changes.
  void selectAll() override {
    setProperty(SMSPage::kSelectingAll, true);
    QTableView::selectAll();
    setProperty(SMSPage::kSelectingAll, false);
  }
  void setSelectionModel(QItemSelectionModel *selection) override {
    QTableView::setSelectionModel(selection);
    if (quiet_)
      quiet_->deleteLater();
    quiet_ = new QItemSelectionModel(selection ? selection->model() : nullptr, this);
    horizontalHeader()->setSelectionModel(quiet_);
  }

private:
  QPointer<QItemSelectionModel> quiet_;
};
} // namespace

namespace {
template <typename T> T *named(T *widget, const char *name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}
} // namespace

SMSPage::SMSPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("viewSMSTab"));
  setProperty("itemIdentifier", QStringLiteral("SMS"));
  // The skin sizes the tab view; the page's controls never widen the main window.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

  saveAtPos = named(new QListWidget(this), "matrixSMSSaveAtPos");
  msgBoxSelectAt = named(new QListWidget(this), "matrixSMSMessageBoxSelectAt");
  for (QListWidget *list : {saveAtPos, msgBoxSelectAt}) {
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMaximumWidth(150);
  }
  saveAtPos->setMaximumHeight(80);
  // The counters live on the box list's rows, so they scroll with them.
  inBoxMessageNum = named(new QLabel(msgBoxSelectAt->viewport()), "labelInboxMessageNum");
  outBoxMessageNum = named(new QLabel(msgBoxSelectAt->viewport()), "labelOutBoxMessageNum");
  draftBoxMessageNum = named(new QLabel(msgBoxSelectAt->viewport()), "labelDraftBoxMessageNum");
  for (QLabel *label : boxCounters()) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
  }
  msgBoxSelectAt->viewport()->installEventFilter(this);
  connect(msgBoxSelectAt->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeBoxCounters(); });
  auto *boxes = new QHBoxLayout;
  boxes->addWidget(msgBoxSelectAt);
  outlineSMSTree = named(new NSOutlineViewExt(this), "outlineSMSTree");
  outlineSMSTree->setHeaderHidden(true);
  outlineSMSTree->setMinimumWidth(170);
  outlineSMSTree->setMaximumWidth(220);
  outlineSMSTree->setIndentation(12);
  outlineSMSTree->setSelectionMode(QAbstractItemView::SingleSelection);
  auto *left = new QVBoxLayout;
  left->addWidget(outlineSMSTree, 2);
  left->addWidget(saveAtPos);
  left->addLayout(boxes, 1);

  SearchSMS_item = named(new QLineEdit(this), "textSearchSMS");
  SearchSMS_item->setClearButtonEnabled(true);
  smsSearchBtn_ = named(new QPushButton(this), "btnSearchMsg");
  auto *search = new QHBoxLayout;
  search->addWidget(SearchSMS_item, 1);
  search->addWidget(smsSearchBtn_);

  msgBoxList = named(new MessageTable(this), "tableMessageBoxList");
  msgBoxList->setSelectionBehavior(QAbstractItemView::SelectRows);
  msgBoxList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  msgBoxList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  msgBoxList->verticalHeader()->hide();
  msgBoxList->horizontalHeader()->setStretchLastSection(true);
  msgBoxList->horizontalHeader()->setSectionsClickable(true);
  msgBoxList->setShowGrid(false);
  msgBoxList->setAlternatingRowColors(true);
  msgBoxList->horizontalHeader()->setDefaultSectionSize(130);
  msgBoxList->horizontalHeader()->setHighlightSections(false);
  loadingBar = named(new QProgressBar(msgBoxList->viewport()), "progressSMSListLoading");
  loadingBar->setRange(0, 0);
  loadingBar->setTextVisible(false);
  loadingBar->setFixedSize(160, 14);
  loadingBar->hide();
  msgBoxList->viewport()->installEventFilter(this);
  messageText = named(new QTextBrowser(this), "tableMessageText");
  messageText->setOpenLinks(false);
  messageText->setReadOnly(true);
  auto *split = new QSplitter(Qt::Vertical, this);
  split->addWidget(msgBoxList);
  split->addWidget(messageText);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);

  callBtn = named(new QPushButton(this), "btnSMSCall");
  newMessageBtn = named(new QPushButton(this), "btnSMSNewMessage");
  replyBtn = named(new QPushButton(this), "btnSMSReply");
  forwardMessageBtn = named(new QPushButton(this), "btnSMSFowardMessage");
  deleteBtn = named(new QPushButton(this), "btnSMSDelete");
  saveToBtn = named(new QPushButton(this), "btnSMSSaveTo");
  btnMoveTo_ = named(new QPushButton(this), "btnSMSMoveTo");
  savePhonePopUp = named(new QComboBox(this), "comboSavePhonePopUp");
  btnRecover_ = named(new QPushButton(this), "btnSMSRecover");
  btnMoveToImportantBox_ = named(new QPushButton(this), "btnSMSMoveToImportantBox");
  popBtnSaveMessage_ = named(new QComboBox(this), "popBtnSaveMessage");
  // Worded anew in another language, the lists take the width of their new entries (a list
  // measured once at its first showing kept the old language's width and cut the new words).
  for (QComboBox *list : {savePhonePopUp, popBtnSaveMessage_})
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // The buttons wrap onto a second row rather than cut their titles.
  // Sized to their titles, they take at most two rows in German at the smallest window.
  auto *buttons = new FlowRow;
  buttons->setCompactButtons(true);
  for (QWidget *w : std::initializer_list<QWidget *>{newMessageBtn, replyBtn, forwardMessageBtn, callBtn, deleteBtn,
                                                     saveToBtn, btnMoveTo_, popBtnSaveMessage_, btnRecover_,
                                                     btnMoveToImportantBox_, savePhonePopUp})
    buttons->addWidget(w);

  auto *right = new QVBoxLayout;
  right->addLayout(search);
  right->addWidget(split, 1);
  right->addLayout(buttons);
  auto *layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(right, 1);
}

void SMSPage::placeBoxCounters(const QList<int> &rows) {
  counterRows_ = rows;
  placeBoxCounters();
}

void SMSPage::placeBoxCounters() {
  const QList<QLabel *> labels = boxCounters();
  for (int i = 0; i < labels.size(); ++i) {
    QLabel *label = labels.at(i);
    QListWidgetItem *item = msgBoxSelectAt->item(counterRows_.value(i, -1));
    if (!item || item->isHidden()) {
      label->hide();
      continue;
    }
    const QRect row = msgBoxSelectAt->visualItemRect(item);
    label->adjustSize();
    label->move(std::max(0, row.right() - label->width() - 2), row.top() + (row.height() - label->height()) / 2);
    label->setVisible(row.intersects(msgBoxSelectAt->viewport()->rect()));
  }
}

void SMSPage::fitListsToTheirTexts() {
  constexpr int kNarrowest = 150, kWidest = 240;
  for (QListWidget *list : {saveAtPos, msgBoxSelectAt}) {
    int text = 0;
    for (int row = 0; row < list->count(); ++row) {
      const QListWidgetItem *item = list->item(row);
      int width = list->fontMetrics().horizontalAdvance(item->text());
      // A row with a counter label keeps room for it at its right end.
      if (list == msgBoxSelectAt)
        if (QLabel *label = boxCounters().value(int(counterRows_.indexOf(row)), nullptr)) {
          label->adjustSize();
          width += label->width() + 6;
        }
      text = std::max(text, width);
    }
    // Room for a scroll bar, which a short list may need when its rows outgrow it.
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int need = text + 2 * list->frameWidth() + 2 * list->spacing() + 12 + scrollBar;
    list->setMinimumWidth(std::min(need, kWidest));
    list->setMaximumWidth(std::max(kNarrowest, std::min(need, kWidest)));
  }
}

void SMSPage::fitColumns(const QMap<int, QStringList> &samples, int stretchColumn) {
  QHeaderView *header = msgBoxList->horizontalHeader();
  if (!header->model() || stretchColumn < 0)
    return;
  const QFontMetrics titles(header->font());
  // A bold (unread) row's texts are wider than a plain one's.
  QFont boldFont = msgBoxList->font();
  boldFont.setBold(true);
  const QFontMetrics bold(boldFont);
  // The cell's margins; the title has its sort mark beside it.
  const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, msgBoxList) + 12;
  const int mark = style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
  QMap<int, int> widths;
  for (auto it = samples.cbegin(); it != samples.cend(); ++it) {
    if (it.key() == stretchColumn)
      continue;
    int width = titles.horizontalAdvance(header->model()->headerData(it.key(), Qt::Horizontal).toString()) + mark;
    for (const QString &text : it.value())
      width = std::max(width, bold.horizontalAdvance(text));
    widths.insert(it.key(), width + margin);
  }
  if (widths == columnWidths_ && header->sectionResizeMode(stretchColumn) == QHeaderView::Stretch)
    return;
  columnWidths_ = widths;
  // The last column no longer takes the rest: the measured columns keep their widths, the
  // stretching one takes what is left.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
  for (auto it = widths.cbegin(); it != widths.cend(); ++it)
    header->resizeSection(it.key(), it.value());
}

void SMSPage::setLoading(bool loading) {
  loadingBar->setVisible(loading);
  if (loading)
    placeLoadingBar();
}

void SMSPage::placeLoadingBar() {
  const QRect area = msgBoxList->viewport()->rect();
  loadingBar->move(area.center() - QPoint(loadingBar->width() / 2, loadingBar->height() / 2));
}

bool SMSPage::eventFilter(QObject *watched, QEvent *event) {
  if (watched == msgBoxSelectAt->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    placeBoxCounters();
  if (watched == msgBoxList->viewport() && event->type() == QEvent::Resize)
    placeLoadingBar();
  return QWidget::eventFilter(watched, event);
}
