/*
 * Exercises QELUIController through a gtest fixture: the order of its setup hooks, how its
 * notification tables subscribe handlers, how missing handlers are reported, the main-window and
 * tab-change notifications, its posting helpers, the runtime dictionary kept in settings, and its
 * string and date helpers. RecordingController overrides every hook and several handlers so that
 * each one appends its name to `calls`, and tests compare that sequence. PlainController has only
 * the base class's handlers. NotificationCenter::defaultCenter() and the DispatchTargets missing
 * list are shared by all tests, so tests take baseline counts or call DispatchTargets::forget()
 * before checking them.
 */
#include "ControllerFixture.h"
#include "DispatchTargets.h"
#include "Plist.h"
#include "QELLanguage.h"
#include "QELMsgCenter.h"
#include "QELUIController.h"

#include <QDialog>
#include <QLabel>
#include <QTabWidget>

namespace {

// Records its hooks and the handlers it was called with.
class RecordingController : public QELUIController {
  Q_OBJECT
public:
  // Appended in call order by each hook and handler; tests clear it after awakeFromNib so that
  // only later dispatches are compared.
  QStringList calls;
  // Optional extra table that registerMessages subscribes; when null, only the base table is
  // registered.
  const NotificationPair *ownTable = nullptr;

  Q_INVOKABLE void devicePlugin(const Notification &) { calls << "devicePlugin"; }
  Q_INVOKABLE void deviceRemoved() { calls << "deviceRemoved"; }
  Q_INVOKABLE void notifyDevicePlugInForLog(const Notification &) { calls << "notifyDevicePlugInForLog"; }
  Q_INVOKABLE void updateLanguages(const Notification &) { calls << "updateLanguages"; }
  // Records the identifier from userInfo and the tab index current at the moment of the post, or
  // -1 without a tab view; "will:SMS:0" therefore shows the selection had not moved yet.
  Q_INVOKABLE void tabViewItemWillChange(const Notification &n) {
    calls << "will:" + n.userInfo.value(kTabViewItemWillChange).toString() + ":" +
                 QString::number(tabviewMain ? tabviewMain->currentIndex() : -1);
  }
  // Reads the same kTabViewItemWillChange userInfo key as the will handler; its index shows where
  // the selection ended up.
  Q_INVOKABLE void tabViewItemDidChange(const Notification &n) {
    calls << "did:" + n.userInfo.value(kTabViewItemWillChange).toString() + ":" +
                 QString::number(tabviewMain ? tabviewMain->currentIndex() : -1);
  }

protected:
  void initializeSkin() override { calls << "initializeSkin"; }
  void initializeNibResources() override { calls << "initializeNibResources"; }
  // Subscribing inside this hook puts the subclass table ahead of the base table, which is why
  // notifyDevicePlugInForLog runs before devicePlugin when kDevicePlugin is posted.
  void registerMessages() override {
    calls << "registerMessages";
    if (ownTable)
      registerNotification(ownTable);
  }
  // The post reaches nothing here, since the expected hook list has no devicePlugin entry; the
  // base table is subscribed only after every hook has run.
  void initializeController() override {
    calls << "initializeController";
    // The base table is not registered yet.
    notificationCenter->postNotificationName(kDevicePlugin);
  }
  void loadCommonBundle() override { calls << "loadCommonBundle"; }
};

// Only the base class's handlers.
class PlainController : public QELUIController {
  Q_OBJECT
};

using ControllerTest = ControllerFixture;

// Posting kUpdateLanguage and kDeviceRemoved afterwards checks that the base table is subscribed
// once awakeFromNib returns.
TEST_F(ControllerTest, WakeUpRunsTheHooksInOrderThenSubscribes) {
  RecordingController c;
  c.awakeFromNib();
  EXPECT_EQ(c.calls, QStringList({"initializeSkin", "initializeNibResources", "registerMessages",
                                  "initializeController", "loadCommonBundle"}));
  c.calls.clear();
  NotificationCenter::defaultCenter().postNotificationName(kUpdateLanguage);
  NotificationCenter::defaultCenter().postNotificationName(kDeviceRemoved);
  EXPECT_EQ(c.calls, QStringList({"updateLanguages", "deviceRemoved"}));
}

TEST_F(ControllerTest, LanguageObjectDrivesUpdateLanguages) {
  QELLanguage language(root.path(), [] { return QStringList{"en"}; });
  RecordingController c;
  c.qelLanguage = &language;
  c.awakeFromNib();
  // Registered with the language object, and applied once at once.
  EXPECT_EQ(c.calls.mid(5), QStringList({"updateLanguages"}));
  c.calls.clear();
  // With qelLanguage set, a bare kUpdateLanguage post no longer reaches the handler; only
  // notifyChangeLanguage, routed through the language object, does.
  NotificationCenter::defaultCenter().postNotificationName(kUpdateLanguage); // not from the language object
  EXPECT_TRUE(c.calls.isEmpty());
  c.notifyChangeLanguage();
  EXPECT_EQ(c.calls, QStringList({"updateLanguages"}));
}

TEST_F(ControllerTest, OwnTablesComeBeforeTheBaseTableAndBothAreCalled) {
  RecordingController c;
  c.ownTable = CustomerLogNotficationTable;
  c.awakeFromNib();
  c.calls.clear();
  NotificationCenter::defaultCenter().postNotificationName(kDevicePlugin);
  EXPECT_EQ(c.calls, QStringList({"notifyDevicePlugInForLog", "devicePlugin"}));
}

// Captures the notes and warnings logged while it lives (a missing handler is a note for the
// program's log, not a warning for the terminal).
class MessageLog {
public:
  // Clears the shared list, then installs a capture-less handler (a QtMessageHandler is a plain
  // function pointer) that keeps only warning and info texts.
  MessageLog() {
    lines().clear();
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
      if (type == QtWarningMsg || type == QtInfoMsg)
        lines() << text;
    });
  }
  // Restores whatever handler was installed before, so later tests log normally.
  ~MessageLog() { qInstallMessageHandler(previous_); }
  // Function-local static, so the lambda can reach it without captures; every MessageLog instance
  // shares it.
  static QStringList &lines() {
    static QStringList l;
    return l;
  }

