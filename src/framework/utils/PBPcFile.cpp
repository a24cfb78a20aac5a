#include "PBPcFile.h"

#include "ListFile.h"

#include "ConfigManager.h"
#include "Plist.h"
#include "PlistList.h"
#include "PlistTextCursor.h"
#include "SafeFile.h"

#include <QDebug>
#include <QMutex>
#include <QSet>

namespace {

QMutex g_lock;
// Files read() found unreadable and left in place: not to be written over.
QSet<QString> g_kept;
QString g_lastSetAside;

void keep(const QString &filePath, bool kept) {
  QMutexLocker locker(&g_lock);
  if (kept)
    g_kept.insert(filePath);
  else
    g_kept.remove(filePath);
}

// The file as this program and other property list writers leave it: an XML array of groups,
// each an array of dictionaries of texts (numbers and booleans now and then). Read straight into
// the groups, about ten times faster than through the general reader's tree, which matters at
// start with thousands of contacts. Anything else the format allows (binary form, CDATA, dates,
// data, nesting) makes the scan give up, and the general reader decides.
class GroupsScanner {
public:
  explicit GroupsScanner(const QByteArray &bytes) : c_(bytes.constData(), bytes.constData() + bytes.size()) {}

  bool scan(QVariantList *groups) {
    if (!c_.openDocument())
      return false;
    if (!takeArray([&] {
          QVariantList group;
          if (!takeArray([&] {
                QVariantMap record;
                if (!takeDict(&record))
                  return false;
                group.append(QVariant(std::move(record)));
                return true;
              }))
            return false;
          groups->append(QVariant(std::move(group)));
          return true;
        }))
      return false;
    return c_.closeDocument();
  }

private:
  PlistTextCursor c_;
  // Keys repeat in every record: one text per key.
  QList<std::pair<QByteArray, QString>> keys_;

  template <typename Item> bool takeArray(Item item) {
    if (c_.take("<array/>"))
      return true;
    if (!c_.take("<array>"))
      return false;
    for (;;) {
      c_.skipSpace();
      if (c_.take("</array>"))
        return true;
      if (!item())
        return false;
    }
  }

  bool key(QString *out) {
    const char *b, *e;
    if (!c_.take("<key>") || !c_.rawText("</key>", &b, &e))
      return false;
    const QByteArray raw = QByteArray::fromRawData(b, e - b);
    for (const auto &[bytes, name] : keys_)
      if (bytes == raw) {
        *out = name;
        return true;
      }
    if (!PlistTextCursor::decode(b, e, out, PlistTextCursor::CharRefs::Refuse))
      return false;
    if (keys_.size() < 32)
      keys_.append({QByteArray(b, e - b), *out});
    return true;
  }

  bool value(QVariant *out) {
    QString t;
    if (c_.take("<string>")) {
      if (!c_.text("</string>", &t, PlistTextCursor::CharRefs::Refuse))
        return false;
      *out = std::move(t);
      return true;
    }
    if (c_.take("<string/>")) {
      *out = QString();
      return true;
    }
    if (c_.take("<true/>")) {
      *out = true;
      return true;
    }
    if (c_.take("<false/>")) {
      *out = false;
      return true;
    }
    const bool integer = c_.take("<integer>");
    if (!integer && !c_.take("<real>"))
      return false; // dates, data, nested containers
    if (!c_.text(integer ? "</integer>" : "</real>", &t, PlistTextCursor::CharRefs::Refuse))
      return false;
    bool ok = false;
    if (integer) {
      const qint64 v = t.trimmed().toLongLong(&ok);
      *out = v;
    } else {
      const double v = t.trimmed().toDouble(&ok);
      *out = v;
    }
    return ok;
  }

  bool takeDict(QVariantMap *record) {
    if (c_.take("<dict/>"))
      return true;
    if (!c_.take("<dict>"))
      return false;
    for (;;) {
      c_.skipSpace();
      if (c_.take("</dict>"))
        return true;
      QString k;
      QVariant v;
      if (!key(&k))
        return false;
      c_.skipSpace();
      if (!value(&v))
        return false;
      record->insert(k, v);
    }
  }
};

} // namespace

