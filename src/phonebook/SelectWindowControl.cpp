/*
 * Runs a contact picker dialog with an available-contacts table, a selected-contacts table and a
 * source combo (PC, SIM, optionally Data Card). When SMStoGroup is set, it also has a PC group
 * combo. Every widget is positioned through place(), which records its frame in bottom-up
 * coordinates in frames_ and converts it to Qt's top-down geometry, so relayout() can reapply
 * frames after a height change. The constructor builds everything from a copy of the shared window
 * size. showWindow, showModalWindow or the single-list variants (ResizeWindowForCall,
 * simpliedSelectWnd) then decide how the window appears. OK either posts a call for one row or
 * hands the collected numbers to the message page, the MMS host and a notification, and quitWindow
 * then ends the window according to m_sourceRange.
 */
#include "SelectWindowControl.h"

#include "ConfigService.h"
#include "MessagesNeighbour.h"
#include "ModalQuestions.h"
#include "Neighbourhood.h"
#include "PBController.h"
#include "PBGroupNames.h"
#include "QELAlertPanel.h"
#include "QELUIManager.h"
#include "WordGlobe.h"

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {
// Until a caller sets the size (the call page and the message host never do).
QSize g_selectWindowSize(600, 420);

// One host is shared by every picker, held in a function-local static; setMmsHost replaces it, and
// doSelectAction calls it only when it is non-empty.
std::function<void(const QStringList &)> &mmsHost() {
  static std::function<void(const QStringList &)> host;
  return host;
}

using WordGlobe::word;

// The order matters: appendSplitNumbers pairs index 0 with the mobile number, 1 with the office
// number and 2 with the home number.
const QStringList &numberSuffixes() {
  static const QStringList suffixes = {QStringLiteral("(Mobile)"), QStringLiteral("(Office)"),
                                       QStringLiteral("(Home)")};
  return suffixes;
}

// Strips the first listed suffix the number ends with, e.g. "123(Home)" gives "123"; a number with
// no suffix comes back unchanged.
QString withoutSuffix(const QString &number) {
  for (const QString &s : numberSuffixes())
    if (number.endsWith(s))
      return number.left(number.size() - s.size());
  return number;
}
} // namespace

void SelectWindowControl::setMmsHost(std::function<void(const QStringList &)> host) {
  mmsHost() = std::move(host);
}

// A zero or negative dimension is ignored. Only pickers constructed afterwards see the new size,
// since the constructor copies it into size_.
void SelectWindowControl::setSelectWindowSize(const QSize &size) {
  if (size.width() > 0 && size.height() > 0)
    g_selectWindowSize = size;
}

QSize SelectWindowControl::selectWindowSize() {
  return g_selectWindowSize;
}

// size_ is a copy, so later changes to the shared size leave this window's layout alone; build()
// must run before setDefaultSelectMemory touches the combo.
SelectWindowControl::SelectWindowControl(QObject *parent) : QELUIController(parent), size_(g_selectWindowSize) {
  build();
  setDefaultSelectMemory();
}

// The dialog is created without a Qt parent, so it is deleted here. qelSkinManager pointed into
// ownSkin_, which is destroyed with this object, so it is cleared.
SelectWindowControl::~SelectWindowControl() {
  delete selectContactWin.data();
  qelSkinManager = nullptr;
}

bool SelectWindowControl::hasMePosition() {
  return ConfigService::readBool(QString(), QStringLiteral("HasMePosition"));
}

// y counts up from the window's bottom edge: a window height of 420, y 7 and height 25 give a top
// of 420 - 7 - 25 = 388. The frame is recorded, hence the const_cast, so relayout() can redo the
// conversion; placing a widget again replaces its frame. Before the dialog exists, size_'s height
// is used.
void SelectWindowControl::place(QWidget *w, double x, double y, double width, double height) const {
  const_cast<SelectWindowControl *>(this)->frames_.insert(w, QRectF(x, y, width, height));
  const int parentHeight = selectContactWin ? selectContactWin->height() : size_.height();
  w->setGeometry(int(x), int(parentHeight - y - height), int(width), int(height));
}

