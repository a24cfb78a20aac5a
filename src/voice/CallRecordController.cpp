#include "CallRecordController.h"
#include "PlugInBesidePage.h"

#include "CallNeighbours.h"
#include "CallRecordModel.h"
#include "CocoaExt.h"
#include "ConfigManager.h"
#include "FirstPaintWatch.h"
#include "FrameworkLinks.h"
#include "Neighbourhood.h"
#include "NotificationBridge.h"
#include "PhonebookNeighbour.h"
#include "QELAlertPanel.h"
#include "QELUIManager.h"
#include "WordGlobe.h"

#include <QBrush>
#include <QCollator>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

CallRecordController *g_CallRecordController = nullptr;

namespace {
const QString kMobilePhone = QStringLiteral("mobilephone");
const QString kDate = QStringLiteral("date");
const QString kCallTime = QStringLiteral("calltime");
const QString kCallType = QStringLiteral("callType");
const QStringList kColumns = {QStringLiteral("username"), kMobilePhone, kDate, kCallTime};
// The length of "2007-06-04 23:30:30": a longer stored text is a full date and is formatted.
constexpr int kPlainDateLength = 19;
// The longest number the Record table keeps room for without being given it: international
// numbers of mobile phones run to thirteen digits after the "+".
constexpr int kWholeNumberDigits = 13;
constexpr int kLongestNumberDigits = 20;

QString kindOfRow(int row) {
  switch (row) {
  case 1:
    return CallRecordStore::kReceived;
  case 2:
    return CallRecordStore::kDialled;
  default:
    return CallRecordStore::kMissed;
  }
}
} // namespace

CallRecordController::CallRecordController(QObject *parent) : QELUIController(parent) {
  g_CallRecordController = this;
  saveRetry_.setSingleShot(true);
  saveRetry_.setInterval(kSaveRetryMs);
  connect(&saveRetry_, &QTimer::timeout, this, [this] { saveLog(); });
}

CallRecordController::~CallRecordController() {
  if (g_CallRecordController == this)
    g_CallRecordController = nullptr;
  // A write under way ends before the controller it reports to.
  store_.waitForWrites();
  // Calls that ended while the log was read are not lost with the window: the read is taken in
  // (waited for, at the end only) and they are written.
  if (!arrivedWhileReading_.isEmpty()) {
    const bool once = settingDict().value(QStringLiteral("RecordSamePhoneOnce")).toBool();
    for (const QVariant &record : std::exchange(arrivedWhileReading_, {}))
      store_.add(record.toMap(), once);
    store_.save();
  }
}

QString CallRecordController::word(const QString &key) const {
  return Map_Name_Item_of_IndexString(key);
}

void CallRecordController::initializeSkin() {
  if (!qelSkinManager || !page)
    return;
  const QStringList kinds = {QStringLiteral("btnMissedCalls"), QStringLiteral("btnReceivedCalls"),
                             QStringLiteral("btnDialedCalls")};
  for (int i = 0; i < page->kindButtons.size(); ++i)
    FrameworkLinks::registerController(qelSkinManager, page->kindButtons.at(i), kinds.value(i), false);
  FrameworkLinks::registerController(qelSkinManager, page->deleteBtn, QStringLiteral("btnDeleteBtn"), false);
  FrameworkLinks::registerController(qelSkinManager, page->DialBtn, QStringLiteral("btnDialBtn"), false);
  FrameworkLinks::registerController(qelSkinManager, page->SMSBtn, QStringLiteral("btnSMSBtn"), false);
  // The column headers are cells, not views the skin engine can hold: they take the skin's font
  // and title colour here, and keep them when the wording changes their texts.
  const QStringList headerKeys = {QStringLiteral("UsernameForCallRecordView"),
                                  QStringLiteral("MobilephoneForCallRecordView"),
                                  QStringLiteral("DateForCallRecordView"), QStringLiteral("CalltimeForCallRecordView")};
  CallRecordModel *model = page->model;
  for (int column = 0; column < headerKeys.size() && column < model->columnCount(); ++column) {
    const QString &key = headerKeys.at(column);
    if (!qelSkinManager->hasKey(key))
      continue;
    const QVariantMap font = qelSkinManager->itemInfoDictForKey(key).value(QStringLiteral("Font")).toMap();
    if (!font.isEmpty()) {
      const QFont current = page->callRecordView->horizontalHeader()->font();
      model->setHeaderData(column, Qt::Horizontal,
                           createFont(font.value(QStringLiteral("FontName")).toString(),
                                      font.value(QStringLiteral("FontSize")).toDouble(),
                                      font.value(QStringLiteral("FontTrait")).toInt(), &current),
                           Qt::FontRole);
    }
    const QColor color = qelSkinManager->textColorForKey(key);
    if (color.isValid())
      model->setHeaderData(column, Qt::Horizontal, QBrush(color), Qt::ForegroundRole);
  }
}

