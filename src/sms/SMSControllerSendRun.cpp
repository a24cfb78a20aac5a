// SMSController: the send run after the first request: each result, the pause before the next
// recipient, Cancel, the end of the run, the centre and progress replies, and a run the
// device's removal cuts short.
#include "Neighbourhood.h"
#include "NotificationCenter.h"
#include "Plist.h"
#include "QELAlertPanel.h"
#include "QELMsgCenter.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SettingsNeighbour.h"
#include "SmsDraftRequest.h"
#include "SmsRecord.h"
#include "SmsSendRequest.h"
#include "SmsSendWindows.h"
#include "SmsSendWording.h"
#include "SmsService.h"
#include "TextFormats.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <utility>

using namespace smssend;

SmsSendingWindow *SMSController::sendingWindow() {
  if (!send_.newSMSInfoWindow) {
    send_.newSMSInfoWindow = new SmsSendingWindow(wndMain ? wndMain.data() : nullptr);
    connect(send_.newSMSInfoWindow->cancelSendBtn, &QPushButton::clicked, this, [this] { endSendSmsInfoWindow(); });
    registerSkinItems({{send_.newSMSInfoWindow, "wndSMSNewSMSInfo"},
                       {send_.newSMSInfoWindow->cancelSendBtn, "btnSMSCancelSend"},
                       {send_.newSMSInfoWindow->newSMSInfoText, "labelSMSInfo"}});
  }
  return send_.newSMSInfoWindow;
}

void SMSController::showSendingWindow(const QString &text, bool buttonVisible, const QString &buttonTitle) {
  SmsSendingWindow *w = sendingWindow();
  w->newSMSInfoText->setText(text);
  w->cancelSendBtn->setText(buttonTitle);
  w->cancelSendBtn->setVisible(buttonVisible);
  w->cancelSendBtn->setEnabled(buttonVisible);
  w->setWindowModality(w->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
  w->show();
  w->raise();
}

void SMSController::dealWithMsgOfSendSMS(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 1)
    return;
  // The late answer to a request a stopped run no longer waited for: no run's count. The backend
  // answers in the order it was asked, so those come before any of a run started since.
  if (send_.answersOwed > 0) {
    takeLateAnswer(msg);
    return;
  }
  notificationCenter->postNotificationName(QStringLiteral("SMSSendFinished"), this, {{QStringLiteral("deletFlag"), 1}});
  // No answer in time: neither sent nor failed, the modem may still send it. The run goes on, the
  // text is kept as a draft, and the send is followed for its outcome.
  if (msg.result == SmsSendResult::kUnanswered && send_.running) {
    send_.followedSends.append({phone_receive.value(send_.messageSendCount), send_.runText});
    recordSendResult(0, 0, true);
    return;
  }
  const SmsSendResult result = SmsSendResult::fromPackage(msg);
  recordSendResult(result.ok, result.failed);
}

void SMSController::recordSendResult(int ok, int failed, bool unanswered) {
  send_.awaitingResult = false;
  messageSendOkCount_ += ok;
  messageSendFailedCount_ += failed;
  // The user counts messages, not parts: one with a part that did not go is not sent.
  if (unanswered) {
    if (send_.running)
      send_.unanswered.append(phone_receive.value(send_.messageSendCount));
  } else if (ok > 0 && failed == 0) {
    ++messagesSent_;
  } else {
    ++messagesFailed_;
    if (send_.running)
      send_.unsent.append(phone_receive.value(send_.messageSendCount));
  }
  if (ok > 0)
    send_.anyPartSent = true;
  if (send_.reportSendFlag && send_.reportSendFlag()) {
    showReportResultWithSendCount(ok + failed, messageSendOkCount_);
    return;
  }
  if (send_.isSendingUserInfo && send_.isSendingUserInfo())
    saveEveryUserInfoSmsSendResult();
  if (SmsSendingWindow *w = send_.newSMSInfoWindow) {
    w->cancelSendBtn->setText(getControlWordingValueByKey(QStringLiteral("Cancel"), kModuleSms));
    w->cancelSendBtn->setVisible(true);
    w->cancelSendBtn->setEnabled(true);
  }
  if (send_.messageSendCount == int(phone_receive.size()) - 1) {
    finishSendRun();
  } else {
    ++send_.messageSendCount;
    send_.delayTimer.start(send_.delayMs);
  }
  loadSmsList();
  reloadTable();
}

