#pragma once

#include <QByteArray>
#include <QString>

// The USSD records of the program (module 7, 1792/139 and 1792/140: an interaction word, a
// coding word and a NUL-terminated text in 8192 bytes) against ModemManager's plain texts.
namespace MmUssdCodec {

inline constexpr int kRecordSize = 8192, kTextOffset = 8;
// UCS2 in the general coding group: the program reads it whatever its own alphabet setting.
inline constexpr int kUcs2Coding = 0x48;

// The text of a request record. The program sends the text packed as GSM 7-bit hexadecimal
// (its default) or as UTF-8: a text that is packed hexadecimal of printable ASCII and packs
// back to the same digits is read unpacked, any other as it stands.
QString requestText(const QByteArray &record);

// A reply record carrying `text` as UCS2 hexadecimal.
QByteArray replyRecord(int interaction, const QString &text);

} // namespace MmUssdCodec
