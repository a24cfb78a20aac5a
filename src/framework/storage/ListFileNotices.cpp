#include "ListFileNotices.h"

#include "ListFile.h"
#include "NotificationCenter.h"
#include "QELAlertPanel.h"
#include "WordGlobe.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

namespace {

QSet<QString> g_told;

using WordGlobe::word;

void tell(const QString &path, ListFile::ReadState state, const QString &keptAs) {
  const QString key = QString::number(int(state)) + QLatin1Char(':') + path + QLatin1Char(':') + keptAs;
  if (g_told.contains(key))
    return;
  g_told.insert(key);
  const QString name = QFileInfo(path).fileName();
  QString text;
  switch (state) {
  case ListFile::ReadState::Damaged:
    text = keptAs.isEmpty()
               ? word("The message list %1 is damaged and cannot be read; its messages are not shown.").arg(name)
               : word("The message list %1 was damaged and could not be read. It was kept as %2; new messages are "
                      "stored in a new list.")
                     .arg(name, keptAs);
    break;
  case ListFile::ReadState::TooLarge:
    text = word("The message list %1 is too large to read. It is left as it is, and no message is stored in it.")
               .arg(name);
    break;
  case ListFile::ReadState::Unreadable:
    text = word("The message list %1 cannot be opened. It is left as it is, and no message is stored in it.").arg(name);
    break;
  default:
    return;
  }
  if (state != ListFile::ReadState::Damaged || keptAs.isEmpty()) {
    NSBeginAlertPanelExt(word("Warning"), text, word("OK"));
    return;
  }
  // A list set aside may well read whole now (one whose read was cut short, a disk that came
  // back): the user can take its messages back from here. Escape and the close button mean OK.
  NSBeginAlertPanelExt(
      word("Warning"), text, word("OK"), word("Take Back"),
      [path, keptAs](int answer, bool closedByRemoval) {
        if (answer == 0 && !closedByRemoval)
          ListFileNotices::takeBack(path, keptAs);
      },
      AlertEscape::Default);
}

// What a take-back tells the user: how many messages came back, or why none did.
void tellTakenBack(const QString &path, const QString &keptAs, ListFile::TakeBack how, int taken) {
  const QString name = QFileInfo(path).fileName(), kept = QFileInfo(keptAs).fileName();
  if (how == ListFile::TakeBack::Taken) {
    NSBeginAlertPanelExt(
        word("Information"),
        word("%1 messages of %2 were taken back into the message list %3.").arg(QString::number(taken), kept, name),
        word("OK"));
    return;
  }
  QString why;
  switch (how) {
  case ListFile::TakeBack::Damaged:
    why = word("%1 cannot be read either: it is damaged. It stays where it is.").arg(keptAs);
    break;
  case ListFile::TakeBack::TooLarge:
    why = word("%1 is too large to read. It stays where it is.").arg(keptAs);
    break;
  case ListFile::TakeBack::Unreadable:
    why = word("%1 cannot be opened. It stays where it is.").arg(keptAs);
    break;
  case ListFile::TakeBack::Missing:
    why = word("%1 is no longer there; nothing was taken back.").arg(keptAs);
    break;
  default:
    why = word("The messages of %1 could not be written into the message list %2 (is the disk full?). The copy "
               "stays where it is.")
              .arg(keptAs, name);
    break;
  }
  NSBeginAlertPanelExt(word("Warning"), why, word("OK"));
}

} // namespace

namespace ListFileNotices {

void install() {
  ListFile::setReportHandler([](const QString &path, ListFile::ReadState state, const QString &keptAs) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
      return;
    // The alert belongs to the main thread whoever read the file.
    QMetaObject::invokeMethod(
        app, [path, state, keptAs] { tell(path, state, keptAs); }, Qt::QueuedConnection);
  });
}

void uninstall() {
  ListFile::setReportHandler({});
  g_told.clear();
}

void takeBack(const QString &path, const QString &keptAs) {
  QCoreApplication *app = QCoreApplication::instance();
  if (!app)
    return;
  // Read beside the window: the copy may hold a hundred thousand messages.
  QThreadPool::globalInstance()->start([app = QPointer<QCoreApplication>(app), path, keptAs] {
    int taken = 0;
    const ListFile::TakeBack how =
        ListFile::takeBack(path, keptAs, {QStringLiteral("InBox"), QStringLiteral("BroadCastBox")}, &taken);
    if (!app)
      return;
    QMetaObject::invokeMethod(
        app.data(),
        [path, keptAs, how, taken] {
          // The lists on view are read again: the messages taken back show where they belong.
          if (how == ListFile::TakeBack::Taken)
            NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("ReLoadSMSPCList"), nullptr, {});
          tellTakenBack(path, keptAs, how, taken);
        },
        Qt::QueuedConnection);
  });
}

} // namespace ListFileNotices
