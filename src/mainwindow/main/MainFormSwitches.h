#pragma once

#include "ConfigService.h"

#include <QLatin1String>
#include <QVariant>

// The main window's switches: the settings' "MAINFORM" module and the top level, read afresh at
// each call (the settings may change while the program runs).
namespace MainFormSwitches {

inline QVariant mainForm(const char *key) {
  return ConfigService::readValue(QStringLiteral("MAINFORM"), QLatin1String(key));
}

inline bool mainFormBool(const char *key) {
  return ConfigService::readBool(QStringLiteral("MAINFORM"), QLatin1String(key));
}

inline bool topBool(const char *key) {
  return ConfigService::readBool(QString(), QLatin1String(key));
}

} // namespace MainFormSwitches
