#pragma once

#include "ModemPart.h"

#include <QObject>
#include <QStringList>

// The settings window's restore of a backup file: 768/104 (module 5) carries the file's path as
// NUL-terminated UTF-8 in 128 bytes, once the program has put the contacts and the PC messages
// back itself. The modem records the path and answers type 1, result 0; it does not read the
// file.
class BackupRestore : public ModemPartOf<BackupRestore> {
  Q_OBJECT
public:
  // The paths of the restore requests received, oldest first.
  const QStringList &paths() const { return paths_; }

private:
  friend ModemPartOf<BackupRestore>;
  explicit BackupRestore(SimulatedModem &modem);

  QStringList paths_;
};