void SMSController::finishSendRun() {
  SmsService::sharedSmsService()->saveSendSuccessResultBySendCount(send_.messageSendCount + 1, messageSendOkCount_);
  SmsSendingWindow *w = sendingWindow();
  const bool showResult = m_nNetCardStatus == kCardReady && !smsSwitch("noSendInfoWnd");
  // The result takes the place of "Sending..." in the same window. Hidden and shown again at
  // once (a send the modem refuses at once), the window manager may still be taking the first
  // map when the unmap comes and leave the window withdrawn: the result would never show.
  if (!showResult)
    w->hide();
  w->newSMSInfoText->clear();
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), true);
  w->cancelSendBtn->setText(word("OK"));
  setSendResultInfo();
  if (showResult) {
    showSendingWindow(w->newSMSInfoText->text(), true, word("OK"));
    setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), false);
  }
  endRunKeepingDraftUnlessSent();
  clearSendSMSPara();
  setSmsStateToNormalAfterSendSMSOverOnBackGround();
}

// The draft a run was started from goes once the run has ended, and only when some of it went
// out: a run whose every part failed leaves the user's draft where it was.
void SMSController::endRunKeepingDraftUnlessSent() {
  keepUnsentAsPcDrafts();
  if (send_.sentDraft && send_.anyPartSent)
    deleteDraft(*send_.sentDraft);
  if (sentEditorRun_ >= 0 && send_.anyPartSent)
    heldDrafts_.erase(
        std::remove_if(heldDrafts_.begin(), heldDrafts_.end(),
                       [this](const DraftSave &s) { return s.fromEditor && s.editorRun == sentEditorRun_; }),
        heldDrafts_.end());
  sentEditorRun_ = -1;
  send_.sentDraft.reset();
  send_.running = false;
  send_.backgroundRun = false;
  send_.delayTimer.stop();
}

void SMSController::setSendResultInfo() {
  const int ok = messagesSent_, failed = messagesFailed_;
  QString text;
  if (smsSwitch("noDisplayCanceledNumAfterFinishingSend")) {
    text = fillWordedFormat(word("%@%d,%@%d,%@%d"),
                            {word("Send Total:"), ok + failed, word("Send success:"), ok, word("failed:"), failed});
  } else {
    const int cancelled = qMax(0, int(phone_receive.size()) - failed - ok - int(send_.unanswered.size()));
    text = fillWordedFormat(word("%@%d,%@%d,%@%d"),
                            {word("Send success:"), ok, word("failed:"), failed,
                             getControlWordingValueByKey(QStringLiteral("cancel:"), kModuleSms), cancelled});
  }
  sendingWindow()->newSMSInfoText->setText(withUnreachedNumbers(text));
}

namespace {
// Each number once, in the order met; empty ones left out.
QStringList distinctSendNumbers(const QStringList &list) {
  QStringList numbers;
  for (const QString &number : list)
    if (!number.isEmpty() && !numbers.contains(number))
      numbers << number;
  return numbers;
}
} // namespace

