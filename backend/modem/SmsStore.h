#pragma once

#include "ListFile.h"
#include "ModemPart.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class PcArrivalQueue;

// The simulated modem's message stores: the SIM and the device memory, each with a capacity and
// the boxes "InBox", "OutBox" and "DraftBox" of full-form records. Once the SIM is ready it
// writes them to "SmsList_Sim.plist" and "SmsList_ME.plist" in the program's ModemList folder
// (QEL_MODEMLIST_DIR, which the program passes; else the bundle's own unless it is an installed
// tree, when no list file is written), seeds "SmsList_PC.plist"
// when that file is absent, then pushes the store counts 768/98 (type 1: SIM capacity, SIM
// used, device capacity, device used; use counted in message parts) and the list-ready 768/95
// (type 1, state 1). Every list file is rewritten through the locked writer the program uses.
//
// Scenario keys (all optional):
//   "SMS" dictionary:
//     "SIM", "ME"  dictionaries: "Capacity" integer (SIM 50, device 100), "InBox", "OutBox",
//                  "DraftBox" arrays of records
//     "PC"         dictionary of boxes, written to SmsList_PC.plist only when it is absent
//     "ReceivePosition" integer: where arriving messages are stored (default 1, the SIM),
//                  pushed as 768/97 (type 1, result 0, 4 bytes) with the counts
//
// Request 768/103 (position u32, index u32) marks the InBox record at that index read: in the
// SIM or device store and its file, or in the PC list through the locked writer; the counts
// 768/98 follow.
//
// Requests 92, 93 and 103 may carry the message's key after their words (SmsMessageKey.h): the
// record at the index when it has that key, else the nearest that has, is the one acted on; none,
// and a delete or copy is answered SmsCopyAnswer::kGone (a read mark is not answered), followed by
// the counts and the list-ready, so that the window reads the lists again.
//
// Managing stored messages (requests module 5, major 768; replies type 1, result 0 or 0xFF):
//   92  delete (position u32, box u32, index u32): a SIM or device record, or a PC record through
//       the locked writer; the file is rewritten, the reply echoes the 12 request bytes, then the
//       counts 98 and the list-ready 95 follow
//   93  copy (source position, box, index, destination position): SIM/device -> PC lands first
//       in the PC box of the same name under the lock; PC or SIM/device -> SIM/device lands
//       first in that box when the destination has room, else 0xFF; the counts 98 follow
//   112 automatic deletion: removes the oldest read SIM InBox record (0xFF when there is none)
//   114, 115 the memory card's reload and synchronisation: answered at once
// `failRequests(minor, count)` makes the next `count` requests of that minor answer 0xFF.
// `afterRequests(minor, count, action)` runs `action` once the `count`-th following request of
// that minor has been carried out and before it is answered (a message arriving in the middle
// of a delete or copy chain).
//
// Run-time changes last until the scenario is replaced.
class QTimer;
class SmsStore : public ModemPartOf<SmsStore> {
  Q_OBJECT
public:
  // The ModemList folder the list files go to: the program's; without one the bundle's own,
  // unless the bundle is an installed tree: then none, and nothing is written.
  static QString modemListDir();
  // The file `name` in that folder; empty when there is none.
  static QString listFile(const QString &name);

  // 1 SIM, 4 device memory; an empty map for other positions.
  QVariantMap store(int position);
  // Replaces a store's boxes with those of `boxes`, keeping its capacity; rewrites its file and
  // pushes the counts and the list-ready. False for another position.
  bool setStore(int position, const QVariantMap &boxes);
  bool setCapacity(int position, int capacity);
  // Stores an arriving message: in the SIM or device store (false when it is full), or at the
  // front of the PC list's InBox. The SIM and device files are rewritten and announced.
  bool deliver(int position, const QString &number, const QString &text);

  // Stores an arriving record of `parts` parts at the front of an InBox: in the SIM or device
  // store (the file rewritten and the counts pushed), or in the PC list. A SIM or device store
  // without room for it sends it to the PC and answers 2; else the position used (0 for any
  // position without a store of its own), or -1 when the PC list could not be written.
  // An arrival for the PC is first kept on disk beside the list ("SmsList_PC.plist.arrivals", a
  // few records at most) so that it survives the backend's end, and the answer is kQueued: the
  // list (which may hold a million messages) is written on a thread of its own, every arrival
  // waiting at that moment in one write, in the order they came, waiting for the lock while
  // another writer holds it, so the backend keeps answering requests meanwhile. `filed` is called
  // on this object's thread with the position once the message is in the list; one that cannot be
  // written (a list too large or unreadable, a full disk) stays in the queue and is tried again a
  // minute later and at the next start. A queue left by an earlier run is filed once the SIM is
  // ready; the arrivals of it that the list already begins with (the run ended between the list's
  // write and the queue's) are not filed twice.
  int storeArrival(int position, const QVariantMap &record, int parts, std::function<void(int stored)> filed = {});
  static constexpr int kFullSimPosition = 2;
  static constexpr int kQueued = -2;
  // Arrivals waiting for the PC list's lock.
  int queuedArrivals() const;
  // The queue's filing met the list held by another writer and tries again in a moment.
  bool waitingForTheList() const;
  // Files the queued arrivals now rather than at the next retry (the disk has room again).
  void fileQueuedNow();
  bool hasRoom(int position, int parts);
  // Marks one InBox record read; false for an unknown position or index. `key`, when not 0, is
  // the message's (SmsMessageKey): the record at `index` when it has it, else the nearest that has.
  bool markRead(int position, int index, quint64 key = 0);
  bool setReceivePosition(int position);
  int receivePosition();
  // The user's "save new messages in" from the settings request: new arrivals go where it says
  // from now on. The request's own answer tells the program.
  bool followStoreSetting(int code);

