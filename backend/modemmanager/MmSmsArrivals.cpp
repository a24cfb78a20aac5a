#include "MmSmsArrivals.h"

#include "MmNames.h"
#include "MmSmsPcList.h"
#include "MmSmsRecords.h"
#include "MmSmsStore.h"
#include "ModemManagerModem.h"
#include "PcArrivalQueue.h"
#include "SmsArrivalRecords.h"
#include "SmsRecords.h"

#include <memory>

using namespace MmSmsRecords;

namespace {
constexpr uint16_t kSmsMajor = 768;
constexpr uint16_t kClass0Minor = 99, kReportMinor = 100, kNewMinor = 101;
constexpr int kSmsModule = 5;
// ModemManager's modem state once enabled (MM_MODEM_STATE_ENABLED): the stores are read by then.
constexpr int kModemEnabled = 6;

// The stamp of a moment in its own zone, as the network gives it.
QString stampOf(const QDateTime &when) {
  const QDateTime moment = when.isValid() ? when : QDateTime::currentDateTimeUtc();
  return SmsTimeStamp::encode(moment, moment.offsetFromUtc() / 900);
}
} // namespace

MmSmsArrivals::MmSmsArrivals(ModemManagerModem &modem)
    : MmArea(modem), queue_(new PcArrivalQueue([] { return MmSmsPcList::path(); }, this)) {
  // Arrivals the PC list refuses are not announced until filed: the program hears that they wait.
  queue_->setOnUnfiled([this](int waiting, bool kept, const QList<QVariantMap> &oldest) {
    SmsArrivalsWaiting told{waiting, kept, {}};
    for (const QVariantMap &record : oldest)
      told.first.append(SmsArrivalsWaiting::of(record));
    this->modem().send(kSmsMajor, SmsArrivalsWaiting::kMinor, 0, 0, told.encode(), kSmsModule);
  });
  queue_->setOnEarlierFiled(
      [this] { this->modem().send(kSmsMajor, SmsListReady::kMinor, 0, 0, SmsListReady::encode(0), kSmsModule); });
}

void MmSmsArrivals::deviceArrived() {
  // The areas are all made by now (not yet while this one was being made).
  MmSmsStore *s = store();
  if (listening_ || !s)
    return;
  listening_ = true;
  // What an earlier run had taken and not yet put into the list.
  queue_->loadEarlier();
  queue_->fileQueued();
  connect(s, &MmSmsStore::messageAdded, this, &MmSmsArrivals::added);
  connect(s, &MmSmsStore::messageLoaded, this, &MmSmsArrivals::check);
  connect(s, &MmSmsStore::messageChanged, this, [this](const QString &path) { check(path); });
  connect(s, &MmSmsStore::heldFound, this, &MmSmsArrivals::held);
}

MmSmsStore *MmSmsArrivals::store() const {
  return modem().area<MmSmsStore>();
}

void MmSmsArrivals::deviceLeft() {
  waiting_.clear();
}

void MmSmsArrivals::added(const QString &path, bool received) {
  if (!received || modem().value(QLatin1String(MmNames::kModem), QStringLiteral("State")).toInt() < kModemEnabled)
    return;
  waiting_.insert(path);
  check(path);
}

void MmSmsArrivals::held(const QString &path) {
  MmSmsStore *s = store();
  const QVariantMap record = s->recordOf(path);
  if (record.isEmpty())
    return;
  const bool hidden = !s->shows(kPositionMe);
  if (!isRead(record)) {
    // Came while the program was closed: news, kept where arrivals are kept. In a store the
    // window lists it stays where the user sees it, as it was.
    if (hidden || s->keepsOnPc()) {
      waiting_.insert(path);
      check(path);
    }
    return;
  }
  if (!hidden)
    return;
  // Read before, in a store the window does not list: kept on the PC, as read, without news.
  fileOnPc(path, SmsRecords::stored(record), {});
}

void MmSmsArrivals::fileOnPc(const QString &path, const QVariantMap &record, std::function<void()> filed) {
  // Whether an earlier run took it is known once that run's queue is read (beside the requests);
  // the modem keeps its copy meanwhile.
  if (!queue_->earlierLoaded()) {
    queue_->whenEarlierLoaded([this, path, record, filed] { fileOnPc(path, record, filed); });
    return;
  }
  // The modem's copy goes once the message is on disk, in the queue or the list, and not before:
  // the backend may end at any moment in between and must find it again.
  auto discarded = std::make_shared<bool>(false);
  const auto discard = [this, path, discarded] {
    if (*discarded)
      return;
    *discarded = true;
    if (MmSmsStore *s = store())
      s->discardFiled(path);
  };
  const auto done = [discard, filed](int) {
    discard();
    if (filed)
      filed();
  };
  // An earlier run took it and ended before the modem's copy went: it is filed once, from the
  // queue that run left.
  const QString id = identity(record);
  if (queue_->takenEarlier([&id](const QVariantMap &r) { return identity(r) == id; }, done)) {
    discard();
    return;
  }
  if (queue_->add(record, kPositionPc, done))
    discard();
}

