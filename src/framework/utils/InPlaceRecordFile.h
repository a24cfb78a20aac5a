#pragma once

#include "ListFile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

#include <functional>

// A list of records kept in a root-array property list (the call log, the connection records)
// that its store changes a record at a time: a record added is written at the end of the file as
// the store last left it (PlistArrayFile::append; a record torn by a machine's crash is dropped
// when read, the records before it kept), and a record taken out is blanked where it lies
// (PlistArrayFile::blank, after the new records are on the disk: a crash between the two leaves
// both, never neither). This holds what that needs between two writes: the file as the store last
// read or wrote it, where each record written starts in it, how many records were added since
// (the last ones of the store's list) and the records removed since that are still in it. A change
// that is none of these (a clear, a replacement of every record), a file of another writer's, or
// one whose records' places are not known is written whole by the store, atomically, and told here.
// Not locked: the store's writer thread and its main thread take turns (every change waits for the
// write under way).
class InPlaceRecordFile {
public:
  // Nothing known of the file: the next write is whole.
  void forget();
  // The file as just read: its identity (size -1: not the file the records came from), where each
  // record starts in it when `offsetsKnown`, and whether it must be written whole all the same (a
  // file whose end a crash tore).
  void read(const ListFile::Identity &identity, QList<qint64> offsets, bool offsetsKnown, bool writeWhole = false);

  // `count` records appended to the store's list.
  void added(qsizetype count = 1) { unsavedAdded_ += count; }
  // The records at the ascending places `at` of the store's list of `size` records are about to be
  // taken out of it; `elementAt(i)` is the element record i was written as. One written is blanked
  // at the next write, one never written just goes; when the places are not known, the next write
  // is whole.
  void removing(const QList<qsizetype> &at, qsizetype size, const std::function<QVariant(qsizetype)> &elementAt);
  // Anything else changed the list: the next write is whole.
  void changedWhole();

  // Whether anything changed since the last write.
  bool hasChanges() const { return wholeChanged_ || unsavedAdded_ > 0 || !blanks_.isEmpty(); }
  // Whether the file at `path` is still the one last read or written here.
  bool isAsLeft(const QString &path) const { return written_.size >= 0 && ListFile::identityOf(path) == written_; }
  const ListFile::Identity &identity() const { return written_; }

  // `list` less the elements at the ascending places `at`: one shift for one, one pass for many
  // (the store's list goes the way of the records' places here).
  template <typename T> static void removePlaces(QList<T> &list, const QList<qsizetype> &at) {
    if (at.size() == 1) {
      if (at.first() < list.size())
        list.removeAt(at.first());
      return;
    }
    qsizetype index = 0, next = 0;
    list.removeIf([&](const T &) {
      const bool gone = next < at.size() && at.at(next) == index;
      next += gone ? 1 : 0;
      ++index;
      return gone;
    });
  }

  // Writes the changes in place: the records added (`addedElements(n)`: the last n records of the
  // store's list as elements) at the end of the file, then the removed ones blanked, every one
  // checked before any is, with one flush for them all. False when they cannot be (something
  // changed whole, the file is not as left here, nothing changed): the store writes the list whole
  // and calls wroteWhole().
  bool saveInPlace(const QString &path, const std::function<QVariantList(qsizetype count)> &addedElements);
  // The list was written whole to `path` as `document` (Plist::toXml of `count` dictionaries).
  void wroteWhole(const QString &path, const QByteArray &document, qsizetype count);

private:
  // The file as last read or written here (size -1: not known).
  ListFile::Identity written_;
  // Where each record written starts in the file (the store's records before the unsaved ones),
  // while known.
  QList<qint64> offsets_;
  bool offsetsKnown_ = false;
  qsizetype unsavedAdded_ = 0;
  // Records removed since the last write that are still in the file: where, and their element.
  QList<QPair<qint64, QVariant>> blanks_;
  bool wholeChanged_ = false;
};
