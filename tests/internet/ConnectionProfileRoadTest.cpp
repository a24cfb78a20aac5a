// The connection profiles end to end: the real window and controllers against the simulated
// modem, which reports what it received through its control interface.
#include "../mainwindow/MainWindowFixture.h"
#include "DialConfigFile.h"
#include "DialController.h"
#include "ModalQuestions.h"
#include "NoWaitingAlertInHandlers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// The seven values the simulated modem returns for its "DialParams" control; the ints start at -1
// so a check can tell "nothing received" from a received 0.
struct Sent {
  QString apn, number, user, password;
  int connectType = -1, authMode = -1, mtu = -1;
};

// Minimal profile: the given name and APN, number "*99#" and pppFlag 1, the values the tests later
// expect in what the modem was sent.
QVariantMap profile(const QString &name, const QString &apn) {
  return {{QStringLiteral("provider"), name},
          {QStringLiteral("apnName"), apn},
          {QStringLiteral("telNumber"), QStringLiteral("*99#")},
          {QStringLiteral("pppFlag"), 1}};
}

// SetUp is deferred to start(), so each test can set extraSettings, profiles and questionWindows
// before anything is built from them.
class ConnectionProfileRoad : public NetworkWindowFixture {
protected:
  // Handed to the base fixture through settingsOverrides(); only keys a test puts here differ from
  // the fixture's settings.
  QVariantMap extraSettings;
  // Profile 0 "Internet" and profile 1 "Work"; behind the "Edit Configuration" heading they stand
  // at combo rows 1 and 2.
  QVariantList profiles{profile("Internet", "internet"), profile("Work", "work.apn")};
  bool questionWindows = false; // the questions' own windows instead of the script

  QVariantMap settingsOverrides() const override { return extraSettings; }

  void SetUp() override {} // each test sets its settings, then starts
  // ASSERT_TRUE here only returns from start(), not from the test, so each test checks backend
  // before it goes on.
  void start(const QString &scenarioPath = {}) {
    NetworkWindowFixture::SetUp();
    if (questionWindows)
      answers.reset();
    // Written before the window is built so the controller reads these profiles when it starts.
    Plist::writeFile(dir.filePath(QStringLiteral("ModemList/dialConfig.plist")), profiles);
    link = std::make_unique<PackageLink>(ui, be);
    ASSERT_TRUE(link->open());
    center = std::make_unique<QELMsgCenter>(link.get());
    parts = MainWindowBuilder::build(center.get(), nullptr, &owner);
    // An empty path means the stock SIM-ready scenario from the build bundle.
    const QString scenario =
        scenarioPath.isEmpty() ? testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sim-ready.plist")
                               : scenarioPath;
    backend = std::make_unique<testsupport::BackendProcess>(ui, be, scenario);
    ASSERT_TRUE(backend->start());
  }

  // Any reply that is not exactly seven values leaves every field at its default (empty text, -1),
  // so a poll on sent() keeps waiting instead of reading a partial reply.
  Sent sent() const {
    const QVariantList r = backend->control(QStringLiteral("DialParams"));
    Sent s;
    if (r.size() == 7) {
      s.apn = r[0].toString();
      s.number = r[1].toString();
      s.user = r[2].toString();
      s.password = r[3].toString();
      s.connectType = r[4].toInt();
      s.authMode = r[5].toInt();
      s.mtu = r[6].toInt();
    }
    return s;
  }
  bool waitForApn(const QString &apn) {
    return testsupport::waitUntil([&] { return sent().apn == apn; });
  }
  // Reads the setting from the running configuration, not from the settings file.
  QVariant saved(const QString &key) const { return config->getConfiguration().value(key); }
  // Reads the profile file itself; a file that cannot be read gives an invalid QVariant and so an
  // empty list.
  QVariantList fileProfiles() const {
    QVariant v;
    Plist::readFile(DialConfigFile::path(), &v);
    return v.toList();
  }
  // Builds a scenario whose network is the SIM's home network: for "310451123456789" with MNC
  // length 3, MCC is "310" and MNC "451". Returns the path of the per-IMSI file written into the
  // test folder.
  QString scenarioWith(const QString &imsi, int mncLength) {
    QVariantMap scenario;
    Plist::readDictionary(testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sim-ready.plist"),
                          &scenario);
    QVariantMap sim = scenario.value(QStringLiteral("SIM")).toMap();
    sim.insert(QStringLiteral("IMSI"), imsi);
    sim.insert(QStringLiteral("MNCLength"), mncLength);
    scenario.insert(QStringLiteral("SIM"), sim);
    QVariantMap net = scenario.value(QStringLiteral("Network")).toMap();
    net.insert(QStringLiteral("MCC"), imsi.left(3));
    net.insert(QStringLiteral("MNC"), imsi.mid(3, mncLength));
    scenario.insert(QStringLiteral("Network"), net);
    return testsupport::writePlist(dir.filePath(QStringLiteral("scenario-%1.plist").arg(imsi)), scenario);
  }
};

