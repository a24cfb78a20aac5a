#pragma once

#include <QString>

// The phonebook names its first group "Group 0" in the language of the day the file was made, and
// the file keeps that name (other code finds groups by it). Shown, the default group speaks the
// current language: "Gruppe 0" in German, "Group 0" in English, whatever the file holds.
namespace PBGroupNames {

// The name to show for a group stored as `stored`: the default group's name in the current
// language's words, any other name as it is.
QString shown(const QString &stored);

// Whether `stored` is the default group's name in one of the shipped languages.
bool isDefaultName(const QString &stored);

} // namespace PBGroupNames
