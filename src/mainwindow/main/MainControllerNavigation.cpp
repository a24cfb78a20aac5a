// Where the main window's buttons, drawer entries, matrices and menu items lead: the tabs, the
// settings pages, the USSD windows and the operator's own windows; the drawer's button.
#include "ButtonMatrix.h"
#include "CocoaExt.h"
#include "ConfigService.h"
#include "FrameworkLinks.h"
#include "MainController.h"
#include "MessagesNeighbour.h"
#include "NSButtonExt.h"
#include "Neighbourhood.h"
#include "QELUIManager.h"
#include "SettingsNeighbour.h"
#include "Sheet.h"
#include "WordGlobe.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Takes the first non-empty of these: the NSButtonExt item identifier, the "itemIdentifier"
// property, the object name. A null sender gives an empty string.
QString identifierOf(QObject *sender) {
  if (auto *button = qobject_cast<NSButtonExt *>(sender); button && !button->itemIdentifier().isEmpty())
    return button->itemIdentifier();
  if (!sender)
    return {};
  const QString property = sender->property("itemIdentifier").toString();
  return property.isEmpty() ? sender->objectName() : property;
}

// Brings the main window back when a records or settings window is closed by the window
// manager: otherwise the program would be left without a visible window.
class AuxiliaryWindowWatcher : public QObject {
public:
  // Parented to the watched window, so it is deleted with that window. The controller is held
  // through a QPointer, so events that arrive after the controller is gone are passed on
  // untouched.
  AuxiliaryWindowWatcher(MainController *main, QWidget *window) : QObject(window), main_(main) {}

protected:
  // A close brings the main window back, and a hide gives the hosted page back to the main tab
  // view. Returning false lets the window handle every event as usual, so the close itself still
  // happens.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Close && main_)
      main_->closeAllWindow(watched);
    else if (event->type() == QEvent::Hide && main_)
      main_->returnHostedPage(qobject_cast<QWidget *>(watched));
    return false;
  }

private:
  QPointer<MainController> main_;
};

} // namespace

// ---- tabs ----

void MainController::gotoSetting(QObject *) {
  // Settings, phonebook, internet and SMS also restyle the bar for their page; the dial record,
  // call and USSD actions below only switch the tab.
  notifyChangeTabViewItem(QStringLiteral("Setting"));
  updateControllersForBarVavav(QStringLiteral("Setting"));
}

void MainController::gotoPhonebook(QObject *) {
  notifyChangeTabViewItem(QStringLiteral("Phonebook"));
  updateControllersForBarVavav(QStringLiteral("Phonebook"));
}

void MainController::gotoInternet(QObject *) {
  notifyChangeTabViewItem(QStringLiteral("Internet"));
  updateControllersForBarVavav(QStringLiteral("Internet"));
}

void MainController::gotoSMS(QObject *) {
  notifyChangeTabViewItem(QStringLiteral("SMS"));
  updateControllersForBarVavav(QStringLiteral("SMS"));
}

void MainController::gotoDialRecord(QObject *) {
  notifyChangeTabViewItem(QStringLiteral("DialRecord"));
}

void MainController::gotoCall(QObject *) {
  notifyChangeTabViewItem(QStringLiteral("Call"));
}

void MainController::gotoUSSD(QObject *) {
  notifyChangeTabViewItem(QStringLiteral("USSD1"));
}

void MainController::askAccountBalance(QObject *) {
  // Without a USSD1 page, nothing is switched or sent.
  if (!hasPage(QStringLiteral("USSD1")))
    return;
  notifyChangeTabViewItem(QStringLiteral("USSD1"));
  // The page sends its first service code, the balance's, when asked; a configuration that sends
  // it on every entry has already asked.
  if (!ConfigService::readBool(QStringLiteral("USSD"), QStringLiteral("SendCmdWhenEnterUssd")))
    notificationCenter->postNotificationName(QStringLiteral("SendCmdWhenEnterUssd"), nullptr, {});
}

