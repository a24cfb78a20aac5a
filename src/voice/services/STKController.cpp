/*
 * Connects the SIM toolkit tab to a plug-in loaded beside the tab's host page and to backend
 * module requests. Loading happens in initializeNibResources, and registerMessages routes the
 * backend's menu, alert, input and information packages to handlers. Those handlers accept only
 * type-0 packages, decode them and drive the plug-in's menu list and windows. User actions go back
 * as requests through one shared sender. location_ and the stored menus are kept even without a
 * plug-in, so a selection can still pick between the main menu and a sub-menu.
 */
#include "STKController.h"

#include "CallNeighbours.h"
#include "ConfigService.h"
#include "Neighbourhood.h"
#include "PlugInBesidePage.h"
#include "PlugInCalls.h"
#include "QELAlertPanel.h"
#include "SettingsNeighbour.h"
#include "TextFormats.h"
#include "UIMsg.h"
#include "WordGlobe.h"

#include <QDebug>

// Points to the most recently constructed controller; the destructor clears it only if it still
// points to that instance.
STKController *g_STKController = nullptr;

namespace {

// The toolkit tab behind the device lock (asker 5).
const LockedTab kLockedTab{5, QStringLiteral("STK"), QStringLiteral("DeviceLockSTKFunction")};

// Function-local static: every instance shares a single request sender, created on first use.
BackendRequests &requests() {
  static BackendRequests stk(StkRecords::kModule, StkRecords::kMajor);
  return stk;
}

// Kept in a function-local static so that setBundleName, called before loading, changes what
// loadBundle loads.
QString &bundleName() {
  static QString name = QStringLiteral("STKBundle.bundle");
  return name;
}

// The package of a notification when it is one the toolkit acts on (type 0).
bool packageOf(const Notification &n, QByteArray *data) {
  UIMsg msg;
  // Packages of any other type are ignored and leave *data untouched.
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 0)
    return false;
  *data = msg.payload();
  return true;
}

// The longest answer the input record carries, in UTF-16 units.
constexpr int kAnswerUnits = StkRecords::kTitleUnits;

} // namespace

STKController::STKController(QObject *parent) : QELUIController(parent) {
  setObjectName(QStringLiteral("STKController"));
  g_STKController = this;
}

STKController::~STKController() {
  if (g_STKController == this)
    g_STKController = nullptr;
}

void STKController::setBundleName(const QString &name) {
  // An empty name restores the default bundle.
  bundleName() = name.isEmpty() ? QStringLiteral("STKBundle.bundle") : name;
}

void STKController::setRequestObserver(RequestObserver observer) {
  requests().setObserver(std::move(observer));
}

// ---- hooks ----

void STKController::initializeNibResources() {
  loadBundle();
  // The plug-in's interface is set up only when a delegate is available after loading.
  if (STKPlugInInterface *p = bundleDelegate()) {
    p->setIsNewUI(true);
    p->Init_STK_nib();
    p->setMainWindow(wndMain);
  }
}

void STKController::loadBundle() {
  // Without a tab view, nothing is loaded.
  if (!tabviewMain)
    return;
  // The host page is looked up by tab identifier once and cached. A missing tab, or a widget that
  // is not a ServiceHostPage, leaves it null and loading stops.
  if (!hostView) {
    const int index = NSTabViewExt::tabViewItemOfIdentifier(tabviewMain, QStringLiteral("STK"));
    hostView = index >= 0 ? qobject_cast<ServiceHostPage *>(tabviewMain->widget(index)) : nullptr;
  }
  bool otherKind = false;
  if (!hostView || !loadPlugInBesidePage(*this, bundleName(), QStringLiteral("STK"), hostView.data(),
                                         STKPlugInInterface_iid, &otherKind)) {
    // A plug-in of another kind is refused before it starts and the tab stays empty. The notice
    // does not wait: the window and the backend start on while it is up.
    if (otherKind)
      NSBeginAlertPanelExt(QStringLiteral("Warning!"), QStringLiteral("Invalid STK plugin!"), QStringLiteral("OK"));
    return;
  }
  QObject *instance = bundleInstance();
  auto *delegate = qobject_cast<STKPlugInInterface *>(instance);
  if (!delegate)
    return;
  // The delegate and object are stored only after the cast succeeds; otherwise m_bundleDelegate
  // stays as it was.
  m_bundleDelegate = delegate;
  bundleObject_ = instance;
  delegate->setHostController(this);
}

