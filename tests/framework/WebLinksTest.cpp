// The linked icons: date queries and downloads against a small HTTP server of the test's own,
// where the copies may go, the new-window rule of web views and the link controls.
#include "ConfigManager.h"
#include "DownloadUtilities.h"
#include "HttpStub.h"
#include "NotificationCenter.h"
#include "Plist.h"
#include "TestSupport.h"
#include "WebLinkControls.h"
#include "WebViewUtilities.h"
#include "WeblinkUpdateUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Two bodies that differ, telling a copy left in place from a downloaded one; kDate2 is one day
// after kDate1, both in the Last-Modified form.
const QByteArray kOld = "old-icon";
const QByteArray kNew = "new-icon-bytes";
const QString kDate1 = "Mon, 01 Jan 2024 10:00:00 GMT";
const QString kDate2 = "Tue, 02 Jan 2024 10:00:00 GMT";

// Each test gets its own temporary ModemList folder with an images folder used as the download
// folder, a ConfigManager over that folder, and a count of LoadImageFormURLOver posts.
class WebLinks : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString modemList, images, cfg;
  std::unique_ptr<ConfigManager> config;
  HttpStub http;
  QObject observer;
  int finishedPosts = 0;

  void SetUp() override {
    modemList = dir.filePath("ModemList");
    images = modemList + "/vuzira/images";
    QDir().mkpath(images);
    Plist::writeFile(modemList + "/settings.plist", QVariantMap{});
    ConfigManager::Locations loc;
    loc.candidates = {modemList};
    config = std::make_unique<ConfigManager>(loc);
    // TearDown resets this to null before the fixture destroys config, so the shared pointer is
    // not left pointing at a freed manager.
    ConfigManager::setSharedConfigManager(config.get());
    cfg = modemList + "/IconLinks.plist";
    // Relative store paths of the list resolve under this folder.
    DownloadUtilities::sharedDownloadManager()->setDownloadFolder(images);
    NotificationCenter::defaultCenter().addObserver(&observer, "LoadImageFormURLOver", nullptr,
                                                    [this](const Notification &) { ++finishedPosts; });
  }
  // The update manager and config manager are shared across tests, so their list file, loader and
  // config are cleared for the next test.
  void TearDown() override {
    WeblinkUpdateUtilities::sharedUpdateManager()->setcfgFile(QString());
    WeblinkUpdateUtilities::sharedUpdateManager()->setIconLoader({});
    ConfigManager::setSharedConfigManager(nullptr);
  }
  // A 200 answer whose Last-Modified header carries the given date, with kNew as body unless told
  // otherwise.
  static HttpStub::Response dated(const QString &date, const QByteArray &body = kNew) {
    return {200, {{"Last-Modified", date.toLatin1()}}, body, false};
  }
  // The date key is only written when the date is valid, so passing QVariant() makes an entry with
  // no stored date.
  QVariantMap entry(const QString &path, const QString &store, const QVariant &date = kDate1) {
    QVariantMap e{{"ImageURL", http.url(path)}, {"ImageStorePath", store}};
    if (date.isValid())
      e.insert("ImageModifiedDate", date);
    return e;
  }
  void writeList(const QVariantList &entries) {
    Plist::writeFile(cfg, entries);
    WeblinkUpdateUtilities::sharedUpdateManager()->setcfgFile(cfg);
  }
  // Runs the start-up update until every request has ended.
  int update() {
    // startUpdateWebLinks answers 0 on success or an error code such as kFileNotFound.
    const int result = WeblinkUpdateUtilities::sharedUpdateManager()->startUpdateWebLinks();
    EXPECT_TRUE(
        testsupport::waitUntil([] { return DownloadUtilities::sharedDownloadManager()->pendingRequests() == 0; }));
    // What the last answers left queued runs before a call queued after them.
    bool ran = false;
    // This call is queued after whatever the last answers queued, so once it has run those have
    // run too, including any LoadImageFormURLOver post.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(testsupport::waitUntil([&] { return ran; }));
    return result;
  }
  static QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
  // The list is read back from disk, so this sees the date the manager wrote; an absent entry or
  // key gives an empty string.
  QString storedDate(int index) const {
    QVariant list;
    Plist::readFile(cfg, &list);
    return list.toList().value(index).toMap().value("ImageModifiedDate").toString();
  }
};