// Reapplies every recorded frame against the dialog's current height; widgets removed from frames_
// keep whatever geometry they have. Needs selectContactWin to exist.
void SelectWindowControl::relayout() {
  for (auto it = frames_.cbegin(); it != frames_.cend(); ++it) {
    const QRectF &f = it.value();
    it.key()->setGeometry(int(f.x()), int(selectContactWin->height() - f.y() - f.height()), int(f.width()),
                          int(f.height()));
  }
}

// L is each table's width: half of what is left after a 100 px middle strip for the >> and <<
// buttons. With W 600 and H 420, L is 250, each column starts at 125 and cannot shrink below 62,
// and the table is 305 high with its bottom 47 px above the window's bottom.
QTableWidget *SelectWindowControl::makeTable(double x) {
  const double W = size_.width(), H = size_.height(), L = (W - 100) / 2;
  auto *table = new QTableWidget(0, 2, selectContactWin);
  table->setHorizontalHeaderLabels({word("Name"), word("Phone")});
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table->setAlternatingRowColors(true);
  table->setShowGrid(true);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setMaximumSectionSize(500);
  table->horizontalHeader()->setMinimumSectionSize(int(0.25 * L));
  table->setColumnWidth(0, int(0.5 * L));
  table->setColumnWidth(1, int(0.5 * L));
  // The row height is optional; with no stored value, Qt's default section size stays.
  const QVariant rowHeight = ConfigService::readValue(QStringLiteral("Main"), QStringLiteral("TableViewRowHeight"));
  if (rowHeight.isValid())
    table->verticalHeader()->setDefaultSectionSize(int(rowHeight.toDouble()));
  place(table, x, 47, L, H - 115);
  return table;
}

void SelectWindowControl::build() {
  const double W = size_.width(), H = size_.height(), L = (W - 100) / 2;
  selectContactWin = new QDialog;
  selectContactWin->setObjectName(QStringLiteral("selectContactWin"));
  selectContactWin->setWindowTitle(word("Select Contact Window"));
  selectContactWin->resize(size_);
  // The close box cancels, as Cancel does.
  connect(selectContactWin, &QDialog::rejected, this, [this] {
    // closing_ is true while quitWindow itself closes the dialog, so the rejected signal that
    // done(0) emits there does not call quitWindow again.
    if (!closing_)
      quitWindow(0);
  });

  storeMediumComb = new QComboBox(selectContactWin);
  storeMediumComb->addItems({word("PC"), word("(U)SIM")});
  // The third source exists only with HasMePosition; loadList checks the same flag before reading
  // from it.
  if (hasMePosition())
    storeMediumComb->addItem(word("Data Card"));
  // Every source item shows at once, without a scroll bar.
  storeMediumComb->setMaxVisibleItems(storeMediumComb->count());
  place(storeMediumComb, 15, H - 38, 130, 25);

  contactTextField = new QLabel(word("Contact(s)"), selectContactWin);
  selectedTextField = new QLabel(word("Selected contact(s)"), selectContactWin);
  place(contactTextField, 15, H - 63, 200, 20);
  place(selectedTextField, W - 15 - L, H - 63, 200, 20);

  contactTableView = makeTable(15);
  selectedTableView = makeTable(W - 15 - L);

  // With SMStoGroup the top row holds the Location and Group labels, so the source combo and the
  // Contact(s) labels move down: a y of H - 48 instead of H - 38 puts the combo's top at 23
  // instead of 13. The group combo starts with no current item and reacts only to activated, that
  // is, to the user's choice.
  if (ConfigService::readBool(QStringLiteral("PhoneBook"), QStringLiteral("SMStoGroup"))) {
    place(storeMediumComb, 15, H - 48, 130, 25);
    place(contactTextField, 15, H - 68, 200, 20);
    place(selectedTextField, W - 15 - L, H - 68, 200, 20);
    combPCGroup_ = new QComboBox(selectContactWin);
    if (g_PBController)
      for (int g = 0; g < g_PBController->sumOfGroupInPC(); ++g)
        combPCGroup_->addItem(
            PBGroupNames::shown(g_PBController->getPCUserByIndex(g, -1).value(PBKey::kGroupName).toString()));
    combPCGroup_->setCurrentIndex(-1);
    place(combPCGroup_, W - 15 - L, H - 48, 130, 25);
    labelLocation_ = new QLabel(word("Location:"), selectContactWin);
    labelGroup_ = new QLabel(word("Group:"), selectContactWin);
    place(labelLocation_, 15, H - 23, 200, 20);
    place(labelGroup_, W - 15 - L, H - 23, 200, 20);
    connect(combPCGroup_, &QComboBox::activated, this, [this](int i) { groupSelectionDidChange(i); });
  }

  addToSelectedBtn = new QPushButton(word(">>"), selectContactWin);
  removeFromSelectedBtn = new QPushButton(word("<<"), selectContactWin);
  cancelBtn = new QPushButton(word("Cancel"), selectContactWin);
  okBtn = new QPushButton(word("OK"), selectContactWin);
  // Both buttons sit in the middle strip. With H 420, >> has y 242 (top 153) and << has y 132 (top
  // 263), so >> is above <<.
  place(addToSelectedBtn, L + 20, 2 * (H - 165) / 3 + 72, 60, 25);
  place(removeFromSelectedBtn, L + 20, (H - 165) / 3 + 47, 60, 25);
  // Cancel and OK share one width: 100, or the wider of their titles when one needs more.
  const int fitted = std::max(cancelBtn->sizeHint().width(), okBtn->sizeHint().width());
  const double bw = fitted < 100 ? 100 : fitted;
  // (L - 100) / 2 centres a 100 px button under its table: with L 250, Cancel starts at x 90 and
  // OK at x 440.
  place(cancelBtn, 15 + (L - 100) / 2, 7, bw, 25);
  place(okBtn, W - 15 - L + (L - 100) / 2, 7, bw, 25);

  connect(addToSelectedBtn, &QPushButton::clicked, this, &SelectWindowControl::addToSelected);
  connect(removeFromSelectedBtn, &QPushButton::clicked, this, &SelectWindowControl::removeFromSelected);
  connect(cancelBtn, &QPushButton::clicked, this, &SelectWindowControl::cancelAction);
  connect(okBtn, &QPushButton::clicked, this, &SelectWindowControl::doSelectAction);
  // currentIndexChanged also fires on programmatic changes, which is why setDefaultSelectMemory
  // blocks it and why simpliedSelectWnd's setCurrentIndex reloads the list.
  connect(storeMediumComb, &QComboBox::currentIndexChanged, this, [this](int i) { storeSelectionDidChange(i); });
  registerSkinItems();
}