void STKController::registerMessages() {
  using namespace StkRecords;
  // Both alert minors go to one handler, which tells them apart by minorId.
  static constexpr PackageHandler kPackages[] = {
      {kMajor, kMainMenu, "dealWithMsgOfMAINMENU:"}, {kMajor, kSubMenu, "dealWithMsgOfSUBMENU:"},
      {kMajor, kAlert, "dealWithMsgOfALERTREQ:"},    {kMajor, kAlertNoButton, "dealWithMsgOfALERTREQ:"},
      {kMajor, kInput, "dealWithMsgOfINPUTREQ:"},    {kMajor, kInformation, "dealWithMsgOfINFORMATION:"},
  };
  registerPackages(kPackages);
  registerNotification(deviceFunctionNotficationTable);
  registerNotification(STKObServerTable);
}

void STKController::updateLanguages(const Notification &) {
  if (STKPlugInInterface *p = bundleDelegate())
    p->Init_STK_nib();
}

// ---- requests ----

void STKController::send(int minor, const QByteArray &data) {
  requests().send(qelMsgCenter, minor, data);
}

void STKController::SelectClicked(int index) {
  STKPlugInInterface *p = bundleDelegate();
  // The plug-in's location is preferred and location_ is the fallback. Location 0 sends
  // kSelectMain; any other value sends kSelectSub.
  const bool main = (p ? p->getCurrentLocation() : location_) == 0;
  send(main ? StkRecords::kSelectMain : StkRecords::kSelectSub, StkRecords::encodeIndex(quint32(index)));
}

void STKController::backClicked() {
  send(StkRecords::kBack);
}

void STKController::ExitClicked() {
  send(StkRecords::kExit);
}

void STKController::AlertOKClicked() {
  send(StkRecords::kAlertOK);
  if (ConfigService::readBool(QStringLiteral("STK"), QStringLiteral("ClickedOKButtonGotoSTKView")))
    notifyChangeTabViewItem(QStringLiteral("STK"));
}

void STKController::AlertCancelClicked() {
  send(StkRecords::kAlertCancel);
}

void STKController::InputCancelClicked() {
  send(StkRecords::kInputCancel);
}

void STKController::InputOKClicked() {
  STKPlugInInterface *p = bundleDelegate();
  if (!p)
    return;
  const int minimum = p->getMinLen();
  const int maximum = p->getMaxLen();
  const QString text = p->inputTextStringValue();
  // The answer must lie within both bounds the SIM gave, and fit the record's text area.
  const int upper = maximum >= minimum && maximum > 0 ? std::min(maximum, kAnswerUnits) : kAnswerUnits;
  // The length is counted in UTF-16 units, the same unit as kAnswerUnits.
  if (text.size() < minimum || text.size() > upper) {
    NSRunAlertPanelExt(
        Map_Name_Item_of_IndexString(QStringLiteral("Warning!")),
        fillWordedFormat(Map_Name_Item_of_IndexString(QStringLiteral("Input length must be between %d and %d!")),
                         {minimum, upper}),
        Map_Name_Item_of_IndexString(QStringLiteral("OK")));
    return;
  }
  // The input window closes only after an accepted answer; a rejected one stays open for editing.
  send(StkRecords::kInputAnswer, StkRecords::encodeText(text));
  p->closeInputWindow();
}

