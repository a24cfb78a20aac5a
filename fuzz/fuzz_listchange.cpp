// A read mark, a delete or a message put at the end of a box changes the list file's text where it
// lies, without parsing it; the file is anyone's to edit. Against a parsed update of the same
// text: a list that parsed before reads after, as the parsed update gives it; one that did not
// parse may stay damaged. Each input runs as it is, then once more as this module writes a list,
// so that the ways taken only for a file it wrote last meet any text too.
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

bool readList(const QString &path, QVariantMap *out) {
  return ListFile::read(path, out) == ListFile::ReadState::Read;
}

// The change of a read mark when it keeps the element's length (a flag 0 or 1), else a longer one.
QVariant marked(const QVariant &was) {
  QVariantMap map = was.toMap();
  const QVariant stat = map.value(QStringLiteral("stat"));
  if (stat.typeId() == QMetaType::LongLong && (stat.toLongLong() == 0 || stat.toLongLong() == 1))
    map.insert(QStringLiteral("stat"), 1 - stat.toLongLong());
  else
    map.insert(QStringLiteral("stat"), 1);
  return map;
}

// Runs one change on `path` through the text way and on `parsedPath` (the same text) through a
// parsed update; checks what the files read as, and leaves `path` as the change left it.
template <typename TextWay, typename ParsedWay>
void compare(const QString &path, const QString &parsedPath, bool parsedBefore, const TextWay &textWay,
             const ParsedWay &parsedWay) {
  writeBytes(parsedPath, readBytes(path));
  if (!textWay())
    return;
  const bool updated = ListFile::update(parsedPath, parsedWay);
  QVariantMap got, want;
  const bool gotRead = readList(path, &got);
  if (parsedBefore && !gotRead)
    std::abort();
  if (parsedBefore && (!updated || !readList(parsedPath, &want) || got != want))
    std::abort();
}

// `root`, when valid, is written as this module writes a list in place of `bytes`.
void check(const QTemporaryDir &dir, const QByteArray &bytes, const QVariant &root, const QString &key) {
  const QString path = dir.filePath(QStringLiteral("SmsList_PC.plist"));
  const QString parsedPath = dir.filePath(QStringLiteral("parsed.plist"));
  writeBytes(path, bytes);
  if (root.isValid() && !ListFile::update(path, [&](QVariantMap &dict) {
        dict = root.toMap();
        return true;
      }))
    std::abort();
  // Read through the parser alone: a read of a damaged list sets it aside.
  QVariant first;
  bool parsed = root.isValid() || (Plist::fromData(bytes, &first) && first.typeId() == QMetaType::QVariantMap);

  // A message put at the end of the box.
  const QVariantMap sent{{QStringLiteral("messagetext"), QStringLiteral("sent & <kept>")}};
  compare(
      path, parsedPath, parsed, [&] { return ListFile::append(path, key, {sent}); },
      [&](QVariantMap &dict) {
        dict.insert(key, dict.value(key).toList() << sent);
        return true;
      });

  // A read mark on the first message and a delete of the last, as the window asks them: each
  // found by its place and its value as the file held it.
  QVariantMap before;
  parsed = parsed && readList(path, &before);
  const QVariantList box = before.value(key).toList();
  if (!parsed || box.isEmpty())
    return;
  QList<ListFile::Replacement> changes{{0, box.first(), marked(box.first()), false}};
  if (box.size() > 1)
    changes.append({box.size() - 1, box.last(), {}, true});
  compare(
      path, parsedPath, parsed, [&] { return ListFile::replace(path, key, changes); },
      [&](QVariantMap &dict) {
        QVariantList list = dict.value(key).toList();
        if (list.size() != box.size())
          std::abort();
        list[0] = changes.first().value;
        if (changes.size() > 1)
          list.removeLast();
        dict.insert(key, list);
        return true;
      });

  // Another read mark on what is left, which may now be written where the file lies.
  parsed = parsed && readList(path, &before);
  const QVariantList left = before.value(key).toList();
  if (!parsed || left.isEmpty())
    return;
  const ListFile::Replacement again{left.size() - 1, left.last(), marked(left.last()), false};
  compare(
      path, parsedPath, parsed, [&] { return ListFile::replace(path, key, {again}); },
      [&](QVariantMap &dict) {
        QVariantList list = dict.value(key).toList();
        list.last() = again.value;
        dict.insert(key, list);
        return true;
      });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static QTemporaryDir dir;
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const QString key = size % 2 ? QStringLiteral("InBox") : QStringLiteral("OutBox");
  check(dir, bytes, QVariant(), key);
  // The same list as this module writes it, when it is one.
  QVariant root;
  if (Plist::fromData(bytes, &root) && root.typeId() == QMetaType::QVariantMap)
    check(dir, bytes, root, key);
  // Damaged inputs were set aside; keep the folder small.
  for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}))
    QFile::remove(dir.filePath(name));
  return 0;
}
