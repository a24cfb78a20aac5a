/*
 * Tests the fixed-size package UIMsg sends and receives. Encode writes each header field
 * little-endian at a fixed offset, followed by the data field. Decode accepts only arrays of
 * exactly kPackageSize bytes and clamps the length read from the wire into the data field's range.
 * The word accessors look only within the payload's length.
 */
#include "UIMsg.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A zeroed package with the first word set to 1, the major and minor ids at 8 and 10, and the
// given data length at 20. Its data bytes stay zero, so a clamped length decodes to that many zero
// bytes.
QByteArray rawPackage(int32_t length, uint16_t major = 258, uint16_t minor = 72) {
  QByteArray b(UIMsg::kPackageSize, '\0');
  auto *p = reinterpret_cast<uchar *>(b.data());
  qToLittleEndian<qint32>(1, p);
  qToLittleEndian<quint16>(major, p + 8);
  qToLittleEndian<quint16>(minor, p + 10);
  qToLittleEndian<qint32>(length, p + 20);
  return b;
}

TEST(UIMsg, EncodesEveryFieldLittleEndianAtItsOffset) {
  UIMsg m;
  m.moduleId = 0x01020304;
  m.majorId = 0x0102;
  m.minorId = 0x0304;
  m.type = -2;
  m.result = 0xFF;
  ASSERT_TRUE(m.setPayload("abc"));
  const QByteArray b = m.encode();
  // 8220 bytes: a 24-byte header, the 8192-byte data field ending at 8216, and four trailing bytes
  // that stay zero.
  ASSERT_EQ(b.size(), 8220);
  const auto *p = reinterpret_cast<const uchar *>(b.constData());
  EXPECT_EQ(qFromLittleEndian<qint32>(p + 0), 1);
  EXPECT_EQ(QByteArray(b.constData() + 4, 4), QByteArray("\x04\x03\x02\x01", 4));
  EXPECT_EQ(QByteArray(b.constData() + 8, 2), QByteArray("\x02\x01", 2));
  EXPECT_EQ(QByteArray(b.constData() + 10, 2), QByteArray("\x04\x03", 2));
  EXPECT_EQ(qFromLittleEndian<qint32>(p + 12), -2);
  EXPECT_EQ(p[16], 0xFF);
  EXPECT_EQ(QByteArray(b.constData() + 17, 3), QByteArray(3, '\0'));
  EXPECT_EQ(qFromLittleEndian<qint32>(p + 20), 3);
  EXPECT_EQ(QByteArray(b.constData() + 24, 4), QByteArray("abc\0", 4));
  EXPECT_EQ(b.right(4), QByteArray(4, '\0'));
}

TEST(UIMsg, RoundTripsThroughDecode) {
  UIMsg m;
  m.moduleId = 5;
  m.majorId = 768;
  m.minorId = 12;
  m.type = 1;
  m.setPayload(QByteArray(8192, 'x'));
  UIMsg back;
  ASSERT_TRUE(UIMsg::decode(m.encode(), &back));
  EXPECT_EQ(back.moduleId, 5);
  EXPECT_EQ(back.majorId, 768);
  EXPECT_EQ(back.minorId, 12);
  EXPECT_EQ(back.type, 1);
  EXPECT_EQ(back.payload(), QByteArray(8192, 'x'));
}

TEST(UIMsg, RefusesArraysOfTheWrongSize) {
  UIMsg out;
  // 16440 is two whole packages back to back, and decode refuses that too.
  for (int size : {0, 1, 8219, 8221, 16440})
    EXPECT_FALSE(UIMsg::decode(QByteArray(size, '\0'), &out)) << size;
}

TEST(UIMsg, ClampsDataLengthOutsideTheDataField) {
  struct Case {
    int32_t wire;
    int32_t decoded;
  };
  // Negative lengths read as 0 and lengths past 8192 as 8192, even at the int32 extremes.
  for (const Case &c : {Case{-1, 0}, Case{INT32_MIN, 0}, Case{0, 0}, Case{8192, 8192}, Case{8193, 8192},
                        Case{9000, 8192}, Case{INT32_MAX, 8192}}) {
    UIMsg m;
    ASSERT_TRUE(UIMsg::decode(rawPackage(c.wire), &m));
    EXPECT_EQ(m.dataLength, c.decoded) << c.wire;
    EXPECT_EQ(m.payload().size(), c.decoded);
  }
}

TEST(UIMsg, RefusesPayloadLongerThanTheDataField) {
  UIMsg m;
  ASSERT_TRUE(m.setPayload("keep"));
  EXPECT_FALSE(m.setPayload(QByteArray(8193, 'y')));
  EXPECT_EQ(m.payload(), QByteArray("keep"));
}

TEST(UIMsg, MakeIDCombinesMajorAndMinor) {
  // 258 * 65536 = 16908288, plus 68 gives 16908356; both ids at 0xFFFF give 0xFFFFFFFF, which
  // reads as -1.
  EXPECT_EQ(UIMsg::makeID(258, 68), 16908356);
  EXPECT_EQ(UIMsg::makeID(258, 72), 16908360);
  EXPECT_EQ(UIMsg::makeID(0xFFFF, 0xFFFF), -1); // a signed 32-bit value
}

// A reply's words are read only where its payload holds them: a short reply reads 0, or is
// refused by readWord, and never shows the bytes left over beyond its length.
TEST(UIMsg, WordsAreReadOnlyWithinThePayloadAndWrittenLittleEndian) {
  EXPECT_EQ(UIMsg::wordBytes(0x04030201), QByteArray("\x01\x02\x03\x04", 4));
  UIMsg m;
  // A 10-byte payload: 7 at offset 0, 0xFFFFFFFF at 4, and two bytes at 8. A word at 8 or 7 would
  // reach past byte 9, so it reads 0 or is refused.
  ASSERT_TRUE(m.setPayload(UIMsg::wordBytes(7) + UIMsg::wordBytes(0xFFFFFFFF) + QByteArray("\x05\x00", 2)));
  m.data[10] = 9; // beyond the payload's length: not part of the reply
  EXPECT_EQ(m.wordAt(0), 7u);
  EXPECT_EQ(m.wordAt(4), 0xFFFFFFFFu);
  EXPECT_EQ(m.wordAt(8), 0u);
  EXPECT_EQ(m.wordAt(-4), 0u);
  quint32 word = 42;
  EXPECT_TRUE(m.readWord(4, &word));
  EXPECT_EQ(word, 0xFFFFFFFFu);
  word = 42;
  for (int offset : {-1, 7, 8, UIMsg::kDataSize})
    EXPECT_FALSE(m.readWord(offset, &word)) << offset;
  EXPECT_EQ(word, 42u);
}

} // namespace
