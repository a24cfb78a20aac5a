#pragma once

// The Qt types that carry ModemManager's (and NetworkManager's) composite D-Bus values. The
// generated proxies name them (tools/dbus_qt_types.py maps each signature to one of these names);
// registerMmTypes() makes them known to QtDBus, by their own names and by the alias names the
// proxies use, before any proxy is made.
#include <QByteArray>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// (ub): SignalQuality, the quality in percent and whether it was measured lately.
struct MmSignalQuality {
  uint quality = 0;
  bool recent = false;
};
// (uu): CurrentModes (allowed, preferred) and other pairs of numbers.
struct MmUintPair {
  uint first = 0;
  uint second = 0;
};
// (ss): a bearer's connection error (name, message).
struct MmStringPair {
  QString first;
  QString second;
};
// (us): a number with a text (the 3GPP packet-service and carrier-lock arguments).
struct MmUintString {
  uint number = 0;
  QString text;
};
// (su): a port (name, type) or a preferred network (operator code, access technologies).
struct MmStringUint {
  QString text;
  uint number = 0;
};
// (uv): an SMS validity (type, value).
struct MmUintVariant {
  uint number = 0;
  QVariant value;
};
// (ua{sv}): firmware update settings (methods, settings).
struct MmUintVariantMap {
  uint number = 0;
  QVariantMap map;
};
// (ubay): one PCO of the 3GPP interface (session, complete, data).
struct MmPco {
  uint session = 0;
  bool complete = false;
  QByteArray data;
};
// (ayuay) and (ayuayu): NetworkManager's IPv6 addresses and routes.
struct MmIp6Address {
  QByteArray address;
  uint prefix = 0;
  QByteArray gateway;
};
struct MmIp6Route {
  QByteArray destination;
  uint prefix = 0;
  QByteArray nextHop;
  uint metric = 0;
};

using MmUintPairList = QList<MmUintPair>;
using MmStringUintList = QList<MmStringUint>;
using MmPcoList = QList<MmPco>;
using MmIp6AddressList = QList<MmIp6Address>;
using MmIp6RouteList = QList<MmIp6Route>;
using MmVariantMapList = QList<QVariantMap>;
using MmUintVariantDict = QMap<uint, QDBusVariant>;
using MmUintUintDict = QMap<uint, uint>;
// a{sa{sv}}: an object's interfaces and their properties; NetworkManager's connection settings.
using MmInterfaceMap = QMap<QString, QVariantMap>;
// a{oa{sa{sv}}}: the object manager's list.
using MmManagedObjects = QMap<QDBusObjectPath, MmInterfaceMap>;
using MmUintListList = QList<QList<uint>>;
using MmByteArrayList = QList<QByteArray>;
using MmStringMap = QMap<QString, QString>;
using MmStringUintDict = QMap<QString, uint>;

Q_DECLARE_METATYPE(MmSignalQuality)
Q_DECLARE_METATYPE(MmUintPair)
Q_DECLARE_METATYPE(MmStringPair)
Q_DECLARE_METATYPE(MmUintString)
Q_DECLARE_METATYPE(MmStringUint)
Q_DECLARE_METATYPE(MmUintVariant)
Q_DECLARE_METATYPE(MmUintVariantMap)
Q_DECLARE_METATYPE(MmPco)
Q_DECLARE_METATYPE(MmIp6Address)
Q_DECLARE_METATYPE(MmIp6Route)

QDBusArgument &operator<<(QDBusArgument &arg, const MmSignalQuality &v);
const QDBusArgument &operator>>(const QDBusArgument &arg, MmSignalQuality &v);
QDBusArgument &operator<<(QDBusArgument &arg, const MmUintPair &v);
const QDBusArgument &operator>>(const QDBusArgument &arg, MmUintPair &v);
QDBusArgument &operator<<(QDBusArgument &arg, const MmStringPair &v);
const QDBusArgument &operator>>(const QDBusArgument &arg, MmStringPair &v);
QDBusArgument &operator<<(QDBusArgument &arg, const MmUintString &v);
const QDBusArgument &operator>>(const QDBusArgument &arg, MmUintString &v);
QDBusArgument &operator<<(QDBusArgument &arg, const MmStringUint &v);
const QDBusArgument &operator>>(const QDBusArgument &arg, MmStringUint &v);
QDBusArgument &operator<<(QDBusArgument &arg, const MmUintVariant &v);
const QDBusArgument &operator>>(const QDBusArgument &arg, MmUintVariant &v);
QDBusArgument &operator<<(QDBusArgument &arg, const MmUintVariantMap &v);
const QDBusArgument &operator>>(const QDBusArgument &arg, MmUintVariantMap &v);
QDBusArgument &operator<<(QDBusArgument &arg, const MmPco &v);
const QDBusArgument &operator>>(const QDBusArgument &arg, MmPco &v);
QDBusArgument &operator<<(QDBusArgument &arg, const MmIp6Address &v);
const QDBusArgument &operator>>(const QDBusArgument &arg, MmIp6Address &v);
QDBusArgument &operator<<(QDBusArgument &arg, const MmIp6Route &v);
const QDBusArgument &operator>>(const QDBusArgument &arg, MmIp6Route &v);

// Registers every type above with QtDBus, once; safe to call again.
void registerMmTypes();

// A property value as read from a property map: composite values arrive there still marshalled
// (a QDBusArgument) and are turned into T; values already of type T pass through. A value of
// another shape gives T's default.
template <typename T> T mmValue(const QVariant &value) {
  if (value.userType() == qMetaTypeId<QDBusArgument>())
    return qdbus_cast<T>(value.value<QDBusArgument>());
  if (value.canConvert<T>())
    return value.value<T>();
  return T{};
}
