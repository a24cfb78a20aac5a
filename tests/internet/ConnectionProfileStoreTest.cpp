/*
 * Tests the dial controller's profile list against a profile file on disk. It covers load-time
 * correction, saving, adding and deleting with scripted answers, IMSI-bound profiles, preset
 * replacement, APN cycle order, the MMS profile and a fallback to shipped profiles. Tests compare
 * the controller's in-memory dialConfigArray with fileProfiles(), which is read back from disk, to
 * tell what is held from what was written. The combo box has a heading row at index 0, so combo
 * index equals profile index plus one: profile 3 is combo 4.
 */
#include "ProfileFixture.h"

#include "ModalQuestions.h"
#include "ShippedWording.h"

#include <QFile>
#include <QFileInfo>

// Four profiles, indexes 0 to 3; tests refer to them by these names.
class ConnectionProfileStore : public ProfileFixture {
protected:
  QVariantList initialProfiles() const override {
    return {profile("Internet", "internet"), profile("A", "a.apn"), profile("B", "b.apn"), profile("C", "c.apn")};
  }
};

// ProfileID 9 is out of range and is pulled back to 3, the last profile, at combo row 4 of 5; a
// table row beyond the list gives the fallback text.
TEST_F(ConnectionProfileStore, LoadCorrectsTheCurrentProfile) {
  set({}, QStringLiteral("ProfileID"), 9);
  dial->loadDialConfig();
  EXPECT_EQ(dial->dialConfigArray.size(), 4);
  EXPECT_EQ(setting(QStringLiteral("ProfileID")).toInt(), 3);
  EXPECT_EQ(dial->m_IndexOfComboBoxSelectionNow, 4);
  EXPECT_EQ(dial->numberOfItemsInComboBox(), 5);
  EXPECT_EQ(dial->comboBoxObjectValueForItemAtIndex(0), QStringLiteral("Edit Configuration"));
  EXPECT_EQ(dial->tableViewObjectValueForRow(7), QStringLiteral("Something is wrong, please check your code!"));
}

// A cut-short file loads as no profiles but is copied aside first; the save inside AddAPNInfo then
// writes only "New1", while the aside copy keeps the original bytes.
TEST_F(ConnectionProfileStore, AnUnreadableFileSurvivesTheNextSave) {
  QFile f(DialConfigFile::path());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("<plist><array><dict><key>provider</key>"); // cut short
  f.close();
  dial->loadDialConfig();
  EXPECT_TRUE(dial->dialConfigArray.isEmpty());
  EXPECT_EQ(dial->numberOfItemsInComboBox(), 1) << "the heading row stays";
  const QString aside = dial->dialConfigSetAsidePath();
  ASSERT_FALSE(aside.isEmpty());
  dial->AddAPNInfo();
  QFile kept(aside);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_TRUE(kept.readAll().startsWith("<plist><array><dict>"));
  EXPECT_EQ(names(fileProfiles()), (QStringList{"New1"}));
}

