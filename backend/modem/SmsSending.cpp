#include "SmsSending.h"

#include "ListFile.h"
#include "SimulatedModem.h"
#include "SmsCodec.h"
#include "SmsDraftRequest.h"
#include "SmsSendRequest.h"
#include "SmsStore.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>
#include <memory>
#include <utility>

namespace {
constexpr int kMajor = 768, kMinorSend = 91, kMinorDraft = 94, kMinorCentre = 110, kMinorProgress = 113;
constexpr int kModuleSms = 5;
constexpr int kStatSent = 3;

int partsOf(const QString &text) {
  const int parts = getInputPackNum(reinterpret_cast<const char16_t *>(text.utf16()), unsigned(text.size()), {});
  return qBound(1, parts, SmsSendResult::kMaxParts);
}

QVariantMap part(const QString &number, const QString &text, const QDateTime &now, int seq) {
  return {{QStringLiteral("messagetext"), text},
          {QStringLiteral("mobilephone"), number},
          {QStringLiteral("date"), now},
          {QStringLiteral("stat"), kStatSent},
          {QStringLiteral("sca"), QString()},
          {QStringLiteral("pdu"), QString()},
          {QStringLiteral("pid"), 0},
          {QStringLiteral("dcs"), 0},
          {QStringLiteral("box"), 1},
          {QStringLiteral("index"), 0},
          {QStringLiteral("seqNum"), seq}};
}
} // namespace

SmsSending::SmsSending(SimulatedModem &modem) : ModemPartOf(modem) {
  modem_.on(kMajor, kMinorSend, [this](const UIMsg &msg) {
    const std::optional<SmsSendRequest> request = SmsSendRequest::decode(msg.payload());
    if (!request) {
      modem_.send(kMajor, kMinorSend, 1, UIMsg::kResultFailure, SmsSendResult::payload({}), kModuleSms);
      return;
    }
    handleSend(*request);
  });
  modem_.on(kMajor, kMinorDraft, [this](const UIMsg &msg) { handleDraft(msg.payload()); });
  modem_.on(kMajor, kMinorCentre, [this](const UIMsg &) { handleCentre(); });
  modem_.on(kMajor, SmsSendWithdraw::kMinor, [this](const UIMsg &) { withdraw(); });
  timeout_ = new QTimer(this);
  timeout_->setSingleShot(true);
  connect(timeout_, &QTimer::timeout, this, [this] {
    if (!held_ || held_->timedOut)
      return;
    // The modem keeps the send; the program hears that no answer came in time, and of the
    // outcome once the modem gives it.
    held_->timedOut = true;
    if (held_->request.returnResult)
      modem_.send(kMajor, kMinorSend, 1, SmsSendResult::kUnanswered,
                  SmsSendResult::payload(QList<bool>(partsOf(held_->request.text), false)), kModuleSms);
  });
}

QList<QPair<QString, QString>> SmsSending::sent() const {
  QList<QPair<QString, QString>> out;
  for (const QVariant &v : requests_) {
    const QVariantMap r = v.toMap();
    out.append({r.value(QStringLiteral("number")).toString(), r.value(QStringLiteral("text")).toString()});
  }
  return out;
}

void SmsSending::setSendFailure(const QString &number, int failedParts) {
  if (failedParts <= 0)
    failures_.remove(number);
  else
    failures_.insert(number, failedParts);
}

void SmsSending::setSmsCenter(const QString &number, bool fail) {
  centreSet_ = true;
  centre_ = number;
  centreFails_ = fail;
}

void SmsSending::handleSend(const SmsSendRequest &request) {
  // One send at a time with the modem: the others wait here, where a withdraw still reaches them.
  if (held_ || !waiting_.isEmpty()) {
    waiting_.append(request);
    return;
  }
  take(request);
}

