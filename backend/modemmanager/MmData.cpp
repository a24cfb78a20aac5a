/*
 * Runs one data session at a time for the program over a real modem. A connect records its kind,
 * sets the phase to Connecting and tries the NetworkManager road first. If that road reports it
 * does not manage the modem, the same request moves to the Simple road. Each road's up, failed and
 * down signals count only while that road is road_, so a late signal from an abandoned road cannot
 * change the session. Once connected, a one-second tick samples the link's counters into the meter
 * and, for NDIS, pushes a transfer record; the dial-up status is built when asked.
 */
#include "MmData.h"

#include "DataSessionLayout.h"
#include "DialParamsLayout.h"
#include "MmDataNetworkManagerRoad.h"
#include "MmDataSimpleRoad.h"
#include "MmNames.h"
#include "ModemManagerModem.h"

using namespace DataSessionLayout;

namespace {
constexpr int kTickMs = 1000;

// The 3GPP registrations that carry packet data (home, roaming, and both without CSFB).
bool registeredForData(uint state) {
  return state == 1 || state == 5 || state == 9 || state == 10;
}
} // namespace

MmData::MmData(ModemManagerModem &modem)
    : MmArea(modem), networkManager_(new MmDataNetworkManagerRoad(modem, this)),
      simple_(new MmDataSimpleRoad(modem, this)) {
  // Both roads are connected once here; the road_ check inside each lambda, not disconnection,
  // decides which road's signals are acted on.
  for (MmDataRoad *road : {static_cast<MmDataRoad *>(networkManager_), static_cast<MmDataRoad *>(simple_)}) {
    connect(road, &MmDataRoad::up, this, [this, road] {
      if (road == road_)
        linkUp();
    });
    connect(road, &MmDataRoad::failed, this, [this, road](const QString &why) {
      if (road == road_)
        linkFailed(why);
    });
    connect(road, &MmDataRoad::down, this, [this, road] {
      if (road == road_)
        linkDown();
    });
  }
  // NetworkManager leaves this modem alone: ModemManager connects it itself.
  connect(networkManager_, &MmDataNetworkManagerRoad::notManaging, this, [this] {
    // A notManaging from a road that is no longer current is ignored.
    if (road_ != networkManager_)
      return;
    // A disconnect asked before NetworkManager declined ends the session here instead of starting
    // the Simple road.
    if (phase_ == Phase::Disconnecting) {
      linkDown();
      return;
    }
    useRoad(simple_);
  });
  connect(&tick_, &QTimer::timeout, this, &MmData::tick);
  // Read once here so that a dial-status query before any connect already answers in the layout
  // the settings ask for.
  settings_ = MmDataProgramSettings::read();

  modem.on(DialParamsLayout::kMajor, DialParamsLayout::kMinor, [this](const UIMsg &m) {
    // Only stored: the record shapes the profile of the next connect through useRoad, not a
    // session already running.
    record_ = DialParameters::parse(m);
    // The acknowledgement goes to the dial-parameters module, not to the request's moduleId.
    this->modem().send(DialParamsLayout::kMajor, DialParamsLayout::kMinor, 1, 0, {}, DialParamsLayout::kModule);
  });
  modem.on(kDialMajor, kDialConnect, [this](const UIMsg &) { start(Kind::DialUp); });
  modem.on(kDialMajor, kDialDisconnect, [this](const UIMsg &) { stop(Kind::DialUp); });
  modem.on(kDialMajor, kDialStatus, [this](const UIMsg &m) { sendDialStatus(m); });
  modem.on(kDialMajor, kDialPppOption, [this](const UIMsg &m) {
    // An address is given only for a connected dial-up session; while Connecting, or for an NDIS
    // session, 0 is sent.
    const bool up = kind_ == Kind::DialUp && phase_ == Phase::Connected;
    this->modem().send(kDialMajor, kDialPppOption, 1, 0, Payload::u32(up ? addressToU32(address_) : 0), m.moduleId);
  });
  modem.on(kDialMajor, kNdisConnect, [this](const UIMsg &) { start(Kind::Ndis); });
  modem.on(kDialMajor, kNdisDisconnect, [this](const UIMsg &) { stop(Kind::Ndis); });
  modem.on(kDialMajor, kNdisIsConnected, [this](const UIMsg &m) {
    const bool up = kind_ == Kind::Ndis && phase_ == Phase::Connected;
    this->modem().send(kDialMajor, kNdisIsConnected, 1, up ? 0 : UIMsg::kResultFailure, {}, m.moduleId);
  });
  modem.on(kDialMajor, kSetNetworkMode, [this](const UIMsg &m) {
    // Success only while the 3GPP registration state is one that registeredForData accepts, e.g.
    // state 5 answers 0 and state 2 answers kResultFailure; the mode itself is never changed.
    this->modem().send(kDialMajor, kSetNetworkModeResult, 1, psRegistered() ? 0 : UIMsg::kResultFailure, {},
                       m.moduleId);
  });
  // ModemManager has no frequency lock.
  modem.on(kConfigMajor, kSetFreqLock, [this](const UIMsg &m) {
    this->modem().send(kConfigMajor, kSetFreqLock, 1, UIMsg::kResultFailure, {}, m.moduleId);
  });
  modem.on(kConfigMajor, kReadFreqLock, [this](const UIMsg &m) {
    this->modem().send(kConfigMajor, kFreqLockResult, 1, UIMsg::kResultFailure, {}, m.moduleId);
  });
}

MmData::~MmData() = default;

// Both roads get the same root, since either of them may carry the next session.
void MmData::setInterfaceRoot(const QString &root) {
  networkManager_->setInterfaceRoot(root);
  simple_->setInterfaceRoot(root);
}