TEST_F(ConnectionProfileStore, TheFileIsReadableByTheUserOnly) {
  dial->loadDialConfig();
  dial->saveDialConfigFile();
  // Masks the group and other bits; the result must be empty, that is, the file is open to its
  // owner only.
  EXPECT_EQ(QFileInfo(DialConfigFile::path()).permissions() &
                (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());
}

TEST_F(ConnectionProfileStore, DeletingKeepsTheCurrentProfile) {
  // One answer per delete: three times OK (1), then Cancel (0).
  ScriptedAnswers answers({1, 1, 1, 0});
  set({}, QStringLiteral("ProfileID"), 2); // "B"
  dial->loadDialConfig();
  // No table: the last profile goes, after the current one.
  dial->DelAPNInfo();
  // "C" goes first; ProfileID 2 still names "B".
  EXPECT_EQ(names(dial->dialConfigArray), (QStringList{"Internet", "A", "B"}));
  EXPECT_EQ(setting(QStringLiteral("ProfileID")).toInt(), 2);
  // The current profile goes: the next-lower index stays in range.
  dial->DelAPNInfo();
  // "B" was current and last, so ProfileID moves down to 1, "A".
  EXPECT_EQ(setting(QStringLiteral("ProfileID")).toInt(), 1);
  EXPECT_EQ(names(fileProfiles()), (QStringList{"Internet", "A"}));
  dial->DelAPNInfo();
  EXPECT_EQ(setting(QStringLiteral("ProfileID")).toInt(), 0);
  // Cancel deletes nothing.
  dial->DelAPNInfo();
  EXPECT_EQ(names(fileProfiles()), (QStringList{"Internet"}));
}

// The list may be read again while "Delete item?" is open (a profile the operator's content adds
// lands where the chosen one stood): OK deletes the profile chosen when it was asked, and only it.
TEST_F(ConnectionProfileStore, DeleteActsOnTheProfileChosenWhenAsked) {
  dial->loadDialConfig();
  // Runs while the question is open: after append and move the list is A, Internet, B, C, D.
  // Deleting by the index asked for would still hit "C", and deleting the last entry would hit
  // "D"; the expected lists show that only "C" goes.
  ScriptedAnswers answers([this](const ModalQuestion &) {
    dial->dialConfigArray.append(profile("D", "d.apn"));
    dial->dialConfigArray.move(0, 1); // "A" now stands first
    return 1;
  });
  dial->DelAPNInfo(); // no table: the last profile, "C", is the one chosen
  EXPECT_EQ(names(dial->dialConfigArray), (QStringList{"A", "Internet", "B", "D"}));
  EXPECT_EQ(names(fileProfiles()), (QStringList{"A", "Internet", "B", "D"}));
}

// AddNewAPNWithSaveUsername gives saveUsernameFlag 1 and AddNewAPNWithDefaultTelNum gives "*99#";
// without AddAPNWithSIM the new profile carries no IMSI, and the file already holds all five
// profiles.
TEST_F(ConnectionProfileStore, NewProfilesTakeTheirDefaults) {
  set(QStringLiteral("Internet"), QStringLiteral("AddNewAPNWithSaveUsername"), true);
  set(QStringLiteral("Internet"), QStringLiteral("AddNewAPNWithDefaultTelNum"), true);
  set({}, QStringLiteral("DefaultAuthMode"), QStringLiteral("CHAP"));
  dial->loadDialConfig();
  dial->AddAPNInfo();
  const QVariantMap p = dial->dialConfigArray.last().toMap();
  EXPECT_EQ(p.value("provider").toString(), QStringLiteral("New1"));
  EXPECT_EQ(p.value("telNumber").toString(), QStringLiteral("*99#"));
  EXPECT_EQ(p.value("saveUsernameFlag").toInt(), 1);
  EXPECT_EQ(p.value("pppFlag").toInt(), 1);
  EXPECT_FALSE(p.contains("IMSI"));
  EXPECT_EQ(fileProfiles().size(), 5);
}

// With AddAPNWithSIM only profiles without an IMSI or with the SIM's IMSI "111" are held; "Theirs"
// stays out of the list yet is written back after the held ones, and the new profile takes the
// IMSI "111".
TEST_F(ConnectionProfileStore, ProfilesOfOtherSimsStayAsideAndSurviveASave) {
  set(QStringLiteral("Internet"), QStringLiteral("AddAPNWithSIM"), true);
  Plist::writeFile(DialConfigFile::path(),
                   QVariantList{profile("Internet", "internet"), profile("Mine", "m", {{"IMSI", "111"}}),
                                profile("Theirs", "t", {{"IMSI", "222"}})});
  set({}, QStringLiteral("simIMSI"), QStringLiteral("111"));
  set({}, QStringLiteral("IMSI"), QStringLiteral("111"));
  dial->loadDialConfig();
  // Before the SIM's IMSI is reported the selection rests on combo row 1.
  EXPECT_EQ(dial->m_IndexOfComboBoxSelectionNow, 1) << "waits for the SIM";
  dial->alreadyGetSimIMSI(Notification{QStringLiteral("AlreadyGetSimIMSI"), nullptr, {{"imsiInfo", false}}});
  EXPECT_EQ(names(dial->dialConfigArray), (QStringList{"Internet", "Mine"}));
  dial->AddAPNInfo();
  EXPECT_EQ(dial->dialConfigArray.last().toMap().value("IMSI").toString(), QStringLiteral("111"));
  EXPECT_EQ(names(fileProfiles()), (QStringList{"Internet", "Mine", "New1", "Theirs"}));
}

// The head profile "Internet" gives way to the two presets, which land in reverse order (Y, X),
// and DefaultProfileNum becomes 2.
TEST_F(ConnectionProfileStore, PresetsReplacedAtTheHead) {
  dial->loadDialConfig();
  dial->resetDialCfgListWithCfgArray({profile("X", "x"), profile("Y", "y")});
  EXPECT_EQ(names(dial->dialConfigArray), (QStringList{"Y", "X", "A", "B", "C"}));
  EXPECT_EQ(dial->readDefaultProfileNum(), 2);
  EXPECT_EQ(dial->m_IndexOfComboBoxSelectionNow, 1);
  // More presets stored than profiles: nothing happens.
  set({}, QStringLiteral("DefaultProfileNum"), 9);
  dial->resetDialCfgListWithCfgArray({profile("Z", "z")});
  EXPECT_EQ(dial->dialConfigArray.size(), 5);
}

TEST_F(ConnectionProfileStore, ApnCycleLists) {
  struct Case {
    int current;
    QVariant total, times;
    QList<int> list;
  };
  // Current profile first, then the others from 0 upward, cut to the total: current 3, total 3
  // gives 3, 0, 1; total 9 on four profiles gives all four; times 2 runs the list twice.
  const Case cases[] = {
      {3, 3, {}, {3, 0, 1}},
      {3, 3, 2, {3, 0, 1, 3, 0, 1}},
      {1, 9, {}, {1, 0, 2, 3}},
      {0, 1, {}, {0}},
  };
  set(QStringLiteral("Internet"), QStringLiteral("apnCycle"), true);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.current);
    set(QStringLiteral("Internet"), QStringLiteral("apnCycleTotal"), c.total);
    // apnCycleTimes is removed on each round so one case's value does not carry into the next.
    QVariantMap internet = setting(QStringLiteral("Internet")).toMap();
    internet.remove(QStringLiteral("apnCycleTimes"));
    if (c.times.isValid())
      internet.insert(QStringLiteral("apnCycleTimes"), c.times);
    set({}, QStringLiteral("Internet"), internet);
    dial->loadDialConfig();
    dial->apnCycleEnd();
    // Plus one for the combo box heading row.
    dial->dialConfigListSelectItemAtIndex(c.current + 1);
    dial->setApnCycleEnable(true);
    dial->apnCycleStart();
    EXPECT_EQ(dial->apnCycleList(), c.list);
  }
  // Not enabled: no cycle.
  dial->apnCycleEnd();
  dial->setApnCycleEnable(false);
  dial->apnCycleStart();
  EXPECT_FALSE(dial->hasApnCycle());
  EXPECT_TRUE(dial->apnCycleLastTry());
}

