/*
 * Holds the state the quick XML reader and guarded list reads share: the let-go size, the
 * per-thread progress hook, the abandon flag and the least cost bound.
 */
#include "PlistQuickXmlReader.h"

namespace Plist::impl {

std::atomic<qsizetype> g_letGoFrom{qsizetype(16) << 20};
thread_local void (*t_passed)(qsizetype at, qsizetype size) = nullptr;
std::atomic<bool> g_abandon{false};
std::atomic<qint64> g_leastCostBound{kLeastCostBound};

// Half of g_letGoFrom: with the default 16 MiB, dropBehind hands pages back 8 MiB at a time.
uintptr_t dropStep() {
  return uintptr_t(g_letGoFrom.load() / 2);
}

} // namespace Plist::impl
