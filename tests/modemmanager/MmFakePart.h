#pragma once

#include "MmFakeService.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <utility>

// A part of the fake ModemManager loaded into it for one modem (voice, location), steered through
// the methods the part adds to dbusmock's interface on the manager.
class MmFakePart {
protected:
  MmFakePart(MmFakeService &fake, QString modem) : fake_(fake), modem_(std::move(modem)) {}

  QVariant modemPath() const { return QVariant::fromValue(QDBusObjectPath(modem_)); }
  QDBusMessage mock(const char *method, const QVariantList &args) const {
    return fake_.call(QLatin1String(MmFakeService::kManagerPath), QStringLiteral("org.freedesktop.DBus.Mock"),
                      QLatin1String(method), args);
  }
  static bool ok(const QDBusMessage &reply) { return reply.type() == QDBusMessage::ReplyMessage; }

  MmFakeService &fake_;
  QString modem_;
};
