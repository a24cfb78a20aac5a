#pragma once

#include <QString>
#include <QVariantList>

// dialConfig.plist in the ModemList folder: an array of profile dictionaries. It holds account
// passwords, so it is written readable by the user only.
namespace DialConfigFile {

QString path();
// The profiles of the file; entries that are not dictionaries are dropped. A file that exists
// but cannot be read is renamed aside (its new path in `setAside`) so that no later save
// overwrites what the user may still recover, and the user is told once; one the user may not
// read stays as it is. Then, and where there is no file, the answer is the shipped profiles
// beside the user's folder (none where the run works in the shipped folder itself). A run with
// no settings folder reads the shipped profiles (and writes none).
QVariantList read(QString *setAside = nullptr);
bool write(const QVariantList &profiles);

} // namespace DialConfigFile
