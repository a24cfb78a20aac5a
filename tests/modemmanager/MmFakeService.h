#pragma once

#include "HelperProcess.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

// A private bus standing in for the system bus, with a fake ModemManager on it
// (python-dbusmock and modemmanager_template.py beside this file). The backend is pointed at it
// through DBUS_SYSTEM_BUS_ADDRESS (see environment()). Everything stops on destruction.
//
// The fake is steered through dbusmock's interface on its objects: modems are added and removed
// with their SIM, properties changed (with the change signal the backend listens for), signals
// emitted and methods added, and the calls the backend made can be read back.
class MmFakeService {
public:
  static constexpr const char *kService = "org.freedesktop.ModemManager1";
  static constexpr const char *kManagerPath = "/org/freedesktop/ModemManager1";

  MmFakeService();
  ~MmFakeService();
  MmFakeService(const MmFakeService &) = delete;
  MmFakeService &operator=(const MmFakeService &) = delete;

  // Whether this machine has what the fake needs (dbus-daemon, python3 with dbusmock).
  static bool available();

  // Starts the private bus, and ModemManager on it unless told otherwise. False when either
  // cannot start; whyNotStarted() then says what the helper that did not come up did.
  bool start(bool withModemManager = true);
  const QString &whyNotStarted() const { return whyNot_; }
  // ModemManager comes onto the bus or leaves it (its modems go with it).
  bool startModemManager();
  void stopModemManager();
  bool modemManagerRunning() const;

  // The bus address, and the variables that point a backend (or a program passing them on) at the
  // fake: DBUS_SYSTEM_BUS_ADDRESS and QEL_MODEM=modemmanager.
  const QString &address() const { return bus_.address(); }
  QDBusConnection bus() const;
  QStringList environment() const;
  // Puts those variables into this process's environment (children started later inherit them)
  // until the service is destroyed.
  void exportEnvironment();

  // Adds a modem with a SIM (see the template for the defaults and the overrides' keys: interface
  // name -> properties, "org.qel.Fake" -> the SIM's codes, tries, lock and scan result). Answers
  // the modem's object path, empty on failure.
  QString addModem(const QVariantMap &overrides = {});
  bool removeModem(const QString &modemPath);
  // The SIM object of a modem added here.
  static QString simPath(const QString &modemPath);
  // Sets properties of an object and signals their change.
  bool setProperties(const QString &path, const QString &interface, const QVariantMap &properties);
  // Sets them without the change signal: a property the daemon answers when asked but has not told.
  bool setPropertiesQuietly(const QString &path, const QString &interface, const QVariantMap &properties);
  // Adds interfaces (name -> properties) to a modem and announces them; removes them likewise.
  bool addInterfaces(const QString &modemPath, const QVariantMap &interfaces);
  bool removeInterfaces(const QString &modemPath, const QStringList &interfaces);
  // Adds an object of its own (a bearer, a message, a call) with its properties.
  bool addObject(const QString &path, const QString &interface, const QVariantMap &properties);
  bool removeObject(const QString &path);
  // dbusmock's AddMethod: `code` is Python run when the method is called ("ret = ..." answers).
  bool addMethod(const QString &path, const QString &interface, const QString &name, const QString &inSignature,
                 const QString &outSignature, const QString &code);
  // Refuses a method (on every object that has it) with Core.Unauthorized, as the daemon does when
  // polkit does not let the caller do it; `refused` false serves it again.
  bool setRefused(const QString &interface, const QString &method, bool refused = true);
  bool emitSignal(const QString &path, const QString &interface, const QString &name, const QString &signature,
                  const QVariantList &args);
  // The methods called on an object, oldest first: each "Name arg1 arg2" as dbusmock logs them
  // (names only when `withArgs` is false).
  QStringList calls(const QString &path, bool withArgs = false) const;
  // The USSD session's calls on a modem (Initiate, Respond, Cancel), with their arguments.
  QStringList ussdCalls(const QString &modemPath) const;
  bool clearCalls(const QString &path);
  // The fake SIM's own state of a modem ("Pin", "Lock", "PinRetries", "PukRetries").
  QString fakeState(const QString &modemPath, const QString &key) const;

  // Calls a method on the fake and answers the reply (an error reply on failure).
  QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                    const QVariantList &args = {}) const;

private:
  QDBusMessage mock(const QString &path, const QString &method, const QVariantList &args) const;

  testsupport::PrivateBus bus_;
  QProcess modemManager_;
  QString whyNot_;
  QString connectionName_;
  QStringList exported_;
};
