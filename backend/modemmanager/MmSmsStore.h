#pragma once

#include "MmArea.h"
#include "MmMessagingProxy.h"
#include "MmSmsRecords.h"
#include "UIMsg.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>

class MmObjectWatch;

// The modem's message stores through ModemManager's Messaging interface: every message object
// it lists is read and kept current, and the messages held on the SIM ("sm") and in the device
// ("me", "mt") are written to the list files the program reads, "SmsList_Sim.plist" and
// "SmsList_ME.plist", newest first in each box (received in the InBox, sent in the OutBox,
// stored unsent in the DraftBox). Once the SIM is ready and the list is read it pushes the counts
// 768/98, the receive position 768/97 and the list-ready 768/95, as the simulated modem does.
// ModemManager reads the stores only while it enables the modem, after the SIM is ready: a stored
// message that shows up later is written, counted and told with another list-ready (a burst of
// them with one). Arrivals are told by MmSmsArrivals instead.
//
// Where a message is held: the store ModemManager names (Storage), except for an arrival it was
// told of with +CMTI, which it files under its default storage whichever store the modem named.
// A class-2 message is the card's own: the modem keeps it on the SIM whatever the default is.
// ModemManager deletes a message from the store it named; for one it named wrongly that would
// hit whatever the named store holds at that index. Such a message, once moved to the PC or
// deleted, is only hidden and noted in "SmsMoved.plist" (its number, time and text); when
// ModemManager lists it again from the store that holds it (after a replug or its own restart)
// it is deleted there, and the note goes. An ordinary arrival may be held in another store than
// the default one too (a modem that keeps arrivals on the card whatever +CPMS says): whether the
// daemon named it rightly cannot be known from the daemon, so every arrival moved off or deleted
// is noted as well, with the daemon's object that named it. Its delete is sent only while the
// named store holds nothing else the daemon knows of, so that it hits the message or an empty
// place and never another message; otherwise it waits, hidden, for the daemon's next listing.
//
// Messages found in the device store ("me") once the list is read (not arrivals) are told with
// heldFound: the device store is where ModemManager files arrivals while the program is closed.
//
// ModemManager tells no store sizes: a store the modem offers (SupportedStorages) counts as
// kAssumedSimCapacity or kAssumedDeviceCapacity messages (never fewer than it holds), one it
// does not offer as 0. It keeps no read marks either: a message read in the program stays read
// while the backend runs, and across runs when the list file still marks it so.
//
// Requests (module 5, major 768, answers type 1, result 0 or 0xFF):
//   92  delete (position, box, index): a SIM or device message through Messaging.Delete, a PC
//       record in the PC list; echoes the 12 request bytes, then the counts and the list-ready
//   93  copy (source position, box, index, destination): to the PC a record in the PC box of the
//       same name; to the SIM or device a new message stored there (Messaging.Create, Sms.Store),
//       which ModemManager can make of sent and unsent messages only (a received one: 0xFF)
//   103 mark read (position, index): no answer, the counts follow
//   Each of 92, 93 and 103 may carry the message's key after its words (SmsMessageKey.h): the
//   message at the index when it has that key, else the nearest in the box that has, is the one
//   acted on; none, and a delete or copy is answered SmsCopyAnswer::kGone (a read mark not at
//   all), the files written again and the list-ready told.
//   104 a backup restored (its path): answered at once, the program restores the PC list itself
//   112 delete the oldest read SIM InBox message
//   114, 115 the memory card: there is none (0xFF)
class MmSmsStore : public MmArea {
  Q_OBJECT
public:
  static constexpr int kAssumedSimCapacity = 50, kAssumedDeviceCapacity = 100;

  explicit MmSmsStore(ModemManagerModem &modem);
  ~MmSmsStore() override;

  void deviceArrived() override;
  void deviceLeft() override;
  void interfacesAdded(const QStringList &interfaces) override;
  void interfacesRemoved(const QStringList &interfaces) override;
  void propertiesChanged(const QString &interface, const QVariantMap &changed) override;

