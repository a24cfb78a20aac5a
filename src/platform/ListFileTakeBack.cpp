// A list set aside as damaged taken back: its copy read again on the user's word, and its messages
// put into the list that took its place.
#include "ListFile.h"
#include "Plist.h"
#include "SafeFile.h"

#include <QFile>
#include <QSet>

namespace ListFile {

TakeBack takeBack(const QString &path, const QString &keptAs, const QStringList &newestFirst, int *taken) {
  if (taken)
    *taken = 0;
  QByteArray bytes;
  switch (SafeFile::readRegular(keptAs, &bytes, SafeFile::kListMaxReadBytes)) {
  case SafeFile::ReadResult::Read:
    break;
  case SafeFile::ReadResult::Missing:
    return TakeBack::Missing;
  case SafeFile::ReadResult::TooLarge:
    return TakeBack::TooLarge;
  case SafeFile::ReadResult::Failed:
    return TakeBack::Unreadable;
  case SafeFile::ReadResult::NotAFile:
    return TakeBack::Damaged;
  }
  QVariant root;
  switch (Plist::parseData(std::move(bytes), &root)) {
  case Plist::Parsed::Read:
    break;
  case Plist::Parsed::TooCostly:
    return TakeBack::TooLarge;
  case Plist::Parsed::Malformed:
    return TakeBack::Damaged;
  }
  if (root.typeId() != QMetaType::QVariantMap)
    return TakeBack::Damaged;
  const QVariantMap kept = root.toMap();
  int added = 0;
  const bool written = update(path, [&](QVariantMap &dict) {
    added = 0;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
      if (it->typeId() != QMetaType::QVariantList) {
        if (!dict.contains(it.key()))
          dict.insert(it.key(), *it);
        continue;
      }
      QVariantList own = dict.value(it.key()).toList();
      // What the list holds already (a message stored twice, a copy taken back before) is not put
      // in again.
      QSet<QByteArray> held;
      for (const QVariant &element : std::as_const(own))
        held.insert(Plist::toXml(element));
      QVariantList back;
      for (const QVariant &element : it->toList())
        if (!held.contains(Plist::toXml(element)))
          back.append(element);
      if (back.isEmpty())
        continue;
      added += int(back.size());
      dict.insert(it.key(), newestFirst.contains(it.key()) ? own + back : back + own);
    }
    return true;
  });
  if (!written)
    return TakeBack::NotWritten;
  QFile::remove(keptAs);
  if (taken)
    *taken = added;
  return TakeBack::Taken;
}

} // namespace ListFile
