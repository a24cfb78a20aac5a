// SMSController: the delivery-report box, kept in memory newest first and in
// "smsReportsBoxData.plist" as an array of dictionaries.
#include "ConfigManager.h"
#include "FirstPaintWatch.h"
#include "ListFile.h"
#include "Neighbourhood.h"
#include "PhonebookNeighbour.h"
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

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QListWidget>
#include <QPointer>
#include <QPromise>
#include <QTextBrowser>
#include <QThreadPool>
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
// The box's reports newest first, as the file holds them: a machine that went down in the middle
// of a report's write can leave the last one torn, and the whole reports before it are the box
// (`repaired`).
Plist::ListRead readBoxList(const QString &path, QVariantList *out, bool *marked, bool *repaired,
                            qsizetype *beforeMark = nullptr) {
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
  const QVariantList stored = root.toList();
  root = QVariant();
  if (beforeMark) {
    // The reports before the mark (all of them in a box without one).
    *beforeMark = 0;
    for (const QVariant &item : stored) {
      if (PlistArrayFile::isLaterMark(item))
        break;
      if (item.typeId() == QMetaType::QVariantMap)
        ++*beforeMark;
    }
  }
  *out = PlistArrayFile::newestFirst(stored, marked);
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
  qsizetype beforeMark = 0;
  const Plist::ListRead result = readBoxList(path, &items, &read.file.marked, &repaired, &beforeMark);
  if (result != Plist::ListRead::Read) {
    // A damaged file is kept beside for whoever wants it back; the next report starts anew.
    const QString aside = setDamagedReportBoxAside(path);
    qWarning("the delivery-report file %s; moved to %s",
             result == Plist::ListRead::TooLarge ? "is too large to read" : "could not be read", qPrintable(aside));
    return read;
  }
  for (const QVariant &item : std::as_const(items)) {
    if (item.typeId() != QMetaType::QVariantMap)
      continue;
    // Read in place: a copy of every report's map costs more than the look-ups on a long box.
    read.reports.push_back(reportOfRecord(*static_cast<const QVariantMap *>(item.constData())));
  }
  items = QVariantList();
  // Numbered from the oldest report on: a new one takes the next number, and none moves.
  const qsizetype count = qsizetype(read.reports.size());
  for (qsizetype i = 0; i < count; ++i)
    read.reports[size_t(i)].setSerial(count - 1 - i);
  // A repaired file is written whole at the next change; one that kept its identity through the
  // read takes changes where each report lies.
  if (const ListFile::Identity after = ListFile::identityOf(path); after == before && !repaired) {
    read.file.identity = after;
    read.file.offsets = ReportBoxWriter::offsetsOfRead(path, after, count, beforeMark);
  }
  return read;
}

QString SMSController::reportsAsidePath(const QString &box) {
  return box + QStringLiteral(".arrived");
}

void SMSController::loadReportsAside() {
  if (reports_.asideLoaded)
    return;
  reports_.asideLoaded = true;
  reports_.aside.clear();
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
      reports_.aside.push_back(reportOfRecord(item.toMap()));
}

bool SMSController::writeReportsAside() const {
  const QString box = deliveryReportBoxPath();
  if (box.isEmpty())
    return false;
  const QELMessageModelManager *manager = QELMessageModelManager::sharedQELMessageModelManagerInstance();
  QVariantList out;
  for (const auto *list : {&reports_.heldWhileRead, &reports_.aside})
    for (const QELMessageDeliveryReport &r : *list)
      out.append(manager->deliveryReportFileStructWithQELMessageDeliveryReport(r));
  return Plist::writeFile(reportsAsidePath(box), out);
}

void SMSController::takeReportBoxRead(ReportBoxRead read) {
  const QString path = deliveryReportBoxPath();
  reports_.nextSerial = qint64(read.reports.size());
  if (!path.isEmpty())
    reportWriter().takeRead(path, std::move(read.file));
  loadReportsAside();
  // Reports kept beside the box by a run that ended may be in the box already: that run put them
  // at its end and ended before it took the side file away. They are then its newest.
  std::vector<QELMessageDeliveryReport> aside = std::exchange(reports_.aside, {});
  const size_t newest = std::min(read.reports.size(), aside.size());
  std::erase_if(aside, [&](const QELMessageDeliveryReport &r) {
    return std::any_of(read.reports.begin(), read.reports.begin() + qsizetype(newest),
                       [&r](const QELMessageDeliveryReport &inBox) { return sameReport(r, inBox); });
  });
  arrival_.deliveryReportArray = std::move(read.reports);
  forgetReportRows();
  // Reports that came while the box was read go in front of it, and to the file as their own
  // records; the side file goes once the box holds them.
  std::vector<QELMessageDeliveryReport> pending = std::exchange(reports_.heldWhileRead, {});
  pending.insert(pending.end(), aside.begin(), aside.end());
  const QString asidePath = path.isEmpty() ? QString() : reportsAsidePath(path);
  for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    it->setSerial(reports_.nextSerial++);
  arrival_.deliveryReportArray.insert(arrival_.deliveryReportArray.begin(), pending.begin(), pending.end());
  if (!pending.empty() || (!asidePath.isEmpty() && QFileInfo::exists(asidePath)))
    addToDeliveryReportBox(pending, asidePath);
}