private:
  QtMessageHandler previous_;
};

TEST_F(ControllerTest, MissingHandlersAreReportedByClassAndMethod) {
  auto &center = NotificationCenter::defaultCenter();
  // Baseline count, because the default center is shared and earlier tests may have left
  // observers.
  const int mainWndBefore = center.observerCount(kMainwindOfAppChanged);
  RecordingController c;
  // Clears earlier reports so that the count below covers only this registration.
  DispatchTargets::forget();
  MessageLog log;
  // A null table registers nothing and returns false.
  EXPECT_FALSE(c.registerNotification(nullptr));
  // The base class has only the main-window handler of this table.
  EXPECT_TRUE(c.registerNotification(PhoneBookNotficationTable));
  EXPECT_EQ(center.observerCount(kMainwindOfAppChanged), mainWndBefore + 1);
  const QStringList missing = DispatchTargets::missing();
  // Each missing entry reads "Class::selector (notification name)"; this table yields 11 of them
  // for a controller that has only the main-window handler.
  EXPECT_EQ(missing.size(), 11);
  EXPECT_TRUE(missing.contains("RecordingController::initUSIMListWithReadResult: (notification initPhoneBookSimSide)"))
      << missing.join('\n').toStdString();
  EXPECT_TRUE(log.lines().join('\n').contains("RecordingController::callModuleReady: (notification callModuleReady)"))
      << log.lines().join('\n').toStdString();

  // An item action the controller lacks does nothing, but says so.
  DispatchTargets::forget();
  // An unknown selector returns false and is recorded with the "(item action)" suffix instead of a
  // notification name.
  EXPECT_FALSE(c.performItemAction("tbiNowhere:", nullptr));
  EXPECT_EQ(DispatchTargets::missing(), QStringList{"RecordingController::tbiNowhere: (item action)"});
}

TEST_F(ControllerTest, TheBaseTableIsOptionalAndReportsNothing) {
  DispatchTargets::forget();
  PlainController c;
  c.awakeFromNib();
  // Base-table selectors that a controller lacks are skipped silently, not reported.
  EXPECT_TRUE(DispatchTargets::missing().isEmpty()) << DispatchTargets::missing().join('\n').toStdString();
  const int simReadyBefore = NotificationCenter::defaultCenter().observerCount(kSimReady);
  RecordingController r;
  r.awakeFromNib();
  // RecordingController has no simReady: handler, so the base table adds no kSimReady observer for
  // it.
  EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(kSimReady), simReadyBefore) << "no simReady: handler";
  EXPECT_TRUE(DispatchTargets::missing().isEmpty());
}

