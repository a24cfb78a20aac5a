/*
 * Turns the package into exactly kPackageSize bytes and back, one field at a time in little-endian
 * order, with fixed offsets: version, module, major, minor, type, a one-byte result, the data
 * length, the data area and a three-byte tail. The payload helpers keep `dataLength` and `data` in
 * step and read 32-bit words only from bytes the length covers. Both directions clamp the length
 * into 0..kDataSize, so a decoded package never claims more data than it holds.
 */
#include "UIMsg.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {
constexpr int kOffVersion = 0;
constexpr int kOffModule = 4;
constexpr int kOffMajor = 8;
constexpr int kOffMinor = 10;
constexpr int kOffType = 12;
constexpr int kOffResult = 16;
constexpr int kOffLength = 20;
// The tail starts at 24 + 8192 = 8216 and takes three bytes; byte 8219 is written as zero and
// never read back.
constexpr int kOffTail = UIMsg::kDataOffset + UIMsg::kDataSize;
} // namespace

bool UIMsg::setPayload(const QByteArray &bytes) {
  if (bytes.size() > kDataSize)
    return false;
  // The whole area is zeroed first because encode copies all kDataSize bytes, so a shorter new
  // payload would otherwise send the end of the previous one.
  data.fill(0);
  if (!bytes.isEmpty())
    std::memcpy(data.data(), bytes.constData(), size_t(bytes.size()));
  dataLength = int32_t(bytes.size());
  return true;
}

// The bound is the clamped length, not the buffer size: with dataLength 6, offset 4 needs bytes
// 4..7, and 8 > 6 answers false.
bool UIMsg::readWord(int offset, quint32 *out) const {
  // A hand-built package may claim more than it can hold.
  if (offset < 0 || offset + 4 > std::clamp(dataLength, 0, kDataSize))
    return false;
  *out = qFromLittleEndian<quint32>(data.data() + offset);
  return true;
}

quint32 UIMsg::wordAt(int offset) const {
  quint32 word = 0;
  // The result is ignored; because readWord leaves `word` alone on failure, a word the payload
  // lacks reads as 0.
  readWord(offset, &word);
  return word;
}

QByteArray UIMsg::wordBytes(quint32 value) {
  QByteArray bytes(4, '\0');
  qToLittleEndian<quint32>(value, bytes.data());
  return bytes;
}

QByteArray UIMsg::encode() const {
  QByteArray out(kPackageSize, '\0');
  auto *p = reinterpret_cast<uchar *>(out.data());
  qToLittleEndian<qint32>(version, p + kOffVersion);
  qToLittleEndian<qint32>(moduleId, p + kOffModule);
  qToLittleEndian<quint16>(majorId, p + kOffMajor);
  qToLittleEndian<quint16>(minorId, p + kOffMinor);
  qToLittleEndian<qint32>(type, p + kOffType);
  // Only one byte holds the result; bytes 17..19 stay zero from the buffer's initial fill.
  p[kOffResult] = result;
  // A length set by hand outside the range goes out clamped, e.g. 9000 as 8192 and -1 as 0.
  const int32_t len = std::clamp<int32_t>(dataLength, 0, kDataSize);
  qToLittleEndian<qint32>(len, p + kOffLength);
  // All kDataSize bytes are copied whatever the length says; the receiver uses the length field to
  // know how many count.
  std::memcpy(p + kDataOffset, data.data(), kDataSize);
  std::memcpy(p + kOffTail, tail.data(), tail.size());
  return out;
}

bool UIMsg::decode(const QByteArray &bytes, UIMsg *out) {
  if (bytes.size() != kPackageSize)
    return false;
  const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
  // The package is built in a local and assigned in one step at the end, so `out` changes only on
  // success.
  UIMsg m;
  m.version = qFromLittleEndian<qint32>(p + kOffVersion);
  m.moduleId = qFromLittleEndian<qint32>(p + kOffModule);
  m.majorId = qFromLittleEndian<quint16>(p + kOffMajor);
  m.minorId = qFromLittleEndian<quint16>(p + kOffMinor);
  m.type = qFromLittleEndian<qint32>(p + kOffType);
  m.result = p[kOffResult];
  m.dataLength = std::clamp<int32_t>(qFromLittleEndian<qint32>(p + kOffLength), 0, kDataSize);
  std::memcpy(m.data.data(), p + kDataOffset, kDataSize);
  std::memcpy(m.tail.data(), p + kOffTail, m.tail.size());
  *out = m;
  return true;
}
