#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtEndian>
#include <algorithm>

// What a request that names a stored message by its place carries besides that place: a key of
// the message itself (its number, its time to the second and its text), eight bytes after the
// request's own words. The place alone names whatever the store holds there when the request is
// carried out: another program's delete, or the backend's own rewrite of a list, between the
// window's read and the request moved the message after the chosen one into that place, and a
// delete, copy or read mark reached it. With the key the backend acts on the chosen message (at
// the place named, else where the store holds it now) or on nothing: a message it no longer holds
// is answered as gone (`SmsCopyAnswer::kGone`), and the window reads the lists again.
//
//   768/92 delete     position, box, index, key           (the key at byte 12)
//   768/93 copy       source, box, index, destination, key (at byte 16)
//   768/103 read mark position, index, key                 (at byte 8)
//
// Answers echo only the request's own words, as before. A request without the key (shorter) names
// the place alone, as it always did; key 0 is never made, so it means none too.
//
// Both the window (from the list file it read) and the backend (from the message as it holds it,
// before the list file's round trip) make the key, so it leaves out what that round trip may
// change: the time's fraction of a second, white space (XML turns a CR LF into a LF) and what XML
// cannot hold (control and format characters, lone surrogates, non-characters).
namespace SmsMessageKey {

inline constexpr int kDeleteKeyAt = 12, kCopyKeyAt = 16, kReadKeyAt = 8;

namespace detail {
inline QVariantMap mapOf(const QVariant &v) {
  return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

// The first of the record's summary, its one part and its own fields (a flat PC draft) holding
// `key`.
inline QVariant field(const QVariantMap &record, const QString &key) {
  const QVariantMap summary = mapOf(record.value(QStringLiteral("concatSmsInfo")));
  if (summary.contains(key))
    return summary.value(key);
  const QVariant info = record.value(QStringLiteral("smsInfo"));
  const QVariantMap part = info.typeId() == QMetaType::QVariantList ? mapOf(info.toList().value(0)) : mapOf(info);
  if (part.contains(key))
    return part.value(key);
  return record.value(key);
}

// The whole text: the parts' joined when the record has a list of them, else its summary's, its
// one part's or its own.
inline QString text(const QVariantMap &record) {
  const QVariant info = record.value(QStringLiteral("smsInfo"));
  if (info.typeId() == QMetaType::QVariantList) {
    QString joined;
    for (const QVariant &part : info.toList())
      joined += mapOf(part).value(QStringLiteral("messagetext")).toString();
    return joined;
  }
  return field(record, QStringLiteral("messagetext")).toString();
}

inline bool kept(QChar c) {
  if (c.isSpace())
    return false;
  switch (c.category()) {
  case QChar::Other_Control:
  case QChar::Other_Format:
  case QChar::Other_Surrogate:
  case QChar::Other_NotAssigned:
    return false;
  default:
    return true;
  }
}

inline void add(quint64 &hash, const QString &s) {
  for (QChar c : s)
    if (kept(c)) {
      // FNV-1a over the UTF-16 units kept, the same in every process.
      hash ^= c.unicode();
      hash *= 0x100000001b3ULL;
    }
  hash ^= 0x1f; // a separator no kept character is
  hash *= 0x100000001b3ULL;
}
} // namespace detail

// The key of a list record (full form or flat); never 0.
inline quint64 of(const QVariantMap &record) {
  quint64 hash = 0xcbf29ce484222325ULL;
  detail::add(hash, detail::field(record, QStringLiteral("mobilephone")).toString());
  const QDateTime date = detail::field(record, QStringLiteral("date")).toDateTime();
  qint64 seconds = 0;
  if (date.isValid()) {
    const qint64 ms = date.toMSecsSinceEpoch();
    seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  }
  detail::add(hash, QString::number(seconds));
  detail::add(hash, detail::text(record));
  return hash == 0 ? 1 : hash;
}

inline QByteArray encode(quint64 key) {
  QByteArray data(8, '\0');
  qToLittleEndian<quint64>(key, data.data());
  return data;
}

// The key a request carries at `at`; 0 when it carries none.
inline quint64 decode(const QByteArray &payload, int at) {
  if (at < 0 || payload.size() < at + 8)
    return 0;
  return qFromLittleEndian<quint64>(payload.constData() + at);
}

// Where the message a request names is in a box of `size` records now: `index` when the request
// carries no key or the record there has it, else the nearest place holding a record with the key,
// else -1 (gone). `keyAt(i)` makes the key of the record at place i.
template <class KeyAt> int placeOf(int size, int index, quint64 key, KeyAt keyAt) {
  if (key == 0)
    return index >= 0 && index < size ? index : -1;
  if (index >= 0 && index < size && keyAt(index) == key)
    return index;
  const int reach = std::max(index, size - 1 - index);
  for (int d = 1; d <= reach; ++d)
    for (int at : {index - d, index + d})
      if (at >= 0 && at < size && keyAt(at) == key)
        return at;
  return -1;
}

inline int placeIn(const QVariantList &box, int index, quint64 key) {
  return placeOf(int(box.size()), index, key, [&box](int i) { return of(detail::mapOf(box.at(i))); });
}

} // namespace SmsMessageKey
