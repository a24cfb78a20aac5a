#include "ListFile.h"

#include "ListFileText.h"
#include "Plist.h"
#include "PlistList.h"
#include "SafeFile.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ListFileText;

namespace {

QMutex g_setAsideLock;
QString g_lastSetAside;

// An exclusive advisory lock on "<path>.lock", released when the object goes.
class FileLock {
public:
  FileLock(const QString &path, int timeoutMs) {
    const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
    fd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      openError_ = errno;
      return;
    }
    QElapsedTimer waited;
    waited.start();
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= timeoutMs) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      QThread::msleep(2);
    }
    locked_ = true;
  }
  ~FileLock() {
    if (fd_ >= 0) {
      if (locked_)
        ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;
  bool locked() const { return locked_; }
  int fd() const { return fd_; }
  // Why the lock was not taken, for the log: the lock file could not be opened (a folder this
  // user may not write, say), or another writer holds it.
  QString whyNot() const {
    return openError_ ? QStringLiteral("its lock file cannot be opened (%1)")
                            .arg(QString::fromLocal8Bit(std::strerror(openError_)))
                      : QStringLiteral("it is locked by another writer");
  }

private:
  int fd_ = -1;
  int openError_ = 0;
  bool locked_ = false;
};

ListFile::ReportHandler g_reportHandler;

// The record of a prepend, one line in the lock file: a tag, the identities before and after,
// where the bytes went and how many, where the array starts and its room ends, the key in
// hexadecimal, and a checksum of all that (a reader takes no lock and may meet a line half
// written). The first form (no start, no room) is still read: the bytes went in at the start.
constexpr char kPrependTag[] = "prepend2";
constexpr char kOldPrependTag[] = "prepend1";
// The word left before an element is written into the room where the file lies: the file (inode
// and size), where and how many bytes, and their checksum. Synced before the element is written:
// whoever finds it still there (the writer cut short) checks the bytes and blanks them if they
// are not whole.
constexpr char kPendingTag[] = "pending1";

// An element written where the file lies stays within one page when it can: a cut write then
// leaves it whole or not there. The lock file's word tells one cut short from a whole one anyway.
constexpr qint64 kPage = 4096;
// The most written where the file lies at once (several arrivals filed together).
constexpr qint64 kMostInPlace = 1024 * 1024;
// The blank room left in front of an array whenever the file is copied anyway.
qint64 roomFor(qint64 fileSize) {
  return std::max<qint64>(64 * 1024, fileSize / 16);
}

quint64 fnv1a(QByteArrayView bytes) {
  quint64 h = 14695981039346656037ull;
  for (char c : bytes) {
    h ^= quint64(uchar(c));
    h *= 1099511628211ull;
  }
  return h;
}

// The lock file's lines end in a checksum of the rest, so that a line cut short by a crash is
// never taken for a record.
QByteArray sealedLine(const QByteArray &line) {
  return line + ' ' + QByteArray::number(fnv1a(line)) + '\n';
}

// The fields of a sealed line whose checksum holds; false for any other text.
bool sealedFields(const QByteArray &text, QList<QByteArray> *fields) {
  if (!text.endsWith('\n'))
    return false;
  const QByteArray line = text.chopped(1);
  const qsizetype sum = line.lastIndexOf(' ');
  if (sum < 0 || line.mid(sum + 1) != QByteArray::number(fnv1a(QByteArrayView(line).first(sum))))
    return false;
  *fields = line.first(sum).split(' ');
  return true;
}

QByteArray prependLine(const ListFile::Prepended &p) {
  QByteArray line = QByteArray(kPrependTag);
  for (qint64 v : {p.before.size, p.before.mtimeNs, qint64(p.before.inode), p.after.size, p.after.mtimeNs,
                   qint64(p.after.inode), p.at, p.length, p.start, p.roomEnd})
    line += ' ' + QByteArray::number(v);
  line += ' ' + p.key.toUtf8().toHex();
  return sealedLine(line);
}

bool parsePrependLine(const QByteArray &text, ListFile::Prepended *p) {
  QList<QByteArray> f;
  if (!sealedFields(text, &f))
    return false;
  const bool old = f.size() == 10 && f.at(0) == kOldPrependTag;
  if (!old && (f.size() != 12 || f.at(0) != kPrependTag))
    return false;
  const int numbers = old ? 8 : 10;
  qint64 v[10];
  for (int i = 0; i < numbers; ++i) {
    bool ok = false;
    v[i] = f.at(i + 1).toLongLong(&ok);
    if (!ok)
      return false;
  }
  p->before = {v[0], v[1], quint64(v[2])};
  p->after = {v[3], v[4], quint64(v[5])};
  p->at = v[6];
  p->length = v[7];
  p->start = old ? v[6] : v[8];
  p->roomEnd = old ? -1 : v[9];
  p->key = QString::fromUtf8(QByteArray::fromHex(f.at(numbers + 1)));
  return true;
}

// Under the lock: what the last write did, or nothing (an empty lock file). Every write through
// this module is recorded, a prepend with where its bytes went, any other write with `at` -1: a
// file that still has the identity recorded is one this module wrote and nobody changed since.
void recordWrite(int lockFd, const ListFile::Prepended *p) {
  if (lockFd < 0)
    return;
  const QByteArray line = p ? prependLine(*p) : QByteArray();
  if (!line.isEmpty() && ::pwrite(lockFd, line.constData(), size_t(line.size()), 0) != line.size()) {
    [[maybe_unused]] const int cleared = ::ftruncate(lockFd, 0);
    return;
  }
  [[maybe_unused]] const int cut = ::ftruncate(lockFd, line.size());
}

// The same for a write that put no element in front: the file as it is now. `room`, when given,
// is a record whose array and room the write left where they were (elements changed in place).
void recordPlainWrite(int lockFd, const QString &path, const ListFile::Prepended *room = nullptr) {
  ListFile::Prepended p;
  if (room) {
    p.key = room->key;
    p.start = room->start;
    p.roomEnd = room->roomEnd;
  }
  p.after = ListFile::identityOf(path);
  recordWrite(lockFd, p.after.size >= 0 ? &p : nullptr);
}

// An element about to be written into a file where it lies.
struct Pending {
  quint64 inode = 0;
  qint64 size = -1;
  qint64 at = -1;
  qint64 length = 0;
  quint64 sum = 0;
};

QByteArray pendingLine(const Pending &p) {
  QByteArray line = QByteArray(kPendingTag);
  for (qint64 v : {qint64(p.inode), p.size, p.at, p.length, qint64(p.sum)})
    line += ' ' + QByteArray::number(v);
  return sealedLine(line);
}

bool parsePendingLine(const QByteArray &text, Pending *p) {
  QList<QByteArray> f;
  if (!sealedFields(text, &f) || f.size() != 6 || f.at(0) != kPendingTag)
    return false;
  qint64 v[5];
  for (int i = 0; i < 5; ++i) {
    bool ok = false;
    v[i] = f.at(i + 1).toLongLong(&ok);
    if (!ok)
      return false;
  }
  *p = {quint64(v[0]), v[1], v[2], v[3], quint64(v[4])};
  return p->at >= 0 && p->length > 0 && p->length <= kMostInPlace;
}

// The lock file's line as it lies, read with or without the lock.
QByteArray lockLine(int lockFd) {
  char buffer[1024];
  const ssize_t n = lockFd < 0 ? -1 : ::pread(lockFd, buffer, sizeof buffer, 0);
  return n > 0 ? QByteArray(buffer, qsizetype(n)) : QByteArray();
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
  if (!parsePendingLine(lockLine(lockFd), &p))
    return;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || quint64(st.st_ino) != p.inode || qint64(st.st_size) != p.size ||
      p.at + p.length > p.size) {
    if (fd >= 0)
      ::close(fd);
    recordWrite(lockFd, nullptr);
    return;
  }
  QByteArray bytes(qsizetype(p.length), Qt::Uninitialized);
  const bool whole = ::pread(fd, bytes.data(), size_t(p.length), off_t(p.at)) == p.length && fnv1a(bytes) == p.sum;
  if (!whole) {
    qWarning().noquote() << "list file" << path << "holds an element cut short at" << p.at << "- blanked";
    writeSpansInPlace(fd, {{qsizetype(p.at), QByteArray(qsizetype(p.length), ' ')}},
                      qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
  }
  ::close(fd);
  recordPlainWrite(lockFd, path);
}

// What the lock file says the last write through this module left, read under the lock.
bool recordedWrite(int lockFd, ListFile::Prepended *out) {
  const QByteArray line = lockLine(lockFd);
  return !line.isEmpty() && parsePrependLine(line, out);
}

void report(const QString &path, ListFile::ReadState state, const QString &keptAs) {
  ListFile::ReportHandler handler;
  {
    QMutexLocker locker(&g_setAsideLock);
    handler = g_reportHandler;
  }
  if (handler)
    handler(path, state, keptAs);
}

void noteSetAside(const QString &path, const QString &target);

// `keptAs` gets where a list went that the parse set aside (one too costly to read, or one whose
// last read never ended), and is emptied otherwise.
ListFile::ReadState readBytes(const QString &path, QVariantMap *out, QString *keptAs,
                              const std::function<void(const QByteArray &)> &beforeParse = {}) {
  out->clear();
  keptAs->clear();
  QByteArray bytes;
  switch (SafeFile::readRegular(path, &bytes, SafeFile::kListMaxReadBytes)) {
  case SafeFile::ReadResult::Read:
    break;
  case SafeFile::ReadResult::Missing:
    return ListFile::ReadState::Missing;
  case SafeFile::ReadResult::TooLarge:
    return ListFile::ReadState::TooLarge;
  case SafeFile::ReadResult::Failed:
    return ListFile::ReadState::Unreadable;
  case SafeFile::ReadResult::NotAFile:
    return ListFile::ReadState::Damaged;
  }
  if (beforeParse)
    beforeParse(bytes);
  QVariant root;
  // The bytes go as soon as the parser is done with them: the values are what stays.
  const bool parsed = Plist::fromListFile(path, std::move(bytes), &root, keptAs);
  if (!keptAs->isEmpty())
    noteSetAside(path, *keptAs);
  if (!parsed || root.typeId() != QMetaType::QVariantMap)
    return ListFile::ReadState::Damaged;
  *out = root.toMap();
  return ListFile::ReadState::Read;
}

const char *describe(ListFile::ReadState state) {
  switch (state) {
  case ListFile::ReadState::TooLarge:
    return "is too large to read; left as it is";
  case ListFile::ReadState::Unreadable:
    return "cannot be opened or read; left as it is";
  default:
    return "is damaged; its boxes read empty";
  }
}

void noteSetAside(const QString &path, const QString &target) {
  {
    QMutexLocker locker(&g_setAsideLock);
    g_lastSetAside = target;
  }
  report(path, ListFile::ReadState::Damaged, target);
}

bool setAside(const QString &path) {
  QString target;
  if (!SafeFile::setAside(path, &target))
    return false;
  noteSetAside(path, target);
  return true;
}

} // namespace

