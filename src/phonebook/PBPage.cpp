/*
 * Builds the phonebook tab and connects it to a PBController: widgets forward the user's actions
 * to the controller, and the controller calls back through the page (controlsChanged,
 * reloadGroupTable, reloadContactTableAndDeselect and the like) once the constructor has
 * registered it with setPage. The reloading_ flag is raised while the page refills its own
 * widgets, so the signals that refill emits are not sent back to the controller as user choices.
 * An optional PBSource adds an outline tree that takes the group table's place, and the page
 * deletes that source when it goes. While the page is visible, a timer polls the memory card's
 * mount state and adds or removes the card's store in the store list.
 */
#include "PBPage.h"

#include "ConfigService.h"
#include "FilePanels.h"
#include "ModalQuestions.h"
#include "NodeOutlineModel.h"
#include "OwnedDialog.h"
#include "PBContactDialog.h"
#include "PBContactTableModel.h"
#include "PBController.h"
#include "PBGroupNames.h"
#include "PBSource.h"
#include "PBTypes.h"
#include "TcardVolume.h"
#include "UpdatePhonebookWindow.h"
#include "WordGlobe.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using WordGlobe::word;

// The table starts with no rows; callers set the row count. Rows are selected whole, cells are
// read-only unless the caller sets edit triggers, and the last column takes the spare width.
QTableWidget *makeTable(QWidget *parent, const char *name, int columns) {
  auto *t = new QTableWidget(0, columns, parent);
  t->setObjectName(QLatin1String(name));
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->horizontalHeader()->setStretchLastSection(true);
  t->verticalHeader()->hide();
  return t;
}

// The title is a word key, so updateWording can reset it in a new language with the same key.
QPushButton *makeButton(QWidget *parent, const char *name, const char *key) {
  auto *b = new QPushButton(word(key), parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// A menu button's title and its arrow each get their room, with a gap between them.
void fitMenuButton(QToolButton *b) {
  // Minimum width is the title's advance plus the style's indicator width plus 24 pixels: a
  // 60-pixel title with a 12-pixel arrow gives 96. It is called again after a language switch,
  // since the title's width changes with it.
  const int arrow = b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, b);
  b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + arrow + 24);
}

// InstantPopup makes the whole button open the menu; unlike the call button, it has no click
// action of its own.
QToolButton *makeMenuButton(QWidget *parent, const char *name, const char *key, QMenu *menu) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(word(key));
  b->setMenu(menu);
  b->setPopupMode(QToolButton::InstantPopup);
  fitMenuButton(b);
  return b;
}
// Names and numbers get the width of a long formatted sample, so a contact's number shows whole
// (an international number has at most 15 digits after its plus); every column fits its worded
// title. Measured from samples, not the contents, so a large book costs nothing; the last
// column takes what room is left.
const QHash<QString, QString> &contactSamples() {
  // Built once, on the first call. Keys with no entry give an empty sample through value(), and
  // such columns are sized by their title alone.
  static const QHash<QString, QString> samples = {{PBKey::kUserName, QStringLiteral("Maximiliane Oberhauser")},
                                                  {PBKey::kMobilePhone, QStringLiteral("+491709876543210")},
                                                  {PBKey::kHomePhone, QStringLiteral("+491709876543210")},
                                                  {PBKey::kOfficePhone, QStringLiteral("+491709876543210")},
                                                  {PBKey::kEmail, QStringLiteral("max.mustermann@example.com")}};
  return samples;
}

// Each column gets the largest of 80 pixels, its title plus 24, and its sample plus 16. For
// example, a 50-pixel title and a 150-pixel sample give 166. A column with no sample gets max(80,
// title + 24).
void fitContactColumns(QTableView *table, const PBContactTableModel *model) {
  const QHash<QString, QString> &samples = contactSamples();
  QHeaderView *header = table->horizontalHeader();
  const QFontMetrics cell(table->font());
  const QFontMetrics title(header->font());
  for (int column = 0; column < model->columnCount(); ++column) {
    const QString heading = model->headerData(column, Qt::Horizontal).toString();
    // columns() maps a column index to its record key; an index past its end yields an empty key
    // and so an empty sample.
    const QString sample = samples.value(model->columns().value(column));
    const int width = std::max(
        {80, title.horizontalAdvance(heading) + 24, sample.isEmpty() ? 0 : cell.horizontalAdvance(sample) + 16});
    header->resizeSection(column, width);
  }
}
} // namespace

