// ListFile::insertOrdered: an element put at its place in an ordered array, found by halves.
#include "ListFileInternal.h"

#include "ListFileText.h"

#include <QDebug>
#include <limits>

using namespace ListFileInternal;
using namespace ListFileText;

namespace {

enum class Went { Written, Failed, Front };

// Under the lock: the element put at its place, or Front when that place is the array's start
// (or the array is empty or missing), which prepend() writes.
Went insertLocked(const QString &path, const FileLock &lock, const QString &key, const QVariant &value,
                  const std::function<bool(const QVariant &)> &staysInFront, qsizetype *place,
                  ListFile::PrependWay *way) {
  const auto parsed = [&] {
    qsizetype found = -1;
    clearRecord(lock.fd());
    const bool written = updateLocked(
        path,
        [&](QVariantMap &dict) {
          QVariantList list = dict.value(key).toList();
          found = std::partition_point(list.cbegin(), list.cend(), staysInFront) - list.cbegin();
          list.insert(found, value);
          dict.insert(key, list);
          return true;
        },
        nullptr);
    if (written)
      recordPlainWrite(lock.fd(), path);
    *place = written ? found : -1;
    if (way)
      *way = ListFile::PrependWay::Parsed;
    return written ? Went::Written : Went::Failed;
  };
  const QByteArray element = elementXml(value);
  const QByteArray keyBytes = key.toUtf8();
  if (element.isEmpty() || keyBytes.contains('<') || keyBytes.contains('&'))
    return parsed();
  MappedList file(path);
  // Missing, empty, too large or unreadable: prepend() makes it or says why not.
  if (!file.ok())
    return Went::Front;
  const QByteArray &bytes = file.bytes();
  if (bytes.startsWith("bplist"))
    return parsed();
  bool emptyArray = false;
  qsizetype missingAt = -1;
  const qsizetype start = insertionPoint(bytes, keyBytes, &emptyArray, &missingAt, false, file.walker());
  if (start < 0 && missingAt < 0)
    return parsed(); // not plainly one of ours: the parser decides, and sets a damaged file aside
  if (start < 0 || emptyArray)
    return Went::Front;
  QList<QPair<qsizetype, qsizetype>> ranges;
  if (!elementRanges(bytes, start, std::numeric_limits<qsizetype>::max(), &ranges, file.walker()))
    return parsed();
  qsizetype lo = 0, hi = ranges.size();
  while (lo < hi) {
    const qsizetype mid = lo + (hi - lo) / 2;
    QVariant seen;
    const auto [from, to] = ranges.at(mid);
    if (!parseElement(QByteArrayView(bytes).sliced(from, to - from), &seen))
      return parsed();
    if (staysInFront(seen))
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0)
    return Went::Front;
  // Every element stands after a line break (and its indent): the new one goes in just before
  // the line break of the one at its place, or after the last, as a line break and the element.
  const bool last = lo == ranges.size();
  qsizetype at = last ? ranges.last().second : ranges.at(lo).first;
  while (!last && at > start && (bytes.at(at - 1) == '\t' || bytes.at(at - 1) == ' '))
    --at;
  const bool told = last || (at > start && bytes.at(at - 1) == '\n');
  if (!last)
    at = told ? at - 1 : ranges.at(lo).first;
  const QByteArray put = told ? '\n' + element : element + '\n';
  // The room a prepend left in front of an array stays known for the next one.
  ListFile::Prepended room;
  const bool roomKnown = recordedWrite(path, lock.fd(), &room) && room.after == file.identity() && room.start > 0 &&
                         room.roomEnd >= room.start;
  if (roomKnown && at <= room.start) {
    room.start += put.size();
    room.roomEnd += put.size();
  }
  // What went in is told as a prepend's is, with its place, so that a reader holding the list as
  // it was takes that one element: a line break and the element.
  ListFile::Prepended done;
  done.before = file.identity();
  done.key = key;
  done.start = start;
  done.roomEnd = roomKnown && room.key == key ? room.roomEnd : -1;
  done.at = at;
  done.length = put.size();
  done.place = lo;
  // Forgotten first: a reader never takes the record of a prepend for a file it does not describe.
  clearRecord(lock.fd());
  if (!SafeFile::spliceAtomically(path, file.fd(), at, 0, put))
    return Went::Failed;
  file.close();
  done.after = ListFile::identityOf(path);
  if (told && done.before.size >= 0 && done.after.size >= 0)
    recordWrite(path, lock.fd(), &done);
  else
    recordPlainWrite(lock.fd(), path, roomKnown ? &room : nullptr);
  *place = lo;
  if (way)
    *way = ListFile::PrependWay::Inserted;
  return Went::Written;
}

} // namespace

namespace ListFile {

bool insertOrdered(const QString &path, const QString &key, const QVariant &value,
                   const std::function<bool(const QVariant &element)> &staysInFront, qsizetype *place,
                   int lockTimeoutMs, PrependWay *way) {
  qsizetype at = -1;
  if (place)
    *place = -1;
  if (way)
    *way = PrependWay::Parsed;
  if (path.isEmpty() || key.isEmpty() || !value.isValid() || !staysInFront || !mayWrite(path))
    return false;
  Went went = Went::Failed;
  {
    FileLock lock(path, lockTimeoutMs);
    if (!heldForWriting(path, lock, lockTimeoutMs, way))
      return false;
    went = insertLocked(path, lock, key, value, staysInFront, &at, way);
  }
  if (went == Went::Front) {
    // Written as an arrival is, so that a reader takes it alone the same way; the lock is taken
    // again, and a message another writer put in front just between stays in front of it.
    const bool written = prependAll(path, key, {value}, lockTimeoutMs, way);
    if (place)
      *place = written ? 0 : -1;
    return written;
  }
  if (place)
    *place = at;
  return went == Went::Written;
}

} // namespace ListFile