namespace ListFile {

ReadState read(const QString &path, QVariantMap *out) {
  return read(path, out, {});
}

ReadState read(const QString &path, QVariantMap *out, const std::function<void(const QByteArray &)> &beforeParse) {
  QString keptAs;
  // An element being written into the room in front of an array (or one whose writer was cut
  // short) is waited for, or settled, before the list is read.
  const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
  const int lockFd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  Pending pending;
  const bool written = lockFd >= 0 && parsePendingLine(lockLine(lockFd), &pending);
  if (lockFd >= 0)
    ::close(lockFd);
  if (written) {
    FileLock lock(path, 5000);
    if (lock.locked())
      settlePending(path, lock.fd());
  }
  ReadState state = readBytes(path, out, &keptAs, beforeParse);
  if (state == ReadState::Damaged && keptAs.isEmpty()) {
    // Read while an element was written into it where it lies: read again once the writer is done.
    FileLock lock(path, 5000);
    if (lock.locked()) {
      settlePending(path, lock.fd());
      state = readBytes(path, out, &keptAs, beforeParse);
    }
  }
  // A list the read set aside was told of then.
  if (isUnread(state) && keptAs.isEmpty()) {
    qWarning().noquote() << "list file" << path << describe(state);
    report(path, state, QString());
  }
  return state;
}

namespace {

// The read-modify-write of update(), with the lock held by the caller.
bool updateLocked(const QString &path, const std::function<bool(QVariantMap &)> &change, ReadState *state) {
  QVariantMap dict;
  QString keptAs;
  const ReadState read = readBytes(path, &dict, &keptAs);
  if (state)
    *state = read;
  if (read == ReadState::TooLarge || read == ReadState::Unreadable) {
    // Messages the program cannot read now are still messages: never replaced by fewer.
    qWarning().noquote() << "list file" << path << describe(read) << "- not written";
    report(path, read, QString());
    return false;
  }
  if (read == ReadState::Damaged) {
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

// A list file where it lies: mapped for reading (a large list is not read into memory to change
// a few of its elements), and, when it may be, changed in place a few bytes at a time.
class MappedList {
public:
  explicit MappedList(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    fd_ = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    writable_ = fd_ >= 0;
    if (fd_ < 0)
      fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        qint64(st.st_size) > SafeFile::kListMaxReadBytes)
      return;
    // A file with other names is changed only through a new file of its own.
    writable_ = writable_ && st.st_nlink == 1;
    identity_ = {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, quint64(st.st_ino)};
    void *map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED)
      return;
    map_ = map;
    size_ = size_t(st.st_size);
    bytes_ = QByteArray::fromRawData(static_cast<const char *>(map), qsizetype(st.st_size));
  }
  ~MappedList() { close(); }
  MappedList(const MappedList &) = delete;
  MappedList &operator=(const MappedList &) = delete;
  void close() {
    bytes_ = QByteArray();
    if (map_)
      ::munmap(map_, size_);
    map_ = nullptr;
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }
  bool ok() const { return map_ != nullptr; }
  bool writable() const { return writable_ && map_; }
  const QByteArray &bytes() const { return bytes_; }
  const ListFile::Identity &identity() const { return identity_; }

  // Writes each span's bytes at its offset, moves the file's time on and syncs it. The file
  // keeps its length and every other byte: a reader meets the old text or the new in each
  // span, never a shorter file.
  bool writeInPlace(const QList<QPair<qsizetype, QByteArray>> &spans) {
    return writeSpansInPlace(fd_, spans, identity_.mtimeNs);
  }

private:
  int fd_ = -1;
  bool writable_ = false;
  void *map_ = nullptr;
  size_t size_ = 0;
  QByteArray bytes_;
  ListFile::Identity identity_;
};

} // namespace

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
  settlePending(path, lock.fd());
  const bool written = updateLocked(path, change, state);
  if (written)
    recordPlainWrite(lock.fd(), path);
  return written;
}

