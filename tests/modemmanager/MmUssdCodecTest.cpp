// The USSD texts between the program's records and ModemManager, checked against the program's
// own encoder and decoder.
#include "MmUssdCodec.h"
#include "UssdRecord.h"

#include <gtest/gtest.h>

namespace {

TEST(MmUssdCodec, RequestsAreReadPackedOrPlain) {
  struct Case {
    QString text;
    bool gsm7;
  } cases[] = {{"*100#", true}, {"*100#", false},           {"1", true},           {"1", false},    {"12", true},
               {"12", false},   {"*123*4567890123#", true}, {"Hello there", true}, {"ABCD", false}, {"ok", false}};
  for (const Case &c : cases) {
    const QByteArray record = UssdRecord::requestData(1, 15, c.text, c.gsm7);
    ASSERT_FALSE(record.isEmpty());
    EXPECT_EQ(MmUssdCodec::requestText(record), c.text) << c.text.toStdString() << " gsm7 " << c.gsm7;
  }
  // A record without text, and one cut short, read as no text.
  EXPECT_EQ(MmUssdCodec::requestText(QByteArray(8192, '\0')), QString());
  EXPECT_EQ(MmUssdCodec::requestText(QByteArray(4, '\0')), QString());
}

TEST(MmUssdCodec, RepliesReadTheSameWhateverTheProgramsAlphabet) {
  const QString texts[] = {QStringLiteral("Balance 12.50 EUR. 1 Top up 2 Offers"), QStringLiteral("Привет, ¥ € 😀"),
                           QString()};
  for (const QString &text : texts)
    for (bool gsm7 : {true, false})
      for (int interaction : {0, 1, 2, 5}) {
        const UssdRecord::Reply r = UssdRecord::decodeReply(MmUssdCodec::replyRecord(interaction, text), gsm7);
        EXPECT_TRUE(r.decoded);
        EXPECT_EQ(r.interaction, interaction);
        EXPECT_EQ(r.text, text);
      }
  // A reply longer than the record keeps its terminator inside it.
  const QByteArray big = MmUssdCodec::replyRecord(0, QString(5000, QLatin1Char('x')));
  EXPECT_EQ(big.size(), 8192);
  EXPECT_EQ(big.back(), '\0');
  EXPECT_EQ(UssdRecord::decodeReply(big, true).text,
            QString((MmUssdCodec::kRecordSize - MmUssdCodec::kTextOffset - 1) / 4, QLatin1Char('x')));
}

} // namespace
