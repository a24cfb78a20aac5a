#include "PBPcFile.h"

#include "ConfigManager.h"
#include "Plist.h"
#include "SafeFile.h"

#include <QDebug>
#include <QMutex>
#include <QSet>

#include <cstring>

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
  explicit GroupsScanner(const QByteArray &bytes) : p_(bytes.constData()), end_(bytes.constData() + bytes.size()) {}

  bool scan(QVariantList *groups) {
    skipProlog();
    bool inPlist = false;
    if (startsWith("<plist")) {
      if (!skipPast(">"))
        return false;
      inPlist = true;
    }
    skipSpace();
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
    skipSpace();
    if (inPlist && !take("</plist>"))
      return false;
    skipSpace();
    return p_ == end_;
  }

private:
  const char *p_;
  const char *end_;
  // Keys repeat in every record: one text per key.
  QList<std::pair<QByteArray, QString>> keys_;

  bool startsWith(const char *s) const {
    const size_t n = std::strlen(s);
    return size_t(end_ - p_) >= n && std::memcmp(p_, s, n) == 0;
  }
  bool take(const char *s) {
    if (!startsWith(s))
      return false;
    p_ += std::strlen(s);
    return true;
  }
  bool skipPast(const char *s) {
    const size_t n = std::strlen(s);
    for (const char *q = p_; size_t(end_ - q) >= n; ++q)
      if (std::memcmp(q, s, n) == 0) {
        p_ = q + n;
        return true;
      }
    p_ = end_;
    return false;
  }
  void skipSpace() {
    for (;;) {
      while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
        ++p_;
      if (!startsWith("<!--") || !skipPast("-->"))
        return;
    }
  }
  void skipProlog() {
    if (startsWith("\xEF\xBB\xBF"))
      p_ += 3;
    for (;;) {
      skipSpace();
      if (startsWith("<?"))
        skipPast("?>");
      else if (startsWith("<!DOCTYPE"))
        skipPast(">");
      else
        return;
    }
  }

  template <typename Item> bool takeArray(Item item) {
    if (take("<array/>"))
      return true;
    if (!take("<array>"))
      return false;
    for (;;) {
      skipSpace();
      if (take("</array>"))
        return true;
      if (!item())
        return false;
    }
  }

  // The text before the next '<', which must open `closing`.
  bool text(const char *closing, QString *out) {
    const char *b = p_;
    const char *e = static_cast<const char *>(std::memchr(p_, '<', size_t(end_ - p_)));
    if (!e)
      return false;
    p_ = e;
    return take(closing) && decode(b, e, out);
  }

  static bool decode(const char *b, const char *e, QString *out) {
    if (!std::memchr(b, '&', size_t(e - b))) {
      *out = QString::fromUtf8(b, e - b);
      return true;
    }
    QByteArray bytes;
    bytes.reserve(e - b);
    for (const char *q = b; q < e; ++q) {
      if (*q != '&') {
        bytes.append(*q);
        continue;
      }
      const char *semi = static_cast<const char *>(std::memchr(q, ';', size_t(e - q)));
      if (!semi || semi - q > 12)
        return false;
      const QByteArray entity(q + 1, semi - q - 1);
      if (entity == "amp")
        bytes.append('&');
      else if (entity == "lt")
        bytes.append('<');
      else if (entity == "gt")
        bytes.append('>');
      else if (entity == "quot")
        bytes.append('"');
      else if (entity == "apos")
        bytes.append('\'');
      else
        return false; // character references: the general reader's way
      q = semi;
    }
    *out = QString::fromUtf8(bytes);
    return true;
  }

  bool key(QString *out) {
    if (!take("<key>"))
      return false;
    const char *b = p_;
    const char *e = static_cast<const char *>(std::memchr(p_, '<', size_t(end_ - p_)));
    if (!e)
      return false;
    const QByteArray raw = QByteArray::fromRawData(b, e - b);
    for (const auto &[bytes, name] : keys_)
      if (bytes == raw) {
        p_ = e;
        *out = name;
        return take("</key>");
      }
    if (!text("</key>", out))
      return false;
    if (keys_.size() < 32)
      keys_.append({QByteArray(b, e - b), *out});
    return true;
  }

  bool value(QVariant *out) {
    QString t;
    if (take("<string>")) {
      if (!text("</string>", &t))
        return false;
      *out = std::move(t);
      return true;
    }
    if (take("<string/>")) {
      *out = QString();
      return true;
    }
    if (take("<true/>")) {
      *out = true;
      return true;
    }
    if (take("<false/>")) {
      *out = false;
      return true;
    }
    const bool integer = take("<integer>");
    if (!integer && !take("<real>"))
      return false; // dates, data, nested containers
    if (!text(integer ? "</integer>" : "</real>", &t))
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
    if (take("<dict/>"))
      return true;
    if (!take("<dict>"))
      return false;
    for (;;) {
      skipSpace();
      if (take("</dict>"))
        return true;
      QString k;
      QVariant v;
      if (!key(&k))
        return false;
      skipSpace();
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
  if (got == SafeFile::ReadResult::Read && !bytes.startsWith("bplist") && GroupsScanner(bytes).scan(&scanned)) {
    value = QVariant(std::move(scanned));
    parsed = true;
  } else {
    parsed = got == SafeFile::ReadResult::Read && Plist::fromData(std::move(bytes), &value);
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

QString lastSetAsidePath() {
  QMutexLocker locker(&g_lock);
  return g_lastSetAside;
}

} // namespace PBPcFile
