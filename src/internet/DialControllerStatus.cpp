// The connection's public status, the connect buttons' looks by status, the PS domain as the
// Internet tab sees it, and the figures of a running connection with their broadcasts.
#include "DialController.h"

#include "Bundle.h"
#include "ComingWindow.h"
#include "ConfigService.h"
#include "ConnectFigures.h"
#include "DialControllerSupport.h"
#include "DialService.h"
#include "InternetPage.h"
#include "MainWindowNeighbour.h"
#include "Neighbourhood.h"
#include "QELAlertPanel.h"
#include "QELUIManager.h"
#include "RecordFormats.h"
#include "SettingsNeighbour.h"
#include "StatisticsView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <utility>

using namespace dialsupport;

namespace {
// May return null; each caller checks it before use.
ConfigService *switches() {
  return ConfigService::sharedConfigService();
}

// Without tooltips the button keeps whatever tooltip it already had.
void setTitleAndTip(QPushButton *button, const QString &title, const QString &tipKey, bool tooltips) {
  if (!button)
    return;
  button->setText(title);
  if (tooltips)
    button->setToolTip(word(tipKey));
}

void setSimple(QPushButton *button, const QString &key) {
  if (!button)
    return;
  button->setText(word(key));
  button->setToolTip(word(key));
}
} // namespace

// ---- status ----

void DialController::setConnectStatus(int status) {
  // std::exchange returns the previous status, so questions are closed only when the link crosses
  // into or out of kConnected. true is passed when leaving that state and false when entering it.
  const int before = std::exchange(connectStatus_, status);
  // A question about the link as it was goes when the link changes under it.
  if (before == kConnected && status != kConnected)
    closeQuestionsTheLinkOutlived(true);
  else if (before != kConnected && status == kConnected)
    closeQuestionsTheLinkOutlived(false);
  // Connecting and disconnecting are only stored. The runtime value and the broadcast change only
  // on disconnected or connected.
  if (status != kDisconnected && status != kConnected)
    return;
  setRuntimeObject(status == kConnected, kRTIsConnectted);
  notificationCenter->postNotificationName(QString::fromLatin1(kConnectStatusDidChange), nullptr,
                                           {{QStringLiteral("ConnectStatus"), status}});
}

void DialController::sendConnectStatusMsg(bool start) {
  notificationCenter->postNotificationName(QString::fromLatin1(kStartConncetion), this,
                                           {{QStringLiteral("StartConnection"), start}});
}

void DialController::sendTheConnectBtnStatus(bool enabled) {
  notificationCenter->postNotificationName(QString::fromLatin1(kIsAbleToConnect), this,
                                           {{QStringLiteral("EnabledFlag"), enabled}});
}

void DialController::setIsHiddenConnectBtn(bool hidden) {
  // The hidden state is stored even when there is no button to hide.
  connectBtnHidden_ = hidden;
  if (m_ConnectButton)
    m_ConnectButton->setHidden(hidden);
}

bool DialController::isConnectBtnEnabled() const {
  return connectBtnEnabled_;
}

QString DialController::noDeviceHintKey() const {
  // The system bus comes first, then the modem service, and only then a missing device.
  if (systemBusUnreachable_)
    return QStringLiteral("Dial_SystemBusUnreachable");
  return modemServiceAbsent_ ? QStringLiteral("Dial_ModemServiceNotRunning")
                             : QStringLiteral("Dial_tfdDeviceNotDetected");
}

QString DialController::startUpHintText() const {
  // Once the network has been heard from, or the card is ready, the device has started: the
  // Status line and the status bar say the rest.
  const bool started = (psReported_ || simReady_) && !isDeviceRemoved_;
  // With no state key, or the starting-device key, the start-up text shows until the device has
  // started and is blank after. Any other key is shown as it is.
  if (stateHintKey_.isEmpty() || stateHintKey_ == QLatin1String("Init_tfdStarting Device"))
    return started ? QString() : word(QStringLiteral("Modem is in start-up process."));
  return word(stateHintKey_);
}