void MmSmsArrivals::check(const QString &path) {
  if (!waiting_.contains(path))
    return;
  const QVariantMap properties = store()->message(path);
  if (properties.isEmpty())
    return;
  if (store()->settleIfNoted(path)) {
    waiting_.remove(path);
    return;
  }
  const uint type = properties.value(QStringLiteral("PduType")).toUInt();
  if (type == kPduStatusReport) {
    waiting_.remove(path);
    announceReport(path, properties);
    return;
  }
  // A long message shows once its last part is in.
  if (type != kPduDeliver || properties.value(QStringLiteral("State")).toUInt() != kStateReceived)
    return;
  waiting_.remove(path);
  if (properties.value(QStringLiteral("Class")).toInt() == 0)
    announceClass0(path, properties);
  else
    announce(path, properties);
}

void MmSmsArrivals::announce(const QString &path, const QVariantMap &properties) {
  MmSmsStore *s = store();
  const QVariantMap record = s->recordOf(path);
  const int position = s->positionOf(properties);
  // ModemManager files arrivals in its default storage whatever the network said: one the window
  // does not list goes to the PC, where it always looks.
  const bool hidden = position < 0 || !s->shows(position);
  if (s->keepsOnPc() || hidden) {
    // Written into the list beside the requests (it may hold a million messages), announced once
    // it is there.
    fileOnPc(path, SmsRecords::stored(record), [this, properties, record] { tell(properties, record, kPositionPc); });
    return;
  }
  s->publishStores();
  tell(properties, record, position);
}

void MmSmsArrivals::tell(const QVariantMap &properties, const QVariantMap &record, int position) {
  const QString number = properties.value(QStringLiteral("Number")).toString();
  const QStringList cut = SmsRecords::cut(properties.value(QStringLiteral("Text")).toString());
  // The stamp and the filed date name the same moment, so the program finds the message again.
  const QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
  const QDateTime filed = summary.value(QStringLiteral("date")).toDateTime();
  const QDateTime own = timestamp(properties.value(QStringLiteral("Timestamp")).toString());
  const QString stamp = stampOf(own.isValid() ? own : filed);
  const quint8 ref = references_.value(number, 0);
  if (cut.size() > 1)
    references_.insert(number, quint8(ref + 1));
  for (int i = 0; i < cut.size(); ++i) {
    SmsArrivalRecord r;
    r.position = position;
    r.number = number;
    r.stamp = stamp;
    r.text = cut.at(i);
    if (cut.size() > 1) {
      r.concat = true;
      r.ref8 = ref;
      r.total = quint8(cut.size());
      r.sequence = quint8(i + 1);
    }
    modem().send(kSmsMajor, kNewMinor, 0, 0, r.encode(), kSmsModule);
  }
}

void MmSmsArrivals::announceReport(const QString &path, const QVariantMap &properties) {
  const std::optional<int> result = reportResult(properties.value(QStringLiteral("DeliveryState")).toUInt());
  QDateTime when = timestamp(properties.value(QStringLiteral("DischargeTimestamp")).toString());
  if (!when.isValid())
    when = timestamp(properties.value(QStringLiteral("Timestamp")).toString());
  modem().send(
      kSmsMajor, kReportMinor, 0, 0,
      SmsDeliveryReportRecord{result.value_or(0), properties.value(QStringLiteral("Number")).toString(), stampOf(when)}
          .encode(),
      kSmsModule);
  store()->discard(path);
}

void MmSmsArrivals::announceClass0(const QString &path, const QVariantMap &properties) {
  modem().send(kSmsMajor, kClass0Minor, 0, 0,
               SmsClass0Record{properties.value(QStringLiteral("Text")).toString(),
                               properties.value(QStringLiteral("Number")).toString()}
                   .encode(),
               kSmsModule);
  // A class-0 message is for the screen only.
  store()->discard(path);
}

void MmSmsArrivals::fileForRequest(int box, const QVariantMap &record, std::function<void(bool)> done, bool copy) {
  const QString name = MmSmsPcList::boxName(box);
  if (name.isEmpty()) {
    if (done)
      done(false);
    return;
  }
  queue_->loadEarlier();
  if (copy)
    queue_->addCopy(name, record, std::move(done));
  else
    queue_->addTo(name, record, std::move(done));
}

void MmSmsArrivals::writeForRequest(std::function<bool()> write, std::function<void(bool)> done) {
  queue_->addWrite([write = std::move(write)](const QString &) { return write(); }, std::move(done));
}
