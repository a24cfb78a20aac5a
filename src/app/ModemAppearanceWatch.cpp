/*
 * Reports once that a ModemManager modem is there. start() subscribes to InterfacesAdded and then
 * asks the object manager for its managed objects, so a modem that was already listed and one
 * added later both reach found(). found() sets present_ and emits modemPresent() only on its first
 * call, whichever path gets there first. A simulated modem touches no bus, and found() runs from
 * the event loop after start() returns. Without a bus connection nothing is reported.
 */
#include "ModemAppearanceWatch.h"

#include "MmNames.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

namespace {
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
} // namespace

ModemAppearanceWatch::ModemAppearanceWatch(bool simulated, QObject *parent) : QObject(parent), simulated_(simulated) {}

QDBusConnection ModemAppearanceWatch::bus() {
  // Only the exact value "session" selects the session bus; an unset or any other value means the
  // system bus.
  return qEnvironmentVariable("QEL_MODEM_WATCH_BUS") == QLatin1String("session") ? QDBusConnection::sessionBus()
                                                                                 : QDBusConnection::systemBus();
}

void ModemAppearanceWatch::start() {
  if (simulated_) {
    // A zero timeout queues the call, so the signal goes out from the event loop and not inside
    // start().
    QTimer::singleShot(0, this, [this] { found(); });
    return;
  }
  QDBusConnection b = bus();
  if (!b.isConnected()) {
    qWarning("no system bus: a modem that appears is not noticed");
    return;
  }
  // Listening first: a modem added between the question and its answer is not missed.
  b.connect(MmNames::kService, MmNames::kManagerPath, kObjectManager, QStringLiteral("InterfacesAdded"), this,
            SLOT(interfacesAdded(QDBusMessage)));
  QDBusMessage ask = QDBusMessage::createMethodCall(MmNames::kService, MmNames::kManagerPath, kObjectManager,
                                                    QStringLiteral("GetManagedObjects"));
  auto *call = new QDBusPendingCallWatcher(b.asyncCall(ask), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
    // This is deleteLater rather than delete because the watcher is still emitting finished while
    // this lambda runs.
    w->deleteLater();
    const QDBusMessage reply = w->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
      return; // ModemManager not running yet: its first modem comes as InterfacesAdded
    // a{oa{sa{sv}}}: only the object paths matter.
    // Read to the end: a map left open keeps the reader Qt made for it.
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    bool modem = false;
    arg.beginMap();
    while (!arg.atEnd()) {
      QDBusObjectPath path;
      arg.beginMapEntry();
      arg >> path;
      QMap<QString, QVariantMap> interfaces;
      arg >> interfaces;
      arg.endMapEntry();
      // The walk goes on after a match; only paths that begin with the modem prefix count.
      modem |= path.path().startsWith(MmNames::kModemPathPrefix);
    }
    arg.endMap();
    if (modem)
      found();
  });
}

void ModemAppearanceWatch::interfacesAdded(const QDBusMessage &message) {
  // value(0) gives an invalid QVariant, rather than failing, when the signal carries no arguments.
  const QVariant path = message.arguments().value(0);
  if (path.value<QDBusObjectPath>().path().startsWith(MmNames::kModemPathPrefix))
    found();
}

void ModemAppearanceWatch::found() {
  // The GetManagedObjects answer and any number of InterfacesAdded signals can all land here; the
  // flag keeps modemPresent() to one emission.
  if (present_)
    return;
  present_ = true;
  emit modemPresent();
}
