#pragma once

#include <QString>

// The two start-up choices of the General page as a Linux desktop knows them: XDG autostart
// entries in the user's autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart).
// "Start with the operating system" is an entry that starts the program at login; "Start when
// the device is plugged in" is an entry that starts it at login with --when-device, waiting
// without a window until a modem is there. Each entry is written when its box is ticked and
// removed when it is cleared.
namespace AutostartEntries {

enum class Kind { AtLogin, WhenDevice };

// The autostart folder.
QString folder();
// The entry's file.
QString path(Kind kind);
// The option the program takes to wait for a modem.
inline constexpr const char *kWhenDeviceOption = "when-device";
// The entry's text, starting `program`.
QString entryText(Kind kind, const QString &program);
// Writes (on) or removes (off) the entry; false when that could not be done.
bool set(Kind kind, bool on, const QString &program);
// Whether the entry is there.
bool isSet(Kind kind);

} // namespace AutostartEntries
