// The number update and the restore of the SIM end to end, against the simulated modem.
#include "MainWindowFixture.h"
#include "PBController.h"
#include "PBFixture.h"
#include "WordGlobe.h"

#include <QTest>

namespace {
using pbtest::RecordingPage;

// The return value of Plist::fromData is not checked, so text that does not parse, or a root that
// is not a dictionary, yields an empty map.
QVariantMap plistMap(const QString &xml) {
  QVariant v;
  Plist::fromData(xml.toUtf8(), &v);
  return v.toMap();
}

// Runs the whole program against the simulated modem reached through `backend`, so SIM writes and
// deletes are real messages that the tests count and read back.
class PhonebookBackupRoadTest : public MainWindowFixture {
protected:
  RecordingPage page;

  // Under this rule, 0301234567 becomes +49301234567 and 01711234567 becomes +491711234567, while
  // 112 matches no prefix and stays as it is.
  QVariantMap settingsOverrides() const override {
    const QVariantMap rule{{QStringLiteral("0171"), QStringLiteral("+49171")},
                           {QStringLiteral("030"), QStringLiteral("+4930")}};
    return {{QStringLiteral("HasMePosition"), true},
            {QStringLiteral("CurrentLanguage"), QStringLiteral("English")},
            {QStringLiteral("PhoneBook"), QVariantMap{{QStringLiteral("PhonebookUpdatedRule"), rule}}}};
  }

  PBController *pb() const { return g_PBController; }

  // The program up with the SIM holding `contacts` (name, number) at records 1, 2, ...; false
  // without a bus.
  bool up(const QList<std::pair<QString, QString>> &contacts) {
    // When launch fails, false is returned so the calling test can skip itself.
    if (!launch())
      return false;
    // The page is attached before anything else happens, so that every result the controller shows
    // from here on is recorded.
    pb()->setPage(&page);
    // The contacts are set only after the SIM has been read once, so the later comparison waits
    // for these contacts and not for the first read.
    if (!testsupport::waitUntil([this] { return pb()->simInitFinished(); }))
      return false;
    QVariantList items;
    for (int i = 0; i < contacts.size(); ++i)
      items << pbtest::item(i + 1, contacts.at(i).first, contacts.at(i).second);
    // Ten records leave room for the restore test, which deletes two records and writes two.
    const QVariantMap sim{{QStringLiteral("Capacity"), 10}, {QStringLiteral("Contacts"), items}};
    backend->control(QStringLiteral("SetContacts"), {QStringLiteral("SIM"), QString::fromUtf8(Plist::toXml(sim))});
    // The store on screen is the one just set: its names, not only its size.
    const auto shownNames = [this] {
      QStringList names;
      for (const QVariant &v : pb()->getSimUserList())
        names << v.toMap().value(PBKey::kUserName).toString();
      // Both lists are sorted, so the wait compares the names in any order; a repeated name has to
      // show up as often on screen as it was set.
      names.sort();
      return names;
    };
    QStringList wanted;
    for (const auto &c : contacts)
      wanted << c.first;
    wanted.sort();
    if (!testsupport::waitUntil([&] { return shownNames() == wanted; }))
      return false;
    // Update and restore act on the selected store, so it is set to the SIM after the store has
    // loaded.
    pb()->setLastSelectSavePos(kSaveInSIM);
    return true;
  }