QString DialController::idleStatusKey() const {
  // With a removed device or no modem service the Status line is left blank.
  if (isDeviceRemoved_ || modemServiceAbsent_)
    return {}; // the hint says that there is no modem
  if (connectBtnEnabled_)
    return QStringLiteral("Idle");
  // Without a ready card the hint says what the card needs; the network's offer is beside the point.
  if (!simReady_)
    return {};
  // For example, a ready card with a network that reported no packet data gives
  // Dial_NoPacketService, unless DoNotCheckPSDomainWhileAutoConnect is on, which leaves the line
  // blank.
  if (psReported_ && !lastPSDomain_) {
    // The greyed Connect says why: the network offers no packet data now.
    const bool dontCheck = switchOn(const_cast<DialController *>(this)->settingDict(), kInternet,
                                    QStringLiteral("DoNotCheckPSDomainWhileAutoConnect"));
    return dontCheck ? QString() : QStringLiteral("Dial_NoPacketService");
  }
  // Before the network has been heard from, the hint says what the modem waits for.
  if (!psReported_)
    return {};
  return QStringLiteral("Idle");
}

bool DialController::connectOfferedAfterAnAttempt() const {
  if (isDeviceRemoved_)
    return false;
  // A network that said it has no packet data keeps Connect grey until it offers some.
  const bool dontCheck = switchOn(const_cast<DialController *>(this)->settingDict(), kInternet,
                                  QStringLiteral("DoNotCheckPSDomainWhileAutoConnect"));
  // Connect is offered while packet data is available, before any report, or when the check is
  // switched off.
  return lastPSDomain_ || !psReported_ || dontCheck;
}

// Every path that learns something of the modem ends here, as does a language switch, so the
// page never keeps words of a state the modem has left: the hint beside Connect until a
// connection could first be made, the state line some skins show, and the Status line while no
// connection is made or under way. "Idle" is left to the connection's own road (a failure's
// words stand beside an enabled Connect) unless the language changed.
void DialController::showModemState(bool reword) {
  if (tfdDisplayModemStartUpProcess_)
    tfdDisplayModemStartUpProcess_->setText(modemStartUpProcessStateChanged_ ? QString() : startUpHintText());
  ConfigService *config = switches();
  if (config && config->setModemAndSimStateStringWhenR27K()) {
    modemAndSimState_ = stateHintKey_.isEmpty() ? QString() : word(stateHintKey_);
    if (tfdModemAndSimState_)
      tfdModemAndSimState_->setText(modemAndSimState_);
  }
  // The Status line is touched only while fully disconnected with no connect pending, so
  // connection wording is never overwritten here.
  if (!m_ConnectState || connectStatus_ != kDisconnected || willConnectToInternet_)
    return;
  const QString key = idleStatusKey();
  if (key == QLatin1String("Idle") && !reword)
    return;
  m_ConnectState->setText(key.isEmpty() ? QString() : word(key));
}

void DialController::setConnectBtnEnable(bool enable) {
  // The flag is stored before setConnectBtnImage, which picks the enabled or disabled image from
  // it.
  connectBtnEnabled_ = enable;
  for (QPushButton *button : {m_ConnectButton.data(), btnConnectSimple.data(), postConnectBtn_.data()})
    if (button)
      button->setEnabled(enable);
  setDynamicControllersEnabledByKey(QStringLiteral("btnDialConnectExt"), enable);
  setConnectBtnImage();
  // The start-up hint stands until the button is first enabled, and comes back with the next
  // device.
  if (enable)
    modemStartUpProcessStateChanged_ = true;
  showModemState();
  sendTheConnectBtnStatus(enable);
  setRuntimeObject(enable, QStringLiteral("IsConnectBtnEnable"));
}

