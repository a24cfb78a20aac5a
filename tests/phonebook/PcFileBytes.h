#pragma once
// What the contacts' write tests read of the file itself: its bytes, its inode, the bytes two
// versions do not share, and a writer that stops part way (the process killed, the power gone).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <sys/stat.h>
#include <unistd.h>

namespace pbtest {

inline QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline quint64 inodeOf(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// What the file holds between the bytes two versions of it share at both ends.
struct Changed {
  QByteArray was, now;
};
inline Changed changedBetween(const QByteArray &before, const QByteArray &after) {
  qsizetype head = 0;
  while (head < before.size() && head < after.size() && before.at(head) == after.at(head))
    ++head;
  qsizetype tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
    ++tail;
  return {before.mid(head, before.size() - head - tail), after.mid(head, after.size() - head - tail)};
}

// A contact's name that sorts as its number: "P0001".
inline QString numberedName(int i) {
  return QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
}

// How much of the named bytes the writer wrote before it was killed.
enum class Cut { BeforeAny, Half, AllButTheSync };

// In the killed child: writes `spans` as far as `cut`, then ends without a sync.
[[noreturn]] inline void writePart(int fd, const QList<QPair<qsizetype, QByteArray>> &spans, Cut cut) {
  for (const auto &[at, bytes] : spans) {
    const qsizetype n = cut == Cut::BeforeAny ? 0 : cut == Cut::Half ? bytes.size() / 2 : bytes.size();
    if (n > 0 && ::pwrite(fd, bytes.constData(), size_t(n), off_t(at)) != n)
      ::_exit(3);
    if (cut == Cut::Half)
      break; // the first span half written, the others not at all
  }
  ::_exit(0);
}

// A writer's hook that ends the process where the write would start.
inline int exitInsteadOfWriting(qint64) {
  ::_exit(0);
}

} // namespace pbtest