// The counts say how many failed or were cancelled; the user also needs to know whom to try
// again, and that a cancel kept the text.
QString SMSController::withUnreachedNumbers(const QString &counts) const {
  QString text = counts;
  // A run of the editor's (or a background one) keeps the text of every recipient it missed.
  if (const QStringList failed = distinctSendNumbers(send_.unsent); !failed.isEmpty())
    text += QLatin1Char('\n') + word(send_.running ? "Not sent, kept as a draft:" : "Not sent to:") +
            failed.join(QStringLiteral(", "));
  if (const QStringList cancelled = distinctSendNumbers(send_.cancelled); !cancelled.isEmpty())
    text += QLatin1Char('\n') + word("Cancelled, kept as a draft:") + cancelled.join(QStringLiteral(", "));
  // Not a failure: the modem has it and did not say yet. Sending it again could deliver it twice.
  if (const QStringList waiting = distinctSendNumbers(send_.unanswered); !waiting.isEmpty())
    text += QLatin1Char('\n') +
            word("No answer from the modem yet, it may still be sent (kept as a draft until it "
                 "answers):") +
            waiting.join(QStringLiteral(", "));
  return text;
}

void SMSController::delaySendStatus() {
  SmsSendingWindow *w = sendingWindow();
  if (send_.cancelSendFlag) {
    send_.cancelSendFlag = false;
    if (!send_.running)
      return;
    // Cancel stops the run, not the message: those it did not reach yet keep the text, the one
    // whose request the modem still holds too (it may never answer).
    send_.cancelled = phone_receive.mid(send_.messageSendCount);
    leaveRequestToModem(true);
    w->cancelSendBtn->setText(word("OK"));
    setSendResultInfo();
    if (!smsSwitch("noSendInfoWnd")) {
      showSendingWindow(w->newSMSInfoText->text(), true, word("OK"));
      setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), false);
    }
    endRunKeepingDraftUnlessSent();
    reloadTable();
    clearSendSMSPara();
    return;
  }
  if (phone_receive.isEmpty())
    return;
  const QString number = phone_receive.value(send_.messageSendCount);
  w->newSMSInfoText->setText(sendingLabel(number));
  w->cancelSendBtn->setText(getControlWordingValueByKey(QStringLiteral("Cancel"), kModuleSms));
  w->cancelSendBtn->setVisible(true);
  w->cancelSendBtn->setEnabled(true);
  if (send_.messageSendCount < phone_receive.size())
    sendCurrentRecipient();
}

void SMSController::leaveRequestToModem(bool withdraw) {
  if (!std::exchange(send_.awaitingResult, false))
    return;
  ++send_.answersOwed;
  send_.owedSends.append({phone_receive.value(send_.messageSendCount), send_.runText});
  // Taken back unless the modem has it already: its answer says which.
  if (withdraw && qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSms, kMajorSms, SmsSendWithdraw::kMinor, 0, 0, QByteArray());
}

void SMSController::takeLateAnswer(const UIMsg &msg) {
  --send_.answersOwed;
  // A withdraw answers the requests that wait behind the one the modem holds, before that one's
  // answer: they are the newest left.
  if (msg.result == SmsSendResult::kWithdrawn) {
    if (!send_.owedSends.isEmpty())
      send_.owedSends.removeLast();
    return;
  }
  const SmsSendState::LeftSend left =
      send_.owedSends.isEmpty() ? SmsSendState::LeftSend{} : send_.owedSends.takeFirst();
  if (left.number.isEmpty())
    return;
  if (msg.result == SmsSendResult::kUnanswered) {
    send_.followedSends.append(left);
    return;
  }
  const SmsSendResult result = SmsSendResult::fromPackage(msg);
  if (result.ok > 0 && result.failed == 0)
    sentAfterAll(left.number, left.text);
  else if (left.toldHeld)
    // The user was told it may still go out: he hears that it did not.
    notSentAfterAll(left.number);
}

void SMSController::dealWithMsgOfSendWithdrawn(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 1)
    return;
  const QByteArray data = msg.payload();
  const bool held = data.size() >= 4 && data.at(0) != 0;
  if (!held)
    return;
  // The modem has the request a Cancel left: it may still go out, and the draft kept for it
  // goes if it does.
  for (SmsSendState::LeftSend &left : send_.owedSends)
    if (!std::exchange(left.toldHeld, true))
      tellAfterRun(fillWordedFormat(word("The modem already had the message to %@: it may still be sent."),
                                    {lookupName(left.number)}));
}

