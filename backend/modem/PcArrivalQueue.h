#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <thread>

class QTimer;

// Arrivals on their way into the PC list's InBox (and the records the backend files there for a
// request, see addTo), for both modems of the backend (the simulated
// one and the one driven through ModemManager). An arrival is first kept on disk beside the list
// (`<list>.arrivals`, a few records at most), so that it survives the backend's end at any later
// moment; the list itself, which may hold a million messages, is written on a thread of its own,
// every arrival waiting at that moment in one write, in the order they came, so that the backend
// keeps answering requests meanwhile. A list held by another writer is tried again every 200 ms;
// one that cannot be written (too large or unreadable, a full disk) a minute later and at the
// next start. A queue left by an earlier run is filed once loaded; the arrivals of it that the
// list already begins with (the run ended between the list's write and the queue's) are not
// filed twice.
//
// That earlier queue may be long (a run that could not file for days): it is read on the filing's
// thread, never before the backend answers, and stays in its own file(s) until it is filed, while
// this run keeps its own arrivals in a file of its own beside it ("<queue>.later-<n>"), renamed to
// the queue's name once the earlier ones are in the list. A next start takes every one of those
// files, oldest first.
//
// Tests hold every filing (and every other write, addWrite, and the earlier queue's read) before its write while
// QEL_BACKEND_FILING_HOLD_FILE names a file that does not exist yet (a list write that takes long), and see the hold
// reached by the file of that name with
// ".reached" added.
class PcArrivalQueue : public QObject {
  Q_OBJECT
public:
  // `listPath` names the list file at the moment of each filing; empty when there is none.
  explicit PcArrivalQueue(std::function<QString()> listPath, QObject *parent = nullptr);
  // A write under way is let finish, so that the list is not left for the next run to redo; the
  // arrivals it carries stay in the queue on disk if it is cut short.
  ~PcArrivalQueue() override;

  // Queues an arrival behind those waiting and starts filing. `filed` is called on this object's
  // thread with `stored` once the record is in the list. Answers whether the queue, with the
  // record, is on disk (it is queued anyway and filed while the backend runs).
  bool add(const QVariantMap &record, int stored, std::function<void(int stored)> filed = {});
  // A record the backend puts first in another box of the list for a request (a sent message in
  // the OutBox, a copy to the PC), kept on disk and filed in turn with the arrivals as they are.
  // `done` is called on this object's thread once: true when it is in the list, false when the
  // list could not be written now (the record stays queued and is filed later).
  bool addTo(const QString &box, const QVariantMap &record, std::function<void(bool written)> done);
  // A copy of a message that stays where it is until the copy is in (a move to the PC): filed
  // in turn as addTo's, but not kept on disk and never tried again. A list that cannot be
  // written now drops it (`done` hears false), so that the message is never in both places
  // unasked: the user is told that it was not moved, and it stays where it was. A copy into the
  // InBox, which is kept newest first, goes to its date's place (ListFile::insertOrdered), not in
  // front of newer messages; one without a date goes in front.
  void addCopy(const QString &box, const QVariantMap &record, std::function<void(bool written)> done);
  // Another write of the list for a request (a draft put at the end of its box), run in turn on
  // the filing's thread and not kept on disk: the program keeps what it asked for until answered.
  // `write` gets the list's path; `done` hears on this object's thread whether it wrote.
  void addWrite(std::function<bool(const QString &path)> write, std::function<void(bool written)> done);
  // Starts reading the queue an earlier run left, once, before anything of this run is queued:
  // on the filing's thread; the records come in front of this run's. Files nothing itself.
  void loadEarlier();
  // Whether the earlier run's queue is read (or there was none); `then` runs once it is (at once
  // when it is).
  bool earlierLoaded() const { return earlier_ == Earlier::Loaded; }
  void whenEarlierLoaded(std::function<void()> then);
  // Starts filing every arrival that waits, in one write, unless a filing is under way.
  void fileQueued();

  // What waits to be filed; an earlier run's queue still being read counts as one.
  int size() const { return int(queued_.size()) + (earlier_ == Earlier::Loading ? 1 : 0); }
  // Told, whenever it changes after a filing, how many arrivals for the InBox wait unfiled because
  // the list could not be written (0 once they are in), and whether the queue holding them is on
  // disk (a full disk takes the queue's file too: then only this run holds them), with the oldest
  // few of them (at most kNamedUnfiled), by which a question about losing them names them.
  static constexpr int kNamedUnfiled = 5;
  using Unfiled = std::function<void(int waiting, bool kept, const QList<QVariantMap> &oldest)>;
  void setOnUnfiled(Unfiled told) { onUnfiled_ = std::move(told); }
  // Told after a filing that put into the InBox arrivals an earlier run had queued and nobody in
  // this run announces (the modem's copy went before that run ended): the program, which may
  // have read the list before they were in, learns of them only by reading it again.
  void setOnEarlierFiled(std::function<void()> told) { onEarlierFiled_ = std::move(told); }
  // The filing met the list held by another writer and tries again in a moment.
  bool waitingForTheList() const;
  // Whether an earlier run's arrival for which `same` holds is still queued or was filed in this
  // run: a message that run had taken and the modem still holds is not filed again. `filed`, when
  // given, is called with that arrival's `stored` once it is in the list (at once if it is).
  // Known only once the earlier queue is read (whenEarlierLoaded).
  bool takenEarlier(const std::function<bool(const QVariantMap &record)> &same,
                    std::function<void(int stored)> filed = {});

private:
  struct Queued {
    QVariantMap record;
    int stored = 0;
    std::function<void(int)> filed;
    bool earlier = false;
    QString box = QStringLiteral("InBox");
    std::function<void(bool)> done;
    std::function<bool(const QString &)> write;
    // A copy: written with this filing or dropped (addCopy).
    bool once = false;
  };
  // Keeps `q` on disk behind the others and starts filing.
  bool enqueue(Queued q);
  void queuedFiled(int count, bool written, bool locked);
  void writeDone(bool written);
  void earlierRead(QList<Queued> earlier);
  // The earlier run's files once their records are filed (or some of them).
  void settleEarlierFiles(bool someFiled);
  bool save();
  QString queuePath() const;
  static QList<Queued> readQueueFile(const QString &path);

  std::function<QString()> listPath_;
  // Oldest first.
  QList<Queued> queued_;
  // An earlier run's arrivals filed in this run (their records and positions).
  QList<QPair<QVariantMap, int>> earlierFiled_;
  std::function<void()> onEarlierFiled_;
  QTimer *retry_ = nullptr;
  enum class Earlier { NotLoaded, Loading, Loaded };
  Earlier earlier_ = Earlier::NotLoaded;
  QList<std::function<void()>> afterEarlier_;
  // The files the earlier runs left, oldest first, and this run's own (the queue's name, or a
  // later one while earlier files stand).
  QStringList earlierFiles_;
  QString ownFile_;
  // The arrivals queued_ began with are being written into the list on `filer_`.
  bool filing_ = false;
  std::thread filer_;
  std::atomic<bool> ending_{false};
  // The queue's last save went to disk.
  bool kept_ = true;
  // What onUnfiled_ was last told.
  int toldWaiting_ = 0;
  bool toldKept_ = true;
  Unfiled onUnfiled_;
  void tellUnfiled(bool failed);
};
