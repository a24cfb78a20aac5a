// The application and help menus' own entries: the about box, the log folder, the updater, the
// help files; and what a user is told when one of them has nothing to open.
#include "AEMessage.h"
#include "Bundle.h"
#include "ConfigManager.h"
#include "KLog.h"
#include "MainController.h"
#include "MenuKeys.h"
#include "Plist.h"
#include "QELAlertPanel.h"
#include "WordGlobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPointer>
#include <QUrl>

namespace {
using WordGlobe::word;

// A worded text with "%@" replaced by `value` (the wording keeps the place of the value).
QString wordWith(const char *key, const QString &value) {
  QString text = word(QLatin1String(key));
  text.replace(QStringLiteral("%@"), value);
  return text;
}
} // namespace

void MainController::say(const QString &titleKey, const QString &message) {
  // Nothing waits on the answer, so packages keep arriving while the user reads.
  NSBeginAlertPanelExt(word(titleKey), message, word(QStringLiteral("OK")));
}

QString MainController::programVersion() {
  // The build's version, as Diagnostics and the updater read it.
  const QString version =
      Bundle::mainBundle().objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
  return version.isEmpty() ? QCoreApplication::applicationVersion() : version;
}

void MainController::showAboutBox(QObject *) {
  QString text = word(QStringLiteral("Title"));
  const QString version = programVersion();
  if (!version.isEmpty())
    text += QLatin1Char('\n') + wordWith("Version %@", version);
  say(QStringLiteral("About..."), text);
}

QString MainController::logFolder() {
  return KLog::sharedLog() ? KLog::sharedLog()->logDir() : KLog::logFolderFromSettings();
}

void MainController::showLogFolder(QObject *) {
  const QString folder = logFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    say(QStringLiteral("Logs"), word(QStringLiteral("No log has been written yet.")));
    return;
  }
  if (!openSafari(QUrl::fromLocalFile(folder).toString()))
    say(QStringLiteral("Logs"), wordWith("The logs are in the folder %@.", QDir::toNativeSeparators(folder)));
}

void MainController::checkForUpdates(QObject *) {
  if (!updaterSupported()) {
    say(QStringLiteral("Update"), word(QStringLiteral("No updater is installed with this program.")));
    return;
  }
  // The updater answers later; the window may be gone by then.
  QPointer<MainController> self(this);
  const int handed = AEMessage::defaultAEMessage()->send_ManualUpdate_Msg([self](bool answered, const QString &reply) {
    if (self)
      self->say(QStringLiteral("Update"), updaterAnswerText(answered, reply));
  });
  if (handed != 0)
    say(QStringLiteral("Update"), word(QStringLiteral("The updater did not answer. Please try again later.")));
}

QString MainController::updaterAnswerText(bool answered, const QString &reply) {
  if (!answered)
    return word(QStringLiteral("The updater was asked to look for updates and has not answered."));
  QVariant parsed;
  Plist::fromData(reply.toUtf8(), &parsed);
  const QVariantMap answer = parsed.toMap();
  const QString result = answer.value(QStringLiteral("RESULT")).toString();
  if (result == QLatin1String("UpToDate")) {
    const QString version = answer.value(QStringLiteral("SV")).toString();
    return wordWith("The updater was asked to look for updates and answered that this version (%@) is the newest.",
                    version.isEmpty() ? programVersion() : version);
  }
  // Without an answer of an update server nothing is known about a newer version.
  if (result == QLatin1String("NoServer"))
    return word(QStringLiteral("The updater was asked to look for updates, but no update server answered. Whether a "
                               "newer version exists is not known."));
  if (result == QLatin1String("Available"))
    return wordWith("The updater was asked to look for updates and answered that version %@ is available.",
                    answer.value(QStringLiteral("NEW_VERSION")).toString());
  return word(QStringLiteral("The updater was asked to look for updates and took the request without a result."));
}

QString MainController::helpFilePath() {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!config)
    return {};
  const QString special = settingDict().value(QStringLiteral("SpecialHelp")).toString();
  const QString name = !special.isEmpty()
                           ? word(special)
                           : QFileInfo(word(QStringLiteral("/System/Library/ModemList/English_Help.pdf"))).fileName();
  const QString path = config->getFilePathWithFileName(name);
  if (QFileInfo::exists(path))
    return path;
  // A settings folder of the user's own holds the settings only: the help is the bundle's.
  const QString resources = Bundle::mainBundle().resourcePath();
  const QString shipped = resources.isEmpty() ? QString() : resources + QStringLiteral("/ModemList/") + name;
  return !shipped.isEmpty() && QFileInfo::exists(shipped) ? shipped : QString();
}

void MainController::tbiMainHelpAction(QObject *) {
  const QString path = helpFilePath();
  if (path.isEmpty()) {
    say(QStringLiteral("Help"), word(QStringLiteral("No help is installed with this program.")));
    return;
  }
  if (!openSafari(QUrl::fromLocalFile(path).toString()))
    say(QStringLiteral("Help"), wordWith("The help is the file %@.", QDir::toNativeSeparators(path)));
}

void MainController::openOnlineHelp(QObject *sender) {
  // The operator's help address when the wording has one, else the help that ships.
  const QString address = word(QStringLiteral("STRING_ONLINE_HELP_URL"));
  if (address != QLatin1String("STRING_ONLINE_HELP_URL") && openSafari(address))
    return;
  tbiMainHelpAction(sender);
}

void MainController::assignMenuMnemonics() {
  MenuKeys::assignMnemonics(menuBar);
}
