// The Security page's backup and restore of the phonebook and the messages: the file's layout
// and checks, and the restore against the simulated modem.
#include "AlertKinds.h"
#include "ConfigManager.h"
#include "FilePanels.h"
#include "PBController.h"
#include "Plist.h"
#include "PlistList.h"
#include "SMSController.h"
#include "SafeFile.h"
#include "SettingFixture.h"
#include "SettingsBackupFile.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimeZone>
#include <sys/stat.h>

namespace {

// A group as one element of a list (a QVariant, so a one-group list is never taken for a copy
// of the group itself).
QVariant group(const QString &name, const QVariantList &contacts = {}) {
  QVariantList g{QVariantMap{{QStringLiteral("groupname"), name}}};
  g << contacts;
  return g;
}
QVariantMap contact(const QString &name) {
  return {{QStringLiteral("username"), name}, {QStringLiteral("mobilephone"), QStringLiteral("1")}};
}

TEST(BackupFile, TheBoxesFollowBoxOrderOrTheThreeBoxesAndTheReports) {
  const QVariantMap pcSms{{QStringLiteral("InBox"), QVariantList{1}},
                          {QStringLiteral("OutBox"), QVariantList{2, 2}},
                          {QStringLiteral("ImportantBox"), QVariantList{3}}};
  const QVariantList reports{9};
  struct Case {
    const char *name;
    QVariantMap settings;
    QList<QVariantList> boxes;
  };
  const Case cases[] = {
      {"three boxes", {}, {{1}, {2, 2}, {}}},
      {"with the report box", {{QStringLiteral("isHaveDeliveryReportBox"), true}}, {{1}, {2, 2}, {}, {9}}},
      {"by boxOrder",
       {{QStringLiteral("boxOrder"), QVariantMap{{QStringLiteral("ImportantBox"), 0},
                                                 {QStringLiteral("DELIVERY_REPORTBOX"), 1},
                                                 {QStringLiteral("InBox"), 2}}}},
       {{3}, {9}, {1}}},
      // Mend: a position that no box holds is an empty array, so the file still restores.
      {"boxOrder with a gap",
       {{QStringLiteral("boxOrder"), QVariantMap{{QStringLiteral("InBox"), 0}, {QStringLiteral("OutBox"), 2}}}},
       {{1}, {}}},
  };
  for (const Case &c : cases) {
    const QVariantList boxes = SettingsBackupFile::smsBoxes(c.settings, pcSms, reports);
    ASSERT_EQ(boxes.size(), c.boxes.size()) << c.name;
    for (int i = 0; i < boxes.size(); ++i)
      EXPECT_EQ(boxes.at(i).toList(), c.boxes.at(i)) << c.name << " box " << i;
    QVariantList root{QVariant(QVariantList{})};
    root << boxes;
    EXPECT_TRUE(SettingsBackupFile::isValidFull(root, c.settings)) << c.name;
  }
}

TEST(BackupFile, AFullBackupIsValidByItsElementCount) {
  const QVariantMap none, reportBox{{QStringLiteral("isHaveDeliveryReportBox"), true}};
  const QVariantMap sixBoxes{{QStringLiteral("boxOrder"),
                              QVariantMap{{"InBox", 0}, {"OutBox", 1}, {"DraftBox", 2}, {"A", 3}, {"B", 4}, {"C", 5}}}};
  const auto root = [](int n) { return QVariantList(n, QVariant(QVariantList{})); };
  EXPECT_TRUE(SettingsBackupFile::isValidFull(root(4), none));
  EXPECT_FALSE(SettingsBackupFile::isValidFull(root(5), none));
  EXPECT_TRUE(SettingsBackupFile::isValidFull(root(5), reportBox));
  EXPECT_TRUE(SettingsBackupFile::isValidFull(root(4), reportBox));
  EXPECT_TRUE(SettingsBackupFile::isValidFull(root(7), sixBoxes));
  EXPECT_FALSE(SettingsBackupFile::isValidFull(root(4), sixBoxes));
}

TEST(BackupFile, OnlyThePhonebooksLayoutIsAPhonebook) {
  EXPECT_TRUE(SettingsBackupFile::isPhonebook(QVariantList{group("G", {contact("A")})}));
  EXPECT_TRUE(SettingsBackupFile::isPhonebook(QVariantList{}));
  EXPECT_FALSE(SettingsBackupFile::isPhonebook(QVariantList{contact("A")}));
  EXPECT_FALSE(SettingsBackupFile::isPhonebook(QVariantList{QVariant(QVariantList{})}));
  EXPECT_FALSE(SettingsBackupFile::isPhonebook(QVariantList{QVariant(QVariantList{QStringLiteral("text")})}));
  EXPECT_FALSE(SettingsBackupFile::isPhonebook(QVariantMap{}));
}

TEST(BackupFile, AMergeAppendsToAGroupOfTheSameNameAndKeepsItsHeader) {
  QVariantList current{group("Work", {contact("A")})};
  QVariantMap header = current[0].toList()[0].toMap();
  header.insert(QStringLiteral("bRes"), true);
  QVariantList work = current[0].toList();
  work[0] = header;
  current[0] = work;
  const QVariantList merged =
      SettingsBackupFile::merge(current, {group("Work", {contact("B")}), group("Home", {contact("C")})});
  ASSERT_EQ(merged.size(), 2);
  EXPECT_EQ(merged[0].toList(), (QVariantList{header, contact("A"), contact("B")}));
  EXPECT_EQ(merged[1], group("Home", {contact("C")}));
}

// Mend: a path that does not fit the request is never cut: the request then names no path (the
// program restores the file by itself; the backend only hears that it did).
TEST(BackupFile, TheRestoreRequestHoldsPathsOfUpTo127Bytes) {
  const QString fits = QLatin1Char('/') + QString(126, QLatin1Char('a'));
  const QByteArray request = SettingsBackupFile::restoreRequest(fits);
  ASSERT_EQ(request.size(), 128);
  EXPECT_EQ(request.left(127), fits.toUtf8());
  EXPECT_EQ(request.at(127), '\0');
  const QByteArray none(128, '\0');
  EXPECT_EQ(SettingsBackupFile::restoreRequest(fits + QLatin1Char('b')), none);
  // Bytes count, not characters.
  EXPECT_EQ(SettingsBackupFile::restoreRequest(QLatin1Char('/') + QString(64, QChar(0x00E4))), none);
  EXPECT_EQ(SettingsBackupFile::restoreRequest(QString()), none);
}

namespace {
// A message of the PC list: a single one, or a long one whose summary holds what identifies it.
QVariantMap sms(const QString &text, int day, int stat = 1, bool concat = false) {
  const QDateTime date(QDate(2026, 11, day), QTime(9, 0), QTimeZone::utc());
  const QVariantMap summary{{QStringLiteral("messagetext"), text},
                            {QStringLiteral("mobilephone"), QStringLiteral("+15550001")},
                            {QStringLiteral("date"), date},
                            {QStringLiteral("stat"), stat}};
  if (concat)
    return {{QStringLiteral("concatSmsFlag"), true},
            {QStringLiteral("concatSmsInfo"), summary},
            {QStringLiteral("smsInfo"), QVariantList{summary}}};
  return {{QStringLiteral("concatSmsFlag"), false},
          {QStringLiteral("concatSmsInfo"), QVariantMap{{QStringLiteral("stat"), stat}}},
          {QStringLiteral("smsInfo"), summary}};
}
QStringList texts(const QVariantList &box) {
  QStringList out;
  for (const QVariant &r : box)
    out << SettingsBackupFile::messageIdentity(r.toMap()).section(QChar(0x1f), 2);
  return out;
}
} // namespace

// Mend: a message read or moved since the backup is the same message (its date, number and
// text), not a new one; what is restored goes into its box in date order, newest first.
TEST(BackupFile, AMessageIsKnownByItsIdentityAndRestoredInDateOrder) {
  QVariantMap list{{QStringLiteral("InBox"), QVariantList{sms("d9", 9), sms("d6 read now", 6, 1), sms("d2", 2)}},
                   {QStringLiteral("ImportantBox"), QVariantList{sms("d4 moved", 4)}},
                   {QStringLiteral("OutBox"), QVariantList{sms("long", 5, 1, true)}}};
  QHash<QString, QVariantList> restored;
  // In the backup: "d6" still unread, "d4" still in the inbox, one long message again, and three
  // that are gone from the list now, one of them twice.
  restored[QStringLiteral("InBox")] = {sms("d1", 1), sms("d6 read now", 6, 0), sms("d4 moved", 4),
                                       sms("d8", 8), sms("d10", 10),           sms("d8", 8)};
  restored[QStringLiteral("OutBox")] = {sms("long", 5, 0, true)};
  restored[QStringLiteral("DraftBox")] = {};
  EXPECT_EQ(SettingsBackupFile::mergeBoxes(list, restored), 3);
  EXPECT_EQ(texts(list.value(QStringLiteral("InBox")).toList()),
            (QStringList{"d10", "d9", "d8", "d6 read now", "d2", "d1"}));
  EXPECT_EQ(list.value(QStringLiteral("ImportantBox")).toList(), QVariantList{sms("d4 moved", 4)});
  EXPECT_EQ(list.value(QStringLiteral("OutBox")).toList(), QVariantList{sms("long", 5, 1, true)});
  EXPECT_TRUE(list.contains(QStringLiteral("DraftBox")));
  // Restored again: nothing new.
  EXPECT_EQ(SettingsBackupFile::mergeBoxes(list, restored), 0);
}

class SettingsBackup : public SettingFixture {
protected:
  QString modemList() const { return dir.filePath(QStringLiteral("ModemList")); }
  QString phoneBook() const { return modemList() + QStringLiteral("/phoneBook.plist"); }
  QVariantList read(const QString &path) const {
    QVariant v;
    Plist::readFile(path, &v);
    return v.toList();
  }
  QString word(const char *key) const { return Map_Name_Item_of_IndexString(QLatin1String(key)); }
};

TEST_F(SettingsBackup, ABackupThenARestoreBringsThePhonebookBackAndTellsTheModem) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  Plist::writeFile(phoneBook(), QVariantList{group("Saved", {contact("A")})});
  Plist::writeFile(modemList() + QStringLiteral("/SmsList_PC.plist"),
                   QVariantMap{{QStringLiteral("InBox"), QVariantList{QVariantMap{{"text", "hi"}}}}});
  const QString file = dir.filePath(QStringLiteral("backup"));
  {
    ScriptedFilePanels panels(file);
    settings()->backupSMSAndPhoneBook();
  }
  // Mend: the panel says what it is for.
  EXPECT_EQ(FilePanels::lastOptions().title, word("Back up the contacts and messages to a file"));
  ASSERT_TRUE(waitAsked(word("BackUp SMS And PhoneBook Success.")));
  const QVariantList root = read(dir.filePath(QStringLiteral("backup.plist")));
  ASSERT_EQ(root.size(), 4);
  EXPECT_EQ(root[0].toList(), QVariantList{group("Saved", {contact("A")})});
  EXPECT_EQ(root[1].toList().size(), 1);