void CallRecordController::initializeNibResources() {
  if (!page) {
    ownPage_ = std::make_unique<CallRecordPage>();
    page = ownPage_.get();
  }
  changeNibLanguage();
  connect(page->recordAtPos, &QButtonGroup::idClicked, this, [this] { selectRecordPosition(); });
  connect(page->deleteBtn, &QPushButton::clicked, this, [this] { deleteRecords(); });
  connect(page->DialBtn, &QPushButton::clicked, this, [this] { dial(); });
  connect(page->DialVoBtn, &QPushButton::clicked, this, [this] { dial(); });
  connect(page->SMSBtn, &QPushButton::clicked, this, [this] { callSms(); });
  connect(page->btnGoBackToCall, &QPushButton::clicked, this, [this] { gotoPhoneCall(); });
  connect(page->btnSaveNumber, &QComboBox::activated, this, [this] { saveNumberToPhoneBook(page->btnSaveNumber); });
  page->model->setCellText([this](const QVariantMap &record, int column) { return cellText(record, column); });
  connect(page->callRecordView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { followSelection(); });
  connect(page->callRecordView->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { sortByColumn(column); });
  loadSaveNumberBtnwithState(false);
}

void CallRecordController::changeNibLanguage() {
  if (!page)
    return;
  const QStringList kinds = {QStringLiteral("Missed Calls"), QStringLiteral("Received Calls"),
                             QStringLiteral("Dialed Calls")};
  for (int i = 0; i < page->kindButtons.size(); ++i)
    page->kindButtons.at(i)->setText(word(kinds.value(i)));
  page->DialBtn->setText(word(QStringLiteral("Call")));
  page->DialVoBtn->setText(word(QStringLiteral("Call")));
  page->deleteBtn->setText(word(QStringLiteral("Delete")));
  page->SMSBtn->setText(word(QStringLiteral("SMS")));
  page->btnGoBackToCall->setText(word(QStringLiteral("Go Back")));
  const QStringList headers = {word(QStringLiteral("Name")), word(QStringLiteral("Phone Number")),
                               word(QStringLiteral("Date/Time")), word(QStringLiteral("Call Duration"))};
  for (int column = 0; column < headers.size(); ++column)
    page->model->setHeaderData(column, Qt::Horizontal, headers.at(column));
}

void CallRecordController::registerMessages() {
  registerNotification(callRecordBundleNotficationTable);
}

namespace {
QString callLogPath() {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  return config ? config->configFilePathOfKey(kCMCallRecordDataFile) : QString();
}
} // namespace

void CallRecordController::loadCallRecords() {
  // The page shows the store's lists where they lie: it lets go of them while they are read again.
  if (page)
    page->model->showRecords(nullptr);
  store_.setPath(callLogPath());
  store_.load();
  recordsArrived();
}

void CallRecordController::initializeController() {
  // A long log takes a while to parse: it is read beside the window, once the window has been
  // drawn, and the page fills when it is in. Anything that needs the records earlier (a call
  // that ends) takes them at once.
  if (page)
    page->model->showRecords(nullptr);
  store_.setPath(callLogPath());
  store_.loadInBackground(
      this, [this] { recordsArrived(); }, true);
  FirstPaintWatch::afterFirstPaint(wndMain, this, [this] { store_.releaseLoad(); });
  if (PhonebookNeighbour *phonebook = Neighbourhood::phonebook())
    phonebook->whenContactsArrive(this, [this] {
      if (page)
        page->model->refreshTexts();
    });
  if (page && !page->kindButtons.isEmpty())
    page->kindButtons.first()->setChecked(true);
  selectRecordPosition();
  if (page) {
    page->DialBtn->setVisible(hasModuleWith(QStringLiteral("Videocall")));
    page->DialBtn->setToolTip(word(QStringLiteral("Dial video call")));
    page->DialVoBtn->setVisible(hasModuleWith(QStringLiteral("Call")));
    page->DialVoBtn->setToolTip(word(QStringLiteral("Dial voice call")));
  }
  followSelection();
}