namespace {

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
qsizetype headOfOurs(int fd, int lockFd, const QByteArray &key, ListFile::Identity *file, ListFile::Prepended *last,
                     QByteArray *head) {
  const QByteArray &prologue = writtenPrologue();
  if (prologue.isEmpty() || !recordedWrite(lockFd, last))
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
  if (recordedWrite(lockFd, &last) && last.key.toUtf8() == key && last.start > 0 && last.roomEnd >= last.start) {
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
    start = headOfOurs(fd, lockFd, key, &file, &last, &head);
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
  Pending pending{file.inode, file.size, at, length, fnv1a(text)};
  const QByteArray word = pendingLine(pending);
  if (::pwrite(lockFd, word.constData(), size_t(word.size()), 0) != word.size() ||
      ::ftruncate(lockFd, word.size()) != 0 || ::fdatasync(lockFd) != 0) {
    recordWrite(lockFd, nullptr);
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
  const qsizetype at = headOfOurs(fd, lockFd, key, &file, &last, &head);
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
  recordWrite(lockFd, nullptr);
  if (!SafeFile::writeAtomically(path, head.left(at) + QByteArray(qsizetype(room), ' ') + '\n' + element, fd,
                                 at + blanks))
    return finish(-1);
  return finish(1);
}

} // namespace

namespace {
// The text of `values` as they stand in an array, one after the other: empty when one has none.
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
} // namespace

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
  if (!lock.locked()) {
    // A caller that does not wait tries again, and says itself what it does meanwhile.
    if (lockTimeoutMs > 0)
      qWarning().noquote() << "list file" << path << "not written:" << lock.whyNot();
    if (way)
      *way = PrependWay::Locked;
    return false;
  }
  settlePending(path, lock.fd());
  const auto parsed = [&] {
    recordWrite(lock.fd(), nullptr);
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
  QByteArray bytes;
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
      recordWrite(lock.fd(), &done);
    }
    return taken != 0;
  };
  if (tryWay(PrependWay::InPlace,
             [&](Prepended *done) { return roomPrepend(path, lock.fd(), keyBytes, '\n' + element, done); }) ||
      tryWay(PrependWay::Copied,
             [&](Prepended *done) { return copyingPrepend(path, lock.fd(), keyBytes, element, done); }))
    return taken > 0;
  Prepended done;
  if (SafeFile::readRegular(path, &bytes, SafeFile::kListMaxReadBytes) != SafeFile::ReadResult::Read ||
      bytes.startsWith("bplist"))
    return parsed();
  bool emptyArray = false;
  qsizetype missingAt = -1;
  const qsizetype at = insertionPoint(bytes, keyBytes, &emptyArray, &missingAt);
  done.before = identityOf(path);
  if (at >= 0 && emptyArray) {
    bytes.replace(at, qsizetype(sizeof("<array/>") - 1), "<array>\n" + element + "\n</array>");
  } else if (at >= 0) {
    // Fresh room in front, in place of the old room's blanks.
    qsizetype blanks = 0;
    while (at + blanks < bytes.size() && bytes.at(at + blanks) == ' ')
      ++blanks;
    const qint64 room = roomFor(bytes.size());
    bytes.replace(at, blanks, QByteArray(qsizetype(room), ' ') + '\n' + element);
    done.key = key;
    done.start = at;
    done.at = at + room;
    done.roomEnd = done.at;
    done.length = element.size() + 1;
  } else if (missingAt >= 0) {
    bytes.insert(missingAt, "<key>" + keyBytes + "</key>\n<array>\n" + element + "\n</array>\n");
  } else {
    return parsed(); // not plainly one of ours: the parser decides, and sets a damaged file aside
  }
  // Forgotten first: a reader never takes the record for a file it does not describe.
  recordWrite(lock.fd(), nullptr);
  if (!SafeFile::writeAtomically(path, bytes))
    return false;
  if (way)
    *way = PrependWay::Inserted;
  // A reader that holds the file as it was takes the one element from here, not the whole text.
  done.after = identityOf(path);
  if (done.at < 0 || done.before.size < 0) {
    done.at = -1;
    done.length = 0;
  }
  recordWrite(lock.fd(), &done);
  return true;
}

