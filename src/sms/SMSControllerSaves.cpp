// SMSController: saves of the user's data into the PC list that did not go through (a full
// disk, a locked or unwritable list): the user hears of it once, nothing typed or received is
// dropped, and the writes are tried again.
#include "ModalQuestions.h"
#include "QELAlertPanel.h"
#include "QELMsgCenter.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsRecord.h"
#include "SmsSendWindows.h"
#include "SmsSendWording.h"
#include "SmsService.h"
#include "ThreeWayQuestion.h"
#include "WordGlobe.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

using namespace smssend;

namespace {
constexpr int kMinorDraft = 94;
} // namespace

void SMSController::saySaveFailed() {
  if (saveFailureSaid_)
    return;
  saveFailureSaid_ = true;
  qWarning("SMS: a message could not be saved in the PC list; it is kept and saved again later");
  // Said without waiting: this runs inside backend handlers too.
  NSBeginAlertPanelExt(word("Warning"),
                       word("The message could not be saved on this computer (the disk may be full). It is kept "
                            "and saved again."),
                       word("OK"));
}

void SMSController::setPcWriteRetryInterval(int ms) {
  pcWriteRetryMs_ = std::max(10, ms);
  if (pcWriteRetry_)
    pcWriteRetry_->setInterval(pcWriteRetryMs_);
}

bool SMSController::storeInPcList(int box, const QVariantMap &record, bool atFront) {
  // Earlier records first, so the box keeps the order they came in.
  retryPcWrites();
  if (pendingPcWrites_.isEmpty() && !pcRetryBeside_ &&
      SmsListFiles::insertIntoBox(SmsListFiles::pathOfPosition(AT_PC), box, record, atFront)) {
    saveSucceeded();
    return true;
  }
  pendingPcWrites_.append({box, record, atFront});
  // Behind a write still on its way beside the window nothing failed yet.
  if (!pcRetryBeside_ || pendingPcWrites_.size() > 1)
    saySaveFailed();
  startSaveRetry();
  return false;
}

void SMSController::storeFirstInPcListBeside(int box, const QVariantMap &record) {
  storeInPcListBeside(box, record, true);
}

void SMSController::storeInPcListBeside(int box, const QVariantMap &record, bool atFront) {
  SmsService *service = SmsService::sharedSmsService();
  if (!service) {
    storeInPcList(box, record, atFront);
    return;
  }
  retryPcWrites();
  // One write beside at a time: a record that came while another is on its way waits behind it,
  // and one that fails goes back in front of those, so the box keeps the order they came in.
  if (!pendingPcWrites_.isEmpty() || pcRetryBeside_) {
    pendingPcWrites_.append({box, record, atFront});
    startSaveRetry();
    return;
  }
  pcRetryBeside_ = true;
  const QPointer<SMSController> self(this);
  auto answered = [self, box, record, atFront](bool written) {
    if (!self)
      return;
    self->pcRetryBeside_ = false;
    if (!written) {
      self->pendingPcWrites_.prepend({box, record, atFront});
      self->saySaveFailed();
      self->startSaveRetry();
      return;
    }
    self->pcRecordPutFirst(box);
    self->retryPcWrites();
  };
  if (atFront)
    service->prependToPcBoxBeside(box, record, std::move(answered));
  else
    service->appendToPcBoxBeside(box, record, std::move(answered));
}

void SMSController::pcRecordPutFirst(int box) {
  saveSucceeded();
  // The service took the one record: the shown box is drawn again only when it is that box.
  loadBoxinPCList();
  if (getCurrentPosition() == AT_PC && getCurrentBox() == box)
    reloadTable();
  else
    setMsgBoxInfo();
}

void SMSController::writeKeptRecordsNow() {
  // Each answer is taken here without the event loop; one that cannot be written now stops the
  // rest, which keep their order. A write handed over before is answered first.
  SmsService *service = SmsService::sharedSmsService();
  const auto takeAnswer = [service] {
    service->waitForPcPrepends();
    QCoreApplication::sendPostedEvents(service, QEvent::MetaCall);
  };
  if (service && pcRetryBeside_)
    takeAnswer();
  retryPcWrites();
  while (service && pcRetryBeside_) {
    const qsizetype kept = pendingPcWrites_.size();
    takeAnswer();
    if (pendingPcWrites_.size() == kept)
      break;
  }
}

