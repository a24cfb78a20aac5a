#include "PlistBinaryScan.h"

#include "PlistInternal.h"

#include <vector>

namespace Plist::impl {

namespace {

quint64 readBigEndian(const uchar *p, int size) {
  quint64 v = 0;
  for (int k = 0; k < size; ++k)
    v = (v << 8) | p[k];
  return v;
}

} // namespace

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

} // namespace Plist::impl