bool replace(const QString &path, const QString &key, const QList<Replacement> &changes, Replaced *done,
             const Fitting &fitting, int lockTimeoutMs) {
  const auto compared = [&](const QVariant &element) { return fitting.compared ? fitting.compared(element) : element; };
  const auto writtenOf = [&](const QVariant &element, const QVariant &value) {
    return fitting.written ? fitting.written(element, value) : value;
  };
  Replaced result;
  const auto finish = [&](bool written) {
    if (done)
      *done = result;
    return written;
  };
  if (path.isEmpty() || key.isEmpty() || changes.isEmpty() || !mayWrite(path))
    return finish(false);
  FileLock lock(path, lockTimeoutMs);
  if (!lock.locked()) {
    qWarning().noquote() << "list file" << path << "not written:" << lock.whyNot();
    return finish(false);
  }
  settlePending(path, lock.fd());
  result.before = identityOf(path);
  if (fitting.mayChange && !fitting.mayChange(result.before)) {
    result.deferred = true;
    return finish(false);
  }
  const auto parsed = [&] {
    recordWrite(lock.fd(), nullptr);
    result.inPlace = false;
    result.growth.clear();
    const bool written = updateLocked(
        path,
        [&](QVariantMap &dict) {
          QVariantList list = dict.value(key).toList();
          const QList<qsizetype> at = findElements(changes, list.size(), true, [&](qsizetype i, const QVariant &was) {
            return compared(list.at(i)) == was;
          });
          result.found = 0;
          for (qsizetype c = 0; c < changes.size(); ++c) {
            if (at.at(c) < 0)
              continue;
            list[at.at(c)] = writtenOf(list.at(at.at(c)), changes.at(c).value);
            ++result.found;
          }
          if (result.found == 0)
            return false;
          dict.insert(key, list);
          return true;
        },
        nullptr);
    if (written)
      recordPlainWrite(lock.fd(), path);
    result.after = identityOf(path);
    return finish(written);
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
      recordedWrite(lock.fd(), &last) && last.after == file.identity() && bytes.startsWith(writtenPrologue());
  bool emptyArray = false;
  qsizetype missingAt = -1;
  const qsizetype start = insertionPoint(bytes, keyBytes, &emptyArray, &missingAt, ours);
  if (start < 0 || emptyArray)
    return parsed();
  qsizetype reach = 0;
  for (const Replacement &c : changes)
    reach = std::max(reach, c.at + kNearby + 1);
  QList<QPair<qsizetype, qsizetype>> ranges;
  if (!elementRanges(bytes, start, reach, &ranges))
    return parsed();
  QHash<qsizetype, QVariant> seen;
  const QList<qsizetype> at = findElements(changes, ranges.size(), false, [&](qsizetype i, const QVariant &was) {
    auto it = seen.find(i);
    if (it == seen.end()) {
      QVariant value;
      const auto [from, to] = ranges.at(i);
      if (!parseElement(QByteArrayView(bytes).sliced(from, to - from), &value))
        value = QVariant();
      it = seen.insert(i, value);
    }
    return it->isValid() && compared(*it) == was;
  });
  // Each element's new text, in the order of the text.
  QList<QPair<qsizetype, QByteArray>> edits;
  bool sameLength = true;
  for (qsizetype c = 0; c < changes.size(); ++c) {
    if (at.at(c) < 0)
      return parsed(); // not near its place: the whole array tells
    const QVariant old = seen.value(at.at(c));
    const QVariant written = writtenOf(old, changes.at(c).value);
    const auto [from, to] = ranges.at(at.at(c));
    const QByteArrayView was = QByteArrayView(bytes).sliced(from, to - from);
    // A field changed to a value of the same width (a read mark) keeps the element's length:
    // the file's own layout is kept, and only the bytes that differ are written.
    QByteArray element = inLayoutOf(was, elementXml(old), elementXml(written));
    if (element.size() != was.size()) {
      sameLength = false;
      element = elementXml(written);
    } else {
      QVariant check;
      if (!parseElement(element, &check) || check != written) {
        sameLength = false;
        element = elementXml(written);
      }
    }
    if (element.isEmpty())
      return parsed();
    edits.append({at.at(c), element});
  }
  std::sort(edits.begin(), edits.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  result.found = int(edits.size());
  result.inPlace = true;
  if (sameLength && file.writable()) {
    // Forgotten first: a reader never takes the record of a prepend for a file it does not describe.
    recordWrite(lock.fd(), nullptr);
    QList<QPair<qsizetype, QByteArray>> spans;
    for (const auto &[index, element] : edits) {
      const qsizetype from = ranges.at(index).first;
      const QByteArrayView was = QByteArrayView(bytes).sliced(from, element.size());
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
    if (!file.writeInPlace(spans))
      return finish(false);
    // The elements kept their lengths: every array and its room are where they were.
    recordPlainWrite(lock.fd(), path, ours ? &last : nullptr);
    result.after = identityOf(path);
    return finish(true);
  }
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
  recordWrite(lock.fd(), nullptr);
  if (!SafeFile::writeAtomically(path, out))
    return finish(false);
  recordPlainWrite(lock.fd(), path);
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

Identity identityOf(const QString &path) {
  Identity id;
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return id;
  id.size = qint64(st.st_size);
  id.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.inode = quint64(st.st_ino);
  return id;
}

bool lastPrepend(const QString &path, Prepended *out) {
  const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
  const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return false;
  char buffer[1024];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  ::close(fd);
  Prepended p;
  if (n <= 0 || !parsePrependLine(QByteArray(buffer, qsizetype(n)), &p) || p.at < 0 || p.length <= 0 ||
      !(identityOf(path) == p.after))
    return false;
  *out = p;
  return true;
}

bool startsWith(const QString &path, const QString &key, const QVariant &value) {
  return startsWithAll(path, key, QVariantList{value});
}

bool startsWithAll(const QString &path, const QString &key, const QVariantList &values) {
  const QByteArray element = elementsXml(values);
  if (path.isEmpty() || element.isEmpty())
    return false;
  MappedList file(path);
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
  return QByteArrayView(bytes).sliced(at).startsWith('\n' + element);
}

QString lastSetAsidePath() {
  QMutexLocker locker(&g_setAsideLock);
  return g_lastSetAside;
}

void setReportHandler(ReportHandler handler) {
  QMutexLocker locker(&g_setAsideLock);
  g_reportHandler = std::move(handler);
}

ReadState Cache::read(const QString &path, QVariantMap *out, bool *parsed) {
  if (parsed)
    *parsed = true;
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    entries_.remove(path);
    out->clear();
    return ReadState::Missing;
  }
  const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  auto it = entries_.find(path);
  if (it != entries_.end() && it->size == qint64(st.st_size) && it->mtimeNs == mtimeNs &&
      it->inode == quint64(st.st_ino)) {
    *out = it->dict;
    if (parsed)
      *parsed = false;
    return it->state;
  }
  Entry entry;
  entry.size = qint64(st.st_size);
  entry.mtimeNs = mtimeNs;
  entry.inode = quint64(st.st_ino);
  entry.state = ListFile::read(path, &entry.dict);
  *out = entry.dict;
  entries_.insert(path, entry);
  return entry.state;
}

} // namespace ListFile
