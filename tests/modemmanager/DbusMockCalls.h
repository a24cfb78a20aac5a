#pragma once

#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>

// What the fakes of ModemManager and NetworkManager share: both are python-dbusmock processes
// steered through dbusmock's own interface.
namespace DbusMockCalls {

constexpr const char *kMockInterface = "org.freedesktop.DBus.Mock";

// The Python with dbusmock: the system's, since a Python of a user's own may not have it.
QString python();
// Whether a call on a fake was answered; an error is told on the test's output, naming `fake`.
bool ok(const QDBusMessage &reply, const char *fake);
// The methods dbusmock logged (GetCalls' reply), oldest first: each "Name arg1 arg2", or names
// only when `withArgs` is false.
QStringList names(const QDBusMessage &reply, bool withArgs);
// Ends a fake's process, killing it when it does not end in time.
void stop(QProcess &process);

} // namespace DbusMockCalls