  Plist::writeFile(phoneBook(), QVariantList{group("Changed")});
  {
    ScriptedFilePanels panels(dir.filePath(QStringLiteral("backup.plist")));
    settings()->restoreSMSAndPhoneBook();
  }
  EXPECT_EQ(FilePanels::lastOptions().title, word("Choose a backup to restore"));
  ASSERT_TRUE(waitAsked(word("Restore SMS And PhoneBook Success.")));
  EXPECT_EQ(read(phoneBook()), QVariantList{group("Saved", {contact("A")})});
  EXPECT_EQ(g_PBController->getPCUserByIndex(0, -1).value(QStringLiteral("groupname")).toString(), "Saved");
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(768, 104).size() == 1; }));
  const UIMsg request = received(768, 104).first();
  EXPECT_EQ(request.moduleId, kModuleSMS);
  EXPECT_EQ(request.payload().size(), 128);
  EXPECT_TRUE(request.payload().startsWith(dir.filePath(QStringLiteral("backup.plist")).toUtf8() + '\0'));
}

// A message of the PC list as the message tab keeps it.
QVariant message(const QString &text, int day) {
  const QDateTime date(QDate(2026, 11, day), QTime(9, 0), QTimeZone::utc());
  return QVariantMap{
      {QStringLiteral("concatSmsFlag"), false},
      {QStringLiteral("concatSmsInfo"),
       QVariantMap{{QStringLiteral("mobilephone"), QStringLiteral("+15550001")}, {QStringLiteral("stat"), 1}}},
      {QStringLiteral("smsInfo"), QVariantMap{{QStringLiteral("messagetext"), text},
                                              {QStringLiteral("mobilephone"), QStringLiteral("+15550001")},
                                              {QStringLiteral("date"), date},
                                              {QStringLiteral("stat"), 1}}}};
}

