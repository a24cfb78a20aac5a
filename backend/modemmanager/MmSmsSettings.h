#pragma once

#include "MmArea.h"

class MmSmsSending;
class MmSmsStore;

// The message settings the settings window sends, as far as ModemManager lets them act.
//
//   768/96  set the centre (32 bytes of UTF-8): ModemManager cannot set the card's centre, so
//           the number is kept here and every message the program sends without a centre of its
//           own goes through it; answered as the simulated modem does (the 32 bytes, or 0xFF for
//           a number without a digit)
//   768/110 the centre: the one kept here (as 768/96); ModemManager does not tell the card's, so
//           before any is set the answer is result 0xFF
//   768/97  where arriving messages stay (the window's codes: 0 default, 1 SIM, 2 PC, 3 device,
//           4 memory card): the PC moves arrivals into the PC list; the SIM or the device only
//           when ModemManager files arrivals there already (it cannot change its storages);
//           answered with the code, or 0xFF
//   768/107 the routing: ModemManager has none to set (768/109 with 0xFF)
//   768/111 the national table changed: nothing to tell the modem
class MmSmsSettings : public MmArea {
  Q_OBJECT
public:
  explicit MmSmsSettings(ModemManagerModem &modem);

private:
  void pushCentre(const QString &centre);
};