// controller may be null, and most handlers check it. source is optional; when given, the page
// owns it and deletes it in the destructor.
PBPage::PBPage(PBController *controller, QWidget *parent, PBSource *source)
    : QWidget(parent), controller_(controller), source_(source) {
  setObjectName(QStringLiteral("Phonebook"));
  // The controllers look the tab up by this identifier when they wake.
  setProperty("itemIdentifier", QStringLiteral("Phonebook"));
  // Each entry carries its store tag (kSaveInPC and the others) as item data; selection is matched
  // through that tag, not through the row index.
  savePosition = new QComboBox(this);
  savePosition->setObjectName(QStringLiteral("savePosition"));
  // A store offered later (the memory card's, once a card is in) or renamed by a language
  // switch is shown whole: the list's width follows its names, not the ones of its first show.
  savePosition->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  searchField = new QLineEdit(this);
  searchField->setObjectName(QStringLiteral("searchField"));
  searchField->setPlaceholderText(word("Search"));
  labelCapacity = new QLabel(this);
  labelCapacity->setObjectName(QStringLiteral("labelCapacity"));
  groupTable = makeTable(this, "groupTable", 1);
  groupTable->setHorizontalHeaderLabels({word("Group")});
  groupTable->setSelectionMode(QAbstractItemView::SingleSelection);
  // Unlike the other tables, group names can be edited in place; an edit reaches the controller
  // through the itemChanged handler below.
  groupTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  contactTable = new QTableView(this);
  contactTable->setObjectName(QStringLiteral("contactTable"));
  contactModel_ = new PBContactTableModel(controller_, contactTable);
  contactTable->setModel(contactModel_);
  contactTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  contactTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  contactTable->verticalHeader()->hide();
  contactTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Qt's own sorting stays off: a header click goes to the controller, which orders the rows
  // itself.
  contactTable->setSortingEnabled(false);
  contactTable->horizontalHeader()->setSectionsClickable(true);
  contactTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  contactTable->horizontalHeader()->setStretchLastSection(true);
  // The columns change with the configuration and their titles with the language.
  const auto fit = [this] { fitContactColumns(contactTable, contactModel_); };
  connect(contactModel_, &QAbstractItemModel::modelReset, this, fit);
  connect(contactModel_, &QAbstractItemModel::headerDataChanged, this, fit);
  // Sizes the columns once now, before the model has sent any reset.
  fit();
  details = new QTextEdit(this);
  details->setObjectName(QStringLiteral("details"));
  details->setReadOnly(true);
  details->setLineWrapMode(QTextEdit::NoWrap);
  // Beside the contact table, where the page has height to spare: a column of short lines.
  fitDetailsWidth();
  // The width depends on which columns the store shows, so it is refitted whenever the columns or
  // their titles change.
  connect(contactModel_, &QAbstractItemModel::modelReset, this, [this] { fitDetailsWidth(); });
  connect(contactModel_, &QAbstractItemModel::headerDataChanged, this, [this] { fitDetailsWidth(); });
  btnAddGroup = makeButton(this, "btnAddGroup", "New Group");
  btnDeleteGroup = makeButton(this, "btnDeleteGroup", "Delete Group");
  btnEditGroup = makeButton(this, "btnEditGroup", "EditGroup");
  btnNew = makeButton(this, "btnPBNew", "New");
  btnEdit = makeButton(this, "btnPBEdit", "Edit");
  btnDelete = makeButton(this, "btnPBDelete", "Delete");
  callMenu_ = new QMenu(this);
  btnCall = new QToolButton(this);
  btnCall->setObjectName(QStringLiteral("btnPBCall"));
  btnCall->setText(word("Call"));
  btnCall->setMenu(callMenu_);
  // A click on the button's face calls the controller's call(); its arrow opens callMenu_ with the
  // titles from controls().callMenu.
  btnCall->setPopupMode(QToolButton::MenuButtonPopup);
  btnSms = makeButton(this, "btnPBSMS", "SMS");
  btnSaveAs = makeButton(this, "btnPBSaveAs", "Save As");
  copyMenu_ = new QMenu(this);
  moveMenu_ = new QMenu(this);
  btnCopyTo = makeMenuButton(this, "btnPBCopyTo", "CopyTo:", copyMenu_);
  btnMoveTo = makeMenuButton(this, "btnPBMoveTo", "MoveTo:", moveMenu_);
  progress = new QProgressBar(this);
  progress->setObjectName(QStringLiteral("progress"));
  // The controller's progressValue is read against this 0–20 range.
  progress->setRange(0, 20);
  progress->setTextVisible(false);
  progress->setMaximumWidth(120);
  progress->hide();
  btnExport = makeButton(this, "btnPBExport", "Export");
  btnImport = makeButton(this, "btnPBImport", "Import");
  btnUpdate = makeButton(this, "btnPBUpdate", "Update Contacts");
  btnRestore = makeButton(this, "btnPBRestore", "Undo");
  btnSearch = new QToolButton(this);
  btnSearch->setObjectName(QStringLiteral("btnPBSearch"));
  btnSearch->setText(word("Search"));
  btnGo = makeButton(this, "btnPBGo", "Go");
  // The search bar shows once its toggle is first clicked.
  searchField->hide();
  btnGo->hide();
  // Shown, updated and closed only through showUpdateWindow, driven by the controller's controls.
  updateWindow = new UpdatePhonebookWindow(this);

  auto *top = new QHBoxLayout;
  top->addWidget(savePosition);
  top->addWidget(btnSearch);
  top->addWidget(searchField, 1);
  top->addWidget(btnGo);
  top->addStretch(0);
  top->addWidget(labelCapacity);
  auto *tables = new QHBoxLayout;
  // With a source, its node tree is shown, and the group table stays hidden (see reloadGroupTable
  // and controlsChanged).
  if (source_) {
    tree = new QTreeView(this);
    tree->setObjectName(QStringLiteral("tree"));
    treeModel_ = new NodeOutlineModel(source_->root(), {QStringLiteral("Attribute")}, tree);
    tree->setModel(treeModel_);
    tree->setHeaderHidden(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    NodeOutlineModel::keepExpanded(tree);
    tables->addWidget(tree, 1);
    // The source calls this when its nodes change; the model is rebuilt, and the tree is opened
    // fully again because a rebuilt model starts collapsed.
    source_->onReload = [this] {
      treeModel_->reloadData();
      tree->expandAll();
    };
  }
  // The group list and the contact table share the width 1:4; the details pane keeps the fixed
  // width set by fitDetailsWidth.
  tables->addWidget(groupTable, 1);
  tables->addWidget(contactTable, 4);
  tables->addWidget(details);
  // Two rows of commands: the groups and the stores on the first, the contacts on the second.
  auto *groupRow = new QHBoxLayout;
  for (QWidget *w : std::initializer_list<QWidget *>{btnAddGroup, btnDeleteGroup, btnEditGroup})
    groupRow->addWidget(w);
  groupRow->addStretch(1);
  for (QWidget *w : std::initializer_list<QWidget *>{btnCopyTo, btnMoveTo, btnSaveAs})
    groupRow->addWidget(w);
  // Contacts in and out of files.
  auto *fileRow = new QHBoxLayout;
  for (QWidget *w : std::initializer_list<QWidget *>{btnExport, btnImport, btnUpdate, btnRestore})
    fileRow->addWidget(w);
  fileRow->addStretch(1);
  auto *contactRow = new QHBoxLayout;
  for (QWidget *w : std::initializer_list<QWidget *>{btnNew, btnEdit, btnDelete, btnCall, btnSms})
    contactRow->addWidget(w);
  contactRow->addStretch(1);
  contactRow->addWidget(progress);
  // Top to bottom: search/store bar, tables, group/store commands, contact commands, file
  // commands.
  auto *all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(tables, 1);
  all->addLayout(groupRow);
  all->addLayout(contactRow);
  all->addLayout(fileRow);

  // A card taken out of (or put into) the modem tells nobody: while the page shows, it looks.
  cardTimer_ = new QTimer(this);
  // Started in showEvent and stopped in hideEvent, so polling runs only while the tab is visible.
  cardTimer_->setInterval(kCardCheckMs);
  connect(cardTimer_, &QTimer::timeout, this, [this] { checkCardMount(); });
  // Records the current state, so the first poll reacts only to a real change.
  cardMounted_ = !getTcardVolume().isEmpty();
  // Filled before its signal is connected, and under reloading_, so the first fill is not reported
  // to the controller as a choice.
  initSelectSavePosControl();
  connect(savePosition, &QComboBox::currentIndexChanged, this, [this] {
    if (controller_ && !reloading_)
      controller_->selectSavePos(selectedSavePos());
  });
  // currentCellChanged reports -1 when the table loses its current cell; that is not passed on.
  connect(groupTable, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (controller_ && !reloading_ && row >= 0)
      controller_->groupSelectionChanged(row);
  });
  // A click on the group already chosen (a reload chose it, no click did) gives it its commands
  // as a click on another group does.
  connect(groupTable, &QTableWidget::cellClicked, this, [this](int row) {
    // Forwards only while the delete-group command is still off, that is, while the selected group
    // has not yet been given its commands; otherwise currentCellChanged has already reported the
    // row.
    if (controller_ && !reloading_ && row >= 0 && !controller_->controls().deleteGroup)
      controller_->groupSelectionChanged(row);
  });
  // setItem during a reload also emits itemChanged, which reloading_ screens out. A rename the
  // controller refuses is undone by redrawing the table from stored names.
  connect(groupTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    if (!controller_ || reloading_)
      return;
    // A name the checks refuse goes back to the stored one.
    if (!controller_->renameGroup(item->row(), item->text()))
      reloadGroupTable();
  });
  connect(contactTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { contactSelectionChanged(); });
  // Clicking the sorted column again flips its order; a new column starts ascending. Name →
  // ascending, Name again → descending, then E-mail → ascending.
  connect(contactTable->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (!controller_)
      return;
    // An index past the controller's column list gives an empty key, which still becomes the sort
    // key.
    const QString key = controller_->userTableViewColumns().value(column);
    sortAscending_ = key == sortKey_ ? !sortAscending_ : true;
    sortKey_ = key;
    controller_->sortContactsByColumn(key, sortAscending_);
  });
  connect(searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
    if (controller_ && !reloading_)
      controller_->searchUser(text);
  });
  // The buttons forward straight to the controller's commands.
  connect(btnAddGroup, &QPushButton::clicked, this, [this] { controller_->addGroupCommand(); });
  connect(btnDeleteGroup, &QPushButton::clicked, this, [this] { controller_->deleteGroup(); });
  connect(btnEditGroup, &QPushButton::clicked, this, [this] { renameGroup(); });
  connect(btnNew, &QPushButton::clicked, this, [this] { newContact(); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { editContact(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { deleteSelectedContacts(); });
  connect(contactTable, &QTableView::doubleClicked, this, [this] { editContact(); });
  connect(btnCall, &QToolButton::clicked, this, [this] { controller_->call(); });
  connect(btnSms, &QPushButton::clicked, this, [this] { controller_->sendSMS(); });
  connect(btnSaveAs, &QPushButton::clicked, this, [this] { saveAs(); });
  connect(btnExport, &QPushButton::clicked, this, [this] { controller_->exportPhoneBook(); });
  connect(btnImport, &QPushButton::clicked, this, [this] { controller_->importPhoneBook(); });
  connect(btnUpdate, &QPushButton::clicked, this, [this] { controller_->updatePhonebook(); });
  connect(btnRestore, &QPushButton::clicked, this, [this] { controller_->restorePhonebook(); });
  connect(btnSearch, &QToolButton::clicked, this, [this] { controller_->showOrHideSearchbar(); });
  connect(btnGo, &QPushButton::clicked, this, [this] { searchUser(); });
  // finished fires however the window closes; the controller is told only if it still counts the
  // window as shown.
  connect(updateWindow, &QDialog::finished, this, [this] {
    if (controller_ && controller_->controls().updateWindowShown)
      controller_->updateWindowOk();
  });
  // Each action's data holds the destination as stored (set in controlsChanged), not its
  // translated title.
  connect(copyMenu_, &QMenu::triggered, this, [this](QAction *a) { controller_->move(a->data().toString()); });
  connect(moveMenu_, &QMenu::triggered, this,
          [this](QAction *a) { controller_->moveAndDelcont(a->data().toString()); });
  // The call menu is identified by title text; its actions carry no data.
  connect(callMenu_, &QMenu::triggered, this, [this](QAction *a) { controller_->clickMenuItemToCall(a->text()); });
  if (tree) {
    // nodeOf returns a const node, while the source takes a mutable one.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
      if (index.isValid())
        source_->outlineSelectionChanged(const_cast<Node *>(treeModel_->nodeOf(index)));
    });
    // Entries are the group SMS command followed by the source's items for the clicked node; those
    // items are all enabled or all disabled together. The chosen title is compared with PBSource's
    // constants, and any other title means rename.
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
      const Node *clicked = treeModel_->nodeOf(tree->indexAt(at));
      if (!tree->indexAt(at).isValid())
        return;
      QMenu menu(this);
      menu.addAction(word("SMS"), this, [this] { controller_->sendSMSToOneGroup(); });
      for (const QString &title : source_->nodeMenuItems(clicked)) {
        QAction *a = menu.addAction(title);
        a->setEnabled(source_->nodeMenuItemsEnabled(clicked));
        connect(a, &QAction::triggered, this, [this, title] {
          if (title == PBSource::kNewGroup)
            controller_->addGroupCommand();
          else if (title == PBSource::kDeleteGroup)
            controller_->deleteGroup();
          else
            renameGroup();
        });
      }
      // exec blocks until the menu closes, so the menu can live on the stack.
      menu.exec(tree->viewport()->mapToGlobal(at));
    });
  }
  // The page is registered first, so the controller's calls to the page during its setup land
  // here.
  if (controller_) {
    controller_->setPage(this);
    controller_->setSource(source_);
    controller_->initialNodeOfPc();
    controller_->SetConpacityShow();
    controller_->setMoveMenu();
  }
  // Columns, then groups, then contacts, and controlsChanged last, which reads the state the
  // reloads left.
  reloadColumns();
  reloadGroupTable();
  reloadContactTableAndDeselect();
  controlsChanged();
}

