/*
 * Records the path from each restore request, cut at the first NUL within 128 bytes, and
 * acknowledges with type 1, result 0 under module 5.
 */
#include "BackupRestore.h"

#include "SimulatedModem.h"

namespace {
constexpr uint16_t kMajor = 768, kRestoreMinor = 104;
constexpr int kModule = 5, kPathSize = 128;
} // namespace

BackupRestore::BackupRestore(SimulatedModem &modem) : ModemPartOf(modem) {
  modem_.on(kMajor, kRestoreMinor, [this](const UIMsg &m) {
    // A path with no NUL in its 128 bytes keeps all 128; shorter data is taken as it is.
    QByteArray bytes = m.payload().left(kPathSize);
    const int end = bytes.indexOf('\0');
    if (end >= 0)
      bytes.truncate(end);
    paths_ << QString::fromUtf8(bytes);
    modem_.send(kMajor, kRestoreMinor, 1, 0, {}, kModule);
  });
}