// Each picker gets its own skin manager and points qelSkinManager at it; the two labels receive
// object names equal to their skin keys.
void SelectWindowControl::registerSkinItems() {
  ownSkin_ = std::make_unique<QELUIManager>();
  qelSkinManager = ownSkin_.get();
  contactTextField->setObjectName(QStringLiteral("labelSelectWndContact"));
  selectedTextField->setObjectName(QStringLiteral("labelSelectWndSelected"));
  const std::pair<QObject *, const char *> items[] = {{selectContactWin, "wndSelectionBg"},
                                                      {contactTextField, "labelSelectWndContact"},
                                                      {selectedTextField, "labelSelectWndSelected"},
                                                      {addToSelectedBtn, "btnSelectWndAdd"},
                                                      {removeFromSelectedBtn, "btnSelectWndRemove"},
                                                      {cancelBtn, "btnSelectWndCancel"},
                                                      {okBtn, "btnSelectWndOK"}};
  for (const auto &[control, key] : items)
    ownSkin_->registerController(control, QLatin1String(key), true);
}

// Only a stored value of 1 chooses the SIM; anything else, or no value, chooses the PC. Signals
// are blocked so that no list loads during construction, so currentStoreMedium is set by hand to
// match the combo.
void SelectWindowControl::setDefaultSelectMemory() {
  const QVariant memory = ConfigService::readValue(QStringLiteral("SMS"), QStringLiteral("defaultSelectMemory"));
  const int store = memory.isValid() && memory.toInt() == 1 ? 1 : 0;
  const QSignalBlocker block(storeMediumComb);
  storeMediumComb->setCurrentIndex(store);
  currentStoreMedium = store;
}