// MTUSize 1400 from the Internet settings reaches the modem with the first profile; picking combo
// row 2 dials "work.apn" and stores ProfileID 1, the row minus the heading.
TEST_F(ConnectionProfileRoad, SimReadySendsTheCurrentProfileAndTheComboBoxAnother) {
  extraSettings = {{QStringLiteral("Internet"), QVariantMap{{QStringLiteral("MTUSize"), 1400}}}};
  start();
  if (!backend)
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitForApn(QStringLiteral("internet")));
  const Sent first = sent();
  EXPECT_EQ(first.number, QStringLiteral("*99#"));
  EXPECT_EQ(first.authMode, 1);
  EXPECT_EQ(first.mtu, 1400);
  EXPECT_EQ(first.connectType, 0);

  QComboBox *combo = g_DialController->m_DialConfigList;
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("Edit Configuration"));
  // Emitting activated() acts as the user's pick; programmatic index changes alone would not emit
  // it.
  emit combo->activated(2);
  ASSERT_TRUE(waitForApn(QStringLiteral("work.apn")));
  EXPECT_EQ(saved(QStringLiteral("ProfileID")).toInt(), 1);
}

// With the ask flag and CheckAPNAccount set, the account sheet's typed name goes to the modem as
// "typeduser", while the file ends with no name, no password and saveUsernameFlag 0.
TEST_F(ConnectionProfileRoad, AccountSheetSendsTheTypedAccountButKeepsItOutOfTheFile) {
  QVariantMap asking = profile("Internet", "internet");
  asking.insert(QStringLiteral("askUsernameFlag"), 1);
  asking.insert(QStringLiteral("saveUsernameFlag"), 1);
  asking.insert(QStringLiteral("accountName"), QStringLiteral("old"));
  profiles = {asking};
  extraSettings = {{QStringLiteral("Internet"), QVariantMap{{QStringLiteral("CheckAPNAccount"), true}}}};
  start();
  if (!backend)
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitForApn(QStringLiteral("internet")));
  DialController *dial = g_DialController;
  // Drops the script the fixture installed so the one below answers the account sheet.
  answers.reset();
  // Stands in for the sheet: it checks that the sheet opened with the stored "old" name, fills it
  // in, clears the ask box and returns 1 as the button pressed.
  ScriptedAnswers sheet([&](const ModalQuestion &q) {
    EXPECT_EQ(q.kind, QStringLiteral("checkUernameWin"));
    EXPECT_EQ(dial->winUernameText_->text(), QStringLiteral("old"));
    dial->winUernameText_->setText(QStringLiteral("typed user"));
    dial->controlTextDidChange(dial->winUernameText_); // the filter drops the blank
    dial->winPasswordText_->setText(QStringLiteral("typed-pw"));
    dial->winAskUsernameCheck_->setChecked(false);
    return 1;
  });
  EXPECT_TRUE(dial->checkAPNAccount());
  ASSERT_TRUE(testsupport::waitUntil([&] { return sent().user == QStringLiteral("typeduser"); }));
  EXPECT_EQ(sent().password, QStringLiteral("typed-pw"));
  const QVariantMap stored = fileProfiles().value(0).toMap();
  EXPECT_EQ(stored.value(QStringLiteral("accountName")).toString(), QString());
  EXPECT_EQ(stored.value(QStringLiteral("password")).toString(), QString());
  EXPECT_EQ(stored.value(QStringLiteral("saveUsernameFlag")).toInt(), 0);
  EXPECT_TRUE(dial->m_Username->text().isEmpty());
  ASSERT_TRUE(testsupport::waitUntil([&] { return dial->performDialOptionRequests() == 1; }));
}

