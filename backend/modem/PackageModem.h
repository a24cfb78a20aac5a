#pragma once

#include "Modem.h"

#include <QHash>
#include <QList>
#include <functional>

// Message ids every package-speaking modem uses.
namespace ModemMsg {
inline constexpr uint16_t kHandshakeMajor = 1, kHandshakeMinor = 0;
inline constexpr uint16_t kDeviceStatusMajor = 8, kDeviceStatusMinor = 59;
} // namespace ModemMsg
namespace SimMsg = ModemMsg;

// What any modem that answers the program's packages shares: a table of request handlers that
// feature areas fill, the push of packages to the program, and the moments of the device's start
// that feature areas hook into. The simulated modem and the ModemManager driver both build on it.
class PackageModem : public Modem {
  Q_OBJECT
public:
  using Modem::Modem;

  // Routes a request to the handler registered for its ids; one without a handler is dropped.
  void handle(const UIMsg &request) override;

  // Builds a package the modem sends, result 0 unless told.
  static UIMsg makePackage(uint16_t major, uint16_t minor, int type = 0, uint8_t result = 0,
                           const QByteArray &data = {}, int module = 0);

  // Feature areas of the modem add their answers here: `on` routes a request (a second handler
  // for the same ids replaces the first), `send` pushes a package to the program (module 1
  // unless told).
  using Handler = std::function<void(const UIMsg &)>;
  void on(uint16_t major, uint16_t minor, Handler handler);
  bool handles(uint16_t major, uint16_t minor) const;
  void send(uint16_t major, uint16_t minor, int type = 0, uint8_t result = 0, const QByteArray &data = {},
            int module = 1);

  // Called after the SIM is ready, so feature areas can push what a device reports then.
  void onSimReady(std::function<void()> hook) { simReadyHooks_.append(std::move(hook)); }
  // Called when a card is found, before any PIN is asked: what a card shows without its PIN.
  void onSimPresent(std::function<void()> hook) { simPresentHooks_.append(std::move(hook)); }
  // Called once the device has told it is there and its IMEI, before its SIM is reported.
  void onDeviceAnnounced(std::function<void()> hook) { deviceAnnouncedHooks_.append(std::move(hook)); }

protected:
  void runSimReadyHooks() const { run(simReadyHooks_); }
  void runSimPresentHooks() const { run(simPresentHooks_); }
  void runDeviceAnnouncedHooks() const { run(deviceAnnouncedHooks_); }

private:
  static void run(const QList<std::function<void()>> &hooks);

  QHash<int32_t, Handler> handlers_;
  QList<std::function<void()>> simReadyHooks_;
  QList<std::function<void()>> simPresentHooks_;
  QList<std::function<void()>> deviceAnnouncedHooks_;
};

// Little helpers for payloads: texts are NUL-padded ASCII fields, words are little-endian u32.
namespace Payload {
QByteArray field(const QString &text, int width);
QByteArray u32(quint32 value);
QString text(const UIMsg &msg, int offset, int width);
quint32 u32At(const UIMsg &msg, int offset);
} // namespace Payload
