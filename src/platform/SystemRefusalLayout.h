#pragma once

#include <QByteArray>
#include <QtEndian>

// The notice a backend sends when the system, not the modem, refused what was asked (8/61,
// module 1): ModemManager answers so when its polkit rules (or the bus's policy) do not let this
// user do it. The data is three little-endian words, the major, minor and module of the
// program's request that was refused, or all 0 when the backend had started the action itself
// (enabling the modem). The request's own failure answer follows the notice. Both the backend's
// encoder and the program's reader use these offsets.
namespace SystemRefusalLayout {
inline constexpr int kMajor = 8;
inline constexpr int kMinor = 61;
inline constexpr int kModule = 1;
inline constexpr int kSize = 12;

struct Refused {
  quint32 major = 0;
  quint32 minor = 0;
  quint32 module = 0;
};

inline QByteArray encode(const Refused &r) {
  QByteArray out(kSize, '\0');
  qToLittleEndian<quint32>(r.major, out.data());
  qToLittleEndian<quint32>(r.minor, out.data() + 4);
  qToLittleEndian<quint32>(r.module, out.data() + 8);
  return out;
}

// A shorter package reads as an action the backend started.
inline Refused decode(const QByteArray &data) {
  if (data.size() < kSize)
    return {};
  return {qFromLittleEndian<quint32>(data.constData()), qFromLittleEndian<quint32>(data.constData() + 4),
          qFromLittleEndian<quint32>(data.constData() + 8)};
}
} // namespace SystemRefusalLayout
