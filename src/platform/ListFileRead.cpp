#include "ListFileInternal.h"

#include "Plist.h"
#include "PlistList.h"

#include <QDebug>
#include <QMutex>

using namespace ListFileInternal;

namespace {

QMutex g_setAsideLock;
QString g_lastSetAside;
ListFile::ReportHandler g_reportHandler;

void noteSetAside(const QString &path, const QString &target) {
  {
    QMutexLocker locker(&g_setAsideLock);
    g_lastSetAside = target;
  }
  report(path, ListFile::ReadState::Damaged, target);
}

} // namespace

namespace ListFileInternal {

void report(const QString &path, ListFile::ReadState state, const QString &keptAs) {
  ListFile::ReportHandler handler;
  {
    QMutexLocker locker(&g_setAsideLock);
    handler = g_reportHandler;
  }
  if (handler)
    handler(path, state, keptAs);
}

// `keptAs` gets where a list went that the parse set aside (one too costly to read, or one whose
// last read never ended), and is emptied otherwise.
ListFile::ReadState readBytes(const QString &path, QVariantMap *out, QString *keptAs,
                              const std::function<void(const QByteArray &)> &beforeParse) {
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

bool setAside(const QString &path) {
  QString target;
  if (!SafeFile::setAside(path, &target))
    return false;
  noteSetAside(path, target);
  return true;
}

} // namespace ListFileInternal

namespace ListFile {

ReadState read(const QString &path, QVariantMap *out) {
  return read(path, out, {});
}

void settle(const QString &path) {
  const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
  const int lockFd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  const bool written = lockFd >= 0 && hasWordToSettle(path, lockLine(lockFd));
  if (lockFd >= 0)
    ::close(lockFd);
  if (written) {
    FileLock lock(path, 5000);
    if (lock.locked())
      settleWords(path, lock.fd());
  }
}

ReadState read(const QString &path, QVariantMap *out, const std::function<void(const QByteArray &)> &beforeParse) {
  QString keptAs;
  // An element being written into the room in front of an array (or one whose writer was cut
  // short) is waited for, or settled, before the list is read.
  settle(path);
  ReadState state = readBytes(path, out, &keptAs, beforeParse);
  // The program is ending: the read stopped where it was, which says nothing of the file.
  if (Plist::listReadsAbandoned()) {
    out->clear();
    return ReadState::Unreadable;
  }
  if (state == ReadState::Damaged && keptAs.isEmpty()) {
    // Read while an element was written into it where it lies: read again once the writer is done.
    FileLock lock(path, 5000);
    if (lock.locked()) {
      settleWords(path, lock.fd());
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
