// An arrival is put into the PC list's text without parsing it; the list file is anyone's to
// edit. A list that parsed before must parse after, with the arrival first and every message it
// had; a list that did not parse may stay damaged (the next parsed write sets it aside).
// The next arrival into a file the first one wrote may copy the file's rest unread: whenever that
// file reads, it reads as a parsed update of the same file gives it. Each input runs as it is and
// once more behind the head this module's writer puts before the root dictionary, so that the
// copying way meets any text after it.
#include "ListFile.h"
#include "ListFuzzFiles.h"
#include "Plist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

using listfuzz::readBytes;
using listfuzz::writeBytes;

void check(const QTemporaryDir &dir, const QByteArray &bytes, const QString &nextKey) {
  const QString path = dir.filePath(QStringLiteral("SmsList_PC.plist"));
  const QString parsedPath = dir.filePath(QStringLiteral("parsed.plist"));
  writeBytes(path, bytes);
  QVariant before;
  const bool parsedBefore = Plist::fromData(bytes, &before) && before.typeId() == QMetaType::QVariantMap;
  const QVariantMap arrival{{QStringLiteral("messagetext"), QStringLiteral("new")}};
  if (!ListFile::prepend(path, QStringLiteral("InBox"), arrival))
    return;
  QVariantMap after;
  const bool parsedAfter = ListFile::read(path, &after) == ListFile::ReadState::Read;
  if (parsedBefore && !parsedAfter)
    std::abort();
  const QVariantList box = after.value(QStringLiteral("InBox")).toList();
  if (parsedAfter && (box.isEmpty() || box.first().toMap() != arrival))
    std::abort();
  if (parsedBefore) {
    // A box that holds something else is taken as the program takes it: a string is one element.
    const qsizetype had = before.toMap().value(QStringLiteral("InBox")).toList().size();
    if (box.size() != had + 1)
      std::abort();
  }

  // The next arrival, whichever way it goes, against a parsed update of the same text.
  const QByteArray written = readBytes(path);
  const QVariantMap next{{QStringLiteral("messagetext"), QStringLiteral("next & <more>")}};
  ListFile::PrependWay way = ListFile::PrependWay::Parsed;
  if (!ListFile::prepend(path, nextKey, next, 5000, &way))
    return;
  writeBytes(parsedPath, written);
  const bool updated = ListFile::update(parsedPath, [&](QVariantMap &dict) {
    QVariantList list = dict.value(nextKey).toList();
    list.prepend(next);
    dict.insert(nextKey, list);
    return true;
  });
  QVariantMap got, want;
  const bool gotRead = ListFile::read(path, &got) == ListFile::ReadState::Read;
  if (parsedAfter && !gotRead)
    std::abort();
  if (gotRead && (!updated || ListFile::read(parsedPath, &want) != ListFile::ReadState::Read || got != want))
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static QTemporaryDir dir;
  static const QByteArray head = [] {
    const QByteArray doc = Plist::toXml(QVariantMap{{QStringLiteral("k"), QVariantList{0}}});
    return doc.left(doc.indexOf("<dict>"));
  }();
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const QString nextKey = size % 2 ? QStringLiteral("InBox") : QStringLiteral("OutBox");
  check(dir, bytes, nextKey);
  const qsizetype root = bytes.indexOf("<dict");
  check(dir, head + (root >= 0 ? bytes.mid(root) : bytes), nextKey);
  // Damaged inputs were set aside; keep the folder small.
  for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}))
    QFile::remove(dir.filePath(name));
  return 0;
}
