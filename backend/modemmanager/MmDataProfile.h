#pragma once

#include "DialParameters.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

// What the program's dial parameters ask of a connection, in the terms ModemManager and
// NetworkManager take.
struct MmDataProfile {
  enum class Auth { Any, None, Pap, Chap };

  QString apn, user, password;
  Auth auth = Auth::Any;

  // The record's authentication number counts from NONE when the program offers it
  // ("HavePPPAuthNone"), from PAP otherwise; an unknown number leaves the choice to the modem.
  static MmDataProfile fromRecord(const DialParameters::Record &record, bool authNoneOffered);

  // The properties of ModemManager's Simple.Connect.
  QVariantMap simpleConnectProperties() const;

  // A NetworkManager "gsm" connection (setting name -> its keys) that never starts by itself:
  // only the program's connect brings it up.
  QMap<QString, QVariantMap> networkManagerSettings(const QString &id, const QString &uuid) const;
};

// The switches of the program's own settings file that decide how the data packages look: the
// dial-up status layout and the meaning of the authentication number.
struct MmDataProgramSettings {
  bool newDialLayout = false;
  bool authNoneOffered = false;

  // Reads "settings.plist" in the program's ModemList folder (QEL_MODEMLIST_DIR, else the
  // bundle's); a missing or unreadable file reads as all off.
  static MmDataProgramSettings read();
  static MmDataProgramSettings fromSettings(const QVariantMap &settings);
};