  // The Messaging interface of the modem in use; null while it has none.
  MmMessagingProxy *messaging() const { return messaging_; }
  // A message's properties as last read; empty while unknown or not yet read.
  QVariantMap message(const QString &path) const;
  // Where arriving messages stay: 0 when the user keeps them on the PC, else the store
  // ModemManager files them in (its default storage) when the window lists it, else the PC.
  int receivePosition() const;
  // Whether the program's window lists this store (its settings' SMS "positionOrder"; without
  // one the PC and the SIM). An arrival filed in a store it does not list goes to the PC.
  bool shows(int position) const { return shown_.contains(position); }
  // Arrivals are moved to the PC list (and off the modem) while on.
  void setKeepOnPc(bool on) { keepOnPc_ = on; }
  bool keepsOnPc() const { return keepOnPc_; }
  // The record of a message as the files hold it (its read mark and first-seen time kept).
  QVariantMap recordOf(const QString &path) const;
  // Removes a message from the modem; `done` hears whether it went. The files are rewritten.
  void remove(const QString &path, std::function<void(bool)> done);
  // Rewrites the SIM and device files and pushes the counts.
  void publishStores();
  // Removes a message the backend is done with (filed on the PC, shown, or a report told): the
  // program lists the stores again once it is gone, as it listed them when the message came.
  void discard(const QString &path);
  // Removes a message filed on the PC from the modem. One whose delete is refused (by the
  // system or by the modem) stays on the modem: it is noted as moved, so that it is neither
  // shown nor filed again at a later start, and the program is told once that the modem keeps a
  // copy. A later listing deletes it where it is held, as the notes do.
  void discardFiled(const QString &path);
  // A message signalled as news that was moved off before (noted): the daemon read its stores
  // anew (its restart while the modem was enabled). It is no news, and is deleted where it is
  // held as noted messages are. True when it was one.
  bool settleIfNoted(const QString &path);
  // Whether the store list has been told to the program since the SIM was ready.
  bool published() const { return published_; }
  // The store position a message is held in (see above); -1 for none the program has.
  int positionOf(const QVariantMap &properties) const;

signals:
  // Messaging.Added: a message object came; `received` for one from the network.
  void messageAdded(const QString &path, bool received);
  // A message's properties were read for the first time, or some of them changed.
  void messageLoaded(const QString &path);
  void messageChanged(const QString &path, const QVariantMap &changed);
  // A received message found in the device store, not told as an arrival.
  void heldFound(const QString &path);

private:
  struct Entry {
    MmObjectWatch *watch = nullptr;
    QDateTime firstSeen;
    bool read = false;
    // What a call of ours made of the message, ahead of its change signal.
    QVariantMap overrides;
  };

