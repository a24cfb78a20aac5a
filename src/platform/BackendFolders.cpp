/*
 * Names and clears per-process folders in the runtime folder, or the temporary folder when that is
 * unset or not a folder. The template's name and the later scan both use the same prefix and
 * base(), so the scan finds what a template produced and reads the process id back from the name.
 */
#include "BackendFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

const QString kPhonebookPrefix = QStringLiteral("vArivevorer-pb-");

QString base() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
}

} // namespace

namespace BackendFolders {

QString phonebookTemplate() {
  return base() + QLatin1Char('/') + kPhonebookPrefix + QString::number(QCoreApplication::applicationPid()) +
         QStringLiteral("-XXXXXX");
}

void removeLeftByEndedProcesses() {
  const qint64 self = QCoreApplication::applicationPid();
  for (const QFileInfo &stale : QDir(base()).entryInfoList({kPhonebookPrefix + QLatin1Char('*')},
                                                           QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    bool ok = false;
    // The id is the text between the prefix and the next dash: the name prefix + "4242-Ab12Cd"
    // gives 4242.
    const qint64 pid = stale.fileName().mid(kPhonebookPrefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    if (!ok || pid <= 0 || pid == self || stale.isSymLink() || stale.ownerId() != ::geteuid())
      continue;
    // A process that has ended but was not yet waited for still answers here: it is left for
    // the next look.
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
      continue;
    // Reached only when kill failed with ESRCH, meaning no process has that id; any other error,
    // such as EPERM for another user's process, keeps the folder.
    QDir(stale.filePath()).removeRecursively();
  }
}

} // namespace BackendFolders
