// SmsService: records of the memory card's list changed or taken out, written beside the main
// thread by the writer the PC's changes go through, one of its own for the card.
#include "ListFile.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsServiceDetail.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>

using namespace smsservice;

int SmsService::changeCardRecords(const QString &path, int box, const QList<QPair<QVariantMap, QVariantMap>> &records,
                                  const QList<qsizetype> &places) {
  const QString key = smsBoxNames().value(box);
  if (path.isEmpty() || key.isEmpty() || records.isEmpty())
    return 0;
  if (!cardWriter_) {
    cardWriter_ = std::make_shared<PcWriter>();
    QPointer<SmsService> self(this);
    cardWriter_->told = [self] {
      QMetaObject::invokeMethod(
          self.data(),
          [self] {
            if (self)
              self->takeCardWrites();
          },
          Qt::QueuedConnection);
    };
  }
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
  cardWriter_->add(std::move(job));
  return int(records.size());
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
  for (const PcWriter::Done &d : std::as_const(done))
    failed = failed || !d.written;
  if (!failed)
    return;
  qWarning() << "a changed message could not be written to the memory card's list";
  emit cardWriteFailed();
}

void SmsService::waitForCardWrites() {
  if (cardWriter_)
    cardWriter_->waitIdle();
  takeCardWrites();
}

bool SmsService::cardWritesPending() const {
  return cardWriter_ && cardWriter_->pending();
}
