#pragma once

class QCoreApplication;

// Every label of the program shows its text as written unless its code asks for rich text. Qt
// guesses from a label's text whether it is markup; what the modem, the SIM and the network send
// (operator names, SIM toolkit menus and alerts, USSD answers, message notes) must never be taken
// as markup: "<h1>" would show big and "<img src=...>" would show a local file. A label left at
// Qt's guess (Qt::AutoText) is made plain when it is first polished, before it is shown; one set
// to rich text on purpose keeps it. The labels inside message boxes and tool tips are labels too.
namespace PlainTextLabels {
// Installs the rule on the application (once; later calls do nothing).
void install(QCoreApplication *app);
} // namespace PlainTextLabels
