#include "ListFile.h"

#include "ListFileInternal.h"
#include "ListFileText.h"
#include "Plist.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <limits>

using namespace ListFileInternal;
using namespace ListFileText;

namespace ListFileInternal {

// The read-modify-write of update(), with the lock held by the caller.
bool updateLocked(const QString &path, const std::function<bool(QVariantMap &)> &change, ListFile::ReadState *state) {
  QVariantMap dict;
  QString keptAs;
  const ListFile::ReadState read = readBytes(path, &dict, &keptAs);
  if (state)
    *state = read;
  if (read == ListFile::ReadState::TooLarge || read == ListFile::ReadState::Unreadable) {
    // Messages the program cannot read now are still messages: never replaced by fewer.
    qWarning().noquote() << "list file" << path << describe(read) << "- not written";
    report(path, read, QString());
    return false;
  }
  if (read == ListFile::ReadState::Damaged) {
    if (keptAs.isEmpty() && !setAside(path))
      return false;
    dict.clear();
  }
  if (!change(dict))
    return false;
  return Plist::writeFile(path, dict);
}

// Checks before the lock: a folder to write in, and a file (or nothing) in the list's place.
bool mayWrite(const QString &path) {
  if (!SafeFile::makeFolder(QFileInfo(path).absolutePath()))
    return false;
  // Something other than a file in the list's place is not ours to move or replace.
  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) {
    qWarning() << "list file" << path << "is not a file; not written";
    return false;
  }
  return true;
}

} // namespace ListFileInternal

namespace {
// Every change of a list under its lock begins alike: a lock not had is said (and whether another
// writer holds it), what an earlier writer left half done is finished, and the caller may leave
// the file as it is for now. False when the change goes no further.
bool beginChange(const QString &path, const FileLock &lock, ListFile::Replaced *result,
                 const std::function<bool(const ListFile::Identity &file)> &mayChange) {
  if (!lock.locked()) {
    qWarning().noquote() << "list file" << path << "not written:" << lock.whyNot();
    result->locked = lock.heldByOther();
    return false;
  }
  settleWords(path, lock.fd());
  result->before = ListFile::identityOf(path);
  if (mayChange && !mayChange(result->before)) {
    result->deferred = true;
    return false;
  }
  return true;
}

// The parsed way of a change the text could not take: the lock file's word of bytes in place
// taken back first, the whole list written, and the file it left recorded.
bool changeParsed(const QString &path, const FileLock &lock, ListFile::Replaced *result,
                  const std::function<bool(QVariantMap &)> &change) {
  clearRecord(lock.fd());
  result->inPlace = false;
  result->growth.clear();
  const bool written = updateLocked(path, change, nullptr);
  if (written)
    recordPlainWrite(lock.fd(), path);
  result->after = ListFile::identityOf(path);
  return written;
}
} // namespace

