#pragma once

#include "ModemPart.h"

#include <QObject>

// The network updating the SIM over the air: the modem pushes (7, 35), type 1, result 0, no
// data. On request (the simulator's SimUpdate) or, with the scenario key "SimUpdateAtStart",
// right after the SIM is ready.
class SimUpdate : public ModemPartOf<SimUpdate> {
  Q_OBJECT
public:
  // False while no device is plugged in.
  bool push();

private:
  friend ModemPartOf<SimUpdate>;
  explicit SimUpdate(SimulatedModem &modem);
};
