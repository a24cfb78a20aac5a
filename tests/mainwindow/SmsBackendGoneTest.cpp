// The message page and a modem whose stores change behind its back: the backend ends while the
// page waits for its answer (the wait ends with the user told where the messages are, and once a
// backend is back the page works as before), and a message another program deleted is moved.
#include "../sms/SmsListFiles.h"
#include "ActionFailureLayout.h"
#include "MainWindowFixture.h"
#include "ModalQuestions.h"
#include "PackageModem.h"
#include "Plist.h"
#include "SMSController.h"
#include "SMSPage.h"
#include "SmsTableModel.h"
#include "WordGlobe.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QVariantMap kBoxOrder = {{"InBox", 0}, {"OutBox", 1}, {"DraftBox", 2}, {"DeletedBox", 3}, {"ImportantBox", 4}};

class SmsBackendGone : public MainWindowFixture {
protected:
  QString modemList() const { return dir.filePath(QStringLiteral("ModemList")); }
  QVariantMap settingsOverrides() const override { return {{"SMS", QVariantMap{{"boxOrder", kBoxOrder}}}}; }
  QTemporaryDir holdDir;
  QString go() const { return holdDir.filePath(QStringLiteral("go")); }
  // The backend's writes into the PC list wait while the file is not there.
  void holdPcWrites(bool hold) {
    QFile::remove(go() + QStringLiteral(".reached"));
    if (hold) {
      QFile::remove(go());
    } else {
      QFile file(go());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
  }
  void SetUp() override {
    MainWindowFixture::SetUp();
    qputenv("QEL_MODEMLIST_DIR", modemList().toLocal8Bit());
    qputenv("QEL_BACKEND_FILING_HOLD_FILE", QFile::encodeName(go()));
    holdPcWrites(false);
  }
  void TearDown() override {
    holdPcWrites(false);
    MainWindowFixture::TearDown();
    qunsetenv("QEL_BACKEND_FILING_HOLD_FILE");
    qunsetenv("QEL_MODEMLIST_DIR");
  }
  SMSController *sms() const { return g_SMSController; }
  bool ready() const {
    return testsupport::waitUntil([&] {
      return sms()->getNetCardStatus() == 12 && sms()->boxList(1, 0).size() >= 1 && sms()->receivePosition() == 1;
    });
  }
  void choose(int position, int box) {
    SMSPage *page = sms()->page;
    page->saveAtPos->setCurrentRow(sms()->qelPositionManager().getPositionOrderByPositon(position));
    sms()->selectSaveAt();
    page->msgBoxSelectAt->setCurrentRow(sms()->getBoxDisplayOrderWithBox(box, page->msgBoxSelectAt->count()));
    sms()->msgBoxSelect();
  }
  void selectFirstRow() {
    QItemSelectionModel *selection = sms()->page->msgBoxList->selectionModel();
    selection->clearSelection();
    selection->select(sms()->tableModel()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  int pcInBox() const { return int(smslistfiles::box(modemList(), "SmsList_PC.plist", "InBox").size()); }
  int simInBox() const { return int(smslistfiles::box(modemList(), "SmsList_Sim.plist", "InBox").size()); }
  // Another backend takes the ended one's place, as the program's own restart brings one.
  bool startAnotherBackend() {
    backend.reset();
    backend = std::make_unique<testsupport::BackendProcess>(
        ui, be, testsupport::buildBundlePath() + QStringLiteral("/Resources/Scenarios/sms-lists.plist"));
    return backend->start();
  }
};

// A move of a SIM message to the PC: the backend ends while it writes the copy into the PC list.
// The move's end is told (nothing moved, the message may be in both places), Delete comes back
// for a chosen PC message, and a second move, with a backend back, goes through.
TEST_F(SmsBackendGone, AMoveCutByTheBackendsEndIsToldAndTheButtonsComeBack) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const int pcBefore = pcInBox(), simBefore = simInBox();
  ASSERT_GE(simBefore, 2);
  holdPcWrites(true);
  choose(1, 0);
  selectFirstRow();
  sms()->saveMessage(sms()->page->btnMoveTo_);
  ASSERT_TRUE(sms()->chainRunning());
  ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(go() + QStringLiteral(".reached")); }));
  const qsizetype askedBefore = answers->asked().size();
  backend->process().kill();
  backend->process().waitForFinished(testsupport::kBusyCeilingMs);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms()->chainRunning(); }));
  const QString said =
      Map_Name_Item_of_IndexString(QStringLiteral("SMS_MoveFromModemCutByBackend")).arg(0).arg(1).arg(1) +
      QLatin1Char(' ') + Map_Name_Item_of_IndexString(QStringLiteral("SMS_ChainRequestUnanswered"));
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const QList<ModalQuestion> &asked = answers->asked();
    return std::any_of(asked.cbegin() + askedBefore, asked.cend(),
                       [&](const ModalQuestion &q) { return q.message == said; });
  }));

  holdPcWrites(false);
  ASSERT_TRUE(startAnotherBackend());
  ASSERT_TRUE(ready());
  choose(0, 0);
  selectFirstRow();
  EXPECT_TRUE(testsupport::waitUntil([&] { return sms()->page->deleteBtn->isEnabled(); }));

  const int pcNow = pcInBox(), simNow = simInBox();
  choose(1, 0);
  selectFirstRow();
  sms()->saveMessage(sms()->page->btnMoveTo_);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms()->chainRunning(); }));
  EXPECT_TRUE(testsupport::waitUntil([&] { return pcInBox() == pcNow + 1 && simInBox() == simNow - 1; }))
      << pcInBox() << " " << simInBox();
  EXPECT_GE(pcNow, pcBefore);
}

