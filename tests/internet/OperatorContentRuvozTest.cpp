// The ruvoz window's header as the connection controller drives it: the extender pages over the
// two pictures, the device text, and what a disconnect leaves shown.
#include "../mainwindow/MainWindowFixture.h"
#include "DialController.h"
#include "FrameworkLinks.h"
#include "NotificationTables.h"
#include "OperatorAddress.h"
#include "QELUIManager.h"
#include "WebViewUtilities.h"
#include "WordGlobe.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QUrlQuery>

namespace {

// Uses no backend link. build() works out uiConfig before the base SetUp runs, so
// settingsOverrides() returns the skin settings the test chose.
class OperatorContentRuvoz : public ModemWindowFixture {
protected:
  // Holds the bundle's UIConfig with MiniUI forced off and RuvozUI set by build().
  QVariantMap uiConfig;
  std::unique_ptr<QELUIManager> skin;

  QVariantMap settingsOverrides() const override { return {{"UIConfig", uiConfig}}; }
  void SetUp() override {}
  // Deletes the main controller built by MainWindowBuilder and nulls it before the base TearDown
  // runs.
  void TearDown() override {
    if (parts.mainController) {
      delete parts.mainController;
      parts.mainController = nullptr;
    }
    ModemWindowFixture::TearDown();
  }
  // Builds the window with the bundle's skin; false (with a failure) when the skin is missing.
  bool build(bool ruvoz) {
    QVariantMap settings;
    Plist::readDictionary(testsupport::buildBundlePath() + "/Resources/ModemList/settings.plist", &settings);
    uiConfig = settings.value("UIConfig").toMap();
    uiConfig.insert("MiniUI", false);
    uiConfig.insert("RuvozUI", ruvoz);
    ModemWindowFixture::SetUp();
    skin = std::make_unique<QELUIManager>(config.get());
    if (!skin->loadUIResource(testsupport::buildBundlePath() + "/Resources/defaultSkin")) {
      ADD_FAILURE() << "no skin in the bundle";
      return false;
    }
    // Builds with a null message center. The result counts as success only if the build set the
    // global dial controller.
    parts = MainWindowBuilder::build(nullptr, skin.get(), &owner);
    return g_DialController != nullptr;
  }
  DialController *dial() const { return g_DialController; }
  QWidget *skinView(const char *key) const {
    // Returns null when the skin has no controller under key or when that controller is not a
    // widget.
    return qobject_cast<QWidget *>(FrameworkLinks::controllerByKey(skin.get(), QLatin1String(key)));
  }
  QString connectTitle() const {
    auto *button = qobject_cast<QAbstractButton *>(skinView("btnDialConnectExt"));
    return button ? button->text() : QStringLiteral("<none>");
  }
};

TEST_F(OperatorContentRuvoz, ExtenderPagesCarryTheNumberAndImsiAsEncodedValues) {
  ASSERT_TRUE(build(true));
  ASSERT_TRUE(dial()->isRuvozSkin());
  // The number holds a space, '+', '&', '=' and '#'. Because each URL must have exactly two query
  // items and no fragment, these characters have to travel encoded inside the msisdn value.
  dial()->setRuntimeObject(QStringLiteral("+1 555&imsi=x#y"), kRTPhoneNumber);
  dial()->settingDict().insert("IMSI", "001010123456789");
  dial()->ruvozUIAttachWebViewOpenURL();
  struct Expect {
    WebView *view;
    const char *picture, *page;
  } expects[] = {{dial()->webViewInViewTopFixed_, "webViewInTopFixed", "/extender/extender1.xhtml"},
                 {dial()->webViewInHomePage_, "webViewInHomePage", "/extender/extender2.xhtml"}};
  for (const Expect &e : expects) {
    ASSERT_NE(e.view, nullptr) << e.page;
    // Each page is placed inside the skin's picture widget for its place in the header.
    EXPECT_EQ(e.view->parentWidget(), skinView(e.picture));
    const QUrl url = e.view->url();
    EXPECT_EQ(url.host(), OperatorAddress::base().host());
    EXPECT_EQ(url.port(), OperatorAddress::base().port());
    EXPECT_EQ(url.path(), QLatin1String(e.page));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItems().size(), 2) << url.toString().toStdString();
    EXPECT_EQ(query.queryItemValue("msisdn", QUrl::FullyDecoded), "+1 555&imsi=x#y");
    EXPECT_EQ(query.queryItemValue("imsi", QUrl::FullyDecoded), "001010123456789");
    EXPECT_TRUE(url.fragment().isEmpty());
  }
  // A new header takes the pages away.
  dial()->ruvozUITopFixedImage(QString(), QString(), QString(), QStringLiteral("No SIM"));
  // The pointers are null right after the call. The web views themselves go away only once the
  // posted deferred deletions run, so the child check comes after sendPostedEvents.
  EXPECT_EQ(dial()->webViewInViewTopFixed_, nullptr);
  EXPECT_EQ(dial()->webViewInHomePage_, nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(skinView("webViewInTopFixed")->findChildren<WebView *>().isEmpty());
}

TEST_F(OperatorContentRuvoz, DeviceTextTakesItsSizeFromTheRowsAndTheLargeFontOnce) {
  ASSERT_TRUE(build(true));
  // The large-font flag is consumed by the next header update, so the second update with two rows
  // finds it already cleared.
  init()->setRuvozUITopFrontSizeFlag(true);
  dial()->setDeviceStatusStringRows(1);
  dial()->ruvozUITopFixedImage(QString(), QString(), QString(), QStringLiteral("0123456789"));
  DialController::RuvozHeader h = dial()->ruvozHeader();
  EXPECT_TRUE(h.deviceLabelVisible);
  EXPECT_FALSE(h.topViewVisible);
  // One row with the flag set gives a centred 175×46 label at size 21. Two rows give 180×59, not
  // centred, at size 16.
  EXPECT_EQ(h.deviceLabelSize, QSize(175, 46));
  EXPECT_TRUE(h.centred);
  EXPECT_EQ(h.fontSize, 21);
  EXPECT_FALSE(init()->ruvozUITopFrontSizeFlag()) << "the large font is used once";
  ASSERT_NE(dial()->labelDeviceStatus_, nullptr);
  EXPECT_EQ(dial()->labelDeviceStatus_->text(), "0123456789");
  EXPECT_EQ(dial()->labelDeviceStatus_->size(), QSize(175, 46));
  // While the device text shows, the top web view's picture widget is hidden.
  EXPECT_TRUE(skinView("webViewInTopFixed")->isHidden());

  dial()->setDeviceStatusStringRows(2);
  dial()->ruvozUITopFixedImage(QString(), QString(), QString(), QStringLiteral("two\nlines"));
  h = dial()->ruvozHeader();
  EXPECT_EQ(h.deviceLabelSize, QSize(180, 59));
  EXPECT_FALSE(h.centred);
  EXPECT_EQ(h.fontSize, 16);

  // A top picture takes the place of the text; one the skin does not have leaves no empty place.
  const struct {
    const char *image;
    bool shown;
  } pictures[] = {{"tbInternet.png", true}, {"freeToFun.png", false}};
  // Whether or not the skin has the picture, the device label is hidden. Only the web view's
  // picture widget follows p.shown.
  for (const auto &p : pictures) {
    SCOPED_TRACE(p.image);
    dial()->ruvozUITopFixedImage(QLatin1String(p.image), QString(), QString(), QString());
    h = dial()->ruvozHeader();
    EXPECT_EQ(h.topImage, QLatin1String(p.image));
    EXPECT_FALSE(h.deviceLabelVisible);
    EXPECT_TRUE(dial()->labelDeviceStatus_->isHidden());
    EXPECT_EQ(skinView("webViewInTopFixed")->isHidden(), !p.shown);
  }
}

TEST_F(OperatorContentRuvoz, DisconnectShowsConnectAndTheFailureTextUnlessAskedFor) {
  ASSERT_TRUE(build(true));
  // When the disconnect was not asked for, the header shows the home picture, the failure text in
  // a 180×59 label, and the button reads "Connect".
  dial()->setManualDisconnect(false);
  dial()->ruvozUIManualDisconnect();
  DialController::RuvozHeader h = dial()->ruvozHeader();
  EXPECT_EQ(h.homeImage, "freeToFun_HomePage.png");
  EXPECT_TRUE(h.deviceLabelVisible);
  EXPECT_EQ(dial()->ruvozDeviceStatus(), Map_Name_Item_of_IndexString("Can not connect, please try again"));
  EXPECT_EQ(h.deviceLabelSize, QSize(180, 59));
  EXPECT_EQ(connectTitle(), Map_Name_Item_of_IndexString("Connect"));

  // When the disconnect was asked for, the header shows the freeToFun top picture instead and
  // hides the device label.
  dial()->setManualDisconnect(true);
  dial()->ruvozUIManualDisconnect();
  h = dial()->ruvozHeader();
  EXPECT_EQ(h.topImage, "freeToFun.png");
  EXPECT_FALSE(h.deviceLabelVisible) << "no number is shown without its switch";

  // The connected look names the button after the disconnect.
  dial()->setDialBtnWithStatus(true);
  EXPECT_EQ(connectTitle(), Map_Name_Item_of_IndexString("Disconnect"));
  dial()->setDialBtnWithStatus(false);
  EXPECT_EQ(connectTitle(), Map_Name_Item_of_IndexString("Connect"));
}

TEST_F(OperatorContentRuvoz, PhoneNumberNoticeShowsTheNumberOnOneLine) {
  ASSERT_TRUE(build(true));
  dial()->setDeviceStatusStringRows(2);
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("DisplayPhoneNumberForRuvoz"));
  EXPECT_EQ(dial()->ruvozDeviceStatus(), dial()->getPhoneNumber());
  if (!dial()->getPhoneNumber().isEmpty()) {
    EXPECT_EQ(dial()->ruvozHeader().deviceLabelSize, QSize(175, 46));
  }
}

TEST_F(OperatorContentRuvoz, WithoutTheRuvozSkinNothingIsAttachedOrChanged) {
  ASSERT_TRUE(build(false));
  EXPECT_FALSE(dial()->isRuvozSkin());
  dial()->ruvozUIAttachWebViewOpenURL();
  EXPECT_EQ(dial()->webViewInViewTopFixed_, nullptr);
  EXPECT_EQ(dial()->webViewInHomePage_, nullptr);
  // The flag is cleared first, so a notice that set it would show up in the check below.
  init()->setRuvozUITopFrontSizeFlag(false);
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("DisplayPhoneNumberForRuvoz"));
  EXPECT_FALSE(init()->ruvozUITopFrontSizeFlag());
  dial()->ruvozUITopFixedImage(QString(), QString(), QString(), QStringLiteral("No Device"));
  // Without the ruvoz skin the device text is stored, but no label is created to show it.
  EXPECT_EQ(dial()->ruvozDeviceStatus(), "No Device") << "the text is kept for those who ask";
  EXPECT_EQ(dial()->labelDeviceStatus_, nullptr);
}

} // namespace