// Detaches from the controller so it stops calling the page, then deletes the owned source; delete
// on null does nothing.
PBPage::~PBPage() {
  if (controller_) {
    controller_->setPage(nullptr);
    controller_->setSource(nullptr);
  }
  delete source_;
}

// Rebuilds the store list and keeps the previous choice by tag. If that tag is gone (the SD card
// store after a card is removed), findData returns -1 and the PC entry (index 0) is chosen
// instead. reloading_ keeps these index changes from reaching the controller.
void PBPage::initSelectSavePosControl() {
  reloading_ = true;
  // Read before clear(), which resets the current index.
  const int shown = selectedSavePos();
  savePosition->clear();
  savePosition->addItem(word("PC"), int(kSaveInPC));
  savePosition->addItem(word("(U)SIM"), int(kSaveInSIM));
  if (controller_ && controller_->hasMePosition())
    savePosition->addItem(word("Data Card"), int(kSaveInME));
  if (cardStoreOffered())
    savePosition->addItem(word("SD Card"), int(kSaveInTCard));
  const int i = savePosition->findData(shown);
  savePosition->setCurrentIndex(i >= 0 ? i : 0);
  reloading_ = false;
}

bool PBPage::cardStoreOffered() const {
  // The memory card's store exists only while a card is there and its phonebook could be opened.
  return controller_ && controller_->getPhonebookSettingBoolValue(QStringLiteral("IsShowTCard")) &&
         controller_->tcardInitFinished();
}

