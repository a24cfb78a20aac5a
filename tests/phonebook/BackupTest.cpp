// Contacts in and out of files without a backend: export, import, the number update rule, the
// backups and their restore.
#include "FilePanels.h"
#include "PBFixture.h"
#include "ShippedWording.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {
using namespace pbtest;

// Looks up the program's text for a key, so the expected messages follow the current wording.
QString word(const char *key) {
  return Map_Name_Item_of_IndexString(QLatin1String(key));
}

const QVariantMap kRule{{QStringLiteral("0171"), QStringLiteral("+49171")},
                        {QStringLiteral("030"), QStringLiteral("+4930")}};

// Runs the controller without a backend: SIM contents are given through read(), and modem answers
// are handed in by calling applyWriteResult directly.
class PhonebookFilesTest : public PBFixture {
protected:
  RecordingPage page;

  // Starts a fresh controller with these groups and PhoneBook settings and attaches the recording
  // page; loops call it once per case to start over.
  PBController &startWith(const QVariantList &groups, QVariantMap phoneBook = {}) {
    PBController &c = start(groups, phoneBook);
    c.setPage(&page);
    return c;
  }
  // The store's backup folder, made when missing.
  QString backupFolder(const char *store) const {
    // The store's backups live under modemList()/PhonebookBackup/<store>.
    const QString folder = modemList() + QStringLiteral("/PhonebookBackup/") + QLatin1String(store);
    QDir().mkpath(folder);
    return folder;
  }
  // Sorted by name, so first() is the earliest name.
  QStringList backups(const char *store) const { return QDir(backupFolder(store)).entryList(QDir::Files, QDir::Name); }
  // A file that cannot be read, or whose root is not an array, gives an empty list.
  QVariantList readList(const QString &path) const {
    QVariant v;
    Plist::readFile(path, &v);
    return v.toList();
  }
  // The message of each question asked so far, in the order asked; alerts go through the same
  // scripted answers.
  QStringList alerts() const {
    QStringList messages;
    for (const ModalQuestion &q : answers->asked())
      messages << q.message;
    return messages;
  }
  QStringList mobilesOfGroup(int g) const {
    QStringList numbers;
    for (int i = 0; i < pb->sumOfContactInGroup(g); ++i)
      numbers << pb->getPCUserByIndex(g, i).value(PBKey::kMobilePhone).toString();
    return numbers;
  }
};

TEST_F(PhonebookFilesTest, TheUpdateRuleRewritesOnlyTenAndElevenCharacterNumbersWithAKnownPrefix) {
  struct Case {
    const char *number;
    bool withRule;
    const char *expected;
  };
  // Eleven characters with a four-character prefix: 0171 1234567 becomes +49171 1234567. Ten
  // characters with a three-character prefix: 030 1234567 becomes +4930 1234567. Any other length,
  // or an unknown prefix, is kept.
  const Case cases[] = {
      {"01711234567", true, "+491711234567"}, // 11 characters: a four-character prefix
      {"0301234567", true, "+49301234567"},   // 10 characters: a three-character prefix
      {"017112345678", true, "017112345678"}, // 12 characters are left alone
      {"0991234567", true, "0991234567"},     // a prefix the rule does not know
      {"030123456", true, "030123456"},       // 9 characters
      {"01711234567", false, "01711234567"},  // no rule
  };
  for (const Case &c : cases) {
    // A new controller for each case, because whether the rule is present is a setting read at
    // start.
    startWith({}, c.withRule ? QVariantMap{{QStringLiteral("PhonebookUpdatedRule"), kRule}} : QVariantMap());
    PBContactRecord record = contact(QStringLiteral("A"), QLatin1String(c.number));
    const bool changed = pb->updateContactNumber(record);
    EXPECT_EQ(record.value(PBKey::kMobilePhone).toString(), QLatin1String(c.expected)) << c.number;
    // updateContactNumber reports a change exactly when the number differs from what it was.
    EXPECT_EQ(changed, QLatin1String(c.number) != QLatin1String(c.expected)) << c.number;
    // Checked on a fresh copy, because `record` has already been rewritten; a number the rule
    // would change does not count as updated.
    EXPECT_EQ(pb->contactIsUpdated(contact(QStringLiteral("A"), QLatin1String(c.number))), !changed) << c.number;
  }
  // A record without a mobile number counts as updated.
  EXPECT_TRUE(pb->contactIsUpdated(contact(QStringLiteral("A"), QString())));
}

