/*
 * Implements the shared test helpers. waitUntil turns this thread's event loop until a condition
 * holds or a deadline passes, and drainPosted and outlastTimers use it to prove that queued calls
 * and earlier timers have run. Bus names and the operator address are made unique to this process,
 * so parallel test processes do not meet. BackendProcess starts the backend program with its names
 * and folders in its environment, waits for its bus name, then queries the simulator over D-Bus.
 */
#include "TestSupport.h"

#include "HelperProcess.h"

#include "BusNames.h"
#include "OperatorAddress.h"
#include "Plist.h"
#include "UIMsg.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace testsupport {

bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // done is checked before the deadline, so a condition that is already true answers true even
  // with timeoutMs 0. Each turn handles events for up to 10 ms and then sleeps 1 ms, so a failure
  // returns shortly after the deadline.
  while (!done()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

bool drainPosted() {
  bool ran = false;
  QObject marker;
  QMetaObject::invokeMethod(
      &marker, [&ran] { ran = true; }, Qt::QueuedConnection);
  return waitUntil([&ran] { return ran; });
}

bool outlastTimers(int ms) {
  bool fired = false;
  QTimer marker;
  marker.setSingleShot(true);
  marker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&marker, &QTimer::timeout, [&fired] { fired = true; });
  // A coarse timer (the default) may fall due up to 5 % after its interval.
  marker.start(ms + ms / 10 + 1);
  return waitUntil([&fired] { return fired; }, kBusyCeilingMs + ms) && drainPosted();
}

QString uniqueBusName(const QString &role) {
  // The counter is atomic, so calls from several threads still get distinct numbers; role "audio"
  // in process 42 gives org.qel.test.audio.p42.n0, then n1.
  static std::atomic<int> counter{0};
  return QStringLiteral("org.qel.test.%1.p%2.n%3").arg(role).arg(QCoreApplication::applicationPid()).arg(counter++);
}

QString useFreeOperatorAddress() {
  QTcpServer probe;
  // Listening without a port lets the system pick a free one. The probe is closed before the
  // address is used, so that a server started afterwards can bind that port.
  probe.listen(QHostAddress::LocalHost);
  const QString address = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
  probe.close();
  qputenv(OperatorAddress::kVariable, address.toUtf8());
  return address;
}

QString buildBundlePath() {
  return QStringLiteral(QEL_BUNDLE_BUILD_DIR);
}

QString sourcePath(const QString &relative) {
  return QStringLiteral(QEL_SOURCE_DIR "/") + relative;
}

QString writePlist(const QString &path, const QVariantMap &dict) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  Plist::writeFile(path, dict);
  return path;
}

QList<QByteArray> disguisedDeepPlists() {
  const QByteArray levels = QByteArray("<array>").repeated(200000);
  return {"<?xml version=\"1.0\"?>\n<plist><array x=\"<\">" + levels,
          "<?xml version=\"1.0\"?>\n<!DOCTYPE plist \"[\" >\n<plist><array>" + levels +
              QByteArray("</array>").repeated(200001) + "</plist>\n<!-- ]> -->\n"};
}

BackendProcess::BackendProcess(const QString &uiName, const QString &backendName, const QString &scenarioPath)
    : uiName_(uiName), backendName_(backendName), scenario_(scenarioPath) {}

BackendProcess::~BackendProcess() {
  stopHelper(process_);
}

bool BackendProcess::start() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QEL_UI_BUS_NAME"), uiName_);
  env.insert(QStringLiteral("QEL_BACKEND_BUS_NAME"), backendName_);
  env.insert(QStringLiteral("QEL_BUNDLE_DIR"), buildBundlePath());
  // A folder set through setModemList wins, then one already in the environment. Only when neither
  // exists does the backend get ownModemList_, a temporary folder that lives as long as this
  // object.
  if (!modemList_.isEmpty())
    env.insert(QStringLiteral("QEL_MODEMLIST_DIR"), modemList_);
  else if (!env.contains(QStringLiteral("QEL_MODEMLIST_DIR")))
    env.insert(QStringLiteral("QEL_MODEMLIST_DIR"), ownModemList_.path());
  process_.setProcessEnvironment(env);
  process_.setProcessChannelMode(QProcess::ForwardedChannels);
  QStringList args;
  if (!scenario_.isEmpty())
    args << scenario_;
  process_.start(buildBundlePath() + QStringLiteral("/bin/vArivevorer"), args);
  return waitForName();
}

bool BackendProcess::waitForName() {
  QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
  // A start slowed by a busy machine is waited out; one that ends or hangs is not.
  return bus && whileItWorks(process_, [&] { return bus->isServiceRegistered(backendName_).value(); });
}

QVariantList BackendProcess::control(const QString &method, const QVariantList &args) const {
  QDBusMessage call = QDBusMessage::createMethodCall(backendName_, QLatin1String(BusNames::kSimulatorPath),
                                                     QLatin1String(BusNames::kSimulatorInterface), method);
  call.setArguments(args);
  // The call waits at most 5000 ms. An error or a timeout answers an empty list, so a caller's
  // value(0) gives an invalid QVariant, whose toBool() is false.
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
  return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QVariantList{};
}

QByteArrayList BackendProcess::received() const {
  QByteArrayList list;
  const QVariantList reply = control(QStringLiteral("Received"));
  if (!reply.isEmpty())
    reply.first().value<QDBusArgument>() >> list;
  return list;
}

int BackendProcess::receivedCount(int major, int minor) const {
  int n = 0;
  for (const QByteArray &b : received()) {
    UIMsg m;
    if (UIMsg::decode(b, &m) && m.majorId == major && m.minorId == minor)
      ++n;
  }
  return n;
}

qint64 ownStatusKb(const char *key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

bool resetOwnPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace testsupport
