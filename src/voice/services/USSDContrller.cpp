/*
 * Hosts the "USSDBundle" plug-in in the three USSD tabs, or defers to a delegate handed over from
 * another page and leaves a note in its place. It encodes the plug-in's requests into records for
 * the modem and turns the backend's answers, failure reasons and the network's replies into
 * dictionaries for the plug-in. It also updates the pop-up window and the time-out notice. The
 * controller keeps state between calls: an action-failure package stores a reason that only the
 * next request answer uses, and the send type stored by the last successful request shapes that
 * answer. setBundleDelegate must run before loadBundle for a handover to change what the pages
 * show.
 */
#include "USSDContrller.h"

#include "ActionFailureLayout.h"
#include "CallNeighbours.h"
#include "CocoaExt.h"
#include "ComingWindow.h"
#include "ConfigService.h"
#include "MessagesNeighbour.h"
#include "Neighbourhood.h"
#include "PlugInBesidePage.h"
#include "PlugInCalls.h"
#include "PlugInInterface.h"
#include "SmsCodecSettings.h"
#include "UIMsg.h"
#include "WordGlobe.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

// Set by the constructor; a later instance replaces it, and the destructor clears it only while it
// still points at the dying instance.
USSDContrller *g_USSDController = nullptr;

namespace {

// The USSD tabs behind the device lock (asker 3); the unlock opens the first.
const LockedTab kLockedTab{3, QStringLiteral("USSD1"), QStringLiteral("DeviceLockUSSDFunction")};

// A function-local static exists on first use whatever the order of static initialization; it
// stays empty until a test installs an observer, and sendMessage checks for that.
USSDContrller::RequestObserver &requestObserver() {
  static USSDContrller::RequestObserver observer;
  return observer;
}

} // namespace

USSDContrller::USSDContrller(QObject *parent) : QELUIController(parent) {
  setObjectName(QStringLiteral("USSDContrller"));
  g_USSDController = this;
}

// The QPointers are null if the windows are already gone, and deleting null does nothing.
USSDContrller::~USSDContrller() {
  if (g_USSDController == this)
    g_USSDController = nullptr;
  delete popUpUssdWnd;
  delete wndUssdTimeOutPopup_;
}

void USSDContrller::setRequestObserver(RequestObserver observer) {
  requestObserver() = std::move(observer);
}

// Read from the configuration on every call, so a changed encoding setting applies to the next
// request or reply.
bool USSDContrller::gsm7() const {
  return ConfigService::sharedConfigService()->checkIfUSSDEncodeAndDecodeTypeIsGSM7();
}

// ---- hooks ----

void USSDContrller::initializeSkin() {
  // The windows must exist before the pop-up can be registered with the skin; without a skin
  // manager or a built window the registration is skipped.
  buildWindows();
  if (qelSkinManager && popUpUssdWnd)
    registerController(popUpUssdWnd, QStringLiteral("wndPopupUSSD"), nullptr);
}

void USSDContrller::initializeNibResources() {
  loadBundle();
}

// Two USSD minors (the request's answer and the network's reply) and the backend's action-failure
// package, each mapped to its handler by selector name.
void USSDContrller::registerMessages() {
  static constexpr PackageHandler kPackages[] = {
      {UssdRecord::kMajor, UssdRecord::kRequestMinor, "dealWithMsgOfRequest:"},
      {UssdRecord::kMajor, UssdRecord::kReplyMinor, "dealWithMsgOfFeedBack:"},
      {ActionFailureLayout::kMajor, ActionFailureLayout::kMinor, "dealWithMsgOfActionFailure:"},
  };
  registerPackages(kPackages);
  registerNotification(deviceFunctionNotficationTable);
  registerNotification(USSDObServerTable);
}

void USSDContrller::initializeController() {
  // The plug-in initializes its combo box only when the USSD section of the configuration asks for
  // it.
  if (ConfigService::readBool(QStringLiteral("USSD"), QStringLiteral("hasCombox")))
    callPlugIn(m_bundleDelegate.data(), "selectComboxInit");
  registerUIControllerMessages();
}

