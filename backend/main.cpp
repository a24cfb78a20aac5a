// vArivevorer: the modem server the connection manager talks to, driving a simulated modem or a
// real one through ModemManager.
#include "BackendServer.h"
#include "BusNames.h"
#include "ModemManagerModem.h"
#include "OperatorServer.h"
#include "Scenario.h"
#include "SimulatedModem.h"
#include "SimulatorControl.h"
#include "VoiceDataService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDebug>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalFd[2] = {-1, -1};
QSocketNotifier *g_termNotifier = nullptr;

void onTerm(int) {
  const char c = 1;
  [[maybe_unused]] auto n = ::write(g_signalFd[0], &c, 1);
}

// Takes "--modem <kind>" (or "--modem=<kind>") out of `args`; without it, QEL_MODEM; without
// that, the simulated modem. False for an option without a value.
bool takeModemKind(QStringList *args, QString *kind) {
  *kind = qEnvironmentVariable("QEL_MODEM", QStringLiteral("simulated"));
  for (int i = 1; i < args->size(); ++i) {
    const QString arg = args->at(i);
    if (arg.startsWith(QLatin1String("--modem="))) {
      *kind = arg.mid(8);
      args->removeAt(i);
      return true;
    }
    if (arg == QLatin1String("--modem")) {
      if (i + 1 >= args->size())
        return false;
      *kind = args->at(i + 1);
      args->remove(i, 2);
      return true;
    }
  }
  return true;
}

// The scenario named by the first argument or QEL_SCENARIO; without one, the bundle's default.
QString scenarioName(const QStringList &args, bool *named) {
  *named = true;
  if (args.size() > 1)
    return args.at(1);
  const QString env = qEnvironmentVariable("QEL_SCENARIO");
  if (!env.isEmpty())
    return env;
  *named = false;
  return QStringLiteral("default");
}
// SIGTERM ends the loop once the packages the program was told we took are handled, so that a
// program that sends and then ends us has what it sent carried out.
void endWithServer(BackendServer &server) {
  if (!g_termNotifier)
    return;
  QObject::disconnect(g_termNotifier, nullptr, nullptr, nullptr);
  QObject::connect(g_termNotifier, &QSocketNotifier::activated, &server, [&server] {
    g_termNotifier->setEnabled(false); // the byte stays unread: it would fire at every turn
    server.quitAfterTaken();
  });
}

// Tests hold the backend here, its name owned and its loop not yet running, as a start slowed by a
// busy machine would: packages arrive both before and after the loop starts.
int runLoop(QCoreApplication &app) {
  const QString hold = qEnvironmentVariable("QEL_BACKEND_HOLD_FILE");
  while (!hold.isEmpty() && !QFileInfo::exists(hold))
    QThread::msleep(2);
  return app.exec();
}

// The real modem: ModemManager on the system bus ($DBUS_SYSTEM_BUS_ADDRESS points tests at a bus
// of their own). The simulator's control methods and the operator's servers belong to the
// simulated modem only.
int runModemManager(QCoreApplication &app) {
  ModemManagerModem modem(QDBusConnection::systemBus());
  BackendServer server(&modem, BusNames::backendBusName(), BusNames::uiBusName());
  if (qEnvironmentVariableIsSet("QEL_BACKEND_PERSIST"))
    server.setExitWhenProgramLeaves(false);
  endWithServer(server);
  // Reached through the backend's name: on the connection that owns it.
  QDBusConnection session = server.connection();
  VoiceDataService voice(BusNames::backendBusName());
  voice.setEcho(false);
  if (!voice.registerOn(session))
    qWarning() << "vArivevorer: cannot offer the voice-data service";
  if (!server.start())
    return 1;
  return runLoop(app);
}
} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);

  // SIGTERM ends the event loop cleanly; nothing else runs inside the handler.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) == 0) {
    g_termNotifier = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, &app);
    QObject::connect(g_termNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onTerm);
    std::signal(SIGINT, onTerm);
  }

  QStringList args = app.arguments();
  QString kind;
  if (!takeModemKind(&args, &kind) || (kind != QLatin1String("simulated") && kind != QLatin1String("modemmanager"))) {
    std::fprintf(stderr, "vArivevorer: --modem takes \"simulated\" or \"modemmanager\"\n");
    return 2;
  }
  if (kind == QLatin1String("modemmanager"))
    return runModemManager(app);

  // A scenario that was asked for and cannot be used ends the backend: a modem other than the
  // one asked for would make every later check wrong without saying so.
  QVariantMap scenario;
  bool named = false;
  const QString name = scenarioName(args, &named);
  QString error;
  if (!Scenario::read(name, &scenario, &error)) {
    if (named) {
      std::fprintf(stderr, "vArivevorer: %s\n", qPrintable(error));
      return 2;
    }
    qWarning() << "vArivevorer:" << error << "- using built-in defaults";
  }

  SimulatedModem modem(scenario);
  BackendServer server(&modem, BusNames::backendBusName(), BusNames::uiBusName());
  if (qEnvironmentVariableIsSet("QEL_BACKEND_PERSIST"))
    server.setExitWhenProgramLeaves(false);
  endWithServer(server);
  SimulatorControl control(&modem, &server);
  // The operator's servers are optional: a port someone else holds leaves the modem working.
  OperatorServer operatorServer(&modem);
  operatorServer.start();
  control.setOperatorServer(&operatorServer);
  // Reached through the backend's name: on the connection that owns it.
  QDBusConnection bus = server.connection();
  // The voice-data service is in place before the name is claimed: whoever sees the name finds it.
  VoiceDataService voice(BusNames::backendBusName());
  if (!voice.registerOn(bus))
    qWarning() << "vArivevorer: cannot offer the voice-data service";
  // The control interface too: the name's connection hands calls over at once, and a test steers
  // the modem as soon as it hears from it.
  if (!control.registerOn(bus) || !server.start())
    return 1;
  return runLoop(app);
}
