#include "SafeFile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<SafeFile::WriteFault> g_writeFault{nullptr};

mode_t toMode(QFileDevice::Permissions p) {
  mode_t m = 0;
  if (p & (QFileDevice::ReadOwner | QFileDevice::ReadUser))
    m |= S_IRUSR;
  if (p & (QFileDevice::WriteOwner | QFileDevice::WriteUser))
    m |= S_IWUSR;
  if (p & (QFileDevice::ExeOwner | QFileDevice::ExeUser))
    m |= S_IXUSR;
  if (p & QFileDevice::ReadGroup)
    m |= S_IRGRP;
  if (p & QFileDevice::WriteGroup)
    m |= S_IWGRP;
  if (p & QFileDevice::ExeGroup)
    m |= S_IXGRP;
  if (p & QFileDevice::ReadOther)
    m |= S_IROTH;
  if (p & QFileDevice::WriteOther)
    m |= S_IWOTH;
  if (p & QFileDevice::ExeOther)
    m |= S_IXOTH;
  return m;
}

bool fail(const QString &path, const char *step, int error) {
  qWarning().noquote() << "SafeFile: cannot" << step << path << "-" << QString::fromLocal8Bit(std::strerror(error));
  return false;
}

// The test hook's fault for a write of `left` more bytes, if it sets one: true, with *error set,
// when this step must fail.
bool injectedFault(qint64 left, int *error) {
  if (SafeFile::WriteFault fault = g_writeFault.load()) {
    if (const int injected = fault(left)) {
      *error = injected;
      return true;
    }
  }
  return false;
}

enum class Step { Moved, Retry, Failed };

// What a read or write call's result `n` means for the loop around it. Nothing moved at all is
// a fault too (a full device, or a source that shrank under us), not a reason to spin.
Step stepOutcome(ssize_t n, int *error) {
  if (n < 0) {
    if (errno == EINTR)
      return Step::Retry;
    *error = errno;
    return Step::Failed;
  }
  if (n == 0) {
    *error = EIO;
    return Step::Failed;
  }
  return Step::Moved;
}

bool writeAll(int fd, const QByteArray &bytes, int *error) {
  const char *p = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    if (injectedFault(left, error))
      return false;
    const ssize_t n = ::write(fd, p, size_t(std::min<qint64>(left, 1 << 20)));
    const Step step = stepOutcome(n, error);
    if (step == Step::Retry)
      continue;
    if (step == Step::Failed)
      return false;
    p += n;
    left -= n;
  }
  return true;
}

// Copies the bytes of `from` from `offset` to `end` (-1: its end) after what `fd` holds: by the
// kernel where it can (no pass through this process's memory), else read and written a piece at
// a time.
bool copyRest(int from, qint64 offset, int fd, int *error, qint64 end = -1) {
  struct stat st {};
  if (::fstat(from, &st) != 0) {
    *error = errno;
    return false;
  }
  if (end < 0 || end > qint64(st.st_size))
    end = qint64(st.st_size);
  qint64 left = end - offset;
  bool kernel = true;
  QByteArray piece;
  while (left > 0) {
    if (injectedFault(left, error))
      return false;
    const size_t chunk = size_t(std::min<qint64>(left, 1 << 24));
    ssize_t n = -1;
    if (kernel) {
      loff_t in = offset;
      n = ::copy_file_range(from, &in, fd, nullptr, chunk, 0);
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)) {
        kernel = false;
        continue;
      }
    } else {
      piece.resize(qsizetype(std::min<size_t>(chunk, 1 << 20)));
      n = ::pread(from, piece.data(), size_t(piece.size()), offset);
      if (n > 0) {
        piece.truncate(qsizetype(n));
        if (!writeAll(fd, piece, error))
          return false;
      }
    }
    const Step step = stepOutcome(n, error);
    if (step == Step::Retry)
      continue;
    if (step == Step::Failed)
      return false;
    offset += n;
    left -= n;
  }
  return true;
}

// Temporary files are named <target><kTempMarker><up to 13 base-36 digits>.
constexpr char kTempMarker[] = ".tmp-";
// A writer takes milliseconds, or seconds on a slow disk; a temporary this old is from a write
// that was cut (a crash, a power loss) and nobody will finish or remove it.
constexpr time_t kStaleTempSeconds = 60;

