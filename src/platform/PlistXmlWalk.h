#pragma once

// The walk in front of libplist's XML reader: the nesting and the cost of a document, measured on
// its bytes before libplist builds anything.
#include "PlistInternal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstring>
#include <limits>
#include <string_view>

namespace Plist::impl {

// libplist frees its trees recursively (also the part it built when it stops at an error, inside
// the parse): a few hundred thousand nested containers in a file of a few megabytes overflow the
// stack before any limit of ours could look at the tree. So the nesting is measured on the bytes
// first, without recursion.

// Walks XML text token by token exactly as libplist's reader (2.2) does, building nothing, and
// answers the deepest nesting of arrays and dictionaries it reaches, counted up to `cap` + 1.
// Each step (quotes in declarations, the document type and its internal subset, comments, CDATA
// in values, attributes, tag names ending at a NUL byte) moves as that reader's step moves, so
// the two see the same tags. Where the reader refuses what it has read so far (an unknown tag, a
// mismatched end tag, a missing key, a second root) the walk goes on: what it reads past that
// point can only add depth, never hide any, so it never answers less than the reader builds.
class XmlNestingWalk {
public:
  explicit XmlNestingWalk(const QByteArray &data) : p_(data.constData()), n_(data.size()) {}

  // Where the document type that begins at `at` (its '<') ends as the reader reads it, an
  // internal subset included; -1 where the reader finds no end.
  static qsizetype endOfDoctype(const char *p, qsizetype n, qsizetype at) {
    XmlNestingWalk walk(p, n);
    walk.i_ = at + 1;
    return walk.doctype() && walk.i_ <= n ? walk.i_ : -1;
  }

  // Stops early, too, once the document's cost passes `costCap`.
  int deepest(int cap, qint64 costCap = std::numeric_limits<qint64>::max()) {
    int depth = 0, deepest = 0;
    while (i_ < n_ && cost_ <= costCap) {
      skipSpace();
      if (i_ >= n_)
        break;
      if (p_[i_] != '<' || ++i_ >= n_)
        break;
      if (p_[i_] == '?') {
        findStr("?>", true);
        if (i_ > n_ - 2 || !at("?>"))
          break;
        i_ += 2;
      } else if (p_[i_] == '!') {
        if (n_ - i_ > 3 && at("!--")) {
          i_ += 3;
          findStr("-->", false);
          if (i_ > n_ - 3 || !at("-->"))
            break;
          i_ += 3;
        } else if (n_ - i_ > 8 && at("!DOCTYPE")) {
          if (!doctype())
            break;
        } else {
          break;
        }
      } else {
        const qsizetype name = i_;
        findNext(" \r\n\t<>", false);
        if (i_ >= n_)
          break;
        const qsizetype nameLength = i_ - name;
        if (p_[i_] != '>')
          findNext("<>", true);
        if (i_ >= n_ || p_[i_] != '>')
          break;
        // The reader copies the name as a C string (so it ends at a NUL byte) and cuts a
        // trailing '/' of an empty element.
        const bool empty = p_[i_ - 1] == '/';
        qsizetype length = nameLength;
        if (empty && i_ - name - 1 < length)
          length = i_ - name - 1;
        if (const void *nul = std::memchr(p_ + name, '\0', size_t(length)))
          length = static_cast<const char *>(nul) - (p_ + name);
        const std::string_view tag(p_ + name, size_t(length));
        ++i_;
        if (tag == "plist" || tag == "/plist")
          continue;
        if (tag == "dict" || tag == "array") {
          cost_ += kCostPerObject;
          // An empty container at the root stays the reader's parent: what follows it, though
          // refused, is built inside it, one level down.
          if ((!empty || depth == 0) && ++depth > deepest && (deepest = depth) > cap)
            break;
        } else if (tag == "/dict" || tag == "/array") {
          if (depth == 0)
            break;
          --depth;
        } else if (tag == "integer" || tag == "real" || tag == "true" || tag == "false" || tag == "data" ||
                   tag == "date" || tag == "string" || tag == "key") {
          cost_ += kCostPerObject;
          const qsizetype from = i_;
          if (!empty && !text(tag, nameLength, tag != "string" && tag != "key"))
            break;
          cost_ += (i_ - from) * kCostPerTextByte;
        } else {
          break;
        }
      }
    }
    return deepest;
  }

  // What the tags walked so far would take once libplist built them and they were made values:
  // an object each, and their text.
  qint64 cost() const { return cost_; }

private:
  XmlNestingWalk(const char *p, qsizetype n) : p_(p), n_(n) {}

  bool at(const char *what) const { return QByteArrayView(p_ + i_, n_ - i_).startsWith(what); }

