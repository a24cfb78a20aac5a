/*
 * Converts between the program's fixed-size USSD records and the plain strings that ModemManager
 * takes and gives. Reading a request stops at the first NUL and unpacks GSM 7-bit hexadecimal only
 * when repacking reproduces the same digits. Writing a reply fills the two words and the text as
 * UCS2 hexadecimal.
 */
#include "MmUssdCodec.h"

#include "SmsCodecSettings.h"
#include "SmsPacking.h"

#include <QtEndian>
#include <algorithm>

namespace MmUssdCodec {

namespace {
bool isHexDigits(const QByteArray &text) {
  return std::all_of(text.cbegin(), text.cend(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

bool isPrintableAscii(const QString &text) {
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}
} // namespace

QString requestText(const QByteArray &record) {
  if (record.size() <= kTextOffset)
    return {};
  QByteArray text = record.mid(kTextOffset, kRecordSize - kTextOffset);
  const int nul = text.indexOf('\0');
  if (nul >= 0)
    text.truncate(nul);
  // Example: "*100#" contains '*' and '#', so it is not hex digits and is read as UTF-8 as it
  // stands. Lowercase hex also counts as plain text.
  if (!text.isEmpty() && text.size() % 2 == 0 && isHexDigits(text)) {
    const SmsCodecSettings settings;
    const QString unpacked = DecodeTheFeedbackStringWithGSM7(QString::fromLatin1(text), settings);
    // The round trip keeps a digit string that merely looks like hex from being unpacked, unless
    // packing its unpacked form gives back exactly those digits.
    if (!unpacked.isEmpty() && isPrintableAscii(unpacked) &&
        CodeTheSendingString(unpacked, settings).toLatin1() == text)
      return unpacked;
  }
  return QString::fromUtf8(text);
}

QByteArray replyRecord(int interaction, const QString &text) {
  QByteArray record(kRecordSize, '\0');
  qToLittleEndian<qint32>(interaction, record.data());
  qToLittleEndian<qint32>(kUcs2Coding, record.data() + 4);
  QByteArray hex;
  for (QChar c : text) {
    // Four digits a unit, and the terminator stays inside the record.
    if (kTextOffset + hex.size() + 4 >= kRecordSize)
      break;
    // Each UTF-16 unit, surrogate halves included, becomes four uppercase digits; 'A' (0x41)
    // becomes "0041".
    hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
  }
  std::copy(hex.cbegin(), hex.cend(), record.begin() + kTextOffset);
  return record;
}

} // namespace MmUssdCodec
