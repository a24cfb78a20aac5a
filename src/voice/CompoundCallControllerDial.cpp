// Dialling, answering and hanging up one call, the keypad and the number field, the backend's
// stage codes and the end of a call.
#include "CompoundCallController.h"

#include "CallPackages.h"
#include "CallRecordController.h"
#include "ConfigService.h"
#include "Platform.h"

// ---- Dial ----

void CompoundCallController::selectDialCallStyle(QObject *) {
  stopSound();
  switch (m_callStage) {
  case kIncoming:
    answerIncomingCall();
    return;
  case kHeld:
    dealDialWithCallHoldStage();
    return;
  case kTwoParties:
    dealDialWithCallHoldConnectedStage();
    return;
  case kWaiting:
    dealDialWithCallWaitStage();
    return;
  case kDialling:
    alertCallInProgress();
    return;
  case kActive:
  case kAnswering:
    // A call is up or being answered: a second dial would only confuse the modem.
    if (!supportMultipleCall()) {
      alertCallInProgress();
      return;
    }
    break;
  default:
    break;
  }
  if (m_callStage == kIdle && numberFieldText().isEmpty()) {
    // The log is where an empty Dial leads, while the toolbar offers it.
    if (!recordPageOffered()) {
      alert(QStringLiteral("Warning"), QStringLiteral("Please input a phone number!"));
      return;
    }
    notifyChangeTabViewItem(QStringLiteral("Record"));
    if (g_CallRecordController)
      g_CallRecordController->selectRecordPosition();
    return;
  }
  originateVoiceCall();
}

void CompoundCallController::answerCall(QObject *sender) {
  if (m_callStage == kIdle)
    return;
  selectDialCallStyle(sender);
}

void CompoundCallController::alertCallInProgress() {
  alertWithItemTitle(m_callStyle == 1 ? QStringLiteral("Please disconnect the videocall firstly!")
                                      : QStringLiteral("Please disconnect the voice call firstly!"));
}

void CompoundCallController::originateVoiceCall() {
  const QString number = numberFieldText();
  m_isdtmfEnabled = false;
  if (m_netCardState != 0) {
    alert(QStringLiteral("Warning"), QStringLiteral("Please wait for NetCard get online!"));
    notificationCenter->postNotificationName(QString::fromLatin1(kCallDatacardNotReady), this);
    return;
  }
  QString prompt;
  if (urgentCallNumberList.contains(number)) {
    m_isUrgentCall = true;
    setCallStage(kDialling);
    sendCommandOfVoiceCallToNumber(number);
    m_callStyle = 0;
    prompt = QStringLiteral("Status:urgent call");
  } else if (m_simCardState != 0) {
    alert(QStringLiteral("Warning"), QStringLiteral("Please wait for SIM Card get online!"));
    notificationCenter->postNotificationName(QString::fromLatin1(kCallDatacardNotReady), this);
    return;
  } else if (isUssdComand(number)) {
    return;
  } else {
    m_isUrgentCall = false;
    setCallStage(kDialling);
    sendCommandOfVoiceCallToNumber(number);
    m_callStyle = 0;
    prompt = QStringLiteral("Status:call");
  }
  m_dialNumberString = number;
  m_hasIncomingCall = false;
  addRecentSearch(number);
  spinDialPrompt(prompt);
  notifyDataServiceSwitch(false);
  setCallName(number);
  enableHangup(true);
  enableDial(false);
  setMenuItems(false, true);
  enableNumberField(false);
}

bool CompoundCallController::isUssdComand(const QString &text) {
  if (!ConfigService::readBool(QStringLiteral("Call"), QStringLiteral("SupportUssdCommand")))
    return false;
  if (!text.startsWith(QLatin1Char('*')) || !text.endsWith(QLatin1Char('#')))
    return false;
  notificationCenter->postNotificationName(QString::fromLatin1(kSendUssdComand), this,
                                           {{QString::fromLatin1(kSendUssdComand), text}});
  notifyChangeTabViewItem(QStringLiteral("USSD1"));
  setNumberField(QString());
  return true;
}