bool SMSController::pcMessagesStillUnsaved() {
  // A record on its way into the list beside the window (a draft a stopped send kept) is written
  // before anything is called unsaved: one record, and the program is about to end.
  writeKeptRecordsNow();
  settleDraftsBeside();
  // The program is about to end: a kept draft goes straight into the PC list now, with no modem
  // answer waited for; one the list still refuses stays kept, and counts.
  writeHeldDraftsToPc();
  // A write still under way on its own thread counts as not yet on disk, and so does a kept
  // draft handed to the modem again that it has not answered for.
  const bool retriedInFlight = std::any_of(draftsInFlight_.cbegin(), draftsInFlight_.cend(),
                                           [](const DraftSave &s) { return s.retried && !s.discarded; });
  // Arrivals the backend holds only while it runs (its queue could not be kept on disk either)
  // go with the program's end.
  const bool arrivalsOnlyInMemory = arrivalsWaiting_.waiting > 0 && !arrivalsWaiting_.kept;
  return !pendingPcWrites_.isEmpty() || !heldDrafts_.isEmpty() || retriedInFlight || pcRetryBeside_ ||
         !draftsBeside_.isEmpty() || arrivalsOnlyInMemory;
}

QString SMSController::unsavedPcMessagesNamed() {
  constexpr int kNamed = 5;
  QStringList lines;
  int count = 0;
  const auto words = [](const QString &text) {
    const QString flat = text.simplified();
    constexpr int kChars = 24;
    if (flat.size() <= kChars)
      return flat;
    // Cut at a word's end where there is one in reach.
    QString start = flat.left(kChars);
    if (const qsizetype space = start.lastIndexOf(QLatin1Char(' ')); space > kChars / 2)
      start.truncate(space);
    return start + QStringLiteral("…");
  };
  const auto who = [this](const QString &number) {
    const QString name = searchNameAtPhoneBookInSms(number);
    return name.isEmpty() ? number : name;
  };
  const auto add = [&](bool received, const QStringList &numbers, const QString &text) {
    if (count++ >= kNamed)
      return;
    QStringList names;
    for (const QString &number : numbers)
      names << who(number);
    const QString people = !names.isEmpty() ? names.join(QStringLiteral(", "))
                           : received       ? word("an unknown sender")
                                            : word("no recipient");
    lines << (received ? word("From %1: “%2”") : word("To %1: “%2”")).arg(people, words(text));
  };
  const auto addDraft = [&](const DraftSave &save) {
    add(false, SmsRecipients::items(save.request.recipients, phoneSeparator()), save.request.text);
  };
  for (const PendingPcWrite &write : std::as_const(pendingPcWrites_)) {
    const SmsArrivalsWaiting::Named named = SmsArrivalsWaiting::of(write.record);
    add(write.box == InBox, SmsRecipients::items(named.number, phoneSeparator()), SmsRecord::text(write.record));
  }
  for (const DraftSave &save : std::as_const(heldDrafts_))
    addDraft(save);
  for (const DraftSave &save : std::as_const(draftsInFlight_))
    if (save.retried && !save.discarded)
      addDraft(save);
  for (const DraftSave &save : std::as_const(draftsBeside_))
    if (!save.discarded)
      addDraft(save);
  if (arrivalsWaiting_.waiting > 0 && !arrivalsWaiting_.kept) {
    for (const SmsArrivalsWaiting::Named &named : std::as_const(arrivalsWaiting_.first))
      add(true, {named.number}, named.words);
    // Those the backend did not name still count.
    count += std::max(0, arrivalsWaiting_.waiting - int(arrivalsWaiting_.first.size()));
  }
  if (count > kNamed)
    lines << word("and %1 more").arg(count - kNamed);
  return lines.join(QLatin1Char('\n'));
}

void SMSController::writeHeldDraftsToPc() {
  bool stored = false;
  for (DraftSave save : std::exchange(heldDrafts_, {})) {
    // The editor's latest text, when it is still open on the kept draft.
    if (editorShows(save)) {
      save.request.text = stringForSMSEditor();
      save.request.recipients = draftRecipients();
    }
    if (writeDraftToPc(save)) {
      // The lists take the copy just written before the old one leaves them.
      loadBoxinPCList();
      draftSaveStored(save);
      stored = true;
    } else {
      heldDrafts_.append(save);
    }
  }
  if (heldDrafts_.isEmpty())
    heldDraftSaid_ = false;
  if (stored) {
    loadSmsList();
    reloadTable();
  }
}