void DialController::setDialBtnWithStatus(bool connected) {
  // When connected, Connect is enabled unless the device is gone. When disconnected, it follows
  // connectOfferedAfterAnAttempt. This method never disables it.
  if (connected ? !isDeviceRemoved_ : connectOfferedAfterAnAttempt())
    setConnectBtnEnable(true);
  ConfigService *config = switches();
  const bool tooltips = config && config->displayTooltipForConnectBtn();
  const bool iconFollows = switchOn(settingDict(), QString(), QStringLiteral("IconChangeWithConnected"));
  // Tries the skin's picture first, then the bundle's. The window icon is set only when a
  // QApplication exists, not a plain QCoreApplication.
  const auto appIcon = [this](const QString &name) {
    QImage icon = qelSkinManager ? qelSkinManager->imageNamed(name + QStringLiteral(".png")) : QImage();
    if (icon.isNull())
      icon.load(Bundle::mainBundle().pathForResource(name, QStringLiteral("png")));
    if (!icon.isNull() && qobject_cast<QApplication *>(QCoreApplication::instance()))
      QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  };
  if (!connected) {
    if (iconFollows)
      appIcon(QStringLiteral("unConnectIcons"));
    if (m_ConnectState)
      m_ConnectState->setText(word(QStringLiteral("Idle")));
    setConnectStateForDidoro(false);
    const bool leftValue = config && config->changeLeftValueOfWordingForConnectBtn();
    setTitleAndTip(m_ConnectButton,
                   word(leftValue ? QStringLiteral("Internet_btnConnectTitle_Connect") : QStringLiteral("Connect")),
                   QStringLiteral("Internet_btnConnect"), tooltips);
    setSimple(btnConnectSimple, QStringLiteral("Internet_btnConnectSimple_Connect"));
    ruvozUISetConnectBtnTitle(word(QStringLiteral("Connect")));
    // The status changes after the labels have their new text, then the main window refreshes its
    // status view.
    setConnectStatus(kDisconnected);
    if (auto *main = Neighbourhood::mainWindow())
      main->freshStatusViewWhenDialStatusChanged();
    if (imageViewForConnectStatus_)
      imageViewForConnectStatus_->setObjectName(QStringLiteral("StateOfNotConnection"));
    writeDisconetNetWorkReason();
    if (switchOn(settingDict(), QString(), QStringLiteral("DisplayBackgroundWhileDisconnect")))
      displayStaticBackGroundPicAndNotDisplayWebPages();
  } else {
    if (iconFollows)
      appIcon(QStringLiteral("icon"));
    if (m_ConnectState) {
      QString text = word(QStringLiteral("Connected"));
      if (config && config->isAppingApnInfoForConnectStateWhenConnected())
        text += word(QStringLiteral(" %@")).replace(QStringLiteral("%@"), getAPNString());
      m_ConnectState->setText(text);
    }
    setConnectStateForDidoro(true);
    setTitleAndTip(m_ConnectButton, word(QStringLiteral("Disconnect")), QStringLiteral("Internet_btnDisconnect"),
                   tooltips);
    setSimple(btnConnectSimple, QStringLiteral("Internet_btnConnectSimple_Disconnect"));
    if (imageViewForConnectStatus_)
      imageViewForConnectStatus_->setObjectName(QStringLiteral("StateOfConnected"));
    ruvozUISetConnectBtnTitle(word(QStringLiteral("Disconnect")));
    setConnectStatus(kConnected);
    disconnectAfterNoSignal90s_ = false;
    appWillClose_ = false;
    if (auto *main = Neighbourhood::mainWindow())
      main->freshStatusViewWhenDialStatusChanged();
    apnCycleEnd();
    setApnCycleEnable(false);
    // A connect that succeeded resets the count, so the next drop starts from the first reconnect
    // delay.
    reconnectTimes = 0;
    doAfterConnected();
    setDisplayDisConnectingFlag(true);
    if (isRuvozSkin() && config && config->isDisplayPhoneNumberForRuvoz()) {
      setDeviceStatusStringRows(1);
      if (auto *device = Neighbourhood::deviceStatus())
        device->setRuvozUITopFrontSizeFlag(true);
      ruvozUITopFixedImage(QString(), QString(), word(QStringLiteral("Disconnect")), getPhoneNumber());
    }
  }
  // Runs after setConnectStatus because the image key depends on the new status.
  setConnectBtnImage();
  openConnectStateWindowForDidoro(false);
  startSpeedTestIfConnected();
}

// ---- PS domain ----