// The SIM's IMSI "001010123456789" begins with "00101", which the map sends to profile 1: "Work"
// is dialled, ProfileID 1 stored and combo row 2 selected.
TEST_F(ConnectionProfileRoad, NewSimChoosesItsProfileByImsi) {
  extraSettings = {{QStringLiteral("ImsiMatchApn"), true},
                   {QStringLiteral("IMSI2DialConfigIdx"), QVariantMap{{QStringLiteral("00101"), 1}}}};
  start();
  if (!backend)
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitForApn(QStringLiteral("work.apn")));
  EXPECT_EQ(saved(QStringLiteral("SimImsiCode")).toString(), QStringLiteral("001010123456789"));
  EXPECT_EQ(saved(QStringLiteral("IMSI")).toString(), QStringLiteral("001010123456789"));
  EXPECT_EQ(saved(QStringLiteral("ProfileID")).toInt(), 1);
  EXPECT_EQ(InitService::sharedInitService()->imsi(), QStringLiteral("001010123456789"));
  EXPECT_EQ(g_DialController->m_DialConfigList->currentIndex(), 2);
}

// A SIM no profile matches: the first profile is taken and the notice waits on screen while the
// start-up goes on to a Connect the user can press.
TEST_F(ConnectionProfileRoad, SimWithoutItsProfileSaysSoWhileTheStartUpGoesOn) {
  NoWaitingAlertInHandlers noWaiting;
  // The only map key, "99999", is no prefix of the SIM's IMSI, so nothing matches: the stored
  // ProfileID 1 gives way to profile 0, combo row 1.
  extraSettings = {{QStringLiteral("ImsiMatchApn"), true},
                   {QStringLiteral("ProfileID"), 1},
                   {QStringLiteral("IMSI2DialConfigIdx"), QVariantMap{{QStringLiteral("99999"), 1}}}};
  // Real question windows, so the notice stays open as a modal widget while the start-up goes on.
  questionWindows = true;
  start();
  if (!backend)
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitForApn(QStringLiteral("internet")));
  ASSERT_TRUE(testsupport::waitUntil([] { return ModalQuestions::openQuestionCount() == 1; }));
  ASSERT_TRUE(testsupport::waitUntil([] { return g_DialController->isConnectBtnEnabled(); }))
      << "the start-up goes on while the notice is up";
  EXPECT_TRUE(g_DialController->m_ConnectButton->isEnabled());
  EXPECT_EQ(g_DialController->m_DialConfigList->currentIndex(), 1);
  EXPECT_EQ(saved(QStringLiteral("ProfileID")).toInt(), 0);
  QWidget *notice = QApplication::activeModalWidget();
  ASSERT_TRUE(notice);
  // Return activates the notice's default button; afterwards the first profile is still the one
  // sent.
  QTest::keyClick(notice, Qt::Key_Return);
  EXPECT_TRUE(testsupport::waitUntil([] { return ModalQuestions::openQuestionCount() == 0; }));
  EXPECT_EQ(sent().apn, QStringLiteral("internet"));
}

