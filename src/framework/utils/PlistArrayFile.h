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
bool append(const QString &path, const QVariantList &elements, const ListFile::Identity &known,
            ListFile::Identity *now = nullptr);

// A list whose text ends inside an element (an append cut short by a crash or a power cut):
// answers the root array of its whole elements, and false when `data` is no such list.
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
