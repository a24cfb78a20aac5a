#pragma once

#include <QString>

class QLocale;

// Qt's own windows (the file panels above all: "Look in:", "File name:", their buttons and list
// headings) speak the program's language, not English: the texts Qt writes itself are looked up
// in the current token list first (the key is "Qt:" and their English text), then in Qt's own
// translation of the language ("qtbase_<code>") where it is installed.
namespace QtWording {
// Follows a new token list in `locale`'s language. Called by each load of a list; it acts on the
// application's thread only (a load elsewhere hands it over) and does nothing without an
// application.
void follow(const QLocale &locale);
// The program's own wording of a text Qt writes in `context` (empty: none; Qt keeps its own).
QString wordOf(const char *context, const char *sourceText);
} // namespace QtWording