void USSDContrller::registerUIControllerMessages() {
  notificationCenter->addObserver(this, QByteArray("ussdModelClicked:"),
                                  QString::fromLatin1(kNotifyPopupSheetUssdWndPlugin));
  notificationCenter->addObserver(this, QByteArray("openPopUpUssdWnd:"), QString::fromLatin1(kOpenPopUpUssdWnd));
  notificationCenter->addObserver(this, QByteArray("resetDefaultUssdWithImsi:"), QString::fromLatin1(kImsiMatchUssd));
  notificationCenter->addObserver(this, QByteArray("readSMS:"), QString::fromLatin1(kPassRechargeSMS));
}

// The plug-in's views go into the three USSD tabs; the first through the common plug-in step, so
// that the tab keeps its place, label and selection.
void USSDContrller::loadBundle() {
  // Without the tab view no outlet is filled and no plug-in is loaded.
  if (!tabviewMain)
    return;
  // Only empty outlets are filled, from the tab with the matching identifier; a missing tab or a
  // widget of another class leaves the outlet null.
  for (auto [page, id] : {std::pair{&hostView, "USSD1"}, {&hostViewTwo, "USSD2"}, {&viewHostThree_, "USSD3"}}) {
    if (*page)
      continue;
    const int index = NSTabViewExt::tabViewItemOfIdentifier(tabviewMain, QLatin1String(id));
    *page = index >= 0 ? qobject_cast<ServiceHostPage *>(tabviewMain->widget(index)) : nullptr;
  }
  // The handover path: each page only gets a footer note, and the handed-over delegate still
  // receives the wording refresh and the bundle notifications.
  if (handedOver_ && m_bundleDelegate) {
    // The pages run inside the plug-in handed over: the USSD tabs load no plug-in of their own
    // (its requests' answers would go elsewhere), and say where the pages are, with the way there.
    for (ServiceHostPage *page : {hostView.data(), hostViewTwo.data(), viewHostThree_.data()}) {
      if (!page)
        continue;
      auto *note = new QWidget;
      note->setObjectName(QStringLiteral("UssdInSettingsNote"));
      auto *layout = new QVBoxLayout(note);
      auto *text = new QLabel(note);
      text->setObjectName(QStringLiteral("UssdInSettingsText"));
      text->setProperty("wordingKey", QStringLiteral("USSD_InSettings"));
      text->setWordWrap(true);
      layout->addWidget(text);
      auto *open = new QPushButton(note);
      open->setObjectName(QStringLiteral("btnUssdOpenSettings"));
      open->setProperty("wordingKey", QStringLiteral("USSD_OpenSettings"));
      connect(open, &QPushButton::clicked, this, [this] { notifyChangeTabViewItem(QStringLiteral("Setting")); });
      layout->addWidget(open, 0, Qt::AlignLeft);
      layout->addStretch(1);
      // setFooter deletes any earlier footer, so a repeated load leaves one note per page.
      page->setFooter(note);
    }
    initUSSDModuleNib();
    notificationCenter->addObserver(this, QByteArray("performUSSDNotification:"),
                                    QString::fromLatin1(kUSSDBundleMessage));
    return;
  }
  // If the plug-in fails to load beside "USSD1", the method returns before the notification
  // observer is added, so performUSSDNotification is never called.
  if (!hostView ||
      !loadPlugInBesidePage(*this, QStringLiteral("USSDBundle.bundle"), QStringLiteral("USSD1"), hostView.data()))
    return;
  m_bundleDelegate = bundleInstance();
  callPlugIn(m_bundleDelegate.data(), "setHostController", static_cast<QObject *>(this));
  // The second and third views are asked for by method name; no answer or a null widget leaves
  // that page without a view.
  if (hostViewTwo)
    if (auto view = askPlugIn<QWidget *>(m_bundleDelegate, "bundleViewTwo"); view && *view)
      hostViewTwo->setBundleView(*view);
  if (viewHostThree_)
    if (auto view = askPlugIn<QWidget *>(m_bundleDelegate, "bundleViewThree"); view && *view)
      viewHostThree_->setBundleView(*view);
  // The links come after the views are placed, because hasPage counts a tab only once it holds a
  // view.
  addPageLinks();
  initUSSDModuleNib();
  notificationCenter->addObserver(this, QByteArray("performUSSDNotification:"),
                                  QString::fromLatin1(kUSSDBundleMessage));
}