// Returns early when the list already matches: the card entry is present exactly when the card
// store is offered. Otherwise the list is rebuilt.
void PBPage::syncCardStore() {
  if (!controller_ || (savePosition->findData(int(kSaveInTCard)) >= 0) == cardStoreOffered())
    return;
  // Read before the rebuild, because the rebuild quietly falls back to PC.
  const bool cardShown = selectedSavePos() == kSaveInTCard;
  initSelectSavePosControl();
  // The card went while its store was shown: the PC store takes its place.
  if (cardShown && controller_->lastSelectSavePos() == kSaveInTCard)
    controller_->selectSavePos(kSaveInPC);
}

// Polls only when the phonebook setting enables the card. The controller hears of the change
// first, so its tcardInitFinished is current when syncCardStore asks whether to offer the card.
void PBPage::checkCardMount() {
  if (!controller_ || !controller_->getPhonebookSettingBoolValue(QStringLiteral("IsShowTCard")))
    return;
  const bool mounted = !getTcardVolume().isEmpty();
  if (mounted == cardMounted_)
    return;
  cardMounted_ = mounted;
  controller_->tcardMountChanged();
  syncCardStore();
}

void PBPage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Checked at once on show, so a card change made while the page was hidden is seen without
  // waiting a full interval.
  checkCardMount();
  cardTimer_->start();
}

