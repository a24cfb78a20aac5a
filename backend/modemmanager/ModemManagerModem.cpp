#include "ModemManagerModem.h"

#include "ActionFailureLayout.h"
#include "DBusObjectManagerProxy.h"
#include "DBusPropertiesProxy.h"
#include "MmArea.h"
#include "MmData.h"
#include "MmDevice.h"
#include "MmLocation.h"
#include "MmNames.h"
#include "MmNetwork.h"
#include "MmSim.h"
#include "MmSmsArrivals.h"
#include "MmSmsSending.h"
#include "MmSmsSettings.h"
#include "MmSmsStore.h"
#include "MmUnsupported.h"
#include "MmUssd.h"
#include "MmVoice.h"
#include "MmVoiceServices.h"
#include "NmNames.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QTimer>

namespace {
constexpr int kPatienceMs = 3000;
} // namespace

// The areas of the modem, in the order they hear of the device: the device itself first, then its
// card, then what builds on them. Adding an area: one class deriving from MmArea, one line here.
QList<MmArea *> ModemManagerModem::makeAreas() {
  return {
      new MmDevice(*this),
      new MmSim(*this),
      new MmNetwork(*this),
      new MmUnsupported(*this),
      new MmVoice(*this),
      new MmVoiceServices(*this),
      new MmLocation(*this),
      new MmData(*this),
      // Messages: the stores first, the arrivals and sending build on them.
      new MmSmsStore(*this),
      new MmSmsArrivals(*this),
      new MmSmsSending(*this),
      new MmSmsSettings(*this),
      new MmUssd(*this),
  };
}

ModemManagerModem::ModemManagerModem(const QDBusConnection &bus, QObject *parent)
    : PackageModem(parent), bus_(bus),
      serviceWatcher_(new QDBusServiceWatcher(QLatin1String(MmNames::kService), bus_,
                                              QDBusServiceWatcher::WatchForOwnerChange, this)),
      objects_(nullptr) {
  registerMmTypes();
  objects_ =
      new DBusObjectManagerProxy(QLatin1String(MmNames::kService), QLatin1String(MmNames::kManagerPath), bus_, this);
  connect(objects_, &DBusObjectManagerProxy::InterfacesAdded, this, &ModemManagerModem::onInterfacesAdded);
  connect(objects_, &DBusObjectManagerProxy::InterfacesRemoved, this, &ModemManagerModem::onInterfacesRemoved);
  connect(serviceWatcher_, &QDBusServiceWatcher::serviceRegistered, this, &ModemManagerModem::serviceAppeared);
  connect(serviceWatcher_, &QDBusServiceWatcher::serviceUnregistered, this, &ModemManagerModem::serviceVanished);

  // The program's handshake is answered as the program's arrival is.
  on(ModemMsg::kHandshakeMajor, ModemMsg::kHandshakeMinor, [this](const UIMsg &) { programAppeared(); });
  areas_ = makeAreas();

  patience_.setSingleShot(true);
  patience_.setInterval(kPatienceMs);
  connect(&patience_, &QTimer::timeout, this, &ModemManagerModem::settle);
  patience_.start();
  fetchObjects();
}

ModemManagerModem::~ModemManagerModem() = default;

void ModemManagerModem::programAppeared() {
  programSeen_ = true;
  told_ = false;
  send(ModemMsg::kHandshakeMajor, ModemMsg::kHandshakeMinor, 0, 0, {}, 0);
  if (!settled_)
    return;
  if (hasModem())
    tellArrived();
  else
    tellLeft();
}

bool ModemManagerModem::tellIfRefusedBySystem(const QDBusError &error, const UIMsg *request) {
  static const QStringList kRefusals{
      QLatin1String(MmNames::kErrorUnauthorized), QLatin1String(NmNames::kErrorPermissionDenied),
      QLatin1String(NmNames::kErrorSettingsPermissionDenied), QLatin1String(MmNames::kErrorAccessDenied)};
  if (!kRefusals.contains(error.name()))
    return false;
  qWarning().noquote() << "The system refused a call:" << error.name() << error.message();
  tellWhyFailed(ActionFailureLayout::kRefusedBySystem, request);
  return true;
}

void ModemManagerModem::tellWhyFailed(quint32 reason, const UIMsg *request) {
  ActionFailureLayout::Failure failure;
  if (request)
    failure = {request->majorId, request->minorId, quint32(request->moduleId)};
  failure.reason = reason;
  send(ActionFailureLayout::kMajor, ActionFailureLayout::kMinor, 0, 0, ActionFailureLayout::encode(failure),
       ActionFailureLayout::kModule);
}

void ModemManagerModem::serviceAppeared() {
  fetchObjects();
}

void ModemManagerModem::serviceVanished() {
  // An answer still on its way comes from the service that left.
  ++fetchGeneration_;
  serviceRunning_ = false;
  if (hasModem())
    drop();
  else if (settled_)
    tellLeft();
  settle();
}

