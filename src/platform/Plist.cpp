#include "Plist.h"

#include "PlistBinaryScan.h"
#include "PlistInternal.h"
#include "PlistQuickXmlReader.h"
#include "PlistXmlWalk.h"
#include "SafeFile.h"

#include <limits>
#include <plist/plist.h>
#include <vector>

namespace Plist::impl {
namespace {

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
    // Its values stay within the same bound as libplist's tree and values: a list of nothing but
    // "<true/>" takes some nine times its bytes.
    reader.setBudget(bound);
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
    // Whatever libplist would make of it takes more still.
    if (reader.tooCostly())
      return Parsed::TooCostly;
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

} // namespace
} // namespace Plist::impl

namespace Plist {

// The readers' and the writer's parts, by their names.
using namespace impl;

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
qint64 setLeastCostBound(qint64 bytes) {
  return g_leastCostBound.exchange(bytes);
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