bool isTempSuffix(const char *s) {
  size_t n = 0;
  for (; s[n]; ++n)
    if (!((s[n] >= '0' && s[n] <= '9') || (s[n] >= 'a' && s[n] <= 'z')))
      return false;
  return n >= 1 && n <= 13;
}

// Removes what cut writes to `target` left beside it: only names of our own pattern for this
// target, regular files of ours, unchanged for a minute.
void removeStaleTemporaries(const QByteArray &target) {
  const qsizetype slash = target.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
  const QByteArray prefix = target.mid(slash + 1) + kTempMarker;
  DIR *dir = ::opendir(folder.constData());
  if (!dir)
    return;
  const time_t now = ::time(nullptr);
  while (const dirent *entry = ::readdir(dir)) {
    const char *name = entry->d_name;
    if (std::strncmp(name, prefix.constData(), size_t(prefix.size())) != 0 || !isTempSuffix(name + prefix.size()))
      continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || now - st.st_mtime < kStaleTempSeconds)
      continue;
    if (::unlinkat(::dirfd(dir), name, 0) == 0)
      qInfo().noquote() << "SafeFile: removed" << (folder + '/' + name) << "left by an earlier cut write";
  }
  ::closedir(dir);
}

// Whether any process this user may look at holds the file `st` open: a writer still at work on
// a temporary (a long fsync of a large list leaves its time unchanged).
bool isOpenByAnyProcess(const struct stat &st) {
  DIR *proc = ::opendir("/proc");
  if (!proc)
    return true; // cannot tell: left alone
  bool open = false;
  while (!open) {
    const dirent *entry = ::readdir(proc);
    if (!entry)
      break;
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
      continue;
    const QByteArray fds = QByteArray("/proc/") + entry->d_name + "/fd";
    DIR *dir = ::opendir(fds.constData());
    if (!dir)
      continue;
    while (const dirent *fd = ::readdir(dir)) {
      struct stat held {};
      if (fd->d_name[0] != '.' && ::fstatat(::dirfd(dir), fd->d_name, &held, 0) == 0 && held.st_ino == st.st_ino &&
          held.st_dev == st.st_dev) {
        open = true;
        break;
      }
    }
    ::closedir(dir);
  }
  ::closedir(proc);
  return open;
}

} // namespace

namespace SafeFile {

bool readAt(int fd, qint64 offset, qsizetype length, QByteArray *out) {
  out->resize(length);
  for (qsizetype got = 0; got < length;) {
    const ssize_t n = ::pread(fd, out->data() + got, size_t(length - got), off_t(offset + got));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    got += n;
  }
  return true;
}

int removeStaleTemporariesIn(const QString &folder) {
  const QByteArray path = QFile::encodeName(folder);
  DIR *dir = ::opendir(path.constData());
  if (!dir)
    return 0;
  int removed = 0;
  const time_t now = ::time(nullptr);
  while (const dirent *entry = ::readdir(dir)) {
    const char *name = entry->d_name;
    const char *marker = std::strstr(name, kTempMarker);
    // Our own names only: a target's name, the marker, and the writer's base-36 suffix.
    if (!marker || marker == name)
      continue;
    for (const char *later = marker; (later = std::strstr(later + 1, kTempMarker));)
      marker = later;
    if (!isTempSuffix(marker + std::strlen(kTempMarker)))
      continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || now - st.st_mtime < kStaleTempSeconds || isOpenByAnyProcess(st))
      continue;
    if (::unlinkat(::dirfd(dir), name, 0) == 0) {
      ++removed;
      qInfo().noquote() << "SafeFile: removed" << (path + '/' + name) << "left by an earlier cut write";
    }
  }
  ::closedir(dir);
  return removed;
}

void setWriteFaultForTesting(WriteFault fault) {
  g_writeFault.store(fault);
}

int injectedWriteFault(qint64 bytes) {
  int error = 0;
  return injectedFault(bytes, &error) ? error : 0;
}

bool writeAtomically(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions) {
  return writeAtomically(path, bytes, -1, 0, permissions);
}

