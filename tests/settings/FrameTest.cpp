// The settings window's frame without a modem: page list, enable rules, getters, routing,
// sounds, language and wording.
#include "LanguageOperation.h"
#include "NotificationTables.h"
#include "SettingFixture.h"
#include "SettingPages.h"
#include "ShippedWording.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QAbstractButton>
#include <QFile>
#include <QLayout>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>

namespace {

// Builds settings windows without a modem and hands them crafted messages, so each handler can be
// tested on its own.
class Frame : public SettingFixture {
protected:
  // A settings window of its own over the test's settings, edited by `edit` first.
  SettingController *fresh(const std::function<void(QVariantMap &)> &edit = {}) {
    // The edit changes the fixture's configuration in place, before the controller is built. It
    // therefore also holds for any later fresh() call in the same test.
    if (edit)
      edit(config->getConfiguration());
    // Assigning a new unique_ptr destroys the previous tab widget, so each controller's pages go
    // into a new widget. Callers delete their controller before calling fresh() again.
    tabs = std::make_unique<QTabWidget>();
    auto *c = new SettingController(&owner);
    SettingPages::build(c, tabs.get());
    c->awakeFromNib();
    return c;
  }
  // Fills every header field a handler may check. The defaults are type 1 and module 3; some tests
  // pass another type to show a message being ignored.
  static UIMsg package(int major, int minor, quint8 result, const QByteArray &data, int type = 1, int module = 3) {
    UIMsg msg;
    msg.moduleId = module;
    msg.majorId = major;
    msg.minorId = minor;
    msg.type = type;
    msg.result = result;
    msg.setPayload(data);
    return msg;
  }
  // Wraps the encoded message under the "qUIMsg" key in a notification of the same name, which is
  // the form the handlers take.
  static Notification notice(const UIMsg &msg) {
    return Notification{QStringLiteral("qUIMsg"), nullptr, {{QStringLiteral("qUIMsg"), msg.encode()}}};
  }
  // Encodes a little-endian 32-bit word; for example, u32(3) gives the bytes 03 00 00 00.
  static QByteArray u32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
      b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
  }
  // Returns each tab's "itemIdentifier" property in tab order.
  QStringList pageIds(const SettingController *c) const {
    QStringList ids;
    for (int i = 0; i < c->tabviewSetting->count(); ++i)
      ids << c->tabviewSetting->widget(i)->property("itemIdentifier").toString();
    return ids;
  }
  std::unique_ptr<QTabWidget> tabs;
};

TEST_F(Frame, ThePageListKeepsItsPagesAndNoListKeepsEveryPage) {
  SettingController *listed = fresh();
  // The fixture's configuration lists these ten pages. Connect is not among them, so it is neither
  // present nor openable.
  EXPECT_EQ(pageIds(listed), (QStringList{"System", "SMS", "Network", "Security", "Alert", "Browser", "Call",
                                          "FavoriteLinks", "Record", "Volume Limit"}));
  EXPECT_TRUE(listed->sethasModuleWith(QStringLiteral("Security")));
  EXPECT_FALSE(listed->sethasModuleWith(QStringLiteral("Connect")));
  EXPECT_FALSE(listed->openSettingPage(QStringLiteral("Connect")));
  EXPECT_TRUE(listed->openSettingPage(QStringLiteral("SMS")));
  delete listed;

  // Removing the list builds every page in the window's table.
  SettingController *unlisted = fresh([](QVariantMap &d) { d.remove(QStringLiteral("SettingDefaultItem")); });
  EXPECT_EQ(pageIds(unlisted).size(), SettingPages::pageTable().size());
  // Without a list no page counts as present: page-guarded work is skipped.
  EXPECT_FALSE(unlisted->sethasModuleWith(QStringLiteral("SMS")));
  // deviceRemoved would clear the centre, as the enable-rules test shows. Here the text survives
  // because the SMS page does not count as present.
  unlisted->MessageCenter->setText(QStringLiteral("+1"));
  unlisted->deviceRemoved(Notification{});
  EXPECT_EQ(unlisted->MessageCenter->text(), QStringLiteral("+1"));
  delete unlisted;
}