QString STKController::getLanguageString(const QString &key) {
  return Map_Name_Item_of_IndexString(key);
}

int STKController::GetGlobalSupportLanguage() {
  if (STKPlugInInterface *p = bundleDelegate())
    p->Init_STK_nib();
  return 1;
}

// ---- backend packages ----

void STKController::dealWithMsgOfMAINMENU(const Notification &n) {
  QByteArray data;
  if (packageOf(n, &data))
    showMainMenu(data);
}

void STKController::dealWithMsgOfSUBMENU(const Notification &n) {
  QByteArray data;
  if (packageOf(n, &data))
    showSubMenu(data);
}

// Reads the package itself instead of calling packageOf, because it needs minorId to decide
// whether the button is hidden.
void STKController::dealWithMsgOfALERTREQ(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 0)
    return;
  showAlert(msg.payload(), msg.minorId == StkRecords::kAlertNoButton);
}

void STKController::dealWithMsgOfINPUTREQ(const Notification &n) {
  QByteArray data;
  if (packageOf(n, &data))
    showInput(data);
}

void STKController::dealWithMsgOfINFORMATION(const Notification &n) {
  QByteArray data;
  if (packageOf(n, &data))
    showInformation(data);
}

void STKController::fillMenu(const StkRecords::Menu &menu) {
  STKPlugInInterface *p = bundleDelegate();
  // The list is cleared before filling so one menu's items never add to another's. Callers reach
  // this only after checking the plug-in.
  p->clearMenuContextList();
  for (const QString &item : menu.items)
    p->menuContextListAddObj({{QStringLiteral("menu"), item}});
}

void STKController::closeWindows() {
  STKPlugInInterface *p = bundleDelegate();
  p->closeAlertWindow();
  p->closeInputWindow();
}

void STKController::showMainMenu(const QByteArray &data) {
  // The menu and location are stored before the plug-in check, so SelectClicked can still choose
  // main or sub without a plug-in.
  mMainMenu = StkRecords::decodeMenu(data);
  location_ = 0;
  if (ConfigService::readBool(QStringLiteral("STK"), QStringLiteral("UpdateSTKToolTipWithMainTitle")))
    notificationCenter->postNotificationName(QString::fromLatin1(kUpdateStkToolTip), this,
                                             {{QString::fromLatin1(kStkMainTitle), mMainMenu.title}});
  // The roaming-IMSI choice needs the SIM's menu, which is now known.
  if (auto *settings = Neighbourhood::settings())
    settings->setRoamingIMSISelectEnabled(true);
  STKPlugInInterface *p = bundleDelegate();
  if (!p)
    return;
  p->setCurrentLocation(0);
  p->menutitleSetStringValue(mMainMenu.title);
  fillMenu(mMainMenu);
  p->menuListReloadData();
  p->menuListDeselectAll();
  // A fresh main menu starts with no selection and all three buttons off.
  p->BackBtnSetEnabled(false);
  p->ExitBtnSetEnabled(false);
  p->SelectBtnSetEnabled(false);
  // A new main menu closes any alert or input window left open.
  closeWindows();
}

void STKController::showSubMenu(const QByteArray &data) {
  mSubMenu = StkRecords::decodeMenu(data);
  location_ = 1;
  STKPlugInInterface *p = bundleDelegate();
  if (p) {
    p->setCurrentLocation(1);
    // The sub-menu's own title: the main menu's would name a menu the user has left.
    p->menutitleSetStringValue(mSubMenu.title);
    fillMenu(mSubMenu);
  }
  // The roaming-IMSI hand-off: the settings window chose the item this sub-menu offers.
  SettingsNeighbour *settings = Neighbourhood::settings();
  // Both the settings flag and the configuration must be set. Type 0 or 1 is sent as an index
  // through SelectClicked, which sees location_ = 1 set above and so sends kSelectSub. The flag is
  // cleared for any type, so the hand-off runs once.
  if (settings && settings->roamingImsiSet() && ConfigService::sharedConfigService()->isRoamingImsiSet()) {
    const int type = settings->roamingImsiType();
    if (type == 0 || type == 1)
      SelectClicked(type);
    settings->setRoamingImsiSet(false);
  }
  // The roaming hand-off above runs even when no plug-in is loaded.
  if (!p)
    return;
  p->menuListReloadData();
  p->menuListDeselectAll();
  p->BackBtnSetEnabled(true);
  p->ExitBtnSetEnabled(true);
  p->SelectBtnSetEnabled(false);
  closeWindows();
}

