// Property-list values and libplist's trees: the tree a parse built read into values, and the
// tree the writer makes of values.
#include "PlistInternal.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstring>
#include <limits>

namespace Plist::impl {

namespace {

// The code points XML 1.0 allows in a document. Other control characters, lone surrogates, U+FFFE
// and U+FFFF are refused.
bool xmlCanHold(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Gives the UTF-8 bytes that fromVariant hands to libplist for dictionary keys and strings.
QByteArray xmlText(const QString &text) {
  return xmlKept(text).toUtf8();
}

} // namespace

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

// Null nodes, nodes deeper than kMaxDepth and node types not listed below give an invalid
// QVariant.
QVariant toVariant(plist_t node, int depth, StringPool &pool) {
  if (!node || depth > kMaxDepth)
    return {};
  switch (plist_get_node_type(node)) {
  case PLIST_DICT: {
    QVariantMap map;
    forEachChild(node, [&](const char *key, plist_t value) {
      // A null key becomes an empty QString. When a key repeats, the value visited last replaces
      // the earlier ones in the map.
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
    // The length is capped at INT_MAX before it reaches pool.take.
    return s ? pool.take(s, size_t(std::min<uint64_t>(len, uint64_t(std::numeric_limits<int>::max())))) : QString();
  }
  case PLIST_KEY: {
    char *s = nullptr;
    plist_get_key_val(node, &s);
    // Key nodes lose the characters XML cannot hold, just as fromVariant strips them when writing.
    QString str = xmlKept(QString::fromUtf8(s ? s : ""));
    free(s);
    return str;
  }
  case PLIST_UINT: {
    uint64_t v = 0;
    plist_get_uint_val(node, &v);
    // The 64 bits are carried as signed. A value that fromVariant stored from -1
    // (0xFFFFFFFFFFFFFFFF) reads back as -1.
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
    // Seconds since the plist epoch are moved to the Unix epoch. Microseconds are cut to whole
    // milliseconds: usec 1500 adds 1 ms.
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

// Containers leave out children that give nullptr (too deep or of an unsupported type), so such a
// value is dropped and the rest of the tree is still written.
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
    // The QVariantHash is copied into a QVariantMap at the same depth, so it is written in the
    // map's sorted key order.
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
    // Whole seconds are taken by flooring, so that the fraction is never negative. For ms = -1500,
    // sec starts at -1 and rem at -500; after the adjustment sec = -2 and rem = 500, written as
    // 500000 µs.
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
    // Any other value that converts to QString is written as a string, without the characters XML
    // cannot hold.
    if (v.canConvert<QString>())
      return plist_new_string(xmlText(v.toString()).constData());
    return nullptr;
  }
}

} // namespace Plist::impl
