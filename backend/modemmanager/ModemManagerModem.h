#pragma once

#include "MmTypes.h"
#include "PackageModem.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QHash>
#include <QTimer>

class DBusObjectManagerProxy;
class DBusPropertiesProxy;
class MmArea;
class QDBusServiceWatcher;

// A real modem driven through ModemManager on the system bus. It finds the modem in
// ModemManager's object list (and notices one plugged in or pulled later, and ModemManager
// itself leaving or coming back), keeps the modem object's properties current, and hands the
// events to its areas (see MmArea), which turn them into the program's packages.
class ModemManagerModem : public PackageModem {
  Q_OBJECT
public:
  // Starts looking for ModemManager on `bus` at once.
  explicit ModemManagerModem(const QDBusConnection &bus, QObject *parent = nullptr);
  ~ModemManagerModem() override;

  void programAppeared() override;

  // How long the program may wait for ModemManager's first answer before it hears "no device".
  void setPatience(int ms) { patience_.setInterval(ms); }

  const QDBusConnection &bus() const { return bus_; }
  // The modem object in use; empty while there is none.
  const QString &modemPath() const { return modemPath_; }
  bool hasModem() const { return !modemPath_.isEmpty(); }
  bool hasInterface(const QString &interface) const { return interfaces_.contains(interface); }
  // The modem object's properties of one interface, as last reported.
  QVariantMap properties(const QString &interface) const { return interfaces_.value(interface); }
  QVariant value(const QString &interface, const QString &name) const {
    return interfaces_.value(interface).value(name);
  }

  // Asks ModemManager again for properties whose last report may have gone stale, and hands the
  // answers on as if ModemManager had told them changed.
  void reread(const QString &interface, const QStringList &names);

  // The moments of the device's start, run by the device and SIM areas.
  void deviceAnnounced() const { runDeviceAnnouncedHooks(); }
  void simPresent() const { runSimPresentHooks(); }
  void simReady() const { runSimReadyHooks(); }

  // Whether ModemManager refused a call because the system does not let this user do it (its
  // polkit rules, or the bus's policy) rather than for the modem's or the network's sake. Such a
  // refusal is told to the program at once (ActionFailureLayout), naming `request`, the program's
  // request being answered (none for an action the backend started), so that the program says
  // what to set up; the caller then gives the request its usual failure answer.
  bool tellIfRefusedBySystem(const QDBusError &error, const UIMsg *request = nullptr);
  // Tells the program why the action it asked for with `request` failed (an ActionFailureLayout
  // reason), before the request's own failure answer.
  void tellWhyFailed(quint32 reason, const UIMsg *request = nullptr);

  // The area of type A, null when none was made.
  template <typename A> A *area() const {
    for (MmArea *a : areas_)
      if (auto *found = qobject_cast<A *>(a))
        return found;
    return nullptr;
  }

private:
  QList<MmArea *> makeAreas();

  void serviceAppeared();
  void serviceVanished();
  void fetchObjects();
  void takeObjects(const MmManagedObjects &objects);
  void adopt(const QString &path, const MmInterfaceMap &interfaces);
  void drop();
  void onInterfacesAdded(const QDBusObjectPath &path, const MmInterfaceMap &interfaces);
  void onInterfacesRemoved(const QDBusObjectPath &path, const QStringList &interfaces);
  void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);
  // Discovery answered (or ran out of patience): from now on the program hears of the device.
  void settle();
  void tellArrived();
  void tellLeft();
  template <typename F> void forAreas(F &&f) {
    for (MmArea *a : areas_)
      f(a);
  }

  QDBusConnection bus_;
  QDBusServiceWatcher *serviceWatcher_;
  DBusObjectManagerProxy *objects_;
  DBusPropertiesProxy *modemProperties_ = nullptr;
  QList<MmArea *> areas_;
  QString modemPath_;
  QHash<QString, QVariantMap> interfaces_;
  QTimer patience_;
  int fetchGeneration_ = 0;
  bool settled_ = false;
  bool programSeen_ = false;
  // What the program was last told: the device is there (true) or gone.
  bool told_ = false;
  bool toldPresent_ = false;
  // Whether ModemManager is on the bus, as the last look found it, and what the program was told
  // of it with the last "no device": without the service no modem can ever show, and the user is
  // told what to start rather than only that no device is there.
  bool serviceRunning_ = true;
  // False when the bus the service lives on cannot be reached at all: nothing can run there.
  bool busReachable_ = true;
  bool toldServiceRunning_ = true;
};
