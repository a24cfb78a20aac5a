#include "Plist.h"

#include "PlistList.h"
#include "PlistTextCursor.h"
#include "SafeFile.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QTimeZone>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <plist/plist.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Seconds between the Unix epoch and the property-list epoch (2001-01-01 UTC).
constexpr qint64 kPlistEpochOffset = 978307200;
constexpr int kMaxDepth = 512;

// What reading a document may cost in memory, besides its bytes: as much as the program's own
// lists take at most for their size (their values take about 2.7 times the file, an array of
// booleans about 5 times), and never less than a settings file or an import of any shape needs.
// A binary list refers to an object as often as it likes and libplist copies it at each
// reference, so 406 bytes ask for 648 MB; and libplist's own tree takes some 100 bytes an object
// before the values are made, so 1 GB of "<true />" asked for 16 GB. Both are known from the
// bytes before anything is built.
constexpr qint64 kCostPerFileByte = 6;
constexpr qint64 kLeastCostBound = qint64(256) << 20;
// What an object read through libplist takes: its node in the tree (96 bytes with the
// allocator's share) and its value (32 bytes in an array, 96 in a dictionary); and each byte of
// a string or data: one in the tree, two in the value.
constexpr qint64 kCostPerObject = 160;
constexpr qint64 kCostPerTextByte = 3;

qint64 costBound(qsizetype size) {
  return std::max(kLeastCostBound, kCostPerFileByte * qint64(size));
}

struct PlistFree {
  void operator()(plist_t p) const {
    if (p)
      plist_free(p);
  }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// XML 1.0 holds no control characters other than tab, line feed and carriage return, nor
// U+FFFE, U+FFFF or a lone surrogate, not even as a character reference: a document with one is
// not well-formed and no reader takes it. They are left out of what is written, and so out of
// what is read too (this libplist takes them from a file edited by hand): a value read is the
// value the next write stores, whichever way that write goes.
bool xmlCanHold(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

QString xmlKept(const QString &text) {
  const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
  const qsizetype n = text.size();
  bool clean = true;
  for (qsizetype i = 0; i < n && clean; ++i) {
    const char16_t u = units[i];
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1]))
      ++i;
    else
      clean = xmlCanHold(u);
  }
  if (clean)
    return text;
  QString kept;
  kept.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = units[i];
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
      kept.append(QChar(u)).append(QChar(units[i + 1]));
      ++i;
    } else if (xmlCanHold(u)) {
      kept.append(QChar(u));
    }
  }
  return kept;
}

// One string object per distinct key and short value of a document: a list of records repeats
// the same keys (and numbers, service centres, names) in every record, and each copy would be an
// allocation of its own, held for as long as the list is.
class StringPool {
public:
  QString take(const char *utf8, size_t length) {
    if (length > kLongest)
      return xmlKept(QString::fromUtf8(utf8, qsizetype(length)));
    const std::string_view view(utf8, length);
    const auto found = strings_.find(view);
    if (found != strings_.end())
      return found->second;
    QString made = xmlKept(QString::fromUtf8(utf8, qsizetype(length)));
    if (strings_.size() < kMostStrings)
      strings_.emplace(std::string(view), made);
    return made;
  }

private:
  // Past these, a string is more likely unique (a message text) than shared.
  static constexpr size_t kLongest = 48;
  static constexpr size_t kMostStrings = 1 << 16;
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
  };
  std::unordered_map<std::string, QString, Hash, std::equal_to<>> strings_;
};

// Calls `each(key, child)` for every child of a dictionary, or `each(nullptr, child)` for every
// item of an array, in order; nothing for other nodes. Walked by iterator: reading a
// binary-parsed array by index is slow in this libplist.
template <typename Each> void forEachChild(plist_t node, Each &&each) {
  const plist_type type = plist_get_node_type(node);
  if (type == PLIST_DICT) {
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    for (;;) {
      char *key = nullptr;
      plist_t value = nullptr;
      plist_dict_next_item(node, it, &key, &value);
      if (value)
        each(static_cast<const char *>(key), value);
      free(key);
      if (!value)
        break;
    }
    free(it);
  } else if (type == PLIST_ARRAY) {
    plist_array_iter it = nullptr;
    plist_array_new_iter(node, &it);
    for (;;) {
      plist_t item = nullptr;
      plist_array_next_item(node, it, &item);
      if (!item)
        break;
      each(static_cast<const char *>(nullptr), item);
    }
    free(it);
  }
}