void SmsSending::take(const SmsSendRequest &request) {
  requests_.append(QVariantMap{{QStringLiteral("number"), request.number},
                               {QStringLiteral("text"), request.text},
                               {QStringLiteral("centre"), request.centre},
                               {QStringLiteral("report"), request.report},
                               {QStringLiteral("validity"), int(request.validity)},
                               {QStringLiteral("reference"), int(request.ref)},
                               {QStringLiteral("saveInBox"), request.saveInBox},
                               {QStringLiteral("returnResult"), request.returnResult}});
  if (unanswered_) {
    held_ = Held{request, false};
    if (timeoutMs_ > 0)
      timeout_->start(timeoutMs_);
    return;
  }
  answerNow(request, false, sendOk_);
}

void SmsSending::answerNow(const SmsSendRequest &request, bool late, bool sendOk) {
  const int parts = partsOf(request.text);
  const int failed = sendOk ? qMin(parts, failures_.value(request.number)) : parts;
  QList<bool> results;
  for (int i = 0; i < parts; ++i) {
    if (parts > 1 && !late)
      modem_.send(kMajor, kMinorProgress, 0, 0, SmsSendProgress{i + 1, parts, request.number}.encode(), kModuleSms);
    results.append(i >= failed);
  }
  if (failed == 0)
    sentOut_.append({request.number, request.text});
  auto answer = [this, results, late, number = request.number, returnResult = request.returnResult](bool) {
    if (late)
      modem_.send(kMajor, SmsLateSendResult::kMinor, 0, 0, SmsLateSendResult{number, results}.encode(), kModuleSms);
    else if (returnResult)
      modem_.send(kMajor, kMinorSend, 1, SmsSendResult::kAnswered, SmsSendResult::payload(results), kModuleSms);
  };
  // The result follows the OutBox's write, so that the program finds the message there when it
  // hears of it; the write, which may copy a large list, goes beside the requests.
  if (request.saveInBox && failed == 0 && fileInOutBox(request, parts, answer))
    return;
  answer(true);
}

void SmsSending::setSendsUnanswered(bool on) {
  unanswered_ = on;
  if (on)
    return;
  // The modem comes back to itself: the send it held ends as failed, late, as a network that
  // timed it out answers, and those waiting go to it. A modem that went meanwhile answers nothing.
  if (!modem_.isPlugged()) {
    held_.reset();
    waiting_.clear();
    timeout_->stop();
    return;
  }
  answerHeld(false);
  takeNext();
}

bool SmsSending::answerHeld(bool ok) {
  if (!held_)
    return false;
  timeout_->stop();
  const Held held = *std::exchange(held_, std::nullopt);
  answerNow(held.request, held.timedOut, ok && sendOk_);
  takeNext();
  return true;
}

void SmsSending::takeNext() {
  while (!held_ && !waiting_.isEmpty())
    take(waiting_.takeFirst());
}

void SmsSending::withdraw() {
  for (const SmsSendRequest &request : std::exchange(waiting_, {}))
    if (request.returnResult)
      modem_.send(kMajor, kMinorSend, 1, SmsSendResult::kWithdrawn,
                  SmsSendResult::payload(QList<bool>(partsOf(request.text), false)), kModuleSms);
  modem_.send(kMajor, SmsSendWithdraw::kMinor, 1, 0, Payload::u32(held_ ? 1 : 0), kModuleSms);
}