void SMSController::dealWithMsgOfLateSendResult(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  const SmsLateSendResult late = SmsLateSendResult::decode(msg.payload());
  const auto it = std::find_if(send_.followedSends.begin(), send_.followedSends.end(),
                               [&late](const SmsSendState::LeftSend &s) { return s.number == late.number; });
  if (it == send_.followedSends.end())
    return;
  const SmsSendState::LeftSend left = *it;
  send_.followedSends.erase(it);
  // A late failure leaves the kept draft as it is, and is told as what it is.
  if (late.sent())
    sentAfterAll(left.number, left.text);
  else
    notSentAfterAll(left.number);
}

void SMSController::notSentAfterAll(const QString &number) {
  tellAfterRun(fillWordedFormat(word("The modem answered: the message to %@ was not sent. It is kept as a draft."),
                                {lookupName(number)}));
}

void SMSController::sentAfterAll(const QString &number, const QString &text) {
  dropRecipientFromKeptDraft(number, text);
  loadSmsList();
  reloadTable();
  tellAfterRun(fillWordedFormat(word("The message to %@ was sent after all; it is no longer kept as a draft."),
                                {lookupName(number)}));
}

// The draft a run kept names the recipients it did not reach: one the message reached after all
// leaves it, and a draft left with none goes.
void SMSController::dropRecipientFromKeptDraft(const QString &number, const QString &text) {
  const QString separator = phoneSeparator();
  const auto without = [&](const QVariantMap &draft, QStringList *rest) {
    if (draft.value(QStringLiteral("messagetext")).toString() != text)
      return false;
    *rest = SmsRecipients::items(draft.value(QStringLiteral("mobilephone")).toString(), separator);
    return rest->removeAll(number) > 0;
  };
  // Still on its way into the list.
  for (int i = 0; i < pendingPcWrites_.size(); ++i) {
    PendingPcWrite &write = pendingPcWrites_[i];
    QStringList rest;
    if (write.box != DraftBox || !without(write.record, &rest))
      continue;
    if (rest.isEmpty())
      pendingPcWrites_.removeAt(i);
    else
      write.record.insert(QStringLiteral("mobilephone"), rest.join(separator));
    return;
  }
  settleDraftsBeside();
  loadBoxinPCList();
  const QVariantList drafts = boxList(AT_PC, DraftBox);
  for (const QVariant &v : drafts) {
    const QVariantMap draft = v.toMap();
    QStringList rest;
    if (!without(draft, &rest))
      continue;
    const SmsDraftKey key = SmsDraftKey::of(draft, AT_PC);
    if (!rest.isEmpty()) {
      QVariantMap kept = draft;
      kept.insert(QStringLiteral("mobilephone"), rest.join(separator));
      // The rest is written before the old draft goes.
      if (!storeInPcList(DraftBox, kept, false))
        return;
      loadBoxinPCList();
    }
    deleteDraft(key);
    return;
  }
}

void SMSController::tellAfterRun(const QString &line) {
  SmsSendingWindow *w = send_.newSMSInfoWindow;
  if (w && w->isVisible() && !send_.running) {
    w->newSMSInfoText->setText(w->newSMSInfoText->text() + QLatin1Char('\n') + line);
    return;
  }
  // What the modem did in the end is information, whichever way it went.
  NSBeginAlertPanelExt(word("Information"), line, word("OK"));
}

void SMSController::endSendSmsInfoWindow() {
  if (send_.running) {
    // Cancel (its button, Esc, the close button) stops the run now, whether the modem has a
    // request of it or the pause before the next one runs: the result says what was kept.
    send_.delayTimer.stop();
    send_.cancelSendFlag = true;
    delaySendStatus();
    return;
  }
  SmsSendingWindow *w = sendingWindow();
  w->hide();
  w->newSMSInfoText->clear();
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), true);
  send_.cancelSendFlag = true;
}