// Pages the window does not build are not offered, even when the configuration lists them; the
// list still tells whether they are configured. The usage-limit pages are there for their owner
// to fill (the records controller, not built here); no other page shown is an empty widget.
TEST_F(Frame, ListedPagesWithoutControlsAreNotOffered) {
  // OnlineUpdate and Z3ISetting are listed but not built. The shown order follows the window's own
  // page table, not the configured list.
  SettingController *c = fresh([](QVariantMap &d) {
    d.insert(QStringLiteral("SettingDefaultItem"),
             QVariantList{"System", "Record", "OnlineUpdate", "Z3ISetting", "Volume Limit", "Security"});
  });
  EXPECT_EQ(pageIds(c), (QStringList{"System", "Security", "Record", "Volume Limit"}));
  EXPECT_TRUE(c->sethasModuleWith(QStringLiteral("Volume Limit")));
  EXPECT_FALSE(c->openSettingPage(QStringLiteral("OnlineUpdate")));
  EXPECT_TRUE(c->openSettingPage(QStringLiteral("Record")));
  // Each hosted page has a host widget with a layout already in place, ready for its owner to
  // fill.
  for (const char *hosted : {"Record", "Volume Limit"}) {
    QWidget *host = c->settingPageHost(QLatin1String(hosted));
    ASSERT_TRUE(host) << hosted;
    EXPECT_TRUE(host->layout()) << hosted;
  }
  EXPECT_EQ(c->settingPageHost(QStringLiteral("Z3ISetting")), nullptr);
  QStringList buttons;
  // Buttons that were destroyed (null QPointer) or are hidden are skipped, which leaves the same
  // four pages as the tabs.
  for (const QPointer<QAbstractButton> &b : c->settingPageButtons)
    if (b && !b->isHidden())
      buttons << b->property("pageIdentifier").toString();
  EXPECT_EQ(buttons, (QStringList{"System", "Security", "Record", "Volume Limit"}));
  delete c;
  SettingController *every = fresh([](QVariantMap &d) { d.remove(QStringLiteral("SettingDefaultItem")); });
  // Apart from the two hosted pages, every built page has at least one child widget.
  for (int i = 0; i < every->tabviewSetting->count(); ++i) {
    const QString id = every->tabviewSetting->widget(i)->property("itemIdentifier").toString();
    if (id == QLatin1String("Record") || id == QLatin1String("Volume Limit"))
      continue;
    EXPECT_FALSE(every->tabviewSetting->widget(i)->findChildren<QWidget *>().isEmpty()) << id.toStdString();
  }
  delete every;
}

TEST_F(Frame, AllowAutoConnectFollowsTheVisibleControls) {
  struct Case {
    const char *name;
    int box; // 0 absent, 1 shown, 2 hidden
    bool boxEnabled, boxOn;
    int matrix; // 0 absent, 1 shown, 2 hidden
    bool matrixEnabled;
    int row; // selected row of the reduced layout's matrix
    bool defaultAutoConnect;
    bool expected;
  };
  // A shown, enabled box gives its checked state, and a hidden box falls back to
  // DefaultAutoConnect. With no box at all the result is false, even when the default is true. A
  // shown, enabled matrix with a selected row overrides the box: row 0 means on, row 1 means off.
  const Case cases[] = {
      {"shown, on", 1, true, true, 0, false, -1, false, true},
      {"shown, off", 1, true, false, 0, false, -1, false, false},
      {"shown but disabled", 1, false, true, 0, false, -1, false, false},
      {"hidden box is ignored", 2, true, true, 0, false, -1, false, false},
      {"hidden box read by default", 2, true, true, 0, false, -1, true, true},
      {"absent box", 0, false, false, 0, false, -1, true, false},
      {"matrix row 0 wins", 1, true, false, 1, true, 0, false, true},
      {"matrix row 1 wins", 1, true, true, 1, true, 1, false, false},
      {"disabled matrix keeps the box", 1, true, true, 1, false, 1, false, true},
      {"hidden matrix ignored", 1, true, false, 2, true, 0, false, false},
      {"hidden matrix read by default", 2, false, false, 2, true, 0, true, true},
      {"matrix without a row keeps the box", 1, true, true, 1, true, -1, false, true},
  };
  for (const Case &c : cases) {
    SettingController *s = fresh([&](QVariantMap &d) {
      QVariantMap internet = d.value(QStringLiteral("Internet")).toMap();
      internet.insert(QStringLiteral("DefaultAutoConnect"), c.defaultAutoConnect);
      d.insert(QStringLiteral("Internet"), internet);
    });
    // The matrix is parented to this stack widget, so it is freed at the end of each pass; the
    // controller is deleted first.
    QWidget host;
    if (c.box == 0) {
      // Deleting the box models a layout without it.
      delete s->btnAutoConnect;
    } else {
      s->btnAutoConnect->setVisible(c.box == 1);
      s->btnAutoConnect->setEnabled(c.boxEnabled);
      s->btnAutoConnect->setChecked(c.boxOn);
    }
    if (c.matrix != 0) {
      auto *m = new ButtonMatrix(&host);
      // The matrix gets two rows and one column; row -1 leaves it with no selection.
      m->renewRows(2, 1);
      if (c.row >= 0)
        m->cellAtRow(c.row, 0)->setChecked(true);
      m->setVisible(c.matrix == 1);
      m->setEnabled(c.matrixEnabled);
      s->matrixAutoConnectRuvoz = m;
    }
    EXPECT_EQ(s->allowAutoConnect(), c.expected) << c.name;
    delete s;
  }
}