  void skipSpace() {
    while (i_ < n_ && (p_[i_] == ' ' || p_[i_] == '\t' || p_[i_] == '\r' || p_[i_] == '\n'))
      ++i_;
  }

  // Past a double-quoted run that starts at i_; at the end of the text when it does not close.
  void skipQuoted() {
    const void *close = std::memchr(p_ + i_ + 1, '"', size_t(n_ - i_ - 1));
    i_ = close ? static_cast<const char *>(close) - p_ : n_;
  }

  void findChar(char c) {
    const void *found = std::memchr(p_ + i_, c, size_t(n_ - i_));
    i_ = found ? static_cast<const char *>(found) - p_ : n_;
  }

  // The reader's search stops one short of where `what` could last start and lets its caller
  // look there.
  void findStr(const char *what, bool skipQuotes) {
    const qsizetype len = qsizetype(std::strlen(what));
    if (!skipQuotes) {
      const qsizetype found = QByteArrayView(p_, n_).indexOf(QByteArrayView(what, len), i_);
      if (found >= 0)
        i_ = found;
      else
        i_ = std::max(i_, n_ - len);
      return;
    }
    while (i_ < n_ - len) {
      if (at(what))
        break;
      if (p_[i_] == '"') {
        skipQuoted();
        if (i_ >= n_)
          return;
      }
      ++i_;
    }
  }

  void findNext(const char *stops, bool skipQuotes) {
    while (i_ < n_) {
      if (skipQuotes && p_[i_] == '"') {
        skipQuoted();
        if (i_ >= n_)
          return;
      }
      if (std::strchr(stops, p_[i_]) && p_[i_] != '\0')
        return;
      ++i_;
    }
  }

  // After "<!DOCTYPE": up to its '>', or from a '[' (outside quotes) to the next "]>" outside
  // quotes.
  bool doctype() {
    i_ += 8;
    while (i_ < n_) {
      findNext(" \t\r\n[>", true);
      if (i_ >= n_)
        return false;
      if (p_[i_] == '[') {
        findStr("]>", true);
        if (i_ > n_ - 2 || !at("]>"))
          return false;
        i_ += 2;
        return true;
      }
      if (p_[i_] == '>') {
        ++i_;
        return true;
      }
      skipSpace();
    }
    return true;
  }

  // The text of a value up to its end tag: comments and CDATA sections within it, no other
  // markup. The end tag is compared as the reader compares it, with the name's full length
  // before the cut at a NUL.
  bool text(std::string_view tag, qsizetype tagLength, bool skipWs) {
    if (skipWs)
      skipSpace();
    for (;;) {
      findChar('<');
      if (i_ >= n_ || ++i_ >= n_)
        return false;
      if (p_[i_] == '!') {
        if (++i_ >= n_ - 1)
          return false;
        if (p_[i_] == '-' && p_[i_ + 1] == '-') {
          i_ += 2;
          findStr("-->", false);
          if (i_ > n_ - 3 || !at("-->"))
            return false;
          i_ += 3;
        } else if (p_[i_] == '[') {
          if (++i_ >= n_ - 8 || !at("CDATA["))
            return false;
          i_ += 6;
          findStr("]]>", false);
          if (i_ > n_ - 3 || !at("]]>"))
            return false;
          i_ += 3;
        } else {
          return false;
        }
      } else if (p_[i_] == '/') {
        break;
      } else {
        return false;
      }
    }
    ++i_;
    if (i_ >= n_ - tagLength)
      return false;
    // strncmp against the C string of the name: equal up to its NUL, or over tagLength bytes.
    for (qsizetype k = 0; k < tagLength; ++k) {
      const char want = k < qsizetype(tag.size()) ? tag[size_t(k)] : '\0';
      if (p_[i_ + k] != want)
        return false;
      if (want == '\0')
        break;
    }
    i_ += tagLength;
    skipSpace();
    if (i_ >= n_ || p_[i_] != '>')
      return false;
    ++i_;
    return true;
  }

  const char *p_;
  qsizetype n_;
  qsizetype i_ = 0;
  qint64 cost_ = 0;
};

// The walk in front of libplist: whether the document nests deeper than `limit` and, when not,
// what libplist's tree and the values made from it would take (`cost`; once past `costCap`, the
// walk stops there).
inline bool xmlDeeperThan(const QByteArray &data, int limit, qint64 *cost = nullptr,
                          qint64 costCap = std::numeric_limits<qint64>::max()) {
  XmlNestingWalk walk(data);
  const bool deeper = walk.deepest(limit, costCap) > limit;
  if (cost)
    *cost = walk.cost();
  return deeper;
}

} // namespace Plist::impl
