#include "ListFileInternal.h"

#include "ListFileText.h"
#include "Plist.h"

#include <QDebug>

#include <algorithm>
#include <atomic>

using namespace ListFileInternal;
using namespace ListFileText;

namespace ListFileInternal {

// The text this module's writer puts before the root dictionary: the XML declaration, the
// document type and the <plist> start tag, each on its own line.
const QByteArray &writtenPrologue() {
  static const QByteArray prologue = [] {
    const QByteArray doc = Plist::toXml(QVariantMap{{QStringLiteral("k"), QVariantList{0}}});
    const qsizetype root = doc.indexOf("<dict>");
    return root > 0 ? doc.left(root) : QByteArray();
  }();
  return prologue;
}

bool heldForWriting(const QString &path, const FileLock &lock, int lockTimeoutMs, ListFile::PrependWay *way) {
  if (!lock.locked()) {
    // A caller that does not wait tries again, and says itself what it does meanwhile.
    if (lockTimeoutMs > 0)
      qWarning().noquote() << "list file" << path << "not written:" << lock.whyNot();
    if (way)
      *way = ListFile::PrependWay::Locked;
    return false;
  }
  settleWords(path, lock.fd());
  return true;
}

QByteArray elementsXml(const QVariantList &values) {
  QByteArray text;
  for (const QVariant &value : values) {
    const QByteArray element = elementXml(value);
    if (element.isEmpty())
      return {};
    if (!text.isEmpty())
      text += '\n';
    text += element;
  }
  return text;
}

} // namespace ListFileInternal

namespace {

// Reads the open file's bytes [from, from + size) into `out` (appended); false when it cannot.
bool readAt(int fd, qint64 from, qint64 size, QByteArray *out) {
  const qsizetype had = out->size();
  out->resize(had + qsizetype(size));
  for (qint64 got = 0; got < size;) {
    const ssize_t n = ::pread(fd, out->data() + had + got, size_t(size - got), off_t(from + got));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      out->resize(had);
      return false;
    }
    got += n;
  }
  return true;
}

// How many blanks (the room) the open file holds from `from` on, read a piece at a time.
qint64 blanksFrom(int fd, qint64 from, qint64 fileSize) {
  qint64 at = from;
  QByteArray piece;
  for (qint64 want = 4096; at < fileSize; want = std::min<qint64>(want * 4, 1 << 20)) {
    piece.clear();
    if (!readAt(fd, at, std::min(want, fileSize - at), &piece))
      return -1;
    for (char c : std::as_const(piece)) {
      if (c != ' ')
        return at - from;
      ++at;
    }
  }
  return at - from;
}

// The head of a file this module wrote last and nobody changed since (the lock file's record
// names it), exactly as this module writes it, read a piece at a time up to the array's start
// tag: the offset just after it, -1 when the file is not such a one. `file` gets the file as
// it is, `last` the record.
qsizetype headOfOurs(const QString &path, int fd, int lockFd, const QByteArray &key, ListFile::Identity *file,
                     ListFile::Prepended *last, QByteArray *head) {
  const QByteArray &prologue = writtenPrologue();
  if (prologue.isEmpty() || !recordedWrite(path, lockFd, last))
    return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || qint64(st.st_size) > SafeFile::kListMaxReadBytes)
    return -1;
  *file = {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, quint64(st.st_ino)};
  if (!(*file == last->after))
    return -1;
  // The boxes before the array are usually short.
  head->clear();
  qsizetype at = -1;
  for (qint64 want = 64 * 1024; at < 0; want *= 4) {
    const qint64 size = std::min(want, file->size);
    if (head->size() < size && !readAt(fd, head->size(), size - head->size(), head))
      return -1;
    if (!head->startsWith(prologue))
      return -1;
    bool emptyArray = false;
    qsizetype missingAt = -1;
    at = insertionPoint(*head, key, &emptyArray, &missingAt, true);
    if (at < 0 && size == file->size)
      return -1;
  }
  return at;
}