TEST_F(Frame, GettersWordTheirState) {
  SettingController *s = fresh();
  // Tags 4 and -1 are worded "2G Only", the same as tag 0, so anything outside 0 to 3 falls back
  // to that wording.
  const QList<QPair<int, const char *>> findModes = {{0, "2G Only"},      {1, "3G Only"}, {2, "2G Preferred"},
                                                     {3, "3G Preferred"}, {4, "2G Only"}, {-1, "2G Only"}};
  for (const auto &[tag, wording] : findModes) {
    // The first argument picks the selection mode: 0 reads back as Automatic and 1 as Manual, as
    // the checks below show.
    s->setNetworkSelection(0, tag);
    EXPECT_EQ(s->getNetworkFindModeSelection(), Map_Name_Item_of_IndexString(QLatin1String(wording))) << tag;
  }
  EXPECT_EQ(s->getNetworkSelectionMode(), Map_Name_Item_of_IndexString(QStringLiteral("Automatic")));
  s->setNetworkSelection(1, 0);
  EXPECT_EQ(s->getNetworkSelectionMode(), Map_Name_Item_of_IndexString(QStringLiteral("Manual")));
  s->setPinActiveStatus(1);
  EXPECT_EQ(s->getPinStatus(), Map_Name_Item_of_IndexString(QStringLiteral("Enabled")));
  delete s;
}

