#pragma once

#include "ListFile.h"

#include <QString>
#include <QVariantList>

// Lists kept as a property list whose root is an array (the call log, the delivery reports),
// written whole by Plist::writeFile. A new element costs its own bytes, not the list's: it is
// put into the file's text, whose rest the kernel copies unread into the new file, replaced
// atomically. Only a file exactly as this program last left it is changed that way (its identity
// as the caller last read or wrote it, and its text around the insertion as Plist::writeFile
// writes it); anything else answers false, and the caller writes the whole list.
namespace PlistArrayFile {

// Puts `elements`, in their order, at the front (`atFront`) or the end of the root array of the
// file at `path`, when the file is still `known`. Answers whether it was written; `now`, when
// given, gets the new file's identity.
bool insert(const QString &path, const QVariantList &elements, bool atFront, const ListFile::Identity &known,
            ListFile::Identity *now = nullptr);

// Puts `elements` at the end of the root array of the file at `path`, when the file is still
// `known`, in place: the file's own bytes before the array's closing tags stay where they are,
// and only the elements and the tags are written (then flushed to the disk), so a new element
// costs its own bytes however long the list. A write that fails (a full disk) puts the closing
// tags back and cuts the file to its old length, so the list is as it was. A file whose end was
// torn by a crash in the middle is read back by readRepaired().
// `offsets`, when given, gets where each element's text starts in the file (see elementOffsets).
bool append(const QString &path, const QVariantList &elements, const ListFile::Identity &known,
            ListFile::Identity *now = nullptr, QList<qint64> *offsets = nullptr);

// Where each element of the root array starts in the file at `path` (the byte offset of its
// "<dict>"), read in blocks without parsing, when the file is still `known` and every element is
// a dictionary as Plist::writeFile lays it out; `count` is how many elements the caller read from
// it. False (nothing to go by) for any other file.
bool elementOffsets(const QString &path, const ListFile::Identity &known, qsizetype count, QList<qint64> *offsets);
// The same for a document about to be written whole (Plist::toXml of a list of `count`
// dictionaries).
bool elementOffsets(const QByteArray &document, qsizetype count, QList<qint64> *offsets);

// Takes one element out of the root array of the file at `path` in place: the element's text at
// `offset` (from elementOffsets or append) is overwritten with blanks of its own length, which
// every reader of the list skips as the space between elements, so the other elements keep
// their places and the file its format. Only when the file is still `known` and its text there is
// exactly `element`; one write, flushed to the disk. False (the file untouched) otherwise.
bool blank(const QString &path, qint64 offset, const QVariant &element, const ListFile::Identity &known,
           ListFile::Identity *now = nullptr);

// The same for several elements at once, each at its offset, with one flush to the disk: all are
// checked before any is blanked, so a file not as expected is left untouched. Each blank is one
// write (a process killed between two leaves each element whole or gone).
bool blank(const QString &path, const QList<QPair<qint64, QVariant>> &elements, const ListFile::Identity &known,
           ListFile::Identity *now = nullptr);

// Changes one element of the root array in place: the element's text at `offset` is exactly
// `before`'s, and `after`'s text is as long (a read mark: "stat" 0 -> 1). Only the bytes that
// differ are written, in one write, then flushed: a short change (a digit) cannot be torn even by
// a power cut. False, the file untouched, when the file is not `known`, the text there is not
// `before`'s or the two differ in length.
bool rewrite(const QString &path, qint64 offset, const QVariant &before, const QVariant &after,
             const ListFile::Identity &known, ListFile::Identity *now = nullptr);

// A list whose text a crash tore: ending inside an element (an append cut short), or with an
// element half blanked (a blank cut short by a power cut). Answers the root array of its whole
// elements, the torn one left out, and false when `data` is no such list.
bool readRepaired(const QByteArray &data, QVariant *out);

// A list kept newest first (the delivery reports) takes a new element at its end with append(),
// behind a mark (a string element among the dictionaries): the elements before the first mark are
// newest first, those after it oldest first. A whole write puts them back in order, without a
// mark. A reader that knows no mark skips the string and shows the later elements last.
QVariant laterMark();
bool isLaterMark(const QVariant &element);
// The elements of such a list newest first, marks left out; `marked` tells whether it had one.
QVariantList newestFirst(const QVariantList &stored, bool *marked = nullptr);

} // namespace PlistArrayFile
