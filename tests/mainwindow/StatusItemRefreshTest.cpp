// The status item: which still image or animation it shows as messages arrive and are read and
// as the connection changes, and what a click on it does.
#include "CocoaExt.h"
#include "DialController.h"
#include "MainController.h"
#include "MainWindowFixture.h"
#include "SmsService.h"
#include "StatusBarView.h"

#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>

namespace {

// Each name gets a solid 4×4 picture whose red value is 10 + 30 × its index, so shown() can turn a
// pixel back into a name. For example, "Normal_SMS_Arrive1" at index 3 is red 100. Both start()
// and shown() use this formula. Index 8 would give 250, and index 9 would give 280, which no
// longer fits in a byte.
const char *const kImages[] = {"SysStatusItem",        "SysStatusItemConnected", "SysStatusItemDisConnected",
                               "Normal_SMS_Arrive1",   "Normal_SMS_Arrive2",     "FlowValue_SMS_Arrive1",
                               "FlowValue_SMS_Arrive2"};

// stat is 0 for an unread message and 1 for a read one, nested under "smsInfo" together with the
// number and the text.
QVariantMap message(const QString &number, const QString &text, bool unread = true) {
  return {{"smsInfo", QVariantMap{{"stat", unread ? 0 : 1}, {"mobilephone", number}, {"messagetext", text}}}};
}
const QVariantMap kOrdinary = message("+4912345", "hello");
// This message meets all three data-usage conditions from settingsOverrides: the number 5555, the
// word "Band" and "75". That is why the cases expect the FlowValue pictures for it. kOrdinary
// meets none of them.
const QVariantMap kDataUsage = message("5555", "Band 75 used");

class StatusItemRefresh : public MainWindowFixture {
protected:
  // Both flags are read by settingsOverrides(). A test must therefore set them before calling
  // start().
  bool needItem = true;
  bool freshOnNewSms = true;
  QTemporaryDir images;
  // Owned by the fixture and installed as the shared SmsService in start(). TearDown clears the
  // shared pointer only after the controller is deleted.
  std::unique_ptr<SmsService> sms;

  QVariantMap settingsOverrides() const override {
    return {{"NeedSystemStatusItem", needItem},
            {"Main", QVariantMap{{"Main_FreshStatusView_ConnectStatusChanged", true},
                                 {"Main_FreshStatusView_NewSMSArrive", freshOnNewSms}}},
            {"SMS", QVariantMap{{"SMS_FlowValueSMSJudegeConditions",
                                 QVariantMap{{"FlowValueSMS_PhoneNumber", "5555"},
                                             {"FLowValueSMS_Bandbreite", "Band"},
                                             {"FlowValueSMS_SeventyFivePercentKey", "75"}}}}}};
  }
  // Left empty so that a test can change needItem or freshOnNewSms before start() runs the base
  // SetUp, which reads the overrides.
  void SetUp() override {}
  // The pictures, the image folder, the tray assumption and the shared SmsService are all in place
  // before buildOffline(). Whatever that builds therefore sees them from the start.
  void start() {
    MainWindowFixture::SetUp();
    // Each picture a colour of its own, so that what is shown can be named.
    for (int i = 0; i < int(std::size(kImages)); ++i) {
      QImage image(4, 4, QImage::Format_RGB32);
      image.fill(QColor(10 + 30 * i, 0, 0));
      image.save(images.filePath(QLatin1String(kImages[i]) + ".PNG"));
    }
    StatusImages::setImageFolder(images.path());
    StatusBarView::setAssumeSystemTray(true);
    sms = std::make_unique<SmsService>();
    SmsService::setSharedSmsService(sms.get());
    buildOffline();
    main()->setStartsBackend(false);
  }
  // The controller is deleted and nulled before the base TearDown, so it is gone before the shared
  // SmsService and the other globals are reset. g_DialController outlives the test, so its connect
  // status is put back to 0 for the next one.
  void TearDown() override {
    delete parts.mainController;
    parts.mainController = nullptr;
    MainWindowFixture::TearDown();
    SmsService::setSharedSmsService(nullptr);
    StatusBarView::setAssumeSystemTray(false);
    StatusImages::setImageFolder(QString());
    if (g_DialController)
      g_DialController->setConnectStatus(0);
  }
  MainController *main() const { return parts.mainController; }
  StatusBarView *view() const { return main()->sysStatusItemView(); }
  // The animation's first frame name, or the still image's name.
  QString shown() const {
    if (view()->bAnimation())
      return view()->getAnimationImagesPath();
    const QRgb pixel = view()->currentImage().pixel(0, 0);
    for (int i = 0; i < int(std::size(kImages)); ++i)
      if (qRed(pixel) == 10 + 30 * i)
        return QLatin1String(kImages[i]);
    return "?";
  }
  // Position 0 holds the PC list and position 1 holds the SIM list. Each call replaces what the
  // service reports as unread there.
  void unreadLeft(const QVariantList &pc, const QVariantList &sim) {
    sms->getUnreadSMSInPos(0, pc);
    sms->getUnreadSMSInPos(1, sim);
  }
  // Tab 0 is chosen first, so landing on the SMS tab can only come from the click. The menu is
  // hidden after the click so that one left open by a still image doesn't carry over into the next
  // case.
  bool clickOpensInbox() {
    parts.tabs->setCurrentIndex(0);
    if (view()->menu())
      return false; // the click pops the menu up
    view()->mouseUp();
    main()->sysStatusItemMenu()->hide(); // a still image's click on a shown window pops the menu up
    return parts.tabs->currentIndex() == NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, "SMS");
  }
  // The menu is there on the item whatever it shows.
  bool menuOnTheItem() const { return view()->statusItem()->contextMenu() == main()->sysStatusItemMenu(); }
};

