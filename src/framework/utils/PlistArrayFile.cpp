#include "PlistArrayFile.h"

#include "Plist.h"
#include "SafeFile.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlistArrayFile {

namespace {
// How Plist::writeFile opens and closes a root array.
const QByteArray kOpen = QByteArrayLiteral("<array>\n");
const QByteArray kClose = QByteArrayLiteral("</array>\n</plist>\n");

bool readAt(int fd, qint64 offset, qsizetype length, QByteArray *out) {
  out->resize(length);
  qsizetype got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, out->data() + got, size_t(length - got), offset + got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    got += n;
  }
  return true;
}
} // namespace

namespace {
bool writeAt(int fd, qint64 offset, const QByteArray &bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += n;
  }
  return true;
}

// The elements' text as it stands between the root array's tags, and the head before them.
bool elementText(const QVariantList &elements, QByteArray *head, QByteArray *body) {
  const QByteArray document = Plist::toXml(elements);
  const qsizetype open = document.indexOf(kOpen);
  if (open < 0 || !document.endsWith(kClose))
    return false;
  *head = document.left(open + kOpen.size());
  *body = document.mid(head->size(), document.size() - head->size() - kClose.size());
  return true;
}

bool isKnown(const struct stat &st, const ListFile::Identity &known) {
  return S_ISREG(st.st_mode) && qint64(st.st_size) == known.size && quint64(st.st_ino) == known.inode &&
         qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == known.mtimeNs;
}
} // namespace

bool append(const QString &path, const QVariantList &elements, const ListFile::Identity &known,
            ListFile::Identity *now) {
  if (path.isEmpty() || elements.isEmpty() || known.size < 0)
    return false;
  QByteArray head;
  QByteArray body;
  if (!elementText(elements, &head, &body))
    return false;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return false;
  bool ok = false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && isKnown(st, known) && known.size >= head.size() + kClose.size()) {
    const qint64 end = known.size - kClose.size();
    QByteArray seen;
    if (readAt(fd, end, kClose.size(), &seen) && seen == kClose) {
      // One write of the elements and the tags: a process killed meanwhile leaves either the old
      // list or the new one; only a crash of the machine can leave a torn end (readRepaired).
      const QByteArray tail = body + kClose;
      if (const int injected = SafeFile::injectedWriteFault(tail.size()))
        errno = injected;
      else
        ok = writeAt(fd, end, tail) && ::fdatasync(fd) == 0;
      if (!ok) {
        // The list as it was: its tags back at their place, the rest cut off.
        const int error = errno;
        if (!writeAt(fd, end, kClose) || ::ftruncate(fd, known.size) != 0)
          qWarning("PlistArrayFile: cannot restore the end of %s after a failed append", qPrintable(path));
        errno = error;
      }
    }
  }
  ::close(fd);
  if (ok && now)
    *now = ListFile::identityOf(path);
  return ok;
}

bool readRepaired(const QByteArray &data, QVariant *out) {
  // Each element of a list this program wrote is a dictionary one tab in; the last whole one
  // ends the list.
  static const QByteArray kElementEnd = QByteArrayLiteral("\n\t</dict>\n");
  if (data.endsWith(kClose) || !data.contains(kOpen))
    return false;
  const qsizetype last = data.lastIndexOf(kElementEnd);
  const qsizetype open = data.indexOf(kOpen);
  QByteArray whole = last > open ? data.left(last + kElementEnd.size()) : data.left(open + kOpen.size());
  whole += kClose;
  QVariant root;
  if (!Plist::fromData(std::move(whole), &root) || root.typeId() != QMetaType::QVariantList)
    return false;
  *out = std::move(root);
  return true;
}

QVariant laterMark() {
  return QStringLiteral("later entries follow, oldest first");
}

bool isLaterMark(const QVariant &element) {
  return element.typeId() == QMetaType::QString && element.toString() == laterMark().toString();
}

QVariantList newestFirst(const QVariantList &stored, bool *marked) {
  qsizetype mark = -1;
  for (qsizetype i = 0; i < stored.size() && mark < 0; ++i)
    if (isLaterMark(stored.at(i)))
      mark = i;
  if (marked)
    *marked = mark >= 0;
  if (mark < 0)
    return stored;
  QVariantList out;
  out.reserve(stored.size() - 1);
  for (qsizetype i = stored.size() - 1; i > mark; --i)
    if (!isLaterMark(stored.at(i)))
      out.append(stored.at(i));
  out.append(stored.mid(0, mark));
  return out;
}

bool insert(const QString &path, const QVariantList &elements, bool atFront, const ListFile::Identity &known,
            ListFile::Identity *now) {
  if (path.isEmpty() || elements.isEmpty() || known.size < 0)
    return false;
  // The elements' text as they stand inside the root array: what writeFile writes between the
  // array's tags, and the head it writes before them.
  const QByteArray document = Plist::toXml(elements);
  const qsizetype open = document.indexOf(kOpen);
  if (open < 0 || !document.endsWith(kClose))
    return false;
  const QByteArray head = document.left(open + kOpen.size());
  const QByteArray body = document.mid(head.size(), document.size() - head.size() - kClose.size());

  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return false;
  bool ok = false;
  struct stat st {};
  // The file as opened is the one the caller knows, so its text is the one last written here.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && qint64(st.st_size) == known.size &&
      quint64(st.st_ino) == known.inode &&
      qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == known.mtimeNs &&
      known.size >= head.size() + kClose.size()) {
    QByteArray seen;
    if (atFront) {
      ok = readAt(fd, 0, head.size(), &seen) && seen == head &&
           SafeFile::writeAtomically(path, head + body, fd, head.size());
    } else {
      const qint64 end = known.size - kClose.size();
      ok = readAt(fd, end, kClose.size(), &seen) && seen == kClose &&
           SafeFile::writeAtomically(path, fd, end, body + kClose);
    }
  }
  ::close(fd);
  if (ok && now)
    *now = ListFile::identityOf(path);
  return ok;
}

} // namespace PlistArrayFile
