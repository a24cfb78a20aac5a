#pragma once

// The quick reader of XML property lists: the program's own form and most hand-written files,
// read straight into values.
#include "PlistInternal.h"
#include "PlistTextCursor.h"
#include "PlistXmlWalk.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QTimeZone>
#include <atomic>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace Plist::impl {

// From this size on, a document held nowhere else is read twice: a walk that makes nothing says
// whether the quick reader takes it, then the values are made while the text behind them goes,
// half this size at a time. (The general reader needs the whole text, so none may go before the
// verdict.)
extern std::atomic<qsizetype> g_letGoFrom;
uintptr_t dropStep();
// A guarded list read on this thread is told how far the reader has come, between the items of an
// array (Plist::detail::setListReadPoint); nullptr: nothing to tell.
extern thread_local void (*t_passed)(qsizetype at, qsizetype size);
// Set once the program is ending: a list's parse stops at its next element (abandonListReads).
extern std::atomic<bool> g_abandon;

// Reads the XML text that this program's writer makes (and most hand-written files) straight
// into values, without libplist's tree between the bytes and the values: a large list then costs
// its bytes and its values, not a tree of allocations besides. Anything it does not know for
// certain reads as libplist reads it (other integer bases, exponents, CDATA, attributes, dates
// libplist cannot hold...) is refused, and the general reader takes the whole document.
class QuickXmlReader {
public:
  QuickXmlReader(const QByteArray &data, StringPool &pool)
      : begin_(data.constData()), end_(data.constData() + data.size()), cursor_(begin_, end_), pool_(pool) {}

  // What the values made may take at most: past it, the document is refused (tooCostly), in
  // check() before anything is made.
  void setBudget(qint64 bytes) { budget_ = bytes; }
  bool tooCostly() const { return tooCostly_; }

  bool read(QVariant *out) {
    cost_ = 0;
    tooCostly_ = false;
    bool inPlist = false;
    const char *root = prolog(&inPlist);
    if (!root)
      return false;
    cursor_ = PlistTextCursor(root, end_);
    return value(out, 0) && epilog(inPlist);
  }

  // Walks the document making no values: whether read() would take it.
  bool check() {
    build_ = false;
    QVariant none;
    const bool fine = read(&none);
    build_ = true;
    return fine;
  }

  // Lets the reader hand the pages of the text behind it back to the system while it reads: the
  // text is then never held whole beside its values. Only for bytes that no one reads again.
  void letGoBehind() {
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    // Whole pages within the text only: the allocation's own header lies before it.
    dropped_ = (reinterpret_cast<uintptr_t>(begin_) + page - 1) & ~(page - 1);
    pageMask_ = ~(page - 1);
  }

private:
  // Between the items of an array: the pages wholly behind the cursor, a few megabytes at a time.
  void dropBehind() {
    if (!dropped_)
      return;
    const uintptr_t upTo = reinterpret_cast<uintptr_t>(cursor_.position()) & pageMask_;
    if (upTo < dropped_ + dropStep())
      return;
    madvise(reinterpret_cast<void *>(dropped_), upTo - dropped_, MADV_DONTNEED);
    dropped_ = upTo;
  }

