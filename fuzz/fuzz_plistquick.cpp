// The quick XML reader must read every document it takes exactly as libplist does; whatever it
// is not sure of it leaves to libplist.
#include "Plist.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  QVariant quick, general;
  if (!Plist::detail::readXmlQuickly(bytes, &quick))
    return 0;
  if (!Plist::detail::readGenerally(bytes, &general) || quick != general) {
    std::fprintf(stderr, "the quick reader disagrees with libplist:\n%s\n----\n%s\n", Plist::toXml(quick).constData(),
                 Plist::toXml(general).constData());
    std::abort();
  }
  return 0;
}