// Toggles between profiles 0 and 1 (combo rows 1 and 2); from any other profile, here profile 3 at
// row 4, it goes to profile 0 and stores ProfileID 0.
TEST_F(ConnectionProfileStore, ChangeAPNSelectionSwapsTheFirstTwo) {
  dial->loadDialConfig();
  dial->dialConfigListSelectItemAtIndex(1);
  dial->ChangeAPNSelection();
  EXPECT_EQ(dial->m_IndexOfComboBoxSelectionNow, 2);
  dial->ChangeAPNSelection();
  EXPECT_EQ(dial->m_IndexOfComboBoxSelectionNow, 1);
  dial->dialConfigListSelectItemAtIndex(4); // a user profile
  dial->ChangeAPNSelection();
  EXPECT_EQ(dial->m_IndexOfComboBoxSelectionNow, 1);
  EXPECT_EQ(setting(QStringLiteral("ProfileID")).toInt(), 0);
}

TEST_F(ConnectionProfileStore, MmsProfileIsNeverSaved) {
  // The MMS profile takes its account name from WapGateUserName in config.plist.
  Plist::writeFile(modemList + QStringLiteral("/config.plist"),
                   QVariantMap{{"WapGateUserName", "mms"}, {"WapGatePassword", "pw"}});
  dial->loadDialConfig();
  dial->removeMMSConfig(); // never added: nothing changes
  EXPECT_EQ(dial->dialConfigArray.size(), 4);
  dial->addMMSConfig();
  const QVariantMap mms = dial->dialConfigArray.last().toMap();
  EXPECT_EQ(mms.value("apnName").toString(), QString()) << "no APN: empty, never the text 0";
  EXPECT_EQ(mms.value("apnFlag").toInt(), 0);
  EXPECT_EQ(mms.value("accountName").toString(), QStringLiteral("mms"));
  // Appended as the fifth profile, so combo row 5.
  EXPECT_EQ(dial->m_IndexOfComboBoxSelectionNow, 5);

  // A profile added after it, a save and a reload: the MMS profile is kept but never written.
  dial->AddAPNInfo();
  dial->loadDialConfig();
  // Neither the save nor the reload writes the MMS profile, yet the reloaded list still holds six
  // entries with IDMMSConfig 6.
  EXPECT_EQ(names(fileProfiles()), (QStringList{"Internet", "A", "B", "C", "New1"}));
  EXPECT_EQ(dial->dialConfigArray.size(), 6);
  EXPECT_EQ(dial->IDMMSConfig(), 6);
  dial->removeMMSConfig();
  EXPECT_EQ(names(dial->dialConfigArray), (QStringList{"Internet", "A", "B", "C", "New1"}));
  EXPECT_FALSE(dial->hasMMSConfig());
}