void SMSController::clearSendSMSPara() {
  send_.messageSendCount = 0;
  messageSendOkCount_ = 0;
  messageSendFailedCount_ = 0;
  messagesSent_ = messagesFailed_ = 0;
  phone_receive.clear();
}

void SMSController::dealWithMsgOfSMSCenter(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.type != 1)
    return;
  const bool waiting = send_.waitingForCentre;
  send_.waitingForCentre = false;
  if (msg.result != 0) {
    NSBeginAlertPanelExt(word("Warning"), word("Fail to set message center!"), word("OK"));
    return;
  }
  if (msg.dataLength != SmsCentreReply::kSize)
    return;
  const QString centre = SmsCentreReply::decode(msg.payload());
  if (auto *settings = Neighbourhood::settings())
    settings->writeMessageCenter(centre);
  // Only a send that asked for the centre goes on.
  if (waiting && smsSwitch("queryCenterNumBeforeSendingSms"))
    sendMessage(nullptr);
}

void SMSController::dealWithMsgOfConcatSMSInfo(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  const SmsSendProgress progress = SmsSendProgress::decode(msg.payload());
  const QString part = send_.formatter.concatSms()
                           ? fillWordedFormat(QStringLiteral("(%d/%d)"), {progress.current, progress.total})
                           : QString();
  sendingWindow()->newSMSInfoText->setText(fillWordedFormat(
      word("%@%@%@,%@"), {word("Send SMS to:"), lookupName(progress.number), part, word("Sending...")}));
}

void SMSController::saveUnsentWhenDeviceRemoved() {
  send_.delayTimer.stop();
  // An answer may still come for the request the modem had; it belongs to no run.
  if (send_.running)
    leaveRequestToModem(false);
  send_.awaitingResult = false;
  const int count = int(phone_receive.size());
  if (!send_.running || count == 0) {
    send_.running = false;
    return;
  }
  // Every message not through when the device went, the one under way included, failed.
  const int failed = qMax(0, count - messagesSent_ - int(send_.unanswered.size()));
  const QString text =
      fillWordedFormat(word("%@%d,%@%d,%@%d"), {word("Send success:"), messagesSent_, word("failed:"), failed,
                                                getControlWordingValueByKey(QStringLiteral("cancel:"), kModuleSms), 0});
  // The recipients left, the one in progress included, keep the text as one PC draft.
  for (int i = send_.messageSendCount; i < count; ++i) {
    send_.unsent.append(phone_receive.at(i));
    send_.cutOff.append(phone_receive.at(i));
  }
  if (!smsSwitch("noSendInfoWnd")) {
    showSendingWindow(withUnreachedNumbers(text), true, word("OK"));
    setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), false);
  } else {
    sendingWindow()->newSMSInfoText->setText(withUnreachedNumbers(text));
  }
  endRunKeepingDraftUnlessSent();
  showPcDraftsAfterRemoval();
  reloadTable();
  clearSendSMSPara();
}

// The draft still holds what the run sent: the same text to the same recipients.
bool SMSController::holdsRun(const SmsDraftKey &draft) const {
  return draft.text == send_.runText && SmsRecipients::items(draft.number, phoneSeparator()) ==
                                            SmsRecipients::items(send_.runRecipients, phoneSeparator());
}

