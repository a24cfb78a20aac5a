// The status area says what its short texts mean: the domain letters have a tip naming the
// domains, and the SIM card's kind sits by the card's picture with a tip saying it is the card's
// (it stays "3G" for a USIM while the network in use is GSM).
#include "MainWindowFixture.h"
#include "WordGlobe.h"

#include <QLabel>

namespace {

class StatusAreaTips : public MainWindowFixture {
protected:
  InitStatusView *status() const { return g_InitController->statusView; }
  QString word(const char *key) const { return Map_Name_Item_of_IndexString(QLatin1String(key)); }
};

TEST_F(StatusAreaTips, TheDomainLettersAndTheCardsKindSayWhatTheyAre) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  parts.window->show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return status()->domainLabel->text() == QLatin1String("P C"); }));
  const struct {
    const char *registration;
    const char *letters;
    const char *tip;
  } domains[] = {{"CS_ONLY", "C", "Registered for calls (C)"},
                 {"PS_ONLY", "P", "Registered for data (P)"},
                 {"NONE", "", nullptr},
                 {"CS_PS", "P C", "Registered for data (P) and calls (C)"}};
  for (const auto &d : domains) {
    SCOPED_TRACE(d.registration);
    backend->control(QStringLiteral("SetRegistration"), {QString::fromLatin1(d.registration)});
    ASSERT_TRUE(testsupport::waitUntil([&] { return status()->domainLabel->text() == QLatin1String(d.letters); }));
    EXPECT_EQ(status()->domainLabel->toolTip(), d.tip ? word(d.tip) : QString());
  }
  // On GSM the card is still a 3G card, and the field says it is the card's.
  backend->control(QStringLiteral("SetNetwork"), {QString(), QString(), QString(), QStringLiteral("GSM")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return status()->networkTypeLabel->text().contains("GSM"); }));
  EXPECT_EQ(status()->simTypeField->text(), "3G");
  EXPECT_EQ(status()->simTypeField->toolTip(), word("SIM card type: 3G (USIM)"));
  // Beside the card's picture, before the signal and the network.
  const int sim = status()->simImage->x(), kind = status()->simTypeField->x();
  EXPECT_GT(kind, sim);
  EXPECT_LT(kind, status()->signalImage->x());
  EXPECT_LT(kind, status()->networkTypeLabel->x());
}

} // namespace
