// Lists read from their files, guarded: a mark beside a list while it parses, so that a list
// whose reads keep never ending is set aside instead of read again.
#include "Plist.h"
#include "PlistList.h"
#include "PlistQuickXmlReader.h"
#include "SafeFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sched.h>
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

// The marks this process holds at this moment, so that an orderly end takes them away: a read that
// ended because the program ended (a quit, SIGTERM at logout) is no read that crashed the parser.
// Filled and emptied by the readers, walked by releaseListReadMarks, which may run in a signal
// handler: only atomics and plain system calls there.
enum SlotState : int { kFree, kFilling, kHeld, kReleased };
struct HeldSlot {
  std::atomic<int> state{kFree};
  int fd = -1;
  char path[PATH_MAX];
};
constexpr int kSlots = 32;
HeldSlot g_held[kSlots];

// Takes the mark away when this reader is the last one on it (a shared lock another reader holds
// keeps it).
void removeIfLast(int fd, const char *path) {
  struct stat held {
  }, named{};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::stat(path, &named) == 0 &&
      named.st_ino == held.st_ino && named.st_dev == held.st_dev)
    ::unlink(path);
}

void releaseAtExit() {
  Plist::releaseListReadMarks();
}

// A read cut off once (a kill, a power loss, the system out of memory for a moment) says nothing
// of the list: it is read again, and the mark counts the reads cut in a row. Only a list whose
// reads keep ending in the parse (it crashes the reader, or takes more memory than there is) is
// set aside unread.
constexpr int kCutReadsBeforeSetAside = 2;
constexpr char kCutTag[] = "cut ";

// The mark beside a list while it is parsed. Each reader holds a shared lock on it; one that can
// have it exclusively is alone, so an unlocked mark is one that a read cut off left.
class ReadMark {
public:
  explicit ReadMark(const QByteArray &list) : path_(list + ".reading") {}
  ReadMark(const ReadMark &) = delete;
  ReadMark &operator=(const ReadMark &) = delete;
  ~ReadMark() { done(); }

  // How many reads in a row of the file named `identity` began and never ended: 0 when none did
  // (no mark, one of another file, or one a reader holds now). The mark goes then.
  int cutReadsBefore(const QByteArray &identity) const {
    const int fd = ::open(path_.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return 0;
    int cuts = 0;
    // Held by a reader now: that read is not over, whatever the mark says.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      char named[256];
      const ssize_t n = ::pread(fd, named, sizeof named, 0);
      const QByteArrayView text(named, std::max<ssize_t>(n, 0));
      if (text.startsWith(identity)) {
        // The reads before it that were cut too, when there were any (a mark of an older program
        // names the file alone).
        const QByteArrayView rest = text.sliced(identity.size());
        int earlier = 0;
        if (rest.startsWith(kCutTag) && rest.endsWith('\n')) {
          bool ok = false;
          earlier = rest.sliced(qsizetype(std::strlen(kCutTag))).chopped(1).toInt(&ok);
          if (!ok || earlier < 0 || earlier > kCutReadsBeforeSetAside)
            earlier = 0;
        }
        cuts = rest.isEmpty() || rest.startsWith(kCutTag) ? earlier + 1 : 0;
      }
      if (cuts > 0)
        ::unlink(path_.constData());
    }
    ::close(fd);
    return cuts;
  }

  // Names the file being parsed, and how many reads of it before were cut; nothing when the
  // folder takes no mark (the read goes on).
  void begin(const QByteArray &identity, int cutBefore) {
    const QByteArray text = cutBefore > 0 ? identity + kCutTag + QByteArray::number(cutBefore) + '\n' : identity;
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
    if (fd_ >= 0 && (::pwrite(fd_, text.constData(), size_t(text.size()), 0) != text.size() ||
                     ::ftruncate(fd_, text.size()) != 0)) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0)
      hold();
  }

  // The read ended: the last reader removes the mark (unless the program's end took it already).
  void done() {
    if (fd_ < 0)
      return;
    if (slot_ < 0) {
      removeIfLast(fd_, path_.constData());
    } else {
      int held = kHeld;
      if (g_held[slot_].state.compare_exchange_strong(held, kFilling))
        removeIfLast(fd_, path_.constData());
      else
        while (g_held[slot_].state.load() != kReleased)
          sched_yield(); // the program's end is taking it away on another thread
      g_held[slot_].state.store(kFree);
      slot_ = -1;
    }
    ::close(fd_);
    fd_ = -1;
  }

private:
  // Noted among the marks an orderly end takes away. A mark with no slot free is only ever
  // taken away by its read.
  void hold() {
    static const bool atExit = std::atexit(releaseAtExit) == 0;
    (void)atExit;
    if (size_t(path_.size()) >= sizeof(HeldSlot::path))
      return;
    for (int i = 0; i < kSlots; ++i) {
      int free = kFree;
      if (!g_held[i].state.compare_exchange_strong(free, kFilling))
        continue;
      g_held[i].fd = fd_;
      std::memcpy(g_held[i].path, path_.constData(), size_t(path_.size()) + 1);
      slot_ = i;
      g_held[i].state.store(kHeld);
      return;
    }
  }

  QByteArray path_;
  int fd_ = -1;
  int slot_ = -1;
};