namespace {
bool writeParts(const QString &path, const QByteArray &bytes, int from, qint64 offset, qint64 end,
                const QByteArray &tail, QFileDevice::Permissions permissions, qint64 restFrom = -1) {
  if (path.isEmpty())
    return false;
  const QByteArray target = QFile::encodeName(path);
  removeStaleTemporaries(target);
  // Our files hold settings, numbers and messages: private unless asked otherwise. An existing
  // file keeps its mode, but never that others may write it.
  mode_t mode = 0600;
  if (permissions)
    mode = toMode(permissions);
  else if (struct stat st{}; ::lstat(target.constData(), &st) == 0 && S_ISREG(st.st_mode))
    mode = (st.st_mode & 07777) & ~mode_t(S_IWGRP | S_IWOTH);

  // A name of our own beside the target, so that the rename stays on one file system.
  int fd = -1;
  QByteArray temp;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = target + kTempMarker + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    // Created private: nothing of the content is readable by others before the mode is set.
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST)
      return fail(path, "create a temporary file for", errno);
  }
  if (fd < 0)
    return fail(path, "create a temporary file for", EEXIST);

  int error = 0;
  const char *step = "write";
  bool ok = true;
  if (::fchmod(fd, mode) != 0) {
    ok = false;
    error = errno;
  }
  ok = ok && writeAll(fd, bytes, &error);
  ok = ok && (from < 0 || copyRest(from, offset, fd, &error, end));
  ok = ok && writeAll(fd, tail, &error);
  ok = ok && (restFrom < 0 || copyRest(from, restFrom, fd, &error));
  // The data must be on the disk before the name points at it.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  // close() reports what a network or quota-limited file system noticed late.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.constData(), target.constData()) != 0) {
    ok = false;
    error = errno;
    step = "replace";
  }
  if (!ok) {
    ::unlink(temp.constData());
    return fail(path, step, error);
  }
  return true;
}
} // namespace

bool writeAtomically(const QString &path, const QByteArray &bytes, int from, qint64 offset,
                     QFileDevice::Permissions permissions) {
  return writeParts(path, bytes, from, offset, -1, {}, permissions);
}

bool writeAtomically(const QString &path, int from, qint64 length, const QByteArray &bytes,
                     QFileDevice::Permissions permissions) {
  return from >= 0 && length >= 0 && writeParts(path, {}, from, 0, length, bytes, permissions);
}

bool spliceAtomically(const QString &path, int from, qint64 at, qint64 skip, const QByteArray &bytes,
                      QFileDevice::Permissions permissions) {
  return from >= 0 && at >= 0 && skip >= 0 && writeParts(path, {}, from, 0, at, bytes, permissions, at + skip);
}

bool readRegularFile(const QString &path, QByteArray *out, qint64 maxBytes) {
  return readRegular(path, out, maxBytes) == ReadResult::Read;
}

ReadResult readRegular(const QString &path, QByteArray *out, qint64 maxBytes) {
  out->clear();
  if (path.isEmpty())
    return ReadResult::Missing;
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer forever.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return ReadResult::Failed;
  }
  if (!S_ISREG(st.st_mode) || st.st_size > maxBytes) {
    qWarning().noquote() << "SafeFile: not reading" << path
                         << (S_ISREG(st.st_mode) ? "(too large)" : "(not a regular file)");
    ::close(fd);
    return S_ISREG(st.st_mode) ? ReadResult::TooLarge : ReadResult::NotAFile;
  }
  QByteArray data;
  data.resize(qsizetype(st.st_size));
  qint64 got = 0;
  // The file may grow while we read; never past the limit. Its end is looked for in a small
  // buffer first: a large file's bytes are not moved to a larger block only to find they were
  // all (twice the file at once, where the allocator copies).
  for (;;) {
    if (got == data.size()) {
      if (data.size() >= maxBytes + 1)
        break;
      char probe[4096];
      const ssize_t n = ::read(fd, probe, sizeof probe);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        if (n < 0) {
          ::close(fd);
          return ReadResult::Failed;
        }
        break;
      }
      data.resize(qsizetype(std::min<qint64>(maxBytes + 1, std::max<qint64>(4096, data.size() * 2))));
      const qint64 kept = std::min<qint64>(n, data.size() - got);
      std::memcpy(data.data() + got, probe, size_t(kept));
      got += kept;
      continue;
    }
    const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      ::close(fd);
      return ReadResult::Failed;
    }
    if (n == 0)
      break;
    got += n;
  }
  ::close(fd);
  if (got > maxBytes) {
    qWarning().noquote() << "SafeFile: not reading" << path << "(too large)";
    return ReadResult::TooLarge;
  }
  data.truncate(qsizetype(got));
  *out = std::move(data);
  return ReadResult::Read;
}