// allowsMultipleSel also decides what OK does: when it is off, OK calls the one highlighted row.
void SelectWindowControl::allowsContactTableMultiSelection(bool on) {
  allowsMultipleSel = on;
  contactTableView->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// The list is loaded fresh for the current source on each show. Without a parent the window is
// non-modal; with one, it is modal only to that parent's window.
void SelectWindowControl::showWindow(QWidget *parent) {
  loadList();
  selectContactWin->setParent(parent, Qt::Sheet | Qt::Dialog);
  selectContactWin->setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
  selectContactWin->show();
}

// The list comes from m_availableContactNumbers, which the caller fills, and the source combo is
// hidden because it would not change that list. m_sourceRange 1 makes quitWindow end the dialog
// with done(code), which becomes runDialog's result.
int SelectWindowControl::showModalWindow() {
  storeMediumComb->hide();
  loadSubList();
  m_sourceRange = 1;
  return ModalQuestions::runDialog(
      selectContactWin,
      {QStringLiteral("SelectContactWindow"), word("Select Contact Window"), QString(), word("OK"), word("Cancel")});
}

// Narrows the window to one table plus margins: with W 600, L is 250 and the width becomes 280. OK
// moves to x 165 and Cancel to x 15, keeping their heights and y. A double-click then places a
// call directly.
void SelectWindowControl::ResizeWindowForCall() {
  const double L = (size_.width() - 100) / 2.0;
  selectContactWin->resize(int(L + 30), selectContactWin->height());
  const QRectF ok = frames_.value(okBtn), cancel = frames_.value(cancelBtn);
  place(okBtn, L - 85, ok.y(), ok.width(), ok.height());
  place(cancelBtn, 15, cancel.y(), cancel.width(), cancel.height());
  connect(contactTableView, &QTableWidget::cellDoubleClicked, this, [this](int row) { doubleClickTableRow(row); });
  addToSelectedBtn->hide();
  removeFromSelectedBtn->hide();
}

void SelectWindowControl::simpliedSelectWnd(const QSize &size) {
  // One list and its two buttons, laid out for this window's own size (the full picker's places
  // come from the editor's size and would leave the top empty and the buttons over each other).
  selectContactWin->resize(size);
  const double W = size.width(), H = size.height();
  // Removing the frames keeps relayout from moving the hidden widgets back. The null checks cover
  // the group widgets, which exist only with SMStoGroup.
  for (QWidget *w : {static_cast<QWidget *>(addToSelectedBtn), static_cast<QWidget *>(removeFromSelectedBtn),
                     static_cast<QWidget *>(storeMediumComb), static_cast<QWidget *>(selectedTableView),
                     static_cast<QWidget *>(selectedTextField), static_cast<QWidget *>(combPCGroup_),
                     static_cast<QWidget *>(labelLocation_), static_cast<QWidget *>(labelGroup_)})
    if (w) {
      w->hide();
      frames_.remove(w);
    }
  place(contactTextField, 15, H - 30, W - 30, 20);
  place(contactTableView, 15, 47, W - 30, H - 47 - 35);
  // With W 300, each column is 133 px wide.
  contactTableView->setColumnWidth(0, int((W - 34) / 2));
  contactTableView->setColumnWidth(1, int((W - 34) / 2));
  // Cancel at the left, OK at the right, the same width, never overlapping.
  const double bw = std::min(frames_.value(okBtn).width(), (W - 45) / 2);
  place(cancelBtn, 15, 7, bw, 25);
  place(okBtn, W - 15 - bw, 7, bw, 25);
  contactTableView->setSelectionMode(QAbstractItemView::SingleSelection);
  cancelBtn->show();
  // Switches to the SIM, which loads the SIM's contacts through storeSelectionDidChange unless the
  // SIM was already current. hasNoSelectedTableView makes doSelectAction take the highlighted row,
  // since there is no selected list to fill.
  storeMediumComb->setCurrentIndex(1);
  hasNoSelectedTableView = true;
}

// Adds one entry per non-empty number, each stored under kMobilePhone with its suffix so that
// reloadTable's phone column shows it. A record with a mobile and a home number gives two rows,
// one ending "(Mobile)" and one ending "(Home)".
void SelectWindowControl::appendSplitNumbers(const PBContactRecord &record, PBContactList &into) {
  const QList<std::pair<QString, QString>> numbers = {{PBKey::kMobilePhone, numberSuffixes().at(0)},
                                                      {PBKey::kOfficePhone, numberSuffixes().at(1)},
                                                      {PBKey::kHomePhone, numberSuffixes().at(2)}};
  for (const auto &[key, suffix] : numbers) {
    const QString number = record.value(key).toString();
    if (!number.isEmpty())
      into.append(
          QVariantMap{{PBKey::kUserName, record.value(PBKey::kUserName)}, {PBKey::kMobilePhone, number + suffix}});
  }
}

void SelectWindowControl::loadList() {
  // The list is emptied first, so without a controller, or with an unknown source, the table ends
  // up empty.
  contactTableViewList.clear();
  PBController *pb = g_PBController;
  if (pb) {
    switch (currentStoreMedium) {
    case 0: {
      // With ContactNumbersSelectionEnabled, a PC contact becomes one row per number; without it,
      // the record is listed whole and its phone column shows the mobile number.
      const bool split =
          ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("ContactNumbersSelectionEnabled"));
      for (int g = 0; g < pb->sumOfGroupInPC(); ++g) {
        for (int c = 0; c < pb->sumOfContactInGroup(g); ++c) {
          const PBContactRecord record = pb->getPCUserByIndex(g, c);
          if (split)
            appendSplitNumbers(record, contactTableViewList);
          else
            contactTableViewList.append(record);
        }
      }
      break;
    }
    case 1:
      for (int i = 0; i < pb->getSimUserNumber(); ++i)
        contactTableViewList.append(pb->getUserFromSim(i));
      break;
    case 2:
      if (hasMePosition())
        for (int i = 0; i < pb->getMeUserNumber(); ++i)
          contactTableViewList.append(pb->getUserFromMe(i));
      break;
    default:
      break;
    }
  }
  reloadTable(contactTableView, contactTableViewList);
}

