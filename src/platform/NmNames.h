#pragma once

#include <QLatin1StringView>

// NetworkManager's bus name, objects and interfaces: the program's Wi-Fi goes through it, and the
// backend's data session with a real modem when NetworkManager manages the modem.
namespace NmNames {
inline constexpr QLatin1StringView kService{"org.freedesktop.NetworkManager"};
inline constexpr QLatin1StringView kManagerPath{"/org/freedesktop/NetworkManager"};
inline constexpr QLatin1StringView kSettingsPath{"/org/freedesktop/NetworkManager/Settings"};
// The manager object's interface has the service's name.
inline constexpr QLatin1StringView kManager{"org.freedesktop.NetworkManager"};
inline constexpr QLatin1StringView kDevice{"org.freedesktop.NetworkManager.Device"};
inline constexpr QLatin1StringView kWireless{"org.freedesktop.NetworkManager.Device.Wireless"};
inline constexpr QLatin1StringView kAccessPoint{"org.freedesktop.NetworkManager.AccessPoint"};
inline constexpr QLatin1StringView kActiveConnection{"org.freedesktop.NetworkManager.Connection.Active"};
// The answers of a call NetworkManager refused this user (polkit said no).
inline constexpr QLatin1StringView kErrorPermissionDenied{"org.freedesktop.NetworkManager.PermissionDenied"};
inline constexpr QLatin1StringView kErrorSettingsPermissionDenied{
    "org.freedesktop.NetworkManager.Settings.PermissionDenied"};
} // namespace NmNames