void SMSController::startSaveRetry() {
  if (!pcWriteRetry_) {
    pcWriteRetry_ = new QTimer(this);
    connect(pcWriteRetry_, &QTimer::timeout, this, [this] {
      retryPcWrites();
      retryHeldDrafts();
      if (pendingPcWrites_.isEmpty() && heldDrafts_.isEmpty())
        pcWriteRetry_->stop();
    });
  }
  if (!pcWriteRetry_->isActive())
    pcWriteRetry_->start(pcWriteRetryMs_);
}

void SMSController::retryPcWrites() {
  if (pcRetryBeside_)
    return;
  const QString path = SmsListFiles::pathOfPosition(AT_PC);
  SmsService *service = SmsService::sharedSmsService();
  bool appended = false;
  while (!pendingPcWrites_.isEmpty()) {
    const PendingPcWrite &next = pendingPcWrites_.first();
    if (service) {
      // Not on the main thread: the record's text goes into the list where it lies (or, put
      // first, the list's text is copied), and the lists take this record alone instead of
      // reading the file whole.
      pcRetryBeside_ = true;
      const QPointer<SMSController> self(this);
      auto answered = [self](bool written) {
        if (!self)
          return;
        self->pcRetryBeside_ = false;
        if (!written || self->pendingPcWrites_.isEmpty())
          return; // still kept: the timer tries again
        self->pcRecordPutFirst(self->pendingPcWrites_.takeFirst().box);
        self->retryPcWrites();
      };
      if (next.atFront)
        service->prependToPcBoxBeside(next.box, next.record, std::move(answered));
      else
        service->appendToPcBoxBeside(next.box, next.record, std::move(answered));
      break;
    }
    if (!SmsListFiles::insertIntoBox(path, next.box, next.record, next.atFront))
      break;
    pendingPcWrites_.removeFirst();
    appended = true;
  }
  if (pendingPcWrites_.isEmpty() && pcWriteRetry_ && heldDrafts_.isEmpty())
    pcWriteRetry_->stop();
  if (appended) {
    saveSucceeded();
    loadSmsList();
  }
}

// ---- drafts ----

bool SMSController::sendDraftSave(const DraftSave &save) {
  const std::optional<QByteArray> payload = save.request.encode();
  if (!payload || !qelMsgCenter ||
      !qelMsgCenter->sendMessageModuleID(kModuleSms, kMajorSms, kMinorDraft, 0, 0, *payload))
    return false;
  draftsInFlight_.append(save);
  send_.resaves.append(save.old);
  if (save.fromEditor && editorShows(save))
    send_.messageWindow->SaveToDraftBtn->setEnabled(false);
  return true;
}

QVariantMap SMSController::pcDraftRecord(const DraftSave &save) {
  return {{QStringLiteral("messagetext"), save.request.text},
          {QStringLiteral("mobilephone"), save.request.recipients},
          {QStringLiteral("date"), QDateTime::currentDateTime()},
          {QStringLiteral("stat"), QString()}};
}

bool SMSController::writeDraftToPc(const DraftSave &save) {
  // The file's own DraftBox (a shown list may hold only this SIM's drafts); a missing file is
  // created.
  return SmsListFiles::insertIntoBox(SmsListFiles::pathOfPosition(AT_PC), DraftBox, pcDraftRecord(save), false);
}

bool SMSController::writeDraftToPcBeside(const DraftSave &save) {
  SmsService *service = SmsService::sharedSmsService();
  if (!service)
    return false;
  draftsBeside_.append(save);
  if (editorShows(save))
    send_.messageWindow->SaveToDraftBtn->setEnabled(false);
  const QPointer<SMSController> self(this);
  service->appendToPcBoxBeside(DraftBox, pcDraftRecord(save), [self](bool written) {
    if (!self || self->draftsBeside_.isEmpty())
      return;
    const DraftSave save = self->draftsBeside_.takeFirst();
    if (save.discarded) {
      // The user let the message go while it was being written.
      if (written)
        if (const std::optional<SmsDraftKey> stored = self->storedDraftOf(save))
          self->deleteDraft(*stored);
      self->reloadTable();
      return;
    }
    if (!written) {
      self->holdDraft(save, DraftNotWritten);
      self->reloadTable();
      return;
    }
    self->saveSucceeded();
    // The service took the one record: the lists are the file again.
    self->loadBoxinPCList();
    self->draftSaveStored(save);
    self->reloadTable();
  });
  return true;
}

