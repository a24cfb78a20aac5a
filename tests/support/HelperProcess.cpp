/*
 * Decides whether a test's helper process is still making progress by reading Linux /proc.
 * statFields splits one stat line, processTree follows parent ids to gather every descendant, and
 * processWorking sums their processor time and looks for threads that are runnable or waiting for
 * the disk. whileItWorks polls a readiness check and samples processWorking after each wait, and
 * it gives up only on exit or a full idle ceiling. helperEnd and stopHelper report on and end a
 * helper; PrivateBus uses them to launch dbus-daemon and read its address.
 */
#include "HelperProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMultiHash>
#include <algorithm>

namespace testsupport {

namespace {

// The fields of a /proc stat line after the command's name, which is in parentheses and may hold
// anything; empty when the file cannot be read.
QList<QByteArray> statFields(const QString &path) {
  QFile stat(path);
  if (!stat.open(QIODevice::ReadOnly))
    return {};
  const QByteArray line = stat.readAll();
  // The last ) is searched for because the name may hold one. Skipping ") " makes index 0 the
  // state and index 1 the parent id.
  const qsizetype close = line.lastIndexOf(')');
  return close < 0 ? QList<QByteArray>{} : line.mid(close + 2).split(' ');
}

// `pid` and every process descended from it.
QList<qint64> processTree(qint64 pid) {
  QMultiHash<qint64, qint64> children;
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool isPid = false;
    const qint64 member = entry.toLongLong(&isPid);
    if (!isPid)
      continue;
    const QList<QByteArray> fields = statFields(QStringLiteral("/proc/%1/stat").arg(member));
    if (fields.size() > 1)
      children.insert(fields.at(1).toLongLong(), member);
  }
  QList<qint64> tree{pid};
  // tree grows while it is walked, so each appended process has its own children added in turn,
  // breadth first.
  for (qsizetype i = 0; i < tree.size(); ++i)
    tree += children.values(tree.at(i));
  return tree;
}

} // namespace

bool processWorking(qint64 pid, qint64 *used) {
  if (pid <= 0 || !QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
    return false;
  qint64 now = 0;
  bool busyNow = false;
  for (const qint64 member : processTree(pid)) {
    const QList<QByteArray> fields = statFields(QStringLiteral("/proc/%1/stat").arg(member));
    // Indexes 11 to 14 are utime, stime, cutime and cstime. A short or unreadable line, such as
    // from a process that just ended, adds nothing.
    if (fields.size() < 15)
      continue;
    // utime, stime, cutime, cstime
    for (int i = 11; i <= 14; ++i)
      now += fields.at(i).toLongLong();
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(member));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QList<QByteArray> t = statFields(tasks.filePath(task + QStringLiteral("/stat")));
      const char state = t.isEmpty() || t.first().isEmpty() ? '?' : t.first().at(0);
      busyNow = busyNow || state == 'R' || state == 'D';
    }
  }
  // now is never negative, so with *used at -1 the first sample always reports work.
  const bool ran = now != *used;
  *used = now;
  return ran || busyNow;
}

bool whileItWorks(QProcess &p, const std::function<bool()> &ready, int idleCeilingMs) {
  qint64 used = -1;
  int idleSamples = 0;
  QElapsedTimer idle;
  idle.start();
  // A 20000 ms ceiling needs 20 idle samples and 20 s since the last sign of work; a ceiling below
  // 1000 ms needs one sample.
  const int wantedSamples = std::max(1, idleCeilingMs / 1000);
  while (!ready()) {
    if (p.state() == QProcess::NotRunning)
      return ready();
    waitUntil([&] { return ready() || p.state() == QProcess::NotRunning; }, std::min(1000, idleCeilingMs));
    if (processWorking(p.processId(), &used)) {
      idle.restart();
      idleSamples = 0;
    } else if (++idleSamples >= wantedSamples && idle.hasExpired(idleCeilingMs)) {
      drainPosted();
      return ready();
    }
  }
  return true;
}

QString helperEnd(QProcess &p) {
  QString end =
      p.state() == QProcess::NotRunning
          ? QStringLiteral("it ended (%1, code %2)")
                .arg(p.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit") : QStringLiteral("crash"))
                .arg(p.exitCode())
          : QStringLiteral("it did nothing for %1 s").arg(kBusyCeilingMs / 1000);
  // A helper that never started replaces the exit text with the start error.
  if (p.error() == QProcess::FailedToStart)
    end = QStringLiteral("it did not start: ") + p.errorString();
  // Error output can be read only when it was kept on its own channel; its last 1000 bytes are
  // shown.
  const QByteArray err = p.processChannelMode() == QProcess::SeparateChannels ? p.readAllStandardError() : QByteArray();
  return err.isEmpty() ? end : end + QStringLiteral("; it said: ") + QString::fromLocal8Bit(err.right(1000));
}

bool stopHelper(QProcess &p) {
  if (p.state() == QProcess::NotRunning)
    return true;
  p.terminate();
  // Nothing is judged on how it ends: one slow to end is killed.
  if (!p.waitForFinished(5000))
    p.kill();
  // After kill, the second wait confirms the end; a state that is already NotRunning also counts
  // as ended.
  return p.waitForFinished(5000) || p.state() == QProcess::NotRunning;
}

PrivateBus::~PrivateBus() {
  stopHelper(daemon_);
}

QString PrivateBus::start() {
  daemon_.setProcessChannelMode(QProcess::SeparateChannels);
  daemon_.setReadChannel(QProcess::StandardOutput);
  daemon_.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  // The address is the daemon's first line, written once it listens.
  if (!whileItWorks(daemon_, [&] { return daemon_.canReadLine(); }))
    return QStringLiteral("the private bus daemon named no address: ") + helperEnd(daemon_);
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  return address_.isEmpty() ? QStringLiteral("the private bus daemon named an empty address") : QString();
}

} // namespace testsupport
