#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A text file that only grows (a log, a day's lines): an entry costs its own bytes, never a read
// and a rewrite of what the file already holds.
namespace AppendFile {

enum class Result {
  Appended,
  // A symbolic link, FIFO, device or folder at the path, or a file of another user or that may not
  // be written: nothing was written through it or into it. A caller that replaces it does so atomically (SafeFile).
  NotAFile,
  // The disk refused the bytes (full, read-only): the file was cut back to its length before,
  // so it never ends in half an entry.
  Failed,
};

// Appends `entry` to the file at `path`, made private (0600) when it is new. `separator` goes in
// front of the entry unless the file is empty, and `first` goes in front of it when it is (a
// header). One write under an exclusive lock of the file, so two writers never interleave
// their entries.
Result append(const QString &path, const QByteArray &entry, QByteArrayView separator = {}, QByteArrayView first = {});

} // namespace AppendFile
