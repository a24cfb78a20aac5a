#include "AppendFile.h"

#include "SafeFile.h"

#include <QDebug>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AppendFile {

Result append(const QString &path, const QByteArray &entry, QByteArrayView separator, QByteArrayView first) {
  const QByteArray name = QFile::encodeName(path);
  // O_NONBLOCK keeps a FIFO at the path from stalling the open; O_NOFOLLOW refuses a link.
  const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    // A file another user left (the program once run as root) is not ours to add to either.
    if (errno == ELOOP || errno == ENXIO || errno == EISDIR || errno == EWOULDBLOCK || errno == EACCES ||
        errno == EPERM)
      return Result::NotAFile;
    qWarning().noquote() << "cannot open" << path << "to add to it:" << std::strerror(errno);
    return Result::Failed;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    return Result::NotAFile;
  if ((st.st_mode & 077) != 0)
    ::fchmod(fd, 0600);
  // Another copy of the program adds to the same file: the length is read under the lock.
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR)
      break;
  if (::fstat(fd, &st) != 0)
    return Result::Failed;
  const off_t before = st.st_size;
  QByteArray bytes = before > 0 ? separator.toByteArray() : first.toByteArray();
  bytes += entry;
  if (const int fault = SafeFile::injectedWriteFault(bytes.size())) {
    qWarning().noquote() << "cannot add to" << path << ":" << std::strerror(fault);
    return Result::Failed;
  }
  const char *data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, size_t(left));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      // Never half an entry: what went in is taken out again.
      if (::ftruncate(fd, before) != 0)
        qWarning().noquote() << "cannot cut" << path << "back after a failed write:" << std::strerror(errno);
      qWarning().noquote() << "cannot add to" << path << ":" << std::strerror(error);
      return Result::Failed;
    }
    data += n;
    left -= n;
  }
  return Result::Appended;
}

} // namespace AppendFile
