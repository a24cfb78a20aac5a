#pragma once

#include "MmArea.h"

struct UIMsg;

// The network's supplementary services for voice, as far as ModemManager offers them: call
// waiting through the Voice interface's CallWaitingQuery and CallWaitingSetup (2307/156, answered
// by 160 and 159). ModemManager has no call forwarding or call barring, so 2307/154 and 2307/155
// get their failure answers (162 or 158, 161 or 157), as does call waiting on a modem without
// the Voice interface. Answers go with type 1 under the request's module.
class MmVoiceServices : public MmArea {
  Q_OBJECT
public:
  explicit MmVoiceServices(ModemManagerModem &modem);

private:
  void waiting(const UIMsg &request);
  void fail(uint16_t minor, int module);
};