TEST_F(ControllerTest, TablesAreWellFormed) {
  // Each table is scanned up to its terminator, the first entry whose selector is null.
  const NotificationPair *tables[] = {qelUINotificationTable,
                                      deviceFunctionNotficationTable,
                                      MainControllerNotificationTable,
                                      initObServerTable,
                                      dialControllerNotificationTable,
                                      settingObServerTable,
                                      smsObserverTable,
                                      PhoneBookNotficationTable,
                                      callBundleNotficationTable,
                                      callRecordBundleNotficationTable,
                                      STKObServerTable,
                                      USSDObServerTable,
                                      MMSObserverTable,
                                      WLANObserverTable,
                                      statisticsNotifactionTable,
                                      CustomerLogNotficationTable,
                                      entertainObserverTable,
                                      callNotficationTable,
                                      callRecordNotficationTable,
                                      PhoneBookBundleNotficationTable,
                                      simPinNotificationTable,
                                      smsChatObserverTable};
  for (const NotificationPair *t : tables) {
    int n = 0;
    // Each entry needs a non-null, non-empty notification name and a selector ending in ':'; each
    // table must have at least one entry.
    for (const NotificationPair *p = t; p->selector; ++p, ++n) {
      ASSERT_NE(p->notification, nullptr);
      EXPECT_TRUE(QByteArray(p->selector).endsWith(':')) << p->selector;
      EXPECT_FALSE(QByteArray(p->notification).isEmpty());
    }
    EXPECT_GT(n, 0);
  }
  // The base table has exactly 11 entries: index 10 is the last real pair and index 11 is the
  // terminator.
  EXPECT_STREQ(qelUINotificationTable[10].selector, "dialConnectStart:");
  EXPECT_STREQ(qelUINotificationTable[10].notification, "StartConnection");
  EXPECT_EQ(qelUINotificationTable[11].selector, nullptr);
}

TEST_F(ControllerTest, MainWindowChangeReachesControllersWhoseTableListsIt) {
  QWidget oldWnd, newWnd;
  PlainController listed, unlisted;
  listed.wndMain = &oldWnd;
  unlisted.wndMain = &oldWnd;
  // settingObServerTable lists the main-window change, while the base table that awakeFromNib
  // registers does not.
  listed.registerNotification(settingObServerTable);
  unlisted.awakeFromNib(); // the base table does not list it

  // A window-modal sheet on the old window, with a sheet of its own.
  auto *sheet = new QDialog(&oldWnd);
  // Window-modal dialogs parented to the old window act as sheets; the inner one is nested inside
  // the first.
  sheet->setWindowModality(Qt::WindowModal);
  auto *inner = new QDialog(sheet);
  inner->setWindowModality(Qt::WindowModal);
  // The old window is shown so that the sheets open visibly and their closing can be observed.
  oldWnd.show();
  sheet->open();
  inner->open();
  QList<int> finished;
  // Offsets tell the dialogs apart in one list: 2000 means the inner dialog finished with result
  // 0, 1000 means the outer one did.
  QObject::connect(sheet, &QDialog::finished, [&](int r) { finished << 1000 + r; });
  QObject::connect(inner, &QDialog::finished, [&](int r) { finished << 2000 + r; });

  // The new window travels in userInfo under "window" as a QObject pointer.
  NotificationCenter::defaultCenter().postNotificationName(kMainwindOfAppChanged, nullptr,
                                                           {{"window", QVariant::fromValue<QObject *>(&newWnd)}});
  EXPECT_EQ(listed.wndMain, &newWnd);
  EXPECT_EQ(unlisted.wndMain, &oldWnd);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FALSE(inner->isVisible());
  // Sheets are closed innermost first, each finishing with result 0.
  EXPECT_EQ(finished, QList<int>({2000, 1000})); // innermost first
}

