/*
 * Delivers network-side messages to the program. deliver() cuts a text into parts and builds a
 * list record. It hands the record to SmsStore and announces each part with its own package once
 * the message is stored, either at once or later through the store's callback. The other senders
 * build one record each and send it without storing anything.
 */
#include "SmsArrivals.h"

#include "SimulatedModem.h"
#include "SmsArrivalRecords.h"
#include "SmsCodec.h"
#include "SmsRecords.h"
#include "SmsStore.h"

#include <QDateTime>

namespace {
constexpr uint16_t kSmsMajor = 768, kMmsMajor = 8192;
constexpr uint16_t kClass0Minor = 99, kReportMinor = 100, kNewMinor = 101, kRechargeMinor = 102, kBroadcastMinor = 106,
                   kMmsPushMinor = 194;
constexpr int kSmsModule = 5;
// The network's zone: 8 hours east of GMT, in quarter hours.
constexpr int kZoneQuarters = 32;

QString stampNow() {
  return SmsTimeStamp::encode(QDateTime::currentDateTimeUtc(), kZoneQuarters);
}

// seq is 0 for a single message and 1-based for the parts of a long one; stat 0 is the unread
// state that SmsRecords::setRead turns to 1.
QVariantMap part(const QString &number, const QString &text, const QDateTime &date, int seq) {
  return {{QStringLiteral("messagetext"), text},
          {QStringLiteral("mobilephone"), number},
          {QStringLiteral("date"), date},
          {QStringLiteral("stat"), 0},
          {QStringLiteral("sca"), QString()},
          {QStringLiteral("pdu"), QString()},
          {QStringLiteral("pid"), 0},
          {QStringLiteral("dcs"), 0},
          {QStringLiteral("box"), 0},
          {QStringLiteral("index"), 0},
          {QStringLiteral("seqNum"), seq}};
}
} // namespace

SmsArrivals::SmsArrivals(SimulatedModem &modem) : ModemPartOf(modem) {
  modem_.onSimReady([this] {
    const QVariantList arrivals =
        modem_.scenario().value(QStringLiteral("SMS")).toMap().value(QStringLiteral("Arrivals")).toList();
    for (const QVariant &a : arrivals) {
      const QVariantMap m = a.toMap();
      deliver(m.value(QStringLiteral("From")).toString(), m.value(QStringLiteral("Text")).toString(),
              m.value(QStringLiteral("Position"), -1).toInt());
    }
  });
}

int SmsArrivals::deliver(const QString &from, const QString &text, int position, const QList<int> &order) {
  SmsStore *store = SmsStore::of(modem_);
  // Without a store nothing is delivered and 0 is answered.
  if (!store)
    return 0;
  if (position < 0)
    position = store->receivePosition();
  const QStringList parts = SmsRecords::cut(text);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // References are counted per sender, and only a long message uses one up: a sender's first long
  // text gets 0 and its next gets 1. quint8 wraps from 255 to 0, and single-part messages leave
  // the count alone.
  const quint8 ref = references_.value(from, 0);
  QVariantMap summary{{QStringLiteral("mobilephone"), from},
                      {QStringLiteral("username"), from},
                      {QStringLiteral("date"), now},
                      {QStringLiteral("stat"), 0}};
  QVariantMap record;
  if (parts.size() == 1) {
    record = {{QStringLiteral("concatSmsFlag"), false},
              {QStringLiteral("concatSmsInfo"), summary},
              {QStringLiteral("smsInfo"), part(from, text, now, 0)}};
  } else {
    references_.insert(from, quint8(ref + 1));
    QVariantList list;
    for (int i = 0; i < parts.size(); ++i)
      list << part(from, parts.at(i), now, i + 1);
    summary.insert(QStringLiteral("messagetext"), text);
    summary.insert(QStringLiteral("refIndex"), int(ref));
    summary.insert(QStringLiteral("totalNum"), int(parts.size()));
    record = {{QStringLiteral("concatSmsFlag"), true},
              {QStringLiteral("concatSmsInfo"), summary},
              {QStringLiteral("smsInfo"), list}};
  }
  // By default every part is announced in turn: three parts give 1, 2, 3.
  QList<int> sequence = order;
  if (sequence.isEmpty())
    for (int i = 1; i <= parts.size(); ++i)
      sequence << i;
  // The stamp and the filed date name the same moment, so the program finds the message again.
  const QString stamp = SmsTimeStamp::encode(now, kZoneQuarters);
  // Told once the message is in its store: at once, or, when the PC list's lock is held by
  // another writer, once the queued message is filed.
  const auto announce = [this, from, stamp, parts, ref, sequence](int stored) {
    if (stored < 0)
      return;
    for (int seq : sequence) {
      // Sequence numbers outside the parts are skipped: order {3, 1} for two parts announces only
      // part 1.
      if (seq < 1 || seq > parts.size())
        continue;
      SmsArrivalRecord r;
      r.position = stored;
      r.number = from;
      r.stamp = stamp;
      r.text = parts.at(seq - 1);
      if (parts.size() > 1) {
        r.concat = true;
        r.ref8 = ref;
        r.total = quint8(parts.size());
        r.sequence = quint8(seq);
      }
      modem_.send(kSmsMajor, kNewMinor, 0, 0, r.encode(), kSmsModule);
    }
  };
  const int stored = store->storeArrival(position, record, int(parts.size()), announce);
  // A queued arrival already counts its parts as delivered, and the store runs announce once it
  // files the message; any other negative result means nothing was stored.
  if (stored == SmsStore::kQueued)
    return int(parts.size());
  if (stored < 0)
    return 0;
  announce(stored);
  return int(parts.size());
}

void SmsArrivals::deliverClass0(const QString &from, const QString &text) {
  // Class-0 messages, reports, broadcasts and recharge messages are sent as single packages
  // without being stored.
  modem_.send(kSmsMajor, kClass0Minor, 0, 0, SmsClass0Record{text, from}.encode(), kSmsModule);
}

void SmsArrivals::deliverReport(const QString &to, int result) {
  modem_.send(kSmsMajor, kReportMinor, 0, 0, SmsDeliveryReportRecord{result, to, stampNow()}.encode(), kSmsModule);
}

void SmsArrivals::broadcast(const QString &from, const QString &text) {
  modem_.send(kSmsMajor, kBroadcastMinor, 1, 0, SmsBroadcastRecord{from, text}.encode(), kSmsModule);
}

void SmsArrivals::deliverRecharge(const QString &from, const QString &text) {
  SmsArrivalRecord r;
  r.number = from;
  r.stamp = stampNow();
  r.text = text;
  modem_.send(kSmsMajor, kRechargeMinor, 0, 0, r.encode(), kSmsModule);
}

void SmsArrivals::pushMms(const QByteArray &data) {
  // Anything past 8192 bytes is dropped.
  modem_.send(kMmsMajor, kMmsPushMinor, 0, 0, data.left(8192), kSmsModule);
}