// readType 2 is an ordinary message and 0 is a data-usage one. A dialStatus of 3 means connected,
// 0 disconnected and 1 connecting. Connecting shows the disconnected picture, as the third case
// shows.
TEST_F(StatusItemRefresh, ReadingAMessageShowsTheOtherKindOrTheConnectionsStillImage) {
  struct Case {
    const char *name;
    int readType; // the kind of the message just read
    QVariantList pcLeft, simLeft;
    int dialStatus;
    const char *expected;
    bool clickOpensInbox;
  };
  const Case cases[] = {
      {"ordinary read, nothing left, connected", 2, {}, {}, 3, "SysStatusItemConnected", false},
      {"ordinary read, nothing left, disconnected", 2, {}, {}, 0, "SysStatusItemDisConnected", false},
      {"ordinary read, nothing left, connecting", 2, {}, {}, 1, "SysStatusItemDisConnected", false},
      {"ordinary read, data usage left", 2, {kDataUsage}, {}, 3, "FlowValue_SMS_Arrive1", true},
      {"ordinary read, ordinary left on the SIM", 2, {}, {kOrdinary}, 3, "Normal_SMS_Arrive1", true},
      {"data usage read, ordinary left", 0, {}, {kOrdinary}, 0, "Normal_SMS_Arrive1", true},
      {"data usage read, data usage left", 0, {kDataUsage}, {}, 0, "FlowValue_SMS_Arrive1", true},
      {"data usage read, nothing left", 0, {}, {}, 3, "SysStatusItemConnected", false},
  };
  start();
  ASSERT_NE(view(), nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sms->setTypeOfNewSms(c.readType);
    // One unread message of the same kind as the one about to be read, so the new-message refresh
    // starts an animation for every case.
    unreadLeft({c.readType == 2 ? kOrdinary : kDataUsage}, {});
    main()->freshStatusViewWhenNewSMSArrive();
    ASSERT_TRUE(view()->bAnimation());
    EXPECT_EQ(view()->menu(), nullptr) << "the animation carries the click";
    EXPECT_TRUE(menuOnTheItem()) << "the menu stays beside the animation";
    g_DialController->setConnectStatus(c.dialStatus);
    // Trace of "ordinary read, data usage left": the PC list holds kDataUsage, so after the read
    // refresh the data-usage animation shows. A click then still opens the Inbox.
    unreadLeft(c.pcLeft, c.simLeft);
    main()->freshStatusViewWhenSMSReaded();
    EXPECT_EQ(shown(), QLatin1String(c.expected));
    EXPECT_EQ(clickOpensInbox(), c.clickOpensInbox);
    if (!c.clickOpensInbox) {
      EXPECT_TRUE(menuOnTheItem());
      EXPECT_EQ(view()->action(), QByteArray("statusItemClicked")) << "the still image's click brings the window";
    }
  }
}

