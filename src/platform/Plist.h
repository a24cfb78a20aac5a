#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Property lists as QVariant trees: dictionary -> QVariantMap, array -> QVariantList,
// string -> QString, integer -> qint64, real -> double, boolean -> bool, date -> QDateTime (UTC),
// data -> QByteArray. Reads XML and binary; writes XML, atomically.
namespace Plist {

// Parses XML or binary plist bytes. Returns false (and leaves *out invalid) on anything that is
// not a well-formed property list, or nests containers deeper than this module reads.
bool fromData(const QByteArray &data, QVariant *out);
// The same, letting go of the bytes as soon as the parser no longer needs them, before the
// values are made: a large list does not hold its bytes and its values at once.
bool fromData(QByteArray &&data, QVariant *out);
// How a parse went. A document that asks for more memory than the program's own form of it
// would take (shared objects in a binary list expand at each reference; libplist's tree costs
// several times what the values do) is refused as TooCostly, from its bytes, before anything is
// built: it may well be a property list, but it is not read.
enum class Parsed { Read, Malformed, TooCostly };
Parsed parseData(QByteArray &&data, QVariant *out);
QByteArray toXml(const QVariant &value);

// Only a regular file of at most 32 MiB is read: a FIFO, device or larger file answers false.
// (Lists, which grow with the user's data, are read through ListFile with a far higher limit.)
bool readFile(const QString &path, QVariant *out);
// Reads a file whose root must be a dictionary; false when missing, unreadable or not a dict.
bool readDictionary(const QString &path, QVariantMap *out);
// Writes XML through SafeFile::writeAtomically: the old file survives any failure, which answers
// false. `permissions` (QFileDevice::Permissions) of 0: as SafeFile::writeAtomically without them.
bool writeFile(const QString &path, const QVariant &value, int permissions = 0);

// The two readers of XML text, for the tests that hold them to each other: the quick one reads
// the common shape of the program's own files and answers false for anything else, which the
// general one (libplist's) then reads; fromData tries them in that order.
namespace detail {
bool readXmlQuickly(const QByteArray &data, QVariant *out);
bool readGenerally(const QByteArray &data, QVariant *out);
// How deeply arrays and dictionaries nest in XML text as the guard in front of libplist walks it
// (counted up to `cap` + 1), and in the tree libplist builds from the same bytes (-1 when it
// builds none, or when the guard keeps the bytes from it). The first is never less than the
// second; the tests and the fuzzer hold them to that.
int walkedXmlDepth(const QByteArray &data, int cap);
// From what size a document handed over whole lets its text go as it is read (16 MiB); answers
// the size before. For the tests, which read smaller documents that way.
qsizetype setLetGoFrom(qsizetype bytes);
// What any document may take in memory at least, whatever its size (256 MiB); answers the bound
// before. For the tests, whose documents need not be large then to be refused as too costly.
qint64 setLeastCostBound(qint64 bytes);
// Called by each guarded list read just before it parses (nullptr: nothing); a test's hook may
// end the process there, as a crash in the parse would.
void setWhileParsingList(void (*hook)());
// Called at ten points of each guarded list read, with the list's path (nullptr: nothing): 0 just
// before the parse, 1 to 9 as the reader passes each tenth of the text (a list in the program's
// own form). A test's hook may count the reads, hold one there, or end the process.
void setListReadPoint(void (*hook)(const QString &list, int point));
int builtDepth(const QByteArray &data);
} // namespace detail

} // namespace Plist