// A SIM message another program deleted is still listed (nothing told the page). Move to PC finds
// it gone from the SIM: nothing is copied or deleted, the PC InBox is as it was, and the user
// hears why the row went, where he heard nothing.
TEST_F(SmsBackendGone, AMessageAnotherProgramDeletedIsToldWhenMoved) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const QString simList = modemList() + QStringLiteral("/SmsList_Sim.plist");
  QVariantMap sim;
  ASSERT_TRUE(Plist::readDictionary(simList, &sim));
  QVariantList inbox = sim.value(QStringLiteral("InBox")).toList();
  ASSERT_GE(inbox.size(), 2);
  choose(1, 0);
  const int listed = sms()->tableModel()->rowCount();
  selectFirstRow();
  const QString chosen = smslistfiles::textOf(sms()->currentSMSRecord());
  // Deleted from the SIM's store by another program.
  for (qsizetype i = 0; i < inbox.size(); ++i)
    if (smslistfiles::textOf(inbox.at(i)) == chosen) {
      inbox.removeAt(i);
      break;
    }
  sim.insert(QStringLiteral("InBox"), inbox);
  ASSERT_TRUE(Plist::writeFile(simList, sim));
  EXPECT_EQ(sms()->tableModel()->rowCount(), listed) << "still listed";
  const int pcBefore = pcInBox();
  const qsizetype askedBefore = answers->asked().size();
  sms()->saveMessage(sms()->page->btnMoveTo_);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sms()->chainRunning(); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(pcInBox(), pcBefore);
  const QString said = Map_Name_Item_of_IndexString(QStringLiteral("SMS_GoneBeforeCopy")).arg(1);
  const QList<ModalQuestion> &asked = answers->asked();
  EXPECT_TRUE(std::any_of(asked.cbegin() + askedBefore, asked.cend(),
                          [&](const ModalQuestion &q) { return q.message == said; }));
}

// A message filed on the PC whose copy the backend could not delete: the notice says where the
// copy stays and who would not delete it (the modem, the SIM card, the system's rights), once
// for each.
TEST_F(SmsBackendGone, AKeptCopyIsToldWithWhereItStaysAndWhoRefused) {
  if (!launch(QStringLiteral("sms-lists")))
    GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(ready());
  const struct {
    quint32 reason;
    const char *said;
  } cases[] = {
      {ActionFailureLayout::kModemKeepsCopy,
       "A message was moved to this computer, but the modem would not delete its own copy: the modem's memory still "
       "holds it. It is not shown or saved again."},
      {ActionFailureLayout::kSimKeepsCopy,
       "A message was moved to this computer, but its copy on the SIM card could not be deleted: the SIM card still "
       "holds it. It is not shown or saved again."},
      {ActionFailureLayout::kCopyDeleteRefusedBySystem,
       "A message was moved to this computer, but the system does not allow this user to delete its copy on the "
       "modem (ask your administrator for the rights): the modem still holds it. It is not shown or saved again."},
  };
  const auto tell = [&](quint32 reason) {
    const ActionFailureLayout::Failure failure{768, 101, 5, reason};
    backend->control(QStringLiteral("Inject"),
                     {PackageModem::makePackage(ActionFailureLayout::kMajor, ActionFailureLayout::kMinor, 0, 0,
                                                ActionFailureLayout::encode(failure), ActionFailureLayout::kModule)
                          .encode()});
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reason);
    const QString said = Map_Name_Item_of_IndexString(QLatin1String(c.said));
    const auto times = [&] {
      return std::count_if(answers->asked().cbegin(), answers->asked().cend(),
                           [&](const ModalQuestion &q) { return q.message == said; });
    };
    tell(c.reason);
    tell(c.reason);
    ASSERT_TRUE(settle());
    EXPECT_EQ(times(), 1);
  }
}

} // namespace