// The service codes, the history and the pop-up window are the plug-in's too, but only the first
// page has a toolbar item as shipped: each page links to the others and to the pop-up.
void USSDContrller::addPageLinks() {
  struct Link {
    const char *name, *wordingKey, *page; // no page: the pop-up window
  };
  // The last entry has no page and opens the pop-up window instead of switching tabs.
  static constexpr Link kLinks[] = {{"btnUssdLinkSession", "USSD_Link_Session", "USSD1"},
                                    {"btnUssdLinkServices", "USSD_Link_Services", "USSD2"},
                                    {"btnUssdLinkHistory", "USSD_Link_History", "USSD3"},
                                    {"btnUssdLinkPopUp", "USSD_Link_PopUp", nullptr}};
  const QList<QPair<ServiceHostPage *, const char *>> pages = {
      {hostView.data(), "USSD1"}, {hostViewTwo.data(), "USSD2"}, {viewHostThree_.data(), "USSD3"}};
  for (const auto &[page, id] : pages) {
    if (!page || !page->bundleView())
      continue;
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("UssdPageLinks"));
    auto *layout = new QHBoxLayout(row);
    for (const Link &link : kLinks) {
      // On "USSD2" with every page filled and the pop-up built, this loop makes three buttons:
      // Session, History and PopUp.
      if (link.page && QLatin1String(link.page) == QLatin1String(id))
        continue; // the page itself
      // Pages that were not found or got no view get no link.
      if (link.page && !hasPage(QLatin1String(link.page)))
        continue;
      if (!link.page && !popUpUssdWnd)
        continue;
      auto *button = new QPushButton(row);
      button->setObjectName(QLatin1String(link.name));
      button->setFlat(true);
      button->setProperty("wordingKey", QLatin1String(link.wordingKey));
      button->setText(Map_Name_Item_of_IndexString(QLatin1String(link.wordingKey)));
      const QString target = link.page ? QLatin1String(link.page) : QString();
      connect(button, &QPushButton::clicked, this, [this, target] {
        if (target.isEmpty())
          openPopUpUssdWnd(nullptr);
        else
          notifyChangeTabViewItem(target);
      });
      layout->addWidget(button);
    }
    layout->addStretch(1);
    page->setFooter(row);
  }
}

// handedOver_ is true only for a non-null delegate that differs from the own plug-in instance;
// passing null or the own instance clears it.
void USSDContrller::setBundleDelegate(QObject *delegate) {
  m_bundleDelegate = delegate;
  handedOver_ = delegate && delegate != bundleInstance();
}

bool USSDContrller::hasPage(const QString &identifier) const {
  // -1 when there is no tab view, so the check then fails.
  const int index = tabviewMain ? NSTabViewExt::tabViewItemOfIdentifier(tabviewMain, identifier) : -1;
  auto *page = index >= 0 ? qobject_cast<ServiceHostPage *>(tabviewMain->widget(index)) : nullptr;
  return page && page->bundleView();
}

void USSDContrller::initUSSDModuleNib() {
  // The plug-in rewords its own views first; the footers are reworded here from each control's
  // "wordingKey" property.
  callPlugIn(m_bundleDelegate.data(), "languageChanged", QVariant());
  for (ServiceHostPage *page : {hostView.data(), hostViewTwo.data(), viewHostThree_.data()})
    if (page && page->footer()) {
      for (QPushButton *button : page->footer()->findChildren<QPushButton *>())
        button->setText(Map_Name_Item_of_IndexString(button->property("wordingKey").toString()));
      // Labels without a key keep their text; buttons are retexted even when their key is empty.
      for (QLabel *label : page->footer()->findChildren<QLabel *>())
        if (const QString key = label->property("wordingKey").toString(); !key.isEmpty())
          label->setText(Map_Name_Item_of_IndexString(key));
    }
}

void USSDContrller::updateLanguages(const Notification &) {
  initUSSDModuleNib();
  wordPopupWindows();
}

// ---- requests ----

