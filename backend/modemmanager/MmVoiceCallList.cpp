/*
 * Keeps ModemManager's calls, keyed by object path, and turns each call's appearance, start,
 * failure and state changes into the program's stage codes and ring announcements. Per-call flags
 * make each stage and announcement come out at most once, whichever of `started`, `failed` or
 * `changeState` reaches it first. Ids are the lowest free one from 1 up, taken when the call is
 * added, and `records` lists the calls that are not yet told ended as +CLCC entries.
 */
#include "MmVoiceCallList.h"

bool MmVoiceCallList::add(const QString &path, int direction, const QString &number) {
  // The cap of kMaxCalls keeps ids within 1..8, because `nextId` then always finds a free one at
  // or below 8.
  if (find(path) || calls_.size() >= kMaxCalls)
    return false;
  Call c;
  c.path = path;
  // Taken before the append, so the new call does not count itself: with ids 1 and 3 in use the
  // new call gets 2.
  c.id = nextId();
  c.direction = direction;
  c.number = number;
  calls_.append(c);
  return true;
}

void MmVoiceCallList::remove(const QString &path) {
  for (qsizetype i = 0; i < calls_.size(); ++i) {
    if (calls_.at(i).path == path) {
      calls_.removeAt(i);
      return;
    }
  }
}

// The pointer points into calls_ and holds only until the list is next added to or removed from.
const MmVoiceCallList::Call *MmVoiceCallList::find(const QString &path) const {
  for (const Call &c : calls_)
    if (c.path == path)
      return &c;
  return nullptr;
}

MmVoiceCallList::Call *MmVoiceCallList::findMutable(const QString &path) {
  for (Call &c : calls_)
    if (c.path == path)
      return &c;
  return nullptr;
}

const MmVoiceCallList::Call *MmVoiceCallList::byId(int id) const {
  for (const Call &c : calls_)
    if (c.id == id)
      return &c;
  return nullptr;
}

const MmVoiceCallList::Call *MmVoiceCallList::firstInState(int state) const {
  for (const Call &c : calls_)
    if (c.state == state)
      return &c;
  return nullptr;
}

QList<QString> MmVoiceCallList::pathsInState(int state) const {
  QList<QString> out;
  for (const Call &c : calls_)
    if (c.state == state)
      out << c.path;
  return out;
}

// Ends because `add` calls it only while fewer than kMaxCalls calls exist, so some id in 1..8 is
// free.
int MmVoiceCallList::nextId() const {
  for (int id = 1;; ++id)
    if (!byId(id))
      return id;
}

QList<int> MmVoiceCallList::started(const QString &path) {
  Call *c = findMutable(path);
  // Nothing is returned for a call already delivered, already told ended, or terminated, so stage
  // 1 is never sent twice when dialing or ringing also reports it.
  if (!c || c->delivered || c->told || c->state == kTerminated)
    return {};
  c->delivered = true;
  return {kDelivered};
}

QList<int> MmVoiceCallList::failed(const QString &path) {
  Call *c = findMutable(path);
  if (!c || c->told)
    return {};
  // Once told is set, `changeState` ignores the call, so its later termination adds no second
  // ending stage.
  c->told = true;
  return {kFailed};
}

MmVoiceCallList::Outcome MmVoiceCallList::changeState(const QString &path, int state, int reason) {
  Outcome out;
  Call *c = findMutable(path);
  // A repeated state, or any change after the end was told, gives an empty Outcome.
  if (!c || c->state == state || c->told)
    return out;
  // The previous state decides which ending stage termination reports.
  const int before = c->state;
  c->state = state;
  switch (state) {
  case kDialing:
  case kRingingOut:
    if (c->direction == kOutgoing && !c->delivered) {
      c->delivered = true;
      out.stages << kDelivered;
    }
    break;
  case kRingingIn:
  case kWaiting:
    if (c->direction == kIncoming && !c->announced) {
      c->announced = true;
      // kRingingIn gives kAnnounceIncoming and kWaiting gives kAnnounceWaiting, but only the first
      // of the two is announced.
      out.announce = state == kRingingIn ? kAnnounceIncoming : kAnnounceWaiting;
    }
    break;
  case kActive:
    // A call back from hold is nothing new to the program.
    if (c->established)
      break;
    c->established = true;
    // An outgoing call answered without any earlier delivery yields {1, 5}, in that order.
    if (c->direction == kOutgoing && !c->delivered) {
      c->delivered = true;
      out.stages << kDelivered;
    }
    out.stages << kEstablished;
    break;
  case kHeld:
    // A call first seen held counts as established, so a later return to kActive adds no stage.
    c->established = true;
    break;
  case kTerminated:
    // From here the call is left out of `records` and ignores further changes.
    c->told = true;
    // Incoming ringing then terminated gives 7; outgoing dialing ended for reason 5 gives 8;
    // outgoing after being active gives 6.
    if (before == kRingingIn || before == kWaiting)
      out.stages << kRingingReleased;
    else if (c->direction == kOutgoing && !c->established &&
             (reason == kRefusedOrBusy || reason == kError || reason == kAudioSetupFailed))
      out.stages << kFailed;
    else
      out.stages << kReleased;
    break;
  default:
    break;
  }
  return out;
}

int MmVoiceCallList::clccState(int mmState) {
  switch (mmState) {
  case kActive:
    return 0;
  case kHeld:
    return 1;
  case kUnknown:
  case kDialing:
    return 2;
  case kRingingOut:
    return 3;
  case kRingingIn:
    return 4;
  case kWaiting:
    return 5;
  default:
    return -1;
  }
}

QList<MmVoiceCallList::Record> MmVoiceCallList::records() const {
  QList<Record> out;
  for (const Call &c : calls_) {
    const int state = clccState(c.state);
    // kTerminated and unknown states map to -1 and are skipped.
    if (state >= 0 && !c.told)
      out << Record{c.id, c.direction == kIncoming ? 1 : 0, state, c.number};
  }
  return out;
}
