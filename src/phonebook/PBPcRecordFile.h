#pragma once

#include "ListFile.h"

#include <QByteArray>
#include <QList>
#include <QMultiHash>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <functional>

// phoneBook.plist changed a contact at a time. The writer knows the groups the file holds (as
// last read or written) and the file as it left it; a later list of groups is compared with
// them, and only the contacts that differ are written: a changed contact of the same length in
// place, a new one into blank room left at its group's end (the file copied by the kernel, with
// new room, when there is none left), a deleted one overwritten with blanks, which every reader
// skips. The bytes written in place are named in the list's lock file first (ListFile's word), so
// that a writer killed in the middle is finished by the next writer or reader under the lock:
// every contact is in the file once, never half. A group added goes whole (its header, its
// contacts and a little room of its own) into blank room left at the end of the list of groups,
// one taken out is overwritten with blanks, so a group renamed costs its own bytes twice; the
// room at the end is made as a group's (the file copied by the kernel) when there is none. A file
// this program did not lay out is written whole, as before.
// One object per file; used by one thread at a time.
class PBPcRecordFile {
public:
  enum class Way {
    Nothing, // no contact differs
    InPlace, // every change written where the file lies
    Copied,  // a new contact needed room: the file copied with it (its rest by the kernel)
    Whole,   // written whole
    Refused, // not written (the disk refused it, the lock not had, a file kept unread): the file is as it was
  };
  struct Outcome {
    bool written = false;
    Way way = Way::Nothing;
    // The file had been changed by another writer since it was read: the changes went into the
    // file as that writer left it, and the phonebook must read it again.
    bool otherWriter = false;
    int contactsWritten = 0; // changed, put in or blanked
    int groupsWritten = 0;   // groups put in or blanked whole
  };

  // Before a read of the file at `path`: the bytes a writer cut short (killed, the power gone)
  // named beside it are written first, so the file reads whole. Answers the file as it is then.
  static ListFile::Identity settle(const QString &path);

  // The groups the file at `path` holds, as read when it was `file`.
  void rebase(const QVariantList &groups, const ListFile::Identity &file);
  // Nothing known of the file: the next write is whole.
  void forget();
  bool knowsFile() const { return based_; }

  // Writes `groups` into the file: what differs from the groups last read or written.
  Outcome write(const QString &path, const QVariantList &groups);

  // Tests: called after the lock file named the bytes about to be written in place and before
  // any of them is written (a test kills the writer there, or writes part of them first).
  using BeforeSpans = std::function<void(int fd, const QList<QPair<qsizetype, QByteArray>> &spans)>;
  static void setBeforeSpansForTesting(BeforeSpans hook);

  // For each group of the file's text, how many contacts stand after its last run of blanks: those
  // put in since the file was last written whole, at the group's end whatever their names. Empty
  // when the text is not laid out as this writer lays it out.
  static QList<int> putInAtEnd(const QByteArray &text);

  // A record's text as the file holds it (a contact or a group's header), empty when the
  // record cannot be laid out so.
  static QByteArray recordText(const QVariant &record);

private:
  struct Group {
    QByteArray header;
    // The group's last run of blanks [roomAt, roomEnd): new contacts go into its end. Then the
    // contacts put in so (perhaps none) and the group's close tag at closeAt.
    qint64 roomAt = -1, roomEnd = -1, closeAt = -1;
    qint64 openAt = -1, endAt = -1;                     // the group's bytes, its open tag to past its close tag
    int after = 0;                                      // records after the room
    QMultiHash<quint64, QPair<qint64, qint64>> records; // text's sum -> (offset, length)
  };
  struct Layout {
    ListFile::Identity file;
    QList<Group> groups;
    qint64 blank = 0; // bytes of blanks among the contacts: the room and the contacts taken out
    // The last run of blanks among the groups that starts with a line break [rootRoomAt,
    // rootRoomEnd): groups added go into its end. Empty at the root's close tag when there is none.
    qint64 rootRoomAt = -1, rootRoomEnd = -1, rootCloseAt = -1;
  };
  struct Delta {
    QByteArray header;
    QList<QByteArray> removed, added;
  };
  static bool scan(const QByteArray &text, const ListFile::Identity &file, Layout *out);
  static bool diff(const QVariantList &base, const QVariantList &now, QList<Delta> *out);
  // Groups one side holds and the other does not (a renamed group is both).
  struct GroupDelta {
    QList<QByteArray> removed;                  // headers
    QList<QPair<QByteArray, QByteArray>> added; // header, the group's text laid out with its room
    bool isEmpty() const { return removed.isEmpty() && added.isEmpty(); }
  };
  // diff() over the groups both sides hold; the groups one side alone holds into *groups.
  static bool diffWithGroups(const QVariantList &base, const QVariantList &now, QList<Delta> *out, GroupDelta *groups);
  // Where the groups added and taken out go in the file as laid out.
  struct GroupPlan {
    QList<QPair<qsizetype, QByteArray>> spans; // in place: blanks over groups, groups into the room
    QByteArray insert;                         // groups that need the room made first
    QList<int> removed;                        // layout's groups blanked
    qint64 addedAt = -1;                       // where the groups put into the room begin
    QByteArray added;
    qint64 blankGrows = 0;
    int groups = 0;
  };
  bool planGroups(const GroupDelta &delta, int fd, bool other, GroupPlan *plan) const;
  // The layout follows a plan's bytes written in place.
  void applyGroupPlan(const GroupPlan &plan);
  qint64 closeOf(int group) const { return group < 0 ? layout_.rootCloseAt : layout_.groups.at(group).closeAt; }
  Outcome whole(const QString &path, const QVariantList &groups, int lockFd);

  bool based_ = false;
  QVariantList base_;
  ListFile::Identity known_;
  bool laidOut_ = false;
  Layout layout_;
};
