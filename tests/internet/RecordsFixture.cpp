#include "RecordsFixture.h"

#include "Plist.h"

bool RecordsFixture::QelFileManagerWrite(const QString &path, const QVariantList &list) {
  return Plist::writeFile(path, list);
}

QVariantList RecordsFixture::readList(const QString &path) {
  // The controller writes beside the window: what it handed over is on the disk first.
  if (g_DialRecordController)
    g_DialRecordController->store().waitForWrites();
  QVariant v;
  if (!Plist::readFile(path, &v))
    return {};
  return v.toList();
}
