#pragma once

#include "DialRecordFile.h"

#include "DialRecord.h"
#include "HeldRead.h"
#include "InPlaceRecordFile.h"
#include "ListFile.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimeZone>

#include <atomic>
#include <functional>
#include <memory>

class QObject;

// Sums over a set of records: kilobytes received and sent, seconds connected.
struct RecordSums {
  double receiveKB = 0;
  double sendKB = 0;
  qint64 seconds = 0;
  double dataKB() const { return receiveKB + sendKB; }
};

// A closed interval of start times, in milliseconds since the epoch.
struct RecordWindow {
  qint64 fromMs = 0;
  qint64 toMs = 0;
  bool contains(qint64 ms) const { return ms >= fromMs && ms <= toMs; }
};

// The day, month and year windows of `today` in `zone`: 00:00:00 of the first day to 23:59:59
// of the last; the month runs from day 1 to "day 31" (a day past the month's end carries into
// the next month, which holds no records yet).
RecordWindow dayWindow(const QDate &today, const QTimeZone &zone);
RecordWindow monthWindow(const QDate &today, const QTimeZone &zone);
RecordWindow yearWindow(const QDate &today, const QTimeZone &zone);
// From `first` at 00:00:00 to `last` at 23:59:59 in `zone`.
RecordWindow periodWindow(const QDate &first, const QDate &last, const QTimeZone &zone);

// One record file held in memory. The file is read once and again only when it changes (another
// writer: its size, time or inode). Every change made here updates the totals at once and costs
// its own bytes on the disk, in place, the way the call log is kept (PlistArrayFile): a new record
// is written at the end of the file as this store left it (one write; a record torn by a machine's
// crash is dropped when read, the records before it kept), and a record taken out is blanked
// where it lies. A clear, a replacement of every record, or a file whose records' places are not
// known (another writer's, a repaired one) is written whole, atomically. With setWriteBeside(),
// every write runs on the store's writer thread: the change costs the main thread one record, and
// the next change (or anything that asks about the file) waits for the write before it. The first
// read may run on a worker thread (years of records take a moment to parse): until it is taken in,
// every call that needs the records waits for it. A file that exists but cannot be read is renamed
// aside before the first write replaces it; a failed write keeps the records in memory, marked
// unsaved, and the next write tries again (until then a refresh does not reread the file).
class DialRecordStore {
public:
  DialRecordStore();
  explicit DialRecordStore(const QString &path);
  ~DialRecordStore();
  DialRecordStore(const DialRecordStore &) = delete;
  DialRecordStore &operator=(const DialRecordStore &) = delete;

  // A new path drops the records held and loads from the new file on the next refresh().
  void setPath(const QString &path);
  QString path() const { return path_; }

  // Rereads the file when it changed since the last read or write (or was never read); true
  // when the records were reread.
  bool refresh();
  // Rereads the file now.
  void reload();
  // Reads the file on a worker thread. `done` runs on `context`'s thread once the read ended and
  // its records were taken in (by then, or earlier by a call that needed them); not when the
  // store or `context` is gone first.
  // With `held`, the worker waits for releaseBackgroundRead() (or for a call that needs the
  // records) before it reads: the store counts as loading meanwhile.
  void reloadInBackground(QObject *context, std::function<void()> done, bool held = false);
  void releaseBackgroundRead();
  // True while a background read has not been taken in: the records held are not the file's yet.
  bool isLoading() const { return pending_.pending(); }
  // Takes a background read in now, waiting for it when it still runs.
  void waitForLoad() { settle(); }

  const DialRecordList &records() const {
    settle();
    return records_;
  }
  bool isEmpty() const { return records().isEmpty(); }
  int count() const { return int(records().size()); }

  // From here on every change is written on the store's writer thread; the save watcher is told
  // each result on `context`'s thread (nothing when `context` is gone). The changes then answer
  // true: a failed write reaches the watcher and leaves the records unsaved.
  void setWriteBeside(QObject *context) { beside_ = context; }
  // Whether a write handed to the writer thread is still under way; waits for it.
  bool isWriting() const { return writing_.load() > 0; }
  void waitForWrites() const { writer_.waitForDone(); }
  // Writes what is held on the writer thread (as a change does with setWriteBeside()).
  void saveBeside();
  // How the last write went: in place (the new records' bytes, the removed ones blanked), or
  // whole.
  bool lastSaveInPlace() const {
    waitForWrites();
    return lastSaveInPlace_;
  }

