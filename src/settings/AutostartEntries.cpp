#include "AutostartEntries.h"

#include "SafeFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace AutostartEntries {

QString folder() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // XDG base directories ignore a relative value.
  if (base.isEmpty() || QDir::isRelativePath(base))
    base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/autostart");
}

QString path(Kind kind) {
  return folder() + (kind == Kind::AtLogin ? QStringLiteral("/org.qel.ConnectionManager.desktop")
                                           : QStringLiteral("/org.qel.ConnectionManager-device.desktop"));
}

namespace {
// Exec quoting of freedesktop.org desktop entries: the program in double quotes, with '"', '`',
// '$' and '\' escaped; '%' is doubled (a field code otherwise).
QString quoted(const QString &program) {
  QString q;
  for (const QChar c : program) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
      q += u'\\';
    if (c == u'%')
      q += u'%';
    q += c;
  }
  // The value of a key is itself escaped once more for backslashes.
  q.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  return u'"' + q + u'"';
}
} // namespace

QString entryText(Kind kind, const QString &program) {
  const bool device = kind == Kind::WhenDevice;
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
  text += device ? QStringLiteral("Name=Connection Manager (when a modem is plugged in)\n")
                 : QStringLiteral("Name=Connection Manager\n");
  text += QStringLiteral("Exec=") + quoted(program);
  if (device)
    text += QStringLiteral(" --") + QLatin1String(kWhenDeviceOption);
  text += QStringLiteral("\nIcon=org.qel.ConnectionManager\nTerminal=false\nNoDisplay=true\n"
                         "X-GNOME-Autostart-enabled=true\n");
  return text;
}

bool set(Kind kind, bool on, const QString &program) {
  const QString file = path(kind);
  if (!on)
    return !QFileInfo::exists(file) || QFile::remove(file);
  if (program.isEmpty())
    return false;
  // As for the settings folder: a run as root with a user's HOME (sudo -E) would leave root's
  // entry, or root's autostart folder, in that user's home, which the user could then neither
  // change nor remove. Nothing is made there.
  uint owner = 0;
  QString theirs;
  if (SafeFile::insideAnotherUsersFolder(file, &owner, &theirs)) {
    qWarning().noquote() << "AutostartEntries: not writing" << file << "- it would lie in" << theirs << "of user"
                         << owner;
    return false;
  }
  if (!SafeFile::makeFolder(folder(), 0700))
    return false;
  return SafeFile::writeAtomically(file, entryText(kind, program).toUtf8());
}

bool isSet(Kind kind) {
  return QFileInfo::exists(path(kind));
}

} // namespace AutostartEntries