  void start();
  void stop();
  void follow();
  void watch(const QString &path);
  void forget(const QString &path);
  void maybePublish();
  void publish();
  // Sends an earlier run of the program left with the modem (noted beside the PC list when it
  // ended) that the daemon now lists as sent: the modem sent them after the program ended. Filed
  // in the PC's OutBox and let go of in the daemon before the lists are told, so that the start
  // tells them as sent, not as not known. Answers whether any are being filed (the lists are told
  // once they are written).
  bool fileSendsOfEarlierRun();
  bool earlierSendsLooked_ = false;
  int earlierSendsFiling_ = 0;
  bool writeStore(int position);
  void loadReadMarks(int position);
  // ModemManager names a store other than the one that holds the message.
  bool misfiled(const QVariantMap &properties) const;
  // An arrival (in this run of the backend or an earlier one beside the same daemon) the daemon
  // named its default storage for while the modem offers another store too: the store that holds
  // it is not known.
  bool unplaced(const QString &path) const;
  // Whether the store the daemon names for a message may hold another message at its index.
  bool namedStoreHoldsOthers(const QString &path) const;
  // The daemon's object of a message in this run of the daemon.
  QString objectKey(const QString &path) const;
  bool offers(int position) const;
  // The note of messages to delete once ModemManager lists them where they are.
  bool noted(const QString &path) const;
  // `object`: the daemon's object that named a store it may not hold the message in (objectKey);
  // that object is never deleted when it is listed again.
  void note(const QString &identity, bool on, const QString &object = {});
  void loadNotes();
  void saveNotes();
  // The daemon's objects of arrivals are kept across runs of the backend beside the same daemon.
  void keepArrival(const QString &path, bool on);
  // A noted message listed where it is held is deleted now.
  void settleNoted(const QString &path, int tries = 0);
  void tellHeld(const QString &path);
  void tellHeldSoon(const QString &path);
  void tellHeldBurst();
  // Messaging.Delete of a message, whichever store ModemManager names for it.
  void deleteFromModem(const QString &path, std::function<void(bool)> done);
  void nextDeletion();
  void readShownStores();
  void sendCounts();
  void sendListReady();
  // A request named a message the store no longer holds: answered gone (`SmsCopyAnswer::kGone`),
  // and the window told to read the lists again.
  void answerGone(uint16_t minor, const QByteArray &echo);
  void tellListsAgain();
  // A list-ready shortly, for stored messages that came after the first one.
  void listReadySoon();
  int capacity(int position) const;
  int used(int position) const;
  // The paths of a store's box in list order (newest first).
  QStringList listing(int position, int box) const;

  // Where the message a request names (by its place in `paths` and its key, SmsMessageKey) is now
  // in that listing; -1 when it holds none.
  int placeIn(const QStringList &paths, int index, quint64 key) const;
  void onDelete(const UIMsg &msg);
  void onCopy(const UIMsg &msg);
  void onMarkRead(const UIMsg &msg);
  void onAutoDelete();
  void copyIntoStore(const QVariantMap &record, int destination, std::function<void(bool)> done);

  struct Deletion {
    QString path;
    std::function<void(bool)> done;
  };
  QList<Deletion> deletions_;
  bool deleting_ = false;
  // The message whose delete this backend has with the daemon: its going is this backend's own
  // doing, answered as such; any other message the daemon drops went by another client's hand.
  QString deletingPath_;
  // A message the daemon no longer lists that this backend did not delete: the files follow and
  // the window is told to read them again, so that it does not show a message that is gone.
  void goneByAnotherHand(const QString &path);
  // The daemon's error for the last delete it refused (empty after one it did), read by the
  // delete's own answer: who refused it is told.
  QString lastDeleteError_;
  QPointer<MmMessagingProxy> messaging_;
  QMap<QString, Entry> entries_;
  // Identities of records the files marked read, for messages not seen yet in this run.
  QSet<QString> readMarks_;
  // Identities of messages moved off or deleted that ModemManager could not delete where held
  // (or may not have: an arrival's), oldest first in noteOrder_.
  QSet<QString> notes_;
  QStringList noteOrder_;
  // Identities of messages filed on the PC whose delete the modem or the system refused: hidden
  // and never filed again, even once a delete is answered as done ("Filed"; the last 200 kept).
  QSet<QString> filed_;
  QStringList filedOrder_;
  // For a noted arrival, the daemon's object that named its store (objectKey).
  QMap<QString, QString> noteObjects_;
  // The daemon's own name on the bus: object paths start again when it does.
  QString daemon_;
  // The objects (objectKey) of the messages this daemon signalled as arrivals, in this run of the
  // backend or an earlier one.
  QSet<QString> arrivals_;
  // Messages ModemManager signalled as arrivals from the network (the program hears of them as
  // such, not through a list-ready).
  QSet<QString> news_;
  QSet<int> shown_;
  QTimer *listReady_ = nullptr;
  QTimer *heldBurst_ = nullptr;
  QStringList heldWaiting_;
  bool simReady_ = false;
  bool published_ = false;
  bool keepOnPc_ = false;
};
