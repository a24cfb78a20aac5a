#pragma once

#include <QByteArray>
#include <QtEndian>

// The notice a backend sends when it knows why an action failed where the request's own failure
// answer cannot say it (8/61, module 1). The data is four little-endian words: the major, minor
// and module of the program's request that failed (all 0 when the backend had started the action
// itself, such as enabling the modem), then the reason. The request's own failure answer follows
// the notice and leaves its page usable. Both the backend's encoder and the program's reader use
// these offsets.
namespace ActionFailureLayout {
inline constexpr int kMajor = 8;
inline constexpr int kMinor = 61;
inline constexpr int kModule = 1;
inline constexpr int kSize = 16;

enum Reason : quint32 {
  // The system does not let this user do it (ModemManager's or NetworkManager's polkit rules, or
  // the bus's policy), not the modem, the card or the network.
  kRefusedBySystem = 0,
  // The modem connected, but no address was set up for the link (a PPP link with nobody to run
  // pppd on it).
  kNoAddress = 1,
  // No modem can be found: the modem service (ModemManager) is not running. Sent after the
  // device's "not there", with no request named; the next "not there" or the device's arrival
  // ends it.
  kModemServiceNotRunning = 2,
  // No modem can be found: the system bus, where the modem service lives, cannot be reached (a
  // container or a system without one). Sent as kModemServiceNotRunning is.
  kSystemBusUnreachable = 3,
  // A message was filed on the PC, and the modem would not delete its own copy: the copy stays
  // on the modem, hidden, and is not filed again (768/101 named; told once per message).
  kModemKeepsCopy = 4,
  // As kModemKeepsCopy, the copy being on the SIM card.
  kSimKeepsCopy = 5,
  // As kModemKeepsCopy, the system not letting this user delete the copy (polkit), not the
  // modem refusing it.
  kCopyDeleteRefusedBySystem = 6,
};

struct Failure {
  quint32 major = 0;
  quint32 minor = 0;
  quint32 module = 0;
  quint32 reason = kRefusedBySystem;
};

inline QByteArray encode(const Failure &f) {
  QByteArray out(kSize, '\0');
  qToLittleEndian<quint32>(f.major, out.data());
  qToLittleEndian<quint32>(f.minor, out.data() + 4);
  qToLittleEndian<quint32>(f.module, out.data() + 8);
  qToLittleEndian<quint32>(f.reason, out.data() + 12);
  return out;
}

// A shorter package reads as a refusal of an action the backend started.
inline Failure decode(const QByteArray &data) {
  if (data.size() < kSize)
    return {};
  return {qFromLittleEndian<quint32>(data.constData()), qFromLittleEndian<quint32>(data.constData() + 4),
          qFromLittleEndian<quint32>(data.constData() + 8), qFromLittleEndian<quint32>(data.constData() + 12)};
}
} // namespace ActionFailureLayout
