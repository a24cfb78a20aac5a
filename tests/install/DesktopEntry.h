#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Reading a desktop entry as a launcher does, so the tests start the program the way the
// desktop's menu would.
namespace desktopentry {

// The keys of the "[Desktop Entry]" group, with the string escapes (\s \n \t \r \\) undone.
// Empty when the file cannot be read.
QMap<QString, QString> read(const QString &path);

// The words of an Exec value: quoted words have their \" \` \$ \\ undone, field codes such as
// %U are dropped and %% is a percent sign. Empty when a quote is left open.
QStringList execWords(const QString &exec);

} // namespace desktopentry
