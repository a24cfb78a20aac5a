// SmsService: a record the program itself puts at the end of a PC box (a draft kept by a send,
// a message copied in), written beside the main thread and taken into the held lists alone.
#include "ListFile.h"
#include "Plist.h"
#include "SmsRecord.h"
#include "SmsService.h"
#include "SmsServiceDetail.h"

#include <QPointer>
#include <QThreadPool>

using namespace smsservice;

void SmsService::appendToPcBoxBeside(int box, const QVariantMap &record, std::function<void(bool)> done) {
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  const QString key = smsBoxNames().value(box);
  if (!prepends_) {
    prepends_ = std::make_unique<QThreadPool>();
    // One after another, with the records put first: each box keeps the order they were given in.
    prepends_->setMaxThreadCount(1);
    prepends_->setExpiryTimeout(5000);
  }
  const QPointer<SmsService> self(this);
  const QVariantMap stored = storedForm(record);
  ++besideSaves_;
  const ListFile::Identity held{pcPrint_.size, pcPrint_.mtimeNs, pcPrint_.inode};
  prepends_->start([self, path, key, box, stored, held, done = std::move(done)] {
    ListFile::Replaced written;
    // Another writer's record put first since the lists were last told of the file (a sent
    // message the backend filed in the OutBox just before this draft) is read as the append finds
    // the file, under its lock: after the append only a full read could tell it.
    SeenPrepend seen;
    const auto look = [&](const ListFile::Identity &file) {
      if (!(file == held))
        seen = seePcPrepend(path, file);
      return true;
    };
    const bool ok = !path.isEmpty() && !key.isEmpty() && ListFile::append(path, key, {stored}, &written, 5000, look);
    // The lists hold the record as a read of the file gives it (its time to the second, what the
    // file cannot hold left out), so that it is found again by what it holds.
    QVariant asRead;
    if (!Plist::fromData(Plist::toXml(stored), &asRead) || asRead.typeId() != QMetaType::QVariantMap)
      asRead = stored;
    if (self)
      QMetaObject::invokeMethod(
          self.data(),
          [self, ok, box, asRead, written, seen, done] {
            --self->besideSaves_;
            self->takeSeenPcPrepend(seen);
            if (!ok || !self->takePcAppend(box, asRead.toMap(), written))
              self->followPcPrepend();
            if (done)
              done(ok);
          },
          Qt::QueuedConnection);
  });
}

bool SmsService::takeToldPcAppend(int box, const QVariantMap &stored, const ListFile::Replaced &done) {
  // Saves of our own still on their way write after it: their answers take their records first.
  if (besideSaves_ > 0)
    return false;
  QVariant asRead;
  if (!Plist::fromData(Plist::toXml(storedForm(stored)), &asRead) || asRead.typeId() != QMetaType::QVariantMap)
    return false;
  return takePcAppend(box, asRead.toMap(), done);
}

bool SmsService::takePcAppend(int box, const QVariantMap &stored, const ListFile::Replaced &done) {
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  // What the writer of changed records did first: its writes move the print this is held to.
  takePcWrites();
  QVariantList *list = isPcBox(box) ? pcListRef(box) : nullptr;
  if (!list || pcLoad_ || !pcListsLoaded_ || path != pcListsPath_ || pcPrint_.size < 0 ||
      !(done.before == ListFile::Identity{pcPrint_.size, pcPrint_.mtimeNs, pcPrint_.inode}) || done.after.size < 0)
    return false;
  QVariantList added{stored};
  nameAndIndex(added, AT_PC, phoneSeparator_);
  QVariantMap record = added.first().toMap();
  // Numbered behind every record the box held: its place is the box's length.
  record.insert(QStringLiteral("index"), int(list->size()) - pcPlaceShift(box) + int(takenOut_.value(box).size()));
  list->append(record);
  // The InBox's unread records are held in its order too.
  if (box == InBox && SmsRecord::isUnread(record))
    unreadSMSListInPc_.append(record);
  pcCounts_[box] += SmsRecord::countsOf(record);
  // The file after the append is the one the lists now hold; the InBox's start moved only when
  // the record went in before it.
  pcPrint_.size = done.after.size;
  pcPrint_.mtimeNs = done.after.mtimeNs;
  pcPrint_.inode = done.after.inode;
  pcPrint_.at = pcPrint_.at < 0 ? -1 : qsizetype(done.moved(pcPrint_.at));
  tellWriterPrint();
  return true;
}

bool SmsService::pcListsAreTheFile() const {
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  return pcListsLoaded_ && !pcLoad_ && !path.isEmpty() && path == pcListsPath_ && !pcWritesPending() &&
         fileIdentity(path).sameFile(pcPrint_);
}
