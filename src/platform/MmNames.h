#pragma once

#include <QLatin1StringView>

// ModemManager's bus name, its objects and the interfaces looked for in a modem's property
// lists (the backend's proxies carry the same names; these are for the lists' keys). The backend
// drives the modem through them; the program only watches for a modem to appear.
namespace MmNames {
inline constexpr QLatin1StringView kService{"org.freedesktop.ModemManager1"};
inline constexpr QLatin1StringView kManagerPath{"/org/freedesktop/ModemManager1"};
// Every modem object's path starts so.
inline constexpr QLatin1StringView kModemPathPrefix{"/org/freedesktop/ModemManager1/Modem/"};
inline constexpr QLatin1StringView kModem{"org.freedesktop.ModemManager1.Modem"};
inline constexpr QLatin1StringView kModem3gpp{"org.freedesktop.ModemManager1.Modem.Modem3gpp"};
inline constexpr QLatin1StringView kUssd{"org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd"};
inline constexpr QLatin1StringView kSimple{"org.freedesktop.ModemManager1.Modem.Simple"};
inline constexpr QLatin1StringView kSignal{"org.freedesktop.ModemManager1.Modem.Signal"};
inline constexpr QLatin1StringView kLocation{"org.freedesktop.ModemManager1.Modem.Location"};
inline constexpr QLatin1StringView kMessaging{"org.freedesktop.ModemManager1.Modem.Messaging"};
inline constexpr QLatin1StringView kVoice{"org.freedesktop.ModemManager1.Modem.Voice"};
inline constexpr QLatin1StringView kTime{"org.freedesktop.ModemManager1.Modem.Time"};
inline constexpr QLatin1StringView kSim{"org.freedesktop.ModemManager1.Sim"};
inline constexpr QLatin1StringView kBearer{"org.freedesktop.ModemManager1.Bearer"};
inline constexpr QLatin1StringView kSms{"org.freedesktop.ModemManager1.Sms"};
inline constexpr QLatin1StringView kCall{"org.freedesktop.ModemManager1.Call"};
// The answers of a call the system refused this user: ModemManager's when polkit says no, the
// bus's when its policy does not let this user reach the service at all (NetworkManager's are in
// NmNames.h).
inline constexpr QLatin1StringView kErrorUnauthorized{"org.freedesktop.ModemManager1.Error.Core.Unauthorized"};
inline constexpr QLatin1StringView kErrorAccessDenied{"org.freedesktop.DBus.Error.AccessDenied"};
// The path ModemManager gives a reference to no object (a modem without a SIM).
inline constexpr QLatin1StringView kNoObject{"/"};
} // namespace MmNames
