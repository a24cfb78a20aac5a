// The memory card's contact files.
#include "PBContactDialog.h"
#include "PBFixture.h"
#include "PBPage.h"
#include "QelFileManager.h"
#include "TCardFiles.h"
#include "WordGlobe.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <functional>

namespace {
using namespace pbtest;

QByteArray utf16(const QString &text) {
  QByteArray bytes("\xFF\xFE", 2);
  bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
  return bytes;
}

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TCardTest : public PBFixture {
protected:
  QString card() const { return dir.filePath(QStringLiteral("card")); }
  QString pbFolder() const { return card() + QStringLiteral("/PB"); }

  void SetUp() override {
    QDir().mkpath(card());
    qputenv("QEL_TCARD_VOLUME", card().toUtf8());
  }
  void TearDown() override {
    qunsetenv("QEL_TCARD_VOLUME");
    PBFixture::TearDown();
  }
  void writeContactFile(int n, const QString &text) {
    QDir().mkpath(pbFolder());
    QelFileManager::writeToFile(pbFolder() + QStringLiteral("/PB_%1.ini").arg(n), text, QStringConverter::Utf16);
  }
  // The store opened as after a SIM read.
  void open() {
    start({}, {{QStringLiteral("IsShowTCard"), true}});
    read(kStorageSIM, {});
  }
  QStringList names() const {
    QStringList out;
    for (const QVariant &v : pb->getTCardUserList())
      out << v.toMap().value(PBKey::kUserName).toString();
    return out;
  }
};

const QString kNewContact = QStringLiteral(
    "[Contact]\r\nIndex=-10000\r\nGroupId=\r\nName=Anna\r\nSecondName= \t\t\t\t\t\t \r\nCompany=\r\nDuty=\r\n"
    "Email=a@b.c\r\nEmail2=\r\nQQ=\r\nMSN=\r\nNotes= \t\t\t\t\t\t \r\nPhoneNumber=0301\r\nHomeNumber=\r\n"
    "OfficeNumber=0302\r\nHomeAddress= \t\t\t\t\t\t \r\nWorkAddress=\r\nUrl=\r\nPictureID=");

TEST_F(TCardTest, NewCardGetsTheKeyFileAndTheFirstContactsExactBytes) {
  open();
  EXPECT_TRUE(pb->tcardInitFinished());
  EXPECT_EQ(fileBytes(pbFolder() + "/KEY_LIST.ini"), utf16(QStringLiteral("[KeyList]\r\nCount=0")));
  ASSERT_TRUE(
      pb->addUserItemInTCard(contact("Anna", "0301", {{PBKey::kEmail, "a@b.c"}, {PBKey::kOfficePhone, "0302"}})));
  EXPECT_EQ(fileBytes(pbFolder() + "/PB_0.ini"), utf16(kNewContact));
  EXPECT_EQ(fileBytes(pbFolder() + "/KEY_LIST.ini"), utf16(QStringLiteral("[KeyList]\r\nCount=1\r\n0=-10000")));
  ASSERT_TRUE(pb->addUserItemInTCard(contact("Bert", "0303")));
  EXPECT_EQ(TCardFiles::read(pbFolder() + "/PB_1.ini").value("Index").toString(), QStringLiteral("-10001"));
  EXPECT_EQ(TCardFiles::read(pbFolder() + "/KEY_LIST.ini").value("Count").toString(), QStringLiteral("2"));
  // Without a name or a number nothing is written.
  EXPECT_FALSE(pb->addUserItemInTCard(contact(QString(), "1")));
  EXPECT_FALSE(pb->addUserItemInTCard(contact("No number", QString())));
  EXPECT_EQ(answers->asked().size(), 2);
}

TEST_F(TCardTest, ReadsOtherWritersFilesInNameOrderAndNumbersNewOnesAboveEveryFile) {
  for (int n = 1; n <= 5; ++n)
    writeContactFile(n,
                     QStringLiteral("[Contact]\r\nIndex=%1\r\nName=%2\r\nPhoneNumber=%1").arg(n).arg(QChar('F' - n)));
  writeContactFile(9, QStringLiteral("[Contact]\r\nName=No index\r\nPhoneNumber=9")); // left out, kept
  writeContactFile(12, QStringLiteral("[Contact]\r\nIndex=12\r\nName=Ignored"));      // renamed below
  QFile::rename(pbFolder() + "/PB_12.ini", pbFolder() + "/PB_x.ini");                 // not a number
  QFile::copy(pbFolder() + "/PB_1.ini", pbFolder() + "/PB_1_2.ini");                  // two underscores
  open();
  EXPECT_EQ(names(), (QStringList{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(pb->getTCardUserList().at(0).toMap().value(PBKey::kFileNameNumber).toInt(), 5);
  ASSERT_TRUE(pb->addUserItemInTCard(contact("New", "7")));
  // One above the largest file present, so the skipped PB_9 survives.
  EXPECT_TRUE(QFile::exists(pbFolder() + "/PB_10.ini"));
  EXPECT_EQ(TCardFiles::read(pbFolder() + "/PB_9.ini").value("Name").toString(), QStringLiteral("No index"));
  EXPECT_EQ(TCardFiles::read(pbFolder() + "/PB_10.ini").value("Index").toString(), QStringLiteral("-10001"));
  // The merged list lists the card's contacts.
  int onCard = 0;
  for (const QVariant &v : pb->allPhoneList())
    onCard += v.toMap().value(PBKey::kSavePos) == PBTag::kTCard;
  EXPECT_EQ(onCard, 5);
}

TEST_F(TCardTest, ValuesKeepEqualsSignsAndLineBreaksBecomeBlanks) {
  open();
  ASSERT_TRUE(pb->addUserItemInTCard(contact("A=B", "1", {{PBKey::kEmail, "x\r\ny\nz"}})));
  const QVariantMap entries = TCardFiles::read(pbFolder() + "/PB_0.ini");
  EXPECT_EQ(entries.value("Name").toString(), QStringLiteral("A=B"));
  EXPECT_EQ(entries.value("Email").toString(), QStringLiteral("x y z"));
  EXPECT_FALSE(entries.contains("y"));
  pb->initTCardList();
  EXPECT_EQ(names(), QStringList{"A=B"});
}

TEST_F(TCardTest, AnEditKeepsTheFilesOtherValues) {
  writeContactFile(3,
                   QStringLiteral("[Contact]\r\nIndex=3\r\nName=Old\r\nCompany=ACME\r\nNotes=note\r\nPhoneNumber=1"));
  open();
  pb->setTCardContact(pb->getTCardUserList().at(0).toMap());
  ASSERT_TRUE(pb->editUserItemInTCard(contact("New", "2")));
  const QVariantMap entries = TCardFiles::read(pbFolder() + "/PB_3.ini");
  EXPECT_EQ(entries.value("Name").toString(), QStringLiteral("New"));
  EXPECT_EQ(entries.value("PhoneNumber").toString(), QStringLiteral("2"));
  EXPECT_EQ(entries.value("Company").toString(), QStringLiteral("ACME"));
  EXPECT_EQ(entries.value("Notes").toString(), QStringLiteral("note"));
  EXPECT_EQ(entries.value("Index").toString(), QStringLiteral("3"));
  EXPECT_EQ(names(), QStringList{"New"});
}

TEST_F(TCardTest, DeleteRemovesFilesAndKeyEntries) {
  open();
  for (const char *n : {"Ann", "Bob", "Cy"})
    ASSERT_TRUE(pb->addUserItemInTCard(contact(n, "1")));
  pb->deleteUserFromTCard({0, 2}); // Ann and Cy
  EXPECT_EQ(names(), QStringList{"Bob"});
  EXPECT_FALSE(QFile::exists(pbFolder() + "/PB_0.ini"));
  EXPECT_FALSE(QFile::exists(pbFolder() + "/PB_2.ini"));
  const QVariantMap key = TCardFiles::read(pbFolder() + "/KEY_LIST.ini");
  EXPECT_EQ(key.value("Count").toString(), QStringLiteral("1"));
  EXPECT_EQ(key.value("1").toString(), QStringLiteral("-10001"));
  EXPECT_EQ(key.size(), 2);
}

TEST_F(TCardTest, NoCardOrSwitchOffLeavesTheStoreClosed) {
  start({}, {{QStringLiteral("IsShowTCard"), false}});
  read(kStorageSIM, {});
  EXPECT_FALSE(QFile::exists(pbFolder()));
  qputenv("QEL_TCARD_VOLUME", dir.filePath("missing").toUtf8());
  start({}, {{QStringLiteral("IsShowTCard"), true}});
  read(kStorageSIM, {});
  EXPECT_FALSE(pb->tcardInitFinished());
}

// New on the memory card's store opens the dialog and its OK writes the card's files; without
// a card New says why instead of doing nothing.
TEST_F(TCardTest, NewOnTheCardsStoreAddsAContactOrSaysThereIsNoCard) {
  open();
  pb->selectSavePos(kSaveInTCard);
  ASSERT_TRUE(pb->newUser());
  EXPECT_EQ(pb->dialogStore(), int(kSaveInTCard));
  QString failed;
  ASSERT_TRUE(pb->adduserok(contact("Anna", "0301"), &failed)) << failed.toStdString();
  EXPECT_EQ(names(), QStringList{QStringLiteral("Anna")});
  EXPECT_TRUE(QFile::exists(pbFolder() + "/PB_0.ini"));

  qputenv("QEL_TCARD_VOLUME", dir.filePath("missing").toUtf8());
  start({}, {{QStringLiteral("IsShowTCard"), true}});
  read(kStorageSIM, {});
  pb->selectSavePos(kSaveInTCard);
  const int asked = int(answers->asked().size());
  EXPECT_FALSE(pb->newUser());
  ASSERT_EQ(answers->asked().size(), asked + 1);
  EXPECT_EQ(answers->asked().last().message,
            Map_Name_Item_of_IndexString(QStringLiteral("No memory card is available.")));
}

// Mend: the card's files hold home, office and e-mail: the dialog on its store offers them, and
// what is typed there reaches the card's file.
TEST_F(TCardTest, TheDialogOnTheCardsStoreOffersEveryFieldTheFilesHold) {
  open();
  pb->selectSavePos(kSaveInTCard);
  ASSERT_TRUE(pb->newUser());
  PBContactDialog dialog(pb.get(), pb->dialogRecord());
  for (const char *key : {"homephone", "officephone", "email"})
    EXPECT_TRUE(dialog.field(QLatin1String(key))->isEnabled()) << key;
  QTest::keyClicks(dialog.field(QStringLiteral("username")), QStringLiteral("Anna"));
  QTest::keyClicks(dialog.field(QStringLiteral("mobilephone")), QStringLiteral("0301"));
  QTest::keyClicks(dialog.field(QStringLiteral("officephone")), QStringLiteral("0302"));
  QTest::keyClicks(dialog.field(QStringLiteral("email")), QStringLiteral("a@b.c"));
  ASSERT_TRUE(dialog.ok());
  const QVariantMap file = TCardFiles::read(pbFolder() + "/PB_0.ini");
  EXPECT_EQ(file.value("OfficeNumber").toString(), QStringLiteral("0302"));
  EXPECT_EQ(file.value("Email").toString(), QStringLiteral("a@b.c"));
}

// The selector offers the memory card's store only while a card is there: not without one, and
// the shown page follows a card that goes (its store gives way to the PC store, its contacts
// leave the lookup list and the copy-to menus) and comes back (once, without doubles).
TEST_F(TCardTest, TheCardsStoreIsOfferedOnlyWhileACardIsThere) {
  const auto offered = [](const PBPage &page) { return page.savePosition->findData(int(kSaveInTCard)) >= 0; };
  const auto cardEntries = [this] {
    int n = 0;
    for (const QVariant &v : pb->allPhoneList())
      n += v.toMap().value(PBKey::kSavePos).toString() == PBTag::kTCard;
    return n;
  };
  const QString sdCard = Map_Name_Item_of_IndexString(QStringLiteral("SD Card"));
  // The copy-to menus list the card's store, enabled only while it is open.
  const auto copyOffered = [&] {
    const PBPageControls &c = pb->controls();
    return c.moveMenuEnabled.value(int(c.moveMenu.indexOf(sdCard)), false);
  };
  {
    qputenv("QEL_TCARD_VOLUME", dir.filePath("missing").toUtf8());
    open();
    PBPage page(pb.get());
    EXPECT_FALSE(offered(page));
    EXPECT_FALSE(copyOffered());
    pb->setPage(nullptr);
  }
  qputenv("QEL_TCARD_VOLUME", card().toUtf8());
  writeContactFile(1, QStringLiteral("[Contact]\r\nIndex=1\r\nName=Anna\r\nPhoneNumber=0301"));
  open();
  PBPage page(pb.get());
  ASSERT_TRUE(offered(page));
  page.showStore(kSaveInTCard);
  ASSERT_EQ(pb->lastSelectSavePos(), int(kSaveInTCard));
  EXPECT_EQ(page.contactTable->model()->rowCount(), 1);
  EXPECT_EQ(cardEntries(), 1);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

  // The card is taken out while its store shows.
  ASSERT_TRUE(QDir().rename(card(), card() + "-out"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !offered(page); }, 10 * PBPage::kCardCheckMs));
  EXPECT_EQ(page.selectedSavePos(), int(kSaveInPC));
  EXPECT_EQ(pb->lastSelectSavePos(), int(kSaveInPC));
  EXPECT_EQ(cardEntries(), 0);
  EXPECT_EQ(pb->getTCardUserNumber(), 0);
  pb->selectSavePos(kSaveInSIM);
  EXPECT_FALSE(copyOffered());

  // It comes back.
  ASSERT_TRUE(QDir().rename(card() + "-out", card()));
  ASSERT_TRUE(testsupport::waitUntil([&] { return offered(page); }, 10 * PBPage::kCardCheckMs));
  EXPECT_EQ(cardEntries(), 1);
  EXPECT_TRUE(copyOffered());
  page.showStore(kSaveInTCard);
  EXPECT_EQ(page.contactTable->model()->rowCount(), 1);
  // The card goes with the device.
  pb->deviceRemoved(Notification());
  EXPECT_FALSE(offered(page));
  EXPECT_EQ(page.selectedSavePos(), int(kSaveInPC));
  pb->setPage(nullptr);
}

// A contact on the card is worked on from the page as any other: chosen, its details show and the
// commands that act on it are live; an edit rewrites its file (index and file number kept), a
// copy to a PC group leaves its file, a move takes it off the card, and Delete removes it (file
// and key entry).
TEST_F(TCardTest, ACardContactIsEditedCopiedMovedAndDeletedFromThePage) {
  writeContactFile(1, QStringLiteral("[Contact]\r\nIndex=1\r\nName=Anna\r\nPhoneNumber=0301"));
  writeContactFile(2, QStringLiteral("[Contact]\r\nIndex=2\r\nName=Bert\r\nPhoneNumber=0302"));
  QelFileManager::writeToFile(pbFolder() + "/KEY_LIST.ini", QStringLiteral("[KeyList]\r\nCount=2\r\n1=1\r\n2=2"),
                              QStringConverter::Utf16);
  start({group(QStringLiteral("Family"))}, {{QStringLiteral("IsShowTCard"), true}});
  read(kStorageSIM, {});
  ASSERT_TRUE(pb->tcardInitFinished());
  PBPage page(pb.get());
  page.showStore(kSaveInTCard);
  ASSERT_EQ(page.contactTable->model()->rowCount(), 2);
  const QString family = QStringLiteral("Family");
  const auto key = [&] { return TCardFiles::read(pbFolder() + "/KEY_LIST.ini"); };
  const auto pcNames = [&] {
    QStringList out;
    const int g = pb->groupIndexWithName(family);
    for (int i = 0; i < pb->sumOfContactInGroup(g); ++i)
      out << pb->getPCUserByIndex(g, i).value(PBKey::kUserName).toString() + " " +
                 pb->getPCUserByIndex(g, i).value(PBKey::kMobilePhone).toString();
    return out;
  };

  page.contactTable->selectRow(0);
  for (QWidget *w : std::initializer_list<QWidget *>{page.btnEdit, page.btnDelete, page.btnCopyTo, page.btnMoveTo})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_TRUE(page.details->toPlainText().contains(QStringLiteral("Anna")))
      << page.details->toPlainText().toStdString();
  EXPECT_TRUE(pb->controls().moveMenu.contains(family));

  // Edit.
  ASSERT_TRUE(pb->editUser());
  {
    PBContactDialog dialog(pb.get(), pb->dialogRecord());
    EXPECT_EQ(dialog.field(QStringLiteral("username"))->text(), QStringLiteral("Anna"));
    dialog.field(QStringLiteral("mobilephone"))->clear();
    QTest::keyClicks(dialog.field(QStringLiteral("mobilephone")), QStringLiteral("0399"));
    ASSERT_TRUE(dialog.ok());
  }
  QVariantMap anna = TCardFiles::read(pbFolder() + "/PB_1.ini");
  EXPECT_EQ(anna.value("PhoneNumber").toString(), QStringLiteral("0399"));
  EXPECT_EQ(anna.value("Index").toString(), QStringLiteral("1"));
  EXPECT_EQ(pb->getTCardUserNumber(), 2);

  // Copy to a PC group: the card keeps its file.
  page.contactTable->selectRow(0);
  pb->move(family);
  EXPECT_EQ(pcNames(), QStringList{QStringLiteral("Anna 0399")});
  EXPECT_TRUE(QFile::exists(pbFolder() + "/PB_1.ini"));
  EXPECT_EQ(pb->getTCardUserNumber(), 2);

  // Move: Bert leaves the card for the group.
  page.contactTable->selectRow(1);
  pb->moveAndDelcont(family);
  EXPECT_EQ(pcNames(), (QStringList{QStringLiteral("Anna 0399"), QStringLiteral("Bert 0302")}));
  EXPECT_FALSE(QFile::exists(pbFolder() + "/PB_2.ini"));
  EXPECT_EQ(key().value("Count").toString(), QStringLiteral("1"));
  EXPECT_FALSE(key().contains("2"));
  EXPECT_EQ(page.contactTable->model()->rowCount(), 1);

  // Delete, confirmed.
  page.contactTable->selectRow(0);
  ASSERT_TRUE(page.btnDelete->isEnabled());
  page.btnDelete->click();
  EXPECT_FALSE(QFile::exists(pbFolder() + "/PB_1.ini"));
  EXPECT_EQ(key().value("Count").toString(), QStringLiteral("0"));
  EXPECT_EQ(page.contactTable->model()->rowCount(), 0);
  EXPECT_EQ(pb->getTCardUserNumber(), 0);
  EXPECT_FALSE(page.btnDelete->isEnabled());
  pb->setPage(nullptr);
}

TEST(TCardFiles, NamesAndParsing) {
  EXPECT_EQ(TCardFiles::fileNumberOfName("PB_12"), 12);
  EXPECT_EQ(TCardFiles::fileNumberOfName("PB_7abc"), 7);
  EXPECT_EQ(TCardFiles::fileNumberOfName("PB_x"), -1);
  EXPECT_EQ(TCardFiles::fileNumberOfName("PB_1_2"), -1);
  EXPECT_EQ(TCardFiles::fileNumberOfName("KEY_LIST"), -1);
  EXPECT_EQ(TCardFiles::fileNumberOfName("PB_99999999999"), -1);
  // Without a byte-order mark the text is read as UTF-16; a UTF-8 mark is honoured.
  const QVariantMap utf8 = TCardFiles::parse(QByteArray("\xEF\xBB\xBF[C]\r\nName=a=b\r\nx"));
  EXPECT_EQ(utf8.value("Name").toString(), QStringLiteral("a=b"));
  EXPECT_EQ(utf8.size(), 1);
}

} // namespace

namespace {
class TCardMoveTest : public TCardTest {};
} // namespace

TEST_F(TCardMoveTest, MoveIntoTheCardWritesCardFilesAndDeletesEachWrittenSource) {
  start({group(QStringLiteral("Family"), {contact("Al", "1"), contact("Bo", "2"), contact("Cy", "3")}),
         group(QStringLiteral("Work"))},
        {{QStringLiteral("IsShowTCard"), true}});
  read(kStorageSIM, {});
  ASSERT_TRUE(pb->tcardInitFinished());
  pb->selectAtPCSide();
  pb->contactSelectionChanged({0, 2});
  pb->moveAndDelcont(Map_Name_Item_of_IndexString(QStringLiteral("SD Card")));
  EXPECT_EQ(pb->getTCardUserNumber(), 2);
  EXPECT_EQ(QDir(pbFolder()).entryList({QStringLiteral("PB_*.ini")}).size(), 2);
  // The sources went; the group the card was not asked for stays as it was.
  ASSERT_EQ(pb->sumOfContactInCurrentGroup(), 1);
  EXPECT_EQ(pb->getUserFromCurGroup(0).value(PBKey::kUserName), QStringLiteral("Bo"));
  EXPECT_EQ(pb->sumOfContactInGroup(pb->groupIndexWithName(QStringLiteral("Work"))), 0);
  // A copy keeps its sources.
  pb->contactSelectionChanged({0});
  pb->move(Map_Name_Item_of_IndexString(QStringLiteral("SD Card")));
  EXPECT_EQ(pb->getTCardUserNumber(), 3);
  EXPECT_EQ(pb->sumOfContactInCurrentGroup(), 1);
}

namespace {
// The card's files read beside the window, as the program reads them: the store is empty and
// shows no count until they are in, then the page draws them all; a change made before they are
// in waits for them, so it is neither lost nor numbered or counted as if the card were empty.
class TCardReadBeside : public TCardTest {
protected:
  static constexpr int kFiles = 300;
  void SetUp() override {
    TCardTest::SetUp();
    PBController::setReadsCardInBackground(true);
    QVariantMap keys;
    for (int n = 0; n < kFiles; ++n) {
      writeContactFile(n, QStringLiteral("[Contact]\r\nIndex=%1\r\nName=Card %2\r\nPhoneNumber=555%2")
                              .arg(-10000 - n)
                              .arg(n, 3, 10, QLatin1Char('0')));
      keys.insert(QString::number(n), -10000 - n);
    }
    QelFileManager::writeToFile(pbFolder() + QStringLiteral("/KEY_LIST.ini"), TCardFiles::keyFileText(kFiles, keys),
                                QStringConverter::Utf16);
  }
  void TearDown() override {
    PBController::setReadsCardInBackground(false);
    TCardTest::TearDown();
  }
  QString drawnName(const PBPage &page, int row) const {
    return page.contactTable->model()->index(row, 0).data().toString();
  }
  int cardEntriesInMergedList() const {
    int n = 0;
    for (const QVariant &v : pb->allPhoneList())
      n += v.toMap().value(PBKey::kSavePos).toString() == PBTag::kTCard;
    return n;
  }
};

TEST_F(TCardReadBeside, TheStoreFillsOnceTheFilesAreInAndAChangeMeanwhileJoinsThem) {
  struct Case {
    const char *what;
    bool addDuringRead;
  };
  for (const Case &k : {Case{"left to fill", false}, Case{"a contact added before the files are in", true}}) {
    SCOPED_TRACE(k.what);
    QFile::remove(pbFolder() + QStringLiteral("/PB_%1.ini").arg(kFiles));
    open();
    PBPage page(pb.get());
    page.resize(800, 500);
    page.show();
    // The SIM's list is in; the card's files are not taken in before the window's loop runs.
    ASSERT_TRUE(pb->tcardListPending());
    pb->selectSavePos(kSaveInTCard);
    EXPECT_EQ(page.contactTable->model()->rowCount(), 0);
    EXPECT_EQ(page.labelCapacity->text(), QString()) << "a count before the files are in";
    int expected = kFiles;
    if (k.addDuringRead) {
      ASSERT_TRUE(pb->newUser());
      QString failed;
      ASSERT_TRUE(pb->adduserok(contact("Anna", "0301"), &failed)) << failed.toStdString();
      expected = kFiles + 1;
      // Numbered above every file of the card, indexed below every index, counted with all.
      const QVariantMap file = TCardFiles::read(pbFolder() + QStringLiteral("/PB_%1.ini").arg(kFiles));
      EXPECT_EQ(file.value("Name").toString(), QStringLiteral("Anna"));
      EXPECT_EQ(file.value("Index").toInt(), -10000 - kFiles);
      EXPECT_EQ(TCardFiles::read(pbFolder() + "/KEY_LIST.ini").value("Count").toInt(), kFiles + 1);
    }
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !pb->tcardListPending() && page.contactTable->model()->rowCount() == expected; }));
    // What the page draws once the events the read left have run.
    QCoreApplication::processEvents();
    ASSERT_EQ(page.contactTable->model()->rowCount(), expected);
    EXPECT_EQ(drawnName(page, 0), k.addDuringRead ? QStringLiteral("Anna") : QStringLiteral("Card 000"));
    EXPECT_EQ(drawnName(page, expected - 1), QStringLiteral("Card 299"));
    EXPECT_TRUE(page.labelCapacity->text().contains(QString::number(expected)))
        << page.labelCapacity->text().toStdString();
    EXPECT_EQ(pb->getTCardUserNumber(), expected);
    EXPECT_EQ(cardEntriesInMergedList(), kFiles);
    pb->setPage(nullptr);
  }
}

// The card goes, or the device with it, while its files are read: the read is dropped, and nothing
// of it reaches the store or the merged list later.
TEST_F(TCardReadBeside, ACardThatGoesDuringTheReadLeavesNothingBehind) {
  const struct {
    const char *what;
    std::function<void()> go;
  } cases[] = {
      {"the card taken out",
       [this] {
         ASSERT_TRUE(QDir().rename(card(), card() + "-out"));
         EXPECT_TRUE(pb->tcardMountChanged());
         ASSERT_TRUE(QDir().rename(card() + "-out", card()));
       }},
      {"the device removed", [this] { pb->deviceRemoved(Notification()); }},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    open();
    ASSERT_TRUE(pb->tcardListPending());
    k.go();
    EXPECT_FALSE(pb->tcardListPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(pb->getTCardUserNumber(), 0);
    EXPECT_EQ(cardEntriesInMergedList(), 0);
    EXPECT_FALSE(pb->tcardInitFinished());
  }
}
} // namespace