void DialController::setPSDomainStatus(bool ps) {
  // A manual disconnect blocks the automatic connect below only when the switch asks for it.
  const bool skip = switchOn(settingDict(), kInternet, QStringLiteral("noNeedAutoConnectIfHadManualDisconnect")) &&
                    hadDoManualDisconnect();
  const bool dontCheck = switchOn(settingDict(), kInternet, QStringLiteral("DoNotCheckPSDomainWhileAutoConnect"));
  // The old value is kept before it is overwritten so the method can tell a change from a repeat.
  const bool wasAvailable = lastPSDomain_;
  lastPSDomain_ = ps;
  psReported_ = true;
  showModemState();
  if (ps) {
    // For example, two reports of true in a row: the first enables Connect and may reconnect, but
    // the second finds the button enabled and the domain already available, so nothing more
    // happens.
    if (!isDoingConnect() && (!connectBtnEnabled_ || !wasAvailable) && !willConnectToInternet_) {
      setConnectBtnEnable(true);
      // An automatic connect starts only when the domain turns from unavailable to available, not
      // on a repeat of true.
      if (!skip && !wasAvailable && checkIsAutoConnectOnline() && Neighbourhood::settings() &&
          Neighbourhood::settings()->allowAutoConnect())
        reconnect(true);
    }
    if (connectStatus_ != kDisconnected)
      return;
    if (m_ConnectState)
      m_ConnectState->setText(word(QStringLiteral("Idle")));
    setConnectStateForDidoro(false);
    return;
  }
  // Losing the domain while idle greys Connect unless the check is off, and forgets the earlier
  // connect action in every case.
  if (connectBtnEnabled_ && connectStatus_ == kDisconnected) {
    if (!dontCheck)
      setConnectBtnEnable(false);
    setHadConnectAction(false);
    return;
  }
  if (connectBtnEnabled_ || isDoingConnect())
    return;
  // When the check is off, a disabled button comes back as long as the device is present.
  if (dontCheck && !isDeviceRemoved_)
    setConnectBtnEnable(true);
}

bool DialController::checkIsAutoConnectOnline() const {
  // With NotAutoConnectOnline on, an automatic connect needs a connect action made earlier.
  if (!switchOn(const_cast<DialController *>(this)->settingDict(), kInternet, QStringLiteral("NotAutoConnectOnline")))
    return true;
  return hadConnectAction_;
}

void DialController::connectWarningWinOKClicked(QObject *sender) {
  connectWarningsDisplayFlag_ = false;
  // The sheet runs through the question layer: its OK ends it and the checks go on from there.
  if (wndConnectWarning_ && wndConnectWarning_->isVisible()) {
    // A visible sheet is accepted, and the checks carry on from its result. Otherwise the dial is
    // scheduled here.
    wndConnectWarning_->done(QDialog::Accepted);
    return;
  }
  schedulePerformDialOption(sender, true);
}

// ---- wording and looks of the tab ----

void DialController::Init_internet_nib() {
  // Null labels are skipped, so skins that lack a field still get the others worded.
  const auto set = [](QLabel *label, const char *key) {
    if (label)
      label->setText(word(QLatin1String(key)));
  };
  set(labelInternetPrompt_, "Welcome to the connection interface for the Internet Mobile 3G");
  set(labelProfileInputPrompt_,
      "To connect, please choose from the list below the formula which corresponds to your subscription");
  set(Net_DefaultConfiguration, "Default Configuration:");
  set(Net_ProfileName, "Profile Name:");
  set(Net_TelNumber, "Telephone Number:");
  set(Net_UserName, "UserName:");
  set(Net_Password, "Password:");
  set(Net_Status, "Status:");
  set(Net_Send, "Send:");
  set(Net_Receive, "Receive:");
  set(Net_ConnectTime, "ConnectTime:");
  set(Net_IPAddress, "IPAddress:");
  set(Net_SendSpeed, "SendRate:");
  set(Net_ReceiveSpeed, "ReceiveRate:");
  set(tfdTotalData_, "Exchanged Data:");
  set(text_reachLimitsInfo, "Modem has been disconnected because you reached the set Time and Data Volume Limites");
  set(monthlyDataLabel_, "Monthly Data:");
  set(labelDiagMSISDN_, "MSISDN:");
  initConnectStatusWording();
}

