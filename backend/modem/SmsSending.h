#pragma once

#include "ModemPart.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <optional>

#include "SmsSendRequest.h"

// Sending messages, saving drafts and the message centre.
//
// 768/91, a send request: the modem splits the text into parts with the program's own codec,
// pushes the progress 768/113 (u16 current part at 0, u16 total at 2, the number from 4) before
// each part of a long text, files the message in the PC OutBox when the request asks for it
// and every part went out (kept on disk and written beside the requests, SmsStore::fileOnPc),
// and answers with one result word per part (every part goes out unless told otherwise) once
// it is filed. A request that asks for no result gets none.
// 768/94, a draft: stored flat at the end of the PC DraftBox ("stat" "" for one part, "n/n"
// for n parts), written beside the requests; the reply, once written, is type 1 with result 0
// (2 when the list could not be written), or 0xFF for a request it cannot read.
// 768/110 (any module): the scenario's "SMSC" text in 32 bytes, or result 0xFF without one.
// One send is with the modem at a time: while the modem holds one unanswered, the next wait in
// the backend, and 768/117 withdraws those (answered "withdrawn", never sent). A send the modem
// does not answer within the send timeout (none unless set) is answered "unanswered" and followed:
// its late outcome is told as 768/118 (see SmsSendRequest.h).
class SmsSending : public ModemPartOf<SmsSending> {
  Q_OBJECT
public:
  // (number, text) of every message sent, oldest first.
  QList<QPair<QString, QString>> sent() const;
  // Every request as decoded: number, text, centre, report, validity, reference, saveInBox,
  // returnResult; oldest first.
  QVariantList sentRequests() const { return requests_; }
  // Whether the following sends succeed.
  void setSendResult(bool ok) { sendOk_ = ok; }
  // The first `failedParts` parts of every following send to `number` fail (0: none).
  void setSendFailure(const QString &number, int failedParts);
  // The centre the modem reports; with `fail` the centre request fails.
  void setSmsCenter(const QString &number, bool fail);
  // Whether the following draft saves succeed.
  void setDraftSaveResult(bool ok) { draftOk_ = ok; }
  // While on, sends are taken and not answered, as by a modem that hangs in the middle of one;
  // turned off, the one it holds is answered as failed (a modem that has gone answers none) and
  // those waiting behind it go to the modem.
  void setSendsUnanswered(bool on);
  // The modem answers the send it holds: sent (filed in the OutBox as asked) or failed. Then
  // the next waiting goes to it. False when it holds none.
  bool answerHeld(bool ok);
  // A send the modem holds this long unanswered is answered "unanswered" (0: never).
  void setSendTimeout(int ms) { timeoutMs_ = ms; }
  // (number, text) of every message that went out, oldest first.
  QList<QPair<QString, QString>> sentOut() const { return sentOut_; }

private:
  friend ModemPartOf<SmsSending>;
  explicit SmsSending(SimulatedModem &modem);
  void handleSend(const SmsSendRequest &request);
  // The modem takes the request: held while sends go unanswered, else answered at once.
  void take(const SmsSendRequest &request);
  void answerNow(const SmsSendRequest &request, bool late, bool sendOk);
  void withdraw();
  // The next request waiting goes to the modem, while it holds none.
  void takeNext();
  void handleDraft(const QByteArray &payload);
  void handleCentre();
  // Queues the sent message for the PC OutBox; `done` hears once whether the list was written.
  bool fileInOutBox(const SmsSendRequest &request, int parts, std::function<void(bool written)> done);

  QVariantList requests_;
  QHash<QString, int> failures_;
  bool sendOk_ = true;
  bool centreSet_ = false;
  QString centre_;
  bool centreFails_ = false;
  bool draftOk_ = true;
  bool unanswered_ = false;
  struct Held {
    SmsSendRequest request;
    bool timedOut = false;
  };
  // The send the modem holds unanswered, and those waiting in the backend behind it.
  std::optional<Held> held_;
  QList<SmsSendRequest> waiting_;
  int timeoutMs_ = 0;
  QTimer *timeout_ = nullptr;
  QList<QPair<QString, QString>> sentOut_;
};
