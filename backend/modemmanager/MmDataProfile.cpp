/*
 * Turns the program's dial parameters into a connection profile and writes it in two forms: the
 * property map of ModemManager's Simple connect and the settings of a NetworkManager gsm
 * connection. Both map the same authentication choice, None, Pap, Chap or Any, onto what each
 * service understands. The program's settings file supplies two flags: which dial-status layout to
 * answer in and whether the program offers a no-authentication choice.
 */
#include "MmDataProfile.h"

#include "MmSmsPcList.h"
#include "Plist.h"
#include "SettingValue.h"

namespace {
// ModemManager's MMBearerAllowedAuth bits.
constexpr uint kAllowNone = 1u << 0, kAllowPap = 1u << 1, kAllowChap = 1u << 2;
} // namespace

MmDataProfile MmDataProfile::fromRecord(const DialParameters::Record &record, bool authNoneOffered) {
  MmDataProfile p;
  p.apn = record.apn;
  p.user = record.user;
  p.password = record.password;
  // The program's authMode counts from no-authentication only when that choice is offered;
  // otherwise 0 already means PAP and the mode is shifted by one. E.g. authMode 1 without the
  // offer gives 2, CHAP; a negative mode, or anything above 2 after the shift, allows any method.
  const int n = record.authMode < 0 ? -1 : authNoneOffered ? record.authMode : record.authMode + 1;
  switch (n) {
  case 0:
    p.auth = Auth::None;
    break;
  case 1:
    p.auth = Auth::Pap;
    break;
  case 2:
    p.auth = Auth::Chap;
    break;
  default:
    p.auth = Auth::Any;
    break;
  }
  return p;
}

QVariantMap MmDataProfile::simpleConnectProperties() const {
  QVariantMap props{{QStringLiteral("apn"), apn}};
  if (!user.isEmpty())
    props.insert(QStringLiteral("user"), user);
  if (!password.isEmpty())
    props.insert(QStringLiteral("password"), password);
  switch (auth) {
  case Auth::None:
    props.insert(QStringLiteral("allowed-auth"), kAllowNone);
    break;
  case Auth::Pap:
    props.insert(QStringLiteral("allowed-auth"), kAllowPap);
    break;
  case Auth::Chap:
    props.insert(QStringLiteral("allowed-auth"), kAllowChap);
    break;
  // Any leaves allowed-auth out, so ModemManager chooses.
  case Auth::Any:
    break;
  }
  return props;
}

QMap<QString, QVariantMap> MmDataProfile::networkManagerSettings(const QString &id, const QString &uuid) const {
  QMap<QString, QVariantMap> s;
  s.insert(QStringLiteral("connection"), {{QStringLiteral("id"), id},
                                          {QStringLiteral("uuid"), uuid},
                                          {QStringLiteral("type"), QStringLiteral("gsm")},
                                          {QStringLiteral("autoconnect"), false}});
  QVariantMap gsm{{QStringLiteral("apn"), apn}};
  if (!user.isEmpty())
    gsm.insert(QStringLiteral("username"), user);
  if (!password.isEmpty()) {
    gsm.insert(QStringLiteral("password"), password);
    // Kept by NetworkManager itself: no secret agent needs to be running.
    gsm.insert(QStringLiteral("password-flags"), 0u);
  }
  s.insert(QStringLiteral("gsm"), gsm);
  // NetworkManager hands ModemManager the methods the PPP setting does not refuse; refusing all
  // of them asks for no authentication.
  QVariantMap ppp;
  // E.g. Pap refuses chap, mschap, mschapv2 and eap; None refuses all five; Any refuses nothing,
  // so no ppp section is sent.
  const bool pap = auth == Auth::Pap || auth == Auth::Any;
  const bool chap = auth == Auth::Chap || auth == Auth::Any;
  if (!pap)
    ppp.insert(QStringLiteral("refuse-pap"), true);
  if (!chap) {
    ppp.insert(QStringLiteral("refuse-chap"), true);
    ppp.insert(QStringLiteral("refuse-mschap"), true);
    ppp.insert(QStringLiteral("refuse-mschapv2"), true);
  }
  if (auth != Auth::Any)
    ppp.insert(QStringLiteral("refuse-eap"), true);
  if (!ppp.isEmpty())
    s.insert(QStringLiteral("ppp"), ppp);
  s.insert(QStringLiteral("ipv4"), {{QStringLiteral("method"), QStringLiteral("auto")}});
  return s;
}

MmDataProgramSettings MmDataProgramSettings::read() {
  QVariantMap settings;
  // A settings file that cannot be read gives a default-constructed value.
  if (!Plist::readDictionary(MmSmsPcList::settingsFile(), &settings))
    return {};
  return fromSettings(settings);
}

MmDataProgramSettings MmDataProgramSettings::fromSettings(const QVariantMap &settings) {
  MmDataProgramSettings s;
  // Read through SettingValue::toBool, so a missing key gives whatever it returns for an empty
  // QVariant.
  s.newDialLayout = SettingValue::toBool(settings.value(QStringLiteral("NewDial")));
  s.authNoneOffered =
      SettingValue::toBool(settings.value(QStringLiteral("Internet")).toMap().value(QStringLiteral("HavePPPAuthNone")));
  return s;
}