bool setAside(const QString &path, QString *target) {
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
  const QString base = path + QStringLiteral(".damaged-") + stamp;
  QString aside = base;
  for (int n = 1;; ++n) {
    // link() never replaces an existing name, so no earlier copy is lost to a race.
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0) {
      ::unlink(QFile::encodeName(path).constData());
      break;
    }
    if (errno != EEXIST || n > 1000) {
      // A file system without hard links: a rename to a name just seen free.
      if (errno != EEXIST && !QFileInfo::exists(aside) &&
          ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0)
        break;
      qWarning().noquote() << "SafeFile:" << path << "cannot be read and cannot be moved aside; left as it is";
      return false;
    }
    aside = base + QLatin1Char('-') + QString::number(n);
  }
  qWarning().noquote() << "SafeFile:" << path << "cannot be read; kept as" << aside;
  if (target)
    *target = aside;
  return true;
}

bool insideAnotherUsersFolder(const QString &path, uint *owner, QString *folder) {
  if (path.isEmpty())
    return false;
  QByteArray at = QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath()));
  struct stat st {};
  do {
    const qsizetype slash = at.lastIndexOf('/');
    at = slash > 0 ? at.left(slash) : QByteArray("/");
  } while (at != "/" && ::stat(at.constData(), &st) != 0);
  if (at == "/" && ::stat(at.constData(), &st) != 0)
    return false;
  if (owner)
    *owner = st.st_uid;
  if (folder)
    *folder = QFile::decodeName(at);
  return st.st_uid != ::geteuid() && st.st_uid != 0;
}

bool makeFolder(const QString &path, int mode, int *error) {
  const auto failed = [error](int why) {
    if (error)
      *error = why;
    return false;
  };
  if (path.isEmpty())
    return failed(ENOENT);
  const QByteArray full = QFile::encodeName(QDir::cleanPath(path));
  struct stat st {};
  if (::stat(full.constData(), &st) == 0)
    return S_ISDIR(st.st_mode) || failed(ENOTDIR);
  uint owner = 0;
  QString foreign;
  if (insideAnotherUsersFolder(path, &owner, &foreign)) {
    qWarning().noquote() << "SafeFile: not creating" << path << "- it would lie in" << foreign << "of user" << owner;
    return failed(EPERM);
  }
  // Create from the first missing component down.
  QList<QByteArray> missing;
  QByteArray at = full;
  while (!at.isEmpty() && ::stat(at.constData(), &st) != 0) {
    missing.prepend(at);
    const qsizetype slash = at.lastIndexOf('/');
    at = slash > 0 ? at.left(slash) : QByteArray();
  }
  for (const QByteArray &folder : missing) {
    if (::mkdir(folder.constData(), mode_t(mode)) != 0) {
      if (errno == EEXIST)
        continue; // made by someone else meanwhile: not ours to change
      const int why = errno;
      return fail(path, "create the folder", why) || failed(why);
    }
    // mkdir applies the umask; the folder must end up exactly as asked.
    if (::chmod(folder.constData(), mode_t(mode)) != 0) {
      const int why = errno;
      return fail(path, "set the mode of", why) || failed(why);
    }
  }
  if (::stat(full.constData(), &st) != 0)
    return failed(errno);
  return S_ISDIR(st.st_mode) || failed(ENOTDIR);
}

bool makePrivate(const QString &path, bool create) {
  if (path.isEmpty())
    return false;
  const QByteArray name = QFile::encodeName(path);
  // Opened without following a link and without blocking on a FIFO; the mode is set through
  // the descriptor, so it is the file looked at that changes.
  int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create && !insideAnotherUsersFolder(path))
    fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  if (ok && (st.st_mode & 07077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0) {
    fail(path, "set the mode of", errno);
    ok = false;
  }
  ::close(fd);
  return ok;
}

} // namespace SafeFile