void PBPage::hideEvent(QHideEvent *event) {
  cardTimer_->stop();
  QWidget::hideEvent(event);
}

// One row per group the controller shows. getPCUserByIndex(g, -1) returns the group's header
// record; reserved groups are made read-only. The controller's current group is selected again
// under reloading_, so no selection signal goes back.
void PBPage::reloadGroupTable() {
  if (!controller_)
    return;
  reloading_ = true;
  const bool pc = controller_->lastSelectSavePos() == kSaveInPC;
  // The table shows only for the PC store and only when no outline tree replaces it; for other
  // stores it is also disabled.
  groupTable->setVisible(pc && !tree);
  groupTable->setEnabled(pc);
  const int count = controller_->shownGroupCount();
  groupTable->setRowCount(count);
  for (int g = 0; g < count; ++g) {
    const PBContactRecord header = controller_->getPCUserByIndex(g, -1);
    auto *item = new QTableWidgetItem(PBGroupNames::shown(header.value(PBKey::kGroupName).toString()));
    if (header.value(PBKey::kReservedGroup).toBool())
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    groupTable->setItem(g, 0, item);
  }
  const int current = controller_->currentGroupIndex();
  // Guards against a stale index after the group count shrinks.
  if (current >= 0 && current < count)
    groupTable->selectRow(current);
  reloading_ = false;
}

// Returns -1 when the table is hidden or has no selection model, and also unless exactly one row
// is selected.
int PBPage::highlightedGroupRow() const {
  if (!groupTable || !groupTable->isVisibleTo(this) || !groupTable->selectionModel())
    return -1;
  const QModelIndexList rows = groupTable->selectionModel()->selectedRows();
  return rows.size() == 1 ? rows.first().row() : -1;
}

void PBPage::selectGroupRow(int row) {
  if (row < 0) {
    groupTable->clearSelection();
    return;
  }
  // Moving the current cell emits currentCellChanged, which tells the controller unless a reload
  // is running.
  groupTable->setCurrentCell(row, 0);
}

void PBPage::reloadColumns() {
  // Column widths follow from the modelReset connections made in the constructor.
  reloadContactTableAndDeselect();
}

void PBPage::reloadContactTableAndDeselect() {
  if (!controller_)
    return;
  reloading_ = true;
  // Cleared under reloading_, so the controller does not see an empty selection from a reload.
  contactTable->clearSelection();
  contactModel_->reload();
  reloading_ = false;
}

void PBPage::setConpacityShow() {
  if (controller_)
    labelCapacity->setText(controller_->controls().capacity);
}

// The card entry's enabled state follows the PC flag. syncCardStore runs first, so the card entry
// is present or absent before states are set. Entry states are set through the combo's
// QStandardItemModel, and the whole list is enabled or disabled with the PC flag.
void PBPage::setSavePosEnabled(bool pc, bool sim, bool me) {
  syncCardStore();
  auto *model = qobject_cast<QStandardItemModel *>(savePosition->model());
  if (!model)
    return;
  for (int i = 0; i < savePosition->count(); ++i) {
    const int tag = savePosition->itemData(i).toInt();
    const bool on = tag == kSaveInPC ? pc : tag == kSaveInSIM ? sim : tag == kSaveInME ? me : pc;
    if (QStandardItem *item = model->item(i))
      item->setEnabled(on);
  }
  savePosition->setEnabled(pc);
}

int PBPage::selectedSavePos() const {
  // -1 when the list is empty.
  return savePosition->currentIndex() < 0 ? -1 : savePosition->currentData().toInt();
}