// SimImsiCode already holds this SIM's IMSI, so the SIM counts as known: ProfileID 0 stays,
// although the map points to 1, and no question is asked.
TEST_F(ConnectionProfileRoad, KnownSimKeepsTheUsersChoice) {
  extraSettings = {{QStringLiteral("ImsiMatchApn"), true},
                   {QStringLiteral("SimImsiCode"), QStringLiteral("001010123456789")},
                   {QStringLiteral("ProfileID"), 0},
                   {QStringLiteral("IMSI2DialConfigIdx"), QVariantMap{{QStringLiteral("00101"), 1}}}};
  start();
  if (!backend)
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitForApn(QStringLiteral("internet")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return saved(QStringLiteral("IMSI")).toString() == "001010123456789"; }));
  EXPECT_EQ(sent().apn, QStringLiteral("internet"));
  EXPECT_EQ(saved(QStringLiteral("ProfileID")).toInt(), 0);
  EXPECT_TRUE(answers->asked().isEmpty());
}

// With a three-digit MNC the key is MCC plus three digits, "310451", which maps to preset 1
// "Operator". DefaultProfileNum 1 makes the head profile "Internet" give way to it, while the
// user's "Work" stays.
TEST_F(ConnectionProfileRoad, ThreeDigitMncTakesTheOperatorsProfiles) {
  const QVariantList operatorProfiles{profile("Short key", "short.apn"), profile("Operator", "op.apn")};
  extraSettings = {
      {QStringLiteral("QdonMatchApn"), true},
      {QStringLiteral("DefaultProfileNum"), 1},
      {QStringLiteral("AllDefaultDialCfg"), operatorProfiles},
      {QStringLiteral("IMSI2DialConfigIdx"), QVariantMap{{QStringLiteral("31451"), 0}, {QStringLiteral("310451"), 1}}}};
  start(scenarioWith(QStringLiteral("310451123456789"), 3));
  if (!backend)
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitForApn(QStringLiteral("op.apn")));
  QStringList names;
  for (const QVariant &p : fileProfiles())
    names << p.toMap().value(QStringLiteral("provider")).toString();
  EXPECT_EQ(names, (QStringList{"Operator", "Work"}));
  EXPECT_EQ(saved(QStringLiteral("DefaultProfileNum")).toInt(), 1);
  EXPECT_EQ(saved(QStringLiteral("SimImsiCode")).toString(), QStringLiteral("310451123456789"));
}

} // namespace

namespace {
// The home network "00101" has no entry in the map; only after the network changes to MCC "001",
// MNC "02" does key "00102" pick preset 0, "Visited".
TEST_F(ConnectionProfileRoad, ANewServingNetworkTakesItsProfilesOnce) {
  extraSettings = {{QStringLiteral("APNMatchWithMCCMNC"), true},
                   {QStringLiteral("DefaultProfileNum"), 1},
                   {QStringLiteral("AllDefaultDialCfg"), QVariantList{profile("Visited", "visited.apn")}},
                   {QStringLiteral("IMSI2DialConfigIdx"), QVariantMap{{QStringLiteral("00102"), QVariantList{0}}}}};
  start();
  if (!backend)
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(waitForApn(QStringLiteral("internet")));
  // The home network has no profiles of its own: it is remembered, nothing changes.
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return saved(QStringLiteral("CurrentMCCMNC")) == QStringLiteral("00101"); }));
  EXPECT_EQ(g_DialController->dialConfigArray.size(), 2);
  // Arguments are the network name, MCC, MNC and radio technology of the new serving network.
  backend->control(QStringLiteral("SetNetwork"),
                   {QStringLiteral("Visited"), QStringLiteral("001"), QStringLiteral("02"), QStringLiteral("UMTS")});
  ASSERT_TRUE(waitForApn(QStringLiteral("visited.apn")));
  EXPECT_EQ(saved(QStringLiteral("CurrentMCCMNC")).toString(), QStringLiteral("00102"));
  EXPECT_EQ(g_DialController->m_DialConfigList->itemText(1), QStringLiteral("Visited"));
  // The preset replaces the head profile in place, so the list does not grow.
  EXPECT_EQ(g_DialController->dialConfigArray.size(), 2);
}
} // namespace
