#pragma once

// ModemManager's bus name, its object and the interfaces the areas look for in a modem's
// property lists (the proxies carry the same names; these are for the lists' keys).
namespace MmNames {
inline constexpr const char *kService = "org.freedesktop.ModemManager1";
inline constexpr const char *kManagerPath = "/org/freedesktop/ModemManager1";
inline constexpr const char *kModem = "org.freedesktop.ModemManager1.Modem";
inline constexpr const char *kModem3gpp = "org.freedesktop.ModemManager1.Modem.Modem3gpp";
inline constexpr const char *kUssd = "org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd";
inline constexpr const char *kSimple = "org.freedesktop.ModemManager1.Modem.Simple";
inline constexpr const char *kSignal = "org.freedesktop.ModemManager1.Modem.Signal";
inline constexpr const char *kLocation = "org.freedesktop.ModemManager1.Modem.Location";
inline constexpr const char *kMessaging = "org.freedesktop.ModemManager1.Modem.Messaging";
inline constexpr const char *kVoice = "org.freedesktop.ModemManager1.Modem.Voice";
inline constexpr const char *kTime = "org.freedesktop.ModemManager1.Modem.Time";
inline constexpr const char *kSim = "org.freedesktop.ModemManager1.Sim";
inline constexpr const char *kBearer = "org.freedesktop.ModemManager1.Bearer";
inline constexpr const char *kSms = "org.freedesktop.ModemManager1.Sms";
inline constexpr const char *kCall = "org.freedesktop.ModemManager1.Call";
// The answers of a call the system refused this user: ModemManager's own and NetworkManager's when
// polkit says no, the bus's when its policy does not let this user reach the service at all.
inline constexpr const char *kErrorUnauthorized = "org.freedesktop.ModemManager1.Error.Core.Unauthorized";
inline constexpr const char *kErrorNmPermissionDenied = "org.freedesktop.NetworkManager.PermissionDenied";
inline constexpr const char *kErrorNmSettingsPermissionDenied =
    "org.freedesktop.NetworkManager.Settings.PermissionDenied";
inline constexpr const char *kErrorAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
// The path ModemManager gives a reference to no object (a modem without a SIM).
inline constexpr const char *kNoObject = "/";
} // namespace MmNames