// Mend: the restore puts the PC messages back (never doubling one still there), and says part by
// part what it restored: a message list it cannot write is left as it is and named.
TEST_F(SettingsBackup, ARestorePutsThePcMessagesBackAndSaysWhatItRestored) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  const QString smsList = modemList() + QStringLiteral("/SmsList_PC.plist");
  const auto box = [&](const char *name) {
    QVariant v;
    Plist::readFile(smsList, &v);
    return v.toMap().value(QLatin1String(name)).toList();
  };
  Plist::writeFile(phoneBook(), QVariantList{group("Saved", {contact("A")})});
  const QVariantList inBox{message("first", 1), message("second", 2)};
  Plist::writeFile(smsList, QVariantMap{{QStringLiteral("InBox"), inBox},
                                        {QStringLiteral("OutBox"), QVariantList{message("sent", 3)}},
                                        {QStringLiteral("DraftBox"), QVariantList{message("draft", 4)}}});
  const QString file = dir.filePath(QStringLiteral("messages.plist"));
  settings()->backupSMSAndPhoneFile(file);
  ASSERT_TRUE(waitAsked(word("BackUp SMS And PhoneBook Success.")));

  // The four are deleted and a new one arrives before the restore.
  Plist::writeFile(smsList, QVariantMap{{QStringLiteral("InBox"), QVariantList{message("new", 5)}},
                                        {QStringLiteral("OutBox"), QVariantList{}},
                                        {QStringLiteral("DraftBox"), QVariantList{}}});
  Plist::writeFile(phoneBook(), QVariantList{group("Changed")});
  for (int round = 1; round <= 2; ++round) {
    settings()->restoreSMSAndPhoneFile(file);
    ASSERT_TRUE(waitAsked(word("Restore SMS And PhoneBook Success."), round));
    // In date order, newest first, as the box keeps its messages.
    EXPECT_EQ(box("InBox"), (QVariantList{message("new", 5), message("second", 2), message("first", 1)})) << round;
    EXPECT_EQ(box("OutBox"), QVariantList{message("sent", 3)}) << round;
    EXPECT_EQ(box("DraftBox"), QVariantList{message("draft", 4)}) << round;
    EXPECT_EQ(read(phoneBook()), QVariantList{group("Saved", {contact("A")})});
    // The message tab reads the list again once the modem has heard of the restore.
    ASSERT_TRUE(testsupport::waitUntil([&] { return g_SMSController->boxList(AT_PC, InBox).size() == 3; }));
    EXPECT_EQ(g_SMSController->boxList(AT_PC, OutBox).size(), 1);
  }

  // A list that cannot be read (a FIFO) is not written over; the contacts still come back.
  QFile::remove(smsList);
  ASSERT_EQ(::mkfifo(QFile::encodeName(smsList).constData(), 0600), 0);
  Plist::writeFile(phoneBook(), QVariantList{group("Changed")});
  settings()->restoreSMSAndPhoneFile(file);
  ASSERT_TRUE(waitAsked(word("The contacts are restored. The messages could not be written and are as they were.")));
  EXPECT_TRUE(QFileInfo(smsList).exists() && !QFileInfo(smsList).isFile());
  EXPECT_EQ(read(phoneBook()), QVariantList{group("Saved", {contact("A")})});
  EXPECT_EQ(askedCount(word("Restore SMS And PhoneBook Success.")), 2);
}