  // ---- managing stored messages ----
  // Answers 0 when deleted, SmsCopyAnswer::kGone when the store holds no message of `key` (not 0:
  // the record at `index` when it has it, else the nearest that has), else 0xFF.
  int deleteRecord(int position, int box, int index, quint64 key = 0);
  // Answers whether the copy was made. A copy to the PC list is kept on disk beside it and written
  // there in turn with the arrivals, and a copy from it read there (never on the thread that
  // answers requests): it answers kCopyQueued then, and `filed` hears whether it was made.
  // `messageKey` as a delete's key; a message of the PC list it names that is gone is told to
  // `gone` (on this object's thread) rather than to `filed`.
  int copyRecord(int sourcePosition, int box, int index, int destination, std::function<void(bool written)> filed = {},
                 quint64 messageKey = 0, std::function<void()> gone = {});
  static constexpr int kCopyQueued = 2;
  // No message at that place of the store (taken out behind the window's back): answered as gone.
  static constexpr int kCopyGone = 3;
  // The rest of a copy once its source record is found.
  int copyFound(QVariantMap record, int box, int destination, std::function<void(bool written)> filed);
  // The cached PC list of the copies goes 2 s after the last one.
  void dropPcCopySourceLater();
  // A record put first in `box` of the PC list for a request, in turn with the arrivals; `done`
  // hears once whether the list was written (the record stays queued on disk when not).
  void fileOnPc(const QString &box, const QVariantMap &record, std::function<void(bool written)> done);
  // Another write of the PC list for a request (a draft), in turn with the filings, beside the
  // requests; `done` hears whether it wrote.
  void writeOnPc(std::function<bool(const QString &path)> write, std::function<void(bool written)> done);
  bool deleteOldestReadSimMessage();
  void failRequests(int minor, int count);
  void afterRequests(int minor, int count, std::function<void()> action);
  // Another program deletes the record at `index` of a SIM or device box: the file is rewritten,
  // the counts and the list-ready follow. False when there is none.
  bool deleteByAnotherProgram(int position, int box, int index);
  // `action` runs when the next request of `minor` (92, 93, 103) comes, before it is carried out:
  // another program's change of a store between the window's read and its request.
  void beforeRequest(int minor, std::function<void()> action);
  // ---- end ----

  // Writes the SIM and device files and pushes 98, 97 and 95.
  void publish();
  int usedParts(int position);

private:
  friend ModemPartOf<SmsStore>;
  explicit SmsStore(SimulatedModem &modem);
  void followScenario();
  QVariantMap *storeRef(int position);
  bool writeStoreFile(int position);
  void seedPcList();
  void sendCounts();
  void sendListReady();
  // Takes one of the failures asked for this minor.
  bool takeFailure(int minor);
  // Counts one handled request of `minor` and runs the action waiting for it.
  void requestHandled(int minor);
  // Runs what waits for the next request of `minor` to come.
  void requestArriving(int minor);
  QHash<int, std::function<void()>> beforeRequests_;
  QHash<int, int> failures_;
  struct Pending {
    int remaining;
    std::function<void()> action;
  };
  QHash<int, QList<Pending>> afterRequests_;

  // Arrivals for the PC list on their way into it.
  PcArrivalQueue *queue_ = nullptr;
  // The PC list as the last copy out of it read it, used only on the filing's thread: a run of
  // copies (100 messages moved to the SIM) parses an unchanged list once, not once per message.
  // Let go of once the copies have stopped for a moment.
  std::shared_ptr<ListFile::Cache> pcCopySource_ = std::make_shared<ListFile::Cache>();
  QTimer *pcCopySourceDrop_ = nullptr;
  // The stores whose file the last write could not change (a full disk): written again once there
  // is room, and the program told to read them.
  QSet<int> unwritten_;
  static QString pcListPath();

  QVariantMap baseScenario_;
  bool followed_ = false;
  int receivePosition_ = -1;
  QVariantMap sim_;
  QVariantMap me_;
};
