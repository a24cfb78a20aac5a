#pragma once

#include "MmArea.h"

#include <QTimer>

class MmLocationProxy;
struct UIMsg;

// The GPS receiver (module 8, major 2048) through ModemManager's Location interface:
//   141 start    Setup with the GPS sources the modem has (raw and NMEA) added to those already
//                on, location signals on; answered with type 1, result 0xFF when the modem has no
//                GPS or refuses
//   143 position answered as start was (after it, when start is still under way)
//   142 stop     Setup back to the sources on before the start
// While started the GPS refresh rate is one second (put back at the stop).
// While started, every second GetLocation (or, where that is refused, the Location property)
// becomes the position report 2048/144: searching until a fix, then tracking (MmLocationFix).
class MmLocation : public MmArea {
  Q_OBJECT
public:
  explicit MmLocation(ModemManagerModem &modem);

  void deviceLeft() override;
  void interfacesRemoved(const QStringList &interfaces) override;

  bool isRunning() const { return timer_.isActive(); }
  void setIntervalMs(int ms) { timer_.setInterval(ms); }

private:
  enum class Receiver { Off, Starting, On };

  void onRequest(const UIMsg &msg);
  void startReceiver();
  void stopReceiver();
  void answer(int minor, bool ok);
  void report();
  void reportLocation(const QVariant &location);
  MmLocationProxy *proxy();
  void reset();

  MmLocationProxy *location_ = nullptr;
  QTimer timer_;
  Receiver receiver_ = Receiver::Off;
  bool positionAsked_ = false;
  uint sourcesBefore_ = 0;
  bool signalsBefore_ = false;
  uint rateBefore_ = 0;
  bool rateChanged_ = false;
  int generation_ = 0;
};