void SelectWindowControl::loadSubList() {
  contactTableViewList = m_availableContactNumbers;
  reloadTable(contactTableView, contactTableViewList);
}

// Appends the group's numbers to the selected list without clearing it, so earlier picks stay. The
// numbers are always split per number, whatever ContactNumbersSelectionEnabled says.
void SelectWindowControl::loadGroupList(int group) {
  if (!g_PBController)
    return;
  for (int c = 0; c < g_PBController->sumOfContactInGroup(group); ++c)
    appendSplitNumbers(g_PBController->getPCUserByIndex(group, c), selectedTableViewList);
}

// Choosing the current index again does nothing. The group combo is usable only for the PC source
// and is reset, so no group appears chosen after the list changes.
void SelectWindowControl::storeSelectionDidChange(int index) {
  if (index == currentStoreMedium)
    return;
  currentStoreMedium = index;
  loadList();
  if (combPCGroup_) {
    combPCGroup_->setEnabled(index == 0);
    combPCGroup_->setCurrentIndex(-1);
  }
}

void SelectWindowControl::groupSelectionDidChange(int index) {
  loadGroupList(index);
  reloadTable(selectedTableView, selectedTableViewList);
}

// Rebuilds every row from the list; entries are read as maps, and the phone column always reads
// kMobilePhone.
void SelectWindowControl::reloadTable(QTableWidget *table, const PBContactList &list) {
  table->clearContents();
  table->setRowCount(int(list.size()));
  for (int row = 0; row < list.size(); ++row) {
    const QVariantMap entry = list.at(row).toMap();
    table->setItem(row, 0, new QTableWidgetItem(entry.value(PBKey::kUserName).toString()));
    table->setItem(row, 1, new QTableWidgetItem(entry.value(PBKey::kMobilePhone).toString()));
  }
}

namespace {
// Rows come back sorted ascending, which the callers rely on when removing from the back.
QList<int> selectedRows(QTableWidget *table) {
  QList<int> rows;
  for (const QModelIndex &i : table->selectionModel()->selectedRows())
    rows << i.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}
} // namespace

