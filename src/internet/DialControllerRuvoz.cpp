// The operator views of the Internet tab: the ruvoz window's header (top picture, home-page
// picture, connect button and device text) with its two extender pages, the five embedded pages
// that take turns after a connect, the favourite and link buttons, and the operator's addresses.
// Each part is switched by its own key; without them nothing here shows.
#include "DialController.h"

#include "ConfigManager.h"
#include "ConfigService.h"
#include "DialControllerSupport.h"
#include "FrameworkLinks.h"
#include "MainWindowNeighbour.h"
#include "Neighbourhood.h"
#include "OperatorAddress.h"
#include "QELUIManager.h"
#include "WebLinkControls.h"
#include "WebViewUtilities.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace dialsupport;

namespace {

// Looks up the skin's controller by key and returns null when there is none or it is not a widget.
QWidget *skinWidget(QELUIManager *skin, const char *key) {
  return qobject_cast<QWidget *>(FrameworkLinks::controllerByKey(skin, QLatin1String(key)));
}

// QUrl::toPercentEncoding works on UTF-8 bytes and leaves only unreserved characters as they are.
// For example, "a&b=c" becomes "a%26b%3Dc".
QString encoded(const QString &value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

// ---- the ruvoz header ----

bool DialController::isRuvozSkin() const {
  // Needs a skin manager, RuvozUI on and MiniUI off. A mini ruvoz skin is treated as no ruvoz
  // skin.
  if (!qelSkinManager)
    return false;
  const QVariantMap ui = uiConfigDict();
  return SettingValue::toBool(ui.value(QStringLiteral("RuvozUI"))) &&
         !SettingValue::toBool(ui.value(QStringLiteral("MiniUI")));
}

void DialController::ruvozUISetConnectBtnTitle(const QString &title) {
  // A null title is ignored, but an empty, non-null title is stored and set on the button.
  if (!isRuvozSkin() || title.isNull())
    return;
  // The title is kept in the header state even when the skin has no extender connect button.
  ruvozHeader_.connectBtnTitle = title;
  if (auto *button = qobject_cast<QAbstractButton *>(skinWidget(qelSkinManager, "btnDialConnectExt"))) {
    button->setText(title);
    button->update();
  }
}

void DialController::resetDeviceStatusLabelSize(int width, int height) {
  // The size is remembered even while there is no label yet.
  ruvozHeader_.deviceLabelSize = QSize(width, height);
  if (labelDeviceStatus_)
    labelDeviceStatus_->resize(width, height);
}

void DialController::ruvozUITopFixedImage(const QString &topImage, const QString &homePageImage,
                                          const QString &connectBtnName, const QString &deviceStatus) {
  // The device text is stored before the skin check, so it is kept even when the ruvoz header is
  // not shown.
  ruvozDeviceStatus_ = deviceStatus;
  if (!isRuvozSkin())
    return;
  // Attached extender pages are taken down first, so the pictures and text set here are not
  // covered by a page.
  ruvozUIDeattachWebView();
  QWidget *topView = skinWidget(qelSkinManager, "webViewInTopFixed");
  // The label is found or made only once. Later calls reuse it even if the skin has since placed
  // one of its own.
  if (!labelDeviceStatus_) {
    // The skin may place the device text; otherwise it sits in the top band.
    labelDeviceStatus_ = qobject_cast<QLabel *>(skinWidget(qelSkinManager, "labelDeviceStutas"));
    QWidget *band = skinWidget(qelSkinManager, "viewTopFixed");
    if (!labelDeviceStatus_ && band) {
      labelDeviceStatus_ = new QLabel(band);
      labelDeviceStatus_->setObjectName(QStringLiteral("labelDeviceStutas"));
      labelDeviceStatus_->setWordWrap(true);
      if (topView)
        labelDeviceStatus_->move(topView->pos());
      // A new label stays hidden until some device text is given below.
      labelDeviceStatus_->hide();
    }
  }
  // A top picture hides the device text and marks the picture as shown. ruvozPlaceTopPicture then
  // shows it only if the skin can load the image.
  if (!topImage.isEmpty()) {
    ruvozHeader_.topImage = topImage;
    ruvozHeader_.deviceLabelVisible = false;
    ruvozHeader_.topViewVisible = true;
    if (labelDeviceStatus_)
      labelDeviceStatus_->hide();
    qelSkinManager->setImageForKey(QStringLiteral("webViewInTopFixed"), topImage, true);
    ruvozPlaceTopPicture();
  }
  if (!homePageImage.isEmpty()) {
    ruvozHeader_.homeImage = homePageImage;
    qelSkinManager->setImageForKey(QStringLiteral("webViewInHomePage"), homePageImage, true);
  }
  if (!connectBtnName.isEmpty())
    ruvozUISetConnectBtnTitle(connectBtnName);
  // With no device text the label is hidden and the top picture keeps whatever state the lines
  // above left it in.
  if (deviceStatus.isEmpty()) {
    ruvozHeader_.deviceLabelVisible = false;
    if (labelDeviceStatus_)
      labelDeviceStatus_->hide();
    return;
  }
  // Device text takes the picture's place. topViewVisible is cleared, and the pages were detached
  // above, so ruvozPlaceTopPicture hides the picture.
  ruvozHeader_.topViewVisible = false;
  ruvozHeader_.deviceLabelVisible = true;
  ruvozPlaceTopPicture();
  // One row gives a centred 175x46 label. Any other row count gives a 180x59 label, left-aligned
  // and vertically centred.
  const bool oneLine = deviceStatusRows_ == 1;
  ruvozHeader_.centred = oneLine;
  if (oneLine)
    resetDeviceStatusLabelSize(175, 46);
  else
    resetDeviceStatusLabelSize(180, 59);
  bool large = false;
  // The large-font flag is used up here: it is reset, so only this call draws at 21 points and
  // later ones fall back to 16.
  if (auto *device = Neighbourhood::deviceStatus(); device && device->ruvozUITopFrontSizeFlag()) {
    large = true;
    device->setRuvozUITopFrontSizeFlag(false);
  }
  ruvozHeader_.fontSize = large ? 21 : 16;
  if (labelDeviceStatus_) {
    QFont font = labelDeviceStatus_->font();
    font.setBold(true);
    font.setPointSize(ruvozHeader_.fontSize);
    labelDeviceStatus_->setFont(font);
    labelDeviceStatus_->setAlignment(oneLine ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    labelDeviceStatus_->setText(deviceStatus);
    labelDeviceStatus_->show();
    labelDeviceStatus_->raise();
  }
}

QStringList DialController::ruvozExtenderAddresses() {
  // The number and the IMSI are values of the query, encoded so that neither can add a
  // parameter of its own.
  const QString query = QStringLiteral("?msisdn=") + encoded(runtimeObjectForKey(kRTPhoneNumber).toString()) +
                        QStringLiteral("&imsi=") + encoded(settingDict().value(QStringLiteral("IMSI")).toString());
  // Both pages share one folder and one query and differ only in the file name.
  const QString folder = QLatin1String(OperatorAddress::kExtenderPath);
  return {OperatorAddress::url(folder + QStringLiteral("extender1.xhtml") + query),
          OperatorAddress::url(folder + QStringLiteral("extender2.xhtml") + query)};
}

void DialController::ruvozUIAttachWebViewOpenURL() {
  if (!isRuvozSkin())
    return;
  // addresses[0] goes to the top picture and addresses[1] to the home-page picture, matching the
  // order of places below.
  const QStringList addresses = ruvozExtenderAddresses();
  qInfo() << "DialController: extender pages" << addresses;
  // Detaching first means a second call replaces the pages instead of stacking new views on the
  // old ones.
  ruvozUIDeattachWebView();
  WebViewUtilities *views = WebViewUtilities::sharedManager();
  const struct {
    const char *key;
    QPointer<WebView> *view;
    const char *name;
  } places[] = {{"webViewInTopFixed", &webViewInViewTopFixed_, "webViewInViewTopFixed"},
                {"webViewInHomePage", &webViewInHomePage_, "webViewInHomePage"}};
  for (int i = 0; i < 2; ++i) {
    QWidget *picture = skinWidget(qelSkinManager, places[i].key);
    // A missing picture or a failed attach skips only that slot, and its pointer stays null from
    // the detach above.
    if (!picture)
      continue;
    WebView *view = views->attachWebviewWithFrameRect(picture->rect(), picture, webPolicyDelegate());
    if (!view)
      continue;
    view->setObjectName(QLatin1String(places[i].name));
    view->show();
    // The page takes the picture's place above whatever the tab shows beside it.
    picture->setAutoFillBackground(true);
    picture->show();
    picture->raise();
    *places[i].view = view;
    views->LoadURL(addresses[i], view);
  }
  if (tabviewMain)
    tabviewMain->update();
}

void DialController::ruvozUIDeattachWebView() {
  // The top state is read before the pointers are cleared. The top picture's visibility is then
  // worked out again only if a top page was there.
  const bool hadTop = webViewInViewTopFixed_;
  for (QPointer<WebView> *view : {&webViewInViewTopFixed_, &webViewInHomePage_}) {
    if (*view) {
      // The picture filled its background only to lie above the band under the page.
      if (QWidget *picture = (*view)->parentWidget())
        picture->setAutoFillBackground(false);
      WebViewUtilities::sharedManager()->detachSubWebview(*view);
    }
    *view = nullptr;
  }
  if (hadTop)
    ruvozPlaceTopPicture();
}

void DialController::ruvozPageDidFail(WebView *view) {
  // Ignores any view that is not one of the two extender pages.
  if (!view || (view != webViewInViewTopFixed_ && view != webViewInHomePage_))
    return;
  qInfo() << "DialController: the extender page" << view->url().toString() << "did not load";
  // Works out which slot failed before the view is detached and the pointers change.
  const bool top = view == webViewInViewTopFixed_;
  if (QWidget *picture = view->parentWidget())
    picture->setAutoFillBackground(false);
  WebViewUtilities::sharedManager()->detachSubWebview(view);
  if (top) {
    webViewInViewTopFixed_ = nullptr;
    // With the top page gone, the picture shows its image again, or hides when there is none.
    ruvozPlaceTopPicture();
  } else {
    webViewInHomePage_ = nullptr;
  }
}

void DialController::ruvozPlaceTopPicture() {
  if (!isRuvozSkin())
    return;
  QWidget *picture = skinWidget(qelSkinManager, "webViewInTopFixed");
  if (!picture)
    return;
  // The picture shows while a top page is attached to it, or while a top image is wanted, set and
  // loadable by the skin. Otherwise it is hidden.
  const bool page = webViewInViewTopFixed_ && webViewInViewTopFixed_->parentWidget() == picture;
  const bool image = ruvozHeader_.topViewVisible && !ruvozHeader_.topImage.isEmpty() &&
                     !qelSkinManager->imageNamed(ruvozHeader_.topImage).isNull();
  picture->setVisible(page || image);
}

void DialController::ruvozUIManualDisconnect() {
  // The pages are detached before the skin check, so they go even when the ruvoz header is not in
  // use.
  ruvozUIDeattachWebView();
  if (!isRuvozSkin())
    return;
  const QString home = QStringLiteral("freeToFun_HomePage.png");
  // A disconnect that was asked for (by the user or a rule) is no failure.
  if (manualDisconnectFlag_) {
    ConfigService *config = ConfigService::sharedConfigService();
    QString number;
    if (config && config->isDisplayPhoneNumberForRuvoz()) {
      number = getPhoneNumber();
      setDeviceStatusStringRows(1);
      if (auto *device = Neighbourhood::deviceStatus())
        device->setRuvozUITopFrontSizeFlag(true);
    }
    ruvozUITopFixedImage(QStringLiteral("freeToFun.png"), home, word(QStringLiteral("Connect")), number);
  } else {
    // A disconnect that was not asked for gives no top image, a two-row failure text and the
    // default font size.
    setDeviceStatusStringRows(2);
    ruvozUITopFixedImage(QString(), home, word(QStringLiteral("Connect")),
                         word(QStringLiteral("Can not connect, please try again")));
  }
}

// ---- embedded pages ----

void DialController::makeEmbeddedContainers() {
  // Built once, and only when the Internet view exists. Later calls return at once.
  if (viewEmbeddedPages_ || !viewInternet_)
    return;
  auto *frame = new QWidget(viewInternet_);
  frame->setObjectName(QStringLiteral("viewEmbeddedPages"));
  frame->setMinimumHeight(160);
  // The background and all five pages share grid cell 0,0, so they lie on top of each other and
  // visibility picks the one shown.
  auto *stack = new QGridLayout(frame);
  stack->setContentsMargins(0, 0, 0, 0);
  auto *background = new QLabel(frame);
  background->setObjectName(QStringLiteral("viewBackground"));
  stack->addWidget(background, 0, 0);
  viewBackground_ = background;
  QPointer<QWidget> *pages[] = {&viewContainerEmbedInUI1_, &viewContainerEmbedInUI2_, &viewContainerEmbedInUI3_,
                                &viewContainerEmbedInUI4_, &viewContainerEmbedInUI5_};
  for (int i = 0; i < 5; ++i) {
    auto *page = new QWidget(frame);
    page->setObjectName(QStringLiteral("viewContainerEmbedInUI%1").arg(i + 1));
    stack->addWidget(page, 0, 0);
    page->hide();
    *pages[i] = page;
  }
  // Below the connection area, above the page's closing space.
  if (auto *column = qobject_cast<QVBoxLayout *>(viewInternet_->layout()))
    column->insertWidget(qMax(0, column->count() - 1), frame);
  // Everything starts hidden; loading pages does not show the frame.
  frame->hide();
  background->hide();
  viewEmbeddedPages_ = frame;
}

// Pages are numbered 1 to 5. Any other index, including 0, gives null.
QWidget *DialController::embeddedContainer(int index) const {
  switch (index) {
  case 1:
    return viewContainerEmbedInUI1_;
  case 2:
    return viewContainerEmbedInUI2_;
  case 3:
    return viewContainerEmbedInUI3_;
  case 4:
    return viewContainerEmbedInUI4_;
  case 5:
    return viewContainerEmbedInUI5_;
  default:
    return nullptr;
  }
}

void DialController::loadWebPagesWhenFirstConnected() {
  ConfigService *config = ConfigService::sharedConfigService();
  const QVariantMap addresses = config ? config->getWebPageAddressesFromFile().toMap() : QVariantMap();
  // With no addresses no containers are made, and the cycling and visibility calls then find only
  // null pages.
  if (addresses.isEmpty())
    return;
  makeEmbeddedContainers();
  const bool scrolling = switchOn(settingDict(), QString(), QStringLiteral("EnableAllowScrollOfWBV"));
  const QRect offset = getRectInSuperView();
  // Address keys count from 0 and containers from 1. For example, WebPageAddress0 fills container
  // 1 and WebPageAddress4 fills container 5.
  for (int i = 0; i < 5; ++i) {
    const QString url = addresses.value(QStringLiteral("WebPageAddress%1").arg(i)).toString();
    if (!url.isEmpty())
      displayWebUrl(url, embeddedContainer(i + 1), scrolling, offset);
  }
}

void DialController::startCycleDisplayWebPagesTimer() {
  ConfigService *config = ConfigService::sharedConfigService();
  const QVariant interval = config ? config->getWebPageDisplayTimerInterval() : QVariant();
  if (!interval.isValid())
    return;
  bool ok = false;
  const double seconds = interval.toDouble(&ok);
  // An interval that is not a number, is zero or negative, or is NaN (which fails the > test)
  // leaves any running timer as it is.
  if (!ok || !(seconds > 0))
    return;
  stopCycleDisplayWebPagesTimer();
  // Old connections are dropped before connecting again, so repeated starts call
  // cycleDisplayWebPages once per tick.
  QObject::disconnect(&timerForCycleDisplayWebUI_, nullptr, this, nullptr);
  connect(&timerForCycleDisplayWebUI_, &QTimer::timeout, this, &DialController::cycleDisplayWebPages);
  // Clamped to 0.1 to 86400 seconds. For example, 5 gives 5000 ms.
  timerForCycleDisplayWebUI_.start(int(std::clamp(seconds, 0.1, 86400.0) * 1000));
}

void DialController::stopCycleDisplayWebPagesTimer() {
  timerForCycleDisplayWebUI_.stop();
}

void DialController::cycleDisplayWebPages() {
  // Steps through 1 to 5 and wraps. For example, 0 becomes 1, 3 becomes 4 and 5 becomes 1.
  currentDisplayWebUIIndex_ = currentDisplayWebUIIndex_ % 5 + 1;
  // Only the page at the new index is shown; the other four are hidden.
  for (int i = 1; i <= 5; ++i)
    if (QWidget *page = embeddedContainer(i))
      page->setVisible(i == currentDisplayWebUIIndex_);
}

void DialController::displayStaticBackGroundPicAndNotDisplayWebPages() {
  // Stops the cycling first, so a tick cannot show a page again while the background is meant to
  // stand.
  stopCycleDisplayWebPagesTimer();
  setWebPagesVisible(false);
}

void DialController::displayWebPagesAndNotDisplayStaticBackGroundPic() {
  // Does not restart the cycling timer; all five pages become visible together.
  setWebPagesVisible(true);
}

void DialController::setWebPagesVisible(bool visible) {
  for (QWidget *view : {viewBackground_.data(), viewContainerEmbedInUI_.data(), viewEmbeddedPages_.data()})
    if (view)
      view->setVisible(visible);
  for (int i = 1; i <= 5; ++i)
    if (QWidget *page = embeddedContainer(i))
      page->setVisible(visible);
}

// ---- favourite and link buttons ----

void DialController::setFavoriteandLinkBtnState(bool enabled) {
  // Six pairs of custom and favourite link buttons; each null pointer is skipped.
  for (size_t i = 0; i < 6; ++i)
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(customLinkBtns_[i].data()),
                                    static_cast<QAbstractButton *>(favoriteLinkBtns_[i].data())})
      if (button)
        button->setEnabled(enabled);
}

// An empty folder gives nothing. Otherwise it tries the button's own iconN.swf, then
// background.swf, then gives an empty string.
QString DialController::favouriteIconFile(const QString &folder, int icon) {
  if (folder.isEmpty())
    return {};
  const QString own = QStringLiteral("%1/vuzira/images/icon%2.swf").arg(folder).arg(icon);
  if (QFileInfo(own).isFile())
    return own;
  const QString background = QStringLiteral("%1/vuzira/images/background.swf").arg(folder);
  return QFileInfo(background).isFile() ? background : QString();
}

void DialController::loadFavouriteBtnWebKitViews() {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!config)
    return;
  const QString folder = config->configFilePathOfKey(kCMModemListPath);
  for (int i = 0; i < 6; ++i) {
    // Only buttons that already have a web view get content; icons are numbered 1 to 6.
    if (!webViewOfFavouiteBtnForIcon_[i])
      continue;
    const QString file = favouriteIconFile(folder, i + 1);
    if (!file.isEmpty())
      LoadFlash(file, webViewOfFavouiteBtnForIcon_[i]);
  }
}

// ---- operator addresses ----

void DialController::openServerURLWithEncodedIMSIAndIMEI() {
  ConfigService *config = ConfigService::sharedConfigService();
  MainWindowNeighbour *main = Neighbourhood::mainWindow();
  // Every one of the config switch, the skin manager and the main window is needed, or nothing
  // opens.
  if (!config || !config->isOpenBlowFishEncryptServiceURL() || !qelSkinManager || !main)
    return;
  main->tbimainURLEncipherActionExt(
      FrameworkLinks::controllerByKey(qelSkinManager, QStringLiteral("btnMainMyAccount")));
}

void DialController::openWindURL(QObject *) {
  // A missing openURLStr gives an empty string to openSafari.
  openSafari(moduleValue(settingDict(), kInternet, QStringLiteral("openURLStr")).toString());
}

void DialController::openRuzoruURL(QObject *) {
  // Opens the operator address built for the root path.
  openSafari(OperatorAddress::url(QStringLiteral("/")));
}
