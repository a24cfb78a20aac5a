/*
 * Replaces XML entities in a byte range to give a UTF-8 QString: the five named entities always,
 * numeric references only with CharRefs::Decode; any other entity makes decode return false.
 */
#include "PlistTextCursor.h"

#include <QByteArray>

bool PlistTextCursor::decode(const char *b, const char *e, QString *out, CharRefs refs) {
  // With no '&' there is nothing to replace, so the bytes are converted as they stand.
  if (!std::memchr(b, '&', size_t(e - b))) {
    *out = QString::fromUtf8(b, e - b);
    return true;
  }
  QByteArray bytes;
  bytes.reserve(e - b);
  for (const char *q = b; q < e; ++q) {
    if (*q != '&') {
      bytes.append(*q);
      continue;
    }
    const char *semi = static_cast<const char *>(std::memchr(q, ';', size_t(e - q)));
    // An entity with no ';' after it, or more than 12 bytes before one, is refused.
    if (!semi || semi - q > 12)
      return false;
    const QByteArray entity(q + 1, semi - q - 1);
    if (entity == "amp")
      bytes.append('&');
    else if (entity == "lt")
      bytes.append('<');
    else if (entity == "gt")
      bytes.append('>');
    else if (entity == "quot")
      bytes.append('"');
    else if (entity == "apos")
      bytes.append('\'');
    else if (entity.startsWith('#') && refs == CharRefs::Decode) {
      bool ok = false;
      // "&#233;" and "&#xE9;" both give 233, appended as the two UTF-8 bytes of "é". "&#XE9;"
      // parses "XE9" in base 10 and is refused.
      const uint code = entity.startsWith("#x") ? entity.mid(2).toUInt(&ok, 16) : entity.mid(1).toUInt(&ok, 10);
      if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
      const char32_t c = code;
      bytes.append(QString::fromUcs4(&c, 1).toUtf8());
    } else {
      return false;
    }
    // The loop's ++q then moves past the ';'.
    q = semi;
  }
  *out = QString::fromUtf8(bytes);
  return true;
}
