#include "PBPcRecordFile.h"

#include "ListFileInternal.h"
#include "PBPcFile.h"
#include "Plist.h"
#include "SafeFile.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <algorithm>

namespace {

using Spans = QList<QPair<qsizetype, QByteArray>>;

// How the file's writer (Plist::writeFile) lays out the root array of groups: each group one tab
// in, each record two, every tag on a line of its own. Text never holds a bare '<', so these are
// tags wherever they are found.
const QByteArray kRootOpen = QByteArrayLiteral("<array>\n");
const QByteArray kRootClose = QByteArrayLiteral("</array>\n</plist>\n");
const QByteArray kGroupOpen = QByteArrayLiteral("\t<array>\n");
const QByteArray kGroupClose = QByteArrayLiteral("\t</array>\n");
const QByteArray kRecordOpen = QByteArrayLiteral("\t\t<dict>\n");
const QByteArray kRecordEnd = QByteArrayLiteral("\n\t\t</dict>\n");
const QByteArray kEmptyRecord = QByteArrayLiteral("\t\t<dict/>\n");

// A file of one group holding `record` alone. The inner list is made a QVariant by hand: written as
// QVariantList{QVariantList{record}}, one compiler nests it and another takes the braces for a copy
// of the inner list (a single element of the list's own type), which drops a level.
QVariantList inGroup(const QVariant &record) {
  return QVariantList{QVariant(QVariantList{record})};
}

// The text before the root array, as the writer leaves it.
const QByteArray &head() {
  static const QByteArray text = [] {
    const QByteArray doc = Plist::toXml(inGroup(QVariantMap{{QStringLiteral("a"), 1}}));
    const qsizetype at = doc.indexOf(kRootOpen);
    return at > 0 ? doc.left(at) : QByteArray();
  }();
  return text;
}

// A file smaller than this is never written whole for its blanks alone.
constexpr qint64 kCompactFrom = 1024 * 1024;

QMutex g_hookLock;
PBPcRecordFile::BeforeSpans g_beforeSpans;

// Blank room left at a group's end whenever the file is copied for a new contact: later ones go
// into it where the file lies.
// It starts with a line break, which tells it from a contact blanked: the contacts after it were
// put in at the group's end, whatever their names.
QByteArray room(qint64 fileSize) {
  return '\n' + QByteArray(std::max<qint64>(16 * 1024, fileSize / 32), ' ');
}

// A group added takes room for a few contacts with it: the first ones put into it right after
// are written where it lies too.
constexpr qsizetype kNewGroupRoom = 2048;

const void *identityOf(const QVariant &v) {
  if (v.typeId() != QMetaType::QVariantMap)
    return nullptr;
  const QVariantMap &m = *static_cast<const QVariantMap *>(v.constData());
  // The first entry's place: the same for every copy of one map, another for any map made anew.
  return m.isEmpty() ? nullptr : static_cast<const void *>(&m.constBegin().value());
}

// The contact's name as its text holds it (empty when it has none).
QByteArrayView nameIn(const QByteArray &text) {
  static const QByteArray key = QByteArrayLiteral("<key>username</key>");
  const qsizetype at = text.indexOf(key);
  if (at < 0)
    return {};
  const qsizetype end = text.indexOf('\n', text.indexOf('\n', at) + 1);
  return QByteArrayView(text).sliced(at, (end < 0 ? text.size() : end) - at);
}

} // namespace

void PBPcRecordFile::setBeforeSpansForTesting(BeforeSpans hook) {
  QMutexLocker locker(&g_hookLock);
  g_beforeSpans = std::move(hook);
}

QByteArray PBPcRecordFile::recordText(const QVariant &record) {
  if (record.typeId() != QMetaType::QVariantMap)
    return {};
  const QByteArray doc = Plist::toXml(inGroup(record));
  const QByteArray open = head() + kRootOpen + kGroupOpen;
  const QByteArray close = kGroupClose + kRootClose;
  if (head().isEmpty() || !doc.startsWith(open) || !doc.endsWith(close))
    return {};
  const QByteArray text = doc.mid(open.size(), doc.size() - open.size() - close.size());
  const bool laidOut = text == kEmptyRecord || (text.startsWith(kRecordOpen) && text.endsWith(kRecordEnd) &&
                                                text.indexOf(kRecordEnd) == text.size() - kRecordEnd.size());
  return laidOut ? text : QByteArray();
}