// Tests stop a read in the middle of its parse, as a crash would.
std::atomic<void (*)()> g_whileParsing{nullptr};
std::atomic<void (*)(const QString &, int)> g_atPoint{nullptr};

// A run held at a point of one list's read (QEL_LIST_READ_HOLD_FILE, _AT, _LIST; see
// tests/README.md): "<hold>.reached" is made there, and the read waits until the hold file exists.
struct ReadHold {
  QString file;
  QString list;
  int point = -1;
};
const ReadHold &readHold() {
  static const ReadHold hold = [] {
    ReadHold h;
    h.file = qEnvironmentVariable("QEL_LIST_READ_HOLD_FILE");
    h.list = qEnvironmentVariable("QEL_LIST_READ_HOLD_LIST");
    bool ok = false;
    h.point = qEnvironmentVariableIntValue("QEL_LIST_READ_HOLD_AT", &ok);
    if (h.file.isEmpty() || h.list.isEmpty() || !ok)
      h.point = -1;
    return h;
  }();
  return hold;
}

// The read on this thread: the list it reads and the next of its ten points.
thread_local const QString *t_list = nullptr;
thread_local int t_nextPoint = 0;

void reachPoint(int point) {
  if (auto hook = g_atPoint.load(); hook && t_list)
    hook(*t_list, point);
  const ReadHold &hold = readHold();
  if (hold.point != point || !t_list || QFileInfo(*t_list).fileName() != hold.list || QFileInfo::exists(hold.file))
    return;
  QFile reached(hold.file + QStringLiteral(".reached"));
  if (reached.open(QIODevice::WriteOnly))
    reached.close();
  while (!Plist::listReadsAbandoned() && !QFileInfo::exists(hold.file))
    ::usleep(2000);
}

void passed(qsizetype at, qsizetype size) {
  while (t_nextPoint < 10 && size > 0 && at * 10 >= qint64(t_nextPoint) * size)
    reachPoint(t_nextPoint++);
}

// Tells the ten points of the parse on this thread while it lives.
class PointsTold {
public:
  explicit PointsTold(const QString &list) {
    if (!g_atPoint.load() && readHold().point < 0)
      return;
    t_list = &list;
    t_nextPoint = 0;
    Plist::impl::t_passed = passed;
    reachPoint(t_nextPoint++);
  }
  ~PointsTold() {
    Plist::impl::t_passed = nullptr;
    t_list = nullptr;
  }
  PointsTold(const PointsTold &) = delete;
  PointsTold &operator=(const PointsTold &) = delete;
};

} // namespace

namespace Plist {

namespace detail {
void setWhileParsingList(void (*hook)()) {
  g_whileParsing.store(hook);
}
void setListReadPoint(void (*hook)(const QString &list, int point)) {
  g_atPoint.store(hook);
}
} // namespace detail

void abandonListReads() {
  impl::g_abandon.store(true);
}

bool listReadsAbandoned() {
  return impl::g_abandon.load(std::memory_order_relaxed);
}

void releaseListReadMarks() {
  for (HeldSlot &slot : g_held) {
    int held = kHeld;
    // A read ending at this moment takes its own mark away.
    if (slot.state.compare_exchange_strong(held, kFilling)) {
      removeIfLast(slot.fd, slot.path);
      slot.state.store(kReleased);
    }
  }
}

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
  const int cutBefore = identity.isEmpty() ? 0 : mark.cutReadsBefore(identity);
  if (cutBefore >= kCutReadsBeforeSetAside) {
    why = "its last reads never ended";
  } else {
    if (cutBefore > 0)
      qWarning().noquote() << "list" << path << "- its last read never ended; read again";
    if (!identity.isEmpty())
      mark.begin(identity, cutBefore);
    if (auto whileParsing = g_whileParsing.load())
      whileParsing();
    {
      PointsTold points(path);
      // Past the bound, the memory there is may still run out first (a limit on the process,
      // other programs' needs): what was made goes with the parse, and the list is refused as one
      // too costly, not the end of the program.
      try {
        parsed = parseData(std::move(held), out);
      } catch (const std::bad_alloc &) {
        *out = QVariant();
        parsed = Parsed::TooCostly;
      }
    }
    mark.done();
    // Stopped by the program's end: no damage, nothing to set aside.
    if (listReadsAbandoned()) {
      *out = QVariant();
      return false;
    }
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
    if (fromListFile(path, std::move(bytes), out, keptAs))
      return ListRead::Read;
    return listReadsAbandoned() ? ListRead::Unreadable : ListRead::Damaged;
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