void MainController::selectToolbarButtonOfPage(const QString &identifier) {
  // Group IDs of the buttons scanned before a match are collected once each. Example: buttons for
  // SMS and Internet in group g1 and one in g2, asked for "Call": there is no match, so "g1" and
  // "g2" are each posted once.
  QStringList groups;
  for (const QPointer<QWidget> &widget : std::as_const(toolbarButtons_)) {
    auto *button = qobject_cast<NSFlickerButton *>(widget.data());
    if (!button || button->groupID().isEmpty())
      continue;
    // The page's own button is lit through its group, and the scan stops there.
    if (button->itemIdentifier() == identifier) {
      button->setGroupButtonChange();
      return;
    }
    if (!groups.contains(button->groupID()))
      groups << button->groupID();
  }
  // A page without a button of its own: no button stays lit for the page before.
  for (const QString &group : std::as_const(groups))
    notificationCenter->postNotificationName(group, nullptr);
}

void MainController::followShownPageOnToolbar() {
  // The shown page's "itemIdentifier" property picks the button; without a tab view nothing
  // happens.
  if (QWidget *page = tabviewMain ? tabviewMain->currentWidget() : nullptr)
    selectToolbarButtonOfPage(page->property("itemIdentifier").toString());
}

// ---- settings pages ----

QString MainController::settingsPageOfRow(int row) {
  // The row is an index into this list: row 3 gives "Sounds" and row 6 gives "Update settings".
  // Rows outside 0..6 give an empty name, which selectModule ignores.
  static const char *const pages[] = {"Connection", "Selection", "Preference",     "Sounds",
                                      "Security",   "System",    "Update settings"};
  if (row < 0 || row >= int(std::size(pages)))
    return {};
  return QLatin1String(pages[row]);
}

void MainController::selectModule(QObject *sender) {
  // The row is the ButtonMatrix's selected index, else the sender's "selectedRow" property, else
  // -1, which selects nothing.
  int row = -1;
  if (auto *matrix = qobject_cast<ButtonMatrix *>(sender))
    row = matrix->selectedIndex();
  else if (sender)
    row = sender->property("selectedRow").isValid() ? sender->property("selectedRow").toInt() : -1;
  const QString page = settingsPageOfRow(row);
  if (!page.isEmpty())
    selectTabViewbyIdentifier(page);
}

QString MainController::settingsPageOfSubject(const QString &subject) {
  // The matrix rows name subjects; this program's settings window files them under these pages.
  static const QHash<QString, QString> pages = {{QStringLiteral("Connection"), QStringLiteral("Connect")},
                                                {QStringLiteral("Selection"), QStringLiteral("Network")},
                                                {QStringLiteral("Preference"), QStringLiteral("System")},
                                                {QStringLiteral("Sounds"), QStringLiteral("Alert")},
                                                {QStringLiteral("Update settings"), QStringLiteral("OnlineUpdate")}};
  // A subject not in the table is its own page: "Security" stays "Security", while "Sounds"
  // becomes "Alert".
  return pages.value(subject, subject);
}

void MainController::selectTabViewbyIdentifier(const QString &identifier) {
  QString page = identifier;
  // The identifier is first tried as a settings tab and is mapped only if it is not one. If
  // neither name is a tab, nothing changes.
  if (NSTabViewExt::tabViewItemOfIdentifier(tabviewSetting, page) < 0)
    page = settingsPageOfSubject(identifier);
  const int index = NSTabViewExt::tabViewItemOfIdentifier(tabviewSetting, page);
  if (index < 0)
    return;
  // Through the settings window when there is one, so that its list and title follow.
  SettingsNeighbour *settings = Neighbourhood::settings();
  // Falls back to switching the settings tab directly when there is no settings window or it does
  // not open the page.
  if (!settings || !settings->openSettingPage(page))
    tabviewSetting->setCurrentIndex(index);
  // The title is worded from the identifier as given, not from the mapped page name.
  if (labelSettingTitle_)
    labelSettingTitle_->setText(Map_Name_Item_of_IndexString(identifier));
}

// ---- USSD windows ----