void DialController::initConnectStatusWording() {
  // reword is true, so "Idle" is written again in the new language.
  showModemState(true);
  ConfigService *config = switches();
  const bool tooltips = config && config->displayTooltipForConnectBtn();
  switch (connectStatus_) {
  case kDisconnected: {
    const bool leftValue = config && config->changeLeftValueOfWordingForConnectBtn();
    setTitleAndTip(m_ConnectButton,
                   word(leftValue ? QStringLiteral("Internet_btnConnectTitle_Connect") : QStringLiteral("Connect")),
                   QStringLiteral("Internet_btnConnect"), tooltips);
    setSimple(btnConnectSimple, QStringLiteral("Internet_btnConnectSimple_Connect"));
    ruvozUISetConnectBtnTitle(word(QStringLiteral("Connect")));
    if (labelForConnectStatus_)
      labelForConnectStatus_->setText(word(QStringLiteral("Internet_Connection:")));
    break;
  }
  case kConnected:
    setTitleAndTip(m_ConnectButton, word(QStringLiteral("Disconnect")), QStringLiteral("Internet_btnDisconnect"),
                   tooltips);
    setSimple(btnConnectSimple, QStringLiteral("Internet_btnConnectSimple_Disconnect"));
    ruvozUISetConnectBtnTitle(word(QStringLiteral("Disconnect")));
    if (m_ConnectState)
      m_ConnectState->setText(word(QStringLiteral("Connected")));
    break;
  case kConnecting:
    setTitleAndTip(m_ConnectButton, word(QStringLiteral("Internet_btnConnect_Cancel")),
                   QStringLiteral("Internet_btnCancel"), tooltips);
    setSimple(btnConnectSimple, QStringLiteral("Internet_btnConnectSimple_Cancel"));
    ruvozUISetConnectBtnTitle(word(QStringLiteral("Cancel")));
    break;
  case kDisconnecting:
    setTitleAndTip(m_ConnectButton, word(QStringLiteral("Disconnect")), QStringLiteral("Internet_btnDisconnect"),
                   tooltips);
    setSimple(btnConnectSimple, QStringLiteral("Internet_btnConnectSimple_Disconnect"));
    ruvozUISetConnectBtnTitle(word(QStringLiteral("Disconnect")));
    break;
  default:
    break;
  }
  setConnectBtnImage();
}

void DialController::setConnectBtnImage() {
  if (!switchOn(settingDict(), kInternet, QStringLiteral("ConnectBtnDisplayWithImage")))
    return;
  ConfigService *config = switches();
  // When the config says so, the button's text is cleared and only the image is left.
  if (config && config->isDisplayWordingForConnectBtn() && m_ConnectButton)
    m_ConnectButton->setText(QString());
  QString key;
  switch (connectStatus_) {
  case kDisconnected:
    key = connectBtnEnabled_ ? QStringLiteral("ConnectButton_imageName")
                             : QStringLiteral("ConnectDisabledButton_imageName");
    break;
  case kConnected:
    key = QStringLiteral("DisconnectButton_imageName");
    break;
  case kConnecting:
    key = QStringLiteral("CancelButton_imageName");
    break;
  case kDisconnecting:
    key = QStringLiteral("ConnectDisabledButton_imageName");
    break;
  // Any other status sets no image.
  default:
    return;
  }
  connectButtonImageName(key);
}

void DialController::connectButtonImageName(const QString &key) {
  const QString name = moduleValue(settingDict(), kInternet, key).toString();
  if (name.isEmpty())
    return;
  // A name is a file of the resources, never a way out of them.
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QStringLiteral("..")))
    return;
  const Bundle &bundle = Bundle::mainBundle();
  const QString resources = bundle.resourcePath();
  const QString tokens = bundle.pathForResource(QStringLiteral("LanguageTokenList"), QStringLiteral("txt"));
  // The language prefix is the base name of the folder that holds LanguageTokenList.txt. For
  // example, ".../fr.lproj/LanguageTokenList.txt" gives "fr", and the file tried is "fr" joined
  // straight to the name.
  const QString language = tokens.isEmpty() ? QString() : QFileInfo(QFileInfo(tokens).path()).completeBaseName();
  QString path = QDir(resources).filePath(language + name);
  // With no language, or no such file, the plain name inside the resources is used.
  if (language.isEmpty() || !QFileInfo::exists(path))
    path = QDir(resources).filePath(name);
  const QPixmap image(path);
  if (btnConnectSimple && !image.isNull())
    btnConnectSimple->setIcon(QIcon(image));
  // A picture that does not load changes neither button and leaves the stored path as it was.
  if (image.isNull())
    return;
  connectButtonImagePath_ = path;
  if (m_ConnectButton)
    m_ConnectButton->setIcon(QIcon(image));
}