ListFile::Identity PBPcRecordFile::settle(const QString &path) {
  if (!path.isEmpty())
    ListFile::settle(path);
  return ListFile::identityOf(path);
}

void PBPcRecordFile::rebase(const QVariantList &groups, const ListFile::Identity &file) {
  based_ = true;
  base_ = groups;
  known_ = file;
  laidOut_ = false;
  layout_ = {};
}

void PBPcRecordFile::forget() {
  based_ = false;
  base_.clear();
  laidOut_ = false;
  layout_ = {};
}

bool PBPcRecordFile::scan(const QByteArray &text, const ListFile::Identity &file, Layout *out) {
  out->file = file;
  out->groups.clear();
  out->blank = 0;
  out->rootRoomAt = out->rootRoomEnd = out->rootCloseAt = -1;
  if (head().isEmpty() || !text.startsWith(head() + kRootOpen))
    return false;
  qsizetype at = head().size() + kRootOpen.size();
  const auto skipBlanks = [&] {
    while (at < text.size() && (text.at(at) == ' ' || text.at(at) == '\n'))
      ++at;
  };
  const auto startsHere = [&](const QByteArray &tag) {
    return QByteArrayView(text).sliced(at).startsWith(QByteArrayView(tag));
  };
  for (;;) {
    const qsizetype rootBlanks = at;
    skipBlanks();
    out->blank += at - rootBlanks;
    // As a group's room: blanks from a line break on, groups added after it.
    if (const qsizetype lineBreak = text.lastIndexOf('\n', at - 1); lineBreak >= rootBlanks) {
      out->rootRoomAt = lineBreak + 1;
      out->rootRoomEnd = at;
    }
    if (startsHere(kRootClose)) {
      out->rootCloseAt = at;
      if (out->rootRoomEnd < 0)
        out->rootRoomAt = out->rootRoomEnd = at;
      return at + kRootClose.size() == text.size();
    }
    if (!startsHere(kGroupOpen))
      return false;
    Group group;
    group.openAt = at;
    at += kGroupOpen.size();
    for (;;) {
      const qsizetype blanks = at;
      skipBlanks();
      out->blank += at - blanks;
      // The room this writer leaves begins with a line break; a contact blanked holds none.
      const qsizetype lineBreak = text.lastIndexOf('\n', at - 1);
      if (lineBreak >= blanks && !group.header.isEmpty()) {
        group.roomAt = lineBreak + 1;
        group.roomEnd = at;
        group.after = 0;
      }
      if (startsHere(kGroupClose)) {
        if (group.header.isEmpty())
          return false;
        group.closeAt = at;
        if (group.roomEnd < 0)
          group.roomAt = group.roomEnd = at;
        at += kGroupClose.size();
        group.endAt = at;
        break;
      }
      qsizetype end = -1;
      if (startsHere(kEmptyRecord)) {
        end = at + kEmptyRecord.size();
      } else if (startsHere(kRecordOpen)) {
        const qsizetype close = text.indexOf(kRecordEnd, at + kRecordOpen.size() - 1);
        if (close < 0)
          return false;
        end = close + kRecordEnd.size();
      } else {
        return false;
      }
      const QByteArrayView record = QByteArrayView(text).sliced(at, end - at);
      if (group.header.isEmpty()) {
        group.header = record.toByteArray();
      } else {
        group.records.insert(ListFileInternal::fnv1a(record), {qint64(at), qint64(end - at)});
        ++group.after;
      }
      at = end;
    }
    out->groups.append(std::move(group));
  }
}

QList<int> PBPcRecordFile::putInAtEnd(const QByteArray &text) {
  Layout layout;
  if (!scan(text, {}, &layout))
    return {};
  QList<int> counts;
  for (const Group &group : std::as_const(layout.groups))
    counts.append(group.roomEnd < group.closeAt || group.roomAt < group.roomEnd ? group.after : 0);
  return counts;
}

