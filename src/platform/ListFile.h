#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// Dictionary files that more than one process rewrites (the message lists: the program and the
// backend both store messages in the PC list). Every read-modify-write holds an advisory lock on
// a lock file beside the list ("<file>.lock") from the read to the atomic rename, so a change
// made by another writer in between is never lost. Readers take no lock: the rename replaces
// the file whole.
namespace ListFile {

// How a read went.
enum class ReadState {
  Read,    // the file held a dictionary
  Missing, // no file: an empty dictionary
  Damaged, // the file is not a dictionary property list: an empty dictionary
  // Larger than any list this program reads (SafeFile::kListMaxReadBytes): an empty dictionary.
  // Not damaged: the file stays where it is and is never written over.
  TooLarge,
  // The file could not be opened or read (permissions, an I/O error): an empty dictionary. It
  // may read well later, so it stays where it is and is never written over.
  Unreadable,
};

// Whether a list in this state holds messages the program could not show.
inline bool isUnread(ReadState state) {
  return state == ReadState::Damaged || state == ReadState::TooLarge || state == ReadState::Unreadable;
}

// Reads the dictionary of `path`; an empty one when the file is missing or cannot be read. A list
// of any size that parses is read (memory grows with the list, not past it).
ReadState read(const QString &path, QVariantMap *out);
// Finishes the write of a writer cut short after it named its bytes in the lock file (waiting for
// one under way): a reader of its own calls this before it reads the file.
void settle(const QString &path);
// The same, with the file's bytes shown to `beforeParse` once they are read and before they are
// parsed (a reader that fingerprints the text reads the file once). Not called when the file
// could not be read.
ReadState read(const QString &path, QVariantMap *out, const std::function<void(const QByteArray &)> &beforeParse);

// Applies `change` to the file's current dictionary under the lock and writes the result
// atomically. A missing file (and its folder) is created; a damaged file is moved aside (kept
// as "<file>.damaged-<UTC time>", logged) and the change starts from an empty dictionary. A file
// too large or unreadable is left as it is and not written. `change` answers false to leave the
// file as it is. Answers whether the file was written: false when the lock cannot be had within
// `lockTimeoutMs`, the file cannot be read, the change declines, or the write fails. `state`,
// when given, gets how the file read.
bool update(const QString &path, const std::function<bool(QVariantMap &)> &change, int lockTimeoutMs = 5000,
            ReadState *state = nullptr);

// Puts `value` first in the array under `key` (made when missing) of the file's dictionary, as
// update() would, but without parsing the list: under the same lock, the element's text is
// inserted into the file's text and the file replaced atomically. A list of 100,000 messages
// takes one message at the cost of copying its bytes. Whenever the file is not plainly one this
// module wrote (binary, comments, unbalanced, cut short, the key holding no array), it is parsed
// as update() does, which also sets a damaged file aside.
// A file this module wrote last and nobody changed since (the lock file records every write's
// result), whose head up to the array is exactly as this module writes it, is not read past the
// array's start tag: the new file is that head, the element, and the old rest copied as it lies.
// Whenever the file is copied, blank room (spaces, which every reader skips) is left just after
// the array's start tag, about a sixteenth of the list: later elements are written into the end
// of that room where the file lies and synced; the file is not copied and the lock is held a
// moment whatever the list's size. An element of a page or less in the room does not cross a
// page boundary, and the lock file says where the bytes go (with their checksum) before they are
// written, so that any cut short (the power gone mid-write) is blanked again by the next writer
// or reader under the lock: the list reads as before it, and the writer's queue still holds it.
// `way`, when given, tells which way went.
enum class PrependWay {
  Copied,   // the head read, the rest copied unread
  Inserted, // the text read whole and walked, the element put into it
  Parsed,   // parsed and written whole (or not written)
  Locked,   // the lock was not had within `lockTimeoutMs`: nothing written
  InPlace,  // written into the room in front of the array where the file lies
};
bool prepend(const QString &path, const QString &key, const QVariant &value, int lockTimeoutMs = 5000,
             PrependWay *way = nullptr);
// The same for several elements in one write, `values` in the order they stand in the array after
// it (the first in front). The record beside the file (lastPrepend) spans them all: a reader that
// takes one element there finds more and reads the file whole.
bool prependAll(const QString &path, const QString &key, const QVariantList &values, int lockTimeoutMs = 5000,
                PrependWay *way = nullptr);

// Puts `value` into the array under `key` of an ordered list (a box kept newest first) at its
// place: in front of the first element for which `staysInFront` is false. The array is taken to
// hold every element that stays in front before every other, so that element is found by halves:
// only the elements looked at on the way are parsed, about log2 of the array's length, and the
// element's text is put in there while the rest is copied as it lies. At the front (or into a
// missing or empty array) it goes as prepend() puts it, so that a reader holding the list takes it
// alone as it takes an arrival. A file that is not plainly one this module wrote goes the parsed
// way. `place`, when given, gets the index it went to (-1 when not written).
bool insertOrdered(const QString &path, const QString &key, const QVariant &value,
                   const std::function<bool(const QVariant &element)> &staysInFront, qsizetype *place = nullptr,
                   int lockTimeoutMs = 5000, PrependWay *way = nullptr);

// One element of an array changed in a field or two (a message read, its state): where the
// caller last saw it, what it held then, and what it holds now; or, `remove`, taken out.
struct Replacement {
  qsizetype at = -1;
  QVariant was;
  QVariant value;
  bool remove = false;
};

// A file as it lies: every writer here replaces a list whole, so another inode, size or time is
// another file.
struct Identity {
  qint64 size = -1; // -1: no regular file
  qint64 mtimeNs = 0;
  quint64 inode = 0;
  bool operator==(const Identity &o) const { return size == o.size && mtimeNs == o.mtimeNs && inode == o.inode; }
};
Identity identityOf(const QString &path);

// What the last prepend() into a file did, as it left it beside the file (in its lock file): the
// file it changed, the file it wrote, the array's key and the bytes it put in (a line break and
// the element, or the elements each after a line break) at `at` of the new file. `start` is
// where the array's content begins (just after its start tag), the same in both files; the text
// after it moved by the files' difference in size (none when the bytes went into the room in
// front of the array). Every other write of the file through this module forgets it (it
// records only the file it wrote, `at` -1).
struct Prepended {
  Identity before, after;
  QString key;
  qint64 at = -1;
  qint64 length = 0;
  qint64 start = -1;
  // Where the blank room in front of the array ends (the element's place), -1 when not known.
  qint64 roomEnd = -1;
  // The element's index in the array: 0 for one put in front; more for one insertOrdered() put at
  // its place further in (its bytes, a line break and the element, at `at` as for a prepend).
  qint64 place = 0;
};
// The last prepend() into `path` while the file is still the one it wrote; false otherwise (none
// recorded, another write since, a record that does not read whole).
bool lastPrepend(const QString &path, Prepended *out);
// The same for an element put in front or at its place further in (`Prepended::place`).
bool lastInsert(const QString &path, Prepended *out);

// Whether the array under `key` of the file's dictionary begins with `value` as prepend() writes
// it (only the file's head is looked at, the file is mapped, not read): a writer that did not
// learn whether its prepend went through before it ended asks this before doing it again.
bool startsWith(const QString &path, const QString &key, const QVariant &value);
// Whether it begins with `values`, in that order, as prependAll() writes them.
bool startsWithAll(const QString &path, const QString &key, const QVariantList &values);
// The longest run of the last elements of `values` (at most `most` of them), in their order, that
// the array begins with: 0 when it begins with none. The file is mapped once however many values
// are looked at, so a writer that queued a hundred thousand records asks this once, not once per
// record.
qsizetype frontRun(const QString &path, const QString &key, const QVariantList &values, qsizetype most);
// How many times a list's head was looked at for the calls above (for tests: a count per pass).
qint64 headLooksForTesting();

// What replace() did to the file: the file it changed and the file it wrote, how many elements
// it found, and, when it changed the text in place, where each changed element began in the old
// text and how many bytes longer it became (in text order). `inPlace` false: the list was
// parsed and written whole, and no offset in the old text holds any more.
struct Replaced {
  Identity before, after;
  int found = 0;
  bool inPlace = false;
  bool deferred = false;
  // Not written because another writer held the lock all the while: nothing was changed.
  bool locked = false;
  // Not written because no element changed is in the file any more (another writer took them
  // out): nothing was refused, there was nothing left to change.
  bool gone = false;
  QList<QPair<qint64, qint64>> growth;
  // Where the text at `offset` of the old file lies in the new one (-1 when not in place).
  qint64 moved(qint64 offset) const;
};

// Replaces elements of the array under `key` of the file's dictionary, under the lock like
// update(), without parsing or writing out the whole list: the file is mapped, not read, and
// when this module wrote it last only its text up to the elements changed is walked. Each
// element is found by its place
// (or, when others were put in front or taken out since, the nearest one equal to `was`), parsed
// alone, and its text replaced by that of `value`; the rest of the file is copied as it is. A
// file that is not plainly one this module wrote, or an element not found near its place, goes
// the parsed way, where it is looked for in the whole array. An element found nowhere (the
// message is gone) is left out. When every element keeps its length (a read mark) or is taken
// out (its text blanked: spaces, which every reader skips), only the bytes that differ are
// written into the file where it lies and synced, and its time moved on: the file is not copied,
// and the lock is held for a moment whatever the list's size. The lock file names those bytes
// first (synced), so that a writer cut short is finished by the next one under the lock.
// Otherwise a new file is written and renamed over it. Answers whether the file was written;
// `done` tells how (`gone` when none of the elements was found: nothing to write, not refused).
// `compared`, when given, is how an element of the file is seen before it is compared with
// `was`, and `written` what is written in its place (given the element found and `value`): a
// reader that adds keys of its own to what it read compares and writes without them.
struct Fitting {
  std::function<QVariant(const QVariant &element)> compared;
  std::function<QVariant(const QVariant &element, const QVariant &value)> written;
  // Asked under the lock with the file as it is: false leaves it as it is for now (`deferred`).
  std::function<bool(const Identity &file)> mayChange;
  // What a change's `was` and `value` stand for, when the caller hands over its own forms of
  // them: made for one element at a time, as it is looked at.
  std::function<QVariant(const QVariant &given)> given;
};
bool replace(const QString &path, const QString &key, const QList<Replacement> &changes, Replaced *done = nullptr,
             const Fitting &fitting = {}, int lockTimeoutMs = 5000);

// Puts `values` at the end of the array under `key` (made when missing) of the file's dictionary,
// under the lock like update(), without parsing the list: the file's text up to the array's end
// and the elements are written and the rest copied as it lies (by the kernel); a file that is not
// plainly one this module wrote goes the parsed way. Blank room (about a sixty-fourth of the list)
// is left behind the elements so put: later ones go into it where the file lies (the lock file
// naming their bytes first, as for replace()). `done` tells the files before and after and, when
// the text went in, where it went (`growth`, so that `moved` tells where text after it is).
// `mayChange`, as for replace(), may leave the file as it is for now (`deferred`).
bool append(const QString &path, const QString &key, const QVariantList &values, Replaced *done = nullptr,
            int lockTimeoutMs = 5000, const std::function<bool(const Identity &file)> &mayChange = {});

// The path a damaged file was last moved to by this process, empty when none.
QString lastSetAsidePath();

// Takes the messages of a copy of the list set aside as damaged (`keptAs`) back into the list at
// `path`: the copy is read whole, as any list is and within the same bounds, and each array of its
// dictionary goes into the list's array of the same key under the lock, the elements the list
// holds already left as they are; the copy is removed once they are in. Elements of the keys in
// `newestFirst` (whose new elements are put in front) go after the list's own, of every other key
// before them. A copy that does not read changes nothing, and the answer says why. `taken` gets
// how many elements went in.
enum class TakeBack { Taken, Damaged, TooLarge, Unreadable, Missing, NotWritten };
TakeBack takeBack(const QString &path, const QString &keptAs, const QStringList &newestFirst, int *taken = nullptr);

// Told about every list that could not be read: its path, how it read, and where a damaged one
// was kept (empty while it is still in place). Called on the thread that read the file, once per
// read or set-aside; the program shows it to the user. An empty function removes the handler.
using ReportHandler = std::function<void(const QString &path, ReadState state, const QString &keptAs)>;
void setReportHandler(ReportHandler handler);

// Parses a file only when it changed: size, modification time and inode of the last read are
// kept per path, and an unchanged file answers the dictionary parsed then.
class Cache {
public:
  // `parsed`, when given, tells whether the file was read anew.
  ReadState read(const QString &path, QVariantMap *out, bool *parsed = nullptr);
  void clear() { entries_.clear(); }

private:
  struct Entry {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    ReadState state = ReadState::Missing;
    QVariantMap dict;
  };
  QHash<QString, Entry> entries_;
};

namespace detail {
// The lock file's line `line` (a record or a word, without its sum) sealed as this module seals
// it for the list at `path`, its key made when missing: for the tests, which leave words as a
// writer cut short would.
QByteArray sealedLockLine(const QString &path, const QByteArray &line);
} // namespace detail

} // namespace ListFile
