#pragma once

#include <QMessageBox>
#include <QString>

// The kind of an alert, read from what it says: a worded warning or error title, a question
// (two buttons), a notice that something failed (most carry no title, only their message), or
// else information. The alerts show the icon of their kind.
namespace AlertKinds {
QMessageBox::Icon iconFor(const QString &title, const QString &message, bool asks);
// The title an alert shows: a title that only names a kind ("Warning!", "Warnung", "Tips",
// "Confirm", none at all...) is replaced by the worded title of the kind the alert is, so that a
// warning is always titled "Warning", a question "Confirm", a failure "Error" and any other
// notice "Information", whatever its caller wrote. A title of its own ("About...", "Update") stays.
QString titleFor(const QString &title, const QString &message, bool asks);
// Whether a notice's text tells of a failure, in either shipped language.
bool tellsFailure(const QString &message);
} // namespace AlertKinds