// The prepend into the room in front of the array of a file this module wrote last and nobody
// changed since: `text` (a line break and the elements) is written into the end of the room where
// the file lies, within one page. 1: written (`done` tells where), 0: no room for it (or not such
// a file), -1: the write failed (the lock file's word is left for the next to settle).
int roomPrepend(const QString &path, int lockFd, const QByteArray &key, const QByteArray &text,
                ListFile::Prepended *done) {
  if (text.size() > kMostInPlace)
    return 0;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return 0;
  const auto finish = [fd](int answer) {
    ::close(fd);
    return answer;
  };
  struct stat st {};
  // A file with other names is changed only through a new file of its own.
  if (::fstat(fd, &st) != 0 || st.st_nlink != 1)
    return finish(0);
  ListFile::Identity file;
  ListFile::Prepended last;
  qint64 start = -1, roomEnd = -1;
  // The last write's record tells where the array and its room are: only they are looked at.
  if (recordedWrite(path, lockFd, &last) && last.key.toUtf8() == key && last.start > 0 && last.roomEnd >= last.start) {
    file = {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, quint64(st.st_ino)};
    QByteArray around;
    if (file == last.after && last.roomEnd < file.size && readAt(fd, last.start - 7, 7, &around) &&
        around == "<array>" && readAt(fd, last.roomEnd - 1, 2, &around) &&
        around.endsWith(last.roomEnd > last.start ? " \n" : ">\n")) {
      start = last.start;
      roomEnd = last.roomEnd;
    }
  }
  if (start < 0) {
    QByteArray head;
    start = headOfOurs(path, fd, lockFd, key, &file, &last, &head);
    if (start < 0)
      return finish(0);
    const qint64 blanks = blanksFrom(fd, start, file.size);
    if (blanks < 0)
      return finish(0);
    roomEnd = start + blanks;
  }
  // At the room's end, or, when that would cross a page, ending at the page boundary before it
  // (the blanks after it are white space between elements).
  const qint64 length = text.size();
  qint64 at = roomEnd - length;
  if (length <= kPage && at / kPage != (roomEnd - 1) / kPage)
    at = (roomEnd / kPage) * kPage - length;
  if (at < start || roomEnd >= file.size)
    return finish(0);
  Pending pending{file.inode, file.size, at, length, fnv1a(text), text};
  const QByteArray word = pendingLine(path, pending);
  if (word.isEmpty() || ::pwrite(lockFd, word.constData(), size_t(word.size()), 0) != word.size() ||
      ::ftruncate(lockFd, word.size()) != 0 || ::fdatasync(lockFd) != 0) {
    clearRecord(lockFd);
    return finish(0);
  }
  if (!writeSpansInPlace(fd, {{qsizetype(at), text}}, file.mtimeNs)) {
    // Told as not written: the caller files it again, so what went in is taken out now. When
    // even that fails, the word stays for the next one under the lock.
    if (writeSpansInPlace(fd, {{qsizetype(at), QByteArray(text.size(), ' ')}}, file.mtimeNs))
      recordPlainWrite(lockFd, path);
    return finish(-1);
  }
  done->before = file;
  done->at = at;
  done->length = length;
  done->start = start;
  done->roomEnd = at;
  return finish(1);
}