QVariant toVariant(plist_t node, int depth, StringPool &pool) {
  if (!node || depth > kMaxDepth)
    return {};
  switch (plist_get_node_type(node)) {
  case PLIST_DICT: {
    QVariantMap map;
    forEachChild(node, [&](const char *key, plist_t value) {
      map.insert(key ? pool.take(key, strlen(key)) : QString(), toVariant(value, depth + 1, pool));
    });
    return map;
  }
  case PLIST_ARRAY: {
    QVariantList list;
    list.reserve(qsizetype(plist_array_get_size(node)));
    forEachChild(node, [&](const char *, plist_t item) { list.append(toVariant(item, depth + 1, pool)); });
    return list;
  }
  case PLIST_STRING: {
    // Read with its length: a binary plist string may hold a NUL, which the copying getter of
    // this libplist asserts on.
    uint64_t len = 0;
    const char *s = plist_get_string_ptr(node, &len);
    return s ? pool.take(s, size_t(std::min<uint64_t>(len, uint64_t(std::numeric_limits<int>::max())))) : QString();
  }
  case PLIST_KEY: {
    char *s = nullptr;
    plist_get_key_val(node, &s);
    QString str = xmlKept(QString::fromUtf8(s ? s : ""));
    free(s);
    return str;
  }
  case PLIST_UINT: {
    uint64_t v = 0;
    plist_get_uint_val(node, &v);
    return QVariant::fromValue(qint64(v));
  }
  case PLIST_REAL: {
    double v = 0;
    plist_get_real_val(node, &v);
    return v;
  }
  case PLIST_BOOLEAN: {
    uint8_t v = 0;
    plist_get_bool_val(node, &v);
    return bool(v);
  }
  case PLIST_DATE: {
    int32_t sec = 0, usec = 0;
    plist_get_date_val(node, &sec, &usec);
    return QDateTime::fromMSecsSinceEpoch((qint64(sec) + kPlistEpochOffset) * 1000 + usec / 1000, QTimeZone::utc());
  }
  case PLIST_DATA: {
    char *d = nullptr;
    uint64_t len = 0;
    plist_get_data_val(node, &d, &len);
    QByteArray bytes(d, qsizetype(len));
    free(d);
    return bytes;
  }
  default:
    return {};
  }
}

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
bool xmlDeeperThan(const QByteArray &data, int limit, qint64 *cost = nullptr,
                   qint64 costCap = std::numeric_limits<qint64>::max()) {
  XmlNestingWalk walk(data);
  const bool deeper = walk.deepest(limit, costCap) > limit;
  if (cost)
    *cost = walk.cost();
  return deeper;
}

quint64 readBigEndian(const uchar *p, int size) {
  quint64 v = 0;
  for (int k = 0; k < size; ++k)
    v = (v << 8) | p[k];
  return v;
}

enum class BinaryScan { Fine, TooDeep, TooCostly, Broken };

