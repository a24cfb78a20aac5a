/*
 * Drives the fake ModemManager's messaging and USSD template over D-Bus. The template's methods
 * (AddMessaging, DeliverSms, AddUssd, SentMessages and the others) go through mock(), which calls
 * the manager object's org.freedesktop.DBus.Mock interface, so load, which adds the template, must
 * succeed before them. Reads and property changes go straight to the modem's or the message's own
 * objects instead. Every reply passes through ok(), and a failed call gives false, an empty
 * string, list or map, or 0.
 */
#include "MmMessagesFake.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>

namespace {
// Logs the error text of a refused call; any reply that is not a method return counts as failure,
// whether or not it is an error.
bool ok(const QDBusMessage &reply) {
  if (reply.type() == QDBusMessage::ErrorMessage)
    qWarning("fake ModemManager: %s", qPrintable(reply.errorMessage()));
  return reply.type() == QDBusMessage::ReplyMessage;
}

// The messages template sits in the same directory as modemmanager_template.py, which is found
// through the source tree.
QString templatePath() {
  return QFileInfo(testsupport::sourcePath(QStringLiteral("tests/modemmanager/modemmanager_template.py")))
      .dir()
      .filePath(QStringLiteral("mm_messages_template.py"));
}
} // namespace

QDBusMessage MmMessagesFake::mock(const QString &method, const QVariantList &args) const {
  return fake_.call(QLatin1String(MmFakeService::kManagerPath), QStringLiteral("org.freedesktop.DBus.Mock"), method,
                    args);
}

bool MmMessagesFake::load() {
  return ok(mock(QStringLiteral("AddTemplate"), {templatePath(), QVariantMap()}));
}

bool MmMessagesFake::addMessaging(const QString &modem, const QList<uint> &storages, uint defaultStorage) {
  return ok(mock(QStringLiteral("AddMessaging"),
                 {QVariant::fromValue(QDBusObjectPath(modem)), QVariant::fromValue(storages), defaultStorage}));
}

QString MmMessagesFake::deliver(const QString &modem, const QString &number, const QString &text, uint storage,
                                const QString &timestamp, bool announce) {
  const QDBusMessage reply = mock(QStringLiteral("DeliverSms"), {QVariant::fromValue(QDBusObjectPath(modem)), number,
                                                                 text, storage, timestamp, announce});
  // An error or an empty reply gives an empty path; otherwise the first argument is the new
  // message's object path.
  if (!ok(reply) || reply.arguments().isEmpty())
    return {};
  return reply.arguments().first().value<QDBusObjectPath>().path();
}

QString MmMessagesFake::deliverWith(const QString &modem, const QVariantMap &properties) {
  const QDBusMessage reply =
      mock(QStringLiteral("DeliverSmsWith"), {QVariant::fromValue(QDBusObjectPath(modem)), properties});
  if (!ok(reply) || reply.arguments().isEmpty())
    return {};
  return reply.arguments().first().value<QDBusObjectPath>().path();
}

bool MmMessagesFake::failNext(const QString &modem, const QString &what, int count) {
  return ok(mock(QStringLiteral("SetFakeCount"), {QVariant::fromValue(QDBusObjectPath(modem)), what, uint(count)}));
}

QList<QPair<QString, QString>> MmMessagesFake::sent(const QString &modem) const {
  QList<QPair<QString, QString>> out;
  const QDBusMessage reply = mock(QStringLiteral("SentMessages"), {QVariant::fromValue(QDBusObjectPath(modem))});
  if (!ok(reply) || reply.arguments().isEmpty())
    return out;
  // The (number, text) pairs arrive as an unconverted QDBusArgument array of structures, so they
  // are read one by one in the reply's order.
  const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    QString number, text;
    arg.beginStructure();
    arg >> number >> text;
    arg.endStructure();
    out.append({number, text});
  }
  arg.endArray();
  return out;
}

QStringList MmMessagesFake::messages(const QString &modem) const {
  QStringList out;
  // This calls the modem's Messaging List method directly, not through the mock.
  const QDBusMessage reply = fake_.call(modem, QLatin1String(kMessaging), QStringLiteral("List"));
  if (!ok(reply) || reply.arguments().isEmpty())
    return out;
  for (const QDBusObjectPath &p : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().first()))
    out << p.path();
  return out;
}

QVariantMap MmMessagesFake::message(const QString &path) const {
  const QDBusMessage reply = fake_.call(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("GetAll"), {QLatin1String(kSms)});
  if (!ok(reply) || reply.arguments().isEmpty())
    return {};
  return qdbus_cast<QVariantMap>(reply.arguments().first());
}

// The triples are split into three parallel lists, with entry i of each belonging together; the
// states are wrapped with fromValue so they go out as a list of uints.
bool MmMessagesFake::addUssd(const QString &modem, const QList<std::tuple<QString, QString, uint>> &replies) {
  QStringList codes, texts;
  QList<uint> states;
  for (const auto &[code, text, state] : replies) {
    codes << code;
    texts << text;
    states << state;
  }
  return ok(mock(QStringLiteral("AddUssd"),
                 {QVariant::fromValue(QDBusObjectPath(modem)), codes, texts, QVariant::fromValue(states)}));
}

bool MmMessagesFake::networkRequest(const QString &modem, const QString &text) {
  // State 3 marks the session as waiting for an answer, so the program sees the network's question
  // as open.
  return fake_.setProperties(modem, QLatin1String(kUssd),
                             {{QStringLiteral("State"), 3u}, {QStringLiteral("NetworkRequest"), text}});
}

uint MmMessagesFake::ussdState(const QString &modem) const {
  const QDBusMessage reply = fake_.call(modem, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QLatin1String(kUssd), QStringLiteral("State")});
  if (!ok(reply) || reply.arguments().isEmpty())
    return 0;
  // Get answers with a QDBusVariant that must be unwrapped; a failure gives 0, which is neither
  // the idle state nor the waiting state.
  return reply.arguments().first().value<QDBusVariant>().variant().toUInt();
}