TEST_F(SettingsBackup, DeliveryReportsInTheBackupAreNamedAsNotRestored) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ConfigManager::sharedConfigManager()->setConfigurationByModuleKeyAndValue(
      QStringLiteral("SMS"), QStringLiteral("isHaveDeliveryReportBox"), true);
  const QString file = dir.filePath(QStringLiteral("reports.plist"));
  Plist::writeFile(file, QVariantList{QVariantList{group("G")}, QVariantList{message("in", 1)}, QVariantList{},
                                      QVariantList{}, QVariantList{QVariantMap{{QStringLiteral("RESULT"), 1}}}});
  settings()->restoreSMSAndPhoneFile(file);
  ASSERT_TRUE(waitAsked(word("Restore SMS And PhoneBook Success.") + QLatin1Char(' ') +
                        word("The delivery reports of the backup are not restored.")));
  QVariant list;
  Plist::readFile(modemList() + QStringLiteral("/SmsList_PC.plist"), &list);
  EXPECT_EQ(list.toMap().value(QStringLiteral("InBox")).toList(), QVariantList{message("in", 1)});
}

// Mend: a backup takes the contacts as the phonebook holds them (changes the disk refused
// included), and is not made when the phonebook file could not be read.
TEST_F(SettingsBackup, ABackupTakesThePhonebooksContactsOrIsNotMade) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  Plist::writeFile(phoneBook(), QVariantList{group("Saved", {contact("A")})});
  g_PBController->reloadPCPhoneList();
  {
    SafeFile::setWriteFaultForTesting([](qint64) { return ENOSPC; });
    g_PBController->setCurrentgroup(0);
    g_PBController->addUser2CurGrop(contact("Unsaved"));
    SafeFile::setWriteFaultForTesting(nullptr);
  }
  EXPECT_EQ(read(phoneBook()), QVariantList{group("Saved", {contact("A")})});
  const QString file = dir.filePath(QStringLiteral("unsaved.plist"));
  settings()->backupSMSAndPhoneFile(file);
  ASSERT_TRUE(waitAsked(word("BackUp SMS And PhoneBook Success.")));
  EXPECT_EQ(read(file).value(0).toList(), QVariantList{group("Saved", {contact("A"), contact("Unsaved")})});

  // An unreadable phonebook file: neither backup is made.
  QFile::remove(phoneBook());
  ASSERT_EQ(::mkfifo(QFile::encodeName(phoneBook()).constData(), 0600), 0);
  g_PBController->reloadPCPhoneList();
  const QString full = dir.filePath(QStringLiteral("full.plist")), only = dir.filePath(QStringLiteral("only.plist"));
  settings()->backupSMSAndPhoneFile(full);
  settings()->backupPhoneFileOnly(only);
  ASSERT_TRUE(waitAsked(word("The backup was not made: the contacts could not be read."), 2));
  EXPECT_FALSE(QFileInfo::exists(full));
  EXPECT_FALSE(QFileInfo::exists(only));
  EXPECT_EQ(askedCount(word("BackUp SMS And PhoneBook Success.")), 1);

  // An unreadable message list: no backup either.
  QFile::remove(phoneBook());
  Plist::writeFile(phoneBook(), QVariantList{group("Saved")});
  g_PBController->reloadPCPhoneList();
  const QString smsList = modemList() + QStringLiteral("/SmsList_PC.plist");
  QFile::remove(smsList);
  ASSERT_EQ(::mkfifo(QFile::encodeName(smsList).constData(), 0600), 0);
  settings()->backupSMSAndPhoneFile(full);
  ASSERT_TRUE(waitAsked(word("The backup was not made: the messages could not be read.")));
  EXPECT_FALSE(QFileInfo::exists(full));
}