void SMSController::readDeliveryReportBox() {
  reports_.read.cancel();
  // The file as every change handed over left it.
  if (reports_.writer)
    waitForDeliveryReportWrites();
  takeReportBoxRead(readReportBoxFile(deliveryReportBoxPath()));
}

void SMSController::startReadingDeliveryReportBox() {
  // Before any report comes: a report kept beside the box is written with those kept before.
  loadReportsAside();
  // Held until the window has been drawn once, as the message lists are.
  reports_.read.start([path = deliveryReportBoxPath()] { return readReportBoxFile(path); }, this,
                      [this] {
                        // Taken now unless something that needed the reports took them earlier.
                        if (reports_.read.pending())
                          takeReportBoxRead(reports_.read.take());
                        if (page)
                          setMsgBoxInfo();
                        if (page && isPcDeliveryReportBox())
                          reloadTable();
                      },
                      true);
  FirstPaintWatch::afterFirstPaint(page ? page->window() : nullptr, this, [this] { reports_.read.release(); });
}

void SMSController::settleDeliveryReports() const {
  if (reports_.read.pending()) {
    // Part of what the controller holds, not a change to it: every reader of the reports needs them.
    auto *self = const_cast<SMSController *>(this);
    self->takeReportBoxRead(self->reports_.read.take());
  }
}

ReportBoxWriter &SMSController::reportWriter() {
  if (!reports_.writer) {
    reports_.writer = std::make_unique<ReportBoxWriter>(
        // On the writer's thread: the controller writes the whole box once it is back on its own.
        [this] {
          QMetaObject::invokeMethod(
              this,
              [this] {
                if (reports_.writer && reports_.writer->takeWantsWhole())
                  writeDeliveryReportBoxWhole();
              },
              Qt::QueuedConnection);
        },
        [](const QString &path) {
          // Read as the start reads it: a box that start took (a torn end repaired) is never
          // damaged here.
          QVariantList existing;
          bool marked = false, repaired = false;
          if (readBoxList(path, &existing, &marked, &repaired) != Plist::ListRead::Read)
            qWarning("the delivery-report file %s could not be read; moved to %s", qPrintable(path),
                     qPrintable(setDamagedReportBoxAside(path)));
        });
  }
  return *reports_.writer;
}

bool SMSController::deliveryReportWritesPending() const {
  return reports_.writer && reports_.writer->pending();
}

qint64 SMSController::deliveryReportWritesInPlace() const {
  return reports_.writer ? reports_.writer->writtenInPlace() : 0;
}

qint64 SMSController::deliveryReportWholeWrites() const {
  return reports_.writer ? reports_.writer->writtenWhole() : 0;
}

void SMSController::waitForDeliveryReportWrites() {
  if (!reports_.writer)
    return;
  // A change the file could not take where it lies asks for the whole box, which is written
  // after it.
  do
    reports_.writer->wait();
  while (reports_.writer->takeWantsWhole() && (writeDeliveryReportBoxWhole(), true));
}

void SMSController::writeDeliveryReportBoxWhole() {
  const QString path = deliveryReportBoxPath();
  if (path.isEmpty())
    return;
  // A copy of the reports (their texts shared, not copied) for the writer's thread.
  reportWriter().writeWhole(path, arrival_.deliveryReportArray);
}

void SMSController::addToDeliveryReportBox(const std::vector<QELMessageDeliveryReport> &newestFirst,
                                           const QString &aside) {
  if (deliveryReportBoxPath().isEmpty())
    return;
  // Oldest first behind the mark at the file's end: a report costs its own bytes however long the
  // box.
  const QELMessageModelManager *manager = QELMessageModelManager::sharedQELMessageModelManagerInstance();
  std::vector<ReportBoxWriter::Entry> later;
  later.reserve(newestFirst.size());
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
    later.push_back({it->serial(), manager->deliveryReportFileStructWithQELMessageDeliveryReport(*it)});
  reportWriter().append(std::move(later), aside);
}

