/*
 * Turns the editor's recipients field and text into what a send needs. rawItems splits on the
 * separator and drops the empty item a trailing separator leaves. split and items build on it,
 * while filter works character by character on the typed field and appendPicked adds phonebook
 * picks. SmsTextCount::of measures the text with the codec functions and cuts it to kMaxParts
 * parts. SmsDraftKey remembers a draft by index and content so findIn can locate it in a reloaded
 * box.
 */
#include "SmsRecipients.h"

#include "SmsCodec.h"
#include "SmsRecord.h"

namespace SmsRecipients {

namespace {
QStringList rawItems(const QString &text, const QString &separator) {
  // With an empty separator the whole text is one item, even an empty text.
  if (separator.isEmpty())
    return {text};
  // Example: "1,2," split on "," gives "1", "2", "", and the last item is removed. "1,,2" keeps
  // its empty middle item for the callers to skip.
  QStringList out = text.split(separator);
  // A text ending with the separator has no further item.
  if (!out.isEmpty() && out.last().isEmpty())
    out.removeLast();
  return out;
}
} // namespace

QStringList split(const QString &text, const QString &separator, const SpecialNumberLookup &special) {
  QStringList out;
  for (const QString &item : rawItems(text, separator)) {
    if (isUnValidCharWithSendNumString(item))
      continue;
    // Without a lookup, or when it returns empty, the item goes in as typed.
    const QString number = special ? special(item) : QString();
    out << (number.isEmpty() ? item : number);
  }
  return out;
}

QStringList items(const QString &text, const QString &separator) {
  QStringList out;
  for (const QString &item : rawItems(text, separator))
    if (!item.isEmpty())
      out << item;
  return out;
}

int numberofSendPhone(const QString &text, const QString &separator) {
  // An empty separator makes any non-empty text one number.
  if (text.isEmpty() || separator.isEmpty())
    return text.isEmpty() ? 0 : 1;
  const int separators = int(text.count(separator));
  // Example: "1;2;" gives 2 + 0 and "1;2" gives 1 + 1. ";;" also counts 2 although both items are
  // empty.
  return separators + (text.endsWith(separator) ? 0 : 1);
}

bool isUnValidCharWithSendNumString(const QString &text) {
  // Only the ASCII space is a blank here. A tab, or any byte of a multi-byte character, makes the
  // text count as valid.
  const QByteArray bytes = text.toUtf8();
  for (char c : bytes)
    if (c != ' ')
      return false;
  return true;
}

bool isDialable(const QString &number) {
  bool digit = false;
  for (const QChar c : number) {
    // Only ASCII digits count, and other Unicode digits fail the whole number. An empty number, or
    // one of punctuation alone, is not dialable.
    if (c.isDigit() && c.unicode() < 0x80)
      digit = true;
    else if (!QStringLiteral("+*#-.() ").contains(c))
      return false;
  }
  return digit;
}

Filtered filter(const QString &text, QChar separator, int max) {
  Filtered out;
  int run = 0, count = 0;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // prev is the raw previous character, so a dropped letter between two separators still lets
    // the second one through. A leading separator is never kept.
    const QChar prev = i == 0 ? QLatin1Char('0') : text.at(i - 1);
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')) {
      ++run;
      // Digits past the 40th of a number are dropped. Once max separators are kept, every further
      // digit is dropped as well.
      if (run <= 40 && count < max)
        out.text += c;
    } else if (c == separator && i > 0 && prev != separator) {
      ++count;
      // Example: with max 2, "1;2;3;" keeps "1;2;" and drops the 3. The third separator then sets
      // tooMany and stops.
      if (count > max) {
        out.tooMany = true;
        break;
      }
      out.text += c;
      run = 0;
    }
  }
  return out;
}

QString appendPicked(const QString &field, const QStringList &numbers, QChar separator) {
  QString text = field;
  for (const QString &number : numbers) {
    // Example: "12" with {"34"} and ',' gives "12,34,". A field already ending in ',' gets no
    // second one.
    if (!text.isEmpty() && !text.endsWith(separator))
      text += separator;
    text += number + separator;
  }
  return text;
}

} // namespace SmsRecipients

SmsTextCount SmsTextCount::of(const QString &typed, const SmsCodecSettings &settings) {
  SmsTextCount c;
  c.text = typed;
  if (typed.isEmpty()) {
    c.parts = 1;
    return c;
  }
  // The codec functions take the string's UTF-16 units.
  auto units = [](const QString &s) { return reinterpret_cast<const char16_t *>(s.utf16()); };
  const int limit = getMaxTextNum(units(typed), int(typed.size()), kMaxParts, settings);
  // An escape pair never straddles two parts, so a text within five parts' characters can
  // still need a sixth part: that is over the limit too.
  if (getInputTextNum(units(typed), unsigned(typed.size()), settings) > limit ||
      getInputPackNum(units(typed), unsigned(typed.size()), settings) > kMaxParts) {
    // The cut length is clamped, so a negative or too-large result still gives a valid prefix.
    const int keep = cutMaxTextLen(units(typed), unsigned(typed.size()), kMaxParts, settings);
    c.text = typed.left(qBound(0, keep, int(typed.size())));
    c.cut = true;
  }
  c.characters = getInputTextNum(units(c.text), unsigned(c.text.size()), settings);
  // Both counts are measured on the kept text, and a part count of 0 reads as 1.
  c.parts = qMax(1, getInputPackNum(units(c.text), unsigned(c.text.size()), settings));
  return c;
}

SmsDraftKey SmsDraftKey::of(const QVariantMap &record, int position) {
  SmsDraftKey key;
  // An empty record gives an invalid key, which findIn never finds.
  if (record.isEmpty())
    return key;
  key.valid = true;
  key.position = position;
  bool ok = false;
  key.index = record.value(QStringLiteral("index")).toInt(&ok);
  // A missing or non-numeric index becomes -1, so findIn goes straight to the scan.
  if (!ok)
    key.index = -1;
  key.number = SmsRecord::number(record);
  key.date = SmsRecord::date(record);
  key.text = SmsRecord::text(record);
  return key;
}

bool SmsDraftKey::matches(const QVariantMap &record) const {
  return valid && SmsRecord::number(record) == number && SmsRecord::date(record) == date &&
         SmsRecord::text(record) == text;
}

int SmsDraftKey::findIn(const QVariantList &box) const {
  if (!valid)
    return -1;
  // The remembered index is tried first. If the box shifted, the first entry with equal number,
  // date and text wins, so of two identical drafts the earlier one is picked.
  if (index >= 0 && index < box.size() && matches(box.at(index).toMap()))
    return index;
  for (int i = 0; i < box.size(); ++i)
    if (matches(box.at(i).toMap()))
      return i;
  return -1;
}