void CompoundCallController::makeCallWithPhoneNumber(const Notification &n) {
  const QVariant value = n.userInfo.value(QString::fromLatin1(kCallWithPhoneNumber));
  if (!value.isValid() || value.isNull())
    return;
  const QString number = value.toString();
  if (number.isEmpty()) {
    alert(QStringLiteral("Warning"), QStringLiteral("Please input a phone number!"));
    return;
  }
  notificationCenter->postNotificationName(QString::fromLatin1(kWillMakeCall), this);
  if (m_callStage != kIdle) {
    alertCallInProgress();
    return;
  }
  setNumberField(number);
  notifyChangeTabViewItem(QStringLiteral("Call"));
  if (wndMain) {
    wndMain->show();
    wndMain->raise();
  }
  selectDialCallStyle(nullptr);
}

void CompoundCallController::dealDialWithCallHoldStage() {
  if (supportMultipleCall()) {
    if (numberFieldText().isEmpty()) {
      alertWithItemTitle(QStringLiteral("The number should not be null!"));
      return;
    }
    originateVoiceCall();
    return;
  }
  sendCHLDCmdWithOption(2);
  setCallStage(kActive);
  enableDial(false);
  setStatus(QStringLiteral("Status:In use"));
}

void CompoundCallController::dealDialWithCallHoldConnectedStage() {
  sendCHLDCmdWithOption(2);
  setCallStage(kTwoParties);
  if (page && page->tipWindow) {
    page->tipWindow->answer->setEnabled(true);
    page->tipWindow->title->setText(word(QStringLiteral("Call holding")));
  }
  tipCallActive_ = !tipCallActive_;
  enableDial(false);
  setStatus(QStringLiteral("Status:In use"));
}

void CompoundCallController::dealDialWithCallWaitStage() {
  // The call that waits is the page's unless it is the tip's: a third caller waits beside the
  // tip's call, which the page's Answer leaves to the tip.
  if (supportMultipleCall() && !tipCallWaits()) {
    sendCHLDCmdWithOption(2);
    setCallStage(kTwoParties);
    checkCallerState();
    enableDial(false);
    setStatus(QStringLiteral("Status:In use"));
    return;
  }
  incomingCallTipAnswer(nullptr);
}

// ---- answer ----

void CompoundCallController::answerIncomingCall() {
  stopSound(kSoundIncomingCall);
  m_isdtmfEnabled = true;
  // The held call beside it is still being released: the modem answers a waiting call only once
  // it is alone on the line.
  if (releaseHeldOnList_.isEmpty())
    sendCommandOfAnswerCall();
  else
    answerAfterRelease_ = true;
  setCallStage(kAnswering);
  spinDialPrompt(QStringLiteral("Status:connect"));
  enableHangup(true);
  enableDial(false);
  enableNumberField(false);
  setMenuItems(false, true);
}

// ---- hang-up ----

void CompoundCallController::hangClicked(QObject *) {
  if (m_callStage == kIdle)
    return;
  if (supportMultipleCall()) {
    hangClickedWhenSupportMultipleCall();
    return;
  }
  hangupInSingleMode();
}

void CompoundCallController::hangupInSingleMode() {
  if ((m_callStage == kWaiting || m_callStage == kTwoParties) && supportCallWait()) {
    hangupWaitingCallFromMainPage();
    return;
  }
  enableNumberField(true);
  switch (m_callStage) {
  case kDialling:
    sendCommandOfHangupCall();
    break;
  case kActive:
  case kHeld:
  case kWaiting:
  case kTwoParties:
    stopVoiceDataSequenceGrabbing();
    sendCommandOfHangupCall();
    currentRecord_.clear();
    break;
  case kIncoming:
  case kAnswering:
    currentRecord_.clear();
    stopSound(kSoundIncomingCall);
    sendCommandOfHangupCall();
    setStatus(QStringLiteral("Status:Idle"));
    break;
  default:
    break;
  }
}