// Walks the object references of a binary property list from its root, as the parser would
// expand them, with an explicit stack, adding up what each object costs where it is used (a
// shared object is copied at each reference, its bytes included): deeper than `limit` levels (a
// reference cycle included), dearer than `maxCost` bytes or references out of the file answer no.
BinaryScan scanBinary(const QByteArray &data, int limit, qint64 maxCost) {
  constexpr qsizetype kHeader = 8, kTrailer = 32;
  const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
  const qsizetype size = data.size();
  if (size < kHeader + kTrailer)
    return BinaryScan::Broken;
  const uchar *trailer = bytes + size - kTrailer;
  const int offsetSize = trailer[6], refSize = trailer[7];
  const quint64 objects = readBigEndian(trailer + 8, 8), root = readBigEndian(trailer + 16, 8),
                table = readBigEndian(trailer + 24, 8);
  const quint64 end = quint64(size - kTrailer);
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objects == 0 || root >= objects ||
      table < quint64(kHeader) || table >= end || objects > (end - table) / quint64(offsetSize))
    return BinaryScan::Broken;

  // An object's references (a container's) or the bytes it holds (a string's or data's), taken
  // from its marker and length; false for a broken object. A container's count is that of its
  // references, a string's or data's that of its bytes as the file holds them.
  struct Object {
    bool container = false;
    quint64 refs = 0, count = 0;
  };
  const auto objectAt = [&](quint64 index, Object *o) {
    const quint64 at = readBigEndian(bytes + table + index * quint64(offsetSize), offsetSize);
    if (at < quint64(kHeader) || at >= table)
      return false;
    const uchar marker = bytes[at];
    const int type = marker >> 4;
    // Array, ordered set, set and dictionary; a dictionary lists its keys, then its values.
    o->container = type == 0xA || type == 0xB || type == 0xC || type == 0xD;
    // Data, strings (ASCII, UTF-16, UTF-8) and the rest, which hold no more than a number.
    if (!o->container && type != 0x4 && type != 0x5 && type != 0x6 && type != 0x7) {
      o->count = 0;
      return true;
    }
    quint64 n = marker & 0x0F, pos = at + 1;
    if (n == 0x0F) {
      if (pos >= table || (bytes[pos] >> 4) != 0x1 || (bytes[pos] & 0x0F) > 3)
        return !o->container; // the parser answers for a leaf's length
      const int len = 1 << (bytes[pos] & 0x0F);
      if (pos + 1 + quint64(len) > table)
        return !o->container;
      n = readBigEndian(bytes + pos + 1, len);
      pos += 1 + quint64(len);
    }
    if (!o->container) {
      // No more than the file holds; UTF-16 text takes two bytes a unit there, and up to three
      // once made UTF-8.
      const quint64 unit = type == 0x6 ? 2 : 1;
      o->count = std::min(n, (table - pos) / unit) * (type == 0x6 ? 3 : 1);
      return true;
    }
    if (type == 0xD)
      n *= 2;
    if (n > (table - pos) / quint64(refSize))
      return false;
    o->refs = pos;
    o->count = n;
    return true;
  };

  struct Frame {
    quint64 refs, count, next;
  };
  std::vector<Frame> path;
  qint64 cost = 0;
  const auto enter = [&](quint64 index) {
    Object o;
    if (!objectAt(index, &o))
      return BinaryScan::Broken;
    cost += kCostPerObject + (o.container ? 0 : qint64(o.count) * kCostPerTextByte);
    if (cost > maxCost)
      return BinaryScan::TooCostly;
    if (o.container) {
      path.push_back({o.refs, o.count, 0});
      return path.size() + 1 > size_t(limit) ? BinaryScan::TooDeep : BinaryScan::Fine;
    }
    return BinaryScan::Fine;
  };
  if (BinaryScan s = enter(root); s != BinaryScan::Fine)
    return s;
  while (!path.empty()) {
    Frame &top = path.back();
    if (top.next == top.count) {
      path.pop_back();
      continue;
    }
    const quint64 ref = readBigEndian(bytes + top.refs + top.next * quint64(refSize), refSize);
    ++top.next;
    if (ref >= objects)
      return BinaryScan::Broken;
    if (BinaryScan s = enter(ref); s != BinaryScan::Fine)
      return s;
  }
  return BinaryScan::Fine;
}

QByteArray xmlText(const QString &text) {
  return xmlKept(text).toUtf8();
}

plist_t fromVariant(const QVariant &v, int depth) {
  if (depth > kMaxDepth)
    return nullptr;
  switch (v.typeId()) {
  case QMetaType::QVariantMap: {
    plist_t dict = plist_new_dict();
    const QVariantMap map = v.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
      if (plist_t child = fromVariant(it.value(), depth + 1))
        plist_dict_set_item(dict, xmlText(it.key()).constData(), child);
    return dict;
  }
  case QMetaType::QVariantHash: {
    QVariantMap map;
    const QVariantHash hash = v.toHash();
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
      map.insert(it.key(), it.value());
    return fromVariant(map, depth);
  }
  case QMetaType::QVariantList:
  case QMetaType::QStringList: {
    plist_t array = plist_new_array();
    for (const QVariant &item : v.toList())
      if (plist_t child = fromVariant(item, depth + 1))
        plist_array_append_item(array, child);
    return array;
  }
  case QMetaType::Bool:
    return plist_new_bool(v.toBool());
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::Long:
  case QMetaType::Char:
  case QMetaType::SChar:
    return plist_new_uint(uint64_t(v.toLongLong()));
  case QMetaType::UInt:
  case QMetaType::ULongLong:
  case QMetaType::UShort:
  case QMetaType::ULong:
  case QMetaType::UChar:
    return plist_new_uint(v.toULongLong());
  case QMetaType::Double:
  case QMetaType::Float:
    return plist_new_real(v.toDouble());
  case QMetaType::QDateTime: {
    const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kPlistEpochOffset * 1000;
    qint64 sec = ms / 1000, rem = ms % 1000;
    if (rem < 0) {
      rem += 1000;
      --sec;
    }
    return plist_new_date(int32_t(sec), int32_t(rem * 1000));
  }
  case QMetaType::QByteArray: {
    const QByteArray b = v.toByteArray();
    return plist_new_data(b.constData(), uint64_t(b.size()));
  }
  case QMetaType::UnknownType:
    return nullptr;
  default:
    if (v.canConvert<QString>())
      return plist_new_string(xmlText(v.toString()).constData());
    return nullptr;
  }
}

