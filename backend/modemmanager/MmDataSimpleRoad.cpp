/*
 * Brings the modem's data link up through ModemManager's Simple interface, then follows the bearer
 * that the connect answers with until the link is taken down or lost. bringUp starts a
 * Simple.Connect. Its answer either fails the road or passes the bearer path to connected, which
 * disconnects the bearer at once if a takeDown came in the meantime; otherwise it watches the
 * bearer's properties to decide between up and failed. The session counter lets every deferred
 * callback check that it still belongs to the current attempt. active_ makes fail and finishDown
 * report at most once per attempt, and address and counters read the watched bearer only while the
 * link is up.
 */
#include "MmDataSimpleRoad.h"

#include "ActionFailureLayout.h"
#include "MmNames.h"
#include "MmObjectWatch.h"
#include "MmSimpleProxy.h"
#include "ModemManagerModem.h"

#include <QDBusPendingCallWatcher>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTimer>

namespace {
// A connect waits for registration and the network's answer: far longer than a usual call.
constexpr int kConnectTimeoutMs = 180000;
constexpr int kDisconnectTimeoutMs = 60000;
// MMBearerIpMethod: the link's address is negotiated by pppd on the data port.
constexpr uint kIpMethodPpp = 1;
} // namespace

MmDataSimpleRoad::MmDataSimpleRoad(ModemManagerModem &modem, QObject *parent) : MmDataRoad(parent), modem_(modem) {}

MmDataSimpleRoad::~MmDataSimpleRoad() = default;

void MmDataSimpleRoad::bringUp(const MmDataProfile &profile) {
  // Each callback below captures this value, and a later bringUp bumps session_, so answers still
  // arriving from this attempt are dropped.
  const int session = ++session_;
  active_ = true;
  connecting_ = true;
  cancelled_ = false;
  up_ = false;
  bearerPath_.clear();
  // The objects of an earlier attempt are deleted first so their signals cannot reach this one; on
  // the first call both are null.
  delete bearer_;
  bearer_ = nullptr;
  delete simple_;
  simple_ = nullptr;
  if (!modem_.hasModem() || !modem_.hasInterface(QLatin1String(MmNames::kSimple))) {
    // Deferred to the event loop so that failed is never emitted from inside bringUp.
    QTimer::singleShot(0, this, [this, session] {
      if (session == session_)
        fail(QStringLiteral("the modem cannot connect yet"));
    });
    return;
  }
  simple_ = new MmSimpleProxy(QLatin1String(MmNames::kService), modem_.modemPath(), modem_.bus(), this);
  simple_->setTimeout(kConnectTimeoutMs);
  auto *call = new QDBusPendingCallWatcher(simple_->Connect(profile.simpleConnectProperties()), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this, session](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    if (session != session_)
      return;
    // From here on, takeDown no longer sends the catch-all Disconnect, because the bearer path is
    // known or the attempt is over.
    connecting_ = false;
    QDBusPendingReply<QDBusObjectPath> reply = *w;
    if (reply.isError()) {
      // A connect refused after takeDown ends in down, not failed.
      if (cancelled_)
        finishDown();
      else
        failWith(reply.error());
      return;
    }
    connected(reply.value().path());
  });
}

void MmDataSimpleRoad::connected(const QString &bearer) {
  bearerPath_ = bearer;
  // takeDown came while the connect was under way and did not stop it, so the bearer it produced
  // is disconnected now; down follows that answer.
  if (cancelled_) {
    disconnectBearer();
    return;
  }
  watchBearer(bearer);
}

void MmDataSimpleRoad::watchBearer(const QString &bearer) {
  const int session = session_;
  bearer_ = new MmObjectWatch(modem_.bus(), bearer, QLatin1String(MmNames::kBearer), this);
  connect(bearer_, &MmObjectWatch::loaded, this, [this, session] {
    // active_ is false once the attempt failed or was taken down, so a late first load never
    // reports up.
    if (session != session_ || !active_)
      return;
    if (!bearer_->value(QStringLiteral("Connected")).toBool()) {
      fail(QStringLiteral("the bearer did not connect"));
      return;
    }
    // Only NetworkManager runs pppd on ModemManager's behalf: on this road a PPP link would stand
    // connected without an address, so it is let go.
    const QVariantMap ip4 = mmValue<QVariantMap>(bearer_->value(QStringLiteral("Ip4Config")));
    const QVariantMap ip6 = mmValue<QVariantMap>(bearer_->value(QStringLiteral("Ip6Config")));
    // The IPv4 method is PPP and the IPv6 method is 0 or 1, so neither family has an address this
    // road can use. Example: methods 1 and 0 give up the link; methods 1 and 2 keep it.
    if (ip4.value(QStringLiteral("method")).toUInt() == kIpMethodPpp &&
        ip6.value(QStringLiteral("method")).toUInt() <= kIpMethodPpp) {
      if (simple_)
        simple_->Disconnect(QDBusObjectPath(bearerPath_));
      // The program is told the reason first, tied to the request given by setRequest.
      modem_.tellWhyFailed(ActionFailureLayout::kNoAddress, &request_);
      fail(QStringLiteral("no address was set up: the modem connects through PPP, which only NetworkManager starts"));
      return;
    }
    up_ = true;
    emit up();
  });
  connect(bearer_, &MmObjectWatch::changed, this, [this, session](const QVariantMap &changed) {
    // Only a change of Connected after the link came up matters here; before that, loaded decides.
    if (session != session_ || !up_ || !changed.contains(QStringLiteral("Connected")))
      return;
    if (!changed.value(QStringLiteral("Connected")).toBool())
      finishDown();
  });
  connect(bearer_, &MmObjectWatch::failed, this, [this, session] {
    if (session != session_)
      return;
    // Once up, a bearer that cannot be read counts as a lost link (down); before up, it is a
    // failed bring-up.
    if (up_)
      finishDown();
    else
      fail(QStringLiteral("the bearer cannot be read"));
  });
}