// The page's Hang up ends the page's own call, the main one. Held (the tip's call active), it is
// released with CHLD 0; active, with CHLD 1, which brings the other call in: the waiting call is
// answered, a held tip call comes back.
void CompoundCallController::hangupWaitingCallFromMainPage() {
  if (m_callStage == kWaiting && mainCallHeld_) {
    // Held beside a waiting call: CHLD 0 would refuse the waiting call, CHLD 1 would answer it
    // and CHLD 2 then 0 would connect it unasked. Only the held call goes, by its id, which the
    // modem's caller list gives; the waiting call, alone now, rings on the page until the user
    // answers it.
    releaseHeldOnList_ = m_dialNumberString;
    answerAfterRelease_ = false;
    checkCallerState();
    stopVoiceDataSequenceGrabbing();
    saveCallRecordOfMainCall();
    changeCallWindow();
    showOneCallInState(5);
    return;
  }
  const bool mainHeld = m_callStage == kTwoParties && tipCallActive_;
  sendCHLDCmdWithOption(mainHeld ? 0 : 1);
  saveCallRecordOfMainCall();
  if (connectTimeInCallTip_ == 0)
    connectTimeInCallTip_ = referenceSeconds();
  changeCallWindow();
  setCallStage(kActive);
  setStatus(QStringLiteral("Status:In use"));
}

void CompoundCallController::changeCallWindow() {
  setNumberField(phoneNumberInCallTip_);
  m_dialNumberString = phoneNumberInCallTip_;
  setCallName(phoneNumberInCallTip_);
  // Zero while the tip's call was never answered.
  m_connectTime = connectTimeInCallTip_;
  m_hasIncomingCall = hasIncomingCallInTip_;
  hasIncomingCallInTip_ = false;
  connectTimeInCallTip_ = 0;
  tipCallActive_ = false;
  tipHoldsSecondCall_ = false;
  phoneNumberInCallTip_.clear();
  enableDial(false);
  closeTipWindow();
}

// The tip window's Hang-up ends the call the tip shows: an unanswered waiting call or a held tip
// call is released with CHLD 0, an active tip call with CHLD 1 (which brings the main call back).
void CompoundCallController::incomingCallTipHangup(QObject *) {
  if (!tipHoldsSecondCall_) {
    // The page's own call, ringing or answered in the tip while the page was out of reach.
    const bool ownCall = m_callStage == kIncoming || (tipShowsPageCall_ && m_callStage != kIdle);
    closeTipWindow();
    if (ownCall)
      hangClicked(nullptr);
    return;
  }
  if (supportMultipleCall()) {
    const QVariantMap entry = tipCallerEntry();
    if (!entry.isEmpty()) {
      // Beside several callers only "1x" says which call goes: the tip's, whatever state the
      // page's Answer, a swap or a third caller left it in. The list logs it as it leaves.
      sendCHLDCmdWithOption(QStringLiteral("1%1").arg(entry.value(QStringLiteral("CallerID")).toInt()).toUInt());
      checkCallerState();
      forgetTipCall();
      return;
    }
  }
  if (tipHoldsSecondCall_ && m_callStage != kWaiting && m_callStage != kTwoParties && m_callStage != kIdle) {
    // Refused while the page's own call is not yet up: the page's call goes on as it was.
    sendCHLDCmdWithOption(0);
    saveCallRecordOfTipCall();
    closeTipWindow();
    return;
  }
  if (m_callStage != kWaiting && m_callStage != kTwoParties)
    return;
  sendCHLDCmdWithOption(m_callStage == kWaiting || !tipCallActive_ ? 0 : 1);
  saveCallRecordOfTipCall();
  showMainCallAlone();
  closeTipWindow();
}

