#pragma once

// What the list files' code shares between its files: the lock beside a list and the lines it
// keeps in its lock file (ListFileLock.cpp), reading a list (ListFileRead.cpp), putting elements
// in front (ListFilePrepend.cpp), and the changes written in place or whole (ListFile.cpp).
// Not for use outside ListFile.
#include "ListFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ListFileText.h"
#include "SafeFile.h"

namespace ListFileInternal {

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
  // Not had because another writer held it (not for want of a lock file).
  bool heldByOther() const { return !locked_ && openError_ == 0; }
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

// The record of a prepend, one line in the lock file: a tag, the identities before and after,
// where the bytes went and how many, where the array starts and its room ends, the key in
// hexadecimal, and a checksum of all that (a reader takes no lock and may meet a line half
// written). The first form (no start, no room) is still read: the bytes went in at the start.
constexpr char kPrependTag[] = "prepend2";
constexpr char kOldPrependTag[] = "prepend1";
// An element put at its place further into the array (insertOrdered): the same with its index.
constexpr char kPlacedTag[] = "placed1";
// The word left before an element is written into the room where the file lies: the file (inode
// and size), where and how many bytes, their checksum and the bytes themselves. Synced before the
// element is written: whoever finds it still there (the writer cut short) checks the bytes and
// blanks them only when they are that element torn (each byte its own or the room's blank); bytes
// that are anything else are not the writer's to blank, and stay.
constexpr char kPendingTag[] = "pending2";
// The word left before elements are changed or blanked where the file lies: the file (inode and
// size) and each span's offset and bytes (a blank span by its length). Synced before the spans
// are written: whoever finds it still there writes them all again, so the file ends as the
// writer meant it whatever was written when it was cut short.
constexpr char kSpansTag[] = "spans1";
// The longest such word: a change in place that needs more is written whole instead.
constexpr qsizetype kMostInWord = 4 * 1024 * 1024;

// An element written where the file lies stays within one page when it can: a cut write then
// leaves it whole or not there. The lock file's word tells one cut short from a whole one anyway.
constexpr qint64 kPage = 4096;
// The most written where the file lies at once (several arrivals filed together).
constexpr qint64 kMostInPlace = 1024 * 1024;
// The least blank room left behind an array's last element when elements are put at its end.
constexpr qint64 kEndRoom = 64 * 1024;
// The blank room left in front of an array whenever the file is copied anyway.
inline qint64 roomFor(qint64 fileSize) {
  return std::max<qint64>(64 * 1024, fileSize / 16);
}

quint64 fnv1a(QByteArrayView bytes);

// Under the lock: what the last write did, or nothing (an empty lock file). Every write through
// this module is recorded, a prepend with where its bytes went, any other write with `at` -1: a
// file that still has the identity recorded is one this module wrote and nobody changed since.
void recordWrite(const QString &path, int lockFd, const ListFile::Prepended *p);
// Under the lock: no record (an empty lock file).
void clearRecord(int lockFd);
// The same for a write that put no element in front: the file as it is now. `room`, when given,
// is a record whose array and room the write left where they were (elements changed in place).
void recordPlainWrite(int lockFd, const QString &path, const ListFile::Prepended *room = nullptr);

// An element about to be written into a file where it lies.
struct Pending {
  quint64 inode = 0;
  qint64 size = -1;
  qint64 at = -1;
  qint64 length = 0;
  quint64 sum = 0;
  QByteArray bytes; // what was to be written there
};

// The word for `p`; empty when the list has no key to seal it with.
QByteArray pendingLine(const QString &path, const Pending &p);
bool parsePendingLine(const QString &path, const QByteArray &text, Pending *p);
// The lock file's line as it lies, read with or without the lock.
QByteArray lockLine(int lockFd);
// Writes each span's bytes at its offset of the open file, moves the file's time on past
// `mtimeNs` and syncs it. The file keeps its length and every other byte: a reader meets the old
// text or the new in each span, never a shorter file.
bool writeSpansInPlace(int fd, const QList<QPair<qsizetype, QByteArray>> &spans, qint64 mtimeNs);
// Under the lock: an element a writer began to write into the file where it lies and did not
// finish (killed, the power gone) is blanked when its bytes are torn, so the list reads as before
// it; a whole one stays, and so do bytes that are not that element at all. The arrival it carried
// is still in its writer's queue.
void settlePending(const QString &path, int lockFd);
// What the lock file says the last write through this module left, read under the lock.
bool recordedWrite(const QString &path, int lockFd, ListFile::Prepended *out);

// The spans of a change written in place, as the lock file's word names them.
struct SpansWord {
  quint64 inode = 0;
  qint64 size = -1;
  QList<QPair<qsizetype, QByteArray>> spans;
};
// The word for `spans` of `file`; empty when it would be longer than kMostInWord, or the list has
// no key to seal it with.
QByteArray spansLine(const QString &path, const ListFile::Identity &file,
                     const QList<QPair<qsizetype, QByteArray>> &spans);
bool parseSpansLine(const QString &path, const QByteArray &text, SpansWord *out);
// Under the lock: the word left, synced, then the spans written into the open file `fd` where it
// lies. False, with the file as it was, when the word would be too long or cannot be left.
bool writeSpansWithWord(const QString &path, int fd, int lockFd, const ListFile::Identity &file,
                        const QList<QPair<qsizetype, QByteArray>> &spans);
// Under the lock: spans a writer cut short left are written again whole.
void settleSpans(const QString &path, int lockFd);
// Every word a writer cut short left (settleSpans, settlePending).
void settleWords(const QString &path, int lockFd);
// Whether a writer of the list holds `lock`; then every word a writer cut short is settled.
// Else `way` says Locked, and a caller that waited for it is told on the log.
bool heldForWriting(const QString &path, const FileLock &lock, int lockTimeoutMs, ListFile::PrependWay *way);
// Whether the lock file's line is a word a writer left before writing where the file lies.
bool hasWordToSettle(const QString &path, const QByteArray &line);

// Tells the report handler about a list that could not be read.
void report(const QString &path, ListFile::ReadState state, const QString &keptAs);
// `keptAs` gets where a list went that the parse set aside (one too costly to read, or one whose
// last read never ended), and is emptied otherwise.
ListFile::ReadState readBytes(const QString &path, QVariantMap *out, QString *keptAs,
                              const std::function<void(const QByteArray &)> &beforeParse = {});
const char *describe(ListFile::ReadState state);
bool setAside(const QString &path);

// The read-modify-write of update(), with the lock held by the caller.
bool updateLocked(const QString &path, const std::function<bool(QVariantMap &)> &change, ListFile::ReadState *state);
// Checks before the lock: a folder to write in, and a file (or nothing) in the list's place.
bool mayWrite(const QString &path);
// The text this module's writer puts before the root dictionary: the XML declaration, the
// document type and the <plist> start tag, each on its own line.
const QByteArray &writtenPrologue();
// The text of `values` as they stand in an array, one after the other: empty when one has none.
QByteArray elementsXml(const QVariantList &values);

// A list file where it lies: mapped for reading (a large list is not read into memory to change
// a few of its elements), and, when it may be, changed in place a few bytes at a time.
class MappedList {
public:
  explicit MappedList(const QString &path) : path_(path) {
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
  // For a walk over the text: the pages it has passed are let go of as it goes (they stay in the
  // page cache, and a later look at them maps them again), so the process never holds the whole
  // file resident because it was walked once. Each walk keeps its own mark.
  ListFileText::TextWalked walker() const {
    return [this, from = size_t(0)](qsizetype at) mutable {
      if (!map_ || at <= 0)
        return;
      const size_t page = size_t(::sysconf(_SC_PAGESIZE));
      const size_t to = std::min(size_t(at), size_) / page * page;
      if (to > from)
        ::madvise(static_cast<char *>(map_) + from, to - from, MADV_DONTNEED);
      from = std::max(from, to);
    };
  }

  // Writes each span's bytes at its offset, moves the file's time on and syncs it. The file
  // keeps its length and every other byte: a reader meets the old text or the new in each
  // span, never a shorter file.
  bool writeInPlace(const QList<QPair<qsizetype, QByteArray>> &spans) {
    return writeSpansInPlace(fd_, spans, identity_.mtimeNs);
  }
  // The same with the lock file's word left first (writeSpansWithWord).
  bool writeInPlaceWithWord(int lockFd, const QList<QPair<qsizetype, QByteArray>> &spans) {
    return writeSpansWithWord(path_, fd_, lockFd, identity_, spans);
  }
  int fd() const { return fd_; }

private:
  QString path_;
  int fd_ = -1;
  bool writable_ = false;
  void *map_ = nullptr;
  size_t size_ = 0;
  QByteArray bytes_;
  ListFile::Identity identity_;
};

} // namespace ListFileInternal
