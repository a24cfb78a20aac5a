// The first-connected actions end to end against the simulated modem: a connection runs the
// operator's pages once, whatever number of connected reports follow; the next connection runs
// them again once; the embedded operator page is made once for the program's life.
#include "../mainwindow/MainWindowFixture.h"
#include "CocoaExt.h"
#include "DialController.h"
#include "FrameworkLinks.h"
#include "OperatorAddress.h"
#include "QELUIManager.h"
#include "WebViewUtilities.h"
#include "WordGlobe.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

namespace {

// Builds one dial profile entry: the provider name, its APN, the number "*99#" and pppFlag 1.
// start() writes two of them, "Internet" and "Work", and the first test's OpenURLSettings entry
// names the provider "Internet".
QVariantMap profile(const QString &name, const QString &apn) {
  return {{QStringLiteral("provider"), name},
          {QStringLiteral("apnName"), apn},
          {QStringLiteral("telNumber"), QStringLiteral("*99#")},
          {QStringLiteral("pppFlag"), 1}};
}

// Counts the times a widget is shown and hidden, so that a window that opens and closes within
// one connect is still seen.
class ShowCounter : public QObject {
public:
  int shown = 0, hidden = 0;
  // Returns false so every event still reaches the window. The filter only counts Show and Hide,
  // and it never consumes them.
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Show)
      ++shown;
    else if (e->type() == QEvent::Hide)
      ++hidden;
    return false;
  }
};

// The int parameter goes into the "ConnectType" setting, only in the parameterised test: 0 runs as
// "DialUp" and 1 as "Ndis". The TEST_F tests reach the same fixture through an alias, so they
// never call GetParam().
class OperatorContentRoad : public NetworkWindowFixture, public ::testing::WithParamInterface<int> {
protected:
  // Holds the overrides that settingsOverrides() returns. Each test fills it before calling
  // start(), and start() is the place where the base SetUp runs.
  QVariantMap extraSettings;
  // Holds every URL passed to the opener installed in start(), in the order it came. The opener
  // reports success without opening anything.
  QStringList opened;
  // Set only by launchWithSkin(). The fixture keeps it so that it lives as long as the window
  // built from it.
  std::unique_ptr<QELUIManager> skin;
  // Picks launchWithSkin() over launch() inside start(), so a test must set it before calling
  // start().
  bool withSkin = false;

  QVariantMap settingsOverrides() const override { return extraSettings; }
  // Empty so that a test can set its settings first; start() runs the base SetUp afterwards.
  void SetUp() override {}
  // The URL opener and the time scale are set through static calls, so they are put back here. The
  // base TearDown runs only if a window was built.
  void TearDown() override {
    QELUIController::setUrlOpener({});
    DialController::setTimeScale(1.0);
    if (parts.window)
      NetworkWindowFixture::TearDown();
  }
  // Reads the existing "Internet" map before inserting, so repeated calls add up. For example, the
  // three calls in the window test leave one map holding three keys, not one.
  void internet(const QString &key, const QVariant &value) {
    QVariantMap m = extraSettings.value(QStringLiteral("Internet")).toMap();
    m.insert(key, value);
    extraSettings.insert(QStringLiteral("Internet"), m);
  }
  // Returns false only when the launch fails, and the callers then skip with "no session bus". A
  // connect button that never turns on is recorded as a failure, but the call still returns true.
  bool start() {
    NetworkWindowFixture::SetUp();
    Plist::writeFile(dir.filePath(QStringLiteral("ModemList/dialConfig.plist")),
                     QVariantList{profile("Internet", "internet"), profile("Work", "work.apn")});
    QVariantMap scenario;
    Plist::readDictionary(testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sim-ready.plist"),
                          &scenario);
    // Takes the sim-ready scenario but overrides its Data StepMs with 30, then writes the copy
    // into the test directory.
    scenario.insert(QStringLiteral("Data"), QVariantMap{{QStringLiteral("StepMs"), 30}});
    const QString path = testsupport::writePlist(dir.filePath(QStringLiteral("scenario.plist")), scenario);
    // Speeds up the controller's timings. TearDown puts the scale back to 1.0.
    DialController::setTimeScale(0.02);
    QELUIController::setUrlOpener([this](const QUrl &url) {
      opened << url.toString();
      return true;
    });
    if (!(withSkin ? launchWithSkin(path) : launch(path)))
      return false;
    // Only a missing bus is a reason to skip: a button that never comes live is a failure.
    EXPECT_TRUE(testsupport::waitUntil([] { return g_DialController && g_DialController->isConnectBtnEnabled(); }))
        << "the connect button never came live";
    return true;
  }
  // As launch(), with the bundle's skin, so that the skin's windows are built.
  bool launchWithSkin(const QString &scenario) {
    // Follows the steps of launch(), but with the bundle's defaultSkin loaded first. A missing
    // skin or a link that fails to open returns false, which start() passes on.
    skin = std::make_unique<QELUIManager>(config.get());
    if (!skin->loadUIResource(testsupport::buildBundlePath() + "/Resources/defaultSkin"))
      return false;
    link = std::make_unique<PackageLink>(ui, be);
    if (!link->open())
      return false;
    center = std::make_unique<QELMsgCenter>(link.get());
    // Builds the window before the backend process starts, and picks the operator address before
    // the backend starts too.
    parts = MainWindowBuilder::build(center.get(), skin.get(), &owner);
    testsupport::useFreeOperatorAddress();
    backend = std::make_unique<testsupport::BackendProcess>(ui, be, scenario);
    return backend->start();
  }
  DialController *dial() const { return g_DialController; }
  QPushButton *button() const { return dial()->m_ConnectButton; }
  // Polls connectStatus() until it equals status. It returns false if waitUntil gives up first.
  bool waitStatus(int status) const {
    return testsupport::waitUntil([&] { return dial()->connectStatus() == status; });
  }
  // Finds the web views carrying that object name anywhere under viewInternet_. The first test
  // expects exactly one of them after each connection.
  QList<WebView *> operatorPages() const {
    return dial()->viewInternet_->findChildren<WebView *>(QStringLiteral("dadizarerAZIWebView"));
  }
  // Connected, with several further connected reports or pushes behind it.
  void connectAndSettle() {
    button()->click();
    ASSERT_TRUE(waitStatus(DialController::kConnected));
    // Waits until the connect time reaches 2, so that later connected reports have come in before
    // anything is checked.
    ASSERT_TRUE(testsupport::waitUntil([&] { return dial()->connectTime() >= 2; }));
  }
};