TEST_F(WebLinks, ANewerServerDateDownloadsAndReplacesTheCopyAnEqualOneDoesNot) {
  struct Case {
    const char *name;
    QVariant stored;
    QString served;
    bool downloads;
  };
  const Case cases[] = {
      {"newer", kDate1, kDate2, true},
      {"equal", kDate1, kDate1, false},
      {"older", kDate2, kDate1, false},
      {"no stored date", QVariant(), kDate1, true},
      {"unreadable stored date", "yesterday", kDate1, true},
      {"unreadable server date", kDate1, "soon", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own path so hit counts do not mix; "no stored date" becomes
    // "/no_stored_date/icon.gif".
    const QString path = QStringLiteral("/%1/icon.gif").arg(QString(c.name).replace(' ', '_'));
    // One answer serves both the date query and, where there is one, the download.
    http.routes[path] = {dated(c.served)};
    // The old copy is rewritten for each case, so a kOld after update proves no download replaced
    // it.
    QFile::remove(images + "/icon.gif");
    QFile old(images + "/icon.gif");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(kOld);
    old.close();
    QVariantMap loaded;
    WeblinkUpdateUtilities::sharedUpdateManager()->setIconLoader([&](const QVariantMap &e) { loaded = e; });
    writeList({entry(path, "icon.gif", c.stored)});
    finishedPosts = 0;
    EXPECT_EQ(update(), 0);
    // Stored "yesterday" cannot be read, so the file is fetched; a served "soon" cannot be read,
    // so it is not.
    EXPECT_EQ(http.hits.value(path), c.downloads ? 2 : 1) << "one date query, then the download";
    EXPECT_EQ(contents(images + "/icon.gif"), c.downloads ? kNew : kOld);
    EXPECT_EQ(finishedPosts, c.downloads ? 1 : 0);
    if (c.downloads) {
      // Only a download writes the served date into the list and hands the entry to the icon
      // loader.
      EXPECT_EQ(storedDate(0), c.served);
      EXPECT_EQ(loaded.value("ImageURL").toString(), http.url(path));
    }
  }
  // At least one request carried this User-Agent header.
  EXPECT_TRUE(http.userAgents.contains("MySpecialUserAgent/1.0"));
}

TEST_F(WebLinks, AFailedDownloadKeepsTheOldCopyAndItsDate) {
  for (const HttpStub::Response &failure :
       {HttpStub::Response{500, {}, "oops", false}, HttpStub::Response{200, {}, "half", true}}) {
    SCOPED_TRACE(failure.status);
    const QString path = QStringLiteral("/fail%1/icon.gif").arg(failure.status);
    // The date query reports the newer kDate2, so a download is tried and meets the failure: a
    // 500, or a 200 whose last flag is set.
    http.routes[path] = {dated(kDate2), failure};
    QFile old(images + "/icon.gif");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(kOld);
    old.close();
    writeList({entry(path, "icon.gif", kDate1)});
    update();
    EXPECT_EQ(http.hits.value(path), 2);
    EXPECT_EQ(contents(images + "/icon.gif"), kOld);
    EXPECT_EQ(storedDate(0), kDate1);
  }
}

TEST_F(WebLinks, ADownloadRedirectedToAnotherNameIsCancelled) {
  http.routes["/moved/icon.gif"] = {
      dated(kDate2), HttpStub::Response{302, {{"Location", http.url("/moved/other.gif").toLatin1()}}, {}, false}};
  http.routes["/moved/other.gif"] = {dated(kDate2, "elsewhere")};
  writeList({entry("/moved/icon.gif", "icon.gif", kDate1)});
  update();
  // Two hits on the first name: the date query and the download that was redirected; no file
  // appears and the stored date stays.
  EXPECT_EQ(http.hits.value("/moved/icon.gif"), 2);
  EXPECT_EQ(contents(images + "/icon.gif"), "<none>");
  EXPECT_EQ(storedDate(0), kDate1);
  // A redirect to the same name is followed.
  http.routes["/same/icon.gif"] = {
      dated(kDate2), HttpStub::Response{302, {{"Location", http.url("/new/icon.gif").toLatin1()}}, {}, false}};
  // The redirect target ends in the same name icon.gif as the store path, so this one is followed
  // and written.
  http.routes["/new/icon.gif"] = {dated(kDate2)};
  writeList({entry("/same/icon.gif", "icon.gif", kDate1)});
  update();
  EXPECT_EQ(contents(images + "/icon.gif"), kNew);
}

TEST_F(WebLinks, DuplicateAddressesAreAskedOnceAndTheFirstEntryIsUsed) {
  http.routes["/dup/icon.gif"] = {dated(kDate2)};
  writeList({entry("/dup/icon.gif", "first.gif", kDate1), entry("/dup/icon.gif", "second.gif", kDate1)});
  update();
  // Both entries share one address: one date query and one download, stored under the first
  // entry's path with only its date updated.
  EXPECT_EQ(http.hits.value("/dup/icon.gif"), 2);
  EXPECT_EQ(contents(images + "/first.gif"), kNew);
  EXPECT_FALSE(QFile::exists(images + "/second.gif"));
  EXPECT_EQ(storedDate(0), kDate2);
  EXPECT_EQ(storedDate(1), kDate1);
}

TEST_F(WebLinks, CopiesGoOnlyIntoTheDownloadFolderOrTheModemListFolder) {
  auto *links = WeblinkUpdateUtilities::sharedUpdateManager();
  writeList({entry("/a.gif", "sub/a.gif"), entry("/b.gif", "../../b.gif"), entry("/c.gif", modemList + "/c.gif"),
             entry("/d.gif", dir.filePath("outside.gif")), entry("/e.gif", modemList + "/../e.gif")});
  // A relative store path lands under the download folder; one climbing out with "..", an absolute
  // path outside ModemList, or one leaving it through "..", gives an empty answer, as does an
  // address not in the list.
  EXPECT_EQ(links->destinationSuggestedFilenameForURL(http.url("/a.gif")), images + "/sub/a.gif");
  EXPECT_EQ(links->destinationSuggestedFilenameForURL(http.url("/b.gif")), QString());
  EXPECT_EQ(links->destinationSuggestedFilenameForURL(http.url("/c.gif")), modemList + "/c.gif");
  EXPECT_EQ(links->destinationSuggestedFilenameForURL(http.url("/d.gif")), QString());
  EXPECT_EQ(links->destinationSuggestedFilenameForURL(http.url("/e.gif")), QString());
  EXPECT_EQ(links->destinationSuggestedFilenameForURL(http.url("/unknown.gif")), QString());
}

TEST_F(WebLinks, WithoutTheListFileNothingIsAsked) {
  WeblinkUpdateUtilities::sharedUpdateManager()->setcfgFile(modemList + "/none.plist");
  // With no list file the update answers kFileNotFound without any request, and a finish for an
  // unlisted address posts nothing.
  EXPECT_EQ(update(), WeblinkUpdateUtilities::kFileNotFound);
  EXPECT_TRUE(http.hits.isEmpty());
  WeblinkUpdateUtilities::sharedUpdateManager()->downloadDidFinishWithURL(http.url("/x.gif"));
  EXPECT_EQ(finishedPosts, 0);
}

TEST_F(WebLinks, KnownLinksAndDates) {
  writeList({entry("/k.gif", "k.gif")});
  auto *links = WeblinkUpdateUtilities::sharedUpdateManager();
  // Any file URL counts as known, as do a listed address and a bare store name; other addresses
  // and the empty string do not.
  EXPECT_TRUE(links->isKnownURLInIconLinks("file:///anything/at/all"));
  EXPECT_TRUE(links->isKnownURLInIconLinks(http.url("/k.gif")));
  EXPECT_TRUE(links->isKnownURLInIconLinks("k.gif"));
  EXPECT_FALSE(links->isKnownURLInIconLinks(http.url("/other.gif")));
  EXPECT_FALSE(links->isKnownURLInIconLinks(QString()));
  EXPECT_EQ(WeblinkUpdateUtilities::parseHttpDate(kDate1),
            QDateTime(QDate(2024, 1, 1), QTime(10, 0), QTimeZone::utc()));
  // A date without its zone is refused; the full form parses to UTC.
  EXPECT_FALSE(WeblinkUpdateUtilities::parseHttpDate("Mon, 01 Jan 2024 10:00:00").isValid());
  EXPECT_FALSE(WeblinkUpdateUtilities::parseHttpDate("").isValid());
}

TEST(WebViews, ANewWindowOpensOnlyWebAndMailAddresses) {
  QList<QUrl> opened;
  WebViewUtilities::setOpener([&](const QUrl &u) {
    opened << u;
    return true;
  });
  struct Case {
    const char *url;
    bool opens;
  };
  // Only http, https and mailto addresses reach the opener; file, javascript, ssh and the empty
  // address are dropped.
  for (const Case &c : {Case{"http://example.org/", true}, Case{"https://example.org/x", true},
                        Case{"mailto:someone@example.org", true}, Case{"file:///etc/passwd", false},
                        Case{"javascript:alert(1)", false}, Case{"ssh://host", false}, Case{"", false}}) {
    opened.clear();
    WebViewUtilities::sharedManager()->decidePolicyForNewWindow(nullptr, QUrl(QLatin1String(c.url)));
    EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.url;
  }
  WebViewUtilities::setOpener({});
}

TEST(WebViews, ALocalPageIsShownAndItsLinksOpenInTheBrowser) {
  QTemporaryDir dir;
  QFile page(dir.filePath("index.html"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<html><head><title>Local</title></head><body><h1>Welcome</h1>"
             "<a href=\"https://example.org/\">out</a></body></html>");
  page.close();
  QWidget host;
  auto *utilities = WebViewUtilities::sharedManager();
  // An empty frame or a missing host gives no view.
  EXPECT_EQ(utilities->attachWebviewWithFrameRect(QRect(), &host), nullptr);
  EXPECT_EQ(utilities->attachWebviewWithFrameRect(QRect(0, 0, 100, 100), nullptr), nullptr);
  WebView *view = utilities->attachWebviewWithFrameRect(QRect(0, 0, 300, 200), &host);
  ASSERT_NE(view, nullptr);
  utilities->LoadURL(page.fileName(), view);
  // Without the web engine the view shows the page in a text view, which the checks below read.
  ASSERT_NE(view->textView(), nullptr) << "the tests run without the web engine";
  EXPECT_TRUE(view->textView()->toPlainText().contains("Welcome"));
  EXPECT_EQ(view->title(), "Local");
  QList<QUrl> opened;
  WebViewUtilities::setOpener([&](const QUrl &u) {
    opened << u;
    return true;
  });
  // Emitting anchorClicked acts as a user click: the link goes to the opener and the page itself
  // stays shown.
  emit view->textView()->anchorClicked(QUrl("https://example.org/"));
  EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.org/")});
  EXPECT_TRUE(view->textView()->toPlainText().contains("Welcome")) << "the page stays";
  // A remote address is not fetched in the text view; its address is shown as text.
  utilities->LoadURL("https://example.org/remote", view);
  EXPECT_TRUE(view->textView()->toPlainText().contains("https://example.org/remote"));
  utilities->detachSubWebview(view);
  WebViewUtilities::setOpener({});
}

TEST(WebLinkControlsTest, ADisabledPictureOnlyPostsAndAnEnabledOneOpens) {
  QList<QUrl> opened;
  WebViewUtilities::setOpener([&](const QUrl &u) {
    opened << u;
    return true;
  });
  int disabledPosts = 0;
  QObject observer;
  NotificationCenter::defaultCenter().addObserver(&observer, "WebLinkImageViewDisabled", nullptr,
                                                  [&](const Notification &) { ++disabledPosts; });
  WebLinkImageView picture;
  picture.setWebLinkString("http://tv.example/");
  picture.setEnabled(false);
  // A disabled picture only posts WebLinkImageViewDisabled; once enabled, the same click opens its
  // link.
  QTest::mouseClick(&picture, Qt::LeftButton);
  EXPECT_EQ(disabledPosts, 1);
  EXPECT_TRUE(opened.isEmpty());
  picture.setEnabled(true);
  QTest::mouseClick(&picture, Qt::LeftButton);
  EXPECT_EQ(opened, QList<QUrl>{QUrl("http://tv.example/")});
  WeblinkButton button;
  button.setWebLinkString("http://page.example/");
  EXPECT_TRUE(button.openLink());
  // Link type 0 with a program that does not exist, and link type 5, both answer false.
  button.setLinkType(0);
  button.setWebLinkString("/no/such/program");
  EXPECT_FALSE(button.openLink());
  button.setLinkType(5);
  EXPECT_FALSE(button.openLink());
  WebViewUtilities::setOpener({});
}

TEST(WebLinkControlsTest, TheHintWindowStaysInsideTheScreenOnBothAxes) {
  const QRect screen(0, 0, 1000, 800);
  struct Case {
    QRect frame, expected;
  };
  // The frame is moved, never resized, to lie inside the screen; at x 980 a width of 50 is pulled
  // back to 950, and y -5 to 0.
  for (const Case &c : {Case{{100, 100, 50, 40}, {100, 100, 50, 40}}, Case{{100, -30, 50, 40}, {100, 0, 50, 40}},
                        Case{{-20, 790, 50, 40}, {0, 760, 50, 40}}, Case{{980, -5, 50, 40}, {950, 0, 50, 40}},
                        Case{{-100, -100, 50, 40}, {0, 0, 50, 40}}})
    EXPECT_EQ(FavoriteIconHintWindow::keptInside(c.frame, screen), c.expected) << c.frame.x() << "," << c.frame.y();
}

} // namespace
