// The Internet tab's web content: the split layout ("before connect" and "after connect"
// pages), the favourite-icon hint, the embedded pages and the navigation policy of the views
// that have the connection controller as delegate.
#include "DialController.h"

#include "CocoaExt.h"
#include "ComingWindow.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "DialControllerSupport.h"
#include "FrameworkLinks.h"
#include "Neighbourhood.h"
#include "NotificationTables.h"
#include "SettingsNeighbour.h"
#include "TextFormats.h"
#include "WebLinkControls.h"
#include "WebViewUtilities.h"
#include "WeblinkUpdateUtilities.h"

#include <QCheckBox>
#include <QDebug>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

using namespace dialsupport;

namespace {

// Identifiers of the two pages of internetSwitchTab_. selectSplitPage picks a page by one of them,
// and currentSplitPage's answer is compared against kPostInternet.
const QString kPreInternet = QStringLiteral("PreInternet");
const QString kPostInternet = QStringLiteral("PostInternet");

// The views whose delegate is the connection controller: its operator rules decide where they
// may go; the load events are logged as for any view.
class DialWebPolicy : public WebViewDelegate {
public:
  // The controller is held through the QPointer below. Once the controller is deleted, navigation
  // is allowed, new-window requests are dropped and failed loads are only logged.
  void setController(DialController *dial) { dial_ = dial; }
  // True means the view may load the address. Without a controller every navigation goes ahead.
  bool decidePolicyForNavigation(WebView *, const QUrl &url) override {
    return !dial_ || dial_->decidePolicyForNavigationAction(url);
  }
  // A new-window request never creates a view here; the controller hands the address to the
  // default browser.
  void decidePolicyForNewWindow(WebView *, const QUrl &url) override {
    if (dial_)
      dial_->decidePolicyForNewWindowAction(url);
  }
  void didStartProvisionalLoad(WebView *view) override {
    WebViewUtilities::sharedManager()->didStartProvisionalLoad(view);
  }
  void didReceiveTitle(WebView *view, const QString &title) override {
    WebViewUtilities::sharedManager()->didReceiveTitle(view, title);
  }
  void didFinishLoad(WebView *view) override { WebViewUtilities::sharedManager()->didFinishLoad(view); }
  // The shared logging runs first; the controller hears about the failed page only while it still
  // exists.
  void didFailProvisionalLoad(WebView *view, const QString &error) override {
    WebViewUtilities::sharedManager()->didFailProvisionalLoad(view, error);
    if (dial_)
      dial_->ruvozPageDidFail(view);
  }

private:
  // A guarded pointer that becomes null when the controller object is destroyed. The static
  // delegate made in webPolicyDelegate depends on this.
  QPointer<DialController> dial_;
};

// A page asked to go elsewhere goes to the default browser, but only a web or mail address:
// another scheme could start any program.
void openInDefaultBrowser(const QUrl &url) {
  // opensInNewWindow decides which addresses qualify. Any other address is logged by its scheme
  // only, not in full.
  if (WebViewUtilities::opensInNewWindow(url))
    WebViewUtilities::openInBrowser(url);
  else
    qWarning().noquote() << "DialController: not opened in the browser:" << url.scheme() << "address";
}

// Pages and tabs are told apart by their dynamic "itemIdentifier" property. A null item, or one
// without the property, gives an empty string, which matches no page name.
QString identifierOf(const QWidget *item) {
  return item ? item->property("itemIdentifier").toString() : QString();
}

// A frame dictionary {"X", "Y", "W", "H"} inside a container of `size`, y counted from the
// container's bottom as the layout files have it.
QRect frameOfEntry(const QVariant &entry, const QSize &size) {
  const QVariantMap m = entry.toMap();
  const int x = qRound(m.value(QStringLiteral("X")).toDouble());
  const int y = qRound(m.value(QStringLiteral("Y")).toDouble());
  const int w = qRound(m.value(QStringLiteral("W")).toDouble());
  const int h = qRound(m.value(QStringLiteral("H")).toDouble());
  // Converts to Qt's top-down y. Example: container height 400, Y=10, H=100 gives top = 400-10-100
  // = 290.
  return QRect(x, size.height() - y - h, w, h);
}

// A container not laid out yet may be smaller than its minimum size. Taking the larger value per
// dimension keeps frames from going negative: size 0x0 with minimum 500x300 gives 500x300.
QSize containerSize(const QWidget *container) {
  return container->size().expandedTo(container->minimumSize());
}

// The insets that keep `frame` where it is while the container grows or shrinks.
QMargins insetsOf(const QRect &frame, const QSize &size) {
  // Example: frame (20,30,100,50) in a 400x300 container gives left 20, top 30, right 280, bottom
  // 220. followSuperview keeps these distances while the container resizes.
  return QMargins(frame.left(), frame.top(), size.width() - frame.left() - frame.width(),
                  size.height() - frame.top() - frame.height());
}

} // namespace

