#pragma once

#include "DialParameters.h"
#include "MmArea.h"
#include "MmDataMeter.h"
#include "MmDataProfile.h"

#include <QElapsedTimer>
#include <QTimer>

class MmDataRoad;
class MmDataNetworkManagerRoad;
class MmDataSimpleRoad;
struct UIMsg;

// The data session of a real modem. The program's dial parameters (257/61) become the profile of
// the next connect; a connect (dial-up 258/66 or NDIS 258/70) goes through NetworkManager when it
// manages the modem, else through ModemManager's Simple interface. The link's state, address and
// byte counters are reported as the simulated modem reports them: the dial-up status (258/68, in
// the layout the program's "NewDial" asks for) and address (258/69) when asked, the NDIS state
// (258/72) and a transfer record (258/74) every second pushed. A connection made outside the
// program is not taken over. The frequency lock has no counterpart and answers a failure.
class MmData : public MmArea {
  Q_OBJECT
public:
  explicit MmData(ModemManagerModem &modem);
  ~MmData() override;

  void deviceLeft() override;

  // For tests: where interface counters are read ("/sys/class/net").
  void setInterfaceRoot(const QString &root);

private:
  enum class Kind { None, DialUp, Ndis };
  enum class Phase { Idle, Connecting, Connected, Disconnecting };

  void start(Kind kind);
  void stop(Kind kind);
  void useRoad(MmDataRoad *road);
  void linkUp();
  void linkFailed(const QString &why);
  void linkDown();
  void endSession();
  void tick();
  void takeFigures();
  bool psRegistered() const;
  void sendDialStatus(const UIMsg &request);
  void sendNdisState(uint state);

  DialParameters::Record record_;
  MmDataProgramSettings settings_;
  MmDataNetworkManagerRoad *networkManager_;
  MmDataSimpleRoad *simple_;
  MmDataRoad *road_ = nullptr;
  Kind kind_ = Kind::None;
  Phase phase_ = Phase::Idle;
  MmDataMeter meter_;
  bool metering_ = false;
  QString address_;
  QElapsedTimer since_;
  QTimer tick_;
};
