/*
 * Builds the device unlock sheet from one CodeSheet field, names that field and hides the tries
 * label.
 */
#include "UnlockDeviceSheet.h"

#include "DefaultButton.h"

UnlockDeviceSheet::UnlockDeviceSheet(QWidget *parent) : CodeSheet(QStringLiteral("wndUnlockDevice"), 1, parent) {
  code->setObjectName(QStringLiteral("tfdUnlockDeviceCode"));
  timeLeft->hide();
  keepDefaultButton(ok);
}
