#pragma once

#include "UIMsg.h"

#include <QByteArray>
#include <QString>

// The service centre number as the set request (768/96) carries it and both modems answer it:
// UTF-8 in 32 bytes, zero-filled.
namespace SmsCentreField {

constexpr int kWidth = 32;

inline QByteArray encode(const QString &number) {
  QByteArray bytes = number.toUtf8().left(kWidth);
  bytes.append(QByteArray(kWidth - bytes.size(), '\0'));
  return bytes;
}

// The centre as sent: UTF-8 up to the first zero byte or the end of the 32 bytes.
inline QString decode(const UIMsg &msg) {
  QByteArray bytes = msg.payload().left(kWidth);
  const int end = bytes.indexOf('\0');
  if (end >= 0)
    bytes.truncate(end);
  return QString::fromUtf8(bytes);
}

} // namespace SmsCentreField