TEST_F(Frame, EnableRulesFollowTheDeviceAndThePinLock) {
  SettingController *s = fresh();
  QList<bool> posted;
  // The observer records the "index" userInfo of each post, which gives one entry per
  // setSettingBtnStatus call in the loop.
  NotificationCenter::defaultCenter().addObserver(
      &owner, QStringLiteral("setSettingBtnStatus"), nullptr,
      [&](const Notification &n) { posted << n.userInfo.value(QStringLiteral("index")).toBool(); });
  // Everything device-related starts disabled.
  EXPECT_FALSE(s->m_PINEnable->isEnabled());
  EXPECT_FALSE(s->m_RevisePinButton->isEnabled());
  EXPECT_FALSE(s->MessageCenter->isEnabled());
  EXPECT_FALSE(s->MessageSetApplyBtn->isEnabled());
  struct Case {
    bool flag, pinOn;
    bool revise, modifyItem, enableItem, disableItem;
  };
  // With the device present, PIN on enables revise, modify and disable, while PIN off enables only
  // the enable item. Without the device, nothing is enabled.
  const Case cases[] = {
      {true, true, true, true, false, true},
      {true, false, false, false, true, false},
      {false, true, false, false, false, false},
      {false, false, false, false, false, false},
  };
  for (const Case &c : cases) {
    s->m_PINEnable->setChecked(c.pinOn);
    s->setSettingBtnStatus(c.flag);
    EXPECT_EQ(s->m_PINEnable->isEnabled(), c.flag);
    EXPECT_EQ(s->m_RevisePinButton->isEnabled(), c.revise) << c.flag << c.pinOn;
    EXPECT_EQ(s->labelPinModify_->isEnabled(), c.modifyItem) << c.flag << c.pinOn;
    EXPECT_EQ(s->labelPINEnable_->isEnabled(), c.enableItem) << c.flag << c.pinOn;
    EXPECT_EQ(s->labelPINDisable_->isEnabled(), c.disableItem) << c.flag << c.pinOn;
  }
  EXPECT_EQ(posted, (QList<bool>{true, true, false, false}));
  // A removal clears the centre and closes the page to edits.
  s->MessageCenter->setEnabled(true);
  s->MessageCenter->setText(QStringLiteral("+4917"));
  // Auto-connect is enabled first, so the removal's effect on it can be seen.
  s->setAutoConnectBtnEnable(true);
  EXPECT_TRUE(s->btnAutoConnect->isEnabled());
  s->deviceRemoved(Notification{});
  EXPECT_TRUE(s->MessageCenter->text().isEmpty());
  EXPECT_TRUE(s->MessageCenter->isReadOnly());
  EXPECT_FALSE(s->btnAutoConnect->isEnabled());
  EXPECT_FALSE(s->m_PINEnable->isEnabled());
  // Switching pages is refused while a manual network selection runs.
  s->selectSettingPage(QStringLiteral("System"));
  s->setManualSelecting(true);
  EXPECT_FALSE(s->openSettingPage(QStringLiteral("Security")));
  // The refused switch leaves System as the current page.
  EXPECT_EQ(s->currentSettingPage(), QStringLiteral("System"));
  s->setManualSelecting(false);
  EXPECT_TRUE(s->openSettingPage(QStringLiteral("Security")));
  delete s;
}

TEST_F(Frame, TheRoutingReadSelectsAKnownRoutingOrTheSavedOne) {
  SettingController *s = fresh([](QVariantMap &d) {
    QVariantMap sms = d.value(QStringLiteral("SMS")).toMap();
    // The saved routing is 1 and the list order is Circuit, Packet, Circuit Preferred, Packet
    // Preferred. A value therefore selects a row by name: u32(0) selects row 1 ("Packet Switched")
    // and stores 0.
    sms.insert(QStringLiteral("MessageRouting"), 1);
    sms.insert(QStringLiteral("MessageRoutingList"),
               QVariantList{QStringLiteral("Circuit Switched"), QStringLiteral("Packet Switched"),
                            QStringLiteral("Circuit Switched Preferred"), QStringLiteral("Packet Switched Preferred")});
    d.insert(QStringLiteral("SMS"), sms);
  });
  ASSERT_FALSE(s->cboxMsgRouting_->isHidden());
  struct Case {
    quint8 result;
    QByteArray data;
    int row;    // of the box (the list's order)
    int stored; // SMS/"MessageRouting" afterwards
  };
  const Case cases[] = {
      {0, u32(0), 1, 0},           {0, u32(3), 2, 3},       {0, u32(2), 3, 2},    {0, u32(4), 3, 2},
      {0, u32(0xFFFFFFFFu), 3, 2}, {0, QByteArray(), 3, 2}, {0xFF, u32(1), 3, 2}, {0, u32(1), 0, 1},
  };
  for (const Case &c : cases) {
    s->dealWithMsgOfMsgRoutingRead(notice(package(768, 108, c.result, c.data)));
    EXPECT_EQ(s->cboxMsgRouting_->currentIndex(), c.row) << c.data.toHex().constData();
    EXPECT_EQ(s->readMessageRouting(), c.stored) << c.data.toHex().constData();
    // The box is enabled again after every read, failed ones included.
    EXPECT_TRUE(s->cboxMsgRouting_->isEnabled());
  }
  // An unknown name maps to row 0.
  EXPECT_EQ(s->getIndexOfMsgRoutingList(QStringLiteral("nothing")), 0);
  delete s;
}

