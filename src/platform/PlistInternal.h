#pragma once

// What the readers and the writer of property lists share: their limits, libplist's trees and
// the values made of them, and the strings of a document pooled.
#include <QString>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <memory>
#include <plist/plist.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Plist::impl {

// Seconds between the Unix epoch and the property-list epoch (2001-01-01 UTC).
inline constexpr qint64 kPlistEpochOffset = 978307200;
inline constexpr int kMaxDepth = 512;

// What reading a document may cost in memory, besides its bytes: as much as the program's own
// lists take at most for their size (their values take about 2.7 times the file, an array of
// booleans about 5 times), and never less than a settings file or an import of any shape needs.
// A binary list refers to an object as often as it likes and libplist copies it at each
// reference, so 406 bytes ask for 648 MB; and libplist's own tree takes some 100 bytes an object
// before the values are made, so 1 GB of "<true />" asked for 16 GB. Both are known from the
// bytes before anything is built.
inline constexpr qint64 kCostPerFileByte = 6;
inline constexpr qint64 kLeastCostBound = qint64(256) << 20;
// kLeastCostBound, or less for the tests, whose documents then need not be large to be refused
// (Plist::detail::setLeastCostBound).
extern std::atomic<qint64> g_leastCostBound;
// What an object read through libplist takes: its node in the tree (96 bytes with the
// allocator's share) and its value (32 bytes in an array, 96 in a dictionary); and each byte of
// a string or data: one in the tree, two in the value.
inline constexpr qint64 kCostPerObject = 160;
inline constexpr qint64 kCostPerTextByte = 3;
// What a value the quick reader makes takes: its place in an array (32 bytes, and as much again
// while the array grows), or a dictionary's node with its key and value; a container's own
// share; and a string's characters (two bytes each), with their header.
inline constexpr qint64 kQuickItemCost = 64;
inline constexpr qint64 kQuickEntryCost = 96;
inline constexpr qint64 kQuickContainerCost = 64;
inline constexpr qint64 kQuickStringCost = 32;

inline qint64 costBound(qsizetype size) {
  return std::max(g_leastCostBound.load(std::memory_order_relaxed), kCostPerFileByte * qint64(size));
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
QString xmlKept(const QString &text);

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

// The values of libplist's tree, read no deeper than kMaxDepth.
QVariant toVariant(plist_t node, int depth, StringPool &pool);
// libplist's tree of a value, for the writer; nullptr for a value no property list holds.
plist_t fromVariant(const QVariant &v, int depth);

} // namespace Plist::impl
