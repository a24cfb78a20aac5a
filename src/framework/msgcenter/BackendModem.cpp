/*
 * choose takes QEL_MODEM from the environment, trimmed, and falls back to the trimmed
 * QELDefaultModem bundle value. applyTo then writes that choice into the environment or removes
 * the variable when it is empty.
 */
#include "BackendModem.h"

#include "Bundle.h"

namespace BackendModem {

QString choose(const QProcessEnvironment &environment, const Bundle &bundle) {
  const QString own = environment.value(QString::fromLatin1(kVariable)).trimmed();
  if (!own.isEmpty())
    return own;
  return bundle.objectForInfoDictionaryKey(QString::fromLatin1(kInfoKey)).toString().trimmed();
}

void applyTo(QProcessEnvironment &backendEnvironment, const Bundle &bundle) {
  const QString modem = choose(backendEnvironment, bundle);
  if (modem.isEmpty())
    backendEnvironment.remove(QString::fromLatin1(kVariable));
  else
    backendEnvironment.insert(QString::fromLatin1(kVariable), modem);
}

} // namespace BackendModem