bool SmsSending::fileInOutBox(const SmsSendRequest &request, int parts, std::function<void(bool)> done) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QVariantMap summary{{QStringLiteral("mobilephone"), request.number},
                      {QStringLiteral("username"), request.number},
                      {QStringLiteral("date"), now},
                      {QStringLiteral("stat"), kStatSent}};
  QVariantMap record;
  if (parts == 1) {
    record = {{QStringLiteral("concatSmsFlag"), false},
              {QStringLiteral("concatSmsInfo"), summary},
              {QStringLiteral("smsInfo"), part(request.number, request.text, now, 0)}};
  } else {
    // The parts as the codec cut them, each boundary taken from the whole text: its encoding is
    // the whole message's (one character that needs Unicode makes every part Unicode), where a
    // rest cut on its own would be read by its own characters and come out in fewer parts.
    QVariantList list;
    const auto *units = reinterpret_cast<const char16_t *>(request.text.utf16());
    const int size = int(request.text.size());
    int from = 0;
    for (int i = 0; i < parts && from < size; ++i) {
      const int end = i + 1 == parts ? size : cutMaxTextLen(units, unsigned(size), unsigned(i + 1), {});
      const int to = qBound(from + 1, end, size);
      list.append(part(request.number, request.text.mid(from, to - from), now, i + 1));
      from = to;
    }
    summary.insert(QStringLiteral("messagetext"), request.text);
    summary.insert(QStringLiteral("refIndex"), int(request.ref));
    summary.insert(QStringLiteral("totalNum"), parts);
    record = {{QStringLiteral("concatSmsFlag"), true},
              {QStringLiteral("concatSmsInfo"), summary},
              {QStringLiteral("smsInfo"), list}};
  }
  SmsStore *store = SmsStore::of(modem_);
  if (!store)
    return false;
  // Kept on disk beside the list first: a message that went out is in the OutBox even when the
  // backend ends before the list's write.
  store->fileOnPc(QStringLiteral("OutBox"), record, std::move(done));
  return true;
}

void SmsSending::handleDraft(const QByteArray &payload) {
  const std::optional<SmsDraftRequest> draft = SmsDraftRequest::decode(payload);
  if (!draft) {
    modem_.send(kMajor, kMinorDraft, 1, UIMsg::kResultFailure, {}, kModuleSms);
    return;
  }
  const int parts = partsOf(draft->text);
  // To the second, as the list keeps it: the answer tells the program this very time.
  const qint64 secs = QDateTime::currentSecsSinceEpoch();
  const QString stat = parts > 1 ? QStringLiteral("%1/%1").arg(parts) : QString();
  const QVariantMap record{{QStringLiteral("messagetext"), draft->text},
                           {QStringLiteral("mobilephone"), draft->recipients},
                           {QStringLiteral("date"), QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc())},
                           {QStringLiteral("stat"), stat}};
  if (!draftOk_) {
    modem_.send(kMajor, kMinorDraft, 1, UIMsg::kResultFailure, {}, kModuleSms);
    return;
  }
  // What the append did, told with the answer: the program takes the draft as one record rather
  // than reading the list again (a long list is a long read).
  auto appended = std::make_shared<ListFile::Replaced>();
  auto answer = [this, appended, secs, stat](bool written) {
    QByteArray told;
    if (written && appended->after.size >= 0) {
      SmsDraftStored stored;
      stored.beforeSize = appended->before.size;
      stored.beforeMtimeNs = appended->before.mtimeNs;
      stored.beforeInode = appended->before.inode;
      stored.afterSize = appended->after.size;
      stored.afterMtimeNs = appended->after.mtimeNs;
      stored.afterInode = appended->after.inode;
      stored.inPlace = appended->inPlace;
      stored.growth = appended->growth;
      stored.dateSecs = secs;
      stored.stat = stat;
      told = stored.encode().value_or(QByteArray());
    }
    modem_.send(kMajor, kMinorDraft, 1, written ? 0 : SmsDraftRequest::kResultNotWritten, told, kModuleSms);
  };
  SmsStore *store = SmsStore::of(modem_);
  if (!store) {
    answer(false);
    return;
  }
  // At the end of the box, beside the requests, answered once done: the record's text alone goes
  // into the list where it lies (a long list is not written whole for one draft).
  store->writeOnPc(
      [record, appended](const QString &path) {
        return ListFile::append(path, QStringLiteral("DraftBox"), {record}, appended.get());
      },
      answer);
}

void SmsSending::handleCentre() {
  const QString centre = centreSet_ ? centre_ : modem_.scenario().value(QStringLiteral("SMSC")).toString();
  if (centreFails_ || centre.isEmpty()) {
    modem_.send(kMajor, kMinorCentre, 1, UIMsg::kResultFailure, {}, kModuleSms);
    return;
  }
  modem_.send(kMajor, kMinorCentre, 1, 0, SmsCentreReply::encode(centre), kModuleSms);
}
