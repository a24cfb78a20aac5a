// An operator's settings plug-in installed in the bundle's PlugIns folder draws the Setting tab.
// With Setting/"USSDModuleInSetting" the USSD pages run inside it: its requests reach the modem
// through the USSD controller and the network's replies are drawn in it. Without the switch, or
// without the plug-in, the USSD tab keeps its own plug-in, as before.
#include "InstalledPlugIn.h"
#include "MainWindowFixture.h"
#include "NoWaitingAlertInHandlers.h"
#include "SettingController.h"
#include "ShippedWording.h"
#include "TestSupport.h"
#include "USSDContrller.h"
#include "WordGlobe.h"

#include "../modemmanager/UssdPageControls.h"
#include "CocoaExt.h"
#include "MainController.h"
#include "PackageModem.h"
#include "SimServices.h"
#include "TokenListReader.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using testsupport::waitUntil;

class SettingPlugInFixture : public ModemWindowFixture {
public:
  enum class Installed { None, Settings, WithoutUssd };

protected:
  InstalledPlugIn plugIn;
  NoWaitingAlertInHandlers noWaitingAlerts;

  // Starts the program with the scripted network, with the settings plug-in in place.
  bool start() { return start(Installed::Settings); }
  bool start(Installed what) {
    const QString name = QStringLiteral("SettingBundle.so");
    // The small sample plug-in stands for a settings plug-in that does not speak the USSD contract.
    const QString sample = testsupport::buildBundlePath() + QStringLiteral("/PlugIns/SampleBundle.so");
    if (what == Installed::Settings && !plugIn.install(name))
      return false;
    if (what == Installed::WithoutUssd && !plugIn.install(sample, name))
      return false;
    if (what == Installed::None)
      Bundle::setMainBundlePath(testsupport::buildBundlePath()); // where the build puts the plug-ins
    if (!launch(QStringLiteral("sim-services")))
      return false;
    return waitUntil([] { return g_USSDController && g_USSDController->netCardStatus() == 12; });
  }
  QString modem(const char *method, const QVariantList &args = {}) {
    return backend->control(QLatin1String(method), args).value(0).toString();
  }
  // The modem's last USSD request is `code` (as typed, or packed as the shipped settings send it).
  bool modemGot(const QString &code) {
    const QString got = modem("UssdLastRequest");
    return got == code || got == QString::fromLatin1(SimServices::packedHex(code));
  }
  // The window on screen with the tab `identifier` chosen, as a click on its toolbar item does.
  bool showTab(const QString &identifier) {
    parts.window->show();
    parts.mainController->notifyChangeTabViewItem(identifier);
    return layoutSettled(parts.window) && parts.tabs->currentWidget() == tab(identifier);
  }
  QWidget *tab(const QString &identifier) const { return NSTabViewExt::viewOfIdentifier(parts.tabs, identifier); }
  template <typename T> T *inSettings(const char *name) const {
    QWidget *settings = tab(QStringLiteral("Setting"));
    return settings ? settings->findChild<T *>(QLatin1String(name)) : nullptr;
  }
  QString shownReply() const { return inSettings<QPlainTextEdit>("SettingBundleUssdReply")->toPlainText(); }
  QString shownStatus() const { return inSettings<QLabel>("SettingBundleUssdStatus")->text(); }
  void sendInSettings(const QString &text) {
    inSettings<QLineEdit>("SettingBundleUssdCode")->setText(text);
    inSettings<QPushButton>("SettingBundleUssdSend")->click();
  }
  static QString word(const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); }
};

class SettingPlugInUssd : public SettingPlugInFixture {
protected:
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("CurrentLanguage"), QStringLiteral("English")},
            {QStringLiteral("Setting"), QVariantMap{{QStringLiteral("USSDModuleInSetting"), true}}}};
  }
};