void SelectWindowControl::addToSelected() {
  const QList<int> rows = selectedRows(contactTableView);
  if (rows.isEmpty())
    return;
  for (int row : rows)
    selectedTableViewList.append(contactTableViewList.at(row));
  // Removing from the highest row down keeps the remaining indices valid: rows 1 and 3 remove 3,
  // then 1.
  for (int i = int(rows.size()) - 1; i >= 0; --i)
    contactTableViewList.removeAt(rows.at(i));
  reloadTable(contactTableView, contactTableViewList);
  reloadTable(selectedTableView, selectedTableViewList);
  contactTableView->clearSelection();
  selectedTableView->clearSelection();
}

void SelectWindowControl::removeFromSelected() {
  const QList<int> rows = selectedRows(selectedTableView);
  if (rows.isEmpty())
    return;
  // An entry already in the contact list is not added twice; returned entries go to the end, not
  // back to their old place.
  for (int row : rows)
    if (!contactTableViewList.contains(selectedTableViewList.at(row)))
      contactTableViewList.append(selectedTableViewList.at(row));
  for (int i = int(rows.size()) - 1; i >= 0; --i)
    selectedTableViewList.removeAt(rows.at(i));
  reloadTable(contactTableView, contactTableViewList);
  reloadTable(selectedTableView, selectedTableViewList);
  contactTableView->clearSelection();
  selectedTableView->clearSelection();
}

void SelectWindowControl::doSelectAction() {
  const QList<int> leftRows = selectedRows(contactTableView);
  // In single-selection mode, OK places a call for the first highlighted row and warns when none
  // is highlighted.
  if (!allowsMultipleSel) {
    if (leftRows.isEmpty()) {
      NSRunAlertPanelExt(word("Warning"), word("Please select a phone number!"), word("STRING_OK_LABEL"));
      return;
    }
    makeCallWithPhoneNum(leftRows.first());
    return;
  }
  QStringList numbers;
  // Entries without kMobilePhone are skipped; numbers keep any "(Mobile)"-style suffix, which only
  // the call path removes.
  for (const QVariant &v : selectedTableViewList) {
    const QVariantMap entry = v.toMap();
    if (entry.contains(PBKey::kMobilePhone))
      numbers << entry.value(PBKey::kMobilePhone).toString();
  }
  // The simplified window has no selected list, so the highlighted row is the choice.
  if (hasNoSelectedTableView && !leftRows.isEmpty())
    numbers << contactTableViewList.value(leftRows.first()).toMap().value(PBKey::kMobilePhone).toString();
  m_selectedContactNumbers = numbers;
  if (auto *sms = Neighbourhood::messages())
    sms->setTheSearchFieldText(numbers);
  // The MMS host is called only when one is set and the MMS module is present.
  if (mmsHost() && hasModuleWith(QStringLiteral("MMS")))
    mmsHost()(numbers);
  notificationCenter->postNotificationName(QLatin1String(kSelectContactFinished), this,
                                           {{QStringLiteral("SendList"), numbers}});
  quitWindow(1);
}

void SelectWindowControl::makeCallWithPhoneNum(int row) {
  // Rows outside the current list are ignored, so a stale row from a reloaded table places no
  // call.
  if (row < 0 || row >= contactTableViewList.size())
    return;
  // The number split adds "(Mobile)" and friends for reading; a call needs the number alone.
  const QString number = withoutSuffix(contactTableViewList.at(row).toMap().value(PBKey::kMobilePhone).toString());
  notificationCenter->postNotificationName(QLatin1String(kCallWithPhoneNumber), this,
                                           {{QLatin1String(kCallWithPhoneNumber), number}});
  quitWindow(1);
}

void SelectWindowControl::doubleClickTableRow(int row) {
  if (row != -1)
    makeCallWithPhoneNum(row);
}

// With m_sourceRange 0, the window is hidden and this controller is scheduled for deletion, and
// its destructor deletes the dialog; closing_ stays true, so later calls do nothing. With 1, the
// dialog ends with the code and closing_ is reset so it can be shown again. Any other value leaves
// the window open.
void SelectWindowControl::quitWindow(int code) {
  if (closing_)
    return;
  if (m_sourceRange == 0) {
    closing_ = true;
    selectContactWin->hide();
    deleteLater();
  } else if (m_sourceRange == 1) {
    closing_ = true;
    selectContactWin->done(code);
    selectContactWin->hide();
    closing_ = false;
  }
}