// A run that works in its own settings folder beside an installed tree: the user's profile list
// is damaged. It is kept aside, the window says so once (not only a line on the terminal), and the
// shipped profiles are read instead of none: a connect would otherwise dial an empty APN.
class ProfilesBesideTheShipped : public ProfileFixture {
protected:
  testsupport::ShippedEnglishWording english;
  QString shipped, own;
  // The controller is dropped before the configuration manager is replaced, and rebuilt only after
  // the new one is shared, so it reads from the shipped-plus-own layout. The own folder holds
  // intact settings but a cut-short profile file.
  void SetUp() override {
    ProfileFixture::SetUp();
    dial.reset();
    shipped = dir.filePath(QStringLiteral("Installed/ModemList"));
    own = dir.filePath(QStringLiteral("home/ModemList"));
    QDir().mkpath(shipped);
    QDir().mkpath(own);
    Plist::writeFile(shipped + QStringLiteral("/settings.plist"), initialSettings());
    Plist::writeFile(shipped + QStringLiteral("/dialConfig.plist"), QVariantList{profile("Shipped", "shipped.apn")});
    Plist::writeFile(own + QStringLiteral("/settings.plist"), initialSettings());
    QFile damaged(own + QStringLiteral("/dialConfig.plist"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("<plist><array><dict><key>provider</key>"); // cut short
    damaged.close();
    ConfigManager::Locations loc;
    loc.candidates = {shipped};
    loc.userDataFolder = own;
    loc.installedTree = true;
    // Reports uid 0 for the shipped folder and the effective user for any other path, so only the
    // own folder counts as the user's.
    loc.ownerOf = [this](const QString &p) {
      return QDir::cleanPath(p) == QDir::cleanPath(shipped) ? 0u : uint(::geteuid());
    };
    ConfigManager::setSharedConfigManager(nullptr);
    config = std::make_unique<ConfigManager>(loc);
    ConfigManager::setSharedConfigManager(config.get());
    dial = std::make_unique<DialController>();
  }
};

TEST_F(ProfilesBesideTheShipped, ADamagedListIsToldOnceAndTheShippedProfilesAreRead) {
  // The user's own folder, not the shipped one, serves as the modem list path.
  ASSERT_EQ(QDir::cleanPath(config->modemListPath()), QDir::cleanPath(own));
  ScriptedAnswers answers({}, ModalQuestions::kDefaultAnswer);
  dial->loadDialConfig();
  EXPECT_EQ(names(dial->dialConfigArray), (QStringList{"Shipped"}));
  const QString aside = dial->dialConfigSetAsidePath();
  ASSERT_FALSE(aside.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(aside));
  // Said with the start's notices, once the window is up; a second load says nothing more.
  EXPECT_TRUE(answers.asked().isEmpty());
  config->tellFolderProblem();
  dial->loadDialConfig();
  config->tellFolderProblem();
  // Two calls with a reload in between still show a single notice.
  ASSERT_EQ(answers.asked().size(), 1);
  const QString told = answers.asked().first().message;
  // The notice names the damaged file and where it was set aside.
  EXPECT_TRUE(told.contains(QDir::cleanPath(own + QStringLiteral("/dialConfig.plist")))) << told.toStdString();
  EXPECT_TRUE(told.contains(aside)) << told.toStdString();
  EXPECT_FALSE(told.contains(QStringLiteral("disk"))) << told.toStdString();
  EXPECT_FALSE(dial->refuseConnectWithoutProfile()) << "the shipped profile is there to connect with";
}
