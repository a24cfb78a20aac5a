/*
 * Tests of the web view against local pages written to a temporary folder, driven through the
 * shared manager with a delegate that records every callback so each step can be waited on with
 * QTRY macros. Each test sets the engine variable, requires the engine factory, attaches a view to
 * a host widget, loads a page and checks what reached the delegate and the view. The view is
 * detached and deferred deletes are flushed before the host widget and the folder go out of scope.
 */
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "ModalQuestions.h"
#include "WebViewUtilities.h"

namespace {

// Records each callback as a list or a count; the only navigation it refuses is the URL held in
// refused.
class RecordingDelegate : public WebViewDelegate {
public:
  QList<QUrl> navigations, newWindows;
  QString title;
  // A refused navigation is counted under failed, so finished plus failed is the number of loads
  // that ended.
  int finished = 0, failed = 0;
  QUrl refused;
  // The URL is recorded before the answer, so a test can see that the refused navigation was still
  // asked about.
  bool decidePolicyForNavigation(WebView *, const QUrl &url) override {
    navigations << url;
    return url != refused;
  }
  void decidePolicyForNewWindow(WebView *, const QUrl &url) override { newWindows << url; }
  void didReceiveTitle(WebView *, const QString &t) override { title = t; }
  void didFinishLoad(WebView *) override { ++finished; }
  void didFailProvisionalLoad(WebView *, const QString &) override { ++failed; }
};

// Returns the file's full path, or an empty string when the file cannot be opened for writing.
QString writePage(const QTemporaryDir &dir, const char *name, const QByteArray &html) {
  QFile page(dir.filePath(QLatin1String(name)));
  if (!page.open(QIODevice::WriteOnly))
    return {};
  page.write(html);
  return page.fileName();
}

// The engine renders a local page, asks the delegate before navigating, and hands a script's
// request for a new window to the delegate instead of opening one.
TEST(WebEngine, APageIsRenderedAndItsRequestsGoToTheDelegate) {
  // Set before engineFactory() is asked for, and the test then requires that factory to exist.
  qputenv("QEL_WEBENGINE", "1");
  ASSERT_NE(WebViewUtilities::engineFactory(), nullptr) << "the plug-in is built beside the tests";
  QTemporaryDir dir;
  const QString second = writePage(dir, "second.html", "<html><head><title>Second</title></head></html>");
  const QString first = writePage(dir, "index.html",
                                  "<html><head><title>Engine</title></head><body><h1>Welcome</h1>"
                                  "<script>window.open('https://example.org/offer');</script></body></html>");
  QWidget host;
  host.resize(400, 300);
  // The host is shown before the attach, so the engine page exists at once; the second test covers
  // the unshown case.
  host.show();
  RecordingDelegate delegate;
  WebView *view =
      WebViewUtilities::sharedManager()->attachWebviewWithFrameRect(QRect(0, 0, 400, 300), &host, &delegate);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->enginePage(), nullptr);
  // A view backed by the engine page has no text view beside it.
  EXPECT_EQ(view->textView(), nullptr);

  WebViewUtilities::sharedManager()->LoadURL(first, view);
  QTRY_COMPARE_WITH_TIMEOUT(delegate.finished, 1, 30000);
  EXPECT_EQ(view->title(), "Engine");
  EXPECT_EQ(delegate.title, "Engine");
  // The script's window.open only reaches the delegate; the check waits for exactly that one URL.
  QTRY_COMPARE_WITH_TIMEOUT(delegate.newWindows, QList<QUrl>{QUrl("https://example.org/offer")}, 10000);

  // Set before the load, so decidePolicyForNavigation returns false for the second page.
  delegate.refused = QUrl::fromLocalFile(second);
  WebViewUtilities::sharedManager()->LoadURL(second, view);
  QTRY_VERIFY_WITH_TIMEOUT(delegate.navigations.contains(delegate.refused), 10000);
  // The refused load ends, as a failed one.
  QTRY_COMPARE_WITH_TIMEOUT(delegate.finished + delegate.failed, 2, 30000);
  EXPECT_EQ(delegate.failed, 1);
  EXPECT_EQ(view->title(), "Engine") << "a refused navigation leaves the page";
  WebViewUtilities::sharedManager()->detachSubWebview(view);
  // The engine's profile goes with the application; its pages must be gone before.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A view on a page not shown yet makes no engine page; its load waits and comes with the first
// show. A script's confirm() is a question the program answers.
TEST(WebEngine, TheEnginePageComesWithTheFirstShowAndAConfirmIsAQuestion) {
  qputenv("QEL_WEBENGINE", "1");
  ASSERT_NE(WebViewUtilities::engineFactory(), nullptr);
  QTemporaryDir dir;
  const QString page = writePage(dir, "confirm.html",
                                 "<html><head><title>Asking</title></head><body><script>"
                                 "document.title = confirm('Leave the offer?') ? 'yes' : 'no';"
                                 "</script></body></html>");
  QWidget host;
  host.resize(300, 200);
  RecordingDelegate delegate;
  WebView *view =
      WebViewUtilities::sharedManager()->attachWebviewWithFrameRect(QRect(0, 0, 300, 200), &host, &delegate);
  ASSERT_NE(view, nullptr);
  // Installed before the load, so the confirm() question gets kDefaultAnswer; the expected title
  // "yes" shows that it is taken as true.
  ScriptedAnswers answers({ModalQuestions::kDefaultAnswer});
  WebViewUtilities::sharedManager()->LoadURL(page, view);
  EXPECT_EQ(view->enginePage(), nullptr) << "nothing is shown yet";
  EXPECT_TRUE(view->hasPendingLoad());
  // Showing the host makes the engine page and starts the load that was held.
  host.show();
  ASSERT_NE(view->enginePage(), nullptr);
  QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("yes"), 30000);
  ASSERT_EQ(answers.asked().size(), 1);
  EXPECT_EQ(answers.asked()[0].title, "JavaScript");
  EXPECT_EQ(answers.asked()[0].message, "Leave the offer?");
  WebViewUtilities::sharedManager()->detachSubWebview(view);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