// ---- start-up ----

void DialController::initWebContentOfInternetTab() {
  // The flag makes the start-up run once. Repeated calls return here, so the observers and the
  // tab-change connection are not registered twice.
  if (webContentStarted_)
    return;
  webContentStarted_ = true;
  // A skin that names the billboard's buttons places and draws them.
  if (qelSkinManager) {
    FrameworkLinks::registerController(qelSkinManager, btnOfDownForBillboard_, QStringLiteral("btnOfDownForBillboard"),
                                       true);
    FrameworkLinks::registerController(qelSkinManager, btnOfUpForBillboard_, QStringLiteral("btnOfUpForBillboard"),
                                       true);
  }
  // As the controller's nib set-up does: custom links, the embedded page, the billboard at rest,
  // the hint's content view.
  initCustomWeblinks();
  // The embedded page uses the settings' URL, the top-level scrolling switch and the offset read
  // from WebViewRectInSuperView. An empty URL leaves the container untouched, because
  // displayWebUrl returns early.
  displayWebUrl(settingDict().value(QStringLiteral("EmbedWebViewURL")).toString(), viewContainerEmbedInUI_,
                switchOn(settingDict(), QString(), QStringLiteral("EnableAllowScrollOfWBV")), getRectInSuperView());
  isHiddenBrowserPicBtnForBillboard(true);
  setDefaultBackgroundImageForBillboard();
  // The hint view is found by object name. If the window or child is missing it stays null, and
  // hintFavoriteIconConfigrable repeats the lookup.
  if (!favoriteIconHintView_ && favoriteIconHintWindow_)
    favoriteIconHintView_ = favoriteIconHintWindow_->findChild<QWidget *>(QStringLiteral("favoriteIconHintView"));
  // Then the special resources of the controller's set-up.
  initSplitConnectionProcess();
  initAdContainerView();
  // Each of these notifications, from any sender (null object), runs the matching handler on this
  // controller.
  notificationCenter->addObserver(this, QStringLiteral("LoadImageFormURLOver"), nullptr,
                                  [this](const Notification &) { imageDownloadFinishForBillboard(); });
  notificationCenter->addObserver(this, QStringLiteral("loadFavouriteBtnWebKitViews"), nullptr,
                                  [this](const Notification &) { loadFavouriteBtnWebKitViews(); });
}

// ---- split layout ----

bool DialController::isSplitConnectionProcessEnabled() {
  // A top-level switch that reads as off when absent. Off turns every split-layout entry point in
  // this file into a no-op.
  return switchOn(settingDict(), QString(), QStringLiteral("EnableSplitConnectionProcess"));
}

