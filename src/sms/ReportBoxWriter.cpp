/*
 * Carries out the delivery-report box's file changes as jobs on a one-thread pool, so each job
 * sees path_, file_ and broken_ as the job before it left them. Appends, in-place rewrites and
 * blanks go ahead only while broken_ is clear and a report's offset is known. Any failure calls
 * broken(), which asks the owner once for a whole write. writeWhole replaces the file atomically,
 * then rebuilds the identity and offsets from the bytes it wrote.
 */
#include "ReportBoxWriter.h"

#include "Plist.h"
#include "PlistArrayFile.h"
#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>

ReportBoxWriter::ReportBoxWriter(std::function<void()> wantsWhole,
                                 std::function<void(const QString &path)> setAsideIfUnreadable)
    : onWantsWhole_(std::move(wantsWhole)), setAsideIfUnreadable_(std::move(setAsideIfUnreadable)) {
  // One thread: the changes reach the file in the order they were made.
  pool_.setMaxThreadCount(1);
}

ReportBoxWriter::~ReportBoxWriter() {
  // Jobs capture this, so the members must outlive every queued job.
  pool_.waitForDone();
}

void ReportBoxWriter::run(std::function<void()> job) {
  // queued_ rises before the job is queued and falls only after it runs, so pending() stays true
  // from hand-over until the change is done.
  ++queued_;
  pool_.start([this, job = std::move(job)] {
    job();
    --queued_;
  });
}

void ReportBoxWriter::broken() {
  broken_ = true;
  // The exchange lets only the first failure since the last takeWantsWhole() reach the owner;
  // broken_ stays set until takeRead or a successful whole write.
  if (!wantsWhole_.exchange(true) && onWantsWhole_)
    onWantsWhole_();
}

bool ReportBoxWriter::placesKnown(qint64 serial) const {
  return serial >= 0 && size_t(serial) < file_.offsets.size() && file_.offsets[size_t(serial)] >= 0;
}

std::vector<qint64> ReportBoxWriter::offsetsOfRead(const QString &path, const ListFile::Identity &identity,
                                                   qsizetype count, qsizetype beforeMark) {
  QList<qint64> inFile;
  // Found by the tags alone, in blocks: no second copy of a long box is held.
  if (count <= 0 || beforeMark > count || !PlistArrayFile::elementOffsets(path, identity, count, &inFile))
    return {};
  // The file holds the reports before the mark newest first, those behind it oldest first; a
  // report's serial is its place counted from the oldest.
  std::vector<qint64> bySerial(size_t(count), -1);
  // Example: count 5, beforeMark 2 gives file places 0,1 to serials 1,0, and places 2,3,4 to
  // serials 2,3,4.
  for (qsizetype i = 0; i < count; ++i)
    bySerial[size_t(i < beforeMark ? beforeMark - 1 - i : i)] = inFile.at(i);
  return bySerial;
}

void ReportBoxWriter::takeRead(const QString &path, FileState state) {
  run([this, path, state = std::move(state)]() mutable {
    path_ = path;
    file_ = std::move(state);
    broken_ = false;
  });
}

void ReportBoxWriter::append(std::vector<Entry> oldestFirst, const QString &aside) {
  run([this, entries = std::move(oldestFirst), aside] {
    // The aside file is queued even when no entries come, and it is removed by whichever write
    // next succeeds.
    if (!aside.isEmpty())
      asideAfterWrite_.append(aside);
    if (entries.empty())
      return;
    QVariantList later;
    // A box with no mark gets one before its first appended report, so appended reports stand
    // behind it oldest first, as offsetsOfRead reads them.
    if (!file_.marked)
      later.append(PlistArrayFile::laterMark());
    for (const Entry &e : entries)
      later.append(e.record);
    ListFile::Identity now;
    QList<qint64> offsets;
    if (broken_ || path_.isEmpty() || !PlistArrayFile::append(path_, later, file_.identity, &now, &offsets)) {
      broken();
      return;
    }
    ++inPlace_;
    file_.identity = now;
    file_.marked = true;
    for (size_t i = 0; i < entries.size(); ++i) {
      const qint64 serial = entries[i].serial;
      if (serial < 0)
        continue;
      if (size_t(serial) >= file_.offsets.size())
        file_.offsets.resize(size_t(serial) + 1, -1);
      // Offsets are matched by position only when the append reports one per entry; otherwise
      // these serials become unknown, and a later change or remove of them breaks the box.
      file_.offsets[size_t(serial)] = offsets.size() == qsizetype(entries.size()) ? offsets.at(qsizetype(i)) : -1;
    }
    for (const QString &kept : std::exchange(asideAfterWrite_, {}))
      QFile::remove(kept);
  });
}

