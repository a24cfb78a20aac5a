// SMSController: the hooks, the backend registrations, the wording of the tab and the rules of
// the message list's context menu.
#include "SMSController.h"

#include "ActionFailureLayout.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "FirstPaintWatch.h"
#include "FrameworkLinks.h"
#include "NotificationCenter.h"
#include "NotificationTables.h"
#include "PhonebookNeighbour.h"
#include "QELMsgCenter.h"
#include "SMSPage.h"
#include "SmsSendRequest.h"
#include "SmsSendWindows.h"
#include "SmsService.h"
#include "SmsTableModel.h"
#include "WordGlobe.h"

#include "Neighbourhood.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <functional>
#include <numeric>

SMSController *g_SMSController = nullptr;

namespace {
constexpr int kSmsMajor = 768;

// Row numbers for a selection of every row of a long table (select all), made beside the window
// as the table grows: the first turn of select all over a million rows made them itself, a fresh
// 4 MB whose every page cost a fault, most of that turn in a virtual machine. A selection takes
// its rows from a block shared without a copy (a view of its first rows), so a block lives as long
// as the program; each is a power of two, so together they stay under twice the largest.
struct RowNumbers {
  const int *data = nullptr;
  qsizetype size = 0;
  const RowNumbers *older = nullptr; // still held: views of it may remain
};
std::atomic<const RowNumbers *> g_rowNumbers{nullptr};
std::atomic<bool> g_makingRowNumbers{false};
constexpr qsizetype kRowNumbersFrom = SMSController::kReadAtOnce + 1;

// Rows 0..n-1 from the block made, or none while no block holds them yet.
QList<int> madeRowNumbers(qsizetype n) {
  const RowNumbers *made = g_rowNumbers.load(std::memory_order_acquire);
  if (n < kRowNumbersFrom || !made || made->size < n)
    return {};
  return QList<int>(QArrayDataPointer<int>::fromRawData(made->data, n));
}

// A block for a table of `rows` rows and a quarter more (from a selection read in slices on), made
// on a pool thread when none holds them.
void makeRowNumbersFor(qsizetype rows) {
  const RowNumbers *made = g_rowNumbers.load(std::memory_order_acquire);
  if (rows < kRowNumbersFrom || (made && made->size >= rows) || g_makingRowNumbers.exchange(true))
    return;
  qsizetype size = kRowNumbersFrom;
  while (size < rows + rows / 4)
    size *= 2;
  QThreadPool::globalInstance()->start([size] {
    auto *data = new int[size_t(size)];
    std::iota(data, data + size, 0);
    g_rowNumbers.store(new RowNumbers{data, size, g_rowNumbers.load(std::memory_order_acquire)},
                       std::memory_order_release);
    g_makingRowNumbers = false;
  });
}

// The replies and arrivals of the message stores, in the order they are registered.
constexpr PackageHandler kMessages[] = {
    {kSmsMajor, 91, "dealWithMsgOfSendSMS:"},
    {kSmsMajor, 92, "dealWithMsgOfDeleteSMS:"},
    {kSmsMajor, 93, "dealWithMsgOfSaveSMS:"},
    {kSmsMajor, 95, "dealWithMsgOfLoadSMSList:"},
    {kSmsMajor, 101, "dealWithMsgOfRevNewSMS:"},
    {kSmsMajor, 98, "dealWithMsgOfSMSNum:"},
    {kSmsMajor, 99, "dealWithMsgOfRevClass0:"},
    {kSmsMajor, 100, "dealWithMsgOfRevSMSReport:"},
    {kSmsMajor, 94, "dealWithMsgOfSaveSMSToDraft:"},
    {kSmsMajor, 104, "dealWithMsgofRestoreSMS:"},
    {kSmsMajor, 110, "dealWithMsgOfSMSCenter:"},
    {kSmsMajor, 106, "dealWithMsgOfBroadCast:"},
    {kSmsMajor, 113, "dealWithMsgOfConcatSMSInfo:"},
    {kSmsMajor, 114, "dealWithMsgOfReLoadTcardSMS:"},
    {kSmsMajor, 115, "dealWithMsgOfReLoadTcardSMS:"},
    {kSmsMajor, 97, "dealWithMsgOfSMSRevPos:"},
    {kSmsMajor, 102, "dealWithMsgOfRevRechargeSMS:"},
    {kSmsMajor, 116, "dealWithMsgOfArrivalsWaiting:"},
    {ActionFailureLayout::kMajor, ActionFailureLayout::kMinor, "dealWithMsgOfModemKeepsCopy:"},
    {kSmsMajor, SmsSendWithdraw::kMinor, "dealWithMsgOfSendWithdrawn:"},
    {kSmsMajor, SmsLateSendResult::kMinor, "dealWithMsgOfLateSendResult:"},
};

std::function<QString(const QString &)> &nameLookupFunction() {
  static std::function<QString(const QString &)> lookup;
  return lookup;
}

using WordGlobe::word;
} // namespace