TEST_F(ControllerTest, TabChangePostsAroundTheSelection) {
  RecordingController c;
  QTabWidget tabs;
  for (const char *id : {"Internet", "SMS"}) {
    auto *page = new QWidget;
    // The tab change finds a page by this "itemIdentifier" property, not by the tab's text.
    page->setProperty("itemIdentifier", QString::fromLatin1(id));
    tabs.addTab(page, id);
  }
  c.tabviewMain = &tabs;
  c.awakeFromNib();
  c.calls.clear();
  // Captures only the posts whose names are listed.
  PostRecorder rec({kTabViewItemWillChange, kTabViewItemDidChange});
  // An empty identifier posts nothing and calls no handler.
  c.notifyChangeTabViewItem(QString());
  EXPECT_TRUE(rec.posts.isEmpty());
  EXPECT_TRUE(c.calls.isEmpty());

  c.notifyChangeTabViewItem("SMS");
  // The will post arrives while index 0 is still selected, and the did post after the switch to
  // index 1.
  EXPECT_EQ(c.calls, QStringList({"will:SMS:0", "did:SMS:1"}));
  ASSERT_EQ(rec.posts.size(), 2);
  // Tab-change posts carry no object, unlike the posters below, which carry the controller.
  EXPECT_EQ(rec.posts[0].object, nullptr);
}

TEST_F(ControllerTest, PostersCarryTheControllerAndTheirDetails) {
  PlainController c;
  PostRecorder rec(
      {kDeviceRemoved, kDevicePlugin, kSimReady, kDataServiceSwitch, kAppReady, kAppWillClose, kUpdateLanguage});
  c.notifyDeviceRemoved();
  c.notifyDevicePlugin();
  c.notifySimReady();
  c.notifyDataServiceSwitch(true);
  c.notifyAppReady();
  c.notifyAppWillClose();
  // Without qelLanguage, notifyChangeLanguage posts kUpdateLanguage directly.
  c.notifyChangeLanguage(); // no language object: the notification itself
  QStringList names;
  for (const Notification &n : rec.posts) {
    names << n.name;
    EXPECT_EQ(n.object, &c);
  }
  EXPECT_EQ(names, QStringList({"DeviceRemoved", "DevicePlugin", "SimReady", "DataServiceSwitch", "AppReady",
                                "AppWillClose", "UpdateLanguage"}));
  // Index 3 is the DataServiceSwitch post; its bool argument is carried under the key of the same
  // name.
  EXPECT_EQ(rec.posts[3].userInfo.value("DataServiceSwitch"), QVariant(true));
}

TEST_F(ControllerTest, RuntimeDictionary) {
  PlainController c;
  EXPECT_FALSE(settings().contains("RuntimeData"));
  EXPECT_TRUE(c.runtimeDictionary().isEmpty());
  // runtimeDictionary creates the "RuntimeData" settings entry the first time it is read.
  EXPECT_TRUE(settings().contains("RuntimeData")); // made on first use

  // An invalid value or an empty key is ignored, so the dictionary stays empty.
  c.setRuntimeObject(QVariant(), kRTIMEI);
  c.setRuntimeObject("123", QString());
  EXPECT_TRUE(c.runtimeDictionary().isEmpty());
  c.setRuntimeObject("3544", kRTIMEI);
  c.setRuntimeObject(true, kRTIsConnectted);
  EXPECT_EQ(c.runtimeObjectForKey(kRTIMEI), QVariant("3544"));
  // The value is stored inside the "RuntimeData" map under the string that kRTIsConnectted holds.
  EXPECT_EQ(settings().value("RuntimeData").toMap().value("runtimeIsConnecttedFlag"), QVariant(true));
  EXPECT_FALSE(c.runtimeObjectForKey("absent").isValid());

  // A damaged entry is replaced rather than trusted.
  settings()["RuntimeData"] = QStringLiteral("garbage");
  EXPECT_TRUE(c.runtimeDictionary().isEmpty());

  c.setRuntimeObject("x", kRTPhoneNumber);
  settings()["Keep"] = 1;
  // Removes only "RuntimeData" and writes the settings file; reading the plist back shows that the
  // other keys ("Keep") survive on disk.
  c.deleteRuntimeDictionary();
  EXPECT_FALSE(settings().contains("RuntimeData"));
  QVariant disk;
  ASSERT_TRUE(Plist::readFile(config->configFilePathOfKey(kCMSettingFile), &disk));
  const QVariantMap onDisk = disk.toMap();
  EXPECT_EQ(onDisk.value("Keep"), QVariant(1));
  EXPECT_FALSE(onDisk.contains("RuntimeData"));
}

