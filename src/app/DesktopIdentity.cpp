#include "DesktopIdentity.h"

#include "Bundle.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

namespace DesktopIdentity {

void apply(const Bundle &bundle) {
  // One version everywhere (About, the settings, diagnostics, the updater): the build's, which
  // CMake writes into the bundle's Info.plist.
  const QString version = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
  if (!version.isEmpty())
    QCoreApplication::setApplicationVersion(version);
  const QString id = QString::fromLatin1(kDesktopId);
  QGuiApplication::setDesktopFileName(id);
  QIcon icon;
  for (const int size : {32, 48, 64, 128, 256}) {
    const QString file =
        bundle.resourcePath() + QStringLiteral("/icons/hicolor/%1x%1/apps/%2.png").arg(QString::number(size), id);
    if (QFileInfo::exists(file))
      icon.addFile(file, QSize(size, size));
  }
  // With "IconChangeWithConnected" on, the connection state's icons take its place later.
  if (!icon.isNull())
    QApplication::setWindowIcon(icon);
}

} // namespace DesktopIdentity
