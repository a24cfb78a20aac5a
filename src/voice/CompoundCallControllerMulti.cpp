// Caller lists: the stage, buttons and caller table of multi-call mode, hold, join and release
// of one caller, and the two-party case of single-call mode.
#include "CompoundCallController.h"

#include "CallNeighbours.h"
#include "QELAlertPanel.h"

#include <QHeaderView>

namespace {
const QString kCallerID = QStringLiteral("CallerID");
const QString kCallerName = QStringLiteral("CallerName");
const QString kPhoneNumber = QStringLiteral("PhoneNumber");
const QString kCallStyle = QStringLiteral("CallStyle");
const QString kCallState = QStringLiteral("CallState");
const QString kCallerState = QStringLiteral("CallerState");
const QString kIsOnline = QStringLiteral("IsOnline");
const QString kStartConnectTime = QStringLiteral("StartConnectTime");

int stateBit(int state) {
  return state >= 0 && state < 30 ? 1 << state : 0;
}
} // namespace

void CompoundCallController::callHold(QObject *) {
  sendCHLDCmdWithOption(2);
  checkCallerState();
}

void CompoundCallController::multipleCall(QObject *) {
  sendCHLDCmdWithOption(3);
}

void CompoundCallController::upDateCaller(const QList<CallPackages::CallerRecord> &callers) {
  for (QVariant &v : callerArray_) {
    QVariantMap entry = v.toMap();
    entry.insert(kIsOnline, false);
    v = entry;
  }
  const qint64 now = referenceSeconds();
  for (const CallPackages::CallerRecord &r : callers) {
    int index = -1;
    for (int i = 0; i < callerArray_.size(); ++i) {
      if (callerArray_.at(i).toMap().value(kCallerID).toInt() == r.id) {
        index = i;
        break;
      }
    }
    if (index >= 0) {
      QVariantMap entry = callerArray_.at(index).toMap();
      entry.insert(kIsOnline, true);
      entry.insert(kCallState, stateBit(r.state));
      entry.insert(kCallerState, r.state);
      if (r.state == 0 && entry.value(kStartConnectTime).toLongLong() == 0)
        entry.insert(kStartConnectTime, now);
      callerArray_[index] = entry;
      continue;
    }
    callerArray_ << QVariantMap{
        {kCallerID, r.id},
        {kCallerName, phonebookNameOf(r.number)},
        {kPhoneNumber, r.number},
        {kCallStyle, r.direction},
        {kCallState, stateBit(r.state)},
        {kCallerState, r.state},
        {kIsOnline, true},
        {kStartConnectTime, r.state == 0 ? now : qint64(0)},
    };
  }
  // Callers no longer in the list have ended: log them and let them go.
  for (int i = int(callerArray_.size()) - 1; i >= 0; --i) {
    const QVariantMap entry = callerArray_.at(i).toMap();
    if (!entry.value(kIsOnline).toBool()) {
      saveCallRecordWithCaller(entry);
      callerArray_.removeAt(i);
    }
  }
  applyStageFromCallers(checkDataCardCallState());
  followTipCaller();
  reloadCallerTable();
}

QVariantMap CompoundCallController::tipCallerEntry() const {
  if (!tipHoldsSecondCall_ || phoneNumberInCallTip_.isEmpty())
    return {};
  for (const QVariant &v : callerArray_) {
    const QVariantMap entry = v.toMap();
    if (entry.value(kPhoneNumber).toString() == phoneNumberInCallTip_)
      return entry;
  }
  return {};
}

bool CompoundCallController::tipCallWaits() const {
  if (!tipHoldsSecondCall_)
    return false;
  const QVariantMap entry = tipCallerEntry();
  if (entry.isEmpty())
    return connectTimeInCallTip_ == 0;
  return entry.value(kCallerState).toInt() == 5;
}

