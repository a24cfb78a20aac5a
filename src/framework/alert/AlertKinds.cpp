/*
 * Sorts an alert into Critical, Warning, Question or Information from its title, its message and
 * whether it asks, and picks the worded title of that kind. A title matches an English kind word
 * ignoring case, or that word's translation exactly. titleFor replaces only titles that name a
 * kind, or the entry at index 14; any other title passes through unchanged.
 */
#include "AlertKinds.h"

#include "WordGlobe.h"

#include <QRegularExpression>

namespace AlertKinds {

bool tellsFailure(const QString &message) {
  // Whole words only: "failure" or "Fehler" tell one; "unfailing" or "fehlerfrei" do not.
  static const QRegularExpression failed(
      QStringLiteral("\\b(fail|fails|failed|failure|error|fehlgeschlagen|fehler|misslungen)\\b"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return message.contains(failed);
}

QMessageBox::Icon iconFor(const QString &title, const QString &message, bool asks) {
  const QString t = title.trimmed();
  auto is = [&t](std::initializer_list<const char *> keys) {
    for (const char *key : keys) {
      const QString k = QLatin1String(key);
      // The English key is compared ignoring case; its translation must match exactly.
      if (t.compare(k, Qt::CaseInsensitive) == 0 || t == Map_Name_Item_of_IndexString(k))
        return true;
    }
    return false;
  };
  if (is({"Error", "Error!", "Failed", "Fail", "Failure"}))
    return QMessageBox::Critical;
  // A question titled "Warning!" gets the Question icon, but a worded error title is checked first
  // and stays Critical even when it asks.
  if (is({"Warning", "Warning!"}) || (!t.isEmpty() && t == Map_Name_Item_of_Index(14)))
    return asks ? QMessageBox::Question : QMessageBox::Warning;
  if (asks)
    return QMessageBox::Question;
  // A notice of a failure under a neutral title (or none) is still a failure.
  return tellsFailure(t) || tellsFailure(message) ? QMessageBox::Critical : QMessageBox::Information;
}

QString titleFor(const QString &title, const QString &message, bool asks) {
  const QString t = title.trimmed();
  const auto namesKind = [&t] {
    if (t.isEmpty() || t == Map_Name_Item_of_Index(14))
      return true;
    for (const char *key :
         {"Warning", "Warning!", "Tips", "Prompt!", "Confirm", "Information", "Error", "Error!", "Failure", "Fail"}) {
      const QString k = QLatin1String(key);
      if (t.compare(k, Qt::CaseInsensitive) == 0 || t == Map_Name_Item_of_IndexString(k))
        return true;
    }
    return false;
  };
  // A title that names no kind, such as "Update", is returned as given and untrimmed.
  if (!namesKind())
    return title;
  // The kind decides the title, not the word written: "Tips" over a message containing "error"
  // becomes titled "Error".
  switch (iconFor(title, message, asks)) {
  case QMessageBox::Critical:
    return Map_Name_Item_of_IndexString(QStringLiteral("Error"));
  case QMessageBox::Warning:
    return Map_Name_Item_of_IndexString(QStringLiteral("Warning"));
  case QMessageBox::Question:
    return Map_Name_Item_of_IndexString(QStringLiteral("Confirm"));
  default:
    return Map_Name_Item_of_IndexString(QStringLiteral("Information"));
  }
}

} // namespace AlertKinds