void DialController::initSplitConnectionProcess() {
  if (!isSplitConnectionProcessEnabled())
    return;
  // Both views are cleared because attachWebviewWithDelegates and initHomepageViewRes return early
  // when their view already exists. Clearing lets them build fresh ones.
  homepageView_ = nullptr;
  promoWebkitView_ = nullptr;
  loadFavoritesLinkPropeties();
  // The icon list is set before the first page asks for its banner files.
  initWebDownloadAndLinkUpdateUtilitiesOfEntertain();
  initSplitConnectionProcessForVuzira();
  // The first page is the one for the disconnected state the program starts in.
  splitStatusActedOn_ = kDisconnected;
  if (tabviewMain) {
    QTabWidget *tabs = tabviewMain;
    // Tab changes arrive two ways: from the widget's signal, and from a notification that names
    // the item by identifier. Both lead to performSwitchTabActionForVuzira.
    connect(tabs, &QTabWidget::currentChanged, this,
            [this, tabs](int index) { performSwitchTabActionForVuzira(tabs, tabs->widget(index)); });
    notificationCenter->addObserver(
        this, QString::fromLatin1(kTabViewItemWillChange), nullptr, [this](const Notification &n) {
          if (!tabviewMain)
            return;
          // The identifier travels in userInfo under the notification's own name.
          const QString id = n.userInfo.value(QString::fromLatin1(kTabViewItemWillChange)).toString();
          performSwitchTabActionForVuzira(tabviewMain, NSTabViewExt::viewOfIdentifier(tabviewMain, id));
        });
  }
}

void DialController::initSplitConnectionProcessForVuzira() {
  // With VuziraSplit off, the program starts on the "before connect" page and makes no views. With
  // it on, the "after connect" page is shown at once, with its views, banner files and favourite
  // buttons loaded.
  if (!switchOn(settingDict(), QString(), QStringLiteral("VuziraSplit"))) {
    selectSplitPage(kPreInternet);
    return;
  }
  selectSplitPage(kPostInternet);
  attachWebviewWithDelegates(webPolicyDelegate());
  loadCurrentIconAndFlash();
  loadFavouriteBtnWebKitViews();
}

void DialController::selectSplitPage(const QString &identifier) {
  // Every request is recorded, even without a tab widget, so currentSplitPage can still answer
  // from the last entry.
  splitPageSwitches_ << identifier;
  if (!internetSwitchTab_)
    return;
  // An identifier the tab widget lacks gives a negative index. The shown page then stays as it
  // was, although the request was still recorded.
  const int index = NSTabViewExt::tabViewItemOfIdentifier(internetSwitchTab_, identifier);
  if (index >= 0)
    internetSwitchTab_->setCurrentIndex(index);
}

// Prefers the tab actually showing. Without a tab widget it falls back to the last recorded
// request, or an empty string when there is none.
QString DialController::currentSplitPage() const {
  if (internetSwitchTab_)
    return identifierOf(internetSwitchTab_->currentWidget());
  return splitPageSwitches_.isEmpty() ? QString() : splitPageSwitches_.last();
}

void DialController::switchInternetTabAction() {
  if (!isSplitConnectionProcessEnabled())
    return;
  // Only the two stable states act. Any other status, or a repeat of the state already handled,
  // returns; two connected reports in a row act once.
  const int status = connectStatus_;
  if ((status != kConnected && status != kDisconnected) || status == splitStatusActedOn_)
    return;
  splitStatusActedOn_ = status;
  if (status == kDisconnected) {
    // Disconnecting returns to the page VuziraSplit chooses and closes the hint.
    switchInternetTabActionForVuzira();
    return;
  }
  selectSplitPage(kPostInternet);
  // hadViews is taken before attaching, so the banner load below runs only when this call created
  // a view.
  const bool hadViews = promoWebkitView_ || homepageView_;
  attachWebviewWithDelegates(webPolicyDelegate());
  // Views made just now show the banner files already stored, not only later downloads.
  if (!hadViews && (promoWebkitView_ || homepageView_))
    loadCurrentIconAndFlash();
  if (auto *settings = Neighbourhood::settings())
    settings->checkLauchWebLinksAtMoment(true);
  hintFavoriteIconConfigrable();
  // The web-link update starts later, from a single-shot timer, rather than inside this call.
  QTimer::singleShot(scaledMs(5.0), this, &DialController::UpdateWebLinkTimerFired);
}

