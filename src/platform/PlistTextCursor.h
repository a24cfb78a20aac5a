#pragma once

#include <QString>

#include <cstring>

// A cursor over the bytes of an XML property list, for the fast readers that take the common
// shape of one file straight into their own types. Each step either takes what it expects or
// says no, and the reader then leaves the file to the general reader.
class PlistTextCursor {
public:
  // Character references ("&#233;") stand in few files; a reader that has not checked its
  // result against the general reader's leaves them to it.
  enum class CharRefs { Decode, Refuse };

  PlistTextCursor(const char *begin, const char *end) : p_(begin), end_(end) {}

  bool atEnd() const { return p_ == end_; }
  const char *position() const { return p_; }

  bool startsWith(const char *s) const {
    const size_t n = std::strlen(s);
    return size_t(end_ - p_) >= n && std::memcmp(p_, s, n) == 0;
  }
  bool take(const char *s) {
    if (!startsWith(s))
      return false;
    p_ += std::strlen(s);
    return true;
  }
  // Past the next `c`; at the end (and false) when there is none.
  bool skipPast(char c) {
    const void *hit = std::memchr(p_, c, size_t(end_ - p_));
    if (!hit) {
      p_ = end_;
      return false;
    }
    p_ = static_cast<const char *>(hit) + 1;
    return true;
  }
  bool skipPast(const char *s) {
    const size_t n = std::strlen(s);
    for (const char *q = p_; size_t(end_ - q) >= n; ++q)
      if (std::memcmp(q, s, n) == 0) {
        p_ = q + n;
        return true;
      }
    p_ = end_;
    return false;
  }
  // White space and comments.
  void skipSpace() {
    for (;;) {
      while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
        ++p_;
      if (!startsWith("<!--"))
        return;
      // The comment's end is looked for after its start, as libplist looks: "<!--->" ends none.
      p_ += 4;
      skipPast("-->");
    }
  }
  // The byte order mark, the XML declaration and the document type.
  void skipProlog() {
    if (startsWith("\xEF\xBB\xBF"))
      p_ += 3;
    for (;;) {
      skipSpace();
      if (startsWith("<?"))
        skipPast("?>");
      else if (startsWith("<!DOCTYPE"))
        skipPast('>');
      else
        return;
    }
  }
  // The document's start up to its root value: the prolog and an optional <plist> element.
  bool openDocument() {
    skipProlog();
    inPlist_ = false;
    if (startsWith("<plist")) {
      if (!skipPast('>'))
        return false;
      inPlist_ = true;
    }
    skipSpace();
    return true;
  }
  // After the root value: the <plist> element's end where it was opened, then nothing else.
  bool closeDocument() {
    skipSpace();
    if (inPlist_ && !take("</plist>"))
      return false;
    skipSpace();
    return atEnd();
  }
  // The raw text up to the next '<', which must open `closing`; false when it holds markup.
  bool rawText(const char *closing, const char **textBegin, const char **textEnd) {
    const char *q = static_cast<const char *>(std::memchr(p_, '<', size_t(end_ - p_)));
    if (!q)
      return false;
    *textBegin = p_;
    *textEnd = q;
    p_ = q;
    return take(closing);
  }
  // The same text, decoded.
  bool text(const char *closing, QString *out, CharRefs refs) {
    const char *b, *e;
    return rawText(closing, &b, &e) && decode(b, e, out, refs);
  }

  // The text between `b` and `e` with its entities replaced; false for an entity it does not know.
  static bool decode(const char *b, const char *e, QString *out, CharRefs refs);

private:
  const char *p_;
  const char *end_;
  bool inPlist_ = false;
};