// Nothing went out and the user's own copy stays (the draft the run was started from, or the
// editor's save kept or still on its way): that copy holds the text, a second one would double
// it; a copy that holds other text or recipients (edited since) is brought up to what was sent.
// Otherwise each recipient the text did not reach gets it as a PC draft, written by the
// program itself so that neither a modem that hangs nor one that is gone can lose it.
void SMSController::keepUnsentAsPcDrafts() {
  // A send the modem did not answer keeps its text as one that failed does, until it answers.
  const QStringList unsent = std::exchange(send_.unsent, {}) + std::exchange(send_.unanswered, {});
  const QStringList cancelled = distinctSendNumbers(std::exchange(send_.cancelled, {}));
  const QStringList cutOff = distinctSendNumbers(std::exchange(send_.cutOff, {}));
  if ((unsent.isEmpty() && cancelled.isEmpty()) || !send_.running)
    return;
  const auto ofThisRun = [this](const DraftSave &s) { return s.fromEditor && s.editorRun == sentEditorRun_; };
  const auto draftFor = [this](const QString &numbers) {
    return QVariantMap{{QStringLiteral("messagetext"), send_.runText},
                       {QStringLiteral("mobilephone"), numbers},
                       {QStringLiteral("date"), QDateTime::currentDateTime()},
                       {QStringLiteral("stat"), QString()}};
  };
  // The edited draft's replacement is written before the old one goes.
  const auto keepNow = [&](const QString &numbers) { return storeInPcList(DraftBox, draftFor(numbers), false); };
  // Each draft costs its own record, written into the list beside the window: the held lists take
  // it once it is in. One that cannot be written is kept and written again, as any save.
  const auto keep = [&](const QString &numbers) { storeInPcListBeside(DraftBox, draftFor(numbers), false); };
  if (!send_.anyPartSent) {
    // The kept copy of the editor's message is the user's own: what the run sent replaces what
    // was typed before the failed save.
    bool heldCopy = false;
    if (sentEditorRun_ >= 0) {
      for (DraftSave &held : heldDrafts_)
        if (ofThisRun(held)) {
          held.request.text = send_.runText;
          held.request.recipients = send_.runRecipients;
          heldCopy = true;
        }
    }
    if (heldCopy || (sentEditorRun_ >= 0 && !send_.sentDraft &&
                     std::any_of(draftsInFlight_.cbegin(), draftsInFlight_.cend(), ofThisRun)))
      return;
    if (send_.sentDraft) {
      if (holdsRun(*send_.sentDraft))
        return;
      // The user edited the draft before sending it: the edited text and recipients become the
      // draft, in its place, rather than the run's failure taking the edit with it.
      if (keepNow(send_.runRecipients) && (send_.sentDraft->position == AT_PC ||
                                           send_.sentDraft->position == AT_TCARD || m_nNetCardStatus == kCardReady)) {
        // The lists take the copy just written before the draft leaves them.
        loadBoxinPCList();
        deleteDraft(*send_.sentDraft);
      }
      pcDraftsKeptByRun_ = true;
      loadBoxinPCList();
      setMsgBoxInfo();
      return;
    }
  }
  // A recipient the modem refused keeps a draft of its own: it is the one to look at again.
  for (const QString &number : unsent)
    if (!number.isEmpty() && !cutOff.contains(number))
      keep(number);
  // The recipients a removal of the device cut off, and those a Cancel left out, were each one
  // event: one draft for each, sent again to all of them.
  if (!cutOff.isEmpty())
    keep(cutOff.join(phoneSeparator()));
  if (!cancelled.isEmpty())
    keep(cancelled.join(phoneSeparator()));
  pcDraftsKeptByRun_ = true;
  // The drafts are on their way into the file: each written draft is taken by the boxes and their
  // counts as it comes (pcRecordPutFirst).
  setMsgBoxInfo();
}

// The device went in the middle of a run: the PC's DraftBox is shown, where the unsent text now is.
void SMSController::showPcDraftsAfterRemoval() {
  if (!std::exchange(pcDraftsKeptByRun_, false) || !page)
    return;
  page->saveAtPos->setCurrentRow(std::max(0, qelPositionManager_.getPositionOrderByPositon(AT_PC)));
  selectSaveAt();
  page->msgBoxSelectAt->setCurrentRow(getBoxDisplayOrderWithBox(DraftBox, page->msgBoxSelectAt->count()));
  msgBoxSelect();
}