// Only acts with AutoHideConnectState on. The modem and SIM state line always takes the opposite
// visibility to the status widgets.
void DialController::setConnectStateHidden(bool hidden) {
  if (!switchOn(settingDict(), QString(), QStringLiteral("AutoHideConnectState")))
    return;
  for (QWidget *w :
       {static_cast<QWidget *>(Net_Status.data()), static_cast<QWidget *>(Net_ConnectTime.data()),
        static_cast<QWidget *>(Net_Send.data()), static_cast<QWidget *>(Net_Receive.data()),
        static_cast<QWidget *>(Net_IPAddress.data()), static_cast<QWidget *>(m_ConnectState.data()),
        static_cast<QWidget *>(m_ConnectTime.data()), static_cast<QWidget *>(labelConnectTimeSimple.data()),
        static_cast<QWidget *>(m_FluxForSend.data()), static_cast<QWidget *>(m_FluxForReceive.data()),
        static_cast<QWidget *>(m_IPAddress.data()), static_cast<QWidget *>(imageViewOfUpDataImage_.data()),
        static_cast<QWidget *>(imageViewOfDownDataImage_.data())})
    if (w)
      w->setHidden(hidden);
  setConnectStateHiddenForDidoro(hidden);
  if (tfdModemAndSimState_)
    tfdModemAndSimState_->setHidden(!hidden);
}

void DialController::setConnectStateHiddenForDidoro(bool hidden) {
  // A separate switch covers the four speed labels.
  if (!switchOn(settingDict(), kInternet, QStringLiteral("AutoHideConnectStateForDidoro")))
    return;
  for (QLabel *label : {m_SpeedForSend.data(), labelSpeedForSendSimple.data(), m_SpeedForReceive.data(),
                        labelSpeedForReceiveSimple.data()})
    if (label)
      label->setHidden(hidden);
}

// ---- figures ----

void DialController::calculateTransferSpeed(double modemSeconds) {
  // Started once on the first call and shared by every controller, so elapsed times all count from
  // that moment.
  static const QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  // When the meter does not report new figures, the speeds, labels and broadcast all stay as they
  // were.
  if (!speedMeter_.report(m_sendData, m_receiveData, clock.elapsed(), modemSeconds))
    return;
  m_sendSpeed = float(speedMeter_.sendSpeed());
  m_receiveSpeed = float(speedMeter_.receiveSpeed());
  setSpeedInfo();
  sendSpeedData(m_sendSpeed, m_receiveSpeed);
}

void DialController::setConnectTimeInfo() {
  if (connectStatus_ != kConnected)
    return;
  const ConnectFigures::Units units = ConnectFigures::Units::fromSettings();
  // The counted time is stored in statusDict_, which displayStatisticsForDisconnect reads back
  // after the link ends.
  const qint64 t = ConnectFigures::countedConnectTime(m_connecttime, units.quarterHours);
  if (units.quarterHours)
    connectTime15 = t;
  statusDict_.insert(QStringLiteral("connecttime"), t);
  const QString text = durationText(t);
  for (QLabel *label : {m_ConnectTime.data(), labelConnectTimeSimple.data(), InterUiTotalTime_.data()})
    if (label)
      label->setText(text);
  statisticsInfo_.insert(QStringLiteral("ConnectTime"), text);
}

void DialController::setTransferDataInfo() {
  if (connectStatus_ != kConnected)
    return;
  const ConnectFigures::Units units = ConnectFigures::Units::fromSettings();
  if (m_FluxForReceive)
    m_FluxForReceive->setText(ConnectFigures::formatData(m_receiveData, units));
  if (m_FluxForSend)
    m_FluxForSend->setText(ConnectFigures::formatData(m_sendData, units));
  if (m_TotalData)
    m_TotalData->setText(ConnectFigures::formatData(double(m_sendData) + double(m_receiveData), units));
  // The KB values kept here are what displayStatisticsForDisconnect later converts back for its
  // summary.
  statusDict_.insert(QStringLiteral("sendbyte"), ConnectFigures::recordKB(m_sendData));
  statusDict_.insert(QStringLiteral("receivebyte"), ConnectFigures::recordKB(m_receiveData));
  // Only the four data keys are taken from the figures; the time and speed arguments are zeros.
  const QVariantMap figures = ConnectFigures::statistics(0, m_sendData, m_receiveData, 0, 0, units);
  for (const char *key : {"UploadData", "DowloadData", "UploadDataUnitWithKB", "DowloadDataUnitWithKB"})
    statisticsInfo_.insert(QLatin1String(key), figures.value(QLatin1String(key)));
  notificationCenter->postNotificationName(
      QStringLiteral("currentReceiveDataAndSendData"), this,
      {{QStringLiteral("currentSendData"), m_sendData}, {QStringLiteral("currentReceiveData"), m_receiveData}});
}

