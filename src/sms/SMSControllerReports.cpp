// SMSController: the delivery-report box, kept in memory newest first and in
// "smsReportsBoxData.plist" as an array of dictionaries.
#include "ConfigManager.h"
#include "FirstPaintWatch.h"
#include "ListFile.h"
#include "Plist.h"
#include "PlistArrayFile.h"
#include "PlistList.h"
#include "QELAlertPanel.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SafeFile.h"
#include "SmsSendWording.h"
#include "SmsTableModel.h"
#include "WordingOperation.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QListWidget>
#include <QTextBrowser>
#include <algorithm>
#include <functional>

using namespace smssend;

// Moves a damaged report box aside under a name of its own ("<file>.damaged-<UTC time>", a
// number added when that is taken): every damaged copy is kept, none replaces an earlier one.
QString SMSController::setDamagedReportBoxAside(const QString &path) {
  const QString stem =
      path + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString aside = stem;
  for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
    aside = stem + QStringLiteral("-%1").arg(n);
  if (!QFile::rename(path, aside))
    return QString();
  return aside;
}

namespace {
// Each report box as this program last read or wrote it: a file still so needs no read before
// it is written, and takes a new report as its own bytes at its end; `marked` tells whether
// reports were put there already (behind the mark that says so).
struct KnownBox {
  ListFile::Identity identity;
  bool marked = false;
};
QHash<QString, KnownBox> &knownReportBoxes() {
  static QHash<QString, KnownBox> known;
  return known;
}
bool isKnownReportBox(const QString &path) {
  const ListFile::Identity known = knownReportBoxes().value(path).identity;
  return known.size >= 0 && ListFile::identityOf(path) == known;
}

// The box's reports newest first, as the file holds them: a machine that went down in the middle
// of a report's write can leave the last one torn, and the whole reports before it are the box
// (`repaired`).
Plist::ListRead readBoxList(const QString &path, QVariantList *out, bool *marked, bool *repaired) {
  *repaired = false;
  QVariant root;
  Plist::ListRead result = Plist::readList(path, &root);
  if (result == Plist::ListRead::Damaged) {
    QByteArray bytes;
    if (SafeFile::readRegular(path, &bytes, SafeFile::kListMaxReadBytes) == SafeFile::ReadResult::Read &&
        PlistArrayFile::readRepaired(bytes, &root)) {
      qWarning("the end of the delivery-report file %s was torn; its whole reports are kept", qPrintable(path));
      *repaired = true;
      result = Plist::ListRead::Read;
    }
  }
  if (result != Plist::ListRead::Read)
    return result;
  if (root.typeId() != QMetaType::QVariantList)
    return Plist::ListRead::Damaged;
  *out = PlistArrayFile::newestFirst(root.toList(), marked);
  return Plist::ListRead::Read;
}

QELMessageDeliveryReport reportOfRecord(const QVariantMap &m) {
  // The shown date is the table's to make, from the date itself.
  QELMessageDeliveryReport r(m.value(QStringLiteral("messagetext")).toString(), m.value(QStringLiteral("RESULT")),
                             QString(), m.value(QStringLiteral("username")).toString(),
                             m.value(QStringLiteral("mobilephone")).toString(),
                             m.value(QStringLiteral("date")).toDateTime());
  r.setStatus(m.value(QStringLiteral("stat"), 0).toInt());
  return r;
}

// One report as another, whatever was done with it since (read, named).
bool sameReport(const QELMessageDeliveryReport &a, const QELMessageDeliveryReport &b) {
  return a.receiveMobilephone() == b.receiveMobilephone() && a.reportText() == b.reportText() &&
         a.result().toInt() == b.result().toInt() && a.date() == b.date();
}
} // namespace

QString SMSController::deliveryReportBoxPath() {
  ConfigManager *manager = ConfigManager::sharedConfigManager();
  return manager ? manager->configFilePathOfKey(kCMSMSListOfReportBoxFile) : QString();
}

