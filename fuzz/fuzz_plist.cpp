// Settings, scenarios and lists arrive as property lists from files anyone may edit.
#include "Plist.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  QVariant v;
  if (Plist::fromData(bytes, &v))
    (void)Plist::toXml(v);
  // The walk in front of libplist must never see less nesting than libplist builds: where it
  // does, a deep enough file of that shape passes it and takes the program down.
  if (!bytes.startsWith("bplist00")) {
    const int walked = Plist::detail::walkedXmlDepth(bytes, 1 << 20);
    const int built = Plist::detail::builtDepth(bytes);
    if (built > walked) {
      std::fprintf(stderr, "libplist nests %d levels where the walk saw %d\n", built, walked);
      std::abort();
    }
  }
  // The nesting scan of binary lists sees only inputs with the binary header; give it every input
  // as well, so that the offset table, references and counts it walks are all fuzzed.
  if (!bytes.startsWith("bplist00") && Plist::fromData("bplist00" + bytes, &v))
    (void)Plist::toXml(v);
  return 0;
}