bool PBPcRecordFile::diff(const QVariantList &base, const QVariantList &now, QList<Delta> *out) {
  out->clear();
  if (base.size() != now.size())
    return false;
  QHash<QByteArray, qsizetype> baseByHeader;
  for (qsizetype g = 0; g < base.size(); ++g)
    baseByHeader.insert(recordText(base.at(g).toList().value(0)), g);
  if (baseByHeader.size() != base.size() || baseByHeader.contains(QByteArray()))
    return false;
  for (const QVariant &groupNow : now) {
    const QVariantList n = groupNow.toList();
    const QByteArray header = recordText(n.value(0));
    const auto found = baseByHeader.constFind(header);
    if (header.isEmpty() || found == baseByHeader.cend())
      return false;
    const QVariantList o = base.at(*found).toList();
    if (o.isSharedWith(n))
      continue;
    // The same records at both ends (most changes are one record, or a few of one group).
    qsizetype from = 1, oEnd = o.size(), nEnd = n.size();
    const auto same = [](const QVariant &a, const QVariant &b) {
      const void *id = identityOf(a);
      return id != nullptr && id == identityOf(b);
    };
    while (from < oEnd && from < nEnd && same(o.at(from), n.at(from)))
      ++from;
    while (oEnd > from && nEnd > from && same(o.at(oEnd - 1), n.at(nEnd - 1))) {
      --oEnd;
      --nEnd;
    }
    // Between them: the records of one side that the other does not hold (a record moved by the
    // sort is in both).
    QHash<const void *, int> left;
    for (qsizetype i = from; i < oEnd; ++i)
      if (const void *id = identityOf(o.at(i)))
        ++left[id];
    Delta delta;
    delta.header = header;
    QList<QVariant> added;
    for (qsizetype i = from; i < nEnd; ++i) {
      const void *id = identityOf(n.at(i));
      auto it = id ? left.find(id) : left.end();
      if (it != left.end() && *it > 0)
        --*it;
      else
        added.append(n.at(i));
    }
    for (qsizetype i = from; i < oEnd; ++i) {
      const void *id = identityOf(o.at(i));
      auto it = id ? left.find(id) : left.end();
      if (it != left.end() && *it > 0) {
        --*it;
        delta.removed.append(recordText(o.at(i)));
      } else if (!id) {
        delta.removed.append(recordText(o.at(i)));
      }
    }
    // A record made anew with the text it had (taken out and put back) is no change.
    QHash<QByteArray, int> removedTexts;
    for (const QByteArray &t : std::as_const(delta.removed))
      ++removedTexts[t];
    for (const QVariant &v : std::as_const(added)) {
      const QByteArray t = recordText(v);
      if (t.isEmpty())
        return false;
      auto it = removedTexts.find(t);
      if (it != removedTexts.end() && *it > 0) {
        --*it;
        delta.removed.removeOne(t);
      } else {
        delta.added.append(t);
      }
    }
    if (delta.removed.contains(QByteArray()))
      return false;
    if (!delta.removed.isEmpty() || !delta.added.isEmpty())
      out->append(std::move(delta));
  }
  return true;
}

bool PBPcRecordFile::diffWithGroups(const QVariantList &base, const QVariantList &now, QList<Delta> *out,
                                    GroupDelta *groups) {
  *groups = {};
  const auto headersOf = [](const QVariantList &list, QHash<QByteArray, qsizetype> *by) {
    for (qsizetype g = 0; g < list.size(); ++g)
      by->insert(recordText(list.at(g).toList().value(0)), g);
    return by->size() == list.size() && !by->contains(QByteArray());
  };
  QHash<QByteArray, qsizetype> baseBy, nowBy;
  if (!headersOf(base, &baseBy) || !headersOf(now, &nowBy))
    return false;
  QVariantList baseKept, nowKept;
  for (qsizetype g = 0; g < base.size(); ++g) {
    const QByteArray header = recordText(base.at(g).toList().value(0));
    if (nowBy.contains(header))
      baseKept.append(base.at(g));
    else
      groups->removed.append(header);
  }
  for (qsizetype g = 0; g < now.size(); ++g) {
    const QVariantList group = now.at(g).toList();
    const QByteArray header = recordText(group.value(0));
    if (baseBy.contains(header)) {
      nowKept.append(now.at(g));
      continue;
    }
    // Laid out as a whole write lays it out, with room of its own before its close tag.
    QByteArray text = kGroupOpen + header;
    for (qsizetype i = 1; i < group.size(); ++i) {
      const QByteArray record = recordText(group.at(i));
      if (record.isEmpty())
        return false;
      text += record;
    }
    text += '\n' + QByteArray(kNewGroupRoom, ' ') + kGroupClose;
    groups->added.append({header, text});
  }
  if (groups->isEmpty())
    return diff(base, now, out);
  return diff(baseKept, nowKept, out);
}

