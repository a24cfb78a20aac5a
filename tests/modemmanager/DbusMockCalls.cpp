/*
 * Turns python-dbusmock replies into test-readable results: it finds the python3 to run the fakes
 * with, checks whether a call on a fake was answered, and reads GetCalls' array of logged calls
 * into strings. Stopping a fake is left to the shared helper-process stop.
 */
#include "DbusMockCalls.h"

#include "HelperProcess.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QStandardPaths>

namespace DbusMockCalls {

namespace {
// Structured arguments become "<...>", variants are unwrapped recursively, object paths give their
// path, and any other value goes through QVariant::toString.
QString argText(const QVariant &v) {
  if (v.userType() == qMetaTypeId<QDBusArgument>())
    return QStringLiteral("<...>");
  if (v.userType() == qMetaTypeId<QDBusVariant>())
    return argText(v.value<QDBusVariant>().variant());
  if (v.userType() == qMetaTypeId<QDBusObjectPath>())
    return v.value<QDBusObjectPath>().path();
  return v.toString();
}
} // namespace

QString python() {
  if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
    return QStringLiteral("/usr/bin/python3");
  // Falls back to the first python3 on PATH; the result is empty when there is none.
  return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

bool ok(const QDBusMessage &reply, const char *fake) {
  if (reply.type() == QDBusMessage::ErrorMessage)
    qWarning("fake %s: %s", fake, qPrintable(reply.errorMessage()));
  // An error reply is warned of and gives false; any other non-reply type also gives false, but
  // without a warning.
  return reply.type() == QDBusMessage::ReplyMessage;
}

QStringList names(const QDBusMessage &reply, bool withArgs) {
  QStringList out;
  // A failed or empty reply yields an empty list.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return out;
  // a(tsav): time, method, arguments
  const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    qulonglong time = 0;
    QString name;
    QVariantList args;
    arg.beginStructure();
    arg >> time >> name >> args;
    arg.endStructure();
    // For example, a logged call "Enable" with the argument true becomes "Enable true".
    if (withArgs)
      for (const QVariant &a : args)
        name += QLatin1Char(' ') + argText(a);
    out << name;
  }
  arg.endArray();
  return out;
}

void stop(QProcess &process) {
  testsupport::stopHelper(process);
}

} // namespace DbusMockCalls
