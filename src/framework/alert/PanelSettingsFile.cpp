#include "PanelSettingsFile.h"

#include "SafeFile.h"

#include <QFileInfo>
#include <QSettings>

PanelSettingsFile::PanelSettingsFile() {
  keepPrivate(true);
}

PanelSettingsFile::~PanelSettingsFile() {
  keepPrivate(false);
}

QString PanelSettingsFile::path() {
  // The same settings object the dialogs open, so the same file wherever Qt puts it.
  return QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
}

void PanelSettingsFile::keepPrivate(bool create) {
  const QString file = path();
  if (file.isEmpty())
    return;
  // Qt would make a missing configuration folder with the umask's mode.
  if (create && !SafeFile::makeFolder(QFileInfo(file).absolutePath(), 0700))
    return;
  SafeFile::makePrivate(file, create);
}
