// The Security page's backup and restore of the PC phonebook and the PC message boxes into one
// file the user chooses (or of the phonebook alone). A file is checked before anything happens:
// only a valid one reaches the backend (768/104) and the phonebook file.
#include "SettingController.h"

#include "ConfigManager.h"
#include "ConfigService.h"
#include "FilePanels.h"
#include "ListFile.h"
#include "Neighbourhood.h"
#include "PBPcFile.h"
#include "PhonebookNeighbour.h"
#include "Plist.h"
#include "PlistArrayFile.h"
#include "PlistList.h"
#include "QELAlertPanel.h"
#include "QELMsgCenter.h"
#include "SettingsBackupFile.h"
#include "WordGlobe.h"

#include <QFile>
#include <QFileInfo>

namespace {
constexpr uint16_t kRestoreMajor = 768, kRestoreMinor = 104;

using WordGlobe::word;

// The result sheet: a text and OK.
void showResult(const char *key) {
  NSRunAlertPanelExt(QString(), word(key), word("OK"));
}

// A failure whose wording names no failure still shows as one.
void showFailure(const char *key) {
  NSRunAlertPanelExt(word("Warning"), word(key), word("OK"));
}

QVariantMap smsSettings() {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  return config ? config->getConfigurationByModule(QStringLiteral("SMS")).toMap() : QVariantMap();
}

QString inModemList(const QString &fileName) {
  return PBPcFile::path(fileName);
}

// The chosen name with its extension replaced by ".plist".
QString plistPath(const QString &chosen) {
  const QFileInfo info(chosen);
  return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".plist");
}

FilePanelOptions panelOptions(const char *titleKey) {
  return {word(titleKey), QString()};
}
const char *const kBackupTitle = "Back up the contacts and messages to a file";
const char *const kRestoreTitle = "Choose a backup to restore";
const char *const kBackupContactsTitle = "Back up the contacts to a file";
const char *const kRestoreContactsTitle = "Choose a backup of the contacts to restore";

// A backup holds lists, so it is read with the limit every list is read with: whatever the
// program wrote into one, it reads back.
bool readBackup(const QString &path, QVariant *content) {
  return Plist::readList(path, content) == Plist::ListRead::Read && content->typeId() == QMetaType::QVariantList;
}

// A file chosen that cannot be opened (no permission to read it, a folder) is told as such, not
// as a file that is no backup: the user can do something about it. True when told.
bool toldUnreadable(const QString &path) {
  QFile file(path);
  if (file.open(QIODevice::ReadOnly))
    return false;
  NSBeginAlertPanelExt(word("Warning"),
                       word("Nothing was restored: the file %1 cannot be read (do you have the permission to read "
                            "it?).")
                           .arg(path),
                       word("OK"));
  return true;
}

void reloadPhonebookPage() {
  if (PhonebookNeighbour *phonebook = Neighbourhood::phonebook())
    phonebook->reloadPCPhoneList();
}
} // namespace

void SettingController::BRSMSandPB(bool on) {
  for (QPushButton *b : {btnBackupSMSAndPB.data(), btnRestoreSMSAndPB.data()})
    if (b)
      b->setEnabled(on);
}

void SettingController::initNibForBackupPhoneBookOnly() {
  if (!ConfigService::sharedConfigService() || !ConfigService::sharedConfigService()->isBackupPhoneBookOnly())
    return;
  for (QPushButton *b : {btnBackupSMSAndPB.data(), btnRestoreSMSAndPB.data()})
    if (b)
      b->setEnabled(true);
}

QString SettingController::getPhoneBookFilePath() const {
  // The phonebook reads phoneBook.plist whatever "PCDataWithIMSI" says, so the backup does too.
  return inModemList(kCMPhoneBookFile);
}

// ---- the page's buttons ----

void SettingController::backupSMSAndPhoneBook() {
  if (ConfigService::sharedConfigService() && ConfigService::sharedConfigService()->isBackupPhoneBookOnly()) {
    backupPhoneBookOnly();
    return;
  }
  backupSMSAndPhoneFile(
      FilePanels::run({QStringLiteral("backupSMSAndPhonebookPanel"), true, QStringLiteral("plist"), QString()}, wndMain,
                      panelOptions(kBackupTitle)));
}

void SettingController::restoreSMSAndPhoneBook() {
  if (ConfigService::sharedConfigService() && ConfigService::sharedConfigService()->isBackupPhoneBookOnly()) {
    restorePhoneBookOnly();
    return;
  }
  restoreSMSAndPhoneFile(
      FilePanels::run({QStringLiteral("restoreSMSAndPhonebookPanel"), false, QStringLiteral("plist"), QString()},
                      wndMain, panelOptions(kRestoreTitle)));
}

void SettingController::backupPhoneBookOnly() {
  backupPhoneFileOnly(
      FilePanels::run({QStringLiteral("backupPhonebookOnlyPanel"), true, QStringLiteral("plist"), QString()}, wndMain,
                      panelOptions(kBackupContactsTitle)));
}

void SettingController::restorePhoneBookOnly() {
  restorePhoneFileOnly(
      FilePanels::run({QStringLiteral("restorePhonebookOnlyPanel"), false, QStringLiteral("plist"), QString()}, wndMain,
                      panelOptions(kRestoreContactsTitle)));
}

// ---- backups ----

// The contacts a backup takes: the phonebook's, with the changes the disk has not taken yet, or
// the file's when no phonebook runs. False when they could not be read.
bool SettingController::contactsForBackup(QVariantList *groups) const {
  if (PhonebookNeighbour *phonebook = Neighbourhood::phonebook())
    return phonebook->pcContactsForBackup(groups);
  PBPcFile::ReadState state = PBPcFile::ReadState::Missing;
  *groups = PBPcFile::read(getPhoneBookFilePath(), &state);
  return state == PBPcFile::ReadState::Read || state == PBPcFile::ReadState::Missing;
}

