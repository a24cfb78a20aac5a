#pragma once

#include "HeldRead.h"
#include "InPlaceRecordFile.h"
#include "ListFile.h"
#include "SameNumberIndex.h"

#include <QString>
#include <QThreadPool>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <map>

class QObject;

// The call log file: an array of call records, oldest first, kept after every change. A new
// record costs its own bytes: it is written in place at the end of the file as this store last
// left it (PlistArrayFile::append; a last record torn by a crash is dropped when read), and the
// older record of the same number it replaces is blanked where it lies (PlistArrayFile::blank,
// after the new one is on the disk: a crash between the two leaves both, never neither), and so
// is each record the user deletes; a clear (or a file someone else changed, or one whose records'
// places are not known) writes the log whole and atomically. A record is {"mobilephone",
// "date", "calltime" ("%02d:%02d:%02d", optional), "callType" ("missedCall", "recivedCall", "dialedCall", optional)}. A
// long log is read on a worker thread; until it is taken in, every call that needs the records waits for it.
// The window's writes run on a writer thread of the store's own (saveBeside): while one runs, the
// records are read freely, and the next change waits for it (by then it is long done).
class CallRecordStore {
public:
  static inline const QString kMissed = QStringLiteral("missedCall");
  static inline const QString kReceived = QStringLiteral("recivedCall");
  static inline const QString kDialled = QStringLiteral("dialedCall");

  explicit CallRecordStore(QString path = QString());
  ~CallRecordStore();
  CallRecordStore(const CallRecordStore &) = delete;
  CallRecordStore &operator=(const CallRecordStore &) = delete;

  // A new path drops the records held (and a read under way); load() or loadInBackground() reads.
  void setPath(const QString &path);

  // Reads the file: a missing file is an empty log; a file that exists but cannot be read is an
  // empty log too, and is moved aside before the first write instead of being overwritten.
  void load();
  // The same on a worker thread. `done` runs on `context`'s thread once the records are taken in
  // (by then, or earlier by a call that needed them); never when the store or `context` is gone.
  // With `held`, the worker waits for releaseLoad() (or a call that needs the records).
  void loadInBackground(QObject *context, std::function<void()> done, bool held = false);
  void releaseLoad() { pending_.release(); }
  bool isLoading() const { return pending_.pending(); }
  // Writes what changed since the last write: the new records alone when nothing else changed
  // and the file is as this store left it, else the whole log.
  bool save();
  // The same on the store's writer thread: `done(saved)` runs on `context`'s thread once the
  // write is over (never when `context` is gone). The change costs the main thread nothing more.
  void saveBeside(QObject *context, std::function<void(bool saved)> done);
  // Whether a write handed to the writer thread is still under way; waits for it.
  bool isWriting() const { return writing_.load() > 0; }
  void waitForWrites() const { writer_.waitForDone(); }

  // The store's own lists: a caller keeps no copy of them (a copy shares their storage, and the
  // next record added would then copy the whole log). Lists handed to others come from handOut().
  const QVariantList &records() const {
    settle();
    return records_;
  }
  // The log as a list of its own, sharing no storage with the store, for a holder that keeps it
  // (the plug-in's list): after a read, the copy made on the reading thread.
  QVariantList handOut() const;
  // Whether handOut() gives the copy made beside the window (kept in step with each record added
  // or replaced since), not one made on the caller's thread.
  bool handOutMadeBeside() const {
    settle();
    return handOutReady_;
  }
  // The records of one kind, in log order. The list stays where it is for the store's life (it is
  // emptied, never replaced), so a view may show it in place and be told of each change.
  const QVariantList &kindList(const QString &callType) const;

