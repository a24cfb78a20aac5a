#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// The one way this program reads its own data files and replaces them. Nothing here follows a
// symbolic link when writing, blocks on a FIFO or device, or leaves a half-written file behind.
namespace SafeFile {

// Largest file readRegularFile takes by default: far above any settings file.
constexpr qint64 kDefaultMaxReadBytes = 32 * 1024 * 1024;
// Largest list the program reads (messages, contacts): far above what a user gathers in a
// lifetime (100,000 messages take about 60 MiB), so a list that grew large is still read.
constexpr qint64 kListMaxReadBytes = qint64(1) << 30;

// Replaces the file at `path` by `bytes`: a temporary file beside it is written, flushed and
// synced, every step's error checked, and only then renamed over the old one. On any failure the
// temporary file is removed, the old file stays byte for byte as it was, the reason is logged and
// the answer is false. A symbolic link at `path` is replaced by the new file; its target is never
// written. With `permissions` the file gets exactly those, whatever the umask; without, a new file
// is private (0600) and an existing one keeps its mode, less write access for group and others.
// Temporary files that earlier cut writes to `path` left beside it, a minute old, are removed.
bool writeAtomically(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {});
// The same with the new file made of `bytes` followed by the bytes of the open file `from` from
// `offset` to its end, copied by the kernel where it can (a large file's unchanged rest does not
// pass through this process). `from` stays open.
bool writeAtomically(const QString &path, const QByteArray &bytes, int from, qint64 offset,
                     QFileDevice::Permissions permissions = {});
// The same with the new file made of the first `length` bytes of the open file `from` (copied
// as above) followed by `bytes`: one element put at the end of a long list costs its own bytes.
bool writeAtomically(const QString &path, int from, qint64 length, const QByteArray &bytes,
                     QFileDevice::Permissions permissions = {});
// The same with the new file made of the open file `from` with `bytes` put in at `at` in place of
// the `skip` bytes there, what stands before and after copied as above: an element put into the
// middle of a long list costs its own bytes in this process, never a copy of the list.
bool spliceAtomically(const QString &path, int from, qint64 at, qint64 skip, const QByteArray &bytes,
                      QFileDevice::Permissions permissions = {});

// Reads `length` bytes at `offset` of an open file into *out, an interrupted read taken up again:
// false at the file's end or an error.
bool readAt(int fd, qint64 offset, qsizetype length, QByteArray *out);

// Reads a regular file of at most `maxBytes`. A FIFO, device, folder or socket (also behind a
// symbolic link) is refused without blocking, as is a larger file; false then, and *out is empty.
bool readRegularFile(const QString &path, QByteArray *out, qint64 maxBytes = kDefaultMaxReadBytes);

// How readRegular went: a file too large to take is not a damaged one, and a caller may well
// keep it where it is.
enum class ReadResult {
  Read,
  Missing,  // nothing at `path`
  NotAFile, // a FIFO, device, folder or socket
  TooLarge, // larger than the limit given
  Failed,   // could not be opened or read (permissions, I/O error)
};
ReadResult readRegular(const QString &path, QByteArray *out, qint64 maxBytes = kDefaultMaxReadBytes);

// Moves a file that cannot be read out of the way, keeping it beside as
// "<path>.damaged-<UTC time>" (never over an earlier copy), and logs where. `target`, when
// given, gets the new path. False, with the file left as it is, when the rename fails.
bool setAside(const QString &path, QString *target = nullptr);

// Creates `path` and its missing parents; every folder created here gets `mode` (POSIX bits)
// whatever the umask. True when `path` is a folder afterwards. Nothing is made inside a folder
// of another user (see insideAnotherUsersFolder). `error`, when given, gets why not (an errno:
// EACCES for a folder on the way closed to writes, ENOTDIR where a file stands, EPERM for a
// folder of another user), so that the user can be told the cause.
bool makeFolder(const QString &path, int mode = 0700, int *error = nullptr);

// True when what would be made at `path` lands in another user's folder: the nearest folder on
// the way to `path` that exists and can be looked at (`path` itself left out) belongs to neither
// this user nor root. A run as root with a user's HOME (`sudo -E`) would leave root's files in
// that user's home, which the user could then neither use nor remove. `*owner` gets that
// folder's owner and `*folder` its path, when given.
bool insideAnotherUsersFolder(const QString &path, uint *owner = nullptr, QString *folder = nullptr);

// Takes group and other access away from a regular file of this user's at `path` (a symbolic
// link, FIFO or anyone else's file is left alone); with `create`, a missing file is made empty
// and 0600 first. True when a file of this user's at `path` is private afterwards. For files
// that others write (Qt's own settings), whose writers keep the mode of the file they replace.
bool makePrivate(const QString &path, bool create = false);

// Removes the temporaries cut writes left in `folder` (a process killed in the middle of a
// save): only names of this program's own pattern ("<name>.tmp-<base-36 digits>"), regular
// files of this user's, unchanged for a minute and held open by no process. A write removes
// those of its own target already; this is for the files a later run may never write again.
// Answers how many went.
int removeStaleTemporariesIn(const QString &folder);

// Testing seam: when set, it is called before each write to the temporary file with the number
// of bytes about to be written and may answer an errno value to make that write fail.
using WriteFault = int (*)(qint64 bytes);
void setWriteFaultForTesting(WriteFault fault);
// The fault that seam answers for a write of `bytes` (0: none), for the writers that write a
// file in place instead of through a temporary one, so that a full disk reaches them too.
int injectedWriteFault(qint64 bytes);

} // namespace SafeFile