void STKController::showAlert(const QByteArray &data, bool hideButton) {
  STKPlugInInterface *p = bundleDelegate();
  if (!p)
    return;
  p->alertTextSetStringValue(QString());
  p->alertTextSetStringValue(StkRecords::decodeText(data));
  p->hidePopAlertWindowBtn(hideButton);
  p->popAlertWindow();
}

void STKController::showInput(const QByteArray &data) {
  STKPlugInInterface *p = bundleDelegate();
  if (!p)
    return;
  const StkRecords::Input input = StkRecords::decodeInput(data);
  p->inputTitleSetStringValue(input.prompt);
  p->minLengthSetStringValue(
      fillWordedFormat(Map_Name_Item_of_IndexString(QStringLiteral("Min Length:%d")), {input.minimum}));
  // The bounds stored here are the ones InputOKClicked reads back to check the answer.
  p->setMinLen(input.minimum);
  p->maxLengthSetStringValue(
      fillWordedFormat(Map_Name_Item_of_IndexString(QStringLiteral("Max Length:%d")), {input.maximum}));
  p->setMaxLen(input.maximum);
  // Each request starts with an empty answer field.
  p->inputTextSetStringValue(QString());
  p->popInputWindow();
}

void STKController::showInformation(const QByteArray &data) {
  STKPlugInInterface *p = bundleDelegate();
  if (!p)
    return;
  p->setSMSRStatus(1);
  p->informationTextSetStringValue(QString());
  p->informationTextSetStringValue(StkRecords::decodeText(data));
  p->popInformationWindow();
}

// ---- device and tabs ----

void STKController::devicePlugin(const Notification &) {
  // Device arrival and SIM readiness report different statuses to netcardChanged (2 and 12).
  netcardChanged(2);
  if (STKPlugInInterface *p = bundleDelegate())
    p->STK_OnReceiveNetCardStatusChange(2);
}

void STKController::simReady(const Notification &) {
  netcardChanged(12);
}

void STKController::deviceRemoved(const Notification &) {
  STKPlugInInterface *p = bundleDelegate();
  if (!p)
    return;
  // Everything from the card is cleared: the menu list, the title, the buttons and any open
  // windows.
  p->STK_OnReceiveNetCardStatusChange(1);
  p->clearMenuContextList();
  p->menuListReloadData();
  p->menuListDeselectAll();
  p->menutitleSetStringValue(QStringLiteral(" "));
  p->SelectBtnSetEnabled(false);
  p->BackBtnSetEnabled(false);
  p->ExitBtnSetEnabled(false);
  // What the card asked or told belongs to a card that has gone.
  closeWindows();
  p->infoWindowShutDown();
}

void STKController::tabViewItemWillChange(const Notification &n) {
  // The lock check runs only on a switch to the STK tab.
  if (n.userInfo.value(QString::fromLatin1(kTabViewItemWillChange)).toString() == kLockedTab.tab)
    kLockedTab.entering(*this);
}

void STKController::notifyDeviceUnlockSuccess(const Notification &) {
  // The unlock result is forwarded to the locked tab, which decides whether to admit the user.
  kLockedTab.answered(*this, true);
}

void STKController::notifyDeviceUnlockFailed(const Notification &) {
  kLockedTab.answered(*this, false);
}