void CallRecordController::loadCommonBundle() {
  if (!loadPlugInBesidePage(*this, QStringLiteral("CallRecordBundle.bundle"), QStringLiteral("Record"), page.data()))
    return;
  bundleLoaded_ = true;
  // The plug-in hears of the records once they are in.
  if (!store_.isLoading())
    notificationCenter->postNotificationName(QString::fromLatin1(kReadAllCallRecords), this,
                                             {{QString::fromLatin1(kReadAllCallRecords), store_.handOut()}});
}

void CallRecordController::takeInArrivals() {
  if (arrivedWhileReading_.isEmpty())
    return;
  const bool once = settingDict().value(QStringLiteral("RecordSamePhoneOnce")).toBool();
  const QVariantList arrived = std::exchange(arrivedWhileReading_, {});
  // The page shows the kinds' lists where they lie: it is told of the change as a whole.
  if (page)
    page->model->showRecords(nullptr);
  for (const QVariant &record : arrived)
    store_.add(record.toMap(), once);
  sorted_.clear();
  sortColumn_ = -1;
  if (page)
    reloadTable();
  saveLog();
}

bool CallRecordController::callsStillUnsaved() {
  takeInArrivals();
  store_.waitForWrites();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  return saveFailing_ && !saveLogNow();
}

const QVariantList &CallRecordController::recordList() const {
  const_cast<CallRecordController *>(this)->takeInArrivals();
  return store_.records();
}

void CallRecordController::recordsArrived() {
  // The plug-in hears of the calls that ended during the read with the whole log below.
  takeInArrivals();
  selectRecordPosition();
  if (bundleLoaded_)
    notificationCenter->postNotificationName(QString::fromLatin1(kReadAllCallRecords), this,
                                             {{QString::fromLatin1(kReadAllCallRecords), store_.handOut()}});
}

void CallRecordController::updateLanguages(const Notification &) {
  changeNibLanguage();
  if (page) {
    page->DialBtn->setToolTip(word(QStringLiteral("Dial video call")));
    page->DialVoBtn->setToolTip(word(QStringLiteral("Dial voice call")));
  }
  // The same stores in new words: the SIM's stays while the phonebook is read.
  loadSaveNumberBtnwithState(saveNumberToSim_);
  // The same rows in new words: the user's selection, order and place in the list stay.
  if (page) {
    page->model->refreshTexts();
    fitColumns();
  }
}

QString CallRecordController::searchUser(const QString &number) const {
  if (number.isNull())
    return {};
  // A phonebook still being read is not waited for: the rows are filled again when it is in.
  PhonebookNeighbour *phonebook = Neighbourhood::phonebook();
  const QString name = phonebook ? phonebook->nameFromContactsInHand(number) : QString();
  return name.isEmpty() ? number : name;
}

void CallRecordController::addCallRecord(const QVariantMap &record) {
  if (store_.isLoading()) {
    // The log is still read beside the window (a long one takes seconds): the call is not made
    // to wait for it. It joins the log, the file and the plug-in's list once the read is in.
    arrivedWhileReading_ << record;
    store_.releaseLoad();
    return;
  }
  const bool once = settingDict().value(QStringLiteral("RecordSamePhoneOnce")).toBool();
  const CallRecordStore::Replacement replaced = once ? store_.replacementFor(record) : CallRecordStore::Replacement();
  const int removed = replaced.index;
  showArrival(record, replaced);
  if (removed >= 0)
    notificationCenter->postNotificationName(QString::fromLatin1(kRemoveCallRecord), this,
                                             {{QString::fromLatin1(kRemoveCallRecord), removed}});
  saveLog();
  notificationCenter->postNotificationName(QString::fromLatin1(kAddNewCallRecord), this,
                                           {{QString::fromLatin1(kAddNewCallRecord), record}});
}

bool CallRecordController::saveLog() {
  // Beside the window: a record's bytes (or a long log's whole text) never hold the main thread.
  store_.saveBeside(this, [this](bool saved) { logSaved(saved); });
  return !saveFailing_;
}

