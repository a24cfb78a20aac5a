// The stand-in updater: owns the updater's bus name, keeps every command the connection manager
// sends (each an XML property list) and answers them through Received(). It updates nothing and
// asks no update server: a manual update is answered "NoServer" (no update server answered),
// "UpToDate" with the version the command named once SetServerAnswers(true) stands in for a server
// that knows no newer one, or "Available" with the version SetOffer() named. It ends when the connection manager leaves
// the session bus, or the bus itself goes.
#include "BusNames.h"
#include "Plist.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {
class Updater : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.qel.Updater")
public:
  using QObject::QObject;

public slots:
  // The answer to a manual update (an XML property list); empty for the other commands.
  Q_SCRIPTABLE QString Command(const QString &xml) {
    received_.append(xml);
    QVariant parsed;
    Plist::fromData(xml.toUtf8(), &parsed);
    const QVariantMap command = parsed.toMap();
    if (command.value(QStringLiteral("CMD_ID")).toInt() != 2 ||
        command.value(QStringLiteral("UPDATE_MODE")).toInt() != 1)
      return {};
    QVariantMap answer;
    if (!offer_.isEmpty())
      answer = {{QStringLiteral("RESULT"), QStringLiteral("Available")}, {QStringLiteral("NEW_VERSION"), offer_}};
    else if (serverAnswers_)
      answer = {{QStringLiteral("RESULT"), QStringLiteral("UpToDate")},
                {QStringLiteral("SV"), command.value(QStringLiteral("SV")).toString()}};
    else
      answer = {{QStringLiteral("RESULT"), QStringLiteral("NoServer")}};
    return QString::fromUtf8(Plist::toXml(answer));
  }
  Q_SCRIPTABLE QStringList Received() const { return received_; }
  // A newer version to offer from now on; empty: none.
  Q_SCRIPTABLE void SetOffer(const QString &version) { offer_ = version; }
  // Whether an update server stands behind the updater (without one nobody can say that this
  // version is the newest).
  Q_SCRIPTABLE void SetServerAnswers(bool answers) { serverAnswers_ = answers; }

private:
  QStringList received_;
  QString offer_;
  bool serverAnswers_ = false;
};

// A question that times out on a busy bus says nothing about the program: taking it for "gone"
// would end the updater before the program's first commands arrive.
enum class Presence { Here, Gone, Unknown };
Presence presenceOf(const QDBusConnection &bus, const QString &program) {
  if (!bus.isConnected())
    return Presence::Gone; // nobody is left to serve
  const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(program);
  if (!owned.isValid())
    return bus.isConnected() ? Presence::Unknown : Presence::Gone;
  return owned.value() ? Presence::Here : Presence::Gone;
}
} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  // A connection of its own, not the shared session connection: the shared one holds back what
  // arrives before the loop runs and, once the loop runs, may hand over commands that arrived
  // meanwhile first. The program sends its first commands as soon as this name is owned, so held
  // ones would be heard after later ones (a device's removal before its arrival).
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("updater"));
  if (!bus.isConnected()) {
    std::fprintf(stderr, "AutoUpdateManager: no session bus\n");
    return 1;
  }
  // A bus that dies during a question must not hold the updater for the default 25 seconds.
  bus.interface()->setTimeout(2000);
  const QString programName = BusNames::uiBusName();
  // Without the program there is nobody to serve.
  if (presenceOf(bus, programName) == Presence::Gone)
    return 0;
  Updater updater;
  if (!bus.registerObject(QLatin1String(BusNames::kUpdaterPath), &updater, QDBusConnection::ExportScriptableSlots))
    return 1;
  // A second updater leaves the name to the first.
  if (!bus.registerService(BusNames::updaterBusName()))
    return 0;
  QDBusServiceWatcher watcher(programName, bus, QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &app, [] { QCoreApplication::quit(); });
  // The program may have gone between the first look and the watch; while the bus gives no
  // answer to that, it is asked again with each check.
  Presence presence = presenceOf(bus, programName);
  if (presence == Presence::Gone)
    return 0;
  // With the bus gone no name can leave any more: without this check the updater would outlive
  // the session. The connection says so only when asked.
  QTimer busCheck;
  QObject::connect(&busCheck, &QTimer::timeout, &app, [&] {
    if (presence == Presence::Unknown)
      presence = presenceOf(bus, programName);
    if (!bus.isConnected() || presence == Presence::Gone)
      QCoreApplication::quit();
  });
  busCheck.start(500);
  // Tests hold the updater here, its name owned and its loop not yet running, as a start slowed
  // by a busy machine would: commands arrive both before and after the loop starts.
  const QString hold = qEnvironmentVariable("QEL_UPDATER_HOLD_FILE");
  while (!hold.isEmpty() && !QFileInfo::exists(hold))
    QThread::msleep(2);
  return app.exec();
}

#include "main.moc"