// From this size on, a document held nowhere else is read twice: a walk that makes nothing says
// whether the quick reader takes it, then the values are made while the text behind them goes,
// half this size at a time. (The general reader needs the whole text, so none may go before the
// verdict.)
std::atomic<qsizetype> g_letGoFrom{qsizetype(16) << 20};
uintptr_t dropStep() {
  return uintptr_t(g_letGoFrom.load() / 2);
}

// Reads the XML text that this program's writer makes (and most hand-written files) straight
// into values, without libplist's tree between the bytes and the values: a large list then costs
// its bytes and its values, not a tree of allocations besides. Anything it does not know for
// certain reads as libplist reads it (other integer bases, exponents, CDATA, attributes, dates
// libplist cannot hold...) is refused, and the general reader takes the whole document.
class QuickXmlReader {
public:
  QuickXmlReader(const QByteArray &data, StringPool &pool)
      : begin_(data.constData()), end_(data.constData() + data.size()), cursor_(begin_, end_), pool_(pool) {}

  bool read(QVariant *out) {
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

  bool value(QVariant *out, int depth) {
    if (depth > kMaxDepth)
      return false;
    if (cursor_.take("<dict>"))
      return dict(out, depth);
    if (cursor_.take("<array>"))
      return array(out, depth);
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
      if (!cursor_.take("<key>") || !string("</key>", &key))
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
      if (!value(&item, depth + 1))
        return false;
      if (build_)
        list.append(item);
      dropBehind();
    }
    if (build_)
      *out = list;
    return true;
  }

  bool string(const char *closing, QVariant *out) {
    const char *b, *e;
    // libplist's texts end at a NUL byte.
    if (!cursor_.rawText(closing, &b, &e) || std::memchr(b, '\0', size_t(e - b)))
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
    if (!cursor_.rawText("</data>", &b, &e))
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
  uintptr_t dropped_ = 0, pageMask_ = 0;
};

// `release`, when given, is emptied once the parser has built its tree: a large list's bytes
// need not stay while its values are made.
Plist::Parsed parse(const QByteArray &data, QByteArray *release, QVariant *out, bool quickly = true) {
  using Plist::Parsed;
  *out = QVariant();
  if (data.isEmpty() || data.size() > std::numeric_limits<int32_t>::max())
    return Parsed::Malformed;
  // Containers nest kMaxDepth + 1 levels deep at most: as deep as toVariant reads.
  const bool binary = plist_is_binary(data.constData(), uint32_t(data.size()));
  const qint64 bound = costBound(data.size());
  if (binary) {
    switch (scanBinary(data, kMaxDepth + 1, bound)) {
    case BinaryScan::Fine:
      break;
    case BinaryScan::TooCostly:
      return Parsed::TooCostly;
    case BinaryScan::TooDeep:
    case BinaryScan::Broken:
      return Parsed::Malformed;
    }
  }
  // The quick reader goes first: it nests no deeper than libplist may and builds no tree, and
  // what it takes needs no walk in front of it.
  if (!binary && quickly) {
    StringPool pool;
    QuickXmlReader reader(data, pool);
    const bool letGo = release && release->constData() == data.constData() && release->isDetached() &&
                       data.size() >= g_letGoFrom.load();
    if (letGo) {
      if (reader.check()) {
        reader.letGoBehind();
        const bool read = reader.read(out);
        // Its text is partly gone now: whatever the answer, it is read by no one else.
        *release = QByteArray();
        return read ? Parsed::Read : Parsed::Malformed;
      }
    } else if (reader.read(out)) {
      if (release)
        *release = QByteArray();
      return Parsed::Read;
    }
    *out = QVariant();
  }
  // What the quick reader leaves goes to libplist, whose tree and the values made from it
  // together must stay within what the program's own form of the document would take.
  if (!binary) {
    qint64 cost = 0;
    if (xmlDeeperThan(data, kMaxDepth + 1, &cost, bound))
      return Parsed::Malformed;
    if (cost > bound)
      return Parsed::TooCostly;
  }
  plist_t root = nullptr;
  plist_from_memory(data.constData(), uint32_t(data.size()), &root);
  PlistPtr guard(root);
  if (release)
    *release = QByteArray();
  if (!root)
    return Parsed::Malformed;
  StringPool pool;
  *out = toVariant(root, 0, pool);
  return out->isValid() ? Parsed::Read : Parsed::Malformed;
}

// What names a file as it lies: every writer of a list replaces it whole, so another inode, size
// or time is another file.
QByteArray identityOf(const QByteArray &path) {
  struct stat st {};
  if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return {};
  return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' ' +
         QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
         QByteArray::number(qint64(st.st_mtim.tv_nsec)) + '\n';
}

// The mark beside a list while it is parsed. Each reader holds a shared lock on it; one that can
// have it exclusively is alone, so an unlocked mark is one that a read cut off left.
class ReadMark {
public:
  explicit ReadMark(const QByteArray &list) : path_(list + ".reading") {}
  ReadMark(const ReadMark &) = delete;
  ReadMark &operator=(const ReadMark &) = delete;
  ~ReadMark() { done(); }