// Runs on the reading thread as well: touches nothing of the controller's.
SMSController::ReportBoxRead SMSController::readReportBoxFile(const QString &path) {
  ReportBoxRead read;
  if (path.isEmpty() || !QFileInfo::exists(path))
    return read;
  const ListFile::Identity before = ListFile::identityOf(path);
  // Read as large as the message lists: a long reports box is no damaged one.
  QVariantList items;
  bool repaired = false;
  const Plist::ListRead result = readBoxList(path, &items, &read.marked, &repaired);
  if (result != Plist::ListRead::Read) {
    // A damaged file is kept beside for whoever wants it back; the next report starts anew.
    const QString aside = setDamagedReportBoxAside(path);
    qWarning("the delivery-report file %s; moved to %s",
             result == Plist::ListRead::TooLarge ? "is too large to read" : "could not be read", qPrintable(aside));
    return read;
  }
  // A repaired file is written whole at the next change.
  if (const ListFile::Identity after = ListFile::identityOf(path); after == before && !repaired)
    read.identity = after;
  read.reports.reserve(size_t(items.size()));
  for (const QVariant &item : std::as_const(items)) {
    if (item.typeId() != QMetaType::QVariantMap)
      continue;
    // Read in place: a copy of every report's map costs more than the look-ups on a long box.
    read.reports.push_back(reportOfRecord(*static_cast<const QVariantMap *>(item.constData())));
  }
  return read;
}

QString SMSController::reportsAsidePath(const QString &box) {
  return box + QStringLiteral(".arrived");
}

void SMSController::loadReportsAside() {
  if (reportsAsideLoaded_)
    return;
  reportsAsideLoaded_ = true;
  reportsAside_.clear();
  const QString box = deliveryReportBoxPath();
  if (box.isEmpty())
    return;
  const QString path = reportsAsidePath(box);
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
    return;
  QVariant root;
  if (Plist::readList(path, &root) != Plist::ListRead::Read || root.typeId() != QMetaType::QVariantList) {
    // Kept for whoever wants it back; never written over.
    qWarning("the delivery reports kept beside the box could not be read; moved to %s",
             qPrintable(setDamagedReportBoxAside(path)));
    return;
  }
  for (const QVariant &item : root.toList())
    if (item.typeId() == QMetaType::QVariantMap)
      reportsAside_.push_back(reportOfRecord(item.toMap()));
}

bool SMSController::writeReportsAside() const {
  const QString box = deliveryReportBoxPath();
  if (box.isEmpty())
    return false;
  const QELMessageModelManager *manager = QELMessageModelManager::sharedQELMessageModelManagerInstance();
  QVariantList out;
  for (const auto *list : {&heldReports_, &reportsAside_})
    for (const QELMessageDeliveryReport &r : *list)
      out.append(manager->deliveryReportFileStructWithQELMessageDeliveryReport(r));
  return Plist::writeFile(reportsAsidePath(box), out);
}

void SMSController::takeReportBoxRead(ReportBoxRead read) {
  const QString path = deliveryReportBoxPath();
  knownReportBoxes().remove(path);
  if (read.identity.size >= 0 && !path.isEmpty())
    knownReportBoxes().insert(path, {read.identity, read.marked});
  loadReportsAside();
  // Reports kept beside the box by a run that ended may be in the box already: that run put them
  // at its end and ended before it took the side file away. They are then its newest.
  std::vector<QELMessageDeliveryReport> aside = std::exchange(reportsAside_, {});
  const size_t newest = std::min(read.reports.size(), aside.size());
  std::erase_if(aside, [&](const QELMessageDeliveryReport &r) {
    return std::any_of(read.reports.begin(), read.reports.begin() + qsizetype(newest),
                       [&r](const QELMessageDeliveryReport &inBox) { return sameReport(r, inBox); });
  });
  arrival_.deliveryReportArray = std::move(read.reports);
  forgetReportRows();
  // Reports that came while the box was read go in front of it, and to the file as their own
  // records; the side file goes once the box holds them.
  std::vector<QELMessageDeliveryReport> pending = std::exchange(heldReports_, {});
  pending.insert(pending.end(), aside.begin(), aside.end());
  const QString asidePath = path.isEmpty() ? QString() : reportsAsidePath(path);
  if (!pending.empty()) {
    arrival_.deliveryReportArray.insert(arrival_.deliveryReportArray.begin(), pending.begin(), pending.end());
    if (!addToDeliveryReportBox(pending)) {
      // Still beside the box for the next start.
      reportsAside_ = std::move(pending);
      return;
    }
  }
  if (!asidePath.isEmpty() && QFileInfo::exists(asidePath))
    QFile::remove(asidePath);
}