void MmDataSimpleRoad::takeDown() {
  // With nothing under way no signal follows, so a repeated takeDown does nothing.
  if (!active_)
    return;
  // Makes the pending connect answer end in down instead of failed or up.
  cancelled_ = true;
  if (connecting_) {
    // The bearer is not known yet: ModemManager stops every bearer's attempt, and the connect
    // answers with an error (or the bearer, which is then disconnected).
    if (simple_)
      simple_->Disconnect(QDBusObjectPath(QStringLiteral("/")));
    return;
  }
  // With no bearer there is nothing to disconnect, yet down is still sent from the event loop
  // rather than from inside takeDown.
  if (bearerPath_.isEmpty()) {
    const int session = session_;
    QTimer::singleShot(0, this, [this, session] {
      if (session == session_)
        finishDown();
    });
    return;
  }
  disconnectBearer();
}

void MmDataSimpleRoad::disconnectBearer() {
  const int session = session_;
  // A disconnect waits less than a connect.
  simple_->setTimeout(kDisconnectTimeoutMs);
  auto *call = new QDBusPendingCallWatcher(simple_->Disconnect(QDBusObjectPath(bearerPath_)), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this, session](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    // down follows whether or not the Disconnect succeeded.
    if (session == session_)
      finishDown();
  });
}

void MmDataSimpleRoad::finishDown() {
  // Keeps one link from reporting down twice, for example when both a bearer change and a
  // Disconnect answer end it.
  if (!active_)
    return;
  active_ = up_ = false;
  emit down();
}

void MmDataSimpleRoad::failWith(const QDBusError &error) {
  modem_.tellIfRefusedBySystem(error, &request_);
  fail(error.message());
}

void MmDataSimpleRoad::fail(const QString &why) {
  if (!active_)
    return;
  active_ = up_ = false;
  emit failed(why);
}

// Returns the bearer's configured address when ModemManager gives one, else the first IPv4 address
// on the bearer's interface, and empty when there is none or the link is not up.
QString MmDataSimpleRoad::address() {
  if (!bearer_ || !up_)
    return {};
  const QVariantMap ip4 = mmValue<QVariantMap>(bearer_->value(QStringLiteral("Ip4Config")));
  const QString given = ip4.value(QStringLiteral("address")).toString();
  if (!given.isEmpty())
    return given;
  // Given by DHCP or PPP: the address is the interface's.
  const QNetworkInterface iface =
      QNetworkInterface::interfaceFromName(bearer_->value(QStringLiteral("Interface")).toString());
  for (const QNetworkAddressEntry &entry : iface.addressEntries())
    if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
      return entry.ip().toString();
  return {};
}

std::optional<MmDataMeter::Counters> MmDataSimpleRoad::counters() {
  if (!bearer_ || !up_)
    return std::nullopt;
  // The interface's counters under interfaceRoot_ come first. The bearer's Stats are the fallback,
  // and Stats lacking either byte key give no counters.
  if (auto c = MmDataMeter::readInterface(bearer_->value(QStringLiteral("Interface")).toString(), interfaceRoot_))
    return c;
  const QVariantMap stats = mmValue<QVariantMap>(bearer_->value(QStringLiteral("Stats")));
  if (!stats.contains(QStringLiteral("tx-bytes")) || !stats.contains(QStringLiteral("rx-bytes")))
    return std::nullopt;
  return MmDataMeter::Counters{stats.value(QStringLiteral("tx-bytes")).toULongLong(),
                               stats.value(QStringLiteral("rx-bytes")).toULongLong()};
}