  // Writes `records` whole to another file (the page's copy of a period it shows), atomically: on
  // the writer thread with setWriteBeside(), after the writes handed over before, else now.
  void writeCopy(const QString &path, DialRecordList records);

  // Appends one record and writes the file.
  bool append(DialRecord record);
  // Replaces every record (written at once).
  bool replaceAll(DialRecordList records);
  // Removes the records with these identities and writes the file; false when none was held.
  bool removeIds(const QSet<quint64> &ids);
  // Removes every record and writes the empty list.
  bool clear();
  // Writes what is held (true when the file now holds it).
  bool save();

  // Totals over all records, kept up to date on every change.
  RecordSums totals() const {
    settle();
    return totals_;
  }
  // Sums and records whose start lies in the window (bounds included), in file order.
  RecordSums sumsIn(const RecordWindow &window) const;
  DialRecordList recordsIn(const RecordWindow &window) const;

  // Grows with every change of the records held (a read, an append, a removal...).
  quint64 generation() const {
    settle();
    return generation_;
  }

  // True while records are held that the file does not have (a write failed).
  bool hasUnsavedChanges() const {
    waitForWrites();
    return unsaved_;
  }
  // Called after every attempt to write the file (whichever change caused it) with its result,
  // so the owner can tell the user and arrange another attempt.
  void setSaveWatcher(std::function<void(bool written)> watcher) { saveWatcher_ = std::move(watcher); }
  // Where an unreadable file was moved, if one was.
  QString setAsidePath() const {
    waitForWrites();
    return setAsidePath_;
  }
  // True when the file at the path existed but could not be read.
  bool fileWasUnreadable() const {
    settle();
    return unreadable_;
  }
  // True when the last read refused the file for its size (it was not read at all).
  bool fileWasTooLarge() const {
    settle();
    return tooLarge_;
  }
  // The largest file read (DialRecordFile::kMaxFileBytes; tests make it small).
  void setMaxFileBytes(qint64 bytes) { maxFileBytes_ = bytes; }

  // Gives a record a process-wide identity (done for every record read or added).
  static quint64 nextId();

private:
  struct FileRead {
    DialRecordList records;
    bool unreadable = false;
    bool tooLarge = false;
    // A file whose end a crash tore: its whole records were kept, and it is written whole next.
    bool repaired = false;
    ListFile::Identity identity;
    // Where each record starts in the file, when known (the file kept its identity through the
    // read and every record was found).
    QList<qint64> offsets;
    bool offsetsKnown = false;
  };
  static FileRead readFile(const QString &path, qint64 maxBytes);
  void take(FileRead read);
  // Takes in a background read, waiting for it when it is still running. Const because every
  // reader of the records needs them; the read is part of what the store holds, not a change.
  void settle() const {
    if (pending_.pending())
      const_cast<DialRecordStore *>(this)->takePending();
  }
  void takePending();

  bool fileChanged() const;
  void recomputeTotals();

  // A change's write: on the writer thread with setWriteBeside(), else now.
  bool commit();
  // The body of a write, on whichever thread runs it; the main thread changes nothing it reads or
  // writes meanwhile (every change waits for the writer first), and only reads the records.
  bool writeNow();
  void tell(bool written);

  std::function<void(bool)> saveWatcher_;
  bool tooLarge_ = false;
  qint64 maxFileBytes_ = DialRecordFile::kMaxFileBytes;
  QString path_;
  DialRecordList records_;
  RecordSums totals_;
  quint64 generation_ = 0;
  bool loaded_ = false;
  bool unsaved_ = false;
  bool unreadable_ = false;
  QString setAsidePath_;
  // The file as this store last read or wrote it, and what changed since: each change costs its
  // own record on the disk.
  InPlaceRecordFile file_;
  bool lastSaveInPlace_ = false;
  HeldRead<FileRead> pending_;
  QPointer<QObject> beside_;
  // One thread: the writes reach the file in the order they were handed over.
  mutable QThreadPool writer_;
  std::atomic<int> writing_{0};
};