TEST_P(OperatorContentRoad, EachConnectionRunsTheOperatorPagesOnce) {
  extraSettings.insert(QStringLiteral("ConnectType"), GetParam());
  extraSettings.insert(QStringLiteral("UIConfig"), QVariantMap{{QStringLiteral("DadizarerAZI"), true}});
  extraSettings.insert(
      QStringLiteral("webURLDict"),
      QVariantMap{{QStringLiteral("MainPage"), QStringLiteral("http://op.example/main?n=%@&imei=%@")}});
  extraSettings.insert(QStringLiteral("OpenURLSettings"),
                       QVariantList{QVariantMap{{QStringLiteral("APNProvider"), QStringLiteral("Internet")},
                                                {QStringLiteral("AutoOpen"), true},
                                                {QStringLiteral("URL"), QStringLiteral("http://special.example/")}}});
  internet(QStringLiteral("IMSIAndWebPage"),
           QVariantMap{{QStringLiteral("001"), QStringLiteral("http://short.example/")},
                       {QStringLiteral("00101"), QStringLiteral("operator.example/welcome")}});
  if (!start())
    GTEST_SKIP() << "no session bus";
  // The IMSI has to be read from the modem before connecting, because the IMSI page is picked from
  // it.
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return dial()->settingDict().value(QStringLiteral("IMSI")).toString() == "001010123456789"; }));
  // Gives the order of one connection's opens: first the URL configured for the provider, then the
  // page chosen by IMSI.
  const QStringList once{QStringLiteral("http://special.example/"), QStringLiteral("http://operator.example/welcome")};

  connectAndSettle();
  EXPECT_EQ(opened, once);
  ASSERT_EQ(operatorPages().size(), 1);
  const QUrl page = operatorPages().first()->url();
  EXPECT_EQ(page.host(), "op.example");
  // The second %@ in the MainPage pattern is expected to be filled with the simulated modem's
  // IMEI.
  EXPECT_EQ(QUrlQuery(page).queryItemValue(QStringLiteral("imei")), "350000000000001");

  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  EXPECT_EQ(opened, once) << "a disconnect opens nothing";

  connectAndSettle();
  // The second connection opens the same two URLs again, after the first two.
  EXPECT_EQ(opened, once + once);
  EXPECT_EQ(operatorPages().size(), 1) << "the operator page is made once";
  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
}

// The suffixes name the two connect types: 0 is "DialUp" and 1 is "Ndis".
INSTANTIATE_TEST_SUITE_P(Roads, OperatorContentRoad, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param ? "Ndis" : "DialUp"; });

using OperatorContentRoadWindows = OperatorContentRoad;

