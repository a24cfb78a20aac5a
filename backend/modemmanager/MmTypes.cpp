/*
 * Streams each composite ModemManager and NetworkManager value into and out of a D-Bus structure,
 * field by field in the order its signature gives. It also registers these structs, their list and
 * map aliases and a few QtDBus types with Qt's metatype system and with QtDBus. registerMmTypes
 * does all registration once per process through a function-local static. The operators defined
 * here are what qdbus_cast and the generated proxies call when a value arrives as a QDBusArgument.
 */
#include "MmTypes.h"

#include <QDBusMetaType>
#include <QDBusSignature>

// The order of the fields written is the D-Bus signature, (ub) here. Swapping them would marshal
// another type, and the reader below must take them in the same order.
QDBusArgument &operator<<(QDBusArgument &arg, const MmSignalQuality &v) {
  arg.beginStructure();
  arg << v.quality << v.recent;
  arg.endStructure();
  return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, MmSignalQuality &v) {
  arg.beginStructure();
  arg >> v.quality >> v.recent;
  arg.endStructure();
  return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const MmUintPair &v) {
  arg.beginStructure();
  arg << v.first << v.second;
  arg.endStructure();
  return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, MmUintPair &v) {
  arg.beginStructure();
  arg >> v.first >> v.second;
  arg.endStructure();
  return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const MmStringPair &v) {
  arg.beginStructure();
  arg << v.first << v.second;
  arg.endStructure();
  return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, MmStringPair &v) {
  arg.beginStructure();
  arg >> v.first >> v.second;
  arg.endStructure();
  return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const MmUintString &v) {
  arg.beginStructure();
  arg << v.number << v.text;
  arg.endStructure();
  return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, MmUintString &v) {
  arg.beginStructure();
  arg >> v.number >> v.text;
  arg.endStructure();
  return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const MmStringUint &v) {
  arg.beginStructure();
  arg << v.text << v.number;
  arg.endStructure();
  return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, MmStringUint &v) {
  arg.beginStructure();
  arg >> v.text >> v.number;
  arg.endStructure();
  return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const MmUintVariant &v) {
  arg.beginStructure();
  // Wrapping the value in QDBusVariant marshals it as the variant "v" that the (uv) signature
  // calls for, whatever type the QVariant holds.
  arg << v.number << QDBusVariant(v.value);
  arg.endStructure();
  return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, MmUintVariant &v) {
  // Read into a QDBusVariant first and unwrapped only after the structure is closed, so v.value
  // holds the inner value rather than the wrapper.
  QDBusVariant value;
  arg.beginStructure();
  arg >> v.number >> value;
  arg.endStructure();
  v.value = value.variant();
  return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const MmUintVariantMap &v) {
  arg.beginStructure();
  // A QVariantMap streams as a{sv}, giving (ua{sv}) in all.
  arg << v.number << v.map;
  arg.endStructure();
  return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, MmUintVariantMap &v) {
  arg.beginStructure();
  arg >> v.number >> v.map;
  arg.endStructure();
  return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const MmPco &v) {
  arg.beginStructure();
  // The QByteArray field goes as the byte array "ay" of (ubay).
  arg << v.session << v.complete << v.data;
  arg.endStructure();
  return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, MmPco &v) {
  arg.beginStructure();
  arg >> v.session >> v.complete >> v.data;
  arg.endStructure();
  return arg;
}

// Addresses and gateways are raw bytes ("ay"); only the prefix is a number.
QDBusArgument &operator<<(QDBusArgument &arg, const MmIp6Address &v) {
  arg.beginStructure();
  arg << v.address << v.prefix << v.gateway;
  arg.endStructure();
  return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, MmIp6Address &v) {
  arg.beginStructure();
  arg >> v.address >> v.prefix >> v.gateway;
  arg.endStructure();
  return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const MmIp6Route &v) {
  arg.beginStructure();
  // Four fields in signature order, (ayuayu): the metric comes last.
  arg << v.destination << v.prefix << v.nextHop << v.metric;
  arg.endStructure();
  return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, MmIp6Route &v) {
  arg.beginStructure();
  arg >> v.destination >> v.prefix >> v.nextHop >> v.metric;
  arg.endStructure();
  return arg;
}

namespace {
// QtDBus finds a signal's or a property's type by the name the proxy was compiled with; an alias
// known only to the compiler would make it drop every signal that carries the type.
template <typename T> void registerAs(const char *alias) {
  // Teaches QtDBus the type's signature and the streaming operators above. The second registration
  // only adds the alias as a further name for the same metatype.
  qDBusRegisterMetaType<T>();
  if (alias)
    qRegisterMetaType<T>(alias);
}
} // namespace

void registerMmTypes() {
  // The lambda runs on the first call only, because a function-local static is initialised once;
  // later calls find it done.
  static const bool done = [] {
    // QtDBus looks a proxy signal's argument types up by name when the signal is connected; its
    // own types are known by name only once something used them, and until then every signal
    // carrying one (InterfacesAdded's object path) is silently not connected.
    qRegisterMetaType<QDBusObjectPath>("QDBusObjectPath");
    qRegisterMetaType<QDBusVariant>("QDBusVariant");
    qRegisterMetaType<QDBusSignature>("QDBusSignature");
    qRegisterMetaType<QDBusArgument>("QDBusArgument");
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    // Structs are named by their own names, so no alias is registered for them.
    registerAs<MmSignalQuality>(nullptr);
    registerAs<MmUintPair>(nullptr);
    registerAs<MmStringPair>(nullptr);
    registerAs<MmUintString>(nullptr);
    registerAs<MmStringUint>(nullptr);
    registerAs<MmUintVariant>(nullptr);
    registerAs<MmUintVariantMap>(nullptr);
    registerAs<MmPco>(nullptr);
    registerAs<MmIp6Address>(nullptr);
    registerAs<MmIp6Route>(nullptr);
    // List and map types are aliases, so each is also registered under the alias name the proxies
    // use for it.
    registerAs<MmUintPairList>("MmUintPairList");
    registerAs<MmStringUintList>("MmStringUintList");
    registerAs<MmPcoList>("MmPcoList");
    registerAs<MmIp6AddressList>("MmIp6AddressList");
    registerAs<MmIp6RouteList>("MmIp6RouteList");
    registerAs<MmVariantMapList>("MmVariantMapList");
    registerAs<MmUintVariantDict>("MmUintVariantDict");
    registerAs<MmUintUintDict>("MmUintUintDict");
    registerAs<MmInterfaceMap>("MmInterfaceMap");
    registerAs<MmManagedObjects>("MmManagedObjects");
    registerAs<MmUintListList>("MmUintListList");
    registerAs<MmByteArrayList>("MmByteArrayList");
    registerAs<MmStringMap>("MmStringMap");
    registerAs<MmStringUintDict>("MmStringUintDict");
    // Plain number lists keep their template names, with no alias.
    registerAs<QList<uint>>(nullptr);
    registerAs<QList<int>>(nullptr);
    registerAs<QList<qulonglong>>(nullptr);
    return true;
  }();
  (void)done;
}