TEST_F(PhonebookFilesTest, APhonebookWithNothingToRewriteIsAlreadyTransformedWithoutAQuestion) {
  // +4930111 matches neither prefix, so there is nothing to rewrite: no question is asked, no
  // backup is made, and the window shows the result without being busy.
  startWith({group(QStringLiteral("G"), {contact(QStringLiteral("A"), QStringLiteral("+4930111"))})},
            {{QStringLiteral("PhonebookUpdatedRule"), kRule}});
  pb->updatePhonebook();
  EXPECT_TRUE(answers->asked().isEmpty());
  EXPECT_EQ(page.results, QStringList{word("Contacts are already transformed to new format.")});
  EXPECT_TRUE(pb->controls().updateWindowShown);
  EXPECT_FALSE(pb->controls().updateWindowBusy);
  EXPECT_TRUE(backups("PC").isEmpty());
}

TEST_F(PhonebookFilesTest, ThePcUpdateBacksUpThenRewritesEveryGroupAndWritesTheFile) {
  startWith({group(QStringLiteral("A"), {contact(QStringLiteral("Ann"), QStringLiteral("01711234567"))}),
             group(QStringLiteral("B"), {contact(QStringLiteral("Ben"), QStringLiteral("0301234567")),
                                         contact(QStringLiteral("Bob"), QStringLiteral("112"))})},
            {{QStringLiteral("PhonebookUpdatedRule"), kRule}});
  pb->updatePhonebook();
  // The update asks first whether to update and then asks for confirmation; both are agreed to
  // here, so the rewrite goes ahead.
  ASSERT_EQ(answers->asked().size(), 2);
  EXPECT_EQ(answers->asked().at(0).message, word("Do you want to update our contacts to the new rules?"));
  EXPECT_EQ(answers->asked().at(1).message, word("Are you sure?"));
  EXPECT_EQ(page.results, QStringList{word("Contacts are updated successfully.")});
  EXPECT_EQ(mobilesOfGroup(0), QStringList{"+491711234567"});
  EXPECT_EQ(mobilesOfGroup(1), (QStringList{"+49301234567", "112"}));
  EXPECT_EQ(pb->phonebookOperate(), kPBOperationNone);
  // The backup holds the numbers before, the file the numbers after.
  ASSERT_EQ(backups("PC").size(), 1);
  // A PC backup is a list of groups. In each group's list, entry 0 is the group itself and entry 1
  // is the first contact, so this reads Ann's old number.
  const QVariantList backup = readList(backupFolder("PC") + u'/' + backups("PC").first());
  EXPECT_EQ(backup.value(0).toList().value(1).toMap().value(PBKey::kMobilePhone).toString(), "01711234567");
  EXPECT_EQ(readList(phoneBookPath()).value(0).toList().value(1).toMap().value(PBKey::kMobilePhone).toString(),
            "+491711234567");
}

TEST_F(PhonebookFilesTest, ANoToEitherQuestionChangesNothingAndClosesTheWindow) {
  // The first script says no to the first question; the second says yes to it and then no to the
  // confirmation.
  for (const QList<int> &script : {QList<int>{0}, QList<int>{1, 0}}) {
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>(script);
    startWith({group(QStringLiteral("A"), {contact(QStringLiteral("Ann"), QStringLiteral("01711234567"))})},
              {{QStringLiteral("PhonebookUpdatedRule"), kRule}});
    pb->updatePhonebook();
    EXPECT_EQ(mobilesOfGroup(0), QStringList{"01711234567"});
    EXPECT_FALSE(pb->controls().updateWindowShown);
    EXPECT_TRUE(backups("PC").isEmpty());
  }
}

// Mend: without a backup the numbers are not rewritten.
TEST_F(PhonebookFilesTest, AnUpdateWhoseBackupCannotBeWrittenStopsWithTheFailureText) {
  startWith({group(QStringLiteral("A"), {contact(QStringLiteral("Ann"), QStringLiteral("01711234567"))})},
            {{QStringLiteral("PhonebookUpdatedRule"), kRule}});
  // A file where the backup folder belongs.
  QFile blocker(modemList() + QStringLiteral("/PhonebookBackup"));
  // Opening for writing creates an empty file where the backup folder should be, so the backup
  // cannot be made.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  pb->updatePhonebook();
  EXPECT_EQ(page.results, QStringList{word("Contacts are failed to updated.")});
  EXPECT_EQ(mobilesOfGroup(0), QStringList{"01711234567"});
  // The file on disk keeps the old number, as the group in memory does.
  EXPECT_EQ(readList(phoneBookPath()).value(0).toList().value(1).toMap().value(PBKey::kMobilePhone).toString(),
            "01711234567");
  EXPECT_EQ(pb->phonebookOperate(), kPBOperationNone);
}

