#pragma once

#include <QString>
#include <QVariant>

namespace Plist {

// How readList went: a list too large to take is not a damaged one.
enum class ListRead { Read, Missing, Damaged, TooLarge, Unreadable };
// Reads a list that grows with the user's data (the call log, the reports box) from a regular
// file of at most SafeFile::kListMaxReadBytes, as the message lists are read. Damaged: no
// property list (or nesting too deep); Unreadable: a FIFO, device, folder or an I/O error.
ListRead readList(const QString &path, QVariant *out);

} // namespace Plist