// The prepend of a file this module wrote last and nobody changed since (the lock file's record
// names it) whose head is exactly as this module writes it: only the head is read and walked, up
// to the array's start tag; the new file is the head, fresh room, the element, and the old file's
// rest (less the blanks of its room) copied as it lies. 1: written (`done` tells where the
// element went), 0: not such a file, -1: the write failed.
int copyingPrepend(const QString &path, int lockFd, const QByteArray &key, const QByteArray &element,
                   ListFile::Prepended *done) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return 0;
  const auto finish = [fd](int answer) {
    ::close(fd);
    return answer;
  };
  ListFile::Identity file;
  ListFile::Prepended last;
  QByteArray head;
  const qsizetype at = headOfOurs(path, fd, lockFd, key, &file, &last, &head);
  const qint64 blanks = at < 0 ? -1 : blanksFrom(fd, at, file.size);
  if (blanks < 0)
    return finish(0);
  const qint64 room = roomFor(file.size);
  done->before = file;
  done->start = at;
  done->at = at + room;
  done->roomEnd = done->at;
  done->length = element.size() + 1;
  // Forgotten first: a reader never takes the record for a file it does not describe.
  clearRecord(lockFd);
  // The head is copied by the kernel as the rest is: a box behind a long one (the OutBox behind
  // the InBox) makes no second copy of the list here.
  head = QByteArray();
  if (!SafeFile::spliceAtomically(path, fd, at, blanks, QByteArray(qsizetype(room), ' ') + '\n' + element))
    return finish(-1);
  return finish(1);
}

} // namespace