// Closed to the tray: a click on the item animating for a new message brings the window back at
// its Inbox (it turned to the Inbox and left the window hidden).
TEST_F(StatusItemRefresh, AClickOnTheAnimationBringsTheWindowClosedToTheTrayBackAtItsInbox) {
  // The close-to-tray switch is set on the loaded configuration before the window is shown.
  // windowShouldClose() must then answer false and hide the window.
  start();
  QVariantMap mainSettings = config->getConfiguration().value(QStringLiteral("Main")).toMap();
  mainSettings.insert(QStringLiteral("Main_MinimizeMainWnd_IfClickCloseButton"), true);
  config->getConfiguration().insert(QStringLiteral("Main"), mainSettings);
  parts.window->show();
  ASSERT_FALSE(main()->windowShouldClose());
  ASSERT_FALSE(parts.window->isVisible()) << "the close button hides the window in the tray";
  sms->setTypeOfNewSms(2);
  unreadLeft({kOrdinary}, {});
  main()->freshStatusViewWhenNewSMSArrive();
  ASSERT_TRUE(view()->bAnimation());
  ASSERT_EQ(view()->menu(), nullptr) << "the animation carries the click";
  parts.tabs->setCurrentIndex(0);
  view()->mouseUp();
  EXPECT_TRUE(parts.window->isVisible() && !parts.window->isMinimized()) << "the window stayed in the tray";
  EXPECT_EQ(parts.tabs->currentIndex(), NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, "SMS"));
}

// The connection drops while an ordinary message is animating. The animation is expected to stay,
// and only after the unread lists are emptied does a connect show the still image.
TEST_F(StatusItemRefresh, AConnectionChangeKeepsAnAnimationOfUnreadMessagesWhenAskedTo) {
  start();
  sms->setTypeOfNewSms(2);
  unreadLeft({kOrdinary}, {});
  main()->freshStatusViewWhenNewSMSArrive();
  g_DialController->setConnectStatus(0);
  main()->freshStatusViewWhenDialStatusChanged();
  EXPECT_EQ(shown(), "Normal_SMS_Arrive1");
  EXPECT_TRUE(clickOpensInbox());
  unreadLeft({}, {});
  g_DialController->setConnectStatus(3);
  main()->freshStatusViewWhenDialStatusChanged();
  EXPECT_EQ(shown(), "SysStatusItemConnected");
  EXPECT_FALSE(clickOpensInbox());
}

// With the new-message refresh switched off in the settings, the data-usage animation still shows
// at first. A connect then replaces it, and a later connecting status (1) leaves the connected
// picture.
TEST_F(StatusItemRefresh, WithoutTheNewMessageSwitchAConnectionChangeShowsTheStillImage) {
  freshOnNewSms = false;
  start();
  sms->setTypeOfNewSms(0);
  unreadLeft({kDataUsage}, {});
  main()->freshStatusViewWhenNewSMSArrive();
  EXPECT_EQ(shown(), "FlowValue_SMS_Arrive1");
  g_DialController->setConnectStatus(3);
  main()->freshStatusViewWhenDialStatusChanged();
  EXPECT_EQ(shown(), "SysStatusItemConnected");
  // Connecting and disconnecting in between keep the image.
  g_DialController->setConnectStatus(1);
  main()->freshStatusViewWhenDialStatusChanged();
  EXPECT_EQ(shown(), "SysStatusItemConnected");
}

TEST_F(StatusItemRefresh, StartsWithTheInitialImageAndItsMenu) {
  start();
  EXPECT_EQ(shown(), "SysStatusItem");
  EXPECT_NE(view()->statusItem(), nullptr);
  EXPECT_TRUE(menuOnTheItem());
}

// With NeedSystemStatusItem off, no view is ever made. Each refresh and the direct image setter
// must run without creating one.
TEST_F(StatusItemRefresh, WithoutTheSettingEveryRefreshDoesNothing) {
  needItem = false;
  start();
  EXPECT_EQ(view(), nullptr);
  sms->setTypeOfNewSms(2);
  unreadLeft({kOrdinary}, {});
  main()->freshStatusViewWhenNewSMSArrive();
  main()->freshStatusViewWhenSMSReaded();
  main()->freshStatusViewWhenDialStatusChanged();
  main()->freshStatusViewWhenInitialController();
  main()->setImageOfStatusBarViewWithImageName("SysStatusItemConnected");
  EXPECT_EQ(view(), nullptr);
}

} // namespace