TEST_F(Frame, SmsDefaultsAndTheCentreFilter) {
  SettingController *s = fresh();
  // Without any configuration of their own, validity is 3, store location is 2 and delivery
  // reports are off.
  EXPECT_EQ(s->readValidityPeriod(), 3);
  EXPECT_EQ(s->readMessageStoreLoc(), 2);
  EXPECT_FALSE(s->readDeliveryReport());
  delete s;
  s = fresh([](QVariantMap &d) {
    QVariantMap setting = d.value(QStringLiteral("Setting")).toMap();
    setting.insert(QStringLiteral("HideSMSStoreDefault"), true);
    d.insert(QStringLiteral("Setting"), setting);
  });
  // With HideSMSStoreDefault set, the default store location becomes 1.
  EXPECT_EQ(s->readMessageStoreLoc(), 1);
  // Only a leading plus and digits are kept, and the result is cut to 32 characters. Text without
  // digits becomes empty.
  const QList<QPair<QString, QString>> filters = {
      {QStringLiteral("+49 172-111 222"), QStringLiteral("+49172111222")},
      {QStringLiteral("(0172) 111/222"), QStringLiteral("0172111222")},
      {QString(40, u'1') + QStringLiteral("x"), QString(32, u'1')},
      {QStringLiteral("a b c"), QString()},
  };
  for (const auto &[typed, kept] : filters)
    EXPECT_EQ(SettingController::filterMessageCenter(typed), kept) << qPrintable(typed);
  // A 32-byte centre with no terminator is a 32-character number.
  s->dealWithMsgOfSMSCenter(notice(package(768, 96, 0, QByteArray(32, '7'), 1, 5)));
  EXPECT_EQ(s->readMessageCenter(), QString(32, u'7'));
  // Another type is not an answer.
  s->dealWithMsgOfSMSCenter(notice(package(768, 96, 0, QByteArray("+1\0", 3).leftJustified(32, '\0'), 0, 5)));
  EXPECT_EQ(s->readMessageCenter(), QString(32, u'7'));
  delete s;
}

TEST_F(Frame, StorePositionsComeFromTheConfigurationOrThePlatform) {
  // With no configuration, the second argument decides the positions: 0 gives three positions (0
  // to 2), and 1 gives two, starting at 1.
  const QelPositionManager other = SettingController::smsSettingPositions(QVariant(), 0);
  EXPECT_EQ(other.positionCount(), 3);
  EXPECT_EQ(other.getPositionByPositionOrder(0), 0);
  EXPECT_EQ(other.getPositionByPositionOrder(2), 2);
  const QelPositionManager icera = SettingController::smsSettingPositions(QVariant(), 1);
  EXPECT_EQ(icera.positionCount(), 2);
  EXPECT_EQ(icera.getPositionByPositionOrder(0), 1);
  // The number given to each name is its place in the order: SetAtME at 0 yields position 3,
  // SetAtTcard at 1 yields position 4, and the unknown name at 2 yields position 2.
  const QelPositionManager configured = SettingController::smsSettingPositions(
      QVariantMap{{QStringLiteral("SetAtME"), 0}, {QStringLiteral("SetAtTcard"), 1}, {QStringLiteral("Bogus"), 2}}, 0);
  EXPECT_EQ(configured.getPositionByPositionOrder(0), 3);
  EXPECT_EQ(configured.getPositionByPositionOrder(1), 4);
  EXPECT_EQ(configured.getPositionByPositionOrder(2), 2); // an unknown name stores at the PC
}