void DialController::setSpeedInfo() {
  if (connectStatus_ != kConnected)
    return;
  const ConnectFigures::Units units = ConnectFigures::Units::fromSettings();
  const QString send = ConnectFigures::formatSpeed(m_sendSpeed, units);
  const QString receive = ConnectFigures::formatSpeed(m_receiveSpeed, units);
  for (QLabel *label : {m_SpeedForSend.data(), labelSpeedForSendSimple.data()})
    if (label)
      label->setText(send);
  for (QLabel *label : {m_SpeedForReceive.data(), labelSpeedForReceiveSimple.data()})
    if (label)
      label->setText(receive);
  feedSpeedGraphs(float(ConnectFigures::graphPoint(m_sendSpeed, units)),
                  float(ConnectFigures::graphPoint(m_receiveSpeed, units)));
  DialService::sharedDialService()->setSendSpeed(m_sendSpeed);
  statisticsInfo_.insert(QStringLiteral("UploadSpeed"), send);
  statisticsInfo_.insert(QStringLiteral("DowloadSpeed"), receive);
}

void DialController::feedSpeedGraphs(float upload, float download) {
  // The shared samples always get the point. The view is fed directly only when it does not follow
  // those samples, so a point is not drawn twice.
  SpeedSamples::shared()->add(upload, download);
  if (speedView && !speedView->followsSharedSamples())
    speedView->setSpeedPointSend(upload, download);
}

void DialController::clearSpeedGraphs() {
  SpeedSamples::shared()->clear();
  if (speedView && !speedView->followsSharedSamples())
    speedView->setUndisplay();
}

void DialController::sendStatisticsNotification() {
  // Nothing is sent while not connected or before any figures have been gathered.
  if (connectStatus_ != kConnected || statisticsInfo_.isEmpty())
    return;
  notificationCenter->postNotificationName(QStringLiteral("ConnectStatistics"), this, statisticsInfo_);
}

void DialController::sendResetStatisticsNotification() {
  notificationCenter->postNotificationName(
      QStringLiteral("ConnectStatistics"), this,
      ConnectFigures::statistics(0, 0, 0, 0, 0, ConnectFigures::Units::fromSettings()));
}

void DialController::sendSpeedData(float sendRate, float receiveRate) {
  notificationCenter->postNotificationName(QString::fromLatin1(kSendSpeedData), this,
                                           {{QStringLiteral("UpSpeed"), ConnectFigures::kbpsText(sendRate)},
                                            {QStringLiteral("DownSpeed"), ConnectFigures::kbpsText(receiveRate)}});
}

void DialController::displayStatisticsForDisconnect() {
  // Figures missing from statusDict_ come out as 0.
  const qint64 seconds = statusDict_.value(QStringLiteral("connecttime")).toLongLong();
  const double receivedKB = statusDict_.value(QStringLiteral("receivebyte")).toString().toDouble();
  const double sentKB = statusDict_.value(QStringLiteral("sendbyte")).toString().toDouble();
  if (tfdDisplayDownData_)
    tfdDisplayDownData_->setText(autoChangeKBDataToMBGBUnit(receivedKB));
  if (tfdDisplayUpData_)
    tfdDisplayUpData_->setText(autoChangeKBDataToMBGBUnit(sentKB));
  if (tfdDisplayTotalData_)
    tfdDisplayTotalData_->setText(autoChangeKBDataToMBGBUnit(receivedKB + sentKB));
  if (tfdDisplayDuration_)
    tfdDisplayDuration_->setText(durationText(seconds));
  if (wndStatisticsWin_) {
    InternetPage::wordStatisticsWindow(wndStatisticsWin_);
    // A link may end by itself (a limit, the network): the figures come as a note.
    ComingWindow::of(wndStatisticsWin_)->present();
  }
}

void DialController::closeStatisticsWin(QObject *) {
  if (wndStatisticsWin_)
    ComingWindow::of(wndStatisticsWin_)->withdraw();
}

// The value label and its caption are both hidden while the text is empty.
void DialController::setDiagMSISDNValue(const QString &text) {
  diagMSISDN_ = text;
  if (tfdDiagMSISDN_) {
    tfdDiagMSISDN_->setText(text);
    tfdDiagMSISDN_->setVisible(!text.isEmpty());
  }
  if (labelDiagMSISDN_)
    labelDiagMSISDN_->setVisible(!text.isEmpty());
}
