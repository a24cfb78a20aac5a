/*
 * Reads and writes a list of connection records kept as an XML property list. parse first runs
 * Scanner, a fast reader for the usual shape: one array of flat dicts whose values are strings,
 * dates, integers, reals or booleans. Anything else, including binary lists or a known key with an
 * unexpected type, makes parse fall back to the general Plist reader. toXml writes each record by
 * hand, with the typed fields placed among the extra keys in sorted order. Two caches keep memory
 * and work down: Scanner's names_ lets records with the same connection name share one text, and
 * NameCache reuses the escaped name across consecutive records.
 */
#include "DialRecordFile.h"

#include "Plist.h"
#include "PlistTextCursor.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// ---- reading: the scanner for the common shape ----

// Thrown out of the scanner (by return value) when the text holds something it does not take;
// the general reader then decides.
class Scanner {
public:
  // The cursor works on the caller's bytes without copying them, so the buffer must outlive the
  // scanner. Key and value pointers returned by rawText point into that buffer.
  Scanner(const char *begin, const char *end) : c_(begin, end) {}

  // Returns false on the first element it does not take, and may already have appended records by
  // then. parse passes a fresh list and throws it away in that case.
  bool parseDocument(DialRecordList *out) {
    QVariantMap lastExtra;
    if (!c_.openDocument())
      return false;
    if (!c_.take("<array/>")) {
      if (!c_.take("<array>"))
        return false;
      for (;;) {
        c_.skipSpace();
        if (c_.take("</array>"))
          break;
        if (!c_.take("<dict>"))
          return false;
        DialRecord record;
        if (!parseDict(&record))
          return false;
        // Keys another writer adds to every record often hold the same values: held once.
        if (!record.extra.isEmpty()) {
          // Assigning the earlier map, which compares equal, makes both records share one
          // implicitly shared QMap. For example, a thousand records with the same extra keys end
          // up holding a single map.
          if (record.extra == lastExtra)
            record.extra = lastExtra;
          else
            lastExtra = record.extra;
        }
        out->append(std::move(record));
      }
    }
    // An empty "<array/>" reaches this line with no records appended.
    return c_.closeDocument();
  }

private:
  PlistTextCursor c_;
  // A user has a handful of connection names: every record of one name shares one text.
  QList<std::pair<QByteArray, QString>> names_;

  // Looks names up by their raw, undecoded bytes, so the same name spelled once with character
  // references and once without gets two entries. Only the first 64 distinct names are kept; any
  // name after that is decoded for each record separately. The lookup key wraps the buffer without
  // copying it, while the stored key is a copy.
  QString sharedName(const char *b, const char *e, const QString &decoded) {
    const QByteArray raw = QByteArray::fromRawData(b, e - b);
    for (const auto &[bytes, name] : names_)
      if (bytes == raw)
        return name;
    if (names_.size() < 64)
      names_.append({QByteArray(b, e - b), decoded});
    return decoded;
  }

  // Returns -1 as soon as it meets a non-digit, which the callers treat as out of range. n is at
  // most 4, so the value cannot overflow; for example, "07" gives 7.
  static int digits(const char *s, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
      if (s[i] < '0' || s[i] > '9')
        return -1;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  }

