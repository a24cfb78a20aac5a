/*
 * Each area takes its class name as object name, and find scans the modem's children for that
 * name, then confirms the type with the meta-object's cast.
 */
#include "ModemPart.h"

#include "SimulatedModem.h"

ModemPart::ModemPart(SimulatedModem &modem, const QMetaObject &type) : QObject(&modem), modem_(modem) {
  setObjectName(QLatin1String(type.className()));
}

QObject *ModemPart::find(SimulatedModem &modem, const QMetaObject &type) {
  const QString name = QLatin1String(type.className());
  for (QObject *child : modem.children())
    if (child->objectName() == name && type.cast(child))
      return child;
  return nullptr;
}