// Mend: a file is checked before anything happens; an invalid one reaches neither the modem nor
// the phonebook file.
TEST_F(SettingsBackup, AnInvalidFileIsRefusedBeforeTheModemHearsOfIt) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  Plist::writeFile(phoneBook(), QVariantList{group("Kept")});
  const QString malformed = dir.filePath(QStringLiteral("malformed.plist"));
  Plist::writeFile(malformed,
                   QVariantList{QVariantList{contact("NotAGroup")}, QVariantList{}, QVariantList{}, QVariantList{}});
  const QString wrongCount = dir.filePath(QStringLiteral("count.plist"));
  Plist::writeFile(wrongCount, QVariantList{QVariantList{}, QVariantList{}});
  // Files nesting too deeply for the reader, disguised to look shallow.
  QStringList paths{malformed, wrongCount};
  for (const QByteArray &bytes : testsupport::disguisedDeepPlists()) {
    QFile f(dir.filePath(QStringLiteral("deep%1.plist").arg(paths.size())));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    paths << f.fileName();
  }
  for (const QString &path : paths)
    settings()->restoreSMSAndPhoneFile(path);
  EXPECT_EQ(askedCount(word("Restore SMS And PhoneBook Failed.Invalid data file!")), 4);
  // A file that cannot be opened (gone, or refused to this user) is told as one that cannot be
  // read, naming it, on both roads; never as a file that is no backup.
  const QString gone = dir.filePath(QStringLiteral("gone.plist"));
  settings()->restoreSMSAndPhoneFile(gone);
  settings()->restorePhoneFileOnly(gone);
  EXPECT_EQ(askedCount(word("Nothing was restored: the file %1 cannot be read (do you have the permission to read "
                            "it?).")
                           .arg(gone)),
            2);
  EXPECT_EQ(askedCount(word("Restore SMS And PhoneBook Failed.Invalid data file!")), 4);
  EXPECT_EQ(askedCount(word("Import PhoneBook Failed. Invalid data file!")), 0);
  EXPECT_EQ(read(phoneBook()), QVariantList{group("Kept")});
  ASSERT_TRUE(settle());
  EXPECT_TRUE(received(768, 104).isEmpty());
}

