// SmsService: records of the memory card's list changed or taken out, written beside the main
// thread by the writer the PC's changes go through, one of its own for the card.
#include "ListFile.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsServiceDetail.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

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
  bool gone = false, refused = false, tell = false, changedElsewhere = false;
  for (const PcWriter::Done &d : std::as_const(done)) {
    if (!d.written && d.replaced.gone) {
      // Messages another writer took out meanwhile: nothing left to change, nothing refused.
      changedElsewhere = true;
      cardPrint_ = {};
      continue;
    }
    if (!d.written) {
      // The card taken out (its list's folder gone), or the card refused the write while it stayed
      // (full, read-only): a lock another writer held is waited for by the writer itself.
      if (cardPath_.isEmpty() || !QFileInfo(QFileInfo(cardPath_).absolutePath()).isDir()) {
        gone = true;
        // The card put in again (or another one) is a new start: its first refusal is told.
        cardRefusals_ = {};
      } else {
        refused = true;
        tell = cardRefusals_.refused() || tell;
      }
      cardPrint_ = {};
      continue;
    }
    cardRefusals_.wrote();
    if (cardPrint_.size >= 0 && d.before() == cardPrint_) {
      // The file this write made is the held boxes with the changes handed over so far.
      cardPrint_ = d.replaced.after;
    } else if (cardPrint_.size >= 0) {
      // Changed by someone else in between: the write found its records by what they hold, and
      // the boxes are read again beside the window, this write and the other writer's in them.
      changedElsewhere = true;
      cardPrint_ = {};
    }
  }
  if (gone) {
    qWarning() << "a changed message could not be written to the memory card's list";
    emit cardWriteFailed();
    return;
  }
  if (refused) {
    qWarning() << "the memory card refused a change of its message list; the list is read again as it is";
    if (tell)
      emit cardWriteRefused();
  }
  // Never read again on the window's thread for it: a 100,000-message card list is seconds there.
  if (refused || changedElsewhere)
    readCardListBeside(cardPath_);
}

const QStringList &SmsService::cardBoxKeys() {
  static const QStringList keys = [] {
    QStringList out;
    for (int box : {InBox, OutBox, DraftBox, DeletedBox, ImportantBox})
      out << smsBoxNames().at(box);
    return out;
  }();
  return keys;
}

struct SmsService::CardRead {
  QString path;
  QVariantMap dict;
  ListFile::Identity identity;
  quint64 seq = 0;
};

void SmsService::readCardListBeside(const QString &path) {
  if (path.isEmpty())
    return;
  if (cardRead_) {
    cardReadAgain_ = true;
    return;
  }
  auto read = std::make_shared<CardRead>();
  read->path = path;
  cardRead_ = read;
  cardReadAgain_ = false;
  std::shared_ptr<PcWriter> writer = cardWriter_;
  QPointer<SmsService> self(this);
  const QString separator = phoneSeparator_;
  QThreadPool::globalInstance()->start([read, writer, self, separator] {
    // The changes handed over are in the file first: the read holds them.
    if (writer) {
      writer->waitDone();
      read->seq = writer->handedSeq();
    }
    const ListFile::Identity before = ListFile::identityOf(read->path);
    ListFile::read(read->path, &read->dict);
    read->identity = ListFile::identityOf(read->path) == before ? before : ListFile::Identity{};
    // Named and numbered here, as the PC's reader does it: the window takes the boxes as they
    // are, and the table asks the phonebook for the names of the rows it shows, never for the
    // whole list on the window's thread (100,000 lookups there for a long card list).
    for (const QString &key : cardBoxKeys()) {
      QVariantList list = read->dict.take(key).toList();
      nameAndIndex(list, AT_TCARD, separator);
      read->dict.insert(key, std::move(list));
    }
    if (QCoreApplication *app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app,
          [self, read] {
            if (self)
              self->takeCardListReadBeside(read);
          },
          Qt::QueuedConnection);
  });
}

void SmsService::takeCardListReadBeside(const std::shared_ptr<CardRead> &read) {
  if (cardRead_ != read)
    return;
  cardRead_.reset();
  takeCardWrites();
  // A change handed over after the read began, or a file that changed under it: read again, so
  // that the boxes taken are the file with every change in it.
  const bool later = cardWriter_ && (cardWriter_->pending() || cardWriter_->handedSeq() != read->seq);
  const bool moved = read->identity.size < 0 && QFileInfo::exists(read->path);
  if (cardReadAgain_ || later || moved) {
    readCardListBeside(read->path);
    return;
  }
  cardPath_ = read->path;
  cardPrint_ = read->identity;
  cardReadIn_ = read;
  emit cardListReadBeside();
}

bool SmsService::takeCardListRead(QVariantMap *dict) {
  const std::shared_ptr<CardRead> read = std::exchange(cardReadIn_, nullptr);
  if (!read || read->path != cardPath_)
    return false;
  *dict = std::move(read->dict);
  return true;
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
  // the print and says so), and a read beside the window replaces them once it is in.
  return cardWritesPending() || cardRead_ || ListFile::identityOf(path) == cardPrint_;
}

void SmsService::waitForCardWrites() {
  if (cardWriter_)
    cardWriter_->waitIdle();
  takeCardWrites();
}

bool SmsService::cardWritesPending() const {
  return cardWriter_ && cardWriter_->pending();
}
