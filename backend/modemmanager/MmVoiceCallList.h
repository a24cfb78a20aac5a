#pragma once

#include <QList>
#include <QString>

// The calls ModemManager holds, as the program's caller list and stage codes see them. Pure
// bookkeeping, so the mapping is testable without a bus: the voice area feeds it each call's
// appearance and state changes and sends what it answers.
class MmVoiceCallList {
public:
  // ModemManager's call states (MMCallState), directions and state reasons.
  enum MmState {
    kUnknown = 0,
    kDialing = 1,
    kRingingOut = 2,
    kRingingIn = 3,
    kActive = 4,
    kHeld = 5,
    kWaiting = 6,
    kTerminated = 7
  };
  enum MmDirection { kDirectionUnknown = 0, kIncoming = 1, kOutgoing = 2 };
  enum MmReason { kRefusedOrBusy = 5, kError = 6, kAudioSetupFailed = 7 };
  // The program's stage codes.
  enum Stage { kDelivered = 1, kEstablished = 5, kReleased = 6, kRingingReleased = 7, kFailed = 8 };
  // How the program hears of a call coming in.
  enum Announcement { kNoAnnouncement, kAnnounceIncoming, kAnnounceWaiting };

  struct Call {
    QString path;
    int id = 0; // 1..8: the lowest free one when the call appeared
    int direction = kDirectionUnknown;
    int state = kUnknown;
    QString number;
    bool delivered = false;   // the program heard the outgoing call is on its way
    bool established = false; // ... or that the call was answered
    bool announced = false;   // ... or that it rings
    bool told = false;        // the program heard how it ended
  };
  struct Outcome {
    QList<int> stages;
    Announcement announce = kNoAnnouncement;
  };

  static constexpr int kMaxCalls = 8;

  // A call appeared (in state kUnknown); false when it is known already or the list is full.
  bool add(const QString &path, int direction, const QString &number);
  // The call is gone from ModemManager's list.
  void remove(const QString &path);
  void clear() { calls_.clear(); }
  const Call *find(const QString &path) const;
  const Call *byId(int id) const;
  const Call *firstInState(int state) const;
  QList<QString> pathsInState(int state) const;
  const QList<Call> &calls() const { return calls_; }
  bool isEmpty() const { return calls_.isEmpty(); }

  // Call `path` went into `state` for `reason`: the stage codes the program hears, in order (an
  // outgoing call answered before its start was confirmed is delivered first), and whether an
  // incoming call now rings or waits.
  Outcome changeState(const QString &path, int state, int reason = 0);
  // The outgoing call was started: stage 1 unless told already.
  QList<int> started(const QString &path);
  // Starting or answering the call failed: stage 8 once; its end later tells nothing more.
  QList<int> failed(const QString &path);

  // The +CLCC state of a ModemManager state; -1 for a call not to be listed.
  static int clccState(int mmState);
  struct Record {
    int id = 0;
    int direction = 0; // 0 outgoing, 1 incoming
    int state = 0;     // +CLCC
    QString number;
  };
  // The caller list: every call not ended, in the order they appeared.
  QList<Record> records() const;

private:
  Call *findMutable(const QString &path);
  int nextId() const;
  QList<Call> calls_;
};