bool CallRecordController::saveLogNow() {
  return logSaved(store_.save());
}

void CallRecordController::waitForLogWritten() {
  store_.waitForWrites();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool CallRecordController::logSaved(bool saved) {
  if (saved) {
    saveFailing_ = false;
    saveRetry_.stop();
    // A damaged log was set aside for this write: the user learns where their old calls are.
    if (!store_.setAsidePath().isEmpty() && setAsideTold_ != store_.setAsidePath()) {
      setAsideTold_ = store_.setAsidePath();
      NSBeginAlertPanelExt(word(QStringLiteral("Warning")),
                           word(QStringLiteral("The call log was damaged and could not be read. It was kept as %1; "
                                               "new calls are kept in a new log."))
                               .arg(setAsideTold_),
                           word(QStringLiteral("OK")));
    }
    return true;
  }
  qWarning() << "CallRecordController: the call log could not be written; kept in memory, tried again";
  saveRetry_.start();
  if (saveFailing_)
    return false;
  saveFailing_ = true;
  // Told from the end of a call, inside the package handlers: the notice must not wait.
  NSBeginAlertPanelExt(word(QStringLiteral("Warning")),
                       word(QStringLiteral("The call log could not be saved. The calls are kept and saved again "
                                           "as soon as the disk allows.")),
                       word(QStringLiteral("OK")));
  return false;
}

// The store changes its lists between the model's announcements: the page's rows are the
// store's list of the kind (or the rows sorted by a column), never a copy, so that a call costs
// one row whatever the log's length.
void CallRecordController::showArrival(const QVariantMap &record, const CallRecordStore::Replacement &replaced) {
  const bool sorted = sortColumn_ >= 1;
  const bool shownKind = page && !store_.isLoading();
  // The older record of the number is gone from the log: its row goes.
  if (replaced.index >= 0) {
    qsizetype row = -1;
    if (shownKind && replaced.kind == shownKind_)
      row = sorted ? sorted_.indexOf(replaced.record) : replaced.kindRow;
    if (row >= 0)
      page->model->beginRemoveRecord(int(row));
    store_.remove(replaced);
    if (row >= 0) {
      if (sorted)
        sorted_.removeAt(row);
      page->model->endRemoveRecord();
      keepTopRow(int(row), -1);
    }
  }
  int row = -1;
  if (shownKind && record.value(kCallType).toString() == shownKind_)
    row = sorted ? shownRowFor(record) : int(store_.kindList(shownKind_).size());
  if (row >= 0)
    page->model->beginInsertRecord(row);
  store_.append(record);
  if (row >= 0) {
    if (sorted)
      sorted_.insert(row, record);
    page->model->endInsertRecord();
    keepTopRow(row, 1);
  }
  // The selection moved with its rows; the remembered record and the buttons follow it.
  if (page && page->callRecordView->selectionModel())
    followSelection();
}

const QVariantList &CallRecordController::currentRecordList() const {
  static const QVariantList none;
  if (sortColumn_ >= 1)
    return sorted_;
  return store_.isLoading() ? none : store_.kindList(shownKind_);
}

int CallRecordController::shownRowFor(const QVariantMap &record) const {
  const int rows = int(sorted_.size());
  if (sortColumn_ < 1 || sortColumn_ > 3)
    return rows;
  const QString key = kColumns.at(sortColumn_);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const QVariant value = record.value(key);
  // After every row that does not sort after it, as the stable sort placed the rows of the log.
  const auto sortsAfterNew = [&](const QVariant &shown) {
    const QVariant other = shown.toMap().value(key);
    if (key == kDate)
      return value.toDateTime() < other.toDateTime();
    return collator.compare(value.toString(), other.toString()) < 0;
  };
  int low = 0, high = rows;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (sortsAfterNew(sorted_.at(middle)))
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

void CallRecordController::keepTopRow(int changedRow, int rowsAdded) {
  QTableView *view = page->callRecordView;
  QScrollBar *bar = view->verticalScrollBar();
  // At the start of the list the user sees its first rows, a new one among them.
  if (bar->value() == 0)
    return;
  const int top = view->rowAt(0);
  if (top < 0 || changedRow > top + (rowsAdded < 0 ? -1 : 0))
    return;
  // The bar's range follows the rows at the next layout: it is brought up to date first.
  view->doItemsLayout();
  const int step =
      view->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : view->verticalHeader()->defaultSectionSize();
  bar->setValue(bar->value() + rowsAdded * step);
}

void CallRecordController::selectRecordPosition(QObject *) {
  const int row = page ? std::max(0, page->recordAtPos->checkedId()) : 0;
  // A new list is in log order: the store's list of the kind, shown where it lies. While the log
  // is still read the page stays empty; it fills when the records are in.
  sortColumn_ = -1;
  sorted_.clear();
  shownKind_ = kindOfRow(row);
  reloadTable();
}

void CallRecordController::showRecordsOfKind(int kind) {
  if (page && kind >= 0 && kind < page->kindButtons.size())
    page->kindButtons.at(kind)->setChecked(true);
  selectRecordPosition();
}

void CallRecordController::reloadTable() {
  if (!page)
    return;
  {
    const QSignalBlocker blocker(page->callRecordView->selectionModel());
    page->callRecordView->clearSelection();
    // One reset, whatever the length: the view asks only for the rows it shows.
    page->model->showRecords(&currentRecordList());
  }
  recordListItem_.clear();
  fitColumns();
  followSelection();
}

int CallRecordController::filledRows() const {
  return page ? page->rowCount() : 0;
}

void CallRecordController::fitColumns() {
  if (!page)
    return;
  // A month's name may be part of the date: each month at its widest day and hour is measured,
  // twelve texts rather than the whole log. A call lasts hours at most.
  QStringList dates;
  for (int month = 1; month <= 12; ++month)
    dates << formatStringFromDate(QDateTime(QDate(2028, month, 28), QTime(20, 58, 58)));
  // Numbers: an international one of thirteen digits is whole whatever the sample holds, in
  // whichever digit is the font's widest.
  QStringList numbers;
  for (char digit = '0'; digit <= '9'; ++digit)
    numbers << QLatin1Char('+') + QString(kWholeNumberDigits, QLatin1Char(digit));
  // The longest number a network hands over has twenty digits; a longer one is elided.
  page->fitColumnsToSample(
      {{CallRecordPage::kNumberColumn, numbers},
       {CallRecordPage::kDateColumn, dates},
       {CallRecordPage::kDurationColumn, {QStringLiteral("00:00:00"), QStringLiteral("88:58:58")}}},
      {{CallRecordPage::kNumberColumn, QLatin1Char('+') + QString(kLongestNumberDigits, QLatin1Char('8'))}});
}

QString CallRecordController::cellText(const QVariantMap &r, int column) const {
  const QString &key = kColumns.value(column);
  if (column == 0)
    return searchUser(r.value(kMobilePhone).toString());
  if (key == kDate) {
    const QVariant date = r.value(kDate);
    QString text = date.typeId() == QMetaType::QDateTime ? formatStringFromDate(date.toDateTime()) : date.toString();
    if (date.typeId() != QMetaType::QDateTime && text.size() > kPlainDateLength)
      text = formatStringFromDate(QDateTime::fromString(text, Qt::ISODate));
    return text;
  }
  return r.value(key).toString();
}

void CallRecordController::sortByColumn(int column) {
  if (column < 1 || column > 3)
    return;
  const QString key = kColumns.at(column);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Each record's key is read once, and a text's collation key made once: comparing maps, or
  // collating the same texts over and over, is slow on a long log.
  struct Key {
    QDateTime date;
    QCollatorSortKey text;
    int row;
  };
  const QVariantList &shown = currentRecordList();
  std::vector<Key> keys;
  keys.reserve(size_t(shown.size()));
  const QCollatorSortKey noText = collator.sortKey(QString());
  for (int i = 0; i < shown.size(); ++i) {
    const QVariant value = shown.at(i).toMap().value(key);
    if (key == kDate)
      keys.push_back({value.toDateTime(), noText, i});
    else
      keys.push_back({QDateTime(), collator.sortKey(value.toString()), i});
  }
  std::stable_sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
    if (key == kDate)
      return a.date < b.date;
    return a.text.compare(b.text) < 0;
  });
  QVariantList sorted;
  sorted.reserve(keys.size());
  for (const Key &k : keys)
    sorted.append(shown.at(k.row));
  // The view lets go of the old rows before the list it shows is replaced.
  if (page)
    page->model->showRecords(nullptr);
  sorted_ = std::move(sorted);
  sortColumn_ = column;
  reloadTable();
}

