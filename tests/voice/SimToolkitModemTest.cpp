// The simulated modem's SIM toolkit and GPS receiver on their own: what they push, and that odd
// requests from the program change nothing.
#include "GpsReceiver.h"
#include "SimToolkit.h"
#include "SimulatedModem.h"
#include "StkRecords.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Fixture that builds one simulated modem from a fixed scenario and records every package it
// pushes, so each test can pick packages out by their major and minor ids.
class SimulatedToolkit : public ::testing::Test {
protected:
  // Every package the modem emitted, in arrival order; tests clear it so that later checks see
  // only what a step caused.
  QList<UIMsg> out;
  std::unique_ptr<SimulatedModem> modem;

  void start() {
    const QVariantList services{QVariantMap{{"Text", "News"}, {"Alert", "Hello"}}};
    // Two top-level items: one opens a sub-menu whose item shows the alert "Hello", the other asks
    // for an input of 1 to 4 characters.
    const QVariantList items{
        QVariantMap{{"Text", "Services"}, {"Items", services}},
        QVariantMap{{"Text", "Code"}, {"Input", QVariantMap{{"Prompt", "Code?"}, {"Min", 1}, {"Max", 4}}}}};
    // The GPS test relies on SearchFixes being 0 here: its first position report is expected in
    // the tracking state.
    QVariantMap scenario{{"SIM", QVariantMap{{"State", "Ready"}, {"PIN", "1234"}, {"PUK", "12345678"}}},
                         {"STK", QVariantMap{{"Title", "SIM"}, {"Items", items}}},
                         {"GPS", QVariantMap{{"Latitude", "1 N"}, {"SearchFixes", 0}}}};
    modem = std::make_unique<SimulatedModem>(scenario);
    // Connected before programAppeared, so packages sent from then on are recorded.
    QObject::connect(modem.get(), &Modem::packageOut, [this](const UIMsg &m) { out << m; });
    modem->programAppeared();
    // Returns only once the first main menu (1280/125) has been pushed.
    testsupport::waitUntil([this] { return !of(1280, 125).isEmpty(); });
  }
  QList<UIMsg> of(uint16_t major, uint16_t minor) const {
    QList<UIMsg> r;
    for (const UIMsg &m : out)
      if (m.majorId == major && m.minorId == minor)
        r << m;
    return r;
  }
  void request(uint16_t major, uint16_t minor, const QByteArray &data = {}) {
    // Wraps the data in a package with the given ids and hands it straight to the modem, as if the
    // program had sent it.
    modem->handle(SimulatedModem::makePackage(major, minor, 0, 0, data));
  }
};

TEST_F(SimulatedToolkit, MenusAndOddRequests) {
  start();
  ASSERT_EQ(of(1280, 125).size(), 1);
  EXPECT_EQ(of(1280, 125).first().type, 0);
  EXPECT_EQ(of(1280, 125).first().moduleId, 6);
  EXPECT_EQ(StkRecords::decodeMenu(of(1280, 125).first().payload()).items,
            (QStringList{QStringLiteral("Services"), QStringLiteral("Code")}));
  out.clear();
  // An index beyond the menu, a short index, and an answer without a pending input: nothing.
  request(1280, 131, StkRecords::encodeIndex(9));
  request(1280, 131, QByteArray(2, '\0'));
  request(1280, 132, StkRecords::encodeIndex(0xFFFFFFFFu));
  EXPECT_TRUE(out.isEmpty());
  // An input answer with no input pending leaves lastInput empty, yet the main menu is pushed
  // again.
  request(1280, 137, QByteArray(3, '\x41'));
  EXPECT_TRUE(SimToolkit::of(*modem)->lastInput().isEmpty());
  ASSERT_EQ(of(1280, 125).size(), 1) << "the menu comes back after the answer";

  out.clear();
  // Item 0 opens the sub-menu (1280/126) at depth 1; its item 0 shows the alert text; 1280/133
  // climbs back to depth 0 and resends the main menu.
  request(1280, 131, StkRecords::encodeIndex(0));
  ASSERT_EQ(of(1280, 126).size(), 1);
  EXPECT_EQ(SimToolkit::of(*modem)->depth(), 1);
  request(1280, 132, StkRecords::encodeIndex(0));
  ASSERT_EQ(of(1280, 127).size(), 1);
  EXPECT_EQ(StkRecords::decodeText(of(1280, 127).first().payload()), QStringLiteral("Hello"));
  request(1280, 133);
  EXPECT_EQ(SimToolkit::of(*modem)->depth(), 0);
  EXPECT_EQ(of(1280, 125).size(), 1);

  // An answer longer than the record's text area is read within it.
  request(1280, 131, StkRecords::encodeIndex(1));
  ASSERT_EQ(of(1280, 129).size(), 1);
  QByteArray answer = StkRecords::encodeText(QStringLiteral("12"));
  // Writes 100000 into the length field at offset 1024, just past the text area; the stored input
  // is cut to 512 characters.
  qToLittleEndian<qint32>(100000, answer.data() + 1024);
  request(1280, 137, answer);
  EXPECT_EQ(SimToolkit::of(*modem)->lastInput().size(), 512);
  // A push of a kind the toolkit does not know is refused.
  EXPECT_FALSE(SimToolkit::of(*modem)->push(QStringLiteral("nonsense"), {}, 0, 0));
}

TEST_F(SimulatedToolkit, TheGpsReceiverAnswersWithTypeOneAndFailsWhenToldOrUnplugged) {
  start();
  GpsReceiver *gps = GpsReceiver::of(*modem);
  // A short interval, so the position report (2048/144) arrives well within waitUntil.
  gps->setIntervalMs(10);
  out.clear();
  request(2048, 141);
  ASSERT_EQ(of(2048, 141).size(), 1);
  EXPECT_EQ(of(2048, 141).first().type, 1);
  EXPECT_EQ(of(2048, 141).first().result, 0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !of(2048, 144).isEmpty(); }));
  const GpsRecord::Position p = GpsRecord::decode(of(2048, 144).first().payload());
  EXPECT_EQ(p.state, GpsRecord::kTracking) << "no search fixes in this scenario";
  EXPECT_EQ(p.latitude, QStringLiteral("1 N"));
  request(2048, 142);
  EXPECT_FALSE(gps->isRunning());
  out.clear();
  // While failing, both the 141 and the 143 requests answer with result 0xFF and the receiver
  // stays stopped.
  gps->setFailing(true);
  request(2048, 141);
  request(2048, 143);
  EXPECT_EQ(of(2048, 141).first().result, 0xFF);
  EXPECT_EQ(of(2048, 143).first().result, 0xFF);
  EXPECT_FALSE(gps->isRunning());
  gps->setFailing(false);
  // Once unplugged, a start request still fails with 0xFF although failing has been cleared.
  modem->unplug();
  out.clear();
  request(2048, 141);
  EXPECT_EQ(of(2048, 141).first().result, 0xFF);
}

} // namespace
