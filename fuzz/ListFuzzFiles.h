// The list file fuzz targets' own file handling: a text written as a hand would leave it (no
// record of this module's last write beside it) and read back as it lies.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdlib>

namespace listfuzz {

inline void writeBytes(const QString &path, const QByteArray &bytes) {
  QFile::remove(path + QStringLiteral(".lock"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    std::abort();
  f.write(bytes);
}

inline QByteArray readBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace listfuzz