void DialController::switchInternetTabActionForVuzira() {
  selectSplitPage(switchOn(settingDict(), QString(), QStringLiteral("VuziraSplit")) ? kPostInternet : kPreInternet);
  closefavoriteIconHintWindow();
}

bool DialController::shouldSwitchToInternetState() const {
  // Only two tabs count. On the post-connect tab a disconnect calls for a switch; on the plain
  // Internet tab a connect does. Any other tab, or no tab view, gives false.
  const QString id = identifierOf(tabviewMain ? tabviewMain->currentWidget() : nullptr);
  if (id == QLatin1String("Internet_postconnect"))
    return connectStatus_ == kDisconnected;
  if (id == QLatin1String("Internet"))
    return connectStatus_ == kConnected;
  return false;
}

void DialController::switchToInternetState() {
  if (shouldSwitchToInternetState())
    switchInternetTabAction();
}

void DialController::performSwitchTabActionForVuzira(QTabWidget *tabView, QWidget *item) {
  // Acts only for the main tab view, and only while the split layout is on.
  if (!isSplitConnectionProcessEnabled() || !tabView || tabView != tabviewMain)
    return;
  // Views and hint come back only when the new current item is the Internet tab and the
  // post-connect page is showing. Any other change, including a null item, closes the hint.
  if (item && item == tabView->currentWidget() && identifierOf(item) == QLatin1String("Internet") &&
      currentSplitPage() == kPostInternet) {
    attachWebviewWithDelegates(webPolicyDelegate());
    hintFavoriteIconConfigrable();
    return;
  }
  closefavoriteIconHintWindow();
}

void DialController::UpdateWebLinkTimerFired() {
  WeblinkUpdateUtilities::sharedUpdateManager()->startUpdateWebLinks();
}

// ---- favourite-icon hint ----

void DialController::hintFavoriteIconConfigrable() {
  if (!favoriteIconHintView_ && favoriteIconHintWindow_)
    favoriteIconHintView_ = favoriteIconHintWindow_->findChild<QWidget *>(QStringLiteral("favoriteIconHintView"));
  // Checked after the view lookup. stopNotifyHintClicked turns this switch off, and then the hint
  // is never shown.
  if (!switchOn(settingDict(), QString(), QStringLiteral("ShouldShowFavouriteIconConfigHint")))
    return;
  ConfigService *config = ConfigService::sharedConfigService();
  // Configuration decides the form of the hint: a child widget of the main window's content, or a
  // separate window placed beside the main one.
  const bool inMainWindow = config && config->makeFavoriteIconHintWindowIntoSubviewOfMainWnd();
  QWidget *main = wndMain;
  if (inMainWindow && favoriteIconHintView_) {
    auto *window = qobject_cast<QMainWindow *>(main);
    QWidget *content = window && window->centralWidget() ? window->centralWidget() : main;
    if (!content)
      return;
    QWidget *view = favoriteIconHintView_;
    // Reparenting and placement happen only the first time. Later calls just show and raise the
    // view where it already is.
    if (view->parentWidget() != content) {
      const QSize size = view->size();
      // The position is centred in the content, then moved by fixed offsets. Example: content
      // 800x600, hint 300x200 at (0,0) gives (0+250+173, 0+200+45) = (423,245). That lies within
      // the limits 500 and 400, so it is kept.
      QPoint at(view->x() + (content->width() - size.width()) / 2 + 173,
                view->y() + (content->height() - size.height()) / 2 + 45);
      // The hint stays readable inside a window smaller than the one it was drawn for.
      at.setX(qBound(0, at.x(), qMax(0, content->width() - size.width())));
      at.setY(qBound(0, at.y(), qMax(0, content->height() - size.height())));
      view->setParent(content);
      view->move(at);
    }
    view->show();
    view->raise();
    favoriteIconHintShown_ = true;
    return;
  }
  QWidget *hint = favoriteIconHintWindow_;
  if (!hint || !main)
    return;
  const QRect mainFrame = main->frameGeometry();
  const QSize size = hint->size();
  // Centred on the main window's frame with other fixed offsets, then kept inside the available
  // area of the main window's screen, or of the primary screen.
  QRect frame(mainFrame.x() + (mainFrame.width() - size.width()) / 2 + 165,
              mainFrame.y() + (mainFrame.height() - size.height()) / 2 + 65, size.width(), size.height());
  if (const QScreen *screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen())
    frame = FavoriteIconHintWindow::keptInside(frame, screen->availableGeometry());
  hint->move(frame.topLeft());
  // It comes with a link the network made or at the start, while the user may type elsewhere:
  // a note that leaves the keys where they are.
  ComingWindow::of(hint)->present();
  favoriteIconHintShown_ = true;
}

