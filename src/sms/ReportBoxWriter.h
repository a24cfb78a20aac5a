#pragma once

#include "ListFile.h"
#include "QELMessageModel.h"

#include <QString>
#include <QThreadPool>
#include <QVariantMap>
#include <atomic>
#include <deque>
#include <functional>
#include <vector>

// Writes the delivery-report box beside the window, one change after another in the order they
// were handed over: a new report as its own bytes at the file's end, a read mark as the bytes it
// changes, a delete as the report's text blanked where it lies (PlistArrayFile). Each report is
// known by its serial (the controller numbers them oldest first, from the box's read on), and
// the writer keeps where each lies in the file as it left it. A file that is not as this writer
// left it (changed by someone else, torn by a crash, or the place of a report not known) takes no
// change in place: the writer asks the owner, once, for the whole box (`wantsWhole`, called on the
// writer's thread) and drops the changes in place until the box is written whole.
class ReportBoxWriter {
public:
  // One report as the file holds it.
  struct Entry {
    qint64 serial = -1;
    QVariantMap record;
  };
  // The box as a read found it: the file's identity when it kept it through the read, whether
  // reports stand behind the mark, and where each report lies (by serial; -1 where not known).
  struct FileState {
    ListFile::Identity identity;
    bool marked = false;
    std::vector<qint64> offsets;
  };

  // `setAsideIfUnreadable` runs on the writer's thread before a whole write over a file this writer
  // did not leave: a file that cannot be read is moved aside, never written over.
  ReportBoxWriter(std::function<void()> wantsWhole, std::function<void(const QString &path)> setAsideIfUnreadable);
  ~ReportBoxWriter();
  ReportBoxWriter(const ReportBoxWriter &) = delete;
  ReportBoxWriter &operator=(const ReportBoxWriter &) = delete;

  // The box at `path` as just read; the changes after it go by it.
  void takeRead(const QString &path, FileState state);
  // New reports, oldest first, at the file's end; `aside` (a file that kept them meanwhile) goes
  // once the box holds them.
  void append(std::vector<Entry> oldestFirst, const QString &aside = QString());
  // A report changed (read): `after` has `before`'s serial.
  void change(Entry before, Entry after);
  void remove(std::vector<Entry> entries);
  // The whole box at `path`, newest first (each report with its serial).
  void writeWhole(const QString &path, std::deque<QELMessageDeliveryReport> newestFirst);

  // Whether a change handed over is not in the file yet.
  bool pending() const { return queued_.load() > 0; }
  void wait() { pool_.waitForDone(); }
  // Whether the whole box was asked for since the last call.
  bool takeWantsWhole() { return wantsWhole_.exchange(false); }
  // Changes written in place and whole writes made, since the start.
  qint64 writtenInPlace() const { return inPlace_.load(); }
  qint64 writtenWhole() const { return whole_.load(); }

  // Where the dictionaries of a box's file lie, by serial, for a read of `count` reports of
  // which the first `beforeMark` in the file stand newest first before the mark (the rest behind
  // it, oldest first). Empty when the file is not as read.
  static std::vector<qint64> offsetsOfRead(const QString &path, const ListFile::Identity &identity, qsizetype count,
                                           qsizetype beforeMark);

private:
  void run(std::function<void()> job);
  // Called on the writer's thread: the file takes no more changes in place until written whole.
  void broken();
  bool placesKnown(qint64 serial) const;

  QThreadPool pool_;
  std::function<void()> onWantsWhole_;
  std::function<void(const QString &)> setAsideIfUnreadable_;
  std::atomic<int> queued_{0};
  std::atomic<bool> wantsWhole_{false};
  std::atomic<qint64> inPlace_{0}, whole_{0};
  // The writer thread's own.
  QString path_;
  FileState file_;
  bool broken_ = false;
  QStringList asideAfterWrite_;
};