void MainController::toolbarCallUssdSheetWnd(QObject *sender) {
  const QString identifier = identifierOf(sender);
  // USSD3 and USSD4 become tags 1 and 2, the same tags that the refill and balance actions send.
  // Any other identifier is sent as its string.
  QVariant tag = identifier;
  if (identifier == QLatin1String("USSD3"))
    tag = 1;
  else if (identifier == QLatin1String("USSD4"))
    tag = 2;
  notificationCenter->postNotificationName(
      QStringLiteral("notifyPopupSheetUssdWndPlugin"), nullptr,
      {{QStringLiteral("ussdPopWndTag"), tag},
       {QStringLiteral("hostMainWnd"), QVariant::fromValue<QObject *>(mainWindow)}});
}

void MainController::popUpUssdSeetWithTag(int tag) {
  notificationCenter->postNotificationName(
      QStringLiteral("notifyPopupSheetUssdWndPlugin"), nullptr,
      {{QStringLiteral("ussdPopWndTag"), tag},
       {QStringLiteral("hostMainWnd"), QVariant::fromValue<QObject *>(mainWindow)}});
}

void MainController::popUpRefillSheet(QObject *) {
  popUpUssdSeetWithTag(1);
}

void MainController::popUpCheckBalanceSheet(QObject *) {
  popUpUssdSeetWithTag(2);
}

void MainController::openUSSDWndVovudiTopup(QObject *) {
  // These three actions post the same notification and differ only in the "Action" value.
  notificationCenter->postNotificationName(QStringLiteral("USSDBundleMessage"), nullptr,
                                           {{QStringLiteral("Action"), QStringLiteral("TopUp")}});
}

void MainController::openUSSDWndVovudiCheckbalance(QObject *) {
  notificationCenter->postNotificationName(QStringLiteral("USSDBundleMessage"), nullptr,
                                           {{QStringLiteral("Action"), QStringLiteral("CheckBalance")}});
}

void MainController::openUSSDWndVovudiBuybundles(QObject *) {
  notificationCenter->postNotificationName(QStringLiteral("USSDBundleMessage"), nullptr,
                                           {{QStringLiteral("Action"), QStringLiteral("BuyBundle")}});
}

// ---- windows ----

