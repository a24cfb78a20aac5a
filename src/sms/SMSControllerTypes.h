#pragma once

// SMSController's own types (the controller names each as it did: SMSController::SearchIndex...):
// its context menu's items, what it keeps of its table's browsing (a large selection being read,
// the sort shown and what it was made from, what the rows are, the search index and its finds), a
// PC record waiting for its write, a draft save, a read of the reports box and what else it holds
// of that box, and a delete or copy chain.
#include "HeldRead.h"
#include "QELMessageModel.h"
#include "ReportBoxWriter.h"
#include "SmsArrivalRecords.h"
#include "SmsDraftRequest.h"
#include "SmsRecipients.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <deque>
#include <memory>
#include <vector>

// A large selection of the shared PC InBox being read: its rows as they were numbered when it
// was made, the service's shift and load then (an arrival moves the rows down; a new load ends
// the reading, as the selection is gone with it).
struct SmsPendingReads {
  QList<int> rows;
  qsizetype next = 0;
  int shift = 0;
  quint64 generation = 0;
  bool scheduled = false;
  bool waitsForBuild = false; // for a search index build to let go of the box
  QVariantList changed;
  QElapsedTimer refreshed;
  // Rows of the sorted box (not of the store's order): read while it shows as many rows.
  bool sorted = false;
  qsizetype rowsShown = 0;
  bool ready = false;
};

// The sort the table shows: its box stays in that order through every load (an arrival, a
// report, a delete, the device's coming and going), until another box is chosen.
struct SmsShownSort {
  QString column;
  bool ascending = true;
  int position = -1;
  int box = -1;
};

// What the sorted list was made from: its store's list, told by its size and a few records'
// places and identities (held alive by the sorted list). A load that is that list with new
// records in front puts them into the order (a few comparisons each), the rest as it was; any
// other change sorts the list again. `inserted`: where the last ones went, in the sorted list
// that was `shownBefore`, for the table to take as inserted rows.
struct SmsKeptOrder {
  qsizetype size = -1;
  QList<QPair<qsizetype, const void *>> looks;
  QVariantList shownBefore;
  QList<qsizetype> inserted;
};

// What the table's rows are: position, box and search words when they were filled.
struct SmsTableShows {
  int position = -1;
  int box = -1;
  QString search;
  bool operator==(const SmsTableShows &) const = default;
};

struct SmsSearchIndex {
  SmsSearchIndex() = default;
  SmsSearchIndex(const SmsSearchIndex &) = default;
  SmsSearchIndex(SmsSearchIndex &&) noexcept = default;
  SmsSearchIndex &operator=(const SmsSearchIndex &) = default;
  SmsSearchIndex &operator=(SmsSearchIndex &&other) noexcept;
  ~SmsSearchIndex();
  int box = -1;
  quint64 generation = 0;
  QString text;               // each record's fields, then kEnd
  QList<qsizetype> starts;    // where each record's fields begin, oldest record first
  QList<int> numberAt;        // each record's number in `numbers`; -1 for a flat record
  QStringList numbers;        // each number once
  QHash<QString, int> number; // the place of each in `numbers`
  qsizetype size0 = 0;        // the box's size and shift when the index was begun
  int shift0 = 0;
};

// Which records of an index hold a key (oldest first), found in the index's text: beside the
// main thread for a large box (a million records take about a second), kept for the index
// and key it was found for, so the table filled again when it comes takes it at once.
struct SmsSearchHits {
  QString key;
  int box = -1;
  quint64 generation = 0, epoch = 0;
  qsizetype records = -1;
  QList<bool> hit;
  // The sorted list's stamp whose rows were last made of these hits beside the window (0: none):
  // they are not made there again for it when they did not hold.
  quint64 rowsOrder = 0;
  // Whether `hit` holds the records whose number's name has the key, and of which contacts.
  bool namesIn = false;
  quint64 names = 0;
  bool holds(const QString &k, int b, quint64 g, quint64 e, qsizetype n) const {
    return records == n && box == b && generation == g && epoch == e && key == k;
  }
};

