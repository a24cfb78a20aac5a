#pragma once

#include <QProcessEnvironment>
#include <QString>

class Bundle;

// Which modem the backend drives. The user's own QEL_MODEM always wins; otherwise the bundle's
// information file may name one ("QELDefaultModem": an installed program drives the real modem
// through ModemManager, while the build tree and the tests keep the simulated one).
namespace BackendModem {
inline constexpr const char *kVariable = "QEL_MODEM";
inline constexpr const char *kInfoKey = "QELDefaultModem";

// The value to hand the backend in QEL_MODEM; empty leaves the backend to its own default.
QString choose(const QProcessEnvironment &environment, const Bundle &bundle);

// Puts the choice into the environment the backend is started with.
void applyTo(QProcessEnvironment &backendEnvironment, const Bundle &bundle);
} // namespace BackendModem