TEST_F(Frame, AMissingSoundFileFallsBackToTheDefaultAndTheMuteBoxCanMeanPlays) {
  SettingController *s = fresh();
  // The named file is never created in the test directory, so updateSoundFile has to replace it.
  s->setSoundFileName(kSoundSMS, dir.filePath(QStringLiteral("gone.wav")));
  s->updateSoundFile(kSoundSMS, QStringLiteral("/sound/sms.wav"));
  EXPECT_EQ(s->soundFileName(kSoundSMS), s->defaultSoundFile(kSoundSMS));
  EXPECT_FALSE(s->soundFileName(kSoundSMS).isEmpty());
  // A file that is there stays.
  const QString mine = dir.filePath(QStringLiteral("mine.wav"));
  QFile f(mine);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // An existing file is kept, and its row shows the path.
  s->takeSoundFile(kSoundOnline, mine);
  s->updateSoundFile(kSoundOnline, QStringLiteral("/sound/online.wav"));
  EXPECT_EQ(s->soundFileName(kSoundOnline), mine);
  EXPECT_EQ(s->soundRows[kSoundOnline].fileName->text(), mine);

  // Muted: the box shows muted, the row is off.
  s->soundRows[kSoundOffline].mute->setChecked(true);
  s->setSoundMute(kSoundOffline);
  EXPECT_TRUE(s->isSoundMute(kSoundOffline));
  // A muted row has its file browsing disabled.
  EXPECT_FALSE(s->soundRows[kSoundOffline].browse->isEnabled());
  delete s;
  // Under "AlertNotMuteSet" a ticked box means the sound plays.
  s = fresh([](QVariantMap &d) {
    QVariantMap setting = d.value(QStringLiteral("Setting")).toMap();
    setting.insert(QStringLiteral("AlertNotMuteSet"), true);
    d.insert(QStringLiteral("Setting"), setting);
  });
  s->soundRows[kSoundOffline].mute->setChecked(true);
  s->setSoundMute(kSoundOffline);
  EXPECT_FALSE(s->isSoundMute(kSoundOffline));
  EXPECT_TRUE(s->soundRows[kSoundOffline].mute->isChecked());
  EXPECT_TRUE(s->soundRows[kSoundOffline].browse->isEnabled());
  delete s;
}

// The Connect page's button names the subject ("Connection"); the connect buttons elsewhere keep
// the verb of the same key: the page's name once took the verb's wording over in both languages.
TEST_F(Frame, TheConnectPagesButtonAndTheConnectVerbHaveWordsOfTheirOwn) {
  const testsupport::WordsPutBack words;
  SettingController *c = fresh();
  const struct {
    const char *language, *page, *verb;
  } cases[] = {{"English", "Connection", "Connect"}, {"German", "Verbindung", "Verbinden"}};
  for (const auto &l : cases) {
    SCOPED_TRACE(l.language);
    // Loads the language's shipped token list, and the notification below makes the open window
    // relabel itself.
    ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(
        QStringLiteral("resources/%1.lproj/LanguageTokenList.txt").arg(QLatin1String(l.language)))));
    NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kUpdateLanguage));
    QAbstractButton *connectPage = nullptr;
    // The Connect button exists even though Connect is not in the configured list, so its wording
    // can still be checked.
    for (const QPointer<QAbstractButton> &button : c->settingPageButtons)
      if (button && button->property("pageIdentifier").toString() == QLatin1String("Connect"))
        connectPage = button;
    ASSERT_NE(connectPage, nullptr);
    EXPECT_EQ(connectPage->text(), QString::fromUtf8(l.page));
    EXPECT_EQ(Map_Name_Item_of_IndexString(QStringLiteral("Connect")), QString::fromUtf8(l.verb));
  }
  delete c;
}