void ReportBoxWriter::change(Entry before, Entry after) {
  run([this, before = std::move(before), after = std::move(after)] {
    ListFile::Identity now;
    // An unknown place for the report, or a failed rewrite, sends the box to a whole write.
    if (broken_ || !placesKnown(before.serial) ||
        !PlistArrayFile::rewrite(path_, file_.offsets[size_t(before.serial)], before.record, after.record,
                                 file_.identity, &now)) {
      broken();
      return;
    }
    ++inPlace_;
    file_.identity = now;
  });
}

void ReportBoxWriter::remove(std::vector<Entry> entries) {
  run([this, entries = std::move(entries)] {
    QList<QPair<qint64, QVariant>> places;
    for (const Entry &e : entries) {
      // One unknown serial drops the whole removal: nothing is blanked.
      if (!placesKnown(e.serial)) {
        broken();
        return;
      }
      places.append({file_.offsets[size_t(e.serial)], e.record});
    }
    ListFile::Identity now;
    if (broken_ || places.isEmpty() || !PlistArrayFile::blank(path_, places, file_.identity, &now)) {
      broken();
      return;
    }
    ++inPlace_;
    file_.identity = now;
    // Blanked places become unknown, so removing the same serial again breaks the box.
    for (const Entry &e : entries)
      file_.offsets[size_t(e.serial)] = -1;
  });
}

void ReportBoxWriter::writeWhole(const QString &path, std::deque<QELMessageDeliveryReport> newestFirst) {
  run([this, path, reports = std::move(newestFirst)] {
    if (path.isEmpty())
      return;
    // The file counts as this writer's only when the path and its current identity match what the
    // last write left, with a real size recorded.
    const bool ours = path == path_ && file_.identity.size >= 0 && ListFile::identityOf(path) == file_.identity;
    if (!ours && QFileInfo::exists(path) && setAsideIfUnreadable_)
      setAsideIfUnreadable_(path);
    path_ = path;
    file_ = FileState();
    const QELMessageModelManager *manager = QELMessageModelManager::sharedQELMessageModelManagerInstance();
    QVariantList out;
    out.reserve(qsizetype(reports.size()));
    for (const QELMessageDeliveryReport &r : reports)
      out.append(manager->deliveryReportFileStructWithQELMessageDeliveryReport(r));
    const QByteArray document = Plist::toXml(out);
    // The list is freed here so only the XML bytes are held during the write.
    out = QVariantList();
    if (document.isEmpty() || !SafeFile::writeAtomically(path, document, QFileDevice::Permissions())) {
      // Still not as this writer left it: the next change asks for the whole box again.
      broken_ = true;
      return;
    }
    ++whole_;
    broken_ = false;
    file_.identity = ListFile::identityOf(path);
    QList<qint64> offsets;
    if (PlistArrayFile::elementOffsets(document, qsizetype(reports.size()), &offsets)) {
      qint64 top = -1;
      for (const QELMessageDeliveryReport &r : reports)
        top = std::max(top, r.serial());
      // Example: serials 7 and 3, newest first, give a vector of 8 with only places 7 and 3 known.
      // If the offsets cannot be found, the vector stays empty and every in-place change breaks.
      file_.offsets.assign(size_t(top + 1), -1);
      for (size_t i = 0; i < reports.size(); ++i)
        if (reports[i].serial() >= 0)
          file_.offsets[size_t(reports[i].serial())] = offsets.at(qsizetype(i));
    }
    for (const QString &kept : std::exchange(asideAfterWrite_, {}))
      QFile::remove(kept);
  });
}