// The tip's call is gone: the page's own call is the only one, active, or still held when it
// was held beside a waiting call.
void CompoundCallController::showMainCallAlone() {
  const bool held = m_callStage == kWaiting && mainCallHeld_;
  tipCallActive_ = false;
  enableDial(held);
  setStatus(held ? QStringLiteral("Status:Call holding") : QStringLiteral("Status:In use"));
  setCallStage(held ? kHeld : kActive);
}

void CompoundCallController::incomingCallTipAnswer(QObject *) {
  if (!tipHoldsSecondCall_ && m_callStage == kIncoming) {
    // Answered over a question or with the window away, the tip is the only place the call
    // shows: it stays, telling the call is up and offering Hang up, until the call ends.
    if (pageOutOfReach() && page && page->tipWindow) {
      CallTipWindow *tip = page->tipWindow;
      tipCloseTimer_.stop();
      tip->title->setText(word(QStringLiteral("In use")));
      tip->answer->setEnabled(false);
      tip->hangup->setEnabled(true);
      tipShowsPageCall_ = true;
    } else {
      closeTipWindow();
    }
    selectDialCallStyle(nullptr);
    return;
  }
  if (m_callStage != kWaiting && m_callStage != kTwoParties)
    return;
  sendCHLDCmdWithOption(2);
  // A tip call answered again after a swap keeps the time it first connected.
  if (connectTimeInCallTip_ == 0)
    connectTimeInCallTip_ = referenceSeconds();
  setCallStage(kTwoParties);
  tipCallActive_ = true;
  if (page && page->tipWindow) {
    page->tipWindow->answer->setEnabled(false);
    page->tipWindow->title->setText(word(QStringLiteral("In use")));
  }
  enableDial(true);
  setStatus(QStringLiteral("Status:Call holding"));
}

// ---- keypad and number field ----

void CompoundCallController::dialNumberButnClicked(QObject *sender) {
  if (!sender)
    return;
  const QString title = sender->property("text").toString();
  if (title.isEmpty())
    return;
  // During a call a key is a tone to the far end, not part of a number to dial next.
  if (m_isdtmfEnabled && m_callStage != kIdle) {
    sendCommandOfCallDTMF(title.at(0));
    return;
  }
  setNumberField(numberFieldText() + title);
  controlTextDidChange();
}

void CompoundCallController::dialNumberButnFromBundle(const Notification &n) {
  dialNumberButnClicked(n.userInfo.value(QString::fromLatin1(kCallNumberBtnDown)).value<QObject *>());
}

void CompoundCallController::backSpace(QObject *) {
  const QString text = numberFieldText();
  if (!text.isEmpty())
    setNumberField(text.left(text.size() - 1));
}

QString CompoundCallController::filterDialNumber(const QString &text) {
  return CallPackages::dialableNumber(text);
}

void CompoundCallController::controlTextDidChange() {
  const QString text = numberFieldText();
  const QString kept = filterDialNumber(text);
  if (kept != text)
    setNumberField(kept);
}

void CompoundCallController::gotoCallRecord(QObject *) {
  if (!recordPageOffered())
    return;
  notifyChangeTabViewItem(QStringLiteral("Record"));
}

// ---- stage codes of single-call mode ----