// A real index change emits currentIndexChanged, and the controller then selects that store;
// choosing the entry already shown emits nothing.
void PBPage::showStore(int savePos) {
  const int i = savePosition->findData(savePos);
  if (i >= 0 && i != savePosition->currentIndex())
    savePosition->setCurrentIndex(i);
}

QString PBPage::searchFieldText() const {
  return searchField->text();
}

void PBPage::searchUser() {
  if (controller_)
    controller_->searchUser(searchField->text());
}

void PBPage::clearSearchField() {
  // The text is cleared without the textChanged handler starting a search.
  reloading_ = true;
  searchField->clear();
  reloading_ = false;
}

// Row numbers are view rows; the controller maps them to its records.
void PBPage::contactSelectionChanged() {
  if (!controller_ || reloading_)
    return;
  QList<int> rows;
  for (const QModelIndex &i : contactTable->selectionModel()->selectedRows())
    rows << i.row();
  controller_->contactSelectionChanged(rows);
}

// Applies the controller's controls snapshot to every widget. lockedAway hides the tables and
// disables the page. Outside the PC store the group buttons are hidden, and the contact buttons
// follow the group-level permissions.
void PBPage::controlsChanged() {
  if (!controller_)
    return;
  syncCardStore();
  const PBPageControls &c = controller_->controls();
  const bool pc = controller_->lastSelectSavePos() == kSaveInPC;
  // tree is null without a source, hence the check.
  for (QWidget *w : std::initializer_list<QWidget *>{contactTable, details, labelCapacity, tree})
    if (w)
      w->setVisible(!c.lockedAway);
  // The PC's groups belong to the PC's view only: the SIM and the device memory have none.
  groupTable->setVisible(!c.lockedAway && pc && !tree);
  setEnabled(!c.lockedAway);
  for (QWidget *w : {btnAddGroup, btnDeleteGroup, btnEditGroup})
    w->setVisible(pc);
  btnAddGroup->setEnabled(c.addGroup);
  btnDeleteGroup->setEnabled(c.deleteGroup);
  btnEditGroup->setEnabled(c.deleteGroup);
  // In the SIM and device-memory views the group-level commands act on contacts.
  btnNew->setEnabled(pc ? c.addUser : c.addGroup);
  btnDelete->setEnabled(pc ? c.deleteUser : c.deleteGroup);
  btnEdit->setEnabled(pc ? c.editUser : c.editGroup);
  btnCall->setEnabled(c.call);
  btnSms->setEnabled(c.sms);
  const int pos = controller_->lastSelectSavePos();
  btnSaveAs->setEnabled(pos == kSaveInPC || pos == kSaveInSIM);
  // Both menus list the same destinations. value(i) yields false when moveMenuEnabled is shorter,
  // so any extra entries are disabled.
  for (QMenu *menu : {copyMenu_, moveMenu_}) {
    menu->clear();
    for (int i = 0; i < c.moveMenu.size(); ++i) {
      // Shown in the current language; the destination is named as the file names it.
      QAction *action = menu->addAction(PBGroupNames::shown(c.moveMenu.at(i)));
      action->setData(c.moveMenu.at(i));
      action->setEnabled(c.moveMenuEnabled.value(i));
    }
  }
  btnCopyTo->setEnabled(c.copyMenus && !c.moveMenu.isEmpty());
  btnMoveTo->setEnabled(c.copyMenus && !c.moveMenu.isEmpty());
  callMenu_->clear();
  for (const QString &title : c.callMenu)
    callMenu_->addAction(title);
  labelCapacity->setText(c.capacity);
  // The text ends its lines with "\r\n"; shown, a line is a line.
  QString text = c.details;
  // With no contact chosen the pane says so in the current words, also before the controller
  // has told it anything (it tells only once a selection changes).
  if (text.isEmpty() && !contactTable->selectionModel()->hasSelection())
    text = word("There is not contact selected");
  // "Name: A\r\n\r\n" becomes "Name: A": line ends are normalised and the trailing empty lines
  // dropped.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  while (text.endsWith(QLatin1Char('\n')))
    text.chop(1);
  // Reset only when the text differs, so a repeated call leaves the scroll position alone.
  if (details->toPlainText() != text)
    details->setPlainText(text);
  fitDetails();
  progress->setVisible(c.progressVisible);
  progress->setValue(int(c.progressValue));
  // Import, update and undo need the PC or SIM store and no running batch. Export depends instead
  // on copyMenus.
  const bool fileStore = (pos == kSaveInPC || pos == kSaveInSIM) && !controller_->batchRunning();
  btnExport->setEnabled(c.copyMenus && (pos == kSaveInPC || pos == kSaveInSIM));
  for (QWidget *w : {btnImport, btnUpdate, btnRestore})
    w->setEnabled(fileStore);
  showUpdateWindow(c);
}

