/*
 * Pushes the network's over-the-air SIM update notice, on demand or once per SIM-ready when the
 * scenario asks for it.
 */
#include "SimUpdate.h"

#include "SimulatedModem.h"

namespace {
constexpr uint16_t kInfoMajor = 7, kSmsPPDownloadMinor = 35;
} // namespace

SimUpdate::SimUpdate(SimulatedModem &modem) : ModemPartOf(modem) {
  modem_.onSimReady([this] {
    if (modem_.scenario().value(QStringLiteral("SimUpdateAtStart")).toBool())
      push();
  });
}

bool SimUpdate::push() {
  // Only the plug is checked, not whether the SIM is ready.
  if (!modem_.isPlugged())
    return false;
  modem_.send(kInfoMajor, kSmsPPDownloadMinor, 1, 0);
  return true;
}
