/*
 * Holds one process-wide table of wording keys and their texts, guarded by a read-write lock so
 * that many lookups can run at once while a load waits for them. Word_Globe_Init reads a token
 * list and swaps its entries into the table under the write lock, together with the path, the
 * reader's error counts and a locale taken from the list's folder name. Lookups and the WordGlobe
 * accessors take the read lock only. A separate set, with its own mutex, collects keys that
 * lookups miss, but only while recording is switched on.
 */
#include "WordGlobe.h"

#include "LanguageTables.h"
#include "QtWording.h"
#include "TokenListReader.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QReadWriteLock>
#include <QSet>
#include <atomic>

namespace {

// The error counts and the truncation flag are copied from the last successful load and are only
// reported by Word_Globe_Dump.
struct Table {
  QReadWriteLock lock;
  QHash<QString, QString> entries;
  QString path;
  QLocale locale = QLocale::c();
  int badEntries = 0;
  int firstBadLine = 0;
  bool truncated = false;
};

Table &table() {
  static Table t;
  return t;
}

// What `read` takes from the table, under the read lock.
template <class Read> auto readTable(Read read) {
  Table &t = table();
  QReadLocker locker(&t.lock);
  return read(t);
}

// The keys asked for that the table lacks, while a page walk records them.
struct Misses {
  // Atomic so that each lookup can test it without taking the mutex; the mutex is taken only when
  // a miss has to be stored.
  std::atomic<bool> recording{false};
  QMutex lock;
  QSet<QString> keys;
};

Misses &misses() {
  static Misses m;
  return m;
}

// The language a list is written in, from the folder it lies in.
QLocale localeOfList(const QString &path) {
  const QString folder = QFileInfo(path).dir().dirName();
  if (!folder.endsWith(QLatin1String(".lproj")))
    return QLocale::c();
  // chopped(6) removes the six characters of ".lproj", so "German.lproj" gives "German", which
  // must equal a row's English name exactly.
  const QString name = folder.chopped(6);
  for (const LanguageTables::CodeAndName &row : LanguageTables::matchLanguageTable())
    if (name == QLatin1String(row.englishName))
      return QLocale(QString::fromLatin1(row.code));
  return QLocale::c();
}

} // namespace

bool Word_Globe_Init(const QString &path) {
  TokenListReader::Result result;
  if (!TokenListReader::readFile(path, &result)) {
    qWarning() << "WordGlobe: cannot load token list" << path;
    return false;
  }
  Table &t = table();
  QLocale locale;
  {
    QWriteLocker locker(&t.lock);
    // The old entries move into `result` and are freed when it is destroyed at the end of the
    // function, after the write lock has been released.
    t.entries.swap(result.table);
    t.path = path;
    t.locale = localeOfList(path);
    // Copied so that QtWording::follow below runs with the table's lock released.
    locale = t.locale;
    t.badEntries = result.badEntries;
    t.firstBadLine = result.firstBadLine;
    t.truncated = result.truncated;
  }
  // Qt's own texts (the file panels) follow the list's language.
  QtWording::follow(locale);
  return true;
}

void Word_Globe_Dump() {
  Table &t = table();
  QReadLocker locker(&t.lock);
  qInfo().noquote() << "WordGlobe:" << t.entries.size() << "entries from" << t.path;
  if (t.badEntries > 0)
    qWarning().noquote() << "WordGlobe:" << t.badEntries << "malformed entries skipped, the first on line"
                         << t.firstBadLine;
  if (t.truncated)
    qWarning().noquote() << "WordGlobe: entries beyond" << TokenListReader::kMaxEntries << "dropped";
}

QString Map_Name_Item_of_IndexString(const QString &key) {
  if (key.isEmpty())
    return QLatin1String("");
  Table &t = table();
  QReadLocker locker(&t.lock);
  const auto it = t.entries.constFind(key);
  if (it != t.entries.cend())
    return *it;
  // The key is inserted while the table's read lock is still held; a miss with recording off takes
  // no further lock.
  if (Misses &m = misses(); m.recording.load(std::memory_order_relaxed)) {
    QMutexLocker missLocker(&m.lock);
    m.keys.insert(key);
  }
  return key;
}

QString Map_Name_Item_of_Index(int index) {
  // Index 42 looks up the key "42". Unlike the string lookup, a miss gives an empty string and is
  // never recorded.
  return readTable([&](const Table &t) { return t.entries.value(QString::number(index), QLatin1String("")); });
}

namespace WordGlobe {

QString currentTokenListPath() {
  return readTable([&](const Table &t) { return t.path; });
}

int currentEntryCount() {
  return readTable([&](const Table &t) { return int(t.entries.size()); });
}

void recordMissingKeys(bool on) {
  Misses &m = misses();
  QMutexLocker locker(&m.lock);
  // Switching on or off both discard the keys recorded so far.
  m.keys.clear();
  m.recording = on;
}

QSet<QString> missingKeys() {
  Misses &m = misses();
  QMutexLocker locker(&m.lock);
  return m.keys;
}

QHash<QString, QString> entries() {
  return readTable([&](const Table &t) { return t.entries; });
}

QLocale locale() {
  return readTable([&](const Table &t) { return t.locale; });
}

bool hasKey(const QString &key) {
  return readTable([&](const Table &t) { return t.entries.contains(key); });
}

// Leaves the recorded missing keys and the recording flag as they are.
void reset() {
  Table &t = table();
  QWriteLocker locker(&t.lock);
  t.entries.clear();
  t.path.clear();
  t.locale = QLocale::c();
  t.badEntries = 0;
  t.firstBadLine = 0;
  t.truncated = false;
}

} // namespace WordGlobe
