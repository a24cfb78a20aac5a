// Every road out of a window leads somewhere the user can go on from: the service-provider code
// window closed by Esc or its close button still starts the backend, a window the close button
// put away comes back when the program is launched again, and the start-up boxes show what the
// desktop will start. The real window and controllers against the simulated modem.
#include "AutostartEntries.h"
#include "Bundle.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "DialController.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "ReopenService.h"
#include "SafeFile.h"
#include "SettingController.h"
#include "StatusBarView.h"
#include "WordGlobe.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

namespace {

// ---- the service-provider code window ----

class CodeWindowRoad : public ModemWindowFixture {
protected:
  QVariantMap settingsOverrides() const override { return {{QStringLiteral("CheckSPCode"), true}}; }
  void SetUp() override {} // each case starts afresh
  void TearDown() override {
    center.reset(); // stops the backend it started
    if (parts.window)
      ModemWindowFixture::TearDown();
  }
  // The window and its centre as the program has them: the centre starts the backend itself
  // when the launch gets that far.
  bool build() {
    link = std::make_unique<PackageLink>(ui, be);
    if (!link->open())
      return false;
    center = std::make_unique<QELMsgCenter>(link.get());
    Bundle::setMainBundlePath(testsupport::buildBundlePath()); // where the backend is looked up
    parts = MainWindowBuilder::build(center.get(), nullptr, &owner);
    main()->applicationWillFinishLaunching();
    main()->applicationDidFinishLaunching();
    return true;
  }
  MainController *main() const { return parts.mainController; }
  // The toolbar's pages as the Operation menu offers them (they follow the SIM together).
  bool pagesReachable() const {
    QAction *internet = main()->menuItem(QStringLiteral("Internet"));
    return internet && internet->isEnabled();
  }
  bool savedCheck() const {
    QVariantMap s;
    Plist::readDictionary(dir.filePath(QStringLiteral("ModemList/settings.plist")), &s);
    return s.value(QStringLiteral("CheckSPCode")).toBool();
  }
};

// Esc and the close button ask as Cancel does; "Continue" closes the window and the device comes
// up, "Cancel" keeps the window and starts nothing.
TEST_F(CodeWindowRoad, EscOrTheCloseButtonStartTheBackendAsCancelDoes) {
  struct Case {
    const char *name;
    std::function<void(QDialog *)> leave;
  };
  const QList<Case> cases = {
      {"Esc", [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"close button", [](QDialog *d) { d->close(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ModemWindowFixture::SetUp();
    if (!build())
      GTEST_SKIP() << "no session bus";
    QPointer<QDialog> code = main()->spCodeWindow();
    ASSERT_TRUE(code && code->isVisible());
    EXPECT_EQ(main()->datacardRuns(), 0);
    EXPECT_FALSE(pagesReachable());

    // Cancel on the question: back to the window, nothing started.
    {
      ScriptedAnswers cancel({ModalQuestions::kDefaultAnswer});
      c.leave(code);
      ASSERT_EQ(cancel.asked().size(), 1);
      EXPECT_EQ(cancel.asked().first().message, Map_Name_Item_of_IndexString("STRING_INPUT_SPCODE_WARNING"));
    }
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->isVisible());
    EXPECT_EQ(main()->spCodeWindow(), code.data());
    EXPECT_EQ(main()->datacardRuns(), 0);
    EXPECT_LE(center->serverProcessId(), 0) << "no backend while the code is asked for";

    // Continue: the window goes and the program goes on as after a code.
    {
      ScriptedAnswers carryOn({ModalQuestions::kAlternateAnswer});
      c.leave(code);
      EXPECT_EQ(carryOn.asked().size(), 1);
    }
    EXPECT_EQ(main()->spCodeWindow(), nullptr);
    EXPECT_TRUE(!code || !code->isVisible());
    EXPECT_EQ(main()->datacardRuns(), 1);
    EXPECT_DOUBLE_EQ(parts.window->windowOpacity(), 1.0);
    EXPECT_TRUE(parts.window->isVisible());
    EXPECT_GT(center->serverProcessId(), 0) << "the backend was started";
    EXPECT_TRUE(testsupport::waitUntil([&] { return init()->simPinState() == InitController::kSimReady; }))
        << "the device never came up";
    EXPECT_TRUE(testsupport::waitUntil([&] { return pagesReachable(); })) << "the toolbar and its menu stay grey";
    EXPECT_FALSE(savedCheck()) << "asked at one launch only";
    TearDown();
    parts = {};
  }
}

// ---- the close button that only hides ----

class CloseButtonWayBack : public ModemWindowFixture {
protected:
  bool tray = false;
  QTemporaryDir noPictures; // a picture folder without the item's picture
  QVariantMap settingsOverrides() const override {
    QVariantMap s{
        {QStringLiteral("Main"), QVariantMap{{QStringLiteral("Main_MinimizeMainWnd_IfClickCloseButton"), true}}}};
    if (tray)
      s.insert(QStringLiteral("NeedSystemStatusItem"), true);
    return s;
  }
  void SetUp() override {}
  void start() {
    StatusBarView::setAssumeSystemTray(tray);
    ModemWindowFixture::SetUp();
    // No window model saved yet, as after an install.
    QVariantMap module = config->getConfiguration().value(QStringLiteral("Main")).toMap();
    module.remove(QStringLiteral("Main_UIModel"));
    config->getConfiguration().insert(QStringLiteral("Main"), module);
    config->writeToFile();
  }
  void TearDown() override {
    if (parts.mainController) {
      delete parts.mainController; // it watches the window
      parts.mainController = nullptr;
      ModemWindowFixture::TearDown();
    }
    StatusBarView::setAssumeSystemTray(false);
    StatusImages::setImageFolder(QString());
  }
  MainController *main() const { return parts.mainController; }
};

// Closed with the close button, with and without a status item: the window either stays on the
// taskbar or is hidden with the status item to bring it back; a second launch's reopen request
// shows it in either case, the modem's state still on it. A status area whose item has no
// picture (a missing image) shows no item: the window is not hidden there either.
TEST_F(CloseButtonWayBack, AReopenAlwaysShowsTheWindowAndWithoutATrayItIsNeverHiddenAway) {
  struct Case {
    const char *what;
    bool tray, picture;
  };
  for (const Case &c : {Case{"no status item", false, true}, Case{"status item", true, true},
                        Case{"status item without its picture", true, false}}) {
    SCOPED_TRACE(c.what);
    tray = c.tray;
    StatusImages::setImageFolder(c.picture ? testsupport::buildBundlePath() + QStringLiteral("/Resources")
                                           : noPictures.path());
    const bool withTray = c.tray && c.picture;
    start();
    if (!launch())
      GTEST_SKIP() << "no session bus";
    main()->applicationDidFinishLaunching();
    QMainWindow *window = parts.window;
    ASSERT_TRUE(window->isVisible());
    ASSERT_EQ(main()->hasStatusItem(), withTray);
    if (c.tray) {
      ASSERT_NE(main()->sysStatusItemView()->statusItem(), nullptr);
      EXPECT_EQ(main()->sysStatusItemView()->statusItem()->isVisible(), c.picture);
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return init()->simPinState() == InitController::kSimReady; }));

    EXPECT_FALSE(window->close()) << "the program keeps running";
    if (withTray) {
      EXPECT_FALSE(window->isVisible());
      EXPECT_EQ(main()->wndFlag(), 0);
    } else {
      EXPECT_TRUE(window->isVisible()) << "hidden with nothing on screen to bring it back";
      EXPECT_TRUE(window->isMinimized());
    }
    EXPECT_EQ(ModalQuestions::openQuestionCount(), 0);

    if (withTray) {
      // A click on the status item brings the hidden window back, as a new launch does.
      QSystemTrayIcon *item = main()->sysStatusItemView()->statusItem();
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->contextMenu(), main()->sysStatusItemMenu());
      emit item->activated(QSystemTrayIcon::Trigger);
      EXPECT_TRUE(window->isVisible() && !window->isMinimized());
      EXPECT_FALSE(main()->sysStatusItemMenu()->isVisible()) << "the click was the way back, not a menu";
      // A click with the window on screen pops the menu up.
      emit item->activated(QSystemTrayIcon::Trigger);
      EXPECT_TRUE(main()->sysStatusItemMenu()->isVisible());
      main()->sysStatusItemMenu()->hide();
      EXPECT_FALSE(window->close());
      EXPECT_FALSE(window->isVisible());
    }
    ReopenService reopen; // what a second launch calls
    reopen.Reopen();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(main()->wndFlag(), 1);
    EXPECT_EQ(init()->simPinState(), InitController::kSimReady);
    // And again: the road can be walked as often as the user likes.
    window->close();
    reopen.Reopen();
    EXPECT_TRUE(window->isVisible() && !window->isMinimized());
    TearDown();
    parts = {};
    qDeleteAll(owner.findChildren<QObject *>(Qt::FindDirectChildrenOnly));
  }
}

// ---- the start-up boxes ----

class StartUpBoxes : public ModemWindowFixture {
protected:
  QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
  bool storedOn = false;
  QVariantMap settingsOverrides() const override {
    return {{QStringLiteral("StartUIWithSystem"), storedOn}, {QStringLiteral("StartUIWithPluginDevice"), storedOn}};
  }
  void SetUp() override {}
  void TearDown() override {
    if (parts.window)
      ModemWindowFixture::TearDown();
    qputenv("XDG_CONFIG_HOME", savedConfigHome);
  }
};

// The boxes show whether the desktop will start the program, whatever the settings remember:
// entries left by another install or removed by hand.
TEST_F(StartUpBoxes, TheBoxesShowTheEntriesOnDisk) {
  for (const bool onDisk : {true, false}) {
    SCOPED_TRACE(onDisk ? "entries there, stored off" : "no entries, stored on");
    storedOn = !onDisk;
    ModemWindowFixture::SetUp();
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    for (const auto kind : {AutostartEntries::Kind::AtLogin, AutostartEntries::Kind::WhenDevice}) {
      if (onDisk)
        ASSERT_TRUE(AutostartEntries::set(kind, true, QStringLiteral("/usr/bin/connection-manager")));
      else
        QFile::remove(AutostartEntries::path(kind));
    }
    if (!launch())
      GTEST_SKIP() << "no session bus";
    SettingController *settings = g_SettingController;
    ASSERT_TRUE(settings && settings->btnStartWithSystem && settings->btnStartWithPluginDevice);
    EXPECT_EQ(settings->btnStartWithSystem->isChecked(), onDisk);
    EXPECT_EQ(settings->btnStartWithPluginDevice->isChecked(), onDisk);
    // A click does what the box now says: it changes the entry on disk.
    settings->btnStartWithPluginDevice->click();
    EXPECT_EQ(QFile::exists(AutostartEntries::path(AutostartEntries::Kind::WhenDevice)), !onDisk);
    EXPECT_EQ(settings->btnStartWithPluginDevice->isChecked(), !onDisk);
    ModemWindowFixture::TearDown();
    parts = {};
    qDeleteAll(owner.findChildren<QObject *>(Qt::FindDirectChildrenOnly));
  }
}

} // namespace

