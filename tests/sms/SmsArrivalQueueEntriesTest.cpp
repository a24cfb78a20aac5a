// A queue of arrivals left by an earlier run is read as hostile input: an entry that holds no
// message is left out, and the messages beside it are filed once.
#include "Plist.h"
#include "SafeFile.h"
#include "SimulatedModem.h"
#include "SmsPcListFixture.h"
#include "SmsStore.h"
#include "TestSupport.h"

#include <QFile>

namespace {

class ArrivalQueueEntries : public SmsPcListFixture {
protected:
  void SetUp() override {
    SmsPcListFixture::SetUp();
    // Points the backend at the fixture's list folder, so the queue and list it files are the ones
    // each test writes; TearDown unsets it for later tests.
    qputenv("QEL_MODEMLIST_DIR", modemList.toLocal8Bit());
  }
  void TearDown() override {
    qunsetenv("QEL_MODEMLIST_DIR");
    SmsPcListFixture::TearDown();
  }
};

// Each case writes a queue holding one malformed entry and then one valid arrival, and only the
// valid arrival must reach the InBox.
TEST_F(ArrivalQueueEntries, AnEntryHoldingNoMessageIsNeverFiled) {
  const struct {
    const char *what;
    QVariant entry;
  } hostile[] = {
      {"a record of no message fields", QVariantMap{{"record", QVariantMap{{"junk", 1}}}, {"position", 0}}},
      {"a summary that is text", QVariantMap{{"record", QVariantMap{{"concatSmsInfo", "text"}}}}},
      {"parts that are a number", QVariantMap{{"record", QVariantMap{{"smsInfo", 3}}}}},
      {"parts that are not records", QVariantMap{{"record", QVariantMap{{"smsInfo", QVariantList{1, "x"}}}}}},
      {"a text that is a list", QVariantMap{{"record", QVariantMap{{"messagetext", QVariantList{1}}}}}},
      {"an entry that is text", QStringLiteral("record")},
  };
  for (const auto &h : hostile) {
    SCOPED_TRACE(h.what);
    // A fresh 50-message list each round, so an InBox of 51 counts exactly one filed message.
    writeList(50, [](int) { return false; }, {});
    const QVariantMap arrival = arrivalRecord(1);
    // The bad entry comes first, so skipping it must not stop the valid record behind it.
    ASSERT_TRUE(SafeFile::writeAtomically(
        pcPath() + ".arrivals",
        Plist::toXml(QVariantList{h.entry, QVariantMap{{"record", arrival}, {"position", 0}}})));
    auto modem = std::make_unique<SimulatedModem>(
        QVariantMap{{"SIM", QVariantMap{{"State", "Ready"}}}, {"SMS", QVariantMap{{"ReceivePosition", 0}}}});
    modem->programAppeared();
    // A ready SIM with arrivals kept on the PC makes the new modem drain the queue; its file
    // vanishing marks the end.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QFile::exists(pcPath() + ".arrivals"); }));
    QVariantMap dict;
    ListFile::read(pcPath(), &dict);
    const QVariantList inBox = dict.value("InBox").toList();
    EXPECT_EQ(inBox.size(), 51);
    EXPECT_EQ(inBox.value(0), arrival);
    // Ended before the next round, so each case starts its own modem.
    modem.reset();
  }
}

} // namespace