// Mend: a backup never replaces another one made in the same minute.
TEST_F(PhonebookFilesTest, BackupsWithinOneMinuteEachKeepTheirOwnFile) {
  startWith({group(QStringLiteral("A"), {contact(QStringLiteral("Ann"), QStringLiteral("1"))})});
  // Three backups in quick succession fall within one minute, yet each one must get its own file.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(pb->backupPhonebook());
  const QStringList files = backups("PC");
  ASSERT_EQ(files.size(), 3);
  for (const QString &name : files) {
    EXPECT_TRUE(name.startsWith(QStringLiteral("PC-"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".plist"))) << name.toStdString();
    // Each file written is accepted as a PC backup.
    EXPECT_TRUE(PBController::backupFileIsValidToPC(QVariant(readList(backupFolder("PC") + u'/' + name))));
  }
  // Only the PC and the SIM have backups.
  pb->setLastSelectSavePos(kSaveInME);
  EXPECT_FALSE(pb->backupPhonebook());
  // For the ME store there is no backup folder at all, which is why backupPhonebook returns false.
  EXPECT_TRUE(pb->backupFileBasePath().isEmpty());
}

TEST_F(PhonebookFilesTest, ExportWritesTheSelectedRowsInReverseOrderWithoutTheStoreTag) {
  startWith({group(QStringLiteral("G"), {contact(QStringLiteral("A"), QStringLiteral("1")),
                                         contact(QStringLiteral("B"), QStringLiteral("2"), {{PBKey::kSavePos, "X"}}),
                                         contact(QStringLiteral("C"), QStringLiteral("3"))})});
  // All three rows are selected, including B, which carries a store tag that the export must drop.
  pb->contactSelectionChanged({0, 1, 2});
  {
    // The panel object lives only inside this block and answers the one save panel with the path
    // "panel"; the file written gets the .plist extension.
    ScriptedFilePanels panels(dir.filePath(QStringLiteral("panel")));
    pb->exportPhoneBook();
    ASSERT_EQ(panels.asked().size(), 1);
    EXPECT_TRUE(panels.asked().first().save);
  }
  EXPECT_EQ(readList(dir.filePath(QStringLiteral("panel.plist"))).size(), 3);
  // A name typed with another extension in the panel: the file is "typed.plist", not
  // "typed.txt.plist"; where that file is there, the user is asked before it is replaced.
  for (const int answer : {ModalQuestions::kDefaultAnswer, ModalQuestions::kAlternateAnswer, -1}) {
    SCOPED_TRACE(answer);
    const QString kept = dir.filePath(QStringLiteral("typed.plist"));
    if (answer != -1)
      ASSERT_TRUE(Plist::writeFile(kept, QVariantList{}));
    else
      QFile::remove(kept);
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>(answer == -1 ? QList<int>{} : QList<int>{answer});
    ScriptedFilePanels panels(dir.filePath(QStringLiteral("typed.txt")));
    pb->exportPhoneBook();
    EXPECT_EQ(answers->asked().size(), answer == -1 ? 0 : 1);
    // Only the alternate answer leaves the earlier empty list in place, which gives size 0.
    EXPECT_EQ(readList(kept).size(), answer == ModalQuestions::kAlternateAnswer ? 0 : 3);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("typed.txt.plist"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("typed.txt"))));
  }
  answers.reset();
  answers = std::make_unique<ScriptedAnswers>();
  // The name's extension becomes ".plist".
  pb->backupPhonebookFile(dir.filePath(QStringLiteral("out.txt")));
  const QVariantList written = readList(dir.filePath(QStringLiteral("out.plist")));
  ASSERT_EQ(written.size(), 3);
  QStringList names;
  for (const QVariant &v : written) {
    names << v.toMap().value(PBKey::kUserName).toString();
    EXPECT_FALSE(v.toMap().contains(PBKey::kSavePos));
  }
  // Selected rows are written in reverse: A, B, C becomes C, B, A.
  EXPECT_EQ(names, (QStringList{"C", "B", "A"}));
  EXPECT_TRUE(alerts().isEmpty());
  // A folder that does not exist: the alert, and nothing left behind.
  pb->backupPhonebookFile(dir.filePath(QStringLiteral("missing/out.plist")));
  EXPECT_EQ(alerts(), QStringList{word("Export contact(s) failed.Please confirm the access privileges.")});
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/out.plist"))));
  // Nothing selected: nothing written.
  pb->contactSelectionChanged({});
  pb->backupPhonebookFile(dir.filePath(QStringLiteral("none.plist")));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.plist"))));
}

