#pragma once

#include "DbusMockCalls.h"
#include "HelperProcess.h"
#include "MmFakeService.h"
#include "TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

// ModemManager itself on the fake's private bus (its test options: no udev, its Test interface
// on, the bus as its own), and an AT-command modem of our own (at_responder.py) on a Unix socket
// it opens as a virtual modem's port. The backend sees what a user's machine gives it: the
// daemon's own order and timing.
class MmDaemonRoad {
public:
  ~MmDaemonRoad() { stop(); }

  // Starts the daemon on `fake`'s bus, which must be up without the fake ModemManager. Answers
  // why it cannot run here, empty when it runs.
  QString start(MmFakeService &fake) {
    fake_ = &fake;
    return startDaemon();
  }
  // The daemon ends and starts again on the same bus, as after a crash or an update; the modem
  // keeps what it holds and is plugged in again.
  bool restartDaemon() {
    if (!stopProcess(daemon_))
      return false;
    return startDaemon().isEmpty() && setProfile().isEmpty();
  }
  QString startDaemon() {
    MmFakeService &fake = *fake_;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ModemManager"), {"/usr/sbin", "/sbin"});
    if (program.isEmpty())
      return QStringLiteral("ModemManager is not installed (Debian's modemmanager; tools/install-deps.sh installs it)");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), fake.address());
    daemon_.setProcessEnvironment(env);
    daemon_.setWorkingDirectory(work_.path());
    daemon_.setStandardOutputFile(work_.filePath(QStringLiteral("daemon.log")), QIODevice::Append);
    daemon_.setStandardErrorFile(work_.filePath(QStringLiteral("daemon.log")), QIODevice::Append);
    daemon_.start(program, {QStringLiteral("--test-session"), QStringLiteral("--test-enable"),
                            QStringLiteral("--test-no-udev"), QStringLiteral("--log-level=DEBUG")});
    if (!daemon_.waitForStarted(10000))
      return QStringLiteral("ModemManager did not start: ") + daemon_.errorString();
    if (!testsupport::whileItWorks(daemon_, [&] {
          return fake.bus().interface()->isServiceRegistered(QLatin1String(MmFakeService::kService));
        }))
      return QStringLiteral("ModemManager did not come up on a private bus here: ") + log();
    return {};
  }
  void stop() {
    stopProcess(daemon_);
    stopProcess(responder_);
  }
  // The daemon makes a modem of the responder's socket, probed by its generic plug-in. Options
  // are the responder's ("locked": the card wants its PIN; "held-me": the modem's own store holds
  // messages from before). Answers what went wrong, empty when the daemon took the modem.
  QString plugIn(const QStringList &options = {}) {
    responder_.setWorkingDirectory(work_.path());
    responder_.setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList args = QStringList{testsupport::sourcePath(QStringLiteral("tests/modemmanager/at_responder.py")),
                                         QStringLiteral("modem")} +
                             options;
    // What a responder before this one wrote is kept (a device never started has nothing).
    const qsizetype from = responder_.isOpen() ? commands().size() : responderLog_.size();
    const auto listening = [&] { return commands().indexOf(QLatin1String("listening"), from) >= 0; };
    // The interpreter itself, as for the fakes: a version manager's shim first in the PATH runs
    // hundreds of shell steps before it, ten times the start.
    responder_.start(DbusMockCalls::python(), args);
    // The interpreter's start is slow beside the other daemon tests at the start of a run, and
    // slower still on a machine busy with other work: the wait lasts as long as it works.
    if (!testsupport::whileItWorks(responder_, listening))
      return QStringLiteral("the AT responder did not start listening (%1): %2")
          .arg(responder_.errorString(), QString::fromLocal8Bit(responder_.readAllStandardError()));
    return setProfile();
  }
  // The modem is pulled out and plugged in again: the responder ends, and a new one (a card as it
  // is at power-on, with `options`) is taken by the daemon, started anew as a system's is for a
  // device it has not seen (this daemon keeps a virtual modem whose port went). Answers what
  // went wrong, empty when the daemon took it.
  QString replug(const QStringList &options = {}) {
    if (!stopProcess(responder_) || !stopProcess(daemon_))
      return QStringLiteral("the AT responder or the daemon did not end");
    if (const QString why = startDaemon(); !why.isEmpty())
      return why;
    return plugIn(options);
  }
  // Answers the daemon's refusal or the bus's error, empty when the daemon took the modem.
  QString setProfile() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(MmFakeService::kService), QLatin1String(MmFakeService::kManagerPath),
        QStringLiteral("org.freedesktop.ModemManager1.Test"), QStringLiteral("SetProfile"));
    call << QStringLiteral("qel") << QStringLiteral("generic") << QStringList{QStringLiteral("modem")};
    // The bus's own 25 s is shorter than what the rest of these tests allow a busy machine.
    const QDBusMessage reply = fake_->bus().call(call, QDBus::Block, testsupport::kBusyCeilingMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
      return {};
    return QStringLiteral("the daemon took no modem of the responder: %1 %2\n%3")
        .arg(reply.errorName(), reply.errorMessage(), log());
  }
  // What the modem's stores hold: "<store> <index> <number> <text>" each ("SM" the SIM, "ME" the
  // modem's own).
  QStringList held() {
    const int from = commands().size();
    network(QStringLiteral("dump"));
    if (!testsupport::waitUntil([&] { return commands().indexOf(QLatin1String("dump done"), from) >= 0; }))
      return {QStringLiteral("(the responder did not answer)")};
    QStringList out;
    const QStringList lines = commands().mid(from).split(QLatin1Char('\n'));
    for (const QString &line : lines)
      if (line.startsWith(QLatin1String("held ")))
        out << line.mid(5).trimmed();
    return out;
  }
  // The network's doing, as the responder takes it ("sms <number> <text>": a message arrives;
  // see at_responder.py for the rest).
  void network(const QString &line) {
    responder_.write(line.toLatin1() + '\n');
    responder_.waitForBytesWritten(2000);
  }
  // How the following sends are answered ("ok", "refuse", "silent"), once the responder holds it.
  bool answerSendsWith(const QString &answer) {
    const qsizetype from = commands().size();
    network(QStringLiteral("cmgs ") + answer);
    return testsupport::waitUntil(
        [&] { return commands().indexOf(QStringLiteral("cmgs ") + answer + QLatin1Char('\n'), from) >= 0; });
  }
  // How the following deletes are answered ("ok", "refuse"), once the responder holds it.
  bool answerDeletesWith(const QString &answer) {
    const qsizetype from = commands().size();
    network(QStringLiteral("cmgd ") + answer);
    return testsupport::waitUntil(
        [&] { return commands().indexOf(QStringLiteral("cmgd ") + answer + QLatin1Char('\n'), from) >= 0; });
  }
  // The commands the responder was sent so far (and the unsolicited lines it sent).
  QString commands() {
    responderLog_ += QString::fromLatin1(responder_.readAllStandardOutput());
    return responderLog_;
  }
  // The end of the daemon's log, for failure messages.
  QString log() const {
    QFile f(work_.filePath(QStringLiteral("daemon.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
  }

private:
  static bool stopProcess(QProcess &p) { return testsupport::stopHelper(p); }

  MmFakeService *fake_ = nullptr;
  QTemporaryDir work_;
  QProcess daemon_, responder_;
  QString responderLog_;
};