  // Whether a read of the file named `identity` began and never ended; the mark goes then.
  bool leftByACutRead(const QByteArray &identity) const {
    const int fd = ::open(path_.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return false;
    bool cut = false;
    // Held by a reader now: that read is not over, whatever the mark says.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      char named[128];
      const ssize_t n = ::pread(fd, named, sizeof named, 0);
      cut = n > 0 && QByteArrayView(named, n) == identity;
      if (cut)
        ::unlink(path_.constData());
    }
    ::close(fd);
    return cut;
  }

  // Names the file being parsed; nothing when the folder takes no mark (the read goes on).
  void begin(const QByteArray &identity) {
    for (int attempt = 0; attempt < 3 && fd_ < 0; ++attempt) {
      fd_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
      if (fd_ < 0)
        return;
      struct stat held {
      }, named{};
      // The last reader of another moment may have removed the mark between the open and the lock.
      if (::flock(fd_, LOCK_SH) != 0 || ::fstat(fd_, &held) != 0 || !S_ISREG(held.st_mode) ||
          ::stat(path_.constData(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev) {
        ::close(fd_);
        fd_ = -1;
      }
    }
    if (fd_ >= 0 && (::pwrite(fd_, identity.constData(), size_t(identity.size()), 0) != identity.size() ||
                     ::ftruncate(fd_, identity.size()) != 0)) {
      ::close(fd_);
      fd_ = -1;
    }
  }

  // The read ended: the last reader removes the mark.
  void done() {
    if (fd_ < 0)
      return;
    struct stat held {
    }, named{};
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd_, &held) == 0 && ::stat(path_.constData(), &named) == 0 &&
        named.st_ino == held.st_ino && named.st_dev == held.st_dev)
      ::unlink(path_.constData());
    ::close(fd_);
    fd_ = -1;
  }

private:
  QByteArray path_;
  int fd_ = -1;
};

// Tests stop a read in the middle of its parse, as a crash would.
std::atomic<void (*)()> g_whileParsing{nullptr};

} // namespace