bool SMSController::rowNumbersMadeFor(qsizetype rows) {
  const RowNumbers *made = g_rowNumbers.load(std::memory_order_acquire);
  return made && made->size >= rows;
}

SMSController::SMSController(QObject *parent) : QELUIController(parent) {
  g_SMSController = this;
  Neighbourhood::setMessages(this);
  tableModel_ = new SmsTableModel(this);
  specialInitialize();
}

SMSController::~SMSController() {
  // What the reports box was handed is in its file before the controller goes.
  if (reports_.writer)
    waitForDeliveryReportWrites();
  if (g_SMSController == this)
    g_SMSController = nullptr;
  Neighbourhood::leave(static_cast<MessagesNeighbour *>(this));
}

void SMSController::setNameLookup(std::function<QString(const QString &)> lookup) {
  nameLookupFunction() = std::move(lookup);
}

QString SMSController::lookupName(const QString &number) {
  const auto &lookup = nameLookupFunction();
  if (!lookup)
    return number;
  const QString name = lookup(number);
  return name.isEmpty() ? number : name;
}

// ---- hooks ----

void SMSController::registerSkinItems(const QList<QPair<QObject *, const char *>> &items) {
  for (const auto &[control, key] : items) {
    if (!control)
      continue;
    skinItemNames_ << QLatin1String(key);
    if (qelSkinManager)
      FrameworkLinks::registerController(qelSkinManager, control, QLatin1String(key), true);
  }
}

// The page's skin items; the windows register theirs when they are made (the editor, the
// sending window and the arrival windows exist only once they are first needed).
void SMSController::initializeSkin() {
  if (!page)
    return;
  registerSkinItems({{page->saveAtPos, "matrixSMSSaveAtPos"},
                     {page->msgBoxSelectAt, "matrixSMSMessageBoxSelectAt"},
                     {page->callBtn, "btnSMSCall"},
                     {page->deleteBtn, "btnSMSDelete"},
                     {page->replyBtn, "btnSMSReply"},
                     {page->forwardMessageBtn, "btnSMSFowardMessage"},
                     {page->saveToBtn, "btnSMSSaveTo"},
                     {page->btnMoveTo_, "btnSMSMoveTo"},
                     {page->newMessageBtn, "btnSMSNewMessage"},
                     {page->smsSearchBtn_, "btnSearchMsg"},
                     {page, "viewSMSTab"},
                     {page->savePhonePopUp, "comboSavePhonePopUp"},
                     {page->inBoxMessageNum, "labelInboxMessageNum"},
                     {page->outBoxMessageNum, "labelOutBoxMessageNum"},
                     {page->draftBoxMessageNum, "labelDraftBoxMessageNum"},
                     {page->SearchSMS_item, "textSearchSMS"},
                     {page->msgBoxList, "tableMessageBoxList"},
                     {page->messageText, "tableMessageText"}});
}

void SMSController::initializeNibResources() {
  Init_SMS_Wording();
  const QVariant height = ConfigService::readValue(QStringLiteral("Main"), QStringLiteral("TableViewRowHeight"));
  if (page && height.isValid() && height.toDouble() > 0)
    page->msgBoxList->verticalHeader()->setDefaultSectionSize(int(height.toDouble()));
}

void SMSController::registerMessages() {
  registerPackages(kMessages);
  registerNotification(smsObserverTable);
  registerNotification(deviceFunctionNotficationTable);
}