TEST_F(OperatorContentRoadWindows, ConnectStateWindowShowsWhileConnectingAndDisconnecting) {
  internet(QStringLiteral("OpenWindoOfConectOrDisConnectNetForDidoro"), true);
  internet(QStringLiteral("SetConnectStateForDidoro"), true);
  internet(QStringLiteral("DisplayMonthlyData"), true);
  if (!start())
    GTEST_SKIP() << "no session bus";
  QDialog *window = dial()->connectStateWindowForDidoro();
  ShowCounter counter;
  // The filter is installed after start(), so no Show during launch is counted.
  window->installEventFilter(&counter);

  connectAndSettle();
  // One connection is expected to show the window once. It is closed again by the time the
  // connection settles.
  EXPECT_EQ(counter.shown, 1);
  EXPECT_FALSE(window->isVisible()) << "connected: the window is closed";
  EXPECT_FALSE(dial()->isProgressIndicatorRunning());
  EXPECT_EQ(dial()->connectStateImageName(), "DataConnected");
  ASSERT_NE(dial()->monthlyData_, nullptr);
  // "_____" is the label's text while disconnected. After connecting, the test expects it to have
  // changed.
  EXPECT_NE(dial()->monthlyData_->text(), "_____");

  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  // The disconnect shows the window once more, so the total reaches 2.
  EXPECT_EQ(counter.shown, 2);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(dial()->connectStateImageName(), "DataNotConnected");
  EXPECT_EQ(dial()->monthlyData_->text(), "_____");
}

TEST_F(OperatorContentRoadWindows, RuvozHeaderShowsTheExtenderPagesWhileConnected) {
  withSkin = true;
  extraSettings.insert(QStringLiteral("UIConfig"),
                       QVariantMap{{QStringLiteral("RuvozUI"), true}, {QStringLiteral("MiniUI"), false}});
  if (!start())
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(dial()->isRuvozSkin());
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return dial()->settingDict().value(QStringLiteral("IMSI")).toString() == "001010123456789"; }));
  connectAndSettle();
  ASSERT_NE(dial()->webViewInViewTopFixed_, nullptr);
  ASSERT_NE(dial()->webViewInHomePage_, nullptr);
  const QUrl top = dial()->webViewInViewTopFixed_->url();
  // The top page is served on the operator address's port, at the extender path plus
  // "extender1.xhtml", with the modem's IMSI in the "imsi" query item.
  EXPECT_EQ(top.port(), OperatorAddress::base().port());
  EXPECT_EQ(top.path(), QString::fromLatin1(OperatorAddress::kExtenderPath) + "extender1.xhtml");
  EXPECT_EQ(QUrlQuery(top).queryItemValue(QStringLiteral("imsi")), "001010123456789");
  EXPECT_EQ(dial()->webViewInHomePage_->url().path(),
            QString::fromLatin1(OperatorAddress::kExtenderPath) + "extender2.xhtml");
  // The second page is on the operator's page of its own, not over the home page's text.
  QWidget *home = NSTabViewExt::viewOfIdentifier(parts.tabs, "HomePage");
  QWidget *extender = NSTabViewExt::viewOfIdentifier(parts.tabs, "Extender");
  ASSERT_TRUE(home && extender);
  EXPECT_FALSE(home->isAncestorOf(dial()->webViewInHomePage_));
  EXPECT_TRUE(extender->isAncestorOf(dial()->webViewInHomePage_));
  // The skin's own connect button, looked up by its key. Its text follows the connection:
  // "Disconnect" while connected and "Connect" after it.
  auto *connect = qobject_cast<QAbstractButton *>(FrameworkLinks::controllerByKey(skin.get(), "btnDialConnectExt"));
  ASSERT_NE(connect, nullptr);
  EXPECT_EQ(connect->text(), Map_Name_Item_of_IndexString("Disconnect"));

  button()->click();
  ASSERT_TRUE(waitStatus(DialController::kDisconnected));
  // The disconnect removes both extender pages, so their pointers are null again.
  EXPECT_EQ(dial()->webViewInViewTopFixed_, nullptr);
  EXPECT_EQ(dial()->webViewInHomePage_, nullptr);
  // After a disconnect the user asked for, both header pictures return to the freeToFun images.
  EXPECT_EQ(dial()->ruvozHeader().topImage, "freeToFun.png") << "a disconnect asked for is no failure";
  EXPECT_EQ(dial()->ruvozHeader().homeImage, "freeToFun_HomePage.png");
  EXPECT_EQ(connect->text(), Map_Name_Item_of_IndexString("Connect"));
}

} // namespace
