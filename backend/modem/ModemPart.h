#pragma once

#include <QObject>

class SimulatedModem;

// A feature area of the simulated modem that keeps state of its own. It lives as a child of the
// modem named after its class, so the simulator's control and tests reach it with `X::of(modem)`
// without the modem knowing its areas' types.
class ModemPart : public QObject {
  Q_OBJECT
protected:
  ModemPart(SimulatedModem &modem, const QMetaObject &type);
  static QObject *find(SimulatedModem &modem, const QMetaObject &type);

  SimulatedModem &modem_;
};

// An area `X` derives from `ModemPartOf<X>`. Its constructor registers its requests and start-up
// hooks; it stays private, with this template as a friend, so `install` is the one way in.
template <class Part> class ModemPartOf : public ModemPart {
public:
  static Part *install(SimulatedModem &modem) { return new Part(modem); }
  // The instance installed on `modem`, null when none.
  static Part *of(SimulatedModem &modem) { return static_cast<Part *>(find(modem, Part::staticMetaObject)); }

protected:
  explicit ModemPartOf(SimulatedModem &modem) : ModemPart(modem, Part::staticMetaObject) {
    // Without its own meta-object the area would be named and found as its base.
    static_assert(QtPrivate::HasQ_OBJECT_Macro<Part>::Value, "a modem area needs Q_OBJECT");
  }
};