void PBPage::fitDetailsWidth() {
  // As wide as a long line of each detail the store shows ("E-mail: " and a long address), in
  // the current words; a short column otherwise.
  const QFontMetrics fm = details->fontMetrics();
  // Starts at 28 average characters. Each shown column with a sample raises the width to "Caption:
  // sample" if wider; frame, document margins and 4 pixels are then added.
  int width = 28 * fm.averageCharWidth();
  if (controller_)
    for (const QString &key : controller_->userTableViewColumns())
      if (const QString sample = contactSamples().value(key); !sample.isEmpty())
        width = std::max(width, fm.horizontalAdvance(QStringLiteral("%1: %2").arg(
                                    Map_Name_Item_of_IndexString(PBKey::captionKey(key)), sample)));
  width += 2 * details->frameWidth() + 2 * int(details->document()->documentMargin()) + 4;
  // Set only on change, to avoid a needless relayout.
  if (details->width() != width || details->minimumWidth() != width)
    details->setFixedWidth(width);
}

void PBPage::fitDetails() {
  // Room for every line of a contact's details in the store shown (its heading, a blank line,
  // one line per column), so the box keeps its height whether or not a contact is selected.
  const int columns = controller_ ? int(controller_->userTableViewColumns().size()) : 0;
  // At least 2 + columns lines: five columns reserve 7 lines, while a longer text takes as many
  // lines as it has.
  const int lines = std::max(details->document()->blockCount(), 2 + columns);
  const int height = lines * details->fontMetrics().lineSpacing() + 2 * int(details->document()->documentMargin()) +
                     2 * details->frameWidth() + details->horizontalScrollBar()->sizeHint().height();
  // The row of the tables grows to it; the table beside it takes the same height.
  if (details->minimumHeight() != height)
    details->setMinimumHeight(height);
}

// Three states: not shown closes an open window; busy shows the message and starts a check if the
// window is closed or still shows a previous result's OK; otherwise the alert sheet shows the
// result.
void PBPage::showUpdateWindow(const PBPageControls &c) {
  if (!c.updateWindowShown) {
    if (updateWindow->isVisible())
      updateWindow->endModalWindow();
    return;
  }
  if (c.updateWindowBusy) {
    updateWindow->setMsg(c.updateWindowMessage);
    if (!updateWindow->isVisible() || updateWindow->okShown())
      updateWindow->beginToCheckUpdate(this);
  } else {
    updateWindow->popupAlertSheet(this);
    updateWindow->showResult(c.updateWindowMessage);
  }
}

void PBPage::setSearchBarShown(bool shown) {
  searchField->setVisible(shown);
  btnGo->setVisible(shown);
}

void PBPage::newContact() {
  // newUser and editUser decide whether a record is ready for the dialog; false opens nothing.
  if (controller_ && controller_->newUser())
    openContactDialog(false);
}

void PBPage::editContact() {
  if (controller_ && controller_->editUser())
    openContactDialog(false);
}

// bringForward first asks the controller to switch to this tab. The controller is held by a
// QPointer because it may be gone when the dialog returns. A dialog that was deleted or not
// accepted cancels the pending add.
void PBPage::openContactDialog(bool bringForward) {
  if (!controller_)
    return;
  if (bringForward)
    controller_->notifyChangeTabViewItem(QStringLiteral("Phonebook"));
  // The page may be deleted while the dialog waits (its window closing): it takes the dialog along.
  OwnedDialog<PBContactDialog> dialog(controller_, controller_->dialogRecord(), this);
  // With the call page the dialog is a free window; otherwise a sheet on the main window.
  if (!controller_->hasModuleWith(QStringLiteral("Call")))
    dialog->setWindowModality(Qt::WindowModal);
  const ModalQuestion question{QStringLiteral("wndPhonebookNewUser"), QString(), QString(), word("OK"), word("Cancel")};
  QPointer<PBController> controller = controller_;
  ModalQuestions::runDialog(dialog.get(), question);
  if ((!dialog || dialog->result() != QDialog::Accepted) && controller)
    controller->canceladduser();
}

void PBPage::deleteSelectedContacts() {
  if (controller_)
    controller_->deleteUser();
}

void PBPage::renameGroup() {
  if (!controller_)
    return;
  // Renames the controller's current group, which is not necessarily the highlighted row; with no
  // current group (-1), nothing opens.
  const int row = controller_->currentGroupIndex();
  if (row < 0)
    return;
  // The page may be deleted while the sheet waits (its window closing): it takes the sheet along.
  OwnedDialog<QDialog> sheet(this);
  sheet->setObjectName(QStringLiteral("wndPBRenameGroup"));
  sheet->setWindowModality(Qt::WindowModal);
  auto *form = new QFormLayout(sheet.get());
  // The present name is shown in the current language, read-only, for reference.
  auto *oldName = new QLineEdit(
      PBGroupNames::shown(controller_->getPCUserByIndex(row, -1).value(PBKey::kGroupName).toString()), sheet.get());
  oldName->setReadOnly(true);
  auto *newName = new QLineEdit(sheet.get());
  newName->setObjectName(QStringLiteral("newGroupNameField"));
  form->addRow(word("Group"), oldName);
  form->addRow(word("Rename Group"), newName);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, sheet.get());
  form->addRow(buttons);
  // OK checks the name; a refused name keeps the sheet open.
  connect(buttons, &QDialogButtonBox::accepted, sheet.get(), [this, row, newName, dialog = sheet.get()] {
    if (controller_->renameGroup(row, newName->text())) {
      dialog->accept();
      return;
    }
    // The refusal's warning is answered: the sheet takes the keyboard back (a window manager
    // gives it to the main window), the refused name chosen for typing over.
    dialog->raise();
    dialog->activateWindow();
    newName->setFocus();
    newName->selectAll();
  });
  connect(buttons, &QDialogButtonBox::rejected, sheet.get(), &QDialog::reject);
  const ModalQuestion question{QStringLiteral("wndPBRenameGroup"), oldName->text(), QString(), word("OK"),
                               word("Cancel")};
  // The sheet can outlive the page; the group table is reloaded only if the page still exists.
  const QPointer<PBPage> self = this;
  ModalQuestions::runDialog(sheet.get(), question);
  if (self)
    reloadGroupTable();
}