void MainController::openWndVovudiQuickTips(QObject *) {
  QWidget *window = wndVovudiQuickTips_;
  if (!window)
    return;
  // Centred on the available area of the window's screen, or of the primary screen. Example: a
  // 400x300 frame on an area at 0,0 of 1920x1040 is moved to 760,370.
  if (const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
  window->show();
  window->raise();
  window->activateWindow();
}

void MainController::showSupportWindowForZudovid(QObject *) {
  // Unlike the quick tips window, this window and the USSD guide window are shown without being
  // centred.
  if (!wndSupportForZudovid_)
    return;
  wndSupportForZudovid_->show();
  wndSupportForZudovid_->raise();
  wndSupportForZudovid_->activateWindow();
}

void MainController::showUSSDGuideWindowForZudovid(QObject *) {
  if (!wndUSSDGuideForZudovid_)
    return;
  wndUSSDGuideForZudovid_->show();
  wndUSSDGuideForZudovid_->raise();
  wndUSSDGuideForZudovid_->activateWindow();
}

void MainController::setAuxiliaryWindow(const QString &identifier, QWidget *window, const QString &page) {
  if (!window)
    return;
  // The identifier and page stay on the window for returnHostedPage and
  // showDialRecordAndSettingWindow. The window itself is kept as a dynamic property named
  // "auxiliary" plus the identifier, for example "auxiliaryDialRecord", which auxiliaryWindow
  // reads back.
  window->setProperty("auxiliaryIdentifier", identifier);
  window->setProperty("hostedPage", page);
  window->installEventFilter(new AuxiliaryWindowWatcher(this, window));
  setProperty(("auxiliary" + identifier).toLatin1().constData(), QVariant::fromValue<QObject *>(window));
}

QWidget *MainController::auxiliaryWindow(const QString &identifier) const {
  // Null when no window was set for the identifier or the stored object is not a widget.
  return qobject_cast<QWidget *>(property(("auxiliary" + identifier).toLatin1().constData()).value<QObject *>());
}

void MainController::buildAuxiliaryWindows() {
  // The window shows the page the main window has as a tab; the tab stays the page's home, so a
  // skin without these windows keeps the pages where they were.
  static const char *const windows[][3] = {{"DialRecord", "wndOfdialRecord", "DialRecord"},
                                           {"Settings", "wndOfSetting", "Setting"}};
  // Each row holds the auxiliary identifier, the skin key and the main tab page. A window is made
  // only when the skin has the key and none exists yet, so a second call adds nothing.
  for (const auto &w : windows) {
    const QString key = QLatin1String(w[1]);
    if (!qelSkinManager || !qelSkinManager->skinInfo().contains(key) || auxiliaryWindow(QLatin1String(w[0])))
      continue;
    // A top-level window that is still a child of the main window, so it is deleted with the main
    // window.
    auto *window = new QWidget(mainWindow, Qt::Window);
    window->setObjectName(key);
    window->setWindowTitle(tabTitle(QLatin1String(w[2])));
    // The empty layout is needed: showDialRecordAndSettingWindow moves the page in only when the
    // window has a layout.
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Starts at the main window's size, or at 640x480 when there is no main window.
    window->resize(mainWindow ? mainWindow->size() : QSize(640, 480));
    setAuxiliaryWindow(QLatin1String(w[0]), window, QLatin1String(w[2]));
  }

  const struct {
    QPointer<QWidget> *outlet;
    const char *name;
    const char *titleKey;
    const char *textKey;
  } plain[] = {{&wndVovudiQuickTips_, "wndVovudiQuickTips", "Quick Tips", "QuickTipsMessage"},
               {&wndSupportForZudovid_, "wndSupportForZudovid", "Support", "Support Message"},
               {&wndUSSDGuideForZudovid_, "wndUSSDGuideForZudovid", "USSD Guide", "USSD Guide Message"}};
  for (const auto &p : plain) {
    // Each outlet is filled once; an outlet that already holds a window keeps it.
    if (*p.outlet)
      continue;
    auto *window = new QDialog(mainWindow);
    window->setObjectName(QLatin1String(p.name));
    window->setWindowTitle(Map_Name_Item_of_IndexString(QLatin1String(p.titleKey)));
    auto *text = new QLabel(Map_Name_Item_of_IndexString(QLatin1String(p.textKey)), window);
    text->setObjectName(QLatin1String(p.name) + QStringLiteral("Text"));
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    auto *ok = new QPushButton(Map_Name_Item_of_IndexString(QStringLiteral("OK")), window);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // OK only hides the dialog, so the same dialog is shown again next time.
    connect(ok, &QPushButton::clicked, window, &QWidget::hide);
    Sheet::growsToText(window);
    *p.outlet = window;
  }
}

void MainController::returnHostedPage(QWidget *window) {
  // A miniaturised window is hidden but still shown: it keeps its page.
  if (!window || window->isVisible() || !tabviewMain)
    return;
  auto *page = qobject_cast<QWidget *>(window->property("hostedWidget").value<QObject *>());
  if (!page)
    return;
  // The property is cleared before the page is reinserted, so a second hide finds no page and
  // cannot insert it twice.
  window->setProperty("hostedWidget", QVariant());
  const int index = window->property("hostedIndex").toInt();
  // The stored index is clamped to the current tab count: index 5 with 3 tabs left inserts at 3,
  // the end.
  tabviewMain->insertTab(qBound(0, index, tabviewMain->count()), page, window->property("hostedTitle").toString());
}

void MainController::showDialRecordAndSettingWindow(QObject *sender) {
  const QString identifier = identifierOf(sender);
  // Only these two identifiers have windows; any other sender is ignored.
  if (identifier != QLatin1String("DialRecord") && identifier != QLatin1String("Settings"))
    return;
  QWidget *window = auxiliaryWindow(identifier);
  if (!window)
    return;
  // The window holds its page while it is shown (returnHostedPage gives it back).
  const QString pageIdentifier = window->property("hostedPage").toString();
  const int index = NSTabViewExt::tabViewItemOfIdentifier(tabviewMain, pageIdentifier);
  // The index, title and widget are recorded so that returnHostedPage can put the tab back.
  // removeTab does not delete the page, which then lives in the window's layout.
  if (index >= 0 && window->layout()) {
    QWidget *page = tabviewMain->widget(index);
    window->setProperty("hostedIndex", index);
    window->setProperty("hostedTitle", tabviewMain->tabText(index));
    window->setProperty("hostedWidget", QVariant::fromValue<QObject *>(page));
    tabviewMain->removeTab(index);
    window->layout()->addWidget(page);
    page->show();
  }
  // Placed where a new message window of its size would come out: over the main window.
  QRect frame(QPoint(), window->size());
  auto *sms = Neighbourhood::messages();
  // The message controller may place the window. Only when it does not, or when it is absent, is
  // the window centred over the main window.
  if (!(sms && sms->setNewWindPlaceBasesWndMainPlace(window)) && mainWindow) {
    frame.moveCenter(mainWindow->frameGeometry().center());
    window->move(frame.topLeft());
  }
  // Set before show(), because changing window flags hides a window that is shown.
  window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  window->show();
  window->raise();
  window->activateWindow();
  // The main window stays hidden while this window is open; closing this window brings it back
  // through the watcher.
  if (mainWindow)
    mainWindow->hide();
}

void MainController::closeAllWindow(QObject *sender) {
  auto *widget = qobject_cast<QWidget *>(sender);
  // Hides the top-level window that holds the sender, unless that is the main window. For a
  // watched auxiliary window, this is the window itself.
  if (QWidget *window = widget ? widget->window() : nullptr; window && window != mainWindow)
    window->hide();
  if (mainWindow) {
    mainWindow->show();
    mainWindow->raise();
    mainWindow->activateWindow();
  }
}

// ---- drawer ----

void MainController::changeDrawerState(QObject *) {
  if (!drawerMain)
    return;
  switch (drawerMain->state()) {
  case DrawerPanel::ClosedState:
    drawerMain->open(); // the button's image follows (openChanged)
    break;
  case DrawerPanel::OpenState:
    drawerMain->close();
    break;
  default: // a slide under way is left to end
    break;
  }
}

void MainController::loadDrawerLinkWnd(QObject *) {
  if (!drawerLink_)
    return;
  // Toggles the link drawer the same way; a drawer in mid-slide is left alone.
  if (drawerLink_->state() == DrawerPanel::ClosedState)
    drawerLink_->open();
  else if (drawerLink_->state() == DrawerPanel::OpenState)
    drawerLink_->close();
}

void MainController::updateControllersForBarVavav(const QString &identifier) {
  // Does nothing unless a skin manager exists and the UI config's "BraVavavUI" flag is set.
  if (!qelSkinManager || !uiConfigDict().value(QStringLiteral("BraVavavUI")).toBool())
    return;
  // Only the Internet page uses the "Main" images; every other identifier, for example "SMS", uses
  // "Other".
  const QString layout = identifier == QLatin1String("Internet") ? QStringLiteral("Main") : QStringLiteral("Other");
  updateDrawerOffsetByWindow(layout);
  updateDynamicItemsByModule(identifier);
  FrameworkLinks::setImageForKey(qelSkinManager, QStringLiteral("wndMainTabview"), layout, true);
  FrameworkLinks::setImageForKey(qelSkinManager, QStringLiteral("labelBroadCast"), layout, true);
  // The drawer's offsets take effect when it opens: a closed drawer is opened and closed again.
  const bool wasClosed = drawerMain && drawerMain->state() == DrawerPanel::ClosedState;
  if (wasClosed)
    drawerMain->open();
  changeDrawerBtnStyleForBraVavav(identifier);
  if (wasClosed)
    drawerMain->close();
}

void MainController::updateUIForBraVavav(const QString &tabIdentifier) {
  // Does the same work as updateControllersForBarVavav under another name.
  updateControllersForBarVavav(tabIdentifier);
}

void MainController::changeDrawerBtnStyleForBraVavav(const QString &identifier) {
  static const char *const tabs[][2] = {
      {"btnInternet", "Internet"}, {"btnSMS", "SMS"}, {"btnPhonebook", "Phonebook"}, {"btnSetting", "Setting"}};
  // The button of the given tab gets its "In" image and the other three get "Out". An identifier
  // that is not one of the four leaves all four buttons "Out".
  for (const auto &tab : tabs)
    FrameworkLinks::setImageForKey(qelSkinManager, QLatin1String(tab[0]),
                                   identifier == QLatin1String(tab[1]) ? QStringLiteral("In") : QStringLiteral("Out"),
                                   true);
}