void CompoundCallController::forgetTipCall() {
  // A tip showing the page's own call stays while that call is up.
  if (!tipShowsPageCall_ || m_callStage == kIdle)
    closeTipWindow();
  tipHoldsSecondCall_ = false;
  tipCallActive_ = false;
  phoneNumberInCallTip_.clear();
  connectTimeInCallTip_ = 0;
  hasIncomingCallInTip_ = false;
}

// With several callers the page's Answer, Hold and a third caller change the tip's call too: the
// tip shows it as the modem's list gives it, and its buttons act on that call alone.
void CompoundCallController::followTipCaller() {
  if (!tipHoldsSecondCall_ || !supportMultipleCall())
    return;
  const QVariantMap entry = tipCallerEntry();
  if (entry.isEmpty()) {
    // The list logs the caller that left; the tip has nothing left to show.
    forgetTipCall();
    return;
  }
  const int state = entry.value(kCallerState).toInt();
  tipCallActive_ = state == 0;
  if (state == 0 && connectTimeInCallTip_ == 0)
    connectTimeInCallTip_ = referenceSeconds();
  if (!page || !page->tipWindow)
    return;
  CallTipWindow *tip = page->tipWindow;
  if (state == 5) {
    tip->title->setText(word(QStringLiteral("Call Waiting")));
    tip->answer->setEnabled(m_callStage == kWaiting);
  } else if (state == 0) {
    tip->title->setText(word(QStringLiteral("In use")));
    tip->answer->setEnabled(false);
  } else if (state == 1) {
    tip->title->setText(word(QStringLiteral("Call holding")));
    // Its Answer swaps two calls; beside more, which held call comes back is the caller table's.
    tip->answer->setEnabled(callerArray_.size() == 2);
  }
}

int CompoundCallController::checkDataCardCallState() const {
  int stage = 0;
  for (const QVariant &v : callerArray_)
    stage |= v.toMap().value(kCallState).toInt();
  if (stage & kWaiting)
    return kWaiting;
  if (stage & (4 | 8))
    return kDialling;
  return stage;
}

void CompoundCallController::applyStageFromCallers(int stage) {
  const int previous = m_callStage;
  setCallStage(stage);
  // After a join, a release or the end, the tip window's buttons would act on nothing.
  if (stage != kWaiting && stage != kTwoParties && stage != kIncoming)
    forgetTipCall();
  if (stage == kIdle) {
    stopVoiceDataSequenceGrabbing();
    m_isdtmfEnabled = false;
  } else if (stage != kIncoming) {
    m_callStyle = 0;
    startVoiceDataSequenceGrabbing();
    m_isdtmfEnabled = true;
  }
  if (stage == kActive && m_connectTime == 0)
    m_connectTime = referenceSeconds();
  if (previous != kIdle && stage == kIdle) {
    // The last caller left: the same end-of-call steps as a disconnect.
    stopSound(kSoundIncomingCall);
    if (m_simCardState == 0)
      notifyDataServiceSwitch(true);
    invalidateTimerForCallTiming();
    promptCallEndStatus(m_connectTime > 0 ? referenceSeconds() - m_connectTime : 0);
    m_connectTime = 0;
    setMenuItems(false, false);
  }
  setButtonState();
  if (previous != kIdle && stage == kIdle)
    notificationCenter->postNotificationName(QString::fromLatin1(kHangUpCall), this);
}

void CompoundCallController::setBtnStateWithDialBtn(bool dial, bool hangup, bool hold, bool multiple) {
  enableDial(dial);
  enableHangup(hangup);
  if (page) {
    page->hold->setEnabled(hold);
    page->multipleCall->setEnabled(multiple);
  }
  setMenuItems(dial, hangup);
}

