#pragma once

class Bundle;

// How the desktop knows the program: the desktop entry it was started from (task bars match the
// window with the entry's name and icon), the window icon, from the bundle's own icons, and the
// program's version, from the bundle's Info.plist.
namespace DesktopIdentity {
inline constexpr const char *kDesktopId = "org.qel.ConnectionManager";

// Call once the application object exists.
void apply(const Bundle &bundle);
} // namespace DesktopIdentity
