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
// How Plist::writeFile lays out each dictionary of a root array: one tab in, its tags on lines of
// their own. Text never holds a bare '<', so these are tags wherever they are found.
const QByteArray kElementStart = QByteArrayLiteral("\n\t<dict>\n");
const QByteArray kElementEnd = QByteArrayLiteral("\n\t</dict>\n");
// Where the "<dict>" of an element starts, from where its line starts.
constexpr qsizetype kTagInStart = 2;
// An element taken out is overwritten with blanks. Plist::writeFile indents with tabs and ends
// no line with a blank, so a half-blanked element found after a power cut shows one of these
// (however little of it was blanked), which a damaged one does not outside its texts.
bool looksBlanked(const QByteArray &text) {
  return text.contains("  ") || text.contains("\t ") || text.contains(" \n") || text.endsWith(' ');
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

namespace {
// The offsets of the elements' "<dict>" in `text` (as writeFile lays out an array's body, from
// its first element's tab on), plus `base`.
void offsetsIn(const QByteArray &text, qint64 base, QList<qint64> *offsets) {
  // The first element's line starts the body: no newline before it.
  if (text.startsWith(kElementStart.mid(1)))
    offsets->append(base + kTagInStart - 1);
  for (qsizetype at = text.indexOf(kElementStart); at >= 0; at = text.indexOf(kElementStart, at + 1))
    offsets->append(base + at + kTagInStart);
}
} // namespace

bool append(const QString &path, const QVariantList &elements, const ListFile::Identity &known, ListFile::Identity *now,
            QList<qint64> *offsets) {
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
    if (SafeFile::readAt(fd, end, kClose.size(), &seen) && seen == kClose) {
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
  if (ok && offsets)
    offsetsIn(body, known.size - kClose.size(), offsets);
  return ok;
}

bool elementOffsets(const QString &path, const ListFile::Identity &known, qsizetype count, QList<qint64> *offsets) {
  if (path.isEmpty() || known.size < 0)
    return false;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return false;
  QList<qint64> found;
  found.reserve(count);
  bool ok = false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && isKnown(st, known)) {
    // In blocks, each overlapping the last by a tag's length less one: a tag across two blocks
    // is found once, in the second.
    constexpr qsizetype kBlock = qsizetype(1) << 20;
    const qsizetype overlap = kElementStart.size() - 1;
    QByteArray block;
    ok = true;
    for (qint64 at = 0; ok && at < known.size; at += kBlock - overlap) {
      const qsizetype length = qsizetype(std::min<qint64>(kBlock, known.size - at));
      ok = SafeFile::readAt(fd, at, length, &block);
      for (qsizetype i = block.indexOf(kElementStart); ok && i >= 0; i = block.indexOf(kElementStart, i + 1))
        found.append(at + i + kTagInStart);
      if (at + length >= known.size)
        break;
    }
  }
  ::close(fd);
  if (!ok || found.size() != count)
    return false;
  *offsets = std::move(found);
  return true;
}

bool elementOffsets(const QByteArray &document, qsizetype count, QList<qint64> *offsets) {
  QList<qint64> found;
  found.reserve(count);
  offsetsIn(document, 0, &found);
  if (found.size() != count)
    return false;
  *offsets = std::move(found);
  return true;
}

namespace {
// An element's text as it stands in the file, from the newline and tab before its "<dict>" to
// its "</dict>"; empty when it is no element of ours.
QByteArray storedText(const QVariant &element) {
  QByteArray head;
  QByteArray body;
  if (!elementText({element}, &head, &body))
    return {};
  QByteArray text = "\n" + body.chopped(1);
  if (!text.startsWith(kElementStart) || !text.endsWith(kElementEnd.chopped(1)))
    return {};
  return text;
}

// The file at `path` opened for a change in place, when it is still `known`; -1 otherwise.
int openKnown(const QString &path, const ListFile::Identity &known) {
  if (path.isEmpty() || known.size < 0)
    return -1;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !isKnown(st, known)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The element's text `expected` lies at `offset` of the open file of `size` bytes, followed by
// its line's end.
bool textAt(int fd, qint64 offset, const QByteArray &expected, qint64 size) {
  const qint64 from = offset - kTagInStart;
  if (expected.isEmpty() || from < 0 || from + expected.size() + kClose.size() > size)
    return false;
  QByteArray seen;
  return SafeFile::readAt(fd, from, expected.size() + 1, &seen) && seen.startsWith(expected) && seen.endsWith('\n');
}
} // namespace

bool blank(const QString &path, qint64 offset, const QVariant &element, const ListFile::Identity &known,
           ListFile::Identity *now) {
  return blank(path, {{offset, element}}, known, now);
}

bool blank(const QString &path, const QList<QPair<qint64, QVariant>> &elements, const ListFile::Identity &known,
           ListFile::Identity *now) {
  if (elements.isEmpty())
    return false;
  QList<QByteArray> texts;
  texts.reserve(elements.size());
  for (const auto &[offset, element] : elements) {
    texts.append(storedText(element));
    if (offset < kTagInStart || texts.last().isEmpty())
      return false;
  }
  const int fd = openKnown(path, known);
  if (fd < 0)
    return false;
  bool ok = true;
  for (qsizetype i = 0; ok && i < elements.size(); ++i)
    ok = textAt(fd, elements.at(i).first, texts.at(i), known.size);
  // One write per element: a process killed meanwhile leaves each element whole or gone; only a
  // crash of the machine can leave one half blanked (readRepaired).
  for (qsizetype i = 0; ok && i < elements.size(); ++i) {
    const QByteArray blanks(texts.at(i).size() - kTagInStart, ' ');
    if (const int injected = SafeFile::injectedWriteFault(blanks.size())) {
      errno = injected;
      ok = false;
    } else {
      ok = writeAt(fd, elements.at(i).first, blanks);
    }
  }
  ok = ok && ::fdatasync(fd) == 0;
  ::close(fd);
  if (ok && now)
    *now = ListFile::identityOf(path);
  return ok;
}

bool rewrite(const QString &path, qint64 offset, const QVariant &before, const QVariant &after,
             const ListFile::Identity &known, ListFile::Identity *now) {
  const QByteArray was = storedText(before);
  const QByteArray will = storedText(after);
  if (was.isEmpty() || was.size() != will.size() || offset < kTagInStart)
    return false;
  qsizetype first = 0, last = was.size() - 1;
  while (first < was.size() && was.at(first) == will.at(first))
    ++first;
  while (last > first && was.at(last) == will.at(last))
    --last;
  const int fd = openKnown(path, known);
  if (fd < 0)
    return false;
  bool ok = textAt(fd, offset, was, known.size);
  if (ok && first < was.size()) {
    const QByteArray span = will.mid(first, last - first + 1);
    if (const int injected = SafeFile::injectedWriteFault(span.size())) {
      errno = injected;
      ok = false;
    } else {
      ok = writeAt(fd, offset - kTagInStart + first, span) && ::fdatasync(fd) == 0;
    }
  }
  ::close(fd);
  if (ok && now)
    *now = ListFile::identityOf(path);
  return ok;
}

bool readRepaired(const QByteArray &data, QVariant *out) {
  // Each element of a list this program wrote is a dictionary one tab in, its tags on their own
  // lines. The whole ones are kept; a crash can tear only the last one (an append) or one that
  // was being blanked, which shows its run of blanks.
  const qsizetype open = data.indexOf(kOpen);
  if (open < 0)
    return false;
  const bool closed = data.endsWith(kClose);
  const qsizetype bodyEnd = closed ? data.size() - kClose.size() : data.size();
  QByteArray whole = data.left(open + kOpen.size());
  bool tornSeen = false;
  // Text outside the whole elements: blanks, or the torn rest of one element.
  // The mark of a list kept newest first is the one element that is no dictionary: kept in its
  // place.
  static const QByteArray kMark = "<string>" + laterMark().toString().toUtf8() + "</string>";
  const auto outside = [&](qsizetype from, qsizetype to, bool last) {
    QByteArray text = data.mid(from, to - from);
    if (const qsizetype mark = text.indexOf(kMark); mark >= 0 && text.left(mark).trimmed().isEmpty()) {
      whole += '\t' + kMark + '\n';
      text = text.mid(mark + kMark.size());
    }
    if (text.trimmed().isEmpty())
      return true;
    if (looksBlanked(text) || (last && !closed)) {
      tornSeen = true;
      return true;
    }
    return false;
  };
  qsizetype at = open + kOpen.size() - 1; // the newline before the first element
  while (true) {
    const qsizetype start = data.indexOf(kElementStart, at);
    if (start < 0 || start >= bodyEnd) {
      if (!outside(at, bodyEnd, true))
        return false;
      break;
    }
    const qsizetype end = data.indexOf(kElementEnd, start + 1);
    const qsizetype next = data.indexOf(kElementStart, start + 1);
    if (end < 0 || end + kElementEnd.size() > bodyEnd || (next >= 0 && next < end)) {
      // No end of its own: torn. Whatever follows is looked at from the next element on.
      const qsizetype stop = next >= 0 && next < bodyEnd ? next : bodyEnd;
      if (!outside(at, stop, stop == bodyEnd))
        return false;
      at = stop;
      if (stop == bodyEnd)
        break;
      continue;
    }
    if (!outside(at, start, false))
      return false;
    whole += data.mid(start + 1, end + kElementEnd.size() - start - 1);
    at = end + kElementEnd.size() - 1;
  }
  // A list that closes and holds no torn element is not torn: whatever is wrong with it is not
  // mended here.
  if (closed && !tornSeen)
    return false;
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
      ok = SafeFile::readAt(fd, 0, head.size(), &seen) && seen == head &&
           SafeFile::writeAtomically(path, head + body, fd, head.size());
    } else {
      const qint64 end = known.size - kClose.size();
      ok = SafeFile::readAt(fd, end, kClose.size(), &seen) && seen == kClose &&
           SafeFile::writeAtomically(path, fd, end, body + kClose);
    }
  }
  ::close(fd);
  if (ok && now)
    *now = ListFile::identityOf(path);
  return ok;
}

} // namespace PlistArrayFile