void SMSController::settleDraftsBeside() {
  SmsService *service = SmsService::sharedSmsService();
  if (!service || draftsBeside_.isEmpty())
    return;
  service->waitForPcPrepends();
  QCoreApplication::sendPostedEvents(service, QEvent::MetaCall);
}

bool SMSController::editorShows(const DraftSave &save) const {
  return save.fromEditor && save.editorRun == editorRun_ && send_.messageWindow && send_.messageWindow->isVisible();
}

bool SMSController::editorHasUnsavedDraft() const {
  const auto shown = [this](const DraftSave &s) { return editorShows(s); };
  return std::any_of(heldDrafts_.cbegin(), heldDrafts_.cend(), shown) ||
         std::any_of(draftsInFlight_.cbegin(), draftsInFlight_.cend(), shown) ||
         std::any_of(draftsBeside_.cbegin(), draftsBeside_.cend(), shown);
}

void SMSController::holdDraft(const DraftSave &save, DraftFailure cause) {
  // A newer save from the same editor replaces the kept one; it still replaces the draft the
  // editor was opened on.
  heldDrafts_.erase(std::remove_if(heldDrafts_.begin(), heldDrafts_.end(),
                                   [&](const DraftSave &s) { return s.fromEditor && s.editorRun == save.editorRun; }),
                    heldDrafts_.end());
  heldDrafts_.append(save);
  if (editorShows(save))
    send_.messageWindow->SaveToDraftBtn->setEnabled(true);
  qWarning("SMS: a draft was not saved (%s); it is kept and saved again later",
           cause == DraftRefused ? "the modem refused it" : "the list could not be written");
  startSaveRetry();
  if (heldDraftSaid_)
    return;
  heldDraftSaid_ = true;
  // Said without waiting: the modem's answer comes in a backend handler.
  NSBeginAlertPanelExt(word("Warning"),
                       cause == DraftRefused
                           ? word("The modem did not save the draft. It is kept and saved by itself as soon as the "
                                  "modem takes it.")
                           : word("The draft could not be saved on this computer (the disk may be full). It is kept "
                                  "and saved by itself as soon as there is room."),
                       word("OK"));
}

void SMSController::dropHeldEditorDraft() {
  heldDrafts_.erase(
      std::remove_if(heldDrafts_.begin(), heldDrafts_.end(), [this](const DraftSave &s) { return editorShows(s); }),
      heldDrafts_.end());
}

void SMSController::discardEditorDraft() {
  for (DraftSave &save : draftsInFlight_)
    if (editorShows(save))
      save.discarded = true;
  for (DraftSave &save : draftsBeside_)
    if (editorShows(save))
      save.discarded = true;
  dropHeldEditorDraft();
  if (heldDrafts_.isEmpty())
    heldDraftSaid_ = false;
}

std::optional<SmsDraftKey> SMSController::storedDraftOf(const DraftSave &save) {
  loadSmsList();
  const QVariantList drafts = boxList(AT_PC, DraftBox);
  for (qsizetype i = drafts.size() - 1; i >= 0; --i) {
    const QVariantMap record = drafts.at(i).toMap();
    if (SmsRecord::text(record) == save.request.text &&
        record.value(QStringLiteral("mobilephone")).toString() == save.request.recipients)
      return SmsDraftKey::of(record, AT_PC);
  }
  return std::nullopt;
}

void SMSController::holdDraftsInFlight() {
  // Their answers will not come: the modem that owed them went.
  while (!draftsInFlight_.isEmpty()) {
    if (draftsInFlight_.first().discarded) {
      draftsInFlight_.removeFirst();
      continue;
    }
    heldDrafts_.append(draftsInFlight_.takeFirst());
    const DraftSave &held = heldDrafts_.last();
    if (editorShows(held))
      send_.messageWindow->SaveToDraftBtn->setEnabled(true);
  }
  send_.resaves.clear();
  if (!heldDrafts_.isEmpty())
    startSaveRetry();
}

