#pragma once
// What the SMS service's files share (SmsService.cpp, SmsServicePcLists.cpp,
// SmsServicePcWrites.cpp): the PC boxes, a record's stored form, letting go of long lists, and
// the writer of changed records. Not for use outside the service.
#include "ListFile.h"
#include "PackedRecords.h"
#include "SmsRecord.h"
#include "SmsService.h"

#include <QDebug>
#include <QFileInfo>
#include <QThreadPool>
#include <QVariantList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace smsservice {

inline constexpr int kPcBoxes[] = {InBox, OutBox, DraftBox, DeletedBox, ImportantBox, BroadCastBox};

// Whether services made from now on read the PC list beside the main thread.
bool &loadInBackground();
// Passed by the writer of changed records before each write (tests hold it there).
std::function<void()> &writerGate();

// Letting go of a long list frees it record by record: seconds for a million messages. That is
// done beside the main thread; once the program's event loop is gone nothing waits for it, and
// the memory goes back with the process, whole.
void letGo(std::vector<QVariantList> lists);
// The same for anything else that holds `records` records; `handBack` hands what was freed back
// to the system afterwards.
void letGoOf(std::shared_ptr<void> held, qsizetype records, bool handBack);
// Where letGo, letGoOf and handBackFreedMemory do their work, one task after another.
QThreadPool &lettingGoPool();
// How many lists are being let go of now.
std::atomic<int> &lettingGo();
// Memory freed by a large piece of work (`written` records changed in the file) handed back to
// the system, beside the main thread, once what was let go of before is, and noted in the
// program log.
void handBackFreedMemory(qsizetype written);
// Lists this long leave enough freed behind them to hand back; the walk that does it holds every
// heap's lock in turn, the window's too, so shorter ones are not worth it.
inline constexpr qsizetype kHandBackFrom = 20000;

bool isPcBox(int box);
using SmsRecord::storedForm;
// A record of the file seen as the lists' records are compared (without what the reader adds),
// and a changed record written over it with the keys the reader replaces kept as the file had
// them.
ListFile::Fitting fileFitting();
bool sameHeld(const QVariantMap &a, const QVariantMap &b);
// What a changed record was: the map itself, or packed (PackedRecords).
QVariantMap heldForm(const QVariant &was);

} // namespace smsservice

// Changed records go into the file one job after another on a thread of its own; what each write
// did is handed back and taken on the service's thread.
struct SmsService::PcWriter {
  struct Job {
    quint64 seq = 0;
    QString path, key;
    QList<QPair<QVariant, QVariantMap>> records; // a record changed into an empty map is taken out
    QList<qsizetype> places;
    QList<QPair<QString, QVariantList>> appends; // records put at the end of these boxes first (as held)
    // A folder the write needs to find standing (the card's): gone (the card taken out), the write
    // fails rather than making the folders again where the card was mounted.
    QString needs;
  };
  struct Done {
    quint64 seq = 0;
    bool written = false;
    QList<ListFile::Replaced> appended; // the writes of `appends`, before `replaced`
    ListFile::Replaced replaced;
    // Where text at `offset` of the file before the first write is in the file after the last.
    qint64 moved(qint64 offset) const {
      for (const ListFile::Replaced &r : appended)
        offset = offset < 0 ? -1 : r.moved(offset);
      return offset < 0 ? -1 : replaced.moved(offset);
    }
    const ListFile::Identity &before() const { return appended.isEmpty() ? replaced.before : appended.first().before; }
  };
  std::mutex lock;
  std::condition_variable wake, idle;
  std::deque<Job> jobs;
  QList<Done> done;
  bool busy = false, stop = false, writing = false;
  int flushing = 0;
  quint64 lastSeq = 0, lastDone = 0;
  // The file the lists were last made from, as the service tells it, and the file this writer
  // last wrote. A file that is neither was changed by another writer (a message filed in front):
  // the next change waits a moment until the service has taken it, since a write in between
  // would make the arrival cost a full read.
  ListFile::Identity known, lastAfter;
  std::thread thread;
  std::function<void()> told;

