// SMSController: what happens while the user types in the editor: the text counted and cut at
// five parts, the recipients field kept to numbers, and contacts picked from the phonebook.
#include "SMSController.h"
#include "SmsSendWindows.h"
#include "SmsSendWording.h"
#include "TextFormats.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>

using namespace smssend;

namespace {
// Keeps the over-length warning from being shown twice at once.
bool isPopWarningWindow = false;
} // namespace

// Restarts the pack count at 1 before anything else, so an emptied editor leaves one part set;
// otherwise the count ends at the number of parts the counted text needs.
void SMSController::textDidChangeForSMS() {
  SmsEditorWindow *editor = messageWindow();
  const QString typed = editor->sendMessageText->toPlainText();
  send_.formatter.setPackNum(1);
  if (typed.isEmpty()) {
    editor->textCount->clear();
    return;
  }
  const SmsTextCount count = SmsTextCount::of(typed, currentSmsCodecSettings());
  // A cut count carries the text shortened to what five parts hold; the editor is given that text
  // and its cursor is put at the end.
  if (count.cut) {
    {
      // Blocks textChanged while the shortened text goes in, so this handler is not re-entered for
      // its own edit.
      const QSignalBlocker block(editor->sendMessageText);
      editor->sendMessageText->setPlainText(count.text);
      editor->sendMessageText->moveCursor(QTextCursor::End);
    }
    warnTextTooLong();
  }
  editor->sendNumInfo->clear();
  showTextCount();
  send_.formatter.setPackNum(count.parts);
}

void SMSController::warnTextTooLong() {
  if (isPopWarningWindow)
    return;
  isPopWarningWindow = true;
  warn("SMS content exceeds the max length!");
  // Cleared whatever the panel answers, so a panel closed by the device's removal does not
  // silence the warning for good.
  isPopWarningWindow = false;
}

// Reads the window field directly and does nothing without a window; shows the worded "info:"
// label, the character count and the part count.
void SMSController::showTextCount() {
  SmsEditorWindow *editor = send_.messageWindow;
  if (!editor)
    return;
  const QString typed = editor->sendMessageText->toPlainText();
  if (typed.isEmpty()) {
    editor->textCount->clear();
    return;
  }
  const SmsTextCount count = SmsTextCount::of(typed, currentSmsCodecSettings());
  editor->textCount->setText(fillWordedFormat(word("%@ %d/%d"), {word("info:"), count.characters, count.parts}));
}

void SMSController::controlTextDidChange() {
  SmsEditorWindow *editor = messageWindow();
  const QString text = editor->sendMessageTo->text();
  if (text.isEmpty()) {
    editor->receiverName->clear();
    return;
  }
  const QVariant configured = ConfigService::readValue(QStringLiteral("SMS"), QStringLiteral("ReceverMaxNumber"));
  // With no configured value, 20 receivers are allowed.
  const int max = configured.isValid() ? configured.toInt() : 20;
  const SmsRecipients::Filtered filtered = SmsRecipients::filter(text, phoneSeparator().at(0), max);
  // The field is written back only when the filter dropped characters; setText moves the cursor to
  // the end, so an unchanged field keeps the cursor where the user types.
  if (filtered.text.size() < text.size())
    editor->sendMessageTo->setText(filtered.text);
  if (filtered.tooMany)
    warn("Number of receivers should not be more than 20!");
  // Reads the field again because it may have just been rewritten.
  editor->receiverName->setText(searchMultiPhoneNumber(editor->sendMessageTo->text()));
}

void SMSController::initSearchField() {
  if (!send_.messageWindow)
    return;
  QToolButton *button = send_.messageWindow->searchMenuButton;
  button->setToolTip(word("Search contact from phonebook"));
  button->setText(word("phonebook"));
  QMenu *menu = button->menu();
  // The menu is cleared first so repeated calls do not add the phonebook action twice.
  menu->clear();
  menu->setTitle(word("Search contact from phonebook"));
  menu->addAction(word("phonebook"), this, [this] { showSelectWindow(); });
}

void SMSController::showSelectWindow() {
  // The picker callback is optional; without one the menu entry does nothing.
  if (send_.showContactPicker)
    send_.showContactPicker(messageWindow(), false);
}

QString SMSController::searchNameAtPhoneBookInSms(const QString &number) const {
  const QString name = lookupName(number);
  // A lookup that returns the number unchanged is taken as no name, giving an empty string.
  return name == number ? QString() : name;
}