TEST_F(SettingPlugInUssd, TheExchangeRunsInsideTheSettingsPlugIn) {
  testsupport::WordsPutBack putBack;
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_NE(tab(QStringLiteral("Setting")), nullptr);
  EXPECT_EQ(tab(QStringLiteral("Setting"))->objectName(), QStringLiteral("SettingBundleView"));
  // The USSD pages are the settings plug-in's: the USSD tab's own plug-in is not loaded, so no
  // second page sends requests whose answers go elsewhere.
  EXPECT_EQ(tab(QStringLiteral("USSD1"))->findChild<QWidget *>(QStringLiteral("USSDBundleView")), nullptr);
  // The USSD tab is no blank page: it says where the pages are, and its button goes there.
  ASSERT_TRUE(showTab(QStringLiteral("USSD1")));
  auto *where = tab(QStringLiteral("USSD1"))->findChild<QLabel *>(QStringLiteral("UssdInSettingsText"));
  ASSERT_NE(where, nullptr);
  EXPECT_TRUE(where->isVisible());
  EXPECT_EQ(where->text(), word("USSD_InSettings"));
  auto *open = tab(QStringLiteral("USSD1"))->findChild<QPushButton *>(QStringLiteral("btnUssdOpenSettings"));
  ASSERT_NE(open, nullptr);
  open->click();
  EXPECT_EQ(parts.tabs->currentWidget(), tab(QStringLiteral("Setting")));
  ASSERT_NE(g_SettingController->bundleInstance(), nullptr);
  ASSERT_EQ(g_USSDController->bundleDelegate(), g_SettingController->bundleInstance());

  ASSERT_TRUE(showTab(QStringLiteral("Setting")));
  auto *group = inSettings<QGroupBox>("SettingBundleUssd");
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->isVisible());
  EXPECT_EQ(group->title(), word("USSD1_TITLE"));
  auto *send = inSettings<QPushButton>("SettingBundleUssdSend");
  EXPECT_EQ(send->text(), word("USSD_Send"));
  EXPECT_TRUE(send->isEnabled()) << "the SIM is ready";

  // A menu: the code reaches the modem, the network's question is drawn in the settings tab,
  // which is in sight, so the pop-up window stays closed.
  sendInSettings(QStringLiteral("*100#"));
  ASSERT_TRUE(waitUntil([&] { return modemGot(QStringLiteral("*100#")); })) << modem("UssdLastRequest").toStdString();
  ASSERT_TRUE(waitUntil([&] { return shownReply() == QStringLiteral("Your balance is 12.50. 1 Top up 2 Offers"); }))
      << shownReply().toStdString();
  EXPECT_EQ(shownStatus(), word("USSD_ReplyNeeded"));
  EXPECT_EQ(g_USSDController->get_flag_status(), 2) << "the host asks the settings plug-in for the session";
  EXPECT_FALSE(g_USSDController->popUpUssdWnd->isVisible());
  EXPECT_TRUE(inSettings<QPushButton>("SettingBundleUssdEnd")->isEnabled());

  // The answer within the session.
  sendInSettings(QStringLiteral("2"));
  ASSERT_TRUE(waitUntil([&] { return modemGot(QStringLiteral("2")); }));
  ASSERT_TRUE(waitUntil([&] { return shownReply() == QStringLiteral("Offers: 1 GB for 5.00 (reply 1 to buy)"); }))
      << shownReply().toStdString();

  // A switch to German while the program runs rewords the plug-in through its host.
  TokenListReader::Result german;
  const QString list = testsupport::sourcePath(QStringLiteral("resources/German.lproj/LanguageTokenList.txt"));
  ASSERT_TRUE(TokenListReader::readFile(list, &german));
  ASSERT_TRUE(Word_Globe_Init(list));
  NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kUpdateLanguage));
  ASSERT_TRUE(waitUntil([&] { return send->text() == german.table.value(QStringLiteral("USSD_Send")); }))
      << send->text().toStdString();
  EXPECT_EQ(shownStatus(), german.table.value(QStringLiteral("USSD_ReplyNeeded")));
  EXPECT_NE(send->text(), QStringLiteral("Send"));

  // Out of sight, a question of the network brings the pop-up window forward, and the settings
  // plug-in shows it too.
  ASSERT_TRUE(showTab(QStringLiteral("Internet")));
  ASSERT_EQ(modem("UssdPush", {QStringLiteral("Reply 1 or 2"), 15, 1}), QStringLiteral("true"));
  ASSERT_TRUE(waitUntil([&] { return shownReply() == QStringLiteral("Reply 1 or 2"); }));
  EXPECT_TRUE(waitUntil([] { return g_USSDController->popUpUssdWnd->isVisible(); }));

  // The settings window's own answers still take only those of its module, with its page
  // replaced by the plug-in: no tries left under the device status's module (1) are not the
  // settings window's to act on; under its own (3) its PUK sheet opens.
  const QByteArray noTries(8, '\0');
  backend->control(QStringLiteral("Inject"), {PackageModem::makePackage(4, 8, 1, 0, noTries, 1).encode()});
  ASSERT_TRUE(settle());
  EXPECT_FALSE(g_SettingController->pukSheet()->isVisible());
  backend->control(QStringLiteral("Inject"), {PackageModem::makePackage(4, 8, 1, 0, noTries, 3).encode()});
  EXPECT_TRUE(waitUntil([] { return g_SettingController->pukSheet()->isVisible(); }));
}