TEST_F(ControllerTest, ObjectsDictLeavesOutEveryNullField) {
  PlainController c;
  // objectsDict adds a key only for non-null widget fields; QVariantMap sorts keys, which fixes
  // the expected order.
  EXPECT_TRUE(c.objectsDict().isEmpty());
  QWidget wnd, popup;
  QTabWidget tabs, settingTabs;
  c.wndMain = &wnd;
  c.tabviewSetting = &settingTabs;
  EXPECT_EQ(c.objectsDict().keys(), QStringList({"tabviewSetting", "wndMain"}));
  c.tabviewMain = &tabs;
  c.wndMainPopup = &popup;
  const QVariantMap d = c.objectsDict();
  EXPECT_EQ(d.keys(), QStringList({"tabviewMain", "tabviewSetting", "wndMain", "wndMainPopup"}));
  EXPECT_EQ(d.value("tabviewMain").value<QObject *>(), &tabs);
}

TEST_F(ControllerTest, TrimStringKeepsSetMembersUpToTheLength) {
  const auto digits = [](QChar c) { return c.isDigit(); };
  struct Case {
    QString in;
    int length;
    QString out;
  };
  // Characters failing the predicate are dropped and the result stops at the length: "+49 (170)
  // 123" keeps "49170123" (8 digits, under 20), or just "4917" at length 4.
  const QList<Case> cases = {{"+49 (170) 123", 20, "49170123"},
                             {"+49 (170) 123", 4, "4917"},
                             {"abc", 5, ""},
                             {"", 5, ""},
                             {QString(), 5, ""},
                             {"123", 0, ""}};
  for (const Case &c : cases)
    EXPECT_EQ(QELUIController::trimString(c.in, digits, c.length), c.out) << c.in.toStdString();
  // An empty predicate keeps nothing; a null input still returns an empty, non-null string.
  EXPECT_EQ(QELUIController::trimString("123", {}, 5), "");
  EXPECT_FALSE(QELUIController::trimString(QString(), digits, 1).isNull());
}

TEST_F(ControllerTest, DatesFollowTheCustomFormat) {
  const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 2, 45));
  {
    PlainController c;
    // An invalid QDateTime formats to an empty string, while the default format gives some text.
    EXPECT_EQ(c.formatStringFromDate(QDateTime()), "");
    EXPECT_FALSE(c.formatStringFromDate(when).isEmpty());
  }
  // In the expected output %F gives three-digit milliseconds (045), %I%p gives 09AM, and %j gives
  // day 067 (31 + 29 + 7 in leap 2024); "%%" turns into a literal '%', so "%%d" prints "%d", and
  // an unknown %q stays as written.
  settings()["CustomDateFormat"] = "%Y-%m-%d %H:%M:%S.%F %I%p %j %%d %q";
  PlainController c;
  EXPECT_EQ(c.formatStringFromDate(when), "2024-03-07 09:05:02.045 09AM 067 %d %q");
}

TEST_F(ControllerTest, SmsCancelWordingIsRenamedWhenConfigured) {
  loadWording({{"Cancel", "Cancel"},
               {"cancel:", "cancel"},
               {"Cancel_SMS", "Discard"},
               {"Cancel_SMS:", "discard"},
               {"OK", "OK"}});
  PlainController c;
  // With SMS RenameCancelWording on, SMS-module lookups of "Cancel" and "cancel:" return the
  // "_SMS" wordings. Other modules and other keys are unchanged, and an unknown key comes back as
  // itself.
  settings()["SMS"] = QVariantMap{{"RenameCancelWording", true}};
  struct Case {
    QString key;
    int module;
    QString text;
  };
  const QList<Case> cases = {{"Cancel", kModuleSMS, "Discard"},
                             {"cancel:", kModuleSMS, "discard"},
                             {"Cancel", kModuleDial, "Cancel"},
                             {"OK", kModuleSMS, "OK"},
                             {"Unknown_Key", kModuleSMS, "Unknown_Key"}};
  for (const Case &k : cases)
    EXPECT_EQ(c.getControlWordingValueByKey(k.key, k.module), k.text) << k.key.toStdString();
  // Turning the flag off restores the plain wording even for the SMS module.
  settings()["SMS"] = QVariantMap{{"RenameCancelWording", false}};
  EXPECT_EQ(c.getControlWordingValueByKey("Cancel", kModuleSMS), "Cancel");
}

} // namespace

#include "ControllerTest.moc"
