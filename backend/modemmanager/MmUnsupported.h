#pragma once

#include "MmArea.h"

#include <functional>

// What ModemManager cannot do for the program: the SIM and device phonebooks, the SIM toolkit,
// the router's Wi-Fi, the device lock code and the CDMA preference. Each such request gets the
// failure answer it defines, so the program says it is not supported instead of waiting; the
// phonebook hears at SIM ready that the card offers no room, and the device lock is reported off
// when the device arrives (ModemManager has none). One table holds them all (`entries()`).
class MmUnsupported : public MmArea {
  Q_OBJECT
public:
  explicit MmUnsupported(ModemManagerModem &modem);

  struct Entry {
    uint16_t major;
    uint16_t firstMinor;
    uint16_t lastMinor;
    const char *what;
    // Sends the failure answer to one request.
    std::function<void(PackageModem &, const UIMsg &)> answer;
  };
  static const QList<Entry> &entries();
};