void CompoundCallController::setButtonState() {
  const auto emptied = [this](bool fieldEnabled) {
    setNumberField(QString());
    clearCallName();
    enableNumberField(fieldEnabled);
  };
  switch (m_callStage) {
  case kIdle:
    emptied(true);
    setBtnStateWithDialBtn(true, false, false, false);
    setStatus(QStringLiteral("Status:Idle"));
    break;
  case kActive:
    emptied(false);
    setBtnStateWithDialBtn(false, true, true, false);
    if (page)
      page->hold->setText(word(QStringLiteral("Hold")));
    setStatus(QStringLiteral("Status:In use"));
    break;
  case kHeld:
    emptied(true);
    setBtnStateWithDialBtn(true, true, true, false);
    if (page)
      page->hold->setText(word(QStringLiteral("Resume")));
    setStatus(QStringLiteral("Status:Holding"));
    break;
  case kTwoParties:
    emptied(false);
    setBtnStateWithDialBtn(false, true, false, true);
    setStatus(QStringLiteral("Status:In use"));
    break;
  case kDialling:
    setBtnStateWithDialBtn(false, true, false, false);
    setStatus(QStringLiteral("Status:call"));
    break;
  case kIncoming:
  case kWaiting:
    enableNumberField(false);
    setBtnStateWithDialBtn(true, true, false, false);
    setStatus(QStringLiteral("Status:Incoming call"));
    break;
  default:
    break;
  }
}

void CompoundCallController::reloadCallerTable() {
  if (!page)
    return;
  QTableWidget *table = page->callerTable;
  table->setRowCount(int(callerArray_.size()));
  for (int row = 0; row < callerArray_.size(); ++row) {
    const QVariantMap entry = callerArray_.at(row).toMap();
    const QString name = entry.value(kCallerName).toString();
    const QString number = entry.value(kPhoneNumber).toString();
    table->setItem(row, 0, new QTableWidgetItem(name == number ? number : name + QLatin1Char('/') + number));
    table->setItem(row, 1, new QTableWidgetItem(callerStateText(entry.value(kCallerState).toInt())));
  }
}

void CompoundCallController::hangClickedWhenSupportMultipleCall() {
  if (callerArray_.size() == 1) {
    stopVoiceDataSequenceGrabbing();
    sendCommandOfHangupCall();
    return;
  }
  if (page) {
    const QModelIndexList rows = page->callerTable->selectionModel()->selectedRows();
    if (rows.size() == 1) {
      const int id = callerArray_.value(rows.first().row()).toMap().value(kCallerID).toInt();
      // CHLD "1x": the digit 1 followed by the caller's id releases that caller only.
      sendCHLDCmdWithOption(QStringLiteral("1%1").arg(id).toUInt());
      checkCallerState();
      return;
    }
  }
  // OK ends the calls the question was about: a caller who rang while it was open is not one of
  // them, and ending every call of the modem would refuse him unasked.
  const auto key = [](const QVariant &caller) {
    const QVariantMap entry = caller.toMap();
    return qMakePair(entry.value(kCallerID).toInt(), entry.value(kPhoneNumber).toString());
  };
  QList<QPair<int, QString>> named;
  for (const QVariant &caller : std::as_const(callerArray_))
    named << key(caller);
  const int answer = NSRunAlertPanelExt(word(QStringLiteral("Warning")),
                                        word(QStringLiteral("Are you sure you want to end multiple call?")),
                                        word(QStringLiteral("OK")), word(QStringLiteral("Cancel")));
  if (answer != 1)
    return;
  QList<int> release;
  bool others = false;
  for (const QVariant &caller : std::as_const(callerArray_)) {
    if (named.contains(key(caller)))
      release << key(caller).first;
    else
      others = true;
  }
  if (!others) {
    stopVoiceDataSequenceGrabbing();
    sendCommandOfHangupCall();
    return;
  }
  // CHLD "1x" releases caller x alone.
  for (const int id : std::as_const(release))
    sendCHLDCmdWithOption(QStringLiteral("1%1").arg(id).toUInt());
  checkCallerState();
}

