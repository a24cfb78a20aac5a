/*
 * Implements the package plumbing. The Payload helpers write and read NUL-padded Latin-1 fields
 * and little-endian words. makePackage fills a UIMsg and send emits it through packageOut. on and
 * handle keep and look up handlers keyed by UIMsg::makeID of major and minor.
 */
#include "PackageModem.h"

#include <QtEndian>
#include <algorithm>

namespace Payload {
QByteArray field(const QString &text, int width) {
  // Keeps at most width-1 characters, so a terminating NUL always fits: "abc" at width 5 gives abc
  // and two NULs.
  QByteArray bytes = text.toLatin1().left(width - 1);
  bytes.append(QByteArray(width - bytes.size(), '\0'));
  return bytes;
}

QByteArray u32(quint32 value) {
  QByteArray b(4, '\0');
  qToLittleEndian<quint32>(value, reinterpret_cast<uchar *>(b.data()));
  return b;
}

QString text(const UIMsg &msg, int offset, int width) {
  if (offset < 0 || width <= 0 || offset >= msg.dataLength)
    return {};
  const int end = std::min(offset + width, int(msg.dataLength));
  const char *begin = reinterpret_cast<const char *>(msg.data.data()) + offset;
  // Stops at the first NUL, at the width or at the end of the data, whichever comes first.
  const int len = int(std::find(begin, begin + (end - offset), '\0') - begin);
  return QString::fromLatin1(begin, len);
}

quint32 u32At(const UIMsg &msg, int offset) {
  // A word that does not fit reads as 0, which is what handlers see for short payloads.
  if (offset < 0 || offset + 4 > msg.dataLength)
    return 0;
  return qFromLittleEndian<quint32>(msg.data.data() + offset);
}
} // namespace Payload

UIMsg PackageModem::makePackage(uint16_t major, uint16_t minor, int type, uint8_t result, const QByteArray &data,
                                int module) {
  UIMsg m;
  m.moduleId = module;
  m.majorId = major;
  m.minorId = minor;
  m.type = type;
  m.result = result;
  // Data longer than UIMsg::kDataSize is cut off.
  m.setPayload(data.left(UIMsg::kDataSize));
  return m;
}

void PackageModem::send(uint16_t major, uint16_t minor, int type, uint8_t result, const QByteArray &data, int module) {
  emit packageOut(makePackage(major, minor, type, result, data, module));
}

void PackageModem::on(uint16_t major, uint16_t minor, Handler handler) {
  // insert replaces a handler already stored under the same id.
  handlers_.insert(UIMsg::makeID(major, minor), std::move(handler));
}

bool PackageModem::handles(uint16_t major, uint16_t minor) const {
  return handlers_.contains(UIMsg::makeID(major, minor));
}

void PackageModem::handle(const UIMsg &request) {
  const auto it = handlers_.constFind(UIMsg::makeID(request.majorId, request.minorId));
  if (it != handlers_.cend())
    (*it)(request);
}

void PackageModem::run(const QList<std::function<void()>> &hooks) {
  // A hook may add hooks; those run from the next time on.
  const QList<std::function<void()>> now = hooks;
  for (const auto &hook : now)
    hook();
}
