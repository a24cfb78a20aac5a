#pragma once

// The text of the list files' arrays as this module reads and writes it: an element's markup,
// where an array's elements lie in a file's bytes, and an element's text kept in a file's layout.
// Pure functions over bytes; ListFile.cpp does the locking and the writing.
#include "ListFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QVariant>
#include <functional>

namespace ListFileText {

// The XML text of `value` as an element of an array: the value's own markup, without the
// document's head and the <plist> element around it.
QByteArray elementXml(const QVariant &value);

// Told how far a walk over a long text has come, every few megabytes: a caller walking a mapped
// file lets go of the pages behind it, so that a walk over the whole file does not hold it all
// resident at once (a first change of a million-message list held its 842 MB until the write).
using TextWalked = std::function<void(qsizetype)>;
constexpr qsizetype kWalkedEvery = qsizetype(4) << 20;

// Where in the XML list `bytes` the first element of the array under `key` of the root
// dictionary goes: the offset just after that array's start tag. `emptyArray` is set when the
// array is written as "<array/>" (the offset then is that tag's start), `missingAt` (with -1
// answered) gives the offset of the root's end tag when the key is absent. -1 with `missingAt`
// -1 when the text is not plainly one of the lists this module writes: no document type or
// markup beyond plain elements, a root dictionary closed at the end, every element balanced.
// With `headOnly` only the text up to that start tag is looked at, and only an array written
// "<array>" is answered.
qsizetype insertionPoint(const QByteArray &bytes, const QByteArray &key, bool *emptyArray, qsizetype *missingAt,
                         bool headOnly = false, const TextWalked &walked = {});

// The byte ranges of the elements of the array whose content starts at `from` (just after its
// start tag), up to `count` of them. False when the text there is not plainly elements.
bool elementRanges(const QByteArray &bytes, qsizetype from, qsizetype count, QList<QPair<qsizetype, qsizetype>> *out,
                   const TextWalked &walked = {});

// An element's text read as a value.
bool parseElement(QByteArrayView text, QVariant *out);

// How far from its place an element is looked for before the whole array is: messages put in
// front, or taken out, since the caller read the list.
constexpr qsizetype kNearby = 16;

// The element for each change: at its place when it equals `was`, else the nearest one equal to
// it, within kNearby (everywhere when `anywhere`); -1 when not found. No element serves twice.
QList<qsizetype> findElements(const QList<ListFile::Replacement> &changes, qsizetype size, bool anywhere,
                              const std::function<bool(qsizetype at, const QVariant &was)> &equalAt);

// The text `now` (an element as this module writes it) laid out as `file`, the same element's
// text in a file, whose value this module writes as `was`: the white space between tags as the
// file has it, everything else from `now`. Empty when the file's text is not `was` but for that
// white space, or `now` does not keep `was`'s length without it.
QByteArray inLayoutOf(QByteArrayView file, QByteArrayView was, QByteArrayView now);

} // namespace ListFileText