bool PBPcRecordFile::planGroups(const GroupDelta &delta, int fd, bool other, GroupPlan *plan) const {
  *plan = {};
  QSet<QByteArray> removed;
  for (const QByteArray &header : delta.removed) {
    removed.insert(header);
    qsizetype g = 0;
    while (g < layout_.groups.size() && layout_.groups.at(g).header != header)
      ++g;
    if (g == layout_.groups.size()) {
      if (other)
        continue; // the other writer took it out too
      return false;
    }
    const Group &group = layout_.groups.at(g);
    // The layout is the file's as scanned or written: its open tag and header are still there.
    const QByteArray head = kGroupOpen + header;
    QByteArray there;
    if (!SafeFile::readAt(fd, group.openAt, head.size(), &there) || there != head)
      return false;
    plan->spans.append({qsizetype(group.openAt), QByteArray(qsizetype(group.endAt - group.openAt), ' ')});
    plan->removed.append(int(g));
    plan->blankGrows += group.endAt - group.openAt;
    ++plan->groups;
  }
  for (const auto &group : delta.added) {
    const QByteArray &header = group.first, &text = group.second;
    const bool there =
        std::any_of(layout_.groups.cbegin(), layout_.groups.cend(), [&](const Group &g) { return g.header == header; });
    if (there && !removed.contains(header)) {
      if (other)
        continue; // the other writer put it in too: its own stays
      return false;
    }
    plan->added += text;
    ++plan->groups;
  }
  if (plan->added.isEmpty())
    return true;
  if (plan->added.size() <= layout_.rootRoomEnd - layout_.rootRoomAt) {
    plan->addedAt = layout_.rootRoomEnd - plan->added.size();
    plan->spans.append({qsizetype(plan->addedAt), plan->added});
    plan->blankGrows -= plan->added.size();
  } else {
    plan->insert = std::exchange(plan->added, {});
  }
  return true;
}

void PBPcRecordFile::applyGroupPlan(const GroupPlan &plan) {
  if (plan.addedAt >= 0) {
    // The groups put in, laid out as a file of them alone would be, moved to where they lie.
    Layout added;
    const QByteArray doc = head() + kRootOpen + plan.added + kRootClose;
    if (scan(doc, {}, &added)) {
      const qint64 shift = plan.addedAt - (head().size() + kRootOpen.size());
      for (Group &group : added.groups) {
        for (qint64 *at : {&group.roomAt, &group.roomEnd, &group.closeAt, &group.openAt, &group.endAt})
          *at += shift;
        for (auto it = group.records.begin(); it != group.records.end(); ++it)
          it->first += shift;
        layout_.groups.append(std::move(group));
      }
      layout_.rootRoomEnd = plan.addedAt;
      layout_.blank += added.blank;
    } else {
      laidOut_ = false;
    }
  }
  QList<int> removed = plan.removed;
  std::sort(removed.begin(), removed.end(), std::greater<>());
  for (int g : std::as_const(removed))
    layout_.groups.removeAt(g);
}

PBPcRecordFile::Outcome PBPcRecordFile::whole(const QString &path, const QVariantList &groups, int lockFd) {
  Outcome o;
  if (!PBPcFile::write(path, groups)) {
    o.way = Way::Refused;
    return o;
  }
  ListFileInternal::recordPlainWrite(lockFd, path);
  rebase(groups, ListFile::identityOf(path));
  o.written = true;
  o.way = Way::Whole;
  return o;
}

