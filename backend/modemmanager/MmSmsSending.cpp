/*
 * Queues send requests and passes them to ModemManager one at a time, and files drafts. send()
 * appends to waiting_, and sendNext() starts the first request while busy_ is false. start()
 * creates a message object with Messaging.Create, then calls Sms.Send with a timer that marks the
 * answer as late. finished() answers the program, filing the OutBox record first when asked. It
 * then either watches the object for delivery reports or discards it, clears busy_ and starts the
 * next request. Drafts and OutBox filing are handed to MmSmsArrivals, which answers through a
 * callback once the write is done.
 */
#include "MmSmsSending.h"

#include "MmMessagingProxy.h"
#include "MmNames.h"
#include "MmObjectWatch.h"
#include "MmSmsArrivals.h"
#include "MmSmsPcList.h"
#include "MmSmsProxy.h"
#include "MmSmsRecords.h"
#include "MmSmsStore.h"
#include "ModemManagerModem.h"
#include "SmsArrivalRecords.h"
#include "SmsDraftRequest.h"
#include "SmsRecords.h"
#include "SmsSendRequest.h"

#include <QDBusPendingCallWatcher>
#include <QTimer>
#include <memory>

using namespace MmSmsRecords;

namespace {
constexpr uint16_t kSmsMajor = 768;
constexpr uint16_t kSendMinor = 91, kDraftMinor = 94, kReportMinor = 100, kProgressMinor = 113;
constexpr int kSmsModule = 5;
// Sending waits for the network; ModemManager ends a send that takes too long itself.
constexpr int kSendTimeoutMs = 120000;

// An unset, non-numeric, zero or negative value keeps 120000 ms. For example, "30000" makes the
// timeout 30 s.
int sendTimeoutMs() {
  bool ok = false;
  const int ms = qEnvironmentVariableIntValue("QEL_MM_SEND_TIMEOUT_MS", &ok);
  return ok && ms > 0 ? ms : kSendTimeoutMs;
}

// ModemManager answers a send once the modem did, however late: the call waits that long at
// most (its State tells a success only, not a failure, so the answer is what is waited for).
constexpr int kSendAnswerLimitMs = 3600000;
// ModemManager's relative validity (MM_SMS_VALIDITY_TYPE_RELATIVE), in minutes.
constexpr uint kValidityRelative = 1;

// The properties are those of a sent submit, so record() files it in the OutBox with the sent stat
// and the current UTC time. Only a long message has a refIndex in its summary, and that is
// replaced by the request's reference.
QVariantMap sentRecord(const SmsSendRequest &request) {
  QVariantMap properties{{QStringLiteral("Number"), request.number},
                         {QStringLiteral("Text"), request.text},
                         {QStringLiteral("PduType"), kPduSubmit},
                         {QStringLiteral("State"), kStateSent}};
  QVariantMap record = MmSmsRecords::record(properties, false, QDateTime::currentDateTimeUtc());
  if (record.value(QStringLiteral("concatSmsFlag")).toBool()) {
    QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
    summary.insert(QStringLiteral("refIndex"), int(request.ref));
    record.insert(QStringLiteral("concatSmsInfo"), summary);
  }
  return SmsRecords::stored(record);
}
} // namespace

MmSmsSending::MmSmsSending(ModemManagerModem &modem) : MmArea(modem) {
  modem.on(kSmsMajor, kSendMinor, [this](const UIMsg &msg) {
    const std::optional<SmsSendRequest> request = SmsSendRequest::decode(msg.payload());
    // An undecodable request is answered as failed with an empty result list and never queued.
    if (!request) {
      this->modem().send(kSmsMajor, kSendMinor, 1, UIMsg::kResultFailure, SmsSendResult::payload({}), kSmsModule);
      return;
    }
    send(*request);
  });
  modem.on(kSmsMajor, kDraftMinor, [this](const UIMsg &msg) { onDraft(msg.payload()); });
  modem.on(kSmsMajor, SmsSendWithdraw::kMinor, [this](const UIMsg &) { withdraw(); });
}

MmSmsStore *MmSmsSending::store() const {
  return modem().area<MmSmsStore>();
}

// busy_ is cleared so a send made after the modem returns can start. The delivery watches are
// dropped without discarding their objects.
void MmSmsSending::deviceLeft() {
  // The reports of a modem that went will not come, nor the answers of its sends.
  for (MmObjectWatch *watch : std::as_const(reports_))
    watch->deleteLater();
  reports_.clear();
  waiting_.clear();
  busy_ = false;
}

void MmSmsSending::withdraw() {
  // std::exchange empties the queue before answering, so only waiting requests are withdrawn; the
  // one already with ModemManager goes on. A withdrawn request gets one false word per part,
  // capped at kMaxParts. The closing reply carries 1 while a send is still busy, else 0.
  for (const SmsSendRequest &request : std::exchange(waiting_, {}))
    if (request.returnResult) {
      const int parts = std::min(int(SmsRecords::cut(request.text).size()), SmsSendResult::kMaxParts);
      modem().send(kSmsMajor, kSendMinor, 1, SmsSendResult::kWithdrawn,
                   SmsSendResult::payload(QList<bool>(parts, false)), kSmsModule);
    }
  modem().send(kSmsMajor, SmsSendWithdraw::kMinor, 1, 0, Payload::u32(busy_ ? 1 : 0), kSmsModule);
}