// A failure shows the warning's icon, also where its words name no failure.
TEST_F(SettingsBackup, AFailedBackupOrRestoreShowsAsAWarning) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  const QString two = dir.filePath(QStringLiteral("two.plist"));
  Plist::writeFile(two, QVariantList{QVariantList{}, QVariantList{}});
  settings()->restoreSMSAndPhoneFile(two);
  settings()->restorePhoneFileOnly(two);
  settings()->backupSMSAndPhoneFile(dir.filePath(QStringLiteral("missing/full.plist")));
  settings()->backupPhoneFileOnly(dir.filePath(QStringLiteral("missing/only.plist")));
  for (const char *key :
       {"Restore SMS And PhoneBook Failed.Invalid data file!", "Import PhoneBook Failed. Invalid data file!",
        "BackUp SMS And PhoneBook failed. Please confirm the access privileges.",
        "Export contact(s) failed.Please confirm the access privileges."}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(waitAsked(word(key)));
    for (const ModalQuestion &q : answers->asked())
      if (q.message == word(key)) {
        EXPECT_EQ(AlertKinds::iconFor(q.title, q.message, false), QMessageBox::Warning) << q.title.toStdString();
      }
  }
}

TEST_F(SettingsBackup, TheMergeOptionAddsTheRestoredGroupsToThePhonebook) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  ConfigManager::sharedConfigManager()->setConfigurationByModuleKeyAndValue(
      QStringLiteral("Setting"), QStringLiteral("RestorePhonebookSuperaddition"), true);
  Plist::writeFile(phoneBook(), QVariantList{group("Work", {contact("A")})});
  const QString file = dir.filePath(QStringLiteral("merge.plist"));
  Plist::writeFile(file, QVariantList{QVariantList{group("Work", {contact("B")}), group("Home")}, QVariantList{},
                                      QVariantList{}, QVariantList{}});
  settings()->restoreSMSAndPhoneFile(file);
  ASSERT_TRUE(waitAsked(word("Restore SMS And PhoneBook Success.")));
  EXPECT_EQ(read(phoneBook()), (QVariantList{group("Work", {contact("A"), contact("B")}), group("Home")}));
}

TEST_F(SettingsBackup, ThePhonebookOnlyFileHoldsThePhonebookAloneAndReportsAFailedWrite) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  Plist::writeFile(phoneBook(), QVariantList{group("Only", {contact("A")})});
  settings()->backupPhoneFileOnly(dir.filePath(QStringLiteral("only.plist")));
  ASSERT_TRUE(waitAsked(word("Export PhoneBook Success.")));
  EXPECT_EQ(read(dir.filePath(QStringLiteral("only.plist"))),
            QVariantList{QVariant(QVariantList{group("Only", {contact("A")})})});
  // Mend: a write that fails says so.
  settings()->backupPhoneFileOnly(dir.filePath(QStringLiteral("missing/only.plist")));
  ASSERT_TRUE(waitAsked(word("Export contact(s) failed.Please confirm the access privileges.")));
  // Restoring it: one element of the phonebook's layout, else nothing is written.
  Plist::writeFile(phoneBook(), QVariantList{group("Other")});
  settings()->restorePhoneFileOnly(dir.filePath(QStringLiteral("only.plist")));
  ASSERT_TRUE(waitAsked(word("Import PhoneBook Success.")));
  EXPECT_EQ(read(phoneBook()), QVariantList{group("Only", {contact("A")})});
  const QString two = dir.filePath(QStringLiteral("two.plist"));
  Plist::writeFile(two, QVariantList{QVariantList{}, QVariantList{}});
  settings()->restorePhoneFileOnly(two);
  ASSERT_TRUE(waitAsked(word("Import PhoneBook Failed. Invalid data file!")));
  EXPECT_EQ(read(phoneBook()), QVariantList{group("Only", {contact("A")})});
}