// Mend: the imported contacts reach phoneBook.plist, also when the store fills up on the way.
TEST_F(PhonebookFilesTest, APcImportSkipsNamelessEntriesAndIsOnDiskForTheNextController) {
  // Of the four entries, the one without a name and the bare string are skipped. "No Number" is
  // kept, because only a name is needed.
  startWith({group(QStringLiteral("G"))});
  const QString file = dir.filePath(QStringLiteral("in.plist"));
  Plist::writeFile(
      file, QVariantList{contact(QStringLiteral("Valid"), QStringLiteral("1")), contact(QString(), QStringLiteral("2")),
                         contact(QStringLiteral("No Number"), QString()), QStringLiteral("not a contact")});
  pb->restorePhonebookFile(file);
  EXPECT_TRUE(alerts().isEmpty());
  // A new controller started without groups still finds two contacts in G, so the import reached
  // the phonebook file on disk.
  startWith({});
  ASSERT_EQ(pb->sumOfContactInGroup(0), 2);
  QStringList names;
  for (int i = 0; i < 2; ++i) {
    names << pb->getPCUserByIndex(0, i).value(PBKey::kUserName).toString();
    EXPECT_EQ(pb->getPCUserByIndex(0, i).value(PBKey::kGroupName).toString(), "G");
  }
  EXPECT_EQ(names, (QStringList{"No Number", "Valid"}));
}

TEST_F(PhonebookFilesTest, AnImportWithoutAnyValidEntryAlertsThatTheDataIsInvalid) {
  const QString invalid = word("Import contact(s) failed.The data is invalid!");
  struct Case {
    const char *name;
    QVariant content;
  };
  // A file whose entries all lack names, an empty array, and a dictionary at the root each give
  // the invalid-data alert and add nothing.
  const Case cases[] = {
      {"nameless", QVariantList{contact(QString(), QStringLiteral("1")), contact(QString(), QStringLiteral("2"))}},
      {"empty", QVariantList{}},
      {"not an array", QVariantMap{{QStringLiteral("username"), QStringLiteral("A")}}},
  };
  for (const Case &c : cases) {
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>();
    startWith({group(QStringLiteral("G"))});
    const QString file = dir.filePath(QStringLiteral("bad.plist"));
    Plist::writeFile(file, c.content);
    pb->restorePhonebookFile(file);
    EXPECT_EQ(alerts(), QStringList{invalid}) << c.name;
    EXPECT_EQ(pb->sumOfContactInGroup(0), 0) << c.name;
  }
}