int USSDContrller::sendUSSDCommand(const QVariantMap &dict) {
  qInfo().noquote() << QStringLiteral("sendUSSDCommand");
  // An empty dictionary sends nothing and changes no state.
  if (dict.isEmpty())
    return -1;
  // Missing keys read as 0 and an empty string, and those values are still encoded.
  const int n = dict.value(QStringLiteral("FIRST_PARAMETER")).toInt();
  const int codeType = dict.value(QStringLiteral("CODE_TYPE")).toInt();
  const QString text = dict.value(QStringLiteral("CODE_STRING")).toString();
  // The record is built afresh for every request, so nothing of an earlier one travels along;
  // a text that does not fit is refused whole rather than cut.
  const QByteArray record = UssdRecord::requestData(n, codeType, text, gsm7(), currentSmsCodecSettings());
  if (record.isEmpty()) {
    qWarning() << "USSD: request text does not fit the record, not sent";
    return -1;
  }
  // The text and the send type are stored only after the record was built, so a refused text
  // leaves the previous ones in place.
  m_StrSendString = text;
  setSendType(n);
  sendMessage(record);
  return 0;
}

// Only 1 and 2 are kept; any other value leaves the previous type, which starts as 1.
void USSDContrller::setSendType(int n) {
  if (n == 1 || n == 2)
    m_nSendType = n;
}

void USSDContrller::sendMessage(const QByteArray &record) {
  // The observer sees each record before it goes out, and also when no message center exists.
  if (requestObserver())
    requestObserver()(record);
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(UssdRecord::kModule, UssdRecord::kMajor, UssdRecord::kRequestMinor, 0, 0, record);
}

// ---- answers and replies ----

void USSDContrller::dealWithMsgOfRequest(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  // A result of 0 counts as success; any other value counts as a failure.
  requestAnswered(msg.result == 0);
}

void USSDContrller::requestAnswered(bool success) {
  // exchange empties the stored reason, so it colours this answer only, and a later failure
  // without a new reason reads as a plain failure.
  const std::optional<quint32> reason = std::exchange(failureReason_, std::nullopt);
  // The alert says what to set up; the page says that the system, not the card or the network,
  // refused the request.
  const bool refused = !success && reason == ActionFailureLayout::kRefusedBySystem;
  // "BOARD_RES" is 1 or 0; "CMD_TYPE" is 0 for send type 1 and 1 for send type 2.
  QVariantMap info{{QStringLiteral("USSD_RES_CONTENTS"), false}, {QStringLiteral("BOARD_RES"), success ? 1 : 0}};
  if (m_nSendType == 1 || m_nSendType == 2)
    info.insert(QStringLiteral("CMD_TYPE"), m_nSendType == 1 ? 0 : 1);
  if (refused)
    info.insert(QStringLiteral("REFUSED_BY_SYSTEM"), true);
  callPlugIn(m_bundleDelegate.data(), "receiveUSSDResponse", info);
  // The pop-up's status changes only on failure and only while the window is visible.
  if (!success && popupUssdStatus_ && popUpUssdWnd && popUpUssdWnd->isVisible())
    popupUssdStatus_->setText(
        Map_Name_Item_of_IndexString(refused ? QStringLiteral("USSD_RefusedBySystem") : QStringLiteral("USSD_Failed")));
}

void USSDContrller::dealWithMsgOfActionFailure(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  const ActionFailureLayout::Failure failure = ActionFailureLayout::decode(msg.payload());
  // Only failures of the USSD request minor are kept; a later one overwrites an earlier one not
  // yet used.
  if (failure.major == quint32(UssdRecord::kMajor) && failure.minor == quint32(UssdRecord::kRequestMinor))
    failureReason_ = failure.reason;
}

void USSDContrller::dealWithMsgOfFeedBack(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  feedbackReceived(msg.payload());
}