void SMSController::readDeliveryReportBox() {
  reportRead_.cancel();
  takeReportBoxRead(readReportBoxFile(deliveryReportBoxPath()));
}

void SMSController::startReadingDeliveryReportBox() {
  // Before any report comes: a report kept beside the box is written with those kept before.
  loadReportsAside();
  // Held until the window has been drawn once, as the message lists are.
  reportRead_.start([path = deliveryReportBoxPath()] { return readReportBoxFile(path); }, this,
                    [this] {
                      // Taken now unless something that needed the reports took them earlier.
                      if (reportRead_.pending())
                        takeReportBoxRead(reportRead_.take());
                      if (page)
                        setMsgBoxInfo();
                      if (page && isPcDeliveryReportBox())
                        reloadTable();
                    },
                    true);
  FirstPaintWatch::afterFirstPaint(page ? page->window() : nullptr, this, [this] { reportRead_.release(); });
}

void SMSController::settleDeliveryReports() const {
  if (reportRead_.pending()) {
    // Part of what the controller holds, not a change to it: every reader of the reports needs them.
    auto *self = const_cast<SMSController *>(this);
    self->takeReportBoxRead(self->reportRead_.take());
  }
}

bool SMSController::writeToDeliveryReportBoxWithQelMessageDeliveryReportArray(
    const std::vector<QELMessageDeliveryReport> &reports) {
  const QString path = deliveryReportBoxPath();
  if (path.isEmpty())
    return false;
  const QELMessageModelManager *manager = QELMessageModelManager::sharedQELMessageModelManagerInstance();
  QVariantList out;
  for (const QELMessageDeliveryReport &r : reports)
    out.append(manager->deliveryReportFileStructWithQELMessageDeliveryReport(r));
  // A file that cannot be read is not silently replaced: it is moved aside first. One this
  // program read or wrote last is known to read.
  if (QFileInfo::exists(path) && !isKnownReportBox(path)) {
    // Read as the start reads it: a box that start took (a torn end repaired) is never damaged here.
    QVariantList existing;
    bool marked = false, repaired = false;
    if (readBoxList(path, &existing, &marked, &repaired) != Plist::ListRead::Read)
      setDamagedReportBoxAside(path);
  }
  knownReportBoxes().remove(path);
  if (!Plist::writeFile(path, out))
    return false;
  knownReportBoxes().insert(path, {ListFile::identityOf(path), false});
  return true;
}

bool SMSController::addToDeliveryReportBox(const std::vector<QELMessageDeliveryReport> &newestFirst) {
  const QString path = deliveryReportBoxPath();
  if (path.isEmpty() || newestFirst.empty())
    return false;
  // A box as this program left it takes the reports at its end, in place, oldest first behind the
  // mark: a report costs its own bytes however long the box.
  if (isKnownReportBox(path)) {
    const KnownBox known = knownReportBoxes().value(path);
    const QELMessageModelManager *manager = QELMessageModelManager::sharedQELMessageModelManagerInstance();
    QVariantList later;
    if (!known.marked)
      later.append(PlistArrayFile::laterMark());
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
      later.append(manager->deliveryReportFileStructWithQELMessageDeliveryReport(*it));
    ListFile::Identity now;
    if (PlistArrayFile::append(path, later, known.identity, &now)) {
      knownReportBoxes().insert(path, {now, true});
      return true;
    }
  }
  return writeToDeliveryReportBoxWithQelMessageDeliveryReportArray(arrival_.deliveryReportArray);
}