// Mend: a backup the program wrote it restores, whatever its size or the length of its path; the
// Contacts page then shows the restored count and offers the restored groups to copy into.
TEST_F(SettingsBackup, ALargeBackupAtALongPathRestoresAndTheContactsPageFollows) {
  if (!launch())
    GTEST_SKIP() << "no session bus";
  const QString smsList = modemList() + QStringLiteral("/SmsList_PC.plist");
  // About 36 MB of messages: over the limit of a settings file, which a restore read backups
  // with (the test ran with 100 MB as well; it takes longer than the suite should wait).
  QVariantList inBox;
  const QString filler(400'000, QLatin1Char('m'));
  for (int i = 0; i < 90; ++i)
    inBox << message(filler + QString::number(i), 1 + i % 28);
  Plist::writeFile(smsList, QVariantMap{{QStringLiteral("InBox"), inBox}});
  Plist::writeFile(phoneBook(), QVariantList{group("Saved", {contact("A"), contact("B")}), group("Family")});
  g_PBController->reloadPCPhoneList();
  const QString folder = dir.filePath(QString(120, QLatin1Char('f')));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + QStringLiteral("/backup.plist");
  ASSERT_GT(file.toUtf8().size(), 127);
  settings()->backupSMSAndPhoneFile(file);
  ASSERT_TRUE(waitAsked(word("BackUp SMS And PhoneBook Success.")));
  ASSERT_GT(QFileInfo(file).size(), 34'000'000);

  // Everything changes before the restore: the messages go, the groups are renamed.
  Plist::writeFile(smsList, QVariantMap{{QStringLiteral("InBox"), QVariantList{}}});
  Plist::writeFile(phoneBook(), QVariantList{group("Renamed", {contact("C")}), group("Other")});
  g_PBController->reloadPCPhoneList();
  ASSERT_TRUE(g_PBController->controls().moveMenu.contains(QStringLiteral("Other")));
  settings()->restoreSMSAndPhoneFile(file);
  ASSERT_TRUE(waitAsked(word("Restore SMS And PhoneBook Success.")));
  QVariant list;
  ASSERT_EQ(Plist::readList(smsList, &list), Plist::ListRead::Read);
  EXPECT_EQ(list.toMap().value(QStringLiteral("InBox")).toList().size(), 90);
  EXPECT_EQ(read(phoneBook()), (QVariantList{group("Saved", {contact("A"), contact("B")}), group("Family")}));
  // The backend hears of it, without a path its field cannot hold.
  ASSERT_TRUE(testsupport::waitUntil([&] { return received(768, 104).size() == 1; }));
  EXPECT_EQ(received(768, 104).first().payload().left(128), QByteArray(128, '\0'));
  // The Contacts page: the restored count, and the restored groups in its Copy to menu.
  const QString shownCount = word("Cur %d  Maxcur %d").section(QStringLiteral("%d"), 0, 0) + QStringLiteral("2 ");
  EXPECT_TRUE(g_PBController->controls().capacity.startsWith(shownCount))
      << g_PBController->controls().capacity.toStdString();
  const QStringList menu = g_PBController->controls().moveMenu;
  EXPECT_FALSE(menu.contains(QStringLiteral("Other"))) << menu.join(',').toStdString();
  EXPECT_FALSE(menu.contains(QStringLiteral("Renamed"))) << menu.join(',').toStdString();
  EXPECT_TRUE(menu.contains(QStringLiteral("Family")) || menu.contains(QStringLiteral("Saved")))
      << menu.join(',').toStdString();
}

} // namespace