  ~PcWriter() {
    {
      std::lock_guard<std::mutex> g(lock);
      stop = true;
    }
    wake.notify_all();
    if (thread.joinable())
      thread.join();
  }
  quint64 add(Job job) {
    std::lock_guard<std::mutex> g(lock);
    job.seq = ++lastSeq;
    jobs.push_back(std::move(job));
    if (!thread.joinable()) {
#ifdef __GLIBC__
      // A list's text (megabytes) is mapped for each write and unmapped after, never kept on a
      // heap: no trim afterwards, which would hold the heap the window allocates from.
      mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
      thread = std::thread([this] { run(); });
    }
    wake.notify_all();
    return lastSeq;
  }
  void run() {
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
      wake.wait(g, [this] { return stop || !jobs.empty(); });
      if (jobs.empty())
        return;
      Job job = std::move(jobs.front());
      jobs.pop_front();
      // Changes of the same box handed over meanwhile (a large selection read a slice at a
      // time) go in with it: one pass over the file, not one per slice. Records taken out are not
      // put in with changes: a record read and then deleted is found by what the read made of it.
      const auto takesOut = [](const Job &j) { return !j.records.isEmpty() && j.records.first().second.isEmpty(); };
      while (!jobs.empty() && jobs.front().path == job.path && jobs.front().key == job.key &&
             jobs.front().appends.isEmpty() && jobs.front().needs == job.needs &&
             takesOut(jobs.front()) == takesOut(job)) {
        job.records += jobs.front().records;
        job.places += jobs.front().places;
        job.seq = jobs.front().seq;
        jobs.pop_front();
      }
      busy = true;
      writing = true;
      g.unlock();
      // The records as held: their stored forms are made here too, one at a time as the file's
      // elements are looked at (a large selection costs the main thread nothing more, and a
      // million of them is not held twice more here).
      QList<ListFile::Replacement> changes;
      changes.reserve(job.records.size());
      for (qsizetype i = 0; i < job.records.size(); ++i)
        changes.append({job.places.value(i, -1), job.records.at(i).first, QVariant(job.records.at(i).second),
                        job.records.at(i).second.isEmpty()});
      Done d;
      d.seq = job.seq;
      ListFile::Fitting fitting = smsservice::fileFitting();
      fitting.given = [](const QVariant &held) { return QVariant(smsservice::storedForm(smsservice::heldForm(held))); };
      bool waited = false;
      fitting.mayChange = [this, &waited](const ListFile::Identity &now) {
        std::lock_guard<std::mutex> held(lock);
        return waited || flushing > 0 || stop || known.size < 0 || now.size < 0 || now == known || now == lastAfter;
      };
      if (const std::function<void()> gate = smsservice::writerGate())
        gate();
      // Each write waits (once, a moment) while the file holds what another writer filed that the
      // service has not taken yet: a write in between would make that arrival cost a full read.
      const auto deferring = [&](const std::function<bool(ListFile::Replaced *)> &write, ListFile::Replaced *out) {
        if (!job.needs.isEmpty() && !QFileInfo(job.needs).isDir()) {
          *out = {};
          return false;
        }
        bool written = retried(write, out);
        if (!out->deferred)
          return written;
        {
          std::unique_lock<std::mutex> held(lock);
          const ListFile::Identity was = known;
          // Not writing meanwhile: the service may wait for a write, never for this.
          writing = false;
          idle.notify_all();
          wake.wait_for(held, std::chrono::milliseconds(1000), [&] { return stop || flushing > 0 || !(known == was); });
          writing = true;
        }
        waited = true;
        return retried(write, out);
      };
      // A move's records go into their boxes first: a write cut short between the two leaves a
      // message twice, never nowhere. What they did is handed back at once, so that an arrival
      // filed meanwhile is still taken as one record.
      bool appendsWritten = true;
      Done step;
      if (!job.appends.isEmpty()) {
        for (const auto &append : std::as_const(job.appends)) {
          // Named, not bound: a lambda may not capture a structured binding in every compiler here.
          const auto &key = append.first;
          QVariantList values;
          values.reserve(append.second.size());
          for (const QVariant &held : append.second)
            values.append(held.typeId() == QMetaType::QVariantMap ? QVariant(smsservice::storedForm(held.toMap()))
                                                                  : held);
          ListFile::Replaced r;
          appendsWritten = deferring(
              [&](ListFile::Replaced *out) {
                return ListFile::append(job.path, key, values, out, kLockTryMs, fitting.mayChange);
              },
              &r);
          if (!appendsWritten)
            break;
          if (step.replaced.after.size >= 0 || step.replaced.before.size >= 0)
            step.appended.append(step.replaced);
          step.replaced = r;
          waited = false;
          std::lock_guard<std::mutex> held(lock);
          lastAfter = r.after;
        }
        // Records put in and nothing else changed: their write is the job's answer (below).
        if (appendsWritten && !job.records.isEmpty()) {
          step.written = true;
          {
            std::lock_guard<std::mutex> held(lock);
            done.append(step);
          }
          if (const auto tell = told)
            tell();
        }
      }
      const auto replaceNow = [&](ListFile::Replaced *out) {
        return ListFile::replace(job.path, job.key, changes, out, fitting, kLockTryMs);
      };
      if (job.records.isEmpty()) {
        d.appended = step.appended;
        d.replaced = step.replaced;
        d.written = appendsWritten && !job.appends.isEmpty();
      } else {
        d.written = appendsWritten && deferring(replaceNow, &d.replaced);
      }
      g.lock();
      done.append(d);
      writing = false;
      if (d.written)
        lastAfter = d.replaced.after;
      lastDone = d.seq;
      idle.notify_all();
      const auto tell = told;
      g.unlock();
      if (tell)
        tell();
      job = Job();
      // Let go of whole, its array too, before the lock: freeing the array last sets the
      // allocator sorting through every record just freed (most of a second at a million), and
      // the window waits on this lock for what was written.
      changes = QList<ListFile::Replacement>();
      g.lock();
      busy = false;
      idle.notify_all();
      // Nothing more to write, the last job's memory freed: told once more, so the service sees
      // the writer idle (what it hands back, it hands back now).
      if (jobs.empty() && tell) {
        g.unlock();
        tell();
        g.lock();
      }
    }
  }
  // Each try waits this long for the list's lock.
  static constexpr int kLockTryMs = 1000;
  // A write refused for the lock (the backend filing an arrival, another writer) is tried again
  // after a pause, never given up for it while the program runs: the lists hold the change, and a
  // write given up would cost a read of the whole list. At the end (the service waits for the
  // writer) a lock another process never lets go of is waited for a few seconds only.
  bool retried(const std::function<bool(ListFile::Replaced *)> &write, ListFile::Replaced *out) {
    bool told = false;
    std::chrono::steady_clock::time_point flushedSince{};
    for (int pause = 20;; pause = std::min(pause * 2, 500)) {
      *out = {};
      if (write(out))
        return true;
      if (!out->locked)
        return false;
      if (!told) {
        qInfo("SMS: the PC list is locked by another writer; the change is written once it is free");
        told = true;
      }
      std::unique_lock<std::mutex> g(lock);
      if (stop)
        return false;
      if (flushing > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (flushedSince == std::chrono::steady_clock::time_point{})
          flushedSince = now;
        else if (now - flushedSince > std::chrono::seconds(5))
          return false;
      }
      wake.wait_for(g, std::chrono::milliseconds(pause), [this] { return stop; });
    }
  }
  bool pending() {
    std::lock_guard<std::mutex> g(lock);
    return busy || !jobs.empty();
  }
  void waitIdle() {
    std::unique_lock<std::mutex> g(lock);
    ++flushing;
    wake.notify_all();
    idle.wait(g, [this] { return !busy && jobs.empty(); });
    --flushing;
  }
  // Until every job handed over is written (or failed), without hurrying the writer as waitIdle
  // does (a lock is waited for as long as it takes): for a read beside the window.
  void waitDone() {
    std::unique_lock<std::mutex> g(lock);
    idle.wait(g, [this] { return stop || (!busy && jobs.empty()); });
  }
  quint64 handedSeq() {
    std::lock_guard<std::mutex> g(lock);
    return lastSeq;
  }
  // Until the change being written, if any, is in the file and handed back.
  void waitWritten() {
    std::unique_lock<std::mutex> g(lock);
    idle.wait(g, [this] { return !writing; });
  }
  void setKnown(const ListFile::Identity &identity) {
    {
      std::lock_guard<std::mutex> g(lock);
      known = identity;
    }
    wake.notify_all();
  }
  quint64 doneSeq() {
    std::lock_guard<std::mutex> g(lock);
    return lastDone;
  }
};
