#pragma once

#include <QString>
#include <QVariant>

namespace Plist {

// How readList went: a list too large to take is not a damaged one.
enum class ListRead { Read, Missing, Damaged, TooLarge, Unreadable };
// Reads a list that grows with the user's data (the call log, the reports box) from a regular
// file of at most SafeFile::kListMaxReadBytes, as the message lists are read. Damaged: no
// property list (or nesting too deep); Unreadable: a FIFO, device, folder or an I/O error.
// A list that asks for more memory than its size allows (Parsed::TooCostly), or whose last read
// never ended, is set aside (SafeFile::setAside) and reads Damaged; `keptAs` gets where it went.
ListRead readList(const QString &path, QVariant *out, QString *keptAs = nullptr);

// Parses the bytes just read from the list at `path`, as parseData does, guarded. While it
// parses, "<path>.reading" names the file (its device, inode, size and time), and the last of
// the reads at the time removes it; a read cut off (the process crashed, or was killed for its
// memory) leaves it, and the next read of that same file sets it aside instead of parsing it
// again. A list refused as TooCostly is set aside as well. False for every list not read;
// `keptAs` gets where a list set aside went, and is emptied otherwise.
bool fromListFile(const QString &path, QByteArray &&bytes, QVariant *out, QString *keptAs);

// Takes away the marks of the reads under way in this process, as each read does when it ends:
// called when the process ends in order (at exit, and from a SIGTERM handler: it is
// async-signal-safe), since a read the program's end cuts off is no read that crashed. A mark
// another process's read holds stays.
void releaseListReadMarks();

// The program is ending: every list read under way stops at its next record and reads as
// Unreadable (so nothing is set aside, told or written over), and a read held for a test lets
// go. Reads left running would otherwise parse while the program's statics are torn down.
// Async-signal-safe; it holds for the rest of the process.
void abandonListReads();
bool listReadsAbandoned();

} // namespace Plist