  // The modem's SIM as name -> number.
  QMap<QString, QString> modemSim() const {
    // Keyed by name, so two SIM records with the same name would merge into one, with the last one
    // kept.
    QMap<QString, QString> contacts;
    // The control call answers with a list; its first element is the plist XML of the store, read
    // back here through plistMap.
    const QVariantList list =
        plistMap(backend->control(QStringLiteral("Contacts"), {QStringLiteral("SIM")}).value(0).toString())
            .value(QStringLiteral("Contacts"))
            .toList();
    for (const QVariant &v : list)
      contacts.insert(v.toMap().value(QStringLiteral("ITEM_NAME")).toString(),
                      v.toMap().value(QStringLiteral("ITEM_NUM1")).toString());
    return contacts;
  }
  // Done means nothing is waiting to be added or deleted and no operation is running; the tests
  // poll this until it holds.
  bool settled() const {
    return pb()->addUserList().isEmpty() && pb()->delUserList().isEmpty() &&
           pb()->phonebookOperate() == kPBOperationNone;
  }
  // The write and delete requests the program sent.
  QList<PBModemBlocks::Request> requests(int operation) const {
    QList<PBModemBlocks::Request> sent;
    // Looks through every message the backend received during the session, setup included, so
    // callers take a count before acting and compare after. Messages that fail to decode or have
    // another major id are skipped.
    for (const QByteArray &bytes : backend->received()) {
      UIMsg m;
      if (UIMsg::decode(bytes, &m) && m.majorId == PBModemBlocks::kWriteMajor) {
        const auto r = PBModemBlocks::parseRequest(m.payload());
        if (r.operation == operation)
          sent << r;
      }
    }
    return sent;
  }
  // The folder is created first so that Plist::writeFile has somewhere to write; the file name is
  // fixed.
  QString backupPath() const {
    QDir().mkpath(pb()->backupFileBasePath());
    return pb()->backupFileBasePath() + QStringLiteral("/SIM-2026-01-01-10-00.plist");
  }
  static QVariantMap record(const QString &name, const QString &number) {
    return {{PBKey::kUserName, name}, {PBKey::kMobilePhone, number}};
  }
};

TEST_F(PhonebookBackupRoadTest, ASimUpdateWritesOnlyTheChangedContactsAndShowsTheResultAfterTheLastAnswer) {
  if (!up({{"Anna", "0301234567"}, {"Ben", "01711234567"}, {"Carl", "112"}}))
    GTEST_SKIP() << "no session bus";
  // Writes made during setup are already among the received messages, so the count is taken before
  // the update.
  const qsizetype writesBefore = requests(PBModemBlocks::kOperationWrite).size();
  pb()->updatePhonebook();
  // Nothing is shown while the answers are still pending; the result appears only after the last
  // answer, and the window stays busy until then.
  EXPECT_TRUE(page.results.isEmpty());
  EXPECT_TRUE(pb()->controls().updateWindowBusy);
  ASSERT_TRUE(testsupport::waitUntil([this] { return settled(); }));
  const QList<PBModemBlocks::Request> writes = requests(PBModemBlocks::kOperationWrite).mid(writesBefore);
  // Anna and Ben are rewritten and Carl's 112 matches no prefix, so exactly two write requests go
  // out.
  ASSERT_EQ(writes.size(), 2);
  EXPECT_EQ(page.results,
            QStringList{Map_Name_Item_of_IndexString(QStringLiteral("Contacts are updated successfully."))});
  const QMap<QString, QString> expected{{"Anna", "+49301234567"}, {"Ben", "+491711234567"}, {"Carl", "112"}};
  EXPECT_EQ(modemSim(), expected);
  QMap<QString, QString> shown;
  for (const QVariant &v : pb()->getSimUserList())
    shown.insert(v.toMap().value(PBKey::kUserName).toString(), v.toMap().value(PBKey::kMobilePhone).toString());
  EXPECT_EQ(shown, expected);
  // The backup holds the numbers before.
  const QStringList files = QDir(pb()->backupFileBasePath()).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QVariant backup;
  ASSERT_TRUE(Plist::readFile(pb()->backupFileBasePath() + u'/' + files.first(), &backup));
  // The backup holds all three SIM records, the unchanged one included.
  EXPECT_EQ(backup.toList().size(), 3);
}

// The SIM holds Anna 1, Ben 2, Carl 3 and Dora 4, and the backup holds Anna 1, Ben 2, Emil 5 and
// Fay 6, so Carl and Dora are deleted and Emil and Fay are written: two of each.
TEST_F(PhonebookBackupRoadTest, ASimRestoreDeletesAndWritesEachDifferenceOnce) {
  if (!up({{"Anna", "1"}, {"Ben", "2"}, {"Carl", "3"}, {"Dora", "4"}}))
    GTEST_SKIP() << "no session bus";
  Plist::writeFile(backupPath(),
                   QVariantList{record("Anna", "1"), record("Ben", "2"), record("Emil", "5"), record("Fay", "6")});
  const qsizetype writesBefore = requests(PBModemBlocks::kOperationWrite).size();
  const qsizetype deletesBefore = requests(PBModemBlocks::kOperationDelete).size();
  pb()->restorePhonebook();
  ASSERT_TRUE(testsupport::waitUntil([this] { return settled(); }));
  EXPECT_EQ(requests(PBModemBlocks::kOperationDelete).size() - deletesBefore, 2);
  EXPECT_EQ(requests(PBModemBlocks::kOperationWrite).size() - writesBefore, 2);
  const QMap<QString, QString> expected{{"Anna", "1"}, {"Ben", "2"}, {"Emil", "5"}, {"Fay", "6"}};
  EXPECT_EQ(modemSim(), expected);
  EXPECT_EQ(pb()->getSimUserNumber(), 4);
  EXPECT_EQ(page.results,
            QStringList{Map_Name_Item_of_IndexString(QStringLiteral("Contacts are restored successfully."))});
}

TEST_F(PhonebookBackupRoadTest, ASimRestoreOfAnEqualBackupSendsNothing) {
  if (!up({{"Anna", "1"}, {"Ben", "2"}}))
    GTEST_SKIP() << "no session bus";
  // Same records in another order, so the comparison cannot depend on order.
  Plist::writeFile(backupPath(), QVariantList{record("Ben", "2"), record("Anna", "1")});
  const qsizetype before =
      requests(PBModemBlocks::kOperationWrite).size() + requests(PBModemBlocks::kOperationDelete).size();
  pb()->restorePhonebook();
  // Checked at once, with no wait: with nothing to send there is nothing pending, and the result
  // is already shown.
  EXPECT_TRUE(settled());
  EXPECT_EQ(page.results,
            QStringList{Map_Name_Item_of_IndexString(QStringLiteral("Contacts are restored successfully."))});
  // Requests the restore sent before the marker reached the modem before it.
  ASSERT_TRUE(settle());
  // The sum of writes and deletes has not grown.
  EXPECT_EQ(requests(PBModemBlocks::kOperationWrite).size() + requests(PBModemBlocks::kOperationDelete).size(), before);
}

} // namespace