  // Days from 1970-01-01 of a civil date (proleptic Gregorian).
  static qint64 daysFromCivil(int y, int m, int d) {
    // Counting from March puts the leap day at the end of the year. Traced for 1970-01-01: y=1969,
    // era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    // Floors the division for negative years so that era and yoe stay consistent.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  }

  // Any other spelling of a date goes to QDateTime's ISO parser. If that parse is invalid, the
  // scanner gives up and the general reader handles the file.
  static bool parseDate(const char *b, const char *e, qint64 *ms) {
    // The form every writer uses: "2024-03-01T12:00:00Z".
    if (e - b == 20 && b[4] == '-' && b[7] == '-' && b[10] == 'T' && b[13] == ':' && b[16] == ':' && b[19] == 'Z') {
      // Worked through for "2024-03-01T12:00:00Z": daysFromCivil gives 19783, and
      // ((19783*24+12)*60+0)*60000 = 1709294400000 ms.
      const int y = digits(b, 4), mo = digits(b + 5, 2), d = digits(b + 8, 2);
      const int h = digits(b + 11, 2), mi = digits(b + 14, 2), s = digits(b + 17, 2);
      if (y >= 0 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 &&
          s < 60) {
        *ms = ((daysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000LL + s * 1000LL;
        return true;
      }
      return false;
    }
    const QDateTime dt = QDateTime::fromString(QString::fromLatin1(b, e - b), Qt::ISODate);
    if (!dt.isValid())
      return false;
    *ms = dt.toMSecsSinceEpoch();
    return true;
  }

  // One value after a key. False for anything but the simple kinds.
  bool parseValue(QVariant *value, qint64 *dateMs, bool *isDate, const char **textBegin, const char **textEnd) {
    *isDate = false;
    // Only the <string> branch sets textBegin and textEnd, so the caller tells a non-empty string
    // from other values by a non-null textBegin.
    const char *b, *e;
    if (c_.take("<string>")) {
      if (!c_.rawText("</string>", &b, &e))
        return false;
      *textBegin = b;
      *textEnd = e;
      double kb = 0;
      // Short text that reads as an amount in hundredths becomes a double, and its raw bytes stay
      // available so the caller can turn it back into text if the key wants text.
      if (e - b <= 17 && DialRecord::isHundredthsText(QLatin1StringView(b, e - b), &kb)) {
        // An amount as this program writes it: no text is made, the caller takes the number.
        *value = kb;
        return true;
      }
      QString text;
      // Decoding resolves character references; a malformed one makes the value, and so the scan,
      // fail.
      if (!PlistTextCursor::decode(b, e, &text, PlistTextCursor::CharRefs::Decode))
        return false;
      *value = text;
      return true;
    }
    // An empty string leaves textBegin null. A "connectname" written as <string/> therefore fails
    // the isText test, and the known-key check below sends the whole file to the general reader.
    if (c_.take("<string/>")) {
      *value = QString("");
      return true;
    }
    if (c_.take("<date>")) {
      if (!c_.rawText("</date>", &b, &e) || !parseDate(b, e, dateMs))
        return false;
      *isDate = true;
      return true;
    }
    if (c_.take("<integer>")) {
      if (!c_.rawText("</integer>", &b, &e))
        return false;
      bool ok = false;
      // Surrounding whitespace is allowed. Non-numeric or overflowing digits set ok to false,
      // which fails the value.
      const qint64 v = QByteArray::fromRawData(b, e - b).trimmed().toLongLong(&ok);
      if (!ok)
        return false;
      *value = v;
      return true;
    }
    if (c_.take("<real>")) {
      if (!c_.rawText("</real>", &b, &e))
        return false;
      bool ok = false;
      const double v = QByteArray::fromRawData(b, e - b).trimmed().toDouble(&ok);
      if (!ok)
        return false;
      *value = v;
      return true;
    }
    if (c_.take("<true/>")) {
      *value = true;
      return true;
    }
    if (c_.take("<false/>")) {
      *value = false;
      return true;
    }
    // Data, arrays, nested dicts and anything unknown end up here, so only the general reader
    // handles them.
    return false;
  }

  // Compares raw key bytes as Latin-1 against the key's UTF-16 units, one by one. A key that uses
  // character references does not match here; it is decoded further down, where the known-key
  // check catches it.
  static bool keyIs(const char *b, const char *e, const QString &key) {
    const int n = int(e - b);
    if (n != key.size())
      return false;
    for (int i = 0; i < n; ++i)
      if (key[i].unicode() != uchar(b[i]))
        return false;
    return true;
  }

  bool parseDict(DialRecord *r) {
    for (;;) {
      c_.skipSpace();
      if (c_.take("</dict>"))
        return true;
      const char *kb, *ke;
      if (!c_.take("<key>") || !c_.rawText("</key>", &kb, &ke))
        return false;
      c_.skipSpace();
      QVariant value;
      qint64 ms = 0;
      bool isDate = false;
      const char *tb = nullptr, *te = nullptr;
      if (!parseValue(&value, &ms, &isDate, &tb, &te))
        return false;
      const bool isText = tb != nullptr;
      // A text the value parser took as an amount's digits, wanted as text after all.
      auto asText = [&] {
        // Only a double produced by the amount path needs rebuilding. The raw bytes are its
        // digits, so reading them as Latin-1 gives back the original text exactly.
        if (value.typeId() != QMetaType::QString)
          value = QString::fromLatin1(tb, te - tb);
      };
      // The keys the program reads, with the types it writes; anything else is kept as it is.
      if (keyIs(kb, ke, kRecordStartTime) && isDate) {
        // A known key whose value has a different type skips its branch. It reaches the final
        // else, which returns false.
        r->startMs = ms;
        r->hasStart = true;
      } else if (keyIs(kb, ke, kRecordDisconnectTime) && isDate) {
        r->disconnectMs = ms;
        r->hasDisconnect = true;
      } else if (keyIs(kb, ke, kRecordConnectName) && isText) {
        asText();
        // The decoded text is handed over for a cache miss only; a cache hit returns the shared
        // text instead.
        r->connectName = sharedName(tb, te, value.toString());
        r->hasName = true;
      } else if (keyIs(kb, ke, kRecordConnectTime) && value.typeId() == QMetaType::LongLong) {
        // Only an integer value reaches this branch; an integer-looking string goes to the final
        // else and fails the scan.
        r->connectTime = DialRecord::boundedSeconds(value.toLongLong());
        r->hasConnectTime = true;
      } else if ((keyIs(kb, ke, kRecordReceiveByte) || keyIs(kb, ke, kRecordSendByte)) && !isDate) {
        const bool receive = keyIs(kb, ke, kRecordReceiveByte);
        // Marking the form as Hundredths makes appendRecord write the amount back as the same kind
        // of text. Any other value type is left to the setter.
        if (isText && value.typeId() == QMetaType::Double) {
          (receive ? r->receiveKB : r->sendKB) = DialRecord::boundedKB(value.toDouble());
          (receive ? r->receiveForm : r->sendForm) = DialRecord::Form::Hundredths;
        } else if (receive) {
          r->setReceiveByte(value);
        } else {
          r->setSendByte(value);
        }
      } else if (keyIs(kb, ke, kRecordLocalAddr) && !isDate) {
        if (isText)
          asText();
        r->setLocalAddr(value);
      } else {
        if (isText)
          asText();
        QString key;
        if (!PlistTextCursor::decode(kb, ke, &key, PlistTextCursor::CharRefs::Decode))
          return false;
        // A known key that arrives with an unexpected type, or spelled with character references,
        // fails the whole scan so that Plist::fromData reads the file instead.
        if (key == kRecordConnectName || key == kRecordStartTime || key == kRecordDisconnectTime ||
            key == kRecordConnectTime || key == kRecordReceiveByte || key == kRecordSendByte || key == kRecordLocalAddr)
          return false; // an unusual type (or spelling) for a known key: let the general reader decide
        // Dates kept among the extra keys are stored as UTC QDateTime values; appendValue writes
        // them back through appendDate.
        r->extra.insert(key, isDate ? QVariant(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())) : value);
      }
    }
  }
};

// ---- writing ----

void appendEscaped(QByteArray &out, const QString &text) {
  // Most texts are plain ASCII: copied as they are, with no UTF-8 copy made first.
  const qsizetype start = out.size();
  // There are three paths. ASCII text with nothing to escape is copied one byte per character.
  // Other text is converted to UTF-8 and appended whole if it needs no escaping. Only the rest is
  // escaped byte by byte; for example, "a<b" becomes "a&lt;b".
  bool ascii = true;
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c >= 0x80 || c == u'&' || c == u'<' || c == u'>' || (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    // Grows the output once and writes into it directly, which is valid because every character is
    // below 0x80.
    out.resize(start + text.size());
    char *to = out.data() + start;
    for (const QChar ch : text)
      *to++ = char(ch.unicode());
    return;
  }
  const QByteArray utf8 = text.toUtf8();
  bool plain = true;
  for (const char c : utf8)
    if (c == '&' || c == '<' || c == '>' || (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
      plain = false;
      break;
    }
  if (plain) {
    out.append(utf8);
    return;
  }
  for (const char c : utf8) {
    switch (c) {
    case '&':
      out.append("&amp;");
      break;
    case '<':
      out.append("&lt;");
      break;
    case '>':
      out.append("&gt;");
      break;
    default:
      // Control characters cannot stand in XML 1.0 text; they are dropped rather than making
      // the whole file unreadable.
      if (uchar(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
        out.append(c);
    }
  }
}

// Expects v in 0..99; callers pass months, days, hours, minutes and seconds.
void appendTwoDigits(QByteArray &out, int v) {
  out.append(char('0' + v / 10));
  out.append(char('0' + v % 10));
}

// The civil date of a day count from 1970-01-01 (proleptic Gregorian).
void civilFromDays(qint64 z, qint64 *y, int *m, int *d) {
  // Inverse of daysFromCivil: a day count of 0 gives year 1970, month 1, day 1.
  z += 719468;
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const qint64 doe = z - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  *d = int(doy - (153 * mp + 2) / 5 + 1);
  *m = int(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

void appendDate(QByteArray &out, qint64 ms) {
  // Both divisions floor rather than truncate. For ms = -1 this gives seconds = -1, days = -1 and
  // secOfDay = 86399, so the date written is 1969-12-31T23:59:59Z.
  qint64 seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  qint64 days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const qint64 secOfDay = seconds - days * 86400;
  qint64 y = 0;
  int m = 0, d = 0;
  civilFromDays(days, &y, &m, &d);
  out.append("<date>");
  // Years 0 to 9999 are zero-padded to four digits, as the scanner's fast path expects; other
  // years are written as plain numbers.
  if (y >= 0 && y <= 9999) {
    out.append(char('0' + y / 1000));
    out.append(char('0' + y / 100 % 10));
    out.append(char('0' + y / 10 % 10));
    out.append(char('0' + y % 10));
  } else {
    out.append(QByteArray::number(y));
  }
  out.append('-');
  appendTwoDigits(out, m);
  out.append('-');
  appendTwoDigits(out, d);
  out.append('T');
  appendTwoDigits(out, int(secOfDay / 3600));
  out.append(':');
  appendTwoDigits(out, int(secOfDay % 3600 / 60));
  out.append(':');
  appendTwoDigits(out, int(secOfDay % 60));
  out.append("Z</date>");
}

// Declared ahead because appendKeyValue and appendValue call each other for nested dicts.
void appendValue(QByteArray &out, const QVariant &v, int depth);

void appendIndent(QByteArray &out, int depth) {
  out.append(depth, '\t');
}

void appendKeyValue(QByteArray &out, const QString &key, const QVariant &v, int depth) {
  appendIndent(out, depth);
  out.append("<key>");
  appendEscaped(out, key);
  out.append("</key>\n");
  appendIndent(out, depth);
  appendValue(out, v, depth);
  out.append('\n');
}

// Beyond depth 32, lists and maps are written as empty elements. Types not listed are written as
// strings through toString.
void appendValue(QByteArray &out, const QVariant &v, int depth) {
  switch (v.typeId()) {
  case QMetaType::QString:
    out.append("<string>");
    appendEscaped(out, v.toString());
    out.append("</string>");
    break;
  case QMetaType::Bool:
    out.append(v.toBool() ? "<true/>" : "<false/>");
    break;
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::ULongLong:
    out.append("<integer>").append(QByteArray::number(v.toLongLong())).append("</integer>");
    break;
  case QMetaType::Double:
  case QMetaType::Float:
    // Seventeen significant digits are enough for a double to read back as the same value.
    out.append("<real>").append(QByteArray::number(v.toDouble(), 'g', 17)).append("</real>");
    break;
  case QMetaType::QDateTime:
    appendDate(out, v.toDateTime().toMSecsSinceEpoch());
    break;
  case QMetaType::QByteArray:
    out.append("<data>").append(v.toByteArray().toBase64()).append("</data>");
    break;
  case QMetaType::QVariantList: {
    const QVariantList list = v.toList();
    if (list.isEmpty() || depth > 32) {
      out.append("<array/>");
      break;
    }
    out.append("<array>\n");
    for (const QVariant &item : list) {
      appendIndent(out, depth + 1);
      appendValue(out, item, depth + 1);
      out.append('\n');
    }
    appendIndent(out, depth);
    out.append("</array>");
    break;
  }
  case QMetaType::QVariantMap: {
    const QVariantMap map = v.toMap();
    if (map.isEmpty() || depth > 32) {
      out.append("<dict/>");
      break;
    }
    out.append("<dict>\n");
    for (auto it = map.cbegin(); it != map.cend(); ++it)
      appendKeyValue(out, it.key(), it.value(), depth + 1);
    appendIndent(out, depth);
    out.append("</dict>");
    break;
  }
  default:
    out.append("<string>");
    appendEscaped(out, v.toString());
    out.append("</string>");
  }
}

// The key is appended unescaped, so callers pass only literal keys with no markup characters.
void appendDateEntry(QByteArray &out, const char *key, qint64 ms) {
  out.append("\t\t<key>").append(key).append("</key>\n\t\t");
  appendDate(out, ms);
  out.append('\n');
}

void appendHundredthsEntry(QByteArray &out, const char *key, double kb) {
  out.append("\t\t<key>").append(key).append("</key>\n\t\t<string>");
  DialRecord::appendHundredths(out, kb);
  out.append("</string>\n");
}

// Builds the digits from the end of the buffer, which has room for 19 digits and a sign. Negating
// through quint64 also handles the smallest qint64. For example, -42 fills "42" and then '-'.
void appendNumber(QByteArray &out, qint64 v) {
  char buffer[24];
  int at = sizeof buffer;
  const bool negative = v < 0;
  quint64 n = negative ? 0 - quint64(v) : quint64(v);
  do {
    buffer[--at] = char('0' + n % 10);
    n /= 10;
  } while (n > 0);
  if (negative)
    buffer[--at] = '-';
  out.append(buffer + at, int(sizeof buffer) - at);
}

// The escaped text of the last connection name written: records of one name share its text.
struct NameCache {
  // Compares by data pointer and size, not by content. Records whose name shares one QString reuse
  // the escaped text, while an equal name held in another string is escaped again. The initial
  // size of -1 makes sure the first record is always escaped.
  const QChar *data = nullptr;
  qsizetype size = -1;
  QByteArray escaped;
};

// The keys in the order a property list writer sorts them, the typed fields among whatever else
// the record holds.
void appendRecord(QByteArray &out, const DialRecord &r, NameCache &names) {
  out.append("\t<dict>\n");
  auto extra = r.extra.cbegin();
  // QVariantMap iterates in key order, so extra keys that sort before each typed key are written
  // just ahead of it, and the keys of the dict stay in order.
  const auto extraBefore = [&](const QString &key) {
    for (; extra != r.extra.cend() && extra.key() < key; ++extra)
      appendKeyValue(out, extra.key(), extra.value(), 2);
  };
  if (r.hasName) {
    extraBefore(kRecordConnectName);
    // A name different from the previous record's replaces the cached text. A record without a
    // name leaves the cache as it was.
    if (names.data != r.connectName.constData() || names.size != r.connectName.size()) {
      names.data = r.connectName.constData();
      names.size = r.connectName.size();
      names.escaped.clear();
      appendEscaped(names.escaped, r.connectName);
    }
    out.append("\t\t<key>connectname</key>\n\t\t<string>").append(names.escaped).append("</string>\n");
  }
  if (r.hasConnectTime) {
    extraBefore(kRecordConnectTime);
    out.append("\t\t<key>connecttime</key>\n\t\t<integer>");
    appendNumber(out, r.connectTime);
    out.append("</integer>\n");
  }
  if (r.hasDisconnect) {
    extraBefore(kRecordDisconnectTime);
    appendDateEntry(out, "disconnecttime", r.disconnectMs);
  }
  if (r.addressForm != DialRecord::AddressForm::None) {
    extraBefore(kRecordLocalAddr);
    if (r.addressForm == DialRecord::AddressForm::Integer) {
      out.append("\t\t<key>localaddr</key>\n\t\t<integer>");
      appendNumber(out, r.localAddress);
      out.append("</integer>\n");
    } else {
      out.append("\t\t<key>localaddr</key>\n\t\t<string>");
      for (int shift = 24; shift >= 0; shift -= 8) {
        appendNumber(out, r.localAddress >> shift & 0xFF);
        if (shift)
          out.append('.');
      }
      out.append("</string>\n");
    }
  }
  if (r.receiveForm == DialRecord::Form::Hundredths) {
    extraBefore(kRecordReceiveByte);
    appendHundredthsEntry(out, "receivebyte", r.receiveKB);
  }
  if (r.sendForm == DialRecord::Form::Hundredths) {
    extraBefore(kRecordSendByte);
    appendHundredthsEntry(out, "sendbyte", r.sendKB);
  }
  if (r.hasStart) {
    extraBefore(kRecordStartTime);
    appendDateEntry(out, "starttime", r.startMs);
  }
  // Extra keys that sort after "starttime", or every extra key when the record has no typed
  // fields, are written here.
  for (; extra != r.extra.cend(); ++extra)
    appendKeyValue(out, extra.key(), extra.value(), 2);
  out.append("\t</dict>\n");
}

} // namespace

namespace DialRecordFile {

// Clears out before doing anything else, so out is empty on every failure. Text that does not
// start with "bplist" goes to the scanner first; if the scanner fails, the same bytes go to the
// general reader. That reader needs an array at the root and skips any item that is not a dict.
bool parse(const QByteArray &bytes, DialRecordList *out) {
  out->clear();
  if (bytes.size() > kMaxFileBytes)
    return false;
  if (!bytes.startsWith("bplist")) {
    Scanner scanner(bytes.constData(), bytes.constData() + bytes.size());
    DialRecordList records;
    if (scanner.parseDocument(&records)) {
      // Held for the whole run: no room left over from the list's growth.
      records.squeeze();
      *out = std::move(records);
      return true;
    }
  }
  QVariant root;
  if (!Plist::fromData(bytes, &root) || root.typeId() != QMetaType::QVariantList)
    return false;
  const QVariantList list = root.toList();
  out->reserve(list.size());
  for (const QVariant &item : list)
    if (item.typeId() == QMetaType::QVariantMap)
      out->append(DialRecord::fromMap(item.toMap()));
  return true;
}

QByteArray toXml(const DialRecordList &records) {
  QByteArray out;
  // Reserves room from an estimate of 640 bytes per record plus the header, so a typical log is
  // written without the buffer having to grow.
  out.reserve(256 + records.size() * 640);
  out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
             "<plist version=\"1.0\">\n");
  // An empty list is written as "<array/>", which the scanner accepts directly.
  if (records.isEmpty()) {
    out.append("<array/>\n");
  } else {
    out.append("<array>\n");
    // One cache per document, shared by every record written in this call.
    NameCache names;
    for (const DialRecord &r : records)
      appendRecord(out, r, names);
    out.append("</array>\n");
  }
  out.append("</plist>\n");
  return out;
}

} // namespace DialRecordFile
