// Whatever ModemManager cannot do is answered at once with its failure answer: every request of
// the table gets exactly one answer, none a success; and a program asking for the device lock or
// the card's phonebook hears there is none.
#include "MmUnsupported.h"
#include "MmBackendFixture.h"
#include "PBModemBlocks.h"

namespace {

using MmUnsupportedAnswers = MmBackendFixture;

TEST_F(MmUnsupportedAnswers, EveryRequestOfTheTableIsAnsweredAsFailed) {
  ASSERT_TRUE(fake->start()) << fake->whyNotStarted().toStdString();
  fake->addModem();
  makeModem();
  ASSERT_TRUE(waitFor(4, 9));
  // The card's phonebook: no room; the device lock: off.
  const PBModemBlocks::ReadResult book = PBModemBlocks::parseReadResult(last(1025, 0).payload());
  EXPECT_EQ(book.maxIndex, 0);
  EXPECT_EQ(Payload::u32At(last(0, 27), 0), 0u);

  for (const MmUnsupported::Entry &e : MmUnsupported::entries()) {
    for (int minor = e.firstMinor; minor <= e.lastMinor; ++minor) {
      SCOPED_TRACE(std::string(e.what) + " " + std::to_string(e.major) + "/" + std::to_string(minor));
      sent.clear();
      request(e.major, uint16_t(minor), QByteArray(64, '\0'));
      ASSERT_EQ(sent.size(), 1) << "exactly one answer, at once";
      const UIMsg &answer = sent.first();
      const bool failed = answer.result == UIMsg::kResultFailure ||
                          (answer.majorId == 1029 && !PBModemBlocks::parseWriteResult(answer.payload()).success);
      EXPECT_TRUE(failed);
    }
  }
}

} // namespace
