// Lists read from their files, guarded: a mark beside a list while it parses, so that a list
// whose read never ended is set aside by the next read instead of read again.
#include "Plist.h"
#include "PlistList.h"
#include "SafeFile.h"

#include <QDebug>
#include <QFile>
#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What names a file as it lies: every writer of a list replaces it whole, so another inode, size
// or time is another file.
QByteArray identityOf(const QByteArray &path) {
  struct stat st {};
  if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return {};
  return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' ' +
         QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
         QByteArray::number(qint64(st.st_mtim.tv_nsec)) + '\n';
}

// The mark beside a list while it is parsed. Each reader holds a shared lock on it; one that can
// have it exclusively is alone, so an unlocked mark is one that a read cut off left.
class ReadMark {
public:
  explicit ReadMark(const QByteArray &list) : path_(list + ".reading") {}
  ReadMark(const ReadMark &) = delete;
  ReadMark &operator=(const ReadMark &) = delete;
  ~ReadMark() { done(); }

  // Whether a read of the file named `identity` began and never ended; the mark goes then.
  bool leftByACutRead(const QByteArray &identity) const {
    const int fd = ::open(path_.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return false;
    bool cut = false;
    // Held by a reader now: that read is not over, whatever the mark says.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      char named[128];
      const ssize_t n = ::pread(fd, named, sizeof named, 0);
      cut = n > 0 && QByteArrayView(named, n) == identity;
      if (cut)
        ::unlink(path_.constData());
    }
    ::close(fd);
    return cut;
  }

  // Names the file being parsed; nothing when the folder takes no mark (the read goes on).
  void begin(const QByteArray &identity) {
    for (int attempt = 0; attempt < 3 && fd_ < 0; ++attempt) {
      fd_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
      if (fd_ < 0)
        return;
      struct stat held {
      }, named{};
      // The last reader of another moment may have removed the mark between the open and the lock.
      if (::flock(fd_, LOCK_SH) != 0 || ::fstat(fd_, &held) != 0 || !S_ISREG(held.st_mode) ||
          ::stat(path_.constData(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev) {
        ::close(fd_);
        fd_ = -1;
      }
    }
    if (fd_ >= 0 && (::pwrite(fd_, identity.constData(), size_t(identity.size()), 0) != identity.size() ||
                     ::ftruncate(fd_, identity.size()) != 0)) {
      ::close(fd_);
      fd_ = -1;
    }
  }

  // The read ended: the last reader removes the mark.
  void done() {
    if (fd_ < 0)
      return;
    struct stat held {
    }, named{};
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd_, &held) == 0 && ::stat(path_.constData(), &named) == 0 &&
        named.st_ino == held.st_ino && named.st_dev == held.st_dev)
      ::unlink(path_.constData());
    ::close(fd_);
    fd_ = -1;
  }

private:
  QByteArray path_;
  int fd_ = -1;
};

// Tests stop a read in the middle of its parse, as a crash would.
std::atomic<void (*)()> g_whileParsing{nullptr};

} // namespace

namespace Plist {

namespace detail {
void setWhileParsingList(void (*hook)()) {
  g_whileParsing.store(hook);
}
} // namespace detail

bool fromListFile(const QString &path, QByteArray &&bytes, QVariant *out, QString *keptAs) {
  *out = QVariant();
  keptAs->clear();
  QByteArray held = std::move(bytes);
  bytes = QByteArray();
  const QByteArray name = QFile::encodeName(path);
  const QByteArray identity = identityOf(name);
  ReadMark mark(name);
  const char *why = nullptr;
  Parsed parsed = Parsed::Malformed;
  if (!identity.isEmpty() && mark.leftByACutRead(identity)) {
    why = "its last read never ended";
  } else {
    if (!identity.isEmpty())
      mark.begin(identity);
    if (auto whileParsing = g_whileParsing.load())
      whileParsing();
    parsed = parseData(std::move(held), out);
    mark.done();
    if (parsed == Parsed::TooCostly)
      why = "it would take more memory than a list of its size may";
  }
  if (!why)
    return parsed == Parsed::Read;
  qWarning().noquote() << "list" << path << "is not read:" << why;
  // Kept for the user, out of the way of every later read.
  SafeFile::setAside(path, keptAs);
  return false;
}

ListRead readList(const QString &path, QVariant *out, QString *keptAs) {
  *out = QVariant();
  QString aside;
  if (!keptAs)
    keptAs = &aside;
  keptAs->clear();
  QByteArray bytes;
  switch (SafeFile::readRegular(path, &bytes, SafeFile::kListMaxReadBytes)) {
  case SafeFile::ReadResult::Read:
    return fromListFile(path, std::move(bytes), out, keptAs) ? ListRead::Read : ListRead::Damaged;
  case SafeFile::ReadResult::Missing:
    return ListRead::Missing;
  case SafeFile::ReadResult::TooLarge:
    return ListRead::TooLarge;
  case SafeFile::ReadResult::NotAFile:
  case SafeFile::ReadResult::Failed:
    break;
  }
  return ListRead::Unreadable;
}

} // namespace Plist