namespace ListFile {

bool update(const QString &path, const std::function<bool(QVariantMap &)> &change, int lockTimeoutMs,
            ReadState *state) {
  if (state)
    *state = ReadState::Missing;
  if (path.isEmpty() || !change || !mayWrite(path))
    return false;
  FileLock lock(path, lockTimeoutMs);
  if (!lock.locked()) {
    qWarning().noquote() << "list file" << path << "not written:" << lock.whyNot();
    return false;
  }
  settleWords(path, lock.fd());
  const bool written = updateLocked(path, change, state);
  if (written)
    recordPlainWrite(lock.fd(), path);
  return written;
}

bool replace(const QString &path, const QString &key, const QList<Replacement> &changes, Replaced *done,
             const Fitting &fitting, int lockTimeoutMs) {
  const auto compared = [&](const QVariant &element) { return fitting.compared ? fitting.compared(element) : element; };
  const auto writtenOf = [&](const QVariant &element, const QVariant &value) {
    return fitting.written ? fitting.written(element, value) : value;
  };
  const auto givenOf = [&](const QVariant &given) { return fitting.given ? fitting.given(given) : given; };
  Replaced result;
  const auto finish = [&](bool written) {
    if (done)
      *done = result;
    return written;
  };
  if (path.isEmpty() || key.isEmpty() || changes.isEmpty() || !mayWrite(path))
    return finish(false);
  FileLock lock(path, lockTimeoutMs);
  if (!beginChange(path, lock, &result, fitting.mayChange))
    return finish(false);
  const auto parsed = [&] {
    return finish(changeParsed(path, lock, &result, [&](QVariantMap &dict) {
      QVariantList list = dict.value(key).toList();
      const QList<qsizetype> at = findElements(changes, list.size(), true, [&](qsizetype i, const QVariant &was) {
        return compared(list.at(i)) == givenOf(was);
      });
      result.found = 0;
      QList<qsizetype> gone;
      for (qsizetype c = 0; c < changes.size(); ++c) {
        if (at.at(c) < 0)
          continue;
        if (!changes.at(c).remove)
          list[at.at(c)] = writtenOf(list.at(at.at(c)), givenOf(changes.at(c).value));
        else
          gone.append(at.at(c));
        ++result.found;
      }
      if (result.found == 0) {
        result.gone = true;
        return false;
      }
      std::sort(gone.begin(), gone.end(), std::greater<>());
      for (qsizetype i : gone)
        list.removeAt(i);
      dict.insert(key, list);
      return true;
    }));
  };
  const QByteArray keyBytes = key.toUtf8();
  if (keyBytes.contains('<') || keyBytes.contains('&'))
    return parsed();
  // The file is looked at where it lies (mapped, not read into memory): only the text up to the
  // elements changed is walked when this module wrote the file last.
  MappedList file(path);
  if (!file.ok() || file.bytes().startsWith("bplist"))
    return parsed();
  const QByteArray &bytes = file.bytes();
  ListFile::Prepended last;
  const bool ours =
      recordedWrite(path, lock.fd(), &last) && last.after == file.identity() && bytes.startsWith(writtenPrologue());
  bool emptyArray = false;
  qsizetype missingAt = -1;
  const qsizetype start = insertionPoint(bytes, keyBytes, &emptyArray, &missingAt, ours, file.walker());
  if (start < 0 || emptyArray)
    return parsed();
  qsizetype reach = 0;
  for (const Replacement &c : changes)
    reach = std::max(reach, c.at + kNearby + 1);
  QList<QPair<qsizetype, qsizetype>> ranges;
  if (!elementRanges(bytes, start, reach, &ranges))
    return parsed();
  // The changes are found and made a batch at a time, and each element's parse is let go of with
  // its batch: a million read marks (select all) never hold a parse, a new text and the caller's
  // forms of every record at once, which took several times the list's size.
  constexpr qsizetype kBatch = 4096;
  QHash<qsizetype, QVariant> seen;
  const auto elementAt = [&](qsizetype i) -> const QVariant & {
    auto it = seen.find(i);
    if (it == seen.end()) {
      QVariant value;
      const auto [from, to] = ranges.at(i);
      if (!parseElement(QByteArrayView(bytes).sliced(from, to - from), &value))
        value = QVariant();
      it = seen.insert(i, value);
    }
    return *it;
  };
  // In place (`whole` false): the bytes that differ, each changed element keeping its length, one
  // taken out blanked (spaces, which every reader skips between elements); 0 when an element does
  // not keep its length. Whole: each element's new text, in the order of the text; an element
  // taken out has none. -1: an element not near its place, or one that cannot be written.
  QList<QPair<qsizetype, QByteArray>> edits, spans;
  bool takesOut = false;
  const auto build = [&](bool whole) {
    edits.clear();
    spans.clear();
    takesOut = false;
    result.found = 0;
    QSet<qsizetype> taken;
    for (qsizetype first = 0; first < changes.size(); first += kBatch) {
      const QList<Replacement> batch = changes.mid(first, kBatch);
      seen.clear();
      const QList<qsizetype> at = findElements(batch, ranges.size(), false, [&](qsizetype i, const QVariant &was) {
        if (taken.contains(i))
          return false;
        const QVariant &element = elementAt(i);
        return element.isValid() && compared(element) == givenOf(was);
      });
      for (qsizetype c = 0; c < batch.size(); ++c) {
        const qsizetype index = at.at(c);
        if (index < 0)
          return -1; // not near its place: the whole array tells
        taken.insert(index);
        ++result.found;
        const auto [from, to] = ranges.at(index);
        if (batch.at(c).remove) {
          takesOut = true;
          if (whole)
            edits.append({index, QByteArray()});
          else
            spans.append({from, QByteArray(to - from, ' ')});
          continue;
        }
        const QVariant old = seen.value(index);
        const QVariant written = writtenOf(old, givenOf(batch.at(c).value));
        const QByteArrayView was = QByteArrayView(bytes).sliced(from, to - from);
        // A field changed to a value of the same width (a read mark) keeps the element's length:
        // the file's own layout is kept, and only the bytes that differ are written.
        QByteArray element = inLayoutOf(was, elementXml(old), elementXml(written));
        bool sameLength = element.size() == was.size();
        if (sameLength) {
          QVariant check;
          sameLength = parseElement(element, &check) && check == written;
        }
        if (!sameLength) {
          if (!whole)
            return 0;
          element = elementXml(written);
        }
        if (element.isEmpty())
          return -1;
        if (whole) {
          edits.append({index, element});
          continue;
        }
        qsizetype i = 0;
        while (i < element.size()) {
          if (element.at(i) == was.at(i)) {
            ++i;
            continue;
          }
          qsizetype j = i;
          while (j < element.size() && element.at(j) != was.at(j))
            ++j;
          spans.append({from + i, element.mid(i, j - i)});
          i = j;
        }
      }
    }
    seen.clear();
    return 1;
  };
  const auto byPlace = [](const auto &a, const auto &b) { return a.first < b.first; };
  int built = file.writable() ? build(false) : 0;
  if (built < 0)
    return parsed();
  bool inPlace = built > 0;
  result.inPlace = true;
  // The lock file's word names every span first, so a writer cut short is finished by the next
  // one; a change too large for the word (or a file that cannot be written where it lies) is
  // written whole.
  bool worded = false;
  if (inPlace) {
    std::sort(spans.begin(), spans.end(), byPlace);
    worded = !spansLine(path, file.identity(), spans).isEmpty();
    // Read marks alone, too many for the word, are written as before: each span is a few bytes
    // within a page, which no cut leaves half written.
    if (!worded && takesOut)
      inPlace = false;
  }
  if (inPlace) {
    // Forgotten first: a reader never takes the record of a prepend for a file it does not describe.
    clearRecord(lock.fd());
    if (!(worded ? file.writeInPlaceWithWord(lock.fd(), spans) : file.writeInPlace(spans)))
      return finish(false);
    // The elements kept their lengths: every array and its room are where they were.
    recordPlainWrite(lock.fd(), path, ours ? &last : nullptr);
    result.after = identityOf(path);
    return finish(true);
  }
  spans = {};
  if (build(true) < 0)
    return parsed();
  std::sort(edits.begin(), edits.end(), byPlace);
  QByteArray out;
  qsizetype grown = 0;
  for (const auto &e : edits)
    grown += e.second.size() - (ranges.at(e.first).second - ranges.at(e.first).first);
  out.reserve(bytes.size() + std::max<qsizetype>(grown, 0));
  qsizetype copied = 0;
  for (const auto &[index, element] : edits) {
    const auto [from, to] = ranges.at(index);
    out.append(QByteArrayView(bytes).sliced(copied, from - copied));
    out.append(element);
    result.growth.append({from, element.size() - (to - from)});
    copied = to;
  }
  out.append(QByteArrayView(bytes).sliced(copied));
  file.close();
  // Forgotten first: a reader never takes the record of a prepend for a file it does not describe.
  clearRecord(lock.fd());
  if (!SafeFile::writeAtomically(path, out))
    return finish(false);
  recordPlainWrite(lock.fd(), path);
  result.after = identityOf(path);
  return finish(true);
}

bool append(const QString &path, const QString &key, const QVariantList &values, Replaced *done, int lockTimeoutMs,
            const std::function<bool(const Identity &file)> &mayChange) {
  Replaced result;
  const auto finish = [&](bool written) {
    if (done)
      *done = result;
    return written;
  };
  if (path.isEmpty() || key.isEmpty() || values.isEmpty() ||
      std::any_of(values.begin(), values.end(), [](const QVariant &v) { return !v.isValid(); }) || !mayWrite(path))
    return finish(false);
  FileLock lock(path, lockTimeoutMs);
  if (!beginChange(path, lock, &result, mayChange))
    return finish(false);
  const auto parsed = [&] {
    const bool written = changeParsed(path, lock, &result, [&](QVariantMap &dict) {
      dict.insert(key, dict.value(key).toList() + values);
      return true;
    });
    result.found = written ? int(values.size()) : 0;
    return finish(written);
  };
  const QByteArray keyBytes = key.toUtf8();
  const QByteArray text = elementsXml(values);
  if (text.isEmpty() || keyBytes.contains('<') || keyBytes.contains('&'))
    return parsed();
  MappedList file(path);
  if (!file.ok() || file.bytes().startsWith("bplist"))
    return parsed();
  const QByteArray &bytes = file.bytes();
  Prepended last;
  const bool ours =
      recordedWrite(path, lock.fd(), &last) && last.after == file.identity() && bytes.startsWith(writtenPrologue());
  bool emptyArray = false;
  qsizetype missingAt = -1;
  qsizetype start = ours ? insertionPoint(bytes, keyBytes, &emptyArray, &missingAt, true) : -1;
  if (start < 0) {
    // An empty or missing array, or a file not known to be ours: the whole text is walked.
    emptyArray = false;
    missingAt = -1;
    start = insertionPoint(bytes, keyBytes, &emptyArray, &missingAt, false, file.walker());
  }
  qsizetype at = -1, skip = 0;
  QByteArray put;
  // Blank room is left behind the elements whenever the file is copied for them: the next ones
  // go into it where the file lies.
  const QByteArray room(qsizetype(std::max<qint64>(kEndRoom, bytes.size() / 64)), ' ');
  const bool roomKnown = ours && last.start > 0 && last.roomEnd >= last.start;
  if (start >= 0 && emptyArray) {
    at = start;
    skip = qsizetype(sizeof("<array/>") - 1);
    put = "<array>\n" + text + room + "\n</array>";
  } else if (start >= 0) {
    QList<QPair<qsizetype, qsizetype>> ranges;
    if (!elementRanges(bytes, start, std::numeric_limits<qsizetype>::max(), &ranges, file.walker()))
      return parsed();
    at = ranges.isEmpty() ? start : ranges.last().second;
    // Behind the room of an array that has none: the room stays just after the start tag.
    while (ranges.isEmpty() && at < bytes.size() && bytes.at(at) == ' ')
      ++at;
    put = '\n' + text;
    qsizetype blanks = 0;
    while (!ranges.isEmpty() && at + blanks < bytes.size() && bytes.at(at + blanks) == ' ')
      ++blanks;
    if (file.writable() && blanks >= put.size() && !spansLine(path, file.identity(), {{at, put}}).isEmpty()) {
      // Into the room behind the last element: the lock file names the bytes first.
      clearRecord(lock.fd());
      if (!file.writeInPlaceWithWord(lock.fd(), {{at, put}}))
        return finish(false);
      recordPlainWrite(lock.fd(), path, roomKnown ? &last : nullptr);
      result.found = int(values.size());
      result.inPlace = true;
      result.after = identityOf(path);
      return finish(true);
    }
    put += room;
  } else if (missingAt >= 0) {
    at = missingAt;
    put = "<key>" + keyBytes + "</key>\n<array>\n" + text + room + "\n</array>\n";
  } else {
    return parsed(); // not plainly one of ours: the parser decides, and sets a damaged file aside
  }
  const qint64 grown = put.size() - skip;
  // Forgotten first: a reader never takes the record of a prepend for a file it does not describe.
  clearRecord(lock.fd());
  // The list's text before and after the new one is copied by the kernel: a box made at the end
  // of a long list (or one that lies behind a long box) puts no copy of it in this process.
  if (!SafeFile::spliceAtomically(path, file.fd(), at, skip, put))
    return finish(false);
  file.close();
  // An array and its room behind the new text moved by its length.
  Prepended front;
  if (roomKnown) {
    front = last;
    if (at + skip <= last.start) {
      front.start += grown;
      front.roomEnd += grown;
    }
  }
  recordPlainWrite(lock.fd(), path, roomKnown ? &front : nullptr);
  result.found = int(values.size());
  result.inPlace = true;
  result.growth.append({at, grown});
  result.after = identityOf(path);
  return finish(true);
}

qint64 Replaced::moved(qint64 offset) const {
  if (!inPlace || offset < 0)
    return -1;
  qint64 to = offset;
  for (const auto &[from, grew] : growth)
    if (from < offset)
      to += grew;
  return to;
}

} // namespace ListFile