// The rows a search of a PC box found, in the box's order as held or in the order the box is
// sorted in (`order`, the sorted list's stamp; 0 for the box as held): shown again, not made
// again, while the key, the hits they were made of, the box and its order are the same. `whole`:
// every row of the sorted list was found (it is shown itself, `rows` empty).
struct SmsSearchFound {
  QString key;
  int box = -1;
  quint64 generation = 0, epoch = 0, changes = 0;
  QList<bool> hit;
  QVariantList rows;
  quint64 order = 0;
  bool whole = false;
};
// Many rows whose last share this is (a search's finds) are freed beside the main thread: each
// row's record is counted down, which for a million took the window as long as making them.
void letGoOfRowsBeside(QVariantList &&rows);

enum SmsMenuItem {
  NewItem,
  EditItem,
  SendItem,
  ReplyItem,
  ForwardItem,
  MoveItem,
  SavePcItem,
  SaveSimItem,
  DeleteItem,
  ImportantItem,
  MenuItemCount
};

struct SmsPendingPcWrite {
  int box;
  QVariantMap record;
  bool atFront;
};

// A draft save: the request, the draft it replaces, and the editor that asked for it, if
// any (the editor closes once its draft is stored). `editorRun` counts the editor's closes, so
// an answer never acts on a message opened after the one that was saved.
struct SmsDraftSave {
  SmsDraftRequest request;
  SmsDraftKey old;
  bool fromEditor = false;
  int editorRun = 0;
  // The user discarded the editor's message while this save was on its way: a refusal is not
  // kept, and a copy the modem stored anyway is deleted.
  bool discarded = false;
  // A kept draft handed to the modem again by itself.
  bool retried = false;
};

// The reports box as a read beside the window found it.
struct SmsReportBoxRead {
  std::deque<QELMessageDeliveryReport> reports;
  // The file read, when it kept its identity through the read (size -1: not known), whether
  // reports were put at its end behind the mark, and where each report lies in it.
  ReportBoxWriter::FileState file;
};

// What the controller holds of the reports box beside the reports themselves: its writer, the
// rows the table shows, the reports that wait for the box's read or for its file, and the read.
struct SmsReportBoxHeld {
  // The box's writes, beside the window; reports are numbered from the oldest on for it.
  std::unique_ptr<ReportBoxWriter> writer;
  qint64 nextSerial = 0;
  // Reports that came while the box was being read, newest first: shown at once, written once
  // the read is in.
  std::vector<QELMessageDeliveryReport> heldWhileRead;
  // The rows of deliveryReportArray as the table shows them, once made (rowsKept), kept while
  // another box is shown; each row's "index" counts from the oldest report, so a report put in
  // front moves none of them.
  QVariantList rows;
  bool rowsKept = false;
  qint64 rowsMade = 0;
  // A long box's rows are made beside the window (`rowsJob`), from the reports as they were at
  // `changes`, counted up at each change of the reports held; `rowsWanted`: the table shown waits
  // for them.
  std::shared_ptr<struct SmsReportRowsJob> rowsJob;
  quint64 changes = 0;
  bool rowsWanted = false;
  // Reports the box does not hold yet are kept beside it until it does ("<box>.arrived", written
  // whole at each, small): a run that ends before the box's read is in loses none, and the next
  // takes them in. These are an earlier run's, newest first, read once before the box is.
  std::vector<QELMessageDeliveryReport> aside;
  bool asideLoaded = false;
  HeldRead<SmsReportBoxRead> read;
};

// A run of delete or copy requests to the modem's stores, one message at a time.
struct SmsChainRun {
  enum Kind { NoChain, DeleteChain, SaveChain };
  Kind chain = NoChain;
  QByteArray outstandingRequest;
  int deleteRetries = 0;
  int failures = 0;
  // The wording key of what failed last in the run (a delete, a copy or a move).
  const char *failureKey = "Fail to delete SMS!";
  bool isMove = false;
  QVariantList deletes, saves, deletesAfterSave;
  // Records copied to the SIM by the running chain, to be found again and read.
  QVariantList copiedToSim;
  // Where the messages a move takes away are.
  int fromPosition = -1, fromBox = -1;
  // Where a save chain copies to, and how many of its copies landed and how many the modem
  // refused (the notice tells both when the modem's own store refused some).
  int toPosition = -1;
  int savesLanded = 0, savesRefused = 0;
  // Chosen messages no longer in their store when their copy was to go (another program deleted
  // them): nothing to copy, and said.
  int gone = 0;
};
