#pragma once

#include <QMessageBox>
#include <QString>

// The kind of an alert, read from what it says: a worded warning or error title, a question
// (two buttons), a notice that something failed (most carry no title, only their message), or
// else information. The alerts show the icon of their kind.
namespace AlertKinds {
QMessageBox::Icon iconFor(const QString &title, const QString &message, bool asks);
// Whether a notice's text tells of a failure, in either shipped language.
bool tellsFailure(const QString &message);
} // namespace AlertKinds