  // The record `record` replaces with "RecordSamePhoneOnce": the earliest of the same number and
  // the same missed-ness. `index` -1: none.
  struct Replacement {
    int index = -1;
    QString kind;
    qsizetype kindRow = -1; // its row in kindList(kind)
    QVariant record;
  };
  Replacement replacementFor(const QVariantMap &record) const;
  // Takes the replaced record out (a view of its kind told before), then appends a new one.
  void remove(const Replacement &replacement);
  void append(const QVariantMap &record);
  // Appends `record`. With `sameNumberOnce`, first removes the earliest record of the same number
  // and the same missed-ness; answers its index, or -1, and gives the record removed in `replaced`.
  int add(const QVariantMap &record, bool sameNumberOnce, QVariant *replaced = nullptr);
  // Removes every record equal to `record`.
  void removeEqual(const QVariantMap &record);
  // Removes every record equal to one of `records`, in one pass over the log.
  void removeEqual(const QVariantList &records);
  // Removes exactly the records in `chosen` (the log's own, as its lists hand them out), known by
  // identity: an equal record beside them stays, and one that left the log meanwhile is not
  // looked for by its content. Each one already in the file is blanked there at the next save.
  // Answers the places in the log they had, ascending.
  QList<qsizetype> removeRecords(const QVariantList &chosen);
  // What tells a record of the log from an equal one: the same for every copy of it the store's
  // lists (and the views showing them) hold, null for no record.
  static const void *identityOf(const QVariant &record);
  void clear();
  // A question about the whole log shows what it holds now: the records added from here on (the
  // last ones of the log, whatever is removed meanwhile) are told apart, and clearSeen() removes
  // every record but them. Without a mark it clears the whole log.
  void markSeen();
  void clearSeen();
  // The records of one kind, in log order.
  QVariantList recordsOfType(const QString &callType) const;

  QString path() const { return path_; }
  // Where an unreadable log was moved; empty when none was.
  QString setAsidePath() const {
    waitForWrites();
    return setAsidePath_;
  }
  // How the last successful save went: in place (the new records, and the records they replace
  // blanked), or the whole log.
  bool lastSaveAppended() const {
    waitForWrites();
    return lastSaveAppended_;
  }

private:
  using Kinds = std::map<QString, QVariantList>;
  struct FileRead {
    QVariantList records;
    // The records of each kind, in log order: sorted out on the reading thread.
    Kinds kinds;
    // The list handed out first (the plug-in's), copied on the reading thread.
    QVariantList handOut;
    bool unreadable = false;
    bool tooLarge = false;
    // The file read, when it kept its identity through the read.
    ListFile::Identity identity;
    // Where each record starts in that file, when known.
    QList<qint64> offsets;
    bool offsetsKnown = false;
    SameNumberIndex sameNumber;
  };
  static FileRead readFile(const QString &path);
  void take(FileRead read);
  // Takes in a background read, waiting for it when it still runs. Const because every reader
  // of the records needs them; the read is part of what the store holds, not a change.
  void settle() const {
    if (pending_.pending())
      const_cast<CallRecordStore *>(this)->take(const_cast<CallRecordStore *>(this)->pending_.take());
  }

  static QString kindOf(const QVariant &record);

  QString path_;
  QVariantList records_;
  // The records of each kind, kept with every change: a long log is not walked again to show one.
  // A map's entries stay where they are: a view shows a kind's list in place.
  mutable Kinds kinds_;
  // A copy of the log to hand out, while nothing changed since it was made.
  mutable QVariantList handOut_;
  mutable bool handOutReady_ = false;
  bool unreadable_ = false;
  QString setAsidePath_;
  // The file as this store last read or wrote it, and what changed since: a record added or
  // removed costs its own bytes on the disk.
  InPlaceRecordFile file_;
  bool lastSaveAppended_ = false;
  // How many of the last records came after markSeen(); -1: no mark.
  qsizetype newSinceMark_ = -1;
  // Of the records after the mark, how many are not in `removed` (the mark followed across a
  // removal of every record equal to one of them).
  template <typename Removed> void followMarkAcross(const Removed &removed);
  // Where the earliest record of each number lies, kept with every change: a call that replaces
  // one ("RecordSamePhoneOnce") costs one record, not a walk over the log.
  SameNumberIndex sameNumber_;
  // Takes the records at the ascending places `at` out of the log and its index.
  void removeFromLog(const QList<qsizetype> &at);
  // The same, the records written blanked in the file and the copy to hand out following.
  void removeFromLogAndFile(const QList<qsizetype> &at);
  HeldRead<FileRead> pending_;
  // The body of a save, on whichever thread runs it; the main thread changes nothing it reads or
  // writes meanwhile (every change waits for the writer first), and only reads the records.
  bool writeNow();
  // One thread: the writes reach the file in the order they were handed over.
  mutable QThreadPool writer_;
  std::atomic<int> writing_{0};
};
