#include "ListFileInternal.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QMessageAuthenticationCode>
#include <ctime>
#include <sys/random.h>

namespace {

using namespace ListFileInternal;

constexpr qsizetype kKeyBytes = 32;
// The first bytes of the keyed sum that seal a line: 128 bits, in hexadecimal.
constexpr qsizetype kSealBytes = 16;

// Reads the key file `name`: this user's own regular file, which no one else may read or write,
// of kKeyBytes. Empty for anything else.
QByteArray readKey(const QByteArray &name) {
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return {};
  struct stat st {};
  char key[kKeyBytes + 1];
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
                  st.st_size == kKeyBytes && ::pread(fd, key, sizeof key, 0) == ssize_t(kKeyBytes);
  ::close(fd);
  return ok ? QByteArray(key, kKeyBytes) : QByteArray();
}

// Makes the key file: written whole under a name of its own, synced, then linked into place, so
// that two writers making it at once both use the one that is there.
void makeKey(const QByteArray &name) {
  char key[kKeyBytes];
  if (::getrandom(key, sizeof key, 0) != ssize_t(sizeof key))
    return;
  char tag[8];
  if (::getrandom(tag, sizeof tag, 0) != ssize_t(sizeof tag))
    return;
  const QByteArray temporary = name + ".new-" + QByteArray(tag, sizeof tag).toHex();
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return;
  const bool written =
      ::fchmod(fd, 0600) == 0 && ::write(fd, key, sizeof key) == ssize_t(sizeof key) && ::fsync(fd) == 0;
  ::close(fd);
  if (written && ::link(temporary.constData(), name.constData()) == 0) {
    // The name too must outlive a power loss: the words sealed with it are for just that.
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? name.left(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  ::unlink(temporary.constData());
}

// The secret that seals the lock file's lines of the list at `path`: random bytes in
// "<list>.key", which only this user may read. A writer makes it when it is missing. Empty when
// there is none, or the file there is not such a file: then no line is written or taken.
QByteArray listKey(const QString &path, bool make) {
  const QByteArray name = QFile::encodeName(path + QStringLiteral(".key"));
  QByteArray key = readKey(name);
  if (key.isEmpty() && make && errno == ENOENT) {
    makeKey(name);
    key = readKey(name);
  }
  return key;
}

QByteArray seal(const QByteArray &key, QByteArrayView line) {
  return QMessageAuthenticationCode::hash(line.toByteArray(), key, QCryptographicHash::Sha256)
      .first(kSealBytes)
      .toHex();
}

// The lock file's lines end in a sum of the rest keyed with the list's own secret: a line cut
// short by a crash is never taken for a record, nor is one that this program did not write for
// this list (another program's, a lock file copied beside another list, one written by hand).
// Empty when the list has no key to be had.
QByteArray sealedLine(const QString &path, const QByteArray &line) {
  const QByteArray key = listKey(path, true);
  if (key.isEmpty())
    return {};
  return line + " k" + seal(key, line) + '\n';
}

// The fields of a sealed line whose sum holds; false for any other text.
bool sealedFields(const QString &path, const QByteArray &text, QList<QByteArray> *fields) {
  if (!text.endsWith('\n'))
    return false;
  const QByteArray line = text.chopped(1);
  const qsizetype sum = line.lastIndexOf(' ');
  if (sum < 0 || line.size() - sum - 2 != 2 * kSealBytes || line.at(sum + 1) != 'k')
    return false;
  const QByteArray key = listKey(path, false);
  if (key.isEmpty() || line.sliced(sum + 2) != seal(key, QByteArrayView(line).first(sum)))
    return false;
  *fields = line.first(sum).split(' ');
  return true;
}

QByteArray prependLine(const QString &path, const ListFile::Prepended &p) {
  const bool placed = p.place > 0 && p.at >= 0;
  QByteArray line = QByteArray(placed ? kPlacedTag : kPrependTag);
  for (qint64 v : {p.before.size, p.before.mtimeNs, qint64(p.before.inode), p.after.size, p.after.mtimeNs,
                   qint64(p.after.inode), p.at, p.length, p.start, p.roomEnd})
    line += ' ' + QByteArray::number(v);
  line += ' ' + p.key.toUtf8().toHex();
  if (placed)
    line += ' ' + QByteArray::number(p.place);
  return sealedLine(path, line);
}

// Whether `at` lies within a file of `size` bytes (or is -1: none), and `length` bytes from it
// too; asked before any sum of them is made.
bool within(qint64 at, qint64 length, qint64 size) {
  return size >= -1 && size <= SafeFile::kListMaxReadBytes * 2 && length >= 0 && length <= std::max<qint64>(size, 0) &&
         (at == -1 || (at >= 0 && at <= size - length));
}

bool parsePrependLine(const QString &path, const QByteArray &text, ListFile::Prepended *p) {
  QList<QByteArray> f;
  if (!sealedFields(path, text, &f))
    return false;
  const bool old = f.size() == 10 && f.at(0) == kOldPrependTag;
  const bool placed = f.size() == 13 && f.at(0) == kPlacedTag;
  if (!old && !placed && (f.size() != 12 || f.at(0) != kPrependTag))
    return false;
  const int numbers = old ? 8 : 10;
  qint64 v[10];
  for (int i = 0; i < numbers; ++i) {
    bool ok = false;
    v[i] = f.at(i + 1).toLongLong(&ok);
    if (!ok)
      return false;
  }
  // Every offset within the file it names, before anyone adds them up.
  if (!within(-1, 0, v[0]) || !within(v[6], v[7], v[3]) || !within(old ? v[6] : v[8], 0, v[3]) ||
      !within(old ? -1 : v[9], 0, v[3]))
    return false;
  p->before = {v[0], v[1], quint64(v[2])};
  p->after = {v[3], v[4], quint64(v[5])};
  p->at = v[6];
  p->length = v[7];
  p->start = old ? v[6] : v[8];
  p->roomEnd = old ? -1 : v[9];
  p->key = QString::fromUtf8(QByteArray::fromHex(f.at(numbers + 1)));
  p->place = 0;
  if (placed) {
    bool ok = false;
    p->place = f.at(12).toLongLong(&ok);
    if (!ok || p->place <= 0 || p->place > v[3])
      return false;
  }
  return true;
}

} // namespace

namespace ListFileInternal {

quint64 fnv1a(QByteArrayView bytes) {
  quint64 h = 14695981039346656037ull;
  for (char c : bytes) {
    h ^= quint64(uchar(c));
    h *= 1099511628211ull;
  }
  return h;
}

void clearRecord(int lockFd) {
  if (lockFd < 0)
    return;
  [[maybe_unused]] const int cut = ::ftruncate(lockFd, 0);
}

// Under the lock: what the last write did, or nothing (an empty lock file). Every write through
// this module is recorded, a prepend with where its bytes went, any other write with `at` -1: a
// file that still has the identity recorded is one this module wrote and nobody changed since.
void recordWrite(const QString &path, int lockFd, const ListFile::Prepended *p) {
  if (lockFd < 0)
    return;
  const QByteArray line = p ? prependLine(path, *p) : QByteArray();
  if (!line.isEmpty() && ::pwrite(lockFd, line.constData(), size_t(line.size()), 0) != line.size()) {
    [[maybe_unused]] const int cleared = ::ftruncate(lockFd, 0);
    return;
  }
  [[maybe_unused]] const int cut = ::ftruncate(lockFd, line.size());
}

// The same for a write that put no element in front: the file as it is now. `room`, when given,
// is a record whose array and room the write left where they were (elements changed in place).
void recordPlainWrite(int lockFd, const QString &path, const ListFile::Prepended *room) {
  ListFile::Prepended p;
  if (room) {
    p.key = room->key;
    p.start = room->start;
    p.roomEnd = room->roomEnd;
  }
  p.after = ListFile::identityOf(path);
  recordWrite(path, lockFd, p.after.size >= 0 ? &p : nullptr);
}

QByteArray pendingLine(const QString &path, const Pending &p) {
  QByteArray line = QByteArray(kPendingTag);
  for (qint64 v : {qint64(p.inode), p.size, p.at, p.length, qint64(p.sum)})
    line += ' ' + QByteArray::number(v);
  line += ' ' + p.bytes.toHex();
  return sealedLine(path, line);
}

bool parsePendingLine(const QString &path, const QByteArray &text, Pending *p) {
  if (!text.startsWith(kPendingTag))
    return false;
  QList<QByteArray> f;
  if (!sealedFields(path, text, &f) || f.size() != 7 || f.at(0) != kPendingTag)
    return false;
  qint64 v[5];
  for (int i = 0; i < 5; ++i) {
    bool ok = false;
    v[i] = f.at(i + 1).toLongLong(&ok);
    if (!ok)
      return false;
  }
  *p = {quint64(v[0]), v[1], v[2], v[3], quint64(v[4]), QByteArray::fromHex(f.at(6))};
  return p->length > 0 && p->length <= kMostInPlace && within(p->at, p->length, p->size) && p->at >= 0 &&
         p->bytes.size() == p->length && f.at(6).size() == 2 * p->length && fnv1a(p->bytes) == p->sum;
}

// The lock file's line as it lies, read with or without the lock.
QByteArray lockLine(int lockFd) {
  if (lockFd < 0)
    return {};
  // Mostly one short line; a word of spans written in place may run to a few megabytes.
  QByteArray text;
  constexpr qsizetype kPiece = 64 * 1024;
  while (text.size() <= kMostInWord) {
    const qsizetype had = text.size();
    text.resize(had + kPiece);
    const ssize_t n = ::pread(lockFd, text.data() + had, size_t(kPiece), off_t(had));
    if (n < 0 && errno == EINTR) {
      text.resize(had);
      continue;
    }
    text.resize(had + std::max<qsizetype>(0, qsizetype(n)));
    if (n < kPiece)
      break;
  }
  return text;
}
// Writes each span's bytes at its offset of the open file, moves the file's time on past
// `mtimeNs` and syncs it. The file keeps its length and every other byte: a reader meets the old
// text or the new in each span, never a shorter file.
bool writeSpansInPlace(int fd, const QList<QPair<qsizetype, QByteArray>> &spans, qint64 mtimeNs) {
  for (const auto &[at, text] : spans) {
    for (qsizetype done = 0; done < text.size();) {
      const ssize_t n = ::pwrite(fd, text.constData() + done, size_t(text.size() - done), off_t(at + done));
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        qWarning() << "list file: a change could not be written in place:" << std::strerror(errno);
        return false;
      }
      done += n;
    }
  }
  // The time always moves on: two changes within one tick of the file system's clock would
  // leave the file's identity as it was, and a reader that knows the file by it would take
  // the second for no change.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  qint64 ns = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
  ns = std::max(ns, mtimeNs + 1);
  const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000), long(ns % 1000000000)}};
  if (::futimens(fd, times) != 0 || ::fdatasync(fd) != 0) {
    qWarning() << "list file: a change written in place could not be synced:" << std::strerror(errno);
    return false;
  }
  return true;
}