namespace {
// The table's row of a report; `age` is its place counted from the oldest report.
QVariantMap reportRowOf(const QELMessageDeliveryReport &r, qsizetype age) {
  QVariantMap row = QELMessageModelManager::sharedQELMessageModelManagerInstance()
                        ->deliveryReportFileStructWithQELMessageDeliveryReport(r);
  row.insert(QStringLiteral("username"), SMSController::lookupName(r.receiveMobilephone()));
  row.insert(QStringLiteral("index"), int(age));
  return row;
}
} // namespace

QString SMSController::shownReportText(const QVariantMap &row) {
  bool known = false;
  const int result = row.value(QStringLiteral("RESULT")).toInt(&known);
  const QString number = row.value(QStringLiteral("mobilephone")).toString();
  // A record without its facts (not of this program's writing) keeps the words it came with.
  if (!known || number.isEmpty())
    return row.value(QStringLiteral("messagetext")).toString();
  return deliveryReportText(result, number);
}

QString SMSController::deliveryReportText(int result, const QString &number) {
  // A pending report is not a failure: the message centre still tries to deliver.
  const char *key = result == 1   ? "Successful to send message(s) to:"
                    : result == 2 ? "Pending to send message(s) to:"
                                  : "Failed to send message(s) to:";
  return WordGlobe::word(QLatin1String(key)) + number;
}

QVariantList SMSController::deliveryReportRows() const {
  if (!reportRowsKept_) {
    const auto &reports = arrival_.deliveryReportArray;
    QVariantList rows;
    rows.reserve(qsizetype(reports.size()));
    for (size_t i = 0; i < reports.size(); ++i)
      rows.append(reportRowOf(reports[i], qsizetype(reports.size() - 1 - i)));
    reportRowsMade_ += qint64(reports.size());
    reportRows_ = std::move(rows);
    reportRowsKept_ = true;
  }
  return reportRows_;
}

void SMSController::putReportInFront(const QELMessageDeliveryReport &report) {
  auto &reports = arrival_.deliveryReportArray;
  // The table shows the box as held (not sorted, not searched): the row goes in front and the
  // others stay where the user sees them. The model lets go of its rows meanwhile, so the kept
  // rows take the new one in place rather than as a copy of the whole box.
  const bool shownAsHeld =
      reportRowsKept_ && isPcDeliveryReportBox() && !isSearchMode() && tableModel_->rows().isSharedWith(reportRows_);
  // Made before the model lets go: nothing may ask it in between, and a name is looked up here.
  const QVariantMap row = reportRowsKept_ ? reportRowOf(report, qsizetype(reports.size())) : QVariantMap();
  if (shownAsHeld)
    tableModel_->beginPrependRow();
  reports.insert(reports.begin(), report);
  if (reportRowsKept_) {
    reportRows_.prepend(row);
    ++reportRowsMade_;
  }
  if (!shownAsHeld)
    return;
  // The view moves its selection down with the rows; the controller's rows follow the same way
  // whether or not the view tells of it.
  const QList<int> selected = selectedRows_;
  tableModel_->endPrependRow(reportRows_);
  selectedRows_.clear();
  for (int row : selected)
    selectedRows_ << row + 1;
  if (!selectedRows_.isEmpty() && selectedRows_.first() < reportRows_.size())
    currentSMSRecord_ = reportRows_.at(selectedRows_.first()).toMap();
}

bool SMSController::isPcDeliveryReportBox() const {
  return getCurrentBox() == DELIVERY_REPORTBOX && getCurrentPosition() == AT_PC;
}

