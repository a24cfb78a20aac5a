// At start-up the connection controller asks the icon list's servers for newer icons and takes
// them in; the link pictures follow the connection.
#include "DialController.h"
#include "DownloadUtilities.h"
#include "HttpStub.h"
#include "MainWindowFixture.h"
#include "NotificationTables.h"
#include "WeblinkUpdateUtilities.h"

#include <QFile>
#include <QTest>

namespace {

class WebLinks : public MainWindowFixture {
protected:
  void TearDown() override {
    delete parts.mainController;
    parts.mainController = nullptr;
    MainWindowFixture::TearDown();
    // The update manager is shared across tests, so its settings file and icon loader are cleared
    // here; otherwise the next test would start with this test's list and loader.
    WeblinkUpdateUtilities::sharedUpdateManager()->setcfgFile(QString());
    WeblinkUpdateUtilities::sharedUpdateManager()->setIconLoader({});
  }
};

TEST_F(WebLinks, AnIconOfTheListIsFetchedAtStartUpAndTheLinkPicturesFollowTheConnection) {
  HttpStub http;
  // The stub's Last-Modified date is a day later than the date the list records below, so the
  // server's copy counts as newer and is fetched.
  http.routes["/tv.gif"] = {
      HttpStub::Response{200, {{"Last-Modified", "Tue, 02 Jan 2024 10:00:00 GMT"}}, "GIF89a", false}};
  const QString modemList = dir.filePath("ModemList");
  Plist::writeFile(modemList + "/IconLinks.plist",
                   QVariantList{QVariantMap{{"ImageURL", http.url("/tv.gif")},
                                            {"ImageStorePath", "tv.gif"},
                                            {"ImageModifiedDate", "Mon, 01 Jan 2024 10:00:00 GMT"}}});
  buildOffline();
  // The fetch runs in the background after start-up, so the test waits until the controller has
  // loaded the list's properties.
  ASSERT_TRUE(
      testsupport::waitUntil([] { return g_DialController && !g_DialController->loadedIconProperties().isEmpty(); }));
  QFile icon(modemList + "/vuzira/images/tv.gif");
  ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
  EXPECT_EQ(icon.readAll(), "GIF89a");
  // The recorded date is replaced by the server's Last-Modified value, moving it from 1 to 2
  // January.
  EXPECT_EQ(g_DialController->loadedIconProperties().value(0).toMap().value("ImageModifiedDate").toString(),
            "Tue, 02 Jan 2024 10:00:00 GMT");

  QStringList posted;
  QObject observer;
  for (const char *name : {"SetWebLinkImageViewEnabled", "SetWebLinkImageViewDisabled"})
    NotificationCenter::defaultCenter().addObserver(&observer, QLatin1String(name), nullptr,
                                                    [&](const Notification &n) { posted << n.name; });
  // Of these four statuses, posted in this order, exactly one enable followed by one disable is
  // expected; the other two must post neither.
  for (int status : {1, 3, 2, 0})
    NotificationCenter::defaultCenter().postNotificationName(kConnectStatusDidChange, nullptr,
                                                             {{"ConnectStatus", status}});
  EXPECT_EQ(posted, (QStringList{"SetWebLinkImageViewEnabled", "SetWebLinkImageViewDisabled"}));
}

} // namespace