void DialController::closefavoriteIconHintWindow(QObject *) {
  ConfigService *config = ConfigService::sharedConfigService();
  // Hides whichever form the configuration selects. If it asks for the subview but none was found,
  // the window is withdrawn instead. The shown flag is cleared either way.
  if (config && config->makeFavoriteIconHintWindowIntoSubviewOfMainWnd() && favoriteIconHintView_)
    favoriteIconHintView_->hide();
  else if (favoriteIconHintWindow_)
    ComingWindow::of(favoriteIconHintWindow_)->withdraw();
  favoriteIconHintShown_ = false;
}

bool DialController::isFavoriteIconHintShown() const {
  return favoriteIconHintShown_;
}

void DialController::stopNotifyHintClicked(QObject *) {
  // A checked box means stop. A missing checkbox counts as unchecked, so the hint stays enabled.
  const bool stop = stopNotifyHintCheckbox_ && stopNotifyHintCheckbox_->isChecked();
  settingDict().insert(QStringLiteral("ShouldShowFavouriteIconConfigHint"), !stop);
  // The settings are written to file at once, so the choice lasts beyond this run.
  if (ConfigManager *config = ConfigManager::sharedConfigManager())
    config->writeToFile();
}

// ---- embedded web views ----

QRect DialController::getRectInSuperView() const {
  const QVariantMap m =
      const_cast<DialController *>(this)->settingDict().value(QStringLiteral("WebViewRectInSuperView")).toMap();
  const auto number = [&m](const char *key) { return qRound(m.value(QLatin1String(key)).toDouble()); };
  // The width and height fields carry the decreases in this order, as the layout files have it.
  return QRect(number("InSuperViewLeft"), number("InSuperViewBottom"), number("DecreasedHeight"),
               number("DecreasedWidth"));
}

// Offset width and height are amounts taken off the container. Example: container 500x300 with
// offset (10,10,20,20) gives width 480, height 280, top 300-10-280 = 10, so QRect(10,10,480,280).
QRect DialController::webViewFrameInContainer(const QSize &container, const QRect &offset) {
  const int width = container.width() - offset.width();
  const int height = container.height() - offset.height();
  // The offset's origin counts from the container's bottom-left corner.
  return QRect(offset.x(), container.height() - offset.y() - height, width, height);
}

void DialController::displayWebUrl(const QString &url, QWidget *container, bool allowsScrolling, const QRect &offset) {
  if (url.isEmpty() || !container)
    return;
  // The embedded container uses a fixed view name and keeps its view in webViewEmbedInUI_. Other
  // containers name the view after themselves with "WebView" appended.
  const bool embedded = container == viewContainerEmbedInUI_;
  const QString name =
      embedded ? QStringLiteral("webViewEmbedInUI") : container->objectName() + QStringLiteral("WebView");
  // Showing a page again in the same container replaces the view it had.
  for (WebView *old : container->findChildren<WebView *>(name, Qt::FindDirectChildrenOnly))
    WebViewUtilities::sharedManager()->detachSubWebview(old);
  const QSize size = containerSize(container);
  const QRect frame = webViewFrameInContainer(size, offset);
  WebView *view = WebViewUtilities::sharedManager()->attachWebviewWithFrameRect(frame, container, nullptr, name);
  if (!view)
    return;
  view->followSuperview(insetsOf(frame, size));
  view->setAllowsScrolling(allowsScrolling);
  if (embedded)
    webViewEmbedInUI_ = view;
  WebViewUtilities::sharedManager()->LoadURL(url, view);
}