QVariant SMSController::setSmsTableValueOfDeliveryReport(const QString &column, int row) const {
  const auto &reports = arrival_.deliveryReportArray;
  if (row < 0 || size_t(row) >= reports.size())
    return {};
  if (reportRowsKept_)
    return SmsTableModel::reportCellText(reportRows_.at(row).toMap(), column, tableModel_->context());
  return SmsTableModel::reportCellText(reportRowOf(reports[size_t(row)], qsizetype(reports.size()) - 1 - row), column,
                                       tableModel_->context());
}

// The report a table row shows: rows carry their place counted from the oldest report, whatever
// order a sort gave them.
int SMSController::reportIndexOfRow(int row) const {
  const QVariantList &rows = tableModel_->rows();
  if (row < 0 || row >= rows.size())
    return -1;
  bool ok = false;
  const int age = rows.at(row).toMap().value(QStringLiteral("index")).toInt(&ok);
  const int count = int(arrival_.deliveryReportArray.size());
  return ok && age >= 0 && age < count ? count - 1 - age : -1;
}

void SMSController::readDeliveryReportAt(int row) {
  settleDeliveryReports();
  auto &reports = arrival_.deliveryReportArray;
  const int index = reportIndexOfRow(row);
  if (index < 0 || reports.at(size_t(index)).status().toInt() != 0)
    return;
  reports[size_t(index)].setStatus(1);
  // The row's state word follows at once; the selection stays.
  const bool shownAsHeld = reportRowsKept_ && tableModel_->rows().isSharedWith(reportRows_);
  if (reportRowsKept_) {
    // The table lets go of the kept rows while the one changes, so they are not copied for it.
    if (shownAsHeld)
      (void)tableModel_->takeRowsForChange();
    QVariantMap kept = reportRows_.at(index).toMap();
    kept.insert(QStringLiteral("stat"), 1);
    reportRows_[index] = kept;
  }
  if (shownAsHeld) {
    tableModel_->putBackChangedRows(reportRows_, row, row);
  } else {
    QVariantList rows = tableModel_->rows();
    QVariantMap shown = rows.at(row).toMap();
    shown.insert(QStringLiteral("stat"), 1);
    rows[row] = shown;
    tableModel_->updateRows(rows);
  }
  writeToDeliveryReportBoxWithQelMessageDeliveryReportArray(reports);
}

void SMSController::deleteDeliveryReport() {
  if (!smsSwitch("isHaveDeliveryReportBox"))
    return;
  if (NSRunAlertPanelExt(questionTitle(), word("Are you sure you want to delete the message(s)?"), word("OK"),
                         word("Cancel")) != 1)
    return;
  if (selectedRows_.isEmpty() || !isPcDeliveryReportBox())
    return;
  settleDeliveryReports();
  auto &reports = arrival_.deliveryReportArray;
  QList<int> doomed;
  for (int row : selectedRows_)
    if (const int index = reportIndexOfRow(row); index >= 0)
      doomed << index;
  std::sort(doomed.begin(), doomed.end(), std::greater<>());
  for (int index : doomed)
    reports.erase(reports.begin() + index);
  forgetReportRows();
  writeToDeliveryReportBoxWithQelMessageDeliveryReportArray(reports);
  if (page)
    page->messageText->clear();
  setMsgBoxInfo();
  reloadTable();
  if (page)
    page->msgBoxList->clearSelection();
}

void SMSController::showOrHiddenDeliveryReportBox() {
  if (!page || page->msgBoxSelectAt->count() < 4)
    return;
  QListWidgetItem *cell = page->msgBoxSelectAt->item(3);
  const bool sim = getCurrentPosition() == AT_SIM;
  cell->setFlags(sim ? cell->flags() & ~Qt::ItemIsEnabled : cell->flags() | Qt::ItemIsEnabled);
  cell->setForeground(sim ? page->palette().brush(QPalette::Disabled, QPalette::Text)
                          : page->palette().brush(QPalette::Active, QPalette::Text));
}