  // Where the root value starts, after the document's start as writers put it: an XML
  // declaration and a document type of plain printable text with their quotes in pairs, then
  // <plist version="1.0"> or <plist>; or the root value alone. libplist reads a start that is
  // anything else in ways of its own, so such a document is left to it.
  const char *prolog(bool *inPlist) const {
    const char *p = begin_;
    const auto space = [&] {
      while (p < end_ && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    };
    const auto plainUpTo = [&](const char *opening, const char *closing) {
      const size_t n = std::strlen(opening);
      if (size_t(end_ - p) < n || std::memcmp(p, opening, n) != 0)
        return true;
      int quotes = 0;
      for (const char *q = p + n; q < end_; ++q) {
        if (*q == *closing && size_t(end_ - q) >= std::strlen(closing) &&
            std::memcmp(q, closing, std::strlen(closing)) == 0) {
          p = q + std::strlen(closing);
          return quotes % 2 == 0;
        }
        if (*q < 0x20 || *q > 0x7E || *q == '<' || *q == '>' || *q == '[' || *q == '\'')
          return false;
        quotes += *q == '"';
      }
      return false;
    };
    space();
    if (!plainUpTo("<?xml ", "?>"))
      return nullptr;
    space();
    const char *type = p;
    if (!plainUpTo("<!DOCTYPE plist ", ">")) {
      // An internal subset, which the reader passes over unread (its declarations declare
      // nothing to it), is passed over as it does: such a list costs no more than any other.
      const qsizetype end = XmlNestingWalk::endOfDoctype(begin_, end_ - begin_, type - begin_);
      if (end < 0 || !QByteArrayView(type, begin_ + end - type).endsWith("]>"))
        return nullptr;
      p = begin_ + end;
    }
    space();
    *inPlist = true;
    for (const char *tag : {"<plist version=\"1.0\">", "<plist>"}) {
      const size_t n = std::strlen(tag);
      if (size_t(end_ - p) >= n && std::memcmp(p, tag, n) == 0) {
        p += n;
        space();
        return p;
      }
    }
    // Without <plist>, libplist reads a dictionary or an array as the root, not a lone value.
    *inPlist = false;
    const QByteArrayView rest(p, end_ - p);
    return rest.startsWith("<dict>") || rest.startsWith("<array>") ? p : nullptr;
  }

  // After the root value: the end of <plist> where it was opened, then white space and
  // whole comments.
  bool epilog(bool inPlist) const {
    const char *p = cursor_.position();
    for (;;) {
      while (p < end_ && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
      if (p == end_)
        return !inPlist;
      const QByteArrayView rest(p, end_ - p);
      if (inPlist && rest.startsWith("</plist>")) {
        p += 8;
        inPlist = false;
      } else if (rest.startsWith("<!--")) {
        const qsizetype close = rest.indexOf("-->", 4);
        if (close < 0)
          return false;
        p += close + 3;
      } else {
        return false;
      }
    }
  }

  // Counts what a value about to be made takes; false once the budget is passed.
  bool charge(qint64 bytes) {
    cost_ += bytes;
    if (cost_ <= budget_)
      return true;
    tooCostly_ = true;
    return false;
  }

  bool value(QVariant *out, int depth) {
    if (depth > kMaxDepth)
      return false;
    if (cursor_.take("<dict>"))
      return charge(kQuickContainerCost) && dict(out, depth);
    if (cursor_.take("<array>"))
      return charge(kQuickContainerCost) && array(out, depth);
    if (cursor_.take("<string>"))
      return string("</string>", out);
    if (cursor_.take("<integer>"))
      return integer(out);
    if (cursor_.take("<true/>")) {
      *out = true;
      return true;
    }
    if (cursor_.take("<false/>")) {
      *out = false;
      return true;
    }
    if (cursor_.take("<date>"))
      return date(out);
    if (cursor_.take("<data>"))
      return data(out);
    if (cursor_.take("<real>"))
      return real(out);
    if (cursor_.take("<dict/>")) {
      *out = QVariantMap();
      return true;
    }
    if (cursor_.take("<array/>")) {
      *out = QVariantList();
      return true;
    }
    if (cursor_.take("<string/>")) {
      *out = QString();
      return true;
    }
    return false;
  }

  bool dict(QVariant *out, int depth) {
    QVariantMap map;
    for (;;) {
      cursor_.skipSpace();
      if (cursor_.take("</dict>"))
        break;
      QVariant key, item;
      if (!charge(kQuickEntryCost) || !cursor_.take("<key>") || !string("</key>", &key))
        return false;
      cursor_.skipSpace();
      if (!value(&item, depth + 1))
        return false;
      if (build_)
        map.insert(key.toString(), item);
    }
    if (build_)
      *out = map;
    return true;
  }

  bool array(QVariant *out, int depth) {
    QVariantList list;
    for (;;) {
      cursor_.skipSpace();
      if (cursor_.take("</array>"))
        break;
      QVariant item;
      if (!charge(kQuickItemCost) || !value(&item, depth + 1))
        return false;
      if (build_)
        list.append(item);
      dropBehind();
      if (g_abandon.load(std::memory_order_relaxed))
        return false;
      if (build_ && t_passed)
        t_passed(cursor_.position() - begin_, end_ - begin_);
    }
    if (build_)
      *out = list;
    return true;
  }

  bool string(const char *closing, QVariant *out) {
    const char *b, *e;
    // libplist's texts end at a NUL byte.
    if (!cursor_.rawText(closing, &b, &e) || std::memchr(b, '\0', size_t(e - b)) ||
        !charge(kQuickStringCost + 2 * qint64(e - b)))
      return false;
    if (!std::memchr(b, '&', size_t(e - b))) {
      if (build_)
        *out = pool_.take(b, size_t(e - b));
      return true;
    }
    QString decoded;
    if (!PlistTextCursor::decode(b, e, &decoded, PlistTextCursor::CharRefs::Decode))
      return false;
    *out = xmlKept(decoded);
    return true;
  }

  // Decimal only, within 18 digits: the values both readers give alike.
  bool integer(QVariant *out) {
    const char *b, *e;
    if (!cursor_.rawText("</integer>", &b, &e))
      return false;
    const bool negative = b < e && *b == '-';
    const char *digits = b + (negative ? 1 : 0);
    if (digits == e || e - digits > 18 || (*digits == '0' && e - digits > 1))
      return false;
    qint64 v = 0;
    for (const char *q = digits; q < e; ++q) {
      if (*q < '0' || *q > '9')
        return false;
      v = v * 10 + (*q - '0');
    }
    *out = QVariant::fromValue(negative ? -v : v);
    return true;
  }

  // Plain decimals ("-12.5"), which read alike in every reader.
  bool real(QVariant *out) {
    const char *b, *e;
    if (!cursor_.rawText("</real>", &b, &e))
      return false;
    const char *q = b < e && *b == '-' ? b + 1 : b;
    int digits = 0, points = 0;
    for (; q < e; ++q) {
      if (*q == '.' && points++ == 0 && digits > 0)
        continue;
      if (*q < '0' || *q > '9' || points > 1)
        return false;
      ++digits;
    }
    if (digits == 0 || digits > 30 || e[-1] == '.')
      return false;
    bool ok = false;
    *out = QByteArrayView(b, e - b).toDouble(&ok);
    return ok;
  }

  // "2024-03-01T09:20:30Z", within the seconds a date holds in libplist (about 1933 to 2069).
  bool date(QVariant *out) {
    const char *b, *e;
    if (!cursor_.rawText("</date>", &b, &e) || e - b != 20)
      return false;
    const auto number = [&](int at, int width, int *v) {
      *v = 0;
      for (int k = at; k < at + width; ++k) {
        if (b[k] < '0' || b[k] > '9')
          return false;
        *v = *v * 10 + (b[k] - '0');
      }
      return true;
    };
    int y, mo, d, h, mi, sec;
    if (!number(0, 4, &y) || b[4] != '-' || !number(5, 2, &mo) || b[7] != '-' || !number(8, 2, &d) || b[10] != 'T' ||
        !number(11, 2, &h) || b[13] != ':' || !number(14, 2, &mi) || b[16] != ':' || !number(17, 2, &sec) ||
        b[19] != 'Z')
      return false;
    const QDate day(y, mo, d);
    const QTime time(h, mi, sec);
    if (!day.isValid() || !time.isValid())
      return false;
    const QDateTime at(day, time, QTimeZone::utc());
    const qint64 sincePlistEpoch = at.toSecsSinceEpoch() - kPlistEpochOffset;
    if (sincePlistEpoch < std::numeric_limits<int32_t>::min() || sincePlistEpoch > std::numeric_limits<int32_t>::max())
      return false;
    *out = at;
    return true;
  }

  // Base64 in lines, padded: nothing a decoder could read two ways.
  bool data(QVariant *out) {
    const char *b, *e;
    if (!cursor_.rawText("</data>", &b, &e) || !charge(kQuickStringCost + 2 * qint64(e - b)))
      return false;
    QByteArray text;
    text.reserve(e - b);
    for (const char *q = b; q < e; ++q) {
      const char c = *q;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        continue;
      const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                            c == '/' || c == '=';
      if (!alphabet)
        return false;
      text.append(c);
    }
    if (text.size() % 4 != 0)
      return false;
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
      return false;
    *out = *decoded;
    return true;
  }

  const char *begin_;
  const char *end_;
  PlistTextCursor cursor_;
  StringPool &pool_;
  bool build_ = true;
  qint64 budget_ = std::numeric_limits<qint64>::max();
  qint64 cost_ = 0;
  bool tooCostly_ = false;
  uintptr_t dropped_ = 0, pageMask_ = 0;
};

} // namespace Plist::impl