void SMSController::initializeController() {
  // The tables follow the configuration of the moment the controller wakes.
  specialInitialize();
  bindPage();
  bindSendActions();
  bindManageActions();
  bindArrivalPage();
  m_nNetCardStatus = 1;
  // A list still being read fills the table when it is in; the page shows that it waits.
  SmsService *service = SmsService::sharedSmsService();
  connect(service, &SmsService::pcListsLoaded, this, &SMSController::pcListsLoaded, Qt::UniqueConnection);
  connect(service, &SmsService::pcBoxClosingUp, this, &SMSController::pcBoxClosingUp, Qt::UniqueConnection);
  connect(service, &SmsService::pcBoxClosedUp, this, &SMSController::pcBoxClosedUp, Qt::UniqueConnection);
  // Taken after the write's answer, never inside a read of the card's list that waited for it.
  connect(service, &SmsService::cardWriteFailed, this, &SMSController::cardWriteFailed,
          Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
  connect(service, &SmsService::cardWriteRefused, this, &SMSController::cardWriteRefused,
          Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
  connect(service, &SmsService::pcWriteRefused, this, &SMSController::pcWriteRefused,
          Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
  connect(service, &SmsService::cardListReadBeside, this, &SMSController::takeCardListBeside,
          Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
  // Every orderly ending (window, menu, SIGTERM) passes here: nothing kept is lost with the program.
  if (QCoreApplication *app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &SMSController::saveBeforeQuit, Qt::UniqueConnection);
  if (page)
    page->setLoading(service->pcListsPending());
  // The table asks for the names of the rows it shows: those are drawn again once the contacts are in.
  if (PhonebookNeighbour *phonebook = Neighbourhood::phonebook())
    phonebook->whenContactsArrive(this, [this] {
      // The report rows kept for a later switch carry the names of their time: made again when
      // the box is next chosen.
      if (reports_.rowsKept && !isPcDeliveryReportBox())
        forgetReportRows();
      if (page)
        page->msgBoxList->viewport()->update();
    });
  // The window is drawn first; a read held back for it starts then.
  if (service->pcListsPending())
    FirstPaintWatch::afterFirstPaint(page ? page->window() : nullptr, service,
                                     [service] { service->releasePcListRead(); });
  if (!ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("displayPCSMSByIMSI")))
    loadBoxinPCList();
  setButtonState(0);
  if (page)
    page->msgBoxSelectAt->setEnabled(true);
  // The PC lists can be read before any device is there.
  setSaveAtPosEnabled(false);
  initSetMenuItemsState();
  reloadTable();
  initSmsTree();
}

void SMSController::loadCommonBundle() {
  loadPlugin(QStringLiteral("SMSBundle.bundle"), QStringLiteral("SMS"));
}

void SMSController::updateLanguages(const Notification &) {
  // A long box's index and texts are freed beside the window.
  letGoOfSearchIndexTexts();
  ++searchIndexEpoch_;
  letGoOfSearchIndexJob(std::exchange(searchIndexJob_, {}));
  Init_SMS_Wording();
  // The editor outlives a change of language; its caption, buttons and count are worded here,
  // not by the skin.
  if (send_.messageWindow) {
    wordEditor(send_.messageWindow);
    showTextCount();
  }
  reloadTable();
  // A report shown is worded anew (its words are made from its facts when shown).
  if (isPcDeliveryReportBox())
    displayMessageText();
}

void SMSController::bindPage() {
  if (!page)
    return;
  page->msgBoxList->setModel(tableModel_);
  refillPositionAndBoxLists();
  connect(page->msgBoxSelectAt, &QListWidget::itemClicked, this, [this] { msgBoxSelect(); });
  connect(page->saveAtPos, &QListWidget::itemClicked, this, [this] { selectSaveAt(); });
  // Whatever road changes the choice (a click, the tree, a save, a move, an arrival), the box
  // list, the tree and the destinations show it.
  connect(page->saveAtPos, &QListWidget::currentRowChanged, this, [this] { showChoice(); });
  connect(page->msgBoxSelectAt, &QListWidget::currentRowChanged, this, [this] { showChoice(); });
  connect(page->msgBoxList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (puttingRowsIn_)
      return;
    // Rows of the ranges that cover every column (a selection of rows), not an index per row
    // and column: select all of a large box is one range.
    const int lastColumn = tableModel_->columnCount() - 1;
    const QItemSelection selection = page->msgBoxList->selectionModel()->selection();
    makeRowNumbersFor(tableModel_->rowCount());
    if (selection.size() == 1 && selection.first().top() == 0 && selection.first().left() == 0 &&
        selection.first().right() == lastColumn) {
      const qsizetype every = selection.first().height();
      if (QList<int> rows = madeRowNumbers(every); rows.size() == every) {
        selectionDidChange(rows);
        return;
      }
    }
    QList<int> rows;
    qsizetype count = 0;
    for (const QItemSelectionRange &range : selection)
      if (range.left() == 0 && range.right() == lastColumn)
        count += range.height();
    rows.reserve(count);
    for (const QItemSelectionRange &range : selection)
      if (range.left() == 0 && range.right() == lastColumn)
        for (int row = range.top(); row <= range.bottom(); ++row)
          rows << row;
    // Ranges in order already (one, for select all) are not sorted again.
    if (!std::is_sorted(rows.cbegin(), rows.cend(), std::less_equal<int>())) {
      std::sort(rows.begin(), rows.end());
      rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    selectionDidChange(rows);
  });
  // Row numbers for a select all of a long box, made before it is asked for.
  connect(tableModel_, &QAbstractItemModel::modelReset, this, [this] { makeRowNumbersFor(tableModel_->rowCount()); });
  connect(tableModel_, &QAbstractItemModel::rowsInserted, this, [this] { makeRowNumbersFor(tableModel_->rowCount()); });
  connect(page->msgBoxList->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int section) { didClickTableColumn(SmsTableModel::columnIds().value(section)); });
  connect(page->smsSearchBtn_, &QPushButton::clicked, this, [this] { searchSMS(); });
  connect(page->SearchSMS_item, &QLineEdit::returnPressed, this, [this] { searchSMS(); });
  // The field's clear button (or deleting the key) ends the search: the whole box shows again.
  connect(page->SearchSMS_item, &QLineEdit::textChanged, this, [this](const QString &text) {
    if (text.trimmed().isEmpty() && tableModel_->rowCount() != boxList(getCurrentPosition(), getCurrentBox()).size())
      searchSMS();
  });
  connect(page->messageText, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { openLink(url); });
  connect(page->callBtn, &QPushButton::clicked, this, [this] { call(); });
  connect(page->savePhonePopUp, &QComboBox::activated, this, [this](int row) {
    if (row > 0)
      savePhoneNumber(page->savePhonePopUp->itemText(row));
    page->savePhonePopUp->setCurrentIndex(0);
  });
  initPopUpMenuOfMsgBoxList();
  page->messageText->clear();
  page->savePhonePopUp->setEnabled(false);
  page->callBtn->setVisible(hasModuleWith(QStringLiteral("Call")) || hasModuleWith(QStringLiteral("Videocall")));
  page->callBtn->setEnabled(false);
}

// One row per position in display order, one per listed box; the default position is
// SMS/"SMSDefaultPos" or the PC.
void SMSController::refillPositionAndBoxLists() {
  if (!page)
    return;
  static const QHash<int, const char *> names = {
      {AT_PC, "PC"}, {AT_SIM, "(U)SIM"}, {AT_TCARD, "SD Card"}, {AT_ME, "ME Position:"}};
  QStringList positions, boxes;
  for (int order = 0; order < qelPositionManager_.positionCount(); ++order)
    positions << word(names.value(qelPositionManager_.getPositionByPositionOrder(order), "PC"));
  for (int row = 0; row < boxTables_.listedBoxCount(); ++row)
    boxes << Map_Name_Item_of_IndexString(getBoxStrWithBox(boxTables_.boxAtDisplayOrder(row)));
  // A new wording only renames the rows: the choice and the enabled rows stay.
  auto fill = [](QListWidget *list, const QStringList &texts) {
    if (list->count() == texts.size()) {
      for (int i = 0; i < texts.size(); ++i)
        list->item(i)->setText(texts.at(i));
      return false;
    }
    list->clear();
    list->addItems(texts);
    return true;
  };
  if (fill(page->saveAtPos, positions)) {
    const QString defaultName =
        ConfigService::readValue(QStringLiteral("SMS"), QStringLiteral("SMSDefaultPos")).toString();
    const int row = defaultName.isEmpty() ? qelPositionManager_.getPositionOrderByPositon(AT_PC)
                                          : qelPositionManager_.getPositionOrderByPositonName(defaultName);
    page->saveAtPos->setCurrentRow(std::max(0, row));
  }
  if (fill(page->msgBoxSelectAt, boxes))
    page->msgBoxSelectAt->setCurrentRow(0);
}

void SMSController::Init_SMS_Wording() {
  if (!page)
    return;
  refillPositionAndBoxLists();
  const bool noTitles = ConfigService::readBool(QStringLiteral("SMS"), QStringLiteral("NoTitleOfSMSBtn"));
  const QList<QPair<QPushButton *, const char *>> buttons = {
      {page->callBtn, "Call"},      {page->deleteBtn, "Delete"},
      {page->replyBtn, "Reply"},    {page->forwardMessageBtn, "Forward"},
      {page->saveToBtn, "SaveTo"},  {page->btnMoveTo_, "MoveTo"},
      {page->newMessageBtn, "New"}, {page->smsSearchBtn_, "Search"}};
  for (const auto &[button, key] : buttons) {
    button->setToolTip(word(key));
    button->setText(noTitles ? QString() : word(key));
  }
  loadSaveNumberBtnwithState(m_nNetCardStatus == 12);
  page->SearchSMS_item->setPlaceholderText(word("Search"));
  tableModel_->setHeader(QStringLiteral("stat"), word("Status"));
  tableModel_->setHeader(QStringLiteral("username"), word("Name"));
  tableModel_->setHeader(QStringLiteral("date"), word("Date"));
  setColumnHeaders(getCurrentBox());
  page->btnRecover_->setText(noTitles ? QString() : word("Recover"));
  page->btnMoveToImportantBox_->setText(noTitles ? QString() : word("ImportantBox"));
  fillSaveDestinations();
  Init_SMSNode_Wording();
  wordArrivalWindows();
}

// ---- UI notifications ----

void SMSController::recieveSMSNotification(const Notification &n) {
  sendMessageto(n.userInfo.value(QStringLiteral("phoneNumber")).toString(),
                n.userInfo.value(QStringLiteral("messageText")).toString());
}

void SMSController::recieveSelectContactNotification(const Notification &n) {
  if (send_.showContactPicker)
    send_.showContactPicker(qobject_cast<QWidget *>(n.userInfo.value(QStringLiteral("BelongToWnd")).value<QObject *>()),
                            true);
}

void SMSController::reloadSMSPCList(const Notification &) {
  loadBoxinPCList();
  loadBoxinSIMList();
  reloadTable();
  // Messages taken back into the list count in its boxes' titles.
  refreshTreeCounts();
}

// Removes one PC record named by box and index; a box that is not one of the three, or an
// index outside it, changes nothing.
void SMSController::deleteSMSPCList(const Notification &n) {
  const int box = SmsBoxTables::getBoxWithBoxStr(n.userInfo.value(QStringLiteral("box")).toString());
  if (box != InBox && box != OutBox && box != DraftBox)
    return;
  bool ok = false;
  const int index = n.userInfo.value(QStringLiteral("index")).toInt(&ok);
  SmsService *service = SmsService::sharedSmsService();
  QVariantList list = service->getAllPcListByBox(box);
  if (!ok || index < 0 || index >= list.size())
    return;
  // Taken out as the tab's own delete takes a message: out of the held lists where they lie (a
  // sorted box too, its order and the table's other rows staying as the user sees them), out of
  // the file beside the window. One record, no list read or written again on the main thread.
  const QVariantList one{list.at(index)};
  list = QVariantList();
  if (service->takePcRecords(box, one, {}, {}) >= 0) {
    loadBoxinPCList();
    reloadTable();
    refreshTreeCounts();
    return;
  }
  // The lists held are not the file's (not read yet): the file is changed itself and read again.
  list = service->getAllPcListByBox(box);
  if (index >= list.size())
    return;
  list.removeAt(index);
  service->writeMessagesToPC(list, box);
  reloadSMSPCList(n);
}

// ---- context menu ----

namespace {
// The items' titles and the controller methods they run; the number items go to the phonebook.
struct MenuEntry {
  const char *title;
  void (SMSController::*method)(QObject *);
};
const MenuEntry kMenu[SMSController::MenuItemCount] = {
    {"New", &SMSController::newMessage},
    {"Edit", &SMSController::sendMessageInDraftBox},
    {"Send", &SMSController::sendSMSWithoutWin},
    {"Reply", &SMSController::replyMessage},
    {"Forward", &SMSController::forwardMessage},
    {"MoveTo", &SMSController::saveMessage},
    {"PC", nullptr},
    {"(U)SIM", nullptr},
    {"Delete", &SMSController::deleteMessage},
    {"ImportantBox", &SMSController::moveToImportantBox},
};
} // namespace

// The menu of the message table, its items enabled by the rules of the moment it opens.
void SMSController::initPopUpMenuOfMsgBoxList() {
  if (!page)
    return;
  auto *menu = new QMenu(page->msgBoxList);
  menu->setObjectName(QStringLiteral("popUPmenuOfMsgBoxList"));
  for (int i = 0; i < MenuItemCount; ++i) {
    QAction *action = menu->addAction(word(kMenu[i].title));
    connect(action, &QAction::triggered, this, [this, i] {
      if (!menuEnabled_[i])
        return;
      if (i == SavePcItem || i == SaveSimItem)
        savePhoneNumber(word(kMenu[i].title));
      else
        (this->*kMenu[i].method)(nullptr);
    });
  }
  page->msgBoxList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(page->msgBoxList, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &at) {
    const QList<QAction *> actions = menu->actions();
    for (int i = 0; i < MenuItemCount && i < actions.size(); ++i)
      actions.at(i)->setEnabled(menuEnabled_[i]);
    menu->popup(page->msgBoxList->viewport()->mapToGlobal(at));
  });
  initSetMenuItemsState();
}

void SMSController::setMenuItemState(bool enabled, int index) {
  if (index < 0 || index >= MenuItemCount)
    return;
  menuEnabled_[index] = enabled;
}

void SMSController::initSetMenuItemsState() {
  setMenuItemState(m_nNetCardStatus == 12, NewItem);
  for (int i = EditItem; i < MenuItemCount; ++i)
    setMenuItemState(false, i);
}

void SMSController::setMenuItemsStateWhenSMSSelectionDidChange() {
  const int n = int(selectedRows_.size());
  const int box = getCurrentBox();
  initSetMenuItemsState();
  setMenuItemState(true, DeleteItem);
  if (n >= 1 && box != DELIVERY_REPORTBOX && box != DeletedBox && box != ImportantBox &&
      !SmsService::isSimOrMeWithPosition(getCurrentPosition()))
    setMenuItemState(true, ImportantItem);
  if (m_nNetCardStatus != 12) {
    if (n == 1)
      setMenuItemState(true, SavePcItem);
    return;
  }
  if (n == 0) {
    setMenuItemState(false, DeleteItem);
    return;
  }
  if (n > 1) {
    if (box <= OutBox)
      setMenuItemState(true, MoveItem);
    return;
  }
  if (box == InBox) {
    setMenuItemState(true, ReplyItem);
    setMenuItemState(true, ForwardItem);
  }
  if (box == OutBox && forwardsFromOutBox()) {
    setMenuItemState(true, ForwardItem);
    setMenuItemState(true, MoveItem);
  } else if (box == DraftBox) {
    setMenuItemState(true, EditItem);
  } else if (box <= OutBox) {
    setMenuItemState(true, MoveItem);
  }
  // The user-info report is the main window's; it is never sending here yet.
  if (box != InBox && box != DELIVERY_REPORTBOX)
    setMenuItemState(true, SendItem);
  setMenuItemState(true, SavePcItem);
  setMenuItemState(true, SaveSimItem);
}
