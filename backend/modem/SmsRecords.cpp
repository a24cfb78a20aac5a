/*
 * Helpers over list-file message records: they strip what a loaded list adds, mark a record read
 * in its summary and every part, and cut a text into the codec's parts.
 */
#include "SmsRecords.h"

#include "SmsCodec.h"

namespace SmsRecords {

namespace {
constexpr int kMaxParts = 255;
} // namespace

QVariantMap stored(QVariantMap record) {
  record.remove(QStringLiteral("index"));
  record.remove(QStringLiteral("username"));
  return record;
}

bool setRead(QVariantMap &record) {
  bool changed = false;
  auto mark = [&changed](QVariantMap &m) {
    // Only a stat of 0 becomes 1; maps without "stat" stay as they are.
    if (m.contains(QStringLiteral("stat")) && m.value(QStringLiteral("stat")).toInt() == 0) {
      m.insert(QStringLiteral("stat"), 1);
      changed = true;
    }
  };
  QVariantMap summary = record.value(QStringLiteral("concatSmsInfo")).toMap();
  mark(summary);
  record.insert(QStringLiteral("concatSmsInfo"), summary);
  const QVariant info = record.value(QStringLiteral("smsInfo"));
  // A long message keeps a list of parts here, and a single message keeps one dictionary.
  if (info.typeId() == QMetaType::QVariantList) {
    QVariantList parts = info.toList();
    for (QVariant &part : parts) {
      QVariantMap p = part.toMap();
      mark(p);
      part = p;
    }
    record.insert(QStringLiteral("smsInfo"), parts);
  } else {
    QVariantMap p = info.toMap();
    mark(p);
    record.insert(QStringLiteral("smsInfo"), p);
  }
  return changed;
}

QStringList cut(const QString &text) {
  const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
  // The codec's part count is held between 1 and 255. Each part but the last ends where the codec
  // cuts the first part of the remaining text, and the last part takes all that is left.
  const int count = qBound(1, getInputPackNum(units, unsigned(text.size()), {}), kMaxParts);
  QStringList out;
  QString rest = text;
  for (int i = 0; i < count && !rest.isEmpty(); ++i) {
    const int keep =
        i + 1 == count ? int(rest.size())
                       : cutMaxTextLen(reinterpret_cast<const char16_t *>(rest.utf16()), unsigned(rest.size()), 1, {});
    // Each part takes at least one character, so the loop always moves on.
    const int n = qBound(1, keep, int(rest.size()));
    out << rest.left(n);
    rest = rest.mid(n);
  }
  // An empty text yields one empty part.
  if (out.isEmpty())
    out << QString();
  return out;
}

} // namespace SmsRecords
