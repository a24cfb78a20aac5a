/*
 * Maps box numbers and store positions to the plist files in the ModemList folder, and reads or
 * edits single records in the PC list's boxes. Edits go through ListFile. prepend() inserts one
 * record into the file's text. appendDraft(), removeAt() and markRead() each hand ListFile::update
 * a callback that edits the whole dictionary and returns false when it changed nothing. Records
 * are found by SmsMessageKey::placeIn from an index and an optional message key. A negative place
 * means the record is missing, and a nonzero key then marks it as gone.
 */
#include "MmSmsPcList.h"

#include "Bundle.h"
#include "ListFile.h"
#include "SmsMessageKey.h"
#include "SmsRecords.h"
#include "SmsStore.h"

#include <QDir>

namespace MmSmsPcList {

namespace {
// Wraps an ASCII key name as a QString for the dictionary lookups below.
QString key(const char *name) {
  return QLatin1String(name);
}
} // namespace

QString folder() {
  // The same folder the simulated modem writes to.
  return SmsStore::modemListDir();
}

QString path() {
  return SmsStore::listFile(QStringLiteral("SmsList_PC.plist"));
}

// Unlike path(), this falls back to the bundle's shipped ModemList folder when folder() gives
// none.
QString settingsFile() {
  const QString dir = folder();
  return QDir(dir.isEmpty() ? Bundle::mainBundle().resourcePath() + QStringLiteral("/ModemList") : dir)
      .filePath(QStringLiteral("settings.plist"));
}

// Only the SIM (1) and the device (4) have files here. The PC (0) and any other position give an
// empty path.
QString storeFile(int position) {
  if (position == 1)
    return SmsStore::listFile(QStringLiteral("SmsList_Sim.plist"));
  if (position == 4)
    return SmsStore::listFile(QStringLiteral("SmsList_ME.plist"));
  return {};
}

QString boxName(int box) {
  static const char *const names[] = {"InBox",      "OutBox",       "DraftBox",    "DELIVERY_REPORTBOX",
                                      "DeletedBox", "ImportantBox", "BroadCastBox"};
  // Numbers 0 to 6 index the seven names. For example, -1 or 7 yield an empty string, which
  // prepend() and removeAt() treat as failure.
  return box >= 0 && box < 7 ? QLatin1String(names[box]) : QString();
}

bool prepend(int box, const QVariantMap &record, bool *locked, int lockTimeoutMs) {
  const QString name = boxName(box);
  // Starts as Parsed so that when no write is tried (unknown box), `locked` reports false.
  ListFile::PrependWay way = ListFile::PrependWay::Parsed;
  // One record into a list that may hold 100,000: put into its text, not parsed and rewritten.
  const bool written = !name.isEmpty() && ListFile::prepend(path(), name, record, lockTimeoutMs, &way);
  if (locked)
    *locked = way == ListFile::PrependWay::Locked;
  return written;
}

bool appendDraft(const QVariantMap &record) {
  return ListFile::update(path(), [&](QVariantMap &dict) {
    QVariantList drafts = dict.value(key("DraftBox")).toList();
    drafts.append(record);
    dict.insert(key("DraftBox"), drafts);
    return true;
  });
}

bool removeAt(int box, int index, quint64 messageKey, bool *gone) {
  const QString name = boxName(box);
  // `gone` is cleared first. It is set only when no place is found and a nonzero key was given.
  // With key 0, a missing index just returns false.
  if (gone)
    *gone = false;
  if (name.isEmpty() || index < 0)
    return false;
  bool done = false;
  ListFile::update(path(), [&](QVariantMap &dict) {
    QVariantList list = dict.value(name).toList();
    const int at = SmsMessageKey::placeIn(list, index, messageKey);
    if (at < 0) {
      if (gone)
        *gone = messageKey != 0;
      return false;
    }
    list.removeAt(at);
    dict.insert(name, list);
    // `done` is set only once the record was found and taken out of the list. The function returns
    // it rather than update's result.
    done = true;
    return true;
  });
  return done;
}

QVariantMap recordAt(int box, int index, quint64 messageKey, bool *gone) {
  const QString name = boxName(box);
  if (gone)
    *gone = false;
  if (name.isEmpty() || index < 0)
    return {};
  // The read takes no part in the update lock. The dictionary starts empty, so a list with no such
  // box gives an empty list and a negative place.
  QVariantMap dict;
  ListFile::read(path(), &dict);
  const QVariantList list = dict.value(name).toList();
  const int at = SmsMessageKey::placeIn(list, index, messageKey);
  if (at < 0 && gone)
    *gone = messageKey != 0;
  // QList::value gives a default QVariant for a negative or out-of-range place, so a missing
  // record comes back as an empty map.
  return list.value(at).toMap();
}

bool markRead(int index, quint64 messageKey) {
  if (index < 0)
    return false;
  bool found = false;
  ListFile::update(path(), [&](QVariantMap &dict) {
    QVariantList inBox = dict.value(key("InBox")).toList();
    const int at = SmsMessageKey::placeIn(inBox, index, messageKey);
    if (at < 0)
      return false;
    // `found` is set before setRead(). A record that setRead() reports unchanged still counts as
    // found, but the callback's false leaves the file unwritten.
    found = true;
    QVariantMap record = inBox.at(at).toMap();
    if (!SmsRecords::setRead(record))
      return false;
    inBox[at] = record;
    dict.insert(key("InBox"), inBox);
    return true;
  });
  return found;
}

} // namespace MmSmsPcList