void CompoundCallController::callStageDidChange(int code) {
  switch (code) {
  case 1:
    m_callStyle = 0;
    startVoiceDataSequenceGrabbing();
    currentRecord_.clear();
    enableHangup(true);
    enableDial(false);
    setMenuItems(false, false);
    m_isdtmfEnabled = true;
    enableNumberField(false);
    notificationCenter->postNotificationName(QString::fromLatin1(kCallSuccessed), this);
    break;
  case 2:
    m_callRecordType = kRecordDialled;
    responseToCallDisconnected();
    notificationCenter->postNotificationName(QString::fromLatin1(kCallError), this);
    break;
  case 3:
    m_callRecordType = kRecordDialled;
    break;
  case 5:
    if (m_hasIncomingCall && (m_callStage == kIncoming || m_callStage == kAnswering)) {
      incomingCallEstablished();
    } else if (m_callStage != kActive && m_callStage != kWaiting && m_callStage != kTwoParties) {
      setCallStage(kActive);
      setStatus(QStringLiteral("Status:In use"));
      m_connectTime = referenceSeconds();
      scheduleTimerForCallTiming();
      enableDial(false);
      notificationCenter->postNotificationName(QString::fromLatin1(kConnectedCall), this);
      // A call that waited beside the dialled one can be answered now.
      if (tipHoldsSecondCall_)
        announceWaitingCall();
    }
    break;
  case 6:
    if (supportCallWait()) {
      checkCallerState();
    } else {
      responseToCallDisconnected();
      notificationCenter->postNotificationName(QString::fromLatin1(kHangUpCall), this);
    }
    break;
  case 7:
    if (tipHoldsSecondCall_ && m_callStage != kWaiting) {
      // The page's ringing call or the call waiting beside it ended: the modem's caller list
      // tells which, and the page then shows the one left.
      checkCallerState();
    } else if (m_callStage == kIncoming || m_callStage == kAnswering) {
      responseToCallDisconnected();
      notificationCenter->postNotificationName(QString::fromLatin1(kHangUpCall), this);
    } else if (m_callStage == kWaiting) {
      saveCallRecordOfTipCall();
      closeTipWindow();
      showMainCallAlone();
    } else if (m_callStage != kIdle) {
      // A ringing call ended that the page does not show as ringing: the modem's caller list
      // tells what is left (nothing ends the page's call).
      checkCallerState();
    }
    break;
  case 8: {
    responseToCallDisconnected();
    const Platform *platform = Platform::sharedPlatform();
    if (!platform || platform->platform() != Platform::kPlatformIcera)
      notificationCenter->postNotificationName(QString::fromLatin1(kCallFailed), this);
    break;
  }
  default:
    break;
  }
}

void CompoundCallController::incomingCallEstablished() {
  startVoiceDataSequenceGrabbing();
  stopSound(kSoundIncomingCall);
  setCallStage(kActive);
  m_callRecordType = kRecordReceived;
  m_isdtmfEnabled = true;
  m_connectTime = referenceSeconds();
  setStatus(QStringLiteral("Status:In use"));
  scheduleTimerForCallTiming();
  enableDial(false);
  notifyDataServiceSwitch(false);
  if (tipHoldsSecondCall_)
    announceWaitingCall();
}

// Every end of a call comes here: the page goes back to idle, the call is logged (single-call
// mode) and the end sheet shows how long it lasted.
void CompoundCallController::responseToCallDisconnected() {
  if (m_callStage == kIdle)
    return;
  releaseHeldOnList_.clear();
  answerAfterRelease_ = false;
  if (m_callStage == kIncoming)
    stopSound(kSoundIncomingCall);
  else
    stopVoiceDataSequenceGrabbing();
  if (m_simCardState == 0)
    notifyDataServiceSwitch(true);
  clearCallName();
  enableNumberField(true);
  enableDial(true);
  enableHangup(false);
  setMenuItems(false, false);
  // A waiting or second call ends with the line: logged before the main call, its window gone.
  if (tipHoldsSecondCall_)
    saveCallRecordOfTipCall();
  closeTipWindow();
  tipCallActive_ = false;
  qint64 duration = -1;
  if (!supportMultipleCall())
    duration = saveCallRecordOfMainCall();
  // The timer of a call that ended in any stage (held, two parties) stops with it.
  invalidateTimerForCallTiming();
  if (duration < 0)
    duration = m_connectTime > 0 ? referenceSeconds() - m_connectTime : 0;
  promptCallEndStatus(duration);
  m_connectTime = 0;
  setStatus(QStringLiteral("Status:Idle"));
  setCallStage(kIdle);
  setNumberField(QString());
}