// Under the lock: an element a writer began to write into the file where it lies and did not
// finish (killed, the power gone) is blanked when its bytes are not whole, so the list reads as
// before it; a whole one stays. The arrival it carried is still in its writer's queue.
void settlePending(const QString &path, int lockFd) {
  Pending p;
  if (!parsePendingLine(path, lockLine(lockFd), &p))
    return;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || quint64(st.st_ino) != p.inode || qint64(st.st_size) != p.size) {
    if (fd >= 0)
      ::close(fd);
    clearRecord(lockFd);
    return;
  }
  QByteArray bytes(qsizetype(p.length), Qt::Uninitialized);
  const bool read = ::pread(fd, bytes.data(), size_t(p.length), off_t(p.at)) == p.length;
  // Torn: each byte the element's own or the room's blank it was written over, and not all of
  // them either. Anything else there (another element, text the word never named) is no write of
  // this word's and is never blanked.
  bool torn = read && bytes != p.bytes;
  bool blank = true;
  for (qsizetype i = 0; torn && i < bytes.size(); ++i) {
    torn = bytes.at(i) == p.bytes.at(i) || bytes.at(i) == ' ';
    blank = blank && bytes.at(i) == ' ';
  }
  if (torn && !blank) {
    qWarning().noquote() << "list file" << path << "holds an element cut short at" << p.at << "- blanked";
    writeSpansInPlace(fd, {{qsizetype(p.at), QByteArray(qsizetype(p.length), ' ')}},
                      qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
  } else if (read && !torn && bytes != p.bytes) {
    qWarning().noquote() << "list file" << path << "- the lock file named bytes at" << p.at
                         << "that are not the element it was written for; left as they are";
  }
  ::close(fd);
  recordPlainWrite(lockFd, path);
}