bool CompoundCallController::releaseHeldFromList(const QList<CallPackages::CallerRecord> &callers) {
  if (releaseHeldOnList_.isEmpty())
    return false;
  const QString number = std::exchange(releaseHeldOnList_, QString());
  const bool answer = std::exchange(answerAfterRelease_, false);
  const CallPackages::CallerRecord *held = nullptr;
  for (const CallPackages::CallerRecord &r : callers)
    if (r.state == 1 && (!held || r.number == number))
      held = &r;
  if (held)
    sendCHLDCmdWithOption(QStringLiteral("1%1").arg(held->id).toUInt());
  if (answer)
    sendCommandOfAnswerCall();
  return !callers.isEmpty();
}

void CompoundCallController::receiveCallerListInSingleMode(const QList<CallPackages::CallerRecord> &callers) {
  if (releaseHeldFromList(callers))
    return;
  if (callers.isEmpty()) {
    // With call waiting on, the end of the last call comes this way and not as a stage code:
    // tell it as the stage code would have (a waiting call is logged with it).
    const bool ended = m_callStage != kIdle;
    responseToCallDisconnected();
    if (ended)
      notificationCenter->postNotificationName(QString::fromLatin1(kHangUpCall), this);
    return;
  }
  if (m_callStage == kTwoParties || m_callStage == kWaiting || tipHoldsSecondCall_)
    receiveHangupWhenHasCallInIncommingCallTip(callers);
}

// One of the page's two calls (the main one and the tip's) has ended: the one the modem still
// lists stays, and the page shows it in the state the modem gives it.
void CompoundCallController::receiveHangupWhenHasCallInIncommingCallTip(
    const QList<CallPackages::CallerRecord> &callers) {
  const CallPackages::CallerRecord *mainCall = nullptr;
  const CallPackages::CallerRecord *tipCall = nullptr;
  for (const CallPackages::CallerRecord &r : callers) {
    if (!mainCall && r.number == m_dialNumberString)
      mainCall = &r;
    else if (!tipCall && tipHoldsSecondCall_ && r.number == phoneNumberInCallTip_)
      tipCall = &r;
  }
  if (!mainCall && !tipCall && callers.size() == 1) {
    // A modem may write the number otherwise than it was dialled: the state tells the calls apart.
    const CallPackages::CallerRecord &r = callers.first();
    const bool waiting = r.state == 5;
    const bool ringing = r.state == 4 || waiting;
    bool isTip = (r.state == 0) == tipCallActive_;
    if (m_callStage == kWaiting)
      isTip = ringing;
    else if (m_callStage != kTwoParties)
      isTip = waiting; // the page's own call is dialled, ringing or being answered
    (isTip ? tipCall : mainCall) = &r;
  }
  if ((mainCall && tipCall) || (!mainCall && !tipCall))
    return;
  int state = 0;
  if (mainCall) {
    saveCallRecordOfTipCall();
    closeTipWindow();
    state = mainCall->state;
    // The page's own call goes on as it was: still dialled, ringing or being answered.
    if (m_callStage == kDialling || m_callStage == kIncoming || m_callStage == kAnswering)
      return;
  } else {
    saveCallRecordOfMainCall();
    changeCallWindow();
    state = tipCall->state;
  }
  tipCallActive_ = false;
  showOneCallInState(state);
}

void CompoundCallController::showOneCallInState(int state) {
  switch (state) {
  case 1: // held
    enableDial(true);
    setStatus(QStringLiteral("Status:Call holding"));
    setCallStage(kHeld);
    break;
  case 4: // incoming
  case 5: // waiting, now alone on the line: it rings as any incoming call
    stopVoiceDataSequenceGrabbing();
    invalidateTimerForCallTiming();
    m_connectTime = 0;
    m_hasIncomingCall = true;
    m_isdtmfEnabled = false;
    setCallStage(kIncoming);
    enableDial(true);
    enableHangup(true);
    enableNumberField(false);
    setMenuItems(true, true);
    playSound(kSoundIncomingCall);
    spinDialPrompt(QStringLiteral("Status: Incomming call"));
    break;
  default:
    enableDial(false);
    setStatus(QStringLiteral("Status:In use"));
    setCallStage(kActive);
    break;
  }
}