void SettingController::backupSMSAndPhoneFile(const QString &chosen) {
  writeBackup(chosen, true);
}

void SettingController::backupPhoneFileOnly(const QString &chosen) {
  writeBackup(chosen, false);
}

// Both backups start with the contacts; the full one adds the PC message boxes after them.
void SettingController::writeBackup(const QString &chosen, bool withMessages) {
  if (chosen.isEmpty())
    return;
  QVariantList contacts;
  if (!contactsForBackup(&contacts)) {
    showResult("The backup was not made: the contacts could not be read.");
    return;
  }
  QVariantList root{QVariant(contacts)};
  if (withMessages) {
    QVariantMap pcSms;
    QVariant reports;
    const QString reportsPath = inModemList(kCMSMSListOfReportBoxFile);
    if (ListFile::isUnread(ListFile::read(inModemList(kCMSMSListOfPCFile), &pcSms)) ||
        (QFileInfo::exists(reportsPath) && Plist::readList(reportsPath, &reports) != Plist::ListRead::Read)) {
      showResult("The backup was not made: the messages could not be read.");
      return;
    }
    // Reports put at the box's end since its last whole write are put back in front.
    root << SettingsBackupFile::smsBoxes(smsSettings(), pcSms, PlistArrayFile::newestFirst(reports.toList()));
  }
  const bool written = Plist::writeFile(plistPath(chosen), root);
  if (written)
    showResult(withMessages ? "BackUp SMS And PhoneBook Success." : "Export PhoneBook Success.");
  else
    showFailure(withMessages ? "BackUp SMS And PhoneBook failed. Please confirm the access privileges."
                             : "Export contact(s) failed.Please confirm the access privileges.");
}

// ---- restores ----

void SettingController::restoreSMSAndPhoneFile(const QString &path) {
  if (path.isEmpty())
    return;
  if (toldUnreadable(path))
    return;
  QVariant content;
  const bool read = readBackup(path, &content);
  const QVariantList root = content.toList();
  const QByteArray request = SettingsBackupFile::restoreRequest(path);
  // Nothing happens for a file that is not a backup.
  if (!read || !SettingsBackupFile::isValidFull(root, smsSettings()) ||
      !SettingsBackupFile::isPhonebook(root.value(0))) {
    NSBeginAlertPanelExt(word("Warning"), word("Restore SMS And PhoneBook Failed.Invalid data file!"), word("OK"));
    return;
  }
  const QVariantList phonebook = root.value(0).toList();
  bool contacts;
  if (ConfigService::readBool(QStringLiteral("Setting"), QStringLiteral("RestorePhonebookSuperaddition")))
    contacts = restorePhonebook(phonebook);
  else
    contacts = PBPcFile::write(getPhoneBookFilePath(), phonebook);
  QVariantList reports;
  const bool messages = restoreMessages(SettingsBackupFile::restoredBoxes(root, smsSettings(), &reports));
  // The backend hears of the file once it is restored: its answer makes the message tab read
  // the PC list again.
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSMS, kRestoreMajor, kRestoreMinor, 0, 0, request);
  reloadPhonebookPage();
  showRestoreNotice(contacts, messages, !reports.isEmpty());
}

bool SettingController::restoreMessages(const QHash<QString, QVariantList> &boxes) {
  const QString path = inModemList(kCMSMSListOfPCFile);
  if (path.isEmpty())
    return false;
  bool nothingNew = false;
  ListFile::ReadState state = ListFile::ReadState::Missing;
  const bool written = ListFile::update(
      path,
      [&](QVariantMap &list) {
        nothingNew = SettingsBackupFile::mergeBoxes(list, boxes) == 0;
        return !nothingNew;
      },
      5000, &state);
  // A list that could not be read was left as it is: its messages are not known to be there.
  return written || (nothingNew && !ListFile::isUnread(state));
}

bool SettingController::restorePhonebook(const QVariantList &restored) {
  // Merged into the contacts as the user sees them (changes the disk has not taken included).
  QVariantList current;
  return contactsForBackup(&current) &&
         PBPcFile::write(getPhoneBookFilePath(), SettingsBackupFile::merge(current, restored));
}

void SettingController::restorePhoneFileOnly(const QString &path) {
  if (path.isEmpty())
    return;
  if (toldUnreadable(path))
    return;
  QVariant content;
  const bool read = readBackup(path, &content);
  const QVariantList root = content.toList();
  if (read && root.size() == 1 && SettingsBackupFile::isPhonebook(root.first()) &&
      PBPcFile::write(getPhoneBookFilePath(), root.first().toList()))
    showResult("Import PhoneBook Success.");
  else
    showFailure("Import PhoneBook Failed. Invalid data file!");
  reloadPhonebookPage();
}

// Says what the restore of a valid file did, part by part: a part that could not be written is left as it was.
void SettingController::showRestoreNotice(bool contacts, bool messages, bool reportsLeft) {
  QString text;
  if (contacts && messages)
    text = word("Restore SMS And PhoneBook Success.");
  else if (contacts)
    text = word("The contacts are restored. The messages could not be written and are as they were.");
  else if (messages)
    text = word("The messages are restored. The contacts could not be written and are as they were.");
  else
    text = word("Nothing was restored: neither the contacts nor the messages could be written.");
  if (reportsLeft && (contacts || messages))
    text += QLatin1Char(' ') + word("The delivery reports of the backup are not restored.");
  // Said without waiting: packages keep arriving while it is up.
  NSBeginAlertPanelExt(QString(), text, word("OK"));
}