// What the lock file says the last write through this module left, read under the lock.
bool recordedWrite(const QString &path, int lockFd, ListFile::Prepended *out) {
  const QByteArray line = lockLine(lockFd);
  return !line.isEmpty() && parsePrependLine(path, line, out);
}

QByteArray spansLine(const QString &path, const ListFile::Identity &file,
                     const QList<QPair<qsizetype, QByteArray>> &spans) {
  QByteArray line = QByteArray(kSpansTag) + ' ' + QByteArray::number(file.inode) + ' ' + QByteArray::number(file.size);
  for (const auto &[at, bytes] : spans) {
    line += ' ' + QByteArray::number(at) + ':';
    // A blanked element is said by its length alone.
    if (!bytes.isEmpty() && std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' '; }))
      line += 'b' + QByteArray::number(bytes.size());
    else
      line += bytes.toHex();
    if (line.size() > kMostInWord)
      return {};
  }
  return sealedLine(path, line);
}

bool parseSpansLine(const QString &path, const QByteArray &text, SpansWord *out) {
  if (!text.startsWith(kSpansTag))
    return false;
  QList<QByteArray> f;
  if (!sealedFields(path, text, &f) || f.size() < 3 || f.at(0) != kSpansTag)
    return false;
  bool ok1 = false, ok2 = false;
  out->inode = f.at(1).toULongLong(&ok1);
  out->size = f.at(2).toLongLong(&ok2);
  if (!ok1 || !ok2 || !within(-1, 0, out->size))
    return false;
  out->spans.clear();
  for (qsizetype i = 3; i < f.size(); ++i) {
    const QByteArray &field = f.at(i);
    const qsizetype colon = field.indexOf(':');
    bool ok = false;
    const qint64 at = colon > 0 ? field.left(colon).toLongLong(&ok) : -1;
    if (!ok || at < 0)
      return false;
    const QByteArray rest = field.mid(colon + 1);
    QByteArray bytes;
    if (rest.startsWith('b')) {
      const qint64 length = rest.mid(1).toLongLong(&ok);
      if (!ok || length <= 0 || length > out->size)
        return false;
      bytes = QByteArray(qsizetype(length), ' ');
    } else {
      bytes = QByteArray::fromHex(rest);
      if (bytes.size() * 2 != rest.size() || bytes.isEmpty())
        return false;
    }
    if (!within(at, bytes.size(), out->size))
      return false;
    out->spans.append({qsizetype(at), bytes});
  }
  return true;
}