namespace PBPcFile {

QString path(const QString &fileName) {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!config)
    return {};
  QString folder = config->configFilePathOfKey(kCMModemListPath);
  if (folder.isEmpty())
    folder = config->modemListPath();
  if (folder.isEmpty())
    return {};
  return folder + QLatin1Char('/') + fileName;
}

QVariantList read(const QString &filePath, ReadState *state) {
  QVariantList groups;
  ReadState result = ReadState::Missing;
  const auto done = [&] {
    if (state)
      *state = result;
    return groups;
  };
  if (filePath.isEmpty())
    return done();
  // A contact's bytes a writer named and was cut short in are put in first, as its own reads do.
  ListFile::settle(filePath);
  // A phonebook holds at most some thousand contacts; a file that grew far larger is still read
  // as long as it parses, as the message lists are.
  QByteArray bytes;
  const SafeFile::ReadResult got = SafeFile::readRegular(filePath, &bytes, SafeFile::kListMaxReadBytes);
  if (got == SafeFile::ReadResult::Missing) {
    keep(filePath, false);
    return done();
  }
  QVariant value;
  QVariantList scanned;
  bool parsed = false;
  QString keptAs;
  if (got == SafeFile::ReadResult::Read && !bytes.startsWith("bplist") && GroupsScanner(bytes).scan(&scanned)) {
    value = QVariant(std::move(scanned));
    parsed = true;
  } else if (got == SafeFile::ReadResult::Read) {
    // The general reader is held to the memory bound of a list its size and leaves a mark while
    // it parses: a file that asked too much, or whose read at the last start never ended (a
    // crash, a kill for its memory), is set aside here instead of being read again.
    parsed = Plist::fromListFile(filePath, std::move(bytes), &value, &keptAs);
  }
  if (!keptAs.isEmpty()) {
    qWarning().noquote() << "phonebook" << filePath << "is not read; kept as" << keptAs
                         << "and the phonebook starts empty";
    keep(filePath, false);
    QMutexLocker locker(&g_lock);
    g_lastSetAside = keptAs;
    result = ReadState::SetAside;
    return done();
  }
  if (!parsed || value.typeId() != QMetaType::QVariantList) {
    // Only a file that was read and is no phonebook is damaged; one that could not be read at all
    // (too large, permissions, an I/O error, a FIFO) may read well later and stays.
    QString aside;
    if (got == SafeFile::ReadResult::Read && SafeFile::setAside(filePath, &aside)) {
      qWarning().noquote() << "phonebook" << filePath << "is damaged; kept as" << aside
                           << "and the phonebook starts empty";
      keep(filePath, false);
      QMutexLocker locker(&g_lock);
      g_lastSetAside = aside;
      result = ReadState::SetAside;
    } else {
      qWarning().noquote() << "phonebook" << filePath << "cannot be read; left as it is and not written over";
      keep(filePath, true);
      result = ReadState::Kept;
    }
    return done();
  }
  keep(filePath, false);
  result = ReadState::Read;
  for (const QVariant &g : value.toList()) {
    if (g.typeId() != QMetaType::QVariantList)
      continue;
    QVariantList group;
    for (const QVariant &r : g.toList())
      if (r.typeId() == QMetaType::QVariantMap)
        group.append(r);
    if (!group.isEmpty())
      groups.append(QVariant(group));
  }
  return done();
}

bool write(const QString &filePath, const QVariantList &groups) {
  if (filePath.isEmpty())
    return false;
  {
    QMutexLocker locker(&g_lock);
    if (g_kept.contains(filePath)) {
      qWarning().noquote() << "phonebook" << filePath << "could not be read; not written over";
      return false;
    }
  }
  return Plist::writeFile(filePath, groups);
}

bool isKept(const QString &filePath) {
  QMutexLocker locker(&g_lock);
  return g_kept.contains(filePath);
}

QString lastSetAsidePath() {
  QMutexLocker locker(&g_lock);
  return g_lastSetAside;
}

} // namespace PBPcFile
