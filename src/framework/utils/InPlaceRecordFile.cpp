#include "InPlaceRecordFile.h"

#include "PlistArrayFile.h"

void InPlaceRecordFile::forget() {
  read({}, {}, false);
}

void InPlaceRecordFile::read(const ListFile::Identity &identity, QList<qint64> offsets, bool offsetsKnown,
                             bool writeWhole) {
  written_ = identity;
  offsets_ = std::move(offsets);
  offsetsKnown_ = offsetsKnown;
  unsavedAdded_ = 0;
  blanks_.clear();
  wholeChanged_ = writeWhole;
}

void InPlaceRecordFile::changedWhole() {
  wholeChanged_ = true;
  offsetsKnown_ = false;
  unsavedAdded_ = 0;
}

void InPlaceRecordFile::removing(const QList<qsizetype> &at, qsizetype size,
                                 const std::function<QVariant(qsizetype)> &elementAt) {
  const qsizetype written = size - unsavedAdded_;
  const bool placesKnown = !wholeChanged_ && offsetsKnown_ && offsets_.size() == written;
  qsizetype blanked = 0;
  for (const qsizetype i : at) {
    if (i >= written) {
      --unsavedAdded_; // never written: nothing to take out of the file
    } else if (placesKnown) {
      blanks_.append({offsets_.at(i), elementAt(i)});
      ++blanked;
    } else {
      wholeChanged_ = true;
    }
  }
  if (!placesKnown) {
    offsetsKnown_ = false;
    return;
  }
  // The places of the records blanked go with them.
  if (blanked > 0)
    removePlaces(offsets_, at);
}

bool InPlaceRecordFile::saveInPlace(const QString &path,
                                    const std::function<QVariantList(qsizetype count)> &addedElements) {
  if (wholeChanged_ || !hasChanges() || written_.size < 0)
    return false;
  if (unsavedAdded_ > 0) {
    ListFile::Identity now;
    QList<qint64> places;
    if (!PlistArrayFile::append(path, addedElements(unsavedAdded_), written_, &now, &places))
      return false;
    written_ = now;
    if (offsetsKnown_ && places.size() == unsavedAdded_)
      offsets_.append(places);
    else
      offsetsKnown_ = false;
    unsavedAdded_ = 0;
  }
  if (!blanks_.isEmpty()) {
    // Every record checked before any is blanked, and one flush for them all: a thousand records
    // deleted cost their own bytes, not a thousand waits for the disk.
    ListFile::Identity now;
    if (!PlistArrayFile::blank(path, blanks_, written_, &now))
      return false;
    written_ = now;
    blanks_.clear();
  }
  return true;
}

void InPlaceRecordFile::wroteWhole(const QString &path, const QByteArray &document, qsizetype count) {
  QList<qint64> offsets;
  const bool known = PlistArrayFile::elementOffsets(document, count, &offsets);
  read(ListFile::identityOf(path), std::move(offsets), known);
}
