#pragma once

#include "MmArea.h"

#include "SmsSendRequest.h"

#include <QHash>
#include <QList>

class MmObjectWatch;
class QDBusError;
class MmSmsStore;

// Sending through ModemManager and the drafts the backend files.
//
// 768/91, a send request: a message object is made (Messaging.Create: number, text, the centre
// when the request names one, the validity of the settings' code, DeliveryReportRequest when a
// report is asked for) and sent (Sms.Send); the progress 768/113 goes out for each part of a
// long text first, and the answer carries one result word per part: all sent or all failed, as
// ModemManager sends a long message whole. A sent message is filed in the PC OutBox when the
// request asks for it. A message that asked for a report is watched until its delivery state
// settles, each report pushed as 768/100 (1 delivered, 2 pending, 0 failed); any other is removed
// from ModemManager's list once sent (it never went into a store).
// One send is with ModemManager at a time (it would queue the others where nothing can take them
// back): the next wait here, and 768/117 withdraws them (answered "withdrawn", never sent). A
// send ModemManager does not answer within the send timeout (120 s; QEL_MM_SEND_TIMEOUT_MS
// changes it) is answered "unanswered" and its answer still waited for: once ModemManager answers
// it, the outcome goes out as 768/118 (a sent one filed first) and the next waiting send goes.
// 768/94, a draft: stored flat at the end of the PC DraftBox, as the simulated modem does.
class MmSmsSending : public MmArea {
  Q_OBJECT
public:
  explicit MmSmsSending(ModemManagerModem &modem);

  void deviceLeft() override;

  // The centre a request without one is sent through (set by the settings; empty: the card's).
  void setCentre(const QString &centre) { centre_ = centre; }
  const QString &centre() const { return centre_; }

private:
  MmSmsStore *store() const;
  void send(const SmsSendRequest &request);
  // The next waiting request goes to ModemManager, while none is with it.
  void sendNext();
  void start(const SmsSendRequest &request);
  // `late`: the request was answered "unanswered" before; the outcome goes out as 768/118.
  void answer(const SmsSendRequest &request, int parts, bool sent, bool late = false);
  void finished(const QString &path, const SmsSendRequest &request, int parts, bool sent, bool late);
  void withdraw();
  // Tells the program when ModemManager refused the sending because the system does not allow it.
  void refusedBySystem(const QDBusError &error);
  void awaitReport(const QString &path, const QString &number);
  void onDraft(const QByteArray &payload);

  QString centre_;
  QList<SmsSendRequest> waiting_;
  // A send is with ModemManager (answered or not).
  bool busy_ = false;
  // Sent messages whose delivery report is awaited.
  QHash<QString, MmObjectWatch *> reports_;
};
