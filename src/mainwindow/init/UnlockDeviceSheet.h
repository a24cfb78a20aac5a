#pragma once

#include "CodeSheet.h"

// The sheet that asks for the modem's four-digit device lock code (wndUnlockDevice_). Window-modal
// and never blocking, like the SIM code sheets: the device's messages keep arriving while it is
// up. It counts no tries, so it shows no tries label. InitController wires its buttons and texts.
class UnlockDeviceSheet : public CodeSheet {
  Q_OBJECT
public:
  explicit UnlockDeviceSheet(QWidget *parent);
  QLabel *codeLabel = label(0);
  QLineEdit *code = field(0); // tfdUnlockDeviceCode_
};