namespace {
// The table's row of a report; its "index" is the report's serial.
QVariantMap reportRowOf(const QELMessageDeliveryReport &r) {
  QVariantMap row = QELMessageModelManager::sharedQELMessageModelManagerInstance()
                        ->deliveryReportFileStructWithQELMessageDeliveryReport(r);
  row.insert(QStringLiteral("username"), SMSController::lookupName(r.receiveMobilephone()));
  row.insert(QStringLiteral("index"), r.serial());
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

const std::deque<QELMessageDeliveryReport> &SMSController::deliveryReports() const {
  settleDeliveryReports();
  return arrival_.deliveryReportArray;
}

void SMSController::forgetReportRows() {
  reports_.rows = QVariantList();
  reports_.rowsKept = false;
  ++reports_.changes;
}

namespace {
// A box of more reports than this has its rows made beside the window: a row and a name for each
// of 105,000 reports held the window 1.1-1.9 s at the box's first showing.
constexpr size_t kReportRowsBesideFrom = 2000;

// The rows' making's own thread: the shared pool's other work may hold it for long.
QThreadPool &reportRowsPool() {
  static QPointer<QThreadPool> pool;
  if (!pool) {
    pool = new QThreadPool(QCoreApplication::instance());
    pool->setMaxThreadCount(1);
  }
  return *pool;
}
} // namespace

struct SmsReportRowsJob {
  quint64 changes = 0;
  QFuture<QVariantList> future;
  std::unique_ptr<QFutureWatcher<QVariantList>> watcher;
  ~SmsReportRowsJob() { future.cancel(); }
};

QVariantList SMSController::deliveryReportRows() const {
  if (!reports_.rowsKept) {
    const auto &reports = arrival_.deliveryReportArray;
    if (reports.size() > kReportRowsBesideFrom) {
      // The table shows none meanwhile, with the bar that says the box is being read.
      makeReportRowsBeside();
      reports_.rowsWanted = true;
      return {};
    }
    QVariantList rows;
    rows.reserve(qsizetype(reports.size()));
    for (const QELMessageDeliveryReport &r : reports)
      rows.append(reportRowOf(r));
    reports_.rowsMade += qint64(reports.size());
    reports_.rows = std::move(rows);
    reports_.rowsKept = true;
  }
  return reports_.rows;
}

void SMSController::makeReportRowsBeside() const {
  if (reports_.rowsJob && reports_.rowsJob->changes == reports_.changes)
    return; // under way
  auto job = std::make_shared<SmsReportRowsJob>();
  job->changes = reports_.changes;
  // The reports are copied for the other thread (their texts shared, not copied), and the names
  // come from the phonebook's lookup as any thread may use it; with none yet, a row carries its
  // number, as the look-up here gives it then.
  auto reports = std::make_shared<const std::deque<QELMessageDeliveryReport>>(arrival_.deliveryReportArray);
  PhonebookNeighbour *phonebook = Neighbourhood::phonebook();
  std::function<QString(const QString &)> nameOf = phonebook ? phonebook->nameSnapshot().name : nullptr;
  if (!phonebook && !nameOf)
    nameOf = [](const QString &number) { return lookupName(number); };
  auto promise = std::make_shared<QPromise<QVariantList>>();
  job->future = promise->future();
  promise->start();
  reportRowsPool().start([promise, reports = std::move(reports), nameOf = std::move(nameOf)]() mutable {
    QVariantList rows;
    rows.reserve(qsizetype(reports->size()));
    const QELMessageModelManager *manager = QELMessageModelManager::sharedQELMessageModelManagerInstance();
    for (const QELMessageDeliveryReport &r : *reports) {
      if ((rows.size() & 4095) == 0 && promise->isCanceled())
        break;
      QVariantMap row = manager->deliveryReportFileStructWithQELMessageDeliveryReport(r);
      const QString number = r.receiveMobilephone();
      const QString name = nameOf ? nameOf(number) : QString();
      row.insert(QStringLiteral("username"), name.isEmpty() ? number : name);
      row.insert(QStringLiteral("index"), r.serial());
      rows.append(std::move(row));
    }
    reports.reset();
    if (!promise->isCanceled())
      promise->addResult(std::move(rows));
    promise->finish();
  });
  job->watcher = std::make_unique<QFutureWatcher<QVariantList>>();
  auto *self = const_cast<SMSController *>(this);
  const std::weak_ptr<SmsReportRowsJob> weak = job;
  connect(job->watcher.get(), &QFutureWatcherBase::finished, self, [self, weak] {
    const auto job = weak.lock();
    if (!job || self->reports_.rowsJob != job)
      return;
    const bool current = job->changes == self->reports_.changes && job->future.resultCount() > 0;
    if (current) {
      self->reports_.rows = job->future.takeResult();
      self->reports_.rowsKept = true;
      self->reports_.rowsMade += self->reports_.rows.size();
    }
    // Let go of beside the window: the watcher is this thread's, the job may still hold a result.
    job->watcher.release()->deleteLater();
    self->reports_.rowsJob.reset();
    // The box shown waits for these (or for rows of the box as it is now): filled as a box
    // chosen afresh.
    if (self->isPcDeliveryReportBox()) {
      self->tableShows_ = {};
      self->reloadTable();
    }
  });
  job->watcher->setFuture(job->future);
  reports_.rowsJob = std::move(job);
}

void SMSController::putReportInFront(const QELMessageDeliveryReport &arrived) {
  auto &reports = arrival_.deliveryReportArray;
  QELMessageDeliveryReport report = arrived;
  report.setSerial(reports_.nextSerial++);
  ++reports_.changes;
  // The table shows the box as held (not sorted, not searched): the row goes in front and the
  // others stay where the user sees them. The model lets go of its rows meanwhile, so the kept
  // rows take the new one in place rather than as a copy of the whole box.
  const bool shownAsHeld = reports_.rowsKept && isPcDeliveryReportBox() && !isSearchMode() &&
                           tableModel_->rows().isSharedWith(reports_.rows);
  // Made before the model lets go: nothing may ask it in between, and a name is looked up here.
  const QVariantMap row = reports_.rowsKept ? reportRowOf(report) : QVariantMap();
  if (shownAsHeld) {
    puttingRowsIn_ = true;
    tableModel_->beginPrependRow();
  }
  reports.push_front(std::move(report));
  if (reports_.rowsKept) {
    reports_.rows.prepend(row);
    ++reports_.rowsMade;
  }
  if (!shownAsHeld)
    return;
  // The view moves its selection down with the rows; the controller's rows follow the same way,
  // without a copy of them.
  tableModel_->endPrependRow(reports_.rows);
  puttingRowsIn_ = false;
  selectedRows_.putInFront(1);
  if (!selectedRows_.isEmpty() && selectedRows_.constFirst() < reports_.rows.size())
    currentSMSRecord_ = reports_.rows.at(selectedRows_.constFirst()).toMap();
}

bool SMSController::isPcDeliveryReportBox() const {
  return getCurrentBox() == DELIVERY_REPORTBOX && getCurrentPosition() == AT_PC;
}

QVariant SMSController::setSmsTableValueOfDeliveryReport(const QString &column, int row) const {
  const auto &reports = arrival_.deliveryReportArray;
  if (row < 0 || size_t(row) >= reports.size())
    return {};
  if (reports_.rowsKept)
    return SmsTableModel::reportCellText(reports_.rows.at(row).toMap(), column, tableModel_->context());
  return SmsTableModel::reportCellText(reportRowOf(reports[size_t(row)]), column, tableModel_->context());
}

// The report a table row shows: rows carry their report's serial, whatever order a sort gave them.
int SMSController::reportIndexOfRow(int row) const {
  const QVariantList &rows = tableModel_->rows();
  if (row < 0 || row >= rows.size())
    return -1;
  bool ok = false;
  const qint64 serial = rows.at(row).toMap().value(QStringLiteral("index")).toLongLong(&ok);
  return ok ? reportIndexOfSerial(serial) : -1;
}

int SMSController::reportIndexOfSerial(qint64 serial) const {
  // Newest first, so the serials fall from the front on.
  const auto &reports = arrival_.deliveryReportArray;
  const auto at = std::lower_bound(reports.begin(), reports.end(), serial,
                                   [](const QELMessageDeliveryReport &r, qint64 s) { return r.serial() > s; });
  return at != reports.end() && at->serial() == serial ? int(at - reports.begin()) : -1;
}

void SMSController::readDeliveryReportAt(int row) {
  settleDeliveryReports();
  auto &reports = arrival_.deliveryReportArray;
  const int index = reportIndexOfRow(row);
  if (index < 0 || reports.at(size_t(index)).status().toInt() != 0)
    return;
  const QELMessageModelManager *manager = QELMessageModelManager::sharedQELMessageModelManagerInstance();
  QELMessageDeliveryReport &report = reports[size_t(index)];
  ReportBoxWriter::Entry before{report.serial(), manager->deliveryReportFileStructWithQELMessageDeliveryReport(report)};
  report.setStatus(1);
  ++reports_.changes;
  ReportBoxWriter::Entry after{report.serial(), manager->deliveryReportFileStructWithQELMessageDeliveryReport(report)};
  // The row's state word follows at once; the selection stays.
  const bool shownAsHeld = reports_.rowsKept && tableModel_->rows().isSharedWith(reports_.rows);
  if (reports_.rowsKept) {
    // The table lets go of the kept rows while the one changes, so they are not copied for it.
    if (shownAsHeld)
      (void)tableModel_->takeRowsForChange();
    QVariantMap kept = reports_.rows.at(index).toMap();
    kept.insert(QStringLiteral("stat"), 1);
    reports_.rows[index] = kept;
  }
  if (shownAsHeld) {
    tableModel_->putBackChangedRows(reports_.rows, row, row);
  } else {
    QVariantList rows = tableModel_->rows();
    QVariantMap shown = rows.at(row).toMap();
    shown.insert(QStringLiteral("stat"), 1);
    rows[row] = shown;
    tableModel_->updateRows(rows);
  }
  // The one report's bytes, beside the window.
  reportWriter().change(std::move(before), std::move(after));
}

void SMSController::deleteDeliveryReport() {
  if (!smsSwitch("isHaveDeliveryReportBox"))
    return;
  if (NSRunAlertPanelExt(questionTitle(), word("Are you sure you want to delete the message(s)?"), word("OK"),
                         word("Cancel")) != 1)
    return;
  if (selectedRows_.isEmpty() || !isPcDeliveryReportBox())
    return;
  deleteDeliveryReportRows(selectedRows_.list());
}

void SMSController::deleteDeliveryReportRows(const QList<int> &rows) {
  settleDeliveryReports();
  auto &reports = arrival_.deliveryReportArray;
  std::vector<int> doomed;
  for (int row : rows)
    if (const int index = reportIndexOfRow(row); index >= 0)
      doomed.push_back(index);
  std::sort(doomed.begin(), doomed.end());
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  if (doomed.empty())
    return;
  const QELMessageModelManager *manager = QELMessageModelManager::sharedQELMessageModelManagerInstance();
  std::vector<ReportBoxWriter::Entry> gone;
  gone.reserve(doomed.size());
  for (int index : doomed)
    gone.push_back({reports[size_t(index)].serial(),
                    manager->deliveryReportFileStructWithQELMessageDeliveryReport(reports[size_t(index)])});
  // The kept rows lose the same rows, so the table takes the rows that went as rows removed, the
  // others where the user sees them.
  bool rowsKept = reports_.rowsKept && reports_.rows.size() == qsizetype(reports.size());
  bool rowsTaken = false;
  // The table shows the kept rows as they are: it takes the rows out of its own list, which the
  // controller lets go of meanwhile, so a long box's rows are not copied for it.
  if (rowsKept && !isSearchMode() && isPcDeliveryReportBox() && tableModel_->rows().isSharedWith(reports_.rows)) {
    reports_.rows = QVariantList();
    rowsTaken = tableModel_->removeOwnRows(QList<int>(doomed.begin(), doomed.end()));
    reports_.rows = tableModel_->rows();
    if (rowsTaken)
      selectedRows_.takeOut(doomed.cbegin(), doomed.cend());
  }
  const bool rowsToTake = rowsKept && !rowsTaken;
  // Out of the box held (and the kept rows) in one pass, or a few at a time, each where it is.
  if (doomed.size() <= 8) {
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
      reports.erase(reports.begin() + *it);
      if (rowsToTake)
        reports_.rows.removeAt(*it);
    }
  } else {
    std::deque<QELMessageDeliveryReport> keptReports;
    QVariantList keptRows;
    if (rowsToTake)
      keptRows.reserve(reports_.rows.size() - qsizetype(doomed.size()));
    auto next = doomed.begin();
    for (size_t i = 0; i < reports.size(); ++i) {
      if (next != doomed.end() && *next == int(i)) {
        ++next;
        continue;
      }
      keptReports.push_back(std::move(reports[i]));
      if (rowsToTake)
        keptRows.append(reports_.rows.at(qsizetype(i)));
    }
    reports = std::move(keptReports);
    if (rowsToTake)
      reports_.rows = std::move(keptRows);
  }
  ++reports_.changes;
  if (!rowsKept)
    forgetReportRows();
  reportWriter().remove(std::move(gone));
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