// Without the switch, or without the plug-in, the USSD tab's own plug-in runs the exchange.
struct KeepCase {
  const char *name;
  SettingPlugInFixture::Installed installed;
  bool ussdInSetting;
  const char *settingsView; // the object name of the Setting tab's view
};
void PrintTo(const KeepCase &c, std::ostream *out) {
  *out << c.name;
}

class SettingPlugInKeepsTheUssdTab : public SettingPlugInFixture,
                                     protected UssdPageControls,
                                     public ::testing::WithParamInterface<KeepCase> {
protected:
  SettingPlugInKeepsTheUssdTab() : UssdPageControls(parts) {}
  QVariantMap settingsOverrides() const override {
    return {
        {QStringLiteral("CurrentLanguage"), QStringLiteral("English")},
        {QStringLiteral("Setting"), QVariantMap{{QStringLiteral("USSDModuleInSetting"), GetParam().ussdInSetting}}}};
  }
  using SettingPlugInFixture::word;
};

TEST_P(SettingPlugInKeepsTheUssdTab, AndTheReplyIsDrawnThere) {
  if (!start(GetParam().installed))
    GTEST_SKIP() << "no session bus";
  EXPECT_NE(g_USSDController->bundleDelegate(), g_SettingController->bundleInstance());
  ASSERT_NE(child<QWidget>("USSDBundleView"), nullptr) << "the USSD tab keeps its own plug-in";
  ASSERT_TRUE(showTab(QStringLiteral("Setting")));
  EXPECT_EQ(tab(QStringLiteral("Setting"))->objectName(), QLatin1String(GetParam().settingsView));
  const bool settingsPlugIn = GetParam().installed == Installed::Settings;
  if (settingsPlugIn) {
    EXPECT_FALSE(inSettings<QGroupBox>("SettingBundleUssd")->isVisible()) << "no host, no USSD in the settings";
  }
  ASSERT_TRUE(showTab(QStringLiteral("USSD1")));
  sendCode(QStringLiteral("*100#"));
  ASSERT_TRUE(waitUntil([&] { return modemGot(QStringLiteral("*100#")); }));
  ASSERT_TRUE(replyBecomes(QStringLiteral("Your balance is 12.50. 1 Top up 2 Offers")));
  EXPECT_TRUE(child<QPlainTextEdit>("USSDBundleReply")->isVisible());
  if (settingsPlugIn) {
    EXPECT_TRUE(shownReply().isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingPlugInKeepsTheUssdTab,
    ::testing::Values(KeepCase{"PlugInWithoutTheSwitch", SettingPlugInFixture::Installed::Settings, false,
                               "SettingBundleView"},
                      KeepCase{"SwitchWithoutAPlugIn", SettingPlugInFixture::Installed::None, true, "Setting"},
                      KeepCase{"SwitchWithAPlugInWithoutUssd", SettingPlugInFixture::Installed::WithoutUssd, true,
                               "SampleBundleView"}),
    [](const ::testing::TestParamInfo<KeepCase> &info) { return std::string(info.param.name); });

} // namespace
