#pragma once

#include "MmArea.h"
#include "MmVoiceCallList.h"

#include <QHash>
#include <QSet>
#include <QTimer>
#include <functional>

class DBusPropertiesProxy;
class MmCallProxy;
class MmVoiceProxy;
class QDBusPendingCall;

// Voice calls (module 9) through ModemManager's Voice interface and its call objects:
//   2307/150 dial      CreateCall {"number"} + Call.Start; stage 1 once started, 8 when refused
//   2307/151 hang up   Voice.HangupAll (each call's Hangup where that fails)
//   2307/152 answer    Call.Accept on the ringing call (stage 8 when refused)
//   2307/153 DTMF      Call.SendDtmf on the active call
//   2307/163 CHLD      0 Hangup of the waiting (else the held) calls, 1 HangupAndAccept,
//                      2 HoldAndAccept, 3 JoinMultiparty, 1x Hangup of caller x; then 2307/167
//   2307/164           the caller list 2307/166 from the calls ModemManager holds
// Pushes: the voice-init reply 2305/0 (result 1 while the modem has the Voice interface) and the
// emergency numbers 2308/145 when the device arrives, and again when ModemManager reads the card's
// own list (after the card is unlocked and ready); an incoming call 2306/146 and 2306/148
// every second while it rings; a waiting call 2306/149; stage codes 2306/147 from each call's
// StateChanged. A modem without the Voice interface fails every dial with stage 8.
class MmVoice : public MmArea {
  Q_OBJECT
public:
  explicit MmVoice(ModemManagerModem &modem);
  ~MmVoice() override;

  void deviceArrived() override;
  void deviceLeft() override;
  void interfacesAdded(const QStringList &interfaces) override;
  void interfacesRemoved(const QStringList &interfaces) override;

  const MmVoiceCallList &calls() const { return calls_; }

private:
  bool hasVoice() const;
  void pushVoiceInit();
  void pushEmergencyNumbers();
  void sendEmergencyNumbers(const QStringList &fromCard);
  void pushStages(const QList<int> &stages);
  void follow();
  void forget();

  // The call objects.
  void callAdded(const QString &path);
  void callDeleted(const QString &path);
  void watchCall(const QString &path);
  void callStateChanged(const QString &path, int state, uint reason);
  void callEnded(const QString &path);
  void dropProxy(const QString &path);
  MmCallProxy *callProxy(const QString &path) const { return proxies_.value(path); }

  // Requests.
  void dial(const QString &number);
  void start(const QString &path);
  void hangup();
  void answer();
  void dtmf(char key);
  void callHold(quint32 value);
  void sendCallerList();

  void followRing();
  // Runs `done(ok)` once every call has answered (at once when there is none).
  void whenAnswered(const QList<QDBusPendingCall> &pending, std::function<void(bool)> done);

  MmVoiceProxy *voice_ = nullptr;
  MmVoiceCallList calls_;
  // The call objects followed, by path (children of this area).
  QHash<QString, MmCallProxy *> proxies_;
  QTimer ringTimer_;
  // Calls this area deleted: a late report of one does not bring it back.
  QSet<QString> deleted_;
  // Dials whose call the modem has not made yet, and whether the user hung up meanwhile.
  int dialsUnderWay_ = 0;
  bool hangupDuringDial_ = false;
  // Calls from a modem that left answer into nothing.
  int generation_ = 0;
  bool followingCard_ = false;
  // The card's numbers last told, once any were.
  QStringList toldEmergency_;
  bool emergencyTold_ = false;
};
