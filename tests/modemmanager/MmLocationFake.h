#pragma once

#include "MmFakePart.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <utility>

// The location part of the fake ModemManager (fake_location.py), steered from the tests: the
// Location interface on a modem and the position its GPS knows.
class MmLocationFake : private MmFakePart {
public:
  // MMModemLocationSource
  static constexpr uint kLacCi = 1, kGpsRaw = 2, kGpsNmea = 4;

  MmLocationFake(MmFakeService &fake, QString modem) : MmFakePart(fake, std::move(modem)) {}

  bool load() const {
    return ok(mock("AddTemplate",
                   {testsupport::sourcePath(QStringLiteral("tests/modemmanager/fake_location.py")), QVariantMap()}));
  }
  // settings: "Capabilities", "Enabled" (source bits), "DenyGetLocation" (bool).
  bool addLocation(const QVariantMap &settings = {}) const { return ok(mock("AddLocation", {modemPath(), settings})); }
  // The GPS knows this position: raw ("latitude", "longitude", "altitude" doubles) and NMEA.
  bool fix(const QVariantMap &raw, const QString &nmea = {}) const {
    return ok(mock("LocationFix", {modemPath(), raw, nmea}));
  }
  // The Setup calls the modem took, oldest first: (sources, signals).
  QList<std::pair<uint, bool>> setups() const {
    QList<std::pair<uint, bool>> out;
    const QDBusMessage reply = mock("LocationSetups", {modemPath()});
    if (reply.type() != QDBusMessage::ReplyMessage)
      return out;
    const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
      uint sources = 0;
      bool signalled = false;
      arg.beginStructure();
      arg >> sources >> signalled;
      arg.endStructure();
      out.append({sources, signalled});
    }
    arg.endArray();
    return out;
  }

  // The GPS refresh rate the modem has now.
  uint refreshRate() const {
    const QDBusMessage reply =
        fake_.call(modem_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                   {QStringLiteral("org.freedesktop.ModemManager1.Modem.Location"), QStringLiteral("GpsRefreshRate")});
    return reply.arguments().value(0).value<QDBusVariant>().variant().toUInt();
  }
};