void MmSmsSending::answer(const SmsSendRequest &request, int partCount, bool sent, bool late) {
  // The lambda copies the fields it needs, because filing calls it later, after `request` may be
  // gone. A late outcome always goes out as a late send result. An on-time one goes out only when
  // the request asked for a result.
  auto result = [this, returnResult = request.returnResult, number = request.number, partCount, sent, late](bool) {
    if (late)
      modem().send(kSmsMajor, SmsLateSendResult::kMinor, 0, 0,
                   SmsLateSendResult{number, QList<bool>(partCount, sent)}.encode(), kSmsModule);
    else if (returnResult)
      modem().send(kSmsMajor, kSendMinor, 1, SmsSendResult::kAnswered,
                   SmsSendResult::payload(QList<bool>(partCount, sent)), kSmsModule);
  };
  // The result follows the OutBox's write (the program finds the message there when it hears of
  // it); the write, which may copy a large list, goes beside the requests, kept on disk first.
  MmSmsArrivals *arrivals = modem().area<MmSmsArrivals>();
  // Only a sent message with saveInBox is filed, and the result waits for that write. Every other
  // case is answered at once.
  if (sent && request.saveInBox && arrivals) {
    arrivals->fileForRequest(OutBox, sentRecord(request), result);
    return;
  }
  result(true);
}

void MmSmsSending::refusedBySystem(const QDBusError &error) {
  const UIMsg request = PackageModem::makePackage(kSmsMajor, kSendMinor, 0, 0, {}, kSmsModule);
  modem().tellIfRefusedBySystem(error, &request);
}

void MmSmsSending::send(const SmsSendRequest &request) {
  waiting_.append(request);
  sendNext();
}

// Keeps one send with ModemManager. Both send() and finished() call this, so the queue drains one
// request at a time.
void MmSmsSending::sendNext() {
  if (busy_ || waiting_.isEmpty())
    return;
  busy_ = true;
  start(waiting_.takeFirst());
}

void MmSmsSending::finished(const QString &path, const SmsSendRequest &request, int parts, bool sent, bool late) {
  // The answer goes out first. After that the object either waits for its report or is discarded.
  // An empty path (nothing was created) skips both. busy_ is cleared only afterwards, so the next
  // request starts last.
  answer(request, parts, sent, late);
  if (!path.isEmpty()) {
    if (sent && request.report)
      awaitReport(path, request.number);
    else if (MmSmsStore *st = store())
      st->discard(path);
  }
  busy_ = false;
  sendNext();
}

void MmSmsSending::start(const SmsSendRequest &request) {
  // The part count decides the progress messages and the result words. For example, a text cut
  // into 3 parts sends progress 1/3, 2/3 and 3/3 before Create.
  const int partCount = std::min(int(SmsRecords::cut(request.text).size()), SmsSendResult::kMaxParts);
  MmSmsStore *s = store();
  MmMessagingProxy *messaging = s ? s->messaging() : nullptr;
  // Without Messaging or a number, the request fails without reaching ModemManager. finished()
  // still runs, so the queue moves on.
  if (!messaging || request.number.isEmpty()) {
    finished({}, request, partCount, false, false);
    return;
  }
  if (partCount > 1)
    for (int i = 1; i <= partCount; ++i)
      modem().send(kSmsMajor, kProgressMinor, 0, 0, SmsSendProgress{i, partCount, request.number}.encode(), kSmsModule);
  QVariantMap properties{{QStringLiteral("number"), request.number}, {QStringLiteral("text"), request.text}};
  // The request's own centre comes first, then the one set by the settings. When both are empty,
  // smsc is left out.
  const QString centre = request.centre.isEmpty() ? centre_ : request.centre;
  if (!centre.isEmpty())
    properties.insert(QStringLiteral("smsc"), centre);
  // Only codes 0 to 2 add a relative validity in minutes; for example, code 1 adds 1440.
  if (const std::optional<uint> minutes = validityMinutes(request.validity))
    properties.insert(QStringLiteral("validity"), QVariant::fromValue(MmUintVariant{kValidityRelative, *minutes}));
  if (request.report)
    properties.insert(QStringLiteral("delivery-report-request"), true);

  auto *create = new QDBusPendingCallWatcher(messaging->Create(properties), this);
  connect(create, &QDBusPendingCallWatcher::finished, this, [this, request, partCount](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    QDBusPendingReply<QDBusObjectPath> created = *w;
    if (created.isError()) {
      qWarning().noquote() << "SMS: the message could not be made:" << created.error().message();
      refusedBySystem(created.error());
      finished({}, request, partCount, false, false);
      return;
    }
    const QString path = created.value().path();
    auto *sms = new MmSmsProxy(QLatin1String(MmNames::kService), path, modem().bus(), this);
    // The proxy waits up to an hour for the answer, so a slow network send is not cut off by the
    // bus's default timeout.
    sms->setTimeout(kSendAnswerLimitMs);
    auto *sending = new QDBusPendingCallWatcher(sms->Send(), this);
    // Past the send timeout the program hears that no answer came in time; the send goes on, and
    // its outcome is told late.
    auto late = std::make_shared<bool>(false);
    // The timer is a child of the send's watcher, so it goes once the answer's watcher is deleted.
    auto *timeout = new QTimer(sending);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, this, [this, late, request, partCount] {
      *late = true;
      qWarning("SMS: no answer to the send in time; its outcome is told when it comes");
      if (request.returnResult)
        modem().send(kSmsMajor, kSendMinor, 1, SmsSendResult::kUnanswered,
                     SmsSendResult::payload(QList<bool>(partCount, false)), kSmsModule);
    });
    timeout->start(sendTimeoutMs());
    connect(sending, &QDBusPendingCallWatcher::finished, this,
            [this, sms, path, request, partCount, late](QDBusPendingCallWatcher *s) {
              s->deleteLater();
              sms->deleteLater();
              // Success is judged only by the call's reply, not by the object's State.
              const bool sent = !s->isError();
              if (!sent) {
                qWarning().noquote() << "SMS: sending failed:" << s->error().message();
                refusedBySystem(s->error());
              }
              finished(path, request, partCount, sent, *late);
            });
  });
}

