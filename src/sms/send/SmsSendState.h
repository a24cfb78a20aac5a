#pragma once

#include "MessageTextFormatter.h"
#include "SmsRecipients.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <optional>

class SmsEditorWindow;
class SmsSendingWindow;
class QWidget;

// What the message controller keeps for writing and sending: the windows, the send run, the
// draft the editor holds, and the few neighbours it asks (wired by the window builder, so the
// message library needs none of them).
struct SmsSendState {
  QPointer<SmsEditorWindow> messageWindow;
  QPointer<SmsSendingWindow> newSMSInfoWindow;
  QPointer<SmsSendingWindow> sendReportWnd;
  QPointer<SmsSendingWindow> wndOfsendingSMSResultOnBG_;

  // The run: the recipient being sent, the cancel of the pause, the text every recipient gets
  // (taken when the run starts, so an editor opened meanwhile changes nothing).
  int messageSendCount = 0;
  bool cancelSendFlag = false;
  bool running = false;
  // A run without the editor's flags (no report, nothing filed).
  bool backgroundRun = false;
  QString runText;
  // The recipients field as the run took it (a draft keeps it so).
  QString runRecipients;
  bool anyPartSent = false;
  // A request of the run is with the modem and its result not in yet.
  bool awaitingResult = false;
  // Results a stopped run may still get for requests it no longer waits for (a Cancel while the
  // modem had one, a removal): taken and dropped, they belong to no run. None outlive the device.
  int answersOwed = 0;
  // The recipient and text of each of those requests, oldest first (the backend answers in
  // order): a late "sent" takes the recipient off the draft the run kept.
  struct LeftSend {
    QString number;
    QString text;
    // Told that the modem holds it and it may still go out.
    bool toldHeld = false;
  };
  QList<LeftSend> owedSends;
  // Sends the backend answered "unanswered" and still follows: their outcome comes late (768/118).
  QList<LeftSend> followedSends;
  // The recipients the text did not reach (failed, or cut off by the device's removal): they
  // keep it as PC drafts when the run ends.
  QStringList unsent;
  // The recipients a Cancel left out: they keep the text together, as one PC draft.
  QStringList cancelled;
  // The recipients the device's removal cut off (also in unsent): one event, so one PC draft
  // names them all, as after a Cancel.
  QStringList cutOff;
  // The recipients whose send the modem did not answer in time: neither sent nor failed, it may
  // still go out. They keep the text as a draft until the modem's late answer settles it.
  QStringList unanswered;
  // The pause between a result and the next recipient.
  QTimer delayTimer;
  int delayMs = 2000;

  // What the editor showed when it was opened on a message: the user typed nothing while it
  // still shows that.
  QString openedText;
  QString openedRecipients;

  // The recipients field as Reply filled it: the separator Reply adds after the number is there
  // for typing a further one, and is no part of a draft saved with the field as it was.
  QString replyPrefill;

  // The editor holds a draft (opened from the DraftBox, or forwarded from it) ...
  bool isDraftSms = false;
  SmsDraftKey draft;
  // ... and the draft the current run was started from.
  std::optional<SmsDraftKey> sentDraft;
  // Old copies of re-saved drafts, one per save request in flight (an invalid key when the save
  // replaced none), deleted when their save succeeds.
  QList<SmsDraftKey> resaves;

  // The centre was asked for before a send from the editor.
  bool waitingForCentre = false;
  // The editor text's part count, as typing last counted it.
  MessageTextFormatter formatter;
  // The operator's "noSendInfoWnd", which background and registration runs give back.
  bool operatorNoSendInfoWnd = false;
  // One record per registration message of this registration run.
  QVariantList resultOfSendUsrInfo_;

  // The neighbours.
  std::function<bool()> isSendingUserInfo;
  std::function<void(bool)> setIsSendingUserInfo;
  std::function<bool()> reportSendFlag;
  std::function<void(bool)> setReportSendFlag;
  // The contact picker on a window: the full one (every store, ">>" and "<<", several contacts)
  // for the editor, the simplified one (one list, one contact) for another module's request.
  std::function<void(QWidget *window, bool simplified)> showContactPicker;
};