PBPcRecordFile::Outcome PBPcRecordFile::write(const QString &path, const QVariantList &groups) {
  Outcome o;
  o.way = Way::Refused;
  if (path.isEmpty() || !ListFileInternal::mayWrite(path))
    return o;
  ListFileInternal::FileLock lock(path, 5000);
  if (!lock.locked()) {
    qWarning().noquote() << "phonebook" << path << "not written:" << lock.whyNot();
    return o;
  }
  // A writer cut short (killed, the power gone) left its bytes named: they are written first.
  ListFileInternal::settleWords(path, lock.fd());
  const ListFile::Identity now = ListFile::identityOf(path);
  QList<Delta> deltas;
  GroupDelta groupDelta;
  if (!based_ || now.size < 0 || PBPcFile::isKept(path) || !diffWithGroups(base_, groups, &deltas, &groupDelta))
    return whole(path, groups, lock.fd());
  const bool other = !(now == known_);
  if (deltas.isEmpty() && groupDelta.isEmpty() && !other) {
    base_ = groups;
    o.written = true;
    o.way = Way::Nothing;
    return o;
  }
  QByteArray bytes;
  if (!laidOut_ || !(layout_.file == now)) {
    laidOut_ = false;
    if (SafeFile::readRegular(path, &bytes, SafeFile::kListMaxReadBytes) != SafeFile::ReadResult::Read ||
        !scan(bytes, now, &layout_)) {
      if (other) {
        // Another writer's file in a shape of its own: read again, not written over.
        qWarning().noquote() << "phonebook" << path << "was changed by another writer; it is read again";
        forget();
        o.otherWriter = true;
        return o;
      }
      return whole(path, groups, lock.fd());
    }
    laidOut_ = true;
  }
  // A file mostly blanks (years of deletes and renames) is written whole once, beside the window
  // as every write: it reads as fast as a fresh one again.
  if (!other && layout_.file.size > kCompactFrom && layout_.blank > layout_.file.size / 2) {
    qInfo().noquote() << "phonebook" << path << "is more blank than contacts; written whole";
    return whole(path, groups, lock.fd());
  }
  if (other)
    qInfo().noquote() << "phonebook" << path << "was changed by another writer; the changes go into it as it is";
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return whole(path, groups, lock.fd());
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  // Where each change goes.
  Spans spans;
  struct Insert {
    int group;
    QByteArray text;
  };
  QList<Insert> inserts;
  struct Taken {
    int group;
    quint64 sum;
    QPair<qint64, qint64> place;
    QByteArray text;
  };
  QList<Taken> blanked;                             // records taken out of the layout
  QList<QPair<int, QPair<qint64, QByteArray>>> put; // records that go in: group, offset, text
  int contacts = 0;
  qint64 blankGrows = 0;
  // The layout is taken as right again only once the bytes are in as it says.
  laidOut_ = false;
  for (const Delta &delta : std::as_const(deltas)) {
    int g = 0;
    while (g < layout_.groups.size() && layout_.groups.at(g).header != delta.header)
      ++g;
    if (g == layout_.groups.size()) {
      if (other)
        continue; // the other writer took the group out
      return whole(path, groups, lock.fd());
    }
    Group &group = layout_.groups[g];
    QList<Taken> places;
    QSet<qint64> used;
    for (const QByteArray &text : delta.removed) {
      const quint64 sum = ListFileInternal::fnv1a(text);
      bool found = false;
      for (auto it = group.records.constFind(sum); it != group.records.cend() && it.key() == sum; ++it) {
        QByteArray there;
        if (it->second != text.size() || used.contains(it->first) ||
            !SafeFile::readAt(fd, it->first, text.size(), &there) || there != text)
          continue;
        used.insert(it->first);
        places.append({g, sum, *it, text});
        found = true;
        break;
      }
      if (!found && !other)
        return whole(path, groups, lock.fd());
    }
    QByteArray adds;
    for (const QByteArray &text : delta.added) {
      ++contacts;
      // A contact changed in a way that keeps its length and its name takes its old place; one
      // renamed goes to its group's end like a new one, which a read puts where its name sorts.
      const auto same = std::find_if(places.begin(), places.end(), [&](const Taken &t) {
        return t.place.second == text.size() && nameIn(t.text) == nameIn(text);
      });
      if (same != places.end()) {
        spans.append({qsizetype(same->place.first), text});
        blanked.append(*same);
        put.append({g, {same->place.first, text}});
        places.erase(same);
        continue;
      }
      adds += text;
    }
    for (const Taken &t : std::as_const(places)) {
      ++contacts;
      spans.append({qsizetype(t.place.first), QByteArray(qsizetype(t.place.second), ' ')});
      blanked.append(t);
      blankGrows += t.place.second;
    }
    if (adds.isEmpty())
      continue;
    if (adds.size() <= group.roomEnd - group.roomAt) {
      // Into the room's end, each record after the one before: the room stays in front of them.
      const qint64 at = group.roomEnd - adds.size();
      spans.append({qsizetype(at), adds});
      // Where each record put in begins, in their order.
      for (qsizetype offset = 0; offset < adds.size();) {
        const qsizetype end = QByteArrayView(adds).sliced(offset).startsWith(QByteArrayView(kEmptyRecord))
                                  ? offset + kEmptyRecord.size()
                                  : adds.indexOf(kRecordEnd, offset) + kRecordEnd.size();
        put.append({g, {at + offset, adds.mid(offset, end - offset)}});
        offset = end;
      }
      group.roomEnd -= adds.size();
      blankGrows -= adds.size();
    } else {
      inserts.append({g, adds});
    }
  }

  GroupPlan groupPlan;
  if (!planGroups(groupDelta, fd, other, &groupPlan))
    return whole(path, groups, lock.fd());
  spans += groupPlan.spans;
  blankGrows += groupPlan.blankGrows;
  if (!groupPlan.insert.isEmpty())
    inserts.append({-1, groupPlan.insert});

  if (spans.isEmpty() && inserts.isEmpty()) {
    base_ = groups;
    known_ = now;
    o.written = true;
    o.way = Way::Nothing;
    o.otherWriter = other;
    laidOut_ = !other;
    return o;
  }

  if (inserts.isEmpty()) {
    const QByteArray word = ListFileInternal::spansLine(path, now, spans);
    if (!word.isEmpty()) {
      // A medium that refuses writes (read-only, full), as tests make it: nothing is touched.
      if (const int fault = SafeFile::injectedWriteFault(word.size())) {
        qWarning() << "phonebook: a change could not be written:" << std::strerror(fault);
        return o;
      }
      if (::pwrite(lock.fd(), word.constData(), size_t(word.size()), 0) != word.size() ||
          ::ftruncate(lock.fd(), word.size()) != 0 || ::fdatasync(lock.fd()) != 0) {
        ListFileInternal::clearRecord(lock.fd());
        qWarning() << "phonebook: a change could not be written:" << std::strerror(errno);
        return o;
      }
      {
        QMutexLocker locker(&g_hookLock);
        if (g_beforeSpans)
          g_beforeSpans(fd, spans);
      }
      if (!ListFileInternal::writeSpansInPlace(fd, spans, now.mtimeNs)) {
        // The word stays: the next writer or reader under the lock writes the bytes again.
        return o;
      }
      ListFileInternal::recordPlainWrite(lock.fd(), path);
      // The layout follows the bytes written.
      for (const Taken &t : std::as_const(blanked)) {
        Group &group = layout_.groups[t.group];
        for (auto it = group.records.find(t.sum); it != group.records.end() && it.key() == t.sum; ++it) {
          if (it.value() == t.place) {
            group.records.erase(it);
            break;
          }
        }
      }
      for (const auto &p : std::as_const(put))
        layout_.groups[p.first].records.insert(ListFileInternal::fnv1a(p.second.second),
                                               {p.second.first, qint64(p.second.second.size())});
      layout_.file = ListFile::identityOf(path);
      layout_.blank += blankGrows;
      laidOut_ = true;
      applyGroupPlan(groupPlan);
      known_ = layout_.file;
      base_ = groups;
      o.written = true;
      o.way = Way::InPlace;
      o.otherWriter = other;
      o.contactsWritten = contacts;
      o.groupsWritten = groupPlan.groups;
      return o;
    }
  }

  // Room must be made: the file is written anew in one step (a kill leaves the old one or the
  // new), the new contacts and fresh room at their group's end.
  bool copied = false;
  if (spans.isEmpty() && inserts.size() == 1) {
    const QByteArray text = room(now.size) + inserts.first().text;
    copied = SafeFile::spliceAtomically(path, fd, closeOf(inserts.first().group), 0, text);
  } else {
    if (bytes.isEmpty() &&
        SafeFile::readRegular(path, &bytes, SafeFile::kListMaxReadBytes) != SafeFile::ReadResult::Read)
      return o;
    for (const auto &[at, text] : std::as_const(spans))
      bytes.replace(at, text.size(), text);
    std::sort(inserts.begin(), inserts.end(),
              [this](const Insert &a, const Insert &b) { return closeOf(a.group) > closeOf(b.group); });
    for (const Insert &insert : std::as_const(inserts))
      bytes.insert(closeOf(insert.group), room(now.size) + insert.text);
    copied = SafeFile::writeAtomically(path, bytes);
  }
  laidOut_ = false;
  layout_ = {};
  if (!copied)
    return o;
  ListFileInternal::recordPlainWrite(lock.fd(), path);
  known_ = ListFile::identityOf(path);
  base_ = groups;
  o.written = true;
  o.way = Way::Copied;
  o.otherWriter = other;
  o.contactsWritten = contacts;
  o.groupsWritten = groupPlan.groups;
  return o;
}
