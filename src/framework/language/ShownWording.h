#pragma once

#include <QHash>
#include <QString>

// After a language switch, the texts already on screen that no controller words again (a page
// built once, a sheet kept hidden, a tooltip) would stay in the language before. Each text that
// is exactly the former wording of a key becomes that key's wording now; a text that was the
// wording of several keys that now read differently is left as it is, and what the user typed
// (fields, editable lists) is never touched.
namespace ShownWording {

// Old text -> new text, for every text whose key is worded unambiguously in the new table. A key
// the old table lacked was shown as the key itself; one the new table lacks is shown so now.
QHash<QString, QString> translationOf(const QHash<QString, QString> &before, const QHash<QString, QString> &after);

// Rewords every widget, action and window title of the application; answers how many texts
// changed.
int reword(const QHash<QString, QString> &translation);

} // namespace ShownWording