// ---- a settings folder that cannot be set up ----

namespace {

// An installed tree's settings folder and the user's own folder beside it, set up by each case.
class OwnSettingsFolder : public ::testing::Test {
public:
  QTemporaryDir dir;
  bool diskFull = false;
  QString installed() const { return dir.filePath(QStringLiteral("installed/Resources/ModemList")); }
  QString own() const { return dir.filePath(QStringLiteral("data/qel-connection-manager/ModemList")); }
  QStringList snapshot() const {
    QStringList files;
    QDirIterator it(installed(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      files << it.fileInfo().fileName() + u' ' + QString::number(it.fileInfo().size()) +
                   (f.open(QIODevice::ReadOnly) ? u' ' + QString::fromLatin1(f.readAll().toHex().left(64)) : QString());
    }
    files.sort();
    return files;
  }
};

// A per-user folder refused (a link to no folder) or a copy that fails (the disk is full): the
// user is told once, naming the folder; the window has the shipped settings and the installed
// tree is not written.
TEST_F(OwnSettingsFolder, AFolderThatCannotBeSetUpIsToldOnceAndTheInstalledTreeStays) {
  struct Case {
    const char *name;
    std::function<void(OwnSettingsFolder *)> prepare;
    const char *told;
  };
  const QList<Case> cases = {
      {"link to no folder",
       [](OwnSettingsFolder *t) {
         QDir().mkpath(QFileInfo(t->own()).path());
         ASSERT_TRUE(QFile::link(t->dir.filePath(QStringLiteral("nowhere")), t->own()));
       },
       "Your own settings folder %1 cannot be used"},
      {"copy fails on a full disk", [](OwnSettingsFolder *t) { t->diskFull = true; },
       "The shipped settings could not all be copied into your own settings folder %1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(installed());
    for (const char *name : {"settings.plist", "dialConfig.plist"}) {
      ASSERT_TRUE(QFile::copy(testsupport::buildBundlePath() + QStringLiteral("/Resources/ModemList/") + name,
                              installed() + QLatin1Char('/') + name));
    }
    c.prepare(this);
    const QStringList before = snapshot();

    ConfigManager::Locations loc;
    loc.candidates = {installed()};
    loc.userDataFolder = own();
    loc.installedTree = true;
    loc.defaultSettingsFile = testsupport::buildBundlePath() + QStringLiteral("/Resources/Defaults/settings.plist");
    if (diskFull)
      SafeFile::setWriteFaultForTesting([](qint64) { return ENOSPC; });
    ConfigManager config(loc);
    SafeFile::setWriteFaultForTesting(nullptr);
    diskFull = false;
    ConfigManager::setSharedConfigManager(&config);
    ConfigService switches;
    ConfigService::setSharedConfigService(&switches);
    ScriptedAnswers answers;
    {
      QObject owner;
      MainWindowBuilder::Parts parts = MainWindowBuilder::build(nullptr, nullptr, &owner);
      parts.window->show();
      EXPECT_FALSE(config.getConfiguration().value(QStringLiteral("toolBarItems")).toList().isEmpty())
          << "the window starts from the shipped settings";
      // Where no settings folder is used at all, the shipped profiles too: a connect dials the
      // shipped APN, not an empty one.
      ASSERT_NE(g_DialController, nullptr);
      if (config.modemListPath().isEmpty()) {
        ASSERT_GT(g_DialController->numberOfRowsInTableView(), 0) << "the profile list holds no shipped profile";
        EXPECT_TRUE(g_DialController->dialParamsFor(0).contains("internet")) << "the shipped APN is not dialled";
      }
      config.tellFolderProblem(); // as the program does once the window is up
      config.tellFolderProblem();
      config.writeToFile();
      EXPECT_TRUE(testsupport::waitUntil([&] { return !answers.asked().isEmpty(); }));
      EXPECT_TRUE(testsupport::drainPosted());
      delete parts.mainController;
      delete parts.window;
    }
    ASSERT_EQ(answers.asked().size(), 1) << "told once";
    const QString told = answers.asked().first().message;
    EXPECT_TRUE(told.startsWith(Map_Name_Item_of_IndexString(QLatin1String(c.told)).arg(own()).section(u'%', 0, 0)))
        << told.toStdString();
    EXPECT_TRUE(told.contains(own())) << told.toStdString();
    EXPECT_EQ(snapshot(), before) << "the installed tree was written";
    ConfigService::setSharedConfigService(nullptr);
    ConfigManager::setSharedConfigManager(nullptr);
  }
}

} // namespace