void DialController::displayWebUrl(const QString &url, QWidget *container, bool allowsScrolling) {
  // This default offset leaves a 10-pixel margin on every side, as traced in
  // webViewFrameInContainer.
  displayWebUrl(url, container, allowsScrolling, QRect(10, 10, 20, 20));
}

void DialController::displaySpecialWebView() {
  const QString url = settingDict().value(QStringLiteral("WebViewURL")).toString();
  if (url.isEmpty() || !viewContainer_)
    return;
  // Detaching first keeps at most one advertisement view in the container. The container is hidden
  // there and shown again below.
  detachSpecialWebview();
  const QSize size = containerSize(viewContainer_);
  // A 10-pixel inset on each side, matching the margins given to followSuperview.
  const QRect frame = QRect(QPoint(0, 0), size).adjusted(10, 10, -10, -10);
  WebView *view = WebViewUtilities::sharedManager()->attachWebviewWithFrameRect(frame, viewContainer_, nullptr,
                                                                                QStringLiteral("wbvAdvertisement"));
  if (!view)
    return;
  view->followSuperview(QMargins(10, 10, 10, 10));
  view->setAllowsScrolling(false);
  wbvAdvertisement_ = view;
  viewContainer_->show();
  WebViewUtilities::sharedManager()->LoadURL(url, view);
}

void DialController::detachSpecialWebview() {
  if (!wbvAdvertisement_)
    return;
  WebViewUtilities::sharedManager()->detachSubWebview(wbvAdvertisement_);
  wbvAdvertisement_ = nullptr;
  if (viewContainer_)
    viewContainer_->hide();
}

void DialController::attachWebviewWithDelegates(WebViewDelegate *delegate) {
  // An existing promo view ends the call before the homepage view is checked. The delegate of
  // views that already exist is not changed.
  if (promoWebkitView_)
    return;
  if (bgContainerView_) {
    const QSize size = containerSize(bgContainerView_);
    // The frame comes from settings in bottom-up layout coordinates. It is pinned to the container
    // by its insets.
    const QRect frame = frameOfEntry(settingDict().value(QStringLiteral("PromoWebViewRect")), size);
    promoWebkitView_ = WebViewUtilities::sharedManager()->attachWebviewWithFrameRect(frame, bgContainerView_, delegate,
                                                                                     QStringLiteral("promoWebkitView"));
    if (promoWebkitView_)
      promoWebkitView_->followSuperview(insetsOf(frame, size));
  }
  initHomepageViewRes(delegate);
}

void DialController::initHomepageViewRes(WebViewDelegate *delegate) {
  // Needs its container. The view is made only once, until detachWebviews clears it.
  if (homepageView_ || !bgupWeblinkView_)
    return;
  const QSize size = containerSize(bgupWeblinkView_);
  const QRect frame = frameOfEntry(settingDict().value(QStringLiteral("HomePageWebViewRect")), size);
  homepageView_ = WebViewUtilities::sharedManager()->attachWebviewWithFrameRect(frame, bgupWeblinkView_, delegate,
                                                                                QStringLiteral("homepageView"));
  if (homepageView_)
    homepageView_->followSuperview(insetsOf(frame, size));
}

void DialController::detachWebviews() {
  // Both pointers are cleared even when the view is already gone, so the next attach builds new
  // ones.
  for (QPointer<WebView> *view : {&promoWebkitView_, &homepageView_}) {
    if (*view)
      WebViewUtilities::sharedManager()->detachSubWebview(*view);
    *view = nullptr;
  }
}

