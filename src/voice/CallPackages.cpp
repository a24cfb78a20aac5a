/*
 * Decodes fields of the backend's call packages from a UIMsg's data, bounding every read by the
 * clamped data length, and builds the fixed-size dial request.
 */
#include "CallPackages.h"

#include "UIMsg.h"

#include <QtEndian>
#include <algorithm>

namespace CallPackages {

QString textAt(const UIMsg &msg, int offset, int width) {
  // Clamping keeps a negative or oversized dataLength from reading outside the data buffer.
  const int length = std::clamp(msg.dataLength, 0, UIMsg::kDataSize);
  if (offset < 0 || width <= 0 || offset >= length)
    return {};
  const int end = std::min(offset + width, length);
  const char *begin = reinterpret_cast<const char *>(msg.data.data()) + offset;
  // Stops at the first zero byte inside the window; without one, the whole window becomes the
  // text.
  const char *stop = std::find(begin, begin + (end - offset), '\0');
  return QString::fromUtf8(begin, stop - begin);
}

QString dialableNumber(const QString &text) {
  static const QString allowed = QStringLiteral("0123456789+PW*#");
  QString kept;
  for (const QChar c : text) {
    // Checked before each character, so at most 32 allowed characters are kept and the rest of the
    // text is ignored.
    if (kept.size() >= kDialNumberLimit)
      break;
    if (allowed.contains(c))
      kept += c;
  }
  return kept;
}

QString incomingNumber(const UIMsg &msg) {
  return dialableNumber(textAt(msg, 0, kIncomingNumberWidth));
}

QString waitingNumber(const UIMsg &msg) {
  return dialableNumber(textAt(msg, 0, kWaitingNumberWidth));
}

int stageCode(const UIMsg &msg) {
  return int(msg.wordAt(0));
}

QStringList emergencyNumbers(const UIMsg &msg) {
  QStringList out;
  for (int i = 0; i < kEmergencyCount; ++i) {
    const QString number = textAt(msg, i * kEmergencyWidth, kEmergencyWidth);
    if (number.isEmpty())
      break;
    out << number;
  }
  return out;
}

QList<CallerRecord> callerList(const UIMsg &msg) {
  const int length = std::clamp(msg.dataLength, 0, UIMsg::kDataSize);
  // Records follow the 4-byte count. For example, length 200 fits (200 - 4) / 76 = 2 records, so a
  // count word of 5 yields 2.
  const int fit = length < 4 ? 0 : (length - 4) / kCallerRecordSize;
  const quint32 count = std::min<quint32>({msg.wordAt(0), quint32(kMaxCallers), quint32(fit)});
  QList<CallerRecord> out;
  for (int i = 0; i < int(count); ++i) {
    const int at = 4 + i * kCallerRecordSize;
    CallerRecord r;
    r.id = int(msg.wordAt(at));
    r.direction = int(msg.wordAt(at + 4));
    r.state = int(msg.wordAt(at + 8));
    r.number = dialableNumber(textAt(msg, at + kCallerNumberOffset, kCallerNumberWidth));
    out << r;
  }
  return out;
}

QByteArray dialData(const QString &number) {
  QByteArray data = number.toUtf8().left(kDialNumberSize);
  // left() caps the size at 100, so the padding is never negative and the data is always exactly
  // 100 bytes.
  data.append(QByteArray(kDialNumberSize - data.size(), '\0'));
  return data;
}

} // namespace CallPackages
