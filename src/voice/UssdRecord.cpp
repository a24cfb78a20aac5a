/*
 * Builds and reads the fixed-size USSD record the backend exchanges. requestData encodes the text
 * one of two ways, refuses a text that would fill the whole text field, and writes two
 * little-endian words followed by the text into a zero-filled record. decodeReply reads the same
 * two words and picks a text decoding from the data coding scheme's high nibble (group) and low
 * nibble. The helpers bound every read to the bytes actually present.
 */
#include "UssdRecord.h"

#include "SmsPacking.h"

#include <QtEndian>
#include <algorithm>
#include <cctype>

namespace UssdRecord {

namespace {

qint32 wordAt(const QByteArray &data, int offset) {
  // A short package reads as zero instead of past its end: with 6 bytes of data, the word at
  // offset 4 is 0.
  if (data.size() < offset + 4)
    return 0;
  return qFromLittleEndian<qint32>(data.constData() + offset);
}

QByteArray textField(const QByteArray &data) {
  if (data.size() <= kTextOffset)
    return {};
  // mid clamps to the bytes present, so the text ends at the first NUL, the field's end or the
  // data's end, whichever comes first.
  const QByteArray field = data.mid(kTextOffset, kTextSize);
  const int nul = field.indexOf('\0');
  return nul < 0 ? field : field.left(nul);
}

// Whole UCS2 hexadecimal text: four hexadecimal digits a unit, nothing left over.
bool isUcs2Hex(const QByteArray &hex) {
  if (hex.size() % 4 != 0)
    return false;
  return std::all_of(hex.cbegin(), hex.cend(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace

QByteArray requestData(int n, int codeType, const QString &text, bool gsm7, const SmsCodecSettings &settings) {
  QByteArray encoded;
  if (gsm7)
    encoded = CodeTheSendingString(text, settings).toLatin1();
  else if (codeType == 15)
    encoded = text.toUtf8();
  // Using >= keeps one NUL inside the field: 8183 encoded bytes fit with the terminator in the
  // last byte, but 8184 are refused.
  if (encoded.size() >= kTextSize)
    return {};
  QByteArray record(kRecordSize, '\0');
  qToLittleEndian<qint32>(n, record.data());
  qToLittleEndian<qint32>(codeType, record.data() + 4);
  std::copy(encoded.cbegin(), encoded.cend(), record.begin() + kTextOffset);
  return record;
}

QString ucs2FromHex(const QByteArray &hex) {
  QString out;
  // A tail of one to three digits is dropped: "00410" gives "A".
  for (int i = 0; i + 4 <= hex.size(); i += 4) {
    bool ok = false;
    const uint unit = hex.mid(i, 4).toUInt(&ok, 16);
    if (!ok)
      break;
    out.append(QChar(char16_t(unit)));
  }
  return out;
}

Reply decodeReply(const QByteArray &data, bool gsm7, const SmsCodecSettings &settings) {
  Reply r;
  r.interaction = wordAt(data, 0);
  r.dcs = wordAt(data, 4);
  // A zero or negative scheme reads no text, and decoded stays false.
  if (r.dcs <= 0)
    return r;
  const QByteArray text = textField(data);
  // Worked example: dcs 0x48 gives group 4 and low 8, so the alphabet is (8 >> 2) & 3 = 2, which
  // is UCS2.
  const int group = (r.dcs >> 4) & 0xF, low = r.dcs & 0xF;
  const auto seven = [&] {
    return gsm7 ? DecodeTheFeedbackStringWithGSM7(QString::fromLatin1(text), settings) : QString::fromUtf8(text);
  };
  // Set before the branches; only the UCS2 checks and group 14 clear it again.
  r.decoded = true;
  if (group == 0) {
    r.text = seven();
  } else if (group == 1 && low == 1) {
    // UCS2 after the language: two default-alphabet characters packed into two octets.
    r.decoded = text.size() >= 4 && isUcs2Hex(text.mid(4));
    if (r.decoded)
      r.text = ucs2FromHex(text.mid(4));
  } else if (group == 1) {
    r.text = QString::fromUtf8(text);
  } else if (group >= 4 && group <= 7) {
    // Alphabet bits 10 are UCS2, 00 the default alphabet; 01 (8-bit) is shown as it comes.
    const int alphabet = (low >> 2) & 3;
    if (alphabet == 2) {
      r.decoded = isUcs2Hex(text);
      if (r.decoded)
        r.text = ucs2FromHex(text);
    } else {
      r.text = alphabet == 0 ? seven() : QString::fromUtf8(text);
    }
  } else if (group == 15) {
    // Bit 2 of the low nibble selects 8-bit data, shown as UTF-8; otherwise the default alphabet
    // is used.
    r.text = (low & 4) ? QString::fromUtf8(text) : seven();
  } else if (group == 14) {
    r.decoded = false;
  } else {
    r.text = QString::fromUtf8(text);
  }
  return r;
}

} // namespace UssdRecord
