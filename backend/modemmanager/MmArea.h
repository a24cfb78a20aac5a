#pragma once

#include "PackageModem.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class ModemManagerModem;

// One area of the ModemManager-driven modem (device, SIM, network, messages...): it registers the
// program's requests it answers with `modem().on(...)` in its constructor and turns the modem
// object's properties and signals into the packages the program knows. The modem calls the
// hooks below in the order the areas were made (ModemManagerModem::makeAreas), and only while
// the program is listening; whatever happened before, an area reads from modem().properties()
// when the device arrives.
class MmArea : public QObject {
  Q_OBJECT
public:
  explicit MmArea(ModemManagerModem &modem);

  // A modem is there (or the program just appeared and one is): tell the program what it shows.
  virtual void deviceArrived() {}
  // The modem went, or none is there: the program hears the device is gone.
  virtual void deviceLeft() {}
  // Interfaces of the modem object came (the 3GPP one once the modem is enabled) or went.
  virtual void interfacesAdded(const QStringList &interfaces) { Q_UNUSED(interfaces) }
  virtual void interfacesRemoved(const QStringList &interfaces) { Q_UNUSED(interfaces) }
  // Properties of one of the modem object's interfaces changed; modem().properties() already
  // holds the new values.
  virtual void propertiesChanged(const QString &interface, const QVariantMap &changed) {
    Q_UNUSED(interface)
    Q_UNUSED(changed)
  }

protected:
  ModemManagerModem &modem() const { return modem_; }

private:
  ModemManagerModem &modem_;
};