bool MmData::psRegistered() const {
  // A missing property converts to 0, which counts as not registered.
  return registeredForData(
      modem().value(QLatin1String(MmNames::kModem3gpp), QStringLiteral("RegistrationState")).toUInt());
}

void MmData::start(Kind kind) {
  // A second connect of either kind is ignored, with no reply, while any session is under way.
  if (kind_ != Kind::None)
    return;
  kind_ = kind;
  phase_ = Phase::Connecting;
  // The previous session's address and meter are cleared so that status queries during Connecting
  // show nothing stale.
  address_.clear();
  metering_ = false;
  meter_ = MmDataMeter();
  // Read at each connect: the program may have been set up anew since the last one.
  settings_ = MmDataProgramSettings::read();
  // Only NDIS gets a pushed state; dial-up reports its state through the status request.
  if (kind == Kind::Ndis)
    sendNdisState(kNdisConnecting);
  // Every session starts on NetworkManager; notManaging may switch it to the Simple road.
  useRoad(networkManager_);
}

void MmData::useRoad(MmDataRoad *road) {
  road_ = road;
  // The road keeps a copy of the connect request; the NetworkManager road hands its stored request
  // to tellIfRefusedBySystem when a call is refused.
  road->setRequest(
      PackageModem::makePackage(kDialMajor, kind_ == Kind::Ndis ? kNdisConnect : kDialConnect, 0, 0, {}, kModule));
  // The profile is rebuilt from the latest record at each road switch, so the Simple fallback gets
  // the same APN and authentication.
  road->bringUp(MmDataProfile::fromRecord(record_, settings_.authNoneOffered));
}

void MmData::stop(Kind kind) {
  // A stop for the other kind, without a road, or while Disconnecting or Idle is ignored; a stop
  // while Connecting is allowed and cancels the bring-up.
  if (kind_ != kind || !road_ || phase_ == Phase::Disconnecting || phase_ == Phase::Idle)
    return;
  phase_ = Phase::Disconnecting;
  road_->takeDown();
}

void MmData::linkUp() {
  // Only a Connecting session becomes connected; a repeated up, or one after a disconnect was
  // asked, is ignored.
  if (phase_ != Phase::Connecting)
    return;
  phase_ = Phase::Connected;
  // The clock starts before the first reading, so the meter's baseline is stamped near 0 ms.
  since_.start();
  // As metering_ was cleared in start, this first call sets the meter's baseline rather than
  // sampling.
  takeFigures();
  if (kind_ == Kind::Ndis)
    sendNdisState(kNdisConnected);
  tick_.start(kTickMs);
}

void MmData::linkFailed(const QString &why) {
  qInfo().noquote() << "The data connection failed:" << why;
  // The kind is saved first because endSession resets it to None.
  const Kind kind = kind_;
  endSession();
  if (kind == Kind::Ndis)
    sendNdisState(kNdisFailed);
}

void MmData::linkDown() {
  const Kind kind = kind_;
  endSession();
  if (kind == Kind::Ndis)
    sendNdisState(kNdisDisconnected);
}

void MmData::endSession() {
  tick_.stop();
  road_ = nullptr;
  kind_ = Kind::None;
  phase_ = Phase::Idle;
}

void MmData::deviceLeft() {
  // The program hears of the removal from the device area; the link went with the modem.
  if (road_)
    road_->takeDown();
  endSession();
}

void MmData::takeFigures() {
  if (!road_)
    return;
  address_ = road_->address();
  const auto counters = road_->counters();
  // Without counters the address is still taken and the meter keeps its last figures.
  if (!counters)
    return;
  // The first reading is the baseline: e.g. 5000 bytes sent at connect means only bytes beyond
  // 5000 count for this session.
  if (!metering_) {
    metering_ = true;
    meter_.start(*counters, since_.elapsed());
  } else {
    meter_.sample(*counters, since_.elapsed());
  }
}

void MmData::tick() {
  if (phase_ != Phase::Connected)
    return;
  takeFigures();
  // Dial-up sessions are still sampled each second so their figures stay current, but nothing is
  // pushed.
  if (kind_ != Kind::Ndis)
    return;
  Status s;
  s.address = address_;
  s.sent = float(meter_.sent());
  s.received = float(meter_.received());
  s.upSpeed = float(meter_.upRate());
  s.downSpeed = float(meter_.downRate());
  modem().send(kDialMajor, kNdisTransfer, 1, 0, ndisTransfer(s), kModule);
}

void MmData::sendDialStatus(const UIMsg &request) {
  Status s;
  if (kind_ != Kind::DialUp) {
    s.pppState = kPppDisconnected;
  } else {
    switch (phase_) {
    case Phase::Idle:
      s.pppState = kPppDisconnected;
      break;
    case Phase::Connecting:
      s.pppState = kPppConnectingLink;
      break;
    case Phase::Connected:
      // The interface's counts and the clock of one moment, so that the program's speeds divide
      // the counts by the time they really took, however late it is handed the status.
      takeFigures();
      s.pppState = kPppConnected;
      s.address = address_;
      s.sent = float(meter_.sent());
      s.received = float(meter_.received());
      // Seconds with a fraction, e.g. 2500 ms elapsed gives 2.5.
      s.connectTime = double(since_.elapsed()) / 1000.0;
      break;
    case Phase::Disconnecting:
      s.pppState = kPppTerminating;
      break;
    }
  }
  // The layout follows the settings read at the last connect, or at construction before any
  // connect.
  modem().send(kDialMajor, kDialStatus, 1, 0, settings_.newDialLayout ? pppStatus(s) : oldPppStatus(s),
               request.moduleId);
}

void MmData::sendNdisState(uint state) {
  modem().send(kDialMajor, kNdisState, 1, 0, Payload::u32(state), kModule);
}
