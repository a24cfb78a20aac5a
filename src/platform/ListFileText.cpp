#include "ListFileText.h"

#include "Plist.h"
#include "PlistInternal.h"

#include <QSet>
#include <cstring>

namespace ListFileText {

namespace {

// Whether a key's text holds what XML cannot (a control character other than tab, line feed and
// carriage return, U+FFFE, U+FFFF), which the reader leaves out: the key then reads as another
// than its bytes say (the box's own name, maybe).
bool holdsWhatReadingLeavesOut(QByteArrayView text) {
  const QString name = QString::fromUtf8(text);
  return Plist::impl::xmlKept(name) != name;
}

} // namespace

// The XML text of `value` as an element of an array: the value's own markup, without the
// document's head and the <plist> element around it.
QByteArray elementXml(const QVariant &value) {
  const QByteArray doc = Plist::toXml(value);
  const qsizetype open = doc.indexOf("<plist");
  const qsizetype start = open < 0 ? -1 : doc.indexOf('>', open);
  const qsizetype end = doc.lastIndexOf("</plist>");
  if (start < 0 || end <= start)
    return {};
  return doc.mid(start + 1, end - start - 1).trimmed();
}

// Where in the XML list `bytes` the first element of the array under `key` of the root
// dictionary goes: the offset just after that array's start tag. `emptyArray` is set when the
// array is written as "<array/>" (the offset then is that tag's start), `missingAt` (with -1
// answered) gives the offset of the root's end tag when the key is absent. -1 with `missingAt`
// -1 when the text is not plainly one of the lists this module writes: no document type or
// markup beyond plain elements, a root dictionary closed at the end, every element balanced.
// With `headOnly` only the text up to that start tag is looked at, and only an array written
// "<array>" is answered.
qsizetype insertionPoint(const QByteArray &bytes, const QByteArray &key, bool *emptyArray, qsizetype *missingAt,
                         bool headOnly, const TextWalked &walked) {
  *emptyArray = false;
  *missingAt = -1;
  const char *p = bytes.constData();
  const qsizetype n = bytes.size();
  qsizetype i = bytes.indexOf("<plist");
  if (i < 0)
    return -1;
  // Before it only the declaration and the document type, as a writer puts them: the parser
  // takes as the root whatever element it meets first, so any other markup might be the list.
  for (qsizetype j = 0; j < i;) {
    if (QChar::isSpace(uchar(p[j]))) {
      ++j;
      continue;
    }
    const qsizetype end = p[j] == '<' ? bytes.indexOf('>', j) : -1;
    if (end < 0 || end > i)
      return -1;
    const QByteArrayView tag(p + j, end + 1 - j);
    if (!(tag.startsWith("<?xml ") || tag.startsWith("<!DOCTYPE ")) || tag.sliced(1).contains('<') ||
        tag.contains('[') || tag.contains('\0'))
      return -1;
    j = end + 1;
  }
  i = bytes.indexOf('>', i);
  if (i < 0)
    return -1;
  ++i;
  const QByteArray keyTag = "<key>" + key + "</key>";
  int depth = 0;
  bool rootSeen = false;
  bool valueDue = false; // a key of the root dictionary was just read: the next tag is its value
  bool keyNext = false;  // and that key was this box's
  qsizetype found = -1;
  qsizetype rootEnd = -1;
  qsizetype tellAt = i + kWalkedEvery;
  while (i < n) {
    if (walked && i >= tellAt) {
      walked(i);
      tellAt = i + kWalkedEvery;
    }
    const void *lt = std::memchr(p + i, '<', size_t(n - i));
    if (!lt)
      break;
    const qsizetype at = static_cast<const char *>(lt) - p;
    const void *gt = std::memchr(p + at, '>', size_t(n - at));
    if (!gt)
      return -1;
    const qsizetype after = static_cast<const char *>(gt) - p + 1;
    const QByteArrayView tag(p + at, after - at);
    // The parser ends a text at a NUL byte, a tag among them: what follows is not what it reads.
    if (tag.startsWith("<!") || tag.startsWith("<?") || std::memchr(p + i, 0, size_t(after - i)))
      return -1;
    const bool closing = tag.startsWith("</");
    const bool container = tag == "<dict>" || tag == "<array>";
    const bool containerEnd = tag == "</dict>" || tag == "</array>";
    if (tag == "</plist>") {
      if (depth != 0 || !rootSeen)
        return -1;
      // Nothing but white space may follow.
      for (qsizetype j = after; j < n; ++j)
        if (!QChar::isSpace(uchar(p[j])))
          return -1;
      if (found >= 0)
        return found;
      *missingAt = rootEnd;
      return -1;
    }
    // A key with no value (another key or the dictionary's end comes next) is not plainly ours:
    // a box put in after it would be read as its value, or name the box a second time.
    if (valueDue && (closing || tag.startsWith("<key")))
      return -1;
    valueDue = false;
    if (keyNext) {
      keyNext = false;
      if (tag == "<array>" && headOnly)
        return after;
      if (tag == "<array>")
        found = after;
      else if (tag == "<array/>" && !headOnly) {
        *emptyArray = true;
        found = at;
      } else {
        return -1; // the key holds something other than an array
      }
    }
    if (depth == 0 && rootSeen && !closing)
      return -1; // something after the root dictionary
    if (container) {
      if (depth == 0) {
        if (rootSeen || tag != "<dict>")
          return -1;
        rootSeen = true;
      }
      ++depth;
    } else if (containerEnd) {
      if (--depth < 0)
        return -1;
      if (depth == 0)
        rootEnd = at;
    } else if (depth == 1 && !closing && tag.startsWith("<key")) {
      // A key of the root dictionary: exactly "<key>", text, "</key>". A key written any other
      // way (attributes, spaces, an entity) might name the box in another spelling: not plainly
      // ours.
      if (tag != "<key>")
        return -1;
      const void *next = std::memchr(p + after, '<', size_t(n - after));
      if (!next)
        return -1;
      const qsizetype textEnd = static_cast<const char *>(next) - p;
      if (std::memchr(p + after, '&', size_t(textEnd - after)) ||
          !QByteArrayView(p + textEnd, n - textEnd).startsWith("</key>") ||
          holdsWhatReadingLeavesOut(QByteArrayView(p + after, textEnd - after)))
        return -1;
      if (QByteArrayView(p + at, std::min<qsizetype>(keyTag.size(), n - at)) == keyTag) {
        if (found >= 0)
          return -1; // the same key twice
        keyNext = true;
      }
      valueDue = true;
      i = textEnd + qsizetype(sizeof("</key>") - 1);
      continue;
    }
    i = after;
  }
  return -1; // no </plist>: cut short
}

// The byte ranges of the elements of the array whose content starts at `from` (just after its
// start tag), up to `count` of them. False when the text there is not plainly elements.
bool elementRanges(const QByteArray &bytes, qsizetype from, qsizetype count, QList<QPair<qsizetype, qsizetype>> *out,
                   const TextWalked &walked) {
  const char *p = bytes.constData();
  const qsizetype n = bytes.size();
  int depth = 0;
  qsizetype start = -1;
  qsizetype i = from;
  qsizetype tellAt = i + kWalkedEvery;
  while (i < n && out->size() < count) {
    if (walked && i >= tellAt) {
      walked(i);
      tellAt = i + kWalkedEvery;
    }
    const void *lt = std::memchr(p + i, '<', size_t(n - i));
    if (!lt)
      return false;
    const qsizetype at = static_cast<const char *>(lt) - p;
    const void *gt = std::memchr(p + at, '>', size_t(n - at));
    if (!gt)
      return false;
    const qsizetype after = static_cast<const char *>(gt) - p + 1;
    const QByteArrayView tag(p + at, after - at);
    if (tag.startsWith("<!") || tag.startsWith("<?"))
      return false;
    const bool closing = tag.startsWith("</");
    const bool empty = !closing && tag.endsWith("/>");
    if (depth == 0) {
      if (closing)
        return tag == "</array>";
      if (empty)
        out->append({at, after});
      else {
        start = at;
        depth = 1;
      }
    } else if (closing) {
      if (--depth == 0)
        out->append({start, after});
    } else if (!empty) {
      ++depth;
    }
    i = after;
  }
  return true;
}

// An element's text read as a value.
bool parseElement(QByteArrayView text, QVariant *out) {
  const QByteArray doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + text.toByteArray() + "</plist>\n";
  return Plist::fromData(doc, out);
}

// The element for each change: at its place when it equals `was`, else the nearest one equal to
// it, within kNearby (everywhere when `anywhere`); -1 when not found. No element serves twice.
QList<qsizetype> findElements(const QList<ListFile::Replacement> &changes, qsizetype size, bool anywhere,
                              const std::function<bool(qsizetype at, const QVariant &was)> &equalAt) {
  QList<qsizetype> found;
  QSet<qsizetype> taken;
  for (const ListFile::Replacement &c : changes) {
    qsizetype hit = -1;
    const auto tryAt = [&](qsizetype i) {
      if (i >= 0 && i < size && !taken.contains(i) && equalAt(i, c.was))
        hit = i;
      return hit >= 0;
    };
    const qsizetype reach = anywhere ? size : kNearby;
    for (qsizetype d = 0; d <= reach && hit < 0; ++d)
      if (!tryAt(c.at + d) && d > 0)
        tryAt(c.at - d);
    if (hit >= 0)
      taken.insert(hit);
    found << hit;
  }
  return found;
}

// The text `now` (an element as this module writes it) laid out as `file`, the same element's
// text in a file, whose value this module writes as `was`: the white space between tags as the
// file has it, everything else from `now`. Empty when the file's text is not `was` but for that
// white space, or `now` does not keep `was`'s length without it.
QByteArray inLayoutOf(QByteArrayView file, QByteArrayView was, QByteArrayView now) {
  // Calls `keep` with each byte of the text and whether it is white space between two tags.
  const auto walk = [](QByteArrayView text, const auto &keep) {
    qsizetype i = 0;
    while (i < text.size()) {
      if ((i == 0 || text.at(i - 1) == '>') && QChar::isSpace(uchar(text.at(i)))) {
        qsizetype j = i;
        while (j < text.size() && QChar::isSpace(uchar(text.at(j))))
          ++j;
        if (j == text.size() || text.at(j) == '<') {
          for (; i < j; ++i)
            keep(text.at(i), true);
          continue;
        }
      }
      keep(text.at(i), false);
      ++i;
    }
  };
  const auto significant = [&](QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    walk(text, [&](char c, bool between) {
      if (!between)
        out.append(c);
    });
    return out;
  };
  const QByteArray inFile = significant(file), wanted = significant(now);
  if (inFile != significant(was) || wanted.size() != inFile.size())
    return {};
  QByteArray out;
  out.reserve(file.size());
  qsizetype next = 0;
  walk(file, [&](char c, bool between) { out.append(between ? c : wanted.at(next++)); });
  return out;
}

} // namespace ListFileText