void DialController::openURL(const QString &url, WebView *view) {
  WebViewUtilities::sharedManager()->LoadURL(url, view);
}

void DialController::launchURLAtFirstAPN() {
  // Runs only when the Internet module's switch is on and the combo selection index is exactly 1.
  // Any other selection does nothing.
  if (!switchOn(settingDict(), kInternet, QStringLiteral("AutoLaunchURLWithFirstDefaultAPN")) ||
      m_IndexOfComboBoxSelectionNow != 1)
    return;
  openSafari(moduleValue(settingDict(), kInternet, QStringLiteral("AutoLaunchURLString")).toString());
}

// ---- navigation policy ----

WebViewDelegate *DialController::webPolicyDelegate() {
  // A view may outlive the controller while the window goes: the delegate lives as long as the
  // program and asks the controller only while it is there.
  static DialWebPolicy policy;
  // The single static instance is shared, and each call rebinds it to the calling controller.
  policy.setController(this);
  return &policy;
}

// Gives NotDecided for an empty request or with the split layout off, leaving the later rules to
// decide. Otherwise both the encoded and plain forms are checked against the icon links. A match
// loads in the view; anything else goes to the browser and is blocked here.
DialController::WebAction DialController::performWebActionForVuziraWith(const QUrl &request) {
  if (request.isEmpty() || !isSplitConnectionProcessEnabled())
    return WebAction::NotDecided;
  const WeblinkUpdateUtilities *links = WeblinkUpdateUtilities::sharedUpdateManager();
  if (links->isKnownURLInIconLinks(request.toString(QUrl::FullyEncoded)) ||
      links->isKnownURLInIconLinks(request.toString()))
    return WebAction::Use;
  openInDefaultBrowser(request);
  return WebAction::Ignore;
}

DialController::WebAction DialController::performWebActionForRuvozUIWithdecisionListener() {
  // When RuvozUI is on, every request is allowed into the view.
  return switchOn(settingDict(), QStringLiteral("UIConfig"), QStringLiteral("RuvozUI")) ? WebAction::Use
                                                                                        : WebAction::NotDecided;
}

DialController::WebAction DialController::performWebActionForDadizarerAZIWithdecisionListener(const QUrl &request) {
  if (!switchOn(settingDict(), QStringLiteral("UIConfig"), QStringLiteral("DadizarerAZI")))
    return WebAction::NotDecided;
  // The MainPage template is filled with the phone number and IMEI. Only an exact match, compared
  // as a QUrl or as the encoded string, loads in the view.
  const QString mainPage =
      fillWebLinkTemplate(webURLForKey(QStringLiteral("MainPage")),
                          {runtimeObjectForKey(kRTPhoneNumber).toString(), runtimeObjectForKey(kRTIMEI).toString()});
  if (!mainPage.isEmpty() && (QUrl(mainPage) == request || mainPage == request.toString(QUrl::FullyEncoded)))
    return WebAction::Use;
  openInDefaultBrowser(request);
  return WebAction::Ignore;
}

// The rules are tried in a fixed order, and the first one that decides wins. Both Use and
// NotDecided return true.
bool DialController::decidePolicyForNavigationAction(const QUrl &request) {
  WebAction action = performWebActionForVuziraWith(request);
  if (action == WebAction::NotDecided)
    action = performWebActionForRuvozUIWithdecisionListener();
  if (action == WebAction::NotDecided)
    action = performWebActionForDadizarerAZIWithdecisionListener(request);
  // No operator rule has a word on it: the view goes where it was asked to.
  if (action == WebAction::NotDecided)
    qInfo().noquote() << "WebPolicyDecisionListener will loading URL:" + request.toString();
  return action != WebAction::Ignore;
}

// New-window requests are never loaded in a view. An empty address is ignored.
void DialController::decidePolicyForNewWindowAction(const QUrl &request) {
  if (!request.isEmpty())
    openInDefaultBrowser(request);
}