void PBPage::saveAs() {
  if (!controller_)
    return;
  const int tag = controller_->lastSelectSavePos();
  // Saving to a file is offered for the PC and SIM stores only, matching btnSaveAs's enabled
  // state.
  if (tag != kSaveInPC && tag != kSaveInSIM)
    return;
  const QString path = FilePanels::run(
      {QStringLiteral("savePhonebookPanel"), true, QStringLiteral("plist"), QStringLiteral("phoneBook.plist")},
      window());
  // An empty path means the panel was cancelled.
  if (!path.isEmpty())
    controller_->saveRecord2File(tag, path);
}

QList<QPair<QString, QObject *>> PBPage::skinItems() const {
  // Maps the skin's item names to the widgets they style; the page itself stands for the tab view.
  return {{QStringLiteral("matrixPBSavePosition"), savePosition},
          {QStringLiteral("tfPBCapacity"), labelCapacity},
          {QStringLiteral("viewPhonebookTab"), const_cast<PBPage *>(this)},
          {QStringLiteral("textSearchPB"), searchField},
          {QStringLiteral("tableGroupListPB"), groupTable},
          {QStringLiteral("tableUserListPB"), contactTable},
          {QStringLiteral("btnPBNew"), btnNew},
          {QStringLiteral("btnPBEdit"), btnEdit},
          {QStringLiteral("btnPBDelete"), btnDelete},
          {QStringLiteral("btnPBCall"), btnCall},
          {QStringLiteral("btnPBSMS"), btnSms}};
}

void PBPage::updateWording() {
  // Rebuilt so the store names are in the new language; the current store is kept by its tag.
  initSelectSavePosControl();
  searchField->setPlaceholderText(word("Search"));
  groupTable->setHorizontalHeaderLabels({word("Group")});
  const std::pair<QAbstractButton *, const char *> titles[] = {{btnAddGroup, "New Group"},
                                                               {btnDeleteGroup, "Delete Group"},
                                                               {btnEditGroup, "EditGroup"},
                                                               {btnNew, "New"},
                                                               {btnEdit, "Edit"},
                                                               {btnDelete, "Delete"},
                                                               {btnCall, "Call"},
                                                               {btnSms, "SMS"},
                                                               {btnSaveAs, "Save As"},
                                                               {btnCopyTo, "CopyTo:"},
                                                               {btnMoveTo, "MoveTo:"},
                                                               {btnExport, "Export"},
                                                               {btnImport, "Import"},
                                                               {btnUpdate, "Update Contacts"},
                                                               {btnRestore, "Undo"},
                                                               {btnSearch, "Search"},
                                                               {btnGo, "Go"}};
  for (const auto &[button, key] : titles)
    button->setText(word(key));
  // Titles changed width, so the menu buttons are refitted.
  for (QToolButton *menuButton : {btnCopyTo, btnMoveTo})
    fitMenuButton(menuButton);
  // With this setting the SMS button loses its title but keeps a tooltip; New, Edit and Delete
  // keep their titles and gain tooltips.
  if (controller_ && controller_->getPhonebookSettingBoolValue(QStringLiteral("NoTitleOfPBBtn"))) {
    btnSms->setText(QString());
    btnSms->setToolTip(word("SMS"));
    btnNew->setToolTip(word("New"));
    btnEdit->setToolTip(word("Edit"));
    btnDelete->setToolTip(word("Delete"));
  }
  const QVariant rowHeight = ConfigService::readValue(QStringLiteral("Main"), QStringLiteral("TableViewRowHeight"));
  // A missing or non-positive setting leaves both tables at their default row height.
  if (rowHeight.isValid() && rowHeight.toDouble() > 0) {
    contactTable->verticalHeader()->setDefaultSectionSize(int(rowHeight.toDouble()));
    groupTable->verticalHeader()->setDefaultSectionSize(int(rowHeight.toDouble()));
  }
  // Reloading the model gives the column titles the new words, and the modelReset connections
  // refit the widths.
  contactModel_->reload();
}