void SMSController::retryHeldDrafts() {
  // One answer at a time: a kept draft is not sent twice. Nor while a message goes out: the run's
  // end drops the kept draft it was sent from, which it could not do to one already in flight.
  if (heldDrafts_.isEmpty() || !draftsInFlight_.isEmpty() || send_.running)
    return;
  const QList<DraftSave> held = std::exchange(heldDrafts_, {});
  bool stored = false;
  for (const DraftSave &save : held) {
    if (m_nNetCardStatus == kNoDevice || !qelMsgCenter) {
      if (writeDraftToPc(save)) {
        // The lists take the copy just written before the old one leaves them.
        loadBoxinPCList();
        draftSaveStored(save);
        stored = true;
      } else {
        heldDrafts_.append(save);
      }
    } else {
      DraftSave retry = save;
      retry.retried = true;
      if (!sendDraftSave(retry))
        heldDrafts_.append(save);
    }
  }
  if (stored) {
    loadSmsList();
    reloadTable();
  }
}

void SMSController::draftSaveStored(const DraftSave &save) {
  if (heldDrafts_.isEmpty())
    heldDraftSaid_ = false;
  if (save.old.valid)
    deleteDraft(save.old);
  if (!editorShows(save))
    return;
  SmsEditorWindow *editor = send_.messageWindow;
  editor->SaveToDraftBtn->setEnabled(true);
  // The recipients as a draft keeps them (a Reply's number without the separator Reply added).
  if (stringForSMSEditor() != save.request.text || draftRecipients() != save.request.recipients) {
    // Typed on since the save: the editor stays and goes on with the stored draft, which its
    // next save or send replaces; a close asks about what was typed after it.
    if (const std::optional<SmsDraftKey> stored = storedDraftOf(save)) {
      send_.isDraftSms = true;
      send_.draft = *stored;
    }
    send_.openedText = save.request.text;
    send_.openedRecipients = save.request.recipients;
    return;
  }
  if (send_.resaves.isEmpty())
    send_.isDraftSms = false;
  closeMessageWin();
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), true);
  if (page) {
    if (!smsSwitch("isSaveDraftSMSToSIM")) {
      page->saveAtPos->setCurrentRow(std::max(0, qelPositionManager_.getPositionOrderByPositon(AT_PC)));
      selectSaveAt();
    }
    page->msgBoxSelectAt->setCurrentRow(getBoxDisplayOrderWithBox(DraftBox, page->msgBoxSelectAt->count()));
    msgBoxSelect();
  }
}

void SMSController::keepEditorAsPcDraft() {
  DraftSave save;
  save.request.text = stringForSMSEditor();
  save.request.recipients = draftRecipients();
  save.old = send_.isDraftSms ? send_.draft : SmsDraftKey();
  save.fromEditor = true;
  save.editorRun = editorRun_;
  // This copy replaces a kept one of the same message.
  dropHeldEditorDraft();
  if (writeDraftToPc(save)) {
    // The draft it was opened on goes; one on the device stays where it is (the PC holds the
    // newer text).
    if (save.old.valid && (save.old.position == AT_PC || save.old.position == AT_TCARD)) {
      // The lists take the copy just written before the old one leaves them.
      loadBoxinPCList();
      deleteDraft(save.old);
    }
  } else {
    qWarning("SMS: the editor's message could not be written into the PC list; it is kept");
    heldDrafts_.append(save);
    startSaveRetry();
  }
  send_.isDraftSms = false;
  closeMessageWin();
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), true);
  loadSmsList();
  reloadTable();
}

void SMSController::stopSendRunKeepingUnsent() {
  if (!send_.running)
    return;
  send_.delayTimer.stop();
  send_.cancelSendFlag = false;
  send_.cancelled = phone_receive.mid(send_.messageSendCount);
  leaveRequestToModem(true);
  if (SmsSendingWindow *w = send_.newSMSInfoWindow)
    w->hide();
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), true);
  endRunKeepingDraftUnlessSent();
  clearSendSMSPara();
}