void USSDContrller::feedbackReceived(const QByteArray &data) {
  m_Feedback = UssdRecord::decodeReply(data, gsm7(), currentSmsCodecSettings());
  // A non-positive coding scheme is only logged; the reply is still handled.
  if (m_Feedback.dcs <= 0)
    qInfo().noquote() << QStringLiteral("Function:ControlFeedbackFunctions      The feedback is increct!");
  // A reply that cannot be read shows as an empty text: the previous reply's text would answer
  // a question the network never asked.
  m_StrFeedbackString = m_Feedback.decoded ? m_Feedback.text : QString();
  qInfo().noquote() << QStringLiteral("m_Feedback.n=%1,codetype=%2").arg(m_Feedback.interaction).arg(m_Feedback.dcs);
  // The network answered after all: its earlier silence is no longer news.
  closeUssdTimeOutWndPopup();
  // "CODE_DECODED" lets the plug-in tell an unreadable reply from an empty one, since both carry
  // an empty "CODE_STRING".
  callPlugIn(m_bundleDelegate.data(), "receiveUSSDResponse",
             QVariantMap{{QStringLiteral("USSD_RES_CONTENTS"), true},
                         {QStringLiteral("CODE_STRING"), m_StrFeedbackString},
                         {QStringLiteral("CODE_DECODED"), m_Feedback.decoded},
                         {QStringLiteral("INTERACT_TYPE"), m_Feedback.interaction}});
  if (popupUssdReply_) {
    popupUssdReply_->setPlainText(m_StrFeedbackString);
    if (m_Feedback.decoded)
      popupUssdStatus_->clear();
    else
      popupUssdStatus_->setText(Map_Name_Item_of_IndexString(QStringLiteral("USSD_Unreadable")));
  }
  // The network asks and waits for an answer while the USSD page is out of sight: the pop-up
  // window brings the question forward (without sending anything of its own).
  if (m_Feedback.interaction == 1 && m_Feedback.decoded && !ussdPageInSight() && popUpUssdWnd) {
    // The window is reworded before it shows, so its texts follow the current language.
    wordPopupWindows();
    popupUssdStatus_->setText(Map_Name_Item_of_IndexString(QStringLiteral("USSD_ReplyNeeded")));
    // The network asks while the user may type elsewhere: the window comes as the notes do,
    // leaving his keys where he types, and waits out a dialog he is answering. Nothing is sent
    // from it but by its Send button.
    ComingWindow::of(popUpUssdWnd)->present();
  }
}

bool USSDContrller::ussdPageInSight() const {
  // With a handover the page in question is the delegate's view, wherever it lies; a delegate that
  // is not a plug-in interface counts as out of sight.
  if (handedOver_) {
    // The page that shows the plug-in handed over, wherever it lies.
    auto *plugIn = qobject_cast<QELPlugInInterface *>(m_bundleDelegate.data());
    QWidget *view = plugIn ? plugIn->bundleView() : nullptr;
    return view && view->isVisible();
  }
  if (!tabviewMain || !tabviewMain->isVisible())
    return false;
  // Only "USSD1" counts as in sight; when "USSD2" or "USSD3" is the current tab the pop-up may
  // still come.
  return tabviewMain->currentIndex() == NSTabViewExt::tabViewItemOfIdentifier(tabviewMain, QStringLiteral("USSD1"));
}

// ---- device ----

void USSDContrller::devicePlugin(const Notification &) {
  // The status numbers go to the plug-in unchanged through netcardChanged; only status 1 also acts
  // here.
  netcardChanged(2);
}

void USSDContrller::simReady(const Notification &) {
  netcardChanged(12);
}

void USSDContrller::deviceRemoved(const Notification &) {
  netcardChanged(1);
}

void USSDContrller::netcardChanged(int status) {
  // The stored status is what netCardStatus returns.
  m_nNetCardStatus = status;
  // A notice about a request to a device that has gone answers nothing.
  if (status == 1)
    closeUssdTimeOutWndPopup();
  callPlugIn(m_bundleDelegate.data(), "OnReceiveNetCardStatusChange", status);
}

// ---- tabs ----