bool writeSpansWithWord(const QString &path, int fd, int lockFd, const ListFile::Identity &file,
                        const QList<QPair<qsizetype, QByteArray>> &spans) {
  const QByteArray word = spansLine(path, file, spans);
  if (word.isEmpty())
    return false;
  // A medium that refuses writes (read-only, full), as tests make it: nothing is touched.
  if (const int fault = SafeFile::injectedWriteFault(word.size())) {
    qWarning() << "list file: a change could not be written in place:" << std::strerror(fault);
    return false;
  }
  if (::pwrite(lockFd, word.constData(), size_t(word.size()), 0) != word.size() ||
      ::ftruncate(lockFd, word.size()) != 0 || ::fdatasync(lockFd) != 0) {
    clearRecord(lockFd);
    return false;
  }
  return writeSpansInPlace(fd, spans, file.mtimeNs);
}

void settleSpans(const QString &path, int lockFd) {
  SpansWord word;
  if (!parseSpansLine(path, lockLine(lockFd), &word))
    return;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || quint64(st.st_ino) != word.inode || qint64(st.st_size) != word.size) {
    if (fd >= 0)
      ::close(fd);
    clearRecord(lockFd);
    return;
  }
  // Each span was to hold its bytes, every one of them a whole element or blanks: written again
  // whole, the file is as the writer meant it, whichever of them it had written.
  qWarning().noquote() << "list file" << path << "was changed in place by a writer cut short - finished";
  const bool done = writeSpansInPlace(fd, word.spans, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
  ::close(fd);
  if (done)
    recordPlainWrite(lockFd, path);
}

void settleWords(const QString &path, int lockFd) {
  settleSpans(path, lockFd);
  settlePending(path, lockFd);
}

bool hasWordToSettle(const QString &path, const QByteArray &line) {
  Pending pending;
  SpansWord spans;
  return parsePendingLine(path, line, &pending) || parseSpansLine(path, line, &spans);
}

} // namespace ListFileInternal

namespace ListFile {

namespace detail {
QByteArray sealedLockLine(const QString &path, const QByteArray &line) {
  return sealedLine(path, line);
}
} // namespace detail

bool lastPrepend(const QString &path, Prepended *out) {
  Prepended p;
  if (!lastInsert(path, &p) || p.place != 0)
    return false;
  *out = p;
  return true;
}

bool lastInsert(const QString &path, Prepended *out) {
  const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
  const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return false;
  char buffer[1024];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  ::close(fd);
  Prepended p;
  if (n <= 0 || !parsePrependLine(path, QByteArray(buffer, qsizetype(n)), &p) || p.at < 0 || p.length <= 0 ||
      !(identityOf(path) == p.after))
    return false;
  *out = p;
  return true;
}

} // namespace ListFile