void MmSmsSending::awaitReport(const QString &path, const QString &number) {
  auto *watch = new MmObjectWatch(modem().bus(), path, QLatin1String(MmNames::kSms), this);
  reports_.insert(path, watch);
  // settle runs when the object loads and again whenever DeliveryState changes. While the state is
  // unknown it does nothing. A pending result is reported and the watch stays. A final result is
  // reported, then the watch and the object go.
  auto settle = [this, path, watch, number] {
    const QVariantMap properties = watch->properties();
    const std::optional<int> result = reportResult(properties.value(QStringLiteral("DeliveryState")).toUInt());
    if (!result)
      return;
    const QDateTime when = timestamp(properties.value(QStringLiteral("DischargeTimestamp")).toString());
    const QDateTime moment = when.isValid() ? when : QDateTime::currentDateTimeUtc();
    // The time stamp's zone is given in quarter hours. For example, +01:00 is 3600 s, and 3600 /
    // 900 = 4.
    modem().send(
        kSmsMajor, kReportMinor, 0, 0,
        SmsDeliveryReportRecord{*result, number, SmsTimeStamp::encode(moment, moment.offsetFromUtc() / 900)}.encode(),
        kSmsModule);
    // A pending delivery is tried again by the centre, and reported again.
    if (*result == 2)
      return;
    // A watch that fails is dropped without discarding the object.
    reports_.remove(path);
    watch->deleteLater();
    if (MmSmsStore *s = store())
      s->discard(path);
  };
  connect(watch, &MmObjectWatch::loaded, this, settle);
  connect(watch, &MmObjectWatch::changed, this, [settle](const QVariantMap &changed) {
    if (changed.contains(QStringLiteral("DeliveryState")))
      settle();
  });
  connect(watch, &MmObjectWatch::failed, this, [this, path, watch] {
    reports_.remove(path);
    watch->deleteLater();
  });
}

void MmSmsSending::onDraft(const QByteArray &payload) {
  const std::optional<SmsDraftRequest> draft = SmsDraftRequest::decode(payload);
  if (!draft) {
    modem().send(kSmsMajor, kDraftMinor, 1, UIMsg::kResultFailure, {}, kSmsModule);
    return;
  }
  // A long draft's stat is "n/n", for example "3/3" for three parts, and a single-part draft has
  // an empty stat. The recipients are stored as mobilephone.
  const int partCount = int(SmsRecords::cut(draft->text).size());
  const QVariantMap record{
      {QStringLiteral("messagetext"), draft->text},
      {QStringLiteral("mobilephone"), draft->recipients},
      {QStringLiteral("date"), QDateTime::currentDateTimeUtc()},
      {QStringLiteral("stat"), partCount > 1 ? QStringLiteral("%1/%1").arg(partCount) : QString()}};
  // The answer is 0 when written, else kResultNotWritten. Without an arrivals area it is not
  // written.
  auto answer = [this](bool ok) {
    modem().send(kSmsMajor, kDraftMinor, 1, ok ? 0 : SmsDraftRequest::kResultNotWritten, {}, kSmsModule);
  };
  // At the end of the box the whole list is written: beside the requests, answered once done.
  if (MmSmsArrivals *arrivals = modem().area<MmSmsArrivals>())
    arrivals->writeForRequest([record] { return MmSmsPcList::appendDraft(record); }, answer);
  else
    answer(false);
}