// A file nesting too deeply for the reader, disguised to look shallow, is refused like any
// invalid one, and the phonebook is as it was.
TEST_F(PhonebookFilesTest, ADisguisedDeepImportIsRefusedAsInvalid) {
  const QString invalid = word("Import contact(s) failed.The data is invalid!");
  // Each deep file is tried against a fresh phonebook holding Kept, so a refusal can be checked
  // against an unchanged store.
  for (const QByteArray &bytes : testsupport::disguisedDeepPlists()) {
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>();
    startWith({group(QStringLiteral("G"), {contact(QStringLiteral("Kept"), QStringLiteral("1"))})});
    const QString file = dir.filePath(QStringLiteral("deep.plist"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    pb->restorePhonebookFile(file);
    EXPECT_EQ(alerts(), QStringList{invalid});
    ASSERT_EQ(pb->sumOfContactInGroup(0), 1);
    EXPECT_EQ(pb->getPCUserByIndex(0, 0).value(PBKey::kUserName).toString(), "Kept");
  }
}

// An imported contact is held to the PC store's field lengths, as one typed in is; a file too
// large to read is refused as too large, not as one without contacts.
TEST_F(PhonebookFilesTest, AnImportIsHeldToTheFieldLengthsAndATooLargeFileIsSaidToBe) {
  startWith({group(QStringLiteral("G"))});
  const QString file = dir.filePath(QStringLiteral("long.plist"));
  // The name has a million characters, and the number and e-mail a thousand each; each is cut to
  // 40 characters on import.
  QVariantMap huge = contact(QString(1000000, QLatin1Char('n')), QString(1000, QLatin1Char('5')));
  huge.insert(PBKey::kEmail, QString(1000, QLatin1Char('e')));
  Plist::writeFile(file, QVariantList{huge});
  pb->restorePhonebookFile(file);
  EXPECT_TRUE(alerts().isEmpty());
  // A new controller reads the cut values back from disk.
  startWith({});
  ASSERT_EQ(pb->sumOfContactInGroup(0), 1);
  const PBContactRecord read = pb->getPCUserByIndex(0, 0);
  EXPECT_EQ(read.value(PBKey::kUserName).toString(), QString(40, QLatin1Char('n')));
  EXPECT_EQ(read.value(PBKey::kMobilePhone).toString(), QString(40, QLatin1Char('5')));
  EXPECT_EQ(read.value(PBKey::kEmail).toString(), QString(40, QLatin1Char('e')));

  const QString large = dir.filePath(QStringLiteral("large.plist"));
  QFile f(large);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Over 33 MiB of blank padding makes the file too large to read. The alert says the file is too
  // large rather than that the data is invalid, and no contact comes in.
  f.write("<plist><array>" + QByteArray(33 * 1024 * 1024, ' ') + "</array></plist>");
  f.close();
  answers.reset();
  answers = std::make_unique<ScriptedAnswers>();
  startWith({group(QStringLiteral("G"))});
  pb->restorePhonebookFile(large);
  EXPECT_EQ(alerts(), QStringList{word("Import contact(s) failed.The file is too large!")});
  EXPECT_EQ(pb->sumOfContactInGroup(0), 0);
}

TEST_F(PhonebookFilesTest, APcImportStopsAtAFullStoreKeepingWhatCameBefore) {
  QVariantList full;
  for (int i = 0; i < 99; ++i)
    full << contact(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')), QString::number(i));
  // With 99 contacts held and room for 100, X1 fits and X2 does not, so the notice reads 1 of 2.
  startWith({group(QStringLiteral("G"), full)}, {{QStringLiteral("PCContactsMaxCount"), 100}});
  const QString file = dir.filePath(QStringLiteral("in.plist"));
  Plist::writeFile(file, QVariantList{contact(QStringLiteral("X1"), QStringLiteral("1")),
                                      contact(QStringLiteral("X2"), QStringLiteral("2"))});
  pb->restorePhonebookFile(file);
  // How many of the file's contacts came in, not only that the store is full.
  EXPECT_EQ(
      alerts(),
      QStringList{
          word("%1 of %2 contact(s) imported; the PC phonebook is full. Please delete contacts first.").arg(1).arg(2)});
  EXPECT_TRUE(alerts().value(0).startsWith(QStringLiteral("1 of 2 "))) << alerts().value(0).toStdString();
  EXPECT_EQ(pb->sumOfContactInGroup(0), 100);
  // The group's list on disk has 101 entries: the group's own entry and 100 contacts.
  EXPECT_EQ(readList(phoneBookPath()).value(0).toList().size(), 101);
}

TEST_F(PhonebookFilesTest, ASimImportWritesOneRecordPerNumberUntilTheSimIsFull) {
  startWith({});
  // The SIM holds three records and Old uses the first, so records 2 and 3 are free.
  read(kStorageSIM, {item(1, QStringLiteral("Old"), QStringLiteral("9"))}, 3);
  pb->setLastSelectSavePos(kSaveInSIM);
  const QString file = dir.filePath(QStringLiteral("in.plist"));
  // Two has a mobile number and a home number, and each number takes a SIM record of its own; Late
  // and Later find no record left.
  Plist::writeFile(file, QVariantList{contact(QStringLiteral("Two"), QStringLiteral("1"),
                                              {{PBKey::kHomePhone, QStringLiteral("2")}}),
                                      contact(QStringLiteral("Late"), QStringLiteral("3")),
                                      contact(QStringLiteral("Later"), QStringLiteral("4"))});
  pb->restorePhonebookFile(file);
  // The two free records take both numbers of the first entry; the second entry finds no room.
  ASSERT_EQ(pb->addUserList().size(), 2);
  EXPECT_EQ(pb->addUserList().at(0).toMap().value(PBKey::kIndex).toInt(), 2);
  EXPECT_EQ(pb->addUserList().at(1).toMap().value(PBKey::kIndex).toInt(), 3);
  EXPECT_EQ(pb->addUserList().at(1).toMap().value(PBKey::kMobilePhone).toString(), "2");
  EXPECT_TRUE(alerts().isEmpty());
  // Mend: the import is an add, so each written record joins the SIM list on its result.
  EXPECT_EQ(pb->phonebookOperate(), kPBOperationAdd);
  // Stands in for the modem by answering each queued write with success.
  for (int index : {2, 3}) {
    PBModemBlocks::WriteResult r;
    r.operation = PBModemBlocks::kOperationWrite;
    r.success = true;
    r.index = index;
    pb->applyWriteResult(r);
  }
  // Old plus the two new records make three, and the add ends once the last write is answered.
  EXPECT_EQ(pb->getSimUserNumber(), 3);
  EXPECT_EQ(pb->phonebookOperate(), kPBOperationNone);
  // Once the last write is answered the user hears what came in and what did not fit, as after a
  // copy to the SIM.
  EXPECT_EQ(alerts(), QStringList{word("PB_ImportedNotFit").arg(1).arg(2)});
}

// Cut short in the middle of a contact: one comes in whole, one without the number that did not
// fit, the rest not at all; a SIM already full takes nothing and says so at once.
TEST_F(PhonebookFilesTest, ASimImportThatFillsTheSimSaysWhatWasWrittenLostAndLeftOut) {
  const QString partly = word("PB_ImportedPartlyNotFit");
  const QString none = word("PB_ImportedNotFit");
  const struct {
    const char *what;
    int used;
    QStringList written;
    QString said;
  } cases[] = {
      {"two places free", 3, {"1", "2"}, partly.arg(1).arg(1).arg(2)},
      {"already full", 5, {}, none.arg(0).arg(4)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>();
    startWith({});
    QVariantList held;
    for (int i = 1; i <= c.used; ++i)
      held << item(i, QStringLiteral("Old%1").arg(i), QString::number(90 + i));
    read(kStorageSIM, held, 5);
    pb->setLastSelectSavePos(kSaveInSIM);
    const QString file = dir.filePath(QStringLiteral("in.plist"));
    Plist::writeFile(file, QVariantList{contact(QStringLiteral("Whole"), QStringLiteral("1")),
                                        contact(QStringLiteral("Office"), QStringLiteral("2"),
                                                {{PBKey::kOfficePhone, QStringLiteral("3")}}),
                                        contact(QStringLiteral("Late"), QStringLiteral("4")),
                                        contact(QStringLiteral("Later"), QStringLiteral("5"))});
    pb->restorePhonebookFile(file);
    QStringList sent;
    for (const QVariant &v : pb->addUserList())
      sent << v.toMap().value(PBKey::kMobilePhone).toString();
    EXPECT_EQ(sent, c.written);
    // Each queued record is answered as written, at the index it was given.
    for (const QVariant &v : pb->addUserList()) {
      PBModemBlocks::WriteResult r;
      r.operation = PBModemBlocks::kOperationWrite;
      r.success = true;
      r.index = v.toMap().value(PBKey::kIndex).toInt();
      pb->applyWriteResult(r);
    }
    EXPECT_EQ(pb->getSimUserNumber(), c.used + int(c.written.size()));
    QStringList onSim;
    for (const QVariant &v : pb->getSimUserList())
      onSim << v.toMap().value(PBKey::kMobilePhone).toString();
    for (const QString &n : c.written)
      EXPECT_TRUE(onSim.contains(n)) << n.toStdString();
    EXPECT_TRUE(alerts().contains(c.said)) << alerts().join(QLatin1Char('|')).toStdString();
  }
}

// Writes the modem refuses are counted, not told as a bare failure at the first one: once the
// last write is answered, one notice says how many of the file's contacts are on the SIM and how
// many are not, and nothing is said before (what a SIM entry leaves out comes with the counts).
TEST_F(PhonebookFilesTest, ASimImportSaysHowManyCameInAndHowManyTheModemRefused) {
  const testsupport::ShippedEnglishWording english;
  const struct {
    const char *what;
    QList<int> refused; // the records whose write fails, by their place in the import
    QString said;
  } cases[] = {
      {"all written", {}, word("PB_ImportedToSim").arg(3)},
      {"one refused", {1}, word("PB_ImportedRefused").arg(2).arg(3).arg(1)},
      {"all refused", {0, 1, 2}, word("PB_ImportedRefused").arg(0).arg(3).arg(3)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>();
    startWith({});
    read(kStorageSIM, {item(1, QStringLiteral("Old"), QStringLiteral("9"))}, 10);
    pb->setLastSelectSavePos(kSaveInSIM);
    const QString file = dir.filePath(QStringLiteral("in.plist"));
    Plist::writeFile(file, QVariantList{contact(QStringLiteral("A"), QStringLiteral("1")),
                                        contact(QStringLiteral("B"), QStringLiteral("2"),
                                                {{PBKey::kEmail, QStringLiteral("b@example.org")}}),
                                        contact(QStringLiteral("C"), QStringLiteral("3"))});
    pb->restorePhonebookFile(file);
    // Nothing may be said before the modem has answered.
    EXPECT_TRUE(alerts().isEmpty()) << "told before anything was written: " << alerts().join('|').toStdString();
    const QVariantList sent = pb->addUserList();
    ASSERT_EQ(sent.size(), 3);
    for (int i = 0; i < sent.size(); ++i) {
      PBModemBlocks::WriteResult r;
      r.operation = PBModemBlocks::kOperationWrite;
      r.success = !c.refused.contains(i);
      r.index = sent.at(i).toMap().value(PBKey::kIndex).toInt();
      pb->applyWriteResult(r);
    }
    // Old, plus each write the modem accepted.
    EXPECT_EQ(pb->getSimUserNumber(), 1 + 3 - int(c.refused.size()));
    EXPECT_EQ(pb->phonebookOperate(), kPBOperationNone);
    EXPECT_EQ(alerts(), QStringList{c.said});
    // The number of contacts that came in appears in the notice.
    EXPECT_TRUE(alerts().value(0).contains(QString::number(3 - c.refused.size()))) << alerts().value(0).toStdString();
  }
}

TEST_F(PhonebookFilesTest, ASimImportOfEntriesWithoutNumbersAddsNothingAndDoesNotAlert) {
  startWith({});
  read(kStorageSIM, {}, 10);
  pb->setLastSelectSavePos(kSaveInSIM);
  const QString file = dir.filePath(QStringLiteral("in.plist"));
  Plist::writeFile(file,
                   QVariantList{contact(QStringLiteral("A"), QString()), contact(QStringLiteral("B"), QString())});
  // Without numbers there is nothing to put on the SIM: no write is queued, no operation starts,
  // and the entries are not reported as invalid data.
  pb->restorePhonebookFile(file);
  EXPECT_TRUE(pb->addUserList().isEmpty());
  EXPECT_FALSE(alerts().contains(word("Import contact(s) failed.The data is invalid!")));
  EXPECT_EQ(pb->phonebookOperate(), kPBOperationNone);
}

TEST_F(PhonebookFilesTest, RestoreWithNoneOneOrTwoBackups) {
  startWith({group(QStringLiteral("Now"), {contact(QStringLiteral("Now"), QStringLiteral("1"))})});
  // None: the alert.
  pb->restorePhonebook();
  EXPECT_EQ(alerts(), QStringList{word("Backup files dont's exist.")});
  // One: restored without a panel.
  Plist::writeFile(backupFolder("PC") + QStringLiteral("/PC-2026-01-01-10-00.plist"),
                   QVariantList{group(QStringLiteral("Then"), {contact(QStringLiteral("Then"), QStringLiteral("2"))})});
  {
    ScriptedFilePanels panels{QString()};
    pb->restorePhonebook();
    EXPECT_TRUE(panels.asked().isEmpty());
  }
  // Read with index -1, the lookup gives the group's own entry, whose name shows which backup is
  // now in place.
  EXPECT_EQ(pb->getPCUserByIndex(0, -1).value(PBKey::kGroupName).toString(), "Then");
  // After the restore the file holds just the one group from the backup.
  EXPECT_EQ(readList(phoneBookPath()).size(), 1);
  EXPECT_EQ(page.results, QStringList{word("Contacts are restored successfully.")});
  EXPECT_EQ(pb->phonebookOperate(), kPBOperationNone);
  // Two: the panel opens in the store's backup folder, and its choice is restored.
  const QString second = backupFolder("PC") + QStringLiteral("/PC-2026-01-01-11-00.plist");
  Plist::writeFile(second, QVariantList{group(QStringLiteral("Later"))});
  {
    // With two backups a panel is needed; it answers with the second file and must be an open
    // panel, not a save panel.
    ScriptedFilePanels panels(second);
    pb->restorePhonebook();
    ASSERT_EQ(panels.asked().size(), 1);
    EXPECT_FALSE(panels.asked().first().save);
    EXPECT_EQ(FilePanels::lastOptions().directory, backupFolder("PC"));
  }
  EXPECT_EQ(pb->getPCUserByIndex(0, -1).value(PBKey::kGroupName).toString(), "Later");
}

// Mend: a phonebook file that could not be read (a FIFO) is not written over by a restore, and the
// result says nothing was restored.
TEST_F(PhonebookFilesTest, ARestoreOverAFileThatCouldNotBeReadRestoresNothingAndSaysSo) {
  startWith({});
  // A FIFO stands where the phonebook file should be, so the reload cannot read the phonebook.
  ASSERT_EQ(::mkfifo(QFile::encodeName(phoneBookPath()).constData(), 0600), 0);
  pb->reloadPCPhoneList();
  answers = std::make_unique<ScriptedAnswers>();
  const QString backup = backupFolder("PC") + QStringLiteral("/PC-2026-01-01-10-00.plist");
  Plist::writeFile(backup, QVariantList{group(QStringLiteral("Then"), {contact(QStringLiteral("Then"), "2")})});
  {
    ScriptedFilePanels panels{QString()};
    pb->restorePhonebook();
  }
  EXPECT_EQ(page.results, QStringList{word("Contacts are failed to restored.")});
  // The FIFO is still there and was not replaced by a regular file, and the restored group was not
  // loaded.
  EXPECT_FALSE(QFileInfo(phoneBookPath()).isFile());
  EXPECT_TRUE(QFileInfo::exists(phoneBookPath()));
  EXPECT_NE(pb->getPCUserByIndex(0, -1).value(PBKey::kGroupName).toString(), "Then");
  EXPECT_EQ(pb->phonebookOperate(), kPBOperationNone);
  EXPECT_FALSE(pb->controls().updateWindowBusy);
}

TEST_F(PhonebookFilesTest, AnIllegalBackupIsRefusedAndTheStoreStays) {
  startWith({group(QStringLiteral("Now"), {contact(QStringLiteral("Now"), QStringLiteral("1"))})});
  // Three files that are refused: one outside the backup folder, one whose entries are contacts
  // rather than groups, and one whose root is a dictionary.
  const QString outside = dir.filePath(QStringLiteral("PC-elsewhere.plist"));
  Plist::writeFile(outside, QVariantList{group(QStringLiteral("Other"))});
  const QString malformed = backupFolder("PC") + QStringLiteral("/PC-bad.plist");
  Plist::writeFile(malformed, QVariantList{contact(QStringLiteral("Not"), QStringLiteral("A group"))});
  const QString simShaped = backupFolder("PC") + QStringLiteral("/PC-dict.plist");
  Plist::writeFile(simShaped, QVariantMap{{QStringLiteral("a"), 1}});
  for (const QString &path : {outside, malformed, simShaped}) {
    answers.reset();
    answers = std::make_unique<ScriptedAnswers>();
    pb->browerFile(path);
    EXPECT_EQ(alerts(), QStringList{word("Illegal backup file is selected.")}) << path.toStdString();
  }
  EXPECT_EQ(pb->getPCUserByIndex(0, -1).value(PBKey::kGroupName).toString(), "Now");
  EXPECT_EQ(readList(phoneBookPath()).value(0).toList().value(0).toMap().value(PBKey::kGroupName).toString(), "Now");
  // A refused file does not open the update window.
  EXPECT_FALSE(pb->controls().updateWindowShown);
  // A SIM backup must be an array of records.
  EXPECT_TRUE(PBController::backupFileIsValidToSIM(QVariantList{contact(QStringLiteral("A"), QStringLiteral("1"))}));
  EXPECT_FALSE(PBController::backupFileIsValidToSIM(QVariantList{group(QStringLiteral("G"))}));
}

TEST_F(PhonebookFilesTest, ASimRestoreOfAnEqualBackupSendsNothingAndShowsTheResultAtOnce) {
  startWith({});
  // The backup written below is the SIM's own list, so restoring it finds no difference: nothing
  // is queued and the result is shown at once.
  read(kStorageSIM,
       {item(1, QStringLiteral("A"), QStringLiteral("1")), item(2, QStringLiteral("B"), QStringLiteral("2"))});
  pb->setLastSelectSavePos(kSaveInSIM);
  QVariantList backup = pb->getSimUserList();
  const QString path = backupFolder("SIM") + QStringLiteral("/SIM-2026-01-01-10-00.plist");
  Plist::writeFile(path, backup);
  pb->restorePhonebook();
  EXPECT_TRUE(pb->addUserList().isEmpty());
  EXPECT_TRUE(pb->delUserList().isEmpty());
  EXPECT_EQ(page.results, QStringList{word("Contacts are restored successfully.")});
  EXPECT_EQ(pb->phonebookOperate(), kPBOperationNone);
}

} // namespace