// A page without a title of its own ("System Settings" and the like) is headed by what its button
// says, in every language: its identifier may be another thing's word ("Record" is the call log).
TEST_F(Frame, APageWithoutATitleIsHeadedByItsButton) {
  const testsupport::WordsPutBack words;
  // These pages have titles of their own, so their heading need not match the button.
  const QSet<QString> titled = {"System", "SMS", "Connect", "Network", "Security", "Alert"};
  SettingController *c = fresh();
  for (const char *language : {"English", "German"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(Word_Globe_Init(testsupport::sourcePath(
        QStringLiteral("resources/%1.lproj/LanguageTokenList.txt").arg(QLatin1String(language)))));
    for (const QPointer<QAbstractButton> &button : c->settingPageButtons) {
      const QString page = button->property("pageIdentifier").toString();
      SCOPED_TRACE(page.toStdString());
      // Only the pages the configuration lists open.
      if (c->openSettingPage(page) && !titled.contains(page)) {
        EXPECT_EQ(c->tfdSettingTitle->text(), Map_Name_Item_of_IndexString(button->property("wordingKey").toString()));
      }
    }
  }
  // German is still loaded from the last pass, so the call-log page's heading is the German word.
  ASSERT_TRUE(c->openSettingPage(QStringLiteral("Record")));
  EXPECT_EQ(c->tfdSettingTitle->text(), QStringLiteral("Protokoll"));
  delete c;
}

TEST_F(Frame, ALanguageChangeReloadsTheWordsAndRenamesTheDefaultGroup) {
  // A bundle of the test's own with an English and a German token list.
  const QString resources = dir.filePath(QStringLiteral("Resources"));
  // The German list also carries "Security", so the reload can be seen in more than one word.
  for (const auto &[folder, text] : QList<QPair<QString, QByteArray>>{
           {QStringLiteral("English"), "\"Group\" = \"Group\";\n"},
           {QStringLiteral("German"), "\"Group\" = \"Gruppe\";\n\"Security\" = \"Sicherheit\";\n"}}) {
    QDir().mkpath(resources + QLatin1Char('/') + folder + QStringLiteral(".lproj"));
    QFile f(resources + QLatin1Char('/') + folder + QStringLiteral(".lproj/LanguageTokenList.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  LanguageOperation language(resources);
  // The operation is shared for this test only and is unset at the end, along with the return to
  // English.
  LanguageOperation::setSharedLanguageOperation(&language);
  buildOffline();
  // This flag makes a language change also rename the stored default phonebook group.
  config->getConfiguration().insert(QStringLiteral("PhoneBook"),
                                    QVariantMap{{QStringLiteral("ChangeDefGrpNameWithLag"), true}});
  // The native name "Deutsch" is stored as "German", and the new words name the default group
  // "Gruppe 0".
  settings()->changeLanguageby(QStringLiteral("Deutsch"));
  EXPECT_EQ(config->getConfiguration().value(QStringLiteral("CurrentLanguage")).toString(), QStringLiteral("German"));
  EXPECT_EQ(Map_Name_Item_of_IndexString(QStringLiteral("Group")), QStringLiteral("Gruppe"));
  EXPECT_EQ(
      config->getConfiguration().value(QStringLiteral("PhoneBook")).toMap().value(QStringLiteral("CurDefGrpName")),
      QStringLiteral("Gruppe 0"));
  // A name outside the table changes nothing stored, but the words are loaded again.
  settings()->changeLanguageby(QStringLiteral("Klingon"));
  EXPECT_EQ(config->getConfiguration().value(QStringLiteral("CurrentLanguage")).toString(), QStringLiteral("German"));
  EXPECT_EQ(SettingController::EnglishToNative(QStringLiteral("Arabic")), QString::fromUtf8("العربية"));
  EXPECT_EQ(SettingController::NativeToEnglish(QString::fromUtf8("简体中文")), QStringLiteral("zh_CN"));
  EXPECT_TRUE(SettingController::EnglishToNative(QStringLiteral("Klingon")).isNull());
  settings()->changeLanguageby(QStringLiteral("English"));
  LanguageOperation::setSharedLanguageOperation(nullptr);
}

TEST_F(Frame, TheUpdateAddressEncodesItsValuesAndTheUpdateControlsHide) {
  // Each %@ is replaced in order, with its value percent-encoded: space becomes %20, & becomes %26
  // and = becomes %3D, while the dash stays.
  EXPECT_EQ(SettingController::fillWebLinkTemplate(
                QStringLiteral("http://x/mbsu?brand=33&macswver=%@&fwver=%@&lang=%@"),
                {QStringLiteral("1.0 beta"), QStringLiteral("11.0&x=1"), QStringLiteral("de-AT")}),
            QStringLiteral("http://x/mbsu?brand=33&macswver=1.0%20beta&fwver=11.0%26x%3D1&lang=de-AT"));
  SettingController *s = fresh();
  EXPECT_TRUE(s->btnAutoUpdate->isHidden());
  EXPECT_TRUE(s->boxUpdate->isHidden());
  EXPECT_TRUE(s->btnCheckForUpdateRizora->isHidden());
  delete s;
}

TEST_F(Frame, EveryWordingKeyOfTheWindowIsInTheEnglishTokenList) {
  QFile file(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  QSet<QString> keys;
  // Captures each quoted key at the start of a line up to its '=', allowing escaped quotes inside
  // the key.
  static const QRegularExpression line(QStringLiteral("^\"((?:[^\"\\\\]|\\\\.)*)\"\\s*="),
                                       QRegularExpression::MultilineOption);
  for (auto it = line.globalMatch(text); it.hasNext();)
    keys.insert(it.next().captured(1));
  // With the list removed every page is built, so every control's wording key is found.
  SettingController *s = fresh([](QVariantMap &d) { d.remove(QStringLiteral("SettingDefaultItem")); });
  QStringList used;
  QList<QWidget *> widgets = s->settingView->findChildren<QWidget *>();
  for (QWidget *w : widgets)
    if (!w->property("wordingKey").toString().isEmpty())
      used << w->property("wordingKey").toString();
  // The sheets, alerts, menu items and combo boxes.
  used << QStringList{"Unlock Device",
                      "Please input the unlock device code:",
                      "Unlock Code:",
                      "The unlock device code must be 4 digitals",
                      "Invalid password!",
                      "Enable PIN",
                      "Disable PIN",
                      "Modify PIN",
                      "Please input PIN:",
                      "PIN:",
                      "Please input:",
                      "PUK:",
                      "New PIN:",
                      "Repeat New PIN:",
                      "Old PIN:",
                      "You only have %d time(s) left!",
                      "Old Unlock Code:",
                      "New Unlock Code:",
                      "Verify Unlock Code:",
                      "You have only %d time(s) to unlock!",
                      "Incorrect PIN code!",
                      "Settings successful!",
                      "New PIN enabled!",
                      "Incorrect PUK code!",
                      "The operation failed!",
                      "Device lock enabled!",
                      "Device lock disabled!",
                      "Please input same unlock code!",
                      "Modify device unlock code successfully!",
                      "Device has been locked, please contact service provider!",
                      "Warning!",
                      "Warning",
                      "Enabled",
                      "Disabled",
                      "12 hours",
                      "A day",
                      "A week",
                      "A longest period",
                      "Default",
                      "(U)SIM",
                      "PC",
                      "SetMEPosition",
                      "SetSDCardPosition",
                      "Packet Switched",
                      "Circuit Switched",
                      "Packet Switched Preferred",
                      "Circuit Switched Preferred",
                      "spanish identifier",
                      "portuguese identifier",
                      "single language support tip:",
                      "Fail to set message center!",
                      "Select one or more audio files.",
                      "Do you start the autoconnect function?",
                      "System Settings",
                      "SMS Settings",
                      "Connection Settings",
                      "Network Settings",
                      "Security Settings",
                      "Alert Settings",
                      "Automatic",
                      "Manual",
                      "3G Preferred",
                      "2G Preferred",
                      "3G Only",
                      "2G Only",
                      "Check automatically every two weeks",
                      "Disable checking automatically",
                      "OK",
                      "Cancel"};
  // The page identifiers are also looked up as words, so they must be in the list too.
  for (const SettingPages::Page &p : SettingPages::pageTable())
    used << QLatin1String(p.identifier);
  QStringList missing;
  for (const QString &key : used)
    if (!keys.contains(key))
      missing << key;
  EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(QStringLiteral(" | ")));
  delete s;
}

} // namespace

namespace {

// Only result 0 reports success. 0xFF reports an invalid password and shows the sheet again; any
// other code reports the operation as failed.
TEST_F(Frame, OnlyAZeroResultChangesTheDeviceLockCode) {
  SettingController *s = fresh();
  struct Case {
    quint8 result;
    const char *told;
    bool sheetAgain;
  };
  const Case cases[] = {
      {0, "Modify device unlock code successfully!", false},
      {0xFF, "Invalid password!", true},
      {3, "The operation failed!", false},
      {254, "The operation failed!", false},
  };
  for (const Case &c : cases) {
    // The sheet is closed before each case, so its visibility afterwards comes from the handler
    // alone.
    s->modifyUnlockDeviceSheet()->end();
    const int before = askedCount(QLatin1String(c.told));
    // The payload is empty because the handler reads only the result.
    s->dealWithMsgOfModifyDeviceLockCodeStatus(notice(package(8, 31, c.result, {})));
    EXPECT_EQ(askedCount(QLatin1String(c.told)), before + 1) << int(c.result);
    EXPECT_EQ(s->modifyUnlockDeviceSheet()->isVisible(), c.sheetAgain) << int(c.result);
  }
  delete s;
}

} // namespace