// The recipients, by name, of sends the modem has and has not answered for: the current one
// of the run, those it did not answer in time, and those a Cancel left it holding.
QStringList SMSController::sendsTheModemMayStillMake() const {
  QStringList names;
  const auto add = [&](const QString &number) {
    if (!number.isEmpty() && !names.contains(lookupName(number)))
      names << lookupName(number);
  };
  if (send_.running && send_.awaitingResult)
    add(phone_receive.value(send_.messageSendCount));
  for (const SmsSendState::LeftSend &left : send_.followedSends)
    add(left.number);
  for (const SmsSendState::LeftSend &left : send_.owedSends)
    if (left.toldHeld)
      add(left.number);
  return names;
}

bool SMSController::settleTypingBeforeQuit() {
  // A draft on its way into the list (a moment's write) is in before the user is asked about it.
  settleDraftsBeside();
  if (editorHoldsTypedText() || editorHasUnsavedDraft()) {
    const QStringList to = SmsRecipients::items(draftRecipients(), phoneSeparator());
    const QString message =
        to.isEmpty() ? word("The message you are writing has not been saved. Save it as a draft before quitting?")
                     : word("The message to %1 has not been saved. Save it as a draft before quitting?")
                           .arg(to.join(QStringLiteral(", ")));
    const int answer = ThreeWayQuestion::ask(questionTitle(), message, word("Save as Draft"), word("Discard"),
                                             getControlWordingValueByKey(QStringLiteral("Cancel"), kModuleSms));
    if (answer == ThreeWayQuestion::kThirdAnswer)
      return false;
    if (answer == ModalQuestions::kDefaultAnswer) {
      keepEditorAsPcDraft();
    } else {
      discardEditorDraft();
      closeEditorOnCancel();
    }
  }
  if (send_.running) {
    const QStringList left = phone_receive.mid(send_.messageSendCount);
    QString message = word("The message is still being sent: %1 of %2 recipients have not got it yet (%3). Stop "
                           "sending, keep it as a draft for them and quit?")
                          .arg(left.size())
                          .arg(phone_receive.size())
                          .arg(left.join(QStringLiteral(", ")));
    // Quitting takes back only what the modem has not got: what it holds it may still send.
    if (const QStringList held = sendsTheModemMayStillMake(); !held.isEmpty())
      message += QLatin1Char('\n') +
                 word("The modem already has the message to %1 and may still send it after the program has ended: "
                      "the draft stays, so look in the Outbox or ask before sending it again.")
                     .arg(held.join(QStringLiteral(", ")));
    const int answer = NSRunAlertPanelExt(questionTitle(), message, word("Quit"),
                                          getControlWordingValueByKey(QStringLiteral("Cancel"), kModuleSms));
    if (answer != ModalQuestions::kDefaultAnswer)
      return false;
    stopSendRunKeepingUnsent();
  }
  return true;
}

void SMSController::saveBeforeQuit() {
  // The program is told to end (a logout too): what the user typed or was sending is kept as PC
  // drafts without asking, there being no one left to answer.
  stopSendRunKeepingUnsent();
  // What the modem still has may go out after the end: the next start tells what became of it.
  keepUnsettledSendsForNextStart();
  // A draft on its way into the list is in before the editor is looked at: not written twice.
  settleDraftsBeside();
  if (editorHoldsTypedText() || editorHasUnsavedDraft())
    keepEditorAsPcDraft();
  // Reports that came while the reports box was still being read go into it before the end.
  if (!reports_.heldWhileRead.empty())
    settleDeliveryReports();
  waitForDeliveryReportWrites();
  // Changes of the card's list handed to its writer are in the file before the end.
  if (SmsService *service = SmsService::sharedSmsService())
    service->waitForCardWrites();
  // The kept records go in one after another before the end.
  writeKeptRecordsNow();
  for (DraftSave save : std::exchange(heldDrafts_, {})) {
    // The editor's latest text, when it is still open on the kept draft.
    if (editorShows(save)) {
      save.request.text = stringForSMSEditor();
      save.request.recipients = send_.messageWindow->sendMessageTo->text();
    }
    if (writeDraftToPc(save)) {
      if (save.old.valid && (save.old.position == AT_PC || save.old.position == AT_TCARD))
        deleteDraft(save.old);
    } else {
      qWarning("SMS: a kept draft could not be written before the end");
    }
  }
  // Deletes and moves go into the file beside the window (an edited draft's old copy among
  // them): in before the end, so the file holds what the window showed.
  if (SmsService *service = SmsService::sharedSmsService())
    service->writePcChangesBeforeEnd();
}