// The device went while the editor was open: the editor stays with everything typed in it
// (Send and Save to Draft without a device keep the text as a PC draft), and the user is told
// once the removal has been dealt with.
void SMSController::keepEditorWithoutDevice() {
  // Drafts the modem had not answered for are kept and written into the PC list instead.
  holdDraftsInFlight();
  SmsEditorWindow *editor = send_.messageWindow;
  if (!editor || !editor->isVisible())
    return;
  if (stringForSMSEditor().isEmpty() && editor->sendMessageTo->text().isEmpty())
    return;
  QTimer::singleShot(0, this, [this] {
    if (!send_.messageWindow || !send_.messageWindow->isVisible() || m_nNetCardStatus == kCardReady)
      return;
    NSBeginAlertPanelExt(word("Warning"),
                         word("The device was removed. Your message is kept: Save to Draft keeps it on the PC."),
                         word("OK"));
  });
}

// ---- sends the modem still had when the program ended ----

namespace {
// Beside the PC list: the sends the modem had and had not answered for when the program ended.
QString unsettledSendsPath() {
  const QString pc = SmsListFiles::pathOfPosition(AT_PC);
  return pc.isEmpty() ? QString() : QFileInfo(pc).dir().filePath(QStringLiteral("SmsUnsettledSends.plist"));
}
} // namespace

void SMSController::keepUnsettledSendsForNextStart() {
  const QString path = unsettledSendsPath();
  if (path.isEmpty())
    return;
  QVariantList sends;
  const auto add = [&sends](const SmsSendState::LeftSend &left) {
    if (!left.number.isEmpty())
      sends.append(QVariantMap{{QStringLiteral("number"), left.number},
                               {QStringLiteral("text"), left.text},
                               {QStringLiteral("date"), QDateTime::currentDateTimeUtc()}});
  };
  for (const SmsSendState::LeftSend &left : std::as_const(send_.followedSends))
    add(left);
  for (const SmsSendState::LeftSend &left : std::as_const(send_.owedSends))
    add(left);
  if (sends.isEmpty())
    return;
  // Added to what an earlier run left unsettled and no start has looked at yet.
  QVariantMap kept;
  Plist::readDictionary(path, &kept);
  QVariantList all = kept.value(QStringLiteral("Sends")).toList();
  all.append(sends);
  kept.insert(QStringLiteral("Sends"), all);
  if (!Plist::writeFile(path, kept))
    qWarning("SMS: the sends the modem still had could not be noted for the next start");
}

void SMSController::settleSendsOfEarlierRun() {
  if (std::exchange(earlierSendsSettled_, true))
    return;
  const QString path = unsettledSendsPath();
  if (path.isEmpty()) {
    earlierSendsSettled_ = false; // no list folder yet: looked at once there is one
    return;
  }
  QVariantMap kept;
  if (!QFileInfo::exists(path) || !Plist::readDictionary(path, &kept))
    return;
  const QVariantList outBox = boxList(AT_PC, OutBox);
  for (const QVariant &v : kept.value(QStringLiteral("Sends")).toList()) {
    const QVariantMap left = v.toMap();
    const QString number = left.value(QStringLiteral("number")).toString();
    const QString text = left.value(QStringLiteral("text")).toString();
    const QDateTime since = left.value(QStringLiteral("date")).toDateTime().addSecs(-600);
    // Filed in the OutBox once it went: the modem sent it after the program ended.
    const bool sent = std::any_of(outBox.cbegin(), outBox.cend(), [&](const QVariant &r) {
      const QVariantMap record = r.toMap();
      return SmsRecord::number(record) == number && SmsRecord::text(record) == text &&
             SmsRecord::date(record).toDateTime().toUTC() >= since;
    });
    if (sent) {
      dropRecipientFromKeptDraft(number, text);
      tellAfterRun(fillWordedFormat(word("The message to %@, which the modem still had when the program last ended, "
                                         "was sent: it is in the Outbox and no longer kept as a draft."),
                                    {lookupName(number)}));
    } else {
      tellAfterRun(fillWordedFormat(word("The modem still had the message to %@ when the program last ended, and "
                                         "whether it was sent is not known. It is kept as a draft: ask the recipient "
                                         "or look in the Outbox before sending it again."),
                                    {lookupName(number)}));
    }
  }
  QFile::remove(path);
}