QList<int> CallRecordController::selectedRows() const {
  QList<int> rows;
  if (!page)
    return rows;
  for (const QModelIndex &index : page->callRecordView->selectionModel()->selectedRows())
    rows << index.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CallRecordController::followSelection() {
  if (!page)
    return;
  const QList<int> rows = selectedRows();
  if (!rows.isEmpty())
    recordListItem_ = currentRecordList().value(rows.last()).toMap();
  const bool one = rows.size() == 1;
  const bool any = !rows.isEmpty();
  page->DialBtn->setEnabled(one && simCardReady_);
  page->DialVoBtn->setEnabled(one && simCardReady_);
  page->btnSaveNumber->setEnabled(one);
  page->deleteBtn->setEnabled(any);
  page->SMSBtn->setEnabled(any && simCardReady_);
}

QVariantList CallRecordController::chosenRecords() const {
  QVariantList chosen;
  const QList<int> rows = selectedRows();
  chosen.reserve(rows.size());
  const QVariantList &shown = currentRecordList();
  for (const int row : rows)
    if (row >= 0 && row < shown.size())
      chosen << shown.at(row);
  return chosen;
}

void CallRecordController::deleteRecords(QObject *) {
  // What the user chose, taken as he is asked: the records themselves, known by identity. A call
  // that ends while the question is open puts its row among them (above them, in a sorted page),
  // and rows read after the answer would be other records.
  const QVariantList chosen = chosenRecords();
  if (chosen.isEmpty())
    return;
  const int answer = NSRunAlertPanelExt(word(QStringLiteral("Warning")),
                                        word(QStringLiteral("Are you sure to delete the selected call record(s)?")),
                                        word(QStringLiteral("OK")), word(QStringLiteral("Cancel")));
  if (answer == 1)
    removeChosen(chosen);
}

void CallRecordController::removeChosen(const QVariantList &chosen) {
  if (page)
    page->model->showRecords(nullptr); // the rows it shows are about to change
  const QList<qsizetype> places = store_.removeRecords(chosen);
  // A sorted page keeps its order: the rows chosen leave it, the rest stay where they are.
  if (sortColumn_ >= 1 && !places.isEmpty()) {
    QSet<const void *> gone;
    for (const QVariant &record : chosen)
      gone.insert(CallRecordStore::identityOf(record));
    sorted_.removeIf([&gone](const QVariant &r) { return gone.contains(CallRecordStore::identityOf(r)); });
  }
  if (!places.isEmpty()) {
    saveLog();
    // The plug-in's list follows the log: one record as the record a call replaces is told, more
    // as the whole list (one message, not one per record).
    if (places.size() == 1)
      notificationCenter->postNotificationName(QString::fromLatin1(kRemoveCallRecord), this,
                                               {{QString::fromLatin1(kRemoveCallRecord), int(places.first())}});
    else
      notificationCenter->postNotificationName(QString::fromLatin1(kReadAllCallRecords), this,
                                               {{QString::fromLatin1(kReadAllCallRecords), store_.handOut()}});
  }
  reloadTable();
}

void CallRecordController::dial(QObject *) {
  const QString number = recordListItem_.value(kMobilePhone).toString();
  notificationCenter->postNotificationName(QString::fromLatin1(kCallWithPhoneNumber), this,
                                           {{QString::fromLatin1(kCallWithPhoneNumber), number}});
}

void CallRecordController::callSms(QObject *) {
  const QList<int> rows = selectedRows();
  if (rows.isEmpty())
    return;
  const QVariant configured = settingDict().value(QStringLiteral("DefaultPhoneSeparator"));
  const QString separator = configured.isValid() ? configured.toString() : QStringLiteral(";");
  QString recipients;
  for (auto it = rows.crbegin(); it != rows.crend(); ++it)
    recipients += currentRecordList().value(*it).toMap().value(kMobilePhone).toString() + separator;
  if (page)
    page->sendMessageTo->setText(recipients);
  CallNeighbours::shared().replyMessage(recipients);
}

void CallRecordController::gotoPhoneCall(QObject *) {
  notifyChangeTabViewItem(QStringLiteral("Call"));
}

void CallRecordController::saveNumberToPhoneBook(QObject *sender) {
  auto *popup = qobject_cast<QComboBox *>(sender);
  if (!popup)
    return;
  const QString chosen = popup->currentText();
  const QString number = recordListItem_.value(kMobilePhone).toString();
  for (const QString &store : {QStringLiteral("PC"), QStringLiteral("(U)SIM"), QStringLiteral("Data Card")}) {
    if (chosen == word(store)) {
      if (PhonebookNeighbour *phonebook = Neighbourhood::phonebook())
        phonebook->toPbUserWinWithPhoneNumber(number, store);
      break;
    }
  }
  const QSignalBlocker blocker(popup);
  popup->setCurrentIndex(0);
}

void CallRecordController::loadSaveNumberBtnwithState(bool full) {
  if (!page)
    return;
  saveNumberToSim_ = full;
  QComboBox *popup = page->btnSaveNumber;
  const QSignalBlocker blocker(popup);
  popup->clear();
  popup->addItem(word(QStringLiteral("SavePhone")));
  popup->addItem(word(QStringLiteral("PC")));
  if (full) {
    popup->addItem(word(QStringLiteral("(U)SIM")));
    if (CallNeighbours::shared().hasPosition(4))
      popup->addItem(word(QStringLiteral("Data Card")));
  }
}

void CallRecordController::recieveMissedCallNotification() {
  if (!page || !uiConfigDict().value(QStringLiteral("RuvozUI")).toBool())
    return;
  bool ok = false;
  const int count = page->labelCallHint->text().trimmed().toInt(&ok);
  page->labelCallHint->setText(QString::number(ok ? count + 1 : 1));
  page->labelCallHint->show();
}

void CallRecordController::resetMissedCallHint() {
  if (page && uiConfigDict().value(QStringLiteral("RuvozUI")).toBool())
    page->labelCallHint->setText(QStringLiteral(" "));
}

void CallRecordController::clearAllCallRecords(const Notification &) {
  // The plug-in's Clear all is one click away from losing the whole log, and the plug-in cannot
  // reach the question layer itself: ask here, as Delete does, without holding the packages.
  const QPointer<CallRecordController> self(this);
  // OK clears what the log held when the question came: a call missed while it is open was
  // never seen by the user, and stays.
  if (!clearAllAsked_)
    store_.markSeen();
  clearAllAsked_ = true;
  NSBeginAlertPanelExt(word(QStringLiteral("Warning")),
                       word(QStringLiteral("Are you sure you want to delete all the record(s)?")),
                       word(QStringLiteral("OK")), word(QStringLiteral("Cancel")), [self](int answer, bool removed) {
                         if (!self)
                           return;
                         self->clearAllAsked_ = false;
                         if (answer == 1 && !removed)
                           self->clearAllCallRecordsNow();
                       });
}

void CallRecordController::clearAllCallRecordsNow() {
  if (page)
    page->model->showRecords(nullptr);
  store_.clearSeen();
  saveLog();
  selectRecordPosition();
  notificationCenter->postNotificationName(QString::fromLatin1(kClearAllCallRecordsSuccess), this,
                                           {{QString::fromLatin1(kClearAllCallRecordsSuccess), store_.handOut()}});
}

void CallRecordController::initPhonebookReady(const Notification &) {
  loadSaveNumberBtnwithState(true);
}

void CallRecordController::netcardChanged(int code) {
  if (code == 2)
    dataCardOnLine_ = true;
  else if (code == 12)
    simCardReady_ = true;
  else if (code == 1)
    dataCardOnLine_ = simCardReady_ = false;
  followSelection();
  loadSaveNumberBtnwithState(false);
}

void CallRecordController::devicePlugin(const Notification &) {
  netcardChanged(2);
}
void CallRecordController::simReady(const Notification &) {
  netcardChanged(12);
}
void CallRecordController::deviceRemoved(const Notification &) {
  netcardChanged(1);
}

void CallRecordController::tabViewItemWillChange(const Notification &n) {
  if (n.userInfo.value(QString::fromLatin1(kTabViewItemWillChange)).toString() != QStringLiteral("Record"))
    return;
  resetMissedCallHint();
  selectRecordPosition();
}
