// SmsService: records of the memory card's list changed or taken out, written beside the main
// thread by the writer the PC's changes go through, one of its own for the card.
#include "ListFile.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsServiceDetail.h"

#include <QDebug>
#include <QFileInfo>

using namespace smsservice;

int SmsService::changeCardRecords(const QString &path, int box, const QList<QPair<QVariantMap, QVariantMap>> &records,
                                  const QList<qsizetype> &places) {
  const QString key = smsBoxNames().value(box);
  if (path.isEmpty() || key.isEmpty() || records.isEmpty())
    return 0;
  // No other writer files messages into the card's list: the writer knows no file to wait for
  // (an unknown print lets every write through at once).
  PcWriter::Job job;
  job.path = path;
  job.key = key;
  for (const auto &[held, changed] : records)
    job.records.append({QVariant(held), changed});
  job.places = places;
  // The list's folder on the card: the card taken out, nothing is made where it was mounted.
  job.needs = QFileInfo(path).absolutePath();
  cardWriter().add(std::move(job));
  return int(records.size());
}

int SmsService::appendCardRecords(const QString &path, int box, const QVariantList &stored) {
  const QString key = smsBoxNames().value(box);
  if (path.isEmpty() || key.isEmpty() || stored.isEmpty())
    return 0;
  PcWriter::Job job;
  job.path = path;
  job.key = key;
  job.appends.append({key, stored});
  // The list's folder on the card: the card taken out, nothing is made where it was mounted.
  job.needs = QFileInfo(path).absolutePath();
  cardWriter().add(std::move(job));
  return int(stored.size());
}

SmsService::PcWriter &SmsService::cardWriter() {
  if (!cardWriter_)
    cardWriter_ = newWriter(&SmsService::takeCardWrites);
  return *cardWriter_;
}

void SmsService::takeCardWrites() {
  if (!cardWriter_)
    return;
  QList<PcWriter::Done> done;
  {
    std::lock_guard<std::mutex> g(cardWriter_->lock);
    done.swap(cardWriter_->done);
  }
  bool failed = false;
  for (const PcWriter::Done &d : std::as_const(done)) {
    if (!d.written) {
      failed = true;
      cardPrint_ = {};
    } else if (cardPrint_.size >= 0 && d.before() == cardPrint_) {
      // The file this write made is the held boxes with the changes handed over so far.
      cardPrint_ = d.replaced.after;
    } else if (cardPrint_.size >= 0) {
      // Changed by someone else in between: the held boxes are read again at the next load.
      cardPrint_ = {};
    }
  }
  if (!failed)
    return;
  qWarning() << "a changed message could not be written to the memory card's list";
  emit cardWriteFailed();
}

void SmsService::noteCardListRead(const QString &path, const ListFile::Identity &identity) {
  cardPath_ = path;
  cardPrint_ = identity;
}

bool SmsService::cardListHeld(const QString &path) {
  takeCardWrites();
  if (path.isEmpty() || path != cardPath_ || cardPrint_.size < 0)
    return false;
  // Writes still on their way end in the file the held boxes already show (a failed one forgets
  // the print and says so).
  return cardWritesPending() || ListFile::identityOf(path) == cardPrint_;
}

void SmsService::waitForCardWrites() {
  if (cardWriter_)
    cardWriter_->waitIdle();
  takeCardWrites();
}

bool SmsService::cardWritesPending() const {
  return cardWriter_ && cardWriter_->pending();
}