namespace ListFile {

bool prepend(const QString &path, const QString &key, const QVariant &value, int lockTimeoutMs, PrependWay *way) {
  return prependAll(path, key, QVariantList{value}, lockTimeoutMs, way);
}

bool prependAll(const QString &path, const QString &key, const QVariantList &values, int lockTimeoutMs,
                PrependWay *way) {
  if (way)
    *way = PrependWay::Parsed;
  if (path.isEmpty() || key.isEmpty() || values.isEmpty() ||
      std::any_of(values.begin(), values.end(), [](const QVariant &v) { return !v.isValid(); }) || !mayWrite(path))
    return false;
  FileLock lock(path, lockTimeoutMs);
  if (!heldForWriting(path, lock, lockTimeoutMs, way))
    return false;
  const auto parsed = [&] {
    clearRecord(lock.fd());
    const bool written = updateLocked(
        path,
        [&](QVariantMap &dict) {
          dict.insert(key, values + dict.value(key).toList());
          return true;
        },
        nullptr);
    if (written)
      recordPlainWrite(lock.fd(), path);
    return written;
  };
  const QByteArray element = elementsXml(values);
  const QByteArray keyBytes = key.toUtf8();
  // Only a plain key names the array directly in the text.
  if (element.isEmpty() || keyBytes.contains('<') || keyBytes.contains('&'))
    return parsed();
  // Each text-level way answers 1 written, -1 failed, 0 not for this file; what it put in is
  // left beside the file, so that a reader that holds the file as it was takes just that.
  int taken = 0;
  const auto tryWay = [&](PrependWay thisWay, const auto &write) {
    Prepended done;
    done.key = key;
    taken = write(&done);
    if (taken > 0) {
      if (way)
        *way = thisWay;
      done.after = identityOf(path);
      recordWrite(path, lock.fd(), &done);
    }
    return taken != 0;
  };
  if (tryWay(PrependWay::InPlace,
             [&](Prepended *done) { return roomPrepend(path, lock.fd(), keyBytes, '\n' + element, done); }) ||
      tryWay(PrependWay::Copied,
             [&](Prepended *done) { return copyingPrepend(path, lock.fd(), keyBytes, element, done); }))
    return taken > 0;
  Prepended done;
  // Mapped, not read: the text is walked where it lies and the new file is made of the old one's
  // bytes copied by the kernel around the new ones, so a long list passes through no buffer here.
  MappedList file(path);
  if (!file.ok() || file.bytes().startsWith("bplist"))
    return parsed();
  const QByteArray &bytes = file.bytes();
  bool emptyArray = false;
  qsizetype missingAt = -1;
  const qsizetype at = insertionPoint(bytes, keyBytes, &emptyArray, &missingAt, false, file.walker());
  done.before = file.identity();
  // Where the element goes is told in every case, so that a reader holding the file as it was
  // takes that one record: a box written empty or not there yet gets it with no room in front.
  const auto noRoomAt = [&](qsizetype arrayStart) {
    done.key = key;
    done.start = arrayStart;
    done.at = arrayStart;
    done.roomEnd = arrayStart;
    done.length = element.size() + 1;
  };
  qsizetype spliceAt = -1, skip = 0;
  QByteArray put;
  if (at >= 0 && emptyArray) {
    spliceAt = at;
    skip = qsizetype(sizeof("<array/>") - 1);
    put = "<array>\n" + element + "\n</array>";
    noRoomAt(at + qsizetype(sizeof("<array>") - 1));
  } else if (at >= 0) {
    // Fresh room in front, in place of the old room's blanks.
    while (at + skip < bytes.size() && bytes.at(at + skip) == ' ')
      ++skip;
    const qint64 room = roomFor(bytes.size());
    spliceAt = at;
    put = QByteArray(qsizetype(room), ' ') + '\n' + element;
    done.key = key;
    done.start = at;
    done.at = at + room;
    done.roomEnd = done.at;
    done.length = element.size() + 1;
  } else if (missingAt >= 0) {
    const QByteArray opening = "<key>" + keyBytes + "</key>\n<array>";
    spliceAt = missingAt;
    put = opening + '\n' + element + "\n</array>\n";
    noRoomAt(missingAt + opening.size());
  } else {
    return parsed(); // not plainly one of ours: the parser decides, and sets a damaged file aside
  }
  // Forgotten first: a reader never takes the record for a file it does not describe.
  clearRecord(lock.fd());
  if (!SafeFile::spliceAtomically(path, file.fd(), spliceAt, skip, put))
    return false;
  file.close();
  if (way)
    *way = PrependWay::Inserted;
  // A reader that holds the file as it was takes the one element from here, not the whole text.
  done.after = identityOf(path);
  if (done.at < 0 || done.before.size < 0) {
    done.at = -1;
    done.length = 0;
  }
  recordWrite(path, lock.fd(), &done);
  return true;
}

namespace {
std::atomic<qint64> g_headLooks{0};

// The text of the array under `key` from its first element on (each element after a line break),
// of the file `file` maps; false when the array is not there or empty.
bool arrayHead(const MappedList &file, const QString &key, QByteArrayView *head) {
  ++g_headLooks;
  if (!file.ok())
    return false;
  bool emptyArray = false;
  qsizetype missingAt = -1;
  qsizetype at = insertionPoint(file.bytes(), key.toUtf8(), &emptyArray, &missingAt, true);
  if (at < 0 || emptyArray)
    return false;
  // Through the blank room in front of the array: the first element stands after it.
  const QByteArray &bytes = file.bytes();
  while (at < bytes.size() && bytes.at(at) == ' ')
    ++at;
  *head = QByteArrayView(bytes).sliced(at);
  return true;
}
} // namespace

bool startsWith(const QString &path, const QString &key, const QVariant &value) {
  return startsWithAll(path, key, QVariantList{value});
}

bool startsWithAll(const QString &path, const QString &key, const QVariantList &values) {
  const QByteArray element = elementsXml(values);
  if (path.isEmpty() || element.isEmpty())
    return false;
  MappedList file(path);
  QByteArrayView head;
  return arrayHead(file, key, &head) && head.startsWith('\n' + element);
}

qsizetype frontRun(const QString &path, const QString &key, const QVariantList &values, qsizetype most) {
  const qsizetype count = values.size();
  most = std::min(most, count);
  if (path.isEmpty() || most <= 0)
    return 0;
  MappedList file(path);
  QByteArrayView head;
  if (!arrayHead(file, key, &head))
    return 0;
  // The longest run first; each run's first element alone is made and compared before the rest.
  for (qsizetype n = most; n > 0; --n) {
    qsizetype at = 0;
    bool same = true;
    for (qsizetype i = count - n; i < count && same; ++i) {
      const QByteArray element = elementXml(values.at(i));
      same = !element.isEmpty() && at + 1 + element.size() <= head.size() && head.at(at) == '\n' &&
             head.sliced(at + 1, element.size()) == QByteArrayView(element);
      at += 1 + element.size();
    }
    if (same)
      return n;
  }
  return 0;
}

qint64 headLooksForTesting() {
  return g_headLooks.load();
}

} // namespace ListFile