void USSDContrller::tabViewItemWillChange(const Notification &n) {
  // The identifier of the tab about to show; a missing entry is an empty string and matches no
  // branch.
  const QString id = n.userInfo.value(QString::fromLatin1(kTabViewItemWillChange)).toString();
  const auto postSendCmd = [this] {
    notificationCenter->postNotificationName(QStringLiteral("SendCmdWhenEnterUssd"), nullptr, {});
  };
  if (id == QStringLiteral("USSD1") || id == QStringLiteral("USSD2")) {
    // The unread recharge messages go out through a notification that this controller also
    // observes (readSMS); without the messages neighbour an empty list is posted.
    if (ConfigService::sharedConfigService()->isSendUnreadRechargeSMSToUSSD()) {
      QStringList recharge;
      if (auto *sms = Neighbourhood::messages())
        recharge = sms->getUnreadRechargeSMS();
      notificationCenter->postNotificationName(QString::fromLatin1(kPassRechargeSMS), this,
                                               {{QStringLiteral("rechargeSMS"), recharge}});
    }
    updateBundleNib();
    selectAppointTabView();
    // With the buy-bundle option set, the bundle action is posted and the device-lock step for the
    // tab is skipped.
    if (ConfigService::readBool(QStringLiteral("USSD"), QStringLiteral("BuyBundleAction")))
      notificationCenter->postNotificationName(QString::fromLatin1(kUSSDBundleMessage), nullptr,
                                               {{QStringLiteral("Action"), QStringLiteral("BuyBundle")}});
    else
      kLockedTab.entering(*this);
    // Entering "USSD1" or "USSD2" and entering "USSD3" each depend on their own configuration key
    // before the send-command notification is posted.
    if (ConfigService::readBool(QStringLiteral("USSD"), QStringLiteral("SendCmdWhenEnterUssd")))
      postSendCmd();
  } else if (id == QStringLiteral("USSD3")) {
    if (ConfigService::readBool(QStringLiteral("USSD"), QStringLiteral("SendActiveCmdWhenEnterUssd")))
      postSendCmd();
  }
}

void USSDContrller::updateBundleNib() {
  callPlugIn(m_bundleDelegate.data(), "initBundleNib");
}

void USSDContrller::selectAppointTabView() {
  if (ConfigService::sharedConfigService()->selectAppointUssdTabView())
    callPlugIn(m_bundleDelegate.data(), "ussdModelSelected");
}

void USSDContrller::notifyDeviceUnlockSuccess(const Notification &) {
  // Both unlock outcomes go to the locked-tab helper, which opens the first USSD tab on success.
  kLockedTab.answered(*this, true);
}

void USSDContrller::notifyDeviceUnlockFailed(const Notification &) {
  kLockedTab.answered(*this, false);
}

// ---- notifications for the plug-in ----

void USSDContrller::ussdModelClicked(const Notification &n) {
  // The pop-up tag and the main window are passed on from the notification unchanged, null if
  // absent.
  callPlugIn(m_bundleDelegate.data(), "ussdModelProc",
             QVariantMap{{QStringLiteral("USSD_CHOICE"), n.userInfo.value(QString::fromLatin1(kUssdPopWndTag))},
                         {QStringLiteral("MAIN_WINDOW"), n.userInfo.value(QString::fromLatin1(kHostMainWnd))}});
}

void USSDContrller::openPopUpUssdWnd(const Notification &) {
  // The cast picks the QObject overload, which is also what the pop-up link button calls.
  openPopUpUssdWnd(static_cast<QObject *>(nullptr));
}

void USSDContrller::resetDefaultUssdWithImsi(const Notification &n) {
  // A notification without "IMSI" passes an empty string.
  callPlugIn(m_bundleDelegate.data(), "resetDefaultUssdWithImsi", n.userInfo.value(QStringLiteral("IMSI")).toString());
}

void USSDContrller::readSMS(const Notification &n) {
  // Each valid, non-null entry is followed by a newline: "a" and "b" give "a\nb\n", and an empty
  // list gives an empty string.
  QString joined;
  for (const QVariant &sms : n.userInfo.value(QStringLiteral("rechargeSMS")).toList())
    if (sms.isValid() && !sms.isNull())
      joined += sms.toString() + QLatin1Char('\n');
  callPlugIn(m_bundleDelegate.data(), "readSMS", joined);
}

void USSDContrller::performUSSDNotification(const Notification &n) {
  // The whole userInfo goes to the plug-in, so the action name and its arguments are whatever the
  // poster put there.
  callPlugIn(m_bundleDelegate.data(), "performUSSDAction", n.userInfo);
}