void ModemManagerModem::fetchObjects() {
  const int generation = ++fetchGeneration_;
  // No ModemManager (or one that cannot list its objects) is the same as no modem for the user;
  // only a service nobody runs (nor the bus can start) is told as such, and a bus that cannot be
  // reached at all (no system bus in a container) is told as that, not as a running service.
  const auto take = [this, generation](const QDBusPendingReply<MmManagedObjects> &reply, bool busReachable) {
    if (generation != fetchGeneration_)
      return;
    busReachable_ = busReachable;
    serviceRunning_ =
        busReachable_ &&
        (!reply.isError() || (reply.error().type() != QDBusError::ServiceUnknown &&
                              reply.error().name() != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")));
    takeObjects(reply.isError() || !busReachable_ ? MmManagedObjects{} : reply.value());
    // The service came back without a modem: the program hears "no device" again, now without
    // the service's absence.
    if (settled_ && !hasModem())
      tellLeft();
    settle();
  };
  if (!bus_.isConnected()) {
    // A call on a connection that never was is not answered at all: the look ends here.
    QTimer::singleShot(0, this, [take] { take(QDBusPendingReply<MmManagedObjects>(), false); });
    return;
  }
  auto *call = new QDBusPendingCallWatcher(objects_->GetManagedObjects(), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [take](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    const QDBusPendingReply<MmManagedObjects> reply = *w;
    const QDBusError::ErrorType error = reply.isError() ? reply.error().type() : QDBusError::NoError;
    take(reply, error != QDBusError::Disconnected && error != QDBusError::NoServer);
  });
}

void ModemManagerModem::takeObjects(const MmManagedObjects &objects) {
  if (hasModem()) {
    const auto it = objects.constFind(QDBusObjectPath(modemPath_));
    if (it != objects.cend() && it->contains(QLatin1String(MmNames::kModem))) {
      for (auto i = it->cbegin(); i != it->cend(); ++i)
        interfaces_.insert(i.key(), i.value());
      return;
    }
    drop();
  }
  // The first modem in path order: the same one on every start when several are plugged in.
  for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
    if (it->contains(QLatin1String(MmNames::kModem))) {
      adopt(it.key().path(), it.value());
      return;
    }
  }
}

void ModemManagerModem::adopt(const QString &path, const MmInterfaceMap &interfaces) {
  modemPath_ = path;
  interfaces_.clear();
  for (auto it = interfaces.cbegin(); it != interfaces.cend(); ++it)
    interfaces_.insert(it.key(), it.value());
  modemProperties_ = new DBusPropertiesProxy(QLatin1String(MmNames::kService), path, bus_, this);
  connect(modemProperties_, &DBusPropertiesProxy::PropertiesChanged, this, &ModemManagerModem::onPropertiesChanged);
  if (settled_)
    tellArrived();
}

void ModemManagerModem::drop() {
  delete modemProperties_;
  modemProperties_ = nullptr;
  modemPath_.clear();
  interfaces_.clear();
  if (settled_)
    tellLeft();
}

void ModemManagerModem::onInterfacesAdded(const QDBusObjectPath &path, const MmInterfaceMap &interfaces) {
  if (path.path() == modemPath_) {
    for (auto it = interfaces.cbegin(); it != interfaces.cend(); ++it)
      interfaces_.insert(it.key(), it.value());
    if (told_ && toldPresent_)
      forAreas([&](MmArea *a) { a->interfacesAdded(interfaces.keys()); });
    return;
  }
  if (!hasModem() && interfaces.contains(QLatin1String(MmNames::kModem)))
    adopt(path.path(), interfaces);
}

void ModemManagerModem::onInterfacesRemoved(const QDBusObjectPath &path, const QStringList &interfaces) {
  if (path.path() != modemPath_)
    return;
  if (interfaces.contains(QLatin1String(MmNames::kModem))) {
    drop();
    // Another modem may still be plugged in.
    fetchObjects();
    return;
  }
  for (const QString &name : interfaces)
    interfaces_.remove(name);
  if (told_ && toldPresent_)
    forAreas([&](MmArea *a) { a->interfacesRemoved(interfaces); });
}

void ModemManagerModem::onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                            const QStringList &invalidated) {
  QVariantMap &props = interfaces_[interface];
  for (auto it = changed.cbegin(); it != changed.cend(); ++it)
    props.insert(it.key(), it.value());
  for (const QString &name : invalidated)
    props.remove(name);
  if (told_ && toldPresent_)
    forAreas([&](MmArea *a) { a->propertiesChanged(interface, changed); });
}

void ModemManagerModem::reread(const QString &interface, const QStringList &names) {
  if (!modemProperties_)
    return;
  const QString path = modemPath_;
  for (const QString &name : names) {
    auto *call = new QDBusPendingCallWatcher(modemProperties_->Get(interface, name), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call, path, interface, name] {
      call->deleteLater();
      const QDBusPendingReply<QDBusVariant> reply = *call;
      // The modem may have left (or another come) while the answer was on its way. A change told
      // after the answer comes after it on the bus too, so the answer never overwrites a newer one.
      if (reply.isError() || path != modemPath_ || !interfaces_.contains(interface))
        return;
      onPropertiesChanged(interface, {{name, reply.value().variant()}}, {});
    });
  }
}

void ModemManagerModem::settle() {
  patience_.stop();
  if (settled_)
    return;
  settled_ = true;
  if (hasModem())
    tellArrived();
  else
    tellLeft();
}

void ModemManagerModem::tellArrived() {
  if (!programSeen_)
    return;
  told_ = true;
  toldPresent_ = true;
  forAreas([](MmArea *a) { a->deviceArrived(); });
}

void ModemManagerModem::tellLeft() {
  // "No device" is said once, not again for every failed look, unless the service came or went.
  if (!programSeen_ || (told_ && !toldPresent_ && toldServiceRunning_ == serviceRunning_))
    return;
  told_ = true;
  toldPresent_ = false;
  toldServiceRunning_ = serviceRunning_;
  forAreas([](MmArea *a) { a->deviceLeft(); });
  if (!busReachable_)
    tellWhyFailed(ActionFailureLayout::kSystemBusUnreachable);
  else if (!serviceRunning_)
    tellWhyFailed(ActionFailureLayout::kModemServiceNotRunning);
}
