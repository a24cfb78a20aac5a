#pragma once

#include "QELAlertPanel.h"
#include "WordGlobe.h"

#include <QString>
#include <functional>

// The backend's handlers warn without waiting: packages (the device's removal among them) keep
// arriving while the alert is up. `then` runs after the user's answer, not when the device went.
inline void warnFromHandler(const QString &messageKey, std::function<void()> then = {}) {
  using WordGlobe::word;
  NSBeginAlertPanelExt(word(QStringLiteral("Warning")), word(messageKey), word(QStringLiteral("OK")), QString(),
                       [then](int, bool closedByRemoval) {
                         if (then && !closedByRemoval)
                           then();
                       });
}