namespace Plist {

namespace detail {
bool readXmlQuickly(const QByteArray &data, QVariant *out) {
  *out = QVariant();
  StringPool pool;
  if (!data.isEmpty() && !plist_is_binary(data.constData(), uint32_t(data.size())) &&
      !xmlDeeperThan(data, kMaxDepth + 1) && QuickXmlReader(data, pool).read(out))
    return true;
  *out = QVariant();
  return false;
}
bool readGenerally(const QByteArray &data, QVariant *out) {
  return parse(data, nullptr, out, false) == Parsed::Read;
}
qsizetype setLetGoFrom(qsizetype bytes) {
  return g_letGoFrom.exchange(bytes);
}
void setWhileParsingList(void (*hook)()) {
  g_whileParsing.store(hook);
}
int walkedXmlDepth(const QByteArray &data, int cap) {
  return XmlNestingWalk(data).deepest(cap);
}
int builtDepth(const QByteArray &data) {
  if (data.size() < 8 || data.size() > std::numeric_limits<int32_t>::max())
    return -1;
  const bool binary = plist_is_binary(data.constData(), uint32_t(data.size()));
  qint64 cost = 0;
  if (binary ? scanBinary(data, kMaxDepth + 1, costBound(data.size())) != BinaryScan::Fine
             : xmlDeeperThan(data, kMaxDepth + 1, &cost) || cost > costBound(data.size()))
    return -1;
  plist_t root = nullptr;
  plist_from_memory(data.constData(), uint32_t(data.size()), &root);
  PlistPtr guard(root);
  if (!root)
    return -1;
  // Counts the containers that hold something along each path: an empty one may stand for an
  // empty element, which the walk does not count.
  int deepest = 0;
  std::vector<std::pair<plist_t, int>> todo{{root, 0}};
  while (!todo.empty()) {
    const auto [node, above] = todo.back();
    todo.pop_back();
    forEachChild(node, [&, above = above](const char *, plist_t child) {
      todo.push_back({child, above + 1});
      deepest = std::max(deepest, above + 1);
    });
  }
  return deepest;
}
} // namespace detail

bool fromData(const QByteArray &data, QVariant *out) {
  return parse(data, nullptr, out) == Parsed::Read;
}

bool fromData(QByteArray &&data, QVariant *out) {
  return parseData(std::move(data), out) == Parsed::Read;
}

Parsed parseData(QByteArray &&data, QVariant *out) {
  QByteArray held = std::move(data);
  data = QByteArray();
  return parse(held, &held, out);
}

QByteArray toXml(const QVariant &value) {
  PlistPtr root(fromVariant(value, 0));
  if (!root)
    return {};
  char *xml = nullptr;
  uint32_t len = 0;
  plist_to_xml(root.get(), &xml, &len);
  QByteArray out(xml, qsizetype(len));
  plist_to_xml_free(xml);
  return out;
}

bool readFile(const QString &path, QVariant *out) {
  QByteArray bytes;
  if (!SafeFile::readRegularFile(path, &bytes)) {
    *out = QVariant();
    return false;
  }
  return fromData(std::move(bytes), out);
}

bool fromListFile(const QString &path, QByteArray &&bytes, QVariant *out, QString *keptAs) {
  *out = QVariant();
  keptAs->clear();
  QByteArray held = std::move(bytes);
  bytes = QByteArray();
  const QByteArray name = QFile::encodeName(path);
  const QByteArray identity = identityOf(name);
  ReadMark mark(name);
  const char *why = nullptr;
  Parsed parsed = Parsed::Malformed;
  if (!identity.isEmpty() && mark.leftByACutRead(identity)) {
    why = "its last read never ended";
  } else {
    if (!identity.isEmpty())
      mark.begin(identity);
    if (auto whileParsing = g_whileParsing.load())
      whileParsing();
    parsed = parseData(std::move(held), out);
    mark.done();
    if (parsed == Parsed::TooCostly)
      why = "it would take more memory than a list of its size may";
  }
  if (!why)
    return parsed == Parsed::Read;
  qWarning().noquote() << "list" << path << "is not read:" << why;
  // Kept for the user, out of the way of every later read.
  SafeFile::setAside(path, keptAs);
  return false;
}

ListRead readList(const QString &path, QVariant *out, QString *keptAs) {
  *out = QVariant();
  QString aside;
  if (!keptAs)
    keptAs = &aside;
  keptAs->clear();
  QByteArray bytes;
  switch (SafeFile::readRegular(path, &bytes, SafeFile::kListMaxReadBytes)) {
  case SafeFile::ReadResult::Read:
    return fromListFile(path, std::move(bytes), out, keptAs) ? ListRead::Read : ListRead::Damaged;
  case SafeFile::ReadResult::Missing:
    return ListRead::Missing;
  case SafeFile::ReadResult::TooLarge:
    return ListRead::TooLarge;
  case SafeFile::ReadResult::NotAFile:
  case SafeFile::ReadResult::Failed:
    break;
  }
  return ListRead::Unreadable;
}

bool readDictionary(const QString &path, QVariantMap *out) {
  QVariant v;
  if (!readFile(path, &v) || v.typeId() != QMetaType::QVariantMap) {
    out->clear();
    return false;
  }
  *out = v.toMap();
  return true;
}

bool writeFile(const QString &path, const QVariant &value, int permissions) {
  const QByteArray xml = toXml(value);
  if (xml.isEmpty())
    return false;
  return SafeFile::writeAtomically(path, xml, QFileDevice::Permissions(permissions));
}

} // namespace Plist
